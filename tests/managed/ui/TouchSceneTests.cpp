// A menu of two buttons made of raycast-target graphics receives scripted
// touches the way the player gets them: an input script played before each
// frame, the platform's touch table advanced, then the player loop, whose
// script update runs the event system and its touch module. The buttons'
// handlers note their calls in order. With touch switched off in the
// platform layer, the same fingers reach the buttons as the emulated mouse.
#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/uikit/InputInjection.h"
#include "Platform/uikit/InputScript.h"
#include "Platform/uikit/InputTouch.h"
#include "Runtime/camera/ScreenManager.h"
#include "core/log/CommandLine.h"
#include "Runtime/ios/InputHost.h"
#include "Runtime/ios/MouseEmulation.h"
#include "Runtime/ios/PlayerEntryPoints.h"
#include "Runtime/ios/PlayerInputHost.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/ios/TouchInput.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/player/InputManager.h"
#include "managed/engine-api/Input.h"
#include "managed/ui/EventSystem.h"
#include "managed/ui/Raycasters.h"
#include "managed/ui/TouchInputModule.h"
#include "tests/managed/ui/UITestClasses.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace touchscene
{
using namespace VeltoEngine::UI;
namespace VE = VeltoEngine;

// Every enabled test graphic; a C++ global is a root for the collector.
ambrel::List* gGraphics = nullptr;

// The least a button needs of a graphic: a rectangle on the screen that is
// drawn above the graphics of lower depth and may be a raycast target.
struct TestGraphic : VE::MonoBehaviour
{
    float left, bottom, width, height; // screen pixels, origin bottom left
    int32_t depth;
    bool raycastTarget;

    void OnEnable() { ambrel::ListAdd(gGraphics, this); }
    void OnDisable()
    {
        for (int32_t i = 0; i < gGraphics->size; ++i)
            if (ambrel::ListGet(gGraphics, i) == this)
                ambrel::ListRemoveAt(gGraphics, i--);
    }
    bool Contains(VE::Vector2 p) const
    {
        return p.x >= left && p.x < left + width && p.y >= bottom && p.y < bottom + height;
    }
};

// Hits the raycast-target graphics under the pointer, front to back.
struct TestGraphicRaycaster : RaycasterBase
{
    void CastPointer(PointerEventRecord* record, ambrel::List* hits)
    {
        std::vector<TestGraphic*> under;
        for (int32_t i = 0; i < gGraphics->size; ++i)
        {
            auto* g = static_cast<TestGraphic*>(ambrel::ListGet(gGraphics, i));
            if (g->raycastTarget && g->Contains(record->get_pointerPosition()))
                under.push_back(g); // the list holds them: no root needed here
        }
        std::stable_sort(under.begin(), under.end(),
                         [](const TestGraphic* a, const TestGraphic* b) { return a->depth > b->depth; });
        for (size_t i = 0; i < under.size(); ++i)
        {
            RaycastHitInfo info{};
            info.m_HitObject = under[i]->get_gameObject();
            info.m_Raycaster = this;
            info.m_HitDepth = under[i]->depth;
            info.m_HitIndex = static_cast<float>(i);
            info.m_ScreenPosition = record->get_pointerPosition();
            HitList::Add(hits, info);
        }
    }
    VE::Camera* get_raycastCamera() { return nullptr; }
};

// Notes "<object>:<operation>" for the pointer kinds of a button.
struct ButtonProbe : VE::MonoBehaviour
{
    void Note(const char* op) { uitest::Journal().push_back(uitest::NameOf(get_gameObject()) + ":" + op); }
    void HandlePointerEnter(PointerEventRecord*) { Note("enter"); }
    void HandlePointerExit(PointerEventRecord*) { Note("exit"); }
    void HandlePointerDown(PointerEventRecord*) { Note("down"); }
    void HandlePointerUp(PointerEventRecord*) { Note("up"); }
    void HandlePointerClick(PointerEventRecord* r)
    {
        Note(("click " + std::to_string(r->m_ConsecutiveClicks)).c_str());
    }
};
} // namespace touchscene

AMBREL_MANAGED_NAME(touchscene::TestGraphic, "Tests", "TestGraphic")
AMBREL_MANAGED_NAME(touchscene::TestGraphicRaycaster, "Tests", "TestGraphicRaycaster")
AMBREL_MANAGED_NAME(touchscene::ButtonProbe, "Tests", "ButtonProbe")

AMBREL_REGISTER(UITouchSceneTestClasses)
{
    using namespace ambrel;
    using namespace touchscene;
    const char* dll = uitest::kTestAssembly;
    const char* ui = "VeltoEngine.UI";
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineClass<TestGraphic>(dll, "Tests", "TestGraphic")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("left", &TestGraphic::left)
        .Field("bottom", &TestGraphic::bottom)
        .Field("width", &TestGraphic::width)
        .Field("height", &TestGraphic::height)
        .Field("depth", &TestGraphic::depth)
        .Field("raycastTarget", &TestGraphic::raycastTarget);
    DefineClass<TestGraphicRaycaster>(dll, "Tests", "TestGraphicRaycaster")
        .Parent(ui, "RaycasterBase")
        .Method<&TestGraphicRaycaster::CastPointer>("CastPointer", kVirtual)
        .Method<&TestGraphicRaycaster::get_raycastCamera>("get_raycastCamera", kVirtual);
    DefineClass<ButtonProbe>(dll, "Tests", "ButtonProbe")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements(ui, "IPointerEnterTarget")
        .Implements(ui, "IPointerExitTarget")
        .Implements(ui, "IPointerDownTarget")
        .Implements(ui, "IPointerUpTarget")
        .Implements(ui, "IPointerClickTarget")
        .Method<&ButtonProbe::HandlePointerEnter>("HandlePointerEnter", kVirtual)
        .Method<&ButtonProbe::HandlePointerExit>("HandlePointerExit", kVirtual)
        .Method<&ButtonProbe::HandlePointerDown>("HandlePointerDown", kVirtual)
        .Method<&ButtonProbe::HandlePointerUp>("HandlePointerUp", kVirtual)
        .Method<&ButtonProbe::HandlePointerClick>("HandlePointerClick", kVirtual);
}

namespace
{
using namespace uitest;
using namespace touchscene;
using Lines = std::vector<std::string>;

// The menu on a 640 x 960 screen seen through a 320 x 480 view: one device
// point is two pixels, y turned up. Device points of the input scripts:
// Play at (80, 100), its label over it at the same point, Quit at
// (240, 100), the bare panel between them at (160, 100).
class TouchScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        input = ClearedInputManager();
        TouchInputModule::SetTouchFeed(nullptr);
        InitTouchInput();
        ResetMouseEmulation();
        // The player's host reads the screen manager's size.
        InitializeScreenManager();
        SetRenderingSizeFromSurface(640, 960);
        InstallPlayerInputHost();
        view.width = 320.0f;
        view.height = 480.0f;
        GetInputHost().SetMainView(&view);
        if (gGraphics == nullptr)
            gGraphics = ambrel::NewList(VE::ManagedClassOf<TestGraphic>());
        ambrel::ListClear(gGraphics);

        VE::GameObject* events = world.NewGameObject("Events");
        system = world.Add<EventSystem>(events);
        module = world.Add<TouchInputModule>(events);
        world.Add<TestGraphicRaycaster>(world.NewGameObject("Canvas"));
        VE::GameObject* panel = world.NewGameObject("Panel");
        Graphic(panel, 0, 0, 640, 960, 0, true);
        VE::GameObject* play = world.NewGameObject("Play", panel);
        Graphic(play, 40, 700, 260, 120, 1, true);
        world.Add<ButtonProbe>(play);
        Graphic(world.NewGameObject("Label", play), 60, 740, 220, 40, 2, false);
        VE::GameObject* quit = world.NewGameObject("Quit", panel);
        Graphic(quit, 340, 700, 260, 120, 1, true);
        world.Add<ButtonProbe>(quit);
        Journal().clear();
    }
    void TearDown() override
    {
        StopInputReplay();
        SetTouchSupported(true);
        GetInputHost().SetMainView(nullptr);
        UninstallPlayerInputHost();
        ShutdownTouchInput();
        const char* none[] = {"velto"};
        ParseCommandLine(1, none);
        input->ResetInput();
    }

    void Graphic(VE::GameObject* go, float left, float bottom, float width, float height, int32_t depth, bool target)
    {
        TestGraphic* g = world.Add<TestGraphic>(go);
        g->left = left, g->bottom = bottom, g->width = width, g->height = height;
        g->depth = depth;
        g->raycastTarget = target;
    }

    // The player's frame: the script's input for this frame, the touch
    // table's advance, then the player loop.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            EngineBeforeFrame();
            world.Frame(1.0 / 60.0);
        }
    }

    void Play(const std::string& script, int frames)
    {
        std::string errors;
        ASSERT_TRUE(StartInputReplay(script, errors)) << errors;
        Frames(frames);
        EXPECT_TRUE(IsInputReplayFinished());
    }

    InputManager* input = nullptr;
    InputView view;
    UIWorld world;
    EventSystem* system = nullptr;
    TouchInputModule* module = nullptr;
};

// The scripted session of the menu, from the input file as the player reads
// it with --input, through fingers and through the mouse standing in.
TEST_F(TouchScene, ScriptedTouchesFromTheInputFileReachTheButtonsInOrder)
{
    const std::string file = std::string(VELTO_SOURCE_DIR) + "/tests/managed/ui/touch-scene.txt";
    const char* argv[] = {"velto", "--input", file.c_str()};
    struct Case
    {
        const char* name;
        bool touchSupported;
        Lines calls;
    } cases[] = {
        {"fingers",
         true,
         {// A tap on the label reaches the button under it.
          "Play:enter", "Play:down", "Play:up", "Play:click 1", "Play:exit",
          // A press on Quit slides onto Play: no click for either.
          "Quit:enter", "Quit:down", "Quit:exit", "Play:enter", "Quit:up", "Play:exit",
          // Two fingers; the later one lifts first, then the last one down.
          "Play:enter", "Play:down", "Quit:enter", "Quit:down", "Quit:up", "Quit:click 1", "Quit:exit", "Play:up",
          "Play:click 1", "Play:exit"}},
        {"the mouse standing in",
         false,
         {"Play:enter", "Play:down", "Play:up", "Play:click 1", "Play:exit",
          // The kept mouse record still lists Play as hovered.
          "Play:exit", "Quit:enter", "Quit:down", "Quit:exit", "Play:enter", "Quit:up", "Play:exit",
          // The first finger presses Play; the second takes the mouse to
          // their midpoint over the bare panel, and once the lifted one is
          // gone the mouse is back on Play.
          "Play:exit", "Play:enter", "Play:down", "Play:exit", "Play:enter", "Play:up", "Play:click 1", "Play:exit"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Journal().clear();
        SetTouchSupported(c.touchSupported);
        ASSERT_EQ(VE::Input::get_touchSupported(), c.touchSupported);
        ASSERT_EQ(module->UsesMouseAsTouch(), !c.touchSupported);
        EXPECT_EQ(module->IsSupportedOnDevice(), c.touchSupported) << "without touch only a forced module runs";
        module->set_forceModuleActive(!c.touchSupported);
        ParseCommandLine(3, argv);
        ASSERT_TRUE(StartInputReplayFromCommandLine());
        Frames(40);
        EXPECT_TRUE(IsInputReplayFinished());
        EXPECT_EQ(system->get_activeInputModule(), module);
        EXPECT_EQ(Journal(), c.calls);
        EXPECT_EQ(module->IsPointerOverObject(0), false);
        module->set_forceModuleActive(false);
    }
}

// The platform publishes a lifted finger once, in the frame it ends, after
// the touches still down in slot order; the module releases its press then,
// also when it is the last finger down or comes after one that stays.
TEST_F(TouchScene, ALiftedFingerIsReleasedInTheFrameItEndsOnce)
{
    struct Case
    {
        const char* name;
        const char* script;
        int frames;
        Lines calls;
        int recordsLeft;
    } cases[] = {
        {"the last finger down lifts",
         "0 down 1 80 100\n2 up 1\n",
         5,
         {"Play:enter", "Play:down", "Play:up", "Play:click 1", "Play:exit"},
         0},
        {"a tap", "0 tap 1 240 100\n", 4, {"Quit:enter", "Quit:down", "Quit:up", "Quit:click 1", "Quit:exit"}, 0},
        {"the later finger lifts while the earlier stays",
         "0 down 1 80 100\n1 down 2 240 100\n3 up 2\n",
         6,
         {"Play:enter", "Play:down", "Quit:enter", "Quit:down", "Quit:up", "Quit:click 1", "Quit:exit"},
         1},
        {"both lift in one frame",
         "0 down 1 80 100\n0 down 2 240 100\n2 up 1\n2 up 2\n",
         5,
         {"Play:enter", "Play:down", "Quit:enter", "Quit:down", "Play:up", "Play:click 1", "Play:exit", "Quit:up",
          "Quit:click 1", "Quit:exit"},
         0},
        {"a canceled finger",
         "0 down 1 80 100\n2 cancel 1\n",
         5,
         {"Play:enter", "Play:down", "Play:up", "Play:click 1", "Play:exit"},
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Journal().clear();
        Play(c.script, c.frames);
        EXPECT_EQ(Journal(), c.calls);
        EXPECT_EQ(module->PointerTable()->size, c.recordsLeft);
        StopInputReplay();
        CancelInjectedTouches(1000.0);
        Frames(2);
    }
}
} // namespace
