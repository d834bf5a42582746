/*
 * Keeps a volume texture as one CPU buffer with its levels back to back, largest first, and hands
 * the whole buffer to the device. InitTexture and a reading Transfer replace the buffer and drop
 * the GPU texture, while SetPixels and RebuildMipMap change the buffer in place. Such changes
 * reach the device only with the next UploadTexture, normally through Apply. m_Uploaded records
 * whether a GPU texture exists, and m_DataSize counts the level bytes without the spare texel
 * allocated behind them.
 */
#include "Runtime/textures/Texture3D.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/memory/MemoryManager.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/textures/ImageOperations.h"

#include <algorithm>
#include <cstring>

VELTO_IMPLEMENT_OBJECT_CLASS(Texture3D)

Texture3D::Texture3D(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

// Frees only the CPU buffer. The GPU texture is released earlier, in OnBeforeDestroy.
Texture3D::~Texture3D()
{
    FreeData();
}

void Texture3D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

// Clears pointer and size together, so a second call does nothing and GetMemoryUsage reports 0
// afterwards.
void Texture3D::FreeData()
{
    if (m_Data != nullptr)
        FreeWithLabel(m_Data, kMemTexture);
    m_Data = nullptr;
    m_DataSize = 0;
}

// The flag is cleared even when no device exists any more. m_TexID is kept, and the next
// UploadTexture uses it again.
void Texture3D::DeleteGPUTexture()
{
    if (m_Uploaded)
        if (GfxDevice* device = PeekGfxDevice())
            device->DeleteTexture(m_TexID);
    m_Uploaded = false;
}

// Called with a level index, it gives that level's byte offset, since it sums the levels before
// it. For 8 x 8 x 4 at 4 bytes per texel, count 1 gives 1024 and count 2 gives 1024 + 4 * 4 * 2 *
// 4 = 1152. Sides count as at least 1.
uint64_t Texture3D::LevelBytes(int count) const
{
    const uint64_t bpp = uint64_t(GetBytesPerPixel(m_Format));
    uint64_t total = 0;
    for (int i = 0; i < count; ++i)
        total += bpp * uint64_t(std::max(1, m_Width >> i)) * uint64_t(std::max(1, m_Height >> i)) *
                 uint64_t(std::max(1, m_Depth >> i));
    return total;
}

// Sets size and format and allocates a new buffer. The old buffer and GPU texture are dropped only
// after every check has passed, so a failed call leaves the texture as it was.
bool Texture3D::InitTexture(int width, int height, int depth, int format, bool mipMaps)
{
    // Negative values are refused before the cast would turn them into large unsigned ones. Zero
    // passes, because IsPowerOfTwo accepts it.
    auto pot = [](int v) { return v >= 0 && IsPowerOfTwo(uint32_t(v)); };
    VELTO_FAIL_IF_MODE_V(!pot(width) || !pot(height) || !pot(depth), "Texture3D has non-power of two size",
                         kLogModeError, GetInstanceID(), false);
    // Together the two tests admit formats 1 to 9, which all lie below the compressed ranges, so a
    // size per texel is enough to compute the levels.
    VELTO_FAIL_IF_MODE_V(format > 9 || !IsValidTextureFormat(format), "Invalid texture format for Texture3D",
                         kLogModeError, GetInstanceID(), false);
    VELTO_FAIL_IF_MODE_V(width > 2048 || height > 2048 || depth > 2048,
                         "Texture3D has out of range width / height / depth", kLogModeError, GetInstanceID(), false);
    const int oldW = m_Width, oldH = m_Height, oldD = m_Depth, oldF = m_Format, oldMips = m_MipCount;
    // The members are set before the size is known because LevelBytes reads them; the error branch
    // below puts the old values back.
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    const int mips = mipMaps ? CalculateMipMapCount(width, height, depth) : 1;
    const uint64_t size = LevelBytes(mips);
    // A total of 2 GiB or more is refused: 1024 x 1024 x 1024 at 2 bytes per texel is exactly 2^31
    // and fails. LevelBytes sums in 64 bits, so the total cannot wrap below the limit.
    if (size >= (1ull << 31))
    {
        ErrorStringObject("Texture3D is too large", GetInstanceID());
        m_Width = oldW;
        m_Height = oldH;
        m_Depth = oldD;
        m_Format = oldF;
        m_MipCount = oldMips;
        return false;
    }
    m_MipCount = mips;
    // One texel more than the levels need, as room for reads that run slightly past the end.
    // m_DataSize leaves it out.
    const size_t allocated = size_t(size) + GetBytesPerPixel(format);
    uint8_t* buffer = static_cast<uint8_t*>(AllocateWithLabel(allocated, kMemTexture, 0, 32, "", __LINE__));
    std::memset(buffer, 0xCD, allocated);
    FreeData();
    DeleteGPUTexture();
    m_Data = buffer;
    m_DataSize = uint32_t(size);
    // The guards avoid a division by zero, as a side of 0 is accepted above.
    SetTexelSize(width > 0 ? 1.0f / width : 1.0f, height > 0 ? 1.0f / height : 1.0f);
    return true;
}

// Sends all levels at once. Without a device, 3D texture support or data it returns early and
// m_Uploaded keeps its value.
void Texture3D::UploadTexture(bool force)
{
    GfxDevice* device = PeekGfxDevice();
    if (device == nullptr || !GetGfxCaps().has3DTextures || m_Data == nullptr)
        return;
    NoteTextureContentChange();
    // The flag value is 2 for a forced or first upload and 0 when an existing GPU texture is
    // updated. DeleteGPUTexture resets m_Uploaded, so the upload after a new InitTexture counts as
    // a first one.
    device->UploadTexture3D(m_TexID, m_Data, m_DataSize, m_Width, m_Height, m_Depth, m_Format, m_MipCount,
                            (force || !m_Uploaded) ? 2u : 0u);
    RegisterTextureObjectID(m_TexID, this);
    ApplySettings();
    device->SetTextureName(m_TexID, GetName());
    m_Uploaded = true;
}

void Texture3D::Apply(bool updateMipMaps)
{
    // Rebuilding has to come before the upload, or the device would get the old smaller levels.
    if (updateMipMaps)
        RebuildMipMap();
    UploadTexture(false);
}

void Texture3D::RebuildMipMap()
{
    if (m_MipCount <= 1 || m_Data == nullptr)
        return;
    VELTO_FAIL_IF_MODE(IsCompressedTextureFormat(m_Format),
                       "Rebuilding mipmaps of compressed textures is not supported", kLogModeError, GetInstanceID());
    CreateMipMaps(m_Data, m_Width, m_Height, m_Depth, m_Format);
}

// Writes colors into one level of the CPU buffer, starting at its first texel. Nothing is uploaded
// until Apply.
bool Texture3D::SetPixels(int colorCount, const ColorRGBA* colors, int mipLevel)
{
    if (colorCount == 0 || colors == nullptr)
        return false;
    VELTO_FAIL_IF_MODE_V(m_Data == nullptr, "Texture has no data", kLogModeError, GetInstanceID(), false);
    VELTO_FAIL_IF_MODE_V(mipLevel < 0 || mipLevel >= CountMipmaps(), "Invalid mip level", kLogModeError,
                         GetInstanceID(), false);
    const size_t offset = size_t(LevelBytes(mipLevel));
    const int w = std::max(1, m_Width >> mipLevel);
    // Slices lie one after another, so the level is treated as a single tall image of height *
    // depth rows. Level 1 of an 8 x 8 x 4 texture is 4 wide with 4 * 2 = 8 rows.
    const int rows = std::max(1, m_Height >> mipLevel) * std::max(1, m_Depth >> mipLevel);
    return SetImagePixels(m_Data + offset, w, rows, m_Format, 0, 0, w, rows, colorCount, colors);
}

bool Texture3D::ExtractImage(ImageReference* image, int) const
{
    if (m_Data == nullptr || image == nullptr)
        return false;
    // The source view covers the start of the buffer, which is the first slice of level 0. Other
    // slices cannot be reached this way, and the image index is ignored.
    BlitImage(*image, ImageReference(m_Width, m_Height, GetRowBytes(m_Width, m_Format), m_Format, m_Data),
              2);
    return true;
}

void Texture3D::UnloadFromGfxDevice()
{
    DeleteGPUTexture();
}

void Texture3D::OnBeforeDestroy()
{
    DeleteGPUTexture();
    Super::OnBeforeDestroy();
}

void Texture3D::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if ((mode == 0 || mode == 4) && m_Data == nullptr)
        return;
    UploadTexture(false);
}

// Reads or writes the fields in a fixed order that stored data depends on. When reading, the sizes
// are checked against the byte count before a buffer is allocated.
template <class TransferFunction> void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Width, "m_Width", 16);
    transfer.Transfer(m_Height, "m_Height", 16);
    transfer.Transfer(m_Depth, "m_Depth", 16);
    transfer.Transfer(m_Format, "m_Format");
    bool readOldMipFlag = false;
    // Transfer types without a stored version lack this method; the compile-time test drops the
    // branch for them.
    if constexpr (requires { transfer.IsStoredVersionAtMost(1); })
    {
        if (transfer.IsStoredVersionAtMost(1))
        {
            // Data up to version 1 holds a yes/no flag instead of a level count. True becomes a
            // full chain, so 64 x 32 x 16 gives 7 levels.
            bool mipMap = false;
            transfer.Transfer(mipMap, "m_MipMap");
            m_MipCount = mipMap ? CalculateMipMapCount(m_Width, m_Height, m_Depth) : 1;
            readOldMipFlag = true;
        }
    }
    if (!readOldMipFlag)
        transfer.Transfer(m_MipCount, "m_MipCount", 16);
    transfer.Align();
    // Goes through a local, so a stored value never changes m_DataSize; that is set from the byte
    // count of the image data.
    uint32_t storedSize = m_DataSize;
    transfer.Transfer(storedSize, "m_DataSize", 16);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    uint32_t byteCount = m_DataSize;
    if constexpr (TransferFunction::IsReading())
    {
        FreeData();
        DeleteGPUTexture();
        transfer.TransferTypelessData(byteCount, "image data", 1);
        // The stored sizes must describe the stored bytes; anything else
        // would let uploads and pixel writes run past the buffer.
        const bool sizesOK = m_Width >= 1 && m_Height >= 1 && m_Depth >= 1 && m_Width <= 2048 &&
                             m_Height <= 2048 && m_Depth <= 2048 && IsPowerOfTwo(uint32_t(m_Width)) &&
                             IsPowerOfTwo(uint32_t(m_Height)) && IsPowerOfTwo(uint32_t(m_Depth)) && m_Format >= 1 &&
                             m_Format <= 9 && IsValidTextureFormat(m_Format) && m_MipCount >= 1 &&
                             m_MipCount <= CalculateMipMapCount(m_Width, m_Height, m_Depth);
        // The comparison is made in 64 bits, so a huge size cannot wrap into a match. A byte count
        // of 0 always lands here, as valid sizes need at least one texel.
        if (!sizesOK || LevelBytes(sizesOK ? m_MipCount : 0) != byteCount)
        {
            // No bytes with valid sizes is an empty texture and passes without a message.
            if (byteCount != 0 || !sizesOK)
                ErrorStringObject("Texture3D data does not match its size and format", GetInstanceID());
            transfer.TransferTypelessDataBytes(byteCount, nullptr);
            m_Width = m_Height = m_Depth = 0;
            m_MipCount = 1;
            return;
        }
        const size_t allocated = size_t(byteCount) + GetBytesPerPixel(m_Format);
        m_Data = static_cast<uint8_t*>(AllocateWithLabel(allocated, kMemTexture, 0, 32, "", __LINE__));
        // Only the spare texel is cleared; the transfer below fills the rest.
        std::memset(m_Data + byteCount, 0, allocated - byteCount);
        m_DataSize = byteCount;
        SetTexelSize(1.0f / m_Width, 1.0f / m_Height);
        transfer.TransferTypelessDataBytes(byteCount, m_Data);
    }
    else
    {
        transfer.TransferTypelessData(byteCount, "image data", 1);
        transfer.TransferTypelessDataBytes(byteCount, m_Data);
    }
}

VELTO_IMPLEMENT_OBJECT_TRANSFERS(Texture3D)

Texture3D* CreateTexture3DObject(MemoryLabel label)
{
    Texture3D* texture = static_cast<Texture3D*>(Object::Produce(kClassTexture3D, 0, label, kCreateObjectDefault));
    if (texture != nullptr)
        texture->Reset();
    return texture;
}

Texture3D* CreateTexture3DForScript(int width, int height, int depth, int format, bool mipMaps)
{
    Texture3D* texture = CreateTexture3DObject(kMemTexture);
    if (texture == nullptr)
        return nullptr;
    // InitTexture must succeed before PostLoad, which makes the first upload. Until SetPixels and
    // Apply are called the texture shows the 0xCD fill.
    if (!texture->InitTexture(width, height, depth, format, mipMaps))
    {
        // A failed creation leaves no half-made object behind.
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->PostLoad(kPostLoadCreatedByCode);
    return texture;
}
