#pragma once
// The engine's clocks: the frame clock scripts read as game time, the
// fixed-step clock of physics and fixed updates, the unscaled real-time clock
// and the frame counters. Global manager slot 7.
#include "Runtime/objects/GameManager.h"

#include <cstdint>

struct TimeHolder
{
    double curFrameTime = 0.0;
    double lastFrameTime = 0.0;
    float deltaTime = 0.0f;
    float smoothDeltaTime = 0.0f;
    float smoothingWeight = 0.0f;
    float invDeltaTime = 0.0f;
};

class TimeManager : public GlobalGameManager
{
    VELTO_OBJECT_CLASS(TimeManager, GlobalGameManager, kClassTimeManager, "TimeManager", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    TimeManager(MemoryLabel label, ObjectCreationMode mode);
    ~TimeManager() override;

    void PostLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;

    virtual void Update();
    // True while another fixed step is due; the caller runs it.
    bool StepFixedTime();
    void ResetTime(bool playing);
    void DidChangePauseState() { m_FirstFrameAfterPause = true; }
    void ResetAfterLevelLoad();
    double GetRealtimeSinceStartup() const;

    // What scripts read.
    double GetCurTime() const { return m_ActiveTime.curFrameTime; }
    float GetDeltaTime() const { return m_ActiveTime.deltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.smoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.invDeltaTime; }
    double GetRealtime() const { return m_Realtime; }
    double GetRealtimeDelta() const { return m_RealtimeDelta; }
    float GetFixedDeltaTime() const { return m_FixedTime.deltaTime; }
    float GetTimeScale() const { return m_TimeScale; }
    float GetMaximumAllowedTimestep() const { return m_MaximumAllowedTimestep; }
    int GetFrameCount() const { return m_FrameCount; }
    int GetRenderedFrameCount() const { return m_RenderedFrameCount; }
    double GetFixedTime() const { return m_FixedTime.curFrameTime; }
    double GetFrameTime() const { return m_DynamicTime.curFrameTime; }
    double GetLevelLoadOffset() const { return m_LevelLoadOffset; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.curFrameTime + m_LevelLoadOffset; }
    bool IsInsideFixedStep() const { return m_InsideFixedStep; }
    int GetVSyncFrameRate() const { return m_VSyncFrameRate; }
    const TimeHolder& GetActiveTimeHolder() const { return m_ActiveTime; }
    const TimeHolder& GetFixedTimeHolder() const { return m_FixedTime; }
    const TimeHolder& GetDynamicTimeHolder() const { return m_DynamicTime; }

    void SetFixedDeltaTime(float step) { m_FixedTime.deltaTime = step; }
    void SetTimeScale(float scale) { m_TimeScale = scale; }
    void SetMaximumAllowedTimestep(float step) { m_MaximumAllowedTimestep = step; }
    void SetVSyncFrameRate(int rate) { m_VSyncFrameRate = rate; }

    // Positions both clocks directly (delayed calls and their tests).
    void SetTimes(double frameTime, double fixedTime);
    void SetInsideFixedStep(bool inside);
    void SetFrameCount(int frameCount) { m_FrameCount = frameCount; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_FixedTime.deltaTime, "Fixed Timestep");
        transfer.Transfer(m_MaximumAllowedTimestep, "Maximum Allowed Timestep");
        transfer.Transfer(m_TimeScale, "m_TimeScale");
    }

private:
    TimeHolder m_FixedTime;
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;
    bool m_FirstFrameAfterReset = true;
    bool m_FirstFrameAfterPause = true;
    bool m_FirstFixedFrameAfterReset = true;
    int32_t m_FrameCount = 0;
    int32_t m_RenderedFrameCount = 0;
    double m_ZeroTime = 0.0;
    double m_StartupTime = 0.0;
    double m_LevelLoadOffset = 0.0;
    double m_Realtime = 0.0;
    double m_RealtimeDelta = 0.0;
    bool m_InsideFixedStep = false;
    float m_TimeScale = 1.0f;
    float m_MaximumAllowedTimestep = 0.33333334f;
    int32_t m_VSyncFrameRate = -1;
};

TimeManager* GetTimeManagerPtr();
TimeManager& GetTimeManager();
// The manager's clocks for the object model (GetGameClock); all zero while
// no time manager exists.
struct GameClock;
GameClock ReadGameClock();

// Seconds since the first call, from the monotonic clock.
double GetTimeSinceStartup();
// Test hook: a replacement clock; null restores the monotonic one.
typedef double (*TimeSinceStartupSource)();
void SetTimeSinceStartupSourceForTests(TimeSinceStartupSource source);
