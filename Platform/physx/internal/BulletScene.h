#pragma once
// The stand-in's objects over Bullet. Only this folder's .cpp files include
// it (it pulls in Bullet's headers).
#include "Platform/physx/PhysX.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace physx
{
inline btVector3 ToBt(const PxVec3& v)
{
    return btVector3(v.x, v.y, v.z);
}
inline PxVec3 ToPx(const btVector3& v)
{
    return PxVec3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(const PxQuat& q)
{
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline PxQuat ToPx(const btQuaternion& q)
{
    return PxQuat(q.x(), q.y(), q.z(), q.w());
}
inline btTransform ToBt(const PxTransform& t)
{
    return btTransform(ToBt(t.q), ToBt(t.p));
}
inline PxTransform ToPx(const btTransform& t)
{
    return PxTransform(ToPx(t.getOrigin()), ToPx(t.getRotation()));
}

// What a Bullet object stands for: one shape (static and query objects, and
// the trigger shapes of dynamic actors), or a dynamic actor's simulated
// shapes as one compound (shape null).
struct BulletProxy
{
    PxShape* shape = nullptr;
    PxRigidActor* actor = nullptr;
};

struct PxTriangleMesh::Impl
{
    std::vector<PxVec3> vertices;
    std::vector<PxU32> indices; // three per triangle
    std::vector<PxU32> remap;   // source triangle of each triangle
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> bvh;
    int references = 1; // the creator's, and one per shape geometry
};

struct PxConvexMesh::Impl
{
    std::vector<PxVec3> vertices;
    int references = 1;
};

// Reference counting of cooked meshes held by geometries.
struct MeshAccess
{
    static void Retain(const PxGeometry& geometry);
    static void Release(const PxGeometry& geometry);
    static void Drop(PxTriangleMesh* mesh);
    static void Drop(PxConvexMesh* mesh);
};

// Dynamic bodies, and the shapes' query and simulation objects, come from
// blocks of their own, so that a step walking them touches few cache lines
// and pages.
struct PooledBodyDelete
{
    void operator()(btRigidBody* body) const;
};
std::unique_ptr<btRigidBody, PooledBodyDelete> NewPooledBody(const btRigidBody::btRigidBodyConstructionInfo& info);
struct PooledObjectDelete
{
    void operator()(btCollisionObject* object) const;
};
using PooledObject = std::unique_ptr<btCollisionObject, PooledObjectDelete>;
PooledObject NewPooledObject();

struct PxShape::Impl
{
    PxGeometryHolder geometry;
    PxTransform localPose;
    bool atOrigin = true; // localPose is the identity: the shape sits at its actor's pose
    PxFilterData simulation, query;
    PxShapeFlags flags = 0;
    PxReal contactOffset = 0.02f, restOffset = 0;
    PxMaterial* material = nullptr;
    std::unique_ptr<btCollisionShape> bullet; // the geometry, scale applied
    // In the query world (scene-query shapes of actors in a scene).
    PooledObject queryObject;
    // In the simulation world: static shapes and the triggers of dynamic actors.
    PooledObject simObject;
    BulletProxy proxy;
    int childIndex = -1; // in the dynamic actor's compound
};

struct PxRigidActor::Impl
{
    PxTransform pose;
    std::vector<PxShape*> shapes;
    // Dynamic actors.
    std::unique_ptr<btRigidBody, PooledBodyDelete> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;
    BulletProxy bodyProxy;
    bool bodyInWorld = false;
    // Its place in the scene's list of bodies in the world.
    int bodySlot = -1;
    PxReal mass = 1;
    PxVec3 inertia{1, 1, 1};
    // The centre of mass and the inertia's axes in the actor's frame. Bullet's
    // body sits there: the actor's pose is the body's times its inverse.
    PxTransform massPose;
    btTransform massToActor = btTransform::getIdentity();
    bool massAtOrigin = true;
    void SetMassPose(const PxTransform& pose)
    {
        massPose = pose;
        massToActor = ToBt(pose).inverse();
        massAtOrigin = ToBt(pose) == btTransform::getIdentity();
    }
    btTransform BodyPose(const btTransform& actorPose) const
    {
        return massAtOrigin ? actorPose : actorPose * ToBt(massPose);
    }
    btTransform ActorPose(const btTransform& bodyPose) const
    {
        return massAtOrigin ? bodyPose : bodyPose * massToActor;
    }
    PxVec3 linearVelocity, angularVelocity;
    PxReal linearDamping = 0, angularDamping = 0.05f;
    PxU32 bodyFlags = 0;
    bool hasTarget = false;
    PxTransform target;
    PxReal sleepThreshold = 0.005f;
    // Kept for the asking: Bullet's solver iterates the whole world alike.
    PxU32 positionIterations = 4, velocityIterations = 1;
    bool sleeping = false;
};

// A touching shape pair of the last step, by shape pointers in pair order.
struct TouchKey
{
    PxShape* a;
    PxShape* b;
    bool operator<(const TouchKey& o) const { return a != o.a ? a < o.a : b < o.b; }
};

struct TouchState
{
    PxRigidActor* actorA;
    PxRigidActor* actorB;
    PxPairFlags pairFlags;
    bool trigger; // a is the trigger shape
    std::vector<PxContactPairPoint> points;
    PxU16 removedFlags = 0; // which side's shape went away (1, 2)
};

class StepTask : public PxBaseTask
{
public:
    PxScene* scene = nullptr;
    PxReal dt = 0;
    PxBaseTask* completion = nullptr;
    std::atomic<bool> done{true};
    void run() override;
    const char* getName() const override { return "Scene Step"; }
    void release() override;
};

struct PxScene::Impl
{
    PxPhysics* physics = nullptr;
    PxSceneDesc desc{PxTolerancesScale()};
    // Simulation.
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    // Queries: one object per scene-query shape.
    std::unique_ptr<btDefaultCollisionConfiguration> queryConfiguration;
    std::unique_ptr<btCollisionDispatcher> queryDispatcher;
    // Queries walk the trees only: the query broadphase keeps no pairs.
    std::unique_ptr<btOverlappingPairCache> queryPairs;
    std::unique_ptr<btDbvtBroadphase> queryBroadphase;
    std::unique_ptr<btCollisionWorld> queryWorld;
    std::vector<PxActor*> actors; // rigid actors
    std::vector<PxCloth*> cloths;
    // Overlaps run from several threads at once (particle jobs); Bullet's
    // pair tests share the dispatcher's allocators.
    std::mutex queryMutex;
    StepTask step;
    std::atomic<bool> pending{false};
    // The dynamic actors whose bodies are in the world, with the body and
    // what the step and the fetch do for them, so that they walk these
    // records without touching the actors and shapes of most bodies.
    struct Body
    {
        btRigidBody* body;
        PxRigidActor* actor;
        bool kinematic;   // may have a target to reach
        bool simObjects;  // shapes with objects of their own (triggers) follow the body
        bool queryShapes; // has query objects
        int lagSlot;      // in queryLagging while they wait for a query to follow the body, or -1
    };
    std::vector<Body> bodies;
    // The actors that moved since the query world was last brought up to
    // date: their query objects are moved when a query next runs, once for
    // all the steps since, instead of at every fetch.
    std::vector<PxRigidActor*> queryLagging;
    std::atomic<bool> queryStale{false};
    std::mutex querySyncMutex;
    // The material epoch the objects' material words were written at.
    PxU32 materialEpoch = 0;
    std::map<TouchKey, TouchState> touching;
    // Pairs whose shape went away while touching, reported at the next fetch.
    std::vector<std::pair<TouchKey, TouchState>> removed;

    void AddActorObjects(PxRigidActor& actor);
    void RemoveActorObjects(PxRigidActor& actor);
    void ForgetShape(PxShape& shape);
    // Wakes the bodies that touch the actor (or only its shape `only`):
    // they are about to lose that touch.
    void WakeTouching(const PxRigidActor& actor, const PxShape* only);
    void SyncAfterStep();
    // Queries call this first: the query world follows the bodies that
    // moved since it last did.
    void SyncQueryObjects()
    {
        if (queryStale.load(std::memory_order_acquire))
            MoveLaggingQueryObjects();
    }
    void MoveLaggingQueryObjects();
    void WriteMaterialWords(PxRigidActor& actor);
    void ForgetQueryLag(PxRigidActor& actor);
    void CollectTouches(std::map<TouchKey, TouchState>& now);
    void CollectManifold(btPersistentManifold& manifold, std::map<TouchKey, TouchState>& now, TouchKey& lastKey,
                         bool& lastReported);
    void DeliverReports();
    std::optional<TouchState> RecheckTouch(const TouchKey& key, const TouchState& state);
};

// Rebuilds the Bullet objects of an actor after its shapes changed.
void RebuildActor(PxRigidActor& actor);
// The Bullet shape of a geometry, scale applied; null for an invalid one.
std::unique_ptr<btCollisionShape> MakeBulletShape(const PxGeometry& geometry);
// The same for the shape a PxShape keeps while it lives.
std::unique_ptr<btCollisionShape> MakeKeptBulletShape(const PxGeometry& geometry);
PxFilterObjectAttributes AttributesOf(const PxShape& shape);
// The pairs' filter decisions are taken again (a shape's filter data changed).
void BumpFilterEpoch();
// The scenes write their objects' material words again before they next
// step (a material or a shape's material changed).
void BumpMaterialEpoch();
} // namespace physx
