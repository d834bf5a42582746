// The start-up stages against a Data folder made by the data builder: the
// global managers are read, the first scene loads through the loading
// thread, frames run, and the quit path takes everything down.
#include "Runtime/camera/ScreenManager.h"
#include "core/files/FileUtilities.h"
#include "core/files/PathNameUtility.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/PersistentManager.h"
#include "Runtime/physics/physics3d/PhysicsManager.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/LoadSceneOperation.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/PlayerStartup.h"
#include "Runtime/player/PreloadManager.h"
#include "Runtime/player/SceneLoading.h"
#include "Runtime/player/TimeManager.h"
#include "tests/player/LoadingTestSupport.h"
#include "tests/support/ScopedLogCapture.h"
#include "tools/databuild/DataBuilder.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>

TEST(PlayerStartupWithData, StartsLoadsTheFirstSceneRunsFramesAndQuits)
{
    ASSERT_TRUE(InitializeEngineNoGraphics());
    databuild::DataBuildReport report;
    const std::string data = databuild::BuildTemporaryDataFolder(&report);
    ASSERT_FALSE(data.empty());

    loading_test::ConsoleCapture console;
    ASSERT_TRUE(PlayerInitEngineNoGraphics(data, std::string(GetParentDirectory(data)))) << console.ConsoleText();
    EXPECT_NE(GetScreenManagerPtr(), nullptr);
    EXPECT_NE(GetPlayerSettingsPtr(), nullptr);
    EXPECT_NE(GetBuildSettingsPtr(), nullptr);
    ASSERT_TRUE(PlayerInitEngineGraphics()) << console.ConsoleText();
    EXPECT_TRUE(console.ConsoleContains("Initialize engine version: 5.2.3p1"));

    PlayerLoadFirstScene();
    LevelLoadingState& state = GetLevelLoadingState();
    EXPECT_EQ(state.loadedLevel, 0);
    ASSERT_FALSE(state.loadedScenes.empty());
    EXPECT_TRUE(state.loadedScenes.back()->loaded);
    EXPECT_TRUE(state.integratingScenes.empty());
    EXPECT_FALSE(GetPreloadManager().HasPendingOperations());
    // The scene's hierarchy arrived; its roots are recorded in ascending
    // instance-ID order, the child among them not.
    Transform* marker = FindGameObjectByPath("Ground/Marker");
    ASSERT_NE(marker, nullptr);
    const dynamic_array<InstanceID>& roots = state.loadedScenes.back()->roots;
    EXPECT_EQ(roots.size(), 5u) << "camera, light, ground and the two mesh samples";
    for (size_t i = 1; i < roots.size(); ++i)
        EXPECT_LT(roots[i - 1], roots[i]);
    EXPECT_EQ(std::count(roots.begin(), roots.end(), marker->GetInstanceID()), 0);
    EXPECT_FALSE(console.ConsoleContains("UnloadTime")) << "the first scene destroys nothing";
    // The mesh samples arrive with their meshes resolved.
    Transform* meshSample = FindGameObjectByPath("Mesh Sample");
    ASSERT_NE(meshSample, nullptr);
    MeshRenderer* meshRenderer = meshSample->GetGameObject().QueryComponent<MeshRenderer>();
    ASSERT_NE(meshRenderer, nullptr);
    ASSERT_NE(meshRenderer->GetCachedMesh(), nullptr);
    EXPECT_EQ(meshRenderer->GetCachedMesh()->GetVertexCount(), 24u);
    Transform* skinnedSample = FindGameObjectByPath("Skinned Sample");
    ASSERT_NE(skinnedSample, nullptr);
    SkinnedMeshRenderer* skinned = skinnedSample->GetGameObject().QueryComponent<SkinnedMeshRenderer>();
    ASSERT_NE(skinned, nullptr);
    ASSERT_NE(skinned->GetMesh(), nullptr);
    EXPECT_EQ(skinned->GetMesh()->GetBlendShapeData().channels.size(), 2u);
    EXPECT_EQ(skinned->GetBlendShapeWeight(1), 50.0f);
    for (int i = 0; i < 3; ++i)
        PlayerLoop();
    EXPECT_EQ(GetScreenManager().GetFocusState(), true);

    EXPECT_TRUE(PlayerCleanup(true)) << console.ConsoleText();
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
    EXPECT_EQ(GetPersistentManagerPtr(), nullptr);
    EXPECT_EQ(GetPreloadOperationQueueIfExists(), nullptr);
    EXPECT_EQ(Object::GetLiveObjectCount(), 0u);
    ResetCurrentDirectory();
    databuild::RemoveTemporaryDataFolder(data);
}

// A single load of the scene over itself: the old scene goes, an object kept
// across loads stays (its hide flags as they were), the unused-asset
// collection runs behind the load and level time starts again.
TEST(PlayerStartupWithData, ASingleLoadReplacesTheSceneAndKeepsWhatWasMarked)
{
    ASSERT_TRUE(InitializeEngineNoGraphics());
    const std::string data = databuild::BuildTemporaryDataFolder();
    ASSERT_FALSE(data.empty());
    loading_test::ConsoleCapture console;
    ASSERT_TRUE(PlayerInitEngineNoGraphics(data, std::string(GetParentDirectory(data)))) << console.ConsoleText();
    ASSERT_TRUE(PlayerInitEngineGraphics());
    PlayerLoadFirstScene();
    for (int i = 0; i < 3; ++i)
        PlayerLoop();

    Transform* oldMarker = FindGameObjectByPath("Ground/Marker");
    ASSERT_NE(oldMarker, nullptr);
    const InstanceID oldMarkerID = oldMarker->GetGameObject().GetInstanceID();
    Velto::GameObject& kept = CreateGameObjectWithHideFlags("Kept", true, 0, "Transform", nullptr);
    Velto::GameObject& alreadyFlagged = CreateGameObjectWithHideFlags("Flagged", true, 4, "Transform", nullptr);
    Velto::GameObject& dropped = CreateGameObjectWithHideFlags("Dropped", true, 0, "Transform", nullptr);
    const InstanceID keptID = kept.GetInstanceID(), flaggedID = alreadyFlagged.GetInstanceID(),
                     droppedID = dropped.GetInstanceID();
    LevelLoadingState& state = GetLevelLoadingState();
    AddDontDestroyOnLoad(state, kept);
    AddDontDestroyOnLoad(state, alreadyFlagged);

    SceneLoadRecord* record = nullptr;
    AsyncOperation* op = CreateSceneLoad(state, "mainData", "", 0, kSceneLoadReplace, false, record);
    EXPECT_EQ(GetPreloadManager().GetQueuedCount(), 2u) << "the collection queued behind the load";
    WaitForAllToComplete();
    EXPECT_TRUE(op->IsDone());
    op->Release();

    EXPECT_EQ(Object::IDToPointer(oldMarkerID), nullptr);
    EXPECT_EQ(Object::IDToPointer(droppedID), nullptr);
    Transform* newMarker = FindGameObjectByPath("Ground/Marker");
    ASSERT_NE(newMarker, nullptr);
    EXPECT_NE(newMarker->GetGameObject().GetInstanceID(), oldMarkerID);
    Object* keptNow = Object::IDToPointer(keptID);
    ASSERT_NE(keptNow, nullptr);
    EXPECT_EQ(keptNow->GetHideFlags() & 4, 0) << "the load's own mark is taken off again";
    Object* flaggedNow = Object::IDToPointer(flaggedID);
    ASSERT_NE(flaggedNow, nullptr);
    EXPECT_EQ(flaggedNow->GetHideFlags() & 4, 4);
    EXPECT_TRUE(record->loaded);
    EXPECT_TRUE(console.ConsoleContains("UnloadTime: "));
    EXPECT_TRUE(console.ConsoleContains("Unloading ")) << console.ConsoleText();

    TimeManager& time = GetTimeManager();
    EXPECT_DOUBLE_EQ(time.GetLevelLoadOffset(), -time.GetFrameTime());
    const double before = time.GetFrameTime();
    PlayerLoop();
    EXPECT_DOUBLE_EQ(time.GetFrameTime(), before) << "the first frame after a level load only counts";

    EXPECT_TRUE(PlayerCleanup(true));
    EXPECT_EQ(Object::GetLiveObjectCount(), 0u);
    ResetCurrentDirectory();
    databuild::RemoveTemporaryDataFolder(data);
}

namespace
{
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
} // namespace

// The first scene read from a "mainData" whose scene part is damaged: the
// managers load, the scene load reports what it cannot read and completes,
// and the engine shuts down cleanly. Never a crash.
class DamagedScene : public ::testing::TestWithParam<int>
{
};

TEST_P(DamagedScene, LoadsWhatItCanAndShutsDown)
{
    ASSERT_TRUE(InitializeEngineNoGraphics());
    const std::string data = databuild::BuildTemporaryDataFolder();
    ASSERT_FALSE(data.empty());
    const std::string path = data + "/mainData";
    std::string bytes = ReadBytes(path);
    ASSERT_GT(bytes.size(), 1000u);
    // Flip bytes in the last 500 bytes of the object data (the header's
    // big-endian data offset at byte 12), where the scene's objects are.
    std::mt19937 random(static_cast<unsigned>(GetParam()));
    const size_t dataOffset = (static_cast<size_t>(static_cast<uint8_t>(bytes[12])) << 24) |
                              (static_cast<size_t>(static_cast<uint8_t>(bytes[13])) << 16) |
                              (static_cast<size_t>(static_cast<uint8_t>(bytes[14])) << 8) |
                              static_cast<size_t>(static_cast<uint8_t>(bytes[15]));
    ASSERT_LT(dataOffset, bytes.size());
    const size_t from = std::max(dataOffset, bytes.size() - 500);
    for (int i = 0; i < 24; ++i)
        bytes[from + random() % (bytes.size() - from)] ^= static_cast<char>(1 + random() % 255);
    WriteBytes(path, bytes);
    loading_test::ConsoleCapture console;
    if (!PlayerInitEngineNoGraphics(data, std::string(GetParentDirectory(data))))
    {
        EXPECT_TRUE(console.ConsoleContains("PlayerInitEngineNoGraphics settings: ")) << console.ConsoleText();
    }
    else if (PlayerInitEngineGraphics())
    {
        PlayerLoadFirstScene();
        EXPECT_TRUE(GetLevelLoadingState().loadedScenes.back()->loaded);
        PlayerLoop();
    }
    EXPECT_TRUE(PlayerCleanup(true));
    ResetCurrentDirectory();
    databuild::RemoveTemporaryDataFolder(data);
}

INSTANTIATE_TEST_SUITE_P(Seeds, DamagedScene, ::testing::Range(1, 25));

// A shared-assets file that is empty or cut short: the scene still loads, and
// the file that could not be read is named in an error.
class DamagedSharedAssets : public ::testing::TestWithParam<size_t>
{
};

TEST_P(DamagedSharedAssets, AreReportedAndTheSceneStillLoads)
{
    ASSERT_TRUE(InitializeEngineNoGraphics());
    const std::string data = databuild::BuildTemporaryDataFolder();
    ASSERT_FALSE(data.empty());
    const std::string path = data + "/sharedassets0.assets";
    const std::string bytes = ReadBytes(path);
    ASSERT_GT(bytes.size(), 100u);
    // The parameter keeps that many bytes, or half the file for 1.
    WriteBytes(path, bytes.substr(0, GetParam() == 1 ? bytes.size() / 2 : GetParam()));
    velto::test::ScopedLogCapture console(velto::test::ScopedLogCapture::Source::kCallback,
                                          velto::test::ScopedLogCapture::Console::kEcho);
    ASSERT_TRUE(PlayerInitEngineNoGraphics(data, std::string(GetParentDirectory(data)))) << console.ConsoleText();
    ASSERT_TRUE(PlayerInitEngineGraphics()) << console.ConsoleText();
    PlayerLoadFirstScene();
    EXPECT_TRUE(GetLevelLoadingState().loadedScenes.back()->loaded);
    EXPECT_EQ(console.Count("Unknown error occurred while loading 'sharedassets0.assets'."), 1u)
        << console.ConsoleText();
    EXPECT_TRUE(PlayerCleanup(true));
    ResetCurrentDirectory();
    databuild::RemoveTemporaryDataFolder(data);
}

INSTANTIATE_TEST_SUITE_P(Cuts, DamagedSharedAssets, ::testing::Values(size_t(0), size_t(1), size_t(20)));

// Settings out of range in "mainData" are corrected when the managers are
// read: a fixed timestep of 0 would otherwise never end a frame's fixed
// steps.
TEST(PlayerStartupWithData, AZeroFixedTimestepInTheDataIsRaisedBeforeTheFirstFrame)
{
    ASSERT_TRUE(InitializeEngineNoGraphics());
    const std::string data = databuild::BuildTemporaryDataFolder();
    ASSERT_FALSE(data.empty());
    const std::string path = data + "/mainData";
    std::string bytes = ReadBytes(path);
    // The time manager's three floats: fixed timestep, maximum step, scale.
    const float stored[3] = {0.02f, 0.33333334f, 1.0f};
    const std::string pattern(reinterpret_cast<const char*>(stored), sizeof(stored));
    const size_t at = bytes.find(pattern);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find(pattern, at + 1), std::string::npos);
    const float zero = 0.0f;
    bytes.replace(at, sizeof(zero), reinterpret_cast<const char*>(&zero), sizeof(zero));
    WriteBytes(path, bytes);
    ASSERT_TRUE(PlayerInitEngineNoGraphics(data, std::string(GetParentDirectory(data))));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    EXPECT_FLOAT_EQ(GetTimeManager().GetFixedDeltaTime(), 0.0001f);
    PlayerLoadFirstScene();
    PlayerLoop();
    PlayerLoop();
    EXPECT_TRUE(PlayerCleanup(true));
    ResetCurrentDirectory();
    databuild::RemoveTemporaryDataFolder(data);
}

// The 3D physics steps only through the manager the data gives the player:
// without one the fixed step has no scene to advance.
TEST(PlayerStartupWithData, TheDataGivesThePlayerAPhysicsManager)
{
    // The test program set the classes up once already; the platform it
    // made stays, and the engine's set-up finds it.
    loading_test::ConsoleCapture console;
    ASSERT_TRUE(InitializeEngineNoGraphics());
    databuild::DataBuildReport report;
    const std::string data = databuild::BuildTemporaryDataFolder(&report);
    ASSERT_FALSE(data.empty());
    EXPECT_NE(std::find(report.managers.begin(), report.managers.end(), "PhysicsManager"), report.managers.end());
    ASSERT_TRUE(PlayerInitEngineNoGraphics(data, std::string(GetParentDirectory(data))));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    EXPECT_FALSE(console.ConsoleContains("Couldn't load physics")) << console.ConsoleText();
    PhysicsManager* physics = GetPhysicsManagerPtr();
    ASSERT_NE(physics, nullptr);
    EXPECT_FLOAT_EQ(physics->GetGravity().y, -9.81f) << "the stored settings were read";
    PlayerLoadFirstScene();
    PlayerLoop();
    EXPECT_EQ(GetPhysicsManagerPtr(), physics);
    EXPECT_TRUE(PlayerCleanup(true));
    ResetCurrentDirectory();
    databuild::RemoveTemporaryDataFolder(data);
}
