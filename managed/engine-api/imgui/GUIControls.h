/*
 * Gives scripts' GUI calls one set of static entry points, with the slider record and the clock
 * that go with them. GUISliderHandler receives everything about one control through Ctor, in the
 * order of its fields, and hands back a float from Handle; its other methods are const and leave
 * those fields alone. GUI declares nothing but static members, so its state is shared by all
 * callers, not kept per control or window. Times are 64-bit tick counts as returned by
 * GUIClock::now, which goes through a replaceable function pointer.
 */
#pragma once
// VeltoEngine.GUI: the immediate-mode controls scripts call from OnGUI
// (labels, buttons, boxes, repeat buttons, sliders, scrollbars, groups,
// scroll views and windows), the slider record that runs every slider-like
// control, and the class's static state.
#include "managed/engine-api/imgui/GUILayout.h"

#include <cstdint>

namespace VeltoEngine
{
struct GUISliderHandler
{
    Rect position;
    float currentValue;
    float size;
    float start;
    float end;
    // Plain pointers: the struct declares no destructor, so letting a record go frees neither
    // style.
    GUIStyle* slider;
    GUIStyle* thumb;
    bool horiz;
    int32_t id;

    void Ctor(Rect position, float currentValue, float size, float start, float end, GUIStyle* slider,
              GUIStyle* thumb, bool horiz, int32_t id);
    float Handle();

    bool IsEmpty() const;
    float LowestValue() const;
    float HighestValue() const;
    float ClampValue(float v) const;
    // Clamps on each call and leaves currentValue as it was, so the raw input stays available next
    // to the clamped one.
    float ClampedValue() const { return ClampValue(currentValue); }
    float ThumbExtent() const;
    float PixelsPerValue() const;
    float MouseOffset() const;
    Rect ThumbRect() const;
    Rect ThumbHitRect() const;
    float ThumbEndOffset() const;
    float ValueAtMouse() const;
    bool PageStepsEnabled() const;
    int32_t MouseSideOfThumb() const;
    float PageStepValue() const;
    // The pointer is not const, so drag data can change while the record itself cannot. BeginDrag
    // is const for the same reason: it cannot write to this record's own fields.
    GUISliderState* DragState() const;
    void BeginDrag(float v) const;
};

struct GUI
{
    static float s_ScrollStepSize;
    static int32_t s_ScrollerControl;
    // In units of 100 ns, 10,000,000 to the second, so a wait of 250 ms is 2,500,000 ticks.
    static int64_t s_NextScrollStepTime; // local ticks
    static int32_t s_PageScrollSide;
    static GUISkin* s_Skin;
    static int32_t s_BoxHint, s_RepeatButtonHint, s_SliderHint, s_GroupHint, s_ScrollViewHint;
    static ambrel::Stack* s_ScrollViewStates;

    static void EnsureStatics();

    static GUISkin* get_skin();
    static void set_skin(GUISkin* skin);
    static void set_contentColor(Color color);
    static void set_changed(bool changed);
    static bool get_usePageScrollbars();
    static void InternalRepaintEditorWindow();

    static void Label(Rect rect, String* text, GUIStyle* style);
    // A literal nullptr as the second argument is ambiguous between this overload and the String
    // one; cast it to the type that is meant.
    static void Label(Rect rect, GUIContent* content, GUIStyle* style);
    static void DoLabel(Rect rect, GUIContent* content, void* style);
    static bool Button(Rect rect, String* text);
    static bool Button(Rect rect, GUIContent* content, GUIStyle* style);
    static bool DoButton(Rect rect, GUIContent* content, void* style);
    static void Box(Rect rect, GUIContent* content, Ref<GUIStyle> style);
    static bool RepeatButton(Rect rect, GUIContent* content, Ref<GUIStyle> style, FocusType focus);
    // The value goes in by copy and the new one is the result, so a caller that drops the result
    // loses the change. The scrollbars and BeginScrollView pass their positions in the same way.
    static float Slider(Rect rect, float value, float size, float start, float end, GUIStyle* slider,
                        GUIStyle* thumb, bool horizontal, int32_t id);
    static float HorizontalScrollbar(Rect rect, float value, float size, float left, float right, Ref<GUIStyle> style);
    static float VerticalScrollbar(Rect rect, float value, float size, float top, float bottom, Ref<GUIStyle> style);
    static float Scroller(Rect rect, float value, float size, float left, float right, GUIStyle* slider,
                          GUIStyle* thumb, Ref<GUIStyle> leftButton, Ref<GUIStyle> rightButton, bool horizontal);
    static bool ScrollerStepButton(int32_t scrollerID, Rect rect, GUIStyle* style);
    static void BeginGroup(Rect rect, GUIContent* content, Ref<GUIStyle> style);
    static void EndGroup();
    static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                   bool alwaysShowVertical, GUIStyle* horizontalBar, GUIStyle* verticalBar,
                                   Ref<GUIStyle> background);
    static void EndScrollView(bool handleScrollWheel);
    // The rectangle is also taken by copy and returned; keep the returned one for the next call.
    static Rect Window(int32_t id, Rect rect, GUIWindowFunction* func, GUIContent* title, GUIStyle* style);
    static Rect DoWindow(int32_t id, Rect rect, GUIWindowFunction* func, GUIContent* title, GUIStyle* style,
                         GUISkin* skin, bool forceRectOnLayout);
    static void CallWindowDelegate(GUIWindowFunction* func, int32_t id, GUISkin* skin, int32_t forceRect, float width,
                                   float height, GUIStyle* style);

    static int64_t get_nextScrollStepTime();
    static void set_nextScrollStepTime(int64_t ticks);
    static int32_t get_scrollTroughSide();
    static void set_scrollTroughSide(int32_t side);
};

// The local clock in 100 ns ticks; tests may replace it.
struct GUIClock
{
    // now() calls through this without a check, so it must point to a function before the first
    // use. It is shared by the whole process: a test that replaces it should put the old pointer
    // back.
    static int64_t (*s_Now)();
    static int64_t now() { return s_Now(); }
};
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::GUISliderHandler, "VeltoEngine", "GUISliderHandler")
