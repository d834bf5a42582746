#include "managed/engine-api/AnimationEvents.h"

AMBREL_CLASSES(VeltoEngineAnimationEvents)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    DefineClass<VeltoEngine::AnimationState>(kEngineAssembly, "VeltoEngine", "AnimationState")
        .Parent("VeltoEngine", "TrackedReference")
        .Flags(kTypePublic | kTypeSealed);
    DefineClass<VeltoEngine::AnimationEvent>(kEngineAssembly, "VeltoEngine", "AnimationEvent")
        .Field("m_Time", &VeltoEngine::AnimationEvent::m_Time, kFieldPrivate)
        .Field("m_FunctionName", &VeltoEngine::AnimationEvent::m_FunctionName, kFieldPrivate)
        .Field("m_StringParameter", &VeltoEngine::AnimationEvent::m_StringParameter, kFieldPrivate)
        .Field("m_ObjectReferenceParameter", &VeltoEngine::AnimationEvent::m_ObjectReferenceParameter,
               kFieldPrivate)
        .Field("m_FloatParameter", &VeltoEngine::AnimationEvent::m_FloatParameter, kFieldPrivate)
        .Field("m_IntParameter", &VeltoEngine::AnimationEvent::m_IntParameter, kFieldPrivate)
        .Field("m_MessageOptions", &VeltoEngine::AnimationEvent::m_MessageOptions, kFieldPrivate)
        .Field("m_Source", &VeltoEngine::AnimationEvent::m_Source, kFieldPrivate)
        .Field("m_StateSender", &VeltoEngine::AnimationEvent::m_StateSender, kFieldPrivate)
        .Method<&VeltoEngine::AnimationEvent::get_time>("get_time")
        .Method<&VeltoEngine::AnimationEvent::get_functionName>("get_functionName")
        .Method<&VeltoEngine::AnimationEvent::get_stringParameter>("get_stringParameter")
        .Method<&VeltoEngine::AnimationEvent::get_objectReferenceParameter>("get_objectReferenceParameter")
        .Method<&VeltoEngine::AnimationEvent::get_floatParameter>("get_floatParameter")
        .Method<&VeltoEngine::AnimationEvent::get_intParameter>("get_intParameter")
        .Method<&VeltoEngine::AnimationEvent::get_messageOptions>("get_messageOptions")
        .Method<&VeltoEngine::AnimationEvent::get_isFiredByLegacy>("get_isFiredByLegacy")
        .Method<&VeltoEngine::AnimationEvent::get_isFiredByAnimator>("get_isFiredByAnimator")
        .Method<&VeltoEngine::AnimationEvent::get_animationState>("get_animationState");
}
