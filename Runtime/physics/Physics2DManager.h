#pragma once
// The one 2D world over Box2D and the module object that steps it: the depth
// buckets of rigidbodies (parents are written before children), the
// interpolation list, the effector list and the ignored collider pairs.
// Main thread only.
#include "Runtime/Mono/FeatureServices.h"
#include "core/math/Plane.h"
#include "core/math/Vector2.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/IntrusiveListNode.h"
#include "Runtime/physics/Physics2D.h"
#include "Runtime/physics/internal/CollisionListener2D.h"

#include <sparsehash/dense_hash_map>
#include <vector>

class b2World;
class b2Body;
class Rigidbody2D;
class Collider2D;
class Effector2D;

// The native form of a managed RaycastHit2D (40 bytes).
struct RaycastHit2D
{
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance;
    float fraction;
    Collider2D* collider;
};
static_assert(sizeof(RaycastHit2D) == 40, "shared with managed code");

typedef dynamic_array<RaycastHit2D> RaycastHits2D;

enum : int
{
    kPhysics2DDepthBucketCount = 64,
};

// A link of one of the manager's circular lists; a head has no owner.
struct Physics2DListNode
{
    Physics2DListNode* next = nullptr;
    Physics2DListNode* prev = nullptr;
    void* owner = nullptr;
    bool IsLinked() const { return next != nullptr; }
    void Unlink() { velto::intrusive_list::Unlink(*this); }
    void MakeHead() { next = prev = this; }
    void Append(Physics2DListNode& node) { velto::intrusive_list::InsertBefore(node, *this); }
    bool IsEmptyHead() const { return next == this; }
};

class Physics2DManager final : public IPhysics2D, public IPhysics2DWorld
{
public:
    Physics2DManager();
    ~Physics2DManager() override;

    void FixedUpdate() override;
    void Interpolate() override;
    ScriptingObjectPtr CreateCollision2D(const ContactRecord2D& record) override;
    int GetRayIntersection(const Ray& ray, int layerMask, RaycastHit2D* hit, float distance) override;
    Velto::GameObject* GetCollisionGameObject(const RaycastHit2D& hit) override;

    void RegisterRigidbody(Rigidbody2D& body);
    void UnregisterRigidbody(Rigidbody2D& body);
    void RegisterEffector(Effector2D& effector);
    void UnregisterEffector(Effector2D& effector);

    void SetIgnoreCollision(Collider2D* a, Collider2D* b, bool ignore);
    bool GetIgnoreCollision(const Collider2D* a, const Collider2D* b) const;
    void RemoveIgnoredPairs(const Collider2D& collider);

    void SetTransformMessagesEnabled(bool enabled);
    bool GetTransformMessagesEnabled() const { return m_TransformMessagesEnabled; }

    // Queries (the depth range is swapped when given the wrong way round).
    int Raycast(const Vector2f& origin, const Vector2f& direction, int layerMask, RaycastHit2D* hits, int maxHits,
                float distance, float minDepth, float maxDepth);
    int RaycastAll(const Vector2f& origin, const Vector2f& direction, int layerMask, RaycastHits2D& hits,
                   float distance, float minDepth, float maxDepth);
    int OverlapPoint(const Vector2f& point, int layerMask, dynamic_array<Collider2D*>& colliders, float minDepth,
                     float maxDepth);
    int GetRayIntersectionAll(const Ray& ray, int layerMask, RaycastHits2D& hits, int maxHits, float distance);

    size_t GetIgnoredPairCount() const { return m_IgnoredPairs.size(); }
    size_t GetInterpolationListSize() const { return m_InterpolationCount; }

private:
    int CastRay(const Vector2f& origin, const Vector2f& end, int layerMask, float minDepth, float maxDepth,
                bool startMode, RaycastHits2D& hits);

    google::dense_hash_map<ColliderPair2D, uint32_t, ColliderPair2DHash> m_IgnoredPairs;
    Physics2DListNode m_Buckets[kPhysics2DDepthBucketCount];
    Physics2DListNode m_Interpolated;
    size_t m_InterpolationCount = 0;
    Physics2DListNode m_Effectors;
    dynamic_array<int> m_ColliderClassIDs;
    bool m_TransformMessagesEnabled = true;
    bool m_Dirty = true;
};

// The world holder of the process (null before CreatePhysics2DWorld).
b2World* GetWorld2D();
b2Body* GetGroundBody2D();
Physics2DManager* GetPhysics2DManager();
CollisionListener2D* GetCollisionListener2D();

void CreatePhysics2DWorld();
void DestroyPhysics2DWorld();
// Scene-unload callback: rebuilds an empty world with the settings' gravity.
void ResetEmptyWorld();

// Creates the manager and fills the IPhysics2D slot when it is empty.
void CreatePhysics2DManager();
void DestroyPhysics2DManager();
