/*
 * Runs the behaviour of the small screen components and describes them to the managed runtime.
 * Pointer handlers and toggles only change a few flags; the per-frame Update methods then turn
 * those flags into slider values, arrow rotation, sprites or button clicks. The two-state switch
 * works through the tween engine instead: Set starts the fades and hands over a delegate, and the
 * engine calls back when a fade ends. The collection view needs Init before Refresh, since Init
 * alone assigns the sprites. The registration block at the end ties the C++ fields and methods to
 * their managed names, so a renamed or added member has to be changed there too.
 */
#include "managed/game/ui/Widgets.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "core/log/Assert.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Input.h"
#include "managed/engine-api/Mathf.h"
#include "managed/engine-api/Screen.h"
#include "managed/game-support/tween/TweenEngine.h"
#include "managed/game-support/tween/TweenParameters.h"
#include "managed/game-support/tween/Tweener.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/screens/LanguageSelector.h"

#include <string>

namespace Game
{
using namespace VeltoEngine;

namespace
{
// Reads the whole colour and writes it back with a new alpha, so the graphic keeps its red, green
// and blue.
void SetAlpha(UI::Graphic* graphic, float alpha)
{
    VELTO_ASSERT(graphic != nullptr);
    Color c = graphic->get_color();
    c.a = alpha;
    graphic->set_color(c);
}
} // namespace

// ---- TwoStateSwitch -----------------------------------------------------------------------------

void TwoStateSwitch::Set(bool on, bool instant)
{
    // Asking for the state the switch already has starts no fade. OnFadeComplete depends on this
    // to snap the alphas without starting new tweens.
    if (on != isOn)
    {
        isOn = on;
        // Looked up once and kept for later calls. The name has to match the one OnFadeComplete is
        // registered under at the end of the file.
        static const ambrel::Method* const complete =
            UI::DeclaredMethod(ManagedClassOf<TwoStateSwitch>(), "OnFadeComplete", 1);
        UI::Graphic* shown = on ? onGraphic : offGraphic;
        UI::Graphic* hidden = on ? offGraphic : onGraphic;
        // The alphas are amounts to add, not targets: the shown graphic goes from 0 by +1 to 1,
        // the hidden one from 1 by -1 to 0. Red, green and blue change by 0, so only the alpha
        // moves.
        for (auto [graphic, alpha] : {std::pair{shown, 1.0f}, std::pair{hidden, -1.0f}})
        {
            // Each tween gets a delegate of its own, so OnFadeComplete runs once for each of the
            // two graphics.
            auto* callback = static_cast<Tween::TweenCallback*>(
                ambrel::NewDelegate(ManagedClassOf<Tween::TweenCallback>(), this, complete));
            auto* parameters = New<Tween::TweenParameters>()->AddNamedColor(ambrel::NewString(kColorProperty), 0.0f,
                                                                            0.0f, 0.0f, alpha, true);
            auto* tween = New<Tween::Tweener>(static_cast<Object*>(graphic), fadeTime, parameters, callback);
            Tween::TweenEngine::Add(tween);
            tween->Play();
        }
    }
    // Writes absolute alphas, which makes the result independent of where a fade had got to.
    if (instant)
    {
        isOn = on;
        SetAlpha(onGraphic, on ? 1.0f : 0.0f);
        SetAlpha(offGraphic, on ? 0.0f : 1.0f);
    }
}

// Takes the finished tween out of the engine, then snaps to the current isOn. If the switch was
// flipped again during the fade, the alphas follow the newer state, not the one this tween was
// started for.
void TwoStateSwitch::OnFadeComplete(Tween::TweenBase* tween)
{
    Tween::TweenEngine::Remove(tween);
    Set(isOn, true);
}

// ---- CollapsibleSection -------------------------------------------------------------------------

void CollapsibleSection::Ctor()
{
    collapsedSize = 30.0f;
    expandedSize = 200.0f;
    expanded = true;
}

void CollapsibleSection::Toggle()
{
    // The height is chosen from the state before the flip: with the constructor's values, an
    // expanded section goes to 30 and a collapsed one to 200.
    const bool was = expanded;
    expanded = !expanded;
    target->set_heightPreferred(was ? collapsedSize : expandedSize);
}

void CollapsibleSection::Update()
{
    // Derived from the flag on every update, so Toggle doesn't have to touch the arrow. Expanded
    // turns it -90 degrees about z; collapsed leaves it unrotated.
    arrow->set_rotation(expanded ? Quaternion::Euler(0.0f, 0.0f, -90.0f) : Quaternion::get_identity());
}

// ---- HoldToIncrease -----------------------------------------------------------------------------

void HoldToIncrease::Update()
{
    // Scaling by the frame time keeps the speed independent of the frame rate: at a rate of 0.3, a
    // 0.02 second frame adds 0.006. Leaving the control clears the flag just as releasing does, so
    // the rise stops there too.
    if (held)
        slider->set_value(slider->get_value() + rate * Time::get_deltaTime());
}

// ---- ToggleImage, ActiveIcon, CollectionView ----------------------------------------------------

void ToggleImage::Refresh()
{
    // Tests the hierarchy state, so a closed view under an inactive parent counts as hidden.
    image->set_sprite(watched->closedView->get_activeInHierarchy() ? spriteWhenShown : spriteWhenHidden);
}

void ActiveIcon::SetActive(bool active)
{
    activeObject->SetActive(active);
}

void ActiveIcon::SetSprite(Sprite* sprite)
{
    icon->set_sprite(sprite);
}

void CollectionView::Init()
{
    // A missing list counts as empty. The loop ends at the shorter of the two: with 5 icons and 3
    // entries, icons 3 and 4 are not touched.
    const int32_t entries = collection->entries != nullptr ? collection->entries->size : 0;
    for (int32_t i = 0; i < int32_t(icons->length) && i < entries; ++i)
    {
        auto* entry = static_cast<CollectionEntry*>(ambrel::ListGet(collection->entries, i));
        (*icons)[size_t(i)]->SetSprite(entry->sprite);
        (*icons)[size_t(i)]->SetActive(false);
    }
}

void CollectionView::Refresh()
{
    // The number comes from the record's own count field; it is not worked out from the obtained
    // entries.
    countText->set_text(ambrel::Concat(collection->count));
    const int32_t entries = collection->entries != nullptr ? collection->entries->size : 0;
    for (int32_t i = 0; i < int32_t(icons->length) && i < entries; ++i)
    {
        auto* entry = static_cast<CollectionEntry*>(ambrel::ListGet(collection->entries, i));
        (*icons)[size_t(i)]->SetActive(entry->obtained);
    }
}

// ---- WidthScaledFontSize ------------------------------------------------------------------------

int32_t ScalePoint::Interpolate(ScalePoint a, ScalePoint b, int32_t x)
{
    // Keeps t within 0 to 1 and relies on a.Width being below b.Width. With a at width 320 and
    // value 12, b at 640 and 24, a width of 500 gives t = 180 / 320 = 0.5625, then 18.75, and 18
    // is returned.
    const int32_t c = Mathf::Clamp(x, a.Width, b.Width);
    const float t = float(c - a.Width) / float(b.Width - a.Width);
    return int32_t(Mathf::Lerp(a.Value, b.Value, t));
}

void WidthScaledFontSize::Start()
{
    // The size is set here only, so a later change of the screen width leaves the text as it is.
    text->set_fontSize(ScalePoint::Interpolate(low, high, Screen::get_width()));
}

// ---- EscapeKey ----------------------------------------------------------------------------------
int32_t EscapeKey::handledFrame = -1;

void EscapeKey::Update()
{
    if (!button || !Input::GetKeyDown(kEscape) || handledFrame == Time::get_frameCount())
        return;
    // A button that can't be pressed leaves the frame unclaimed, so another component of this type
    // can still take the same key press.
    if (!button->get_gameObject()->get_activeInHierarchy() || !button->IsInteractable())
        return;
    // The frame is claimed before the click. The click may activate a screen with its own
    // EscapeKey, which shares this static field and has to find the press already taken.
    handledFrame = Time::get_frameCount();
    button->get_onClick()->Invoke();
}
} // namespace Game

AMBREL_CLASSES(GameWidgets)
{
    using namespace ambrel;
    using namespace Game;
    const char* ui = "VeltoEngine.UI";
    // The pointer handlers fulfil interface methods, hence the virtual flag.
    constexpr uint16_t kHandler = kMethodPublic | kMethodVirtual;
    DefineClass<TwoStateSwitch>(kGameAssembly, kGameNamespace, "TwoStateSwitch")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("onGraphic", &TwoStateSwitch::onGraphic)
        .Field("offGraphic", &TwoStateSwitch::offGraphic)
        .Field("fadeTime", &TwoStateSwitch::fadeTime)
        .Field("isOn", &TwoStateSwitch::isOn)
        .Method<&TwoStateSwitch::Ctor>(".ctor")
        .Method<&TwoStateSwitch::Set>("Set")
        .Method<&TwoStateSwitch::OnFadeComplete>("OnFadeComplete", kMethodPrivate);
    DefineClass<CollapsibleSection>(kGameAssembly, kGameNamespace, "CollapsibleSection")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("collapsedSize", &CollapsibleSection::collapsedSize)
        .Field("expandedSize", &CollapsibleSection::expandedSize)
        .Field("target", &CollapsibleSection::target)
        .Field("arrow", &CollapsibleSection::arrow)
        .Field("expanded", &CollapsibleSection::expanded)
        .Method<&CollapsibleSection::Ctor>(".ctor")
        .Method<&CollapsibleSection::Toggle>("Toggle");
    DefineClass<HoldToIncrease>(kGameAssembly, kGameNamespace, "HoldToIncrease")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements(ui, "IPointerDownTarget")
        .Implements(ui, "IPointerUpTarget")
        .Implements(ui, "IPointerExitTarget")
        .Field("rate", &HoldToIncrease::rate)
        .Field("slider", &HoldToIncrease::slider)
        .Field("held", &HoldToIncrease::held)
        .Method<&HoldToIncrease::Ctor>(".ctor")
        .Method<&HoldToIncrease::OnPointerDown>("HandlePointerDown", kHandler)
        .Method<&HoldToIncrease::OnPointerUp>("HandlePointerUp", kHandler)
        .Method<&HoldToIncrease::OnPointerExit>("HandlePointerExit", kHandler);
    DefineClass<ToggleImage>(kGameAssembly, kGameNamespace, "ToggleImage")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("image", &ToggleImage::image)
        .Field("spriteWhenShown", &ToggleImage::spriteWhenShown)
        .Field("spriteWhenHidden", &ToggleImage::spriteWhenHidden)
        .Field("watched", &ToggleImage::watched)
        .Method<&ToggleImage::Refresh>("Refresh");
    DefineClass<ActiveIcon>(kGameAssembly, kGameNamespace, "ActiveIcon")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("icon", &ActiveIcon::icon)
        .Field("activeObject", &ActiveIcon::activeObject)
        .Method<&ActiveIcon::SetActive>("SetActive")
        .Method<&ActiveIcon::SetSprite>("SetSprite");
    DefineClass<CollectionEntry>(kGameAssembly, kGameNamespace, "CollectionEntry")
        .Flags(kTypePublic | kTypeSerializable)
        .Field("obtained", &CollectionEntry::obtained)
        .Field("sprite", &CollectionEntry::sprite);
    // The C++ member is a List pointer without an element type, so the registration names
    // CollectionEntry as the type argument and passes the member's offset itself.
    DefineClass<CollectionRecord>(kGameAssembly, kGameNamespace, "CollectionRecord")
        .Flags(kTypePublic | kTypeSerializable)
        .Field("count", &CollectionRecord::count)
        .FieldOfGenericType("entries", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{kGameNamespace, "CollectionEntry"}},
                            detail::MemberOffset(&CollectionRecord::entries));
    DefineClass<CollectionView>(kGameAssembly, kGameNamespace, "CollectionView")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("collection", &CollectionView::collection)
        .Field("countText", &CollectionView::countText)
        .Field("icons", &CollectionView::icons)
        .Method<&CollectionView::Init>("Init")
        .Method<&CollectionView::Refresh>("Refresh");
    // Registered as a value type: the low and high fields of WidthScaledFontSize hold their points
    // inline, not as references.
    DefineValueType<ScalePoint>(kGameAssembly, kGameNamespace, "ScalePoint")
        .Flags(kTypePublic | kTypeSerializable | kTypeSealed)
        .Field("Width", &ScalePoint::Width)
        .Field("Value", &ScalePoint::Value)
        .Method<&ScalePoint::Interpolate>("Interpolate");
    DefineClass<WidthScaledFontSize>(kGameAssembly, kGameNamespace, "WidthScaledFontSize")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("text", &WidthScaledFontSize::text)
        .Field("low", &WidthScaledFontSize::low)
        .Field("high", &WidthScaledFontSize::high);
    DefineClass<EscapeKey>(kGameAssembly, kGameNamespace, "EscapeKey")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("button", &EscapeKey::button);
}
