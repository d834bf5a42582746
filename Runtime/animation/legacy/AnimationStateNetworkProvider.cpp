/*
 * Copies the enabled flag, weight and time of an Animation's states to and from an array of
 * records, where record i belongs to the state at index i at the time of the call. Both directions
 * clamp the count first, so records past the last state are neither written nor read. The create
 * and destroy functions own the one object in the service slot.
 */
#include "Runtime/animation/legacy/AnimationStateNetworkProvider.h"

#include "Runtime/animation/legacy/LegacyAnimation.h"
#include "core/memory/MemoryManager.h"

#include <algorithm>

namespace
{
// Never more records than states, whatever the caller passes.
int32_t ClampCount(Animation& animation, int32_t count)
{
    // The lower bound turns a negative count into an empty loop; 5 records for 3 states become 3.
    return std::clamp(count, 0, animation.GetStateCount());
}
} // namespace

int32_t AnimationStateNetworkProvider::GetStateCount(Animation& animation)
{
    return animation.GetStateCount();
}

void AnimationStateNetworkProvider::WriteStates(Animation& animation, AnimationStateNetworkRecord* records,
                                                int32_t count)
{
    count = ClampCount(animation, count);
    for (int32_t i = 0; i < count; ++i)
    {
        const AnimationState& state = *animation.GetStateAt(i);
        records[i].enabled = state.IsEnabled();
        records[i].weight = state.GetWeight();
        records[i].time = static_cast<float>(state.GetTime());
    }
}

void AnimationStateNetworkProvider::ReadStates(Animation& animation, const AnimationStateNetworkRecord* records,
                                               int32_t count)
{
    count = ClampCount(animation, count);
    for (int32_t i = 0; i < count; ++i)
    {
        AnimationState& state = *animation.GetStateAt(i);
        // Enabling comes first because it resets the state's clock; a time set before it would be
        // lost.
        state.SetEnabled(records[i].enabled);
        state.SetWeight(records[i].weight);
        state.SetTime(records[i].time);
    }
}

void CreateAnimationStateNetworkProvider()
{
    // A second call keeps the provider already in the slot.
    if (Service<IAnimationStateNetworkProvider>::Get() == nullptr)
        Service<IAnimationStateNetworkProvider>::Set(velto::NewWithLabel<AnimationStateNetworkProvider>(kMemAnimation));
}

void DestroyAnimationStateNetworkProvider()
{
    IAnimationStateNetworkProvider* provider = Service<IAnimationStateNetworkProvider>::Get();
    // The slot is emptied before the object is freed, so it holds no dangling pointer.
    Service<IAnimationStateNetworkProvider>::Set(nullptr);
    velto::DeleteWithLabel(static_cast<AnimationStateNetworkProvider*>(provider), kMemAnimation);
}
