// The two bases of the image effects on a camera: what runs, what passes
// the image through, what each failure logs (once) and switches off, the
// device checks, materials made again after being destroyed, and the edge
// strips.
#include "Runtime/camera/Camera.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/textures/RenderTexture.h"
#include "managed/engine-api/Cameras.h"
#include "managed/game-support/image-effects/ImageEffectBases.h"
#include "managed/game-support/image-effects/FastBlurEffects.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"
#include "tests/managed/game-support/image-effects/DepthEffectTestSupport.h"
#include "tests/managed/game-support/image-effects/EffectTestSupport.h"
#include "tests/managed/game-support/image-effects/MiscEffectTestSupport.h"
#include "tests/support/ScopedInternalCall.h"
#include "tests/support/ScopedLogCapture.h"

#include <cstdlib>
#include <iterator>
#include <vector>

namespace effecttest
{
namespace VE = VeltoEngine;
using ImageEffects::CameraImageEffect;
using ImageEffects::SingleShaderImageEffect;
using VE::Ref;

// What an effect Part's PrepareResources does, with one shader.
struct ProbeEffect : CameraImageEffect
{
    Ref<VE::Shader> shader;
    Ref<VE::Material> material;
    bool needsDepth;
    bool needsHdr;
    bool PrepareResources()
    {
        // The device check comes first because a passing check sets supported back to true. Run
        // after the shader step, it could wipe out a failure recorded there.
        CheckDeviceSupport(needsDepth, needsHdr);
        // Handing in the current material lets it be kept from frame to frame. One destroyed from
        // outside is replaced here, which a test below relies on.
        material = MaterialForShader(shader.Get(), material.Get());
        if (!supported)
            WarnDisabled();
        return supported;
    }
    void OnRenderImage(VE::RenderTexture* source, VE::RenderTexture* destination)
    {
        // When preparation fails, PrepareOrCopy has already copied source to destination, so a
        // false result leaves nothing to draw.
        if (PrepareOrCopy(source, destination))
            VE::Graphics::Blit(source, destination, material.Get());
    }
};

// Overrides nothing.
struct BareEffect : CameraImageEffect
{
};

struct ProbeSingleEffect : SingleShaderImageEffect
{
    void OnRenderImage(VE::RenderTexture* source, VE::RenderTexture* destination)
    {
        // The material is fetched through get_material on each frame and not stored here, so one
        // that was destroyed in between is made again by the base.
        if (PrepareOrCopy(source, destination))
            VE::Graphics::Blit(source, destination, get_material());
    }
};
} // namespace effecttest

// The tests find these classes by their managed names, as strings, so the names here have to agree
// with the ones registered below.
AMBREL_MANAGED_NAME(effecttest::ProbeEffect, "EffectTests", "ProbeEffect")
AMBREL_MANAGED_NAME(effecttest::BareEffect, "EffectTests", "BareEffect")
AMBREL_MANAGED_NAME(effecttest::ProbeSingleEffect, "EffectTests", "ProbeSingleEffect")

AMBREL_REGISTER(ImageEffectBaseTestClasses)
{
    using namespace effecttest;
    using namespace ambrel;
    // PrepareResources is registered as virtual so that the base's call reaches the probe's
    // version. The material is built at run time from the shader, hence private and not
    // serialized.
    DefineClass<ProbeEffect>(kTestAssembly, kTestNamespace, "ProbeEffect")
        .Parent("ImageEffects", "CameraImageEffect")
        .Field("shader", &ProbeEffect::shader)
        .Field("material", &ProbeEffect::material, kFieldPrivate | kFieldNotSerialized)
        .Field("needsDepth", &ProbeEffect::needsDepth)
        .Field("needsHdr", &ProbeEffect::needsHdr)
        .Method<&ProbeEffect::PrepareResources>("PrepareResources", kMethodPublic | kMethodVirtual);
    // With no method of its own registered, this class runs the base's PrepareResources, whose
    // warning one test looks for.
    DefineClass<BareEffect>(kTestAssembly, kTestNamespace, "BareEffect").Parent("ImageEffects", "CameraImageEffect");
    DefineClass<ProbeSingleEffect>(kTestAssembly, kTestNamespace, "ProbeSingleEffect")
        .Parent("ImageEffects", "SingleShaderImageEffect");
}

namespace effecttest
{
namespace
{
using velto::test::ScopedLogCapture;

// With no shader rows, the probes get only the shader that a test assigns.
const std::vector<databuild::ImageEffectShaderRow> kNoRows;

// The scene's red square inverted.
bool RedInverted(Color32 c)
{
    // Inverting maps c to 255 - c, so 25, 215, 215 corresponds to a drawn red of about 230, 40,
    // 40.
    return Near(c, 25, 215, 215);
}

class ImageEffectBases : public MiscEffectTest
{
protected:
    // Hard edges into target: a blur or a shift of a flat picture would show
    // nothing.
    void DrawHardEdges(VE::RenderTexture* target)
    {
        // Red alternates between 0 and 200 every 4 columns and green between 0 and 150 every 3
        // rows. Texel (5, 4), for example, is 200, 150, 90, as 5 / 4 and 4 / 3 are both 1.
        VE::Graphics::Blit(MakeTexture(64, 48, [](int x, int y)
                                       { return Color32(uint8_t((x / 4) % 2 * 200), uint8_t((y / 3) % 2 * 150), 90, 255); }),
                           target);
    }
    VE::Shader* Inverting()
    {
        return ShaderFromText(ImageShaderText({{"out_Color = vec4(1.0 - texture(_MainTex, v_TexCoord).rgb, 1.0);"}}));
    }
    // Text that does not parse: the engine keeps the error form.
    VE::Shader* Broken()
    {
        // The parse errors land in a capture that ends with this function. Call it before opening
        // a test's own capture, so that the test counts only what the effect logs.
        ScopedLogCapture quiet(ScopedLogCapture::Source::kCallback);
        return ShaderFromText("Shader \"Hidden/EffectTests/Broken\" { SubShader { Pass { nonsense } } }");
    }
    Color32 Red(const std::vector<uint8_t>& picture) { return At(picture, SceneLayout::kRedX, SceneLayout::kRedY); }

    // The shader goes into whichever base the effect has.
    MonoBehaviour* AddWithShader(const char* className, VE::Shader* shader)
    {
        // A null result is passed on to the caller, which has to assert on it before using the
        // effect.
        MonoBehaviour* b = AddEffect(kTestNamespace, className, kNoRows);
        if (b == nullptr)
            return nullptr;
        // The two probes keep their shader in different base classes, so the cast has to match the
        // class name. The name is compared by content, not by pointer.
        if (std::string(className) == "ProbeSingleEffect")
            reinterpret_cast<ProbeSingleEffect*>(b->GetInstance())->shader = shader;
        else
            reinterpret_cast<ProbeEffect*>(b->GetInstance())->shader = shader;
        return b;
    }
};

const char* const kBases[] = {"ProbeEffect", "ProbeSingleEffect"};

TEST_F(ImageEffectBases, ASupportedShaderRunsOnEveryFrameWithoutLeavingTemporariesOrAllocating)
{
    struct Case
    {
        const char* base;
        bool needsDepth, needsHdr; // ProbeEffect only
    };
    // The single-shader probe has no needsDepth or needsHdr, so its row must keep them false: the
    // cast below would otherwise write through the wrong type.
    const Case cases[] = {
        {"ProbeEffect", false, false}, {"ProbeEffect", true, true}, {"ProbeSingleEffect", false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.base << (c.needsDepth ? " with depth and HDR" : ""));
        MonoBehaviour* effect = AddWithShader(c.base, Inverting());
        ASSERT_NE(effect, nullptr);
        if (c.needsDepth)
        {
            // Both flags are set before the first frame, so that the first PrepareResources
            // already asks for them.
            reinterpret_cast<ProbeEffect*>(effect->GetInstance())->needsDepth = true;
            reinterpret_cast<ProbeEffect*>(effect->GetInstance())->needsHdr = true;
        }
        // This frame also builds the material, so the frame measured next shows the running cost
        // and not that of the first use.
        EXPECT_TRUE(RedInverted(Red(Render(1))));
        const FrameCost cost = MeasureFrame();
        EXPECT_EQ(cost.temporariesKept, 0u);
        EXPECT_EQ(cost.temporariesLeft, 0);
        EXPECT_EQ(cost.managedBytes, 0);
        // If the effect stayed on the camera, the next case would invert the picture a second time
        // and show the red as drawn.
        DestroyObjectImmediate(effect, false);
    }
}

TEST_F(ImageEffectBases, AMissingOrUnsupportedShaderPassesTheImageThroughWithOneLineAndSwitchesOff)
{
    struct Case
    {
        const char* base;
        bool broken; // else missing
        const char* text;
    };
    const Case cases[] = {
        {"ProbeEffect", false, "Missing shader in"},
        {"ProbeEffect", true, "is not supported"},
        {"ProbeSingleEffect", false, "Missing shader in"},
        {"ProbeSingleEffect", true, "is not supported"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.base) + (c.broken ? " broken" : " missing"));
        // The two failures differ: a null shader is missing, while the broken one is a real shader
        // object that the device cannot run.
        VE::Shader* shader = c.broken ? Broken() : nullptr;
        MonoBehaviour* effect = AddWithShader(c.base, shader);
        ASSERT_NE(effect, nullptr);
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        // Three frames with one log line in all show that the failure is told once and not per
        // frame.
        const std::vector<uint8_t> picture = Render(3);
        EXPECT_TRUE(RedAsDrawn(Red(picture)));
        EXPECT_EQ(log.Entries().size(), 1u) << log.ConsoleText();
        EXPECT_EQ(log.Count(c.text), 1u);
        EXPECT_FALSE(effect->GetEnabled());
        if (std::string(c.base) == "ProbeEffect")
        {
            EXPECT_FALSE(reinterpret_cast<ProbeEffect*>(effect->GetInstance())->supported);
        }

        // Enabled again, it tells once more.
        effect->SetEnabled(true);
        // Two frames after enabling add a single line, so the total is 2: one for each time the
        // effect was switched on.
        Render(2);
        EXPECT_EQ(log.Entries().size(), 2u);
        DestroyObjectImmediate(effect, false);
    }
}

TEST_F(ImageEffectBases, ADeviceWithoutWhatTheEffectNeedsPassesThroughWithOneWarning)
{
    // The caps are global state held by reference, and saved is a full copy to restore them from.
    // An ASSERT returns from the test, so none may stand between taking a format away and
    // restoring it.
    GfxCaps& caps = GetGfxCaps();
    const GfxCaps saved = caps;
    struct Case
    {
        const char* what;
        bool needsDepth, needsHdr;
        // An index into supportsRenderTextureFormat. In these cases 1 is the format that the depth
        // check needs and 2 the one for HDR.
        int format; // taken away
    };
    const Case cases[] = {{"depth", true, false, 1}, {"HDR", false, true, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MonoBehaviour* effect = AddWithShader("ProbeEffect", Inverting());
        ASSERT_NE(effect, nullptr);
        auto* probe = reinterpret_cast<ProbeEffect*>(effect->GetInstance());
        probe->needsDepth = c.needsDepth;
        probe->needsHdr = c.needsHdr;
        // Taken away before the first frame, so that the effect already fails its first
        // preparation.
        caps.supportsRenderTextureFormat[c.format] = false;
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        EXPECT_TRUE(RedAsDrawn(Red(Render(2))));
        caps = saved;
        EXPECT_EQ(log.Count("not supported on the current platform"), 1u);
        EXPECT_EQ(log.Entries().size(), 1u);
        EXPECT_FALSE(effect->GetEnabled());
        EXPECT_FALSE(probe->supported);
        // The check itself answers as it marks.
        caps.supportsRenderTextureFormat[c.format] = false;
        EXPECT_FALSE(probe->CheckDeviceSupport(c.needsDepth, c.needsHdr));
        caps = saved;
        // A failure is not remembered: the check asks the device anew and gives supported back.
        EXPECT_TRUE(probe->CheckDeviceSupport(c.needsDepth, c.needsHdr)) << "the device has it again";
        DestroyObjectImmediate(effect, false);
    }
}

// Replaces whichever SystemInfo query a test names. Zero reads as false, so it serves for image
// effects and for render textures alike.
int32_t NoImageEffects()
{
    return 0;
}

// The effects of the camera base, each with the warnings it gives when the
// device has no image effects (the antialiasing's is its mode-5 shader's),
// and the single-shader ones, which switch off quietly.
struct EffectWarnings
{
    const char* name;
    size_t warnings;
};
// Two tests walk this table, one with support absent from the start and one losing it while the
// effect runs. Each count has to hold in both situations.
const EffectWarnings kCameraBaseEffects[] = {{"AmbientObscuranceEffect", 1},
                                             {"AntialiasingEffect", 0},
                                             {"BloomEffect", 1},
                                             {"BloomAndFlaresEffect", 1},
                                             {"BloomOptimizedEffect", 1},
                                             {"BlurOptimizedEffect", 1},
                                             {"CameraMotionBlurEffect", 1},
                                             {"ColorCorrectionCurvesEffect", 1},
                                             {"ColorCorrectionLookupEffect", 1},
                                             {"ContrastEnhanceEffect", 1},
                                             {"CreaseShadingEffect", 1},
                                             {"DepthOfFieldEffect", 1},
                                             {"DepthOfFieldDeprecatedEffect", 1},
                                             {"EdgeDetectionEffect", 1},
                                             {"FilmicGrainEffect", 1},
                                             {"FisheyeEffect", 1},
                                             {"GlobalFogEffect", 1},
                                             {"ScreenOverlayEffect", 1},
                                             {"SunShaftsEffect", 1},
                                             {"TiltShiftEffect", 1},
                                             {"TonemappingEffect", 1},
                                             {"VignetteEffect", 1}};
const EffectWarnings kSingleShaderEffects[] = {
    {"GrayscaleEffect", 0}, {"SepiaToneEffect", 0}, {"TwirlEffect", 0}, {"VortexEffect", 0}};

// Every effect of either base family on a device that runs no image
// effects: the frame shows the scene as drawn and the effect switches off,
// with the one warning for an effect of the camera base and quietly for a
// single-shader one (and for the antialiasing, whose warning is its mode-5
// shader's).
TEST_F(ImageEffectBases, OnADeviceWithoutImageEffectsEveryEffectSwitchesOffAndTheSceneShows)
{
    // The replacement is in place before any effect is added and lasts until the test ends, so no
    // effect gets to see a device with support.
    velto::test::ScopedInternalCall none("VeltoEngine.SystemInfo::get_supportsImageEffects", &NoImageEffects);
    std::vector<EffectWarnings> effects(std::begin(kCameraBaseEffects), std::end(kCameraBaseEffects));
    effects.insert(effects.end(), std::begin(kSingleShaderEffects), std::end(kSingleShaderEffects));
    for (const EffectWarnings& e : effects)
    {
        SCOPED_TRACE(e.name);
        MonoBehaviour* effect = AddEffect("ImageEffects", e.name);
        ASSERT_NE(effect, nullptr);
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        EXPECT_TRUE(RedAsDrawn(Red(Render(2))));
        EXPECT_EQ(log.Count("not supported on the current platform"), e.warnings) << log.ConsoleText();
        // Together with the count above, this shows that nothing else was logged: the matching
        // lines are all the lines. For a count of 0 the log has to be empty.
        EXPECT_EQ(log.Entries().size(), e.warnings) << log.ConsoleText();
        EXPECT_FALSE(effect->GetEnabled());
        DestroyObjectImmediate(effect, false);
    }
}

// The effects outside both bases check the device themselves when they
// start (the occlusion effect at its first frame): each switches off and
// the scene shows.
TEST_F(ImageEffectBases, OnADeviceWithoutImageEffectsTheEffectsOfNoBaseSwitchOffToo)
{
    velto::test::ScopedInternalCall none("VeltoEngine.SystemInfo::get_supportsImageEffects", &NoImageEffects);
    for (const char* name : {"ContrastStretchEffect", "BlurEffect", "NoiseAndScratchesEffect",
                             "ColorCorrectionRampEffect", "AccumulationMotionBlurEffect", "AmbientOcclusionEffect"})
    {
        SCOPED_TRACE(name);
        MonoBehaviour* effect = AddEffect("ImageEffects", name);
        ASSERT_NE(effect, nullptr);
        // The picture is read after two frames, which leaves room for an effect that does its
        // check only in its first frame.
        EXPECT_TRUE(RedAsDrawn(Red(Render(2))));
        EXPECT_FALSE(effect->GetEnabled());
        DestroyObjectImmediate(effect, false);
    }
}

// The colour accumulation keeps a texture of its own: without render
// textures it switches off as it starts, before any shader check.
TEST_F(ImageEffectBases, WithoutRenderTexturesTheColourAccumulationSwitchesOff)
{
    // Only the render texture query is replaced. Image effects are still reported as the device
    // has them, so the effect has to ask for render textures separately.
    velto::test::ScopedInternalCall none("VeltoEngine.SystemInfo::get_supportsRenderTextures", &NoImageEffects);
    MonoBehaviour* effect = AddEffect("ImageEffects", "AccumulationMotionBlurEffect");
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(RedAsDrawn(Red(Render(2))));
    EXPECT_FALSE(effect->GetEnabled());
}

// Support lost while an effect of the camera base runs: the call that finds
// it copies its source unchanged and draws nothing more, with its one
// warning (none for the antialiasing), and the effect switches off.
TEST_F(ImageEffectBases, SupportLostWhileRunningCopiesTheSourceUnchangedAndSwitchesTheEffectOff)
{
    for (const EffectWarnings& e : kCameraBaseEffects)
    {
        SCOPED_TRACE(e.name);
        MonoBehaviour* effect = AddEffect("ImageEffects", e.name);
        ASSERT_NE(effect, nullptr);
        // The effect first runs with support present, so its resources are made and the loss below
        // hits a working effect. The assertion that follows keeps a start-up failure from passing
        // as that loss.
        Render(2);
        ASSERT_TRUE(effect->GetEnabled());
        // The size is that of the picture from DrawHardEdges, so the blit maps texel to texel and
        // a shift by even one texel would change the read-back.
        VE::RenderTexture* source = VE::RenderTexture::GetTemporary(64, 48);
        VE::RenderTexture* destination = VE::RenderTexture::GetTemporary(64, 48);
        VE::RenderTexture::set_active(source);
        VE::GL::Clear(true, true, VE::Color{0.2f, 0.6f, 0.4f, 1.0f});
        DrawHardEdges(source);
        VE::RenderTexture::set_active(destination);
        // Black in the destination makes a skipped copy visible: whatever the temporary texture
        // held before cannot pass for the source.
        VE::GL::Clear(true, true, VE::Color{0.0f, 0.0f, 0.0f, 1.0f});
        // Read before the filter runs, so that the comparison would also catch an effect that
        // draws into its own source.
        const std::vector<uint8_t> original = ReadBack(source);
        {
            velto::test::ScopedInternalCall none("VeltoEngine.SystemInfo::get_supportsImageEffects", &NoImageEffects);
            ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
            {
                // The recording is limited to the filter call by this inner scope, so the
                // read-back after it is not among the passes counted.
                RecordedDraws draws;
                // Called directly and not through Render, so the test owns both textures and can
                // compare them. The filter takes native objects, which are looked up from the
                // instance IDs of the managed ones.
                effect->RenderImageFilter(Object::IDToPointer(source->m_InstanceID),
                                          Object::IDToPointer(destination->m_InstanceID));
                // A plain copy is recorded as "-". One such entry means a single copy and no pass
                // of the effect's own.
                EXPECT_EQ(gPasses, std::vector<std::string>{"-"}) << "the copy and nothing more";
            }
            EXPECT_TRUE(ReadBack(destination) == original);
            EXPECT_EQ(log.Entries().size(), e.warnings) << log.ConsoleText();
            EXPECT_FALSE(effect->GetEnabled());
        }
        VE::RenderTexture::ReleaseTemporary(source);
        VE::RenderTexture::ReleaseTemporary(destination);
        DestroyObjectImmediate(effect, false);
    }
}

// An effect that switches itself off inside its frame (its shader gone)
// leaves that frame the camera's picture, as the frames after it show it.
TEST_F(ImageEffectBases, TheFrameInWhichTheOnlyEffectSwitchesOffShowsTheCamerasPicture)
{
    MonoBehaviour* effect = AddEffect("ImageEffects", "GrayscaleEffect");
    ASSERT_NE(effect, nullptr);
    Render(2);
    ASSERT_TRUE(effect->GetEnabled());
    // Cleared behind the effect's back after it has run, so the effect has to notice the loss
    // while it may still hold a material made from that shader.
    reinterpret_cast<SingleShaderImageEffect*>(effect->GetInstance())->shader = nullptr;
    std::vector<uint8_t> lost;
    {
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        // Exactly one frame, the one in which the effect finds its shader gone. A second would
        // already be drawn without the effect and hide a bad first one.
        lost = Render(1);
    }
    ASSERT_FALSE(effect->GetEnabled());
    // The effect is off by now, so this frame serves as the reference picture.
    const std::vector<uint8_t> after = Render(1);
    const Color32 centre = At(after, kWidth / 2, kHeight / 2);
    // Two black frames would be equal and prove nothing, so the reference has to show something at
    // the centre.
    ASSERT_FALSE(centre.r == 0 && centre.g == 0 && centre.b == 0) << "the stage draws something there";
    const Color32 shown = At(lost, kWidth / 2, kHeight / 2);
    // The whole pictures are compared. The centre colours are only there to make a failure
    // readable.
    EXPECT_TRUE(lost == after) << "the frame shows " << int(shown.r) << "," << int(shown.g) << "," << int(shown.b)
                               << " at the centre where the next shows " << int(centre.r) << "," << int(centre.g)
                               << "," << int(centre.b);
}

// A single-shader effect whose shader goes while it runs: the call copies
// its source unchanged and draws nothing more, says so once, and the effect
// switches off.
TEST_F(ImageEffectBases, AShaderLostByASingleShaderEffectCopiesTheSourceAndDrawsNothingMore)
{
    for (const char* name : {"GrayscaleEffect", "SepiaToneEffect", "TwirlEffect", "VortexEffect",
                             "ColorCorrectionRampEffect", "AccumulationMotionBlurEffect"})
    {
        SCOPED_TRACE(name);
        MonoBehaviour* effect = AddEffect("ImageEffects", name);
        ASSERT_NE(effect, nullptr);
        Render(2);
        ASSERT_TRUE(effect->GetEnabled());
        VE::RenderTexture* source = VE::RenderTexture::GetTemporary(64, 48);
        VE::RenderTexture* destination = VE::RenderTexture::GetTemporary(64, 48);
        DrawHardEdges(source);
        const std::vector<uint8_t> original = ReadBack(source);
        // Set after the frames above have run and before the capture opens, so the log holds only
        // what the one filter call reports.
        reinterpret_cast<SingleShaderImageEffect*>(effect->GetInstance())->shader = nullptr;
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        {
            RecordedDraws draws;
            effect->RenderImageFilter(Object::IDToPointer(source->m_InstanceID),
                                      Object::IDToPointer(destination->m_InstanceID));
            EXPECT_EQ(gPasses, std::vector<std::string>{"-"}) << "the copy and nothing more";
        }
        EXPECT_TRUE(ReadBack(destination) == original);
        EXPECT_EQ(log.Count("Missing shader in"), 1u) << log.ConsoleText();
        // The one line allowed is the missing shader message counted above. A second line of any
        // kind fails here.
        EXPECT_EQ(log.Entries().size(), 1u) << log.ConsoleText();
        EXPECT_FALSE(effect->GetEnabled());
        VE::RenderTexture::ReleaseTemporary(source);
        VE::RenderTexture::ReleaseTemporary(destination);
        DestroyObjectImmediate(effect, false);
    }
}

TEST_F(ImageEffectBases, AddingAnEffectOfEitherBaseAddsACameraWhereNoneIs)
{
    for (const char* base : kBases)
    {
        SCOPED_TRACE(base);
        // The object is made with a name and no camera. The probes register no camera requirement
        // of their own, so the camera found below comes from what their bases ask for.
        auto* go = VE::New<VE::GameObject, &VE::GameObject::CtorWithName>(ambrel::NewString("Bare"));
        ambrel::Class* klass = ambrel::FindClassInAnyImage(kTestNamespace, base);
        ASSERT_NE(go->AddComponent(ambrel::GetSystemType(klass)), nullptr);
        EXPECT_NE(go->GetComponent<VE::Camera>(), nullptr);
        VE::EngineObject::DestroyImmediate(go, false);
    }
}

// Before it has checked the device, an effect counts as supported, with HDR
// textures and without compute (a real effect: its constructor runs the
// base's).
TEST_F(ImageEffectBases, ANewEffectStartsSupportedWithHdrTexturesAndWithoutCompute)
{
    // No frame is rendered before the fields are read, so they still hold what the constructor
    // set.
    auto* effect = AddEffect<ImageEffects::BlurOptimizedEffect>(kNoRows);
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->supported);
    EXPECT_TRUE(effect->hdrTexturesSupported);
    EXPECT_FALSE(effect->computeSupported);
}

TEST_F(ImageEffectBases, CheckingForDepthTwiceSetsTheDepthBitAndKeepsTheOthers)
{
    auto* effect = AddEffect<BareEffect>(kNoRows);
    ASSERT_NE(effect, nullptr);
    // Mode 2 is a bit other than depth. Setting the depth bit gives 2 | 1 = 3, and doing it again
    // leaves 3, where adding 1 on each call would end at 4.
    GetCamera().SetDepthTextureMode(2);
    EXPECT_TRUE(effect->CheckDeviceSupport(true));
    EXPECT_TRUE(effect->CheckDeviceSupport(true));
    EXPECT_EQ(GetCamera().GetDepthTextureMode(), 3);
    EXPECT_TRUE(effect->supported);
    EXPECT_TRUE(effect->hdrTexturesSupported) << "the device renders half floats";
    EXPECT_EQ(effect->SupportsComputeEffects(), effect->computeSupported);
}

// The HDR check answers the plain check's failure even where HDR textures
// exist, and the check without arguments asks for no depth: on a device
// without the depth format it passes and leaves the camera's depth mode.
TEST_F(ImageEffectBases, TheHdrCheckKeepsTheDepthChecksFailureAndTheBareCheckAsksNoDepth)
{
    GfxCaps& caps = GetGfxCaps();
    const GfxCaps saved = caps;
    auto* effect = AddEffect<BareEffect>(kNoRows);
    ASSERT_NE(effect, nullptr);
    // Starting from 0 makes a change to the depth mode by either check below show up at the end.
    GetCamera().SetDepthTextureMode(0);
    caps.supportsRenderTextureFormat[1] = false;
    EXPECT_FALSE(effect->CheckDeviceSupport(true, true)) << "no depth format, HDR there";
    // HDR is still reported as there, so the false above can only come from the missing depth
    // format.
    EXPECT_TRUE(effect->hdrTexturesSupported);
    EXPECT_FALSE(effect->supported);
    EXPECT_TRUE(effect->CheckDeviceSupport()) << "no depth asked for";
    // The passing check has cleared the failure left by the one before it.
    EXPECT_TRUE(effect->supported);
    // This covers both calls: the failed depth check must not have set the depth bit either.
    EXPECT_EQ(GetCamera().GetDepthTextureMode(), 0);
    caps = saved;
}

// Asking for depth takes the object's camera: on an object whose camera is
// gone that is a managed null reference, not a crash.
TEST_F(ImageEffectBases, AskingForDepthWithoutACameraIsANullReference)
{
    auto* go = VE::New<VE::GameObject, &VE::GameObject::CtorWithName>(ambrel::NewString("Bare"));
    ambrel::Class* klass = ambrel::FindClassInAnyImage(kTestNamespace, "BareEffect");
    auto* effect = static_cast<BareEffect*>(go->AddComponent(ambrel::GetSystemType(klass)));
    ASSERT_NE(effect, nullptr);
    VE::Camera* camera = go->GetComponent<VE::Camera>();
    ASSERT_NE(camera, nullptr);
    VE::EngineObject::DestroyImmediate(camera, false);
    // If the camera were still there, the call below would not throw and the failure would point
    // at the wrong place.
    ASSERT_EQ(go->GetComponent<VE::Camera>(), nullptr) << "the camera could not be taken away";
    // The helper runs the call and gives back the name of the managed exception it raised, so the
    // test goes on and can destroy the object.
    EXPECT_EQ(apitest::ManagedExceptionOf([&] { effect->CheckDeviceSupport(true); }), "NullReferenceException");
    VE::EngineObject::DestroyImmediate(go, false);
}

TEST_F(ImageEffectBases, TheBasePrepareResourcesWarnsThatItShouldBeOverridden)
{
    // Opened before the effect is added, so a line logged while adding it would count too and
    // break the exact count below.
    ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
    auto* effect = AddEffect<BareEffect>(kNoRows);
    ASSERT_NE(effect, nullptr);
    Render(1); // Start
    ASSERT_EQ(log.Entries().size(), 1u);
    const velto::test::LogEntry entry = log.Entries()[0];
    EXPECT_NE(entry.message.find("not overridden"), std::string::npos) << entry.message;
    // The message has to name the effect it is about, in the form its own ToString gives.
    EXPECT_NE(entry.message.find(ambrel::StringToUTF8(effect->ToString())), std::string::npos) << entry.message;
    EXPECT_EQ(entry.type, kLogTypeWarning);
}

TEST_F(ImageEffectBases, AMaterialDestroyedFromOutsideIsMadeAgainNextFrame)
{
    for (const char* base : kBases)
    {
        SCOPED_TRACE(base);
        MonoBehaviour* effect = AddWithShader(base, Inverting());
        ASSERT_NE(effect, nullptr);
        Render(1);
        // The material is looked up again on each use, because the effect replaces the pointer
        // when it makes a new one. The cast follows the base, as the two keep it in different
        // fields.
        auto material = [&]() -> VE::Material*
        {
            if (std::string(base) == "ProbeSingleEffect")
                return reinterpret_cast<ProbeSingleEffect*>(effect->GetInstance())->materialInstance.Get();
            return reinterpret_cast<ProbeEffect*>(effect->GetInstance())->material.Get();
        };
        VE::Material* first = material();
        ASSERT_TRUE(VE::EngineObject::op_Implicit(first));
        // The flags differ by base: the single-shader base also hides its material, while the
        // camera base only keeps it from being saved.
        EXPECT_EQ(first->get_hideFlags(),
                  std::string(base) == "ProbeSingleEffect" ? VE::HideFlags::HideAndDontSave : VE::HideFlags::DontSave);
        VE::EngineObject::DestroyImmediate(first, false);
        // The very next frame has to be inverted again, so the material is replaced before drawing
        // and no frame passes through unchanged.
        EXPECT_TRUE(RedInverted(Red(Render(1))));
        EXPECT_TRUE(VE::EngineObject::op_Implicit(material()));
        EXPECT_NE(material(), first);
        DestroyObjectImmediate(effect, false);
    }
}

TEST_F(ImageEffectBases, DisablingTheSingleShaderEffectDestroysItsMaterial)
{
    MonoBehaviour* effect = AddWithShader("ProbeSingleEffect", Inverting());
    ASSERT_NE(effect, nullptr);
    Render(1);
    auto* single = reinterpret_cast<ProbeSingleEffect*>(effect->GetInstance());
    // Kept in a local so that this material can still be asked about after the effect has let go
    // of it.
    VE::Material* made = single->materialInstance.Get();
    ASSERT_TRUE(VE::EngineObject::op_Implicit(made));
    effect->SetEnabled(false);
    EXPECT_FALSE(VE::EngineObject::op_Implicit(made));
    effect->SetEnabled(true);
    // Enabled again, the effect builds a new material from the shader it still has.
    EXPECT_TRUE(RedInverted(Red(Render(1))));
}

TEST_F(ImageEffectBases, EdgeStripsCoverOneTexelAlongEachEdgeOncePerPass)
{
    auto* effect = AddEffect<BareEffect>(kNoRows);
    ASSERT_NE(effect, nullptr);
    // Two passes adding a quarter each: a texel covered once per pass is half grey.
    VE::Shader* adding = ShaderFromText(
        ImageShaderText({{"out_Color = vec4(0.25);", "Blend One One"}, {"out_Color = vec4(0.25);", "Blend One One"}}));
    // The passes only add to the target, so each covering of a texel leaves 0.25 behind and the
    // colour tells how often it was drawn.
    VE::Material* material = VE::New<VE::Material, &VE::Material::CtorWithShader>(adding);
    auto* target = VE::New<VE::RenderTexture>(8, 6, 0);
    // The strips are drawn outside Render, so the test opens and closes the device frame itself.
    // The read-back lies inside it.
    GetGfxDevice().BeginFrame();
    VE::RenderTexture::set_active(target);
    // Additive blending needs a target of zeros, or the sums below would start from leftover
    // contents.
    VE::GL::Clear(true, true, VE::Color{0, 0, 0, 0});
    effect->DrawEdgeStrips(target, material);
    const std::vector<uint8_t> pixels = ReadBack(target);
    GetGfxDevice().EndFrame();
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const bool edge = x == 0 || x == 7 || y == 0 || y == 5;
            // Corners lie in two strips.
            const bool corner = (x == 0 || x == 7) && (y == 0 || y == 5);
            // An edge texel gets 2 * 0.25 = 0.5, about 128. A corner lies in two strips, so it
            // gets 4 * 0.25 = 1.0, which is 255. Inside nothing is drawn.
            const int want = corner ? 255 : edge ? 128 : 0;
            // The red byte of the texel, at four bytes each: texel (7, 5) starts at (5 * 8 + 7) *
            // 4 = 188. The expected pattern is the same upside down, so the row order of the
            // read-back does not matter.
            const int got = pixels[size_t(y * 8 + x) * 4];
            EXPECT_NEAR(got, want, 3) << "texel " << x << "," << y;
        }
    VE::EngineObject::DestroyImmediate(material, false);
    VE::EngineObject::DestroyImmediate(target, false);
}
} // namespace
} // namespace effecttest
