/*
 * Keeps flat arrays of renderer, system, atlas and terrain records that refer to one another by
 * index, and answers lookups by renderer ID or system hash. Records arrive through Assign,
 * AppendScene or a read that ends in AfterTransfer; all three finish by rebuilding the sorted
 * renderer map, which FindRenderer needs. AppendScene and RemoveScene rely on each scene owning
 * one unbroken run in the arrays, so they can move indices by a constant. The pointers handed out
 * point into the arrays and die when records are replaced, appended or removed.
 */
#include "Runtime/GI/EnlightenSceneMapping.h"

#include "Runtime/GI/LightmapSettings.h"
#include "core/base/Service.h"
#include "core/log/LogAssert.h"
#include "Runtime/meshes/Renderer.h"

#include <algorithm>

// Takes the vectors over without checking them, so the caller vouches for the indices. The scene
// ranges stay as they were; SetSingleScene sets them for the new records.
void EnlightenSceneMapping::Assign(std::vector<EnlightenRendererInformation> renderers,
                                   std::vector<EnlightenSystemInformation> systems,
                                   std::vector<EnlightenSystemAtlasInformation> atlases,
                                   std::vector<EnlightenTerrainChunksInformation> terrainChunks)
{
    m_Renderers = std::move(renderers);
    m_Systems = std::move(systems);
    m_SystemAtlases = std::move(atlases);
    m_TerrainChunks = std::move(terrainChunks);
    RebuildRendererMap();
}

// Must run after a change to m_Renderers or its IDs: FindRenderer uses the stored index without a
// bounds check.
void EnlightenSceneMapping::RebuildRendererMap()
{
    m_RendererMap.clear();
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererMap.emplace_back(m_Renderers[i].renderer, static_cast<int>(i));
    // The sort must be stable: equal IDs keep record order, so unique leaves the lowest record
    // index. With renderer 7 in records 2 and 5, the pair (7, 2) stays and (7, 5) goes.
    std::stable_sort(m_RendererMap.begin(), m_RendererMap.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    m_RendererMap.erase(std::unique(m_RendererMap.begin(), m_RendererMap.end(),
                                    [](const auto& a, const auto& b) { return a.first == b.first; }),
                        m_RendererMap.end());
}

const EnlightenRendererInformation* EnlightenSceneMapping::GetFirstRendererOfSystem(int systemIndex) const
{
    if (systemIndex < 0 || size_t(systemIndex) >= m_Systems.size())
        return nullptr;
    const uint32_t first = m_Systems[size_t(systemIndex)].rendererIndex;
    return first < m_Renderers.size() ? &m_Renderers[first] : nullptr;
}

uint32_t EnlightenSceneMapping::GetSystemRendererCount(int systemIndex) const
{
    if (systemIndex < 0 || size_t(systemIndex) >= m_Systems.size())
        return 0;
    return m_Systems[size_t(systemIndex)].rendererSize;
}

const EnlightenRendererInformation* EnlightenSceneMapping::FindRenderer(InstanceID renderer) const
{
    // Binary search over the sorted map. A missing ID lands on the next larger one or on the end,
    // hence the equality test after it.
    auto it = std::lower_bound(m_RendererMap.begin(), m_RendererMap.end(), renderer,
                               [](const auto& pair, InstanceID id) { return pair.first < id; });
    if (it == m_RendererMap.end() || it->first != renderer)
        return nullptr;
    return &m_Renderers[size_t(it->second)];
}

Hash128 EnlightenSceneMapping::GetInputSystemHashOfRenderer(InstanceID renderer) const
{
    const EnlightenRendererInformation* info = FindRenderer(renderer);
    if (info == nullptr || info->systemId < 0 || size_t(info->systemId) >= m_Systems.size())
        return Hash128();
    return m_Systems[size_t(info->systemId)].inputSystemHash;
}

void EnlightenSceneMapping::GetRadiositySystemHashes(std::vector<Hash128>& out) const
{
    out.resize(m_Systems.size());
    for (size_t i = 0; i < m_Systems.size(); ++i)
        out[i] = m_Systems[i].radiositySystemHash;
}

int EnlightenSceneMapping::FindSystemIndex(const Hash128& inputSystemHash) const
{
    // Linear scan, lowest index wins: when two appended scenes hold a system with the same input
    // hash, the one appended earlier answers.
    for (size_t i = 0; i < m_Systems.size(); ++i)
        if (m_Systems[i].inputSystemHash == inputSystemHash)
            return static_cast<int>(i);
    return -1;
}

const EnlightenSystemInformation* EnlightenSceneMapping::FindSystem(const Hash128& inputSystemHash) const
{
    const int index = FindSystemIndex(inputSystemHash);
    return index >= 0 ? &m_Systems[size_t(index)] : nullptr;
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetSystemAtlas(
    const EnlightenSystemInformation* system) const
{
    if (system == nullptr || system->atlasIndex < 0 || size_t(system->atlasIndex) >= m_SystemAtlases.size())
        return nullptr;
    return &m_SystemAtlases[size_t(system->atlasIndex)];
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::FindSystemAtlas(const Hash128& inputSystemHash) const
{
    return GetSystemAtlas(FindSystem(inputSystemHash));
}

// Compares only a terrain's first system, so the hash of a later chunk doesn't match that terrain;
// GetTerrainChunkST is the one that searches the whole grid. The outputs are written on success
// only.
bool EnlightenSceneMapping::FindTerrainChunksBySystemHash(const Hash128& inputSystemHash, int& numChunksInX,
                                                          int& numChunksInY) const
{
    for (const EnlightenTerrainChunksInformation& t : m_TerrainChunks)
        if (t.firstSystemId >= 0 && size_t(t.firstSystemId) < m_Systems.size() &&
            m_Systems[size_t(t.firstSystemId)].inputSystemHash == inputSystemHash)
        {
            numChunksInX = t.numChunksInX;
            numChunksInY = t.numChunksInY;
            return true;
        }
    return false;
}

const EnlightenSceneMapping* GetEnlightenSceneMappingForGI()
{
    const GISceneMappingSource* source = Service<const GISceneMappingSource>::Get();
    // An installed source has the last word: if its function returns null, the result is null and
    // the lighting settings aren't asked.
    if (source != nullptr && source->get != nullptr)
        return source->get();
    const LightmapSettings* settings = GetLightmapSettingsPointer();
    return settings != nullptr ? &settings->GetEnlightenSceneMapping() : nullptr;
}

bool EnlightenSceneMapping::FindTerrainChunks(InstanceID terrainRenderer, int& firstSystem, int& numChunksInX,
                                              int& numChunksInY) const
{
    for (const EnlightenTerrainChunksInformation& t : m_TerrainChunks)
    {
        const EnlightenRendererInformation* first = GetFirstRendererOfSystem(t.firstSystemId);
        if (first == nullptr || first->renderer != terrainRenderer)
            continue;
        firstSystem = t.firstSystemId;
        numChunksInX = t.numChunksInX;
        numChunksInY = t.numChunksInY;
        return true;
    }
    return false;
}

// Walks the terrain's systems, which lie one after another from firstSystemId, and turns the
// position of the matching one into a tile of the grid. Without a match st is left alone.
bool EnlightenSceneMapping::GetTerrainChunkST(InstanceID terrainRenderer, const Hash128& inputSystemHash,
                                              Vector4f& st) const
{
    for (const EnlightenTerrainChunksInformation& t : m_TerrainChunks)
    {
        const EnlightenRendererInformation* first = GetFirstRendererOfSystem(t.firstSystemId);
        if (first == nullptr || first->renderer != terrainRenderer || t.numChunksInX <= 0 || t.numChunksInY <= 0)
            continue;
        const int64_t chunks = int64_t(t.numChunksInX) * t.numChunksInY;
        for (int64_t j = 0; j < chunks && t.firstSystemId + j < int64_t(m_Systems.size()); ++j)
        {
            if (m_Systems[size_t(t.firstSystemId + j)].inputSystemHash != inputSystemHash)
                continue;
            const float columns = float(t.numChunksInX), rows = float(t.numChunksInY);
            // j runs along X first. In a grid of 4 by 2, j = 5 is column 1 of row 1: scale (0.25,
            // 0.5), offset (0.25, 0.5).
            st = Vector4f(1.0f / columns, 1.0f / rows, float(j % t.numChunksInX) / columns,
                          float(j / t.numChunksInX) / rows);
            return true;
        }
    }
    return false;
}

Vector4f EnlightenSceneMapping::GetDynamicLightmapST(const BaseRenderer* renderer,
                                                     const EnlightenRendererInformation& record)
{
    const Vector4f& v = record.dynamicLightmapSTInSystem;
    if (renderer == nullptr || renderer->GetStaticBatchMeshID() == 0)
        return v;
    // A batched mesh carries the renderer's own rectangle in its coordinates.
    const Vector4f& own = renderer->m_LightmapSTDynamic;
    // Undoes the renderer's own rectangle, then applies the record's. Take X with v scale 0.5,
    // offset 0.25 and own scale 0.25, offset 0.5: the result is scale 2, offset -0.75. A raw
    // coordinate 1 sits at 0.75 in the mesh and maps to 2 * 0.75 - 0.75 = 0.75, the same as 1 *
    // 0.5 + 0.25.
    return Vector4f(v.x / own.x, v.y / own.y, v.z - v.x * own.z / own.x, v.w - v.y * own.w / own.y);
}

Vector4f GetRealtimeLightmapST(const EnlightenRendererInformation& record)
{
    const Renderer* renderer =
        record.renderer != 0 ? dynamic_instanceid_cast<Renderer>(Object::IDToPointer(record.renderer)) : nullptr;
    return EnlightenSceneMapping::GetDynamicLightmapST(renderer, record);
}

int EnlightenSceneMapping::FindSceneRange(int sceneHandle) const
{
    for (size_t i = 0; i < m_SceneRanges.size(); ++i)
        if (m_SceneRanges[i].sceneHandle == sceneHandle)
            return static_cast<int>(i);
    return -1;
}

void EnlightenSceneMapping::SetSingleScene(int sceneHandle)
{
    m_SceneRanges.clear();
    // A mapping without systems gets no range, so FindSceneRange returns -1 for its scene.
    // AppendScene differs: it records a range even with count 0.
    if (!m_Systems.empty())
        m_SceneRanges.push_back({sceneHandle, 0, static_cast<int32_t>(m_Systems.size())});
}

// other must not be this mapping, since a vector can't insert a range of its own elements. Its
// scene ranges aren't copied; all its systems become one range.
void EnlightenSceneMapping::AppendScene(int sceneHandle, const EnlightenSceneMapping& other)
{
    // The old sizes serve twice: as the amount added to the appended indices and as the place
    // where the appended records begin. They must be read before the inserts. With 10 systems
    // already here, an appended systemId of 2 becomes 12.
    const size_t r = m_Renderers.size(), s = m_Systems.size(), a = m_SystemAtlases.size(),
                 t = m_TerrainChunks.size();
    m_SceneRanges.push_back({sceneHandle, int32_t(s), int32_t(other.m_Systems.size())});
    m_Renderers.insert(m_Renderers.end(), other.m_Renderers.begin(), other.m_Renderers.end());
    m_Systems.insert(m_Systems.end(), other.m_Systems.begin(), other.m_Systems.end());
    m_SystemAtlases.insert(m_SystemAtlases.end(), other.m_SystemAtlases.begin(), other.m_SystemAtlases.end());
    m_TerrainChunks.insert(m_TerrainChunks.end(), other.m_TerrainChunks.begin(), other.m_TerrainChunks.end());
    for (size_t i = r; i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId += int32_t(s);
    for (size_t i = s; i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex += uint32_t(r);
        m_Systems[i].atlasIndex += int32_t(a);
    }
    for (size_t i = a; i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId += int32_t(s);
    for (size_t i = t; i < m_TerrainChunks.size(); ++i)
        m_TerrainChunks[i].firstSystemId += int32_t(s);
    RebuildRendererMap();
}

LightmapIndexShift EnlightenSceneMapping::RemoveScene(int rangePosition)
{
    if (rangePosition < 0 || size_t(rangePosition) >= m_SceneRanges.size())
        return {};
    const SceneRange range = m_SceneRanges[size_t(rangePosition)];
    const bool wasLast = size_t(rangePosition) + 1 == m_SceneRanges.size();
    m_SceneRanges.erase(m_SceneRanges.begin() + rangePosition);
    // A read mapping is checked, so the range covers whole systems whose
    // renderers and atlases are in order; the clamps keep a bad one harmless.
    const size_t f = std::min(size_t(std::max(range.first, 0)), m_Systems.size());
    const size_t n = std::min(size_t(std::max(range.count, 0)), m_Systems.size() - f);
    if (n == 0)
        return {};
    // Both references must be used before m_Systems is erased from. The first and last system are
    // enough to find the scene's renderers and atlases, because those indices never fall along the
    // systems.
    const EnlightenSystemInformation& firstSystem = m_Systems[f];
    const EnlightenSystemInformation& lastSystem = m_Systems[f + n - 1];
    const size_t a0 = std::min(size_t(std::max(firstSystem.atlasIndex, 0)), m_SystemAtlases.size());
    // One past the last atlas. Systems on atlases 2 to 4 give a0 = 2 and a1End = 5, so three
    // atlases go.
    const size_t a1End = std::clamp(size_t(std::max(lastSystem.atlasIndex, 0)) + 1, a0, m_SystemAtlases.size());
    const size_t r0 = std::min(size_t(firstSystem.rendererIndex), m_Renderers.size());
    const size_t r1 = std::clamp(size_t(lastSystem.rendererIndex) + lastSystem.rendererSize, r0, m_Renderers.size());

    m_Renderers.erase(m_Renderers.begin() + std::ptrdiff_t(r0), m_Renderers.begin() + std::ptrdiff_t(r1));
    m_Systems.erase(m_Systems.begin() + std::ptrdiff_t(f), m_Systems.begin() + std::ptrdiff_t(f + n));
    m_SystemAtlases.erase(m_SystemAtlases.begin() + std::ptrdiff_t(a0), m_SystemAtlases.begin() + std::ptrdiff_t(a1End));
    // After the erase the later scenes' records begin at r0, f and a0, so these loops touch only
    // what followed the gap.
    for (size_t i = r0; i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId -= int32_t(n);
    for (size_t i = f; i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex -= uint32_t(r1 - r0);
        m_Systems[i].atlasIndex -= int32_t(a1End - a0);
    }
    // The erased range's place is now taken by the scene after it, so the loop starts there, not
    // one further.
    for (size_t i = size_t(rangePosition); i < m_SceneRanges.size(); ++i)
        m_SceneRanges[i].first -= int32_t(n);
    for (size_t i = a0; i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId -= int32_t(n);
    std::vector<EnlightenTerrainChunksInformation> terrains;
    for (EnlightenTerrainChunksInformation t : m_TerrainChunks)
    {
        // Terrains behind the removed systems move down, those inside go with the scene, those
        // before stay. With f = 4 and n = 3, a firstSystemId of 8 becomes 5, 5 is dropped and 2
        // remains.
        if (t.firstSystemId >= int32_t(f + n))
            t.firstSystemId -= int32_t(n);
        else if (t.firstSystemId >= int32_t(f))
            continue;
        terrains.push_back(t);
    }
    m_TerrainChunks = std::move(terrains);
    RebuildRendererMap();
    if (wasLast)
        return {};
    // The threshold uses the numbering from before the removal: with atlases 2 to 4 gone, indices
    // from 5 up move by -3.
    return {int(a1End), -int(a1End - a0)};
}

bool EnlightenSceneMapping::IsConsistent() const
{
    const int64_t rendererCount = int64_t(m_Renderers.size()), systemCount = int64_t(m_Systems.size()),
                  atlasCount = int64_t(m_SystemAtlases.size());
    // Systems in order: each takes the renderer records after the previous
    // one's and the same atlas or the next, so that a scene's records can be
    // cut out as whole runs; every record and atlas belongs to a system.
    int64_t nextRenderer = 0, lastAtlas = 0;
    for (size_t i = 0; i < m_Systems.size(); ++i)
    {
        const EnlightenSystemInformation& s = m_Systems[i];
        if (int64_t(s.rendererIndex) != nextRenderer || int64_t(s.rendererIndex) + s.rendererSize > rendererCount)
            return false;
        // The step may be 0 or 1. A first system on atlas 1 passes here, but then atlas 0 has no
        // system and the atlas loop below rejects the mapping.
        const int64_t atlasStep = int64_t(s.atlasIndex) - (i == 0 ? 0 : lastAtlas);
        if (atlasStep < 0 || atlasStep > 1 || s.atlasIndex >= atlasCount)
            return false;
        for (uint32_t r = 0; r < s.rendererSize; ++r)
            if (m_Renderers[s.rendererIndex + r].systemId != int32_t(i))
                return false;
        nextRenderer = int64_t(s.rendererIndex) + s.rendererSize;
        lastAtlas = s.atlasIndex;
    }
    // Nothing may be left over: the last system must end at the last renderer record and use the
    // last atlas.
    if (nextRenderer != rendererCount || (systemCount == 0 ? atlasCount != 0 : lastAtlas != atlasCount - 1))
        return false;
    for (size_t a = 0; a < m_SystemAtlases.size(); ++a)
    {
        const int32_t first = m_SystemAtlases[a].firstSystemId;
        if (first < 0 || first >= systemCount || m_Systems[size_t(first)].atlasIndex != int32_t(a))
            return false;
    }
    // The whole grid must fit from firstSystemId on: with 10 systems, a 3 by 2 grid may start at 4
    // at the latest. The product is taken in 64 bits so that damaged sizes can't wrap into range.
    for (const EnlightenTerrainChunksInformation& t : m_TerrainChunks)
        if (t.firstSystemId < 0 || t.numChunksInX <= 0 || t.numChunksInY <= 0 ||
            t.firstSystemId + int64_t(t.numChunksInX) * t.numChunksInY > systemCount)
            return false;
    return true;
}

void EnlightenSceneMapping::AfterTransfer(bool reading)
{
    if (reading && !IsConsistent())
    {
        // Indices that point outside the mapping: the scene keeps its
        // lightmaps but gets no realtime GI.
        ErrorString("The realtime GI scene mapping is damaged; the scene has no realtime GI.");
        // All four arrays go together, since they index one another; lookups then fail as they do
        // for a scene without mapping.
        m_Renderers.clear();
        m_Systems.clear();
        m_SystemAtlases.clear();
        m_TerrainChunks.clear();
    }
    RebuildRendererMap();
}
