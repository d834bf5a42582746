// The emission count of a step: rate carry and spacing, bursts and their
// interval rules around the cycle's wrap, distance mode, and the clamps that
// keep stored settings and huge rates inside the data model.
#include "Runtime/particles/internal/EmissionModule.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// The total takes in burst particles and the rate counts only those the rate gave: a step with a
// zero rate and one burst returns 30 and 0.
struct Step
{
    uint64_t total = 0, rate = 0;
};

// Takes velocity last so that most calls can leave it out, while ComputeEmission wants it before
// the times. The accumulator comes by reference because its carry must survive from one call to
// the next.
Step Emit(const EmissionData& data, EmissionAccumulator& acc, float previous, float current, float dt,
          float duration = 5.0f, const Vector3f& velocity = Vector3f(0, 0, 0))
{
    Step s;
    ComputeEmission(data, acc, s.total, s.rate, velocity, previous, current, dt, duration);
    return s;
}
} // namespace

TEST(Emission, RateCarriesTheFraction)
{
    EmissionData data;
    data.rate.SetScalar(2.5f);
    EmissionAccumulator acc;
    // With 2.5 per second the first step emits 2 and carries 0.5, and the second reaches 3.0,
    // emits 3 and carries 0. These values are exact in binary, so the carry can be compared with
    // EXPECT_EQ; the spacing is 1 / 2.5 = 0.4.
    const uint64_t expected[] = {2, 3, 2, 3};
    float t = 0.0f;
    for (uint64_t n : expected)
    {
        const Step s = Emit(data, acc, t, t + 1.0f, 1.0f, 10.0f);
        EXPECT_EQ(s.total, n);
        EXPECT_EQ(s.rate, n);
        t += 1.0f;
    }
    EXPECT_EQ(acc.carry, 0.0f);
    EXPECT_FLOAT_EQ(acc.spacing, 0.4f);

    // Negative rates emit nothing and never eat the carry.
    data.rate.SetScalar(-3.0f);
    acc.carry = 0.5f;
    EXPECT_EQ(Emit(data, acc, 0.0f, 1.0f, 1.0f).total, 0u);
    EXPECT_EQ(acc.carry, 0.5f);
    EXPECT_EQ(acc.spacing, 1.0f);

    // Below 0.0001 the spacing is 1, even when the carry tips a particle out.
    data.rate.SetScalar(0.00005f);
    // 0.99999 + 0.00005 passes 1, so one particle leaves. The plain quotient would give a spacing
    // of 20000 seconds.
    acc.carry = 0.99999f;
    EXPECT_EQ(Emit(data, acc, 0.0f, 1.0f, 1.0f).total, 1u);
    EXPECT_EQ(acc.spacing, 1.0f);
}

TEST(Emission, BurstIntervalsAroundTheWrap)
{
    EmissionData data;
    data.rate.SetScalar(0.0f);
    data.burstEntries = 1;
    // A current time below the previous one marks a wrap: 1.95 + 0.1 in a cycle of 2 ends at 0.05,
    // which splits the step into a tail and a head interval. Without a wrap the start is included
    // and the end is not, so a burst on a step boundary fires once.
    const struct
    {
        float burstTime, previous, current;
        uint64_t expected;
        const char* what;
    } cases[] = {
        {0.0f, 0.0f, 0.1f, 30, "time 0 fires in the very first step"},
        {0.0f, 1.95f, 0.05f, 30, "time 0 fires in the step that wraps"},
        {0.5f, 0.4f, 0.5f, 0, "a burst at the current time waits"},
        {0.5f, 0.5f, 0.6f, 30, "and fires in the next step"},
        {2.0f, 1.95f, 0.05f, 30, "the cycle's end fires in the wrapping step"},
        {2.0f, 1.95f, 2.0f, 0, "a non-looping cycle stopping at its end never reaches it"},
        {1.0f, 1.95f, 0.05f, 0, "outside both intervals"},
    };
    for (const auto& c : cases)
    {
        data.burstTime[0] = c.burstTime;
        EmissionAccumulator acc;
        const Step s = Emit(data, acc, c.previous, c.current, 0.1f, 2.0f);
        EXPECT_EQ(s.total, c.expected) << c.what;
        EXPECT_EQ(s.rate, 0u) << c.what;
    }
}

TEST(Emission, DistanceModeFollowsTheEmitterAndTheMaximum)
{
    EmissionData data;
    data.type = kEmissionOverDistance;
    data.rate.minMaxState = kMinMaxTwoScalars;
    Keyframe low(0, 1), high(0, 4);
    data.rate.minCurve.Assign(&low, &low + 1);
    data.rate.maxCurve.Assign(&high, &high + 1);
    data.rate.BuildCurves();
    data.burstEntries = 1; // bursts never fire here
    EmissionAccumulator acc;
    EXPECT_EQ(Emit(data, acc, 0.0f, 0.5f, 0.5f, 5.0f, Vector3f(0, 0, 0)).total, 0u) << "a resting emitter";
    // The velocity (3, 0, 4) has length 5, so half a second covers 2.5 units. The count uses the
    // upper curve's 4, not a random value between 1 and 4, which keeps the result fixed.
    EXPECT_EQ(Emit(data, acc, 0.0f, 0.5f, 0.5f, 5.0f, Vector3f(3, 0, 4)).total, 10u) << "4 per unit x 2.5 units";
}

TEST(Emission, ConsistencyKeepsTheDataModel)
{
    EmissionData data;
    data.type = 7;
    data.burstEntries = 9;
    data.rate.scalar = -1.0f;
    data.burstTime[0] = -2.0f;
    // NaN fails every ordered comparison, so a clamp must be written to catch it. Index 3 is the
    // last entry, which shows that the repair reaches the whole array.
    data.burstTime[3] = std::numeric_limits<float>::quiet_NaN();
    data.CheckConsistency();
    EXPECT_EQ(data.type, kEmissionOverTime);
    EXPECT_EQ(data.burstEntries, 4);
    EXPECT_EQ(data.rate.scalar, 0.0f);
    EXPECT_EQ(data.burstTime[0], 0.0f);
    EXPECT_EQ(data.burstTime[3], 0.0f);

    // A count above four is not read past the four entries even unrepaired.
    EmissionData raw;
    raw.rate.SetScalar(0.0f);
    raw.burstEntries = 200;
    EmissionAccumulator acc;
    EXPECT_EQ(Emit(raw, acc, 0.0f, 0.1f, 0.1f).total, 4u * 30u);
}

TEST(Emission, HugeAndInfiniteRatesAreCappedBeforeTheConversion)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (float rate : {inf, 3.0e38f, std::numeric_limits<float>::quiet_NaN()})
    {
        EmissionData data;
        data.rate.SetScalar(rate);
        EmissionAccumulator acc;
        const Step s = Emit(data, acc, 0.0f, 1.0f, 1.0f);
        // Converting a float that is out of range or NaN to an integer is undefined in C++, hence
        // the cap has to come first. The two carry checks also fail for NaN, so they show that no
        // bad value stays behind for the next step.
        EXPECT_LE(s.total, 1000000000u) << rate;
        EXPECT_GE(acc.carry, 0.0f);
        EXPECT_LT(acc.carry, 1.0f);
    }
}
