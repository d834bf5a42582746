// Debug textures of one GI system: its albedo and emission buffers, its
// atlas rectangle of irradiance or directional irradiance, or the light
// arriving at its input points, for the GI debug view.
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/core/utility/StringUtility.h"
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/textures/ImageOperations.h"
#include "Runtime/textures/Texture2D.h"

#include <cmath>
#include <cstring>

Texture2D* CreateGITexture(int width, int height, int format, const char* name);

bool EnlightenRuntimeManager::GetGIDebugTextureSize(const Hash128& guid, int type, int& width, int& height)
{
    SystemData data;
    if (!FindSystemData(GetDataHashOfGuid(guid), data) || data.core == nullptr)
        return false;
    if (type == 0)
        type = kGIDebugIrradiance;
    switch (type)
    {
    case kGIDebugAlbedo:
    case kGIDebugEmission:
        if ((type == kGIDebugAlbedo ? data.albedo : data.emissive) == nullptr)
            return false;
        width = data.albedoWidth;
        height = data.albedoHeight;
        return width > 0 && height > 0;
    case kGIDebugIrradiance:
    case kGIDebugDirectionalIrradiance:
        width = data.core->m_OutputWidth;
        height = data.core->m_OutputHeight;
        return width > 0 && height > 0;
    case kGIDebugInputLighting:
    {
        const int32_t n = Enlighten::GetNumberOfPointsInInputWorkspace(data.inputWorkspace);
        if (n <= 0)
            return false;
        width = std::max(1, static_cast<int>(std::floor(std::sqrt(double(n)))));
        height = static_cast<int>(std::floor(double(n) / double(width) + 1.0));
        return true;
    }
    default:
        return false;
    }
}

bool EnlightenRuntimeManager::GetInputLightingPoints(const Hash128& guid, std::vector<ColorRGBA>& colours)
{
    SystemData data;
    if (m_UpdateManager == nullptr || !FindSystemData(GetDataHashOfGuid(guid), data) ||
        data.inputWorkspace == nullptr)
        return false;
    void* buffer = nullptr;
    const Enlighten::CopyInputLightingBufferInfo info{ToGeoGuid(guid), &buffer};
    if (m_UpdateManager->IsWorkerThreaded())
        m_UpdateManager->EnqueueCommand(
            std::make_unique<Enlighten::WorkerFunctionParameterCommand<Enlighten::CopyInputLightingBufferInfo>>(
                &Enlighten::CopyInputLightingBuffer, info));
    else
        Enlighten::CopyInputLightingBuffer(*m_UpdateManager, info);
    m_UpdateManager->FlushCommands();
    const int32_t n = Enlighten::GetNumberOfPointsInInputWorkspace(data.inputWorkspace);
    for (int32_t i = 0; i < n; ++i)
    {
        Enlighten::InputWorkspaceDebugPoint point;
        Enlighten::InputWorkspaceLitDebugPoint lit;
        if (!Enlighten::GetInputWorkspaceDebugPoint(data.inputWorkspace, &point, i) ||
            !Enlighten::GetInputWorkspaceLitDebugPoint(data.inputWorkspace, &lit, i, buffer))
            lit.m_Irradiance = Geo::v128{0, 0, 0, 0};
        colours.emplace_back(lit.m_Irradiance.x, lit.m_Irradiance.y, lit.m_Irradiance.z, 1.0f);
    }
    GEO_ALIGNED_FREE(buffer, "inputBuffer");
    return true;
}

bool EnlightenRuntimeManager::GetGIDebugTexturePixels(const Hash128& guid, int type, uint8_t* destination,
                                                      size_t texelCount)
{
    if (type == kGIDebugAlbedo || type == kGIDebugEmission)
    {
        SystemData data;
        if (!FindSystemData(GetDataHashOfGuid(guid), data))
            return false;
        const uint8_t* source = type == kGIDebugAlbedo ? data.albedo : data.emissive;
        if (source == nullptr)
            return false;
        const size_t texels = std::min(texelCount, size_t(std::max(data.albedoWidth * data.albedoHeight, 0)));
        std::memcpy(destination, source, texels * 4);
        return true;
    }
    if (type != kGIDebugInputLighting)
        return false;
    std::vector<ColorRGBA> colours;
    if (!GetInputLightingPoints(guid, colours))
        return false;
    std::memset(destination, 0, texelCount * 4);
    for (size_t i = 0; i < colours.size() && i < texelCount; ++i)
    {
        const Color32 c = ColorRGBAToColor32(colours[i]);
        const uint8_t bytes[4] = {c.r, c.g, c.b, c.a};
        std::memcpy(destination + i * 4, bytes, 4);
    }
    return true;
}

Texture2D* EnlightenRuntimeManager::CreateGIDebugTexture(const Hash128& guid, int type)
{
    int width = 0, height = 0;
    if (!GetGIDebugTextureSize(guid, type, width, height))
        return nullptr;
    const EnlightenSceneMapping* mapping = GetEnlightenSceneMappingForGI();
    const EnlightenSystemInformation* system = mapping != nullptr ? mapping->FindSystem(guid) : nullptr;
    if (system == nullptr)
        return nullptr;
    if (type == 0)
        type = kGIDebugIrradiance;
    std::vector<uint8_t> texels(size_t(width) * height * 4, 0);
    if (type == kGIDebugIrradiance || type == kGIDebugDirectionalIrradiance)
    {
        // The system's rectangle of its atlas texture. Terrains, whose chunks
        // would be stitched here, are never created in this build.
        Texture2D* source = GetAtlasTexture(system->radiositySystemHash, type == kGIDebugIrradiance ? 0 : 1);
        ImageReference image;
        if (source == nullptr || !source->GetImageReference(image) ||
            system->atlasOffsetX + width > image.GetWidth() || system->atlasOffsetY + height > image.GetHeight())
            return nullptr;
        for (int y = 0; y < height; ++y)
            std::memcpy(texels.data() + size_t(y) * width * 4,
                        image.GetRowPtr(system->atlasOffsetY + y) + size_t(system->atlasOffsetX) * 4, size_t(width) * 4);
    }
    else if (!GetGIDebugTexturePixels(guid, type, texels.data(), size_t(width) * height))
        return nullptr;
    const EngineString name = FormatString("Velto GI textype:%d (%dx%d)", type, width, height);
    Texture2D* texture = CreateGITexture(width, height, kTexFormatRGBA32, name.c_str());
    if (texture == nullptr)
        return nullptr;
    if (type != kGIDebugEmission && type != kGIDebugIrradiance)
        texture->SetStoredColorSpace(1);
    ImageReference pixels;
    if (texture->GetWritableImage(pixels) && pixels.GetWidth() == width && pixels.GetHeight() == height)
        for (int y = 0; y < height; ++y)
            std::memcpy(pixels.GetRowPtr(y), texels.data() + size_t(y) * width * 4, size_t(width) * 4);
    texture->Apply(false, false);
    if (type == kGIDebugAlbedo || type == kGIDebugEmission || type == kGIDebugInputLighting)
        texture->SetFilterMode(0);
    return texture;
}
