/*
 * Supplies a two-system GI scene in memory, so that a runtime manager can be tested without files.
 * SampleDataStore precomputes the geometry once in its constructor and then only tracks which
 * hashes count as loaded. A load puts a hash in an added set, a commit moves it to the loaded set,
 * and the find calls answer for either. SampleMapping names the same hashes, which is how a
 * manager gets from a renderer to the store's blocks. The store owns the blocks it hands out, so
 * it must outlive whatever uses them.
 */
#pragma once
// The GI tests' sample scene: a 4 x 4 white floor at y = 0 and a red wall
// standing on its far (+z) edge, precomputed by the kit into two systems
// that share one 32-texel atlas, a data store that holds their blocks, and
// the scene mapping that ties two renderers to them.
#include "Platform/enlighten/EnlightenPrecompute.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/EnlightenSceneMapping.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace gi_test
{
// The store is asked for data by these hashes, while the kit knows the systems by the GUIDs below.
// The two are separate keys and must not be mixed up.
inline const Hash128 kFloorData(0x1001, 1), kWallData(0x1002, 2);
inline const Geo::GeoGuid kFloorGuid{1, 11}, kWallGuid{2, 22};
// The probe set a store may hold: three probes a metre above the floor.
inline const Hash128 kProbeData(0x1003, 3);
inline const Geo::GeoGuid kProbeGuid{3, 33};
inline const float kProbePositions[] = {0, 1, 0, 1, 1, -1, -1, 1, -1};

// Floor and wall corners and their lightmap UVs, as the meshes use them.
struct SampleQuad
{
    float corners[4][3];
};
inline const SampleQuad kFloorQuad{{{-2, 0, -2}, {-2, 0, 2}, {2, 0, 2}, {2, 0, -2}}};
inline const SampleQuad kWallQuad{{{-2, 0, 2}, {-2, 4, 2}, {2, 4, 2}, {2, 0, 2}}};
// Per corner: the UV over the system's output.
inline const float kFloorUVs[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
inline const float kWallUVs[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

// Picks three corners by index and copies each one's position (three floats, 12 bytes) and UV (two
// floats, 8 bytes). The order of a, b and c sets the winding and with it the side the triangle
// faces.
inline Enlighten::PrecomputeTriangle Triangle(const SampleQuad& q, const float (*uv)[2], int a, int b, int c)
{
    Enlighten::PrecomputeTriangle t;
    const int idx[3] = {a, b, c};
    for (int i = 0; i < 3; ++i)
    {
        std::memcpy(t.m_Positions[i], q.corners[idx[i]], 12);
        std::memcpy(t.m_Uvs[i], uv[idx[i]], 8);
    }
    return t;
}

// A store over the precomputed blocks: "loading" a hash makes it available
// unless the test made it fail. With probes, it also holds the probe set
// kProbeData.
class SampleDataStore final : public EnlightenRuntimeManager::IDataStore
{
public:
    // Runs the precompute for floor and wall, and for the probes on request, then makes blank
    // albedo and emissive buffers for the results.
    explicit SampleDataStore(bool probes = false)
    {
        Enlighten::PrecomputeSystemInput floor, wall;
        floor.m_SystemId = kFloorGuid;
        floor.m_Materials = {Geo::GeoGuid{100, 1}};
        floor.m_Triangles = {Triangle(kFloorQuad, kFloorUVs, 0, 1, 2), Triangle(kFloorQuad, kFloorUVs, 0, 2, 3)};
        wall.m_SystemId = kWallGuid;
        wall.m_Materials = {Geo::GeoGuid{200, 2}};
        // The triangles are listed in the reverse order of the floor's, but each has the same
        // winding, so the quad still faces one way.
        wall.m_Triangles = {Triangle(kWallQuad, kWallUVs, 0, 2, 3), Triangle(kWallQuad, kWallUVs, 0, 1, 2)};
        std::vector<Enlighten::PrecomputeProbeSetInput> probeInputs;
        if (probes)
        {
            probeInputs.resize(1);
            probeInputs[0].m_ProbeSetId = kProbeGuid;
            probeInputs[0].m_Positions.assign(std::begin(kProbePositions), std::end(kProbePositions));
        }
        std::vector<Enlighten::RadProbeSetCore*> probeSets;
        // The floor goes in first and the wall second, and Index relies on the results keeping
        // that order. A failed expectation does not leave the constructor; the loop below simply
        // covers whatever systems came out.
        EXPECT_TRUE(Enlighten::PrecomputeScene({floor, wall}, probeInputs, m_Systems, probeSets));
        if (!probeSets.empty())
            m_ProbeSet = probeSets[0];
        for (size_t i = 0; i < m_Systems.size(); ++i)
        {
            int32_t w = 0, h = 0;
            EXPECT_TRUE(Enlighten::GetTextureAlbedoSize(m_Systems[i].m_Core, w, h));
            // Four bytes per texel, all zero. The size is asked of the kit because it depends on
            // the precomputed system.
            m_Albedo[i].assign(size_t(w) * h * 4, 0);
            m_Emissive[i].assign(size_t(w) * h * 4, 0);
        }
    }
    ~SampleDataStore() override
    {
        for (Enlighten::PrecomputedSystem& s : m_Systems)
            Enlighten::ReleasePrecomputedSystem(s);
        if (m_ProbeSet != nullptr)
            Enlighten::DeleteRadProbeSetCore(m_ProbeSet);
    }

    // Refuses hashes listed in failing and hashes that are neither floor nor wall. An accepted one
    // waits in m_Added and shows up in GetLoadedSystems after CommitAddedData.
    bool LoadSystemData(const Hash128& hash, const EngineString&) override
    {
        if (failing.count(hash) != 0 || Index(hash) < 0)
            return false;
        m_Added.Add(hash);
        return true;
    }
    bool LoadProbeSetData(const Hash128& hash, const EngineString&) override
    {
        if (m_ProbeSet == nullptr || hash != kProbeData)
            return false;
        m_AddedProbeSets.Add(hash);
        return true;
    }
    // Answers for hashes that are added but not yet committed too, so a system can be set up
    // between its load and the commit. The pointers filled in refer to the store's own memory;
    // nothing is copied.
    bool FindSystemData(const Hash128& hash, EnlightenRuntimeManager::SystemData& out) override
    {
        const int i = Index(hash);
        if (i < 0 || (!m_Loaded.Contains(hash) && !m_Added.Contains(hash)))
            return false;
        const Enlighten::PrecomputedSystem& s = m_Systems[size_t(i)];
        out.core = s.m_Core;
        out.inputWorkspace = s.m_InputWorkspace;
        out.visibility = s.m_Visibility;
        out.materialData = s.m_AlbedoWorkspace;
        Enlighten::GetTextureAlbedoSize(s.m_Core, out.albedoWidth, out.albedoHeight);
        out.albedo = m_Albedo[i].data();
        out.emissive = m_Emissive[i].data();
        out.normalTexels = s.m_NormalTexels.data();
        out.normalWidth = s.m_Width;
        out.normalHeight = s.m_Height;
        return true;
    }
    const Enlighten::RadProbeSetCore* FindProbeSetData(const Hash128& hash) override
    {
        // Either set will do, as with systems. The result is null for a probe set that was not
        // loaded or was removed.
        const bool held = m_LoadedProbeSets.Contains(hash) || m_AddedProbeSets.Contains(hash);
        return held && hash == kProbeData ? m_ProbeSet : nullptr;
    }
    // Moves both kinds of pending hashes over and clears the pending sets, so a second call
    // without new loads changes nothing.
    void CommitAddedData() override
    {
        for (const Hash128& h : m_Added.Elements())
            m_Loaded.Add(h);
        m_Added.Clear();
        for (const Hash128& h : m_AddedProbeSets.Elements())
            m_LoadedProbeSets.Add(h);
        m_AddedProbeSets.Clear();
    }
    const HashedSortedSet<Hash128>& GetLoadedSystems() const override { return m_Loaded; }
    const HashedSortedSet<Hash128>& GetLoadedProbeSets() const override { return m_LoadedProbeSets; }
    // Drops the hash from both sets and logs whether the kit still used the system at that moment,
    // which lets a test check that removal from the kit came first. The precomputed block itself
    // stays until the destructor.
    void RemoveSystemData(const Hash128& hash) override
    {
        // What the kit still holds of the system when its data goes.
        Enlighten::IUpdateManager* kit = manager != nullptr ? manager->GetUpdateManager() : nullptr;
        const int i = Index(hash);
        // The index is tested before it is used, so an unknown hash is logged as not held. A
        // removal still queued counts as held, because the kit may yet touch the data.
        const bool held = kit != nullptr && i >= 0 &&
                          (KitOwesARemoval() || kit->FindSystem(m_Systems[size_t(i)].m_Core->m_SystemId));
        removals.push_back({hash, held});
        m_Loaded.Remove(hash);
        m_Added.Remove(hash);
    }
    void RemoveProbeSetData(const Hash128& hash) override
    {
        Enlighten::IUpdateManager* kit = manager != nullptr ? manager->GetUpdateManager() : nullptr;
        probeRemovals.push_back({hash, kit != nullptr && (KitOwesARemoval() || kit->FindProbeSet(kProbeGuid) != nullptr)});
        m_LoadedProbeSets.Remove(hash);
        m_AddedProbeSets.Remove(hash);
    }

    const Enlighten::PrecomputedSystem& System(int i) const { return m_Systems[size_t(i)]; }
    const std::vector<uint8_t>& Albedo(int i) const { return m_Albedo[i]; }

    struct Removal
    {
        Hash128 hash;
        bool stillInKit;
    };
    std::vector<Removal> removals, probeRemovals;
    // Hashes put here by a test make LoadSystemData fail.
    std::set<Hash128> failing;
    // Not owned. While it is null, removals are logged as not held by the kit.
    const EnlightenRuntimeManager* manager = nullptr;
    // When set: whether the kit has a removal queued that it has not run.
    std::function<bool()> removalQueued;

private:
    // The first test guards against calling an empty std::function, which would throw.
    bool KitOwesARemoval() const { return removalQueued && removalQueued(); }
    // Position in m_Systems, m_Albedo and m_Emissive: kWallData gives 1, and an unknown hash gives
    // -1, which callers must test before indexing.
    static int Index(const Hash128& hash) { return hash == kFloorData ? 0 : hash == kWallData ? 1 : -1; }

    std::vector<Enlighten::PrecomputedSystem> m_Systems;
    std::vector<uint8_t> m_Albedo[2], m_Emissive[2];
    HashedSortedSet<Hash128> m_Loaded, m_Added, m_LoadedProbeSets, m_AddedProbeSets;
    Enlighten::RadProbeSetCore* m_ProbeSet = nullptr;
};

// Floor at (0, 0) and wall at (16, 0) of one 32-texel atlas; each system has
// one renderer.
inline EnlightenSceneMapping SampleMapping(InstanceID floorRenderer, InstanceID wallRenderer)
{
    std::vector<EnlightenRendererInformation> renderers(2);
    renderers[0].renderer = floorRenderer;
    renderers[0].systemId = 0;
    // The same number pairs as the material GUIDs the store gives the floor and the wall.
    renderers[0].instanceHash = Hash128(100, 1);
    renderers[1].renderer = wallRenderer;
    renderers[1].systemId = 1;
    renderers[1].instanceHash = Hash128(200, 2);
    std::vector<EnlightenSystemInformation> systems(2);
    systems[0].rendererIndex = 0;
    systems[0].rendererSize = 1;
    systems[0].atlasIndex = 0;
    systems[0].inputSystemHash = ToHash128(kFloorGuid);
    systems[0].radiositySystemHash = kFloorData;
    systems[1].rendererIndex = 1;
    systems[1].rendererSize = 1;
    systems[1].atlasIndex = 0;
    // Half of the 32-texel atlas, so the wall starts where the floor's 16 columns end.
    systems[1].atlasOffsetX = 16;
    systems[1].inputSystemHash = ToHash128(kWallGuid);
    systems[1].radiositySystemHash = kWallData;
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = 32;
    atlas.atlasHash = Hash128(0xA71A5, 0);
    atlas.firstSystemId = 0;
    EnlightenSceneMapping mapping;
    mapping.Assign(renderers, systems, {atlas}, {});
    return mapping;
}
} // namespace gi_test
