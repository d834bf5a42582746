/*
 * Ties a component to one Box2D body: serialized fields are clamped and pushed into the body, and
 * body state is read back through the accessors. PostLoad creates the body for an active game
 * object, Deactivate tears it down, and most methods do nothing while m_Body is null. Mass resets
 * run through ApplyMassRule, which ends by rebuilding the freeze joints in UpdateConstraints.
 * Transform messages teleport the body and maintain the pose history. MoveRotation borrows the
 * angular velocity and damping until FinishRotationMove gives them back, so code between the two
 * must respect m_AngularMovePending.
 */
#include "Runtime/physics/Rigidbody2D.h"

#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/physics/Physics2DSettings.h"

#include <algorithm>
#include <box2d/box2d.h>
#include <cmath>

namespace
{
constexpr float kRadiansToDegrees = 57.29578f;

float Clamp(float value, float low, float high)
{
    // Written as a negated comparison so that NaN, which fails every ordered comparison, ends up
    // at low. A NaN mass thus becomes 1e-4 in CheckConsistency instead of reaching Box2D.
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

float FixedDeltaTime()
{
    // The result is used as a divisor in MoveRotation, so a zero, negative or NaN step falls back
    // to 0.02 s.
    const float dt = GetGameClock().fixedDeltaTime;
    return dt > 0.0f ? dt : 0.02f;
}

void TransformChangedHandler(Object* receiver, int, MessageData* data)
{
    static_cast<Rigidbody2D*>(receiver)->OnTransformChanged(data->GetInt());
}

void AnimatorMoveHandler(Object* receiver, int, MessageData* data)
{
    // The record is passed on by reference, so the applied flag set by OnAnimatorMove lands in the
    // sender's own record.
    if (RootMotion2D* motion = data->GetPointer<RootMotion2D>())
        static_cast<Rigidbody2D*>(receiver)->OnAnimatorMove(*motion);
}
} // namespace

float ZAngleOfRotation(const Quaternionf& rotation)
{
    // q and -q are the same rotation. Keeping w non-negative holds the half angle within a quarter
    // turn, so the result lies in -pi..pi. A turn of 270 degrees has z = 0.707, w = -0.707;
    // negated, it gives 2 * -45 = -90 degrees.
    const Quaternionf q = rotation.w < 0.0f ? -rotation : rotation;
    return 2.0f * std::atan2(q.z, q.w);
}

VELTO_IMPLEMENT_OBJECT_CLASS(Rigidbody2D)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(Rigidbody2D)

Rigidbody2D::Rigidbody2D(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode)
{
    Reset();
    const Pose2D identity{Vector3f(0.0f, 0.0f, 0.0f), Quaternionf::identity()};
    m_PreviousPose = m_CurrentPose = m_NextPose = identity;
}

Rigidbody2D::~Rigidbody2D()
{
    // The nodes are members of this object, so a list that still linked them would point into
    // freed memory. The body is released through Deactivate and DestroyBody, not here.
    m_BucketNode.Unlink();
    m_InterpolationNode.Unlink();
}

void Rigidbody2D::InitializeClass()
{
    RegisterMessageHandler(kClassRigidbody2D, kOnTransformChanged, &TransformChangedHandler, kMessageParamInt);
    RegisterMessageHandler(kClassRigidbody2D, kOnAnimatorMoveBuiltin, &AnimatorMoveHandler, kMessageParamAnimatorMove);
}

void Rigidbody2D::Reset()
{
    Super::Reset();
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_IsKinematic = false;
    m_Interpolate = kInterpolateNone2D;
    m_SleepingMode = kSleepStartAwake2D;
    m_CollisionDetection = 0;
    m_Constraints = 0;
}

// Brings fields from stored data or code into the ranges the rest of the class relies on. Numbers
// are clamped, with the mass kept above zero because it is used as a ratio and a divisor; unknown
// mode bytes fall back to a default, so an m_Interpolate of 7 becomes kInterpolateNone2D.
void Rigidbody2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Mass = Clamp(m_Mass, 1e-4f, 1e6f);
    m_LinearDrag = Clamp(m_LinearDrag, 0.0f, 1e6f);
    m_AngularDrag = Clamp(m_AngularDrag, 0.0f, 1e6f);
    m_GravityScale = Clamp(m_GravityScale, -1e6f, 1e6f);
    if (m_Interpolate > kExtrapolate2D)
        m_Interpolate = kInterpolateNone2D;
    if (m_SleepingMode > kSleepStartAsleep2D)
        m_SleepingMode = kSleepStartAwake2D;
    if (m_CollisionDetection > 1)
        m_CollisionDetection = 0;
}

void Rigidbody2D::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && m_Body == nullptr)
        CreateBody();
    // Loaded (1) or created by code (4): the body was just built from the fields.
    if ((mode & 5) == 0)
        ApplySettings();
    // Colliders already on this object or below it were built before this body existed, so their
    // shapes are made again now that there is a body to attach to.
    if ((mode & kPostLoadCreatedByCode) != 0)
        RecreateChildColliders();
}

void Rigidbody2D::Deactivate(int deactivationMode)
{
    Super::Deactivate(deactivationMode);
    DestroyBody();
}

void Rigidbody2D::CreateBody()
{
    b2World* world = GetWorld2D();
    if (world == nullptr || m_Body != nullptr)
        return;
    b2BodyDef def;
    def.type = m_IsKinematic ? b2_kinematicBody : b2_dynamicBody;
    // Without an active game object the body starts at Box2D's default pose, the origin with angle
    // 0, and m_CurrentPose stays as it was.
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
    {
        Vector3f position;
        Quaternionf rotation;
        GetTransform().GetPositionAndRotation(position, rotation);
        def.position.Set(position.x, position.y);
        def.angle = ZAngleOfRotation(rotation);
        m_CurrentPose.position = position;
        m_CurrentPose.rotation = rotation;
    }
    def.linearDamping = m_LinearDrag;
    def.angularDamping = m_AngularDrag;
    def.allowSleep = m_SleepingMode != kSleepNever2D;
    def.awake = m_SleepingMode != kSleepStartAsleep2D;
    def.fixedRotation = (m_Constraints & kFreezeRotation2D) != 0;
    def.bullet = m_CollisionDetection == 1;
    def.enabled = true;
    // Back pointer from the Box2D body to its component; it must stay valid as long as the body
    // lives.
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    def.gravityScale = m_GravityScale;
    m_Body = world->CreateBody(&def);
    // Must follow the assignment of m_Body, since ApplyMassRule returns early while it is null. A
    // dynamic body without fixtures gets m_Mass, a centre at the origin and inertia 1, and its
    // freeze joints are made on the same path.
    m_Body->ResetMassData();
    m_HistoryValid = false;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RegisterRigidbody(*this);
}

void Rigidbody2D::DestroyBody()
{
    if (m_Body == nullptr)
        return;
    if (m_Body->GetFixtureList() != nullptr)
    {
        // Collected into a separate array first, because rebuilding or destroying shapes changes
        // the fixture list that would otherwise be walked.
        dynamic_array<Collider2D*> colliders(kMemTempAlloc);
        GetAttachedColliders(colliders);
        const bool active = GetGameObjectPtr() != nullptr && GetGameObject().IsActive();
        for (Collider2D* collider : colliders)
        {
            if (active)
                collider->RecreateShapes(false, this);
            else
                collider->DestroyShapes(false);
        }
    }
    if (CollisionListener2D* listener = GetCollisionListener2D())
        listener->RemoveRigidbody(*this);
    // The freeze joints go before the body. Box2D frees the joints of a body it destroys, which
    // would leave m_FreezeX and m_FreezeY dangling.
    UpdateConstraints(true);
    if (b2World* world = GetWorld2D())
    {
        // Colliders that could not move away lose their fixtures with the body.
        while (b2Fixture* f = m_Body->GetFixtureList())
        {
            if (Collider2D* collider = reinterpret_cast<Collider2D*>(f->GetUserData().pointer))
                collider->DestroyShapes(false);
            // DestroyShapes may already have freed f, so only the pointer is compared with the
            // list head. The fixture is destroyed here just when it is still first, which also
            // guarantees that the loop advances.
            if (m_Body->GetFixtureList() == f)
                m_Body->DestroyFixture(f);
        }
        world->DestroyBody(m_Body);
    }
    m_Body = nullptr;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->UnregisterRigidbody(*this);
}

// Pushes the fields into an existing body after they were changed. With a non-zero gravity scale
// this also wakes the body, through SetGravityScale.
void Rigidbody2D::ApplySettings()
{
    CheckConsistency();
    if (m_Body == nullptr)
        return;
    m_Body->ResetMassData();
    m_Body->SetLinearDamping(m_LinearDrag);
    // During a rotation move the damping has to stay 0; FinishRotationMove later sets the current
    // m_AngularDrag, so a new value is not lost.
    if (!m_AngularMovePending)
        m_Body->SetAngularDamping(m_AngularDrag);
    SetGravityScale(m_GravityScale);
    const b2BodyType type = m_IsKinematic ? b2_kinematicBody : b2_dynamicBody;
    if (m_Body->GetType() != type)
    {
        m_Body->SetType(type);
        m_Body->SetAwake(true);
        if (type == b2_kinematicBody)
        {
            // A kinematic body keeps moving at whatever velocity it has, so the speed left from
            // its dynamic time is cleared. If a rotation move is pending, its velocity is left to
            // finish and the saved one is cleared instead, so the body stops turning afterwards.
            m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
            if (m_AngularMovePending)
                m_SavedAngularVelocity = 0.0f;
            else if (!m_Body->IsFixedRotation())
                m_Body->SetAngularVelocity(0.0f);
        }
    }
    m_HistoryValid = false;
    m_Body->SetBullet(m_CollisionDetection == 1);
    if (m_SleepingMode == kSleepNever2D)
    {
        m_Body->SetSleepingAllowed(false);
        m_Body->SetAwake(true);
    }
    else
        m_Body->SetSleepingAllowed(true);
}

// Walks the hierarchy depth first with an explicit stack. An inactive object cuts off its whole
// subtree, while a descendant with its own rigidbody does not stop the walk.
void Rigidbody2D::RecreateChildColliders()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    std::vector<Transform*> stack{GetTransformPtr()};
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        Velto::GameObject* go = t->GetGameObjectPtr();
        if (go == nullptr || !go->IsActive())
            continue;
        for (int i = 0; i < go->GetComponentCount(); ++i)
        {
            if (!IsDerivedFrom(go->GetComponentClassIDAtIndex(i), kClassCollider2D))
                continue;
            Collider2D& collider = static_cast<Collider2D&>(go->GetComponentAtIndex(i));
            if (collider.GetEnabled())
                collider.RecreateShapes(false, nullptr);
        }
        for (size_t c = 0; c < t->GetChildrenCount(); ++c)
            stack.push_back(&t->GetChild(c));
    }
}

// Makes the body weigh exactly m_Mass, whatever the fixture densities add up to; the fixtures only
// supply the centre and the distribution. Sensors and fixtures of zero density do not count. Other
// than dynamic bodies are left alone, so they get no freeze joints from here either.
void Rigidbody2D::ApplyMassRule()
{
    if (m_Body == nullptr || m_Body->GetType() != b2_dynamicBody)
        return;
    float mass = 0.0f;
    b2Vec2 center(0.0f, 0.0f);
    float inertiaAtOrigin = 0.0f;
    for (b2Fixture* f = m_Body->GetFixtureList(); f != nullptr; f = f->GetNext())
    {
        if (f->GetDensity() == 0.0f || f->IsSensor())
            continue;
        b2MassData data;
        f->GetMassData(&data);
        mass += data.mass;
        center += data.mass * data.center;
        inertiaAtOrigin += data.I;
    }
    b2MassData rule;
    rule.mass = m_Mass;
    rule.center = mass > 0.0f ? (1.0f / mass) * center : b2Vec2(0.0f, 0.0f);
    float inertia = 1.0f;
    if (mass > 0.0f)
    {
        // Parallel axis theorem: move the inertia to the centroid, scale it to m_Mass, then move
        // it back. Fixtures of mass 2 centred at (1, 0) with inertia 2.5 about the origin have 2.5
        // - 2 = 0.5 about the centroid; for m_Mass 10 that scales to 2.5, and rule.I becomes 2.5 +
        // 10 = 12.5.
        const float aboutCentroid = inertiaAtOrigin - mass * b2Dot(rule.center, rule.center);
        if (aboutCentroid > 0.0f)
            inertia = (m_Mass / mass) * aboutCentroid;
    }
    // Box2D wants the inertia about the body origin.
    rule.I = inertia + m_Mass * b2Dot(rule.center, rule.center);
    m_Body->SetMassData(&rule);
    UpdateConstraints(false);
}

// Matches the body to m_Constraints. Rotation uses Box2D's fixed rotation flag, while each frozen
// axis uses a joint to the ground body. The joints are always destroyed and made anew, because
// their anchor is the mass centre at creation time; call this again after a teleport or a change
// of mass. With destroyOnly set, no new joints are made.
void Rigidbody2D::UpdateConstraints(bool destroyOnly)
{
    if (m_Body == nullptr || m_UpdatingConstraints)
        return;
    b2World* world = GetWorld2D();
    if (world == nullptr)
        return;
    // Setting fixed rotation resets the mass, which comes back here.
    m_UpdatingConstraints = true;
    const bool fixedRotation = (m_Constraints & kFreezeRotation2D) != 0;
    if (m_Body->IsFixedRotation() != fixedRotation)
    {
        m_Body->SetFixedRotation(fixedRotation);
        m_Body->SetAngularVelocity(0.0f);
    }
    m_UpdatingConstraints = false;
    if (m_FreezeX != nullptr)
        world->DestroyJoint(m_FreezeX);
    if (m_FreezeY != nullptr)
        world->DestroyJoint(m_FreezeY);
    m_FreezeX = m_FreezeY = nullptr;
    if (destroyOnly)
        return;
    b2Body* ground = GetGroundBody2D();
    if (ground == nullptr)
        return;
    const b2Vec2 anchor = m_Body->GetWorldCenter();
    // A wheel joint lets the body slide along the axis and turn freely, but blocks movement across
    // the axis. Freezing x therefore takes the y axis (0, 1), and freezing y the x axis.
    auto makeJoint = [&](const b2Vec2& axis)
    {
        b2WheelJointDef def;
        def.Initialize(ground, m_Body, anchor, axis);
        // Keeps contacts between this body and fixtures on the ground body, which a joint would
        // otherwise switch off.
        def.collideConnected = true;
        def.enableMotor = false;
        def.maxMotorTorque = 0.0f;
        def.motorSpeed = 0.0f;
        // No spring (frequency 0 is stiffness 0); the damping ratio of 0.7 has
        // nothing to act on then.
        def.stiffness = 0.0f;
        def.damping = 0.0f;
        return world->CreateJoint(&def);
    };
    if (m_Constraints & kFreezePositionX2D)
        m_FreezeX = makeJoint(b2Vec2(0.0f, 1.0f));
    if (m_Constraints & kFreezePositionY2D)
        m_FreezeY = makeJoint(b2Vec2(1.0f, 0.0f));
}

Vector2f Rigidbody2D::GetVelocity() const
{
    if (m_Body == nullptr)
        return Vector2f(0.0f, 0.0f);
    const b2Vec2 v = m_Body->GetLinearVelocity();
    return Vector2f(v.x, v.y);
}

void Rigidbody2D::SetVelocity(const Vector2f& velocity)
{
    if (m_Body == nullptr || m_Body->GetType() == b2_staticBody)
        return;
    // A zero velocity does not wake a sleeping body.
    if (velocity.x != 0.0f || velocity.y != 0.0f)
        m_Body->SetAwake(true);
    m_Body->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
}

float Rigidbody2D::GetAngularVelocity() const
{
    if (m_Body == nullptr)
        return 0.0f;
    // During a rotation move the body carries the temporary velocity of that move, so callers get
    // the saved one.
    if (m_AngularMovePending)
        return m_SavedAngularVelocity * kRadiansToDegrees;
    return m_Body->GetAngularVelocity() * kRadiansToDegrees;
}

void Rigidbody2D::SetGravityScale(float scale)
{
    m_GravityScale = Clamp(scale, -1e6f, 1e6f);
    if (m_Body == nullptr)
        return;
    m_Body->SetGravityScale(m_GravityScale);
    if (m_GravityScale != 0.0f)
        m_Body->SetAwake(true);
}

void Rigidbody2D::AddForce(const Vector2f& force, int mode)
{
    if (m_Body == nullptr || m_Body->GetType() != b2_dynamicBody)
        return;
    m_Body->SetAwake(true);
    if (mode == kForceMode2DForce)
        m_Body->ApplyForceToCenter(b2Vec2(force.x, force.y), true);
    else
    {
        // Modes other than kForceMode2DForce act as an impulse and change the velocity at once:
        // (10, 0) on mass 2 adds 5 to x. A force instead accumulates until the next step.
        const float inverseMass = m_Body->GetMass() > 0.0f ? 1.0f / m_Body->GetMass() : 0.0f;
        m_Body->SetLinearVelocity(m_Body->GetLinearVelocity() + inverseMass * b2Vec2(force.x, force.y));
    }
}

void Rigidbody2D::Sleep()
{
    if (m_Body != nullptr)
        m_Body->SetAwake(false);
}

void Rigidbody2D::WakeUp()
{
    if (m_Body != nullptr)
        m_Body->SetAwake(true);
}

bool Rigidbody2D::IsSleeping() const
{
    return m_Body != nullptr && !m_Body->IsAwake();
}

// Turns the body to angle, in radians, through the simulation: it sets the velocity that covers
// the difference in one fixed step. FinishRotationMove has to follow that step, or the body keeps
// turning.
void Rigidbody2D::MoveRotation(float angle)
{
    if (m_Body == nullptr)
        return;
    float delta = angle - m_Body->GetAngle();
    // Wraps the difference to -pi..pi so the body takes the short way. From 3.0 to -3.0 the raw
    // -6.0 becomes about 0.283, which at a step of 0.02 s is about 14.2 rad/s.
    delta = std::atan2(std::sin(delta), std::cos(delta));
    // Saved only by the first call of a move; a second call before the finish would otherwise save
    // the temporary velocity as the real one.
    if (!m_AngularMovePending)
        m_SavedAngularVelocity = m_Body->GetAngularVelocity();
    if (m_Body->GetType() != b2_staticBody && !m_Body->IsFixedRotation())
    {
        const float w = delta / FixedDeltaTime();
        if (w != 0.0f)
            m_Body->SetAwake(true);
        m_Body->SetAngularVelocity(w);
    }
    // Damping would slow the turn and leave it short of the target.
    m_Body->SetAngularDamping(0.0f);
    m_AngularMovePending = true;
}

void Rigidbody2D::FinishRotationMove()
{
    if (!m_AngularMovePending || m_Body == nullptr)
    {
        m_AngularMovePending = false;
        return;
    }
    m_AngularMovePending = false;
    if (!m_Body->IsFixedRotation())
    {
        if (m_SavedAngularVelocity != 0.0f)
            m_Body->SetAwake(true);
        m_Body->SetAngularVelocity(m_SavedAngularVelocity);
    }
    m_Body->SetAngularDamping(m_AngularDrag);
}

int Rigidbody2D::GetAttachedColliders(dynamic_array<Collider2D*>& out) const
{
    if (m_Body == nullptr)
        return 0;
    std::vector<Collider2D*> found;
    for (b2Fixture* f = m_Body->GetFixtureList(); f != nullptr; f = f->GetNext())
    {
        if (Collider2D* collider = reinterpret_cast<Collider2D*>(f->GetUserData().pointer))
            found.push_back(collider);
    }
    // A collider with several fixtures was found several times; sorting puts the duplicates side
    // by side for unique. The resulting order follows addresses, so it can differ between runs.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (Collider2D* collider : found)
        out.push_back(collider);
    return static_cast<int>(found.size());
}

void Rigidbody2D::OnTransformChanged(int mask)
{
    if (m_Body == nullptr)
        return;
    Physics2DManager* manager = GetPhysics2DManager();
    const bool writeBack = manager != nullptr && !manager->GetTransformMessagesEnabled();
    // Transform messages are switched off while the manager writes poses. A change that comes from
    // this body's own write, or that reaches an awake dynamic body, is dropped, since the
    // simulation decides where that body is. Kinematic and sleeping bodies still follow, for
    // example when a parent moves.
    if (writeBack && (m_Writing || (!m_IsKinematic && m_Body->IsAwake())))
        return;
    // Stands before the early return below, so a change of parent alone still registers the body
    // again.
    if ((mask & kParentChanged) && manager != nullptr)
        manager->RegisterRigidbody(*this);
    Vector3f position;
    Quaternionf rotation;
    GetTransform().GetPositionAndRotation(position, rotation);
    const bool positionChanged = (mask & kPositionChanged) != 0;
    const bool rotationChanged = (mask & kRotationChanged) != 0;
    bool moved = positionChanged;
    // With a valid interpolation history, a position within 1e-4 of the current pose on both axes
    // does not count as a move and keeps the history. The test must come before m_CurrentPose is
    // overwritten.
    if (m_Interpolate == kInterpolate2D && m_HistoryValid)
        moved = std::fabs(position.x - m_CurrentPose.position.x) > 1e-4f ||
                std::fabs(position.y - m_CurrentPose.position.y) > 1e-4f;
    if (!positionChanged && !rotationChanged)
        return;
    m_CurrentPose.position = position;
    m_CurrentPose.rotation = rotation;
    // The part that did not change is taken from the body, not from the transform, which may show
    // another pose than the simulated one.
    const b2Vec2 bodyPosition = positionChanged ? b2Vec2(position.x, position.y) : m_Body->GetPosition();
    const float angle = rotationChanged ? ZAngleOfRotation(rotation) : m_Body->GetAngle();
    if (rotationChanged || moved)
    {
        m_Body->SetTransform(bodyPosition, angle);
        m_Body->SetAwake(true);
        // The joints are anchored at the old place and would pull the body back there.
        UpdateConstraints(false);
    }
    if (!writeBack)
    {
        if (moved)
        {
            m_HistoryValid = false;
            // All poses are made equal so that nothing blends from the old place to the new one.
            m_PreviousPose = m_NextPose = m_CurrentPose;
        }
        if (rotationChanged)
            FinishRotationMove();
    }
}

void Rigidbody2D::OnAnimatorMove(RootMotion2D& motion)
{
    // One record moves the body at most once, even if it is delivered again.
    if (m_Body == nullptr || motion.applied)
        return;
    const float targetAngle = ZAngleOfRotation(motion.targetRotation);
    if (m_Body->GetType() == b2_kinematicBody)
    {
        const b2Vec2 p = m_Body->GetPosition();
        m_Body->SetTransform(b2Vec2(p.x + motion.deltaPosition.x, p.y + motion.deltaPosition.y), targetAngle);
    }
    else
    {
        if (m_GravityScale > 0.0f)
        {
            const b2Vec2 g = GetWorld2D() ? GetWorld2D()->GetGravity() : b2Vec2(0.0f, 0.0f);
            // Adds the share of gravity that the weight takes away. With scale 1, mass 2, weight
            // 0.25 and gravity -9.81, the factor is -1.5 and the force +14.7 against a pull of
            // -19.6, leaving a quarter. Weight 1 adds nothing.
            const float factor = m_GravityScale * m_Mass * (motion.gravityWeight - 1.0f);
            m_Body->ApplyForceToCenter(factor * g, true);
        }
        const float inverseDelta = GetGameClock().invDeltaTime;
        const Vector3f v = motion.deltaPosition * inverseDelta;
        Matrix3x3f r;
        QuaternionToMatrix3x3(GetTransform().GetRotation(), r);
        Matrix3x3f rt = r;
        // The transpose of a rotation matrix is its inverse, so rt takes world vectors into the
        // object's local axes.
        rt.Transpose();
        const Vector3f local = rt.MultiplyVector3(v);
        const b2Vec2 current = m_Body->GetLinearVelocity();
        const Vector3f c = rt.MultiplyVector3(Vector3f(current.x, current.y, 0.0f));
        // Only the local y velocity is blended: weight 1 keeps the body's own, weight 0 takes the
        // animation's. With weight 0.25, a current -4 and an animated 2 give -1 + 1.5 = 0.5.
        const float newY = motion.gravityWeight * c.y + (1.0f - motion.gravityWeight) * local.y;
        const Vector3f world = r.MultiplyVector3(Vector3f(local.x, newY, local.z));
        m_Body->SetLinearVelocity(b2Vec2(world.x, world.y));
        if (world.x != 0.0f || world.y != 0.0f)
            m_Body->SetAwake(true);
        MoveRotation(targetAngle);
    }
    m_Body->SetAwake(true);
    motion.applied = true;
}

Rigidbody2D* FindAttachedRigidbody2D(Velto::GameObject& gameObject, const Rigidbody2D* excluded)
{
    for (Transform* t = gameObject.GetTransformPtr(); t != nullptr; t = t->GetParent())
    {
        Velto::GameObject* go = t->GetGameObjectPtr();
        if (go == nullptr)
            continue;
        // One rigidbody is looked up per object. If it is excluded or its object is inactive, the
        // search goes on with the parent, and null means that no ancestor qualifies.
        Rigidbody2D* rigidbody = static_cast<Rigidbody2D*>(go->FindComponentDerivedFrom(kClassRigidbody2D));
        if (rigidbody != nullptr && rigidbody != excluded && go->IsActive())
            return rigidbody;
    }
    return nullptr;
}
