/*
 * Gives the control tests subclasses that write each requested transition to the shared journal,
 * and a static click handler that journals too. A managed call to ApplyTransition lands in the
 * override registered at the bottom, which writes its line and then hands over to the base class
 * to show the look. The click delegate looks Click up by name, so it depends on the name given at
 * registration. The click fields are static and keep their values until a test changes them.
 */
#include "tests/managed/ui/SelectableTestSupport.h"

#include "Platform/ambrel/ClassLibrary.h"

namespace selectabletest
{
int32_t ClickListener::s_Clicks = 0;
Button* ClickListener::s_DisableOnClick = nullptr;

const char* StateName(InteractionState state)
{
    switch (state)
    {
        case InteractionState::Normal:
            return "Normal";
        case InteractionState::Highlighted:
            return "Highlighted";
        case InteractionState::Pressed:
            return "Pressed";
        case InteractionState::Disabled:
            return "Disabled";
    }
    // Reached only by a value outside the four cases, so a bad state still gives a printable name.
    return "?";
}

namespace
{
void Note(Selectable* self, InteractionState state, bool instant)
{
    uitest::Journal().push_back(uitest::NameOf(self) + ":" + StateName(state) + (instant ? " instant" : " fade"));
}
} // namespace

void NotingSelectable::ApplyTransition(InteractionState state, bool instant)
{
    // Noted before the base runs, so the line is written even when the base shows nothing, as on
    // an inactive object.
    Note(this, state, instant);
    Selectable::ApplyTransition(state, instant);
}

void NotingButton::ApplyTransition(InteractionState state, bool instant)
{
    Note(this, state, instant);
    Button::ApplyTransition(state, instant);
}

void ClickListener::Click()
{
    ++s_Clicks;
    uitest::Journal().push_back("click");
    if (s_DisableOnClick != nullptr)
        s_DisableOnClick->set_interactable(false);
}

VE::Events::EventAction* ClickListener::Action()
{
    // The target is null because Click is static; the 0 is its parameter count.
    return static_cast<VE::Events::EventAction*>(
        ambrel::NewDelegate(VE::ManagedClassOf<VE::Events::EventAction>(), nullptr,
                            DeclaredMethod(VE::ManagedClassOf<ClickListener>(), "Click", 0)));
}

ColorTintBlock DistinctTints(float fadeDuration)
{
    ColorTintBlock tints = ColorTintBlock::get_defaultTints();
    tints.set_normalColor(VE::Color{1, 0, 0, 1});
    tints.set_highlightedColor(VE::Color{0, 1, 0, 1});
    tints.set_pressedColor(VE::Color{0, 0, 1, 1});
    tints.set_disabledColor(VE::Color{0.5f, 0.5f, 0.5f, 0.5f});
    tints.set_fadeDuration(fadeDuration);
    return tints;
}

VE::Color ControlScene::Shown(Selectable* control)
{
    return control->get_tintTarget()->get_canvasRenderer()->GetColor();
}
} // namespace selectabletest

AMBREL_REGISTER(UISelectableTestClasses)
{
    using namespace ambrel;
    using namespace selectabletest;
    const char* tests = "Tests";
    // Marks the method as virtual, so a managed call on a Selectable reaches the override.
    constexpr uint16_t kOverride = kMethodFamily | kMethodVirtual;
    DefineClass<NotingSelectable>(uitest::kTestAssembly, tests, "NotingSelectable")
        .Parent("VeltoEngine.UI", "Selectable")
        .Field("refusesRight", &NotingSelectable::refusesRight)
        .Method<&NotingSelectable::Ctor>(".ctor")
        .Method<&NotingSelectable::ApplyTransition>("ApplyTransition", kOverride)
        .Method<&NotingSelectable::NeighbourOnRight>("NeighbourOnRight", kMethodPublic | kMethodVirtual);
    DefineClass<NotingButton>(uitest::kTestAssembly, tests, "NotingButton")
        .Parent("VeltoEngine.UI", "Button")
        .Method<&NotingButton::Ctor>(".ctor")
        .Method<&NotingButton::ApplyTransition>("ApplyTransition", kOverride);
    DefineClass<ClickListener>(uitest::kTestAssembly, tests, "ClickListener").Method<&ClickListener::Click>("Click");
}
