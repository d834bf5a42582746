/*
 * Keeps a list of windows that scripts redeclare during their OnGUI calls and runs each window's
 * managed function at the point its event calls for. DoGUIWindow only records a window with its
 * look, rect and GC handles; the function runs later, from BeginGUIWindows before the scripts or
 * from EndGUIWindows after them, both through DoWindowFunction. An input event reaches at most one
 * window, in the begin pass, while layout and repaint visit the whole list in the end pass. The
 * handles taken during a layout survive it, so the next event can call a window before the scripts
 * declare it again.
 */
#include "Runtime/IMGUI/GUIWindows.h"

#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
bool RectContains(const Rectf& r, const Vector2f& p)
{
    // The right and bottom edges are outside: with x 10 and width 5, 10 is in and 15 is not, so
    // two adjoining rects never both claim a point, and an empty rect contains nothing.
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

void ReplaceHandle(ScriptingGCHandle& handle, ScriptingObjectPtr object)
{
    if (handle != 0)
        ScriptingGCHandleFree(handle);
    // 0 stands for no object, which is what the passes test before they run a window's function.
    handle = object != nullptr ? ScriptingGCHandleNew(object) : 0;
}

ScriptingObjectPtr Target(ScriptingGCHandle handle)
{
    return handle != 0 ? ScriptingGCHandleGetTarget(handle) : nullptr;
}

// Keeps the state's matrix, colours and enabled across a window pass.
struct SavedLook
{
    explicit SavedLook(GUIState& g)
        : gui(g), matrix(g.clip.matrix), color(g.color), backgroundColor(g.backgroundColor),
          contentColor(g.contentColor), enabled(g.enabled)
    {
    }
    ~SavedLook()
    {
        // With no clip open the matrix is written directly, and its inverse is recomputed with it
        // so that the two stay a pair.
        if (!gui.clip.entries.empty())
            GUIClipSetMatrix(gui, matrix);
        else
        {
            gui.clip.matrix = matrix;
            InvertMatrixGaussJordan(matrix, gui.clip.inverseMatrix);
        }
        gui.color = color;
        gui.backgroundColor = backgroundColor;
        gui.contentColor = contentColor;
        gui.enabled = enabled;
    }
    GUIState& gui;
    Matrix4x4f matrix;
    ColorRGBA color, backgroundColor, contentColor;
    int32_t enabled;
};

// Runs one window for the current event: restores the look recorded at its declaration, draws the
// frame on repaint, then calls the managed delegate inside the window's clip and with its own
// control-ID list. The focus flag, the ID list and list.current are put back at the end; matrix,
// colours and enabled are not, so callers hold a SavedLook.
void DoWindowFunction(GUIState& gui, GUIWindowList& list, GUIWindow& window)
{
    gui.color = window.color;
    gui.backgroundColor = window.backgroundColor;
    gui.contentColor = window.contentColor;
    gui.enabled = window.enabled ? 1 : 0;
    GUIClipSetMatrix(gui, window.matrix);
    // While this is set DoGUIWindow refuses to declare a window, so it must be cleared once the
    // function has returned.
    list.current = &window;
    const EventData& e = gui.GetEvent();
    const bool mouseInside = RectContains(window.rect, Vector2f(e.mousePositionX, e.mousePositionY));
    const int32_t type = e.GetType();
    if (type == kGUIEventRepaint && mouseInside)
        gui.mouseUsed = 1;
    const int32_t kept = gui.hasKeyboardFocus;
    const bool focused = list.focusedWindowID == window.id;
    // The frame looks focused for the drawing only if the GUI had keyboard focus on entry; the
    // window function below sees the window's own focus alone.
    gui.hasKeyboardFocus = kept && focused;
    ScriptingObjectPtr style = Target(window.style);
    if (const GUIStyle* native = GetNativeStyleOf(style))
        if (type == kGUIEventRepaint)
            DrawGUIStyle(gui, *native, window.rect, window.title, mouseInside, false, focused, false);
    GUIClipPush(gui, window.rect, Vector2f(0, 0), Vector2f(0, 0), false);
    ObjectGUIState* keptList = gui.currentIDList;
    gui.BeginOnGUI(window.idList);
    gui.hasKeyboardFocus = focused ? 1 : 0;
    ScriptingInvocation call(FindGUIManagedMethod("GUI", "CallWindowDelegate"));
    if (call.method != nullptr)
    {
        call.arguments.AddObject(Target(window.function));
        call.arguments.AddInt(window.id);
        call.arguments.AddObject(Target(window.skin));
        call.arguments.AddInt(window.layoutFlag ? 1 : 0);
        call.arguments.AddFloat(window.rect.width);
        call.arguments.AddFloat(window.rect.height);
        call.arguments.AddObject(style);
        // Leaving a GUI early is done by throwing, so logging waits until GUIEndFromException has
        // said whether this exception was such an exit.
        call.logException = false;
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
        if (exception != nullptr && !GUIEndFromException(exception))
            LogScriptingException(exception, 0, nullptr);
    }
    gui.EndOnGUI();
    gui.currentIDList = keptList;
    // A window function that left clips open must not take the window's own.
    while (gui.clip.entries.size() > 2)
        gui.clip.entries.pop_back();
    GUIClipPop(gui);
    list.current = nullptr;
    gui.hasKeyboardFocus = kept;
}
} // namespace

GUIWindow::~GUIWindow()
{
    ReleaseHandles();
}

void GUIWindow::ReleaseHandles()
{
    for (ScriptingGCHandle* h : {&function, &skin, &style})
    {
        if (*h != 0)
            ScriptingGCHandleFree(*h);
        *h = 0;
    }
}

GUIWindowList::~GUIWindowList()
{
    for (GUIWindow* w : windows)
        delete w;
}

// A linear search by the script's ID; null when no window has it, which is also how a
// focusedWindowID of -1 normally reads as no focus.
GUIWindow* GUIWindowList::Find(int32_t id) const
{
    for (GUIWindow* w : windows)
        if (w->id == id)
            return w;
    return nullptr;
}

void GUIWindowList::Sort()
{
    // The sort is stable, so windows that share depth -1 keep their list order. With depths 0, 1
    // and 2, clicking the last sets it to -1 and the renumbering gives it 0 and the others 1 and
    // 2.
    std::stable_sort(windows.begin(), windows.end(),
                     [](const GUIWindow* a, const GUIWindow* b) { return a->depth < b->depth; });
    for (size_t i = 0; i < windows.size(); ++i)
        windows[i]->depth = static_cast<int32_t>(i);
    changed = false;
}

const GUIStyle* GetNativeStyleOf(ScriptingObjectPtr style)
{
    if (style == nullptr)
        return nullptr;
    const GUIStyle* native;
    // Reads the pointer 16 bytes into the managed object, so this depends on the object's memory
    // layout. The result may itself be null, and callers check it before drawing.
    std::memcpy(&native, reinterpret_cast<const char*>(style) + 16, sizeof(native));
    return native;
}

ScriptingMethod* FindGUIManagedMethod(const char* className, const char* methodName)
{
    struct Entry
    {
        std::string className, methodName;
        ScriptingMethodPtr method;
    };
    static std::vector<Entry> found;
    for (const Entry& e : found)
        if (e.className == className && e.methodName == methodName)
            return e.method;
    ScriptingMethodPtr method =
        ScriptingInvocation::ConstructByName("VeltoEngine.dll", "VeltoEngine", className, methodName).method;
    // Only successful lookups are kept; a missing method is searched for again on each call.
    if (method != nullptr)
        found.push_back(Entry{className, methodName, method});
    return method;
}

bool GUIEndFromException(ScriptingExceptionPtr exception)
{
    ScriptingInvocation call(FindGUIManagedMethod("GUIUtility", "EndGUIFromException"));
    // Without the managed method the exception counts as a real error, and DoWindowFunction logs
    // it.
    if (call.method == nullptr)
        return false;
    call.arguments.AddObject(exception);
    return call.InvokeBool(nullptr);
}

// Creates the window on first sight of its ID and otherwise refreshes it, without calling the
// function. A call from inside a window function fails and answers an empty rect.
Rectf DoGUIWindow(GUIState& gui, int32_t id, const Rectf& rect, ScriptingObjectPtr function,
                  const GUIContentData& title, ScriptingObjectPtr style, ScriptingObjectPtr skin, bool layoutFlag)
{
    if (gui.windows == nullptr)
        gui.windows = new GUIWindowList();
    GUIWindowList& list = *gui.windows;
    VELTO_FAIL_IF_V(list.current != nullptr,
                    "GUI Error: You called GUI.Window inside a another window's function. Ensure to call it in a "
                    "OnGUI code path.",
                    Rectf(0, 0, 0, 0));
    GUIWindow* window = list.Find(id);
    if (window == nullptr)
    {
        window = new GUIWindow();
        window->id = id;
        list.windows.push_back(window);
        // The new window has depth -1 but sits at the end of the list, so it only comes to the
        // front at the next sort.
        list.changed = true;
    }
    // A rect set by MoveGUIWindow wins over the script's once. If the script passes x 10 after a
    // move to x 50, this call keeps and answers 50; unless the script adopts that value, its next
    // declaration puts the window back at 10.
    if (window->moved)
        window->moved = false;
    else
        window->rect = rect;
    window->title = title;
    ReplaceHandle(window->style, style);
    ReplaceHandle(window->function, function);
    ReplaceHandle(window->skin, skin);
    window->shown = true;
    window->enabled = gui.enabled != 0;
    window->color = gui.color;
    window->backgroundColor = gui.backgroundColor;
    window->contentColor = gui.contentColor;
    window->matrix = gui.clip.matrix;
    window->layoutFlag = layoutFlag;
    return window->rect;
}

Rectf GetGUIWindowRect(GUIState& gui, int32_t id)
{
    GUIWindow* w = gui.windows != nullptr ? gui.windows->Find(id) : nullptr;
    return w != nullptr ? w->rect : Rectf(0, 0, 0, 0);
}

void MoveGUIWindow(GUIState& gui, int32_t id, const Rectf& rect)
{
    GUIWindow* w = gui.windows != nullptr ? gui.windows->Find(id) : nullptr;
    if (w == nullptr)
        return;
    // An unchanged rect must not set the flag, or the script's next rect would be ignored.
    if (w->rect.x != rect.x || w->rect.y != rect.y || w->rect.width != rect.width || w->rect.height != rect.height)
    {
        w->rect = rect;
        w->moved = true;
    }
}

// Tests windows from index 0, so where several overlap the front-most wins. This relies on the
// list being sorted.
GUIWindow* GetGUIWindowUnderMouse(GUIState& gui)
{
    if (gui.windows == nullptr)
        return nullptr;
    const Matrix4x4f kept = gui.clip.matrix;
    GUIWindow* found = nullptr;
    for (GUIWindow* w : gui.windows->windows)
    {
        Matrix4x4f inverse;
        // A matrix that can't be inverted gives no way to map the mouse into the window, so that
        // window can't be hit.
        if (!InvertMatrixGaussJordan(w->matrix, inverse))
            continue;
        // The rect is in the window's own space. Under a matrix that scales by 2, a mouse at x 100
        // is tested as x 50.
        const Vector2f p = GUIClipTransformPoint(inverse, gui.clip.absoluteMousePosition);
        if (RectContains(w->rect, p))
        {
            found = w;
            break;
        }
    }
    (void)kept;
    return found;
}

void BeginGUIWindows(GUIState& gui)
{
    if (gui.windows == nullptr)
        return;
    GUIWindowList& list = *gui.windows;
    SavedLook saved(gui);
    GUIClipBegin(gui);
    if (list.changed)
        list.Sort();
    GUIWindow* target = nullptr;
    const int32_t type = gui.GetEvent().GetType();
    switch (type)
    {
    case kGUIEventLayout:
        // Each declaration during the scripts' layout sets this again; EndGUIWindows deletes the
        // windows that are still unmarked.
        for (GUIWindow* w : list.windows)
            w->shown = false;
        break;
    case kGUIEventRepaint:
        // Controls outside the windows may show hover only when no window covers the mouse.
        gui.shared->hoverAllowed = GetGUIWindowUnderMouse(gui) == nullptr ? 1 : 0;
        break;
    case kGUIEventMouseDown:
        // Cleared first, so a click that hits no window takes the focus away from all of them.
        list.focusedWindowID = -1;
        if ((target = GetGUIWindowUnderMouse(gui)) != nullptr)
        {
            // A depth below every index brings the window to the front. Sorting moves only
            // pointers, so target stays valid for the call below.
            target->depth = -1;
            list.focusedWindowID = target->id;
            list.Sort();
        }
        break;
    case kGUIEventMouseUp:
    case kGUIEventMouseDrag:
        // While a control is hot the focused window keeps getting the drag and the release, even
        // with the mouse outside its rect.
        target = gui.shared->hotControl != 0 ? list.GetFocusedWindow() : GetGUIWindowUnderMouse(gui);
        break;
    case kGUIEventScrollWheel:
    case 9:
    case 10:
    case 15:
        target = GetGUIWindowUnderMouse(gui);
        break;
    default:
        target = list.GetFocusedWindow();
        break;
    }
    if (target != nullptr && target->function != 0)
        DoWindowFunction(gui, list, *target);
    GUIClipEnd(gui);
}

void EndGUIWindows(GUIState& gui)
{
    if (gui.windows == nullptr)
        return;
    GUIWindowList& list = *gui.windows;
    SavedLook saved(gui);
    const int32_t type = gui.GetEvent().GetType();
    if (type == kGUIEventRepaint)
    {
        GUIWindow* under = GetGUIWindowUnderMouse(gui);
        // Back to front, so index 0 is drawn last and lands on top.
        for (size_t i = list.windows.size(); i-- > 0;)
        {
            GUIWindow& w = *list.windows[i];
            gui.shared->hoverAllowed = &w == under ? 1 : 0;
            if (w.function != 0)
                DoWindowFunction(gui, list, w);
        }
        gui.shared->hoverAllowed = 1;
    }
    else if (type == kGUIEventLayout)
    {
        // Runs backwards because erasing shifts the later elements down, and those have already
        // been visited.
        for (size_t i = list.windows.size(); i-- > 0;)
            if (!list.windows[i]->shown)
            {
                delete list.windows[i];
                list.windows.erase(list.windows.begin() + static_cast<std::ptrdiff_t>(i));
                list.changed = true;
            }
        // The focused window may just have been deleted; a stale ID would give focus to a later
        // window that reuses it.
        if (list.GetFocusedWindow() == nullptr)
            list.focusedWindowID = -1;
        if (list.changed)
            list.Sort();
        for (size_t i = 0; i < list.windows.size(); ++i)
            if (list.windows[i]->function != 0)
                DoWindowFunction(gui, list, *list.windows[i]);
    }
    // Layout keeps the handles for the next event's begin pass. Other events drop them, so the
    // list doesn't hold managed objects alive until the next declaration.
    if (type != kGUIEventLayout)
        ReleaseGUIWindowReferences(gui);
}

void ReleaseGUIWindowReferences(GUIState& gui)
{
    if (gui.windows == nullptr)
        return;
    for (GUIWindow* w : gui.windows->windows)
        w->ReleaseHandles();
}
