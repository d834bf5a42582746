// The colour correction effects on the effect stage: their golden pictures,
// curves baked into their textures only when asked, lookup strips converted
// slice by slice (and strips of any other shape refused), every path's frame
// handing its temporaries back, and missing shaders passing the image through.
#include "Runtime/objects/GameObjectUtility.h"
#include "managed/engine-api/AnimationCurves.h"
#include "managed/game-support/image-effects/ColorCorrectionEffects.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"
#include "tests/managed/game-support/image-effects/MiscEffectTestSupport.h"
#include "tests/support/ScopedInternalCall.h"
#include "tests/support/ScopedLogCapture.h"

#include <cmath>
#include <string>

namespace effecttest
{
namespace
{
using namespace ImageEffects;
using velto::test::ScopedLogCapture;
using VeltoEngine::AnimationCurve;

enum class Kind
{
    Curves,         // red lifted, blue inverted, a little desaturated
    DepthCurves,    // near pixels as drawn, far ones through inverted curves
    Selective,      // the curves, then the red square turned green
    Lookup,         // an inverting lookup strip
    IdentityLookup, // no strip: the identity
    Ramp,           // a warm ramp
};

struct Case
{
    const char* name;
    Kind kind;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

AnimationCurve* Line(float from, float to)
{
    return AnimationCurve::Linear(0.0f, from, 1.0f, to);
}

class ColorCorrection : public MiscEffectTest
{
protected:
    MonoBehaviour* Add(const Case& c, bool withShaders = true);

    template <typename T> T* Managed(MonoBehaviour* native)
    {
        return native != nullptr ? reinterpret_cast<T*>(native->GetInstance()) : nullptr;
    }
    template <typename T>
    T* AddManaged(const std::vector<databuild::ImageEffectShaderRow>& rows, MonoBehaviour*& native)
    {
        const ambrel::Class* klass = VeltoEngine::ManagedClassOf<T>();
        native = AddEffect(klass->nameSpace.c_str(), klass->name.c_str(), rows);
        return Managed<T>(native);
    }

    // A d^2 x d strip of d slices: texel (i + d k, d - 1 - j) holds the
    // colour for the grid point (i, j, k), here its inverse.
    VeltoEngine::Texture2D* InvertingStrip(int d)
    {
        return MakeTexture(d * d, d,
                           [d](int x, int y)
                           {
                               const int i = x % d, k = x / d, j = d - 1 - y;
                               auto inverse = [d](int v) { return uint8_t(255 - v * 255 / (d - 1)); };
                               return Color32(inverse(i), inverse(j), inverse(k), 255);
                           });
    }
    // Black to orange across.
    VeltoEngine::Texture2D* WarmRamp()
    {
        return MakeTexture(64, 2,
                           [](int x, int) {
                               return Color32(uint8_t(x * 255 / 63), uint8_t(x * 160 / 63), uint8_t(x * 60 / 63), 255);
                           });
    }
    // The value a baked row holds at texel x: grey, alpha 1.
    static float Baked(VeltoEngine::Texture2D* texture, int x, int row)
    {
        ambrel::ArrayOf<VeltoEngine::Color>* pixels = texture->GetPixels(x, row, 1, 1, 0);
        const VeltoEngine::Color c = (*pixels)[0];
        EXPECT_EQ(c.g, c.r) << "texel " << x << " of row " << row;
        EXPECT_EQ(c.b, c.r) << "texel " << x << " of row " << row;
        EXPECT_EQ(c.a, 1.0f) << "texel " << x << " of row " << row;
        return c.r;
    }
};

const std::vector<databuild::ImageEffectShaderRow> kNoRows;

MonoBehaviour* ColorCorrection::Add(const Case& c, bool withShaders)
{
    const auto& rows = withShaders ? databuild::ImageEffectShaderRows() : kNoRows;
    MonoBehaviour* native = nullptr;
    switch (c.kind)
    {
        case Kind::Curves:
        case Kind::DepthCurves:
        case Kind::Selective:
        {
            auto* fx = AddManaged<ColorCorrectionCurvesEffect>(rows, native);
            if (fx == nullptr)
                return nullptr;
            if (c.kind == Kind::DepthCurves)
            {
                fx->depthCorrection = true;
                fx->depthCurve = Line(0.0f, 1.0f);
                fx->depthRedCurve = Line(1.0f, 0.0f);
                fx->depthGreenCurve = Line(1.0f, 0.0f);
                fx->depthBlueCurve = Line(1.0f, 0.0f);
                fx->redCurve = Line(0.0f, 1.0f);
                fx->greenCurve = Line(0.0f, 1.0f);
                fx->blueCurve = Line(0.0f, 1.0f);
                return native;
            }
            fx->redCurve = Line(0.3f, 1.0f);
            fx->greenCurve = Line(0.0f, 1.0f);
            fx->blueCurve = Line(1.0f, 0.0f);
            fx->saturation = 0.8f;
            if (c.kind == Kind::Selective)
            {
                fx->redCurve = fx->greenCurve = fx->blueCurve = Line(0.0f, 1.0f);
                fx->saturation = 1.0f;
                fx->selectiveCorrection = true;
                fx->selectiveFromColor = VeltoEngine::Color{230 / 255.0f, 40 / 255.0f, 40 / 255.0f, 1.0f};
                fx->selectiveToColor = VeltoEngine::Color{0.1f, 0.8f, 0.2f, 1.0f};
            }
            return native;
        }
        case Kind::Lookup:
        case Kind::IdentityLookup:
        {
            auto* fx = AddManaged<ColorCorrectionLookupEffect>(rows, native);
            if (fx != nullptr && c.kind == Kind::Lookup)
                fx->Convert(InvertingStrip(16), ambrel::NewString("inverse"));
            return native;
        }
        case Kind::Ramp:
        {
            auto* fx = AddManaged<ColorCorrectionRampEffect>(rows, native);
            if (fx != nullptr)
                fx->rampTexture = WarmRamp();
            return native;
        }
    }
    return nullptr;
}

class ColorCorrectionLooks : public ColorCorrection, public ::testing::WithParamInterface<Case>
{
};

TEST_P(ColorCorrectionLooks, MatchesItsGoldenPicture)
{
    ASSERT_NE(Add(GetParam()), nullptr);
    ExpectMatchesGolden(GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Effects, ColorCorrectionLooks,
                         ::testing::Values(Case{"effect_color_curves", Kind::Curves},
                                           Case{"effect_color_curves_depth", Kind::DepthCurves},
                                           Case{"effect_color_selective", Kind::Selective},
                                           Case{"effect_color_lookup", Kind::Lookup},
                                           Case{"effect_color_ramp", Kind::Ramp}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ColorCorrection, CurvesChangeTheColoursAsSet)
{
    ASSERT_NE(Add({"curves", Kind::Curves}), nullptr);
    const std::vector<uint8_t> picture = Render(2);
    // Red (230, 40, 40): red lifted to (0.93, 0.16, 0.84) by the curves,
    // then moved a fifth of the way to its luminance 0.47.
    const Color32 red = At(picture, SceneLayout::kRedX, SceneLayout::kRedY);
    EXPECT_TRUE(Near(red, 213, 56, 196, 10)) << int(red.r) << " " << int(red.g) << " " << int(red.b);
}

TEST_F(ColorCorrection, CurvesAreBakedOnlyWhenARefreshIsPending)
{
    MonoBehaviour* native = Add({"curves", Kind::Curves});
    auto* fx = Managed<ColorCorrectionCurvesEffect>(native);
    ASSERT_NE(fx, nullptr);
    Render(1);
    EXPECT_FALSE(fx->refreshPending);
    // Rows hold red, green, blue; texel x is the curve at x / 255.
    EXPECT_NEAR(Baked(fx->rgbCurveTexture, 0, 0), 0.3f, 0.01f);
    EXPECT_NEAR(Baked(fx->rgbCurveTexture, 255, 0), 1.0f, 0.01f);
    EXPECT_NEAR(Baked(fx->rgbCurveTexture, 51, 1), 0.2f, 0.01f);
    EXPECT_NEAR(Baked(fx->rgbCurveTexture, 51, 2), 0.8f, 0.01f);
    const std::vector<uint8_t> before = Render(1);

    // A changed curve shows only after a refresh is asked for.
    fx->blueCurve = Line(0.0f, 1.0f);
    const std::vector<uint8_t> unchanged = Render(1);
    EXPECT_EQ(At(unchanged, SceneLayout::kRedX, SceneLayout::kRedY),
              At(before, SceneLayout::kRedX, SceneLayout::kRedY));
    EXPECT_NEAR(Baked(fx->rgbCurveTexture, 51, 2), 0.8f, 0.01f);
    fx->refreshPending = true;
    const std::vector<uint8_t> after = Render(1);
    EXPECT_NEAR(Baked(fx->rgbCurveTexture, 51, 2), 0.2f, 0.01f);
    EXPECT_LT(At(after, SceneLayout::kRedX, SceneLayout::kRedY).b, 90);
}

// The curves' three textures: RGB and depth RGB of a row per channel, the
// depth blend of one.
TEST_F(ColorCorrection, TheCurvesAreBakedIntoLinearClampedTextures)
{
    auto* fx = Managed<ColorCorrectionCurvesEffect>(Add({"depth curves", Kind::DepthCurves}));
    ASSERT_NE(fx, nullptr);
    Render(1);
    ASSERT_TRUE(fx->rgbCurveTexture && fx->depthRgbCurveTexture && fx->depthCurveTexture);
    ExpectCurveTexture(fx->rgbCurveTexture.Get(), 4);
    ExpectCurveTexture(fx->depthRgbCurveTexture.Get(), 4);
    ExpectCurveTexture(fx->depthCurveTexture.Get(), 1);
}

// Each of the seven curves starts as two keys, (0, 0) and (1, 1), both with
// zero tangents.
TEST_F(ColorCorrection, EveryCurveStartsAsTwoFlatKeysFromZeroToOne)
{
    MonoBehaviour* native = nullptr;
    auto* fx = AddManaged<ColorCorrectionCurvesEffect>(databuild::ImageEffectShaderRows(), native);
    ASSERT_NE(fx, nullptr);
    const std::pair<const char*, AnimationCurve*> curves[] = {
        {"red", fx->redCurve.Get()},           {"green", fx->greenCurve.Get()},
        {"blue", fx->blueCurve.Get()},         {"depth", fx->depthCurve.Get()},
        {"depth red", fx->depthRedCurve.Get()}, {"depth green", fx->depthGreenCurve.Get()},
        {"depth blue", fx->depthBlueCurve.Get()},
    };
    for (const auto& [name, curve] : curves)
    {
        SCOPED_TRACE(name);
        ASSERT_NE(curve, nullptr);
        ASSERT_EQ(curve->get_length(), 2);
        ambrel::ArrayOf<VeltoEngine::Keyframe>& keys = *curve->get_keys();
        for (int k = 0; k < 2; ++k)
        {
            EXPECT_EQ(keys[k].m_Time, float(k));
            EXPECT_EQ(keys[k].m_Value, float(k));
            EXPECT_EQ(keys[k].m_InSlope, 0.0f);
            EXPECT_EQ(keys[k].m_OutSlope, 0.0f);
        }
    }
    EXPECT_NE(fx->redCurve.Get(), fx->greenCurve.Get()) << "each curve its own";
}

TEST_F(ColorCorrection, DefaultCurvesAreFlatAtBothEndsAndANullCurveLeavesTheTexturesUnbaked)
{
    MonoBehaviour* native = nullptr;
    auto* fx = AddManaged<ColorCorrectionCurvesEffect>(databuild::ImageEffectShaderRows(), native);
    ASSERT_NE(fx, nullptr);
    Render(1);
    // Zero tangents: the ends are flat, the middle passes through a half.
    const float low = Baked(fx->rgbCurveTexture, 25, 0), mid = Baked(fx->rgbCurveTexture, 128, 0);
    EXPECT_LT(low, 25 / 255.0f * 0.5f);
    EXPECT_NEAR(mid, 0.5f, 0.03f);
    EXPECT_GT(Baked(fx->rgbCurveTexture, 230, 0), 1.0f - 25 / 255.0f * 0.5f);

    // Without a red curve nothing is baked: green keeps its default row.
    const float green = Baked(fx->rgbCurveTexture, 25, 1);
    fx->redCurve = nullptr;
    fx->greenCurve = Line(1.0f, 1.0f);
    fx->refreshPending = true;
    ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
    Render(1);
    EXPECT_FLOAT_EQ(Baked(fx->rgbCurveTexture, 25, 1), green);
    EXPECT_TRUE(native->GetEnabled());
    EXPECT_EQ(log.Entries().size(), 0u) << log.ConsoleText();
}

// The depth curves are baked with the channel curves whatever the depth
// setting: a missing one is the managed null reference, not a crash; with a
// channel curve missing nothing is baked, so nothing is read.
TEST_F(ColorCorrection, AMissingDepthCurveIsANullReferenceWhenTheChannelCurvesAreBaked)
{
    MonoBehaviour* native = nullptr;
    auto* fx = AddManaged<ColorCorrectionCurvesEffect>(databuild::ImageEffectShaderRows(), native);
    ASSERT_NE(fx, nullptr);
    Render(1);
    struct Missing
    {
        const char* name;
        Ref<AnimationCurve> ColorCorrectionCurvesEffect::*curve;
        bool withRed;
        const char* exception;
    };
    const Missing cases[] = {
        {"depth", &ColorCorrectionCurvesEffect::depthCurve, true, "NullReferenceException"},
        {"depth red", &ColorCorrectionCurvesEffect::depthRedCurve, true, "NullReferenceException"},
        {"depth blue", &ColorCorrectionCurvesEffect::depthBlueCurve, true, "NullReferenceException"},
        {"depth and red", &ColorCorrectionCurvesEffect::depthCurve, false, ""},
    };
    for (const Missing& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationCurve* saved = (fx->*c.curve).Get();
        AnimationCurve* red = fx->redCurve.Get();
        fx->*c.curve = nullptr;
        if (!c.withRed)
            fx->redCurve = nullptr;
        EXPECT_EQ(apitest::ManagedExceptionOf([&] { fx->BakeCurves(); }), c.exception);
        fx->*c.curve = saved;
        fx->redCurve = red;
    }
}

TEST_F(ColorCorrection, LookupStripsAreConvertedSliceBySliceAndOtherShapesAreRefused)
{
    MonoBehaviour* native = Add({"identity", Kind::IdentityLookup});
    auto* fx = Managed<ColorCorrectionLookupEffect>(native);
    ASSERT_NE(fx, nullptr);
    struct Shape
    {
        int width, height;
        bool valid;
    };
    // 260 x 16 has the height of a 16-slice strip but not its rows.
    for (const Shape& s : {Shape{256, 16, true}, Shape{64, 8, true}, Shape{1, 1, true}, Shape{256, 15, false},
                           Shape{260, 16, false}, Shape{255, 15, false}, Shape{16, 256, false}})
    {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        VeltoEngine::Texture2D* strip = MakeTexture(s.width, s.height, [](int, int) { return Grey(128); });
        EXPECT_EQ(fx->ValidDimensions(strip), s.valid);
    }
    EXPECT_FALSE(fx->ValidDimensions(nullptr));

    // A new lookup destroys the one it replaces at once.
    fx->SetIdentityLookup();
    ASSERT_TRUE(fx->lookupTexture);
    const int32_t identity = fx->lookupTexture->m_InstanceID;
    fx->Convert(InvertingStrip(16), ambrel::NewString("inverse"));
    ASSERT_TRUE(fx->lookupTexture);
    EXPECT_EQ(::Object::IDToPointer(identity), nullptr) << "the replaced lookup";
    EXPECT_EQ(fx->lookupTexture->get_width(), 16);
    EXPECT_TRUE(ambrel::StringEquals(fx->sourceTextureName, "inverse"));
    // Every axis inverted: the red square comes out cyan.
    const Color32 red = At(Render(2), SceneLayout::kRedX, SceneLayout::kRedY);
    EXPECT_TRUE(Near(red, 255 - 230, 255 - 40, 255 - 40, 12)) << int(red.r) << " " << int(red.g) << " " << int(red.b);

    // A refused strip warns, clears the name and keeps the lookup in use.
    {
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        const int32_t kept = fx->lookupTexture->m_InstanceID;
        fx->Convert(MakeTexture(260, 16, [](int, int) { return Grey(0); }), ambrel::NewString("wide"));
        EXPECT_EQ(log.Count("cannot be used as a 3D lookup texture"), 1u) << log.ConsoleText();
        EXPECT_EQ(fx->lookupTexture->m_InstanceID, kept);
        EXPECT_TRUE(ambrel::IsNullOrEmpty(fx->sourceTextureName));
    }
    // No texture: an error, and nothing else changes.
    {
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        const int32_t kept = fx->lookupTexture->m_InstanceID;
        fx->sourceTextureName = ambrel::NewString("kept");
        fx->Convert(nullptr, ambrel::NewString("none"));
        ASSERT_EQ(log.Entries().size(), 1u) << log.ConsoleText();
        EXPECT_EQ(log.Count("no texture given"), 1u) << log.ConsoleText();
        EXPECT_EQ(fx->lookupTexture->m_InstanceID, kept);
        EXPECT_TRUE(ambrel::StringEquals(fx->sourceTextureName, "kept"));
    }

    // No lookup at all: the identity, the image as drawn.
    const int32_t inverse = fx->lookupTexture->m_InstanceID;
    fx->OnDestroy();
    EXPECT_EQ(::Object::IDToPointer(inverse), nullptr) << "destroyed with the effect";
    EXPECT_TRUE(RedAsDrawn(At(Render(1), SceneLayout::kRedX, SceneLayout::kRedY)));
    ASSERT_TRUE(fx->lookupTexture);
    EXPECT_EQ(fx->lookupTexture->get_width(), 16);
}

// A lookup needs a 3D texture: a device without them shows the image as
// drawn instead of an unlooked-up or broken one, and the effect stays on
// for a device that has them.
int32_t No3DTextures()
{
    return 0;
}

TEST_F(ColorCorrection, ADeviceWithoutThreeDTexturesShowsTheImageAsDrawnInsteadOfTheLookup)
{
    MonoBehaviour* native = Add({"lookup", Kind::Lookup});
    ASSERT_NE(native, nullptr);
    const Color32 looked = At(Render(2), SceneLayout::kRedX, SceneLayout::kRedY);
    ASSERT_FALSE(RedAsDrawn(looked)) << "the inverting lookup changes red";
    {
        velto::test::ScopedInternalCall no3D("VeltoEngine.SystemInfo::get_supports3DTextures", &No3DTextures);
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        const Color32 plain = At(Render(2), SceneLayout::kRedX, SceneLayout::kRedY);
        EXPECT_TRUE(RedAsDrawn(plain)) << int(plain.r) << " " << int(plain.g) << " " << int(plain.b);
        EXPECT_TRUE(native->GetEnabled());
    }
    EXPECT_EQ(At(Render(2), SceneLayout::kRedX, SceneLayout::kRedY), looked);
}

const Case kEveryPath[] = {
    {"curves", Kind::Curves}, {"depth curves", Kind::DepthCurves}, {"selective", Kind::Selective},
    {"lookup", Kind::Lookup}, {"identity", Kind::IdentityLookup},  {"ramp", Kind::Ramp},
};

TEST_F(ColorCorrection, EveryPathGivesBackItsTemporariesAndAllocatesNothingPerFrame)
{
    for (const Case& c : kEveryPath)
    {
        SCOPED_TRACE(c.name);
        MonoBehaviour* effect = Add(c);
        ASSERT_NE(effect, nullptr);
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        const FrameCost cost = MeasureFrame();
        EXPECT_EQ(cost.temporariesLeft, 0);
        EXPECT_EQ(cost.managedBytes, 0);
        EXPECT_TRUE(effect->GetEnabled());
        EXPECT_EQ(log.Entries().size(), 0u) << log.ConsoleText();
        DestroyObjectImmediate(effect, false);
    }
}

TEST_F(ColorCorrection, WithoutItsShadersAnEffectPassesTheImageThroughWithOneLineAndSwitchesOff)
{
    for (const Case& c : {Case{"curves", Kind::Curves}, Case{"lookup", Kind::IdentityLookup}, Case{"ramp", Kind::Ramp}})
    {
        SCOPED_TRACE(c.name);
        MonoBehaviour* effect = Add(c, false);
        ASSERT_NE(effect, nullptr);
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        const std::vector<uint8_t> picture = Render(3);
        EXPECT_TRUE(RedAsDrawn(At(picture, SceneLayout::kRedX, SceneLayout::kRedY)));
        EXPECT_EQ(log.Count("Missing shader in"), 1u) << log.ConsoleText();
        EXPECT_FALSE(effect->GetEnabled());
        DestroyObjectImmediate(effect, false);
    }
}
} // namespace
} // namespace effecttest
