// The realtime GI scene mapping: whole scenes appended and removed with
// every cross-index kept, the lookups, terrain grids, the batched renderer
// rectangle and the stored form.
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/meshes/Renderer.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

namespace
{
// Checks that appending, removing, looking up and storing scenes keeps system, renderer, atlas and
// terrain indices pointing at the right records. MakeScene builds small mappings whose IDs and
// hashes follow from the scene and system numbers, so the tests can name an expected record
// without searching for it. Assign installs the records, SetSingleScene then gives them a scene
// range, and AppendScene and RemoveScene work on whole ranges after that. ExpectConsistent follows
// the structural changes and compares the renderer lookup with the records themselves.
Hash128 SystemHash(int scene, int system)
{
    // The added one keeps the second half nonzero for system 0, and the scene in the first half
    // keeps equal system numbers of different scenes apart.
    return Hash128(uint64_t(scene), uint64_t(system) + 1);
}

// A scene's mapping: renderersPerSystem[i] renderer records for system i,
// systems spread over atlasCount atlases in order. Renderer IDs are
// firstID, firstID + 2, ...
EnlightenSceneMapping MakeScene(int scene, const std::vector<int>& renderersPerSystem, int atlasCount,
                                InstanceID firstID)
{
    std::vector<EnlightenRendererInformation> renderers;
    std::vector<EnlightenSystemInformation> systems;
    std::vector<EnlightenSystemAtlasInformation> atlases;
    const int systemCount = int(renderersPerSystem.size());
    for (int s = 0; s < systemCount; ++s)
    {
        EnlightenSystemInformation system;
        // Taken before this system's renderers are pushed, so it is the start of its run: sizes
        // {2, 2, 1} give starts 0, 2 and 4.
        system.rendererIndex = uint32_t(renderers.size());
        system.rendererSize = uint32_t(renderersPerSystem[size_t(s)]);
        // Integer division gives indices that never decrease, so the systems of one atlas stay
        // adjacent. Three systems over two atlases get 0, 0, 1; two over two get 0, 1. With no
        // systems the loop body, and so the division, is not reached.
        system.atlasIndex = s * atlasCount / systemCount;
        system.inputSystemHash = SystemHash(scene, s);
        // The offset of 100 keeps these hashes apart from the input hashes of the small scene
        // numbers used here, so a mix-up of the two fields shows.
        system.radiositySystemHash = Hash128(uint64_t(scene) + 100, uint64_t(s));
        systems.push_back(system);
        for (int r = 0; r < renderersPerSystem[size_t(s)]; ++r)
        {
            EnlightenRendererInformation info;
            // The count runs over the whole scene, not per system. Steps of two leave the odd IDs
            // unused, so 1001 can serve as an ID that lies between known ones but must not be
            // found.
            info.renderer = firstID + 2 * InstanceID(renderers.size());
            // Local to this scene; AppendScene has to raise it by the number of systems already
            // present.
            info.systemId = s;
            renderers.push_back(info);
        }
    }
    for (int a = 0; a < atlasCount; ++a)
    {
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 64;
        // The lowest system on the atlas becomes its first one, hence the break at the first
        // match.
        for (int s = 0; s < systemCount; ++s)
            if (systems[size_t(s)].atlasIndex == a)
            {
                atlas.firstSystemId = s;
                break;
            }
        atlases.push_back(atlas);
    }
    EnlightenSceneMapping mapping;
    // Assign sets records but no scene range. Tests that append to or remove from the result call
    // SetSingleScene first.
    mapping.Assign(std::move(renderers), std::move(systems), std::move(atlases), {});
    return mapping;
}

// Every renderer is found at its own record, whose system lists it.
void ExpectConsistent(const EnlightenSceneMapping& mapping)
{
    EXPECT_TRUE(mapping.IsConsistent());
    const auto& renderers = mapping.GetRenderers();
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        // Compares addresses, not contents, so an equal copy or a stale record elsewhere would
        // fail. This needs distinct renderer IDs within the mapping.
        EXPECT_EQ(mapping.FindRenderer(renderers[i].renderer), &renderers[i]);
        const EnlightenSystemInformation& system = mapping.GetSystems()[size_t(renderers[i].systemId)];
        // The system's run is half open: start 3 with size 2 holds records 3 and 4.
        EXPECT_GE(i, system.rendererIndex);
        EXPECT_LT(i, system.rendererIndex + system.rendererSize);
    }
}

// The smallest concrete renderer that can pretend to be statically batched. The overrides besides
// the batch mesh ID are there to satisfy the base class and return empty values.
class TestBatchedRenderer : public BaseRenderer
{
public:
    TestBatchedRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const VertexChannelBindings&) override {}
    int BaseGetLayer() const override { return 0; }
    int BaseGetMaterialCount() const override { return 0; }
    PPtr<Material> BaseGetMaterial(int) const override { return {}; }
    void BaseUpdateTransformInfo() override {}
    int GetStaticBatchMeshID() const override { return batchID; }
    // Zero means not batched; the rectangle test sets 5 to switch the batched path on.
    int batchID = 0;
};
} // namespace

// The first scene holds 3 systems, 5 renderers and 1 atlas, and these three counts are the offsets
// the second scene's indices must gain.
TEST(EnlightenSceneMapping, AppendedSceneMovesPastTheRecordsAlreadyThere)
{
    EnlightenSceneMapping mapping = MakeScene(1, {2, 2, 1}, 1, 1000);
    mapping.SetSingleScene(7);
    const EnlightenSceneMapping second = MakeScene(2, {1, 2}, 2, 2000);
    mapping.AppendScene(8, second);

    ASSERT_EQ(mapping.GetSystems().size(), 5u);
    ASSERT_EQ(mapping.GetRenderers().size(), 8u);
    // A range holds the scene, its first system and its system count: scene 8 starts at system 3
    // and has two.
    EXPECT_EQ(mapping.GetSceneRanges().back(), (SceneRange{8, 3, 2}));
    for (size_t s = 3; s < 5; ++s)
    {
        EXPECT_EQ(mapping.GetSystems()[s].rendererIndex, second.GetSystems()[s - 3].rendererIndex + 5);
        EXPECT_EQ(mapping.GetSystems()[s].atlasIndex, second.GetSystems()[s - 3].atlasIndex + 1);
    }
    for (size_t r = 5; r < 8; ++r)
        EXPECT_EQ(mapping.GetRenderers()[r].systemId, second.GetRenderers()[r - 5].systemId + 3);
    // Atlas 2 is the second scene's own atlas 1, whose first system was 1 and is now 1 + 3 = 4.
    EXPECT_EQ(mapping.GetSystemAtlases()[2].firstSystemId, 4);
    EXPECT_EQ(mapping.FindSystemIndex(SystemHash(2, 1)), 4);
    // 2004 is the third renderer of the second scene. Its first system owns 2000 alone, so 2002
    // and 2004 belong to its system 1.
    EXPECT_EQ(mapping.GetInputSystemHashOfRenderer(2004), SystemHash(2, 1));
    ExpectConsistent(mapping);
}

// Before any removal, scene 7 has systems 0 and 1, renderers 0 to 2 and atlases 0 and 1; scene 8
// has systems 2 and 3, renderers 3 to 6 and atlas 2; scene 9 has system 4, renderers 7 and 8 and
// atlas 3.
TEST(EnlightenSceneMapping, RemovingASceneShiftsTheLaterScenesAndFindsEveryRendererAgain)
{
    EnlightenSceneMapping mapping = MakeScene(1, {2, 1}, 2, 1000);
    mapping.SetSingleScene(7);
    mapping.AppendScene(8, MakeScene(2, {1, 3}, 1, 2000));
    mapping.AppendScene(9, MakeScene(3, {2}, 1, 3000));

    // The middle scene: its one atlas goes, the last scene's atlas moves from 3 to 2.
    const LightmapIndexShift shift = mapping.RemoveScene(mapping.FindSceneRange(8));
    // The shift tells holders of atlas indices what to do: those from the threshold up move by the
    // shift. The threshold is in numbering from before the removal.
    EXPECT_EQ(shift.threshold, 3);
    EXPECT_EQ(shift.shift, -1);
    ASSERT_EQ(mapping.GetSceneRanges().size(), 2u);
    EXPECT_EQ(mapping.GetSceneRanges()[1], (SceneRange{9, 2, 1}));
    ASSERT_EQ(mapping.GetSystems().size(), 3u);
    EXPECT_EQ(mapping.GetSystems()[2].inputSystemHash, SystemHash(3, 0));
    // Scene 8 took four renderers with it, so the run that began at 7 now begins at 3.
    EXPECT_EQ(mapping.GetSystems()[2].rendererIndex, 3u);
    EXPECT_EQ(mapping.GetSystems()[2].atlasIndex, 2);
    // The atlas's back reference must drop by the two removed systems, from 4 to 2, separately
    // from the atlas's own move.
    EXPECT_EQ(mapping.GetSystemAtlases()[2].firstSystemId, 2);
    // The four IDs MakeScene gave scene 8, counting up in twos from 2000.
    for (InstanceID removed : {2000, 2002, 2004, 2006})
        EXPECT_EQ(mapping.FindRenderer(removed), nullptr);
    // Nor are its systems, whose records may linger past the end of the
    // storage.
    for (int s : {0, 1})
    {
        EXPECT_EQ(mapping.FindSystemIndex(SystemHash(2, s)), -1) << s;
        EXPECT_EQ(mapping.FindSystem(SystemHash(2, s)), nullptr) << s;
    }
    ExpectConsistent(mapping);

    // The first scene: two atlases go.
    const LightmapIndexShift first = mapping.RemoveScene(mapping.FindSceneRange(7));
    // Scene 7 owned atlases 0 and 1, so indices from 2 up drop by two and the surviving system's
    // atlas goes from 2 to 0.
    EXPECT_EQ(first.threshold, 2);
    EXPECT_EQ(first.shift, -2);
    EXPECT_EQ(mapping.GetSceneRanges()[0], (SceneRange{9, 0, 1}));
    EXPECT_EQ(mapping.GetSystems()[0].atlasIndex, 0);
    ExpectConsistent(mapping);

    // The last scene moves nothing.
    const LightmapIndexShift last = mapping.RemoveScene(0);
    EXPECT_EQ(last.shift, 0);
    EXPECT_TRUE(mapping.GetSystems().empty());
    EXPECT_TRUE(mapping.GetSystemAtlases().empty());
    EXPECT_EQ(mapping.FindRenderer(3000), nullptr);
    // A position past the ranges is accepted and reports that nothing moved.
    EXPECT_EQ(mapping.RemoveScene(0).shift, 0) << "no range left";
}

TEST(EnlightenSceneMapping, SystemQueriesOutsideTheSystemsGiveNothing)
{
    const EnlightenSceneMapping mapping = MakeScene(1, {2, 1}, 1, 1000);
    // One below the first index and one past the last of the two systems.
    for (int index : {-1, 2})
    {
        EXPECT_EQ(mapping.GetFirstRendererOfSystem(index), nullptr) << index;
        EXPECT_EQ(mapping.GetSystemRendererCount(index), 0u) << index;
    }
    EXPECT_EQ(mapping.GetSystemRendererCount(0), 2u);
    // A system's atlas index names one of the atlases, or none.
    EnlightenSceneMapping atlased;
    std::vector<EnlightenSystemInformation> placed(3);
    placed[0].atlasIndex = 0;
    placed[1].atlasIndex = 1;
    placed[2].atlasIndex = -1;
    // Assign takes an atlas index that names no atlas, so the lookup itself has to check the
    // bound: with one atlas, index 0 resolves and index 1 does not.
    atlased.Assign({}, placed, std::vector<EnlightenSystemAtlasInformation>(1), {});
    EXPECT_EQ(atlased.GetSystemAtlas(&atlased.GetSystems()[0]), &atlased.GetSystemAtlases()[0]);
    EXPECT_EQ(atlased.GetSystemAtlas(&atlased.GetSystems()[1]), nullptr) << "one past the atlases";
    EXPECT_EQ(atlased.GetSystemAtlas(&atlased.GetSystems()[2]), nullptr);
    EXPECT_EQ(atlased.GetSystemAtlas(nullptr), nullptr);
    // A last system without renderers starts where the renderers end.
    EnlightenSceneMapping tail;
    std::vector<EnlightenRendererInformation> renderers(1);
    renderers[0].renderer = 1000;
    std::vector<EnlightenSystemInformation> systems(2);
    systems[0].rendererSize = 1;
    // Start 1 equals the renderer count, so no record exists there to point to, although the
    // system index itself is valid.
    systems[1].rendererIndex = 1;
    tail.Assign(renderers, systems, {}, {});
    ASSERT_NE(tail.GetFirstRendererOfSystem(0), nullptr);
    EXPECT_EQ(tail.GetFirstRendererOfSystem(0)->renderer, 1000);
    EXPECT_EQ(tail.GetFirstRendererOfSystem(1), nullptr);
    EXPECT_EQ(mapping.FindRenderer(1001), nullptr);
    EXPECT_EQ(mapping.GetInputSystemHashOfRenderer(1001), Hash128());
    EXPECT_EQ(mapping.FindSystem(SystemHash(5, 0)), nullptr);
    EXPECT_EQ(mapping.FindSystemAtlas(SystemHash(5, 0)), nullptr);
    // The mapping was built without SetSingleScene, so it has no range for any scene.
    EXPECT_EQ(mapping.FindSceneRange(7), -1);
}

TEST(EnlightenSceneMapping, TerrainChunksAreFoundByTerrainAndByChunk)
{
    // One plain system, then a 2 x 2 terrain grid whose first chunk's
    // renderer is the terrain.
    EnlightenSceneMapping mapping = MakeScene(1, {1, 1, 1, 1, 1}, 1, 1000);
    // Values no lookup would produce, so the checks after the failed calls show that the outputs
    // were left alone.
    int first = -5, columns = -5, rows = -5;
    Vector4f st(9, 9, 9, 9);
    EXPECT_FALSE(mapping.FindTerrainChunks(1002, first, columns, rows));
    EXPECT_FALSE(mapping.GetTerrainChunkST(1002, SystemHash(1, 4), st));
    EXPECT_EQ(first, -5);
    EXPECT_EQ(st.x, 9.0f);

    // The grid is first system, columns, rows: it covers systems 1 to 4, one renderer each.
    // Renderer 1002 belongs to system 1 and so stands for the terrain.
    mapping.Assign(mapping.GetRenderers(), mapping.GetSystems(), mapping.GetSystemAtlases(), {{1, 2, 2}});
    ASSERT_TRUE(mapping.FindTerrainChunks(1002, first, columns, rows));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(columns, 2);
    // The successful lookup wrote 1 here; resetting it lets the next failure be seen to write
    // nothing.
    first = -5;
    EXPECT_FALSE(mapping.FindTerrainChunks(1000, first, columns, rows)) << "the plain system's renderer";
    EXPECT_EQ(first, -5);
    EXPECT_TRUE(mapping.FindTerrainChunksBySystemHash(SystemHash(1, 1), columns, rows));
    EXPECT_FALSE(mapping.FindTerrainChunksBySystemHash(SystemHash(1, 2), columns, rows)) << "not a first chunk";
    ASSERT_TRUE(mapping.GetTerrainChunkST(1002, SystemHash(1, 4), st));
    // System 4 is chunk 3 of the grid, at column 1 and row 1. Each chunk spans half of either
    // axis, giving scale 0.5 and offset 0.5 on both.
    EXPECT_EQ(st, Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
    ASSERT_TRUE(mapping.GetTerrainChunkST(1002, SystemHash(1, 2), st));
    // System 2 is chunk 1, at column 1 and row 0, so chunks run along x first and only the x
    // offset is set.
    EXPECT_EQ(st, Vector4f(0.5f, 0.5f, 0.5f, 0.0f));
    EXPECT_FALSE(mapping.GetTerrainChunkST(1000, SystemHash(1, 2), st)) << "not the terrain's renderer";
    EXPECT_FALSE(mapping.GetTerrainChunkST(1002, SystemHash(1, 0), st)) << "outside its grid";
}

TEST(EnlightenSceneMapping, RemovingASceneDropsItsTerrainsAndLowersLaterOnes)
{
    EnlightenSceneMapping mapping = MakeScene(1, {1, 1}, 1, 1000);
    mapping.Assign(mapping.GetRenderers(), mapping.GetSystems(), mapping.GetSystemAtlases(), {{0, 1, 2}});
    mapping.SetSingleScene(7);
    EnlightenSceneMapping second = MakeScene(2, {1, 1}, 1, 2000);
    // Two columns by one row, where the first scene has one by two, so the surviving grid can be
    // told apart by its shape.
    second.Assign(second.GetRenderers(), second.GetSystems(), second.GetSystemAtlases(), {{0, 2, 1}});
    mapping.AppendScene(8, second);
    ASSERT_EQ(mapping.GetTerrainChunks().size(), 2u);
    // The grid's first system moves from 0 to 2, past the first scene's two systems.
    EXPECT_EQ(mapping.GetTerrainChunks()[1].firstSystemId, 2);

    mapping.RemoveScene(0);
    ASSERT_EQ(mapping.GetTerrainChunks().size(), 1u);
    // Lowered again by the two removed systems, from 2 to 0. The column count of 2 then proves
    // that the second scene's grid is the one left.
    EXPECT_EQ(mapping.GetTerrainChunks()[0].firstSystemId, 0);
    EXPECT_EQ(mapping.GetTerrainChunks()[0].numChunksInX, 2);
}

TEST(EnlightenSceneMapping, BatchedRendererDividesOutItsOwnRectangle)
{
    EnlightenRendererInformation record;
    record.dynamicLightmapSTInSystem = Vector4f(1, 1, 0, 0);
    TestBatchedRenderer renderer;
    // Set before the renderer counts as batched, so the first check shows that this rectangle is
    // ignored until a batch mesh ID is present.
    renderer.m_LightmapSTDynamic = Vector4f(0.5f, 0.5f, 0.25f, 0.0f);
    EXPECT_EQ(EnlightenSceneMapping::GetDynamicLightmapST(&renderer, record), Vector4f(1, 1, 0, 0)) << "not batched";
    EXPECT_EQ(EnlightenSceneMapping::GetDynamicLightmapST(nullptr, record), Vector4f(1, 1, 0, 0));
    renderer.batchID = 5;
    // The scale is 1 / 0.5 = 2, and the x offset is (0 - 0.25) / 0.5 = -0.5, which cancels the
    // renderer's own rectangle when both are applied.
    EXPECT_EQ(EnlightenSceneMapping::GetDynamicLightmapST(&renderer, record), Vector4f(2, 2, -0.5f, 0));
}

TEST(EnlightenSceneMapping, WithoutASourceTheGIUsesTheLightmapSettingsMappingOrNone)
{
    // An installed source could supply another mapping, so the comparison below holds only without
    // one.
    ASSERT_EQ(Service<const GISceneMappingSource>::Get(), nullptr);
    const LightmapSettings* settings = GetLightmapSettingsPointer();
    // Compares pointers: the result must be the settings' own mapping rather than a copy, or null
    // when there are no settings.
    EXPECT_EQ(GetEnlightenSceneMappingForGI(), settings != nullptr ? &settings->GetEnlightenSceneMapping() : nullptr);
}

TEST(EnlightenSceneMapping, StoredFormRoundTripsAndADamagedOneLeavesNoSystems)
{
    // Both ways of writing the data must give the same records and the same handling of damage.
    for (bool typeTrees : {false, true})
    {
        LightmapSettings* settings = NewObject<LightmapSettings>();
        settings->Reset();
        EnlightenSceneMapping stored = MakeScene(1, {2, 1}, 2, 1000);
        std::vector<EnlightenRendererInformation> records = stored.GetRenderers();
        // Four different values, so a swapped or dropped component cannot go unnoticed. Record 2
        // is the one renderer of system 1.
        records[2].dynamicLightmapSTInSystem = Vector4f(0.5f, 0.25f, 0.125f, 0.75f);
        records[2].instanceHash = Hash128(5, 6);
        stored.Assign(records, stored.GetSystems(), stored.GetSystemAtlases(), {{0, 1, 2}});
        settings->GetEnlightenSceneMappingForWrite() = stored;
        LightmapSettings* read = NewObject<LightmapSettings>();
        ASSERT_TRUE(player_test::RoundTrip(*settings, *read, false, typeTrees));
        const EnlightenSceneMapping& mapping = read->GetEnlightenSceneMapping();
        ASSERT_EQ(mapping.GetSystems().size(), 2u);
        EXPECT_EQ(mapping.GetSystems()[1].atlasIndex, 1);
        // The first half is scene 1 plus the 100 that MakeScene adds; the second is the system
        // number.
        EXPECT_EQ(mapping.GetSystems()[1].radiositySystemHash, Hash128(101, 1));
        EXPECT_EQ(mapping.GetSystemAtlases()[0].atlasSize, 64);
        ASSERT_EQ(mapping.GetRenderers().size(), 3u);
        EXPECT_EQ(mapping.GetRenderers()[2].systemId, 1);
        EXPECT_EQ(mapping.GetRenderers()[2].dynamicLightmapSTInSystem, Vector4f(0.5f, 0.25f, 0.125f, 0.75f));
        EXPECT_EQ(mapping.GetRenderers()[2].instanceHash, Hash128(5, 6));
        ASSERT_EQ(mapping.GetTerrainChunks().size(), 1u);
        EXPECT_EQ(mapping.GetTerrainChunks()[0].numChunksInY, 2);
        // The renderer references name no live object here, so they read as
        // null; the map is rebuilt from what was read.
        EXPECT_EQ(mapping.FindRenderer(mapping.GetRenderers()[0].renderer), &mapping.GetRenderers()[0]);
        // Consistency concerns the indices between records, so renderer references that read as
        // null do not spoil it.
        EXPECT_TRUE(mapping.IsConsistent());
        DestroySingleObject(read);

        // A renderer pointing past the systems: one error, no GI for the scene.
        EnlightenSceneMapping damaged = MakeScene(1, {2, 1}, 1, 1000);
        std::vector<EnlightenRendererInformation> renderers = damaged.GetRenderers();
        // Two systems exist, numbered 0 and 1, so 2 is the first index out of range.
        renderers[1].systemId = 2;
        damaged.Assign(renderers, damaged.GetSystems(), damaged.GetSystemAtlases(), {});
        settings->GetEnlightenSceneMappingForWrite() = damaged;
        read = NewObject<LightmapSettings>();
        {
            velto::test::ScopedLogCapture log;
            // The read still succeeds: damage is reported in the log and costs the scene its
            // mapping, not the whole settings object.
            ASSERT_TRUE(player_test::RoundTrip(*settings, *read, false, typeTrees));
            EXPECT_EQ(log.Count("scene mapping is damaged"), 1u);
        }
        EXPECT_TRUE(read->GetEnlightenSceneMapping().GetSystems().empty());
        EXPECT_EQ(read->GetEnlightenSceneMapping().FindRenderer(1000), nullptr);
        DestroySingleObject(read);
        DestroySingleObject(settings);
    }
}

TEST(EnlightenSceneMapping, ConsistencyCheckRejectsEveryKindOfStrayIndex)
{
    using Edit = void (*)(std::vector<EnlightenRendererInformation>&, std::vector<EnlightenSystemInformation>&,
                          std::vector<EnlightenSystemAtlasInformation>&, std::vector<EnlightenTerrainChunksInformation>&);
    // Each edit spoils one mapping of two systems: system 0 owns renderers 0 and 1 on atlas 0,
    // system 1 owns renderer 2 on atlas 1. A size of 5 from start 2 runs to 7, past the three
    // renderers; a grid {1, 2, 1} would need system 2, and {0, 1, 3} would need three systems.
    const Edit edits[] = {
        [](auto& r, auto&, auto&, auto&) { r[0].systemId = -1; },
        [](auto&, auto& s, auto&, auto&) { s[1].rendererSize = 5; },
        [](auto&, auto& s, auto&, auto&) { s[1].rendererIndex = 0; },
        [](auto&, auto& s, auto&, auto&) { s[0].atlasIndex = 2; },
        [](auto&, auto& s, auto&, auto&) { s[1].atlasIndex = -1; },
        [](auto&, auto&, auto& a, auto&) { a[0].firstSystemId = 2; },
        [](auto&, auto&, auto&, auto& t) { t.push_back({1, 2, 1}); },
        [](auto&, auto&, auto&, auto& t) { t.push_back({0, 0, 1}); },
        [](auto&, auto&, auto&, auto& t) { t.push_back({0, 1, 0}); },
        [](auto&, auto&, auto&, auto& t) { t.push_back({-1, 1, 1}); },
        [](auto&, auto&, auto&, auto& t) { t.push_back({0, 1, 3}); },
        // Runs that removing a scene could not cut out whole.
        [](auto& r, auto&, auto&, auto&) { r[1].systemId = 1; },
        [](auto& r, auto& s, auto&, auto&) {
            // Four renderers now, with system 1 moved to record 3. Every index is in range, but
            // record 2 lies in no system's run.
            r.push_back(r.back());
            s[1].rendererIndex = 3;
        },
        [](auto&, auto& s, auto& a, auto&) {
            // Three atlases with system 1 on the last. The index is valid, yet atlas 1 is left as
            // a gap between the two systems' atlases.
            a.push_back(a.back());
            s[1].atlasIndex = 2;
        },
        [](auto&, auto&, auto& a, auto&) { a.push_back(a.back()); },
        [](auto&, auto&, auto& a, auto&) { a[1].firstSystemId = 0; },
    };
    const EnlightenSceneMapping good = MakeScene(1, {2, 1}, 2, 1000);
    // The baseline has to pass, or the rejections below would prove nothing about the edits.
    EXPECT_TRUE(good.IsConsistent());
    // A grid that covers the systems exactly is no stray.
    for (const EnlightenTerrainChunksInformation& grid :
         {EnlightenTerrainChunksInformation{0, 2, 1}, EnlightenTerrainChunksInformation{1, 1, 1}})
    {
        // The first grid spans both systems, 0 + 2 * 1 = 2, and the second ends at the same bound
        // from system 1, so a check that is off by one would reject them.
        EnlightenSceneMapping withGrid;
        withGrid.Assign(good.GetRenderers(), good.GetSystems(), good.GetSystemAtlases(), {grid});
        EXPECT_TRUE(withGrid.IsConsistent()) << grid.firstSystemId << " " << grid.numChunksInX;
    }
    for (size_t i = 0; i < std::size(edits); ++i)
    {
        // Fresh copies for each edit, so that a rejection comes from that edit alone and not from
        // an earlier one.
        auto renderers = good.GetRenderers();
        auto systems = good.GetSystems();
        auto atlases = good.GetSystemAtlases();
        auto terrains = good.GetTerrainChunks();
        edits[i](renderers, systems, atlases, terrains);
        EnlightenSceneMapping edited;
        // Assign stores the stray index without complaint; judging it is left to IsConsistent.
        edited.Assign(renderers, systems, atlases, terrains);
        // The number printed is the edit's position in the array, counted from 0.
        EXPECT_FALSE(edited.IsConsistent()) << "edit " << i;
    }
}
