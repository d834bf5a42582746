#pragma once
// The single native state of the current GUI pass, the keyboard state kept
// between events, and the per-script control-ID lists.
#include "core/math/Color.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Rect.h"
#include "core/math/Vector2.h"
#include "Runtime/objects/EventData.h"

#include <cstdint>
#include <vector>

class GUIWindowList;

struct ControlIDEntry
{
    int32_t hint;
    int32_t id;
    bool focusable;
    Rectf rect;
};

// One per script with OnGUI and one per window: turns hints into stable IDs
// and records what tab navigation needs.
class ObjectGUIState
{
public:
    void ResetForPass();

    int32_t tabState = 1; // 1: keyboard control not met, 2: met, 3: the one after it recorded
    int32_t firstFocusable = -1;
    int32_t lastFocusable = -1;
    int32_t previousFocusable = -1;
    int32_t nextFocusable = -1;
    int32_t hasKeyboardControl = 0;
    std::vector<ControlIDEntry> entries; // first-seen order; never shrinks
    int32_t cursor = 0;
};

struct GUISharedState
{
    int32_t nextControlID = 1;
    int32_t hotControl = 0;
    int32_t hoverAllowed = 1;
};

struct GUIKeyboardState
{
    int32_t keyboardControl = 0;
    int32_t hasFocus = 1;
    GUIWindowList* windows = nullptr;
};

struct GUIClipEntry
{
    Rectf physicalRect;
    Rectf rect;
    Vector2f scrollOffset;
    Vector2f renderOffset;
};

struct GUIClipState
{
    std::vector<GUIClipEntry> entries; // the last is the top
    Matrix4x4f matrix = Matrix4x4f::identity;
    Matrix4x4f inverseMatrix = Matrix4x4f::identity;
    Vector2f absoluteMousePosition = Vector2f(0.0f, 0.0f);
    Vector2f absolutePreviousMousePosition = Vector2f(0.0f, 0.0f);
    Rectf visibleRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    int32_t mouseInClip = 0;
};

// The managed FocusType: 0 and 2 never take keyboard focus.
inline bool IsFocusableType(int32_t focusType)
{
    return focusType == 1 || focusType >= 3;
}

class GUIState
{
public:
    GUIState();
    ~GUIState();
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;

    void BeginOnGUI(ObjectGUIState& idList);
    void EndOnGUI();
    // Copies the event into the current record (the engine makes the managed
    // master event current first).
    void SetEvent(const EventData& event);
    // Makes record the current event without taking it over. A record given up
    // by its owner while current is handed to the state (AdoptEvent), so the
    // state never points at freed memory.
    void SetNativeEvent(EventData* record);
    // The owner of record is about to free it: true when the state took it
    // over instead (the caller must then not free it).
    bool AdoptEvent(EventData* record);

    void LoadKeyboardState(GUIKeyboardState& keyboard);
    void StoreKeyboardState(GUIKeyboardState& keyboard);

    // Control ID for a hint; rect non-null for the form that records one.
    int32_t GetControlID(int32_t hint, int32_t focusType, const Rectf* rect);

    EventData& GetEvent() { return *m_Event; }
    const EventData& GetEvent() const { return *m_Event; }
    bool OwnsEvent() const { return m_OwnsEvent; }

    int32_t keyboardControl = 0;
    GUIWindowList* windows = nullptr;
    ColorRGBA color = ColorRGBA(1, 1, 1, 1);
    ColorRGBA backgroundColor = ColorRGBA(1, 1, 1, 1);
    ColorRGBA contentColor = ColorRGBA(1, 1, 1, 1);
    int32_t enabled = 1;
    bool changed = false;
    int32_t depth = 0;
    int32_t hasKeyboardFocus = 1;
    ObjectGUIState* currentIDList = nullptr;
    GUIClipState clip;
    int32_t mouseUsed = 0;
    GUISharedState* shared = nullptr;
    int32_t guiDepth = 0;
    float pixelsPerPoint = 1.0f;

private:
    EventData* m_Event = nullptr;
    bool m_OwnsEvent = true;
};

// The state exists between the module's start-up and clean-up.
GUIState& GetGUIState();
GUIState* GetGUIStatePtr();
void CreateGUIState();
void DestroyGUIState();

// The event type as a control filters it (with the state's enabled flag and
// mouse-in-clip), and as the given control must see it.
int32_t GetFilteredEventType(const GUIState& state, int32_t type);
int32_t GetEventTypeForControl(const GUIState& state, int32_t type, int32_t controlID);
// The same for the state's current event.
inline int32_t GetFilteredEventType(const GUIState& state)
{
    return GetFilteredEventType(state, state.GetEvent().GetType());
}
inline int32_t GetEventTypeForControl(const GUIState& state, int32_t controlID)
{
    return GetEventTypeForControl(state, state.GetEvent().GetType(), controlID);
}

// Keyboard control after a tab: forward (direction > 0) or backward among the
// candidate ID lists; 0 when no list has a focusable control.
int32_t SelectTabTarget(const std::vector<ObjectGUIState*>& lists, int direction);
