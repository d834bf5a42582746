// VeltoEngine.Renderer and VeltoEngine.SkinnedMeshRenderer: the native side of
// their internal calls, registered in this order.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/shaders/Material.h"

#include <vector>

namespace
{
// Exposes a renderer's enabled state, materials, visibility and sorting to scripts, plus the blend
// shape weights of skinned meshes. Each call resolves the managed object to its native renderer
// and forwards to it, keeping no state here. Materials are stored in numbered slots by instance
// ID, with 0 for none. Reading the single material may create a copy for this renderer, whereas
// reading the shared list returns what the slots hold.
void Renderer_Set_Custom_PropEnabled(ScriptingObjectPtr self, ScriptingBool enabled)
{
    ResolveSelf<Renderer>(self)->SetEnabled(enabled != 0);
}

// The renderer's own copy of its first material, made on first access and
// stored in slot 0.
ScriptingObjectPtr Renderer_Get_Custom_PropMaterial(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingObject(ResolveSelf<Renderer>(self)->GetInstantiatedMaterial(0, 0));
}

void Renderer_Set_Custom_PropMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    Renderer* renderer = ResolveSelf<Renderer>(self);
    // Makes sure slot 0 exists without dropping others: a count of 0 or 1 becomes 1, while a
    // renderer with 3 slots keeps all 3 and only its first material changes.
    if (renderer->GetMaterialCount() < 2)
        renderer->SetMaterialCount(1);
    // A null material is stored as ID 0, which empties the slot but does not remove it.
    renderer->SetMaterial(material ? GetInstanceIDOfScriptingObject(material) : 0, 0);
}

ScriptingArrayPtr Renderer_Get_Custom_PropSharedMaterials(ScriptingObjectPtr self)
{
    Renderer* renderer = ResolveSelf<Renderer>(self);
    // One entry per slot, in slot order, so an index in the managed array is also the slot number.
    // A slot whose material resolves to null stays in the array as null.
    std::vector<Object*> materials(size_t(renderer->GetMaterialCount()));
    for (size_t i = 0; i < materials.size(); ++i)
        materials[i] = renderer->GetMaterial(int(i)).Get();
    return CreateScriptingArrayOfObjects(kClassMaterial, materials.data(), int(materials.size()));
}

void Renderer_Set_Custom_PropSharedMaterials(ScriptingObjectPtr self, ScriptingArrayPtr materials)
{
    Renderer* renderer = ResolveSelf<Renderer>(self);
    // Checked before the slot count is touched, so a null array leaves the renderer's materials
    // alone. The raise must not return, because the next line reads the array's length.
    if (materials == nullptr)
        RaiseNullException("material array is null");
    const int count = GetScriptingArrayLength(materials);
    // Resized before the loop so that every index written below has a slot. The array replaces the
    // whole list: 2 elements on a renderer with 5 slots leave 2, and an empty array leaves none.
    renderer->SetMaterialCount(count);
    for (int i = 0; i < count; ++i)
    {
        ScriptingObjectPtr element = *static_cast<ScriptingObjectPtr*>(
            GetScriptingArrayElementAddress(materials, i, sizeof(ScriptingObjectPtr)));
        // Goes through the instance ID instead of the wrapper's cached pointer, so the object
        // table decides whether the element still has a native object.
        Object* native = element ? Object::IDToPointer(GetInstanceIDOfScriptingObject(element)) : nullptr;
        // An element that does not resolve to a Material puts 0 in its own slot, so the elements
        // after it keep their positions.
        renderer->SetMaterial(dynamic_instanceid_cast<Material>(native) ? native->GetInstanceID() : 0, i);
    }
}

ScriptingBool Renderer_Get_Custom_PropIsVisible(ScriptingObjectPtr self)
{
    return ResolveSelf<Renderer>(self)->IsVisibleInScene() ? 1 : 0;
}

int32_t Renderer_Get_Custom_PropSortingLayerID(ScriptingObjectPtr self)
{
    return ResolveSelf<Renderer>(self)->GetSortingLayerID();
}

int32_t Renderer_Get_Custom_PropSortingOrder(ScriptingObjectPtr self)
{
    return ResolveSelf<Renderer>(self)->GetSortingOrder();
}

// Values outside -32768 to 32767 wrap: 40000 is 0x9C40 and is stored as -25536, and 65536 becomes
// 0. The getter then returns the wrapped number, not the one the script set.
void Renderer_Set_Custom_PropSortingOrder(ScriptingObjectPtr self, int32_t order)
{
    // The order is 16 bits wide: the low half, taken signed.
    ResolveSelf<Renderer>(self)->SetSortingOrder(static_cast<int16_t>(static_cast<uint16_t>(order & 0xFFFF)));
}

void SkinnedMeshRenderer_CUSTOM_SetBlendShapeWeight(ScriptingObjectPtr self, int32_t index, float weight)
{
    // The cast turns a negative index into a very large one, -1 into 4294967295, so an upper bound
    // test alone is enough to tell it is out of range.
    ResolveSelf<SkinnedMeshRenderer>(self)->SetBlendShapeWeight(static_cast<uint32_t>(index), weight);
}
} // namespace

void RegisterRendererBindings()
{
    // Both classes share one table, since each row carries its full class and method name.
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.Renderer::set_enabled", &Renderer_Set_Custom_PropEnabled},
        {"VeltoEngine.Renderer::get_material", &Renderer_Get_Custom_PropMaterial},
        {"VeltoEngine.Renderer::set_material", &Renderer_Set_Custom_PropMaterial},
        {"VeltoEngine.Renderer::get_sharedMaterials", &Renderer_Get_Custom_PropSharedMaterials},
        {"VeltoEngine.Renderer::set_sharedMaterials", &Renderer_Set_Custom_PropSharedMaterials},
        {"VeltoEngine.Renderer::get_isVisible", &Renderer_Get_Custom_PropIsVisible},
        {"VeltoEngine.Renderer::get_sortingLayerID", &Renderer_Get_Custom_PropSortingLayerID},
        {"VeltoEngine.Renderer::get_sortingOrder", &Renderer_Get_Custom_PropSortingOrder},
        {"VeltoEngine.Renderer::set_sortingOrder", &Renderer_Set_Custom_PropSortingOrder},
        {"VeltoEngine.SkinnedMeshRenderer::SetBlendShapeWeight", &SkinnedMeshRenderer_CUSTOM_SetBlendShapeWeight},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
