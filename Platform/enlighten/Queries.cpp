// The kit's queries of its data blocks: albedo sizes, material updates of
// the albedo textures, input-point debug values and the RGBM packing.
#include "Platform/enlighten/EnlightenUpdateManager.h"
#include "Platform/enlighten/internal/EnlightenBlocks.h"
#include "core/log/Assert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Enlighten
{

uint32_t EncodeRgbm(float r, float g, float b, float range)
{
    // Negative light is cut to zero. A NaN passes through std::max here, because the comparison
    // with it is false, and is caught by the isfinite test below.
    r = std::max(r, 0.0f);
    g = std::max(g, 0.0f);
    b = std::max(b, 0.0f);
    // Written as a negated comparison so that a NaN range is rejected too.
    if (!(range > 0.0f) || !std::isfinite(r + g + b))
        return 0;
    const float peak = std::min(std::max(std::max(r, g), b) / range, 1.0f);
    // Rounding up keeps the stored multiplier at or above the peak, so the channels fit in a byte.
    // For r = 2 and a range of 8, the peak is 0.25, m is 64 and r is stored as 254, which decodes
    // to about 2.0.
    const int m = static_cast<int>(std::ceil(peak * 255.0f));
    if (m <= 0)
        return 0;
    const float scale = 255.0f / (static_cast<float>(m) / 255.0f * range);
    auto channel = [scale](float v) {
        // The limit matters for light above the range, where m is already 255 and the channels
        // saturate one by one.
        return static_cast<uint32_t>(std::min(255.0f, std::floor(v * scale + 0.5f)));
    };
    return channel(r) | (channel(g) << 8) | (channel(b) << 16) | (uint32_t(m) << 24);
}

void DecodeRgbm(uint32_t texel, float range, float rgbOut[3])
{
    // The top byte is the shared multiplier; when it is zero, all channels decode to black.
    const float m = static_cast<float>(texel >> 24) / 255.0f * range;
    for (int c = 0; c < 3; ++c)
        rgbOut[c] = static_cast<float>((texel >> (8 * c)) & 0xff) / 255.0f * m;
}

bool GetTextureAlbedoSize(const RadSystemCore* core, int32_t& width, int32_t& height)
{
    if (!core || !core->m_Transfer)
    {
        // Failure sets both sizes to -1, so a caller that ignores the result does not read stale
        // values.
        width = -1;
        height = -1;
        return false;
    }
    width = core->m_AlbedoWidth;
    height = core->m_AlbedoHeight;
    return true;
}

// The size is in bytes. At least 1 is returned even without materials, while -1 signals missing
// data.
int32_t CalcMaterialGuidsLookupWorkspaceSize(const TextureAlbedoWorkspaceMaterialData* materialData)
{
    if (!materialData)
        return -1;
    // One match flag per material.
    return std::max<int32_t>(materialData->m_NumMaterials, 1);
}

namespace
{

bool GuidMatches(const Geo::GeoGuid& a, const Geo::GeoGuid& b, const Geo::GeoGuid& mask)
{
    // Only bits set in the mask are compared: 0x12 and 0x32 match under the mask 0x0F.
    return (a.A & mask.A) == (b.A & mask.A) && (a.B & mask.B) == (b.B & mask.B);
}

uint8_t ToByte(float v)
{
    // The negated comparison also sends NaN to 0, which would otherwise reach an undefined cast.
    if (!(v > 0.0f))
        return 0;
    return static_cast<uint8_t>(std::min(255.0f, std::floor(v * 255.0f + 0.5f)));
}

} // namespace

// Matches the materials first and then paints the texels, so the GUID comparison runs once per
// material and not once per texel. The workspace needs at least the bytes that
// CalcMaterialGuidsLookupWorkspaceSize returns.
bool UpdateMaterialInAlbedoTextures(const TextureAlbedoWorkspaceMaterialData* materialData, uint8_t* albedoBuffer,
                                    uint8_t* emissiveBuffer, int32_t width, int32_t height, Geo::GeoGuid materialGuid,
                                    Geo::GeoGuid guidMaskA, Geo::GeoGuid guidMaskB, const Geo::v128& albedoColour,
                                    const Geo::v128& transparencyColour, const Geo::v128& emissiveColour,
                                    const Geo::v128& albedoRange, const Geo::v128& emissiveRange,
                                    void* lookupWorkspace)
{
    if (!materialData || !lookupWorkspace || width != materialData->m_Width || height != materialData->m_Height)
        return false;
    uint8_t* matches = static_cast<uint8_t*>(lookupWorkspace);
    // A material must agree with the given GUID under both masks.
    for (int32_t m = 0; m < materialData->m_NumMaterials; ++m)
        matches[m] = GuidMatches(materialData->m_Materials[m], materialGuid, guidMaskA) &&
                     GuidMatches(materialData->m_Materials[m], materialGuid, guidMaskB);
    // A range that is not positive counts as 1, and a larger one is cut to 1.
    const float albedoLimit = std::min(albedoRange.x > 0.0f ? albedoRange.x : 1.0f, 1.0f);
    const uint32_t emissive = EncodeRgbm(emissiveColour.x, emissiveColour.y, emissiveColour.z, emissiveRange.x);
    // Alpha stores opacity: a transparency of 0.25 gives 0.75, stored as 191.
    const uint8_t albedo[4] = {ToByte(std::min(albedoColour.x, albedoLimit)),
                               ToByte(std::min(albedoColour.y, albedoLimit)),
                               ToByte(std::min(albedoColour.z, albedoLimit)), ToByte(1.0f - transparencyColour.x)};
    const int64_t texels = int64_t(width) * height;
    // The 64-bit count keeps width times height from overflowing.
    for (int64_t i = 0; i < texels; ++i)
    {
        const int32_t m = materialData->m_TexelMaterials[i];
        // Texels without a material are negative and must be skipped before the flag lookup.
        if (m < 0 || !matches[m])
            continue;
        if (albedoBuffer)
            std::memcpy(albedoBuffer + i * 4, albedo, 4);
        if (emissiveBuffer)
            std::memcpy(emissiveBuffer + i * 4, &emissive, 4);
    }
    // True means that the arguments were valid, even if no material matched or both buffers were
    // null.
    return true;
}

int32_t GetNumberOfPointsInInputWorkspace(const InputWorkspace* workspace)
{
    return workspace ? workspace->m_NumPoints : -1;
}

bool GetInputWorkspaceDebugPoint(const InputWorkspace* workspace, InputWorkspaceDebugPoint* point, int32_t index)
{
    if (!workspace || !point || index < 0 || index >= workspace->m_NumPoints)
        return false;
    const InputPoint& p = workspace->m_Points[index];
    // The fourth component is 1 for a position and 0 for a direction.
    point->m_Position = {p.m_Position[0], p.m_Position[1], p.m_Position[2], 1.0f};
    point->m_Normal = {p.m_Normal[0], p.m_Normal[1], p.m_Normal[2], 0.0f};
    point->m_Area = p.m_Area;
    point->m_AlbedoTexelX = p.m_AlbedoX;
    point->m_AlbedoTexelY = p.m_AlbedoY;
    return true;
}

bool GetInputWorkspaceLitDebugPoint(const InputWorkspace* workspace, InputWorkspaceLitDebugPoint* point, int32_t index,
                                    const void* inputLightingBuffer)
{
    if (!workspace || !point || !inputLightingBuffer || index < 0 || index >= workspace->m_NumPoints)
        return false;
    // The buffer holds four floats per point, so point 2 starts at float 8. SolveSystemExitance
    // fills its lighting array in the same layout.
    const float* v = static_cast<const float*>(inputLightingBuffer) + size_t(index) * 4;
    point->m_Irradiance = {v[0], v[1], v[2], v[3]};
    return true;
}

bool AcceptCubeMapGpuTexture(IGpuTexture* texture, int32_t outputFormat)
{
    // A null texture and a texture without an updater end in the same failure below.
    IGpuTextureUpdater* updater = texture ? texture->GetTextureUpdater() : nullptr;
    VELTO_FAIL_IF_V(!updater || !updater->IsOutputFormat(outputFormat),
                    "SetGpuTexture: incompatible cube map texture format", false);
    return true;
}

} // namespace Enlighten
