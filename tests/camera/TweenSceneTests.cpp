// The tween sample of the data builder, played by the player at a fixed 60
// frames a second: the red square's position in two frames lies on the
// script's Catmull-Rom path, further along in the later one, and the blue
// square fades out and back in (its centre goes to the background colour
// and returns).
#include "managed/game/TweenSampleScripts.h"
#include "tests/camera/GoldenPictures.h"
#include "tests/camera/PlayerCapture.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tools/databuild/DataBuilder.h"
#include "tools/databuild/TweenContent.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using Path = sample::TweenSampleLayout;
using L = databuild::TweenContentLayout;

constexpr int kFrames = 130;
constexpr const char* kName = "tween_sample";

bool LoadFrame(int frame, camera_test::Picture& out)
{
    char name[32];
    std::snprintf(name, sizeof(name), "frame_%05d.png", frame);
    return camera_test::LoadPicture((fs::path(VELTO_CAMERA_GOLDEN_OUT) / kName / "frames" / name).string(), out);
}

struct Point
{
    float x, y;
};

// World units per pixel: the camera sees 2 x the orthographic size up the picture.
float UnitsPerPixel(const camera_test::Picture& p)
{
    return 2.0f * L::kOrthographicSize / float(p.height);
}

// The centre of the red square's pixels, in world units; false when none.
bool MoverCentre(const camera_test::Picture& p, Point& centre)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
        {
            const uint8_t* c = p.At(x, y);
            if (c[0] > 150 && c[1] < 110 && c[2] < 110)
            {
                sx += x + 0.5;
                sy += y + 0.5;
                ++n;
            }
        }
    if (n < 20)
        return false;
    const float k = UnitsPerPixel(p);
    centre = {float(sx / n - p.width * 0.5) * k, float(sy / n - p.height * 0.5) * k};
    return true;
}

// The script's curve, densely sampled from its second node to the last but one.
std::vector<Point> CurvePoints()
{
    std::vector<Point> points;
    const int sections = Path::kPathNodes - 3;
    for (int s = 0; s <= 2000; ++s)
    {
        const float u = float(sections) * float(s) / 2000.0f;
        const int i = std::min(int(std::floor(u)), Path::kPathNodes - 4);
        const float v = u - float(i);
        Point p{};
        for (int axis = 0; axis < 2; ++axis)
        {
            const float a = Path::kPath[i][axis], b = Path::kPath[i + 1][axis], c = Path::kPath[i + 2][axis],
                        d = Path::kPath[i + 3][axis];
            const float value = 0.5f * ((-a + 3 * b - 3 * c + d) * v * v * v + (2 * a - 5 * b + 4 * c - d) * v * v +
                                        (-a + c) * v + 2 * b);
            (axis == 0 ? p.x : p.y) = value;
        }
        points.push_back(p);
    }
    return points;
}

// Distance to the nearest point of the curve and how far along its length that point is (0..1).
void Locate(const std::vector<Point>& curve, Point at, float& distance, float& along)
{
    std::vector<float> lengths(curve.size(), 0.0f);
    for (size_t i = 1; i < curve.size(); ++i)
        lengths[i] = lengths[i - 1] + std::hypot(curve[i].x - curve[i - 1].x, curve[i].y - curve[i - 1].y);
    distance = 1e9f;
    for (size_t i = 0; i < curve.size(); ++i)
    {
        const float d = std::hypot(curve[i].x - at.x, curve[i].y - at.y);
        if (d < distance)
        {
            distance = d;
            along = lengths[i] / lengths.back();
        }
    }
}

// The blue channel at the fader's centre.
int FaderBlue(const camera_test::Picture& p)
{
    const float k = UnitsPerPixel(p);
    const int x = int(L::kFaderX / k + p.width * 0.5f);
    const int y = int(L::kFaderY / k + p.height * 0.5f);
    return p.At(x, y)[2];
}

TEST(TweenScene, ThePlayedSampleMovesOneSquareAlongItsPathAndFadesTheOtherOutAndBack)
{
    objects_test::EnsureObjectModel();
    databuild::DataBuildOptions options;
    options.tweenScene = true;
    const std::string data = camera_test::BuildScriptedDataFolder(options);
    ASSERT_FALSE(data.empty());
    const std::string failure = camera_test::CaptureWithPlayer(data, kName, kFrames, "--fixed-fps 60");
    databuild::RemoveTemporaryDataFolder(data);
    ASSERT_EQ(failure, "");

    // The path takes 2 s: a quarter of it by half a second, three quarters by 1.5 s.
    const std::vector<Point> curve = CurvePoints();
    struct Probe
    {
        int frame;
        float along;
    } probes[] = {{31, 0.25f}, {91, 0.75f}};
    float previousAlong = -1;
    for (const Probe& probe : probes)
    {
        SCOPED_TRACE(probe.frame);
        camera_test::Picture picture;
        ASSERT_TRUE(LoadFrame(probe.frame, picture));
        Point centre{};
        ASSERT_TRUE(MoverCentre(picture, centre)) << "the red square is in the picture";
        float distance = 0, along = 0;
        Locate(curve, centre, distance, along);
        EXPECT_LT(distance, 0.06f) << "on the path, at (" << centre.x << ", " << centre.y << ")";
        EXPECT_NEAR(along, probe.along, 0.06f);
        EXPECT_GT(along, previousAlong + 0.3f) << "further along";
        previousAlong = along;
    }

    // Opaque blue at first, the background by 1 s, blue again by 2 s.
    const int background = int(L::kBackground[2] * 255.0f + 0.5f);
    int blue[3] = {};
    const int frames[3] = {3, 62, 128};
    for (int i = 0; i < 3; ++i)
    {
        camera_test::Picture picture;
        ASSERT_TRUE(LoadFrame(frames[i], picture));
        blue[i] = FaderBlue(picture);
    }
    EXPECT_GT(blue[0], 200) << "opaque";
    EXPECT_NEAR(blue[1], background, 12) << "faded out";
    EXPECT_GT(blue[2], 200) << "back in";
}
} // namespace
