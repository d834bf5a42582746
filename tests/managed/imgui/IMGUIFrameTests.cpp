// The GUI frame with script components: the order of passes, which queued
// events are removed, scripts that pop events while the input pass walks the
// queue, and what an exception, unbalanced clips or a layout that differs
// between passes leave for the next frame.
#include "tests/managed/imgui/IMGUITestSupport.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/ambrel/New.h"

namespace imguitest
{
namespace
{
const VE::Rect kButton{10, 10, 100, 40};

// A button at kButton, and whatever the test switches on.
struct Panel : VE::MonoBehaviour
{
    int32_t clicks;
    int32_t popOnFirstInput; // pops this many queued events on the first input pass
    bool throwOnPaint;
    bool leaveGroupOpen;
    bool extraLabelAfterMeasure;

    void OnGUI()
    {
        VE::GUI::set_skin(TestSkin());
        VE::Event* e = VE::Event::get_current();
        const int32_t raw = static_cast<int32_t>(e->get_rawType());
        Seen().push_back(std::to_string(raw) + ":" + std::to_string(e->get_button()));
        if (popOnFirstInput > 0 && raw <= 3)
        {
            VE::Event* target = ambrel::New<VE::Event>();
            for (; popOnFirstInput > 0; --popOnFirstInput)
                VE::Event::PopEvent(target);
        }
        if (VE::GUI::Button(kButton, VE::GUIContent::Temp(ambrel::NewString("B")), TestSkin()->get_button()))
            ++clicks;
        if (leaveGroupOpen)
            VE::GUI::BeginGroup(VE::Rect{0, 0, 50, 50}, VE::GUIContent::none(), VE::GUIStyle::none());
        if (throwOnPaint && e->get_type() == VE::EventType::Paint)
            ambrel::RaiseArgument("panel failed");
        VE::GUIAutoLayout::Label(ambrel::NewString("one"), nullptr);
        if (extraLabelAfterMeasure && e->get_type() != VE::EventType::Measure)
            VE::GUIAutoLayout::Label(ambrel::NewString("two"), nullptr);
    }
};
} // namespace
} // namespace imguitest

AMBREL_MANAGED_NAME(imguitest::Panel, "Tests", "GUIPanel")

AMBREL_REGISTER(IMGUIFrameTestClasses)
{
    using imguitest::Panel;
    ambrel::DefineClass<Panel>(uitest::kTestAssembly, "Tests", "GUIPanel")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("clicks", &Panel::clicks)
        .Field("popOnFirstInput", &Panel::popOnFirstInput)
        .Field("throwOnPaint", &Panel::throwOnPaint)
        .Field("leaveGroupOpen", &Panel::leaveGroupOpen)
        .Field("extraLabelAfterMeasure", &Panel::extraLabelAfterMeasure);
}

namespace imguitest
{
using FrameTest = GUIWorld;

TEST_F(FrameTest, InputEventsAreMeasuredFirstAndEveryFrameRepaintsOnce)
{
    world.Add<Recorder>(world.NewGameObject("Recorder"));
    Frame();
    EXPECT_EQ(Seen(), (std::vector<std::string>{"8", "7"})) << "no input: measure and paint";
    Seen().clear();
    Queue(Pointer(kGUIEventMouseMove, 5, 5));
    Queue(Pointer(kGUIEventMouseDown, 5, 5));
    Queue(Pointer(kGUIEventMouseUp, 5, 5));
    GetGUIManagerPtr()->ProcessInputEvents();
    EXPECT_EQ(GetGUIEventManager().GetEventCount(), 3u) << "nothing used them: all stay queued";
    EXPECT_EQ(GetGUIEventManager().GetEvent(0).GetType(), kGUIEventMouseMove);
    GetGUIManagerPtr()->RepaintAll();
    EXPECT_EQ(Seen(), (std::vector<std::string>{"8", "0", "8", "1", "8", "7"}));
}

TEST_F(FrameTest, OnlyTheUsedEventLeavesTheQueue)
{
    Panel* panel = world.Add<Panel>(world.NewGameObject("Panel"));
    Queue(Pointer(kGUIEventMouseDown, 300, 300, 1));
    Queue(Pointer(kGUIEventMouseDown, 20, 20, 2)); // on the button: used
    Queue(Pointer(kGUIEventMouseDown, 300, 300, 3));
    GetGUIManagerPtr()->ProcessInputEvents();
    GUIEventManager& queue = GetGUIEventManager();
    ASSERT_EQ(queue.GetEventCount(), 2u);
    EXPECT_EQ(queue.GetEvent(0).button, 1);
    EXPECT_EQ(queue.GetEvent(1).button, 3);
    EXPECT_NE(GetGUIState().shared->hotControl, 0);
    Queue(Pointer(kGUIEventMouseUp, 20, 20));
    Frame();
    EXPECT_EQ(panel->clicks, 1);
}

// A script that pops events while the input pass walks the queue: the walk
// neither skips nor repeats an event, and what the script popped is not
// removed a second time (which would take a later event with it or run past
// the queue's end).
TEST_F(FrameTest, EventsPoppedByAScriptDuringTheInputPassKeepTheWalkAndTheRemovalsRight)
{
    struct Case
    {
        int pops;
        std::vector<int> dispatched; // buttons the input passes saw
        std::vector<int> left;       // buttons still queued afterwards
    };
    const Case cases[] = {
        // The used press (button 1) is popped by the script itself.
        {1, {1, 2, 3}, {2, 3}},
        // It pops the used press and the next one; the third still comes.
        {2, {1, 3}, {3}},
        // It empties the queue: nothing else is dispatched or removed.
        {3, {1}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pops << " popped");
        GetGUIEventManager().Clear();
        Seen().clear();
        VE::GameObject* go = world.NewGameObject("Popper");
        Panel* panel = world.Add<Panel>(go);
        panel->popOnFirstInput = c.pops;
        Queue(Pointer(kGUIEventMouseDown, 20, 20, 1)); // on the button: used
        Queue(Pointer(kGUIEventMouseDown, 300, 300, 2));
        Queue(Pointer(kGUIEventMouseDown, 300, 300, 3));
        GetGUIManagerPtr()->ProcessInputEvents();
        std::vector<int> dispatched;
        for (const std::string& s : Seen())
            if (s[0] == '0')
                dispatched.push_back(std::stoi(s.substr(2)));
        EXPECT_EQ(dispatched, c.dispatched);
        std::vector<int> left;
        for (size_t i = 0; i < GetGUIEventManager().GetEventCount(); ++i)
            left.push_back(GetGUIEventManager().GetEvent(i).button);
        EXPECT_EQ(left, c.left);
        GetGUIState().shared->hotControl = 0;
        VE::EngineObject::DestroyImmediate(go);
    }
}

// Each fault logs its error and the next frame runs whole: a fresh clip
// stack, the pass depth back to 0, and the other script still drawn.
TEST_F(FrameTest, FaultsOfOneFrameAreLoggedAndLeaveTheNextFrameWhole)
{
    struct Case
    {
        const char* what;
        void (*arm)(Panel&);
        const char* message;
    };
    const Case cases[] = {
        {"exception", [](Panel& p) { p.throwOnPaint = true; }, "panel failed"},
        {"open group", [](Panel& p) { p.leaveGroupOpen = true; },
         "GUI Error: You are pushing more GUIClips than you are popping."},
        {"layout mismatch", [](Panel& p) { p.extraLabelAfterMeasure = true; },
         "Getting control 1's position in a group with only 1 controls"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Seen().clear();
        VE::GameObject* faulty = world.NewGameObject("Faulty");
        c.arm(*world.Add<Panel>(faulty));
        VE::GameObject* other = world.NewGameObject("Other");
        world.Add<Recorder>(other);
        {
            uitest::LogRecorder log;
            Frame();
            EXPECT_TRUE(log.Contains(c.message)) << c.message;
        }
        EXPECT_EQ(GetGUIState().guiDepth, 0);
        EXPECT_TRUE(GetGUIState().clip.entries.empty());
        EXPECT_EQ(std::count(Seen().begin(), Seen().end(), "7"), 1) << "the other script still repaints";
        VE::EngineObject::DestroyImmediate(faulty);
        Seen().clear();
        uitest::LogRecorder log;
        Frame();
        EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
        EXPECT_EQ(Seen(), (std::vector<std::string>{"8", "7"}));
        VE::EngineObject::DestroyImmediate(other);
    }
}
} // namespace imguitest
