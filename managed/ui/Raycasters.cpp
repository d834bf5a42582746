/*
 * Keeps one process-wide list of raycasters: enabling a component enters it, disabling takes it
 * out, and All hands out the live list. Add and Remove look an entry up by reference first, so
 * repeated calls do no harm to the order. ToString reads the camera and priorities through
 * overridable getters, so a derived class's values appear.
 */
#include "managed/ui/Raycasters.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "core/log/Assert.h"

namespace VeltoEngine::UI
{
namespace
{
// A global, so the collector sees it.
ambrel::List* gRaycasters = nullptr;

int32_t IndexOf(ambrel::List* list, Object* item)
{
    VELTO_ASSERT(list != nullptr);
    // A list without an array has size 0, so null slots are not read. Slots compare as plain
    // pointers, so a destroyed raycaster is still found.
    auto** slots = list->items != nullptr ? reinterpret_cast<Object**>(list->items->Data()) : nullptr;
    for (int32_t i = 0; i < list->size; ++i)
        if (slots[i] == item)
            return i;
    return -1;
}
} // namespace

void RaycasterBase::OnEnable()
{
    UIComponentBase::OnEnable();
    // Listed once the base class has finished enabling; OnDisable mirrors this and unlists first.
    RaycasterRegistry::Add(this);
}

void RaycasterBase::OnDisable()
{
    RaycasterRegistry::Remove(this);
    UIComponentBase::OnDisable();
}

String* RaycasterBase::ToString()
{
    Camera* camera = RaycasterBase::get_raycastCamera::Call(this);
    // Pieces in locals: the calls run in the order the text lists them.
    Ref<String> name = get_gameObject()->get_name();
    // A destroyed camera counts as missing and gives the text "Null"; its name is not asked for.
    Ref<String> cameraName = ambrel::IsAlive(camera) ? camera->get_name() : ambrel::NewString("Null");
    // A class that overrides neither priority getter reports -2147483648 for both.
    const int32_t sortOrder = ambrel::CallVirtual<&RaycasterBase::get_sortOrderPriority>(this);
    const int32_t renderOrder = ambrel::CallVirtual<&RaycasterBase::get_renderOrderPriority>(this);
    return ambrel::Concat("Name: ", name, "\neventCamera: ", cameraName, "\nsortOrderPriority: ", sortOrder,
                          "\nrenderOrderPriority: ", renderOrder);
}

// ---- RaycasterRegistry ----------------------------------------------------------------------
ambrel::List* RaycasterRegistry::All()
{
    if (gRaycasters == nullptr)
        gRaycasters = ambrel::NewList(ManagedClassOf<RaycasterBase>());
    return gRaycasters;
}

void RaycasterRegistry::Add(RaycasterBase* raycaster)
{
    ambrel::List* all = All();
    // Adding a listed raycaster again keeps its first place in the order.
    if (IndexOf(all, raycaster) < 0)
        ambrel::ListAdd(all, raycaster);
}

void RaycasterRegistry::Remove(RaycasterBase* raycaster)
{
    ambrel::List* all = All();
    // An unlisted raycaster is ignored. Removal moves later entries down by one, which matters to
    // a caller walking All() by index.
    const int32_t index = IndexOf(all, raycaster);
    if (index >= 0)
        ambrel::ListRemoveAt(all, index);
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUIRaycasters)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    const char* ns = kUINamespace;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    // The two abstract methods have no body here, so a concrete raycaster must supply both; the
    // priority getters have defaults.
    DefineClass<RaycasterBase>(kUIAssembly, ns, "RaycasterBase")
        .Flags(kTypePublic | kTypeAbstract)
        .Parent(ns, "UIComponentBase")
        .AbstractMethod("CastPointer", TypeRefOf<void>(),
                        {TypeRefOf<PointerEventRecord*>(), TypeRefOf<ambrel::List*>()})
        .AbstractMethod("get_raycastCamera", TypeRefOf<VeltoEngine::Camera*>(), {})
        .Method<&RaycasterBase::get_legacyPriority>("get_legacyPriority", kVirtual)
        .Method<&RaycasterBase::get_sortOrderPriority>("get_sortOrderPriority", kVirtual)
        .Method<&RaycasterBase::get_renderOrderPriority>("get_renderOrderPriority", kVirtual)
        .Method<&RaycasterBase::OnEnable>("OnEnable", kVirtual)
        .Method<&RaycasterBase::OnDisable>("OnDisable", kVirtual)
        .Method<&RaycasterBase::ToString>("ToString", kVirtual);
}
