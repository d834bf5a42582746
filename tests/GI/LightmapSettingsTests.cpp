// Lightmap settings across scenes: an additive load merges the loaded
// scene's lightmaps and GI systems and shifts its renderers' indices, an
// unload takes them out and shifts the later scenes' renderers back; the
// limits, the mode warning and older stored forms.
#include "Runtime/GI/IEnlighten.h"
#include "Runtime/GI/LightProbes.h"
#include "Runtime/GI/LightmapSettings.h"
#include "core/base/Service.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/objects/AwakeFromLoadQueue.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/serialize/CacheReader.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/objects/serialize/TypeTree.h"
#include "Runtime/objects/serialize/TypeTreeBuildTransfer.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Takes the place of the GI runtime and writes scene loads and syncs down as text in the order
// they come, so a test can compare the whole sequence. The emissive and albedo calls leave no
// trace.
struct RecordingGI : IEnlighten
{
    bool SetRendererEmissiveColor(InstanceID, const ColorRGBA&) override { return false; }
    bool UpdateRendererAlbedo(InstanceID) override { return false; }
    void LoadSceneGI(int sceneHandle) override { calls.push_back("load " + std::to_string(sceneHandle)); }
    void SyncGIData(const char* folder) override { calls.push_back(std::string("sync '") + folder + "'"); }
    void UpdateAllAlbedos() override {}
    std::vector<std::string> calls;
};

// One GI system with one renderer record and one atlas.
EnlightenSceneMapping OneSystemMapping(InstanceID renderer)
{
    EnlightenRendererInformation info;
    info.renderer = renderer;
    // Counts within this mapping's own systems, so the value stays 0 for each mapping built here
    // until a merge puts its system after others.
    info.systemId = 0;
    EnlightenSystemInformation system;
    system.rendererSize = 1;
    system.atlasIndex = 0;
    // The renderer's ID goes into the hash so that mappings built for different renderers don't
    // hold equal systems.
    system.inputSystemHash = Hash128(uint64_t(renderer), 1);
    EnlightenSceneMapping mapping;
    mapping.Assign({info}, {system}, {EnlightenSystemAtlasInformation()}, {});
    return mapping;
}

// Gives each test active settings in the manager slot, a recording GI service and an emptied
// renderer scene. Scenes are then loaded and unloaded through the static LightmapSettings calls,
// which get no settings pointer and so depend on that slot being filled.
class LightmapSettingsScenes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetRendererScene().Clear();
        active = MakeSettings(0);
        SetManagerSlot(kLightmapSettingsSlot, active);
        Service<IEnlighten>::Set(&gi);
    }
    // The service and the slot are cleared before the settings are destroyed, so neither is left
    // pointing at an object that is gone.
    void TearDown() override
    {
        Service<IEnlighten>::Set(nullptr);
        SetManagerSlot(kLightmapSettingsSlot, nullptr);
        DestroySingleObject(active);
        for (Velto::GameObject* go : objects)
            DestroyGameObjectHierarchy(*go);
        // Runs after the game objects are destroyed, so that no registration their renderers left
        // pending reaches the next test.
        Renderer::ProcessPendingSceneRegistrations(true);
    }

    // The caller owns the result. An additive load that merges the settings destroys them; in
    // other cases the test has to destroy them itself. The lightmaps are default entries, since
    // the tests depend on their number and not their content.
    LightmapSettings* MakeSettings(int lightmapCount)
    {
        LightmapSettings* settings = NewObject<LightmapSettings>();
        settings->Reset();
        settings->SetLightmaps(std::vector<LightmapData>(size_t(lightmapCount)));
        return settings;
    }

    // The indices are written straight into the fields, as if read from a scene file. 0xFFFF means
    // no lightmap, which is the default for the realtime index. The game object is remembered so
    // that TearDown can destroy it.
    MeshRenderer& MakeRenderer(uint16_t baked, uint16_t realtime = 0xFFFF)
    {
        Velto::GameObject& go = CreateGameObject("Lit", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        objects.push_back(&go);
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(go.FindComponentExact(kClassMeshRenderer));
        renderer.m_LightmapIndex = baked;
        renderer.m_LightmapIndexDynamic = realtime;
        return renderer;
    }

    // Loads a scene additively: its settings and renderers as the load
    // operation queues them; the renderers join the renderer scene.
    void LoadAdditive(int scene, LightmapSettings* loaded, const std::vector<MeshRenderer*>& renderers,
                      int loadMode = 1)
    {
        AwakeFromLoadQueue queue(kMemTempAlloc);
        queue.Add(*loaded);
        // Only renderers queued here count as belonging to the loaded scene and get their indices
        // shifted; one created but not queued keeps its index.
        for (MeshRenderer* renderer : renderers)
            queue.Add(*renderer);
        LightmapSettings::OnSceneLoaded(scene, queue, loadMode);
        // An unload is given a scene handle and no list of renderers, so the renderers have to be
        // registered by then for their indices to be shifted back.
        Renderer::ProcessPendingSceneRegistrations(true);
    }

    // Each range reads as scene handle, first lightmap, number of lightmaps: {11, 4, 3} is scene
    // 11 holding lightmaps 4 to 6.
    std::vector<SceneRange> Ranges() const { return active->GetSceneLightmapRanges(); }

    // Owned by the fixture. The manager slot holds the same pointer, except where a test empties
    // the slot.
    LightmapSettings* active = nullptr;
    RecordingGI gi;
    std::vector<Velto::GameObject*> objects;
};
} // namespace

// These are the values after Reset, which MakeSettings calls; the tests of stored forms below
// start from them too.
TEST_F(LightmapSettingsScenes, NewSettingsStartWithUnitGIScalesAndBothLightmapKinds)
{
    LightmapSettings* settings = MakeSettings(0);
    EXPECT_EQ(settings->GetRuntimeCPUUsage(), 25);
    const GISettings& gi = settings->GetGISettings();
    EXPECT_EQ(gi.m_BounceScale, 1.0f);
    EXPECT_EQ(gi.m_IndirectOutputScale, 1.0f);
    EXPECT_EQ(gi.m_AlbedoBoost, 1.0f);
    EXPECT_EQ(gi.m_TemporalCoherenceThreshold, 1.0f);
    EXPECT_EQ(gi.m_EnvironmentLightingMode, 0u);
    EXPECT_TRUE(gi.m_EnableBakedLightmaps);
    EXPECT_TRUE(gi.m_EnableRealtimeLightmaps);
    // These settings never enter the manager slot or a load, so nothing else would destroy them.
    DestroySingleObject(settings);
}

// Scene 10 has four lightmaps and one GI system, scene 11 three and one. Loading 11 turns its
// renderer's baked index 1 into 1 + 4 = 5 and its realtime index 0 into 0 + 1 = 1. Unloading 10
// subtracts the same amounts, giving 1 and 0 again.
TEST_F(LightmapSettingsScenes, AdditiveLoadAndUnloadShiftBakedAndRealtimeIndices)
{
    active->SetLightmaps(std::vector<LightmapData>(4));
    active->GetEnlightenSceneMappingForWrite() = OneSystemMapping(77);
    MeshRenderer& first = MakeRenderer(2, 0);
    AwakeFromLoadQueue none(kMemTempAlloc);
    // A non-additive load with an empty queue assigns what the active settings already hold to
    // scene 10, which gives the later merge a first range to append after.
    LightmapSettings::OnSceneLoaded(10, none, 0);
    // Brings the first renderer into the renderer scene, so that the additive load below could
    // reach it if it wrongly shifted more than the queued renderers.
    Renderer::ProcessPendingSceneRegistrations(true);
    EXPECT_EQ(Ranges(), (std::vector<SceneRange>{{10, 0, 4}}));
    EXPECT_EQ(active->GetEnlightenSceneMapping().GetSceneRanges(), (std::vector<SceneRange>{{10, 0, 1}}));

    LightmapSettings* loaded = MakeSettings(3);
    loaded->GetEnlightenSceneMappingForWrite() = OneSystemMapping(88);
    // Taken before the load, because the merge destroys the object and the pointer can't be used
    // afterwards.
    const InstanceID loadedID = loaded->GetInstanceID();
    MeshRenderer& lit = MakeRenderer(1, 0);
    // 0xFFFE and 0xFFFF are markers and not positions in the lightmap list, so neither a load nor
    // an unload may shift them.
    MeshRenderer& unlit = MakeRenderer(0xFFFE, 0xFFFF);
    LoadAdditive(11, loaded, {&lit, &unlit});

    EXPECT_EQ(lit.m_LightmapIndex, 5);
    EXPECT_EQ(lit.m_LightmapIndexDynamic, 1);
    EXPECT_EQ(unlit.m_LightmapIndex, 0xFFFE);
    EXPECT_EQ(unlit.m_LightmapIndexDynamic, 0xFFFF);
    EXPECT_EQ(first.m_LightmapIndex, 2) << "the first scene's renderers were not loaded";
    EXPECT_EQ(active->GetLightmaps().size(), 7u);
    // The texture ID list has to grow along with the lightmaps, 4 + 3 = 7 in both.
    EXPECT_EQ(active->GetLightmapTextureIDs().size(), 7u);
    EXPECT_EQ(Ranges(), (std::vector<SceneRange>{{10, 0, 4}, {11, 4, 3}}));
    EXPECT_EQ(active->GetEnlightenSceneMapping().GetSystems().size(), 2u);
    EXPECT_EQ(Object::IDToPointer(loadedID), nullptr) << "the loaded settings are destroyed";
    EXPECT_EQ(gi.calls, (std::vector<std::string>{"load 10", "load 11"}));

    LightmapSettings::OnSceneUnloaded(10);
    EXPECT_EQ(lit.m_LightmapIndex, 1);
    EXPECT_EQ(lit.m_LightmapIndexDynamic, 0);
    EXPECT_EQ(unlit.m_LightmapIndex, 0xFFFE);
    // Scene 11's range moves down from 4 to 0, in step with the indices of its renderers.
    EXPECT_EQ(Ranges(), (std::vector<SceneRange>{{11, 0, 3}}));
    EXPECT_EQ(active->GetLightmaps().size(), 3u);
    EXPECT_EQ(active->GetEnlightenSceneMapping().FindRenderer(77), nullptr);
    ASSERT_NE(active->GetEnlightenSceneMapping().FindRenderer(88), nullptr);
    // With scene 10's system gone, the remaining one is the first in the list, and the renderer's
    // record has to name it by that place.
    EXPECT_EQ(active->GetEnlightenSceneMapping().FindRenderer(88)->systemId, 0);
    // The removed scene had a GI system, so the runtime is told to sync; the next test shows an
    // unload without one making no call.
    EXPECT_EQ(gi.calls.back(), "sync ''");
}

// The three scenes hold 2, 3 and 1 lightmaps and so start at 0, 2 and 5. Removing the middle one
// takes 3 off whatever lies after it: c goes from 5 to 2, while a, in the first scene, stays at 1.
TEST_F(LightmapSettingsScenes, UnloadingAMiddleSceneMovesOnlyTheScenesAfterIt)
{
    MeshRenderer& a = MakeRenderer(1);
    active->SetLightmaps(std::vector<LightmapData>(2));
    AwakeFromLoadQueue none(kMemTempAlloc);
    LightmapSettings::OnSceneLoaded(1, none, 0);
    MeshRenderer& b = MakeRenderer(0);
    LoadAdditive(2, MakeSettings(3), {&b});
    MeshRenderer& c = MakeRenderer(0);
    LoadAdditive(3, MakeSettings(1), {&c});
    EXPECT_EQ(b.m_LightmapIndex, 2);
    EXPECT_EQ(c.m_LightmapIndex, 5);
    // An index past every scene's lightmaps moves with the scenes after the
    // removed one.
    MeshRenderer& past = MakeRenderer(9);
    // This renderer was in no load queue, so its 9 was never shifted. Registering it lets the
    // unload find it and take it to 9 - 3 = 6.
    Renderer::ProcessPendingSceneRegistrations(true);

    // Drops the calls of the three loads, so the check below sees the unload alone.
    gi.calls.clear();
    LightmapSettings::OnSceneUnloaded(2);
    EXPECT_EQ(Ranges(), (std::vector<SceneRange>{{1, 0, 2}, {3, 2, 1}}));
    EXPECT_EQ(a.m_LightmapIndex, 1);
    EXPECT_EQ(c.m_LightmapIndex, 2);
    EXPECT_EQ(past.m_LightmapIndex, 6);
    EXPECT_TRUE(gi.calls.empty()) << "a scene without GI systems leaves the GI runtime alone";

    // The scene of the last range: nothing moves.
    LightmapSettings::OnSceneUnloaded(3);
    EXPECT_EQ(Ranges(), (std::vector<SceneRange>{{1, 0, 2}}));
    EXPECT_EQ(a.m_LightmapIndex, 1);
    // The index stays 2 although its scene is gone and lightmaps 0 and 1 are what remains: an
    // unload shifts later indices but doesn't reset those that pointed into the removed range.
    EXPECT_EQ(c.m_LightmapIndex, 2);
    EXPECT_EQ(past.m_LightmapIndex, 6);
}

// The active settings are in mode 1 and the loaded ones in mode 2. The merge warns once and keeps
// 1, yet still takes in the loaded lightmap and probes.
TEST_F(LightmapSettingsScenes, MergeKeepsTheActiveModeAndTakesTheLoadedProbes)
{
    active->SetLightmaps(std::vector<LightmapData>(1));
    LightmapSettings* loaded = MakeSettings(1);
    loaded->SetLightmapsMode(2);
    auto probes = std::make_unique<LightProbes>();
    probes->positions.resize(1);
    probes->hullRays.resize(1);
    // Ownership of the probes passes to the loaded settings here, and they must outlive those
    // settings, which the merge destroys.
    loaded->SetLightProbes(std::move(probes));
    // Has to exist before the load, since it is the load that logs the warning.
    velto::test::ScopedLogCapture log;
    LoadAdditive(4, loaded, {});
    EXPECT_EQ(log.CountExact("The loaded level has a different lightmaps mode than the current one. Current: 1. "
                             "Loaded: 2. Will use: 1."),
              1u);
    EXPECT_EQ(active->GetLightmapsMode(), 1);
    EXPECT_TRUE(active->HasLightProbes());
    // One position is enough to count as having probes, but it doesn't make any cells.
    EXPECT_FALSE(active->HasLightProbeCells());

    // Loaded settings without lightmaps, systems or probes merge nothing.
    LoadAdditive(5, MakeSettings(0), {});
    // Still 1 + 1 = 2 from the first merge. The probes must stay as well: loaded settings without
    // any don't clear those already there.
    EXPECT_EQ(active->GetLightmaps().size(), 2u);
    EXPECT_TRUE(active->HasLightProbes());
}

// The merge takes the first lightmap settings among the loaded managers; a
// scene loaded without any merges nothing and moves no renderer, and the GI
// runtime still hears of the load.
TEST_F(LightmapSettingsScenes, AnAdditiveSceneWithoutLightmapSettingsMergesNothing)
{
    active->SetLightmaps(std::vector<LightmapData>(4));
    active->GetEnlightenSceneMappingForWrite() = OneSystemMapping(77);
    AwakeFromLoadQueue none(kMemTempAlloc);
    LightmapSettings::OnSceneLoaded(10, none, 0);
    MeshRenderer& lit = MakeRenderer(1, 0);
    // Both additive modes run against the same state, which works because neither pass is expected
    // to change anything.
    for (int mode : {1, 5})
    {
        SCOPED_TRACE(mode);
        gi.calls.clear();
        AwakeFromLoadQueue queue(kMemTempAlloc);
        // The queue holds a renderer but no settings, so there is a candidate for shifting. Had
        // scene 10's four lightmaps been added, its index would read 5 instead of 1.
        queue.Add(lit);
        LightmapSettings::OnSceneLoaded(11, queue, mode);
        Renderer::ProcessPendingSceneRegistrations(true);
        EXPECT_EQ(lit.m_LightmapIndex, 1);
        EXPECT_EQ(lit.m_LightmapIndexDynamic, 0);
        EXPECT_EQ(active->GetLightmaps().size(), 4u);
        EXPECT_EQ(Ranges(), (std::vector<SceneRange>{{10, 0, 4}}));
        EXPECT_EQ(active->GetEnlightenSceneMapping().GetSystems().size(), 1u);
        EXPECT_EQ(gi.calls, (std::vector<std::string>{"load 11"}));
    }
}

// 0xFFF0 is 65520, and adding the 20 lightmaps present gives 65540. In 16 bits that would wrap to
// 4, a lightmap of another scene, so the index becomes 0xFFFF instead. The low index takes the
// plain shift, 3 + 20 = 23.
TEST_F(LightmapSettingsScenes, AStoredIndexTheMergeWouldCarryPastTheLimitBecomesNone)
{
    active->SetLightmaps(std::vector<LightmapData>(20));
    MeshRenderer& high = MakeRenderer(0xFFF0);
    MeshRenderer& low = MakeRenderer(3);
    LoadAdditive(6, MakeSettings(1), {&high, &low});
    EXPECT_EQ(high.m_LightmapIndex, 0xFFFF) << "not wrapped round to a real lightmap";
    EXPECT_EQ(low.m_LightmapIndex, 23);
}

// An append is taken whole or not at all. 65530 + 4 = 65534 is over the limit of 65533 and leaves
// both list and ranges as they were; 65530 + 3 fits exactly. The highest index is then 65532,
// which stays below the markers 0xFFFE and 0xFFFF.
TEST_F(LightmapSettingsScenes, AppendingPastTheLimitChangesNothing)
{
    active->SetLightmaps(std::vector<LightmapData>(65530));
    velto::test::ScopedLogCapture log;
    active->AppendLightmaps(2, {});
    EXPECT_TRUE(Ranges().empty()) << "no lightmaps, no range";
    active->AppendLightmaps(3, std::vector<LightmapData>(4));
    EXPECT_EQ(log.CountExact("Can't append 4 lightmaps, since that would exceed the 65533 lightmaps limit. "), 1u);
    EXPECT_EQ(active->GetLightmaps().size(), 65530u);
    EXPECT_TRUE(Ranges().empty());
    active->AppendLightmaps(3, std::vector<LightmapData>(3));
    EXPECT_EQ(active->GetLightmaps().size(), 65533u);
    EXPECT_EQ(Ranges(), (std::vector<SceneRange>{{3, 65530, 3}}));
}

namespace
{
// An old stored form: version 1 settings whose GI settings are version 1
// with the old environment flag.
struct OldLightmapSettings
{
    // Handed on to the nested GI settings, where it is stored as the old flag.
    bool dynamicEnvironment = false;
    template <class T> void Transfer(T& t)
    {
        t.SetVersion(1);
        // Differs from the 1 the reader should end up with, so a mode taken over unchanged would
        // show.
        int mode = 3;
        t.Transfer(mode, "m_LightmapsMode");
        t.Align();
        OldGISettings gi{dynamicEnvironment};
        t.Transfer(gi, "m_GISettings");
    }
    struct OldGISettings
    {
        bool dynamicEnvironment;
        // The stored type name has to be that of the real GI settings, not of this struct.
        static const char* GetTypeString() { return "GISettings"; }
        template <class T> void Transfer(T& t)
        {
            t.SetVersion(1);
            // Differs from the reset value 1.0, so finding 2.0 after the read proves that the
            // field came from the file.
            float bounce = 2.0f;
            t.Transfer(bounce, "m_BounceScale");
            t.Transfer(dynamicEnvironment, "m_DynamicEnv");
            // The bool takes one byte; aligning pads the data before whatever follows.
            t.Align();
        }
    };
};
} // namespace

// A version 1 file ends up with mode 1, baked lightmaps on and realtime ones off, whatever Reset
// had set. The old environment flag turns into a mode: true gives 0, false gives 1.
TEST(LightmapSettingsStored, OlderFormsTakeTheirDefaults)
{
    for (bool dynamicEnvironment : {false, true})
    {
        OldLightmapSettings layout{dynamicEnvironment};
        LightmapSettings* read = NewObject<LightmapSettings>();
        read->Reset();
        // Neither expected result is 7, so the check fails if the read leaves the environment mode
        // alone.
        read->GetGISettingsForWrite().m_EnvironmentLightingMode = 7;
        ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassLightmapSettings, layout), *read));
        EXPECT_EQ(read->GetLightmapsMode(), 1);
        EXPECT_TRUE(read->GetGISettings().m_EnableBakedLightmaps);
        EXPECT_FALSE(read->GetGISettings().m_EnableRealtimeLightmaps);
        EXPECT_EQ(read->GetGISettings().m_BounceScale, 2.0f);
        EXPECT_EQ(read->GetGISettings().m_EnvironmentLightingMode, dynamicEnvironment ? 0u : 1u);
        DestroySingleObject(read);
    }
}

// Readers compare with the layout version a file carries: settings are
// stored as version 5, their GI settings as version 2.
TEST(LightmapSettingsStored, TheStoredLayoutIsVersionFive)
{
    LightmapSettings* settings = NewObject<LightmapSettings>();
    settings->Reset();
    TypeTree tree;
    TypeTreeBuildTransfer build(tree, kReadWriteFromSerializedFile);
    // Walks the settings' own Transfer to describe their layout, so the version checked is the one
    // they declare there and not a separate constant.
    build.TransferRoot(*settings);
    EXPECT_STREQ(tree.Root().Type(), "LightmapSettings");
    EXPECT_EQ(tree.Root()->m_Version, 5);
    DestroySingleObject(settings);
}

namespace
{
// A stored form of the given version holding a mode and today's GI settings
// with baked lightmaps off, realtime ones on and environment mode 1.
struct VersionedLightmapSettings
{
    // Version of the outer settings alone; the GI settings inside stay at version 2 in every case.
    int version;
    template <class T> void Transfer(T& t)
    {
        t.SetVersion(version);
        int mode = 3;
        t.Transfer(mode, "m_LightmapsMode");
        t.Align();
        GI gi;
        t.Transfer(gi, "m_GISettings");
    }
    struct GI
    {
        static const char* GetTypeString() { return "GISettings"; }
        template <class T> void Transfer(T& t)
        {
            t.SetVersion(2);
            uint32_t environment = 1;
            // The reverse of what a version 1 file defaults to, baked on and realtime off, so a
            // replaced value can be told from a stored one.
            bool baked = false, realtime = true;
            t.Transfer(environment, "m_EnvironmentLightingMode");
            t.Transfer(baked, "m_EnableBakedLightmaps");
            t.Transfer(realtime, "m_EnableRealtimeLightmaps");
            t.Align();
        }
    };
};
} // namespace

// Each older version takes only the defaults of the versions it predates:
// the mode before version 4, the lightmap switches before version 2.
TEST(LightmapSettingsStored, EachVersionKeepsWhatItStores)
{
    // Each row gives the version and the values expected after reading; the file itself always
    // holds mode 3, baked off and realtime on. Version 1 has all three replaced, versions 2 and 3
    // just the mode, which becomes 1, and versions 4 and 5 keep everything.
    const struct
    {
        int version, mode;
        bool baked, realtime;
    } cases[] = {{1, 1, true, false}, {2, 1, false, true}, {3, 1, false, true}, {4, 3, false, true},
                 {5, 3, false, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        VersionedLightmapSettings layout{c.version};
        LightmapSettings* read = NewObject<LightmapSettings>();
        // Sets baked lightmaps on, so the false expected from version 2 onwards has to come from
        // the file.
        read->Reset();
        ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassLightmapSettings, layout), *read));
        EXPECT_EQ(read->GetLightmapsMode(), c.mode);
        EXPECT_EQ(read->GetGISettings().m_EnableBakedLightmaps, c.baked);
        EXPECT_EQ(read->GetGISettings().m_EnableRealtimeLightmaps, c.realtime);
        EXPECT_EQ(read->GetGISettings().m_EnvironmentLightingMode, 1u) << "stored by a version 2 GI layout";
        DestroySingleObject(read);
    }
}

namespace
{
// A seed is one kind byte followed by the settings in binary form. Kind 1 is written byte-swapped;
// 0 and 2 write the same bytes and differ in the leading byte. A seed of the same name is
// overwritten, and the folder must exist, as opening the stream doesn't create it.
void SaveSeed(const std::string& name, uint8_t kind, LightmapSettings& settings)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer w(0, &sink);
    w.SetSwapOutput(kind == 1);
    settings.TransferBinaryWrite(w);
    // Has to come before the buffer is read below, so that everything written has reached it.
    w.CompleteWriting();
    std::ofstream out(std::string(VELTO_SOURCE_DIR) + "/fuzz/corpus/lightmap_settings_transfer/" + name,
                      std::ios::binary);
    out.put(char(kind));
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}
} // namespace

// Writes the seed corpus of the lighting settings' fuzz target (run by hand
// with --gtest_also_run_disabled_tests when the stored form changes).
TEST(LightmapSettingsFuzzSeeds, DISABLED_WriteSeeds)
{
    LightmapSettings* settings = NewObject<LightmapSettings>();
    settings->Reset();
    settings->SetLightmaps(std::vector<LightmapData>(3));
    EnlightenSceneMapping mapping = OneSystemMapping(5);
    // Appending two more scenes yields three systems, each with a renderer of its own.
    mapping.AppendScene(2, OneSystemMapping(6));
    mapping.AppendScene(3, OneSystemMapping(7));
    // Puts the same renderers, systems and atlases back in order to fill the fourth list, which
    // OneSystemMapping leaves empty.
    mapping.Assign(mapping.GetRenderers(), mapping.GetSystems(), mapping.GetSystemAtlases(), {{1, 1, 2}});
    settings->GetEnlightenSceneMappingForWrite() = mapping;
    SaveSeed("three_systems_native", 0, *settings);
    SaveSeed("three_systems_swapped", 1, *settings);
    SaveSeed("three_systems_type_checked", 2, *settings);
    // Empties the GI mapping but keeps the three lightmaps, so the last seed covers settings with
    // lightmaps and no systems.
    settings->GetEnlightenSceneMappingForWrite() = EnlightenSceneMapping();
    SaveSeed("no_systems_native", 0, *settings);
    DestroySingleObject(settings);
}

// Load modes 1 and 5 add the scene's lightmaps to those present; any other
// mode makes the settings the loaded scene's alone.
TEST_F(LightmapSettingsScenes, OnlyTheAdditiveLoadModesKeepTheScenesPresent)
{
    for (const auto& [mode, joins] : {std::pair{1, true}, std::pair{5, true}, std::pair{0, false}, std::pair{6, false}})
    {
        // Sets the count back to four, as a pass that merged leaves six behind.
        active->SetLightmaps(std::vector<LightmapData>(4));
        AwakeFromLoadQueue none(kMemTempAlloc);
        // The non-additive load also drops the ranges of the pass before, so each pass starts with
        // scene 10 alone.
        LightmapSettings::OnSceneLoaded(10, none, 0);
        LightmapSettings* loaded = MakeSettings(2);
        LoadAdditive(11, loaded, {}, mode); // a merge takes the loaded settings in and frees them
        if (joins)
        {
            EXPECT_EQ(Ranges(), (std::vector<SceneRange>{{10, 0, 4}, {11, 4, 2}})) << "load mode " << mode;
        }
        else
        {
            // The loaded settings' two lightmaps are not taken in. The active settings keep their
            // four, and the whole list now belongs to scene 11.
            EXPECT_EQ(Ranges(), (std::vector<SceneRange>{{11, 0, 4}})) << "load mode " << mode;
            // Without a merge the loaded settings are still alive and belong to the test.
            DestroySingleObject(loaded);
        }
    }
}

// Without lighting settings of its own a world loads and unloads scenes
// without touching any.
TEST_F(LightmapSettingsScenes, ScenesComeAndGoWithoutActiveSettings)
{
    SetManagerSlot(kLightmapSettingsSlot, nullptr);
    AwakeFromLoadQueue none(kMemTempAlloc);
    // Uses an additive mode, the case that would otherwise look for active settings to merge into.
    LightmapSettings::OnSceneLoaded(3, none, 1);
    LightmapSettings::OnSceneUnloaded(3);
    EXPECT_TRUE(gi.calls.empty()) << "the GI hears of no scene";
    SetManagerSlot(kLightmapSettingsSlot, active);
    // Ranges reads the fixture's pointer and not the slot, so this shows that the settings taken
    // out of the slot were left alone.
    EXPECT_TRUE(Ranges().empty());
}
