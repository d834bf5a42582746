// The global fog on the effect stage: its golden picture, fog that thickens
// with depth and leaves the far plane alone when asked, the pass each fog
// choice draws, the height and scene-fog values the shader gets, and the
// copy when both kinds of fog are off.
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "managed/game-support/image-effects/EffectProperties.h"
#include "managed/game-support/image-effects/GlobalFog.h"
#include "tests/managed/game-support/image-effects/DepthEffectTestSupport.h"
#include "tests/support/ScopedInternalCall.h"
#include "tests/support/ScopedLogCapture.h"

#include <cmath>
#include <string>

namespace effecttest
{
namespace
{
namespace VE = VeltoEngine;
using namespace ImageEffects;
using velto::test::ScopedLogCapture;

// Two routes drive the effect here. Picture tests go through Render and read pixels, while value
// tests call OnRenderImage directly on a small Images pair and then read what was left in
// fogMaterial. Both start from the linear fog that SetUp puts in the scene settings, so a test
// that needs another range must set it before it draws.
class GlobalFog : public DepthEffectTest
{
protected:
    // Linear scene fog from 4 to 20 units in a pale grey, drawn by the
    // effect alone (the scene's own shaders draw no fog).
    void SetUp() override
    {
        DepthEffectTest::SetUp();
        // When the base set-up leaves no target, the scene settings stay untouched.
        if (target == nullptr)
            return;
        ::RenderSettings& s = SceneSettings();
        s.SetFogMode(kFogLinear);
        s.SetLinearFog(4.0f, 20.0f);
        s.SetFogColor(ColorRGBA(0.8f, 0.8f, 0.8f, 1.0f));
    }
    // Measures how far a pixel is from the full fog colour, so a smaller result means thicker fog.
    // The 204 is 0.8 * 255 and has to follow the colour given in SetUp.
    static int FogDistance(Color32 c) { return Difference(c, Color32(204, 204, 204, 255)); }
    Color32 Background(const std::vector<uint8_t>& picture) const
    {
        return At(picture, SceneLayout::kBackgroundX, SceneLayout::kBackgroundY);
    }
    // Only the height varies. The camera position expected from the shader repeats the fixed x of
    // 0 and z of -10.
    void PlaceCamera(float y) { CameraObject().GetTransform().SetPosition(Vector3f(0, y, -10)); }
};

TEST_F(GlobalFog, MatchesItsGoldenPicture)
{
    GlobalFogEffect* fx = AddEffect<GlobalFogEffect>();
    ASSERT_NE(fx, nullptr);
    // This range and the two height values below shape the stored picture, so changing any of them
    // calls for a new one.
    SceneSettings().SetLinearFog(8.0f, 26.0f);
    fx->fogTopY = -3.0f;
    fx->heightFogDensity = 0.5f;
    ExpectMatchesGolden("effect_global_fog");
}

TEST_F(GlobalFog, DistanceFogThickensWithDepthAndSkipsTheFarPlaneOnlyWhenAsked)
{
    MonoBehaviour* native = nullptr;
    GlobalFogEffect* fx = AddEffect<GlobalFogEffect>(native);
    ASSERT_NE(fx, nullptr);
    // With height fog off, any shift towards the fog colour comes from distance alone.
    fx->applyHeightFog = false;
    // Switching the component off gives a baseline of the same scene without the effect. It must
    // be on again before the second render, or both pictures would be the same.
    native->SetEnabled(false);
    const std::vector<uint8_t> plain = Render(1);
    native->SetEnabled(true);
    const std::vector<uint8_t> fogged = Render(2);

    const Color32 nearCube = At(fogged, SceneLayout::kNearCubeX, SceneLayout::kNearCubeY);
    const Color32 farCube = At(fogged, SceneLayout::kFarCubeX, SceneLayout::kFarCubeY);
    EXPECT_LT(FogDistance(nearCube), FogDistance(At(plain, SceneLayout::kNearCubeX, SceneLayout::kNearCubeY)));
    EXPECT_LT(FogDistance(farCube), FogDistance(nearCube)) << "the farther cube is deeper in the fog";
    // The lower bound keeps the comparison above meaningful: a cube already at the full fog colour
    // would still count as deeper in the fog, but would no longer show a gradual increase.
    EXPECT_GT(FogDistance(farCube), 8) << "yet not fully fogged before the fog's end";
    EXPECT_LE(Difference(Background(fogged), Background(plain)), 2) << "the far plane is skipped";

    // Only this switch changes, so the background goes from matching the plain picture to lying
    // within 3 of the fog colour.
    fx->skipFarDepth = false;
    EXPECT_LE(FogDistance(Background(Render(1))), 3) << "the far plane lies past the fog's end";
}

// A three-pass shader whose pass p paints red 50 (p + 1).
TEST_F(GlobalFog, EachChoiceOfFogDrawsItsPassAndNeitherCopiesTheImage)
{
    GlobalFogEffect* fx = AddEffect<GlobalFogEffect>();
    ASSERT_NE(fx, nullptr);
    fx->fogShader = ShaderFromText(ImageShaderText({{"out_Color = vec4(50.0 / 255.0, 0.0, 0.0, 1.0);"},
                                                    {"out_Color = vec4(100.0 / 255.0, 0.0, 0.0, 1.0);"},
                                                    {"out_Color = vec4(150.0 / 255.0, 0.0, 0.0, 1.0);"}}));
    struct Case
    {
        bool distance, height;
        int red; // at the background pixel
    };
    // Both kinds together use pass 0 (red 50), distance alone pass 1 (100) and height alone pass 2
    // (150). The order of the passes in the shader is therefore part of the contract with the
    // effect.
    const Case cases[] = {{true, true, 50}, {true, false, 100}, {false, true, 150}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.distance) + " " + std::to_string(c.height));
        fx->applyDistanceFog = c.distance;
        fx->applyHeightFog = c.height;
        // One pixel is enough, because each of these passes paints a single colour whatever its
        // input.
        const Color32 got = At(Render(1), SceneLayout::kBackgroundX, SceneLayout::kBackgroundY);
        EXPECT_NEAR(got.r, c.red, 2);
        EXPECT_EQ(got.g, 0);
    }
    // With neither kind on, the scene's own red has to survive. Any of the three passes would have
    // replaced it with a red of 150 or less.
    fx->applyDistanceFog = fx->applyHeightFog = false;
    EXPECT_TRUE(RedAsDrawn(At(Render(1), SceneLayout::kRedX, SceneLayout::kRedY)));
}

TEST_F(GlobalFog, TheHeightVectorTellsOnWhichSideOfTheFogTopTheCameraIs)
{
    GlobalFogEffect* fx = AddEffect<GlobalFogEffect>();
    ASSERT_NE(fx, nullptr);
    fx->heightFogDensity = 3.0f;
    struct Case
    {
        float cameraY, fogTopY;
        float below;
    };
    // A camera at 0 under a top of 1 gives (1, -1, 1, 1.5), and a camera at 2 gives (1, 1, 0,
    // 1.5). The last row fixes the boundary: a camera exactly at the top counts as below. The
    // fourth component is half the density, 3 / 2.
    const Case cases[] = {{0.0f, 1.0f, 1.0f}, {2.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.cameraY));
        // The camera and the fog top must both be in place before OnRenderImage, since the vectors
        // read afterwards come from that call.
        PlaceCamera(c.cameraY);
        fx->fogTopY = c.fogTopY;
        Images images(32, 32);
        fx->OnRenderImage(images.source, images.destination);
        EXPECT_EQ(VectorOf(fx->fogMaterial, EffectProperties::HeightParams()),
                  ColorRGBA(c.fogTopY, c.cameraY - c.fogTopY, c.below, 1.5f));
        EXPECT_EQ(VectorOf(fx->fogMaterial, EffectProperties::CameraPosition()), ColorRGBA(0, c.cameraY, -10, 0));
    }
}

TEST_F(GlobalFog, TheSceneFogReachesTheShaderWithGuardedLinearTermsAndAClampedStartOffset)
{
    GlobalFogEffect* fx = AddEffect<GlobalFogEffect>();
    ASSERT_NE(fx, nullptr);
    struct Case
    {
        int mode;
        float start, end, offset;
        bool skipFar, radial;
        ColorRGBA scene, distance;
    };
    // Both terms scale with the density of 0.5 that the loop sets. They are expected in every row,
    // linear mode included.
    const float k2 = 1.2011224f * 0.5f, k1 = 1.442695f * 0.5f;
    // For 4 to 20 the range is 16, so the linear terms are -0.0625 and 1.25: depth 4 gives -0.25 +
    // 1.25 = 1, no fog, and depth 20 gives 0, full fog. Equal ends and the exponential modes give
    // zeros instead of a division. In the distance vector, x is the negated start offset, so 2
    // becomes -2 while -3 is clamped to 0, and y is 1 when the far plane is skipped and 2 when it
    // is not.
    const Case cases[] = {
        {kFogLinear, 4, 20, 0, true, false, {k2, k1, -1.0f / 16, 20.0f / 16}, {0, 1, 0, 0}},
        {kFogLinear, 6, 6, 2, false, true, {k2, k1, 0, 0}, {-2, 2, 0, 0}},
        // A linear range of at most 0.0001 counts as none; just above, it is inverted.
        {kFogLinear, 0, 8e-5f, 0, true, false, {k2, k1, 0, 0}, {0, 1, 0, 0}},
        {kFogLinear, 0, 2e-4f, 0, true, false, {k2, k1, -(1.0f / 2e-4f), 2e-4f * (1.0f / 2e-4f)}, {0, 1, 0, 0}},
        {kFogExp, 4, 20, -3, true, false, {k2, k1, 0, 0}, {0, 1, 0, 0}},
        {kFogExp2, 1, 9, 0, true, true, {k2, k1, 0, 0}, {0, 1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.start) + " " + std::to_string(c.offset));
        ::RenderSettings& s = SceneSettings();
        s.SetFogMode(c.mode);
        s.SetFogDensity(0.5f);
        s.SetLinearFog(c.start, c.end);
        fx->fogStartOffset = c.offset;
        fx->skipFarDepth = c.skipFar;
        fx->radialFogDistance = c.radial;
        Images images(32, 32);
        fx->OnRenderImage(images.source, images.destination);
        const ColorRGBA scene = VectorOf(fx->fogMaterial, EffectProperties::SceneFogParams());
        // The inverted range is rounded, so these components are compared with a tolerance of a
        // few float steps instead of exactly.
        EXPECT_FLOAT_EQ(scene.r, c.scene.r);
        EXPECT_FLOAT_EQ(scene.g, c.scene.g);
        EXPECT_FLOAT_EQ(scene.b, c.scene.b);
        EXPECT_FLOAT_EQ(scene.a, c.scene.a);
        EXPECT_EQ(VectorOf(fx->fogMaterial, EffectProperties::DistanceParams()), c.distance);
        EXPECT_EQ(VectorOf(fx->fogMaterial, EffectProperties::SceneFogMode()),
                  ColorRGBA(float(c.mode), c.radial ? 1.0f : 0.0f, 0, 0));
    }
}

// The fog's quad: each corner's texture coordinate with the row of the
// corner matrix it stands for as its z (top left 0 at (0, 1), top right 1,
// bottom right 2, bottom left 3 at (0, 0)).
std::vector<std::string> gQuad;

// The replacement calls are plain functions and can carry no state of their own, hence the shared
// gQuad. Casting x and y to int suits only whole-number corners; z keeps its decimals, so 3 is
// recorded as 3.000000.
void RecordVertex(float x, float y, float z)
{
    gQuad.push_back("v " + std::to_string(int(x)) + " " + std::to_string(int(y)) + " " + std::to_string(z));
}

// The unit is part of the entry, so a coordinate sent to another texture unit fails the
// comparison.
void RecordTexCoord(int32_t unit, float x, float y)
{
    gQuad.push_back("t" + std::to_string(unit) + " " + std::to_string(int(x)) + " " + std::to_string(int(y)));
}

// The corner matrix: rows top left, top right, bottom right, bottom left,
// each the direction to that corner of the near plane stretched to the far
// distance, far * (forward -/+ t * aspect * right +/- t * up) with t the
// tangent of half the field of view. The camera turned, so that every axis
// of the world is mixed in.
TEST_F(GlobalFog, TheCornerMatrixHoldsTheFrustumsCornersAtTheFarDistance)
{
    GlobalFogEffect* fx = AddEffect<GlobalFogEffect>();
    ASSERT_NE(fx, nullptr);
    Camera& camera = GetCamera();
    camera.SetFieldOfView(60.0f);
    camera.SetNear(0.5f);
    camera.SetFar(20.0f);
    Transform& transform = CameraObject().GetTransform();
    // The four numbers have a squared length of 0.9, so they must be normalized to make a pure
    // rotation.
    transform.SetRotation(Normalize(Quaternionf(0.2f, 0.6f, -0.1f, 0.7f)));
    Render(1);
    Images images(32, 32);
    fx->OnRenderImage(images.source, images.destination);

    // Half of the 60 degree field of view, in radians, gives t of about 0.577.
    const float t = std::tan(30.0f * 0.017453292f), aspect = camera.GetAspect();
    const Vector3f right = transform.TransformDirection(Vector3f(1, 0, 0)) * (t * aspect);
    const Vector3f up = transform.TransformDirection(Vector3f(0, 1, 0)) * t;
    const Vector3f forward = transform.TransformDirection(Vector3f(0, 0, 1));
    // Each corner lies one unit along forward, so multiplying by the far distance of 20 puts it on
    // the far plane. The near distance of 0.5 cancels out and appears nowhere in the expected
    // values.
    const Vector3f corners[4] = {forward - right + up, forward + right + up, forward + right - up,
                                 forward - right - up};
    auto* material = dynamic_instanceid_cast<::Material>(NativeOf(fx->fogMaterial));
    ASSERT_NE(material, nullptr);
    const ShaderPropertySheet* sheet = material->GetPropertySheet();
    ASSERT_NE(sheet, nullptr);
    const float* m = sheet->FindMatrix(EffectProperties::FrustumCorners());
    ASSERT_NE(m, nullptr);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            const float expected = column < 3 ? corners[row][column] * 20.0f : 0.0f;
            // The matrix is stored column by column, so row 2, column 1 is m[6]. The fourth column
            // is expected to be zero.
            EXPECT_NEAR(m[column * 4 + row], expected, 1e-3f) << "row " << row << ", column " << column;
        }
}

TEST_F(GlobalFog, TheQuadNumbersItsCornersByTheRowsOfTheCornerMatrix)
{
    GlobalFogEffect* fx = AddEffect<GlobalFogEffect>();
    ASSERT_NE(fx, nullptr);
    Render(1);
    // Cleared after the ordinary render, so that the list holds only the calls made inside the
    // block below.
    gQuad.clear();
    {
        velto::test::ScopedInternalCall vertex("VeltoEngine.GL::Vertex3", &RecordVertex);
        velto::test::ScopedInternalCall texCoord("VeltoEngine.GL::MultiTexCoord2", &RecordTexCoord);
        Images images(64, 48);
        fx->OnRenderImage(images.source, images.destination);
    }
    // The order matters as much as the values. A vertex takes the texture coordinate current when
    // it is issued, so each coordinate has to come before its vertex, going round from the bottom
    // left.
    const std::vector<std::string> expected = {
        "t0 0 0", "v 0 0 " + std::to_string(3.0f), "t0 1 0", "v 1 0 " + std::to_string(2.0f),
        "t0 1 1", "v 1 1 " + std::to_string(1.0f), "t0 0 1", "v 0 1 " + std::to_string(0.0f)};
    EXPECT_EQ(gQuad, expected);
}

TEST_F(GlobalFog, WithBothKindsOffTheImageIsCopiedAndNoFogValueIsSet)
{
    GlobalFogEffect* fx = AddEffect<GlobalFogEffect>();
    ASSERT_NE(fx, nullptr);
    // Set before the effect has handled any image: values from an earlier fogged call could remain
    // in the material and hide what this call does.
    fx->applyDistanceFog = fx->applyHeightFog = false;
    Images images(32, 32);
    fx->OnRenderImage(images.source, images.destination);
    // The material is expected to exist even when the image is only copied, and the two reads
    // below depend on it. Had the scene fog been sent, its linear terms would be -0.0625 and 1.25
    // instead of zeros.
    ASSERT_TRUE(fx->fogMaterial);
    EXPECT_EQ(VectorOf(fx->fogMaterial, EffectProperties::HeightParams()), ColorRGBA(0, 0, 0, 0));
    EXPECT_EQ(VectorOf(fx->fogMaterial, EffectProperties::SceneFogParams()), ColorRGBA(0, 0, 0, 0));
}

TEST_F(GlobalFog, AFrameGivesBackItsTemporariesAndAllocatesNothing)
{
    ASSERT_NE(AddEffect<GlobalFogEffect>(), nullptr);
    // Opened once the effect is in place, so that messages from adding it are not counted against
    // the frame.
    ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
    const FrameCost cost = MeasureFrame();
    EXPECT_EQ(cost.temporariesLeft, 0);
    EXPECT_EQ(cost.temporariesKept, 0u);
    EXPECT_EQ(cost.managedBytes, 0);
    EXPECT_EQ(log.Entries().size(), 0u) << log.ConsoleText();
}

TEST_F(GlobalFog, WithoutItsShaderTheImagePassesThroughWithOneLine)
{
    // An empty shader table leaves the effect nothing to find, yet adding the component must still
    // succeed.
    const std::vector<databuild::ImageEffectShaderRow> none;
    ASSERT_NE(AddEffect<GlobalFogEffect>(none), nullptr);
    ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
    EXPECT_TRUE(RedAsDrawn(At(Render(3), SceneLayout::kRedX, SceneLayout::kRedY)));
    // The count is exact, so a repeated message fails the test just as a missing one does.
    EXPECT_EQ(log.Count("Missing shader in"), 1u) << log.ConsoleText();
}
} // namespace
} // namespace effecttest
