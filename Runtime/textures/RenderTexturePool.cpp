// The temporary render-texture pool's hand-out and take-back: free textures
// wait stamped with their release frame and are reused oldest first by
// matching settings.
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/math/ColorSpace.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TextureFormat.h"

#include <cstdio>

// Hands out temporary render textures and takes them back, moving instance IDs between freeList
// and handedOut. GetTemporary first turns the request into concrete settings, since a free texture
// is reused only when its stored settings equal them. When none fits, it makes and configures a
// new texture. ReleaseTemporary accepts only IDs found in handedOut and leaves the texture's
// surfaces alone, so a later request can reuse them.
RenderTexture* TempRenderTexturePool::GetTemporary(int width, int height, int depthFormat, int colorFormat,
                                                   uint32_t flags, int readWrite, int antiAliasing)
{
    GfxDevice* device = PeekGfxDevice();
    // Formats 7 and 9 are replaced by the device's defaults before the search, because the pooled
    // textures are compared by the resolved format.
    if (colorFormat == 9)
        colorFormat = device ? device->GetDefaultHDRRenderTextureFormat() : kRTFormatARGBHalf;
    else if (colorFormat == 7)
        colorFormat = device ? device->GetDefaultRenderTextureFormat() : kRTFormatARGB32;
    const int hdr = device ? device->GetDefaultHDRRenderTextureFormat() : kRTFormatARGBHalf;
    const bool linearSpace = GetActiveColorSpace() == 1;
    // Mode 2 asks for sRGB and mode 0 follows the colour space, but the default HDR format never
    // gets it.
    const bool wantSRGB = (readWrite == 2 || (readWrite == 0 && linearSpace)) && colorFormat != hdr;
    const bool srgb = wantSRGB && linearSpace;
    const bool cube = (flags & 1u) != 0;
    if (width < 1 || height < 1)
    {
        if (cube)
            return nullptr;
        int cw = 0, ch = 0;
        const RenderTextureCameraSize* camera = Service<const RenderTextureCameraSize>::Get();
        if (camera == nullptr || camera->currentCameraPixelSize == nullptr || !camera->currentCameraPixelSize(cw, ch))
            return nullptr;
        // One size below 1 makes both come from the camera: a negative value divides, anything
        // else gives the full size. With a 1920x1080 camera, -2 by -2 becomes 960x540, and 256 by
        // -1 becomes 1920x1080.
        const int requestedW = width, requestedH = height;
        width = requestedW < 0 ? cw / -requestedW : cw;
        height = requestedH < 0 ? ch / -requestedH : ch;
    }
    if (antiAliasing != 1 && antiAliasing != 2 && antiAliasing != 4 && antiAliasing != 8)
        return nullptr;
    if (cube && (width != height || !IsPowerOfTwo(uint32_t(width))))
        return nullptr;
    const int dimension = cube ? 4 : 2;
    const bool flagD = (flags & 4u) != 0;
    const bool lazy = (flags & 2u) != 0;

    for (auto it = freeList.begin(); it != freeList.end(); ++it)
    {
        RenderTexture* t = dynamic_instanceid_cast<RenderTexture>(Object::IDToPointer(it->texture));
        // The lazy flag is not compared, so it is set again on reuse. An ID whose object is gone
        // resolves to null and is skipped.
        if (t == nullptr || t->GetDepthFormat() != depthFormat || t->GetColorFormat() != colorFormat ||
            t->GetDimension() != dimension || t->GetSRGBReadWrite() != srgb || t->GetAntiAliasing() != antiAliasing ||
            t->GetEngineFlagD() != flagD || t->GetWidth() != width || t->GetHeight() != height)
            continue;
        handedOut.insert(it->texture);
        freeList.erase(it);
        // The previous user may have changed the sampling settings, so they return to the pool's
        // own values.
        GLTextureSettings& s = t->GetSettings();
        s.Reset();
        s.m_WrapMode = 1;
        s.m_Aniso = 0;
        t->ApplySettings();
        t->SetDiscardHint(lazy);
        if (lazy)
            t->DiscardContents();
        return t;
    }

    ++createdCount;
    RenderTexture* t = static_cast<RenderTexture*>(Object::Produce(kClassRenderTexture, 0, kMemTexture,
                                                                   kCreateObjectDefault));
    if (t == nullptr)
        return nullptr;
    t->Reset();
    t->SetHideFlags(61);
    char name[64];
    std::snprintf(name, sizeof(name), "TempBuffer %d %ix%i", int(createdCount), width, height);
    t->SetName(name);
    // The settings must be in place before Create, as the setters refuse to change a created
    // texture.
    t->SetWidth(width);
    t->SetHeight(height);
    t->SetColorFormat(colorFormat);
    t->SetDepthFormat(depthFormat);
    t->SetDimension(dimension);
    t->SetSRGBReadWrite(wantSRGB);
    t->SetAntiAliasing(antiAliasing);
    t->SetEngineFlagD(flagD);
    t->PostLoad(kPostLoadCreatedByCode);
    // A lazy texture is returned without surfaces, to be created when first needed.
    if (!lazy)
        t->Create();
    handedOut.insert(t->GetInstanceID());
    return t;
}

void TempRenderTexturePool::ReleaseTemporary(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // A second release of the same texture fails here, which keeps its ID from entering freeList
    // twice.
    auto it = handedOut.find(texture->GetInstanceID());
    VELTO_FAIL_IF_MODE(it == handedOut.end(),
                       "Attempting to release RenderTexture that were not gotten as a temp buffer", kLogModeError,
                       texture->GetInstanceID());
    handedOut.erase(it);
    freeList.push_back(FreeEntry{currentFrame, texture->GetInstanceID()});
}
