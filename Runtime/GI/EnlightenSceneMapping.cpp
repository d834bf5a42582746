#include "Runtime/GI/EnlightenSceneMapping.h"

#include "Runtime/core/base/Service.h"

#include <algorithm>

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

void EnlightenSceneMapping::RebuildRendererMap()
{
    m_RendererMap.clear();
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererMap.emplace_back(m_Renderers[i].renderer, static_cast<int>(i));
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
    return source != nullptr && source->get != nullptr ? source->get() : nullptr;
}
