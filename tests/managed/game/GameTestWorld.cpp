#include "tests/managed/game/GameTestWorld.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/uikit/InputInjection.h"
#include "Platform/uikit/InputScript.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/animation/director/Director.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/ios/InputHost.h"
#include "Runtime/ios/MouseEmulation.h"
#include "Runtime/ios/PlayerInputHost.h"
#include "Runtime/ios/PlayerPrefs.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/ios/TouchInput.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/physics/Physics2DSettings.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/ResourceManager.h"
#include "Runtime/player/TimeManager.h"
#include "managed/game-support/tween/TweenBase.h"
#include "managed/game-support/tween/TweenEngine.h"
#include "managed/ui/TouchInputModule.h"
#include "tests/bindings/BindingTestSupport.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"

#include <cstdio>
#include <map>
#include <unistd.h>

namespace gameworld
{
namespace
{
// The common classes are filled once per set of assemblies, from that set's
// images (set as the manager's tables before the fill).
void SetTables(std::vector<ScriptingImagePtr>& images, const std::vector<const char*>& assemblies)
{
    static std::map<std::string, CommonScriptingClasses> tables;
    std::string key;
    for (const char* name : assemblies)
        key.append(name).push_back('|');
    auto [it, added] = tables.try_emplace(key);
    SetScriptingManagerTables(&images, &it->second);
    if (added)
    {
        velto::test::ScopedLogCapture quiet(velto::test::ScopedLogCapture::Source::kCallback,
                                            velto::test::ScopedLogCapture::Console::kSilence);
        FillCommonScriptingClasses(it->second);
    }
}
} // namespace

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

std::string NameOf(VE::EngineObject* object)
{
    if (object == nullptr)
        return "null";
    if (!VE::EngineObject::op_Implicit(object))
        return "destroyed";
    return ambrel::StringToUTF8(object->get_name());
}

GameTestWorld::GameTestWorld(WorldOptions options) : m_Options(std::move(options))
{
    apitest::StartEngineApi();
    objects_test::EnsureObjectModel();
    {
        // The manager's look-ups of engine classes not built yet log.
        velto::test::ScopedLogCapture quiet(velto::test::ScopedLogCapture::Source::kCallback,
                                            velto::test::ScopedLogCapture::Console::kSilence);
        bindingtest::InstallMonoManager();
    }
    m_Images.push_back(ScriptingOpenAssembly(GetScriptingDomain(), "VeltoEngine.dll"));
    for (const char* name : m_Options.assemblies)
        if (ScriptingImagePtr image = ScriptingOpenAssembly(GetScriptingDomain(), name))
            m_Images.push_back(image);
    SetTables(m_Images, m_Options.assemblies);
    if (GetTagManagerPtr() == nullptr)
    {
        TagManager* tags = NewObject<TagManager>();
        tags->Reset();
        SetManagerSlot(kTagManagerSlot, tags);
    }
    if (m_Options.resources && GetResourceManagerPtr() == nullptr)
        SetManagerSlot(kResourceManagerSlot, NewObject<ResourceManager>());
    m_Time = NewObject<TimeManager>();
    m_Time->ResetTime(true);
    if (m_Options.fixedDeltaTime > 0.0f)
        m_Time->SetFixedDeltaTime(m_Options.fixedDeltaTime);
    m_Calls = NewObject<DelayedCallManager>();
    SetManagerSlot(kTimeManagerSlot, m_Time);
    SetManagerSlot(kDelayedCallManagerSlot, m_Calls);
    if (m_Options.physics2D)
    {
        m_Physics = NewObject<Physics2DSettings>();
        m_Physics->Reset();
        SetManagerSlot(kPhysics2DSettingsSlot, m_Physics);
        m_Physics->ApplyGravity();
    }
    if (m_Options.director)
        StartDirector();
    if (m_Options.prefsName != nullptr)
    {
        m_PrefsPath = testing::TempDir() + m_Options.prefsName + "-prefs-" + std::to_string(::getpid()) + ".txt";
        PlayerPrefs::SetStorePath(m_PrefsPath);
        PlayerPrefs::DeleteAll();
    }
    if (m_Options.resetStatics)
        m_Options.resetStatics();
    if (m_Options.resetTweens)
        ResetTweens();
}

GameTestWorld::~GameTestWorld()
{
    if (m_Options.resetTweens)
        ResetTweens();
    DestroyRoots();
    if (m_Options.clearCameras)
        GetCameraManager().Clear();
    for (int32_t id : m_Assets)
        if (Object* asset = Object::IDToPointer(id))
            DestroySingleObject(asset);
    if (m_Options.collectAtEnd)
    {
        ambrel::CollectGarbage();
        ambrel::WaitForPendingFinalizers();
    }
    m_Calls->ClearAll();
    SetManagerSlot(kTimeManagerSlot, nullptr);
    SetManagerSlot(kDelayedCallManagerSlot, nullptr);
    DestroySingleObject(m_Calls);
    DestroySingleObject(m_Time);
    if (m_Physics != nullptr)
    {
        SetManagerSlot(kPhysics2DSettingsSlot, nullptr);
        DestroySingleObject(m_Physics);
    }
    SetScriptingManagerTables(nullptr, nullptr);
    if (m_Options.prefsName != nullptr)
    {
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetStorePath(std::string());
        std::remove(m_PrefsPath.c_str());
    }
    if (m_Options.resetStatics)
        m_Options.resetStatics();
}

void GameTestWorld::DestroyRoots()
{
    for (int32_t id : m_Roots)
        if (Object* go = Object::IDToPointer(id))
            DestroyObjectImmediate(go, true);
    m_Roots.clear();
}

void GameTestWorld::Frame(double dt)
{
    clock.Advance(dt);
    PlayerLoop();
}

void GameTestWorld::Frames(int count, double dt)
{
    for (int i = 0; i < count; ++i)
        Frame(dt);
}

VE::GameObject* GameTestWorld::NewGameObject(const char* name, VE::GameObject* parent)
{
    auto* go = VE::New<VE::GameObject, &VE::GameObject::CtorWithName>(ambrel::NewString(name));
    if (parent != nullptr)
        go->get_transform()->SetParent(parent->get_transform(), false);
    else
        m_Roots.push_back(go->m_InstanceID);
    return go;
}

void GameTestWorld::Own(VE::GameObject* root)
{
    m_Roots.push_back(root->m_InstanceID);
}

void GameTestWorld::SetPosition(VE::GameObject* go, float x, float y, float z)
{
    NativeOf<Velto::GameObject>(go).GetTransform().SetPosition(Vector3f(x, y, z));
}

VE::Camera* GameTestWorld::NewCamera(VE::GameObject* go)
{
    auto* camera = Add<VE::Camera>(go);
    ::Camera& native = NativeOf<::Camera>(camera);
    native.SetOrthographic(true);
    native.SetOrthographicSize(5.0f);
    SetPosition(go, 0.0f, 0.0f, -10.0f);
    return camera;
}

void GameTestWorld::AddTextResource(std::string path, const std::string& text)
{
    for (char& c : path)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    ::TextAsset* asset = NewObject<::TextAsset>();
    asset->SetScriptText(EngineString(text.c_str()));
    GetResourceManagerPtr()->AddResource(path.c_str(), PPtr<Object>(asset));
    m_Assets.push_back(asset->GetInstanceID());
}

TouchScreen::TouchScreen()
{
    m_Input = ResetInputManager();
    VE::UI::TouchInputModule::SetTouchFeed(nullptr);
    InitTouchInput();
    ResetMouseEmulation();
    InitializeScreenManager();
    SetRenderingSizeFromSurface(640, 960);
    InstallPlayerInputHost();
    m_View.width = 320.0f;
    m_View.height = 480.0f;
    GetInputHost().SetMainView(&m_View);
}

TouchScreen::~TouchScreen()
{
    StopInputReplay();
    CancelInjectedTouches(1000.0);
    GetInputHost().SetMainView(nullptr);
    UninstallPlayerInputHost();
    ShutdownTouchInput();
    m_Input->ResetInput();
}

InputManager* ResetInputManager()
{
    auto* input = static_cast<InputManager*>(GetGlobalManagerPointer(kInputManagerSlot));
    if (input == nullptr)
    {
        input = NewObject<InputManager>();
        input->Reset();
        SetManagerSlot(kInputManagerSlot, input);
    }
    input->ResetInput();
    return input;
}

BuildSettings* ResetBuildSettings()
{
    auto* build = static_cast<BuildSettings*>(GetGlobalManagerPointer(kBuildSettingsSlot));
    if (build == nullptr)
    {
        build = NewObject<BuildSettings>();
        SetManagerSlot(kBuildSettingsSlot, build);
    }
    build->isDebugBuild = false;
    return build;
}

Mesh* NewTwoShapeMesh()
{
    Mesh* mesh = NewObject<Mesh>();
    const Vector3f p[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    mesh->SetVertices(p, 3);
    const uint32_t tri[3] = {0, 1, 2};
    mesh->SetIndices(tri, 3, 0, kMeshTopologyTriangles, 0);
    BlendShapeData& shapes = mesh->GetBlendShapeData();
    for (const char* name : {"First", "Second"})
    {
        shapes.shapes.push_back(MeshBlendShape{0, 1, false, false});
        shapes.fullWeights.push_back(100.0f);
        shapes.channels.push_back(MeshBlendShapeChannel{name, 0, int32_t(shapes.channels.size()), 1});
    }
    BlendShapeVertex d;
    d.vertex = Vector3f(0, 0, 1);
    d.index = 2;
    shapes.vertices.push_back(d);
    return mesh;
}
} // namespace gameworld
