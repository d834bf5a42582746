/*
 * Compares rendered pictures with stored golden ones by way of PNG files. ExpectMatchesGolden
 * encodes raw pixels to actual.png and hands over to ExpectActualMatchesGolden, which works from
 * the files alone, so a picture that another program left there goes through the same comparison.
 * Both sides pass through ReadFile and Decode and arrive as RGBA rows without padding.
 */
#include "tests/camera/GoldenPictures.h"

#include "Runtime/textures/ImageDecoders.h"
#include "Runtime/textures/TextureFormat.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace camera_test
{
namespace
{
namespace fs = std::filesystem;

// Rasterisers differ in the last bit of a blend and along edges.
constexpr int kChannelTolerance = 6;
// A share of all pixels: at 640 x 480 (307200 pixels) up to 614 may be over the channel tolerance.
constexpr double kMaxDifferentPixels = 0.002;

// A program of other golden pictures names their folder and script.
#ifndef VELTO_GOLDEN_FOLDER
#define VELTO_GOLDEN_FOLDER "tests/camera/golden"
#endif
#ifndef VELTO_GOLDEN_SCRIPT
#define VELTO_GOLDEN_SCRIPT "scripts/update-camera-golden"
#endif

std::vector<uint8_t> ReadFile(const fs::path& path)
{
    // A file that cannot be opened gives an empty vector and no error; callers notice it by
    // Decode's result.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool Decode(const std::vector<uint8_t>& png, Picture& out)
{
    PngDecoder decoder;
    decoder.SetInputFromMemory(png.data(), png.size());
    if (decoder.IsFailed())
        return false;
    out.width = int(decoder.GetWidth());
    out.height = int(decoder.GetHeight());
    // The cast comes first so that the whole product is computed in size_t, not int.
    out.rgba.resize(size_t(out.width) * out.height * 4);
    decoder.Decode(out.rgba.data(), out.width * 4, false, kTexFormatRGBA32);
    // Asked a second time because the pixel data can be damaged behind a header that read well.
    return !decoder.IsFailed();
}

// The sink is the vector whose address the caller gave to EncodePNG; each call adds to its end.
void AppendBytes(void* sink, const uint8_t* bytes, size_t count)
{
    static_cast<std::vector<uint8_t>*>(sink)->insert(static_cast<std::vector<uint8_t>*>(sink)->end(), bytes,
                                                     bytes + count);
}
} // namespace

bool LoadPicture(const std::string& path, Picture& out)
{
    return Decode(ReadFile(path), out);
}

std::string GoldenOutputFolder(const std::string& name)
{
    const fs::path out = fs::path(VELTO_CAMERA_GOLDEN_OUT) / name;
    // Whatever was in the folder is lost, so call this before writing any output of the test.
    fs::remove_all(out);
    fs::create_directories(out);
    return out.string();
}

void ExpectMatchesGolden(const std::vector<uint8_t>& rgba, int width, int height, const std::string& name)
{
    const fs::path out = GoldenOutputFolder(name);
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodePNG(rgba.data(), width, height, width * 4, kTexFormatRGBA32, &png, &AppendBytes));
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // comparison reads the file back.
    std::ofstream(out / "actual.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    ExpectActualMatchesGolden(name);
}

void ExpectActualMatchesGolden(const std::string& name)
{
    const fs::path actualPath = fs::path(VELTO_CAMERA_GOLDEN_OUT) / name / "actual.png";
    const fs::path goldenPath = fs::path(VELTO_SOURCE_DIR) / VELTO_GOLDEN_FOLDER / (name + ".png");
    Picture actual, golden;
    ASSERT_TRUE(Decode(ReadFile(actualPath), actual)) << actualPath;
    ASSERT_TRUE(Decode(ReadFile(goldenPath), golden))
        << "no golden picture " << goldenPath << "; make it with " VELTO_GOLDEN_SCRIPT;
    // The loop below indexes both pictures by the size of the actual one, so the sizes must agree
    // first.
    ASSERT_EQ(actual.width, golden.width);
    ASSERT_EQ(actual.height, golden.height);
    size_t different = 0;
    int worst = 0;
    for (size_t i = 0; i < actual.rgba.size(); i += 4)
    {
        int d = 0;
        // A pixel counts by its worst channel: 20 against 27 in green alone gives d = 7, over the
        // tolerance of 6, and the pixel is different.
        for (int c = 0; c < 4; ++c)
            d = std::max(d, std::abs(int(actual.rgba[i + c]) - int(golden.rgba[i + c])));
        worst = std::max(worst, d);
        if (d > kChannelTolerance)
            ++different;
    }
    const double share = double(different) / double(actual.rgba.size() / 4);
    EXPECT_LE(share, kMaxDifferentPixels)
        << different << " pixels differ (worst by " << worst << "); compare " << actualPath << " with " << goldenPath;
}
} // namespace camera_test
