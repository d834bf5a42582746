// The camera motion blur on the effect stage: a captured frame after the
// camera moved shows the motion, a still camera shows none, a pause does not
// blur, the velocity buffer's and tiles' sizes (a velocity divisor of 0 is
// taken as 1), the stored radius limits, frames that keep no temporary, and
// the exclusion camera made only for excluded layers.
#include "Runtime/camera/Camera.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Texture.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/TimeManager.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "core/math/Matrix4x4.h"
#include "managed/game-support/image-effects/CameraMotionBlur.h"
#include "managed/game-support/image-effects/EffectProperties.h"
#include "tests/camera/GoldenPictures.h"
#include "tests/managed/game-support/image-effects/DepthEffectTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace effecttest
{
namespace
{
namespace VE = VeltoEngine;
using namespace ImageEffects;
using velto::test::ScopedLogCapture;

class MotionBlur : public DepthEffectTest
{
protected:
    std::pair<int, int> SizeOf(VE::Material* material, int32_t property)
    {
        auto* native = dynamic_instanceid_cast<::Material>(NativeOf(material));
        const ::Texture* t = native != nullptr ? native->GetTexture(property) : nullptr;
        return t != nullptr ? std::make_pair(t->GetDataWidth(), t->GetDataHeight()) : std::make_pair(0, 0);
    }
    void MoveCamera(float x) { CameraObject().GetTransform().SetPosition(Vector3f(x, 0, -10)); }
    // The largest channel difference over the picture.
    int MostDifferent(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        int most = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            most = std::max(most, std::abs(int(a[i]) - int(b[i])));
        return most;
    }
};

TEST_F(MotionBlur, ACapturedFrameAfterTheCameraMovedShowsTheMotion)
{
    CameraMotionBlurEffect* fx = AddEffect<CameraMotionBlurEffect>();
    ASSERT_NE(fx, nullptr);
    fx->velocityScale = 1.0f;
    Render(1);
    MoveCamera(0.4f);
    camera_test::ExpectMatchesGolden(Render(1), kWidth, kHeight, "effect_camera_motion_blur");
}

// The blur needs HDR textures as well as depth: a device without the
// half-float format switches it off with the one unsupported-platform
// warning.
TEST_F(MotionBlur, WithoutHdrTexturesItSwitchesOffWithOneWarning)
{
    MonoBehaviour* native = nullptr;
    ASSERT_NE(AddEffect<CameraMotionBlurEffect>(native), nullptr);
    ExpectOffWithOneWarningWithoutHDR(*native);
}

// The camera it measures is found on its own game object only when none is
// set: one given before its first frame is kept.
TEST_F(MotionBlur, ACameraGivenBeforeTheFirstFrameIsKept)
{
    CameraMotionBlurEffect* fx = AddEffect<CameraMotionBlurEffect>();
    ASSERT_NE(fx, nullptr);
    auto* other = VE::New<VE::GameObject, &VE::GameObject::CtorWithName>(ambrel::NewString("Other camera"));
    ASSERT_NE(other->AddComponent(ambrel::GetSystemType(ambrel::FindClassInAnyImage("VeltoEngine", "Camera"))),
              nullptr);
    VE::Camera* given = other->GetComponent<VE::Camera>();
    ASSERT_NE(given, nullptr);
    fx->camera = given;
    Render(1);
    EXPECT_EQ(fx->camera.Get(), given);
    VE::EngineObject::DestroyImmediate(other, false);
}

TEST_F(MotionBlur, AStillCameraBlursNothingAndAPauseStartsAfresh)
{
    MonoBehaviour* native = nullptr;
    CameraMotionBlurEffect* fx = AddEffect<CameraMotionBlurEffect>(native);
    ASSERT_NE(fx, nullptr);
    fx->velocityScale = 1.0f;
    native->SetEnabled(false);
    const std::vector<uint8_t> plain = Render(1);
    MoveCamera(0.6f);
    const std::vector<uint8_t> plainMoved = Render(1);
    MoveCamera(0.0f);
    native->SetEnabled(true);
    EXPECT_LE(MostDifferent(Render(2), plain), 3) << "no motion, no blur";

    // Moved while switched off: the first frame back remembers first.
    CameraObject().Deactivate(Velto::kNormalDeactivate);
    MoveCamera(0.6f);
    CameraObject().Activate();
    EXPECT_LE(MostDifferent(Render(1), plainMoved), 3);
    MoveCamera(0.0f);
    EXPECT_GT(MostDifferent(Render(1), plain), 40) << "a move between two frames blurs";
}

// Start remembers its view but leaves the effect counted inactive, so the
// first frame remembers again: a camera moved in between blurs nothing.
TEST_F(MotionBlur, ACameraMovedBetweenStartAndTheFirstFrameBlursNothing)
{
    const std::vector<uint8_t> plain = Render(1);
    MoveCamera(0.6f);
    const std::vector<uint8_t> plainMoved = Render(1);
    MoveCamera(0.0f);
    CameraMotionBlurEffect* fx = AddEffect<CameraMotionBlurEffect>();
    ASSERT_NE(fx, nullptr);
    fx->velocityScale = 1.0f;
    RunDelayedCalls();
    EXPECT_FALSE(fx->wasActive);
    MoveCamera(0.6f);
    EXPECT_LE(MostDifferent(Render(1), plainMoved), 3);
    MoveCamera(0.0f);
    EXPECT_GT(MostDifferent(Render(1), plain), 40) << "a move between two frames blurs";
}

TEST_F(MotionBlur, TheVelocityBufferAndTilesFollowTheDivisorAndTheRadius)
{
    CameraMotionBlurEffect* fx = AddEffect<CameraMotionBlurEffect>();
    ASSERT_NE(fx, nullptr);
    Render(1);
    struct Case
    {
        int width, height, downsample;
        float maxVelocity;
        std::pair<int, int> velocity, tiles;
        float k;
    };
    const Case cases[] = {
        {1920, 1080, 1, 8.0f, {1920, 1080}, {240, 135}, 8.0f},
        {64, 48, 0, 8.0f, {64, 48}, {8, 6}, 8.0f}, // a divisor of 0 counts as 1
        {64, 48, 3, 4.0f, {22, 16}, {6, 4}, 3.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.downsample));
        fx->velocityDownsample = c.downsample;
        fx->maxVelocity = c.maxVelocity;
        Images images(c.width, c.height);
        const size_t before = TemporariesInUse();
        fx->OnRenderImage(images.source, images.destination);
        EXPECT_EQ(TemporariesInUse(), before);
        EXPECT_EQ(fx->velocityDownsample, c.downsample);
        EXPECT_EQ(SizeOf(fx->motionBlurMaterial, EffectProperties::VelocityTex()), c.velocity);
        EXPECT_EQ(SizeOf(fx->motionBlurMaterial, EffectProperties::TileMaxTex()), c.tiles);
        EXPECT_EQ(FloatOf(fx->motionBlurMaterial, EffectProperties::TileSize()), c.k);
        EXPECT_EQ(FloatOf(fx->motionBlurMaterial, EffectProperties::TileRadius()), c.k);
    }
}

TEST_F(MotionBlur, TheRadiusIsStoredAtLeastTwoAndAtMostTheLimitForTheTiledFilters)
{
    CameraMotionBlurEffect* fx = AddEffect<CameraMotionBlurEffect>();
    ASSERT_NE(fx, nullptr);
    Render(1);
    struct Case
    {
        MotionBlurFilter filter;
        float set, stored;
    };
    const Case cases[] = {{MotionBlurFilter::Reconstruction, 1.0f, 2.0f},
                          {MotionBlurFilter::Reconstruction, 40.0f, 10.0f},
                          {MotionBlurFilter::ReconstructionDisc, 12.0f, 10.0f},
                          {MotionBlurFilter::LocalBlur, 40.0f, 40.0f},
                          {MotionBlurFilter::CameraMotion, 0.5f, 2.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(int(c.filter)) + " " + std::to_string(c.set));
        fx->blurFilter = c.filter;
        fx->maxVelocity = c.set;
        Images images(64, 48);
        fx->OnRenderImage(images.source, images.destination);
        EXPECT_EQ(fx->maxVelocity, c.stored);
    }
}

// The filter is stored as its number: 0 blurs along the camera's motion, 1
// along each pixel's velocity, 2 and 3 (without compute) reconstruct from
// the tiles, 4 reconstructs with disc weights. A shader whose pass p paints
// (p + 1) * 20 in red shows which pass drew the image.
TEST_F(MotionBlur, EachStoredFilterNumberDrawsWithItsOwnPass)
{
    CameraMotionBlurEffect* fx = AddEffect<CameraMotionBlurEffect>();
    ASSERT_NE(fx, nullptr);
    std::vector<PassText> passes;
    for (int p = 0; p < 8; ++p)
        passes.push_back({"out_Color = vec4(" + std::to_string((p + 1) * 20) + ".0 / 255.0, 0.0, 0.0, 1.0);"});
    fx->motionBlurShader = ShaderFromText(ImageShaderText(passes));
    Render(1);
    ASSERT_FALSE(fx->computeSupported);
    const struct
    {
        int32_t stored;
        int pass;
    } cases[] = {{0, 6}, {1, 5}, {2, 4}, {3, 4}, {4, 7}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        fx->blurFilter = static_cast<MotionBlurFilter>(c.stored);
        Images images(64, 48);
        fx->OnRenderImage(images.source, images.destination);
        EXPECT_NEAR(ReadBack(images.destination)[0], (c.pass + 1) * 20, 1);
    }
}

// The draws of each filter on the main shader: the tiled ones reduce the
// velocities to tile maxima (pass 2) and neighbourhood maxima (pass 3)
// before their blur; the others blur at once. Every filter but the camera
// movement's draws the velocities first (pass 0).
TEST_F(MotionBlur, TheTiledFiltersReduceTheVelocitiesToTilesAndNeighbourhoodsFirst)
{
    CameraMotionBlurEffect* fx = AddEffect<CameraMotionBlurEffect>();
    ASSERT_NE(fx, nullptr);
    Render(1);
    ASSERT_FALSE(fx->computeSupported);
    const struct
    {
        int32_t stored;
        std::vector<std::string> passes;
    } cases[] = {{0, {"main 6"}},
                 {1, {"main 0", "main 5"}},
                 {2, {"main 0", "main 2", "main 3", "main 4"}},
                 {3, {"main 0", "main 2", "main 3", "main 4"}},
                 {4, {"main 0", "main 2", "main 3", "main 7"}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        fx->blurFilter = static_cast<MotionBlurFilter>(c.stored);
        Images images(64, 48);
        RecordedDraws draws;
        gNames = {{fx->motionBlurMaterial.Get(), "main"}};
        fx->OnRenderImage(images.source, images.destination);
        gNames.clear();
        EXPECT_EQ(gPasses, c.passes);
    }
}

// The tiled filter compares depths softly over depthSoftness, never less
// than 0.00025.
TEST_F(MotionBlur, TheSoftDepthDistanceIsTheSoftnessButAtLeastItsFloor)
{
    CameraMotionBlurEffect* fx = AddEffect<CameraMotionBlurEffect>();
    ASSERT_NE(fx, nullptr);
    fx->blurFilter = MotionBlurFilter::Reconstruction;
    for (const float softness : {0.005f, 0.0001f})
    {
        fx->depthSoftness = softness;
        Render(1);
        EXPECT_FLOAT_EQ(FloatOf(fx->motionBlurMaterial, EffectProperties::SoftZDistance()),
                        std::max(0.00025f, softness))
            << softness;
    }
}

TEST_F(MotionBlur, EveryFilterFrameGivesBackItsTemporariesAndAllocatesNothing)
{
    MonoBehaviour* native = nullptr;
    CameraMotionBlurEffect* fx = AddEffect<CameraMotionBlurEffect>(native);
    ASSERT_NE(fx, nullptr);
    for (int filter = 0; filter <= 5; ++filter)
    {
        SCOPED_TRACE(filter);
        fx->blurFilter = static_cast<MotionBlurFilter>(std::min(filter, 4));
        fx->showVelocity = filter == 5;
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        const FrameCost cost = MeasureFrame();
        EXPECT_EQ(cost.temporariesLeft, 0);
        EXPECT_EQ(cost.temporariesKept, 0u);
        EXPECT_EQ(cost.managedBytes, 0);
        EXPECT_TRUE(native->GetEnabled());
        EXPECT_EQ(log.Entries().size(), 0u) << log.ConsoleText();
    }
}

// The view is remembered once per engine frame (by its count): frames drawn
// again within one engine frame keep measuring from the view remembered
// before, and the frame after the next count measures from the last one.
TEST_F(MotionBlur, TheViewIsRememberedOncePerEngineFrame)
{
    MonoBehaviour* native = nullptr;
    CameraMotionBlurEffect* fx = AddEffect<CameraMotionBlurEffect>(native);
    ASSERT_NE(fx, nullptr);
    fx->velocityScale = 1.0f;
    native->SetEnabled(false);
    MoveCamera(0.6f);
    const std::vector<uint8_t> plainMoved = Render(1);
    MoveCamera(0.0f);
    native->SetEnabled(true);
    Render(2);
    TimeManager& time = GetTimeManager();
    time.SetFrameCount(time.GetFrameCount() + 1);
    Render(1);
    MoveCamera(0.6f);
    EXPECT_GT(MostDifferent(Render(1), plainMoved), 40) << "moved since the frame remembered";
    EXPECT_GT(MostDifferent(Render(1), plainMoved), 40) << "the same engine frame remembers nothing more";
    time.SetFrameCount(time.GetFrameCount() + 1);
    EXPECT_GT(MostDifferent(Render(1), plainMoved), 40) << "a new engine frame measures first";
    time.SetFrameCount(time.GetFrameCount() + 1);
    EXPECT_LE(MostDifferent(Render(1), plainMoved), 3) << "then remembers: still since";
}

// Disabled, the effect destroys its material at once and forgets it;
// enabled again, the next frame makes a new one.
TEST_F(MotionBlur, DisabledItDestroysItsMaterialAtOnceAndForgetsIt)
{
    MonoBehaviour* native = nullptr;
    CameraMotionBlurEffect* fx = AddEffect<CameraMotionBlurEffect>(native);
    ASSERT_NE(fx, nullptr);
    Render(1);
    ASSERT_TRUE(fx->motionBlurMaterial);
    const InstanceID id = fx->motionBlurMaterial->m_InstanceID;
    native->SetEnabled(false);
    EXPECT_EQ(::Object::IDToPointer(id), nullptr);
    EXPECT_FALSE(fx->motionBlurMaterial);
    EXPECT_FALSE(fx->computeMotionBlurMaterial);
    native->SetEnabled(true);
    Render(1);
    ASSERT_TRUE(fx->motionBlurMaterial);
    EXPECT_NE(fx->motionBlurMaterial->m_InstanceID, id);
}

TEST_F(MotionBlur, OnlyExcludedLayersMakeTheHiddenExclusionCamera)
{
    MonoBehaviour* native = nullptr;
    CameraMotionBlurEffect* fx = AddEffect<CameraMotionBlurEffect>(native);
    ASSERT_NE(fx, nullptr);
    Render(2);
    EXPECT_FALSE(fx->excludeCameraObject);
    fx->excludeLayers = VE::LayerMask{1 << 4};
    Render(1);
    ASSERT_TRUE(fx->excludeCameraObject);
    auto* go = static_cast<Velto::GameObject*>(NativeOf(fx->excludeCameraObject));
    ASSERT_NE(go, nullptr);
    Camera* exclude = go->QueryComponent<Camera>();
    ASSERT_NE(exclude, nullptr);
    EXPECT_FALSE(exclude->GetEnabled());
    EXPECT_EQ(exclude->GetCullingMask(), 1 << 4);
    EXPECT_EQ(exclude->GetClearFlags(), 4u) << "clears nothing: the velocities drawn stay";
    const int32_t id = fx->excludeCameraObject->m_InstanceID;
    Render(1);
    EXPECT_EQ(fx->excludeCameraObject->m_InstanceID, id) << "made once";
    native->SetEnabled(false);
    EXPECT_EQ(::Object::IDToPointer(id), nullptr);
}
} // namespace
} // namespace effecttest

namespace effecttest
{
namespace
{
// The camera-movement filter's blur direction on a 64-wide image, for a
// camera at (0, 0, -10) looking along z with fov 60: the turn of its up and
// forward vectors since the last frame in degrees / fov x (W x 0.75), and
// the eased-in movement x (W x 0.5) on top; a preview fakes the motion.
TEST_F(MotionBlur, TheCameraMovementFilterBlursAlongTheTurnAndTheMovementSinceTheLastFrame)
{
    CameraMotionBlurEffect* fx = AddEffect<CameraMotionBlurEffect>();
    ASSERT_NE(fx, nullptr);
    fx->blurFilter = MotionBlurFilter::CameraMotion;
    Render(1);
    ASSERT_FLOAT_EQ(GetCamera().GetFieldOfView(), 60.0f);
    const float rad = 3.14159265f / 180.0f;
    struct Case
    {
        const char* what;
        float pitchDegrees, yawDegrees, previousZ, rotationScale, translationScale;
        bool preview;
        float x, y, z, w;
    };
    const Case cases[] = {
        // 10 / 60 x 48 = 8 and 6 / 60 x 48 = 4.8; looking level, no z part.
        {"a turn", 10, 6, -10, 1, 0, false, 8, 4.8f, 0, 0},
        {"a turn, half scale", 10, 6, -10, 0.5f, 0, false, 4, 2.4f, 0, 0},
        // From z -20 eased three quarters of the way: moved back 2.5 along
        // forward: 0.5 x -2.5 x 32.
        {"a move backwards", 0, 0, -20, 1, 0.5f, false, 0, 0, 0, -40},
        {"a move the scale ignores", 0, 0, -20, 1, 0, false, 0, 0, 0, 0},
        // (motion y, motion x, 0, motion z) x 0.5 x fov.
        {"a preview", 10, 6, -20, 1, 0.5f, true, 60, 30, 0, 90},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fx->previewMode = c.preview;
        fx->previewMotion = VE::Vector3{1, 2, 3};
        fx->rotationScale = c.rotationScale;
        fx->translationScale = c.translationScale;
        fx->previousUp = VE::Vector3{0, std::cos(c.pitchDegrees * rad), std::sin(c.pitchDegrees * rad)};
        fx->previousForward = VE::Vector3{std::sin(c.yawDegrees * rad), 0, std::cos(c.yawDegrees * rad)};
        fx->previousPosition = VE::Vector3{0, 0, c.previousZ};
        Images images(64, 48);
        fx->OnRenderImage(images.source, images.destination);
        const VE::Color d = fx->motionBlurMaterial->GetColor(EffectProperties::BlurDirection());
        EXPECT_NEAR(d.r, c.x, 1e-3f);
        EXPECT_NEAR(d.g, c.y, 1e-3f);
        EXPECT_NEAR(d.b, c.z, 1e-3f);
        EXPECT_NEAR(d.a, c.w, 1e-3f);
    }
}

// In preview the previous view is the current one moved by a third of the
// preview motion: the previous view-projection P x T(motion / 3) x V differs
// from the still one P x V only in its translation, by P's first three
// columns times the third of the motion.
TEST_F(MotionBlur, APreviewMovesThePreviousViewByAThirdOfItsMotion)
{
    CameraMotionBlurEffect* fx = AddEffect<CameraMotionBlurEffect>();
    ASSERT_NE(fx, nullptr);
    fx->previewMode = true;
    Render(1);
    const auto previousViewProjection = [&](VE::Vector3 motion)
    {
        fx->previewMotion = motion;
        Images images(64, 48);
        fx->OnRenderImage(images.source, images.destination);
        Matrix4x4f m;
        auto* material = dynamic_instanceid_cast<::Material>(NativeOf(fx->motionBlurMaterial.Get()));
        const float* values = material != nullptr && material->GetPropertySheet() != nullptr
                                  ? std::as_const(*material->GetPropertySheet())
                                        .FindMatrix(EffectProperties::PreviousViewProjection())
                                  : nullptr;
        EXPECT_NE(values, nullptr);
        for (int k = 0; k < 16 && values != nullptr; ++k)
            m.Get(k % 4, k / 4) = values[k];
        return m;
    };
    const Matrix4x4f still = previousViewProjection(VE::Vector3{0, 0, 0});
    const Matrix4x4f moved = previousViewProjection(VE::Vector3{3, 6, 9});
    Matrix4x4f inverseView;
    ASSERT_TRUE(InvertMatrixGaussJordan(GetCamera().GetWorldToCameraMatrix(), inverseView));
    const Matrix4x4f projection = still * inverseView;
    const float third[3] = {3 * 0.3333f, 6 * 0.3333f, 9 * 0.3333f};
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 3; ++column)
            EXPECT_NEAR(moved.Get(row, column), still.Get(row, column), 1e-4f) << row << ", " << column;
        float shift = 0.0f;
        for (int c = 0; c < 3; ++c)
            shift += projection.Get(row, c) * third[c];
        EXPECT_NEAR(moved.Get(row, 3) - still.Get(row, 3), shift, 1e-3f) << row;
    }
}
} // namespace
} // namespace effecttest
