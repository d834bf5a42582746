// The sub-emitter module's lookups and the frame tables a parent keeps of its
// sub-emitters: the snapshots and the deferred request buffer, made by the
// preparation and freed by the completion of the same frame.
#include "Runtime/particles/internal/ParticleSubEmitters.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/math/Matrix3x3.h"
#include "core/memory/MemoryManager.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/internal/CollisionAndSubModules.h"
#include "Runtime/particles/internal/ParticleSharedOps.h"
#include "Runtime/particles/internal/ParticleFrameOps.h"
#include "Runtime/particles/ParticleSystem.h"

// Packs the live targets of all slots to the front of out; entries from the returned count on stay
// unwritten.
int SubModule::GetSubEmitters(ParticleSystem* out[kSlots]) const
{
    int n = 0;
    for (const PPtr<ParticleSystem>& p : subEmitters)
        if (ParticleSystem* s = p.Get())
            out[n++] = s;
    return n;
}

// Empty slots are skipped, so a result index is a place in the packed list and not a slot number:
// with slots {null, A}, A comes out at 0. The snapshot tables and SubEmitRequest::index use this
// packed numbering. An unknown kind gives 0, and whether the module is enabled is not looked at
// here.
int SubModule::GetEmitters(int kind, ParticleSystem* out[kSlotsPerKind]) const
{
    if (kind < 0 || kind > 2)
        return 0;
    int n = 0;
    for (int i = 0; i < kSlotsPerKind; ++i)
        if (ParticleSystem* s = subEmitters[kind * kSlotsPerKind + i].Get())
            out[n++] = s;
    return n;
}

int SubModule::CountSubEmitters(int kind) const
{
    ParticleSystem* systems[kSlotsPerKind];
    return GetEmitters(kind, systems);
}

namespace
{
// A request whose parent ran through a long backlog catches up at most this
// many fixed steps.
constexpr int kMaxCatchUpSteps = 100000;

// The snapshots were built by placement new in raw memory, so each is destroyed by hand before the
// block is released. The reset at the end makes a second call do nothing.
void FreeTable(ParticleFrameTable<SubEmitterSnapshot>& table)
{
    for (int32_t i = 0; i < table.count; ++i)
        table.data[i].~SubEmitterSnapshot();
    if (table.data != nullptr)
        FreeWithLabel(table.data, kMemParticles);
    table = ParticleFrameTable<SubEmitterSnapshot>();
}
} // namespace

// Returns the number of snapshots taken, 0 with the module off. The old data pointers are
// overwritten unread, so FreeSubEmitterTables must have run since the last call, or those blocks
// would leak.
int ParticleSystem::BuildSubEmitterTables()
{
    if (!m_SubModule->GetEnabled())
        return 0;
    // The order has to match the kind numbers, since kind picks both the slots and the table.
    ParticleFrameTable<SubEmitterSnapshot>* tables[3] = {&m_State->birthSubEmitters, &m_State->collisionSubEmitters,
                                                          &m_State->deathSubEmitters};
    int total = 0;
    for (int kind = 0; kind < 3; ++kind)
    {
        ParticleSystem* targets[SubModule::kSlotsPerKind];
        const int n = m_SubModule->GetEmitters(kind, targets);
        if (n == 0)
            continue;
        ParticleFrameTable<SubEmitterSnapshot>& table = *tables[kind];
        table.data = static_cast<SubEmitterSnapshot*>(
            AllocateWithLabel(sizeof(SubEmitterSnapshot) * n, kMemParticles, 0, 16, __FILE__, __LINE__));
        table.count = n;
        for (int i = 0; i < n; ++i)
        {
            ParticleSystem& target = *targets[i];
            SubEmitterSnapshot* snapshot = new (&table.data[i]) SubEmitterSnapshot();
            snapshot->emission = target.GetEmissionModule().data;
            snapshot->startLifetime = target.GetInitialModule().startLifetime.scalar;
            snapshot->startDelay = target.GetMainSettings().startDelay;
            // With FLT_MAX the age < cycleLength test in UpdateBirthEmitters holds for any real
            // age; otherwise the window closes after the target's own length.
            snapshot->cycleLength = target.GetMainSettings().looping ? FLT_MAX : target.GetMainSettings().lengthInSec;
            snapshot->system = &target;
            ParticleSystemRunState& ts = target.GetState();
            ts.stopEmitting = true;
            ts.proceduralBlocked = true;
            ts.isSubEmitter = true;
        }
        total += n;
    }
    return total;
}

// Has to come after ProcessSubEmitRequests, which still reads the request buffer released here.
void ParticleSystem::FreeSubEmitterTables()
{
    FreeTable(m_State->birthSubEmitters);
    FreeTable(m_State->collisionSubEmitters);
    FreeTable(m_State->deathSubEmitters);
    if (m_State->subEmitRequests != nullptr)
        FreeWithLabel(m_State->subEmitRequests, kMemParticles);
    m_State->subEmitRequests = nullptr;
    m_State->subEmitRequestCount = 0;
    m_State->subEmitRequestCapacity = 0;
}

// Sums the particle count after each sub-step, as if each particle could ask once per step, and
// adds some slack. Deaths are not subtracted. With 10 particles, no emission, dt 0.05 and a step
// of 0.02 there are two steps, so the sum is 20 and the result 20 + 5 + 10 = 35.
int ParticleSystem::EstimateSubEmitRequests(float dt, bool useFixedStep) const
{
    const ParticleSystemMainSettings& s = *m_MainSettings;
    const float step = ComputeSubStep(useFixedStep, dt);
    int64_t c = static_cast<int64_t>(GetParticleCount());
    // The negated comparison also catches a NaN step; a zero step would make no progress in the
    // loop.
    if (step > dt || !(step > 0.0f))
        return static_cast<int>(std::min<int64_t>(c + 5, INT32_MAX));
    int64_t total = 0;
    float t = m_State->time;
    float rest = dt;
    // A fresh accumulator, so the trial emissions leave the system's own emissionAccumulator
    // untouched.
    EmissionAccumulator accumulator;
    // The estimate only sizes a buffer capped far below these bounds.
    for (int guard = 0; guard < 4096; ++guard)
    {
        rest -= step;
        float t1 = t + (dt - rest);
        float d;
        if (s.looping)
        {
            t1 = std::fmod(t1, s.lengthInSec);
            d = step;
        }
        else
        {
            t1 = std::min(s.lengthInSec, t1);
            d = t1 - t;
        }
        uint64_t e = 0, rate = 0;
        if (m_EmissionModule.GetEnabled())
            m_EmissionModule.ComputeEmission(accumulator, e, rate, m_State->emitterVelocity, t, t1, d, s.lengthInSec);
        // e is cut to INT32_MAX before the signed cast, where a larger value could turn negative.
        c = std::min<int64_t>(c + static_cast<int64_t>(std::min<uint64_t>(e, INT32_MAX)), INT32_MAX);
        total = std::min<int64_t>(total + c, INT32_MAX);
        t = t1;
        if (rest < step)
            break;
    }
    return static_cast<int>(std::min<int64_t>(total + 5 + c, INT32_MAX));
}

void ParticleSystem::ProcessSubEmitRequests()
{
    // The targets as they are now: one destroyed since the snapshots were
    // taken is no longer listed.
    ParticleSystem* targets[3][SubModule::kSlotsPerKind];
    int counts[3];
    for (int kind = 0; kind < 3; ++kind)
        counts[kind] = m_SubModule->GetEmitters(kind, targets[kind]);
    ParticleSystemRunState& st = *m_State;
    // A target's catch-up may queue more requests here (a system that is
    // its own sub-emitter); they are handled in the same walk, within the
    // buffer's capacity.
    for (int32_t i = 0; i < st.subEmitRequestCount; ++i)
    {
        // Copied, so that requests queued during the call cannot disturb the one in hand.
        const SubEmitRequest request = st.subEmitRequests[i];
        if (request.kind < 0 || request.kind > 2 || request.index < 0 || request.index >= counts[request.kind])
            continue;
        if (ParticleSystem* target = targets[request.kind][request.index])
            target->EmitFromRequest(request, false);
    }
    // Empties the queue but keeps the buffer, which FreeSubEmitterTables releases.
    st.subEmitRequestCount = 0;
}

// restartOnPlay is set for a target that was not playing, so that test must come before playing is
// set.
void ParticleSystem::StartAfterSubEmission()
{
    if (!IsActive())
        return;
    if (!m_State->playing)
        m_State->restartOnPlay = true;
    m_State->playing = true;
    m_State->stopEmitting = true;
    AddToUpdateList();
}

void ParticleSystem::EmitFromRequest(const SubEmitRequest& request, bool intoSecondary)
{
    if (request.totalCount <= 0)
        return;
    ParticleSystemRunState& st = *m_State;
    const ParticleSystemMainSettings& s = *m_MainSettings;
    // A target never prepared has no matrices of its own yet.
    if (st.firstUpdate)
        if (Transform* transform = GetTransformPtr())
        {
            st.localToWorld = transform->GetLocalToWorldMatrixNoScale();
            Matrix4x4f::InvertAffine(st.localToWorld, st.worldToLocal);
        }

    // The particles leave along the parent particle's motion.
    Vector3f velocity = request.velocity;
    const float speed = Magnitude(velocity);
    Matrix3x3f rotation;
    rotation.MakeIdentity();
    if (speed > 0.00001f)
    {
        const Vector3f d = velocity / speed;
        Matrix3x3f look;
        // The up vector slides from z to y as the direction turns towards z: d (0, 1, 0) gets up
        // (0, 0, 1), and d (0, 0, 1) gets up (0, 1, 0), so neither is parallel to its up vector.
        // If no rotation can be made, the identity stays.
        if (LookRotationToMatrix(d, Vector3f(0.0f, std::fabs(d.z), 1.0f - std::fabs(d.z)), &look))
            rotation = look;
    }
    Matrix4x4f frame(rotation);
    frame.SetPosition(request.position);
    // The request is in world space; a target whose particles live in its own space needs both the
    // frame and the velocity converted.
    if (s.moveWithTransform)
    {
        Matrix4x4f inLocal;
        MultiplyAffineMatrices(st.worldToLocal, frame, inLocal);
        frame = inLocal;
        velocity = st.worldToLocal.MultiplyVector3(velocity);
    }
    float time = request.time;
    // The request's time may lie past this target's cycle: 7 seconds in a 5 second loop become 2.
    // A length of 0 would make fmod return NaN.
    if (s.looping && s.lengthInSec > 0.0f)
        time = std::fmod(time, s.lengthInSec);

    ParticleArrays& into = intoSecondary ? m_SecondaryParticles : m_Particles;
    const size_t first = AddParticles(into, static_cast<uint64_t>(request.totalCount));
    if (first >= into.GetParticleCount())
        return; // at the budget: nothing added, nothing started
    EmissionAccumulator accumulator = request.accumulator;
    // A negative rateCount would become a huge unsigned number, hence the clamp at 0.
    StartParticles(accumulator, velocity, frame, into, first, request.deltaTime, time, 0.0f,
                   static_cast<uint64_t>(std::max(request.rateCount, 0)));
    // first is 0 when the array was empty before, so the target may not be running yet.
    if (first == 0)
        StartAfterSubEmission();

    // Age the new particles by the whole fixed steps since the request. This
    // runs on the main thread after every job of the frame, and before any
    // system's tables are freed (see SyncAndUpdateAllParticleSystems); a
    // target outside the frame has none and steps without them.
    const float fixed = GetGameClock().fixedDeltaTime;
    if (!(fixed > 0.0001f) || !(request.elapsed >= fixed))
        return;
    // An elapsed time of 0.05 with steps of 0.02 gives 2 steps; the remaining 0.01 is dropped. The
    // cap is applied before the conversion, so a huge quotient cannot overflow int. The loop ends
    // early once no particle is left from first on.
    const int steps = static_cast<int>(std::min(std::floor(double(request.elapsed) / fixed), double(kMaxCatchUpSteps)));
    for (int k = 0; k < steps && first < into.GetParticleCount(); ++k)
        UpdateParticles(into, first, fixed);
}

void ParticleSystem::UpdateBirthEmitters(ParticleArrays& particles, size_t first, size_t end, float dt)
{
    ParticleSystemRunState& st = *m_State;
    const int n = std::min<int>(st.birthSubEmitters.count, particles.emitAccumulatorCount);
    for (int k = 0; k < n; ++k)
    {
        const SubEmitterSnapshot& snapshot = st.birthSubEmitters.data[k];
        for (size_t j = first; j < end; ++j)
        {
            // Seconds since the sub-emitter's delay ran out: agePercent 50 with invStartLifetime
            // 0.5 is 1 second, less a delay of 0.25 leaves 0.75.
            const float age = particles.agePercent[j] * 0.01f / particles.invStartLifetime[j] - snapshot.startDelay;
            if (!(age >= 0.0f && age < snapshot.cycleLength))
                continue;
            EmissionAccumulator accumulator;
            // The carry is kept per sub-emitter and per particle, so fractions of a particle add
            // up over frames instead of being lost.
            accumulator.carry = particles.emitAccumulators[k][j];
            EmitFromParentParticle(accumulator, snapshot, *m_MainSettings, st, particles, kSubEmitterBirth, k, j, age,
                                   dt, snapshot.cycleLength);
            particles.emitAccumulators[k][j] = accumulator.carry;
        }
    }
}
