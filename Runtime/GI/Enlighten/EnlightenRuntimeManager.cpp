#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Runtime/core/utility/HashFunctions.h"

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

void SetEnlightenRuntimeManager(EnlightenRuntimeManager* manager)
{
    gManager = manager;
}

EnlightenRuntimeManager::EnlightenRuntimeManager() = default;

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    if (m_UpdateManager != nullptr)
    {
        // The worker must be done with everything before the systems and
        // the buffers it reads go.
        m_UpdateManager->FlushCommands();
        m_UpdateManager->StopWorker();
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    m_Systems.clear();
    ReleaseAllAtlases();
}

void EnlightenRuntimeManager::InstallUpdateManager(Enlighten::IUpdateManager* manager)
{
    m_UpdateManager = manager;
}

bool EnlightenRuntimeManager::FindSystemData(const Hash128& dataHash, SystemData& out) const
{
    out = SystemData();
    return m_DataProvider != nullptr && m_DataProvider->find != nullptr && m_DataProvider->find(dataHash, out);
}

Hash128 EnlightenRuntimeManager::GetDataHashOfGuid(const Hash128& guid) const
{
    auto it = m_GuidToDataHash.find(guid);
    return it != m_GuidToDataHash.end() ? it->second : Hash128();
}

void EnlightenRuntimeManager::Update()
{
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
    m_UpdateManager->Update();
    UploadAtlasTextures();
    ReleaseUnusedAtlases();
}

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
