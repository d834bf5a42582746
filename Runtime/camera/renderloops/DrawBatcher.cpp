/*
 * Collects consecutive draws of one pass and renderer kind, then issues them as one batch, or
 * singly when batching is off or only one is waiting. Built-in shader values live in the device
 * and are shared by the draws, so the batcher's per-object setters flush the waiting draws before
 * changing a value. The lightmap and reflection setters go through that route and remember what
 * they last wrote, to skip repeated work. The free functions for LOD fade, negative scale and the
 * vertex-lit matrix write at once without flushing, so callers flush first where waiting draws
 * need the old value.
 */
#include "Runtime/camera/renderloops/DrawBatcher.h"

#include "Runtime/camera/RenderSort.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/ShaderKeywords.h"

#include <cmath>

// The lookup's result is not checked: a name that leaves index unwritten gives -1, which the
// setters reject by their range check.
int BuiltinVectorIndex(const char* name)
{
    int index = -1;
    FindBuiltinVector(name, &index);
    return index;
}

int BuiltinTextureIndex(const char* name)
{
    int index = -1;
    FindBuiltinTexture(name, &index);
    return index;
}

// Writes straight to the device and flushes nothing; an index out of range is ignored.
void SetBuiltinVector(GfxDevice& device, int index, float x, float y, float z, float w)
{
    if (index >= 0 && index < kBuiltinVectorCount)
        device.GetBuiltinParamValues().vectors[index] = BuiltinVector{x, y, z, w};
}

bool SameLodFade(float a, float b)
{
    return SameLodFadeState(a, b);
}

// Objects without a property block get version 0, so they compare equal on that field. Node and
// renderer must both be set.
RenderStateKey MakeRenderStateKey(const RenderObjectData& object)
{
    const ShaderPropertyBlock* block = object.node->renderer->GetCustomProperties();
    return MakeRenderStateKey(object, block != nullptr ? block->GetHash() : 0, object.node->lodFade);
}

DrawBatcher::DrawBatcher(GfxDevice& device, ShaderPassContext& context) : m_Device(device), m_Context(context)
{
    m_Entries.reserve(128);
}

// Takes over the caller's buffer by swapping, so storage must outlive the batcher and stay
// untouched until the destructor swaps it back.
DrawBatcher::DrawBatcher(GfxDevice& device, ShaderPassContext& context, std::vector<RenderBatchEntry>& storage)
    : m_Device(device), m_Context(context), m_Storage(&storage)
{
    m_Entries.swap(storage);
    m_Entries.clear();
    if (m_Entries.capacity() < 128)
        m_Entries.reserve(128);
}

DrawBatcher::~DrawBatcher()
{
    // Flushing comes before the swap so that storage goes back empty. The pass and the renderers
    // of waiting draws must therefore still be alive here.
    Flush();
    if (m_Storage != nullptr)
        m_Storage->swap(m_Entries);
}

// False means either a bad index or an unchanged value; in both cases waiting draws stay
// collected. The comparison is exact, so even a tiny difference ends the batch.
bool DrawBatcher::SetPerObjectVector(int builtinVector, const Vector4f& value)
{
    if (builtinVector < 0 || builtinVector >= kBuiltinVectorCount)
        return false;
    BuiltinVector& current = m_Device.GetBuiltinParamValues().vectors[builtinVector];
    if (current.x == value.x && current.y == value.y && current.z == value.z && current.w == value.w)
        return false;
    // The collected draws keep the value they were added with.
    Flush();
    current = BuiltinVector{value.x, value.y, value.z, value.w};
    m_VectorsChanged = true;
    return true;
}

bool DrawBatcher::SetPerObjectTexture(int builtinTexture, uint32_t textureID, int dimension)
{
    if (builtinTexture < 0 || builtinTexture >= kBuiltinTextureCount)
        return false;
    BuiltinTextureEnv& current = m_Device.GetBuiltinParamValues().textures[builtinTexture];
    if (current.textureID == int32_t(textureID) && current.dimension == dimension)
        return false;
    Flush();
    current.textureID = int32_t(textureID);
    current.dimension = dimension;
    m_VectorsChanged = true;
    return true;
}

// Compares only pass and renderer kind, not material or other render state, so the caller must
// flush when those change. With three mesh draws waiting, a sprite of the same pass first sends
// out the three, then starts a new list. A null pass returns early and leaves the waiting draws
// alone.
void DrawBatcher::Add(BaseRenderer& renderer, const VisibleNode& node, int subset, const VertexChannelBindings* pass,
                      bool passBatches)
{
    if (pass == nullptr)
        return;
    // Only the component renderers take part in batches: their batch entry
    // names the Renderer.
    const uint8_t kind = renderer.GetRendererKind();
    const bool component = kind == kRendererMesh || kind == kRendererSkinnedMesh || kind == kRendererSprite ||
                           kind == kRendererParticle;
    const bool batches = passBatches && component && renderer.CanDynamicBatch();
    if (pass != m_Pass || int(renderer.GetRendererKind()) != m_Kind || !batches)
    {
        Flush();
        m_Pass = pass;
        m_Kind = renderer.GetRendererKind();
    }
    // Drawn immediately; the flush above has already issued the earlier draws, so submission order
    // holds.
    if (!batches)
    {
        m_Device.SetWorldMatrixAndType(node.worldMatrix, uint32_t(node.transformType));
        renderer.Render(subset, *pass);
        return;
    }
    // This renderer's RenderBatched later receives the whole list, which works because a list
    // never mixes kinds.
    if (m_Entries.empty())
        m_First = &renderer;
    // Every batching kind is a Renderer component; the batch APIs take that.
    m_Entries.push_back(RenderBatchEntry{node.worldMatrix, static_cast<Renderer*>(&renderer), subset,
                                         node.transformType});
}

// The batching switch is read here, not in Add, so changing it also affects draws already
// collected. Pass and kind are kept, letting the next Add with the same pair start collecting
// again without another flush.
void DrawBatcher::Flush()
{
    if (m_Entries.empty())
        return;
    if (m_Entries.size() == 1 || !m_BatchingAllowed)
    {
        for (const RenderBatchEntry& e : m_Entries)
        {
            // Single draws need their matrix set on the device; a batch gets its matrices through
            // the entries instead.
            m_Device.SetWorldMatrixAndType(e.matrix, uint32_t(e.transformType));
            static_cast<BaseRenderer*>(e.renderer)->Render(e.subsetIndex, *m_Pass);
        }
    }
    else
        m_First->RenderBatched(m_Entries.data(), int(m_Entries.size()), *m_Pass);
    m_Entries.clear();
    m_First = nullptr;
}

// Unlike Add, this flushes even when the pass is null.
void DrawBatcher::DrawUnbatched(BaseRenderer& renderer, const VisibleNode& node, int subset,
                                const VertexChannelBindings* pass)
{
    Flush();
    if (pass == nullptr)
        return;
    m_Device.SetWorldMatrixAndType(node.worldMatrix, uint32_t(node.transformType));
    renderer.Render(subset, *pass);
}

// The sign picks the keyword and the size is the value: -0.4 sets 0.4 with percentage on and
// cross-fade off, 0.4 the reverse, and 0 turns both off.
void SetLODFadeState(GfxDevice& device, ShaderPassContext& context, float fade)
{
    device.SetLODFade(std::fabs(fade));
    static const int percentage = GetShaderKeywordIndex("LOD_FADE_PERCENTAGE");
    static const int crossFade = GetShaderKeywordIndex("LOD_FADE_CROSSFADE");
    if (percentage >= 0)
        fade < 0.0f ? context.keywords.Enable(percentage) : context.keywords.Disable(percentage);
    if (crossFade >= 0)
        fade > 0.0f ? context.keywords.Enable(crossFade) : context.keywords.Disable(crossFade);
}

void SetOddNegativeScale(GfxDevice& device, bool odd)
{
    static const int index = BuiltinVectorIndex("velto_WorldTransformParams");
    if (index < 0)
        return;
    BuiltinVector& v = device.GetBuiltinParamValues().vectors[index];
    // Only w is written; x, y and z keep what others stored there.
    v.w = odd ? -1.0f : 1.0f;
}

LightmapSTSetter::LightmapSTSetter(DrawBatcher& batcher) : m_Batcher(batcher)
{
    // Writes the defaults up front, so m_AtDefault is true to the device's values from the first
    // object on.
    Reset();
}

void LightmapSTSetter::Reset()
{
    static const int st = BuiltinVectorIndex("velto_LightmapST");
    static const int dynamicST = BuiltinVectorIndex("velto_DynamicLightmapST");
    // Scale 1, offset 0: lightmap coordinates pass through unchanged.
    m_Batcher.SetPerObjectVector(st, Vector4f(1, 1, 0, 0));
    m_Batcher.SetPerObjectVector(dynamicST, Vector4f(1, 1, 0, 0));
    m_AtDefault = true;
}

void LightmapSTSetter::Set(const BaseRenderer& renderer, bool lightmapped)
{
    static const int st = BuiltinVectorIndex("velto_LightmapST");
    static const int dynamicST = BuiltinVectorIndex("velto_DynamicLightmapST");
    if (lightmapped)
    {
        m_Batcher.SetPerObjectVector(st, renderer.m_LightmapST);
        m_Batcher.SetPerObjectVector(dynamicST, renderer.m_LightmapSTDynamic);
        // Makes the next object without lightmaps restore the defaults once; those after it skip
        // the work.
        m_AtDefault = false;
    }
    else if (!m_AtDefault)
        Reset();
}

void SetVertexLitLightmapMatrix(GfxDevice& device, const BaseRenderer& renderer, int staticBatchID)
{
    // -2 means not looked up yet, -1 not found, so a missing name is searched for only once.
    static int index = -2;
    if (index == -2 && !FindBuiltinMatrix("velto_LightmapMatrix", &index))
        index = -1;
    if (index < 0)
        return;
    Vector4f st(1, 1, 0, 0);
    if (HasLightmap(renderer, staticBatchID))
        st = renderer.m_LightmapST;
    float* m = device.GetBuiltinParamValues().matrices[index].m;
    // Indices 0, 5, 10 and 15 form the diagonal, giving an identity matrix to start from.
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    // Scale goes on the diagonal and offset into elements 12 and 13. With scale 0.5 and offset 0.1
    // in x, a coordinate of 1 becomes 0.5 + 0.1 = 0.6.
    m[0] = st.x;
    m[5] = st.y;
    m[12] = st.z;
    m[13] = st.w;
}

bool UsesRGBMLightmaps()
{
    return GetGfxCaps().shaderCapsLevel >= 30 && GetGfxCaps().rgbmLightmapDecoding;
}

// Both probes are compared whatever the blend, so a change in either counts as a new sample.
bool operator==(const RendererReflectionSample& a, const RendererReflectionSample& b)
{
    if (a.blend != b.blend)
        return false;
    for (int i = 0; i < 2; ++i)
    {
        const ReflectionProbeSampleProbe& p = a.probes[i];
        const ReflectionProbeSampleProbe& q = b.probes[i];
        if (p.cubemap != q.cubemap || !(p.hdrDecode == q.hdrDecode) || !(p.boxCentre == q.boxCentre) ||
            !(p.boxExtents == q.boxExtents) || !(p.probePosition == q.probePosition))
            return false;
    }
    return true;
}

ReflectionProbeSetter::ReflectionProbeSetter(DrawBatcher& batcher) : m_Batcher(batcher) {}

void ReflectionProbeSetter::ApplyFromSource(const ReflectionProbeSource& source, const BaseRenderer& renderer,
                                            const AABB& worldBounds)
{
    uint32_t version = 0;
    const bool isDefault = source.takesDefaultSample != nullptr && source.takesDefaultSample(renderer, version);
    // Skips sampling only if the default was also the last sample set and its version has not
    // moved.
    if (isDefault && m_LastIsDefault && version == m_LastDefaultVersion)
        return;
    RendererReflectionSample sample;
    // With no sample, the previous probe values and the default flag stay as they are.
    if (source.sampleForRenderer == nullptr || !source.sampleForRenderer(renderer, worldBounds, sample))
        return;
    ApplySample(sample);
    // Must follow ApplySample, which clears the flag.
    m_LastIsDefault = isDefault;
    m_LastDefaultVersion = version;
}

void ReflectionProbeSetter::ApplySample(const RendererReflectionSample& sample)
{
    // Cleared even if the sample turns out equal, so a sample applied directly is not taken for
    // the default.
    m_LastIsDefault = false;
    // m_HasLast matters for the first call: a sample equal to the initial m_Last would otherwise
    // never be written.
    if (m_HasLast && sample == m_Last)
        return;
    m_Last = sample;
    m_HasLast = true;
    struct Names
    {
        int cube, hdr, boxMin, boxMax, position;
    };
    static const Names names[2] = {
        {BuiltinTextureIndex("velto_SpecCube0"), BuiltinVectorIndex("velto_SpecCube0_HDR"),
         BuiltinVectorIndex("velto_SpecCube0_BoxMin"), BuiltinVectorIndex("velto_SpecCube0_BoxMax"),
         BuiltinVectorIndex("velto_SpecCube0_ProbePosition")},
        {BuiltinTextureIndex("velto_SpecCube1"), BuiltinVectorIndex("velto_SpecCube1_HDR"),
         BuiltinVectorIndex("velto_SpecCube1_BoxMin"), BuiltinVectorIndex("velto_SpecCube1_BoxMax"),
         BuiltinVectorIndex("velto_SpecCube1_ProbePosition")},
    };
    for (int i = 0; i < 2; ++i)
    {
        const ReflectionProbeSampleProbe& probe = sample.probes[i];
        // Centre and half-size become corners: centre y 2 with extent 3 gives -1 and 5.
        const Vector3f low = probe.boxCentre - probe.boxExtents;
        const Vector3f high = probe.boxCentre + probe.boxExtents;
        // The first probe's box carries the blend factor.
        const float minW = i == 0 ? sample.blend : 1.0f;
        // Each call flushes only if its value differs, and after the first flush the list is
        // empty, so one new sample breaks the batch once.
        m_Batcher.SetPerObjectTexture(names[i].cube, probe.cubemap, 4);
        m_Batcher.SetPerObjectVector(names[i].hdr, probe.hdrDecode);
        m_Batcher.SetPerObjectVector(names[i].boxMin, Vector4f(low.x, low.y, low.z, minW));
        m_Batcher.SetPerObjectVector(names[i].boxMax, Vector4f(high.x, high.y, high.z, 1.0f));
        m_Batcher.SetPerObjectVector(names[i].position, probe.probePosition);
    }
}
