// Armed failures are few and consulted on set-up paths and per call of the
// play and position calls, so one lock over a small table is enough.
#include "Platform/fmod/internal/Faults.h"

#include <atomic>
#include <mutex>

namespace FMOD
{
namespace
{
// State of one fault point. A default-built slot has times 0, which TakeFault treats as not armed,
// so ClearFaults disarms by assigning Armed().
struct Armed
{
    FMOD_RESULT result = FMOD_OK;
    int times = 0; // -1: until cleared
    int skip = 0;
    int hits = 0;
};

std::mutex g_Lock;
Armed g_Faults[testing::kFaultCount];
// Lets TakeFault answer without the lock while nothing is armed. It stays true after a failure is
// used up, until ClearFaults.
std::atomic<bool> g_AnyArmed{false};
std::atomic<int> g_DriverCount{1};
std::atomic<int> g_SpeakerMode{FMOD_SPEAKERMODE_STEREO};
} // namespace

namespace detail
{
// Writes result only when it returns true. With times 2 and skip 1, the first call passes, the
// second and third fire, and the fourth finds times 0 and passes, leaving hits at 2.
bool TakeFault(testing::FaultPoint point, FMOD_RESULT& result)
{
    if (!g_AnyArmed.load(std::memory_order_acquire) || point < 0 || point >= testing::kFaultCount)
        return false;
    std::lock_guard<std::mutex> lock(g_Lock);
    Armed& a = g_Faults[point];
    if (a.times == 0)
        return false;
    if (a.skip > 0)
    {
        --a.skip;
        return false;
    }
    // A negative count is left as it is, so -1 keeps firing.
    if (a.times > 0)
        --a.times;
    ++a.hits;
    result = a.result;
    return true;
}

int SimulatedDriverCount()
{
    return g_DriverCount.load();
}

FMOD_SPEAKERMODE SimulatedSpeakerMode()
{
    return static_cast<FMOD_SPEAKERMODE>(g_SpeakerMode.load());
}
} // namespace detail

namespace testing
{
void ArmFault(FaultPoint point, FMOD_RESULT result, int times, int skip)
{
    if (point < 0 || point >= kFaultCount)
        return;
    std::lock_guard<std::mutex> lock(g_Lock);
    // Replacing the whole slot restarts the hit count when a point is armed again.
    g_Faults[point] = Armed{result, times, skip, 0};
    g_AnyArmed.store(true, std::memory_order_release);
}

int FaultHits(FaultPoint point)
{
    if (point < 0 || point >= kFaultCount)
        return 0;
    // The count outlives the failure: a used-up slot keeps its hits until it is re-armed or
    // cleared.
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_Faults[point].hits;
}

void ClearFaults()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    for (Armed& a : g_Faults)
        a = Armed();
    g_AnyArmed.store(false, std::memory_order_release);
    g_DriverCount.store(1);
    g_SpeakerMode.store(FMOD_SPEAKERMODE_STEREO);
}

void SetSimulatedDrivers(int count, FMOD_SPEAKERMODE controlPanelSpeakerMode)
{
    g_DriverCount.store(count < 0 ? 0 : count);
    g_SpeakerMode.store(controlPanelSpeakerMode);
}
} // namespace testing
} // namespace FMOD
