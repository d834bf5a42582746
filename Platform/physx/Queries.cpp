// Scene ray casts and overlaps through the query filter, and ray casts
// against one geometry.
#include "Platform/physx/internal/BulletScene.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace physx
{
namespace
{
// A ray that starts inside a solid primitive hits it at distance 0 (and
// only there); Bullet would report the far side or nothing.
bool ContainsPoint(const PxGeometryHolder& geometry, const btTransform& pose, const btVector3& point)
{
    const PxGeometryHolder& g = geometry;
    const PxGeometryType::Enum type = g.getType();
    // Only these three solids get an inside test. Every other geometry type returns false here and
    // is left to Bullet's own cast.
    if (type != PxGeometryType::eSPHERE && type != PxGeometryType::eBOX && type != PxGeometryType::eCAPSULE)
        return false;
    // In the shape's own frame the box is axis-aligned and the capsule lies along x, so the tests
    // below need no rotation.
    const btVector3 local = pose.invXform(point);
    switch (type)
    {
    // The comparison is strict, so a point exactly on the surface counts as outside. With radius
    // 2, the local point (1,1,1) gives 3 < 4 and is inside.
    case PxGeometryType::eSPHERE: return local.length2() < g.sphere().radius * g.sphere().radius;
    case PxGeometryType::eBOX:
    {
        const PxVec3 h = g.box().halfExtents;
        return std::fabs(local.x()) < h.x && std::fabs(local.y()) < h.y && std::fabs(local.z()) < h.z;
    }
    case PxGeometryType::eCAPSULE:
    {
        const PxReal hh = g.capsule().halfHeight, r = g.capsule().radius;
        // This is the closest point on the capsule's inner segment, which runs from -hh to hh on
        // x. With hh = 1, r = 0.5 and local (1.3, 0.2, 0), nearest is (1, 0, 0) and the squared
        // distance 0.13 is below 0.25, so the point is inside.
        const btVector3 nearest(std::clamp(local.x(), -hh, hh), 0, 0);
        return (local - nearest).length2() < r * r;
    }
    default: return false;
    }
}

// Barycentric (u, v) of p on the triangle (a, b, c): p = (1-u-v)a + ub + vc.
void Barycentric(const btVector3& a, const btVector3& b, const btVector3& c, const btVector3& p, PxReal& u, PxReal& v)
{
    // Solves d = u*e1 + v*e2 through dot products, which works in any plane. For a = (0,0,0), b =
    // (2,0,0), c = (0,4,0) and p = (1,1,0), det is 64, u = 16*2/64 = 0.5 and v = 4*4/64 = 0.25.
    const btVector3 e1 = b - a, e2 = c - a, d = p - a;
    const btScalar d11 = e1.dot(e1), d12 = e1.dot(e2), d22 = e2.dot(e2), dp1 = d.dot(e1), dp2 = d.dot(e2);
    const btScalar det = d11 * d22 - d12 * d12;
    // det is the squared length of e1 x e2, so it falls to zero when the corners lie on one line.
    // The division below would then give infinities or NaN.
    if (std::fabs(det) < 1e-20f)
    {
        u = v = 0;
        return;
    }
    u = (d22 * dp1 - d12 * dp2) / det;
    v = (d11 * dp2 - d12 * dp1) / det;
}

// A hit carries the fields its caller asked for; the others keep their
// defaults. The distance is always there: it orders the hits.
void KeepAskedFields(PxRaycastHit& hit, PxHitFlags asked)
{
    // Intersecting rather than assigning means a field that was asked for but never computed, such
    // as uv on a hit from inside a solid, is not marked as present.
    hit.flags &= asked;
    if ((asked & PxHitFlag::ePOSITION) == 0)
        hit.position = PxVec3();
    if ((asked & PxHitFlag::eNORMAL) == 0)
        hit.normal = PxVec3();
    if ((asked & PxHitFlag::eUV) == 0)
        hit.u = hit.v = 0;
}

// Fills face index and uv of a triangle-mesh hit from the Bullet triangle.
// Bullet's ray cast finds a ball's surface only to within its convex cast's
// tolerance (near the rim its normal is degrees off); a ray meets a ball
// where the two equations meet, and the ball faces out from its centre.
void ExactBallHit(const PxGeometryHolder& geometry, const btTransform& pose, const btVector3& from,
                  const btVector3& dir, PxRaycastHit& hit)
{
    if (geometry.getType() != PxGeometryType::eSPHERE)
        return;
    const btScalar r = geometry.sphere().radius;
    const btVector3 m = from - pose.getOrigin();
    // Putting from + t*dir into the sphere equation gives t*t + 2*b*t + c = 0, which holds only
    // for a unit dir. Starting 5 in front of the centre of a ball of radius 2 gives b = -5, c =
    // 21, disc = 4 and t = 3.
    const btScalar b = m.dot(dir), c = m.dot(m) - r * r;
    const btScalar disc = b * b - c;
    // Written as a negation so that NaN leaves here too. The hit then keeps the values Bullet gave
    // it.
    if (!(disc >= 0))
        return;
    // The smaller root is where the ray enters the ball. A negative value means the entry point
    // lies behind the origin.
    const btScalar t = -b - std::sqrt(disc);
    if (!(t >= 0))
        return;
    const btVector3 at = from + dir * t;
    hit.distance = t;
    hit.position = ToPx(at);
    hit.normal = ToPx((at - pose.getOrigin()) / r);
}

// Reads hit.position to work out uv, so it must run after the position is set and before
// KeepAskedFields, which may clear it. Hits on other geometry, or with an index outside the mesh,
// are left unchanged.
void FillTriangle(const PxGeometryHolder& geometry, const btTransform& pose, int triangle, PxRaycastHit& hit)
{
    const PxGeometryHolder& g = geometry;
    if (g.getType() != PxGeometryType::eTRIANGLEMESH || g.triangleMesh().triangleMesh == nullptr)
        return;
    const PxTriangleMesh::Impl& mesh = *g.triangleMesh().triangleMesh->impl();
    // The sign is tested first because a negative index would wrap to a huge size_t. With 12
    // indices, triangle 3 ends at index 11 and passes, while triangle 4 would end at 14 and is
    // refused.
    if (triangle < 0 || static_cast<size_t>(triangle) * 3 + 2 >= mesh.indices.size())
        return;
    hit.faceIndex = static_cast<PxU32>(triangle);
    // The scale works per component in mesh space, so it is applied before the pose. The corners
    // must end up in world space because hit.position is there.
    const btVector3 scale = ToBt(g.triangleMesh().scale.scale);
    btVector3 v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = pose * (ToBt(mesh.vertices[mesh.indices[triangle * 3 + i]]) * scale);
    Barycentric(v[0], v[1], v[2], ToBt(hit.position), hit.u, hit.v);
}

// How far a ray needs to go to leave the world's bounds.
btScalar RayLength(btCollisionWorld& world, const btVector3& from, PxReal maxDist)
{
    btVector3 lo, hi;
    world.getBroadphase()->getBroadphaseAabb(lo, hi);
    // The farthest corner, one axis at a time.
    btVector3 reach;
    // For bounds of -10 to 10 on each axis and a start at (20, 0, 0), reach is (30, 10, 10) and
    // its length about 33.2, so the ray is cut to about 34.2. Hit distances are a fraction times
    // this length, so a short ray keeps them precise.
    for (int a = 0; a < 3; ++a)
        reach[a] = std::max(std::fabs(hi[a] - from[a]), std::fabs(lo[a] - from[a]));
    btScalar far = reach.length();
    // Huge bounds can overflow when squared. The fallback is still small enough that its own
    // square fits in a float.
    if (!std::isfinite(far))
        far = 1e18f;
    // The extra unit lets the ray pass the far corner instead of ending right on it.
    return std::min<btScalar>(maxDist, far + 1);
}

bool QueryFlagsAccept(const PxQueryFilterData& fd, const PxRigidActor* actor)
{
    // Any actor that is not a rigid dynamic is treated as static.
    const PxU32 bit = actor->getType() == PxActorType::eRIGID_DYNAMIC ? PxQueryFlag::eDYNAMIC : PxQueryFlag::eSTATIC;
    return (fd.flags & bit) != 0;
}

// Collects hits: the nearest block, and the nearest hit per touching shape.
template <class Hit> struct HitCollector
{
    // The filter data and the callback are borrowed, so both must outlive the collector. One
    // collector serves one query.
    const PxQueryFilterData& fd;
    PxQueryFilterCallback* filter;
    bool hasBlock = false;
    // Holds a real hit only while hasBlock is true.
    Hit block;
    // Keyed by shape, so several hits on one shape shrink to a single entry. Iteration follows the
    // pointers, which means touches are not delivered in order of distance.
    std::map<const PxShape*, Hit> touches;

    HitCollector(const PxQueryFilterData& data, PxQueryFilterCallback* callback) : fd(data), filter(callback) {}

    // Decides a shape's fate before any exact test: eNONE skips it, and without a pre-filter every
    // shape the query flags accept blocks.
    PxQueryHitType::Enum Pre(const PxShape& shape, const PxRigidActor& actor) const
    {
        if (!QueryFlagsAccept(fd, &actor))
            return PxQueryHitType::eNONE;
        if ((fd.flags & PxQueryFlag::ePREFILTER) == 0 || filter == nullptr)
            return PxQueryHitType::eBLOCK;
        PxHitFlags flags = PxHitFlag::eDEFAULT;
        return filter->preFilter(fd.data, &shape, &actor, flags);
    }

    // False when the hit was dropped.
    bool Add(const Hit& hit, PxQueryHitType::Enum type, PxReal distance)
    {
        // The post-filter's answer replaces the type from the pre-filter. It runs before the
        // distance comparison, so it also sees hits that turn out not to be the nearest.
        if ((fd.flags & PxQueryFlag::ePOSTFILTER) != 0 && filter != nullptr)
            type = filter->postFilter(fd.data, hit);
        if (type == PxQueryHitType::eBLOCK)
        {
            // On equal distances the first hit stays. Overlaps all have distance 0, so their first
            // block is the one reported.
            if (!hasBlock || distance < DistanceOf(block))
            {
                block = hit;
                hasBlock = true;
            }
            return true;
        }
        if (type == PxQueryHitType::eTOUCH)
        {
            auto it = touches.find(hit.shape);
            if (it == touches.end() || distance < DistanceOf(it->second))
                touches[hit.shape] = hit;
            // True means the hit was not filtered out, even if a nearer one for the same shape was
            // kept instead.
            return true;
        }
        return false;
    }

    static PxReal DistanceOf(const PxRaycastHit& h) { return h.distance; }
    // With every overlap at distance 0, a block never removes touches in Deliver.
    static PxReal DistanceOf(const PxOverlapHit&) { return 0; }

    // Touches beyond the block are not reported; the rest go out in buffers.
    bool Deliver(PxHitCallback<Hit>& out)
    {
        out.hasBlock = hasBlock;
        if (hasBlock)
            out.block = block;
        out.nbTouches = 0;
        std::vector<Hit> list;
        // With a block at 5 and touches at 3, 5 and 7, those at 3 and 5 remain.
        for (const auto& [shape, hit] : touches)
            if (!hasBlock || DistanceOf(hit) <= DistanceOf(block))
                list.push_back(hit);
        // Without a touch buffer only the block can be reported, so touches alone do not make the
        // query succeed.
        if (out.maxNbTouches == 0 || out.touches == nullptr)
            return hasBlock;
        // Refills the caller's buffer until the list is used up or processTouches returns false.
        // Five touches and a buffer of two go out as 2, 2 and 1, and nbTouches ends as the size of
        // the last batch.
        for (size_t i = 0; i < list.size();)
        {
            PxU32 n = 0;
            while (n < out.maxNbTouches && i < list.size())
                out.touches[n++] = list[i++];
            out.nbTouches = n;
            if (!out.processTouches(out.touches, n))
                break;
        }
        out.finalizeQuery();
        return hasBlock || out.nbTouches > 0;
    }
};

// Bullet drives this callback in two stages: needsCollision filters each candidate object, then
// addSingleResult receives the surface hits of those let through. Both feed the same collector.
class SceneRay : public btCollisionWorld::RayResultCallback
{
public:
    SceneRay(const btVector3& from, const btVector3& dir, btScalar length, PxHitFlags asked,
             HitCollector<PxRaycastHit>& c)
        : m_from(from), m_dir(dir), m_length(length), m_asked(asked), m_collector(c)
    {
        // Triangles facing away from the ray are not hit.
        m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const btCollisionObject* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const BulletProxy* p = static_cast<const BulletProxy*>(object->getUserPointer());
        if (p == nullptr || p->shape == nullptr)
            return false;
        const PxQueryHitType::Enum type = m_collector.Pre(*p->shape, *p->actor);
        if (type == PxQueryHitType::eNONE)
            return false;
        // Remembered so that addSingleResult can recover the type without calling the pre-filter a
        // second time.
        if (type != PxQueryHitType::eBLOCK)
            m_touching.push_back(object);
        // The cheap bounds check comes first and spares most candidates the transform into shape
        // space.
        if (Inside(proxy->m_aabbMin, proxy->m_aabbMax, m_from) &&
            ContainsPoint(p->shape->impl()->geometry, object->getWorldTransform(), m_from))
        {
            PxRaycastHit hit;
            hit.actor = p->actor;
            hit.shape = p->shape;
            hit.position = ToPx(m_from);
            hit.normal = ToPx(-m_dir);
            hit.distance = 0;
            hit.flags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE;
            KeepAskedFields(hit, m_asked);
            m_collector.Add(hit, type, 0);
            // The hit is already recorded, so Bullet is told to skip the object. Otherwise it
            // could add a second hit on the same solid.
            return false;
        }
        return true;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override
    {
        const btCollisionObject* object = r.m_collisionObject;
        const BulletProxy* p = static_cast<const BulletProxy*>(object->getUserPointer());
        PxRaycastHit hit;
        hit.actor = p->actor;
        hit.shape = p->shape;
        // dir has unit length, so a fraction of 0.25 on a ray of length 40 is a distance of 10.
        hit.distance = r.m_hitFraction * m_length;
        hit.position = ToPx(m_from + m_dir * hit.distance);
        btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                              : object->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Normalizing a zero vector would divide by zero.
        if (normal.length2() > 0)
            normal.normalize();
        hit.normal = ToPx(normal);
        hit.flags = PxHitFlag::eDEFAULT | PxHitFlag::eUV;
        ExactBallHit(p->shape->impl()->geometry, object->getWorldTransform(), m_from, m_dir, hit);
        if (r.m_localShapeInfo != nullptr)
            FillTriangle(p->shape->impl()->geometry, object->getWorldTransform(), r.m_localShapeInfo->m_triangleIndex,
                         hit);
        KeepAskedFields(hit, m_asked);
        const PxQueryHitType::Enum type =
            std::find(m_touching.begin(), m_touching.end(), object) != m_touching.end() ? PxQueryHitType::eTOUCH
                                                                                       : PxQueryHitType::eBLOCK;
        // Only a block may shorten the ray, because Bullet drops hits beyond m_closestHitFraction.
        // A touch at 3 leaves it alone so that whatever lies behind is still found, while a block
        // at 10 on a ray of 40 lowers it to 0.25.
        if (m_collector.Add(hit, type, hit.distance) && m_collector.hasBlock)
            m_closestHitFraction = std::min(m_closestHitFraction, m_collector.block.distance / m_length);
        return m_closestHitFraction;
    }

private:
    btVector3 m_from, m_dir;
    btScalar m_length;
    PxHitFlags m_asked;
    HitCollector<PxRaycastHit>& m_collector;
    static bool Inside(const btVector3& lo, const btVector3& hi, const btVector3& p)
    {
        return p.x() >= lo.x() && p.y() >= lo.y() && p.z() >= lo.z() && p.x() <= hi.x() && p.y() <= hi.y() &&
               p.z() <= hi.z();
    }
    // The candidates the pre-filter made touches (the others block); most
    // rays have none, so no storage is taken for them.
    mutable std::vector<const btCollisionObject*> m_touching;
};

struct AnyContact : btCollisionWorld::ContactResultCallback
{
    bool found = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override
    {
        // Contact points can be reported for shapes that are merely close. Only a distance of zero
        // or less is touching or overlapping.
        if (cp.getDistance() <= 0)
            found = true;
        return 0;
    }
};

// Gathers objects whose bounding boxes meet the probe's box. That is only a first selection, and
// overlap tests each one exactly afterwards.
struct CandidateList : btBroadphaseAabbCallback
{
    std::vector<btCollisionObject*> objects;
    bool process(const btBroadphaseProxy* proxy) override
    {
        objects.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

bool ValidRay(const PxVec3& origin, const PxVec3& dir, PxReal distance)
{
    // A NaN or infinite component makes len2 non-finite, so this one value checks the whole
    // direction. A zero direction is refused because it cannot be normalized, while an infinite
    // distance is accepted.
    const PxReal len2 = dir.x * dir.x + dir.y * dir.y + dir.z * dir.z;
    return std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(origin.z) && std::isfinite(len2) &&
           len2 > 0 && distance >= 0 && !std::isnan(distance);
}
} // namespace

bool PxScene::raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall,
                      PxHitFlags hitFlags, const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall,
                      const void*) const
{
    // Cleared before the checks, so a refused ray does not leave an earlier result in the
    // callback.
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    if (!ValidRay(origin, unitDir, distance))
    {
        mImpl->physics->getFoundation().report(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__,
                                               "raycast: the ray is not valid");
        return false;
    }
    // Has to come before RayLength, which reads the bounds of the query world.
    mImpl->SyncQueryObjects();
    HitCollector<PxRaycastHit> collector(filterData, filterCall);
    const btVector3 from = ToBt(origin);
    const btVector3 dir = ToBt(unitDir).normalized();
    const btScalar length = RayLength(*mImpl->queryWorld, from, distance);
    // SceneRay divides by the length, so a ray of zero length is never cast.
    if (length > 0)
    {
        SceneRay ray(from, dir, length, hitFlags, collector);
        mImpl->queryWorld->rayTest(from, from + dir * length, ray);
    }
    return collector.Deliver(hitCall);
}

bool PxScene::overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                      const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const
{
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    std::unique_ptr<btCollisionShape> shape = MakeBulletShape(geometry);
    if (!shape)
        return false;
    // A temporary object that is never added to the world. It only points to the shape, so the
    // shape must stay alive until the last contact test.
    btCollisionObject probe;
    probe.setCollisionShape(shape.get());
    probe.setWorldTransform(ToBt(pose));
    btVector3 lo, hi;
    shape->getAabb(probe.getWorldTransform(), lo, hi);
    mImpl->SyncQueryObjects();
    CandidateList candidates;
    {
        // The inner scope releases the mutex before it is taken again below. A std::mutex must not
        // be locked twice by the same thread.
        std::lock_guard<std::mutex> lock(mImpl->queryMutex);
        mImpl->queryWorld->getBroadphase()->aabbTest(lo, hi, candidates);
    }
    HitCollector<PxOverlapHit> collector(filterData, filterCall);
    // Held during the filter calls and Deliver as well, so those callbacks must not start another
    // overlap on the same scene.
    std::lock_guard<std::mutex> lock(mImpl->queryMutex);
    for (btCollisionObject* object : candidates.objects)
    {
        const BulletProxy* p = static_cast<const BulletProxy*>(object->getUserPointer());
        if (p == nullptr || p->shape == nullptr)
            continue;
        // The filter runs before the contact test, so rejected shapes cost no exact geometry work.
        const PxQueryHitType::Enum type = collector.Pre(*p->shape, *p->actor);
        if (type == PxQueryHitType::eNONE)
            continue;
        AnyContact contact;
        mImpl->queryWorld->contactPairTest(&probe, object, contact);
        if (!contact.found)
            continue;
        PxOverlapHit hit;
        hit.actor = p->actor;
        hit.shape = p->shape;
        collector.Add(hit, type, 0);
    }
    return collector.Deliver(hitCall);
}

// Casts against one shape without a scene, and writes at most one hit, the nearest, whatever
// maxHits allows. The return value is the number of hits written.
PxU32 PxGeometryQuery::raycast(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& geometry,
                               const PxTransform& pose, PxReal maxDist, PxHitFlags hitFlags, PxU32 maxHits,
                               PxRaycastHit* rayHits)
{
    if (maxHits == 0 || rayHits == nullptr || !ValidRay(origin, unitDir, maxDist))
        return 0;
    std::unique_ptr<btCollisionShape> shape = MakeBulletShape(geometry);
    if (!shape)
        return 0;
    const btTransform world = ToBt(pose);
    const btVector3 from = ToBt(origin);
    const btVector3 dir = ToBt(unitDir).normalized();
    PxRaycastHit& hit = rayHits[0];
    // Reset up front, so the first entry holds defaults even when the ray misses and 0 is
    // returned.
    hit = PxRaycastHit();
    const PxGeometryHolder holder(geometry);
    if (ContainsPoint(holder, world, from))
    {
        hit.position = origin;
        hit.normal = ToPx(-dir);
        hit.distance = 0;
        hit.flags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE;
        KeepAskedFields(hit, hitFlags);
        return 1;
    }
    btCollisionObject object;
    object.setCollisionShape(shape.get());
    object.setWorldTransform(world);
    // An infinite maxDist would make the end point and the distance computed from the fraction
    // useless, so it is capped.
    const btScalar length = std::min<btScalar>(maxDist, 1e18f);
    // Adds the triangle index to Bullet's closest-hit callback. Each accepted hit is nearer than
    // the one before, so the last index stored belongs to the final hit; -1 stands for a shape
    // without triangle information.
    struct Closest : btCollisionWorld::ClosestRayResultCallback
    {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        int triangle = -1;
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override
        {
            triangle = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
            return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
        }
    } closest(from, from + dir * length);
    closest.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
    btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), from + dir * length);
    btCollisionWorld::rayTestSingle(fromT, toT, &object, shape.get(), world, closest);
    if (!closest.hasHit())
        return 0;
    hit.distance = closest.m_closestHitFraction * length;
    hit.position = ToPx(from + dir * hit.distance);
    hit.normal = ToPx(closest.m_hitNormalWorld.length2() > 0 ? closest.m_hitNormalWorld.normalized()
                                                             : closest.m_hitNormalWorld);
    hit.flags = PxHitFlag::eDEFAULT | PxHitFlag::eUV;
    // Same order as in SceneRay: correct the ball hit, fill in the triangle data from the
    // position, and only then clear what was not asked for.
    ExactBallHit(holder, world, from, dir, hit);
    if (closest.triangle >= 0)
        FillTriangle(holder, world, closest.triangle, hit);
    KeepAskedFields(hit, hitFlags);
    return 1;
}
} // namespace physx
