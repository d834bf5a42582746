#pragma once
// The kits' playing world (tests/kits/KitTestWorld.h) with the assemblies
// the spline kit and the game's level scripts need: the UI (its event
// dispatch carries the pieces' change notification), the kit and the game,
// and optionally the tests' own scripts.
#include "tests/kits/KitTestWorld.h"

namespace kittest
{
class World : public KitWorld
{
public:
    World() : KitWorld({"VeltoEngine.UI.dll", "Assembly - Curvy.dll", "Assembly - Game.dll"}) {}
    explicit World(const char* testAssembly)
        : KitWorld({"VeltoEngine.UI.dll", "Assembly - Curvy.dll", "Assembly - Game.dll", testAssembly})
    {
    }

    void Frames(int count, double dt = 0.02)
    {
        for (int i = 0; i < count; ++i)
            Frame(dt);
    }
    using KitWorld::NewGameObject;
    VE::GameObject* NewGameObject(const char* name, VE::GameObject* parent)
    {
        VE::GameObject* go = NewGameObject(name);
        go->get_transform()->SetParent(parent->get_transform(), false);
        return go;
    }
    template <typename T> T* Add(VE::GameObject* go)
    {
        T* component = go->AddComponent<T>();
        EXPECT_NE(component, nullptr) << ambrel::ManagedName<T>::name;
        return component;
    }
};

// Log entries, from the log callback, kept from the console.
class LogRecorder : public velto::test::ScopedLogCapture
{
public:
    LogRecorder() : ScopedLogCapture(Source::kCallback, Console::kSilence) {}
};
} // namespace kittest
