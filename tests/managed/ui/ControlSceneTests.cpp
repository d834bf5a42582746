// A slider, a scroll view, a dropdown and an input field made by the
// standard control factory on one overlay canvas receive scripted touches
// the way the player gets them: the input file of --input played before
// each frame, the shell's keyboard shown when the engine asked for it, the
// platform's touch table advanced, then the player loop, whose script
// update runs the event system and its touch module and whose raycasts go
// through the canvases' graphic raycasters. A finger drags the slider's
// handle; another drags the scroll view's content up; a tap opens the
// dropdown and another picks its third entry; a tap on the input field
// opens the touch keyboard, whose typed text and Done end the edit. The
// values each control ends with and the events it raised are checked.
#include "Classes/UI/Keyboard.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/uikit/InputInjection.h"
#include "Platform/uikit/InputScript.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/ScreenManager.h"
#include "core/log/CommandLine.h"
#include "Runtime/ios/ApplicationEvents.h"
#include "Runtime/ios/InputHost.h"
#include "Runtime/ios/MouseEmulation.h"
#include "Runtime/ios/PlatformUtilities.h"
#include "Runtime/ios/PlayerEntryPoints.h"
#include "Runtime/ios/PlayerInputHost.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/ios/TouchInput.h"
#include "Runtime/player/InputManager.h"
#include "managed/ui/Dropdown.h"
#include "managed/ui/EventSystem.h"
#include "managed/ui/GraphicRaycaster.h"
#include "managed/ui/InputField.h"
#include "managed/ui/ScrollRect.h"
#include "managed/ui/Slider.h"
#include "managed/ui/StandardControlFactory.h"
#include "managed/ui/TouchInputModule.h"
#include "tests/managed/ui/GraphicTestSupport.h"
#include "tests/managed/ui/TextTestSupport.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace controlscene
{
namespace VE = VeltoEngine;

std::vector<VE::Vector2>& ScrollValues()
{
    static std::vector<VE::Vector2> values;
    return values;
}

// Journals what the controls raise: "slider <value>", "dropdown <index>",
// "changed:<text>", "ended:<text>"; the scroll view's positions, raised on
// every frame it moves, are kept apart.
struct ControlNoter : ambrel::Object
{
    static void Slider(float value)
    {
        char s[32];
        std::snprintf(s, sizeof s, "slider %.2f", double(value));
        uitest::Journal().push_back(s);
    }
    static void Scroll(VE::Vector2 value) { ScrollValues().push_back(value); }
    static void Dropdown(int32_t index) { uitest::Journal().push_back("dropdown " + std::to_string(index)); }
    static void Changed(ambrel::String* text) { uitest::Journal().push_back("changed:" + ambrel::StringToUTF8(text)); }
    static void Ended(ambrel::String* text) { uitest::Journal().push_back("ended:" + ambrel::StringToUTF8(text)); }

    static ambrel::Delegate* Action(const char* method, ambrel::Class* argument)
    {
        return VE::Events::NewEventAction(VE::Events::EventActionClass({argument}), nullptr,
                                          VE::UI::DeclaredMethod(VE::ManagedClassOf<ControlNoter>(), method, 1));
    }
};
} // namespace controlscene

AMBREL_MANAGED_NAME(controlscene::ControlNoter, "Tests", "ControlNoter")

AMBREL_REGISTER(UIControlSceneTestClasses)
{
    using namespace ambrel;
    using controlscene::ControlNoter;
    DefineClass<ControlNoter>(uitest::kTestAssembly, "Tests", "ControlNoter")
        .Method<&ControlNoter::Slider>("Slider")
        .Method<&ControlNoter::Scroll>("Scroll")
        .Method<&ControlNoter::Dropdown>("Dropdown")
        .Method<&ControlNoter::Changed>("Changed")
        .Method<&ControlNoter::Ended>("Ended");
}

namespace
{
using namespace VeltoEngine::UI;
using namespace controlscene;
using uitest::Journal;
using VE::RectTransform;
using VE::Vector2;
using Lines = std::vector<std::string>;

ambrel::Class* Corlib(const char* name)
{
    return ambrel::FindClass(ambrel::GetCorlib(), "System", name);
}

std::string Str(ambrel::String* s)
{
    return s == nullptr ? std::string("null") : ambrel::StringToUTF8(s);
}

// The screen's pixels of a device point of the 320 x 480 view.
Vector2 PixelOf(float x, float y)
{
    return Vector2{2.0f * x, 960.0f - 2.0f * y};
}

bool Covers(RectTransform* rect, Vector2 pixel)
{
    auto* corners = static_cast<ambrel::ArrayOf<VE::Vector3>*>(ambrel::NewArray(VE::ManagedClassOf<VE::Vector3>(), 4));
    rect->GetWorldCorners(corners);
    return pixel.x >= (*corners)[0].x && pixel.x <= (*corners)[2].x && pixel.y >= (*corners)[0].y &&
           pixel.y <= (*corners)[2].y;
}

// The controls on a 640 x 960 screen seen through a 320 x 480 view, the
// canvas covering the screen, its centre the origin of the controls'
// places: the slider at (0, 300), the scroll view at (0, 50), the dropdown
// at (0, -151), the input field at (0, -300).
class ControlScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        font = fonts.Dynamic();
        if (font == nullptr)
            GTEST_SKIP() << "DejaVu Sans is missing";
        input = uitest::ClearedInputManager();
        TouchInputModule::SetTouchFeed(nullptr);
        InitTouchInput();
        ResetMouseEmulation();
        InitializeScreenManager();
        SetRenderingSizeFromSurface(640, 960);
        InstallPlayerInputHost();
        view.width = 320.0f;
        view.height = 480.0f;
        GetInputHost().SetMainView(&view);

        canvas = graphics.NewCanvas("Canvas", Vector2{640, 960});
        world.Add<GraphicRaycaster>(canvas);
        VE::GameObject* events = world.NewGameObject("Events");
        system = world.Add<EventSystem>(events);
        module = world.Add<TouchInputModule>(events);

        StandardControlSprites sprites{};
        slider = Place(StandardControlFactory::MakeSlider(sprites), Vector2{0, 300})->GetComponent<Slider>();
        scroll = Place(StandardControlFactory::MakeScrollView(sprites), Vector2{0, 50})->GetComponent<ScrollRect>();
        dropdown = Place(StandardControlFactory::MakeDropdown(sprites), Vector2{0, -151})->GetComponent<Dropdown>();
        field = Place(StandardControlFactory::MakeInputField(sprites), Vector2{0, -300})->GetComponent<InputField>();

        slider->get_onValueChanged()->AddListener(ControlNoter::Action("Slider", Corlib("Single")));
        scroll->get_onValueChanged()->AddListener(ControlNoter::Action("Scroll", VE::ManagedClassOf<Vector2>()));
        dropdown->get_onSelectionChanged()->AddListener(ControlNoter::Action("Dropdown", Corlib("Int32")));
        field->get_onValueChange()->AddListener(ControlNoter::Action("Changed", ambrel::ClassOf<ambrel::String>()));
        field->get_editEnded()->AddListener(ControlNoter::Action("Ended", ambrel::ClassOf<ambrel::String>()));
        Journal().clear();
        ScrollValues().clear();
    }
    void TearDown() override
    {
        StopInputReplay();
        if (input == nullptr)
            return;
        if (field != nullptr && field->m_Keyboard != nullptr)
            field->m_Keyboard->Destroy();
        KeyboardOnScreen::Hide();
        if (field != nullptr && field->m_InputGenerator != nullptr)
        {
            field->m_InputGenerator->Dispose();
            field->m_InputGenerator = nullptr;
        }
        ambrel::ArrayOf<Text*>* texts = canvas->GetComponentsInChildren<Text>(true);
        for (uintptr_t i = 0; i < texts->length; ++i)
            texttest::DisposeGenerators((*texts)[i]);
        GetInputHost().SetMainView(nullptr);
        UninstallPlayerInputHost();
        ShutdownTouchInput();
        const char* none[] = {"velto"};
        ParseCommandLine(1, none);
        input->ResetInput();
        GetCameraManager().Clear();
        Journal().clear();
        ScrollValues().clear();
    }

    // Under the canvas at that place, its texts in the test font.
    VE::GameObject* Place(VE::GameObject* root, Vector2 at)
    {
        auto* rect = root->GetComponent<RectTransform>();
        rect->SetParent(canvas->get_transform(), false);
        rect->set_anchoredPosition(at);
        ambrel::ArrayOf<Text*>* texts = root->GetComponentsInChildren<Text>(true);
        for (uintptr_t i = 0; i < texts->length; ++i)
            (*texts)[i]->set_font(font);
        return root;
    }

    // The player's frame: the keyboard the engine asked for shows, the
    // script's input for this frame lands, the touch table advances, then
    // the player loop runs.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            ShowKeyboardIfRequested();
            EngineBeforeFrame();
            world.Frame(1.0 / 60.0);
        }
    }
    // Up to the given frame of the script (frames count from 0).
    void PlayTo(int frame)
    {
        Frames(frame - played);
        played = frame;
    }

    texttest::TestFonts fonts; // outlives the world: texts leave their fonts first
    uitest::LogRecorder quiet; // the test shaders have no stencil: masks say so
    uitest::UIWorld world;
    graphictest::GraphicScene graphics{world};
    InputManager* input = nullptr;
    InputView view;
    VE::Font* font = nullptr;
    VE::GameObject* canvas = nullptr;
    EventSystem* system = nullptr;
    TouchInputModule* module = nullptr;
    Slider* slider = nullptr;
    ScrollRect* scroll = nullptr;
    Dropdown* dropdown = nullptr;
    InputField* field = nullptr;
    int played = 0;
};

TEST_F(ControlScene, ScriptedTouchesDragScrollChooseAndTypeIntoTheFactoryControls)
{
    const std::string file = std::string(VELTO_SOURCE_DIR) + "/tests/managed/ui/controls-scene.txt";
    const char* argv[] = {"velto", "--input", file.c_str()};
    ParseCommandLine(3, argv);
    ASSERT_TRUE(StartInputReplayFromCommandLine());
    ASSERT_TRUE(Covers(slider->get_knobArea(), PixelOf(125, 90))) << "the first finger lands on the handle";

    // The handle follows the finger from where it was grabbed; the value
    // is raised once for each move.
    PlayTo(10);
    EXPECT_EQ(system->get_activeInputModule(), module);
    EXPECT_NEAR(slider->get_value(), 0.8f, 1e-5f);
    EXPECT_TRUE(Covers(slider->get_knobArea(), PixelOf(181, 90))) << "the handle is under where the finger left";
    EXPECT_EQ(Journal(), (Lines{"slider 0.50", "slider 0.80"}));
    Journal().clear();

    // Dragged up and held till it rests: the content moves with the finger
    // and stays once it lifts; the vertical bar shows where, and the view
    // raised each step.
    PlayTo(70);
    RectTransform* content = scroll->get_content();
    const float moved = content->get_anchoredPosition().y;
    EXPECT_NEAR(moved, 32.0f, 1e-3f) << "the finger's 40 pixels less the 8 before the drag began";
    EXPECT_EQ(scroll->get_velocity().y, 0.0f);
    const float fraction = scroll->get_verticalScrollFraction();
    EXPECT_NEAR(fraction, 1.0f - moved / 100.0f, 1e-4f) << "100 units of the content lie outside the view";
    EXPECT_NEAR(scroll->get_verticalBar()->get_value(), fraction, 1e-4f);
    ASSERT_FALSE(ScrollValues().empty());
    EXPECT_NEAR(ScrollValues().back().y, fraction, 1e-4f);
    for (size_t i = 1; i < ScrollValues().size(); ++i)
        EXPECT_LE(ScrollValues()[i].y, ScrollValues()[i - 1].y) << "only down the content, step " << i;
    EXPECT_TRUE(Journal().empty()) << "nothing else moved";
    ScrollValues().clear();

    // The tap on the caption opens the list; its third entry lies under
    // the second tap.
    PlayTo(95);
    ASSERT_TRUE(VE::EngineObject::op_Implicit(dropdown->m_OpenList));
    ASSERT_EQ(dropdown->m_Entries->size, 3);
    auto* third = static_cast<DropdownEntry*>(ambrel::ListGet(dropdown->m_Entries, 2));
    EXPECT_EQ(Str(third->get_label()->get_text()), "Option C");
    EXPECT_TRUE(Covers(third->get_rectTransform(), PixelOf(150, 349)));
    EXPECT_TRUE(Journal().empty());
    PlayTo(120);
    EXPECT_EQ(dropdown->get_selectedIndex(), 2);
    EXPECT_EQ(Str(dropdown->get_captionLabel()->get_text()), "Option C");
    EXPECT_FALSE(VE::EngineObject::op_Implicit(dropdown->m_OpenList)) << "closed and gone after its fade";
    EXPECT_EQ(Journal(), (Lines{"dropdown 2"}));
    Journal().clear();

    // The tap on the field opens the keyboard; what it types reaches the
    // field in the next late update, and Done ends the edit.
    PlayTo(138);
    EXPECT_TRUE(field->get_isEditing());
    ASSERT_NE(field->m_Keyboard, nullptr);
    EXPECT_TRUE(KeyboardDelegate::Instance()->active()) << "the shell shows the keyboard";
    PlayTo(155);
    EXPECT_TRUE(IsInputReplayFinished());
    EXPECT_FALSE(field->get_isEditing());
    EXPECT_EQ(Str(field->get_text()), "Velto");
    EXPECT_EQ(Str(field->get_textGraphic()->get_text()), "Velto");
    EXPECT_FALSE(field->get_placeholder()->get_enabled());
    EXPECT_EQ(Journal(), (Lines{"changed:Velto", "ended:Velto"}));

    // Nothing else changed on the way.
    EXPECT_NEAR(slider->get_value(), 0.8f, 1e-5f);
    EXPECT_EQ(dropdown->get_selectedIndex(), 2);
    EXPECT_NEAR(scroll->get_verticalScrollFraction(), fraction, 1e-4f);
}
} // namespace
