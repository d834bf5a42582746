/*
 * Collects reflection probes into compact tables, picks and blends the two best cube probes for a
 * renderer's bounds, and renders realtime probes in steps. RebuildTables copies each probe's box,
 * texture and decode values into the tables; a changed probe shows in a blend only after the next
 * rebuild. Update runs the frame: it requests renders, rebuilds the tables, then executes steps. A
 * rendered probe goes through faces, convolution and finish, holding one pooled render state
 * throughout, and finishing publishes the texture by rebuilding again. The manager stores raw
 * probe pointers, so a probe must be removed before it dies.
 */
#include "Runtime/GI/ReflectionProbes.h"

#include "Runtime/GI/RenderSettings.h"
#include "core/base/Service.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/math/Bounds.h"
#include "core/math/ColorSpace.h"
#include "core/math/Quaternion.h"
#include "core/utility/HashFunctions.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Texture.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/textures/BuiltinTextures.h"
#include "Runtime/textures/Cubemap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace
{
ReflectionProbes* gReflectionProbes = nullptr;

// Without a registered service this gives a set of null hooks, so callers test only the single
// hook they need.
const ReflectionProbeRenderHooks& RenderHooks()
{
    static constexpr ReflectionProbeRenderHooks kNone{};
    const ReflectionProbeRenderHooks* hooks = Service<const ReflectionProbeRenderHooks>::Get();
    return hooks != nullptr ? *hooks : kNone;
}

Texture* ResolveTexture(InstanceID id)
{
    return id != 0 ? dynamic_instanceid_cast<Texture>(Object::IDToPointer(id)) : nullptr;
}

// The texture's decode values for its usage mode, the colour-space flag only
// in linear space, scaled by the intensity; no texture gives the defaults.
void TextureDecodeValues(const Texture* texture, float intensity, float out[4])
{
    if (texture == nullptr)
    {
        Prismel::GetTextureDecodeValuesScaled(0, false, intensity, out);
        return;
    }
    const bool linearFlag = GetActiveColorSpace() == kLinearColorSpace && texture->GetStoredColorSpace() != 0;
    Prismel::GetTextureDecodeValuesScaled(texture->GetUsageMode(), linearFlag, intensity, out);
}

TextureID TextureIDOr(InstanceID id, TextureID fallback)
{
    const Texture* texture = ResolveTexture(id);
    return texture != nullptr ? texture->GetTextureID() : fallback;
}

Vector3f WorldPosition(const ReflectionProbe& probe)
{
    return probe.transform != nullptr ? probe.transform->GetPosition() : Vector3f(0, 0, 0);
}

// The boxes must overlap: the sides are not clamped, and two negative ones would multiply to a
// positive volume. ComputeBlend tests for intersection first. Boxes of extent 1 centred at 0 and 1
// on each axis overlap by 1 per axis, volume 1.
float IntersectionVolume(const AABB& a, const AABB& b)
{
    float volume = 1.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float lo = std::max(a.m_Center[i] - a.m_Extent[i], b.m_Center[i] - b.m_Extent[i]);
        const float hi = std::min(a.m_Center[i] + a.m_Extent[i], b.m_Center[i] + b.m_Extent[i]);
        volume *= hi - lo;
    }
    return volume;
}

// The box grown per axis to enclose bounds.
AABB Enclose(const AABB& box, const AABB& bounds)
{
    MinMaxAABB m(box.GetMin(), box.GetMax());
    m.Encapsulate(bounds.GetMin());
    m.Encapsulate(bounds.GetMax());
    return m.ToAABB();
}

// One cube probe in the running for a blend. The index is a row of m_CubeBoxes and m_CubeData, not
// a position in m_Probes; the weight is the overlap volume, or 1 for a probe chosen by anchor.
struct Candidate
{
    int index;
    float weight;
};
} // namespace

// --- ReflectionProbe --------------------------------------------------------

InstanceID ReflectionProbe::GetTexture() const
{
    // A realtime probe shows the black cube until a finished render has set hasRealtimeTexture;
    // having a texture ID alone is not enough. An unknown mode logs an error and gives 0, which
    // callers treat as no texture.
    switch (mode)
    {
    case kReflectionProbeCustom:
        return customTexture;
    case kReflectionProbeRealtime:
        if (realtimeTexture != 0 && hasRealtimeTexture)
            return realtimeTexture;
        return GetBlackCubeTexture() != nullptr ? GetBlackCubeTexture()->GetInstanceID() : 0;
    case kReflectionProbeBaked:
        return bakedTexture;
    default:
    {
        char message[64];
        std::snprintf(message, sizeof(message), "Unknown probe mode: %d", mode);
        ErrorString(static_cast<const char*>(message));
        return 0;
    }
    }
}

// Without a texture the default reflection's values and intensity are used, not this probe's
// intensity. The manager may not exist yet, hence the null test.
void ReflectionProbe::GetDecodeValues(float out[4]) const
{
    const Texture* texture = ResolveTexture(GetTexture());
    if (texture == nullptr && gReflectionProbes != nullptr)
        gReflectionProbes->GetDefaultDecodeValues(out);
    else
        TextureDecodeValues(texture, intensity, out);
}

// The box follows the transform's position but not its rotation or scale. Abs keeps the extents
// non-negative: a size of (-4, 2, 6) gives extents (2, 1, 3).
AABB ReflectionProbe::GetWorldBox() const
{
    return AABB(WorldPosition(*this) + boxOffset, Abs(boxSize) * 0.5f);
}

void ClearReflectionProbeBlock(ReflectionProbeBlock& block)
{
    std::memset(static_cast<void*>(&block), 0, sizeof(block));
}

// --- ReflectionProbes -------------------------------------------------------

ReflectionProbes::ReflectionProbes()
{
    // The default block is valid from the start, before the first probe is added.
    RebuildDefaultBlock();
}

ReflectionProbes::~ReflectionProbes()
{
    // A render state owns its two render textures (when still alive).
    for (ProbeRenderState* state : m_RenderStates)
    {
        for (InstanceID id : {state->captureTexture, state->convolutionTexture})
            if (Object* texture = id != 0 ? Object::IDToPointer(id) : nullptr)
                DestroySingleObject(texture);
        delete state;
    }
    // The states were just deleted, and the probes may live on, so their pointers are cleared.
    for (ReflectionProbe* probe : m_Probes)
        probe->renderState = nullptr;
}

// A full rebuild, because probes without a texture of their own carry the default's decode values
// in their table rows.
void ReflectionProbes::SetDefaultReflection(InstanceID texture, float intensity)
{
    m_DefaultTexture = texture;
    m_DefaultIntensity = intensity;
    RebuildTables();
}

InstanceID ReflectionProbes::GetDefaultTexture() const
{
    if (ResolveTexture(m_DefaultTexture) != nullptr)
        return m_DefaultTexture;
    const Texture* black = GetBlackCubeTexture();
    return black != nullptr ? black->GetInstanceID() : 0;
}

void ReflectionProbes::GetDefaultDecodeValues(float out[4]) const
{
    TextureDecodeValues(ResolveTexture(m_DefaultTexture), m_DefaultIntensity, out);
}

void ReflectionProbes::RebuildDefaultBlock()
{
    // One count for all managers: a new manager never repeats an old one's.
    static uint32_t sRebuilds = 0;
    // Rises with each rebuild, even one that yields the same content, so an unchanged number means
    // an unchanged block.
    m_DefaultBlockVersion = ++sRebuilds;
    const float inf = std::numeric_limits<float>::infinity();
    ReflectionProbeSample sample;
    sample.boxCenter = Vector3f(0, 0, 0);
    // Infinite extents make the box unbounded, and boxProjection 0 keeps ComputeBlend from trying
    // to enlarge it. Both samples are alike, so either can fill an empty slot of a blend.
    sample.boxExtents = Vector3f(inf, inf, inf);
    sample.textureID = TextureIDOr(m_DefaultTexture, GetBlackCubeTextureID());
    GetDefaultDecodeValues(sample.hdrDecode);
    sample.probePosition = Vector3f(0, 0, 0);
    sample.boxProjection = 0.0f;
    m_DefaultBlock.samples[0] = sample;
    m_DefaultBlock.samples[1] = sample;
    m_DefaultBlock.blend = 0.0f;
}

// Adding a probe twice keeps a single entry but still refreshes the tables.
void ReflectionProbes::AddProbe(ReflectionProbe& probe)
{
    if (!IsListed(probe))
        m_Probes.push_back(&probe);
    RebuildTables();
}

// Queued steps hold a pointer to the probe and RunStep dereferences it, so they are purged along
// with the list entry. The render state goes back to the pool for other probes.
void ReflectionProbes::RemoveProbe(ReflectionProbe& probe)
{
    m_Probes.erase(std::remove(m_Probes.begin(), m_Probes.end(), &probe), m_Probes.end());
    auto ofProbe = [&](const ProbeRenderStep& s) { return s.probe == &probe; };
    m_ImmediateSteps.erase(std::remove_if(m_ImmediateSteps.begin(), m_ImmediateSteps.end(), ofProbe),
                           m_ImmediateSteps.end());
    m_StepQueue.erase(std::remove_if(m_StepQueue.begin(), m_StepQueue.end(), ofProbe), m_StepQueue.end());
    ReleaseRenderState(probe);
    probe.index = -1;
    RebuildTables();
}

bool ReflectionProbes::IsListed(const ReflectionProbe& probe) const
{
    return std::find(m_Probes.begin(), m_Probes.end(), &probe) != m_Probes.end();
}

// Row i of the box or transform table and row i of the matching data table describe the same
// probe, and probe->index is its row. Cube and flat probes are numbered separately, so an index
// means something only together with the probe's type. Any add, remove or reorder renumbers the
// rows.
void ReflectionProbes::RebuildTables()
{
    const size_t n = m_Probes.size();
    m_CubeBoxes.clear();
    m_CubeData.clear();
    m_FlatTransforms.clear();
    m_FlatData.clear();
    m_CubeBoxes.reserve(n);
    m_CubeData.reserve(n);
    m_FlatTransforms.reserve(n);
    m_FlatData.reserve(n);
    RebuildDefaultBlock();
    for (ReflectionProbe* probe : m_Probes)
    {
        if (probe->type == kReflectionProbeCube)
        {
            probe->index = int32_t(m_CubeBoxes.size());
            m_CubeBoxes.push_back(probe->GetWorldBox());
            CubeProbeData data;
            data.textureID = TextureIDOr(probe->GetTexture(), GetBlackCubeTextureID());
            probe->GetDecodeValues(data.hdrDecode);
            data.position = WorldPosition(*probe);
            data.boxProjection = probe->boxProjection ? 1.0f : 0.0f;
            data.importance = probe->importance;
            m_CubeData.push_back(data);
        }
        else if (probe->type == kReflectionProbeFlat)
        {
            probe->index = int32_t(m_FlatTransforms.size());
            Quaternionf q = Quaternionf::identity();
            Vector3f scale(1, 1, 1);
            if (probe->transform != nullptr)
            {
                q = probe->transform->GetRotation();
                scale = probe->transform->GetLossyScale();
            }
            // The flat probe's plane is given by its position and its rotated z axis.
            m_FlatTransforms.push_back(
                FlatProbeTransform{WorldPosition(*probe), RotateVectorByQuat(q, Vector3f(0, 0, 1))});
            FlatProbeData data;
            // Dividing by the scale makes the axis shorter as the probe grows: at scale 2 its
            // length is 0.5, so an offset of 2 units along it projects to 1. The floor of 0.01
            // avoids dividing by zero and limits the length to 100.
            data.firstAxis = RotateVectorByQuat(q, Vector3f(1, 0, 0)) / std::max(scale.x, 0.01f);
            data.secondAxis = RotateVectorByQuat(q, Vector3f(0, 1, 0)) / std::max(scale.y, 0.01f);
            data.textureID = TextureIDOr(probe->GetTexture(), GetBlackTextureID());
            probe->GetDecodeValues(data.hdrDecode);
            m_FlatData.push_back(data);
        }
        else
            probe->index = 0;
    }
}

// The fallback is copied only for renderers with probe usage off; a renderer that wants probes but
// touches none gets the manager's default block from ComputeBlend.
void ReflectionProbes::GetRendererBlock(const BaseRenderer& renderer, const AABB& worldBounds,
                                        const ReflectionProbeBlock& fallback, ReflectionProbeBlock& out) const
{
    const int usage = renderer.GetReflectionProbeUsage();
    if (usage > 0)
        ComputeBlend(worldBounds, renderer.GetProbeAnchor().Get(), usage, out);
    else
        out = fallback;
}

// Lets a caller skip the per-renderer blend: with no cube probes ComputeBlend would give the
// default block anyway.
bool ReflectionProbes::TakesDefaultBlock(const BaseRenderer& renderer) const
{
    return renderer.GetReflectionProbeUsage() <= 0 || m_CubeBoxes.empty();
}

// Gathers candidates, sorts them best first, fills two samples and then computes how much the
// first one counts. Reads the tables, so probe indices must come from the latest rebuild.
void ReflectionProbes::ComputeBlend(const AABB& inBounds, const Transform* anchor, int usage,
                                    ReflectionProbeBlock& out) const
{
    if (m_CubeBoxes.empty())
    {
        out = m_DefaultBlock;
        return;
    }
    AABB bounds = inBounds;
    std::vector<Candidate> candidates;
    // An anchor that is itself a cube probe's transform selects that probe alone, and usage 3 then
    // forces a full blend. Any other anchor just moves the centre of the bounds, keeping their
    // size. The type test matters because a flat probe's index refers to another table.
    if (anchor != nullptr)
    {
        for (const ReflectionProbe* probe : m_Probes)
            if (probe->transform == anchor && probe->type == kReflectionProbeCube && probe->index >= 0 &&
                size_t(probe->index) < m_CubeBoxes.size())
            {
                candidates.push_back({probe->index, 1.0f});
                usage = 3;
                break;
            }
        if (candidates.empty())
            bounds.m_Center = anchor->GetPosition();
    }
    // The floor of 1e-5 keeps boxes that merely touch the bounds in the running and keeps the sum
    // of two weights above zero for the division below.
    if (candidates.empty())
        for (size_t i = 0; i < m_CubeBoxes.size(); ++i)
            if (IntersectAABBAABB(m_CubeBoxes[i], bounds))
                candidates.push_back({int(i), std::max(IntersectionVolume(m_CubeBoxes[i], bounds), 1e-5f)});
    if (candidates.empty())
    {
        out = m_DefaultBlock;
        return;
    }
    const Vector3f centre = bounds.m_Center;
    // Higher importance comes first, then the larger overlap, then the probe nearer to the centre.
    // Overlaps differing by less than about 0.0032, whose square is 1e-5, count as equal. Full
    // ties keep table order.
    std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
        const int ia = m_CubeData[size_t(a.index)].importance, ib = m_CubeData[size_t(b.index)].importance;
        if (ia != ib)
            return ia > ib;
        const float dw = a.weight - b.weight;
        if (dw * dw > 1e-5f)
            return a.weight > b.weight;
        return SqrMagnitude(m_CubeData[size_t(a.index)].position - centre) <
               SqrMagnitude(m_CubeData[size_t(b.index)].position - centre);
    });

    // With a single candidate the second slot takes the default reflection, so there is something
    // to fade to.
    for (int k = 0; k < 2; ++k)
    {
        if (size_t(k) >= candidates.size())
        {
            out.samples[k] = m_DefaultBlock.samples[k];
            continue;
        }
        const AABB& box = m_CubeBoxes[size_t(candidates[size_t(k)].index)];
        const CubeProbeData& data = m_CubeData[size_t(candidates[size_t(k)].index)];
        ReflectionProbeSample& s = out.samples[k];
        s.boxCenter = box.m_Center;
        s.boxExtents = box.m_Extent;
        s.textureID = data.textureID;
        std::memcpy(s.hdrDecode, data.hdrDecode, sizeof(s.hdrDecode));
        s.probePosition = data.position;
        s.boxProjection = data.boxProjection;
    }

    // The blend value is the first sample's share. Usage 3 gives that sample everything, whatever
    // else overlaps.
    if (usage == 3)
        out.blend = 1.0f;
    else
    {
        const Vector3f& e = bounds.m_Extent;
        // Extents are half sizes, hence the factor 8. Bounds without volume get the same 1e-5
        // floor as the weights, so a point inside a box yields 1e-5 / 1e-5 = 1 and not a division
        // by zero.
        const float volume = std::max(8.0f * e.x * e.y * e.z, 1e-5f);
        const bool second = candidates.size() > 1;
        const float w0 = candidates[0].weight, w1 = second ? candidates[1].weight : 0.0f;
        const int i0 = m_CubeData[size_t(candidates[0].index)].importance;
        const int i1 = second ? m_CubeData[size_t(candidates[1].index)].importance : -1;
        // With two probes, a more important first one takes the part of the bounds it covers:
        // overlap 6 of volume 8 gives 0.75. Nested boxes of equal importance are also measured
        // against the bounds' volume; otherwise the overlaps are compared, so 3 against 1 gives
        // 0.75. A lone probe fades to the default only with usage 2, where overlap 2 of 8 gives
        // 0.25.
        if (w1 > 0.0f)
        {
            const AABB& box0 = m_CubeBoxes[size_t(candidates[0].index)];
            const AABB& box1 = m_CubeBoxes[size_t(candidates[1].index)];
            if (i1 < i0)
                out.blend = w0 / volume;
            else if (i1 > i0)
                out.blend = 1.0f - w1 / volume;
            else if (AABBIsInside(box0, box1))
                out.blend = w0 / volume;
            else if (AABBIsInside(box1, box0))
                out.blend = 1.0f - w1 / volume;
            else
                out.blend = w0 / (w0 + w1);
        }
        else
            out.blend = usage == 2 ? std::clamp(w0 / volume, 0.0f, 1.0f) : 1.0f;
    }

    // The projection box must contain the whole renderer. A box from 0 to 10 on one axis with
    // bounds from 8 to 12 becomes 0 to 12, centre 6, extent 6. Only the output samples grow; the
    // table rows stay as they were, since other renderers share them.
    for (ReflectionProbeSample& s : out.samples)
        if (s.boxProjection != 0.0f)
        {
            const AABB grown = Enclose(AABB(s.boxCenter, s.boxExtents), bounds);
            s.boxCenter = grown.m_Center;
            s.boxExtents = grown.m_Extent;
        }
}

// --- Rendering --------------------------------------------------------------

void ReflectionProbes::Update()
{
    // Probes with refresh mode 1 ask again each frame. The request is not forced, so one whose
    // time-sliced render is still under way is left to finish.
    for (ReflectionProbe* probe : m_Probes)
        if (probe->mode == kReflectionProbeRealtime && probe->refreshMode == 1)
            RequestRender(*probe, probe->timeSlicing, 0, false);
    // Before the steps, so that renders see the probes where they are this frame.
    RebuildTables();
    ExecuteSteps();
}

// Returns the frame of the request that will be served: for a pending probe, the earlier frame,
// unless force starts anew. A probe not in the list queues nothing.
uint32_t ReflectionProbes::RequestRender(ReflectionProbe& probe, int slicing, InstanceID target, bool force)
{
    if (probe.renderPending && !force)
        return probe.lastRequestFrame;
    probe.renderPending = false;
    ReleaseRenderState(probe);
    probe.targetTexture = target;
    if (IsListed(probe))
    {
        if (slicing == kReflectionProbeNoTimeSlicing)
        {
            const bool queued = std::any_of(m_ImmediateSteps.begin(), m_ImmediateSteps.end(), [&](const auto& s) {
                return s.probe == &probe && s.kind == kProbeStepEverything;
            });
            if (probe.mode == kReflectionProbeRealtime && !queued)
            {
                // The mask 63 has the low six bits set, one per cube face.
                m_ImmediateSteps.push_back({&probe, 63, kProbeStepEverything});
                probe.renderPending = true;
            }
        }
        else
        {
            // ExecuteSteps takes one queued step per call, so individual faces need six calls plus
            // one each for convolving and finishing, 8 in all, and the other slicing mode needs 3.
            // Steps of other probes ahead in the queue add to that. The order of the pushes is the
            // order the stages depend on.
            if (slicing == kReflectionProbeIndividualFaces)
                for (int face = 0; face < 6; ++face)
                    m_StepQueue.push_back({&probe, 1 << face, kProbeStepRenderFaces});
            else
                m_StepQueue.push_back({&probe, 63, kProbeStepRenderFaces});
            m_StepQueue.push_back({&probe, 63, kProbeStepConvolve});
            m_StepQueue.push_back({&probe, 63, kProbeStepFinish});
            probe.renderPending = true;
        }
        probe.renderRequested = true;
    }
    probe.lastRequestFrame = uint32_t(GetGameClock().frameCount);
    return probe.lastRequestFrame;
}

// Runs all immediate steps but at most one from the queue, which spreads sliced renders over
// frames. While realtime probes are off, the steps stay queued and resume once they are on again.
void ReflectionProbes::ExecuteSteps()
{
    const ReflectionProbeRenderHooks& hooks = RenderHooks();
    const bool enabled = hooks.realtimeProbesEnabled != nullptr && hooks.realtimeProbesEnabled();
    m_LastRealtimeSetting = enabled ? 1 : 0;
    if (!enabled)
        return;
    std::vector<ProbeRenderStep> immediate;
    // The list is taken out first, so a request made by a render hook goes into the emptied list
    // for the next call and does not disturb this loop.
    immediate.swap(m_ImmediateSteps);
    for (const ProbeRenderStep& step : immediate)
        RunStep(step);
    if (!m_StepQueue.empty())
    {
        // Copied and popped before it runs, so the step stays valid if a hook changes the queue.
        const ProbeRenderStep step = m_StepQueue.front();
        m_StepQueue.pop_front();
        RunStep(step);
    }
}

void ReflectionProbes::RunStep(const ProbeRenderStep& step)
{
    ReflectionProbe& probe = *step.probe;
    switch (step.kind)
    {
    case kProbeStepRenderFaces:
        RenderFaces(probe, step.faceMask);
        break;
    case kProbeStepConvolve:
        Finish(probe, 0);
        break;
    case kProbeStepFinish:
        Finish(probe, 1);
        break;
    case kProbeStepEverything:
    {
        // Each bounce is a complete render. Finish stage 1 rebuilds the tables, so with 2 bounces
        // the second one sees the first one's result. It also releases the render state, which the
        // next RenderFaces picks up again from the pool. Without render settings there is one
        // bounce.
        const RenderSettings* settings = GetRenderSettingsPointer();
        const int bounces = settings != nullptr ? settings->GetReflectionBounces() : 1;
        for (int b = 0; b < bounces; ++b)
        {
            RenderFaces(probe, 63);
            Finish(probe, 0);
            Finish(probe, 1);
        }
        break;
    }
    default:
        break;
    }
}

void ReflectionProbes::RenderFaces(ReflectionProbe& probe, int faceMask)
{
    // Acquired at the first faces step and kept until Finish stage 1 releases it, so that faces
    // rendered in separate frames end up in the same textures.
    if (probe.renderState == nullptr)
        probe.renderState = AcquireRenderState(probe);
    const ReflectionProbeRenderHooks& hooks = RenderHooks();
    if (probe.renderState == nullptr || hooks.renderFaces == nullptr)
        return;
    const RenderSettings* settings = GetRenderSettingsPointer();
    // With one bounce probes do not see each other.
    const bool oneBounce = settings == nullptr || settings->GetReflectionBounces() == 1;
    // The tables themselves are blacked out for the duration of the render; the rebuild after the
    // hook restores the real textures. Nothing may return between the two, or reflections would
    // stay black.
    if (oneBounce)
    {
        for (CubeProbeData& data : m_CubeData)
            data.textureID = GetBlackCubeTextureID();
        for (FlatProbeData& data : m_FlatData)
            data.textureID = GetBlackTextureID();
    }
    hooks.renderFaces(*probe.renderState, &probe, faceMask);
    if (oneBounce)
        RebuildTables();
}

// Stage 0 only convolves. Stage 1 convolves again with its own stage number, publishes the result
// and ends the request.
void ReflectionProbes::Finish(ReflectionProbe& probe, int stage)
{
    const ReflectionProbeRenderHooks& hooks = RenderHooks();
    if (probe.renderState != nullptr && hooks.convolve != nullptr)
        hooks.convolve(*probe.renderState, stage);
    if (stage == 0)
        return;
    if (probe.renderState != nullptr && hooks.finish != nullptr)
    {
        // With a target texture set, the result goes there and the probe's own realtimeTexture
        // keeps its value. A result of 0 makes GetTexture fall back to the black cube.
        const InstanceID result = hooks.finish(*probe.renderState, probe);
        if (probe.targetTexture == 0)
            probe.realtimeTexture = result;
        probe.hasRealtimeTexture = result != 0;
    }
    // Done even if no state or hook was there, because a probe left pending would refuse later
    // unforced requests. The rebuild brings the new texture into the tables.
    probe.renderPending = false;
    probe.lastFinishedFrame = uint32_t(GetGameClock().frameCount);
    RebuildTables();
    probe.renderRequested = false;
    ReleaseRenderState(probe);
}

// Reuses a free state whose key matches, so probes with equal settings take turns with one pair of
// textures. A new state is added to the pool, which owns it until the manager is destroyed. If its
// textures can't be made, the result is null and RenderFaces does nothing.
ProbeRenderState* ReflectionProbes::AcquireRenderState(const ReflectionProbe& probe)
{
    uint64_t key[2];
    ComputeProbeRenderStateKey(probe, key);
    for (ProbeRenderState* state : m_RenderStates)
        if (state->available && state->key[0] == key[0] && state->key[1] == key[1])
        {
            state->available = false;
            return state;
        }
    const ReflectionProbeRenderHooks& hooks = RenderHooks();
    ProbeRenderState* state = new ProbeRenderState();
    state->key[0] = key[0];
    state->key[1] = key[1];
    if (hooks.createStateTextures == nullptr || !hooks.createStateTextures(*state, probe))
    {
        delete state;
        return nullptr;
    }
    state->available = false;
    m_RenderStates.push_back(state);
    return state;
}

// Only marks the state free; its textures are kept for the next probe with the same key. Does
// nothing harmful for a probe without a state.
void ReflectionProbes::ReleaseRenderState(ReflectionProbe& probe)
{
    if (probe.renderState != nullptr)
        probe.renderState->available = true;
    probe.renderState = nullptr;
}

void ComputeProbeRenderStateKey(const ReflectionProbe& probe, uint64_t out[2])
{
    // Device value (0 on GLES and Metal), type, resolution, HDR, colour
    // space, sRGB, packed without gaps.
    uint8_t bytes[22] = {};
    const uint64_t deviceValue = 0;
    const int32_t colorSpace = GetActiveColorSpace();
    const uint8_t hdr = probe.hdr ? 1 : 0;
    // Only a non-HDR probe in linear colour space gets the sRGB flag.
    const uint8_t srgb = colorSpace == kLinearColorSpace && !probe.hdr ? 1 : 0;
    // Copied field by field, 8 + 4 + 4 + 1 + 4 + 1 = 22 bytes, because a struct's padding bytes
    // could make equal settings hash differently.
    std::memcpy(bytes, &deviceValue, 8);
    std::memcpy(bytes + 8, &probe.type, 4);
    std::memcpy(bytes + 12, &probe.resolution, 4);
    bytes[16] = hdr;
    std::memcpy(bytes + 17, &colorSpace, 4);
    bytes[21] = srgb;
    // SpookyHash reads its seeds from these two values before writing the hash, so they must be
    // set to the same numbers each time.
    out[0] = 0;
    out[1] = 0;
    SpookyHash::Hash128(bytes, sizeof(bytes), &out[0], &out[1]);
}

ReflectionProbes* GetReflectionProbesPointer()
{
    return gReflectionProbes;
}

ReflectionProbes& GetReflectionProbes()
{
    VELTO_ASSERT(gReflectionProbes != nullptr);
    return *gReflectionProbes;
}

// A second call keeps the existing manager and its probes.
void CreateReflectionProbes()
{
    if (gReflectionProbes == nullptr)
        gReflectionProbes = new ReflectionProbes();
}

// The pointer is cleared so that later lookups get null and a new manager can be created.
void DestroyReflectionProbes()
{
    delete gReflectionProbes;
    gReflectionProbes = nullptr;
}
