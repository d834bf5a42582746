// Images and textures. PNG decoding and encoding of a 1024 x 1024 RGBA image
// through the engine's codec against libpng's own simplified read and write
// API on the same bytes (the writer with its fast flag, as the engine writes
// at compression level 1); blitter conversions at 2048 x 2048 against a
// per-pixel loop through the generic pixel unpack and pack; the bilinear
// 2048 -> 1024 downscale and the mip chain of a 2048 x 2048 texture.
#include "Runtime/textures/ImageDecoders.h"
#include "Runtime/textures/ImageOperations.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <vector>

namespace
{
// At four bytes a pixel this image takes 4 MiB, and the blitter's takes 16 MiB.
constexpr int kPngSize = 1024;
constexpr int kBlitSize = 2048;

// A photo-like image: smooth gradients with some noise, so the compressor
// works as on real content.
std::vector<uint8_t> MakeImage(int size)
{
    std::vector<uint8_t> rgba(size_t(size) * size * 4);
    // A fixed seed, so every run compresses and converts the same pixels.
    uint32_t seed = 12345;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            seed = seed * 1664525u + 1013904223u;
            uint8_t* p = &rgba[(size_t(y) * size + x) * 4];
            // The top bits of the seed add 0 to 15 to red and the next ones 0 to 7 to green; blue
            // has no noise. Sums wrap at 256: x = 1023 with noise 15 gives 255 + 15 = 270, stored
            // as 14.
            p[0] = uint8_t(x / 4 + (seed >> 28));
            p[1] = uint8_t(y / 4 + ((seed >> 24) & 7));
            p[2] = uint8_t((x + y) / 8);
            p[3] = 255;
        }
    return rgba;
}

// Made on the first call and then shared, so the returned reference stays valid for the whole run.
const std::vector<uint8_t>& PngImage()
{
    static const std::vector<uint8_t> image = MakeImage(kPngSize);
    return image;
}

// Encoded once by the engine, so both decoders get identical input. The cast is there because
// ImageReference takes a writable pointer and the image is const.
const std::vector<uint8_t>& PngBytes()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> out;
        EncodeImageToPNG(ImageReference(kPngSize, kPngSize, kPngSize * 4, kTexFormatRGBA32,
                                        const_cast<uint8_t*>(PngImage().data())),
                         out);
        return out;
    }();
    return bytes;
}

void PngDecodeEngine(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = PngBytes();
    std::vector<uint8_t> out(size_t(kPngSize) * kPngSize * 4);
    for (auto _ : state)
    {
        // A decoder is made for every image, so its set-up is part of the time.
        PngDecoder decoder;
        decoder.SetInputFromMemory(bytes.data(), bytes.size());
        decoder.Decode(out.data(), kPngSize * 4, true, kTexFormatRGBA32);
        benchmark::DoNotOptimize(out.data());
        if (decoder.IsFailed())
            state.SkipWithError("decode failed");
    }
}
BENCHMARK(PngDecodeEngine)->Unit(benchmark::kMillisecond);

void PngDecodeLibpngSimplified(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = PngBytes();
    std::vector<uint8_t> out(size_t(kPngSize) * kPngSize * 4);
    for (auto _ : state)
    {
        png_image image;
        std::memset(&image, 0, sizeof(image));
        // The simplified API requires a zeroed structure with its version set before the first
        // call.
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, bytes.data(), bytes.size());
        // The header read has just filled in the file's own format; overwriting it asks for RGBA
        // output.
        image.format = PNG_FORMAT_RGBA;
        // Negative stride: bottom row first, as the engine stores images.
        png_image_finish_read(&image, nullptr, out.data(), -kPngSize * 4, nullptr);
        benchmark::DoNotOptimize(out.data());
        png_image_free(&image);
    }
}
BENCHMARK(PngDecodeLibpngSimplified)->Unit(benchmark::kMillisecond);

void PngEncodeEngine(benchmark::State& state)
{
    const ImageReference image(kPngSize, kPngSize, kPngSize * 4, kTexFormatRGBA32,
                               const_cast<uint8_t*>(PngImage().data()));
    std::vector<uint8_t> out;
    for (auto _ : state)
    {
        EncodeImageToPNG(image, out);
        benchmark::DoNotOptimize(out.data());
    }
    // The encoded size, to be read beside the peer's, since a faster writer may simply compress
    // less.
    state.counters["bytes"] = double(out.size());
}
BENCHMARK(PngEncodeEngine)->Unit(benchmark::kMillisecond);

void PngEncodeLibpngSimplified(benchmark::State& state)
{
    // Five bytes a pixel against the image's four, which leaves room for data that hardly
    // compresses.
    std::vector<uint8_t> out(size_t(kPngSize) * kPngSize * 5);
    png_alloc_size_t size = 0;
    for (auto _ : state)
    {
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        image.width = kPngSize;
        image.height = kPngSize;
        image.format = PNG_FORMAT_RGBA;
        image.flags = PNG_IMAGE_FLAG_FAST;
        // In and out: the call takes the buffer's capacity and leaves the bytes written. Without
        // this reset the second iteration would offer only the first one's compressed size.
        size = out.size();
        png_image_write_to_memory(&image, out.data(), &size, 0, PngImage().data(), -kPngSize * 4, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(size);
}
BENCHMARK(PngEncodeLibpngSimplified)->Unit(benchmark::kMillisecond);

struct Conversion
{
    int src, dst;
};
// The benchmark argument is an index into this table, so a new row also needs the DenseRange of
// BlitEngine and BlitPerPixel extended.
const Conversion kConversions[] = {
    {kTexFormatRGBA32, kTexFormatRGB565},
    {kTexFormatBGRA32, kTexFormatRGBA32},
    {kTexFormatRGBA32, kTexFormatAlpha8},
};

// Not const because ImageReference wants a writable pointer, but all the blit benchmarks share it
// as their source, so none may write to it.
std::vector<uint8_t>& BlitSource()
{
    static std::vector<uint8_t> image = MakeImage(kBlitSize);
    return image;
}

void BlitEngine(benchmark::State& state)
{
    const Conversion c = kConversions[state.range(0)];
    // Sized for four bytes a pixel, the most that a destination format here needs; narrower ones
    // fill only the front.
    std::vector<uint8_t> out(size_t(kBlitSize) * kBlitSize * 4);
    // The bytes are the same for every conversion, and only the format they are read as changes.
    const ImageReference src(kBlitSize, kBlitSize, kBlitSize * 4, c.src, BlitSource().data());
    const ImageReference dst(kBlitSize, kBlitSize, kBlitSize * GetBytesPerPixel(c.dst), c.dst, out.data());
    for (auto _ : state)
    {
        BlitImage(dst, src, 0);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BlitEngine)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The per-pixel loop a converter without the blitter would be: read a
// colour, write a colour.
void BlitPerPixel(benchmark::State& state)
{
    const Conversion c = kConversions[state.range(0)];
    std::vector<uint8_t> out(size_t(kBlitSize) * kBlitSize * 4);
    const int sb = GetBytesPerPixel(c.src), db = GetBytesPerPixel(c.dst);
    const uint8_t* src = BlitSource().data();
    for (auto _ : state)
    {
        // Rows have no padding, so one index covers the whole image: pixel 2048, the first of the
        // second row, is at byte 8192 of a four-byte source and at 4096 in RGB565.
        for (size_t i = 0; i < size_t(kBlitSize) * kBlitSize; ++i)
        {
            Color32 color;
            UnpackColor32(src + i * sb, c.src, color);
            PackColor32(out.data() + i * db, color, c.dst);
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BlitPerPixel)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BilinearDownscale(benchmark::State& state)
{
    std::vector<uint8_t> out(size_t(kBlitSize / 2) * (kBlitSize / 2) * 4);
    const ImageReference src(kBlitSize, kBlitSize, kBlitSize * 4, kTexFormatRGBA32, BlitSource().data());
    // The row stride is 1024 pixels of four bytes, which is kBlitSize * 2.
    const ImageReference dst(kBlitSize / 2, kBlitSize / 2, kBlitSize * 2, kTexFormatRGBA32, out.data());
    for (auto _ : state)
    {
        BlitImage(dst, src, 2);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BilinearDownscale)->Unit(benchmark::kMillisecond);

void CreateMipMapsOfA2048Texture(benchmark::State& state)
{
    // Holds the full-size level at the front and the smaller levels after it. The base is copied
    // in once, before the timing, and each iteration builds the levels below it again.
    std::vector<uint8_t> chain(CalculateMipMapsSize(kBlitSize, kBlitSize, kTexFormatRGBA32));
    std::memcpy(chain.data(), BlitSource().data(), BlitSource().size());
    for (auto _ : state)
    {
        CreateMipMaps(chain.data(), kBlitSize, kBlitSize, 1, kTexFormatRGBA32);
        benchmark::DoNotOptimize(chain.data());
    }
}
BENCHMARK(CreateMipMapsOfA2048Texture)->Unit(benchmark::kMillisecond);
} // namespace

// No set-up function is needed, since the shared images are made when first asked for.
BENCHMARK_MAIN();
