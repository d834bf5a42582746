#pragma once
// Mask: restricts everything drawn below its object to the shape of its own
// graphic, through the stencil buffer. The graphic draws with a variant that
// sets the mask's bit inside all enclosing masks; after the subtree, the
// canvas renderer's pop instruction draws the unmask variant that clears the
// bit again. Bits 0 to 7: at most eight masks nest.
#include "managed/ui/Graphic.h"

namespace VeltoEngine::UI
{
struct Mask : UIComponentBase
{
    // Serialized.
    bool m_ShowMaskGraphic;
    // Run-time.
    Ref<RectTransform> m_RectTransform;
    Ref<Graphic> m_Graphic;
    Ref<Material> m_MaskMaterial;   // held from the stencil cache
    Ref<Material> m_UnmaskMaterial; // held from the stencil cache; pop material 0

    static constexpr int32_t kMaxDepth = 8;

    void Ctor();

    bool get_showGraphic() { return m_ShowMaskGraphic; }
    // False draws the shape into the stencil only.
    void set_showGraphic(bool value);
    RectTransform* get_rectTransform();
    // The graphic on the own object; null when there is none.
    Graphic* get_graphic();

    // Enabled and active, with a graphic to draw the shape.
    bool IsMasking();
    // What the stencil depth of the graphics below counts: masking, with the
    // graphic enabled and active.
    bool CountsForDepth();
    // Bits 0 .. depth-1 set, with the shift count taken modulo 32 as
    // managed code does.
    static int32_t LowBits(int32_t depth);

    // ICanvasRaycastFilter: inside the rect while enabled, anywhere when not.
    bool IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera);
    // IMaterialFilter: the variant that writes the mask's bit.
    Material* GetModifiedMaterial(Material* baseMaterial);

    // Obsolete, an error to call ("use Mask.enabled instead"): raises
    // NotSupportedException.
    bool MaskEnabled();
    // Obsolete ("Not used anymore."): does nothing.
    void OnSiblingGraphicEnabledDisabled() {}

    void OnEnable();
    void OnDisable();

private:
    // Gives both held variants back and clears the pop materials.
    void ReleaseMaterials();
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::Mask, "VeltoEngine.UI", "Mask")
