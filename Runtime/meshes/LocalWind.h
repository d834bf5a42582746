#pragma once
// Tree wind: a wind state per tree kind (global) or tree instance (local)
// turns the scene's wind zones into the "_ST_Wind*" shader vectors, advanced
// once per frame by the wind manager. Nothing in this build registers zones
// or states; the lists start empty. Main thread.
#include "core/math/AABB.h"
#include "core/math/Vector4.h"

#include <cstdint>
#include <vector>

class Transform;

enum WindOutput
{
    kWindVector,
    kWindGlobal,
    kWindBranch,
    kWindBranchTwitch,
    kWindBranchWhip,
    kWindBranchAnchor,
    kWindBranchAdherences,
    kWindTurbulences,
    kWindLeaf1Ripple,
    kWindLeaf1Tumble,
    kWindLeaf1Twitch,
    kWindLeaf2Ripple,
    kWindLeaf2Tumble,
    kWindLeaf2Twitch,
    kWindFrondRipple,
    kWindOutputCount,
};

// "_ST_WindVector" .. "_ST_WindFrondRipple", "_ST_WindAnimation", "_WindEnabled".
const char* GetWindPropertyName(int index);

class WindState
{
public:
    static constexpr int kParameterCount = 337;
    float P[kParameterCount] = {};
    bool optionA = false, optionB = false;
    bool gusting = false;

    void SetTime(double t) { m_LastTime = t; }
    void SetDirectionAndStrength(const Vector3f& direction, float strength);
    void Advance(bool enabled, double t);
    Vector3f ComputeBranchAnchor() const;
    // The curve of 10 samples at index k, read at the current wind level.
    float Curve(int k) const;

    const Vector4f& GetOutput(int i) const { return m_Outputs[i]; }
    const Vector3f& GetDirection() const { return m_Direction; }
    const Vector3f& GetTargetDirection() const { return m_DirTarget; }
    float GetStrength() const { return m_Strength; }
    float GetGust() const { return m_Gust; }
    float GetLevel() const;

private:
    void UpdateGust(double t, double dt);

    float m_Strength = 0.0f;
    Vector3f m_Direction = Vector3f(1, 0, 0);
    double m_LastTime = -1.0;
    float m_Gust = 0.0f;
    double m_GustTarget = 0, m_GustRiseEnd = 0, m_GustEnd = 0, m_GustStart = 0, m_GustStartValue = 0,
           m_GustFallStart = 0;
    float m_StrengthTarget = 0.0f;
    double m_StrengthStart = 0, m_StrengthEnd = 0;
    float m_StrengthFrom = 0.0f;
    Vector3f m_DirTarget = Vector3f(1, 0, 0), m_DirMiddle = Vector3f(1, 0, 0), m_DirStart = Vector3f(1, 0, 0);
    double m_DirStartTime = 0, m_DirEndTime = 0;
    float m_OffsetX = 0.0f, m_OffsetY = 0.0f;
    float m_FrequencyDeltas[10] = {};
    float m_Phases[10] = {};
    Vector4f m_Outputs[kWindOutputCount] = {};
};

// A wind zone as the manager reads it.
struct WindZoneInfo
{
    int mode = 0; // 0 directional, else spherical
    float radius = 20.0f;
    float mainStrength = 1.0f;
    Vector3f position = Vector3f(0, 0, 0);
    Vector3f forward = Vector3f(0, 0, 1); // already in world space
};

class WindManager
{
public:
    void AddZone(const WindZoneInfo* zone) { m_Zones.push_back(zone); }
    void RemoveZone(const WindZoneInfo* zone);
    const std::vector<const WindZoneInfo*>& GetZones() const { return m_Zones; }
    void AddGlobalState(WindState* state) { m_Global.push_back({state, true}); }
    void AddLocalState(WindState* state, const AABB& bounds) { m_Local.push_back({bounds, state, true}); }
    void Clear();

    bool SampleWindZone(const WindZoneInfo& zone, const AABB& bounds, Vector3f& direction, float& strength) const;
    Vector3f SampleWindZones(const AABB& bounds, int mode) const;
    Vector3f GetGlobalWind();
    void UpdateWind(float time);

private:
    struct GlobalEntry
    {
        WindState* state;
        bool dirty;
    };
    struct LocalEntry
    {
        AABB bounds;
        WindState* state;
        bool dirty;
    };
    std::vector<const WindZoneInfo*> m_Zones;
    std::vector<GlobalEntry> m_Global;
    std::vector<LocalEntry> m_Local;
    Vector3f m_CachedGlobal = Vector3f(0, 0, 0);
    float m_CacheTime = -1.0f;
    float m_LastUpdateTime = 0.0f;
};

WindManager& GetWindManager();
// The process-wide xorshift-128 generator's next value in [0, 1).
float WindRandom();
void ResetWindRandom();

// The player-loop hook: advances the wind to the game clock's time.
void WindUpdateHook();
