/*
 * Owns the Box2D world and drives it from the player loop. FixedUpdate runs effectors, saves pose
 * history, steps the world, copies body poses to the transforms and then sends the collected
 * messages; Interpolate later turns those poses into one for the current frame. Rigidbodies sit in
 * lists by transform depth, and m_Dirty asks the next fixed step to rebuild the list of
 * interpolated bodies from them. The rest keeps the ignored collider pairs and turns contact
 * records into Collision2D script objects.
 */
#include "Runtime/physics/Physics2DManager.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "core/log/Assert.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/physics/Effector2D.h"
#include "Runtime/physics/Physics2DSettings.h"
#include "Runtime/physics/Rigidbody2D.h"

#include <box2d/box2d.h>
#include <cmath>
#include <cstring>

namespace
{
struct Physics2DWorld
{
    b2World* world = nullptr;
    b2Body* ground = nullptr;
    CollisionListener2D* listener = nullptr;
    ContactFilter2D* filter = nullptr;
};

Physics2DWorld* gWorld = nullptr;
Physics2DManager* gManager = nullptr;

void MassResetHook(b2Body* body)
{
    // The user data of a body is its Rigidbody2D. The ground body is made from a default
    // b2BodyDef, whose user data is zero, so it is skipped here.
    if (Rigidbody2D* rigidbody = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer))
        rigidbody->ApplyMassRule();
}

void BuildWorld(const Vector2f& gravity)
{
    gWorld->world = new b2World(b2Vec2(gravity.x, gravity.y));
    // Forces are cleared after the messages of the step, so that a force
    // added from a callback never acts.
    gWorld->world->SetAutoClearForces(false);
    gWorld->world->SetContactListener(gWorld->listener);
    gWorld->world->SetContactFilter(gWorld->filter);
    b2BodyDef def;
    gWorld->ground = gWorld->world->CreateBody(&def);
}

void TearDownWorld()
{
    if (gWorld->world == nullptr)
        return;
    gWorld->world->DestroyBody(gWorld->ground);
    delete gWorld->world;
    gWorld->world = nullptr;
    gWorld->ground = nullptr;
}

bool IsFinite(float v)
{
    return std::isfinite(v);
}

// Rz(angle) applied on the left of q: the z angle becomes bodyAngle, any tilt
// about x and y stays.
Quaternionf RotationWithZAngle(const Quaternionf& world, float bodyAngle)
{
    // q and -q are the same rotation; taking the one with w >= 0 keeps theta within -pi to pi.
    // Example: a z turn of 30 degrees and a bodyAngle of 90 give a half angle of 30, so rz turns
    // by 60 and the result stands at 90.
    Quaternionf q = world.w < 0.0f ? -world : world;
    const float theta = 2.0f * std::atan2(q.z, q.w);
    const float half = 0.5f * (bodyAngle - theta);
    const Quaternionf rz(0.0f, 0.0f, std::sin(half), std::cos(half));
    return rz * q;
}

// Copies a simulated pose to the transform. Only x, y and the z angle come from Box2D; world z and
// tilt are read from the transform first, so they survive the write. m_NextPose becomes the end
// point for interpolation, and m_CurrentPose records what the transform now holds.
void WritePose(Rigidbody2D& rigidbody, const Vector2f& position, float angle)
{
    Transform& transform = rigidbody.GetTransform();
    Vector3f worldPosition;
    Quaternionf worldRotation;
    transform.GetPositionAndRotation(worldPosition, worldRotation);
    const Vector3f newPosition(position.x, position.y, worldPosition.z);
    const Quaternionf newRotation = RotationWithZAngle(worldRotation, angle);
    rigidbody.m_Writing = true;
    transform.SetPositionAndRotation(newPosition, newRotation);
    rigidbody.m_Writing = false;
    rigidbody.m_NextPose.position = newPosition;
    rigidbody.m_NextPose.rotation = newRotation;
    rigidbody.m_CurrentPose = rigidbody.m_NextPose;
}

int TransformDepth(Transform* transform)
{
    int depth = 0;
    for (Transform* t = transform ? transform->GetParent() : nullptr; t != nullptr; t = t->GetParent())
        ++depth;
    return depth;
}

template <class T> T* Owner(Physics2DListNode* node)
{
    return static_cast<T*>(node->owner);
}

// Writing a pose back is a chain of cache misses (the rigidbody, its body,
// its game object, its component list, its transform and the change walk's
// list). While one is written the next ones' are asked for, each stage
// reading only what the stage before asked for one body earlier. Only live
// objects are read: nothing ran since the list was last intact.
constexpr int kWriteBackAhead = 6;

// node is the body after the one being written, so k = 0 is one ahead and k = 5 is six ahead. As
// the walk advances, a body drops from k = 5 to 0: first its game object pointer and next pose are
// fetched, at 4 its Box2D body and component list, at 3 the list's data, and from 2 to 0 the
// stages of the change walk.
void PrefetchWriteBacks(Physics2DListNode* node, const Physics2DListNode* head)
{
    for (int k = 0; k < kWriteBackAhead && node != head; ++k, node = node->next)
    {
        const Rigidbody2D* rigidbody = Owner<Rigidbody2D>(node);
        if (k == kWriteBackAhead - 1)
        {
            __builtin_prefetch(rigidbody->GetGameObjectPtrAddress());
            __builtin_prefetch(&rigidbody->m_NextPose, 1);
            __builtin_prefetch(node->next);
            continue;
        }
        const Velto::GameObject* go = rigidbody->GetGameObjectPtr();
        if (go == nullptr)
            continue;
        if (k == kWriteBackAhead - 2)
        {
            if (const b2Body* body = rigidbody->GetBody())
                __builtin_prefetch(body);
            __builtin_prefetch(go->GetComponentListAddress());
        }
        else if (k == kWriteBackAhead - 3)
            __builtin_prefetch(go->GetComponentContainer().data());
        else if (const Transform* transform = go->GetTransformPtr())
            transform->PrefetchChangeWalk(2 - k);
    }
}
} // namespace

// ---- World -------------------------------------------------------------------------------------

b2World* GetWorld2D()
{
    return gWorld ? gWorld->world : nullptr;
}

b2Body* GetGroundBody2D()
{
    return gWorld ? gWorld->ground : nullptr;
}

Physics2DManager* GetPhysics2DManager()
{
    return gManager;
}

CollisionListener2D* GetCollisionListener2D()
{
    return gWorld ? gWorld->listener : nullptr;
}

void CreatePhysics2DWorld()
{
    if (gWorld != nullptr)
        return;
    gWorld = new Physics2DWorld();
    gWorld->listener = new CollisionListener2D();
    gWorld->filter = new ContactFilter2D();
    BuildWorld(Vector2f(0.0f, -9.81f));
    b2_massResetCallback = &MassResetHook;
}

void DestroyPhysics2DWorld()
{
    if (gWorld == nullptr)
        return;
    // The world goes first: destroying bodies ends their contacts, and Box2D reports that to the
    // listener. The mass hook is cleared and the listener and filter are deleted only afterwards.
    TearDownWorld();
    b2_massResetCallback = nullptr;
    delete gWorld->listener;
    delete gWorld->filter;
    delete gWorld;
    gWorld = nullptr;
}

// Deletes the world and its ground body and builds new ones, so pointers from GetWorld2D and
// GetGroundBody2D must not be kept across this call. The ground counts as a body, hence the test
// for more than 1; fixtures or joints on it also keep the old world.
void ResetEmptyWorld()
{
    if (gWorld == nullptr || gWorld->world == nullptr)
        return;
    b2World& world = *gWorld->world;
    if (world.GetBodyCount() > 1 || world.GetJointCount() != 0 || gWorld->ground->GetFixtureList() != nullptr ||
        gWorld->ground->GetJointList() != nullptr)
        return;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    const Vector2f gravity = settings ? settings->m_Gravity : Vector2f(0.0f, -9.81f);
    TearDownWorld();
    BuildWorld(gravity);
}

void CreatePhysics2DManager()
{
    if (gManager != nullptr)
        return;
    gManager = new Physics2DManager();
    // If another world is already registered, this manager exists but is not published.
    // DestroyPhysics2DManager makes the matching test and clears the services only when the
    // registered world is this manager.
    if (Service<IPhysics2DWorld>::Get() != nullptr)
        return;
    Service<IPhysics2D>::Set(gManager);
    Service<IPhysics2DWorld>::Set(gManager);
}

void DestroyPhysics2DManager()
{
    if (gManager == nullptr)
        return;
    if (Service<IPhysics2DWorld>::Get() == gManager)
    {
        Service<IPhysics2D>::Set(nullptr);
        Service<IPhysics2DWorld>::Set(nullptr);
    }
    delete gManager;
    gManager = nullptr;
}

// ---- Manager -----------------------------------------------------------------------------------

Physics2DManager::Physics2DManager()
{
    // The table reserves one key for empty slots and one for erased ones. A null pair and a pair
    // of all-one addresses match no real collider, and SetIgnoreCollision turns nulls away before
    // they could become a key.
    m_IgnoredPairs.set_empty_key(ColliderPair2D{nullptr, nullptr});
    m_IgnoredPairs.set_deleted_key(
        ColliderPair2D{reinterpret_cast<Collider2D*>(~uintptr_t(0)), reinterpret_cast<Collider2D*>(~uintptr_t(0))});
    for (Physics2DListNode& head : m_Buckets)
        head.MakeHead();
    m_Interpolated.MakeHead();
    m_Effectors.MakeHead();
    // Collects the concrete collider classes, whose transform messages are switched off while
    // poses are written. The four built-in ones below stand in when the registry yields none.
    const int count = GetClassCallbackCount();
    for (int id = 0; id < count; ++id)
    {
        const ClassRecord* record = GetClassRecord(id);
        if (record != nullptr && !record->isAbstract && IsDerivedFrom(id, kClassCollider2D))
            m_ColliderClassIDs.push_back(id);
    }
    if (m_ColliderClassIDs.empty())
    {
        for (ClassID id : {kClassBoxCollider2D, kClassCircleCollider2D, kClassEdgeCollider2D, kClassPolygonCollider2D})
            m_ColliderClassIDs.push_back(id);
    }
}

Physics2DManager::~Physics2DManager()
{
    // Leave every link empty: components may outlive the manager.
    for (Physics2DListNode& head : m_Buckets)
        while (!head.IsEmptyHead())
            head.next->Unlink();
    while (!m_Interpolated.IsEmptyHead())
        m_Interpolated.next->Unlink();
    while (!m_Effectors.IsEmptyHead())
        m_Effectors.next->Unlink();
}

// Files the body under its present transform depth, so that walking the buckets in order reaches
// parents before children. Depths beyond the last bucket share it, in order of registration.
// Unlinking first means that registering again moves the body instead of linking it twice.
void Physics2DManager::RegisterRigidbody(Rigidbody2D& body)
{
    int depth = TransformDepth(body.GetTransformPtr());
    if (depth > kPhysics2DDepthBucketCount - 1)
        depth = kPhysics2DDepthBucketCount - 1;
    body.m_BucketNode.owner = &body;
    body.m_BucketNode.Unlink();
    m_Buckets[depth].Append(body.m_BucketNode);
    m_Dirty = true;
}

// The interpolation node is unlinked at once instead of waiting for the rebuild, because
// Interpolate may run before the next fixed step and would otherwise still reach this body.
void Physics2DManager::UnregisterRigidbody(Rigidbody2D& body)
{
    body.m_BucketNode.Unlink();
    if (body.m_InterpolationNode.IsLinked())
    {
        body.m_InterpolationNode.Unlink();
        --m_InterpolationCount;
    }
    m_Dirty = true;
}

void Physics2DManager::RegisterEffector(Effector2D& effector)
{
    effector.m_ManagerNode.owner = &effector;
    m_Effectors.Append(effector.m_ManagerNode);
}

void Physics2DManager::UnregisterEffector(Effector2D& effector)
{
    effector.m_ManagerNode.Unlink();
}

void Physics2DManager::SetTransformMessagesEnabled(bool enabled)
{
    if (HasMessageHandlerRegistry() && kOnTransformChanged.messageID >= 0)
    {
        MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
        for (int id : m_ColliderClassIDs)
            registry.SetBit(id, kOnTransformChanged.messageID, enabled);
    }
    m_TransformMessagesEnabled = enabled;
}

void Physics2DManager::FixedUpdate()
{
    b2World* world = GetWorld2D();
    const GameClock clock = GetGameClock();
    const float dt = clock.fixedDeltaTime;
    if (world == nullptr || !(dt > 0.0f))
        return;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    const int velocityIterations = settings ? settings->m_VelocityIterations : 8;
    const int positionIterations = settings ? settings->m_PositionIterations : 3;
    if (settings != nullptr)
        settings->ApplySolverSettings();

    // 1. Effectors with touching contacts act before the step.
    for (Physics2DListNode* node = m_Effectors.next; node != &m_Effectors;)
    {
        // next is read before the call, so the walk can go on even if the effector unlinks itself
        // in its FixedUpdate.
        Physics2DListNode* next = node->next;
        Effector2D* effector = Owner<Effector2D>(node);
        if (!effector->GetContacts().empty())
            effector->FixedUpdate(dt);
        node = next;
    }

    // 2. Pose history of the interpolated bodies.
    for (Physics2DListNode* node = m_Interpolated.next; node != &m_Interpolated; node = node->next)
    {
        Rigidbody2D* rigidbody = Owner<Rigidbody2D>(node);
        b2Body* body = rigidbody->GetBody();
        if (body == nullptr || !body->IsEnabled())
            continue;
        if (rigidbody->m_Interpolate != kInterpolateNone2D)
        {
            // Before the step m_NextPose still holds the last written result, so it becomes the
            // start of the new interval; WritePose fills in the end after the step. Interpolate
            // skips a body until m_HistoryValid is set here.
            rigidbody->m_PreviousPose = rigidbody->m_NextPose;
            rigidbody->m_HistoryValid = true;
        }
        else
            rigidbody->m_HistoryValid = false;
    }

    // 3. The step; contacts begin, persist and end inside it.
    world->Step(dt, velocityIterations, positionIterations);

    // 4-7. Poses back to the transforms, parents first, without the colliders
    // rebuilding for the moves the simulation made.
    SetTransformMessagesEnabled(false);
    // Registering or unregistering a body sets m_Dirty. The interpolation list is then emptied and
    // filled again during the bucket walk, which leaves it in the same depth order for
    // Interpolate.
    const bool dirty = m_Dirty;
    if (dirty)
    {
        while (!m_Interpolated.IsEmptyHead())
            m_Interpolated.next->Unlink();
        m_InterpolationCount = 0;
    }
    // Setting a parent's world pose moves its children along, so a child written before its parent
    // would be carried off the pose of its own body.
    for (Physics2DListNode& head : m_Buckets)
    {
        for (Physics2DListNode* node = head.next; node != &head;)
        {
            Physics2DListNode* next = node->next;
            Rigidbody2D* rigidbody = Owner<Rigidbody2D>(node);
            node = next;
            PrefetchWriteBacks(next, &head);
            b2Body* body = rigidbody->GetBody();
            if (body == nullptr || !body->IsEnabled())
                continue;
            rigidbody->FinishRotationMove();
            // Done before the sleep test, so a sleeping body still gets its place in the list and
            // can be interpolated once it wakes.
            if (dirty && rigidbody->m_Interpolate != kInterpolateNone2D)
            {
                rigidbody->m_InterpolationNode.owner = rigidbody;
                m_Interpolated.Append(rigidbody->m_InterpolationNode);
                ++m_InterpolationCount;
            }
            if (!body->IsAwake())
                continue;
            b2Vec2 position = body->GetPosition();
            float angle = body->GetAngle();
            // A NaN or infinite pose would spread to the transform and its children. The body is
            // put back at the origin without velocity, and that pose is the one written.
            if (!IsFinite(position.x) || !IsFinite(position.y) || !IsFinite(angle))
            {
                body->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
                body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
                if (!body->IsFixedRotation())
                    body->SetAngularVelocity(0.0f);
                position = b2Vec2(0.0f, 0.0f);
                angle = 0.0f;
            }
            WritePose(*rigidbody, Vector2f(position.x, position.y), angle);
        }
    }
    m_Dirty = false;
    SetTransformMessagesEnabled(true);

    // 8. Messages, with destruction deferred until they are all sent.
    const int forbidden = IsImmediateDestroyForbidden();
    SetImmediateDestroyForbidden(1);
    if (CollisionListener2D* listener = GetCollisionListener2D())
        listener->DispatchMessages();
    // The world is asked for again because message handlers have run since the step. Automatic
    // clearing is off, so without this call forces would pile up from step to step.
    if (GetWorld2D() != nullptr)
        GetWorld2D()->ClearForces();
    SetImmediateDestroyForbidden(forbidden);
}

void Physics2DManager::Interpolate()
{
    if (m_Interpolated.IsEmptyHead())
        return;
    const GameClock clock = GetGameClock();
    if (!(clock.fixedDeltaTime > 0.0f))
        return;
    SetTransformMessagesEnabled(false);
    MessageHandlerRegistry* registry = HasMessageHandlerRegistry() ? &GetMessageHandlerRegistry() : nullptr;
    // Rigidbodies are muted as well here: these poses are values for display between steps and
    // must not be taken as moves of the bodies.
    if (registry != nullptr)
        registry->SetBit(kClassRigidbody2D, kOnTransformChanged.messageID, false);

    // e is the time since the last fixed step and k its share of a step. With a step of 0.02,
    // fixedTime 1.00 and curTime 1.015, e is 0.015 and k is 0.75. k stops at 1 when the frame runs
    // further ahead, while extrapolation uses e itself.
    const float e = static_cast<float>(clock.curTime) - static_cast<float>(clock.fixedTime);
    const float d = clock.fixedDeltaTime;
    float k = d > 0.0f ? e / d : 1.0f;
    if (k > 1.0f)
        k = 1.0f;
    if (!(k >= 0.0f))
        k = 0.0f;

    for (Physics2DListNode* node = m_Interpolated.next; node != &m_Interpolated; node = node->next)
    {
        Rigidbody2D* rigidbody = Owner<Rigidbody2D>(node);
        b2Body* body = rigidbody->GetBody();
        if (body == nullptr || !body->IsEnabled() || rigidbody->m_Interpolate == kInterpolateNone2D ||
            !rigidbody->m_HistoryValid || !body->IsAwake())
            continue;
        Transform& transform = rigidbody->GetTransform();
        const float z = transform.GetPosition().z;
        Vector3f position;
        Quaternionf rotation;
        const Pose2D& previous = rigidbody->m_PreviousPose;
        const Pose2D& next = rigidbody->m_NextPose;
        if (rigidbody->m_Interpolate == kInterpolate2D)
        {
            // With k = 0.75, previous x 2 and next x 4, the transform is put at 3.5, so it trails
            // the simulation by up to one step.
            position = next.position * k + previous.position * (1.0f - k);
            rotation = Slerp(previous.rotation, next.rotation, k);
        }
        else
        {
            // The other mode runs ahead of the simulation: at x 4 with velocity 10 and e 0.015 the
            // transform is put at 4.15. The turn comes from Box2D's angular velocity in radians
            // per second, halved for the quaternion, and is applied about world z.
            const b2Vec2 velocity = body->GetLinearVelocity();
            position = Vector3f(next.position.x + e * velocity.x, next.position.y + e * velocity.y, 0.0f);
            const float angularDegrees = rigidbody->GetAngularVelocity();
            rotation = next.rotation;
            if (std::fabs(angularDegrees) > 1e-6f)
            {
                const float half = 0.5f * body->GetAngularVelocity() * e;
                const Quaternionf r(0.0f, 0.0f, std::sin(half), std::cos(half));
                if (Magnitude(r) >= 1e-5f)
                    rotation = r * next.rotation;
            }
        }
        position.z = z;
        rigidbody->m_Writing = true;
        transform.SetPositionAndRotation(position, rotation);
        rigidbody->m_CurrentPose.position = position;
        rigidbody->m_CurrentPose.rotation = rotation;
        rigidbody->m_Writing = false;
    }

    if (registry != nullptr)
        registry->SetBit(kClassRigidbody2D, kOnTransformChanged.messageID, true);
    SetTransformMessagesEnabled(true);
}

// ---- Ignored pairs -----------------------------------------------------------------------------

void Physics2DManager::SetIgnoreCollision(Collider2D* a, Collider2D* b, bool ignore)
{
    if (a == nullptr || b == nullptr || a == b)
        return;
    const ColliderPair2D key = MakeColliderPair2D(a, b);
    if (ignore)
        m_IgnoredPairs[key] = 1;
    else
        m_IgnoredPairs.erase(key);
    // A pair that was never ignored is refiltered as well: the contact filter
    // answers the same, so existing contacts simply stay.
    a->RefilterFixtures();
    b->RefilterFixtures();
}

bool Physics2DManager::GetIgnoreCollision(const Collider2D* a, const Collider2D* b) const
{
    if (a == nullptr || b == nullptr || a == b || m_IgnoredPairs.empty())
        return false;
    const ColliderPair2D key = MakeColliderPair2D(const_cast<Collider2D*>(a), const_cast<Collider2D*>(b));
    return m_IgnoredPairs.find(key) != m_IgnoredPairs.end();
}

void Physics2DManager::RemoveIgnoredPairs(const Collider2D& collider)
{
    // A pair is dropped when the collider is on either side; otherwise a later collider allocated
    // at the same address would inherit it. Erasing during the walk relies on the table only
    // marking the slot, which leaves the iterator usable.
    for (auto it = m_IgnoredPairs.begin(); it != m_IgnoredPairs.end(); ++it)
    {
        if (it->first.first == &collider || it->first.second == &collider)
            m_IgnoredPairs.erase(it);
    }
}

// ---- Collision2D for scripts -------------------------------------------------------------------

namespace
{
// Copied byte for byte into the elements of a managed array, so order and size must match the
// managed struct: two vectors of 8 bytes and two references of 8 bytes make 32.
struct ManagedContactPoint2D
{
    Vector2f point;
    Vector2f normal;
    ScriptingObjectPtr collider;
    ScriptingObjectPtr ownCollider;
};
static_assert(sizeof(ManagedContactPoint2D) == 32, "managed ContactPoint2D layout");

template <class T> void WriteField(ScriptingObjectPtr object, ScriptingFieldPtr field, const T& value)
{
    std::memcpy(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field), &value, sizeof value);
}
} // namespace

// Builds the object from the receiver's point of view. Returns null when the classes or a field
// are not found, or when the managed element size differs from the struct above; these checks come
// before anything is allocated.
ScriptingObjectPtr Physics2DManager::CreateCollision2D(const ContactRecord2D& record)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common == nullptr || common->collision2D == nullptr || common->contactPoint2D == nullptr)
        return nullptr;
    ScriptingClassPtr klass = common->collision2D;
    ScriptingFieldPtr rigidbodyField = ScriptingClassGetFieldByName(klass, "m_Rigidbody");
    ScriptingFieldPtr colliderField = ScriptingClassGetFieldByName(klass, "m_Collider");
    ScriptingFieldPtr contactsField = ScriptingClassGetFieldByName(klass, "m_Contacts");
    ScriptingFieldPtr velocityField = ScriptingClassGetFieldByName(klass, "m_RelativeVelocity");
    ScriptingFieldPtr enabledField = ScriptingClassGetFieldByName(klass, "m_Enabled");
    if (rigidbodyField == nullptr || colliderField == nullptr || contactsField == nullptr || velocityField == nullptr ||
        enabledField == nullptr ||
        ScriptingClassGetElementSize(common->contactPoint2D) != static_cast<int>(sizeof(ManagedContactPoint2D)))
        return nullptr;

    // With reverse set the receiver is on the A side and sees B.
    const bool reverse = record.reverse != 0;
    Rigidbody2D* rigidbody = reverse ? record.rigidbodyB : record.rigidbodyA;
    Collider2D* collider = reverse ? record.colliderB : record.colliderA;
    Collider2D* other = reverse ? record.colliderA : record.colliderB;
    // The stored normal and velocity fit a receiver on the B side. For a receiver on the A side
    // both are negated, so a normal of (0, 1) becomes (0, -1).
    const float sign = reverse ? -1.0f : 1.0f;

    ScriptingObjectPtr collision = NewScriptingObject(klass);
    if (collision == nullptr)
        return nullptr;
    WriteField(collision, rigidbodyField, GetOrCreateScriptingObject(rigidbody));
    ScriptingObjectPtr managedCollider = GetOrCreateScriptingObject(collider);
    ScriptingObjectPtr managedOther = GetOrCreateScriptingObject(other);
    WriteField(collision, colliderField, managedCollider);
    const int count = record.pointCount > 2 ? 2 : static_cast<int>(record.pointCount);
    ScriptingArrayPtr contacts =
        NewScriptingArray(common->contactPoint2D, static_cast<int>(sizeof(ManagedContactPoint2D)), count);
    for (int i = 0; i < count; ++i)
    {
        ManagedContactPoint2D point;
        point.point = record.points[i];
        point.normal = Vector2f(record.normal.x * sign, record.normal.y * sign);
        point.collider = managedCollider;
        point.ownCollider = managedOther;
        std::memcpy(GetScriptingArrayElementAddress(contacts, i, sizeof point), &point, sizeof point);
    }
    WriteField(collision, contactsField, contacts);
    WriteField(collision, velocityField, Vector2f(record.relativeVelocity.x * sign, record.relativeVelocity.y * sign));
    const uint8_t enabled = record.enabled ? 1 : 0;
    WriteField(collision, enabledField, enabled);
    return collision;
}
