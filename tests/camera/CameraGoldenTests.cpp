// The camera sample of the data builder, rendered by the player on the real
// GLES driver through the forward loop and captured as PNG, against the
// golden picture in tests/camera/golden/ (GoldenPictures.h).
#include "tests/camera/GoldenPictures.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tools/databuild/DataBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace
{
namespace fs = std::filesystem;

constexpr int kFrames = 4;

TEST(CameraGolden, TheBuiltCameraSampleRendersAsTheGoldenPicture)
{
    objects_test::EnsureObjectModel();
    const fs::path out = camera_test::GoldenOutputFolder("camera_sample");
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
    camera_test::ExpectActualMatchesGolden("camera_sample");
}
} // namespace
