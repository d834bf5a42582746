/*
 * Puts the pixels of one procedural output on the GPU and tracks which kind of pixels is there.
 * The three upload paths share m_TexID, set kFlagGPUTexture and record their kind in
 * m_Description.uploadState, which DeleteGPUTexture resets. PostLoad chooses between stored pixels
 * and the placeholder, while computed results come in through UploadGeneratedOutput. m_BakedData
 * is emptied once uploaded, so a later upload has to go back to disk; for a readable material
 * UploadGeneratedOutput fills it again, and that copy is what GetPixels32 and ExtractImage read.
 */
#include "Runtime/textures/procedural/ProceduralTexture.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/objects/serialize/PersistentManager.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/textures/ImageOperations.h"
#include "Runtime/textures/TextureFormat.h"
#include "Runtime/textures/TextureUpload.h"

#include <algorithm>
#include <cstring>

VELTO_IMPLEMENT_OBJECT_CLASS(ProceduralTexture)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(ProceduralTexture)

int SubstanceTextureFormatFromSetting(int format)
{
    switch (format)
    {
    case 0:
        return kTexFormatPVRTC_RGBA4;
    case 2:
        return kTexFormatPVRTC_RGB4;
    // Settings 1 and 3 both end here as plain RGBA32. GetPixels32 insists on setting 1, so its
    // outputs have four bytes per pixel.
    default:
        return kTexFormatRGBA32;
    }
}

ProceduralTexture::ProceduralTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

ProceduralTexture::~ProceduralTexture() {}

// Makes a texture for the given material that stands in for source. The material's slots are not
// touched here: m_SourceTextureID and kFlagRebind are left for UploadGeneratedOutput, which swaps
// the slots when the first generated pixels arrive. Returns null when the object cannot be made.
ProceduralTexture* ProceduralTexture::Create(ProceduralTexture& source, ProceduralMaterial& material)
{
    ProceduralTexture* texture = NewObject<ProceduralTexture>();
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->PostLoad(kPostLoadCreatedByCode);
    texture->m_SubstanceMaterial = PPtr<ProceduralMaterial>(&material);
    texture->m_Owner = material.GetInstanceID();
    texture->m_Description = source.m_Description;
    // The copied description still carries the source's instance ID. Computed results and cached
    // outputs are matched to textures by this ID, so it must be the new texture's own.
    texture->m_Description.textureInstanceID = texture->GetInstanceID();
    texture->m_SourceTextureID = source.GetTextureID();
    texture->SetName(source.GetName());
    texture->m_Description.flags |= kFlagRebind;
    texture->SetUsageMode(source.GetUsageMode());
    return texture;
}

// Takes over a new description but keeps the upload state and flags, which describe this object's
// GPU texture and not the output. Without that, DeleteGPUTexture would lose track of a live
// texture. hasBeenUploaded is worked out afresh, because ApplySubstanceOutputs asks for every
// output where it is 0.
void ProceduralTexture::SetDescription(const SubstanceOutputDescriptor& description)
{
    const int32_t uploadState = m_Description.uploadState;
    const int32_t flags = m_Description.flags;
    m_Description = description;
    m_Description.uploadState = uploadState;
    m_Description.flags = flags;
    m_Description.hasBeenUploaded = HoldsPixels() ? 1 : 0;
}

void ProceduralTexture::SetOwner(ProceduralMaterial* material)
{
    // The first owner stays: a later call with another material, or with null, changes nothing.
    if (m_Owner == 0 && material != nullptr)
        m_Owner = material->GetInstanceID();
}

// Looks the owner up by ID at each call instead of holding a pointer, so the result can be null
// and callers test for it.
ProceduralMaterial* ProceduralTexture::GetOwner() const
{
    return dynamic_instanceid_cast<ProceduralMaterial>(InstanceIDToObject(m_Owner));
}

// Can be called repeatedly, since the flag lets the texture be deleted once per upload. Without a
// device the flag is still cleared. m_TexID keeps its value, so the next upload reuses the same
// ID, and m_UploadedParameters is left as it was.
void ProceduralTexture::DeleteGPUTexture()
{
    if ((m_Description.flags & kFlagGPUTexture) != 0)
    {
        if (GfxDevice* device = PeekGfxDevice())
            device->DeleteTexture(m_TexID);
        m_Description.flags &= ~kFlagGPUTexture;
    }
    m_Description.uploadState = kUploadNothing;
}

namespace
{
// Stored parameters that name no more pixels than the stored bytes hold.
bool BakedDataFits(const TextureParameters& p, size_t bytes)
{
    // The size and level checks come first so that the chain size is computed for sane numbers
    // only. For example, a 4 x 4 RGBA32 image with one level needs 64 bytes, so 64 stored bytes
    // pass and 63 fail.
    if (p.width <= 0 || p.height <= 0 || p.width > 16384 || p.height > 16384 || p.mipLevels <= 0 ||
        p.mipLevels > CalculateMipMapCount(p.width, p.height) || !IsValidTextureFormat(p.textureFormat))
        return false;
    return CalculateImageChainSize(p.width, p.height, p.textureFormat, p.mipLevels) <= bytes;
}
} // namespace

// Uploads the stored pixels and then frees them. m_BakedParameters survives, and its nonzero width
// is how UploadToGfxDevice knows there is something to reload.
void ProceduralTexture::UploadBakedData()
{
    if (!BakedDataFits(m_BakedParameters, m_BakedData.size()))
    {
        // Damaged stored pixels show the placeholder.
        m_BakedData.clear();
        UploadPlaceholder();
        return;
    }
    DeleteGPUTexture();
    SetTexelSize(1.0f / float(m_BakedParameters.width), 1.0f / float(m_BakedParameters.height));
    UploadTexture2DWithMipLimit(m_TexID, m_BakedData.data(), m_BakedData.size(), m_BakedParameters.width,
                                m_BakedParameters.height, m_BakedParameters.mipLevels, m_BakedParameters.textureFormat,
                                2, m_UsageMode, GetActiveTextureColorSpace(), GetMasterTextureLimit());
    RegisterTextureObjectID(m_TexID, this);
    m_Description.flags |= kFlagGPUTexture;
    // Set after DeleteGPUTexture, which puts the state back to kUploadNothing.
    m_Description.uploadState = kUploadBaked;
    ApplyGLTextureSettings(m_TextureSettings, m_TexID, 2, m_BakedParameters.mipLevels != 1,
                           GetActiveTextureColorSpace());
    // From here on HoldsPixels is true and the size getters report the baked size.
    m_UploadedParameters = m_BakedParameters;
    m_BakedData.clear();
}

void ProceduralTexture::UploadPlaceholder()
{
    DeleteGPUTexture();
    static const uint8_t kRed[4] = {0xFF, 0x00, 0x00, 0xFF};
    NoteTextureContentChange();
    if (GfxDevice* device = PeekGfxDevice())
        device->UploadTexture2D(m_TexID, 2, kRed, 4, 1, 1, kTexFormatARGB32, 1, 1, 0);
    RegisterTextureObjectID(m_TexID, this);
    m_Description.flags |= kFlagGPUTexture;
    m_Description.uploadState = kUploadPlaceholder;
    ApplyGLTextureSettings(m_TextureSettings, m_TexID, 2, false, 0);
}

// Uploads one computed or cached result. An empty result is ignored and leaves the present texture
// in place. The caller's result is changed in one case: a mipCount of 0 is replaced by the count
// calculated from its size.
void ProceduralTexture::UploadGeneratedOutput(SubstanceTextureResult& result)
{
    if (result.width == 0 || result.height == 0 || result.pixels == nullptr)
        return;
    if (result.mipCount == 0)
        result.mipCount = uint8_t(CalculateMipMapCount(result.width, result.height));
    const int width = result.width, height = result.height, mips = result.mipCount;
    const int format = m_Description.textureFormat;
    uint32_t uploadFlags = 0;
    // A texture of another shape cannot be updated in place, so it is deleted and made anew with
    // the same flag value the baked path uses. With an equal size, level count and format the
    // flags stay 0 and the existing texture takes the new pixels.
    if (width != m_UploadedParameters.width || height != m_UploadedParameters.height ||
        mips != m_UploadedParameters.mipLevels || format != m_UploadedParameters.textureFormat)
    {
        DeleteGPUTexture();
        uploadFlags = 2;
    }
    const uint32_t size = CalculateImageChainSize(width, height, format, mips);
    SetTexelSize(1.0f / float(width), 1.0f / float(height));
    UploadTexture2DWithMipLimit(m_TexID, static_cast<const uint8_t*>(result.pixels), size, width, height, mips, format,
                                uploadFlags, m_UsageMode, GetActiveTextureColorSpace(), GetMasterTextureLimit());
    RegisterTextureObjectID(m_TexID, this);
    m_Description.flags |= kFlagGPUTexture;
    m_UploadedParameters = {width, height, mips, format};
    ProceduralMaterial* owner = GetOwner();
    // Keeps a CPU copy for GetPixels32 when the material is readable and a pixel is four bytes.
    // Just the first width * height * 4 bytes are kept: a 256 x 128 result gives 131072 bytes,
    // however many mip levels follow.
    if (owner != nullptr && (format == kTexFormatRGBA32 || format == kTexFormatARGB32) &&
        (owner->GetFlags() & kPMFlagReadable) != 0)
    {
        const uint8_t* p = static_cast<const uint8_t*>(result.pixels);
        m_BakedData.assign(p, p + size_t(width) * size_t(height) * 4);
        m_BakedParameters = m_UploadedParameters;
    }
    // Runs once for a texture made by Create: each slot of the owner that still shows the source
    // texture is pointed at this one. Without an owner the flag stays set, so the next upload
    // tries again.
    if ((m_Description.flags & kFlagRebind) != 0 && owner != nullptr)
    {
        ShaderPropertySheet& sheet = owner->GetWritableProperties();
        for (int i = sheet.GetKindBegin(ShaderPropertySheet::kTexture); i < sheet.GetKindEnd(ShaderPropertySheet::kTexture);
             ++i)
        {
            const int name = sheet.GetNames()[size_t(i)];
            Texture* bound = owner->GetTexture(name);
            if (bound != nullptr && bound->GetTextureID() == m_SourceTextureID)
                owner->SetTexture(name, this);
        }
        m_Description.flags &= ~kFlagRebind;
    }
    ApplyGLTextureSettings(m_TextureSettings, m_TexID, 2, mips != 1, GetActiveTextureColorSpace());
    m_Description.uploadState = kUploadGenerated;
}

// A stored width of 0 means there are no baked pixels to bring back. Otherwise the bytes are
// uploaded if still in memory, or the object is reloaded, because UploadBakedData empties them.
void ProceduralTexture::UploadToGfxDevice()
{
    if (m_BakedParameters.width == 0)
        return;
    if (m_BakedData.empty())
        GetPersistentManager().ReloadFromDisk(this);
    else
        UploadBakedData();
}

// Writes width * height * 4 bytes in RGBA order to rgba, which the caller must have sized from
// GetBakedParameters. The checks come before the first write, so a false result leaves the buffer
// untouched.
bool ProceduralTexture::GetPixels32(uint8_t* rgba) const
{
    ProceduralMaterial* owner = GetOwner();
    const char* ownerName = owner != nullptr ? owner->GetName() : GetName();
    VELTO_FAIL_IF_MODE_V(m_Description.format != 1,
                         FormatString("Substance %s should be set to RAW in order to use GetPixels32 on its texture "
                                      "outputs.",
                                      ownerName),
                         kLogModeWarning, GetInstanceID(), false);
    VELTO_FAIL_IF_MODE_V(owner != nullptr && (owner->GetFlags() & kPMFlagReadable) == 0,
                         FormatString("The isReadable property of Substance %s should be set to true in order to "
                                      "use GetPixels32 on its texture outputs.",
                                      ownerName),
                         kLogModeWarning, GetInstanceID(), false);
    const int format = m_BakedParameters.textureFormat;
    if (m_BakedData.empty() || (format != kTexFormatRGBA32 && format != kTexFormatARGB32))
        return false;
    const size_t count = size_t(m_BakedParameters.width) * size_t(m_BakedParameters.height);
    // The byte count and the parameters can be set separately, so the loop must not rely on them
    // agreeing.
    if (m_BakedData.size() < count * 4)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* s = &m_BakedData[i * 4];
        uint8_t* d = rgba + i * 4;
        if (format == kTexFormatRGBA32)
            std::memcpy(d, s, 4);
        else
        {
            // ARGB32 stores alpha first: the bytes FF 10 20 30 become 10 20 30 FF.
            d[0] = s[1];
            d[1] = s[2];
            d[2] = s[3];
            d[3] = s[0];
        }
    }
    return true;
}

bool ProceduralTexture::ExtractImage(ImageReference* image, int) const
{
    if (image == nullptr)
        return false;
    const int w = m_BakedParameters.width, h = m_BakedParameters.height;
    // Pixels can be written straight into the destination only when format, size and row length
    // all match. Row padding rules it out, because GetPixels32 writes rows back to back.
    bool direct = image->GetFormat() == kTexFormatRGBA32 && image->GetWidth() == w && image->GetHeight() == h &&
                  image->GetRowBytes() == w * 4;
    // A format-4 destination of another size goes through the scaled copy, so
    // it is never written past its own size.
    // The stored size comes from the file: no scratch image larger than the
    // pixels stored with it.
    const bool held = w > 0 && h > 0 && m_BakedData.size() / 4 / size_t(w) >= size_t(h);
    Image temporary;
    if (!direct && held)
        temporary.Reinitialize(w, h, kTexFormatRGBA32);
    uint8_t* target = direct ? image->GetImageData() : temporary.GetImageData();
    // held is tested first, so GetPixels32 never runs with a temporary image that was not
    // allocated.
    VELTO_FAIL_IF_MODE_V(!held || !GetPixels32(target), "Texture data not accessible.", kLogModeError, GetInstanceID(),
                         false);
    if (!direct)
        BlitImage(*image, temporary, 2);
    return true;
}

void ProceduralTexture::OnBeforeDestroy()
{
    // Must come before the base class teardown, while m_TexID and the flags are still valid to
    // use.
    DeleteGPUTexture();
    Super::OnBeforeDestroy();
}

void ProceduralTexture::PostLoad(int mode)
{
    Super::PostLoad(mode);
    m_Description.textureInstanceID = GetInstanceID();
    if ((mode & 4) == 0)
        (void)m_SubstanceMaterial.Get();
    if (m_BakedParameters.width != 0 && !m_BakedData.empty())
    {
        // Stored pixels replace nothing or the placeholder, but not pixels already uploaded as
        // baked or generated.
        if (m_Description.uploadState == kUploadNothing || m_Description.uploadState == kUploadPlaceholder)
            UploadBakedData();
    }
    else if (m_Description.uploadState == kUploadNothing)
        UploadPlaceholder();
    PostLoadOnLoadingThread();
}

// Derives the fields that are not stored from those that are. A second run gives the same result,
// so PostLoad can call it directly.
void ProceduralTexture::PostLoadOnLoadingThread()
{
    m_Description.textureFormat = SubstanceTextureFormatFromSetting(m_Description.format);
    if (m_UsageMode == 3)
        m_UsageMode = 4;
    m_Description.usageMode = m_UsageMode;
}

template <class TransferFunction> void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
    transfer.Transfer(m_Description.textureUID, "m_SubstanceTextureUID");
    transfer.Transfer(m_Description.type, "Type");
    transfer.Transfer(m_Description.alphaSource, "AlphaSource");
    transfer.Transfer(m_Description.alphaSourceUID, "m_AlphaSourceUID");
    // The description keeps these two as numbers while the stored form is bool, hence the locals,
    // which are copied back only when reading.
    bool grey = m_Description.alphaSourceIsGrayscale != 0, inverted = m_Description.alphaSourceIsInverted != 0;
    transfer.Transfer(grey, "AlphaSourceIsGrayscale");
    transfer.Transfer(inverted, "m_AlphaSourceIsInverted");
    transfer.Align();
    transfer.Transfer(m_Description.mipmaps, "m_Mipmaps");
    transfer.Transfer(m_Description.format, "Format");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_BakedData, "m_BakedData");
    transfer.Align();
    transfer.Transfer(m_BakedParameters, "m_BakedParameters");
    // The stored name differs from the member's. It is the key of existing data, so it has to
    // stay.
    transfer.Transfer(m_UsageMode, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    if (transfer.IsReading())
    {
        m_Description.alphaSourceIsGrayscale = grey ? 1 : 0;
        m_Description.alphaSourceIsInverted = inverted ? 1 : 0;
        // A setting above 3 falls back to 0, so a stored 7 is treated as kTexFormatPVRTC_RGBA4.
        if (m_Description.format > 3)
            m_Description.format = 0;
    }
}
