/*
 * Simulates wind for trees and turns it into shader vectors. Once per update the manager sums the
 * wind zones into a direction and a strength, hands them to each dirty state as targets, and then
 * advances that state. A state eases towards its targets, adds random gusts, and uses the
 * resulting wind level to read its parameter curves into the output vectors. Targets must be set
 * before the advance, because their blends start at the time of the previous one.
 */
#include "Runtime/meshes/LocalWind.h"

#include "Runtime/objects/PlayerServices.h"

#include <algorithm>
#include <cmath>

namespace
{
// The first 15 names stand in the order of the WindOutput enum, so an output's index is also its
// name's index. The last two have no output vector.
const char* const kWindNames[] = {
    "_ST_WindVector",      "_ST_WindGlobal",      "_ST_WindBranch",      "_ST_WindBranchTwitch",
    "_ST_WindBranchWhip",  "_ST_WindBranchAnchor", "_ST_WindBranchAdherences", "_ST_WindTurbulences",
    "_ST_WindLeaf1Ripple", "_ST_WindLeaf1Tumble", "_ST_WindLeaf1Twitch", "_ST_WindLeaf2Ripple",
    "_ST_WindLeaf2Tumble", "_ST_WindLeaf2Twitch", "_ST_WindFrondRipple", "_ST_WindAnimation",
    "_WindEnabled",
};

uint32_t gRandom[4];

Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : Vector3f(0, 0, 0);
}

double Clamp01(double v)
{
    return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v;
}

// An S-curve over 0..1 that does not quite reach its ends: 0 gives about 0.0025, 0.5 gives 0.5,
// and 1 gives about 0.9975.
double Sigmoid(double q)
{
    return 1.0 / (1.0 + std::exp(-(12.0 * q - 6.0)));
}
} // namespace

const char* GetWindPropertyName(int index)
{
    return index >= 0 && index < int(sizeof(kWindNames) / sizeof(kWindNames[0])) ? kWindNames[index] : "";
}

void ResetWindRandom()
{
    // Seed 0 expanded with x(n+1) = 1812433253 x(n) + 1.
    gRandom[0] = 0;
    gRandom[1] = 1;
    gRandom[2] = 0x6C078966u;
    gRandom[3] = 0x714ACB3Fu;
}

float WindRandom()
{
    static bool seeded = false;
    if (!seeded)
    {
        seeded = true;
        ResetWindRandom();
    }
    // One xorshift step over four words of state, shared by all wind states. The sequence each
    // state sees therefore depends on the order in which the states are advanced.
    const uint32_t t = gRandom[0] ^ (gRandom[0] << 11);
    gRandom[0] = gRandom[1];
    gRandom[1] = gRandom[2];
    gRandom[2] = gRandom[3];
    gRandom[3] = gRandom[3] ^ (gRandom[3] >> 19) ^ t ^ (t >> 8);
    return float(gRandom[3] & 0x7FFFFFu) * 1.192093e-7f;
}

float WindState::GetLevel() const
{
    return std::clamp(m_Gust + m_Strength, 0.0f, 1.0f);
}

// The level 0..1 is stretched over the nine gaps between ten samples. Level 0.35 gives v = 3.15,
// so the result is 0.85 * P[k + 3] + 0.15 * P[k + 4]. At level 1 both ends are sample 9, which
// keeps the read inside the curve.
float WindState::Curve(int k) const
{
    const float v = 9.0f * GetLevel();
    const int c = int(v);
    int a, b;
    float f;
    if (c > 8)
        a = b = 9, f = 0.0f;
    else if (c < 0)
        a = b = 0, f = 0.0f;
    else
        a = c, b = c + 1, f = v - float(c);
    // The last sample must lie inside P, so 327 is the highest usable k; anything outside yields
    // 0.
    if (k < 0 || k + 9 >= kParameterCount)
        return 0.0f;
    return (1.0f - f) * P[k + a] + f * P[k + b];
}

void WindState::SetDirectionAndStrength(const Vector3f& direction, float strength)
{
    const double t0 = m_LastTime;
    // A new blend starts only when the target changes. Passing the same target every frame lets
    // the running blend finish instead of restarting it.
    if (direction != m_DirTarget)
    {
        m_DirStart = m_Direction;
        m_DirTarget = direction;
        m_DirMiddle = NormalizeOrZero((m_Direction + direction) * 0.5f);
        // For unit vectors c is 0 for the same direction and 1 for the opposite one, so the turn
        // lasts between half of P[1] and all of it. A right angle gives c = 0.5 and 0.75 * P[1].
        const float c = 1.0f - (Dot(m_Direction, direction) + 1.0f) * 0.5f;
        m_DirEndTime = t0 + P[1] * c + 0.5f * P[1] * (1.0f - c);
        m_DirStartTime = t0;
    }
    if (strength != m_StrengthTarget)
    {
        m_StrengthFrom = m_Strength;
        m_StrengthTarget = strength;
        // Same rule for strength: going from 0.2 to 0.6 gives f = 0.4 and a duration of 0.4 + 0.3
        // = 0.7 times P[0].
        const float f = std::fabs(strength - m_Strength);
        m_StrengthStart = t0;
        m_StrengthEnd = t0 + P[0] * f + 0.5f * P[0] * (1.0f - f);
    }
}

Vector3f WindState::ComputeBranchAnchor() const
{
    const Vector3f a(m_Direction.x, m_Direction.y + P[2], m_Direction.z);
    return Vector3f(P[333], P[334], P[335]) + NormalizeOrZero(a) * (P[336] * P[3]);
}

void WindState::UpdateGust(double t, double dt)
{
    // A gust may begin after the last one has ended or while it holds its peak, but not while it
    // rises or falls.
    if (t > m_GustEnd || (t > m_GustRiseEnd && t < m_GustFallStart))
    {
        const double r = WindRandom();
        // For a positive dt the factor cancels out, so P[326] acts as a percentage per call: 5
        // starts a gust in about one call of twenty. A dt of zero never starts one.
        if (dt * (1.0 - r) < 0.01 * P[326] * dt)
        {
            m_GustStart = t;
            m_GustStartValue = m_Gust;
            double target = P[328] + (P[327] - P[328]) * WindRandom();
            // Capped so that gust and steady strength together do not exceed 1.
            if (target > 1.0 - m_Strength)
                target = 1.0 - m_Strength;
            m_GustTarget = target;
            const double d = std::fabs(target - m_Strength);
            const double T = P[0] * d + 0.5 * P[0] * (1.0 - d);
            // Rise, hold and fall are laid end to end: the rise takes T to 2T times its factor,
            // the hold lies between P[330] and P[329], and the fall takes 2T to 3T times P[332].
            m_GustRiseEnd = t + (target > m_Gust ? P[331] : P[332]) * (2 * T + (T - 2 * T) * WindRandom());
            m_GustFallStart = m_GustRiseEnd + P[330] + (P[329] - P[330]) * WindRandom();
            m_GustEnd = m_GustFallStart + P[332] * (3 * T + (2 * T - 3 * T) * WindRandom());
        }
    }
    // During the hold neither branch below applies, and the gust keeps its present value.
    double g = m_Gust;
    if (t < m_GustRiseEnd && m_GustRiseEnd > m_GustStart)
    {
        const double q = (t - m_GustStart) / (m_GustRiseEnd - m_GustStart);
        g = m_GustTarget * Sigmoid(q) + m_GustStartValue * (1.0 - Sigmoid(q));
    }
    else if (t > m_GustFallStart && m_GustEnd > 0 && m_GustEnd > m_GustFallStart)
    {
        double q = (t - m_GustFallStart) / (m_GustEnd - m_GustFallStart);
        q = 0.5 * q + 0.5 * Sigmoid(q);
        g = m_GustTarget * (1.0 - q);
    }
    m_Gust = float(Clamp01(g));
}

void WindState::Advance(bool enabled, double t)
{
    // A last time of -1 marks a state that has not run yet; its first step is zero rather than the
    // whole clock time.
    const double dt = m_LastTime == -1.0 ? 0.0 : t - m_LastTime;
    m_LastTime = t;
    Vector4f* o = m_Outputs;
    if (!enabled)
    {
        // The anchor's length survives the reset to neutral outputs, while its direction is
        // zeroed.
        const float anchorLength = o[kWindBranchAnchor].w;
        for (int i = 0; i < kWindOutputCount; ++i)
            o[i] = Vector4f(0, 0, 0, 0);
        o[kWindVector] = Vector4f(1, 0, 0, 0);
        o[kWindGlobal] = Vector4f(0, 0, 1, 1);
        o[kWindLeaf1Ripple].z = 1;
        o[kWindLeaf2Ripple].z = 1;
        o[kWindFrondRipple] = Vector4f(0, 0, 0, 1);
        o[kWindBranchAnchor].w = anchorLength;
        return;
    }
    if (gusting)
        UpdateGust(t, dt);
    {
        double u = m_DirEndTime == m_DirStartTime ? 1.0 : Clamp01((t - m_DirStartTime) / (m_DirEndTime - m_DirStartTime));
        // Half linear, half smoothstep: 0.25 becomes 0.125 + 0.078, about 0.203. The blend then
        // runs through the middle direction, reached at 0.5, and is normalised afterwards.
        u = 0.5 * u + 0.5 * u * u * (3.0 - 2.0 * u);
        Vector3f blended;
        if (u < 0.5)
            blended = m_DirStart + (m_DirMiddle - m_DirStart) * float(2.0 * u);
        else
            blended = m_DirMiddle + (m_DirTarget - m_DirMiddle) * float(2.0 * u - 1.0);
        m_Direction = NormalizeOrZero(blended);
    }
    {
        double v = m_StrengthEnd == m_StrengthStart ? 0.0 : Clamp01((t - m_StrengthStart) / (m_StrengthEnd - m_StrengthStart));
        v = v * v * (3.0 - 2.0 * v);
        m_Strength = float(m_StrengthTarget * v + m_StrengthFrom * (1.0 - v));
    }
    // Read after the gust and strength updates, so the offsets and curves below use this frame's
    // wind.
    const float w = GetLevel();
    m_OffsetX += float(dt) * P[320] * m_Direction.x * w;
    m_OffsetY += float(dt) * P[320] * m_Direction.y * w;
    for (int m = 0; m < 10; ++m)
    {
        // The phase is summed from per-frame steps rather than computed as time times frequency,
        // so a change in wind level alters the speed without making the phase jump.
        m_FrequencyDeltas[m] = float(dt) * Curve(4 + 10 * m);
        m_Phases[m] += m_FrequencyDeltas[m];
    }
    const float* ph = m_Phases;
    o[kWindVector] = Vector4f(m_Direction.x, m_Direction.y, m_Direction.z, w);
    o[kWindGlobal] = Vector4f(ph[0], Curve(106), P[104] != 0.0f ? 1.0f / P[104] : 1.0f, P[105]);
    o[kWindBranch] = Vector4f(ph[1], Curve(126), ph[2], Curve(159));
    o[kWindBranchTwitch] = Vector4f(P[157], P[158], P[190], P[191]);
    o[kWindBranchWhip].x = Curve(146);
    o[kWindBranchWhip].y = Curve(179);
    const Vector3f anchor = ComputeBranchAnchor();
    const float length = Magnitude(anchor);
    const Vector3f unit = length > 0.0f ? anchor / length : Vector3f(0, 0, 0);
    o[kWindBranchAnchor] = Vector4f(unit.x, unit.y, unit.z, length);
    o[kWindBranchAdherences].x = Curve(116);
    o[kWindBranchAdherences].y = Curve(136) * (optionA ? P[336] : 1.0f);
    o[kWindBranchAdherences].z = Curve(169) * (optionB ? P[336] : 1.0f);
    o[kWindTurbulences].x = P[156];
    o[kWindTurbulences].y = P[189];
    o[kWindLeaf1Ripple].x = ph[3];
    o[kWindLeaf1Ripple].y = Curve(192);
    o[kWindLeaf1Ripple].z = P[247];
    o[kWindLeaf1Tumble] = Vector4f(ph[4], Curve(202), Curve(212), Curve(222));
    // Curves 54 and 84 are the rates that drive phases 5 and 8 (4 + 10 * 5 and 4 + 10 * 8). They
    // are divisors below, hence the test for a rate near zero.
    const float c54 = Curve(54), c84 = Curve(84);
    o[kWindLeaf1Twitch].x = Curve(232);
    o[kWindLeaf1Twitch].y = c54 < 1.1920929e-7f ? 0.0f : 10.0f * P[242] / c54;
    o[kWindLeaf1Twitch].z = ph[5];
    o[kWindLeaf2Ripple].x = ph[6];
    o[kWindLeaf2Ripple].y = Curve(248);
    o[kWindLeaf2Ripple].z = P[303];
    o[kWindLeaf2Tumble] = Vector4f(ph[7], Curve(258), Curve(268), Curve(278));
    o[kWindLeaf2Twitch].x = Curve(288);
    o[kWindLeaf2Twitch].y = c84 < 1.1920929e-7f ? 0.0f : 10.0f * P[298] / c84;
    o[kWindLeaf2Twitch].z = ph[8];
    o[kWindFrondRipple] = Vector4f(ph[9], Curve(304), P[314], P[315]);
}

void WindManager::RemoveZone(const WindZoneInfo* zone)
{
    m_Zones.erase(std::remove(m_Zones.begin(), m_Zones.end(), zone), m_Zones.end());
}

void WindManager::Clear()
{
    m_Zones.clear();
    m_Global.clear();
    m_Local.clear();
    // Makes the next GetGlobalWind sample again instead of returning the wind of the removed
    // zones.
    m_CacheTime = -1.0f;
}

bool WindManager::SampleWindZone(const WindZoneInfo& zone, const AABB& bounds, Vector3f& direction,
                                 float& strength) const
{
    if (zone.mode == 0)
    {
        direction = NormalizeOrZero(zone.forward);
        strength = zone.mainStrength;
        return true;
    }
    // Squared distance from the zone to the box.
    float d2 = 0.0f;
    const Vector3f lo = bounds.GetMin(), hi = bounds.GetMax();
    for (int i = 0; i < 3; ++i)
    {
        const float p = zone.position[i];
        // An axis on which the zone lies within the box adds nothing, so a zone inside the box has
        // distance 0.
        const float d = p < lo[i] ? lo[i] - p : p > hi[i] ? p - hi[i] : 0.0f;
        d2 += d * d;
    }
    // Strength does not fade with distance: within the radius a zone counts in full, and from the
    // radius on not at all.
    if (zone.radius <= 0.0f || 1.0f - d2 / (zone.radius * zone.radius) <= 0.0f)
        return false;
    const Vector3f raised = bounds.m_Center + Vector3f(0, bounds.m_Extent.y * 0.5f, 0);
    direction = NormalizeOrZero(raised - zone.position);
    strength = zone.mainStrength;
    return true;
}

Vector3f WindManager::SampleWindZones(const AABB& bounds, int mode) const
{
    Vector3f sum(0, 0, 0);
    for (const WindZoneInfo* zone : m_Zones)
    {
        if ((zone->mode == 0 ? 0 : 1) != mode)
            continue;
        Vector3f direction;
        float strength;
        if (SampleWindZone(*zone, bounds, direction, strength))
            sum += direction * strength;
    }
    // The winds add as vectors, so opposing zones of strength 1 and 0.4 leave 0.6.
    return sum;
}

Vector3f WindManager::GetGlobalWind()
{
    if (m_CacheTime == m_LastUpdateTime)
        return m_CachedGlobal;
    // Directional zones ignore the box, so an empty one will do.
    m_CachedGlobal = SampleWindZones(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), 0);
    m_CacheTime = m_LastUpdateTime;
    return m_CachedGlobal;
}

void WindManager::UpdateWind(float time)
{
    const Vector3f g = GetGlobalWind();
    auto apply = [](WindState& state, const Vector3f& wind) {
        const float length = Magnitude(wind);
        // In calm air the old target direction is kept, since a near-zero vector has no usable
        // direction; only the strength eases to 0.
        if (length <= 0.000001f)
            state.SetDirectionAndStrength(state.GetTargetDirection(), 0.0f);
        else
            state.SetDirectionAndStrength(wind / length, length);
    };
    for (GlobalEntry& e : m_Global)
    {
        if (!e.dirty)
        {
            // A clean state still follows the clock, so its next Advance sees only the time since
            // the last update and not the whole pause.
            e.state->SetTime(time);
            continue;
        }
        apply(*e.state, g);
        e.state->Advance(true, time);
        e.dirty = false;
    }
    for (LocalEntry& e : m_Local)
    {
        if (!e.dirty)
        {
            e.state->SetTime(time);
            continue;
        }
        apply(*e.state, g + SampleWindZones(e.bounds, 1));
        e.state->Advance(true, time);
        e.dirty = false;
    }
    // Set last, because GetGlobalWind compares its cache with the time of the previous update.
    m_LastUpdateTime = time;
}

WindManager& GetWindManager()
{
    static WindManager manager;
    return manager;
}

void WindUpdateHook()
{
    GetWindManager().UpdateWind(float(GetGameClock().curTime));
}
