// The camera sample of the data builder, rendered by the player on the real
// GLES driver through the forward loop and captured as PNG, against the
// golden picture in tests/camera/golden/ (GoldenPictures.h).
#include "tests/camera/GoldenPictures.h"
#include "tests/camera/PlayerCapture.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tools/databuild/DataBuilder.h"

#include <gtest/gtest.h>

namespace
{
constexpr int kFrames = 4;

TEST(CameraGolden, TheBuiltCameraSampleRendersAsTheGoldenPicture)
{
    objects_test::EnsureObjectModel();
    databuild::DataBuildOptions options;
    options.cameraScene = true;
    const std::string data = databuild::BuildTemporaryDataFolder(options);
    ASSERT_FALSE(data.empty());
    const std::string failure = camera_test::CaptureWithPlayer(data, "camera_sample", kFrames);
    databuild::RemoveTemporaryDataFolder(data);
    ASSERT_EQ(failure, "");
    camera_test::ExpectActualMatchesGolden("camera_sample");
}
} // namespace
