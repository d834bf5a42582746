#pragma once
// PNG and JPEG decoding from memory (libpng, libjpeg-turbo) behind one small
// decoder interface, loading into textures, and PNG encoding.
#include "Runtime/textures/ImageOperations.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Texture2D;

class ImageDecoder
{
public:
    typedef size_t (*ReadFunction)(void* reader, void* destination, size_t count);

    ImageDecoder() = default;
    virtual ~ImageDecoder() = default;
    ImageDecoder(const ImageDecoder&) = delete;
    ImageDecoder& operator=(const ImageDecoder&) = delete;

    // Stores the input and reads the header.
    void SetInput(void* reader, ReadFunction read);
    // A null pointer marks the decoder failed.
    void SetInputFromMemory(const void* data, size_t size);
    virtual void ReadHeader() = 0;
    // Rows go bottom first when flipping; nothing once failed.
    virtual void Decode(uint8_t* destination, int rowBytes, bool flip, int format) = 0;

    bool IsFailed() const { return m_Failed; }
    // The last decode reached the end of the data before the image's end
    // and finished it with filler, as a codec may for a cut file.
    bool RanOutOfData() const { return m_RanOutOfData; }
    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    // What the codecs call to read.
    size_t Read(void* destination, size_t count) { return m_Read ? m_Read(m_Reader, destination, count) : 0; }

protected:
    void Fail()
    {
        m_Failed = true;
        m_Width = m_Height = 0;
    }

    bool m_Failed = false;
    bool m_RanOutOfData = false;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    void* m_Reader = nullptr;
    ReadFunction m_Read = nullptr;
    struct MemoryReader
    {
        const uint8_t* data = nullptr;
        size_t remaining = 0;
    } m_Memory;
};

class PngDecoder : public ImageDecoder
{
public:
    ~PngDecoder() override;
    void ReadHeader() override;
    // Formats BGRA32, ARGB32 and RGBA32; others fail the decoder.
    void Decode(uint8_t* destination, int rowBytes, bool flip, int format) override;

private:
    void Destroy();
    void* m_Png = nullptr;
    void* m_Info = nullptr;
    bool m_StrictCRC = false;
};

class JpegDecoder : public ImageDecoder
{
public:
    ~JpegDecoder() override;
    void ReadHeader() override;
    // Formats RGB24, RGBA32, ARGB32, BGR24 and BGRA32; others fail it.
    void Decode(uint8_t* destination, int rowBytes, bool flip, int format) override;

private:
    void Destroy();
    void* m_Decompress = nullptr;
    void* m_Error = nullptr;
};

// The 8 x 8 RGB24 question mark (bottom row first) of undecodable data.
const uint8_t* GetPlaceholderImageBytes();

// Decodes into the texture (the placeholder for data that does not decode)
// without uploading. True only for a decoded image; the placeholder case
// answers false. The compression path never leaves the texture changed when
// it cannot finish.
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress,
                          bool makeNonReadable);
bool LoadPNGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, int format,
                        std::vector<uint8_t>& temporary);
bool LoadJPEGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, int format,
                         std::vector<uint8_t>& temporary);
// What the decoders accept: any size but an empty one. Sizes past the texture
// limits are for Texture2D::InitTexture to refuse (and name).
bool IsDecodableImageSize(uint32_t width, uint32_t height);
// The header claims more pixels than the input could hold even at the best
// ratio the codecs reach (deflate: 1032 to 1, at 4 bytes a pixel): such an
// image is decoded once, one row at a time and kept nowhere, before anything
// is allocated for it, so a lying header costs no giant allocation.
bool ClaimsMorePixelsThanItsDataHolds(uint32_t width, uint32_t height, size_t inputBytes);

// RGBA PNG for formats with alpha, RGB otherwise; true when bytes came out.
bool EncodeImageToPNG(const ImageReference& image, std::vector<uint8_t>& out);
bool WriteImageToPNGFile(const ImageReference& image, const std::string& path);
typedef void (*PNGAppendFunction)(void* sink, const uint8_t* bytes, size_t count);
// Writes rows last to first (images are stored bottom row first).
bool EncodePNG(const uint8_t* pixels, int width, int height, int rowBytes, int format, void* sink,
               PNGAppendFunction append);
// RGBA rows of an opaque picture written as an RGB PNG (the alpha left out),
// unfiltered at deflate's fastest level; rows bottom row first as above, or
// top row first.
bool EncodeOpaquePNG(const uint8_t* rgba, int width, int height, int rowBytes, bool topRowFirst, void* sink,
                     PNGAppendFunction append);
