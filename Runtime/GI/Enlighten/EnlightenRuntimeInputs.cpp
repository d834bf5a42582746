// The frame step's inputs: solver settings, lights, environment, albedo and
// emission, each resent only when its hash or values changed.
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Runtime/GI/Enlighten/GIEnvironment.h"
#include "Runtime/GI/Enlighten/GILightConversion.h"
#include "Runtime/GI/Enlighten/MetaPassRendering.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/Light.h"
#include "Runtime/GI/RenderSettings.h"
#include "core/log/LogAssert.h"
#include "core/math/ColorSpace.h"
#include "core/utility/HashFunctions.h"

#include <cstring>

// Compares the scene's current GI inputs with what was last sent and queues the differences on the
// update manager. Settings, lights and the environment are checked by value or hash. Material
// changes pass through two lists instead: ProcessAlbedoRerenders redraws the systems on the
// rerender list and moves them to the send list, which SendPendingAlbedo empties, so running them
// in that order sends a change in the same pass. A changed emission colour skips the redraw, being
// patched into the system's buffer and put on the send list directly. The update manager may be
// null, and is tested before anything is queued.
void EnlightenRuntimeManager::UpdateSolverProperties(bool force)
{
    const GISettings gi = GetCurrentGISettings();
    Enlighten::UpdateManagerWorkerProperties& p = m_WorkerProperties;
    if (!force && p.m_UpdateLimit == 2 && p.m_BounceScale == gi.m_BounceScale &&
        p.m_IndirectOutputScale == gi.m_IndirectOutputScale &&
        p.m_TemporalCoherenceThreshold == gi.m_TemporalCoherenceThreshold)
        return;
    p.m_UpdateLimit = 2;
    p.m_IndirectOutputScale = gi.m_IndirectOutputScale;
    p.m_BounceScale = gi.m_BounceScale;
    p.m_TemporalCoherenceThreshold = gi.m_TemporalCoherenceThreshold;
    p.m_Reserved1 = 0.2f;
    p.m_Flags[0] = 0;
    p.m_Flags[5] = 0;
    if (m_UpdateManager == nullptr)
        return;
    m_UpdateManager->SetWorkerProperties(p);
    m_UpdateManager->EnqueueSetUpdateCounters(-1);
}

// A light's key includes a hash of its state, so an edited light shows up as one removed key and
// one added key. No separate path for changed lights is needed.
void EnlightenRuntimeManager::UpdateLights()
{
    std::vector<Light*> lights;
    CollectGILights(lights, GetLightModeMask(GetCurrentGISettings()));
    HashedSortedSet<GILightKey> wanted;
    for (Light* light : lights)
        wanted.Add({ComputeLightHash(*light), light->GetInstanceID()});
    std::vector<GILightKey> added, removed;
    if (ComputeSetDifference(m_Lights, wanted, added, removed) != 0)
        ApplyLightChanges(added, removed);
}

void EnlightenRuntimeManager::ApplyLightChanges(const std::vector<GILightKey>& added,
                                                const std::vector<GILightKey>& removed)
{
    // The light's GUID on the worker is its hash, so the old state has to be removed by the old
    // key; sending the new state would not replace it.
    for (const GILightKey& key : removed)
    {
        if (m_UpdateManager != nullptr)
            m_UpdateManager->EnqueueRemoveLight(ToGeoGuid(key.key));
        m_Lights.Remove(key.key);
    }
    for (const GILightKey& key : added)
    {
        // A light that cannot be converted stays in the set, so it is not
        // tried again until its hash changes.
        m_Lights.Add(key);
        // The key holds an instance id and not a pointer, so the light is looked up again and may
        // be gone.
        Light* light = FindLightForGI(key.instanceID);
        if (light == nullptr)
            continue;
        Enlighten::InputLight record;
        if (ConvertLightToInputLight(*light, record, GetLightFalloffTable()) && m_UpdateManager != nullptr)
            m_UpdateManager->EnqueueUpdateLight(ToGeoGuid(key.key), record, 1, 0, 0, 1);
    }
}

// Builds the 16-entry table on first use and keeps it. The pointer remains owned by the manager
// and must not be freed by the caller.
const float* EnlightenRuntimeManager::GetLightFalloffTable()
{
    if (m_LightFalloffTable == nullptr)
    {
        m_LightFalloffTable = std::make_unique<float[]>(16);
        BuildLightFalloffTable(m_LightFalloffTable.get());
    }
    return m_LightFalloffTable.get();
}

void EnlightenRuntimeManager::UpdateEnvironment()
{
    RenderSettings* render = GetRenderSettingsPointer();
    const Hash128 h = GetEnvironmentHash(GetCurrentGISettings(), render);
    if (h == m_LastEnvironmentHash)
        return;
    // Returns before the hash is stored, so the change is still pending when a manager exists.
    if (m_UpdateManager == nullptr)
        return;
    const Geo::GeoGuid guid = ToGeoGuid(m_EnvironmentGuid);
    // A default hash means that there is no environment, and the one sent earlier is removed.
    if (h != Hash128())
    {
        const size_t floats = size_t(GIEnvironmentBufferSize(m_EnvironmentResolution)) / sizeof(float);
        // The worker reads the buffer when its command runs: a command given
        // it earlier has run before the buffer is written again (the
        // environment changes seldom; two changes a frame apart raced).
        if (!m_EnvironmentBuffer.empty())
            m_UpdateManager->FlushCommands();
        // Resizing may reallocate the memory that a queued command points to, so this too depends
        // on the flush above.
        if (m_EnvironmentBuffer.size() != floats)
            m_EnvironmentBuffer.assign(floats, 0.0f);
        // If the cube cannot be filled, the environment is removed rather than left at its old
        // state. The hash is stored all the same, so the fill is not tried again until the hash
        // changes.
        if (render != nullptr && FillEnvironmentCube(*render, m_EnvironmentResolution, m_EnvironmentBuffer.data()))
            m_UpdateManager->EnqueueUpdateEnvironment({guid, m_EnvironmentResolution, m_EnvironmentBuffer.data()});
        else
            m_UpdateManager->EnqueueRemoveEnvironment(guid);
    }
    else
        m_UpdateManager->EnqueueRemoveEnvironment(guid);
    m_UpdateManager->EnqueueInvalidateAll();
    m_LastEnvironmentHash = h;
}

// A system whose render fails is not put on the send list and also leaves this one, so it waits
// until something adds it again.
void EnlightenRuntimeManager::ProcessAlbedoRerenders()
{
    for (const Hash128& guid : m_RerenderList)
        if (RerenderSystemAlbedo(guid))
            AddToSendList(guid);
    m_RerenderList.clear();
}

bool EnlightenRuntimeManager::RerenderSystemAlbedo(const Hash128& guid)
{
    const GISettings gi = GetCurrentGISettings();
    // Emission is drawn only with realtime lightmaps enabled, and baked emission joins it only
    // while baked lightmaps are disabled.
    return RenderSystemAlbedoAndEmission(guid, gi.m_EnableRealtimeLightmaps, !gi.m_EnableBakedLightmaps);
}

// Draws into a scratch buffer and copies the result over the system's buffer only on success, so a
// failed draw does not leave half-drawn texels there.
bool EnlightenRuntimeManager::RenderSystemAlbedoAndEmission(const Hash128& guid, bool renderEmission,
                                                            bool includeBakedEmission)
{
    const EnlightenSceneMapping* mapping = GetEnlightenSceneMappingForGI();
    SystemData data;
    if (mapping == nullptr || !FindSystemData(GetDataHashOfGuid(guid), data) || data.albedo == nullptr ||
        data.emissive == nullptr || data.albedoWidth <= 0 || data.albedoHeight <= 0)
        return false;
    const int w = data.albedoWidth, h = data.albedoHeight;
    const int systemIndex = mapping->FindSystemIndex(guid);
    const std::vector<MetaRendererRecord> records = BuildSystemMetaRecords(*mapping, systemIndex);
    // The scratch buffer holds w by h texels although the draw is given twice each side. A 64 by
    // 32 system is drawn at 128 by 64 and comes back as 64 * 32 * 4 = 8192 bytes.
    std::vector<uint8_t> scratch(size_t(w) * h * 4);
    MetaChartMap chart{data.chartMap, data.chartWidth, data.chartHeight};
    const MetaChartMap* chartMap = data.chartMap != nullptr ? &chart : nullptr;
    if (!RenderAlbedoTexture(2 * w, 2 * h, records, scratch.data(), 1, 1, kMetaAlbedo, true, chartMap))
        return false;
    std::memcpy(data.albedo, scratch.data(), scratch.size());
    if (!renderEmission)
    {
        // Clearing counts as success, so the system is sent and emission from an earlier draw
        // disappears from the solver's input.
        std::memset(data.emissive, 0, scratch.size());
        return true;
    }
    const uint32_t flags = includeBakedEmission ? (kMetaRealtimeEmission | kMetaBakedEmission) : kMetaRealtimeEmission;
    if (!RenderEmissionTexture(2 * w, 2 * h, records, scratch.data(), 1, 1, flags, true, chartMap))
        return false;
    std::memcpy(data.emissive, scratch.data(), scratch.size());
    return true;
}

bool EnlightenRuntimeManager::SendAlbedoData(const Hash128& guid)
{
    SystemData data;
    if (m_UpdateManager == nullptr || !FindSystemData(GetDataHashOfGuid(guid), data))
        return false;
    // The record carries pointers to the system's buffers, not the texels themselves.
    Enlighten::SystemAlbedoData albedo;
    albedo.m_Flags = 0;
    albedo.m_AlbedoBuffer = data.albedo;
    albedo.m_EmissiveBuffer = data.emissive;
    // The same range is used in UpdateRendererEmissionInAlbedoData when a colour is patched in.
    // Change both together, or patched and sent emission will differ in scale.
    albedo.m_EmissiveRange = 97.0f;
    m_UpdateManager->EnqueueSetSystemParameter(ToGeoGuid(guid), &Enlighten::BaseSystem::SetAlbedoData, albedo);
    return true;
}

// The version goes up once per batch, however many systems it holds, and not at all for an empty
// list. A system that fails is logged and dropped with the others.
void EnlightenRuntimeManager::SendPendingAlbedo()
{
    if (m_SendList.empty())
        return;
    for (const Hash128& guid : m_SendList)
        if (!SendAlbedoData(guid))
            ErrorString("Failed to issue albedo update.");
    ++m_AlbedoVersion;
    m_SendList.clear();
}

// Rewrites the emission of one renderer instance inside the system's buffer without drawing. The
// albedo buffer is passed as null, so this path supplies emission alone.
bool EnlightenRuntimeManager::UpdateRendererEmissionInAlbedoData(const Hash128& rendererInstanceHash,
                                                                 const SystemData& data, const ColorRGBA& colour)
{
    if (data.emissive == nullptr || data.materialData == nullptr || data.albedoWidth <= 0 || data.albedoHeight <= 0)
        return false;
    // The colour channels are converted from gamma to linear space; alpha is passed on unchanged.
    const Geo::v128 linear{GammaToLinearSpace(colour.r), GammaToLinearSpace(colour.g), GammaToLinearSpace(colour.b),
                           colour.a};
    const int32_t size = Enlighten::CalcMaterialGuidsLookupWorkspaceSize(data.materialData);
    if (size < 0)
        return false;
    // Allocated as 64-bit words for alignment, rounded up with one to spare: 20 bytes take 27 / 8
    // + 1 = 4 words. A size of 0 still gets one word, so the pointer passed on is not null.
    std::vector<uint64_t> workspace((size_t(size) + 7) / 8 + 1);
    const Geo::GeoGuid all{~0ull, ~0ull};
    const Geo::v128 zero{0, 0, 0, 0};
    const Geo::v128 range{97.0f, 97.0f, 97.0f, 97.0f};
    return Enlighten::UpdateMaterialInAlbedoTextures(data.materialData, nullptr, data.emissive, data.albedoWidth,
                                                     data.albedoHeight, ToGeoGuid(rendererInstanceHash), all, all,
                                                     zero, zero, linear, range, range, workspace.data());
}

// The buffers are found by the radiosity hash, but the send list takes the input system hash. A
// later redraw of the system replaces the whole emission buffer, this patch included.
bool EnlightenRuntimeManager::SetRendererEmissiveColor(InstanceID renderer, const ColorRGBA& colour)
{
    const EnlightenSceneMapping* mapping = GetEnlightenSceneMappingForGI();
    const EnlightenRendererInformation* info = mapping != nullptr ? mapping->FindRenderer(renderer) : nullptr;
    if (info == nullptr || info->systemId < 0 || size_t(info->systemId) >= mapping->GetSystems().size())
        return false;
    const EnlightenSystemInformation& system = mapping->GetSystems()[size_t(info->systemId)];
    SystemData data;
    if (!FindSystemData(system.radiositySystemHash, data))
        return false;
    if (!UpdateRendererEmissionInAlbedoData(info->instanceHash, data, colour))
        return false;
    AddToSendList(system.inputSystemHash);
    return true;
}

// Only queues the renderer's system. True means that the renderer is known to the mapping, not
// that its albedo has been drawn.
bool EnlightenRuntimeManager::UpdateRendererAlbedo(InstanceID renderer)
{
    const EnlightenSceneMapping* mapping = GetEnlightenSceneMappingForGI();
    const EnlightenRendererInformation* info = mapping != nullptr ? mapping->FindRenderer(renderer) : nullptr;
    if (info == nullptr)
        return false;
    AddToRerenderList(mapping->GetInputSystemHashOfRenderer(renderer));
    return true;
}

// Queues each loaded system by its key; the drawing happens in ProcessAlbedoRerenders.
void EnlightenRuntimeManager::UpdateAllAlbedos()
{
    for (const auto& [guid, system] : m_Systems)
        AddToRerenderList(guid);
}
