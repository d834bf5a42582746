/*
 * Draws sprites either one at a time through the device's dynamic vertex buffer or as runs of
 * neighbouring entries in a dynamic batch. Both paths get their geometry from a provided data
 * source, or else from the sprite itself, and both bake the renderer's colour into the vertices.
 * Textures take another route: they are written into the renderer's property block when the sprite
 * changes or after loading, and that block is applied at draw time. The batched path first
 * resolves every entry, then sizes and draws its runs from those same views. The default material
 * and the shader property names are state shared by all sprite renderers.
 */
#include "Runtime/meshes/SpriteRenderer.h"
#include "core/utility/StringUtility.h"
#include "core/log/Assert.h"

#include "core/log/LogAssert.h"
#include "core/math/ColorSpace.h"
#include "core/base/Service.h"
#include "Runtime/gfx/DynamicBatching.h"
#include "Runtime/gfx/DynamicVBO.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/BatchVertexTransform.h"
#include "Runtime/meshes/MeshVertexFormat.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/textures/Sprite.h"
#include "Runtime/textures/Texture2D.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

VELTO_IMPLEMENT_OBJECT_CLASS(SpriteRenderer)

namespace
{
// 0 until the built-in material has been found or SetDefaultSpriteMaterial has stored an ID.
InstanceID gDefaultSpriteMaterial = 0;

struct PropertyNames
{
    FastPropertyName mainTex, alphaTex, alphaSplitEnabled, mainTexTexelSize;
};

// Filled in place: before the name table exists a name waits in a queue
// that writes into the object later, so it must never be a copied local.
PropertyNames& Names()
{
    // A function-local static has one fixed address for the whole run, which a name queued for a
    // later write depends on.
    static PropertyNames names;
    // The initialiser of this static runs once, on the first call, so the four names are
    // registered a single time however often Names() is called.
    static const bool filled = [] {
        names.mainTex.Init("_MainTex");
        names.alphaTex.Init("_AlphaTex");
        names.alphaSplitEnabled.Init("_AlphaSplitEnabled");
        names.mainTexTexelSize.Init("_MainTex_TexelSize");
        return true;
    }();
    (void)filled;
    return names;
}

// Guards the reinterpret_cast in SpriteGeometryOf: position takes bytes 0 to 11 and the texture
// coordinates start at 12. A field added to either struct stops the build here instead of shifting
// the coordinates.
static_assert(sizeof(SpriteVertex) == sizeof(SpriteRenderVertex) && offsetof(SpriteVertex, uv) == 12,
              "sprite vertices are read as render vertices as they are");

// What a batched draw reads of the sprite: its geometry (texture coordinates
// brought up to date first) and fences. The textures and bounds go through
// the renderer's properties and culling.
bool SpriteGeometryOf(Sprite& sprite, SpriteRenderDataView& out)
{
    // The view filled below points into this render data and copies nothing, so the coordinates
    // have to be updated before the pointers are taken.
    SpriteRenderData& rd = sprite.GetRenderData();
    // Current coordinates (every draw after the first) cost no pivot.
    if (rd.uvsDirty)
        rd.UpdateUVs(false, sprite.GetNormalizedPivot(), sprite.GetRect());
    // Returns before `out` is touched, so a caller that passed a default view still has zero
    // counts and null pointers.
    if (rd.vertices.empty() || rd.indices.empty())
        return false;
    out.vertices = reinterpret_cast<const SpriteRenderVertex*>(rd.vertices.data());
    out.vertexCount = static_cast<uint32_t>(rd.vertices.size());
    out.indices = rd.indices.data();
    out.indexCount = static_cast<uint32_t>(rd.indices.size());
    // The slots belong to the sprite; the batched draw writes its fence number through them.
    out.fence = sprite.GetRenderFenceSlot();
    out.fenceValid = sprite.GetRenderFenceValidSlot();
    return true;
}

// The sprite's geometry with its textures and bounds.
bool SpriteRenderDataOf(Sprite& sprite, SpriteRenderDataView& out)
{
    if (!SpriteGeometryOf(sprite, out))
        return false;
    SpriteRenderData& rd = sprite.GetRenderData();
    if (Texture2D* texture = rd.texture.Get())
    {
        const float w = static_cast<float>(texture->GetDataWidth());
        const float h = static_cast<float>(texture->GetDataHeight());
        out.texture = texture->GetTextureID();
        // A 256 x 128 texture gives (1/256, 1/128, 256, 128). A zero dimension gives 0 for its
        // texel size instead of a division by zero.
        out.texelSize = Vector4f(w > 0 ? 1.0f / w : 0.0f, h > 0 ? 1.0f / h : 0.0f, w, h);
    }
    if (Texture2D* alpha = rd.alphaTexture.Get())
    {
        // The flag records that an alpha texture object exists, even if its ID is 0;
        // UpdateSpriteProperties tests both before it turns the keyword on.
        out.alphaTexture = alpha->GetTextureID();
        out.hasAlphaTexture = true;
    }
    out.bounds = sprite.GetBounds(0.0f, 0.0f);
    return true;
}

// Unlike GetSpriteRenderData this does not reset `out`, so the caller has to pass in a cleared
// view. Without a source it leaves textures and bounds at their defaults, which the batched draw
// does not read.
bool SpriteDrawGeometryOf(Sprite& sprite, SpriteRenderDataView& out)
{
    if (const SpriteRenderDataSource* source = Service<const SpriteRenderDataSource>::Get())
        return source->renderData(sprite, out);
    return SpriteGeometryOf(sprite, out);
}

// Position, colour and first texture coordinates are written for every sprite; normal and tangent
// are added just when the shader's bindings ask for them. Stride, vertex writing and vertex format
// must all use this same mask, or the vertices would be read at wrong offsets.
uint32_t SpriteChannelMask(const VertexChannelBindings& channels)
{
    return (channels.sourceMask & (kChannelMaskNormal | kChannelMaskTangent)) |
           (kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0);
}

// Records that the lookup was tried, not that it succeeded: a missing material leaves the ID at 0
// and is not searched for again until CleanupClass clears the flag.
bool gDefaultMaterialLookedUp = false;

// Looked up once, when the first sprite renderer wants it.
void LoadDefaultSpriteMaterial()
{
    if (gDefaultMaterialLookedUp)
        return;
    gDefaultMaterialLookedUp = true;
    if (Object* material = GetBuiltinResource(kClassMaterial, "Sprites-Default.mat"))
        gDefaultSpriteMaterial = material->GetInstanceID();
}

} // namespace

bool GetSpriteRenderData(Sprite& sprite, SpriteRenderDataView& out)
{
    // Clears what an earlier call left in `out`, so a field that is not filled reads as zero or
    // null.
    out = SpriteRenderDataView();
    const SpriteRenderDataSource* source = Service<const SpriteRenderDataSource>::Get();
    return source != nullptr ? source->renderData(sprite, out) : SpriteRenderDataOf(sprite, out);
}

SpriteRenderer::SpriteRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererSprite, label, mode)
{
    // These fields belong to the base class, so they are assigned in the body after its
    // constructor has run.
    m_CastShadows = 0;
    m_ReceiveShadows = false;
    m_ReflectionProbeUsage = 0;
    m_LightProbeUsage = 0;
}

SpriteRenderer::~SpriteRenderer() = default;

void SpriteRenderer::InitializeClass()
{
    // Registers the shader names at class setup, ahead of the first property update.
    Names();
}

void SpriteRenderer::CleanupClass()
{
    // Both are cleared together: with the flag still set, the next ContextReset would hand out
    // material 0 without a lookup.
    gDefaultSpriteMaterial = 0;
    gDefaultMaterialLookedUp = false;
}

void SpriteRenderer::SetDefaultSpriteMaterial(InstanceID material)
{
    // Setting the flag as well keeps a later LoadDefaultSpriteMaterial from replacing this choice
    // with the built-in material.
    gDefaultSpriteMaterial = material;
    gDefaultMaterialLookedUp = true;
}

InstanceID SpriteRenderer::GetDefaultSpriteMaterial()
{
    // Does not start the lookup, so it returns 0 before the first ContextReset or
    // SetDefaultSpriteMaterial.
    return gDefaultSpriteMaterial;
}

void SpriteRenderer::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Loading fills m_Sprite without going through SetSprite, so the two updates SetSprite makes
    // are made here.
    BoundsChanged();
    UpdateSpriteProperties();
}

void SpriteRenderer::ContextReset()
{
    Super::ContextReset();
    LoadDefaultSpriteMaterial();
    // The list is cut to one entry first, so that slot 0 exists when the material is stored in it.
    SetMaterialCount(1);
    SetMaterial(gDefaultSpriteMaterial, 0);
}

void SpriteRenderer::SetSprite(InstanceID sprite)
{
    if (sprite == m_Sprite.GetInstanceID())
        return;
    // The new reference must be in place before the property update, which reads the sprite
    // through m_Sprite.
    m_Sprite.SetInstanceID(sprite);
    BoundsChanged();
    UpdateSpriteProperties();
}

Sprite* SpriteRenderer::GetSpriteForDraw() const
{
    return m_DrawSprite.Resolve(m_Sprite);
}

void SpriteRenderer::UpdateSpriteProperties()
{
    // Without a sprite the method leaves early and creates no property block.
    Sprite* sprite = m_Sprite.Get();
    if (sprite == nullptr)
        return;
    ShaderPropertyBlock& properties = GetOrCreatePropertyBlock();
    SpriteRenderDataView data;
    // The result is not needed: when the sprite itself has no geometry the view stays at its
    // defaults, so texture 0, a zero texel size and a split flag of 0 are written.
    GetSpriteRenderData(*sprite, data);
    PropertyNames& names = Names();
    properties.SetTexture(names.mainTex.index, 2, data.texture);
    const float texelSize[4] = {data.texelSize.x, data.texelSize.y, data.texelSize.z, data.texelSize.w};
    const float none[4] = {0, 0, 0, 0};
    properties.SetVectorOverwrite(names.mainTexTexelSize.index, data.texture != 0 ? texelSize : none);
    // The split flag is written in both branches, so changing from a sprite with an alpha texture
    // to one without does not leave 1 behind.
    if (data.hasAlphaTexture)
    {
        properties.SetTexture(names.alphaTex.index, 2, data.alphaTexture);
        properties.SetFloat(names.alphaSplitEnabled.index, 1.0f);
    }
    else
        properties.SetFloat(names.alphaSplitEnabled.index, 0.0f);
    // The external-alpha variant is chosen per renderer: the shared sprite
    // material stays as it is for every other sprite.
    properties.SetKeyword(kExternalAlphaKeyword, data.hasAlphaTexture && data.alphaTexture != 0);
    // Comes last so that the hash is taken after every value and the keyword have been set.
    properties.ComputeHash();
}

bool SpriteRenderer::GetSpriteGeometryCounts(uint32_t& indexCount, uint32_t& vertexCount) const
{
    // Zeroed first, so a false result also means both counts are 0.
    indexCount = vertexCount = 0;
    Sprite* sprite = m_Sprite.Get();
    SpriteRenderDataView data;
    if (sprite == nullptr || !GetSpriteRenderData(*sprite, data) || data.vertexCount == 0 || data.indexCount == 0 ||
        data.vertices == nullptr || data.indices == nullptr)
        return false;
    indexCount = data.indexCount;
    vertexCount = data.vertexCount;
    return true;
}

void SpriteRenderer::GetSpriteGeometry(const SpriteRenderVertex*& vertices, const uint16_t*& indices) const
{
    // Cleared first, so each early return hands back null pointers. On success they point into the
    // sprite's data, and the caller does not own them.
    vertices = nullptr;
    indices = nullptr;
    Sprite* sprite = m_Sprite.Get();
    SpriteRenderDataView data;
    if (sprite == nullptr || !GetSpriteRenderData(*sprite, data) || data.vertexCount == 0 || data.indexCount == 0)
        return;
    vertices = data.vertices;
    indices = data.indices;
}

void SpriteRenderer::UpdateLocalAABB()
{
    // A missing sprite or one without render data gets an empty box at the origin, in place of the
    // bounds of an earlier sprite.
    Sprite* sprite = m_Sprite.Get();
    SpriteRenderDataView data;
    if (sprite != nullptr && GetSpriteRenderData(*sprite, data))
        m_LocalAABB = data.bounds;
    else
        m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

// Refreshes the world matrix and local bounds if they are marked dirty, then rebuilds the world
// box on each call. The order matters, as the box is computed from both.
void SpriteRenderer::UpdateTransformInfo()
{
    Transform* t = GetRenderTransform();
    if (m_TransformDirty)
    {
        int type = 0;
        if (t != nullptr)
            type = t->GetLocalToWorldMatrix(m_WorldMatrix);
        else
            m_WorldMatrix = Matrix4x4f(Matrix4x4f::IdentityTag{});
        // Sprites never flip their winding: the low bits become "non-uniform".
        m_TransformType = (type & ~7) | kNonUniformScaleTransform;
    }
    if (m_BoundsDirty)
        UpdateLocalAABB();
    MinMaxAABB box;
    const Vector3f lo = m_LocalAABB.GetMin(), hi = m_LocalAABB.GetMax();
    // Visits the eight corners of the local box: bits 0, 1 and 2 of i choose the maximum for x, y
    // and z. For i = 5 that is (hi.x, lo.y, hi.z). Transforming only the two extremes would give
    // too small a box once the matrix rotates.
    for (int i = 0; i < 8; ++i)
        box.Encapsulate(m_WorldMatrix.MultiplyPoint3(
            Vector3f((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z)));
    m_WorldAABB = box.ToAABB();
}

Color32 SpriteRenderer::GetVertexColor() const
{
    return GetVertexColorIn(GetActiveColorSpace());
}

Color32 SpriteRenderer::GetVertexColorIn(int32_t colorSpace) const
{
    // Works on a copy, so m_Color keeps the value that was set. Alpha is not converted, and the
    // conversion is done on floats before the colour is packed into 32 bits.
    ColorRGBA c = m_Color;
    if (colorSpace == kLinearColorSpace)
    {
        c.r = GammaToLinearSpace(c.r);
        c.g = GammaToLinearSpace(c.g);
        c.b = GammaToLinearSpace(c.b);
    }
    return ColorRGBAToColor32(c);
}

void SpriteRenderer::Render(int subsetIndex, const VertexChannelBindings& channels)
{
    Sprite* sprite = m_Sprite.Get();
    if (sprite == nullptr)
        return;
    VELTO_FAIL_IF_MODE(subsetIndex > 0,
                       FormatString("%s has more than 1 material attached to its SpriteRenderer. Use Debug Inspector "
                                    "to reset the SpriteRenderer's material list.",
                                    GetName()),
                       kLogModeWarning, GetInstanceID());
    SpriteRenderDataView data;
    if (!GetSpriteRenderData(*sprite, data) || data.vertexCount == 0 || data.indexCount == 0)
        return;
    // The mask used for the stride is the one given to the vertex format below, so the written
    // layout and the declaration agree.
    const uint32_t mask = SpriteChannelMask(channels);
    const uint32_t stride = static_cast<uint32_t>(CalculateStride(mask, kDefaultChannelFormats));
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunk chunk;
    if (!vbo.GetChunk(chunk, stride, data.vertexCount, data.indexCount, kPrimitiveTriangles))
        return;
    // The identity matrix keeps positions in the sprite's own space; the batched path passes each
    // entry's matrix instead.
    TransformSpriteVerticesFor(chunk.vertices, data.vertices, data.vertexCount,
                               Matrix4x4f(Matrix4x4f::IdentityTag{}), GetVertexColor().GetWord(),
                               (mask & kChannelMaskNormal) != 0, (mask & kChannelMaskTangent) != 0);
    // Indices are 16-bit, so a quad with 6 indices copies 12 bytes. They need no offset because
    // the chunk holds this sprite's vertices alone, starting at 0.
    std::memcpy(chunk.indices, data.indices, size_t(data.indexCount) * 2);
    vbo.ReleaseChunk(chunk, data.vertexCount, data.indexCount);
    // Has to come before DrawChunk, since the sprite's textures reach the shader through this
    // block.
    ApplyPropertyBlock(device);
    LazyVertexFormat format;
    format.channels = mask;
    vbo.DrawChunk(chunk, channels, format.Get()->GetVertexDeclaration(channels.sourceMask));
}

namespace
{
// One entry's sprite data, resolved once per batch; "counted" follows the
// run-sizing rule, the draw takes any view with geometry.
struct ResolvedSprite
{
    SpriteRenderDataView data;
    // The renderer's vertex colour, read while its sprite reference is at hand.
    uint32_t color = 0;
    // True when the entry has both counts and both pointers. RenderBatched adds only counted
    // entries to a run's totals.
    bool counted = false;
};

// Fills every field of `out`, which may be uninitialised.
bool ResolveSprite(const SpriteBatchEntry& entry, int32_t colorSpace, ResolvedSprite& out)
{
    // The arrays come from resize_uninitialized, so defaults are stored before anything can
    // return.
    out.counted = false;
    out.color = 0;
    out.data = SpriteRenderDataView();
    Sprite* sprite = entry.renderer != nullptr ? entry.renderer->GetSpriteForDraw() : nullptr;
    if (sprite == nullptr || !SpriteDrawGeometryOf(*sprite, out.data))
    {
        // A source may have written part of the view before it failed. Clearing it gives zero
        // counts, which the draw loop skips.
        out.data = SpriteRenderDataView();
        return false;
    }
    // A sprite was found, so the renderer is known to be non-null here.
    out.color = entry.renderer->GetVertexColorIn(colorSpace).GetWord();
    out.counted = out.data.vertexCount != 0 && out.data.indexCount != 0 && out.data.vertices != nullptr &&
                  out.data.indices != nullptr;
    return true;
}

void DrawResolvedSpriteRun(const SpriteBatchEntry* entries, const ResolvedSprite* resolved, int count,
                           uint32_t indexTotal, uint32_t vertexTotal, const VertexChannelBindings& channels);
} // namespace

// Resolves the entries itself and then draws them as one run, without splitting at
// kMaxBatchIndices. The totals are passed on as the size of the batch, so they should equal the
// sums over the entries.
void DrawSpriteBatchRun(const SpriteBatchEntry* entries, int count, uint32_t indexTotal, uint32_t vertexTotal,
                        const VertexChannelBindings& channels)
{
    if (indexTotal == 0 || vertexTotal == 0 || count <= 0)
        return;
    dynamic_array<ResolvedSprite> resolved(kMemTempAlloc);
    resolved.resize_uninitialized(size_t(count));
    // Looked up once, so all entries of the run get their colour for the same colour space.
    const int32_t colorSpace = GetActiveColorSpace();
    for (int i = 0; i < count; ++i)
        ResolveSprite(entries[i], colorSpace, resolved[size_t(i)]);
    DrawResolvedSpriteRun(entries, resolved.data(), count, indexTotal, vertexTotal, channels);
}

namespace
{
// Draws entries that were already resolved as one batch. The first entry's property block serves
// the whole run, so entries grouped here are expected to share textures and other properties.
void DrawResolvedSpriteRun(const SpriteBatchEntry* entries, const ResolvedSprite* resolved, int count,
                           uint32_t indexTotal, uint32_t vertexTotal, const VertexChannelBindings& channels)
{
    if (indexTotal == 0 || vertexTotal == 0 || count <= 0)
        return;
    const uint32_t mask = SpriteChannelMask(channels);
    const uint32_t stride = static_cast<uint32_t>(CalculateStride(mask, kDefaultChannelFormats));
    GfxDevice& device = GetGfxDevice();
    // Taken before the batch and stored in every sprite drawn; the fence itself is inserted after
    // the batch has closed.
    const uint32_t fence = device.GetNextCPUFence();
    LazyVertexFormat format;
    format.channels = mask;
    VertexDeclaration* declaration = format.Get()->GetVertexDeclaration(channels.sourceMask);
    // If the device refuses the batch, the method leaves before any sprite's fence slot has been
    // written.
    if (!device.BeginDynamicBatching(channels, mask, stride, declaration, vertexTotal, indexTotal,
                                     kPrimitiveTriangles))
        return;
    // Handed once the batch is open, so a refused chunk leaves no block behind.
    if (entries[0].renderer != nullptr)
        entries[0].renderer->ApplyPropertyBlock(device);
    for (int i = 0; i < count; ++i)
    {
        // The sprite geometry a few entries ahead is asked for while this
        // one is transformed.
        if (i + 2 < count && resolved[i + 2].data.vertices != nullptr)
            __builtin_prefetch(resolved[i + 2].data.vertices);
        SpriteRenderer* renderer = entries[i].renderer;
        const SpriteRenderDataView& data = resolved[i].data;
        // Entries without geometry can sit in the middle of a run, and they are passed over here.
        if (data.vertexCount == 0 || data.indexCount == 0)
            continue;
        // The slots are null when the view's source supplies none.
        if (data.fence != nullptr)
            *data.fence = fence;
        if (data.fenceValid != nullptr)
            *data.fenceValid = true;
        BatchInstance instance;
        instance.matrix = entries[i].matrix;
        instance.renderer = renderer;
        instance.subMeshIndex = entries[i].subsetIndex;
        instance.transformFlags = static_cast<uint32_t>(entries[i].transformType);
        device.DynamicBatchSprite(instance, data.vertices, data.vertexCount, data.indices, data.indexCount,
                                  resolved[i].color);
    }
    device.EndDynamicBatching(0);
    device.InsertCPUFence();
}
} // namespace

// Works in two passes: the first resolves every entry, the second gathers neighbours into runs of
// at most 2048 indices and draws them in their given order. With index counts 1500, 400 and 300
// the first two form a run of 1900; the third would make 2200, so it starts the next run.
void SpriteRenderer::RenderBatched(const void* batch, int count, const VertexChannelBindings& channels)
{
    const SpriteBatchEntry* entries = static_cast<const SpriteBatchEntry*>(batch);
    if (count <= 0)
        return;
    // Each sprite is looked up once: the runs are sized and drawn from the
    // same views.
    // Each entry is resolved below before it is read.
    dynamic_array<ResolvedSprite> resolvedSprites(kMemTempAlloc);
    resolvedSprites.resize_uninitialized(size_t(count));
    const ResolvedSprite* resolved = resolvedSprites.data();
    const int32_t colorSpace = GetActiveColorSpace();
    constexpr int kResolveAhead = 8;
    for (int i = 0; i < count; ++i)
    {
        // The renderers lie far apart: the sprite reference a few entries
        // ahead is asked for while this one is looked up, with the kept
        // sprite and the colour after it, which may lie on the next line.
        if (i + kResolveAhead < count && entries[i + kResolveAhead].renderer != nullptr)
        {
            const SpriteRenderer* ahead = entries[i + kResolveAhead].renderer;
            __builtin_prefetch(&ahead->m_Sprite);
            __builtin_prefetch(&ahead->m_DrawSprite.removals);
        }
        ResolveSprite(entries[i], colorSpace, resolvedSprites[size_t(i)]);
    }
    // The open run covers entries from runStart up to i. A counted entry has at least one index,
    // so runIndices == 0 means that no run is open.
    int runStart = 0;
    uint32_t runIndices = 0, runVertices = 0;
    for (int i = 0; i < count; ++i)
    {
        const uint32_t indices = resolved[i].counted ? resolved[i].data.indexCount : 0;
        const uint32_t vertices = resolved[i].counted ? resolved[i].data.vertexCount : 0;
        if (!resolved[i].counted)
        {
            // Before a run opens, its start moves past this entry, so the first entry of a run is
            // one with geometry and its property block is used. Inside an open run the entry stays
            // and the draw skips it.
            if (runIndices == 0)
                runStart = i + 1;
            continue;
        }
        // The limit is inclusive: a run of exactly 2048 indices is still one batch.
        if (runIndices + indices <= kMaxBatchIndices)
        {
            runIndices += indices;
            runVertices += vertices;
            continue;
        }
        if (runIndices == 0)
        {
            // A sprite larger than a run is drawn alone.
            DrawResolvedSpriteRun(entries + i, resolved + i, 1, indices, vertices, channels);
            runStart = i + 1;
            continue;
        }
        // Flushes the open run, which ends just before entry i, and then begins a new one with
        // that entry.
        DrawResolvedSpriteRun(entries + runStart, resolved + runStart, i - runStart, runIndices, runVertices, channels);
        runStart = i;
        runIndices = indices;
        runVertices = vertices;
        // The entry that closed the run may itself be over the limit. It is drawn at once, after
        // the flushed run, which keeps the order.
        if (runIndices > kMaxBatchIndices)
        {
            DrawResolvedSpriteRun(entries + i, resolved + i, 1, indices, vertices, channels);
            runStart = i + 1;
            runIndices = runVertices = 0;
        }
    }
    // The loop draws a run when a later entry overflows it, so the last one is still open here.
    if (runIndices > 0)
        DrawResolvedSpriteRun(entries + runStart, resolved + runStart, count - runStart, runIndices, runVertices, channels);
}

template <class TF> void SpriteRenderer::Transfer(TF& transfer)
{
    // The order of these calls is the order of the serialized data, base class first. m_DrawSprite
    // is left out because it is resolved again from m_Sprite.
    Super::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Align();
}

VELTO_IMPLEMENT_OBJECT_TRANSFERS(SpriteRenderer)
