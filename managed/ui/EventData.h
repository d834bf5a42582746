#pragma once
// The records that travel with UI events: the plain record (used flag, its
// event system), the navigation record of move events, the pointer record a
// mouse button or finger keeps from frame to frame, and the value record of
// one raycast hit. Input modules own and reuse the records; handlers read
// them and may mark them used.
#include "managed/engine-api/Cameras.h"
#include "managed/ui/UIComponentBase.h"
#include "managed/ui/UITypes.h"

namespace VeltoEngine::UI
{
enum class NavigationDirection : int32_t
{
    Left = 0,
    Up = 1,
    Right = 2,
    Down = 3,
    None = 4,
};

enum class PointerButton : int32_t
{
    Left = 0,
    Right = 1,
    Middle = 2,
};

// One hit under a pointer. A default record is all zero; a cleared one has
// the up normal.
struct RaycastHitInfo
{
    GameObject* m_HitObject;
    RaycasterBase* m_Raycaster;
    float m_HitDistance;
    float m_HitIndex;
    int32_t m_HitDepth;
    int32_t m_SortingLayerId;
    int32_t m_SortingOrder;
    Vector3 m_WorldPosition;
    Vector3 m_WorldNormal;
    Vector2 m_ScreenPosition;

    GameObject* get_hitObject() { return m_HitObject; }
    void set_hitObject(GameObject* value) { m_HitObject = value; }
    // The raycaster and the hit object both exist.
    bool get_isValid();
    void Clear();
    String* ToString();
};
static_assert(sizeof(RaycastHitInfo) == 72, "the hit record the raycasters append");

// Lists of hits: List`1 of RaycastHitInfo, the records stored by value.
namespace HitList
{
ambrel::List* New(int32_t capacity = 0);
void Add(Ref<ambrel::List> list, const RaycastHitInfo& hit);
RaycastHitInfo& At(Ref<ambrel::List> list, int32_t index);
RaycastHitInfo* Data(ambrel::List* list);
void Clear(Ref<ambrel::List> list);
} // namespace HitList

struct UIEventData : Object
{
    Ref<EventSystem> m_Owner;
    bool m_Used;

    void Ctor(EventSystem* eventSystem);
    void Reset() { m_Used = false; }
    void Use() { m_Used = true; }
    bool get_used() { return m_Used; }
    InputModuleBase* get_currentInputModule();
    GameObject* get_selectedObject();
    void set_selectedObject(GameObject* value);
};

struct NavigationEventData : UIEventData
{
    Vector2 m_MoveAmount;
    NavigationDirection m_Direction;

    void Ctor(EventSystem* eventSystem);
    Vector2 get_moveAmount() { return m_MoveAmount; }
    void set_moveAmount(Vector2 value) { m_MoveAmount = value; }
    NavigationDirection get_direction() { return m_Direction; }
    void set_direction(NavigationDirection value) { m_Direction = value; }
};

#define VELTO_UI_PROPERTY(Type, name, field)                                                                           \
    Type get_##name()                                                                                                  \
    {                                                                                                                  \
        return field;                                                                                                  \
    }                                                                                                                  \
    void set_##name(Type value)                                                                                        \
    {                                                                                                                  \
        field = value;                                                                                                 \
    }

struct PointerEventRecord : UIEventData
{
    GameObject* m_PressTarget;
    ambrel::List* m_HoverChain; // List`1 of GameObject
    GameObject* m_EnterTarget;
    GameObject* m_PreviousPressTarget;
    GameObject* m_RawPressTarget;
    GameObject* m_DragTarget;
    RaycastHitInfo m_PointerCurrentRaycast;
    RaycastHitInfo m_PointerPressRaycast;
    bool m_ClickEligible;
    int32_t m_PointerKey;
    Vector2 m_PointerPosition;
    Vector2 m_MoveDelta;
    Vector2 m_PressScreenPosition;
    Vector3 m_WorldPosition;
    Vector3 m_WorldNormal;
    float m_LastClickTime;
    int32_t m_ConsecutiveClicks;
    Vector2 m_ScrollAmount;
    bool m_ApplyDragThreshold;
    bool m_IsDragging;
    PointerButton m_PointerButton;

    void Ctor(EventSystem* eventSystem);

    GameObject* get_pressTarget() { return m_PressTarget; }
    // A different object moves the old one to the previous press target.
    void set_pressTarget(GameObject* value);
    ambrel::List* get_hoverChain() { return m_HoverChain; }
    VELTO_UI_PROPERTY(GameObject*, enterTarget, m_EnterTarget)
    VELTO_UI_PROPERTY(GameObject*, previousPressTarget, m_PreviousPressTarget)
    VELTO_UI_PROPERTY(GameObject*, rawPressTarget, m_RawPressTarget)
    VELTO_UI_PROPERTY(GameObject*, dragTarget, m_DragTarget)
    VELTO_UI_PROPERTY(RaycastHitInfo, pointerCurrentRaycast, m_PointerCurrentRaycast)
    VELTO_UI_PROPERTY(RaycastHitInfo, pointerPressRaycast, m_PointerPressRaycast)
    VELTO_UI_PROPERTY(bool, clickEligible, m_ClickEligible)
    VELTO_UI_PROPERTY(int32_t, pointerKey, m_PointerKey)
    VELTO_UI_PROPERTY(Vector2, pointerPosition, m_PointerPosition)
    VELTO_UI_PROPERTY(Vector2, moveDelta, m_MoveDelta)
    VELTO_UI_PROPERTY(Vector2, pressScreenPosition, m_PressScreenPosition)
    VELTO_UI_PROPERTY(Vector3, worldPosition, m_WorldPosition)
    VELTO_UI_PROPERTY(Vector3, worldNormal, m_WorldNormal)
    VELTO_UI_PROPERTY(float, lastClickTime, m_LastClickTime)
    VELTO_UI_PROPERTY(int32_t, consecutiveClicks, m_ConsecutiveClicks)
    VELTO_UI_PROPERTY(Vector2, scrollAmount, m_ScrollAmount)
    VELTO_UI_PROPERTY(bool, applyDragThreshold, m_ApplyDragThreshold)
    VELTO_UI_PROPERTY(bool, isDragging, m_IsDragging)
    VELTO_UI_PROPERTY(PointerButton, pointerButton, m_PointerButton)

    bool IsMoving() { return m_MoveDelta.get_sqrMagnitude() > 0.0f; }
    bool IsScrolling() { return m_ScrollAmount.get_sqrMagnitude() > 0.0f; }
    // The raycast camera of the current or the press raycast's raycaster.
    Camera* get_enterCamera();
    Camera* get_pressCamera();
    String* ToString();
};
#undef VELTO_UI_PROPERTY
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::NavigationDirection, "VeltoEngine.UI", "NavigationDirection")
AMBREL_MANAGED_NAME(VeltoEngine::UI::PointerButton, "VeltoEngine.UI", "PointerButton")
AMBREL_MANAGED_NAME(VeltoEngine::UI::RaycastHitInfo, "VeltoEngine.UI", "RaycastHitInfo")
