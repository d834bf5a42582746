#pragma once
// The legacy network layer's access to the states of an Animation component
// (IAnimationStateNetworkProvider, Runtime/animation/Animation.h):
// one stateless object in the provider slot, made and freed with the legacy
// animation manager by the Animation class's initialisation and cleanup.
// Main thread.
#include "Runtime/animation/Animation.h"

class AnimationStateNetworkProvider final : public IAnimationStateNetworkProvider
{
public:
    int32_t GetStateCount(Animation& animation) override;
    // Records from the first count states: enabled, weight, time.
    void WriteStates(Animation& animation, AnimationStateNetworkRecord* records, int32_t count) override;
    // The first count states take the records: enabling resets a state's
    // clock, the weight is set as it is (a running fade goes on), the time
    // is set and wrapped.
    void ReadStates(Animation& animation, const AnimationStateNetworkRecord* records, int32_t count) override;
};

void CreateAnimationStateNetworkProvider();
void DestroyAnimationStateNetworkProvider();
