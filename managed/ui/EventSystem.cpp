/*
 * Keeps the selected object, chooses which input module runs each frame, and gathers and orders
 * the raycast hits under a pointer. Update works only for the system held in s_ActiveSystem: it
 * ticks the modules, picks one by list order, and lets it process the frame unless the module has
 * just changed. RefreshInputModules supplies that list, so it has to run before Update can find a
 * module. Selection changes go out through EventDispatch, behind a flag that refuses nested
 * changes.
 */
#include "managed/ui/EventSystem.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "core/log/Assert.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Materials.h"
#include "managed/ui/EventDispatch.h"
#include "managed/ui/InputModuleBase.h"
#include "managed/ui/Raycasters.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace VeltoEngine::UI
{
// The first system to be enabled takes this slot, and it is emptied when its holder is disabled.
// Other systems return early from Update.
EventSystem* EventSystem::s_ActiveSystem = nullptr;

namespace
{

Object** Slots(ambrel::List* list)
{
    VELTO_ASSERT(list != nullptr);
    return reinterpret_cast<Object**>(list->items->Data());
}

// What orders one hit against another, read once per hit: the raycaster's
// camera and priorities and the hit's own fields. A raycaster without a
// camera (a screen overlay) counts as in front of every camera, so the
// camera key orders all hits alike and the comparison stays transitive.
struct HitSortKey
{
    bool hasCamera;
    // Compared only when both hits have a camera; otherwise it stays 0 and has no say.
    float cameraDepth;
    int32_t sortOrderPriority;
    int32_t renderOrderPriority;
    // The layer's place in the sorting order, looked up from its ID, since the ID itself says
    // nothing about order.
    int32_t sortingLayerValue;
    int32_t sortingOrder;
    int32_t depth;
    float distance;
    // The last tie-breaker, with the smaller index in front.
    float index;
};

// The raycaster's part of a key: its camera and priorities.
void RaycasterKey(RaycasterBase* raycaster, HitSortKey& key)
{
    // All four raycaster fields are set before the early return, because RaycastAll reuses one key
    // for successive raycasters and would otherwise carry over the previous one's values.
    key.hasCamera = false;
    key.cameraDepth = 0.0f;
    key.sortOrderPriority = RaycasterBase::kLowestPriority;
    key.renderOrderPriority = RaycasterBase::kLowestPriority;
    if (!ambrel::IsAlive(raycaster))
        return;
    Camera* camera = RaycasterBase::get_raycastCamera::Call(raycaster);
    key.hasCamera = ambrel::IsAlive(camera);
    key.cameraDepth = key.hasCamera ? camera->get_depth() : 0.0f;
    key.sortOrderPriority = ambrel::CallVirtual<&RaycasterBase::get_sortOrderPriority>(raycaster);
    key.renderOrderPriority = ambrel::CallVirtual<&RaycasterBase::get_renderOrderPriority>(raycaster);
}

// Fills only the hit's own half of the key and leaves the raycaster's half as it was, which lets
// RaycastAll keep that half over a run of hits.
void HitKey(const RaycastHitInfo& hit, HitSortKey& key)
{
    key.sortingLayerValue = SortingLayer::GetLayerValueFromID(hit.m_SortingLayerId);
    key.sortingOrder = hit.m_SortingOrder;
    key.depth = hit.m_HitDepth;
    key.distance = hit.m_HitDistance;
    key.index = hit.m_HitIndex;
}

// Builds a complete key for a single hit, for comparisons made outside the batch sort.
HitSortKey KeyOf(const RaycastHitInfo& hit)
{
    HitSortKey key{};
    RaycasterKey(hit.m_Raycaster, key);
    HitKey(hit, key);
    return key;
}

// Total orders of floats: NaN after every number (infinities included) and
// equal to itself, so no key ever compares both ways.
int32_t GreaterFirst(float a, float b)
{
    // GreaterFirst(5, 2) gives -1, so 5 goes in front; GreaterFirst(NaN, 2) gives 1, and two NaNs
    // give 0.
    const bool nanA = std::isnan(a), nanB = std::isnan(b);
    if (nanA || nanB)
        return nanA == nanB ? 0 : (nanA ? 1 : -1);
    return a > b ? -1 : (a < b ? 1 : 0);
}

int32_t SmallerFirst(float a, float b)
{
    // NaN goes last here too: SmallerFirst(0.5, 2) gives -1, while SmallerFirst(NaN, 2) gives 1.
    const bool nanA = std::isnan(a), nanB = std::isnan(b);
    if (nanA || nanB)
        return nanA == nanB ? 0 : (nanA ? 1 : -1);
    return a < b ? -1 : (a > b ? 1 : 0);
}

int32_t GreaterFirst(int32_t a, int32_t b)
{
    // Compares instead of subtracting, since the difference of two distant integers can overflow
    // and turn the order around.
    return a > b ? -1 : (a < b ? 1 : 0);
}

// Negative means a is in front of b. Each later field counts only when all earlier ones tie: a hit
// at distance 100 from a camera of depth 1 still precedes a hit at distance 2 from a camera of
// depth 0.
int32_t CompareKeys(const HitSortKey& a, const HitSortKey& b)
{
    // The side without a camera wins at once, whatever the priorities say.
    if (a.hasCamera != b.hasCamera)
        return a.hasCamera ? 1 : -1;
    int32_t c = a.hasCamera ? GreaterFirst(a.cameraDepth, b.cameraDepth) : 0;
    if (c == 0)
        c = GreaterFirst(a.sortOrderPriority, b.sortOrderPriority);
    if (c == 0)
        c = GreaterFirst(a.renderOrderPriority, b.renderOrderPriority);
    if (c == 0)
        c = GreaterFirst(a.sortingLayerValue, b.sortingLayerValue);
    if (c == 0)
        c = GreaterFirst(a.sortingOrder, b.sortingOrder);
    if (c == 0)
        c = GreaterFirst(a.depth, b.depth);
    // From here on smaller values win: the nearer hit is in front.
    if (c == 0)
        c = SmallerFirst(a.distance, b.distance);
    if (c == 0)
        c = SmallerFirst(a.index, b.index);
    return c;
}

// The sort's scratch, kept between calls so a frame's raycast does not
// allocate. The hits' references stay in the managed list meanwhile.
struct KeyedHit
{
    HitSortKey key;
    RaycastHitInfo hit;
};
// Filled and emptied within one RaycastAll call; clearing a vector keeps its capacity, so later
// calls can reuse the memory.
std::vector<KeyedHit> gSortScratch;
} // namespace

void EventSystem::Ctor()
{
    UIComponentBase::Ctor();
    m_InputModules = ambrel::NewList(ManagedClassOf<InputModuleBase>());
    m_NavigationEventsEnabled = true;
    m_DragThresholdPixels = 5;
}

// The record is made on the first call and shared by later callers. It is not reset here, so a
// used flag set by one event stays until someone calls Reset.
UIEventData* EventSystem::get_sharedEventData()
{
    if (m_SharedEventData == nullptr)
    {
        m_SharedEventData = static_cast<UIEventData*>(ambrel::NewObject(ManagedClassOf<UIEventData>()));
        m_SharedEventData->Ctor(this);
    }
    return m_SharedEventData;
}

void EventSystem::RefreshInputModules()
{
    if (m_InputModules == nullptr)
        m_InputModules = ambrel::NewList(ManagedClassOf<InputModuleBase>());
    get_gameObject()->GetComponents<InputModuleBase>(m_InputModules);
    // Runs backwards because removal shifts the later entries down: taking out index 1 of three
    // moves index 2 to 1, and that entry has already been checked. The remaining order matters, as
    // Update prefers earlier modules.
    for (int32_t i = m_InputModules->size - 1; i >= 0; --i)
    {
        auto* module = static_cast<InputModuleBase*>(Slots(m_InputModules)[i]);
        if (!ambrel::IsAlive(module) || !ambrel::CallVirtual<&UIComponentBase::IsOperational>(module))
            ambrel::ListRemoveAt(m_InputModules, i);
    }
}

void EventSystem::SetSelection(GameObject* target, UIEventData* record)
{
    // Reached when a select or deselect handler tries to change the selection itself. The request
    // is logged and dropped, so the outer change finishes with the target it started with.
    if (m_IsChangingSelection)
    {
        Debug::LogError(ambrel::Concat("Refused to select ",
                                       ambrel::IsAlive(target) ? target->get_name() : ambrel::NewString("null"),
                                       " while a selection change is being delivered."));
        return;
    }
    m_IsChangingSelection = true;
    // Selecting the current object again sends no events, but the flag must be lowered on this
    // path too.
    if (EngineObject::CompareBaseObjects(target, m_CurrentSelection))
    {
        m_IsChangingSelection = false;
        return;
    }
    // Sent before the field changes, so deselect handlers still find the old object as the current
    // selection and select handlers find the new one. Either may be null, as delivery to a dead
    // object does nothing.
    EventDispatch::SendToTarget<IDeselectTarget>(m_CurrentSelection, record, EventDispatch::deselectCall());
    m_CurrentSelection = target;
    EventDispatch::SendToTarget<ISelectTarget>(m_CurrentSelection, record, EventDispatch::selectCall());
    // SendToTarget catches and logs the managed exceptions of handlers, so a throwing handler does
    // not leave the flag raised.
    m_IsChangingSelection = false;
}

int32_t EventSystem::CompareRaycastHits(const RaycastHitInfo& a, const RaycastHitInfo& b)
{
    return CompareKeys(KeyOf(a), KeyOf(b));
}

void EventSystem::RaycastAll(PointerEventRecord* record, ambrel::List* hits)
{
    // The raycasters append to the list, so the caller's old hits have to go first.
    HitList::Clear(hits);
    ambrel::List* raycasters = RaycasterRegistry::All();
    for (int32_t i = 0; i < raycasters->size; ++i)
    {
        auto* raycaster = static_cast<RaycasterBase*>(Slots(raycasters)[i]);
        // Destroyed or non-operational raycasters contribute no hits.
        if (!ambrel::IsAlive(raycaster) || !ambrel::CallVirtual<&UIComponentBase::IsOperational>(raycaster))
            continue;
        RaycasterBase::CastPointer::Call(raycaster, record, hits);
    }
    // Taken only after every raycaster has appended, because growing the list can move its
    // storage.
    RaycastHitInfo* data = HitList::Data(hits);
    const size_t count = static_cast<size_t>(hits->size);
    // One hit or none is already in order, so no keys are read.
    if (count < 2)
        return;
    // A raycaster's hits come together: its part of the key is read once
    // per run of hits.
    gSortScratch.clear();
    HitSortKey key{};
    RaycasterBase* keyed = nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        // The first hit needs its own test because keyed starts as null: a first hit with a null
        // raycaster would otherwise keep the zeroed key instead of the lowest priorities. For hits
        // from raycasters A, A, B the raycaster's part is read twice; for A, B, A three times,
        // with the same result.
        if (i == 0 || data[i].m_Raycaster != keyed)
        {
            keyed = data[i].m_Raycaster;
            RaycasterKey(keyed, key);
        }
        HitKey(data[i], key);
        // The key is copied with its hit, so the next turn can overwrite the working key.
        gSortScratch.push_back(KeyedHit{key, data[i]});
    }
    // std::sort needs a consistent strict order, which the NaN rules keep intact. It is not
    // stable, so hits equal in every field may end up in either order.
    std::sort(gSortScratch.begin(), gSortScratch.end(),
              [](const KeyedHit& a, const KeyedHit& b) { return CompareKeys(a.key, b.key) < 0; });
    // Written back into the same slots; the list's size does not change, and index 0 is now the
    // frontmost hit.
    for (size_t i = 0; i < count; ++i)
        data[i] = gSortScratch[i].hit;
    // Drops the copied object pointers so none linger until the next raycast.
    gSortScratch.clear();
}

// Without an active module the answer is false; otherwise the module decides, since it is the one
// asked about the pointer key.
bool EventSystem::IsPointerOverObject(int32_t pointerKey)
{
    if (m_ActiveInputModule == nullptr)
        return false;
    return ambrel::CallVirtual<&InputModuleBase::IsPointerOverObject>(m_ActiveInputModule, pointerKey);
}

void EventSystem::OnEnable()
{
    UIComponentBase::OnEnable();
    // A system enabled while another holds the slot leaves it alone.
    if (s_ActiveSystem == nullptr)
        s_ActiveSystem = this;
}

void EventSystem::OnDisable()
{
    if (m_ActiveInputModule != nullptr)
    {
        // The module is told first, while it is still recorded as active and this system may still
        // hold the static slot.
        ambrel::CallVirtual<&InputModuleBase::OnModuleDeactivated>(m_ActiveInputModule);
        m_ActiveInputModule = nullptr;
    }
    // Only the holder empties the slot; disabling another system must not displace it.
    if (s_ActiveSystem == this)
        s_ActiveSystem = nullptr;
    UIComponentBase::OnDisable();
}

void EventSystem::TickInputModules()
{
    if (m_InputModules == nullptr)
        return;
    // Every live module is ticked, active or not, before Update asks which of them wants
    // activation. The size is read each turn because a tick may change the list.
    for (int32_t i = 0; i < m_InputModules->size; ++i)
    {
        auto* module = static_cast<InputModuleBase*>(Slots(m_InputModules)[i]);
        if (ambrel::IsAlive(module))
            ambrel::CallVirtual<&InputModuleBase::TickModule>(module);
    }
}

void EventSystem::SwitchInputModule(InputModuleBase* module)
{
    if (module == m_ActiveInputModule)
        return;
    // The old module is shut down before the new one starts, and the field changes last, so during
    // both callbacks it still names the old module. A null argument just deactivates the current
    // one.
    if (m_ActiveInputModule != nullptr)
        ambrel::CallVirtual<&InputModuleBase::OnModuleDeactivated>(m_ActiveInputModule);
    if (module != nullptr)
        ambrel::CallVirtual<&InputModuleBase::OnModuleActivated>(module);
    m_ActiveInputModule = module;
}

void EventSystem::Update()
{
    if (s_ActiveSystem != this || m_InputModules == nullptr)
        return;
    TickInputModules();
    bool changed = false;
    // The first supported module that wants activation wins. If A and B both want it and A is
    // earlier in the list, A is chosen.
    for (int32_t i = 0; i < m_InputModules->size; ++i)
    {
        auto* module = static_cast<InputModuleBase*>(Slots(m_InputModules)[i]);
        if (!ambrel::IsAlive(module))
            continue;
        if (ambrel::CallVirtual<&InputModuleBase::IsSupportedOnDevice>(module) &&
            ambrel::CallVirtual<&InputModuleBase::WantsActivation>(module))
        {
            if (module != m_ActiveInputModule)
            {
                SwitchInputModule(module);
                changed = true;
            }
            // Stops even when the winner is already active; otherwise a later module could take
            // over in the same frame.
            break;
        }
    }
    // With nothing active, the first supported module is taken even if it does not ask for
    // activation, so input has some module to go to.
    if (m_ActiveInputModule == nullptr)
        for (int32_t i = 0; i < m_InputModules->size; ++i)
        {
            auto* module = static_cast<InputModuleBase*>(Slots(m_InputModules)[i]);
            if (ambrel::IsAlive(module) && ambrel::CallVirtual<&InputModuleBase::IsSupportedOnDevice>(module))
            {
                SwitchInputModule(module);
                changed = true;
                break;
            }
        }
    // A module switched in during this frame does no processing until the next Update. When no
    // module asks for activation, the current one stays and is processed as usual.
    if (!changed && m_ActiveInputModule != nullptr)
        InputModuleBase::ProcessFrame::Call(m_ActiveInputModule);
}

String* EventSystem::ToString()
{
    String* selected = ambrel::IsAlive(m_CurrentSelection) ? m_CurrentSelection->get_name() : ambrel::NewString("none");
    // Called virtually, so the active module's own description follows the selection's name.
    if (m_ActiveInputModule != nullptr)
        return ambrel::Concat("Selected: ", selected, "\n\n\n",
                              ambrel::CallVirtual<&VeltoEngine::EngineObject::ToString>(m_ActiveInputModule));
    return ambrel::Concat("Selected: ", selected, "\n\n\n", "No input module is active.");
}
} // namespace VeltoEngine::UI

// Describes the class to the managed runtime, with field offsets and methods taken from the native
// members. SetSelection and IsPointerOverObject are each registered twice, and the casts pick the
// overload meant.
AMBREL_CLASSES(VeltoUIEventSystem)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    using E = EventSystem;
    const char* ns = kUINamespace;
    // Used for OnEnable, OnDisable and ToString, which are registered as virtual methods.
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineClass<E>(kUIAssembly, ns, "EventSystem")
        .Parent(ns, "UIComponentBase")
        .FieldOfGenericType("m_InputModules", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{ns, "InputModuleBase"}}, detail::MemberOffset(&E::m_InputModules),
                            kFieldPrivate | kFieldNotSerialized)
        .Field("m_ActiveInputModule", &E::m_ActiveInputModule, kFieldPrivate | kFieldNotSerialized)
        .Field("m_InitialSelection", &E::m_InitialSelection, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute")
        .Field("m_NavigationEventsEnabled", &E::m_NavigationEventsEnabled, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_DragThresholdPixels", &E::m_DragThresholdPixels, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_CurrentSelection", &E::m_CurrentSelection, kFieldPrivate | kFieldNotSerialized)
        .Field("m_IsChangingSelection", &E::m_IsChangingSelection, kFieldPrivate | kFieldNotSerialized)
        .Field("m_SharedEventData", &E::m_SharedEventData, kFieldPrivate | kFieldNotSerialized)
        .StaticField("s_ActiveSystem", &E::s_ActiveSystem, kFieldPrivate | kFieldStatic)
        .Method<&E::Ctor>(".ctor")
        .Method<&E::get_activeSystem>("get_activeSystem")
        .Method<&E::set_activeSystem>("set_activeSystem")
        .Method<&E::get_initialSelection>("get_initialSelection")
        .Method<&E::set_initialSelection>("set_initialSelection")
        .Method<&E::get_navigationEventsEnabled>("get_navigationEventsEnabled")
        .Method<&E::set_navigationEventsEnabled>("set_navigationEventsEnabled")
        .Method<&E::get_dragThresholdPixels>("get_dragThresholdPixels")
        .Method<&E::set_dragThresholdPixels>("set_dragThresholdPixels")
        .Method<&E::get_currentSelection>("get_currentSelection")
        .Method<&E::get_activeInputModule>("get_activeInputModule")
        .Method<&E::get_isChangingSelection>("get_isChangingSelection")
        // Deprecated: "lastSelectedGameObject is no longer supported".
        .Method<&E::get_lastSelectedGameObject>("get_lastSelectedGameObject")
        .Method<&E::get_sharedEventData>("get_sharedEventData")
        .Method<&E::RefreshInputModules>("RefreshInputModules")
        .Method<static_cast<void (E::*)(VeltoEngine::GameObject*, UIEventData*)>(&E::SetSelection)>("SetSelection")
        .Method<static_cast<void (E::*)(VeltoEngine::GameObject*)>(&E::SetSelection)>("SetSelection")
        .Method<&E::RaycastAll>("RaycastAll")
        .Method<static_cast<bool (E::*)(int32_t)>(&E::IsPointerOverObject)>("IsPointerOverObject")
        .Method<static_cast<bool (E::*)()>(&E::IsPointerOverObject)>("IsPointerOverObject")
        .Method<&E::OnEnable>("OnEnable", kVirtual)
        .Method<&E::OnDisable>("OnDisable", kVirtual)
        .Method<&E::ToString>("ToString", kVirtual);
}
