// The camera sample of the data builder, rendered by the player on the real
// GLES driver through the forward loop and captured as PNG, against the
// golden picture in tests/camera/golden/. The captured picture is left in
// the build folder; scripts/update-camera-golden copies it over the golden
// one when a change of the picture is meant.
#include "Runtime/textures/ImageDecoders.h"
#include "Runtime/textures/TextureFormat.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tools/databuild/DataBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
namespace fs = std::filesystem;

std::vector<uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

bool Decode(const std::vector<uint8_t>& png, Picture& out)
{
    PngDecoder decoder;
    decoder.SetInputFromMemory(png.data(), png.size());
    if (decoder.IsFailed())
        return false;
    out.width = int(decoder.GetWidth());
    out.height = int(decoder.GetHeight());
    out.rgba.resize(size_t(out.width) * out.height * 4);
    decoder.Decode(out.rgba.data(), out.width * 4, false, kTexFormatRGBA32);
    return !decoder.IsFailed();
}

constexpr int kFrames = 4;
// Rasterisers differ in the last bit of a blend and along edges.
constexpr int kChannelTolerance = 6;
constexpr double kMaxDifferentPixels = 0.002;

TEST(CameraGolden, TheBuiltCameraSampleRendersAsTheGoldenPicture)
{
    objects_test::EnsureObjectModel();
    const fs::path out = VELTO_CAMERA_GOLDEN_OUT;
    fs::remove_all(out);
    fs::create_directories(out);
    databuild::DataBuildOptions options;
    options.cameraScene = true;
    const std::string data = databuild::BuildTemporaryDataFolder(options);
    ASSERT_FALSE(data.empty());
    const fs::path frames = out / "frames";
    const std::string command = std::string(VELTO_PLAYER_PATH) + " --data '" + data + "' --frames " +
                                std::to_string(kFrames) + " --capture '" + frames.string() + "' > '" +
                                (out / "player.log").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    databuild::RemoveTemporaryDataFolder(data);
    ASSERT_EQ(status, 0) << "the player failed; see " << (out / "player.log");
    char name[32];
    std::snprintf(name, sizeof(name), "frame_%05d.png", kFrames);
    ASSERT_TRUE(fs::exists(frames / name)) << (frames / name);
    fs::copy_file(frames / name, out / "actual.png", fs::copy_options::overwrite_existing);

    Picture actual, golden;
    ASSERT_TRUE(Decode(ReadFile(out / "actual.png"), actual));
    const fs::path goldenPath = fs::path(VELTO_SOURCE_DIR) / "tests/camera/golden/camera_sample.png";
    ASSERT_TRUE(Decode(ReadFile(goldenPath), golden))
        << "no golden picture; make it with scripts/update-camera-golden";
    ASSERT_EQ(actual.width, golden.width);
    ASSERT_EQ(actual.height, golden.height);
    size_t different = 0;
    int worst = 0;
    for (size_t i = 0; i < actual.rgba.size(); i += 4)
    {
        int d = 0;
        for (int c = 0; c < 4; ++c)
            d = std::max(d, std::abs(int(actual.rgba[i + c]) - int(golden.rgba[i + c])));
        worst = std::max(worst, d);
        if (d > kChannelTolerance)
            ++different;
    }
    const double share = double(different) / double(actual.rgba.size() / 4);
    EXPECT_LE(share, kMaxDifferentPixels) << different << " pixels differ (worst by " << worst << "); compare "
                                          << (out / "actual.png") << " with " << goldenPath;
}
} // namespace
