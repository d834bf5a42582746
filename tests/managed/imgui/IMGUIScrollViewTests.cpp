// A scroll view driven by the wheel: 20 units per wheel unit, clamped to the
// content, the event used, and the new position handed back by the next
// begin of the same view; outside the view the wheel is left alone.
#include "tests/managed/imgui/IMGUITestSupport.h"

#include "Platform/ambrel/ClassLibrary.h"

namespace imguitest
{
namespace
{
struct Scroller : VE::MonoBehaviour
{
    VE::Vector2 scroll;

    void OnGUI()
    {
        VE::GUI::set_skin(TestSkin());
        VE::GUISkin* skin = TestSkin();
        scroll = VE::GUI::BeginScrollView(VE::Rect{0, 0, 100, 100}, scroll, VE::Rect{0, 0, 90, 300}, false, false,
                                          skin->get_horizontalScrollbar(), skin->get_verticalScrollbar(),
                                          VE::GUIStyle::none());
        VE::GUI::EndScrollView(true);
    }
};
} // namespace
} // namespace imguitest

AMBREL_MANAGED_NAME(imguitest::Scroller, "Tests", "GUIScroller")

AMBREL_REGISTER(IMGUIScrollViewTestClasses)
{
    using imguitest::Scroller;
    ambrel::DefineClass<Scroller>(uitest::kTestAssembly, "Tests", "GUIScroller")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("scroll", &Scroller::scroll);
}

namespace imguitest
{
using ScrollViewTest = GUIWorld;

TEST_F(ScrollViewTest, TheWheelMovesTheViewByTwentyUnitsAndStopsAtTheContent)
{
    Scroller* view = world.Add<Scroller>(world.NewGameObject("Scroller"));
    Frame();
    struct Step
    {
        float x, y, wheel;
        float expected;
        bool used;
    };
    // 300 of content in 100 of view: at most 200 down.
    const Step steps[] = {
        {50, 50, 2, 40, true},
        {50, 50, 100, 200, true},
        {150, 50, 2, 200, false}, // outside the view
        {50, 50, -3, 140, true},
    };
    for (const Step& s : steps)
    {
        EventData e = Pointer(kGUIEventScrollWheel, s.x, s.y);
        e.deltaY = s.wheel;
        Queue(e);
        GetGUIManagerPtr()->ProcessInputEvents();
        EXPECT_EQ(GetGUIEventManager().GetEventCount(), s.used ? 0u : 1u) << "wheel " << s.wheel;
        GetGUIManagerPtr()->RepaintAll();
        GetGUIEventManager().Clear();
        EXPECT_FLOAT_EQ(view->scroll.y, s.expected) << "wheel " << s.wheel;
    }
}
} // namespace imguitest
