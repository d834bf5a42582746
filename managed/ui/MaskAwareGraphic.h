#pragma once
// MaskAwareGraphic: the base of the graphics that stencil masks and rect
// masks act on (image, raw image, text). Under stencil masks it draws with a
// cache variant of its material that tests the bits of every enclosing
// mask; under a rect mask it registers as a clip target, clips its canvas
// renderer to the mask's rectangle and culls itself when it lies outside.
// The stencil depth is cached and recomputed at the next material rebuild
// after anything that may have changed it.
#include "managed/ui/ClipAreaRegistry.h"
#include "managed/ui/Graphic.h"

namespace VeltoEngine::UI
{
struct RectMask2D;

// Raised with the new cull state.
struct CullStateChangedEvent : Events::PersistentEventN
{
};

struct MaskAwareGraphic : Graphic
{
    // Serialized.
    Ref<CullStateChangedEvent> m_OnCullStateChanged;
    // Run-time.
    bool m_UsesMasking;
    bool m_ShouldRecalculateStencil;
    int32_t m_StencilDepth;
    Ref<Material> m_StencilMaterial; // held from the stencil cache
    Ref<RectMask2D> m_ParentMask;
    ambrel::ArrayOf<Vector3>* m_Corners;

    void Ctor();

    bool get_usesMasking() { return m_UsesMasking; }
    void set_usesMasking(bool value);
    CullStateChangedEvent* get_cullChanged() { return m_OnCullStateChanged; }
    void set_cullChanged(CullStateChangedEvent* value) { m_OnCullStateChanged = value; }

    // IMaterialFilter: the stencil-testing variant of the base under masks.
    Material* GetModifiedMaterial(Material* baseMaterial);
    // IStencilMaskable.
    void RefreshStencilState();
    // IRectClippable (get_rectTransform is Graphic's).
    void FindClipper();
    void CullToClip(Rect clipRect, bool validRect);
    void ApplyClipRect(Rect clipRect, bool validRect);

    // Kept for old scripts; does nothing.
    void ParentMaskStateChanged() {}

    void OnEnable();
    void OnDisable();
    void OnTransformParentChanged();
    void OnCanvasHierarchyChanged();

private:
    // The rect transform's rect in the local space of the graphic's canvas.
    Rect CanvasRect();
    void SetCull(bool cull);
    // A stencil mask on the own object draws with this graphic: the
    // graphics below count it only while the graphic is enabled.
    void NotifyOwnMaskIfAny();
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::CullStateChangedEvent, "VeltoEngine.UI", "CullStateChangedEvent")
AMBREL_MANAGED_NAME(VeltoEngine::UI::MaskAwareGraphic, "VeltoEngine.UI", "MaskAwareGraphic")
