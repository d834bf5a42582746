// Keyframes and animation curves.
#include "managed/engine-api/AnimationCurves.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/ambrel/New.h"

#include "managed/engine-api/Objects.h"

namespace VeltoEngine
{
// A key made from time and value alone gets zero for both slopes, so the curve is level as it
// enters and leaves the key. For example, (1, 5) is stored as time 1, value 5, slopes 0 and 0.
void Keyframe::Ctor(float time, float value)
{
    Ctor(time, value, 0.0f, 0.0f);
}

void Keyframe::Ctor(float time, float value, float inSlope, float outSlope)
{
    m_Time = time;
    m_Value = value;
    m_InSlope = inSlope;
    m_OutSlope = outSlope;
}

// Both constructors end in Init, which hands the object to the native side. Init has to run before
// the other members are used, because they ask the native curve for their answers.
void AnimationCurve::Ctor(ambrel::ArrayOf<Keyframe>* keys)
{
    Init(keys);
}

void AnimationCurve::Ctor()
{
    // A curve without keys passes a null array, not an array of length zero, so null has to stay
    // an accepted argument of Init.
    Init(nullptr);
}

void AnimationCurve::Init(ambrel::ArrayOf<Keyframe>* keys)
{
    // The string spells out the managed name and parameter types, while the function type beside
    // it is written by hand with the object as first argument. Change one and the other has to
    // follow, as nothing here compares them.
    AMBREL_ICALL("VeltoEngine.AnimationCurve::Init(VeltoEngine.Keyframe[])",
                 void (*)(AnimationCurve*, ambrel::ArrayOf<Keyframe>*))(this, keys);
}

void AnimationCurve::Cleanup()
{
    AMBREL_ICALL("VeltoEngine.AnimationCurve::Cleanup()", void (*)(AnimationCurve*))(this);
}

float AnimationCurve::Evaluate(float time)
{
    return AMBREL_ICALL("VeltoEngine.AnimationCurve::Evaluate(System.Single)", float (*)(AnimationCurve*, float))(
        this, time);
}

// The property getter and the internal call have different names: scripts see get_keys, the engine
// is asked for GetKeys. get_Item and GetKey_Internal differ in the same way.
ambrel::ArrayOf<Keyframe>* AnimationCurve::get_keys()
{
    return AMBREL_ICALL("VeltoEngine.AnimationCurve::GetKeys()", ambrel::ArrayOf<Keyframe>* (*)(AnimationCurve*))(
        this);
}

Keyframe AnimationCurve::get_Item(int32_t index)
{
    // The index goes to the engine unchecked, and the key comes back by value, so changing the
    // returned Keyframe does not change the curve.
    return AMBREL_ICALL("VeltoEngine.AnimationCurve::GetKey_Internal(System.Int32)",
                        Keyframe(*)(AnimationCurve*, int32_t))(this, index);
}

int32_t AnimationCurve::get_length()
{
    return AMBREL_ICALL("VeltoEngine.AnimationCurve::get_length()", int32_t(*)(AnimationCurve*))(this);
}

// Only the two slopes that face each other carry the line's slope; the outer ones are zero. From
// (0, 0) to (2, 10) the slope is 10 / 2 = 5, giving the first key slopes 0 and 5 and the second 5
// and 0.
AnimationCurve* AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd)
{
    // Equal times give an infinite or undefined slope, as the caller asked.
    const float slope = (valueEnd - valueStart) / (timeEnd - timeStart);
    // Keyframe is a value type, so the array holds the keys themselves and each element is filled
    // in place by its Ctor.
    auto* keys = static_cast<ambrel::ArrayOf<Keyframe>*>(ambrel::NewArray(ambrel::ClassOf<Keyframe>(), 2));
    (*keys)[0].Ctor(timeStart, valueStart, 0.0f, slope);
    (*keys)[1].Ctor(timeEnd, valueEnd, slope, 0.0f);
    return ambrel::New<AnimationCurve>(keys);
}

namespace
{
// System.Object's finalizer releases nothing, so the base step after a
// throwing Cleanup needs no code.
void AnimationCurveFinalize(ambrel::Object* self)
{
    // The cast is unchecked; it holds because this function is registered as the finalizer of
    // AnimationCurve alone.
    static_cast<AnimationCurve*>(self)->Cleanup();
}

// Ctor is overloaded, so its bare address would be ambiguous as a template argument below. Each of
// these small functions has its own name and picks one overload through its parameters.
void KeyframeCtor2(Keyframe* self, float time, float value)
{
    self->Ctor(time, value);
}

void KeyframeCtor4(Keyframe* self, float time, float value, float inSlope, float outSlope)
{
    self->Ctor(time, value, inSlope, outSlope);
}

void AnimationCurveCtorWithKeys(AnimationCurve* self, ambrel::ArrayOf<Keyframe>* keys)
{
    self->Ctor(keys);
}

void AnimationCurveCtor(AnimationCurve* self)
{
    self->Ctor();
}

float KeyframeTime(Keyframe* self)
{
    return self->get_time();
}
} // namespace
} // namespace VeltoEngine

// Both types register two entries named ".ctor", which differ only in their parameters, so the
// wrappers' signatures have to stay as the managed constructors declare them.
AMBREL_CLASSES(VeltoEngineAnimationCurves)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    DefineValueType<Keyframe>(kEngineAssembly, "VeltoEngine", "Keyframe")
        .Field("m_Time", &Keyframe::m_Time, kFieldPrivate)
        .Field("m_Value", &Keyframe::m_Value, kFieldPrivate)
        .Field("m_InSlope", &Keyframe::m_InSlope, kFieldPrivate)
        .Field("m_OutSlope", &Keyframe::m_OutSlope, kFieldPrivate)
        .InstanceMethod<&KeyframeCtor2>(".ctor")
        .InstanceMethod<&KeyframeCtor4>(".ctor")
        .InstanceMethod<&KeyframeTime>("get_time");
    DefineClass<AnimationCurve>(kEngineAssembly, "VeltoEngine", "AnimationCurve")
        .Flags(kTypePublic | kTypeSealed | kTypeSerializable)
        .Field("m_Ptr", &AnimationCurve::m_Ptr, kFieldPrivate)
        .InstanceMethod<&AnimationCurveCtorWithKeys>(".ctor")
        .InstanceMethod<&AnimationCurveCtor>(".ctor")
        .Method<&AnimationCurve::Init>("Init", kMethodPrivate)
        .Method<&AnimationCurve::Cleanup>("Cleanup", kMethodPrivate)
        .Method<&AnimationCurve::Evaluate>("Evaluate")
        .Method<&AnimationCurve::get_keys>("get_keys")
        .Method<&AnimationCurve::get_Item>("get_Item")
        .Method<&AnimationCurve::get_length>("get_length")
        .Method<&AnimationCurve::Linear>("Linear")
        .Finalizer(&AnimationCurveFinalize);
}
