/*
 * Builds the game's three scenes in code inside a test world and does the scene changes itself.
 * StartGame makes the services, which stay across scenes, and loads the splash. A Frame then lands
 * the input, runs the world and asks AskedScene whether the log reports a new scene request; if
 * so, Load destroys the objects listed in m_SceneRoots and calls the matching Build method. An
 * object of a scene must therefore be in that list or below one that is, or it survives the
 * change. The setup values are read while building, so they have to be set before the scene that
 * uses them, the sounds before StartGame.
 */
#include "tests/managed/game/flow/FlowScenes.h"

#include "Platform/kits/localization/LanguageManager.h"
#include "Platform/uikit/InputScript.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/ios/PlayerEntryPoints.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/player/ResourceManager.h"
#include "managed/engine-api/Events.h"
#include "managed/game/common/ManagedDispatch.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/SceneComponents.h"
#include "managed/game/play/SoundPlayer.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/game/screens/GameHud.h"
#include "managed/game/screens/GameSceneUI.h"
#include "managed/game/screens/LanguageSelector.h"
#include "managed/game/screens/LevelEndScreen.h"
#include "managed/game/screens/LevelSelectScreens.h"
#include "managed/game/screens/MenuScreens.h"
#include "managed/game/screens/SceneLoader.h"
#include "managed/game/screens/SceneNames.h"
#include "managed/game/screens/SettingsScreen.h"
#include "managed/game/services/GameAudio.h"
#include "managed/game/services/GameSettings.h"
#include "managed/game/ui/LocalizedText.h"
#include "managed/ui/Button.h"
#include "managed/ui/EventSystem.h"
#include "managed/ui/EventTrigger.h"
#include "managed/ui/GraphicRaycaster.h"
#include "managed/ui/Image.h"
#include "managed/ui/Slider.h"
#include "managed/ui/Text.h"
#include "managed/ui/TouchInputModule.h"

namespace flowtest
{
namespace
{
using leveltest::Str;
namespace UI = VeltoEngine::UI;

// The order is the build index: AskedScene reads "Scene '' (1)" as the menu, and Load writes the
// position into loadedLevel. Reordering the entries would send requests by index to the wrong
// scene.
const char* const kScenes[] = {Game::SceneNames::kSplash, Game::SceneNames::kMenu, Game::SceneNames::kGame};

// A component on a new inactive child of parent; setup runs before the
// object wakes (Awake, OnEnable).
template <typename T, typename Setup>
T* AddScript(leveltest::LevelWorld& world, const char* name, VE::GameObject* parent, Setup&& setup)
{
    VE::GameObject* go = world.NewGameObject(name, parent);
    go->SetActive(false);
    T* script = go->AddComponent<T>();
    EXPECT_NE(script, nullptr) << ambrel::ManagedName<T>::name;
    setup(script);
    // Awake runs here only if the parent is active too; below an inactive parent it waits until
    // that one is switched on.
    go->SetActive(true);
    return script;
}

// A text graphic draws through a canvas renderer, which nothing adds for it.
UI::Text* NewText(leveltest::LevelWorld& world, const char* name, VE::GameObject* parent)
{
    // The rect is parented with false, which keeps its local values, so the label sits at its
    // parent's centre and not at its former world position.
    VE::GameObject* go = world.NewGameObject(name);
    go->AddComponent<VE::RectTransform>()->SetParent(parent->get_transform(), false);
    go->AddComponent<VE::CanvasRenderer>();
    // Labels let touches through to the buttons under them.
    auto* text = go->AddComponent<UI::Text>();
    text->set_raycastTarget(false);
    return text;
}

// Unlike NewText, this leaves the raycast setting as the component has it, so such an image may
// take touches.
UI::Image* NewImage(leveltest::LevelWorld& world, const char* name, VE::GameObject* parent)
{
    VE::GameObject* go = world.NewGameObject(name);
    go->AddComponent<VE::RectTransform>()->SetParent(parent->get_transform(), false);
    go->AddComponent<VE::CanvasRenderer>();
    return go->AddComponent<UI::Image>();
}

// A rect of size at position (from its parent's centre) with a canvas renderer.
VE::GameObject* NewUIObject(leveltest::LevelWorld& world, const char* name, VE::GameObject* parent, VE::Vector2 size,
                            VE::Vector2 position)
{
    VE::GameObject* go = world.NewGameObject(name);
    auto* rect = go->AddComponent<VE::RectTransform>();
    // Without a parent the object becomes a root that m_SceneRoots doesn't know, so Load would not
    // destroy it.
    if (parent != nullptr)
        rect->SetParent(parent->get_transform(), false);
    // With the default anchors, both at the parent's centre, the size delta is the size itself and
    // the anchored position is the offset from that centre.
    rect->set_sizeDelta(size);
    rect->set_anchoredPosition(position);
    go->AddComponent<VE::CanvasRenderer>();
    return go;
}

// A button whose image takes the touches; clicks call the target's method.
UI::Button* NewButton(leveltest::LevelWorld& world, const char* name, VE::GameObject* parent, VE::Vector2 size,
                      VE::Vector2 position)
{
    // No listener is attached here. Play gets its own through OnClick, and Next gets a static
    // delegate in BuildLevel.
    VE::GameObject* go = NewUIObject(world, name, parent, size, position);
    go->AddComponent<UI::Image>();
    return go->AddComponent<UI::Button>();
}

void OnClick(UI::Button* button, ambrel::Object* target, const char* method)
{
    // The method is looked up by name, without parameters, in the target's own class. The target
    // must not be null, as its class is read from it, so a static method can't be wired this way.
    button->get_onClick()->AddListener(static_cast<VE::Events::EventAction*>(ambrel::NewDelegate(
        VE::ManagedClassOf<VE::Events::EventAction>(), target, Game::DeclaredMethod(target->klass, method, 0))));
}

ambrel::List* ObjectList()
{
    return ambrel::NewList(VE::ManagedClassOf<VE::GameObject>());
}

template <typename T> ambrel::ArrayOf<T*>* NewArrayOf(uintptr_t length)
{
    // The element class is taken from T, and the cast relies on that.
    return static_cast<ambrel::ArrayOf<T*>*>(ambrel::NewArray(VE::ManagedClassOf<T>(), length));
}

// The two languages on offer and their tables, in the kit's text format.
const char* const kLanguages = "en=English\nru=Русский\n";
// One key=value pair per line. The Settings keys are those BuildMenu gives its labels, so a key
// renamed here must be renamed there too. Only the first group has a title.
const char* const kEnglishTable = "Menu.Play=Play\nMenu.Continue=Continue\nSettings.Title=Settings\n"
                                  "Settings.Music=Music\nSettings.Language=Language\nGroups.Title1=Meadow\n"
                                  "LevelEnd.OneStar=Done\nLevelEnd.TwoStars=Well done\nLevelEnd.ThreeStars=Perfect\n";
// Holds the same nine keys as the English table. A key added to one belongs in the other, or it
// would have no text after a change of language.
const char* const kRussianTable = "Menu.Play=Играть\nMenu.Continue=Продолжить\nSettings.Title=Настройки\n"
                                  "Settings.Music=Музыка\nSettings.Language=Язык\nGroups.Title1=Луг\n"
                                  "LevelEnd.OneStar=Готово\nLevelEnd.TwoStars=Хорошо\nLevelEnd.ThreeStars=Отлично\n";
} // namespace

std::string LockPoint(int32_t group)
{
    // Follows from the layout in BuildMenu: group 3 is at x = -240 + 120 * 2 = 0, the middle of
    // the 640-wide canvas, and half of 320 is 160, the same as 40 + 60 * 2. Moving the entries
    // there means changing this as well.
    return std::to_string(40 + 60 * (group - 1)) + " 240";
}

std::string LanguagePoint(int32_t row)
{
    // Rows are 80 canvas units high and 100 apart, so 40 and 50 device points. The point is the
    // middle of a row: row 0 covers y 120 to 160, row 1 covers 170 to 210.
    return "160 " + std::to_string(140 + 50 * row);
}

void FlowScenes::ArrangeLanguageRows()
{
    // As a vertical layout would: row i 100 pixels below the one before.
    VE::Transform* list = menu.settingsScreen->languageListParent;
    // Rows are placed in child order, so LanguagePoint fits only if the list holds them in the
    // order of the languages array. Called before the rows are made, the loop finds nothing to
    // move.
    for (int32_t i = 0; i < list->get_childCount(); ++i)
        static_cast<VE::RectTransform*>(list->GetChild(i))
            ->set_anchoredPosition(VE::Vector2{0, 200.0f - 100.0f * float(i)});
}

std::string LevelPoint(int32_t level)
{
    // Level 8 has i = 7, so column 2 and row 1, giving "160 150". BuildMenu puts that button at
    // (0, 180), which is 300 below the canvas top, and half of that is 150.
    const int32_t i = level - 1;
    return std::to_string(40 + 60 * (i % 5)) + " " + std::to_string(90 + 60 * (i / 5));
}

FlowScenes::FlowScenes(leveltest::LevelWorld& w) : world(w)
{
    m_Touch.emplace();
    // A manager that is already there is kept; a new one is made only when the slot is empty.
    if (GetResourceManagerPtr() == nullptr)
        SetManagerSlot(kResourceManagerSlot, NewObject<ResourceManager>());
    // The tables are registered before StartGame makes the language kit, which starts with "en" as
    // its default language.
    world.AddTextResource("Localization/Languages", kLanguages);
    world.AddTextResource("Localization/en", kEnglishTable);
    world.AddTextResource("Localization/ru", kRussianTable);
}

FlowScenes::~FlowScenes()
{
    // Touch input ends before the scenes are taken down.
    m_Touch.reset();
    GetCameraManager().Clear();
    // The list holds IDs and not pointers, so a root the game destroyed on its own resolves to
    // null and is skipped.
    for (int32_t id : m_SceneRoots)
        if (Object* go = Object::IDToPointer(id))
            DestroyObjectImmediate(go, true);
    // This state is shared by the whole process. Left as it is, the next user would find this
    // flow's last scene reported as loaded.
    LevelLoadingState& state = GetLevelLoadingState();
    state.loadedLevel = 0;
    state.loadedLevelName.clear();
    state.loadedLevelNameSet = false;
}

// Makes a top-level object of the current scene. Its ID goes into m_SceneRoots, so the next Load
// destroys it together with its children. Use it only for what should end with the scene; the
// services are made without it for that reason.
VE::GameObject* FlowScenes::Root(const char* name)
{
    VE::GameObject* go = world.NewGameObject(name);
    m_SceneRoots.push_back(go->m_InstanceID);
    return go;
}

void FlowScenes::StartGame()
{
    // With no sounds in the setup, the static table is left as it stands and not cleared.
    if (!setup.sounds.empty())
    {
        auto* table = VE::ScriptableObject::CreateInstance<Game::SoundTable>();
        table->entries = ambrel::NewList(ambrel::ClassOf<Game::SoundEntry>());
        for (const auto& [id, clip] : setup.sounds)
        {
            auto* entry = VE::New<Game::SoundEntry>();
            entry->id = Game::SoundId(id);
            entry->clip = clip;
            ambrel::ListAdd(table->entries, entry);
        }
        // Set before the services and the first scene are made, so their scripts find the complete
        // table when they wake.
        Game::SoundPlayer::soundTable = table;
    }
    // The services are roots of the first scene that stay across loads.
    services.kit = AddScript<SmartLocalization::LanguageManager>(
        world, "Languages", nullptr, [](SmartLocalization::LanguageManager* m) { m->defaultLanguage = Str("en"); });
    // The kit has to exist before this, since the setup copies its pointer and the settings script
    // wakes as soon as AddScript returns it to active.
    services.settings = AddScript<Game::GameSettings>(
        world, "Settings", nullptr, [this](Game::GameSettings* s) { s->languageManager = services.kit; });
    services.audio = AddScript<Game::GameAudio>(world, "Audio", nullptr, [](Game::GameAudio*) {});
    VE::GameObject* loader = world.NewGameObject("Scene loader");
    // Kept inactive until the curtain child and the fade time are in place, so the loader's Awake
    // finds both.
    loader->SetActive(false);
    VE::GameObject* curtain = world.NewGameObject("Curtain", loader);
    world.Add<VE::Canvas>(curtain);
    services.curtain = world.Add<VE::CanvasGroup>(curtain);
    services.loader = world.Add<Game::SceneLoader>(loader);
    services.loader->fadeTime = 0.1f;
    loader->SetActive(true);
    // Nothing has asked for the first scene in the log, so it is loaded directly.
    Load(Game::SceneNames::kSplash);
}

void FlowScenes::Frame()
{
    // As the player: the input script's events for this frame land and the
    // touch table advances before the loop.
    EngineBeforeFrame();
    world.Frame();
    // Read after the world's frame, so that a scene is taken down only when its scripts have
    // finished running. The new scene's objects get their first frame in the next call, and one
    // call loads at most one scene.
    const std::string asked = AskedScene();
    if (!asked.empty())
        Load(asked);
}

void FlowScenes::Frames(int count)
{
    for (int i = 0; i < count; ++i)
        Frame();
}

void FlowScenes::Touch(const std::string& script, int frames)
{
    std::string errors;
    // The script's frames count from now. A parse error ends the call with its text, before a
    // frame has run.
    ASSERT_TRUE(StartInputReplay(script, errors)) << errors;
    Frames(frames);
    // Fails when the script still has events left, for example a release that comes after the last
    // of the given frames.
    EXPECT_TRUE(IsInputReplayFinished());
}

bool FlowScenes::RunUntilScene(const char* scene, int limit)
{
    // The scene is compared by its text. With the scene already current, or a limit of 0, no frame
    // runs and the result is just the comparison.
    for (int i = 0; i < limit && m_Current != scene; ++i)
        Frame();
    return m_Current == scene;
}

std::string FlowScenes::AskedScene()
{
    // By name ("Scene 'Menu' (-1) ...") or by build index ("Scene '' (1) ...").
    std::string asked;
    // A request can be reported by name or by index, so both wordings are searched for each scene.
    // They must match the text the engine logs; otherwise no request is noticed and the flow stays
    // in its scene.
    for (size_t index = 0; index < std::size(kScenes); ++index)
        for (const std::string& report :
             {std::string("Scene '") + kScenes[index] + "'", "Scene '' (" + std::to_string(index) + ")"})
        {
            const size_t count = m_Log.Count(report);
            // The log keeps its old lines, so a report counts as new only when it occurs more
            // often than before. A second reload by name, for example, raises the count from 1 to
            // 2, and 2 > 1 asks for the scene again.
            if (count > m_Asked[report])
            {
                // The count is updated even when another scene was already picked, so a request
                // that loses is dropped and doesn't trigger a load in a later frame. Of several
                // new requests, the scene that comes first in kScenes wins.
                m_Asked[report] = count;
                if (asked.empty())
                    asked = kScenes[index];
            }
        }
    return asked;
}

void FlowScenes::Load(const std::string& scene)
{
    // The old scene goes at once and before the new one is built, so the two never exist side by
    // side. The services are not in the list and stay.
    for (int32_t id : m_SceneRoots)
        if (Object* go = Object::IDToPointer(id))
            DestroyObjectImmediate(go, true);
    m_SceneRoots.clear();
    // Clears the pointers to destroyed objects and empties the vectors of buttons, locks and
    // labels, which the Build methods only append to.
    splash = SplashScene();
    menu = MenuScene();
    level = LevelScene();
    m_Current = scene;
    m_Loads.push_back(scene);
    // What the engine reports as loaded (a reload asks for it by index).
    LevelLoadingState& state = GetLevelLoadingState();
    // The state is written before the scene is built, because scripts that wake during the build
    // may already read which level is loaded.
    for (size_t index = 0; index < std::size(kScenes); ++index)
        if (scene == kScenes[index])
            state.loadedLevel = int(index);
    state.loadedLevelName = scene.c_str();
    state.loadedLevelNameSet = true;
    if (scene == Game::SceneNames::kSplash)
        BuildSplash();
    else if (scene == Game::SceneNames::kMenu)
        BuildMenu();
    else if (scene == Game::SceneNames::kGame)
        BuildLevel();
}

void FlowScenes::MusicChanger(VE::AudioClip* clip)
{
    // Without a clip the scene gets no changer at all, so the music is not touched by the scene
    // change.
    if (clip == nullptr)
        return;
    VE::GameObject* go = Root("Music");
    // Inactive while the clip is set, so the changer has it when it wakes. The object is a root of
    // its own and ends with the scene.
    go->SetActive(false);
    go->AddComponent<Game::MusicChanger>()->music = clip;
    go->SetActive(true);
}

void FlowScenes::BuildSplash()
{
    VE::GameObject* root = Root("Splash");
    // The panel and its fill are made before the intro, whose setup takes both. The panel starts
    // hidden.
    splash.loadingPanel = world.NewGameObject("Loading", root);
    splash.loadingPanel->SetActive(false);
    UI::Image* fill = NewImage(world, "Progress", splash.loadingPanel);
    splash.intro = AddScript<Game::IntroScreen>(world, "Intro", root,
                                                [&](Game::IntroScreen* intro)
                                                {
                                                    intro->activateDelay = 0.1f;
                                                    intro->loadDelay = 0.2f;
                                                    intro->loadingPanel = splash.loadingPanel->get_transform();
                                                    intro->progressFill = fill;
                                                });
}

void FlowScenes::BuildMenu()
{
    VE::GameObject* canvas = Root("Menu canvas");
    auto* canvasRect = canvas->AddComponent<VE::RectTransform>();
    world.Add<VE::Canvas>(canvas)->set_renderMode(VE::RenderMode::ScreenSpaceOverlay);
    // The point helpers count on this size: a device point is half the distance from the canvas's
    // top left corner.
    canvasRect->set_sizeDelta(VE::Vector2{640, 960});
    world.Add<UI::GraphicRaycaster>(canvas);
    // The event system is a child of the canvas, so it is destroyed with the scene and doesn't
    // meet the one the level builds.
    VE::GameObject* events = world.NewGameObject("Events", canvas);
    world.Add<UI::EventSystem>(events);
    world.Add<UI::TouchInputModule>(events);
    world.NewGameObject("Curtain lifter", canvas)->AddComponent<Game::CurtainLifter>();
    MusicChanger(setup.menuMusic);

    auto localized = [&](const char* name, const char* key, VE::GameObject* parent)
    {
        // Canvas and panel are active, so the label has already woken when its key is set; the key
        // counts from its Start on.
        UI::Text* text = NewText(world, name, parent);
        auto* label = text->get_gameObject()->AddComponent<struct Game::LocalizedText>();
        label->key = Str(key);
        menu.localized.push_back(label);
        return text;
    };

    // The settings panel: labels only, in the current language.
    menu.settingsPanel = NewUIObject(world, "Settings panel", canvas, VE::Vector2{640, 960}, VE::Vector2{0, 0});
    localized("Settings title", "Settings.Title", menu.settingsPanel);
    localized("Music label", "Settings.Music", menu.settingsPanel);
    localized("Language label", "Settings.Language", menu.settingsPanel);
    // Its language list, open, with a row per language; the closed view
    // names the current one.
    VE::GameObject* closedView =
        NewUIObject(world, "Closed view", menu.settingsPanel, VE::Vector2{300, 80}, VE::Vector2{0, 400});
    // As large as the canvas and centred on it, so a row's anchored position is also its offset
    // from the canvas centre, as LanguagePoint assumes.
    VE::GameObject* list =
        NewUIObject(world, "Language list", menu.settingsPanel, VE::Vector2{640, 960}, VE::Vector2{0, 0});
    closedView->SetActive(false);
    VE::GameObject* prefabs = world.NewGameObject("Prefabs", menu.settingsPanel);
    // The template itself is active but its parent is not, so it never wakes or shows, while a
    // copy placed under the visible list does.
    prefabs->SetActive(false);
    UI::Button* row = NewButton(world, "Row", prefabs, VE::Vector2{300, 80}, VE::Vector2{0, 0});
    auto* item = row->get_gameObject()->AddComponent<Game::LanguageItem>();
    item->button = row;
    item->label = NewText(world, "Label", row->get_gameObject());
    menu.languageSelector = world.Add<Game::LanguageSelector>(menu.settingsPanel);
    menu.languageSelector->listPanel = list;
    menu.languageSelector->closedView = closedView;
    menu.languageSelector->currentLanguageText = NewText(world, "Current language", closedView);
    menu.settingsScreen = world.Add<Game::SettingsScreen>(menu.settingsPanel);
    menu.settingsScreen->musicSlider =
        world.NewGameObject("Music slider", menu.settingsPanel)->AddComponent<UI::Slider>();
    menu.settingsScreen->soundSlider =
        world.NewGameObject("Sound slider", menu.settingsPanel)->AddComponent<UI::Slider>();
    menu.settingsScreen->languageItemPrefab = item;
    menu.settingsScreen->languageListParent = list->get_transform();
    // The two scripts refer to each other, so the links can be made only once both exist.
    menu.settingsScreen->languageSelector = menu.languageSelector;
    menu.languageSelector->settings = menu.settingsScreen;
    auto* entries = NewArrayOf<Game::LanguageEntry>(2);
    // The number is the system-language value, not the position in the array. The position decides
    // the row: English is row 0, Russian row 1.
    const std::pair<const char*, int32_t> languages[] = {{"English", kEnglish}, {"Русский", kRussian}};
    for (uintptr_t i = 0; i < 2; ++i)
    {
        auto* entry = VE::New<Game::LanguageEntry>();
        entry->DisplayName = Str(languages[i].first);
        entry->LanguageNumber = languages[i].second;
        (*entries)[i] = entry;
    }
    menu.settingsScreen->languages = entries;

    // The level list of the chosen group.
    VE::GameObject* levels = world.NewGameObject("Levels", canvas);
    // The screen's Awake waits until the list is first opened, so the fields and buttons filled in
    // below are complete by then.
    levels->SetActive(false);
    menu.levels = world.Add<Game::LevelSelectScreen>(levels);
    menu.levels->titleText = NewText(world, "Levels title", levels);
    menu.levels->groupStarsText = NewText(world, "Group stars", levels);
    menu.levels->levelButtons = NewArrayOf<Game::LevelButton>(Game::LevelSelectScreen::kLevelCount);
    for (int32_t i = 0; i < Game::LevelSelectScreen::kLevelCount; ++i)
    {
        // Five to a row, 120 apart, which leaves gaps of 20 between buttons of 100. Level 1 is at
        // (-240, 300); level 20 has i = 19, so column 4 and row 3, and is at (240, -60).
        const VE::Vector2 at{-240.0f + 120.0f * float(i % 5), 300.0f - 120.0f * float(i / 5)};
        VE::GameObject* go =
            NewButton(world, ("Level " + std::to_string(i + 1)).c_str(), levels, VE::Vector2{100, 100}, at)
                ->get_gameObject();
        auto* button = go->AddComponent<Game::LevelButton>();
        button->lockedObject = world.NewGameObject("Locked", go);
        button->unlockedObject = world.NewGameObject("Open", go);
        // The three stars are added in order, so index 0 is the first star.
        button->starObjects = ObjectList();
        for (int s = 0; s < 3; ++s)
            ambrel::ListAdd(button->starObjects, world.NewGameObject(("Star " + std::to_string(s + 1)).c_str(), go));
        (*menu.levels->levelButtons)[i] = button;
        menu.levelButtons.push_back(button);
    }

    // The groups, each with its lock button and star labels.
    VE::GameObject* groups = NewUIObject(world, "Groups", canvas, VE::Vector2{640, 960}, VE::Vector2{0, 0});
    // Groups and popup stay inactive while they are wired up, since the popup leads back to the
    // groups and the groups open the popup.
    groups->SetActive(false);
    VE::GameObject* popup = world.NewGameObject("Locked popup", canvas);
    popup->SetActive(false);
    menu.lockedPopup = world.Add<Game::LockedGroupPopup>(popup);
    menu.starsNeeded = NewText(world, "Stars needed", popup);
    menu.lockedPopup->starsNeededText = menu.starsNeeded;
    // One mark per group, with group g at index g - 1. The array holds components, so transforms
    // fit into it.
    menu.lockedPopup->groupMarksA = NewArrayOf<VE::Component>(Game::GameSettings::kGroupCount);
    for (int32_t g = 0; g < Game::GameSettings::kGroupCount; ++g)
        (*menu.lockedPopup->groupMarksA)[g] =
            world.NewGameObject(("Mark " + std::to_string(g + 1)).c_str(), popup)->get_transform();
    menu.lockedPopup->backTarget = groups;
    menu.groups = world.Add<Game::GroupSelectScreen>(groups);
    menu.groups->groupButtons = ObjectList();
    for (int32_t g = 1; g <= Game::GameSettings::kGroupCount; ++g)
    {
        // The entries share the height of the canvas centre and run from x = -240 for group 1 to
        // 240 for group 5, where LockPoint expects them.
        VE::GameObject* go = NewUIObject(world, ("Group " + std::to_string(g)).c_str(), groups, VE::Vector2{100, 100},
                                         VE::Vector2{-240.0f + 120.0f * float(g - 1), 0});
        // The entry takes the touches that open an unlocked group.
        go->AddComponent<UI::Image>();
        go->AddComponent<UI::EventTrigger>();
        // The object names come from the screen's own constants, so they are more than labels for
        // a test and should not be replaced by free text.
        NewText(world, Game::GroupSelectScreen::kNeededStarsLabel, go);
        NewText(world, Game::GroupSelectScreen::kGroupStarsLabel, go);
        // Same size and place as the entry and drawn over it as its child, so the lock takes the
        // touches while it is shown, and the entry gets them once it is hidden.
        menu.groupLocks.push_back(NewButton(world, "Lock", go, VE::Vector2{100, 100}, VE::Vector2{0, 0}));
        ambrel::ListAdd(menu.groups->groupButtons, go);
    }
    menu.groups->totalStarsText = NewText(world, "Total stars", groups);
    menu.groups->levelSelectScreen = levels;
    menu.groups->lockedPopup = menu.lockedPopup;

    // The title screen with Play (or Continue).
    VE::GameObject* title = NewUIObject(world, "Title", canvas, VE::Vector2{640, 960}, VE::Vector2{0, 0});
    // The centre lies 680 below the canvas top, so the device point is "160 340". The button
    // covers device y 315 to 365, clear of the language rows at 120 to 210, which matters because
    // the settings panel is active at the same time.
    UI::Button* play = NewButton(world, "Play", title, VE::Vector2{300, 100}, VE::Vector2{0, -200});
    menu.playLabel = NewText(world, "Label", play->get_gameObject());
    menu.title = AddScript<Game::MainMenuScreen>(world, "Title screen", title,
                                                 [&](Game::MainMenuScreen* screen)
                                                 { screen->playButton = play->get_transform(); });
    // Must follow the creation of the title screen, which is the target of the click.
    OnClick(play, menu.title, "Play");
}

void FlowScenes::BuildLevel()
{
    MusicChanger(setup.levelMusic);
    VE::GameObject* overlay = Root("Overlay");
    auto* overlayRect = overlay->AddComponent<VE::RectTransform>();
    world.Add<VE::Canvas>(overlay)->set_renderMode(VE::RenderMode::ScreenSpaceOverlay);
    overlayRect->set_sizeDelta(VE::Vector2{640, 960});
    world.Add<UI::GraphicRaycaster>(overlay);
    VE::GameObject* events = world.NewGameObject("Events", overlay);
    world.Add<UI::EventSystem>(events);
    world.Add<UI::TouchInputModule>(events);
    world.NewGameObject("Curtain lifter", overlay)->AddComponent<Game::CurtainLifter>();
    level.wonPanel = NewUIObject(world, "Won panel", overlay, VE::Vector2{640, 960}, VE::Vector2{0, 0});
    // Has the size and place of Play on the title, so the same device point, "160 340", hits it.
    level.nextButton = NewButton(world, "Next", level.wonPanel, VE::Vector2{300, 100}, VE::Vector2{0, -200});
    // NextLevel is static, so the delegate has no target, and the class is named directly instead
    // of being read from an object as OnClick does.
    level.nextButton->get_onClick()->AddListener(static_cast<VE::Events::EventAction*>(
        ambrel::NewDelegate(VE::ManagedClassOf<VE::Events::EventAction>(), nullptr,
                            Game::DeclaredMethod(VE::ManagedClassOf<Game::GameSceneUI>(), "NextLevel", 0))));
    level.lostPanel = world.NewGameObject("Lost panel", overlay);
    level.resultText = NewText(world, "Result", overlay);
    // The overlay's own canvas is hidden until the level ends.
    overlay->SetActive(false);
    level.ui = world.Add<Game::GameSceneUI>(overlay);
    // The overlay is inactive here, so the script's Awake hasn't run yet; the lists it shows its
    // panels from must be filled before it wakes.
    ambrel::ListAdd(level.ui->shownOnWin, level.wonPanel);
    ambrel::ListAdd(level.ui->shownOnFail, level.lostPanel);
    level.ui->resultText = level.resultText;
    overlay->SetActive(true);
    level.endScreen = world.NewGameObject("End screen", overlay)->AddComponent<Game::LevelEndScreen>();

    VE::GameObject* root = Root("Level");
    VE::GameObject* character = world.NewCharacter("Launcher", root);
    VE::GameObject* prefab = world.NewBodyPrefab("Body");
    // The throws are taken from the setup on every build, so a reload starts the level with the
    // full number again.
    level.level = AddScript<Game::TargetLevelController>(world, "Rules", root,
                                                         [&](Game::TargetLevelController* c)
                                                         {
                                                             c->character = character;
                                                             c->bodyPrefab = prefab->GetComponent<Game::ThrownBody>();
                                                             c->throwsLeft = setup.levelThrows;
                                                         });
    level.throwsText = NewText(world, "Throws", overlay);
    // Comes after the rules script and the counter text, because the setup hands both to the hud.
    level.hud = AddScript<Game::GameHud>(world, "Hud", overlay,
                                         [&](Game::GameHud* hud)
                                         {
                                             hud->counterText = level.throwsText;
                                             hud->counterSource = level.level;
                                         });
    // The target: a trigger circle away from the launcher, a root of the scene.
    level.targetObject = world.NewBall("Target", 3.0f, 0.0f, 0.5f, true, false);
    // NewBall doesn't go through Root, so the ID is added by hand. Without this the target would
    // outlive its scene and a reload would leave two of them.
    m_SceneRoots.push_back(level.targetObject->m_InstanceID);
    level.target = world.Add<Game::Target>(level.targetObject);
}
} // namespace flowtest
