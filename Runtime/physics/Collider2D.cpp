/*
 * Turns 2D collider components into Box2D fixtures and rebuilds them when their settings or
 * transform change. A rebuild goes through RecreateShapes: DestroyShapes takes the old fixtures
 * off their body, then the subclass's CreateShapes asks GetBodyAndRelativeMatrix for a body and a
 * matrix into its space, maps its outline through that matrix and hands the shape to
 * CreateFixtures. Position and z angle of the body are left to Box2D, while scale and tilt are
 * baked into the vertices. CreateFixtures records the matrix and body scale it built with, and
 * TransformChanged compares against them to skip needless rebuilds. All fixtures of a collider sit
 * on one body, so code here reads the body from the first one.
 */
#include "Runtime/physics/Collider2D.h"

#include "core/math/RendererBounds.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/physics/Effector2D.h"
#include "Runtime/physics/Physics2DManager.h"
#include "Runtime/physics/Rigidbody2D.h"
#include "Runtime/physics/internal/CollisionListener2D.h"

#include <box2d/box2d.h>
#include <cmath>

namespace
{
// Largest difference per matrix element, and largest length of the body scale difference, that
// TransformChanged still takes as no change.
constexpr float kMatrixTolerance = 1e-5f;

// The message's integer is a bit mask of what changed in the transform; TransformChanged tests its
// bits.
void TransformChangedHandler(Object* receiver, int, MessageData* data)
{
    static_cast<Collider2D*>(receiver)->TransformChanged(data->GetInt());
}

void LayersChangedHandler(Object* receiver, int, MessageData*)
{
    static_cast<Collider2D*>(receiver)->RefilterFixtures();
}

// Sent for any component added to the game object, so everything but effectors is filtered out
// here.
void DidAddComponentHandler(Object* receiver, int, MessageData* data)
{
    Object* added = data->GetPointer<Object>();
    if (added != nullptr && added->IsDerivedFromClassID(kClassEffector2D))
        static_cast<Collider2D*>(receiver)->SetEffector(static_cast<Effector2D*>(added));
}

void DidRemoveComponentHandler(Object* receiver, int, MessageData* data)
{
    Collider2D& collider = *static_cast<Collider2D*>(receiver);
    Object* removed = data->GetPointer<Object>();
    if (collider.GetEffector() != nullptr && removed != nullptr && removed->IsDerivedFromClassID(kClassEffector2D))
        collider.SetEffector(nullptr);
}

// A rigidbody counts only while its game object is active and its Box2D body exists. The excluded
// one is passed over, so a collider can be rebuilt as if that rigidbody were not there.
bool QualifyingBody(const Rigidbody2D* rigidbody, const Rigidbody2D* excluded)
{
    return rigidbody != nullptr && rigidbody != excluded && rigidbody->GetGameObjectPtr() != nullptr &&
           rigidbody->GetGameObject().IsActive() && rigidbody->GetBody() != nullptr;
}

// The rotation that takes away a body's z angle.
Quaternionf InverseZRotation(const Quaternionf& rotation)
{
    // Only the turn about z is taken out; x and y of the quaternion are ignored, so any tilt stays
    // in the collider's matrix. For a quarter turn z = w = 0.7071, half is 45 degrees, and the
    // result (0, 0, -0.7071, 0.7071) turns by -90 degrees.
    Quaternionf q = rotation;
    // A quaternion and its negative are the same rotation. Making w non-negative keeps the half
    // angle between -90 and 90 degrees.
    if (q.w < 0.0f)
    {
        q.z = -q.z;
        q.w = -q.w;
    }
    const float half = std::atan2(q.z, q.w);
    return Quaternionf(0.0f, 0.0f, -std::sin(half), std::cos(half));
}

// The matrix rotates first and translates second, so the translation must be given in the already
// rotated frame.
Matrix4x4f TranslationRotation(const Vector3f& translation, const Quaternionf& rotation)
{
    Matrix4x4f m;
    QuaternionToMatrix4x4(rotation, m);
    m.SetPosition(translation);
    return m;
}

// Computes a times b: a point goes through b first, then a. Every element of r is written, so it
// needs no initial value.
Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.Get(row, k) * b.Get(k, col);
            r.Get(row, col) = sum;
        }
    return r;
}
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(Collider2D)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(Collider2D)

Collider2D::Collider2D(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Fixtures(kMemPhysics2D), m_FixtureMatrix(Matrix4x4f::IdentityTag{}),
      m_BodyScale(1.0f, 1.0f, 1.0f)
{
    m_Offset = Vector2f(0.0f, 0.0f);
    m_IsTrigger = false;
    m_UsedByEffector = false;
}

Collider2D::~Collider2D() = default;

void Collider2D::InitializeClass()
{
    RegisterMessageHandler(kClassCollider2D, kOnTransformChanged, &TransformChangedHandler, kMessageParamInt);
    RegisterMessageHandler(kClassCollider2D, kOnLayersChanged, &LayersChangedHandler, kMessageParamNone);
    RegisterMessageHandler(kClassCollider2D, kOnDidAddComponent, &DidAddComponentHandler, kClassComponent);
    RegisterMessageHandler(kClassCollider2D, kOnDidRemoveComponent, &DidRemoveComponentHandler, kClassComponent);
}

void Collider2D::Reset()
{
    Super::Reset();
    m_Material = PPtr<PhysicsMaterial2D>();
    m_Offset = Vector2f(0.0f, 0.0f);
    m_IsTrigger = false;
    m_UsedByEffector = false;
}

void Collider2D::CheckConsistency()
{
    // One non-finite component resets the whole offset, not just that axis.
    Super::CheckConsistency();
    if (!std::isfinite(m_Offset.x) || !std::isfinite(m_Offset.y))
        m_Offset = Vector2f(0.0f, 0.0f);
}

void Collider2D::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive())
        return;
    // Mode 0, creation by code and animation rebuild the fixtures; other modes only look up the
    // effector again. Contacts are carried over for animation alone.
    if (mode == 0 || (mode & (kPostLoadCreatedByCode | kPostLoadAnimation)) != 0)
        RecreateShapes((mode & kPostLoadAnimation) != 0, nullptr);
    m_Effector = static_cast<Effector2D*>(GetGameObject().FindComponentDerivedFrom(kClassEffector2D));
}

void Collider2D::Deactivate(int deactivationMode)
{
    Super::Deactivate(deactivationMode);
    // Fixtures go first, with contacts not kept, so the listener still knows the collider while
    // they are destroyed. Only then is it dropped from the listener and from the ignored pairs.
    DestroyShapes(false);
    if (CollisionListener2D* listener = GetCollisionListener2D())
        listener->RemoveCollider(*this);
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveIgnoredPairs(*this);
}

void Collider2D::OnBeforeDestroy()
{
    // A component destroyed on an inactive game object is never deactivated,
    // so its ignored pairs would outlive it in the manager's map.
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveIgnoredPairs(*this);
    Super::OnBeforeDestroy();
}

void Collider2D::RegisterWithManagers()
{
    // PostLoad or a setter may have built the fixtures already. CreateFixtures appends to the
    // list, so creating again here would double them.
    if (m_Fixtures.empty())
        CreateShapes(nullptr);
}

void Collider2D::UnregisterFromManagers()
{
    DestroyShapes(false);
}

// Single route for replacing fixtures. Contacts can be kept only if new fixtures follow, so an
// inactive object or a disabled collider drops them whatever the caller asked for. The excluded
// body is passed on to the body search.
void Collider2D::RecreateShapes(bool keepContacts, Rigidbody2D* excludedBody)
{
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive())
    {
        DestroyShapes(false);
        return;
    }
    DestroyShapes(GetEnabled() && keepContacts);
    if (GetEnabled())
        CreateShapes(excludedBody);
}

void Collider2D::DestroyShapes(bool keepContacts)
{
    if (!m_Fixtures.empty())
    {
        // Box2D ends a fixture's touching contacts from inside DestroyFixture, so the listener has
        // to know beforehand whether this is a rebuild or a real removal.
        if (CollisionListener2D* listener = GetCollisionListener2D())
            listener->SetColliderState(*this, keepContacts ? kContactRecreating : kContactNone);
        b2Body* body = m_Fixtures[0]->GetBody();
        if (body->GetType() == b2_staticBody && GetGroundBody2D() != nullptr)
            body = GetGroundBody2D();
        for (b2Fixture* fixture : m_Fixtures)
            body->DestroyFixture(fixture);
        m_Fixtures.clear();
    }
    // Reset even when there were no fixtures, so a stale matrix is never compared with the current
    // one.
    m_FixtureMatrix = Matrix4x4f(Matrix4x4f::IdentityTag{});
}

// Picks the body the fixtures belong on and the matrix from collider space to that body's space.
// The collider's own rigidbody comes first, then the nearest qualifying one among its ancestors,
// then the shared ground body. The body can come back null if there is no ground body;
// CreateFixtures then does nothing. The collider must have a game object.
void Collider2D::GetBodyAndRelativeMatrix(b2Body*& body, Matrix4x4f& matrix, Rigidbody2D* excludedBody) const
{
    Transform& transform = GetTransform();
    Velto::GameObject& go = GetGameObject();
    Rigidbody2D* own = static_cast<Rigidbody2D*>(go.FindComponentDerivedFrom(kClassRigidbody2D));
    if (QualifyingBody(own, excludedBody))
    {
        Matrix4x4f local = transform.GetLocalToWorldMatrix();
        // Box2D applies the body's position and angle itself, so both are removed here; leaving
        // them in would apply them twice. With a scale of 2 and a quarter turn, the local point
        // (1, 0) becomes (0, 2) and, turned back, (2, 0).
        local.SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
        matrix =
            Multiply(TranslationRotation(Vector3f(0.0f, 0.0f, 0.0f), InverseZRotation(transform.GetRotation())), local);
        body = own->GetBody();
        return;
    }
    for (Transform* parent = transform.GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        Velto::GameObject* parentObject = parent->GetGameObjectPtr();
        if (parentObject == nullptr)
            continue;
        Rigidbody2D* rigidbody = static_cast<Rigidbody2D*>(parentObject->FindComponentDerivedFrom(kClassRigidbody2D));
        // An unsuitable rigidbody does not end the search; one further up may still qualify.
        if (!QualifyingBody(rigidbody, excludedBody))
            continue;
        Vector3f position;
        Quaternionf rotation;
        parent->GetPositionAndRotation(position, rotation);
        const Quaternionf inverse = InverseZRotation(rotation);
        // Undoing the parent's placement means R(p - t) = Rp - Rt, with R the inverse turn, so the
        // parent's position is rotated before it is negated. For a parent at (5, 0) with a quarter
        // turn, Rt is (0, -5) and the translation (0, 5). A collider at (5, 2) turns to (2, -5)
        // and lands at (2, 0), two units along the parent's x axis.
        const Vector3f rotated = RotateVectorByQuat(inverse, Vector3f(position.x, position.y, 0.0f));
        const Vector3f translation(-rotated.x, -rotated.y, -position.z);
        matrix = Multiply(TranslationRotation(translation, inverse), transform.GetLocalToWorldMatrix());
        body = rigidbody->GetBody();
        return;
    }
    // Without a rigidbody the plain local-to-world matrix is used, so the fixture's coordinates
    // are world coordinates.
    matrix = transform.GetLocalToWorldMatrix();
    body = GetGroundBody2D();
}

// Adds fixtures to the body in one of two ways: with shapes null, def.shape must already be set
// and gives one fixture; otherwise each listed shape gets its own copy of def. Box2D clones the
// shape on creation, so callers may pass shapes that live on their stack. Call it with the old
// fixtures already destroyed, since new ones are appended.
void Collider2D::CreateFixtures(const Matrix4x4f& matrix, b2FixtureDef& def, b2Body* body, const b2Shape* const* shapes,
                                int shapeCount)
{
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive() || !GetEnabled() || body == nullptr)
        return;
    float friction, bounciness;
    GetFrictionAndBounciness(friction, bounciness);
    def.friction = friction;
    def.restitution = bounciness;
    def.restitutionThreshold = GetPhysics2DVelocityThreshold();
    def.density = 1.0f;
    // Lets code that meets a fixture find its collider again; UpdateFixturesOfMaterial depends on
    // it.
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    def.isSensor = m_IsTrigger;
    if (shapes == nullptr)
        m_Fixtures.push_back(body->CreateFixture(&def));
    else
    {
        m_Fixtures.reserve(shapeCount);
        for (int i = 0; i < shapeCount; ++i)
        {
            b2FixtureDef copy = def;
            copy.shape = shapes[i];
            m_Fixtures.push_back(body->CreateFixture(&copy));
        }
    }
    // What TransformChanged later compares with. They are recorded only once fixtures were made,
    // together with the scale of the body's rigidbody, or a scale of 1 if the body has none.
    m_FixtureMatrix = matrix;
    Rigidbody2D* rigidbody = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer);
    m_BodyScale = rigidbody != nullptr ? rigidbody->GetTransform().GetLocalScale() : Vector3f(1.0f, 1.0f, 1.0f);
}

// Falls back from the collider's own material to the default one in the settings, then to friction
// 0.4 and bounciness 0. Returns the material that supplied the values, or null for the constants,
// so a caller can tell who depends on which material.
PhysicsMaterial2D* Collider2D::GetFrictionAndBounciness(float& friction, float& bounciness) const
{
    PhysicsMaterial2D* material = m_Material.Get();
    if (material == nullptr)
    {
        if (const Physics2DSettings* settings = GetPhysics2DSettings())
            material = settings->m_DefaultMaterial.Get();
    }
    friction = material ? material->GetFriction() : 0.4f;
    bounciness = material ? material->GetBounciness() : 0.0f;
    return material;
}

void Collider2D::SetMaterial(InstanceID material)
{
    if (material == m_Material.GetInstanceID())
        return;
    m_Material.SetInstanceID(material);
    // Surface values can be changed on live fixtures, so no rebuild is needed and contacts stay.
    UpdateMaterialOnFixtures();
}

void Collider2D::UpdateMaterialOnFixtures()
{
    if (m_Fixtures.empty())
        return;
    float friction, bounciness;
    GetFrictionAndBounciness(friction, bounciness);
    for (b2Fixture* fixture : m_Fixtures)
    {
        fixture->SetFriction(friction);
        fixture->SetRestitution(bounciness);
        // A contact mixes its values when it begins; touching ones mix again.
        for (b2ContactEdge* edge = fixture->GetBody()->GetContactList(); edge != nullptr; edge = edge->next)
            if (edge->contact->GetFixtureA() == fixture || edge->contact->GetFixtureB() == fixture)
            {
                edge->contact->ResetFriction();
                edge->contact->ResetRestitution();
            }
    }
}

// Brings an edited material to the fixtures that use it by walking every body in the world.
void UpdateFixturesOfMaterial(const PhysicsMaterial2D& material)
{
    b2World* world = GetWorld2D();
    if (world == nullptr)
        return;
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        // Each collider once: its fixtures sit together on one body.
        Collider2D* last = nullptr;
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
        {
            auto* collider = reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
            if (collider == nullptr || collider == last)
                continue;
            last = collider;
            float friction, bounciness;
            // Compares the material in effect, not the assigned one, so colliders that fall back
            // to the default material are updated when the default is edited.
            if (collider->GetFrictionAndBounciness(friction, bounciness) == &material)
                collider->UpdateMaterialOnFixtures();
        }
    }
}

void Collider2D::SetIsTrigger(bool trigger)
{
    if (trigger == m_IsTrigger)
        return;
    m_IsTrigger = trigger;
    // Sensor state is set when a fixture is made, so the fixtures are built anew, with the
    // listener told that it is a rebuild.
    RecreateShapes(true, nullptr);
}

// The point is in world space; Box2D moves it into the body's frame. Chain shapes enclose no area
// and Box2D reports no point inside them, so an edge collider always answers false.
bool Collider2D::OverlapPoint(const Vector2f& point) const
{
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive())
        return false;
    for (b2Fixture* fixture : m_Fixtures)
    {
        if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), b2Vec2(point.x, point.y)))
            return true;
    }
    return false;
}

// Null without fixtures and for any static body, which covers colliders resting on the ground
// body.
Rigidbody2D* Collider2D::GetAttachedRigidbody() const
{
    if (m_Fixtures.empty())
        return nullptr;
    b2Body* body = m_Fixtures[0]->GetBody();
    if (body->GetType() == b2_staticBody)
        return nullptr;
    return reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer);
}

b2Body* Collider2D::GetBody() const
{
    return m_Fixtures.empty() ? nullptr : m_Fixtures[0]->GetBody();
}

void Collider2D::RefilterFixtures()
{
    // Makes Box2D put existing contacts through its filter again; the fixtures themselves stay.
    for (b2Fixture* fixture : m_Fixtures)
        fixture->Refilter();
}

// Decides whether a transform change needs new fixtures. A collider that moves with its rigidbody
// keeps the same relative matrix: going from (0, 0) to (3, 4) changes nothing, as the position was
// taken out. A collider on the ground body has its world position in the matrix, so the same move
// rebuilds it.
void Collider2D::TransformChanged(int mask)
{
    Physics2DManager* manager = GetPhysics2DManager();
    if (!IsRunning() || (manager != nullptr && !manager->GetTransformMessagesEnabled()))
        return;
    if (mask & kParentChanged)
    {
        Rigidbody2D* now = nullptr;
        if (!m_Fixtures.empty())
            now = reinterpret_cast<Rigidbody2D*>(m_Fixtures[0]->GetBody()->GetUserData().pointer);
        // A new parent may bring another rigidbody even where the matrix happens to match, so the
        // owner is compared first. A null on both sides means the collider stays without one.
        if (now != FindAttachedRigidbody2D(GetGameObject(), nullptr))
        {
            RecreateShapes(true, nullptr);
            return;
        }
    }
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    GetBodyAndRelativeMatrix(body, matrix, nullptr);
    Rigidbody2D* rigidbody = body ? reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer) : nullptr;
    const Vector3f scale = rigidbody ? rigidbody->GetTransform().GetLocalScale() : Vector3f(1.0f, 1.0f, 1.0f);
    const Vector3f ds = scale - m_BodyScale;
    // Compares squared lengths, hence the tolerance times itself. The loop after it stops at the
    // first matrix element that differs.
    bool same = ds.x * ds.x + ds.y * ds.y + ds.z * ds.z <= kMatrixTolerance * kMatrixTolerance;
    for (int i = 0; same && i < 16; ++i)
        same = std::fabs(matrix[i] - m_FixtureMatrix[i]) <= kMatrixTolerance;
    if (same)
        return;
    if (mask & (kPositionChanged | kRotationChanged | kScaleChanged))
        RecreateShapes(true, nullptr);
}

// ---- Polygon validity --------------------------------------------------------------------------

bool IsValidPolygonForBox2D(const Vector2f* points, int count)
{
    // Runs the checks of b2PolygonShape::Set ahead of time, because Box2D asserts on a degenerate
    // polygon instead of reporting it. Points are welded, wrapped into a hull and measured; a
    // failure at any stage refuses the polygon. The count limit also keeps the fixed arrays below
    // from overflowing.
    if (points == nullptr || count < 3 || count > b2_maxPolygonVertices)
        return false;
    // A NaN point would fail every weld comparison and drop out here while
    // Box2D keeps it: refuse non-finite points outright.
    for (int i = 0; i < count; ++i)
    {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
            return false;
    }
    Vector2f kept[b2_maxPolygonVertices];
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        bool unique = true;
        // The limit is a squared distance: points closer than 0.0025 merge into the first one
        // kept. A box 0.001 wide and 1 high is left with two points and is refused below.
        for (int j = 0; j < n && unique; ++j)
            unique = SqrMagnitude(points[i] - kept[j]) >= 6.25e-6f;
        if (unique)
            kept[n++] = points[i];
    }
    if (n < 3)
        return false;

    // Gift wrapping from the rightmost point (lowest y on ties).
    int start = 0;
    for (int i = 1; i < n; ++i)
    {
        if (kept[i].x > kept[start].x || (kept[i].x == kept[start].x && kept[i].y < kept[start].y))
            start = i;
    }
    int hull[b2_maxPolygonVertices];
    int m = 0;
    int h = start;
    for (;;)
    {
        // Rounding could keep the walk from meeting its start again; this bound ends it before
        // hull overflows.
        if (m >= b2_maxPolygonVertices)
            return false;
        hull[m++] = h;
        int e = 0;
        for (int j = 1; j < n; ++j)
        {
            // The first candidate may be the current hull point itself, which gives no direction
            // to compare, so the next point replaces it.
            if (e == h)
            {
                e = j;
                continue;
            }
            const Vector2f r = kept[e] - kept[h];
            const Vector2f v = kept[j] - kept[h];
            const float c = r.x * v.y - r.y * v.x;
            // A negative cross product puts point j to the right of the line to e, so j is further
            // out and the hull runs counter-clockwise. From (1, 0) with e at (0, 0), the point (1,
            // 1) gives -1 and wins. On a tie the farther point wins, which drops points in the
            // middle of a side.
            if (c < 0.0f || (c == 0.0f && SqrMagnitude(v) > SqrMagnitude(r)))
                e = j;
        }
        h = e;
        if (e == start)
            break;
    }
    // Points on one line wrap into a hull of two.
    if (m < 3)
        return false;
    float area = 0.0f;
    for (int i = 0; i < m; ++i)
    {
        const Vector2f& a = kept[hull[i]];
        const Vector2f& b = kept[hull[(i + 1) % m]];
        // Written as a negated greater-than so that a NaN length is refused too.
        if (!(SqrMagnitude(b - a) > 1.4210855e-14f))
            return false;
        // Shoelace sum: positive because the hull is counter-clockwise. Coordinates large enough
        // to overflow it are caught by the finite test that follows.
        area += 0.5f * (a.x * b.y - a.y * b.x);
    }
    if (!std::isfinite(area) || !(area > 1.1920929e-7f))
        return false;
    // Box2D measures the area again as a fan from the first hull point, where
    // far-out coordinates can cancel to nothing: it asserts on that too.
    float fanArea = 0.0f;
    const Vector2f& s = kept[hull[0]];
    for (int i = 0; i < m; ++i)
    {
        const Vector2f e1 = kept[hull[i]] - s;
        const Vector2f e2 = kept[hull[(i + 1) % m]] - s;
        fanArea += 0.5f * (e1.x * e2.y - e1.y * e2.x);
    }
    return std::isfinite(fanArea) && fanArea > 1.1920929e-7f;
}

// ---- Box ---------------------------------------------------------------------------------------

VELTO_IMPLEMENT_OBJECT_CLASS(BoxCollider2D)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(BoxCollider2D)

BoxCollider2D::BoxCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode), m_Size(1.0f, 1.0f)
{
}

BoxCollider2D::~BoxCollider2D() = default;

void BoxCollider2D::Reset()
{
    Super::Reset();
    m_Size = Vector2f(1.0f, 1.0f);
}

void BoxCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    if (std::isfinite(m_Size.x) && std::isfinite(m_Size.y))
    {
        // The negated test also catches zero and negative sizes: (-2, 3) becomes (0.0001, 3). A
        // non-finite component resets both axes to 1 instead.
        if (!(m_Size.x > 1e-4f))
            m_Size.x = 1e-4f;
        if (!(m_Size.y > 1e-4f))
            m_Size.y = 1e-4f;
    }
    else
        m_Size = Vector2f(1.0f, 1.0f);
}

void BoxCollider2D::ContextReset()
{
    AABB bounds;
    if (GetGameObjectPtr() == nullptr || !GetRendererBoundsInTransformSpace(GetGameObject(), bounds))
        return;
    // Extents are half sizes, hence the doubling.
    m_Size = Vector2f(2.0f * bounds.m_Extent.x, 2.0f * bounds.m_Extent.y);
    m_Offset = Vector2f(bounds.m_Center.x, bounds.m_Center.y);
}

void BoxCollider2D::SetSize(const Vector2f& size)
{
    m_Size = size;
    // Clamps the new size before any shape is built from it. With no fixtures the size is just
    // stored for the next CreateShapes.
    CheckConsistency();
    if (!m_Fixtures.empty())
        RecreateShapes(true, nullptr);
}

void BoxCollider2D::CreateShapes(Rigidbody2D* excludedBody)
{
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive())
        return;
    b2Body* body = nullptr;
    Matrix4x4f m;
    GetBodyAndRelativeMatrix(body, m, excludedBody);
    const float hx = m_Size.x * 0.5f, hy = m_Size.y * 0.5f;
    // Each corner is mapped on its own, so non-uniform scale and skew end up in the polygon. A
    // mirrored matrix reverses the corner order, which does no harm because Box2D builds its own
    // hull.
    const Vector2f corners[4] = {
        MapToBody(m, Vector2f(m_Offset.x - hx, m_Offset.y - hy)),
        MapToBody(m, Vector2f(m_Offset.x + hx, m_Offset.y - hy)),
        MapToBody(m, Vector2f(m_Offset.x + hx, m_Offset.y + hy)),
        MapToBody(m, Vector2f(m_Offset.x - hx, m_Offset.y + hy)),
    };
    // A box squashed too thin simply gets no fixture. Size 1 by 1 under an x scale of 0.001 leaves
    // corners 0.001 apart, which weld together.
    if (!IsValidPolygonForBox2D(corners, 4))
        return;
    b2Vec2 vertices[4];
    for (int i = 0; i < 4; ++i)
        vertices[i].Set(corners[i].x, corners[i].y);
    b2PolygonShape shape;
    shape.m_radius = b2_polygonRadius;
    shape.Set(vertices, 4);
    b2FixtureDef def;
    def.shape = &shape;
    CreateFixtures(m, def, body, nullptr, 0);
}

// ---- Circle ------------------------------------------------------------------------------------

VELTO_IMPLEMENT_OBJECT_CLASS(CircleCollider2D)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(CircleCollider2D)

CircleCollider2D::CircleCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode), m_Radius(0.5f)
{
}

CircleCollider2D::~CircleCollider2D() = default;

namespace
{
float ClampRadius(float r)
{
    // NaN fails this comparison as well and becomes the smallest radius. Infinity ends at the
    // upper limit.
    if (!(r >= 1e-4f))
        return 1e-4f;
    return r > 1e6f ? 1e6f : r;
}
} // namespace

void CircleCollider2D::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
}

void CircleCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Radius = ClampRadius(m_Radius);
}

void CircleCollider2D::ContextReset()
{
    AABB bounds;
    if (GetGameObjectPtr() == nullptr || !GetRendererBoundsInTransformSpace(GetGameObject(), bounds))
        return;
    // The larger half extent is used, so the circle spans the longer side of the bounds.
    m_Radius = ClampRadius(std::max(bounds.m_Extent.x, bounds.m_Extent.y));
    m_Offset = Vector2f(bounds.m_Center.x, bounds.m_Center.y);
}

void CircleCollider2D::SetRadius(float radius)
{
    // A change too small to matter does not cost a rebuild. NaN fails the comparison, goes on and
    // is clamped.
    if (std::fabs(radius - m_Radius) <= 1e-6f)
        return;
    m_Radius = ClampRadius(radius);
    if (!m_Fixtures.empty())
        RecreateShapes(true, nullptr);
}

void CircleCollider2D::CreateShapes(Rigidbody2D* excludedBody)
{
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive())
        return;
    b2Body* body = nullptr;
    Matrix4x4f m;
    GetBodyAndRelativeMatrix(body, m, excludedBody);
    const Vector2f centre = MapToBody(m, m_Offset);
    const Vector3f scale = GetTransform().GetLossyScale();
    b2CircleShape shape;
    shape.m_p.Set(centre.x, centre.y);
    // A circle cannot become an ellipse, so the larger axis scale counts, without its sign: radius
    // 0.5 under scale (2, -3) gives 1.5. Scaling can leave the allowed range, so the result is
    // clamped again.
    shape.m_radius = ClampRadius(m_Radius * std::max(std::fabs(scale.x), std::fabs(scale.y)));
    b2FixtureDef def;
    def.shape = &shape;
    CreateFixtures(m, def, body, nullptr, 0);
}

// ---- Edge --------------------------------------------------------------------------------------

VELTO_IMPLEMENT_OBJECT_CLASS(EdgeCollider2D)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(EdgeCollider2D)

namespace
{
// A distance of about 0.0071, squared. It lies above the spacing of 0.005 below which Box2D
// asserts when it creates a chain.
constexpr float kEdgeWeldDistanceSquared = 5.0249997e-5f;
constexpr size_t kStackBufferBytes = 2000;
} // namespace

EdgeCollider2D::EdgeCollider2D(MemoryLabel label, ObjectCreationMode mode)
    : Collider2D(label, mode), m_Points(kMemPhysics2D)
{
    m_Points.push_back(Vector2f(-0.5f, 0.0f));
    m_Points.push_back(Vector2f(0.5f, 0.0f));
}

EdgeCollider2D::~EdgeCollider2D() = default;

void EdgeCollider2D::Reset()
{
    Super::Reset();
    m_Points.clear();
    m_Points.push_back(Vector2f(-0.5f, 0.0f));
    m_Points.push_back(Vector2f(0.5f, 0.0f));
}

void EdgeCollider2D::ContextReset()
{
    AABB bounds;
    if (GetGameObjectPtr() == nullptr || !GetRendererBoundsInTransformSpace(GetGameObject(), bounds))
        return;
    if (bounds.m_Extent.x < kEdgeWeldDistanceSquared)
    {
        m_Points.clear();
        m_Points.push_back(Vector2f(-0.5f, 0.0f));
        m_Points.push_back(Vector2f(0.5f, 0.0f));
        return;
    }
    // The edge becomes a level segment across the full width of the bounds at their middle height.
    const Vector2f points[2] = {Vector2f(bounds.m_Center.x - bounds.m_Extent.x, bounds.m_Center.y),
                                Vector2f(bounds.m_Center.x + bounds.m_Extent.x, bounds.m_Center.y)};
    SetPoints(points, 2);
}

bool EdgeCollider2D::SetPoints(const Vector2f* points, int count)
{
    // A refused call leaves the previous points and fixtures as they were.
    if (points == nullptr || count < 2)
        return false;
    m_Points.assign(points, points + count);
    RecreateShapes(true, nullptr);
    return true;
}

void EdgeCollider2D::CreateShapes(Rigidbody2D* excludedBody)
{
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive() || m_Points.size() < 2)
        return;
    b2Body* body = nullptr;
    Matrix4x4f m;
    GetBodyAndRelativeMatrix(body, m, excludedBody);
    const size_t count = m_Points.size();
    b2Vec2 stackBuffer[kStackBufferBytes / sizeof(b2Vec2)];
    dynamic_array<b2Vec2> heapBuffer(kMemTempAlloc);
    b2Vec2* kept = stackBuffer;
    // A b2Vec2 takes 8 bytes, so 247 points give 1999 and stay on the stack, while 248 give 2007
    // and use the heap. The buffer holds 250, so the test errs on the early side.
    if (count * sizeof(b2Vec2) + 23 >= kStackBufferBytes)
    {
        heapBuffer.resize_uninitialized(count);
        kept = heapBuffer.data();
    }
    int n = 0;
    for (const Vector2f& point : m_Points)
    {
        const Vector2f p = MapToBody(m, point + m_Offset);
        // One non-finite point abandons the whole chain, leaving the collider without fixtures.
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return;
        // Measured from the last point kept, not the last one read, so a run of tiny steps cannot
        // vanish. With x at 0, 0.005 and 0.010 the second is dropped and the third kept. Done
        // after mapping, as scale changes the spacing.
        if (n > 0 && SqrMagnitude(p - Vector2f(kept[n - 1].x, kept[n - 1].y)) <= kEdgeWeldDistanceSquared)
            continue;
        kept[n++].Set(p.x, p.y);
    }
    if (n < 2)
        return;
    // One open chain, two-sided, without ghost vertices: the ends get their
    // own vertices as neighbours.
    b2ChainShape chain;
    chain.m_radius = b2_polygonRadius;
    // CreateChain copies the vertices, so the stack or heap buffer is free to go when this method
    // returns.
    chain.CreateChain(kept, n, kept[0], kept[n - 1]);
    chain.m_twoSided = true;
    b2FixtureDef def;
    const b2Shape* shapes[1] = {&chain};
    CreateFixtures(m, def, body, shapes, 1);
}
