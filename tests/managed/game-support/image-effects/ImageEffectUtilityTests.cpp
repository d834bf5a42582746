// The utilities beside the effects: the rotation distortion's properties
// for upright and upside-down sources, quads drawn once per pass in pass
// order, the camera-facing quad that fills the view, and the draw helper
// component that only logs.
#include "Runtime/camera/Camera.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/textures/RenderTexture.h"
#include "managed/game-support/image-effects/EffectProperties.h"
#include "managed/game-support/image-effects/ImageEffectUtilities.h"
#include "tests/managed/game-support/image-effects/EffectTestSupport.h"
#include "tests/support/ScopedLogCapture.h"
#include "tools/databuild/SampleContent.h"

#include <cmath>
#include <utility>

namespace effecttest
{
namespace
{
namespace VE = VeltoEngine;
using ImageEffects::EffectProperties;
using ImageEffects::ImageEffectDrawHelper;
using ImageEffects::ImageEffectStatics;

// Shared empty row list: an effect added with it is handed no shaders.
const std::vector<databuild::ImageEffectShaderRow> kNoRows;

// Goes from a managed object to its native counterpart through the instance id both sides share,
// so a test can set or read native state such as the texel size or a material's stored properties.
// T has to be the native class that belongs to the wrapper passed in.
template <typename T> T* Native(VE::EngineObject* managed)
{
    return dynamic_instanceid_cast<T>(Object::IDToPointer(managed->m_InstanceID));
}

// Targets and materials made through the two helpers are recorded in one list, which owns them
// until TearDown. A test therefore needs no clean-up of its own, even when a failed ASSERT leaves
// it early.
class ImageEffectUtilities : public EffectTest
{
protected:
    VE::RenderTexture* Target(int width, int height)
    {
        auto* texture = VE::New<VE::RenderTexture>(width, height, 0);
        made.push_back(texture);
        return texture;
    }
    VE::Material* MaterialOf(VE::Shader* shader)
    {
        auto* material = VE::New<VE::Material, &VE::Material::CtorWithShader>(shader);
        made.push_back(material);
        return material;
    }
    // Hides nothing of the base fixture's work: the recorded objects go first, then the base
    // TearDown runs, so they are destroyed while the fixture's own state still stands.
    void TearDown() override
    {
        for (VE::EngineObject* object : made)
            VE::EngineObject::DestroyImmediate(object, false);
        EffectTest::TearDown();
    }
    std::vector<VE::EngineObject*> made;
};

// Calls RenderDistortion twice with the same arguments and changes only the sign of the source's
// texel height. It checks the result both as properties stored on the material and as drawn
// colour, since a property set after the draw would pass the first check alone.
TEST_F(ImageEffectUtilities, AnUpsideDownSourceMirrorsTheDistortionCentreAndTurnsTheOtherWay)
{
    // The picture shows the rotation's sine (red), the centre's y (green)
    // and the angle (blue), each around one half.
    VE::Shader* shader = ShaderFromText(ImageShaderText(
        {{"out_Color = vec4(0.5 + 0.5 * _RotationMatrix[0].y, _CenterRadius.y, 0.5 + 0.5 * _Angle, 1.0);"}},
        "uniform highp mat4 _RotationMatrix;\nuniform highp vec4 _CenterRadius;\nuniform highp float _Angle;"));
    // The call takes degrees and the shader gets radians: 30 * 0.017453292 = 0.5236.
    constexpr float kAngle = 30.0f, kRadians = kAngle * 0.017453292f;
    struct Case
    {
        bool upsideDown;
        float centerY, angle;
    };
    // The mirrored centre is 1 - 0.2 = 0.8 and the angle changes sign. The radius and the centre's
    // x are expected to be the same in both cases.
    const Case cases[] = {{false, 0.2f, kRadians}, {true, 0.8f, -kRadians}};
    // Red of each case, upright in slot 0 and upside down in slot 1, kept for the comparison after
    // the loop.
    int sine[2] = {};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.upsideDown ? "upside down" : "upright");
        VE::Material* material = MaterialOf(shader);
        VE::RenderTexture* source = Target(8, 8);
        VE::RenderTexture* destination = Target(8, 8);
        RenderTexture* native = Native<RenderTexture>(source);
        // A negative texel height is what marks a source as upside down; its size stays one
        // eighth, matching the 8 x 8 texture.
        native->SetTexelSize(1.0f / 8, c.upsideDown ? -1.0f / 8 : 1.0f / 8);
        GetGfxDevice().BeginFrame();
        ImageEffectStatics::RenderDistortion(material, source, destination, kAngle, VE::Vector2{0.3f, 0.2f},
                                             VE::Vector2{0.4f, 0.5f});
        const std::vector<uint8_t> pixels = ReadBack(destination);
        GetGfxDevice().EndFrame();

        Material* m = Native<Material>(material);
        // One four-part property carries both vectors: the centre in red and green, the radius in
        // blue and alpha.
        const ColorRGBA centre = m->GetColor(EffectProperties::CenterRadius());
        EXPECT_FLOAT_EQ(centre.r, 0.3f);
        EXPECT_FLOAT_EQ(centre.g, c.centerY);
        EXPECT_FLOAT_EQ(centre.b, 0.4f);
        EXPECT_FLOAT_EQ(centre.a, 0.5f);
        EXPECT_FLOAT_EQ(m->GetFloat(EffectProperties::Angle()), c.angle);
        // Drawn with those values: green and blue as set, red one of two sides.
        EXPECT_NEAR(pixels[1], c.centerY * 255, 2);
        // Blue is the angle around one half: 0.5 + 0.5 * 0.5236 = 0.762, about 194, for the
        // upright source, and 0.238, about 61, for the other.
        EXPECT_NEAR(pixels[2], (0.5f + 0.5f * c.angle) * 255, 2);
        sine[c.upsideDown ? 1 : 0] = pixels[0];
        // The sine of 30 degrees is 0.5, so red lies 0.5 * 0.5 * 255 = 63.75 away from the middle,
        // near 191 or near 64. Which side belongs to which turn is left open, as it depends on the
        // matrix's sign convention.
        EXPECT_NEAR(std::abs(pixels[0] - 127.5), 0.5 * std::sin(kRadians) * 255, 2);
    }
    // Opposite turns give 191 + 64 = 255. Two turns the same way would sum to about 382 or 128.
    EXPECT_NEAR(sine[0] + sine[1], 255, 2) << "the turn changes sides with the source";
}

// Uses blending to make the order visible in a single colour. The second pass multiplies what is
// there by 0.5, so it must come after the red and before the blue: halving last would give blue
// 0.5, and the unblended red pass drawn last would wipe the blue out.
TEST_F(ImageEffectUtilities, DrawQuadDrawsOneQuadPerPassInPassOrder)
{
    // Red, then halved, then blue added: (0.5, 0, 1) only in that order.
    VE::Shader* shader = ShaderFromText(ImageShaderText({{"out_Color = vec4(1.0, 0.0, 0.0, 1.0);"},
                                                         {"out_Color = vec4(0.5);", "Blend DstColor Zero"},
                                                         {"out_Color = vec4(0.0, 0.0, 1.0, 0.0);", "Blend One One"}}));
    VE::Material* material = MaterialOf(shader);
    // The blend arithmetic below holds for exactly three passes, so a shader that was read
    // differently stops the test here.
    ASSERT_EQ(material->get_passCount(), 3);
    VE::RenderTexture* target = Target(8, 8);
    GetGfxDevice().BeginFrame();
    // Clear works on the active target, so the target is made active first. Clearing to zero also
    // gives the texels outside the quad a known value.
    VE::RenderTexture::set_active(target);
    VE::GL::Clear(true, true, VE::Color{0, 0, 0, 0});
    ImageEffectDrawHelper::DrawQuad(0.25f, 0.75f, 0.25f, 0.75f, nullptr, target, material);
    const std::vector<uint8_t> pixels = ReadBack(target);
    GetGfxDevice().EndFrame();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            SCOPED_TRACE(testing::Message() << "texel " << x << "," << y);
            // The quad spans 0.25 to 0.75 of eight texels: 0.25 * 8 = 2 is the first covered one
            // and 0.75 * 8 = 6 the first one past it, on both axes.
            const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
            const uint8_t* p = &pixels[size_t(y * 8 + x) * 4];
            EXPECT_NEAR(p[0], inside ? 128 : 0, 2);
            EXPECT_EQ(p[1], 0);
            EXPECT_NEAR(p[2], inside ? 255 : 0, 2);
        }
}

// The orthographic quads (DrawQuad, the edge strips) lie at depth 0.1: each
// texel they cover shows the same depth as a quad drawn at 0.1 by hand
// (the depth's fine digits as colour, so that 0.05 or 0.2 show).
TEST_F(ImageEffectUtilities, TheOrthographicQuadsLieAtDepthPointOne)
{
    // Red repeats with every 1/256 of depth and green with every 1/4096, so a step of one in green
    // stands for a depth difference of about one millionth.
    VE::Shader* shader = ShaderFromText(ImageShaderText(
        {{"out_Color = vec4(fract(gl_FragCoord.z * 256.0), fract(gl_FragCoord.z * 4096.0), 0.0, 1.0);"}}));
    VE::Material* material = MaterialOf(shader);
    VE::RenderTexture* target = Target(8, 6);
    // Blue 1 marks texels nothing has drawn, because the shader writes blue 0. Run before each of
    // the three draws, it also resets the depth buffer, so that they all start from the same
    // state.
    const auto clear = [&]
    {
        VE::RenderTexture::set_active(target);
        VE::GL::Clear(true, true, VE::Color{0, 0, 1, 1});
    };
    GetGfxDevice().BeginFrame();
    clear();
    // LoadOrtho replaces the current matrices; the push and the pop around the hand-drawn quad
    // keep that change from reaching the helper calls that follow.
    VE::GL::PushMatrix();
    VE::GL::LoadOrtho();
    // The pass has to be bound before Begin, as the vertices are drawn with whatever pass is
    // current.
    material->SetPass(0);
    VE::GL::Begin(VE::GL::QUADS);
    for (const auto& corner : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}})
        VE::GL::Vertex3(corner.first, corner.second, 0.1f);
    VE::GL::End();
    VE::GL::PopMatrix();
    const std::vector<uint8_t> byHand = ReadBack(target);
    clear();
    ImageEffectDrawHelper::DrawQuad(0.0f, 1.0f, 0.0f, 1.0f, nullptr, target, material);
    const std::vector<uint8_t> quad = ReadBack(target);
    clear();
    ImageEffectDrawHelper::DrawEdgeStrips(target, material);
    const std::vector<uint8_t> strips = ReadBack(target);
    GetGfxDevice().EndFrame();
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
        {
            SCOPED_TRACE(testing::Message() << "texel " << x << "," << y);
            const size_t i = size_t(y * 8 + x) * 4;
            // Without full coverage by the reference quad, the comparisons below would be against
            // the clear colour.
            ASSERT_EQ(byHand[i + 2], 0) << "covered by the quad drawn by hand";
            EXPECT_NEAR(quad[i], byHand[i], 1);
            EXPECT_NEAR(quad[i + 1], byHand[i + 1], 1);
            // The strips are compared on the outermost ring of texels alone: columns 0 and 7, rows
            // 0 and 5 of the 8 x 6 target. The interior is left unchecked.
            if (x == 0 || x == 7 || y == 0 || y == 5)
            {
                EXPECT_NEAR(strips[i], byHand[i], 1);
                EXPECT_NEAR(strips[i + 1], byHand[i + 1], 1);
            }
        }
}

// The camera-facing quad at any distance covers exactly the perspective
// camera's view: its texture coordinates run from edge to edge of the
// destination, half a texel in at each border, along both axes.
TEST_F(ImageEffectUtilities, TheCameraFacingQuadFillsThePerspectiveViewExactlyAtAnyDistance)
{
    VE::Shader* shader = ShaderFromText(ImageShaderText({{"out_Color = vec4(v_TexCoord.x, v_TexCoord.y, 0.0, 1.0);"}}));
    VE::Material* material = MaterialOf(shader);
    GetCamera().SetOrthographic(false);
    // The helper takes the managed camera, so the stage's native camera is passed as its managed
    // wrapper.
    auto* camera = reinterpret_cast<VE::Camera*>(databuild::ManagedWrapperOf(&GetCamera()));
    constexpr int kSize = 16;
    // The outermost texel centre lies at 0.5 / 16 = 0.03125 of the way across; times 255 and
    // rounded that is 8, so the opposite border reads 247.
    const int low = int(0.5f / kSize * 255 + 0.5f), high = 255 - low;
    // The visible height at a distance d is 2 * d * tan(fov / 2): 4 units for 90 degrees at 2,
    // about 1.46 for 40 degrees at 2. A quad that ignored either value would fit one combination
    // at most.
    for (float fov : {40.0f, 90.0f})
        for (float distance : {2.0f, 7.5f})
        {
            SCOPED_TRACE(testing::Message() << "field of view " << fov << ", distance " << distance);
            GetCamera().SetFieldOfView(fov);
            VE::RenderTexture* target = Target(kSize, kSize);
            GetGfxDevice().BeginFrame();
            VE::RenderTexture::set_active(target);
            VE::GL::Clear(true, true, VE::Color{0, 0, 1, 1});
            ImageEffectDrawHelper::DrawCameraFacingQuad(distance, nullptr, target, material, camera);
            const std::vector<uint8_t> pixels = ReadBack(target);
            GetGfxDevice().EndFrame();
            auto at = [&](int x, int y) { return &pixels[size_t(y * kSize + x) * 4]; };
            for (int y : {0, kSize - 1})
                for (int x : {0, kSize - 1})
                    EXPECT_EQ(at(x, y)[2], 0) << "corner " << x << "," << y << " covered";
            // Coverage of the corners alone would accept a quad that is too large. Then the border
            // texels would show coordinates further in than 8 and 247, which this catches.
            EXPECT_NEAR(at(0, kSize / 2)[0], low, 2);
            EXPECT_NEAR(at(kSize - 1, kSize / 2)[0], high, 2);
            // Which end of the vertical axis comes first in the read-back is left open; the two
            // border values just have to be the expected pair.
            const int bottom = at(kSize / 2, 0)[1], top = at(kSize / 2, kSize - 1)[1];
            EXPECT_NEAR(std::min(bottom, top), low, 2);
            EXPECT_NEAR(std::max(bottom, top), high, 2);
        }
}

// One quad per pass and no more: a single additive pass of a quarter adds a
// quarter once, on both quad helpers.
TEST_F(ImageEffectUtilities, TheQuadHelpersDrawEachPassExactlyOnce)
{
    // Additive blending makes each draw count: one gives 0.25 * 255, about 64, a second one would
    // give about 128.
    VE::Shader* shader = ShaderFromText(ImageShaderText({{"out_Color = vec4(0.25, 0.25, 0.25, 0.0);", "Blend One One"}}));
    VE::Material* material = MaterialOf(shader);
    GetCamera().SetOrthographic(false);
    auto* camera = reinterpret_cast<VE::Camera*>(databuild::ManagedWrapperOf(&GetCamera()));
    for (bool facing : {false, true})
    {
        SCOPED_TRACE(facing ? "camera-facing quad" : "quad");
        VE::RenderTexture* target = Target(8, 8);
        GetGfxDevice().BeginFrame();
        VE::RenderTexture::set_active(target);
        VE::GL::Clear(true, true, VE::Color{0, 0, 0, 0});
        if (facing)
            ImageEffectDrawHelper::DrawCameraFacingQuad(3.0f, nullptr, target, material, camera);
        else
            ImageEffectDrawHelper::DrawQuad(0.0f, 1.0f, 0.0f, 1.0f, nullptr, target, material);
        const std::vector<uint8_t> pixels = ReadBack(target);
        GetGfxDevice().EndFrame();
        EXPECT_NEAR(pixels[size_t(4 * 8 + 4) * 4], 64, 2);
    }
}

// The two blit forwarders are marked obsolete with the call to use instead.
TEST_F(ImageEffectUtilities, TheBlitForwardersAreObsoleteWithTheCallToUse)
{
    // The check reads the attribute from the class metadata; neither forwarder is called.
    ambrel::Class* statics = ambrel::FindClassInAnyImage("ImageEffects", "ImageEffectStatics");
    ambrel::Class* obsolete = ambrel::FindClass(ambrel::GetCorlib(), "System", "ObsoleteAttribute");
    ASSERT_TRUE(statics && obsolete);
    const struct
    {
        const char* method;
        size_t parameters;
        const char* text;
    } cases[] = {{"CopyBlit", 2, "Use Graphics.Blit(source,dest) instead"},
                 {"MaterialBlit", 3, "Use Graphics.Blit(source, destination, material) instead"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.method);
        // Methods are found by name and parameter count, so a changed signature fails here too.
        const std::vector<std::string>* texts =
            ambrel::GetAttributeArguments(ambrel::DeclaredMethod(statics, c.method, c.parameters), obsolete);
        ASSERT_NE(texts, nullptr);
        EXPECT_EQ(*texts, std::vector<std::string>{c.text});
    }
    // The counter-check: a method without the attribute gives null, so the texts found above do
    // belong to their methods.
    EXPECT_EQ(ambrel::GetAttributeArguments(ambrel::DeclaredMethod(statics, "RenderDistortion", 6), obsolete), nullptr);
}

TEST_F(ImageEffectUtilities, TheDrawHelperOnlyLogsOneLineEachFrame)
{
    ASSERT_NE(AddEffect<ImageEffectDrawHelper>(kNoRows), nullptr);
    // Capturing starts once the component is on the camera, so the count covers the two rendered
    // frames and nothing logged while adding it.
    velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kCallback);
    Render(2);
    // Two frames, two entries: the helper logs neither more often nor just once.
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].type, kLogTypeLog);
    EXPECT_EQ(log.Entries()[0].message, log.Entries()[1].message);
}
} // namespace
} // namespace effecttest
