// What the effects ask of the managed engine API, on the GLES driver: the
// device's answers, render texture settings and hints, the camera's depth
// and HDR state, and immediate quads with a second texture coordinate set.
#include "Runtime/camera/Camera.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/textures/RenderTexture.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Cameras.h"
#include "tests/managed/game-support/image-effects/EffectTestSupport.h"
#include "tools/databuild/SampleContent.h"

namespace effecttest
{
namespace
{
namespace VE = VeltoEngine;

// Drives the managed engine API directly, with no effect component in between, and checks the
// result on the other side: in the native object behind a wrapper, or in pixels read back from a
// target. Settings travel from managed to native and camera state is checked in both directions.
// The drawing calls sit between BeginFrame and EndFrame, and objects made with New are destroyed
// at the end of their test.
class EffectEngineApi : public EffectTest
{
};

TEST_F(EffectEngineApi, TheDeviceRunsImageEffectsIntoDefaultDepthAndHalfFloatTargets)
{
    EXPECT_TRUE(VE::SystemInfo::get_supportsImageEffects());
    EXPECT_TRUE(VE::SystemInfo::get_supportsRenderTextures());
    for (VE::RenderTextureFormat format :
         {VE::RenderTextureFormat::ARGB32, VE::RenderTextureFormat::Depth, VE::RenderTextureFormat::ARGBHalf})
        EXPECT_TRUE(VE::SystemInfo::SupportsRenderTextureFormat(static_cast<int32_t>(format)))
            << static_cast<int>(format);
    EXPECT_GT(VE::SystemInfo::get_graphicsShaderLevel(), 0);
}

TEST_F(EffectEngineApi, ARenderTextureTakesItsSettingsAndHintsAndKnowsItsTexelSize)
{
    // Width and height differ so that swapped axes would show in the texel size: 1/40 = 0.025
    // across, 1/20 = 0.05 down.
    auto* texture = VE::New<VE::RenderTexture>(40, 20, 0);
    texture->set_filterMode(VE::FilterMode::Point);
    texture->set_wrapMode(VE::TextureWrapMode::Clamp);
    // The wrapper carries only an instance ID here; the cast yields null if that ID does not name
    // a render texture, hence the assertion before the settings are read.
    auto* native = dynamic_instanceid_cast<RenderTexture>(Object::IDToPointer(texture->m_InstanceID));
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetSettings().m_FilterMode, 0);
    EXPECT_EQ(native->GetSettings().m_WrapMode, 1);
    const VE::Vector2 texel = texture->get_texelSize();
    EXPECT_FLOAT_EQ(texel.x, 1.0f / 40);
    EXPECT_FLOAT_EQ(texel.y, 1.0f / 20);
    GetGfxDevice().BeginFrame();
    VE::RenderTexture::set_active(texture);
    // No expectation follows the two hints; the test only requires that both calls run through
    // while the texture is the active target.
    texture->DiscardContents();
    texture->MarkRestoreExpected();
    // Unbinds the texture before the frame ends and before it is destroyed below.
    VE::RenderTexture::set_active(nullptr);
    GetGfxDevice().EndFrame();
    VE::EngineObject::DestroyImmediate(texture, false);
}

TEST_F(EffectEngineApi, TheCameraTellsItsDepthTextureModeAndHDR)
{
    // The cast is unchecked, so it relies on the wrapper really being that of a camera.
    auto* camera = reinterpret_cast<VE::Camera*>(databuild::ManagedWrapperOf(&GetCamera()));
    camera->set_depthTextureMode(VE::DepthTextureMode::DepthNormals);
    EXPECT_EQ(GetCamera().GetDepthTextureMode(), 2);
    EXPECT_EQ(camera->get_depthTextureMode(), VE::DepthTextureMode::DepthNormals);
    // HDR is set natively and read through the wrapper, the reverse of the depth mode above.
    // Trying both values keeps a constant answer from passing.
    GetCamera().SetHDR(true);
    EXPECT_TRUE(camera->get_hdr());
    GetCamera().SetHDR(false);
    EXPECT_FALSE(camera->get_hdr());
}

TEST_F(EffectEngineApi, AnImmediateQuadCarriesItsSecondTextureCoordinateSet)
{
    // The fragment shows the second set: red from u, green from v.
    VE::Shader* shader = ShaderFromText(R"(Shader "Hidden/EffectTests/SecondSet" {
SubShader { Cull Off ZWrite Off ZTest Always
Pass {
Program "vp" { SubProgram "gles3 " { Bind "vertex" Vertex Bind "texcoord1" TexCoord1
"!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD1;
out highp vec2 v_Second;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; v_Second = in_TEXCOORD1; }
#endif
#ifdef FRAGMENT
in highp vec2 v_Second;
layout(location = 0) out lowp vec4 out_Color;
void main() { out_Color = vec4(v_Second, 0.0, 1.0); }
#endif
"
} }
Program "fp" { SubProgram "gles3 " { "!!GLES3" } }
}
}
Fallback Off
})");
    auto* material = VE::New<VE::Material, &VE::Material::CtorWithShader>(shader);
    auto* target = VE::New<VE::RenderTexture>(4, 4, 0);
    GetGfxDevice().BeginFrame();
    VE::RenderTexture::set_active(target);
    // Clearing to zero makes an undrawn pixel fail, since both checked channels expect values well
    // above 0.
    VE::GL::Clear(true, true, VE::Color{0, 0, 0, 0});
    VE::GL::PushMatrix();
    // The orthographic matrix maps 0..1 to the whole target, so the unit square covers all 16
    // pixels. PopMatrix later restores what PushMatrix saved.
    VE::GL::LoadOrtho();
    material->SetPass(0);
    VE::GL::Begin(VE::GL::QUADS);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners)
    {
        // Coordinates must come before Vertex3, which takes the current ones. Set 0 is zero, so a
        // mix-up of the two sets would read as black.
        VE::GL::MultiTexCoord2(0, 0.0f, 0.0f);
        VE::GL::MultiTexCoord2(1, 0.25f, 0.75f);
        VE::GL::Vertex3(c[0], c[1], 0.1f);
    }
    VE::GL::End();
    VE::GL::PopMatrix();
    const std::vector<uint8_t> pixels = ReadBack(target);
    GetGfxDevice().EndFrame();
    // Every corner carries the same pair, so interpolation leaves it constant: 0.25 * 255 = 63.75,
    // about 64 in red, and 0.75 * 255 = 191.25, about 191 in green.
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(pixels[size_t(i) * 4], 64, 2) << i;
        EXPECT_NEAR(pixels[size_t(i) * 4 + 1], 191, 2) << i;
    }
    VE::EngineObject::DestroyImmediate(material, false);
    VE::EngineObject::DestroyImmediate(target, false);
}
} // namespace
} // namespace effecttest
