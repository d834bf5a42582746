// The solver inputs that need no solver: the light mask, the falloff table,
// and the ambient environment cube with its hash.
#include "Runtime/GI/Enlighten/GIEnvironment.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/textures/ImageOperations.h"
#include "Runtime/textures/BuiltinTextures.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class GIEnvironmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings = NewObject<RenderSettings>();
        settings->Reset();
    }
    void TearDown() override { DestroySingleObject(settings); }
    RenderSettings* settings = nullptr;
    std::vector<float> cube = std::vector<float>(GIEnvironmentBufferSize(kGIEnvironmentResolution) / 4, -1.0f);

    const float* Texel(int face, int x, int y) const
    {
        const int r = kGIEnvironmentResolution;
        return cube.data() + ((size_t(face) * r + y) * r + x) * 4;
    }
};
} // namespace

TEST(GIInputsTest, LightMaskFollowsWhichLightmapsAreOn)
{
    struct Case
    {
        bool baked, realtime;
        int mask;
    } cases[] = {{false, false, 7}, {false, true, 7}, {true, true, 4}, {true, false, 0}};
    for (const Case& c : cases)
    {
        GISettings gi;
        gi.m_EnableBakedLightmaps = c.baked;
        gi.m_EnableRealtimeLightmaps = c.realtime;
        EXPECT_EQ(GetLightModeMask(gi), c.mask) << c.baked << c.realtime;
    }
}

TEST(GIInputsTest, FalloffTableRisesFromTheRangeToTheCentre)
{
    float table[16];
    BuildLightFalloffTable(table);
    EXPECT_EQ(table[0], 0.0f);
    EXPECT_EQ(table[1], 0.0f);
    EXPECT_EQ(table[15], 1.0f);
    const float expected[13] = {0.0793f, 0.1228f, 0.1692f, 0.2188f, 0.2718f, 0.3289f, 0.3902f,
                                0.4565f, 0.5283f, 0.6063f, 0.6914f, 0.7845f, 0.8869f};
    for (int i = 0; i < 13; ++i)
        EXPECT_NEAR(table[2 + i], expected[i], 1e-3f) << i;
    // The attenuation itself: inside, in the fade zone and beyond the range.
    EXPECT_FLOAT_EQ(LightAttenuation(0.5f), 1.0f / 13.5f);
    EXPECT_NEAR(LightAttenuation(0.8f), 1.0f / 21.0f * (1.0f - 0.16f / 0.36f), 1e-6f);
    EXPECT_EQ(LightAttenuation(1.2f), 0.0f);
}

TEST_F(GIEnvironmentTest, FlatAmbientFillsEveryTexelWithTheLinearColour)
{
    settings->SetAmbientMode(kAmbientFlat);
    settings->SetAmbientColors(ColorRGBA(0.5f, 0.5f, 0.5f, 1), ColorRGBA(0, 0, 0, 1), ColorRGBA(0, 0, 0, 1));
    settings->SetAmbientIntensity(1.0f);
    ASSERT_TRUE(FillEnvironmentCube(*settings, kGIEnvironmentResolution, cube.data()));
    for (int f = 0; f < 6; ++f)
    {
        const float* t = Texel(f, 7, 7);
        EXPECT_NEAR(t[0], 0.214f, 1e-3f);
        EXPECT_NEAR(t[2], 0.214f, 1e-3f);
        EXPECT_EQ(t[3], 1.0f);
    }
    EXPECT_FALSE(FillEnvironmentCube(*settings, kGIEnvironmentResolution, nullptr));
}

TEST_F(GIEnvironmentTest, GradientPutsSkyUpGroundDownAndTheEquatorOnTheSides)
{
    settings->SetAmbientMode(kAmbientTrilight);
    settings->SetAmbientColors(ColorRGBA(1, 0, 0, 1), ColorRGBA(0, 1, 0, 1), ColorRGBA(0, 0, 1, 1));
    settings->SetAmbientIntensity(1.0f);
    ASSERT_TRUE(FillEnvironmentCube(*settings, kGIEnvironmentResolution, cube.data()));
    const int want[6] = {1, 1, 0, 2, 1, 1}; // +X -X +Y -Y +Z -Z: the lit channel
    for (int f = 0; f < 6; ++f)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(Texel(f, 3, 4)[c], c == want[f] ? 1.0f : 0.0f) << "face " << f << " channel " << c;
}

TEST_F(GIEnvironmentTest, CopiedFacesAreLinearScaledAndOtherFormatsIgnored)
{
    const int r = 2;
    std::vector<float> buffer(GIEnvironmentBufferSize(r) / 4, -1.0f);
    // ARGB bytes: alpha first.
    uint8_t argb[2 * 2 * 4] = {255, 255, 128, 0, 255, 255, 128, 0, 255, 255, 128, 0, 255, 255, 128, 0};
    CopyFaceToEnvironment({buffer.data(), r, 1.0f}, ImageReference(r, r, r * 4, kTexFormatARGB32, argb), 1);
    const float* t = buffer.data() + r * r * 4; // face 1, texel 0
    EXPECT_FLOAT_EQ(t[0], 1.0f);
    EXPECT_NEAR(t[1], 0.2158f, 1e-3f);
    EXPECT_EQ(t[2], 0.0f);
    EXPECT_EQ(t[3], 1.0f);
    EXPECT_EQ(buffer[0], -1.0f) << "other faces untouched";
    // Intensity 0.5 scales by its linear value.
    CopyFaceToEnvironment({buffer.data(), r, 0.5f}, ImageReference(r, r, r * 4, kTexFormatARGB32, argb), 1);
    EXPECT_NEAR(t[0], 0.2140f, 1e-3f);
    CopyFaceToEnvironment({buffer.data(), r, 1.0f}, ImageReference(r, r, r * 4, kTexFormatRGBA32, argb), 0);
    EXPECT_EQ(buffer[0], -1.0f) << "RGBA32 is not a capture format";
}

TEST_F(GIEnvironmentTest, EnvironmentHashFollowsTheAmbientAndIsZeroWhenDarkOrBaked)
{
    settings->SetAmbientMode(kAmbientFlat);
    settings->SetAmbientColors(ColorRGBA(0.5f, 0.5f, 0.5f, 1), ColorRGBA(0, 0, 0, 1), ColorRGBA(0, 0, 0, 1));
    settings->SetAmbientIntensity(1.0f);
    GISettings gi; // baked and realtime on, environment realtime
    const Hash128 h = GetEnvironmentHash(gi, settings);
    EXPECT_NE(h, Hash128());
    settings->SetAmbientColors(ColorRGBA(0.5f, 0.6f, 0.5f, 1), ColorRGBA(0, 0, 0, 1), ColorRGBA(0, 0, 0, 1));
    EXPECT_NE(GetEnvironmentHash(gi, settings), h);
    settings->SetAmbientIntensity(0.0f);
    EXPECT_EQ(GetEnvironmentHash(gi, settings), Hash128()) << "no ambient";
    settings->SetAmbientIntensity(1.0f);
    gi.m_EnvironmentLightingMode = 1;
    EXPECT_EQ(GetEnvironmentHash(gi, settings), Hash128()) << "baked environment";
    gi.m_EnableBakedLightmaps = false;
    EXPECT_NE(GetEnvironmentHash(gi, settings), Hash128()) << "nothing baked: always realtime";
}
