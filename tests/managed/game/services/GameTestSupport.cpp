/*
 * Gives the game-service tests a world that starts with the game's statics cleared, plus a
 * recorder whose callbacks leave a trace in process-wide state. RecorderCallback builds a Recorder
 * and binds it by the method name "Call", which the class registration at the bottom makes known
 * to the runtime. The world's constructor empties the journal and the last argument, so build the
 * world before recording anything a test wants to read.
 */
#include "tests/managed/game/services/GameTestSupport.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/services/GameCenterService.h"
#include "managed/game/services/GameSettings.h"
#include "managed/game/services/Skins.h"
#include "tests/bindings/BindingTestSupport.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"

namespace gametest
{
namespace
{
void ResetGameStatics()
{
    Game::GameSettings::Instance = nullptr;
    Game::SkinCollection::Instance = nullptr;
    Game::SkinCollection::current = nullptr;
    Game::SkinModel::fallbackIndex = 0;
    Game::GameCenterService::Instance = nullptr;
}
} // namespace

ambrel::Object* gLastArgument = nullptr;

std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

void Recorder::Call(ambrel::Object* argument)
{
    // Label and argument are stored before the action runs, so callbacks the action sets off are
    // journalled after this one, and the innermost argument is the one left in gLastArgument.
    Journal().push_back(ambrel::StringToUTF8(label));
    gLastArgument = argument;
    if (action != nullptr)
        reinterpret_cast<void (*)(ambrel::Object*)>(action)(argument);
}

Game::MessengerCallback* RecorderCallback(const char* label, void (*action)(ambrel::Object*))
{
    auto* recorder = VE::New<Recorder>();
    recorder->label = ambrel::NewString(label);
    // Kept as void* in the managed field; Recorder::Call casts it back to this same signature, so
    // the two must change together.
    recorder->action = reinterpret_cast<void*>(action);
    return Game::GameMessenger::Callback(recorder, "Call");
}

void StartRuntime()
{
    apitest::StartEngineApi();
}

GameWorld::GameWorld()
    : GameTestWorld(
          {.assemblies = {Game::kGameAssembly, kTestAssembly},
           .prefsName = "game",
           .collectAtEnd = true,
           .resetStatics = ResetGameStatics})
{
    prefsPath = PrefsPath();
    Journal().clear();
    gLastArgument = nullptr;
}

void DestroyNow(VE::EngineObject* object)
{
    VE::EngineObject::DestroyImmediate(object);
}

std::string ExceptionOf(const std::function<void()>& fn)
{
    return bindingtest::ExceptionMessage(fn);
}
} // namespace gametest

AMBREL_REGISTER(GameTestClasses)
{
    using namespace ambrel;
    using gametest::Recorder;
    DefineClass<Recorder>(gametest::kTestAssembly, "GameTests", "Recorder")
        .Field("label", &Recorder::label)
        .Field("action", &Recorder::action)
        .Method<&Recorder::Call>("Call");
}
