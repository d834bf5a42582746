#pragma once
// StandardControlFactory: builds the standard UI controls as ready-made
// hierarchies. Each operation makes a root game object with a rect
// transform, its children with their graphics and the control component,
// wires the control's references and returns the root, unparented, in the
// scene. Sizes, anchors and colours are the look of a freshly made control;
// texts get no font (the caller sets one), and the controls keep their
// default tints.
//
// Children take the layer of the object they are attached to; roots keep
// the layer of a new game object. A component the engine does not make ends
// the operation with a NullReferenceException.
#include "managed/engine-api/Sprites.h"
#include "managed/ui/UIComponentBase.h"

namespace VeltoEngine::UI
{
// The sprites the controls are drawn with; any may be null.
struct StandardControlSprites
{
    Ref<Sprite> controlSprite;    // buttons, the slider's fill, handles, the toggle's box, the dropdown
    Ref<Sprite> backgroundSprite; // panels, tracks, the scroll view
    Ref<Sprite> inputFieldSprite;
    Ref<Sprite> knobSprite; // the slider's handle, drawn unsliced
    Ref<Sprite> checkmarkSprite;
    Ref<Sprite> arrowSprite; // the dropdown's
    Ref<Sprite> maskSprite;  // the shape of scroll viewports
};
static_assert(sizeof(StandardControlSprites) == 56, "seven references");

struct StandardControlFactory
{
    static constexpr Vector2 kThickSize{160.0f, 30.0f};
    static constexpr Vector2 kThinSize{160.0f, 20.0f};
    static constexpr Vector2 kImageSize{100.0f, 100.0f};
    static constexpr Vector2 kScrollViewSize{200.0f, 200.0f};
    static constexpr Color kControlColor{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr Color kPanelColor{1.0f, 1.0f, 1.0f, 0.392f};
    static constexpr Color kTextColor{50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f};

    static GameObject* MakePanel(StandardControlSprites sprites);
    static GameObject* MakeButton(StandardControlSprites sprites);
    static GameObject* MakeText(StandardControlSprites sprites);
    static GameObject* MakeImage(StandardControlSprites sprites);
    static GameObject* MakeRawImage(StandardControlSprites sprites);
    static GameObject* MakeSlider(StandardControlSprites sprites);
    static GameObject* MakeScrollbar(StandardControlSprites sprites);
    static GameObject* MakeToggle(StandardControlSprites sprites);
    static GameObject* MakeInputField(StandardControlSprites sprites);
    static GameObject* MakeDropdown(StandardControlSprites sprites);
    static GameObject* MakeScrollView(StandardControlSprites sprites);
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::StandardControlSprites, "VeltoEngine.UI", "StandardControlSprites")
AMBREL_MANAGED_NAME(VeltoEngine::UI::StandardControlFactory, "VeltoEngine.UI", "StandardControlFactory")
