// The bloom's quality choice seen through marked passes: only high quality
// filters the blurred glow once more through the accumulated quarter image.
#include "managed/game-support/image-effects/BloomEffect.h"
#include "tests/managed/game-support/image-effects/DepthEffectTestSupport.h"

#include <string>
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
        blend.push_back({i == 6 ? "out_Color = vec4(6.0 / 255.0, 0.0, 0.0, 1.0);"
                                : "out_Color = texture(_MainTex, v_TexCoord);"});
    for (int i = 0; i < 5; ++i)
        blur.push_back({i == 4 ? "out_Color = vec4(4.0 / 255.0, 0.0, 0.0, 1.0);"
                               : "out_Color = texture(_MainTex, v_TexCoord);"});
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
} // namespace
} // namespace effecttest
