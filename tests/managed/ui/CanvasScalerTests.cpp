// Canvas scaler: the factor from the screen size against the design
// resolution under each match mode, physical sizes from the DPI, world-space
// and fixed factors, restoring the canvas on disable, writing only changes,
// and design resolutions or DPIs of zero, which keep the last values written.
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "managed/ui/CanvasScaler.h"
#include "tests/managed/ui/UITestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
namespace VE = VeltoEngine;
using VE::UI::AspectMatchMode;
using VE::UI::CanvasScaleMode;
using VE::UI::CanvasScaler;
using VE::UI::PhysicalUnit;

// The DPI source is built from a plain function pointer, which can carry no state, so the value it
// reports lives in a global that Screen sets.
float gDpi = 0.0f;
float DeviceDpi()
{
    return gDpi;
}

struct ScalerTest : ::testing::Test
{
    uitest::UIWorld world;
    VE::Canvas* canvas = nullptr;
    CanvasScaler* scaler = nullptr;
    // Screen size and DPI source belong to the whole process, not to the test world. They are
    // saved in SetUp and put back in TearDown, so that later tests see what was there before.
    int savedWidth = 0, savedHeight = 0;
    const DeviceDPISource* savedDpi = nullptr;

    void SetUp() override
    {
        InitializeScreenManager();
        GetRenderingResolution(&savedWidth, &savedHeight);
        // The service is given a pointer to this object, so it has to outlive SetUp; static
        // storage takes care of that.
        static const DeviceDPISource kDeviceDpi{&DeviceDpi};
        savedDpi = Service<const DeviceDPISource>::Get();
        Service<const DeviceDPISource>::Set(&kDeviceDpi);
        // Set before the scaler is added, since enabling a scaler applies the scaling at once. A
        // DPI of 0 means the device reports none, and the scaler then falls back on its assumed
        // DPI.
        Screen(800, 600, 0);
        VE::GameObject* go = world.NewGameObject("Canvas");
        canvas = world.Add<VE::Canvas>(go);
        canvas->set_renderMode(VE::RenderMode::ScreenSpaceOverlay);
        scaler = world.Add<CanvasScaler>(go);
    }
    void TearDown() override
    {
        Service<const DeviceDPISource>::Set(savedDpi);
        SetRenderingSizeFromSurface(savedWidth, savedHeight);
    }
    static void Screen(int w, int h, float dpi)
    {
        SetRenderingSizeFromSurface(w, h);
        gDpi = dpi;
    }
    // Calls the scaling directly, without running a player frame. The test of unchanged values
    // uses world.Frame() instead, to go through the scaler's own update.
    void Frame() { scaler->ApplyScaling(); }
};

// The factors are measured against a design resolution of 800 x 600: a screen of 1600 x 600 gives
// 2 for the width and 1 for the height, one of 1600 x 300 gives 2 and 0.5. The blend works on
// logarithms: halfway between 2 and 0.5 is 2^(0.5 * 1 + 0.5 * -1) = 1, where a plain average would
// give 1.25.
TEST_F(ScalerTest, ScreenSizeFactorUnderEachMatchMode)
{
    struct Case
    {
        int w, h;
        AspectMatchMode mode;
        float blend;
        float factor;
    } cases[] = {
        {1600, 600, AspectMatchMode::BlendWidthHeight, 0, 2},
        {1600, 600, AspectMatchMode::BlendWidthHeight, 1, 1},
        {1600, 600, AspectMatchMode::BlendWidthHeight, 0.5f, std::sqrt(2.0f)},
        {1600, 600, AspectMatchMode::BlendWidthHeight, -3, 2},   // clamped to 0
        {1600, 300, AspectMatchMode::BlendWidthHeight, 7, 0.5f}, // clamped to 1
        {1600, 300, AspectMatchMode::BlendWidthHeight, 0.5f, 1},
        {1600, 300, AspectMatchMode::UseSmallerFactor, 0, 0.5f},
        {1600, 300, AspectMatchMode::UseLargerFactor, 0, 2},
    };
    scaler->set_scaleMode(CanvasScaleMode::ScreenSizeRelative);
    // In this mode the value reaches the canvas unscaled, so 64 is expected whatever the factor.
    scaler->set_referencePixelsPerUnit(64);
    for (const Case& c : cases)
    {
        Screen(c.w, c.h, 0);
        scaler->set_aspectMatchMode(c.mode);
        scaler->set_widthHeightBlend(c.blend);
        Frame();
        EXPECT_NEAR(canvas->get_scaleFactor(), c.factor, 1e-5f) << c.w << "x" << c.h << " blend " << c.blend;
        EXPECT_EQ(canvas->get_referencePixelsPerUnit(), 64.0f);
    }
}

// The factor is the DPI divided by the units in an inch. The pixels per unit are 100 times the
// units in an inch divided by the sprite DPI of 96. For picas, 6 to the inch, at 120 DPI: 120 / 6
// = 20 and 100 * 6 / 96 = 6.25. The second value does not depend on the screen's DPI. A reported
// DPI of 0 is replaced by the assumed 96.
TEST_F(ScalerTest, PhysicalSizeFromTheScreenDpiOrTheAssumedOne)
{
    struct Case
    {
        float screenDpi;
        PhysicalUnit unit;
        float factor, pixelsPerUnit;
    } cases[] = {
        {326, PhysicalUnit::Points, 326.0f / 72.0f, 75},
        {0, PhysicalUnit::Inches, 96, 100.0f / 96.0f},
        {0, PhysicalUnit::Centimeters, 96 / 2.54f, 2.54f * 100 / 96},
        {200, PhysicalUnit::Millimeters, 200 / 25.4f, 25.4f * 100 / 96},
        {120, PhysicalUnit::Picas, 20, 6.25f},
        {120, PhysicalUnit(9), 120, 100.0f / 96.0f}, // unknown unit: 1 per inch
    };
    scaler->set_scaleMode(CanvasScaleMode::FixedPhysicalSize);
    for (const Case& c : cases)
    {
        Screen(800, 600, c.screenDpi);
        scaler->set_sizeUnit(c.unit);
        Frame();
        EXPECT_NEAR(canvas->get_scaleFactor(), c.factor, 1e-4f) << int(c.unit);
        EXPECT_NEAR(canvas->get_referencePixelsPerUnit(), c.pixelsPerUnit, 1e-4f) << int(c.unit);
    }
}

TEST_F(ScalerTest, FixedAndWorldSpaceFactorsAndDisablingRestoresTheCanvas)
{
    // The scale mode has not been touched yet: a new scaler starts with the fixed factor.
    scaler->set_scaleFactor(3);
    scaler->set_referencePixelsPerUnit(50);
    Frame();
    EXPECT_EQ(canvas->get_scaleFactor(), 3.0f);
    EXPECT_EQ(canvas->get_referencePixelsPerUnit(), 50.0f);

    canvas->set_renderMode(VE::RenderMode::WorldSpace);
    scaler->set_scaleMode(CanvasScaleMode::ScreenSizeRelative); // ignored in world space
    // In world space this value becomes the canvas factor, in place of the 3 set above and of
    // anything derived from the screen size.
    scaler->set_bitmapPixelsPerUnit(4);
    Frame();
    EXPECT_EQ(canvas->get_scaleFactor(), 4.0f);

    // Disabling writes the neutral values, 1 and 100, not the ones the canvas held before the
    // scaler came.
    scaler->set_enabled(false);
    EXPECT_EQ(canvas->get_scaleFactor(), 1.0f);
    EXPECT_EQ(canvas->get_referencePixelsPerUnit(), 100.0f);
    scaler->set_enabled(true); // enabling applies the scaling at once
    EXPECT_EQ(canvas->get_scaleFactor(), 4.0f);
}

TEST_F(ScalerTest, TheCanvasIsWrittenOnlyWhenAValueChanges)
{
    scaler->set_scaleMode(CanvasScaleMode::ScreenSizeRelative);
    Screen(1600, 1200, 0);
    // 1600 / 800 and 1200 / 600 are both 2, so the blend between width and height has no influence
    // on the result.
    world.Frame(); // the per-frame update
    EXPECT_EQ(canvas->get_scaleFactor(), 2.0f);
    // The scaler compares a new result with the value it last wrote, not with what the canvas
    // holds. Its result is still 2, so the foreign 7 survives until the screen changes and 2400 /
    // 800 = 3 differs from the remembered 2.
    canvas->set_scaleFactor(7); // behind the scaler's back
    world.Frame();
    EXPECT_EQ(canvas->get_scaleFactor(), 7.0f) << "same screen: not written again";
    Screen(2400, 1800, 0);
    world.Frame();
    EXPECT_EQ(canvas->get_scaleFactor(), 3.0f);
}

// Each case first brings the canvas to known values and then changes the inputs so that a result
// would be zero, infinite or undefined. The two outputs are guarded separately: a bad sprite DPI
// holds back the pixels per unit while the factor is still updated.
TEST_F(ScalerTest, ZeroDesignResolutionOrDpiKeepsTheLastValuesWritten)
{
    struct Case
    {
        const char* name;
        CanvasScaleMode mode;
        VE::Vector2 design;
        float screenDpi, assumedDpi, spriteDpi;
        int screenW, screenH;
    } cases[] = {
        {"zero design width", CanvasScaleMode::ScreenSizeRelative, {0, 600}, 0, 96, 96, 1600, 1200},
        {"zero design height", CanvasScaleMode::ScreenSizeRelative, {800, 0}, 0, 96, 96, 1600, 1200},
        {"zero design size", CanvasScaleMode::ScreenSizeRelative, {0, 0}, 0, 96, 96, 1600, 1200},
        {"negative design size", CanvasScaleMode::ScreenSizeRelative, {-800, 600}, 0, 96, 96, 1600, 1200},
        {"no screen", CanvasScaleMode::ScreenSizeRelative, {800, 600}, 0, 96, 96, 0, 0},
        {"zero screen and assumed DPI", CanvasScaleMode::FixedPhysicalSize, {800, 600}, 0, 0, 96, 800, 600},
        {"zero sprite DPI", CanvasScaleMode::FixedPhysicalSize, {800, 600}, 144, 96, 0, 800, 600},
    };
    for (const Case& c : cases)
    {
        // A first, sound scaling: factor 1.5 and 150 pixels per unit.
        scaler->set_scaleMode(CanvasScaleMode::FixedPixelSize);
        scaler->set_scaleFactor(1.5f);
        scaler->set_referencePixelsPerUnit(150);
        scaler->set_designResolution(VE::Vector2{800, 600});
        scaler->set_assumedScreenDpi(96);
        scaler->set_spriteDpi(96);
        Screen(800, 600, 0);
        Frame();
        // Fatal on purpose: the checks for kept values mean nothing unless the canvas really
        // starts from 1.5.
        ASSERT_EQ(canvas->get_scaleFactor(), 1.5f);

        scaler->set_scaleMode(c.mode);
        scaler->set_designResolution(c.design);
        scaler->set_assumedScreenDpi(c.assumedDpi);
        scaler->set_spriteDpi(c.spriteDpi);
        Screen(c.screenW, c.screenH, c.screenDpi);
        Frame();
        // What the scaler wrote, as the canvas holds it and as the scaler
        // remembers it (the canvas may refuse a value the scaler computed).
        const float factor = canvas->get_scaleFactor();
        const float pixelsPerUnit = canvas->get_referencePixelsPerUnit();
        // The remembered value has to match as well. If the scaler recorded a result that never
        // reached the canvas, its comparison with the last value would go wrong on later frames.
        EXPECT_EQ(scaler->m_LastScaleFactor, factor) << c.name;
        EXPECT_EQ(scaler->m_LastReferencePixelsPerUnit, pixelsPerUnit) << c.name;
        EXPECT_TRUE(std::isfinite(factor) && factor > 0) << c.name << ": " << factor;
        EXPECT_TRUE(std::isfinite(pixelsPerUnit) && pixelsPerUnit > 0) << c.name << ": " << pixelsPerUnit;
        if (c.spriteDpi == 0)
        {
            // Dividing by a sprite DPI of 0 gives no usable value, so the 150 stays. The factor
            // does not involve the sprite DPI: 144 / 72 points to the inch = 2.
            EXPECT_EQ(pixelsPerUnit, 150.0f) << c.name;
            EXPECT_EQ(factor, 2.0f) << c.name << ": the DPI still sets the factor";
        }
        else
            EXPECT_EQ(factor, 1.5f) << c.name;
    }
}
} // namespace

namespace
{
TEST_F(ScalerTest, ANestedCanvasOrNoCanvasIsLeftAlone)
{
    VE::GameObject* nestedObject = world.NewGameObject("Nested", canvas->get_gameObject());
    auto* nested = world.Add<VE::Canvas>(nestedObject);
    // Without this precondition the test would prove nothing, as a scaler does write to a root
    // canvas.
    ASSERT_FALSE(nested->get_isRootCanvas());
    nested->set_scaleFactor(1.25f);
    auto* nestedScaler = world.Add<CanvasScaler>(nestedObject);
    nestedScaler->set_scaleFactor(3);
    nestedScaler->ApplyScaling();
    EXPECT_EQ(nested->get_scaleFactor(), 1.25f);

    auto* alone = world.Add<CanvasScaler>(world.NewGameObject("NoCanvas"));
    alone->set_scaleFactor(3);
    alone->ApplyScaling(); // nothing to write to, and nothing raised
    // Still the starting value and not 3: with no canvas to write to, nothing is recorded as
    // written either.
    EXPECT_EQ(alone->m_LastScaleFactor, 1.0f);
}
} // namespace
