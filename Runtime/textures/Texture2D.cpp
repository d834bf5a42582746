/*
 * Implements a 2D texture whose CPU pixels live in a reference-counted record and whose device
 * side is one or two GPU textures. The layout comes from InitTexture or, on a read, from
 * AdoptStoredLayout, and both set the data size, the GL size and the record together.
 * UploadTexture asks PrepareUploadData which records to send and drops the CPU pixels afterwards
 * when the texture is not readable. Post-loads away from the main thread only queue the object on
 * a mutex-guarded list, which UploadPendingTextures drains. Entries in that list may be null,
 * because a texture that is destroyed or already uploaded blanks its own.
 */
#include "Runtime/textures/Texture2D.h"

#include "core/base/CurrentThread.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/TextureCaps.h"
#include "Runtime/objects/serialize/PersistentManager.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/textures/Cubemap.h"
#include "Runtime/textures/SharedTextureData.h"
#include "Runtime/textures/TextureUpload.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// The mutex is recursive because UploadPendingTextures can hold it while it uploads a large batch,
// and code reached on that thread may lock it again.
std::recursive_mutex& PendingMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}
std::vector<Texture2D*>& PendingList()
{
    static std::vector<Texture2D*> list;
    return list;
}

MemoryLabel PixelLabel(MemoryLabel objectLabel)
{
    return objectLabel == kMemTextureCache ? kMemTextureCache : kMemTexture;
}

// Reverses each 16-bit or 32-bit unit in place after a read with swapped byte order; other formats
// pass through unchanged. For a 16-bit format, the bytes 12 34 become 34 12. A trailing partial
// unit is left as it is.
void SwapPixelBytes(uint8_t* data, size_t size, int format)
{
    if (format == kTexFormatARGB4444 || format == kTexFormatRGB565 || format == kTexFormatRGBA4444)
    {
        for (size_t i = 0; i + 1 < size; i += 2)
            std::swap(data[i], data[i + 1]);
    }
    else if (format == kTexFormatARGBFloat)
    {
        for (size_t i = 0; i + 3 < size; i += 4)
        {
            std::swap(data[i], data[i + 3]);
            std::swap(data[i + 1], data[i + 2]);
        }
    }
}
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(Texture2D)

int GetGLTextureSize(int size, bool hasMipMaps, int format)
{
    const int block = GetTextureBlockSize(format);
    // Rounds up to whole blocks: size 5 with a block of 4 gives (5 + 3) / 4 * 4 = 8.
    int s = (size + block - 1) / block * block;
    const TextureCaps& caps = GetTextureCaps();
    if (IsCompressedTextureFormat(format) && caps.npotSupport < 2 && caps.compressedNeedsPowerOfTwo)
        s = int(NextPowerOfTwo(uint32_t(s)));
    const bool pot = IsPowerOfTwo(uint32_t(s));
    // Support level 2 takes a non-power-of-two side with or without mips, level 1 only without. At
    // level 1 a 100-pixel side with mips therefore falls through and becomes 128.
    if (pot || (hasMipMaps ? caps.npotSupport == 2 : caps.npotSupport >= 1))
        return s;
    return int(NextPowerOfTwo(uint32_t(s)));
}

// The second texture ID is taken up front even if no padded copy is ever uploaded; OnBeforeDestroy
// gives it back.
Texture2D::Texture2D(MemoryLabel label, ObjectCreationMode mode)
    : Texture(label, mode), m_SecondTexID(GfxCreateTextureID())
{
}

// Only the pixel reference is given up here. Device copies and the second ID are released earlier,
// in OnBeforeDestroy.
Texture2D::~Texture2D()
{
    DropPixelData();
}

void Texture2D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

int Texture2D::GetImageCount() const
{
    return m_TexData ? m_TexData->GetImageCount() : 0;
}

bool Texture2D::SupportsNonPowerOfTwoSize() const
{
    const TextureCaps& caps = GetTextureCaps();
    if (caps.npotSupport == 0)
        return false;
    if (caps.npotSupport == 1 && caps.compressedNeedsPowerOfTwo && IsCompressedTextureFormat(GetWorkingFormat()))
        return false;
    return HasMipMap() ? caps.npotSupport == 2 : caps.npotSupport > 0;
}

// Gives up this texture's reference only, so other holders keep the record. Clearing the pointer
// makes a repeated call do nothing.
void Texture2D::DropPixelData()
{
    if (m_TexData != nullptr)
        m_TexData->Release();
    m_TexData = nullptr;
}

// Deletes the device copies but keeps both texture IDs for a later upload. The flags are cleared
// even without a device, so the next UploadTexture counts as a first one.
void Texture2D::DeleteGPUCopies()
{
    GfxDevice* device = PeekGfxDevice();
    if (device != nullptr)
    {
        if (m_Uploaded)
            device->DeleteTexture(m_TexID);
        if (m_PaddedUploaded)
            device->DeleteTexture(m_SecondTexID);
    }
    m_Uploaded = false;
    m_PaddedUploaded = false;
}

void Texture2D::UnshareTextureData()
{
    if (m_TexData == nullptr || !m_TexData->IsShared())
        return;
    // The clone is made while our reference still holds the source; releasing first could let the
    // record go before it is copied. Data pointers taken earlier still refer to the old record.
    SharedTextureData* copy = m_TexData->Clone(kMemTexture);
    m_TexData->Release();
    m_TexData = copy;
}

void Texture2D::UpdatePowerOfTwo()
{
    m_PowerOfTwo = IsPowerOfTwo(uint32_t(m_DataWidth)) && IsPowerOfTwo(uint32_t(m_DataHeight));
    // At support level 1 an unmipped texture of this size has its wrap setting overwritten,
    // whatever was chosen before. The settings must therefore be applied to the device after this.
    if (!m_PowerOfTwo && GetTextureCaps().npotSupport == 1 && !HasMipMap())
        m_TextureSettings.m_WrapMode = 1;
}

bool Texture2D::InitTexture(int width, int height, int format, uint32_t flags, int imageCount, int mipCount,
                            NativeTexturePtr nativeTexture)
{
    // The unsigned casts let one comparison catch negative sizes too: -1 becomes 4294967295, far
    // above kMaxSize.
    VELTO_FAIL_IF_MODE_V(uint32_t(width) > uint32_t(kMaxSize) || uint32_t(height) > uint32_t(kMaxSize),
                         "Texture has out of range width / height", kLogModeError, GetInstanceID(), false);
    VELTO_FAIL_IF_MODE_V(!IsValidTextureFormat(format), "TextureFormat is invalid!", kLogModeError, GetInstanceID(),
                         false);
    const bool mips = (flags & kTextureCreateMipMaps) != 0;
    const uint64_t imageSize =
        mips ? CalculateMipMapsSize(width, height, format) : CalculateImageSize(width, height, format);
    // The product is formed in 64 bits so that it can exceed the limit without wrapping. A 16384 x
    // 16384 image at four bytes a pixel takes 1073741824 bytes; two of them make 2147483648, one
    // over the limit, and are refused. A negative image count is clamped here and rejected on the
    // next line. Up to this point the texture is unchanged, so a refusal leaves its old contents.
    const uint64_t total = imageSize * uint64_t(std::max(imageCount, 0));
    if (imageCount < 0 || total > 0x7FFFFFFFull || total + GetPixelDataPadding(format) > 0x7FFFFFFFull)
        return false;
    // With a native texture no CPU record is created, so m_TexData stays null and UploadTexture
    // has nothing to send.
    if (nativeTexture != 0)
    {
        GfxRegisterNativeTexture(m_TexID, nativeTexture, 2);
        flags |= kTextureCreateNoPixelData;
    }
    // Keeping the device copies also keeps their uploaded flags, so the next unforced upload
    // passes 1 instead of 3 in its flags.
    if (flags & kTextureCreateKeepGPUCopies)
        DropPixelData();
    else
    {
        DropPixelData();
        DeleteGPUCopies();
    }
    m_CreationFlags = flags;
    m_TextureDimension = 2;
    m_DataWidth = width;
    m_DataHeight = height;
    m_Format = format;
    m_GLWidth = GetGLTextureSize(width, mips, format);
    m_GLHeight = GetGLTextureSize(height, mips, format);
    int count = 1;
    if (mips)
    {
        // The chain is measured on the GL size. If it has 9 levels, a request for 4 gives 4, -1
        // gives all 9, and 0 or 12 gives 1.
        const int full = CalculateMipMapCount(m_GLWidth, m_GLHeight);
        count = mipCount > 0 && mipCount <= full ? mipCount : (mipCount == -1 ? full : 1);
    }
    m_MipCount = count;
    // The record holds levels of the data size, whose chain can be shorter than that of the GL
    // size: 100 halves down to 1 in 7 levels, 128 in 8. The smaller count is used here, while
    // m_MipCount keeps the other.
    if ((flags & kTextureCreateNoPixelData) == 0)
        m_TexData = SharedTextureData::Create(PixelLabel(GetMemoryLabel()), width, height, format, uint32_t(imageSize),
                                              imageCount, mips ? std::min(count, CalculateMipMapCount(width, height)) : 1,
                                              (flags & kTextureCreateDontFill) == 0);
    // A zero-sized texture is allowed, so the division is guarded and falls back to 1.
    SetTexelSize(m_GLWidth > 0 ? 1.0f / m_GLWidth : 1.0f, m_GLHeight > 0 ? 1.0f / m_GLHeight : 1.0f);
    UpdatePowerOfTwo();
    return true;
}

// Clears the old state first, so a refused layout leaves zero sizes and no record. True means
// m_TexData exists and is ready for Transfer to fill; an empty texture also returns false, but
// reports no error if its other values are valid.
bool Texture2D::AdoptStoredLayout(int width, int height, int format, int completeImageSize, int imageCount,
                                  int mipCount)
{
    DropPixelData();
    DeleteGPUCopies();
    m_DataWidth = 0;
    m_DataHeight = 0;
    m_GLWidth = 0;
    m_GLHeight = 0;
    m_MipCount = 1;
    // Stored sizes and counts come from files: every one is checked against
    // what the bytes must hold before anything is allocated or read.
    const bool sizesOK = width >= 0 && height >= 0 && width <= kMaxSize && height <= kMaxSize;
    // An empty texture holds no pixels, so its format value is not held against it.
    const bool formatOK = width == 0 || height == 0 || IsValidTextureFormat(format);
    VELTO_FAIL_IF_MODE_V(!sizesOK || !formatOK || imageCount < 0 || completeImageSize < 0 || mipCount < 1,
                         "Texture data is corrupt: invalid size, format or counts", kLogModeError, GetInstanceID(),
                         false);
    if (width == 0 || height == 0)
        return false;
    m_Format = format;
    m_DataWidth = width;
    m_DataHeight = height;
    m_GLWidth = GetGLTextureSize(width, mipCount > 1, format);
    m_GLHeight = GetGLTextureSize(height, mipCount > 1, format);
    const int fullChain = CalculateMipMapCount(width, height);
    // Only levels the data size can really have are counted, since just those are kept in the
    // record.
    const uint64_t needed = CalculateMipMapsSize(width, height, format, std::min(mipCount, fullChain));
    const uint64_t total = uint64_t(completeImageSize) * uint64_t(imageCount);
    // The stored count may run to the longer GL chain, because Transfer derives it from the GL
    // size for version 1 data. For 100 x 100 data padded to 128 x 128, a count of 8 is accepted
    // and then trimmed to 7 below.
    if (mipCount > std::max(fullChain, CalculateMipMapCount(m_GLWidth, m_GLHeight)) ||
        uint64_t(completeImageSize) < needed || total > 0x7FFFFFFFull)
    {
        ErrorStringObject("Texture data is corrupt: the stored size does not hold its mip levels", GetInstanceID());
        m_DataWidth = m_DataHeight = m_GLWidth = m_GLHeight = 0;
        return false;
    }
    m_MipCount = std::min(mipCount, fullChain);
    m_TexData = SharedTextureData::Create(PixelLabel(GetMemoryLabel()), width, height, format,
                                          uint32_t(completeImageSize), imageCount, m_MipCount, true);
    SetTexelSize(1.0f / m_GLWidth, 1.0f / m_GLHeight);
    UpdatePowerOfTwo();
    return true;
}

template <class TransferFunction> void Texture2D::Transfer(TransferFunction& transfer)
{
    // The record's bytes are handed to the stream through a plain pointer, so the record is made
    // private first.
    UnshareTextureData();
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // The layout travels through locals, which describe the record on a write and stay untrusted
    // on a read until AdoptStoredLayout accepts them. Without a record, a write stores an empty
    // texture.
    int width = m_TexData ? m_TexData->GetWidth() : 0;
    int height = m_TexData ? m_TexData->GetHeight() : 0;
    int completeImageSize = m_TexData ? int(m_TexData->GetImageSize()) : 0;
    int format = m_TexData ? m_TexData->GetFormat() : 0;
    int mipCount = m_TexData ? m_TexData->GetMipCount() : 1;
    int imageCount = m_TexData ? m_TexData->GetImageCount() : 0;
    transfer.Transfer(width, "m_Width", 16);
    transfer.Transfer(height, "m_Height", 16);
    transfer.Transfer(completeImageSize, "m_CompleteImageSize", 16);
    transfer.Transfer(format, "m_TextureFormat", 1);
    bool oldMipMap = false;
    bool readOldMipFlag = false;
    // The version check is compiled only for transfer types that offer it. Version 1 data has a
    // mip flag where later data has a count, so one of the two is transferred, never both; reading
    // the wrong one would shift the fields behind it.
    if constexpr (requires { transfer.IsStoredVersionAtMost(1); })
    {
        if (transfer.IsStoredVersionAtMost(1))
        {
            transfer.Transfer(oldMipMap, "m_MipMap");
            readOldMipFlag = true;
        }
    }
    if (!readOldMipFlag)
        transfer.Transfer(mipCount, "m_MipCount", 16);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", 16);
    transfer.Align();
    transfer.Transfer(imageCount, "m_ImageCount", 16);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", 1);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_UsageMode, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");

    uint32_t byteCount = m_TexData ? uint32_t(m_TexData->GetDataSize()) : 0;
    if constexpr (TransferFunction::IsReading())
    {
        if (readOldMipFlag)
            mipCount = oldMipMap ? CalculateMipMapCount(GetGLTextureSize(width, true, format),
                                                        GetGLTextureSize(height, true, format))
                                 : 1;
        transfer.TransferTypelessData(byteCount, "image data", 1);
        // The stream has checked that its count of bytes is really there; a
        // layout that claims more than those bytes is refused before
        // anything is allocated for it.
        const bool covered = completeImageSize >= 0 && imageCount >= 0 &&
                             uint64_t(completeImageSize) * uint64_t(imageCount) <= byteCount;
        // Passing -1 for an uncovered size makes AdoptStoredLayout refuse through its own check,
        // so errors are reported in one place.
        const bool adopted =
            AdoptStoredLayout(width, height, format, covered ? completeImageSize : -1, imageCount, mipCount);
        if (adopted)
        {
            // Never more than the record holds.
            const uint32_t fits = uint32_t(std::min<size_t>(byteCount, m_TexData->GetDataSize()));
            transfer.TransferTypelessDataBytes(fits, m_TexData->GetData());
            // The bytes beyond the record are still run through the stream, without a destination,
            // so that all byteCount bytes are accounted for whether or not the layout fits.
            if (byteCount > fits)
                transfer.TransferTypelessDataBytes(byteCount - fits, nullptr);
            if (transfer.IsSwapped())
                SwapPixelBytes(m_TexData->GetData(), fits, format);
        }
        else
            transfer.TransferTypelessDataBytes(byteCount, nullptr);
    }
    else
    {
        transfer.TransferTypelessData(byteCount, "image data", 1);
        transfer.TransferTypelessDataBytes(byteCount, m_TexData ? m_TexData->GetData() : nullptr);
    }
}

VELTO_IMPLEMENT_OBJECT_TRANSFERS(Texture2D)

// Cubemap's stored form: Texture2D's, then the source textures.
template <class TransferFunction> void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
}

VELTO_IMPLEMENT_OBJECT_TRANSFERS(Cubemap)

void Texture2D::PrepareUploadData(SharedTextureData*& first, SharedTextureData*& second)
{
    // A dimension of 1, which can come from stored data, is turned into 2 before GetDimension is
    // used for the device settings.
    if (m_TextureDimension == 1)
        m_TextureDimension = 2;
    const int block = GetTextureBlockSize(m_Format);
    if (m_DataWidth % block == 0 && m_DataHeight % block == 0 && (m_PowerOfTwo || SupportsNonPowerOfTwoSize()))
    {
        // On each path out of this method both results carry one reference that the caller must
        // give back. The same record is returned twice here, so it needs two; the texture's own
        // reference is separate.
        m_TexData->AddRef();
        m_TexData->AddRef();
        first = second = m_TexData;
        SetTexelSize(1.0f / m_DataWidth, 1.0f / m_DataHeight);
        return;
    }
    const bool mips = HasMipMap();
    const int mipCount = mips ? CalculateMipMapCount(m_GLWidth, m_GLHeight) : 1;
    const int images = m_TexData->GetImageCount();
    const bool compressed = IsCompressedTextureFormat(m_Format);
    auto make = [&](int format) {
        const uint32_t size = mips ? CalculateMipMapsSize(m_GLWidth, m_GLHeight, format, mipCount)
                                   : CalculateImageSize(m_GLWidth, m_GLHeight, format);
        return SharedTextureData::Create(kMemTexture, m_GLWidth, m_GLHeight, format, size, images, mipCount, true);
    };
    SharedTextureData* padded = make(m_Format);
    for (int i = 0; i < images; ++i)
        for (int m = 0; m < mipCount; ++m)
            m_TexData->CopyInto(*padded, i, m, true, false);
    // In usage mode 6 the padded copy goes first and no scaled copy is made. The original is
    // returned as second only so that the caller has a reference to release; UploadTexture does
    // not send it.
    if (m_UsageMode == 6)
    {
        first = padded;
        m_TexData->AddRef();
        second = m_TexData;
        return;
    }
    // Block-compressed pixels cannot be resampled directly, so the scaled copy of a compressed
    // texture is RGBA32 while the padded one keeps the format. That is why the upload must use
    // each record's own format and not m_Format.
    SharedTextureData* scaled = make(compressed ? kTexFormatRGBA32 : m_Format);
    for (int i = 0; i < images; ++i)
        for (int m = 0; m < mipCount; ++m)
            m_TexData->CopyInto(*scaled, i, m, false, true);
    first = scaled;
    second = padded;
}

void Texture2D::UploadTexture(bool force)
{
    // A non-readable texture loses its record after its first upload, so a second direct call ends
    // here with an error.
    VELTO_FAIL_IF_MODE(m_TexData == nullptr, "No texture data available to upload", kLogModeError, GetInstanceID());
    if (m_DataWidth == 0 || m_DataHeight == 0)
        return;
    // The device is checked before PrepareUploadData, so an early return leaves no references to
    // give back.
    GfxDevice* device = PeekGfxDevice();
    if (device == nullptr)
        return;
    SharedTextureData* first = nullptr;
    SharedTextureData* second = nullptr;
    PrepareUploadData(first, second);
    int glWidth = m_GLWidth, glHeight = m_GLHeight;
    // In this mode first may be the padded copy or the original record, so the sizes are taken
    // from whichever it is.
    if (m_UsageMode == 6)
    {
        glWidth = first->GetWidth();
        glHeight = first->GetHeight();
        SetTexelSize(1.0f / glWidth, 1.0f / glHeight);
    }
    const int mipCount = HasMipMap() ? CalculateMipMapCount(glWidth, glHeight) : 1;
    // The record knows how many levels it holds; never upload more.
    const int uploadMips = std::min(mipCount, first->GetMipCount());
    // The value 2 is added when the device has no copy yet or the caller forces the upload; an
    // unforced repeat passes only 1.
    uint32_t flags = (force || !m_Uploaded) ? 3u : 1u;
    if (m_CreationFlags & kTextureCreateUploadFlag4)
        flags |= 4u;
    if (m_IsReadable)
        flags |= 16u;
    const int colorSpace = GetActiveTextureColorSpace();
    UploadTexture2DWithMipLimit(m_TexID, first->GetData(), first->GetDataSize(), first->GetWidth(),
                                first->GetHeight(), uploadMips, first->GetFormat(), flags, m_UsageMode, colorSpace,
                                GetMasterTextureLimit());
    RegisterTextureObjectID(m_TexID, this);
    ApplyGLTextureSettings(m_TextureSettings, m_TexID, GetDimension(), first->GetMipCount() > 1, colorSpace);
    m_Uploaded = true;
    // Our reference to first ends here, so its contents must not be read below; the next condition
    // only compares its address.
    device->ReleaseSharedTextureData(first);
    // The padded copy goes to the second ID, and once m_PaddedUploaded is set GetTextureID returns
    // that ID instead of m_TexID. The other cases only release second.
    if ((m_DataWidth != m_GLWidth || m_DataHeight != m_GLHeight) && m_UsageMode != 6 && second != first)
    {
        uint32_t secondFlags = (force || !m_PaddedUploaded) ? 3u : 1u;
        if (m_CreationFlags & kTextureCreateUploadFlag4)
            secondFlags |= 4u;
        UploadTexture2DWithMipLimit(m_SecondTexID, second->GetData(), second->GetDataSize(), second->GetWidth(),
                                    second->GetHeight(), std::min(mipCount, second->GetMipCount()),
                                    second->GetFormat(), secondFlags, m_UsageMode, colorSpace,
                                    GetMasterTextureLimit());
        m_PaddedUploaded = true;
        RegisterTextureObjectID(m_SecondTexID, this);
        ApplyGLTextureSettings(m_TextureSettings, m_SecondTexID, GetDimension(), second->GetMipCount() > 1,
                               colorSpace);
        device->ReleaseSharedTextureData(second);
    }
    else
        second->Release();
    device->SetTextureName(m_TexID, GetName());
    // This must come last, since first or second may be the texture's own record.
    if (!m_IsReadable)
        DropPixelData();
}

void Texture2D::RebuildMipMap()
{
    if (!HasMipMap() || m_TexData == nullptr)
        return;
    VELTO_FAIL_IF_MODE(IsCompressedTextureFormat(m_Format),
                       "Rebuilding mipmaps of compressed textures is not supported", kLogModeError, GetInstanceID());
    // The levels are rewritten in place, so without this step other holders of the record would
    // see their pixels change.
    UnshareTextureData();
    for (int i = 0; i < m_TexData->GetImageCount(); ++i)
        CreateMipMaps(m_TexData->GetData() + m_TexData->GetLevelOffset(i, 0), m_TexData->GetWidth(),
                      m_TexData->GetHeight(), 1, m_Format);
}

void Texture2D::RebuildMipMapsAndUpload()
{
    RebuildMipMap();
    UploadTexture(false);
}

void Texture2D::Apply(bool updateMipMaps, bool makeNoLongerReadable)
{
    // Marked before the upload because UploadTexture reads m_IsReadable at its end; set
    // afterwards, the pixels would stay in memory until another upload.
    if (makeNoLongerReadable)
        MarkMadeNonReadable();
    // Compressed textures skip the rebuild whatever updateMipMaps says, because RebuildMipMap
    // would only report an error for them.
    if (IsCompressedTextureFormat(m_Format))
        Upload();
    else if (updateMipMaps)
        RebuildMipMapsAndUpload();
    else
        Upload();
}

// Counts levels of the data size, which can be fewer than the GL size has.
int Texture2D::CountDataMipmaps() const
{
    return HasMipMap() ? CalculateMipMapCount(m_DataWidth, m_DataHeight) : 1;
}

void Texture2D::ApplySettings()
{
    const int colorSpace = GetActiveTextureColorSpace();
    ApplyGLTextureSettings(m_TextureSettings, m_TexID, GetDimension(), HasMipMap(), colorSpace);
    // The padded copy is the one GetTextureID hands out, so it needs the same settings.
    if (m_PaddedUploaded)
        ApplyGLTextureSettings(m_TextureSettings, m_SecondTexID, GetDimension(), HasMipMap(), colorSpace);
}

void Texture2D::UnloadFromGfxDevice()
{
    // The CPU pixels of such a texture are dropped after upload, which can leave the device copy
    // as the only one. ForceUnloadFromGfxDevice ignores this flag.
    if (m_KeepOnDevice)
        return;
    DeleteGPUCopies();
}

void Texture2D::ForceUnloadFromGfxDevice()
{
    DeleteGPUCopies();
}

void Texture2D::UploadToGfxDevice()
{
    // A copy kept only on the device stays; one that went with its device
    // can come back only from its file.
    if (m_KeepOnDevice && m_Uploaded)
        return;
    // A readable texture without pixels is not reloaded from disk; there is simply nothing to
    // upload.
    if (m_TexData != nullptr || m_IsReadable)
    {
        if (m_TexData != nullptr)
            UploadTexture(true);
        return;
    }
    if (!IsPersistent())
        return;
    // The reload reads m_TextureSettings from the file again. Saving them here keeps changes made
    // at run time, and ApplySettings then passes them to the device.
    const GLTextureSettings settings = m_TextureSettings;
    GetPersistentManager().ReloadFromDisk(this);
    m_TextureSettings = settings;
    ApplySettings();
}

void Texture2D::OnBeforeDestroy()
{
    // The copies go first because deleting the padded one still needs m_SecondTexID, which is
    // freed and zeroed next.
    DeleteGPUCopies();
    if (m_SecondTexID != 0)
    {
        UnregisterTextureObjectID(m_SecondTexID);
        GfxFreeTextureID(m_SecondTexID);
        m_SecondTexID = 0;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(PendingMutex());
        std::vector<Texture2D*>& list = PendingList();
        // The entry is blanked instead of erased; the readers of the list skip nulls.
        std::replace(list.begin(), list.end(), this, static_cast<Texture2D*>(nullptr));
    }
    Super::OnBeforeDestroy();
}

void Texture2D::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Mode bit 32 suppresses the upload altogether, while bit 2 does so only if a device copy
    // already exists.
    if ((mode & 32) != 0 || m_TexData == nullptr || ((mode & 2) != 0 && m_Uploaded))
        return;
    // A post-load on the loading thread (an object that a load there pulled
    // in) must not reach the device: the main thread uploads it.
    if (!IsMainThread())
    {
        std::lock_guard<std::recursive_mutex> lock(PendingMutex());
        std::vector<Texture2D*>& list = PendingList();
        if (std::find(list.begin(), list.end(), this) == list.end())
            list.push_back(this);
        return;
    }
    UploadTexture(false);
    // The loading thread may have queued it as well; it is on the device now.
    std::lock_guard<std::recursive_mutex> lock(PendingMutex());
    std::vector<Texture2D*>& list = PendingList();
    std::replace(list.begin(), list.end(), this, static_cast<Texture2D*>(nullptr));
}

void Texture2D::PostLoadOnLoadingThread()
{
    // A load on the main thread uploads in its post-load right after.
    if (IsMainThread())
        return;
    {
        // The inner scope frees the mutex before the sleep; holding it there would keep the main
        // thread from taking the list. The search avoids a double entry, since PostLoad on this
        // thread queues the same way.
        std::lock_guard<std::recursive_mutex> lock(PendingMutex());
        std::vector<Texture2D*>& list = PendingList();
        if (std::find(list.begin(), list.end(), this) == list.end())
            list.push_back(this);
    }
    // Gives the main thread room to take the list.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void UploadPendingTextures()
{
    std::unique_lock<std::recursive_mutex> lock(PendingMutex());
    std::vector<Texture2D*> batch;
    // The swap empties the shared list in one step, so textures queued after it wait for the next
    // call.
    batch.swap(PendingList());
    // Each texture adds the size of one image. An unmipped 256 x 256 texture at four bytes a pixel
    // adds 262144 and the lock is dropped before uploading; a 512 x 512 one adds 1048576 and it is
    // kept to the end.
    size_t total = 0;
    for (Texture2D* t : batch)
        if (t != nullptr && t->GetPixelData() != nullptr)
            total += t->GetPixelData()->GetImageSize();
    // Small batches free the loading thread at once; large ones hold it
    // until their memory is on the device.
    if (total <= 524288)
        lock.unlock();
    // Textures without pixels are skipped because UploadTexture would report an error for them.
    for (Texture2D* t : batch)
        if (t != nullptr && t->GetPixelData() != nullptr)
            t->UploadTexture(false);
}

// Blanked entries stay in the list until the next drain, so its plain size could be too high.
size_t GetPendingTextureUploadCount()
{
    std::lock_guard<std::recursive_mutex> lock(PendingMutex());
    return size_t(std::count_if(PendingList().begin(), PendingList().end(), [](Texture2D* t) { return t != nullptr; }));
}

bool Texture2D::GetImageReference(ImageReference& out, int imageIndex, int mipLevel) const
{
    return m_TexData != nullptr && m_TexData->GetImageReference(out, imageIndex, mipLevel);
}

bool Texture2D::GetWritableImage(ImageReference& out, int imageIndex, int mipLevel)
{
    if (m_TexData == nullptr)
        return false;
    // The view refers to the record's memory, so the record must be made private before the view
    // is taken, not after.
    UnshareTextureData();
    return m_TexData->GetImageReference(out, imageIndex, mipLevel);
}

Texture2D* CreateTexture2DObject(int postLoadMode, MemoryLabel label)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kClassTexture2D, 0, label, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    // A fresh object has no pixel record, so this post-load uploads nothing.
    texture->PostLoad(postLoadMode);
    return texture;
}

Texture2D* CreateTexture2DObject(MemoryLabel label)
{
    return CreateTexture2DObject(kPostLoadCreatedByCode, label);
}

Texture2D* CreateTexture2DForScript(int width, int height, int format, bool mipMaps, bool linear,
                                    NativeTexturePtr nativeTexture)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kClassTexture2D, 0, kMemTexture, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    // One image and the full mip chain are requested; the chain counts only when the mip flag is
    // set.
    if (!texture->InitTexture(width, height, format, mipMaps ? uint32_t(kTextureCreateMipMaps) : 0u, 1, -1, nativeTexture))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    // The color space is stored before the post-load because that call can upload the texture.
    texture->SetStoredColorSpace(linear ? 0 : 1);
    texture->PostLoad(kPostLoadCreatedByCode);
    return texture;
}
