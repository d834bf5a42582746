// The film grain and the noise and scratches on the effect stage (the
// engine's random numbers seeded, so their pictures repeat): golden
// pictures, the grain grid's tiles, the softness clamp, the scratches' held
// offset, the monochrome fallback of an unsupported colour noise shader,
// temporaries handed back, and what is missing.
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/player/TimeManager.h"
#include "core/math/Random.h"
#include "managed/game-support/image-effects/EffectProperties.h"
#include "managed/game-support/image-effects/NoiseEffects.h"
#include "tests/managed/game-support/image-effects/MiscEffectTestSupport.h"
#include "tests/support/ScopedInternalCall.h"
#include "tests/support/ScopedLogCapture.h"

#include <string>

namespace effecttest
{
namespace
{
using namespace ImageEffects;
using velto::test::ScopedLogCapture;

// Fixture for both effects. It puts the engine's global random state at a known seed before each
// test and restores the earlier state afterwards, so that neither the pictures nor other tests
// depend on the order in which tests run.
class Noise : public MiscEffectTest
{
protected:
    void SetUp() override
    {
        MiscEffectTest::SetUp();
        // The state is copied after the base set-up, so what TearDown puts back is the state as
        // the stage left it, not the seeded one.
        m_Saved = *GetGlobalRandom();
        Seed();
    }
    void TearDown() override
    {
        *GetGlobalRandom() = m_Saved;
        MiscEffectTest::TearDown();
    }
    // Tests that compare pictures call this again just before drawing, because adding effects and
    // drawing earlier pictures in the same test may already have moved the sequence on.
    static void Seed() { InitRandomState(*GetGlobalRandom(), 1234u); }

    // Noise from a hash of the texel, each channel its own, or vertical scratches.
    VeltoEngine::Texture2D* GrainTexture(int size = 64)
    {
        return MakeTexture(size, size,
                           [](int x, int y)
                           {
                               // The unsigned products wrap, which is well defined, so a texel has
                               // the same hash on every run. Red, green and blue come from three
                               // different bytes of it; that keeps the channels unlike each other,
                               // which the colour paths need in order to differ from the
                               // monochrome ones.
                               uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
                               h = (h ^ (h >> 13)) * 1274126177u;
                               return Color32(uint8_t(h >> 24), uint8_t(h >> 16), uint8_t(h >> 8), 255);
                           });
    }
    VeltoEngine::Texture2D* ScratchTexture()
    {
        // The value depends on x alone, which makes the lines vertical. Columns 0, 23 and 46 are
        // white, 31 and 62 are black, and the rest are mid-grey 128. Column 0 is divisible by both
        // numbers and turns white because 23 is tested first.
        return MakeTexture(64, 64, [](int x, int) { return Grey(x % 23 == 0 ? 255 : x % 31 == 0 ? 0 : 128); });
    }
    FilmicGrainEffect* AddGrain(MonoBehaviour*& native)
    {
        auto* fx = Add<FilmicGrainEffect>(native);
        if (fx != nullptr)
        {
            fx->grainTexture = GrainTexture();
            fx->intensityScale = 0.5f;
        }
        return fx;
    }
    NoiseAndScratchesEffect* AddScratches(MonoBehaviour*& native, bool withShaders = true)
    {
        // Returns null when the component could not be added, and then sets nothing; callers
        // assert on the result before they use `native`.
        auto* fx = Add<NoiseAndScratchesEffect>(native, withShaders);
        if (fx != nullptr)
        {
            fx->grainTexture = GrainTexture();
            fx->scratchTexture = ScratchTexture();
            // Minimum and maximum are equal, so the strengths have no range to vary in and a
            // picture's noise strength stays the one given here.
            fx->grainStrengthMin = fx->grainStrengthMax = 0.15f;
            fx->scratchStrengthMin = fx->scratchStrengthMax = 0.3f;
        }
        return fx;
    }

private:
    RandomState m_Saved{};
};

TEST_F(Noise, GrainAndScratchesMatchTheirGoldenPictures)
{
    // Passes 0 and 1 are the grain, sharp and then with softness 0.5; passes 2 and 3 are the
    // scratches, monochrome and then colour. The index also picks the golden picture's name, so
    // the order of the names and of the branches must stay in step.
    for (int which = 0; which < 4; ++which)
    {
        const char* names[] = {"effect_filmic_grain", "effect_filmic_grain_soft", "effect_noise_scratches",
                               "effect_noise_scratches_color"};
        SCOPED_TRACE(names[which]);
        MonoBehaviour* native = nullptr;
        if (which < 2)
        {
            auto* fx = AddGrain(native);
            ASSERT_NE(fx, nullptr);
            fx->softness = which == 1 ? 0.5f : 0.0f;
        }
        else
        {
            auto* fx = AddScratches(native);
            ASSERT_NE(fx, nullptr);
            fx->monochrome = which == 2;
        }
        // Each picture starts from the same seed, whatever the passes before it drew. Without
        // this, reordering or adding a pass would change the later pictures.
        Seed();
        ExpectMatchesGolden(names[which]);
        // The effect is removed before the next pass, which would otherwise draw with two effects
        // on the same camera.
        DestroyObjectImmediate(native, false);
    }
}

// The random draws a grid makes: two per tile.
int DrawsSince(RandomState before)
{
    // Replays the generator on `before`, which is a by-value copy, until all four state words
    // match the current global state; the number of steps is the number of draws. The global
    // generator itself is not advanced. No draws give 0, and -1 means that the state was not
    // reached within 100000 steps, far above the 480 that the largest grid here needs.
    const RandomState after = *GetGlobalRandom();
    for (int draws = 0; draws < 100000; ++draws)
    {
        if (before.x == after.x && before.y == after.y && before.z == after.z && before.w == after.w)
            return draws;
        RandomNext(before);
    }
    return -1;
}

TEST_F(Noise, TheGrainGridHasATileEverySixtyFourPixelsAcrossAndSquareTiles)
{
    MonoBehaviour* native = nullptr;
    auto* fx = AddGrain(native);
    ASSERT_NE(fx, nullptr);
    // A frame is rendered first because the grid below is drawn with the effect's own
    // grainMaterial, which is read from the component afterwards.
    Render(1);
    struct Size
    {
        // `tiles` is columns times rows. For 1280 x 720, 1280 / 64 gives 20 columns; square tiles
        // need 720 / 64 = 11.25 rows, so a twelfth row covers the rest. That makes 240 tiles and
        // 480 draws.
        int width, height, tiles;
    };
    // 1280 x 720: 20 columns of 12 tiles (the last row reaching past the top);
    // a narrow source still draws one tile; steps that land exactly on 1
    // (halves, quarters) start no tile at the edge: 2 x 2 and 4 x 1.
    for (const Size& s : {Size{1280, 720, 20 * 12}, Size{32, 32, 1}, Size{128, 128, 2 * 2}, Size{256, 64, 4 * 1}})
    {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        RenderTexture* source = RenderTexture::GetTemporary(s.width, s.height);
        RenderTexture* target = RenderTexture::GetTemporary(s.width, s.height);
        // The snapshot is taken right before the grid is drawn, so draws made by the earlier frame
        // or by the previous size are not counted.
        const RandomState before = *GetGlobalRandom();
        FilmicGrainEffect::DrawGrainGrid(source, target, fx->grainMaterial, fx->grainTexture, 0);
        EXPECT_EQ(DrawsSince(before), 2 * s.tiles);
        RenderTexture::ReleaseTemporary(source);
        RenderTexture::ReleaseTemporary(target);
    }
}

TEST_F(Noise, SoftnessIsClampedAndAMissingGrainTexturePassesTheImageThrough)
{
    MonoBehaviour* native = nullptr;
    auto* fx = AddGrain(native);
    ASSERT_NE(fx, nullptr);
    fx->softness = 1.0f;
    const FrameCost cost = MeasureFrame();
    // The clamped value is written back to the component's field, so 1.0 reads as 0.99 after the
    // frame.
    EXPECT_FLOAT_EQ(fx->softness, 0.99f);
    EXPECT_EQ(cost.temporariesLeft, 0);

    fx->grainTexture = nullptr;
    ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
    EXPECT_TRUE(RedAsDrawn(At(Render(1), SceneLayout::kRedX, SceneLayout::kRedY)));
    // One rendered frame gives one line. The component stays enabled, unlike with a missing
    // shader, so the effect can resume once a texture is set.
    EXPECT_EQ(log.Count("no grain texture"), 1u) << log.ConsoleText();
    EXPECT_TRUE(native->GetEnabled());
}

TEST_F(Noise, ScratchesHoldTheirOffsetUntilTheirTimeIsUp)
{
    MonoBehaviour* native = nullptr;
    auto* fx = AddScratches(native);
    ASSERT_NE(fx, nullptr);
    // With 100 seconds left, two frames can't use the time up: the offsets must stay exactly as
    // set while the remaining time still goes down.
    fx->scratchTimeLeft = 100.0f;
    fx->scratchOffsetX = 0.25f;
    fx->scratchOffsetY = 0.75f;
    Render(2);
    EXPECT_FLOAT_EQ(fx->scratchOffsetX, 0.25f);
    EXPECT_FLOAT_EQ(fx->scratchOffsetY, 0.75f);
    EXPECT_LT(fx->scratchTimeLeft, 100.0f);
    // Time up: new offsets, held for less than 2 / scratchRate seconds.
    fx->scratchTimeLeft = 0.0f;
    fx->scratchRate = 10.0f;
    Render(1);
    EXPECT_NE(fx->scratchOffsetX, 0.25f);
    // The bound is 2 / scratchRate, which is 2 / 10 = 0.2 seconds for the rate set above.
    EXPECT_LT(fx->scratchTimeLeft, 0.2f);
    // Out of range values are brought back into it.
    fx->grainScale = 0.0f;
    fx->scratchRate = 100.0f;
    Render(1);
    EXPECT_FLOAT_EQ(fx->grainScale, 0.1f);
    EXPECT_FLOAT_EQ(fx->scratchRate, 30.0f);
}

// Every tuning field of the scratches is brought into its range each frame
// and kept there, from below and from above.
TEST_F(Noise, EveryScratchSettingIsClampedIntoItsRange)
{
    MonoBehaviour* native = nullptr;
    auto* fx = AddScratches(native);
    ASSERT_NE(fx, nullptr);
    struct Case
    {
        // `given` is written to all seven fields at once and the others are what each must read
        // after one frame. From -1 the strengths and the jitter rise to 0, the scale to 0.1 and
        // the rate to 1; from 100 the strengths fall to 5, the scale to 50, the rate to 30 and the
        // jitter to 1.
        float given;
        float strengthMin, strengthMax, scale, scratchMin, scratchMax, rate, jitter;
    };
    for (const Case c : {Case{-1.0f, 0, 0, 0.1f, 0, 0, 1, 0}, Case{100.0f, 5, 5, 50, 5, 5, 30, 1}})
    {
        SCOPED_TRACE(c.given);
        fx->grainStrengthMin = fx->grainStrengthMax = fx->grainScale = c.given;
        fx->scratchStrengthMin = fx->scratchStrengthMax = fx->scratchRate = fx->scratchJitter = c.given;
        Render(1);
        EXPECT_FLOAT_EQ(fx->grainStrengthMin, c.strengthMin);
        EXPECT_FLOAT_EQ(fx->grainStrengthMax, c.strengthMax);
        EXPECT_FLOAT_EQ(fx->grainScale, c.scale);
        EXPECT_FLOAT_EQ(fx->scratchStrengthMin, c.scratchMin);
        EXPECT_FLOAT_EQ(fx->scratchStrengthMax, c.scratchMax);
        EXPECT_FLOAT_EQ(fx->scratchRate, c.rate);
        EXPECT_FLOAT_EQ(fx->scratchJitter, c.jitter);
    }
}

TEST_F(Noise, WithoutTheColourNoiseShaderTheScratchesDrawMonochromeNoise)
{
    // Draws one picture with a fresh component and removes it again, so the three pictures share
    // no effect state. It returns a value, so it can't use a fatal assert; an empty result stands
    // for a component that could not be added.
    auto picture = [&](bool monochrome, bool colourSupported)
    {
        MonoBehaviour* native = nullptr;
        auto* fx = AddScratches(native);
        if (fx == nullptr)
            return std::vector<uint8_t>();
        fx->monochrome = monochrome;
        // The replacement shader exists, but its one subprogram is for gles3 and Fallback Off
        // leaves nothing to take its place. The stage therefore finds it unsupported, which is a
        // different case from a null shader.
        if (!colourSupported)
            fx->colorNoiseShader =
                ShaderFromText("Shader \"Hidden/EffectTests/Unsupported\" { SubShader { Pass { Program \"vp\" "
                               "{ SubProgram \"gles3 \" { \"!!GLES31AEP\" } } } } Fallback Off }");
        // The pictures are compared byte for byte, so all of them must start from the same random
        // state.
        Seed();
        std::vector<uint8_t> drawn = Render(2);
        EXPECT_TRUE(native->GetEnabled());
        EXPECT_EQ(fx->useBasicFallback, !colourSupported);
        if (!colourSupported)
        {
            EXPECT_FALSE(fx->colorNoiseMaterial);
        }
        DestroyObjectImmediate(native, false);
        return drawn;
    };
    const std::vector<uint8_t> mono = picture(true, true);
    const std::vector<uint8_t> colour = picture(false, true);
    const std::vector<uint8_t> fallback = picture(false, false);
    // Two empty pictures would compare equal, so the last check would pass with nothing drawn if
    // this one were left out.
    ASSERT_FALSE(mono.empty());
    // If monochrome and colour noise looked alike, a fallback picture equal to the monochrome one
    // would not show which shader drew it.
    ASSERT_NE(mono, colour) << "the two shaders draw different noise";
    EXPECT_EQ(fallback, mono);
}

int32_t NoImageEffects()
{
    // Takes the place of the engine's answer to the managed support query; the zero reaches
    // managed code as false.
    return 0;
}

// The device comes first: without image effects the scratches switch off
// without looking at their shaders, so a missing one says nothing and an
// unsupported colour one sets no fallback.
TEST_F(Noise, WithoutImageEffectsTheScratchesSwitchOffBeforeTheirShaderChecks)
{
    // The replacement is tied to the lifetime of `none`, so it covers both passes of the loop and
    // ends with the test.
    velto::test::ScopedInternalCall none("VeltoEngine.SystemInfo::get_supportsImageEffects", &NoImageEffects);
    const std::string unsupported = "Shader \"Hidden/EffectTests/Unsupported\" { SubShader { Pass { Program \"vp\" "
                                    "{ SubProgram \"gles3 \" { \"!!GLES31AEP\" } } } } Fallback Off }";
    for (const bool missing : {true, false})
    {
        SCOPED_TRACE(missing ? "colour shader missing" : "colour shader unsupported");
        MonoBehaviour* native = nullptr;
        auto* fx = AddScratches(native);
        ASSERT_NE(fx, nullptr);
        fx->colorNoiseShader = missing ? nullptr : ShaderFromText(unsupported);
        // Capture starts once the effect is set up, so the empty log below speaks for the rendered
        // frames alone. A missing shader would add its line here if the shaders were looked at
        // before the device.
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        Render(2);
        EXPECT_FALSE(native->GetEnabled());
        // The flag must stay false in the unsupported pass too; with image effects available the
        // same shader sets it.
        EXPECT_FALSE(fx->useBasicFallback);
        EXPECT_TRUE(log.Entries().empty()) << log.ConsoleText();
        DestroyObjectImmediate(native, false);
    }
}

// Both shaders are needed: either one missing switches the effect off with
// the missing-shader line, an unsupported basic shader switches it off
// quietly, and only an unsupported colour shader falls back to the basic one.
TEST_F(Noise, TheScratchesNeedBothShadersAndFallBackOnlyFromTheColourOne)
{
    const std::string unsupported = "Shader \"Hidden/EffectTests/Unsupported\" { SubShader { Pass { Program \"vp\" "
                                    "{ SubProgram \"gles3 \" { \"!!GLES31AEP\" } } } } Fallback Off }";
    struct Case
    {
        const char* name;
        // The first four flags say what is done to the shaders, the next two what the component
        // must report after rendering, and missingLines how many missing-shader lines are logged.
        bool basicMissing, colourMissing, basicUnsupported, colourUnsupported;
        bool enabled, fallback;
        size_t missingLines;
    };
    const Case cases[] = {
        {"basic missing", true, false, false, false, false, false, 1},
        {"colour missing", false, true, false, false, false, false, 1},
        {"basic unsupported", false, false, true, false, false, false, 0},
        {"colour unsupported", false, false, false, true, true, true, 0},
        {"both there", false, false, false, false, true, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MonoBehaviour* native = nullptr;
        auto* fx = AddScratches(native);
        ASSERT_NE(fx, nullptr);
        // Colour noise is asked for in every case, so that the colour shader is really wanted and
        // its fallback can matter.
        fx->monochrome = false;
        if (c.basicMissing)
            fx->basicNoiseShader = nullptr;
        if (c.colourMissing)
            fx->colorNoiseShader = nullptr;
        if (c.basicUnsupported)
            fx->basicNoiseShader = ShaderFromText(unsupported);
        if (c.colourUnsupported)
            fx->colorNoiseShader = ShaderFromText(unsupported);
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        // Two frames are drawn, yet a missing shader is expected to log a single line: the effect
        // switches itself off, so the second frame doesn't repeat it.
        const std::vector<uint8_t> picture = Render(2);
        EXPECT_EQ(native->GetEnabled(), c.enabled);
        EXPECT_EQ(fx->useBasicFallback, c.fallback);
        EXPECT_EQ(log.Count("Missing shader in"), c.missingLines) << log.ConsoleText();
        // A switched-off effect must leave the camera's image alone, so the red square is checked.
        // In the enabled cases noise lies over the image and that check would not apply.
        if (!c.enabled)
        {
            EXPECT_TRUE(RedAsDrawn(At(picture, SceneLayout::kRedX, SceneLayout::kRedY)));
        }
        DestroyObjectImmediate(native, false);
    }
}

// Compares with non-fatal checks, so one run reports every channel that differs; `what` names the
// vector in the failure message.
void ExpectVector(const ColorRGBA& got, const ColorRGBA& want, const char* what)
{
    EXPECT_FLOAT_EQ(got.r, want.r) << what;
    EXPECT_FLOAT_EQ(got.g, want.g) << what;
    EXPECT_FLOAT_EQ(got.b, want.b) << what;
    EXPECT_FLOAT_EQ(got.a, want.a) << what;
}

// The grain's vectors: each channel its own weight and tiling, or all alike
// in monochrome; mid-grey and its two reciprocals; the three intensities
// scaled together.
TEST_F(Noise, TheGrainMaterialGetsItsChannelTilingMidGreyAndIntensityVectors)
{
    for (bool mono : {false, true})
    {
        SCOPED_TRACE(mono ? "monochrome" : "colour");
        MonoBehaviour* native = nullptr;
        auto* fx = AddGrain(native);
        ASSERT_NE(fx, nullptr);
        fx->monochromeGrain = mono;
        fx->monochromeTiling = 8.0f;
        // The three channels get different values, so a swapped or repeated channel shows up. The
        // monochrome pass keeps them set too, which proves that they are ignored there in favour
        // of weight 1 and monochromeTiling.
        fx->channelIntensities = VeltoEngine::Vector3{0.2f, 0.4f, 0.6f};
        fx->channelTiling = VeltoEngine::Vector3{16.0f, 32.0f, 48.0f};
        fx->midGray = 0.25f;
        fx->overallIntensity = 0.5f;
        fx->shadowIntensity = 0.75f;
        fx->highlightIntensity = 1.5f;
        fx->intensityScale = 0.5f;
        Render(1);
        ASSERT_TRUE(fx->grainMaterial);
        VeltoEngine::Material* m = fx->grainMaterial;
        ExpectVector(VectorOf(m, EffectProperties::ChannelWeights()),
                     mono ? ColorRGBA(1, 1, 1, 0) : ColorRGBA(0.2f, 0.4f, 0.6f, 0), "channels");
        ExpectVector(VectorOf(m, EffectProperties::GrainTiling()),
                     mono ? ColorRGBA(8, 8, 8, 0) : ColorRGBA(16, 32, 48, 0), "tiling");
        // For midGray 0.25 the second value is 1 / (1 - 0.25) = 1.333 and the third is -1 / 0.25 =
        // -4. A midGray of 0 or 1 would make one of these divide by zero.
        ExpectVector(VectorOf(m, EffectProperties::MidGrey()), ColorRGBA(0.25f, 1.0f / 0.75f, -4.0f, 0), "mid-grey");
        // Each intensity is multiplied by intensityScale 0.5: overall 0.5 gives 0.25, shadow 0.75
        // gives 0.375 and highlight 1.5 gives 0.75.
        ExpectVector(VectorOf(m, EffectProperties::GrainIntensities()), ColorRGBA(0.25f, 0.375f, 0.75f, 0),
                     "intensities");
        DestroyObjectImmediate(native, false);
    }
}

// The same seeded fixture on a stage that reports compute support. Being a separate class, it
// leaves the tests of Noise on the stage's default.
class NoiseCompute : public Noise
{
protected:
    bool StageHasCompute() const override { return true; }
};

// Where compute is supported the frame-counted grain draws every path, soft
// or not, colour or monochrome: the grain shows, its material holds this
// frame's count, and nothing is refused.
TEST_F(NoiseCompute, TheFrameCountedGrainDrawsEveryPathWithoutARefusal)
{
    // Drawn before any grain is added, as the reference that each grained picture must differ
    // from.
    const std::vector<uint8_t> plain = Render(2);
    TimeManager& time = GetTimeManager();
    // The frame count belongs to the engine's time manager and outlives this test, so it is saved
    // here and put back after the loops.
    const int savedFrame = time.GetFrameCount();
    int frame = 57;
    for (float softness : {0.0f, 0.5f})
        for (bool mono : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "softness " << softness << (mono ? ", monochrome" : ", colour"));
            MonoBehaviour* native = nullptr;
            auto* fx = AddGrain(native);
            ASSERT_NE(fx, nullptr);
            fx->useComputePath = true;
            fx->softness = softness;
            fx->monochromeGrain = mono;
            ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
            // The four passes use the counts 58 to 61. A number of its own for each pass means
            // that a value left from another pass can't satisfy the check on the material.
            time.SetFrameCount(++frame);
            const std::vector<uint8_t> grained = Render(2);
            EXPECT_TRUE(fx->computeSupported);
            ASSERT_TRUE(fx->computeGrainMaterial);
            EXPECT_FLOAT_EQ(FloatOf(fx->computeGrainMaterial, EffectProperties::FrameCount()), float(frame))
                << "the compute grain moves with the frame count";
            EXPECT_EQ(log.Entries().size(), 0u) << log.ConsoleText();
            EXPECT_TRUE(grained != plain) << "the grain shows";
            DestroyObjectImmediate(native, false);
        }
    time.SetFrameCount(savedFrame);
}

TEST_F(Noise, EveryPathGivesBackItsTemporariesAndAllocatesNothingPerFrame)
{
    // Uses the same four passes as the golden pictures: sharp and soft grain, then monochrome and
    // colour scratches.
    for (int which = 0; which < 4; ++which)
    {
        SCOPED_TRACE(which);
        MonoBehaviour* native = nullptr;
        if (which < 2)
        {
            auto* fx = AddGrain(native);
            ASSERT_NE(fx, nullptr);
            fx->softness = which == 1 ? 0.5f : 0.0f;
        }
        else
        {
            auto* fx = AddScratches(native);
            ASSERT_NE(fx, nullptr);
            fx->monochrome = which == 2;
        }
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        const FrameCost cost = MeasureFrame();
        EXPECT_EQ(cost.temporariesLeft, 0);
        EXPECT_EQ(cost.managedBytes, 0);
        // An effect that had switched itself off would also leave no temporaries and allocate
        // nothing, so the zero costs mean something only while the component is still enabled and
        // the log is empty.
        EXPECT_TRUE(native->GetEnabled());
        EXPECT_EQ(log.Entries().size(), 0u) << log.ConsoleText();
        DestroyObjectImmediate(native, false);
    }
}

TEST_F(Noise, WithoutTheirShadersOrTexturesBothLeaveTheImageAsDrawn)
{
    {
        MonoBehaviour* native = nullptr;
        // Added directly because AddGrain has no way to leave the shaders out. The grain texture
        // is therefore unset as well, but the missing shader is what gets reported.
        ASSERT_NE(Add<FilmicGrainEffect>(native, false), nullptr);
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        EXPECT_TRUE(RedAsDrawn(At(Render(3), SceneLayout::kRedX, SceneLayout::kRedY)));
        // Three frames are drawn and one line is expected, since the effect is disabled after the
        // first report.
        EXPECT_EQ(log.Count("Missing shader in"), 1u) << log.ConsoleText();
        EXPECT_FALSE(native->GetEnabled());
        DestroyObjectImmediate(native, false);
    }
    {
        MonoBehaviour* native = nullptr;
        ASSERT_NE(AddScratches(native, false), nullptr);
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        EXPECT_TRUE(RedAsDrawn(At(Render(3), SceneLayout::kRedX, SceneLayout::kRedY)));
        EXPECT_EQ(log.Count("Missing shader in"), 1u) << log.ConsoleText();
        EXPECT_FALSE(native->GetEnabled());
        DestroyObjectImmediate(native, false);
    }
    // Either texture missing: nothing to draw with, the frame is not lost
    // and nothing throws.
    const struct
    {
        const char* name;
        // True keeps the texture that AddScratches set, false clears it.
        bool grain, scratch;
    } cases[] = {{"no scratch texture", true, false}, {"no grain texture", false, true}, {"neither", false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MonoBehaviour* native = nullptr;
        auto* fx = AddScratches(native);
        ASSERT_NE(fx, nullptr);
        if (!c.grain)
            fx->grainTexture = nullptr;
        if (!c.scratch)
            fx->scratchTexture = nullptr;
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        EXPECT_TRUE(RedAsDrawn(At(Render(2), SceneLayout::kRedX, SceneLayout::kRedY)));
        // The scratches stay silent about a missing texture, whereas the film grain logs a line
        // for it.
        EXPECT_EQ(log.Entries().size(), 0u) << log.ConsoleText();
        DestroyObjectImmediate(native, false);
    }
}
} // namespace
} // namespace effecttest
