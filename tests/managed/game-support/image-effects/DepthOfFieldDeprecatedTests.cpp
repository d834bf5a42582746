// The deprecated depth of field on the effect stage: what lies off the focal
// plane blurs, the foreground stage blurs a near object over what is behind
// it, bokeh sprites light bright blurred spots, the resolution dividers, an
// unsupported bokeh shader switching bokeh off, the clamped smoothness, and
// frames that keep no temporary.
#include "managed/game-support/image-effects/DepthOfFieldDeprecated.h"
#include "managed/game-support/image-effects/EffectProperties.h"
#include "managed/game-support/image-effects/GridMeshCaches.h"
#include "tests/camera/GoldenPictures.h"
#include "tests/managed/game-support/image-effects/DepthEffectTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <algorithm>
#include <string>

namespace effecttest
{
namespace
{
using namespace ImageEffects;
using velto::test::ScopedLogCapture;

constexpr float kNearCubeDistance = 13.0f;

class DepthOfFieldDeprecated : public DepthEffectTest
{
protected:
    // Pixels across the red square's left edge that are neither background
    // nor red: how far the edge is spread.
    int EdgeWidth(const std::vector<uint8_t>& picture)
    {
        const int y = SceneLayout::kRedY;
        const Color32 a = At(picture, 22, y), b = At(picture, 38, y);
        int between = 0;
        for (int x = 22; x <= 38; ++x)
            if (Difference(At(picture, x, y), a) > 12 && Difference(At(picture, x, y), b) > 12)
                ++between;
        return between;
    }
};

TEST_F(DepthOfFieldDeprecated, WhatLiesOffTheFocalPlaneBlursAndTheFocusedCubeStaysSharp)
{
    MonoBehaviour* native = nullptr;
    DepthOfFieldDeprecatedEffect* fx = AddEffect<DepthOfFieldDeprecatedEffect>(native);
    ASSERT_NE(fx, nullptr);
    native->SetEnabled(false);
    const std::vector<uint8_t> plain = Render(1);
    native->SetEnabled(true);
    fx->focusDistance = kNearCubeDistance;
    fx->smoothness = 0.2f;
    fx->focusSize = 2.0f;
    const std::vector<uint8_t> blurred = Render(2);
    EXPECT_LE(EdgeWidth(plain), 1);
    EXPECT_GE(EdgeWidth(blurred), 4);
    EXPECT_LE(Difference(At(plain, SceneLayout::kNearCubeX, SceneLayout::kNearCubeY),
                         At(blurred, SceneLayout::kNearCubeX, SceneLayout::kNearCubeY)),
              8);
    EXPECT_FALSE(QuadMeshCache::HasMeshes()) << "no bokeh with the default layers";
    ExpectMatchesGolden("effect_depth_of_field_deprecated");
}

TEST_F(DepthOfFieldDeprecated, TheForegroundStageBlursANearObjectOverTheSharpBackground)
{
    DepthOfFieldDeprecatedEffect* fx = AddEffect<DepthOfFieldDeprecatedEffect>();
    ASSERT_NE(fx, nullptr);
    fx->focusDistance = 19.9f;
    fx->smoothness = 0.2f;
    fx->focusSize = 2.0f;
    const std::vector<uint8_t> background = Render(2);
    fx->layerMode = 2;
    const std::vector<uint8_t> layered = Render(2);
    // The sprites stay sharp; the near cube's blur reaches past its outline.
    EXPECT_LE(EdgeWidth(layered), 1);
    int changed = 0;
    for (int x = 0; x < kWidth; ++x)
        for (int y = 30; y < 95; ++y)
            changed += Difference(At(layered, x, y), At(background, x, y)) > 10;
    EXPECT_GT(changed, 50);
    camera_test::ExpectMatchesGolden(layered, kWidth, kHeight, "effect_depth_of_field_deprecated_foreground");
}

TEST_F(DepthOfFieldDeprecated, BokehSpritesLightBrightBlurredSpotsOnlyWithTheirLayerBit)
{
    MonoBehaviour* native = nullptr;
    DepthOfFieldDeprecatedEffect* fx = AddEffect<DepthOfFieldDeprecatedEffect>(native);
    ASSERT_NE(fx, nullptr);
    fx->focusDistance = kNearCubeDistance;
    fx->smoothness = 0.2f;
    fx->focusSize = 2.0f;
    fx->bokehEnabled = true;
    fx->bokehIntensity = 0.5f;
    fx->bokehTexture = MakeTexture(8, 8, [](int x, int y) {
        const int dx = 2 * x - 7, dy = 2 * y - 7;
        return Grey(dx * dx + dy * dy <= 49 ? 255 : 0);
    });
    const std::vector<uint8_t> without = Render(2);
    EXPECT_FALSE(QuadMeshCache::HasMeshes());
    fx->bokehLayers = 2;
    const std::vector<uint8_t> with = Render(2);
    EXPECT_TRUE(QuadMeshCache::HasMeshes());
    int brighter = 0;
    for (int x = SceneLayout::kSpotX - 20; x < SceneLayout::kSpotX + 20; ++x)
        for (int y = SceneLayout::kSpotY - 20; y < SceneLayout::kSpotY + 20; ++y)
            brighter += At(with, x, y).b > At(without, x, y).b + 10;
    EXPECT_GT(brighter, 20);
    // The sprites' aspect and scale: (s, s r, 0.5, 0.5 r) with r the aspect
    // of the image they are picked from.
    ASSERT_TRUE(fx->bokehMaterial);
    const VeltoEngine::Color scale = fx->bokehMaterial->GetColor(EffectProperties::ArScale());
    EXPECT_GT(scale.r, 0.0f);
    EXPECT_FLOAT_EQ(scale.b, 0.5f);
    EXPECT_FLOAT_EQ(scale.a, 0.5f * scale.g / scale.r);
    camera_test::ExpectMatchesGolden(with, kWidth, kHeight, "effect_depth_of_field_deprecated_bokeh");
    native->SetEnabled(false);
    EXPECT_FALSE(QuadMeshCache::HasMeshes()) << "switched off, the sprite meshes go";
}

// The bokeh candidates are picked twice with both stages on: behind by the
// contrast threshold as set (and a 0.95 cut), in front by half of it.
TEST_F(DepthOfFieldDeprecated, BokehCandidatesArePickedByTheirThresholdInEachStage)
{
    DepthOfFieldDeprecatedEffect* fx = AddEffect<DepthOfFieldDeprecatedEffect>();
    ASSERT_NE(fx, nullptr);
    fx->focusDistance = kNearCubeDistance;
    fx->layerMode = 2;
    fx->bokehEnabled = true;
    fx->bokehLayers = 2;
    fx->bokehThresholdContrast = 0.3f;
    fx->bokehThresholdLuminance = 0.6f;
    fx->bokehTexture = MakeTexture(8, 8, [](int, int) { return Grey(255); });
    Render(1);
    ASSERT_TRUE(fx->dofMaterial);
    RecordedDraws draws;
    gNames = {{fx->dofMaterial.Get(), "dof"}};
    Render(1);
    std::vector<ColorRGBA> thresholds;
    for (size_t k = 0; k < gPasses.size(); ++k)
        if (gPasses[k] == "dof 11")
            thresholds.push_back(VectorAtDraw(k, EffectProperties::Threshold()));
    ASSERT_EQ(thresholds.size(), 2u) << testing::PrintToString(gPasses);
    EXPECT_EQ(thresholds[0], ColorRGBA(0.3f, 0.6f, 0.95f, 0.0f));
    EXPECT_EQ(thresholds[1], ColorRGBA(0.15f, 0.6f, 0.0f, 0.0f));
}

// With both stages, bokeh is added twice only with its layer bit: into the
// background's defocus and, last of the frame, over the blended destination.
TEST_F(DepthOfFieldDeprecated, TheForegroundStageEndsWithItsBokehOnlyWithTheLayerBit)
{
    DepthOfFieldDeprecatedEffect* fx = AddEffect<DepthOfFieldDeprecatedEffect>();
    ASSERT_NE(fx, nullptr);
    fx->focusDistance = kNearCubeDistance;
    fx->layerMode = 2;
    fx->bokehEnabled = true;
    fx->bokehTexture = MakeTexture(8, 8, [](int, int) { return Grey(255); });
    const struct
    {
        int bokehLayers;
        size_t added;
    } cases[] = {{1, 0}, {2, 2}, {3, 2}, {0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bokehLayers);
        fx->bokehLayers = c.bokehLayers;
        Render(1);
        ASSERT_TRUE(fx->dofMaterial);
        RecordedDraws draws;
        gNames = {{fx->dofMaterial.Get(), "dof"}};
        Render(1);
        ASSERT_GE(gPasses.size(), 2u);
        EXPECT_EQ(static_cast<size_t>(std::count(gPasses.begin(), gPasses.end(), "dof 8")), c.added)
            << testing::PrintToString(gPasses);
        const size_t last = gPasses.size() - 1;
        if (c.added == 0)
        {
            EXPECT_EQ(gPasses[last], "dof 4") << testing::PrintToString(gPasses);
            continue;
        }
        EXPECT_EQ(gPasses[last - 1], "dof 4") << testing::PrintToString(gPasses);
        EXPECT_EQ(gPasses[last], "dof 8");
        EXPECT_EQ(gTargetWidths[last], gTargetWidths[last - 1]) << "the bokeh lands on the blended destination";
    }
}

// The whole frame at the default resolution (medium a half, low a quarter of
// a 64 x 48 source), each draw with its material, pass and target width:
// the circle into the source's alpha, the medium blur, the background (the
// low image downsampled, or with the bokeh bit the candidates and a copy),
// the blend of medium and low, the background over the image, and with a
// near focus the foreground stage after it. The blurs step by the spread in
// units of 1/512, across divided by the aspect: one separable pair, or with
// two iterations the four hexagonal steps; with bokeh the low blurs spread
// twice as far.
TEST_F(DepthOfFieldDeprecated, EveryStageDrawsItsPassesInOrder)
{
    DepthOfFieldDeprecatedEffect* fx = AddEffect<DepthOfFieldDeprecatedEffect>();
    ASSERT_NE(fx, nullptr);
    fx->bokehTexture = MakeTexture(8, 8, [](int, int) { return Grey(255); });
    fx->bokehEnabled = true;
    Render(1);
    ASSERT_TRUE(fx->dofMaterial && fx->blurMaterial && fx->bokehMaterial);
    const float step = 1.0f / 512.0f, aspect = 64.0f / 48.0f, spread = fx->maxBlurSpread;
    const auto separable = [&](float s)
    { return std::vector<ColorRGBA>{ColorRGBA(0, s * step, 0, 0), ColorRGBA(s / aspect * step, 0, 0, 0)}; };
    const auto hex = [&](float s)
    {
        const float a = s / aspect * step, b = s * step;
        return std::vector<ColorRGBA>{ColorRGBA(0, b, 0, 0), ColorRGBA(a, 0, 0, 0), ColorRGBA(a, b, 0, 0),
                                      ColorRGBA(a, -b, 0, 0)};
    };
    const auto join = [](std::vector<std::vector<ColorRGBA>> parts)
    {
        std::vector<ColorRGBA> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    struct Case
    {
        const char* name;
        int layers, bokehLayers, iterations;
        bool bokeh;
        std::vector<std::string> passes;
        std::vector<int32_t> widths;
        std::vector<ColorRGBA> offsets; // of every blur but the blend (blur 3)
    };
    const Case cases[] = {
        {"background only",
         1,
         1,
         1,
         false,
         {"dof 3", "dof 6", "blur 4", "blur 4", "dof 6", "blur 0", "blur 0", "blur 3", "dof 0"},
         {64, 32, 32, 32, 16, 16, 16, 32, 64},
         join({separable(spread), separable(spread)})},
        {"foreground, bokeh in both stages",
         2,
         2,
         2,
         true,
         {"dof 3", "dof 6", "blur 4", "blur 4", "dof 11", "-", "blur 0", "blur 0", "blur 0", "blur 0", "blur 3",
          "dof 8", "dof 0", "dof 5", "dof 6", "blur 2", "blur 2", "dof 11", "-", "blur 1", "blur 1", "blur 1",
          "blur 1", "-", "dof 4", "dof 8"},
         {64, 32, 32, 32, 16, 16, 16, 16, 16, 16, 32, 32, 64, 64, 32, 32, 32, 16, 16, 16, 16, 16, 16, 32, 64, 64},
         join({separable(spread), hex(2 * spread), separable(spread), hex(2 * spread)})},
        {"foreground without bokeh, three iterations",
         2,
         2,
         3,
         false,
         {"dof 3", "dof 6", "blur 4", "blur 4", "dof 6", "blur 0", "blur 0", "blur 0", "blur 0", "blur 0", "blur 0",
          "blur 3", "dof 0", "dof 5", "dof 6", "blur 2", "blur 2", "blur 1", "blur 1", "blur 1", "blur 1", "blur 1",
          "blur 1", "-", "dof 4"},
         {64, 32, 32, 32, 16, 16, 16, 16, 16, 16, 16, 32, 64, 64, 32, 32, 32, 16, 16, 16, 16, 16, 16, 32, 64},
         join({separable(spread), hex(spread), separable(spread), separable(spread), hex(spread), separable(spread)})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fx->focusDistance = kNearCubeDistance;
        fx->layerMode = c.layers;
        fx->bokehLayers = c.bokehLayers;
        fx->blurIterations = c.iterations;
        fx->bokehEnabled = c.bokeh;
        Images images(64, 48);
        RecordedDraws draws;
        gNames = {{fx->dofMaterial.Get(), "dof"}, {fx->blurMaterial.Get(), "blur"}};
        fx->OnRenderImage(images.source, images.destination);
        gNames.clear();
        EXPECT_EQ(gPasses, c.passes);
        EXPECT_EQ(gTargetWidths, c.widths);
        std::vector<ColorRGBA> offsets;
        for (size_t k = 0; k < gPasses.size(); ++k)
        {
            if (gPasses[k].rfind("blur ", 0) == 0 && gPasses[k] != "blur 3")
                offsets.push_back(VectorAtDraw(k, EffectProperties::BlurOffsets()));
            // A downsample is told the texel size of the image it writes.
            if (gPasses[k] == "dof 6" && k < gTargetWidths.size())
            {
                EXPECT_EQ(VectorAtDraw(k, EffectProperties::InvRenderTargetSize()),
                          ColorRGBA(1.0f / float(gTargetWidths[k]), 1.0f / float(gTargetWidths[k] * 3 / 4), 0, 0))
                    << k;
            }
        }
        ASSERT_EQ(offsets.size(), c.offsets.size());
        for (size_t k = 0; k < offsets.size(); ++k)
        {
            EXPECT_FLOAT_EQ(offsets[k].r, c.offsets[k].r) << k;
            EXPECT_FLOAT_EQ(offsets[k].g, c.offsets[k].g) << k;
            EXPECT_EQ(offsets[k].b, 0.0f) << k;
            EXPECT_EQ(offsets[k].a, 0.0f) << k;
        }
    }
}

TEST_F(DepthOfFieldDeprecated, TheResolutionModeSetsTheDividers)
{
    DepthOfFieldDeprecatedEffect* fx = AddEffect<DepthOfFieldDeprecatedEffect>();
    ASSERT_NE(fx, nullptr);
    const struct
    {
        int mode, divider, low;
    } cases[] = {{0, 1, 1}, {1, 1, 1}, {2, 1, 2}, {3, 2, 2}, {4, 2, 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        fx->resolutionMode = c.mode;
        EXPECT_EQ(fx->Divider(), c.divider);
        EXPECT_EQ(fx->LowDivider(fx->Divider()), c.low);
        // Every mode renders and gives its temporaries back.
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        const FrameCost cost = MeasureFrame();
        EXPECT_EQ(cost.temporariesLeft, 0);
        EXPECT_EQ(cost.temporariesKept, 0u);
        EXPECT_EQ(log.Entries().size(), 0u) << log.ConsoleText();
    }
}

TEST_F(DepthOfFieldDeprecated, EveryStagesFrameGivesBackItsTemporaries)
{
    DepthOfFieldDeprecatedEffect* fx = AddEffect<DepthOfFieldDeprecatedEffect>();
    ASSERT_NE(fx, nullptr);
    fx->focusDistance = 8.0f;
    const struct
    {
        int layers, bokehLayers, iterations;
        bool simple, focus;
    } cases[] = {{1, 1, 1, true, false}, {2, 1, 2, true, false}, {2, 2, 3, true, false},
                 {1, 2, 2, false, true}, {2, 3, 2, false, true}};
    fx->bokehEnabled = true;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.layers) + " " + std::to_string(c.bokehLayers) + " " +
                     std::to_string(c.iterations));
        fx->layerMode = c.layers;
        fx->bokehLayers = c.bokehLayers;
        fx->blurIterations = c.iterations;
        fx->simpleMode = c.simple;
        fx->showFocus = c.focus;
        const FrameCost cost = MeasureFrame();
        EXPECT_EQ(cost.temporariesLeft, 0);
        EXPECT_EQ(cost.temporariesKept, 0u);
        EXPECT_EQ(cost.managedBytes, 0);
        EXPECT_FALSE(fx->foregroundTexture);
        EXPECT_FALSE(fx->bokehSource);
    }
}

TEST_F(DepthOfFieldDeprecated, AnUnsupportedBokehShaderTurnsBokehOffAndSmoothnessIsClamped)
{
    MonoBehaviour* native = nullptr;
    DepthOfFieldDeprecatedEffect* fx = AddEffect<DepthOfFieldDeprecatedEffect>(native);
    ASSERT_NE(fx, nullptr);
    // A program of a kind this device does not run.
    fx->bokehShader = ShaderFromText("Shader \"Hidden/EffectTests/Unsupported\" { SubShader { Pass { Program \"vp\" "
                                     "{ SubProgram \"gles3 \" { \"!!GLES31AEP\" } } } } Fallback Off }");
    fx->bokehEnabled = true;
    fx->bokehLayers = 2;
    fx->smoothness = 0.0f;
    Render(1);
    EXPECT_FALSE(fx->bokehSupported);
    EXPECT_FALSE(fx->bokehEnabled);
    EXPECT_FALSE(fx->bokehMaterial);
    EXPECT_TRUE(native->GetEnabled()) << "the effect itself still runs";
    EXPECT_EQ(fx->smoothness, 0.1f);
}
} // namespace
} // namespace effecttest
