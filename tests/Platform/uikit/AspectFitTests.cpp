// The screen's picture in a window of another shape keeps its shape: bars
// beside it in a wider window, above and below it in a taller one, and the
// window's points map back onto the picture through the same place.
#include "Platform/uikit/AspectFit.h"

#include <gtest/gtest.h>

namespace
{
TEST(AspectFit, ThePictureTakesTheLargestCentredPlaceOfItsOwnShape)
{
    const struct
    {
        const char* what;
        double areaWidth, areaHeight;
        uikit::FittedRect expected;
    } cases[] = {
        {"the same size", 640, 960, {0, 0, 640, 960}},
        {"a wider window: bars beside it", 1000, 960, {180, 0, 640, 960}},
        {"a taller window: bars above and below", 640, 1200, {0, 120, 640, 960}},
        {"a smaller window of another shape", 400, 400, {66.6667, 0, 266.6667, 400}},
        {"a larger one", 1280, 2000, {0, 40, 1280, 1920}},
        {"an empty window", 0, 500, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const uikit::FittedRect r = uikit::FitInside(640, 960, c.areaWidth, c.areaHeight);
        EXPECT_NEAR(r.x, c.expected.x, 1e-3);
        EXPECT_NEAR(r.y, c.expected.y, 1e-3);
        EXPECT_NEAR(r.width, c.expected.width, 1e-3);
        EXPECT_NEAR(r.height, c.expected.height, 1e-3);
        // Its shape is kept: a circle stays round.
        if (r.height > 0)
        {
            EXPECT_NEAR(r.width / r.height, 640.0 / 960.0, 1e-9);
        }
    }
}

TEST(AspectFit, AWindowsPointIsThePicturesPointUnderItAndABarIsNone)
{
    // A 320 x 480 picture in a 500 x 480 window: 90 points of bar each side.
    const struct
    {
        double x, y;
        bool inside;
        double pictureX, pictureY;
    } cases[] = {
        {250, 240, true, 160, 240}, {90, 0, true, 0, 0},     {410, 480, true, 320, 480},
        {100, 100, true, 10, 100},  {50, 240, false, 0, 240}, {450, 10, false, 320, 10},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        double x = -1, y = -1;
        EXPECT_EQ(uikit::AreaToPicture(c.x, c.y, 320, 480, 500, 480, x, y), c.inside);
        EXPECT_NEAR(x, c.pictureX, 1e-9);
        EXPECT_NEAR(y, c.pictureY, 1e-9);
    }
    double x, y;
    EXPECT_FALSE(uikit::AreaToPicture(10, 10, 320, 480, 0, 0, x, y)) << "no window, no point";
}
} // namespace
