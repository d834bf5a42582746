// What some effects start from and ask of the camera before their first
// frame: constructor values a scene that never sets them relies on, and the
// depth texture a colour-only effect must not turn on.
#include "managed/game-support/image-effects/Antialiasing.h"
#include "managed/game-support/image-effects/BloomAndFlaresEffect.h"
#include "managed/game-support/image-effects/TrailAndTiltBlur.h"
#include "tests/managed/game-support/image-effects/EffectTestSupport.h"

#include "Runtime/camera/Camera.h"

namespace effecttest
{
namespace
{
using namespace ImageEffects;

class EffectStartValues : public EffectTest
{
};

TEST_F(EffectStartValues, TheAntialiasingAndTiltShiftConstructorValues)
{
    AntialiasingEffect* aa = AddEffect<AntialiasingEffect>();
    ASSERT_NE(aa, nullptr);
    const struct
    {
        const char* name;
        float value, expected;
    } floats[] = {
        {"sampleOffsetScale", aa->sampleOffsetScale, 0.2f},
        {"filterRadius", aa->filterRadius, 18.0f},
        {"minimumEdgeThreshold", aa->minimumEdgeThreshold, 0.05f},
        {"relativeEdgeThreshold", aa->relativeEdgeThreshold, 0.2f},
        {"edgeSharpening", aa->edgeSharpening, 4.0f},
    };
    for (const auto& f : floats)
        EXPECT_FLOAT_EQ(f.value, f.expected) << f.name;

    TiltShiftEffect* tilt = AddEffect<TiltShiftEffect>();
    ASSERT_NE(tilt, nullptr);
    EXPECT_FLOAT_EQ(tilt->focusAreaSize, 1.0f);
    EXPECT_FLOAT_EQ(tilt->maxBlurRadius, 5.0f);
    EXPECT_EQ(tilt->downsampleShift, 0);
}

TEST_F(EffectStartValues, BloomAndFlaresLeavesTheCamerasDepthTextureOff)
{
    ASSERT_EQ(GetCamera().GetDepthTextureMode(), 0);
    ASSERT_NE(AddEffect<BloomAndFlaresEffect>(), nullptr);
    Render();
    EXPECT_EQ(GetCamera().GetDepthTextureMode(), 0);
}
} // namespace
} // namespace effecttest
