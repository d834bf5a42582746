// The immediate-mode GUI's internal calls: the event record, the GUI state
// and control IDs, the clip stack, styles, their states and offsets, the
// native label and button, and the windows. Managed handles keep their
// native record in their first field (+16).
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyleDrawing.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "core/log/LogAssert.h"
#include "Runtime/objects/GUIEventManager.h"
#include "Runtime/objects/PlayerServices.h"

#include <cstring>

namespace
{
// Connects the managed immediate-mode GUI classes to their native records and to the one GUI
// state. Init calls allocate a record and store it in the wrapper, accessors fetch it through
// RequireNative, and Cleanup calls clear the field before giving the record up. Drawing, measuring
// and control calls take a raw style pointer instead, check it, convert the managed content into a
// shared temporary and pass both on with the GUI state. Because that temporary is reused by each
// conversion, its contents must be consumed or copied before the next one.
template <class T> T* NativePtr(ScriptingObjectPtr self)
{
    return self != nullptr ? *reinterpret_cast<T**>(reinterpret_cast<char*>(self) + 16) : nullptr;
}

// Raises the same exception for a null wrapper and for one whose record was never set or has been
// cleaned up, so accessors need no checks of their own.
template <class T> T* RequireNative(ScriptingObjectPtr self)
{
    T* native = NativePtr<T>(self);
    if (native == nullptr)
        RaiseNullException("GetRef");
    return native;
}

// A style pointer handed in by managed code: checked before use.
GUIStyle* CheckedStyle(void* style)
{
    // Managed code passes the native pointer itself here, not a wrapper, so there is no field to
    // read. The check catches null but cannot tell a pointer to a freed style from a live one.
    if (style == nullptr)
        RaiseNullException("GetRef");
    return static_cast<GUIStyle*>(style);
}

// ---------------------------------------------------------------- content
struct ManagedContent
{
    // Stands for the managed object header, two pointers or 16 bytes on a 64-bit platform. That
    // puts text at 16, image at 24 and tooltip at 32; the order must follow the managed GUIContent
    // class.
    void* header[2];
    ScriptingStringPtr text;
    ScriptingObjectPtr image;
    ScriptingStringPtr tooltip;
};

UTF16Buffer ToUTF16(ScriptingStringPtr s)
{
    // A null managed string counts as empty text, so content with just an image needs no special
    // case.
    if (s == nullptr)
        return UTF16Buffer();
    // The UTF-8 temporary lives until the end of this statement, long enough for the conversion.
    // It is read through c_str, so the text ends at the first zero character.
    return UTF16Buffer(ScriptingStringToUTF8(s).c_str());
}

GUIContentData& ConvertContent(ScriptingObjectPtr content)
{
    // One record for all callers, which saves building a new one per control. The returned
    // reference changes with the next call, so two contents can't be held at once without a copy,
    // and two threads must not convert at the same time.
    static GUIContentData temporary;
    if (content == nullptr)
    {
        WarningString("GUIContent is null. Use GUIContent.none.");
        // The whole record is reset, or the control would show the text and image of the one
        // converted before it.
        temporary = GUIContentData();
        return temporary;
    }
    const ManagedContent& c = *reinterpret_cast<const ManagedContent*>(content);
    temporary.text = ToUTF16(c.text);
    temporary.tooltip = ToUTF16(c.tooltip);
    // Reset first, because the shared record still holds the previous content's image.
    temporary.image = 0;
    if (c.image != nullptr)
    {
        const int32_t id = GetInstanceIDOfScriptingObject(c.image);
        // The image is kept only if its ID still leads to an object. A destroyed texture leaves 0,
        // and the content is drawn as if it had no image.
        if (id != 0 && InstanceIDToObject(id) != nullptr)
            temporary.image = id;
    }
    return temporary;
}

// ---------------------------------------------------------------- Event
EventData* EventRecord(ScriptingObjectPtr self)
{
    return RequireNative<EventData>(self);
}

void Event_Init(ScriptingObjectPtr self)
{
    // The wrapper owns the new record until Event_Cleanup takes it back.
    SetNativePtrOfScriptingObject(self, new EventData());
}

// Also run from the finalizer thread. A record the GUI state still uses as
// its current event is handed to the state instead of freed.
void Event_Cleanup(ScriptingObjectPtr self)
{
    // Uses the lookup that does not raise, since a wrapper with no record is a normal case here.
    EventData* record = NativePtr<EventData>(self);
    if (record == nullptr)
        return;
    // Cleared before the record is given up, so a second Cleanup returns early and can't free it
    // twice.
    SetNativePtrOfScriptingObject(self, nullptr);
    // The state may not exist, and then the record is simply deleted. If AdoptEvent answers true,
    // the state has taken over the record and it must not be deleted here.
    if (GUIState* gui = GetGUIStatePtr())
        if (gui->AdoptEvent(record))
            return;
    delete record;
}

void Event_InitCopy(ScriptingObjectPtr self, ScriptingObjectPtr other)
{
    // Fetched before the new record is allocated, so a null source raises without leaving anything
    // behind.
    EventData* source = EventRecord(other);
    SetNativePtrOfScriptingObject(self, new EventData(*source));
}

void Event_InitPtr(ScriptingObjectPtr self, void* pointer)
{
    // Stores the pointer as it is, without a copy. From here on Event_Cleanup treats the record
    // just like one made by Event_Init.
    SetNativePtrOfScriptingObject(self, pointer);
}

int32_t Event_get_rawType(ScriptingObjectPtr self)
{
    // The type as stored in the record, without the filters that Event_get_type and
    // Event_GetTypeForControl apply.
    return EventRecord(self)->GetType();
}

// The filters read the GUI state's flags for the record it shows.
int32_t Event_get_type(ScriptingObjectPtr self)
{
    return GetFilteredEventType(GetGUIState(), EventRecord(self)->GetType());
}

void Event_set_type(ScriptingObjectPtr self, int32_t type)
{
    EventRecord(self)->SetType(type);
}

int32_t Event_GetTypeForControl(ScriptingObjectPtr self, int32_t id)
{
    // The answer depends on the control asking: the same event may read differently for two IDs.
    return GetEventTypeForControl(GetGUIState(), EventRecord(self)->GetType(), id);
}

void Event_SetMousePosition(ScriptingObjectPtr self, Vector2f* value)
{
    // The record is fetched once, so a null event raises before either coordinate is written.
    EventData* e = EventRecord(self);
    e->mousePositionX = value->x;
    e->mousePositionY = value->y;
}

void Event_GetMousePosition(ScriptingObjectPtr self, Vector2f* out)
{
    EventData* e = EventRecord(self);
    *out = Vector2f(e->mousePositionX, e->mousePositionY);
}

void Event_SetMouseDelta(ScriptingObjectPtr self, Vector2f* value)
{
    EventData* e = EventRecord(self);
    e->deltaX = value->x;
    e->deltaY = value->y;
}

void Event_GetMouseDelta(ScriptingObjectPtr self, Vector2f* out)
{
    EventData* e = EventRecord(self);
    *out = Vector2f(e->deltaX, e->deltaY);
}

// This and the accessors that follow read or write one field of the record directly. A null event
// raises, and the values are not checked against any range.
int32_t Event_get_button(ScriptingObjectPtr self)
{
    return EventRecord(self)->button;
}
void Event_set_button(ScriptingObjectPtr self, int32_t v)
{
    EventRecord(self)->button = v;
}
int32_t Event_get_modifiers(ScriptingObjectPtr self)
{
    return EventRecord(self)->modifiers;
}
void Event_set_modifiers(ScriptingObjectPtr self, int32_t v)
{
    EventRecord(self)->modifiers = v;
}
float Event_get_pressure(ScriptingObjectPtr self)
{
    return EventRecord(self)->pressure;
}
void Event_set_pressure(ScriptingObjectPtr self, float v)
{
    EventRecord(self)->pressure = v;
}
int32_t Event_get_clickCount(ScriptingObjectPtr self)
{
    return EventRecord(self)->clickCount;
}
void Event_set_clickCount(ScriptingObjectPtr self, int32_t v)
{
    EventRecord(self)->clickCount = v;
}
char16_t Event_get_character(ScriptingObjectPtr self)
{
    return static_cast<char16_t>(EventRecord(self)->character);
}
void Event_set_character(ScriptingObjectPtr self, char16_t v)
{
    // Held as one 16-bit UTF-16 unit, the same width as a managed char, so nothing is lost.
    EventRecord(self)->character = static_cast<uint16_t>(v);
}
int32_t Event_get_keyCode(ScriptingObjectPtr self)
{
    return EventRecord(self)->keyCode;
}
void Event_set_keyCode(ScriptingObjectPtr self, int32_t v)
{
    // Narrowed to 16 bits: 300 stays 300, but 65537 would be stored as 1 and -1 as 65535.
    EventRecord(self)->keyCode = static_cast<uint16_t>(v);
}
ScriptingStringPtr Event_get_commandName(ScriptingObjectPtr self)
{
    // Builds a new managed string on each call, so reading it in a loop allocates each time.
    return NewScriptingString(EventRecord(self)->commandName.c_str());
}
void Event_set_commandName(ScriptingObjectPtr self, ICallString)
{
    EventRecord(self);
}

void Event_Internal_SetNativeEvent(void* pointer)
{
    // The pointer is passed on without a check, null included; it is not a wrapper, so its field
    // is not read.
    GetGUIState().SetNativeEvent(static_cast<EventData*>(pointer));
}

void Event_Use(ScriptingObjectPtr self)
{
    // Using an event means overwriting its type. The former type is not kept here, so code that
    // needs it has to read it first.
    EventRecord(self)->SetType(kGUIEventUsed);
}

ScriptingBool Event_PopEvent(ScriptingObjectPtr target)
{
    // The caller supplies an initialised Event, and the queue writes into its record instead of
    // creating a new one. The result tells whether there was an event to take.
    EventData* record = EventRecord(target);
    return GetGUIEventManager().PopEvent(*record) ? 1 : 0;
}

int32_t Event_GetEventCount()
{
    return static_cast<int32_t>(GetGUIEventManager().GetEventCount());
}

// ---------------------------------------------------------------- GUIUtility, GUI state
int32_t GUIUtility_GetControlID(int32_t hint, int32_t focus)
{
    // Without a rectangle; the variant below passes the control's rectangle along to the same
    // function.
    return GetGUIState().GetControlID(hint, focus, nullptr);
}

int32_t GUIUtility_GetNextControlID2(int32_t hint, int32_t focus, Rectf* rect)
{
    return GetGUIState().GetControlID(hint, focus, rect);
}

int32_t GUIUtility_GetHotControl()
{
    // The hot control sits in the shared part of the state, one pointer further than the depth or
    // the pixel scale, so a write through any state that points to the same part is seen by the
    // others.
    return GetGUIState().shared->hotControl;
}

void GUIUtility_SetHotControl(int32_t id)
{
    GetGUIState().shared->hotControl = id;
}

int32_t GUIUtility_GetGUIDepth()
{
    return GetGUIState().guiDepth;
}

float GUIUtility_GetPixelsPerPoint()
{
    return GetGUIState().pixelsPerPoint;
}

void GUIUtility_set_mouseUsed(ScriptingBool used)
{
    // Normalised to 0 or 1, since managed code may pass any non-zero byte for true.
    GetGUIState().mouseUsed = used != 0 ? 1 : 0;
}

// The parameter is ignored: whichever skin number is asked for, the same built-in skin is
// returned.
ScriptingObjectPtr GUIUtility_GetDefaultSkin(int32_t)
{
    // Keeps the ID and not a pointer. If the skin is unloaded, the lookup below gives null and it
    // is loaded again, where a stored pointer would be left dangling.
    static InstanceID cached = 0;
    MonoBehaviour* skin = dynamic_instanceid_cast<MonoBehaviour>(InstanceIDToObject(cached));
    if (skin == nullptr)
    {
        // The skin's script first: the skin's load must not have to load it.
        GetBuiltinResource(kClassMonoScript, "GUISkin");
        skin = dynamic_instanceid_cast<MonoBehaviour>(
            GetBuiltinResource(kClassMonoBehaviour, "GameSkin/GameSkin.guiskin"));
        // A failed load stores 0, so the next call tries again instead of remembering the failure.
        cached = skin != nullptr ? skin->GetInstanceID() : 0;
    }
    // Null when the skin could not be loaded; managed code has to expect that.
    return skin != nullptr ? skin->GetScriptingObject() : nullptr;
}

void GUIUtility_ExitGUI() {}

void GUI_set_contentColor(ColorRGBA* color)
{
    GetGUIState().contentColor = *color;
}

void GUI_set_changed(ScriptingBool changed)
{
    GetGUIState().changed = changed != 0;
}

ScriptingBool GUI_get_usePageScrollbars()
{
    return 1;
}

void GUI_InternalRepaintEditorWindow() {}

// ---------------------------------------------------------------- GUIClip
void GUIClip_Push(Rectf* rect, Vector2f* scroll, Vector2f* render, ScriptingBool reset)
{
    // The three values are read through their pointers at once, so none of the pointers may be
    // null. Each push needs a matching GUIClip_Pop, or later controls stay clipped to this
    // rectangle.
    GUIClipPush(GetGUIState(), *rect, *scroll, *render, reset != 0);
}

void GUIClip_Pop()
{
    GUIClipPop(GetGUIState());
}

// ---------------------------------------------------------------- GUIStyle
void GUIStyle_Init(ScriptingObjectPtr self)
{
    // Freed by GUIStyle_Cleanup, which clears the field first.
    SetNativePtrOfScriptingObject(self, NewFinalizedNative<GUIStyle>());
}

void GUIStyle_Cleanup(ScriptingObjectPtr self)
{
    // A wrapper without a record is skipped, so running Cleanup twice, or after a failed Init,
    // does no harm.
    if (GUIStyle* style = NativePtr<GUIStyle>(self))
    {
        SetNativePtrOfScriptingObject(self, nullptr);
        delete style;
    }
}

ScriptingStringPtr GUIStyle_get_name(ScriptingObjectPtr self)
{
    return NewScriptingString(RequireNative<GUIStyle>(self)->m_Name.c_str());
}

void GUIStyle_set_name(ScriptingObjectPtr self, ICallString name)
{
    // A null name is stored as the empty string, so get_name still has text to return.
    RequireNative<GUIStyle>(self)->m_Name = name.IsNull() ? EngineString() : name.ToUTF8();
}

void* GUIStyle_GetStyleStatePtr(ScriptingObjectPtr self, int32_t index)
{
    // The wrapper is checked before the index, so a null style reports null even when the index is
    // wrong as well.
    GUIStyle* style = RequireNative<GUIStyle>(self);
    // The bounds are tested with the constant, but the message spells them out, so the text has to
    // change if the count does.
    if (index < 0 || index >= kGUIStyleStateCount)
        RaiseIndexOutOfRangeException("GUIStyle state index %d is outside 0-7", index);
    // Points into the style itself, not at a copy: a write through it changes the style. It is
    // valid just as long as the style lives and must not be freed on its own.
    return &style->m_States[index];
}

void* GUIStyle_GetRectOffsetPtr(ScriptingObjectPtr self, int32_t index)
{
    GUIStyle* style = RequireNative<GUIStyle>(self);
    // Index 0 passes, while -1 or kGUIStyleOffsetCount itself raises before an address is formed.
    if (index < 0 || index >= kGUIStyleOffsetCount)
        RaiseIndexOutOfRangeException("GUIStyle offset index %d is outside 0-3", index);
    // Like the state pointer above, this borrows a part of the style and ends with it.
    return &style->m_Offsets[index];
}

void GUIStyle_AssignRectOffset(ScriptingObjectPtr self, int32_t index, void* offset)
{
    GUIStyle* style = RequireNative<GUIStyle>(self);
    if (index < 0 || index >= kGUIStyleOffsetCount)
        RaiseIndexOutOfRangeException("GUIStyle offset index %d is outside 0-3", index);
    // Checked before the assignment, so a raise leaves the style's offset as it was.
    if (offset == nullptr)
        RaiseNullException("GetRef");
    // Copies the values. The source offset may be changed or freed afterwards without touching the
    // style.
    style->m_Offsets[index] = *static_cast<RectOffset*>(offset);
}

// The style accessors from here on access the field directly; they raise on a missing record but
// accept any value.
int32_t GUIStyle_get_imagePosition(ScriptingObjectPtr self)
{
    return RequireNative<GUIStyle>(self)->m_ImagePosition;
}
void GUIStyle_set_alignment(ScriptingObjectPtr self, int32_t v)
{
    RequireNative<GUIStyle>(self)->m_Alignment = v;
}
ScriptingBool GUIStyle_get_wordWrap(ScriptingObjectPtr self)
{
    return RequireNative<GUIStyle>(self)->m_WordWrap ? 1 : 0;
}
void GUIStyle_set_wordWrap(ScriptingObjectPtr self, ScriptingBool v)
{
    RequireNative<GUIStyle>(self)->m_WordWrap = v != 0;
}
float GUIStyle_get_fixedWidth(ScriptingObjectPtr self)
{
    return RequireNative<GUIStyle>(self)->m_FixedWidth;
}
float GUIStyle_get_fixedHeight(ScriptingObjectPtr self)
{
    return RequireNative<GUIStyle>(self)->m_FixedHeight;
}
void GUIStyle_set_fixedHeight(ScriptingObjectPtr self, float v)
{
    RequireNative<GUIStyle>(self)->m_FixedHeight = v;
}
ScriptingBool GUIStyle_get_stretchWidth(ScriptingObjectPtr self)
{
    return RequireNative<GUIStyle>(self)->m_StretchWidth ? 1 : 0;
}
void GUIStyle_set_stretchWidth(ScriptingObjectPtr self, ScriptingBool v)
{
    RequireNative<GUIStyle>(self)->m_StretchWidth = v != 0;
}
ScriptingBool GUIStyle_get_stretchHeight(ScriptingObjectPtr self)
{
    return RequireNative<GUIStyle>(self)->m_StretchHeight ? 1 : 0;
}
void GUIStyle_set_stretchHeight(ScriptingObjectPtr self, ScriptingBool v)
{
    RequireNative<GUIStyle>(self)->m_StretchHeight = v != 0;
}
void GUIStyle_set_fontSize(ScriptingObjectPtr self, int32_t v)
{
    RequireNative<GUIStyle>(self)->m_FontSize = v;
}
void GUIStyle_set_fontStyle(ScriptingObjectPtr self, int32_t v)
{
    RequireNative<GUIStyle>(self)->m_FontStyle = v;
}

// Mirrors the struct managed code passes by address, so field order and sizes must match on both
// sides. The flags are 32-bit integers, not bools.
struct DrawArguments
{
    void* style;
    Rectf rect;
    int32_t hover, active, on, focus;
};

void GUIStyle_Internal_Draw(ScriptingObjectPtr content, DrawArguments* args)
{
    // Checked before the content is converted, so a null style raises without touching the shared
    // temporary.
    const GUIStyle* style = CheckedStyle(args->style);
    // A reference to the shared temporary; it is used up by the draw call below, before another
    // conversion can replace it.
    const GUIContentData& data = ConvertContent(content);
    DrawGUIStyle(GetGUIState(), *style, args->rect, data, args->hover != 0, args->active != 0, args->on != 0,
                 args->focus != 0);
}

void GUIStyle_Internal_Draw2(void* style, Rectf* rect, ScriptingObjectPtr content, int32_t id, ScriptingBool on)
{
    const GUIStyle* s = CheckedStyle(style);
    // Here the caller gives a control ID in place of the hover, active and focus flags that
    // Internal_Draw takes.
    DrawGUIStyleForControl(GetGUIState(), *s, *rect, ConvertContent(content), id, on != 0);
}

void GUIStyle_SetDefaultFont(ScriptingObjectPtr font)
{
    // A null font is passed on as ID 0.
    SetGUIStyleDefaultFont(font != nullptr ? GetInstanceIDOfScriptingObject(font) : 0);
}

void GUIStyle_Internal_CalcSize(void* style, ScriptingObjectPtr content, Vector2f* out)
{
    // A null style raises before the result is written, so the caller's output keeps its old
    // value.
    const GUIStyle* s = CheckedStyle(style);
    *out = CalcGUIStyleSize(GetGUIState(), *s, ConvertContent(content));
}

float GUIStyle_Internal_CalcHeight(void* style, ScriptingObjectPtr content, float width)
{
    const GUIStyle* s = CheckedStyle(style);
    // The width is an input here: the height is measured for content laid out in that width.
    return CalcGUIStyleHeight(GetGUIState(), *s, ConvertContent(content), width);
}

void GUIStyle_Internal_CalcMinMaxWidth(void* style, ScriptingObjectPtr content, float* minWidth, float* maxWidth)
{
    const GUIStyle* s = CheckedStyle(style);
    // Both results are written by the callee through references, so neither output pointer may be
    // null.
    CalcGUIStyleMinMaxWidth(GetGUIState(), *s, ConvertContent(content), *minWidth, *maxWidth);
}

// ---------------------------------------------------------------- GUIStyleState
void GUIStyleState_Init(ScriptingObjectPtr self)
{
    // Separately allocated and owned by its wrapper, unlike the states GetStyleStatePtr returns,
    // which are part of a style.
    SetNativePtrOfScriptingObject(self, new GUIStyleState());
}

void GUIStyleState_Cleanup(ScriptingObjectPtr self)
{
    if (GUIStyleState* state = NativePtr<GUIStyleState>(self))
    {
        // Cleared first, so the wrapper never holds a pointer to a deleted state.
        SetNativePtrOfScriptingObject(self, nullptr);
        delete state;
    }
}

void GUIStyleState_SetBackgroundInternal(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    // The state keeps the texture's ID, not a pointer. A null texture stores 0, which clears the
    // background.
    RequireNative<GUIStyleState>(self)->background.SetInstanceID(
        texture != nullptr ? GetInstanceIDOfScriptingObject(texture) : 0);
}

ScriptingObjectPtr GUIStyleState_GetBackgroundInternal(ScriptingObjectPtr self)
{
    // The texture is looked up by its ID at each call, so the state holds no pointer that could
    // outlive it.
    return InstanceIDToScriptingObject(RequireNative<GUIStyleState>(self)->background.GetInstanceID());
}

void GUIStyleState_set_textColor(ScriptingObjectPtr self, ColorRGBA* color)
{
    RequireNative<GUIStyleState>(self)->textColor = *color;
}

// ---------------------------------------------------------------- RectOffset
void RectOffset_Init(ScriptingObjectPtr self)
{
    // Its counterpart is RectOffset_Cleanup; the offsets that GetRectOffsetPtr hands out belong to
    // their style instead.
    SetNativePtrOfScriptingObject(self, NewFinalizedNative<RectOffset>());
}

void RectOffset_Cleanup(ScriptingObjectPtr self)
{
    if (RectOffset* offset = NativePtr<RectOffset>(self))
    {
        // Clearing before the delete makes a repeated Cleanup find null and skip the block.
        SetNativePtrOfScriptingObject(self, nullptr);
        delete offset;
    }
}

// Makes one getter and one setter per side. RECT_OFFSET_ACCESSORS(left, m_Left) yields
// RectOffset_get_left and RectOffset_set_left, both working on m_Left, and the call table refers
// to those pasted names. Searching for a full name finds just the table row.
#define RECT_OFFSET_ACCESSORS(field, member)                                                                           \
    int32_t RectOffset_get_##field(ScriptingObjectPtr self) { return RequireNative<RectOffset>(self)->member; }       \
    void RectOffset_set_##field(ScriptingObjectPtr self, int32_t v) { RequireNative<RectOffset>(self)->member = v; }
RECT_OFFSET_ACCESSORS(left, m_Left)
RECT_OFFSET_ACCESSORS(right, m_Right)
RECT_OFFSET_ACCESSORS(top, m_Top)
RECT_OFFSET_ACCESSORS(bottom, m_Bottom)
#undef RECT_OFFSET_ACCESSORS

int32_t RectOffset_get_horizontal(ScriptingObjectPtr self)
{
    // Computed by the native type from the current fields, so there is no matching setter here.
    return RequireNative<RectOffset>(self)->GetHorizontal();
}

int32_t RectOffset_get_vertical(ScriptingObjectPtr self)
{
    return RequireNative<RectOffset>(self)->GetVertical();
}

// ---------------------------------------------------------------- controls and windows
void GUI_DoLabel(Rectf* rect, ScriptingObjectPtr content, void* style)
{
    const GUIStyle* s = CheckedStyle(style);
    // The style is checked in the line before, so a null one raises before the label is processed
    // or the shared content is changed.
    DoGUILabel(GetGUIState(), *rect, ConvertContent(content), *s);
}

ScriptingBool GUI_DoButton(Rectf* rect, ScriptingObjectPtr content, void* style)
{
    const GUIStyle* s = CheckedStyle(style);
    // The native answer becomes 1 or 0, the form managed code reads as a bool.
    return DoGUIButton(GetGUIState(), *rect, ConvertContent(content), *s) ? 1 : 0;
}

Rectf GUI_DoWindow(int32_t id, Rectf* rect, ScriptingObjectPtr function, ScriptingObjectPtr title,
                   ScriptingObjectPtr style, ScriptingObjectPtr skin, ScriptingBool layoutFlag)
{
    // Copied, where the label and button pass the shared temporary directly. The title thus stays
    // the same even if other content is converted while the window call is running.
    const GUIContentData data = ConvertContent(title);
    // The function, style and skin stay managed objects here; the style is a wrapper, not the raw
    // pointer that label and button take, so CheckedStyle does not apply.
    return DoGUIWindow(GetGUIState(), id, *rect, function, data, style, skin, layoutFlag != 0);
}

Rectf GUILayoutUtility_GetWindowRect(int32_t id)
{
    return GetGUIWindowRect(GetGUIState(), id);
}

void GUILayoutUtility_MoveWindow(int32_t id, Rectf* rect)
{
    // Takes the same window ID as DoWindow and GetWindowRect. The rectangle is read through the
    // pointer, which must not be null.
    MoveGUIWindow(GetGUIState(), id, *rect);
}
} // namespace

// Has to run before the first managed GUI call, since that is when the names below are needed.
void RegisterIMGUIBindings()
{
    // The string is the managed name and may differ from the function's:
    // "INTERNAL_CALL_Internal_SetMousePosition" leads to Event_SetMousePosition. Rename the
    // managed side and the string together; the compiler can't notice a mismatch.
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.Event::Init", &Event_Init},
        {"VeltoEngine.Event::Cleanup", &Event_Cleanup},
        {"VeltoEngine.Event::InitCopy", &Event_InitCopy},
        {"VeltoEngine.Event::InitPtr", &Event_InitPtr},
        {"VeltoEngine.Event::get_rawType", &Event_get_rawType},
        {"VeltoEngine.Event::get_type", &Event_get_type},
        {"VeltoEngine.Event::set_type", &Event_set_type},
        {"VeltoEngine.Event::GetTypeForControl", &Event_GetTypeForControl},
        {"VeltoEngine.Event::INTERNAL_CALL_Internal_SetMousePosition", &Event_SetMousePosition},
        {"VeltoEngine.Event::Internal_GetMousePosition", &Event_GetMousePosition},
        {"VeltoEngine.Event::INTERNAL_CALL_Internal_SetMouseDelta", &Event_SetMouseDelta},
        {"VeltoEngine.Event::Internal_GetMouseDelta", &Event_GetMouseDelta},
        {"VeltoEngine.Event::get_button", &Event_get_button},
        {"VeltoEngine.Event::set_button", &Event_set_button},
        {"VeltoEngine.Event::get_modifiers", &Event_get_modifiers},
        {"VeltoEngine.Event::set_modifiers", &Event_set_modifiers},
        {"VeltoEngine.Event::get_pressure", &Event_get_pressure},
        {"VeltoEngine.Event::set_pressure", &Event_set_pressure},
        {"VeltoEngine.Event::get_clickCount", &Event_get_clickCount},
        {"VeltoEngine.Event::set_clickCount", &Event_set_clickCount},
        {"VeltoEngine.Event::get_character", &Event_get_character},
        {"VeltoEngine.Event::set_character", &Event_set_character},
        {"VeltoEngine.Event::get_keyCode", &Event_get_keyCode},
        {"VeltoEngine.Event::set_keyCode", &Event_set_keyCode},
        {"VeltoEngine.Event::get_commandName", &Event_get_commandName},
        {"VeltoEngine.Event::set_commandName", &Event_set_commandName},
        {"VeltoEngine.Event::Internal_SetNativeEvent", &Event_Internal_SetNativeEvent},
        {"VeltoEngine.Event::Use", &Event_Use},
        {"VeltoEngine.Event::PopEvent", &Event_PopEvent},
        {"VeltoEngine.Event::GetEventCount", &Event_GetEventCount},
        {"VeltoEngine.GUIUtility::GetControlID", &GUIUtility_GetControlID},
        {"VeltoEngine.GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2", &GUIUtility_GetNextControlID2},
        {"VeltoEngine.GUIUtility::Internal_GetHotControl", &GUIUtility_GetHotControl},
        {"VeltoEngine.GUIUtility::Internal_SetHotControl", &GUIUtility_SetHotControl},
        {"VeltoEngine.GUIUtility::Internal_GetGUIDepth", &GUIUtility_GetGUIDepth},
        {"VeltoEngine.GUIUtility::Internal_GetPixelsPerPoint", &GUIUtility_GetPixelsPerPoint},
        {"VeltoEngine.GUIUtility::set_mouseUsed", &GUIUtility_set_mouseUsed},
        {"VeltoEngine.GUIUtility::Internal_GetDefaultSkin", &GUIUtility_GetDefaultSkin},
        {"VeltoEngine.GUIUtility::Internal_ExitGUI", &GUIUtility_ExitGUI},
        {"VeltoEngine.GUI::INTERNAL_set_contentColor", &GUI_set_contentColor},
        {"VeltoEngine.GUI::set_changed", &GUI_set_changed},
        {"VeltoEngine.GUI::get_usePageScrollbars", &GUI_get_usePageScrollbars},
        {"VeltoEngine.GUI::InternalRepaintEditorWindow", &GUI_InternalRepaintEditorWindow},
        {"VeltoEngine.GUI::INTERNAL_CALL_DoLabel", &GUI_DoLabel},
        {"VeltoEngine.GUI::INTERNAL_CALL_DoButton", &GUI_DoButton},
        {"VeltoEngine.GUI::INTERNAL_CALL_DoWindow", &GUI_DoWindow},
        {"VeltoEngine.GUIClip::INTERNAL_CALL_Push", &GUIClip_Push},
        {"VeltoEngine.GUIClip::Pop", &GUIClip_Pop},
        {"VeltoEngine.GUIStyle::Init", &GUIStyle_Init},
        {"VeltoEngine.GUIStyle::Cleanup", &GUIStyle_Cleanup},
        {"VeltoEngine.GUIStyle::get_name", &GUIStyle_get_name},
        {"VeltoEngine.GUIStyle::set_name", &GUIStyle_set_name},
        {"VeltoEngine.GUIStyle::GetStyleStatePtr", &GUIStyle_GetStyleStatePtr},
        {"VeltoEngine.GUIStyle::GetRectOffsetPtr", &GUIStyle_GetRectOffsetPtr},
        {"VeltoEngine.GUIStyle::AssignRectOffset", &GUIStyle_AssignRectOffset},
        {"VeltoEngine.GUIStyle::get_imagePosition", &GUIStyle_get_imagePosition},
        {"VeltoEngine.GUIStyle::set_alignment", &GUIStyle_set_alignment},
        {"VeltoEngine.GUIStyle::get_wordWrap", &GUIStyle_get_wordWrap},
        {"VeltoEngine.GUIStyle::set_wordWrap", &GUIStyle_set_wordWrap},
        {"VeltoEngine.GUIStyle::get_fixedWidth", &GUIStyle_get_fixedWidth},
        {"VeltoEngine.GUIStyle::get_fixedHeight", &GUIStyle_get_fixedHeight},
        {"VeltoEngine.GUIStyle::set_fixedHeight", &GUIStyle_set_fixedHeight},
        {"VeltoEngine.GUIStyle::get_stretchWidth", &GUIStyle_get_stretchWidth},
        {"VeltoEngine.GUIStyle::set_stretchWidth", &GUIStyle_set_stretchWidth},
        {"VeltoEngine.GUIStyle::get_stretchHeight", &GUIStyle_get_stretchHeight},
        {"VeltoEngine.GUIStyle::set_stretchHeight", &GUIStyle_set_stretchHeight},
        {"VeltoEngine.GUIStyle::set_fontSize", &GUIStyle_set_fontSize},
        {"VeltoEngine.GUIStyle::set_fontStyle", &GUIStyle_set_fontStyle},
        {"VeltoEngine.GUIStyle::Internal_Draw", &GUIStyle_Internal_Draw},
        {"VeltoEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2", &GUIStyle_Internal_Draw2},
        {"VeltoEngine.GUIStyle::SetDefaultFont", &GUIStyle_SetDefaultFont},
        {"VeltoEngine.GUIStyle::Internal_CalcSize", &GUIStyle_Internal_CalcSize},
        {"VeltoEngine.GUIStyle::Internal_CalcHeight", &GUIStyle_Internal_CalcHeight},
        {"VeltoEngine.GUIStyle::Internal_CalcMinMaxWidth", &GUIStyle_Internal_CalcMinMaxWidth},
        {"VeltoEngine.GUIStyleState::Init", &GUIStyleState_Init},
        {"VeltoEngine.GUIStyleState::Cleanup", &GUIStyleState_Cleanup},
        {"VeltoEngine.GUIStyleState::SetBackgroundInternal", &GUIStyleState_SetBackgroundInternal},
        {"VeltoEngine.GUIStyleState::GetBackgroundInternal", &GUIStyleState_GetBackgroundInternal},
        {"VeltoEngine.GUIStyleState::INTERNAL_set_textColor", &GUIStyleState_set_textColor},
        {"VeltoEngine.RectOffset::Init", &RectOffset_Init},
        {"VeltoEngine.RectOffset::Cleanup", &RectOffset_Cleanup},
        {"VeltoEngine.RectOffset::get_left", &RectOffset_get_left},
        {"VeltoEngine.RectOffset::set_left", &RectOffset_set_left},
        {"VeltoEngine.RectOffset::get_right", &RectOffset_get_right},
        {"VeltoEngine.RectOffset::set_right", &RectOffset_set_right},
        {"VeltoEngine.RectOffset::get_top", &RectOffset_get_top},
        {"VeltoEngine.RectOffset::set_top", &RectOffset_set_top},
        {"VeltoEngine.RectOffset::get_bottom", &RectOffset_get_bottom},
        {"VeltoEngine.RectOffset::set_bottom", &RectOffset_set_bottom},
        {"VeltoEngine.RectOffset::get_horizontal", &RectOffset_get_horizontal},
        {"VeltoEngine.RectOffset::get_vertical", &RectOffset_get_vertical},
        {"VeltoEngine.GUILayoutUtility::Internal_GetWindowRect", &GUILayoutUtility_GetWindowRect},
        {"VeltoEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow", &GUILayoutUtility_MoveWindow},
    };
    // The number of rows is taken from the array itself, so it can't fall out of step with the
    // table.
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
