/*
 * Builds a small engine around scripts and takes it down again. The constructor starts the
 * runtime, opens the assemblies, points the scripting manager at their images and then fills the
 * manager slots that frames and scripts use. Each frame moves the clock and runs the player loop
 * once. Objects and assets are remembered by instance ID, so the destructor can pass over those
 * already gone; it destroys them before it empties the time, call and physics slots. Slots and
 * script tables are process-wide, so worlds follow one another rather than overlap.
 */
#include "tools/playworld/PlayWorld.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/animation/director/Director.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "core/log/LogAssert.h"
#include "Runtime/ios/PlayerPrefs.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/physics/Physics2DSettings.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/ResourceManager.h"
#include "Runtime/player/TimeManager.h"
#include "managed/game-support/tween/TweenBase.h"
#include "managed/game-support/tween/TweenEngine.h"
#include "tools/playworld/Engine.h"
#include "tools/playworld/LogCapture.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace playworld
{
namespace
{
// The common classes are filled once per set of assemblies, from that set's
// images (set as the manager's tables before the fill).
void SetTables(std::vector<ScriptingImagePtr>& images, const std::vector<const char*>& assemblies)
{
    // Kept for the whole process, so a later world with the same list skips the fill. A map's
    // elements do not move on insertion, so the address handed to the manager holds as more sets
    // are added. The key keeps the order: "A.dll" then "B.dll" gives "A.dll|B.dll|", a different
    // table from the reverse.
    static std::map<std::string, CommonScriptingClasses> tables;
    std::string key;
    for (const char* name : assemblies)
        key.append(name).push_back('|');
    auto [it, added] = tables.try_emplace(key);
    SetScriptingManagerTables(&images, &it->second);
    if (added)
    {
        LogCapture quiet;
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
    // Index 0 is read anew on each pass because Remove shortens the list; stepping an index would
    // skip tweens.
    while (TweenEngine::runningTweens->size > 0)
        TweenEngine::Remove(static_cast<Tween::TweenBase*>(ambrel::ListGet(TweenEngine::runningTweens, 0)));
}

PlayWorld::PlayWorld(WorldOptions options) : m_Options(std::move(options))
{
    std::string error;
    if (!StartScripting(error))
        ErrorString("the playing world's scripting runtime did not start: " + error);
    StartObjectModel();
    {
        // The manager's look-ups of engine classes not built yet log.
        LogCapture quiet;
        InstallMonoManager();
    }
    m_Images.push_back(ScriptingOpenAssembly(GetScriptingDomain(), "VeltoEngine.dll"));
    for (const char* name : m_Options.assemblies)
        if (ScriptingImagePtr image = ScriptingOpenAssembly(GetScriptingDomain(), name))
            m_Images.push_back(image);
    // The manager gets the address of m_Images, so the vector is complete by now and the
    // destructor clears the tables before it dies.
    SetTables(m_Images, m_Options.assemblies);
    // The destructor leaves this manager in its slot, so the next world finds it and makes no
    // second one.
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
        m_PrefsPath = (std::filesystem::temp_directory_path() / m_Options.prefsName).string() + "-prefs-" +
                      std::to_string(::getpid()) + ".txt";
        PlayerPrefs::SetStorePath(m_PrefsPath);
        PlayerPrefs::DeleteAll();
    }
    if (m_Options.resetStatics)
        m_Options.resetStatics();
    if (m_Options.resetTweens)
        ResetTweens();
}

PlayWorld::~PlayWorld()
{
    // Comes first, while the driver's object and the running tweens are still there to be removed.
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
        // Finalizers run here while the managers and script tables are still in place.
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
        // Emptied while the path still points at this world's file; after the path is reset the
        // call would clear another store.
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetStorePath(std::string());
        std::remove(m_PrefsPath.c_str());
    }
    if (m_Options.resetStatics)
        m_Options.resetStatics();
}

void PlayWorld::DestroyRoots()
{
    for (int32_t id : m_Roots)
        if (Object* go = Object::IDToPointer(id))
            DestroyObjectImmediate(go, true);
    m_Roots.clear();
}

void PlayWorld::Frame(double dt)
{
    clock.Advance(dt);
    PlayerLoop();
}

void PlayWorld::Frames(int count, double dt)
{
    // Frames(3, 0.02) is three loops of 0.02 s, not one of 0.06 s, so per-frame script code runs
    // three times.
    for (int i = 0; i < count; ++i)
        Frame(dt);
}

VE::GameObject* PlayWorld::NewGameObject(const char* name, VE::GameObject* parent)
{
    auto* go = VE::New<VE::GameObject, &VE::GameObject::CtorWithName>(ambrel::NewString(name));
    // Only roots are recorded; a child goes when its parent is destroyed.
    if (parent != nullptr)
        go->get_transform()->SetParent(parent->get_transform(), false);
    else
        m_Roots.push_back(go->m_InstanceID);
    return go;
}

void PlayWorld::Own(VE::GameObject* root)
{
    m_Roots.push_back(root->m_InstanceID);
}

void PlayWorld::SetPosition(VE::GameObject* go, float x, float y, float z)
{
    NativeOf<Velto::GameObject>(go).GetTransform().SetPosition(Vector3f(x, y, z));
}

VE::Camera* PlayWorld::NewCamera(VE::GameObject* go)
{
    auto* camera = Add<VE::Camera>(go);
    ::Camera& native = NativeOf<::Camera>(camera);
    native.SetOrthographic(true);
    native.SetOrthographicSize(5.0f);
    // Overrides any position set before, so a camera placed elsewhere has to be moved after this
    // call.
    SetPosition(go, 0.0f, 0.0f, -10.0f);
    return camera;
}

// Needs a resource manager, from WorldOptions::resources or set earlier. Only ASCII capitals are
// lowered: "Levels/One" is stored as "levels/one".
void PlayWorld::AddTextResource(std::string path, const std::string& text)
{
    for (char& c : path)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    ::TextAsset* asset = NewObject<::TextAsset>();
    asset->SetScriptText(EngineString(text.c_str()));
    GetResourceManagerPtr()->AddResource(path.c_str(), PPtr<Object>(asset));
    m_Assets.push_back(asset->GetInstanceID());
}

} // namespace playworld
