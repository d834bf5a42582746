#pragma once
// The project's quality levels and the index of the current one. Engine code
// reads the current level's fields where it needs them; applying a level
// pushes texture filtering and resolution and the LOD limits to their owners.
// Global manager slot 11, main thread.
#include "core/math/Vector3.h"
#include "core/memory/EngineString.h"
#include "Runtime/objects/GameManager.h"

#include <cstdint>
#include <vector>

struct QualitySetting
{
    EngineString name;
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;
    int32_t shadowResolution = 0;
    int32_t shadowProjection = 1;
    int32_t shadowCascades = 1;
    float shadowDistance = 15.0f;
    float shadowNearPlaneOffset = 2.0f;
    float shadowCascade2Split = 1.0f / 3.0f;
    Vector3f shadowCascade4Split = Vector3f(1.0f / 15.0f, 0.2f, 7.0f / 15.0f);
    int32_t blendWeights = 1;
    int32_t textureQuality = 1;
    int32_t anisotropicTextures = 0;
    int32_t antiAliasing = 0;
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    int32_t vSyncCount = 0;
    float lodBias = 0.3f;
    int32_t maximumLODLevel = 0;
    int32_t particleRaycastBudget = 4;

    static const char* GetTypeString() { return "QualitySetting"; }
    // Enforces the documented range of every field.
    void Clamp();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

enum QualityLevelIndex : int
{
    kQualityFastest,
    kQualityFast,
    kQualitySimple,
    kQualityGood,
    kQualityBeautiful,
    kQualityFantastic,
    kQualityLevelCount
};

// What applying a level changes outside the settings, one interface per
// subsystem that owns the values; each may be missing until that subsystem
// exists, and a missing one changes nothing.
// Service<const QualityTextureHooks>: the textures' global filtering and limit.
struct QualityTextureHooks
{
    // 0 off, 1 per texture, 2 forced.
    void (*setAnisotropicFiltering)(int mode) = nullptr;
    // Returns whether the limit changed (textures are then re-uploaded).
    bool (*setMasterTextureLimit)(int limit) = nullptr;
};
// Service<const QualityLodHooks>: the LOD group registry's limits.
struct QualityLodHooks
{
    void (*setLODBias)(float bias) = nullptr;
    void (*setMaximumLODLevel)(int level) = nullptr;
};
// Service<const QualityPreferenceSource>: the platform layer's preferences.
struct QualityPreferenceSource
{
    // The stored preference of the key, or the fallback.
    int (*getPreferenceInt)(const char* key, int fallback) = nullptr;
};
// Provides QualityTextureHooks with the textures' global filtering mode and
// master texture limit (registration).
void InstallQualityTextureHooks();

class QualitySettings : public GlobalGameManager
{
    VELTO_OBJECT_CLASS(QualitySettings, GlobalGameManager, kClassQualitySettings, "QualitySettings", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    QualitySettings(MemoryLabel label, ObjectCreationMode mode);
    ~QualitySettings() override;

    void Reset() override;
    void CheckConsistency() override;
    void PostLoad(int mode) override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // The six levels a new project starts with, "Fastest" to "Fantastic".
    static std::vector<QualitySetting> BuildDefaultLevels();
    static const char* const kLevelNames[kQualityLevelCount];

    const QualitySetting& GetCurrent() const { return m_QualitySettings[m_CurrentQuality]; }
    int GetCurrentIndex() const { return m_CurrentQuality; }
    const std::vector<QualitySetting>& GetLevels() const { return m_QualitySettings; }
    // For set-up code and tests; the consistency check repairs what it gets.
    void SetLevels(std::vector<QualitySetting> levels, int current);
    int GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }
    void SetStrippedMaximumLODLevel(int level) { m_StrippedMaximumLODLevel = level; }

    float GetShadowDistance() const { return GetCurrent().shadowDistance; }
    // Negative distances store 0.
    void SetShadowDistance(float distance);

    // previousIndex -1 with checkDisplay off is the only form the player uses.
    void ApplyCurrentLevel(int previousIndex, bool checkDisplay);

private:
    void ReapplyScreenMode();
    template <class TransferFunction> void TransferOldLevels(TransferFunction& transfer);

    int32_t m_CurrentQuality;
    std::vector<QualitySetting> m_QualitySettings;
    int32_t m_StrippedMaximumLODLevel;
};

QualitySettings& GetQualitySettings();
// Null before the manager exists.
QualitySettings* GetQualitySettingsPointer();


template <class TransferFunction> void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(name, "name");
    transfer.Transfer(pixelLightCount, "pixelLightCount");
    transfer.Transfer(shadows, "shadows");
    transfer.Transfer(shadowResolution, "shadowResolution");
    transfer.Transfer(shadowProjection, "shadowProjection");
    transfer.Transfer(shadowCascades, "shadowCascades");
    transfer.Transfer(shadowDistance, "shadowDistance");
    transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset");
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split");
    transfer.Transfer(shadowCascade4Split, "shadowCascade4Split");
    transfer.Transfer(blendWeights, "blendWeights");
    transfer.Transfer(textureQuality, "textureQuality");
    transfer.Transfer(anisotropicTextures, "anisotropicTextures");
    transfer.Transfer(antiAliasing, "antiAliasing");
    transfer.Transfer(softParticles, "softParticles");
    transfer.Transfer(softVegetation, "softVegetation");
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes");
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition");
    transfer.Align();
    bool oldSyncFlag = false;
    if constexpr (requires { transfer.IsStoredVersionAtMost(1); })
        oldSyncFlag = transfer.IsStoredVersionAtMost(1);
    if (oldSyncFlag)
    {
        bool syncToVBL = false;
        transfer.Transfer(syncToVBL, "syncToVBL");
        transfer.Align();
        vSyncCount = syncToVBL ? 1 : 0;
    }
    else
        transfer.Transfer(vSyncCount, "vSyncCount");
    transfer.Transfer(lodBias, "lodBias");
    transfer.Transfer(maximumLODLevel, "maximumLODLevel");
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget");
}

template <class TransferFunction> void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    bool old = false;
    if constexpr (requires { transfer.IsStoredVersionAtMost(4); })
        old = transfer.IsStoredVersionAtMost(4);
    if (old)
    {
        TransferOldLevels(transfer);
        return;
    }
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
    transfer.Transfer(m_QualitySettings, "m_QualitySettings");
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}

// Only the type-checked read meets stored versions 4 and older.
template <class TransferFunction> void QualitySettings::TransferOldLevels(TransferFunction& transfer)
{
    if constexpr (requires { transfer.IsStoredVersionAtMost(4); })
    {
        int32_t standalone = 3, webPlayer = 3, mobile = 2, editor = 0;
        transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
        transfer.Transfer(webPlayer, "m_DefaultWebPlayerQuality");
        transfer.Transfer(mobile, "m_DefaultMobileQuality");
        transfer.Transfer(editor, "m_EditorQuality");
        if (transfer.IsStoredVersionAtMost(3))
        {
            std::vector<QualitySetting> levels = BuildDefaultLevels();
            for (int i = 0; i < kQualityLevelCount; ++i)
                transfer.Transfer(levels[i], kLevelNames[i]);
            if (transfer.IsStoredVersionAtMost(2))
                for (QualitySetting& level : levels)
                    level.shadowProjection = 0;
            m_QualitySettings = std::move(levels);
        }
        else
            transfer.Transfer(m_QualitySettings, "m_QualitySettings");
        m_CurrentQuality = mobile;
        if (m_QualitySettings.size() == kQualityLevelCount)
            for (int i = 0; i < kQualityLevelCount; ++i)
                m_QualitySettings[i].name = kLevelNames[i];
        transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
    }
}
