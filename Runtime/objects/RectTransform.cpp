/*
 * Keeps a transform's local position and rect in step with its anchors, anchored position, size
 * delta and pivot. A setter recomputes the rect against the father's, and only a changed rect goes
 * on to the children and the dimension message. In the other direction, a position set from
 * outside arrives as a transform message and is converted into an anchored position; the class
 * marks its own writes with kChangedByEngine so that the two directions don't feed each other.
 * CalculateRect answers in the father's space, while the cached rect is relative to the pivot.
 */
#include "Runtime/objects/RectTransform.h"

#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/RendererServices.h"
#include "Runtime/objects/ScriptingObjects.h"
#include "Runtime/objects/UIServices.h"

namespace UI
{
namespace
{
bool IsZeroRect(const Rectf& r)
{
    return r.x == 0.0f && r.y == 0.0f && r.width == 0.0f && r.height == 0.0f;
}

void RectTransformChangedHandler(Object* receiver, int, MessageData* data)
{
    static_cast<RectTransform*>(receiver)->OnTransformChanged(data->GetInt());
}
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(RectTransform)

RectTransform::RectTransform(MemoryLabel label, ObjectCreationMode mode)
    : Transform(label, mode), m_CachedRect(0.0f, 0.0f, 0.0f, 0.0f), m_AnchorMin(0.5f, 0.5f), m_AnchorMax(0.5f, 0.5f),
      m_AnchoredPosition(0.0f, 0.0f), m_SizeDelta(100.0f, 100.0f), m_Pivot(0.5f, 0.5f)
{
    m_NotifyChanged = true;
}

RectTransform::~RectTransform() {}

void RectTransform::InitializeClass()
{
    RegisterMessageHandler(kClassRectTransform, kOnTransformChanged, &RectTransformChangedHandler, kMessageParamInt);
}

void RectTransform::SetMessageInterest(int mask)
{
    (void)mask;
    // A rect transform always handles its own changes.
    m_NotifyChanged = true;
}

const Rectf& RectTransform::GetRect()
{
    // An all-zero rect stands for "not computed yet", so a rect that really is all zero is worked
    // out again at every call.
    if (IsZeroRect(m_CachedRect))
        UpdateRectAndPosition();
    return m_CachedRect;
}

// A value approximately equal to the stored one is dropped; another must be stored before the
// update, which reads the members.
#define VELTO_RECT_SETTER(Name, Member)                                                                                \
    void RectTransform::Name(const Vector2f& value)                                                                    \
    {                                                                                                                  \
        if (CompareApproximatelyVector2f(value, Member))                                                               \
            return;                                                                                                    \
        Member = value;                                                                                                \
        UpdateRectTransform();                                                                                         \
    }

VELTO_RECT_SETTER(SetAnchorMin, m_AnchorMin)
VELTO_RECT_SETTER(SetAnchorMax, m_AnchorMax)
VELTO_RECT_SETTER(SetAnchoredPosition, m_AnchoredPosition)
VELTO_RECT_SETTER(SetSizeDelta, m_SizeDelta)
VELTO_RECT_SETTER(SetPivot, m_Pivot)
#undef VELTO_RECT_SETTER

Rectf RectTransform::CalculateRect() const
{
    // With no father, or one that is a plain transform, the parent rect stays zero: both anchors
    // fall on the origin and the size is the size delta alone.
    Rectf parent(0.0f, 0.0f, 0.0f, 0.0f);
    if (m_Father != nullptr && m_Father->GetClassID() == kClassRectTransform)
        parent = static_cast<RectTransform*>(m_Father)->GetRect();
    const float ax = parent.x + parent.width * m_AnchorMin.x;
    const float ay = parent.y + parent.height * m_AnchorMin.y;
    const float bx = parent.x + parent.width * m_AnchorMax.x;
    const float by = parent.y + parent.height * m_AnchorMax.y;
    // Example on x: a father rect at -100 with width 200, anchors 0 and 1, size delta -20, pivot
    // 0.5 and anchored position 0 give x = -100 + 0 + 10 = -90 and width = 200 - 20 = 180.
    return Rectf(ax + m_AnchoredPosition.x - m_SizeDelta.x * m_Pivot.x,
                 ay + m_AnchoredPosition.y - m_SizeDelta.y * m_Pivot.y, bx - ax + m_SizeDelta.x,
                 by - ay + m_SizeDelta.y);
}

Vector3f RectTransform::CalculatePivotPosition() const
{
    const Rectf r = CalculateRect();
    return Vector3f(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y, m_LocalPosition.z);
}

int RectTransform::UpdateRectAndPosition()
{
    int result = 0;
    const Rectf r = CalculateRect();
    const Vector3f p(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y, m_LocalPosition.z);
    if (m_LocalPosition.x != p.x || m_LocalPosition.y != p.y)
    {
        m_LocalPosition = p;
        m_PendingChanges |= kPositionChanged;
        // 0x40: our own handler must not turn this back into an anchored position.
        SendTransformChanged(kChangedByEngine | kPositionChanged);
        result |= kPositionUpdated;
    }
    // Subtracting the pivot position hides a pure move, since r and p shift together; kRectUpdated
    // therefore reports a new size or pivot.
    const Rectf cached(r.x - p.x, r.y - p.y, r.width, r.height);
    if (!(cached == m_CachedRect))
    {
        m_CachedRect = cached;
        result |= kRectUpdated;
    }
    return result;
}

void RectTransform::UpdateRectTransform()
{
    if ((UpdateRectAndPosition() & kRectUpdated) == 0)
        return;
    UpdateChildren();
    SendMessage(kOnRectTransformDimensionsChange);
}

void RectTransform::UpdateChildren()
{
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i];
        // The walk stops at a plain transform: rect transforms directly below it see a zero parent
        // rect, which this change can't affect.
        if (child->GetClassID() != kClassRectTransform)
            continue;
        RectTransform* rect = static_cast<RectTransform*>(child);
        if ((rect->UpdateRectAndPosition() & kRectUpdated) == 0)
            continue;
        rect->UpdateChildren();
        rect->SendMessage(kOnRectTransformDimensionsChange);
    }
}

void RectTransform::OnTransformChanged(int mask)
{
    // Under a new father the anchors win: the local position is recomputed from them, not
    // converted into an anchored position.
    if (mask & kParentChanged)
    {
        UpdateRectTransform();
        return;
    }
    if ((mask & (kChangedByEngine | kSiblingOrderChanged | kPositionChanged)) != kPositionChanged)
        return;
    // Only a father moved: the local position and the father's rect, which
    // the anchored position is made from, are what they were.
    if (mask & kInheritedChange)
        return;
    // This rect's pivot is where the present anchored position would put the object; the distance
    // from there to the actual position is added. With anchored x 10, computed x 60 and a new
    // local x of 75, the result is 75 + 10 - 60 = 25.
    const Rectf r = CalculateRect();
    const Vector2f anchored(m_LocalPosition.x + m_AnchoredPosition.x - (r.x + r.width * m_Pivot.x),
                            m_LocalPosition.y + m_AnchoredPosition.y - (r.y + r.height * m_Pivot.y));
    // If the setter has to adjust the local position again, its message carries kChangedByEngine
    // and is ignored above.
    SetAnchoredPosition(anchored);
}

void RectTransform::Reset()
{
    Transform::Reset();
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_AnchoredPosition = Vector2f(0.0f, 0.0f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_Pivot = Vector2f(0.5f, 0.5f);
}

void RectTransform::ContextReset()
{
    Transform::ContextReset();
    Velto::GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    Velto::Component* renderer = go->FindComponentExact(kClassSpriteRenderer);
    const RendererServiceFunctions* services = Service<const RendererServiceFunctions>::Get();
    if (renderer == nullptr || services == nullptr || services->getSpriteRendererSprite == nullptr)
        return;
    Rectf rect;
    float pixelsToUnits = 0.0f;
    AABB bounds;
    const SpriteQueries* sprites = Service<const SpriteQueries>::Get();
    Sprite* sprite = services->getSpriteRendererSprite(*renderer);
    if (sprite == nullptr || sprites == nullptr || sprites->getGeometryOf == nullptr ||
        !sprites->getGeometryOf(sprite, rect, pixelsToUnits, bounds))
    {
        SetSizeDelta(Vector2f(1.0f, 1.0f));
        return;
    }
    const Vector2f size(rect.width / pixelsToUnits, rect.height / pixelsToUnits);
    SetSizeDelta(size);
    // The pivot is the fraction of the size that lies between the lower edge of the bounds and
    // their origin: centre 0.5, extent 1 and size 2 give -(0.5 - 1) / 2 = 0.25. A zero size can't
    // be divided by.
    if (size.x != 0.0f && size.y != 0.0f)
    {
        SetPivot(Vector2f(-(bounds.m_Center.x - bounds.m_Extent.x) / size.x,
                          -(bounds.m_Center.y - bounds.m_Extent.y) / size.y));
    }
}

void RectTransform::PostLoad(int mode)
{
    Transform::PostLoad(mode);
    UpdateRectTransform();
    SendReapplyDrivenProperties();
}

void RectTransform::Deactivate(int deactivationMode)
{
    Transform::Deactivate(deactivationMode);
    if (deactivationMode == Velto::kDeprecatedDeactivateToggleForLevelLoad)
    {
        MessageData empty;
        SendMessageToHierarchy(kOnRectTransformRemoved, empty);
    }
    SendReapplyDrivenProperties();
}

void RectTransform::SendReapplyDrivenProperties()
{
    if (!HasGlobalManager(kMonoManagerSlot))
        return;
    if (IScriptingObjects* scripting = Service<IScriptingObjects>::Get())
        scripting->CallEngineScriptCallback("RectTransform", "SendReapplyDrivenProperties", *this);
}

RectTransform::ParentChangeState RectTransform::CaptureBeforeParentChange()
{
    ParentChangeState state;
    state.rect = GetRect();
    // Read after GetRect, which may itself move the local position when the rect was not computed
    // yet.
    state.worldPosition = GetPosition();
    return state;
}

void RectTransform::RestoreAfterParentChange(const ParentChangeState& state)
{
    // Finds the size under the new father, so that the size delta can take up the difference: a
    // width of 180 before and 80 now adds 100.
    UpdateRectAndPosition();
    m_SizeDelta.x += state.rect.width - m_CachedRect.width;
    m_SizeDelta.y += state.rect.height - m_CachedRect.height;
    UpdateRectAndPosition();
    const Vector3f d = state.worldPosition - GetPosition();
    // The world offset is turned into the father's space without the matrix's translation, because
    // it is a difference and not a point; the resulting z is dropped.
    const Matrix4x4f m = m_Father ? m_Father->GetWorldToLocalMatrix() : GetWorldToLocalMatrix();
    m_AnchoredPosition.x += m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
    m_AnchoredPosition.y += m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
    UpdateRectTransform();
}
} // namespace UI

UI::RectTransform* CastToRectTransform(Transform* transform)
{
    return dynamic_instanceid_cast<UI::RectTransform>(transform);
}
