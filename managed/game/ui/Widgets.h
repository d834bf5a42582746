#pragma once
// Small components the game's screens are built from: a two-state switch that
// cross-fades its two graphics, a collapsible section, a control that raises
// a slider while held, an image that follows the language selector, an icon
// with an object to show, a collection view, a font size scaled by the
// screen width, and the Escape key as a screen's back button. The drop-down
// list and the paged skin grid have headers of their own.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Objects.h"
#include "managed/engine-api/Sprites.h"
#include "managed/game-support/tween/TweenTypes.h"
#include "managed/ui/Button.h"
#include "managed/ui/EventData.h"
#include "managed/ui/Graphic.h"
#include "managed/ui/Image.h"
#include "managed/ui/LayoutElement.h"
#include "managed/ui/Slider.h"
#include "managed/ui/Text.h"

#include <cstdint>

namespace Game
{
using ambrel::Object;
using ambrel::Ref;
using ambrel::String;
struct LanguageSelector;

// Shows onGraphic when on and offGraphic when off, fading between them.
struct TwoStateSwitch : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::UI::Graphic> onGraphic;
    Ref<VeltoEngine::UI::Graphic> offGraphic;
    float fadeTime;
    bool isOn;

    static constexpr const char* kColorProperty = "color";

    void Ctor() { fadeTime = 0.25f; }
    // A change fades by relative colour tweens; instant sets the alphas at once.
    void Set(bool on, bool instant);
    // Each fade's end: the alphas snapped to 0 and 1, undoing any overshoot.
    void OnFadeComplete(Tween::TweenBase* tween);
};

struct CollapsibleSection : VeltoEngine::MonoBehaviour
{
    float collapsedSize;
    float expandedSize;
    Ref<VeltoEngine::UI::LayoutElement> target; // its preferred height is the size
    Ref<VeltoEngine::Transform> arrow;
    bool expanded;

    void Ctor();
    void Toggle();
    void Update();
};

struct HoldToIncrease : VeltoEngine::MonoBehaviour
{
    float rate; // slider units per second
    Ref<VeltoEngine::UI::Slider> slider;
    bool held;

    void Ctor() { rate = 0.3f; }
    void OnPointerDown(VeltoEngine::UI::PointerEventRecord*) { held = true; }
    void OnPointerUp(VeltoEngine::UI::PointerEventRecord*) { held = false; }
    void OnPointerExit(VeltoEngine::UI::PointerEventRecord*) { held = false; }
    void Update();
};

// The sprite follows whether the language selector shows its closed view.
struct ToggleImage : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::UI::Image> image;
    Ref<VeltoEngine::Sprite> spriteWhenShown;
    Ref<VeltoEngine::Sprite> spriteWhenHidden;
    Ref<LanguageSelector> watched;

    void Update() { Refresh(); }
    void Refresh();
};

struct ActiveIcon : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::UI::Image> icon;
    Ref<VeltoEngine::GameObject> activeObject;

    void SetActive(bool active);
    void SetSprite(VeltoEngine::Sprite* sprite);
};

// One entry of a collection: whether it was obtained, and its picture.
struct CollectionEntry : Object
{
    bool obtained;
    Ref<VeltoEngine::Sprite> sprite;
};

// A collection of pictures the player gathers, with a count shown beside it.
struct CollectionRecord : Object
{
    int32_t count;
    ambrel::List* entries; // of CollectionEntry
};

struct CollectionView : VeltoEngine::MonoBehaviour
{
    CollectionRecord* collection;
    Ref<VeltoEngine::UI::Text> countText;
    ambrel::ArrayOf<ActiveIcon*>* icons;

    // Every icon shows its entry's sprite, hidden. An icon without an entry
    // stays as it is.
    void Init();
    // The count, and an icon shown for each obtained entry.
    void Refresh();
};

struct ScalePoint
{
    int32_t Width;
    float Value;

    // Value at width x, linear between a and b, clamped to them, truncated.
    static int32_t Interpolate(ScalePoint a, ScalePoint b, int32_t x);
};

struct WidthScaledFontSize : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::UI::Text> text;
    ScalePoint low;
    ScalePoint high;

    void Start();
};

// Escape clicks the back button it sits beside, while that button can be
// pressed. One press goes back one screen: the screen a click opens may
// carry a key of its own, and it sees the same key in the same frame.
struct EscapeKey : VeltoEngine::MonoBehaviour
{
    static constexpr int32_t kEscape = 27;

    Ref<VeltoEngine::UI::Button> button;
    // The frame of the last press taken; -1 before any.
    static int32_t handledFrame;

    void Update();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::TwoStateSwitch, "Game", "TwoStateSwitch")
AMBREL_MANAGED_NAME(Game::EscapeKey, "Game", "EscapeKey")
AMBREL_MANAGED_NAME(Game::CollapsibleSection, "Game", "CollapsibleSection")
AMBREL_MANAGED_NAME(Game::HoldToIncrease, "Game", "HoldToIncrease")
AMBREL_MANAGED_NAME(Game::ToggleImage, "Game", "ToggleImage")
AMBREL_MANAGED_NAME(Game::ActiveIcon, "Game", "ActiveIcon")
AMBREL_MANAGED_NAME(Game::CollectionEntry, "Game", "CollectionEntry")
AMBREL_MANAGED_NAME(Game::CollectionRecord, "Game", "CollectionRecord")
AMBREL_MANAGED_NAME(Game::CollectionView, "Game", "CollectionView")
AMBREL_MANAGED_NAME(Game::ScalePoint, "Game", "ScalePoint")
AMBREL_MANAGED_NAME(Game::WidthScaledFontSize, "Game", "WidthScaledFontSize")
