// Syncing the solver with the loaded scenes over the kit's real threaded
// update manager: systems are added once with their atlas outputs, a second
// sync changes nothing, data that fails to load is named, and an unloaded
// scene's systems leave the kit before their data is freed.
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/IEnlighten.h"
#include "Runtime/GI/LightProbes.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GI/RenderSettings.h"
#include "core/base/Service.h"
#include "core/threads/ProcessorCount.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/textures/Texture2D.h"
#include "tests/GI/Enlighten/GISampleScene.h"
#include "tests/Platform/enlighten/KitAllocators.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/RecordingGfxDevice.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace
{
using namespace gi_test;

// Stands for the loaded scenes. The service hands out a pointer to this one object, so a test
// loads, changes or unloads a scene by assigning to it, and the next SyncGIData sees the new
// contents without the service being set again.
EnlightenSceneMapping gSyncMapping;
const EnlightenSceneMapping* SyncMapping()
{
    return &gSyncMapping;
}
const GISceneMappingSource kSyncMappingSource{&SyncMapping};

class RuntimeSyncTest : public ::testing::Test
{
protected:
    // The order matters: the recording device and the lighting settings are in place before the
    // manager that works with them, and the system factory is set before a sync can make an update
    // manager. The store and the manager point at each other, so both links are made before the
    // mapping is published.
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
    // The manager goes first, because destroying it unloads what is still loaded and calls the
    // data store. The store, the lighting settings and the device must all still exist at that
    // moment. The mapping is emptied so that the next test does not start with this one's scene.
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
    // Declared before the manager, which keeps a plain pointer to it. Members are destroyed in
    // reverse order, so the manager would go before the store even if TearDown had not reset it.
    SampleDataStore store;
    std::unique_ptr<EnlightenRuntimeManager> manager;
    EnlightenRuntimeManager* moduleManager = nullptr;
};
// Every texel of the texture's image as (x, y, 7, 255), so a copy of part
// of it tells where each texel came from.
bool FillWithCoordinates(Texture2D& texture)
{
    ImageReference image;
    if (!texture.GetWritableImage(image))
        return false;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
        {
            // Four bytes a texel, with the row start asked for on each row, so nothing here
            // depends on how rows are padded. Coordinates are cut to a byte, 258 becoming 2, which
            // is why the tests cut their expected values in the same way.
            uint8_t* p = image.GetRowPtr(y) + x * 4;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = 7;
            p[3] = 255;
        }
    return true;
}
} // namespace

TEST_F(RuntimeSyncTest, ASyncAddsEveryMappedSystemOnceWithItsAtlasOutputs)
{
    // This first sync does all the work: it makes the update manager, loads both systems and
    // creates their shared atlas. None of these is prepared by SetUp.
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
    // Pointer equality is the point here: the wall's data hash must lead to the very texture
    // object the floor uses, not to one of the same size.
    EXPECT_EQ(manager->GetAtlasTexture(kWallData, 0), floorTexture);
    ASSERT_EQ(lighting->GetDynamicLightmapTextures().size(), 3u);
    EXPECT_EQ(lighting->GetDynamicLightmapTextures()[0], floorTexture->GetTextureID());
    EXPECT_EQ(manager->GetLastEnvironmentHash(), Hash128(~0ull, ~0ull)) << "the environment is sent again";

    // The same scene again: nothing is added or removed.
    velto::test::ScopedLogCapture capture;
    // The capture began after the first sync, so the empty log checked below speaks for this sync
    // alone. The atlas pointer found earlier is read again afterwards, and its count staying at 2
    // rather than growing to 4 shows that no output was added twice.
    manager->SyncGIData("Levels/GI/Sample");
    EXPECT_EQ(manager->GetLoadedSystems().Size(), 2u);
    EXPECT_EQ(atlas->userCount.load(), 2);
    EXPECT_TRUE(store.removals.empty());
    EXPECT_TRUE(capture.Entries().empty());
}

TEST_F(RuntimeSyncTest, DataThatFailsToLoadIsNamedAndTheOtherSystemStillWorks)
{
    // Marked before the sync, since the store is asked for the data during it. The floor's data is
    // left alone, so one of the two systems must still load.
    store.failing.insert(kWallData);
    velto::test::ScopedLogCapture capture;
    manager->SyncGIData("Levels/GI/Sample");
    // The message names the data hash, not the system's GUID, and must appear exactly once for the
    // one failing system.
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
    // The ID is kept because the texture object is expected to be gone by the end. An ID can still
    // be looked up then, while a pointer to the texture could not be used.
    const InstanceID texture = atlas->textures[0];

    gSyncMapping = EnlightenSceneMapping();
    // With the mapping emptied, both loaded systems have nothing that maps them, and this sync has
    // to drop them. It reaches the store only after the kit has let go of them.
    manager->SyncGIData("");
    EXPECT_EQ(manager->GetLoadedSystems().Size(), 0u);
    ASSERT_EQ(store.removals.size(), 2u);
    // Each record carries what was true at the moment of the removal. Asking the kit after the
    // sync would not tell which of the two, the kit or the store, let go first.
    for (const SampleDataStore::Removal& r : store.removals)
        EXPECT_FALSE(r.stillInKit) << "data freed while the kit held its system";
    EXPECT_TRUE(store.GetLoadedSystems().Empty());
    EXPECT_TRUE(lighting->GetDynamicLightmapTextures().empty());
    // The kit destroyed the systems, so the atlas has no user; the next
    // frame step releases it with its textures.
    EXPECT_EQ(atlas->userCount.load(), 0);
    manager->Update();
    EXPECT_EQ(manager->FindAtlas(Hash128(0xA71A5, 0)), nullptr);
    // Looked up by ID to show that the texture itself was destroyed, and not merely that the
    // manager forgot its atlas.
    EXPECT_EQ(Object::IDToPointer(texture), nullptr);
}

TEST_F(RuntimeSyncTest, ANewUpdateManagerGetsEverySystemAndTheLightsAgain)
{
    manager->SyncGIData("Levels/GI/Sample");
    Enlighten::IUpdateManager* first = manager->GetUpdateManager();
    ASSERT_NE(first, nullptr);
    // Replaces the kit's manager while the scene stays loaded. The systems have to move to the new
    // one without going back to the store, so their data must outlive the old manager.
    manager->RecreateUpdateManager();
    ASSERT_NE(manager->GetUpdateManager(), nullptr);
    EXPECT_EQ(manager->GetLoadedSystems().Size(), 2u);
    EXPECT_TRUE(store.removals.empty()) << "the data stays loaded";
    EXPECT_TRUE(manager->GetLightSet().Empty());
    // Unlike after a plain sync, where the last hash is all ones, a new update manager leaves the
    // default hash here. Both the light set and this hash are cleared because the new manager has
    // been told nothing about lights or environment.
    EXPECT_EQ(manager->GetLastEnvironmentHash(), Hash128());
    const AtlasTextures* atlas = manager->FindAtlas(Hash128(0xA71A5, 0));
    ASSERT_NE(atlas, nullptr);
    // Two systems with one irradiance output each make 2. If the old systems had kept their
    // outputs while the new ones took theirs, the count would be 4.
    EXPECT_EQ(atlas->userCount.load(), 2) << "the old systems gave their outputs back";
}

namespace
{
// The lighting settings' CPU budget for realtime GI as a stored file holds it.
struct CPUUsageLayout
{
    int32_t usage = 25;
    // The field is matched by this name when the lighting settings are read back, so the string
    // has to stay the same as the one the settings use. The value 25 applies only where no other
    // is given; the test passes 100.
    template <class T> void Transfer(T& t) { t.Transfer(usage, "m_RuntimeCPUUsage"); }
};
} // namespace

// A changed CPU budget makes the frame step build a new manager with the new
// threads; one that cannot be made leaves the runtime without a manager, and
// the frame steps after it do nothing.
TEST_F(RuntimeSyncTest, AChangedCPUBudgetWhoseManagerCannotBeMadeLeavesNoManager)
{
    manager->SyncGIData("Levels/GI/Sample");
    ASSERT_NE(manager->GetUpdateManager(), nullptr);
    // Taken under the old budget. The function is given only the processor count and finds the
    // budget by itself, so calling it again after the settings are read shows whether the new
    // budget changes the thread count at all.
    const int32_t before = CalculateWorkerThreadCount(GetProcessorCount());
    CPUUsageLayout budget{100};
    ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassLightmapSettings, budget), *lighting));
    ASSERT_EQ(lighting->GetRuntimeCPUUsage(), 100);
    // An unchanged thread count gives the frame step no reason to build a new manager, and the
    // failure this test needs would not occur. The skip comes before the allocator is replaced, so
    // nothing has to be undone.
    if (CalculateWorkerThreadCount(GetProcessorCount()) == before)
        GTEST_SKIP() << "one processor: every budget gives one thread";
    enlighten_test::RefusingAllocator allocator("HLRTManager (properties)");
    // The replacement is in force for a single frame step, the one that has to build the new
    // manager. It is a local object that the kit knows by address, so it must be taken out again
    // before the test returns and before other code allocates.
    Geo::SetMemoryAllocator(&allocator);
    manager->Update();
    Geo::SetMemoryAllocator(nullptr);
    EXPECT_EQ(manager->GetUpdateManager(), nullptr);
    EXPECT_TRUE(store.removals.empty()) << "the data stays loaded";
    // A second step with no manager at all: it must neither fail on the null pointer nor build a
    // manager, although allocation works again by now.
    manager->Update();
    EXPECT_EQ(manager->GetUpdateManager(), nullptr);
}

TEST_F(RuntimeSyncTest, DebugTexturesShowOneSystemsAlbedoOrInputPointsAndRefuseOtherTypes)
{
    manager->SyncGIData("Levels/GI/Sample");
    const Hash128 floor = ToHash128(kFloorGuid);
    // Input lighting: one texel per input point, the rest zero.
    const int32_t points = Enlighten::GetNumberOfPointsInInputWorkspace(store.System(0).m_InputWorkspace);
    // Stops the test before the size is worked out, since with no points the side would be 0 and
    // the height would divide by it.
    ASSERT_GT(points, 0);
    int w = 0, h = 0;
    ASSERT_TRUE(manager->GetGIDebugTextureSize(floor, kGIDebugInputLighting, w, h));
    // The width is the whole part of the square root, and the height always has room for a further
    // row. With 10 points the side is 3 and the height is floor(3.33 + 1) = 4, so 12 texels hold
    // 10 points and 2 zeros. With 9 points the height is also 4, leaving a whole row of zeros.
    const int side = int(std::floor(std::sqrt(double(points))));
    EXPECT_EQ(w, side);
    EXPECT_EQ(h, int(std::floor(double(points) / side + 1.0)));
    // Filled with a byte that is neither 0 nor 255, so the zeros past the points and the alpha of
    // the last point can only come from the call. The buffer is counted in bytes, while the call
    // below takes its size in texels.
    std::vector<uint8_t> texels(size_t(w) * h * 4, 0xCD);
    ASSERT_TRUE(manager->GetGIDebugTexturePixels(floor, kGIDebugInputLighting, texels.data(), size_t(w) * h));
    EXPECT_EQ(texels[size_t(points - 1) * 4 + 3], 255) << "each point's colour has alpha 1";
    for (size_t i = size_t(points) * 4; i < texels.size(); ++i)
        ASSERT_EQ(texels[i], 0) << "texel " << i / 4 << " is past the points";

    Texture2D* debug = manager->CreateGIDebugTexture(floor, kGIDebugInputLighting);
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(std::string(debug->GetName()),
              "Velto GI textype:7 (" + std::to_string(w) + "x" + std::to_string(h) + ")");
    EXPECT_EQ(debug->GetFilterMode(), 0) << "point filtered";
    // A debug texture belongs to whoever asked for it; the manager does not take it back, so the
    // tests destroy each one they create.
    DestroySingleObject(debug);

    // Albedo: the system's buffer at the albedo size.
    int32_t aw = 0, ah = 0;
    // The expected size is asked of the kit from the system's own core data, so the check does not
    // depend on the sample's dimensions.
    Enlighten::GetTextureAlbedoSize(store.System(0).m_Core, aw, ah);
    ASSERT_TRUE(manager->GetGIDebugTextureSize(floor, kGIDebugAlbedo, w, h));
    EXPECT_EQ(w, aw);
    EXPECT_EQ(h, ah);

    for (int type : {5, 6, 8})
    {
        EXPECT_EQ(manager->CreateGIDebugTexture(floor, type), nullptr) << type;
        // The buffer is still the one sized for input lighting, and its real size in texels is
        // passed, so the refusal is due to the type.
        EXPECT_FALSE(manager->GetGIDebugTexturePixels(floor, type, texels.data(), texels.size() / 4)) << type;
    }
    EXPECT_EQ(manager->CreateGIDebugTexture(Hash128(4, 4), kGIDebugAlbedo), nullptr) << "no such system";
    for (int type : {kGIDebugAlbedo, kGIDebugEmission, kGIDebugInputLighting})
        EXPECT_FALSE(manager->GetGIDebugTexturePixels(Hash128(4, 4), type, texels.data(), texels.size() / 4)) << type;
}

TEST_F(RuntimeSyncTest, AnEmissionColourReachesTheSystemsEmissiveTexelsAndQueuesTheSystemToBeSent)
{
    // Through the module's interface, as the renderers' script calls reach it.
    IEnlighten* gi = Service<IEnlighten>::Get();
    ASSERT_NE(gi, nullptr) << "published at start-up";
    // Renderer 1001 is already in the mapping, but without a sync its system has no data to write
    // into. The call must report that and leave nothing queued, as the empty send list shows.
    EXPECT_FALSE(gi->SetRendererEmissiveColor(1001, ColorRGBA(1, 0.5f, 0, 1))) << "its system's data not loaded yet";
    EXPECT_TRUE(manager->GetSendList().empty());
    gi->SyncGIData("Levels/GI/Sample");
    EXPECT_EQ(manager->GetLoadedSystems().Size(), 2u);
    EnlightenRuntimeManager::SystemData floor;
    ASSERT_TRUE(store.FindSystemData(kFloorData, floor));
    // The texels are copied out, because the system data only points at the store's buffer. The
    // later read goes through the same pointer, and without a copy the two would compare as equal
    // whatever was written.
    const std::vector<uint8_t> before(floor.emissive, floor.emissive + size_t(floor.albedoWidth) * floor.albedoHeight * 4);
    // Renderer 1001 is the floor; its instance hash names the floor's material.
    EXPECT_TRUE(gi->SetRendererEmissiveColor(1001, ColorRGBA(1, 0.5f, 0, 1)));
    // The list holds the floor alone: changing one renderer's colour must not queue the wall, and
    // the sync itself queued nothing to send.
    EXPECT_EQ(manager->GetSendList(), std::vector<Hash128>{ToHash128(kFloorGuid)});
    const std::vector<uint8_t> after(floor.emissive, floor.emissive + before.size());
    EXPECT_NE(after, before) << "the emissive texels were rewritten";

    EXPECT_FALSE(gi->SetRendererEmissiveColor(4242, ColorRGBA(1, 1, 1, 1))) << "not mapped";
    EXPECT_FALSE(gi->UpdateRendererAlbedo(4242));
    EXPECT_TRUE(gi->UpdateRendererAlbedo(1002));
    // Clears the module's slot while the manager itself lives on. The interface looks the manager
    // up through that slot on each call, so it must answer false here. The slot is filled again
    // right after the two calls.
    SetEnlightenRuntimeManager(nullptr);
    EXPECT_FALSE(gi->SetRendererEmissiveColor(1001, ColorRGBA(1, 1, 1, 1))) << "no runtime manager";
    EXPECT_FALSE(gi->UpdateRendererAlbedo(1002));
    SetEnlightenRuntimeManager(manager.get());
    // The first sync already queued both systems for rendering, and no frame step has run since.
    // The albedo update of renderer 1002 asks for the wall a second time, so a count of 1 shows
    // that the list takes no duplicates.
    EXPECT_TRUE(std::count(manager->GetRerenderList().begin(), manager->GetRerenderList().end(),
                           ToHash128(kWallGuid)) == 1);
}

TEST_F(RuntimeSyncTest, ADebugTexturesMipZeroHoldsTheTexelsAfterTheUpload)
{
    manager->SyncGIData("Levels/GI/Sample");
    const Hash128 floor = ToHash128(kFloorGuid);
    int w = 0, h = 0;
    ASSERT_TRUE(manager->GetGIDebugTextureSize(floor, kGIDebugInputLighting, w, h));
    std::vector<uint8_t> texels(size_t(w) * h * 4, 0);
    // The expected bytes come from the same manager call that other tests check. No frame step
    // runs between this and the creation of the texture, so both see the same input lighting.
    ASSERT_TRUE(manager->GetGIDebugTexturePixels(floor, kGIDebugInputLighting, texels.data(), size_t(w) * h));
    Texture2D* debug = manager->CreateGIDebugTexture(floor, kGIDebugInputLighting);
    ASSERT_NE(debug, nullptr);
    std::vector<Color32> pixels(size_t(w) * h);
    // Reads mip 0 back through the texture's own interface after its upload, which fails if the
    // texture did not keep its pixels. The colours are then compared byte by byte in r, g, b, a
    // order.
    ASSERT_TRUE(debug->GetPixelsColor32(0, 0, w, h, 0, pixels.data()));
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        const Color32 c = pixels[i];
        ASSERT_EQ((std::vector<uint8_t>{c.r, c.g, c.b, c.a}),
                  (std::vector<uint8_t>(texels.begin() + long(i) * 4, texels.begin() + long(i) * 4 + 4)))
            << "texel " << i;
    }
    DestroySingleObject(debug);
}

// Irradiance comes from the system's rectangle of its atlas's texture 0, at
// its atlas offset, as RGBM lighting and filtered; directionality from
// texture 1, which the sample's systems (none directional) do not have.
TEST_F(RuntimeSyncTest, AnIrradianceDebugTextureIsTheSystemsRectangleOfItsAtlas)
{
    manager->SyncGIData("Levels/GI/Sample");
    const EnlightenSystemInformation* wall = gSyncMapping.FindSystem(ToHash128(kWallGuid));
    ASSERT_NE(wall, nullptr);
    // With the wall at the atlas corner, a copy that ignored the offset would pass as well, so the
    // test insists on a place away from it.
    ASSERT_TRUE(wall->atlasOffsetX > 0 || wall->atlasOffsetY > 0) << "the sample's wall sits inside its atlas";
    EXPECT_EQ(manager->GetAtlasTexture(wall->radiositySystemHash, 1), nullptr);
    // With no texture 1 in the atlas there is nothing to copy, and the request gives null instead
    // of an empty texture.
    EXPECT_EQ(manager->CreateGIDebugTexture(ToHash128(kWallGuid), kGIDebugDirectionalIrradiance), nullptr);

    Texture2D* atlas = manager->GetAtlasTexture(wall->radiositySystemHash, 0);
    ASSERT_NE(atlas, nullptr);
    // The atlas is painted before the debug texture is created, since that texture is a copy made
    // at creation and would not show later changes.
    ASSERT_TRUE(FillWithCoordinates(*atlas));
    int w = 0, h = 0;
    ASSERT_TRUE(manager->GetGIDebugTextureSize(ToHash128(kWallGuid), kGIDebugIrradiance, w, h));
    Texture2D* debug = manager->CreateGIDebugTexture(ToHash128(kWallGuid), kGIDebugIrradiance);
    ASSERT_NE(debug, nullptr);
    ASSERT_EQ(debug->GetDataWidth(), w);
    ASSERT_EQ(debug->GetDataHeight(), h);
    EXPECT_EQ(std::string(debug->GetName()),
              "Velto GI textype:3 (" + std::to_string(w) + "x" + std::to_string(h) + ")");
    EXPECT_EQ(debug->GetUsageMode(), 2);
    EXPECT_EQ(debug->GetStoredColorSpace(), 0);
    EXPECT_NE(debug->GetFilterMode(), 0);
    ImageReference image;
    ASSERT_TRUE(debug->GetImageReference(image));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const uint8_t* p = image.GetRowPtr(y) + x * 4;
            // A copied texel tells its origin. For a wall at offset (8, 0), texel (1, 2) must hold
            // 9 and 2. A wrong offset, swapped axes or flipped rows would each give other numbers.
            ASSERT_EQ(p[0], uint8_t(x + wall->atlasOffsetX)) << x << ", " << y;
            ASSERT_EQ(p[1], uint8_t(y + wall->atlasOffsetY)) << x << ", " << y;
            ASSERT_EQ(p[2], 7) << x << ", " << y;
        }
    DestroySingleObject(debug);

    // A place in the atlas that reaches past its edge gives no texture; one
    // ending at the edge does.
    auto& place = const_cast<EnlightenSystemInformation&>(*wall);
    // The entry lives in the test's own mutable mapping, so writing to it through the cast is
    // allowed. The manager reads the place from there when a debug texture is asked for, so no
    // sync is needed between the cases.
    const int savedX = place.atlasOffsetX, savedY = place.atlasOffsetY;
    const int aw = atlas->GetDataWidth(), ah = atlas->GetDataHeight();
    struct Place
    {
        int x, y;
        bool made;
    } places[] = {{aw - w, ah - h, true}, {aw - w + 1, 0, false}, {0, ah - h + 1, false}};
    // The limits are exact. For a rectangle 4 wide in an atlas 16 wide, x = 12 ends at 16 and is
    // made, while x = 13 would end at 17 and is refused. The third case does the same for the
    // height alone, with x at 0.
    for (const Place& c : places)
    {
        place.atlasOffsetX = c.x;
        place.atlasOffsetY = c.y;
        Texture2D* placed = manager->CreateGIDebugTexture(ToHash128(kWallGuid), kGIDebugIrradiance);
        EXPECT_EQ(placed != nullptr, c.made) << c.x << ", " << c.y << " in " << aw << " x " << ah;
        if (placed != nullptr)
            DestroySingleObject(placed);
    }
    place.atlasOffsetX = savedX;
    place.atlasOffsetY = savedY;
}

namespace
{
// The sample with light probes: two probes of no set, then the three of the
// store's probe set, lit by a flat white sky.
class RuntimeSyncProbeTest : public RuntimeSyncTest
{
protected:
    // The base set-up has to run first, as it makes the manager and the lighting settings used
    // here. The store is exchanged before any sync, so no data is ever loaded through the base's
    // store, and its link to the manager is cut.
    void SetUp() override
    {
        RuntimeSyncTest::SetUp();
        store.manager = nullptr;
        probeStore.manager = manager.get();
        manager->SetDataStore(&probeStore);
        render = NewObject<RenderSettings>();
        render->Reset();
        render->SetAmbientMode(kAmbientFlat);
        render->SetAmbientColors(ColorRGBA(1, 1, 1, 1), ColorRGBA(1, 1, 1, 1), ColorRGBA(1, 1, 1, 1));
        SetManagerSlot(kRenderSettingsSlot, render);
        SetProbes(5);
    }
    // The base runs first because it destroys the manager, which must be gone before the render
    // settings it may still read are taken away.
    void TearDown() override
    {
        RuntimeSyncTest::TearDown();
        SetManagerSlot(kRenderSettingsSlot, nullptr);
        DestroySingleObject(render);
    }
    // count probes, the set's three last.
    void SetProbes(int count)
    {
        // The three arrays are sized alike, one entry per probe. The set is given as data hash,
        // first probe and number of probes, so 5 probes put it at 2 and 7 put it at 4; count must
        // be at least 3. Ownership passes to the lighting settings.
        auto probes = std::make_unique<LightProbes>();
        for (int i = 0; i < count; ++i)
            probes->positions.emplace_back(float(i), 3.0f, 0.0f);
        probes->bakedCoefficients.resize(probes->positions.size());
        probes->hullRays.resize(probes->positions.size());
        probes->probeSets.push_back({kProbeData, count - 3, 3});
        lighting->SetLightProbes(std::move(probes));
    }
    // Frames of the runtime's step, each finished before the next.
    void Step(int frames)
    {
        // Each update queues work and the flush waits for it, so results do not depend on the
        // worker's timing. Step(3) makes four updates and three flushes; the last update comes
        // after the final flush. An update manager must exist, so a sync has to come first.
        for (int i = 0; i < frames; ++i)
        {
            manager->Update();
            manager->GetUpdateManager()->FlushCommands();
        }
        manager->Update();
    }
    // Once the kit has run what was queued.
    bool KitHoldsTheProbeSet()
    {
        Enlighten::IUpdateManager* kit = manager->GetUpdateManager();
        if (kit == nullptr)
            return false;
        // Additions and removals are queued, so without this flush the lookup could still answer
        // for the state before the last sync.
        kit->FlushCommands();
        return kit->FindProbeSet(kProbeGuid) != nullptr;
    }
    // The red L0 of each probe the light probes read.
    std::vector<float> RedL0() const
    {
        // Empty when there are no light probes, and otherwise one value for each realtime probe,
        // in probe order, so an index here is also the probe's index.
        std::vector<float> out;
        const LightProbes* probes = GetLightProbes();
        for (int i = 0; probes != nullptr && i < probes->GetRealtimeCount(); ++i)
            out.push_back(probes->GetRealtimeCoefficients()[i].values[0]);
        return out;
    }

    // A member of the derived class is destroyed before those of the base, and so before the
    // base's manager pointer. It is the reset in the base TearDown that lets the manager unload
    // its data while this store still exists.
    SampleDataStore probeStore{true};
    RenderSettings* render = nullptr;
};
} // namespace

TEST_F(RuntimeSyncProbeTest, AProbeSetWritesItsProbesFromItsFirstOneAndSurvivesANewProbeCount)
{
    manager->SyncGIData("Levels/GI/Sample");
    ASSERT_EQ(manager->GetLoadedProbeSets().Size(), 1u);
    EXPECT_TRUE(KitHoldsTheProbeSet());
    EXPECT_EQ(manager->GetDataHashOfGuid(ToHash128(kProbeGuid)), kProbeData);
    ASSERT_EQ(manager->GetProbeOutput().size(), 5u) << "one record per light probe";
    // The same address, not equal contents: the light probes read straight from the manager's
    // buffer. Whenever that buffer is replaced, the pointer they hold has to be replaced too,
    // which is checked again after the probe count changes.
    EXPECT_EQ(GetLightProbes()->GetRealtimeCoefficients(), manager->GetProbeOutput().data());
    Step(3);
    std::vector<float> red = RedL0();
    ASSERT_EQ(red.size(), 5u);
    EXPECT_EQ(red[0], 0.0f) << "not in the set";
    EXPECT_EQ(red[1], 0.0f) << "not in the set";
    for (int i = 2; i < 5; ++i)
        EXPECT_GT(red[size_t(i)], 0.0f) << "probe " << i << " sees the sky";

    // Two more probes in front: a new buffer, the set moved by two and still
    // in the kit, its data never freed.
    SetProbes(7);
    // The set's data hash is unchanged and only its first probe moved, from 2 to 4. The sync must
    // notice the new count and place, and move the set without unloading its data.
    manager->SyncGIData("Levels/GI/Sample");
    EXPECT_TRUE(probeStore.probeRemovals.empty());
    EXPECT_TRUE(KitHoldsTheProbeSet());
    ASSERT_EQ(manager->GetProbeOutput().size(), 7u);
    EXPECT_EQ(GetLightProbes()->GetRealtimeCoefficients(), manager->GetProbeOutput().data());
    Step(3);
    red = RedL0();
    ASSERT_EQ(red.size(), 7u);
    // Of 7 probes the last three belong to the set, so indices 4 to 6 are lit and 0 to 3 stay at
    // zero. Probes 2 and 3 were lit before, so old values left in place would show here.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(red[size_t(i)] > 0.0f, i >= 4) << "probe " << i;
}

// Light probes that hold fewer probes past the set's first than the set's
// data: the set is refused with a message and neither kept nor in the kit.
TEST_F(RuntimeSyncProbeTest, AProbeSetThatDoesNotFitTheLightProbesIsRefused)
{
    auto probes = std::make_unique<LightProbes>();
    for (int i = 0; i < 5; ++i)
        probes->positions.emplace_back(float(i), 3.0f, 0.0f);
    probes->bakedCoefficients.resize(5);
    probes->hullRays.resize(5);
    // The set starts at probe 3 of 5, leaving room for two, while its data holds three. Writing
    // them would reach index 5, one past the end of the output.
    probes->probeSets.push_back({kProbeData, 3, 2});
    lighting->SetLightProbes(std::move(probes));
    velto::test::ScopedLogCapture capture;
    manager->SyncGIData("Levels/GI/Sample");
    EXPECT_EQ(capture.Count("GI probe set does not fit the light probes."), 1u);
    EXPECT_TRUE(manager->GetLoadedProbeSets().Empty());
    EXPECT_FALSE(KitHoldsTheProbeSet());
}

TEST_F(RuntimeSyncProbeTest, AProbeSetTheLightProbesDropLeavesTheKitBeforeItsDataGoes)
{
    manager->SyncGIData("Levels/GI/Sample");
    ASSERT_TRUE(KitHoldsTheProbeSet());
    // Probe sets are named by the light probes and not by the scene mapping, so the set is dropped
    // by taking the probes away; the mapping still holds its systems.
    lighting->SetLightProbes(nullptr);
    manager->SyncGIData("");
    EXPECT_TRUE(manager->GetLoadedProbeSets().Empty());
    EXPECT_FALSE(KitHoldsTheProbeSet());
    ASSERT_EQ(probeStore.probeRemovals.size(), 1u);
    EXPECT_EQ(probeStore.probeRemovals[0].hash, kProbeData);
    EXPECT_FALSE(probeStore.probeRemovals[0].stillInKit) << "data freed while the kit held its probe set";
    EXPECT_TRUE(manager->GetProbeOutput().empty());
    // The link from GUID to data has to go with the set, or a later lookup would name data that
    // the store has already freed.
    EXPECT_EQ(manager->GetDataHashOfGuid(ToHash128(kProbeGuid)), Hash128());

    // Probes listing a set of no file: skipped without a message.
    auto probes = std::make_unique<LightProbes>();
    probes->positions.emplace_back(0.0f, 1.0f, 0.0f);
    probes->bakedCoefficients.resize(1);
    probes->hullRays.resize(1);
    probes->probeSets.push_back({Hash128(0xBAD, 0xBAD), 0, 1});
    lighting->SetLightProbes(std::move(probes));
    velto::test::ScopedLogCapture capture;
    manager->SyncGIData("Levels/GI/Sample");
    EXPECT_TRUE(manager->GetLoadedProbeSets().Empty());
    // The output follows the number of light probes, not the sets that loaded, so the one probe
    // has its record even though its set was skipped.
    EXPECT_EQ(manager->GetProbeOutput().size(), 1u);
    EXPECT_TRUE(capture.Entries().empty());
}

namespace
{
// The kit's own CPU manager refusing every system and probe set; its
// systems count themselves, so a test sees whether a refused one was given
// back.
std::atomic<int> gLiveSystems{0};
struct CountedSystem final : Enlighten::CpuSystem
{
    CountedSystem() { ++gLiveSystems; }
    ~CountedSystem() override { --gLiveSystems; }
};
struct RefusingKit final : Enlighten::CpuUpdateManager
{
    RefusingKit() : CpuUpdateManager(Enlighten::UpdateManagerProperties()) {}
    // The block comes from the kit's allocator and the object is built in place, so the kit can
    // destroy and free it as it does its own systems. Its virtual destructor then lowers the
    // count.
    Enlighten::CpuSystem* CreateSystem() override
    {
        void* block = GEO_ALIGNED_MALLOC(sizeof(CountedSystem), alignof(CountedSystem), "test system");
        return new (block) CountedSystem();
    }
    // Picks where the refusal happens. With the flag set no system comes into being; otherwise the
    // real allocation runs and the system is refused only when it is to be added, which leaves the
    // caller with one to give back.
    Enlighten::BaseSystem* AllocateSystem(const Enlighten::RadSystemCore* core, const Enlighten::InputWorkspace* workspace,
                                          const Enlighten::PrecomputedVisibilityData* visibility, int32_t outputs) override
    {
        return refuseAllocation ? nullptr : CpuUpdateManager::AllocateSystem(core, workspace, visibility, outputs);
    }
    bool EnqueueAddSystem(Enlighten::BaseSystem*) override { return false; }
    bool EnqueueAddProbeSet(Enlighten::BaseProbeSet*) override { return false; }
    void EnqueueRemoveSystem(const Enlighten::RemoveInfo& info) override
    {
        removedSystems.push_back(ToHash128(info.m_ObjectId));
        // The GUID is noted and the call still goes on to the real manager, because that is what
        // gives the refused system back.
        CpuUpdateManager::EnqueueRemoveSystem(info);
    }
    std::vector<Hash128> removedSystems;
    bool refuseAllocation = false;
};
} // namespace

TEST_F(RuntimeSyncProbeTest, WhatTheKitRefusesIsNamedGivenBackAndLeftOutOfTheMaps)
{
    // Each round has a kit of its own, so the removals recorded in the first cannot appear in the
    // second. Nothing was kept in the first round, so the second sync tries both systems and the
    // probe set again.
    for (const bool allocation : {false, true})
    {
        SCOPED_TRACE(allocation ? "refused allocation" : "refused addition");
        void* block = GEO_ALIGNED_MALLOC(sizeof(RefusingKit), alignof(RefusingKit), "test manager");
        RefusingKit* kit = new (block) RefusingKit();
        kit->refuseAllocation = allocation;
        manager->InstallUpdateManager(kit);
        velto::test::ScopedLogCapture capture;
        manager->SyncGIData("Levels/GI/Sample");
        EXPECT_EQ(capture.CountExact(allocation ? "Error adding system: Failed to allocate system."
                                                : "Error adding system: Failed to add system to manager."),
                  2u);
        EXPECT_EQ(capture.CountExact("Error adding probe set: Failed to add probe set to manager."), 1u);
        EXPECT_TRUE(manager->GetLoadedSystems().Empty());
        EXPECT_TRUE(manager->GetLoadedProbeSets().Empty());
        for (const Geo::GeoGuid& guid : {kFloorGuid, kWallGuid, kProbeGuid})
            EXPECT_EQ(manager->GetDataHashOfGuid(ToHash128(guid)), Hash128()) << "a refused GUID maps no data";
        std::vector<Hash128> removed = kit->removedSystems;
        // Sorted because the order in which the two systems are given back is not part of the
        // test. In the allocation round the list is empty, as there was no system to remove.
        std::sort(removed.begin(), removed.end());
        // A system the kit accepted but would not add is removed by its GUID.
        EXPECT_EQ(removed, allocation ? std::vector<Hash128>{}
                                      : (std::vector<Hash128>{ToHash128(kFloorGuid), ToHash128(kWallGuid)}));
        // Runs whatever the removals left queued before the living systems are counted.
        kit->FlushCommands();
        EXPECT_EQ(gLiveSystems.load(), 0) << "a refused system goes back to the kit's allocator";
        // The manager lets go of the kit before the kit is released, since the test keeps
        // ownership of a kit it installs and the manager would otherwise hold a pointer to freed
        // memory.
        manager->InstallUpdateManager(nullptr);
        kit->Release();
    }
}

namespace
{
// The kit's threaded manager, counting the removals queued since the last
// flush: data freed while one is owed may still be read by the worker.
struct FlushCountingKit final : Enlighten::MultithreadCpuUpdateManager
{
    FlushCountingKit() : MultithreadCpuUpdateManager(Enlighten::UpdateManagerProperties()) {}
    // Builds the same systems as the factory given in the fixture's set-up, which this kit does
    // not go through because it is installed directly.
    Enlighten::CpuSystem* CreateSystem() override { return CreateAtlasedSystem(); }
    void EnqueueRemoveSystem(const Enlighten::RemoveInfo& info) override
    {
        // Counted before the command is handed on, so there is no moment at which a removal is
        // queued but not owed.
        ++owed;
        MultithreadCpuUpdateManager::EnqueueRemoveSystem(info);
    }
    void EnqueueRemoveProbeSet(const Enlighten::RemoveInfo& info) override
    {
        ++owed;
        MultithreadCpuUpdateManager::EnqueueRemoveProbeSet(info);
    }
    void FlushCommands() override
    {
        // The real flush comes first. Clearing the count before it would claim that the worker was
        // done while it could still be reading the data.
        MultithreadCpuUpdateManager::FlushCommands();
        owed = 0;
    }
    int owed = 0;
};
} // namespace

TEST_F(RuntimeSyncProbeTest, UnloadedDataIsFreedOnlyAfterTheKitRanItsRemoval)
{
    void* block = GEO_ALIGNED_MALLOC(sizeof(FlushCountingKit), alignof(FlushCountingKit), "test manager");
    FlushCountingKit* kit = new (block) FlushCountingKit();
    manager->InstallUpdateManager(kit);
    // Lets the store ask, at the moment it frees data, whether a removal is still waiting. It
    // holds the bare kit pointer, so it is cleared before the kit is released.
    probeStore.removalQueued = [kit] { return kit->owed > 0; };
    manager->SyncGIData("Levels/GI/Sample");
    ASSERT_EQ(manager->GetLoadedSystems().Size(), 2u);
    ASSERT_EQ(manager->GetLoadedProbeSets().Size(), 1u);

    gSyncMapping = EnlightenSceneMapping();
    lighting->SetLightProbes(nullptr);
    // Two systems and one probe set leave in this sync, three removals in all. Data freed while
    // any of them is still owed would be marked in its record.
    manager->SyncGIData("");
    ASSERT_EQ(probeStore.removals.size(), 2u);
    for (const SampleDataStore::Removal& r : probeStore.removals)
        EXPECT_FALSE(r.stillInKit) << "system data freed before the kit ran its removal";
    ASSERT_EQ(probeStore.probeRemovals.size(), 1u);
    EXPECT_FALSE(probeStore.probeRemovals[0].stillInKit) << "probe data freed before the kit ran its removal";

    // The same when the runtime shuts down with the scene still loaded.
    gSyncMapping = SampleMapping(1001, 1002);
    SetProbes(5);
    manager->SyncGIData("Levels/GI/Sample");
    ASSERT_EQ(manager->GetLoadedProbeSets().Size(), 1u);
    // Forgets the removals of the first unload, so the counts below belong to the shutdown alone.
    probeStore.removals.clear();
    probeStore.probeRemovals.clear();
    // The kit belongs to the test and outlives the manager here, so the store can still ask it
    // about owed removals during the shutdown. TearDown resets the same pointer again, which does
    // nothing once it is null.
    manager.reset();
    EXPECT_EQ(probeStore.removals.size(), 2u);
    for (const SampleDataStore::Removal& r : probeStore.removals)
        EXPECT_FALSE(r.stillInKit) << "system data freed before the kit ran its removal";
    ASSERT_EQ(probeStore.probeRemovals.size(), 1u) << "shutting down unloads the probe set";
    EXPECT_FALSE(probeStore.probeRemovals[0].stillInKit) << "probe data freed before the kit ran its removal";

    probeStore.removalQueued = nullptr;
    // The worker thread has to end before the kit's memory is given back.
    kit->StopWorker();
    kit->Release();
}

// A system the mapping places in no atlas is loaded but has no atlas texture
// to publish; the other system's is unaffected.
TEST_F(RuntimeSyncTest, ASystemOutsideEveryAtlasHasNoAtlasTexture)
{
    const EnlightenSceneMapping sample = SampleMapping(1001, 1002);
    std::vector<EnlightenSystemInformation> systems = sample.GetSystems();
    // The second entry is the wall. Only its atlas index changes; its data hash stays, so it loads
    // like the floor and differs just in having nowhere to write its irradiance.
    systems[1].atlasIndex = -1;
    gSyncMapping.Assign(sample.GetRenderers(), systems, sample.GetSystemAtlases(), {});
    manager->SyncGIData("Levels/GI/Sample");
    ASSERT_EQ(manager->GetLoadedSystems().Size(), 2u);
    EXPECT_NE(manager->GetAtlasTexture(kFloorData, 0), nullptr);
    for (int texture = 0; texture < 3; ++texture)
        EXPECT_EQ(manager->GetAtlasTexture(kWallData, texture), nullptr) << texture;
}

// The first chunk of a terrain stands for its grid: two chunks side by side
// in the atlas share their border column, so the irradiance is read as one
// rectangle one texel narrower than both.
TEST_F(RuntimeSyncTest, ATerrainsIrradianceDebugTextureSpansItsChunksSharingTheirBorders)
{
    const EnlightenSceneMapping sample = SampleMapping(1001, 1002);
    EnlightenTerrainChunksInformation terrain;
    // An index into the mapping's systems. The grid of 2 by 1 therefore starts at the floor and
    // takes the wall as its second chunk.
    terrain.firstSystemId = 0;
    terrain.numChunksInX = 2;
    terrain.numChunksInY = 1;
    gSyncMapping.Assign(sample.GetRenderers(), sample.GetSystems(), sample.GetSystemAtlases(), {terrain});
    manager->SyncGIData("Levels/GI/Sample");
    int w = 0, h = 0;
    // The wall is asked for the size of a single chunk, while the texture below is requested
    // through the floor, the first chunk, and covers both.
    ASSERT_TRUE(manager->GetGIDebugTextureSize(ToHash128(kWallGuid), kGIDebugIrradiance, w, h));
    Texture2D* atlas = manager->GetAtlasTexture(kFloorData, 0);
    ASSERT_NE(atlas, nullptr);
    ASSERT_TRUE(FillWithCoordinates(*atlas));
    Texture2D* debug = manager->CreateGIDebugTexture(ToHash128(kFloorGuid), kGIDebugIrradiance);
    ASSERT_NE(debug, nullptr);
    // Each chunk adds its width less the shared column, and the last column is added once. Two
    // chunks 8 wide give 2 * 7 + 1 = 15 columns, not 16. With one chunk in y the height stays that
    // of a single chunk.
    EXPECT_EQ(debug->GetDataWidth(), 2 * (w - 1) + 1);
    EXPECT_EQ(debug->GetDataHeight(), h);
    ImageReference image;
    ASSERT_TRUE(debug->GetImageReference(image));
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
        {
            const uint8_t* p = image.GetRowPtr(y) + x * 4;
            // The rectangle starts at the atlas corner, so each texel must hold its own position.
            // Where the chunks meet, the numbers have to run on without a step: a border column
            // copied twice would repeat a value and shift the rest by one.
            ASSERT_EQ(p[0], uint8_t(x)) << x << ", " << y;
            ASSERT_EQ(p[1], uint8_t(y)) << x << ", " << y;
        }
    DestroySingleObject(debug);
}
