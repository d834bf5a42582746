// Legacy Animation components read from arbitrary bytes (seeded by the
// writer with both byte orders, with and without type trees): a read must
// give a culling type of 0 or 1, and the component must build its states,
// play, queue, update and stop whatever its clip list names.
#include "Runtime/animation/legacy/LegacyAnimation.h"
#include "fuzz/driver/TransferRead.h"

#include <cstdint>

namespace
{
using transfer_read::Require;

void CheckAnimation(Object& object)
{
    Animation* animation = dynamic_instanceid_cast<Animation>(&object);
    if (animation == nullptr)
        return;
    const int32_t culling = animation->GetCullingType();
    Require(culling == kCullAlwaysAnimate || culling == kCullBasedOnRenderers);
    animation->PostLoad(0);
    const int count = animation->GetStateCount();
    Require(count >= 0 && count <= static_cast<int>(animation->GetClips().size()));
    animation->PlayDefaultAnimation(kPlayStopAll);
    for (int i = 0; i < count; ++i)
        if (AnimationState* state = animation->GetStateAt(i))
        {
            animation->Play(state->GetName(), i % 2 == 0 ? kPlayStopSameLayer : kPlayQueued);
            animation->QueueCrossFade(*state, false, kPlayStopAll, 0.1f);
        }
    for (int frame = 1; frame <= 4; ++frame)
        animation->UpdateAnimation(frame * 0.25);
    animation->StopAll();
    Require(animation->GetQueue().empty());
}

bool IsAnimation(ClassID id)
{
    return id == kClassAnimation;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    transfer_read::StartClassesOnce();
    transfer_read::ReadEachObject(data, size, 8, &IsAnimation, &CheckAnimation);
    return 0;
}
