#pragma once
// The animation binding of script components: animates the enabled flag
// ("m_Enabled") as a float curve.
#include "Runtime/Mono/AnimationBindingRegistry.h"

constexpr int kMonoBehaviourBindingKind = 24;

class MonoBehaviourPropertyBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bind) const override;
    void SetFloatValue(const BoundCurve& bind, float value) const override;
    void SetPPtrValue(const BoundCurve&, InstanceID) const override {}
    InstanceID GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const EngineString& attribute, bool pptrCurve, GenericBinding& outBinding) const override;
    int GetValueType(Object*, const GenericBinding&, int*) const override { return 100001; }
    EngineString SerializedPathToCurveAttribute(Object*, const EngineString&) const override { return EngineString(); }
    EngineString AttributeToSerializedPath(const EngineString&) const override { return EngineString(); }
};

// Made and registered while the animation module is present.
void InitializeMonoBehaviourAnimationBinding();
void CleanupMonoBehaviourAnimationBinding();
