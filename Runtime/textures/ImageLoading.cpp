// Loading PNG and JPEG data into textures and writing PNG from images.
#include "core/log/LogAssert.h"
#include "Runtime/gfx/TextureCaps.h"
#include "Runtime/textures/ImageDecoders.h"
#include "Runtime/textures/SharedTextureData.h"
#include "Runtime/textures/Texture2D.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// Rows 0 (bottom) to 7 of the question mark; X is red.
const char* const kPlaceholderRows[8] = {
    "...XX...", "...XX...", "........", "...XX...", "....XX..", ".XX..XX.", ".XX..XX.", "..XXXX..",
};

// Expands the rows above into RGB24 once, so the result can be copied straight into an 8 x 8
// texture. Pixel x = 3, y = 0 sits at byte (0 * 8 + 3) * 3 = 9 and is X, so it becomes 255, 0, 0;
// a dot becomes 255, 255, 255.
struct PlaceholderBytes
{
    uint8_t bytes[8 * 8 * 3];
    PlaceholderBytes()
    {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                uint8_t* p = bytes + (y * 8 + x) * 3;
                const bool red = kPlaceholderRows[y][x] == 'X';
                p[0] = 255;
                p[1] = red ? 0 : 255;
                p[2] = red ? 0 : 255;
            }
    }
};

// Finds where the decoder shall write and describes it in out. With compress that is temporary,
// which must stay alive and keep its size while out is used; otherwise it is level 0 of the
// texture itself. False means there is nowhere to write.
bool PrepareTextureForDecode(Texture2D& texture, int format, uint32_t width, uint32_t height, bool compress,
                             ImageReference& out, std::vector<uint8_t>& temporary)
{
    const bool mips = texture.HasMipMap();
    if (!IsDecodableImageSize(width, height))
        return false;
    const uint32_t mipFlag = mips ? uint32_t(kTextureCreateMipMaps) : 0u;
    if (compress)
    {
        // The image goes to a temporary RGBA32 buffer; the texture is left
        // alone until the image is known to decode. Sizes past the limits
        // are refused (and named) by InitTexture before it changes anything.
        if (width > uint32_t(Texture2D::kMaxSize) || height > uint32_t(Texture2D::kMaxSize))
        {
            texture.InitTexture(int(width), int(height), format, mipFlag | kTextureCreateDontFill, 1, -1, 0);
            return false;
        }
        const uint32_t size = mips ? CalculateMipMapsSize(int(width), int(height), kTexFormatRGBA32)
                                   : CalculateImageSize(int(width), int(height), kTexFormatRGBA32);
        temporary.resize(size);
        out = ImageReference(int(width), int(height), int(width) * 4, kTexFormatRGBA32, temporary.data());
        return out.HasData();
    }
    // Storage that already has this size and format is written in place; only a mismatch or
    // missing pixels cost a new InitTexture.
    if (texture.GetDataWidth() != int(width) || texture.GetDataHeight() != int(height) ||
        texture.GetTextureFormat() != format || texture.GetPixelData() == nullptr)
    {
        if (!texture.InitTexture(int(width), int(height), format, mipFlag | kTextureCreateDontFill, 1, -1, 0))
            return false;
    }
    return texture.GetWritableImage(out, 0, 0);
}

// Decodes the whole image into one reused row: true when every row came from
// the data.
template <class Decoder> bool DecodesFromItsData(const uint8_t* data, size_t size, uint32_t width)
{
    // The probe is a decoder of its own because reading moves the input forward, and the caller's
    // decoder must still stand just after the header for the real decode.
    Decoder probe;
    probe.SetInputFromMemory(data, size);
    if (probe.IsFailed())
        return false;
    std::vector<uint8_t> row(size_t(width) * 4);
    // A row stride of 0 puts each row over the one before, so a single row of width * 4 bytes is
    // enough for any height.
    probe.Decode(row.data(), 0, false, kTexFormatRGBA32);
    return !probe.IsFailed() && !probe.RanOutOfData();
}

template <class Decoder>
bool LoadWithDecoder(Texture2D& texture, const uint8_t* data, size_t size, bool compress, int format,
                     std::vector<uint8_t>& temporary)
{
    Decoder decoder;
    decoder.SetInputFromMemory(data, size);
    if (decoder.IsFailed())
        return false;
    const uint32_t width = decoder.GetWidth(), height = decoder.GetHeight();
    const bool inLimits = width <= uint32_t(Texture2D::kMaxSize) && height <= uint32_t(Texture2D::kMaxSize);
    if (inLimits && ClaimsMorePixelsThanItsDataHolds(width, height, size) &&
        !DecodesFromItsData<Decoder>(data, size, width))
        return false;
    ImageReference view;
    if (!PrepareTextureForDecode(texture, format, width, height, compress, view, temporary))
        return false;
    // Image files start with the top row and textures with the bottom one, hence the flip. Only
    // IsFailed counts afterwards: a cut file that the codec finished with filler still loads,
    // unlike in the probe.
    decoder.Decode(view.GetImageData(), view.GetRowBytes(), true, view.GetFormat());
    if (decoder.IsFailed())
    {
        temporary.clear();
        return false;
    }
    return true;
}

void AppendToVector(void* sink, const uint8_t* bytes, size_t count)
{
    std::vector<uint8_t>& out = *static_cast<std::vector<uint8_t>*>(sink);
    // Grows by at least half so that many small writes do not each reallocate: at capacity 4096
    // with 4090 bytes in use, 100 more bytes need 4190 and reserve 6144.
    if (out.size() + count > out.capacity())
        out.reserve(std::max(out.size() + count, size_t(out.capacity() * 1.5)));
    out.insert(out.end(), bytes, bytes + count);
}
} // namespace

void ImageDecoder::SetInput(void* reader, ReadFunction read)
{
    m_Reader = reader;
    m_Read = read;
    ReadHeader();
}

void ImageDecoder::SetInputFromMemory(const void* data, size_t size)
{
    if (data == nullptr)
    {
        Fail();
        return;
    }
    // The input is not copied, so data must outlive the last Decode. The cursor lives in the
    // decoder, which cannot be copied, so the pointer handed to SetInput stays good.
    m_Memory.data = static_cast<const uint8_t*>(data);
    m_Memory.remaining = size;
    SetInput(&m_Memory, [](void* reader, void* destination, size_t count) -> size_t {
        MemoryReader* memory = static_cast<MemoryReader*>(reader);
        // Near the end the count is cut to what is left; a codec learns of the end from a return
        // value smaller than it asked for.
        const size_t n = std::min(count, memory->remaining);
        std::memcpy(destination, memory->data, n);
        memory->data += n;
        memory->remaining -= n;
        return n;
    });
}

const uint8_t* GetPlaceholderImageBytes()
{
    static const PlaceholderBytes placeholder;
    return placeholder.bytes;
}

bool IsDecodableImageSize(uint32_t width, uint32_t height)
{
    return width != 0 && height != 0;
}

bool ClaimsMorePixelsThanItsDataHolds(uint32_t width, uint32_t height, size_t inputBytes)
{
    // Done in 64 bits since the product can pass 32. For 1000 x 1000, 4000000 / 1032 gives 3875,
    // so an input of 3874 bytes is probed and one of 3875 is not.
    return uint64_t(width) * height * 4 / 1032 > inputBytes;
}

bool LoadPNGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, int format,
                        std::vector<uint8_t>& temporary)
{
    return LoadWithDecoder<PngDecoder>(texture, data, size, compress, compress ? kTexFormatDXT5 : format, temporary);
}

bool LoadJPEGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, int format,
                         std::vector<uint8_t>& temporary)
{
    return LoadWithDecoder<JpegDecoder>(texture, data, size, compress, compress ? kTexFormatDXT5 : format, temporary);
}

bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress,
                          bool makeNonReadable)
{
    // Without S3TC support the request turns into a plain uncompressed load instead of failing.
    compress = compress && GetTextureCaps().hasS3TC;
    texture.UnshareTextureData();
    std::vector<uint8_t> temporary;
    bool decoded = false;
    if (data != nullptr && size != 0)
    {
        // The first byte alone picks the codec; any other value leaves decoded false and leads to
        // the placeholder.
        if (data[0] == 255)
            decoded = LoadJPEGIntoTexture(texture, data, size, compress, kTexFormatRGB24, temporary);
        else if (data[0] == 137)
            decoded = LoadPNGIntoTexture(texture, data, size, compress, kTexFormatARGB32, temporary);
    }
    if (decoded && compress)
    {
        // No DXT compressor in this player: the texture keeps what it had.
        return false;
    }
    if (!decoded)
    {
        // Also replaces storage that a failed decode may have resized or partly filled. Flags of 0
        // ask for no mips, and 8 * 8 * 3 = 192 bytes fill the one level.
        if (!texture.InitTexture(8, 8, kTexFormatRGB24, 0, 1, -1, 0))
            return false;
        texture.UnshareTextureData();
        std::memcpy(texture.GetPixelData()->GetData(), GetPlaceholderImageBytes(), 8 * 8 * 3);
    }
    if (makeNonReadable)
        texture.MarkMadeNonReadable();
    return decoded;
}

bool Texture2D::LoadImage(const uint8_t* data, size_t size, bool compress, bool makeNonReadable)
{
    const bool decoded = LoadImageIntoTexture(*this, data, size, compress, makeNonReadable);
    if (m_TexData == nullptr && !m_KeepOnDevice)
        return false;
    // The placeholder is uploaded too, so the texture shows something, but
    // the answer tells that the data did not decode.
    if (m_TexData != nullptr)
    {
        if (IsCompressedTextureFormat(GetWorkingFormat()))
            Upload();
        else
            RebuildMipMapsAndUpload();
    }
    return decoded;
}

bool EncodeImageToPNG(const ImageReference& image, std::vector<uint8_t>& out)
{
    if (!image.HasData())
        return false;
    const int target = HasAlphaTextureFormat(image.GetFormat()) ? kTexFormatRGBA32 : kTexFormatRGB24;
    Image converted;
    const ImageReference* source = &image;
    if (image.GetFormat() != target)
    {
        converted.Reinitialize(image.GetWidth(), image.GetHeight(), target, true);
        BlitImage(converted, image, 0);
        source = &converted;
    }
    out.clear();
    out.reserve(4096);
    EncodePNG(source->GetImageData(), source->GetWidth(), source->GetHeight(), source->GetRowBytes(), target, &out,
              &AppendToVector);
    return !out.empty();
}

bool WriteImageToPNGFile(const ImageReference& image, const std::string& path)
{
    std::vector<uint8_t> bytes;
    // Encoding comes before fopen, so a failed encode leaves an existing file at that path
    // untouched.
    if (!EncodeImageToPNG(image, bytes))
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose is called before ok is looked at, so the file is closed even after a short write, and
    // an error at closing also counts as failure.
    return std::fclose(file) == 0 && ok;
}
