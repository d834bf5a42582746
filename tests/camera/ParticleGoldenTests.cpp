// The particle sample of the data builder (a burst with death sparks drawn
// in one call with its emitter, and a stream of stretched billboards with
// colour over life and a texture sheet), played by the player on the real
// GLES driver at a fixed frame rate and captured as PNG, against the golden
// picture in tests/camera/golden/ (GoldenPictures.h).
#include "tests/camera/GoldenPictures.h"
#include "tests/camera/PlayerCapture.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tools/databuild/DataBuilder.h"
#include "tools/databuild/ParticleContent.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace
{
namespace fs = std::filesystem;
using L = databuild::ParticleContentLayout;

constexpr const char* kName = "particle_sample";
// 1.2 s in: some burst particles still fly, the first have died into sparks.
constexpr int kFrames = 36;

// Pixels of the picture whose colour is clearly not the background.
int CountLit(const camera_test::Picture& p, int x0, int y0, int x1, int y1, int channel, int over)
{
    int lit = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            lit += int(p.At(x, y)[channel]) > over ? 1 : 0;
    return lit;
}
} // namespace

TEST(CameraGolden, TheBuiltParticleSampleRendersAsTheGoldenPicture)
{
    objects_test::EnsureObjectModel();
    databuild::DataBuildOptions options;
    options.particleScene = true;
    const std::string data = camera_test::BuildScriptedDataFolder(options);
    ASSERT_FALSE(data.empty());
    const std::string failure = camera_test::CaptureWithPlayer(data, kName, kFrames, "--fixed-fps 30");
    databuild::RemoveTemporaryDataFolder(data);
    ASSERT_EQ(failure, "");

    // Whatever the golden picture says: particles around the burst (red
    // dominant orange and yellow) and above the trail's emitter (blue of the
    // cyan end of its gradient), and the background in the corners.
    camera_test::Picture p;
    ASSERT_TRUE(LoadPicture((fs::path(VELTO_CAMERA_GOLDEN_OUT) / kName / "actual.png").string(), p));
    const float pixelsPerUnit = float(p.height) / (2.0f * L::kOrthographicSize);
    const auto px = [&](float x) { return int(x * pixelsPerUnit + p.width * 0.5f); };
    const auto py = [&](float y) { return int(y * pixelsPerUnit + p.height * 0.5f); };
    const int r = int(2.5f * pixelsPerUnit);
    EXPECT_GT(CountLit(p, std::max(0, px(L::kBurstX) - r), std::max(0, py(L::kBurstY) - r),
                       std::min(p.width, px(L::kBurstX) + r), std::min(p.height, py(L::kBurstY) + r), 0, 150),
              200)
        << "the burst's particles and sparks";
    EXPECT_GT(CountLit(p, std::max(0, px(L::kTrailX) - r), py(L::kTrailY), std::min(p.width, px(L::kTrailX) + r),
                       std::min(p.height, py(L::kTrailY) + 2 * r), 2, 120),
              200)
        << "the trail's stretched particles";
    const uint8_t* corner = p.At(2, 2);
    EXPECT_NEAR(int(corner[2]), int(L::kBackground[2] * 255.0f + 0.5f), 3);
    camera_test::ExpectActualMatchesGolden(kName);
}
