#include "tools/databuild/GameFlowContent.h"

#include "tools/databuild/GameAssets.h"

// clang-format off
// First: the menu's header declares a function of the localized text's name.
#include "managed/game/ui/LocalizedText.h"
// clang-format on
#include "Platform/kits/localization/LanguageManager.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/Animator.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/player/RuntimeInitializeOnLoadManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/ResourceManager.h"
#include "Runtime/text/Font.h"
#include "Runtime/ui/Canvas.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/engine-api/Events.h"
#include "managed/engine-api/Objects.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/SceneComponents.h"
#include "managed/game/play/SoundPlayer.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/game/screens/GameHud.h"
#include "managed/game/screens/GameSceneUI.h"
#include "managed/game/screens/LanguageSelector.h"
#include "managed/game/screens/LevelSelectScreens.h"
#include "managed/game/screens/MenuScreens.h"
#include "managed/game/screens/SceneLoader.h"
#include "managed/game/screens/SettingsScreen.h"
#include "managed/game/screens/SceneNames.h"
#include "managed/game/services/GameAudio.h"
#include "managed/game/services/GameSettings.h"
#include "managed/ui/Button.h"
#include "managed/ui/Image.h"
#include "managed/ui/Slider.h"
#include "managed/ui/Text.h"
#include "managed/ui/UIComponentBase.h"
#include "tools/databuild/AudioContent.h"
#include "tools/databuild/ClipAssetBuilder.h"
#include "tools/databuild/ControllerAssetBuilder.h"
#include "tools/databuild/SampleContent.h"
#include "tools/databuild/SceneDescription.h"
#include "tools/databuild/SceneObjects.h"

#include <string>

namespace databuild
{
namespace
{

// The two languages on offer and their tables, in the kit's text format.
const char* const kLanguages = "en=English\nru=Русский\n";
const char* const kEnglishTable = "Menu.Play=Play\nMenu.Continue=Continue\nSettings.Title=Settings\n"
                                  "Settings.Music=Music\nSettings.Language=Language\nGroups.Title1=Meadow\n"
                                  "LevelEnd.OneStar=Done\nLevelEnd.TwoStars=Well done\nLevelEnd.ThreeStars=Perfect\n";
const char* const kRussianTable = "Menu.Play=Играть\nMenu.Continue=Продолжить\nSettings.Title=Настройки\n"
                                  "Settings.Music=Музыка\nSettings.Language=Язык\nGroups.Title1=Луг\n"
                                  "LevelEnd.OneStar=Готово\nLevelEnd.TwoStars=Хорошо\nLevelEnd.ThreeStars=Отлично\n";

namespace VE = VeltoEngine;
namespace ui = VeltoEngine::UI;

} // namespace

void DescribeMusic(SceneObjects& scene, const char* clipName, const char* file, float frequency)
{
    const std::string name = clipName, fileName = file;
    scene.objects.push_back({"Music"});
    scene.objects.back().setup = [=](Velto::GameObject&, SampleBuilder& b, SceneRefs& refs)
    {
        std::string error;
        if (::AudioClip* clip = MakeToneClip(refs.dataFolder, name.c_str(), fileName.c_str(), frequency, 2.0f, &error))
            refs.assets[name] = b.Asset(clip);
    };
    scene.scripts.push_back({"Music", Game::kGameAssembly, Game::kGameNamespace, "MusicChanger",
                             [name](MonoBehaviour& c, const SceneRefs& refs)
                             {
                                 InstanceAs<Game::MusicChanger>(c)->music =
                                     reinterpret_cast<VE::AudioClip*>(ManagedWrapperOf(refs.Asset(name)));
                             }});
}

void DescribeMenuScreens(SceneObjects& scene, const std::vector<MenuLanguage>& languageList, bool withMusic)
{
    SceneDescription d(scene);
    const std::string canvas = "Menu canvas";
    d.Canvas(canvas);
    if (withMusic)
        DescribeMusic(scene, "Menu music", "menu-music.wav", 330.0f);

    const std::string settings = canvas + "/Settings panel";
    d.Rect(settings, Vector2f(640, 960));
    const std::pair<const char*, const char*> labels[] = {
        {"Settings title", "Settings.Title"}, {"Music label", "Settings.Music"}, {"Language label", "Settings.Language"}};
    for (const auto& [name, key] : labels)
    {
        const std::string path = settings + "/" + name;
        d.Text(path);
        const std::string k = key;
        d.Game(path, "LocalizedText", [k](MonoBehaviour& c, const SceneRefs&)
               { InstanceAs<struct Game::LocalizedText>(c)->key = ambrel::NewString(k.c_str()); });
    }
    const std::string closedView = settings + "/Closed view", list = settings + "/Language list";
    d.Rect(closedView, Vector2f(300, 80), Vector2f(0, 400), false);
    d.Rect(list, Vector2f(640, 960));
    d.Object(settings + "/Prefabs", {}, false);
    const std::string row = settings + "/Prefabs/Row";
    d.Button(row, Vector2f(300, 80), Vector2f(0, 0));
    d.Text(row + "/Label");
    d.Game(row, "LanguageItem",
           [row](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* item = InstanceAs<Game::LanguageItem>(c);
               item->button = refs.Script<ui::Button>(row);
               item->label = refs.Script<ui::Text>(row + "/Label");
           });
    d.Text(closedView + "/Current language");
    d.Game(settings, "LanguageSelector",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* selector = InstanceAs<Game::LanguageSelector>(c);
               selector->listPanel = refs.GameObject<VE::GameObject>(list);
               selector->closedView = refs.GameObject<VE::GameObject>(closedView);
               selector->currentLanguageText = refs.Script<ui::Text>(closedView + "/Current language");
               selector->settings = refs.Script<Game::SettingsScreen>(settings);
           });
    for (const char* slider : {"Music slider", "Sound slider"})
    {
        d.Rect(settings + "/" + slider, Vector2f(100, 100));
        d.UI(settings + "/" + slider, "Slider");
    }
    d.Game(settings, "SettingsScreen",
           [=, languageList = languageList](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* screen = InstanceAs<Game::SettingsScreen>(c);
               screen->musicSlider = refs.Script<ui::Slider>(settings + "/Music slider");
               screen->soundSlider = refs.Script<ui::Slider>(settings + "/Sound slider");
               screen->languageItemPrefab = refs.Script<Game::LanguageItem>(row);
               screen->languageListParent = refs.Transform<VE::Transform>(list);
               screen->languageSelector = refs.Script<Game::LanguageSelector>(settings);
               auto* entries = NewArrayOf<Game::LanguageEntry>(languageList.size());
               for (uintptr_t i = 0; i < languageList.size(); ++i)
               {
                   auto* entry = VE::New<Game::LanguageEntry>();
                   entry->DisplayName = ambrel::NewString(languageList[i].displayName.c_str());
                   entry->LanguageNumber = languageList[i].number;
                   (*entries)[i] = entry;
               }
               screen->languages = entries;
           });

    // The level list of the chosen group, five buttons to a row.
    const std::string levels = canvas + "/Levels";
    d.Rect(levels, Vector2f(640, 960), Vector2f(0, 0), false);
    d.Text(levels + "/Levels title");
    d.Text(levels + "/Group stars");
    const int32_t levelCount = Game::LevelSelectScreen::kLevelCount;
    for (int32_t i = 0; i < levelCount; ++i)
    {
        const std::string button = levels + "/" + Numbered("Level", i + 1);
        d.Button(button, Vector2f(100, 100), Vector2f(-240.0f + 120.0f * float(i % 5), 300.0f - 120.0f * float(i / 5)));
        for (const char* part : {"Locked", "Open", "Star 1", "Star 2", "Star 3"})
            d.Object(button + "/" + part);
        d.Game(button, "LevelButton",
               [button](MonoBehaviour& c, const SceneRefs& refs)
               {
                   auto* b = InstanceAs<Game::LevelButton>(c);
                   b->lockedObject = refs.GameObject<VE::GameObject>(button + "/Locked");
                   b->unlockedObject = refs.GameObject<VE::GameObject>(button + "/Open");
                   b->starObjects = ambrel::NewList(VE::ManagedClassOf<VE::GameObject>());
                   for (int s = 1; s <= 3; ++s)
                       ambrel::ListAdd(b->starObjects, refs.GameObject<VE::GameObject>(button + Numbered("/Star", s)));
               });
    }
    d.Game(levels, "LevelSelectScreen",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* screen = InstanceAs<Game::LevelSelectScreen>(c);
               screen->titleText = refs.Script<ui::Text>(levels + "/Levels title");
               screen->groupStarsText = refs.Script<ui::Text>(levels + "/Group stars");
               screen->levelButtons = NewArrayOf<Game::LevelButton>(uintptr_t(levelCount));
               for (int32_t i = 0; i < levelCount; ++i)
                   (*screen->levelButtons)[i] = refs.Script<Game::LevelButton>(levels + "/" + Numbered("Level", i + 1));
           });

    // The groups, each with its lock button and star labels, and the pop-up
    // a locked one shows.
    const std::string groups = canvas + "/Groups", popup = canvas + "/Locked popup";
    const int32_t groupCount = Game::GameSettings::kGroupCount;
    d.Rect(groups, Vector2f(640, 960), Vector2f(0, 0), false);
    d.Object(popup, {}, false);
    d.Text(popup + "/Stars needed");
    for (int32_t g = 1; g <= groupCount; ++g)
        d.Object(popup + "/" + Numbered("Mark", g));
    d.Game(popup, "LockedGroupPopup",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* p = InstanceAs<Game::LockedGroupPopup>(c);
               p->starsNeededText = refs.Script<ui::Text>(popup + "/Stars needed");
               p->groupMarksA = NewArrayOf<VE::Component>(uintptr_t(groupCount));
               for (int32_t g = 1; g <= groupCount; ++g)
                   (*p->groupMarksA)[g - 1] = refs.Transform<VE::Component>(popup + "/" + Numbered("Mark", g));
               p->backTarget = refs.GameObject<VE::GameObject>(groups);
           });
    for (int32_t g = 1; g <= groupCount; ++g)
    {
        // The entry takes the touches that open an unlocked group.
        const std::string group = groups + "/" + Numbered("Group", g);
        d.Rect(group, Vector2f(100, 100), Vector2f(-240.0f + 120.0f * float(g - 1), 0));
        d.UI(group, "Image");
        d.UI(group, "EventTrigger");
        d.Text(group + "/" + Game::GroupSelectScreen::kNeededStarsLabel);
        d.Text(group + "/" + Game::GroupSelectScreen::kGroupStarsLabel);
        d.Button(group + "/Lock", Vector2f(100, 100), Vector2f(0, 0));
    }
    d.Text(groups + "/Total stars");
    d.Game(groups, "GroupSelectScreen",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* screen = InstanceAs<Game::GroupSelectScreen>(c);
               screen->groupButtons = ambrel::NewList(VE::ManagedClassOf<VE::GameObject>());
               for (int32_t g = 1; g <= groupCount; ++g)
                   ambrel::ListAdd(screen->groupButtons,
                                   refs.GameObject<VE::GameObject>(groups + "/" + Numbered("Group", g)));
               screen->totalStarsText = refs.Script<ui::Text>(groups + "/Total stars");
               screen->levelSelectScreen = refs.GameObject<VE::GameObject>(levels);
               screen->lockedPopup = refs.Script<Game::LockedGroupPopup>(popup);
           });

    // The title screen with Play (or Continue), over the rest.
    const std::string title = canvas + "/Title";
    d.Rect(title, Vector2f(640, 960));
    d.Object(title + "/Title screen");
    d.Button(title + "/Play", Vector2f(300, 100), Vector2f(0, -200), title + "/Title screen", "MainMenuScreen", "Play");
    d.Text(title + "/Play/Label");
    d.Game(title + "/Title screen", "MainMenuScreen", [title](MonoBehaviour& c, const SceneRefs& refs)
           { InstanceAs<Game::MainMenuScreen>(c)->playButton = refs.Transform<VE::Component>(title + "/Play"); });
}

void AddLauncherAnimator(Velto::GameObject& go, SampleBuilder& b)
{
    ClipChannel channel;
    channel.kind = ClipChannel::kPosition;
    channel.components = {{{0, 0, 0, 0}, {1, 0, 0, 0}}, {{0, 0, 0, 0}, {1, 0, 0, 0}}, {{0, 0, 0, 0}, {1, 0, 0, 0}}};
    AnimationClip* clip = b.Asset(BuildAnimationClip({channel}, 0, 1.0f));
    clip->SetName("Launcher idle");
    StateDescription idle;
    idle.name = "Idle";
    idle.motions = {BlendTreeDescription::Leaf(0)};
    StateMachineDescription machine;
    machine.name = "Base";
    machine.states = {idle};
    ControllerDescription description;
    description.stateMachines = {machine};
    description.layers = {{"Base"}};
    description.parameters = {{Game::kReadyParameter, kinetra::kBoolType, 0.0f}};
    AnimatorController* controller = b.Asset(BuildAnimatorController(description, {clip}));
    controller->SetName("Launcher");
    controller->PostLoad(0);
    go.QueryComponent<Animator>()->SetController(controller);
}

namespace
{
// The level scene: a target level (its rules, the launcher, the body to throw
// and a trigger target to its right), and the overlay with the end screen's
// won and lost panels (Next on the won one), the result text and the hud's
// counter of throws left.
void DescribeLevel(SceneObjects& scene, int32_t throws)
{
    SceneDescription d(scene);
    DescribeMusic(scene, "Level music", "level-music.wav", 440.0f);
    const std::string overlay = "Overlay";
    // Its own canvas is hidden until the level ends.
    d.Canvas(overlay);
    const std::string won = overlay + "/Won panel";
    d.Rect(won, Vector2f(640, 960));
    // Stored listeners call instance methods only: the static NextLevel is
    // wired at run time by whoever plays the scene.
    d.Button(won + "/Next", Vector2f(300, 100), Vector2f(0, -200));
    d.Object(overlay + "/Lost panel");
    d.Text(overlay + "/Result");
    d.Game(overlay, "GameSceneUI",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* ui = InstanceAs<Game::GameSceneUI>(c);
               ambrel::ListAdd(ui->shownOnWin, refs.GameObject<VE::GameObject>(won));
               ambrel::ListAdd(ui->shownOnFail, refs.GameObject<VE::GameObject>(overlay + "/Lost panel"));
               ui->resultText = refs.Script<ui::Text>(overlay + "/Result");
           });
    d.Object(overlay + "/End screen");
    d.Game(overlay + "/End screen", "LevelEndScreen");

    scene.objects.push_back({"Level"});
    scene.objects.push_back({"Level/Launcher", {"Animator"}});
    scene.objects.back().setup = [](Velto::GameObject& go, SampleBuilder& b, SceneRefs&) { AddLauncherAnimator(go, b); };
    // The body to throw, under an inactive holder so that the original never plays.
    d.Object("Prefabs", {}, false);
    scene.objects.push_back({"Prefabs/Body", {"Rigidbody2D", "CircleCollider2D"}});
    scene.objects.back().tag = Game::playerTag;
    scene.objects.back().setup = [](Velto::GameObject& go, SampleBuilder&, SceneRefs&)
    { go.QueryComponent<CircleCollider2D>()->SetRadius(0.25f); };
    d.Game("Prefabs/Body", "ThrownBody");
    d.Game("Prefabs/Body", "BodyLives");
    d.Object("Level/Rules");
    d.Game("Level/Rules", "TargetLevelController",
           [throws](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* level = InstanceAs<Game::TargetLevelController>(c);
               level->character = refs.GameObject<VE::GameObject>("Level/Launcher");
               level->bodyPrefab = refs.Script<Game::ThrownBody>("Prefabs/Body");
               level->throwsLeft = throws;
           });
    d.Text(overlay + "/Throws");
    d.Object(overlay + "/Hud");
    d.Game(overlay + "/Hud", "GameHud",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* hud = InstanceAs<Game::GameHud>(c);
               hud->counterText = refs.Script<ui::Text>(overlay + "/Throws");
               hud->counterSource = refs.Script<Game::TargetLevelController>("Level/Rules");
           });
    // The target: a trigger circle away from the launcher.
    scene.objects.push_back({"Target", {"CircleCollider2D"}});
    scene.objects.back().position = Vector3f(3.0f, 0.0f, 0.0f);
    scene.objects.back().setup = [](Velto::GameObject& go, SampleBuilder&, SceneRefs&)
    {
        auto* circle = go.QueryComponent<CircleCollider2D>();
        circle->SetRadius(0.5f);
        circle->SetIsTrigger(true);
    };
    d.Game("Target", "Target");
}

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

std::vector<Object*> AddGameFlowSoundTable(ResourceManager& resources, MonoManager& mono,
                                           const std::filesystem::path& dataFolder)
{
    // A target hit and the three screens' sounds, each its own pitch.
    const struct
    {
        Game::SoundId id;
        const char* name;
        const char* file;
        float frequency;
    } sounds[] = {{Game::SoundId::TargetHit, "Flow Hit", "flow-hit.wav", 880.0f},
                  {Game::SoundId::LevelSelectScreen, "Flow Click", "flow-click.wav", 1320.0f},
                  {Game::SoundId::MenuScreen, "Flow Won", "flow-won.wav", 660.0f},
                  {Game::SoundId::LevelEndScreen, "Flow Lost", "flow-lost.wav", 220.0f}};
    std::vector<Object*> made;
    std::vector<SoundTableClip> clips;
    for (const auto& sound : sounds)
    {
        std::string error;
        ::AudioClip* clip = MakeToneClip(dataFolder, sound.name, sound.file, sound.frequency, 0.5f, &error);
        if (clip == nullptr)
            continue;
        made.push_back(clip);
        clips.push_back({int32_t(sound.id), clip});
    }
    for (Object* object : AddSoundTableResource(resources, mono, clips))
        made.push_back(object);
    return made;
}

void ConfigureGameFlowStartup(RuntimeInitializeOnLoadManager& manager)
{
    manager.m_AssemblyNames = {Game::kGameAssembly};
    manager.m_NamespaceNames = {Game::kGameNamespace};
    RuntimeInitializeClassInfo player;
    player.m_ClassName = "SoundPlayer";
    player.m_NumOfMethods = 1;
    manager.m_ClassInfos = {player};
    RuntimeInitializeClassMethodInfo load;
    load.m_MethodName = "LoadSoundTable";
    manager.m_ClassMethodInfos = {load};
    manager.m_BeforeMethodExecutionOrders = {0};
}

void AppendGameFlowScenes(DataBuildOptions& options)
{
    options.firstSceneName = Game::SceneNames::kSplash;
    std::vector<ScriptComponentEntry>& first = options.scripts;
    first.push_back({"Languages", SmartLocalization::kLocalizationAssembly,
                     SmartLocalization::kLocalizationNamespace, "LanguageManager",
                     [](MonoBehaviour& c, const ScriptComponentLookup&)
                     { InstanceAs<SmartLocalization::LanguageManager>(c)->defaultLanguage = ambrel::NewString("en"); }});
    first.push_back(GameScript("Settings", "GameSettings",
                               [](MonoBehaviour& c, const ScriptComponentLookup& find)
                               {
                                   if (MonoBehaviour* kit = find("Languages"))
                                       InstanceAs<Game::GameSettings>(c)->languageManager =
                                           InstanceAs<SmartLocalization::LanguageManager>(*kit);
                               }));
    first.push_back(GameScript("Audio", "GameAudio"));
    first.push_back(GameScript("Scene loader", "SceneLoader",
                               [](MonoBehaviour& c, const ScriptComponentLookup&)
                               { InstanceAs<Game::SceneLoader>(c)->fadeTime = 0.1f; }));
    // The loader finds its curtain in its own object.
    first.back().components = {"Canvas", "CanvasGroup"};
    // The splash: the intro, which asks for the menu, and its loading panel.
    SceneDescription splash(options.objects);
    splash.Object("Splash");
    splash.Object("Splash/Loading", {}, false);
    splash.Rect("Splash/Loading/Progress", Vector2f(100, 100));
    splash.UI("Splash/Loading/Progress", "Image");
    splash.Object("Splash/Intro");
    splash.Game("Splash/Intro", "IntroScreen",
                [](MonoBehaviour& c, const SceneRefs& refs)
                {
                    auto* intro = InstanceAs<Game::IntroScreen>(c);
                    intro->activateDelay = 0.1f;
                    intro->loadDelay = 0.2f;
                    intro->loadingPanel = refs.Transform<VE::Component>("Splash/Loading");
                    intro->progressFill = refs.Script<ui::Image>("Splash/Loading/Progress");
                });

    SceneContent menu;
    menu.name = Game::SceneNames::kMenu;
    DescribeMenuScreens(menu.objects, {{"English", GameFlowLanguages::kEnglish}, {"Русский", GameFlowLanguages::kRussian}});
    SceneContent game;
    game.name = Game::SceneNames::kGame;
    DescribeLevel(game.objects, 3);
    options.scenes.push_back(std::move(menu));
    options.scenes.push_back(std::move(game));
}
} // namespace databuild
