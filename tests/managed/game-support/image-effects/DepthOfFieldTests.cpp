// The depth of field on the effect stage: what lies off the focal plane
// blurs and what lies on it stays sharp (disc blur, and bokeh splats through
// the append buffer and the indirect draw where the device has compute),
// the bokeh method drawing the disc blur without compute, the passes each
// quality takes, the clamped settings (an aperture of 1 held below 1), a
// focus target overriding the distance, one indirect draw and no read-back
// per bokeh frame, and frames that keep no temporary.
#include "Runtime/gfx/GfxDevice.h"
#include "Platform/ambrel/Strings.h"
#include "Runtime/shaders/ComputeBuffer.h"
#include "managed/game-support/image-effects/DepthOfField.h"
#include "managed/game-support/image-effects/EffectProperties.h"
#include "tests/camera/GoldenPictures.h"
#include "tests/managed/game-support/image-effects/DepthEffectTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace effecttest
{
namespace
{
namespace VE = VeltoEngine;
using namespace ImageEffects;
using velto::test::ScopedLogCapture;

// The near cube lies 13 units in front of the camera, the far one 18; the
// sprites write no depth and count as the far plane (20).
constexpr float kNearCubeDistance = 13.0f;

class DepthOfField : public DepthEffectTest
{
protected:
    DepthOfFieldEffect* Add(MonoBehaviour** behaviour = nullptr)
    {
        MonoBehaviour* native = nullptr;
        DepthOfFieldEffect* fx = AddEffect<DepthOfFieldEffect>(native);
        if (behaviour != nullptr)
            *behaviour = native;
        return fx;
    }
    // Pixels across the red square's left edge (x 30) at the given row: how
    // far the edge's step is spread, as the count of pixels in between.
    int EdgeWidth(const std::vector<uint8_t>& picture, int x0, int x1, int y)
    {
        const Color32 a = At(picture, x0, y), b = At(picture, x1, y);
        int between = 0;
        for (int x = x0; x <= x1; ++x)
        {
            const Color32 c = At(picture, x, y);
            if (Difference(c, a) > 12 && Difference(c, b) > 12)
                ++between;
        }
        return between;
    }
    static uint32_t AppendedPoints(VE::ComputeBuffer* args)
    {
        uint32_t values[4] = {};
        GetGfxDevice().GetComputeBufferData(static_cast<::ComputeBuffer*>(args->m_Ptr)->GetBufferID(), values,
                                            sizeof values);
        return values[0];
    }
};

// Disabled, the effect destroys its material at once (not at the next
// unload) and forgets it; enabled again, it makes a new one.
TEST_F(DepthOfField, DisabledItDestroysItsMaterialAtOnce)
{
    MonoBehaviour* native = nullptr;
    DepthOfFieldEffect* fx = Add(&native);
    ASSERT_NE(fx, nullptr);
    Render(1);
    ASSERT_TRUE(fx->dofMaterial);
    const InstanceID id = fx->dofMaterial->m_InstanceID;
    native->SetEnabled(false);
    EXPECT_EQ(::Object::IDToPointer(id), nullptr);
    EXPECT_FALSE(fx->dofMaterial);
    native->SetEnabled(true);
    Render(1);
    ASSERT_TRUE(fx->dofMaterial);
    EXPECT_NE(fx->dofMaterial->m_InstanceID, id);
}

class DepthOfFieldCompute : public DepthOfField
{
protected:
    bool StageHasCompute() const override { return true; }
};

TEST_F(DepthOfField, WhatLiesOffTheFocalPlaneBlursAndTheFocusedCubeStaysSharp)
{
    MonoBehaviour* native = nullptr;
    DepthOfFieldEffect* fx = Add(&native);
    ASSERT_NE(fx, nullptr);
    native->SetEnabled(false);
    const std::vector<uint8_t> plain = Render(1);
    native->SetEnabled(true);
    fx->focusDistance = kNearCubeDistance;
    fx->aperture = 0.6f;
    const std::vector<uint8_t> blurred = Render(2);
    // The red square (background depth) loses its hard left edge; the near
    // cube, in focus, keeps its colour.
    EXPECT_LE(EdgeWidth(plain, 22, 38, SceneLayout::kRedY), 1);
    EXPECT_GE(EdgeWidth(blurred, 22, 38, SceneLayout::kRedY), 4);
    EXPECT_LE(Difference(At(plain, SceneLayout::kNearCubeX, SceneLayout::kNearCubeY),
                         At(blurred, SceneLayout::kNearCubeX, SceneLayout::kNearCubeY)),
              6);
    ExpectMatchesGolden("effect_depth_of_field");

    // Focused on the far plane instead, the sprites are sharp again and the
    // near cube blurs.
    fx->focusDistance = 20.0f;
    const std::vector<uint8_t> far = Render(2);
    EXPECT_LE(EdgeWidth(far, 22, 38, SceneLayout::kRedY), 1);
    camera_test::ExpectMatchesGolden(far, kWidth, kHeight, "effect_depth_of_field_far_focus");
}

// Full resolution sharpens the disc blur's sampling, not its reach: an edge
// off the focal plane spreads about as far as at half resolution.
TEST_F(DepthOfField, FullResolutionBlursAsFarAsHalfResolution)
{
    DepthOfFieldEffect* fx = Add();
    ASSERT_NE(fx, nullptr);
    fx->focusDistance = kNearCubeDistance;
    fx->aperture = 0.6f;
    fx->blurMethod = 0;
    int width[2] = {};
    for (bool full : {false, true})
    {
        fx->fullResolution = full;
        width[full ? 1 : 0] = EdgeWidth(Render(2), 18, 42, SceneLayout::kRedY);
    }
    EXPECT_GE(width[0], 4);
    EXPECT_NEAR(width[1], width[0], 2) << "half " << width[0] << ", full " << width[1];
}

TEST_F(DepthOfField, TheBokehMethodWithoutComputeDrawsTheDiscBlur)
{
    DepthOfFieldEffect* fx = Add();
    ASSERT_NE(fx, nullptr);
    fx->focusDistance = kNearCubeDistance;
    ASSERT_FALSE(fx->computeSupported || fx->SupportsComputeEffects());
    const std::vector<uint8_t> disc = Render(2);
    fx->blurMethod = 1;
    EXPECT_EQ(Render(2), disc);
    EXPECT_FALSE(fx->pointBuffer);
    EXPECT_FALSE(fx->drawArgsBuffer);
    EXPECT_FALSE(fx->bokehMaterial);
}

TEST_F(DepthOfFieldCompute, BrightBlurredPixelsBecomeBokehSplatsThroughOneIndirectDraw)
{
    MonoBehaviour* native = nullptr;
    DepthOfFieldEffect* fx = Add(&native);
    ASSERT_NE(fx, nullptr);
    fx->focusDistance = kNearCubeDistance;
    fx->blurMethod = 1;
    fx->bokehThreshold = 0.6f;
    fx->bokehSpawnHeuristic = 0.05f;
    // A soft disc as the splat's shape.
    fx->bokehTexture = MakeTexture(16, 16, [](int x, int y) {
        const float dx = float(x) - 7.5f, dy = float(y) - 7.5f;
        return Grey(std::clamp(int((8.0f - std::sqrt(dx * dx + dy * dy)) * 128.0f), 0, 255));
    });
    const std::vector<uint8_t> bokeh = Render(2);
    ASSERT_TRUE(fx->computeSupported);
    ASSERT_TRUE(fx->bokehMaterial);
    ASSERT_TRUE(fx->pointBuffer);
    ASSERT_TRUE(fx->drawArgsBuffer);
    auto* points = static_cast<::ComputeBuffer*>(fx->pointBuffer->m_Ptr);
    EXPECT_EQ(points->GetCount(), 90000u);
    EXPECT_EQ(points->GetStride(), 28u);
    // The white spot and the yellow square are bright and out of focus: they
    // appended points, and the draw's count is the append count.
    const uint32_t appended = AppendedPoints(fx->drawArgsBuffer);
    EXPECT_GT(appended, 0u);
    EXPECT_LT(appended, 90000u);
    // Without points (a threshold nothing reaches) the spot's surroundings
    // get no splat light.
    fx->bokehThreshold = 4.0f;
    const std::vector<uint8_t> none = Render(2);
    EXPECT_EQ(AppendedPoints(fx->drawArgsBuffer), 0u);
    const int x = SceneLayout::kSpotX + 9, y = SceneLayout::kSpotY - 9;
    EXPECT_GT(At(bokeh, x, y).b, At(none, x, y).b);
    camera_test::ExpectMatchesGolden(bokeh, kWidth, kHeight, "effect_depth_of_field_bokeh");

    fx->fullResolution = true;
    fx->bokehThreshold = 0.6f;
    camera_test::ExpectMatchesGolden(Render(2), kWidth, kHeight, "effect_depth_of_field_bokeh_full");
    EXPECT_GT(AppendedPoints(fx->drawArgsBuffer), 0u);

    // Switched off, the buffers and materials go.
    native->SetEnabled(false);
    EXPECT_FALSE(fx->pointBuffer);
    EXPECT_FALSE(fx->drawArgsBuffer);
    EXPECT_FALSE(fx->dofMaterial);
    EXPECT_FALSE(fx->bokehMaterial);
}

// The buffers of a bokeh frame outlive it; back on the disc method, only the
// method decides: the frame is the disc blur, not splats.
TEST_F(DepthOfFieldCompute, BackOnTheDiscMethodTheBokehBuffersLeftBehindDrawNoSplats)
{
    DepthOfFieldEffect* fx = Add();
    ASSERT_NE(fx, nullptr);
    fx->focusDistance = kNearCubeDistance;
    fx->bokehThreshold = 0.6f;
    fx->bokehSpawnHeuristic = 0.05f;
    fx->bokehTexture = MakeTexture(8, 8, [](int, int) { return Grey(255); });
    for (bool full : {false, true})
    {
        SCOPED_TRACE(full ? "full resolution" : "half resolution");
        fx->fullResolution = full;
        fx->blurMethod = 0;
        const std::vector<uint8_t> disc = Render(2);
        fx->blurMethod = 1;
        const std::vector<uint8_t> bokeh = Render(2);
        ASSERT_TRUE(fx->bokehMaterial);
        ASSERT_TRUE(fx->pointBuffer);
        ASSERT_TRUE(fx->drawArgsBuffer);
        ASSERT_NE(bokeh, disc);
        fx->blurMethod = 0;
        EXPECT_EQ(Render(2), disc);
        EXPECT_TRUE(fx->drawArgsBuffer) << "the buffers stay until the effect is switched off";
    }
}

TEST_F(DepthOfFieldCompute, EveryMethodsFrameGivesBackItsTemporaries)
{
    MonoBehaviour* native = nullptr;
    DepthOfFieldEffect* fx = Add(&native);
    ASSERT_NE(fx, nullptr);
    fx->focusDistance = kNearCubeDistance;
    struct Case
    {
        int method;
        bool full, foreground, focus;
    };
    const Case cases[] = {{0, false, false, false}, {0, true, true, false}, {0, false, true, true},
                          {1, false, false, false}, {1, false, true, false}, {1, true, false, false},
                          {1, true, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.method) + (c.full ? " full" : " half") + (c.foreground ? " fg" : "") +
                     (c.focus ? " focus" : ""));
        fx->blurMethod = c.method;
        fx->fullResolution = c.full;
        fx->foregroundBlur = c.foreground;
        fx->showFocus = c.focus;
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        const FrameCost cost = MeasureFrame();
        EXPECT_EQ(cost.temporariesLeft, 0);
        EXPECT_EQ(cost.temporariesKept, 0u);
        EXPECT_EQ(cost.managedBytes, 0);
        EXPECT_TRUE(native->GetEnabled());
        EXPECT_EQ(log.Entries().size(), 0u) << log.ConsoleText();
    }
}

TEST_F(DepthOfFieldCompute, ABokehFrameDrawsItsSplatsByOneIndirectDrawAndReadsNothingBack)
{
    DepthOfFieldEffect* fx = Add();
    ASSERT_NE(fx, nullptr);
    fx->focusDistance = kNearCubeDistance;
    fx->blurMethod = 1;
    fx->bokehThreshold = 0.6f;
    fx->bokehSpawnHeuristic = 0.05f;
    Render(2);
    ASSERT_TRUE(fx->computeSupported);
    constexpr int kFrames = 3;
    for (bool full : {false, true})
    {
        SCOPED_TRACE(full ? "full resolution" : "half resolution");
        fx->fullResolution = full;
        Render(1);
        uint64_t indirectDraws = 0, bufferReads = 0, pixelReads = 0;
        {
            camera_test::GLESTarget::CallCounts counts(*target);
            Render(kFrames);
            indirectDraws = counts.indirectDraws;
            bufferReads = counts.bufferReads;
            pixelReads = counts.pixelReads;
        }
        // The append count reaches the draw on the device: no buffer comes
        // back, and the only pixels read are the stage's own picture, one a
        // frame.
        EXPECT_EQ(indirectDraws, uint64_t(kFrames));
        EXPECT_EQ(bufferReads, 0u);
        EXPECT_EQ(pixelReads, uint64_t(kFrames));
        EXPECT_GT(AppendedPoints(fx->drawArgsBuffer), 0u) << "the draws had points to splat";
    }
    // The counter sees a read-back where there is one.
    camera_test::GLESTarget::CallCounts counts(*target);
    AppendedPoints(fx->drawArgsBuffer);
    EXPECT_EQ(counts.bufferReads, 1u);
}

// The bokeh method's offsets at either resolution: the background's small
// blur down then across by 1.5 texels, then the blur of the splat target
// across and down by the blur width.
TEST_F(DepthOfFieldCompute, TheBokehMethodBlursByItsOffsetsAtEitherResolution)
{
    DepthOfFieldEffect* fx = Add();
    ASSERT_NE(fx, nullptr);
    fx->focusDistance = kNearCubeDistance;
    fx->blurMethod = 1;
    fx->maxBlurRadius = 3.0f;
    fx->foregroundBlur = false;
    Render(1);
    ASSERT_TRUE(fx->dofMaterial);
    for (bool full : {false, true})
    {
        SCOPED_TRACE(full ? "full resolution" : "half resolution");
        fx->fullResolution = full;
        std::vector<ColorRGBA> small, wide;
        {
            RecordedDraws draws;
            gNames = {{fx->dofMaterial.Get(), "dof"}};
            Render(1);
            for (size_t k = 0; k < gPasses.size(); ++k)
            {
                const ColorRGBA offsets = VectorAtDraw(k, EffectProperties::BlurOffsets());
                if (gPasses[k] == "dof 19")
                    small.push_back(offsets);
                if (gPasses[k] == "dof 5" || gPasses[k] == "dof 21")
                    wide.push_back(offsets);
            }
        }
        EXPECT_EQ(small, (std::vector<ColorRGBA>{ColorRGBA(0, 1.5f, 0, 1.5f), ColorRGBA(1.5f, 0, 0, 1.5f)}));
        EXPECT_EQ(wide, (std::vector<ColorRGBA>{ColorRGBA(3, 0, 0, 3), ColorRGBA(0, 3, 0, 3)}));
    }
}

// Every path's draws, in order, with the width each one writes (a 64 x 48
// source): the blur radius (pass 0, or the dilated foreground 4, 2, 2, 13),
// the disc blur's halving and blend, the focus view, and the bokeh paths'
// background blur, point append (bokeh 0), foreground spread (2, 2, 3) and
// circle blurs, ending in the plain copy or the low-resolution blend.
TEST_F(DepthOfFieldCompute, EveryPathDrawsItsPassesInOrder)
{
    DepthOfFieldEffect* fx = Add();
    ASSERT_NE(fx, nullptr);
    fx->focusDistance = kNearCubeDistance;
    fx->blurMethod = 1;
    Render(1);
    ASSERT_TRUE(fx->dofMaterial);
    ASSERT_TRUE(fx->bokehMaterial);
    struct Case
    {
        const char* name;
        int method, quality;
        bool full, foreground, focus;
        std::vector<std::string> passes;
        std::vector<int32_t> widths;
    };
    const Case cases[] = {
        {"disc half", 0, 2, false, false, false, {"dof 0", "dof 6", "dof 17", "dof 18"}, {64, 32, 32, 64}},
        {"disc half low", 0, 0, false, false, false, {"dof 0", "dof 6", "dof 11", "dof 12"}, {64, 32, 32, 64}},
        {"disc half fg",
         0,
         1,
         false,
         true,
         false,
         {"dof 4", "dof 2", "dof 2", "dof 13", "dof 6", "dof 17", "dof 12"},
         {32, 32, 32, 64, 32, 32, 64}},
        {"disc full", 0, 0, true, false, false, {"dof 0", "dof 11"}, {64, 64}},
        {"focus fg", 0, 2, false, true, true, {"dof 4", "dof 2", "dof 2", "dof 13", "dof 16"}, {32, 32, 32, 64, 64}},
        {"bokeh full",
         1,
         2,
         true,
         false,
         false,
         {"dof 0", "dof 15", "dof 19", "dof 19", "bokeh 0", "dof 20", "dof 5", "dof 21", "-"},
         {64, 32, 32, 32, 64, 64, 64, 64, 64}},
        {"bokeh full fg",
         1,
         2,
         true,
         true,
         false,
         {"dof 0", "dof 15", "dof 19", "dof 19", "dof 4", "bokeh 0", "dof 2", "dof 2", "dof 3", "dof 20", "dof 5",
          "dof 21", "-"},
         {64, 32, 32, 32, 32, 64, 32, 32, 64, 64, 64, 64, 64}},
        {"bokeh half",
         1,
         2,
         false,
         false,
         false,
         {"dof 0", "dof 6", "dof 15", "dof 19", "dof 19", "bokeh 0", "dof 5", "dof 5", "dof 9"},
         {64, 32, 16, 16, 16, 32, 32, 32, 64}},
        {"bokeh half fg",
         1,
         2,
         false,
         true,
         false,
         {"dof 0", "dof 6", "dof 15", "dof 19", "dof 19", "dof 4", "bokeh 0", "dof 2", "dof 2", "dof 3", "dof 5",
          "dof 5", "dof 9"},
         {64, 32, 16, 16, 16, 32, 32, 32, 32, 32, 32, 32, 64}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fx->blurMethod = c.method;
        fx->blurQuality = c.quality;
        fx->fullResolution = c.full;
        fx->foregroundBlur = c.foreground;
        fx->showFocus = c.focus;
        Images images(64, 48);
        RecordedDraws draws;
        gNames = {{fx->dofMaterial.Get(), "dof"}, {fx->bokehMaterial.Get(), "bokeh"}};
        fx->OnRenderImage(images.source, images.destination);
        gNames.clear();
        EXPECT_EQ(gPasses, c.passes);
        EXPECT_EQ(gTargetWidths, c.widths);
        if (c.method != 1)
            continue;
        // The splats are sized by the texels of the texture they land on.
        const float w = c.full ? 64.0f : 32.0f, h = c.full ? 48.0f : 24.0f;
        const VE::Color screen = fx->bokehMaterial->GetColor(EffectProperties::BokehScreenParams());
        EXPECT_FLOAT_EQ(screen.r, 1.0f / w);
        EXPECT_FLOAT_EQ(screen.g, 1.0f / h);
        EXPECT_FLOAT_EQ(screen.b, fx->blurWidth);
        EXPECT_EQ(screen.a, 0.0f);
    }
}

TEST_F(DepthOfField, EachQualityTakesItsBlurAndBlendPasses)
{
    DepthOfFieldEffect* fx = Add();
    ASSERT_NE(fx, nullptr);
    // Pass i writes i in red; the blends (12, 18) also pass on the red of
    // the blurred image they read, so green names the blur pass.
    std::vector<PassText> passes;
    for (int i = 0; i < 22; ++i)
    {
        const std::string id = std::to_string(i) + ".0 / 255.0";
        passes.push_back({i == 12 || i == 18 ? "out_Color = vec4(" + id + ", texture(_LowRez, v_TexCoord).r, 0.0, 1.0);"
                                             : "out_Color = vec4(" + id + ", 0.0, 0.0, 1.0);"});
    }
    fx->dofShader = ShaderFromText(ImageShaderText(passes, "", {"_LowRez"}));
    const struct
    {
        int quality;
        uint8_t blur, blend;
    } cases[] = {{0, 11, 12}, {1, 17, 12}, {2, 17, 18}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.quality);
        fx->blurQuality = c.quality;
        Images images(64, 48);
        fx->OnRenderImage(images.source, images.destination);
        const std::vector<uint8_t> out = ReadBack(images.destination);
        EXPECT_EQ(out[0], c.blend);
        EXPECT_EQ(out[1], c.blur);
    }
    // Full resolution blurs straight into the destination.
    fx->fullResolution = true;
    fx->blurQuality = 0;
    Images images(64, 48);
    fx->OnRenderImage(images.source, images.destination);
    EXPECT_EQ(ReadBack(images.destination)[0], 11);
}

TEST_F(DepthOfField, SettingsAreClampedAndAnApertureOfOneStaysFinite)
{
    DepthOfFieldEffect* fx = Add();
    ASSERT_NE(fx, nullptr);
    const struct
    {
        float aperture, storedAperture, slope;
        float range, storedRange;
        float radius, storedRadius;
    } cases[] = {
        {-1.0f, 0.0f, 0.0f, -0.5f, 0.0f, 0.0f, 0.1f},
        {0.5f, 0.5f, 1.0f, 0.05f, 0.05f, 2.0f, 2.0f},
        {1.0f, DepthOfFieldEffect::kMaxAperture, 99.0f, 3.0f, 2.0f, -4.0f, 0.1f},
        {7.0f, DepthOfFieldEffect::kMaxAperture, 99.0f, 2.0f, 2.0f, 5.0f, 5.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.aperture);
        fx->aperture = c.aperture;
        fx->focusRange = c.range;
        fx->maxBlurRadius = c.radius;
        Images images(64, 48);
        fx->OnRenderImage(images.source, images.destination);
        EXPECT_EQ(fx->aperture, c.storedAperture);
        EXPECT_EQ(fx->focusRange, c.storedRange);
        EXPECT_EQ(fx->maxBlurRadius, c.storedRadius);
        const ColorRGBA curve = VectorOf(fx->dofMaterial, EffectProperties::CurveParams());
        EXPECT_TRUE(std::isfinite(curve.b));
        EXPECT_NEAR(curve.b, c.slope, 1e-3f);
        EXPECT_EQ(curve.g, c.storedRange);
    }
    // No slope, no blur: the picture is the camera's.
    fx->aperture = 0.0f;
    fx->focusDistance = kNearCubeDistance;
    const std::vector<uint8_t> sharp = Render(2);
    EXPECT_LE(EdgeWidth(sharp, 22, 38, SceneLayout::kRedY), 1);
}

TEST_F(DepthOfField, AFocusTargetSetsTheFocalPlaneWhateverTheDistance)
{
    DepthOfFieldEffect* fx = Add();
    ASSERT_NE(fx, nullptr);
    Images images(64, 48);
    fx->focusDistance = kNearCubeDistance;
    fx->OnRenderImage(images.source, images.destination);
    const float byDistance = fx->focusDepth01;
    // The plane 13 units ahead lies at (13 - 0.3) / (20 - 0.3) of the depth.
    EXPECT_NEAR(byDistance, (13.0f - 0.3f) / 19.7f, 0.01f);

    VE::GameObject* holder = VE::New<VE::GameObject, &VE::GameObject::CtorWithName>(ambrel::NewString("Focus"));
    holder->get_transform()->set_position(VE::Vector3{0.0f, 0.0f, 8.0f});
    fx->focusTarget = holder->get_transform();
    for (float distance : {1.0f, 13.0f, 100.0f})
    {
        SCOPED_TRACE(distance);
        fx->focusDistance = distance;
        fx->OnRenderImage(images.source, images.destination);
        EXPECT_NEAR(fx->focusDepth01, 18.0f / 20.0f, 0.01f);
    }
    VE::EngineObject::DestroyImmediate(holder);
}
} // namespace
} // namespace effecttest
