/*
 * Lets float animation curves drive the enabled flag of script components, reading it as 1 or 0.
 * One shared binding object is created and registered by the initialize function and taken down by
 * the cleanup function; gBinding records whether it exists, so repeating either call does nothing.
 */
#include "Runtime/Mono/MonoBehaviourPropertyBinding.h"

#include "Runtime/Mono/MonoBehaviour.h"

#include <cstring>

namespace
{
MonoBehaviourPropertyBinding* gBinding = nullptr;
}

float MonoBehaviourPropertyBinding::GetFloatValue(const BoundCurve& bind) const
{
    const Behaviour* target = static_cast<const Behaviour*>(bind.targetObject);
    return target->GetEnabled() ? 1.0f : 0.0f;
}

void MonoBehaviourPropertyBinding::SetFloatValue(const BoundCurve& bind, float value) const
{
    // Any value whose magnitude exceeds 0.001 enables.
    static_cast<Behaviour*>(bind.targetObject)->SetEnabled(value > 0.001f ? true : value < -0.001f);
}

bool MonoBehaviourPropertyBinding::GenerateBinding(const EngineString& attribute, bool pptrCurve,
                                                   GenericBinding& outBinding) const
{
    // Object reference curves are refused even for the right attribute name. On refusal outBinding
    // is left untouched.
    if (pptrCurve || std::strcmp(attribute.c_str(), "m_Enabled") != 0)
        return false;
    outBinding.classID = kClassMonoBehaviour;
    outBinding.bindingKind = kMonoBehaviourBindingKind;
    return true;
}

void InitializeMonoBehaviourAnimationBinding()
{
    IAnimation* animation = Service<IAnimation>::Get();
    if (animation == nullptr || gBinding != nullptr)
        return;
    gBinding = new MonoBehaviourPropertyBinding();
    animation->RegisterAnimationBinding(kClassMonoBehaviour, kMonoBehaviourBindingKind, gBinding);
}

void CleanupMonoBehaviourAnimationBinding()
{
    if (gBinding == nullptr)
        return;
    // Unregistered before the delete, so the registry never holds a pointer to a freed binding.
    UnregisterIAnimationBinding(kMonoBehaviourBindingKind);
    delete gBinding;
    gBinding = nullptr;
}
