/*
 * Keeps the active scene set's lightmaps, GI settings and probe set in step as scenes come and go.
 * A load either claims the current lightmaps for one scene or merges the loaded manager into the
 * active one, appending its lightmaps and raising the new renderers' indices. An unload erases
 * that scene's range and lowers the indices behind it. A change to the lightmap list must be
 * followed by UpdateLightmapTextureIDs, because the texture ID table mirrors that list entry by
 * entry.
 */
#include "Runtime/GI/LightmapSettings.h"

#include "Runtime/GI/IEnlighten.h"
#include "Runtime/GI/LightProbes.h"
#include "core/base/Service.h"
#include "core/log/Assert.h"
#include "core/log/CallbackArray.h"
#include "core/log/LogAssert.h"
#include "core/log/StartupShutdown.h"
#include "core/math/ColorSpace.h"
#include "core/utility/StringUtility.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/objects/AwakeFromLoadQueue.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/textures/BuiltinTextures.h"
#include "Runtime/textures/Texture2D.h"

#include <algorithm>

namespace
{
// The load modes in which the loaded scene joins scenes already present.
bool JoinsLoadedScenes(int loadMode)
{
    return loadMode == 1 || loadMode == 5;
}

// Adds shift to an index at or above threshold; "no lightmap" stays, and a
// stored index that the shift would carry past the limit becomes none.
uint16_t ShiftIndex(uint16_t index, int threshold, int shift)
{
    // With threshold 5 and shift -2, index 7 becomes 5 and index 4 stays. The two "no lightmap"
    // values return here, before any arithmetic.
    if (index >= kLightmapIndexNotLightmapped || int(index) < threshold)
        return index;
    // The sum is made in int so that a result below zero or beyond 16 bits is seen before
    // narrowing: 65530 shifted by 10 gives 65540, above the limit of 65533, and turns into
    // kLightmapIndexNone.
    const int shifted = int(index) + shift;
    return shifted >= 0 && shifted <= int(kMaxLightmaps) ? static_cast<uint16_t>(shifted)
                                                          : static_cast<uint16_t>(kLightmapIndexNone);
}

void RegisterSceneCallbacksEntry(void*)
{
    LightmapSettings::RegisterSceneCallbacks();
}

void UnregisterSceneCallbacksEntry(void*)
{
    LightmapSettings::UnregisterSceneCallbacks();
}
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(LightmapSettings)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(LightmapSettings)

LightmapSettings::LightmapSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

LightmapSettings::~LightmapSettings() = default;

// Restores the same values as the member initialisers for the mode, CPU usage and GI settings;
// lightmaps, scene ranges and probes are left as they are.
void LightmapSettings::Reset()
{
    Super::Reset();
    m_LightmapsMode = 1;
    m_RuntimeCPUUsage = 25;
    m_GISettings = GISettings();
}

// Transfer fills the lightmap references but not the texture IDs derived from them, so the table
// is built here.
void LightmapSettings::PostLoad(int mode)
{
    Super::PostLoad(mode);
    UpdateLightmapTextureIDs();
}

void LightmapSettings::SetLightmaps(const std::vector<LightmapData>& lightmaps)
{
    m_Lightmaps = lightmaps;
    UpdateLightmapTextureIDs();
}

TextureID GetTextureIDOrBlack(const Texture* texture)
{
    return texture ? texture->GetTextureID() : GetBlackTextureID();
}

// Entry i belongs to lightmap i. A missing texture therefore still gets an entry, the black
// texture's ID, since skipping it would move the later entries.
void LightmapSettings::UpdateLightmapTextureIDs()
{
    m_TextureIDs.clear();
    m_TextureIDs.reserve(m_Lightmaps.size());
    for (const LightmapData& data : m_Lightmaps)
        m_TextureIDs.push_back(
            {GetTextureIDOrBlack(data.m_Lightmap.Get()), GetTextureIDOrBlack(data.m_IndirectLightmap.Get())});
}

// The count is in triples: 2 copies six IDs. Null or a count of zero or less clears the list.
void LightmapSettings::SetDynamicLightmapTextures(const TextureID* triples, int count)
{
    if (triples == nullptr || count <= 0)
    {
        m_DynamicTextureIDs.clear();
        return;
    }
    m_DynamicTextureIDs.assign(triples, triples + size_t(count) * 3);
}

// The first lightmap alone decides the values for the whole list. Its stored colour space counts
// only while linear colour space is active; an empty list or unresolved first texture gives the
// values for usage mode 0.
void LightmapSettings::GetLightmapDecodeValues(float out[4]) const
{
    const Texture2D* first = m_Lightmaps.empty() ? nullptr : m_Lightmaps.front().m_Lightmap.Get();
    if (first)
        Prismel::GetTextureDecodeValues(first->GetUsageMode(),
                                        GetActiveColorSpace() == kLinearColorSpace ? first->GetStoredColorSpace() != 0
                                                                                   : false,
                                        out);
    else
        Prismel::GetTextureDecodeValues(0, false, out);
}

void LightmapSettings::GetDynamicLightmapDecodeValues(float out[4]) const
{
    out[0] = 5.0f;
    out[1] = GetActiveColorSpace() == kGammaColorSpace ? 0.45454547f : 1.0f;
    out[2] = 0.0f;
    out[3] = 0.0f;
}

// Takes ownership and destroys the set held before, so pointers from GetLightProbes don't survive
// this call. Null just drops the set.
void LightmapSettings::SetLightProbes(std::unique_ptr<LightProbes> probes)
{
    m_Probes = std::move(probes);
}

// Decided by the hull rays; a set with positions but no rays counts as having no probes.
bool LightmapSettings::HasLightProbes() const
{
    return m_Probes && !m_Probes->hullRays.empty();
}

bool LightmapSettings::HasLightProbeCells() const
{
    return m_Probes && !m_Probes->tetrahedra.empty();
}

// The weights are needed only during the blend and are dropped. The hint belongs to the caller,
// who should pass the same variable next time so that the walk starts near the right cell.
void LightmapSettings::GetInterpolatedProbeSH(const Vector3f& position, int& hint, SphericalHarmonicsL2& out) const
{
    VELTO_ASSERT(m_Probes != nullptr);
    float weights[4];
    LightProbes::GetInterpolatedSH(*m_Probes, position, hint, weights, out, m_GISettings.m_IndirectOutputScale);
}

bool LightmapSettings::GetProbeSH(int probeIndex, SphericalHarmonicsL2& out) const
{
    VELTO_ASSERT(m_Probes != nullptr);
    return LightProbes::GetProbeSH(*m_Probes, probeIndex, out, m_GISettings.m_IndirectOutputScale);
}

// The scene's range starts at the old list size: with 3 lightmaps present, adding 2 records first
// 3, count 2. An empty list records no range, so unloading that scene later finds nothing to
// remove.
void LightmapSettings::AppendLightmaps(int sceneHandle, const std::vector<LightmapData>& lightmaps)
{
    const size_t added = lightmaps.size(), present = m_Lightmaps.size();
    if (added == 0)
        return;
    // Checked before anything is touched, so that list, ranges and texture IDs still agree after a
    // refusal.
    VELTO_FAIL_IF(added + present > kMaxLightmaps,
                  FormatString("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ",
                               int(added), int(kMaxLightmaps)));
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.end());
    m_SceneLightmapRanges.push_back({sceneHandle, int32_t(present), int32_t(added)});
    UpdateLightmapTextureIDs();
}

// With ranges A (0, 3), B (3, 2) and C (5, 4), removing B erases entries 3 and 4, moves C's start
// to 3 and returns threshold 5, shift -2; a renderer of C with index 6 then becomes 4. The
// threshold is in the old numbering, so it must be applied exactly once to indices not yet
// shifted. An unknown scene changes nothing.
LightmapIndexShift LightmapSettings::RemoveSceneLightmaps(int sceneHandle)
{
    auto it = std::find_if(m_SceneLightmapRanges.begin(), m_SceneLightmapRanges.end(),
                           [&](const SceneRange& r) { return r.sceneHandle == sceneHandle; });
    if (it == m_SceneLightmapRanges.end())
        return {};
    // Copied because the erase below invalidates what the iterator refers to.
    const SceneRange range = *it;
    const bool wasLast = it + 1 == m_SceneLightmapRanges.end();
    // Ranges are made here from the list, so they lie inside it.
    const size_t first = std::min(size_t(std::max(range.first, 0)), m_Lightmaps.size());
    const size_t end = std::min(first + size_t(std::max(range.count, 0)), m_Lightmaps.size());
    m_Lightmaps.erase(m_Lightmaps.begin() + std::ptrdiff_t(first), m_Lightmaps.begin() + std::ptrdiff_t(end));
    it = m_SceneLightmapRanges.erase(it);
    for (; it != m_SceneLightmapRanges.end(); ++it)
        it->first -= range.count;
    UpdateLightmapTextureIDs();
    // No range follows the last one, so no renderer index has to move.
    if (wasLast)
        return {};
    return {range.first + range.count, -range.count};
}

// Replaces the ranges of earlier scenes with one spanning the whole list, so that a later unload
// of this scene removes all of it.
void LightmapSettings::SetSingleScene(int sceneHandle)
{
    if (!m_Lightmaps.empty())
        m_SceneLightmapRanges.assign(1, {sceneHandle, 0, int32_t(m_Lightmaps.size())});
    m_EnlightenSceneMapping.SetSingleScene(sceneHandle);
}

// Runs on the active settings while the loaded manager still sits in the load queue. The loaded
// manager is emptied into this one and destroyed at the end.
void LightmapSettings::MergeLoadedSettings(int sceneHandle, AwakeFromLoadQueue& queue)
{
    LightmapSettings* loaded = nullptr;
    for (size_t i = 0; i < queue.GetQueueSize(AwakeFromLoadQueue::kManagersQueue) && loaded == nullptr; ++i)
        loaded = dynamic_instanceid_cast<LightmapSettings>(
            Object::IDToPointer(queue.GetItem(AwakeFromLoadQueue::kManagersQueue, i).instanceID));
    if (loaded == nullptr || loaded == this)
        return;
    const EnlightenSceneMapping& loadedMapping = loaded->GetEnlightenSceneMapping();
    const bool hasSystems = !loadedMapping.GetSystems().empty();
    if (!loaded->m_Lightmaps.empty() || hasSystems)
    {
        if (loaded->m_LightmapsMode != m_LightmapsMode)
            WarningString(FormatString("The loaded level has a different lightmaps mode than the current one. "
                                       "Current: %d. Loaded: %d. Will use: %d.",
                                       m_LightmapsMode, loaded->m_LightmapsMode, m_LightmapsMode));
        // Both offsets are read before the append below, which enlarges the lists they are
        // measured from.
        const int atlasOffset = int(m_EnlightenSceneMapping.GetSystemAtlases().size());
        const int lightmapOffset = int(m_Lightmaps.size());
        if (atlasOffset != 0 || lightmapOffset != 0)
        {
            // Only objects in the load queue are visited, so renderers of scenes already present
            // keep their indices. With 3 lightmaps present, a loaded index 1 becomes 4.
            const int queueIndex = AwakeFromLoadQueue::kGameObjectAndComponentQueue;
            for (size_t i = 0; i < queue.GetQueueSize(queueIndex); ++i)
            {
                const AwakeFromLoadQueue::Item& item = queue.GetItem(queueIndex, i);
                if (!IsDerivedFrom(item.classID, kClassRenderer))
                    continue;
                Renderer* renderer = dynamic_instanceid_cast<Renderer>(Object::IDToPointer(item.instanceID));
                if (renderer == nullptr)
                    continue;
                renderer->m_LightmapIndexDynamic = ShiftIndex(renderer->m_LightmapIndexDynamic, 0, atlasOffset);
                renderer->m_LightmapIndex = ShiftIndex(renderer->m_LightmapIndex, 0, lightmapOffset);
            }
        }
        AppendLightmaps(sceneHandle, loaded->m_Lightmaps);
        if (hasSystems)
            m_EnlightenSceneMapping.AppendScene(sceneHandle, loadedMapping);
    }
    // Probe sets are not combined: the loaded set replaces the current one, and a scene without a
    // set leaves the current one in place.
    if (loaded->GetLightProbes() != nullptr)
        m_Probes = std::move(loaded->m_Probes);
    // Must come last, since loadedMapping refers into this object.
    DestroySingleObject(loaded);
}

// The scene's lightmaps and systems are entered into the active settings first, and only then is
// the GI service asked to load its data.
void LightmapSettings::OnSceneLoaded(int sceneHandle, AwakeFromLoadQueue& queue, int loadMode)
{
    LightmapSettings* active = GetLightmapSettingsPointer();
    if (active == nullptr)
        return;
    if (JoinsLoadedScenes(loadMode))
        active->MergeLoadedSettings(sceneHandle, queue);
    else
        active->SetSingleScene(sceneHandle);
    if (IEnlighten* gi = Service<IEnlighten>::Get())
        gi->LoadSceneGI(sceneHandle);
}

// Realtime atlases and baked lightmaps are separate lists, so each yields its own shift. The GI
// service is synced only if the scene had an entry in the mapping, and after that entry is gone.
void LightmapSettings::OnSceneUnloaded(int sceneHandle)
{
    LightmapSettings* active = GetLightmapSettingsPointer();
    if (active == nullptr)
        return;
    LightmapIndexShift realtime;
    EnlightenSceneMapping& mapping = active->m_EnlightenSceneMapping;
    const int position = mapping.FindSceneRange(sceneHandle);
    if (position >= 0)
    {
        realtime = mapping.RemoveScene(position);
        if (IEnlighten* gi = Service<IEnlighten>::Get())
            gi->SyncGIData("");
    }
    const LightmapIndexShift baked = active->RemoveSceneLightmaps(sceneHandle);
    // Without a shift on either side the walk over all renderers is spared.
    if (realtime.shift == 0 && baked.shift == 0)
        return;
    RendererScene& scene = GetRendererScene();
    const SceneNode* nodes = scene.GetNodes();
    for (int i = 0; i < scene.GetNodeCount(); ++i)
    {
        BaseRenderer* renderer = nodes[i].renderer;
        if (renderer == nullptr)
            continue;
        // If only one of the lists moved, the other shift is 0 and ShiftIndex returns that index
        // unchanged.
        renderer->m_LightmapIndexDynamic =
            ShiftIndex(renderer->m_LightmapIndexDynamic, realtime.threshold, realtime.shift);
        renderer->m_LightmapIndex = ShiftIndex(renderer->m_LightmapIndex, baked.threshold, baked.shift);
    }
}

void LightmapSettings::RegisterSceneCallbacks()
{
    GetGlobalCallbacks().afterLevelPostLoad.Register(&LightmapSettings::OnSceneLoaded);
    GetGlobalCallbacks().sceneRecordRemoved.Register(&LightmapSettings::OnSceneUnloaded);
}

// Has to mirror RegisterSceneCallbacks entry for entry, or a callback would stay registered after
// shutdown.
void LightmapSettings::UnregisterSceneCallbacks()
{
    GetGlobalCallbacks().afterLevelPostLoad.Unregister(&LightmapSettings::OnSceneLoaded);
    GetGlobalCallbacks().sceneRecordRemoved.Unregister(&LightmapSettings::OnSceneUnloaded);
}

void RegisterLightmapSettingsCallbacks()
{
    AddStartupShutdownEntry(&RegisterSceneCallbacksEntry, &UnregisterSceneCallbacksEntry, 0, nullptr);
}

LightmapSettings* GetLightmapSettingsPointer()
{
    return dynamic_instanceid_cast<LightmapSettings>(GetGlobalManagerPointer(kLightmapSettingsSlot));
}

// For callers that know the manager exists; others use the pointer form and test it.
LightmapSettings& GetLightmapSettings()
{
    return *GetLightmapSettingsPointer();
}

// Returned by value, so changes to the result don't reach the manager; GetGISettingsForWrite is
// for that.
GISettings GetGISettings()
{
    const LightmapSettings* settings = GetLightmapSettingsPointer();
    return settings != nullptr ? settings->GetGISettings() : GISettings();
}
