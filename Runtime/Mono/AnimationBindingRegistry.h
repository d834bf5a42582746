#pragma once
// How animation curves reach the properties they animate: one binding object
// per kind of animated target, registered by binding kind. The registry lives
// here, below both sides: targets (script components, renderers) register
// their bindings, the animation modules look them up. Main thread. Beside it
// IAnimation, the animation module's side of the registration.
#include "core/memory/EngineString.h"
#include "core/base/Service.h"
#include "Runtime/objects/ClassID.h"
#include "Runtime/objects/ObjectDefines.h"

#include <cstdint>

class Object;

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

// The animation module, for targets that must not depend on it (script
// components, renderers): stored with Service<IAnimation>::Set at start-up,
// before the classes initialise, and null when the module is absent.
class IAnimation
{
public:
    IAnimation() = default;
    IAnimation(const IAnimation&) = delete;
    IAnimation& operator=(const IAnimation&) = delete;

    // Records the binding for curves of that custom binding type.
    virtual void RegisterAnimationBinding(ClassID classID, int bindingType, IAnimationBinding* binding) = 0;
    virtual ~IAnimation() = default;
};
