// The start-up stages against a Data folder made by the data builder: the
// global managers are read, the first scene loads through the loading
// thread, frames run, and the quit path takes everything down.
#include "Runtime/player/PlayerStartup.h"

#include "Runtime/core/files/FileUtilities.h"
#include "Runtime/core/files/PathNameUtility.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/objects/serialize/PersistentManager.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/PreloadManager.h"
#include "tests/player/LoadingTestSupport.h"
#include "tools/databuild/DataBuilder.h"

#include <gtest/gtest.h>

TEST(PlayerStartupWithData, StartsLoadsTheFirstSceneRunsFramesAndQuits)
{
    ASSERT_TRUE(InitializeEngineNoGraphics());
    databuild::DataBuildReport report;
    const std::string data = databuild::BuildTemporaryDataFolder(&report);
    ASSERT_FALSE(data.empty());

    loading_test::ConsoleCapture console;
    ASSERT_TRUE(PlayerInitEngineNoGraphics(data, std::string(GetParentDirectory(data)))) << console.Text();
    EXPECT_NE(GetPlayerSettingsPtr(), nullptr);
    EXPECT_NE(GetBuildSettingsPtr(), nullptr);
    ASSERT_TRUE(PlayerInitEngineGraphics()) << console.Text();
    EXPECT_TRUE(console.Contains("Initialize engine version: 5.2.3p1"));

    PlayerLoadFirstScene();
    LevelLoadingState& state = GetLevelLoadingState();
    EXPECT_EQ(state.loadedLevel, 0);
    ASSERT_FALSE(state.loadedScenes.empty());
    EXPECT_TRUE(state.loadedScenes.back()->loaded);
    EXPECT_TRUE(state.integratingScenes.empty());
    EXPECT_FALSE(GetPreloadManager().HasPendingOperations());
    for (int i = 0; i < 3; ++i)
        PlayerLoop();

    EXPECT_TRUE(PlayerCleanup(true)) << console.Text();
    EXPECT_EQ(GetPersistentManagerPtr(), nullptr);
    EXPECT_EQ(GetPreloadOperationQueueIfExists(), nullptr);
    EXPECT_EQ(Object::GetLiveObjectCount(), 0u);
    ResetCurrentDirectory();
    databuild::RemoveTemporaryDataFolder(data);
}
