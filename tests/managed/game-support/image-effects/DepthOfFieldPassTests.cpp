// Depth of field details that a picture hardly shows: the pass that writes
// the blur radius with and without the dilated foreground, and the
// deprecated effect's constructor values.
#include "managed/game-support/image-effects/DepthOfField.h"
#include "managed/game-support/image-effects/DepthOfFieldDeprecated.h"
#include "tests/managed/game-support/image-effects/DepthEffectTestSupport.h"

#include <string>
#include <vector>

namespace effecttest
{
namespace
{
using namespace ImageEffects;

// The first test makes the drawn picture itself reveal which shader pass ran, by swapping in a
// shader whose passes paint their own index; the second renders no frame and only reads fields of
// a newly added effect.
class DepthOfFieldPasses : public DepthEffectTest
{
};

TEST_F(DepthOfFieldPasses, TheBlurRadiusIsWrittenByTheDilatingPassOnlyWithADilatedForeground)
{
    MonoBehaviour* native = nullptr;
    DepthOfFieldEffect* fx = AddEffect<DepthOfFieldEffect>(native);
    ASSERT_NE(fx, nullptr);
    // Pass i writes i in red; the focus view (16) shows what the radius
    // pass left in the source.
    std::vector<PassText> passes;
    // A red of i / 255 reads back from an 8-bit target as the byte i, so 13 / 255 comes back as
    // 13. Pass 16 must copy its input instead: painting its own index would give 16 in both cases
    // and hide which pass wrote the radius.
    for (int i = 0; i < 22; ++i)
        passes.push_back({i == 16 ? "out_Color = vec4(texture(_MainTex, v_TexCoord).r, 0.0, 0.0, 1.0);"
                                  : "out_Color = vec4(" + std::to_string(i) + ".0 / 255.0, 0.0, 0.0, 1.0);"});
    fx->dofShader = ShaderFromText(ImageShaderText(passes));
    fx->showFocus = true;
    const struct
    {
        bool foregroundBlur;
        uint8_t radiusPass;
    } cases[] = {{true, 13}, {false, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.foregroundBlur);
        fx->foregroundBlur = c.foregroundBlur;
        // New images for each case, because the radius pass writes into the source and a reused
        // one would carry the previous case's value.
        Images images(64, 48);
        fx->OnRenderImage(images.source, images.destination);
        // Every pass paints a uniform colour, so the red byte of the first pixel is enough.
        EXPECT_EQ(ReadBack(images.destination)[0], c.radiusPass);
    }
}

TEST_F(DepthOfFieldPasses, TheDeprecatedEffectStartsFromItsConstructorValues)
{
    MonoBehaviour* native = nullptr;
    DepthOfFieldDeprecatedEffect* fx = AddEffect<DepthOfFieldDeprecatedEffect>(native);
    ASSERT_NE(fx, nullptr);
    const struct
    {
        const char* name;
        float value, expected;
    } floats[] = {
        {"focusSize", fx->focusSize, 0.0f},
        {"maxBlurSpread", fx->maxBlurSpread, 1.75f},
        {"foregroundExtrude", fx->foregroundExtrude, 1.15f},
        {"bokehScale", fx->bokehScale, 2.4f},
        {"bokehIntensity", fx->bokehIntensity, 0.15f},
        {"bokehThresholdContrast", fx->bokehThresholdContrast, 0.1f},
        {"bokehThresholdLuminance", fx->bokehThresholdLuminance, 0.55f},
        {"focusDistance", fx->focusDistance, 1.0f},
        {"smoothness", fx->smoothness, 0.5f},
        {"focusDepth", fx->focusDepth, 0.0f},
        {"nearCurve", fx->nearCurve, 1.0f},
        {"farCurve", fx->farCurve, 1.0f},
        {"currentNearCurve", fx->currentNearCurve, 2.0f},
        {"currentFarCurve", fx->currentFarCurve, 2.0f},
        {"focusDepth01", fx->focusDepth01, 0.1f},
        {"aspect", fx->aspect, 1.25f},
        {"baseStep", fx->baseStep, 1.0f / 512.0f},
    };
    // All rows fail on the same line, so the streamed name tells which field differs.
    for (const auto& f : floats)
        EXPECT_FLOAT_EQ(f.value, f.expected) << f.name;
    EXPECT_EQ(fx->blurIterations, 2);
    // A bit mask: 1 lacks the bit 2 that adds the sprites, so enabling bokeh alone draws none.
    EXPECT_EQ(fx->bokehLayers, 1);
    EXPECT_EQ(fx->bokehDownsample, 1);
    EXPECT_FALSE(fx->bokehEnabled);
    EXPECT_FALSE(fx->showFocus);
    EXPECT_EQ(fx->layerMode, 1);
    // Mode 4 has dividers 2 and 4: a source 64 wide is blurred at 32 and 16.
    EXPECT_EQ(fx->resolutionMode, 4);
    EXPECT_TRUE(fx->simpleMode);
    EXPECT_TRUE(fx->bokehSupported);
}
} // namespace
} // namespace effecttest
