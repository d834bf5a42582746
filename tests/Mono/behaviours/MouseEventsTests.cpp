// Mouse messages to scripts: the pointer and the primary button driven frame
// by frame over overlapping 2D colliders seen by two cameras; the receivers
// journal what they get, in order.
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/physics/physics3d/Colliders.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/textures/RenderTexture.h"
#include "managed/engine-api/MouseEvents.h"
#include "tests/Mono/behaviours/ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace scripttest
{
struct MouseReceiver : VeltoEngine::MonoBehaviour
{
    void OnMouseDown() { Note(m_InstanceID, "Down"); }
    void OnMouseDrag() { Note(m_InstanceID, "Drag"); }
    void OnMouseUp() { Note(m_InstanceID, "Up"); }
    void OnClicked() { Note(m_InstanceID, "UpAsButton"); }
    void OnMouseEnter() { Note(m_InstanceID, "Enter"); }
    void OnMouseOver() { Note(m_InstanceID, "Over"); }
    void OnMouseExit() { Note(m_InstanceID, "Exit"); }
};
} // namespace scripttest

AMBREL_MANAGED_NAME(scripttest::MouseReceiver, "Tests", "MouseReceiver")

AMBREL_REGISTER(MouseReceiverTestClass)
{
    using scripttest::MouseReceiver;
    ambrel::DefineClass<MouseReceiver>("Assembly - Tests.dll", "Tests", "MouseReceiver")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&MouseReceiver::OnMouseDown>("OnMouseDown")
        .Method<&MouseReceiver::OnMouseDrag>("OnMouseDrag")
        .Method<&MouseReceiver::OnMouseUp>("OnMouseUp")
        .Method<&MouseReceiver::OnClicked>("OnClicked")
        .Method<&MouseReceiver::OnMouseEnter>("OnMouseEnter")
        .Method<&MouseReceiver::OnMouseOver>("OnMouseOver")
        .Method<&MouseReceiver::OnMouseExit>("OnMouseExit");
}

namespace
{
using namespace scripttest;
namespace VE = VeltoEngine;

// Two orthographic cameras over the same view of a 200 x 100 screen (10
// pixels a unit, x = 0 at pixel 100): "Low" (layer 8, x -2..2) seen by the
// first, "High" (layer 9, x 0..2, over Low) by the second, which clears only
// depth and so keeps the first camera's answer where it sees nothing.
class MouseEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeScreenManager();
        SetRenderingSizeFromSurface(200, 100);
        GetCameraManager().Clear();
        m_Input = static_cast<InputManager*>(GetGlobalManagerPointer(kInputManagerSlot));
        if (m_Input == nullptr)
        {
            m_Input = NewObject<InputManager>();
            m_Input->Reset();
            SetManagerSlot(kInputManagerSlot, m_Input);
            m_OwnsInput = true;
        }
        m_Input->ResetInput();
        VE::SendMouseEvents::Cctor();
        // Wrappers of the cameras and game objects come from the scripting
        // manager's class map.
        m_Manager = NewObject<MonoManager>();
        m_Manager->GetAssemblyNames() = {"VeltoEngine.dll", "Assembly - Tests.dll"};
        m_Manager->PostLoad(kPostLoadFromFile);
        SetManagerSlot(kMonoManagerSlot, m_Manager);

        first = &MakeCamera("First", 0.0f, kClearSolidColor, 1u << 8);
        second = &MakeCamera("Second", 1.0f, kClearDepthOnly, 1u << 9);
        low = &MakeBox("Low", 8, 0.0f, 4.0f);
        high = &MakeBox("High", 9, 1.0f, 2.0f);
        Journal().clear();
    }
    void TearDown() override
    {
        for (Velto::GameObject* go : m_Cameras)
            DestroyObjectImmediate(go, true);
        GetCameraManager().Clear();
        SetManagerSlot(kMonoManagerSlot, nullptr);
        DestroySingleObject(m_Manager);
        if (m_OwnsInput)
        {
            SetManagerSlot(kInputManagerSlot, nullptr);
            DestroySingleObject(m_Input);
        }
    }
    Camera& MakeCamera(const char* name, float depth, uint32_t clearFlags, uint32_t cullingMask)
    {
        Velto::GameObject& go = CreateGameObject(name, "Transform", "Camera", nullptr);
        go.GetTransform().SetPosition(Vector3f(0, 0, -10));
        m_Cameras.push_back(&go);
        auto& camera = *static_cast<Camera*>(go.FindComponentExact(kClassCamera));
        camera.SetOrthographic(true);
        camera.SetOrthographicSize(5.0f);
        camera.SetDepth(depth);
        camera.SetClearFlags(clearFlags);
        camera.SetCullingMask(cullingMask);
        return camera;
    }
    Velto::GameObject& MakeBox(const char* name, int layer, float x, float size)
    {
        Velto::GameObject& go = m_World.NewGameObject(name);
        go.GetTransform().SetPosition(Vector3f(x, 0, 0));
        go.SetLayer(layer);
        static_cast<BoxCollider2D*>(AddComponent(go, kClassBoxCollider2D, nullptr, nullptr))
            ->SetSize(Vector2f(size, size));
        m_World.AddScript(go, "MouseReceiver", Plan{name, {}});
        return go;
    }
    // One frame: the pointer at world x, the button as given; the messages
    // it sent.
    std::vector<std::string> Frame(float worldX, bool pressed, bool skipTextureCameras = true)
    {
        Journal().clear();
        m_Input->mousePositionX = 100.0f + worldX * 10.0f;
        m_Input->mousePositionY = 50.0f;
        m_Input->SetKeyState(kMouseButtonKey, pressed);
        VE::SendMouseEvents::DoSendMouseEvents(skipTextureCameras ? 1 : 0);
        m_Input->InputEndFrame();
        return Journal();
    }
    using Lines = std::vector<std::string>;

    ScriptWorld m_World;
    InputManager* m_Input = nullptr;
    MonoManager* m_Manager = nullptr;
    bool m_OwnsInput = false;
    std::vector<Velto::GameObject*> m_Cameras;
    Camera* first = nullptr;
    Camera* second = nullptr;
    Velto::GameObject* low = nullptr;
    Velto::GameObject* high = nullptr;
};

constexpr float kNothing = 8.0f, kLowOnly = -1.0f, kBoth = 1.0f;

TEST_F(MouseEvents, SevenMessagesInOrderToTheirReceivers)
{
    struct Step
    {
        const char* what;
        float x;
        bool pressed;
        Lines expected;
    };
    const Step steps[] = {
        {"nothing under the pointer", kNothing, false, {}},
        {"the first camera's answer stays where the second sees nothing", kLowOnly, false, {"Low:Enter", "Low:Over"}},
        {"press", kLowOnly, true, {"Low:Down", "Low:Over"}},
        {"drag onto the later camera's object", kBoth, true, {"Low:Drag", "Low:Exit", "High:Enter", "High:Over"}},
        {"release elsewhere: only up, to the pressed object", kBoth, false, {"Low:Up", "High:Over"}},
        {"press again", kBoth, true, {"High:Down", "High:Over"}},
        {"hold", kBoth, true, {"High:Drag", "High:Over"}},
        {"release on it: up as button before up", kBoth, false, {"High:UpAsButton", "High:Up", "High:Over"}},
        {"leave", kNothing, false, {"High:Exit"}},
        {"quiet", kNothing, false, {}},
    };
    for (const Step& s : steps)
        EXPECT_EQ(Frame(s.x, s.pressed), s.expected) << s.what;
}

TEST_F(MouseEvents, A3DColliderUnderThePointerGetsThemToo)
{
    Velto::GameObject& ball = m_World.NewGameObject("Ball");
    ball.GetTransform().SetPosition(Vector3f(-4, 0, 0));
    ball.SetLayer(8);
    static_cast<SphereCollider*>(AddComponent(ball, kClassSphereCollider, nullptr, nullptr))->PostLoad(0);
    m_World.AddScript(ball, "MouseReceiver", Plan{"Ball", {}});
    EXPECT_EQ(Frame(-4, false), (Lines{"Ball:Enter", "Ball:Over"}));
    EXPECT_EQ(Frame(-4, true), (Lines{"Ball:Down", "Ball:Over"}));
    EXPECT_EQ(Frame(-4, false), (Lines{"Ball:UpAsButton", "Ball:Up", "Ball:Over"}));
    EXPECT_EQ(Frame(kNothing, false), (Lines{"Ball:Exit"}));
    DestroyObjectImmediate(&ball, true);
}

TEST_F(MouseEvents, AFrameWithTheMouseUsedFindsNothing)
{
    Frame(kBoth, false);
    Frame(kBoth, true);
    VE::SendMouseEvents::SetMouseMoved();
    EXPECT_EQ(Frame(kBoth, true), (Lines{"High:Drag", "High:Exit"})) << "hover ends, the press goes on";
    EXPECT_EQ(Frame(kBoth, true), (Lines{"High:Drag", "High:Enter", "High:Over"})) << "one frame only";
    VE::SendMouseEvents::SetMouseMoved();
    EXPECT_EQ(Frame(kBoth, false), (Lines{"High:Up", "High:Exit"}));
}

TEST_F(MouseEvents, CamerasThatSeeNothingOrRenderIntoTextures)
{
    // A solid-colour camera that finds nothing clears the slot: with the
    // second camera clearing too, Low is no longer kept.
    second->SetClearFlags(kClearSolidColor);
    EXPECT_EQ(Frame(kLowOnly, false), Lines{}) << "the later camera's miss decides";
    second->SetClearFlags(kClearDepthOnly);
    EXPECT_EQ(Frame(kLowOnly, false), (Lines{"Low:Enter", "Low:Over"}));

    // The first camera renders into a 400 x 100 texture: skipped while the
    // engine says so, otherwise it looks through the texture's own pixels
    // (aspect 4, 20 units each side): pixel 90 is world x -11 there, pixel
    // 190 (the screen's x 9) is world x -1, over Low.
    RenderTexture* target = NewObject<RenderTexture>();
    target->Reset();
    target->SetWidth(400);
    target->SetHeight(100);
    first->SetTargetTexture(target->GetInstanceID());
    ASSERT_EQ(first->GetScreenViewportRect(), Rectf(0, 0, 400, 100));
    EXPECT_EQ(Frame(kLowOnly, false, true), (Lines{"Low:Exit"}));
    EXPECT_EQ(Frame(kLowOnly, false, false), Lines{}) << "screen pixels are not the texture's";
    EXPECT_EQ(Frame(9.0f, false, false), (Lines{"Low:Enter", "Low:Over"}));
    EXPECT_EQ(Frame(9.0f, false, true), (Lines{"Low:Exit"}));
    first->SetTargetTexture(0);
    DestroySingleObject(target);
    EXPECT_EQ(Frame(kLowOnly, false), (Lines{"Low:Enter", "Low:Over"})) << "back on the screen";

    // Nothing under the pointer outside the cameras' pixels.
    Journal().clear();
    m_Input->mousePositionX = 500.0f;
    VE::SendMouseEvents::DoSendMouseEvents(1);
    EXPECT_EQ(Journal(), (Lines{"Low:Exit"}));
}
} // namespace
