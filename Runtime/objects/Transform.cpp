/*
 * Keeps local position, rotation and scale, derives world values by climbing the fathers, and
 * tells the components below about changes. Most setters store a value and start a walk that drops
 * each cached matrix on its way and sends kOnTransformChanged; the silent and deferred ones leave
 * that to a later call. A valid cached matrix is returned without a look at the fathers, so a
 * change has to reach all descendants. Edits of father or child links must be noted through
 * NoteHierarchyEdit, because flattened walks are reused while its count stands still.
 */
#include "Runtime/objects/Transform.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/RectTransform.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

using Velto::GameObject;

namespace
{
const float kDegreesToRadians = std::bit_cast<float>(0x3C8EFA36u);
const float kRadiansToDegrees = std::bit_cast<float>(0x42652EE0u);

Quaternionf NormalizeSafe(const Quaternionf& q)
{
    // A unit rotation (every loaded one, as a rule) divides by exactly 1:
    // the same values without the square root and the divisions.
    const float squared = Dot(q, q);
    if (squared == 1.0f)
        return q;
    const float length = std::sqrt(squared);
    // A quaternion of almost no length holds no usable rotation and would blow up in the division,
    // so identity stands in. (0, 0, 0, 2) has squared length 4 and comes out as (0, 0, 0, 1).
    if (length < 1e-5f)
        return Quaternionf::identity();
    return q / length;
}

// An axis scaled to within 1e-5 of zero inverts to 0 instead of infinity: (2, 0, 4) gives (0.5, 0,
// 0.25). Inverse transforms therefore flatten such an axis.
Vector3f InverseSafe(const Vector3f& scale)
{
    return Vector3f(std::fabs(scale.x) <= 1e-5f ? 0.0f : 1.0f / scale.x,
                    std::fabs(scale.y) <= 1e-5f ? 0.0f : 1.0f / scale.y,
                    std::fabs(scale.z) <= 1e-5f ? 0.0f : 1.0f / scale.z);
}

bool SameQuaternion(const Quaternionf& a, const Quaternionf& b)
{
    // The comparison is exact, so q and -q count as different here although they turn a vector the
    // same way.
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

Matrix3x3f RotationMatrix(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    return m;
}

Matrix3x3f DiagonalMatrix(const Vector3f& s)
{
    Matrix3x3f m;
    m.MakeScale(s);
    return m;
}

GameObject* OwnerOf(const Transform* t)
{
    return t ? t->GetGameObjectPtr() : nullptr;
}

// The nesting counter shared by all path searches.
int gFindNesting = 0;

// The change walk being sent on this thread (0 outside any); the numbers are
// drawn from one counter so that no two walks anywhere share one.
std::atomic<uint32_t> gChangeWalkCount{0};
thread_local uint32_t tChangeWalk = 0;

// One walk's number for its extent; a nested walk gives the outer one's back.
struct ChangeWalkScope
{
    uint32_t outer;
    ChangeWalkScope() : outer(tChangeWalk)
    {
        uint32_t walk = gChangeWalkCount.fetch_add(1, std::memory_order_relaxed) + 1;
        // Zero means that no walk is running, so when the 32-bit counter wraps round to it another
        // number is drawn.
        if (walk == 0)
            walk = gChangeWalkCount.fetch_add(1, std::memory_order_relaxed) + 1;
        tChangeWalk = walk;
    }
    ~ChangeWalkScope() { tChangeWalk = outer; }
};
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(Transform)

Transform::Transform(MemoryLabel label, ObjectCreationMode mode)
    : Velto::Component(label, mode), m_LocalRotation(Quaternionf::identity()), m_LocalPosition(Vector3f::zero()),
      m_LocalScale(Vector3f::one()), m_NotifyChanged(false),
      m_PendingChanges(kPositionChanged | kRotationChanged | kScaleChanged), m_LocalScaleKind(0), m_CachedScaleKind(0),
      m_CacheValid(false), m_Children(label), m_Father(nullptr), m_FlatWalk(nullptr),
      m_CachedLocalToWorld(Matrix4x4f::identity)
{
}

Transform::~Transform()
{
    m_Children.clear_dealloc();
    Velto::GameObject::NoteHierarchyEdit();
    ReleaseFlatWalk();
}

void Transform::OnBeforeDestroy()
{
    // The destroy path detaches first; a transform deleted on its own must not
    // leave its father or children pointing at it. In a hierarchy destruction
    // the neighbours go too (children first) and the lists stay untouched.
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsDestroying())
    {
        Super::OnBeforeDestroy();
        return;
    }
    UnlinkFromHierarchy();
    Super::OnBeforeDestroy();
}

void Transform::UnlinkFromHierarchy()
{
    Velto::GameObject::NoteHierarchyEdit();
    if (m_Father != nullptr)
        m_Father->RemoveChildEntry(this);
    for (Transform* child : m_Children)
    {
        // A listed child that names another father keeps that father; only links that lead back
        // here are cut.
        if (child != nullptr && child->m_Father == this)
            child->m_Father = nullptr;
    }
    m_Children.clear();
    m_Father = nullptr;
}

// Equality is tested within 1e-4. (1, 1, 1.00005) counts as no scale and (2, 2, 2) as uniform. (1,
// 2, -1) has the product -2 and is non-uniform and mirrored, while (-1, -1, 2) has the product 2
// and is only non-uniform, since two mirrorings cancel.
int Transform::ClassifyScale(const Vector3f& s)
{
    if (std::fabs(s.x - s.y) > 1e-4f || std::fabs(s.y - s.z) > 1e-4f)
        return kNonUniformScaleTransform | (s.x * s.y * s.z < 0.0f ? kOddNegativeScaleTransform : 0);
    if (std::fabs(s.x - 1.0f) <= 1e-4f)
        return kNoScaleTransform;
    // A uniform negative scale counts as non-uniform and mirrored.
    if (s.x < 0.0f)
        return kNonUniformScaleTransform | kOddNegativeScaleTransform;
    return kUniformScaleTransform;
}

// The uniform and non-uniform bits are joined by "or", with non-uniform winning, and the mirror
// bit by "xor", so a mirrored child of a mirrored father is not mirrored in the world. Both
// operations are symmetric, so the order of the arguments does not matter.
int Transform::CombineScaleKind(int parentKind, int localKind)
{
    int kind = ((parentKind | localKind) & (kUniformScaleTransform | kNonUniformScaleTransform)) |
               ((parentKind ^ localKind) & kOddNegativeScaleTransform);
    if (kind & kNonUniformScaleTransform)
        kind &= ~kUniformScaleTransform;
    return kind;
}

// The kind decides whether ComputeLocalMatrix applies the scale at all, so it has to be refreshed
// after m_LocalScale is written and before a matrix is built.
void Transform::UpdateScaleKind()
{
    m_LocalScaleKind = static_cast<uint8_t>(ClassifyScale(m_LocalScale));
}

// Local values.

void Transform::SetLocalPosition(const Vector3f& position)
{
    if (position == m_LocalPosition)
        return;
    m_LocalPosition = position;
    SendTransformChanged(kPositionChanged);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    if (SameQuaternion(rotation, m_LocalRotation))
        return;
    m_LocalRotation = rotation;
    SendTransformChanged(kRotationChanged);
}

void Transform::SetLocalRotationSafe(const Quaternionf& rotation)
{
    SetLocalRotation(NormalizeSafe(rotation));
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    if (scale == m_LocalScale)
        return;
    m_LocalScale = scale;
    UpdateScaleKind();
    // All three bits are sent although only the scale was stored, so receivers that look only at
    // position or rotation react as well.
    SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees)
{
    // The angles are not kept. GetLocalEulerAngles works them out again from the quaternion and
    // may give another triple for the same rotation.
    SetLocalRotationSafe(QuaternionFromEuler(degrees * kDegreesToRadians));
}

Vector3f Transform::GetLocalEulerAngles() const
{
    return EulerFromQuaternion(NormalizeSafe(m_LocalRotation)) * kRadiansToDegrees;
}

void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    // Normalising before the comparison means that the stored rotation passed in at another length
    // is not taken for a change. All values are stored before the single walk, so no receiver sees
    // a half-updated transform.
    const Quaternionf normalized = NormalizeSafe(rotation);
    const bool sameScale = scale == m_LocalScale;
    if (sameScale && position == m_LocalPosition && SameQuaternion(normalized, m_LocalRotation))
        return;
    m_LocalPosition = position;
    m_LocalRotation = normalized;
    if (sameScale)
    {
        UpdateScaleKind();
        SendTransformChanged(kPositionChanged | kRotationChanged);
    }
    else
    {
        m_LocalScale = scale;
        UpdateScaleKind();
        SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
    }
}

// Copies the scale kind along with the scale but sends nothing, sets no pending bit and leaves the
// cached matrices alone. A caller that needs the world matrices to follow has to invalidate them.
void Transform::CopyLocalValues(const Transform& source)
{
    m_LocalRotation = source.m_LocalRotation;
    m_LocalPosition = source.m_LocalPosition;
    m_LocalScale = source.m_LocalScale;
    m_LocalScaleKind = source.m_LocalScaleKind;
}

// World values.

Vector3f Transform::GetPosition() const
{
    Vector3f p = m_LocalPosition;
    // Each father scales, then rotates, then moves the point. A local (1, 0, 0) under a father at
    // (10, 0, 0) with scale 2 and no rotation becomes (12, 0, 0). The climb reads the local values
    // and not the matrix cache, so it also sees values that were stored silently.
    for (const Transform* a = m_Father; a != nullptr; a = a->m_Father)
        p = a->m_LocalPosition + RotateVectorByQuat(a->m_LocalRotation, Scale(a->m_LocalScale, p));
    return p;
}

Quaternionf Transform::GetRotation() const
{
    Quaternionf q = m_LocalRotation;
    // Fathers multiply from the left because their rotation applies after the child's. Scale takes
    // no part, so a mirrored father does not show in the result.
    for (const Transform* a = m_Father; a != nullptr; a = a->m_Father)
        q = a->m_LocalRotation * q;
    return q;
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    Vector3f p = m_LocalPosition;
    Quaternionf q = m_LocalRotation;
    // One climb serves both results. The position step uses only the father's own local values,
    // never the rotation gathered so far.
    for (const Transform* a = m_Father; a != nullptr; a = a->m_Father)
    {
        p = a->m_LocalPosition + RotateVectorByQuat(a->m_LocalRotation, Scale(a->m_LocalScale, p));
        q = a->m_LocalRotation * q;
    }
    position = p;
    rotation = q;
}

int Transform::GetPositionRotationAndScaleKind(Vector3f& position, Quaternionf& rotation) const
{
    Vector3f p = m_LocalPosition;
    Quaternionf q = m_LocalRotation;
    int kind = m_LocalScaleKind;
    for (const Transform* a = m_Father; a != nullptr; a = a->m_Father)
    {
        p = a->m_LocalPosition + RotateVectorByQuat(a->m_LocalRotation, Scale(a->m_LocalScale, p));
        q = a->m_LocalRotation * q;
        // The kind is gathered from the child upwards here and from the father downwards in
        // GetLocalToWorldMatrix; the symmetric combination gives the same answer either way.
        kind = CombineScaleKind(kind, a->m_LocalScaleKind);
    }
    position = p;
    rotation = q;
    return kind;
}

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    Vector3f p = point;
    for (const Transform* a = this; a != nullptr; a = a->m_Father)
        p = a->m_LocalPosition + RotateVectorByQuat(a->m_LocalRotation, Scale(a->m_LocalScale, p));
    return p;
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    // The recursion goes up to the root first and then undoes one level at a time on the way back:
    // translation, rotation, scale, the reverse of TransformPoint. Under a father at (10, 0, 0)
    // with scale 2, the world point (12, 0, 0) becomes (2, 0, 0) and then (1, 0, 0) in the
    // father's space.
    Vector3f p = m_Father ? m_Father->InverseTransformPoint(point) : point;
    // The conjugate is the inverse of a unit quaternion only, so this relies on m_LocalRotation
    // having length 1.
    p = RotateVectorByQuat(Conjugate(m_LocalRotation), p - m_LocalPosition);
    if (m_LocalScaleKind != kNoScaleTransform)
        p = Scale(p, InverseSafe(m_LocalScale));
    return p;
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    // Only the world rotation is applied: scale and position have no influence, and the length of
    // the vector is kept as long as the rotations are of unit length.
    return RotateVectorByQuat(GetRotation(), direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(Conjugate(GetRotation()), direction);
}

Matrix3x3f Transform::GetWorldMatrix3x3() const
{
    const Matrix3x3f local = RotationMatrix(m_LocalRotation) * DiagonalMatrix(m_LocalScale);
    if (m_Father == nullptr)
        return local;
    // Multiplying whole matrices keeps the shear that arises when a rotated child sits under a
    // non-uniformly scaled father, which a separate rotation and scale could not express.
    return m_Father->GetWorldMatrix3x3() * local;
}

Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    // Taking the world rotation off the world matrix leaves the scale, on the diagonal when there
    // is no shear.
    return RotationMatrix(Conjugate(GetRotation())) * GetWorldMatrix3x3();
}

Vector3f Transform::GetLossyScale() const
{
    const Matrix3x3f m = GetWorldRotationAndScale();
    // Off-diagonal shear is dropped, so the result is exact only while the fathers' scales and
    // rotations produce none.
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

Matrix4x4f Transform::ComputeLocalMatrix() const
{
    Matrix4x4f local;
    // Scales within 1e-4 of one are classified as no scale, so their small deviation is left out
    // of the matrix.
    if (m_LocalScaleKind == kNoScaleTransform)
        local.MakeTranslationRotation(m_LocalPosition, m_LocalRotation);
    else
        local.MakeTranslationRotationScale(m_LocalPosition, m_LocalRotation, m_LocalScale);
    return local;
}

// Despite its name this climbs in a loop. It multiplies local matrices up to the nearest father
// with a valid cache, or to the root, and then caches the result for this transform only; the
// fathers passed on the way stay uncached.
int Transform::GetLocalToWorldMatrixRecursive(Matrix4x4f& out) const
{
    if (m_CacheValid)
    {
        out = m_CachedLocalToWorld;
        return m_CachedScaleKind;
    }
    out = ComputeLocalMatrix();
    int kind = m_LocalScaleKind;
    const Transform* a = m_Father;
    while (a != nullptr && !a->m_CacheValid)
    {
        out = a->ComputeLocalMatrix() * out;
        kind = CombineScaleKind(kind, a->m_LocalScaleKind);
        a = a->m_Father;
    }
    // That father's cached matrix already holds everything above it, so the climb can end there.
    if (a != nullptr)
    {
        out = a->m_CachedLocalToWorld * out;
        kind = CombineScaleKind(kind, a->m_CachedScaleKind);
    }
    m_CachedLocalToWorld = out;
    m_CachedScaleKind = static_cast<uint8_t>(kind);
    m_CacheValid = true;
    return kind;
}

int Transform::GetLocalToWorldMatrix(Matrix4x4f& out) const
{
    if (m_CacheValid)
    {
        out = m_CachedLocalToWorld;
        return m_CachedScaleKind;
    }
    // The invalid part of the chain, up to 31 entries, without recursion.
    enum
    {
        kMaxChain = 31
    };
    const Transform* chain[kMaxChain];
    int count = 0;
    const Transform* t = this;
    // Gathers this transform and its uncached fathers until it meets a cached one, the root or the
    // limit. With 40 uncached levels, this transform and its 30 nearest fathers enter the chain,
    // and t is left at the next one up.
    while (t != nullptr && !t->m_CacheValid && count < kMaxChain)
    {
        // Each matrix below is written on the way back down, after the
        // fathers' are built: asked for now, the lines arrive meanwhile.
        __builtin_prefetch(&t->m_CachedLocalToWorld, 1);
        // The matrix may lie across two cache lines; the address of its last byte asks for the
        // second.
        __builtin_prefetch(reinterpret_cast<const char*>(&t->m_CachedLocalToWorld + 1) - 1, 1);
        chain[count++] = t;
        t = t->m_Father;
    }
    if (t != nullptr)
        __builtin_prefetch(&t->m_CachedLocalToWorld);
    // The chain is full and the father above it has no matrix yet. The call is made for its side
    // effect, which is to fill t's cache, the one the loop below starts from.
    if (t != nullptr && !t->m_CacheValid)
    {
        Matrix4x4f ignored;
        t->GetLocalToWorldMatrixRecursive(ignored);
    }
    // Runs from the topmost entry down, so that p's cached matrix is finished before its child
    // multiplies with it. Unlike the recursive variant this leaves each transform of the chain
    // cached, which makes later queries for siblings short.
    for (int i = count - 1; i >= 0; --i)
    {
        const Transform* n = chain[i];
        const Transform* p = n->m_Father;
        const Matrix4x4f local = n->ComputeLocalMatrix();
        if (p != nullptr)
        {
            MultiplyAffineMatrices(p->m_CachedLocalToWorld, local, n->m_CachedLocalToWorld);
            n->m_CachedScaleKind = static_cast<uint8_t>(CombineScaleKind(p->m_CachedScaleKind, n->m_LocalScaleKind));
        }
        else
        {
            n->m_CachedLocalToWorld = local;
            n->m_CachedScaleKind = static_cast<uint8_t>(CombineScaleKind(0, n->m_LocalScaleKind));
        }
        // Set only after matrix and kind are both written, as readers of the cache take the two
        // together.
        n->m_CacheValid = true;
    }
    out = m_CachedLocalToWorld;
    return m_CachedScaleKind;
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    Matrix4x4f m;
    GetLocalToWorldMatrix(m);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    Matrix4x4f m;
    // Nothing is cached in this direction; each call rebuilds the inverse up to the root. Per
    // level, translation and rotation are undone first and then the scale, and the father's
    // inverse stands on the right because it acts on a world point first.
    m.MakeInverseTranslationRotation(m_LocalPosition, m_LocalRotation);
    if (m_LocalScaleKind != kNoScaleTransform)
    {
        Matrix4x4f scale;
        // An axis with a scale near zero gets a row of zeros here, so points come back flattened
        // along it.
        scale.MakeScale(InverseSafe(m_LocalScale));
        m = scale * m;
    }
    if (m_Father != nullptr)
        m = m * m_Father->GetWorldToLocalMatrix();
    return m;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Vector3f p;
    Quaternionf q;
    // The position still includes the effect of the fathers' scales; only the axes of the
    // resulting matrix are left unscaled.
    GetPositionAndRotation(p, q);
    Matrix4x4f m;
    m.MakeTranslationRotation(p, q);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Vector3f p;
    Quaternionf q;
    GetPositionAndRotation(p, q);
    Matrix4x4f m;
    m.MakeInverseTranslationRotation(p, q);
    return m;
}

int Transform::GetWorldScaleMatrix(Matrix4x4f& out) const
{
    Matrix4x4f localToWorld;
    const int kind = GetLocalToWorldMatrix(localToWorld);
    // Without a scale bit in the whole chain the product below would be identity up to rounding,
    // so the inverse is saved.
    if ((kind & (kUniformScaleTransform | kNonUniformScaleTransform)) == 0)
    {
        out.MakeIdentity();
        return kind;
    }
    // Undoing world position and rotation leaves only scale and shear. The translations cancel up
    // to rounding, and the last column is then cleared so that it holds exact zeros.
    out = GetWorldToLocalMatrixNoScale() * localToWorld;
    out.Get(0, 3) = 0.0f;
    out.Get(1, 3) = 0.0f;
    out.Get(2, 3) = 0.0f;
    return kind;
}

// World setters.

void Transform::SetPosition(const Vector3f& position)
{
    // The world point is taken into the father's space and stored as a local value, so the
    // comparison and the notification happen in SetLocalPosition. Along a father's axis with zero
    // scale the wanted coordinate is lost.
    SetLocalPosition(m_Father ? m_Father->InverseTransformPoint(position) : position);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    if (m_Father == nullptr)
        SetLocalRotation(rotation);
    else
        SetLocalRotation(Conjugate(m_Father->GetRotation()) * rotation);
}

void Transform::SetRotationSafe(const Quaternionf& rotation)
{
    if (m_Father == nullptr)
        SetLocalRotation(NormalizeSafe(rotation));
    else
        SetLocalRotation(NormalizeSafe(Conjugate(m_Father->GetRotation()) * rotation));
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    if (m_Father == nullptr)
    {
        m_LocalPosition = position;
        m_LocalRotation = NormalizeSafe(rotation);
    }
    else
    {
        m_LocalPosition = m_Father->InverseTransformPoint(position);
        m_LocalRotation = NormalizeSafe(Conjugate(m_Father->GetRotation()) * rotation);
    }
    // Both values are stored before this one walk. It is sent even when neither changed, unlike in
    // SetPosition and SetRotation, which drop equal values.
    SendTransformChanged(kPositionChanged | kRotationChanged);
}

void Transform::SetPositionSilently(const Vector3f& position)
{
    // Neither a message nor a cache update follows. GetLocalToWorldMatrix may go on returning the
    // old matrix until a change walk or InvalidateCachedMatrices reaches this transform.
    m_LocalPosition = m_Father ? m_Father->InverseTransformPoint(position) : position;
}

void Transform::SetRotationSilently(const Quaternionf& rotation)
{
    m_LocalRotation = m_Father ? Conjugate(m_Father->GetRotation()) * rotation : rotation;
}

// SetParent uses this after relinking, so that the restored values go out with its own single
// notification.
void Transform::SetWorldPositionAndRotationSilently(const Vector3f& position, const Quaternionf& rotation)
{
    if (m_Father == nullptr)
    {
        m_LocalPosition = position;
        m_LocalRotation = NormalizeSafe(rotation);
        return;
    }
    m_LocalPosition = m_Father->InverseTransformPoint(position);
    m_LocalRotation = NormalizeSafe(Conjugate(m_Father->GetRotation()) * rotation);
}

void Transform::SetLocalScaleFromWorldMatrix3x3(const Matrix3x3f& worldMatrix)
{
    // With the local scale at one, GetWorldMatrix3x3 holds just the fathers and this rotation. Its
    // inverse times the wanted matrix leaves the missing local scale on the diagonal: under a
    // father of scale 2, a wanted world scale of 6 gives 0.5 * 6 = 3. The rotation must be final
    // before the call, and shear is dropped.
    m_LocalScale = Vector3f::one();
    UpdateScaleKind();
    Matrix3x3f inverse = GetWorldMatrix3x3();
    inverse.Invert();
    const Matrix3x3f m = inverse * worldMatrix;
    m_LocalScale = Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
    UpdateScaleKind();
}

// Deferred setters.

void Transform::SetLocalPositionDeferred(const Vector3f& position)
{
    const Vector3f d = position - m_LocalPosition;
    // The limit is on the squared distance, so moves of up to 1e-5 are ignored. The comparison is
    // with the stored value, which an ignored move does not touch, so a slow drift is taken over
    // once it adds up.
    if (d.x * d.x + d.y * d.y + d.z * d.z <= 1e-10f)
        return;
    m_LocalPosition = position;
    // The value is stored at once, but receivers and cached matrices learn of it only when a walk
    // reaches this transform, usually through SendPendingChanges.
    m_PendingChanges |= kPositionChanged;
}

void Transform::SetLocalRotationDeferred(const Quaternionf& rotation)
{
    const Quaternionf d = rotation - m_LocalRotation;
    const Quaternionf s = rotation + m_LocalRotation;
    // q and -q are the same rotation.
    if (Dot(d, d) <= 1e-10f || Dot(s, s) <= 1e-10f)
        return;
    m_LocalRotation = rotation;
    m_PendingChanges |= kRotationChanged;
}

void Transform::SetLocalScaleDeferred(const Vector3f& scale)
{
    const Vector3f d = scale - m_LocalScale;
    if (d.x * d.x + d.y * d.y + d.z * d.z <= 1e-10f)
        return;
    m_LocalScale = scale;
    UpdateScaleKind();
    m_PendingChanges |= kScaleChanged;
}

void Transform::StoreLocalPositionDeferred(const Vector3f& position)
{
    m_LocalPosition = position;
    // Sets the bit without comparing, so even an unchanged position is reported at the next walk.
    m_PendingChanges |= kPositionChanged;
}

void Transform::StoreLocalRotationDeferred(const Quaternionf& rotation)
{
    m_LocalRotation = rotation;
    m_PendingChanges |= kRotationChanged;
}

void Transform::StoreLocalScaleDeferred(const Vector3f& scale)
{
    m_LocalScale = scale;
    UpdateScaleKind();
    m_PendingChanges |= kScaleChanged;
}

void Transform::SendPendingChanges()
{
    ChangeWalkScope walk;
    SendPendingChangesBelow(this);
}

void Transform::SendPendingChangesBelow(const Transform* root)
{
    // The search stops at the topmost transform with pending bits, because the walk started there
    // visits all below it and merges in whatever is pending on them. Branches without pending bits
    // get no message.
    if (m_PendingChanges != 0)
    {
        SendTransformChangedBelow(root, m_PendingChanges);
        return;
    }
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (Transform* child = WalkableChild(i, root))
            child->SendPendingChangesBelow(root);
    }
}

// Notifications.

Transform* Transform::WalkableChild(size_t index, const Transform* root) const
{
    // A walk can only come back to a transform it visited through a loop of
    // fathers, and every such loop passes through where it started.
    Transform* child = m_Children[index];
    // The father test also skips a child that is listed here but names another father, so it is
    // not visited from this list.
    return child != nullptr && child != root && child->m_Father == this ? child : nullptr;
}

void Transform::SendTransformChanged(int mask)
{
    ChangeWalkScope walk;
    // The flat walk returns false only before it has sent anything, so the recursive one can start
    // from the top without repeating a message. The walk number is drawn before either, and both
    // use the same one.
    if (!SendTransformChangedFlat(mask))
        SendTransformChangedBelow(this, mask);
}

// Flat change walks.

namespace
{
// Deeper hierarchies take the recursive walk.
constexpr uint32_t kFlatWalkMaxDepth = 32;
// Stands for "has not happened" in the three stamps below; an edit count would have to reach the
// largest 64-bit value to match it.
constexpr uint64_t kNeverBuilt = ~uint64_t(0);
} // namespace

// A hierarchy laid out as two arrays. The nodes stand in depth-first order, each father before its
// children, and each node owns one unbroken run of the receivers. The arrays hold plain pointers,
// so they may be used only while the hierarchy edit count equals builtAt.
struct Transform::FlatWalk
{
    struct Node
    {
        Transform* transform;
        Velto::GameObject* go;
        // Lets a walk find out whether the game object still exists without reading through a
        // pointer that may be dead.
        InstanceID goID;
        uint32_t firstReceiver, receiverCount;
        // Walk order: the father's node, this one's index in its children
        // and its depth below the walk's start.
        int32_t parent;
        uint32_t childIndex, depth;
    };
    struct Receiver
    {
        Velto::Component* component;
        ClassID classID;
        // In its game object's list, for a walk finished the old way.
        uint32_t index;
    };
    std::vector<Node> nodes;
    std::vector<Receiver> receivers;
    uint64_t builtAt = kNeverBuilt;
    // Built only once a walk finds the count where the walk before left it:
    // a hierarchy still being put together walks once and is edited again.
    uint64_t seenAt = kNeverBuilt;
    // The edit count at which the hierarchy proved too deep, so that later walks do not try the
    // same build again until something is edited.
    uint64_t refusedAt = kNeverBuilt;
    // A walk is running over it (a nested one from a receiver walks the old
    // way); a transform destroyed meanwhile leaves it to that walk to free.
    bool running = false;
    bool orphaned = false;

    bool Build(Transform& root);
    bool Append(Transform* t, const Transform* root, int32_t parent, uint32_t childIndex, uint32_t depth);
};

bool Transform::FlatWalk::Build(Transform& root)
{
    nodes.clear();
    receivers.clear();
    // The start has no father node; its -1 is what ends the climb in FinishFlatWalkTheOldWay.
    return Append(&root, &root, -1, 0, 0);
}

bool Transform::FlatWalk::Append(Transform* t, const Transform* root, int32_t parent, uint32_t childIndex,
                                 uint32_t depth)
{
    // Depths 0 to 31 pass, which matches the 32 entries of the mask array in RunFlatWalk. A
    // failure gives up the whole build and leaves the arrays half filled, but builtAt then still
    // says that nothing was built.
    if (depth >= kFlatWalkMaxDepth)
        return false;
    const MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
    const int id = kOnTransformChanged.messageID;
    const int options = registry.GetMessage(id).options;
    Velto::GameObject* go = t->GetGameObjectPtr();
    Node node;
    node.transform = t;
    node.go = go;
    node.goID = go ? go->GetInstanceID() : InstanceID();
    node.firstReceiver = static_cast<uint32_t>(receivers.size());
    node.parent = parent;
    node.childIndex = childIndex;
    node.depth = depth;
    if (go != nullptr)
    {
        // Read through the constant list: handing it out writable counts as an edit.
        const Velto::GameObject::Container& list = static_cast<const Velto::GameObject*>(go)->GetComponentContainer();
        for (size_t i = 0; i < list.size(); ++i)
        {
            const Velto::ComponentPair& pair = list[i];
            // The unsigned comparison turns away negative class IDs together with those past the
            // end of the registry.
            if (pair.component == nullptr ||
                static_cast<uint32_t>(pair.classID) >= static_cast<uint32_t>(registry.GetClassCount()))
                continue;
            // Every class whose bit can be on: the bits are switched on and
            // off around the physics steps and read at each walk. The
            // scripts' catch-all never takes this message, which does not
            // reach scripts: their components are neither listed nor fetched.
            if (registry.GetClassHandlers(pair.classID).MayHandle(id, options))
                receivers.push_back({pair.component, pair.classID, static_cast<uint32_t>(i)});
        }
    }
    // Has to be counted before the children are appended, since their receivers go into the same
    // array.
    node.receiverCount = static_cast<uint32_t>(receivers.size()) - node.firstReceiver;
    // Children refer to this node by index, because the array may move in memory while they are
    // being added.
    const int32_t self = static_cast<int32_t>(nodes.size());
    nodes.push_back(node);
    for (size_t i = 0; i < t->m_Children.size(); ++i)
    {
        if (Transform* child = t->WalkableChild(i, root))
        {
            if (!Append(child, root, self, static_cast<uint32_t>(i), depth + 1))
                return false;
        }
    }
    return true;
}

bool Transform::HasCurrentFlatWalk() const
{
    return m_FlatWalk != nullptr && m_FlatWalk->builtAt == Velto::GameObject::GetHierarchyEditCount();
}

void Transform::PrefetchChangeWalk(int stage) const
{
    // Each stage reads a pointer that the one before asked for: the transform first, then the flat
    // walk it points to, then the two arrays. The stages pay off when other work lies between
    // them, such as the same stage for other transforms.
    if (stage == 0)
    {
        __builtin_prefetch(this);
        __builtin_prefetch(&m_LocalScale);
        __builtin_prefetch(&m_FlatWalk);
        return;
    }
    const FlatWalk* flat = m_FlatWalk;
    if (flat == nullptr)
        return;
    if (stage == 1)
    {
        __builtin_prefetch(flat);
        return;
    }
    __builtin_prefetch(flat->nodes.data());
    __builtin_prefetch(flat->receivers.data());
}

void Transform::ReleaseFlatWalk()
{
    if (m_FlatWalk == nullptr)
        return;
    // RunFlatWalk still reads the arrays through its own reference when a receiver destroys the
    // transform, so here they are only marked and are deleted when that walk ends.
    if (m_FlatWalk->running)
        m_FlatWalk->orphaned = true;
    else
        delete m_FlatWalk;
    m_FlatWalk = nullptr;
}

bool Transform::SendTransformChangedFlat(int mask)
{
    // A leaf gains nothing; a parent change re-evaluates activity on the way.
    if (m_Children.empty() || (mask & (kParentChanged | kSiblingOrderChanged)) != 0 || !HasMessageHandlerRegistry() ||
        kOnTransformChanged.messageID < 0)
        return false;
    const uint64_t edits = Velto::GameObject::GetHierarchyEditCount();
    if (m_FlatWalk == nullptr)
    {
        m_FlatWalk = new FlatWalk();
        m_FlatWalk->seenAt = edits;
        return false;
    }
    FlatWalk& flat = *m_FlatWalk;
    if (flat.running)
        return false;
    // Take an edit count of 7. The first walk only notes it and goes recursively, the second finds
    // 7 again, builds the arrays and uses them, and the third uses them directly. After an edit to
    // 8 the next walk is recursive again and the one after it rebuilds.
    if (flat.builtAt != edits)
    {
        const bool stable = flat.seenAt == edits;
        flat.seenAt = edits;
        if (!stable || flat.refusedAt == edits)
            return false;
        // Build empties the arrays first, so the old stamp must be gone in case the build is
        // refused half way.
        flat.builtAt = kNeverBuilt;
        if (!flat.Build(*this))
        {
            flat.refusedAt = edits;
            return false;
        }
        flat.builtAt = edits;
    }
    RunFlatWalk(flat, mask);
    return true;
}

// Does for each node what SendTransformChangedBelow does for each transform, without following the
// child lists. After each receiver it compares the edit and removal counts with those at the
// start; a difference means that the array may hold dead pointers, and the remaining visits go
// through the real links instead.
void Transform::RunFlatWalk(FlatWalk& flat, int mask)
{
    const MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
    const int id = kOnTransformChanged.messageID;
    const uint64_t edits = flat.builtAt;
    uint64_t removals = Object::GetInstanceIDMapRemovalCount();
    // The change bits each depth hands down (its own and those from above).
    int masks[kFlatWalkMaxDepth];
    flat.running = true;
    const size_t count = flat.nodes.size();
    const FlatWalk::Node* nodes = flat.nodes.data();
    const FlatWalk::Receiver* receivers = flat.receivers.data();
    const size_t receiverCount = flat.receivers.size();
    // The walk is a chain of cache misses (each transform, each receiver):
    // what it will touch is asked for well ahead, so that they overlap.
    // Receivers whose class has the message switched off (rigidbodies and
    // colliders during the physics write-back) are not called, so not fetched.
    constexpr size_t kAhead = 16;
    auto fetchReceiver = [&](size_t r)
    {
        if (registry.HasBit(receivers[r].classID, id))
            __builtin_prefetch(receivers[r].component);
    };
    for (size_t n = 0; n < count && n < kAhead; ++n)
        __builtin_prefetch(&nodes[n].transform->m_PendingChanges, 1);
    for (size_t r = 0; r < receiverCount && r < kAhead; ++r)
        fetchReceiver(r);
    for (size_t n = 0; n < count; ++n)
    {
        const FlatWalk::Node& node = nodes[n];
        if (n + kAhead < count)
            __builtin_prefetch(&nodes[n + kAhead].transform->m_PendingChanges, 1);
        // The window moves on by this node's receiver count, so a receiver is asked for 16 places
        // before its turn; the first 16 were asked for before the loop.
        for (size_t r = node.firstReceiver + kAhead;
             r < node.firstReceiver + node.receiverCount + kAhead && r < receiverCount; ++r)
            fetchReceiver(r);
        Transform* t = node.transform;
        // In depth-first order the last mask written one level up belongs to this node's father: a
        // node at depth 2 reads masks[1], and whole subtrees of its earlier siblings write only
        // depth 2 and below.
        const int inherited = node.depth == 0 ? mask : (masks[node.depth - 1] | kInheritedChange | kPositionChanged);
        const bool hadPending = t->m_PendingChanges != 0;
        const int c = t->m_PendingChanges | inherited;
        t->m_PendingChanges = 0;
        const int d = hadPending ? (c & ~kInheritedChange) : c;
        t->m_CacheValid = false;
        masks[node.depth] = c;
        MessageData data = MessageData::Int(d);
        // Its game object is the one listed: setting a component's game
        // object counts as an edit.
        Velto::GameObject* go = node.go;
        // The mask of a flat walk never has these bits, so they can come only from what was
        // pending on this node. Activity is then re-evaluated, which the flat loop does not do,
        // and the rest goes recursively from this node's first component.
        if ((d & (kParentChanged | kSiblingOrderChanged)) != 0)
        {
            FinishFlatWalkTheOldWay(flat, n, masks, d, data, 0);
            break;
        }
        // The cache is already dropped and the mask stored at this point, so a node without
        // receivers still passes the change on to its children.
        if (!t->m_NotifyChanged || go == nullptr)
            continue;
        int finishFrom = -1;
        for (uint32_t r = node.firstReceiver; r < node.firstReceiver + node.receiverCount; ++r)
        {
            const FlatWalk::Receiver& receiver = receivers[r];
            // Read at each visit and not stored in the arrays, since a class can have the message
            // switched on or off without a hierarchy edit.
            if (!registry.HasBit(receiver.classID, id))
                continue;
            registry.GetClassHandlers(receiver.classID).HandleMessage(receiver.component, id, &data);
            // A receiver that edited a list or destroyed anything: the rest
            // goes as the recursive walk would have gone on from here.
            if (Velto::GameObject::GetHierarchyEditCount() != edits ||
                Object::GetInstanceIDMapRemovalCount() != removals)
            {
                // The receiver may have destroyed its own game object. Only if the ID still leads
                // to the same object does the message go on, at the component after the one just
                // called; otherwise -1 skips the rest of this node's components.
                finishFrom = Object::IDToPointer(node.goID) == go ? static_cast<int>(receiver.index) + 1 : -1;
                break;
            }
        }
        // The counts are compared again because -1 stands both for an undisturbed node and for a
        // game object that is gone.
        if (finishFrom != -1 || Velto::GameObject::GetHierarchyEditCount() != edits ||
            Object::GetInstanceIDMapRemovalCount() != removals)
        {
            FinishFlatWalkTheOldWay(flat, n, masks, d, data, finishFrom);
            break;
        }
    }
    flat.running = false;
    // The transform that owned the arrays was destroyed during the walk and left them to be freed
    // here.
    if (flat.orphaned)
        delete &flat;
}

void Transform::FinishFlatWalkTheOldWay(const FlatWalk& flat, size_t node, const int* masks, int d, MessageData& data,
                                        int nextComponent)
{
    Transform* t = flat.nodes[node].transform;
    Velto::GameObject* go = t->GetGameObjectPtr();
    // A negative index means that no component of this node is to be called any more; zero sends
    // to the whole list.
    if (nextComponent >= 0 && t->m_NotifyChanged && go != nullptr)
        go->SendMessageFrom(kOnTransformChanged, data, static_cast<size_t>(nextComponent));
    if ((d & (kParentChanged | kSiblingOrderChanged)) != 0 && go != nullptr)
    {
        go->ReevaluateActive();
        go->SendMessage(kOnTransformParentChanged);
    }
    // This node's children, then each father's later children, up to here.
    size_t from = 0;
    // Suppose the walk stopped at A1, the first child of A, which is the first child of the start.
    // A1's children are visited first, then A's list from index 1, then the start's list from
    // index 1, which is A's next sibling. Every level passes on the mask stored for its own depth.
    for (int32_t at = static_cast<int32_t>(node); at >= 0;)
    {
        const FlatWalk::Node& n = flat.nodes[at];
        const int childMask = masks[n.depth] | kInheritedChange | kPositionChanged;
        for (size_t i = from; i < n.transform->m_Children.size(); ++i)
        {
            if (Transform* child = n.transform->WalkableChild(i, this))
                child->SendTransformChangedBelow(this, childMask);
        }
        from = n.childIndex + 1;
        at = n.parent;
    }
}

uint32_t Transform::GetChangeWalk()
{
    // Zero outside a walk. Within one, each call gets the same number, so a receiver reached
    // several times can tell one walk from the next.
    return tChangeWalk;
}

void Transform::SendTransformChangedBelow(const Transform* root, int mask)
{
    const bool hadPending = m_PendingChanges != 0;
    const int c = m_PendingChanges | mask;
    // Cleared before any receiver runs, so a change that a receiver defers on this transform stays
    // pending for a later walk instead of being wiped.
    m_PendingChanges = 0;
    // With pending bits this transform changed on its own account, so its receivers do not get the
    // inherited mark. Pending scale plus an inherited rotation, for example, arrives as scale,
    // rotation and position without the mark, while the children are handed the mark in any case.
    const int d = hadPending ? (c & ~kInheritedChange) : c;
    // Dropped before the message goes out, so a receiver that asks for the matrix gets one built
    // from the new values. The fathers within the walk were handled earlier.
    m_CacheValid = false;

    // A walk over a body's hierarchy waits mostly on cache misses: the
    // children are asked for while this game object's receivers run, and
    // what each child's visit reads first before the walk goes down.
    PrefetchChildren();
    GameObject* go = GetGameObjectPtr();
    if (m_NotifyChanged && go != nullptr)
    {
        MessageData data = MessageData::Int(d);
        go->SendMessage(kOnTransformChanged, data);
    }
    // The parent bits are part of the mask handed down, so each descendant re-evaluates its
    // activity and sends this message too, not only the transform that was moved.
    if ((d & (kParentChanged | kSiblingOrderChanged)) != 0 && go != nullptr)
    {
        go->ReevaluateActive();
        go->SendMessage(kOnTransformParentChanged);
    }
    PrefetchChildVisits();
    // The size is read again in each round because receivers may add or remove children during the
    // walk, which would break an iterator.
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (Transform* child = WalkableChild(i, root))
            child->SendTransformChangedBelow(root, c | kInheritedChange | kPositionChanged);
    }
}

void Transform::PrefetchChildren() const
{
    // A null entry does no harm here, as a prefetch of a bad address does not fault.
    // PrefetchChildVisits reads the child's own fields and has to test for null.
    for (Transform* child : m_Children)
        __builtin_prefetch(child);
}

void Transform::PrefetchChildVisits() const
{
    for (const Transform* child : m_Children)
    {
        if (child == nullptr)
            continue;
        if (child->m_NotifyChanged && child->GetGameObjectPtr() != nullptr)
            __builtin_prefetch(child->GetGameObjectPtr()->GetComponentListAddress());
        if (!child->m_Children.empty())
            __builtin_prefetch(child->m_Children.data());
    }
}

void Transform::SendMessageToHierarchy(const EngineMessage& message, MessageData& data)
{
    SendMessageBelow(this, message, data);
}

void Transform::SendMessageBelow(const Transform* root, const EngineMessage& message, MessageData& data)
{
    // Fathers get the message before their children, and all receivers share the one data object.
    // A transform without a game object is skipped, but its children are still visited.
    if (GameObject* go = GetGameObjectPtr())
        go->SendMessage(message, data);
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (Transform* child = WalkableChild(i, root))
            child->SendMessageBelow(root, message, data);
    }
}

void Transform::SendBeforeParentChanged()
{
    MessageData empty;
    SendMessageToHierarchy(kOnBeforeTransformParentChanged, empty);
}

void Transform::InvalidateCachedMatrices()
{
    InvalidateBelow(this);
}

void Transform::InvalidateBelow(const Transform* root)
{
    // The walk does not stop at a transform that is already invalid:
    // GetLocalToWorldMatrixRecursive can leave a valid cache below uncached fathers.
    m_CacheValid = false;
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (Transform* child = WalkableChild(i, root))
            child->InvalidateBelow(root);
    }
}

// Hierarchy.

int Transform::FindChildEntry(const Transform* child) const
{
    // A linear search by pointer that gives the first match, or -1; its cost grows with the number
    // of siblings.
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (m_Children[i] == child)
            return static_cast<int>(i);
    }
    return -1;
}

void Transform::RemoveChildEntry(const Transform* child)
{
    const int index = FindChildEntry(child);
    if (index >= 0)
        m_Children.erase(m_Children.begin() + index);
    Velto::GameObject::NoteHierarchyEdit();
}

bool Transform::IsChildOf(const Transform& other) const
{
    // The climb starts at this transform, so it counts as its own child. SetParent relies on that
    // to refuse a transform as its own father.
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
    {
        if (t == &other)
            return true;
    }
    return false;
}

int Transform::GetDepth() const
{
    int depth = 0;
    for (const Transform* t = m_Father; t != nullptr; t = t->m_Father)
        ++depth;
    return depth;
}

Transform* Transform::GetRoot()
{
    Transform* t = this;
    while (t->m_Father != nullptr)
        t = t->m_Father;
    return t;
}

int Transform::GetSiblingIndex() const
{
    // Gives -1 if the father does not list this transform, and 0 for a root.
    return m_Father ? m_Father->FindChildEntry(this) : 0;
}

bool Transform::SetParent(Transform* newFather, int flags)
{
    // Asking for the present father counts as success and sends nothing. A null father makes this
    // transform a root.
    if (newFather == m_Father)
        return true;
    GameObject* ownGO = GetGameObjectPtr();
    GameObject* newGO = OwnerOf(newFather);
    GameObject* oldGO = OwnerOf(m_Father);
    // All refusals come before the first message and the first change of a link, so a call that
    // returns false leaves the hierarchy as it was.
    if ((ownGO && ownGO->IsDestroying()) || (newGO && newGO->IsDestroying()))
        return false;
    VELTO_FAIL_IF_MODE_V((oldGO && oldGO->IsActivating()) || (newGO && newGO->IsActivating()),
                         "Cannot change GameObject hierarchy while activating or deactivating the parent.",
                         kLogModeError, GetInstanceID(), false);
    // A father from this transform's own subtree would close a loop, and the climbs to the root
    // would never end.
    if (newFather != nullptr && newFather->IsChildOf(*this))
        return false;

    // In a silent change the local values stay as they are whatever kWorldPositionStays says,
    // because the restoring below happens only together with the messages.
    const bool silent = (flags & kSilentParentChange) != 0;
    const bool keepWorld = (flags & kWorldPositionStays) != 0;
    if (!silent)
        SendBeforeParentChanged();

    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldMatrix;
    UI::RectTransform* rect = GetClassID() == kClassRectTransform ? static_cast<UI::RectTransform*>(this) : nullptr;
    UI::RectTransform::ParentChangeState rectState;
    if (keepWorld)
    {
        // Has to be read while the old links stand; after the relinking the same getters would
        // answer for the new father.
        GetPositionAndRotation(worldPosition, worldRotation);
        worldMatrix = GetWorldMatrix3x3();
        if (rect != nullptr)
            rectState = rect->CaptureBeforeParentChange();
    }

    Transform* oldFather = m_Father;
    if (oldFather != nullptr)
        oldFather->RemoveChildEntry(this);
    // The transform always becomes the last child; SetSiblingIndex moves it elsewhere.
    if (newFather != nullptr)
        newFather->m_Children.push_back(this);
    m_Father = newFather;
    Velto::GameObject::NoteHierarchyEdit();

    if (!silent)
    {
        int mask = kParentChanged | kScaleChanged | kRotationChanged | kPositionChanged;
        if (keepWorld)
        {
            // Position and rotation come first, because solving for the scale reads the new local
            // rotation.
            SetWorldPositionAndRotationSilently(worldPosition, worldRotation);
            SetLocalScaleFromWorldMatrix3x3(worldMatrix);
            if (rect != nullptr)
                rect->RestoreAfterParentChange(rectState);
            // The world placement was kept, so this transform reports only the new parent. Its
            // descendants get the position bit as well, which the walk adds at each step down.
            mask = kParentChanged;
        }
        // The moved hierarchy hears of the change first, then the old father, then the new one,
        // with the links already final.
        SendTransformChanged(mask);
        if (GameObject* go = OwnerOf(oldFather))
            go->SendMessage(kOnTransformChildrenChanged);
        if (GameObject* go = OwnerOf(newFather))
            go->SendMessage(kOnTransformChildrenChanged);
    }
    // A silent change skipped the walk that drops cached matrices, so this is where they are
    // dropped for the whole subtree.
    InvalidateCachedMatrices();
    return true;
}

void Transform::RemoveFromParent(bool notify)
{
    // Kept in a local variable because m_Father is cleared before the former father is told. The
    // local values are not adjusted, so the world placement follows from them alone afterwards.
    Transform* father = m_Father;
    if (father == nullptr)
        return;
    const bool hasGO = GetGameObjectPtr() != nullptr;
    if (notify && hasGO)
        SendBeforeParentChanged();
    father->RemoveChildEntry(this);
    // Also forget the father: a transform that survives its removal (a refused
    // destruction) must not point at a father that is about to go.
    m_Father = nullptr;
    Velto::GameObject::NoteHierarchyEdit();
    if (notify && hasGO)
    {
        SendTransformChanged(kParentChanged);
        if (GameObject* go = father->GetGameObjectPtr())
            go->SendMessage(kOnTransformChildrenChanged);
    }
}

void Transform::SetSiblingIndex(int index, bool notify)
{
    if (m_Father == nullptr)
        return;
    TransformList& list = m_Father->m_Children;
    const size_t count = list.size();
    // A negative index turns into a huge unsigned number and is cut to the last position below, so
    // -1 moves the transform to the end.
    const size_t wanted = static_cast<size_t>(static_cast<unsigned>(index));
    if (wanted < count && list[wanted] == this)
        return;
    const size_t target = wanted <= count - 1 ? wanted : count - 1;
    const int current = m_Father->FindChildEntry(this);
    if (current < 0)
        return;
    list.erase(list.begin() + current);
    list.push_back(this);
    Velto::GameObject::NoteHierarchyEdit();
    // Move the appended entry down into place.
    for (size_t i = list.size() - 1; i > target; --i)
        list[i] = list[i - 1];
    list[target] = this;
    if (notify)
        SendTransformChanged(kSiblingOrderChanged);
}

Transform* Transform::FindRelative(const char* path, bool onlyActive)
{
    // The counter goes down again in the destructor, so each return path below leaves it balanced.
    struct Nesting
    {
        Nesting() { ++gFindNesting; }
        ~Nesting() { --gFindNesting; }
    } nesting;
    // Caps the recursion for very long paths: past 2000 nested searches the result is null, as for
    // a path that was not found.
    if (gFindNesting > 2000)
        return nullptr;
    if (path == nullptr || *path == 0)
        return this;

    // The third character must end the segment, so a child whose name merely starts with two dots
    // is still found by name. ".." on a root gives null.
    if (path[0] == '.' && path[1] == '.' && (path[2] == 0 || path[2] == '/'))
    {
        if (path[2] == 0)
            return m_Father;
        return m_Father ? m_Father->FindRelative(path + 3, false) : nullptr;
    }
    // A leading slash leaves this hierarchy and searches the active game objects from their roots.
    if (path[0] == '/')
        return FindGameObjectByPath(path);

    const char* slash = std::strchr(path, '/');
    const size_t segment = slash ? static_cast<size_t>(slash - path) : std::strlen(path);
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
            continue;
        GameObject* go = child->GetGameObjectPtr();
        if (onlyActive && (go == nullptr || !go->IsActive()))
            continue;
        const char* name = child->GetName();
        if (std::strlen(name) != segment || std::memcmp(name, path, segment) != 0)
            continue;
        if (slash == nullptr)
            return child;
        // A miss goes on to the next sibling, so with two children named "Arm" the path "Arm/Hand"
        // finds a Hand under either. The activity test covers the first level only. A trailing
        // slash leaves an empty rest, for which the child itself is returned.
        if (Transform* found = child->FindRelative(slash + 1, false))
            return found;
    }
    return nullptr;
}

Transform* FindGameObjectByPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    const bool absolute = path[0] == '/';
    if (absolute)
        ++path;
    if (*path == 0)
        return nullptr;
    Velto::ActiveGameObjectLists* lists = Velto::GetActiveGameObjectLists();
    if (lists == nullptr)
        return nullptr;
    const size_t pathLength = std::strlen(path);
    // Tagged objects are searched before untagged ones, so a match among them wins.
    for (Velto::GameObjectListNode* head : {&lists->tagged, &lists->untagged})
    {
        for (Velto::GameObjectListNode* node = head->next; node != head; node = node->next)
        {
            GameObject* go = node->owner;
            Transform* transform = go->GetTransformPtr();
            if (transform == nullptr)
                continue;
            const char* name = go->GetName();
            const size_t nameLength = std::strlen(name);
            // The name is compared with the start of the whole path and not with one segment, so a
            // name that contains a slash can match too.
            if (nameLength > pathLength || std::memcmp(name, path, nameLength) != 0)
                continue;
            // With a leading slash the first name must belong to a root; without one the search
            // may start at any active object.
            if (absolute && transform->GetParent() != nullptr)
                continue;
            const char* rest = path + nameLength;
            if (*rest == '/')
                ++rest;
            if (*rest == 0)
                return transform;
            if (Transform* found = transform->FindRelative(rest, true))
                return found;
        }
    }
    return nullptr;
}

EngineString Transform::GetRelativePath(const Transform* ancestor) const
{
    if (this == ancestor)
        return EngineString();
    EngineString path = GetName();
    // The ancestor's own name is left out: for B under A under Root, the path relative to Root is
    // "A/B". With null, or a transform that is not above this one, the climb reaches the root and
    // gives "Root/A/B".
    for (const Transform* t = m_Father; t != nullptr && t != ancestor; t = t->m_Father)
        path = EngineString(t->GetName()) + "/" + path;
    return path;
}

// Message interest.

int Transform::GetMessageInterest() const
{
    GameObject* go = GetGameObjectPtr();
    return (go != nullptr && go->WillHandleMessage(kOnTransformChanged)) ? 8 : 0;
}

void Transform::SetMessageInterest(int mask)
{
    // Takes the same bit that GetMessageInterest reports. While it is off, the change walks still
    // drop this transform's matrix and visit its children but send kOnTransformChanged to none of
    // its components.
    m_NotifyChanged = (mask & 8) != 0;
}

// Loading.

bool Transform::IsInFatherCycle() const
{
    // Floyd's walk up the father chain: damaged data may link a loop that
    // does not pass through this transform, so a plain walk could not end.
    const Transform* slow = m_Father;
    const Transform* fast = m_Father;
    while (fast != nullptr && fast->m_Father != nullptr)
    {
        slow = slow->m_Father;
        fast = fast->m_Father->m_Father;
        if (slow == fast)
            break;
    }
    if (fast == nullptr || fast->m_Father == nullptr)
        return false;
    // The meeting point lies on the loop, so one round from there shows whether this transform is
    // part of it. One that only hangs below a loop gets false; the loop is cut when one of its
    // members is checked.
    const Transform* t = slow;
    do
    {
        if (t == this)
            return true;
        t = t->m_Father;
    } while (t != slow);
    return false;
}

void Transform::CheckConsistency()
{
    // A finite sum times zero is zero; an infinity or NaN among the values
    // makes it NaN (so may an overflowing sum, which only costs the long way).
    // Values are nearly always finite: one test instead of ten.
    const float zeroIfFinite = (m_LocalRotation.x + m_LocalRotation.y + m_LocalRotation.z + m_LocalRotation.w +
                                m_LocalPosition.x + m_LocalPosition.y + m_LocalPosition.z + m_LocalScale.x +
                                m_LocalScale.y + m_LocalScale.z) *
                               0.0f;
    // NaN is unequal to zero as well, so it takes this branch, where each broken value is replaced
    // by zero.
    if (zeroIfFinite != 0.0f)
    {
        float* values[] = {&m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w,
                           &m_LocalPosition.x, &m_LocalPosition.y, &m_LocalPosition.z, &m_LocalScale.x,
                           &m_LocalScale.y,    &m_LocalScale.z};
        for (float* v : values)
        {
            if (!std::isfinite(*v))
                *v = 0.0f;
        }
    }
    // Follows the repair above, so a rotation whose four parts were all zeroed becomes identity.
    m_LocalRotation = NormalizeSafe(m_LocalRotation);

    Velto::GameObject::NoteHierarchyEdit();
    if (m_Father != nullptr && IsInFatherCycle())
    {
        ErrorStringObject("CheckConsistency: Transform is its own ancestor; detached from its parent", GetInstanceID());
        m_Father->RemoveChildEntry(this);
        m_Father = nullptr;
    }
    // The father link decides: a father that does not list this transform gets it appended, so
    // both sides agree.
    if (m_Father != nullptr && m_Father->FindChildEntry(this) < 0)
        m_Father->m_Children.push_back(this);

    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
        {
            ErrorStringObject("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            // The index stays where it is, because the erase moves the next entry into this place.
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        if (child->m_Father != this)
        {
            m_Children.erase(m_Children.begin() + i);
            ErrorStringObject("CheckConsistency: Transform child has another parent", child->GetInstanceID());
            continue;
        }
        bool removed = false;
        // The first listing is kept and later ones go: A B A becomes A B, and the order of the
        // others is unchanged.
        for (size_t j = i + 1; j < m_Children.size();)
        {
            if (m_Children[j] == child)
            {
                m_Children.erase(m_Children.begin() + j);
                removed = true;
            }
            else
            {
                ++j;
            }
        }
        if (removed)
            ErrorStringObject("CheckConsistency: Transform child is linked multiple times to parent; removed "
                              "extraneous links from parent",
                              child->GetInstanceID());
        ++i;
    }
    // The base may attach this transform to its game object, which walks the
    // hierarchy: only once the lists above are sound.
    Super::CheckConsistency();
}

void Transform::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if (mode == kPostLoadAddedInactive)
    {
        // Caches and scale kind are brought in line with the loaded values before the message,
        // since receivers may ask for matrices at once.
        InvalidateCachedMatrices();
        UpdateScaleKind();
        SendTransformChanged(kChangedByEngine | kScaleChanged | kRotationChanged | kPositionChanged);
    }
}

void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = Quaternionf::identity();
    m_LocalPosition = Vector3f::zero();
    m_LocalScale = Vector3f::one();
    UpdateScaleKind();
    m_CacheValid = false;
    // The father and the children are kept. Without a game object no walk is started from here.
    if (GetGameObjectPtr() != nullptr)
        SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
}

void MergeTransformInto(Transform& source, Transform& target, bool copyValues)
{
    Velto::GameObject::NoteHierarchyEdit();
    target.m_NotifyChanged = source.m_NotifyChanged;
    if (Transform* father = source.m_Father)
    {
        source.m_Father = nullptr;
        const int index = father->FindChildEntry(&source);
        // If the target has no father yet, it takes over the source's entry in place, which keeps
        // the order of the siblings. Otherwise the target stays where it is and the source's entry
        // is removed.
        if (target.m_Father == nullptr && index >= 0)
        {
            father->m_Children[index] = &target;
            target.m_Father = father;
        }
        else
        {
            father->RemoveChildEntry(&source);
        }
    }
    for (Transform* child : source.m_Children)
    {
        // A child the target already lists is not added again, which would make the walks visit it
        // twice.
        if (child == nullptr || target.FindChildEntry(child) >= 0)
            continue;
        child->m_Father = &target;
        target.m_Children.push_back(child);
    }
    source.m_Children.clear_dealloc();
    if (copyValues)
    {
        target.m_LocalPosition = source.m_LocalPosition;
        if (target.GetClassID() == kClassRectTransform)
            static_cast<UI::RectTransform&>(target).SetAnchoredPosition(
                Vector2f(source.m_LocalPosition.x, source.m_LocalPosition.y));
        target.m_LocalRotation = source.m_LocalRotation;
        target.m_LocalScale = source.m_LocalScale;
        // The new values are only marked as pending; the receivers hear of them at the next walk
        // that reaches the target.
        target.m_PendingChanges |= kPositionChanged | kRotationChanged | kScaleChanged;
        target.UpdateScaleKind();
    }
}
