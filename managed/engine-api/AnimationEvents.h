#pragma once
// VeltoEngine.AnimationEvent (what an animation event handler taking the
// event receives) and VeltoEngine.AnimationState (the handle of a legacy
// state). The engine writes the event's fields as one block after the
// header; scripts read them.
#include <cstdint>

#include "managed/engine-api/Objects.h"
#include "managed/engine-api/TrackedReference.h"

namespace VeltoEngine
{
// m_Ptr is the native state; the handle lives as long as its state does.
struct AnimationState : TrackedReference
{
};

struct AnimationEvent : Object
{
    float m_Time;
    ambrel::String* m_FunctionName;
    ambrel::String* m_StringParameter;
    EngineObject* m_ObjectReferenceParameter;
    float m_FloatParameter;
    int32_t m_IntParameter;
    int32_t m_MessageOptions;
    int32_t m_Source; // 1 a legacy state, 2 an animator
    AnimationState* m_StateSender;
    uint8_t m_StateInfo[36];
    int32_t m_ClipInfo[2];

    float get_time() { return m_Time; }
    ambrel::String* get_functionName() { return m_FunctionName; }
    ambrel::String* get_stringParameter() { return m_StringParameter; }
    EngineObject* get_objectReferenceParameter() { return m_ObjectReferenceParameter; }
    float get_floatParameter() { return m_FloatParameter; }
    int32_t get_intParameter() { return m_IntParameter; }
    int32_t get_messageOptions() { return m_MessageOptions; }
    bool get_isFiredByLegacy() { return m_Source == 1; }
    bool get_isFiredByAnimator() { return m_Source == 2; }
    AnimationState* get_animationState() { return m_StateSender; }
};
} // namespace VeltoEngine

// The engine writes the block of 100 bytes from the time on.
AMBREL_ASSERT_OFFSET(VeltoEngine::AnimationEvent, m_Time, 16)
AMBREL_ASSERT_OFFSET(VeltoEngine::AnimationEvent, m_StateSender, 16 + 48)
AMBREL_ASSERT_OFFSET(VeltoEngine::AnimationEvent, m_ClipInfo, 16 + 92)

AMBREL_MANAGED_NAME(VeltoEngine::AnimationState, "VeltoEngine", "AnimationState")
AMBREL_MANAGED_NAME(VeltoEngine::AnimationEvent, "VeltoEngine", "AnimationEvent")
