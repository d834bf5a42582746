/*
 * Delivers each GUI event to the registered scripts in two passes: a layout pass that also records
 * the depth each script sets, then the event itself in depth order. Input events are walked
 * through the queue without removing them until the end, and a repaint reuses the last input event
 * for its mouse state. The shared GUIState is borrowed per event, with keyboard and window state
 * loaded at the start and stored back at the end. IMGUIModule wraps a single script's call in the
 * clip stack and the managed begin and end.
 */
#include "Runtime/IMGUI/GUIManager.h"

#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IMGUI.h"
#include "Runtime/Mono/FeatureServices.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "core/memory/FixedBlockPool.h"
#include "Runtime/objects/GUIEventManager.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/loop/PlayerLoopOrder.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace
{
GUIManager* gManager = nullptr;

// Never destroyed: entries come back to it at every clear.
FixedBlockPool& DepthEntryPool()
{
    static FixedBlockPool* pool =
        new FixedBlockPool(false, "mempoolalloc", sizeof(GUIDepthEntry), 4096, kMemDefault, alignof(GUIDepthEntry));
    return *pool;
}

// A managed method that cannot be found makes this a silent no-op.
void CallManaged(const char* className, const char* method, std::initializer_list<int32_t> ints)
{
    ScriptingInvocation call(FindGUIManagedMethod(className, method));
    if (call.method == nullptr)
        return;
    for (int32_t v : ints)
        call.arguments.AddInt(v);
    call.Invoke();
}

class IMGUIModule : public IIMGUI
{
public:
    // Runs the managed begin, the script's handler and the managed end, and returns true when the
    // event finishes as used. An exception skips the remaining calls. One that GUIEndFromException
    // recognises as an exit request still reports the event's state, while any other is logged and
    // gives false.
    bool DoGUI(ObjectGUIState& idList, int layoutType, int skinMode, ScriptingMethod* method, int methodFlag,
               int instanceID) override
    {
        (void)methodFlag;
        MonoBehaviour* script = dynamic_instanceid_cast<MonoBehaviour>(InstanceIDToObject(instanceID));
        ScriptingObjectPtr object = script != nullptr ? script->GetScriptingObject() : nullptr;
        GUIState& gui = GetGUIState();
        // Tested before the clip stack and the GUI state are touched, so this return has nothing
        // to undo.
        if (object == nullptr || method == nullptr)
            return false;
        GUIClipBegin(gui);
        gui.BeginOnGUI(idList);
        // Shared by all three calls: each stage runs only while this is still null.
        ScriptingExceptionPtr exception = nullptr;
        {
            ScriptingInvocation begin(FindGUIManagedMethod("GUIUtility", "BeginGUI"));
            begin.arguments.AddInt(skinMode);
            begin.arguments.AddInt(instanceID);
            begin.arguments.AddInt(layoutType);
            begin.logException = false;
            if (begin.method != nullptr)
                begin.Invoke(&exception);
        }
        if (exception == nullptr)
        {
            ScriptingInvocation onGUI(method);
            onGUI.target = object;
            onGUI.contextInstanceID = instanceID;
            onGUI.logException = false;
            onGUI.Invoke(&exception);
        }
        if (exception == nullptr)
        {
            ScriptingInvocation end(FindGUIManagedMethod("GUIUtility", "EndGUI"));
            end.arguments.AddInt(layoutType);
            end.logException = false;
            if (end.method != nullptr)
                end.Invoke(&exception);
            if (exception == nullptr)
            {
                gui.EndOnGUI();
                GUIClipEnd(gui);
            }
        }
        // Also reached when the managed end throws; EndOnGUI has not run in that case, so it runs
        // exactly once on either path.
        if (exception != nullptr)
        {
            const bool exitRequest = GUIEndFromException(exception);
            // A handler can throw with any number of clips pushed, so the stack is emptied instead
            // of going through GUIClipEnd and its balance errors.
            GUIClipReset(gui);
            gui.EndOnGUI();
            if (!exitRequest)
            {
                LogScriptingException(exception, instanceID, nullptr);
                return false;
            }
        }
        return gui.GetEvent().GetType() == kGUIEventUsed;
    }

    void RegisterGUIScript(BehaviourListNode& node) override
    {
        if (gManager != nullptr)
            gManager->RegisterGUIScript(node);
    }

    ObjectGUIState* CreateObjectGUIState(ObjectGUIStateDeleter& deleter) override
    {
        // Handed out together with the object, so that whoever holds the state releases it in the
        // way that matches the new below.
        deleter = [](ObjectGUIState* state) { delete state; };
        return new ObjectGUIState();
    }
};

void ProcessInputEventsHook()
{
    if (gManager != nullptr)
        gManager->ProcessInputEvents();
}

void RepaintAllHook()
{
    if (gManager != nullptr)
        gManager->RepaintAll();
}

void InitializeIMGUIModule()
{
    CreateIMGUIModule();
}

void CleanupIMGUIModule()
{
    DestroyIMGUIModule();
}

void NoIMGUIWork() {}

void RegisterIMGUIModuleCallbacks(ModuleCallbackLists& lists)
{
    lists.initialize.Register(&InitializeIMGUIModule);
    lists.registeredUnused.Register(&NoIMGUIWork);
    lists.cleanup.Register(&CleanupIMGUIModule);
}

const ModuleRegistrationRow kIMGUIModuleRows[] = {
    {"IMGUI", &RegisterIMGUIModuleCallbacks},
};
} // namespace

GUIManager::GUIManager()
{
    m_Scripts.MakeEmptyHead();
}

GUIManager::~GUIManager()
{
    ClearDepthList();
    // The nodes were passed in by reference and are only unlinked, not deleted. Left linked, they
    // would point at a list head that is about to vanish.
    while (!m_Scripts.IsEmptyHead())
        m_Scripts.next->RemoveFromList();
    delete keyboard.windows;
    keyboard.windows = nullptr;
}

// Registering a node again moves it to the end, which also moves it among scripts of equal depth.
void GUIManager::RegisterGUIScript(BehaviourListNode& node)
{
    if (node.IsInList())
        node.RemoveFromList();
    // The list is circular, so inserting before the head appends at the end.
    node.InsertBefore(m_Scripts);
}

size_t GUIManager::GetGUIScriptCount() const
{
    size_t n = 0;
    for (const BehaviourListNode* p = m_Scripts.next; p != &m_Scripts; p = p->next)
        ++n;
    return n;
}

void GUIManager::ClearDepthList()
{
    for (GUIDepthEntry* e = m_First; e != nullptr;)
    {
        // Read before the entry goes back to the pool, after which its memory must not be touched.
        GUIDepthEntry* next = e->next;
        DepthEntryPool().Deallocate(e);
        e = next;
    }
    m_First = m_Last = nullptr;
    m_DepthCount = 0;
}

void GUIManager::AppendDepthEntry(MonoBehaviour& script, int32_t depth)
{
    GUIDepthEntry* e = static_cast<GUIDepthEntry*>(DepthEntryPool().Allocate());
    *e = GUIDepthEntry{m_Last, nullptr, depth, &script};
    if (m_Last != nullptr)
        m_Last->next = e;
    else
        m_First = e;
    m_Last = e;
    ++m_DepthCount;
}

// Relinks the same pool entries in ascending depth. The sort is stable, so equal depths keep
// registration order: A, B and C with depths 1, 0 and 1 become B, A, C.
void GUIManager::SortDepthList()
{
    std::vector<GUIDepthEntry*> entries;
    entries.reserve(m_DepthCount);
    for (GUIDepthEntry* e = m_First; e != nullptr; e = e->next)
        entries.push_back(e);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const GUIDepthEntry* a, const GUIDepthEntry* b) { return a->depth < b->depth; });
    m_First = m_Last = nullptr;
    for (GUIDepthEntry* e : entries)
    {
        e->previous = m_Last;
        e->next = nullptr;
        if (m_Last != nullptr)
            m_Last->next = e;
        else
            m_First = e;
        m_Last = e;
    }
}

void GUIManager::ProcessInputEvents()
{
    GUIEventManager& queue = GetGUIEventManager();
    // Remembered because RepaintAll runs at a later stage, when the queue may already be empty.
    if (queue.GetEventCount() != 0)
        lastInputEvent = queue.GetEvent(queue.GetEventCount() - 1);
    // Positions are kept as front sequence + index, so an OnGUI that pops
    // events off the front neither shifts the walk nor the removals.
    std::vector<uint64_t> used;
    for (uint64_t sequence = queue.GetFrontSequence();;)
    {
        const uint64_t front = queue.GetFrontSequence();
        // Scripts may have popped past the walk's position; it then goes on at the new front.
        if (sequence < front)
            sequence = front;
        const uint64_t index = sequence - front;
        if (index >= queue.GetEventCount())
            break;
        // Handlers work on a copy, so the queued event keeps its type; the copy's final type tells
        // whether it was used.
        EventData copy = queue.GetEvent(static_cast<size_t>(index));
        const uint64_t position = sequence++;
        // Mouse moves are not sent to scripts and stay in the queue.
        if (copy.GetType() == kGUIEventMouseMove)
            continue;
        DoGUIEvent(copy, true);
        if (copy.GetType() == kGUIEventUsed)
            used.push_back(position);
    }
    std::sort(used.begin(), used.end());
    // Removes from the back so that indices still to come stay valid: with 2 and 5 used, removing
    // 2 first would shift 5 to 4.
    for (size_t i = used.size(); i-- > 0;)
    {
        const uint64_t front = queue.GetFrontSequence();
        if (used[i] < front)
            continue; // popped by a script already
        const uint64_t index = used[i] - front;
        if (index < queue.GetEventCount())
            queue.RemoveEvent(static_cast<size_t>(index));
    }
}

void GUIManager::RepaintAll()
{
    // A copy, so that the repaint type does not stick to lastInputEvent.
    EventData copy = lastInputEvent;
    copy.SetType(kGUIEventRepaint);
    DoGUIEvent(copy, false);
}

// Works on the event in place, and its type on return is how the caller learns that it was used.
// The layout pass comes first because it builds the depth list the second pass walks.
void GUIManager::DoGUIEvent(EventData& event, bool input)
{
    GUIState& gui = GetGUIState();
    CallManaged("Event", "Internal_MakeMasterEventCurrent", {});
    gui.SetEvent(event);
    gui.LoadKeyboardState(keyboard);
    gui.pixelsPerPoint = 1.0f;
    const int32_t arrivedType = event.GetType();

    // Gathered before any script runs, since an OnGUI can register or unlink scripts and so change
    // the links being followed.
    std::vector<MonoBehaviour*> layoutList;
    for (BehaviourListNode* p = m_Scripts.next; p != &m_Scripts; p = p->next)
        if (MonoBehaviour* script = static_cast<MonoBehaviour*>(p->behaviour))
            layoutList.push_back(script);
    // With no scripts the keyboard state still makes the round trip and window references are
    // still released, so nothing is held over from an earlier event.
    if (layoutList.empty())
    {
        gui.StoreKeyboardState(keyboard);
        if (keyboard.windows != nullptr)
        {
            gui.windows = keyboard.windows;
            ReleaseGUIWindowReferences(gui);
            gui.windows = nullptr;
        }
        mouseUsedLastEvent = false;
        return;
    }

    int tabDirection = 0;
    // Either character counts as a tab, but the direction comes from the shift modifier alone: 25
    // without shift still goes forward.
    if (arrivedType == kGUIEventKeyDown && (event.character == 9 || event.character == 25))
        tabDirection = (event.modifiers & kGUIModifierShift) != 0 ? -1 : 1;

    ClearDepthList();
    // Layout pass.
    gui.GetEvent().SetType(kGUIEventLayout);
    BeginGUIWindows(gui);
    for (MonoBehaviour* script : layoutList)
    {
        script->CallOnGUI(1, 0);
        // The depth is shared state that the script sets during its call, so it is read before the
        // next script runs.
        AppendDepthEntry(*script, gui.depth);
    }
    // Window code runs here outside any script's DoGUI, so it needs a clip root of its own.
    GUIClipBegin(gui);
    EndGUIWindows(gui);
    GUIClipEnd(gui);
    SortDepthList();
    // Undoes whatever the layout pass did to the event before the real pass sees it.
    gui.GetEvent() = event;
    gui.GetEvent().SetType(arrivedType);

    bool used = false;
    if (!input)
    {
        gui.mouseUsed = 0;
        mouseUsedLastEvent = false;
        BeginGUIWindows(gui);
        bool windowsDrawn = false;
        // Painting goes from the highest depth to the lowest, so lower depths land on top.
        for (GUIDepthEntry* e = m_Last; e != nullptr; e = e->previous)
        {
            e->script->CallOnGUI(1, 0);
            // Windows are drawn once, before the first script of depth below 1 that still follows,
            // or after the last one. With depths 2, 1 and 0 they come after the script at 1 and
            // lie under the one at 0.
            if (!windowsDrawn && (e->previous == nullptr || e->previous->depth < 1))
            {
                windowsDrawn = true;
                GUIClipBegin(gui);
                EndGUIWindows(gui);
                GUIClipEnd(gui);
            }
        }
    }
    else
    {
        gui.mouseUsed = mouseUsedLastEvent ? 1 : 0;
        bool windowsHadEvent = false;
        // Input goes the opposite way to painting, so the lowest depth, drawn on top, gets the
        // event first, and the first use ends the walk.
        for (GUIDepthEntry* e = m_First; e != nullptr; e = e->next)
        {
            bool begunHere = false;
            // The window pass opens once, ahead of the first script of depth 1 or more, or ahead
            // of the last script when there is none. If a script in front uses the event, it does
            // not open at all.
            if (!windowsHadEvent && (e->depth >= 1 || e->next == nullptr))
            {
                windowsHadEvent = begunHere = true;
                BeginGUIWindows(gui);
            }
            used = e->script->CallOnGUI(1, 0) != 0 || gui.GetEvent().GetType() == kGUIEventUsed;
            if (begunHere)
                EndGUIWindows(gui);
            if (used)
                break;
        }
        // A press that nothing used takes keyboard focus away from the current control.
        if (arrivedType == kGUIEventMouseDown && !used)
            gui.keyboardControl = 0;
        if ((arrivedType == kGUIEventMouseDown || arrivedType == kGUIEventMouseUp) && used)
            gui.mouseUsed = 1;
    }

    // Tab moves the focus only when no script used the key itself. A focused window confines the
    // search to its own controls; otherwise scripts are searched in depth order.
    if (tabDirection != 0 && !used && m_First != nullptr)
    {
        std::vector<ObjectGUIState*> lists;
        GUIWindow* focused = gui.windows != nullptr ? gui.windows->GetFocusedWindow() : nullptr;
        if (focused != nullptr)
            lists.push_back(&focused->idList);
        else
            for (GUIDepthEntry* e = m_First; e != nullptr; e = e->next)
                if (ObjectGUIState* s = e->script->GetOrCreateGUIState())
                    lists.push_back(s);
        gui.keyboardControl = SelectTabTarget(lists, tabDirection);
    }

    gui.StoreKeyboardState(keyboard);
    // ReleaseGUIWindowReferences works on gui.windows, so the stored list is lent to the state for
    // the call and then detached. The keyboard state remains its owner, and the destructor deletes
    // it from there.
    if (keyboard.windows != nullptr)
    {
        gui.windows = keyboard.windows;
        ReleaseGUIWindowReferences(gui);
        gui.windows = nullptr;
    }
    // Carried to the next input event, where it seeds gui.mouseUsed; a repaint or an event without
    // scripts clears it.
    mouseUsedLastEvent = gui.mouseUsed != 0;
    if (mouseUsedLastEvent)
        CallManaged("SendMouseEvents", "SetMouseMoved", {});
    event.SetType(gui.GetEvent().GetType());
}

GUIManager* GetGUIManagerPtr()
{
    return gManager;
}

// A second call while the module is up does nothing, and DestroyIMGUIModule likewise returns early
// when it is down.
void CreateIMGUIModule()
{
    if (gManager != nullptr)
        return;
    Service<IIMGUI>::Set(new IMGUIModule());
    gManager = new GUIManager();
    CreateGUIState();
}

void DestroyIMGUIModule()
{
    if (gManager == nullptr)
        return;
    DestroyGUIState();
    delete gManager;
    gManager = nullptr;
    IIMGUI* module = Service<IIMGUI>::Get();
    // The service is cleared before the module is deleted, so no lookup can return a dangling
    // pointer.
    Service<IIMGUI>::Set(nullptr);
    delete static_cast<IMGUIModule*>(module);
}

void RegisterIMGUI()
{
    AddModuleRegistrationRows(kIMGUIModuleRows);
    // Both steps do nothing while the module is down.
    AddPlayerLoopCallback(kStageInputEvents, kOrderIMGUI, &ProcessInputEventsHook);
    AddPlayerLoopCallback(kStageRenderGUI, kOrderIMGUI, &RepaintAllHook);
}
