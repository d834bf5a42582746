#include "Runtime/particles/internal/EmissionModule.h"

#include <algorithm>
#include <cmath>

namespace
{
// A step can emit at most this many particles: any budget is far below it,
// and the count stays exact in a float-to-integer conversion.
constexpr float kMaxEmissionPerStep = 1.0e9f;

// The rate in the random modes follows the maximum.
float RateAt(const EmissionData& data, float t)
{
    const float r = data.rate.Evaluate(t, 1.0f);
    return r > 0.0f ? r : 0.0f; // NaN emits nothing
}
} // namespace

void EmissionData::CheckConsistency()
{
    // Only time (0) and distance (1) exist: a stored value outside them
    // would be time mode for the step and distance mode for the count.
    if (type != kEmissionOverTime && type != kEmissionOverDistance)
        type = kEmissionOverTime;
    if (burstEntries > kMaxBursts)
        burstEntries = kMaxBursts;
    if (rate.scalar < 0.0f)
        rate.scalar = 0.0f;
    rate.BuildCurves();
    for (int i = 0; i < GetBurstEntries(); ++i)
        if (!(burstTime[i] > 0.0f))
            burstTime[i] = 0.0f;
}

void ComputeEmission(const EmissionData& data, EmissionAccumulator& accumulator, uint64_t& totalCount,
                     uint64_t& rateCount, const Vector3f& emitterVelocity, float previousTime, float currentTime,
                     float deltaTime, float duration)
{
    const bool timeMode = data.type != kEmissionOverDistance;
    const float a = std::max(previousTime, 0.0f);
    const float t = std::max(currentTime, 0.0f);
    float amount;
    if (!timeMode)
        amount = RateAt(data, currentTime / duration) * deltaTime * Magnitude(emitterVelocity);
    else if (t >= a)
        amount = (t - a) * RateAt(data, t / duration);
    else
        amount = t * RateAt(data, t / duration) + (duration - a) * RateAt(data, 1.0f);

    if (!(amount >= 0.0f))
        amount = 0.0f;
    accumulator.spacing = amount >= 0.0001f ? 1.0f / amount : 1.0f;
    // Clamped before the conversion: an infinite or huge rate emits the cap
    // instead of an undefined integer.
    float sum = amount + accumulator.carry;
    if (!(sum >= 0.0f))
        sum = 0.0f;
    sum = std::min(sum, kMaxEmissionPerStep);
    const float n = std::floor(sum);
    accumulator.carry = sum - n;
    if (!(accumulator.carry >= 0.0f && accumulator.carry < 1.0f))
        accumulator.carry = 0.0f;
    totalCount = rateCount = static_cast<uint64_t>(n);

    if (!timeMode)
        return;
    const int bursts = data.GetBurstEntries();
    float from = a, to = t;
    if (t < a)
    {
        for (int i = 0; i < bursts; ++i)
            if (data.burstTime[i] >= 0.0f && data.burstTime[i] < t)
                totalCount += data.burstCount[i];
        to = duration + 0.0001f;
    }
    for (int i = 0; i < bursts; ++i)
        if (data.burstTime[i] >= from && data.burstTime[i] < to)
            totalCount += data.burstCount[i];
}
