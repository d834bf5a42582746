/*
 * Implements the parts of an animation event that do more than read or write a field:
 * construction, the three getters that depend on the event's source, and the hash. m_Source
 * decides whether a getter logs an error, but the field is returned either way. The constructor
 * starts the source at none, so a script-made event logs in all three getters as long as that
 * value stands. The registration at the end publishes the fields and accessors to the managed
 * side, and the field order in the struct has to match the block the engine writes.
 */
#include "managed/engine-api/AnimationEvents.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"

#include <cstring>

namespace VeltoEngine
{
void AnimationEvent::Ctor()
{
    m_Time = 0.0f;
    // Both strings are created here and not left null; GetHashCode raises on a null function name.
    m_FunctionName = ambrel::NewString("");
    m_StringParameter = ambrel::NewString("");
    m_ObjectReferenceParameter = nullptr;
    m_FloatParameter = 0.0f;
    m_IntParameter = 0;
    m_MessageOptions = 0;
    // With no source, get_isFiredByLegacy and get_isFiredByAnimator are both false.
    m_Source = kSourceNone;
    m_StateSender = nullptr;
    m_AnimatorStateInfo = AnimatorStateInfo{};
    // Zeroed clip info has instance ID 0, which its get_clip answers with null.
    m_AnimatorClipInfo = AnimatorClipInfo{};
}

AnimationState* AnimationEvent::get_animationState()
{
    // Logging does not end the call. A caller that ignores the error still gets m_StateSender,
    // which is null in a newly constructed event.
    if (!get_isFiredByLegacy())
        Debug::LogError(ambrel::NewString(kNotFiredByLegacy));
    return m_StateSender;
}

AnimatorStateInfo AnimationEvent::get_animatorStateInfo()
{
    if (!get_isFiredByAnimator())
        Debug::LogError(ambrel::NewString(kStateInfoNotFiredByAnimator));
    // The record is returned by value, so the caller holds a copy that later changes to the event
    // do not reach.
    return m_AnimatorStateInfo;
}

AnimatorClipInfo AnimationEvent::get_animatorClipInfo()
{
    if (!get_isFiredByAnimator())
        Debug::LogError(ambrel::NewString(kClipInfoNotFiredByAnimator));
    return m_AnimatorClipInfo;
}

int32_t AnimationEvent::GetHashCode()
{
    // set_functionName accepts null, so the name has to be checked before it is hashed.
    if (m_FunctionName == nullptr)
        RaiseNullReference();
    int32_t timeBits = 0;
    // Copies the float's bit pattern, not its rounded value: 1.0f gives 1065353216. As a result
    // 0.0f and -0.0f hash differently although they compare equal.
    std::memcpy(&timeBits, &m_Time, sizeof(timeBits));
    // The arithmetic is unsigned so that overflow wraps; signed overflow would be undefined in
    // C++. A name hash of 2 and a time of 1.0f give 2 * 33 + 1065353216 = 1065353282. Setting the
    // time or the function name later changes the hash, which matters if the event is already a
    // key in a hash table.
    return static_cast<int32_t>(static_cast<uint32_t>(ambrel::StringHashCode(m_FunctionName)) * 33u +
                                static_cast<uint32_t>(timeBits));
}
} // namespace VeltoEngine

AMBREL_CLASSES(VeltoEngineAnimationEvents)
{
    using namespace ambrel;
    using VeltoEngine::AnimationEvent;
    using VeltoEngine::kEngineAssembly;
    using E = AnimationEvent;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    // get_data and get_stringParameter are separate managed methods over the same field, so a
    // write through either setter shows in both getters. GetHashCode is marked virtual because it
    // overrides the one from System.Object.
    DefineClass<AnimationEvent>(kEngineAssembly, "VeltoEngine", "AnimationEvent")
        .Flags(kTypePublic | kTypeSealed)
        .Field("m_Time", &E::m_Time, kFieldPrivate)
        .Field("m_FunctionName", &E::m_FunctionName, kFieldPrivate)
        .Field("m_StringParameter", &E::m_StringParameter, kFieldPrivate)
        .Field("m_ObjectReferenceParameter", &E::m_ObjectReferenceParameter, kFieldPrivate)
        .Field("m_FloatParameter", &E::m_FloatParameter, kFieldPrivate)
        .Field("m_IntParameter", &E::m_IntParameter, kFieldPrivate)
        .Field("m_MessageOptions", &E::m_MessageOptions, kFieldPrivate)
        .Field("m_Source", &E::m_Source, kFieldPrivate)
        .Field("m_StateSender", &E::m_StateSender, kFieldPrivate)
        .Field("m_AnimatorStateInfo", &E::m_AnimatorStateInfo, kFieldPrivate)
        .Field("m_AnimatorClipInfo", &E::m_AnimatorClipInfo, kFieldPrivate)
        .Method<&E::Ctor>(".ctor")
        .Method<&E::get_time>("get_time")
        .Method<&E::set_time>("set_time")
        .Method<&E::get_functionName>("get_functionName")
        .Method<&E::set_functionName>("set_functionName")
        .Method<&E::get_stringParameter>("get_stringParameter")
        .Method<&E::set_stringParameter>("set_stringParameter")
        .Method<&E::get_data>("get_data")
        .Method<&E::set_data>("set_data")
        .Method<&E::get_objectReferenceParameter>("get_objectReferenceParameter")
        .Method<&E::set_objectReferenceParameter>("set_objectReferenceParameter")
        .Method<&E::get_floatParameter>("get_floatParameter")
        .Method<&E::set_floatParameter>("set_floatParameter")
        .Method<&E::get_intParameter>("get_intParameter")
        .Method<&E::set_intParameter>("set_intParameter")
        .Method<&E::get_messageOptions>("get_messageOptions")
        .Method<&E::set_messageOptions>("set_messageOptions")
        .Method<&E::get_isFiredByLegacy>("get_isFiredByLegacy")
        .Method<&E::get_isFiredByAnimator>("get_isFiredByAnimator")
        .Method<&E::get_animationState>("get_animationState")
        .Method<&E::get_animatorStateInfo>("get_animatorStateInfo")
        .Method<&E::get_animatorClipInfo>("get_animatorClipInfo")
        .Method<&E::GetHashCode>("GetHashCode", kVirtual);
}
