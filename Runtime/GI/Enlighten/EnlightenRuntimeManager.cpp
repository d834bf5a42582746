/*
 * Runs the realtime GI solver from the main thread: it holds the current manager, adapts the
 * radiosity data to the store interface, and drives the solver kit's update manager through its
 * lifetime and the frame step. A scene load leads to a sync, which creates the update manager on
 * demand and hands it the loaded data. From then on each frame feeds the solver changed inputs,
 * publishes finished results and starts another step. The count of issued steps, compared with the
 * kit's completed count, decides when worker output may be read. Teardown and replacement both
 * flush the kit's commands before memory the worker uses goes away.
 */
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Runtime/GI/Enlighten/EnlightenPlatformAdapters.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "core/files/PathNameUtility.h"
#include "core/threads/ProcessorCount.h"
#include "Runtime/objects/LevelLoading.h"

#include <algorithm>
#include "core/utility/HashFunctions.h"

namespace
{
EnlightenRuntimeManager* gManager = nullptr;
} // namespace

bool HasEnlightenRuntimeManager()
{
    return gManager != nullptr;
}

EnlightenRuntimeManager* GetEnlightenRuntimeManager()
{
    return gManager;
}

// Only the pointer is stored: the previous manager is not deleted, and passing null makes
// HasEnlightenRuntimeManager() return false.
void SetEnlightenRuntimeManager(EnlightenRuntimeManager* manager)
{
    gManager = manager;
}

namespace
{
// The data files of the scenes' GI folders, through the data store.
class RadiosityDataStore final : public EnlightenRuntimeManager::IDataStore
{
public:
    explicit RadiosityDataStore(RadiosityDataManager& data) : m_Data(data) {}

    bool LoadSystemData(const Hash128& hash, const EngineString& folder) override
    {
        return m_Data.LoadSystemData(hash, folder.c_str());
    }
    bool LoadProbeSetData(const Hash128& hash, const EngineString& folder) override
    {
        return m_Data.LoadProbeSetData(hash, folder.c_str());
    }
    // Fills views into data the store keeps, so the pointers last only until that system's data is
    // removed. Fields whose source is absent are left as the caller passed them.
    bool FindSystemData(const Hash128& hash, EnlightenRuntimeManager::SystemData& out) override
    {
        RadiosityData* data = m_Data.FindSystemData(hash);
        if (data == nullptr)
            return false;
        out.core = data->systemCore;
        out.inputWorkspace = data->inputWorkspace;
        out.visibility = data->visibilityData;
        out.materialData = data->albedoWorkspace;
        // The buffer getters are called only once a core is present; without one, a freshly reset
        // result keeps null buffers and a 0 x 0 size.
        if (data->systemCore != nullptr)
        {
            out.albedo = data->GetAlbedoBuffer();
            out.emissive = data->GetEmissiveBuffer();
            if (!data->GetAlbedoSize(out.albedoWidth, out.albedoHeight))
                out.albedoWidth = out.albedoHeight = 0;
        }
        out.chartMap = data->chartMapValues;
        out.chartWidth = data->chartMapWidth;
        out.chartHeight = data->chartMapHeight;
        if (data->normalTexture != nullptr)
        {
            out.normalTexels = data->normalTexture->texels;
            out.normalWidth = data->normalTexture->width;
            out.normalHeight = data->normalTexture->height;
        }
        return true;
    }
    const Enlighten::RadProbeSetCore* FindProbeSetData(const Hash128& hash) override
    {
        // The lookup yields a pointer to the stored pointer, so both a missing entry and an entry
        // holding null come out as null.
        Enlighten::RadProbeSetCore** core = m_Data.FindProbeSetData(hash);
        return core != nullptr ? *core : nullptr;
    }
    void CommitAddedData() override { m_Data.CommitAddedData(); }
    const HashedSortedSet<Hash128>& GetLoadedSystems() const override { return m_Data.GetLoadedSystems(); }
    const HashedSortedSet<Hash128>& GetLoadedProbeSets() const override { return m_Data.GetLoadedProbeSets(); }
    void RemoveSystemData(const Hash128& hash) override { m_Data.RemoveSystemData(hash); }
    void RemoveProbeSetData(const Hash128& hash) override { m_Data.RemoveProbeSetData(hash); }

private:
    RadiosityDataManager& m_Data;
};
} // namespace

// The initialisers depend on the member order in the header: the data manager exists before the
// file store that references it, and the file store before the raw pointer to it.
EnlightenRuntimeManager::EnlightenRuntimeManager()
    : m_RadiosityData(std::make_unique<RadiosityDataManager>()),
      m_FileStore(std::make_unique<RadiosityDataStore>(*m_RadiosityData)), m_DataStore(m_FileStore.get()),
      m_ProcessorCount(GetProcessorCount()), m_TextureAllocator(std::make_unique<VeltoGPUTextureAllocator>())
{
}

void EnlightenRuntimeManager::SetDataStore(IDataStore* store)
{
    m_DataStore = store != nullptr ? store : m_FileStore.get();
}

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    // The light probes hold a pointer into m_ProbeOutput, which dies with this object, so they are
    // detached first.
    if (LightProbes* probes = GetLightProbes())
        LightProbes::SetRealtimeCoefficients(*probes, nullptr, 0);
    RemoveAllSystemsAndProbeSets(true);
    // The removal above returns without a flush when nothing was loaded. This one makes sure no
    // queued command is pending before the atlases that system outputs point into are released.
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushCommands();
    m_RerenderList.clear();
    m_SendList.clear();
    ReleaseAllAtlases();
    m_Lights.Clear();
    m_LastEnvironmentHash = Hash128();
    ReleaseUpdateManager();
}

void EnlightenRuntimeManager::ReleaseUpdateManager()
{
    if (m_UpdateManager == nullptr)
        return;
    // The worker must be done with everything before the systems and the
    // buffers it reads go.
    m_UpdateManager->FlushCommands();
    // A manager that was installed from outside is only flushed and forgotten; stopping and
    // releasing it stays with its owner.
    if (m_OwnsUpdateManager)
    {
        m_UpdateManager->StopWorker();
        m_UpdateManager->Release();
    }
    m_UpdateManager = nullptr;
    m_OwnsUpdateManager = false;
}

void EnlightenRuntimeManager::InstallUpdateManager(Enlighten::IUpdateManager* manager)
{
    m_UpdateManager = manager;
    const auto* kit = dynamic_cast<const Enlighten::BaseUpdateManager*>(manager);
    // Starting from the steps already completed makes the installed manager count as idle at once.
    // Starting from 0 would also count as idle, but would hide later running steps: with 10
    // completed, the next step would compare 10 against 1.
    m_IssuedSteps = kit != nullptr ? kit->GetCompletedSteps() : 0;
    m_OwnsUpdateManager = false;
}

void EnlightenRuntimeManager::RecreateUpdateManager()
{
    // The data stays loaded; the new manager gets every system again.
    RemoveAllSystemsAndProbeSets(false);
    ReleaseUpdateManager();
    // With the light set and environment hash emptied, the next frame's comparison finds them
    // changed and sends them to the new manager.
    m_Lights.Clear();
    m_LastEnvironmentHash = Hash128();
    m_WorkerThreadCount = CalculateWorkerThreadCount(m_ProcessorCount);
    Enlighten::UpdateManagerProperties properties;
    properties.m_GpuTextureAllocator = m_TextureAllocator.get();
    properties.m_IrradianceOutputFormat = Enlighten::kOutputFormatRgbm8;
    properties.m_CubemapOutputFormat = Enlighten::kOutputFormatRgbm8;
    properties.m_OutputFormatByteOrder = 1;
    properties.m_SolveType = 1;
    properties.m_ProbeCoefficients = 4;
    // The kit owns the thread group from here on.
    properties.m_ThreadGroup = HLRTThreadGroup::Create(m_WorkerThreadCount);
    properties.m_WorkerThreadAffinity = -1;
    m_UpdateManager = CreateHLRTManager(properties);
    // Completed steps are counted per manager. Keeping the old total would leave the issued count
    // ahead, and solver output would stay unpublished.
    m_IssuedSteps = 0;
    m_OwnsUpdateManager = m_UpdateManager != nullptr;
    UpdateSolverProperties(true);
    // ApplyLoadedData() calls back here when there is no manager, so this check also stops endless
    // recursion after a failed creation.
    if (m_UpdateManager != nullptr)
        ApplyLoadedData();
}

bool EnlightenRuntimeManager::FindSystemData(const Hash128& dataHash, SystemData& out) const
{
    // The store may leave fields untouched, so clearing first keeps pointers from an earlier
    // lookup out of the result.
    out = SystemData();
    return m_DataStore != nullptr && m_DataStore->FindSystemData(dataHash, out);
}

Hash128 EnlightenRuntimeManager::GetDataHashOfGuid(const Hash128& guid) const
{
    // An unknown GUID gives the zero hash.
    auto it = m_GuidToDataHash.find(guid);
    return it != m_GuidToDataHash.end() ? it->second : Hash128();
}

EngineString EnlightenRuntimeManager::GetSceneGIFolder(std::string_view scenePath)
{
    const EngineString gi = JoinPath(GetParentDirectory(scenePath), "GI");
    return JoinPath(gi, StripFileExtension(GetFileNameFromPath(scenePath)));
}

void EnlightenRuntimeManager::LoadSceneGI(int sceneHandle)
{
    const SceneLoadRecord* scene = FindSceneRecord(GetLevelLoadingState(), sceneHandle);
    if (scene == nullptr)
        return;
    SyncGIData(GetSceneGIFolder(scene->scenePath));
}

void EnlightenRuntimeManager::Update()
{
    if (m_UpdateManager == nullptr)
        return;
    // The CPU budget changed: the kit gets a manager with the new threads.
    if (m_OwnsUpdateManager && m_WorkerThreadCount != CalculateWorkerThreadCount(m_ProcessorCount))
        RecreateUpdateManager();
    // Recreation can fail and leave no manager, hence the second check.
    if (m_UpdateManager == nullptr)
        return;
    // A slow solver costs the main thread nothing but this query.
    if (m_UpdateManager->IsBusy())
        return;
    ProcessAlbedoRerenders();
    UpdateEnvironment();
    UpdateLights();
    UpdateSolverProperties(false);
    SendPendingAlbedo();
    // The worker writes the atlas pixels and probe values during a step:
    // they are read only in a frame that finds it idle, before the next
    // step starts. A frame that finds a step running leaves the marks for
    // a later one.
    if (IsSolverIdle())
        PublishSolverOutput();
    m_UpdateManager->Update();
    // Counted right after the start, so the next frame sees this step as outstanding until the kit
    // reports it complete.
    ++m_IssuedSteps;
    ReleaseUnusedAtlases();
}

// With 5 steps issued and 4 completed the worker may still be writing, so the answer is false; it
// turns true when the completed count reaches 5.
bool EnlightenRuntimeManager::IsSolverIdle() const
{
    const auto* kit = dynamic_cast<const Enlighten::BaseUpdateManager*>(m_UpdateManager);
    // A manager of another kind runs no steps behind the main thread.
    return kit == nullptr || kit->GetCompletedSteps() >= m_IssuedSteps;
}

void EnlightenRuntimeManager::PublishSolverOutput()
{
    UploadAtlasTextures();
    // Both buffers are always resized together, so the copy fits. They are copied rather than
    // swapped because the kit's probe sets point into the staging buffer and the light probes into
    // the output.
    if (!m_ProbeStaging.empty())
        std::copy(m_ProbeStaging.begin(), m_ProbeStaging.end(), m_ProbeOutput.begin());
}

// The GUID seeds the hash, then the type and the matching version counter are mixed in. Raising
// the albedo version from 3 to 4 changes the result for types 1 and 2 but not for 3, 4 or 7; any
// other type depends on GUID and type alone.
Hash128 EnlightenRuntimeManager::GetGIDebugTextureVersion(const Hash128& guid, int type) const
{
    uint64_t a = guid.hashData.u64[0], b = guid.hashData.u64[1];
    const int32_t t = type;
    SpookyHash::Hash128(&t, sizeof(t), &a, &b);
    if (type == kGIDebugAlbedo || type == kGIDebugEmission)
        SpookyHash::Hash128(&m_AlbedoVersion, sizeof(m_AlbedoVersion), &a, &b);
    else if (type == kGIDebugIrradiance || type == kGIDebugDirectionalIrradiance || type == kGIDebugInputLighting)
        SpookyHash::Hash128(&m_OutputVersion, sizeof(m_OutputVersion), &a, &b);
    return Hash128(a, b);
}
