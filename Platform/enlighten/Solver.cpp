// The sample radiosity solver. Each step first sets, for every input point
// of every system, the light leaving it: albedo x (direct light from the
// input lights + the environment through the point's sky visibility + the
// bounce it gathered last step) x bounce scale, plus emission. Then every
// point gathers the bounce: the exitance of the points it sees, over the
// precomputed form factors, across systems. A change of light shows in the
// first bounce on the next step, and the higher bounces add up over the
// steps after. The outputs show the indirect part (environment and bounce);
// probes gather the same exitance into first-order spherical harmonics.
// Steps are deterministic: each phase writes only its own system.
#include "Platform/enlighten/internal/EnlightenSolver.h"
#include "core/log/Assert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Enlighten
{

namespace
{

constexpr float kPi = 3.14159265f;

float Dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float Smooth(float edge0, float edge1, float x)
{
    // Edges that are equal or reversed would divide by zero or flip the ramp, so they become a
    // hard step at edge1.
    if (edge1 <= edge0)
        return x >= edge1 ? 1.0f : 0.0f;
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    // Cubic ramp with flat ends: a quarter of the way gives 0.156, halfway gives 0.5.
    return t * t * (3.0f - 2.0f * t);
}

// t = distance / range in [0, 1].
float Falloff(const InputLight& light, float t)
{
    // Default curve without a table: 1 at the light, 0.5 at a fifth of the range and 1 / 26 at its
    // end.
    if (!light.m_FalloffTable)
        return 1.0f / (1.0f + 25.0f * t * t);
    // The table has 16 entries and runs backwards: entry 15 is at the light, entry 0 at full
    // range. At t = 0.5, x is 7.5, and the result is the mean of entries 7 and 8.
    const float x = std::clamp(15.0f * (1.0f - t), 0.0f, 15.0f);
    // The limit of 14 keeps i + 1 inside the table. At t = 0 this gives i = 14 with a fraction of
    // 1, which is exactly entry 15.
    const int i = std::min(static_cast<int>(x), 14);
    const float f = x - static_cast<float>(i);
    return light.m_FalloffTable[i] * (1.0f - f) + light.m_FalloffTable[i + 1] * f;
}

// The light's irradiance at a point with that normal.
void AddDirect(const InputLight& light, const InputPoint& p, float out[3])
{
    float toLight[3];
    float scale = 1.0f;
    if (light.m_Type == kInputLightDirectional)
    {
        // The direction is the way the light travels, so it is negated to point from the surface
        // to the light.
        toLight[0] = -light.m_Direction.x;
        toLight[1] = -light.m_Direction.y;
        toLight[2] = -light.m_Direction.z;
        const float len = std::sqrt(Dot3(toLight, toLight));
        if (len <= 0.0f)
            return;
        for (float& v : toLight)
            v /= len;
    }
    else if (light.m_Type == kInputLightPoint || light.m_Type == kInputLightSpot)
    {
        toLight[0] = light.m_Position.x - p.m_Position[0];
        toLight[1] = light.m_Position.y - p.m_Position[1];
        toLight[2] = light.m_Position.z - p.m_Position[2];
        const float dist = std::sqrt(Dot3(toLight, toLight));
        // Leaves out points at the light's own position, where no direction exists, and anything
        // at or past the range. Falloff therefore receives a t below 1.
        if (dist <= 0.0f || !(light.m_Range > 0.0f) || dist >= light.m_Range)
            return;
        for (float& v : toLight)
            v /= dist;
        scale = Falloff(light, dist / light.m_Range);
        if (light.m_Type == kInputLightSpot)
        {
            const float dir[3] = {light.m_Direction.x, light.m_Direction.y, light.m_Direction.z};
            // The direction is used without normalising, so a spot light must supply a unit vector
            // for this to be a cosine.
            const float cosAngle = -Dot3(toLight, dir);
            // Cone angles are full angles, hence the halves, and the outer cone has the smaller
            // cosine. With 90 degrees outside and 60 inside, light is full up to 30 degrees from
            // the axis and gone at 45.
            scale *= Smooth(std::cos(light.m_ConeAngle * 0.5f), std::cos(light.m_InnerConeAngle * 0.5f), cosAngle);
        }
    }
    else
    {
        // An unknown light type adds nothing.
        return;
    }
    const float ndl = Dot3(p.m_Normal, toLight);
    if (ndl <= 0.0f || scale <= 0.0f)
        return;
    // Adds to what is already there, so the caller zeroes the array once and then loops over the
    // lights.
    out[0] += light.m_Colour.x * ndl * scale;
    out[1] += light.m_Colour.y * ndl * scale;
    out[2] += light.m_Colour.z * ndl * scale;
}

void EnvironmentIrradiance(const EnvironmentSh& env, const float* normal, float out[3])
{
    for (int c = 0; c < 3; ++c)
    {
        // Each colour channel has four coefficients in a row: the constant, then x, y and z. The
        // linear part can outweigh the constant on the side away from the light, so the sum is cut
        // at zero.
        const float* s = env.m_Sh + c * 4;
        out[c] = std::max(0.0f, s[0] + s[1] * normal[0] + s[2] * normal[1] + s[3] * normal[2]);
    }
}

const float* SourceExitance(const BaseSystem* source, int32_t point)
{
    VELTO_ASSERT(point >= 0);
    const CpuSystemState* s = source ? source->GetSolverState() : nullptr;
    // Null tells callers to skip the link. This covers a dependency that did not resolve, one
    // without solver state, and one with fewer points than the link expects.
    if (!s || point >= s->m_NumPoints)
        return nullptr;
    return &s->m_Exitance[size_t(point) * 3];
}

// Writes the output texels whose packed value changed; true when any did.
bool WriteIrradianceOutput(CpuSystem& system, CpuSystemState& s, float scale, bool force)
{
    uint8_t* out = static_cast<uint8_t*>(system.GetOutputPointer(0));
    const int32_t rowBytes = system.GetOutputRowBytes(0);
    const RadSystemCore* core = system.GetRadSystemCore();
    // Without a buffer, or with rows too short for the width, nothing is written and the output is
    // not marked as updated.
    if (!out || rowBytes < core->m_OutputWidth * 4)
        return false;
    bool changed = false;
    const OutputSample* samples = core->m_Transfer->m_Output;
    for (int32_t y = 0; y < core->m_OutputHeight; ++y)
    {
        for (int32_t x = 0; x < core->m_OutputWidth; ++x)
        {
            const size_t index = size_t(y) * size_t(core->m_OutputWidth) + size_t(x);
            const OutputSample& sample = samples[index];
            float c[3] = {0, 0, 0};
            for (int k = 0; k < 4; ++k)
            {
                // Unused sample slots are -1. A texel with no used slot keeps the zero sum and is
                // packed as black.
                if (sample.m_Points[k] < 0)
                    continue;
                const float* v = &s.m_Indirect[size_t(sample.m_Points[k]) * 3];
                for (int i = 0; i < 3; ++i)
                    c[i] += v[i] * sample.m_Weights[k];
            }
            const uint32_t packed = EncodeRgbm(c[0] * scale, c[1] * scale, c[2] * scale, kRgbmOutputRange);
            // The packed values are compared, so a change too small to show in the texture causes
            // no write. A forced step writes each texel regardless.
            if (!force && packed == s.m_LastOutput[0][index])
                continue;
            s.m_LastOutput[0][index] = packed;
            // The row stride may be larger than the width, and memcpy needs no alignment from the
            // target buffer.
            std::memcpy(out + size_t(y) * size_t(rowBytes) + size_t(x) * 4, &packed, 4);
            changed = true;
        }
    }
    return changed;
}

// Output 1: per texel, the direction the bounce mostly arrives from (x, y, z
// mapped to 0-255) and how strongly it is directional (alpha).
bool WriteDirectionalOutput(CpuSystem& system, CpuSystemState& s, bool force)
{
    uint8_t* out = static_cast<uint8_t*>(system.GetOutputPointer(1));
    const int32_t rowBytes = system.GetOutputRowBytes(1);
    const RadSystemCore* core = system.GetRadSystemCore();
    const RadSystemTransfer& t = *core->m_Transfer;
    const InputWorkspace* ws = system.GetInputWorkspace();
    if (!out || rowBytes < core->m_OutputWidth * 4)
        return false;
    // Four floats per point: the weighted sum of unit directions, then the sum of the weights.
    // Directions are gathered per point first, so that texels can blend them with the same samples
    // as the irradiance.
    std::vector<float> directions(size_t(s.m_NumPoints) * 4, 0.0f);
    for (int32_t i = 0; i < s.m_NumPoints; ++i)
    {
        float* d = &directions[size_t(i) * 4];
        for (int32_t e = t.m_TransferStart[i]; e < t.m_TransferStart[i + 1]; ++e)
        {
            const TransferEntry& entry = t.m_Transfers[e];
            const BaseSystem* source = s.m_Sources[size_t(entry.m_Dependency)];
            const float* b = SourceExitance(source, entry.m_Point);
            // SourceExitance also checks the source for null, so the source may be dereferenced
            // only after this test.
            if (!b)
                continue;
            const InputPoint& from = source->GetInputWorkspace()->m_Points[entry.m_Point];
            float v[3];
            for (int k = 0; k < 3; ++k)
                v[k] = from.m_Position[k] - ws->m_Points[i].m_Position[k];
            const float len = std::sqrt(Dot3(v, v));
            // Stronger sources pull the direction more: the weight is the form factor times the
            // sum of the three colour channels.
            const float weight = entry.m_FormFactor * (b[0] + b[1] + b[2]);
            if (len <= 0.0f)
                continue;
            for (int k = 0; k < 3; ++k)
                d[k] += v[k] / len * weight;
            d[3] += weight;
        }
    }
    bool changed = false;
    for (size_t index = 0; index < size_t(core->m_OutputWidth) * size_t(core->m_OutputHeight); ++index)
    {
        const OutputSample& sample = t.m_Output[index];
        float d[4] = {0, 0, 0, 0};
        for (int k = 0; k < 4; ++k)
            if (sample.m_Points[k] >= 0)
                for (int i = 0; i < 4; ++i)
                    d[i] += directions[size_t(sample.m_Points[k]) * 4 + i] * sample.m_Weights[k];
        const float len = std::sqrt(Dot3(d, d));
        // Neutral texel for places without a usable direction: the bytes 128 stand for a zero
        // vector and alpha 0 for no directionality.
        uint8_t texel[4] = {128, 128, 128, 0};
        if (len > 0.0f && d[3] > 0.0f)
        {
            for (int k = 0; k < 3; ++k)
                texel[k] = static_cast<uint8_t>(std::clamp((d[k] / len * 0.5f + 0.5f) * 255.0f + 0.5f, 0.0f, 255.0f));
            // The ratio is 1 when all light comes from one direction and shrinks as directions
            // cancel out. Two equal sources at right angles give 0.707, stored as 180.
            texel[3] = static_cast<uint8_t>(std::clamp(len / d[3] * 255.0f + 0.5f, 0.0f, 255.0f));
        }
        uint32_t packed;
        std::memcpy(&packed, texel, 4);
        // Same change test as for the irradiance, against the second cached image.
        if (!force && packed == s.m_LastOutput[1][index])
            continue;
        s.m_LastOutput[1][index] = packed;
        const size_t x = index % size_t(core->m_OutputWidth);
        const size_t y = index / size_t(core->m_OutputWidth);
        std::memcpy(out + y * size_t(rowBytes) + x * 4, &packed, 4);
        changed = true;
    }
    return changed;
}

} // namespace

// Reduces a cube map with four floats per texel to four coefficients per colour channel. Returns
// false and leaves out untouched when the buffer is missing or the resolution is outside 1 to 256.
bool ProjectEnvironment(const UpdateEnvironmentInfo& info, EnvironmentSh& out)
{
    const int32_t r = info.m_Resolution;
    if (!info.m_Buffer || r <= 0 || r > 256)
        return false;
    out = EnvironmentSh();
    // Sums are kept in double because up to 6 x 256 x 256 = 393216 texels are added, and small
    // terms would be lost in float.
    double sh[12] = {0};
    double total = 0.0;
    for (int face = 0; face < 6; ++face)
    {
        for (int32_t y = 0; y < r; ++y)
        {
            for (int32_t x = 0; x < r; ++x)
            {
                // Texel centres are mapped to the range -1 to 1: a resolution of 2 gives -0.5 and
                // 0.5.
                const float u = (2.0f * (float(x) + 0.5f) / float(r)) - 1.0f;
                const float v = (2.0f * (float(y) + 0.5f) / float(r)) - 1.0f;
                float d[3];
                // The faces come in the order +X, -X, +Y, -Y, +Z, -Z. One component is fixed at 1
                // or -1, so the vector is not of unit length yet.
                switch (face)
                {
                case 0: d[0] = 1; d[1] = -v; d[2] = -u; break;
                case 1: d[0] = -1; d[1] = -v; d[2] = u; break;
                case 2: d[0] = u; d[1] = 1; d[2] = v; break;
                case 3: d[0] = u; d[1] = -1; d[2] = -v; break;
                case 4: d[0] = u; d[1] = -v; d[2] = 1; break;
                default: d[0] = -u; d[1] = -v; d[2] = -1; break;
                }
                // The squared length is 1 at a face centre and nears 3 in a corner, so a corner
                // texel counts for about 1 / 5.2 of a central one.
                const float len2 = Dot3(d, d);
                const float len = std::sqrt(len2);
                // Solid angle of the texel, up to a constant factor that the
                // normalisation by the total removes.
                const double weight = 1.0 / (double(len2) * double(len));
                const float* texel = info.m_Buffer + (size_t(face) * size_t(r) * size_t(r) + size_t(y) * size_t(r) + size_t(x)) * 4;
                for (int c = 0; c < 3; ++c)
                {
                    // Negative and non-finite values count as black, but their weight still enters
                    // the total, so they darken the result and do not spoil it.
                    const double l = std::isfinite(texel[c]) ? std::max(0.0f, texel[c]) : 0.0;
                    sh[c * 4 + 0] += l * weight;
                    for (int k = 0; k < 3; ++k)
                        sh[c * 4 + 1 + k] += l * weight * (d[k] / len);
                }
                total += weight;
            }
        }
    }
    // L0: mean radiance; L1: (1 / 2 pi) of the radiance-weighted direction
    // integral, so that a uniform environment of 1 gives irradiance 1.
    for (int c = 0; c < 3; ++c)
    {
        out.m_Sh[c * 4] = float(sh[c * 4] / total);
        // Dividing by the total gives the mean over the sphere, which is the integral over 4 pi.
        // The factor 2 turns that into the integral over 2 pi.
        for (int k = 0; k < 3; ++k)
            out.m_Sh[c * 4 + 1 + k] = float(sh[c * 4 + 1 + k] / total * 2.0);
    }
    return true;
}

// First phase of a step. It reads the bounce kept from this system's last gather and writes only
// this system's arrays, so systems can run in parallel.
void SolveSystemExitance(const UpdateManagerState& state, BaseSystem& system)
{
    CpuSystemState& s = *system.GetSolverState();
    const InputWorkspace& ws = *system.GetInputWorkspace();
    const PrecomputedVisibilityData* vis = UpdateManagerState::GetVisibility(system);
    auto env = state.m_Environments.find(system.GetEnvironmentGuid());
    // A system whose environment is not registered simply gets no sky light.
    const EnvironmentSh* environment = env == state.m_Environments.end() ? nullptr : &env->second;
    const float bounceScale = state.m_WorkerProperties.m_BounceScale;
    for (int32_t i = 0; i < s.m_NumPoints; ++i)
    {
        const InputPoint& p = ws.m_Points[i];
        float direct[3] = {0, 0, 0};
        for (const auto& light : state.m_Lights)
            AddDirect(light.second, p, direct);
        float sky[3] = {0, 0, 0};
        if (environment)
        {
            EnvironmentIrradiance(*environment, p.m_Normal, sky);
            // Without visibility data the point counts as fully open to the sky.
            const float open = vis ? vis->m_SkyVisibility[i] : 1.0f;
            for (float& v : sky)
                v *= open;
        }
        const size_t at = size_t(i) * 3;
        for (int c = 0; c < 3; ++c)
        {
            // The sky part is kept separately because the gather phase adds it to the bounce for
            // the visible output, which leaves out direct light.
            s.m_Environment[at + size_t(c)] = sky[c];
            // Holds direct and sky light for now; GatherSystemBounce adds the new bounce to the
            // same entries.
            s.m_InputLighting[size_t(i) * 4 + size_t(c)] = direct[c] + sky[c];
            // Using the last bounce is what builds up higher bounces over time. With direct light
            // of 1, albedo 0.5, form factors that sum to 1 and no earlier bounce, exitance goes
            // 0.5, 0.75, 0.875 and approaches 1.
            const float arriving = direct[c] + sky[c] + s.m_Bounce[at + size_t(c)];
            s.m_Exitance[at + size_t(c)] = s.m_Albedo[at + size_t(c)] * arriving * bounceScale + s.m_Emission[at + size_t(c)];
        }
        s.m_InputLighting[size_t(i) * 4 + 3] = 1.0f;
    }
}

// Second phase of a step. It reads exitance across systems, so SolveSystemExitance must have
// finished for all solved systems first. It changes no exitance itself, so the order among
// gathering systems does not matter.
void GatherSystemBounce(const UpdateManagerState& state, BaseSystem& base)
{
    CpuSystem& system = static_cast<CpuSystem&>(base);
    CpuSystemState& s = *system.GetSolverState();
    const RadSystemTransfer& t = *system.GetRadSystemCore()->m_Transfer;
    for (int32_t i = 0; i < s.m_NumPoints; ++i)
    {
        float bounce[3] = {0, 0, 0};
        // The start array has one closing entry, so i + 1 is valid for the last point; a point
        // without links has an empty range.
        for (int32_t e = t.m_TransferStart[i]; e < t.m_TransferStart[i + 1]; ++e)
        {
            const TransferEntry& entry = t.m_Transfers[e];
            const float* b = SourceExitance(s.m_Sources[size_t(entry.m_Dependency)], entry.m_Point);
            if (!b)
                continue;
            for (int c = 0; c < 3; ++c)
                bounce[c] += entry.m_FormFactor * b[c];
        }
        const size_t at = size_t(i) * 3;
        for (int c = 0; c < 3; ++c)
        {
            // Replaces the old value and does not add to it; the next exitance phase picks it up.
            s.m_Bounce[at + size_t(c)] = bounce[c];
            s.m_Indirect[at + size_t(c)] = bounce[c] + s.m_Environment[at + size_t(c)];
            s.m_InputLighting[size_t(i) * 4 + size_t(c)] += bounce[c];
        }
    }
    // After an invalidation, texels are written even when their packed value is unchanged.
    const bool force = state.m_InvalidateAll;
    if (WriteIrradianceOutput(system, s, state.m_WorkerProperties.m_IndirectOutputScale, force))
        system.SetOutputUpdated(0, true);
    // The flag is tested first, so systems without the directional output skip its extra pass over
    // the links.
    if ((system.GetRadSystemCore()->m_Flags & kRadSystemHasDirectionalOutput) &&
        WriteDirectionalOutput(system, s, force))
        system.SetOutputUpdated(1, true);
}

// Third phase: gathers the exitance set in the first phase into 12 floats per probe, four
// coefficients for each colour channel. The result is overwritten on each call, with no test for
// change.
void SolveProbeSet(const UpdateManagerState& state, BaseProbeSet& probeSet)
{
    const RadProbeSetCore* core = UpdateManagerState::GetProbeSetCore(probeSet);
    float* output = UpdateManagerState::GetProbeSetOutput(probeSet);
    const RadProbeSetTransfer& t = *core->m_Transfer;
    const CpuProbeSetState& s = *probeSet.GetSolverState();
    auto env = state.m_Environments.find(probeSet.GetEnvironmentGuid());
    const EnvironmentSh* environment = env == state.m_Environments.end() ? nullptr : &env->second;
    const float scale = state.m_WorkerProperties.m_IndirectOutputScale;
    for (int32_t p = 0; p < t.m_NumProbes; ++p)
    {
        float sh[12] = {0};
        // Openness is one number per probe, so it dims the environment evenly and does not record
        // which side is blocked.
        if (environment)
            for (int k = 0; k < 12; ++k)
                sh[k] = environment->m_Sh[k] * t.m_EnvironmentVisibility[p];
        for (int32_t e = t.m_TransferStart[p]; e < t.m_TransferStart[p + 1]; ++e)
        {
            const ProbeTransferEntry& entry = t.m_Transfers[e];
            const float* b = SourceExitance(s.m_Sources[size_t(entry.m_Dependency)], entry.m_Point);
            if (!b)
                continue;
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < 4; ++k)
                    sh[c * 4 + k] += entry.m_Sh[k] * b[c];
        }
        for (int k = 0; k < 12; ++k)
            output[size_t(p) * 12 + size_t(k)] = sh[k] * scale;
    }
}

namespace
{

// Shared by the items of all three batches. It lives on the stack of Step, which must therefore
// outlast every item.
struct StepContext
{
    UpdateManagerState* state;
    std::vector<BaseSystem*> systems;
    std::vector<BaseProbeSet*> probeSets;
};

// Adapts the solver call to the plain function pointer that RunBatch takes. Each item is a
// different system, so items share no written data.
void ExitanceItem(void* context, int32_t item)
{
    auto* c = static_cast<StepContext*>(context);
    SolveSystemExitance(*c->state, *c->systems[size_t(item)]);
}

void GatherItem(void* context, int32_t item)
{
    auto* c = static_cast<StepContext*>(context);
    GatherSystemBounce(*c->state, *c->systems[size_t(item)]);
}

void SolveProbeSetItem(void* context, int32_t item)
{
    auto* c = static_cast<StepContext*>(context);
    SolveProbeSet(*c->state, *c->probeSets[size_t(item)]);
}

// The result lines up with the id list, since links refer to dependencies by position. An id that
// is not registered stays null, and its links are skipped as dark.
template <class Map>
std::vector<const BaseSystem*> ResolveSources(const Map& systems, const Geo::GeoGuid* ids, int32_t count)
{
    std::vector<const BaseSystem*> sources(size_t(count), nullptr);
    for (int32_t d = 0; d < count; ++d)
    {
        auto it = systems.find(ids[d]);
        if (it != systems.end())
            sources[size_t(d)] = it->second;
    }
    return sources;
}

} // namespace

// Runs one solver step: choose the systems, exitance, gather, probes, then commit. Each batch must
// be complete before the next begins, because it reads what the one before wrote.
void UpdateManagerState::Step()
{
    StepContext context{this, {}, {}};
    const int32_t counter = m_UpdateCounter;
    for (auto& entry : m_Systems)
    {
        CpuSystemState& s = *entry.second->GetSolverState();
        const RadSystemTransfer& t = *entry.second->GetRadSystemCore()->m_Transfer;
        // Resolved again on each step, so the pointers match the systems registered now.
        s.m_Sources = ResolveSources(m_Systems, t.m_Dependencies, t.m_NumDependencies);
        // A counter of 3 solves on steps 0, 4, 8 and so on; 0 solves on every step. Negative
        // values are tested first, which also keeps -1 from causing a modulo by zero.
        s.m_SolveThisStep = counter < 0 || m_InvalidateAll || m_StepIndex % uint64_t(counter + 1) == 0;
        if (s.m_SolveThisStep)
            context.systems.push_back(entry.second);
    }
    for (auto& entry : m_ProbeSets)
    {
        const RadProbeSetTransfer& t = *UpdateManagerState::GetProbeSetCore(*entry.second)->m_Transfer;
        // Probe sets ignore the update counter and are solved on each step. Systems left out of
        // this step still supply the exitance of their last solve.
        entry.second->GetSolverState()->m_Sources = ResolveSources(m_Systems, t.m_Dependencies, t.m_NumDependencies);
        context.probeSets.push_back(entry.second);
    }
    IThreadGroup* group = m_Properties.m_ThreadGroup;
    // Exitance first (each system reads only its own values), then the
    // gather across systems, so the outputs show this step's light.
    RunBatch(group, m_Properties.m_Limiter, &ExitanceItem, &context, int32_t(context.systems.size()),
             "Enlighten Solvers");
    RunBatch(group, m_Properties.m_Limiter, &GatherItem, &context, int32_t(context.systems.size()),
             "Enlighten Solvers");
    RunBatch(group, m_Properties.m_Limiter, &SolveProbeSetItem, &context, int32_t(context.probeSets.size()),
             "Enlighten Probes");
    // Outputs are committed after all batches, on the thread that runs the step, and only for the
    // systems solved.
    for (BaseSystem* system : context.systems)
        static_cast<CpuSystem*>(system)->CommitOutputs();
    // Cleared only now, because the gather phase reads it to force its writes.
    m_InvalidateAll = false;
    ++m_StepIndex;
    // Completed goes up before pending goes down, so a thread that sees the lower pending count
    // also sees this step as completed.
    m_CompletedSteps.fetch_add(1, std::memory_order_acq_rel);
    m_PendingSteps.fetch_sub(1, std::memory_order_acq_rel);
}

// ---- Parallel batches --------------------------------------------------

bool TaskProcessor::RunOne()
{
    // The atomic increment gives each item to exactly one thread. The counter may run past the
    // count, which the next test turns into a stop.
    const int32_t item = __atomic_fetch_add(&m_Next, 1, __ATOMIC_ACQ_REL);
    if (item >= m_Count)
        return false;
    m_Function(m_Context, item);
    // False after the last item spares that thread another attempt. Threads on earlier items come
    // back once more and stop at the test above.
    return item + 1 < m_Count;
}

bool ExecuteTaskStep(TaskProcessor* processor, int32_t)
{
    return processor && processor->RunOne();
}

// Runs the function once for each item and returns when the batch is done. The processor is on
// this stack frame, so RunTasks must not return while a thread still uses it.
void RunBatch(IThreadGroup* group, ITaskLimiter* limiter, TaskProcessor::Function function, void* context,
              int32_t count, const char* batchName)
{
    if (count <= 0)
        return;
    TaskProcessor processor(function, context, count);
    const int32_t threads = group ? group->GetNumThreads() : 0;
    // Without a thread group, or with one that has no threads, the calling thread does all the
    // work.
    if (threads <= 0)
    {
        while (ExecuteTaskStep(&processor, 0))
        {
        }
        return;
    }
    std::vector<ThreadGroupTask> tasks(static_cast<size_t>(threads));
    // All tasks share one processor and take items from it one at a time, so a thread with short
    // items simply takes more of them.
    for (int32_t i = 0; i < threads; ++i)
        tasks[size_t(i)] = ThreadGroupTask{&processor, limiter, i};
    group->RunTasks(tasks.data(), batchName);
    // A limiter may have stopped the threads early; the step still finishes.
    while (ExecuteTaskStep(&processor, 0))
    {
    }
}

} // namespace Enlighten
