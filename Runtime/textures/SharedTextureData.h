#pragma once
// The CPU copy of a texture's pixels: every image with its mip chain in one
// byte array, reference-counted so an upload on the render thread can keep
// it while the main thread moves on (copy-on-write before writes).
#include "core/memory/MemoryLabels.h"
#include "core/memory/ThreadSharedObject.h"
#include "Runtime/textures/ImageOperations.h"

#include <cstddef>
#include <cstdint>

class SharedTextureData : public ThreadSharedObject
{
public:
    // imageSize bytes per image (all levels), plus the format's padding.
    SharedTextureData(MemoryLabel label, int width, int height, int format, uint32_t imageSize, int imageCount,
                      int mipCount, bool fill);
    ~SharedTextureData() override;

    // A private copy with the same layout and bytes.
    SharedTextureData* Clone(MemoryLabel label) const;
    // The record goes back to its own label when the last reference drops.
    void Release() { ThreadSharedObject::Release(m_ObjectLabel); }

    // Acquire order: a writer that finds itself the only holder also sees
    // every read the other holders made before they let go.
    bool IsShared() const { return m_RefCount.load(std::memory_order_acquire) != 1; }

    uint8_t* GetData() { return m_Data; }
    const uint8_t* GetData() const { return m_Data; }
    size_t GetDataSize() const { return size_t(m_ImageSize) * m_ImageCount; }
    size_t GetAllocatedSize() const { return m_Allocated; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetFormat() const { return m_Format; }
    uint32_t GetImageSize() const { return m_ImageSize; }
    int GetImageCount() const { return m_ImageCount; }
    int GetMipCount() const { return m_MipCount; }
    MemoryLabel GetLabel() const { return m_Label; }

    // Byte offset of level mip of image i.
    size_t GetLevelOffset(int image, int mip) const;
    // False when empty or block-compressed.
    bool GetImageReference(ImageReference& out, int image, int mip) const;
    // The level whose size matches the destination, converted (and scaled
    // bilinearly with blitMode set, else padded by its edge) into it.
    bool ExtractImage(const ImageReference& destination, bool blitMode, int image) const;
    void CopyInto(SharedTextureData& destination, int image, int mip, bool copyBlocks, bool blitMode) const;

    static SharedTextureData* Create(MemoryLabel label, int width, int height, int format, uint32_t imageSize,
                                     int imageCount, int mipCount, bool fill);

private:
    MemoryLabel m_Label;
    MemoryLabel m_ObjectLabel = kMemTexture;
    uint8_t* m_Data = nullptr;
    size_t m_Allocated = 0;
    int m_Width, m_Height, m_Format;
    uint32_t m_ImageSize;
    int m_ImageCount, m_MipCount;
};
