/*
 * Holds the single heap-allocated state of a GUI pass and answers what controls ask of it: their
 * ID, the event type they see, and where a tab moves keyboard control. BeginOnGUI attaches and
 * rewinds a script's ID list, GetControlID walks that list and notes tab neighbours, and EndOnGUI
 * detaches it. SelectTabTarget then works from those notes. Keyboard control and the window list
 * are carried between events in a GUIKeyboardState.
 */
#include "Runtime/IMGUI/GUIState.h"

#include "Runtime/IMGUI/GUIWindows.h"

namespace
{
GUIState* gState = nullptr;

bool IsMouseClipped(int32_t type)
{
    return type == 0 || type == 1 || type == 9 || type == 10 || type == 16;
}
} // namespace

// Leaves entries alone, which is what lets a control find the same ID again in the next pass.
void ObjectGUIState::ResetForPass()
{
    cursor = 0;
    tabState = 1;
    firstFocusable = lastFocusable = previousFocusable = nextFocusable = -1;
    hasKeyboardControl = 0;
}

GUIState::GUIState() : shared(new GUISharedState()), m_Event(new EventData()), m_OwnsEvent(true) {}

GUIState::~GUIState()
{
    if (m_OwnsEvent)
        delete m_Event;
    delete shared;
}

// Colours, enabled and changed are reset so that one script's settings do not carry over into the
// next. Must be paired with EndOnGUI to keep guiDepth balanced.
void GUIState::BeginOnGUI(ObjectGUIState& idList)
{
    currentIDList = &idList;
    color = backgroundColor = contentColor = ColorRGBA(1, 1, 1, 1);
    enabled = 1;
    changed = false;
    depth = 1;
    idList.ResetForPass();
    ++guiDepth;
}

void GUIState::EndOnGUI()
{
    currentIDList = nullptr;
    --guiDepth;
}

void GUIState::SetEvent(const EventData& event)
{
    if (&event != m_Event)
        *m_Event = event;
}

void GUIState::SetNativeEvent(EventData* record)
{
    // Passing the current record again must do nothing: an owned record would otherwise be deleted
    // and then kept as current.
    if (record == nullptr || record == m_Event)
        return;
    if (m_OwnsEvent)
        delete m_Event;
    m_Event = record;
    m_OwnsEvent = false;
}

bool GUIState::AdoptEvent(EventData* record)
{
    if (record == nullptr || record != m_Event)
        return false;
    if (m_OwnsEvent)
        return true;
    // From here the destructor, or a later SetNativeEvent with another record, deletes it.
    m_OwnsEvent = true;
    return true;
}

void GUIState::LoadKeyboardState(GUIKeyboardState& keyboard)
{
    keyboardControl = keyboard.keyboardControl;
    hasKeyboardFocus = keyboard.hasFocus;
    windows = keyboard.windows;
    // The window list is moved, not shared, so only the state points at it until
    // StoreKeyboardState hands it back.
    keyboard.windows = nullptr;
}

void GUIState::StoreKeyboardState(GUIKeyboardState& keyboard)
{
    keyboard.keyboardControl = keyboardControl;
    keyboard.hasFocus = hasKeyboardFocus;
    if (windows != nullptr)
        keyboard.windows = windows;
    windows = nullptr;
}

int32_t GUIState::GetControlID(int32_t hint, int32_t focusType, const Rectf* rect)
{
    if (currentIDList == nullptr)
        return shared->nextControlID++;
    const int32_t type = GetEvent().GetType();
    if (type == kGUIEventUsed)
        return -1;
    ObjectGUIState& list = *currentIDList;
    const bool focusable = IsFocusableType(focusType);
    size_t index = list.entries.size();
    // The search starts at the cursor, so repeated hints get separate IDs. With stored hints 7, 7,
    // 9, the calls 7, 7, 9 match entries 0, 1 and 2. Controls must therefore ask in the same order
    // in each pass.
    for (size_t i = static_cast<size_t>(list.cursor); i < list.entries.size(); ++i)
        if (list.entries[i].hint == hint)
        {
            index = i;
            break;
        }
    if (index == list.entries.size())
        list.entries.push_back(ControlIDEntry{hint, shared->nextControlID++, focusable, Rectf(-1, -1, -1, -1)});
    list.cursor = static_cast<int32_t>(index + 1);
    // Taken only after the push_back, which may move the entries.
    ControlIDEntry& entry = list.entries[index];
    const int32_t id = entry.id;

    // With focusable IDs 4, 5, 6 and keyboard control on 5, this records first 4, previous 4, next
    // 6 and last 6.
    if (type == kGUIEventKeyDown && enabled == 1 && focusable)
    {
        if (list.tabState == 2)
        {
            list.nextFocusable = id;
            list.tabState = 3;
        }
        else if (list.tabState == 1)
        {
            if (list.firstFocusable == -1)
                list.firstFocusable = id;
            if (id == keyboardControl)
            {
                list.tabState = 2;
                list.hasKeyboardControl = 1;
            }
            else
                list.previousFocusable = id;
        }
        list.lastFocusable = id;
    }
    if (rect != nullptr && type != kGUIEventLayout && focusable)
        entry.rect = *rect;
    return id;
}

GUIState& GetGUIState()
{
    if (gState == nullptr)
        CreateGUIState();
    return *gState;
}

GUIState* GetGUIStatePtr()
{
    return gState;
}

void CreateGUIState()
{
    if (gState == nullptr)
        gState = new GUIState();
}

void DestroyGUIState()
{
    if (gState == nullptr)
        return;
    gState->clip.entries.clear();
    // The GUIState destructor frees only the event and the shared block, so the window list has to
    // go first.
    delete gState->windows;
    gState->windows = nullptr;
    delete gState;
    gState = nullptr;
}

int32_t GetFilteredEventType(const GUIState& state, int32_t type)
{
    if (state.enabled != 0)
    {
        if (!state.clip.mouseInClip && IsMouseClipped(type))
            return kGUIEventIgnore;
        return type;
    }
    if (type == kGUIEventRepaint || type == kGUIEventLayout || type == kGUIEventUsed)
        return type;
    return kGUIEventIgnore;
}

int32_t GetEventTypeForControl(const GUIState& state, int32_t type, int32_t controlID)
{
    const int32_t hot = state.shared->hotControl;
    if (hot == 0)
        return GetFilteredEventType(state, type);
    if (type >= 0 && type <= 3)
    {
        if (state.enabled == 0)
            return kGUIEventIgnore;
        // The hot control keeps getting these events outside the clip, so a drag that leaves it
        // can still be finished.
        return state.clip.mouseInClip || controlID == hot ? type : static_cast<int32_t>(kGUIEventIgnore);
    }
    if (type >= 4 && type <= 6)
    {
        if (state.enabled == 0)
            return kGUIEventIgnore;
        return state.clip.mouseInClip || controlID == hot || controlID == state.keyboardControl
                   ? type
                   : static_cast<int32_t>(kGUIEventIgnore);
    }
    if (type >= 7)
        return type;
    // Negative types: as the plain filter.
    return GetFilteredEventType(state, type);
}

int32_t SelectTabTarget(const std::vector<ObjectGUIState*>& lists, int direction)
{
    const int n = static_cast<int>(lists.size());
    if (n == 0)
        return 0;
    int q = -1;
    for (int i = 0; i < n; ++i)
        if (lists[i]->hasKeyboardControl)
        {
            q = i;
            break;
        }
    if (direction > 0)
    {
        if (q >= 0 && lists[q]->nextFocusable != -1)
            return lists[q]->nextFocusable;
        // Starts after the list holding keyboard control and tries that list last, so a tab can
        // wrap to its own first control. With three lists and q = 2 the order is 0, 1, 2.
        const int start = q >= 0 ? (q + 1) % n : 0;
        for (int k = 0; k < n; ++k)
        {
            const ObjectGUIState& l = *lists[(start + k) % n];
            if (l.firstFocusable != -1)
                return l.firstFocusable;
        }
        return 0;
    }
    if (q >= 0 && lists[q]->previousFocusable != -1)
        return lists[q]->previousFocusable;
    const int start = q >= 0 ? (q - 1 + n) % n : n - 1;
    for (int k = 0; k < n; ++k)
    {
        // Adding n keeps the index from going negative: with n = 3 and start = 0 the order is 0,
        // 2, 1.
        const ObjectGUIState& l = *lists[(start - k + n) % n];
        if (l.lastFocusable != -1)
            return l.lastFocusable;
    }
    return 0;
}
