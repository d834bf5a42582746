// The animation sample of the data builder (a skinned character whose
// Animator blinks and squashes it through blend shapes and bones, and a prop
// spun and bobbed by a legacy Animation), played by the player on the real
// GLES driver at a fixed frame rate; frames at chosen times are captured as
// PNG and compared with the golden pictures in tests/camera/golden/
// (GoldenPictures.h).
#include "tests/camera/GoldenPictures.h"
#include "tests/camera/PlayerCapture.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tools/databuild/AnimationContent.h"
#include "tools/databuild/DataBuilder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

namespace
{
namespace fs = std::filesystem;
using L = databuild::AnimationContentLayout;
using C = databuild::AnimationContentColors;

constexpr const char* kRun = "animation_sample";
constexpr int kFramesPerSecond = 30;
// Frame numbers (1 = the first frame drawn) and what they show.
struct Shot
{
    const char* name;
    int frame;
};
constexpr Shot kOpen{"animation_sample_open", 15};     // idle, eyes open, prop half-way up
constexpr Shot kClosed{"animation_sample_blink", 35};  // the blink's closed hold
constexpr Shot kSquashed{"animation_sample_squash", 48}; // the squash's flattest
constexpr int kFrames = 50;

struct Probe
{
    const camera_test::Picture& p;
    float pixelsPerUnit;
    int X(float x) const { return int(x * pixelsPerUnit + p.width * 0.5f); }
    int Y(float y) const { return int((y - L::kCameraY) * pixelsPerUnit + p.height * 0.5f); }
    static bool Near(const uint8_t* px, const float (&c)[3], int tolerance)
    {
        for (int i = 0; i < 3; ++i)
            if (std::abs(int(px[i]) - int(c[i] * 255.0f)) > tolerance)
                return false;
        return true;
    }
    // Pixels in the box (scene units) that pass.
    template <class Test> int Count(float x0, float y0, float x1, float y1, Test test) const
    {
        int n = 0;
        for (int y = std::max(0, Y(y0)); y < std::min(p.height, Y(y1)); ++y)
            for (int x = std::max(0, X(x0)); x < std::min(p.width, X(x1)); ++x)
                n += test(p.At(x, y)) ? 1 : 0;
        return n;
    }
    // Dark pixels (the pupils) around both eyes.
    int Pupils() const
    {
        auto dark = [](const uint8_t* px) { return px[0] < 60 && px[1] < 60 && px[2] < 70; };
        const float rx = L::kEyeRadiusX * 1.5f, ry = L::kEyeRadiusY * 1.5f;
        return Count(-L::kEyeX - rx, L::kBlobY + L::kEyeY - ry, -L::kEyeX + rx, L::kBlobY + L::kEyeY + ry, dark) +
               Count(L::kEyeX - rx, L::kBlobY + L::kEyeY - ry, L::kEyeX + rx, L::kBlobY + L::kEyeY + ry, dark);
    }
    // The highest row (scene units) of the character's column that is not
    // background, and the widest extent of its lower half.
    float Top() const
    {
        for (int y = p.height - 1; y >= 0; --y)
            if (!IsBackground(p.At(X(0.1f), y)) && y > Y(L::kBlobY - 0.1f))
                return float(y - p.height * 0.5f) / pixelsPerUnit + L::kCameraY;
        return -100.0f;
    }
    float HalfWidthAt(float y) const
    {
        int left = X(0), right = X(0);
        while (left > 0 && !IsBackground(p.At(left - 1, Y(y))))
            --left;
        while (right + 1 < p.width && !IsBackground(p.At(right + 1, Y(y))))
            ++right;
        return float(right - left) * 0.5f / pixelsPerUnit;
    }
    // The height (scene units) of the middle of the prop's pixels.
    float PropY() const
    {
        long sum = 0, n = 0;
        const float reach = 1.0f + L::kPropBob;
        for (int y = std::max(0, Y(L::kPropY - reach)); y < Y(L::kPropY + reach); ++y)
            for (int x = X(L::kPropX - 1.0f); x < X(L::kPropX + 1.0f); ++x)
                if (IsProp(p.At(x, y)))
                    sum += y, ++n;
        return n == 0 ? -100.0f : (float(sum) / float(n) - p.height * 0.5f) / pixelsPerUnit + L::kCameraY;
    }
    static bool IsBackground(const uint8_t* px) { return Near(px, L::kBackground, 6); }
    static bool IsProp(const uint8_t* px) { return px[2] > px[0] + 40 && px[2] > 80; }
};
} // namespace

TEST(CameraGolden, TheBuiltAnimationSampleBlinksSquashesAndSpinsAsTheGoldenPictures)
{
    objects_test::EnsureObjectModel();
    databuild::DataBuildOptions options;
    options.animationScene = true;
    const std::string data = camera_test::BuildScriptedDataFolder(options);
    ASSERT_FALSE(data.empty());
    const std::string failure = camera_test::CaptureWithPlayer(data, kRun, kFrames,
                                                               "--fixed-fps " + std::to_string(kFramesPerSecond));
    databuild::RemoveTemporaryDataFolder(data);
    ASSERT_EQ(failure, "");
    // The run's last frame is no golden picture of its own; the shots are.
    fs::remove(fs::path(VELTO_CAMERA_GOLDEN_OUT) / kRun / "actual.png");

    camera_test::Picture shots[3];
    const Shot order[3] = {kOpen, kClosed, kSquashed};
    for (int i = 0; i < 3; ++i)
    {
        char file[32];
        std::snprintf(file, sizeof(file), "frame_%05d.png", order[i].frame);
        const fs::path from = fs::path(VELTO_CAMERA_GOLDEN_OUT) / kRun / "frames" / file;
        const fs::path to = fs::path(camera_test::GoldenOutputFolder(order[i].name)) / "actual.png";
        std::error_code ec;
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << from;
        ASSERT_TRUE(LoadPicture(to.string(), shots[i]));
    }
    const float pixelsPerUnit = float(shots[0].height) / (2.0f * L::kOrthographicSize);
    const Probe open{shots[0], pixelsPerUnit}, closed{shots[1], pixelsPerUnit}, squashed{shots[2], pixelsPerUnit};

    // Whatever the golden pictures say: open eyes show their pupils, the
    // blink leaves a thin line of them; the squash lowers the top of the
    // figure and widens it; the prop is somewhere else in each shot.
    const int pupils = open.Pupils();
    EXPECT_GT(pupils, 400) << "both pupils, open";
    EXPECT_LT(closed.Pupils(), pupils / 4) << "the eyes closed by the blink";
    EXPECT_TRUE(Probe::Near(open.p.At(open.X(0), open.Y(L::kBlobY + 0.6f)), C::kBody, 90)) << "the body's colour";
    const float top = open.Top(), squashedTop = squashed.Top();
    EXPECT_NEAR(top, L::kBlobY + 2.0f * L::kBodyRadiusY, 0.2f) << "the idle figure's height";
    EXPECT_LT(squashedTop - L::kBlobY, (top - L::kBlobY) * 0.8f) << "the squash flattens";
    EXPECT_GT(squashed.HalfWidthAt(L::kBlobY + 0.5f), open.HalfWidthAt(L::kBlobY + 0.5f) * 1.15f)
        << "and widens";
    const float propOpen = open.PropY(), propClosed = closed.PropY(), propSquashed = squashed.PropY();
    EXPECT_GT(propOpen, L::kPropY + 0.05f) << "the prop on its way up";
    EXPECT_GT(propClosed, propOpen + 0.05f) << "near the top of its bob";
    EXPECT_LT(propSquashed, propClosed - 0.05f) << "on its way down";
    const uint8_t* corner = open.p.At(2, 2);
    EXPECT_NEAR(int(corner[2]), int(L::kBackground[2] * 255.0f + 0.5f), 3);
    for (const Shot& shot : order)
        camera_test::ExpectActualMatchesGolden(shot.name);
}
