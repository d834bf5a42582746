/*
 * Checks how the build settings turn scene indices and names into level file names and back, and
 * how their fields survive serialization. PostLoad runs after the fields are filled, by hand or by
 * a read, and before the lookups that depend on them. The second test writes one object and reads
 * it into a fresh one for every mix of the two RoundTrip switches, so a field lost on a single
 * path is caught.
 */
#include <gtest/gtest.h>

#include "core/utility/VersionString.h"
#include "Runtime/player/BuildSettings.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/player/PlayerTestSupport.h"

TEST(BuildSettings, LevelFilesAndSceneLookups)
{
    objects_test::EnsureObjectModel();
    BuildSettings* build = NewObject<BuildSettings>();
    // Index 0 gives mainData and a later index n gives level n-1, so the last scene, 3, gives
    // level2, while -1 and 4 are out of range and give an empty string.
    build->scenes = {"Assets/Menu.scene", "Assets/Level 1.scene", "Assets/Credits.scene", "Other/menu.scene"};
    build->PostLoad(3);
    EXPECT_EQ(build->GetLevelFileName(0), "mainData");
    EXPECT_EQ(build->GetLevelFileName(1), "level0");
    EXPECT_EQ(build->GetLevelFileName(3), "level2");
    EXPECT_EQ(build->GetLevelFileName(-1), "");
    EXPECT_EQ(build->GetLevelFileName(4), "");
    EXPECT_EQ(build->GetSceneIndex("menu"), 0) << "the lower index wins";
    EXPECT_EQ(build->GetSceneIndex("LEVEL 1"), 1);
    // Names are matched without folder or extension and without regard to case, so a name that
    // still carries its extension finds nothing.
    EXPECT_EQ(build->GetSceneIndex("Credits.scene"), -1);
    EXPECT_EQ(build->GetSceneName(2), "Credits");
    EXPECT_EQ(build->GetSceneName(9), "");

    // An empty list still counts as one scene after PostLoad: index 0 keeps its file, but no name
    // leads to it.
    build->scenes.clear();
    build->PostLoad(3);
    EXPECT_EQ(build->GetSceneCount(), 1);
    EXPECT_EQ(build->GetLevelFileName(0), "mainData");
    EXPECT_EQ(build->GetSceneIndex("anything"), -1);
    DestroySingleObject(build);
}

TEST(BuildSettings, FieldsRoundTripAndVersionIsRecomputed)
{
    objects_test::EnsureObjectModel();
    BuildSettings* build = NewObject<BuildSettings>();
    EXPECT_GT(build->GetIntVersion(), 0u);
    build->scenes = {"a.scene", "b.scene"};
    build->preloadedPlugins = {"x"};
    build->usesOnMouseEvents = false;
    build->hasSoftShadows = false;
    build->m_Version = "5.2.3p1";
    build->m_AuthToken = "token";
    Hash128 h;
    h.hashData.u64[0] = 0x1122334455667788ull;
    h.hashData.u64[1] = 42;
    build->runtimeClassHashes = {{114, h}, {1, Hash128()}};
    build->scriptHashes = {{h, h}};
    build->m_GraphicsAPIs = {16, 8};
    for (bool big : {false, true})
        for (bool trees : {false, true})
        {
            BuildSettings* back = NewObject<BuildSettings>();
            ASSERT_TRUE(player_test::RoundTrip(*build, *back, big, trees));
            back->PostLoad(3);
            EXPECT_EQ(back->scenes, build->scenes);
            EXPECT_EQ(back->preloadedPlugins, build->preloadedPlugins);
            EXPECT_FALSE(back->usesOnMouseEvents);
            EXPECT_FALSE(back->hasSoftShadows);
            // This flag is not set above, so it has to arrive still true beside two neighbours
            // that are false.
            EXPECT_TRUE(back->hasShadows);
            EXPECT_EQ(back->m_AuthToken, "token");
            ASSERT_EQ(back->runtimeClassHashes.size(), 2u);
            EXPECT_EQ(back->runtimeClassHashes[0].first, 114);
            EXPECT_EQ(back->runtimeClassHashes[0].second.hashData.u64[0], h.hashData.u64[0]);
            ASSERT_EQ(back->scriptHashes.size(), 1u);
            EXPECT_EQ(back->scriptHashes[0].second.hashData.u64[1], 42u);
            EXPECT_EQ(back->m_GraphicsAPIs, (std::vector<int32_t>{16, 8}));
            EXPECT_EQ(back->GetLevelFileName(1), "level0");
            EXPECT_EQ(back->GetIntVersion(), ParseVersionString("5.2.3p1"));
            EXPECT_GT(back->GetIntVersion(), ParseVersionString("1.6.0"));
            DestroySingleObject(back);
        }
    DestroySingleObject(build);
}
