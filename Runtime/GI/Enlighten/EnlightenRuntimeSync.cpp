// Bringing the solver in line with the loaded scenes: the wanted systems and
// probe sets come from the scene mapping and the light probes; missing data
// is loaded, and the kit gains and loses systems and probe sets by the
// difference of two hashed sets.
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Runtime/GI/EnlightenSceneMapping.h"
#include "core/log/Assert.h"
#include "core/utility/StringUtility.h"

void EnlightenRuntimeManager::SyncGIData(const EngineString& folder)
{
    m_LastSyncedFolder = folder;
    LightProbes* probes = GetLightProbes();
    const EnlightenSceneMapping* mapping = GetEnlightenSceneMappingForGI();
    HashedSortedSet<Hash128> wantedSystems;
    if (mapping != nullptr)
        for (const EnlightenSystemInformation& system : mapping->GetSystems())
            wantedSystems.Add(system.radiositySystemHash);
    HashedSortedSet<Hash128> wantedProbeSets;
    if (probes != nullptr)
    {
        for (const ProbeSetEntry& set : probes->probeSets)
            wantedProbeSets.Add(set.hash);
        LightProbes::RebuildProbeSetIndex(*probes);
    }
    if (m_DataStore != nullptr)
    {
        SystemData data;
        for (const Hash128& hash : wantedSystems.Elements())
            if (!m_DataStore->FindSystemData(hash, data) && !m_DataStore->LoadSystemData(hash, folder))
                ErrorString(FormatString("Failed loading system data for hash: 0x%s", Hash128ToHex(hash).c_str()));
        for (const Hash128& hash : wantedProbeSets.Elements())
            if (m_DataStore->FindProbeSetData(hash) == nullptr)
                m_DataStore->LoadProbeSetData(hash, folder);
    }
    const size_t probeCount = probes != nullptr ? probes->positions.size() : 0;
    if (probeCount != m_ProbeOutput.size() ||
        (m_DataStore != nullptr && wantedProbeSets.GetHash() != m_DataStore->GetLoadedProbeSets().GetHash()))
        ResizeProbeOutputBuffer(probeCount);
    if (m_DataStore != nullptr)
        m_DataStore->CommitAddedData();
    // The kit lets go of unwanted systems (and their data is freed after a
    // flush) before anything else unloads data it may still read.
    ApplyLoadedData();
    if (m_DataStore != nullptr)
    {
        std::vector<Hash128> stale;
        for (const Hash128& hash : m_DataStore->GetLoadedSystems().Elements())
            if (!wantedSystems.Contains(hash))
                stale.push_back(hash);
        for (const Hash128& hash : stale)
            m_DataStore->RemoveSystemData(hash);
        stale.clear();
        for (const Hash128& hash : m_DataStore->GetLoadedProbeSets().Elements())
            if (!wantedProbeSets.Contains(hash))
                stale.push_back(hash);
        for (const Hash128& hash : stale)
            m_DataStore->RemoveProbeSetData(hash);
    }
    if (probes != nullptr)
        LightProbes::SetRealtimeCoefficients(*probes, m_ProbeOutput.data(), static_cast<int>(m_ProbeOutput.size()));
    // The next frame step sends or removes the environment again.
    m_LastEnvironmentHash = Hash128(~0ull, ~0ull);
    PublishAtlasTextures();
}

void EnlightenRuntimeManager::ResizeProbeOutputBuffer(size_t count)
{
    // Every probe set in the kit writes into the old buffer: they leave the
    // kit now and come back with the new buffer when the loaded data is
    // applied.
    SyncProbeSets(HashedSortedSet<Hash128>(), false);
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushCommands();
    // A probe set keeps a pointer into the buffer; the light probes are
    // detached until the sync hands them the new one.
    if (LightProbes* probes = GetLightProbes())
        LightProbes::SetRealtimeCoefficients(*probes, nullptr, 0);
    m_ProbeOutput.assign(count, LightProbeRealtimeCoefficients{});
    m_ProbeStaging.assign(count, LightProbeRealtimeCoefficients{});
}

void EnlightenRuntimeManager::ApplyLoadedData()
{
    if (m_UpdateManager == nullptr)
    {
        RecreateUpdateManager();
        return; // which applies the loaded data itself
    }
    // Only data still wanted stays in the kit: the store's loaded hashes
    // that the current scenes map.
    HashedSortedSet<Hash128> systems, probeSets;
    if (m_DataStore != nullptr)
    {
        const EnlightenSceneMapping* mapping = GetEnlightenSceneMappingForGI();
        for (const Hash128& hash : m_DataStore->GetLoadedSystems().Elements())
        {
            bool mapped = false;
            if (mapping != nullptr)
                for (const EnlightenSystemInformation& system : mapping->GetSystems())
                    mapped = mapped || system.radiositySystemHash == hash;
            if (mapped)
                systems.Add(hash);
        }
        const LightProbes* probes = GetLightProbes();
        for (const Hash128& hash : m_DataStore->GetLoadedProbeSets().Elements())
            if (probes != nullptr && LightProbes::FindProbeSetOffset(*probes, hash) >= 0)
                probeSets.Add(hash);
    }
    SyncSystems(systems, true);
    SyncProbeSets(probeSets, true);
}

void EnlightenRuntimeManager::RemoveAllSystemsAndProbeSets(bool unload)
{
    SyncSystems(HashedSortedSet<Hash128>(), unload);
    SyncProbeSets(HashedSortedSet<Hash128>(), unload);
}

void EnlightenRuntimeManager::SyncSystems(const HashedSortedSet<Hash128>& wanted, bool unload)
{
    std::vector<Hash128> added;
    std::vector<GILoadedRecord> removed;
    if (ComputeSetDifference(m_LoadedSystems, wanted, added, removed) == 0)
        return;
    for (const GILoadedRecord& record : removed)
    {
        if (m_UpdateManager != nullptr)
            m_UpdateManager->EnqueueRemoveSystem({ToGeoGuid(record.guid), 0});
        m_GuidToDataHash.erase(record.guid);
        m_Systems.erase(record.guid);
        m_LoadedSystems.Remove(record.key);
    }
    for (const Hash128& hash : added)
        AddSystem(hash);
    if (m_UpdateManager != nullptr)
        m_UpdateManager->EnqueueSetUpdateCounters(-1);
    if (!unload || m_DataStore == nullptr || removed.empty())
        return;
    // The kit must be done with the data before it is freed: one flush runs
    // every removal queued above.
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushCommands();
    for (const GILoadedRecord& record : removed)
        m_DataStore->RemoveSystemData(record.key);
}

void EnlightenRuntimeManager::AddSystem(const Hash128& dataHash)
{
    SystemData data;
    if (m_UpdateManager == nullptr || !FindSystemData(dataHash, data) || data.core == nullptr)
        return;
    const Hash128 guid = ToHash128(data.core->m_SystemId);
    // The system's outputs are placed while it is allocated, by its GUID.
    const bool wasMapped = m_GuidToDataHash.count(guid) != 0;
    m_GuidToDataHash[guid] = dataHash;
    Enlighten::BaseSystem* system =
        m_UpdateManager->AllocateSystem(data.core, data.inputWorkspace, data.visibility, 1);
    if (system == nullptr && !wasMapped)
        m_GuidToDataHash.erase(guid);
    VELTO_FAIL_IF(system == nullptr, "Error adding system: Failed to allocate system.");
    const bool added = m_UpdateManager->EnqueueAddSystem(system);
    if (!added)
    {
        if (!wasMapped)
            m_GuidToDataHash.erase(guid);
        // The kit owns a system only once it accepted it.
        system->Release();
        m_UpdateManager->EnqueueRemoveSystem({ToGeoGuid(guid), 0});
    }
    VELTO_FAIL_IF(!added, "Error adding system: Failed to add system to manager.");
    m_UpdateManager->EnqueueSetSystemParameter(ToGeoGuid(guid), &Enlighten::BaseSystem::SetEnvironmentGuid,
                                               ToGeoGuid(m_EnvironmentGuid));
    m_LoadedSystems.Add({dataHash, guid});
    m_Systems.emplace(guid, dynamic_cast<AtlasedSystem*>(system));
    AddToRerenderList(guid);
}

void EnlightenRuntimeManager::SyncProbeSets(const HashedSortedSet<Hash128>& wanted, bool unload)
{
    std::vector<Hash128> added;
    std::vector<GILoadedRecord> removed;
    if (ComputeSetDifference(m_LoadedProbeSets, wanted, added, removed) == 0)
        return;
    for (const GILoadedRecord& record : removed)
    {
        if (m_UpdateManager != nullptr)
            m_UpdateManager->EnqueueRemoveProbeSet({ToGeoGuid(record.guid), 0});
        m_GuidToDataHash.erase(record.guid);
        m_ProbeSets.erase(record.guid);
        m_LoadedProbeSets.Remove(record.key);
    }
    for (const Hash128& hash : added)
    {
        const Enlighten::RadProbeSetCore* core = m_DataStore != nullptr ? m_DataStore->FindProbeSetData(hash) : nullptr;
        if (core != nullptr && AddProbeSet(hash, *core))
            m_LoadedProbeSets.Add({hash, ToHash128(core->m_ProbeSetId)});
    }
    if (m_UpdateManager != nullptr)
        m_UpdateManager->EnqueueSetUpdateCounters(-1);
    if (!unload || m_DataStore == nullptr || removed.empty())
        return;
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushCommands();
    for (const GILoadedRecord& record : removed)
        m_DataStore->RemoveProbeSetData(record.key);
}

bool EnlightenRuntimeManager::AddProbeSet(const Hash128& dataHash, const Enlighten::RadProbeSetCore& core)
{
    const LightProbes* probes = GetLightProbes();
    const int first = probes != nullptr ? LightProbes::FindProbeSetOffset(*probes, dataHash) : -1;
    if (first < 0 || m_UpdateManager == nullptr)
        return false;
    // The kit writes 12 floats per probe from there on its worker.
    VELTO_FAIL_IF_V(size_t(first) + size_t(std::max(core.m_NumProbes, 0)) > m_ProbeStaging.size(),
                    "GI probe set does not fit the light probes.", false);
    float* output = m_ProbeStaging[size_t(first)].values;
    Enlighten::BaseProbeSet* set = m_UpdateManager->AllocateProbeSet(&core, nullptr, 0, 4, output);
    VELTO_FAIL_IF_V(set == nullptr, "Error adding probe set: Failed to allocate probe set.", false);
    const bool added = m_UpdateManager->EnqueueAddProbeSet(set);
    if (!added)
        set->Release();
    VELTO_FAIL_IF_V(!added, "Error adding probe set: Failed to add probe set to manager.", false);
    const Hash128 guid = ToHash128(core.m_ProbeSetId);
    m_UpdateManager->EnqueueSetProbeSetParameter(ToGeoGuid(guid), &Enlighten::BaseProbeSet::SetEnvironmentGuid,
                                                 ToGeoGuid(m_EnvironmentGuid));
    m_ProbeSets[guid] = set;
    m_GuidToDataHash[guid] = dataHash;
    return true;
}
