#pragma once
// A playing world for the kits' and the game's script tests: the engine API
// and the named assemblies as the scripting manager's images, the time and
// delayed-call managers, a manual clock and PlayerLoop frames. Game objects
// made through the world and resources it adds go away with it.
// Header only: every test program that includes it links the object-model,
// player and binding helpers (its folder's deps.cmake).
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/ResourceManager.h"
#include "Runtime/player/TimeManager.h"
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Objects.h"
#include "tests/Mono/bindings/BindingTestSupport.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace kittest
{
namespace VE = VeltoEngine;

inline ambrel::String* Str(const char* text)
{
    return ambrel::NewString(text);
}

inline std::string Utf8(ambrel::String* s)
{
    return s != nullptr ? ambrel::StringToUTF8(s) : std::string("<null>");
}

class KitWorld
{
public:
    explicit KitWorld(std::initializer_list<const char*> assemblies)
    {
        apitest::StartEngineApi();
        objects_test::EnsureObjectModel();
        {
            velto::test::ScopedLogCapture quiet(velto::test::ScopedLogCapture::Source::kCallback,
                                                velto::test::ScopedLogCapture::Console::kSilence);
            bindingtest::InstallMonoManager();
        }
        Images().clear();
        Images().push_back(ScriptingOpenAssembly(GetScriptingDomain(), "VeltoEngine.dll"));
        for (const char* name : assemblies)
            if (ScriptingImagePtr image = ScriptingOpenAssembly(GetScriptingDomain(), name))
                Images().push_back(image);
        SetScriptingManagerTables(&Images(), &Common());
        static bool filled = false;
        if (!filled)
        {
            velto::test::ScopedLogCapture quiet(velto::test::ScopedLogCapture::Source::kCallback,
                                                velto::test::ScopedLogCapture::Console::kSilence);
            FillCommonScriptingClasses(Common());
            filled = true;
        }
        if (GetTagManagerPtr() == nullptr)
        {
            TagManager* tags = NewObject<TagManager>();
            tags->Reset();
            SetManagerSlot(kTagManagerSlot, tags);
        }
        if (GetResourceManagerPtr() == nullptr)
            SetManagerSlot(kResourceManagerSlot, NewObject<ResourceManager>());
        m_Time = NewObject<TimeManager>();
        m_Time->ResetTime(true);
        m_Calls = NewObject<DelayedCallManager>();
        SetManagerSlot(kTimeManagerSlot, m_Time);
        SetManagerSlot(kDelayedCallManagerSlot, m_Calls);
    }

    ~KitWorld()
    {
        if (m_CameraMade)
            GetCameraManager().Clear();
        for (int32_t id : m_Roots)
            if (Object* go = Object::IDToPointer(id))
                DestroyObjectImmediate(go, true);
        for (int32_t id : m_Assets)
            if (Object* asset = Object::IDToPointer(id))
                DestroySingleObject(asset);
        m_Calls->ClearAll();
        DestroySingleObject(m_Calls);
        DestroySingleObject(m_Time);
        SetManagerSlot(kTimeManagerSlot, nullptr);
        SetManagerSlot(kDelayedCallManagerSlot, nullptr);
        SetScriptingManagerTables(nullptr, nullptr);
    }
    KitWorld(const KitWorld&) = delete;
    KitWorld& operator=(const KitWorld&) = delete;

    // One PlayerLoop after the clock advanced by dt.
    void Frame(double dt = 0.02)
    {
        clock.Advance(dt);
        PlayerLoop();
    }

    VE::GameObject* NewGameObject(const char* name)
    {
        auto* go = VE::New<VE::GameObject, &VE::GameObject::CtorWithName>(Str(name));
        Track(go);
        return go;
    }
    // A game object made elsewhere that the world destroys at its end.
    void Track(VE::GameObject* go) { m_Roots.push_back(go->m_InstanceID); }

    // A text asset among the built-in resources at path, until the world ends
    // (a destroyed asset's entry is passed over by loads).
    void AddTextResource(std::string path, const std::string& text)
    {
        for (char& c : path)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        ::TextAsset* asset = NewObject<::TextAsset>();
        asset->SetScriptText(EngineString(text.c_str()));
        GetResourceManagerPtr()->AddResource(path.c_str(), PPtr<Object>(asset));
        m_Assets.push_back(asset->GetInstanceID());
    }

    // An orthographic main camera at (0, 0, -10) looking along +z, seeing
    // 2 x size units up the height of a width x height pixel screen.
    VE::Camera* MainOrthographicCamera(float size = 5.0f, int width = 200, int height = 100)
    {
        InitializeScreenManager();
        SetRenderingSizeFromSurface(width, height);
        Velto::GameObject& go = CreateGameObject("Main Camera", "Transform", "Camera", nullptr);
        go.GetTransform().SetPosition(Vector3f(0, 0, -10));
        go.SetTag(5); // MainCamera
        m_Roots.push_back(go.GetInstanceID());
        auto* camera = static_cast<Camera*>(go.FindComponentExact(kClassCamera));
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(size);
        m_CameraMade = true;
        return reinterpret_cast<VE::Camera*>(GetOrCreateScriptingObject(camera));
    }

    player_test::ManualClock clock;

private:
    static std::vector<ScriptingImagePtr>& Images()
    {
        static std::vector<ScriptingImagePtr> images;
        return images;
    }
    static CommonScriptingClasses& Common()
    {
        static CommonScriptingClasses common;
        return common;
    }

    TimeManager* m_Time;
    DelayedCallManager* m_Calls;
    std::vector<int32_t> m_Roots; // instance IDs: a native vector is no root
    std::vector<int32_t> m_Assets;
    bool m_CameraMade = false;
};
} // namespace kittest
