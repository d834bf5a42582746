// The game as the data builder writes it, on the player: the boot services
// and the splash, the menu, and the play scene starting a level from the
// prefab that carries its level file.
#include "managed/kits/localization/LanguageManager.h"
#include "Platform/uikit/InputScript.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/camera/QualitySettings.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/ios/PlayerEntryPoints.h"
#include "Runtime/ios/PlayerPrefs.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PlayerStartup.h"
#include "Runtime/player/PreloadManager.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "managed/engine-api/Resources.h"
#include "managed/game-support/tween/TweenEngine.h"
#include "managed/game/common/SceneUtilities.h"
#include "managed/game/editor/EditorLevel.h"
#include "managed/game/level/LevelBackdrop.h"
#include "managed/game/level/LevelFileLevel.h"
#include "managed/game/level/LevelPiece.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/level/PlayLevelLoader.h"
#include "managed/game/level/SplineColliders.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/SoundPlayer.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/game/play/LevelScreens.h"
#include "managed/game/screens/SceneLoader.h"
#include "managed/game/screens/SceneNames.h"
#include "managed/game/services/GameAudio.h"
#include "managed/game/services/GameSettings.h"
#include "managed/game/services/HintRecorder.h"
#include "managed/game/services/Json.h"
#include "managed/game/services/PrefabRegistry.h"
#include "tests/managed/game/GameTestWorld.h"
#include "tests/managed/game/content/BuiltGameTest.h"
#include "tests/player/BuiltDataPlayer.h"
#include "tests/player/LoadingTestSupport.h"
#include "tests/player/PlayerTestSupport.h"
#include "tools/databuild/GameContent.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace
{
namespace VE = VeltoEngine;

std::string Utf8(ambrel::String* s)
{
    return s != nullptr ? ambrel::StringToUTF8(s) : std::string();
}

ambrel::String* Str(const std::string& s)
{
    return ambrel::NewString(s.c_str());
}

class BuiltGame : public BuiltGameTest
{
protected:
    // The splash hands over to the menu, which is left for the play scene.
    void EnterGame()
    {
        ASSERT_TRUE(RunUntilScene(1, 300)) << m_Console.ConsoleText();
        Game::SceneLoader::Load(Str(Game::SceneNames::kGame));
        ASSERT_TRUE(RunUntilScene(2, 300)) << m_Console.ConsoleText();
        // The level wakes and its controller starts.
        for (int i = 0; i < 3; ++i)
            Frame();
    }

    // The kinds the resources offer the play loader.
    static std::set<std::string> KindsInResources()
    {
        std::set<std::string> kinds;
        for (VE::EngineObject* o : *VE::Resources::LoadAll(Str(""), VE::TypeOf<Game::LevelPrefab>()))
            kinds.insert(Utf8(static_cast<Game::LevelPrefab*>(o)->kind));
        return kinds;
    }

    static int32_t Count(ambrel::ArrayOf<VE::EngineObject*>* objects)
    {
        return objects != nullptr ? int32_t(objects->length) : 0;
    }

};

// Every script component of the game is bound to its class, and every message
// method takes its message's object: neither the build nor the start says otherwise.
TEST_F(BuiltGame, TheGamesBuildAndStartReportNoScriptErrors)
{
    for (const char* line : {"Script error", "The referenced script on this Behaviour is missing!",
                             "This message parameter has to be of type"})
        EXPECT_EQ(m_StartText.find(line), std::string::npos) << line << "\n" << m_StartText.substr(0, 2000);
}

// The game is built for the mobile platform: its Data starts at that
// platform's default level, with a single-sampled screen.
TEST_F(BuiltGame, TheGameStartsAtTheMobilePlatformsDefaultQualityLevel)
{
    const QualitySettings& quality = GetQualitySettings();
    EXPECT_EQ(quality.GetCurrentIndex(), kQualitySimple);
    EXPECT_EQ(quality.GetCurrent().name, "Simple");
    EXPECT_EQ(quality.GetCurrent().antiAliasing, 0);
}

// Each level's sky draws every part of its mesh: one material per submesh,
// bands one above the other from the lowest up; a sky cut into bands draws
// its group's two curves in the middle one, the near curve alone below it
// and the far one alone above, the pattern's colour whole below those and
// the sky's colours alone above.
TEST_F(BuiltGame, EachLevelsBackdropDrawsEveryPartOfItsSkyWithItsOwnMaterial)
{
    Game::PrefabRegistry* registry = Game::PrefabRegistry::Instance;
    ASSERT_NE(registry, nullptr) << m_Console.ConsoleText();
    std::set<int> cutGroups;
    for (const databuild::GameLevelFile& file : databuild::GameLevelFiles())
    {
        VE::GameObject* prefab = registry->FindPrefab(Str(file.name));
        ASSERT_NE(prefab, nullptr) << file.name;
        Transform& root = static_cast<Velto::GameObject*>(static_cast<::Object*>(prefab->m_CachedPtr))->GetTransform();
        Transform* backdrop = nullptr;
        for (size_t i = 0; i < root.GetChildrenCount(); ++i)
            if (std::string(root.GetChild(i).GetGameObject().GetName()) == "Backdrop")
                backdrop = &root.GetChild(i);
        ASSERT_NE(backdrop, nullptr) << file.name;
        auto* renderer = backdrop->GetGameObject().QueryComponent<MeshRenderer>();
        auto* filter = backdrop->GetGameObject().QueryComponent<MeshFilter>();
        ASSERT_TRUE(renderer != nullptr && filter != nullptr) << file.name;
        const Mesh* mesh = dynamic_cast<Mesh*>(Object::IDToPointer(filter->GetSharedMesh()));
        ASSERT_NE(mesh, nullptr) << file.name;
        ASSERT_EQ(uint32_t(renderer->GetMaterialCount()), mesh->GetSubMeshCount()) << file.name;
        std::string shaders;
        for (int i = 0; i < renderer->GetMaterialCount(); ++i)
        {
            Material* material = renderer->GetMaterial(i);
            Shader* shader = material != nullptr ? material->GetShader() : nullptr;
            shaders += std::string(i > 0 ? ", " : "") + (shader != nullptr ? shader->GetName() : "none");
            if (i > 0)
            {
                EXPECT_FLOAT_EQ(mesh->GetSubMesh(uint32_t(i) - 1).localAABB.GetMax().y,
                                mesh->GetSubMesh(uint32_t(i)).localAABB.GetMin().y)
                    << file.name << ": band " << i << " lies on the one below";
            }
        }
        const std::string pattern = "Game/Backdrop " + std::to_string(file.group);
        if (shaders == pattern)
            continue;
        cutGroups.insert(file.group);
        EXPECT_EQ(shaders,
                  "Game/Backdrop whole, " + pattern + " near, " + pattern + ", " + pattern + " far, Game/Backdrop sky")
            << file.name;
    }
    EXPECT_EQ(cutGroups, (std::set<int>{1, 4})) << "the hills and the dunes leave the sky plain above them";
}

TEST_F(BuiltGame, TheRegistryHoldsEveryLevelFileAsItsPrefabAndTheKindsStayLoadable)
{
    const std::vector<databuild::GameLevelFile>& files = databuild::GameLevelFiles();
    ASSERT_FALSE(files.empty());
    Game::PrefabRegistry* registry = Game::PrefabRegistry::Instance;
    ASSERT_NE(registry, nullptr) << m_Console.ConsoleText();
    ASSERT_NE(registry->prefabs, nullptr);
    EXPECT_EQ(registry->prefabs->size, int32_t(files.size()) + 1) << "the levels and the menu's backdrop";
    // The menu's backdrop is a backdrop alone: no level that would start.
    VE::GameObject* backdrop = registry->FindPrefab(Str(databuild::kMenuBackdropName));
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->GetComponent<Game::LevelFileLevel>(), nullptr);
    ASSERT_EQ(backdrop->get_transform()->get_childCount(), 1);
    EXPECT_NE(backdrop->get_transform()->GetChild(0)->GetComponent<Game::LevelBackdrop>(), nullptr);
    for (const databuild::GameLevelFile& file : files)
    {
        EXPECT_EQ(file.name, "G" + std::to_string(file.group) + "_" + std::to_string(file.number));
        VE::GameObject* prefab = registry->FindPrefab(Str(file.name));
        ASSERT_NE(prefab, nullptr) << file.name;
        auto* carrier = prefab->GetComponent<Game::LevelFileLevel>();
        ASSERT_NE(carrier, nullptr) << file.name;
        ASSERT_NE(carrier->levelFile, nullptr) << file.name;
        EXPECT_EQ(Utf8(carrier->levelFile->get_text()), file.text) << file.name << " carries its own file";
        EXPECT_NE(carrier->loader, nullptr);
        EXPECT_FALSE(carrier->loaded) << "the prefab itself never wakes";
    }

    // The boot services, each a root with its script, stay across the loads.
    const char* const services[] = {"Languages",
                                    "Settings",
                                    "Audio",
                                    "Scene loader",
                                    "Game center",
                                    "Counters",
                                    "Screenshots",
                                    "Hints",
                                    "Skins",
                                    "Achievements",
                                    databuild::kPrefabRegistryPath};
    std::vector<ScriptingObjectPtr> before;
    for (const char* service : services)
    {
        Transform* t = FindGameObjectByPath(service);
        auto* behaviour = t != nullptr ? t->GetGameObject().QueryComponent<MonoBehaviour>() : nullptr;
        before.push_back(behaviour != nullptr ? behaviour->GetInstance() : nullptr);
        EXPECT_NE(before.back(), nullptr) << service;
    }
    // The hints proven for the levels are the recorder's.
    auto* hints = reinterpret_cast<Game::HintRecorder*>(before[7]);
    ASSERT_NE(hints, nullptr);
    // This process's data path is not the built folder's: the recorder reads the built file again.
    Game::HintRecorder::hintFilePath = Str(m_Player.Data() + "/" + Game::HintRecorder::kFileName);
    hints->LoadHints();
    EXPECT_EQ(hints->hintList->size, int32_t(databuild::GameLevelFiles().size())) << "one per level";

    const std::set<std::string> kinds = {"Marker",     "Piece",    "TintedPiece", "Target",
                                         "ForceArea",  "RestPickup", "SlowZone",  "SizeChanger"};
    // The kind prefabs live with the registry, so the play scene finds them.
    ASSERT_NO_FATAL_FAILURE(EnterGame());
    EXPECT_EQ(KindsInResources(), kinds) << "in the play scene";
    EXPECT_EQ(Game::PrefabRegistry::Instance, registry) << "the registry stays";
    for (size_t i = 0; i < std::size(services); ++i)
    {
        Transform* t = FindGameObjectByPath(services[i]);
        auto* behaviour = t != nullptr ? t->GetGameObject().QueryComponent<MonoBehaviour>() : nullptr;
        EXPECT_EQ(behaviour != nullptr ? behaviour->GetInstance() : nullptr, before[i]) << services[i] << " stays";
    }
    // Every script message of the content is one the engine delivers.
    EXPECT_FALSE(m_Console.ConsoleContains("Script error")) << m_Console.ConsoleText();
    EXPECT_FALSE(m_Console.ConsoleContains("Exception")) << m_Console.ConsoleText();
}

// The software rasterizer builds a program's code at its first draw: the
// boot scene's warm-up draws every material the level's own meshes use (the
// pieces' fills first of all) at start-up; the backdrop is drawn behind the
// menu before. Without a graphics device (this player's) it draws nothing
// and nothing fails.
TEST_F(BuiltGame, TheBootWarmUpHoldsEveryMaterialThePlaysMeshesAreDrawnIn)
{
    Frames(2);
    auto* found = VE::EngineObject::FindObjectsOfType(VE::TypeOf<Game::MaterialWarmup>());
    ASSERT_EQ(Count(found), 1) << "the boot scene's warm-up";
    auto* warmup = static_cast<Game::MaterialWarmup*>((*found)[0]);
    ASSERT_NE(warmup->materials, nullptr);
    std::set<std::string> warmed;
    for (int32_t i = 0; i < warmup->materials->size; ++i)
        if (auto* material = static_cast<VE::Material*>(ambrel::ListGet(warmup->materials, i)))
            warmed.insert(Utf8(material->get_shader()->get_name()));
    if (PeekGfxDevice() == nullptr)
    {
        EXPECT_EQ(warmup->DrawAll(), 0);
    }

    ASSERT_NO_FATAL_FAILURE(EnterGame());
    Frames(6); // the fills are built a tenth of a second into play
    std::set<std::string> drawn;
    for (VE::EngineObject* o : *VE::EngineObject::FindObjectsOfType(VE::TypeOf<VE::MeshRenderer>()))
    {
        auto* renderer = static_cast<VE::MeshRenderer*>(o);
        if (renderer->GetComponentInParent<Game::LevelBackdrop>() != nullptr)
            continue;
        for (VE::Material* material : *renderer->get_sharedMaterials())
            if (material != nullptr && material->get_shader() != nullptr)
                drawn.insert(Utf8(material->get_shader()->get_name()));
    }
    EXPECT_EQ(drawn.count("Game/Piece"), 1u) << "the level's pieces are filled";
    for (const std::string& shader : drawn)
    {
        if (shader.rfind("Game/", 0) == 0)
        {
            EXPECT_EQ(warmed.count(shader), 1u) << shader << " is first built in play";
        }
    }
    EXPECT_FALSE(m_Console.ConsoleContains("Exception")) << m_Console.ConsoleText();
}

TEST_F(BuiltGame, ThePlaySceneBuildsTheFirstLevelFromItsFile)
{
    ASSERT_NO_FATAL_FAILURE(EnterGame());
    EXPECT_EQ(Utf8(Game::LevelSpawner::currentLevelName), "G1_1(Clone)");
    auto* carriers = VE::EngineObject::FindObjectsOfType(VE::TypeOf<Game::LevelFileLevel>());
    ASSERT_EQ(Count(carriers), 1) << m_Console.ConsoleText();
    auto* carrier = static_cast<Game::LevelFileLevel*>((*carriers)[0]);
    EXPECT_TRUE(carrier->loaded) << m_Console.ConsoleText();

    // What the file says is what the level holds.
    const databuild::GameLevelFile& file = databuild::GameLevelFiles().front();
    auto* level = static_cast<ambrel::Dictionary*>(Game::Json::Deserialize(Str(file.text)));
    ASSERT_NE(level, nullptr);
    auto* objects = static_cast<ambrel::List*>(Game::Json::Member(level, "objects"));
    int32_t targets = 0, pieces = 0;
    std::map<std::string, VE::Vector3> piecePlaces; // by name, where the file puts them
    for (int32_t i = 0; i < objects->size; ++i)
    {
        auto* entry = static_cast<ambrel::Dictionary*>(ambrel::ListGet(objects, i));
        const std::string kind = Utf8(static_cast<ambrel::String*>(Game::Json::Member(entry, "kind")));
        targets += kind == "Target";
        // Solid pieces, plain or in their group's colour.
        const bool piece = kind == "Piece" || kind == "TintedPiece";
        pieces += piece;
        if (piece)
        {
            auto* p = static_cast<ambrel::List*>(Game::Json::Member(entry, "position"));
            const auto at = [p](int32_t k) { return float(Game::Json::ToDouble(ambrel::ListGet(p, k))); };
            piecePlaces[Utf8(static_cast<ambrel::String*>(Game::Json::Member(entry, "name")))] =
                VE::Vector3{at(0), at(1), at(2)};
        }
    }
    ASSERT_GT(targets, 0);
    EXPECT_EQ(Count(VE::EngineObject::FindObjectsOfType(VE::TypeOf<Game::Target>())), targets);
    EXPECT_EQ(Count(VE::EngineObject::FindObjectsOfType(VE::TypeOf<Game::SplinePolygonCollider>())), pieces);
    for (VE::EngineObject* o : *VE::EngineObject::FindObjectsOfType(VE::TypeOf<Game::SplinePolygonCollider>()))
    {
        auto* collider = static_cast<Game::SplinePolygonCollider*>(o);
        EXPECT_TRUE(collider->built) << "the piece's collider follows its restored points";
        // The piece's points are restored below the object the file placed.
        VE::Transform* object = collider->get_transform()->get_parent();
        const std::string name = Utf8(object->get_gameObject()->get_name());
        ASSERT_EQ(piecePlaces.count(name), 1u) << name;
        const VE::Vector3 place = object->get_position();
        EXPECT_NEAR(place.x, piecePlaces[name].x, 1e-4f) << name;
        EXPECT_NEAR(place.y, piecePlaces[name].y, 1e-4f) << name;
        ASSERT_NE(collider->polygon, nullptr);
        auto* native = static_cast<PolygonCollider2D*>(static_cast<::Object*>(collider->polygon->m_CachedPtr));
        EXPECT_GE(native->GetPolygon()->GetTotalPointCount(), 3) << "the collider has the piece's outline";
        EXPECT_FALSE(native->GetIsTrigger()) << "a piece is solid";
    }

    auto* controllers = VE::EngineObject::FindObjectsOfType(VE::TypeOf<Game::TargetLevelController>());
    ASSERT_EQ(Count(controllers), 1);
    auto* controller = static_cast<Game::TargetLevelController*>((*controllers)[0]);
    EXPECT_TRUE(controller->playing);
    EXPECT_EQ(controller->levelThrows, int32_t(Game::Json::ToInt64(Game::Json::Member(level, "throws"))));
    EXPECT_NE(controller->character, nullptr) << "the launcher stands at the marker";
    EXPECT_FALSE(m_Console.ConsoleContains("Exception")) << m_Console.ConsoleText();
    EXPECT_FALSE(m_Console.ConsoleContains("was not loaded")) << m_Console.ConsoleText();
}

TEST_F(BuiltGame, ABodyThrownIntoTheTargetWinsTheLevel)
{
    ASSERT_NO_FATAL_FAILURE(EnterGame());
    auto* controller = static_cast<Game::TargetLevelController*>(
        (*VE::EngineObject::FindObjectsOfType(VE::TypeOf<Game::TargetLevelController>()))[0]);
    auto* target = static_cast<Game::Target*>((*VE::EngineObject::FindObjectsOfType(VE::TypeOf<Game::Target>()))[0]);
    const VE::Vector3 above = target->get_transform()->get_position() + VE::Vector3{0.0f, 1.5f, 0.0f};
    VE::GameObject* body = controller->Spawn(above);
    ASSERT_NE(body, nullptr);
    // The waiting body sleeps until its throw: a small one down onto the target.
    body->GetComponent<Game::ThrownBody>()->Throw(VE::Vector3{0.0f, -0.5f, 0.0f});
    for (int i = 0; i < 90 && controller->playing; ++i)
        Frame();
    EXPECT_FALSE(controller->playing) << m_Console.ConsoleText();
    auto* screens = VE::EngineObject::FindObjectsOfType(VE::TypeOf<Game::LevelEndScreen>());
    ASSERT_EQ(Count(screens), 1);
    EXPECT_EQ(static_cast<Game::LevelEndScreen*>((*screens)[0])->shownResult, 1) << "won";
}
TEST_F(BuiltGame, TheEditorSceneOpensALevelFileWritesItBackAndPlaysIt)
{
    ASSERT_TRUE(RunUntilScene(1, 300)) << m_Console.ConsoleText();
    Game::SceneLoader::Load(Str(Game::SceneNames::kEditor));
    ASSERT_TRUE(RunUntilScene(3, 300)) << m_Console.ConsoleText();
    Frame();
    Game::EditorLevel* editor = Game::EditorLevel::Instance;
    ASSERT_NE(editor, nullptr) << m_Console.ConsoleText();
    for (const char* name : {"Editor UI/LevelArea", "SpawnTarget"})
        EXPECT_NE(FindGameObjectByPath(name), nullptr) << name;

    // Every kind of the level files has its editor prefab.
    const databuild::GameLevelFile& file = databuild::GameLevelFiles().front();
    ASSERT_TRUE(editor->LoadFromText(Str(file.text))) << m_Console.ConsoleText();
    for (int i = 0; i < 3; ++i)
        Frame();
    auto* original = static_cast<ambrel::Dictionary*>(Game::Json::Deserialize(Str(file.text)));
    auto* written = static_cast<ambrel::Dictionary*>(Game::Json::Deserialize(editor->ToText()));
    ASSERT_NE(written, nullptr);
    const auto objects = [](ambrel::Dictionary* level)
    { return static_cast<ambrel::List*>(Game::Json::Member(level, "objects"))->size; };
    EXPECT_EQ(objects(written), objects(original)) << "every object came back";
    EXPECT_EQ(Game::Json::ToInt64(Game::Json::Member(written, "throws")),
              Game::Json::ToInt64(Game::Json::Member(original, "throws")));

    editor->Play();
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_GT(Count(VE::EngineObject::FindObjectsOfType(VE::TypeOf<Game::Target>())), 0)
        << "the play instance holds the level";
    EXPECT_FALSE(m_Console.ConsoleContains("Exception")) << m_Console.ConsoleText();
    EXPECT_FALSE(m_Console.ConsoleContains("was not loaded")) << m_Console.ConsoleText();
}

TEST_F(BuiltGame, TheRepositorysTouchesPlayFromTheTitleToAWonLevelAndOnToTheNext)
{
    std::ifstream file(std::string(VELTO_SOURCE_DIR) + "/tools/databuild/GameTouches.txt");
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    gameworld::TouchScreen touch;
    std::string errors;
    ASSERT_TRUE(StartInputReplay(text.str(), errors)) << errors;
    Game::TargetLevelController* won = nullptr;
    std::string secondLevel;
    // The script's length, then a second for its last screen to come.
    int left = 60;
    for (int frame = 0; frame < 3000 && left > 0; ++frame)
    {
        // As the player: the script's events land before the loop.
        EngineBeforeFrame();
        m_Clock.Advance(1.0 / 60.0);
        PlayerLoop();
        WaitForAllToComplete();
        if (won == nullptr && GetLevelLoadingState().loadedLevel == 2)
            if (auto* c = VE::EngineObject::FindObjectOfType<Game::TargetLevelController>();
                c != nullptr && !c->playing)
                won = c;
        if (won != nullptr && secondLevel.empty() && GetLevelLoadingState().loadedLevel == 2 &&
            Game::LevelSpawner::currentLevelName != nullptr &&
            Utf8(Game::LevelSpawner::currentLevelName) != "G1_1(Clone)")
            secondLevel = Utf8(Game::LevelSpawner::currentLevelName);
        if (IsInputReplayFinished())
            --left;
    }
    EXPECT_TRUE(IsInputReplayFinished());
    ASSERT_NE(won, nullptr) << "the first level ended\n" << m_Console.ConsoleText();
    Game::GameSettings* settings = Game::GameSettings::Instance;
    ASSERT_NE(settings, nullptr);
    EXPECT_GE(settings->GetLevel(1, 1)->state, Game::LevelProgress::kOpen + 1) << "won, with its stars";
    EXPECT_EQ(secondLevel, "G1_2(Clone)") << "Next started the second level";
    // Back in the menu, on the group select.
    EXPECT_EQ(GetLevelLoadingState().loadedLevel, 1);
    ::Transform* groups = FindGameObjectByPath("Menu canvas/Groups");
    ASSERT_NE(groups, nullptr);
    EXPECT_TRUE(groups->GetGameObject().IsSelfActive()) << "the run ends on the group select";
    EXPECT_FALSE(m_Console.ConsoleContains("Exception")) << m_Console.ConsoleText();
}
} // namespace
