#include "tests/managed/game/play/BodyTestSupport.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/uikit/InputInjection.h"
#include "Platform/uikit/InputScript.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/ios/InputHost.h"
#include "Runtime/ios/MouseEmulation.h"
#include "Runtime/ios/PlayerEntryPoints.h"
#include "Runtime/ios/PlayerInputHost.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/ios/TouchInput.h"
#include "Runtime/player/InputManager.h"
#include "managed/ui/EventSystem.h"
#include "managed/ui/PhysicsRaycasters.h"
#include "managed/ui/TouchInputModule.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/physics/Physics2DSettings.h"
#include "Runtime/physics/Rigidbody2D.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/TimeManager.h"
#include "managed/game/play/SoundPlayer.h"
#include "managed/game-support/tween/TweenBase.h"
#include "managed/game-support/tween/TweenEngine.h"
#include "tests/Mono/bindings/BindingTestSupport.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"

#include <box2d/box2d.h>
#include <cstdio>

namespace bodytest
{
namespace
{
std::vector<ScriptingImagePtr> gImages;
CommonScriptingClasses gCommon;

// The tween engine as a fresh world finds it: no driver, nothing running.
void ResetTweens()
{
    using Tween::TweenEngine;
    TweenEngine::Cctor();
    if (VE::EngineObject::op_Implicit(TweenEngine::driver))
        VE::EngineObject::DestroyImmediate(TweenEngine::driver->get_gameObject());
    TweenEngine::driver = nullptr;
    while (TweenEngine::runningTweens->size > 0)
        TweenEngine::Remove(static_cast<Tween::TweenBase*>(ambrel::ListGet(TweenEngine::runningTweens, 0)));
}
} // namespace

BodyWorld::BodyWorld()
{
    apitest::StartEngineApi();
    objects_test::EnsureObjectModel();
    {
        // The manager's look-ups of engine classes not built yet log.
        velto::test::ScopedLogCapture quiet(velto::test::ScopedLogCapture::Source::kCallback,
                                            velto::test::ScopedLogCapture::Console::kSilence);
        bindingtest::InstallMonoManager();
    }
    gImages.clear();
    for (const char* name : {"VeltoEngine.dll", "VeltoEngine.UI.dll", "Assembly - GameSupport.dll", "Assembly - Game.dll",
                             "Assembly - PlayTests.dll"})
        if (ScriptingImagePtr image = ScriptingOpenAssembly(GetScriptingDomain(), name))
            gImages.push_back(image);
    SetScriptingManagerTables(&gImages, &gCommon);
    static bool filled = false;
    if (!filled)
    {
        velto::test::ScopedLogCapture quiet(velto::test::ScopedLogCapture::Source::kCallback,
                                            velto::test::ScopedLogCapture::Console::kSilence);
        FillCommonScriptingClasses(gCommon);
        filled = true;
    }
    if (GetTagManagerPtr() == nullptr)
    {
        TagManager* tags = NewObject<TagManager>();
        tags->Reset();
        SetManagerSlot(kTagManagerSlot, tags);
    }
    m_Time = NewObject<TimeManager>();
    m_Time->ResetTime(true);
    m_Time->SetFixedDeltaTime(float(kFrame));
    m_Calls = NewObject<DelayedCallManager>();
    m_Physics = NewObject<Physics2DSettings>();
    m_Physics->Reset();
    SetManagerSlot(kTimeManagerSlot, m_Time);
    SetManagerSlot(kDelayedCallManagerSlot, m_Calls);
    SetManagerSlot(kPhysics2DSettingsSlot, m_Physics);
    m_Physics->ApplyGravity();
    ResetTweens();
    // A sound table without rows: every sound played logs its missing clip.
    auto* table = VE::ScriptableObject::CreateInstance<Game::SoundTable>();
    table->entries = ambrel::NewList(ambrel::ClassOf<Game::SoundEntry>());
    Game::SoundPlayer::soundTable = table;
    // The clock starts where the time manager expects a first frame.
    Frame(kFrame);
}

BodyWorld::~BodyWorld()
{
    ResetTweens();
    if (VE::EngineObject::op_Implicit(Game::SoundPlayer::soundTable))
        VE::EngineObject::DestroyImmediate(Game::SoundPlayer::soundTable);
    Game::SoundPlayer::soundTable = nullptr;
    for (int32_t id : m_Roots)
        if (Object* go = Object::IDToPointer(id))
            DestroyObjectImmediate(go, true);
    GetCameraManager().Clear();
    ambrel::CollectGarbage();
    ambrel::WaitForPendingFinalizers();
    m_Calls->ClearAll();
    SetManagerSlot(kTimeManagerSlot, nullptr);
    SetManagerSlot(kDelayedCallManagerSlot, nullptr);
    SetManagerSlot(kPhysics2DSettingsSlot, nullptr);
    DestroySingleObject(m_Calls);
    DestroySingleObject(m_Time);
    DestroySingleObject(m_Physics);
    SetScriptingManagerTables(nullptr, nullptr);
}

void BodyWorld::Frame(double dt)
{
    m_Clock.Advance(dt);
    PlayerLoop();
}

void BodyWorld::Frames(int count)
{
    for (int i = 0; i < count; ++i)
        Frame();
}

VE::GameObject* BodyWorld::NewGameObject(const char* name, VE::GameObject* parent)
{
    auto* go = static_cast<VE::GameObject*>(ambrel::NewObject(VE::ManagedClassOf<VE::GameObject>()));
    go->CtorWithName(ambrel::NewString(name));
    if (parent != nullptr)
        go->get_transform()->SetParent(parent->get_transform(), false);
    else
        m_Roots.push_back(go->m_InstanceID);
    return go;
}

void BodyWorld::SetPosition(VE::GameObject* go, float x, float y, float z)
{
    NativeOf<Velto::GameObject>(go).GetTransform().SetPosition(Vector3f(x, y, z));
}

VE::Rigidbody2D* BodyWorld::NewBall(VE::GameObject* go, float x, float y, float radius)
{
    SetPosition(go, x, y);
    auto* body = Add<VE::Rigidbody2D>(go);
    auto* circle = Add<VE::CircleCollider2D>(go);
    circle->set_radius(radius);
    return body;
}

VE::GameObject* BodyWorld::NewWall(const char* name, float x, float y, float width, float height)
{
    VE::GameObject* go = NewGameObject(name);
    SetPosition(go, x, y);
    Velto::Component* box = AddComponent(NativeOf<Velto::GameObject>(go), kClassBoxCollider2D, nullptr, nullptr);
    static_cast<BoxCollider2D*>(box)->SetSize(Vector2f(width, height));
    return go;
}

float BodyWorld::MassOf(VE::Rigidbody2D* body)
{
    return NativeOf<Rigidbody2D>(body).GetBody()->GetMass();
}

VE::Camera* BodyWorld::NewCamera(VE::GameObject* go)
{
    auto* camera = Add<VE::Camera>(go);
    ::Camera& native = NativeOf<::Camera>(camera);
    native.SetOrthographic(true);
    native.SetOrthographicSize(5.0f);
    SetPosition(go, 0.0f, 0.0f, -10.0f);
    return camera;
}

TouchRig::TouchRig(BodyWorld& w) : world(w)
{
    m_Input = static_cast<InputManager*>(GetGlobalManagerPointer(kInputManagerSlot));
    if (m_Input == nullptr)
    {
        m_Input = NewObject<InputManager>();
        m_Input->Reset();
        SetManagerSlot(kInputManagerSlot, m_Input);
    }
    m_Input->ResetInput();
    VE::UI::TouchInputModule::SetTouchFeed(nullptr);
    InitTouchInput();
    ResetMouseEmulation();
    InitializeScreenManager();
    SetRenderingSizeFromSurface(640, 960);
    InstallPlayerInputHost();
    m_View.width = 320.0f;
    m_View.height = 480.0f;
    GetInputHost().SetMainView(&m_View);

    VE::GameObject* events = world.NewGameObject("Events");
    system = world.Add<VE::UI::EventSystem>(events);
    module = world.Add<VE::UI::TouchInputModule>(events);
    VE::GameObject* eye = world.NewGameObject("Eye");
    camera = world.NewCamera(eye);
    raycaster = world.Add<VE::UI::Physics2DRaycaster>(eye);
}

TouchRig::~TouchRig()
{
    StopInputReplay();
    CancelInjectedTouches(1000.0);
    GetInputHost().SetMainView(nullptr);
    UninstallPlayerInputHost();
    ShutdownTouchInput();
    m_Input->ResetInput();
}

std::string TouchRig::Point(float x, float y)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g %g", 48.0f * x + 160.0f, 240.0f - 48.0f * y);
    return text;
}

void TouchRig::Play(const std::string& script, int frames)
{
    std::string errors;
    ASSERT_TRUE(StartInputReplay(script, errors)) << errors;
    for (int i = 0; i < frames; ++i)
    {
        EngineBeforeFrame();
        world.Frame();
    }
    EXPECT_TRUE(IsInputReplayFinished());
}
} // namespace bodytest
