/*
 * Keeps a clamped alpha and three flags for a UI subtree and tells the hierarchy when they may
 * have changed. The setters skip equal values, store the new one and go through NotifyChanged, as
 * do loading, registration and a change of parent. The alpha is not pushed to children:
 * GetGroupAlpha multiplies it up the parent chain when asked.
 */
#include "Runtime/ui/CanvasGroup.h"

#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/Transfer.h"

#include <algorithm>
#include <cmath>

namespace UI
{
VELTO_IMPLEMENT_OBJECT_CLASS(CanvasGroup)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(CanvasGroup)

namespace
{
void GroupParentChangedHandler(Object* receiver, int, MessageData*)
{
    static_cast<CanvasGroup*>(receiver)->NotifyChanged();
}

// NaN from a damaged file or a script becomes 0: a group that hides is the
// safe reading, and every later comparison stays meaningful.
float ClampAlpha(float value)
{
    // std::max and std::min return their first argument when the comparison is false, so a NaN
    // would pass both unchanged.
    if (std::isnan(value))
        return 0.0f;
    return std::min(std::max(value, 0.0f), 1.0f);
}
} // namespace

CanvasGroup::CanvasGroup(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Alpha(1.0f), m_Interactable(true), m_BlocksRaycasts(true), m_IgnoreParentGroups(false)
{
}

CanvasGroup::~CanvasGroup() {}

void CanvasGroup::InitializeClass()
{
    RegisterMessageHandler(kClassCanvasGroup, kOnTransformParentChanged, &GroupParentChangedHandler, kMessageParamNone);
}

void CanvasGroup::Reset()
{
    Super::Reset();
    m_Alpha = 1.0f;
    m_Interactable = true;
    m_BlocksRaycasts = true;
    m_IgnoreParentGroups = false;
}

void CanvasGroup::NotifyChanged()
{
    Transform* transform = GetTransformPtr();
    if (!IsActive() || transform == nullptr)
        return;
    MessageData data;
    transform->SendMessageToHierarchy(kOnCanvasGroupChanged, data);
}

void CanvasGroup::SetAlpha(float alpha)
{
    if (alpha == m_Alpha)
        return;
    m_Alpha = ClampAlpha(alpha);
    NotifyChanged();
}

void CanvasGroup::SetInteractable(bool value)
{
    if (value == m_Interactable)
        return;
    m_Interactable = value;
    NotifyChanged();
}

void CanvasGroup::SetBlocksRaycasts(bool value)
{
    if (value == m_BlocksRaycasts)
        return;
    m_BlocksRaycasts = value;
    NotifyChanged();
}

void CanvasGroup::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // With both bits set the load sends nothing; one alone, or neither, still notifies.
    if ((mode & 0x1) && (mode & 0x4))
        return;
    NotifyChanged();
}

void CanvasGroup::CheckConsistency()
{
    Super::CheckConsistency();
    // Transfer writes m_Alpha directly, past the clamp in SetAlpha, so the range 0 to 1 is
    // restored here.
    m_Alpha = ClampAlpha(m_Alpha);
}

void CanvasGroup::RegisterWithManagers()
{
    NotifyChanged();
}

void CanvasGroup::UnregisterFromManagers()
{
    NotifyChanged();
}

// With a group of 0.5 at start, one of 0.8 above it and outer 0.5, the result is 0.5 * 0.8 * 0.5 =
// 0.2. If the lower group ignores its parents it is 0.5.
float GetGroupAlpha(Transform* start, Transform* stop, float outer)
{
    float product = 1.0f;
    for (Transform* t = start; t != nullptr && t != stop; t = t->GetParent())
    {
        Velto::GameObject* go = t->GetGameObjectPtr();
        CanvasGroup* group =
            go != nullptr ? static_cast<CanvasGroup*>(go->FindComponentExact(kClassCanvasGroup)) : nullptr;
        // A disabled group is skipped whole: neither its alpha nor its ignore flag counts.
        if (group == nullptr || !group->GetEnabled())
            continue;
        product *= group->GetAlpha();
        if (group->GetIgnoreParentGroups())
            return product;
    }
    return product * outer;
}
} // namespace UI
