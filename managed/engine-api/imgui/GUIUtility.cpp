// GUIUtility, GUIClip and the per-control state store.
#include "managed/engine-api/imgui/GUIUtility.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/ambrel/New.h"
#include "managed/engine-api/imgui/GUIControls.h"
#include "managed/engine-api/imgui/GUIEvent.h"
#include "managed/engine-api/imgui/GUILayout.h"

#include <unordered_map>

namespace VeltoEngine
{
// Set by BeginGUI and read by GetDefaultSkin, so the default skin follows the mode of the latest
// pass; 0 before the first one.
int32_t GUIUtility::s_SkinMode = 0;
// Remembers the instance between BeginGUI and EndGUI, since EndGUI is not given the ID again.
int32_t GUIUtility::s_OwnerID = 0;

namespace
{
// Control ID to a GC handle of its state object; objects are never removed.
std::unordered_map<int32_t, uint32_t>& StateObjects()
{
    // A function-local static is built on the first call, so the map exists whenever it is asked
    // for, even during static initialization. It stores normal GC handles, which keep the state
    // objects alive although no managed object refers to them.
    static std::unordered_map<int32_t, uint32_t> objects;
    return objects;
}

bool IsExactlyExit(ambrel::Object* e)
{
    // Compares the class itself, so an exception class derived from GUIExitException does not
    // count. Null gives false, which lets the caller pass an innerException without testing it.
    return e != nullptr && e->klass == ambrel::ClassOf<GUIExitException>();
}
} // namespace

void GUIUtility::BeginGUI(int32_t skinMode, int32_t instanceID, int32_t layoutType)
{
    // Mode and owner are stored before anything else, so a default-skin lookup from here on
    // already uses this pass's mode.
    s_SkinMode = skinMode;
    s_OwnerID = instanceID;
    GUI::set_skin(nullptr);
    // A layoutType of 0 means the pass uses no automatic layout, so its cache is neither selected
    // nor begun.
    if (layoutType != 0)
    {
        GUILayoutUtility::SelectCache(instanceID, false);
        GUILayoutUtility::BeginPass(instanceID);
    }
    // Clears the flag so that a change reported in an earlier pass does not show up in this one.
    GUI::set_changed(false);
}

void GUIUtility::EndGUI(int32_t layoutType)
{
    // The destructor makes ExitGUI the last step on each way out of the function, also when an
    // exception unwinds through it. Called directly at the end, it would be skipped in that case.
    struct ExitLast
    {
        ~ExitLast() { GUIUtility::ExitGUI(); }
    } exitLast;
    // Layout is computed in the Measure event alone. The null test has to come before get_type, as
    // there may be no current event.
    if (layoutType != 0 && Event::get_current() != nullptr && Event::get_current()->get_type() == EventType::Measure)
    {
        // 1 runs the ordinary layout and 2 the full-screen one; another non-zero value, say 3,
        // runs neither.
        if (layoutType == 1)
            GUILayoutUtility::RunLayout();
        else if (layoutType == 2)
            GUILayoutUtility::RunFullScreenLayout();
    }
    // Code inside the pass may have selected another cache, so the owner's is selected again
    // whatever the layoutType.
    GUILayoutUtility::SelectCache(s_OwnerID, false);
    GUIContent::ClearStaticCache();
}

// Tells the caller whether the exception was just a request to end the pass. True means it was,
// and ExitGUI has been called; false leaves the pass open and the exception to the caller. One
// level of wrapping is looked through: an exit request inside one wrapper is recognized, inside
// two it is not.
bool GUIUtility::EndGUIFromException(ambrel::Exception* exception)
{
    if (exception == nullptr)
        return false;
    if (!IsExactlyExit(exception) && !IsExactlyExit(exception->innerException))
        return false;
    ExitGUI();
    return true;
}

void GUIUtility::RequireGUIPass()
{
    if (Internal_GetGUIDepth() <= 0)
        ambrel::RaiseArgument("You can only call GUI functions from inside OnGUI.");
}

int32_t GUIUtility::Internal_GetGUIDepth()
{
    // The text names the engine function and the function type says how to call it. The compiler
    // cannot compare the two, so a change to one has to be repeated in the other by hand.
    return AMBREL_ICALL("VeltoEngine.GUIUtility::Internal_GetGUIDepth()", int32_t (*)())();
}

int32_t GUIUtility::GetControlID(int32_t hint, FocusType focus)
{
    return AMBREL_ICALL("VeltoEngine.GUIUtility::GetControlID(System.Int32,VeltoEngine.FocusType)",
                        int32_t (*)(int32_t, FocusType))(hint, focus);
}

int32_t GUIUtility::GetControlID(int32_t hint, FocusType focus, Rect rect)
{
    // The engine takes the rectangle by reference. The address is that of this call's own copy, so
    // it is good just for the duration of the call.
    return AMBREL_ICALL("VeltoEngine.GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2(System.Int32,VeltoEngine."
                        "FocusType,VeltoEngine.Rect&)",
                        int32_t (*)(int32_t, FocusType, Rect*))(hint, focus, &rect);
}

int32_t GUIUtility::get_hotControl()
{
    return AMBREL_ICALL("VeltoEngine.GUIUtility::Internal_GetHotControl()", int32_t (*)())();
}

void GUIUtility::set_hotControl(int32_t id)
{
    AMBREL_ICALL("VeltoEngine.GUIUtility::Internal_SetHotControl(System.Int32)", void (*)(int32_t))(id);
}

float GUIUtility::get_pixelsPerPoint()
{
    return AMBREL_ICALL("VeltoEngine.GUIUtility::Internal_GetPixelsPerPoint()", float (*)())();
}

GUISkin* GUIUtility::GetDefaultSkin()
{
    return AMBREL_ICALL("VeltoEngine.GUIUtility::Internal_GetDefaultSkin(System.Int32)", GUISkin* (*)(int32_t))(
        s_SkinMode);
}

String* GUIUtility::get_systemCopyBuffer()
{
    return AMBREL_ICALL("VeltoEngine.GUIUtility::get_systemCopyBuffer()", String* (*)())();
}

void GUIUtility::set_systemCopyBuffer(String* text)
{
    AMBREL_ICALL("VeltoEngine.GUIUtility::set_systemCopyBuffer(System.String)", void (*)(String*))(text);
}

void GUIUtility::set_mouseUsed(bool used)
{
    AMBREL_ICALL("VeltoEngine.GUIUtility::set_mouseUsed(System.Boolean)", void (*)(bool))(used);
}

void GUIUtility::ExitGUI()
{
    AMBREL_ICALL("VeltoEngine.GUIUtility::Internal_ExitGUI()", void (*)())();
}

// Returns the same object for a control from call to call, so what a control writes into it is
// still there at the next event. The class must match exactly: if ID 7 holds a GUISliderState and
// a ScrollAreaState is asked for, the slider's drag values are dropped and a new record takes the
// place.
ambrel::Object* GUIUtility::GetStateObject(ambrel::Class* klass, int32_t controlID)
{
    if (klass == nullptr)
        ambrel::RaiseArgumentNull("t");
    auto& objects = StateObjects();
    const auto it = objects.find(controlID);
    if (it != objects.end())
    {
        ambrel::Object* stored = ambrel::GCHandleGetTarget(it->second);
        if (stored != nullptr && stored->klass == klass)
            return stored;
    }
    // The new object is built before the store is touched, so a constructor that raises leaves the
    // old entry and its handle as they were.
    ambrel::Object* created = ambrel::NewObject(klass);
    ambrel::Object* exception = nullptr;
    ambrel::RunDefaultConstructor(created, &exception);
    if (exception != nullptr)
        ambrel::Raise(exception);
    if (it != objects.end())
    {
        // The old handle is freed before it is overwritten; otherwise it would keep the replaced
        // object alive for good.
        ambrel::GCHandleFree(it->second);
        it->second = ambrel::GCHandleNew(created, ambrel::kGCHandleNormal);
    }
    else
        objects.emplace(controlID, ambrel::GCHandleNew(created, ambrel::kGCHandleNormal));
    return created;
}

ambrel::Object* GUIUtility::GetControlState(ambrel::SystemType* type, int32_t controlID)
{
    // A null type is passed on as a null class, so both entry points raise the same ArgumentNull
    // error.
    return GetStateObject(type != nullptr ? type->type : nullptr, controlID);
}

void GUIClip::Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
{
    AMBREL_ICALL("VeltoEngine.GUIClip::INTERNAL_CALL_Push(VeltoEngine.Rect&,VeltoEngine.Vector2&,VeltoEngine.Vector2&,"
                 "System.Boolean)",
                 void (*)(Rect*, Vector2*, Vector2*, bool))(&screenRect, &scrollOffset, &renderOffset, resetOffset);
}

void GUIClip::Pop()
{
    AMBREL_ICALL("VeltoEngine.GUIClip::Pop()", void (*)())();
}

void GUIContentState::Ctor()
{
    // Gets its own GUIContent, so text set in one record does not appear in another; the style, by
    // contrast, is the shared none().
    content = ambrel::New<GUIContent>();
    style = GUIStyle::none();
    offset = Vector2{0, 0};
    index = -1;
}
} // namespace VeltoEngine

// Binds the C++ members to managed names, which are not always the same: s_OwnerID is
// s_OriginalID, RequireGUIPass is CheckOnGUI and GetControlState is GetStateObject.
AMBREL_CLASSES(VeltoEngineGUIUtility)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    // GetID and GetIDRect pick one overload of GetControlID each, as the bare name would be
    // ambiguous as a template argument. Both overloads share one managed name.
    const char* kAsm = "VeltoEngine.dll";
    using GetID = int32_t (*)(int32_t, FocusType);
    using GetIDRect = int32_t (*)(int32_t, FocusType, Rect);
    DefineEnum<int32_t>(kAsm, "VeltoEngine", "FocusType");
    DefineClass<GUIExitException>(kAsm, "VeltoEngine", "GUIExitException").Parent("System", "Exception");
    // The size is that of a bare object because the class has static members alone.
    DefineClass(kAsm, "VeltoEngine", "GUIUtility", sizeof(ambrel::Object))
        .StaticField("s_SkinMode", &GUIUtility::s_SkinMode, kFieldPrivate | kFieldStatic)
        .StaticField("s_OriginalID", &GUIUtility::s_OwnerID, kFieldPrivate | kFieldStatic)
        .Method<&GUIUtility::BeginGUI>("BeginGUI", kMethodPrivate | kMethodStatic)
        .Method<&GUIUtility::EndGUI>("EndGUI", kMethodPrivate | kMethodStatic)
        .Method<&GUIUtility::EndGUIFromException>("EndGUIFromException", kMethodPrivate | kMethodStatic)
        .Method<&GUIUtility::RequireGUIPass>("CheckOnGUI", kMethodPublic | kMethodStatic)
        .Method<static_cast<GetID>(&GUIUtility::GetControlID)>("GetControlID")
        .Method<static_cast<GetIDRect>(&GUIUtility::GetControlID)>("GetControlID")
        .Method<&GUIUtility::get_hotControl>("get_hotControl")
        .Method<&GUIUtility::set_hotControl>("set_hotControl")
        .Method<&GUIUtility::get_pixelsPerPoint>("get_pixelsPerPoint")
        .Method<&GUIUtility::GetDefaultSkin>("GetDefaultSkin", kMethodPublic | kMethodStatic)
        .Method<&GUIUtility::get_systemCopyBuffer>("get_systemCopyBuffer")
        .Method<&GUIUtility::set_systemCopyBuffer>("set_systemCopyBuffer")
        .Method<&GUIUtility::set_mouseUsed>("set_mouseUsed")
        .Method<&GUIUtility::GetControlState>("GetStateObject")
        .Method<&GUIUtility::ExitGUI>("ExitGUI");
    // The state store itself; GUIUtility's GetStateObject is the way in.
    DefineClass(kAsm, "VeltoEngine", "GUIStateObjectCache", sizeof(ambrel::Object))
        .Method<&GUIUtility::GetControlState>("GetStateObject", kMethodPrivate | kMethodStatic);
    DefineClass(kAsm, "VeltoEngine", "GUIClip", sizeof(ambrel::Object))
        .Method<&GUIClip::Push>("Push", kMethodPublic | kMethodStatic)
        .Method<&GUIClip::Pop>("Pop", kMethodPublic | kMethodStatic);
    DefineClass<GUISliderState>(kAsm, "VeltoEngine", "GUISliderState")
        .Field("dragStartPos", &GUISliderState::dragStartPos)
        .Field("dragStartValue", &GUISliderState::dragStartValue)
        .Field("isDragging", &GUISliderState::isDragging);
    // Needs its constructor registered because its fields do not all start at zero: index begins
    // at -1 and both references are set.
    DefineClass<GUIContentState>(kAsm, "VeltoEngine", "GUIContentState")
        .Field("content", &GUIContentState::content)
        .Field("style", &GUIContentState::style)
        .Field("offset", &GUIContentState::offset)
        .Field("index", &GUIContentState::index)
        .Method<&GUIContentState::Ctor>(".ctor");
    DefineClass<ScrollAreaState>(kAsm, "VeltoEngine", "ScrollAreaState")
        .Field("position", &ScrollAreaState::position)
        .Field("visibleRect", &ScrollAreaState::visibleRect)
        .Field("viewRect", &ScrollAreaState::viewRect)
        .Field("scrollPosition", &ScrollAreaState::scrollPosition)
        .Field("apply", &ScrollAreaState::apply);
}
