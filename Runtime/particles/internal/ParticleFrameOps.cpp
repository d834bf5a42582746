/*
 * Turns the state of single particles into effects on other systems and on scripts. A particle's
 * world position and velocity feed the emission of a sub-emitter, which is either queued in the
 * run state's request table or carried out on the target system at once. Killing a particle goes
 * through the same emission path before its slot is refilled. Collision messages are separate:
 * they work from object IDs, because a receiver can destroy either side between two messages.
 */
#include "Runtime/particles/internal/ParticleFrameOps.h"

#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/internal/ParticleArrays.h"
#include "Runtime/particles/internal/ParticleSubEmitters.h"

#include <algorithm>

void GetParentParticleState(const ParticleSystemMainSettings& settings, const ParticleSystemRunState& state,
                            const ParticleArrays& particles, size_t index, Vector3f& position, Vector3f& velocity)
{
    position = particles.position[index];
    velocity = particles.velocity[index] + particles.moduleVelocity[index];
    // With moveWithTransform the arrays hold emitter-space values, so the position takes the full
    // matrix and the velocity only its vector part. Otherwise they are in world space already.
    if (settings.moveWithTransform)
    {
        position = state.localToWorld.MultiplyPoint3(position);
        velocity = state.localToWorld.MultiplyVector3(velocity);
    }
}

uint64_t EmitFromParentParticle(EmissionAccumulator& accumulator, const SubEmitterSnapshot& snapshot,
                                const ParticleSystemMainSettings& settings, ParticleSystemRunState& state,
                                const ParticleArrays& particles, int kind, int subEmitterIndex, size_t particleIndex,
                                float time, float interval, float length)
{
    Vector3f position, velocity;
    GetParentParticleState(settings, state, particles, particleIndex, position, velocity);
    uint64_t rateCount = 0;
    // The window's start is clamped at 0, so an interval longer than the time so far does not
    // begin before the cycle.
    const uint64_t total = snapshot.ComputeEmission(accumulator, rateCount, velocity, std::max(time - interval, 0.0f),
                                                    time, interval, length);
    if (total == 0)
        return 0;
    SubEmitRequest request;
    request.accumulator = accumulator;
    request.position = position;
    request.velocity = velocity;
    request.kind = kind;
    request.index = subEmitterIndex;
    // The counts are 64-bit but the request stores 32-bit ones, so larger values are cut to
    // INT32_MAX instead of wrapping to a negative count.
    request.totalCount = static_cast<int32_t>(std::min<uint64_t>(total, INT32_MAX));
    request.rateCount = static_cast<int32_t>(std::min<uint64_t>(rateCount, INT32_MAX));
    request.deltaTime = interval;
    request.time = time;
    request.elapsed = 0.0f;
    // While deferring, the request waits in the table and AdvanceTime adds later steps to its
    // elapsed time. A full or absent table drops the request, yet the total is still returned.
    if (state.deferSubEmission)
    {
        if (state.subEmitRequests != nullptr && state.subEmitRequestCount < state.subEmitRequestCapacity)
            state.subEmitRequests[state.subEmitRequestCount++] = request;
    }
    else if (snapshot.system != nullptr)
        snapshot.system->EmitFromRequest(request, true);
    return total;
}

void KillParticle(const ParticleSystemMainSettings& settings, ParticleSystemRunState& state, ParticleArrays& particles,
                  size_t index, size_t& count)
{
    for (int32_t k = 0; k < state.deathSubEmitters.count; ++k)
    {
        // A fresh accumulator for each sub-emitter and death means that no fraction carries over
        // from one dying particle to the next. The window passed on runs from 0 to 1e-4.
        EmissionAccumulator accumulator;
        EmitFromParentParticle(accumulator, state.deathSubEmitters.data[k], settings, state, particles,
                               kSubEmitterDeath, k, index, 1e-4f, 1e-4f, 1.0f);
    }
    // This must follow the emission loop, which still reads the dying particle at index. With
    // index 2 and count 5, particle 4 lands in slot 2 and count becomes 4. The arrays keep their
    // size, so the caller resizes them when its loop is done.
    particles.Copy(index, count - 1);
    --count;
}

void SendCollisionMessages(const ParticleCollisionEventBuffer& buffer, ParticleSystem& system)
{
    // The receivers are scripts: they may destroy this system (and its
    // buffer) or the other side, so the IDs are taken first and both sides
    // are looked up again before every message.
    const dynamic_array<ParticleCollisionEvent>& events = buffer.GetCollected();
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.reserve(events.size());
    for (const ParticleCollisionEvent& e : events)
        ids.push_back(e.rigidbodyOrColliderInstanceID);
    const InstanceID self = system.GetInstanceID();
    bool haveLast = false;
    int32_t last = 0;
    for (int32_t id : ids)
    {
        // Only neighbouring repeats are skipped: 7, 7, 9 gives one pair for 7 and one for 9.
        if (haveLast && id == last)
            continue;
        Velto::Component* other = dynamic_instanceid_cast<Velto::Component>(Object::IDToPointer(id));
        if (other == nullptr || other->GetGameObjectPtr() == nullptr)
            continue;
        last = id;
        haveLast = true;
        ParticleSystem* me = dynamic_instanceid_cast<ParticleSystem>(Object::IDToPointer(self));
        if (me == nullptr || me->GetGameObjectPtr() == nullptr)
            return;
        MessageData toSelf = MessageData::Pointer(other->GetGameObjectPtr(), kClassGameObject);
        me->GetGameObject().SendMessage(kOnParticleCollision, toSelf);
        // The first message may have destroyed either object, so both pointers are stale here.
        // Losing this system ends the whole run, while losing the other side skips just its
        // message.
        me = dynamic_instanceid_cast<ParticleSystem>(Object::IDToPointer(self));
        other = dynamic_instanceid_cast<Velto::Component>(Object::IDToPointer(id));
        if (me == nullptr || me->GetGameObjectPtr() == nullptr)
            return;
        if (other == nullptr || other->GetGameObjectPtr() == nullptr)
            continue;
        MessageData toOther = MessageData::Pointer(me->GetGameObjectPtr(), kClassGameObject);
        other->GetGameObjectPtr()->SendMessage(kOnParticleCollision, toOther);
    }
}
