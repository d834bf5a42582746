// The solver inputs that need no solver: the light mask, the falloff table,
// and the ambient environment cube with its hash.
#include "Runtime/GI/Enlighten/GIEnvironment.h"
#include "Runtime/GI/Light.h"
#include "Runtime/GI/RenderSettings.h"
#include "core/base/Service.h"
#include "core/math/ColorSpace.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/BuiltinTextures.h"
#include "Runtime/textures/ImageOperations.h"
#include "tests/camera/CameraGLESSupport.h"
#include "tests/support/LinearColorSpace.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Gives each test its own RenderSettings and a six-face float cube. A test sets the ambient on the
// settings, has FillEnvironmentCube write the cube or hash the same settings, and checks the
// result through Texel. The tests of CopyFaceToEnvironment use small buffers of their own instead.
// The skybox fixture further down derives from this one and adds a render target and a scene, so
// its SetUp and TearDown must call the ones here.
class GIEnvironmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fixture holds the settings by raw pointer and owns them: what is made here is
        // destroyed in TearDown, and the pointer is null until SetUp has run.
        settings = NewObject<RenderSettings>();
        settings->Reset();
    }
    void TearDown() override { DestroySingleObject(settings); }
    RenderSettings* settings = nullptr;
    // The buffer size is in bytes, so dividing by 4 gives floats. The fill value of -1 is one that
    // no expected colour has, so a texel left unwritten fails its check. Several fills within one
    // test reuse the same buffer.
    std::vector<float> cube = std::vector<float>(GIEnvironmentBufferSize(kGIEnvironmentResolution) / 4, -1.0f);

    const float* Texel(int face, int x, int y) const
    {
        const int r = kGIEnvironmentResolution;
        // Faces lie one after another, each as rows of four-float texels. With a resolution r,
        // texel (0, 0) of face 1 starts r * r * 4 floats in, and one step in y moves r * 4 floats.
        // Nothing checks the indices, so callers must keep face below 6 and x and y below r.
        return cube.data() + ((size_t(face) * r + y) * r + x) * 4;
    }
};
} // namespace

TEST(GIInputsTest, LightMaskFollowsWhichLightmapsAreOn)
{
    struct Case
    {
        bool baked, realtime;
        // With baked lightmaps off the mask is 7 whatever the realtime flag says. Only with baked
        // on does realtime matter: 4 with it, 0 without.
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
    // The two ends are compared exactly and indices 2 to 14 within a tolerance, so together the
    // checks cover all 16 entries.
    EXPECT_EQ(table[0], 0.0f);
    EXPECT_EQ(table[1], 0.0f);
    EXPECT_EQ(table[15], 1.0f);
    const float expected[13] = {0.0793f, 0.1228f, 0.1692f, 0.2188f, 0.2718f, 0.3289f, 0.3902f,
                                0.4565f, 0.5283f, 0.6063f, 0.6914f, 0.7845f, 0.8869f};
    for (int i = 0; i < 13; ++i)
        EXPECT_NEAR(table[2 + i], expected[i], 1e-3f) << i;
    // The attenuation itself: inside, in the fade zone and beyond the range.
    EXPECT_FLOAT_EQ(LightAttenuation(0.5f), 1.0f / 13.5f);
    // At 0.8 the same curve gives 1 / 21, multiplied by a linear fade. The fade is 0.16 into a
    // band 0.36 wide, so it starts at 0.64 and reaches zero at 1. The result is about 0.0265.
    EXPECT_NEAR(LightAttenuation(0.8f), 1.0f / 21.0f * (1.0f - 0.16f / 0.36f), 1e-6f);
    EXPECT_EQ(LightAttenuation(1.2f), 0.0f);
}

TEST_F(GIEnvironmentTest, FlatAmbientFillsEveryTexelWithTheLinearColour)
{
    settings->SetAmbientMode(kAmbientFlat);
    settings->SetAmbientColors(ColorRGBA(0.5f, 0.5f, 0.5f, 1), ColorRGBA(0, 0, 0, 1), ColorRGBA(0, 0, 0, 1));
    // An intensity of 1 leaves the colour unscaled, so the 0.214 expected below is just 0.5 taken
    // from gamma to linear.
    settings->SetAmbientIntensity(1.0f);
    ASSERT_TRUE(FillEnvironmentCube(*settings, kGIEnvironmentResolution, cube.data()));
    for (int f = 0; f < 6; ++f)
    {
        const float* t = Texel(f, 7, 7);
        EXPECT_NEAR(t[0], 0.214f, 1e-3f);
        EXPECT_NEAR(t[2], 0.214f, 1e-3f);
        EXPECT_EQ(t[3], 1.0f);
    }
    // A null destination is refused with false, even though the settings are the ones that have
    // just filled a cube.
    EXPECT_FALSE(FillEnvironmentCube(*settings, kGIEnvironmentResolution, nullptr));
}

TEST_F(GIEnvironmentTest, GradientPutsSkyUpGroundDownAndTheEquatorOnTheSides)
{
    settings->SetAmbientMode(kAmbientTrilight);
    // The arguments are sky, equator and ground. Each is pure red, green or blue, so one channel
    // identifies the source. Zeros and ones are also unchanged by the gamma conversion, which lets
    // the loop below compare exactly.
    settings->SetAmbientColors(ColorRGBA(1, 0, 0, 1), ColorRGBA(0, 1, 0, 1), ColorRGBA(0, 0, 1, 1));
    settings->SetAmbientIntensity(1.0f);
    ASSERT_TRUE(FillEnvironmentCube(*settings, kGIEnvironmentResolution, cube.data()));
    const int want[6] = {1, 1, 0, 2, 1, 1}; // +X -X +Y -Y +Z -Z: the lit channel
    // Every texel of a face holds its colour.
    const int r = kGIEnvironmentResolution;
    for (int f = 0; f < 6; ++f)
        for (int i = 0; i < r * r; ++i)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(Texel(f, i % r, i / r)[c], c == want[f] ? 1.0f : 0.0f)
                    << "face " << f << " texel " << i << " channel " << c;
}

TEST_F(GIEnvironmentTest, CopiedFacesAreLinearScaledAndOtherFormatsIgnored)
{
    const int r = 2;
    std::vector<float> buffer(GIEnvironmentBufferSize(r) / 4, -1.0f);
    // ARGB bytes: alpha first.
    uint8_t argb[2 * 2 * 4] = {255, 255, 128, 0, 255, 255, 128, 0, 255, 255, 128, 0, 255, 255, 128, 0};
    // The braces hold the destination: buffer, resolution and intensity. The last argument is the
    // face to write. The source bytes read as alpha 255, red 255, green 128, blue 0, so green is
    // 128 / 255 = 0.502, which is 0.2158 in linear.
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
    // Face 0 is the target because no copy has written it yet, so a first float still at -1 shows
    // that the call had no effect.
    CopyFaceToEnvironment({buffer.data(), r, 1.0f}, ImageReference(r, r, r * 4, kTexFormatRGBA32, argb), 0);
    EXPECT_EQ(buffer[0], -1.0f) << "RGBA32 is not a capture format";
}

// Float faces (alpha first) are taken as they are when the project renders
// linear and made linear otherwise; the intensity scales by its linear value.
TEST_F(GIEnvironmentTest, FloatFacesAreMadeLinearOnlyInGammaSpace)
{
    const int r = 2;
    // Blue is above 1 to show that float input is not clamped. The alpha of 0.25 must not come
    // through, as every texel written has an alpha of 1.
    const float argb[4] = {0.25f, 0.5f, 0.75f, 2.0f};
    std::vector<float> image(size_t(r) * r * 4);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = argb[i % 4];
    // Gamma has to come first: once the linear colour space is provided, it stays until the slots
    // are cleared after the loop. The checks inside are EXPECTs, so a mismatch does not return
    // early and skip that clearing.
    for (const bool linear : {false, true})
    {
        if (linear)
            velto::test::ProvideLinearColorSpace();
        std::vector<float> buffer(GIEnvironmentBufferSize(r) / 4, -1.0f);
        CopyFaceToEnvironment({buffer.data(), r, 0.5f},
                              ImageReference(r, r, r * 16, kTexFormatARGBFloat, image.data()), 2);
        const float m = GammaToLinearSpace(0.5f);
        for (int texel = 0; texel < r * r; ++texel)
        {
            const float* t = buffer.data() + (2 * r * r + texel) * 4;
            // Red is 0.5 and m is about 0.214. In linear space the texel should hold 0.5 * 0.214 =
            // 0.107, in gamma space 0.214 * 0.214 = 0.046.
            for (int c = 0; c < 3; ++c)
                EXPECT_FLOAT_EQ(t[c], (linear ? argb[1 + c] : GammaToLinearSpace(argb[1 + c])) * m)
                    << (linear ? "linear" : "gamma") << " texel " << texel << " channel " << c;
            EXPECT_EQ(t[3], 1.0f);
        }
        EXPECT_EQ(buffer[0], -1.0f) << "other faces untouched";
    }
    velto::test::ClearColorSpaceSlots();
}

TEST_F(GIEnvironmentTest, EnvironmentHashFollowsTheAmbientAndIsZeroWhenDarkOrBaked)
{
    settings->SetAmbientMode(kAmbientFlat);
    settings->SetAmbientColors(ColorRGBA(0.5f, 0.5f, 0.5f, 1), ColorRGBA(0, 0, 0, 1), ColorRGBA(0, 0, 0, 1));
    settings->SetAmbientIntensity(1.0f);
    GISettings gi; // baked and realtime on, environment realtime
    const Hash128 h = GetEnvironmentHash(gi, settings);
    EXPECT_NE(h, Hash128());
    // Only green changes, from 0.5 to 0.6, and that must be enough to give another hash.
    settings->SetAmbientColors(ColorRGBA(0.5f, 0.6f, 0.5f, 1), ColorRGBA(0, 0, 0, 1), ColorRGBA(0, 0, 0, 1));
    EXPECT_NE(GetEnvironmentHash(gi, settings), h);
    settings->SetAmbientIntensity(0.0f);
    EXPECT_EQ(GetEnvironmentHash(gi, settings), Hash128()) << "no ambient";
    // Intensity goes back to 1 first, so that the zero hash expected next can come only from the
    // lighting mode.
    settings->SetAmbientIntensity(1.0f);
    gi.m_EnvironmentLightingMode = 1;
    EXPECT_EQ(GetEnvironmentHash(gi, settings), Hash128()) << "baked environment";
    // The lighting mode is still 1 here. Turning baked lightmaps off overrides it and the hash is
    // non-zero again.
    gi.m_EnableBakedLightmaps = false;
    EXPECT_NE(GetEnvironmentHash(gi, settings), Hash128()) << "nothing baked: always realtime";
}

namespace
{
// A sky coloured by direction (d / 2 + 1 / 2), drawn as the sphere.
const char* const kDirectionSky = R"(Shader "Test/DirectionSky" {
    SubShader {
        Cull Off
        ZWrite Off
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 v_Direction;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Direction = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
in highp vec3 v_Direction;
layout(location = 0) out lowp vec4 out_Color;
void main() { out_Color = vec4(normalize(v_Direction) * 0.5 + 0.5, 1.0); }
#endif
"
                }
            }
            Program "fp" {
                SubProgram "gles3 " {
                    "!!GLES3"
                }
            }
        }
    }
    Fallback Off
})";

// Six passes, one per side, pass p in the colour (p / 8, 1 - p / 8, 1).
std::string SixSidedSky()
{
    std::string text = "Shader \"Test/SixSidedSky\" {\n    SubShader {\n        Cull Off\n        ZWrite Off\n";
    // Red carries the pass number in eighths, so pass 3 writes (0.375, 0.625, 1). A reader can
    // tell from one texel which pass drew it, and the constant blue tells that a pass drew it at
    // all.
    for (int p = 0; p < 6; ++p)
        text += "        Pass {\n            Program \"vp\" {\n                SubProgram \"gles3 \" {\n"
                "                    Bind \"vertex\" Vertex\n                    \"!!GLES3#version 300 es\n"
                "#ifdef VERTEX\nuniform highp mat4 glstate_matrix_mvp;\nin highp vec4 in_POSITION0;\n"
                "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                "#ifdef FRAGMENT\nlayout(location = 0) out lowp vec4 out_Color;\nvoid main() { out_Color = vec4(" +
                std::to_string(p / 8.0f) + ", " + std::to_string(1.0f - p / 8.0f) +
                ", 1.0, 1.0); }\n#endif\n\"\n                }\n            }\n"
                "            Program \"fp\" {\n                SubProgram \"gles3 \" {\n"
                "                    \"!!GLES3\"\n                }\n            }\n        }\n";
    return text + "    }\n    Fallback Off\n}";
}

// Adds what drawing a sky needs: a GLES target, the temporary texture pool and a scene for the
// shader and material. A test calls UseSky before it fills the cube, since SetUp selects skybox
// ambient but sets no material.
class GISkyboxCaptureTest : public GIEnvironmentTest
{
protected:
    void SetUp() override
    {
        std::string why;
        target = camera_test::GLESTarget::Create(16, 16, &why);
        // Skipping returns before the base SetUp, so settings is still null. The test body does
        // not run but TearDown does, which is why TearDown checks the target first.
        if (target == nullptr)
            GTEST_SKIP() << why;
        // The pool outlives a single test: TearDown releases its textures but not the pool itself,
        // so a later test finds it and must not create it again.
        if (GetTemporaryRenderTexturePool() == nullptr)
            InitTemporaryRenderTexturePool();
        GIEnvironmentTest::SetUp();
        settings->SetAmbientMode(kAmbientSkybox);
    }
    void TearDown() override
    {
        if (target == nullptr)
            return;
        GIEnvironmentTest::TearDown();
        scene.reset();
        ReleaseAllTemporaryRenderTextures();
        // The target goes last, so that the settings, the scene's objects and the pooled textures
        // are all released while it still exists.
        target.reset();
    }
    void UseSky(const std::string& text)
    {
        Shader* shader = NewObject<Shader>();
        shader->Reset();
        shader->SetScript(EngineString(text.c_str()));
        scene->assets.push_back(shader);
        // The settings refer to the material by instance ID, so the scene has to stay alive for as
        // long as the sky is drawn.
        settings->SetSkyboxMaterial(scene->MakeMaterial(shader, ColorRGBA(1, 1, 1, 1))->GetInstanceID());
    }
    // The mean of the face's middle four texels.
    ColorRGBA Middle(int face) const
    {
        // The texels at m - 1 and m lie on either side of the face's centre. Averaging the four
        // cancels their small offsets from the face's axis.
        const int m = kGIEnvironmentResolution / 2;
        float sum[3] = {0, 0, 0};
        for (int y = m - 1; y <= m; ++y)
            for (int x = m - 1; x <= m; ++x)
                for (int c = 0; c < 3; ++c)
                    sum[c] += Texel(face, x, y)[c] / 4.0f;
        return ColorRGBA(sum[0], sum[1], sum[2], 1);
    }
    std::unique_ptr<camera_test::GLESTarget> target;
    std::unique_ptr<camera_test::SceneObjects> scene = std::make_unique<camera_test::SceneObjects>();
};
} // namespace

TEST_F(GISkyboxCaptureTest, EachFaceOfTheCubeSeesTheSkyInItsDirection)
{
    ASSERT_NE(Service<const GISkyboxDrawer>::Get(), nullptr) << "the render loops draw the sky";
    UseSky(kDirectionSky);
    ASSERT_TRUE(FillEnvironmentCube(*settings, kGIEnvironmentResolution, cube.data()));
    // Face order +X, -X, +Y, -Y, +Z, -Z: the face's axis reads 1 (or 0 for a
    // negative face), the other two the sky's middle grey, all made linear.
    const float mid = GammaToLinearSpace(0.5f);
    for (int face = 0; face < 6; ++face)
    {
        const ColorRGBA c = Middle(face);
        const float got[3] = {c.r, c.g, c.b};
        for (int axis = 0; axis < 3; ++axis)
        {
            // Dividing the face by 2 gives its axis, and even faces are the positive ones. Face 3
            // (-Y) thus expects 0 in green and about 0.214 in red and blue.
            const float want = axis != face / 2 ? mid : face % 2 == 0 ? 1.0f : 0.0f;
            EXPECT_NEAR(got[axis], want, 0.08f) << "face " << face << " axis " << axis;
        }
    }
    // Outside a frame the capture makes and ends its own; inside one it leaves
    // the caller's frame open.
    GfxDevice& device = GetGfxDevice();
    EXPECT_FALSE(device.IsInsideFrame());
    device.BeginFrame();
    ASSERT_TRUE(FillEnvironmentCube(*settings, kGIEnvironmentResolution, cube.data()));
    EXPECT_TRUE(device.IsInsideFrame());
    device.EndFrame();
    // A target the pool cannot give fails the capture and closes the frame
    // it began.
    EXPECT_FALSE(FillEnvironmentCube(*settings, 0, cube.data()));
    EXPECT_FALSE(device.IsInsideFrame());
    // The ambient intensity scales the capture (made linear as a colour is).
    settings->SetAmbientIntensity(0.5f);
    ASSERT_TRUE(FillEnvironmentCube(*settings, kGIEnvironmentResolution, cube.data()));
    EXPECT_NEAR(Middle(0).r, GammaToLinearSpace(0.5f), 0.03f);
}

// The sky is drawn with a main light of no colour along the sun's forward
// axis turned about (0, 0, -1); without a sun, straight down -z.
TEST_F(GISkyboxCaptureTest, TheSkyIsDrawnWithAColourlessMainLightAlongTheSun)
{
    UseSky(kDirectionSky);
    GfxDevice& device = GetGfxDevice();
    int position = -1, colour = -1;
    // The slots start at -1 and are used as array indices below, so a name that is not found must
    // stop the test here.
    ASSERT_TRUE(FindBuiltinVector("_WorldSpaceLightPos0", &position));
    ASSERT_TRUE(FindBuiltinVector("_LightColor0", &colour));
    auto light = [&](int slot) {
        const BuiltinVector& v = device.GetBuiltinParamValues().vectors[slot];
        return Vector4f(v.x, v.y, v.z, v.w);
    };
    Velto::GameObject& go = CreateGameObject("Sun", "Transform", "Light", nullptr);
    // Forward (+z) turned onto +x.
    go.GetTransform().SetRotation(FromToQuaternion(Vector3f(0, 0, 1), Vector3f(1, 0, 0)));
    const struct
    {
        InstanceID sun;
        // Without a sun the direction is the fixed default. With one, the light's forward axis is
        // +x, and the turn about z takes it to -x.
        Vector3f direction;
    } cases[] = {{0, Vector3f(0, 0, -1)}, {go.QueryComponent<Light>()->GetInstanceID(), Vector3f(-1, 0, 0)}};
    for (const auto& c : cases)
    {
        settings->SetSun(c.sun);
        // Both slots are overwritten with nines before each capture, so values left by the
        // previous one cannot satisfy the checks.
        device.GetBuiltinParamValues().vectors[position] = {9, 9, 9, 9};
        device.GetBuiltinParamValues().vectors[colour] = {9, 9, 9, 9};
        ASSERT_TRUE(FillEnvironmentCube(*settings, kGIEnvironmentResolution, cube.data()));
        const Vector4f p = light(position);
        EXPECT_LT(Magnitude(Vector3f(p.x, p.y, p.z) - c.direction), 1e-5f) << "sun " << c.sun;
        EXPECT_EQ(p.w, 0.0f) << "a direction";
        EXPECT_EQ(light(colour), Vector4f(0, 0, 0, 0));
    }
    // The settings drop the light's ID before its object is destroyed, so they do not keep the ID
    // of a light that is gone.
    settings->SetSun(0);
    DestroyGameObjectHierarchy(go);
}

TEST_F(GISkyboxCaptureTest, ASixSidedSkyFillsEveryFaceWithItsSide)
{
    UseSky(SixSidedSky());
    ASSERT_TRUE(FillEnvironmentCube(*settings, kGIEnvironmentResolution, cube.data()));
    // The sky's sides are front, back, left, right, up, down; the cube's
    // faces +X, -X, +Y, -Y, +Z, -Z see left, right, up, down, front, back.
    const int side[6] = {2, 3, 4, 5, 0, 1};
    for (int face = 0; face < 6; ++face)
    {
        // Face 0 (+X) sees side 2, whose red is 2 / 8 = 0.25, or about 0.051 in linear.
        const float want = GammaToLinearSpace(side[face] / 8.0f);
        int covered = 0;
        for (int y = 0; y < kGIEnvironmentResolution; ++y)
            for (int x = 0; x < kGIEnvironmentResolution; ++x)
                covered += std::abs(Texel(face, x, y)[0] - want) < 0.01f && Texel(face, x, y)[2] > 0.99f;
        EXPECT_EQ(covered, kGIEnvironmentResolution * kGIEnvironmentResolution) << "face " << face;
    }
}
