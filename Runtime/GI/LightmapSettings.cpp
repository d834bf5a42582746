#include "Runtime/GI/RenderSettings.h"

#include "Runtime/GI/LightProbes.h"

#include "Runtime/core/math/ColorSpace.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/textures/BuiltinTextures.h"
#include "Runtime/textures/Texture2D.h"

namespace
{
TextureID TextureIDOrBlack(const Texture* texture)
{
    return texture ? texture->GetTextureID() : GetBlackTextureID();
}
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(LightmapSettings)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(LightmapSettings)

LightmapSettings::LightmapSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

LightmapSettings::~LightmapSettings() = default;

void LightmapSettings::Reset()
{
    Super::Reset();
    m_LightmapsMode = 1;
    m_RuntimeCPUUsage = 25;
    m_GISettings = GISettings();
}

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

void LightmapSettings::UpdateLightmapTextureIDs()
{
    m_TextureIDs.clear();
    m_TextureIDs.reserve(m_Lightmaps.size());
    for (const LightmapData& data : m_Lightmaps)
        m_TextureIDs.push_back({TextureIDOrBlack(data.m_Lightmap.Get()), TextureIDOrBlack(data.m_IndirectLightmap.Get())});
}

void LightmapSettings::SetDynamicLightmapTextures(const TextureID* triples, int count)
{
    m_DynamicTextureIDs.assign(triples, triples + (count > 0 ? size_t(count) * 3 : 0));
}

void LightmapSettings::GetLightmapDecodeValues(float out[4]) const
{
    const Texture2D* first = m_Lightmaps.empty() ? nullptr : m_Lightmaps.front().m_Lightmap.Get();
    if (first)
        Prismel::GetTextureDecodeValues(first->GetUsageMode(),
                               GetActiveColorSpace() == kLinearColorSpace ? first->GetStoredColorSpace() != 0 : false,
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

void LightmapSettings::SetLightProbes(std::unique_ptr<LightProbes> probes)
{
    m_Probes = std::move(probes);
}

bool LightmapSettings::HasLightProbes() const
{
    return m_Probes && !m_Probes->positions.empty();
}

bool LightmapSettings::HasLightProbeCells() const
{
    return m_Probes && !m_Probes->tetrahedra.empty();
}

LightmapSettings* GetLightmapSettingsPointer()
{
    return dynamic_instanceid_cast<LightmapSettings>(GetGlobalManagerPointer(kLightmapSettingsSlot));
}

LightmapSettings& GetLightmapSettings()
{
    return *GetLightmapSettingsPointer();
}
