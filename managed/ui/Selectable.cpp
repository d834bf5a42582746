/*
 * Keeps track of whether the pointer is inside, whether it is pressed and whether the object is
 * selected, and shows the resulting state as a tint, a sprite or an animator trigger. The pointer
 * and selection handlers set a flag and call RefreshState, which derives the state in ComputeState
 * and passes it through ShowState to the overridable ApplyTransition. Navigation moves go to a
 * neighbour that is either linked explicitly or searched for in a shared list, which OnEnable and
 * OnDisable maintain. Canvas groups on the object or above it can withhold interaction.
 */
#include "managed/ui/Selectable.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Canvas.h"
#include "managed/ui/EventSystem.h"
#include "managed/ui/PropertySetter.h"

#include <cmath>
#include <limits>

namespace VeltoEngine::UI
{
// Shared by all selectables and null until get_enabledSelectables is first called, so code here
// goes through that getter.
ambrel::List* Selectable::s_EnabledSelectables = nullptr;

// ---- the records -----------------------------------------------------------------------------------
ColorTintBlock ColorTintBlock::get_defaultTints()
{
    // The block starts zeroed, so the multiplier has to be set: ApplyTransition multiplies the
    // colour by it, and 0 would make the tint fully transparent black.
    ColorTintBlock block{};
    block.m_NormalColor = Color32{255, 255, 255, 255};
    block.m_HighlightedColor = Color32{245, 245, 245, 255};
    block.m_PressedColor = Color32{200, 200, 200, 255};
    // The same grey as the pressed colour, but with an alpha of 128 out of 255, about half
    // transparent.
    block.m_DisabledColor = Color32{200, 200, 200, 128};
    block.m_TintMultiplier = 1.0f;
    block.m_FadeDuration = 0.1f;
    return block;
}

bool SamePropertyValue(const ColorTintBlock& a, const ColorTintBlock& b)
{
    // A member added to the block has to be compared here too, or a change to it alone would count
    // as no change.
    return SamePropertyValue(a.m_NormalColor, b.m_NormalColor) &&
           SamePropertyValue(a.m_HighlightedColor, b.m_HighlightedColor) &&
           SamePropertyValue(a.m_PressedColor, b.m_PressedColor) &&
           SamePropertyValue(a.m_DisabledColor, b.m_DisabledColor) &&
           SamePropertyValue(a.m_TintMultiplier, b.m_TintMultiplier) &&
           SamePropertyValue(a.m_FadeDuration, b.m_FadeDuration);
}

bool SamePropertyValue(const SpriteState& a, const SpriteState& b)
{
    // Compares which sprites are referenced, not what they show.
    return a.m_HoverSprite == b.m_HoverSprite && a.m_DownSprite == b.m_DownSprite &&
           a.m_InactiveSprite == b.m_InactiveSprite;
}

void AnimationTriggerNames::Ctor()
{
    m_NormalTrigger = ambrel::NewString(kNormal);
    m_HighlightedTrigger = ambrel::NewString(kHighlighted);
    m_PressedTrigger = ambrel::NewString(kPressed);
    m_DisabledTrigger = ambrel::NewString(kDisabled);
}

// ---- construction and properties ---------------------------------------------------------------------
void Selectable::Ctor()
{
    m_NavLinks = NavigationRecord::get_defaultNavigation();
    m_Transition = SelectableTransition::TintColour;
    m_Colors = ColorTintBlock::get_defaultTints();
    m_TriggerNames = New<AnimationTriggerNames>();
    m_Interactable = true;
    // Starts true, so a selectable with no canvas group above it is not held back;
    // OnCanvasGroupChanged writes it only when its walk finds a different answer.
    m_CanvasGroupsAllow = true;
    // Made once and refilled for each level of the walk in OnCanvasGroupChanged, so the walk needs
    // no new list.
    m_CanvasGroupCache = ambrel::NewList(ManagedClassOf<CanvasGroup>());
    UIComponentBase::Ctor();
}

ambrel::List* Selectable::get_enabledSelectables()
{
    // Made on first use, so whichever selectable is enabled first finds a list to join.
    if (s_EnabledSelectables == nullptr)
        s_EnabledSelectables = ambrel::NewList(ManagedClassOf<Selectable>());
    return s_EnabledSelectables;
}

// This setter and the ones after it call OnPropertyChanged only when the stored value really
// changed, so assigning the same value again has no further effect.
void Selectable::set_navigation(NavigationRecord value)
{
    if (PropertySetter::SetValue(m_NavLinks, value))
        OnPropertyChanged();
}

void Selectable::set_transition(SelectableTransition value)
{
    if (PropertySetter::SetValue(m_Transition, value))
        OnPropertyChanged();
}

void Selectable::set_colors(ColorTintBlock value)
{
    if (PropertySetter::SetValue(m_Colors, value))
        OnPropertyChanged();
}

void Selectable::set_spriteState(SpriteState value)
{
    if (PropertySetter::SetValue(m_StateSprites, value))
        OnPropertyChanged();
}

void Selectable::set_animationTriggers(AnimationTriggerNames* value)
{
    if (PropertySetter::SetReference(m_TriggerNames, value))
        OnPropertyChanged();
}

void Selectable::set_tintTarget(Graphic* value)
{
    if (PropertySetter::SetReference(m_TintTarget, value))
        OnPropertyChanged();
}

void Selectable::set_interactable(bool value)
{
    if (PropertySetter::SetValue(m_Interactable, value))
        OnPropertyChanged();
}

Image* Selectable::get_targetImage()
{
    // Null when the tint target is some other kind of graphic; SwapSprite then does nothing.
    return As<Image>(m_TintTarget);
}

// ---- the selection state ----------------------------------------------------------------------------
bool Selectable::IsPressed()
{
    // Both flags are needed. Sliding off the object with the button held ends the pressed look but
    // keeps m_PointerDown, so sliding back brings the look back.
    return ambrel::CallVirtual<&UIComponentBase::IsOperational>(this) && m_PointerInside && m_PointerDown;
}

bool Selectable::ShouldHighlight(UIEventData* record)
{
    // Pressed takes precedence, so the rest of the method deals only with an object that is not
    // shown as pressed.
    if (!ambrel::CallVirtual<&UIComponentBase::IsOperational>(this) || IsPressed())
        return false;
    // A selected object is highlighted wherever the pointer is.
    bool highlight = m_Selected;
    if (auto* pointer = As<PointerEventRecord>(record))
    {
        // The press target tells whose press is under way. An object that was pressed and then
        // left stays highlighted. An object entered while another one is held does not light up,
        // because the target is then neither this object nor null.
        Ref<GameObject> press = pointer->get_pressTarget();
        const bool pressedHere = press == get_gameObject();
        const bool down = m_PointerDown, inside = m_PointerInside;
        highlight = highlight || (down && !inside && pressedHere) || (!down && inside && pressedHere) ||
                    (!down && inside && press == nullptr);
    }
    else
        highlight = highlight || m_PointerInside;
    return highlight;
}

// Stores only Pressed, Highlighted or Normal. Disabled is put in later by ShowState, so
// m_CurrentState still holds the pointer and selection state of an object that is not
// interactable.
void Selectable::ComputeState(UIEventData* record)
{
    if (IsPressed())
        m_CurrentState = InteractionState::Pressed;
    else if (ShouldHighlight(record))
        m_CurrentState = InteractionState::Highlighted;
    else
        m_CurrentState = InteractionState::Normal;
}

void Selectable::RefreshState(UIEventData* record)
{
    // The handlers have already set their flags at this point. While the component is not
    // operational they are kept, but neither the state nor the look changes.
    if (!ambrel::CallVirtual<&UIComponentBase::IsOperational>(this))
        return;
    ComputeState(record);
    ShowState(false);
}

void Selectable::ShowState(bool instant)
{
    // Works on a copy, so showing Disabled does not overwrite m_CurrentState, and the real state
    // shows again once interaction is allowed.
    InteractionState state = m_CurrentState;
    if (ambrel::CallVirtual<&UIComponentBase::IsOperational>(this) &&
        !ambrel::CallVirtual<&Selectable::IsInteractable>(this))
        state = InteractionState::Disabled;
    // Called virtually, so a derived class can replace the whole look and still use the state
    // logic.
    ambrel::CallVirtual<&Selectable::ApplyTransition>(this, state, instant);
}

// ---- transitions ---------------------------------------------------------------------------------------
void Selectable::ApplyTransition(InteractionState state, bool instant)
{
    // Gathers colour, sprite and trigger for the state first and picks the one to use afterwards,
    // so the choice of state stays apart from the kind of transition.
    Color color{0.0f, 0.0f, 0.0f, 1.0f};
    Sprite* sprite = nullptr;
    String* trigger = nullptr;
    switch (state)
    {
        // The sprite stays null here, which makes SwapSprite remove the override so that the image
        // shows its own sprite again.
        case InteractionState::Normal:
            color = m_Colors.m_NormalColor;
            // The names object can be null. The trigger is then null as well, and FireTrigger
            // ignores it.
            trigger = m_TriggerNames != nullptr ? m_TriggerNames->m_NormalTrigger : nullptr;
            break;
        case InteractionState::Highlighted:
            color = m_Colors.m_HighlightedColor;
            sprite = m_StateSprites.m_HoverSprite;
            trigger = m_TriggerNames != nullptr ? m_TriggerNames->m_HighlightedTrigger : nullptr;
            break;
        case InteractionState::Pressed:
            color = m_Colors.m_PressedColor;
            sprite = m_StateSprites.m_DownSprite;
            trigger = m_TriggerNames != nullptr ? m_TriggerNames->m_PressedTrigger : nullptr;
            break;
        case InteractionState::Disabled:
            color = m_Colors.m_DisabledColor;
            sprite = m_StateSprites.m_InactiveSprite;
            trigger = m_TriggerNames != nullptr ? m_TriggerNames->m_DisabledTrigger : nullptr;
            break;
    }
    // Nothing is applied to an object that is inactive in the hierarchy. OnEnable shows the state
    // again when it comes back.
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    switch (m_Transition)
    {
        case SelectableTransition::TintColour:
            // The multiplier can brighten a tint: a component of 200 out of 255 is about 0.78, and
            // a multiplier of 1.2 raises it to about 0.94.
            TintTo(color * m_Colors.m_TintMultiplier, instant);
            break;
        case SelectableTransition::SpriteReplace:
            SwapSprite(sprite);
            break;
        case SelectableTransition::AnimatorTrigger:
            FireTrigger(trigger);
            break;
        case SelectableTransition::None:
            break;
    }
}

void Selectable::TintTo(Color color, bool instant)
{
    if (!m_TintTarget)
        return;
    // A duration of zero sets the colour without a fade. Enabling and clearing use it, so no
    // leftover look fades out.
    m_TintTarget->FadeColor(color, instant ? 0.0f : m_Colors.m_FadeDuration, true, true);
}

void Selectable::SwapSprite(Sprite* sprite)
{
    Ref<Image> image = get_targetImage();
    if (!image)
        return;
    image->set_overrideSprite(sprite);
}

Animator* Selectable::get_ownAnimator()
{
    return GetComponent<Animator>();
}

void Selectable::FireTrigger(String* trigger)
{
    // Looked up on each call and not cached, so an animator added or removed later is taken into
    // account.
    Ref<Animator> animator = get_ownAnimator();
    // Without a controller there are no triggers to set, and a null or empty name means that the
    // state has no animation.
    if (!animator || !animator->get_isActiveAndEnabled() ||
        !ambrel::IsAlive(animator->get_runtimeAnimatorController()) || trigger == nullptr || trigger->length == 0)
        return;
    // Only the state's own trigger stays set.
    AnimationTriggerNames* names = m_TriggerNames;
    // A trigger stays set until a transition consumes it, so one left from an earlier state could
    // fire late and play the wrong animation. The resets have to come before SetTrigger, or they
    // would cancel the new trigger as well.
    if (names != nullptr)
    {
        animator->ResetTrigger(names->m_NormalTrigger);
        animator->ResetTrigger(names->m_PressedTrigger);
        animator->ResetTrigger(names->m_HighlightedTrigger);
        animator->ResetTrigger(names->m_DisabledTrigger);
    }
    animator->SetTrigger(trigger);
}

// Runs from OnDisable and leaves neither flags nor look behind. Without it an object disabled
// during a press would come back with m_PointerDown still set, although its release may never have
// arrived.
void Selectable::ClearStateAtOnce()
{
    m_PointerInside = false;
    m_PointerDown = false;
    m_Selected = false;
    // Undoes the look directly and not through ApplyTransition, which would use the normal colour
    // and stop at an inactive object.
    switch (m_Transition)
    {
        case SelectableTransition::TintColour:
            // White and not the normal colour, so that none of this component's tint remains on
            // the graphic.
            TintTo(Color{1.0f, 1.0f, 1.0f, 1.0f}, true);
            break;
        case SelectableTransition::SpriteReplace:
            SwapSprite(nullptr);
            break;
        case SelectableTransition::AnimatorTrigger:
            FireTrigger(m_TriggerNames != nullptr ? m_TriggerNames->m_NormalTrigger : nullptr);
            break;
        case SelectableTransition::None:
            break;
    }
}

// ---- navigation ------------------------------------------------------------------------------------------
Selectable* Selectable::NeighbourOnLeft()
{
    // An explicit link is final: when it is null, no search follows and the move leads nowhere.
    if (m_NavLinks.IsExplicit())
        return m_NavLinks.m_SelectOnLeft;
    // The direction is turned by the object's own rotation, so left means its own left side. On an
    // object rotated by 90 degrees counter-clockwise the search goes down in world space.
    if (m_NavLinks.AllowsHorizontal())
        return FindNeighbour(get_transform()->get_rotation() * Vector3::get_left());
    return nullptr;
}

Selectable* Selectable::NeighbourOnRight()
{
    if (m_NavLinks.IsExplicit())
        return m_NavLinks.m_SelectOnRight;
    if (m_NavLinks.AllowsHorizontal())
        return FindNeighbour(get_transform()->get_rotation() * Vector3::get_right());
    // Reached when the navigation is neither explicit nor allowed on this axis; callers take null
    // as no neighbour.
    return nullptr;
}

Selectable* Selectable::NeighbourAbove()
{
    if (m_NavLinks.IsExplicit())
        return m_NavLinks.m_SelectOnUp;
    // Up and down depend on the vertical permission, so navigation can be open on one axis and
    // closed on the other.
    if (m_NavLinks.AllowsVertical())
        return FindNeighbour(get_transform()->get_rotation() * Vector3::get_up());
    return nullptr;
}

Selectable* Selectable::NeighbourBelow()
{
    if (m_NavLinks.IsExplicit())
        return m_NavLinks.m_SelectOnDown;
    if (m_NavLinks.AllowsVertical())
        return FindNeighbour(get_transform()->get_rotation() * Vector3::get_down());
    return nullptr;
}

// Finds the point on the rect's border that lies in a direction, in local space and stretched to
// the rect's proportions. Without a rect it falls back to the local origin.
Vector3 Selectable::EdgePoint(RectTransform* rect, Vector2 direction)
{
    if (rect == nullptr)
        return Vector3::get_zero();
    // Dividing by the larger component brings the direction to the edge of a unit square: (0.6,
    // 0.8) becomes (0.75, 1). In a rect of 100 by 40 the offset from the centre is then (37.5,
    // 20). A zero direction is left alone, because dividing it would give NaN, and it yields the
    // centre.
    if (direction != Vector2::get_zero())
        direction = direction / std::max(std::fabs(direction.x), std::fabs(direction.y));
    const Rect r = rect->get_rect();
    const Vector2 edge = r.get_center() + Vector2::Scale(r.get_size(), direction * 0.5f);
    return Vector3{edge.x, edge.y, 0.0f};
}

// Scans the enabled selectables for the best one ahead in a world-space direction. The result is
// null when none lies ahead.
Selectable* Selectable::FindNeighbour(Vector3 direction)
{
    const Vector3 dir = Vector3::Normalize(direction);
    Transform* own = get_transform();
    // EdgePoint works in local space, so the direction is turned back by the inverse rotation and
    // the resulting point is then brought to world space. Distances are measured from that edge
    // and not from the centre, so a wide object's own width does not count.
    const Vector3 local = Quaternion::Inverse(own->get_rotation()) * dir;
    const Vector3 from = own->TransformPoint(EdgePoint(As<RectTransform>(own), Vector2{local.x, local.y}));
    Selectable* best = nullptr;
    float bestScore = -std::numeric_limits<float>::infinity();
    ambrel::List* candidates = get_enabledSelectables();
    for (int32_t i = 0; i < candidates->size; ++i)
    {
        Ref<Selectable> s = static_cast<Selectable*>(ambrel::ListGet(candidates, i));
        if (s.Get() == this || !s)
            continue;
        // A search passes over objects that are not interactable or have navigation switched off.
        // An explicit link tests neither, so it can still lead to them.
        if (!ambrel::CallVirtual<&Selectable::IsInteractable>(s) || s->m_NavLinks.m_Mode == NavigationMode::None)
            continue;
        Transform* t = s->get_transform();
        // Without a RectTransform the candidate is measured at its transform's origin.
        Vector3 centre = Vector3::get_zero();
        if (RectTransform* rect = As<RectTransform>(t))
        {
            const Vector2 c = rect->get_rect().get_center();
            centre = Vector3{c.x, c.y, 0.0f};
        }
        const Vector3 toward = t->TransformPoint(centre) - from;
        const float along = Vector3::Dot(dir, toward);
        // Beside or behind the edge point, or not a number: not ahead.
        if (!(along > 0.0f))
            continue;
        // The score is the cosine of the angle divided by the distance, so near and straight ahead
        // wins. A candidate 10 ahead scores 10 / 100 = 0.1; one 10 ahead and 10 to the side scores
        // 10 / 200 = 0.05. The divisor is not zero, because along is greater than 0.
        const float score = along / toward.get_sqrMagnitude();
        // The strict comparison keeps the earlier entry of the list on a tie, such as 20 straight
        // ahead (20 / 400 = 0.05) against 10 ahead and 10 to the side.
        if (score > bestScore)
        {
            best = s;
            bestScore = score;
        }
    }
    return best;
}

// Lets a control that steps a value, such as a scrollbar, decide what a move means. The result is
// 1 or -1 when the move runs along the given axis and has no neighbour there, and 0 when it should
// navigate. Right and up count upward; a reversed control has to turn the sign itself.
int32_t Selectable::AxisStepSign(NavigationDirection direction, int32_t axis)
{
    switch (direction)
    {
        case NavigationDirection::Left:
            // The virtual call matters: Scrollbar's override can return null here, which turns the
            // move into a step although a search might find a neighbour.
            return axis == 0 && ambrel::CallVirtual<&Selectable::NeighbourOnLeft>(this) == nullptr ? -1 : 0;
        case NavigationDirection::Right:
            return axis == 0 && ambrel::CallVirtual<&Selectable::NeighbourOnRight>(this) == nullptr ? 1 : 0;
        case NavigationDirection::Up:
            return axis == 1 && ambrel::CallVirtual<&Selectable::NeighbourAbove>(this) == nullptr ? 1 : 0;
        case NavigationDirection::Down:
            return axis == 1 && ambrel::CallVirtual<&Selectable::NeighbourBelow>(this) == nullptr ? -1 : 0;
        default:
            return 0;
    }
}

void Selectable::HandleMove(NavigationEventData* record)
{
    // The neighbours are asked for virtually, so a derived class redirects or stops a move by
    // overriding them alone.
    switch (record->get_direction())
    {
        case NavigationDirection::Left:
            SelectNeighbour(record, ambrel::CallVirtual<&Selectable::NeighbourOnLeft>(this));
            break;
        case NavigationDirection::Up:
            SelectNeighbour(record, ambrel::CallVirtual<&Selectable::NeighbourAbove>(this));
            break;
        case NavigationDirection::Right:
            SelectNeighbour(record, ambrel::CallVirtual<&Selectable::NeighbourOnRight>(this));
            break;
        case NavigationDirection::Down:
            SelectNeighbour(record, ambrel::CallVirtual<&Selectable::NeighbourBelow>(this));
            break;
        case NavigationDirection::None:
            break;
    }
}

void Selectable::SelectNeighbour(UIEventData* record, Ref<Selectable> neighbour)
{
    // With no neighbour, or one that is not operational, the selection stays where it is.
    if (!neighbour || !ambrel::CallVirtual<&UIComponentBase::IsOperational>(neighbour))
        return;
    // Only the event record is told of the new selection; the neighbour's m_Selected changes in
    // its own HandleSelect.
    record->set_selectedObject(neighbour->get_gameObject());
}

void Selectable::Select()
{
    Ref<EventSystem> system = EventSystem::get_activeSystem();
    // While the event system is changing the selection, a request from inside that change is
    // dropped and not nested.
    if (!system || system->get_isChangingSelection())
        return;
    system->SetSelection(get_gameObject(), system->get_sharedEventData());
}

// ---- pointer and selection events ----------------------------------------------------------------------
void Selectable::HandlePointerDown(PointerEventRecord* record)
{
    // Other buttons neither select the object nor count as a press. HandlePointerUp has the same
    // test, so only a left release ends a left press.
    if (record->get_pointerButton() != PointerButton::Left)
        return;
    // Without an event system the press still counts; there is just no
    // selection to move here.
    if (ambrel::CallVirtual<&Selectable::IsInteractable>(this) && m_NavLinks.m_Mode != NavigationMode::None)
        if (Ref<EventSystem> system = EventSystem::get_activeSystem())
            system->SetSelection(get_gameObject(), record);
    // Set even when the object is not interactable; ShowState then shows Disabled. It comes after
    // the selection call, so the refresh works with both results.
    m_PointerDown = true;
    RefreshState(record);
}

void Selectable::HandlePointerUp(PointerEventRecord* record)
{
    if (record->get_pointerButton() != PointerButton::Left)
        return;
    // m_PointerInside is left alone, so the state after the release still depends on where the
    // pointer is.
    m_PointerDown = false;
    RefreshState(record);
}

void Selectable::HandlePointerEnter(PointerEventRecord* record)
{
    m_PointerInside = true;
    RefreshState(record);
}

void Selectable::HandlePointerExit(PointerEventRecord* record)
{
    // m_PointerDown stays set, since the button may still be held and the pointer may come back.
    m_PointerInside = false;
    RefreshState(record);
}

void Selectable::HandleSelect(UIEventData* record)
{
    // Selection alone is enough for the highlighted state, so keyboard or gamepad navigation shows
    // without a pointer.
    m_Selected = true;
    RefreshState(record);
}

void Selectable::HandleDeselect(UIEventData* record)
{
    // The highlight can outlast the selection: when the record is not a pointer event, a pointer
    // still inside keeps it on.
    m_Selected = false;
    RefreshState(record);
}

// ---- hooks -------------------------------------------------------------------------------------------------
void Selectable::Awake()
{
    UIComponentBase::Awake();
    // A target that was already assigned is kept; otherwise a graphic on the same object is used,
    // if there is one.
    if (!m_TintTarget)
        m_TintTarget = GetComponent<Graphic>();
}

void Selectable::OnEnable()
{
    UIComponentBase::OnEnable();
    // From here on other selectables can find this one in their search.
    ambrel::ListAdd(get_enabledSelectables(), this);
    // There is no event record to judge by, so the selection flag alone decides. The state is then
    // shown at once, because a fade would start from whatever look was there before.
    m_CurrentState = m_Selected ? InteractionState::Highlighted : InteractionState::Normal;
    ShowState(true);
}

void Selectable::OnDisable()
{
    // Leaves the list first, so a search can no longer choose a component that is going off.
    ambrel::List* enabled = get_enabledSelectables();
    for (int32_t i = 0; i < enabled->size; ++i)
        if (ambrel::ListGet(enabled, i) == this)
        {
            // Removing shifts the later entries down by one, so the loop must not go on with the
            // old index. One removal matches the one entry that OnEnable added.
            ambrel::ListRemoveAt(enabled, i);
            break;
        }
    ambrel::CallVirtual<&Selectable::ClearStateAtOnce>(this);
    UIComponentBase::OnDisable();
}

// Works out whether the canvas groups from this object up to the root allow interaction. One
// refusing group on the way is enough to forbid it.
void Selectable::OnCanvasGroupChanged()
{
    bool allow = true;
    ambrel::List* groups = m_CanvasGroupCache;
    for (Transform* t = get_transform(); t != nullptr; t = t->get_parent())
    {
        t->GetComponents<CanvasGroup>(groups);
        // Checked only after the inner loop, so the remaining groups on the same object still
        // count when one of them ends the walk.
        bool last = false;
        for (int32_t i = 0; i < groups->size; ++i)
        {
            auto* group = static_cast<CanvasGroup*>(ambrel::ListGet(groups, i));
            allow = allow && group->get_interactable();
            // A refusing group, or one that ignores its parents, ends the walk
            // after this level.
            if (!group->get_interactable() || group->get_ignoreParentGroups())
                last = true;
        }
        // A group that allows interaction and ignores its parents therefore shields the object: a
        // refusing group further up is not reached, and allow stays true.
        if (last)
            break;
    }
    // Groups can change without altering the answer for this object, and then nothing is
    // refreshed.
    if (allow != m_CanvasGroupsAllow)
    {
        m_CanvasGroupsAllow = allow;
        OnPropertyChanged();
    }
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUISelectable)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    using S = Selectable;
    const char* ns = kUINamespace;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    // For hooks that derived classes may override but outside code may not call: ClearStateAtOnce
    // and ApplyTransition, which are called virtually above.
    constexpr uint16_t kOverridable = kMethodFamily | kMethodVirtual;
    // The flags, the state and the group cache are not saved with the component, so a loaded
    // object does not start out pressed or selected.
    constexpr uint16_t kRunTime = kFieldPrivate | kFieldNotSerialized;
    DefineEnum<int32_t>(kUIAssembly, ns, "InteractionState");
    DefineEnum<int32_t>(kUIAssembly, ns, "SelectableTransition");
    // A value type, so assigning a block copies it. Changing a copy has no effect on a selectable
    // until it goes back through set_colors.
    DefineValueType<ColorTintBlock>(kUIAssembly, ns, "ColorTintBlock")
        .Flags(kTypePublic | kTypeSerializable)
        .Field("m_NormalColor", &ColorTintBlock::m_NormalColor, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "normalColor"
        .Field("m_HighlightedColor", &ColorTintBlock::m_HighlightedColor, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "m_SelectedColor", "highlightedColor"
        .Field("m_PressedColor", &ColorTintBlock::m_PressedColor, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "pressedColor"
        .Field("m_DisabledColor", &ColorTintBlock::m_DisabledColor, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "disabledColor"
        .Field("m_TintMultiplier", &ColorTintBlock::m_TintMultiplier, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_FadeDuration", &ColorTintBlock::m_FadeDuration, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "fadeDuration"
        .Method<&ColorTintBlock::get_normalColor>("get_normalColor")
        .Method<&ColorTintBlock::set_normalColor>("set_normalColor")
        .Method<&ColorTintBlock::get_highlightedColor>("get_highlightedColor")
        .Method<&ColorTintBlock::set_highlightedColor>("set_highlightedColor")
        .Method<&ColorTintBlock::get_pressedColor>("get_pressedColor")
        .Method<&ColorTintBlock::set_pressedColor>("set_pressedColor")
        .Method<&ColorTintBlock::get_disabledColor>("get_disabledColor")
        .Method<&ColorTintBlock::set_disabledColor>("set_disabledColor")
        .Method<&ColorTintBlock::get_tintMultiplier>("get_tintMultiplier")
        .Method<&ColorTintBlock::set_tintMultiplier>("set_tintMultiplier")
        .Method<&ColorTintBlock::get_fadeDuration>("get_fadeDuration")
        .Method<&ColorTintBlock::set_fadeDuration>("set_fadeDuration")
        .Method<&ColorTintBlock::get_defaultTints>("get_defaultTints");
    DefineValueType<SpriteState>(kUIAssembly, ns, "SpriteState")
        .Flags(kTypePublic | kTypeSerializable)
        .Field("m_HoverSprite", &SpriteState::m_HoverSprite, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "m_SelectedSprite", "highlightedSprite"
        .Field("m_DownSprite", &SpriteState::m_DownSprite, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "pressedSprite"
        .Field("m_InactiveSprite", &SpriteState::m_InactiveSprite, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "disabledSprite"
        .Method<&SpriteState::get_highlightedSprite>("get_highlightedSprite")
        .Method<&SpriteState::set_highlightedSprite>("set_highlightedSprite")
        .Method<&SpriteState::get_pressedSprite>("get_pressedSprite")
        .Method<&SpriteState::set_pressedSprite>("set_pressedSprite")
        .Method<&SpriteState::get_disabledSprite>("get_disabledSprite")
        .Method<&SpriteState::set_disabledSprite>("set_disabledSprite");
    using A = AnimationTriggerNames;
    // A class, unlike the tint and sprite blocks, so two selectables given the same object share
    // its trigger names.
    DefineClass<A>(kUIAssembly, ns, "AnimationTriggerNames")
        .Flags(kTypePublic | kTypeSerializable)
        .Field("m_NormalTrigger", &A::m_NormalTrigger, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "normalTrigger"
        .Field("m_HighlightedTrigger", &A::m_HighlightedTrigger, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "m_SelectedTrigger", "highlightedTrigger"
        .Field("m_PressedTrigger", &A::m_PressedTrigger, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "pressedTrigger"
        .Field("m_DisabledTrigger", &A::m_DisabledTrigger, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "disabledTrigger"
        .Method<&A::Ctor>(".ctor")
        .Method<&A::get_normalTrigger>("get_normalTrigger")
        .Method<&A::set_normalTrigger>("set_normalTrigger")
        .Method<&A::get_highlightedTrigger>("get_highlightedTrigger")
        .Method<&A::set_highlightedTrigger>("set_highlightedTrigger")
        .Method<&A::get_pressedTrigger>("get_pressedTrigger")
        .Method<&A::set_pressedTrigger>("set_pressedTrigger")
        .Method<&A::get_disabledTrigger>("get_disabledTrigger")
        .Method<&A::set_disabledTrigger>("set_disabledTrigger");

    ClassBuilder selectable = DefineClass<S>(kUIAssembly, ns, "Selectable");
    // IsPressed and IsPressedFor are both registered under the managed name IsPressed, as
    // overloads. The group cache needs FieldOfGenericType because its type is a list with
    // CanvasGroup as its argument.
    selectable.Parent(ns, "UIComponentBase")
        .Implements(ns, "IMoveTarget")
        .Implements(ns, "IPointerDownTarget")
        .Implements(ns, "IPointerUpTarget")
        .Implements(ns, "IPointerEnterTarget")
        .Implements(ns, "IPointerExitTarget")
        .Implements(ns, "ISelectTarget")
        .Implements(ns, "IDeselectTarget")
        .Field("m_NavLinks", &S::m_NavLinks, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "navigation"
        .Field("m_Transition", &S::m_Transition, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "transition"
        .Field("m_Colors", &S::m_Colors, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "colors"
        .Field("m_StateSprites", &S::m_StateSprites, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "spriteState"
        .Field("m_TriggerNames", &S::m_TriggerNames, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "animationTriggers"
        .Field("m_Interactable", &S::m_Interactable, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField") // tooltip "Can the Selectable be interacted with?"
        .Field("m_TintTarget", &S::m_TintTarget, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "highlightGraphic", "m_HighlightGraphic"
        .Field("m_CanvasGroupsAllow", &S::m_CanvasGroupsAllow, kRunTime)
        .Field("m_CurrentState", &S::m_CurrentState, kRunTime)
        .FieldOfGenericType("m_CanvasGroupCache", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{"VeltoEngine", "CanvasGroup"}}, detail::MemberOffset(&S::m_CanvasGroupCache),
                            kRunTime)
        .Field("m_PointerInside", &S::m_PointerInside, kRunTime)
        .Field("m_PointerDown", &S::m_PointerDown, kRunTime)
        .Field("m_Selected", &S::m_Selected, kRunTime)
        .StaticField("s_EnabledSelectables", &S::s_EnabledSelectables, kFieldPrivate | kFieldStatic)
        .Method<&S::Ctor>(".ctor")
        .Method<&S::get_enabledSelectables>("get_enabledSelectables")
        .Method<&S::get_navigation>("get_navigation")
        .Method<&S::set_navigation>("set_navigation")
        .Method<&S::get_transition>("get_transition")
        .Method<&S::set_transition>("set_transition")
        .Method<&S::get_colors>("get_colors")
        .Method<&S::set_colors>("set_colors")
        .Method<&S::get_spriteState>("get_spriteState")
        .Method<&S::set_spriteState>("set_spriteState")
        .Method<&S::get_animationTriggers>("get_animationTriggers")
        .Method<&S::set_animationTriggers>("set_animationTriggers")
        .Method<&S::get_tintTarget>("get_tintTarget")
        .Method<&S::set_tintTarget>("set_tintTarget")
        .Method<&S::get_interactable>("get_interactable")
        .Method<&S::set_interactable>("set_interactable")
        .Method<&S::get_targetImage>("get_targetImage")
        .Method<&S::get_ownAnimator>("get_ownAnimator")
        .Method<&S::set_targetImage>("set_targetImage")
        .Method<&S::get_currentState>("get_currentState")
        .Method<&S::get_pointerInside>("get_pointerInside", kMethodFamily)
        .Method<&S::set_pointerInside>("set_pointerInside", kMethodFamily)
        .Method<&S::get_pointerDown>("get_pointerDown", kMethodFamily)
        .Method<&S::set_pointerDown>("set_pointerDown", kMethodFamily)
        .Method<&S::get_selected>("get_selected", kMethodFamily)
        .Method<&S::set_selected>("set_selected", kMethodFamily)
        .Method<&S::IsInteractable>("IsInteractable", kVirtual)
        .Method<&S::ClearStateAtOnce>("ClearStateAtOnce", kOverridable)
        .Method<&S::ApplyTransition>("ApplyTransition", kOverridable)
        .Method<&S::NeighbourOnLeft>("NeighbourOnLeft", kVirtual)
        .Method<&S::NeighbourOnRight>("NeighbourOnRight", kVirtual)
        .Method<&S::NeighbourAbove>("NeighbourAbove", kVirtual)
        .Method<&S::NeighbourBelow>("NeighbourBelow", kVirtual)
        .Method<&S::HandleMove>("HandleMove", kVirtual)
        .Method<&S::HandlePointerDown>("HandlePointerDown", kVirtual)
        .Method<&S::HandlePointerUp>("HandlePointerUp", kVirtual)
        .Method<&S::HandlePointerEnter>("HandlePointerEnter", kVirtual)
        .Method<&S::HandlePointerExit>("HandlePointerExit", kVirtual)
        .Method<&S::HandleSelect>("HandleSelect", kVirtual)
        .Method<&S::HandleDeselect>("HandleDeselect", kVirtual)
        .Method<&S::Select>("Select", kVirtual)
        .Method<&S::IsPressed>("IsPressed", kMethodFamily)
        .Method<&S::IsPressedFor>("IsPressed", kMethodFamily)
        .Method<&S::ShouldHighlight>("ShouldHighlight", kMethodFamily)
        .Method<&S::ComputeState>("ComputeState", kMethodFamily)
        .Method<&S::RefreshState>("RefreshState", kMethodFamily)
        .Method<&S::ShowState>("ShowState", kMethodPrivate)
        .Method<&S::OnPropertyChanged>("OnPropertyChanged", kMethodPrivate)
        .Method<&S::TintTo>("TintTo", kMethodPrivate)
        .Method<&S::SwapSprite>("SwapSprite", kMethodPrivate)
        .Method<&S::FireTrigger>("FireTrigger", kMethodPrivate)
        .Method<&S::FindNeighbour>("FindNeighbour")
        .Method<&S::EdgePoint>("EdgePoint", kMethodPrivate | kMethodStatic)
        .Method<&S::SelectNeighbour>("SelectNeighbour", kMethodPrivate)
        .Method<&S::Awake>("Awake", kVirtual)
        .Method<&S::OnEnable>("OnEnable", kVirtual)
        .Method<&S::OnDisable>("OnDisable", kVirtual)
        .Method<&S::OnCanvasGroupChanged>("OnCanvasGroupChanged", kVirtual)
        .Method<&S::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties", kVirtual);
}
