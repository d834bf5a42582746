// GUIContent, the style handles and the skin with its table of named styles.
#include "managed/engine-api/imgui/GUIStyles.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/ambrel/New.h"
#include "core/log/Assert.h"
#include "core/log/CallbackArray.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/imgui/GUIEvent.h"

#include <cwctype>
#include <utility>
#include <map>
#include <string>
#include <vector>

namespace VeltoEngine
{
// Gives managed GUI code its content objects, its handles onto engine-side styles and the skin
// that finds a style by name. Style, style state and offset objects hold a native pointer and
// forward most work to the engine through AMBREL_ICALL, while the skin keeps twenty fixed slots
// plus custom styles and indexes them in a lower-cased name table. A name look-up runs from
// StyleFromName through the active skin's GetStyle to TryFindStyle, and ends at the shared error
// style when nothing matches. Changing a slot, the font or the custom list through its setter
// rebuilds the table. The statics below are shared by all callers and filled on demand, and the
// class list at the end exposes everything to managed code.
GUIContent* GUIContent::s_Text = nullptr;
GUIContent* GUIContent::s_None = nullptr;
GUIStyle* GUIStyle::s_None = nullptr;
GUISkin* GUISkin::s_ActiveSkin = nullptr;
GUIStyle* GUISkin::s_ErrorStyle = nullptr;
GUISkinChangedCallback* GUISkin::s_SkinChanged = nullptr;

namespace
{
// The empty and error styles sit in statics, so no collection ever finalizes
// them: engine shutdown frees their native styles, and the next look-up
// makes new ones.
void ReleaseStaticStyles()
{
    // The slot is set to null before the native style is freed, so a later none() or get_error()
    // sees an empty slot and makes a new style instead of returning one whose native half is gone.
    for (GUIStyle** slot : {&GUIStyle::s_None, &GUISkin::s_ErrorStyle})
        if (GUIStyle* style = std::exchange(*slot, nullptr))
            style->Cleanup();
}

// Both static styles must be created here, because this is what ties them to the shutdown
// callback. ReleaseStaticStyles covers both slots, so one registration is enough for the two.
GUIStyle* NewStaticStyle()
{
    static bool releasedAtShutdown = false;
    // The flag takes the result of Register, so a registration that returns false is tried again
    // at the next creation, and one that succeeds is not repeated.
    if (!releasedAtShutdown)
        releasedAtShutdown = GetGlobalCallbacks().engineShutdown.Register(&ReleaseStaticStyles);
    return ambrel::New<GUIStyle>();
}
} // namespace

// The position in this list is the slot number. It must stay in step with GUISkin::m_Styles,
// kSlotFields, kSlotProperties and the numbers in kCreationOrder: slot 4 is "button" here,
// "m_button" as a field and get_button as a property. The names are lower case already, as the
// table keys are.
const char* const kGUISkinStyleNames[kGUISkinStyleCount] = {
    "box",
    "label",
    "textfield",
    "textarea",
    "button",
    "toggle",
    "window",
    "horizontalslider",
    "horizontalsliderthumb",
    "verticalslider",
    "verticalsliderthumb",
    "horizontalscrollbar",
    "horizontalscrollbarthumb",
    "horizontalscrollbarleftbutton",
    "horizontalscrollbarrightbutton",
    "verticalscrollbar",
    "verticalscrollbarthumb",
    "verticalscrollbarupbutton",
    "verticalscrollbardownbutton",
    "scrollview",
};

namespace
{
// One empty string is made at first use and then shared, so resetting a content object does not
// allocate a new string each time.
String* Empty()
{
    static String* empty = nullptr;
    if (empty == nullptr)
        empty = ambrel::NewString("");
    return empty;
}

// A skin's style table: lower-cased name to style. The styles stay reachable
// through the skin's own fields.
using StyleTable = std::map<std::u16string, GUIStyle*>;
std::vector<StyleTable>& Tables()
{
    // The vector starts with one unused entry, so that index 0 can mean "no table yet" in
    // GUISkin::m_StyleTable. The first skin to build a table gets index 1, the next one index 2.
    static std::vector<StyleTable> tables(1);
    return tables;
}

// Both storing and finding go through this function, which is what makes look-ups ignore case:
// "HorizontalSlider" and "horizontalslider" give the same key. A null name gives the empty key,
// the same as an empty name.
std::u16string Key(const String* name)
{
    std::u16string key;
    if (name == nullptr)
        return key;
    // Conversion goes one UTF-16 unit at a time, so the key has as many units as the name.
    // towlower follows the current C locale, so a key stored under one locale may not match a
    // look-up under another for letters outside ASCII.
    for (int32_t i = 0; i < name->length; ++i)
        key += static_cast<char16_t>(std::towlower(static_cast<wint_t>(name->Chars()[i])));
    return key;
}

std::string Narrow(const String* s)
{
    std::string out;
    for (int32_t i = 0; s != nullptr && i < s->length; ++i)
        out += s->Chars()[i] < 0x80 ? static_cast<char>(s->Chars()[i]) : '?';
    return out;
}

// A managed object can outlive its engine counterpart. The cached native pointer is then null
// although the reference itself is not, so both have to be tested.
bool IsDestroyed(EngineObject* o)
{
    return o == nullptr || o->m_CachedPtr == nullptr;
}
} // namespace

// ---------------------------------------------------------------- GUIContent
void GUIContent::Ctor()
{
    m_Text = Empty();
    m_Image = nullptr;
    m_Tooltip = Empty();
}

// Ctor runs first so that the image and tooltip get their defaults; only the text is then
// replaced. A null text is stored as null, not turned into the empty string.
void GUIContent::CtorText(String* text)
{
    Ctor();
    m_Text = text;
}

// The copy is shallow: both objects refer to the same strings and image afterwards, but later
// assignments to one do not reach the other.
void GUIContent::CtorCopy(Ref<GUIContent> other)
{
    Ctor();
    m_Text = other->m_Text;
    m_Image = other->m_Image;
    m_Tooltip = other->m_Tooltip;
}

// Returns the same object every time, so a caller that changes it changes it for everyone,
// including the flag-based GUIStyle::Draw, which passes it as its content.
GUIContent* GUIContent::none()
{
    if (s_None == nullptr)
        s_None = ambrel::New<GUIContent>();
    return s_None;
}

GUIContent* GUIContent::tempText()
{
    if (s_Text == nullptr)
        s_Text = ambrel::New<GUIContent>();
    return s_Text;
}

// Reuses a single object to spare an allocation per call. The result holds its text only until the
// next Temp or ClearStaticCache: after Temp("A") and then Temp("B"), both returned pointers show
// "B". Copy the content if it has to be kept.
GUIContent* GUIContent::Temp(String* text)
{
    GUIContent* t = tempText();
    t->m_Text = text;
    // The tooltip is reset because the shared object may still carry one from its previous use.
    // The image is not touched here.
    t->m_Tooltip = Empty();
    return t;
}

void GUIContent::ClearStaticCache()
{
    GUIContent* t = tempText();
    // Dropping the reference lets the last text be collected; otherwise this long-lived object
    // would hold it until the next Temp.
    t->m_Text = nullptr;
    t->m_Tooltip = Empty();
}

// ---------------------------------------------------------------- GUIStyleState
void GUIStyleState::Ctor()
{
    // The text names the engine function and the cast gives its C++ signature. The compiler cannot
    // check one against the other, so when either changes, both must be changed together. This
    // holds for all AMBREL_ICALL uses below.
    AMBREL_ICALL("VeltoEngine.GUIStyleState::Init()", void (*)(GUIStyleState*))(this);
}

// Makes a view onto a state record that lives inside a style. The non-null source marks the record
// as not owned, and as a managed reference it also keeps the style reachable, and with it the
// record, while someone holds only this view.
void GUIStyleState::CtorBorrowed(GUIStyle* source, void* record)
{
    m_SourceStyle = source;
    // The pointer has to be set before the background is fetched, because the engine call receives
    // nothing but this object to find the record by.
    m_Ptr = record;
    m_Background = static_cast<Texture2D*>(
        AMBREL_ICALL("VeltoEngine.GUIStyleState::GetBackgroundInternal()", EngineObject* (*)(GUIStyleState*))(this));
}

// Frees the record only when this object made it through Ctor. A borrowed record belongs to the
// source style, and freeing it here would free part of a style that is still in use.
void GUIStyleState::Cleanup()
{
    if (m_SourceStyle == nullptr)
        AMBREL_ICALL("VeltoEngine.GUIStyleState::Cleanup()", void (*)(GUIStyleState*))(this);
}

void GUIStyleState::set_background(Texture2D* value)
{
    AMBREL_ICALL("VeltoEngine.GUIStyleState::SetBackgroundInternal(VeltoEngine.Texture2D)",
                 void (*)(GUIStyleState*, Texture2D*))(this, value);
    // The managed field is updated along with the native record, so the texture stays reachable
    // for the collector and matches what CtorBorrowed would read back.
    m_Background = value;
}

void GUIStyleState::set_textColor(Color value)
{
    AMBREL_ICALL("VeltoEngine.GUIStyleState::INTERNAL_set_textColor(VeltoEngine.Color&)",
                 void (*)(GUIStyleState*, Color*))(this, &value);
}

// ---------------------------------------------------------------- RectOffset
void RectOffset::Ctor()
{
    AMBREL_ICALL("VeltoEngine.RectOffset::Init()", void (*)(RectOffset*))(this);
}

// Follows the same ownership rule as the borrowed style state: a non-null source means that
// Cleanup leaves the record alone.
void RectOffset::CtorBorrowed(GUIStyle* source, void* record)
{
    m_SourceStyle = source;
    m_Ptr = record;
}

void RectOffset::CtorValues(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    // Ctor must come first, since the setters work on the native record that it sets up. Note the
    // argument order: left, right, top, bottom, not clockwise.
    Ctor();
    set_left(left);
    set_right(right);
    set_top(top);
    set_bottom(bottom);
}

void RectOffset::Cleanup()
{
    if (m_SourceStyle == nullptr)
        AMBREL_ICALL("VeltoEngine.RectOffset::Cleanup()", void (*)(RectOffset*))(this);
}

// Produces a getter and setter pair for one edge. The field name is pasted into the method names
// and also turned into text for the engine look-up, so left gives get_left and
// "VeltoEngine.RectOffset::get_left()". A name that is misspelt here would still compile if the
// header declared it, but would ask the engine for a different function.
#define RECT_OFFSET_PROPERTY(field)                                                                                    \
    int32_t RectOffset::get_##field()                                                                                 \
    {                                                                                                                  \
        return AMBREL_ICALL("VeltoEngine.RectOffset::get_" #field "()", int32_t (*)(RectOffset*))(this);              \
    }                                                                                                                  \
    void RectOffset::set_##field(int32_t v)                                                                            \
    {                                                                                                                  \
        AMBREL_ICALL("VeltoEngine.RectOffset::set_" #field "(System.Int32)", void (*)(RectOffset*, int32_t))(this, v); \
    }
RECT_OFFSET_PROPERTY(left)
RECT_OFFSET_PROPERTY(right)
RECT_OFFSET_PROPERTY(top)
RECT_OFFSET_PROPERTY(bottom)
#undef RECT_OFFSET_PROPERTY

int32_t RectOffset::get_horizontal()
{
    // The total is asked of the engine rather than added up here, so both totals come from the
    // native record, like the single edges.
    return AMBREL_ICALL("VeltoEngine.RectOffset::get_horizontal()", int32_t (*)(RectOffset*))(this);
}

int32_t RectOffset::get_vertical()
{
    return AMBREL_ICALL("VeltoEngine.RectOffset::get_vertical()", int32_t (*)(RectOffset*))(this);
}

String* RectOffset::ToString()
{
    // Edges appear in constructor order: CtorValues(4, 4, 2, 6) prints as "RectOffset (l:4 r:4 t:2
    // b:6)".
    return ambrel::Concat("RectOffset (l:", get_left(), " r:", get_right(), " t:", get_top(), " b:", get_bottom(), ")");
}

// ---------------------------------------------------------------- GUIStyle
void GUIStyle::Ctor()
{
    AMBREL_ICALL("VeltoEngine.GUIStyle::Init()", void (*)(GUIStyle*))(this);
}

// Reached from the finalizer for ordinary styles and from ReleaseStaticStyles for the two static
// ones. Unlike the state and offset versions it has no ownership test, because a style has no
// borrowed form.
void GUIStyle::Cleanup()
{
    AMBREL_ICALL("VeltoEngine.GUIStyle::Cleanup()", void (*)(GUIStyle*))(this);
}

String* GUIStyle::get_name()
{
    return AMBREL_ICALL("VeltoEngine.GUIStyle::get_name()", String* (*)(GUIStyle*))(this);
}

// Renaming a style does not touch any skin's table. A custom style stays findable under its old
// name until the skin is refreshed.
void GUIStyle::set_name(String* name)
{
    AMBREL_ICALL("VeltoEngine.GUIStyle::set_name(System.String)", void (*)(GUIStyle*, String*))(this, name);
}

namespace
{
// Returns the address of a state record inside the native style. The numbers passed by the getters
// are 0 for normal, 1 for hover and 2 for active.
void* StatePtr(GUIStyle* style, int32_t index)
{
    return AMBREL_ICALL("VeltoEngine.GUIStyle::GetStyleStatePtr(System.Int32)", void* (*)(GUIStyle*, int32_t))(style,
                                                                                                               index);
}

// Offsets are numbered apart from states: here 1 is the margin and 2 the padding, so the same
// number means different things in the two functions.
void* OffsetPtr(GUIStyle* style, int32_t index)
{
    return AMBREL_ICALL("VeltoEngine.GUIStyle::GetRectOffsetPtr(System.Int32)", void* (*)(GUIStyle*, int32_t))(style,
                                                                                                               index);
}

// The cache is a reference to the style's own field, so the first call fills that field and later
// calls return the same wrapper. The wrapper points into the native style, which is why the style
// is passed along as its source.
GUIStyleState* Wrap(GUIStyleState*& cache, GUIStyle* style, int32_t index)
{
    if (cache == nullptr)
        cache = ambrel::New<GUIStyleState, &GUIStyleState::CtorBorrowed>(style, StatePtr(style, index));
    return cache;
}

RectOffset* WrapOffset(RectOffset*& cache, GUIStyle* style, int32_t index)
{
    if (cache == nullptr)
        cache = ambrel::New<RectOffset, &RectOffset::CtorBorrowed>(style, OffsetPtr(style, index));
    return cache;
}
} // namespace

GUIStyleState* GUIStyle::get_normal()
{
    return Wrap(m_Normal, this, 0);
}
GUIStyleState* GUIStyle::get_hover()
{
    return Wrap(m_Hover, this, 1);
}
GUIStyleState* GUIStyle::get_active()
{
    return Wrap(m_Active, this, 2);
}
RectOffset* GUIStyle::get_margin()
{
    return WrapOffset(m_Margin, this, 1);
}
RectOffset* GUIStyle::get_padding()
{
    return WrapOffset(m_Padding, this, 2);
}

// Hands the engine the native record of the given offset, not the managed wrapper. The index 1
// must match the one in get_margin. The cached m_Margin wrapper is not replaced.
void GUIStyle::set_margin(Ref<RectOffset> value)
{
    AMBREL_ICALL("VeltoEngine.GUIStyle::AssignRectOffset(System.Int32,System.IntPtr)",
                 void (*)(GUIStyle*, int32_t, void*))(this, 1, value->m_Ptr);
}

int32_t GUIStyle::get_imagePosition()
{
    return AMBREL_ICALL("VeltoEngine.GUIStyle::get_imagePosition()", int32_t (*)(GUIStyle*))(this);
}
void GUIStyle::set_alignment(int32_t anchor)
{
    AMBREL_ICALL("VeltoEngine.GUIStyle::set_alignment(VeltoEngine.TextAnchor)", void (*)(GUIStyle*, int32_t))(this,
                                                                                                            anchor);
}
bool GUIStyle::get_wordWrap()
{
    return AMBREL_ICALL("VeltoEngine.GUIStyle::get_wordWrap()", bool (*)(GUIStyle*))(this);
}
void GUIStyle::set_wordWrap(bool v)
{
    AMBREL_ICALL("VeltoEngine.GUIStyle::set_wordWrap(System.Boolean)", void (*)(GUIStyle*, bool))(this, v);
}
float GUIStyle::get_fixedWidth()
{
    return AMBREL_ICALL("VeltoEngine.GUIStyle::get_fixedWidth()", float (*)(GUIStyle*))(this);
}
float GUIStyle::get_fixedHeight()
{
    return AMBREL_ICALL("VeltoEngine.GUIStyle::get_fixedHeight()", float (*)(GUIStyle*))(this);
}
void GUIStyle::set_fixedHeight(float v)
{
    AMBREL_ICALL("VeltoEngine.GUIStyle::set_fixedHeight(System.Single)", void (*)(GUIStyle*, float))(this, v);
}
bool GUIStyle::get_stretchWidth()
{
    return AMBREL_ICALL("VeltoEngine.GUIStyle::get_stretchWidth()", bool (*)(GUIStyle*))(this);
}
void GUIStyle::set_stretchWidth(bool v)
{
    AMBREL_ICALL("VeltoEngine.GUIStyle::set_stretchWidth(System.Boolean)", void (*)(GUIStyle*, bool))(this, v);
}
bool GUIStyle::get_stretchHeight()
{
    return AMBREL_ICALL("VeltoEngine.GUIStyle::get_stretchHeight()", bool (*)(GUIStyle*))(this);
}
void GUIStyle::set_stretchHeight(bool v)
{
    AMBREL_ICALL("VeltoEngine.GUIStyle::set_stretchHeight(System.Boolean)", void (*)(GUIStyle*, bool))(this, v);
}
void GUIStyle::set_fontSize(int32_t v)
{
    AMBREL_ICALL("VeltoEngine.GUIStyle::set_fontSize(System.Int32)", void (*)(GUIStyle*, int32_t))(this, v);
}
void GUIStyle::set_fontStyle(FontStyle v)
{
    AMBREL_ICALL("VeltoEngine.GUIStyle::set_fontStyle(VeltoEngine.FontStyle)", void (*)(GUIStyle*, FontStyle))(this,
                                                                                                             v);
}

// True only if all three conditions hold, tested in order with an early exit. A style with a fixed
// height of 18 gives false after the first test, and with a fixed height of 0 the answer still
// needs word wrap to be on and an image position other than 2.
bool GUIStyle::get_heightDependsOnWidth()
{
    return get_fixedHeight() == 0.0f && get_wordWrap() && get_imagePosition() != 2;
}

void GUIStyle::Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    // The flags travel as 0 or 1 integers because the argument block declares them so. The order
    // must follow the fields of Internal_DrawArguments. The block lives on this stack frame and is
    // valid only during the call.
    Internal_DrawArguments args{m_Ptr, position, isHover ? 1 : 0, isActive ? 1 : 0, on ? 1 : 0,
                                hasKeyboardFocus ? 1 : 0};
    AMBREL_ICALL("VeltoEngine.GUIStyle::Internal_Draw(VeltoEngine.GUIContent,VeltoEngine.Internal_DrawArguments&)",
                 void (*)(GUIContent*, Internal_DrawArguments*))(GUIContent::none(), &args);
}

void GUIStyle::Draw(Rect position, GUIContent* content, int32_t controlID, bool on)
{
    // A null content is logged and nothing is drawn, so the caller carries on. To draw a style
    // without text or image, pass GUIContent::none() instead.
    if (content == nullptr)
    {
        Debug::Internal_Log(0, ambrel::NewString("Style.Draw may not be called with GUIContent that is null."),
                            nullptr);
        return;
    }
    AMBREL_ICALL("VeltoEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2(System.IntPtr,VeltoEngine.Rect&,VeltoEngine."
                 "GUIContent,System.Int32,System.Boolean)",
                 void (*)(void*, Rect*, GUIContent*, int32_t, bool))(m_Ptr, &position, content, controlID, on);
}

Vector2 GUIStyle::CalcSize(GUIContent* content)
{
    // The size is zeroed first, so the result is defined even if the engine call writes nothing.
    Vector2 size{};
    AMBREL_ICALL("VeltoEngine.GUIStyle::Internal_CalcSize(System.IntPtr,VeltoEngine.GUIContent,VeltoEngine.Vector2&)",
                 void (*)(void*, GUIContent*, Vector2*))(m_Ptr, content, &size);
    return size;
}

float GUIStyle::CalcHeight(GUIContent* content, float width)
{
    return AMBREL_ICALL("VeltoEngine.GUIStyle::Internal_CalcHeight(System.IntPtr,VeltoEngine.GUIContent,System.Single)",
                        float (*)(void*, GUIContent*, float))(m_Ptr, content, width);
}

// Both results come back through the reference parameters, minimum first. The engine writes
// straight into the caller's variables.
void GUIStyle::CalcMinMaxWidth(GUIContent* content, float& minWidth, float& maxWidth)
{
    AMBREL_ICALL("VeltoEngine.GUIStyle::Internal_CalcMinMaxWidth(System.IntPtr,VeltoEngine.GUIContent,System.Single&,"
                 "System.Single&)",
                 void (*)(void*, GUIContent*, float*, float*))(m_Ptr, content, &minWidth, &maxWidth);
}

// This setting belongs to no single style. GUISkin calls it when a skin becomes active and when
// the font of the active skin changes.
void GUIStyle::SetDefaultFont(Font* font)
{
    AMBREL_ICALL("VeltoEngine.GUIStyle::SetDefaultFont(VeltoEngine.Font)", void (*)(Font*))(font);
}

// Like the shared content object, this is one style for all callers, so setting a property on it
// affects everyone who uses it. Do not hold the pointer across engine shutdown, when its native
// style is freed.
GUIStyle* GUIStyle::none()
{
    if (s_None == nullptr)
        s_None = NewStaticStyle();
    return s_None;
}

// Registered as op_Implicit, so managed code can write a string where a style is expected. The
// result depends on which skin is active at the time of the call. With no usable skin it logs and
// returns the error style, so the caller gets a style object rather than null.
GUIStyle* GUIStyle::StyleFromName(String* name)
{
    if (IsDestroyed(GUISkin::s_ActiveSkin))
    {
        Debug::Internal_Log(0, ambrel::NewString("There is no GUISkin active: a style cannot be found by name."),
                            nullptr);
        return GUISkin::get_error();
    }
    return GUISkin::s_ActiveSkin->GetStyle(name);
}

String* GUIStyle::ToString()
{
    const std::string text = "GUIStyle '" + Narrow(get_name()) + "'";
    return ambrel::NewString(text.c_str());
}

// ---------------------------------------------------------------- GUISkin
void GUISkinSettings::Ctor()
{
    m_DoubleClickSelectsWord = true;
    m_TripleClickSelectsLine = true;
    m_CursorColor = Color{1, 1, 1, 1};
    m_CursorFlashSpeed = -1.0f;
    m_SelectionColor = Color{0.5f, 0.5f, 1.0f, 1.0f};
}

// The slots are not filled here; BuildStyleTable creates whatever is missing. The custom array
// starts with one element and no style in it, which the table builder skips.
void GUISkin::Ctor()
{
    m_Settings = ambrel::New<GUISkinSettings>();
    ScriptableObject::Ctor();
    m_CustomStyles = static_cast<ambrel::ArrayOf<GUIStyle*>*>(ambrel::NewArray(ambrel::ClassOf<GUIStyle>(), 1));
}

// The table index is not serialized, so a loaded skin has to build its table anew. Doing it here
// also fills slots that the loaded data left null.
void GUISkin::OnEnable()
{
    RefreshStyles();
}

void GUISkin::set_font(Font* font)
{
    m_Font = font;
    // Only the active skin may change the engine's default font. For another skin the font is just
    // stored, and MakeActive passes it on later.
    if (s_ActiveSkin == this)
        GUIStyle::SetDefaultFont(font);
    RefreshStyles();
}

// The index must lie between 0 and kGUISkinStyleCount - 1, and nothing here checks it. Passing
// null resets the slot, because the refresh puts a new style in its place.
void GUISkin::SetSlot(int index, GUIStyle* style)
{
    m_Styles[index] = style;
    RefreshStyles();
}

void GUISkin::set_customStyles(ambrel::ArrayOf<GUIStyle*>* styles)
{
    m_CustomStyles = styles;
    RefreshStyles();
}

// Call this after changing the custom array in place or renaming a custom style, since neither
// updates the table. A null array is logged but does not stop the rebuild, so the twenty fixed
// styles remain available.
void GUISkin::RefreshStyles()
{
    if (m_CustomStyles == nullptr)
        Debug::Internal_Log(3, ambrel::NewString("The custom styles of this GUISkin are null."), nullptr);
    BuildStyleTable();
}

void GUISkin::BuildStyleTable()
{
    // Holds each slot number exactly once: box, button, toggle, label, window, text field, text
    // area, then 7 to 19 in sequence. Both loops below use it, so a slot left out would get
    // neither a style nor a table entry.
    static const int kCreationOrder[kGUISkinStyleCount] = {0, 4, 5, 1, 6, 2, 3, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    // Every empty slot is filled before any is named, so the naming loop can use each pointer
    // without a null test. Styles already present are kept.
    for (int i : kCreationOrder)
        if (m_Styles[i] == nullptr)
            m_Styles[i] = ambrel::New<GUIStyle>();
    std::vector<StyleTable>& tables = Tables();
    if (m_StyleTable == 0)
    {
        // The skin keeps its index for later rebuilds, so this happens once per skin. With only
        // the unused entry present, the size becomes 2 and the skin gets index 1.
        tables.emplace_back();
        m_StyleTable = static_cast<uint32_t>(tables.size() - 1);
    }
    // The reference is taken only now because adding a table may move the vector's storage and
    // leave an earlier reference dangling.
    StyleTable& table = tables[m_StyleTable];
    // Starting from empty removes names that no longer apply, such as the old name of a renamed
    // custom style or one taken out of the array.
    table.clear();
    for (int i : kCreationOrder)
    {
        String* name = ambrel::NewString(kGUISkinStyleNames[i]);
        // A style put into a slot takes over the slot's name, whatever it was called before. If
        // one style sits in both box and label, it ends up named "label", because slot 1 comes
        // after slot 0 in the order, yet both names still find it.
        m_Styles[i]->set_name(name);
        table[Key(name)] = m_Styles[i];
    }
    // Custom styles go in last, so one named "Button" replaces the fixed button in look-ups by
    // name, while the slot itself keeps its style. Among custom styles with equal keys the later
    // one wins. Null elements are skipped.
    if (m_CustomStyles != nullptr)
        for (uintptr_t i = 0; i < m_CustomStyles->length; ++i)
            if (GUIStyle* custom = (*m_CustomStyles)[i])
                table[Key(custom->get_name())] = custom;
    // The error style is shared by all skins and is set up again on every build, giving it
    // stretched height and opaque red text. Changes made to these two properties elsewhere last
    // only until some skin rebuilds.
    GUIStyle* error = get_error();
    error->set_stretchHeight(true);
    error->get_normal()->set_textColor(Color{1, 0, 0, 1});
}

// Returns null when the name is unknown and logs nothing in that case, which suits callers that
// want to test for a style. GetStyle adds the message and the fallback.
GUIStyle* GUISkin::TryFindStyle(String* name)
{
    if (IsDestroyed(this))
    {
        Debug::Internal_Log(0, ambrel::NewString("You cannot look up a style in a GUISkin that has been destroyed."),
                            nullptr);
        return nullptr;
    }
    // Builds on demand for a skin that is asked before OnEnable or any setter has run. After this
    // the index is not 0, so the look-up below does not hit the unused entry.
    if (m_StyleTable == 0)
        BuildStyleTable();
    const StyleTable& table = Tables()[m_StyleTable];
    const auto it = table.find(Key(name));
    return it != table.end() ? it->second : nullptr;
}

// Never returns null: an unknown name gives the red error style, so the mistake shows on screen as
// well as in the log.
GUIStyle* GUISkin::GetStyle(String* name)
{
    if (GUIStyle* style = TryFindStyle(name))
        return style;
    std::string text = "Unable to find style '" + Narrow(name) + "' in skin '" + Narrow(get_name()) + "' ";
    // There may be no current event, for example when called outside event handling. The message
    // then ends after the skin name; otherwise the event type follows as a plain number.
    if (Event* e = Event::get_current())
        text += std::to_string(static_cast<int32_t>(e->get_type()));
    Debug::Internal_Log(2, ambrel::NewString(text.c_str()), nullptr);
    return get_error();
}

void GUISkin::MakeActive()
{
    // The skin and the default font are both in place before the callback runs, so a listener that
    // looks up a style by name already gets it from the new skin.
    s_ActiveSkin = this;
    GUIStyle::SetDefaultFont(m_Font);
    if (s_SkinChanged != nullptr)
    {
        ambrel::Object* exception = nullptr;
        ambrel::InvokeDelegate(s_SkinChanged, nullptr, &exception);
        // An exception from a listener is passed on to the caller only after the call has
        // returned. The skin stays active all the same, as nothing is rolled back.
        if (exception != nullptr)
            ambrel::Raise(exception);
    }
}

// Creates the style at first use. The red text is applied by BuildStyleTable, so a style fetched
// before any skin has built its table still has its default look.
GUIStyle* GUISkin::get_error()
{
    if (s_ErrorStyle == nullptr)
        s_ErrorStyle = NewStaticStyle();
    return s_ErrorStyle;
}

// Counts distinct names, not styles. With custom styles "box" and "chip" the result is 21, because
// "box" replaces a fixed entry and only "chip" adds one.
int32_t GUISkin::GetStyleCount()
{
    if (m_StyleTable == 0)
        BuildStyleTable();
    return static_cast<int32_t>(Tables()[m_StyleTable].size());
}

namespace
{
// The collector calls finalizers with a plain object pointer, so each of these three casts back to
// the type it is registered for. Registering one on another class would make the cast invalid.
void StyleFinalize(ambrel::Object* self)
{
    static_cast<GUIStyle*>(self)->Cleanup();
}
void StateFinalize(ambrel::Object* self)
{
    static_cast<GUIStyleState*>(self)->Cleanup();
}
void OffsetFinalize(ambrel::Object* self)
{
    static_cast<RectOffset*>(self)->Cleanup();
}

// The slot number is a template argument because every managed property needs a function of its
// own to register. One function with an index parameter would not fit the shape of a getter.
template <int I> GUIStyle* GetSlotOf(GUISkin* skin)
{
    VELTO_ASSERT(skin != nullptr);
    return skin->GetSlot(I);
}
// Goes through SetSlot rather than writing the array, so that assigning a property from managed
// code also rebuilds the name table.
template <int I> void SetSlotOf(GUISkin* skin, GUIStyle* style)
{
    VELTO_ASSERT(skin != nullptr);
    skin->SetSlot(I, style);
}
} // namespace
} // namespace VeltoEngine

namespace
{
// The serialized field and property names of the twenty slots.
const char* const kSlotFields[VeltoEngine::kGUISkinStyleCount] = {
    "m_box",
    "m_label",
    "m_textField",
    "m_textArea",
    "m_button",
    "m_toggle",
    "m_window",
    "m_horizontalSlider",
    "m_horizontalSliderThumb",
    "m_verticalSlider",
    "m_verticalSliderThumb",
    "m_horizontalScrollbar",
    "m_horizontalScrollbarThumb",
    "m_horizontalScrollbarLeftButton",
    "m_horizontalScrollbarRightButton",
    "m_verticalScrollbar",
    "m_verticalScrollbarThumb",
    "m_verticalScrollbarUpButton",
    "m_verticalScrollbarDownButton",
    "m_ScrollView",
};
// Indexed by slot, then 0 for the getter and 1 for the setter. These are the names managed code
// binds to, so their spelling and capitals count, unlike in style look-ups.
const char* const kSlotProperties[VeltoEngine::kGUISkinStyleCount][2] = {
    {"get_box", "set_box"},
    {"get_label", "set_label"},
    {"get_textField", "set_textField"},
    {"get_textArea", "set_textArea"},
    {"get_button", "set_button"},
    {"get_toggle", "set_toggle"},
    {"get_window", "set_window"},
    {"get_horizontalSlider", "set_horizontalSlider"},
    {"get_horizontalSliderThumb", "set_horizontalSliderThumb"},
    {"get_verticalSlider", "set_verticalSlider"},
    {"get_verticalSliderThumb", "set_verticalSliderThumb"},
    {"get_horizontalScrollbar", "set_horizontalScrollbar"},
    {"get_horizontalScrollbarThumb", "set_horizontalScrollbarThumb"},
    {"get_horizontalScrollbarLeftButton", "set_horizontalScrollbarLeftButton"},
    {"get_horizontalScrollbarRightButton", "set_horizontalScrollbarRightButton"},
    {"get_verticalScrollbar", "set_verticalScrollbar"},
    {"get_verticalScrollbarThumb", "set_verticalScrollbarThumb"},
    {"get_verticalScrollbarUpButton", "set_verticalScrollbarUpButton"},
    {"get_verticalScrollbarDownButton", "set_verticalScrollbarDownButton"},
    {"get_scrollView", "set_scrollView"},
};

// Expands at compile time into one field, one getter and one setter per slot, which saves writing
// sixty registrations by hand. The void() operands keep the comma from picking up an overloaded
// operator.
template <size_t... I> void AddSlots(ambrel::ClassBuilder& c, std::index_sequence<I...>)
{
    using VeltoEngine::GUISkin;
    // Each slot is described as a separate field at its place in the m_Styles array. With 8-byte
    // pointers slot 3 lies 24 bytes after the start, so m_Styles must remain a plain run of
    // pointers.
    const int32_t base = ambrel::detail::MemberOffset(&GUISkin::m_Styles);
    ((c.FieldOfType(kSlotFields[I], ambrel::TypeRefOf<VeltoEngine::GUIStyle*>(),
                    base + static_cast<int32_t>(I * sizeof(void*))),
      void()),
     ...);
    ((c.Method<&VeltoEngine::GetSlotOf<static_cast<int>(I)>>(kSlotProperties[I][0]), void()), ...);
    ((c.Method<&VeltoEngine::SetSlotOf<static_cast<int>(I)>>(kSlotProperties[I][1]), void()), ...);
}
} // namespace

// The strings are the names managed code sees, and several differ from the C++ ones: s_ActiveSkin
// is "current", RefreshStyles is "Apply" and MakeActive is "MakeCurrent". Renaming a C++ member is
// a local change, but changing a string breaks managed callers.
AMBREL_CLASSES(VeltoEngineGUIStyles)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    const char* kAsm = "VeltoEngine.dll";
    constexpr uint32_t kSerializableClass = kTypePublic | kTypeSerializable;
    DefineClass<GUIContent>(kAsm, "VeltoEngine", "GUIContent")
        .Flags(kSerializableClass)
        .Field("m_Text", &GUIContent::m_Text, kFieldPrivate)
        .Field("m_Image", &GUIContent::m_Image, kFieldPrivate)
        .Field("m_Tooltip", &GUIContent::m_Tooltip, kFieldPrivate)
        .StaticField("s_Text", &GUIContent::s_Text, kFieldPrivate | kFieldStatic)
        .StaticField("none", &GUIContent::s_None, kFieldPublic | kFieldStatic)
        .Method<&GUIContent::Ctor>(".ctor")
        .Method<&GUIContent::CtorText>(".ctor")
        .Method<&GUIContent::CtorCopy>(".ctor")
        .Method<&GUIContent::get_text>("get_text")
        .Method<&GUIContent::set_text>("set_text")
        .Method<&GUIContent::get_image>("get_image")
        .Method<&GUIContent::set_image>("set_image")
        .Method<&GUIContent::get_tooltip>("get_tooltip")
        .Method<&GUIContent::set_tooltip>("set_tooltip")
        .Method<&GUIContent::Temp>("Temp", kMethodPublic | kMethodStatic)
        .Method<&GUIContent::ClearStaticCache>("ClearStaticCache", kMethodPublic | kMethodStatic);
    // The three fields are marked as not serialized: a native address means nothing in another
    // run, and the other two belong to that record. The finalizer is registered for owned and
    // borrowed objects alike, and Cleanup tells them apart.
    DefineClass<GUIStyleState>(kAsm, "VeltoEngine", "GUIStyleState")
        .Field("m_Ptr", &GUIStyleState::m_Ptr, kFieldPrivate | kFieldNotSerialized)
        .Field("m_SourceStyle", &GUIStyleState::m_SourceStyle, kFieldPrivate | kFieldNotSerialized)
        .Field("m_Background", &GUIStyleState::m_Background, kFieldPrivate | kFieldNotSerialized)
        .Method<&GUIStyleState::Ctor>(".ctor")
        .Method<&GUIStyleState::CtorBorrowed>(".ctor", kMethodPublic)
        .Method<&GUIStyleState::get_background>("get_background")
        .Method<&GUIStyleState::set_background>("set_background")
        .Method<&GUIStyleState::set_textColor>("set_textColor")
        .Finalizer(&StateFinalize);
    DefineClass<RectOffset>(kAsm, "VeltoEngine", "RectOffset")
        .Field("m_Ptr", &RectOffset::m_Ptr, kFieldPrivate | kFieldNotSerialized)
        .Field("m_SourceStyle", &RectOffset::m_SourceStyle, kFieldPrivate | kFieldNotSerialized)
        .Method<&RectOffset::Ctor>(".ctor")
        .Method<&RectOffset::CtorBorrowed>(".ctor", kMethodPublic)
        .Method<&RectOffset::CtorValues>(".ctor")
        .Method<&RectOffset::get_left>("get_left")
        .Method<&RectOffset::set_left>("set_left")
        .Method<&RectOffset::get_right>("get_right")
        .Method<&RectOffset::set_right>("set_right")
        .Method<&RectOffset::get_top>("get_top")
        .Method<&RectOffset::set_top>("set_top")
        .Method<&RectOffset::get_bottom>("get_bottom")
        .Method<&RectOffset::set_bottom>("set_bottom")
        .Method<&RectOffset::get_horizontal>("get_horizontal")
        .Method<&RectOffset::get_vertical>("get_vertical")
        .Method<&RectOffset::ToString>("ToString", kMethodPublic | kMethodVirtual)
        .Finalizer(&OffsetFinalize);
    // Draw passes this struct to the engine by address, so its fields and their order are part of
    // the call's contract and not a private matter of this code.
    DefineValueType<Internal_DrawArguments>(kAsm, "VeltoEngine", "Internal_DrawArguments")
        .Field("target", &Internal_DrawArguments::target)
        .Field("position", &Internal_DrawArguments::position)
        .Field("isHover", &Internal_DrawArguments::isHover)
        .Field("isActive", &Internal_DrawArguments::isActive)
        .Field("on", &Internal_DrawArguments::on)
        .Field("hasKeyboardFocus", &Internal_DrawArguments::hasKeyboardFocus);
    using DrawFlags = void (GUIStyle::*)(Rect, bool, bool, bool, bool);
    using DrawContent = void (GUIStyle::*)(Rect, GUIContent*, int32_t, bool);
    using DrawContentOff = void (GUIStyle::*)(Rect, GUIContent*, int32_t);
    // The casts on Draw choose among its overloads, since the bare name would be ambiguous as a
    // template argument. The cached wrappers are registered as fields too, but not serialized, as
    // they are made again on demand from the native style.
    DefineClass<GUIStyle>(kAsm, "VeltoEngine", "GUIStyle")
        .Flags(kSerializableClass)
        .Field("m_Ptr", &GUIStyle::m_Ptr, kFieldPrivate | kFieldNotSerialized)
        .Field("m_Normal", &GUIStyle::m_Normal, kFieldPrivate | kFieldNotSerialized)
        .Field("m_Hover", &GUIStyle::m_Hover, kFieldPrivate | kFieldNotSerialized)
        .Field("m_Active", &GUIStyle::m_Active, kFieldPrivate | kFieldNotSerialized)
        .Field("m_Margin", &GUIStyle::m_Margin, kFieldPrivate | kFieldNotSerialized)
        .Field("m_Padding", &GUIStyle::m_Padding, kFieldPrivate | kFieldNotSerialized)
        .StaticField("s_None", &GUIStyle::s_None, kFieldPrivate | kFieldStatic)
        .Method<&GUIStyle::Ctor>(".ctor")
        .Method<&GUIStyle::get_name>("get_name")
        .Method<&GUIStyle::set_name>("set_name")
        .Method<&GUIStyle::get_normal>("get_normal")
        .Method<&GUIStyle::get_hover>("get_hover")
        .Method<&GUIStyle::get_active>("get_active")
        .Method<&GUIStyle::get_margin>("get_margin")
        .Method<&GUIStyle::set_margin>("set_margin")
        .Method<&GUIStyle::get_padding>("get_padding")
        .Method<&GUIStyle::get_imagePosition>("get_imagePosition")
        .Method<&GUIStyle::set_alignment>("set_alignment")
        .Method<&GUIStyle::get_wordWrap>("get_wordWrap")
        .Method<&GUIStyle::set_wordWrap>("set_wordWrap")
        .Method<&GUIStyle::get_fixedWidth>("get_fixedWidth")
        .Method<&GUIStyle::get_fixedHeight>("get_fixedHeight")
        .Method<&GUIStyle::set_fixedHeight>("set_fixedHeight")
        .Method<&GUIStyle::get_stretchWidth>("get_stretchWidth")
        .Method<&GUIStyle::set_stretchWidth>("set_stretchWidth")
        .Method<&GUIStyle::get_stretchHeight>("get_stretchHeight")
        .Method<&GUIStyle::set_stretchHeight>("set_stretchHeight")
        .Method<&GUIStyle::set_fontSize>("set_fontSize")
        .Method<&GUIStyle::set_fontStyle>("set_fontStyle")
        .Method<&GUIStyle::get_heightDependsOnWidth>("get_heightDependsOnWidth")
        .Method<static_cast<DrawFlags>(&GUIStyle::Draw)>("Draw")
        .Method<static_cast<DrawContent>(&GUIStyle::Draw)>("Draw")
        .Method<static_cast<DrawContentOff>(&GUIStyle::Draw)>("Draw")
        .Method<&GUIStyle::CalcSize>("CalcSize")
        .Method<&GUIStyle::CalcHeight>("CalcHeight")
        .Method<&GUIStyle::CalcMinMaxWidth>("CalcMinMaxWidth")
        .Method<&GUIStyle::SetDefaultFont>("SetDefaultFont", kMethodPublic | kMethodStatic)
        .Method<&GUIStyle::none>("get_none")
        .Method<&GUIStyle::StyleFromName>("op_Implicit")
        .Method<&GUIStyle::ToString>("ToString", kMethodPublic | kMethodVirtual)
        .Finalizer(&StyleFinalize);
    DefineClass<GUISkinSettings>(kAsm, "VeltoEngine", "GUISkinSettings")
        .Flags(kSerializableClass)
        .Field("m_DoubleClickSelectsWord", &GUISkinSettings::m_DoubleClickSelectsWord)
        .Field("m_TripleClickSelectsLine", &GUISkinSettings::m_TripleClickSelectsLine)
        .Field("m_CursorColor", &GUISkinSettings::m_CursorColor)
        .Field("m_CursorFlashSpeed", &GUISkinSettings::m_CursorFlashSpeed)
        .Field("m_SelectionColor", &GUISkinSettings::m_SelectionColor)
        .Method<&GUISkinSettings::Ctor>(".ctor");
    // The delegate has no C++ method behind it, so Invoke is registered raw with a general
    // invoker. MakeActive fires it through InvokeDelegate.
    DefineClass<GUISkinChangedCallback>(kAsm, "VeltoEngine", "SkinChangedDelegate")
        .NestedIn("VeltoEngine", "GUISkin")
        .Parent("System", "MulticastDelegate")
        .Flags(kTypePublic | kTypeSealed)
        .RawMethod("Invoke", TypeRefOf<void>(), {}, &ambrel::InvokeDelegateInvoker, kMethodPublic | kMethodVirtual);
    // The builder is kept in a variable here, unlike for the other classes, so that AddSlots can
    // add the twenty style fields between the font and the custom styles.
    ClassBuilder skin = DefineClass<GUISkin>(kAsm, "VeltoEngine", "GUISkin");
    skin.Parent("VeltoEngine", "ScriptableObject").Field("m_Font", &GUISkin::m_Font);
    AddSlots(skin, std::make_index_sequence<kGUISkinStyleCount>());
    // The table index is kept out of serialized data because it refers to a vector that exists
    // only in this process. A stored value could point at another skin's table or past the end.
    skin.Field("m_CustomStyles", &GUISkin::m_CustomStyles)
        .Field("m_Settings", &GUISkin::m_Settings)
        .Field("m_StyleTable", &GUISkin::m_StyleTable, kFieldPrivate | kFieldNotSerialized)
        .StaticField("current", &GUISkin::s_ActiveSkin, kFieldPublic | kFieldStatic)
        .StaticField("ms_Error", &GUISkin::s_ErrorStyle, kFieldPrivate | kFieldStatic)
        .StaticField("m_SkinChanged", &GUISkin::s_SkinChanged, kFieldPublic | kFieldStatic)
        .Method<&GUISkin::Ctor>(".ctor")
        .Method<&GUISkin::get_font>("get_font")
        .Method<&GUISkin::set_font>("set_font")
        .Method<&GUISkin::get_customStyles>("get_customStyles")
        .Method<&GUISkin::set_customStyles>("set_customStyles")
        .Method<&GUISkin::get_settings>("get_settings")
        .Method<&GUISkin::RefreshStyles>("Apply", kMethodPublic)
        .Method<&GUISkin::BuildStyleTable>("BuildStyleCache", kMethodPublic)
        .Method<&GUISkin::GetStyle>("GetStyle")
        .Method<&GUISkin::TryFindStyle>("FindStyle")
        .Method<&GUISkin::MakeActive>("MakeCurrent", kMethodPublic)
        .Method<&GUISkin::get_error>("get_error", kMethodPublic | kMethodStatic)
        .Method<&GUISkin::GetStyleCount>("GetStyleCount", kMethodPublic);
}
