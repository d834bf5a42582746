// The play scene's level spawner (the chosen level's prefab instantiated, its
// controller handed to the scene, the start reported; an unset choice falls
// back to the furthest open level), the prefab registry it looks names up
// in, the tint colour and the aspect switch.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/camera/Camera.h"
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/CloudService.h"
#include "managed/engine-api/Sprites.h"
#include "managed/game/common/EventTracker.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/LevelDisplay.h"
#include "managed/game/services/GameSettings.h"
#include "managed/game/services/PrefabRegistry.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"
#include "tests/managed/game/play/LevelTestWorld.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
namespace VE = VeltoEngine;
using leveltest::NameOf;
using leveltest::Str;

// The cast goes through ::Object first because that is the type the cached pointer is taken as,
// and the step down to Native is an unchecked static_cast. The caller must name the real native
// type and pass a wrapper whose native object is still alive.
template <typename Native> Native& NativeOf(VE::EngineObject* managed)
{
    return *static_cast<Native*>(static_cast<::Object*>(managed->m_CachedPtr));
}

// The names keep the order they are given in, and an empty braces list yields an empty managed
// list, not null. Order matters to the callers: the tests count levels from 1, so level 3 of group
// 2 is the third name, G2_L3.
ambrel::List* Names(std::initializer_list<const char*> names)
{
    ambrel::List* list = ambrel::NewList(ambrel::ClassOf<ambrel::String>());
    for (const char* n : names)
        ambrel::ListAdd(list, Str(n));
    return list;
}

// SetUp prepares the settings, a registry of five prefabs and the display, but no spawner. A test
// first writes its choice into the settings, then calls NewSpawner and runs one frame, because the
// spawner reads that choice when it starts.
class LevelSpawnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings = world.Add<Game::GameSettings>(world.NewGameObject("Settings"));
        settings->language = 42; // nothing to apply: no language manager here
        registry = world.Add<Game::PrefabRegistry>(world.NewGameObject("Registry"));
        registry->prefabs = ambrel::NewList(ambrel::ClassOf<VE::GameObject>());
        holder = world.NewGameObject("Prefabs");
        // The prefabs hang under an inactive holder, so they are inactive in the hierarchy and do
        // not run as levels of their own, while each root keeps its own active flag for the
        // clones.
        holder->SetActive(false);
        // The order is relied on by the registry test, which expects G2_L1 at index 2.
        for (const char* name : {"G1_L1", "G1_L2", "G2_L1", "G2_L2", "G2_L3"})
            ambrel::ListAdd(registry->prefabs, NewLevelPrefab(name));
        display = world.Add<Game::ThrowsDisplay>(world.NewGameObject("Display"));
        // The array is empty but not null, so the display has a valid list of icons to walk with
        // nothing in it.
        display->icons = static_cast<ambrel::ArrayOf<VE::GameObject*>*>(
            ambrel::NewArray(ambrel::ClassOf<VE::GameObject>(), 0));
    }
    // A level prefab: its rules on a child, with the launcher character.
    VE::GameObject* NewLevelPrefab(const char* name)
    {
        // The controller sits on a child and not on the root, so a search of the root alone would
        // miss it; the spawner has to look through the children.
        VE::GameObject* root = world.NewGameObject(name, holder);
        auto* level = world.Add<Game::LevelController>(world.NewGameObject("Rules", root));
        level->character = world.NewCharacter("Launcher", root);
        return root;
    }
    // The spawner of a play scene; it starts in the next frame.
    Game::LevelSpawner* NewSpawner()
    {
        // The fields below can be filled after the component is added because its start only comes
        // with the next frame. Running a frame before they are set would start it without its
        // groups.
        auto* spawner = world.Add<Game::LevelSpawner>(world.NewGameObject("Spawner"));
        spawner->levelUser = display;
        spawner->group1 = Names({"G1_L1", "G1_L2"});
        spawner->group2 = Names({"G2_L1", "G2_L2", "G2_L3"});
        spawner->group3 = Names({});
        spawner->group4 = Names({});
        // Group 5 names a level that has no prefab in the registry, which gives the failing lookup
        // its input. Groups 3 and 4 stay empty lists.
        spawner->group5 = Names({"Nowhere"});
        return spawner;
    }
    // The level instance the spawner made, by its name.
    VE::GameObject* Started()
    {
        // The name is static and holds the instance's name with its suffix, such as
        // "G2_L3(Clone)", so the search below cannot return the prefab "G2_L3" by mistake. The
        // result is null when no name was set or no such object is found.
        if (Game::LevelSpawner::currentLevelName == nullptr)
            return nullptr;
        VE::GameObject* go = VE::GameObject::Find(Game::LevelSpawner::currentLevelName);
        // The spawner made this object, not the world's own NewGameObject, so it has to be handed
        // to the world explicitly.
        if (go != nullptr)
            world.Own(go);
        return go;
    }

    leveltest::LevelWorld world;
    Game::GameSettings* settings = nullptr;
    Game::PrefabRegistry* registry = nullptr;
    VE::GameObject* holder = nullptr;
    Game::ThrowsDisplay* display = nullptr;
};

TEST_F(LevelSpawnerTest, TheChosenLevelIsInstantiatedHandedOverAndReported)
{
    // Both halves of the choice must be set before the frame runs; with either one null the
    // spawner would take the fallback path instead.
    settings->selectedGroup = settings->GetGroup(2);
    settings->selectedLevel = settings->GetLevel(2, 3);
    NewSpawner();
    // The recorder has to exist before the frame, since the start line is logged during it.
    leveltest::LogRecorder log;
    world.Frame();
    VE::GameObject* level = Started();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(NameOf(level), "G2_L3(Clone)") << "the instance's own name";
    EXPECT_EQ(settings->lastGroupNumber, 2);
    EXPECT_EQ(settings->lastLevelNumber, 3);
    ASSERT_NE(display->level, nullptr);
    // The display must hold the controller of the clone, not the one on the prefab; the lookup
    // starts at the instance to tell them apart.
    EXPECT_EQ(display->level, level->GetComponentInChildren<Game::LevelController>());
    EXPECT_EQ(log.CountExact(Game::TrackerTexts::kLevelStartedLine), 1u);
}

// Each case leaves out the group, the level or both. A half choice counts as no choice: the half
// that is set points to group 2, yet the level that starts is G1_L2.
TEST_F(LevelSpawnerTest, AnUnsetChoiceStartsTheFurthestOpenLevelAndRecordsIt)
{
    struct Case
    {
        const char* name;
        bool group, level;
    } cases[] = {{"no group", false, true}, {"no level", true, false}, {"neither", false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // 9 matches no group or level used here, so finding 1 and 2 afterwards proves that the
        // spawner wrote both numbers.
        settings->lastGroupNumber = 9;
        settings->lastLevelNumber = 9;
        // This is the furthest open level, kept apart from the selected one: group 1, level 2,
        // which resolves to G1_L2.
        settings->currentGroup = settings->GetGroup(1);
        settings->currentLevel = settings->GetLevel(1, 2);
        settings->selectedGroup = c.group ? settings->GetGroup(2) : nullptr;
        settings->selectedLevel = c.level ? settings->GetLevel(2, 1) : nullptr;
        Game::LevelSpawner* spawner = NewSpawner();
        leveltest::LogRecorder log;
        world.Frame();
        // The whole log is compared, not just a count, so one extra message of any kind fails the
        // case.
        EXPECT_EQ(log.Messages(), std::vector<std::string>{Game::TrackerTexts::kLevelStartedLine})
            << "no error on the way";
        VE::GameObject* level = Started();
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(NameOf(level), "G1_L2(Clone)");
        EXPECT_EQ(settings->lastGroupNumber, 1) << "the level that started";
        EXPECT_EQ(settings->lastLevelNumber, 2);
        // All three cases make an instance called "G1_L2(Clone)". The old one must be gone at
        // once, or the search by name in the next pass could return it; the spawner goes too, so
        // that each pass has just one.
        VE::EngineObject::DestroyImmediate(level);
        VE::EngineObject::DestroyImmediate(spawner->get_gameObject());
    }
}

// Group 5, level 1 resolves to "Nowhere", which the registry answers with null. Instantiating that
// null logs one error, and the spawner gets neither to the display nor to the start report.
TEST_F(LevelSpawnerTest, ANameTheRegistryDoesNotKnowStartsNothingAndReportsNothing)
{
    settings->selectedGroup = settings->GetGroup(5);
    settings->selectedLevel = settings->GetLevel(5, 1);
    NewSpawner();
    leveltest::LogRecorder log;
    world.Frame();
    EXPECT_EQ(log.Count("The Object you want to instantiate is null."), 1u);
    EXPECT_EQ(log.CountExact(Game::TrackerTexts::kLevelStartedLine), 0u);
    EXPECT_EQ(ambrel::StringToUTF8(Game::LevelSpawner::currentLevelName), "");
    EXPECT_EQ(display->level, nullptr);
}

TEST_F(LevelSpawnerTest, TheRegistryFindsByExactNameAndTheFirstOneStaysLive)
{
    // The lookup compares whole names with case: "g2_l1" differs only in case and "G2" is only a
    // prefix, so both give null.
    EXPECT_EQ(Game::PrefabRegistry::Find(Str("G2_L1")), ambrel::ListGet(registry->prefabs, 2));
    EXPECT_EQ(Game::PrefabRegistry::Find(Str("g2_l1")), nullptr);
    EXPECT_EQ(Game::PrefabRegistry::Find(Str("G2")), nullptr);
    VE::GameObject* later = world.NewGameObject("LaterRegistry");
    auto* second = world.Add<Game::PrefabRegistry>(later);
    second->prefabs = ambrel::NewList(ambrel::ClassOf<VE::GameObject>());
    world.Frame();
    // The pointer is still held here, but the conversion to bool is false once the object has been
    // destroyed.
    EXPECT_FALSE(VE::EngineObject::op_Implicit(later)) << "a second registry removes itself";
    EXPECT_EQ(Game::PrefabRegistry::Instance, registry);
    // The second registry's list is empty, so a hit for G1_L1 can only come from the first one.
    EXPECT_NE(Game::PrefabRegistry::Find(Str("G1_L1")), nullptr);
    // Find goes through the static Instance without a fallback, so a missing registry raises an
    // exception, unlike an unknown name, which gives null. This comes last because lookups no
    // longer work after it.
    Game::PrefabRegistry::Instance = nullptr;
    EXPECT_EQ(apitest::ManagedExceptionOf([] { Game::PrefabRegistry::Find(Str("G1_L1")); }),
              "NullReferenceException");
}

TEST(TintColorTest, TheTintReachesItsSpritesAndRoundTripsThroughItsData)
{
    leveltest::LevelWorld world;
    VE::GameObject* go = world.NewGameObject("Tinted");
    auto* tint = world.Add<Game::TintColor>(go);
    EXPECT_EQ(tint->color, (VE::Color{1.0f, 1.0f, 1.0f, 1.0f}));
    auto* sprite = world.Add<VE::SpriteRenderer>(world.NewGameObject("Sprite"));
    tint->spriteRenderers = ambrel::NewList(ambrel::ClassOf<VE::SpriteRenderer>());
    ambrel::ListAdd(tint->spriteRenderers, sprite);
    // There are no plain renderers to tint, but the list is set so that applying the colour can
    // walk it.
    tint->renderers = ambrel::NewList(ambrel::ClassOf<VE::Renderer>());

    ambrel::Dictionary* data = ambrel::NewDictionary(ambrel::ClassOf<ambrel::String>(), ambrel::ClassOf<ambrel::Object>());
    // The values go in as boxed doubles although the colour holds floats, so FromData has to
    // convert them. ToData writes floats, which is why the check below unboxes a float.
    ambrel::Class* dbl = ambrel::FindClass(ambrel::GetCorlib(), "System", "Double");
    // These are sums of powers of two, so they convert from double to float exactly and can be
    // compared for equality without a tolerance.
    const double values[] = {0.25, 0.5, 0.75, 0.125};
    const char* keys[] = {Game::TintColor::kRedKey, Game::TintColor::kGreenKey, Game::TintColor::kBlueKey,
                          Game::TintColor::kAlphaKey};
    for (int i = 0; i < 4; ++i)
        ambrel::DictionarySet(data, Str(keys[i]), ambrel::Box(dbl, &values[i]));
    tint->FromData(data);
    EXPECT_EQ(tint->color, (VE::Color{0.25f, 0.5f, 0.75f, 0.125f}));
    EXPECT_EQ(sprite->get_color(), tint->color) << "applied";

    ambrel::Dictionary* back = tint->ToData();
    ASSERT_EQ(ambrel::DictionaryCount(back), 4);
    for (int i = 0; i < 4; ++i)
    {
        ambrel::Object* v = nullptr;
        ASSERT_TRUE(ambrel::DictionaryTryGetValue(back, Str(keys[i]), &v)) << keys[i];
        EXPECT_EQ(*static_cast<float*>(ambrel::Unbox(v)), float(values[i])) << keys[i];
    }

    // Only red is present, with 0.125. The missing green key raises the exception, and red must
    // still be 0.25 afterwards, so the colour may only be assigned once all four values have been
    // read.
    ambrel::Dictionary* partial = ambrel::NewDictionary(ambrel::ClassOf<ambrel::String>(), ambrel::ClassOf<ambrel::Object>());
    ambrel::DictionarySet(partial, Str(Game::TintColor::kRedKey), ambrel::Box(dbl, &values[3]));
    EXPECT_EQ(apitest::ManagedExceptionOf([&] { tint->FromData(partial); }), "KeyNotFoundException");
    EXPECT_EQ(tint->color, (VE::Color{0.25f, 0.5f, 0.75f, 0.125f})) << "unchanged";
}

TEST(AspectSwitchTest, TallScreensHideTheObject)
{
    // The limit belongs to the hidden side: 0.5625, which is 9 / 16, hides the object, and 0.5626
    // already leaves it active.
    struct Case
    {
        float aspect;
        bool active;
    } cases[] = {{0.5625f, false}, {0.5626f, true}, {0.5f, false}, {0.75f, true}};
    leveltest::LevelWorld world;
    VE::GameObject* eye = world.NewGameObject("Eye");
    // The switch finds its camera through this tag.
    world.SetTag(eye, "MainCamera");
    auto* camera = world.Add<VE::Camera>(eye);
    for (const Case& c : cases)
    {
        NativeOf<::Camera>(camera).SetAspect(c.aspect);
        // Each aspect gets a new object, because the one from an earlier pass has already started
        // and may have been switched off.
        VE::GameObject* go = world.NewGameObject("Switched");
        world.Add<Game::AspectSwitch>(go);
        world.Frame();
        EXPECT_EQ(go->get_activeSelf(), c.active) << c.aspect;
    }
    // With no main camera the switch raises an exception in its frame. It is logged once and the
    // object keeps its active state, since the failure comes before anything is switched.
    VE::EngineObject::DestroyImmediate(eye);
    VE::GameObject* go = world.NewGameObject("NoCamera");
    world.Add<Game::AspectSwitch>(go);
    leveltest::LogRecorder log;
    world.Frame();
    EXPECT_EQ(log.Count("NullReferenceException"), 1u);
    EXPECT_TRUE(go->get_activeSelf());
}
} // namespace
