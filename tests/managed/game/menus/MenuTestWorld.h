#pragma once
// A playing world for the menu scripts: the engine API, the UI library, the
// tween engine, the kits, the game's assembly and the tests' own as the
// scripting manager's images; the time and delayed-call managers, a manual
// clock and PlayerLoop frames; preferences in a file of their own, empty at
// the start, and a live GameSettings on first-run progress.
#include "managed/engine-api/Canvas.h"
#include "managed/game/services/GameSettings.h"
#include "tests/managed/game/GameTestWorld.h"

#include <string>

namespace menutest
{
namespace VE = VeltoEngine;
constexpr const char* kTestAssembly = "Assembly - MenuTests.dll";

using gameworld::NameOf;
inline ambrel::String* Str(const char* text)
{
    return ambrel::NewString(text);
}
inline std::string Text(const ambrel::String* s)
{
    return s != nullptr ? ambrel::StringToUTF8(s) : std::string("<null>");
}

class MenuWorld : public gameworld::GameTestWorld
{
public:
    MenuWorld();

    // A UI graphic with the canvas renderer it draws through.
    template <typename T> T* AddGraphic(VE::GameObject* go)
    {
        go->AddComponent<VE::CanvasRenderer>();
        return Add<T>(go);
    }

    Game::GameSettings* settings = nullptr;
};

using gameworld::LogRecorder;

// The log's entries that report a scene the build does not have, for that
// scene name.
size_t SceneLoadsAsked(LogRecorder& log, const char* scene);
} // namespace menutest
