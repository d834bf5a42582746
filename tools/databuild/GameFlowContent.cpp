#include "tools/databuild/GameFlowContent.h"

#include "Platform/kits/localization/LanguageManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/ResourceManager.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/screens/SceneLoader.h"
#include "managed/game/screens/SceneNames.h"
#include "managed/game/services/GameAudio.h"
#include "managed/game/services/GameSettings.h"
#include "tools/databuild/SampleContent.h"

namespace databuild
{
namespace
{
template <typename T> T* InstanceOf(MonoBehaviour& component)
{
    return reinterpret_cast<T*>(component.GetInstance());
}

// The two languages on offer and their tables, in the kit's text format.
const char* const kLanguages = "en=English\nru=Русский\n";
const char* const kEnglishTable = "Menu.Play=Play\nMenu.Continue=Continue\nSettings.Title=Settings\n"
                                  "Settings.Music=Music\nSettings.Language=Language\nGroups.Title1=Meadow\n"
                                  "LevelEnd.OneStar=Done\nLevelEnd.TwoStars=Well done\nLevelEnd.ThreeStars=Perfect\n";
const char* const kRussianTable = "Menu.Play=Играть\nMenu.Continue=Продолжить\nSettings.Title=Настройки\n"
                                  "Settings.Music=Музыка\nSettings.Language=Язык\nGroups.Title1=Луг\n"
                                  "LevelEnd.OneStar=Готово\nLevelEnd.TwoStars=Хорошо\nLevelEnd.ThreeStars=Отлично\n";

ScriptComponentEntry GameScript(const char* gameObject, const char* className,
                                std::function<void(MonoBehaviour&, const ScriptComponentLookup&)> fill = nullptr)
{
    return {gameObject, Game::kGameAssembly, Game::kGameNamespace, className, std::move(fill)};
}
} // namespace

std::vector<Object*> AddGameFlowResources(ResourceManager& resources)
{
    std::vector<Object*> assets;
    // Resource paths are looked up in lower case.
    const std::pair<const char*, const char*> tables[] = {
        {"localization/languages", kLanguages}, {"localization/en", kEnglishTable}, {"localization/ru", kRussianTable}};
    for (const auto& [path, text] : tables)
    {
        ::TextAsset* asset = NewObject<::TextAsset>();
        asset->Reset();
        asset->SetName(path);
        asset->SetScriptText(EngineString(text));
        resources.AddResource(path, PPtr<Object>(asset));
        assets.push_back(asset);
    }
    return assets;
}

void AppendGameFlowScenes(DataBuildOptions& options)
{
    options.firstSceneName = Game::SceneNames::kSplash;
    std::vector<ScriptComponentEntry>& first = options.scripts;
    first.push_back({"Languages", SmartLocalization::kLocalizationAssembly,
                     SmartLocalization::kLocalizationNamespace, "LanguageManager",
                     [](MonoBehaviour& c, const ScriptComponentLookup&)
                     { InstanceOf<SmartLocalization::LanguageManager>(c)->defaultLanguage = ambrel::NewString("en"); }});
    first.push_back(GameScript("Settings", "GameSettings",
                               [](MonoBehaviour& c, const ScriptComponentLookup& find)
                               {
                                   if (MonoBehaviour* kit = find("Languages"))
                                       InstanceOf<Game::GameSettings>(c)->languageManager =
                                           InstanceOf<SmartLocalization::LanguageManager>(*kit);
                               }));
    first.push_back(GameScript("Audio", "GameAudio"));
    first.push_back(GameScript("Scene loader", "SceneLoader",
                               [](MonoBehaviour& c, const ScriptComponentLookup&)
                               { InstanceOf<Game::SceneLoader>(c)->fadeTime = 0.1f; }));
    // The loader finds its curtain in its own object.
    first.back().components = {"Canvas", "CanvasGroup"};
    first.push_back(GameScript("Intro", "IntroScreen",
                               [](MonoBehaviour& c, const ScriptComponentLookup&)
                               {
                                   auto* intro = InstanceOf<Game::IntroScreen>(c);
                                   intro->activateDelay = 0.1f;
                                   intro->loadDelay = 0.2f;
                                   // The splash has no panel of its own yet: the
                                   // intro's object shows for it.
                                   intro->loadingPanel = reinterpret_cast<VeltoEngine::Component*>(
                                       ManagedWrapperOf(&c.GetGameObject().GetTransform()));
                               }));

    SceneContent menu;
    menu.name = Game::SceneNames::kMenu;
    menu.scripts.push_back(GameScript("Curtain lifter", "CurtainLifter"));
    SceneContent game;
    game.name = Game::SceneNames::kGame;
    options.scenes.push_back(std::move(menu));
    options.scenes.push_back(std::move(game));
}
} // namespace databuild
