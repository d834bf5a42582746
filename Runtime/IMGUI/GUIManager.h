#pragma once
// The GUI frame: the list of scripts with OnGUI and the two player-loop
// hooks that turn queued input events (hook 41) and one repaint per view
// (hook 40) into OnGUI calls, measuring first and then dispatching by depth.
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/objects/Behaviour.h"

class FixedBlockPool;
class MonoBehaviour;

struct GUIDepthEntry
{
    GUIDepthEntry* previous;
    GUIDepthEntry* next;
    int32_t depth;
    MonoBehaviour* script;
};

class GUIManager
{
public:
    GUIManager();
    ~GUIManager();

    void RegisterGUIScript(BehaviourListNode& node);
    size_t GetGUIScriptCount() const;

    // Player-loop hook 41.
    void ProcessInputEvents();
    // Player-loop hook 40.
    void RepaintAll();
    // Dispatches one event; on return event carries the final type.
    void DoGUIEvent(EventData& event, bool input);

    bool mouseUsedLastEvent = false;
    EventData lastInputEvent;
    GUIKeyboardState keyboard;

private:
    void ClearDepthList();
    void AppendDepthEntry(MonoBehaviour& script, int32_t depth);
    void SortDepthList();

    BehaviourListNode m_Scripts;
    GUIDepthEntry* m_First = nullptr;
    GUIDepthEntry* m_Last = nullptr;
    size_t m_DepthCount = 0;
};

// Exists between the module's start-up and clean-up.
GUIManager* GetGUIManagerPtr();

// The module's life, as its callback lists run it (tests call them).
void CreateIMGUIModule();
void DestroyIMGUIModule();
