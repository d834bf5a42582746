#include <cmath>
#include <limits>

#include "managed/engine-api/FormatUtility.h"
#include "managed/engine-api/MathTypes.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"

namespace
{
using namespace VeltoEngine;

class Colors : public ::testing::Test
{
protected:
    void SetUp() override { apitest::StartEngineApi(); }
};

TEST_F(Colors, ConstructorsAndNamedColours)
{
    Color c;
    c.Ctor3(0.2f, 0.4f, 0.6f);
    EXPECT_EQ(c.a, 1.0f);
    EXPECT_EQ(Color::get_clear().a, 0.0f);
    const Color yellow = Color::get_yellow();
    EXPECT_EQ(yellow.g, 235.0f / 255.0f);
    EXPECT_EQ(yellow.b, 4.0f / 255.0f);
    EXPECT_EQ(Color::get_gray().r, 0.5f);
}

TEST_F(Colors, FloatToByteTruncates)
{
    struct Case
    {
        float in;
        uint8_t out;
    } cases[] = {{1.5f, 255}, {-0.2f, 0}, {0.5f, 127}, {1.0f, 255}, {0.999f, 254},
                 {0.0f, 0},   {std::numeric_limits<float>::quiet_NaN(), 0}, {-INFINITY, 0}, {INFINITY, 255}};
    for (const Case& c : cases)
        EXPECT_EQ(Color32::ChannelToByte(c.in), c.out) << c.in;
    const Color32 b = Color32::op_Implicit(Color{1.5f, -0.2f, 0.5f, 1});
    EXPECT_EQ(b.r, 255);
    EXPECT_EQ(b.g, 0);
    EXPECT_EQ(b.b, 127);
    EXPECT_EQ(b.a, 255);
    for (int i = 0; i < 256; ++i)
    {
        const uint8_t v = static_cast<uint8_t>(i);
        const Color32 back = Color32::op_Implicit(Color32::op_Implicit(Color32{v, v, v, v}));
        ASSERT_EQ(back.r, v);
        ASSERT_EQ(back.a, v);
    }
}

TEST_F(Colors, BlendsAndDerivedValues)
{
    EXPECT_NEAR(Color::get_white().get_grayscale(), 1.0f, 1e-6f);
    EXPECT_EQ(Color::get_red().get_grayscale(), 0.299f);
    EXPECT_TRUE(Color::get_white().Equals(BoxValue(Color::Lerp(Color::get_black(), Color::get_white(), 2.0f))));
    const Color mid = Color::Lerp({0, 0, 0, 0}, {1, 1, 1, 1}, 0.5f);
    EXPECT_EQ(mid.a, 0.5f) << "alpha blends too";
    const Color scaled = Color::op_Multiply(2.0f, Color{0.1f, 0.2f, 0.3f, 0.4f});
    EXPECT_EQ(scaled.a, 0.8f);
    const Color diff = Color::op_Subtraction({1, 1, 1, 1}, {0.5f, 0.25f, 0, 1});
    EXPECT_EQ(diff.g, 0.75f);
    EXPECT_EQ(diff.a, 0.0f);
    EXPECT_EQ(Color({0.2f, 0.9f, 0.5f, 5}).get_maxColorComponent(), 0.9f);

    const Color half{0.5f, 0.5f, 0.5f, 0.3f};
    const Color linear = half.get_linear();
    EXPECT_EQ(linear.a, 0.3f);
    EXPECT_NEAR(linear.r, 0.21404f, 1e-4f);
    EXPECT_EQ(linear.r, Mathf::GammaToLinearSpace(0.5f));
    EXPECT_NEAR(linear.get_gamma().r, 0.5f, 1e-3f);
    EXPECT_EQ(linear.get_gamma().a, 0.3f);
}

TEST_F(Colors, EqualityHashAndText)
{
    const Color c{0.25f, 0.5f, 0.75f, 1};
    const Vector4 v = Color::op_Implicit(c);
    EXPECT_TRUE(v.EqualsValue({0.25f, 0.5f, 0.75f, 1}));
    EXPECT_EQ(c.GetHashCode(), v.GetHashCode());
    EXPECT_FALSE(c.Equals(BoxValue(v)));
    EXPECT_TRUE(c.Equals(BoxValue(c)));
    EXPECT_EQ(apitest::Text(c.ToString()), "RGBA(0.250, 0.500, 0.750, 1.000)");
    EXPECT_EQ(apitest::Text(Color32({255, 0, 127, 9}).ToString()), "RGBA(255, 0, 127, 9)");
}
}
