#pragma once
// The animation subsystem: what the rest of the engine calls. Its runtime,
// Kinetra, lives in kinetra/ and is internal to this folder and its tests:
// kinetra/Memory.h (offset pointers, allocators), kinetra/Math.h (float4,
// xform), kinetra/Skeleton.h (skeletons, poses), kinetra/ValueArray.h and
// kinetra/ValueArrayOps.h (value arrays and their blend steps),
// kinetra/BlobTransfer.h (how the records travel through the transfers),
// kinetra/HumanNames.h (the fixed human bones and muscles),
// kinetra/Avatar.h (the avatar constant and human description),
// kinetra/HumanPose.h (human poses and their operations), kinetra/Clip.h
// (the clip constant and its curves), kinetra/ClipSampling.h (sampling
// clips into value rows and human poses) kinetra/ClipEvaluation.h (clip time
// and the root-motion curve readers), kinetra/RootMotion.h (generic root
// motion) and kinetra/MotionBlend.h (mixing root-motion records),
// kinetra/BlendTree.h (blend trees), kinetra/Controller.h (the controller
// constant and its blob), kinetra/StateMachine.h (controller memory and
// state-machine evaluation over slot playables) and
// kinetra/StateMachineMessages.h (behaviour messages). The playable graph
// and its director are director/Playable.h and director/Director.h.
//
// Faces of this folder: AnimationClip.h (Motion and the clip asset),
// ClipCurves.h (the clip's stored curve, binding and event records),
// AnimationEvents.h (delivering an event to the scripts of its game object),
// GenericAnimationBinding.h (binding hashed curve descriptions to values),
// KinetraAnimation.h (the module's start and stop and its skinning job),
// AnimatorController.h (the controller assets), AnimationPlayables.h (the
// playables an animator evaluates through) and AnimatorControllerPlayable.h
// (the playable that runs a controller).
#include "core/base/Service.h"

#include <cstdint>

// The subsystem's registration, called once by the engine's module
// registration (Runtime/player/EngineRegistration.cpp): the former field
// names of the stored animation constants and clips, the clip and controller
// classes, the start-up entry of the binding cache and the module's own
// (KinetraAnimation.h).
void RegisterAnimation();

// One state of a legacy Animation component as the network layer exchanges
// it.
struct AnimationStateNetworkRecord
{
    bool enabled = false;
    float weight = 0.0f;
    float time = 0.0f;
};
static_assert(sizeof(AnimationStateNetworkRecord) == 12, "a record is 12 bytes");

// Reads and writes the states of a legacy Animation component, in the order
// of its state list; each call builds the states first. count must not exceed
// what GetStateCount returned. Stored with
// Service<IAnimationStateNetworkProvider>::Set while the legacy animation
// manager exists (legacy/AnimationStateNetworkProvider.h). Main thread.
class Animation;
class IAnimationStateNetworkProvider
{
public:
    virtual int32_t GetStateCount(Animation& animation) = 0;
    virtual void WriteStates(Animation& animation, AnimationStateNetworkRecord* records, int32_t count) = 0;
    virtual void ReadStates(Animation& animation, const AnimationStateNetworkRecord* records, int32_t count) = 0;
    virtual ~IAnimationStateNetworkProvider() = default;
};
