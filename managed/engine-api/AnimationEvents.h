#pragma once
// VeltoEngine.AnimationEvent: what an animation event handler taking the
// event receives. The engine writes the event's fields as one block after
// the header; scripts read and change them.
#include "managed/engine-api/Animations.h"
#include "managed/engine-api/Objects.h"

#include <cstdint>

namespace VeltoEngine
{
struct AnimationEvent : Object
{
    enum Source : int32_t
    {
        kSourceNone = 0,
        kSourceLegacy = 1,
        kSourceAnimator = 2,
    };

    float m_Time;
    String* m_FunctionName;
    String* m_StringParameter;
    EngineObject* m_ObjectReferenceParameter;
    float m_FloatParameter;
    int32_t m_IntParameter;
    int32_t m_MessageOptions;
    int32_t m_Source;
    AnimationState* m_StateSender;
    AnimatorStateInfo m_AnimatorStateInfo;
    AnimatorClipInfo m_AnimatorClipInfo;

    void Ctor();
    float get_time() { return m_Time; }
    void set_time(float value) { m_Time = value; }
    String* get_functionName() { return m_FunctionName; }
    void set_functionName(String* value) { m_FunctionName = value; }
    String* get_stringParameter() { return m_StringParameter; }
    void set_stringParameter(String* value) { m_StringParameter = value; }
    // The former name of the string parameter.
    String* get_data() { return m_StringParameter; }
    void set_data(String* value) { m_StringParameter = value; }
    EngineObject* get_objectReferenceParameter() { return m_ObjectReferenceParameter; }
    void set_objectReferenceParameter(EngineObject* value) { m_ObjectReferenceParameter = value; }
    float get_floatParameter() { return m_FloatParameter; }
    void set_floatParameter(float value) { m_FloatParameter = value; }
    int32_t get_intParameter() { return m_IntParameter; }
    void set_intParameter(int32_t value) { m_IntParameter = value; }
    int32_t get_messageOptions() { return m_MessageOptions; }
    void set_messageOptions(int32_t value) { m_MessageOptions = value; }
    bool get_isFiredByLegacy() { return m_Source == kSourceLegacy; }
    bool get_isFiredByAnimator() { return m_Source == kSourceAnimator; }
    // Each logs an error when the event came from the other kind of
    // component (or none), and returns its field all the same.
    AnimationState* get_animationState();
    AnimatorStateInfo get_animatorStateInfo();
    AnimatorClipInfo get_animatorClipInfo();
    int32_t GetHashCode();

    static constexpr const char* kNotFiredByLegacy =
        "AnimationEvent was not fired by an Animation component: it has no animation state.";
    static constexpr const char* kStateInfoNotFiredByAnimator =
        "AnimationEvent was not fired by an Animator: it has no animator state info.";
    static constexpr const char* kClipInfoNotFiredByAnimator =
        "AnimationEvent was not fired by an Animator: it has no animator clip info.";
};
} // namespace VeltoEngine

// The engine writes the block of 100 bytes from the time on.
AMBREL_ASSERT_OFFSET(VeltoEngine::AnimationEvent, m_Time, 16)
AMBREL_ASSERT_OFFSET(VeltoEngine::AnimationEvent, m_StateSender, 16 + 48)
AMBREL_ASSERT_OFFSET(VeltoEngine::AnimationEvent, m_AnimatorStateInfo, 16 + 56)
AMBREL_ASSERT_OFFSET(VeltoEngine::AnimationEvent, m_AnimatorClipInfo, 16 + 92)

AMBREL_MANAGED_NAME(VeltoEngine::AnimationEvent, "VeltoEngine", "AnimationEvent")
