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

#include <algorithm>
#include <cmath>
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

namespace
{
using C = databuild::ParticleCollisionLayout;
constexpr const char* kCollisionName = "particle_world_collision";
// 2.5 s in: the first particles have landed, bounced down the slope and slid on.
constexpr int kCollisionFrames = 75;
} // namespace

// Particles in world-collision mode reach the 3D scene's ray queries and
// bounce off the slab's mesh collider; without it they would fall through
// the slab and off the bottom of the picture.
TEST(CameraGolden, ParticlesInWorldCollisionModeBounceOffAMeshCollider)
{
    objects_test::EnsureObjectModel();
    databuild::DataBuildOptions options;
    options.particleCollisionScene = true;
    const std::string data = camera_test::BuildScriptedDataFolder(options);
    ASSERT_FALSE(data.empty());
    const std::string failure =
        camera_test::CaptureWithPlayer(data, kCollisionName, kCollisionFrames, "--fixed-fps 30");
    databuild::RemoveTemporaryDataFolder(data);
    ASSERT_EQ(failure, "");

    camera_test::Picture p;
    ASSERT_TRUE(LoadPicture((fs::path(VELTO_CAMERA_GOLDEN_OUT) / kCollisionName / "actual.png").string(), p));
    const float pixelsPerUnit = float(p.height) / (2.0f * L::kOrthographicSize);
    const auto px = [&](float x) { return std::clamp(int(x * pixelsPerUnit + p.width * 0.5f), 0, p.width); };
    const auto py = [&](float y) { return std::clamp(int(y * pixelsPerUnit + p.height * 0.5f), 0, p.height); };
    // The slab's top and bottom face at x: centre, tilt, half thickness.
    const float slope = std::tan(C::kSlabTiltDegrees * 3.14159265f / 180.0f);
    const auto top = [&](float x) { return C::kSlabY + (x - C::kSlabX) * slope + C::kSlabThickness * 0.5f; };
    const auto bottom = [&](float x) { return C::kSlabY + (x - C::kSlabX) * slope - C::kSlabThickness * 0.5f; };
    // Red above 150: the orange particles, not the blue-grey slab.
    const float left = C::kEmitterX - 0.6f, right = C::kEmitterX + 0.6f;
    EXPECT_EQ(CountLit(p, px(left), py(-L::kOrthographicSize), px(right),
                       py(std::min(bottom(left), bottom(right)) - 0.2f), 0, 150),
              0)
        << "no particle under the slab below the emitter";
    // Only bounced particles reach the slab's right half: the stream falls straight down.
    const float x0 = C::kEmitterX + 1.5f, x1 = C::kSlabX + C::kSlabWidth * 0.5f - 0.5f;
    EXPECT_GT(CountLit(p, px(x0), py(top(x1)), px(x1), py(top(x0) + 1.5f), 0, 150), 50)
        << "bounced particles over the slab, right of the stream";
    camera_test::ExpectActualMatchesGolden(kCollisionName);
}
