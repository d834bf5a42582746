// Syncing the solver with the loaded scenes over the kit's real threaded
// update manager: systems are added once with their atlas outputs, a second
// sync changes nothing, data that fails to load is named, and an unloaded
// scene's systems leave the kit before their data is freed.
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/core/base/Service.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/textures/Texture2D.h"
#include "tests/GI/Enlighten/GISampleScene.h"
#include "tests/support/RecordingGfxDevice.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

namespace
{
using namespace gi_test;

EnlightenSceneMapping gSyncMapping;
const EnlightenSceneMapping* SyncMapping()
{
    return &gSyncMapping;
}
const GISceneMappingSource kSyncMappingSource{&SyncMapping};

class RuntimeSyncTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = std::make_unique<velto::test::RecordingGfxDevice>();
        SetGfxDevice(device.get());
        lighting = NewObject<LightmapSettings>();
        lighting->Reset();
        SetManagerSlot(kLightmapSettingsSlot, lighting);
        moduleManager = GetEnlightenRuntimeManager();
        HLRTManager::SetSystemFactory(&CreateAtlasedSystem);
        manager = std::make_unique<EnlightenRuntimeManager>();
        SetEnlightenRuntimeManager(manager.get());
        store.manager = manager.get();
        manager->SetDataStore(&store);
        gSyncMapping = SampleMapping(1001, 1002);
        Service<const GISceneMappingSource>::Set(&kSyncMappingSource);
    }
    void TearDown() override
    {
        manager.reset();
        SetEnlightenRuntimeManager(moduleManager);
        Service<const GISceneMappingSource>::Set(nullptr);
        gSyncMapping = EnlightenSceneMapping();
        SetManagerSlot(kLightmapSettingsSlot, nullptr);
        DestroySingleObject(lighting);
        SetGfxDevice(nullptr);
    }

    std::unique_ptr<velto::test::RecordingGfxDevice> device;
    LightmapSettings* lighting = nullptr;
    SampleDataStore store;
    std::unique_ptr<EnlightenRuntimeManager> manager;
    EnlightenRuntimeManager* moduleManager = nullptr;
};
} // namespace

TEST_F(RuntimeSyncTest, ASyncAddsEveryMappedSystemOnceWithItsAtlasOutputs)
{
    manager->SyncGIData("Levels/GI/Sample");
    ASSERT_NE(manager->GetUpdateManager(), nullptr) << "the first sync makes the update manager";
    EXPECT_GE(manager->GetWorkerThreadCount(), 1);
    ASSERT_EQ(manager->GetLoadedSystems().Size(), 2u);
    EXPECT_EQ(manager->GetDataHashOfGuid(ToHash128(kWallGuid)), kWallData);
    EXPECT_EQ(manager->GetRerenderList().size(), 2u) << "both systems' albedo must be rendered";
    const AtlasTextures* atlas = manager->FindAtlas(Hash128(0xA71A5, 0));
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->userCount.load(), 2) << "one irradiance output per system";
    // Both systems publish the shared atlas texture.
    Texture2D* floorTexture = manager->GetAtlasTexture(kFloorData, 0);
    ASSERT_NE(floorTexture, nullptr);
    EXPECT_EQ(manager->GetAtlasTexture(kWallData, 0), floorTexture);
    ASSERT_EQ(lighting->GetDynamicLightmapTextures().size(), 3u);
    EXPECT_EQ(lighting->GetDynamicLightmapTextures()[0], floorTexture->GetTextureID());
    EXPECT_EQ(manager->GetLastEnvironmentHash(), Hash128(~0ull, ~0ull)) << "the environment is sent again";

    // The same scene again: nothing is added or removed.
    velto::test::ScopedLogCapture capture;
    manager->SyncGIData("Levels/GI/Sample");
    EXPECT_EQ(manager->GetLoadedSystems().Size(), 2u);
    EXPECT_EQ(atlas->userCount.load(), 2);
    EXPECT_TRUE(store.removals.empty());
    EXPECT_TRUE(capture.Entries().empty());
}

TEST_F(RuntimeSyncTest, DataThatFailsToLoadIsNamedAndTheOtherSystemStillWorks)
{
    store.failing.insert(kWallData);
    velto::test::ScopedLogCapture capture;
    manager->SyncGIData("Levels/GI/Sample");
    EXPECT_EQ(capture.CountExact("Failed loading system data for hash: 0x" + std::string(Hash128ToHex(kWallData))),
              1u);
    EXPECT_EQ(manager->GetLoadedSystems().Size(), 1u);
    EXPECT_NE(manager->GetAtlasTexture(kFloorData, 0), nullptr);
    EXPECT_EQ(manager->GetAtlasTexture(kWallData, 0), nullptr);
}

TEST_F(RuntimeSyncTest, UnloadingTheSceneTakesItsSystemsOutOfTheKitBeforeTheirDataGoes)
{
    manager->SyncGIData("Levels/GI/Sample");
    ASSERT_EQ(manager->GetLoadedSystems().Size(), 2u);
    const AtlasTextures* atlas = manager->FindAtlas(Hash128(0xA71A5, 0));
    ASSERT_NE(atlas, nullptr);
    const InstanceID texture = atlas->textures[0];

    gSyncMapping = EnlightenSceneMapping();
    manager->SyncGIData("");
    EXPECT_EQ(manager->GetLoadedSystems().Size(), 0u);
    ASSERT_EQ(store.removals.size(), 2u);
    for (const SampleDataStore::Removal& r : store.removals)
        EXPECT_FALSE(r.stillInKit) << "data freed while the kit held its system";
    EXPECT_TRUE(store.GetLoadedSystems().Empty());
    EXPECT_TRUE(lighting->GetDynamicLightmapTextures().empty());
    // The kit destroyed the systems, so the atlas has no user; the next
    // frame step releases it with its textures.
    EXPECT_EQ(atlas->userCount.load(), 0);
    manager->Update();
    EXPECT_EQ(manager->FindAtlas(Hash128(0xA71A5, 0)), nullptr);
    EXPECT_EQ(Object::IDToPointer(texture), nullptr);
}

TEST_F(RuntimeSyncTest, ANewUpdateManagerGetsEverySystemAndTheLightsAgain)
{
    manager->SyncGIData("Levels/GI/Sample");
    Enlighten::IUpdateManager* first = manager->GetUpdateManager();
    ASSERT_NE(first, nullptr);
    manager->RecreateUpdateManager();
    ASSERT_NE(manager->GetUpdateManager(), nullptr);
    EXPECT_EQ(manager->GetLoadedSystems().Size(), 2u);
    EXPECT_TRUE(store.removals.empty()) << "the data stays loaded";
    EXPECT_TRUE(manager->GetLightSet().Empty());
    EXPECT_EQ(manager->GetLastEnvironmentHash(), Hash128());
    const AtlasTextures* atlas = manager->FindAtlas(Hash128(0xA71A5, 0));
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->userCount.load(), 2) << "the old systems gave their outputs back";
}
