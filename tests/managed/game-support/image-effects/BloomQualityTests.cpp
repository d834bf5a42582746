// The bloom's quality choice seen through marked passes: only high quality
// filters the blurred glow once more through the accumulated quarter image;
// the draws each setting makes; and the blur's paired taps.
#include "managed/game-support/image-effects/BloomAndFlaresEffect.h"
#include "managed/game-support/image-effects/BloomEffect.h"
#include "managed/game-support/image-effects/EffectProperties.h"
#include "tests/managed/game-support/image-effects/DepthEffectTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace effecttest
{
namespace
{
using namespace ImageEffects;

class BloomQuality : public DepthEffectTest
{
};

TEST_F(BloomQuality, OnlyHighQualityFiltersTheBlurredGlowThroughTheQuarterImage)
{
    MonoBehaviour* native = nullptr;
    BloomEffect* fx = AddEffect<BloomEffect>(native);
    ASSERT_NE(fx, nullptr);
    // The blend passes copy what they read, except the filter pass (6),
    // which writes 6 in red; the separable blur (4) writes 4.
    std::vector<PassText> blend, blur;
    for (int i = 0; i < 12; ++i)
        blend.push_back(
            {i == 6 ? "out_Color = vec4(6.0 / 255.0, 0.0, 0.0, 1.0);" : "out_Color = texture(_MainTex, v_TexCoord);"});
    for (int i = 0; i < 5; ++i)
        blur.push_back(
            {i == 4 ? "out_Color = vec4(4.0 / 255.0, 0.0, 0.0, 1.0);" : "out_Color = texture(_MainTex, v_TexCoord);"});
    fx->blendShader = ShaderFromText(ImageShaderText(blend));
    fx->blurAndFlaresShader = ShaderFromText(ImageShaderText(blur));
    fx->flareIntensity = 0.0f;
    fx->bloomBlurIterations = 1;
    const struct
    {
        int32_t quality;
        uint8_t red;
    } cases[] = {{0, 4}, {1, 6}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.quality);
        fx->quality = c.quality;
        Images images(64, 48);
        fx->OnRenderImage(images.source, images.destination);
        EXPECT_EQ(ReadBack(images.destination)[0], c.red);
    }
}
// The glow blended over the device's copy of the camera's image gives the
// picture of the draw that reads both, in either blend mode: screened
// (clamped) or added, the image's alpha kept.
TEST_F(BloomQuality, TheCompositeOverTheCopiedImageMatchesTheDrawThatReadsIt)
{
    MonoBehaviour* native = nullptr;
    BloomEffect* fx = AddEffect<BloomEffect>(native);
    ASSERT_NE(fx, nullptr);
    Render(1); // makes the materials
    VeltoEngine::Material* blend = fx->blendMaterial.Get();
    ASSERT_NE(blend, nullptr);
    Images images(64, 48);
    VeltoEngine::RenderTexture* glow = VeltoEngine::RenderTexture::GetTemporary(16, 12);
    VeltoEngine::Graphics::Blit(
        MakeTexture(64, 48, [](int x, int y) { return Color32(uint8_t(x * 4), uint8_t(y * 5), 128, uint8_t(90 + x)); }),
        images.source);
    VeltoEngine::Graphics::Blit(
        MakeTexture(16, 12, [](int x, int y) { return Color32(uint8_t(250 - x * 12), uint8_t(y * 20), 60, 255); }),
        glow);
    blend->SetFloat(EffectProperties::Intensity(), 0.8f);
    for (int32_t finalPass : {0, 1})
    {
        SCOPED_TRACE(finalPass == 0 ? "screen" : "add");
        BloomEffect::Composite(blend, glow, images.source, images.destination, finalPass, false);
        const std::vector<uint8_t> read = ReadBack(images.destination);
        BloomEffect::Composite(blend, glow, images.source, images.destination, finalPass, true);
        const std::vector<uint8_t> over = ReadBack(images.destination);
        ASSERT_EQ(read.size(), over.size());
        int worst = 0;
        for (size_t i = 0; i < read.size(); ++i)
            worst = std::max(worst, std::abs(int(read[i]) - int(over[i])));
        EXPECT_LE(worst, 1);
    }
    VeltoEngine::RenderTexture::ReleaseTemporary(glow);
}

// ---- the passes of a frame ------------------------------------------------------------------
void NameMaterials(BloomEffect* fx)
{
    gNames = {{fx->blendMaterial.Get(), "blend"},
              {fx->blurAndFlaresMaterial.Get(), "blur"},
              {fx->flareMaterial.Get(), "flare"},
              {fx->brightPassMaterial.Get(), "bright"}};
}

// Without flares, on a 64 x 48 image: high quality downsamples through half
// size (32) to a quarter (16), thresholds, blurs, keeps the brightest of the
// iterations (the first image itself, the last blended in by its blur),
// filters and composites the quarter-size glow at once; low quality reads
// the quarter image in one draw and composites the last blur. Nothing is
// cleared.
TEST_F(BloomQuality, EachSettingDrawsItsPassesOnlyAndClearsNothing)
{
    MonoBehaviour* native = nullptr;
    BloomEffect* fx = AddEffect<BloomEffect>(native);
    ASSERT_NE(fx, nullptr);
    fx->flareIntensity = 0.0f;
    const struct
    {
        int32_t quality, iterations;
        std::vector<int32_t> widths;
    } cases[] = {
        {1, 1, {32, 16, 16, 16, 16, 16, 64}},
        {1, 2, {32, 16, 16, 16, 16, 16, 16, 16, 64}},
        {1, 3, {32, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 64}},
        {0, 1, {16, 16, 16, 16, 64}},
        {0, 3, {16, 16, 16, 16, 16, 16, 16, 16, 64}},
    };
    Images images(64, 48);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "quality " << c.quality << ", " << c.iterations << " iterations");
        fx->quality = c.quality;
        fx->bloomBlurIterations = c.iterations;
        RecordedDraws draws;
        fx->OnRenderImage(images.source, images.destination);
        EXPECT_EQ(gTargetWidths, c.widths);
        EXPECT_EQ(gClears, 0);
    }
}
// The streaks of a cheap bloom, after its glow is blurred: threshold and
// tint into the flare image, three stretches of doubling width, the
// separable blur twice per flare blur iteration, then added onto the glow
// (with ghosts first in mode 2: the image copied without a vignette mask
// and the ghosts blended over it), and the composite at the blend mode's
// pass.
TEST_F(BloomQuality, TheStreaksDrawTheirStretchesAndBlursInOrder)
{
    MonoBehaviour* native = nullptr;
    BloomEffect* fx = AddEffect<BloomEffect>(native);
    ASSERT_NE(fx, nullptr);
    fx->quality = 0;
    fx->hdrMode = 2;
    fx->blendMode = 1;
    fx->bloomBlurIterations = 1;
    fx->flareIntensity = 1.0f;
    const struct
    {
        int32_t mode, iterations;
    } cases[] = {{1, 1}, {1, 3}, {2, 2}};
    Images images(64, 48);
    Render(1); // makes the materials
    NameMaterials(fx);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.iterations << " flare blurs");
        fx->flareMode = c.mode;
        fx->flareBlurIterations = c.iterations;
        RecordedDraws draws;
        fx->OnRenderImage(images.source, images.destination);
        std::vector<std::string> expected = {"blur 2", "blur 3", "blur 1", "blur 1", "blur 1"};
        // The plain separable blur: its own pass since the glow's blur took
        // pass 4 for its paired taps.
        for (int i = 0; i < c.iterations; ++i)
            expected.insert(expected.end(), {"blur 6", "blur 6"});
        if (c.mode == 2)
            expected.insert(expected.end(), {"-", "flare -1"});
        expected.insert(expected.end(), {"blend 9", "blend 1"});
        const auto first = std::find(gPasses.begin(), gPasses.end(), "blur 2");
        ASSERT_NE(first, gPasses.end());
        EXPECT_EQ(std::vector<std::string>(first, gPasses.end()), expected);
        EXPECT_EQ(gTargetWidths.back(), 64) << "only the composite draws at full size";
    }
    gNames.clear();
}
// The glow's paired blur steps one texel of its quarter image along its
// axis; the last draw of a frame's blur is the horizontal one.
TEST_F(BloomQuality, ThePairedBlurStepsOneTexelAlongItsAxis)
{
    MonoBehaviour* native = nullptr;
    BloomEffect* fx = AddEffect<BloomEffect>(native);
    ASSERT_NE(fx, nullptr);
    fx->quality = 0;
    fx->flareIntensity = 0.0f;
    fx->bloomBlurIterations = 1;
    Render(1); // makes the materials
    for (int width : {64, 128})
    {
        Images images(width, 48);
        RecordedDraws draws;
        NameMaterials(fx);
        fx->OnRenderImage(images.source, images.destination);
        gNames.clear();
        ASSERT_EQ(std::count(gPasses.begin(), gPasses.end(), "blur 4"), 2) << "both axes paired";
        const VeltoEngine::Color offsets = fx->blurAndFlaresMaterial->GetColor(EffectProperties::BlurOffsets());
        EXPECT_FLOAT_EQ(offsets.r, 4.0f / float(width)) << width;
        EXPECT_FLOAT_EQ(offsets.g, 0.0f) << width;
        EXPECT_GE(offsets.b, 1.0f);
        EXPECT_LE(offsets.b, 2.0f);
        EXPECT_GE(offsets.a, 3.0f);
        EXPECT_LE(offsets.a, 4.0f);
    }
}
// The older bloom's streaks: threshold and tint, three stretches, then the
// separable blur (all passes) twice per flare blur iteration; mode 1 adds
// the streaks at once, other modes put ghosts over them first.
TEST_F(BloomQuality, TheOlderBloomsStreaksBlurTwicePerIteration)
{
    BloomAndFlaresEffect* fx = AddEffect<BloomAndFlaresEffect>();
    ASSERT_NE(fx, nullptr);
    fx->flaresEnabled = true;
    fx->flareIntensity = 1.0f;
    fx->hdrMode = 2;
    Render(1); // makes the materials
    const struct
    {
        int32_t mode, iterations;
    } cases[] = {{1, 1}, {1, 3}, {2, 0}};
    Images images(64, 48);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.iterations << " flare blurs");
        fx->flareMode = c.mode;
        fx->flareBlurIterations = c.iterations;
        gNames = {{fx->streakMaterial.Get(), "streak"},
                  {fx->separableBlurMaterial.Get(), "blur"},
                  {fx->addMaterial.Get(), "add"}};
        RecordedDraws draws;
        fx->OnRenderImage(images.source, images.destination);
        gNames.clear();
        std::vector<std::string> expected = {"streak 2", "streak 3", "streak 1", "streak 1", "streak 1"};
        for (int i = 0; i < c.iterations; ++i)
            expected.insert(expected.end(), {"blur -1", "blur -1"});
        const auto first = std::find(gPasses.begin(), gPasses.end(), "streak 2");
        ASSERT_NE(first, gPasses.end());
        ASSERT_GT(gPasses.end() - first, std::ptrdiff_t(expected.size()));
        EXPECT_EQ(std::vector<std::string>(first, first + std::ptrdiff_t(expected.size())), expected);
        const std::string next = *(first + std::ptrdiff_t(expected.size()));
        if (c.mode == 1)
            EXPECT_EQ(next, "add -1") << "the streaks added at once";
        else
            EXPECT_NE(next, "add -1") << "ghosts first";
    }
}
// ---- the paired blur ------------------------------------------------------------------------
// A row of texels filtered as a bilinear sampler with clamped edges reads
// them: the paired taps give the seven taps' result wherever the taps stay
// within four texels, and are refused beyond.
float Sample(const std::vector<float>& row, float x)
{
    const float below = std::floor(x), f = x - below;
    const int last = int(row.size()) - 1;
    const auto at = [&](int i) { return row[size_t(std::clamp(i, 0, last))]; };
    return at(int(below)) * (1.0f - f) + at(int(below) + 1) * f;
}

TEST(BloomPairedTaps, GiveTheSevenTapBlurWithinFourTexelsAndAreRefusedBeyond)
{
    std::vector<float> row(24);
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = float((i * 37 + 11) % 17) / 16.0f;
    const float weights[4] = {0.324f, 0.232f, 0.0855f, 0.0205f};
    for (float step : {0.05f, 0.5f, 1.0f, 1.17f, 4.0f / 3.0f})
    {
        SCOPED_TRACE(step);
        VeltoEngine::Color offsets{}, paired{};
        ASSERT_TRUE(BloomEffect::PairedTaps(step, offsets, paired));
        for (size_t p = 0; p < row.size(); ++p)
        {
            const float x = float(p);
            float seven = row[p] * weights[0];
            for (int k = 1; k <= 3; ++k)
                seven += (Sample(row, x + float(k) * step) + Sample(row, x - float(k) * step)) * weights[k];
            const float pairs = row[p] * paired.r +
                                (Sample(row, x + offsets.b) + Sample(row, x - offsets.b)) * paired.g +
                                (Sample(row, x + offsets.a) + Sample(row, x - offsets.a)) * paired.b;
            EXPECT_NEAR(pairs, seven, 1e-5f) << "texel " << p;
        }
    }
    for (float step : {1.4f, 2.0f, 5.6f})
    {
        VeltoEngine::Color offsets{}, paired{};
        EXPECT_FALSE(BloomEffect::PairedTaps(step, offsets, paired)) << step;
    }
}
} // namespace
} // namespace effecttest
