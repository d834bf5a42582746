/*
 * Backs the event records that a UI event system passes around: one raycast hit as a value type, a
 * growable list of such hits, and the base, navigation and pointer records. A record keeps only
 * its owning event system and forwards selection and input module queries to it, so it holds no
 * selection of its own. A pointer record embeds two hits, the current one and the one of the
 * press, and derives its cameras from their raycasters. The hit list functions work directly on
 * the fields of a managed List`1. The closing block registers the types with the managed runtime
 * by name.
 */
#include "managed/ui/EventData.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "core/log/Assert.h"
#include "managed/ui/EventSystem.h"
#include "managed/ui/InputModuleBase.h"
#include "managed/ui/Raycasters.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace VeltoEngine::UI
{
namespace
{
// Gives the text "Null" for an empty reference, so the ToString methods can pass optional objects
// without testing them first.
String* NameOf(Ref<EngineObject> o)
{
    return o ? o->get_name() : ambrel::NewString("Null");
}

// One decimal per component: (12.34, 5) gives "(12.3, 5.0)". snprintf cuts the text at the buffer
// size and still terminates it, so huge components shorten the text instead of overrunning b.
std::string Text(Vector2 v)
{
    char b[64];
    std::snprintf(b, sizeof b, "(%.1f, %.1f)", double(v.x), double(v.y));
    return b;
}

std::string Text(Vector3 v)
{
    char b[96];
    std::snprintf(b, sizeof b, "(%.1f, %.1f, %.1f)", double(v.x), double(v.y), double(v.z));
    return b;
}

// %g keeps up to six significant digits and drops trailing zeros: 12.5 gives "12.5", 3 gives "3"
// and 1234567 gives "1.23457e+06".
std::string Text(float f)
{
    char b[32];
    std::snprintf(b, sizeof b, "%g", double(f));
    return b;
}

ambrel::Class* HitClass()
{
    return ambrel::ClassOf<RaycastHitInfo>();
}

// A stored hit can outlast its raycaster, so liveness is tested before the call; a hit without a
// live raycaster has no camera.
Camera* CameraOf(const RaycastHitInfo& hit)
{
    return ambrel::IsAlive(hit.m_Raycaster) ? RaycasterBase::get_raycastCamera::Call(hit.m_Raycaster) : nullptr;
}
} // namespace

// ---- RaycastHitInfo --------------------------------------------------------------------------
bool RaycastHitInfo::get_isValid()
{
    // Worked out on every call rather than stored, so a hit kept across frames turns invalid as
    // soon as either object is no longer alive.
    return ambrel::IsAlive(m_Raycaster) && ambrel::IsAlive(m_HitObject);
}

void RaycastHitInfo::Clear()
{
    *this = RaycastHitInfo{};
    // Has to follow the assignment above, which overwrites every field. A cleared hit therefore
    // reports an upward normal.
    m_WorldNormal = Vector3{0.0f, 1.0f, 0.0f};
}

// The camera named here is the component on the raycaster's own GameObject, not the result of
// get_raycastCamera, so it can differ from what get_enterCamera returns for the same hit. The two
// priorities go through virtual dispatch, so a derived raycaster's overrides are the values
// printed.
String* RaycastHitInfo::ToString()
{
    // This test must come first: the text below dereferences m_Raycaster for its GameObject and
    // its priorities.
    if (!get_isValid())
        return ambrel::NewString("");
    // Floats and vectors keep their one-decimal texts.
    return ambrel::Concat(
        "Hit object: ", NameOf(m_HitObject), "\n",                                       //
        "Raycaster: ", NameOf(m_Raycaster), "\n",                                        //
        "Camera: ", NameOf(m_Raycaster->get_gameObject()->GetComponent<Camera>()), "\n", //
        "Distance: ", Text(m_HitDistance), "\n",                                         //
        "Index: ", Text(m_HitIndex), "\n",                                               //
        "Depth: ", m_HitDepth, "\n",                                                     //
        "World normal: ", Text(m_WorldNormal), "\n",                                     //
        "World position: ", Text(m_WorldPosition), "\n",                                 //
        "Screen position: ", Text(m_ScreenPosition), "\n",                               //
        "Sort order priority: ", ambrel::CallVirtual<&RaycasterBase::get_sortOrderPriority>(m_Raycaster), "\n",
        "Render order priority: ", ambrel::CallVirtual<&RaycasterBase::get_renderOrderPriority>(m_Raycaster), "\n",
        "Sorting layer: ", m_SortingLayerId, "\n", //
        "Sorting order: ", m_SortingOrder);
}

// ---- hit lists ------------------------------------------------------------------------------------
namespace HitList
{
namespace
{
// Ensures room for `needed` hits without changing size or version. When the array is replaced,
// pointers and references obtained earlier from Data or At still refer to the old one, so fetch
// them again after adding.
void Grow(ambrel::List* list, int32_t needed)
{
    VELTO_ASSERT(list != nullptr);
    const int32_t capacity = list->items != nullptr ? static_cast<int32_t>(list->items->length) : 0;
    if (needed <= capacity)
        return;
    // Doubling keeps repeated adds cheap, and `needed` wins when doubling is not enough: capacity
    // 0 with needed 1 gives 4, 4 with 5 gives 8, 4 with 20 gives 20.
    const int32_t grown = capacity < 4 ? 4 : capacity * 2;
    ambrel::Array* items = ambrel::NewArray(HitClass(), static_cast<uintptr_t>(grown > needed ? grown : needed));
    if (list->size > 0)
        std::memcpy(items->Data(), list->items->Data(), static_cast<size_t>(list->size) * sizeof(RaycastHitInfo));
    // Swapped in only after the copy, which still reads the old array through list->items.
    list->items = items;
}
} // namespace

// Closes List`1 over the hit type at run time. With capacity 0 Grow returns at once and allocates
// no array; Data and Grow both accept a null items, so the first Add then creates one of four
// slots.
ambrel::List* New(int32_t capacity)
{
    ambrel::Class* listClass = ambrel::GetGenericInstance(
        ambrel::FindClass(ambrel::GetCorlib(), "System.Collections.Generic", "List`1"), {HitClass()});
    auto* list = static_cast<ambrel::List*>(ambrel::NewObject(listClass));
    Grow(list, capacity);
    return list;
}

void Add(Ref<ambrel::List> list, const RaycastHitInfo& hit)
{
    // Must run before Data is read on the next line, since growing may replace the array.
    Grow(list, list->size + 1);
    Data(list)[list->size++] = hit;
    // List`1 enumerators compare this counter, so raising it lets a running enumeration notice the
    // change.
    ++list->version;
}

// Checks against size, not capacity, so spare slots are out of reach. The result refers into the
// array itself: writing through it changes the stored hit and leaves version as it is.
RaycastHitInfo& At(Ref<ambrel::List> list, int32_t index)
{
    if (index < 0 || index >= list->size)
        ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "ArgumentOutOfRangeException",
                                           "Index was out of range."));
    return Data(list)[index];
}

// Hits lie in the array by value, one after another, which is what allows plain indexing and the
// memcpy and memset in this namespace. Null means no array has been allocated yet.
RaycastHitInfo* Data(ambrel::List* list)
{
    VELTO_ASSERT(list != nullptr);
    return list->items != nullptr ? reinterpret_cast<RaycastHitInfo*>(list->items->Data()) : nullptr;
}

void Clear(Ref<ambrel::List> list)
{
    // Zeroing the used slots drops their object references, so the kept array does not hold old
    // hits' objects for the collector. Capacity stays for reuse. The size test also covers a list
    // that has no array yet.
    if (list->size > 0)
        std::memset(list->items->Data(), 0, static_cast<size_t>(list->size) * sizeof(RaycastHitInfo));
    list->size = 0;
    ++list->version;
}
} // namespace HitList

// ---- records --------------------------------------------------------------------------------------
void UIEventData::Ctor(EventSystem* eventSystem)
{
    m_Owner = eventSystem;
}

// Like the selection accessors below, this needs the m_Owner given to Ctor; there is no null test.
InputModuleBase* UIEventData::get_currentInputModule()
{
    return m_Owner->get_activeInputModule();
}

GameObject* UIEventData::get_selectedObject()
{
    return m_Owner->get_currentSelection();
}

void UIEventData::set_selectedObject(GameObject* value)
{
    // The record passes itself along, so the selection change carries the event that caused it.
    m_Owner->SetSelection(value, this);
}

void NavigationEventData::Ctor(EventSystem* eventSystem)
{
    UIEventData::Ctor(eventSystem);
    m_MoveAmount = Vector2{0.0f, 0.0f};
    m_Direction = NavigationDirection::None;
}

void PointerEventRecord::Ctor(EventSystem* eventSystem)
{
    // The base constructor is called explicitly because Ctor is an ordinary method here; without
    // it m_Owner would stay unset.
    UIEventData::Ctor(eventSystem);
    // Each record gets its own list, typed as List`1 of GameObject to match the field registered
    // below.
    m_HoverChain = ambrel::NewList(ManagedClassOf<GameObject>());
    m_PointerKey = -1;
    m_ApplyDragThreshold = true;
    m_PointerButton = PointerButton::Left;
}

// Setting the current target again is ignored, which protects the previous one: after A, B, B the
// previous target is still A. Setting null counts as a change, so after B it leaves B as previous.
void PointerEventRecord::set_pressTarget(GameObject* value)
{
    if (EngineObject::CompareBaseObjects(m_PressTarget, value))
        return;
    m_PreviousPressTarget = m_PressTarget;
    m_PressTarget = value;
}

Camera* PointerEventRecord::get_enterCamera()
{
    return CameraOf(m_PointerCurrentRaycast);
}

// Reads the hit saved for the press, so the answer does not follow m_PointerCurrentRaycast as the
// pointer moves on.
Camera* PointerEventRecord::get_pressCamera()
{
    return CameraOf(m_PointerPressRaycast);
}

String* PointerEventRecord::ToString()
{
    return ambrel::Concat("Position: ", Text(m_PointerPosition), "\n",                    //
                          "Delta: ", Text(m_MoveDelta), "\n",                             //
                          "Click eligible: ", m_ClickEligible ? "yes" : "no", "\n",       //
                          "Enter target: ", NameOf(m_EnterTarget), "\n",                  //
                          "Press target: ", NameOf(m_PressTarget), "\n",                  //
                          "Previous press target: ", NameOf(m_PreviousPressTarget), "\n", //
                          "Drag target: ", NameOf(m_DragTarget), "\n",                    //
                          "Drag threshold: ", m_ApplyDragThreshold ? "yes" : "no", "\n",  //
                          "Current raycast:\n", m_PointerCurrentRaycast.ToString(), "\n", //
                          "Press raycast:\n", m_PointerPressRaycast.ToString());
}
} // namespace VeltoEngine::UI

// Ties managed names to the C++ members. The strings are what managed lookups see, so renaming a
// C++ member leaves the managed name alone, and a new member stays unknown to managed code until
// it is added here.
AMBREL_CLASSES(VeltoUIEventData)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    using P = PointerEventRecord;
    const char* ns = kUINamespace;
    DefineEnum<int32_t>(kUIAssembly, ns, "NavigationDirection");
    DefineEnum<int32_t>(kUIAssembly, ns, "PointerButton");
    // ToString is registered as virtual, here and on the pointer record, so that a call through
    // the base object type can reach it.
    DefineValueType<RaycastHitInfo>(kUIAssembly, ns, "RaycastHitInfo")
        .Field("m_HitObject", &RaycastHitInfo::m_HitObject, kFieldPrivate)
        .Field("m_Raycaster", &RaycastHitInfo::m_Raycaster)
        .Field("m_HitDistance", &RaycastHitInfo::m_HitDistance)
        .Field("m_HitIndex", &RaycastHitInfo::m_HitIndex)
        .Field("m_HitDepth", &RaycastHitInfo::m_HitDepth)
        .Field("m_SortingLayerId", &RaycastHitInfo::m_SortingLayerId)
        .Field("m_SortingOrder", &RaycastHitInfo::m_SortingOrder)
        .Field("m_WorldPosition", &RaycastHitInfo::m_WorldPosition)
        .Field("m_WorldNormal", &RaycastHitInfo::m_WorldNormal)
        .Field("m_ScreenPosition", &RaycastHitInfo::m_ScreenPosition)
        .Method<&RaycastHitInfo::get_hitObject>("get_hitObject")
        .Method<&RaycastHitInfo::set_hitObject>("set_hitObject")
        .Method<&RaycastHitInfo::get_isValid>("get_isValid")
        .Method<&RaycastHitInfo::Clear>("Clear")
        .Method<&RaycastHitInfo::ToString>("ToString", kMethodPublic | kMethodVirtual);
    DefineClass<UIEventData>(kUIAssembly, ns, "UIEventData")
        .Field("m_Owner", &UIEventData::m_Owner, kFieldPrivate)
        .Field("m_Used", &UIEventData::m_Used, kFieldPrivate)
        .Method<&UIEventData::Ctor>(".ctor")
        .Method<&UIEventData::Reset>("Reset")
        .Method<&UIEventData::Use>("Use")
        .Method<&UIEventData::get_used>("get_used")
        .Method<&UIEventData::get_currentInputModule>("get_currentInputModule")
        .Method<&UIEventData::get_selectedObject>("get_selectedObject")
        .Method<&UIEventData::set_selectedObject>("set_selectedObject");
    DefineClass<NavigationEventData>(kUIAssembly, ns, "NavigationEventData")
        .Parent(ns, "UIEventData")
        .Field("m_MoveAmount", &NavigationEventData::m_MoveAmount, kFieldPrivate)
        .Field("m_Direction", &NavigationEventData::m_Direction, kFieldPrivate)
        .Method<&NavigationEventData::Ctor>(".ctor")
        .Method<&NavigationEventData::get_moveAmount>("get_moveAmount")
        .Method<&NavigationEventData::set_moveAmount>("set_moveAmount")
        .Method<&NavigationEventData::get_direction>("get_direction")
        .Method<&NavigationEventData::set_direction>("set_direction");
    // Inherited members are not repeated; they come through Parent. m_HoverChain needs
    // FieldOfGenericType because its C++ type, a bare List pointer, does not tell the element
    // type.
    DefineClass<P>(kUIAssembly, ns, "PointerEventRecord")
        .Parent(ns, "UIEventData")
        .Field("m_PressTarget", &P::m_PressTarget, kFieldPrivate)
        .FieldOfGenericType("m_HoverChain", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{"VeltoEngine", "GameObject"}}, detail::MemberOffset(&P::m_HoverChain),
                            kFieldPrivate)
        .Field("m_EnterTarget", &P::m_EnterTarget, kFieldPrivate)
        .Field("m_PreviousPressTarget", &P::m_PreviousPressTarget, kFieldPrivate)
        .Field("m_RawPressTarget", &P::m_RawPressTarget, kFieldPrivate)
        .Field("m_DragTarget", &P::m_DragTarget, kFieldPrivate)
        .Field("m_PointerCurrentRaycast", &P::m_PointerCurrentRaycast, kFieldPrivate)
        .Field("m_PointerPressRaycast", &P::m_PointerPressRaycast, kFieldPrivate)
        .Field("m_ClickEligible", &P::m_ClickEligible, kFieldPrivate)
        .Field("m_PointerKey", &P::m_PointerKey, kFieldPrivate)
        .Field("m_PointerPosition", &P::m_PointerPosition, kFieldPrivate)
        .Field("m_MoveDelta", &P::m_MoveDelta, kFieldPrivate)
        .Field("m_PressScreenPosition", &P::m_PressScreenPosition, kFieldPrivate)
        .Field("m_WorldPosition", &P::m_WorldPosition, kFieldPrivate)
        .Field("m_WorldNormal", &P::m_WorldNormal, kFieldPrivate)
        .Field("m_LastClickTime", &P::m_LastClickTime, kFieldPrivate)
        .Field("m_ConsecutiveClicks", &P::m_ConsecutiveClicks, kFieldPrivate)
        .Field("m_ScrollAmount", &P::m_ScrollAmount, kFieldPrivate)
        .Field("m_ApplyDragThreshold", &P::m_ApplyDragThreshold, kFieldPrivate)
        .Field("m_IsDragging", &P::m_IsDragging, kFieldPrivate)
        .Field("m_PointerButton", &P::m_PointerButton, kFieldPrivate)
        .Method<&P::Ctor>(".ctor")
        .Method<&P::get_pressTarget>("get_pressTarget")
        .Method<&P::set_pressTarget>("set_pressTarget")
        .Method<&P::get_hoverChain>("get_hoverChain")
        .Method<&P::get_enterTarget>("get_enterTarget")
        .Method<&P::set_enterTarget>("set_enterTarget")
        .Method<&P::get_previousPressTarget>("get_previousPressTarget")
        .Method<&P::get_rawPressTarget>("get_rawPressTarget")
        .Method<&P::get_dragTarget>("get_dragTarget")
        .Method<&P::get_pointerCurrentRaycast>("get_pointerCurrentRaycast")
        .Method<&P::set_pointerCurrentRaycast>("set_pointerCurrentRaycast")
        .Method<&P::get_pointerPressRaycast>("get_pointerPressRaycast")
        .Method<&P::get_pointerKey>("get_pointerKey")
        .Method<&P::get_pointerPosition>("get_pointerPosition")
        .Method<&P::set_pointerPosition>("set_pointerPosition")
        .Method<&P::get_moveDelta>("get_moveDelta")
        .Method<&P::set_moveDelta>("set_moveDelta")
        .Method<&P::get_pressScreenPosition>("get_pressScreenPosition")
        .Method<&P::get_scrollAmount>("get_scrollAmount")
        .Method<&P::get_isDragging>("get_isDragging")
        .Method<&P::get_pointerButton>("get_pointerButton")
        .Method<&P::IsMoving>("IsMoving")
        .Method<&P::IsScrolling>("IsScrolling")
        .Method<&P::get_enterCamera>("get_enterCamera")
        .Method<&P::get_pressCamera>("get_pressCamera")
        .Method<&P::ToString>("ToString", kMethodPublic | kMethodVirtual);
}
