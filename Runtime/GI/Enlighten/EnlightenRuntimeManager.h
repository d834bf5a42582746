#pragma once
// EnlightenRuntimeManager: the realtime GI runtime. Keeps the solver kit's
// update manager supplied with the loaded scenes' systems, probe sets,
// lights, environment and albedo, starts one solver step per frame and
// publishes the results (atlas textures for the renderers, probe values for
// the light probes). Main thread; it reaches the kit's worker only through
// queued commands and flushes before it frees memory the worker may read.
#include "Platform/enlighten/Enlighten.h"
#include "Runtime/GI/Enlighten/HashedSortedSet.h"
#include "Runtime/GI/LightProbes.h"
#include "core/math/Color.h"
#include "core/memory/EngineString.h"
#include "Runtime/objects/ObjectDefines.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class RadiosityDataManager;
class Texture2D;
class EnlightenSceneMapping;
struct EnlightenSystemInformation;

// A realtime light as the solver knows it: its hash (also its GUID in the
// kit), then its instance ID.
struct GILightKey
{
    Hash128 key;
    InstanceID instanceID = 0;
};

// A loaded system or probe set: data hash, then the kit's GUID.
struct GILoadedRecord
{
    Hash128 key;
    Hash128 guid;
};

enum GIOutputIndex : int32_t
{
    kGIOutputIrradiance = 0,
    kGIOutputDirectional = 1,
    kGIOutputCount = 5,
};

enum GIDebugTextureType : int32_t
{
    kGIDebugAlbedo = 1,
    kGIDebugEmission = 2,
    kGIDebugIrradiance = 3,
    kGIDebugDirectionalIrradiance = 4,
    kGIDebugInputLighting = 7,
};

// The textures of one realtime lightmap atlas, shared by its systems.
struct AtlasTextures
{
    // [0] irradiance, [1] directional irradiance, [2] directionality.
    InstanceID textures[3] = {0, 0, 0};
    std::atomic<uint8_t> needsUpload[3] = {0, 0, 0};
    // System outputs pointing into this atlas; changed by the kit's threads.
    std::atomic<int32_t> userCount{0};

    // Refused (with an error) while in use.
    void Release();
};

// A system whose outputs the kit writes straight into atlas texture pixels.
class AtlasedSystem : public Enlighten::CpuSystem
{
public:
    AtlasedSystem();
    ~AtlasedSystem() override;

    void* AllocateOutput(Enlighten::IGpuTextureAllocator* allocator, int32_t outputIndex,
                         int32_t outputFormat) override;
    void* GetOutputPointer(int32_t outputIndex) const override;
    int32_t GetOutputRowBytes(int32_t outputIndex) const override;
    void SetOutputUpdated(int32_t outputIndex, bool updated) override;
    void CommitOutputs() override;

    AtlasTextures* GetAtlas() const { return m_Atlas; }

private:
    AtlasTextures* m_Atlas = nullptr;
    uint8_t* m_Outputs[kGIOutputCount] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    int32_t m_OutputRowBytes[kGIOutputCount] = {0, 0, 0, 0, 0};
};

// The factory the kit's update manager makes its systems with.
Enlighten::CpuSystem* CreateAtlasedSystem();

class EnlightenRuntimeManager
{
public:
    EnlightenRuntimeManager();
    ~EnlightenRuntimeManager();
    EnlightenRuntimeManager(const EnlightenRuntimeManager&) = delete;
    EnlightenRuntimeManager& operator=(const EnlightenRuntimeManager&) = delete;

    // The kit's update manager (owned once installed); null until the first
    // sync. Tests install one of their own.
    Enlighten::IUpdateManager* GetUpdateManager() const { return m_UpdateManager; }
    // Not owned: the frame step then keeps it whatever the CPU budget says.
    void InstallUpdateManager(Enlighten::IUpdateManager* manager);
    // A new kit manager with the thread count the CPU budget asks for; the
    // lights and the environment are sent to it again.
    void RecreateUpdateManager();
    int32_t GetWorkerThreadCount() const { return m_WorkerThreadCount; }

    // The scene's GI folder: "GI" beside the scene file, then the scene's
    // name; Levels/Forest.scene gives Levels/GI/Forest.
    static EngineString GetSceneGIFolder(std::string_view scenePath);
    void LoadSceneGI(int sceneHandle);
    void SyncGIData(const EngineString& folder);
    // Adds what the wanted data hashes gain and removes what they lose;
    // with unload, the removed data is freed after the kit let go of it.
    void SyncSystems(const HashedSortedSet<Hash128>& wanted, bool unload);
    void SyncProbeSets(const HashedSortedSet<Hash128>& wanted, bool unload);
    void RemoveAllSystemsAndProbeSets(bool unload);
    const HashedSortedSet<GILoadedRecord>& GetLoadedSystems() const { return m_LoadedSystems; }
    const HashedSortedSet<GILoadedRecord>& GetLoadedProbeSets() const { return m_LoadedProbeSets; }
    // One 12-float record per light probe, written by the kit's worker.
    const std::vector<LightProbeRealtimeCoefficients>& GetProbeOutput() const { return m_ProbeOutput; }
    const EngineString& GetLastSyncedFolder() const { return m_LastSyncedFolder; }

    // The frame step: skipped without an update manager and while the kit
    // is busy.
    void Update();

    // Solver settings, lights, environment and albedo (each frame step).
    void UpdateSolverProperties(bool force);
    const Enlighten::UpdateManagerWorkerProperties& GetWorkerProperties() const { return m_WorkerProperties; }
    void UpdateLights();
    void ApplyLightChanges(const std::vector<GILightKey>& added, const std::vector<GILightKey>& removed);
    const HashedSortedSet<GILightKey>& GetLightSet() const { return m_Lights; }
    const float* GetLightFalloffTable();
    void UpdateEnvironment();
    const Hash128& GetLastEnvironmentHash() const { return m_LastEnvironmentHash; }
    void ProcessAlbedoRerenders();
    bool RerenderSystemAlbedo(const Hash128& guid);
    bool RenderSystemAlbedoAndEmission(const Hash128& guid, bool renderEmission, bool includeBakedEmission);
    bool SendAlbedoData(const Hash128& guid);
    void SendPendingAlbedo();
    const std::vector<Hash128>& GetRerenderList() const { return m_RerenderList; }
    const std::vector<Hash128>& GetSendList() const { return m_SendList; }
    void AddToRerenderList(const Hash128& guid) { InsertSortedUnique(m_RerenderList, guid); }
    void AddToSendList(const Hash128& guid) { InsertSortedUnique(m_SendList, guid); }

    // The precomputed data of a system, as the data store holds it.
    struct SystemData
    {
        const Enlighten::RadSystemCore* core = nullptr;
        const Enlighten::InputWorkspace* inputWorkspace = nullptr;
        const Enlighten::PrecomputedVisibilityData* visibility = nullptr;
        const Enlighten::TextureAlbedoWorkspaceMaterialData* materialData = nullptr;
        // Allocated by the store on first use; the kit reads them.
        uint8_t* albedo = nullptr;
        uint8_t* emissive = nullptr;
        int32_t albedoWidth = 0;
        int32_t albedoHeight = 0;
        const uint32_t* chartMap = nullptr;
        int32_t chartWidth = 0;
        int32_t chartHeight = 0;
        // The precomputed normal texture (width x height 4-byte texels).
        const uint32_t* normalTexels = nullptr;
        int32_t normalWidth = 0;
        int32_t normalHeight = 0;
    };
    // The store of precomputed data the manager drives (loads, commits,
    // unloads); the kit reads what it holds.
    class IDataStore
    {
    public:
        virtual ~IDataStore() = default;
        // The per-system load sequence; false when any part failed.
        virtual bool LoadSystemData(const Hash128& dataHash, const EngineString& folder) = 0;
        virtual bool LoadProbeSetData(const Hash128& dataHash, const EngineString& folder) = 0;
        // False when nothing is loaded for the hash.
        virtual bool FindSystemData(const Hash128& dataHash, SystemData& out) = 0;
        virtual const Enlighten::RadProbeSetCore* FindProbeSetData(const Hash128& dataHash) = 0;
        virtual void CommitAddedData() = 0;
        virtual const HashedSortedSet<Hash128>& GetLoadedSystems() const = 0;
        virtual const HashedSortedSet<Hash128>& GetLoadedProbeSets() const = 0;
        virtual void RemoveSystemData(const Hash128& dataHash) = 0;
        virtual void RemoveProbeSetData(const Hash128& dataHash) = 0;
    };
    // The manager's own store over the data files is the default; null
    // gives it back.
    void SetDataStore(IDataStore* store);
    RadiosityDataManager& GetRadiosityDataManager() { return *m_RadiosityData; }
    bool FindSystemData(const Hash128& dataHash, SystemData& out) const;
    void MapGuidToDataHash(const Hash128& guid, const Hash128& dataHash) { m_GuidToDataHash[guid] = dataHash; }
    Hash128 GetDataHashOfGuid(const Hash128& guid) const;

    bool UpdateRendererEmissionInAlbedoData(const Hash128& rendererInstanceHash, const SystemData& data,
                                            const ColorRGBA& colour);
    bool SetRendererEmissiveColor(InstanceID renderer, const ColorRGBA& colour);
    bool UpdateRendererAlbedo(InstanceID renderer);
    void UpdateAllAlbedos();

    // Atlases (the kit calls the first two from its threads).
    int32_t GetAtlasRowBytes(const Hash128& guid) const;
    uint8_t* AllocateAtlasOutput(const Hash128& guid, AtlasTextures*& atlas, int32_t outputIndex);
    Texture2D* GetAtlasTexture(const Hash128& dataHash, int textureIndex) const;
    const AtlasTextures* FindAtlas(const Hash128& atlasHash) const;
    size_t GetAtlasCount() const { return m_Atlases.size(); }
    void PublishAtlasTextures();
    // Uploads the marked atlas textures; called by the frame step only
    // while no solver step runs, so the worker is not writing their pixels.
    void UploadAtlasTextures();
    void ReleaseUnusedAtlases();
    void ReleaseAllAtlases();
    // The system objects the kit made, by GUID.
    void MapSystem(const Hash128& guid, AtlasedSystem* system) { m_Systems.emplace(guid, system); }
    void UnmapSystem(const Hash128& guid) { m_Systems.erase(guid); }
    void AddLoadedSystem(const Hash128& dataHash, const Hash128& guid) { m_LoadedSystems.Add({dataHash, guid}); }

    int32_t GetAlbedoVersion() const { return m_AlbedoVersion; }
    int32_t GetOutputVersion() const { return m_OutputVersion; }
    Hash128 GetGIDebugTextureVersion(const Hash128& guid, int type) const;
    // A new texture of one system's albedo, emission, irradiance,
    // directional irradiance or input lighting (types 1, 2, 3, 4, 7; 0
    // counts as 3); null for other types and unknown systems. The caller
    // owns it.
    Texture2D* CreateGIDebugTexture(const Hash128& guid, int type);
    bool GetGIDebugTextureSize(const Hash128& guid, int type, int& width, int& height);
    // 4 bytes per texel; texelCount is the destination's size.
    bool GetGIDebugTexturePixels(const Hash128& guid, int type, uint8_t* destination, size_t texelCount);
    // The lit colour of each of the system's input points, copied from the
    // worker's current input lighting.
    bool GetInputLightingPoints(const Hash128& guid, std::vector<ColorRGBA>& colours);

private:
    void ReleaseUpdateManager();
    void ApplyLoadedData();
    void AddSystem(const Hash128& dataHash);
    bool AddProbeSet(const Hash128& dataHash, const Enlighten::RadProbeSetCore& core);
    void ResizeProbeOutputBuffer(size_t count);
    // No solver step is running, so nothing the worker writes is written.
    bool IsSolverIdle() const;
    void PublishSolverOutput();

    // Pending work: sorted GUIDs.
    std::vector<Hash128> m_RerenderList;
    std::vector<Hash128> m_SendList;
    int32_t m_AlbedoVersion = 0;
    int32_t m_OutputVersion = 0;
    std::unique_ptr<RadiosityDataManager> m_RadiosityData;
    std::unique_ptr<IDataStore> m_FileStore;
    IDataStore* m_DataStore = nullptr;
    Enlighten::IUpdateManager* m_UpdateManager = nullptr;
    bool m_OwnsUpdateManager = false;
    int32_t m_WorkerThreadCount = 1;
    int32_t m_ProcessorCount = 1;
    // Handed to the kit with every update manager.
    std::unique_ptr<Enlighten::IGpuTextureAllocator> m_TextureAllocator;
    Enlighten::UpdateManagerWorkerProperties m_WorkerProperties;
    std::map<Hash128, Hash128> m_GuidToDataHash;
    // The kit owns the systems.
    std::map<Hash128, AtlasedSystem*> m_Systems;
    std::map<Hash128, std::unique_ptr<AtlasTextures>> m_Atlases;
    HashedSortedSet<GILightKey> m_Lights;
    HashedSortedSet<GILoadedRecord> m_LoadedSystems;
    HashedSortedSet<GILoadedRecord> m_LoadedProbeSets;
    std::map<Hash128, Enlighten::BaseProbeSet*> m_ProbeSets;
    std::vector<LightProbeRealtimeCoefficients> m_ProbeOutput;
    // What the kit's worker writes; copied to the output while it is idle.
    std::vector<LightProbeRealtimeCoefficients> m_ProbeStaging;
    // Solver steps started on the current update manager.
    uint64_t m_IssuedSteps = 0;
    Hash128 m_LastEnvironmentHash;
    EngineString m_LastSyncedFolder;
    int32_t m_EnvironmentResolution = 8;
    std::vector<float> m_EnvironmentBuffer;
    Hash128 m_EnvironmentGuid = Hash128(0, 8);
    std::unique_ptr<float[]> m_LightFalloffTable;
};

bool HasEnlightenRuntimeManager();
EnlightenRuntimeManager* GetEnlightenRuntimeManager();
// The module's one manager (start-up); tests may install their own.
void SetEnlightenRuntimeManager(EnlightenRuntimeManager* manager);

// GeoGuid and Hash128 name the same two words.
inline Geo::GeoGuid ToGeoGuid(const Hash128& h)
{
    return Geo::GeoGuid{h.hashData.u64[0], h.hashData.u64[1]};
}
inline Hash128 ToHash128(const Geo::GeoGuid& g)
{
    return Hash128(g.A, g.B);
}
