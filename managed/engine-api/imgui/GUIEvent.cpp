// VeltoEngine.Event, its key-string parser and its text form.
#include "managed/engine-api/imgui/GUIEvent.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/ambrel/New.h"
#include "core/log/CallbackArray.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Objects.h"

#include <bit>
#include <cstring>
#include <cwctype>
#include <string>

namespace VeltoEngine
{
// Both stay null until an event is made current or the master is first needed. s_Current may point
// to the master or to an event supplied by a caller.
Event* Event::s_Current = nullptr;
Event* Event::s_MasterEvent = nullptr;

namespace
{
using ambrel::String;

// Encodes each 16-bit unit by itself into one to three bytes; a null string gives an empty result.
// For example 0x00E9 becomes C3 A9, and 0x20AC becomes E2 82 AC.
std::string ToUTF8(const String* s)
{
    std::string out;
    if (s == nullptr)
        return out;
    for (int32_t i = 0; i < s->length; ++i)
    {
        const char16_t c = s->Chars()[i];
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0x800)
        {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The position in the table is the numeric event type, so the order must follow EventType. The
// values 9 and 10 have no name here and, like those outside 0 to 14, give null.
const char* EventTypeName(int32_t type)
{
    static const char* const kNames[] = {"PointerDown", "PointerUp", "PointerMove", "PointerDrag", "KeyPress",
                                         "KeyRelease",  "WheelScroll", "Paint",     "Measure",     nullptr,
                                         nullptr,       "Ignored",   "Consumed",    "ValidateCommand",
                                         "ExecuteCommand"};
    if (type >= 0 && type < 15 && kNames[type] != nullptr)
        return kNames[type];
    return nullptr;
}

// Falls back to the decimal number, so type 9 reads "9". The null test has to come first, because
// a std::string must not be built from a null pointer.
std::string TypeText(int32_t type)
{
    const char* name = EventTypeName(type);
    return name != nullptr ? std::string(name) : std::to_string(type);
}

// Lists the set bits from lowest to highest: 3 gives "Modifier1, Modifier2" and 64 gives
// "FunctionKeyModifier". An empty mask reads "0".
std::string ModifiersText(int32_t m)
{
    static const char* const kNames[] = {"Modifier1",  "Modifier2",  "Modifier4",          "Modifier8",
                                         "Modifier16", "Modifier32", "FunctionKeyModifier"};
    if (m == 0)
        return "0";
    std::string out;
    for (int bit = 0; bit < 7; ++bit)
        if ((m & (1 << bit)) != 0)
        {
            if (!out.empty())
                out += ", ";
            out += kNames[bit];
        }
    // One bit above the low seven drops the names collected so far and prints the whole mask as a
    // number: 129 gives "129", not "Modifier1" with a remainder.
    if ((m & ~0x7F) != 0)
        return std::to_string(m);
    return out;
}

// The entries of the key-name table and what each gives: character, key
// code, and the function-key flag (1 set, -1 cleared, 0 untouched).
struct KeyEntry
{
    const char* name;
    // Zero means the parser leaves the event's character alone.
    char16_t character;
    int32_t keyCode;
    int8_t functionKey;
};
// ParseKeyString searches this table before its other rules, so for names also found in
// kKeyCodeNames, such as "f1" or "space", the entry here decides. Names must be in lower case
// because the input is lowered first. The stated size must equal the number of entries: a spare
// slot would hold a null name, which EqualsEntry would pass to strlen.
const KeyEntry kKeyEntries[49] = {
    {"[0]", '0', 256, 0},       {"[1]", '1', 257, 0},      {"[2]", '2', 258, 0},        {"[3]", '3', 259, 0},
    {"[4]", '4', 260, 0},       {"[5]", '5', 261, 0},      {"[6]", '6', 262, 0},        {"[7]", '7', 263, 0},
    {"[8]", '8', 264, 0},       {"[9]", '9', 265, 0},      {"[.]", '.', 266, 0},        {"[/]", '/', 267, 0},
    {"[-]", '-', 269, 0},       {"[+]", '+', 270, 0},      {"[=]", '=', 272, 0},        {"[equals]", '=', 272, 0},
    {"[enter]", 10, 271, 0},    {"up", 0, 273, 1},         {"down", 0, 274, 1},         {"left", 0, 276, 1},
    {"right", 0, 275, 1},       {"insert", 0, 277, 1},     {"home", 0, 278, 1},         {"end", 0, 279, 1},
    {"pgdown", 0, 281, 1},      {"page up", 0, 280, 1},    {"pgup", 0, 280, 1},         {"page down", 0, 281, 1},
    {"backspace", 0, 8, 1},     {"delete", 0, 127, 1},     {"tab", 0, 9, 0},            {"f1", 0, 282, 1},
    {"f2", 0, 283, 1},          {"f3", 0, 284, 1},         {"f4", 0, 285, 1},           {"f5", 0, 286, 1},
    {"f6", 0, 287, 1},          {"f7", 0, 288, 1},         {"f8", 0, 289, 1},           {"f9", 0, 290, 1},
    {"f10", 0, 291, 1},         {"f11", 0, 292, 1},        {"f12", 0, 293, 1},          {"f13", 0, 294, 1},
    {"f14", 0, 295, 1},         {"f15", 0, 296, 1},        {"[esc]", 0, 27, 0},         {"return", 10, 13, -1},
    {"space", 32, 32, -1},
};

// The member names of KeyCode the enumeration parser knows, lower case.
struct KeyName
{
    const char* name;
    int32_t code;
};
// The last table tried. It supplies a key code and nothing else: "uparrow" gives 273 without the
// function-key flag, while "up" from the table above gives 273 with it.
const KeyName kKeyCodeNames[] = {
    {"none", 0},         {"backspace", 8},   {"tab", 9},           {"clear", 12},        {"return", 13},
    {"pause", 19},       {"escape", 27},     {"space", 32},        {"delete", 127},      {"keypadenter", 271},
    {"uparrow", 273},    {"downarrow", 274}, {"rightarrow", 275},  {"leftarrow", 276},   {"insert", 277},
    {"home", 278},       {"end", 279},       {"pageup", 280},      {"pagedown", 281},    {"f1", 282},
    {"f2", 283},         {"f3", 284},        {"f4", 285},          {"f5", 286},          {"f6", 287},
    {"f7", 288},         {"f8", 289},        {"f9", 290},          {"f10", 291},         {"f11", 292},
    {"f12", 293},        {"alpha0", 48},     {"alpha1", 49},       {"alpha2", 50},       {"alpha3", 51},
    {"alpha4", 52},      {"alpha5", 53},     {"alpha6", 54},       {"alpha7", 55},       {"alpha8", 56},
    {"alpha9", 57},      {"keypad0", 256},   {"keypad1", 257},     {"keypad2", 258},     {"keypad3", 259},
    {"keypad4", 260},    {"keypad5", 261},   {"keypad6", 262},     {"keypad7", 263},     {"keypad8", 264},
    {"keypad9", 265},    {"rightshift", 303}, {"leftshift", 304},  {"rightcontrol", 305}, {"leftcontrol", 306},
    {"rightalt", 307},   {"leftalt", 308},   {"menu", 319},        {"mouse0", 323},      {"mouse1", 324},
};

// Ignores the case of the input, but the table names must be lower case since they are compared as
// they stand. The code is written only on a match. Success has to be read from the result, not
// from the code, because "none" is a valid name whose code is 0.
bool ParseKeyCodeName(const std::u16string& name, int32_t& code)
{
    for (const KeyName& k : kKeyCodeNames)
    {
        const size_t n = std::strlen(k.name);
        // Equal lengths are required before the loop below, which indexes both strings by the same
        // counter.
        if (n != name.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < n && same; ++i)
            same = std::towlower(static_cast<wint_t>(name[i])) == static_cast<wint_t>(k.name[i]);
        if (same)
        {
            code = k.code;
            return true;
        }
    }
    return false;
}

// An exact comparison, unlike ParseKeyCodeName; it relies on the caller having lowered the name
// already.
bool EqualsEntry(const std::u16string& name, const char* entry)
{
    const size_t n = std::strlen(entry);
    if (n != name.size())
        return false;
    for (size_t i = 0; i < n; ++i)
        if (name[i] != static_cast<char16_t>(entry[i]))
            return false;
    return true;
}
} // namespace

// The three constructors differ in the native call that sets up the object: Init for a fresh
// event, InitCopy for a copy, InitPtr for a given pointer. EventFinalize calls Cleanup whichever
// one was used.
void Event::Ctor()
{
    Init();
}

void Event::CtorCopy(Event* other)
{
    // Null is turned into an argument error here, ahead of the native copy.
    if (other == nullptr)
        ambrel::RaiseArgument("Event to copy from is null.");
    InitCopy(other);
}

void Event::CtorPtr(void* pointer)
{
    InitPtr(pointer);
}

void Event::Init()
{
    // The wrappers below follow this pattern: the engine function is named by its full managed
    // signature, and its C++ type is written out by hand. The compiler cannot check the string
    // against the cast, so a change to one needs the same change in the other. Instance methods
    // pass the event explicitly as the first argument.
    AMBREL_ICALL("VeltoEngine.Event::Init()", void (*)(Event*))(this);
}
void Event::Cleanup()
{
    AMBREL_ICALL("VeltoEngine.Event::Cleanup()", void (*)(Event*))(this);
}
void Event::InitCopy(Event* other)
{
    AMBREL_ICALL("VeltoEngine.Event::InitCopy(VeltoEngine.Event)", void (*)(Event*, Event*))(this, other);
}
void Event::InitPtr(void* pointer)
{
    AMBREL_ICALL("VeltoEngine.Event::InitPtr(System.IntPtr)", void (*)(Event*, void*))(this, pointer);
}

EventType Event::get_rawType()
{
    return AMBREL_ICALL("VeltoEngine.Event::get_rawType()", EventType (*)(Event*))(this);
}
EventType Event::get_type()
{
    return AMBREL_ICALL("VeltoEngine.Event::get_type()", EventType (*)(Event*))(this);
}
void Event::set_type(EventType type)
{
    AMBREL_ICALL("VeltoEngine.Event::set_type(VeltoEngine.EventType)", void (*)(Event*, EventType))(this, type);
}
EventType Event::GetTypeForControl(int32_t controlID)
{
    return AMBREL_ICALL("VeltoEngine.Event::GetTypeForControl(System.Int32)", EventType (*)(Event*, int32_t))(
        this, controlID);
}
Vector2 Event::get_mousePosition()
{
    // The position comes back through a pointer rather than as a return value; starting from zero
    // keeps the result defined even if nothing is written.
    Vector2 v{};
    AMBREL_ICALL("VeltoEngine.Event::Internal_GetMousePosition(VeltoEngine.Vector2&)", void (*)(Event*, Vector2*))(
        this, &v);
    return v;
}
void Event::set_mousePosition(Vector2 value)
{
    // Passes the address of this function's own copy, which is valid only until the call returns.
    AMBREL_ICALL("VeltoEngine.Event::INTERNAL_CALL_Internal_SetMousePosition(VeltoEngine.Event,VeltoEngine.Vector2&)",
                 void (*)(Event*, Vector2*))(this, &value);
}
Vector2 Event::get_mouseDelta()
{
    Vector2 v{};
    AMBREL_ICALL("VeltoEngine.Event::Internal_GetMouseDelta(VeltoEngine.Vector2&)", void (*)(Event*, Vector2*))(this,
                                                                                                               &v);
    return v;
}
void Event::set_mouseDelta(Vector2 value)
{
    AMBREL_ICALL("VeltoEngine.Event::INTERNAL_CALL_Internal_SetMouseDelta(VeltoEngine.Event,VeltoEngine.Vector2&)",
                 void (*)(Event*, Vector2*))(this, &value);
}
int32_t Event::get_button()
{
    return AMBREL_ICALL("VeltoEngine.Event::get_button()", int32_t (*)(Event*))(this);
}
void Event::set_button(int32_t value)
{
    AMBREL_ICALL("VeltoEngine.Event::set_button(System.Int32)", void (*)(Event*, int32_t))(this, value);
}
int32_t Event::get_modifiers()
{
    return AMBREL_ICALL("VeltoEngine.Event::get_modifiers()", int32_t (*)(Event*))(this);
}
// The mask travels as a plain integer, so flags can be combined with | and ~ without casts.
void Event::set_modifiers(int32_t value)
{
    AMBREL_ICALL("VeltoEngine.Event::set_modifiers(VeltoEngine.EventModifiers)", void (*)(Event*, int32_t))(this,
                                                                                                          value);
}
float Event::get_pressure()
{
    return AMBREL_ICALL("VeltoEngine.Event::get_pressure()", float (*)(Event*))(this);
}
void Event::set_pressure(float value)
{
    AMBREL_ICALL("VeltoEngine.Event::set_pressure(System.Single)", void (*)(Event*, float))(this, value);
}
int32_t Event::get_clickCount()
{
    return AMBREL_ICALL("VeltoEngine.Event::get_clickCount()", int32_t (*)(Event*))(this);
}
void Event::set_clickCount(int32_t value)
{
    AMBREL_ICALL("VeltoEngine.Event::set_clickCount(System.Int32)", void (*)(Event*, int32_t))(this, value);
}
char16_t Event::get_character()
{
    return AMBREL_ICALL("VeltoEngine.Event::get_character()", char16_t (*)(Event*))(this);
}
void Event::set_character(char16_t value)
{
    AMBREL_ICALL("VeltoEngine.Event::set_character(System.Char)", void (*)(Event*, char16_t))(this, value);
}
ambrel::String* Event::get_commandName()
{
    return AMBREL_ICALL("VeltoEngine.Event::get_commandName()", ambrel::String* (*)(Event*))(this);
}
void Event::set_commandName(ambrel::String* value)
{
    AMBREL_ICALL("VeltoEngine.Event::set_commandName(System.String)", void (*)(Event*, ambrel::String*))(this,
                                                                                                       value);
}
KeyCode Event::get_keyCode()
{
    return AMBREL_ICALL("VeltoEngine.Event::get_keyCode()", KeyCode (*)(Event*))(this);
}
void Event::set_keyCode(KeyCode value)
{
    AMBREL_ICALL("VeltoEngine.Event::set_keyCode(VeltoEngine.KeyCode)", void (*)(Event*, KeyCode))(this, value);
}

// Reads the mask, changes the given bits and writes it back, so the other modifiers survive. With
// a mask of 5, switching flag 2 on gives 7 and switching flag 4 off gives 1.
void Event::SetModifier(int32_t flag, bool on)
{
    const int32_t m = get_modifiers();
    set_modifiers(on ? (m | flag) : (m & ~flag));
}

bool Event::get_isKeyEvent()
{
    const EventType t = get_type();
    return t == EventType::KeyPress || t == EventType::KeyRelease;
}

// Depends on the pointer types being numbered 0 to 3, from PointerDown to PointerDrag. WheelScroll
// is 6 and so does not count, although it too may come from a mouse.
bool Event::get_isPointerEvent()
{
    const int32_t t = static_cast<int32_t>(get_type());
    return t >= 0 && t <= 3;
}

// Static, and takes the native pointer rather than the managed event, so the caller has to pass
// m_Ptr.
void Event::Internal_SetNativeEvent(void* pointer)
{
    AMBREL_ICALL("VeltoEngine.Event::Internal_SetNativeEvent(System.IntPtr)", void (*)(void*))(pointer);
}

namespace
{
// The master event sits in a static, so no collection ever finalizes it:
// engine shutdown gives its record back (to the GUI state while that still
// shows it, which frees it with itself). A later GUI pass makes a new one.
void ReleaseMasterEvent()
{
    Event* master = Event::s_MasterEvent;
    if (master == nullptr)
        return;
    // The statics are cleared before the native record is given back, so neither leads to the
    // event once Cleanup has run. s_Current is cleared only when it is the master; another event
    // that is current stays so.
    Event::s_MasterEvent = nullptr;
    if (Event::s_Current == master)
        Event::s_Current = nullptr;
    master->Cleanup();
}

// Creates the master on first use and again after a release. Callers can therefore count on an
// object, and should come through here instead of reading s_MasterEvent first.
Event* MasterEvent()
{
    if (Event::s_MasterEvent == nullptr)
    {
        // Records that the callback has been registered, not that a release took place. If
        // Register returns false, the next creation tries again; once it has returned true, a
        // master made later is covered by the same registration and no second one is added.
        static bool releasedAtShutdown = false;
        if (!releasedAtShutdown)
            releasedAtShutdown = GetGlobalCallbacks().engineShutdown.Register(&ReleaseMasterEvent);
        Event::s_MasterEvent = ambrel::New<Event>();
    }
    return Event::s_MasterEvent;
}
} // namespace

// Null is a request for the master event, so s_Current is not left null by this call.
void Event::set_current(Event* value)
{
    if (value == nullptr)
        value = MasterEvent();
    // The managed static and the native pointer are set as a pair; changing one alone would leave
    // scripts and the engine looking at different events.
    s_Current = value;
    Internal_SetNativeEvent(value->m_Ptr);
}

void Event::Internal_MakeMasterEventCurrent()
{
    s_Current = MasterEvent();
    // Reading the static directly is fine here because the call to MasterEvent on the line before
    // has just filled it.
    Internal_SetNativeEvent(s_MasterEvent->m_Ptr);
}

void Event::Use()
{
    AMBREL_ICALL("VeltoEngine.Event::Use()", void (*)(Event*))(this);
}

bool Event::PopEvent(Event* target)
{
    return AMBREL_ICALL("VeltoEngine.Event::PopEvent(VeltoEngine.Event)", bool (*)(Event*))(target);
}

int32_t Event::GetEventCount()
{
    return AMBREL_ICALL("VeltoEngine.Event::GetEventCount()", int32_t (*)())();
}

// Turns text such as "^#a" into a KeyPress event: leading signs become modifiers, then the rest is
// looked up in kKeyEntries, taken as a single character, or looked up in kKeyCodeNames, in that
// order. "^#a" gives modifiers 2 | 1 = 3, key code 97 and character 0. The result is a new event
// even when the name is unknown.
Event* Event::ParseKeyString(ambrel::String* key)
{
    Event* e = ambrel::New<Event>();
    e->set_type(EventType::KeyPress);
    // A null or empty key is not an error: the event comes back with only its type set, and
    // nothing is logged.
    if (key == nullptr || key->length == 0)
        return e;
    int32_t start = 0;
    // Signs count only at the front, in whatever order, and repeating one changes nothing. The
    // first other character ends the loop, so "a#" is looked up as a name of two characters. A
    // lone "#" leaves an empty name, which matches nothing and ends in the log message below, with
    // the modifier still set.
    for (; start < key->length; ++start)
    {
        const char16_t c = key->Chars()[start];
        const int32_t flag = c == '#' ? Modifier1 : c == '^' ? Modifier2 : c == '&' ? Modifier4 : c == '%' ? Modifier8 : 0;
        if (flag == 0)
            break;
        e->set_modifiers(e->get_modifiers() | flag);
    }
    // Lowering the rest makes "F5" and "f5" the same key. It also means "A" gives key code 97 with
    // no modifier added for the capital.
    std::u16string name;
    for (int32_t i = start; i < key->length; ++i)
        name += static_cast<char16_t>(std::towlower(static_cast<wint_t>(key->Chars()[i])));
    for (const KeyEntry& entry : kKeyEntries)
        if (EqualsEntry(name, entry.name))
        {
            if (entry.character != 0)
                e->set_character(entry.character);
            e->set_keyCode(static_cast<KeyCode>(entry.keyCode));
            // The flag is merged into the modifiers already read: "#up" ends with 1 | 64 = 65. A
            // negative entry, such as "return", takes the flag off and keeps the other bits.
            if (entry.functionKey > 0)
                e->set_modifiers(e->get_modifiers() | FunctionKeyModifier);
            else if (entry.functionKey < 0)
                e->set_modifiers(e->get_modifiers() & ~FunctionKeyModifier);
            return e;
        }
    // The character's own value serves as the key code, so "5" gives 53, while "[5]" was caught by
    // the table above and gives 261.
    if (name.size() == 1)
    {
        e->set_character(name[0]);
        e->set_keyCode(static_cast<KeyCode>(name[0]));
        // With a modifier the character just set is taken away again: "^c" keeps key code 99 but
        // has character 0. Table entries return earlier and skip this step, so "^space" keeps its
        // character 32.
        if (e->get_modifiers() != 0)
            e->set_character(0);
        return e;
    }
    // Reached by names of other lengths that the first table lacks, such as "LeftShift", which
    // gives 304.
    int32_t code = 0;
    if (ParseKeyCodeName(name, code))
        e->set_keyCode(static_cast<KeyCode>(code));
    else
    {
        // The message shows the lowered name without its leading signs, so "^Foo" is reported as
        // 'foo'. Characters outside ASCII are shown as question marks.
        std::string utf8;
        for (char16_t c : name)
            utf8 += c < 0x80 ? static_cast<char>(c) : '?';
        const std::string message = "Unable to find key name that matches '" + utf8 + "'";
        Debug::Internal_Log(0, ambrel::NewString(message.c_str()), nullptr);
        // Callers still receive a KeyPress event that carries the modifiers; only the key code of
        // 0 and the log tell them that the name was unknown.
        e->set_keyCode(static_cast<KeyCode>(0));
    }
    return e;
}

int32_t Event::GetHashCode()
{
    // Types that are neither key nor pointer events share this starting value, so only their
    // modifiers tell their hashes apart.
    int32_t value = 1;
    if (get_isKeyEvent())
        value = static_cast<int32_t>(get_keyCode());
    else if (get_isPointerEvent())
    {
        const Vector2 p = get_mousePosition();
        // Works on the raw bits of the two floats. The shift of y keeps points with equal
        // coordinates from cancelling out to 0 in the exclusive or.
        value = static_cast<int32_t>(std::bit_cast<uint32_t>(p.x) ^ (std::bit_cast<uint32_t>(p.y) << 2));
    }
    // Multiplies as unsigned because signed overflow is undefined in C++, while unsigned
    // arithmetic wraps. For key code 97 with modifiers 3, 97 * 37 = 3589, and 3589 | 3 = 3591.
    return static_cast<int32_t>(static_cast<uint32_t>(value) * 37u) | get_modifiers();
}

bool Event::Equals(ambrel::Object* other)
{
    if (other == nullptr)
        return false;
    if (other == this)
        return true;
    // The classes must be identical, which is also what makes the cast below valid.
    if (other->klass != klass)
        return false;
    Event* e = static_cast<Event*>(other);
    if (get_type() != e->get_type())
        return false;
    // Modifier32 is masked out on both sides, so masks 33 and 1 count as the same.
    if ((get_modifiers() & ~Modifier32) != (e->get_modifiers() & ~Modifier32))
        return false;
    // The types were found equal above, so testing this event covers both. The character plays no
    // part in the comparison.
    if (get_isKeyEvent())
        return get_keyCode() == e->get_keyCode();
    if (get_isPointerEvent())
        return Vector2::op_Equality(get_mousePosition(), e->get_mousePosition());
    // Two separate events of another type, for example two Paint events, are never equal; such an
    // event equals only itself.
    return false;
}

// Picks the layout by kind of event: keys show modifiers and key code, pointer events the
// position, types 13 and 14 the quoted command name, and the rest just the type. A KeyPress with
// key code 97, no character and Modifier1 reads "Event:KeyPress   Modifiers:Modifier1
// KeyCode:97".
ambrel::String* Event::ToString()
{
    const int32_t type = static_cast<int32_t>(get_type());
    std::string text;
    if (get_isKeyEvent())
    {
        // Widened to an integer so that it prints as a number: 'a' appears as "Character:97". A
        // zero character is left out of the text altogether.
        const int32_t c = get_character();
        if (c != 0)
            text = "Event:" + TypeText(type) + "   Character:" + std::to_string(c) +
                   "   Modifiers:" + ModifiersText(get_modifiers()) +
                   "   KeyCode:" + std::to_string(static_cast<int32_t>(get_keyCode()));
        else
            text = "Event:" + TypeText(type) + "   Modifiers:" + ModifiersText(get_modifiers()) +
                   "   KeyCode:" + std::to_string(static_cast<int32_t>(get_keyCode()));
    }
    else if (get_isPointerEvent())
    {
        // Coordinates are printed with one decimal, as in "(10.0, 20.5)".
        const Vector2 p = get_mousePosition();
        text = "Event: " + TypeText(type) + "   Position: (" + ambrel::FormatSingle(p.x, "F1") + ", " +
               ambrel::FormatSingle(p.y, "F1") + ") Modifiers: " + ModifiersText(get_modifiers());
    }
    else if (type == 13 || type == 14)
        text = "Event: " + TypeText(type) + "  \"" + ToUTF8(get_commandName()) + "\"";
    else
        text = TypeText(type);
    return ambrel::NewString(text.c_str());
}

namespace
{
// A free function because the finalizer receives a plain Object; the cast holds since it is
// registered for Event alone.
void EventFinalize(ambrel::Object* self)
{
    static_cast<Event*>(self)->Cleanup();
}
} // namespace
} // namespace VeltoEngine

// Makes the class visible to managed code under the names given as strings, so renaming a C++
// method does not rename it for scripts, but changing a string does.
AMBREL_CLASSES(VeltoEngineGUIEvent)
{
    using namespace ambrel;
    using VeltoEngine::Event;
    const char* kAsm = "VeltoEngine.dll";
    // The three enumerations are declared as 32-bit integers, the same width the casts in the
    // wrappers above rely on.
    DefineEnum<int32_t>(kAsm, "VeltoEngine", "EventType");
    DefineEnum<int32_t>(kAsm, "VeltoEngine", "EventModifiers");
    DefineEnum<int32_t>(kAsm, "VeltoEngine", "KeyCode");
    // The three constructors share the name ".ctor" and differ by their parameters; the cast on
    // the first one selects the overload that takes none. GetHashCode, Equals and ToString are
    // marked virtual so that calls made through a base reference can reach them.
    DefineClass<Event>(kAsm, "VeltoEngine", "Event")
        .Field("m_Ptr", &Event::m_Ptr, kFieldPrivate)
        .StaticField("s_Current", &Event::s_Current, kFieldPrivate | kFieldStatic)
        .StaticField("s_MasterEvent", &Event::s_MasterEvent, kFieldPrivate | kFieldStatic)
        .Method<static_cast<void (Event::*)()>(&Event::Ctor)>(".ctor")
        .Method<&Event::CtorCopy>(".ctor")
        .Method<&Event::CtorPtr>(".ctor")
        .Method<&Event::Init>("Init", kMethodPrivate)
        .Method<&Event::Cleanup>("Cleanup", kMethodPrivate)
        .Method<&Event::InitCopy>("InitCopy", kMethodPrivate)
        .Method<&Event::InitPtr>("InitPtr", kMethodPrivate)
        .Method<&Event::get_rawType>("get_rawType")
        .Method<&Event::get_type>("get_type")
        .Method<&Event::set_type>("set_type")
        .Method<&Event::GetTypeForControl>("GetTypeForControl")
        .Method<&Event::get_mousePosition>("get_mousePosition")
        .Method<&Event::set_mousePosition>("set_mousePosition")
        .Method<&Event::get_mouseDelta>("get_mouseDelta")
        .Method<&Event::set_mouseDelta>("set_mouseDelta")
        .Method<&Event::get_button>("get_button")
        .Method<&Event::set_button>("set_button")
        .Method<&Event::get_modifiers>("get_modifiers")
        .Method<&Event::set_modifiers>("set_modifiers")
        .Method<&Event::get_pressure>("get_pressure")
        .Method<&Event::set_pressure>("set_pressure")
        .Method<&Event::get_clickCount>("get_clickCount")
        .Method<&Event::set_clickCount>("set_clickCount")
        .Method<&Event::get_character>("get_character")
        .Method<&Event::set_character>("set_character")
        .Method<&Event::get_commandName>("get_commandName")
        .Method<&Event::set_commandName>("set_commandName")
        .Method<&Event::get_keyCode>("get_keyCode")
        .Method<&Event::set_keyCode>("set_keyCode")
        .Method<&Event::get_shift>("get_shift")
        .Method<&Event::set_shift>("set_shift")
        .Method<&Event::get_control>("get_control")
        .Method<&Event::set_control>("set_control")
        .Method<&Event::get_alt>("get_alt")
        .Method<&Event::set_alt>("set_alt")
        .Method<&Event::get_command>("get_command")
        .Method<&Event::set_command>("set_command")
        .Method<&Event::get_capsLock>("get_capsLock")
        .Method<&Event::set_capsLock>("set_capsLock")
        .Method<&Event::get_numeric>("get_numeric")
        .Method<&Event::set_numeric>("set_numeric")
        .Method<&Event::get_functionKey>("get_functionKey")
        .Method<&Event::get_isKeyEvent>("get_isKeyEvent")
        .Method<&Event::get_isPointerEvent>("get_isPointerEvent")
        .Method<&Event::get_pointerRay>("get_pointerRay")
        .Method<&Event::set_pointerRay>("set_pointerRay")
        .Method<&Event::get_current>("get_current")
        .Method<&Event::set_current>("set_current")
        .Method<&Event::Internal_MakeMasterEventCurrent>("Internal_MakeMasterEventCurrent", kMethodPrivate | kMethodStatic)
        .Method<&Event::Internal_SetNativeEvent>("Internal_SetNativeEvent", kMethodPrivate | kMethodStatic)
        .Method<&Event::Use>("Use")
        .Method<&Event::PopEvent>("PopEvent")
        .Method<&Event::GetEventCount>("GetEventCount")
        .Method<&Event::ParseKeyString>("ParseKeyString")
        .Method<&Event::GetHashCode>("GetHashCode", kMethodPublic | kMethodVirtual)
        .Method<&Event::Equals>("Equals", kMethodPublic | kMethodVirtual)
        .Method<&Event::ToString>("ToString", kMethodPublic | kMethodVirtual)
        .Finalizer(&VeltoEngine::EventFinalize);
}
