// The fast bloom and the two blurs on the GLES driver: each one's golden
// picture, what it does to the scene (softer edges; a glow that only adds
// light), the size it works at by its settings and the parameters its last
// pass saw, an empty temporary pool and no managed allocation after its
// frame, and the sound form of a missing shader (off with one log line, the
// picture passed through). Then each one's material: the optimized effects
// destroy theirs when disabled and make a new one on the next frame; every
// four-tap blur shares one, made from the first shader that asked. And the
// blur that keeps its picture: drawn once, the scene left undrawn while the
// view holds, blurred again when the camera moves or the picture is let go.
#include "Runtime/camera/Camera.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/textures/RenderTexture.h"
#include "managed/game-support/image-effects/EffectProperties.h"
#include "managed/game-support/image-effects/FastBlurEffects.h"
#include "tests/managed/game-support/image-effects/DepthEffectTestSupport.h"
#include "tests/managed/game-support/image-effects/EffectTestSupport.h"
#include "tests/managed/game-support/image-effects/MiscEffectTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <utility>

namespace effecttest
{
namespace
{
namespace VE = VeltoEngine;
using ImageEffects::BloomOptimizedEffect;
using ImageEffects::BlurEffect;
using ImageEffects::BlurOptimizedEffect;

enum class Kind
{
    kBloom,
    kBlurOptimized,
    kBlur,
};

struct EffectCase
{
    const char* name;
    Kind kind;
    const char* golden;
};

void PrintTo(const EffectCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string CaseName(const ::testing::TestParamInfo<EffectCase>& info)
{
    return info.param.name;
}

const EffectCase kEffects[] = {
    {"BloomOptimized", Kind::kBloom, "effect_bloom_optimized"},
    {"BlurOptimized", Kind::kBlurOptimized, "effect_blur_optimized"},
    {"Blur", Kind::kBlur, "effect_blur"},
};

// The summed squared steps between horizontal neighbours' green: what a blur
// takes away.
double EdgeEnergy(const std::vector<uint8_t>& picture)
{
    double energy = 0.0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 1; x < kWidth; ++x)
        {
            const double step = double(picture[size_t((y * kWidth + x) * 4 + 1)]) -
                                double(picture[size_t((y * kWidth + x - 1) * 4 + 1)]);
            energy += step * step;
        }
    return energy;
}

::Material* NativeMaterial(VE::Material* material)
{
    return material != nullptr ? dynamic_instanceid_cast<::Material>(::Object::IDToPointer(material->m_InstanceID))
                               : nullptr;
}

class FastBlurTest : public MiscEffectTest
{
protected:
    void TearDown() override
    {
        // The class-wide material outlives its components otherwise.
        BlurEffect::sharedMaterial = nullptr;
        MiscEffectTest::TearDown();
    }

    MonoBehaviour* Add(Kind kind, const std::vector<databuild::ImageEffectShaderRow>& rows)
    {
        switch (kind)
        {
            case Kind::kBloom:
                return NativeBehaviour(AddEffect<BloomOptimizedEffect>(rows));
            case Kind::kBlurOptimized:
                return NativeBehaviour(AddEffect<BlurOptimizedEffect>(rows));
            case Kind::kBlur:
                return NativeBehaviour(AddEffect<BlurEffect>(rows));
        }
        return nullptr;
    }
    MonoBehaviour* Add(Kind kind) { return Add(kind, databuild::ImageEffectShaderRows()); }

    template <typename T> static T* Script(MonoBehaviour* behaviour)
    {
        return reinterpret_cast<T*>(behaviour->GetInstance());
    }
    static MonoBehaviour* NativeBehaviour(VE::MonoBehaviour* script)
    {
        return script != nullptr ? dynamic_instanceid_cast<MonoBehaviour>(::Object::IDToPointer(script->m_InstanceID))
                                 : nullptr;
    }

    // The smallest render texture the frame gave back to the pool, after the
    // pool was emptied: the size the effect worked at (the camera's own
    // temporaries are the screen's size).
    std::pair<int, int> SmallestTemporaryOfAFrame()
    {
        ReleaseUnusedTemporaryRenderTextures(0);
        Render(1);
        std::pair<int, int> smallest{kWidth, kHeight};
        for (const TempRenderTexturePool::FreeEntry& entry : GetTemporaryRenderTexturePool()->freeList)
            if (auto* texture = dynamic_instanceid_cast<RenderTexture>(::Object::IDToPointer(entry.texture)))
                if (texture->GetWidth() * texture->GetHeight() < smallest.first * smallest.second)
                    smallest = {texture->GetWidth(), texture->GetHeight()};
        return smallest;
    }
};

class FastBlurEffect : public FastBlurTest, public ::testing::WithParamInterface<EffectCase>
{
};

TEST_P(FastBlurEffect, MatchesItsGoldenPicture)
{
    ASSERT_NE(Add(GetParam().kind), nullptr);
    ExpectMatchesGolden(GetParam().golden);
}

TEST_P(FastBlurEffect, GivesEveryTemporaryBackAndAllocatesNothingPerFrame)
{
    ASSERT_NE(Add(GetParam().kind), nullptr);
    const FrameCost cost = MeasureFrame();
    EXPECT_EQ(cost.temporariesLeft, 0);
    EXPECT_EQ(cost.managedBytes, 0);
}

TEST_P(FastBlurEffect, WithoutAShaderSwitchesOffWithOneLogLineAndPassesThePictureThrough)
{
    const std::vector<uint8_t> plain = Render(1);
    velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kCallback,
                                      velto::test::ScopedLogCapture::Console::kSilence);
    MonoBehaviour* effect = Add(GetParam().kind, {});
    ASSERT_NE(effect, nullptr);
    const std::vector<uint8_t> picture = Render(3);
    EXPECT_FALSE(effect->GetEnabled());
    EXPECT_EQ(log.Count("Missing shader in "), 1u);
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(picture, plain);
}

INSTANTIATE_TEST_SUITE_P(Effects, FastBlurEffect, ::testing::ValuesIn(kEffects), CaseName);

// Every blur, whatever its pass set, takes most of the edges' energy away;
// the bloom keeps the picture and adds a glow around the bright spot.
TEST_F(FastBlurTest, TheBlursSoftenTheEdgesAndTheBloomOnlyAddsLight)
{
    const std::vector<uint8_t> plain = Render(1);
    const double plainEnergy = EdgeEnergy(plain);
    const struct
    {
        const char* name;
        Kind kind;
        std::function<void(MonoBehaviour*)> set;
    } blurs[] = {
        {"optimized, first pass pair", Kind::kBlurOptimized, [](MonoBehaviour*) {}},
        {"optimized, second pass pair", Kind::kBlurOptimized,
         [](MonoBehaviour* b) { Script<BlurOptimizedEffect>(b)->blurPassSet = 1; }},
        {"optimized, full size", Kind::kBlurOptimized,
         [](MonoBehaviour* b) { Script<BlurOptimizedEffect>(b)->downsample = 0; }},
        {"four-tap", Kind::kBlur, [](MonoBehaviour*) {}},
        {"four-tap, downsample alone", Kind::kBlur, [](MonoBehaviour* b) { Script<BlurEffect>(b)->iterations = 0; }},
    };
    for (const auto& c : blurs)
    {
        SCOPED_TRACE(c.name);
        MonoBehaviour* effect = Add(c.kind);
        ASSERT_NE(effect, nullptr);
        c.set(effect);
        EXPECT_LT(EdgeEnergy(Render(2)), plainEnergy * 0.5);
        DestroyObjectImmediate(effect, false);
    }

    // More cone passes blur more than the four-tap downsample alone.
    MonoBehaviour* blur = Add(Kind::kBlur);
    Script<BlurEffect>(blur)->iterations = 0;
    const double downsampleOnly = EdgeEnergy(Render(2));
    Script<BlurEffect>(blur)->iterations = 3;
    EXPECT_LT(EdgeEnergy(Render(1)), downsampleOnly * 0.8);
    DestroyObjectImmediate(blur, false);

    MonoBehaviour* bloom = Add(Kind::kBloom);
    ASSERT_NE(bloom, nullptr);
    const std::vector<uint8_t> glowing = Render(2);
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_GE(int(glowing[i]) + 1, int(plain[i])) << "byte " << i << " got darker";
    // Beside the white spot (5 pixels out from its edge) the glow shows.
    const Color32 before = At(plain, SceneLayout::kSpotX + 10, SceneLayout::kSpotY);
    const Color32 after = At(glowing, SceneLayout::kSpotX + 10, SceneLayout::kSpotY);
    EXPECT_GT(int(after.r) + after.g + after.b, int(before.r) + before.g + before.b + 30);
}

// The working size follows the settings, and the last parameter vector the
// shader saw holds the iteration's spread (blur size by the width scale,
// plus the iteration), threshold and intensity.
TEST_F(FastBlurTest, EachWorksAtTheSizeItsSettingsGiveWithTheSpreadOfItsLastIteration)
{
    const struct
    {
        const char* name;
        Kind kind;
        std::function<void(MonoBehaviour*)> set;
        int width, height;
        ColorRGBA lastParams; // negative: not checked (no parameter vector)
    } cases[] = {
        {"blur, downsample 0", Kind::kBlurOptimized,
         [](MonoBehaviour* b) { Script<BlurOptimizedEffect>(b)->downsample = 0; }, 160, 240,
         ColorRGBA(3 + 1, -3 - 1, 0, 0)},
        {"blur, downsample 1", Kind::kBlurOptimized, [](MonoBehaviour*) {}, 80, 120,
         ColorRGBA(1.5f + 1, -1.5f - 1, 0, 0)},
        {"blur, downsample 2, size 4, one iteration", Kind::kBlurOptimized,
         [](MonoBehaviour* b)
         {
             auto* blur = Script<BlurOptimizedEffect>(b);
             blur->downsample = 2;
             blur->blurSize = 4.0f;
             blur->blurIterations = 1;
         },
         40, 60, ColorRGBA(1, -1, 0, 0)},
        {"bloom, low resolution", Kind::kBloom, [](MonoBehaviour*) {}, 40, 60, ColorRGBA(0.5f, 0, 0.25f, 0.75f)},
        {"bloom, high resolution, three iterations", Kind::kBloom,
         [](MonoBehaviour* b)
         {
             auto* bloom = Script<BloomOptimizedEffect>(b);
             bloom->resolutionMode = 1;
             bloom->blurSize = 2.0f;
             bloom->blurIterations = 3;
             bloom->threshold = 0.5f;
             bloom->intensity = 1.5f;
         },
         80, 120, ColorRGBA(2 + 2, 0, 0.5f, 1.5f)},
        {"four-tap blur", Kind::kBlur, [](MonoBehaviour*) {}, 40, 60, ColorRGBA(-1, -1, -1, -1)},
    };
    const int params = FastPropertyName::IndexForName(ImageEffects::EffectProperties::kParams);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MonoBehaviour* effect = Add(c.kind);
        ASSERT_NE(effect, nullptr);
        c.set(effect);
        Render(1); // Start
        EXPECT_EQ(SmallestTemporaryOfAFrame(), std::make_pair(c.width, c.height));
        if (c.lastParams.r >= 0)
        {
            VE::Material* material = c.kind == Kind::kBloom ? Script<BloomOptimizedEffect>(effect)->bloomMaterial.Get()
                                                            : Script<BlurOptimizedEffect>(effect)->blurMaterial.Get();
            ASSERT_NE(NativeMaterial(material), nullptr);
            const ColorRGBA got = NativeMaterial(material)->GetColor(params);
            EXPECT_FLOAT_EQ(got.r, c.lastParams.r);
            EXPECT_FLOAT_EQ(got.g, c.lastParams.g);
            EXPECT_FLOAT_EQ(got.b, c.lastParams.b);
            EXPECT_FLOAT_EQ(got.a, c.lastParams.a);
        }
        DestroyObjectImmediate(effect, false);
    }
}

// A stored iteration count beyond the field's range (1 to 4) draws as its
// end of the range, in one frame, instead of holding the frame for ever.
class FastBlurDraws : public DepthEffectTest
{
};

// Each blur iteration is a pass pair, vertical then horizontal: the first
// pair for pass set 0, the second (two passes on) for any other set, between
// the bloom's downsample (1) and composite (0) or after the blur's
// downsample (0).
TEST_F(FastBlurDraws, EachPassSetDrawsItsOwnPairPerIteration)
{
    MonoBehaviour* bloomNative = nullptr;
    auto* bloom = AddEffect<BloomOptimizedEffect>(bloomNative);
    ASSERT_NE(bloom, nullptr);
    MonoBehaviour* blurNative = nullptr;
    auto* blur = AddEffect<BlurOptimizedEffect>(blurNative);
    ASSERT_NE(blur, nullptr);
    Render(1);
    ASSERT_TRUE(bloom->bloomMaterial && blur->blurMaterial);
    for (const int32_t set : {0, 1, 2})
    {
        SCOPED_TRACE(set);
        const int o = set == 0 ? 0 : 2;
        const auto name = [](const char* m, int pass) { return std::string(m) + " " + std::to_string(pass); };
        bloom->blurPassSet = set;
        bloom->blurIterations = 2;
        blur->blurPassSet = set;
        blur->blurIterations = 2;
        Images images(64, 48);
        RecordedDraws draws;
        gNames = {{bloom->bloomMaterial.Get(), "bloom"}, {blur->blurMaterial.Get(), "blur"}};
        bloom->OnRenderImage(images.source, images.destination);
        blur->OnRenderImage(images.source, images.destination);
        gNames.clear();
        EXPECT_EQ(gPasses, (std::vector<std::string>{name("bloom", 1), name("bloom", 2 + o), name("bloom", 3 + o),
                                                     name("bloom", 2 + o), name("bloom", 3 + o), name("bloom", 0),
                                                     name("blur", 0), name("blur", 1 + o), name("blur", 2 + o),
                                                     name("blur", 1 + o), name("blur", 2 + o), "-"}));
    }
    (void)bloomNative;
    (void)blurNative;
}

TEST_F(FastBlurTest, AStoredIterationCountBeyondItsRangeDrawsAsTheRangesEnd)
{
    for (Kind kind : {Kind::kBloom, Kind::kBlurOptimized})
    {
        MonoBehaviour* native = Add(kind);
        ASSERT_NE(native, nullptr);
        auto set = [&](int32_t n) {
            if (kind == Kind::kBloom)
                Script<BloomOptimizedEffect>(native)->blurIterations = n;
            else
                Script<BlurOptimizedEffect>(native)->blurIterations = n;
        };
        set(4);
        const std::vector<uint8_t> most = Render(2);
        set(2000000000);
        EXPECT_EQ(Render(1), most);
        set(1);
        const std::vector<uint8_t> least = Render(1);
        set(-2000000000);
        EXPECT_EQ(Render(1), least);
        DestroyObjectImmediate(native, false);
    }
}

TEST_F(FastBlurTest, TheOptimizedEffectsDestroyTheirMaterialWhenDisabledAndMakeANewOneNextFrame)
{
    const struct
    {
        Kind kind;
        std::function<VE::Material*(MonoBehaviour*)> material;
    } cases[] = {
        {Kind::kBloom, [](MonoBehaviour* b) { return Script<BloomOptimizedEffect>(b)->bloomMaterial.Get(); }},
        {Kind::kBlurOptimized, [](MonoBehaviour* b) { return Script<BlurOptimizedEffect>(b)->blurMaterial.Get(); }},
    };
    for (const auto& c : cases)
    {
        MonoBehaviour* effect = Add(c.kind);
        ASSERT_NE(effect, nullptr);
        const std::vector<uint8_t> first = Render(2);
        ::Material* before = NativeMaterial(c.material(effect));
        ASSERT_NE(before, nullptr);
        const int beforeID = before->GetInstanceID();
        effect->SetEnabled(false);
        EXPECT_EQ(::Object::IDToPointer(beforeID), nullptr) << "destroyed at once";
        effect->SetEnabled(true);
        EXPECT_EQ(Render(1), first) << "the new material draws the same picture";
        ASSERT_NE(NativeMaterial(c.material(effect)), nullptr);
        EXPECT_NE(NativeMaterial(c.material(effect))->GetInstanceID(), beforeID);
        DestroyObjectImmediate(effect, false);
    }
}

// The material is class-wide: the first shader that asks makes it, a
// second component with another shader draws with it too, and disabling
// any of them destroys it for all, to be made again on next use.
TEST_F(FastBlurTest, EveryFourTapBlurSharesTheMaterialOfTheFirstShader)
{
    MonoBehaviour* first = Add(Kind::kBlur);
    MonoBehaviour* second = Add(Kind::kBlur);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    VE::Shader* other = LoadShader("ImageEffects-BlurConeTap.shader");
    Script<BlurEffect>(second)->blurShader = other;
    Render(1);
    ASSERT_TRUE(BlurEffect::sharedMaterial);
    const int shared = BlurEffect::sharedMaterial->m_InstanceID;
    EXPECT_EQ(BlurEffect::sharedMaterial->get_shader(), Script<BlurEffect>(first)->blurShader.Get());
    EXPECT_EQ(Script<BlurEffect>(second)->get_sharedMaterial()->m_InstanceID, shared);

    second->SetEnabled(false);
    EXPECT_EQ(::Object::IDToPointer(shared), nullptr) << "one disabling destroys it for every component";
    EXPECT_TRUE(first->GetEnabled());
    // Next use, from the component that asks.
    Render(1);
    ASSERT_TRUE(BlurEffect::sharedMaterial);
    EXPECT_NE(BlurEffect::sharedMaterial->m_InstanceID, shared);
    EXPECT_EQ(BlurEffect::sharedMaterial->get_shader(), Script<BlurEffect>(first)->blurShader.Get());
}
// A kept picture the device cannot copy into the destination (of another
// size) goes there by a draw: a flat orange source blurs to itself.
TEST_F(FastBlurTest, AKeptPictureReachesADestinationOfAnotherSizeByADraw)
{
    MonoBehaviour* native = Add(Kind::kBlurOptimized);
    ASSERT_NE(native, nullptr);
    auto* blur = Script<BlurOptimizedEffect>(native);
    blur->holdStillPicture = true;
    Render(1);
    auto* source = VE::New<VE::RenderTexture>(32, 32, 0);
    auto* destination = VE::New<VE::RenderTexture>(16, 16, 0);
    VE::Graphics::Blit(MakeTexture(2, 2, [](int, int) { return Color32(240, 120, 0, 255); }), source);
    VE::Graphics::Blit(MakeTexture(2, 2, [](int, int) { return Color32(0, 0, 250, 255); }), destination);
    blur->ReleaseHeldPicture();
    blur->OnRenderImage(source, destination);
    ASSERT_TRUE(blur->heldPicture);
    EXPECT_EQ(blur->heldPicture->get_width(), 32);
    const std::vector<uint8_t> out = ReadBack(destination);
    ASSERT_EQ(out.size(), 16u * 16u * 4u);
    for (const size_t texel : {size_t(0), size_t(8 * 16 + 8), size_t(16 * 16 - 1)})
    {
        EXPECT_NEAR(out[texel * 4], 240, 3) << texel;
        EXPECT_NEAR(out[texel * 4 + 1], 120, 3) << texel;
        EXPECT_NEAR(out[texel * 4 + 2], 0, 3) << texel;
    }
    VE::EngineObject::DestroyImmediate(source, false);
    VE::EngineObject::DestroyImmediate(destination, false);
    DestroyObjectImmediate(native, false);
}

// A blur that keeps its picture shows the frame it blurred first, bit for
// bit the picture of a blur that does not keep one, for as long as the
// camera's view holds: neither the blur nor the scene is drawn again (the
// kept picture goes out by the device's copy), so a sprite moved behind it
// does not show. A moved camera, or the picture let
// go, blurs anew; disabling the component frees the kept texture.
TEST_F(FastBlurTest, AKeptPictureHoldsWhileTheViewHoldsAndIsBlurredAgainWhenTheCameraMoves)
{
    MonoBehaviour* plain = Add(Kind::kBlurOptimized);
    ASSERT_NE(plain, nullptr);
    const std::vector<uint8_t> blurred = Render(2);
    DestroyObjectImmediate(plain, false);

    MonoBehaviour* native = Add(Kind::kBlurOptimized);
    ASSERT_NE(native, nullptr);
    auto* blur = Script<BlurOptimizedEffect>(native);
    blur->holdStillPicture = true;
    const uint32_t layers = GetCamera().GetCullingMask();
    GetGfxDevice().ResetFrameStats();
    EXPECT_EQ(Render(1), blurred) << "the first frame blurs as a blur that keeps nothing";
    const uint32_t blurringDraws = GetGfxDevice().GetFrameStats().counters.drawCalls;
    ASSERT_EQ(blur->blursComputed, 1);

    SpriteRenderer* sprite = nullptr;
    for (Velto::GameObject* go : Scene().gameObjects)
        if (sprite == nullptr && go != nullptr)
            sprite = go->QueryComponent<SpriteRenderer>();
    ASSERT_NE(sprite, nullptr);
    Transform& moved = sprite->GetGameObject().GetTransform();
    moved.SetPosition(moved.GetPosition() + Vector3f(1.5f, 1.0f, 0.0f));
    EXPECT_EQ(Render(4), blurred) << "held: the moved sprite is not drawn";
    GetGfxDevice().ResetFrameStats();
    EXPECT_EQ(Render(1), blurred);
    // The kept picture alone: the GLES device copies it without a draw.
    EXPECT_EQ(GetGfxDevice().GetFrameStats().counters.drawCalls, 0u)
        << "a held frame draws the scene or the blur again (" << blurringDraws << " draws blurring)";
    EXPECT_EQ(blur->blursComputed, 1);
    EXPECT_EQ(GetCamera().GetCullingMask(), layers) << "the camera's layers come back after each frame";
    ASSERT_TRUE(blur->heldPicture);
    EXPECT_EQ(blur->heldPicture->get_width(), kWidth) << "kept at the screen's size";

    Transform& camera = CameraObject().GetTransform();
    camera.SetPosition(camera.GetPosition() + Vector3f(0.5f, 0.0f, 0.0f));
    const std::vector<uint8_t> panned = Render(1);
    EXPECT_EQ(blur->blursComputed, 2) << "a moved camera blurs again";
    EXPECT_NE(panned, blurred);
    EXPECT_EQ(Render(3), panned);
    EXPECT_EQ(blur->blursComputed, 2);

    const int32_t first = blur->heldPicture->m_InstanceID;
    blur->ReleaseHeldPicture();
    EXPECT_EQ(::Object::IDToPointer(first), nullptr) << "a picture let go is destroyed";
    Render(1);
    EXPECT_EQ(blur->blursComputed, 3) << "a picture let go is blurred anew";

    ASSERT_TRUE(blur->heldPicture);
    const int32_t second = blur->heldPicture->m_InstanceID;
    native->SetEnabled(false);
    EXPECT_FALSE(blur->heldPicture) << "the kept texture goes with the component's enabled period";
    EXPECT_EQ(::Object::IDToPointer(second), nullptr);
    EXPECT_EQ(GetCamera().GetCullingMask(), layers);
    DestroyObjectImmediate(native, false);
}

// A shader taken away from a running effect (for the four-tap blur, with
// the shared material gone too): the call it is missing in copies its source
// unchanged (not a blur, not a kept picture), says so once and switches the
// effect off.
// The four-tap blur starts only when its shared material's shader is
// supported: one the device cannot run switches it off at its start and
// the picture passes through.
TEST_F(FastBlurTest, TheFourTapBlurWithAnUnsupportedShaderSwitchesOffAtItsStart)
{
    const std::vector<uint8_t> plain = Render(1);
    MonoBehaviour* effect = Add(Kind::kBlur);
    ASSERT_NE(effect, nullptr);
    Script<BlurEffect>(effect)->blurShader =
        ShaderFromText("Shader \"Hidden/EffectTests/Unsupported\" { SubShader { Pass { Program \"vp\" "
                       "{ SubProgram \"gles3 \" { \"!!GLES31AEP\" } } } } Fallback Off }");
    BlurEffect::sharedMaterial = nullptr;
    velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kCallback,
                                      velto::test::ScopedLogCapture::Console::kSilence);
    const std::vector<uint8_t> picture = Render(2);
    EXPECT_FALSE(effect->GetEnabled());
    EXPECT_EQ(picture, plain);
}

TEST_F(FastBlurTest, AShaderLostWhileRunningCopiesTheSourceUnchangedAndSwitchesOff)
{
    struct Case
    {
        const char* what;
        Kind kind;
        bool hold;
    };
    for (const Case& c : {Case{"bloom", Kind::kBloom, false}, Case{"blur", Kind::kBlurOptimized, false},
                          Case{"blur keeping its picture", Kind::kBlurOptimized, true},
                          Case{"four-tap blur", Kind::kBlur, false}})
    {
        SCOPED_TRACE(c.what);
        MonoBehaviour* effect = Add(c.kind);
        ASSERT_NE(effect, nullptr);
        auto* blur = Script<BlurOptimizedEffect>(effect);
        auto* bloom = Script<BloomOptimizedEffect>(effect);
        auto* fourTap = Script<BlurEffect>(effect);
        if (c.kind == Kind::kBlurOptimized)
            blur->holdStillPicture = c.hold;
        Render(2);
        VE::RenderTexture* source = VE::RenderTexture::GetTemporary(kWidth, kHeight);
        VE::RenderTexture* destination = VE::RenderTexture::GetTemporary(kWidth, kHeight);
        const auto draw = [&]
        {
            if (c.kind == Kind::kBloom)
                bloom->OnRenderImage(source, destination);
            else if (c.kind == Kind::kBlur)
                fourTap->OnRenderImage(source, destination);
            else
                blur->OnRenderImage(source, destination);
        };
        // Hard edges, which every one of them changes.
        VE::Graphics::Blit(MakeTexture(kWidth, kHeight, [](int x, int y)
                                       { return Color32(uint8_t((x / 4) % 2 * 255), uint8_t((y / 4) % 2 * 255), 40, 255); }),
                           source);
        const std::vector<uint8_t> original = ReadBack(source);
        draw();
        ASSERT_NE(ReadBack(destination), original) << "the effect changes the picture while it runs";
        if (c.kind == Kind::kBloom)
        {
            bloom->bloomShader = nullptr;
        }
        else if (c.kind == Kind::kBlur)
        {
            fourTap->blurShader = nullptr;
            BlurEffect::sharedMaterial = nullptr;
        }
        else
        {
            blur->blurShader = nullptr;
        }
        velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kCallback,
                                          velto::test::ScopedLogCapture::Console::kSilence);
        draw();
        EXPECT_EQ(ReadBack(destination), original);
        EXPECT_EQ(log.Count("Missing shader in "), 1u);
        EXPECT_EQ(log.Entries().size(), 1u);
        EXPECT_FALSE(effect->GetEnabled());
        VE::RenderTexture::ReleaseTemporary(source);
        VE::RenderTexture::ReleaseTemporary(destination);
        DestroyObjectImmediate(effect, false);
    }
}
} // namespace
} // namespace effecttest
