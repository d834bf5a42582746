#pragma once
// The game's playing world (tests/managed/game/GameTestWorld.h) as the kits'
// and the game's script tests use it: the engine API and the named
// assemblies, built-in resources, and a main camera on request.
// Every test program that includes it links the game world, object-model,
// player and binding helpers (its folder's deps.cmake).
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/PlayerLoop.h"
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Objects.h"
#include "tests/managed/game/GameTestWorld.h"
#include "tests/support/ScopedLogCapture.h"

#include <initializer_list>
#include <string>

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

class KitWorld : public gameworld::GameTestWorld
{
public:
    // Preferences in a file of their own when prefsName is set.
    explicit KitWorld(std::initializer_list<const char*> assemblies, const char* prefsName = nullptr)
        : GameTestWorld({.assemblies = assemblies, .resources = true, .prefsName = prefsName})
    {
    }

    // A game object made elsewhere that the world destroys at its end.
    void Track(VE::GameObject* go) { Own(go); }

    // An orthographic main camera at (0, 0, -10) looking along +z, seeing
    // 2 x size units up the height of a width x height pixel screen.
    VE::Camera* MainOrthographicCamera(float size = 5.0f, int width = 200, int height = 100)
    {
        InitializeScreenManager();
        SetRenderingSizeFromSurface(width, height);
        Velto::GameObject& go = CreateGameObject("Main Camera", "Transform", "Camera", nullptr);
        go.GetTransform().SetPosition(Vector3f(0, 0, -10));
        go.SetTag(5); // MainCamera
        auto* camera = static_cast<Camera*>(go.FindComponentExact(kClassCamera));
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(size);
        OwnRoot(go.GetInstanceID());
        m_Options.clearCameras = true;
        return reinterpret_cast<VE::Camera*>(GetOrCreateScriptingObject(camera));
    }
};
} // namespace kittest
