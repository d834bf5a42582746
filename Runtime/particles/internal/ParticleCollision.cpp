// The collision module: its stored settings, the frame's plane set, and the
// pass after every step that finds what each particle touches (planes, or
// the physics world through its ray query and the voxel cache) and bounces,
// ages, kills and reports the particles that hit.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/memory/MemoryManager.h"
#include "Runtime/particles/ParticlePhysics.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/internal/CollisionAndSubModules.h"
#include "Runtime/particles/internal/ParticleFrameOps.h"
#include "Runtime/particles/internal/ParticleSubEmitters.h"

namespace
{
// Stored in a record's d to mean that nothing was hit. It is only ever assigned and compared,
// never computed with, so the exact equality test is reliable.
constexpr float kNoCollision = FLT_MAX;
// World contacts are lifted this far along the normal so that the particle doesn't restart exactly
// on the surface.
constexpr float kWorldContactOffset = 1e-5f;
constexpr float kMinVoxelSize = 0.0001f;
constexpr float kSubEmitterTime = 1e-4f;

// Bit 0 holds the exact flag and the ID sits above it: ID 5 with exact gives 11, ID -1 without
// gives -2. Shifting as unsigned keeps negative IDs well defined, but one bit is lost, so an ID
// must fit in 31 signed bits.
int32_t PackFlags(int32_t colliderID, bool exact)
{
    return static_cast<int32_t>(static_cast<uint32_t>(colliderID) << 1) | (exact ? 1 : 0);
}

int32_t ColliderID(int32_t flags)
{
    // The signed shift drops the flag and keeps the sign: 11 gives 5 and -2 gives -1.
    return flags >> 1;
}

// The record array is allocated uninitialized, so every record that ResolveCollisions will read
// has to pass through here first.
void ResetRecord(ParticleCollisionRecord& record, bool exact)
{
    record.normal = Vector3f(0.0f, 0.0f, 0.0f);
    record.d = kNoCollision;
    record.flags = PackFlags(-1, exact);
    record.secondID = -1;
}

VoxelCacheRecord ToCacheRecord(const ParticleCollisionRecord& record)
{
    VoxelCacheRecord out;
    const ParticleCollisionPlane plane = {record.normal, record.d};
    // Copies the plane's bytes as the cache's own type. This direction reads sizeof out bytes and
    // FromCacheRecord reads sizeof plane, so the two types must have the same size.
    std::memcpy(&out, &plane, sizeof out);
    return out;
}

ParticleCollisionPlane FromCacheRecord(const VoxelCacheRecord& record)
{
    ParticleCollisionPlane plane;
    std::memcpy(&plane, &record, sizeof plane);
    return plane;
}

// Bounces, ages, reports and kills the particles whose records hold a hit.
void ResolveCollisions(ParticleSystem& system, ParticleArrays& particles, ParticleCollisionRecord* records,
                       size_t first, float dt)
{
    const CollisionModule& module = system.GetCollisionModule();
    ParticleSystemRunState& st = system.GetState();
    const ParticleSystemMainSettings& s = system.GetMainSettings();
    const bool world = module.type == kCollisionWorld;
    const float offset = world ? kWorldContactOffset : module.particleRadius;
    // Dampen scales the whole rebound and bounce its normal part. Dampen 0.25 keeps 0.75; bounce 1
    // loses nothing, bounce 0 removes the normal part, and bounce 2 gives -1, which doubles it.
    const float keep = 1.0f - module.dampen;
    const float lose = 1.0f - module.bounce;
    const float minKillSpeedSq = module.minKillSpeed * module.minKillSpeed;
    const bool events = particles.GetCollisionEventsEnabled();
    size_t count = particles.GetParticleCount();
    for (size_t i = first; i < count;)
    {
        const ParticleCollisionRecord& record = records[i];
        if (record.d == kNoCollision)
        {
            ++i;
            continue;
        }
        const Vector3f n = record.normal;
        // The particle moved by its own velocity plus the modules' share, so the hit has to be
        // worked out from the sum.
        const Vector3f v = particles.velocity[i] + particles.moduleVelocity[i];
        Vector3f contact;
        if (world)
        {
            const bool exact = (record.flags & 1) != 0;
            const Vector3f travel = v * dt;
            // Negative when moving against the normal. A plane from the cache counts only for
            // motion into it, while a hit from the particle's own ray is accepted from either
            // side.
            const float dn = Dot(n, travel);
            // A hit along the surface has no crossing point.
            if ((dn >= 0.0f && !exact) || dn == 0.0f)
            {
                ++i;
                continue;
            }
            const Vector3f previous = particles.position[i] - travel;
            // Fraction of the step at which the plane is crossed. With a floor at d = 0, a
            // previous height of 1 and a travel of -2, t is -(0 + 1) / -2 = 0.5.
            const float t = -(record.d + Dot(n, previous)) / dn;
            // A cached plane may come from another particle's ray or lie beyond this step, so the
            // crossing must fall within the step.
            if (!exact && (t < 0.0f || t > 1.0f))
            {
                ++i;
                continue;
            }
            contact = previous + travel * t + n * offset;
        }
        else
        {
            const float distance = record.d + Dot(n, particles.position[i]);
            const float vn = Dot(n, v);
            if (distance > module.particleRadius || vn == 0.0f)
            {
                ++i;
                continue;
            }
            // Slides the particle along its velocity to where its centre is one radius from the
            // plane. At height 0.2 with radius 0.5 and a vertical speed of -1 the factor is -0.3,
            // which puts the contact at height 0.5. The test above excludes a zero divisor.
            contact = particles.position[i] + v * (-(distance - module.particleRadius) / vn);
        }

        const Vector3f q = particles.position[i] - contact;
        // The path beyond the contact is mirrored and weakened like the velocity. With normal (0,
        // 1, 0), dampen 0 and bounce 0.5, an overshoot of (1, -2, 0) mirrors to (1, 2, 0) and ends
        // as (1, 1, 0) from the contact.
        const Vector3f gq = (q - n * (2.0f * Dot(q, n))) * keep;
        particles.position[i] = contact + gq - n * (lose * Dot(n, gq));
        const Vector3f gv = (v - n * (2.0f * Dot(v, n))) * keep;
        // The modules' share is taken off again because it is stored separately; the sum of both
        // is then the rebound velocity, which is what the kill test below measures.
        particles.velocity[i] = gv - n * (lose * Dot(n, gv)) - particles.moduleVelocity[i];

        // Runs after the bounce but before ageing and killing, so the parent is still at index i
        // with its new position and velocity. Each hit starts from a fresh accumulator.
        for (int32_t k = 0; k < st.collisionSubEmitters.count; ++k)
        {
            EmissionAccumulator accumulator;
            EmitFromParentParticle(accumulator, st.collisionSubEmitters.data[k], s, st, particles,
                                   kSubEmitterCollision, k, i, kSubEmitterTime, kSubEmitterTime, 1.0f);
        }
        // The loss is a fraction of the whole lifetime: 0.25 adds 25 to an age that runs up to
        // 100.
        particles.agePercent[i] += module.energyLossOnCollision * 100.0f;
        const int32_t colliderID = ColliderID(record.flags);
        // Plane hits carry ID 0 and so bounce without producing an event.
        if (events && colliderID != 0)
        {
            ParticleCollisionEvent event;
            // Contact, normal and the velocity before the bounce are converted when the simulation
            // runs in local space, since events are in world space.
            event.intersection = s.moveWithTransform ? st.localToWorld.MultiplyPoint3(contact) : contact;
            event.normal = s.moveWithTransform ? st.localToWorld.MultiplyVector3(n) : n;
            event.velocity = s.moveWithTransform ? st.localToWorld.MultiplyVector3(v) : v;
            event.colliderInstanceID = colliderID;
            event.rigidbodyOrColliderInstanceID = record.secondID;
            particles.collisionEvents.Add(event);
        }
        const Vector3f after = particles.velocity[i] + particles.moduleVelocity[i];
        if (particles.agePercent[i] > 100.0f || SqrMagnitude(after) < minKillSpeedSq)
        {
            // The last record must follow the last particle into the freed slot, and before the
            // kill lowers count. Killing 3 of 10 moves record 9 to slot 3; i stays put so that the
            // moved particle is resolved too.
            records[i] = records[count - 1];
            KillParticle(s, st, particles, i, count);
            continue;
        }
        ++i;
    }
    // Kills only lowered the local count; this cuts the dead tail off the arrays.
    particles.Resize(count);
}
} // namespace

void CollisionModule::CheckConsistency()
{
    // std::clamp lets NaN through: it comes back as the lower bound.
    for (float* v : {&dampen, &bounce, &energyLossOnCollision})
        if (!(*v >= 0.0f))
            *v = 0.0f;
    // Negative and NaN values are already 0 at this point, so only the upper limits remain.
    dampen = std::min(dampen, 1.0f);
    bounce = std::min(bounce, 2.0f);
    energyLossOnCollision = std::min(energyLossOnCollision, 1.0f);
    // The negated comparison is also true for NaN, which therefore becomes 0.01 as well.
    if (!(particleRadius >= 0.01f))
        particleRadius = 0.01f;
}

float CollisionModule::GetEffectiveVoxelSize() const
{
    // NaN fails the first comparison and infinity the second, so the result is always finite and
    // at least 0.0001.
    return voxelSize >= kMinVoxelSize && voxelSize <= FLT_MAX ? voxelSize : kMinVoxelSize;
}

// Rebuilds the plane table that UpdateCollisions reads, so it has to run before the steps that use
// it. Each transform's up axis is the plane normal and its position a point on the plane.
void ParticleSystem::PrepareCollisionPlanes()
{
    FreeCollisionPlanes();
    ParticleCollisionPlane planes[CollisionModule::kMaxPlanes];
    int n = 0;
    for (const PPtr<Transform>& reference : m_CollisionModule->planes)
    {
        const Transform* transform = reference.Get();
        // Unset references are skipped and the rest packed together, so a table index need not
        // match the slot in the settings.
        if (transform == nullptr)
            continue;
        Vector3f normal = RotateVectorByQuat(transform->GetRotation(), Vector3f(0.0f, 1.0f, 0.0f));
        Vector3f point = transform->GetPosition();
        if (m_MainSettings->moveWithTransform)
        {
            normal = m_State->worldToLocal.MultiplyVector3(normal);
            point = m_State->worldToLocal.MultiplyPoint3(point);
        }
        float invLength = 0.0f;
        const float d = -Dot(point, normal);
        // Conversion to local space can change the normal's length, so d is scaled by the same
        // factor. Normal (0, 2, 0) through height 3 gives d = -6; with an inverse length of 0.5 it
        // becomes (0, 1, 0) and -3. The call must precede the next line because it fills
        // invLength.
        planes[n].normal = NormalizeRobust(normal, invLength);
        planes[n].d = d * invLength;
        ++n;
    }
    if (n == 0)
        return;
    ParticleCollisionPlane* data = static_cast<ParticleCollisionPlane*>(
        AllocateWithLabel(sizeof(ParticleCollisionPlane) * n, kMemParticles, 0, 16, __FILE__, __LINE__));
    std::copy(planes, planes + n, data);
    m_State->collisionPlanes.data = data;
    m_State->collisionPlanes.count = n;
}

void ParticleSystem::FreeCollisionPlanes()
{
    if (m_State->collisionPlanes.data != nullptr)
        FreeWithLabel(m_State->collisionPlanes.data, kMemParticles);
    // Resetting the table drops the freed pointer, so freeing twice in a row is harmless.
    m_State->collisionPlanes = ParticleFrameTable<ParticleCollisionPlane>();
}

void ParticleSystem::UpdateCollisions(ParticleArrays& particles, size_t first, float dt)
{
    const size_t count = particles.GetParticleCount();
    if (first >= count)
        return;
    CollisionModule& module = *m_CollisionModule;
    ParticleSystemRunState& st = *m_State;
    const bool local = m_MainSettings->moveWithTransform;
    // Set before any hit is resolved, because ResolveCollisions reads this flag to decide whether
    // to record events.
    particles.SetCollisionEventsEnabled(module.collisionMessages);
    const bool world = module.type == kCollisionWorld;
    const bool cached = world && module.quality > kCollisionQualityFull;
    const float voxel = module.GetEffectiveVoxelSize();

    size_t start = first;
    // Continues where the previous pass stopped casting. A negative cursor or one past the last
    // particle falls back to first, and particles below first are never tested.
    if (st.rayCursor >= 0 && static_cast<uint64_t>(st.rayCursor) < count)
        start = std::max(static_cast<size_t>(st.rayCursor), first);

    dynamic_array<ParticleCollisionRecord> records(kMemParticles);
    records.resize_uninitialized(count);
    bool anyRecord = false;
    int64_t cast = 0;

    if (!world)
    {
        const ParticleFrameTable<ParticleCollisionPlane>& planes = st.collisionPlanes;
        for (size_t i = first; i < count; ++i)
        {
            ParticleCollisionRecord& record = records[i];
            ResetRecord(record, false);
            for (int32_t k = 0; k < planes.count; ++k)
            {
                const ParticleCollisionPlane& plane = planes.data[k];
                // The first plane within reach wins, so with overlapping planes their order in the
                // table decides.
                if (Dot(plane.normal, particles.position[i]) + plane.d <= module.particleRadius)
                {
                    record.normal = plane.normal;
                    record.d = plane.d;
                    record.flags = PackFlags(0, false);
                    record.secondID = 0;
                    anyRecord = true;
                    break;
                }
            }
        }
    }
    else if (IRaycast* raycast = Service<IRaycast>::Get())
    {
        // With the cache on, only a budgeted window casts rays: start 20 and budget 30 cover 20 to
        // 49, and start 90 of 100 stops at 99 without wrapping round. The 64-bit sum avoids
        // overflow. Without the cache every particle from first on casts.
        const size_t windowEnd =
            cached ? static_cast<size_t>(std::min<uint64_t>(count, uint64_t(start) + uint64_t(std::max<int64_t>(st.rayBudget, 0))))
                   : count;
        const size_t windowStart = cached ? start : first;
        const size_t n = windowEnd > windowStart ? windowEnd - windowStart : 0;
        dynamic_array<CollisionRay> rays(kMemParticles);
        dynamic_array<CollisionRayHit> hits(kMemParticles);
        rays.resize_uninitialized(n);
        hits.resize_uninitialized(n);
        const float cachedLength = std::max(voxel, 4.0f * voxel);
        for (size_t r = 0; r < n; ++r)
        {
            const size_t i = windowStart + r;
            // Positions have already been advanced by this step, so subtracting the motion
            // recovers where it began.
            const Vector3f previous =
                particles.position[i] - (particles.velocity[i] + particles.moduleVelocity[i]) * dt;
            Vector3f end = particles.position[i];
            if (cached)
            {
                const Vector3f motion = particles.position[i] - previous;
                const float length = Magnitude(motion);
                // Cached rays have a fixed length instead of the step's, so they can find surfaces
                // ahead for later reuse. A particle at rest gets a zero-length ray, which avoids
                // dividing by zero.
                end = length > 0.0f ? previous + motion * (cachedLength / length) : previous;
            }
            rays[r].index = static_cast<int32_t>(i);
            rays[r].start = local ? st.localToWorld.MultiplyPoint3(previous) : previous;
            rays[r].end = local ? st.localToWorld.MultiplyPoint3(end) : end;
            ResetRecord(records[i], !cached);
        }
        cast = static_cast<int64_t>(n);
        anyRecord = n > 0;
        const int found = n > 0 ? raycast->BatchSegmentCast(rays.data(), static_cast<int>(n), hits.data(),
                                                            module.collidesWith.m_Bits, cached, 0)
                                : 0;
        // The reported number is held within the hit buffer before it is used as a loop limit.
        for (int h = 0; h < std::clamp(found, 0, static_cast<int>(n)); ++h)
        {
            const CollisionRayHit& hit = hits[h];
            if (hit.index < 0 || static_cast<size_t>(hit.index) >= n)
                continue;
            // The hit's index refers to the ray batch; the ray's own index leads back to the
            // particle.
            const CollisionRay& ray = rays[hit.index];
            Vector3f point = hit.point, normal = hit.normal;
            if (local)
            {
                point = st.worldToLocal.MultiplyPoint3(point);
                normal = st.worldToLocal.MultiplyVector3(normal);
            }
            ParticleCollisionRecord& record = records[static_cast<size_t>(ray.index)];
            record.normal = normal;
            record.d = -Dot(point, normal);
            // Keeps the exact bit that ResetRecord set when the ray was built.
            record.flags = PackFlags(hit.colliderInstanceID, (record.flags & 1) != 0);
            record.secondID = hit.rigidbodyOrColliderInstanceID;
            if (cached)
                module.cache.Store(ray.start, ray.end - ray.start, ToCacheRecord(record), hit.colliderInstanceID,
                                   hit.rigidbodyOrColliderInstanceID, voxel);
        }
        if (cached)
        {
            // The particles outside the window reuse what rays found before.
            for (size_t i = first; i < count; ++i)
            {
                // Jumps over the window that has just cast rays: for 20 to 49, i becomes 49 and
                // the loop moves on to 50. The check on n matters, since with an empty window the
                // jump would step back and never end.
                if (i == windowStart && n > 0)
                {
                    i = windowEnd - 1;
                    continue;
                }
                ParticleCollisionRecord& record = records[i];
                ResetRecord(record, false);
                anyRecord = true;
                Vector3f previous =
                    particles.position[i] - (particles.velocity[i] + particles.moduleVelocity[i]) * dt;
                Vector3f current = particles.position[i];
                if (local)
                {
                    previous = st.localToWorld.MultiplyPoint3(previous);
                    current = st.localToWorld.MultiplyPoint3(current);
                }
                VoxelCacheRecord found;
                int32_t colliderID = -1, secondID = -1;
                // A miss leaves the record marked as no collision, so resolving skips that
                // particle.
                if (module.cache.Lookup(previous, current - previous, found, colliderID, secondID, voxel))
                {
                    const ParticleCollisionPlane plane = FromCacheRecord(found);
                    record.normal = plane.normal;
                    record.d = plane.d;
                    record.flags = PackFlags(colliderID, false);
                    record.secondID = secondID;
                }
            }
        }
    }

    // Uses the budget before the next line reduces it: start 20 and budget 30 put the cursor at
    // 50. Plane passes cast nothing and leave the budget as it was.
    st.rayCursor = st.rayBudget + static_cast<int64_t>(start);
    st.rayBudget = std::max<int64_t>(st.rayBudget - cast, 0);
    if (anyRecord)
        ResolveCollisions(*this, particles, records.data(), first, dt);
    // Runs even when this pass found no hit. Events from several steps can share the buffer until
    // it is swapped, so the whole buffer is sorted again.
    if (particles.GetCollisionEventsEnabled())
        particles.collisionEvents.SortCurrent();
}

