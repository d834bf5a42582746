// The runtime manager's frame inputs and atlases against an update manager
// that records what it is sent: lights, environment and solver settings are
// resent only on change, albedo failures are reported, and atlas textures
// are shared, counted, uploaded and released.
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/MetaPassRendering.h"
#include "Runtime/GI/Enlighten/GIEnvironment.h"
#include "Runtime/GI/Enlighten/GIDebugVisualization.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/IEnlighten.h"
#include "Runtime/GI/Light.h"
#include "Runtime/GI/RenderSettings.h"
#include "Platform/enlighten/internal/EnlightenBlocks.h"
#include "core/base/Service.h"
#include "core/log/CallbackArray.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/textures/BuiltinTextures.h"
#include "Runtime/textures/Texture2D.h"
#include "tests/GI/Enlighten/MemoryDataStore.h"
#include "tests/GI/Enlighten/RuntimeManagerWorld.h"
#include "tests/GI/LightTestSupport.h"
#include "tests/support/RecordingGfxDevice.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
// Runs nothing; keeps the calls in order as short texts.
class RecordingUpdateManager final : public Enlighten::IUpdateManager
{
public:
    // Tests compare this whole list, so an unexpected extra call fails them as much as a missing
    // one. The find, allocate and add calls are not recorded.
    std::vector<std::string> calls;
    // Copies of the records as sent. The falloff table in them is only a pointer, so it still
    // shows the manager's own table.
    std::vector<Enlighten::InputLight> lights;
    Enlighten::UpdateManagerWorkerProperties properties;
    // Set by a test to make the manager believe that the worker has not finished.
    bool busy = false;

    // Matches the whole text. A call recorded with its argument, such as "SetUpdateCounters -1",
    // is not found under its bare name.
    int Count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }
    // The recorder is a member of the fixture or a local of a test, so a release has nothing to
    // free.
    void Release() override {}
    void Update() override { calls.push_back("Update"); }
    void FlushCommands() override
    {
        calls.push_back("Flush");
        if (onFlush)
            onFlush();
    }
    // Runs inside each flush, after the flush was recorded. A hook that captures locals by
    // reference has to be cleared before those locals end, as the recorder may outlive them.
    std::function<void()> onFlush;
    void StopWorker() override { calls.push_back("Stop"); }
    bool IsBusy() override { return busy; }
    bool IsWorkerThreaded() const override { return false; }
    // No solver system is ever made here. The tests reach the atlases through the manager or
    // through an AtlasedSystem of their own instead.
    Enlighten::BaseSystem* AllocateSystem(const Enlighten::RadSystemCore*, const Enlighten::InputWorkspace*,
                                          const Enlighten::PrecomputedVisibilityData*, int32_t) override
    {
        return nullptr;
    }
    Enlighten::BaseProbeSet* AllocateProbeSet(const Enlighten::RadProbeSetCore*, const void*, int32_t, int32_t,
                                              float*) override
    {
        return nullptr;
    }
    void SetWorkerProperties(const Enlighten::UpdateManagerWorkerProperties& p) override
    {
        properties = p;
        calls.push_back("SetWorkerProperties");
    }
    bool EnqueueAddSystem(Enlighten::BaseSystem*) override { return false; }
    bool EnqueueAddProbeSet(Enlighten::BaseProbeSet*) override { return false; }
    void EnqueueRemoveSystem(const Enlighten::RemoveInfo&) override { calls.push_back("RemoveSystem"); }
    void EnqueueRemoveProbeSet(const Enlighten::RemoveInfo&) override { calls.push_back("RemoveProbeSet"); }
    void EnqueueRemoveLight(Geo::GeoGuid) override { calls.push_back("RemoveLight"); }
    void EnqueueRemoveEnvironment(Geo::GeoGuid) override { calls.push_back("RemoveEnvironment"); }
    void EnqueueUpdateLight(Geo::GeoGuid, const Enlighten::InputLight& record, int32_t, int32_t, int32_t,
                            int32_t) override
    {
        lights.push_back(record);
        calls.push_back("UpdateLight");
    }
    void EnqueueUpdateEnvironment(const Enlighten::UpdateEnvironmentInfo& info) override
    {
        // Copied during the call, because the manager fills the same buffer again for the next
        // change. Six faces of resolution squared texels with four floats each: 6 * 8 * 8 * 4 =
        // 1536 floats at resolution 8.
        environment.assign(info.m_Buffer, info.m_Buffer + 6 * info.m_Resolution * info.m_Resolution * 4);
        calls.push_back("UpdateEnvironment");
    }
    void EnqueueInvalidateAll() override { calls.push_back("InvalidateAll"); }
    void EnqueueSetUpdateCounters(int32_t counter) override
    {
        // The counter is part of the text, so comparing the call list checks its value too.
        calls.push_back("SetUpdateCounters " + std::to_string(counter));
    }
    void EnqueueCommand(std::unique_ptr<Enlighten::Command>) override { calls.push_back("Command"); }
    Enlighten::BaseSystem* FindSystem(Geo::GeoGuid) override { return nullptr; }
    Enlighten::BaseProbeSet* FindProbeSet(Geo::GeoGuid) override { return nullptr; }

    std::vector<float> environment;
};

using gi_test::gMapping;

class RuntimeManagerTest : public gi_test::RuntimeManagerWorld
{
protected:
    // The device is set before the base class builds its world, so everything made there already
    // finds it. The recorder comes last because it needs the manager that the base makes.
    void SetUp() override
    {
        device = std::make_unique<velto::test::RecordingGfxDevice>();
        SetGfxDevice(device.get());
        RuntimeManagerWorld::SetUp();
        manager->InstallUpdateManager(&kit);
    }
    // The reverse of SetUp: the manager lets go of the recorder while both exist, the world is
    // taken down while a device is still set, and only then is the device unset.
    void TearDown() override
    {
        manager->InstallUpdateManager(nullptr);
        RuntimeManagerWorld::TearDown();
        SetGfxDevice(nullptr);
    }

    std::unique_ptr<velto::test::RecordingGfxDevice> device;
    RecordingUpdateManager kit;
};
} // namespace

namespace
{
// Declared ahead because the next test uses it; the definition stands further down. Unnamed
// namespaces in one source file are one and the same, so all three places mean one function.
void MapTwoSystemsInOneAtlas(const Hash128& first, const Hash128& second);
} // namespace

TEST_F(RuntimeManagerTest, AnInstalledSolverIsFlushedButNotStoppedWhenTheManagerGoes)
{
    // The caller owns what it installed: the manager only waits for it.
    RecordingUpdateManager installed;
    {
        // The end of this scope runs the manager's destructor, which is what the two checks after
        // it look at.
        EnlightenRuntimeManager local;
        local.InstallUpdateManager(&installed);
    }
    // At least one: only the wait itself matters, and more than one flush is allowed. A stop, in
    // contrast, must not happen at all.
    EXPECT_GE(installed.Count("Flush"), 1);
    EXPECT_EQ(installed.Count("Stop"), 0);

    // The kit runs the removals it was sent while the atlases their systems
    // write into are still there.
    MapTwoSystemsInOneAtlas(Hash128(1, 0), Hash128(2, 0));
    std::vector<size_t> atlasesAtFlush;
    {
        EnlightenRuntimeManager local;
        local.InstallUpdateManager(&installed);
        AtlasTextures* atlas = nullptr;
        ASSERT_NE(local.AllocateAtlasOutput(Hash128(1, 0), atlas, kGIOutputIrradiance), nullptr);
        // Captures the manager by reference and is called from its destructor at the end of the
        // scope, where it notes how many atlases are still there at each flush.
        installed.onFlush = [&] { atlasesAtFlush.push_back(local.GetAtlasCount()); };
    }
    // The hook refers to a manager that is now gone, so it must not run again.
    installed.onFlush = nullptr;
    ASSERT_FALSE(atlasesAtFlush.empty());
    // Only the first flush counts: it must see the one atlas allocated above. Had the atlases been
    // dropped before the flush, it would read 0.
    EXPECT_EQ(atlasesAtFlush.front(), 1u);
}

TEST_F(RuntimeManagerTest, LightsAreSentOnceAndAMovedLightIsRemovedAndAddedUnderItsNewHash)
{
    Light& light = MakeLight(kLightPoint, Vector3f(0, 1, 0));
    light.SetColor(ColorRGBA(1, 0, 0, 1));
    Light& refused = MakeLight(kLightPoint);
    // A light without bounce gives the solver nothing to work with, so the manager refuses to send
    // it.
    refused.SetBounceIntensity(0.0f);
    manager->UpdateLights();
    EXPECT_EQ(kit.Count("UpdateLight"), 1) << "the refused light is not sent";
    EXPECT_EQ(manager->GetLightSet().Size(), 2u) << "but stays in the set, so it is not tried again";
    ASSERT_EQ(kit.lights.size(), 1u);
    EXPECT_EQ(kit.lights[0].m_FalloffTable, manager->GetLightFalloffTable());
    ASSERT_NE(kit.lights[0].m_FalloffTable, nullptr) << "every light carries the falloff table";
    float table[16];
    BuildLightFalloffTable(table);
    // The pointer check above proves that the table is the manager's; this one proves that its 16
    // floats hold what the builder makes.
    EXPECT_TRUE(std::equal(table, table + 16, kit.lights[0].m_FalloffTable));
    EXPECT_EQ(kit.lights[0].m_Colour.x, 1.0f);

    kit.calls.clear();
    manager->UpdateLights();
    EXPECT_TRUE(kit.calls.empty()) << "nothing changed";

    // The position goes into the light's hash, so the moved light counts as a new key while the
    // old key has vanished.
    light.GetGameObject().GetTransform().SetPosition(Vector3f(0, 2, 0));
    manager->UpdateLights();
    // The removal comes before the add, so the solver does not hold the light twice, and the set
    // keeps its size of 2.
    EXPECT_EQ(kit.calls, (std::vector<std::string>{"RemoveLight", "UpdateLight"}));
    EXPECT_EQ(manager->GetLightSet().Size(), 2u);

    kit.calls.clear();
    light.SetEnabled(false);
    refused.SetEnabled(false);
    manager->UpdateLights();
    // Two removals, although the second light was never sent: removals follow the manager's set,
    // not what the solver was given.
    EXPECT_EQ(kit.calls, (std::vector<std::string>{"RemoveLight", "RemoveLight"}));
    EXPECT_TRUE(manager->GetLightSet().Empty());

    // A key whose object is no light is kept but sends nothing.
    kit.calls.clear();
    // The first list holds the keys added, the second those removed. The number is the instance ID
    // of an object that does not exist.
    manager->ApplyLightChanges({GILightKey{Hash128(9, 9), 987654321}}, {});
    EXPECT_TRUE(kit.calls.empty());
    EXPECT_EQ(manager->GetLightSet().Size(), 1u);
}

TEST_F(RuntimeManagerTest, SolverSettingsAreSentWhenForcedOrChanged)
{
    // The kit starts with an update limit of 1 while the manager wants 2. That difference is what
    // makes the first call below send without being forced.
    const Enlighten::UpdateManagerWorkerProperties defaults;
    EXPECT_EQ(defaults.m_UpdateLimit, 1);
    manager->UpdateSolverProperties(false);
    EXPECT_EQ(kit.calls, (std::vector<std::string>{"SetWorkerProperties", "SetUpdateCounters -1"}))
        << "the update limit is still the kit's";
    EXPECT_EQ(kit.properties.m_UpdateLimit, 2);
    EXPECT_EQ(kit.properties.m_BounceScale, 1.0f) << "no lighting settings: 1";
    EXPECT_EQ(kit.properties.m_Reserved1, 0.2f);
    EXPECT_EQ(kit.properties.m_Reserved0, 0.75f) << "unchanged";
    // The six flags are compared as bytes in their order in the record, so a change to that order
    // shows here.
    const uint8_t flags[6] = {0, 0, 1, 1, 1, 0};
    EXPECT_TRUE(std::equal(flags, flags + 6, kit.properties.m_Flags));
    kit.calls.clear();
    manager->UpdateSolverProperties(false);
    EXPECT_TRUE(kit.calls.empty());
    // Nothing has changed since the last call, so only the forcing argument can cause this send.
    manager->UpdateSolverProperties(true);
    EXPECT_EQ(kit.Count("SetWorkerProperties"), 1);
}

TEST_F(RuntimeManagerTest, EnvironmentIsSentOnChangeAndRemovedWithoutAmbient)
{
    render->SetAmbientMode(kAmbientFlat);
    // With flat ambient, only the first of the three colours should reach the environment. The
    // other two are black, so mixing them in would darken the value checked below.
    render->SetAmbientColors(ColorRGBA(0.5f, 0.5f, 0.5f, 1), ColorRGBA(0, 0, 0, 1), ColorRGBA(0, 0, 0, 1));
    render->SetAmbientIntensity(1.0f);
    manager->UpdateEnvironment();
    // A new environment affects all systems, so each change, the removal included, is followed by
    // an invalidation of everything.
    EXPECT_EQ(kit.calls, (std::vector<std::string>{"UpdateEnvironment", "InvalidateAll"}));
    ASSERT_EQ(kit.environment.size(), 6u * 8 * 8 * 4);
    // The colour is converted to linear before it is sent: sRGB 0.5 is ((0.5 + 0.055) /
    // 1.055)^2.4, about 0.214.
    EXPECT_NEAR(kit.environment[0], 0.214f, 1e-3f);
    kit.calls.clear();
    manager->UpdateEnvironment();
    EXPECT_TRUE(kit.calls.empty()) << "same hash";
    // No intensity means no ambient light. The environment is removed instead of being sent as
    // black, and the stored hash goes back to zero, so that ambient light turned on again counts
    // as a change.
    render->SetAmbientIntensity(0.0f);
    manager->UpdateEnvironment();
    EXPECT_EQ(kit.calls, (std::vector<std::string>{"RemoveEnvironment", "InvalidateAll"}));
    EXPECT_EQ(manager->GetLastEnvironmentHash(), Hash128());

    // A manager without a solver yet keeps the change for when it has one.
    render->SetAmbientIntensity(1.0f);
    // If the hash were stored without a solver, the first update after one is installed would see
    // no change and the solver would never get the environment.
    EnlightenRuntimeManager bare;
    ASSERT_EQ(bare.GetUpdateManager(), nullptr);
    bare.UpdateEnvironment();
    EXPECT_EQ(bare.GetLastEnvironmentHash(), Hash128());
}

// The worker reads the environment's buffer when its command runs: a second
// change waits for the commands already given before the buffer is filled
// again, whatever its size.
TEST_F(RuntimeManagerTest, AChangedEnvironmentWaitsForTheWorkerBeforeItsBufferIsWrittenAgain)
{
    render->SetAmbientMode(kAmbientFlat);
    render->SetAmbientColors(ColorRGBA(0.5f, 0.5f, 0.5f, 1), ColorRGBA(0, 0, 0, 1), ColorRGBA(0, 0, 0, 1));
    render->SetAmbientIntensity(1.0f);
    manager->UpdateEnvironment();
    // The first send fills a buffer that no command refers to yet, so a flush here would only
    // stall the frame.
    ASSERT_EQ(kit.calls, (std::vector<std::string>{"UpdateEnvironment", "InvalidateAll"})) << "nothing to wait for";
    kit.calls.clear();
    render->SetAmbientColors(ColorRGBA(0.25f, 0.5f, 0.75f, 1), ColorRGBA(0, 0, 0, 1), ColorRGBA(0, 0, 0, 1));
    manager->UpdateEnvironment();
    // The flush has to come first: a command still in the queue would otherwise read the new
    // colours, or a mix of old and new ones.
    EXPECT_EQ(kit.calls, (std::vector<std::string>{"Flush", "UpdateEnvironment", "InvalidateAll"}));
}

TEST_F(RuntimeManagerTest, AlbedoThatCannotBeSentIsReportedAndTheVersionStillGrows)
{
    manager->AddToSendList(Hash128(2, 0));
    manager->AddToSendList(Hash128(1, 0));
    manager->AddToSendList(Hash128(2, 0));
    // Adding 2, 1, 2 gives {1, 2}: the list is kept sorted and holds each system once, however
    // often it is asked for.
    EXPECT_EQ(manager->GetSendList(), (std::vector<Hash128>{Hash128(1, 0), Hash128(2, 0)}));
    // Both versions are taken before the send, so that the checks below compare against the state
    // without it.
    const Hash128 albedoVersion = manager->GetGIDebugTextureVersion(Hash128(1, 0), kGIDebugAlbedo);
    const Hash128 outputVersion = manager->GetGIDebugTextureVersion(Hash128(1, 0), kGIDebugIrradiance);
    velto::test::ScopedLogCapture capture;
    manager->SendPendingAlbedo(); // no data for either system
    EXPECT_EQ(capture.CountExact("Failed to issue albedo update."), 2u);
    EXPECT_TRUE(manager->GetSendList().empty());
    // The version counts calls, not systems: two systems failed in one call and it rose by one.
    // The list is emptied as well, so a failed system is not tried again by itself.
    EXPECT_EQ(manager->GetAlbedoVersion(), 1);
    EXPECT_NE(manager->GetGIDebugTextureVersion(Hash128(1, 0), kGIDebugAlbedo), albedoVersion);
    EXPECT_EQ(manager->GetGIDebugTextureVersion(Hash128(1, 0), kGIDebugIrradiance), outputVersion)
        << "output versions follow uploads only";
}

namespace
{
void MapTwoSystemsInOneAtlas(const Hash128& first, const Hash128& second);

// A debug texture's version: the type hashed over the system's GUID, then the
// albedo version for albedo and emission, the output version for the two
// irradiance types and input lighting, nothing more for any other type.
Hash128 ExpectedDebugTextureVersion(const Hash128& guid, int32_t type, int32_t albedo, int32_t output)
{
    // Each step hashes into the result of the one before: a and b go in as seeds and come out as
    // the new hash. The order is therefore part of the version, and the type has to come first.
    uint64_t a = guid.hashData.u64[0], b = guid.hashData.u64[1];
    SpookyHash::Hash128(&type, 4, &a, &b);
    if (type == 1 || type == 2)
        SpookyHash::Hash128(&albedo, 4, &a, &b);
    if (type == 3 || type == 4 || type == 7)
        SpookyHash::Hash128(&output, 4, &a, &b);
    return Hash128(a, b);
}
} // namespace

TEST_F(RuntimeManagerTest, EachDebugTextureTypesVersionFollowsItsOwnSource)
{
    // Only the mapping is set. No atlas exists until an output is allocated further down, so both
    // versions start at 0.
    MapTwoSystemsInOneAtlas(Hash128(1, 0), Hash128(2, 0));
    // An ASSERT inside a lambda leaves only the lambda; the test goes on with the next check, and
    // the trace tells which one failed.
    auto check = [&](const char* when, int32_t albedo, int32_t output) {
        SCOPED_TRACE(when);
        ASSERT_EQ(manager->GetAlbedoVersion(), albedo);
        ASSERT_EQ(manager->GetOutputVersion(), output);
        // Asks about the second system although only the first is sent and allocated below: the
        // albedo and output versions belong to the manager and are shared by all systems. Types 0
        // to 8 include some that follow neither.
        for (int32_t type = 0; type <= 8; ++type)
            EXPECT_EQ(manager->GetGIDebugTextureVersion(Hash128(2, 0), type),
                      ExpectedDebugTextureVersion(Hash128(2, 0), type, albedo, output))
                << "type " << type;
    };
    check("at the start", 0, 0);
    manager->AddToSendList(Hash128(1, 0));
    {
        velto::test::ScopedLogCapture capture;
        // The system has no data, so the send fails and logs. The version rises all the same,
        // which the check after it relies on.
        manager->SendPendingAlbedo();
    }
    check("after an albedo send", 1, 0);
    AtlasTextures* atlas = nullptr;
    ASSERT_NE(manager->AllocateAtlasOutput(Hash128(1, 0), atlas, kGIOutputIrradiance), nullptr);
    // Allocating the output has already marked its texture for upload, so this call has work to do
    // and raises the output version to 1.
    manager->UploadAtlasTextures();
    check("after an output upload", 1, 1);
    // Stands in for the user giving its output back. With a count above zero the release below
    // would leave the atlas and its textures alive.
    atlas->userCount.store(0);
    manager->ReleaseUnusedAtlases();
}

namespace
{
// Two systems side by side in one 16-texel atlas.
void MapTwoSystemsInOneAtlas(const Hash128& first, const Hash128& second)
{
    EnlightenSystemInformation a, b;
    a.atlasIndex = b.atlasIndex = 0;
    a.inputSystemHash = first;
    // Kept 100 apart from the input hash, so that code which mixes up the two hashes finds
    // nothing.
    a.radiositySystemHash = Hash128(first.hashData.u64[0] + 100, 0);
    b.inputSystemHash = second;
    b.radiositySystemHash = Hash128(second.hashData.u64[0] + 100, 0);
    // The second system sits at column 8, row 4. With different values for x and y, a swap of the
    // two gives a wrong address instead of passing unnoticed.
    b.atlasOffsetX = 8;
    b.atlasOffsetY = 4;
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = 16;
    atlas.atlasHash = Hash128(77, 0);
    gMapping.Assign({}, {a, b}, {atlas}, {});
}
} // namespace

TEST_F(RuntimeManagerTest, SystemsOfOneAtlasShareItsTexturesAndTheLastUserReleasesThem)
{
    MapTwoSystemsInOneAtlas(Hash128(1, 0), Hash128(2, 0));
    AtlasTextures* atlasA = nullptr;
    AtlasTextures* atlasB = nullptr;
    uint8_t* a = manager->AllocateAtlasOutput(Hash128(1, 0), atlasA, kGIOutputIrradiance);
    uint8_t* b = manager->AllocateAtlasOutput(Hash128(2, 0), atlasB, kGIOutputIrradiance);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(atlasA, atlasB);
    // Each allocated output counts as one user of the atlas, and the second system found the
    // textures that the first had caused to be made.
    EXPECT_EQ(atlasA->userCount.load(), 2);
    EXPECT_EQ(manager->GetAtlasCount(), 1u);
    // Rows are those of the whole atlas, not of the system: 4 rows of 64 bytes and 8 texels of 4
    // bytes put b at 256 + 32 = 288 bytes after a.
    EXPECT_EQ(b - a, 4 * 16 * 4 + 8 * 4) << "row 4, column 8 of 16 texels of 4 bytes";
    EXPECT_EQ(manager->GetAtlasRowBytes(Hash128(2, 0)), 64);
    EXPECT_EQ(atlasA->textures[1], 0) << "no directional output";
    Object* texture = Object::IDToPointer(atlasA->textures[0]);
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName(), "Velto GI SystemTex RGBM");

    // A system outside the mapping gets nothing.
    AtlasTextures* none = reinterpret_cast<AtlasTextures*>(1);
    EXPECT_EQ(manager->AllocateAtlasOutput(Hash128(9, 0), none, 0), nullptr);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(manager->GetAtlasRowBytes(Hash128(9, 0)), 0);

    // Uploads happen once per flag and count the output version.
    manager->UploadAtlasTextures();
    EXPECT_EQ(manager->GetOutputVersion(), 1);
    manager->UploadAtlasTextures();
    EXPECT_EQ(manager->GetOutputVersion(), 1) << "nothing marked";

    // In use: refused, the textures stay.
    {
        velto::test::ScopedLogCapture capture;
        // Called directly while two users remain. It must log and keep the textures, since the
        // systems still hold pointers into their pixels.
        atlasA->Release();
        EXPECT_EQ(capture.Count("Attempting to release atlas texture that is in use. Cannot release texture."), 1u);
        EXPECT_NE(Object::IDToPointer(atlasA->textures[0]), nullptr);
    }
    // The ID is kept aside because the atlas is gone after the last release and can no longer be
    // asked for it.
    const InstanceID textureID = atlasA->textures[0];
    // One user leaves and the atlas stays; after the second leaves it is destroyed together with
    // its texture.
    atlasA->userCount.fetch_sub(1);
    manager->ReleaseUnusedAtlases();
    EXPECT_EQ(manager->GetAtlasCount(), 1u) << "one user left";
    atlasA->userCount.fetch_sub(1);
    manager->ReleaseUnusedAtlases();
    EXPECT_EQ(manager->GetAtlasCount(), 0u);
    EXPECT_EQ(Object::IDToPointer(textureID), nullptr);
}

TEST_F(RuntimeManagerTest, AnAtlasedSystemCountsItsOutputsMarksUploadsAndPublishesBlackWhenMissing)
{
    // The kit has not named the system, so its GUID is zero; map that one.
    MapTwoSystemsInOneAtlas(Hash128(0, 0), Hash128(2, 0));
    AtlasTextures* atlas = nullptr;
    {
        // The inner scope ends this system's life before the user count is read again. The atlas
        // itself stays valid, because the manager keeps it until unused atlases are released.
        AtlasedSystem system;
        EXPECT_EQ(system.GetOutputPointer(0), nullptr);
        void* out = system.AllocateOutput(nullptr, kGIOutputIrradiance, 6);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(system.GetOutputPointer(0), out);
        EXPECT_EQ(system.GetOutputRowBytes(0), 64);
        atlas = system.GetAtlas();
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->userCount.load(), 1);
        // Allocation sets this mark too, so it is cleared to prove that the commit sets it again.
        atlas->needsUpload[0].store(0);
        system.SetOutputUpdated(0, true);
        system.CommitOutputs();
        EXPECT_EQ(atlas->needsUpload[0].load(), 1);
        EXPECT_FALSE(system.IsOutputUpdated(0)) << "committing clears the flag";
        // Only an updated output is uploaded: the directional one to its own
        // texture, every other to the irradiance texture.
        for (int updated = -1; updated < kGIOutputCount; ++updated)
        {
            atlas->needsUpload[0].store(0);
            atlas->needsUpload[1].store(0);
            if (updated >= 0)
                system.SetOutputUpdated(updated, true);
            system.CommitOutputs();
            EXPECT_EQ(atlas->needsUpload[0].load(), updated >= 0 && updated != 1 ? 1 : 0) << updated;
            EXPECT_EQ(atlas->needsUpload[1].load(), updated == 1 ? 1 : 0) << updated;
        }
        // An index outside the five outputs names none: no pointer, no row
        // bytes, no allocation, no update mark.
        for (int32_t outside : {-1, int32_t(kGIOutputCount), INT32_MIN, INT32_MAX})
        {
            atlas->needsUpload[0].store(0);
            atlas->needsUpload[1].store(0);
            EXPECT_EQ(system.AllocateOutput(nullptr, outside, 6), nullptr) << outside;
            EXPECT_EQ(system.GetOutputPointer(outside), nullptr) << outside;
            EXPECT_EQ(system.GetOutputRowBytes(outside), 0) << outside;
            system.SetOutputUpdated(outside, true);
            system.CommitOutputs();
            EXPECT_EQ(atlas->needsUpload[0].load() + atlas->needsUpload[1].load(), 0) << outside;
            // A refused allocation must not count as a user, or the atlas could never be released.
            EXPECT_EQ(atlas->userCount.load(), 1) << outside;
        }
        EXPECT_EQ(system.GetOutputPointer(0), out) << "the irradiance output stays";
    }
    EXPECT_EQ(atlas->userCount.load(), 0) << "the destructor gives its output back";

    // Nothing is loaded, so both atlases' systems publish black and warn.
    LightmapSettings* lighting = NewObject<LightmapSettings>();
    lighting->Reset();
    SetManagerSlot(kLightmapSettingsSlot, lighting);
    {
        velto::test::ScopedLogCapture capture;
        manager->PublishAtlasTextures();
        EXPECT_EQ(capture.Count("GI output for inputsystem: 00000000000000000000000000000000 ("), 1u);
    }
    // Three textures for each atlas, and the mapping has one atlas. A missing set is filled with
    // black rather than left out, which keeps the list's indices in step with the atlases.
    ASSERT_EQ(lighting->GetDynamicLightmapTextures().size(), 3u);
    for (TextureID id : lighting->GetDynamicLightmapTextures())
        EXPECT_EQ(id, GetBlackTextureID());
    SetManagerSlot(kLightmapSettingsSlot, nullptr);
    DestroySingleObject(lighting);
}

TEST_F(RuntimeManagerTest, ASystemPlacedOutsideItsAtlasGetsNoOutput)
{
    EnlightenSystemInformation system;
    system.atlasIndex = 0;
    system.inputSystemHash = Hash128(5, 0);
    // A negative offset would put the output pointer before the start of the texture's pixels.
    system.atlasOffsetX = -4;
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = 16;
    gMapping.Assign({}, {system}, {atlas}, {});
    velto::test::ScopedLogCapture capture;
    AtlasTextures* out = nullptr;
    EXPECT_EQ(manager->AllocateAtlasOutput(Hash128(5, 0), out, 0), nullptr);
    EXPECT_EQ(out, nullptr);
    // The check comes before the atlas is made, so the refusal leaves no empty atlas behind.
    EXPECT_EQ(manager->GetAtlasCount(), 0u);
    EXPECT_EQ(capture.Count("GI system does not fit its atlas."), 1u);
}

TEST_F(RuntimeManagerTest, TheFrameStepWaitsWhileTheKitIsBusyThenSendsInputsBeforeTheStep)
{
    render->SetAmbientMode(kAmbientFlat);
    render->SetAmbientIntensity(1.0f);
    MakeLight(kLightPoint);
    // While the worker is busy the whole step is skipped, inputs included. Nothing is lost by it:
    // the next step sends the same changes.
    kit.busy = true;
    manager->Update();
    EXPECT_TRUE(kit.calls.empty());
    kit.busy = false;
    manager->Update();
    // Environment, lights and solver settings come before the step, so that the step already works
    // with this frame's inputs.
    EXPECT_EQ(kit.calls, (std::vector<std::string>{"UpdateEnvironment", "InvalidateAll", "UpdateLight",
                                                   "SetWorkerProperties", "SetUpdateCounters -1", "Update"}));
    kit.calls.clear();
    manager->Update();
    EXPECT_EQ(kit.calls, (std::vector<std::string>{"Update"})) << "an unchanged scene only steps";
}

TEST(RuntimeManagerFolders, TheSceneGIFolderSitsBesideTheScene)
{
    // The GI folder goes between the scene's folder and its name without the extension. A scene
    // with no folder, as below, gets no leading slash.
    EXPECT_EQ(EnlightenRuntimeManager::GetSceneGIFolder("Levels/Forest.scene"), "Levels/GI/Forest");
    EXPECT_EQ(EnlightenRuntimeManager::GetSceneGIFolder("Main.scene"), "GI/Main");
}

TEST(GIDebugOverlay, TheTextureIsScaledToTheScreenInsideAOneTexelBorder)
{
    // Five texels stay free on each side, so 1014 x 758 are left. The scale is the smaller of 1014
    // / 256 and 758 / 128, here the first: 256 becomes 1014 and 128 becomes 507. The border adds
    // one texel on each side: 1016 x 509.
    const GIDebugOverlayRects scaled = ComputeGIDebugOverlayRects(256, 128, 1024, 768, 1.0f);
    EXPECT_EQ(scaled.texture.x, 5);
    EXPECT_EQ(scaled.texture.y, 5);
    EXPECT_EQ(scaled.texture.width, 1014);
    EXPECT_EQ(scaled.texture.height, 507);
    EXPECT_EQ(scaled.border.x, 4);
    EXPECT_EQ(scaled.border.width, 1016);
    EXPECT_EQ(scaled.border.height, 509);
    // A tall texture is limited by the screen's height.
    const GIDebugOverlayRects tall = ComputeGIDebugOverlayRects(64, 256, 1024, 768, 1.0f);
    EXPECT_EQ(tall.texture.height, 758);
    // 64 * 758 / 256 is 189.5, and the fraction is dropped.
    EXPECT_EQ(tall.texture.width, 189);
    // A factor of 0 leaves the texture at its own size, whatever the screen measures.
    const GIDebugOverlayRects unscaled = ComputeGIDebugOverlayRects(32, 16, 1024, 768, 0.0f);
    EXPECT_EQ(unscaled.texture.width, 32);
    EXPECT_EQ(unscaled.texture.height, 16);
}

TEST_F(RuntimeManagerTest, TheDebugOverlayDrawsNothingUntilSelectedAndSelectionWrapsAroundTheRenderers)
{
    ASSERT_TRUE(GIDebugVisualization::Exists()) << "made at start-up";
    // A separate overlay for the test, so the one made at start-up keeps its state.
    GIDebugVisualization overlay;
    // A new overlay: nothing selected, irradiance, no texture, not cycling,
    // a two-second interval.
    EXPECT_EQ(overlay.m_SelectedObject, 0);
    EXPECT_EQ(overlay.m_TextureType, kGIDebugIrradiance);
    EXPECT_EQ(overlay.m_SystemHash, Hash128());
    EXPECT_EQ(overlay.m_TextureVersion, Hash128());
    EXPECT_EQ(overlay.m_FilterMode, 0);
    EXPECT_FALSE(overlay.m_CyclingEnabled);
    EXPECT_FALSE(overlay.m_CyclingPaused);
    EXPECT_EQ(overlay.m_CurrentIndex, 0);
    EXPECT_EQ(overlay.m_CycleInterval, 2.0f);
    EXPECT_EQ(overlay.m_NextSwitchTime, 0.0);
    device->ClearCalls();
    // With nothing selected the call must return before it makes a texture or begins to draw.
    overlay.DrawForCamera(1024, 768);
    EXPECT_EQ(device->Count("ImmediateBegin"), 0u);
    EXPECT_EQ(overlay.m_Texture, nullptr);

    // Three mapped renderers, of which the second no longer exists.
    Light& a = MakeLight(kLightPoint);
    Light& c = MakeLight(kLightPoint);
    std::vector<EnlightenRendererInformation> renderers(3);
    renderers[0].renderer = a.GetInstanceID();
    renderers[1].renderer = 999999;
    renderers[2].renderer = c.GetInstanceID();
    for (auto& r : renderers)
        r.systemId = 0;
    EnlightenSystemInformation system;
    system.inputSystemHash = Hash128(31, 0);
    gMapping.Assign(renderers, {system}, {}, {});
    struct Case
    {
        int step, index;
        InstanceID selected;
    } cases[] = {{1, 1, 0}, {1, 2, c.GetInstanceID()}, {1, 0, a.GetInstanceID()}, {-1, 2, c.GetInstanceID()},
                 {-4, 1, c.GetInstanceID()}, {7, 2, c.GetInstanceID()}};
    for (const Case& k : cases)
    {
        overlay.SelectNext(k.step);
        EXPECT_EQ(overlay.m_CurrentIndex, k.index) << k.step;
        if (k.selected != 0)
        {
            EXPECT_EQ(overlay.m_SelectedObject, k.selected) << k.step;
        }
    }
    // The hash comes from the system that the selected renderer's mapping entry names.
    EXPECT_EQ(overlay.m_SystemHash, Hash128(31, 0));

    // The list shrank under the selection: the index wraps once, then is
    // clamped to the last renderer.
    overlay.m_CurrentIndex = 5;
    gMapping.Assign({renderers[0], renderers[2]}, {system}, {}, {});
    overlay.SelectNext(1);
    EXPECT_EQ(overlay.m_CurrentIndex, 1);
    EXPECT_EQ(overlay.m_SelectedObject, c.GetInstanceID());

    // Selected, but the system has no debug texture: still nothing drawn.
    device->ClearCalls();
    overlay.DrawForCamera(1024, 768);
    EXPECT_EQ(overlay.m_Texture, nullptr);
    EXPECT_EQ(device->Count("ImmediateBegin"), 0u);

    // Cycling moves the selection one renderer on once its switch time has
    // passed, then waits an interval; paused or off, it stays.
    const struct
    {
        bool enabled, paused;
        double nextSwitch;
        int index;
    } cycles[] = {{true, false, 0.0, 0}, {true, false, -1.0, 0}, {true, true, 0.0, 0},
                  {false, false, 0.0, 0}, {true, false, 0.0, 1}};
    for (const auto& k : cycles)
    {
        overlay.m_CyclingEnabled = k.enabled;
        overlay.m_CyclingPaused = k.paused;
        // A negative value in the table means that the switch time left by the previous row is
        // kept.
        if (k.nextSwitch >= 0.0)
            overlay.m_NextSwitchTime = k.nextSwitch;
        overlay.DrawForCamera(1024, 768);
        EXPECT_EQ(overlay.m_CurrentIndex, k.index) << k.enabled << k.paused << " " << k.nextSwitch;
    }
    // The next time must count from the current time. Adding the interval to the old switch time
    // of 0 would give exactly the interval and fail here.
    EXPECT_GT(overlay.m_NextSwitchTime, overlay.m_CycleInterval) << "now plus the interval";
}

namespace
{
using gi_test::MemoryDataStore;
} // namespace

TEST_F(RuntimeManagerTest, AtlasTexturesCarryRGBMLightingAndTheDirectionalityPlainColour)
{
    MapTwoSystemsInOneAtlas(Hash128(1, 0), Hash128(2, 0));
    AtlasTextures* atlas = nullptr;
    ASSERT_NE(manager->AllocateAtlasOutput(Hash128(1, 0), atlas, kGIOutputIrradiance), nullptr);
    // The directional output is what brings textures 1 and 2 into being; the irradiance output
    // alone needs only texture 0.
    ASSERT_NE(manager->AllocateAtlasOutput(Hash128(1, 0), atlas, kGIOutputDirectional), nullptr);
    // The first two textures hold encoded light and need the lightmap usage mode; the
    // directionality texture holds normals, which must not be decoded that way.
    const int expected[3] = {2, 2, 0};
    for (int t = 0; t < 3; ++t)
    {
        auto* texture = static_cast<Texture2D*>(Object::IDToPointer(atlas->textures[t]));
        ASSERT_NE(texture, nullptr) << t;
        EXPECT_EQ(texture->GetUsageMode(), expected[t]) << "lightmap format of texture " << t;
    }
    atlas->userCount.store(0);
    manager->ReleaseUnusedAtlases();
}

// A 4 x 4 output may end on the atlas's last column and row; one texel
// further it would be written past the texture.
TEST_F(RuntimeManagerTest, ASystemMayFillItsAtlasToTheLastRowAndColumn)
{
    MemoryDataStore store;
    store.Add(Hash128(40, 0), 1);
    // The mapping knows systems by GUID and the store knows data by hash. Without this link the
    // manager would find no output size for the system.
    manager->MapGuidToDataHash(Hash128(41, 0), Hash128(40, 0));
    manager->SetDataStore(&store);
    // An offset of 12 plus 4 texels ends exactly at 16 and fits; 13 + 4 = 17 does not. Each axis
    // is tried alone, so a check of only one of them is caught.
    const struct
    {
        int x, y;
        bool fits;
    } cases[] = {{12, 12, true}, {0, 12, true}, {12, 0, true}, {13, 12, false}, {12, 13, false}};
    for (const auto& c : cases)
    {
        EnlightenSystemInformation system;
        system.atlasIndex = 0;
        system.inputSystemHash = Hash128(41, 0);
        system.atlasOffsetX = c.x;
        system.atlasOffsetY = c.y;
        EnlightenSystemAtlasInformation info;
        info.atlasSize = 16;
        info.atlasHash = Hash128(42, 0);
        gMapping.Assign({}, {system}, {info}, {});
        velto::test::ScopedLogCapture capture;
        AtlasTextures* atlas = nullptr;
        uint8_t* out = manager->AllocateAtlasOutput(Hash128(41, 0), atlas, kGIOutputIrradiance);
        EXPECT_EQ(out != nullptr, c.fits) << c.x << ", " << c.y;
        EXPECT_EQ(capture.Count("GI system does not fit its atlas."), c.fits ? 0u : 1u) << c.x << ", " << c.y;
        // Only a fitting case made an atlas. It is dropped again, so the next case begins with no
        // atlas.
        if (atlas != nullptr)
        {
            atlas->userCount.store(0);
            manager->ReleaseUnusedAtlases();
        }
    }
    // The store is a local of this test, so the manager must let go of it before it is destroyed.
    manager->SetDataStore(nullptr);
}

TEST_F(RuntimeManagerTest, ATerrainsFirstChunkShowsTheWholeGridStitchedTileByTile)
{
    // A 2 x 2 terrain grid: chunk j lies at column j % 2, row j / 2 of the
    // terrain's lightmap grid, and its texels all hold 1 + j.
    constexpr InstanceID kTerrain = 5000;
    MemoryDataStore store;
    std::vector<EnlightenRendererInformation> renderers(4);
    std::vector<EnlightenSystemInformation> systems(4);
    for (int j = 0; j < 4; ++j)
    {
        renderers[size_t(j)].renderer = kTerrain;
        renderers[size_t(j)].systemId = j;
        // Each chunk is a system of its own with a single renderer, and all four renderers name
        // the same terrain object.
        systems[size_t(j)].rendererIndex = uint32_t(j);
        systems[size_t(j)].rendererSize = 1;
        systems[size_t(j)].inputSystemHash = Hash128(10 + uint64_t(j), 0);
        store.Add(Hash128(20 + uint64_t(j), 0), uint8_t(1 + j));
        manager->MapGuidToDataHash(systems[size_t(j)].inputSystemHash, Hash128(20 + uint64_t(j), 0));
    }
    gMapping.Assign(renderers, systems, {}, {{0, 2, 2}});
    manager->SetDataStore(&store);

    const struct
    {
        int type;
        uint8_t offset; // emission bytes are albedo + 100
        int lightmapFormat;
        int colorSpace;
    } cases[] = {{kGIDebugAlbedo, 0, 0, 1}, {kGIDebugEmission, 100, 2, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        // Asked for the first chunk's system, the manager answers with the whole grid: 2 x 2
        // chunks of 2 x 2 texels make 4 x 4.
        Texture2D* texture = manager->CreateGIDebugTexture(Hash128(10, 0), c.type);
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(texture->GetDataWidth(), 4);
        ASSERT_EQ(texture->GetDataHeight(), 4);
        EXPECT_EQ(texture->GetUsageMode(), c.lightmapFormat);
        EXPECT_EQ(texture->GetStoredColorSpace(), c.colorSpace);
        ImageReference image;
        ASSERT_TRUE(texture->GetImageReference(image));
        // Each texel must show its chunk's value: at x = 1, y = 3 the chunk is column 0, row 1, so
        // the albedo byte is 1 + 2 + 0 = 3, and the emission byte is 103.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(image.GetRowPtr(y)[x * 4], uint8_t(1 + (y / 2) * 2 + x / 2 + c.offset)) << x << ", " << y;
        DestroySingleObject(texture);
    }
    // A later chunk alone is an ordinary system.
    Texture2D* single = manager->CreateGIDebugTexture(Hash128(11, 0), kGIDebugAlbedo);
    // Only the first chunk stands for the terrain, so this one comes out at its own 2 x 2.
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->GetDataWidth(), 2);
    DestroySingleObject(single);
    // A row of four chunks: each chunk's column comes from its horizontal tile.
    gMapping.Assign(renderers, systems, {}, {{0, 4, 1}});
    Texture2D* row = manager->CreateGIDebugTexture(Hash128(10, 0), kGIDebugAlbedo);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->GetDataWidth(), 8);
    ASSERT_EQ(row->GetDataHeight(), 2);
    ImageReference rowImage;
    ASSERT_TRUE(row->GetImageReference(rowImage));
    // The upper row of texels is read: x = 5 lies in chunk 2 and must hold 3. Taking the column
    // from the vertical tile would repeat the first chunk.
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(rowImage.GetRowPtr(1)[x * 4], uint8_t(1 + x / 2)) << x;
    DestroySingleObject(row);
    // A grid of more chunks than the mapping has systems, or of no columns
    // or rows, is no grid.
    for (const EnlightenTerrainChunksInformation& grid :
         {EnlightenTerrainChunksInformation{0, 3, 2}, EnlightenTerrainChunksInformation{0, 0, 2},
          EnlightenTerrainChunksInformation{0, 2, 0}})
    {
        // 3 x 2 needs six chunks where the mapping has four systems; reading on would run past the
        // list. In each case the first chunk is shown as an ordinary 2 x 2 system.
        SCOPED_TRACE(testing::Message() << grid.numChunksInX << " x " << grid.numChunksInY);
        gMapping.Assign(renderers, systems, {}, {grid});
        single = manager->CreateGIDebugTexture(Hash128(10, 0), kGIDebugAlbedo);
        ASSERT_NE(single, nullptr);
        EXPECT_EQ(single->GetDataWidth(), 2);
        EXPECT_EQ(single->GetDataHeight(), 2);
        DestroySingleObject(single);
    }
    // One chunk without data: no half-filled grid.
    gMapping.Assign(renderers, systems, {}, {{0, 2, 2}});
    // Takes away the data of the last chunk, when the three before it could already have been
    // copied. The result must be no texture at all.
    store.systems.erase(Hash128(23, 0));
    Texture2D* partial = manager->CreateGIDebugTexture(Hash128(10, 0), kGIDebugAlbedo);
    EXPECT_EQ(partial, nullptr);
    if (partial != nullptr)
        DestroySingleObject(partial);
    manager->SetDataStore(nullptr);
}

TEST_F(RuntimeManagerTest, ASystemWhoseAlbedoCannotBeRenderedIsNotQueuedForSending)
{
    MemoryDataStore store;
    store.Add(Hash128(20, 0), 1);
    manager->MapGuidToDataHash(Hash128(10, 0), Hash128(20, 0));
    // No data for the system; then data but no scene mapping.
    EXPECT_FALSE(manager->RenderSystemAlbedoAndEmission(Hash128(10, 0), true, false)) << "no data";
    manager->SetDataStore(&store);
    // The data is there now, so the second failure can only come from the missing mapping.
    Service<const GISceneMappingSource>::Set(nullptr);
    EXPECT_FALSE(manager->RenderSystemAlbedoAndEmission(Hash128(10, 0), true, false)) << "no mapping";
    manager->AddToRerenderList(Hash128(10, 0));
    manager->AddToRerenderList(Hash128(11, 0));
    // Both systems fail to render. They leave the rerender list all the same and do not reach the
    // send list, so stale albedo is not sent as if it were new.
    manager->ProcessAlbedoRerenders();
    EXPECT_TRUE(manager->GetRerenderList().empty());
    EXPECT_TRUE(manager->GetSendList().empty());
    manager->SetDataStore(nullptr);
}

// The albedo and the emission are rendered only into data that holds both
// buffers; data lacking either is left alone and the render fails.
TEST_F(RuntimeManagerTest, ASystemLackingItsAlbedoOrItsEmissionBufferIsNotRendered)
{
    // The render takes its targets from this pool, so the case with both buffers could not succeed
    // without one.
    if (GetTemporaryRenderTexturePoolIfCreated() == nullptr)
        InitTemporaryRenderTexturePool();
    MemoryDataStore store;
    manager->MapGuidToDataHash(Hash128(10, 0), Hash128(20, 0));
    manager->SetDataStore(&store);
    EnlightenSystemInformation system;
    system.inputSystemHash = Hash128(10, 0);
    gMapping.Assign({}, {system}, {}, {});
    const struct
    {
        const char* what;
        bool albedo, emissive, rendered;
    } cases[] = {
        {"both buffers", true, true, true},
        {"no albedo buffer", false, true, false},
        {"no emission buffer", true, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Added afresh in each pass, since the pass before may have emptied a buffer. Albedo bytes
        // become 9 and emission bytes 109.
        store.Add(Hash128(20, 0), 9);
        MemoryDataStore::System& data = store.systems[Hash128(20, 0)];
        if (!c.albedo)
            data.albedo.clear();
        if (!c.emissive)
            data.emissive.clear();
        // Both buffers are needed even when emission is not rendered, because the emissive buffer
        // is then cleared.
        for (const bool emission : {false, true})
        {
            device->ClearCalls();
            EXPECT_EQ(manager->RenderSystemAlbedoAndEmission(Hash128(10, 0), emission, false), c.rendered)
                << emission;
            if (c.rendered)
            {
                EXPECT_EQ(device->LastArgs("Clear"), "7, 0 0 0 0, 1, 0") << "colour, depth 1 and stencil cleared";
                // A second pass in wireframe, then the device's own setting back.
                std::vector<std::string> wire;
                for (const auto& call : device->calls)
                    if (call.name == "SetWireframe")
                        wire.push_back(call.args);
                // Wireframe calls must come in pairs of on and off. A pass that left it on would
                // draw everything after it as lines.
                EXPECT_EQ(wire.size() % 2, 0u);
                for (size_t i = 0; i < wire.size(); i += 2)
                    EXPECT_EQ(std::vector<std::string>(wire.begin() + long(i), wire.begin() + long(i) + 2),
                              (std::vector<std::string>{"1", "0"}));
                EXPECT_FALSE(wire.empty());
            }
        }
        if (!c.rendered)
        {
            // The buffer that is present must keep its old bytes, so the check for both comes
            // before the first write.
            for (uint8_t v : data.albedo)
                ASSERT_EQ(v, 9);
            for (uint8_t v : data.emissive)
                ASSERT_EQ(v, 109);
        }
    }
    manager->SetDataStore(nullptr);
}

// A target the pool cannot give fails the render; the frame is ended only
// when the render began it, so a caller's frame stays open.
TEST_F(RuntimeManagerTest, AMetaRenderWithoutATargetEndsOnlyTheFrameItBegan)
{
    // No pool at all gives no target.
    const bool hadPool = GetTemporaryRenderTexturePoolIfCreated() != nullptr;
    // Without a pool the request for a target fails, which is the simplest way into that path.
    CleanupTemporaryRenderTexturePool();
    ASSERT_EQ(GetTemporaryRenderTexturePool(), nullptr);
    uint8_t texels[4 * 4 * 4] = {};
    for (const bool inside : {false, true})
    {
        SCOPED_TRACE(inside ? "inside the caller's frame" : "outside any frame");
        if (inside)
            device->BeginFrame();
        EXPECT_FALSE(RenderAlbedoTexture(4, 4, {}, texels, 1, 1, kMetaAlbedo, true, nullptr));
        // A frame begun by the render must be closed again on failure, and a frame begun by the
        // caller must still be open for the EndFrame below.
        EXPECT_EQ(device->IsInsideFrame(), inside);
        if (inside)
            device->EndFrame();
    }
    // The pool is shared by the whole program, so it is put back for later tests if there was one
    // before.
    if (hadPool)
        InitTemporaryRenderTexturePool();
}

// An emission colour that the system's data cannot take (here: data without
// its material lookup) is refused and queues nothing to send.
TEST_F(RuntimeManagerTest, AnEmissionColourTheDataCannotTakeQueuesNothing)
{
    MemoryDataStore store;
    store.Add(Hash128(20, 0), 1);
    manager->SetDataStore(&store);
    EnlightenRendererInformation renderer;
    renderer.renderer = 5001;
    renderer.systemId = 0;
    EnlightenSystemInformation system;
    system.inputSystemHash = Hash128(10, 0);
    // Matches the key in the store, so the renderer leads to data that exists and the refusal
    // comes from that data, not from a failed lookup.
    system.radiositySystemHash = Hash128(20, 0);
    gMapping.Assign({renderer}, {system}, {}, {});
    EXPECT_FALSE(manager->SetRendererEmissiveColor(5001, ColorRGBA(1, 0.5f, 0, 1)));
    EXPECT_TRUE(manager->GetSendList().empty());
    // 2 x 2 texels of 4 bytes, still at the store's fill of 1 + 100: the refused colour must not
    // have been written in part.
    EXPECT_EQ(store.systems[Hash128(20, 0)].emissive, std::vector<uint8_t>(16, 101));
    manager->SetDataStore(nullptr);
}

namespace
{
// Reads back a target whose top-left texel alone is covered, in grey 200.
class CornerCoveredDevice final : public velto::test::RecordingGfxDevice
{
public:
    bool ReadbackImage(int x, int y, int width, int height, uint8_t* rgba) override
    {
        // The base class goes first, so that the call is recorded as usual; its result is then
        // changed in the top-left texel only.
        RecordingGfxDevice::ReadbackImage(x, y, width, height, rgba);
        std::memset(rgba, 200, 3);
        rgba[3] = 255;
        return true;
    }
};
} // namespace

// The albedo is rendered at twice the system's size, dilated once within the
// system's charts and box-filtered down: an empty texel takes a covered
// neighbour's colour only when the chart map puts both in one chart.
TEST_F(RuntimeManagerTest, TheAlbedoIsDilatedOnlyWithinTheChartsOfTheSystemsChartMap)
{
    CornerCoveredDevice corner;
    SetGfxDevice(&corner);
    if (GetTemporaryRenderTexturePoolIfCreated() == nullptr)
        InitTemporaryRenderTexturePool();
    MemoryDataStore store;
    store.Add(Hash128(20, 0), 1);
    manager->MapGuidToDataHash(Hash128(10, 0), Hash128(20, 0));
    manager->SetDataStore(&store);
    // A reference into the store's map, so the chart maps set below are what the manager reads on
    // its next render.
    MemoryDataStore::System& system = store.systems[Hash128(20, 0)];
    // 4 x 4 render target: the covered texel and its right neighbour are
    // chart 1; the texels below them are chart 2.
    const struct
    {
        const char* what;
        std::vector<uint32_t> charts;
        int32_t chartSize;
        uint8_t colour, alpha; // of the albedo's top-left texel
    } cases[] = {
        {"no chart map: all three neighbours filled", {}, 0, 200, 255},
        {"two charts: only the right neighbour filled", {1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, 4, 100, 127},
        {"one chart", std::vector<uint32_t>(16, 3), 4, 200, 255},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        system.charts = c.charts;
        system.chartWidth = system.chartHeight = c.chartSize;
        ASSERT_TRUE(manager->RenderSystemAlbedoAndEmission(Hash128(10, 0), false, false));
        EXPECT_EQ(system.albedo[0], c.colour);
        EXPECT_EQ(system.albedo[2], c.colour);
        EXPECT_EQ(system.albedo[3], c.alpha);
        // One dilation reaches a single texel from the corner, so the block behind this texel is
        // still empty and its alpha is 0.
        EXPECT_EQ(system.albedo[4 * 3 + 3], 0) << "the bottom-right texel stays empty";
        EXPECT_EQ(system.emissive[0], 0) << "emission off: cleared";
    }
    manager->SetDataStore(nullptr);
    // The corner device is a local, so the fixture's device is set again before it ends; TearDown
    // still needs a live one.
    SetGfxDevice(device.get());
}

// The directional output brings the system's normal texture into the
// atlas's directionality texture at the system's offset, clipped to the
// atlas whatever size the stored normals claim.
TEST_F(RuntimeManagerTest, TheDirectionalOutputCopiesTheNormalsToTheSystemsPlaceInTheDirectionalityTexture)
{
    MapTwoSystemsInOneAtlas(Hash128(1, 0), Hash128(2, 0)); // the second at (8, 4) of 16 x 16
    MemoryDataStore store;
    store.Add(Hash128(22, 0), 1);
    MemoryDataStore::System& data = store.systems[Hash128(22, 0)];
    // 10 x 14 is larger than the 8 x 12 texels left to the right of and below (8, 4), so the copy
    // has to be clipped on both axes.
    data.normalWidth = 10;
    data.normalHeight = 14;
    // Each normal texel carries its own index plus one, so a wrong row length or a shift shows as
    // a wrong value, and none can be taken for an untouched 0.
    for (int i = 0; i < 10 * 14; ++i)
        data.normals.push_back(0xFF000000u | uint32_t(i + 1));
    manager->MapGuidToDataHash(Hash128(2, 0), Hash128(22, 0));
    manager->SetDataStore(&store);
    AtlasTextures* atlas = nullptr;
    ASSERT_NE(manager->AllocateAtlasOutput(Hash128(2, 0), atlas, kGIOutputDirectional), nullptr);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->needsUpload[2].load(), 1);
    auto* directionality = static_cast<Texture2D*>(Object::IDToPointer(atlas->textures[2]));
    ASSERT_NE(directionality, nullptr);
    ImageReference image;
    ASSERT_TRUE(directionality->GetImageReference(image));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            uint32_t texel;
            std::memcpy(&texel, image.GetRowPtr(y) + x * 4, 4);
            const bool inside = x >= 8 && y >= 4;
            // The source is stepped by its own width of 10, not by the clipped 8: the texel at (9,
            // 5) is source row 1, column 1, which holds 1 * 10 + 1 + 1 = 12.
            const uint32_t expected = inside ? 0xFF000000u | uint32_t((y - 4) * 10 + (x - 8) + 1) : 0u;
            ASSERT_EQ(texel, expected) << x << ", " << y;
        }

    // The first system, at the atlas's corner, copies only the rows its
    // normal texture claims, though its buffer holds more.
    store.Add(Hash128(21, 0), 1);
    MemoryDataStore::System& first = store.systems[Hash128(21, 0)];
    first.normalWidth = 4;
    first.normalHeight = 3;
    // The buffer has six rows where the height says three. The scan below covers six, so rows
    // copied by buffer size would be seen.
    first.normals.assign(4 * 6, 0xEE0000EEu);
    manager->MapGuidToDataHash(Hash128(1, 0), Hash128(21, 0));
    AtlasTextures* same = nullptr;
    ASSERT_NE(manager->AllocateAtlasOutput(Hash128(1, 0), same, kGIOutputDirectional), nullptr);
    // Both systems write into the same directionality texture, so the second copy must leave the
    // texels outside its own area alone.
    ASSERT_EQ(same, atlas);
    ASSERT_TRUE(directionality->GetImageReference(image));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
        {
            uint32_t texel;
            std::memcpy(&texel, image.GetRowPtr(y) + x * 4, 4);
            ASSERT_EQ(texel, x < 4 && y < 3 ? 0xEE0000EEu : 0u) << x << ", " << y;
        }
    atlas->userCount.store(0);
    manager->ReleaseUnusedAtlases();
    manager->SetDataStore(nullptr);
}

// A debug texture's size by its type: albedo and emission the albedo's size,
// irradiance (also asked as 0) and directional irradiance the output's; any
// other type, or a system without data, has none.
TEST_F(RuntimeManagerTest, ADebugTexturesSizeFollowsItsType)
{
    MemoryDataStore store;
    store.Add(Hash128(30, 0), 7);
    // Makes the output differ from the albedo in size, so that each type shows which of the two it
    // follows.
    store.systems[Hash128(30, 0)].core.m_OutputWidth = 6; // output 6 x 4, albedo 2 x 2
    manager->MapGuidToDataHash(Hash128(31, 0), Hash128(30, 0));
    manager->SetDataStore(&store);
    const struct
    {
        uint64_t guid;
        int type;
        bool known;
        int width, height;
    } cases[] = {
        {31, kGIDebugAlbedo, true, 2, 2}, {31, kGIDebugEmission, true, 2, 2},
        {31, kGIDebugIrradiance, true, 6, 4}, {31, kGIDebugDirectionalIrradiance, true, 6, 4},
        {31, 0, true, 6, 4},  {31, 5, false, -1, -1}, {31, 8, false, -1, -1},
        {32, kGIDebugIrradiance, false, -1, -1}, {32, kGIDebugAlbedo, false, -1, -1},
    };
    for (const auto& c : cases)
    {
        // Starts at -1, so a call that reports success without setting the size fails the checks
        // below.
        int w = -1, h = -1;
        EXPECT_EQ(manager->GetGIDebugTextureSize(Hash128(c.guid, 0), c.type, w, h), c.known)
            << "system " << c.guid << ", type " << c.type;
        if (c.known)
        {
            EXPECT_EQ(w, c.width) << c.type;
            EXPECT_EQ(h, c.height) << c.type;
        }
    }
    manager->SetDataStore(nullptr);
}

// A system whose data hold no input workspace, or one without points, has
// albedo to show but no input lighting: neither its size nor its texels.
TEST_F(RuntimeManagerTest, ASystemWithoutInputPointsHasNoInputLightingTexture)
{
    for (const bool withWorkspace : {false, true})
    {
        SCOPED_TRACE(withWorkspace ? "a workspace of no points" : "no workspace");
        MemoryDataStore store;
        store.Add(Hash128(30, 0), 7);
        // Without a workspace there is no pointer to follow; with one there are no points to show.
        // The two are separate conditions, and both must lead to no texture.
        store.systems[Hash128(30, 0)].withWorkspace = withWorkspace;
        manager->MapGuidToDataHash(Hash128(31, 0), Hash128(30, 0));
        manager->SetDataStore(&store);
        int w = 0, h = 0;
        EXPECT_FALSE(manager->GetGIDebugTextureSize(Hash128(31, 0), kGIDebugInputLighting, w, h));
        EXPECT_EQ(manager->CreateGIDebugTexture(Hash128(31, 0), kGIDebugInputLighting), nullptr);
        // A fill that no answer here would produce, so any write by the refused call is visible.
        std::vector<uint8_t> texels(2 * 2 * 4, 0xCD);
        if (!withWorkspace)
        {
            EXPECT_FALSE(manager->GetGIDebugTexturePixels(Hash128(31, 0), kGIDebugInputLighting, texels.data(), 4));
            EXPECT_EQ(texels, std::vector<uint8_t>(texels.size(), 0xCD)) << "nothing written";
        }
        // The same data still give their albedo, so the refusal above concerns input lighting only
        // and not the system as a whole.
        EXPECT_TRUE(manager->GetGIDebugTexturePixels(Hash128(31, 0), kGIDebugAlbedo, texels.data(), 4));
        EXPECT_EQ(texels, std::vector<uint8_t>(texels.size(), 7));
        manager->SetDataStore(nullptr);
    }
}

namespace
{
class RealtimeGIModuleTest : public gi_test::LightFixture
{
};
} // namespace

// The module is taken down at the engine's shutdown, before objects go,
// and only once; in a child process, as the rest of the program's tests
// need the module.
TEST_F(RealtimeGIModuleTest, TheEngineShutdownTakesTheRuntimeDownOnce)
{
    // Checked in the parent first: if the module had never been up, finding it gone in the child
    // would prove nothing.
    ASSERT_NE(GetEnlightenRuntimeManager(), nullptr) << "made at start-up";
    ASSERT_NE(Service<IEnlighten>::Get(), nullptr);
    // The block runs in a child process, so the shutdown does not reach this one. The state is
    // read between the two calls, and the second call must do no harm. The exit code is 0 only if
    // all of it held; _Exit leaves without running static destructors.
    EXPECT_EXIT(
        {
            GetGlobalCallbacks().engineShutdown.Invoke();
            const bool down = GetEnlightenRuntimeManager() == nullptr && Service<IEnlighten>::Get() == nullptr;
            GetGlobalCallbacks().engineShutdown.Invoke();
            std::_Exit(down && GetEnlightenRuntimeManager() == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
