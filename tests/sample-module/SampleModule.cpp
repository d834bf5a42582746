/*
 * Plugs a frame-counting behaviour into the engine. Registration adds the class row, the update
 * step and a service table of function pointers. Each step reads the player's clock, records the
 * frame, then advances the listed counters, which join and leave the list through their manager
 * hooks.
 */
#include "tests/sample-module/SampleModule.h"

#include "core/base/Service.h"
#include "Runtime/loop/PlayerLoopOrder.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "tests/sample-module/SampleCountingInternal.h"

VELTO_IMPLEMENT_OBJECT_CLASS(SampleFrameCounter)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(SampleFrameCounter)

void SampleFrameCounter::RegisterWithManagers()
{
    sample_internal::AddCounter(this);
}

void SampleFrameCounter::UnregisterFromManagers()
{
    sample_internal::RemoveCounter(this);
}

void SampleFrameCounter::CheckConsistency()
{
    Super::CheckConsistency();
    // Stored values can be 0 or negative: -5 becomes 1, while 4 stays. SetIncrement does not
    // clamp.
    if (m_Increment < 1)
        m_Increment = 1;
}

namespace
{
const ClassRegistrationRow kSampleClassRows[] = {
    {kClassSampleFrameCounter, &SampleFrameCounter::RegisterClass, nullptr, nullptr, nullptr},
};

void SampleUpdateStep()
{
    // The consumed service: the player's clock, when a player provides it.
    const PlayerServiceFunctions* player = Service<const PlayerServiceFunctions>::Get();
    // Both the service and its function pointer may be null, and either one gives -1.
    const int frame = player != nullptr && player->getGameClock != nullptr ? player->getGameClock().frameCount : -1;
    sample_internal::CountStep(frame);
    sample_internal::AdvanceCounters();
}

const SampleFrames kSampleFrames{&sample_internal::Steps, &sample_internal::LastClockFrame,
                                 &sample_internal::CounterCount};
} // namespace

void RegisterSampleModule()
{
    AddClassRegistrationRows(kSampleClassRows);
    AddPlayerLoopCallback(kStageUpdate, kOrderSample, &SampleUpdateStep);
    Service<const SampleFrames>::Set(&kSampleFrames);
}
