/*
 * Turns a graphic into a stencil mask by replacing its material with one that writes a stencil bit
 * and giving its canvas renderer a second material that removes the bit again. GetModifiedMaterial
 * does this work; enabling, disabling and the visibility setter mark the graphic's material dirty
 * so that it is built anew. Both variants come from a shared cache and must be given back, on
 * replacement or in ReleaseMaterials. MaskHierarchy supplies the nesting depth that selects the
 * bit.
 */
#include "managed/ui/Mask.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/RectTransformUtility.h"
#include "managed/ui/MaskHierarchy.h"
#include "managed/ui/StencilMaterial.h"

namespace VeltoEngine::UI
{
namespace
{
constexpr ColorWriteMask kNoColor = static_cast<ColorWriteMask>(0);
constexpr const char* kNestedTooDeeply =
    "Stencil masks are nested too deeply: this mask lies inside eight or more others and masks nothing below it.";
} // namespace

void Mask::Ctor()
{
    UIComponentBase::Ctor();
    m_ShowMaskGraphic = true;
}

// The flag takes effect in GetModifiedMaterial, so a change shows once the dirtied material is
// built again. Without a graphic the value is just stored.
void Mask::set_showGraphic(bool value)
{
    if (m_ShowMaskGraphic == value)
        return;
    m_ShowMaskGraphic = value;
    if (Graphic* g = get_graphic())
        ambrel::CallVirtual<&Graphic::MarkMaterialDirty>(g);
}

RectTransform* Mask::get_rectTransform()
{
    if (!m_RectTransform)
        m_RectTransform = GetComponent<RectTransform>();
    return m_RectTransform;
}

// A missing or destroyed graphic is looked up again, and a destroyed one comes back as a plain
// null, because callers test only the raw pointer.
Graphic* Mask::get_graphic()
{
    if (!m_Graphic)
        m_Graphic = GetComponent<Graphic>();
    return m_Graphic ? m_Graphic.Get() : nullptr;
}

bool Mask::IsMasking()
{
    return ambrel::CallVirtual<&UIComponentBase::IsOperational>(this) && get_graphic() != nullptr;
}

// IsMasking runs first, so get_graphic is not null in the second operand. A disabled graphic draws
// no shape, hence no bit for the graphics below to test.
bool Mask::CountsForDepth()
{
    return IsMasking() && ambrel::CallVirtual<&UIComponentBase::IsOperational>(get_graphic());
}

// Depth 3 gives (1 << 3) - 1 = 7 and depth 0 gives 0. The shift is unsigned so that depth 31 does
// not overflow; depth 32 wraps to 0.
int32_t Mask::LowBits(int32_t depth)
{
    return static_cast<int32_t>((uint32_t{1} << (depth & 31)) - 1u);
}

bool Mask::IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera)
{
    if (!get_isActiveAndEnabled())
        return true;
    // Only the rectangle is tested, so a point over a transparent part of the graphic still counts
    // as inside.
    return RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform(), screenPoint, eventCamera);
}

Material* Mask::GetModifiedMaterial(Material* baseMaterial)
{
    // A disabled mask draws its graphic plainly: writing the bit without the
    // pop that clears it would let other masks' contents show through.
    if (!IsMasking())
        return baseMaterial;
    CanvasRenderer* renderer = get_graphic()->get_canvasRenderer();
    if (renderer == nullptr)
        RaiseNullReference();
    Transform* root = MaskHierarchy::FindSortRoot(get_transform());
    const int32_t depth = MaskHierarchy::StencilDepth(get_transform(), root);
    // Depth 7 is the last that fits, with bit 128; depth 8 would need 256, which eight stencil
    // bits cannot hold.
    if (depth >= kMaxDepth)
    {
        Debug::LogError(ambrel::NewString(kNestedTooDeeply), get_gameObject());
        // No pop either: one made at a shallower depth would clear an
        // enclosing mask's bit.
        ReleaseMaterials();
        return baseMaterial;
    }
    const ColorWriteMask color = m_ShowMaskGraphic ? ColorWriteMask::All : kNoColor;
    const int32_t bit = 1 << depth;
    Material* mask = nullptr;
    Material* unmask = nullptr;
    if (depth == 0)
    {
        // The outermost mask has no outer bits to respect: wherever it draws, it replaces the
        // whole stencil value with 1, and its pop sets the value to 0.
        mask = StencilMaterialCache::Add(baseMaterial, 1, StencilOp::Replace, CompareFunction::Always, color, 255, 255);
        StencilMaterialCache::Remove(m_MaskMaterial);
        m_MaskMaterial = mask;
        unmask =
            StencilMaterialCache::Add(baseMaterial, 1, StencilOp::Zero, CompareFunction::Always, kNoColor, 255, 255);
        StencilMaterialCache::Remove(m_UnmaskMaterial);
        m_UnmaskMaterial = unmask;
        // Also when the graphic came after the mask, whose enable then found
        // none: without the pop the bit would stay set for what follows.
        renderer->set_hasPopInstruction(true);
    }
    else
    {
        // Set bit d inside bits 0..d-1; the pop writes bits 0..d-1 back
        // without bit d.
        const int32_t below = bit - 1;
        // At depth 2, bit is 4 and below is 3. The test reads through mask 3 and passes where both
        // outer bits are set, then 7 is written through mask 7.
        mask = StencilMaterialCache::Add(baseMaterial, bit | below, StencilOp::Replace, CompareFunction::Equal, color,
                                         below, bit | below);
        StencilMaterialCache::Remove(m_MaskMaterial);
        m_MaskMaterial = mask;
        renderer->set_hasPopInstruction(true);
        // At depth 2 this writes 3 through mask 7, so bit 4 goes and the two outer bits stay.
        unmask = StencilMaterialCache::Add(baseMaterial, below, StencilOp::Replace, CompareFunction::Equal, kNoColor,
                                           below, bit | below);
        StencilMaterialCache::Remove(m_UnmaskMaterial);
        m_UnmaskMaterial = unmask;
    }
    renderer->set_popMaterialCount(1);
    renderer->SetPopMaterial(unmask, 0);
    return mask;
}

void Mask::ReleaseMaterials()
{
    // The pop slot is emptied before the variants go back, so that the renderer does not list a
    // material the cache may drop. Clearing the fields keeps a second release from returning the
    // same variant twice.
    if (Graphic* g = get_graphic())
        if (CanvasRenderer* renderer = g->get_canvasRenderer())
            renderer->set_popMaterialCount(0);
    StencilMaterialCache::Remove(m_MaskMaterial);
    m_MaskMaterial = nullptr;
    StencilMaterialCache::Remove(m_UnmaskMaterial);
    m_UnmaskMaterial = nullptr;
}

bool Mask::MaskEnabled()
{
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "NotSupportedException",
                                       "Specified method is not supported."));
}

void Mask::OnEnable()
{
    UIComponentBase::OnEnable();
    if (Graphic* g = get_graphic())
    {
        if (CanvasRenderer* renderer = g->get_canvasRenderer())
            renderer->set_hasPopInstruction(true);
        ambrel::CallVirtual<&Graphic::MarkMaterialDirty>(g);
    }
    MaskHierarchy::NotifyStencilChanged(this);
}

void Mask::OnDisable()
{
    UIComponentBase::OnDisable();
    if (Graphic* g = get_graphic())
    {
        // Without this the renderer would keep the stencil-writing variant that is given back
        // below.
        ambrel::CallVirtual<&Graphic::MarkMaterialDirty>(g);
        if (CanvasRenderer* renderer = g->get_canvasRenderer())
            renderer->set_hasPopInstruction(false);
    }
    ReleaseMaterials();
    MaskHierarchy::NotifyStencilChanged(this);
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUIMask)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    using M = VeltoEngine::UI::Mask;
    const char* ns = kUINamespace;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    // The cached components and held variants are obtained again on demand, so only the visibility
    // flag is serialized.
    constexpr uint16_t kRunTime = kFieldPrivate | kFieldNotSerialized;
    // Menu "UI/Mask", position 13; needs a rect transform.
    DefineClass<M>(kUIAssembly, ns, "Mask")
        .Parent(ns, "UIComponentBase")
        .Implements(ns, "IMaterialFilter")
        .Implements("VeltoEngine", "ICanvasRaycastFilter")
        .Field("m_ShowMaskGraphic", &M::m_ShowMaskGraphic, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "m_ShowGraphic"
        .Field("m_RectTransform", &M::m_RectTransform, kRunTime)
        .Field("m_Graphic", &M::m_Graphic, kRunTime)
        .Field("m_MaskMaterial", &M::m_MaskMaterial, kRunTime)
        .Field("m_UnmaskMaterial", &M::m_UnmaskMaterial, kRunTime)
        .Method<&M::Ctor>(".ctor")
        .Method<&M::get_rectTransform>("get_rectTransform")
        .Method<&M::get_graphic>("get_graphic")
        .Method<&M::get_showGraphic>("get_showGraphic")
        .Method<&M::set_showGraphic>("set_showGraphic")
        .Method<&M::IsRaycastLocationValid>("IsRaycastLocationValid", kVirtual)
        .Method<&M::GetModifiedMaterial>("GetModifiedMaterial", kVirtual)
        .Method<&M::MaskEnabled>("MaskEnabled", kVirtual)                                         // obsolete
        .Method<&M::OnSiblingGraphicEnabledDisabled>("OnSiblingGraphicEnabledDisabled", kVirtual) // obsolete
        .Method<&M::OnEnable>("OnEnable", kVirtual)
        .Method<&M::OnDisable>("OnDisable", kVirtual);
}
