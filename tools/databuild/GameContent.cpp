#include "tools/databuild/GameContent.h"
#include "tools/databuild/GameScreenArt.h"
#include "tools/databuild/GameContentParts.h"

// clang-format off
// First: the menu's header declares a function of the localized text's name.
#include "managed/game/ui/LocalizedText.h"
// clang-format on
#include "managed/kits/curvy/Curvy.h"
#include "managed/kits/localization/LanguageManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/shaders/Material.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/common/SceneUtilities.h"
#include "managed/game/editor/EditorLevel.h"
#include "managed/game/editor/EditorPalette.h"
#include "managed/game/level/EditorObject.h"
#include "managed/game/level/LevelFileKeys.h"
#include "managed/game/level/LevelFileLevel.h"
#include "managed/game/level/LevelPiece.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/level/PlayLevelLoader.h"
#include "managed/game/level/SplineColliders.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/LevelDisplay.h"
#include "managed/game/play/LevelTriggers.h"
#include "managed/game/play/SceneComponents.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/game/screens/GameSceneUI.h"
#include "managed/game/screens/MenuScreens.h"
#include "managed/game/screens/SceneLoader.h"
#include "managed/game/screens/SceneNames.h"
#include "managed/game/services/AchievementTrackers.h"
#include "managed/game/services/Achievements.h"
#include "managed/game/services/GameSettings.h"
#include "managed/game/services/HintRecorder.h"
#include "managed/game/services/PrefabRegistry.h"
#include "managed/game/services/Screenshots.h"
#include "managed/ui/Image.h"
#include "managed/ui/Text.h"
#include "tools/databuild/GameAssets.h"
#include "tools/databuild/GameFlowContent.h"
#include "tools/databuild/SceneDescription.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace databuild
{
namespace
{
namespace VE = VeltoEngine;
namespace ui = VeltoEngine::UI;

// The level files, compiled into the builder by the build ("G1_1" → text).
const std::pair<const char*, const char*> kLevelSources[] = {
#include "GameLevelSources.inc"
};
// The hint file proven for the levels (content/hints.txt).
const char* const kHints =
#include "GameHints.inc"
    ;

// The boot services, each a root that stays across loads, and the splash's
// intro that asks for the menu.
void DescribeBoot(SceneObjects& scene)
{
    SceneDescription d(scene);
    d.Object("Languages");
    // The materials the pieces and the body's parts are drawn in, and the
    // solution hints proven for the levels, beside the data.
    scene.objects.back().setup = [](Velto::GameObject&, SampleBuilder& b, SceneRefs& refs)
    {
        AddGameMaterials(b, refs);
        std::ofstream hints(std::filesystem::path(refs.dataFolder) / Game::HintRecorder::kFileName, std::ios::binary);
        hints << kHints;
    };
    scene.scripts.push_back(
        {"Languages", SmartLocalization::kLocalizationAssembly, SmartLocalization::kLocalizationNamespace,
         "LanguageManager", [](MonoBehaviour& c, const SceneRefs&) {
             InstanceAs<SmartLocalization::LanguageManager>(c)->defaultLanguage = ambrel::NewString("en");
         }});
    d.Object("Settings");
    d.Game("Settings", "GameSettings",
           [](MonoBehaviour& c, const SceneRefs& refs) {
               InstanceAs<Game::GameSettings>(c)->languageManager =
                   refs.Script<SmartLocalization::LanguageManager>("Languages");
           });
    d.Object("Audio");
    d.Game("Audio", "GameAudio");
    d.Object("Game center");
    d.Game("Game center", "GameCenterService");
    d.Object("Counters");
    d.Game("Counters", "CounterStore");
    d.Object("Screenshots");
    // Screenshots on request (the capture key) only: a picture of every
    // start would pile up in the player's documents.
    d.Game("Screenshots", "ScreenshotTaker",
           [](MonoBehaviour& c, const SceneRefs&) { InstanceAs<Game::ScreenshotTaker>(c)->captureAtStart = false; });
    // The game's own materials get their programs built at start-up, not in
    // the first frames of play that show them.
    d.Object("Material warmup");
    d.Game("Material warmup", "MaterialWarmup",
           [](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* warmup = InstanceAs<Game::MaterialWarmup>(c);
               warmup->materials = ambrel::NewList(VE::ManagedClassOf<VE::Material>());
               for (const std::string& name : GameMaterialNames())
                   if (Object* material = refs.Asset(name.c_str()))
                       ambrel::ListAdd(warmup->materials, reinterpret_cast<VE::Material*>(ManagedWrapperOf(material)));
           });
    d.Object("Hints");
    d.Game("Hints", "HintRecorder",
           [](MonoBehaviour& c, const SceneRefs& refs)
           {
               InstanceAs<Game::HintRecorder>(c)->bodyPrefab =
                   refs.Script<Game::ThrownBody>(std::string(kPrefabHolderPath) + "/Body");
           });
    // The skins, their models under an inactive holder of their own.
    d.Object("Skins");
    d.Object("Skins/Models", {}, false);
    DescribeSkinModels(scene, "Skins/Models");
    d.Game("Skins", "SkinCollection",
           [](MonoBehaviour& c, const SceneRefs& refs) { FillSkinCollection(c, refs, "Skins/Models"); });
    // The achievements, kept with the service: each record with the tracker
    // that moves it on.
    const std::string list = "Game center/Achievements";
    d.Object(list);
    const struct
    {
        const char* id;
        const char* tracker;
    } achievements[] = {
        {"first_throw", "ThrowTracker"}, {"first_win", "LevelWonTracker"}, {"target_hit", "TargetHitTracker"}};
    for (const auto& a : achievements)
    {
        const std::string path = list + "/" + a.id, id = a.id;
        d.Object(path);
        d.Game(path, "AchievementRecord",
               [id](MonoBehaviour& c, const SceneRefs&)
               {
                   auto* record = InstanceAs<Game::AchievementRecord>(c);
                   record->androidId = ambrel::NewString(id.c_str());
                   record->iosId = ambrel::NewString(id.c_str());
               });
        d.Game(path, a.tracker,
               [path](MonoBehaviour& c, const SceneRefs& refs)
               { InstanceAs<Game::AchievementTracker>(c)->record = refs.Script<Game::AchievementRecord>(path); });
    }
    d.Game(list, "AchievementList");
    // The loader finds its curtain in its own object.
    d.Object("Scene loader", {"Canvas", "CanvasGroup"});
    d.Game("Scene loader", "SceneLoader",
           [](MonoBehaviour& c, const SceneRefs&) { InstanceAs<Game::SceneLoader>(c)->fadeTime = 0.25f; });

    const std::string holder = kPrefabHolderPath;
    d.Object(kPrefabRegistryPath);
    d.Object(holder, {}, false);
    DescribeBodyAndLauncher(scene, holder);
    DescribeKinds(scene, holder, false);
    DescribeEditorKinds(scene, holder);
    for (const GameLevelFile& level : GameLevelFiles())
        DescribeLevelPrefab(scene, holder, level);
    // What the menu shows behind its screens for any level: a backdrop
    // alone, not a level prefab, which would start its level there.
    const std::string backdrop = holder + "/" + kMenuBackdropName;
    d.Object(backdrop);
    d.Object(backdrop + "/Backdrop");
    d.Game(backdrop + "/Backdrop", "LevelBackdrop");
    d.Game(kPrefabRegistryPath, "PrefabRegistry",
           [holder, backdrop](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* registry = InstanceAs<Game::PrefabRegistry>(c);
               registry->prefabs = ambrel::NewList(VE::ManagedClassOf<VE::GameObject>());
               for (const GameLevelFile& level : GameLevelFiles())
                   ambrel::ListAdd(registry->prefabs, refs.GameObject<VE::GameObject>(holder + "/" + level.name));
               ambrel::ListAdd(registry->prefabs, refs.GameObject<VE::GameObject>(backdrop));
           });

    DescribeSplash(scene);
}

// "G3_12" → (3, 12); false for any other name.
bool ParseLevelName(const std::string& name, int& group, int& number)
{
    int consumed = 0;
    if (std::sscanf(name.c_str(), "G%d_%d%n", &group, &number, &consumed) != 2 ||
        consumed != static_cast<int>(name.size()))
        return false;
    return group >= 1 && group <= 5 && number >= 1 && number <= 20;
}
} // namespace

ambrel::List* NewStringList()
{
    return ambrel::NewList(ambrel::ClassOf<ambrel::String>());
}

void Curvy(SceneObjects& scene, const std::string& path, const char* className, SceneFill fill)
{
    scene.scripts.push_back({path, Curvy::kCurvyAssembly, Curvy::kCurvyNamespace, className, std::move(fill)});
}

// The holder's prefab of a kind: a play-mode one with its LevelPrefab, or
// the editor's with its EditorObject; listed among the resources so that
// the play loader or the editor finds it.
std::string DescribeKind(SceneObjects& scene, const std::string& holder, const char* kind, bool editor)
{
    SceneDescription d(scene);
    const std::string path = holder + "/" + (editor ? "Editor " : "") + kind;
    d.Object(path);
    const std::string kindName = kind;
    if (editor)
        d.Game(path, "EditorObject",
               [kindName](MonoBehaviour& c, const SceneRefs&)
               {
                   auto* object = InstanceAs<Game::EditorObject>(c);
                   object->kind = ambrel::NewString(kindName.c_str());
                   object->canMove = true;
                   object->canRotate = true;
                   object->canScale = true;
               });
    else
        d.Game(path, "LevelPrefab",
               [kindName](MonoBehaviour& c, const SceneRefs&)
               { InstanceAs<Game::LevelPrefab>(c)->kind = ambrel::NewString(kindName.c_str()); });
    const char* folder = editor ? Game::LevelFile::kEditorPrefabFolder : kLevelPrefabFolder;
    scene.resources.push_back({std::string(folder) + "/" + kind, path});
    return path;
}

// A spline piece of the level (a solid wall or, as an area, a force area)
// on the child "Shape" of the kind's object at root, so that restoring the
// piece's place from the level file leaves the object's own; its points
// come from the level file when the loader restores it.
void DescribePiece(SceneObjects& scene, const std::string& root, bool area)
{
    SceneDescription d(scene);
    const std::string path = root + "/Shape";
    d.Object(path);
    Curvy(scene, path, "Spline",
          [](MonoBehaviour& c, const SceneRefs&) { InstanceAs<Curvy::Spline>(c)->set_Closed(true); });
    d.Game(path, "LevelPiece",
           [area](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* piece = InstanceAs<Game::LevelPiece>(c);
               piece->editable = false;
               // Drawn as a mesh over the area the points enclose.
               piece->hasFill = true;
               piece->fillMaterial = reinterpret_cast<VE::Material*>(
                   ManagedWrapperOf(refs.Asset(area ? kForceAreaMaterial : kPieceMaterial)));
           });
    if (area)
        d.Game(root, "SplineForceArea",
               [path](MonoBehaviour& c, const SceneRefs& refs)
               { InstanceAs<Game::SplineForceArea>(c)->spline = refs.Script<Curvy::Spline>(path); });
    else
        d.Game(path, "SplinePolygonCollider",
               [path](MonoBehaviour& c, const SceneRefs& refs)
               { InstanceAs<Game::SplinePolygonCollider>(c)->spline = refs.Script<Curvy::Spline>(path); });
}

namespace
{
// A solid piece in a colour of its own (the level file's tint): the spline
// piece on "Shape" fills the prefab's own "Fill", which TintColor colours.
void DescribeTintedPiece(SceneObjects& scene, const std::string& root)
{
    SceneDescription d(scene);
    DescribePiece(scene, root, false);
    const std::string fill = root + "/Fill";
    scene.objects.push_back({fill, {"MeshFilter", "MeshRenderer"}});
    scene.objects.back().position = Vector3f(0.0f, 0.0f, 2.0f);
    scene.objects.back().setup = [](Velto::GameObject& go, SampleBuilder&, SceneRefs& refs)
    {
        auto* renderer = go.QueryComponent<MeshRenderer>();
        renderer->SetMaterialCount(1);
        if (auto* material = static_cast<Material*>(refs.Asset(kPieceMaterial)))
            renderer->SetMaterial(material->GetInstanceID(), 0);
    };
    // The piece fills the prefab's fill rather than one it makes.
    auto piece = std::find_if(scene.scripts.rbegin(), scene.scripts.rend(), [&](const SceneScript& s)
                              { return s.path == root + "/Shape" && s.className == "LevelPiece"; });
    SceneFill pieceFill = piece->fill;
    piece->fill = [pieceFill, fill](MonoBehaviour& c, const SceneRefs& refs)
    {
        pieceFill(c, refs);
        InstanceAs<Game::LevelPiece>(c)->fillObject = refs.GameObject<VE::GameObject>(fill);
    };
    d.Game(root, "TintColor",
           [fill](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* tint = InstanceAs<Game::TintColor>(c);
               tint->renderers = ambrel::NewList(VE::ManagedClassOf<VE::Renderer>());
               ambrel::ListAdd(tint->renderers, reinterpret_cast<VE::Renderer*>(ManagedWrapperOf(
                                                    refs.Object(fill)->FindComponentDerivedFrom(kClassRenderer))));
           });
}

// A trigger object of the levels: its script on a trigger circle, its look.
void DescribeTrigger(SceneObjects& scene, const std::string& holder, const char* kind, bool editor)
{
    const std::string root = DescribeKind(scene, holder, kind, editor);
    SceneObject& object = scene.objects.back();
    object.components = {"CircleCollider2D"};
    object.setup = [](Velto::GameObject& go, SampleBuilder&, SceneRefs&)
    {
        auto* circle = go.QueryComponent<CircleCollider2D>();
        circle->SetRadius(0.6f);
        circle->SetIsTrigger(true);
    };
    DescribeTriggerLook(scene, root + "/Look", kind);
    if (!editor)
        SceneDescription(scene).Game(root, kind);
}
} // namespace

// One prefab per kind: the play-mode ones the play loader builds a level
// from, or the editor's, which the editor places and writes.
void DescribeKinds(SceneObjects& scene, const std::string& holder, bool editor)
{
    DescribeKind(scene, holder, "Marker", editor);
    DescribePiece(scene, DescribeKind(scene, holder, "Piece", editor), false);
    DescribeTintedPiece(scene, DescribeKind(scene, holder, "TintedPiece", editor));
    for (const char* kind : {"RestPickup", "SlowZone", "SizeChanger"})
        DescribeTrigger(scene, holder, kind, editor);
    const std::string area = DescribeKind(scene, holder, "ForceArea", editor);
    DescribePiece(scene, area, true);
    SceneDescription d(scene);
    if (editor)
    {
        // The editor keeps a force area's push and colour in its shade.
        const std::string shade = area + "/Shade";
        scene.objects.push_back({shade, {"MeshFilter", "MeshRenderer"}});
        scene.objects.back().setup = [](Velto::GameObject& go, SampleBuilder&, SceneRefs& refs)
        {
            auto* material = static_cast<Material*>(refs.Asset(kForceAreaMaterial));
            go.QueryComponent<MeshRenderer>()->SetMaterialCount(1);
            if (material != nullptr)
                go.QueryComponent<MeshRenderer>()->SetMaterial(material->GetInstanceID(), 0);
        };
        d.Game(area, "ShadedAngle",
               [shade](MonoBehaviour& c, const SceneRefs& refs)
               { InstanceAs<Game::ShadedAngle>(c)->holder = refs.Transform<VE::Component>(shade); });
    }
    const std::string target = DescribeKind(scene, holder, "Target", editor);
    SceneObject& object = scene.objects.back();
    object.components = {"CircleCollider2D"};
    object.setup = [](Velto::GameObject& go, SampleBuilder&, SceneRefs&)
    {
        auto* circle = go.QueryComponent<CircleCollider2D>();
        circle->SetRadius(0.5f);
        circle->SetIsTrigger(true);
    };
    DescribeTargetLook(scene, target + "/Look");
    if (editor)
        d.Game(target, "Target");
    else
    {
        // Broken when hit, leaving the burst in its colours.
        d.Game(target, "TargetBreak",
               [](MonoBehaviour& c, const SceneRefs&) { InstanceAs<Game::TargetBreak>(c)->breakDelay = 0.3f; });
        d.Game(target, "TargetBurst",
               [target](MonoBehaviour& c, const SceneRefs& refs)
               { InstanceAs<Game::TargetBurst>(c)->targetBreak = refs.Script<Game::TargetBreak>(target); });
        d.Game(target, "Target",
               [target](MonoBehaviour& c, const SceneRefs& refs)
               { InstanceAs<Game::Target>(c)->breakEffect = refs.Script<Game::TargetBreak>(target); });
        // The burst, loaded by path when a target breaks.
        const std::string burst = holder + "/Target burst";
        DescribeBurst(scene, burst);
        scene.resources.push_back({Game::TargetBreak::kBurstPrefabPath, burst});
    }
    // The editor keeps a target's hit count.
    if (editor)
        d.Game(target, "CountedObjects",
               [](MonoBehaviour& c, const SceneRefs&) {
                   InstanceAs<Game::CountedObjects>(c)->objects = ambrel::NewList(VE::ManagedClassOf<VE::GameObject>());
               });
}

// The body to throw and the launcher, as the levels' controllers use them.
void DescribeBodyAndLauncher(SceneObjects& scene, const std::string& holder)
{
    DescribeThrownBody(scene, holder + "/Body");
    DescribeLauncher(scene, holder + "/Launcher");
}

// A level's play prefab at root: the loader on it, the controller
// (disabled: the loader drives it) on "Rules", throwing bodies of the holder.
void DescribePlayPrefab(SceneObjects& scene, const std::string& holder, const std::string& root)
{
    SceneDescription d(scene);
    const std::string rules = root + "/Rules";
    d.Object(rules);
    d.Game(rules, "TargetLevelController",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* controller = InstanceAs<Game::TargetLevelController>(c);
               controller->bodyPrefab = refs.Script<Game::ThrownBody>(holder + "/Body");
               c.SetEnabled(false);
           });
    d.Game(root, "PlayLevelLoader",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* loader = InstanceAs<Game::PlayLevelLoader>(c);
               loader->levelController = refs.Script<Game::TargetLevelController>(rules);
               loader->characterPrefab = refs.GameObject<VE::GameObject>(holder + "/Launcher");
           });
}

// The prefab of one level: its play prefab with the level file, which it
// hands to the loader when it wakes.
void DescribeLevelPrefab(SceneObjects& scene, const std::string& holder, const GameLevelFile& level)
{
    SceneDescription d(scene);
    const std::string root = holder + "/" + level.name;
    const std::string asset = "Level file " + level.name, text = level.text, name = level.name;
    d.Object(root);
    scene.objects.back().setup = [asset, text, name](Velto::GameObject&, SampleBuilder& b, SceneRefs& refs)
    {
        ::TextAsset* file = b.Asset(NewObject<::TextAsset>());
        file->Reset();
        file->SetName(name.c_str());
        file->SetScriptText(EngineString(text.c_str()));
        refs.assets[asset] = file;
    };
    DescribePlayPrefab(scene, holder, root);
    DescribeLevelBackdrop(scene, root, level.group);
    d.Game(root, "LevelFileLevel",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* carrier = InstanceAs<Game::LevelFileLevel>(c);
               carrier->levelFile = reinterpret_cast<VE::TextAsset*>(ManagedWrapperOf(refs.Asset(asset)));
               carrier->loader = refs.Script<Game::PlayLevelLoader>(root);
           });
    DescribeLevelTutorial(scene, root, level);
}

const std::vector<GameLevelFile>& GameLevelFiles()
{
    static const std::vector<GameLevelFile> files = []
    {
        std::vector<GameLevelFile> list;
        for (const auto& [name, text] : kLevelSources)
        {
            GameLevelFile file;
            file.name = name;
            file.text = text;
            if (ParseLevelName(file.name, file.group, file.number))
                list.push_back(std::move(file));
        }
        std::sort(list.begin(), list.end(),
                  [](const GameLevelFile& a, const GameLevelFile& b)
                  { return a.group != b.group ? a.group < b.group : a.number < b.number; });
        return list;
    }();
    return files;
}

namespace
{
// What opens the menu where a level left it (the settings after the hud's
// Settings, the level select after its Levels). Its lists name, per level,
// the prefab shown behind the menu: the backdrop, for every level of every
// group.
void DescribeMenuController(SceneObjects& scene)
{
    SceneDescription d(scene);
    d.Object("Menu controller");
    d.Game("Menu controller", "MenuSceneController",
           [](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* controller = InstanceAs<Game::MenuSceneController>(c);
               controller->entryObject1 = refs.Transform<VE::Component>("Menu canvas/Settings panel");
               controller->entryObject2 = refs.Transform<VE::Component>("Menu canvas/Levels");
               ambrel::List** lists[] = {&controller->groupPrefabs1, &controller->groupPrefabs2,
                                         &controller->groupPrefabs3, &controller->groupPrefabs4,
                                         &controller->groupPrefabs5};
               for (ambrel::List** list : lists)
                   *list = NewStringList();
               for (const GameLevelFile& level : GameLevelFiles())
                   ambrel::ListAdd(*lists[level.group - 1], ambrel::NewString(kMenuBackdropName));
           });
}
} // namespace

void AppendGameScenes(DataBuildOptions& options)
{
    options.firstSceneName = Game::SceneNames::kSplash;
    DescribeBoot(options.objects);

    SceneContent menu;
    menu.name = Game::SceneNames::kMenu;
    std::vector<MenuLanguage> languages;
    for (const GameLanguage& language : GameLanguages())
        languages.push_back({language.displayName, language.systemLanguage});
    DescribeMenuScreens(menu.objects, languages, false, true);
    DescribeEditorEntry(menu.objects);
    DescribeMenuController(menu.objects);
    DescribeGameMusic(menu.objects, GameMusic::Menu);
    SceneContent game;
    game.name = Game::SceneNames::kGame;
    DescribeGame(game.objects);
    SceneContent editor;
    editor.name = Game::SceneNames::kEditor;
    DescribeEditor(editor.objects);
    options.scenes.push_back(std::move(menu));
    options.scenes.push_back(std::move(game));
    options.scenes.push_back(std::move(editor));
}
} // namespace databuild
