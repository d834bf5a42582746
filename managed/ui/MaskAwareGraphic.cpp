/*
 * Lets a graphic be cut off by two kinds of mask: stencil masks, through a material variant that
 * tests their bits, and a rect mask, which it joins as a target and which can clip or cull it.
 * Stencil work is deferred: events set a flag and mark the material dirty, and the next
 * GetModifiedMaterial counts the enclosing masks again. Rect mask membership is settled at once by
 * FindClipper. The enable, disable, parent and canvas hooks refresh both, since each can change
 * which masks apply.
 */
#include "managed/ui/MaskAwareGraphic.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/ui/Mask.h"
#include "managed/ui/MaskHierarchy.h"
#include "managed/ui/RectMask2D.h"
#include "managed/ui/StencilMaterial.h"

namespace VeltoEngine::UI
{
void MaskAwareGraphic::Ctor()
{
    Graphic::Ctor();
    m_OnCullStateChanged =
        static_cast<CullStateChangedEvent*>(ambrel::NewObject(ManagedClassOf<CullStateChangedEvent>()));
    m_OnCullStateChanged->Ctor();
    m_UsesMasking = true;
    // Starts set so that the first material build counts the enclosing masks.
    m_ShouldRecalculateStencil = true;
    m_Corners = static_cast<ambrel::ArrayOf<Vector3>*>(ambrel::NewArray(ManagedClassOf<Vector3>(), 4));
}

void MaskAwareGraphic::set_usesMasking(bool value)
{
    if (m_UsesMasking == value)
        return;
    // Must be stored before FindClipper runs, which reads it to decide whether to look for a mask
    // at all.
    m_UsesMasking = value;
    m_ShouldRecalculateStencil = true;
    // A graphic that stops taking part leaves its rect mask at once, and one
    // that starts again joins the nearest.
    FindClipper();
    ambrel::CallVirtual<&Graphic::MarkMaterialDirty>(this);
}

// ---- stencil masks -----------------------------------------------------------------------------------
Material* MaskAwareGraphic::GetModifiedMaterial(Material* baseMaterial)
{
    if (m_ShouldRecalculateStencil)
    {
        Transform* root = MaskHierarchy::FindSortRoot(get_transform());
        // A graphic that takes no part gets depth 0 and so falls into the plain branch below. The
        // depth is kept until the flag is set again, which spares the walk up the hierarchy when
        // only the material changed.
        m_StencilDepth = m_UsesMasking ? MaskHierarchy::StencilDepth(get_transform(), root) : 0;
        m_ShouldRecalculateStencil = false;
    }
    // An enabled mask on the own object builds the material itself.
    Ref<Mask> ownMask = GetComponent<Mask>();
    if (m_StencilDepth <= 0 || (ownMask && ownMask->IsMasking()))
    {
        // Nothing masks the graphic any more: the variant it held is unused.
        StencilMaterialCache::Remove(m_StencilMaterial);
        m_StencilMaterial = nullptr;
        return baseMaterial;
    }
    // Draw only where the bits of all enclosing masks are set.
    const int32_t bits = Mask::LowBits(m_StencilDepth);
    // At depth 2, bits is 3: a pixel passes where both low stencil bits are set, and higher bits
    // are ignored. Keep and write mask 0 leave the stencil untouched for whatever draws next.
    Material* variant = StencilMaterialCache::Add(baseMaterial, bits, StencilOp::Keep, CompareFunction::Equal,
                                                  ColorWriteMask::All, bits, 0);
    // The new variant is taken before the old one is given back, so if both are the same material
    // it stays held throughout.
    StencilMaterialCache::Remove(m_StencilMaterial);
    m_StencilMaterial = variant;
    return variant;
}

// Both steps are needed: the flag alone would not cause a rebuild, and a rebuild alone would reuse
// the cached depth.
void MaskAwareGraphic::RefreshStencilState()
{
    m_ShouldRecalculateStencil = true;
    ambrel::CallVirtual<&Graphic::MarkMaterialDirty>(this);
}

// Mask::CountsForDepth also asks whether the mask's graphic is operational, so switching this
// graphic on or off changes the depth below even though the mask itself did not change.
void MaskAwareGraphic::NotifyOwnMaskIfAny()
{
    Ref<Mask> ownMask = GetComponent<Mask>();
    if (ownMask && ambrel::CallVirtual<&UIComponentBase::IsOperational>(ownMask))
        MaskHierarchy::NotifyStencilChanged(ownMask);
}

// ---- rect masks --------------------------------------------------------------------------------------
void MaskAwareGraphic::FindClipper()
{
    const bool operational = ambrel::CallVirtual<&UIComponentBase::IsOperational>(this);
    RectMask2D* next = m_UsesMasking && operational ? MaskHierarchy::FindRectMaskFor(this) : nullptr;
    // The old mask is left only when it differs and still exists; AddTarget is called even when
    // the mask is the same as before.
    if (m_ParentMask != next && m_ParentMask)
        m_ParentMask->RemoveTarget(this);
    if (next != nullptr)
        next->AddTarget(this);
    m_ParentMask = next;
    // Only a rect mask culls: without one, a graphic culled under its last
    // mask would stay invisible.
    if (next == nullptr && operational && get_canvasRenderer() != nullptr)
        SetCull(false);
}

// An invalid rect switches clipping off here, while CullToClip culls the graphic for the same
// input.
void MaskAwareGraphic::ApplyClipRect(Rect clipRect, bool validRect)
{
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    if (validRect)
        renderer->EnableRectClipping(clipRect);
    else
        renderer->DisableRectClipping();
}

void MaskAwareGraphic::CullToClip(Rect clipRect, bool validRect)
{
    // A renderer that has not moved keeps its cull state.
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    if (!renderer->get_hasMoved())
        return;
    // With a clip rect from x 0 to 100, a graphic from x 150 to 200 does not overlap and is
    // culled. Both rects have to be in the same space, that of CanvasRect.
    SetCull(!validRect || !clipRect.Overlaps(CanvasRect()));
}

void MaskAwareGraphic::SetCull(bool cull)
{
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    // Compared before the write, which overwrites the old state. Listeners are called and the
    // geometry is dirtied only on a real change.
    const bool changed = renderer->get_cull() != cull;
    renderer->set_cull(cull);
    if (!changed)
        return;
    if (m_OnCullStateChanged != nullptr)
        Events::Invoke(m_OnCullStateChanged, cull);
    ambrel::CallVirtual<&Graphic::MarkVerticesDirty>(this);
}

// Converts the four world corners in place to the local space of the canvas; without a canvas they
// stay in world space.
Rect MaskAwareGraphic::CanvasRect()
{
    // A destroyed rect transform raises here too, not only a missing one.
    Ref<RectTransform> rect = get_rectTransform();
    if (!rect)
        RaiseNullReference();
    rect->GetWorldCorners(m_Corners);
    if (Canvas* canvas = get_canvas())
    {
        Transform* space = canvas->get_transform();
        for (int32_t i = 0; i < 4; ++i)
            (*m_Corners)[i] = space->InverseTransformPoint((*m_Corners)[i]);
    }
    // Corners 0 and 2 are diagonal opposites: (10, 20) and (110, 70) give position (10, 20) and
    // size 100 by 50.
    const Vector3& c0 = (*m_Corners)[0];
    const Vector3& c2 = (*m_Corners)[2];
    return Rect{c0.x, c0.y, c2.x - c0.x, c2.y - c0.y};
}

// ---- hooks -------------------------------------------------------------------------------------------
void MaskAwareGraphic::OnEnable()
{
    Graphic::OnEnable();
    m_ShouldRecalculateStencil = true;
    FindClipper();
    ambrel::CallVirtual<&Graphic::MarkMaterialDirty>(this);
    NotifyOwnMaskIfAny();
}

void MaskAwareGraphic::OnDisable()
{
    Graphic::OnDisable();
    m_ShouldRecalculateStencil = true;
    ambrel::CallVirtual<&Graphic::MarkMaterialDirty>(this);
    // With the graphic no longer operational, FindClipper picks no mask, so the graphic leaves the
    // one it had and its cull state is not touched.
    FindClipper();
    StencilMaterialCache::Remove(m_StencilMaterial);
    m_StencilMaterial = nullptr;
    NotifyOwnMaskIfAny();
}

void MaskAwareGraphic::OnTransformParentChanged()
{
    Graphic::OnTransformParentChanged();
    m_ShouldRecalculateStencil = true;
    FindClipper();
    ambrel::CallVirtual<&Graphic::MarkMaterialDirty>(this);
}

void MaskAwareGraphic::OnCanvasHierarchyChanged()
{
    Graphic::OnCanvasHierarchyChanged();
    // Stencil depth is counted up to the sort root, which a canvas change may move.
    m_ShouldRecalculateStencil = true;
    FindClipper();
    ambrel::CallVirtual<&Graphic::MarkMaterialDirty>(this);
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUIMaskAwareGraphic)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    using G = MaskAwareGraphic;
    const char* ns = kUINamespace;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    constexpr uint16_t kRunTime = kFieldPrivate | kFieldNotSerialized;
    // The event carries one bool, the new cull state that SetCull passes.
    DefineClass<CullStateChangedEvent>(kUIAssembly, ns, "CullStateChangedEvent")
        .Flags(kTypePublic | kTypeSerializable)
        .Parent("VeltoEngine.Events", "PersistentEvent`1", {TypeRef{"System", "Boolean"}})
        .Method<&VeltoEngine::Events::PersistentEventN::Ctor>(".ctor");
    // The stencil fields are open to derived classes, while the rect mask and the corner buffer
    // stay private.
    DefineClass<G>(kUIAssembly, ns, "MaskAwareGraphic")
        .Flags(kTypePublic | kTypeAbstract)
        .Parent(ns, "Graphic")
        .Implements(ns, "IMaterialFilter")
        .Implements(ns, "IStencilMaskable")
        .Implements(ns, "IRectClippable")
        .Field("m_OnCullStateChanged", &G::m_OnCullStateChanged, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_UsesMasking", &G::m_UsesMasking, kRunTime)
        .Field("m_ShouldRecalculateStencil", &G::m_ShouldRecalculateStencil, kFieldFamily | kFieldNotSerialized)
        .Field("m_StencilDepth", &G::m_StencilDepth, kFieldFamily | kFieldNotSerialized)
        .Field("m_StencilMaterial", &G::m_StencilMaterial, kFieldFamily | kFieldNotSerialized)
        .Field("m_ParentMask", &G::m_ParentMask, kRunTime)
        .Field("m_Corners", &G::m_Corners, kRunTime)
        .Method<&G::Ctor>(".ctor", kMethodFamily)
        .Method<&G::get_usesMasking>("get_usesMasking")
        .Method<&G::set_usesMasking>("set_usesMasking")
        .Method<&G::get_cullChanged>("get_cullChanged")
        .Method<&G::set_cullChanged>("set_cullChanged")
        .Method<&G::GetModifiedMaterial>("GetModifiedMaterial", kVirtual)
        .Method<&G::RefreshStencilState>("RefreshStencilState", kVirtual)
        .Method<&G::FindClipper>("FindClipper", kVirtual)
        .Method<&G::CullToClip>("CullToClip", kVirtual)
        .Method<&G::ApplyClipRect>("ApplyClipRect", kVirtual)
        .Method<&G::ParentMaskStateChanged>("ParentMaskStateChanged", kVirtual) // obsolete: does nothing
        .Method<&G::OnEnable>("OnEnable", kVirtual)
        .Method<&G::OnDisable>("OnDisable", kVirtual)
        .Method<&G::OnTransformParentChanged>("OnTransformParentChanged", kVirtual)
        .Method<&G::OnCanvasHierarchyChanged>("OnCanvasHierarchyChanged", kVirtual);
}
