/*
 * Clips a set of targets to the common area of this mask and the masks gathered with it, measured
 * in the space of each mask's outermost canvas. Hierarchy changes only set a flag; ApplyClipping
 * then collects the masks again, intersects their rects, sends a changed result to the targets and
 * lets them cull. The last rect and its validity are kept, so that a target added between two
 * passes gets the current clip at once. An invalid result is the zero rect throughout.
 */
#include "managed/ui/RectMask2D.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "core/log/Assert.h"
#include "managed/engine-api/RectTransformUtility.h"
#include "managed/ui/MaskHierarchy.h"

#include <algorithm>

namespace VeltoEngine::UI
{
namespace
{
ambrel::ArrayOf<Vector3>* FourCorners()
{
    return static_cast<ambrel::ArrayOf<Vector3>*>(ambrel::NewArray(ManagedClassOf<Vector3>(), 4));
}

int32_t IndexOf(ambrel::List* list, Object* item)
{
    VELTO_ASSERT(list != nullptr);
    for (int32_t i = 0; i < list->size; ++i)
        if (ambrel::ListGet(list, i) == item)
            return i;
    return -1;
}

// Exact comparison, so the smallest movement counts as a change and a NaN field makes a rect
// differ even from itself.
bool SameRect(const Rect& a, const Rect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
} // namespace

// ---- RectCornerClipper ---------------------------------------------------------------------------------
void RectCornerClipper::Ctor()
{
    m_WorldCorners = FourCorners();
    m_CanvasCorners = FourCorners();
}

// Turns the mask's world corners into the canvas's local space and spans the rect between corners
// 0 and 2, which lie opposite each other. That describes the mask fully while its sides run
// parallel to the canvas axes. If corner 2 falls left of or below corner 0, the width or height is
// negative, and IntersectMasks reports such a rect as not valid. The two corner arrays are scratch
// space that the next call overwrites.
Rect RectCornerClipper::RectInCanvas(Ref<RectTransform> t, Ref<Canvas> c)
{
    // Destroyed ones raise as missing ones do, before any corner is written.
    if (!t || !c)
        RaiseNullReference();
    t->GetWorldCorners(m_WorldCorners);
    Transform* canvasTransform = c->get_transform();
    for (int32_t i = 0; i < 4; ++i)
        (*m_CanvasCorners)[i] = canvasTransform->InverseTransformPoint((*m_WorldCorners)[i]);
    const Vector3& c0 = (*m_CanvasCorners)[0];
    const Vector3& c2 = (*m_CanvasCorners)[2];
    return Rect{c0.x, c0.y, c2.x - c0.x, c2.y - c0.y};
}

// ---- ClipRects -----------------------------------------------------------------------------------------
Rect ClipRects::Intersect(Rect a, Rect b)
{
    // For {0, 0, 10, 10} and {4, 2, 10, 10} the edges are x 4 to 10 and y 2 to 10, giving {4, 2,
    // 6, 8}.
    const float x0 = std::max(a.x, b.x);
    const float x1 = std::min(a.x + a.width, b.x + b.width);
    const float y0 = std::max(a.y, b.y);
    const float y1 = std::min(a.y + a.height, b.y + b.height);
    // Rects that merely touch pass this test and give zero width or height; IntersectMasks turns
    // that into an invalid result later.
    if (x1 >= x0 && y1 >= y0)
        return Rect{x0, y0, x1 - x0, y1 - y0};
    return Rect{0, 0, 0, 0};
}

Rect ClipRects::IntersectMasks(ambrel::List* masks, bool& valid)
{
    // Set to true only at the very end, so each early return leaves the result invalid together
    // with a zero rect. ApplyClipping relies on that pairing.
    valid = false;
    if (masks == nullptr || masks->size == 0)
        return Rect{0, 0, 0, 0};
    // A mask under no canvas has no rect in canvas space: nothing is visible
    // through it, and the rest of the canvas update goes on.
    // A mask above that was destroyed since the list was made no longer clips.
    bool first = true;
    Rect current{};
    for (int32_t i = 0; i < masks->size; ++i)
    {
        Ref<RectMask2D> mask = static_cast<RectMask2D*>(ambrel::ListGet(masks, i));
        if (!mask)
            continue;
        Rect rect{};
        if (!mask->TryGetCanvasRect(rect))
            return Rect{0, 0, 0, 0};
        // The first living mask supplies the starting rect; intersecting it with the
        // zero-initialised one would leave nothing. Once the area is empty, later masks cannot
        // make it grow again.
        current = first ? rect : Intersect(current, rect);
        first = false;
    }
    // Every listed mask was destroyed, so there is no rect to clip with.
    if (first)
        return Rect{0, 0, 0, 0};
    if (current.width <= 0 || current.height <= 0)
        return Rect{0, 0, 0, 0};
    valid = true;
    // The size is taken again from the far edges, so a lone mask gets the same float rounding as
    // if it were intersected with itself.
    return Rect{current.x, current.y, (current.x + current.width) - current.x,
                (current.y + current.height) - current.y};
}

// ---- RectMask2D ----------------------------------------------------------------------------------------
void RectMask2D::Ctor()
{
    UIComponentBase::Ctor();
    // The clipper and both lists exist from construction on, so targets can be added before the
    // first OnEnable.
    m_VertexClipper = New<RectCornerClipper>();
    m_ClipTargets = ambrel::NewList(ManagedClassOf<IRectClippable>());
    m_Clippers = ambrel::NewList(ManagedClassOf<RectMask2D>());
    m_LastClipRectCanvasSpace = Rect{0, 0, 0, 0};
    m_LastValidClipRect = false;
}

Canvas* RectMask2D::OutermostCanvas()
{
    // The search climbs from this object towards the root, so the last entry is the outermost
    // canvas. False leaves out inactive objects.
    ambrel::List* canvases = SharedListPool::Take(ManagedClassOf<Canvas>());
    get_gameObject()->GetComponentsInParent<Canvas>(false, canvases);
    Ref<Canvas> outermost = nullptr;
    if (canvases->size > 0)
        outermost = static_cast<Canvas*>(ambrel::ListGet(canvases, canvases->size - 1));
    // The canvas is copied out first, because giving the list back clears it. Both steps must stay
    // on every path, or the pool would have to make a new list for each call.
    SharedListPool::Give(canvases);
    return outermost ? outermost.Get() : nullptr;
}

bool RectMask2D::TryGetCanvasRect(Rect& rect)
{
    rect = Rect{0, 0, 0, 0};
    Canvas* canvas = OutermostCanvas();
    if (canvas == nullptr)
        return false;
    rect = m_VertexClipper->RectInCanvas(get_rectTransform(), canvas);
    return true;
}

Rect RectMask2D::get_canvasRect()
{
    Rect rect{};
    TryGetCanvasRect(rect);
    return rect;
}

RectTransform* RectMask2D::get_rectTransform()
{
    // Looked up on first use and kept; the lookup runs again whenever the kept reference tests
    // false.
    if (!m_RectTransform)
        m_RectTransform = GetComponent<RectTransform>();
    return m_RectTransform;
}

void RectMask2D::AddTarget(Object* clippable)
{
    if (clippable == nullptr)
        return;
    if (IndexOf(m_ClipTargets, clippable) < 0)
        ambrel::ListAdd(m_ClipTargets, clippable);
    // ApplyClipping sends the rect only when it changes, so a newcomer would otherwise stay
    // without a clip while the mask stands still. A target already listed is sent the values again
    // too.
    IRectClippable::ApplyClipRect::Call(clippable, m_LastClipRectCanvasSpace, m_LastValidClipRect);
    IRectClippable::CullToClip::Call(clippable, m_LastClipRectCanvasSpace, m_LastValidClipRect);
}

void RectMask2D::RemoveTarget(Object* clippable)
{
    if (clippable == nullptr)
        return;
    // The clip is switched off even when the target is not in the list, so removing twice is
    // harmless.
    IRectClippable::ApplyClipRect::Call(clippable, Rect{0, 0, 0, 0}, false);
    const int32_t i = IndexOf(m_ClipTargets, clippable);
    if (i >= 0)
        ambrel::ListRemoveAt(m_ClipTargets, i);
}

bool RectMask2D::IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera)
{
    // A mask that is off filters nothing and lets the pointer through. An active one tests its own
    // rect alone, not the intersection with other masks.
    if (!get_isActiveAndEnabled())
        return true;
    return RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform(), screenPoint, eventCamera);
}

void RectMask2D::ApplyClipping()
{
    if (m_ShouldRecalculateClipRects)
    {
        // Collecting walks the hierarchy, so it runs only after enabling, a new parent or a canvas
        // change has set the flag.
        MaskHierarchy::CollectRectMasks(this, m_Clippers);
        m_ShouldRecalculateClipRects = false;
    }
    bool valid = false;
    const Rect rect = ClipRects::IntersectMasks(m_Clippers, valid);
    // Comparing the rect alone also catches a change of validity: an invalid result is the zero
    // rect, while a valid one has a positive size before the final rounding.
    if (!SameRect(rect, m_LastClipRectCanvasSpace))
    {
        for (int32_t i = 0; i < m_ClipTargets->size; ++i)
            IRectClippable::ApplyClipRect::Call(ambrel::ListGet(m_ClipTargets, i), rect, valid);
        m_LastClipRectCanvasSpace = rect;
        m_LastValidClipRect = valid;
    }
    // Culling runs on every call, changed rect or not, since a target can move in or out of a clip
    // area that stays put.
    for (int32_t i = 0; i < m_ClipTargets->size; ++i)
        IRectClippable::CullToClip::Call(ambrel::ListGet(m_ClipTargets, i), m_LastClipRectCanvasSpace,
                                         m_LastValidClipRect);
}

void RectMask2D::OnEnable()
{
    UIComponentBase::OnEnable();
    // Mask lists collected earlier may be out of date, and OnDisable has emptied this one, so the
    // next ApplyClipping must collect again.
    m_ShouldRecalculateClipRects = true;
    ClipAreaRegistry::Register(this);
    MaskHierarchy::NotifyRectMaskChanged(this);
}

void RectMask2D::OnDisable()
{
    UIComponentBase::OnDisable();
    // Both lists are empty before the notification goes out, so this mask no longer holds targets
    // or other masks while the hierarchy reacts.
    ambrel::ListClear(m_ClipTargets);
    ambrel::ListClear(m_Clippers);
    ClipAreaRegistry::Unregister(this);
    MaskHierarchy::NotifyRectMaskChanged(this);
}

void RectMask2D::OnTransformParentChanged()
{
    UIComponentBase::OnTransformParentChanged();
    // A new parent can put other masks above this one; the work waits for the next ApplyClipping,
    // so several moves in between cost one collection.
    m_ShouldRecalculateClipRects = true;
}

void RectMask2D::OnCanvasHierarchyChanged()
{
    UIComponentBase::OnCanvasHierarchyChanged();
    m_ShouldRecalculateClipRects = true;
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUIRectMask2D)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    const char* ns = kUINamespace;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineClass<RectCornerClipper>(kUIAssembly, ns, "RectCornerClipper")
        .Flags(kTypePublic | kTypeSealed)
        .Field("m_WorldCorners", &RectCornerClipper::m_WorldCorners, kFieldPrivate)
        .Field("m_CanvasCorners", &RectCornerClipper::m_CanvasCorners, kFieldPrivate)
        .Method<&RectCornerClipper::Ctor>(".ctor")
        .Method<&RectCornerClipper::RectInCanvas>("RectInCanvas");
    // Sealed and abstract together make a static class, which cannot be instantiated.
    DefineClass<ClipRects>(kUIAssembly, ns, "ClipRects")
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .Method<&ClipRects::IntersectMasks>("IntersectMasks")
        .Method<&ClipRects::Intersect>("Intersect");
    // Menu "UI/2D Rect Mask", order 13; needs a rect transform.
    DefineClass<RectMask2D>(kUIAssembly, ns, "RectMask2D")
        .Parent(ns, "UIComponentBase")
        .Implements(ns, "IRectClipper")
        .Implements("VeltoEngine", "ICanvasRaycastFilter")
        .Field("m_VertexClipper", &RectMask2D::m_VertexClipper, kFieldPrivate | kFieldNotSerialized)
        .Field("m_RectTransform", &RectMask2D::m_RectTransform, kFieldPrivate | kFieldNotSerialized)
        .Field("m_ClipTargets", &RectMask2D::m_ClipTargets, kFieldPrivate | kFieldNotSerialized)
        .Field("m_ShouldRecalculateClipRects", &RectMask2D::m_ShouldRecalculateClipRects,
               kFieldPrivate | kFieldNotSerialized)
        .Field("m_Clippers", &RectMask2D::m_Clippers, kFieldPrivate | kFieldNotSerialized)
        .Field("m_LastClipRectCanvasSpace", &RectMask2D::m_LastClipRectCanvasSpace, kFieldPrivate | kFieldNotSerialized)
        .Field("m_LastValidClipRect", &RectMask2D::m_LastValidClipRect, kFieldPrivate | kFieldNotSerialized)
        .Method<&RectMask2D::Ctor>(".ctor")
        .Method<&RectMask2D::get_canvasRect>("get_canvasRect")
        .Method<&RectMask2D::get_rectTransform>("get_rectTransform")
        .Method<&RectMask2D::AddTarget>("AddTarget")
        .Method<&RectMask2D::RemoveTarget>("RemoveTarget")
        .Method<&RectMask2D::IsRaycastLocationValid>("IsRaycastLocationValid", kVirtual)
        .Method<&RectMask2D::ApplyClipping>("ApplyClipping", kVirtual)
        .Method<&RectMask2D::OnEnable>("OnEnable", kVirtual)
        .Method<&RectMask2D::OnDisable>("OnDisable", kVirtual)
        .Method<&RectMask2D::OnTransformParentChanged>("OnTransformParentChanged", kVirtual)
        .Method<&RectMask2D::OnCanvasHierarchyChanged>("OnCanvasHierarchyChanged", kVirtual);
}
