// Drawing a canvas's batches: overlay canvases straight onto the screen,
// camera and world canvases as intermediate renderers of the cameras.
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/DeviceMatrices.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertyBlock.h"
#include "Runtime/textures/BuiltinTextures.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/ui/Canvas.h"
#include "Runtime/ui/CanvasBatchIntermediateRenderer.h"
#include "Runtime/ui/CanvasBatching.h"
#include "Runtime/ui/CanvasGeometry.h"

namespace UI
{
namespace
{
Matrix4x4f RootLocalToWorld(Canvas& canvas)
{
    Transform* t = canvas.GetRootCanvas()->GetTransformPtr();
    return t != nullptr ? t->GetLocalToWorldMatrix() : Matrix4x4f::identity;
}

// The union of the canvas's batch bounds and its nested canvases', kept
// until a rebuild marks it dirty.
const MinMaxAABB& CanvasBounds(Canvas& canvas)
{
    if (canvas.IsBoundsDirty())
    {
        CanvasBatchData& data = canvas.GetBatchData();
        WaitForCanvasBatch(data);
        MinMaxAABB bounds = data.bounds;
        for (Canvas* child : canvas.GetChildren())
        {
            const MinMaxAABB& b = CanvasBounds(*child);
            if (b.IsValid())
            {
                bounds.Encapsulate(b.m_Min);
                bounds.Encapsulate(b.m_Max);
            }
        }
        canvas.GetBoundsCache() = bounds;
        canvas.SetBoundsDirty(false);
    }
    return canvas.GetBoundsCache();
}

bool IsEmptyBounds(const MinMaxAABB& b)
{
    const float inf = velto::math::kInfinity;
    return (b.m_Min.x == inf && b.m_Min.y == inf && b.m_Min.z == inf) ||
           (b.m_Max.x == -inf && b.m_Max.y == -inf && b.m_Max.z == -inf);
}

// The UI shader's cheaper variants (see its text): a software rasterizer
// pays for every branch of a fragment program on every pixel, so each
// sub-batch asks for the least work that draws its pixels.
struct VariantKeywords
{
    int unclipped = GetShaderKeywordIndex("UI_UNCLIPPED");
    int untextured = GetShaderKeywordIndex("UI_UNTEXTURED");
    TextureID white = GetWhiteTexture() != nullptr ? GetWhiteTexture()->GetTextureID() : TextureID(0);
};

// Unclipped when neither the sub-batch's clip rectangle nor the material's
// alpha clip is on; untextured besides when it samples the white texture,
// which reads 1 everywhere.
ShaderKeywordSet SubBatchKeywords(const VariantKeywords& k, const ShaderPropertyBlock& block, bool alphaClip)
{
    ShaderKeywordSet set;
    const float* clip = block.FindFloat(CanvasUseClipRectProperty());
    if (alphaClip || k.unclipped < 0 || (clip != nullptr && *clip != 0.0f))
        return set;
    set.Enable(k.unclipped);
    const uint32_t* texture = block.Find(CanvasMainTexProperty(), 1, 1);
    if (k.untextured >= 0 && k.white != 0 && texture != nullptr && *texture == k.white)
        set.Enable(k.untextured);
    return set;
}

bool MaterialAlphaClips(Material& material)
{
    static const int name = FastPropertyName::IndexForName("_UseAlphaClip");
    return material.HasProperty(name) && material.GetFloat(name) != 0.0f;
}

void DrawBatches(Canvas& canvas, GfxDevice& device)
{
    const VariantKeywords keywords;
    ShaderPassContext& context = GetSharedPassContext();
    const ShaderKeywordSet global = context.keywords;
    CanvasBatchData& data = canvas.GetBatchData();
    WaitForCanvasBatch(data);
    size_t child = 0;
    for (const CanvasBatch& batch : data.batches)
    {
        if (batch.nested)
        {
            if (child < canvas.GetChildren().size())
                DrawBatches(*canvas.GetChildren()[child++], device);
            continue;
        }
        Matrix4x4f ortho;
        ortho.MakeOrthographic(0, float(GetScreenManager().GetWidth()), 0, float(GetScreenManager().GetHeight()),
                               -1000, 1000);
        device.SetProjectionMatrix(ortho * RootLocalToWorld(canvas));
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetWorldMatrix(Matrix4x4f::identity);
        PPtr<Material> materialRef;
        materialRef.SetInstanceID(batch.material);
        Material* material = materialRef.Get();
        if (material == nullptr || !data.HasBuffers())
            continue;
        const VertexStreamSource stream{data.vertexBuffer, data.vertexStride};
        const bool alphaClip = MaterialAlphaClips(*material);
        const int passes = material->GetPassCount();
        for (int p = 0; p < passes; ++p)
        {
            const VertexChannelBindings* channels = nullptr;
            ShaderKeywordSet applied;
            for (int32_t s = 0; s < batch.subBatchCount; ++s)
            {
                const CanvasSubBatch& sub = data.subBatches[size_t(batch.firstSubBatch + s)];
                const ShaderKeywordSet wanted = SubBatchKeywords(keywords, *sub.properties, alphaClip);
                if (s == 0 || wanted != applied)
                {
                    context.keywords.words[0] = global.words[0] | wanted.words[0];
                    context.keywords.words[1] = global.words[1] | wanted.words[1];
                    channels = material->SetPass(p, context);
                    context.keywords = global;
                    applied = wanted;
                }
                if (channels == nullptr)
                    continue;
                ApplyCanvasPropertyBlock(device, *sub.properties);
                device.DrawBuffers(data.indexBuffer, &stream, 1, &sub.range, 1, data.vertexDeclaration, *channels);
            }
        }
    }
}

void QueueBatches(Canvas& canvas, Camera* camera, uint16_t& counter, const Matrix4x4f& model, int layer,
                  uint32_t sortingKey)
{
    CanvasBatchData& data = canvas.GetBatchData();
    WaitForCanvasBatch(data);
    const MinMaxAABB& bounds = CanvasBounds(canvas);
    size_t child = 0;
    for (const CanvasBatch& batch : data.batches)
    {
        if (batch.nested)
        {
            if (child < canvas.GetChildren().size())
                QueueBatches(*canvas.GetChildren()[child++], camera, counter, model, layer, sortingKey);
            continue;
        }
        ++counter;
        if (IsEmptyBounds(bounds))
            continue;
        CanvasBatchIntermediateRenderer* r = CanvasBatchIntermediateRenderer::Create(
            data.vertexBuffer, data.vertexDeclaration, uint32_t(sizeof(UIVertex)), data.indexBuffer, model, counter,
            bounds.ToAABB(), batch.material, layer, false, false, camera);
        r->SetSortingKey(sortingKey);
        for (int32_t s = 0; s < batch.subBatchCount; ++s)
        {
            const CanvasSubBatch& sub = data.subBatches[size_t(batch.firstSubBatch + s)];
            r->AddDrawRange(sub.range, sub.properties);
        }
    }
}
} // namespace

void DrawOverlayCanvas(Canvas& canvas)
{
    GfxDevice& device = GetGfxDevice();
    DeviceMatrixState saved(device);
    DrawBatches(canvas, device);
}

void QueueCanvas(Canvas& canvas, Camera* camera, uint16_t& counter, bool force)
{
    WaitForCanvasBatch(canvas.GetBatchData());
    if (camera != nullptr && !force && !camera->IsAddedToManagers())
        return;
    const int layer = canvas.GetGameObjectPtr() != nullptr ? int(canvas.GetGameObject().GetLayer()) : 0;
    const Canvas& owner = *canvas.GetSortingOwner();
    const uint32_t key = (uint32_t(owner.GetSortingLayerValue() + 32768) & 0xFFFFu) * 65536u +
                         uint32_t(owner.GetSortingOrder() + 32768);
    QueueBatches(canvas, camera, counter, RootLocalToWorld(canvas), layer, key);
}
} // namespace UI
