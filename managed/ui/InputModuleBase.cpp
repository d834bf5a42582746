/*
 * Keeps what input modules share: event records built once and reused, and the hover state that
 * moves between objects. A module's OnEnable looks up the EventSystem beside it, and the two
 * record getters hand that system to a record when they first build it. UpdateHoverTargets
 * compares the old and new target through FindCommonAncestor, sends exits and then enters, and
 * keeps the record's hover chain equal to the objects entered but not yet exited. The block at the
 * end describes the class to the managed runtime.
 */
#include "managed/ui/InputModuleBase.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "core/log/Assert.h"
#include "managed/ui/EventDispatch.h"
#include "managed/ui/EventSystem.h"
#include "managed/ui/PooledCollections.h"

#include <cmath>

namespace VeltoEngine::UI
{
// RaycastScratch is called only for its side effect, so the list normally exists from construction
// on.
void InputModuleBase::Ctor()
{
    UIComponentBase::Ctor();
    RaycastScratch();
}

ambrel::List* InputModuleBase::RaycastScratch()
{
    if (m_RaycastScratch == nullptr)
        m_RaycastScratch = HitList::New();
    return m_RaycastScratch;
}

// The same record comes back on each call, so a caller that keeps it sees its values replaced by
// the next move. Reset runs before the move is written; the other way round it could wipe the new
// values.
NavigationEventData* InputModuleBase::GetNavigationEventData(float x, float y, float deadZone)
{
    if (m_NavigationData == nullptr)
    {
        m_NavigationData = static_cast<NavigationEventData*>(ambrel::NewObject(ManagedClassOf<NavigationEventData>()));
        // The event system is passed only when the record is first built. OnEnable sets
        // m_EventSystem, so the first request belongs after it.
        m_NavigationData->Ctor(m_EventSystem);
    }
    m_NavigationData->Reset();
    m_NavigationData->m_MoveAmount = Vector2{x, y};
    m_NavigationData->m_Direction = ClassifyMoveDirection(x, y, deadZone);
    return m_NavigationData;
}

UIEventData* InputModuleBase::GetPlainEventData()
{
    if (m_PlainData == nullptr)
    {
        m_PlainData = static_cast<UIEventData*>(ambrel::NewObject(ManagedClassOf<UIEventData>()));
        m_PlainData->Ctor(m_EventSystem);
    }
    m_PlainData->Reset();
    return m_PlainData;
}

// List order decides: the first entry with an object wins, with no comparison of depth or
// distance. A null list gives the same result as an empty one.
RaycastHitInfo InputModuleBase::FirstValidHit(ambrel::List* hits)
{
    for (int32_t i = 0; hits != nullptr && i < hits->size; ++i)
        if (HitList::At(hits, i).m_HitObject != nullptr)
            return HitList::At(hits, i);
    return RaycastHitInfo{};
}

// Compares squared lengths, which avoids a square root. With a dead zone of 0.6, the move (0.5,
// 0.3) gives 0.34 < 0.36 and so None, while (0.5, 0.2) falls short too at 0.29.
NavigationDirection InputModuleBase::ClassifyMoveDirection(float x, float y, float deadZone)
{
    if (x * x + y * y < deadZone * deadZone)
        return NavigationDirection::None;
    // The longer axis wins and a tie goes to the vertical one: (0.5, 0.5) passes a 0.6 dead zone
    // with 0.5 >= 0.36 and gives Up.
    if (std::fabs(x) > std::fabs(y))
        return x > 0.0f ? NavigationDirection::Right : NavigationDirection::Left;
    return y > 0.0f ? NavigationDirection::Up : NavigationDirection::Down;
}

// For each step up from a, scans the whole parent line of b, so the first match is the nearest
// shared object. Both walks start at the objects themselves: if b is a parent of a, the result is
// b. Objects under separate roots give null.
GameObject* InputModuleBase::FindCommonAncestor(GameObject* a, GameObject* b)
{
    if (!ambrel::IsAlive(a) || !ambrel::IsAlive(b))
        return nullptr;
    for (Transform* ta = a->get_transform(); ta != nullptr; ta = ta->get_parent())
        for (Transform* tb = b->get_transform(); tb != nullptr; tb = tb->get_parent())
            if (ta == tb)
                return ta->get_gameObject();
    return nullptr;
}

namespace
{
// Looked up once and then kept; UpdateHoverTargets takes its list from this pool and gives it back
// to the same one.
ReusePool* gGameObjectLists = nullptr;
ReusePool* GameObjectLists()
{
    if (gGameObjectLists == nullptr)
        gGameObjectLists = SharedListPool::PoolFor(ManagedClassOf<GameObject>());
    return gGameObjectLists;
}

// Compares plain pointers, so an object destroyed by its own exit handler is still found and
// removed. Only the first match goes, and an object that isn't in the chain changes nothing.
void RemoveFromChain(ambrel::List* chain, Object* go)
{
    VELTO_ASSERT(chain != nullptr);
    auto** slots = chain->items != nullptr ? reinterpret_cast<Object**>(chain->items->Data()) : nullptr;
    for (int32_t i = 0; i < chain->size; ++i)
        if (slots[i] == go)
        {
            ambrel::ListRemoveAt(chain, i);
            return;
        }
}
} // namespace

// Moving from button A to button B in one panel sends exit to A and enter to B; the panel, their
// common ancestor, gets neither. Moving from a panel to its child exits nothing, because the old
// target is itself the common ancestor.
void InputModuleBase::UpdateHoverTargets(PointerEventRecord* record, GameObject* newTarget)
{
    ambrel::List* chain = record->m_HoverChain;
    const bool hasNew = ambrel::IsAlive(newTarget);
    // With either end gone there is no path to compare, so the whole chain is exited. If only the
    // old target died, its surviving ancestors get an exit here and may be entered afresh below.
    if (!hasNew || !ambrel::IsAlive(record->m_EnterTarget))
    {
        for (int32_t i = 0; i < chain->size; ++i)
            EventDispatch::SendToTarget<IPointerExitTarget>(static_cast<GameObject*>(ambrel::ListGet(chain, i)), record,
                                                            EventDispatch::pointerExitCall());
        ambrel::ListClear(chain);
        if (!hasNew)
        {
            record->m_EnterTarget = nullptr;
            return;
        }
    }
    if (EngineObject::CompareBaseObjects(record->m_EnterTarget, newTarget))
        return;
    GameObject* common = FindCommonAncestor(record->m_EnterTarget, newTarget);
    // Each walk first lists its objects, then sends: a handler that destroys
    // an object of the walk leaves the rest of the walk in place.
    auto* walk = static_cast<ambrel::List*>(GameObjectLists()->Take());
    if (ambrel::IsAlive(record->m_EnterTarget))
    {
        // Without a common ancestor, stop is null and the walk runs up to the root.
        Transform* stop = common != nullptr ? common->get_transform() : nullptr;
        for (Transform* t = record->m_EnterTarget->get_transform(); t != nullptr && t != stop; t = t->get_parent())
            ambrel::ListAdd(walk, t->get_gameObject());
        for (int32_t i = 0; i < walk->size; ++i)
        {
            auto* go = static_cast<GameObject*>(ambrel::ListGet(walk, i));
            EventDispatch::SendToTarget<IPointerExitTarget>(go, record, EventDispatch::pointerExitCall());
            RemoveFromChain(chain, go);
        }
        // The enter walk below reuses this list, so exited objects left in it would be entered
        // again.
        ambrel::ListClear(walk);
    }
    record->m_EnterTarget = newTarget;
    // Tested again because an exit handler above may have destroyed the new target.
    if (ambrel::IsAlive(newTarget))
        for (Transform* t = newTarget->get_transform(); t != nullptr; t = t->get_parent())
        {
            GameObject* go = t->get_gameObject();
            if (go == common)
                break;
            ambrel::ListAdd(walk, go);
        }
    for (int32_t i = 0; i < walk->size; ++i)
    {
        auto* go = static_cast<GameObject*>(ambrel::ListGet(walk, i));
        EventDispatch::SendToTarget<IPointerEnterTarget>(go, record, EventDispatch::pointerEnterCall());
        ambrel::ListAdd(chain, go);
    }
    // The early returns above come before Take, so this is the one place where the list has to go
    // back.
    GameObjectLists()->Give(walk);
}

// The base tracks no pointers and answers false for any key; the method is registered as virtual
// so a derived module can answer.
bool InputModuleBase::IsPointerOverObject(int32_t)
{
    return false;
}

void InputModuleBase::OnEnable()
{
    UIComponentBase::OnEnable();
    // An EventSystem has to sit on the same game object, since the refresh is called on the result
    // at once.
    m_EventSystem = get_gameObject()->GetComponent<EventSystem>();
    m_EventSystem->RefreshInputModules();
}

void InputModuleBase::OnDisable()
{
    // The reference may be unset or gone by now, for instance when the event system is torn down
    // first.
    if (m_EventSystem)
        m_EventSystem->RefreshInputModules();
    UIComponentBase::OnDisable();
}
} // namespace VeltoEngine::UI

// The C++ methods aren't declared virtual; the kVirtual flag marks the ones a derived class may
// override. ProcessFrame has no body, which is why the type is flagged abstract. The casts on
// ClassifyMoveDirection pick one of its two overloads, whose bare name would be ambiguous. The
// fields are left out of serialization because they are filled at run time.
AMBREL_CLASSES(VeltoUIInputModuleBase)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    const char* ns = kUINamespace;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineClass<InputModuleBase>(kUIAssembly, ns, "InputModuleBase")
        .Flags(kTypePublic | kTypeAbstract)
        .Parent(ns, "UIComponentBase")
        .FieldOfGenericType("m_RaycastScratch", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{ns, "RaycastHitInfo"}}, detail::MemberOffset(&InputModuleBase::m_RaycastScratch),
                            kFieldPrivate | kFieldNotSerialized)
        .Field("m_NavigationData", &InputModuleBase::m_NavigationData, kFieldPrivate | kFieldNotSerialized)
        .Field("m_EventSystem", &InputModuleBase::m_EventSystem, kFieldPrivate | kFieldNotSerialized)
        .Field("m_PlainData", &InputModuleBase::m_PlainData, kFieldPrivate | kFieldNotSerialized)
        .Method<&InputModuleBase::Ctor>(".ctor", kMethodFamily)
        .Method<&InputModuleBase::get_eventSystem>("get_eventSystem")
        .Method<&InputModuleBase::GetNavigationEventData>("GetNavigationEventData", kVirtual)
        .Method<&InputModuleBase::GetPlainEventData>("GetPlainEventData", kVirtual)
        .Method<&InputModuleBase::FirstValidHit>("FirstValidHit")
        .Method<static_cast<NavigationDirection (*)(float, float, float)>(&InputModuleBase::ClassifyMoveDirection)>(
            "ClassifyMoveDirection")
        .Method<static_cast<NavigationDirection (*)(float, float)>(&InputModuleBase::ClassifyMoveDirection)>(
            "ClassifyMoveDirection")
        .Method<&InputModuleBase::FindCommonAncestor>("FindCommonAncestor")
        .Method<&InputModuleBase::UpdateHoverTargets>("UpdateHoverTargets")
        .AbstractMethod("ProcessFrame", TypeRefOf<void>(), {})
        .Method<&InputModuleBase::IsPointerOverObject>("IsPointerOverObject", kVirtual)
        .Method<&InputModuleBase::WantsActivation>("WantsActivation", kVirtual)
        .Method<&InputModuleBase::OnModuleDeactivated>("OnModuleDeactivated", kVirtual)
        .Method<&InputModuleBase::OnModuleActivated>("OnModuleActivated", kVirtual)
        .Method<&InputModuleBase::TickModule>("TickModule", kVirtual)
        .Method<&InputModuleBase::IsSupportedOnDevice>("IsSupportedOnDevice", kVirtual)
        .Method<&InputModuleBase::OnEnable>("OnEnable", kVirtual)
        .Method<&InputModuleBase::OnDisable>("OnDisable", kVirtual);
}
