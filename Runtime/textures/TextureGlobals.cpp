// Texture state shared by every texture: the anisotropic filtering mode and
// its limits, the master texture limit, the device reload, and the sampler
// application of the base class.
#include "core/log/LogAssert.h"
#include "core/math/ColorSpace.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/GfxTextureSettings.h"
#include "Runtime/gfx/TextureCaps.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/textures/Sprite.h"
#include "Runtime/textures/TextureFormat.h"
#include "Runtime/textures/TextureUpload.h"
#include "Runtime/textures/procedural/ProceduralMaterial.h"

#include <algorithm>
#include <vector>

namespace
{
// 0 holds every texture at level 1, 2 raises the minimum to 9, and other values leave the level to
// each texture within 1 to 16.
int gAnisoMode = 1;
// Limits read by ApplyGLTextureSettings. Changing them has no effect on a texture until its
// settings are applied again.
int gUserMinAniso = 1;
int gUserMaxAniso = 16;
int gMasterTextureLimit = 0;
// Uploaded as a 1 x 1 ARGB32 texture when no level of the real one can be used.
const uint8_t kPlaceholderTexel[4] = {0xFF, 0x80, 0x80, 0xFF};

// Collects the textures first and then calls visit on each, passing the two flags through. visit
// is a plain function pointer, so lambdas given here cannot capture, which is what the flags are
// for. Objects of class ID 186 are left out.
void ForEachTexture(void (*visit)(Texture&, bool, bool), bool a, bool b)
{
    std::vector<Object*> textures;
    FindAllObjectsDerivedFrom(kClassTexture, textures, false);
    for (Object* o : textures)
        if (o->GetClassID() != 186)
            visit(*static_cast<Texture*>(o), a, b);
}
} // namespace

void ApplyGLTextureSettings(const GLTextureSettings& s, TextureID texture, int dimension, bool hasMipMap,
                            int colorSpace)
{
    GfxDevice* device = PeekGfxDevice();
    if (device == nullptr || texture == 0)
        return;
    // Filter mode 0 or a texture level of 0 always gives 1, even when the minimum is raised.
    // Otherwise the level is kept within the limits: with 9 and 16, a texture asking for 4 gets 9.
    int aniso = 1;
    if (s.m_FilterMode != 0 && s.m_Aniso != 0)
        aniso = s.m_Aniso < gUserMinAniso ? gUserMinAniso : std::min(s.m_Aniso, gUserMaxAniso);
    GfxTextureSettings settings;
    settings.dimension = dimension;
    settings.filterMode = s.m_FilterMode;
    settings.wrapMode = s.m_WrapMode;
    settings.anisoLevel = aniso;
    settings.mipBias = s.m_MipBias;
    settings.hasMipMap = hasMipMap;
    settings.colorSpace = colorSpace;
    device->SetTextureParams(texture, settings);
}

// The texture's own color space counts only while the active one is 1; otherwise the result is 0.
int Texture::GetActiveTextureColorSpace() const
{
    return GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
}

void ApplyBaseTextureSettings(Texture& texture, TextureID textureID)
{
    ApplyGLTextureSettings(texture.GetSettings(), textureID, texture.GetDimension(), texture.HasMipMap(),
                           texture.GetActiveTextureColorSpace());
}

// Stores the limits without touching existing textures, which is why SetAnisoFilteringMode applies
// the settings again afterwards.
void Texture::SetGlobalAnisoLimits(int minimum, int maximum)
{
    if (minimum <= 0)
        ErrorString("gUserMinAniso < 1");
    if (maximum > 16)
        ErrorString("gUserMaxAniso > 16");
    // Out-of-range limits are reported, then kept inside what devices take.
    gUserMinAniso = std::clamp(minimum, 1, 16);
    gUserMaxAniso = std::clamp(maximum, 1, 16);
}

void Texture::GetGlobalAnisoLimits(int& minimum, int& maximum)
{
    minimum = gUserMinAniso;
    maximum = gUserMaxAniso;
}

int Texture::GetAnisoFilteringMode()
{
    return gAnisoMode;
}

void Texture::SetAnisoFilteringMode(int mode, bool force)
{
    // force lets a caller reset the limits and reapply all settings although the mode is
    // unchanged.
    if (mode == gAnisoMode && !force)
        return;
    gAnisoMode = mode;
    if (mode == 0)
        SetGlobalAnisoLimits(1, 1);
    else if (mode == 2)
        SetGlobalAnisoLimits(9, 16);
    else
        SetGlobalAnisoLimits(1, 16);
    // The limits must be set before this walk, since each ApplySettings is meant to pick them up.
    // No class is filtered out here, unlike in ForEachTexture.
    std::vector<Object*> textures;
    FindAllObjectsDerivedFrom(kClassTexture, textures, false);
    for (Object* o : textures)
        static_cast<Texture*>(o)->ApplySettings();
}

// With reupload false only the value is stored, and textures keep their present levels until they
// are uploaded again. Setting the same limit does nothing, even with reupload true.
void Texture::SetMasterTextureLimit(int limit, bool reupload)
{
    if (limit == gMasterTextureLimit)
        return;
    gMasterTextureLimit = limit;
    if (!reupload)
        return;
    ForEachTexture(
        [](Texture& t, bool, bool) {
            // Unloading comes first so that the upload starts afresh, as the new limit can change
            // the size of the GPU texture.
            t.UnloadFromGfxDevice();
            t.UploadToGfxDevice();
        },
        false, false);
    ReloadProceduralMaterials(true, true);
    Sprite::MarkAllUVsDirty();
}

int Texture::GetMasterTextureLimit()
{
    return gMasterTextureLimit;
}

// The two flags allow the halves to run separately, for example unloading alone and uploading in a
// later call.
void Texture::ReloadAll(bool unload, bool upload)
{
    ForEachTexture(
        [](Texture& t, bool u, bool l) {
            if (u)
                t.UnloadFromGfxDevice();
            if (l)
                t.UploadToGfxDevice();
        },
        unload, upload);
    // Procedural textures come back from their materials.
    ReloadProceduralMaterials(unload, upload);
    Sprite::MarkAllUVsDirty();
}

// Uploads a 2D mip chain without its largest levels, first as the master limit asks and then as
// far as the device's maximum size demands. The data must hold the levels tightly packed, largest
// first.
void UploadTexture2DWithMipLimit(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height,
                                 int mipCount, int format, uint32_t uploadFlags, int usageMode, int colorSpace,
                                 int masterTextureLimit)
{
    (void)usageMode;
    NoteTextureContentChange();
    GfxDevice* device = PeekGfxDevice();
    if (device == nullptr)
        return;
    // At least one level stays. The loop then lowers the drop until both sides keep 8 texels: 32 x
    // 32 with a limit of 3 would end at 4 x 4, so only 2 levels go. A texture already smaller than
    // 8 loses none here.
    int drop = std::min(masterTextureLimit, mipCount - 1);
    while (drop >= 1 && ((width >> drop) < 8 || (height >> drop) < 8))
        --drop;
    size_t offset = 0;
    int skipped = 0;
    // Advances the data offset before halving, because the offset must grow by the size of the
    // level being left. For 1024 x 1024, two calls skip the 1024 and 512 levels and leave 256 x
    // 256.
    auto skipLevel = [&]() {
        offset += CalculateImageSize(width, height, format);
        width = std::max(width >> 1, 1);
        height = std::max(height >> 1, 1);
        ++skipped;
    };
    for (int i = 0; i < drop; ++i)
        skipLevel();
    const int maxSize = GetTextureCaps().maxTextureSize;
    // The device limit ignores the 8-texel rule, but the last level is never skipped.
    while (skipped < mipCount - 1 && (width > maxSize || height > maxSize))
        skipLevel();
    // The placeholder is used when even the last level is too large or the skipped levels exceed
    // the data. The offset test also keeps dataSize - offset below from wrapping around.
    if (width > maxSize || height > maxSize || offset > dataSize)
    {
        device->UploadTexture2D(texture, 2, kPlaceholderTexel, 4, 1, 1, kTexFormatARGB32, 1, uploadFlags, colorSpace);
        return;
    }
    device->UploadTexture2D(texture, 2, data + offset, dataSize - offset, width, height, format, mipCount - skipped,
                            uploadFlags, colorSpace);
}
