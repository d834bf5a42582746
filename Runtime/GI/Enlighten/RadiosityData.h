#pragma once
// The store of precomputed GI data: per system (keyed by its data hash) the
// kit's blocks, the normal texture and chart map read from the scene's GI
// data folder and the albedo and emissive buffers the albedo rendering
// fills; per probe set its core. Main thread only.
#include "Platform/enlighten/EnlightenData.h"
#include "Runtime/GI/Enlighten/HashedSortedSet.h"
#include "core/memory/EngineString.h"
#include "core/utility/Hash128.h"

#include <map>
#include <string_view>

class FileAccessor;

// The per-scene GI data files: the first two hex digits of the hash, "/",
// all 32, ".", the extension.
EngineString GetGIDataFileName(const Hash128& hash, std::string_view extension);
// Opens folder/name; a folder under "archive:/" falls back to "Lightmaps"
// two levels above it. Logs "Failed opening GI file: '%s'.\n" unless silent.
bool OpenGIDataFile(FileAccessor& file, const char* folder, const char* relativeName, bool silent);

// One 32-bit chart identifier per texel of a system's full-size output.
struct ChartMap
{
    uint32_t* values = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};
ChartMap* CreateChartMap(int32_t width, int32_t height);
void DestroyChartMap(ChartMap* map);
// Width and height, then (when their product is above 0) that many values;
// false on a short read or a size no system has.
bool ReadChartMap(ChartMap* map, Geo::IGeoStream& stream);

// Width, height and texels (4 bytes each) in one kit block, the texels after
// a 16-byte header.
struct RadiosityNormalTexture
{
    int32_t width;
    int32_t height;
    uint32_t* texels;
};
RadiosityNormalTexture* ReadRadiosityNormalTexture(Geo::IGeoStream& stream);
void FreeRadiosityNormalTexture(RadiosityNormalTexture* texture);

// The largest side a normal texture or chart map may claim.
constexpr int32_t kMaxGIDataTextureSide = 4096;

struct RadiosityData
{
    Enlighten::InputWorkspace* inputWorkspace = nullptr;
    Enlighten::PrecomputedVisibilityData* visibilityData = nullptr;
    Enlighten::RadSystemCore* systemCore = nullptr;
    Enlighten::TextureAlbedoWorkspaceMaterialData* albedoWorkspace = nullptr;
    RadiosityNormalTexture* normalTexture = nullptr;
    uint32_t* chartMapValues = nullptr;
    int32_t chartMapWidth = 0;
    int32_t chartMapHeight = 0;
    uint8_t* albedoBuffer = nullptr;
    uint8_t* emissiveBuffer = nullptr;

    // Allocate both buffers first when the one asked for is missing.
    uint8_t* GetAlbedoBuffer();
    uint8_t* GetEmissiveBuffer();
    uint8_t* GetAlbedoBufferIfAllocated() const { return albedoBuffer; }
    uint8_t* GetEmissiveBufferIfAllocated() const { return emissiveBuffer; }
    bool GetAlbedoSize(int32_t& width, int32_t& height) const;
    // Replaces both buffers with zeroed ones of the albedo size.
    bool AllocateAlbedoBuffers();
    // Frees every member; all are null afterwards.
    void Destroy();
};

// Readers: the hash's file of that kind in the folder, through a
// VeltoGeoStream; false (nothing stored) when it does not open or read.
bool ReadInputWorkspaceFile(const Hash128& hash, const char* folder, bool silent, Enlighten::InputWorkspace*& out);
bool ReadVisibilityDataFile(const Hash128& hash, const char* folder, bool silent,
                            Enlighten::PrecomputedVisibilityData*& out);
bool ReadAlbedoWorkspaceFile(const Hash128& hash, const char* folder, bool silent,
                             Enlighten::TextureAlbedoWorkspaceMaterialData*& out);
bool ReadRadSystemCoreFile(const Hash128& hash, const char* folder, bool silent, Enlighten::RadSystemCore*& out);
bool ReadNormalTextureFile(const Hash128& hash, const char* folder, bool silent, RadiosityNormalTexture*& out);
bool ReadChartMapFile(const Hash128& hash, const char* folder, bool silent, ChartMap*& out);
bool ReadProbeSetFile(const Hash128& hash, const char* folder, bool silent, Enlighten::RadProbeSetCore*& out);

class RadiosityDataManager
{
public:
    RadiosityDataManager() = default;
    ~RadiosityDataManager();
    RadiosityDataManager(const RadiosityDataManager&) = delete;
    RadiosityDataManager& operator=(const RadiosityDataManager&) = delete;

    bool LoadInputWorkspace(const Hash128& hash, const char* folder);
    bool LoadVisibilityData(const Hash128& hash, const char* folder);
    bool LoadAlbedoWorkspace(const Hash128& hash, const char* folder);
    // "rsc", then "rnt" and "ecm"; a failing "rnt" or "ecm" removes the
    // system's data. Success records the hash as added.
    bool LoadSystemCore(const Hash128& hash, const char* folder);
    // All six files of a system: on success the hash is recorded as added;
    // on any failure no entry is made and nothing is recorded.
    bool LoadSystemData(const Hash128& hash, const char* folder);
    bool LoadProbeSetData(const Hash128& hash, const char* folder);

    RadiosityData* FindSystemData(const Hash128& hash);
    Enlighten::RadProbeSetCore** FindProbeSetData(const Hash128& hash);
    void RemoveSystemData(const Hash128& hash);
    void RemoveProbeSetData(const Hash128& hash);
    void CommitAddedData();
    void UnloadSystemsNotIn(const HashedSortedSet<Hash128>& wanted);
    void UnloadProbeSetsNotIn(const HashedSortedSet<Hash128>& wanted);

    const HashedSortedSet<Hash128>& GetLoadedSystems() const { return m_LoadedSystems; }
    const HashedSortedSet<Hash128>& GetAddedSystems() const { return m_AddedSystems; }
    const HashedSortedSet<Hash128>& GetLoadedProbeSets() const { return m_LoadedProbeSets; }
    const HashedSortedSet<Hash128>& GetAddedProbeSets() const { return m_AddedProbeSets; }
    size_t GetSystemDataCount() const { return m_Systems.size(); }
    size_t GetProbeSetDataCount() const { return m_ProbeSets.size(); }

private:
    RadiosityData& Entry(const Hash128& hash);

    HashedSortedSet<Hash128> m_LoadedSystems;
    HashedSortedSet<Hash128> m_AddedSystems;
    std::map<Hash128, RadiosityData> m_Systems;
    HashedSortedSet<Hash128> m_LoadedProbeSets;
    HashedSortedSet<Hash128> m_AddedProbeSets;
    std::map<Hash128, Enlighten::RadProbeSetCore*> m_ProbeSets;
};

// The per-system load of a sync (LoadSystemData); logs
// "Failed loading system data for hash: 0x%s" once when any failed.
bool LoadSystemDataSequence(RadiosityDataManager& manager, const Hash128& hash, const char* folder);

namespace Enlighten
{
struct PrecomputedSystem;
}

// The data builder's side: writes a system's six files (or a probe set's
// one) under the folder, making the hash's sub-folder.
bool WriteSystemDataFiles(const char* folder, const Hash128& hash, const Enlighten::PrecomputedSystem& system);
bool WriteProbeSetDataFile(const char* folder, const Hash128& hash, const Enlighten::RadProbeSetCore& core);
