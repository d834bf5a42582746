/*
 * Answers ray and segment queries against the physics scene and turns PhysX hits into engine hit
 * records. Single and all-hit rays go to the scene's raycast with a CastFilter that is given the
 * layer mask and trigger mode. A batch of segments takes another path: one box overlap round the
 * whole batch collects candidate shapes, and each segment is then tested against their geometry
 * directly. Without a scene the queries find nothing. The all-hit ray works through static storage
 * and the manager's shared buffer, so it must not run on two threads at once.
 */
#include "Runtime/objects/GameObject.h"
#include "Runtime/physics/physics3d/Colliders.h"
#include "Runtime/physics/physics3d/Physics3D.h"
#include "Runtime/physics/physics3d/PhysicsManager.h"
#include "Runtime/physics/physics3d/Rigidbody.h"
#include "Runtime/physics/physics3d/PhysXCallbacksInternal.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace physx;

namespace
{
// PhysX consults the filter object only where the prefilter and postfilter bits are set; without
// them the layer mask and trigger mode would have no effect.
constexpr PxU32 kQueryFlags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER |
                              PxQueryFlag::ePOSTFILTER;

float CastDistance(float maxDistance)
{
    // PhysX wants a finite distance, so an endless ray gets the largest float.
    return std::isinf(maxDistance) ? PX_MAX_F32 : maxDistance;
}

PxVec3 ToPx(const Vector3f& v)
{
    return PxVec3(v.x, v.y, v.z);
}
} // namespace

// Leaves out untouched on a miss. PhysX expects a direction of unit length, and ray.direction is
// passed on as given.
bool PhysXRaycast::Raycast(const Ray& ray, int32_t layerMask, int triggerMode, PhysicsQueryHit& out, float maxDistance)
{
    PxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return false;
    CastFilter filter(nullptr, true, layerMask, triggerMode);
    PxRaycastBuffer buffer;
    scene->raycast(ToPx(ray.origin), ToPx(ray.direction), CastDistance(maxDistance), buffer, 15,
                   PxQueryFilterData(PxFilterData(), kQueryFlags), &filter, nullptr);
    if (!buffer.hasBlock)
        return false;
    out = ConvertHit(buffer.block);
    return true;
}

// Appends to out without clearing it, so one array can gather several rays. It must not be the
// manager's own hit buffer, which is emptied here and read while out grows.
void PhysXRaycast::RaycastAll(const Ray& ray, int32_t layerMask, int triggerMode, dynamic_array<PhysicsQueryHit>& out,
                              float maxDistance)
{
    PxScene* scene = GetPhysicsScene();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (scene == nullptr)
        return;
    static dynamic_array<PhysicsQueryHit> ownHits(kMemPhysics);
    dynamic_array<PhysicsQueryHit>& hits = manager != nullptr ? manager->GetQueryHits() : ownHits;
    hits.clear();
    CastFilter filter(nullptr, false, layerMask, triggerMode);
    static PxRaycastHit touches[128];
    // PhysX hands touches over in pages of at most 128, so a ray with 300 touches needs at least
    // three calls of the callback.
    RaycastCallback callback(hits, touches, 128);
    scene->raycast(ToPx(ray.origin), ToPx(ray.direction), CastDistance(maxDistance), callback, 15,
                   PxQueryFilterData(PxFilterData(), kQueryFlags), &filter, nullptr);
    out.reserve(out.size() + hits.size());
    for (const PhysicsQueryHit& h : hits)
        out.push_back(h);
}

Velto::GameObject* PhysXRaycast::GetHitGameObject(const PhysicsQueryHit& hit) const
{
    if (hit.collider == nullptr)
        return nullptr;
    // The body wins: a collider on a child object answers with the object that carries the body.
    if (Rigidbody* body = hit.collider->GetAttachedRigidbody())
        return body->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}

// Returns the number of segments that hit. The results are packed, so hits needs room for count
// entries and index leads back to the segment: if only segments 0 and 2 hit, the answer is 2 and
// the indices are 0 and 2.
int PhysXRaycast::BatchSegmentCast(const CollisionRay* segments, int count, CollisionRayHit* hits, uint32_t layerMask,
                                   bool staticOnly, int triggerMode)
{
    PxScene* scene = GetPhysicsScene();
    if (scene == nullptr || count <= 0)
        return 0;
    Vector3f lo = segments[0].start, hi = segments[0].start;
    for (int i = 0; i < count; ++i)
    {
        lo = Min(lo, Min(segments[i].start, segments[i].end));
        hi = Max(hi, Max(segments[i].start, segments[i].end));
    }
    // The margin goes on the half-size, not the corners: far from the origin
    // it is below a float's spacing there and a flat batch would stay flat.
    const Vector3f pad(1e-5f, 1e-5f, 1e-5f);
    const Vector3f centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f + pad;
    // Written as a negated test so that NaN fails too. One infinite end point makes the whole
    // batch answer 0.
    if (!(half.x > 0 && half.y > 0 && half.z > 0) || !std::isfinite(half.x + half.y + half.z))
        return 0;
    CastFilter filter(nullptr, false, static_cast<int32_t>(layerMask), triggerMode);
    std::vector<PxOverlapHit> touches(256);
    PxOverlapBuffer overlap(touches.data(), 256);
    const PxU32 flags = staticOnly ? (PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER)
                                   : (PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER);
    scene->overlap(PxBoxGeometry(ToPx(half)), PxTransform(ToPx(centre), PxQuat()), overlap,
                   PxQueryFilterData(PxFilterData(), flags), &filter);
    std::vector<PxOverlapHit> candidates(touches.begin(), touches.begin() + overlap.getNbTouches());
    if (overlap.hasBlock)
        candidates.push_back(overlap.block);
    struct Box
    {
        Vector3f centre, half;
    };
    std::vector<Box> bounds(candidates.size());
    for (size_t c = 0; c < candidates.size(); ++c)
    {
        const PxBounds3 b = PxShapeExt::getWorldBounds(*candidates[c].shape, *candidates[c].actor, 1.0f);
        const Vector3f bl(b.minimum.x, b.minimum.y, b.minimum.z), bh(b.maximum.x, b.maximum.y, b.maximum.z);
        bounds[c] = {(bl + bh) * 0.5f, (bh - bl) * 0.5f + pad};
    }
    auto overlaps = [](const Box& a, const Box& b) {
        return std::fabs(a.centre.x - b.centre.x) <= a.half.x + b.half.x &&
               std::fabs(a.centre.y - b.centre.y) <= a.half.y + b.half.y &&
               std::fabs(a.centre.z - b.centre.z) <= a.half.z + b.half.z;
    };
    int written = 0;
    for (int i = 0; i < count; ++i)
    {
        const CollisionRay& s = segments[i];
        const Vector3f delta = s.end - s.start;
        const float length = Magnitude(delta);
        if (!(length > 1e-6f))
            continue;
        const Vector3f dir = delta / length;
        // Half the segment's extent on each axis: from (0,0,0) to (4,0,3) the length is 5, the
        // direction (0.8,0,0.6) and the half-size (2,0,1.5) plus the pad.
        const Box segment{(s.start + s.end) * 0.5f, Abs(dir * (length * 0.5f)) + pad};
        float best = std::numeric_limits<float>::infinity();
        bool found = false;
        CollisionRayHit hit{};
        for (size_t c = 0; c < candidates.size(); ++c)
        {
            if (!overlaps(segment, bounds[c]) || candidates[c].actor == nullptr || candidates[c].shape == nullptr)
                continue;
            const PxShape& shape = *candidates[c].shape;
            const PxTransform pose = PxShapeExt::getGlobalPose(shape, *candidates[c].actor);
            PxRaycastHit r;
            if (PxGeometryQuery::raycast(ToPx(s.start), ToPx(dir), shape.getGeometry().any(), pose, length, 7, 1,
                                         &r) == 0)
                continue;
            const Vector3f point(r.position.x, r.position.y, r.position.z);
            const float d2 = SqrMagnitude(point - s.start);
            Collider* collider = static_cast<Collider*>(shape.userData);
            // A distance of 0 means the segment starts inside the shape, which does not count as a
            // hit. Triggers are dropped here whatever triggerMode says, and on equal distances the
            // earlier candidate stays.
            if (!(r.distance > 0) || !(d2 < best) || collider == nullptr ||
                (collider->SupportsIsTrigger() && collider->GetIsTrigger()))
                continue;
            best = d2;
            found = true;
            hit.index = i;
            hit.point = point;
            hit.normal = Vector3f(r.normal.x, r.normal.y, r.normal.z);
            hit.colliderInstanceID = collider->GetInstanceID();
            Rigidbody* body = collider->GetAttachedRigidbody();
            hit.rigidbodyOrColliderInstanceID = body != nullptr ? body->GetInstanceID() : collider->GetInstanceID();
        }
        if (found)
            hits[written++] = hit;
    }
    return written;
}
