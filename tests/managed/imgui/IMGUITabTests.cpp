// Tab navigation over the focusable controls of two scripts: tab moves the
// keyboard control forward, shift-tab backward, both wrap from one script's
// controls to the other's, and a press on empty space drops the focus.
#include "tests/managed/imgui/IMGUITestSupport.h"

namespace imguitest
{
namespace
{
// Three keyboard-focusable controls and one that is not.
struct Focusables : VE::MonoBehaviour
{
    int32_t ids[3];

    void OnGUI()
    {
        VE::GUI::set_skin(TestSkin());
        for (int i = 0; i < 3; ++i)
        {
            const int32_t id = VE::GUIUtility::GetControlID(100 + i, VE::FocusType::Keyboard);
            if (VE::Event::get_current()->get_type() == VE::EventType::Measure)
                ids[i] = id;
        }
        VE::GUIUtility::GetControlID(200, VE::FocusType::NonFocusable);
    }
};
} // namespace
} // namespace imguitest

AMBREL_MANAGED_NAME(imguitest::Focusables, "Tests", "GUIFocusables")

AMBREL_REGISTER(IMGUITabTestClasses)
{
    ambrel::DefineClass<imguitest::Focusables>(uitest::kTestAssembly, "Tests", "GUIFocusables")
        .Parent("VeltoEngine", "MonoBehaviour");
}

namespace imguitest
{
using TabTest = GUIWorld;

TEST_F(TabTest, TabAndShiftTabWalkTheFocusableControlsOfEveryScript)
{
    Focusables* a = world.Add<Focusables>(world.NewGameObject("A"));
    Focusables* b = world.Add<Focusables>(world.NewGameObject("B"));
    Frame();
    auto key = [&](char16_t character, int32_t modifiers) {
        EventData e;
        e.SetType(kGUIEventKeyDown);
        e.character = character;
        e.modifiers = modifiers;
        Queue(e);
        Frame();
        return GetGUIManagerPtr()->keyboard.keyboardControl;
    };
    struct Step
    {
        char16_t character;
        int32_t modifiers;
        int32_t expected;
    };
    const Step steps[] = {
        {9, 0, a->ids[0]},                 // from nothing to the first
        {9, 0, a->ids[1]},
        {9, 0, a->ids[2]},
        {9, 0, b->ids[0]},                 // on to the next script
        {9, kGUIModifierShift, a->ids[2]}, // shift reverses
        {25, 0, b->ids[0]},                // back-tab without shift goes forward
    };
    for (const Step& s : steps)
        EXPECT_EQ(key(s.character, s.modifiers), s.expected)
            << "character " << int(s.character) << " modifiers " << s.modifiers;
    // Shift-tab from nothing goes to the last control of the last script.
    GetGUIManagerPtr()->keyboard.keyboardControl = 0;
    EXPECT_EQ(key(9, kGUIModifierShift), b->ids[2]);
    // A press nobody uses drops the focus.
    Queue(Pointer(kGUIEventMouseDown, 500, 500));
    Frame();
    EXPECT_EQ(GetGUIManagerPtr()->keyboard.keyboardControl, 0);
}
} // namespace imguitest
