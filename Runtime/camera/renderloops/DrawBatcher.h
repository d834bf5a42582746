#pragma once
// The draw front end the render loops share: the render-state key that
// decides when a batch must end, the batcher that collects consecutive
// draws of one pass for dynamic batching, and the per-object setters of
// LOD fade, negative scale and lightmap scale-offset. Main thread.
#include "Runtime/camera/renderloops/RenderObjectData.h"
#include "core/math/Vector4.h"
#include "core/base/Service.h"
#include "Runtime/meshes/Renderer.h"

#include <vector>

class GfxDevice;
struct ShaderPassContext;
struct VertexChannelBindings;

// Material, shader, property-block version, subshader word, lightmap indices
// and LOD fade of one object.
enum : uint32_t
{
    kRenderStateReceivesShadowsBit = 1u << 16,
};

struct RenderStateKey
{
    const Material* material = nullptr;
    const Shader* shader = nullptr;
    uint32_t propertyVersion = 0;
    uint32_t subShader = 0; // bit 16: receives shadows (forward loop)
    uint32_t lightmapIndices = 0;
    float lodFade = -1.0f;
};
// The key of an object whose property-block version and LOD fade are given.
inline RenderStateKey MakeRenderStateKey(const RenderObjectData& object, uint32_t propertyVersion, float lodFade)
{
    RenderStateKey key;
    key.material = object.material;
    key.shader = object.shader;
    key.propertyVersion = propertyVersion;
    key.subShader = object.subShaderIndex;
    key.lightmapIndices = object.lightmapIndices;
    key.lodFade = lodFade;
    return key;
}
// Both read from the object's node and renderer.
RenderStateKey MakeRenderStateKey(const RenderObjectData& object);
// Both from the object's own copies of its renderer's values (the forward
// loop keeps them current), without visiting node or renderer.
inline RenderStateKey MakeGatheredRenderStateKey(const RenderObjectData& object)
{
    return MakeRenderStateKey(object, object.propertyVersion, object.lodFade);
}
// LOD fades in one render state: same sign class, and for non-negative
// fades the same sixteenth; negative fades must match within 1e-6.
bool SameLodFade(float a, float b);

inline bool SameRenderState(const RenderStateKey& a, const RenderStateKey& b)
{
    return a.material == b.material && a.shader == b.shader && a.propertyVersion == b.propertyVersion &&
           a.subShader == b.subShader && a.lightmapIndices == b.lightmapIndices &&
           (a.lodFade == b.lodFade || SameLodFade(a.lodFade, b.lodFade));
}

class DrawBatcher
{
public:
    DrawBatcher(GfxDevice& device, ShaderPassContext& context);
    // Collects into `storage` (emptied first) and hands it back, empty but
    // with its capacity, when done: a loop that keeps it between frames
    // does not grow a fresh list of thousands of entries each time.
    DrawBatcher(GfxDevice& device, ShaderPassContext& context, std::vector<RenderBatchEntry>& storage);
    ~DrawBatcher();
    DrawBatcher(const DrawBatcher&) = delete;
    DrawBatcher& operator=(const DrawBatcher&) = delete;

    // A per-object built-in vector: flushes and writes it when it differs.
    // Programs read built-in vectors when a pass is applied, so a change
    // means the pass must be applied again before the next draw.
    bool SetPerObjectVector(int builtinVector, const Vector4f& value);
    // A per-object built-in texture, the same way (0: none).
    bool SetPerObjectTexture(int builtinTexture, uint32_t textureID, int dimension);
    // Whether a per-object vector or texture changed since the last call.
    bool TakeVectorsChanged()
    {
        const bool changed = m_VectorsChanged;
        m_VectorsChanged = false;
        return changed;
    }
    void Add(BaseRenderer& renderer, const VisibleNode& node, int subset, const VertexChannelBindings* pass,
             bool passBatches);
    void Flush();
    void DrawUnbatched(BaseRenderer& renderer, const VisibleNode& node, int subset, const VertexChannelBindings* pass);

    bool IsEmpty() const { return m_Entries.empty(); }
    size_t GetPendingCount() const { return m_Entries.size(); }
    void SetDynamicBatchingAllowed(bool allowed) { m_BatchingAllowed = allowed; }
    bool GetDynamicBatchingAllowed() const { return m_BatchingAllowed; }

private:
    GfxDevice& m_Device;
    ShaderPassContext& m_Context;
    std::vector<RenderBatchEntry> m_Entries;
    std::vector<RenderBatchEntry>* m_Storage = nullptr;
    BaseRenderer* m_First = nullptr;
    bool m_VectorsChanged = false;
    const VertexChannelBindings* m_Pass = nullptr;
    int m_Kind = -1;
    bool m_BatchingAllowed = true;
};

// "velto_LODFade" and the two LOD-fade keywords of the pass context.
void SetLODFadeState(GfxDevice& device, ShaderPassContext& context, float fade);
// w of "velto_WorldTransformParams": -1 for odd negative scale.
void SetOddNegativeScale(GfxDevice& device, bool odd);

// Keeps "velto_LightmapST" and "velto_DynamicLightmapST" in step with the
// drawn object, as per-object vectors of the batcher.
// Statically batched objects carry their lightmap coordinates in their
// vertices.
inline bool HasLightmap(const BaseRenderer& renderer, int staticBatchID)
{
    return staticBatchID == 0 && (renderer.m_LightmapIndex < 0xFFFE || renderer.m_LightmapIndexDynamic < 0xFFFE);
}

class LightmapSTSetter
{
public:
    explicit LightmapSTSetter(DrawBatcher& batcher);
    void Reset();
    void Apply(const BaseRenderer& renderer, int staticBatchID)
    {
        // Objects without lightmaps after one without change nothing.
        const bool lightmapped = HasLightmap(renderer, staticBatchID);
        if (lightmapped || !m_AtDefault)
            Set(renderer, lightmapped);
    }

private:
    void Set(const BaseRenderer& renderer, bool lightmapped);
    DrawBatcher& m_Batcher;
    bool m_AtDefault = false;
};

// A renderer's reflection: two probes and the blend between them.
struct ReflectionProbeSampleProbe
{
    uint32_t cubemap = 0; // texture ID, 0 for none
    Vector4f hdrDecode = Vector4f(0, 0, 0, 0);
    Vector3f boxCentre = Vector3f(0, 0, 0);
    Vector3f boxExtents = Vector3f(0, 0, 0);
    Vector4f probePosition = Vector4f(0, 0, 0, 0); // w: box projection
};
struct RendererReflectionSample
{
    ReflectionProbeSampleProbe probes[2];
    float blend = 0.0f;
};
bool operator==(const RendererReflectionSample& a, const RendererReflectionSample& b);

// The probe subsystem's seam (Service<const ReflectionProbeSource>). Until it
// is provided no renderer has a sample and the setter leaves the probe values
// alone.
struct ReflectionProbeSource
{
    bool (*sampleForRenderer)(const BaseRenderer& renderer, const AABB& worldBounds,
                              RendererReflectionSample& out) = nullptr;
    // Optional: true when the renderer's sample is the shared default one
    // whatever its bounds, with that sample's change count; the setter then
    // skips the sampling while the default stays set.
    bool (*takesDefaultSample)(const BaseRenderer& renderer, uint32_t& defaultVersion) = nullptr;
};

// Keeps "velto_SpecCube0"/"velto_SpecCube1" and their HDR, box and position
// vectors in step with the drawn object, as per-object values of the batcher.
class ReflectionProbeSetter
{
public:
    explicit ReflectionProbeSetter(DrawBatcher& batcher);
    void Apply(const BaseRenderer& renderer, const AABB& worldBounds)
    {
        const ReflectionProbeSource* source = Service<const ReflectionProbeSource>::Get();
        if (source != nullptr && source->sampleForRenderer != nullptr)
            ApplyFromSource(*source, renderer, worldBounds);
    }
    // Sets the sample when it differs from the last one set.
    void ApplySample(const RendererReflectionSample& sample);

private:
    void ApplyFromSource(const ReflectionProbeSource& source, const BaseRenderer& renderer, const AABB& worldBounds);

    DrawBatcher& m_Batcher;
    RendererReflectionSample m_Last;
    bool m_HasLast = false;
    // m_Last is the default sample of this change count.
    bool m_LastIsDefault = false;
    uint32_t m_LastDefaultVersion = 0;
};

// Whether lightmaps are RGBM encoded: the "VertexLMRGBM" passes draw instead
// of the "VertexLM" ones.
bool UsesRGBMLightmaps();

// The vertex-lit passes' lightmap texture matrix from the same scale-offset.
void SetVertexLitLightmapMatrix(GfxDevice& device, const BaseRenderer& renderer, int staticBatchID);

// Index of a built-in vector by name, looked up once per call site.
int BuiltinVectorIndex(const char* name);
int BuiltinTextureIndex(const char* name);
void SetBuiltinVector(GfxDevice& device, int index, float x, float y, float z, float w);
