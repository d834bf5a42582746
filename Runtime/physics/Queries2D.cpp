// 2D ray casts, point overlaps and the 3D camera ray against 2D colliders.
#include "Runtime/objects/Transform.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/physics/Physics2DManager.h"
#include "Runtime/physics/Physics2DSettings.h"
#include "Runtime/physics/Rigidbody2D.h"

#include <algorithm>
#include <box2d/box2d.h>
#include <cmath>
#include <limits>

namespace
{
// The length cast for an infinite distance. Below it, the limit for a cast that counts as a point:
// 2^-23 units long, about 1.2e-7.
constexpr float kInfiniteCastLength = 100000.0f;
constexpr float kMinCastLengthSquared = 1.4210855e-14f; // 2^-46

void NormalizeDepthRange(float& minDepth, float& maxDepth)
{
    if (minDepth == -std::numeric_limits<float>::infinity())
        minDepth = -3.4028235e38f;
    if (maxDepth == std::numeric_limits<float>::infinity())
        maxDepth = 3.4028235e38f;
    // A range given as 5 to -5 comes out as -5 to 5. Running this twice gives the same range,
    // which matters because CastRay passes an already ordered range on to OverlapPoint.
    if (!(minDepth < maxDepth))
        std::swap(minDepth, maxDepth);
}

bool QueriesHitTriggers()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings == nullptr || settings->m_QueriesHitTriggers;
}

Collider2D* ColliderOf(b2Fixture* fixture)
{
    return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
}

// Whether the collider passes the layer mask and the depth range.
bool PassesFilter(const Collider2D* collider, int layerMask, float minDepth, float maxDepth)
{
    if (collider == nullptr || collider->GetGameObjectPtr() == nullptr)
        return false;
    // Bit n of the mask admits layer n: mask 4 lets only layer 2 through.
    if ((static_cast<uint32_t>(layerMask) & (1u << (collider->GetGameObject().GetLayer() & 31))) == 0)
        return false;
    const float z = collider->GetTransform().GetPosition().z;
    return z >= minDepth && z <= maxDepth;
}

// Collects one hit per collider along a ray. Box2D reports fixtures in no fixed order, so CastRay
// sorts the result afterwards. The output list may already hold the colliders found at the start
// point, and the trigger option is read once, at construction.
class Raycast2DQuery final : public b2RayCastCallback
{
public:
    Raycast2DQuery(int mask, float minD, float maxD, const Vector2f& from, RaycastHits2D& out)
        : layerMask(mask), minDepth(minD), maxDepth(maxD), origin(from), hits(out), hitTriggers(QueriesHitTriggers())
    {
    }

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        // Returning -1 makes Box2D ignore the fixture and go on; 0 would end the whole cast.
        if (fixture->IsSensor() && !hitTriggers)
            return -1.0f;
        Collider2D* collider = ColliderOf(fixture);
        if (!PassesFilter(collider, layerMask, minDepth, maxDepth))
            return -1.0f;
        const Vector2f p(point.x, point.y);
        const float distance = fraction > 0.0f ? Magnitude(p - origin) : 0.0f;
        // A collider can have several fixtures, so it keeps one entry with the lowest fraction:
        // 0.6 followed by 0.3 leaves 0.3. An entry from the start point has fraction 0 and is
        // never replaced.
        for (RaycastHit2D& hit : hits)
        {
            if (hit.collider == collider)
            {
                if (fraction < hit.fraction)
                {
                    hit.point = p;
                    hit.normal = Vector2f(normal.x, normal.y);
                    hit.distance = distance;
                    hit.fraction = fraction;
                }
                return 1.0f;
            }
        }
        hits.push_back(RaycastHit2D{p, p, Vector2f(normal.x, normal.y), distance, fraction, collider});
        // Never clipped: every collider along the ray is reported once.
        return 1.0f;
    }

    int layerMask;
    float minDepth, maxDepth;
    Vector2f origin;
    RaycastHits2D& hits;
    bool hitTriggers;
};

// Collects the colliders that contain a point, each once. Returning true throughout keeps the
// query going, since false would stop it at that fixture.
class OverlapPointQuery2D final : public b2QueryCallback
{
public:
    OverlapPointQuery2D(const Vector2f& p, int mask, float minD, float maxD, dynamic_array<Collider2D*>& out)
        : point(p), layerMask(mask), minDepth(minD), maxDepth(maxD), colliders(out), hitTriggers(QueriesHitTriggers())
    {
    }

    bool ReportFixture(b2Fixture* fixture) override
    {
        if (fixture->IsSensor() && !hitTriggers)
            return true;
        Collider2D* collider = ColliderOf(fixture);
        if (!PassesFilter(collider, layerMask, minDepth, maxDepth))
            return true;
        if (std::find(colliders.begin(), colliders.end(), collider) != colliders.end())
            return true;
        // The tree query compares padded bounding boxes only, so the shape itself has the last
        // word.
        if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), b2Vec2(point.x, point.y)))
            colliders.push_back(collider);
        return true;
    }

    Vector2f point;
    int layerMask;
    float minDepth, maxDepth;
    dynamic_array<Collider2D*>& colliders;
    bool hitTriggers;
};

float ColliderDepth(const Collider2D* collider)
{
    return collider->GetTransform().GetPosition().z;
}
} // namespace

int Physics2DManager::OverlapPoint(const Vector2f& point, int layerMask, dynamic_array<Collider2D*>& colliders,
                                   float minDepth, float maxDepth)
{
    NormalizeDepthRange(minDepth, maxDepth);
    colliders.clear();
    b2World* world = GetWorld2D();
    if (world == nullptr)
        return 0;
    OverlapPointQuery2D query(point, layerMask, minDepth, maxDepth, colliders);
    b2AABB box;
    box.lowerBound = box.upperBound = b2Vec2(point.x, point.y);
    world->QueryAABB(&query, box);
    std::stable_sort(colliders.begin(), colliders.end(),
                     [](const Collider2D* a, const Collider2D* b) { return ColliderDepth(a) < ColliderDepth(b); });
    return static_cast<int>(colliders.size());
}

int Physics2DManager::CastRay(const Vector2f& origin, const Vector2f& end, int layerMask, float minDepth,
                              float maxDepth, bool startMode, RaycastHits2D& hits)
{
    const Vector2f delta = end - origin;
    const float s = SqrMagnitude(delta);
    const Physics2DSettings* settings = GetPhysics2DSettings();
    // Box2D does not report a solid shape that contains the start of the ray, so these colliders
    // are looked up separately and get distance 0. startMode forces this whatever the setting
    // says; the camera ray needs it, as its 2D projection can be a single point.
    if (startMode || settings == nullptr || settings->m_QueriesStartInColliders)
    {
        dynamic_array<Collider2D*> inside(kMemTempAlloc);
        OverlapPoint(origin, layerMask, inside, minDepth, maxDepth);
        // Points back along the ray: from (0, 0) to (4, 0) it is (-1, 0). A cast without length
        // has no direction and gets (0, 0).
        const Vector2f normal = s <= kMinCastLengthSquared ? Vector2f(0.0f, 0.0f) : (origin - end) / std::sqrt(s);
        for (Collider2D* collider : inside)
            hits.push_back(RaycastHit2D{origin, origin, normal, 0.0f, 0.0f, collider});
    }
    b2World* world = GetWorld2D();
    // Box2D asserts that a ray has a length, so a point-like cast keeps just the hits found above.
    if (s > kMinCastLengthSquared && world != nullptr)
    {
        Raycast2DQuery query(layerMask, minDepth, maxDepth, origin, hits);
        world->RayCast(&query, b2Vec2(origin.x, origin.y), b2Vec2(end.x, end.y));
        std::stable_sort(hits.begin(), hits.end(),
                         [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
    }
    return static_cast<int>(hits.size());
}

namespace
{
struct PreparedRay
{
    Vector2f origin;
    Vector2f end;
    bool infinite;
};

// Turns direction and distance into an end point. The direction is normalised, so its length does
// not matter; a zero direction stays zero and gives a cast without length.
PreparedRay PrepareRay(const Vector2f& origin, Vector2f direction, float distance)
{
    const float length = Magnitude(direction);
    if (length > 0.0f)
        direction = direction / length;
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    const float castLength = infinite ? kInfiniteCastLength : distance;
    Vector2f end = origin + direction * castLength;
    // A huge distance overflows when squared, and a NaN is not finite either; both fall back to
    // the 100000 unit cast.
    if (!std::isfinite(Magnitude(end - origin)))
        end = origin + direction * kInfiniteCastLength;
    return PreparedRay{origin, end, infinite};
}
} // namespace

int Physics2DManager::Raycast(const Vector2f& origin, const Vector2f& direction, int layerMask, RaycastHit2D* hits,
                              int maxHits, float distance, float minDepth, float maxDepth)
{
    if (maxHits <= 0)
        return 0;
    NormalizeDepthRange(minDepth, maxDepth);
    const PreparedRay ray = PrepareRay(origin, direction, distance);
    RaycastHits2D found(kMemTempAlloc);
    CastRay(ray.origin, ray.end, layerMask, minDepth, maxDepth, false, found);
    // CastRay has sorted the hits by fraction, so the cut keeps the nearest ones.
    const int count = std::min(maxHits, static_cast<int>(found.size()));
    for (int i = 0; i < count; ++i)
    {
        hits[i] = found[i];
        // An infinite distance has no meaningful fraction, so the distance along the ray is given
        // instead: 0.00005 of 100000 becomes 5.
        if (ray.infinite)
            hits[i].fraction *= kInfiniteCastLength;
    }
    return count;
}

int Physics2DManager::RaycastAll(const Vector2f& origin, const Vector2f& direction, int layerMask, RaycastHits2D& hits,
                                 float distance, float minDepth, float maxDepth)
{
    NormalizeDepthRange(minDepth, maxDepth);
    const PreparedRay ray = PrepareRay(origin, direction, distance);
    hits.clear();
    CastRay(ray.origin, ray.end, layerMask, minDepth, maxDepth, false, hits);
    if (ray.infinite)
    {
        for (RaycastHit2D& hit : hits)
            hit.fraction *= kInfiniteCastLength;
    }
    return static_cast<int>(hits.size());
}

// Casts the ray's projection on the xy plane to gather candidates, then tests each at the point
// where the 3D ray passes the collider's depth. New hits are added behind those already in the
// list, and the result counts only the added ones.
int Physics2DManager::GetRayIntersectionAll(const Ray& ray, int layerMask, RaycastHits2D& hits, int maxHits,
                                            float distance)
{
    if (maxHits <= 0)
        return 0;
    Vector3f u = ray.direction;
    const float length = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    if (length > 0.0f)
        u = u / length;
    const Vector3f& o = ray.origin;
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    const float castLength = infinite ? kInfiniteCastLength : distance;
    const float zEnd = o.z + u.z * castLength;
    if (std::fabs(o.z - zEnd) <= 1e-6f)
        return 0;
    float minDepth = o.z, maxDepth = zEnd;
    NormalizeDepthRange(minDepth, maxDepth);
    RaycastHits2D candidates(kMemTempAlloc);
    CastRay(Vector2f(o.x, o.y), Vector2f(o.x + u.x * castLength, o.y + u.y * castLength), layerMask, minDepth, maxDepth,
            true, candidates);
    const bool forward = zEnd > o.z;
    // Ordered by depth along the ray, so maxHits keeps the first ones the ray meets.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [forward](const RaycastHit2D& a, const RaycastHit2D& b)
                     {
                         const float za = ColliderDepth(a.collider), zb = ColliderDepth(b.collider);
                         return forward ? za < zb : za > zb;
                     });
    int appended = 0;
    for (const RaycastHit2D& candidate : candidates)
    {
        if (appended >= maxHits)
            break;
        const float zc = ColliderDepth(candidate.collider);
        const float normalZ = forward ? 1.0f : -1.0f;
        // A long cast can pass the depth test above with a tiny u.z: 1e-7 over 100000 units moves
        // 0.01. Dividing by such a value below would be unreliable.
        if (std::fabs(normalZ * u.z) <= 1e-6f)
            continue;
        const float t = (zc - o.z) / u.z;
        if (!(t > 0.0f))
            continue;
        const Vector2f p(o.x + t * u.x, o.y + t * u.y);
        // The projected line may cross a collider that the 3D ray misses: from the origin along
        // (1, 0, 1), depth 5 is reached at (5, 0), so a collider there that covers only x from 0
        // to 1 is rejected.
        if (!candidate.collider->OverlapPoint(p))
            continue;
        RaycastHit2D hit = candidate;
        hit.point = p;
        hit.distance = hit.fraction = infinite ? t : t / distance;
        hits.push_back(hit);
        ++appended;
    }
    return appended;
}

int Physics2DManager::GetRayIntersection(const Ray& ray, int layerMask, RaycastHit2D* hit, float distance)
{
    RaycastHits2D hits(kMemTempAlloc);
    // A null hit answers 0 even when something is struck; on 0 the caller's struct is left as it
    // was.
    if (GetRayIntersectionAll(ray, layerMask, hits, 1, distance) == 0 || hit == nullptr)
        return 0;
    *hit = hits[0];
    return 1;
}

Velto::GameObject* Physics2DManager::GetCollisionGameObject(const RaycastHit2D& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    // The body's object wins, so a collider attached to a rigidbody on another object reports that
    // object.
    if (Rigidbody2D* rigidbody = hit.collider->GetAttachedRigidbody())
        return rigidbody->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}
