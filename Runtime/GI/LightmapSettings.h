#pragma once
// The scene's baked lightmaps, its global-illumination settings, its light
// probe set and the realtime GI scene mapping. Per-level manager slot 23;
// main thread. Scenes loaded into a world that already has scenes merge
// their lightmaps and GI systems into the active settings and shift their
// renderers' lightmap indices; unloading them shifts the indices back.
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "core/math/SphericalHarmonicsL2.h"
#include "core/math/Vector3.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GfxDeviceServices.h"
#include "Runtime/objects/PPtr.h"

#include <cstdint>
#include <memory>
#include <vector>

class AwakeFromLoadQueue;
class LightProbes;
class Texture;
class Texture2D;

struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;
    static const char* GetTypeString() { return "LightmapData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Lightmap, "m_Lightmap");
        transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
    }
};

struct GISettings
{
    float m_BounceScale = 1.0f;
    float m_IndirectOutputScale = 1.0f;
    float m_AlbedoBoost = 1.0f;
    float m_TemporalCoherenceThreshold = 1.0f;
    uint32_t m_EnvironmentLightingMode = 0;
    bool m_EnableBakedLightmaps = true;
    bool m_EnableRealtimeLightmaps = true;
    static const char* GetTypeString() { return "GISettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct LightmapTextureIDs
{
    TextureID lightmap;
    TextureID indirect;
};

// Reference type of the probe set, a class this build lacks.
struct LightProbesTag
{
    static const char* GetClassStringStatic() { return "LightProbes"; }
};

// Values of a renderer's lightmap index that mean "no lightmap"; never shifted.
enum : uint32_t
{
    kLightmapIndexNotLightmapped = 0xFFFE,
    kLightmapIndexNone = 0xFFFF,
    kMaxLightmaps = 0xFFFD,
};

class LightmapSettings : public LevelGameManager
{
    VELTO_OBJECT_CLASS(LightmapSettings, LevelGameManager, kClassLightmapSettings, "LightmapSettings", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    LightmapSettings(MemoryLabel label, ObjectCreationMode mode);
    ~LightmapSettings() override;

    void Reset() override;
    void CheckConsistency() override {}
    void PostLoad(int mode) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    int GetLightmapsMode() const { return m_LightmapsMode; }
    void SetLightmapsMode(int mode) { m_LightmapsMode = mode; }
    const std::vector<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const std::vector<LightmapData>& lightmaps);
    const GISettings& GetGISettings() const { return m_GISettings; }
    GISettings& GetGISettingsForWrite() { return m_GISettings; }
    int32_t GetRuntimeCPUUsage() const { return m_RuntimeCPUUsage; }
    // One pair per lightmap; unresolved references give the black texture.
    const std::vector<LightmapTextureIDs>& GetLightmapTextureIDs() const { return m_TextureIDs; }
    // Triples per realtime atlas, as the GI runtime hands them; a copy is kept.
    void SetDynamicLightmapTextures(const TextureID* triples, int count);
    const std::vector<TextureID>& GetDynamicLightmapTextures() const { return m_DynamicTextureIDs; }

    const EnlightenSceneMapping& GetEnlightenSceneMapping() const { return m_EnlightenSceneMapping; }
    EnlightenSceneMapping& GetEnlightenSceneMappingForWrite() { return m_EnlightenSceneMapping; }
    // One range per scene whose lightmaps are in the list.
    const std::vector<SceneRange>& GetSceneLightmapRanges() const { return m_SceneLightmapRanges; }

    // The probe set is loaded from its stored form, not an asset class, so
    // the reference stays unresolved and the set is handed in here.
    void SetLightProbes(std::unique_ptr<LightProbes> probes);
    LightProbes* GetLightProbes() const { return m_Probes.get(); }
    bool HasLightProbes() const;
    bool HasLightProbeCells() const;
    // Blends of the probe set with the indirect output scale as realtime
    // scale; callers check for a probe set first.
    void GetInterpolatedProbeSH(const Vector3f& position, int& hint, SphericalHarmonicsL2& out) const;
    bool GetProbeSH(int probeIndex, SphericalHarmonicsL2& out) const;
    void GetLightmapDecodeValues(float out[4]) const;
    void GetDynamicLightmapDecodeValues(float out[4]) const;

    // Scene merging. AppendLightmaps logs and changes nothing beyond the
    // limit; RemoveSceneLightmaps gives the shift of later scenes' indices.
    void AppendLightmaps(int sceneHandle, const std::vector<LightmapData>& lightmaps);
    LightmapIndexShift RemoveSceneLightmaps(int sceneHandle);
    // After a load: joins an additive scene's settings into these, or makes
    // these the only scene's.
    void SetSingleScene(int sceneHandle);
    void MergeLoadedSettings(int sceneHandle, AwakeFromLoadQueue& queue);

    static void OnSceneLoaded(int sceneHandle, AwakeFromLoadQueue& queue, int loadMode);
    static void OnSceneUnloaded(int sceneHandle);
    static void RegisterSceneCallbacks();
    static void UnregisterSceneCallbacks();

private:
    void UpdateLightmapTextureIDs();

    std::vector<LightmapTextureIDs> m_TextureIDs;
    std::vector<TextureID> m_DynamicTextureIDs;
    PPtr<LightProbesTag> m_LightProbes;
    std::unique_ptr<LightProbes> m_Probes;
    std::vector<LightmapData> m_Lightmaps;
    std::vector<SceneRange> m_SceneLightmapRanges;
    int32_t m_LightmapsMode = 1;
    GISettings m_GISettings;
    EnlightenSceneMapping m_EnlightenSceneMapping;
    int32_t m_RuntimeCPUUsage = 25;
};

LightmapSettings& GetLightmapSettings();
LightmapSettings* GetLightmapSettingsPointer();
// The scene-loaded and scene-unloaded callbacks, registered at start-up
// and removed at shutdown.
void RegisterLightmapSettingsCallbacks();
// The active manager's settings; the defaults while there is none.
GISettings GetGISettings();
// The texture's GPU ID, or the built-in black texture's for null.
TextureID GetTextureIDOrBlack(const Texture* texture);

template <class TransferFunction> void GISettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_BounceScale, "m_BounceScale");
    transfer.Transfer(m_IndirectOutputScale, "m_IndirectOutputScale");
    transfer.Transfer(m_AlbedoBoost, "m_AlbedoBoost");
    transfer.Transfer(m_TemporalCoherenceThreshold, "m_TemporalCoherenceThreshold");
    transfer.Transfer(m_EnvironmentLightingMode, "m_EnvironmentLightingMode");
    transfer.Transfer(m_EnableBakedLightmaps, "m_EnableBakedLightmaps");
    transfer.Transfer(m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
    transfer.Align();
    if (transfer.IsReading() && transfer.IsVersionOlderThan(2))
    {
        // An old file without the field keeps the default, dynamic.
        bool dynamicEnvironment = true;
        transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
        m_EnvironmentLightingMode = dynamicEnvironment ? 0 : 1;
    }
}

template <class TransferFunction> void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_EnlightenSceneMapping, "m_EnlightenSceneMapping");
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
    transfer.Align();
    transfer.Transfer(m_GISettings, "m_GISettings");
    transfer.Transfer(m_RuntimeCPUUsage, "m_RuntimeCPUUsage");
    if (transfer.IsReading() && transfer.IsVersionOlderThan(4))
        m_LightmapsMode = 1;
    if (transfer.IsReading() && transfer.IsVersionOlderThan(2))
    {
        m_GISettings.m_EnableBakedLightmaps = true;
        m_GISettings.m_EnableRealtimeLightmaps = false;
    }
}
