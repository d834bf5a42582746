#pragma once
// The managed side of a GUI pass (GUIUtility: begin, end, exit requests,
// control IDs, the hot control, the per-control state store, the default
// skin), the managed clip stack (GUIClip) and the state records controls keep
// between events.
#include "managed/engine-api/imgui/GUIStyles.h"

#include <cstdint>

namespace VeltoEngine
{
enum class FocusType : int32_t
{
    Native = 0,
    Keyboard = 1,
    NonFocusable = 2,
};

// Asked to end the pass: the engine ends it without logging.
struct GUIExitException : ambrel::Exception
{
};

struct GUIUtility
{
    static int32_t s_SkinMode;
    static int32_t s_OwnerID;

    static void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t layoutType);
    static void EndGUI(int32_t layoutType);
    static bool EndGUIFromException(ambrel::Exception* exception);
    // ArgumentException outside a GUI callback.
    static void RequireGUIPass();
    static int32_t GetControlID(int32_t hint, FocusType focus);
    static int32_t GetControlID(int32_t hint, FocusType focus, Rect rect);
    static int32_t get_hotControl();
    static void set_hotControl(int32_t id);
    static float get_pixelsPerPoint();
    static GUISkin* GetDefaultSkin();
    static String* get_systemCopyBuffer();
    static void set_systemCopyBuffer(String* text);
    static void set_mouseUsed(bool used);
    static int32_t Internal_GetGUIDepth();
    // The state object of that class for the control (replaced when the
    // stored one is of another class).
    static ambrel::Object* GetControlState(ambrel::SystemType* type, int32_t controlID);
    static ambrel::Object* GetStateObject(ambrel::Class* klass, int32_t controlID);
    template <typename T> static T* GetState(int32_t controlID)
    {
        return static_cast<T*>(GetStateObject(ambrel::ClassOf<T>(), controlID));
    }
    static void ExitGUI();
};

struct GUIClip
{
    static void Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset);
    static void Pop();
};

// A slider's drag state, kept under its control ID.
struct GUISliderState : ambrel::Object
{
    float dragStartPos;
    float dragStartValue;
    bool isDragging;
};

// A state record no control of this system makes.
struct GUIContentState : ambrel::Object
{
    GUIContent* content;
    GUIStyle* style;
    Vector2 offset;
    int32_t index;

    void Ctor();
};

// A scroll view's record, kept under its control ID.
struct ScrollAreaState : ambrel::Object
{
    Rect position;
    Rect visibleRect;
    Rect viewRect;
    Vector2 scrollPosition;
    bool apply;
};
} // namespace VeltoEngine

// The class library's stack (its own name is given where it is defined).
#ifndef VELTO_AMBREL_STACK_NAMED
#define VELTO_AMBREL_STACK_NAMED
AMBREL_MANAGED_NAME(ambrel::Stack, "System.Collections", "Stack")
#endif
AMBREL_MANAGED_NAME(VeltoEngine::FocusType, "VeltoEngine", "FocusType")
AMBREL_MANAGED_NAME(VeltoEngine::GUIExitException, "VeltoEngine", "GUIExitException")
AMBREL_MANAGED_NAME(VeltoEngine::GUISliderState, "VeltoEngine", "GUISliderState")
AMBREL_MANAGED_NAME(VeltoEngine::GUIContentState, "VeltoEngine", "GUIContentState")
AMBREL_MANAGED_NAME(VeltoEngine::ScrollAreaState, "VeltoEngine", "ScrollAreaState")
