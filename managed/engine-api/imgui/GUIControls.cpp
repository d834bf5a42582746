// The GUI controls, the scroll views, windows and the slider record.
#include "managed/engine-api/imgui/GUIControls.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/ambrel/New.h"
#include "managed/engine-api/imgui/GUIEvent.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace VeltoEngine
{
// Distance in value units, not pixels, that one step of an arrow button moves a scrollbar.
// Scroller applies the sign.
float GUI::s_ScrollStepSize = 10.0f;
// Id of the scroller whose arrow button was last reported as held, or 0 after a release.
// ScrollerStepButton compares against it to tell a new press from a repeat.
int32_t GUI::s_ScrollerControl = 0;
// Earliest time for the next repeat step, in clock ticks. Arrow buttons and page steps in the
// trough share it.
int64_t GUI::s_NextScrollStepTime = 0;
// Side of the thumb on which a trough press began: 1 past its leading edge, -1 before it, 0 when
// no page scrolling is under way.
int32_t GUI::s_PageScrollSide = 0;
GUISkin* GUI::s_Skin = nullptr;
int32_t GUI::s_BoxHint = 0;
int32_t GUI::s_RepeatButtonHint = 0;
int32_t GUI::s_SliderHint = 0;
int32_t GUI::s_GroupHint = 0;
int32_t GUI::s_ScrollViewHint = 0;
// Holds the states of the open scroll views, innermost on top. A null value also tells
// EnsureStatics that setup has not run.
ambrel::Stack* GUI::s_ScrollViewStates = nullptr;

namespace
{
int64_t LocalNow()
{
    return ambrel::DateTimeTicks(ambrel::DateTimeNow());
}

// 32-bit FNV-1a: each byte is XORed in, then the hash is multiplied by the prime. The arithmetic
// is unsigned so that overflow wraps in a defined way, and the sign appears just in the final
// cast.
int32_t HashName(const char* name)
{
    uint32_t h = 2166136261u;
    for (const char* p = name; *p != 0; ++p)
        h = (h ^ static_cast<uint8_t>(*p)) * 16777619u;
    return static_cast<int32_t>(h);
}

// DateTime ticks last 100 ns, so the wait before the first repeat is 250 ms and later repeats are
// at least 30 ms apart.
constexpr int64_t kFirstRepeatTicks = 2500000;
constexpr int64_t kRepeatTicks = 300000;

Event* Current()
{
    return Event::get_current();
}

EventType CurrentType()
{
    return Current()->get_type();
}

void Consume()
{
    Current()->Use();
}

bool ContainsPointer(const Rect& r)
{
    return r.Contains(Current()->get_mousePosition());
}

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

void* NativeStyle(Ref<GUIStyle> style)
{
    return style->m_Ptr;
}

// Halves to the even neighbour.
float RoundToEven(float v)
{
    // nearbyint follows the current rounding mode. In the default mode 2.5 gives 2 and 3.5 gives
    // 4.
    return std::nearbyint(v);
}

// Builds the names of the part styles, for example "bar" and "thumb" give "barthumb". A null name
// yields the suffix alone.
String* Concat(String* name, const char* suffix)
{
    std::string s;
    // Copies UTF-16 units one at a time. A unit of 0x80 or above becomes '?', so a style name
    // outside ASCII will not match its parts by their real names.
    for (int32_t i = 0; name != nullptr && i < name->length; ++i)
        s += static_cast<char>(name->Chars()[i] < 0x80 ? name->Chars()[i] : '?');
    s += suffix;
    return ambrel::NewString(s.c_str());
}
} // namespace

// The time source is a pointer and starts as the local wall clock, so another source can be put in
// its place without changing the repeat logic.
int64_t (*GUIClock::s_Now)() = &LocalNow;

// Runs its body once and is cheap afterwards, so entry points call it freely. The stack is created
// last because it is also the guard: once it is non-null, the hints are known to be set.
void GUI::EnsureStatics()
{
    if (s_ScrollViewStates != nullptr)
        return;
    s_NextScrollStepTime = GUIClock::now();
    s_BoxHint = HashName("Box");
    s_RepeatButtonHint = HashName("repeatButton");
    s_SliderHint = HashName("Slider");
    s_GroupHint = HashName("BeginGroup");
    s_ScrollViewHint = HashName("scrollView");
    s_ScrollViewStates = ambrel::New<ambrel::Stack>(0);
}

GUISkin* GUI::get_skin()
{
    GUIUtility::RequireGUIPass();
    return s_Skin;
}

void GUI::set_skin(GUISkin* skin)
{
    GUIUtility::RequireGUIPass();
    EnsureStatics();
    // A skin without a native object counts as no skin, so both cases fall back to the default.
    // Passing null is therefore a way to select the default skin.
    if (skin == nullptr || skin->m_CachedPtr == nullptr)
        skin = GUIUtility::GetDefaultSkin();
    s_Skin = skin;
    if (skin != nullptr)
        skin->MakeActive();
}

void GUI::set_contentColor(Color color)
{
    AMBREL_ICALL("VeltoEngine.GUI::INTERNAL_set_contentColor(VeltoEngine.Color&)", void (*)(Color*))(&color);
}

void GUI::set_changed(bool changed)
{
    AMBREL_ICALL("VeltoEngine.GUI::set_changed(System.Boolean)", void (*)(bool))(changed);
}

bool GUI::get_usePageScrollbars()
{
    return AMBREL_ICALL("VeltoEngine.GUI::get_usePageScrollbars()", bool (*)())();
}

void GUI::InternalRepaintEditorWindow()
{
    AMBREL_ICALL("VeltoEngine.GUI::InternalRepaintEditorWindow()", void (*)())();
}

void GUI::Label(Rect rect, String* text, GUIStyle* style)
{
    Label(rect, GUIContent::Temp(text), style);
}

void GUI::Label(Rect rect, GUIContent* content, GUIStyle* style)
{
    GUIUtility::RequireGUIPass();
    DoLabel(rect, content, NativeStyle(style));
}

void GUI::DoLabel(Rect rect, GUIContent* content, void* style)
{
    AMBREL_ICALL("VeltoEngine.GUI::INTERNAL_CALL_DoLabel(VeltoEngine.Rect&,VeltoEngine.GUIContent,System.IntPtr)",
                 void (*)(Rect*, GUIContent*, void*))(&rect, content, style);
}

bool GUI::Button(Rect rect, String* text)
{
    GUIUtility::RequireGUIPass();
    return DoButton(rect, GUIContent::Temp(text), NativeStyle(get_skin()->get_button()));
}

bool GUI::Button(Rect rect, GUIContent* content, GUIStyle* style)
{
    GUIUtility::RequireGUIPass();
    return DoButton(rect, content, NativeStyle(style));
}

bool GUI::DoButton(Rect rect, GUIContent* content, void* style)
{
    return AMBREL_ICALL(
        "VeltoEngine.GUI::INTERNAL_CALL_DoButton(VeltoEngine.Rect&,VeltoEngine.GUIContent,System.IntPtr)",
        bool (*)(Rect*, GUIContent*, void*))(&rect, content, style);
}

// The id is taken on every event, not just on Paint. Ids depend on the sequence of requests, so
// skipping one would shift the controls that follow.
void GUI::Box(Rect rect, GUIContent* content, Ref<GUIStyle> style)
{
    GUIUtility::RequireGUIPass();
    EnsureStatics();
    const int32_t id = GUIUtility::GetControlID(s_BoxHint, FocusType::NonFocusable);
    if (CurrentType() == EventType::Paint)
        style->Draw(rect, content, id, false);
}

// Reports true on each Paint while the button is held with the pointer inside, and once more when
// it is released inside. The press itself returns false, so a caller sees the first true at the
// next Paint.
bool GUI::RepeatButton(Rect rect, GUIContent* content, Ref<GUIStyle> style, FocusType focus)
{
    GUIUtility::RequireGUIPass();
    EnsureStatics();
    const int32_t id = GUIUtility::GetControlID(s_RepeatButtonHint, focus, rect);
    switch (Current()->GetTypeForControl(id))
    {
    case EventType::PointerDown:
        if (ContainsPointer(rect))
        {
            GUIUtility::set_hotControl(id);
            Consume();
        }
        return false;
    case EventType::PointerUp:
        // A release belongs to the control that took hotControl on the press. Others return here
        // and leave the event for its owner.
        if (GUIUtility::get_hotControl() != id)
            return false;
        GUIUtility::set_hotControl(0);
        Consume();
        return ContainsPointer(rect);
    case EventType::Paint:
        style->Draw(rect, content, id, false);
        return GUIUtility::get_hotControl() == id && ContainsPointer(rect);
    default:
        return false;
    }
}

// Turns the steady true of RepeatButton into timed steps. With a hold first seen at time T, it
// steps at T, again no sooner than T + 250 ms, and then at intervals of at least 30 ms.
bool GUI::ScrollerStepButton(int32_t scrollerID, Rect rect, GUIStyle* style)
{
    EnsureStatics();
    if (!RepeatButton(rect, GUIContent::none(), style, FocusType::NonFocusable))
        return false;
    // Must be worked out before the next line overwrites the stored id, or no press would count as
    // the first.
    const bool firstPress = s_ScrollerControl != scrollerID;
    s_ScrollerControl = scrollerID;
    bool step = false;
    const int64_t now = GUIClock::now();
    if (firstPress)
    {
        step = true;
        s_NextScrollStepTime = now + kFirstRepeatTicks;
    }
    else if (now >= s_NextScrollStepTime)
    {
        step = true;
        // The next step is timed from now rather than from the missed due time, so a late Paint
        // gives one step and not a burst.
        s_NextScrollStepTime = now + kRepeatTicks;
    }
    // A held button is noticed during Paint, so another repaint is requested to keep the repeat
    // going while the pointer rests.
    if (CurrentType() == EventType::Paint)
        InternalRepaintEditorWindow();
    return step;
}

// Splits the area into a slider between two arrow buttons. With width 200 and buttons 15 wide, the
// slider starts 15 in and is 170 wide, and the second button starts at 185. It claims one slider
// id and two repeat-button ids, a pattern BeginScrollView has to reproduce when no bar is drawn.
float GUI::Scroller(Rect rect, float value, float size, float left, float right, GUIStyle* slider, GUIStyle* thumb,
                    Ref<GUIStyle> leftButton, Ref<GUIStyle> rightButton, bool horizontal)
{
    GUIUtility::RequireGUIPass();
    EnsureStatics();
    const int32_t id = GUIUtility::GetControlID(s_SliderHint, FocusType::NonFocusable, rect);
    Rect sliderRect, first, second;
    if (horizontal)
    {
        const float l = leftButton->get_fixedWidth(), r = rightButton->get_fixedWidth();
        sliderRect = Rect{rect.x + l, rect.y, rect.width - l - r, rect.height};
        first = Rect{rect.x, rect.y, l, rect.height};
        second = Rect{rect.x + rect.width - r, rect.y, r, rect.height};
    }
    else
    {
        const float l = leftButton->get_fixedHeight(), r = rightButton->get_fixedHeight();
        sliderRect = Rect{rect.x, rect.y + l, rect.width, rect.height - l - r};
        first = Rect{rect.x, rect.y, rect.width, l};
        second = Rect{rect.x, rect.y + rect.height - r, rect.width, r};
    }
    value = Slider(sliderRect, value, size, left, right, slider, thumb, horizontal, id);
    // Read after the slider has run, so a release used up by the slider is not mistaken for one
    // used up by an arrow button.
    const EventType noted = CurrentType();
    // For a range that runs downwards, such as 100 to 0, the first button must still move towards
    // the left end, so the step changes sign.
    const float sign = left < right ? 1.0f : -1.0f;
    if (ScrollerStepButton(id, first, leftButton))
        value -= s_ScrollStepSize * sign;
    if (ScrollerStepButton(id, second, rightButton))
        value += s_ScrollStepSize * sign;
    // The event changing from PointerUp to Consumed means one of the two buttons took the release.
    // Clearing the id makes the next press step at once again.
    if (noted == EventType::PointerUp && CurrentType() == EventType::Consumed)
        s_ScrollerControl = 0;
    // The value marks the near edge of the visible part, so its upper limit is reduced by size:
    // range 0 to 100 with size 20 allows 0 to 80, in either direction.
    return left < right ? Clamp(value, left, right - size) : Clamp(value, right, left - size);
}

// The handler is a short-lived record refilled on every call. What must outlast one event, such as
// the start of a drag, is kept in the state stored under id.
float GUI::Slider(Rect rect, float value, float size, float start, float end, GUIStyle* slider, GUIStyle* thumb,
                  bool horizontal, int32_t id)
{
    GUIUtility::RequireGUIPass();
    GUISliderHandler handler;
    handler.Ctor(rect, value, size, start, end, slider, thumb, horizontal, id);
    return handler.Handle();
}

// Finds the parts by naming convention: a style called "bar" needs "barthumb", "barleftbutton" and
// "barrightbutton" in the current skin.
float GUI::HorizontalScrollbar(Rect rect, float value, float size, float left, float right, Ref<GUIStyle> style)
{
    GUISkin* skin = get_skin();
    String* name = style->get_name();
    return Scroller(rect, value, size, left, right, style, skin->GetStyle(Concat(name, "thumb")),
                    skin->GetStyle(Concat(name, "leftbutton")), skin->GetStyle(Concat(name, "rightbutton")), true);
}

// Works as HorizontalScrollbar does, but looks for the suffixes "upbutton" and "downbutton" and
// lays the parts out vertically.
float GUI::VerticalScrollbar(Rect rect, float value, float size, float top, float bottom, Ref<GUIStyle> style)
{
    GUISkin* skin = get_skin();
    String* name = style->get_name();
    return Scroller(rect, value, size, top, bottom, style, skin->GetStyle(Concat(name, "thumb")),
                    skin->GetStyle(Concat(name, "upbutton")), skin->GetStyle(Concat(name, "downbutton")), false);
}

void GUI::BeginGroup(Rect rect, GUIContent* content, Ref<GUIStyle> style)
{
    GUIUtility::RequireGUIPass();
    EnsureStatics();
    const int32_t id = GUIUtility::GetControlID(s_GroupHint, FocusType::NonFocusable);
    // A group with neither content nor style has nothing to show, so it does not draw and does not
    // claim the pointer.
    if (content != GUIContent::none() || style != GUIStyle::none())
    {
        if (CurrentType() == EventType::Paint)
            style->Draw(rect, content, id, false);
        else if (ContainsPointer(rect))
            GUIUtility::set_mouseUsed(true);
    }
    // Pushed on every event, whatever the branch above did, so each BeginGroup needs its EndGroup
    // to pop the clip.
    GUIClip::Push(rect, Vector2{0, 0}, Vector2{0, 0}, false);
}

void GUI::EndGroup()
{
    GUIUtility::RequireGUIPass();
    GUIClip::Pop();
}

// Opens a scroll view and returns the scroll position the caller must pass in next time. It pushes
// one state and one clip on every normal path, and EndScrollView removes both, so the calls must
// be paired and properly nested.
Vector2 GUI::BeginScrollView(Rect position, Vector2 scroll, Rect viewRect, bool alwaysH, bool alwaysV, GUIStyle* H,
                             GUIStyle* V, Ref<GUIStyle> background)
{
    GUIUtility::RequireGUIPass();
    EnsureStatics();
    const int32_t id = GUIUtility::GetControlID(s_ScrollViewHint, FocusType::NonFocusable);
    ScrollAreaState* state = GUIUtility::GetState<ScrollAreaState>(id);
    // EndScrollView cannot return a value, so it leaves a wheel movement in the state. Here it
    // replaces the caller's position once, and the flag is cleared.
    if (state->apply)
    {
        scroll = state->scrollPosition;
        state->apply = false;
    }
    state->position = position;
    state->scrollPosition = scroll;
    state->viewRect = viewRect;
    state->visibleRect = viewRect;
    state->visibleRect.width = position.width;
    state->visibleRect.height = position.height;
    s_ScrollViewStates->Push(state);
    Rect clip = position;
    const EventType type = CurrentType();
    if (type == EventType::Measure)
    {
        // No bars are drawn while measuring, but their ids are still claimed: slider, button,
        // button for the horizontal bar, then the same for the vertical one. This order must match
        // the calls in Scroller so that later controls keep their ids between events.
        for (int32_t hint : {s_SliderHint, s_RepeatButtonHint, s_RepeatButtonHint, s_SliderHint, s_RepeatButtonHint,
                             s_RepeatButtonHint})
            GUIUtility::GetControlID(hint, FocusType::NonFocusable);
    }
    else if (type != EventType::Consumed)
    {
        if (H == nullptr || V == nullptr)
            ambrel::RaiseNullReference();
        bool needH = alwaysH || viewRect.width > clip.width;
        auto applyH = [&] {
            const float m = static_cast<float>(H->get_margin()->get_top());
            state->visibleRect.height = position.height - H->get_fixedHeight() + m;
            clip.height -= H->get_fixedHeight() + m;
        };
        if (needH)
            applyH();
        // Compares with the clip height after any horizontal bar has been taken off, so that bar
        // alone can make the vertical one necessary.
        const bool needV = alwaysV || viewRect.height > clip.height;
        if (needV)
        {
            const float m = static_cast<float>(V->get_margin()->get_left());
            state->visibleRect.width = position.width - V->get_fixedWidth() + m;
            clip.width -= V->get_fixedWidth() + m;
            // The vertical bar may in turn leave too little width. Content 95 wide fits a view of
            // 100, but a bar of 15 without margin leaves 85, so the horizontal bar is added after
            // all.
            if (!needH && viewRect.width > clip.width)
            {
                needH = true;
                applyH();
            }
        }
        if (type == EventType::Paint && background != GUIStyle::none())
            background->Draw(position, position.Contains(Current()->get_mousePosition()), false, needH && needV, false);
        // Claims the three ids a Scroller would have used, so hiding a bar does not renumber the
        // controls after it.
        auto skipBar = [&] {
            GUIUtility::GetControlID(s_SliderHint, FocusType::NonFocusable);
            GUIUtility::GetControlID(s_RepeatButtonHint, FocusType::NonFocusable);
            GUIUtility::GetControlID(s_RepeatButtonHint, FocusType::NonFocusable);
        };
        if (needH && H != GUIStyle::none())
            scroll.x = HorizontalScrollbar(Rect{position.x, position.y + position.height - H->get_fixedHeight(),
                                                clip.width, H->get_fixedHeight()},
                                           scroll.x, clip.width, 0, viewRect.width, H);
        else
        {
            skipBar();
            // A bar that is not needed resets its axis to 0. With the style none the bar is hidden
            // on purpose and scrolling still works, so the position is kept within range: content
            // 300 wide in a view of 200 allows 0 to 100.
            scroll.x = H != GUIStyle::none() ? 0.0f
                                              : Clamp(scroll.x, 0.0f, std::max(viewRect.width - position.width, 0.0f));
        }
        if (needV && V != GUIStyle::none())
            scroll.y = VerticalScrollbar(Rect{clip.x + clip.width + static_cast<float>(V->get_margin()->get_left()),
                                              clip.y, V->get_fixedWidth(), clip.height},
                                         scroll.y, clip.height, 0, viewRect.height, V);
        else
        {
            skipBar();
            scroll.y = V != GUIStyle::none() ? 0.0f
                                              : Clamp(scroll.y, 0.0f, std::max(viewRect.height - position.height, 0.0f));
        }
    }
    // Moves the content opposite to the scroll and cancels the origin of viewRect. Rounding keeps
    // the offset whole: a scroll of 12.6 with origin 0 gives -13.
    GUIClip::Push(clip, Vector2{RoundToEven(-scroll.x - viewRect.x), RoundToEven(-scroll.y - viewRect.y)},
                  Vector2{0, 0}, false);
    return scroll;
}

void GUI::EndScrollView(bool handleScrollWheel)
{
    GUIUtility::RequireGUIPass();
    EnsureStatics();
    // The state is fetched before the pop and used after it. The clip goes first because position
    // was given in the coordinates outside it, and the pointer test below compares against
    // position.
    ScrollAreaState* state = static_cast<ScrollAreaState*>(s_ScrollViewStates->Peek());
    GUIClip::Pop();
    s_ScrollViewStates->Pop();
    if (handleScrollWheel && CurrentType() == EventType::WheelScroll && ContainsPointer(state->position))
    {
        const Vector2 d = Current()->get_mouseDelta();
        // One unit of wheel delta moves 20 units, so a delta of 3 scrolls by 60, limited to the
        // part of the content that does not fit.
        state->scrollPosition.x = Clamp(state->scrollPosition.x + d.x * 20.0f, 0.0f,
                                        state->viewRect.width - state->visibleRect.width);
        state->scrollPosition.y = Clamp(state->scrollPosition.y + d.y * 20.0f, 0.0f,
                                        state->viewRect.height - state->visibleRect.height);
        // Tells the next BeginScrollView with this id to use the stored position in place of its
        // argument.
        state->apply = true;
        Consume();
    }
}

Rect GUI::Window(int32_t id, Rect rect, GUIWindowFunction* func, GUIContent* title, GUIStyle* style)
{
    GUIUtility::RequireGUIPass();
    return DoWindow(id, rect, func, title, style, get_skin(), true);
}

// The internal call gets the address of a local copy, so the caller's rectangle is not changed.
// The window's rectangle is the return value.
Rect GUI::DoWindow(int32_t id, Rect rect, GUIWindowFunction* func, GUIContent* title, GUIStyle* style,
                   GUISkin* skin, bool forceRectOnLayout)
{
    return AMBREL_ICALL("VeltoEngine.GUI::INTERNAL_CALL_DoWindow(System.Int32,VeltoEngine.Rect&,VeltoEngine.GUI/"
                        "WindowFunction,VeltoEngine.GUIContent,VeltoEngine.GUIStyle,VeltoEngine.GUISkin,System.Boolean)",
                        Rect (*)(int32_t, Rect*, GUIWindowFunction*, GUIContent*, GUIStyle*, GUISkin*, bool))(
        id, &rect, func, title, style, skin, forceRectOnLayout);
}

// Runs one window's function under its own layout cache and skin. On Measure it opens a layout
// pass before the function and resolves it afterwards; the previous skin is put back whether the
// function returns or throws.
void GUI::CallWindowDelegate(GUIWindowFunction* func, int32_t id, GUISkin* skin, int32_t forceRect, float width,
                             float height, GUIStyle* style)
{
    GUILayoutUtility::SelectCache(id, true);
    GUISkin* kept = get_skin();
    if (CurrentType() == EventType::Measure)
    {
        GUILayoutRequests* requests = nullptr;
        // Fixed width and height requests are made when forceRect is nonzero; otherwise requests
        // stays null.
        if (forceRect != 0)
            requests = GUIAutoLayout::Requests(GUIAutoLayout::Width(width), GUIAutoLayout::Height(height));
        GUILayoutUtility::BeginWindowPass(id, style, requests);
    }
    set_skin(skin);
    if (func != nullptr)
    {
        int32_t arg = id;
        // Arguments are passed as an array of pointers to the values, so the id needs a local
        // variable that lives through the call.
        void* args[1] = {&arg};
        ambrel::Object* exception = nullptr;
        ambrel::InvokeDelegate(func, args, &exception);
        if (exception != nullptr)
        {
            // The skin must be restored before raising, since control does not come back to the
            // end of the method. Layout is not run on this path.
            set_skin(kept);
            ambrel::Raise(exception);
        }
    }
    // Has to follow the function, whose controls supply the entries to be laid out.
    if (CurrentType() == EventType::Measure)
        GUILayoutUtility::RunLayout();
    set_skin(kept);
}

int64_t GUI::get_nextScrollStepTime()
{
    EnsureStatics();
    return s_NextScrollStepTime;
}

void GUI::set_nextScrollStepTime(int64_t ticks)
{
    // Setup writes the current time into the same field, so it must run first or a later first use
    // would overwrite the value set here.
    EnsureStatics();
    s_NextScrollStepTime = ticks;
}

int32_t GUI::get_scrollTroughSide()
{
    EnsureStatics();
    return s_PageScrollSide;
}

void GUI::set_scrollTroughSide(int32_t side)
{
    EnsureStatics();
    s_PageScrollSide = side;
}

// ---------------------------------------------------------------- slider record
void GUISliderHandler::Ctor(Rect p, float value, float s, float st, float en, GUIStyle* sl, GUIStyle* th, bool h,
                            int32_t i)
{
    position = p;
    currentValue = value;
    size = s;
    start = st;
    end = en;
    slider = sl;
    thumb = th;
    horiz = h;
    id = i;
}

// Also guards against division by zero, since PixelsPerValue divides by end - start. Handle checks
// it before it starts a press or draws the thumb.
bool GUISliderHandler::IsEmpty() const
{
    return start == end;
}

float GUISliderHandler::LowestValue() const
{
    return std::min(start, end);
}

// Leaves room for the visible part: range 0 to 100 with size 20 gives 80.
float GUISliderHandler::HighestValue() const
{
    return std::max(start, end) - size;
}

float GUISliderHandler::ClampValue(float v) const
{
    return Clamp(v, LowestValue(), HighestValue());
}

// Pixel length of a thumb that stands for size 0. Without a fixed dimension in the style, the
// padding along the axis is used.
float GUISliderHandler::ThumbExtent() const
{
    if (horiz)
        return thumb->get_fixedWidth() != 0.0f ? thumb->get_fixedWidth()
                                                : static_cast<float>(thumb->get_padding()->get_horizontal());
    return thumb->get_fixedHeight() != 0.0f ? thumb->get_fixedHeight()
                                             : static_cast<float>(thumb->get_padding()->get_vertical());
}

// Pixels the thumb travels per unit of value. Width 220 less padding 10 and thumb 10 leaves 200,
// which over 0 to 100 gives 2. For a reversed range the result is negative, and callers rely on
// that sign.
float GUISliderHandler::PixelsPerValue() const
{
    RectOffset* pad = slider->get_padding();
    const float length = horiz ? position.width - static_cast<float>(pad->get_horizontal())
                               : position.height - static_cast<float>(pad->get_vertical());
    return (length - ThumbExtent()) / (end - start);
}

float GUISliderHandler::MouseOffset() const
{
    const Vector2 m = Current()->get_mousePosition();
    return horiz ? m.x - position.x : m.y - position.y;
}

Rect GUISliderHandler::ThumbRect() const
{
    RectOffset* pad = slider->get_padding();
    const float k = PixelsPerValue(), c = ClampedValue();
    // With 2 pixels per unit, size 20, thumb extent 10 and value 30, range 0 to 100 gives lead 60
    // and extent 50. Reversed to 100 to 0 the factor is -2, so the lead is (30 + 20 - 100) * -2 =
    // 100 and the extent is again 50.
    const float lead = start < end ? (c - start) * k : (c + size - start) * k;
    const float extent = start < end ? size * k + ThumbExtent() : ThumbExtent() - size * k;
    if (horiz)
        return Rect{lead + position.x + static_cast<float>(pad->get_left()), position.y + static_cast<float>(pad->get_top()),
                    extent, position.height - static_cast<float>(pad->get_vertical())};
    return Rect{position.x + static_cast<float>(pad->get_left()), lead + position.y + static_cast<float>(pad->get_top()),
                position.width - static_cast<float>(pad->get_horizontal()), extent};
}

// Makes a thin thumb easier to grab by widening it to at least 12 pixels around its centre: a
// width of 8 gains 2 on each side. The drawn thumb keeps its size.
Rect GUISliderHandler::ThumbHitRect() const
{
    Rect r = ThumbRect();
    if (r.width < 12.0f)
    {
        r.x -= (12.0f - r.width) / 2.0f;
        r.width = 12.0f;
    }
    if (r.height < 12.0f)
    {
        r.y -= (12.0f - r.height) / 2.0f;
        r.height = 12.0f;
    }
    return r;
}

float GUISliderHandler::ThumbEndOffset() const
{
    const Rect r = ThumbRect();
    return horiz ? r.x + r.width - position.x : r.y + r.height - position.y;
}

// Converts the pointer into a value for a press in the trough, taking off half the thumb's pixels
// before dividing and half of size after. The result is not clamped; Handle does that for the
// value it returns.
float GUISliderHandler::ValueAtMouse() const
{
    const Rect r = ThumbRect();
    const float half = (horiz ? r.width : r.height) * 0.5f;
    return (MouseOffset() - half) / PixelsPerValue() + start - size * 0.5f;
}

bool GUISliderHandler::PageStepsEnabled() const
{
    return size != 0.0f && GUI::get_usePageScrollbars();
}

// Compares with the leading edge alone, so a pointer on the thumb can also give 1. Handle tests
// for a hit on the thumb before it asks for the side.
int32_t GUISliderHandler::MouseSideOfThumb() const
{
    const Vector2 m = Current()->get_mousePosition();
    const Rect r = ThumbRect();
    return (horiz ? m.x > r.x : m.y > r.y) ? 1 : -1;
}

// Moves by 90% of the visible size so that some content stays in view. With size 20, a value of 50
// goes to 68 past the thumb or 32 before it, and a reversed range swaps the two.
float GUISliderHandler::PageStepValue() const
{
    const float step = (start > end ? -1.0f : 1.0f) * size * 0.9f;
    return MouseOffset() > ThumbEndOffset() ? ClampValue(currentValue + step) : ClampValue(currentValue - step);
}

GUISliderState* GUISliderHandler::DragState() const
{
    return GUIUtility::GetState<GUISliderState>(id);
}

// Records pointer and value together as the anchor from which PointerDrag computes every later
// position.
void GUISliderHandler::BeginDrag(float v) const
{
    GUISliderState* s = DragState();
    s->dragStartPos = MouseOffset();
    s->dragStartValue = v;
    s->isDragging = true;
}

// Handles one event and returns the new value, or currentValue when nothing changes. A press
// starts either a drag or page scrolling, and Paint both draws the slider and repeats the page
// steps.
float GUISliderHandler::Handle()
{
    if (slider == nullptr || thumb == nullptr)
        return currentValue;
    const int64_t kFirst = kFirstRepeatTicks;
    switch (Current()->GetTypeForControl(id))
    {
    case EventType::PointerDown:
    {
        if (!ContainsPointer(position) || IsEmpty())
            return currentValue;
        // Clears the side left by an earlier page scroll. Otherwise Paint would release hotControl
        // as soon as the pointer was over the thumb, and so end a drag.
        GUI::set_scrollTroughSide(0);
        GUIUtility::set_hotControl(id);
        Consume();
        if (ThumbHitRect().Contains(Current()->get_mousePosition()))
        {
            BeginDrag(ClampedValue());
            return currentValue;
        }
        GUI::set_changed(true);
        // Page mode steps at once, then sets the delay and the side that Paint checks before it
        // repeats. Dragging is turned off so that moving the pointer does not also drag the thumb.
        if (PageStepsEnabled())
        {
            DragState()->isDragging = false;
            GUI::set_nextScrollStepTime(GUIClock::now() + kFirst);
            GUI::set_scrollTroughSide(MouseSideOfThumb());
            return PageStepValue();
        }
        const float v = ValueAtMouse();
        // The drag starts from the unclamped value, while the caller receives the clamped one.
        BeginDrag(v);
        return ClampValue(v);
    }
    case EventType::PointerDrag:
    {
        if (GUIUtility::get_hotControl() != id)
            return currentValue;
        GUISliderState* s = DragState();
        if (!s->isDragging)
            return currentValue;
        GUI::set_changed(true);
        Consume();
        // Computed from the anchor rather than from the last event, so rounding does not build up.
        // From value 30 at offset 60, a pointer at 80 with 2 pixels per unit gives 40.
        return ClampValue(s->dragStartValue + (MouseOffset() - s->dragStartPos) / PixelsPerValue());
    }
    case EventType::PointerUp:
        if (GUIUtility::get_hotControl() == id)
        {
            Consume();
            GUIUtility::set_hotControl(0);
        }
        return currentValue;
    case EventType::Paint:
    {
        slider->Draw(position, GUIContent::none(), id);
        if (!IsEmpty())
            thumb->Draw(ThumbRect(), GUIContent::none(), id);
        if (GUIUtility::get_hotControl() != id || !ContainsPointer(position) || IsEmpty())
            return currentValue;
        // The thumb has reached the pointer. A page scroll ends here by giving up hotControl; a
        // drag has side 0 and keeps it.
        if (ThumbRect().Contains(Current()->get_mousePosition()))
        {
            if (GUI::get_scrollTroughSide() != 0)
                GUIUtility::set_hotControl(0);
            return currentValue;
        }
        GUI::InternalRepaintEditorWindow();
        // Waits for the repeat time and requires the pointer to be on the side where the press
        // began. Without the side check, a thumb that stepped past the pointer would jump back and
        // forth.
        if (GUIClock::now() < GUI::get_nextScrollStepTime() || MouseSideOfThumb() != GUI::get_scrollTroughSide())
            return currentValue;
        GUI::set_nextScrollStepTime(GUIClock::now() + kRepeatTicks);
        if (PageStepsEnabled())
        {
            DragState()->isDragging = false;
            GUI::set_changed(true);
            return PageStepValue();
        }
        return ClampedValue();
    }
    default:
        return currentValue;
    }
}
} // namespace VeltoEngine

AMBREL_CLASSES(VeltoEngineGUIControls)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    const char* kAsm = "VeltoEngine.dll";
    using LabelText = void (*)(Rect, String*, GUIStyle*);
    using LabelContent = void (*)(Rect, GUIContent*, GUIStyle*);
    using ButtonText = bool (*)(Rect, String*);
    using ButtonContent = bool (*)(Rect, GUIContent*, GUIStyle*);
    // Managed code sees the fields, the constructor and Handle. The other methods are helpers
    // called from C++ and are not registered.
    DefineValueType<GUISliderHandler>(kAsm, "VeltoEngine", "GUISliderHandler")
        .Field("position", &GUISliderHandler::position)
        .Field("currentValue", &GUISliderHandler::currentValue)
        .Field("size", &GUISliderHandler::size)
        .Field("start", &GUISliderHandler::start)
        .Field("end", &GUISliderHandler::end)
        .Field("slider", &GUISliderHandler::slider)
        .Field("thumb", &GUISliderHandler::thumb)
        .Field("horiz", &GUISliderHandler::horiz)
        .Field("id", &GUISliderHandler::id)
        .Method<&GUISliderHandler::Ctor>(".ctor")
        .Method<&GUISliderHandler::Handle>("Handle");
    // A delegate type nested in GUI. Its Invoke takes one int32 and returns nothing, which must
    // agree with the single id argument that CallWindowDelegate packs.
    DefineClass<GUIWindowFunction>(kAsm, "VeltoEngine", "WindowFunction")
        .NestedIn("VeltoEngine", "GUI")
        .Parent("System", "MulticastDelegate")
        .Flags(kTypePublic | kTypeSealed)
        .RawMethod("Invoke", TypeRefOf<void>(), {TypeRefOf<int32_t>()}, &ambrel::InvokeDelegateInvoker,
                   kMethodPublic | kMethodVirtual);
    // Some managed names differ from the C++ ones: s_ScrollerControl is registered as
    // s_ScrollControlId and ScrollerStepButton as ScrollerRepeatButton. Renaming the C++ side must
    // leave these strings alone, because lookups by name use them.
    DefineClass(kAsm, "VeltoEngine", "GUI", sizeof(ambrel::Object))
        .StaticField("s_ScrollStepSize", &GUI::s_ScrollStepSize, kFieldPrivate | kFieldStatic)
        .StaticField("s_ScrollControlId", &GUI::s_ScrollerControl, kFieldPrivate | kFieldStatic)
        .StaticField("s_Skin", &GUI::s_Skin, kFieldPrivate | kFieldStatic)
        .StaticField("s_ScrollViewStates", &GUI::s_ScrollViewStates, kFieldPrivate | kFieldStatic)
        .Method<&GUI::get_skin>("get_skin")
        .Method<&GUI::set_skin>("set_skin")
        .Method<&GUI::set_contentColor>("set_contentColor")
        .Method<&GUI::set_changed>("set_changed")
        .Method<&GUI::get_usePageScrollbars>("get_usePageScrollbars")
        .Method<&GUI::InternalRepaintEditorWindow>("InternalRepaintEditorWindow", kMethodPrivate | kMethodStatic)
        .Method<static_cast<LabelText>(&GUI::Label)>("Label")
        .Method<static_cast<LabelContent>(&GUI::Label)>("Label")
        .Method<static_cast<ButtonText>(&GUI::Button)>("Button")
        .Method<static_cast<ButtonContent>(&GUI::Button)>("Button")
        .Method<&GUI::Box>("Box")
        .Method<&GUI::RepeatButton>("RepeatButton")
        .Method<&GUI::Slider>("Slider")
        .Method<&GUI::HorizontalScrollbar>("HorizontalScrollbar")
        .Method<&GUI::VerticalScrollbar>("VerticalScrollbar")
        .Method<&GUI::Scroller>("Scroller", kMethodPrivate | kMethodStatic)
        .Method<&GUI::ScrollerStepButton>("ScrollerRepeatButton", kMethodPrivate | kMethodStatic)
        .Method<&GUI::BeginGroup>("BeginGroup")
        .Method<&GUI::EndGroup>("EndGroup")
        .Method<&GUI::BeginScrollView>("BeginScrollView")
        .Method<&GUI::EndScrollView>("EndScrollView")
        .Method<&GUI::Window>("Window")
        .Method<&GUI::CallWindowDelegate>("CallWindowDelegate", kMethodPrivate | kMethodStatic)
        .Method<&GUI::get_nextScrollStepTime>("get_nextScrollStepTime", kMethodPublic | kMethodStatic)
        .Method<&GUI::set_nextScrollStepTime>("set_nextScrollStepTime", kMethodPublic | kMethodStatic)
        .Method<&GUI::get_scrollTroughSide>("get_scrollTroughSide", kMethodPublic | kMethodStatic)
        .Method<&GUI::set_scrollTroughSide>("set_scrollTroughSide", kMethodPublic | kMethodStatic);
}
