#pragma once
// How animation curves reach the properties they animate: one binding object
// per kind of animated target, registered by binding kind. The registry lives
// here, below both sides: targets (renderers, scripts) register their
// bindings, the animation modules look them up. Main thread. Beside it, the
// interfaces of the animation module's two slots (ModuleInterfaces.h):
// IAnimation for renderers and scripts, IAnimationStateNetworkProvider for
// the legacy network layer.
#include "Runtime/core/memory/EngineString.h"
#include "Runtime/objects/ClassID.h"
#include "Runtime/objects/ObjectDefines.h"

#include <cstdint>

class Animation;
class Object;
struct JobSyncPoint;
namespace Velto
{
class Component;
}

// A curve bound to one target object.
struct BoundCurve
{
    Object* targetObject = nullptr;
    uint32_t bindingKind = 0;
    uint32_t attribute = 0;
};

// The description of a curve's target before it is bound.
struct GenericBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    InstanceID script = 0; // the script of a script component's curve
    ClassID classID = kClassObject;
    uint8_t bindingKind = 0;
    bool isPPtrCurve = false;
};

class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() = default;
    virtual float GetFloatValue(const BoundCurve& bind) const = 0;
    virtual void SetFloatValue(const BoundCurve& bind, float value) const = 0;
    virtual void SetPPtrValue(const BoundCurve& bind, InstanceID value) const = 0;
    virtual InstanceID GetPPtrValue(const BoundCurve& bind) const = 0;
    virtual bool GenerateBinding(const EngineString& attribute, bool pptrCurve, GenericBinding& outBinding) const = 0;
    virtual int GetValueType(Object* target, const GenericBinding& binding, int* outValue) const = 0;
    // The curve attribute a serialized property path of the target stands
    // for; empty when this binding does not animate it.
    virtual EngineString SerializedPathToCurveAttribute(Object* target, const EngineString& path) const = 0;
    virtual EngineString AttributeToSerializedPath(const EngineString& attribute) const = 0;
};

// The registry, by binding kind (0 to 63; other kinds are ignored).
void RegisterIAnimationBinding(ClassID classID, int bindingKind, IAnimationBinding* binding);
void UnregisterIAnimationBinding(int bindingKind);
IAnimationBinding* GetIAnimationBinding(int bindingKind);
ClassID GetIAnimationBindingClassID(int bindingKind);

// The animation module, for code that must not depend on it (renderers,
// scripts). Its slot (GetIAnimation) is set at start-up, before the classes
// initialise, and null when the module is absent. Main thread, except where
// said.
class IAnimation
{
public:
    IAnimation() = default;
    IAnimation(const IAnimation&) = delete;
    IAnimation& operator=(const IAnimation&) = delete;

    // The skeleton node of each bone path hash on the animator's avatar:
    // false when the animator drives real transforms, has no avatar skeleton,
    // or a hash is missing (outIndices up to it are filled, the missing one
    // is 0xFFFF; that case logs an error).
    virtual bool GetBoneIndices(Velto::Component& animator, const uint32_t* boneHashes, int count,
                                uint16_t* outIndices) = 0;
    // Records the binding for curves of that custom binding type.
    virtual void RegisterAnimationBinding(ClassID classID, int bindingType, IAnimationBinding* binding) = 0;
    // The fence of the animator's evaluation job: work that reads its pose
    // waits on it, and stores its own fence here so the next evaluation waits
    // for that work. Null for an object that is not an animator.
    virtual JobSyncPoint* GetAnimatorJobFence(Velto::Component& animator) = 0;
    virtual ~IAnimation() = default;
};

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
// what GetStateCount returned. Main thread.
class IAnimationStateNetworkProvider
{
public:
    virtual int32_t GetStateCount(Animation& animation) = 0;
    virtual void WriteStates(Animation& animation, AnimationStateNetworkRecord* records, int32_t count) = 0;
    virtual void ReadStates(Animation& animation, const AnimationStateNetworkRecord* records, int32_t count) = 0;
    virtual ~IAnimationStateNetworkProvider() = default;
};
