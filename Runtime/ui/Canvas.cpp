/*
 * Keeps the canvases of a scene in a tree and derives their shared settings from it. A running
 * canvas sits either in the registry's root list, when it has no parent or overrides sorting, or
 * in its parent's child list. Render mode, camera and scale are read from the root, sorting from
 * the nearest overriding canvas. Transform and hierarchy messages lead to Reparent, which moves a
 * canvas between those places. Changes mark the instruction list for resorting or rebatching, and
 * the batch jobs that read it must finish before it is released.
 */
#include "Runtime/ui/Canvas.h"

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/RectTransform.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/ui/CanvasBatching.h"
#include "Runtime/ui/CanvasModule.h"
#include "Runtime/ui/CanvasRenderer.h"

#include <cmath>

namespace UI
{
VELTO_IMPLEMENT_OBJECT_CLASS(Canvas)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(Canvas)

namespace
{
void CanvasTransformChangedHandler(Object* receiver, int, MessageData* data)
{
    static_cast<Canvas*>(receiver)->OnTransformChanged(data->GetInt());
}

void CanvasHierarchyChangedHandler(Object* receiver, int, MessageData*)
{
    static_cast<Canvas*>(receiver)->OnCanvasHierarchyChanged();
}

// A null transform is accepted, so callers pass GetTransformPtr() unchecked.
void SendToHierarchy(Transform* transform, const EngineMessage& message)
{
    if (transform == nullptr)
        return;
    MessageData data;
    transform->SendMessageToHierarchy(message, data);
}

// Made on the first request by GetDefaultCanvasMaterial; CleanupClass only forgets the pointer.
Material* gDefaultCanvasMaterial = nullptr;

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

// Removes at most one entry and accepts a canvas that is not in the list, so callers need not know
// whether it is still linked. It returns right after the erase because the iterator is no longer
// usable.
void EraseFirst(dynamic_array<Canvas*>& list, const Canvas* canvas)
{
    for (auto it = list.begin(); it != list.end(); ++it)
    {
        if (*it == canvas)
        {
            list.erase(it);
            return;
        }
    }
}

bool Contains(const dynamic_array<Canvas*>& list, const Canvas* canvas)
{
    for (const Canvas* c : list)
        if (c == canvas)
            return true;
    return false;
}
} // namespace

Canvas::Canvas(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_RenderMode(kRenderWorld), m_PlaneDistance(100.0f), m_PixelPerfect(false),
      m_ReceivesEvents(true), m_OverrideSorting(false), m_OverridePixelPerfect(false), m_SortingLayerID(0),
      m_SortingOrder(0), m_Parent(nullptr), m_Children(label), m_Renderers(label), m_OrderIndex(-1.0f),
      m_ScaleFactor(1.0f), m_ReferencePixelsPerUnit(100.0f), m_SortingLayerValue(0), m_BoundsDirty(1),
      m_RootSpaceMoved(0), m_MayHaveDirtyRenderers(0), m_MovedInWalk(0),
      m_InstructionList(CreateCanvasInstructionList(label)), m_BatchData(CreateCanvasBatchData(label))
{
    // Ties the list to the batch data, so both must exist already.
    SetInstructionListReader(*m_InstructionList, m_BatchData);
}

Canvas::~Canvas()
{
    // Renderers hold a pointer to their canvas, so they let go before the list is freed. The loop
    // inside ends because SetCanvas(nullptr) takes each renderer out of m_Renderers.
    ForgetRenderers();
    m_Renderers.clear_dealloc();
    m_Children.clear_dealloc();
    DestroyCanvasInstructionList(m_InstructionList);
    DestroyCanvasBatchData(m_BatchData);
}

void Canvas::InitializeClass()
{
    RegisterMessageHandler(kClassCanvas, kOnTransformChanged, &CanvasTransformChangedHandler, kMessageParamInt);
    RegisterMessageHandler(kClassCanvas, kOnCanvasHierarchyChanged, &CanvasHierarchyChangedHandler, kMessageParamNone);
}

void Canvas::CleanupClass()
{
    gDefaultCanvasMaterial = nullptr;
}

// Restores the settings only; the parent, the child list and the renderers stay as they are.
void Canvas::Reset()
{
    Super::Reset();
    m_RenderMode = kRenderWorld;
    m_Camera = PPtr<Camera>();
    m_PlaneDistance = 100.0f;
    m_PixelPerfect = false;
    m_ReceivesEvents = true;
    m_OverrideSorting = false;
    m_OverridePixelPerfect = false;
    m_SortingLayerID = 0;
    m_SortingOrder = 0;
}

// Derived values ------------------------------------------------------------

Canvas* Canvas::GetRootCanvas()
{
    Canvas* c = this;
    // The walk passes through canvases that override sorting, because they keep their m_Parent.
    while (c->m_Parent != nullptr)
        c = c->m_Parent;
    return c;
}

const Canvas* Canvas::GetRootCanvas() const
{
    return const_cast<Canvas*>(this)->GetRootCanvas();
}

// The nearest canvas, starting with this one, that overrides sorting, or else the root. With root
// A, an overriding B below it and a plain C below B, C gets B while A gets itself.
Canvas* Canvas::GetSortingOwner()
{
    Canvas* c = this;
    while (c->m_Parent != nullptr && !c->m_OverrideSorting)
        c = c->m_Parent;
    return c;
}

const Canvas* Canvas::GetSortingOwner() const
{
    return const_cast<Canvas*>(this)->GetSortingOwner();
}

RenderMode Canvas::GetRenderMode() const
{
    const Canvas* root = GetRootCanvas();
    // Camera mode without a live camera counts as overlay, so the result can differ from the
    // stored mode. Code that sees kRenderCamera here may use the root's camera without a null
    // check.
    if (root->m_RenderMode == kRenderCamera && root->m_Camera.Get() == nullptr)
        return kRenderOverlay;
    return static_cast<RenderMode>(root->m_RenderMode);
}

void Canvas::SetRenderMode(RenderMode mode)
{
    Canvas* root = GetRootCanvas();
    // Compares the stored mode, not the effective one: a camera-mode root that lacks a camera can
    // still be set to overlay.
    if (root->m_RenderMode == mode)
        return;
    root->m_RenderMode = mode;
    if (mode == kRenderOverlay)
    {
        // Overlay roots go back to the "Default" layer. The field is written directly because
        // SetSortingLayerID does nothing in overlay mode.
        const TagManager* tags = GetTagManagerPtr();
        root->m_SortingLayerID =
            tags != nullptr ? static_cast<int32_t>(tags->GetSortingLayerUniqueIDFromName("Default")) : 0;
        root->UpdateSortingLayerValue();
    }
    root->UpdateCanvasRectTransform(true);
}

Camera* Canvas::GetWorldCamera() const
{
    return GetRootCanvas()->m_Camera.Get();
}

void Canvas::SetWorldCamera(Camera* camera)
{
    GetRootCanvas()->m_Camera = PPtr<Camera>(camera);
}

float Canvas::GetScaleFactor() const
{
    return GetRootCanvas()->m_ScaleFactor;
}

void Canvas::SetScaleFactor(float value)
{
    Canvas* root = GetRootCanvas();
    // std::max would hand a NaN through, since its comparison is false, and the rect size is
    // divided by this value.
    if (std::isnan(value))
        return;
    value = std::max(value, kMinCanvasScaleFactor);
    if (value == root->m_ScaleFactor)
        return;
    root->m_ScaleFactor = value;
    // The rect is resized before the message goes out, so receivers read the new size.
    root->UpdateCanvasRectTransform(true);
    SendToHierarchy(root->GetTransformPtr(), kOnRectTransformDimensionsChange);
}

float Canvas::GetReferencePixelsPerUnit() const
{
    return GetRootCanvas()->m_ReferencePixelsPerUnit;
}

void Canvas::SetReferencePixelsPerUnit(float value)
{
    Canvas* root = GetRootCanvas();
    // NaN would pass every comparison below and poison the sprite sizes.
    if (std::isnan(value))
        return;
    value = std::max(value, kMinReferencePixelsPerUnit);
    if (value == root->m_ReferencePixelsPerUnit)
        return;
    root->m_ReferencePixelsPerUnit = value;
    SendToHierarchy(root->GetTransformPtr(), kOnRectTransformDimensionsChange);
}

// Follows its own override flag, so the canvas that decides pixel snapping need not be the one
// that decides sorting.
bool Canvas::GetPixelPerfect() const
{
    const Canvas* c = this;
    while (c->m_Parent != nullptr && !c->m_OverridePixelPerfect)
        c = c->m_Parent;
    return c->m_PixelPerfect;
}

int Canvas::GetRenderOrder() const
{
    CanvasRegistry* registry = GetCanvasRegistryPtr();
    return registry != nullptr ? registry->GetRenderOrder(*this) : 0;
}

void Canvas::SetOverrideSorting(bool value)
{
    // A canvas without a parent is in the root list anyway, so the call leaves its flag unchanged.
    if (m_Parent == nullptr || value == m_OverrideSorting)
        return;
    m_OverrideSorting = value;
    CanvasRegistry* registry = GetCanvasRegistryPtr();
    if (value)
    {
        // An overriding canvas moves from its parent's child list to the registry's root list, but
        // m_Parent stays set, so root settings are still found through it.
        EraseFirst(m_Parent->m_Children, this);
        m_Parent->SetResort();
        if (registry != nullptr)
            registry->AddRootCanvas(*this);
    }
    else
    {
        m_Parent->m_Children.push_back(this);
        m_Parent->SetResort();
        if (registry != nullptr)
            registry->RemoveRootCanvas(*this);
    }
    SendToHierarchy(GetTransformPtr(), kOnCanvasHierarchyChanged);
    UpdateRootSpaceMatrix();
}

int Canvas::GetSortingOrder() const
{
    return GetSortingOwner()->m_SortingOrder;
}

void Canvas::SetSortingOrder(int value)
{
    // Only a canvas that owns its sorting takes a value; one that inherits ignores the call.
    if (GetSortingOwner() != this)
        return;
    // The order is kept to 16 bits, so values outside -32768 to 32767 wrap: 40000 becomes -25536.
    m_SortingOrder = static_cast<int16_t>(value);
    if (GetRenderMode() == kRenderOverlay)
    {
        if (CanvasRegistry* registry = GetCanvasRegistryPtr())
            registry->SortOverlayCanvases();
    }
}

int Canvas::GetSortingLayerID() const
{
    return GetSortingOwner()->m_SortingLayerID;
}

void Canvas::SetSortingLayerID(int id)
{
    if (GetRenderMode() == kRenderOverlay || GetSortingOwner() != this)
        return;
    // An ID the tag manager does not know, or any ID while there is no tag manager, falls back to
    // 0.
    const TagManager* tags = GetTagManagerPtr();
    if (tags == nullptr || !tags->IsSortingLayerUniqueIDValid(id))
        id = 0;
    if (id == m_SortingLayerID)
        return;
    m_SortingLayerID = id;
    UpdateSortingLayerValue();
}

int Canvas::GetSortingLayerValue() const
{
    return GetSortingOwner()->m_SortingLayerValue;
}

// Caches the layer's sort value for the comparators. It has to run after each change of
// m_SortingLayerID, or the canvas keeps sorting by its earlier layer.
void Canvas::UpdateSortingLayerValue()
{
    const TagManager* tags = GetTagManagerPtr();
    m_SortingLayerValue =
        static_cast<int16_t>(tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(m_SortingLayerID) : 0);
}

// Comparators ---------------------------------------------------------------

bool Canvas::RootListLess(const Canvas* a, const Canvas* b)
{
    // Canvases of different modes compare false both ways, so this gives an order only within one
    // mode.
    const RenderMode mode = a->GetRenderMode();
    if (mode != b->GetRenderMode())
        return false;
    // The larger plane distance comes first: 100 goes before 10. In overlay mode the lower sorting
    // order does, and world-space canvases are left unordered here.
    if (mode == kRenderCamera)
        return a->GetRootCanvas()->m_PlaneDistance > b->GetRootCanvas()->m_PlaneDistance;
    if (mode == kRenderOverlay)
        return a->GetSortingOrder() < b->GetSortingOrder();
    return false;
}

// Compares by layer value (not in overlay mode), then sorting order, then place. Siblings that
// inherit their sorting share one owner, so the first two tie and m_OrderIndex decides.
bool Canvas::ChildLess(const Canvas* a, const Canvas* b)
{
    if (a->GetRenderMode() != kRenderOverlay)
    {
        const int la = a->GetSortingLayerValue(), lb = b->GetSortingLayerValue();
        if (la != lb)
            return la < lb;
    }
    const int oa = a->GetSortingOrder(), ob = b->GetSortingOrder();
    if (oa != ob)
        return oa < ob;
    // An unplaced child (-1) never comes first; placed ones by their index.
    if (a->m_OrderIndex == -1.0f)
        return false;
    if (b->m_OrderIndex == -1.0f)
        return true;
    return a->m_OrderIndex < b->m_OrderIndex;
}

void Canvas::SortChildren()
{
    // Insertion sort: stable and cheap for the few children a canvas has.
    for (size_t i = 1; i < m_Children.size(); ++i)
    {
        // The canvas is held aside while larger ones shift up. With order indices 2, -1, 1 the -1
        // stays behind the 2, then the 1 passes both, giving 1, 2, -1. Equal entries do not shift,
        // which keeps the sort stable.
        Canvas* c = m_Children[i];
        size_t j = i;
        while (j > 0 && ChildLess(c, m_Children[j - 1]))
        {
            m_Children[j] = m_Children[j - 1];
            --j;
        }
        m_Children[j] = c;
    }
}

// Instruction-list state ----------------------------------------------------

void Canvas::SetBoundsDirtyUpTheChain()
{
    // Ancestors above an overriding canvas are marked too, because the walk follows m_Parent and
    // not the child lists.
    for (Canvas* c = this; c != nullptr; c = c->m_Parent)
        c->m_BoundsDirty = 1;
}

void Canvas::SetResortAndRebatch()
{
    SetInstructionListFlags(*m_InstructionList, kInstructionListResort | kInstructionListRebatch);
}

void Canvas::SetResort()
{
    SetInstructionListFlags(*m_InstructionList, kInstructionListResort);
}

void Canvas::UpdateRootSpaceMatrixIfMoved()
{
    if (m_RootSpaceMoved)
        UpdateRootSpaceMatrix();
}

void Canvas::UpdateRootSpaceMatrix()
{
    // Clears the moved mark, so UpdateRootSpaceMatrixIfMoved does nothing until the next transform
    // change. The matrix turns world space into the root's local space, even for a nested canvas.
    m_RootSpaceMoved = 0;
    Transform* rootTransform = GetRootCanvas()->GetTransformPtr();
    if (rootTransform != nullptr)
        SetInstructionListRootSpaceMatrix(*m_InstructionList, rootTransform->GetWorldToLocalMatrix());
}

// Hierarchy -----------------------------------------------------------------

void Canvas::LeaveCurrentPlace()
{
    // This test must match the one in EnterPlaceUnder, since it tells which list holds the canvas.
    // It relies on m_Parent and m_OverrideSorting still having the values they had on entry.
    if (m_Parent == nullptr || m_OverrideSorting)
    {
        if (CanvasRegistry* registry = GetCanvasRegistryPtr())
            registry->RemoveRootCanvas(*this);
    }
    else
    {
        EraseFirst(m_Parent->m_Children, this);
        m_Parent->SetResort();
    }
}

void Canvas::EnterPlaceUnder(Canvas* parent)
{
    // The parent is recorded even when the canvas goes to the root list, so an overriding canvas
    // still finds its root.
    m_Parent = parent;
    if (parent == nullptr || m_OverrideSorting)
    {
        if (CanvasRegistry* registry = GetCanvasRegistryPtr())
            registry->AddRootCanvas(*this);
    }
    else
    {
        parent->m_Children.push_back(this);
        parent->SetResort();
    }
}

void Canvas::Reparent()
{
    Canvas* found = nullptr;
    Transform* transform = GetTransformPtr();
    // The search starts one level up so that the canvas does not find itself.
    Transform* up = transform != nullptr ? transform->GetParent() : nullptr;
    while (up != nullptr)
    {
        Velto::GameObject* go = up->GetGameObjectPtr();
        Canvas* candidate = go != nullptr ? static_cast<Canvas*>(FindComponentInParents(*go, kClassCanvas)) : nullptr;
        if (candidate == nullptr)
            break;
        // A canvas that is not running cannot be a parent, so the search goes on above it. With
        // running A, stopped B below it and C below B, C passes over B and ends under A.
        if (candidate->IsAddedToManagers())
        {
            found = candidate;
            break;
        }
        Transform* candidateTransform = candidate->GetTransformPtr();
        up = candidateTransform != nullptr ? candidateTransform->GetParent() : nullptr;
    }
    // Hierarchy messages arrive often without a change of parent; they end here, with both lists
    // untouched.
    if (found == m_Parent)
        return;

    // The old ancestors can be reached only while m_Parent still names the old parent, so they are
    // marked before the move. The new ones are marked through the canvas found.
    SetBoundsDirtyUpTheChain();
    if (found != nullptr)
        found->SetBoundsDirtyUpTheChain();
    LeaveCurrentPlace();
    EnterPlaceUnder(found);
    // The new place may belong to another root, whose space the instructions must now use.
    UpdateRootSpaceMatrix();
}

void Canvas::OnCanvasHierarchyChanged()
{
    if (CanvasRegistry* registry = GetCanvasRegistryPtr())
        registry->MarkAllRootCanvasesForResort();
    if (IsAddedToManagers())
        Reparent();
}

void Canvas::OnTransformChanged(int mask)
{
    if (!IsAddedToManagers())
        return;
    // Handled before the sibling order, so that the resort below reaches the new parent.
    if (mask & kParentChanged)
        Reparent();
    if ((mask & kSiblingOrderChanged) && m_Parent != nullptr)
        m_Parent->SetResort();
    // The renderers below hear the same walk next and read this mark instead
    // of the canvas walking down to them.
    m_MovedInWalk = Transform::GetChangeWalk();
    // Read only when the canvas prepares: a body that moves several times a
    // frame inverts its canvas's matrix once.
    m_RootSpaceMoved = 1;
}

bool Canvas::MovedInCurrentChangeWalk() const
{
    const uint32_t walk = Transform::GetChangeWalk();
    // 0 stands for no walk in progress and is also the initial value of m_MovedInWalk. Without the
    // first test, a canvas that has not moved yet would count as moved outside a walk.
    return walk != 0 && m_MovedInWalk == walk;
}

// Root rect transform -------------------------------------------------------

RectTransform* Canvas::GetRectTransform() const
{
    Transform* transform = GetTransformPtr();
    return transform != nullptr ? CastToRectTransform(transform) : nullptr;
}

// Fits a parentless canvas to its screen or camera viewport. With placement false, a camera canvas
// is resized and scaled but not moved; an overlay canvas is centred either way.
void Canvas::UpdateCanvasRectTransform(bool placement)
{
    // A world-space root places itself: most canvases skip the lookup.
    RectTransform* rect = m_Parent == nullptr && m_RenderMode != kRenderWorld ? GetRectTransform() : nullptr;
    if (rect != nullptr)
    {
        rect->SetAnchorMin(Vector2f(0.0f, 0.0f));
        rect->SetAnchorMax(Vector2f(0.0f, 0.0f));
        rect->SetPivot(Vector2f(0.5f, 0.5f));

        // The effective mode is used, so the camera branch below is entered only with a live
        // camera.
        const RenderMode mode = GetRenderMode();
        const float s = m_ScaleFactor;
        float w = 0.0f, h = 0.0f, u = s;
        if (mode == kRenderCamera)
        {
            const Camera* camera = m_Camera.Get();
            const Rectf viewport = camera->GetScreenViewportRect();
            w = viewport.width;
            h = viewport.height;
            u = 1.0f;
            // A viewport of zero height would divide by zero; the unit scale then stays 1 before
            // the scale factor is applied.
            if (h != 0.0f)
            {
                // The height in world units that the camera sees at the plane. A field of view of
                // 60 degrees at distance 100 gives 2 * 100 * tan(30°), about 115.5.
                const float extent =
                    camera->GetOrthographic()
                        ? 2.0f * camera->GetOrthographicSize()
                        : 2.0f * m_PlaneDistance * std::tan(camera->GetFieldOfView() * 0.5f * kDegreesToRadians);
                u = extent / h;
            }
            // The size is divided by the factor and the scale multiplied by it, so the covered
            // area stays the same. With orthographic size 5, a viewport 1000 high and factor 2,
            // the height is 500 and the scale 0.02, which is again 10 units.
            u *= s;
        }
        else if (ScreenManager* screen = GetScreenManagerPtr())
        {
            // On a 1920 x 1080 screen with factor 2, the rect becomes 960 x 540 at scale 2,
            // centred at (960, 540).
            w = static_cast<float>(screen->GetWidth());
            h = static_cast<float>(screen->GetHeight());
        }
        rect->SetSizeDelta(Vector2f(w / s, h / s));
        const Vector3f& scale = rect->GetLocalScale();
        // The scale is written only when a component differs, so a repeated update does not set it
        // again.
        if (scale.x != u || scale.y != u || scale.z != u)
            rect->SetLocalScale(Vector3f(u, u, u));
        if (mode == kRenderOverlay)
        {
            rect->SetAnchoredPosition(Vector2f(w * 0.5f, h * 0.5f));
            if (rect->GetRotation() != Quaternionf::identity())
                rect->SetRotation(Quaternionf::identity());
        }
        else if (placement)
        {
            PlaceInFrontOfCamera();
        }
    }
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->UpdateCanvasRectTransform(true);
}

void Canvas::PlaceInFrontOfCamera()
{
    if (m_Parent != nullptr || GetRenderMode() != kRenderCamera)
        return;
    RectTransform* rect = GetRectTransform();
    Camera* camera = m_Camera.Get();
    if (rect == nullptr || camera == nullptr)
        return;
    Transform& cameraTransform = camera->GetTransform();
    // If the camera hangs below the canvas, moving the canvas would carry the camera along and the
    // target would run ahead of it, so such a canvas is left where it is.
    if (cameraTransform.IsChildOf(*rect))
        return;
    const Quaternionf rotation = cameraTransform.GetRotation();
    // The point m_PlaneDistance along the camera's own z axis. An unrotated camera at (0, 1, 0)
    // with distance 100 puts the canvas at (0, 1, 100).
    const Vector3f target =
        cameraTransform.GetPosition() + RotateVectorByQuat(rotation, Vector3f(0.0f, 0.0f, m_PlaneDistance));
    if (rect->GetPosition() != target)
        rect->SetPosition(target);
    if (rect->GetRotation() != rotation)
        rect->SetRotation(rotation);
}

// Object and behaviour operations --------------------------------------------

void Canvas::ForgetRenderers()
{
    // Each leaves the list from its end: no entry moves.
    while (!m_Renderers.empty())
        m_Renderers.back()->SetCanvas(nullptr);
}

void Canvas::OnBeforeDestroy()
{
    // Stopping took the canvas out of its lists already; a canvas destroyed
    // without stopping must not stay linked either.
    if (CanvasRegistry* registry = GetCanvasRegistryPtr())
    {
        registry->RemoveRootCanvas(*this);
        for (Canvas* child : m_Children)
        {
            // Children lose their parent before they join the root list, so they do not keep a
            // pointer to the canvas being destroyed.
            child->m_Parent = nullptr;
            registry->AddRootCanvas(*child);
        }
    }
    // An overriding canvas is not in this list, which EraseFirst accepts.
    if (m_Parent != nullptr)
        EraseFirst(m_Parent->m_Children, this);
    m_Parent = nullptr;
    m_Children.clear();
    // Renderers that still name this canvas forget it.
    ForgetRenderers();
    // The batch jobs read the instructions until they finish.
    WaitForCanvasBatch(*m_BatchData);
    // Both releases come after the wait above, since a running job may still read this memory.
    ReleaseInstructionList(*m_InstructionList);
    ReleaseBatchData(*m_BatchData);
    Super::OnBeforeDestroy();
}

void Canvas::PostLoad(int mode)
{
    Super::PostLoad(mode);
    SetResortAndRebatch();
    if ((mode == 0 || mode == 4) && IsAddedToManagers())
    {
        // Only a running canvas is laid out here, and the rect is updated before the message so
        // that receivers see the final size.
        UpdateCanvasRectTransform(true);
        SendToHierarchy(GetTransformPtr(), kOnRectTransformDimensionsChange);
    }
    // The two tests overlap only in part: mode 0 does the layout alone, mode 1 refreshes the layer
    // value alone, and mode 4 does both on a running canvas.
    if (mode & (1 | 4 | 8))
        UpdateSortingLayerValue();
}

// Brings the lists in line with fields that may have been written without their setters. The scale
// test is negated so that a NaN, which fails every comparison, is raised to the minimum as well.
void Canvas::CheckConsistency()
{
    Super::CheckConsistency();
    // One minimum for the setter and this check: a scale the setter accepts
    // stays as it is.
    if (!(m_ScaleFactor >= kMinCanvasScaleFactor))
        m_ScaleFactor = kMinCanvasScaleFactor;
    CanvasRegistry* registry = GetCanvasRegistryPtr();
    if (m_Parent != nullptr && registry != nullptr)
    {
        // m_OverrideSorting may have changed without SetOverrideSorting, so the actual root-list
        // membership is compared with the flag and the canvas moved where they disagree.
        const bool inRootList = registry->IsInRootList(*this);
        if (m_OverrideSorting && !inRootList)
        {
            EraseFirst(m_Parent->m_Children, this);
            m_Parent->SetResort();
            registry->AddRootCanvas(*this);
        }
        else if (!m_OverrideSorting && inRootList)
        {
            registry->RemoveRootCanvas(*this);
            // The check keeps the canvas from being listed twice under its parent, because
            // EraseFirst would later remove only one entry.
            if (!Contains(m_Parent->m_Children, this))
                m_Parent->m_Children.push_back(this);
            m_Parent->SetResort();
        }
    }
    if (GetRenderMode() == kRenderOverlay && registry != nullptr)
        registry->SortOverlayCanvases();
    Velto::GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->FindComponentExact(kClassRectTransform) == nullptr)
        AddComponent(*go, kClassRectTransform, nullptr, nullptr);
    // The transform is fetched only now, after a missing RectTransform has been added.
    SendToHierarchy(GetTransformPtr(), kOnCanvasHierarchyChanged);
    SetResortAndRebatch();
}

void Canvas::RegisterWithManagers()
{
    // The canvas enters as a root. The message below leads to Reparent, which moves it under a
    // running ancestor if there is one; LeaveCurrentPlace then expects a parentless canvas in the
    // root list.
    if (CanvasRegistry* registry = GetCanvasRegistryPtr())
        registry->AddRootCanvas(*this);
    SendToHierarchy(GetTransformPtr(), kOnCanvasHierarchyChanged);
    // Needed for a canvas that stays a root: Reparent returns early for it and sets no matrix.
    UpdateRootSpaceMatrix();
    SetResortAndRebatch();
    // m_Parent is read after the message, because Reparent sets it on the way.
    if (m_Parent != nullptr)
        m_Parent->SetResortAndRebatch();
}

void Canvas::UnregisterFromManagers()
{
    // Runs while m_Parent is still set, since the parent's child list is reached through it.
    LeaveCurrentPlace();
    // Nested canvases below look for their next running ancestor.
    SendToHierarchy(GetTransformPtr(), kOnCanvasHierarchyChanged);
    // Leaves the canvas parentless, the state in which RegisterWithManagers can add it as a root
    // again.
    m_Parent = nullptr;
    // The batch jobs read the instructions until they finish.
    WaitForCanvasBatch(*m_BatchData);
    // The batch data is kept here for a later restart; OnBeforeDestroy releases both.
    ReleaseInstructionList(*m_InstructionList);
}

// The default material ------------------------------------------------------

bool Canvas::IsDefaultCanvasMaterial(const Material* material)
{
    // The null test matters before the default material exists: without it, a null material would
    // equal the null global and pass as the default.
    return material != nullptr && material == gDefaultCanvasMaterial;
}

Material* Canvas::GetDefaultCanvasMaterial()
{
    if (gDefaultCanvasMaterial != nullptr)
        return gDefaultCanvasMaterial;
    ScriptMapper* mapper = GetScriptMapper();
    // Without a mapper the material is requested with a null shader.
    Shader* shader = mapper != nullptr ? mapper->FindShader("UI/Default") : nullptr;
    gDefaultCanvasMaterial = Material::CreateMaterial(shader, 61);
    // If creation fails, the global stays null and the next call tries again.
    if (gDefaultCanvasMaterial != nullptr)
        gDefaultCanvasMaterial->SetName("Default UI Material");
    return gDefaultCanvasMaterial;
}
} // namespace UI
