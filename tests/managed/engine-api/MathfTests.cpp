#include <cmath>
#include <limits>

#include "managed/engine-api/Mathf.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"

namespace
{
using VeltoEngine::FloatLimits;
using VeltoEngine::Mathf;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(Mathf, RoundingSendsHalvesToTheEvenNeighbour)
{
    struct Case
    {
        float in;
        float rounded;
    } cases[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {-3.5f, -4}, {2.4999f, 2}, {0.5f, 0}, {1.5f, 2},
                 {-0.5f, 0}, {-1.6f, -2}, {7.0f, 7}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(Mathf::Round(c.in), c.rounded) << c.in;
        EXPECT_EQ(Mathf::RoundToInt(c.in), static_cast<int32_t>(c.rounded)) << c.in;
    }
    EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
    EXPECT_EQ(Mathf::CeilToInt(-0.5f), 0);
    EXPECT_EQ(Mathf::FloorToInt(kNaN), INT32_MIN) << "no undefined conversion";
    EXPECT_EQ(Mathf::RoundToInt(1e20f), INT32_MIN);
}

TEST(Mathf, ClampsAndInterpolation)
{
    EXPECT_EQ(Mathf::Clamp(5.0f, 10.0f, 0.0f), 10.0f) << "the minimum is tested first";
    EXPECT_EQ(Mathf::Clamp(5, 10, 0), 10);
    EXPECT_EQ(Mathf::Clamp(-3, 0, 4), 0);
    EXPECT_TRUE(std::isnan(Mathf::Clamp01(kNaN)));
    EXPECT_EQ(Mathf::Clamp01(1.5f), 1.0f);
    EXPECT_EQ(Mathf::InverseLerp(3, 3, 7), 0.0f);
    EXPECT_EQ(Mathf::InverseLerp(0, 10, 15), 1.0f);
    EXPECT_EQ(Mathf::InverseLerp(0, 10, 2.5f), 0.25f);
    EXPECT_EQ(Mathf::Lerp(2, 4, 2.0f), 4.0f);
    EXPECT_EQ(Mathf::Lerp(2, 4, 0.5f), 3.0f);
    EXPECT_EQ(Mathf::Min(2, -3), -3);
    EXPECT_TRUE(std::isnan(Mathf::Max(2.0f, kNaN)));
    EXPECT_EQ(Mathf::Max(kNaN, 2.0f), 2.0f);
    EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(kNaN), 1.0f);
    EXPECT_EQ(Mathf::Sign(-2.0f), -1.0f);
}

TEST(Mathf, WrappingOfValuesAndAngles)
{
    struct Case
    {
        float (*fn)(float, float);
        float a, b, expected;
    } cases[] = {
        {&Mathf::Repeat, -1, 3, 2},     {&Mathf::Repeat, 7, 3, 1},          {&Mathf::PingPong, 4, 3, 2},
        {&Mathf::PingPong, 1, 3, 1},    {&Mathf::DeltaAngle, 350, 10, 20},  {&Mathf::DeltaAngle, 10, 350, -20},
        {&Mathf::DeltaAngle, 0, 180, 180}, {&Mathf::DeltaAngle, 0, -180, 180}, {&Mathf::DeltaAngle, 0, 720, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fn(c.a, c.b), c.expected) << c.a << " " << c.b;
}

TEST(Mathf, ApproximatelyHasARelativeAndAnAbsoluteFloor)
{
    EXPECT_EQ(Mathf::Epsilon, 1.17549435e-38f);
    EXPECT_EQ(FloatLimits::minDenormal, 1.4e-45f);
    EXPECT_TRUE(Mathf::Approximately(0.0f, 1e-38f));
    EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-37f));
    EXPECT_TRUE(Mathf::Approximately(1000000.0f, 1000000.5f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.00001f));
    EXPECT_FALSE(Mathf::Approximately(kNaN, kNaN));
}

TEST(Mathf, DoublePrecisionFunctions)
{
    EXPECT_EQ(Mathf::Sin(0.5f), static_cast<float>(std::sin(0.5)));
    EXPECT_EQ(Mathf::Atan2(1.0f, -1.0f), static_cast<float>(std::atan2(1.0, -1.0)));
    EXPECT_EQ(Mathf::Pow(2.0f, 10.0f), 1024.0f);
    EXPECT_FLOAT_EQ(Mathf::Log(100.0f, 10.0f), 2.0f);
    const float zero = Mathf::Log(1.0f, 0.5f); // ln 1 / ln 0.5 = -0 in double
    EXPECT_EQ(zero, 0.0f);
    EXPECT_FALSE(std::signbit(zero));
    EXPECT_EQ(Mathf::Abs(-0.0f), 0.0f);
    EXPECT_FALSE(std::signbit(Mathf::Abs(-0.0f)));
}

TEST(Mathf, SmoothDampApproachesAndNeverOvershoots)
{
    float v1 = 0.0f, v2 = 0.0f;
    EXPECT_EQ(Mathf::SmoothDamp(0, 10, v1, 0.0f, INFINITY, 0.02f), Mathf::SmoothDamp(0, 10, v2, 0.0001f, INFINITY, 0.02f));
    EXPECT_EQ(v1, v2);

    float velocity = 0.0f;
    const float step = Mathf::SmoothDamp(0, 10, velocity, 1.0f, INFINITY, 0.1f);
    EXPECT_GT(step, 0.0f);
    EXPECT_LT(step, 10.0f);
    EXPECT_GT(velocity, 0.0f);

    // A fast approach would pass the target: the output is the target and
    // the velocity 0.
    velocity = 100.0f;
    EXPECT_EQ(Mathf::SmoothDamp(0, 1, velocity, 1.0f, INFINITY, 1.0f), 1.0f);
    EXPECT_EQ(velocity, 0.0f);
    velocity = -100.0f;
    EXPECT_EQ(Mathf::SmoothDamp(0, -1, velocity, 1.0f, INFINITY, 1.0f), -1.0f);
    EXPECT_EQ(velocity, 0.0f);

    // The speed limit caps the change per smoothing time.
    velocity = 0.0f;
    EXPECT_LT(Mathf::SmoothDamp(0, 100, velocity, 1.0f, 1.0f, 0.1f), 1.0f);
}

TEST(Mathf, ColourSpaceCurvesGoThroughTheEngine)
{
    apitest::StartEngineApi();
    struct Case
    {
        float in;
        float linear;
        float gamma;
    } cases[] = {
        {0.04045f, 0.04045f / 12.92f, 1.055f * std::pow(0.04045f, 0.41666f) - 0.055f},
        {0.5f, std::pow((0.5f + 0.055f) / 1.055f, 2.4f), 1.055f * std::pow(0.5f, 0.41666f) - 0.055f},
        {-1.0f, -1.0f / 12.92f, 0.0f},
        {0.002f, 0.002f / 12.92f, 0.002f * 12.92f},
        {2.0f, std::pow(2.0f, 2.2f), std::pow(2.0f, 0.45454547f)},
        {1.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(Mathf::GammaToLinearSpace(c.in), c.linear) << c.in;
        EXPECT_FLOAT_EQ(Mathf::LinearToGammaSpace(c.in), c.gamma) << c.in;
    }
}
}

namespace
{
// RandomToLong: the generator's eight bytes with the sign bit cleared; a
// seeded generator repeats its sequence.
TEST(Mathf, RandomToLongIsNeverNegativeAndFollowsTheGenerator)
{
    apitest::StartEngineApi();
    ambrel::Class* randomClass = ambrel::FindClass(ambrel::GetCorlib(), "System", "Random");
    ASSERT_NE(randomClass, nullptr);
    auto seeded = [&](int32_t seed)
    {
        auto* r = static_cast<ambrel::SystemRandom*>(ambrel::NewObject(randomClass));
        r->CtorSeed(seed);
        return r;
    };
    ambrel::SystemRandom* a = seeded(7);
    ambrel::SystemRandom* b = seeded(7);
    bool sawHighBytes = false;
    for (int i = 0; i < 64; ++i)
    {
        const int64_t x = Mathf::RandomToLong(a);
        EXPECT_GE(x, 0);
        EXPECT_EQ(x, Mathf::RandomToLong(b));
        sawHighBytes = sawHighBytes || (x >> 56) != 0;
    }
    EXPECT_TRUE(sawHighBytes) << "all eight bytes are used";
    EXPECT_NE(Mathf::RandomToLong(seeded(8)), Mathf::RandomToLong(seeded(7)));
    EXPECT_EQ(apitest::ManagedExceptionOf([] { Mathf::RandomToLong(nullptr); }), "NullReferenceException");

    // The generator's ranges.
    ambrel::SystemRandom* r = seeded(1);
    for (int i = 0; i < 200; ++i)
    {
        const int32_t v = r->NextRange(-3, 4);
        EXPECT_TRUE(v >= -3 && v < 4) << v;
        const double d = r->NextDouble();
        EXPECT_TRUE(d >= 0.0 && d < 1.0) << d;
    }
    EXPECT_EQ(r->NextRange(5, 5), 5);
    EXPECT_EQ(apitest::ManagedExceptionOf([&] { r->NextRange(2, 1); }), "ArgumentOutOfRangeException");
}
} // namespace
