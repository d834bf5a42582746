// The antialiasing effect: which material and pass each mode draws, the
// values modes 1 and 4 hand their shaders, the source's anisotropic level
// around the draw, and what missing and unsupported shaders do.
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Texture.h"
#include "Runtime/shaders/Material.h"
#include "managed/engine-api/Graphics.h"
#include "managed/game-support/image-effects/Antialiasing.h"
#include "managed/game-support/image-effects/EffectProperties.h"
#include "tests/managed/game-support/image-effects/MiscEffectTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <string>

namespace effecttest
{
namespace VE = VeltoEngine;

// Copies the image and leaves the copy (the next effect's source) with a
// high anisotropic level.
struct AnisotropySetter : VE::MonoBehaviour
{
    // The level is set after the copy and on the destination, because the next effect reads that
    // texture as its source. Keeping the instance ID lets a test look the texture up once the
    // frame is over.
    void OnRenderImage(VE::RenderTexture* source, VE::RenderTexture* destination)
    {
        VE::Graphics::Blit(source, destination);
        destination->set_anisoLevel(9);
        lastDestination = destination->m_InstanceID;
    }
    int32_t lastDestination;
};
} // namespace effecttest

AMBREL_MANAGED_NAME(effecttest::AnisotropySetter, "EffectTests", "AnisotropySetter")

AMBREL_REGISTER(AntialiasingTestClasses)
{
    using namespace effecttest;
    ambrel::DefineClass<AnisotropySetter>(kTestAssembly, kTestNamespace, "AnisotropySetter")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("lastDestination", &AnisotropySetter::lastDestination);
}

namespace effecttest
{
namespace
{
using ImageEffects::AntialiasingEffect;
using ImageEffects::AntialiasingMode;
using ImageEffects::EffectProperties;
using velto::test::ScopedLogCapture;

// Passed to AddEffect by tests that fill the shader slots by hand, and for a component that has no
// shaders.
const std::vector<databuild::ImageEffectShaderRow> kNoRows;

class Antialiasing : public MiscEffectTest
{
protected:
    // Every slot m gets a three-pass shader whose pass p paints
    // (32 (m + 1), 64 (p + 1), 0).
    AntialiasingEffect* WithMarkingShaders()
    {
        // The effect may be null, and a fatal assertion cannot be used in a function that returns
        // a value, so callers have to check the result with ASSERT_NE.
        AntialiasingEffect* fx = AddEffect<AntialiasingEffect>(kNoRows);
        if (fx == nullptr)
            return nullptr;
        for (int m = 0; m < 7; ++m)
        {
            std::vector<PassText> passes;
            for (int p = 0; p < 3; ++p)
                passes.push_back({"out_Color = vec4(" + std::to_string((m + 1) * 32) + ".0 / 255.0, " +
                                 std::to_string((p + 1) * 64) + ".0 / 255.0, 0.0, 1.0);"});
            // Red names the mode and green the pass, so one pixel tells which draw came last: mode
            // 4 with pass 1 gives (160, 128, 0). The largest values, 224 and 192, still fit in 8
            // bits.
            Slot(*fx, m) = ShaderFromText(ImageShaderText(passes));
        }
        return fx;
    }
    // Returns a reference so that a test can replace or clear the shader. The mode indexes the
    // array directly and must be 0 to 6. The array is local, but it holds addresses of the
    // effect's own members, so the reference lasts as long as the effect.
    static VE::Ref<VE::Shader>& Slot(AntialiasingEffect& fx, int mode)
    {
        VE::Ref<VE::Shader>* slots[] = {&fx.shaderMode0, &fx.shaderMode1, &fx.shaderMode2, &fx.shaderMode3,
                                        &fx.shaderMode4, &fx.shaderMode5, &fx.shaderMode6};
        return *slots[mode];
    }
    VE::Shader* Broken()
    {
        // This capture ends with the function, so anything logged while the shader is created
        // stays out of the entries a test counts in a capture opened later.
        ScopedLogCapture quiet(ScopedLogCapture::Source::kCallback);
        return ShaderFromText("Shader \"Hidden/EffectTests/Broken\" { SubShader { Pass { nonsense } } }");
    }
    // DestroyObjectImmediate is given the native object, so the managed effect is mapped to it
    // through its instance ID.
    MonoBehaviour* NativeOfEffect(AntialiasingEffect* fx)
    {
        return dynamic_instanceid_cast<MonoBehaviour>(::Object::IDToPointer(fx->m_InstanceID));
    }
    Color32 Red(const std::vector<uint8_t>& picture) { return At(picture, SceneLayout::kRedX, SceneLayout::kRedY); }
};

TEST_F(Antialiasing, EachModeDrawsItsOwnMaterialWithThePassesItsStepsName)
{
    struct Case
    {
        int mode;
        bool debugView, sharpenSecondPass;
        int drawnPass; // the pass whose colour ends up in the picture (all passes: the last, 2)
    };
    // Only modes 4 and 6 depend on a flag. Mode 4 draws pass 0, or pass 1 in the debug view; mode
    // 6 ends on pass 1, or on pass 2 when sharpened, which reads as (224, 192, 0).
    const Case cases[] = {
        {0, false, false, 2}, {1, false, false, 2}, {2, false, false, 2}, {3, false, false, 2}, {4, false, false, 0},
        {4, true, false, 1},  {5, false, false, 2}, {6, false, false, 1}, {6, false, true, 2},
    };
    AntialiasingEffect* fx = WithMarkingShaders();
    ASSERT_NE(fx, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.debugView ? " debug" : "") +
                     (c.sharpenSecondPass ? " sharpened" : ""));
        // One effect serves all the cases, so the mode and both flags are set each time; otherwise
        // a flag from an earlier row would carry over.
        fx->mode = static_cast<AntialiasingMode>(c.mode);
        fx->debugView = c.debugView;
        fx->sharpenSecondPass = c.sharpenSecondPass;
        const Color32 got = Red(Render(1));
        // The tolerance of 2 is far below the steps of 32 between modes and 64 between passes, so
        // a wrong mode or pass cannot match.
        EXPECT_TRUE(Near(got, (c.mode + 1) * 32, (c.drawnPass + 1) * 64, 0, 2))
            << int(got.r) << " " << int(got.g) << " " << int(got.b);
    }
}

TEST_F(Antialiasing, AModeOutsideTheSevenPassesTheImageThroughAndStaysOn)
{
    AntialiasingEffect* fx = WithMarkingShaders();
    ASSERT_NE(fx, nullptr);
    // These are the values just past either end of the valid range. All seven slots hold working
    // shaders, so the untouched image can only come from the mode.
    for (int mode : {7, -1})
    {
        SCOPED_TRACE(mode);
        fx->mode = static_cast<AntialiasingMode>(mode);
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        EXPECT_TRUE(RedAsDrawn(Red(Render(2))));
        EXPECT_EQ(fx->CurrentMaterial(), nullptr);
        EXPECT_TRUE(fx->get_enabled());
        EXPECT_EQ(log.Entries().size(), 0u) << log.ConsoleText();
    }
}

TEST_F(Antialiasing, ModesOneAndFourHandTheirSettingsToTheirShaders)
{
    AntialiasingEffect* fx = AddEffect<AntialiasingEffect>();
    ASSERT_NE(fx, nullptr);
    // The five values all differ, so a setting written to the wrong property would show.
    fx->minimumEdgeThreshold = 0.11f;
    fx->relativeEdgeThreshold = 0.33f;
    fx->edgeSharpening = 6.5f;
    fx->sampleOffsetScale = 0.45f;
    fx->filterRadius = 9.0f;
    fx->mode = AntialiasingMode::EdgeThreshold;
    // The values are read back only after a frame has been drawn in the mode under test, and from
    // that mode's own material.
    Render(1);
    EXPECT_FLOAT_EQ(FloatOf(fx->materialMode1, EffectProperties::EdgeThresholdMin()), 0.11f);
    EXPECT_FLOAT_EQ(FloatOf(fx->materialMode1, EffectProperties::EdgeThreshold()), 0.33f);
    EXPECT_FLOAT_EQ(FloatOf(fx->materialMode1, EffectProperties::EdgeSharpness()), 6.5f);
    fx->mode = AntialiasingMode::EdgeTangent;
    Render(1);
    EXPECT_FLOAT_EQ(FloatOf(fx->materialMode4, EffectProperties::OffsetScale()), 0.45f);
    EXPECT_FLOAT_EQ(FloatOf(fx->materialMode4, EffectProperties::BlurRadius()), 9.0f);
}

TEST_F(Antialiasing, ModesTwoFourAndSixLeaveTheSourceWithoutAnisotropicFiltering)
{
    struct Case
    {
        AntialiasingMode mode;
        int level; // of the source after the frame
    };
    // Mode 0 does not touch it: the level the setter left is seen.
    const Case cases[] = {{AntialiasingMode::NeighbourBlend, 9},
                          {AntialiasingMode::RotatedGrid, 0},
                          {AntialiasingMode::EdgeTangent, 0},
                          {AntialiasingMode::TwoStep, 0}};
    // The setter is added before the antialiasing effect so that its output becomes that effect's
    // source. It sets level 9 again each frame, so a 0 left by one case cannot leak into the next.
    AnisotropySetter* setter = AddEffect<AnisotropySetter>(kNoRows);
    AntialiasingEffect* fx = AddEffect<AntialiasingEffect>();
    ASSERT_NE(setter, nullptr);
    ASSERT_NE(fx, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.mode));
        fx->mode = c.mode;
        Render(1);
        auto* source = dynamic_instanceid_cast<::Texture>(::Object::IDToPointer(setter->lastDestination));
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->GetAnisoLevel(), c.level);
    }
}

// Any slot without a shader switches the effect off with the one line of
// the missing shader; the frame passes the image through and nothing is
// thrown, whichever mode is selected.
TEST_F(Antialiasing, AMissingShaderInAnySlotSwitchesTheEffectOffWithOneLine)
{
    for (int missing = 0; missing < 7; ++missing)
    {
        SCOPED_TRACE("slot " + std::to_string(missing));
        AntialiasingEffect* fx = AddEffect<AntialiasingEffect>();
        ASSERT_NE(fx, nullptr);
        // The slot is emptied before the effect's first frame.
        Slot(*fx, missing) = nullptr;
        // The selected mode is never the one with the empty slot: mode 1 is used, or mode 0 when
        // slot 1 is empty. The effect is therefore switched off by a shader that the selected mode
        // does not need.
        fx->mode = static_cast<AntialiasingMode>(missing == 1 ? 0 : 1);
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        EXPECT_TRUE(RedAsDrawn(Red(Render(3))));
        // The total and the matching count are both one after Render(3), so the message is not
        // repeated and nothing else is logged.
        EXPECT_EQ(log.Entries().size(), 1u) << log.ConsoleText();
        EXPECT_EQ(log.Count("Missing shader in"), 1u);
        EXPECT_FALSE(fx->get_enabled());
        EXPECT_FALSE(fx->supported);
        // Removes the switched-off effect so that the next slot is tested with a new one alone.
        DestroyObjectImmediate(NativeOfEffect(fx), false);
    }
}

TEST_F(Antialiasing, AnUnsupportedModeShaderPassesItsModeThroughAndOnlyTheModeFiveShaderSwitchesTheEffectOff)
{
    {
        SCOPED_TRACE("mode 1's shader unsupported");
        AntialiasingEffect* fx = WithMarkingShaders();
        ASSERT_NE(fx, nullptr);
        fx->shaderMode1 = Broken();
        fx->mode = AntialiasingMode::EdgeThreshold;
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        // The effect stays on and logs nothing here, unlike with a missing shader.
        EXPECT_TRUE(RedAsDrawn(Red(Render(2))));
        EXPECT_TRUE(fx->get_enabled());
        EXPECT_EQ(log.Entries().size(), 0u) << log.ConsoleText();
        fx->mode = AntialiasingMode::NeighbourBlend;
        // The same effect draws again once the mode changes: red 32 is mode 0 and green 192 is its
        // last pass.
        EXPECT_TRUE(Near(Red(Render(1)), 32, 192, 0, 2)) << "the other modes still draw";
        // Without this, the first effect would still be enabled and drawing in the second block's
        // frames.
        DestroyObjectImmediate(NativeOfEffect(fx), false);
    }
    {
        SCOPED_TRACE("mode 5's shader unsupported");
        AntialiasingEffect* fx = WithMarkingShaders();
        ASSERT_NE(fx, nullptr);
        fx->shaderMode5 = Broken();
        // Mode 0 is selected and its own shader works, so the switch-off comes from the mode 5
        // shader alone, even though that mode is not in use.
        fx->mode = AntialiasingMode::NeighbourBlend;
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        EXPECT_TRUE(RedAsDrawn(Red(Render(3))));
        EXPECT_FALSE(fx->get_enabled());
        EXPECT_FALSE(fx->supported);
        EXPECT_EQ(log.Entries().size(), 1u) << log.ConsoleText();
        EXPECT_EQ(log.Count("not supported on the current platform"), 1u) << log.ConsoleText();
    }
}
} // namespace
} // namespace effecttest
