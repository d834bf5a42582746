#pragma once
// Delivery of one kind of UI event to the components of a game object, and
// up the transform hierarchy to the nearest object that handles the kind.
// A handler kind is a managed interface derived from IEventTarget; every
// eligible component implementing it gets the call, and an exception of one
// handler is logged while the others still run. Each walk up the hierarchy
// takes its own chain from the pool, so a walk started inside a handler
// never changes the chain of the walk that called the handler.
#include "managed/ui/EventData.h"

namespace VeltoEngine::UI
{
struct IEventTarget : Object
{
};
// The seventeen kinds of the UI, in the order of the standard calls.
#define VELTO_UI_HANDLER_KINDS(X)                                                                                      \
    X(IPointerEnterTarget, HandlePointerEnter, PointerEventRecord, pointerEnterCall)                                   \
    X(IPointerExitTarget, HandlePointerExit, PointerEventRecord, pointerExitCall)                                      \
    X(IPointerDownTarget, HandlePointerDown, PointerEventRecord, pointerDownCall)                                      \
    X(IPointerUpTarget, HandlePointerUp, PointerEventRecord, pointerUpCall)                                            \
    X(IPointerClickTarget, HandlePointerClick, PointerEventRecord, pointerClickCall)                                   \
    X(IPotentialDragTarget, HandlePotentialDrag, PointerEventRecord, potentialDragCall)                                \
    X(IBeginDragTarget, HandleBeginDrag, PointerEventRecord, beginDragCall)                                            \
    X(IDragTarget, HandleDrag, PointerEventRecord, dragCall)                                                           \
    X(IEndDragTarget, HandleEndDrag, PointerEventRecord, endDragCall)                                                  \
    X(IDropTarget, HandleDrop, PointerEventRecord, dropCall)                                                           \
    X(IScrollTarget, HandleScroll, PointerEventRecord, scrollCall)                                                     \
    X(IUpdateSelectedTarget, HandleUpdateSelected, UIEventData, updateSelectedCall)                                    \
    X(ISelectTarget, HandleSelect, UIEventData, selectCall)                                                            \
    X(IDeselectTarget, HandleDeselect, UIEventData, deselectCall)                                                      \
    X(IMoveTarget, HandleMove, NavigationEventData, moveCall)                                                          \
    X(ISubmitTarget, HandleSubmit, UIEventData, submitCall)                                                            \
    X(ICancelTarget, HandleCancel, UIEventData, cancelCall)

// Each kind's one operation: IPointerDownTarget::HandlePointerDown::Call(handler, record).
#define VELTO_UI_DECLARE_KIND(Kind, Operation, Record, Accessor)                                                       \
    struct Kind : IEventTarget                                                                                         \
    {                                                                                                                  \
        using Operation = ambrel::InterfaceMethod<Kind, #Operation, void(Record*)>;                                    \
    };
VELTO_UI_HANDLER_KINDS(VELTO_UI_DECLARE_KIND)
#undef VELTO_UI_DECLARE_KIND

// The function of a call: the closure it was made with, the handler (an
// object of the call's kind) and the record, which may be null.
using HandlerFunction = void (*)(Object* closure, Object* handler, UIEventData* record);

// HandlerCall`1 over the handler kind.
struct HandlerCall : Object
{
    void* m_Function; // HandlerFunction
    Object* m_Closure;

    static HandlerCall* New(ambrel::Class* kind, HandlerFunction function, Object* closure);
    template <typename T> static HandlerCall* New(HandlerFunction function, Object* closure = nullptr)
    {
        return New(ambrel::ClassOf<T>(), function, closure);
    }
    void Invoke(Object* handler, UIEventData* record);
};

struct EventDispatch
{
    // The untyped forms; kind is the handler interface.
    static bool SendToTarget(ambrel::Class* kind, GameObject* target, UIEventData* record, HandlerCall* call);
    static GameObject* SendUpHierarchy(ambrel::Class* kind, GameObject* root, UIEventData* record, HandlerCall* call);
    static GameObject* FindTargetUpHierarchy(ambrel::Class* kind, GameObject* root);
    static bool HasTargets(ambrel::Class* kind, GameObject* go);
    // A null list raises ArgumentNullException.
    static void CollectTargets(ambrel::Class* kind, GameObject* go, ambrel::List* handlers);
    static bool IsEligibleTarget(ambrel::Class* kind, Component* component);
    // The object's transform, then its parents up to the root.
    static void CollectAncestorChain(GameObject* go, ambrel::List* transforms);
    // The record as recordClass: ArgumentException for another class,
    // NullReferenceException for null.
    static UIEventData* RequireEventData(ambrel::Class* recordClass, UIEventData* record);

    template <typename T> static bool SendToTarget(GameObject* target, UIEventData* record, HandlerCall* call)
    {
        return SendToTarget(ambrel::ClassOf<T>(), target, record, call);
    }
    template <typename T> static GameObject* SendUpHierarchy(GameObject* root, UIEventData* record, HandlerCall* call)
    {
        return SendUpHierarchy(ambrel::ClassOf<T>(), root, record, call);
    }
    template <typename T> static GameObject* FindTargetUpHierarchy(GameObject* root)
    {
        return FindTargetUpHierarchy(ambrel::ClassOf<T>(), root);
    }
    template <typename T> static bool HasTargets(GameObject* go) { return HasTargets(ambrel::ClassOf<T>(), go); }
    template <typename T> static bool IsEligibleTarget(Component* component)
    {
        return IsEligibleTarget(ambrel::ClassOf<T>(), component);
    }
    template <typename R> static R* RequireEventData(UIEventData* record)
    {
        return static_cast<R*>(RequireEventData(ambrel::ClassOf<R>(), record));
    }

    // The standard calls, one per kind, made on first use.
#define VELTO_UI_DECLARE_CALL(Kind, Operation, Record, Accessor) static HandlerCall* Accessor();
    VELTO_UI_HANDLER_KINDS(VELTO_UI_DECLARE_CALL)
#undef VELTO_UI_DECLARE_CALL
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::IEventTarget, "VeltoEngine.UI", "IEventTarget")
AMBREL_MANAGED_NAME(VeltoEngine::UI::HandlerCall, "VeltoEngine.UI", "HandlerCall`1")
#define VELTO_UI_NAME_KIND(Kind, Operation, Record, Accessor)                                                          \
    AMBREL_MANAGED_NAME(VeltoEngine::UI::Kind, "VeltoEngine.UI", #Kind)
VELTO_UI_HANDLER_KINDS(VELTO_UI_NAME_KIND)
#undef VELTO_UI_NAME_KIND
