// The canvas sample of the data builder (an overlay and a world-space canvas
// of coloured quads, their renderers fed by a script through the vertex
// streams), rendered by the player on the real GLES driver and captured as
// PNG, against the golden picture in tests/camera/golden/ (GoldenPictures.h).
#include "Runtime/textures/ImageDecoders.h"
#include "Runtime/textures/TextureFormat.h"
#include "tests/camera/GoldenPictures.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tools/databuild/DataBuilder.h"
#include "tools/databuild/SampleScene.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr int kFrames = 4;

struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba; // top row first
    const uint8_t* At(int x, int yFromBottom) const
    {
        return &rgba[(size_t(height - 1 - yFromBottom) * width + x) * 4];
    }
};

bool Load(const fs::path& path, Picture& out)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), {});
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

TEST(CameraGolden, TheBuiltCanvasSampleRendersAsTheGoldenPicture)
{
    objects_test::EnsureObjectModel();
    const fs::path out = camera_test::GoldenOutputFolder("canvas_sample");
    // The quads' colours are script fields: the builder writes them through
    // the managed runtime, started on the folder's own metadata.
    std::string root = (fs::temp_directory_path() / "velto-data-XXXXXX").string();
    ASSERT_NE(mkdtemp(root.data()), nullptr);
    const std::string data = root + "/Data";
    std::string error;
    ASSERT_TRUE(databuild::StartScriptingForSampleScene(data, &error)) << error;
    databuild::DataBuildOptions options;
    options.canvasScene = true;
    ASSERT_TRUE(databuild::BuildDataFolder(data, options, nullptr, &error)) << error;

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

    // Whatever the golden picture says, the quads are there: the overlay's
    // opaque red and blue in screen pixels, the world panel in the middle.
    Picture actual;
    ASSERT_TRUE(Load(out / "actual.png", actual));
    struct Probe
    {
        const char* what;
        int x, y;
        int channel; // the one that dominates
    };
    const Probe probes[] = {{"overlay red", 100, 1050, 0}, {"overlay blue", 580, 140, 2}};
    for (const Probe& p : probes)
    {
        const uint8_t* c = actual.At(p.x, p.y);
        for (int other = 0; other < 3; ++other)
        {
            if (other == p.channel)
                continue;
            EXPECT_GT(int(c[p.channel]), int(c[other]) + 60) << p.what;
        }
    }
    const uint8_t* background = actual.At(5, 5);
    const uint8_t* panel = actual.At(200, 814); // left of the world quads, above the yellow one
    EXPECT_GT(int(panel[1]), int(background[1]) + 40) << "the world canvas's grey panel over the camera's clear colour";
    camera_test::ExpectActualMatchesGolden("canvas_sample");
}
} // namespace
