// The spherical-harmonics value: flat indexing, exact equality, the hash and
// the internal calls that change it in place.
#include "managed/engine-api/Objects.h"
#include "managed/engine-api/SphericalHarmonics.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{
using VeltoEngine::Color;
using VeltoEngine::Vector3;
using VeltoEngine::Rendering::SphericalHarmonicsL2;

// Pins down the rules of a value made of 27 floats, three colour channels of nine coefficients
// each. Element access maps a channel and a coefficient to one flat index, equality compares the
// floats exactly, and the operators return new values. Clear and the light methods change the
// value they are called on. The last test sets a managed light call beside the internal call it
// ends in, to show which colour reaches the engine. Tests start from the all-zero value returned
// here, so that any change stands out.
SphericalHarmonicsL2 Zero()
{
    SphericalHarmonicsL2 sh{};
    return sh;
}

TEST(SphericalHarmonics, FlatIndexIsTheOnlyCheck)
{
    apitest::StartEngineApi();
    SphericalHarmonicsL2 sh = Zero();
    // Each slot holds its own index, so a value read back tells which slot was read.
    for (int i = 0; i < 27; ++i)
        sh.coefficients[i] = static_cast<float>(i);
    struct Case
    {
        int rgb, coefficient;
        float expected; // -1: IndexOutOfRangeException
    };
    // The index is rgb * 9 + coefficient, and only the result is checked against 0 to 26. {0, 9}
    // is 9 and reads the next channel, {1, -1} is 8 and {-1, 9} is 0, all accepted. {2, 9} and {3,
    // 0} give 27 and {0, -1} gives -1, so those throw.
    for (const Case c : {Case{2, 8, 26}, Case{0, 9, 9}, Case{1, -1, 8}, Case{0, 0, 0}, Case{2, 9, -1}, Case{0, -1, -1},
                         Case{3, 0, -1}, Case{-1, 9, 0}})
    {
        if (c.expected < 0)
            EXPECT_EQ(apitest::ManagedExceptionOf([&] { sh.get_Item(c.rgb, c.coefficient); }),
                      "IndexOutOfRangeException")
                << c.rgb << "," << c.coefficient;
        else
            EXPECT_EQ(sh.get_Item(c.rgb, c.coefficient), c.expected) << c.rgb << "," << c.coefficient;
    }
    // 1 * 9 + 2 = 11, the same mapping as for reading.
    sh.set_Item(1, 2, 99.0f);
    EXPECT_EQ(sh.coefficients[11], 99.0f);
}

TEST(SphericalHarmonics, EqualityIsExactAndTheHashFoldsEveryCoefficient)
{
    apitest::StartEngineApi();
    EXPECT_EQ(Zero().GetHashCode(), -196692169);
    SphericalHarmonicsL2 a = Zero(), b = Zero();
    EXPECT_TRUE(SphericalHarmonicsL2::op_Equality(a, b));
    // A tiny difference in the last slot: a tolerance would hide it, and so would a loop that
    // stops one short.
    b.coefficients[26] = 1e-30f;
    EXPECT_TRUE(SphericalHarmonicsL2::op_Inequality(a, b));
    EXPECT_NE(a.GetHashCode(), b.GetHashCode());
    // NaN is unequal even to itself, so two values with the same NaN differ. Slot 26 is set back
    // to 0 below to leave the NaN as the only cause.
    a.coefficients[3] = b.coefficients[3] = std::numeric_limits<float>::quiet_NaN();
    b.coefficients[26] = 0.0f;
    EXPECT_FALSE(SphericalHarmonicsL2::op_Equality(a, b));
    ambrel::Class* klass = VeltoEngine::ManagedClassOf<SphericalHarmonicsL2>();
    EXPECT_FALSE(a.Equals(ambrel::Box(klass, &b)));
    SphericalHarmonicsL2 c = Zero();
    EXPECT_TRUE(c.Equals(ambrel::Box(klass, &c)));
    const float one = 0.0f;
    // A boxed object of another class gives false and no exception, and so does null.
    EXPECT_FALSE(c.Equals(ambrel::Box(ambrel::FindClass(ambrel::GetCorlib(), "System", "Single"), &one)));
    EXPECT_FALSE(c.Equals(nullptr));

    SphericalHarmonicsL2 x = Zero();
    x.coefficients[0] = 1.0f;
    x.coefficients[20] = -2.0f;
    // x + 2x: slot 0 is 1 + 2 = 3 and slot 20 is -2 - 4 = -6.
    const SphericalHarmonicsL2 sum = SphericalHarmonicsL2::op_Addition(x, SphericalHarmonicsL2::op_Multiply(2.0f, x));
    EXPECT_EQ(sum.coefficients[0], 3.0f);
    EXPECT_EQ(sum.coefficients[20], -6.0f);
}

TEST(SphericalHarmonics, LightsAreAddedInPlaceByTheEngine)
{
    apitest::StartEngineApi();
    SphericalHarmonicsL2 sh = Zero();
    for (float& f : sh.coefficients)
        f = 5.0f;
    sh.Clear();
    EXPECT_TRUE(SphericalHarmonicsL2::op_Equality(sh, Zero()));
    sh.AddAmbientLight(Color{1.0f, 0.5f, 0.25f, 1.0f});
    // Ambient light has no direction, so it raises the first coefficient of the channel and leaves
    // the next one at zero.
    EXPECT_GT(sh.coefficients[0], 0.0f);
    EXPECT_EQ(sh.coefficients[1], 0.0f);

    // Intensity 0.5 doubles to 1: the colour reaches the engine unscaled.
    SphericalHarmonicsL2 viaApi = Zero(), direct = Zero();
    const Vector3 d{0.0f, 1.0f, 0.0f};
    const Color c{0.2f, 0.4f, 0.6f, 1.0f};
    viaApi.AddDirectionalLight(d, c, 0.5f);
    direct.AddDirectionalLight(d, c, 0.5f);
    // The internal call is fetched by its registered name and cast by hand. The pointer parameters
    // must match the native function, as nothing checks them here.
    auto native = apitest::NativeCall<void (*)(const Vector3*, const Color*, SphericalHarmonicsL2*)>(
        "VeltoEngine.Rendering.SphericalHarmonicsL2::INTERNAL_CALL_AddDirectionalLightInternal");
    SphericalHarmonicsL2 raw = Zero();
    native(&d, &c, &raw);
    EXPECT_TRUE(SphericalHarmonicsL2::op_Equality(viaApi, raw));
}
} // namespace
