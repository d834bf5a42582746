// Scenes of the stand-in: Bullet objects of the actors, the step on the CPU
// dispatcher, and the reports delivered inside the fetch.
#include "Platform/physx/internal/BulletScene.h"
#include "core/log/Assert.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <optional>
#include <thread>

namespace physx
{
namespace
{
PxScene* SceneOfObject(const btCollisionObject* object)
{
    const BulletProxy* proxy = static_cast<const BulletProxy*>(object->getUserPointer());
    return proxy != nullptr && proxy->actor != nullptr ? proxy->actor->getScene() : nullptr;
}

// Which shape of the pair a contact point names: the object's own shape, or
// the compound child it lists.
PxShape* ShapeOfPoint(const btCollisionObject* object, int childIndex)
{
    const BulletProxy* proxy = static_cast<const BulletProxy*>(object->getUserPointer());
    if (proxy == nullptr)
        return nullptr;
    if (proxy->shape != nullptr)
        return proxy->shape;
    const auto& shapes = proxy->actor->impl()->shapes;
    PxShape* only = nullptr;
    int simulated = 0;
    for (PxShape* s : shapes)
    {
        if (s->impl()->childIndex == childIndex)
            return s;
        if (s->impl()->childIndex >= 0)
        {
            only = s;
            ++simulated;
        }
    }
    return simulated == 1 ? only : nullptr;
}

PxFilterFlags RunShader(const PxScene& scene, const PxShape& a, const PxShape& b, PxPairFlags& pairFlags)
{
    pairFlags = 0;
    return scene.impl()->desc.filterShader(AttributesOf(a), a.getSimulationFilterData(), AttributesOf(b),
                                           b.getSimulationFilterData(), pairFlags, nullptr, 0);
}

bool IsSimulated(const PxShape& s)
{
    return (s.getFlags() & (PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eTRIGGER_SHAPE)) != 0;
}

bool IsTrigger(const PxShape& s)
{
    return (s.getFlags() & PxShapeFlag::eTRIGGER_SHAPE) != 0;
}

std::atomic<PxU32> gFilterEpoch{1};

constexpr PxU32 kNotifyTouch = PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_PERSISTS |
                               PxPairFlag::eNOTIFY_TOUCH_LOST;
// A broadphase pair's word holds (epoch << 2) | reported << 1 | kept; 0
// until decided.
constexpr PxU32 kEpochMask = 0x3FFFFFFFu;
// The first contact manifolds and collision algorithms of a scene come from
// pools of this many; more come from the heap. 64 manifolds (56 KB)
// stay below the allocator's mapping threshold, so the empty scene made at
// each unload reuses heap memory instead of mapping and faulting in fresh
// pages.
constexpr int kManifoldPoolSize = 64;
constexpr int kAlgorithmPoolSize = 256;

// Whether the pair's cached decision is current and leaves nothing to report:
// let go, or kept with no touch report asked for by any of its shape pairs.
bool PairReportsNothing(const btBroadphasePair& pair)
{
    const PxU32 cached = static_cast<PxU32>(pair.m_internalTmpValue);
    return cached != 0 && (cached >> 2) == (gFilterEpoch.load(std::memory_order_relaxed) & kEpochMask) &&
           (cached & 2) == 0;
}

// The simulation filter shader decides each pair of shapes Bullet finds, once
// while the pair lasts (as the platform does), and again after any shape's
// filter data changed.
class FilteringDispatcher : public btCollisionDispatcher
{
public:
    explicit FilteringDispatcher(btCollisionConfiguration* configuration) : btCollisionDispatcher(configuration)
    {
        setNearCallback(&NearCallback);
    }

    bool needsCollision(const btCollisionObject* body0, const btCollisionObject* body1) override
    {
        if (!btCollisionDispatcher::needsCollision(body0, body1))
            return false;
        bool reported = false;
        return m_PairDecided || ShaderKeeps(body0, body1, reported);
    }

private:
    // What loses a touch wakes, as when a shape it rests on goes.
    static void WakeIfTouching(btCollisionAlgorithm& algorithm, const btCollisionObject* body0,
                               const btCollisionObject* body1)
    {
        btManifoldArray manifolds;
        algorithm.getAllContactManifolds(manifolds);
        bool touching = false;
        for (int i = 0; i < manifolds.size() && !touching; ++i)
            touching = manifolds[i]->getNumContacts() > 0;
        if (!touching)
            return;
        for (const btCollisionObject* object : {body0, body1})
            if (btRigidBody* body = btRigidBody::upcast(const_cast<btCollisionObject*>(object));
                body != nullptr && !body->isStaticOrKinematicObject())
                body->activate(true);
    }

    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
    {
        FilteringDispatcher& self = static_cast<FilteringDispatcher&>(dispatcher);
        const btCollisionObject* body0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const btCollisionObject* body1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        const PxU32 epoch = gFilterEpoch.load(std::memory_order_relaxed) & kEpochMask;
        const PxU32 cached = static_cast<PxU32>(pair.m_internalTmpValue);
        bool kept;
        if (cached != 0 && (cached >> 2) == epoch)
            kept = (cached & 1) != 0;
        else
        {
            bool reported = false;
            kept = ShaderKeeps(body0, body1, reported);
            pair.m_internalTmpValue = static_cast<int>((epoch << 2) | (kept && reported ? 2u : 0u) | (kept ? 1u : 0u));
        }
        if (!kept)
        {
            // A pair let go while touching takes its contacts along; left
            // in place the solver would go on pushing the two apart.
            if (pair.m_algorithm != nullptr)
            {
                WakeIfTouching(*pair.m_algorithm, body0, body1);
                pair.m_algorithm->~btCollisionAlgorithm();
                dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
                pair.m_algorithm = nullptr;
            }
            return;
        }
        self.m_PairDecided = true;
        btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
        self.m_PairDecided = false;
    }

    // reported: some kept shape pair asks for touch reports.
    static bool ShaderKeeps(const btCollisionObject* body0, const btCollisionObject* body1, bool& reported)
    {
        const BulletProxy* p0 = static_cast<const BulletProxy*>(body0->getUserPointer());
        const BulletProxy* p1 = static_cast<const BulletProxy*>(body1->getUserPointer());
        if (p0 == nullptr || p1 == nullptr || p0->actor == p1->actor)
            return false;
        // Triggers meet no other trigger.
        if (p0->shape != nullptr && p1->shape != nullptr && IsTrigger(*p0->shape) && IsTrigger(*p1->shape))
            return false;
        PxScene* scene = p0->actor->getScene();
        if (scene == nullptr)
            return false;
        // A compound stands for all simulated shapes of its actor; the pair
        // is kept when any of its shape pairs is.
        const auto forShapes = [](const BulletProxy* p, auto&& fn) {
            if (p->shape != nullptr)
                return fn(p->shape);
            bool any = false;
            for (PxShape* s : p->actor->impl()->shapes)
                if (s->impl()->childIndex >= 0 && fn(s))
                    any = true;
            return any;
        };
        return forShapes(p0, [&](PxShape* sa) {
            return forShapes(p1, [&](PxShape* sb) {
                PxPairFlags flags;
                const bool kept =
                    (RunShader(*scene, *sa, *sb, flags) & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS)) == 0;
                reported = reported || (kept && (flags & kNotifyTouch) != 0);
                return kept;
            });
        });
    }

    bool m_PairDecided = false;
};

PxReal Combine(PxCombineMode::Enum mode, PxReal a, PxReal b)
{
    switch (mode)
    {
    case PxCombineMode::eMIN: return std::min(a, b);
    case PxCombineMode::eMULTIPLY: return a * b;
    case PxCombineMode::eMAX: return std::max(a, b);
    default: return (a + b) * 0.5f;
    }
}

std::atomic<PxU32> gMaterialEpoch{1};

// An object of one shape carries that shape's material in its user words,
// so that a contact reads its values from the two objects it already has:
// the dynamic friction and the restitution as bits, and a tagged word with
// the two combine modes and the no-friction flag. Objects of several
// shapes, and those of no material, carry no tag.
constexpr int kMaterialTag = 0x5A0000;
constexpr int kMaterialTagMask = 0xFF0000;
constexpr int kNoFrictionBit = 0x100;

bool HasMaterialWord(int word)
{
    return (word & kMaterialTagMask) == kMaterialTag;
}

void WriteMaterialWord(btCollisionObject& object, const PxShape* shape)
{
    const PxMaterial* m = shape != nullptr ? shape->getMaterial() : nullptr;
    if (m == nullptr)
    {
        object.setUserIndex2(-1);
        return;
    }
    const bool noFriction = (m->getFlags() & PxMaterialFlag::eDISABLE_FRICTION) != 0;
    object.setUserIndex(std::bit_cast<int>(m->getDynamicFriction()));
    object.setUserIndex3(std::bit_cast<int>(m->getRestitution()));
    object.setUserIndex2(kMaterialTag | (noFriction ? kNoFrictionBit : 0) | (int(m->getRestitutionCombineMode()) << 4) |
                         int(m->getFrictionCombineMode()));
}

// Friction and restitution of a contact from the two shapes' materials, by
// the larger of their combine modes.
bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                      const btCollisionObjectWrapper* w1, int, int index1)
{
    const btCollisionObject* o0 = w0->getCollisionObject();
    const btCollisionObject* o1 = w1->getCollisionObject();
    const int k0 = o0->getUserIndex2(), k1 = o1->getUserIndex2();
    if (HasMaterialWord(k0) && HasMaterialWord(k1))
    {
        const auto friction = static_cast<PxCombineMode::Enum>(std::max(k0 & 15, k1 & 15));
        const auto restitution = static_cast<PxCombineMode::Enum>(std::max((k0 >> 4) & 15, (k1 >> 4) & 15));
        cp.m_combinedFriction = ((k0 | k1) & kNoFrictionBit) != 0
                                    ? 0
                                    : Combine(friction, std::bit_cast<float>(o0->getUserIndex()),
                                              std::bit_cast<float>(o1->getUserIndex()));
        cp.m_combinedRestitution = Combine(restitution, std::bit_cast<float>(o0->getUserIndex3()),
                                           std::bit_cast<float>(o1->getUserIndex3()));
        return true;
    }
    PxShape* s0 = ShapeOfPoint(w0->getCollisionObject(), index0);
    PxShape* s1 = ShapeOfPoint(w1->getCollisionObject(), index1);
    if (s0 == nullptr || s1 == nullptr || s0->getMaterial() == nullptr || s1->getMaterial() == nullptr)
        return false;
    const PxMaterial& m0 = *s0->getMaterial();
    const PxMaterial& m1 = *s1->getMaterial();
    const auto friction = std::max(m0.getFrictionCombineMode(), m1.getFrictionCombineMode());
    const auto restitution = std::max(m0.getRestitutionCombineMode(), m1.getRestitutionCombineMode());
    const bool noFriction = ((m0.getFlags() | m1.getFlags()) & PxMaterialFlag::eDISABLE_FRICTION) != 0;
    cp.m_combinedFriction = noFriction ? 0 : Combine(friction, m0.getDynamicFriction(), m1.getDynamicFriction());
    cp.m_combinedRestitution = Combine(restitution, m0.getRestitution(), m1.getRestitution());
    return true;
}
} // namespace

void BumpFilterEpoch()
{
    gFilterEpoch.fetch_add(1, std::memory_order_relaxed);
}

void BumpMaterialEpoch()
{
    gMaterialEpoch.fetch_add(1, std::memory_order_relaxed);
}

void PxScene::Impl::WriteMaterialWords(PxRigidActor& actor)
{
    PxRigidActor::Impl& a = *actor.impl();
    for (PxShape* shape : a.shapes)
        if (shape->impl()->simObject)
            WriteMaterialWord(*shape->impl()->simObject, shape);
    if (a.body)
        WriteMaterialWord(*a.body, a.bodyProxy.shape);
}

// --- Building the Bullet objects ---------------------------------------------------

void PxScene::Impl::ForgetQueryLag(PxRigidActor& actor)
{
    PxRigidActor::Impl& a = *actor.impl();
    if (a.bodySlot < 0 || bodies[a.bodySlot].lagSlot < 0)
        return;
    // The last lagging actor takes the slot.
    const int slot = bodies[a.bodySlot].lagSlot;
    VELTO_ASSERT(slot < static_cast<int>(queryLagging.size()));
    bodies[a.bodySlot].lagSlot = -1;
    queryLagging[slot] = queryLagging.back();
    queryLagging.pop_back();
    if (slot < static_cast<int>(queryLagging.size()))
        bodies[queryLagging[slot]->impl()->bodySlot].lagSlot = slot;
    if (queryLagging.empty())
        queryStale.store(false, std::memory_order_release);
}

void PxScene::Impl::RemoveActorObjects(PxRigidActor& actor)
{
    PxRigidActor::Impl& a = *actor.impl();
    ForgetQueryLag(actor);
    for (PxShape* shape : a.shapes)
    {
        PxShape::Impl& s = *shape->impl();
        if (s.simObject)
            world->removeCollisionObject(s.simObject.get());
        if (s.queryObject)
            queryWorld->removeCollisionObject(s.queryObject.get());
        s.simObject.reset();
        s.queryObject.reset();
    }
    a.bodyProxy.shape = nullptr;
    if (a.bodyInWorld)
    {
        a.linearVelocity = ToPx(a.body->getLinearVelocity());
        a.angularVelocity = ToPx(a.body->getAngularVelocity());
        a.pose = ToPx(a.ActorPose(a.body->getWorldTransform()));
        // Bullet may have put it to sleep or woken it since: the body comes
        // back as it leaves.
        a.sleeping = !a.body->isActive();
        world->removeRigidBody(a.body.get());
        a.bodyInWorld = false;
        // The last body takes the slot.
        bodies[a.bodySlot] = bodies.back();
        bodies[a.bodySlot].actor->impl()->bodySlot = a.bodySlot;
        bodies.pop_back();
        a.bodySlot = -1;
    }
}

void PxScene::Impl::AddActorObjects(PxRigidActor& actor)
{
    PxRigidActor::Impl& a = *actor.impl();
    const bool dynamic = actor.getType() == PxActorType::eRIGID_DYNAMIC;
    const btTransform pose = ToBt(a.pose);
    if (dynamic)
    {
        while (a.compound->getNumChildShapes() > 0)
            a.compound->removeChildShapeByIndex(a.compound->getNumChildShapes() - 1);
    }
    int child = 0;
    for (PxShape* shape : a.shapes)
    {
        PxShape::Impl& s = *shape->impl();
        s.childIndex = -1;
        const btTransform shapePose = pose * ToBt(s.localPose);
        if ((s.flags & PxShapeFlag::eSCENE_QUERY_SHAPE) != 0)
        {
            s.queryObject = NewPooledObject();
            s.queryObject->setCollisionShape(s.bullet.get());
            s.queryObject->setWorldTransform(shapePose);
            s.queryObject->setUserPointer(&s.proxy);
            queryWorld->addCollisionObject(s.queryObject.get());
        }
        if (!IsSimulated(*shape))
            continue;
        if (dynamic && !IsTrigger(*shape))
        {
            // Placed about the body, which sits at the centre of mass.
            a.compound->addChildShape(a.massToActor * ToBt(s.localPose), s.bullet.get());
            s.childIndex = child++;
            continue;
        }
        s.simObject = NewPooledObject();
        s.simObject->setCollisionShape(s.bullet.get());
        s.simObject->setWorldTransform(shapePose);
        s.simObject->setUserPointer(&s.proxy);
        int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
        flags |= dynamic ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
        if (IsTrigger(*shape))
            flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        s.simObject->setCollisionFlags(flags);
        if (dynamic)
            s.simObject->setActivationState(DISABLE_DEACTIVATION);
        if (s.material != nullptr)
        {
            s.simObject->setFriction(s.material->getDynamicFriction());
            s.simObject->setRestitution(s.material->getRestitution());
        }
        WriteMaterialWord(*s.simObject, shape);
        // The world files every object added as such under the static group,
        // which meets no static shape: a moving body's trigger must. A
        // kinematic body's trigger meets what its body meets.
        const int group = dynamic && (a.bodyFlags & PxRigidBodyFlag::eKINEMATIC) == 0
                              ? btBroadphaseProxy::KinematicFilter
                              : btBroadphaseProxy::StaticFilter;
        world->addCollisionObject(s.simObject.get(), group, btBroadphaseProxy::AllFilter ^ group);
    }
    if (!dynamic)
        return;
    // The body carries the actor's simulated shapes: one at the actor's
    // origin directly, several (or one placed off it) in the compound. A
    // body with none (its shapes are triggers, query shapes or nothing) still
    // moves: it carries an empty shape and meets nothing itself.
    btRigidBody& body = *a.body;
    btCollisionShape* bodyShape = child == 0 ? static_cast<btCollisionShape*>(a.empty.get()) : a.compound.get();
    // A body of one simulated shape names it, as its contacts do.
    a.bodyProxy.shape = nullptr;
    for (PxShape* shape : a.shapes)
        if (child == 1 && shape->impl()->childIndex == 0)
        {
            a.bodyProxy.shape = shape;
            if (a.massAtOrigin && ToBt(shape->impl()->localPose) == btTransform::getIdentity())
                bodyShape = shape->impl()->bullet.get();
        }
    body.setCollisionShape(bodyShape);
    WriteMaterialWord(body, a.bodyProxy.shape);
    const bool kinematic = (a.bodyFlags & PxRigidBodyFlag::eKINEMATIC) != 0;
    body.setMassProps(kinematic ? 0 : a.mass, kinematic ? btVector3(0, 0, 0) : ToBt(a.inertia));
    body.setCollisionFlags(kinematic ? (body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT)
                                     : (body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT));
    body.setWorldTransform(a.BodyPose(pose));
    body.setInterpolationWorldTransform(a.BodyPose(pose));
    body.setLinearVelocity(ToBt(a.linearVelocity));
    body.setAngularVelocity(ToBt(a.angularVelocity));
    body.setDamping(a.linearDamping, a.angularDamping);
    if ((a.bodyFlags & PxRigidBodyFlag::eENABLE_CCD) != 0)
    {
        btVector3 centre;
        btScalar radius;
        bodyShape->getBoundingSphere(centre, radius);
        body.setCcdMotionThreshold(radius * 0.5f);
        body.setCcdSweptSphereRadius(radius * 0.5f);
    }
    else
        body.setCcdMotionThreshold(0);
    if (child == 0)
        world->addRigidBody(&body, btBroadphaseProxy::DefaultFilter, 0);
    else
        world->addRigidBody(&body);
    const bool noGravity = (actor.getActorFlags() & PxActorFlag::eDISABLE_GRAVITY) != 0;
    body.setFlags(noGravity ? (body.getFlags() | BT_DISABLE_WORLD_GRAVITY) : (body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY));
    body.setGravity(noGravity ? btVector3(0, 0, 0) : world->getGravity());
    if (kinematic)
        body.setActivationState(DISABLE_DEACTIVATION);
    else
        body.forceActivationState(a.sleeping ? ISLAND_SLEEPING : ACTIVE_TAG);
    a.bodyInWorld = true;
    Body record{&body, &actor, kinematic, false, false, -1};
    for (PxShape* shape : a.shapes)
    {
        record.simObjects = record.simObjects || shape->impl()->simObject;
        record.queryShapes = record.queryShapes || shape->impl()->queryObject;
    }
    a.bodySlot = static_cast<int>(bodies.size());
    bodies.push_back(record);
}

void RebuildActor(PxRigidActor& actor)
{
    PxScene* scene = actor.getScene();
    if (scene == nullptr)
        return;
    scene->impl()->RemoveActorObjects(actor);
    scene->impl()->AddActorObjects(actor);
}

void PxScene::Impl::WakeTouching(const PxRigidActor& actor, const PxShape* only)
{
    btDispatcher& dispatcher = *world->getDispatcher();
    for (int i = 0, n = dispatcher.getNumManifolds(); i < n; ++i)
    {
        const btPersistentManifold& m = *dispatcher.getManifoldByIndexInternal(i);
        for (int side = 0; side < 2; ++side)
        {
            const btCollisionObject* mine = side == 0 ? m.getBody0() : m.getBody1();
            const BulletProxy* proxy = static_cast<const BulletProxy*>(mine->getUserPointer());
            btRigidBody* other = btRigidBody::upcast(const_cast<btCollisionObject*>(side == 0 ? m.getBody1() : m.getBody0()));
            if (proxy == nullptr || proxy->actor != &actor || other == nullptr || other->isStaticOrKinematicObject())
                continue;
            for (int p = 0; p < m.getNumContacts(); ++p)
            {
                const btManifoldPoint& cp = m.getContactPoint(p);
                if (only == nullptr || ShapeOfPoint(mine, side == 0 ? cp.m_index0 : cp.m_index1) == only)
                {
                    other->activate(true);
                    break;
                }
            }
        }
    }
}

void PxScene::Impl::ForgetShape(PxShape& shape)
{
    for (auto it = touching.begin(); it != touching.end();)
    {
        if (it->first.a == &shape || it->first.b == &shape)
        {
            TouchState state = it->second;
            state.removedFlags |= it->first.a == &shape ? 1 : 2;
            removed.emplace_back(it->first, state);
            it = touching.erase(it);
        }
        else
            ++it;
    }
}

// --- Scene ------------------------------------------------------------------------

const PxSceneDesc& PxScene::getDescription() const
{
    return mImpl->desc;
}

PxScene* PxPhysics::createScene(const PxSceneDesc& desc)
{
    if (!desc.isValid())
    {
        mFoundation->report(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__,
                            "createScene: the description needs a CPU dispatcher and a filter shader");
        return nullptr;
    }
    PxScene* scene = new PxScene();
    scene->mImpl = new PxScene::Impl();
    PxScene::Impl& s = *scene->mImpl;
    s.physics = this;
    s.desc = desc;
    scene->mFlags = desc.flags;
    scene->mTaskManager.mDispatcher = desc.cpuDispatcher;
    // Pools past their size fall back to the heap, so a small start costs
    // nothing but spares the megabytes a scene would touch when made: each
    // unload that empties the scene makes a new one.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = kManifoldPoolSize;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = kAlgorithmPoolSize;
    s.configuration = std::make_unique<btDefaultCollisionConfiguration>(pools);
    s.dispatcher = std::make_unique<FilteringDispatcher>(s.configuration.get());
    s.broadphase = std::make_unique<btDbvtBroadphase>();
    s.solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    s.world = std::make_unique<btDiscreteDynamicsWorld>(s.dispatcher.get(), s.broadphase.get(), s.solver.get(),
                                                        s.configuration.get());
    s.world->setGravity(ToBt(desc.gravity));
    s.world->getSolverInfo().m_restitutionVelocityThreshold = desc.bounceThresholdVelocity;
    // A body sleeps once its energy has stayed under its threshold for the
    // wake counter's time. Bullet keeps that time in one global for every
    // world: the scenes the engine makes all ask the same, so it is written
    // only by a scene that asks another value.
    if (desc.wakeCounterResetValue > 0 && gDeactivationTime != desc.wakeCounterResetValue)
        gDeactivationTime = desc.wakeCounterResetValue;
    // Queries keep no manifolds between calls.
    btDefaultCollisionConstructionInfo queryPools;
    queryPools.m_defaultMaxPersistentManifoldPoolSize = 16;
    queryPools.m_defaultMaxCollisionAlgorithmPoolSize = 16;
    s.queryConfiguration = std::make_unique<btDefaultCollisionConfiguration>(queryPools);
    s.queryDispatcher = std::make_unique<btCollisionDispatcher>(s.queryConfiguration.get());
    s.queryPairs = std::make_unique<btNullPairCache>();
    s.queryBroadphase = std::make_unique<btDbvtBroadphase>(s.queryPairs.get());
    // A moved proxy only updates its tree; without this each move would
    // look for the pairs nothing here reads.
    s.queryBroadphase->m_deferedcollide = true;
    s.queryWorld = std::make_unique<btCollisionWorld>(s.queryDispatcher.get(), s.queryBroadphase.get(),
                                                      s.queryConfiguration.get());
    s.step.scene = scene;
    gContactAddedCallback = &CombineMaterials;
    return scene;
}

PxScene::~PxScene()
{
    delete mImpl;
}

void PxScene::release()
{
    fetchResults(true);
    for (PxActor* actor : std::vector<PxActor*>(mImpl->actors))
        removeActor(*actor, false);
    for (PxCloth* cloth : std::vector<PxCloth*>(mImpl->cloths))
        removeActor(*cloth, false);
    delete this;
}

void PxScene::setGravity(const PxVec3& g)
{
    mImpl->desc.gravity = g;
    mImpl->world->setGravity(ToBt(g));
    for (PxActor* actor : mImpl->actors)
        if (actor->getType() == PxActorType::eRIGID_DYNAMIC)
        {
            PxRigidActor::Impl& a = *static_cast<PxRigidActor*>(actor)->impl();
            if (a.bodyInWorld && (actor->getActorFlags() & PxActorFlag::eDISABLE_GRAVITY) == 0)
                a.body->setGravity(ToBt(g));
        }
}

PxVec3 PxScene::getGravity() const
{
    return mImpl->desc.gravity;
}

// Contacts approaching slower than this do not bounce.
void PxScene::setBounceThresholdVelocity(PxReal v)
{
    mImpl->desc.bounceThresholdVelocity = v;
    mImpl->world->getSolverInfo().m_restitutionVelocityThreshold = v;
}

PxReal PxScene::getBounceThresholdVelocity() const
{
    return mImpl->desc.bounceThresholdVelocity;
}

void PxScene::setSimulationEventCallback(PxSimulationEventCallback* callback)
{
    mImpl->desc.simulationEventCallback = callback;
}

PxSimulationEventCallback* PxScene::getSimulationEventCallback() const
{
    return mImpl->desc.simulationEventCallback;
}

void PxScene::addActor(PxActor& actor)
{
    if (actor.mScene != nullptr)
        return;
    actor.mScene = this;
    if (actor.getType() == PxActorType::eCLOTH)
    {
        mImpl->cloths.push_back(static_cast<PxCloth*>(&actor));
        return;
    }
    mImpl->actors.push_back(&actor);
    mImpl->AddActorObjects(static_cast<PxRigidActor&>(actor));
}

void PxScene::removeActor(PxActor& actor, bool wakeOnLostTouch)
{
    if (actor.mScene != this)
        return;
    if (actor.getType() == PxActorType::eCLOTH)
    {
        auto& cloths = mImpl->cloths;
        cloths.erase(std::remove(cloths.begin(), cloths.end(), &actor), cloths.end());
        actor.mScene = nullptr;
        return;
    }
    PxRigidActor& rigid = static_cast<PxRigidActor&>(actor);
    if (wakeOnLostTouch)
        mImpl->WakeTouching(rigid, nullptr);
    mImpl->RemoveActorObjects(rigid);
    for (PxShape* shape : rigid.impl()->shapes)
        mImpl->ForgetShape(*shape);
    auto& list = mImpl->actors;
    list.erase(std::remove(list.begin(), list.end(), &actor), list.end());
    actor.mScene = nullptr;
}

namespace
{
PxU32 SelectionBit(const PxActor& a)
{
    switch (a.getType())
    {
    case PxActorType::eRIGID_DYNAMIC: return PxActorTypeSelectionFlag::eRIGID_DYNAMIC;
    case PxActorType::eCLOTH: return PxActorTypeSelectionFlag::eCLOTH;
    default: return PxActorTypeSelectionFlag::eRIGID_STATIC;
    }
}
} // namespace

PxU32 PxScene::getNbActors(PxU32 types) const
{
    PxU32 n = 0;
    for (PxActor* a : mImpl->actors)
        n += (types & SelectionBit(*a)) != 0 ? 1 : 0;
    if ((types & PxActorTypeSelectionFlag::eCLOTH) != 0)
        n += static_cast<PxU32>(mImpl->cloths.size());
    return n;
}

PxU32 PxScene::getActors(PxU32 types, PxActor** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    PxU32 seen = 0, n = 0;
    auto offer = [&](PxActor* a) {
        if ((types & SelectionBit(*a)) != 0 && seen++ >= startIndex && n < bufferSize)
            buffer[n++] = a;
    };
    for (PxActor* a : mImpl->actors)
        offer(a);
    for (PxCloth* c : mImpl->cloths)
        offer(c);
    return n;
}

// --- Stepping ------------------------------------------------------------------------

void StepTask::run()
{
    PxScene::Impl& s = *scene->impl();
    for (const PxScene::Impl::Body& b : s.bodies)
    {
        // Kinematic targets are reached in one step.
        if (!b.kinematic)
            continue;
        PxRigidActor::Impl& a = *b.actor->impl();
        if (a.hasTarget)
        {
            a.body->setWorldTransform(a.BodyPose(ToBt(a.target)));
            a.body->getMotionState();
            a.hasTarget = false;
        }
    }
    s.world->stepSimulation(dt, 0, dt);
    for (PxCloth* cloth : s.cloths)
        cloth->step(dt, s.desc.gravity);
}

void StepTask::release()
{
    PxBaseTask* c = completion;
    completion = nullptr;
    done.store(true, std::memory_order_release);
    if (PxLightCpuTask* light = dynamic_cast<PxLightCpuTask*>(c))
        light->removeReference();
}

bool PxScene::simulate(PxReal dt, PxBaseTask* completion, void*, PxU32, bool)
{
    if (!(dt > 0))
    {
        mImpl->physics->getFoundation().report(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__,
                                               "simulate: the step must be longer than zero");
        return false;
    }
    if (mImpl->pending)
        return false;
    {
        // A query bringing the query world up to date reads the bodies: it
        // ends before the step moves them, and none starts while it runs.
        std::lock_guard<std::mutex> lock(mImpl->querySyncMutex);
        mImpl->pending = true;
    }
    const PxU32 materials = gMaterialEpoch.load(std::memory_order_relaxed);
    if (mImpl->materialEpoch != materials)
    {
        mImpl->materialEpoch = materials;
        for (PxActor* actor : mImpl->actors)
            mImpl->WriteMaterialWords(*static_cast<PxRigidActor*>(actor));
    }
    StepTask& step = mImpl->step;
    step.dt = dt;
    step.completion = completion;
    if (PxLightCpuTask* light = dynamic_cast<PxLightCpuTask*>(completion))
        light->addReference();
    step.done.store(false, std::memory_order_release);
    mTaskManager.submit(step);
    return true;
}

bool PxScene::checkResults(bool block)
{
    if (!mImpl->pending)
        return false;
    while (!mImpl->step.done.load(std::memory_order_acquire))
    {
        if (!block)
            return false;
        std::this_thread::yield();
    }
    return true;
}

bool PxScene::fetchResults(bool block)
{
    if (!checkResults(block))
        return false;
    mImpl->pending = false;
    ++mTimestamp;
    mImpl->SyncAfterStep();
    mImpl->DeliverReports();
    return true;
}

void PxScene::Impl::SyncAfterStep()
{
    for (Body& b : bodies)
    {
        // A sleeping body did not move. The actor's own pose is read from
        // the body while it is in the world, so it is not converted here.
        if (!b.body->isActive())
            continue;
        if (b.queryShapes && b.lagSlot < 0)
        {
            b.lagSlot = static_cast<int>(queryLagging.size());
            queryLagging.push_back(b.actor);
        }
        if (!b.simObjects)
            continue;
        // The simulation's own objects (triggers) follow at once.
        const btTransform pose = b.actor->impl()->ActorPose(b.body->getWorldTransform());
        for (PxShape* shape : b.actor->impl()->shapes)
        {
            PxShape::Impl& s = *shape->impl();
            if (s.simObject)
            {
                s.simObject->setWorldTransform(s.atOrigin ? pose : pose * ToBt(s.localPose));
                this->world->updateSingleAabb(s.simObject.get());
            }
        }
    }
    if (!queryLagging.empty())
        queryStale.store(true, std::memory_order_release);
}

void PxScene::Impl::MoveLaggingQueryObjects()
{
    std::lock_guard<std::mutex> lock(querySyncMutex);
    // Another query did it first; or a step is moving the bodies, and the
    // query sees the shapes where the last query left them.
    if (!queryStale.load(std::memory_order_relaxed) || pending)
        return;
    for (PxRigidActor* actor : queryLagging)
    {
        PxRigidActor::Impl& a = *actor->impl();
        bodies[a.bodySlot].lagSlot = -1;
        const btTransform pose = a.ActorPose(a.body->getWorldTransform());
        for (PxShape* shape : a.shapes)
        {
            PxShape::Impl& s = *shape->impl();
            if (!s.queryObject)
                continue;
            s.queryObject->setWorldTransform(s.atOrigin ? pose : pose * ToBt(s.localPose));
            queryWorld->updateSingleAabb(s.queryObject.get());
        }
    }
    queryLagging.clear();
    queryStale.store(false, std::memory_order_release);
}

namespace
{
btCollisionObject* SimObjectOf(PxShape& shape)
{
    PxShape::Impl& s = *shape.impl();
    if (s.simObject)
        return s.simObject.get();
    PxRigidActor* actor = shape.getActor();
    if (s.childIndex >= 0 && actor != nullptr && actor->impl()->bodyInWorld)
        return actor->impl()->body.get();
    return nullptr;
}

struct PairPoints : btCollisionWorld::ContactResultCallback
{
    PxShape* a;
    PxShape* b;
    btScalar limit;
    std::vector<PxContactPairPoint> points;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override
    {
        PxShape* s0 = ShapeOfPoint(w0->getCollisionObject(), index0);
        PxShape* s1 = ShapeOfPoint(w1->getCollisionObject(), index1);
        if (cp.getDistance() > limit || !((s0 == a && s1 == b) || (s0 == b && s1 == a)))
            return 0;
        const bool flip = s0 != a;
        PxContactPairPoint point;
        point.position = ToPx(flip ? cp.m_positionWorldOnA : cp.m_positionWorldOnB);
        point.normal = ToPx(flip ? -cp.m_normalWorldOnB : cp.m_normalWorldOnB);
        point.separation = cp.getDistance();
        points.push_back(point);
        return 0;
    }
};
} // namespace

std::optional<TouchState> PxScene::Impl::RecheckTouch(const TouchKey& key, const TouchState& state)
{
    btCollisionObject* oa = SimObjectOf(*key.a);
    btCollisionObject* ob = SimObjectOf(*key.b);
    if (oa == nullptr || ob == nullptr)
        return std::nullopt;
    // A pair the shader lets go of since is apart whatever its shapes do.
    PxPairFlags flags = 0;
    if ((RunShader(*key.a->getActor()->getScene(), *key.a, *key.b, flags) &
         (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS)) != 0)
        return std::nullopt;
    PairPoints pair;
    pair.a = key.a;
    pair.b = key.b;
    pair.limit = key.a->getContactOffset() + key.b->getContactOffset();
    // Bullet's own pass keeps box pairs only while they overlap; the touch
    // lasts out to the contact offsets.
    pair.m_closestDistanceThreshold = pair.limit;
    world->contactPairTest(oa, ob, pair);
    if (pair.points.empty())
        return std::nullopt;
    TouchState again = state;
    again.points = std::move(pair.points);
    return again;
}

// The shape pairs whose manifolds touch this step and ask for a report, with
// their points.
void PxScene::Impl::CollectTouches(std::map<TouchKey, TouchState>& now)
{
    // The last pair a manifold point named and what the shader said of it:
    // a manifold's points nearly always name one pair.
    TouchKey lastKey{nullptr, nullptr};
    bool lastReported = false;
    // The manifolds are reached through their broadphase pairs, so that a
    // pair whose decision says it reports nothing is passed over unopened.
    btBroadphasePairArray& pairs = broadphase->getOverlappingPairCache()->getOverlappingPairArray();
    btManifoldArray manifolds;
    for (int i = 0, n = pairs.size(); i < n; ++i)
    {
        btBroadphasePair& pair = pairs[i];
        if (pair.m_algorithm == nullptr || PairReportsNothing(pair))
            continue;
        manifolds.resize(0);
        pair.m_algorithm->getAllContactManifolds(manifolds);
        for (int j = 0; j < manifolds.size(); ++j)
            CollectManifold(*manifolds[j], now, lastKey, lastReported);
    }
}

// The touching points of one manifold, by shape pair.
void PxScene::Impl::CollectManifold(btPersistentManifold& manifold, std::map<TouchKey, TouchState>& now,
                                    TouchKey& lastKey, bool& lastReported)
{
    const PxU32 kNotify = kNotifyTouch;
    btPersistentManifold* m = &manifold;
    {
        // Two objects of one shape each: every point names the same pair, so
        // a pair that asks for no report is passed over whole.
        const BulletProxy* q0 = static_cast<const BulletProxy*>(m->getBody0()->getUserPointer());
        const BulletProxy* q1 = static_cast<const BulletProxy*>(m->getBody1()->getUserPointer());
        if (m->getNumContacts() > 0 && q0 != nullptr && q1 != nullptr && q0->shape != nullptr &&
            q1->shape != nullptr && q0->shape != q1->shape)
        {
            PxShape* s0 = q0->shape;
            PxShape* s1 = q1->shape;
            const bool t0 = IsTrigger(*s0), t1 = IsTrigger(*s1);
            const bool swap = (t1 && !t0) || (t0 == t1 && s1 < s0);
            const TouchKey key{swap ? s1 : s0, swap ? s0 : s1};
            if ((key.a != lastKey.a || key.b != lastKey.b) && now.find(key) == now.end())
            {
                PxPairFlags flags = 0;
                const bool kept = (RunShader(*SceneOfObject(m->getBody0()), *key.a, *key.b, flags) &
                                   (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS)) == 0;
                lastKey = key;
                lastReported = kept && (flags & kNotify) != 0;
            }
            if (key.a == lastKey.a && key.b == lastKey.b && !lastReported)
                return;
        }
        for (int p = 0; p < m->getNumContacts(); ++p)
        {
            const btManifoldPoint& cp = m->getContactPoint(p);
            PxShape* s0 = ShapeOfPoint(m->getBody0(), cp.m_index0);
            PxShape* s1 = ShapeOfPoint(m->getBody1(), cp.m_index1);
            if (s0 == nullptr || s1 == nullptr || s0 == s1)
                continue;
            if (cp.getDistance() > s0->getContactOffset() + s1->getContactOffset())
                continue;
            // A trigger pair names the trigger first; other pairs keep one
            // order across steps whatever order Bullet lists them in.
            const bool t0 = IsTrigger(*s0), t1 = IsTrigger(*s1);
            const bool swap = (t1 && !t0) || (t0 == t1 && s1 < s0);
            const TouchKey key{swap ? s1 : s0, swap ? s0 : s1};
            if (key.a == lastKey.a && key.b == lastKey.b && !lastReported)
                continue;
            auto it = now.find(key);
            if (it == now.end())
            {
                TouchState state{key.a->getActor(), key.b->getActor(), 0, IsTrigger(*key.a), {}};
                const bool kept = (RunShader(*SceneOfObject(m->getBody0()), *key.a, *key.b, state.pairFlags) &
                                   (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS)) == 0;
                lastKey = key;
                // A pair that asks for no report needs no tracking.
                lastReported = kept && (state.pairFlags & kNotify) != 0;
                if (!lastReported)
                    continue;
                it = now.emplace(key, std::move(state)).first;
            }
            lastKey = key;
            lastReported = true;
            if ((it->second.pairFlags & PxPairFlag::eNOTIFY_CONTACT_POINTS) == 0)
                continue;
            PxContactPairPoint point;
            const btVector3 normal = swap ? -cp.m_normalWorldOnB : cp.m_normalWorldOnB;
            point.position = ToPx(swap ? cp.m_positionWorldOnA : cp.m_positionWorldOnB);
            point.normal = ToPx(normal);
            point.separation = cp.getDistance();
            point.impulse = ToPx(normal * cp.m_appliedImpulse);
            point.internalFaceIndex0 = static_cast<PxU32>(swap ? cp.m_index1 : cp.m_index0);
            point.internalFaceIndex1 = static_cast<PxU32>(swap ? cp.m_index0 : cp.m_index1);
            it->second.points.push_back(point);
        }
    }
}

// The touching shape pairs of the step, compared with those of the step
// before: touch found, persists and lost, and the contact points.
void PxScene::Impl::DeliverReports()
{
    std::map<TouchKey, TouchState> now;
    CollectTouches(now);

    // Bullet may drop a rolling contact's manifold points for one step; a pair
    // that touched is lost only when the two shapes are really apart.
    for (const auto& [key, state] : touching)
        if (now.find(key) == now.end())
            if (std::optional<TouchState> still = RecheckTouch(key, state))
                now.emplace(key, std::move(*still));

    PxSimulationEventCallback* callback = desc.simulationEventCallback;
    std::vector<PxTriggerPair> triggers;
    auto report = [&](const TouchKey& key, const TouchState& state, PxU16 event, PxU16 removedFlags) {
        if ((state.pairFlags & event) == 0 || callback == nullptr)
            return;
        if (state.trigger)
        {
            PxTriggerPair pair;
            pair.triggerShape = key.a;
            pair.triggerActor = state.actorA;
            pair.otherShape = key.b;
            pair.otherActor = state.actorB;
            pair.status = static_cast<PxPairFlag::Enum>(event);
            pair.flags = static_cast<PxU8>(removedFlags);
            if (event != PxPairFlag::eNOTIFY_TOUCH_PERSISTS)
                triggers.push_back(pair);
            return;
        }
        PxContactPairHeader header;
        header.actors[0] = state.actorA;
        header.actors[1] = state.actorB;
        PxContactPair pair;
        pair.shapes[0] = key.a;
        pair.shapes[1] = key.b;
        pair.events = event;
        pair.flags = static_cast<PxU16>(removedFlags | PxContactPairFlag::eINTERNAL_HAS_IMPULSES);
        if ((state.pairFlags & PxPairFlag::eNOTIFY_CONTACT_POINTS) != 0 && event != PxPairFlag::eNOTIFY_TOUCH_LOST)
        {
            pair.points = state.points.data();
            pair.contactCount = static_cast<PxU32>(state.points.size());
        }
        if (removedFlags != 0)
            header.flags = static_cast<PxU16>(((removedFlags & 1) != 0 ? PxContactPairHeaderFlag::eREMOVED_ACTOR_0 : 0) |
                                              ((removedFlags & 2) != 0 ? PxContactPairHeaderFlag::eREMOVED_ACTOR_1 : 0));
        callback->onContact(header, &pair, 1);
    };

    // Pairs whose shape went away first: the shapes are gone, only the keys remain.
    std::vector<std::pair<TouchKey, TouchState>> gone;
    gone.swap(removed);
    for (const auto& [key, state] : gone)
    {
        // Shape pointers of removed pairs are keys only; the actors may be gone too.
        TouchState cut = state;
        cut.actorA = nullptr;
        cut.actorB = nullptr;
        cut.points.clear();
        report(key, cut, PxPairFlag::eNOTIFY_TOUCH_LOST, cut.removedFlags);
    }
    for (const auto& [key, state] : touching)
        if (now.find(key) == now.end())
        {
            TouchState lost = state;
            lost.points.clear();
            report(key, lost, PxPairFlag::eNOTIFY_TOUCH_LOST, 0);
        }
    for (const auto& [key, state] : now)
    {
        const bool was = touching.find(key) != touching.end();
        if (!was)
            report(key, state, PxPairFlag::eNOTIFY_TOUCH_FOUND, 0);
        else
            report(key, state, PxPairFlag::eNOTIFY_TOUCH_PERSISTS, 0);
    }
    touching.swap(now);
    if (!triggers.empty() && callback != nullptr)
        callback->onTrigger(triggers.data(), static_cast<PxU32>(triggers.size()));
}

PxU32 PxContactPair::extractContacts(PxContactPairPoint* buffer, PxU32 bufferSize) const
{
    const PxU32 n = std::min(bufferSize, contactCount);
    for (PxU32 i = 0; i < n; ++i)
        buffer[i] = points[i];
    return n;
}
} // namespace physx
