/*
 * Holds the built-in quality levels, repairs loaded ones and pushes the current one to the
 * subsystems it affects. Loading runs through PostLoad, which first makes the level list and index
 * valid, then lets a stored preference replace the index, and finally applies the level. Applying
 * goes through hook tables looked up in Service, so a subsystem that has not registered is
 * skipped. Indexing the current level relies on a non-empty list and an index inside it, which
 * Reset and CheckConsistency establish.
 */
#include "Runtime/camera/QualitySettings.h"

#include "Runtime/camera/ScreenManager.h"
#include "core/base/Service.h"
#include "Runtime/objects/Texture.h"
#include "Runtime/objects/serialize/Transfer.h"

#include <algorithm>

namespace
{
// The upper bound is applied last, so it wins if the range is ever inverted: with low 0 and high
// -1 the result is -1.
int ClampInt(int value, int low, int high)
{
    return std::min(std::max(value, low), high);
}

// 1, 2 or 4.
int ClampOneTwoFour(int value)
{
    // After clamping only 3 is left to round, and it goes down: 0 gives 1, 3 gives 2, 9 gives 4.
    value = ClampInt(value, 1, 4);
    return value == 3 ? 2 : value;
}

// Rounds down to 0, 2, 4 or 8 samples: 1 gives 0, 3 gives 2, 6 gives 4 and 16 gives 8.
int ClampAntiAliasing(int value)
{
    if (value <= 1)
        return 0;
    if (value < 4)
        return 2;
    if (value < 8)
        return 4;
    return 8;
}

float NonNegative(float value)
{
    // A NaN becomes 0 too.
    return value > 0.0f ? value : 0.0f;
}
} // namespace

// Indexed by QualityLevelIndex. The names are also the keys under which stored versions up to 3
// keep their levels, so renaming one stops that data from being found.
const char* const QualitySettings::kLevelNames[kQualityLevelCount] = {"Fastest", "Fast",      "Simple",
                                                                      "Good",    "Beautiful", "Fantastic"};

void QualitySetting::Clamp()
{
    pixelLightCount = std::max(pixelLightCount, 0);
    shadows = ClampInt(shadows, 0, 2);
    shadowResolution = ClampInt(shadowResolution, 0, 3);
    shadowProjection = ClampInt(shadowProjection, 0, 1);
    shadowCascades = ClampOneTwoFour(shadowCascades);
    shadowDistance = NonNegative(shadowDistance);
    shadowNearPlaneOffset = NonNegative(shadowNearPlaneOffset);
    blendWeights = ClampOneTwoFour(blendWeights);
    textureQuality = ClampInt(textureQuality, 0, 10);
    anisotropicTextures = ClampInt(anisotropicTextures, 0, 3);
    antiAliasing = ClampAntiAliasing(antiAliasing);
    vSyncCount = ClampInt(vSyncCount, 0, 2);
    lodBias = NonNegative(lodBias);
    maximumLODLevel = ClampInt(maximumLODLevel, 0, 7);
}

void InstallQualityTextureHooks()
{
    // Static because the service is given only the address, which has to stay valid after this
    // function returns.
    static const QualityTextureHooks kHooks{[](int mode) { Texture::SetAnisoFilteringMode(mode); },
                                            [](int limit)
                                            {
                                                // Compared before the setter runs, since afterwards
                                                // the old limit is gone.
                                                const bool changed = Texture::GetMasterTextureLimit() != limit;
                                                Texture::SetMasterTextureLimit(limit, true);
                                                return changed;
                                            }};
    Service<const QualityTextureHooks>::Set(&kHooks);
}

VELTO_IMPLEMENT_OBJECT_CLASS(QualitySettings)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(QualitySettings)

QualitySettings::QualitySettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_CurrentQuality(0), m_StrippedMaximumLODLevel(0)
{
}

QualitySettings::~QualitySettings() = default;

// Fields without a column keep the defaults of QualitySetting, such as shadowProjection 1 and
// maximumLODLevel 0.
std::vector<QualitySetting> QualitySettings::BuildDefaultLevels()
{
    // The rows below are filled by position, so the member order here has to match the order of
    // their values.
    struct Column
    {
        int pixelLights, shadows, shadowResolution, cascades;
        float shadowDistance;
        int blendWeights, textureQuality, aniso, antiAliasing;
        bool soft, rich; // soft particles; the vegetation, probe and billboard switches
        int vSync;
        float lodBias;
        int raycastBudget;
    };
    // One row per QualityLevelIndex value, in that order, because the same index picks the name.
    static const Column kColumns[kQualityLevelCount] = {
        {0, 0, 0, 1, 15.0f, 1, 1, 0, 0, false, false, 0, 0.3f, 4},
        {0, 0, 0, 1, 20.0f, 2, 0, 0, 0, false, false, 0, 0.4f, 16},
        {1, 1, 0, 1, 20.0f, 2, 0, 1, 0, false, false, 0, 0.7f, 64},
        {2, 2, 1, 2, 40.0f, 2, 0, 1, 0, false, true, 1, 1.0f, 256},
        {3, 2, 2, 2, 70.0f, 4, 0, 2, 2, true, true, 1, 1.5f, 1024},
        {4, 2, 2, 4, 150.0f, 4, 0, 2, 2, true, true, 1, 2.0f, 4096},
    };
    std::vector<QualitySetting> levels(kQualityLevelCount);
    for (int i = 0; i < kQualityLevelCount; ++i)
    {
        const Column& c = kColumns[i];
        QualitySetting& l = levels[i];
        l.name = kLevelNames[i];
        l.pixelLightCount = c.pixelLights;
        l.shadows = c.shadows;
        l.shadowResolution = c.shadowResolution;
        l.shadowCascades = c.cascades;
        l.shadowDistance = c.shadowDistance;
        l.blendWeights = c.blendWeights;
        l.textureQuality = c.textureQuality;
        l.anisotropicTextures = c.aniso;
        l.antiAliasing = c.antiAliasing;
        l.softParticles = c.soft;
        l.softVegetation = c.rich;
        l.realtimeReflectionProbes = c.rich;
        l.billboardsFaceCameraPosition = c.rich;
        l.vSyncCount = c.vSync;
        l.lodBias = c.lodBias;
        l.particleRaycastBudget = c.raycastBudget;
    }
    return levels;
}

void QualitySettings::Reset()
{
    Super::Reset();
    m_QualitySettings = BuildDefaultLevels();
    m_CurrentQuality = kQualityFantastic;
    m_StrippedMaximumLODLevel = 0;
}

// The order matters: an empty list first gets the "Good" level, so that the last valid index is at
// least 0 when the current index is clamped. With six levels an index of 9 becomes 5.
void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(BuildDefaultLevels()[kQualityGood]);
    for (QualitySetting& level : m_QualitySettings)
        level.Clamp();
    m_CurrentQuality = ClampInt(m_CurrentQuality, 0, static_cast<int>(m_QualitySettings.size()) - 1);
}

void QualitySettings::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // A level always exists from here on, whatever the data held.
    CheckConsistency();
    // The loaded index is passed as the fallback, so it survives when no preference is stored. The
    // result is limited again because a preference may come from a longer list: with six levels 8
    // becomes 5, and -2 becomes 0.
    const QualityPreferenceSource* preferences = Service<const QualityPreferenceSource>::Get();
    if (preferences != nullptr && preferences->getPreferenceInt != nullptr)
    {
        const int preferred = preferences->getPreferenceInt("VeltoGraphicsQuality", m_CurrentQuality);
        m_CurrentQuality =
            preferred < 0 ? 0 : std::min(preferred, static_cast<int>(m_QualitySettings.size()) - 1);
    }
    ApplyCurrentLevel(-1, false);
}

// Only stores and repairs the levels; ApplyCurrentLevel has to follow for the hooks to receive the
// new values.
void QualitySettings::SetLevels(std::vector<QualitySetting> levels, int current)
{
    m_QualitySettings = std::move(levels);
    m_CurrentQuality = current;
    CheckConsistency();
}

// Changes the current level alone, so another level keeps its own distance after a switch.
void QualitySettings::SetShadowDistance(float distance)
{
    m_QualitySettings[m_CurrentQuality].shadowDistance = std::max(distance, 0.0f);
}

void QualitySettings::ApplyCurrentLevel(int previousIndex, bool checkDisplay)
{
    const QualitySetting& level = GetCurrent();
    // Empty tables stand in for missing services, so the null checks on the function pointers
    // below cover both an absent table and an absent entry.
    static const QualityTextureHooks kNoTextures;
    static const QualityLodHooks kNoLod;
    const QualityTextureHooks* textures = Service<const QualityTextureHooks>::Get();
    const QualityLodHooks* lod = Service<const QualityLodHooks>::Get();
    if (textures == nullptr)
        textures = &kNoTextures;
    if (lod == nullptr)
        lod = &kNoLod;
    if (textures->setAnisotropicFiltering != nullptr)
        textures->setAnisotropicFiltering(level.anisotropicTextures);
    if (textures->setMasterTextureLimit != nullptr)
        textures->setMasterTextureLimit(level.textureQuality);
    if (lod->setLODBias != nullptr)
        lod->setLODBias(level.lodBias);
    // While the world is playing, the limit is raised to at least the stripped level: a level
    // value of 0 with 2 stripped gives 2. Otherwise the level's own value is used.
    int maximum = level.maximumLODLevel;
    if (IsWorldPlaying())
        maximum = std::max(maximum, static_cast<int>(m_StrippedMaximumLODLevel));
    if (lod->setMaximumLODLevel != nullptr)
        lod->setMaximumLODLevel(maximum);

    // Without a valid previous level there is nothing to compare with, so the display stays as it
    // is. PostLoad relies on this by passing -1.
    if (!checkDisplay || previousIndex < 0 || previousIndex >= static_cast<int>(m_QualitySettings.size()))
        return;
    const QualitySetting& previous = m_QualitySettings[previousIndex];
    if (previous.antiAliasing != level.antiAliasing || previous.vSyncCount != level.vSyncCount)
        ReapplyScreenMode();
}

// Requests the resolution again with the same values, where -1 in the earlier request means unset
// and takes the active value. A request of 1280 by -1 on an active 1920 by 1080 becomes 1280 by
// 1080.
void QualitySettings::ReapplyScreenMode()
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return;
    const ScreenManager::ResolutionRequest& r = screen->GetResolutionRequest();
    const Resolution current = screen->QueryActiveResolution();
    screen->RequestResolution(r.width != -1 ? r.width : current.width, r.height != -1 ? r.height : current.height,
                              r.fullScreen != -1 ? r.fullScreen : (screen->IsFullScreen() ? 1 : 0),
                              r.refreshRate != -1 ? r.refreshRate : current.refreshRate);
}

QualitySettings* GetQualitySettingsPointer()
{
    return dynamic_instanceid_cast<QualitySettings>(GetGlobalManagerPointer(kQualitySettingsSlot));
}

// The manager has to exist already; code that may run earlier should test
// GetQualitySettingsPointer instead.
QualitySettings& GetQualitySettings()
{
    return *GetQualitySettingsPointer();
}
