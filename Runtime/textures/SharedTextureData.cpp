/*
 * Owns one block of pixel memory holding several images, each with its mip chain, and copies or
 * converts levels between such blocks. Level addresses come from one offset calculation, which the
 * image views, extraction and copying share. Copying either moves compressed blocks as they are or
 * takes a view of the destination level and has the source extracted into it, picking the source
 * level by size rather than by index.
 */
#include "Runtime/textures/SharedTextureData.h"

#include "core/memory/MemoryManager.h"
#include "Runtime/textures/Blitter.h"
#include "Runtime/textures/PVRTCDecoder.h"

#include <algorithm>
#include <cstring>

SharedTextureData::SharedTextureData(MemoryLabel label, int width, int height, int format, uint32_t imageSize,
                                     int imageCount, int mipCount, bool fill)
    : m_Label(label), m_Width(width), m_Height(height), m_Format(format), m_ImageSize(imageSize),
      m_ImageCount(std::max(imageCount, 0)), m_MipCount(std::max(mipCount, 1))
{
    // The product is widened to size_t before multiplying. The padding is counted here but not in
    // GetDataSize, so bounds checks against that size never reach into it.
    m_Allocated = size_t(imageSize) * m_ImageCount + size_t(GetPixelDataPadding(format));
    if (m_Allocated != 0)
    {
        // With nothing to allocate m_Data stays null, which is what the readers test for. Without
        // fill the bytes are uninitialised and the caller must write them.
        m_Data = static_cast<uint8_t*>(AllocateWithLabel(m_Allocated, m_Label, 0, 16, "", __LINE__));
        if (fill)
            std::memset(m_Data, 0xCD, m_Allocated);
    }
}

SharedTextureData::~SharedTextureData()
{
    if (m_Data != nullptr)
        FreeWithLabel(m_Data, m_Label);
}

SharedTextureData* SharedTextureData::Create(MemoryLabel label, int width, int height, int format, uint32_t imageSize,
                                             int imageCount, int mipCount, bool fill)
{
    // The record itself comes from kMemTexture, matching m_ObjectLabel that Release hands back,
    // while label only governs the pixel block.
    return velto::NewWithLabel<SharedTextureData>(kMemTexture, label, width, height, format, imageSize, imageCount,
                                                  mipCount, fill);
}

SharedTextureData* SharedTextureData::Clone(MemoryLabel label) const
{
    (void)label;
    // The copy keeps this object's label, not the argument. Filling is skipped because the copy
    // below overwrites the whole block, padding included.
    SharedTextureData* copy = Create(m_Label, m_Width, m_Height, m_Format, m_ImageSize, m_ImageCount, m_MipCount, false);
    if (m_Allocated != 0)
        std::memcpy(copy->m_Data, m_Data, m_Allocated);
    return copy;
}

size_t SharedTextureData::GetLevelOffset(int image, int mip) const
{
    // Images lie m_ImageSize apart, and the levels before mip are skipped within one. With 4-byte
    // pixels at 8 x 8, level 1 of image 0 starts at byte 256. Nothing is range-checked here.
    return size_t(image) * m_ImageSize + CalculateMipMapsSize(m_Width, m_Height, m_Format, mip);
}

bool SharedTextureData::GetImageReference(ImageReference& out, int image, int mip) const
{
    if (m_Data == nullptr || m_Width <= 0 || m_Height <= 0 || IsCompressedTextureFormat(m_Format) || image < 0 ||
        image >= m_ImageCount || mip < 0 || mip >= m_MipCount)
        return false;
    // Halving stops at 1, so a 16 x 2 image has a 4 x 1 level 2.
    const int w = std::max(m_Width >> mip, 1), h = std::max(m_Height >> mip, 1);
    const size_t offset = GetLevelOffset(image, mip);
    if (offset + size_t(GetRowBytes(w, m_Format)) * h > GetDataSize())
        return false;
    // The view points into m_Data, so it must not outlive this object.
    out = ImageReference(w, h, GetRowBytes(w, m_Format), m_Format, m_Data + offset);
    // Formats the image layer does not handle (R16) give no view.
    return out.HasData();
}

bool SharedTextureData::ExtractImage(const ImageReference& destination, bool blitMode, int image) const
{
    if (m_Data == nullptr || !destination.HasData() || image < 0 || image >= m_ImageCount)
        return false;
    // Capped to the last stored level, so a small destination may still get a larger source.
    const int level = std::min(CalculateMipLevelForSize(m_Width, m_Height, destination.GetWidth(),
                                                        destination.GetHeight()),
                               m_MipCount - 1);
    const int w = std::max(m_Width >> level, 1), h = std::max(m_Height >> level, 1);
    auto place = [&](const ImageReference& source) {
        if (blitMode)
            BlitImage(destination, source, kBlitBilinear);
        else
        {
            BlitImage(destination, source, 0);
            PadImageByEdge(destination, std::min(w, destination.GetWidth()), std::min(h, destination.GetHeight()));
        }
    };
    if (!IsCompressedTextureFormat(m_Format))
    {
        ImageReference view;
        if (!GetImageReference(view, image, level))
            return false;
        place(view);
        return true;
    }
    if (!IsPVRTCFormat(m_Format))
        return false;
    const int minSize = GetMinDecompressSize(m_Format);
    // Sides are raised to the decoder's minimum and then to a multiple of 4, so 18 becomes 20;
    // ClipRect later cuts the surplus off.
    const int dw = (std::max(w, minSize) + 3) & ~3, dh = (std::max(h, minSize) + 3) & ~3;
    Image temp(dw, dh, kTexFormatRGBA32);
    if (!DecompressImageToRGBA32(m_Data + GetLevelOffset(image, level), w, h, m_Format, temp.GetImageData(), dw, dh))
        return false;
    place(temp.ClipRect(0, 0, w, h));
    return true;
}

void SharedTextureData::CopyInto(SharedTextureData& destination, int image, int mip, bool copyBlocks,
                                 bool blitMode) const
{
    if (m_Width == 0 || m_Height == 0)
        return;
    const int dw = std::max(destination.m_Width >> mip, 1), dh = std::max(destination.m_Height >> mip, 1);
    if (copyBlocks && IsCompressedTextureFormat(destination.m_Format))
    {
        // Only 4 x 4 block grids can be re-laid row by row; other layouts
        // (PVRTC, ASTC) keep the destination's filled bytes.
        if (GetTextureBlockSize(destination.m_Format) != 4 || destination.m_Format != m_Format)
            return;
        const int level = std::min(CalculateMipLevelForSize(m_Width, m_Height, dw, dh), m_MipCount - 1);
        const int sw = std::max(m_Width >> level, 1), sh = std::max(m_Height >> level, 1);
        // Formats stored by bit count (ETC, EAC) hold fewer bytes than their
        // block grid when a side is not a multiple of 4: nothing to copy then.
        const uint32_t blockBytes = CalculateImageSize(4, 4, m_Format);
        // At 4 bits per pixel, a 6 x 6 level has 2 x 2 blocks of 8 bytes, 32 in all, but a bit
        // count gives only 18, so it is left alone.
        if (uint64_t((sw + 3) / 4) * uint64_t((sh + 3) / 4) * blockBytes > CalculateImageSize(sw, sh, m_Format))
            return;
        CopyBlockImagePadded(destination.m_Format, m_Data + GetLevelOffset(image, level), sw, sh,
                             destination.m_Data + destination.GetLevelOffset(image, mip), dw, dh, true);
        return;
    }
    ImageReference view;
    // A compressed destination gives no view, so without copyBlocks it keeps its bytes.
    if (destination.GetImageReference(view, image, mip))
        ExtractImage(view, blitMode, image);
}
