/*
 * Builds the canvas, event system and simulated mouse that scrollbar and scroll view tests run on,
 * and records the values their events send. A test places rects through the scene, sets mouse
 * state and then runs a frame, in which the input module turns that state into pointer events.
 * Listeners made here append each value as text to one shared list, which the scene empties when
 * it is built and destroyed.
 */
#include "tests/managed/ui/ScrollTestSupport.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/player/InputManager.h"
#include "managed/ui/GraphicRaycaster.h"
#include "managed/ui/Image.h"

#include <cstdio>

namespace scrolltest
{
std::vector<std::string>& Received()
{
    // One list serves all listeners, so lines from several controls mix in the order they were
    // sent.
    static std::vector<std::string> received;
    return received;
}

// The sign survives rounding: -0.001 gives "-0.00", which does not equal the text of 0.
std::string Text(Vector2 v)
{
    char s[64];
    std::snprintf(s, sizeof s, "(%.2f %.2f)", double(v.x), double(v.y));
    return s;
}

void ValueListener::OnFloat(float value)
{
    char s[32];
    std::snprintf(s, sizeof s, "%.2f", double(value));
    Received().push_back(s);
}

void ValueListener::OnVector(VE::Vector2 value)
{
    Received().push_back(Text(value));
}

namespace
{
// Every call creates a new target object. The argument class has to match the parameter of the
// named handler, Single for OnFloat and Vector2 for OnVector.
ambrel::Delegate* Listener(const char* method, ambrel::Class* argument)
{
    auto* target = static_cast<ValueListener*>(ambrel::NewObject(VE::ManagedClassOf<ValueListener>()));
    return VE::Events::NewEventAction(VE::Events::EventActionClass({argument}), target,
                                      DeclaredMethod(target->klass, method, 1));
}
} // namespace

ambrel::Delegate* ValueListener::Float()
{
    return Listener("OnFloat", ambrel::FindClass(ambrel::GetCorlib(), "System", "Single"));
}

ambrel::Delegate* ValueListener::Vector()
{
    return Listener("OnVector", VE::ManagedClassOf<VE::Vector2>());
}

PointerScene::PointerScene(uitest::UIWorld& world, Vector2 screen) : m_World(world), m_Graphics(world)
{
    InitializeScreenManager();
    SetRenderingSizeFromSurface(int(screen.x), int(screen.y));
    input = uitest::ClearedInputManager();
    // Emptied first so that the default axes are not added to ones already there.
    input->GetAxes().clear();
    input->MakeDefaultAxes();
    canvas = m_Graphics.NewCanvas("Canvas", screen);
    world.Add<GraphicRaycaster>(canvas);
    VE::GameObject* events = world.NewGameObject("Events");
    system = world.Add<EventSystem>(events);
    module = world.Add<StandaloneInputModule>(events);
    module->set_forceModuleActive(true); // no mouse is present here
    Received().clear();
}

// The input manager and camera manager outlive the scene, so held keys, axes and cameras are
// cleared for the next test.
PointerScene::~PointerScene()
{
    input->ResetInput();
    input->GetAxes().clear();
    GetCameraManager().Clear();
    Received().clear();
}

VE::GameObject* PointerScene::NewRect(const char* name, VE::GameObject* parent, Vector2 size, Vector2 position)
{
    return m_Graphics.NewUIObject(name, parent != nullptr ? parent : canvas, size, position);
}

VE::GameObject* PointerScene::NewImageRect(const char* name, VE::GameObject* parent, Vector2 size, Vector2 position)
{
    VE::GameObject* go = NewRect(name, parent, size, position);
    m_World.Add<Image>(go);
    return go;
}

Scrollbar* PointerScene::NewScrollbar(const char* name, VE::GameObject* parent, Vector2 size,
                                      ScrollbarDirection direction, Vector2 position)
{
    VE::GameObject* go = NewImageRect(name, parent, size, position);
    // With no size of its own the handle is exactly as large as its anchors span: a 0.2 share of a
    // 200 track gives 40.
    VE::GameObject* handle = NewImageRect((std::string(name) + " Handle").c_str(), go, Vector2{0, 0});
    auto* bar = m_World.Add<Scrollbar>(go);
    bar->set_direction(direction);
    bar->set_knobArea(handle->GetComponent<VE::RectTransform>());
    bar->set_tintTarget(handle->GetComponent<Graphic>());
    return bar;
}

void PointerScene::MouseTo(Vector2 at)
{
    input->mousePositionX = at.x;
    input->mousePositionY = at.y;
}

void PointerScene::Press()
{
    // The button stays down over later frames until Release, which is how drags and holds are
    // made.
    input->SetKeyState(kMouseButtonKey, true);
}

void PointerScene::Release()
{
    input->SetKeyState(kMouseButtonKey, false);
}

void PointerScene::Frame(double dt)
{
    m_World.Frame(dt);
}
} // namespace scrolltest

AMBREL_REGISTER(UIScrollTestClasses)
{
    using namespace ambrel;
    using scrolltest::ValueListener;
    // The method names registered here are the strings Listener looks up, so both must change
    // together.
    DefineClass<ValueListener>(uitest::kTestAssembly, "Tests", "ScrollValueListener")
        .Method<&ValueListener::OnFloat>("OnFloat")
        .Method<&ValueListener::OnVector>("OnVector");
}
