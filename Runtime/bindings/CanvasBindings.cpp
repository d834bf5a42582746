// VeltoEngine.Canvas, CanvasGroup and CanvasRenderer: the native side of
// their internal calls, registered in this order. The target of an instance
// call must be alive (NullReferenceException otherwise); other object
// arguments may be null and are passed on as null.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "Runtime/bindings/UIVertexStreams.h"
#include "Runtime/camera/Camera.h"
#include "core/math/Color.h"
#include "core/math/Rect.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/Texture.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/ui/Canvas.h"
#include "Runtime/ui/CanvasGroup.h"
#include "Runtime/ui/CanvasRenderer.h"

namespace
{
// Turns a managed argument into a native pointer of type T, or null. Null results from three
// cases: a null reference, a wrapper with no native object, and an object of another type. A mesh
// passed where a material is expected therefore arrives as null, without an exception.
template <typename T> T* ArgumentOf(ScriptingObjectPtr managed)
{
    // dynamic_cast accepts a null pointer and returns null, so the lookup result needs no test of
    // its own.
    return managed ? dynamic_cast<T*>(GetCachedPtrOfScriptingObject(managed)) : nullptr;
}

// The way back from native to managed. Null stays null and no wrapper is requested for it, so
// callers can pass a getter's result straight in.
ScriptingObjectPtr WrapperOf(Object* object)
{
    return object ? GetOrCreateScriptingObject(object) : nullptr;
}

using UI::Canvas;
using UI::CanvasGroup;
using UI::CanvasRenderer;

// ---- Canvas -------------------------------------------------------------------------------------------
int32_t Canvas_Get_Custom_PropRenderMode(ScriptingObjectPtr self)
{
    // The mode crosses as its number, which scripts read back as their own enum.
    return ResolveSelf<Canvas>(self)->GetRenderMode();
}
void Canvas_Set_Custom_PropRenderMode(ScriptingObjectPtr self, int32_t value)
{
    // The number is cast as it stands, so the managed enum and UI::RenderMode must give the same
    // number to the same mode. Renumbering one side alone would silently select another mode.
    ResolveSelf<Canvas>(self)->SetRenderMode(static_cast<UI::RenderMode>(value));
}
ScriptingBool Canvas_Get_Custom_PropIsRootCanvas(ScriptingObjectPtr self)
{
    // The bool converts to 0 or 1 on return; the other bool getters in this file do the same.
    return ResolveSelf<Canvas>(self)->IsRootCanvas();
}
ScriptingObjectPtr Canvas_Get_Custom_PropWorldCamera(ScriptingObjectPtr self)
{
    // Read from the root canvas, so a nested canvas reports the camera of its root and not one of
    // its own. The chained calls rely on GetRootCanvas giving a canvas back.
    return WrapperOf(ResolveSelf<Canvas>(self)->GetRootCanvas()->GetWorldCamera());
}
void Canvas_Set_Custom_PropWorldCamera(ScriptingObjectPtr self, ScriptingObjectPtr camera)
{
    // Passed to the canvas itself and not to its root, unlike the getter. Code that sets the
    // camera on a nested canvas should not expect to read the same one back. Null is a valid
    // argument and goes through.
    ResolveSelf<Canvas>(self)->SetWorldCamera(ArgumentOf<Camera>(camera));
}
float Canvas_Get_Custom_PropScaleFactor(ScriptingObjectPtr self)
{
    // Also the root's value: with a factor of 2 on the root, a canvas nested in it reads 2
    // whatever was set on itself.
    return ResolveSelf<Canvas>(self)->GetRootCanvas()->GetScaleFactor();
}
void Canvas_Set_Custom_PropScaleFactor(ScriptingObjectPtr self, float value)
{
    // Goes to this canvas only, while the getter asks the root.
    ResolveSelf<Canvas>(self)->SetScaleFactor(value);
}
float Canvas_Get_Custom_PropReferencePixelsPerUnit(ScriptingObjectPtr self)
{
    // Same rule as for the scale factor: the root canvas answers for the canvases nested in it.
    return ResolveSelf<Canvas>(self)->GetRootCanvas()->GetReferencePixelsPerUnit();
}
void Canvas_Set_Custom_PropReferencePixelsPerUnit(ScriptingObjectPtr self, float value)
{
    // Set on the receiver, not on the root that the getter reads.
    ResolveSelf<Canvas>(self)->SetReferencePixelsPerUnit(value);
}
ScriptingBool Canvas_Get_Custom_PropPixelPerfect(ScriptingObjectPtr self)
{
    // Unlike the camera and the scale values, this is asked of the receiver itself, not of its
    // root.
    return ResolveSelf<Canvas>(self)->GetPixelPerfect();
}
int32_t Canvas_Get_Custom_PropRenderOrder(ScriptingObjectPtr self)
{
    return ResolveSelf<Canvas>(self)->GetRenderOrder();
}
ScriptingBool Canvas_Get_Custom_PropOverrideSorting(ScriptingObjectPtr self)
{
    return ResolveSelf<Canvas>(self)->GetOverrideSorting();
}
void Canvas_Set_Custom_PropOverrideSorting(ScriptingObjectPtr self, ScriptingBool value)
{
    // Any nonzero value turns the override on.
    ResolveSelf<Canvas>(self)->SetOverrideSorting(value != 0);
}
int32_t Canvas_Get_Custom_PropSortingOrder(ScriptingObjectPtr self)
{
    return ResolveSelf<Canvas>(self)->GetSortingOrder();
}
// Values from -32768 to 32767 pass unchanged; beyond that only the low 16 bits count. 40000
// becomes -25536, and 65536 becomes 0, so a very large order can end up sorting behind a small
// one.
void Canvas_Set_Custom_PropSortingOrder(ScriptingObjectPtr self, int32_t value)
{
    // Stored in 16 bits: the int is cut, not clamped.
    ResolveSelf<Canvas>(self)->SetSortingOrder(static_cast<int16_t>(value));
}
int32_t Canvas_Get_Custom_PropSortingLayerID(ScriptingObjectPtr self)
{
    return ResolveSelf<Canvas>(self)->GetSortingLayerID();
}
void Canvas_Set_Custom_PropSortingLayerID(ScriptingObjectPtr self, int32_t value)
{
    // The ID keeps all 32 bits. It must not be narrowed like the sorting order, since a cut ID
    // would name a different layer or none.
    ResolveSelf<Canvas>(self)->SetSortingLayerID(value);
}
// Static, so there is no receiver to resolve, and a missing material comes back as null.
ScriptingObjectPtr Canvas_CUSTOM_GetDefaultCanvasMaterial()
{
    return WrapperOf(Canvas::GetDefaultCanvasMaterial());
}

// ---- CanvasGroup --------------------------------------------------------------------------------------
float CanvasGroup_Get_Custom_PropAlpha(ScriptingObjectPtr self)
{
    return ResolveSelf<CanvasGroup>(self)->GetAlpha();
}
void CanvasGroup_Set_Custom_PropAlpha(ScriptingObjectPtr self, float value)
{
    // The alpha is not limited to the range 0 to 1 on this side of the call.
    ResolveSelf<CanvasGroup>(self)->SetAlpha(value);
}
ScriptingBool CanvasGroup_Get_Custom_PropInteractable(ScriptingObjectPtr self)
{
    return ResolveSelf<CanvasGroup>(self)->GetInteractable();
}
void CanvasGroup_Set_Custom_PropInteractable(ScriptingObjectPtr self, ScriptingBool value)
{
    // Only zero means false; the comparison turns the managed value into a real bool.
    ResolveSelf<CanvasGroup>(self)->SetInteractable(value != 0);
}
ScriptingBool CanvasGroup_Get_Custom_PropBlocksRaycasts(ScriptingObjectPtr self)
{
    return ResolveSelf<CanvasGroup>(self)->GetBlocksRaycasts();
}
void CanvasGroup_Set_Custom_PropBlocksRaycasts(ScriptingObjectPtr self, ScriptingBool value)
{
    // Same conversion as for interactable; the two switches are set independently of each other.
    ResolveSelf<CanvasGroup>(self)->SetBlocksRaycasts(value != 0);
}
ScriptingBool CanvasGroup_Get_Custom_PropIgnoreParentGroups(ScriptingObjectPtr self)
{
    // Reports the group's own setting; no parent is consulted here.
    return ResolveSelf<CanvasGroup>(self)->GetIgnoreParentGroups();
}

// ---- CanvasRenderer -----------------------------------------------------------------------------------
void CanvasRenderer_CUSTOM_INTERNAL_CALL_SetColor(ScriptingObjectPtr self, const ColorRGBA* color)
{
    // The colour arrives by address and is read without a test, so the caller has to pass a valid
    // one.
    ResolveSelf<CanvasRenderer>(self)->SetColor(*color);
}
// The colour goes back by value, unlike in the setter, which takes an address. The managed
// declarations must keep this difference.
ColorRGBA CanvasRenderer_CUSTOM_GetColor(ScriptingObjectPtr self)
{
    return ResolveSelf<CanvasRenderer>(self)->GetColor();
}
void CanvasRenderer_CUSTOM_INTERNAL_CALL_EnableRectClipping(ScriptingObjectPtr self, const Rectf* rect)
{
    // The rectangle is also read through its address, which must be valid. Clipping set up here is
    // ended by DisableRectClipping, which needs no rectangle.
    ResolveSelf<CanvasRenderer>(self)->EnableRectClipping(*rect);
}
void CanvasRenderer_CUSTOM_DisableRectClipping(ScriptingObjectPtr self)
{
    ResolveSelf<CanvasRenderer>(self)->DisableRectClipping();
}
void CanvasRenderer_Set_Custom_PropHasPopInstruction(ScriptingObjectPtr self, ScriptingBool value)
{
    ResolveSelf<CanvasRenderer>(self)->SetHasPopInstruction(value != 0);
}
int32_t CanvasRenderer_Get_Custom_PropMaterialCount(ScriptingObjectPtr self)
{
    return ResolveSelf<CanvasRenderer>(self)->GetMaterialCount();
}
void CanvasRenderer_Set_Custom_PropMaterialCount(ScriptingObjectPtr self, int32_t value)
{
    // The count is passed on unchecked, negative values included.
    ResolveSelf<CanvasRenderer>(self)->SetMaterialCount(value);
}
void CanvasRenderer_CUSTOM_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    // A null material, or an object that is no material, reaches the renderer as null for that
    // index. The index is not compared with the material count on this side.
    ResolveSelf<CanvasRenderer>(self)->SetMaterial(ArgumentOf<Material>(material), index);
}
void CanvasRenderer_Set_Custom_PropPopMaterialCount(ScriptingObjectPtr self, int32_t value)
{
    // Pop materials have a count and a setter of their own, apart from the ordinary materials, so
    // changing one count here does not pass through the other's setter.
    ResolveSelf<CanvasRenderer>(self)->SetPopMaterialCount(value);
}
void CanvasRenderer_CUSTOM_SetPopMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    // Takes its arguments by the same rules as SetMaterial, with the index referring to the pop
    // materials.
    ResolveSelf<CanvasRenderer>(self)->SetPopMaterial(ArgumentOf<Material>(material), index);
}
void CanvasRenderer_CUSTOM_SetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    // The conversion tests against the base type Texture, so any class derived from it is accepted
    // too.
    ResolveSelf<CanvasRenderer>(self)->SetTexture(ArgumentOf<Texture>(texture));
}
void CanvasRenderer_CUSTOM_SetMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    // Null is passed through to the renderer, so scripts can call this without having a mesh.
    ResolveSelf<CanvasRenderer>(self)->SetMesh(ArgumentOf<Mesh>(mesh));
}
void CanvasRenderer_CUSTOM_Clear(ScriptingObjectPtr self)
{
    ResolveSelf<CanvasRenderer>(self)->Clear();
}
ScriptingBool CanvasRenderer_Get_Custom_PropCull(ScriptingObjectPtr self)
{
    return ResolveSelf<CanvasRenderer>(self)->GetCull();
}
void CanvasRenderer_Set_Custom_PropCull(ScriptingObjectPtr self, ScriptingBool value)
{
    // Nonzero means culled. The getter above reads the same renderer, so both work on the one
    // native state.
    ResolveSelf<CanvasRenderer>(self)->SetCull(value != 0);
}
int32_t CanvasRenderer_Get_Custom_PropAbsoluteDepth(ScriptingObjectPtr self)
{
    return ResolveSelf<CanvasRenderer>(self)->GetAbsoluteDepth();
}
ScriptingBool CanvasRenderer_Get_Custom_PropHasMoved(ScriptingObjectPtr self)
{
    // Asks the renderer at the time of the call; nothing is remembered between calls in this
    // layer.
    return ResolveSelf<CanvasRenderer>(self)->HasMoved();
}
} // namespace

void RegisterCanvasBindings()
{
    // One table serves three managed classes, so the class part of each name decides where a call
    // belongs. Names are matched as text and must keep the managed spelling, such as Indicies in
    // the stream calls. The three stream functions are bound under CanvasRenderer but are not
    // defined in the anonymous namespace above. The static storage keeps the rows valid after this
    // function returns.
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.Canvas::get_renderMode", &Canvas_Get_Custom_PropRenderMode},
        {"VeltoEngine.Canvas::set_renderMode", &Canvas_Set_Custom_PropRenderMode},
        {"VeltoEngine.Canvas::get_isRootCanvas", &Canvas_Get_Custom_PropIsRootCanvas},
        {"VeltoEngine.Canvas::get_worldCamera", &Canvas_Get_Custom_PropWorldCamera},
        {"VeltoEngine.Canvas::set_worldCamera", &Canvas_Set_Custom_PropWorldCamera},
        {"VeltoEngine.Canvas::get_scaleFactor", &Canvas_Get_Custom_PropScaleFactor},
        {"VeltoEngine.Canvas::set_scaleFactor", &Canvas_Set_Custom_PropScaleFactor},
        {"VeltoEngine.Canvas::get_referencePixelsPerUnit", &Canvas_Get_Custom_PropReferencePixelsPerUnit},
        {"VeltoEngine.Canvas::set_referencePixelsPerUnit", &Canvas_Set_Custom_PropReferencePixelsPerUnit},
        {"VeltoEngine.Canvas::get_pixelPerfect", &Canvas_Get_Custom_PropPixelPerfect},
        {"VeltoEngine.Canvas::get_renderOrder", &Canvas_Get_Custom_PropRenderOrder},
        {"VeltoEngine.Canvas::get_overrideSorting", &Canvas_Get_Custom_PropOverrideSorting},
        {"VeltoEngine.Canvas::set_overrideSorting", &Canvas_Set_Custom_PropOverrideSorting},
        {"VeltoEngine.Canvas::get_sortingOrder", &Canvas_Get_Custom_PropSortingOrder},
        {"VeltoEngine.Canvas::set_sortingOrder", &Canvas_Set_Custom_PropSortingOrder},
        {"VeltoEngine.Canvas::get_sortingLayerID", &Canvas_Get_Custom_PropSortingLayerID},
        {"VeltoEngine.Canvas::set_sortingLayerID", &Canvas_Set_Custom_PropSortingLayerID},
        {"VeltoEngine.Canvas::GetDefaultCanvasMaterial", &Canvas_CUSTOM_GetDefaultCanvasMaterial},

        {"VeltoEngine.CanvasGroup::get_alpha", &CanvasGroup_Get_Custom_PropAlpha},
        {"VeltoEngine.CanvasGroup::set_alpha", &CanvasGroup_Set_Custom_PropAlpha},
        {"VeltoEngine.CanvasGroup::get_interactable", &CanvasGroup_Get_Custom_PropInteractable},
        {"VeltoEngine.CanvasGroup::set_interactable", &CanvasGroup_Set_Custom_PropInteractable},
        {"VeltoEngine.CanvasGroup::get_blocksRaycasts", &CanvasGroup_Get_Custom_PropBlocksRaycasts},
        {"VeltoEngine.CanvasGroup::set_blocksRaycasts", &CanvasGroup_Set_Custom_PropBlocksRaycasts},
        {"VeltoEngine.CanvasGroup::get_ignoreParentGroups", &CanvasGroup_Get_Custom_PropIgnoreParentGroups},

        {"VeltoEngine.CanvasRenderer::INTERNAL_CALL_SetColor", &CanvasRenderer_CUSTOM_INTERNAL_CALL_SetColor},
        {"VeltoEngine.CanvasRenderer::GetColor", &CanvasRenderer_CUSTOM_GetColor},
        {"VeltoEngine.CanvasRenderer::INTERNAL_CALL_EnableRectClipping",
         &CanvasRenderer_CUSTOM_INTERNAL_CALL_EnableRectClipping},
        {"VeltoEngine.CanvasRenderer::DisableRectClipping", &CanvasRenderer_CUSTOM_DisableRectClipping},
        {"VeltoEngine.CanvasRenderer::set_hasPopInstruction", &CanvasRenderer_Set_Custom_PropHasPopInstruction},
        {"VeltoEngine.CanvasRenderer::get_materialCount", &CanvasRenderer_Get_Custom_PropMaterialCount},
        {"VeltoEngine.CanvasRenderer::set_materialCount", &CanvasRenderer_Set_Custom_PropMaterialCount},
        {"VeltoEngine.CanvasRenderer::SetMaterial", &CanvasRenderer_CUSTOM_SetMaterial},
        {"VeltoEngine.CanvasRenderer::set_popMaterialCount", &CanvasRenderer_Set_Custom_PropPopMaterialCount},
        {"VeltoEngine.CanvasRenderer::SetPopMaterial", &CanvasRenderer_CUSTOM_SetPopMaterial},
        {"VeltoEngine.CanvasRenderer::SetTexture", &CanvasRenderer_CUSTOM_SetTexture},
        {"VeltoEngine.CanvasRenderer::SetMesh", &CanvasRenderer_CUSTOM_SetMesh},
        {"VeltoEngine.CanvasRenderer::Clear", &CanvasRenderer_CUSTOM_Clear},
        {"VeltoEngine.CanvasRenderer::SplitUIVertexStreamsInternal",
         &CanvasRenderer_CUSTOM_SplitUIVertexStreamsInternal},
        {"VeltoEngine.CanvasRenderer::SplitIndiciesStreamsInternal",
         &CanvasRenderer_CUSTOM_SplitIndiciesStreamsInternal},
        {"VeltoEngine.CanvasRenderer::CreateUIVertexStreamInternal",
         &CanvasRenderer_CUSTOM_CreateUIVertexStreamInternal},
        {"VeltoEngine.CanvasRenderer::get_cull", &CanvasRenderer_Get_Custom_PropCull},
        {"VeltoEngine.CanvasRenderer::set_cull", &CanvasRenderer_Set_Custom_PropCull},
        {"VeltoEngine.CanvasRenderer::get_absoluteDepth", &CanvasRenderer_Get_Custom_PropAbsoluteDepth},
        {"VeltoEngine.CanvasRenderer::get_hasMoved", &CanvasRenderer_Get_Custom_PropHasMoved},
    };
    // Registers the rows of all three classes in one call, with the count taken from the array's
    // size.
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
