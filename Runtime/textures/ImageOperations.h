#pragma once
// The CPU image layer: views (ImageReference) and owning images (Image) in
// TextureFormats, copying between them with conversion and scaling, mip-map
// generation, per-pixel and per-rectangle reads and writes, and the
// decompression of block-compressed rectangles. Images are stored bottom row
// first.
#include "core/math/Color.h"
#include "Runtime/textures/TextureFormat.h"

#include <cstddef>
#include <cstdint>

// A view of pixels the caller owns. A view of an unhandled format, zero size
// or no pointer has no data, and every operation on it does nothing.
class ImageReference
{
public:
    ImageReference() = default;
    ImageReference(int width, int height, int rowBytes, int format, void* data);

    int GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Data; }
    uint8_t* GetRowPtr(int row) const { return m_Data + int64_t(row) * m_RowBytes; }
    bool HasData() const { return m_Data != nullptr; }
    // The rectangle clipped to the image; no data when nothing is left.
    ImageReference ClipRect(int x, int y, int width, int height) const;

    static bool IsHandledFormat(int format);

protected:
    int m_Format = 0;
    int m_Width = 0;
    int m_Height = 0;
    int m_RowBytes = 0;
    uint8_t* m_Data = nullptr;
};

// An image that owns its pixels: height x row bytes plus 16 bytes of padding,
// 16-byte aligned, under the texture label.
class Image : public ImageReference
{
public:
    Image() = default;
    Image(int width, int height, int format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    void Reinitialize(int width, int height, int format, bool exact = false);
    void CopyFrom(const ImageReference& other, bool exact = false);
    // Replaces the pixels with source blitted at the new size and format.
    void Reformat(const ImageReference& source, int width, int height, int format, int mode);
    void ReformatIfDifferent(int width, int height, int format, int mode);

private:
    void Allocate();
    void Free();
    size_t m_Capacity = 0;
};

// Modes 0 copy, 1 nearest, 2 bilinear; 3 and above resample through a filter.
void BlitImage(const ImageReference& dst, const ImageReference& src, int mode);
void FlipImageY(const ImageReference& image);
void ClearImage(const ImageReference& image, const Color32& color, uint32_t flags = 3);
void BlitImageRect(const ImageReference& dst, int x, int y, const ImageReference& src);
// High-quality resample of src into dst in src's format (false when the
// format cannot be resampled).
bool ScaleImage(const ImageReference& src, const ImageReference& dst, bool srgb = false);

// Levels 1 .. count-1 of a chain from level 0 (volumes: each level's slices).
void CreateMipMaps(uint8_t* data, int width, int height, int depth, int format);
void CopyBlockImagePadded(int format, const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth,
                          int dstHeight, bool zeroFill);
// Repeats the last used column and row to the view's edges.
void PadImageByEdge(const ImageReference& image, int usedWidth, int usedHeight);

void PackColor32(uint8_t* pixel, const Color32& color, int format);
void PackColorRGBAf(uint8_t* pixel, const ColorRGBA& color, int format);
bool UnpackColor32(const uint8_t* pixel, int format, Color32& out);
bool UnpackColorRGBAf(const uint8_t* pixel, int format, ColorRGBA& out);

// Wrap (repeat) unless clamp; x and y are texel coordinates.
void SetImagePixel(const ImageReference& image, int x, int y, bool clamp, const ColorRGBA& color);
ColorRGBA GetImagePixel(const uint8_t* data, int width, int height, int format, bool clamp, int x, int y);
ColorRGBA GetImagePixel(const ImageReference& image, int x, int y);
ColorRGBA GetImagePixelBilinear(const uint8_t* data, int width, int height, int format, bool clamp, float u,
                                float v);
bool SetImagePixels(uint8_t* data, int width, int height, int format, int x, int y, int w, int h, int colorCount,
                    const ColorRGBA* colors);
bool GetImagePixels(const uint8_t* data, int width, int height, int format, int x, int y, int w, int h,
                    ColorRGBA* out);
bool GetImagePixels32(const uint8_t* data, int width, int height, int format, int x, int y, int w, int h,
                      Color32* out);

// The RGBA32 pixels of the blocks covering the rectangle; the caller frees
// the buffer with FreeDecompressedRect. PVRTC and DXT decode in software;
// every other block format comes out transparent black (never undefined).
struct DecompressedRect
{
    uint8_t* pixels = nullptr;
    int x = 0, y = 0; // the aligned origin
    int width = 0, height = 0;
    int blockSize = 1;
};
DecompressedRect DecompressImageRect(const uint8_t* data, int width, int height, int format, int x, int y, int w,
                                     int h);
void FreeDecompressedRect(DecompressedRect& rect);
// Decompresses one whole level of width x height pixels into an RGBA32
// buffer of outWidth x outHeight (at least the level's size), repeating the
// level's last column and row into the rest. False when the format has no
// software decoder (PVRTC and DXT have one).
bool DecompressImageToRGBA32(const uint8_t* data, int width, int height, int format, uint8_t* out, int outWidth,
                             int outHeight);
