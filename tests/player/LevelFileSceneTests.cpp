// Several scenes from one Data folder: the first in "mainData", the others in
// their level files, listed by name in the build settings. The player loads
// a later scene by name and by build index, and its script components arrive
// with the fields and references the builder wrote. Described scenes keep
// their hierarchy, placement, flags and references between same-named objects.
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "core/files/FileUtilities.h"
#include "core/files/PathNameUtility.h"
#include "Runtime/objects/AsyncOperation.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/objects/RectTransform.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PlayerStartup.h"
#include "Runtime/player/PreloadManager.h"
#include "Runtime/player/SceneLoading.h"
#include "managed/engine-api/Behaviours.h"
#include "Runtime/physics/Physics2DManager.h"
#include "box2d/b2_body.h"
#include "box2d/b2_world.h"
#include "tests/player/BuiltDataPlayer.h"
#include "tests/player/LoadingTestSupport.h"
#include "tools/databuild/DataBuilder.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace levelscene
{
// The C++ view of a script instance: the tests cast MonoBehaviour::GetInstance() to this type, so
// it has to derive from the engine's MonoBehaviour and hold the fields registered below.
struct Waypoint : VeltoEngine::MonoBehaviour
{
    int32_t number;
    Waypoint* next;
};
} // namespace levelscene

AMBREL_MANAGED_NAME(levelscene::Waypoint, "Tests", "LevelWaypoint")

AMBREL_REGISTER(PlayerLevelSceneScripts)
{
    using namespace ambrel;
    // The assembly, namespace and class name here must match the strings in each script entry
    // further down, which name the class as LevelWaypoint and not by its C++ name.
    DefineClass<levelscene::Waypoint>("Assembly - Tests.dll", "Tests", "LevelWaypoint")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("number", &levelscene::Waypoint::number)
        .Field("next", &levelscene::Waypoint::next);
}

namespace
{
using levelscene::Waypoint;

// Two waypoints of a scene.
databuild::SceneContent Scene(const std::string& name, int32_t number)
{
    databuild::SceneContent scene;
    scene.name = name;
    // The first of the two points at the second.
    const auto fill = [number](MonoBehaviour& c, const databuild::ScriptComponentLookup& find)
    {
        auto* w = reinterpret_cast<Waypoint*>(c.GetInstance());
        w->number = number;
        // Objects are named after their numbers, so in the scene that starts at 10 the object "10"
        // looks up "11". If the lookup finds nothing, next is left as it was.
        if (MonoBehaviour* second = find(std::to_string(number + 1)))
            w->next = reinterpret_cast<Waypoint*>(second->GetInstance());
    };
    const auto fillSecond = [number](MonoBehaviour& c, const databuild::ScriptComponentLookup&)
    { reinterpret_cast<Waypoint*>(c.GetInstance())->number = number + 1; };
    scene.scripts.push_back({std::to_string(number), "Assembly - Tests.dll", "Tests", "LevelWaypoint", fill});
    scene.scripts.push_back({std::to_string(number + 1), "Assembly - Tests.dll", "Tests", "LevelWaypoint", fillSecond});
    return scene;
}

// Gives null both when no object has that path and when the object carries no script, so a test
// can use it to check that a scene's objects are gone.
Waypoint* LoadedWaypoint(const std::string& gameObject)
{
    Transform* t = FindGameObjectByPath(gameObject.c_str());
    if (t == nullptr)
        return nullptr;
    auto* behaviour = t->GetGameObject().QueryComponent<MonoBehaviour>();
    return behaviour != nullptr ? reinterpret_cast<Waypoint*>(behaviour->GetInstance()) : nullptr;
}

class LevelFileScenes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion in a helper only leaves that helper; the wrapper makes SetUp stop too,
        // so the player is not started on a runtime that failed to start.
        ASSERT_NO_FATAL_FAILURE(m_Player.StartRuntime());
        databuild::DataBuildOptions options;
        options.firstSceneName = "Splash";
        // Build indices follow this order after the first scene: Splash is 0, Menu 1 and Level 2.
        // Menu holds the numbers 10 and 11, Level 20 and 21, so a number tells which scene is
        // loaded.
        options.scenes = {Scene("Menu", 10), Scene("Level", 20)};
        ASSERT_NO_FATAL_FAILURE(m_Player.StartPlayer(options, &m_Report));
        m_Data = m_Player.Data();
    }

    // GoogleTest calls this even after a fatal failure in SetUp, so it can run on a player that
    // started only in part.
    void TearDown() override { m_Player.Stop(true); }

    // Loads a scene to its end, by name with index -1 or by build index, and gives false if no
    // operation was created or it did not finish.
    bool Load(const char* name, int index)
    {
        AsyncOperation* op = LoadLevelAsync(name, index, false, false);
        if (op == nullptr)
            return false;
        WaitForAllToComplete();
        // The result is read before Release, since the operation may not outlive the reference
        // given up there. One frame of the player loop then runs on the new scene before the test
        // looks at it.
        const bool done = op->IsDone();
        op->Release();
        PlayerLoop();
        return done;
    }

    // The console has to stay declared before the player, whose initializer takes a reference to
    // it; members are constructed in order of declaration.
    loading_test::ConsoleCapture m_Console;
    built_player::BuiltDataPlayer m_Player{m_Console};
    databuild::DataBuildReport m_Report;
    std::string m_Data;
};

TEST_F(LevelFileScenes, TheBuildListsEveryScenesNameAndWritesItsLevelFile)
{
    for (const char* file : {"mainData", "level0", "level1"})
    {
        EXPECT_NE(std::find(m_Report.files.begin(), m_Report.files.end(), file), m_Report.files.end()) << file;
        EXPECT_TRUE(std::filesystem::is_regular_file(m_Data + "/" + file)) << file;
    }
    // Three scenes make only two level files, because the first one goes into mainData.
    EXPECT_FALSE(std::filesystem::exists(m_Data + "/level2"));
    BuildSettings* build = GetBuildSettingsPtr();
    ASSERT_NE(build, nullptr);
    ASSERT_EQ(build->GetSceneCount(), 3);
    EXPECT_EQ(build->GetSceneName(0), "Splash");
    EXPECT_EQ(build->GetSceneIndex("Menu"), 1);
    EXPECT_EQ(build->GetSceneIndex("Level"), 2);
    // Level file numbers are one behind the build index: index 2 is stored in level1.
    EXPECT_EQ(build->GetLevelFileName(2), "level1");
    // The first scene holds the builder's own hierarchy and none of the others'.
    EXPECT_NE(FindGameObjectByPath("Ground/Marker"), nullptr);
    EXPECT_EQ(FindGameObjectByPath("10"), nullptr);
}

TEST_F(LevelFileScenes, ALaterSceneLoadsByNameAndByIndexWithItsScriptsFields)
{
    ASSERT_TRUE(Load("Menu", -1)) << m_Console.ConsoleText();
    EXPECT_EQ(GetLevelLoadingState().loadedLevel, 1);
    // The load is not additive, so the objects of the first scene must be gone once it completes.
    EXPECT_EQ(FindGameObjectByPath("Ground/Marker"), nullptr) << "the first scene went";
    Waypoint* first = LoadedWaypoint("10");
    Waypoint* second = LoadedWaypoint("11");
    ASSERT_NE(first, nullptr) << m_Console.ConsoleText();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->number, 10);
    EXPECT_EQ(second->number, 11);
    // Comparing addresses proves that the reference resolved to the one loaded instance and not to
    // a second copy with equal fields.
    EXPECT_EQ(first->next, second) << "a reference within the scene's file";
    EXPECT_FALSE(m_Console.ConsoleContains("couldn't be loaded")) << m_Console.ConsoleText();

    // By build index, over the menu; then the same scene again.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(Load("", 2)) << m_Console.ConsoleText();
        EXPECT_EQ(GetLevelLoadingState().loadedLevel, 2);
        EXPECT_EQ(LoadedWaypoint("10"), nullptr);
        Waypoint* level = LoadedWaypoint("20");
        ASSERT_NE(level, nullptr) << m_Console.ConsoleText();
        EXPECT_EQ(level->number, 20);
        EXPECT_EQ(level->next, LoadedWaypoint("21"));
    }
}

// Every live game object at that path from its root, active or not.
Velto::GameObject* ObjectAtPath(const std::string& path)
{
    std::vector<Object*> found;
    // This goes through all game objects instead of asking FindGameObjectByPath, because the
    // described scenes contain an inactive panel with a child that must be found as well.
    FindAllObjectsDerivedFrom(kClassGameObject, found, false);
    for (Object* o : found)
        if (auto* go = static_cast<Velto::GameObject*>(o); databuild::SceneObjectPath(*go) == path)
            return go;
    return nullptr;
}

Waypoint* WaypointAt(const std::string& path)
{
    Velto::GameObject* go = ObjectAtPath(path);
    auto* behaviour = go != nullptr ? go->QueryComponent<MonoBehaviour>() : nullptr;
    return behaviour != nullptr ? reinterpret_cast<Waypoint*>(behaviour->GetInstance()) : nullptr;
}

// A described scene: a canvas, a placed panel written inactive, a tagged
// point under it, and two objects of the same name under different parents
// whose scripts reference each other by path.
databuild::SceneObjects Described(int32_t number)
{
    databuild::SceneObjects scene;
    scene.objects.push_back({"Canvas", {"Canvas"}, databuild::Centred(Vector2f(640, 960))});
    databuild::RectPlace panel;
    panel.anchorMin = Vector2f(0, 0);
    panel.anchorMax = Vector2f(1, 1);
    panel.pivot = Vector2f(0, 1);
    // The negative offsets and sizes are intended: anchors, pivot, position and size all differ
    // from one another, so a value written to the wrong field shows up in ExpectDescribed.
    panel.position = Vector2f(10, -20);
    panel.size = Vector2f(-40, -60);
    scene.objects.push_back({"Canvas/Panel", {}, panel});
    // back() is the entry pushed just before, so each of these settings must directly follow its
    // own push_back.
    scene.objects.back().active = false;
    // The point is not marked inactive itself; it is off only through the panel above it, and its
    // script must still be written and referenced.
    scene.objects.push_back({"Canvas/Panel/Point"});
    scene.objects.back().position = Vector3f(1, 2, 3);
    scene.objects.back().tag = "Player";
    for (const char* parent : {"A", "B"})
    {
        scene.objects.push_back({parent});
        scene.objects.push_back({std::string(parent) + "/Label"});
    }
    const auto waypoint = [&scene](const std::string& path, int32_t value, const std::string& next)
    {
        scene.scripts.push_back({path, "Assembly - Tests.dll", "Tests", "LevelWaypoint",
                                 [=](MonoBehaviour& c, const databuild::SceneRefs& refs)
                                 {
                                     auto* w = reinterpret_cast<Waypoint*>(c.GetInstance());
                                     w->number = value;
                                     w->next = refs.Script<Waypoint>(next);
                                 }});
    };
    // Described without its holder: left out with an error, not put at the
    // scene's root.
    scene.objects.push_back({"No holder/Orphan"});
    // The three references form a ring, A/Label to B/Label to the point and back to A/Label. No
    // order of creation could satisfy it one script at a time, so the targets must be findable
    // whatever the order. With number 10 the scripts hold 10, 11 and 12.
    waypoint("A/Label", number, "B/Label");
    waypoint("B/Label", number + 1, "Canvas/Panel/Point");
    waypoint("Canvas/Panel/Point", number + 2, "A/Label");
    return scene;
}

class DescribedScenes : public LevelFileScenes
{
protected:
    void SetUp() override
    {
        // The base SetUp is replaced, not extended, since it would start the player with the other
        // set of scenes.
        ASSERT_NO_FATAL_FAILURE(m_Player.StartRuntime());
        databuild::DataBuildOptions options;
        options.objects = Described(1);
        databuild::SceneContent menu;
        menu.name = "Menu";
        // Both scenes have the same paths and differ only in their numbers, from 1 and from 10, so
        // the numbers prove that the later scene was really loaded.
        menu.objects = Described(10);
        options.scenes = {menu};
        ASSERT_NO_FATAL_FAILURE(m_Player.StartPlayer(options, &m_Report));
    }

    // The described scene as loaded, its scripts' numbers from first.
    void ExpectDescribed(int32_t first)
    {
        Velto::GameObject* panel = ObjectAtPath("Canvas/Panel");
        ASSERT_NE(panel, nullptr) << m_Console.ConsoleText();
        EXPECT_FALSE(panel->IsSelfActive()) << "written inactive";
        // The cast gives null for a plain Transform, so this also checks that an object described
        // with a rect was given a RectTransform.
        UI::RectTransform* rect = CastToRectTransform(panel->GetTransformPtr());
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->GetAnchorMin(), Vector2f(0, 0));
        EXPECT_EQ(rect->GetAnchorMax(), Vector2f(1, 1));
        EXPECT_EQ(rect->GetPivot(), Vector2f(0, 1));
        EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(10, -20));
        EXPECT_EQ(rect->GetSizeDelta(), Vector2f(-40, -60));
        Velto::GameObject* point = ObjectAtPath("Canvas/Panel/Point");
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(point->GetTransform().GetLocalPosition(), Vector3f(1, 2, 3));
        // The object keeps its tag as a number, so the expected name goes through the tag manager
        // first.
        EXPECT_EQ(point->GetTag(), uint16_t(GetTagManager().StringToTag("Player")));
        ASSERT_NE(ObjectAtPath("Canvas"), nullptr);
        EXPECT_NE(ObjectAtPath("Canvas")->FindComponentExact(kClassCanvas), nullptr);

        Waypoint* a = WaypointAt("A/Label");
        Waypoint* b = WaypointAt("B/Label");
        Waypoint* p = WaypointAt("Canvas/Panel/Point");
        ASSERT_NE(a, nullptr) << m_Console.ConsoleText();
        ASSERT_NE(b, nullptr);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(a->number, first);
        EXPECT_EQ(b->number, first + 1);
        EXPECT_EQ(p->number, first + 2);
        // Both labels share a name, so a lookup by name alone could return A/Label itself; the
        // expected target is the one under B.
        EXPECT_EQ(a->next, b) << "the other label, not the first of that name";
        EXPECT_EQ(b->next, p) << "a script on an inactive object";
        EXPECT_EQ(p->next, a);
    }
};

TEST_F(DescribedScenes, TheFirstAndALaterSceneKeepTheirHierarchyPlacesFlagsAndReferences)
{
    {
        // The braces end this trace before the level is loaded, so a later failure is not labelled
        // with the first scene.
        SCOPED_TRACE("first scene");
        ExpectDescribed(1);
        // An orphan moved to the root would have exactly this path. The message checked next was
        // captured while SetUp built the data.
        EXPECT_EQ(ObjectAtPath("Orphan"), nullptr);
        EXPECT_NE(m_Console.ConsoleText().find("Scene object \"No holder/Orphan\" has no described parent"),
                  std::string::npos);
    }
    ASSERT_TRUE(Load("Menu", -1)) << m_Console.ConsoleText();
    SCOPED_TRACE("level file");
    ExpectDescribed(10);
}

// Counts by walking Box2D's linked body list, which ends in null.
int PhysicsBodyCount()
{
    int count = 0;
    for (b2Body* body = GetWorld2D()->GetBodyList(); body != nullptr; body = body->GetNext())
        ++count;
    return count;
}

// Rigid bodies described under an inactive holder and on an active root:
// building the folder in this process leaves no body in the 2D physics
// world, where one whose components are gone would wait at its place for
// the first contact.
TEST(DescribedPhysics, BuildingAFolderLeavesNoBodyInThePhysicsWorld)
{
    loading_test::ConsoleCapture console;
    built_player::BuiltDataPlayer player{console};
    ASSERT_NO_FATAL_FAILURE(player.StartRuntime());
    ASSERT_NE(GetWorld2D(), nullptr);
    // The count is compared with this baseline and not with zero, so bodies already in the world
    // do not matter.
    const int before = PhysicsBodyCount();
    databuild::DataBuildOptions options;
    options.objects.objects.push_back({"Prefabs"});
    options.objects.objects.back().active = false;
    options.objects.objects.push_back({"Prefabs/Body", {"Rigidbody2D", "CircleCollider2D"}});
    options.objects.objects.push_back({"Ball", {"Rigidbody2D", "CircleCollider2D"}});
    const std::string folder = databuild::BuildTemporaryDataFolder(options);
    // Without this check a build that failed early would also leave the count unchanged and pass.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(PhysicsBodyCount(), before);
    databuild::RemoveTemporaryDataFolder(folder);
    player.Stop(false);
}
} // namespace
