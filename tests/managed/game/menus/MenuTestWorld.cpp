/*
 * Sets up the world the menu tests share. Static instances are cleared through the base world's
 * reset hook, a live settings script is added with its language manager assigned, and scene
 * requests are counted by searching the recorded log.
 */
#include "tests/managed/game/menus/MenuTestWorld.h"

#include "managed/kits/localization/LanguageManager.h"
#include "managed/game/screens/MenuScreens.h"
#include "managed/game/screens/SceneLoader.h"
#include "managed/game/services/PrefabRegistry.h"

namespace menutest
{
namespace
{
// Statics outlive a single world, so an instance set in one test would otherwise still be there in
// the next.
void ResetGameStatics()
{
    Game::GameSettings::Instance = nullptr;
    Game::PrefabRegistry::Instance = nullptr;
    Game::SceneLoader::Instance = nullptr;
    Game::RatePrompt::Instance = nullptr;
    Game::SelectionSlot::index = 0;
}
} // namespace

size_t SceneLoadsAsked(LogRecorder& log, const char* scene)
{
    // Both quotes are part of the searched text, so a scene name that merely begins another one
    // does not match it.
    return log.Count(std::string("Scene '") + scene + "'");
}

MenuWorld::MenuWorld()
    : GameTestWorld(
          {.assemblies = {"VeltoEngine.UI.dll", "Assembly - GameSupport.dll", "Assembly - SmartLocalization.dll",
                          "Assembly - IOSFeatures.dll", "Assembly - Game.dll", kTestAssembly},
           .prefsName = "menu",
           .resetTweens = true,
           .collectAtEnd = true,
           .resetStatics = ResetGameStatics})
{
    // Without language data the kit logs and answers every key with itself.
    LogRecorder quiet;
    settings = AddScript<Game::GameSettings>(
        "Settings", nullptr,
        [](Game::GameSettings* s) { s->languageManager = SmartLocalization::LanguageManager::get_Instance(); });
}
} // namespace menutest
