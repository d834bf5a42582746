#pragma once
// A playing world for the game's scripts: the engine API, the game's
// assembly and the tests' own ("Assembly - GameTests.dll") as the scripting
// manager's images, the time and delayed-call managers, a manual clock and
// PlayerLoop frames; preferences in a file of their own, empty at the start.
// Each world clears the game's statics the scripts keep between scenes.
#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Objects.h"
#include "managed/game/common/GameMessenger.h"
#include "tests/managed/game/GameTestWorld.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace gametest
{
namespace VE = VeltoEngine;
constexpr const char* kTestAssembly = "Assembly - GameTests.dll";

// The runtime started with every internal call registered (no world).
void StartRuntime();

// What the Recorder callbacks saw, in order: "<label>" per call, and the
// last argument.
std::vector<std::string>& Journal();
extern ambrel::Object* gLastArgument;

// A messenger callback that writes its label into the journal and then
// runs `action` (a test's code), when set.
struct Recorder : ambrel::Object
{
    ambrel::String* label;
    void* action; // void (*)(ambrel::Object* argument)
    void Call(ambrel::Object* argument);
};

class GameWorld : public gameworld::GameTestWorld
{
public:
    GameWorld();

    // Adds a script component to a new inactive game object, sets it up, and
    // then activates the object (Awake, OnEnable), as a scene load does.
    template <typename T, typename Setup> T* AddScript(const char* name, Setup&& setup)
    {
        return GameTestWorld::AddScript<T>(name, nullptr, setup);
    }
    template <typename T> T* AddScript(const char* name)
    {
        return AddScript<T>(name, [](T*) {});
    }

    std::string prefsPath;
};

// Immediate destruction, as a scene unload does it.
void DestroyNow(VE::EngineObject* object);

// The managed exception fn raised, as "Class: message" ("" when none).
std::string ExceptionOf(const std::function<void()>& fn);

using gameworld::LogRecorder;

// A callback of a new Recorder.
Game::MessengerCallback* RecorderCallback(const char* label, void (*action)(ambrel::Object*) = nullptr);

inline ambrel::String* Str(const char* text)
{
    return ambrel::NewString(text);
}
inline std::string Text(const ambrel::String* s)
{
    return s != nullptr ? ambrel::StringToUTF8(s) : std::string("<null>");
}
} // namespace gametest

AMBREL_MANAGED_NAME(gametest::Recorder, "GameTests", "Recorder")
