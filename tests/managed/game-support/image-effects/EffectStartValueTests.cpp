// What some effects start from and ask of the camera before their first
// frame: constructor values a scene that never sets them relies on, and the
// depth texture a colour-only effect must not turn on; what the shaders
// get from those values in a first frame.
#include "managed/game-support/image-effects/Antialiasing.h"
#include "managed/game-support/image-effects/BloomAndFlaresEffect.h"
#include "managed/game-support/image-effects/BloomEffect.h"
#include "managed/game-support/image-effects/CameraMotionBlur.h"
#include "managed/game-support/image-effects/Displacement.h"
#include "managed/game-support/image-effects/EffectProperties.h"
#include "managed/game-support/image-effects/TrailAndTiltBlur.h"
#include "tests/managed/game-support/image-effects/MiscEffectTestSupport.h"

#include "Runtime/camera/Camera.h"

namespace effecttest
{
namespace
{
using namespace ImageEffects;

class EffectStartValues : public MiscEffectTest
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
// The lens ghosts of both blooms are tinted from one palette: violet-blue,
// cyan, magenta and orange, each scaled by the flare intensity.
TEST_F(EffectStartValues, BothBloomsTintTheirGhostsFromTheSamePaletteScaledByTheFlareIntensity)
{
    BloomEffect* bloom = AddEffect<BloomEffect>();
    BloomAndFlaresEffect* flares = AddEffect<BloomAndFlaresEffect>();
    ASSERT_NE(bloom, nullptr);
    ASSERT_NE(flares, nullptr);
    bloom->flareMode = 0;
    bloom->flareIntensity = 1.5f;
    flares->flaresEnabled = true;
    flares->flareMode = 0;
    flares->flareIntensity = 1.5f;
    Render(1);
    const struct
    {
        int32_t property;
        ColorRGBA colour;
    } palette[] = {{EffectProperties::FlareColorA(), {0.4f, 0.4f, 0.8f, 0.75f}},
                   {EffectProperties::FlareColorB(), {0.4f, 0.8f, 0.8f, 0.75f}},
                   {EffectProperties::FlareColorC(), {0.8f, 0.4f, 0.8f, 0.75f}},
                   {EffectProperties::FlareColorD(), {0.8f, 0.4f, 0.0f, 0.75f}}};
    for (VeltoEngine::Material* material : {bloom->flareMaterial.Get(), flares->flareMaterial.Get()})
    {
        ASSERT_NE(material, nullptr);
        for (const auto& p : palette)
        {
            SCOPED_TRACE(p.property);
            const ColorRGBA got = VectorOf(material, p.property);
            EXPECT_FLOAT_EQ(got.r, p.colour.r * 1.5f);
            EXPECT_FLOAT_EQ(got.g, p.colour.g * 1.5f);
            EXPECT_FLOAT_EQ(got.b, p.colour.b * 1.5f);
            EXPECT_FLOAT_EQ(got.a, p.colour.a * 1.5f);
        }
    }
}

// A motion blur that is never tuned blurs with the reconstruction filter,
// ignores motion below a tenth of a pixel, scales velocities by 0.375 and
// jitters its samples by 0.05.
TEST_F(EffectStartValues, TheMotionBlursFirstFrameHandsItsShaderTheStartingTuning)
{
    CameraMotionBlurEffect* fx = AddEffect<CameraMotionBlurEffect>();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->blurFilter, MotionBlurFilter::Reconstruction);
    Render(1);
    ASSERT_TRUE(fx->motionBlurMaterial);
    const struct
    {
        const char* name;
        int32_t property;
        float expected;
    } floats[] = {{"min velocity", EffectProperties::MinVelocity(), 0.1f},
                  {"velocity scale", EffectProperties::VelocityScale(), 0.375f},
                  {"jitter", EffectProperties::Jitter(), 0.05f}};
    for (const auto& f : floats)
        EXPECT_FLOAT_EQ(FloatOf(fx->motionBlurMaterial, f.property), f.expected) << f.name;
}
// The displacements start as a gentle distortion in the middle of the
// image: a twirl and a vortex of 50 degrees around the centre (radii 0.3
// and 0.4), a fisheye of 0.05 on both axes.
TEST_F(EffectStartValues, TheDisplacementsStartGentleAroundTheCentre)
{
    TwirlEffect* twirl = AddEffect<TwirlEffect>();
    VortexEffect* vortex = AddEffect<VortexEffect>();
    FisheyeEffect* fisheye = AddEffect<FisheyeEffect>();
    ASSERT_TRUE(twirl && vortex && fisheye);
    const struct
    {
        const char* name;
        float angle, radius, centre;
    } rotations[] = {{"twirl", twirl->angle, twirl->radius.x, twirl->center.x},
                     {"vortex", vortex->angle, vortex->radius.x, vortex->center.x}};
    const float radii[] = {0.3f, 0.4f};
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(rotations[i].name);
        EXPECT_FLOAT_EQ(rotations[i].angle, 50.0f);
        EXPECT_FLOAT_EQ(rotations[i].radius, radii[i]);
        EXPECT_FLOAT_EQ(rotations[i].centre, 0.5f);
    }
    EXPECT_FLOAT_EQ(twirl->radius.y, 0.3f);
    EXPECT_FLOAT_EQ(vortex->radius.y, 0.4f);
    EXPECT_FLOAT_EQ(twirl->center.y, 0.5f);
    EXPECT_FLOAT_EQ(vortex->center.y, 0.5f);
    EXPECT_FLOAT_EQ(fisheye->strengthX, 0.05f);
    EXPECT_FLOAT_EQ(fisheye->strengthY, 0.05f);
}
} // namespace
} // namespace effecttest
