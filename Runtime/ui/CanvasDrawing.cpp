// Drawing a canvas's batches: overlay canvases straight onto the screen,
// camera and world canvases as intermediate renderers of the cameras.
#include "core/math/ColorSpace.h"
#include "core/utility/HashFunctions.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/DeviceMatrices.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertyBlock.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/textures/BuiltinTextures.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/ui/Canvas.h"
#include "Runtime/ui/CanvasBatchIntermediateRenderer.h"
#include "Runtime/ui/CanvasBatching.h"
#include "Runtime/ui/CanvasGeometry.h"

#include <algorithm>
#include <cmath>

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

// Where the overlay canvases' drawing starts this frame: at the last quad, in
// drawing order, that paints the whole screen one opaque colour. Nothing
// drawn before it shows, so nothing before it is drawn, and the quad itself
// becomes a clear to its colour where the clear fills the same pixels.
struct OverlayStart
{
    const Canvas* canvas = nullptr; // none: everything is drawn
    size_t subBatch = 0;            // in the canvas's sub-batch records
    uint32_t indexByte = 0;         // the quad's first index
    Color32 color;
    bool clear = false;
};

// The default canvas material with nothing changed that matters here: the
// texture times the colour, blended by source alpha over all four channels,
// no stencil. Its draws write only colour, so hiding them changes nothing else.
bool IsPlainMaterial(Material& material)
{
    static const int color = FastPropertyName::IndexForName("_Color");
    static const int mask = FastPropertyName::IndexForName("_ColorMask");
    static const int comparison = FastPropertyName::IndexForName("_StencilComp");
    static const int operation = FastPropertyName::IndexForName("_StencilOp");
    if (!Canvas::IsDefaultCanvasMaterial(&material) || material.GetPassCount() != 1)
        return false;
    const bool white = !material.HasProperty(color) || material.GetColor(color) == ColorRGBA(1, 1, 1, 1);
    auto is = [&material](int name, float value) {
        return !material.HasProperty(name) || material.GetFloat(name) == value;
    };
    return white && is(mask, 15.0f) && is(comparison, 8.0f) && is(operation, 0.0f);
}

// The sub-batch draws its vertices' colours alone: the white texture, no
// clip rectangle, nothing added to the sample.
bool IsFlatSubBatch(const VariantKeywords& k, const ShaderPropertyBlock& block)
{
    if (!SubBatchKeywords(k, block, false).IsEnabled(k.untextured))
        return false;
    const float* add = block.FindVector(CanvasTextureSampleAddProperty());
    return add == nullptr || (add[0] == 0.0f && add[1] == 0.0f && add[2] == 0.0f && add[3] == 0.0f);
}

// The quad, placed by the root's matrix, is an axis-aligned rectangle over
// the whole screen inside the overlay projection's depth range.
bool CoversScreen(const CanvasCoverQuad& q, const Matrix4x4f& root, float width, float height)
{
    if (root[3] != 0.0f || root[7] != 0.0f || root[11] != 0.0f || root[15] != 1.0f)
        return false;
    const Vector3f a = root.MultiplyPoint3(Vector3f(q.xmin, q.ymin, q.z));
    const Vector3f b = root.MultiplyPoint3(Vector3f(q.xmax, q.ymin, q.z));
    const Vector3f c = root.MultiplyPoint3(Vector3f(q.xmax, q.ymax, q.z));
    const Vector3f d = root.MultiplyPoint3(Vector3f(q.xmin, q.ymax, q.z));
    const bool aligned = (a.y == b.y && c.y == d.y && a.x == d.x && b.x == c.x) ||
                         (a.x == b.x && c.x == d.x && a.y == d.y && b.y == c.y);
    const bool inDepth = std::abs(a.z) < 1000.0f && std::abs(b.z) < 1000.0f && std::abs(c.z) < 1000.0f &&
                         std::abs(d.z) < 1000.0f;
    return aligned && inDepth && std::min(a.x, c.x) <= 0.0f && std::max(a.x, c.x) >= width &&
           std::min(a.y, c.y) <= 0.0f && std::max(a.y, c.y) >= height;
}

// The material a batch draws with, or null when it draws nothing (the
// material gone, or no buffers yet).
Material* BatchMaterial(const CanvasBatch& batch, const CanvasBatchData& data)
{
    PPtr<Material> materialRef;
    materialRef.SetInstanceID(batch.material);
    Material* material = materialRef.Get();
    return data.HasBuffers() ? material : nullptr;
}

// Walks the canvas's draws in order as DrawBatches does; a later cover
// replaces an earlier one, and none is taken past a draw of another
// material, which might write more than colour.
void FindOverlayStart(Canvas& canvas, const VariantKeywords& k, float width, float height, bool& blocked,
                      OverlayStart& start)
{
    CanvasBatchData& data = canvas.GetBatchData();
    WaitForCanvasBatch(data);
    const Matrix4x4f root = RootLocalToWorld(canvas);
    size_t child = 0, cover = 0;
    for (const CanvasBatch& batch : data.batches)
    {
        if (batch.nested)
        {
            if (child < canvas.GetChildren().size())
                FindOverlayStart(*canvas.GetChildren()[child++], k, width, height, blocked, start);
            continue;
        }
        Material* material = BatchMaterial(batch, data);
        if (material == nullptr)
            continue;
        const bool plain = IsPlainMaterial(*material);
        for (int32_t s = 0; s < batch.subBatchCount; ++s)
        {
            const size_t index = size_t(batch.firstSubBatch + s);
            const CanvasSubBatch& sub = data.subBatches[index];
            const uint32_t end = sub.range.firstIndexByte + sub.range.indexCount * 2u;
            while (cover < data.covers.size() && data.covers[cover].firstIndexByte < sub.range.firstIndexByte)
                ++cover;
            const bool flat = plain && !blocked && IsFlatSubBatch(k, *sub.properties);
            for (; cover < data.covers.size() && data.covers[cover].firstIndexByte < end; ++cover)
            {
                const CanvasCoverQuad& q = data.covers[cover];
                if (flat && q.opaque && CoversScreen(q, root, width, height))
                    start = OverlayStart{&canvas, index, q.firstIndexByte, q.color, false};
            }
            blocked = blocked || !plain;
        }
    }
}

// Draws the canvas's batches from the start on; skipping stays on across
// canvases until the start's sub-batch is reached.
void DrawBatches(Canvas& canvas, GfxDevice& device, const OverlayStart& start, bool& skipping)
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
                DrawBatches(*canvas.GetChildren()[child++], device, start, skipping);
            continue;
        }
        Matrix4x4f ortho;
        ortho.MakeOrthographic(0, float(GetScreenManager().GetWidth()), 0, float(GetScreenManager().GetHeight()),
                               -1000, 1000);
        device.SetProjectionMatrix(ortho * RootLocalToWorld(canvas));
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetWorldMatrix(Matrix4x4f::identity);
        Material* material = BatchMaterial(batch, data);
        if (material == nullptr)
            continue;
        const VertexStreamSource stream{data.vertexBuffer, data.vertexStride};
        const bool alphaClip = MaterialAlphaClips(*material);
        const int passes = material->GetPassCount();
        for (int p = 0; p < passes; ++p)
        {
            const VertexChannelBindings* channels = nullptr;
            ShaderKeywordSet applied;
            bool passSet = false;
            for (int32_t s = 0; s < batch.subBatchCount; ++s)
            {
                const size_t index = size_t(batch.firstSubBatch + s);
                const CanvasSubBatch& sub = data.subBatches[index];
                DrawBuffersRange range = sub.range;
                if (skipping)
                {
                    if (&canvas != start.canvas || index != start.subBatch)
                        continue;
                    skipping = false;
                    uint32_t from = start.indexByte;
                    if (start.clear)
                    {
                        const float color[4] = {start.color.r / 255.0f, start.color.g / 255.0f,
                                                start.color.b / 255.0f, start.color.a / 255.0f};
                        device.Clear(kGfxClearColor, color, 1.0f, 0);
                        from += 6u * 2u;
                    }
                    range.indexCount -= (from - range.firstIndexByte) / 2u;
                    range.firstIndexByte = from;
                    if (range.indexCount == 0)
                        continue;
                }
                const ShaderKeywordSet wanted = SubBatchKeywords(keywords, *sub.properties, alphaClip);
                if (!passSet || wanted != applied)
                {
                    context.keywords.words[0] = global.words[0] | wanted.words[0];
                    context.keywords.words[1] = global.words[1] | wanted.words[1];
                    channels = material->SetPass(p, context);
                    context.keywords = global;
                    applied = wanted;
                    passSet = true;
                }
                if (channels == nullptr)
                    continue;
                ApplyCanvasPropertyBlock(device, *sub.properties);
                device.DrawBuffers(data.indexBuffer, &stream, 1, &range, 1, data.vertexDeclaration, *channels);
            }
        }
    }
}

// ---- the overlays' picture held -------------------------------------------------------------------
// When the overlays start at a cover, nothing under it shows: the screen is
// what they draw from there. Once two frames running drew the same from a
// cover, no texture's texels changing, the screen is copied; while that stays
// so, the device's copy puts the picture back instead of the draws.
struct HeldOverlayPicture
{
    PPtr<RenderTexture> copy; // a pool temporary at the target's size
    uint64_t copied = 0;      // the draws it holds
    uint64_t last = 0;        // last frame's draws (0: none that can be held)
    uint32_t lastEpoch = 0;   // the texture content count after them
    bool refused = false;     // the device cannot copy it back
    GfxDevice* device = nullptr; // the one it was copied on
};
HeldOverlayPicture gHeldOverlays;

void MixHash(uint64_t& hash, const void* data, size_t size)
{
    hash = MurmurHash64A(data, size, hash);
}

// Adds what the canvas's draws from the start on depend on, walking them as
// DrawBatches does; false when a draw may depend on more (a material other
// than the plain one, whose state the hash does not hold).
bool HashDraws(Canvas& canvas, const OverlayStart& start, bool& reached, uint64_t& hash)
{
    CanvasBatchData& data = canvas.GetBatchData();
    const Matrix4x4f root = RootLocalToWorld(canvas);
    const int32_t which = canvas.GetInstanceID();
    MixHash(hash, &which, sizeof(which));
    MixHash(hash, &data.version, sizeof(data.version));
    MixHash(hash, root.GetPtr(), 16 * sizeof(float));
    size_t child = 0;
    for (const CanvasBatch& batch : data.batches)
    {
        if (batch.nested)
        {
            if (child < canvas.GetChildren().size() && !HashDraws(*canvas.GetChildren()[child++], start, reached, hash))
                return false;
            continue;
        }
        Material* material = BatchMaterial(batch, data);
        if (material == nullptr)
            continue;
        for (int32_t s = 0; s < batch.subBatchCount; ++s)
        {
            const size_t index = size_t(batch.firstSubBatch + s);
            if (!reached && (&canvas != start.canvas || index != start.subBatch))
                continue;
            reached = true;
            if (!IsPlainMaterial(*material) || MaterialAlphaClips(*material))
                return false;
            const CanvasSubBatch& sub = data.subBatches[index];
            const DrawBuffersRange& r = sub.range;
            const uint32_t words[] = {uint32_t(batch.material), uint32_t(r.topology), r.firstIndexByte, r.indexCount,
                                      r.baseVertex, r.firstVertex, r.vertexCount, sub.properties->ComputeHash()};
            MixHash(hash, words, sizeof(words));
        }
    }
    return true;
}

// What the overlays' pixels depend on from the cover on, or 0 when they are
// not held: drawn elsewhere than into the whole screen, in a linear colour
// space, or by a draw whose state the hash does not hold.
uint64_t HashOverlayDraws(Canvas* const* canvases, size_t count, const OverlayStart& start, GfxDevice& device,
                          const ShaderKeywordSet& global)
{
    const int width = device.GetCurrentTargetWidth(), height = device.GetCurrentTargetHeight();
    if (!start.clear || device.GetActiveRenderColorSurface(0) != device.GetBackBufferColorSurface() ||
        width != GetScreenManager().GetWidth() || height != GetScreenManager().GetHeight() ||
        GetActiveColorSpace() == kLinearColorSpace)
        return 0;
    const uint32_t frame[] = {uint32_t(width), uint32_t(height), start.indexByte, uint32_t(start.subBatch),
                              uint32_t(start.color.r | start.color.g << 8 | start.color.b << 16 | start.color.a << 24),
                              device.GetSRGBWrite() ? 1u : 0u};
    uint64_t hash = MurmurHash64A(frame, sizeof(frame), 0x0e1du);
    MixHash(hash, global.words, sizeof(global.words));
    bool reached = false;
    for (size_t i = 0; i < count; ++i)
        if (!HashDraws(*canvases[i], start, reached, hash))
            return 0;
    return hash == 0 ? 1 : hash;
}

void ReleaseHeldOverlayPicture()
{
    if (RenderTexture* copy = gHeldOverlays.copy)
        if (TempRenderTexturePool* pool = GetTemporaryRenderTexturePoolIfCreated())
            pool->ReleaseTemporary(copy);
    gHeldOverlays.copy = PPtr<RenderTexture>();
    gHeldOverlays.copied = 0;
}

// Puts the held picture back for these draws; false (and the copy let go)
// when it holds other draws, a texture changed since, or the device cannot
// copy it, which it then is not asked again.
bool ShowHeldOverlayPicture(GfxDevice& device, uint64_t draws)
{
    RenderTexture* copy = gHeldOverlays.copy;
    if (copy == nullptr)
        return false;
    const bool same = draws != 0 && draws == gHeldOverlays.copied && &device == gHeldOverlays.device &&
                      GetTextureContentEpoch() == gHeldOverlays.lastEpoch && copy->GetColorSurface() != nullptr;
    if (same && device.CopyColorIntoActiveTarget(copy->GetColorSurface(), copy->GetWidth(), copy->GetHeight()))
        return true;
    gHeldOverlays.refused = gHeldOverlays.refused || same;
    ReleaseHeldOverlayPicture();
    return false;
}

// After the draws: copies the screen when this frame drew what the last did,
// with no texture changed in between.
void KeepOverlayPicture(GfxDevice& device, uint64_t draws, uint32_t epochBefore)
{
    if (gHeldOverlays.device != &device)
    {
        gHeldOverlays.refused = false;
        gHeldOverlays.device = &device;
    }
    TempRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (draws != 0 && !gHeldOverlays.refused && draws == gHeldOverlays.last &&
        epochBefore == gHeldOverlays.lastEpoch && GetTextureContentEpoch() == epochBefore &&
        gHeldOverlays.copy.Get() == nullptr && pool != nullptr)
    {
        RenderTexture* copy =
            pool->GetTemporary(device.GetCurrentTargetWidth(), device.GetCurrentTargetHeight(), 0, 0, 0, 1, 1);
        if (copy != nullptr && copy->Create() && copy->GetColorSurface() != nullptr)
        {
            device.GrabIntoRenderTexture(copy->GetColorSurface(), 0, 0, copy->GetWidth(), copy->GetHeight());
            gHeldOverlays.copy = copy;
            gHeldOverlays.copied = draws;
        }
        else if (copy != nullptr)
        {
            pool->ReleaseTemporary(copy);
        }
    }
    gHeldOverlays.last = draws;
    gHeldOverlays.lastEpoch = GetTextureContentEpoch();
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

void DrawOverlayCanvases(Canvas* const* canvases, size_t count)
{
    GfxDevice& device = GetGfxDevice();
    DeviceMatrixState saved(device);
    const VariantKeywords keywords;
    const float width = float(GetScreenManager().GetWidth()), height = float(GetScreenManager().GetHeight());
    OverlayStart start;
    bool blocked = false;
    for (size_t i = 0; i < count; ++i)
        FindOverlayStart(*canvases[i], keywords, width, height, blocked, start);
    // A clear fills the whole target whatever the viewport; the quad only
    // the viewport.
    const RectInt viewport = device.GetViewport();
    start.clear = start.canvas != nullptr && !device.IsScissorEnabled() && viewport.x == 0 && viewport.y == 0 &&
                  viewport.width == device.GetCurrentTargetWidth() &&
                  viewport.height == device.GetCurrentTargetHeight();
    const uint32_t epoch = GetTextureContentEpoch();
    const uint64_t draws = HashOverlayDraws(canvases, count, start, device, GetSharedPassContext().keywords);
    if (ShowHeldOverlayPicture(device, draws))
    {
        gHeldOverlays.last = draws;
        return;
    }
    bool skipping = start.canvas != nullptr;
    for (size_t i = 0; i < count; ++i)
        DrawBatches(*canvases[i], device, start, skipping);
    KeepOverlayPicture(device, draws, epoch);
}

void QueueCanvas(Canvas& canvas, Camera* camera, uint16_t& counter, bool force)
{
    WaitForCanvasBatch(canvas.GetBatchData());
    if (camera != nullptr && !force && !camera->IsAddedToManagers())
        return;
    // Nothing built (a canvas whose images are all off): nothing to queue.
    if (canvas.GetBatchData().batches.empty())
        return;
    const int layer = canvas.GetGameObjectPtr() != nullptr ? int(canvas.GetGameObject().GetLayer()) : 0;
    const Canvas& owner = *canvas.GetSortingOwner();
    const uint32_t key = (uint32_t(owner.GetSortingLayerValue() + 32768) & 0xFFFFu) * 65536u +
                         uint32_t(owner.GetSortingOrder() + 32768);
    QueueBatches(canvas, camera, counter, RootLocalToWorld(canvas), layer, key);
}
} // namespace UI
