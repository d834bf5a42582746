#pragma once
// The table that ties the scene's renderers to the realtime GI systems, each
// system to its place in a realtime lightmap atlas, and terrains to the grid
// of systems covering them. Baked offline and stored in the lighting
// settings, which append and remove whole scenes; the GI runtime only reads
// it. Main thread.
#include "core/math/Vector4.h"
#include "core/utility/Hash128.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/ObjectDefines.h"
#include "Runtime/objects/PPtr.h"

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
    static const char* GetTypeString() { return "EnlightenRendererInformation"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        PPtr<Object> reference = PPtr<Object>::FromInstanceID(renderer);
        transfer.Transfer(reference, "renderer");
        renderer = reference.GetInstanceID();
        transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem", 0x200000);
        transfer.Transfer(systemId, "systemId");
        transfer.Transfer(instanceHash, "instanceHash");
    }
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
    static const char* GetTypeString() { return "EnlightenSystemInformation"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rendererIndex, "rendererIndex");
        transfer.Transfer(rendererSize, "rendererSize");
        transfer.Transfer(atlasIndex, "atlasIndex");
        transfer.Transfer(atlasOffsetX, "atlasOffsetX");
        transfer.Transfer(atlasOffsetY, "atlasOffsetY");
        transfer.Transfer(inputSystemHash, "inputSystemHash");
        transfer.Transfer(radiositySystemHash, "radiositySystemHash");
    }
};

struct EnlightenSystemAtlasInformation
{
    int32_t atlasSize = 0;
    Hash128 atlasHash;
    int32_t firstSystemId = 0;
    static const char* GetTypeString() { return "EnlightenSystemAtlasInformation"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(atlasSize, "atlasSize");
        transfer.Transfer(atlasHash, "atlasHash");
        transfer.Transfer(firstSystemId, "firstSystemId");
    }
};

struct EnlightenTerrainChunksInformation
{
    int32_t firstSystemId = 0;
    int32_t numChunksInX = 0;
    int32_t numChunksInY = 0;
    static const char* GetTypeString() { return "EnlightenTerrainChunksInformation"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstSystemId, "firstSystemId");
        transfer.Transfer(numChunksInX, "numChunksInX");
        transfer.Transfer(numChunksInY, "numChunksInY");
    }
};

// Which lightmaps or GI systems belong to which loaded scene.
struct SceneRange
{
    int32_t sceneHandle = 0;
    int32_t first = 0;
    int32_t count = 0;
    friend bool operator==(const SceneRange&, const SceneRange&) = default;
};

// Which renderer lightmap indices move after a scene left: those at or
// above threshold, by shift (negative). No shift: shift 0.
struct LightmapIndexShift
{
    int threshold = 0;
    int shift = 0;
};

class BaseRenderer;

class EnlightenSceneMapping
{
public:
    static const char* GetTypeString() { return "EnlightenSceneMapping"; }
    // The scene ranges and the renderer map are not stored; the map is
    // rebuilt after every read.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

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
    // The first terrain record whose first system's first renderer is the
    // terrain; outputs untouched when none.
    bool FindTerrainChunks(InstanceID terrainRenderer, int& firstSystem, int& numChunksInX, int& numChunksInY) const;
    // Scale and offset of the chunk whose system has the hash, inside the
    // terrain's grid.
    bool GetTerrainChunkST(InstanceID terrainRenderer, const Hash128& inputSystemHash, Vector4f& st) const;
    // The record's rectangle, corrected by a statically batched renderer's
    // own realtime lightmap scale and offset.
    static Vector4f GetDynamicLightmapST(const BaseRenderer* renderer, const EnlightenRendererInformation& record);

    const std::vector<SceneRange>& GetSceneRanges() const { return m_SceneRanges; }
    int FindSceneRange(int sceneHandle) const;
    void SetSingleScene(int sceneHandle);
    // Appends other's records as the scene's, every cross-index moved past
    // the records already here.
    void AppendScene(int sceneHandle, const EnlightenSceneMapping& other);
    // Removes the scene of that range position with its renderers, systems,
    // atlases and terrain records; the shift for realtime lightmap indices
    // of the scenes after it (no shift when it was the last).
    LightmapIndexShift RemoveScene(int rangePosition);

    // Every cross-index inside the arrays; systems own consecutive runs of
    // renderer records and atlases, in order and without gaps; terrain
    // grids lie inside the systems.
    bool IsConsistent() const;

private:
    void RebuildRendererMap();
    // A damaged read leaves the mapping empty with one error; reads and the
    // reference remap may both change the IDs, so the map is rebuilt.
    void AfterTransfer(bool reading);

    std::vector<EnlightenRendererInformation> m_Renderers;
    std::vector<EnlightenSystemInformation> m_Systems;
    std::vector<EnlightenSystemAtlasInformation> m_SystemAtlases;
    std::vector<EnlightenTerrainChunksInformation> m_TerrainChunks;
    std::vector<SceneRange> m_SceneRanges;
    // (renderer ID, record index), sorted by ID, one pair per ID.
    std::vector<std::pair<InstanceID, int>> m_RendererMap;
};

// Where the GI runtime finds the loaded scenes' mapping: an installed source
// (Service<const GISceneMappingSource>, a test's own), else the active
// lighting settings' mapping. Null: no mapping.
struct GISceneMappingSource
{
    const EnlightenSceneMapping* (*get)();
};
const EnlightenSceneMapping* GetEnlightenSceneMappingForGI();

// The record's realtime lightmap scale-offset in its system as its live
// renderer applies it (GetDynamicLightmapST): a renderer that is gone or
// not statically batched takes the record's rectangle as stored.
Vector4f GetRealtimeLightmapST(const EnlightenRendererInformation& record);

template <class TransferFunction> void EnlightenSceneMapping::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Renderers, "m_Renderers");
    transfer.Transfer(m_Systems, "m_Systems");
    transfer.Transfer(m_SystemAtlases, "m_SystemAtlases");
    transfer.Transfer(m_TerrainChunks, "m_TerrainChunks");
    AfterTransfer(transfer.IsReading());
}
