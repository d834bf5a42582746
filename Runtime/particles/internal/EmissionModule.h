#pragma once
// How many particles a system emits in a step: a rate over time (per second)
// or over distance (per unit the emitter moves), and up to four bursts at
// fixed times of the cycle. The module only counts; the simulation step
// creates the particles and keeps the accumulator in the run state.
#include <cstdint>

#include "core/math/Vector3.h"
#include "Runtime/particles/internal/ParticleCurves.h"
#include "Runtime/particles/internal/ParticleModule.h"
#include "Runtime/particles/internal/ParticleSystemTypes.h"

enum EmissionType : int32_t
{
    kEmissionOverTime = 0,
    kEmissionOverDistance = 1,
};

// The data part every emission holds: the module's own and the snapshot a
// parent keeps of a sub-emitter's settings.
struct EmissionData
{
    enum
    {
        kMaxBursts = 4
    };
    int32_t type = kEmissionOverTime;
    MinMaxCurve rate;
    uint16_t burstCount[kMaxBursts] = {30, 30, 30, 30};
    float burstTime[kMaxBursts] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t burstEntries = 0; // used entries, 0..4

    // The loaded values are brought into the data model.
    void CheckConsistency();
    // The used bursts, whatever the stored count said.
    int GetBurstEntries() const { return burstEntries < kMaxBursts ? int(burstEntries) : int(kMaxBursts); }
};

// totalCount: everything to emit now; rateCount: the part of it from the
// rate (spread over the step by the spacing; bursts start at its end).
void ComputeEmission(const EmissionData& data, EmissionAccumulator& accumulator, uint64_t& totalCount,
                     uint64_t& rateCount, const Vector3f& emitterVelocity, float previousTime, float currentTime,
                     float deltaTime, float duration);

class EmissionModule : public ParticleSystemModule
{
    VELTO_PARTICLE_MODULE(EmissionModule)
public:
    EmissionModule() : ParticleSystemModule(true) {}

    EmissionData data;

    void ComputeEmission(EmissionAccumulator& accumulator, uint64_t& totalCount, uint64_t& rateCount,
                         const Vector3f& emitterVelocity, float previousTime, float currentTime, float deltaTime,
                         float duration) const
    {
        ::ComputeEmission(data, accumulator, totalCount, rateCount, emitterVelocity, previousTime, currentTime,
                          deltaTime, duration);
    }
    void CheckConsistency() { data.CheckConsistency(); }
    bool IsDistanceMode() const { return data.type == kEmissionOverDistance; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(data.type, "m_Type");
        transfer.Transfer(data.rate, "rate");
        transfer.Transfer(data.burstCount[0], "cnt0");
        transfer.Transfer(data.burstCount[1], "cnt1");
        transfer.Transfer(data.burstCount[2], "cnt2");
        transfer.Transfer(data.burstCount[3], "cnt3");
        transfer.Transfer(data.burstTime[0], "time0");
        transfer.Transfer(data.burstTime[1], "time1");
        transfer.Transfer(data.burstTime[2], "time2");
        transfer.Transfer(data.burstTime[3], "time3");
        transfer.Transfer(data.burstEntries, "m_BurstCount");
        transfer.Align();
    }
};
