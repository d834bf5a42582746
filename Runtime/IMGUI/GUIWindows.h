#pragma once
// GUI windows: a frame drawn in a style around a managed window function.
// Scripts declare them from OnGUI; the window code runs their functions at
// the right moments of each event: input first to the window under the
// mouse or the focused one, layout to every window, and drawing between the
// scripts of depth 1 and more and those of depth 0 and less.
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyleDrawing.h"
#include "Runtime/objects/ScriptingTypes.h"

#include <vector>

struct GUIWindow
{
    GUIWindow() = default;
    ~GUIWindow();
    GUIWindow(const GUIWindow&) = delete;
    GUIWindow& operator=(const GUIWindow&) = delete;
    void ReleaseHandles();

    int32_t id = 0;
    ObjectGUIState idList;
    Rectf rect = Rectf(0, 0, 0, 0);
    int32_t depth = -1;
    GUIContentData title;
    bool shown = false;
    bool moved = false;
    bool layoutFlag = false;
    ScriptingGCHandle function = 0;
    ScriptingGCHandle skin = 0;
    ScriptingGCHandle style = 0;
    ColorRGBA color = ColorRGBA(1, 1, 1, 1);
    ColorRGBA backgroundColor = ColorRGBA(1, 1, 1, 1);
    ColorRGBA contentColor = ColorRGBA(1, 1, 1, 1);
    Matrix4x4f matrix = Matrix4x4f::identity;
    bool enabled = true;
};

class GUIWindowList
{
public:
    ~GUIWindowList();
    GUIWindow* Find(int32_t id) const;
    GUIWindow* GetFocusedWindow() const { return Find(focusedWindowID); }
    // By depth, ascending; each window's depth becomes its index.
    void Sort();

    std::vector<GUIWindow*> windows; // index 0: the front-most
    int32_t focusedWindowID = -1;
    bool changed = false;
    GUIWindow* current = nullptr;
};

// Records a window declared by a script; answers its current rect. The style
// handle resolves to the native style through styleOf.
Rectf DoGUIWindow(GUIState& gui, int32_t id, const Rectf& rect, ScriptingObjectPtr function,
                  const GUIContentData& title, ScriptingObjectPtr style, ScriptingObjectPtr skin, bool layoutFlag);
Rectf GetGUIWindowRect(GUIState& gui, int32_t id);
void MoveGUIWindow(GUIState& gui, int32_t id, const Rectf& rect);

// Before and after the scripts get an event.
void BeginGUIWindows(GUIState& gui);
void EndGUIWindows(GUIState& gui);
void ReleaseGUIWindowReferences(GUIState& gui);
GUIWindow* GetGUIWindowUnderMouse(GUIState& gui);

// The native style record of a managed GUIStyle (its first field), or null.
const GUIStyle* GetNativeStyleOf(ScriptingObjectPtr style);
// A static method of the engine API's GUI classes by name, found once.
ScriptingMethod* FindGUIManagedMethod(const char* className, const char* methodName);
// Calls the managed GUIUtility.EndGUIFromException: true when the exception
// was the GUI's own exit request.
bool GUIEndFromException(ScriptingExceptionPtr exception);
