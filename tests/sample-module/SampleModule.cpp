#include "tests/sample-module/SampleModule.h"

#include "Runtime/core/base/Service.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/loop/PlayerLoopOrder.h"
#include "tests/sample-module/SampleCountingInternal.h"

VELTO_IMPLEMENT_OBJECT_CLASS(SampleFrameCounter)

namespace
{
// After every engine module of the update stage.
constexpr PlayerLoopOrder kOrderSample = PlayerLoopOrder(kOrderOnline + 50);

const ClassRegistrationRow kSampleClassRows[] = {
    {kClassSampleFrameCounter, &SampleFrameCounter::RegisterClass, nullptr, nullptr, nullptr},
};

void SampleUpdateStep()
{
    // The consumed service: the player's clock, when a player provides it.
    const PlayerServiceFunctions* player = Service<const PlayerServiceFunctions>::Get();
    const int frame = player != nullptr && player->getGameClock != nullptr ? player->getGameClock().frameCount : -1;
    sample_internal::CountStep(frame);
}

const SampleFrames kSampleFrames{&sample_internal::Steps, &sample_internal::LastClockFrame};
} // namespace

void RegisterSampleModule()
{
    AddClassRegistrationRows(kSampleClassRows);
    AddPlayerLoopCallback(kStageUpdate, kOrderSample, &SampleUpdateStep);
    Service<const SampleFrames>::Set(&kSampleFrames);
}
