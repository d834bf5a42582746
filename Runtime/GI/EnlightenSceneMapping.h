#pragma once
// The table that ties the scene's renderers to the realtime GI systems, each
// system to its place in a realtime lightmap atlas, and terrains to the grid
// of systems covering them. The GI runtime only reads it. Main thread.
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/utility/Hash128.h"
#include "Runtime/objects/ObjectDefines.h"

#include <cstdint>
#include <utility>
#include <vector>

struct EnlightenRendererInformation
{
    InstanceID renderer = 0;
    // Scale x, y and offset x, y of the renderer's rectangle in its system.
    Vector4f dynamicLightmapSTInSystem = Vector4f(1, 1, 0, 0);
    int32_t systemId = -1;
    Hash128 instanceHash;
};

struct EnlightenSystemInformation
{
    uint32_t rendererIndex = 0;
    uint32_t rendererSize = 0;
    int32_t atlasIndex = -1;
    int32_t atlasOffsetX = 0;
    int32_t atlasOffsetY = 0;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;
};

struct EnlightenSystemAtlasInformation
{
    int32_t atlasSize = 0;
    Hash128 atlasHash;
    int32_t firstSystemId = 0;
};

struct EnlightenTerrainChunksInformation
{
    int32_t firstSystemId = 0;
    int32_t numChunksInX = 0;
    int32_t numChunksInY = 0;
};

class EnlightenSceneMapping
{
public:
    const std::vector<EnlightenRendererInformation>& GetRenderers() const { return m_Renderers; }
    const std::vector<EnlightenSystemInformation>& GetSystems() const { return m_Systems; }
    const std::vector<EnlightenSystemAtlasInformation>& GetSystemAtlases() const { return m_SystemAtlases; }
    const std::vector<EnlightenTerrainChunksInformation>& GetTerrainChunks() const { return m_TerrainChunks; }
    // Replaces the records and rebuilds the renderer map.
    void Assign(std::vector<EnlightenRendererInformation> renderers, std::vector<EnlightenSystemInformation> systems,
                std::vector<EnlightenSystemAtlasInformation> atlases,
                std::vector<EnlightenTerrainChunksInformation> terrainChunks);

    // Null (and 0) for an index outside the systems.
    const EnlightenRendererInformation* GetFirstRendererOfSystem(int systemIndex) const;
    uint32_t GetSystemRendererCount(int systemIndex) const;
    const EnlightenRendererInformation* FindRenderer(InstanceID renderer) const;
    // The zero hash for a renderer that is not mapped.
    Hash128 GetInputSystemHashOfRenderer(InstanceID renderer) const;
    void GetRadiositySystemHashes(std::vector<Hash128>& out) const;
    // The first system with that input hash, or -1 / null.
    int FindSystemIndex(const Hash128& inputSystemHash) const;
    const EnlightenSystemInformation* FindSystem(const Hash128& inputSystemHash) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlas(const EnlightenSystemInformation* system) const;
    const EnlightenSystemAtlasInformation* FindSystemAtlas(const Hash128& inputSystemHash) const;
    bool FindTerrainChunksBySystemHash(const Hash128& inputSystemHash, int& numChunksInX, int& numChunksInY) const;

private:
    void RebuildRendererMap();

    std::vector<EnlightenRendererInformation> m_Renderers;
    std::vector<EnlightenSystemInformation> m_Systems;
    std::vector<EnlightenSystemAtlasInformation> m_SystemAtlases;
    std::vector<EnlightenTerrainChunksInformation> m_TerrainChunks;
    // (renderer ID, record index), sorted by ID, one pair per ID.
    std::vector<std::pair<InstanceID, int>> m_RendererMap;
};

// Where the GI runtime finds the loaded scenes' mapping; provided by the
// lighting settings (Service<const GISceneMappingSource>). Null: no mapping.
struct GISceneMappingSource
{
    const EnlightenSceneMapping* (*get)();
};
const EnlightenSceneMapping* GetEnlightenSceneMappingForGI();
