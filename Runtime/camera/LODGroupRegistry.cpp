/*
 * Chooses, per camera, which levels of each LOD group are drawn and how far a fade has gone.
 * SelectForCamera finds or makes the camera's state and lets Select refresh it; Select turns the
 * camera into a view height per group and hands that to SelectLevel or SelectBeyondLastLevel,
 * which write one mask bit per level and a fade. ComputeLodFade later reads those arrays for a
 * single renderer. Animated fades advance from the previous mask and fade, so the state has to
 * survive between calls.
 */
#include "Runtime/camera/LODGroupRegistry.h"

#include "Runtime/camera/QualitySettings.h"
#include "core/log/StartupShutdown.h"
#include "core/threads/TimeBase.h"
#include "core/base/Service.h"
#include "Runtime/meshes/Renderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace
{
LodGroupRegistry* g_Registry = nullptr;

double MonotonicSeconds()
{
    // The start tick is taken on the first call, so the returned times begin near zero.
    static const uint64_t s_Start = GetMonotonicTicks();
    return static_cast<double>(TicksToNanoseconds(GetMonotonicTicks() - s_Start)) * 1e-9;
}

// Fade modes have to be told apart by pattern: -0.0f compares equal to 0.0f, so a float comparison
// could not separate them.
uint32_t Bits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

bool IsAnimated(float mode)
{
    return Bits(mode) == 0x80000001u || Bits(mode) == 0x80000003u;
}

// Moves an animated cross-fade one step; false when the state is not part of
// one (the caller then switches at once).
bool StepAnimatedCrossfade(float mode, uint32_t b, uint8_t& mask, float& fade, float step)
{
    // Without a positive step a fade would never finish.
    if (step <= 0.0f)
        return false;
    const uint32_t previous = mask;
    if (Bits(mode) == 0x80000003u)
    {
        // Coming from the finer level: both bits are set and the fade falls from 1 to 0. With b =
        // 2 and a step of 0.25, mask 1 becomes 3 with fade 1, then four more steps bring it to
        // mask 2 with fade 0. At level 0, b >> 1 is 0, so a group not yet selected starts here
        // with mask 1 alone and its fade counts down by itself.
        if (previous == (b >> 1))
        {
            mask = static_cast<uint8_t>(b | (b >> 1));
            fade = 1.0f;
            return true;
        }
        if (previous == (b | (b >> 1)))
        {
            fade -= step;
            if (fade <= 0.0f)
            {
                mask = static_cast<uint8_t>(b);
                fade = 0.0f;
            }
            return true;
        }
    }
    // Coming back from the coarser level, in either animated mode: b is now the lower bit of the
    // pair, so the fade rises from 0 to 1 instead.
    if (previous == (b << 1))
    {
        mask = static_cast<uint8_t>(b | (b << 1));
        fade = 0.0f;
        return true;
    }
    if (previous == (b | (b << 1)))
    {
        fade += step;
        if (fade >= 1.0f)
        {
            mask = static_cast<uint8_t>(b);
            fade = 0.0f;
        }
        return true;
    }
    return false;
}

// Past the last level: nothing drawn, unless an animated last level is still
// fading out.
void SelectBeyondLastLevel(const LodGroupRecord& record, uint32_t beyond, float step, uint8_t& mask, float& fade)
{
    const uint32_t last = beyond >> 1;
    if (record.levelCount > 0 && IsAnimated(record.levelFade[record.levelCount - 1]) && step > 0.0f)
    {
        // The beyond bit stands in as the partner of the last level, so the fade-out runs like any
        // cross-fade. With three levels the mask goes from 4 to 12 while the fade falls from 1,
        // then to 8.
        if (mask == last)
        {
            mask = static_cast<uint8_t>(last | beyond);
            fade = 1.0f;
            return;
        }
        if (mask == (last | beyond))
        {
            fade -= step;
            if (fade > 0.0f)
                return;
        }
    }
    // Storing the beyond bit rather than 0 remembers where the group was: with three levels, level
    // 2 (b = 4) later finds 8 as its b << 1 and can fade in again.
    mask = static_cast<uint8_t>(beyond);
    fade = 0.0f;
}

// The level loop shared by both projections: distance is the view height at
// the group (perspective) or the camera's (orthographic). False, with mask and
// fade untouched, when every level from first on is skipped.
bool SelectLevel(const LodGroupRecord& record, int first, float distance, float level0Start, float step,
                 uint8_t& mask, float& fade)
{
    // Thresholds have to ascend, since the first one above the distance wins. Starting at first
    // keeps the finer levels from being chosen at all.
    uint32_t b = 1u << first;
    for (int i = first; i < record.levelCount; ++i, b <<= 1)
    {
        const float threshold = record.levelThreshold[i];
        if (distance >= threshold)
            continue;
        const float mode = record.levelFade[i];
        if (mode > 0.0f)
        {
            // The fade zone is the last stretch before the threshold. With threshold 10 and width
            // 2, distance 9 draws both levels with fade 0.5, while distance 7 draws this level
            // alone.
            if (mode > threshold - distance)
            {
                mask = static_cast<uint8_t>(b | (b << 1));
                fade = (threshold - distance) / mode;
            }
            else
            {
                mask = static_cast<uint8_t>(b);
                fade = 0.0f;
            }
        }
        else if (Bits(mode) == 0x80000000u)
        {
            // The fade runs from 0 at the level's start to 1 at its threshold: between 10 and 20,
            // distance 15 gives 0.5. The mask keeps a single bit, so ComputeLodFade passes it on
            // negated.
            const float start = i == 0 ? level0Start : record.levelThreshold[i - 1];
            mask = static_cast<uint8_t>(b);
            fade = (distance - start) / (threshold - start);
        }
        else if (!(IsAnimated(mode) && StepAnimatedCrossfade(mode, b, mask, fade, step)))
        {
            mask = static_cast<uint8_t>(b);
            fade = 0.0f;
        }
        return true;
    }
    return false;
}
} // namespace

LodGroupRegistry::LodGroupRegistry()
    : m_Groups(1), m_LODBias(1.0f), m_MaximumLODLevel(0), m_FadeDuration(0.5f), m_Time(&MonotonicSeconds)
{
    // The clock is picked here once; a service set later does not reach this registry except
    // through SetTimeSource.
    if (const LodTimeSource* source = Service<const LodTimeSource>::Get())
        m_Time = source->seconds;
}

LodGroupRegistry::~LodGroupRegistry()
{
    for (CameraLodState* state : m_CameraStates)
        delete state;
}

int LodGroupRegistry::AddGroup(const LodGroupRecord& record)
{
    // Growing the table may move it, so references from GetGroup do not outlive this call.
    m_Groups.push_back(record);
    return static_cast<int>(m_Groups.size()) - 1;
}

LodSelection LodGroupRegistry::SelectForCamera(const CameraLodParameters& parameters, InstanceID camera,
                                               float deltaTime)
{
    CameraLodState* state = nullptr;
    for (CameraLodState* s : m_CameraStates)
        if (s->camera == camera)
            state = s;
    if (state == nullptr)
    {
        state = new CameraLodState();
        state->camera = camera;
        m_CameraStates.push_back(state);
    }
    // Groups added since the state was made start unselected.
    state->masks.resize(m_Groups.size(), 0);
    state->fades.resize(m_Groups.size(), 0.0f);

    const double now = m_Time();
    // Further culls by the same camera within a millisecond reuse the stored result, so animated
    // fades are not stepped again for each of them.
    if (now - state->lastUpdate > 0.001)
    {
        state->lastUpdate = now;
        Select(parameters, deltaTime, *state);
    }
    // The pointers lead into the camera's state: they end when the state is pruned or removed, and
    // may move when a later selection grows the arrays.
    return LodSelection{state->masks.data(), state->fades.data(), static_cast<int>(m_Groups.size())};
}

void LodGroupRegistry::Select(const CameraLodParameters& p, float deltaTime, CameraLodState& state) const
{
    const double halfHeight =
        p.orthographic ? p.orthographicSize : std::tan(static_cast<double>(p.fieldOfView) / 360.0 * 2.0 * M_PI * 0.5);
    // The view height at distance 1, divided by the bias. A field of view of 60 degrees gives 2 *
    // tan(30) = 1.155; a bias of 2 halves that, so finer levels reach twice as far.
    const float v = static_cast<float>(2.0 * halfHeight / m_LODBias);
    const int first = m_MaximumLODLevel;
    // The share of a fade covered by this update: 0.1 s over a duration of 0.5 s is 0.2.
    const float step = deltaTime / m_FadeDuration;
    state.fades[0] = 0.0f;
    for (size_t g = 1; g < m_Groups.size(); ++g)
    {
        const LodGroupRecord& r = m_Groups[g];
        uint8_t& mask = state.masks[g];
        float& fade = state.fades[g];
        if (r.forcedMask != 0)
        {
            mask = static_cast<uint8_t>(r.forcedMask);
            fade = 0.0f;
            continue;
        }
        // The beyond bit has to lie above the group's levels and above the first allowed level.
        // Shifting a 32-bit value by 32 or more is undefined, hence the limit.
        const int beyondShift = std::max(r.levelCount, first);
        const uint32_t beyond = beyondShift < 32 ? 1u << beyondShift : 0u;
        if (p.orthographic)
        {
            if (!SelectLevel(r, first, v, 0.0f, step, mask, fade))
                SelectBeyondLastLevel(r, beyond, step, mask, fade);
            continue;
        }
        const float dx = p.position[0] - r.referencePoint[0];
        const float dy = p.position[1] - r.referencePoint[1];
        const float dz = p.position[2] - r.referencePoint[2];
        const float f = (dx * dx + dy * dy + dz * dz) * v * v;
        // Both sides are squared, so culled groups need no square root. At 10 units and v = 1.155,
        // f is about 133 and the height passed on to SelectLevel about 11.5.
        if (r.cullThreshold < f)
            SelectBeyondLastLevel(r, beyond, step, mask, fade);
        else if (!SelectLevel(r, first, std::sqrt(f), r.rangeStart, step, mask, fade))
        {
            mask = 0;
            fade = 0.0f;
        }
    }
}

void LodGroupRegistry::PruneStaleCameras()
{
    const double now = m_Time();
    for (size_t i = 0; i < m_CameraStates.size();)
    {
        // The last state moves into the freed slot, so i stays put and the moved state is tested
        // next.
        if (now - m_CameraStates[i]->lastUpdate > m_FadeDuration)
        {
            delete m_CameraStates[i];
            m_CameraStates[i] = m_CameraStates.back();
            m_CameraStates.pop_back();
        }
        else
            ++i;
    }
}

void LodGroupRegistry::RemoveCamera(InstanceID camera)
{
    for (size_t i = 0; i < m_CameraStates.size(); ++i)
        if (m_CameraStates[i]->camera == camera)
        {
            delete m_CameraStates[i];
            m_CameraStates[i] = m_CameraStates.back();
            m_CameraStates.pop_back();
            return;
        }
}

LodGroupRegistry* GetLodGroupRegistry()
{
    return g_Registry;
}

void AddLodGroupRegistryStartupEntry()
{
    AddStartupShutdownEntry(
        [](void*) {
            g_Registry = new LodGroupRegistry();
            static const QualityLodHooks kQualityLod{[](float bias)
                                                     {
                                                         // The hooks stay registered after shutdown has
                                                         // cleared the registry, so they have to test for
                                                         // null.
                                                         if (g_Registry != nullptr)
                                                             g_Registry->SetLODBias(bias);
                                                     },
                                                     [](int level)
                                                     {
                                                         if (g_Registry != nullptr)
                                                             g_Registry->SetMaximumLODLevel(level);
                                                     }};
            Service<const QualityLodHooks>::Set(&kQualityLod);
        },
        [](void*) {
            delete g_Registry;
            g_Registry = nullptr;
        },
        0, nullptr);
}

void ComputeRendererLodMask(const LodGroupMembership& group, InstanceID renderer, uint16_t& index, int32_t& mask)
{
    // A renderer listed in levels 0 and 2 gets mask 5.
    int32_t bits = 0;
    for (int level = 0; level < kMaxLodLevels; ++level)
    {
        const std::vector<InstanceID>& listed = group.levelRenderers[level];
        if (std::find(listed.begin(), listed.end(), renderer) != listed.end())
            bits |= 1 << level;
    }
    index = static_cast<uint16_t>(group.groupIndex);
    mask = bits;
}

void RemoveRendererFromGroup(LodGroupMembership& group, InstanceID renderer)
{
    // The order of the list is not kept, and the per-level lists are left as they are.
    std::vector<InstanceID>& list = group.renderers;
    const auto it = std::find(list.begin(), list.end(), renderer);
    if (it == list.end())
        return;
    *it = list.back();
    list.pop_back();
}

void InstallRendererLodHooks()
{
    static const RendererLodHooks kHooks{&ComputeRendererLodMask, &RemoveRendererFromGroup};
    Service<const RendererLodHooks>::Set(&kHooks);
}

void CollectLodRegistries(InstanceID, std::vector<LodGroupRegistry*>& out, unsigned)
{
    // The list has one slot even when there is no registry; that slot is then null.
    out.assign(1, g_Registry);
}

float ComputeLodFade(int group, uint32_t rendererMask, const uint8_t* masks, const float* fades)
{
    if (rendererMask == 0)
        return 0.0f;
    const uint32_t m = masks[group];
    float f = fades[group];
    // One level is drawn: its fade is negated, which tells it apart from the positive values of a
    // cross-fade.
    if (std::popcount(m) == 1)
        return f < 0.0f ? 0.0f : -f;
    // A renderer in both levels of the pair stays fully drawn through the cross-fade. An empty
    // mask also ends here.
    if ((rendererMask & m) == m)
        return 0.0f;
    // Isolates the lowest set bit, the finer level, whose share is the stored fade; the coarser
    // side takes the rest. With m = 6 and fade 0.3, a renderer in level 1 gets 0.3 and one in
    // level 2 gets 0.7.
    const uint32_t lower = m & (0u - m);
    if ((rendererMask & lower) == 0)
        f = 1.0f - f;
    // The two sides of a cross-fade never meet at 0.5, nor touch 0 or 1.
    if (f <= 0.5f)
        return std::clamp(f, 0.0001f, 0.4999f);
    return std::clamp(f, 0.5001f, 0.9999f);
}
