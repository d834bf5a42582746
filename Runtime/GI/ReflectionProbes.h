#pragma once
// The reflection-probe manager: the probe list, the per-frame tables of their
// boxes, textures and decode values, and the default reflection (the sky or a
// custom cube map from RenderSettings). For each drawn renderer it picks up
// to two probes and a blend factor; realtime probes are rendered through the
// capture hooks, spread over frames when asked to. Main thread only.
//
// The engine has no probe component: with an empty list every renderer
// receives the default reflection. A component adds its records with
// AddProbe and removes them before they go away.
#include "core/math/AABB.h"
#include "core/math/Color.h"
#include "core/math/Vector3.h"
#include "Runtime/objects/GfxDeviceServices.h"
#include "Runtime/objects/ObjectDefines.h"

#include <cstdint>
#include <deque>
#include <vector>

class BaseRenderer;
class Transform;

enum ReflectionProbeType : int32_t
{
    kReflectionProbeCube = 0,
    kReflectionProbeFlat = 1,
};

enum ReflectionProbeMode : int32_t
{
    kReflectionProbeBaked = 0,
    kReflectionProbeRealtime = 1,
    kReflectionProbeCustom = 2,
};

enum ReflectionProbeTimeSlicing : int32_t
{
    kReflectionProbeAllFacesAtOnce = 0,
    kReflectionProbeIndividualFaces = 1,
    kReflectionProbeNoTimeSlicing = 2,
};

struct ProbeRenderState;

// What a probe supplies to the manager, and the state the manager keeps on it.
struct ReflectionProbe
{
    Transform* transform = nullptr;
    int32_t type = kReflectionProbeCube;
    int32_t mode = kReflectionProbeBaked;
    int32_t refreshMode = 0; // 1: every frame
    int32_t timeSlicing = kReflectionProbeAllFacesAtOnce;
    int32_t resolution = 128;
    int32_t importance = 1;
    Vector3f boxSize = Vector3f(10, 10, 10);
    Vector3f boxOffset = Vector3f(0, 0, 0);
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float shadowDistance = 100.0f;
    int32_t cullingMask = -1;
    int32_t clearFlags = 1;
    ColorRGBA backgroundColor = ColorRGBA(0.192f, 0.302f, 0.475f, 0.0f);
    InstanceID bakedTexture = 0;
    InstanceID customTexture = 0;
    float intensity = 1.0f;
    bool hdr = true;
    bool boxProjection = false;
    bool renderFlag = false;

    // Kept by the manager.
    bool hasRealtimeTexture = false;
    bool renderPending = false;
    uint32_t lastFinishedFrame = 0;
    uint32_t lastRequestFrame = 0;
    int32_t index = -1;
    bool renderRequested = false;
    InstanceID realtimeTexture = 0;
    ProbeRenderState* renderState = nullptr;
    InstanceID targetTexture = 0;

    // The mode's texture; 0 (after an error) for an unknown mode.
    InstanceID GetTexture() const;
    void GetDecodeValues(float out[4]) const;
    AABB GetWorldBox() const;
};

// One probe as a renderer samples it.
struct ReflectionProbeSample
{
    Vector3f boxCenter = Vector3f(0, 0, 0);
    Vector3f boxExtents = Vector3f(0, 0, 0);
    TextureID textureID = 0;
    float hdrDecode[4] = {0, 0, 0, 0};
    Vector3f probePosition = Vector3f(0, 0, 0);
    float boxProjection = 0.0f;
};

// Two samples and the weight of the first against the second.
struct ReflectionProbeBlock
{
    ReflectionProbeSample samples[2];
    float blend = 0.0f;
};
void ClearReflectionProbeBlock(ReflectionProbeBlock& block);

struct CubeProbeData
{
    TextureID textureID = 0;
    float hdrDecode[4] = {0, 0, 0, 0};
    Vector3f position = Vector3f(0, 0, 0);
    float boxProjection = 0.0f;
    int32_t importance = 0;
};

struct FlatProbeTransform
{
    Vector3f position;
    Vector3f normal;
};

struct FlatProbeData
{
    Vector3f firstAxis;
    Vector3f secondAxis;
    TextureID textureID = 0;
    float hdrDecode[4] = {0, 0, 0, 0};
};

// Two cube render textures under a key of what they suit; reused by any
// probe of the same key once available again.
struct ProbeRenderState
{
    uint64_t key[2] = {0, 0};
    bool available = true;
    InstanceID captureTexture = 0;
    InstanceID convolutionTexture = 0;
};

enum ProbeRenderStepKind : int32_t
{
    kProbeStepRenderFaces = 0,
    kProbeStepConvolve = 1,
    kProbeStepFinish = 2,
    kProbeStepEverything = 3,
};

struct ProbeRenderStep
{
    ReflectionProbe* probe;
    int32_t faceMask;
    int32_t kind;
};

// What rendering a probe needs of the camera side (Service<const
// ReflectionProbeRenderHooks>, filled by the render loops). Without it no
// probe is rendered and requests stay queued.
struct ReflectionProbeRenderHooks
{
    // The current quality level's "realtimeReflectionProbes" switch.
    bool (*realtimeProbesEnabled)() = nullptr;
    // Makes the state's two render textures for the probe; false on failure.
    bool (*createStateTextures)(ProbeRenderState& state, const ReflectionProbe& probe) = nullptr;
    // Renders the masked faces into the capture texture; a null probe is the
    // default reflection (the sky only).
    void (*renderFaces)(ProbeRenderState& state, const ReflectionProbe* probe, int faceMask) = nullptr;
    // Convolves the capture texture (when it has mip maps) into the
    // convolution texture; stage 0 for the convolve step, 1 for the finish.
    void (*convolve)(ProbeRenderState& state, int stage) = nullptr;
    // Copies the result into the probe's target, else into its own realtime
    // texture (made on demand); returns the texture now holding it.
    InstanceID (*finish)(ProbeRenderState& state, ReflectionProbe& probe) = nullptr;
};

class ReflectionProbes
{
public:
    ReflectionProbes();
    ~ReflectionProbes();
    ReflectionProbes(const ReflectionProbes&) = delete;
    ReflectionProbes& operator=(const ReflectionProbes&) = delete;

    void SetDefaultReflection(InstanceID texture, float intensity);
    // The default texture if it resolves, else the built-in black cube.
    InstanceID GetDefaultTexture() const;
    void GetDefaultDecodeValues(float out[4]) const;
    ReflectionProbeBlock GetDefaultBlock() const { return m_DefaultBlock; }
    float GetDefaultIntensity() const { return m_DefaultIntensity; }

    // The renderer's two probes and blend: the default block when its
    // reflection-probe usage is 0.
    void GetRendererBlock(const BaseRenderer& renderer, const AABB& worldBounds, const ReflectionProbeBlock& fallback,
                          ReflectionProbeBlock& out) const;
    void ComputeBlend(const AABB& bounds, const Transform* anchor, int usage, ReflectionProbeBlock& out) const;
    // Whether GetRendererBlock gives the renderer the default block, for any bounds.
    bool TakesDefaultBlock(const BaseRenderer& renderer) const;
    // Changes whenever any manager's default block is rebuilt.
    uint32_t GetDefaultBlockVersion() const { return m_DefaultBlockVersion; }

    void AddProbe(ReflectionProbe& probe);
    void RemoveProbe(ReflectionProbe& probe);
    int GetProbeCount() const { return int(m_Probes.size()); }
    void RebuildTables();
    const std::vector<AABB>& GetCubeBoxes() const { return m_CubeBoxes; }
    const std::vector<CubeProbeData>& GetCubeData() const { return m_CubeData; }
    const std::vector<FlatProbeData>& GetFlatData() const { return m_FlatData; }
    const std::vector<FlatProbeTransform>& GetFlatTransforms() const { return m_FlatTransforms; }

    // Once per frame after all cameras rendered.
    void Update();
    // Returns the frame of the request.
    uint32_t RequestRender(ReflectionProbe& probe, int slicing, InstanceID target, bool force);
    void ExecuteSteps();
    size_t GetQueuedStepCount() const { return m_StepQueue.size() + m_ImmediateSteps.size(); }

private:
    void RebuildDefaultBlock();
    void RunStep(const ProbeRenderStep& step);
    void RenderFaces(ReflectionProbe& probe, int faceMask);
    void Finish(ReflectionProbe& probe, int stage);
    ProbeRenderState* AcquireRenderState(const ReflectionProbe& probe);
    void ReleaseRenderState(ReflectionProbe& probe);
    bool IsListed(const ReflectionProbe& probe) const;

    InstanceID m_DefaultTexture = 0;
    float m_DefaultIntensity = 1.0f;
    std::vector<ReflectionProbe*> m_Probes;
    int m_LastRealtimeSetting = -1;
    std::vector<ProbeRenderState*> m_RenderStates;
    std::vector<ProbeRenderStep> m_ImmediateSteps;
    std::deque<ProbeRenderStep> m_StepQueue;
    std::vector<AABB> m_CubeBoxes;
    std::vector<CubeProbeData> m_CubeData;
    std::vector<FlatProbeTransform> m_FlatTransforms;
    std::vector<FlatProbeData> m_FlatData;
    ReflectionProbeBlock m_DefaultBlock;
    uint32_t m_DefaultBlockVersion = 0;
};

// Null before CreateReflectionProbes and after DestroyReflectionProbes.
ReflectionProbes* GetReflectionProbesPointer();
ReflectionProbes& GetReflectionProbes();
void CreateReflectionProbes();
void DestroyReflectionProbes();

// The key of the render textures a probe needs.
void ComputeProbeRenderStateKey(const ReflectionProbe& probe, uint64_t out[2]);
