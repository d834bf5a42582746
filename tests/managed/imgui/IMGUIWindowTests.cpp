// Windows declared from OnGUI: a click on the back one of two overlapping
// windows brings it to the front, focuses it and hands it the press before
// any script; keys go to the focused window; a window a layout pass does not
// declare is gone.
#include "tests/managed/imgui/IMGUITestSupport.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/ambrel/New.h"
#include "Runtime/IMGUI/GUIWindows.h"

namespace imguitest
{
namespace
{
// Two windows overlapping at (50..100, 50..100); both new in one pass, they
// keep their order: window 1 in front.
struct TwoWindows : VE::MonoBehaviour
{
    bool declareSecond;

    void OnGUI()
    {
        VE::GUI::set_skin(TestSkin());
        Seen().push_back("script " + std::to_string(static_cast<int32_t>(VE::Event::get_current()->get_type())));
        VE::GUI::Window(1, VE::Rect{0, 0, 100, 100}, Function(), VE::GUIContent::none(), TestSkin()->get_window());
        if (declareSecond)
            VE::GUI::Window(2, VE::Rect{50, 50, 100, 100}, Function(), VE::GUIContent::none(),
                            TestSkin()->get_window());
    }
    void Contents(int32_t id)
    {
        Seen().push_back("window " + std::to_string(id) + " " +
                         std::to_string(static_cast<int32_t>(VE::Event::get_current()->get_type())));
    }
    VE::GUIWindowFunction* Function()
    {
        static const ambrel::Method* method = nullptr;
        if (method == nullptr)
            for (const ambrel::Method* m : ambrel::ClassOf<TwoWindows>()->methods)
                if (m->name == "Contents")
                    method = m;
        return static_cast<VE::GUIWindowFunction*>(
            ambrel::NewDelegate(ambrel::ClassOf<VE::GUIWindowFunction>(), this, method));
    }
};
} // namespace
} // namespace imguitest

AMBREL_MANAGED_NAME(imguitest::TwoWindows, "Tests", "GUITwoWindows")

AMBREL_REGISTER(IMGUIWindowTestClasses)
{
    using imguitest::TwoWindows;
    ambrel::DefineClass<TwoWindows>(uitest::kTestAssembly, "Tests", "GUITwoWindows")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("declareSecond", &TwoWindows::declareSecond)
        .Method<&TwoWindows::Contents>("Contents");
}

namespace imguitest
{
using WindowTest = GUIWorld;

TEST_F(WindowTest, AClickBringsTheBackWindowToTheFrontBeforeAnyScriptSeesIt)
{
    TwoWindows* script = world.Add<TwoWindows>(world.NewGameObject("Windows"));
    script->declareSecond = true;
    Frame();
    GUIWindowList* windows = GetGUIManagerPtr()->keyboard.windows;
    ASSERT_NE(windows, nullptr);
    ASSERT_EQ(windows->windows.size(), 2u);
    EXPECT_EQ(windows->windows[0]->id, 1);

    Seen().clear();
    Queue(Pointer(kGUIEventMouseDown, 120, 120)); // only window 2 is there
    GetGUIManagerPtr()->ProcessInputEvents();
    const auto press = std::find(Seen().begin(), Seen().end(), "window 2 0");
    ASSERT_NE(press, Seen().end());
    const auto scriptPress = std::find(Seen().begin(), Seen().end(), "script 0");
    EXPECT_LT(press, scriptPress) << "the window gets the press before the script";
    EXPECT_EQ(windows->windows[0]->id, 2);
    EXPECT_EQ(windows->focusedWindowID, 2);

    // Key events go to the focused window only.
    Seen().clear();
    EventData key;
    key.SetType(kGUIEventKeyDown);
    key.character = 'x';
    Queue(key);
    GetGUIManagerPtr()->ProcessInputEvents();
    EXPECT_NE(std::find(Seen().begin(), Seen().end(), "window 2 4"), Seen().end());
    EXPECT_EQ(std::find(Seen().begin(), Seen().end(), "window 1 4"), Seen().end());

    // Not declared in a layout pass: gone.
    GetGUIEventManager().Clear();
    script->declareSecond = false;
    Frame();
    ASSERT_EQ(windows->windows.size(), 1u);
    EXPECT_EQ(windows->windows[0]->id, 1);
}
} // namespace imguitest
