// The two blooms on the GLES driver: each glows (golden pictures), keeps the
// pool and the managed heap as it found them, switches itself off and
// passes the image through when a shader is missing, reads no image that
// was not written in the frame (temporaries and discarded targets come out
// filled with magenta), draws its streaks along the rotation, clamps its
// settings and keeps the threshold scale finite.
#include "Runtime/camera/Camera.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/Texture2D.h"
#include "managed/engine-api/Mathf.h"
#include "managed/game-support/image-effects/BloomAndFlaresEffect.h"
#include "managed/game-support/image-effects/BloomEffect.h"
#include "managed/game-support/image-effects/EffectProperties.h"
#include "tests/managed/game-support/image-effects/DepthEffectTestSupport.h"
#include "tests/managed/game-support/image-effects/EffectTestSupport.h"
#include "tests/support/ScopedInternalCall.h"
#include "tests/support/ScopedLogCapture.h"
#include "tools/databuild/SampleContent.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace effecttest
{
namespace
{
namespace VE = VeltoEngine;
using ImageEffects::BloomAndFlaresEffect;
using ImageEffects::BloomEffect;
using ImageEffects::EffectProperties;
using Picture = std::vector<uint8_t>;

// The largest difference in any one color channel, 0 to 255. Every fourth byte is alpha and is
// left out. The loop ends with the shorter picture, so the sizes are not compared here, and two
// empty pictures give 0.
int MaxDifference(const Picture& a, const Picture& b)
{
    int most = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (i % 4 != 3)
            most = std::max(most, std::abs(int(a[i]) - int(b[i])));
    return most;
}

// The lowest a minus b over the picture (negative: b is brighter somewhere).
int LeastGain(const Picture& a, const Picture& b)
{
    // No two bytes can differ by more than 255, so the first channel read sets the result.
    // Example: a channel going from 90 in b to 80 in a gives -10, and a gain elsewhere cannot hide
    // it as a sum or mean would.
    int least = 255;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (i % 4 != 3)
            least = std::min(least, int(a[i]) - int(b[i]));
    return least;
}

// Brightness as one number from 0 to 765, alpha left out. The tests compare sums so that a tinted
// glow counts whichever channel it raises.
int Sum(Color32 c)
{
    return int(c.r) + int(c.g) + int(c.b);
}

// ---- poisoned textures --------------------------------------------------------------------
// Stand-ins for GetTemporary and DiscardContents that fill the texture with
// magenta before handing it on: on a device that really drops discarded or
// stale contents, an effect that reads them shows garbage; here it shows
// magenta.
icall::Target gEngineGetTemporary;
icall::Target gEngineDiscard;
constexpr const char* kGetTemporary = "VeltoEngine.RenderTexture::GetTemporary";
constexpr const char* kDiscard = "VeltoEngine.RenderTexture::INTERNAL_CALL_DiscardContents";

// Goes from the managed wrapper to the native texture through the instance ID. A null wrapper, or
// an ID that leads to no RenderTexture, leaves everything as it was.
void FillWithMagenta(VE::RenderTexture* texture)
{
    auto* native = texture != nullptr
                       ? dynamic_instanceid_cast<RenderTexture>(Object::IDToPointer(texture->m_InstanceID))
                       : nullptr;
    if (native == nullptr)
        return;
    RenderTexture* previous = GetActiveRenderTexture();
    RenderTexture::SetActive(native);
    const float magenta[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    GetGfxDevice().Clear(kGfxClearColor, magenta, 1.0f, 0);
    RenderTexture::SetActive(previous);
}

// Has to keep the parameter list and return type of the engine's function, because it is
// registered under that function's name and is called in its place with the same arguments.
VE::RenderTexture* PoisonedGetTemporary(int32_t width, int32_t height, int32_t depth, int32_t format, int32_t readWrite,
                                        int32_t antiAliasing)
{
    using Engine = VE::RenderTexture* (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
    VE::RenderTexture* texture =
        icall::Caller<Engine>{&gEngineGetTemporary}(width, height, depth, format, readWrite, antiAliasing);
    FillWithMagenta(texture);
    return texture;
}

// Fills first and discards second, so the engine still gets the last word on the texture. Where
// its discard leaves the pixels alone, the magenta stays for a later read to pick up.
void PoisonedDiscard(VE::RenderTexture* texture)
{
    FillWithMagenta(texture);
    icall::Caller<void (*)(VE::RenderTexture*)>{&gEngineDiscard}(texture);
}

// The name must be a registered internal call, since the lookup's result is dereferenced at once.
const icall::Target& EngineTarget(const char* name)
{
    return *static_cast<const icall::Target*>(LookupInternalCallTarget(name));
}

// The engine's two functions, kept before the stand-ins replace them.
struct EngineTextureCalls
{
    EngineTextureCalls()
    {
        gEngineGetTemporary = EngineTarget(kGetTemporary);
        gEngineDiscard = EngineTarget(kDiscard);
    }
};

class PoisonedTextures : EngineTextureCalls
{
    velto::test::ScopedInternalCall m_GetTemporary{kGetTemporary, &PoisonedGetTemporary};
    velto::test::ScopedInternalCall m_Discard{kDiscard, &PoisonedDiscard};
};

// ---- the effects' settings ------------------------------------------------------------------
enum class Kind
{
    kBloom,
    kBloomAndFlares,
};

// One row of the parameterized tests, also built by hand in single tests. AddConfigured turns it
// into effect settings.
struct BloomSetup
{
    // Becomes part of the test's name through NameOf, so in kSetups it must be unique and use only
    // letters, digits and underscores, as googletest demands.
    const char* name;
    Kind kind;
    int quality;   // BloomEffect only
    // From 0 up, the effect's own flareMode: 0 draws ghosts, 1 streaks, 2 both.
    int flareMode; // -1: no flares
    bool mask;     // a flare vignette mask
    int blurIterations;
};

// googletest finds this by argument-dependent lookup and prints the setup's name in failures
// instead of the struct's raw bytes.
void PrintTo(const BloomSetup& s, std::ostream* os)
{
    *os << s.name;
}

std::string NameOf(const testing::TestParamInfo<BloomSetup>& info)
{
    return info.param.name;
}

// Adds to EffectTest a shared way to configure either bloom, plus a flare mask that the fixture
// owns.
class BloomTest : public EffectTest
{
protected:
    void TearDown() override
    {
        // The mask is made on demand, so in tests that never ask for it there is nothing to
        // destroy. It goes before the base class tears down its own state.
        if (m_Mask != nullptr)
            DestroySingleObject(m_Mask);
        EffectTest::TearDown();
    }

    // A mask that keeps the middle of the frame and drops its borders.
    VE::Texture2D* Mask()
    {
        // Made once per test and then reused, so a test that adds several masked effects hands
        // them all the same texture, and TearDown has a single one to destroy.
        if (m_Mask == nullptr)
        {
            constexpr int kSize = 16;
            m_Mask = NewObject<Texture2D>();
            m_Mask->Reset();
            m_Mask->InitTexture(kSize, kSize, kTexFormatRGBA32);
            std::vector<Color32> pixels(kSize * kSize);
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x)
                {
                    // White for x and y from 3 to 12, a 10 by 10 block in the 16 by 16 texture,
                    // with a black border three pixels wide on every side.
                    const bool inside = x > 2 && x < kSize - 3 && y > 2 && y < kSize - 3;
                    const uint8_t v = inside ? 255 : 0;
                    pixels[size_t(y * kSize + x)] = Color32(v, v, v, 255);
                }
            m_Mask->SetPixels32(0, pixels.data(), kSize * kSize);
            m_Mask->Apply(false, false);
        }
        // The effects' fields hold managed objects, so the caller gets the wrapper of the native
        // texture. The native pointer stays in m_Mask for the cleanup.
        return reinterpret_cast<VE::Texture2D*>(databuild::ManagedWrapperOf(m_Mask));
    }

    // The effect of the setup on the camera, settings made to show: a low
    // threshold, a strong wide glow, bright flares.
    MonoBehaviour* AddConfigured(const BloomSetup& s)
    {
        // Both branches return null when the effect could not be added, which callers check with
        // ASSERT_NE before they render.
        if (s.kind == Kind::kBloom)
        {
            BloomEffect* fx = AddEffect<BloomEffect>();
            if (fx == nullptr)
                return nullptr;
            fx->quality = s.quality;
            fx->bloomThreshold = 0.4f;
            fx->bloomIntensity = 1.5f;
            fx->blurSpread = 12.0f;
            fx->bloomBlurIterations = s.blurIterations;
            // BloomEffect has no on/off field for flares, so a setup without flares sets the
            // intensity to 0. BloomAndFlaresEffect below uses flaresEnabled and keeps its
            // intensity at 1.5.
            fx->flareIntensity = s.flareMode >= 0 ? 1.5f : 0.0f;
            // Turns the -1 of a setup without flares into mode 0, so the effect is never given a
            // negative mode.
            fx->flareMode = std::max(s.flareMode, 0);
            fx->flareThreshold = 0.1f;
            if (s.mask)
                fx->flareVignetteMask = Mask();
            return Native(fx);
        }
        // This effect takes no quality from the setup, so the quality column has no influence on
        // rows of this kind.
        BloomAndFlaresEffect* fx = AddEffect<BloomAndFlaresEffect>();
        if (fx == nullptr)
            return nullptr;
        fx->bloomThreshold = 0.4f;
        fx->bloomIntensity = 1.5f;
        fx->blurSpread = 8.0f;
        fx->bloomBlurIterations = s.blurIterations;
        fx->flaresEnabled = s.flareMode >= 0;
        fx->flareMode = std::max(s.flareMode, 0);
        fx->flareThreshold = 0.1f;
        fx->flareIntensity = 1.5f;
        if (s.mask)
            fx->flareVignetteMask = Mask();
        return Native(fx);
    }

    // The tests enable, disable and destroy an effect through its native object, found by the
    // managed one's instance ID. The argument must not be null.
    static MonoBehaviour* Native(VE::MonoBehaviour* fx)
    {
        return dynamic_instanceid_cast<MonoBehaviour>(Object::IDToPointer(fx->m_InstanceID));
    }

private:
    // Owned by the fixture: created by Mask(), destroyed by TearDown.
    Texture2D* m_Mask = nullptr;
};

// ---- golden pictures ------------------------------------------------------------------------
TEST_F(BloomTest, BloomGlowsAroundTheBrightPartsAndStreaksThem)
{
    // Taken before the effect is added, so it shows the scene without bloom and serves as the
    // baseline for the comparison below.
    const Picture plain = Render(1);
    BloomEffect* fx = AddEffect<BloomEffect>();
    ASSERT_NE(fx, nullptr);
    fx->bloomThreshold = 0.4f;
    fx->bloomIntensity = 1.5f;
    fx->blurSpread = 12.0f;
    fx->flareMode = 1;
    fx->flareIntensity = 3.0f;
    fx->flareThreshold = 0.1f;
    ExpectMatchesGolden("effect_bloom");
    // Background beside the white spot gains light; the spot stays white.
    const Picture bloomed = Render(1);
    // A margin of 30 in the sum is about 10 steps per channel, well above what rounding alone
    // would add.
    EXPECT_GT(Sum(At(bloomed, 100, SceneLayout::kSpotY)), Sum(At(plain, 100, SceneLayout::kSpotY)) + 30);
    // 765 means all three channels are full. The spot has no room to get brighter, so this checks
    // that the composite does not darken it or wrap around.
    EXPECT_EQ(Sum(At(bloomed, SceneLayout::kSpotX, SceneLayout::kSpotY)), 3 * 255);
}

TEST_F(BloomTest, BloomAndFlaresGlowsWithItsGhostsAndStreaks)
{
    const Picture plain = Render(1);
    BloomAndFlaresEffect* fx = AddEffect<BloomAndFlaresEffect>();
    ASSERT_NE(fx, nullptr);
    fx->bloomThreshold = 0.4f;
    fx->blurSpread = 4.0f;
    fx->flaresEnabled = true;
    fx->flareMode = 2;
    fx->flareThreshold = 0.25f;
    fx->flareIntensity = 0.6f;
    ExpectMatchesGolden("effect_bloom_and_flares");
    const Picture bloomed = Render(1);
    EXPECT_GT(Sum(At(bloomed, 100, SceneLayout::kSpotY)), Sum(At(plain, 100, SceneLayout::kSpotY)) + 30);
    // One step of loss is allowed for rounding. A channel that drops by 2 anywhere in the picture
    // fails.
    EXPECT_GE(LeastGain(bloomed, plain), -1) << "an additive bloom only adds light";
}

// ---- per setup: the frame's cost and what it reads -------------------------------------------
class BloomSetups : public BloomTest, public testing::WithParamInterface<BloomSetup>
{
};

TEST_P(BloomSetups, AFrameGivesBackEveryTemporaryAndAllocatesNothing)
{
    ASSERT_NE(AddConfigured(GetParam()), nullptr);
    const FrameCost cost = MeasureFrame();
    EXPECT_EQ(cost.temporariesKept, 0u);
    EXPECT_EQ(cost.temporariesLeft, 0);
    EXPECT_EQ(cost.managedBytes, 0);
}

TEST_P(BloomSetups, NoPassReadsAnImageThatWasNotWrittenInTheFrame)
{
    MonoBehaviour* fx = AddConfigured(GetParam());
    ASSERT_NE(fx, nullptr);
    const Picture clean = Render(2);
    Picture poisoned;
    {
        PoisonedTextures poison;
        poisoned = Render(2);
    }
    // Two steps of tolerance per channel. Magenta that reaches the image would push red and blue
    // up against green by more than that unless it were almost wholly scaled away.
    EXPECT_LE(MaxDifference(poisoned, clean), 2);
}

// Covers no flares, ghosts, streaks and both for each effect, with blur iterations from 1 to 3 so
// that odd and even numbers of passes occur: effects that swap temporaries between passes can end
// on a different texture in each case.
const BloomSetup kSetups[] = {
    {"bloom_cheap", Kind::kBloom, 0, -1, false, 2},
    {"bloom_high", Kind::kBloom, 1, -1, false, 3},
    {"bloom_high_one_iteration", Kind::kBloom, 1, -1, false, 1},
    {"bloom_ghosts", Kind::kBloom, 1, 0, false, 2},
    {"bloom_ghosts_cheap_masked", Kind::kBloom, 0, 0, true, 1},
    {"bloom_streaks", Kind::kBloom, 1, 1, false, 2},
    {"bloom_streaks_cheap", Kind::kBloom, 0, 1, false, 2},
    {"bloom_streaks_and_ghosts", Kind::kBloom, 1, 2, false, 2},
    {"bloom_streaks_and_ghosts_masked", Kind::kBloom, 1, 2, true, 2},
    {"flares_off", Kind::kBloomAndFlares, 0, -1, false, 2},
    {"flares_ghosts", Kind::kBloomAndFlares, 0, 0, false, 2},
    {"flares_ghosts_masked", Kind::kBloomAndFlares, 0, 0, true, 1},
    {"flares_streaks", Kind::kBloomAndFlares, 0, 1, false, 2},
    {"flares_streaks_and_ghosts", Kind::kBloomAndFlares, 0, 2, false, 3},
    {"flares_streaks_and_ghosts_masked", Kind::kBloomAndFlares, 0, 2, true, 2},
};
INSTANTIATE_TEST_SUITE_P(Setups, BloomSetups, testing::ValuesIn(kSetups), NameOf);

// ---- a missing shader -----------------------------------------------------------------------
struct MissingShader
{
    // The test's name suffix, so it follows the same rules as the names in kSetups.
    const char* name;
    const char* className;
    // Matched together with className, as field names repeat: flareShader, for one, belongs to
    // both effects.
    const char* field;
};

class BloomMissingShader : public BloomTest, public testing::WithParamInterface<MissingShader>
{
};

TEST_P(BloomMissingShader, SwitchesTheEffectOffWithOneLineAndPassesTheImageThrough)
{
    const MissingShader& m = GetParam();
    const Picture plain = Render(1);
    std::vector<databuild::ImageEffectShaderRow> rows;
    // Keeps a row unless class and field both match. For BloomEffect.flareShader the row of
    // BloomAndFlaresEffect.flareShader differs in the class and stays, so just the one shader is
    // withheld.
    for (const databuild::ImageEffectShaderRow& row : databuild::ImageEffectShaderRows())
        if (std::string(row.className) != m.className || std::string(row.field) != m.field)
            rows.push_back(row);
    MonoBehaviour* fx = AddEffect("ImageEffects", m.className, rows);
    ASSERT_NE(fx, nullptr);
    // Capturing starts after the effect is added, so lines logged while adding it are not counted.
    velto::test::ScopedLogCapture log;
    const Picture picture = Render(2);
    // Counts every captured entry, whatever it says, so a repeated message or an additional error
    // from a half-initialized effect fails as well.
    EXPECT_EQ(log.Entries().size(), 1u) << testing::PrintToString(log.Messages());
    EXPECT_TRUE(log.Contains("Missing shader")) << testing::PrintToString(log.Messages());
    EXPECT_FALSE(fx->GetEnabled());
    EXPECT_LE(MaxDifference(picture, plain), 1);
}

void PrintTo(const MissingShader& m, std::ostream* os)
{
    *os << m.className << "." << m.field;
}

const MissingShader kMissingShaders[] = {
    {"bloom_flare", "BloomEffect", "flareShader"},
    {"bloom_blend", "BloomEffect", "blendShader"},
    {"bloom_blur_and_flares", "BloomEffect", "blurAndFlaresShader"},
    {"bloom_bright_pass", "BloomEffect", "brightPassShader"},
    {"flares_flare", "BloomAndFlaresEffect", "flareShader"},
    {"flares_vignette", "BloomAndFlaresEffect", "vignetteShader"},
    {"flares_separable_blur", "BloomAndFlaresEffect", "separableBlurShader"},
    {"flares_add", "BloomAndFlaresEffect", "addShader"},
    {"flares_blend", "BloomAndFlaresEffect", "blendShader"},
    {"flares_streak", "BloomAndFlaresEffect", "streakShader"},
    {"flares_bright_pass", "BloomAndFlaresEffect", "brightPassShader"},
};
INSTANTIATE_TEST_SUITE_P(Fields, BloomMissingShader, testing::ValuesIn(kMissingShaders),
                         [](const testing::TestParamInfo<MissingShader>& info) { return info.param.name; });

// ---- streaks --------------------------------------------------------------------------------
// The light the streaks add, beside the red square (which crosses the
// threshold) and above it, at about the same distance from its edge.
TEST_F(BloomTest, StreaksRunAlongTheirRotation)
{
    BloomEffect* fx = AddEffect<BloomEffect>();
    ASSERT_NE(fx, nullptr);
    fx->bloomThreshold = 0.4f;
    fx->bloomIntensity = 1.5f;
    fx->flareMode = 1;
    fx->flareThreshold = 0.05f;
    // Both sample points lie outside the square, where light can only have been spread by the
    // effect.
    const int besideX = 12, besideY = SceneLayout::kRedY + 30; // 18 pixels left of the red square
    const int aboveX = SceneLayout::kRedX + 10, aboveY = 226;  // 16 pixels above it
    // The angles are zero, a quarter turn and a half turn in radians. The half turn points the
    // streak the other way along the same line, so it must look horizontal again.
    struct Case
    {
        float rotation;
        bool horizontal;
    } cases[] = {{0.0f, true}, {1.5707964f, false}, {3.1415927f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rotation);
        fx->flareRotation = c.rotation;
        // Each case renders its own reference with the flares at intensity 0. The bloom is in both
        // pictures and cancels in the subtraction, which leaves the light of the streaks alone.
        fx->flareIntensity = 0.0f;
        const Picture without = Render(1);
        fx->flareIntensity = 3.0f;
        const Picture with = Render(1);
        const int beside = Sum(At(with, besideX, besideY)) - Sum(At(without, besideX, besideY));
        const int above = Sum(At(with, aboveX, aboveY)) - Sum(At(without, aboveX, aboveY));
        // Compares the two directions with each other, with a margin of 20, rather than with fixed
        // values. A round glow would brighten both points about equally and fail in either
        // direction.
        if (c.horizontal)
            EXPECT_GT(beside, above + 20) << beside << " beside, " << above << " above";
        else
            EXPECT_GT(above, beside + 20) << beside << " beside, " << above << " above";
    }
}

// Ghosts are added on top of the bloom: they brighten some of the image
// and darken none of it.
TEST_F(BloomTest, GhostsAddLightOnTopOfTheBloom)
{
    for (Kind kind : {Kind::kBloom, Kind::kBloomAndFlares})
    {
        SCOPED_TRACE(kind == Kind::kBloom ? "BloomEffect" : "BloomAndFlaresEffect");
        const BloomSetup off{"off", kind, 1, -1, false, 2};
        MonoBehaviour* fx = AddConfigured(off);
        ASSERT_NE(fx, nullptr);
        const Picture without = Render(2);
        // The next effect goes onto the same camera. Left enabled, this one would bloom the image
        // a second time and the two pictures could not be compared.
        fx->SetEnabled(false);
        const BloomSetup ghosts{"ghosts", kind, 1, 0, false, 2};
        fx = AddConfigured(ghosts);
        ASSERT_NE(fx, nullptr);
        const Picture with = Render(2);
        fx->SetEnabled(false);
        EXPECT_GE(LeastGain(with, without), -1);
        // Guards against a ghost pass that draws nothing, which the check for lost light above
        // would accept.
        EXPECT_GT(MaxDifference(with, without), 8);
    }
}

// A flare mask is laid over the ghosts in place (pass 7) and, with streaks
// and ghosts, copies the streaks into the flare texture (pass 3); streaks
// alone, or no mask, use neither.
TEST_F(BloomTest, TheFlareMaskIsLaidInPlaceOverGhostsAndCopiesTheStreaks)
{
    struct Case
    {
        int flareMode;
        bool mask;
        // The expected number of quarter-width draws with blend pass 7 and with blend pass 3 in
        // one frame.
        size_t inPlace, copies;
    };
    for (const Case& c : {Case{0, true, 1, 0}, Case{1, true, 0, 0}, Case{2, true, 0, 1}, Case{2, false, 0, 0},
                          Case{0, false, 0, 0}})
    {
        SCOPED_TRACE(testing::Message() << "flare mode " << c.flareMode << (c.mask ? ", mask" : ""));
        MonoBehaviour* native = AddConfigured(BloomSetup{"masked", Kind::kBloom, 1, c.flareMode, c.mask, 1});
        ASSERT_NE(native, nullptr);
        // GetInstance gives the managed object behind the native component, which is where the
        // settings and materials are read.
        auto* fx = reinterpret_cast<BloomEffect*>(native->GetInstance());
        // Rendered once before recording: gNames needs the material's pointer, and the check below
        // expects the material to exist by then.
        Render(1);
        ASSERT_TRUE(fx->blendMaterial);
        size_t inPlace = 0, copies = 0;
        {
            RecordedDraws draws;
            // Labels the material, so its draws show up in gPasses as the label followed by the
            // pass number, such as "blend 7".
            gNames = {{fx->blendMaterial.Get(), "blend"}};
            Render(1);
            for (size_t k = 0; k < gPasses.size(); ++k)
            {
                // The flare textures are a quarter of the screen wide. The width test keeps blend
                // draws into targets of other sizes out of both counts.
                const bool quarter = gTargetWidths[k] == kWidth / 4;
                inPlace += quarter && gPasses[k] == "blend 7";
                copies += quarter && gPasses[k] == "blend 3";
            }
        }
        EXPECT_EQ(inPlace, c.inPlace);
        EXPECT_EQ(copies, c.copies);
        // Removes the effect before the next case, which would otherwise render with two blooms on
        // the camera.
        DestroyObjectImmediate(native, false);
    }
}

// The bloom-and-flares streaks stretch three times, by the stretch width,
// twice and four times it, all along the blur spread's offset; the
// separable blurs that follow offset by twice the stretch width.
TEST_F(BloomTest, TheBloomAndFlaresStreaksStretchByOneTwoAndFourWidths)
{
    MonoBehaviour* native = AddConfigured(BloomSetup{"streaks", Kind::kBloomAndFlares, 1, 1, false, 2});
    ASSERT_NE(native, nullptr);
    auto* fx = reinterpret_cast<BloomAndFlaresEffect*>(native->GetInstance());
    fx->flareStretchWidth = 3.0f;
    fx->flareBlurIterations = 1;
    Render(1);
    ASSERT_TRUE(fx->streakMaterial && fx->separableBlurMaterial);
    std::vector<float> widths;
    std::vector<ColorRGBA> stretchOffsets, blurOffsets;
    {
        RecordedDraws draws;
        gNames = {{fx->streakMaterial.Get(), "streak"}, {fx->separableBlurMaterial.Get(), "blur"}};
        Render(1);
        for (size_t k = 0; k < gPasses.size(); ++k)
        {
            if (gPasses[k] == "streak 1")
            {
                // The value is read as it was at draw k. One material serves all three stretches,
                // so reading it after the frame could not tell their widths apart.
                widths.push_back(FloatAtDraw(k, EffectProperties::StretchWidth()));
                stretchOffsets.push_back(VectorAtDraw(k, EffectProperties::BlurOffsets()));
            }
            // The bloom blurs with the same material before the streaks. Waiting for the third
            // stretch skips those draws, and rfind with position 0 is a test for the prefix.
            if (gPasses[k].rfind("blur ", 0) == 0 && widths.size() == 3)
                blurOffsets.push_back(VectorAtDraw(k, EffectProperties::BlurOffsets()));
        }
    }
    const float aspect = float(kWidth) / float(kHeight);
    EXPECT_EQ(widths, (std::vector<float>{3.0f, 6.0f, 12.0f}));
    ASSERT_EQ(stretchOffsets.size(), 3u);
    for (const ColorRGBA& o : stretchOffsets)
        EXPECT_FLOAT_EQ(o.r, fx->blurSpread / aspect / 512.0f);
    ASSERT_GE(blurOffsets.size(), 2u);
    // Looks at the last blur, whose offset runs across and so sits in r: twice the width of 3,
    // which is 6 / aspect / 512.
    EXPECT_FLOAT_EQ(blurOffsets.back().r, 3.0f * 2.0f / aspect / 512.0f);
    DestroyObjectImmediate(native, false);
}

// The flares' vignette: ghosts alone darken their edges by 0.975, ghosts
// with streaks by 1; streaks alone draw none.
TEST_F(BloomTest, TheFlareVignetteIntensityFollowsTheFlareMode)
{
    struct Case
    {
        int flareMode;
        // One entry for each expected vignette draw, in drawing order. An empty list means that no
        // vignette is drawn.
        std::vector<float> intensities;
    };
    for (const Case& c : {Case{0, {0.975f}}, Case{1, {}}, Case{2, {1.0f}}})
    {
        SCOPED_TRACE(c.flareMode);
        MonoBehaviour* native = AddConfigured(BloomSetup{"flares", Kind::kBloomAndFlares, 1, c.flareMode, false, 2});
        ASSERT_NE(native, nullptr);
        auto* fx = reinterpret_cast<BloomAndFlaresEffect*>(native->GetInstance());
        Render(1);
        ASSERT_TRUE(fx->vignetteMaterial);
        std::vector<float> intensities;
        {
            RecordedDraws draws;
            gNames = {{fx->vignetteMaterial.Get(), "vignette"}};
            Render(1);
            for (size_t k = 0; k < gPasses.size(); ++k)
                if (gPasses[k].rfind("vignette ", 0) == 0)
                    intensities.push_back(FloatAtDraw(k, EffectProperties::Intensity()));
        }
        // Comparing whole vectors checks the number of draws along with their values, so a second
        // vignette fails even at the right intensity.
        EXPECT_EQ(intensities, c.intensities);
        DestroyObjectImmediate(native, false);
    }
}

// With a vignette mask the flares' vignette is the blend material's mask
// copy (pass 3), once, and the vignette material draws nothing.
TEST_F(BloomTest, AMaskedFlareVignetteIsTheBlendsMaskCopy)
{
    // Mode 1 is left out because streaks alone draw no vignette, with or without the material.
    for (const int flareMode : {0, 2})
    {
        SCOPED_TRACE(flareMode);
        MonoBehaviour* native = AddConfigured(BloomSetup{"flares", Kind::kBloomAndFlares, 1, flareMode, true, 2});
        ASSERT_NE(native, nullptr);
        auto* fx = reinterpret_cast<BloomAndFlaresEffect*>(native->GetInstance());
        Render(1);
        ASSERT_TRUE(fx->blendMaterial && fx->vignetteMaterial);
        size_t copies = 0, vignettes = 0;
        {
            RecordedDraws draws;
            gNames = {{fx->blendMaterial.Get(), "blend"}, {fx->vignetteMaterial.Get(), "vignette"}};
            Render(1);
            for (const std::string& pass : gPasses)
            {
                // Counts pass 3 of the blend material at every target size, so any other use of it
                // in the frame would show as a second copy.
                copies += pass == "blend 3";
                vignettes += pass.rfind("vignette ", 0) == 0;
            }
        }
        EXPECT_EQ(copies, 1u);
        EXPECT_EQ(vignettes, 0u);
        DestroyObjectImmediate(native, false);
    }
}

// The streaks: three stretches along the flare's rotation, by the stretch
// width, twice and four times it, each offset by the width over the aspect in
// 1/512 units; then each blur iteration's two passes offset by twice that.
TEST_F(BloomTest, TheStreaksStretchAndBlurAlongTheirRotation)
{
    MonoBehaviour* native = AddConfigured(BloomSetup{"streaks", Kind::kBloom, 1, 1, false, 2});
    ASSERT_NE(native, nullptr);
    auto* fx = reinterpret_cast<BloomEffect*>(native->GetInstance());
    fx->flareRotation = 0.5f;
    fx->flareStretchWidth = 3.0f;
    fx->flareBlurIterations = 2;
    Render(1);
    ASSERT_TRUE(fx->blurAndFlaresMaterial);
    std::vector<size_t> streakDraws;
    {
        RecordedDraws draws;
        gNames = {{fx->blurAndFlaresMaterial.Get(), "streak"}};
        Render(1);
        for (size_t k = 0; k < gPasses.size(); ++k)
            if (gPasses[k].rfind("streak ", 0) == 0)
                streakDraws.push_back(k);
        // Seven is three stretches plus two blur iterations of two passes each.
        ASSERT_GE(streakDraws.size(), 7u) << testing::PrintToString(gPasses);
        const float aspect = float(kWidth) / float(kHeight), x = std::cos(0.5f), y = std::sin(0.5f);
        const float stretch = 3.0f / aspect / 512.0f, blur = 2.0f * stretch;
        // The bloom's own blur uses the same material earlier in the frame, so the streaks are
        // counted back from the end. With 11 labelled draws, for example, they are entries 4 to
        // 10.
        const size_t last = streakDraws.size();
        for (size_t i = 0; i < 3; ++i)
        {
            const size_t k = streakDraws[last - 7 + i];
            // The shift doubles the width each time: 3, 6, 12.
            EXPECT_FLOAT_EQ(FloatAtDraw(k, EffectProperties::StretchWidth()), 3.0f * float(1 << i)) << i;
            const ColorRGBA offsets = VectorAtDraw(k, EffectProperties::BlurOffsets());
            EXPECT_NEAR(offsets.r, x * stretch, 1e-6f) << i;
            EXPECT_NEAR(offsets.g, y * stretch, 1e-6f) << i;
        }
        // Entries 3 to 6 are the two iterations. All four passes share one direction, unlike a
        // separable blur that alternates between down and across.
        for (size_t i = 3; i < 7; ++i)
        {
            const ColorRGBA offsets = VectorAtDraw(streakDraws[last - 7 + i], EffectProperties::BlurOffsets());
            EXPECT_NEAR(offsets.r, x * blur, 1e-6f) << i;
            EXPECT_NEAR(offsets.g, y * blur, 1e-6f) << i;
        }
    }
    DestroyObjectImmediate(native, false);
}

// The ghosts start from the bloom thresholded by the flare threshold; high
// quality blurs them down then across by one and a half quarter-size texels
// before the ghost pass, cheap quality goes straight to the ghost pass.
TEST_F(BloomTest, HighQualityGhostsBlurByOneAndAHalfQuarterTexels)
{
    for (const int quality : {1, 0})
    {
        SCOPED_TRACE(quality);
        MonoBehaviour* native = AddConfigured(BloomSetup{"ghosts", Kind::kBloom, quality, 0, false, 2});
        ASSERT_NE(native, nullptr);
        auto* fx = reinterpret_cast<BloomEffect*>(native->GetInstance());
        Render(1);
        ASSERT_TRUE(fx->blurAndFlaresMaterial && fx->brightPassMaterial && fx->flareMaterial);
        {
            RecordedDraws draws;
            gNames = {{fx->blurAndFlaresMaterial.Get(), "blur"},
                      {fx->brightPassMaterial.Get(), "bright"},
                      {fx->flareMaterial.Get(), "ghost"}};
            Render(1);
            gNames.clear();
            // Pass 0 of the bright-pass material marks the start of the flares. The bloom's own
            // threshold does not appear under this label, which the epsilon test below relies on
            // too.
            const auto threshold = std::find(gPasses.begin(), gPasses.end(), "bright 0");
            ASSERT_NE(threshold, gPasses.end()) << testing::PrintToString(gPasses);
            const size_t k = size_t(threshold - gPasses.begin());
            // All four components carry the flare threshold of 0.1 from AddConfigured, not the
            // bloom threshold of 0.4.
            EXPECT_EQ(VectorAtDraw(k, EffectProperties::Threshold()), ColorRGBA(0.1f, 0.1f, 0.1f, 0.1f));
            const std::vector<std::string> after(threshold + 1, gPasses.end());
            const std::vector<std::string> want =
                quality > 0 ? std::vector<std::string>{"blur 6", "blur 6", "ghost -1"} : std::vector<std::string>{"ghost -1"};
            // Stops before the iterators below could run past the end, and for high quality it
            // also guarantees that draws k + 1 and k + 2 exist.
            ASSERT_GE(after.size(), want.size());
            EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + std::ptrdiff_t(want.size())), want)
                << testing::PrintToString(gPasses);
            if (quality > 0)
            {
                // The first blur offsets in g, down the image, and the second in r, across it.
                // Each divides by its own dimension, so the step is one and a half texels on a
                // screen that is not square.
                EXPECT_EQ(VectorAtDraw(k + 1, EffectProperties::BlurOffsets()), ColorRGBA(0, 1.5f / (kHeight / 4), 0, 0));
                EXPECT_EQ(VectorAtDraw(k + 2, EffectProperties::BlurOffsets()), ColorRGBA(1.5f / (kWidth / 4), 0, 0, 0));
                EXPECT_EQ(gTargetWidths[k + 1], kWidth / 4);
            }
        }
        DestroyObjectImmediate(native, false);
    }
}

// Flares are drawn only for an intensity above the epsilon: at exactly the
// epsilon there is no flare threshold and no ghost pass.
TEST_F(BloomTest, AFlareIntensityOfTheEpsilonDrawsNoFlares)
{
    MonoBehaviour* native = AddConfigured(BloomSetup{"ghosts", Kind::kBloom, 1, 0, false, 2});
    ASSERT_NE(native, nullptr);
    auto* fx = reinterpret_cast<BloomEffect*>(native->GetInstance());
    Render(1);
    ASSERT_TRUE(fx->brightPassMaterial && fx->flareMaterial);
    // The two values lie on either side of a strict comparison. Testing with "at least" instead of
    // "above" would draw flares for the first and fail.
    for (const auto& [intensity, flares] :
         {std::pair{VE::Mathf::Epsilon, false}, std::pair{2.0f * VE::Mathf::Epsilon, true}})
    {
        SCOPED_TRACE(intensity);
        fx->flareIntensity = intensity;
        RecordedDraws draws;
        gNames = {{fx->brightPassMaterial.Get(), "bright"}, {fx->flareMaterial.Get(), "ghost"}};
        Render(1);
        gNames.clear();
        EXPECT_EQ(std::count(gPasses.begin(), gPasses.end(), "bright 0"), flares ? 1 : 0)
            << testing::PrintToString(gPasses);
        EXPECT_EQ(std::count(gPasses.begin(), gPasses.end(), "ghost -1"), flares ? 1 : 0);
    }
    DestroyObjectImmediate(native, false);
}

// ---- settings -------------------------------------------------------------------------------
TEST_F(BloomTest, BlurIterationsAreClampedAndTheClampedValueIsKept)
{
    BloomEffect* bloom = AddEffect<BloomEffect>();
    BloomAndFlaresEffect* flares = AddEffect<BloomAndFlaresEffect>();
    ASSERT_NE(bloom, nullptr);
    ASSERT_NE(flares, nullptr);
    struct Case
    {
        // Both effects raise anything below 1 to 1, but only BloomEffect has an upper limit: 25
        // becomes 10 there and stays 25 in the other.
        int32_t given, bloomKeeps, flaresKeep;
    } cases[] = {{0, 1, 1}, {-3, 1, 1}, {4, 4, 4}, {25, 10, 25}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.given);
        bloom->bloomBlurIterations = c.given;
        flares->bloomBlurIterations = c.given;
        Render(1);
        // The effect writes the clamped number back into its setting while rendering, so the field
        // is read after the frame.
        EXPECT_EQ(bloom->bloomBlurIterations, c.bloomKeeps);
        EXPECT_EQ(flares->bloomBlurIterations, c.flaresKeep);
    }
}

// HDR follows hdrMode (0: the camera's HDR image, 1: on, else off) and the
// device; with HDR the composite adds whatever blendMode says.
TEST_F(BloomTest, HdrFollowsTheModeTheCameraAndTheDevice)
{
    BloomEffect* bloom = AddEffect<BloomEffect>();
    BloomAndFlaresEffect* flares = AddEffect<BloomAndFlaresEffect>();
    ASSERT_NE(bloom, nullptr);
    ASSERT_NE(flares, nullptr);
    Render(1);
    // Read after a first render and used as the expected value wherever HDR is asked for, so the
    // table holds on devices with and without HDR textures.
    const bool device = bloom->hdrTexturesSupported;
    struct Case
    {
        int32_t mode;
        bool cameraHdr, expected;
    } cases[] = {{0, false, false}, {0, true, device}, {1, false, device}, {2, true, false}, {-1, true, false}};
    // Modes 2 and -1 are paired with an HDR camera, and mode 1 with a plain one, to show that the
    // camera counts in mode 0 alone.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", camera HDR " << c.cameraHdr);
        GetCamera().SetHDR(c.cameraHdr);
        bloom->hdrMode = c.mode;
        flares->hdrMode = c.mode;
        Render(1);
        EXPECT_EQ(bloom->useHdr, c.expected);
        EXPECT_EQ(flares->useHdr, c.expected);
    }
}

TEST_F(BloomTest, WithHdrTheCompositeAddsWhateverTheBlendMode)
{
    BloomEffect* fx = AddEffect<BloomEffect>();
    ASSERT_NE(fx, nullptr);
    fx->bloomThreshold = 0.4f;
    fx->bloomIntensity = 1.5f;
    Render(1);
    if (!fx->hdrTexturesSupported)
        GTEST_SKIP() << "no half-float render textures";
    Picture byMode[2][2];
    for (int hdr = 0; hdr < 2; ++hdr)
        for (int blend = 0; blend < 2; ++blend)
        {
            // Uses the explicit modes, 1 for on and 2 for off, because 0 would make the result
            // depend on the camera.
            fx->hdrMode = hdr == 1 ? 1 : 2;
            fx->blendMode = blend;
            byMode[hdr][blend] = Render(1);
        }
    // Shows that the blend mode has a visible effect on this scene. Without it, the equality under
    // HDR below would prove nothing.
    EXPECT_GT(MaxDifference(byMode[0][0], byMode[0][1]), 10) << "without HDR, screen and add differ";
    EXPECT_LE(MaxDifference(byMode[1][0], byMode[1][1]), 1) << "with HDR both add";
}

// ---- the threshold scale of the older bloom ------------------------------------------------
TEST_F(BloomTest, TheThresholdScaleStaysFiniteAtAndAboveOne)
{
    struct Case
    {
        // The expected scales are 1 / (1 - t): 0.75 leaves 0.25, which gives 4. They stretch what
        // remains above the threshold back to the full range.
        float t, scale;
    } exact[] = {{0.0f, 1.0f}, {0.5f, 2.0f}, {0.75f, 4.0f}, {0.9f, 10.0f}};
    for (const Case& c : exact)
        EXPECT_FLOAT_EQ(BloomAndFlaresEffect::ThresholdScale(c.t), c.scale) << c.t;
    // At 1 the plain formula divides by zero. Only finiteness is asked for here, not a particular
    // value.
    for (float t : {1.0f, 1.5f, 40.0f})
        EXPECT_TRUE(std::isfinite(BloomAndFlaresEffect::ThresholdScale(t))) << t;
}

TEST_F(BloomTest, AThresholdOfOneWithoutHdrLetsNothingThroughAndHandsTheShadersFiniteValues)
{
    const Picture plain = Render(1);
    BloomAndFlaresEffect* fx = AddEffect<BloomAndFlaresEffect>();
    ASSERT_NE(fx, nullptr);
    // Turns HDR off, so no color in the image can be above 1 and a threshold of 1 removes
    // everything.
    fx->hdrMode = 2;
    fx->bloomThreshold = 1.0f;
    fx->flaresEnabled = true;
    // Streaks make the effect use its streak material, so both materials that receive the
    // threshold are checked.
    fx->flareMode = 1;
    fx->flareThreshold = 1.0f;
    const Picture picture = Render(2);
    for (VE::Material* m : {fx->brightPassMaterial.Get(), fx->streakMaterial.Get()})
    {
        ASSERT_NE(m, nullptr);
        const VE::Color threshold = m->GetColor(EffectProperties::Threshold());
        // The threshold must arrive unchanged in r. An infinite g could turn into NaN in a shader
        // when multiplied by zero, and spread through the blur.
        EXPECT_EQ(threshold.r, 1.0f);
        EXPECT_TRUE(std::isfinite(threshold.g)) << threshold.g;
    }
    EXPECT_LE(MaxDifference(picture, plain), 1) << "nothing is above a threshold of 1";
}
} // namespace
} // namespace effecttest
