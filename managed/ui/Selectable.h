#pragma once
// Selectable: the base of the UI's interactive controls, and a usable
// control itself. It keeps the interaction state (interactable, the canvas
// groups' permission, pointer inside, pointer down, selected), folds it into
// one of four looks and shows that look by tinting a target graphic,
// swapping the sprite of a target image or firing animator triggers. For a
// move event it finds the neighbour in the move's direction, from explicit
// links or by a search over every enabled selectable.
//
// The look shown for a control that is not interactable is Disabled, while
// its stored state keeps its last value and comes back when it is
// interactable again.
//
// Managed objects have no C++ virtual functions: C++ callers reach an
// overridable operation with ambrel::CallVirtual<&Selectable::Select>(control),
// so the controls deriving from this one override it by registering the same name.
#include "managed/engine-api/Animations.h"
#include "managed/engine-api/Sprites.h"
#include "managed/ui/EventDispatch.h"
#include "managed/ui/Image.h"
#include "managed/ui/NavigationRecord.h"

namespace VeltoEngine::UI
{
enum class InteractionState : int32_t
{
    Normal = 0,
    Highlighted = 1,
    Pressed = 2,
    Disabled = 3,
};

enum class SelectableTransition : int32_t
{
    None = 0,
    TintColour = 1,
    SpriteReplace = 2,
    AnimatorTrigger = 3,
};

// The colours a selectable tints its target graphic with, per look.
struct ColorTintBlock
{
    Color m_NormalColor;
    Color m_HighlightedColor;
    Color m_PressedColor;
    Color m_DisabledColor;
    float m_TintMultiplier;
    float m_FadeDuration; // seconds

    Color get_normalColor() { return m_NormalColor; }
    void set_normalColor(Color value) { m_NormalColor = value; }
    Color get_highlightedColor() { return m_HighlightedColor; }
    void set_highlightedColor(Color value) { m_HighlightedColor = value; }
    Color get_pressedColor() { return m_PressedColor; }
    void set_pressedColor(Color value) { m_PressedColor = value; }
    Color get_disabledColor() { return m_DisabledColor; }
    void set_disabledColor(Color value) { m_DisabledColor = value; }
    float get_tintMultiplier() { return m_TintMultiplier; }
    void set_tintMultiplier(float value) { m_TintMultiplier = value; }
    float get_fadeDuration() { return m_FadeDuration; }
    void set_fadeDuration(float value) { m_FadeDuration = value; }

    // White, 245, 200 and 200 with alpha 128, of 255; multiplier 1, 0.1 s.
    static ColorTintBlock get_defaultTints();
};
static_assert(sizeof(ColorTintBlock) == 72, "four colours, the multiplier and the fade");
bool SamePropertyValue(const ColorTintBlock& a, const ColorTintBlock& b);

// The sprites a selectable swaps into its target image, per look; Normal
// shows the image's own sprite.
struct SpriteState
{
    Ref<Sprite> m_HoverSprite;
    Ref<Sprite> m_DownSprite;
    Ref<Sprite> m_InactiveSprite;

    Sprite* get_highlightedSprite() { return m_HoverSprite; }
    void set_highlightedSprite(Sprite* value) { m_HoverSprite = value; }
    Sprite* get_pressedSprite() { return m_DownSprite; }
    void set_pressedSprite(Sprite* value) { m_DownSprite = value; }
    Sprite* get_disabledSprite() { return m_InactiveSprite; }
    void set_disabledSprite(Sprite* value) { m_InactiveSprite = value; }
};
static_assert(sizeof(SpriteState) == 24, "three references");
bool SamePropertyValue(const SpriteState& a, const SpriteState& b);

// The animator trigger a selectable fires per look.
struct AnimationTriggerNames : Object
{
    String* m_NormalTrigger;
    String* m_HighlightedTrigger;
    String* m_PressedTrigger;
    String* m_DisabledTrigger;

    static constexpr const char* kNormal = "Normal";
    static constexpr const char* kHighlighted = "Highlighted";
    static constexpr const char* kPressed = "Pressed";
    static constexpr const char* kDisabled = "Disabled";

    void Ctor();
    String* get_normalTrigger() { return m_NormalTrigger; }
    void set_normalTrigger(String* value) { m_NormalTrigger = value; }
    String* get_highlightedTrigger() { return m_HighlightedTrigger; }
    void set_highlightedTrigger(String* value) { m_HighlightedTrigger = value; }
    String* get_pressedTrigger() { return m_PressedTrigger; }
    void set_pressedTrigger(String* value) { m_PressedTrigger = value; }
    String* get_disabledTrigger() { return m_DisabledTrigger; }
    void set_disabledTrigger(String* value) { m_DisabledTrigger = value; }
};

struct Selectable : UIComponentBase
{
    // Serialized.
    NavigationRecord m_NavLinks;
    SelectableTransition m_Transition;
    ColorTintBlock m_Colors;
    SpriteState m_StateSprites;
    Ref<AnimationTriggerNames> m_TriggerNames;
    bool m_Interactable;
    Ref<Graphic> m_TintTarget;
    // Run-time.
    bool m_CanvasGroupsAllow;
    InteractionState m_CurrentState;
    ambrel::List* m_CanvasGroupCache; // List`1 of CanvasGroup, reused by every walk
    bool m_PointerInside;
    bool m_PointerDown;
    bool m_Selected;

    // Every enabled selectable, in the order they were enabled.
    static ambrel::List* s_EnabledSelectables; // List`1 of Selectable

    // The derived controls set their own fields first, then call this.
    void Ctor();

    static ambrel::List* get_enabledSelectables();

    // Setters store and show the look again only on a change.
    NavigationRecord get_navigation() { return m_NavLinks; }
    void set_navigation(NavigationRecord value);
    SelectableTransition get_transition() { return m_Transition; }
    void set_transition(SelectableTransition value);
    ColorTintBlock get_colors() { return m_Colors; }
    void set_colors(ColorTintBlock value);
    SpriteState get_spriteState() { return m_StateSprites; }
    void set_spriteState(SpriteState value);
    AnimationTriggerNames* get_animationTriggers() { return m_TriggerNames; }
    void set_animationTriggers(AnimationTriggerNames* value);
    Graphic* get_tintTarget() { return m_TintTarget; }
    void set_tintTarget(Graphic* value);
    bool get_interactable() { return m_Interactable; }
    void set_interactable(bool value);
    // The target graphic when it is an image. The setter stores the target
    // without a comparison and shows nothing.
    Image* get_targetImage();
    // The game object's animator, looked up on every call.
    Animator* get_ownAnimator();
    void set_targetImage(Image* value) { m_TintTarget = value; }
    InteractionState get_currentState() { return m_CurrentState; }

    bool get_pointerInside() { return m_PointerInside; }
    void set_pointerInside(bool value) { m_PointerInside = value; }
    bool get_pointerDown() { return m_PointerDown; }
    void set_pointerDown(bool value) { m_PointerDown = value; }
    bool get_selected() { return m_Selected; }
    void set_selected(bool value) { m_Selected = value; }

    // Overridable.
    bool IsInteractable() { return m_CanvasGroupsAllow && m_Interactable; }
    void ClearStateAtOnce();
    void ApplyTransition(InteractionState state, bool instant);
    Selectable* NeighbourOnLeft();
    Selectable* NeighbourOnRight();
    Selectable* NeighbourAbove();
    Selectable* NeighbourBelow();
    void HandleMove(NavigationEventData* record);
    // For a control that steps a value along one axis (0 horizontal): the
    // sign of a move's step toward the value's growth on screen, or 0 when
    // the move leaves the control (off its axis, or to a neighbour there).
    int32_t AxisStepSign(NavigationDirection direction, int32_t axis);
    // Such a control keeps automatic navigation along its own axis.
    bool KeepsAutomaticMovesOn(int32_t moveAxis, int32_t axis)
    {
        return m_NavLinks.m_Mode == NavigationMode::Automatic && moveAxis == axis;
    }
    void HandlePointerDown(PointerEventRecord* record);
    void HandlePointerUp(PointerEventRecord* record);
    void HandlePointerEnter(PointerEventRecord* record);
    void HandlePointerExit(PointerEventRecord* record);
    void HandleSelect(UIEventData* record);
    void HandleDeselect(UIEventData* record);
    void Select();

    // Operational, with the pointer inside and down.
    bool IsPressed();
    // Obsolete form: "Is Pressed no longer requires eventData".
    bool IsPressedFor(UIEventData*) { return IsPressed(); }
    bool ShouldHighlight(UIEventData* record);
    void ComputeState(UIEventData* record);
    void RefreshState(UIEventData* record);
    void ShowState(bool instant);
    void OnPropertyChanged() { ShowState(false); }

    void TintTo(Color color, bool instant);
    void SwapSprite(Sprite* sprite);
    void FireTrigger(String* trigger);

    // The enabled, interactable, navigable selectable whose centre scores
    // best from the own rect's edge point in that world direction (close and
    // aligned); null when none lies ahead.
    Selectable* FindNeighbour(Vector3 direction);
    // The point of the rect's edge in that local direction, in its space.
    static Vector3 EdgePoint(RectTransform* rect, Vector2 direction);
    void SelectNeighbour(UIEventData* record, Ref<Selectable> neighbour);

    // Hooks.
    void Awake();
    void OnEnable();
    void OnDisable();
    void OnCanvasGroupChanged();
    void OnDidApplyAnimationProperties() { OnPropertyChanged(); }
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::InteractionState, "VeltoEngine.UI", "InteractionState")
AMBREL_MANAGED_NAME(VeltoEngine::UI::SelectableTransition, "VeltoEngine.UI", "SelectableTransition")
AMBREL_MANAGED_NAME(VeltoEngine::UI::ColorTintBlock, "VeltoEngine.UI", "ColorTintBlock")
AMBREL_MANAGED_NAME(VeltoEngine::UI::SpriteState, "VeltoEngine.UI", "SpriteState")
AMBREL_MANAGED_NAME(VeltoEngine::UI::AnimationTriggerNames, "VeltoEngine.UI", "AnimationTriggerNames")
