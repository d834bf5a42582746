/*
 * Advances a scaled frame clock once per Update and lets a fixed-step clock catch up with it
 * through StepFixedTime. Both are kept as full TimeHolder values, and m_ActiveTime is a copy of
 * whichever one scripts should see at the moment, so code that changes a clock must refresh the
 * copy. Real time is measured separately from m_StartupTime and ignores scale, clamping and
 * pauses.
 */
#include "Runtime/player/TimeManager.h"

#include "core/threads/TimeBase.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/serialize/Transfer.h"

#include <algorithm>
#include <cmath>

VELTO_IMPLEMENT_OBJECT_CLASS(TimeManager)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(TimeManager)

namespace
{
TimeSinceStartupSource gTimeSource = nullptr;

double MonotonicSecondsSinceFirstCall()
{
    static const uint64_t start = GetMonotonicTicks();
    return static_cast<double>(TicksToNanoseconds(GetMonotonicTicks() - start)) * 1e-9;
}

const float kFirstFrameStep = 0.02f;
const float kMinimumStep = 0.00001f;
} // namespace

double GetTimeSinceStartup()
{
    return gTimeSource ? gTimeSource() : MonotonicSecondsSinceFirstCall();
}

void SetTimeSinceStartupSourceForTests(TimeSinceStartupSource source)
{
    gTimeSource = source;
}

// The fixed step is set before ResetTime because ResetTime divides by it.
TimeManager::TimeManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    m_FixedTime.deltaTime = 0.02f;
    ResetTime(IsWorldPlaying());
}

TimeManager::~TimeManager() {}

void TimeManager::Reset()
{
    Super::Reset();
    m_FixedTime.deltaTime = 0.02f;
    m_TimeScale = 1.0f;
    m_MaximumAllowedTimestep = 0.33333334f;
}

void TimeManager::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // A step of 0.02 gives an inverse of 50; fixed steps have equal length, so the smoothed value
    // is the step itself.
    m_FixedTime.invDeltaTime = 1.0f / m_FixedTime.deltaTime;
    m_FixedTime.smoothDeltaTime = m_FixedTime.deltaTime;
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    // NaN in the data falls to the lower bound too.
    if (!(m_FixedTime.deltaTime >= 0.0001f))
        m_FixedTime.deltaTime = 0.0001f;
    m_FixedTime.deltaTime = std::min(m_FixedTime.deltaTime, 10.0f);
    // Compared after the fixed step is clamped, so a frame may always cover at least one step: a
    // fixed step of 0.5 raises a limit of 0.333 to 0.5.
    if (!(m_MaximumAllowedTimestep >= m_FixedTime.deltaTime))
        m_MaximumAllowedTimestep = m_FixedTime.deltaTime;
    // A frame owes timeScale times its length in fixed steps: a scale past
    // 100 (or NaN, which no step ever pays off) would hold the frame for ever.
    if (!(m_TimeScale >= 0.0f))
        m_TimeScale = m_TimeScale < 0.0f ? 0.0f : 1.0f;
    m_TimeScale = std::min(m_TimeScale, 100.0f);
}

void TimeManager::ResetTime(bool playing)
{
    m_FixedTime.curFrameTime = m_FixedTime.lastFrameTime = 0.0;
    m_FixedTime.invDeltaTime = 1.0f / m_FixedTime.deltaTime;

    m_DynamicTime.curFrameTime = m_DynamicTime.lastFrameTime = 0.0;
    m_DynamicTime.deltaTime = playing ? 0.02f : 0.0f;
    m_DynamicTime.smoothDeltaTime = 0.0f;
    // A zero weight makes the next smoothed frame count in full, so no average survives the reset.
    m_DynamicTime.smoothingWeight = 0.0f;
    m_DynamicTime.invDeltaTime = playing ? 50.0f : 0.0f;

    m_ActiveTime = m_DynamicTime;
    m_FirstFrameAfterReset = m_FirstFrameAfterPause = m_FirstFixedFrameAfterReset = true;
    m_FrameCount = m_RenderedFrameCount = 0;

    const double now = GetTimeSinceStartup();
    m_ZeroTime = m_StartupTime = now;
    m_Realtime = m_RealtimeDelta = 0.0;
    m_LevelLoadOffset = 0.0;
}

void TimeManager::Update()
{
    m_FrameCount += 1;
    m_RenderedFrameCount += 1;

    // Real time is updated ahead of the early return below, so it keeps running while game time is
    // held.
    const double now = GetTimeSinceStartup();
    const double newRealtime = now - m_StartupTime;
    m_RealtimeDelta = newRealtime - m_Realtime;
    m_Realtime = newRealtime;

    // Game time stands still in the first frame after a reset.
    if (m_FirstFrameAfterReset)
    {
        m_FirstFrameAfterReset = false;
        return;
    }

    const double prev = m_DynamicTime.curFrameTime;
    double next;
    // After a reset this flag is still set on the second Update, which therefore advances by 0.02
    // times the scale instead of by the time that really passed.
    if (m_FirstFrameAfterPause)
        next = prev + m_TimeScale * kFirstFrameStep;
    else
    {
        // Time since the previous frame, relative to the movable origin. With prev 10, origin 100
        // and now 110.016, raw is 0.016; at scale 2 the clock goes to 10.032 and the origin to
        // 99.984, so the next frame again measures only its own length.
        const double raw = (now - m_ZeroTime) - prev;
        if (raw > m_MaximumAllowedTimestep)
            next = prev + m_TimeScale * m_MaximumAllowedTimestep;
        else if (raw < static_cast<double>(kMinimumStep))
            next = prev + m_TimeScale * kMinimumStep;
        else if (std::fabs(m_TimeScale - 1.0f) <= 0.000001f)
            next = now - m_ZeroTime;
        else
            next = prev + m_TimeScale * static_cast<float>(raw);
    }

    m_DynamicTime.lastFrameTime = prev;
    m_DynamicTime.curFrameTime = next;
    m_DynamicTime.deltaTime = static_cast<float>(next - prev);
    // A stopped or tiny frame, as with a scale of 0, reports 1 rather than dividing by zero.
    m_DynamicTime.invDeltaTime = m_DynamicTime.deltaTime > kMinimumStep ? 1.0f / m_DynamicTime.deltaTime : 1.0f;

    // From zero the weight runs 0.2, 0.36, 0.488 towards 1, so k runs 1, 0.56, 0.41 towards 0.2:
    // early frames count more until the average has a history.
    m_DynamicTime.smoothingWeight = m_DynamicTime.smoothingWeight * 0.8f + 0.2f;
    const float k = 0.2f / m_DynamicTime.smoothingWeight;
    m_DynamicTime.smoothDeltaTime = (1.0f - k) * m_DynamicTime.smoothDeltaTime + k * m_DynamicTime.deltaTime;

    m_ActiveTime = m_DynamicTime;
    // A clamped or scaled frame moves the origin instead of leaving a debt.
    m_ZeroTime = now - next;

    if (m_FirstFrameAfterPause)
    {
        m_FirstFrameAfterPause = false;
        m_DynamicTime.smoothingWeight = 0.0f;
    }
}

// Call repeatedly until it returns false, which also makes the frame clock active again. With a
// step of 0.02, a fixed time of 0.04 and a frame time of 0.09, steps run at 0.06 and 0.08; 0.10 is
// past the frame, so the remaining 0.01 waits for a later one.
bool TimeManager::StepFixedTime()
{
    const double next = m_FixedTime.curFrameTime + m_FixedTime.deltaTime;
    if (next > m_DynamicTime.curFrameTime && !m_FirstFixedFrameAfterReset)
    {
        m_ActiveTime = m_DynamicTime;
        m_InsideFixedStep = false;
        return false;
    }
    m_FixedTime.lastFrameTime = m_FixedTime.curFrameTime;
    // The first step after a reset runs at the current fixed time without advancing it.
    if (!m_FirstFixedFrameAfterReset)
        m_FixedTime.curFrameTime = next;
    m_ActiveTime = m_FixedTime;
    m_InsideFixedStep = true;
    m_FirstFixedFrameAfterReset = false;
    return true;
}

void TimeManager::ResetAfterLevelLoad()
{
    // Game time itself is not rewound: loading at 12.5 stores -12.5, so at 13.0 the time since the
    // load reads 0.5.
    m_LevelLoadOffset = -m_DynamicTime.curFrameTime;
    m_FirstFrameAfterReset = m_FirstFrameAfterPause = true;
}

double TimeManager::GetRealtimeSinceStartup() const
{
    return GetTimeSinceStartup() - m_StartupTime;
}

void TimeManager::SetTimes(double frameTime, double fixedTime)
{
    m_DynamicTime.curFrameTime = frameTime;
    m_FixedTime.curFrameTime = fixedTime;
    m_ActiveTime = m_InsideFixedStep ? m_FixedTime : m_DynamicTime;
}

void TimeManager::SetInsideFixedStep(bool inside)
{
    m_InsideFixedStep = inside;
    m_ActiveTime = inside ? m_FixedTime : m_DynamicTime;
}

TimeManager* GetTimeManagerPtr()
{
    return dynamic_instanceid_cast<TimeManager>(GetGlobalManagerPointer(kTimeManagerSlot));
}

TimeManager& GetTimeManager()
{
    return *GetTimeManagerPtr();
}

GameClock ReadGameClock()
{
    GameClock clock;
    if (TimeManager* time = GetTimeManagerPtr())
    {
        clock.curTime = time->GetCurTime();
        clock.fixedTime = time->GetFixedTime();
        clock.frameTime = time->GetFrameTime();
        clock.frameCount = time->GetFrameCount();
        clock.fixedDeltaTime = time->GetFixedDeltaTime();
        clock.invDeltaTime = time->GetInvDeltaTime();
        clock.deltaTime = time->GetDeltaTime();
        clock.smoothDeltaTime = time->GetSmoothDeltaTime();
        clock.levelLoadOffset = time->GetLevelLoadOffset();
        clock.insideFixedStep = time->IsInsideFixedStep();
    }
    return clock;
}
