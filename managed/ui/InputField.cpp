// InputField: construction, properties and content presets, the editing
// operations and character validation; the class registration.
#include "managed/ui/InputField.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"
#include "managed/ui/EventSystem.h"
#include "managed/ui/InputFieldInternal.h"
#include "managed/ui/PropertySetter.h"

#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace VeltoEngine::UI
{
namespace InputFieldDetail
{
namespace
{
String* gEmpty = nullptr; // a global, so the collector sees it
} // namespace

// Creates the empty string on the first call and hands out that same object afterwards. The
// constructor, set_text and SelectedText use it where a null String would otherwise reach later
// code.
String* Empty()
{
    if (gEmpty == nullptr)
        gEmpty = ambrel::NewString("");
    return gEmpty;
}

// Compares by content, so two separate String objects holding the same characters count as equal.
// The length check has to come first: std::equal takes its count from a and would otherwise read
// beyond a shorter b.
bool SameText(String* a, String* b)
{
    const int32_t n = Length(a);
    if (n != Length(b))
        return false;
    return std::equal(Chars(a), Chars(a) + n, Chars(b));
}

// Takes a half-open range [start, end) and tolerates any pair of positions. On "hello", (3, 99)
// gives "lo", while the reversed pair (4, 2) has its end raised to 4 and gives an empty string.
String* Slice(String* s, int32_t start, int32_t end)
{
    const int32_t n = Length(s);
    start = std::clamp(start, 0, n);
    // Uses the start that was just clamped as the lower bound, so the length computed below cannot
    // be negative.
    end = std::clamp(end, start, n);
    // A range covering the whole text returns the same object without allocating. A null s fails
    // this test and goes on to the new string, so the caller does not get null back from here.
    if (start == 0 && end == n && s != nullptr)
        return s;
    return ambrel::NewStringUTF16(Chars(s) + start, static_cast<size_t>(end - start));
}

// Copies the characters into a native buffer. The editing operations change such a copy and then
// store a fresh String through FromU16, leaving the old String object as it was for anyone still
// holding it.
std::u16string ToU16(String* s)
{
    return std::u16string(Chars(s), static_cast<size_t>(Length(s)));
}

String* FromU16(const std::u16string& s)
{
    return ambrel::NewStringUTF16(s.data(), s.size());
}

// A missing generator counts as having no characters, which makes CharAt raise for every index
// instead of dereferencing null. LineCount does the same for LineAt.
int32_t CharCount(TextGenerator* g)
{
    return g != nullptr ? g->get_characters()->size : 0;
}

int32_t LineCount(TextGenerator* g)
{
    return g != nullptr ? g->get_lines()->size : 0;
}

namespace
{
// Raises a managed exception that scripts can catch. Because it does not return, CharAt and LineAt
// can index straight after their range check.
[[noreturn]] void RaiseIndex()
{
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "ArgumentOutOfRangeException",
                                       "Index was out of range. Must be non-negative and less than the size of the "
                                       "collection."));
}
} // namespace

// Accepts indices from 0 to CharCount - 1. The result refers to the generator's own list rather
// than a copy, so don't keep it across a call that may refill that list.
const UICharInfo& CharAt(TextGenerator* g, int32_t index)
{
    if (index < 0 || index >= CharCount(g))
        RaiseIndex();
    return ValueLists::Items<UICharInfo>(g->get_characters())[index];
}

const UILineInfo& LineAt(TextGenerator* g, int32_t index)
{
    if (index < 0 || index >= LineCount(g))
        RaiseIndex();
    return ValueLists::Items<UILineInfo>(g->get_lines())[index];
}
} // namespace InputFieldDetail

using namespace InputFieldDetail;

namespace
{
// A platform code set through SetPlatformCode; -1 means none is set and PlatformCode asks
// Application instead.
int32_t gPlatformCode = -1;

// Letters and their case by the Unicode tables of the C library's UTF-8
// locale (the invariant culture's rules for the scripts it knows).
locale_t UnicodeLocale()
{
    // Built once, on first use, and kept for the life of the process. newlocale returns null when
    // the system lacks this locale; the helpers below test for that and fall back to plain ASCII
    // ranges. The mask limits it to character classification and case.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

// Judges one UTF-16 unit at a time, so a character stored as a surrogate pair is not seen as a
// whole, only as its two halves.
bool IsLetter(char16_t c)
{
    if (locale_t l = UnicodeLocale())
        return iswalpha_l(static_cast<wint_t>(c), l) != 0;
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool IsLower(char16_t c)
{
    if (locale_t l = UnicodeLocale())
        return iswlower_l(static_cast<wint_t>(c), l) != 0;
    return c >= u'a' && c <= u'z';
}

bool IsUpper(char16_t c)
{
    if (locale_t l = UnicodeLocale())
        return iswupper_l(static_cast<wint_t>(c), l) != 0;
    return c >= u'A' && c <= u'Z';
}

char16_t ToUpper(char16_t c)
{
    if (locale_t l = UnicodeLocale())
    {
        const wint_t u = towupper_l(static_cast<wint_t>(c), l);
        // A mapping that does not fit in one UTF-16 unit would be cut to a wrong character, so the
        // original is kept.
        return u <= 0xFFFF ? static_cast<char16_t>(u) : c;
    }
    // In ASCII the two cases lie 32 apart: 'a' is 97 and 'A' is 65.
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

char16_t ToLower(char16_t c)
{
    if (locale_t l = UnicodeLocale())
    {
        const wint_t u = towlower_l(static_cast<wint_t>(c), l);
        return u <= 0xFFFF ? static_cast<char16_t>(u) : c;
    }
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// Does not consult the locale, unlike IsLetter: an accented letter passes there but fails here.
// The letter-and-digit and email filters rely on this narrower test.
bool IsAsciiLetterOrDigit(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

bool Contains(const char16_t* t, int32_t n, char16_t c)
{
    return std::find(t, t + n, c) != t + n;
}
} // namespace

namespace InputFieldDetail
{
namespace
{
// The characters besides letters, digits, '@' and '.' an address may hold.
constexpr char16_t kEmailSpecials[] = u"!#$%&'*+-/=?^_`{|}~";
} // namespace

// Decides what a typed character becomes: the result is the character to insert, perhaps with its
// case changed, or 0 to refuse it. t holds the n characters already in the field, without ch, and
// pos is the index at which ch would go in. The function keeps no state and leaves the text alone.
char16_t FilterChar(CharFilter filter, const char16_t* t, int32_t n, int32_t pos, char16_t ch)
{
    // Both neighbours are clamped into the text. Appending to "Bob" (pos 3, n 3) makes last and
    // next both index 2, the final 'b'. An empty text has no index to read, so it supplies a space
    // and a newline; the space makes the first letter of a name count as the start of a word.
    const char16_t last = n > 0 ? t[std::clamp(pos, 0, n - 1)] : u' ';
    const char16_t next = n > 0 ? t[std::clamp(pos + 1, 0, n - 1)] : u'\n';
    switch (filter)
    {
        case CharFilter::AnyChar:
            return ch;
        case CharFilter::IntegerChars:
        case CharFilter::DecimalChars:
            // Nothing may go in front of an existing minus sign: with "-12" and pos 0, both '5'
            // and a second '-' are refused.
            if (pos == 0 && n > 0 && t[0] == u'-')
                return 0;
            if ((ch >= u'0' && ch <= u'9') || (ch == u'-' && pos == 0))
                return ch;
            // Accepts one point in the whole text, wherever it stands: "1.5" refuses another, and
            // the integer filter takes none.
            if (ch == u'.' && filter == CharFilter::DecimalChars && !Contains(t, n, u'.'))
                return u'.';
            return 0;
        case CharFilter::LetterDigitChars:
            return IsAsciiLetterOrDigit(ch) ? ch : 0;
        case CharFilter::PersonNameChars:
            if (IsLetter(ch))
            {
                // Raises the first letter of each word. Typing 'a' into an empty field gives 'A',
                // and so does typing it after "Bob ".
                if (IsLower(ch) && last == u' ')
                    return ToUpper(ch);
                // Lowers a capital inside a word, so 'O' typed after "B" becomes 'o'. An
                // apostrophe is exempt: after "O'" a typed 'B' stays 'B', and a typed 'b' stays
                // 'b' because the rule above looks for a space.
                if (IsUpper(ch) && last != u' ' && last != u'\'')
                    return ToLower(ch);
                return ch;
            }
            // Allows a single apostrophe in the whole text and not as its first character, since
            // an empty text reports a space as last.
            if (ch == u'\'')
                return last != u' ' && last != u'\'' && next != u'\'' && !Contains(t, n, u'\'') ? ch : 0;
            // Refuses a space at the start of an empty text, a space next to another space and a
            // space next to an apostrophe. After "Bob " a second space finds last equal to ' ' and
            // is dropped.
            if (ch == u' ')
                return last != u' ' && last != u'\'' && next != u' ' && next != u'\'' ? ch : 0;
            return 0;
        case CharFilter::EmailChars:
            if (IsAsciiLetterOrDigit(ch))
                return ch;
            if (ch == u'@' && !Contains(t, n, u'@'))
                return ch;
            // The count leaves out the literal's closing null, so the search covers just the
            // listed characters.
            if (ch != 0 && std::char_traits<char16_t>::find(kEmailSpecials, std::size(kEmailSpecials) - 1, ch) != nullptr)
                return ch;
            // Keeps two points from standing side by side: after "a." another '.' is refused,
            // after "a.b" it is accepted.
            if (ch == u'.' && last != u'.' && next != u'.')
                return ch;
            return 0;
    }
    // Reached for a filter value that matches no case, such as an unknown number read from stored
    // data; every character is then refused.
    return 0;
}
} // namespace InputFieldDetail

// ---- the small records ----------------------------------------------------------------------------
TextEditEvent* TextEditEvent::New()
{
    // Allocation and construction are two steps here: the constructor has to be called by hand on
    // the new object before it is used.
    auto* e = static_cast<TextEditEvent*>(ambrel::NewObject(ManagedClassOf<TextEditEvent>()));
    e->Ctor();
    return e;
}

// ---- construction and properties -----------------------------------------------------------------
void InputField::Ctor()
{
    // The presets agree with each other from the start: these kind, keyboard and filter values are
    // the ones ApplyContentPreset picks for PlainText, so no call to it is needed here.
    m_ContentPreset = InputContentType::PlainText;
    m_InputType = InputKind::Plain;
    m_AsteriskChar = u'*';
    m_KeyboardType = TouchScreenKeyboardType::Default;
    m_LineMode = LineMode::OneLine;
    m_CharFilter = CharFilter::AnyChar;
    m_EditEnded = TextEditEvent::New();
    m_OnValueChange = TextEditEvent::New();
    // The channels are written as bytes over 255. The alpha of 192 / 255 is about 0.75, which lets
    // what lies beneath the highlight show through.
    m_SelectionColor = Color{168.0f / 255.0f, 206.0f / 255.0f, 1.0f, 192.0f / 255.0f};
    // Gives the text a real object, so code that reads it before any assignment finds an empty
    // string rather than null.
    m_Text = Empty();
    m_CaretBlinkSpeed = 0.85f;
    // Runs last, in the order C# uses: field initializers first, then the base constructor.
    Selectable::Ctor();
}

// The code set by SetPlatformCode wins over the running platform. TouchKeyboardSupported and
// get_hideMobileInputEffective both read it through here, so one override steers them together.
int32_t InputField::PlatformCode()
{
    return gPlatformCode >= 0 ? gPlatformCode : static_cast<int32_t>(Application::get_platform());
}

// Any negative code removes the override; zero is a valid code and is kept.
void InputField::SetPlatformCode(int32_t code)
{
    gPlatformCode = code < 0 ? -1 : code;
}

// While this holds, AppendChar and AppendString ignore their input, and get_text may answer from
// the on-screen keyboard instead of m_Text.
bool InputField::TouchKeyboardSupported()
{
    return TouchScreenKeyboard::IsSupportedOn(PlatformCode());
}

// The stored flag counts only on the four platform codes listed; on any other the answer is true
// whatever m_HideMobileInput says. Read the plain property when the stored value itself is wanted.
bool InputField::get_hideMobileInputEffective()
{
    switch (PlatformCode())
    {
        case 8:
        case 11:
        case 22:
        case 23:
            return m_HideMobileInput;
        default:
            return true;
    }
}

// Answers with the on-screen keyboard's text while three things hold: the keyboard is active, the
// platform supports it, and this object is the current selection of a live event system. Otherwise
// it answers with m_Text. The two can differ during touch editing, so code that edits or indexes
// the stored text uses m_Text directly.
String* InputField::get_text()
{
    if (m_Keyboard != nullptr && m_Keyboard->get_active() && TouchKeyboardSupported())
        if (EventSystem* system = EventSystem::get_activeSystem(); ambrel::IsAlive(system))
            if (Ref<GameObject>(system->get_currentSelection()) == get_gameObject())
                return m_Keyboard->get_text();
    return m_Text;
}

// Replaces the whole text, bypassing character validation and the character limit. Null is stored
// as the empty string.
void InputField::set_text(String* value)
{
    if (value == nullptr)
        value = Empty();
    // Compares with what the field currently reports, which may be the keyboard's text. Stopping
    // here also ends the recursion when a value-changed handler sets the same text again.
    if (SameText(value, get_text()))
        return;
    m_Text = value;
    // The keyboard must get the value before the event goes out, because SendValueChanged reads
    // get_text, which can answer from the keyboard.
    if (m_Keyboard != nullptr)
        m_Keyboard->set_text(value);
    const int32_t n = value->length;
    // With a new length of 3, an anchor at 5 moves both ends to 3 and drops the selection. An
    // anchor at 1 with the focus at 6 stays, and the clamp below brings the focus to 3.
    if (m_CaretAnchor > n)
        m_CaretAnchor = m_CaretFocus = n;
    // The focus can lie beyond the new end on its own (a selection that
    // reached further than the anchor).
    m_CaretFocus = std::clamp(m_CaretFocus, 0, n);
    // Sent once the text and both positions agree, since a handler may read them or set the text
    // again.
    SendValueChanged();
    UpdateLabel();
}

void InputField::set_textGraphic(Text* value)
{
    PropertySetter::SetReference(m_TextGraphic, value);
}

void InputField::set_placeholder(Graphic* value)
{
    PropertySetter::SetReference(m_Placeholder, value);
}

// The preset is applied only when it really changes. Setting the current preset again therefore
// does not undo anything, and UserDefined leaves the detailed settings as they are.
void InputField::set_contentPreset(InputContentType value)
{
    if (PropertySetter::SetValue(m_ContentPreset, value))
        ApplyContentPreset();
}

void InputField::set_lineMode(LineMode value)
{
    if (!PropertySetter::SetValue(m_LineMode, value))
        return;
    // The two presets named here leave the line mode open, matching setsLineMode in
    // ApplyContentPreset. The others prescribe a single line, so changing the mode by hand means
    // the field no longer follows its preset.
    if (m_ContentPreset != InputContentType::PlainText && m_ContentPreset != InputContentType::AutocorrectedText)
        SwitchToUserDefined();
}

void InputField::set_inputType(InputKind value)
{
    // A kind chosen by hand departs from the preset, so the preset becomes UserDefined. The
    // keyboard and filter setters follow the same rule; assigning the value already held changes
    // nothing.
    if (PropertySetter::SetValue(m_InputType, value))
        SwitchToUserDefined();
}

void InputField::set_keyboardType(TouchScreenKeyboardType value)
{
    if (PropertySetter::SetValue(m_KeyboardType, value))
        SwitchToUserDefined();
}

void InputField::set_charFilter(CharFilter value)
{
    if (PropertySetter::SetValue(m_CharFilter, value))
        SwitchToUserDefined();
}

void InputField::set_asteriskChar(char16_t value)
{
    PropertySetter::SetValue(m_AsteriskChar, value);
}

// Takes effect at the next Insert. Text already longer than the new limit is not shortened here.
void InputField::set_characterLimit(int32_t value)
{
    PropertySetter::SetValue(m_CharacterLimit, value);
}

void InputField::set_hideMobileInput(bool value)
{
    PropertySetter::SetValue(m_HideMobileInput, value);
}

void InputField::set_editEnded(TextEditEvent* value)
{
    PropertySetter::SetReference(m_EditEnded, value);
}

void InputField::set_onValueChange(TextEditEvent* value)
{
    PropertySetter::SetReference(m_OnValueChange, value);
}

// Once set, the callback replaces the character filter altogether; ValidateTyped does not consult
// m_CharFilter while it exists.
void InputField::set_onValidateInput(ValidateInputCallback* value)
{
    PropertySetter::SetReference(m_OnValidateInput, value);
}

void InputField::set_selectionColor(Color value)
{
    PropertySetter::SetColor(m_SelectionColor, value);
}

void InputField::set_caretBlinkSpeed(float value)
{
    // Restarts the blinking so the new speed applies at once, but only during editing, when there
    // is a caret to blink.
    if (PropertySetter::SetValue(m_CaretBlinkSpeed, value) && m_IsEditing)
        StartBlinking();
}

void InputField::SwitchToUserDefined()
{
    m_ContentPreset = InputContentType::UserDefined;
}

// Translates the preset into line mode, kind, keyboard and filter. It writes the fields directly:
// going through the setters would call SwitchToUserDefined and lose the preset being applied.
void InputField::ApplyContentPreset()
{
    struct Preset
    {
        // False for presets that work with any line mode, so a multi-line field keeps its setting
        // under them.
        bool setsLineMode;
        InputKind kind;
        TouchScreenKeyboardType keyboard;
        CharFilter filter;
    };
    using K = TouchScreenKeyboardType;
    Preset p{};
    switch (m_ContentPreset)
    {
        case InputContentType::PlainText:
            p = {false, InputKind::Plain, K::Default, CharFilter::AnyChar};
            break;
        case InputContentType::AutocorrectedText:
            p = {false, InputKind::Autocorrecting, K::Default, CharFilter::AnyChar};
            break;
        case InputContentType::WholeNumber:
            p = {true, InputKind::Plain, K::NumberPad, CharFilter::IntegerChars};
            break;
        case InputContentType::FractionalNumber:
            p = {true, InputKind::Plain, K::NumbersAndPunctuation, CharFilter::DecimalChars};
            break;
        case InputContentType::LettersAndDigits:
            p = {true, InputKind::Plain, K::ASCIICapable, CharFilter::LetterDigitChars};
            break;
        case InputContentType::PersonName:
            p = {true, InputKind::Plain, K::Default, CharFilter::PersonNameChars};
            break;
        case InputContentType::EmailText:
            p = {true, InputKind::Plain, K::EmailAddress, CharFilter::EmailChars};
            break;
        case InputContentType::HiddenText:
            p = {true, InputKind::Masked, K::Default, CharFilter::AnyChar};
            break;
        case InputContentType::HiddenNumber:
            p = {true, InputKind::Masked, K::NumberPad, CharFilter::IntegerChars};
            break;
        default:
            return; // UserDefined keeps everything
    }
    if (p.setsLineMode)
        m_LineMode = LineMode::OneLine;
    m_InputType = p.kind;
    m_KeyboardType = p.keyboard;
    m_CharFilter = p.filter;
}

// ---- positions ---------------------------------------------------------------------------------------
int32_t InputField::CompositionLength()
{
    return Length(Input::get_compositionString());
}

int32_t InputField::TextLength()
{
    return Length(m_Text);
}

// Keeps the stored anchor within [0, text length]. The clamp uses the current m_Text, so an edit
// must store its new text before it moves the caret. WriteFocus follows the same rule.
void InputField::WriteAnchor(int32_t value)
{
    m_CaretAnchor = std::clamp(value, 0, TextLength());
}

void InputField::WriteFocus(int32_t value)
{
    m_CaretFocus = std::clamp(value, 0, TextLength());
}

// The public positions count the composition as if it lay before the caret: a stored anchor of 3
// with 2 composed characters reads as 5. Such a value can lie past the end of m_Text, so don't
// index the text with it unclamped.
int32_t InputField::get_anchorIndex()
{
    return m_CaretAnchor + CompositionLength();
}

int32_t InputField::get_focusIndex()
{
    return m_CaretFocus + CompositionLength();
}

// Ignored during composition, because the value a caller got from the getter includes the
// composition length and would be stored shifted.
void InputField::set_anchorIndex(int32_t value)
{
    if (CompositionLength() == 0)
        WriteAnchor(value);
}

void InputField::set_focusIndex(int32_t value)
{
    if (CompositionLength() == 0)
        WriteFocus(value);
}

// Puts both ends on one place, which clears any selection. Like the two setters it calls, it does
// nothing during composition.
void InputField::set_caretIndex(int32_t value)
{
    set_anchorIndex(value);
    set_focusIndex(value);
}

String* InputField::get_clipboard()
{
    return AMBREL_ICALL("VeltoEngine.GUIUtility::get_systemCopyBuffer()", String * (*)())();
}

void InputField::set_clipboard(String* value)
{
    AMBREL_ICALL("VeltoEngine.GUIUtility::set_systemCopyBuffer(System.String)", void (*)(String*))(value);
}

// ---- editing -------------------------------------------------------------------------------------------
// The text is cut only at the stored positions: while a composition string
// exists the positions the editing reads lie beyond them by its length, and
// would reach past the end of the text.
String* InputField::SelectedText()
{
    if (!get_hasRangeSelected())
        return Empty();
    const int32_t a = m_CaretAnchor, f = m_CaretFocus;
    // The focus may lie on either side of the anchor: anchor 5 and focus 2 give the characters at
    // 2, 3 and 4.
    return Slice(m_Text, std::min(a, f), std::max(a, f));
}

// Removes the selected characters and leaves the caret where they began. With "hello", anchor 4
// and focus 1, the text becomes "ho" and both positions 1. It neither sends the change event nor
// updates the label; callers do what they need of that, and the result tells them whether
// characters really went.
bool InputField::DeleteSelection()
{
    if (!get_hasRangeSelected())
        return false;
    const int32_t n = TextLength();
    // Clamping keeps erase valid even if the stored positions lie beyond a text that has become
    // shorter; std::u16string::erase throws when its start is past the end.
    const int32_t lo = std::clamp(std::min(m_CaretAnchor, m_CaretFocus), 0, n);
    const int32_t hi = std::clamp(std::max(m_CaretAnchor, m_CaretFocus), 0, n);
    std::u16string t = ToU16(m_Text);
    t.erase(static_cast<size_t>(lo), static_cast<size_t>(hi - lo));
    m_Text = FromU16(t);
    m_CaretAnchor = m_CaretFocus = lo;
    return hi > lo;
}

// Removes the selection if there is one, otherwise the character before the caret. At the start of
// the text it returns without an event, so handlers hear nothing when nothing could be deleted.
void InputField::Backspace()
{
    if (get_hasRangeSelected())
        DeleteSelection();
    else if (get_anchorIndex() > 0)
    {
        // Read before the text changes and written after it, when the clamp applies to the
        // shortened text: "abc" with the caret at 3 becomes "ab" with the caret at 2.
        const int32_t next = get_anchorIndex() - 1;
        // The character before the anchor may belong to the composition.
        if (m_CaretAnchor > 0)
        {
            std::u16string t = ToU16(m_Text);
            t.erase(static_cast<size_t>(m_CaretAnchor - 1), 1);
            m_Text = FromU16(t);
        }
        WriteAnchor(next);
        WriteFocus(next);
    }
    else
        return;
    SendValueChanged();
    UpdateLabel();
}

// Removes the selection or the character after the caret. The caret stays put, as the rest of the
// text moves up to it: "abc" with the caret at 1 becomes "ac", still at 1. With nothing after the
// caret it returns without an event.
void InputField::ForwardDelete()
{
    if (get_hasRangeSelected())
        DeleteSelection();
    else if (m_CaretAnchor < TextLength())
    {
        std::u16string t = ToU16(m_Text);
        t.erase(static_cast<size_t>(m_CaretAnchor), 1);
        m_Text = FromU16(t);
    }
    else
        return;
    SendValueChanged();
    UpdateLabel();
}

void InputField::Insert(char16_t ch)
{
    // The selection goes before the limit is checked, so typing over part of a full field works:
    // with a limit of 5 and "ll" selected in "hello", 3 characters remain and the new one fits. A
    // limit of 0 or less means no limit.
    const bool deleted = DeleteSelection();
    if (m_CharacterLimit > 0 && TextLength() >= m_CharacterLimit)
    {
        // The selection it replaced is gone all the same.
        if (deleted)
            SendValueChanged();
        return;
    }
    std::u16string t = ToU16(m_Text);
    // The insertion point must lie within the copied text, end included, for the iterator to be
    // valid.
    t.insert(t.begin() + std::clamp(m_CaretAnchor, 0, static_cast<int32_t>(t.size())), ch);
    m_Text = FromU16(t);
    // Must follow the assignment of m_Text: appending to "ab" moves the caret from 2 to 3, and
    // WriteAnchor would hold it at 2 while the text still had two characters.
    const int32_t next = get_anchorIndex() + 1;
    WriteAnchor(next);
    WriteFocus(next);
    // Insert reports the change but does not call UpdateLabel, unlike Backspace and ForwardDelete.
    SendValueChanged();
}

// Picks one judge for a typed character: the script callback if set, else the character filter,
// else none. A result of 0 means the character is refused, and any other result is inserted in its
// place.
char16_t InputField::ValidateTyped(String* text, int32_t pos, char16_t ch)
{
    if (m_OnValidateInput != nullptr)
    {
        // The argument array takes the String object itself but the addresses of the two values.
        // The order has to match the Invoke signature registered below: text, position, character.
        void* args[] = {text, &pos, &ch};
        Object* exception = nullptr;
        Object* answer = ambrel::InvokeDelegate(m_OnValidateInput, args, &exception);
        // An error in the script's callback is passed on to the caller instead of being taken as a
        // refusal.
        if (exception != nullptr)
            ambrel::Raise(exception);
        // The character comes back boxed. A null answer is read as 0 and so refuses the character.
        return answer != nullptr ? *static_cast<char16_t*>(ambrel::Unbox(answer)) : char16_t(0);
    }
    if (m_CharFilter != CharFilter::AnyChar)
        return ValidateChar(text, pos, ch);
    return ch;
}

char16_t InputField::ValidateChar(String* text, int32_t pos, char16_t ch)
{
    // A disabled field lets every character through unfiltered. The AnyChar test repeats the one
    // in ValidateTyped because scripts can call this method on its own.
    if (m_CharFilter == CharFilter::AnyChar || !get_enabled())
        return ch;
    return FilterChar(m_CharFilter, Chars(text), Length(text), pos, ch);
}

void InputField::AppendChar(char16_t ch)
{
    // On platforms with an on-screen keyboard the text comes from that keyboard, so typed
    // characters are dropped here.
    if (TouchKeyboardSupported())
        return;
    // The character may come back altered, for instance with its case changed by the name filter,
    // so the result and not the typed character goes to Insert.
    ch = ValidateTyped(m_Text, get_anchorIndex(), ch);
    if (ch == 0)
        return;
    Insert(ch);
}

// Feeds a string through AppendChar one character at a time, so each is validated against the text
// as it stands after the one before. Every accepted character raises its own change event, and the
// limit can cut the string short.
void InputField::AppendString(String* s)
{
    if (TouchKeyboardSupported() || s == nullptr)
        return;
    // The loop runs on a native copy, because AppendChar can run script code and replaces m_Text
    // as it goes.
    const std::u16string chars = ToU16(s);
    for (char16_t c : chars)
        if (c >= 32)
            AppendChar(c);
}

// The anchor goes to the end and the focus to the start, so a following shift-move changes the
// selection from its left edge.
void InputField::SelectAll()
{
    WriteAnchor(TextLength());
    WriteFocus(0);
}

// With shift only the focus moves and the selection stretches from the old anchor; without it both
// ends meet at the end of the text. Unlike MoveLeft and MoveRight, it updates the label itself.
void InputField::MoveToTextEnd(bool shift)
{
    if (shift)
        WriteFocus(TextLength());
    else
    {
        WriteAnchor(TextLength());
        WriteFocus(get_anchorIndex());
    }
    UpdateLabel();
}

void InputField::MoveToTextStart(bool shift)
{
    if (shift)
        WriteFocus(0);
    else
    {
        WriteAnchor(0);
        WriteFocus(get_anchorIndex());
    }
    UpdateLabel();
}

void InputField::MoveLeft(bool shift, bool word)
{
    // Without shift a selection just collapses to its left edge, with no further step: a selection
    // from 2 to 5 leaves the caret at 2. MoveRight would leave it at 5.
    if (get_hasRangeSelected() && !shift)
    {
        const int32_t to = std::min(get_anchorIndex(), get_focusIndex());
        WriteAnchor(to);
        WriteFocus(to);
        return;
    }
    // Steps from the focus, the moving end. At the start this gives -1, which WriteFocus and
    // WriteAnchor clamp to 0.
    const int32_t to = word ? PreviousWordStart() : get_focusIndex() - 1;
    if (!shift)
        WriteAnchor(to);
    WriteFocus(to);
}

void InputField::MoveRight(bool shift, bool word)
{
    if (get_hasRangeSelected() && !shift)
    {
        const int32_t to = std::max(get_anchorIndex(), get_focusIndex());
        WriteAnchor(to);
        WriteFocus(to);
        return;
    }
    const int32_t to = word ? NextWordStart() : get_focusIndex() + 1;
    if (!shift)
        WriteAnchor(to);
    WriteFocus(to);
}

void InputField::MoveUp(bool shift, bool toLineStart)
{
    // Collapses the selection but, unlike MoveLeft, does not return: the line move below then
    // starts from the selection's left edge, because it reads the focus again.
    if (get_hasRangeSelected() && !shift)
    {
        const int32_t to = std::min(get_anchorIndex(), get_focusIndex());
        WriteAnchor(to);
        WriteFocus(to);
    }
    // A single-line field has no line above, so the caret goes to the start of the text; MoveDown
    // sends it to the end.
    const int32_t to = get_isMultiLine() ? LineUpPosition(get_focusIndex(), toLineStart) : 0;
    if (shift)
        WriteFocus(to);
    else
    {
        WriteAnchor(to);
        WriteFocus(to);
    }
}

void InputField::MoveDown(bool shift, bool toLineEnd)
{
    // Collapses to the right edge, and the line move below goes on from there.
    if (get_hasRangeSelected() && !shift)
    {
        const int32_t to = std::max(get_anchorIndex(), get_focusIndex());
        WriteAnchor(to);
        WriteFocus(to);
    }
    const int32_t to = get_isMultiLine() ? LineDownPosition(get_focusIndex(), toLineEnd) : TextLength();
    if (shift)
        WriteFocus(to);
    else
    {
        WriteAnchor(to);
        WriteFocus(to);
    }
}

// Returns the position just after the next separator, or the end of the text when there is none.
// With a separator at index 3 and the focus at 0, the answer is 4. The search starts one past the
// focus, so a separator right at the caret is passed over.
int32_t InputField::NextWordStart()
{
    const int32_t n = TextLength();
    const int32_t from = get_focusIndex() + 1;
    if (from >= n)
        return n;
    const char16_t* t = Chars(m_Text);
    for (int32_t i = from; i < n; ++i)
        if (std::char_traits<char16_t>::find(kWordSeparators, 3, t[i]) != nullptr)
            return i + 1;
    return n;
}

int32_t InputField::PreviousWordStart()
{
    // Starts two back so that a caret already at a word start moves on. With a separator at 3 and
    // the focus at 4, starting at 3 would return 4 again; starting at 2 finds the word before it.
    const int32_t from = get_focusIndex() - 2;
    if (from < 0)
        return 0;
    const char16_t* t = Chars(m_Text);
    // The focus index includes the composition length and may point past the stored text, so the
    // search begins at the last real character at most.
    for (int32_t i = std::min(from, TextLength() - 1); i >= 0; --i)
        if (std::char_traits<char16_t>::find(kWordSeparators, 3, t[i]) != nullptr)
            return i + 1;
    return 0;
}

// Sends get_text, so during touch editing handlers receive the keyboard's text. It does not check
// that anything changed; the callers decide that.
void InputField::SendValueChanged()
{
    if (m_OnValueChange != nullptr)
        Events::Invoke(m_OnValueChange, get_text());
}

// Sends the stored m_Text, unlike SendValueChanged, so text held only by the on-screen keyboard
// must be copied into m_Text before this runs.
void InputField::SendEndEdit()
{
    if (m_EditEnded != nullptr)
        Events::Invoke(m_EditEnded, m_Text);
}
} // namespace VeltoEngine::UI

// Makes the field's types known to the managed runtime under the names scripts use. The quoted
// field names also identify the serialized values, so renaming one cuts existing data off from its
// field; the notes beside some attributes give earlier names.
AMBREL_CLASSES(VeltoUIInputField)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    using F = InputField;
    const char* ns = kUINamespace;
    // For methods the runtime calls through an interface or a base class, such as the event
    // handlers and Rebuild.
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    constexpr uint16_t kOverridable = kMethodFamily | kMethodVirtual;
    // For state that lives only while the program runs, such as the caret, drag and keyboard
    // fields; it is kept out of saved data.
    constexpr uint16_t kRunTime = kFieldPrivate | kFieldNotSerialized;
    DefineEnum<int32_t>(kUIAssembly, ns, "InputContentType");
    DefineEnum<int32_t>(kUIAssembly, ns, "InputKind");
    DefineEnum<int32_t>(kUIAssembly, ns, "LineMode");
    DefineEnum<int32_t>(kUIAssembly, ns, "CharFilter");
    DefineEnum<int32_t>(kUIAssembly, ns, "EditResult");
    // Invoke has no body of its own here: calls go through the runtime's general delegate invoker.
    // Its parameter types must stay in step with the argument array in ValidateTyped.
    DefineClass<ValidateInputCallback>(kUIAssembly, ns, "ValidateInputCallback")
        .Parent("System", "MulticastDelegate")
        .Flags(kTypePublic | kTypeSealed)
        .RawMethod("Invoke", TypeRef{"System", "Char"},
                   {TypeRef{"System", "String"}, TypeRef{"System", "Int32"}, TypeRef{"System", "Char"}},
                   &ambrel::InvokeDelegateInvoker, kMethodPublic | kMethodVirtual);
    // Derives from the generic one-argument event closed over String, which is why
    // SendValueChanged and SendEndEdit pass one string each. It adds no state of its own and uses
    // the shared event constructor.
    DefineClass<TextEditEvent>(kUIAssembly, ns, "TextEditEvent")
        .Flags(kTypePublic | kTypeSerializable)
        .Parent("VeltoEngine.Events", "PersistentEvent`1", {TypeRef{"System", "String"}})
        .Method<&VeltoEngine::Events::PersistentEventN::Ctor>(".ctor");
    // Menu "UI/Input Field", position 31.
    DefineClass<F>(kUIAssembly, ns, "InputField")
        .Parent(ns, "Selectable")
        .Implements(ns, "IUpdateSelectedTarget")
        .Implements(ns, "IBeginDragTarget")
        .Implements(ns, "IDragTarget")
        .Implements(ns, "IEndDragTarget")
        .Implements(ns, "IPointerClickTarget")
        .Implements(ns, "ISubmitTarget")
        .Implements(ns, "ICanvasRebuildTarget")
        .Field("m_TextGraphic", &F::m_TextGraphic, kFieldFamily)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "text"
        .Field("m_Placeholder", &F::m_Placeholder, kFieldFamily)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_ContentPreset", &F::m_ContentPreset, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_InputType", &F::m_InputType, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "inputType"
        .Field("m_AsteriskChar", &F::m_AsteriskChar, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "asteriskChar"
        .Field("m_KeyboardType", &F::m_KeyboardType, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "keyboardType"
        .Field("m_LineMode", &F::m_LineMode, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_HideMobileInput", &F::m_HideMobileInput, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "hideMobileInput"
        .Field("m_CharFilter", &F::m_CharFilter, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "validation"
        .Field("m_CharacterLimit", &F::m_CharacterLimit, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "characterLimit"
        .Field("m_EditEnded", &F::m_EditEnded, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "m_OnSubmit", "onSubmit"
        .Field("m_OnValueChange", &F::m_OnValueChange, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "onValueChange"
        .Field("m_OnValidateInput", &F::m_OnValidateInput, kRunTime)
        .Field("m_SelectionColor", &F::m_SelectionColor, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "selectionColor"
        .Field("m_Text", &F::m_Text, kFieldFamily)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "mValue"
        .Field("m_CaretBlinkSpeed", &F::m_CaretBlinkSpeed, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField") // 0 to 4
        .Field("m_Keyboard", &F::m_Keyboard, kRunTime)
        .Field("m_CaretAnchor", &F::m_CaretAnchor, kRunTime)
        .Field("m_CaretFocus", &F::m_CaretFocus, kRunTime)
        .Field("m_IsEditing", &F::m_IsEditing, kRunTime)
        .Field("m_ActivateNextUpdate", &F::m_ActivateNextUpdate, kRunTime)
        .Field("m_PreEditText", &F::m_PreEditText, kRunTime)
        .Field("m_EditCanceled", &F::m_EditCanceled, kRunTime)
        .Field("m_DrawStart", &F::m_DrawStart, kRunTime)
        .Field("m_DrawEnd", &F::m_DrawEnd, kRunTime)
        .Field("m_CaretVisible", &F::m_CaretVisible, kRunTime)
        .Field("m_BlinkRoutine", &F::m_BlinkRoutine, kRunTime)
        .Field("m_BlinkStart", &F::m_BlinkStart, kRunTime)
        .Field("m_DragActive", &F::m_DragActive, kRunTime)
        .Field("m_DragOutside", &F::m_DragOutside, kRunTime)
        .Field("m_DragRoutine", &F::m_DragRoutine, kRunTime)
        .Field("m_FocusTransitionDone", &F::m_FocusTransitionDone, kRunTime)
        .Field("m_EventRecord", &F::m_EventRecord, kRunTime)
        .Field("m_InputGenerator", &F::m_InputGenerator, kRunTime)
        .Field("m_LabelGuard", &F::m_LabelGuard, kRunTime)
        .Field("m_CaretRectTransform", &F::m_CaretRectTransform, kRunTime)
        .Field("m_CaretRenderer", &F::m_CaretRenderer, kRunTime)
        .Field("m_CaretMesh", &F::m_CaretMesh, kRunTime)
        .Field("m_CaretVertices", &F::m_CaretVertices, kRunTime)
        .Field("m_TextDirtyAction", &F::m_TextDirtyAction, kRunTime)
        .Method<&F::Ctor>(".ctor")
        .Method<&F::get_text>("get_text")
        .Method<&F::set_text>("set_text")
        .Method<&F::get_textGraphic>("get_textGraphic")
        .Method<&F::set_textGraphic>("set_textGraphic")
        .Method<&F::get_placeholder>("get_placeholder")
        .Method<&F::set_placeholder>("set_placeholder")
        .Method<&F::get_contentPreset>("get_contentPreset")
        .Method<&F::set_contentPreset>("set_contentPreset")
        .Method<&F::get_inputType>("get_inputType")
        .Method<&F::set_inputType>("set_inputType")
        .Method<&F::get_asteriskChar>("get_asteriskChar")
        .Method<&F::set_asteriskChar>("set_asteriskChar")
        .Method<&F::get_keyboardType>("get_keyboardType")
        .Method<&F::set_keyboardType>("set_keyboardType")
        .Method<&F::get_lineMode>("get_lineMode")
        .Method<&F::set_lineMode>("set_lineMode")
        .Method<&F::get_hideMobileInput>("get_hideMobileInput")
        .Method<&F::set_hideMobileInput>("set_hideMobileInput")
        .Method<&F::get_charFilter>("get_charFilter")
        .Method<&F::set_charFilter>("set_charFilter")
        .Method<&F::get_characterLimit>("get_characterLimit")
        .Method<&F::set_characterLimit>("set_characterLimit")
        .Method<&F::get_editEnded>("get_editEnded")
        .Method<&F::set_editEnded>("set_editEnded")
        .Method<&F::get_onValueChange>("get_onValueChange")
        .Method<&F::set_onValueChange>("set_onValueChange")
        .Method<&F::get_onValidateInput>("get_onValidateInput")
        .Method<&F::set_onValidateInput>("set_onValidateInput")
        .Method<&F::get_selectionColor>("get_selectionColor")
        .Method<&F::set_selectionColor>("set_selectionColor")
        .Method<&F::get_caretBlinkSpeed>("get_caretBlinkSpeed")
        .Method<&F::set_caretBlinkSpeed>("set_caretBlinkSpeed")
        .Method<&F::get_isEditing>("get_isEditing")
        .Method<&F::get_editCanceled>("get_editCanceled")
        .Method<&F::get_isMultiLine>("get_isMultiLine")
        .Method<&F::get_hideMobileInputEffective>("get_hideMobileInputEffective")
        .Method<&F::get_caretIndex>("get_caretIndex")
        .Method<&F::set_caretIndex>("set_caretIndex")
        .Method<&F::get_anchorIndex>("get_anchorIndex")
        .Method<&F::set_anchorIndex>("set_anchorIndex")
        .Method<&F::get_focusIndex>("get_focusIndex")
        .Method<&F::set_focusIndex>("set_focusIndex")
        .Method<&F::get_hasRangeSelected>("get_hasRangeSelected")
        .Method<&F::get_clipboard>("get_clipboard", kMethodPrivate | kMethodStatic)
        .Method<&F::set_clipboard>("set_clipboard", kMethodPrivate | kMethodStatic)
        .Method<&F::SelectedText>("SelectedText", kMethodPrivate)
        .Method<&F::DeleteSelection>("DeleteSelection", kMethodPrivate)
        .Method<&F::Backspace>("Backspace", kMethodPrivate)
        .Method<&F::ForwardDelete>("ForwardDelete", kMethodPrivate)
        .Method<&F::Insert>("Insert", kMethodPrivate)
        .Method<&F::AppendChar>("AppendChar", kMethodFamily)
        .Method<&F::AppendString>("AppendString", kMethodFamily)
        .Method<&F::SelectAll>("SelectAll", kMethodFamily)
        .Method<&F::MoveToTextEnd>("MoveToTextEnd")
        .Method<&F::MoveToTextStart>("MoveToTextStart")
        .Method<&F::MoveLeft>("MoveLeft", kMethodPrivate)
        .Method<&F::MoveRight>("MoveRight", kMethodPrivate)
        .Method<static_cast<void (F::*)(bool, bool)>(&F::MoveUp)>("MoveUp", kMethodPrivate)
        .Method<static_cast<void (F::*)(bool)>(&F::MoveUp)>("MoveUp", kMethodPrivate)
        .Method<static_cast<void (F::*)(bool, bool)>(&F::MoveDown)>("MoveDown", kMethodPrivate)
        .Method<static_cast<void (F::*)(bool)>(&F::MoveDown)>("MoveDown", kMethodPrivate)
        .Method<&F::NextWordStart>("NextWordStart", kMethodPrivate)
        .Method<&F::PreviousWordStart>("PreviousWordStart", kMethodPrivate)
        .Method<&F::SendValueChanged>("SendValueChanged", kMethodPrivate)
        .Method<&F::SendEndEdit>("SendEndEdit", kMethodPrivate)
        .Method<&F::ValidateChar>("ValidateChar", kMethodFamily)
        .Method<&F::ValidateTyped>("ValidateTyped", kMethodPrivate)
        .Method<&F::Activate>("Activate")
        .Method<&F::Deactivate>("Deactivate")
        .Method<&F::ActivateNow>("ActivateNow", kMethodPrivate)
        .Method<&F::HandleKey>("HandleKey", kMethodFamily)
        .Method<&F::HandleUpdateSelected>("HandleUpdateSelected", kVirtual)
        .Method<&F::HandleSelect>("HandleSelect", kVirtual)
        .Method<&F::HandleDeselect>("HandleDeselect", kVirtual)
        .Method<&F::HandlePointerClick>("HandlePointerClick", kVirtual)
        .Method<&F::HandleSubmit>("HandleSubmit", kVirtual)
        .Method<&F::HandlePointerDown>("HandlePointerDown", kVirtual)
        .Method<&F::HandleBeginDrag>("HandleBeginDrag", kVirtual)
        .Method<&F::HandleDrag>("HandleDrag", kVirtual)
        .Method<&F::HandleEndDrag>("HandleEndDrag", kVirtual)
        .Method<&F::ApplyTransition>("ApplyTransition", kOverridable)
        .Method<&F::BlinkRoutine>("BlinkRoutine", kMethodPrivate)
        .Method<&F::DragOutsideRoutine>("DragOutsideRoutine", kMethodPrivate)
        .Method<&F::LateUpdate>("LateUpdate", kVirtual)
        .Method<&F::OnEnable>("OnEnable", kVirtual)
        .Method<&F::OnDisable>("OnDisable", kVirtual)
        .Method<&F::UpdateLabel>("UpdateLabel", kMethodFamily)
        .Method<&F::QueueCaretRebuild>("QueueCaretRebuild", kMethodPrivate)
        .Method<&F::OnTextVerticesDirty>("OnTextVerticesDirty", kMethodPrivate)
        .Method<&F::SelectionInWindow>("SelectionInWindow", kMethodPrivate)
        .Method<&F::CharIndexAt>("CharIndexAt", kMethodFamily)
        .Method<&F::ScreenToLabelLocal>("ScreenToLabelLocal", kMethodPrivate)
        .Method<&F::AlignCaretTransform>("AlignCaretTransform", kMethodPrivate)
        .Method<&F::UpdateCaretGeometry>("UpdateCaretGeometry", kMethodPrivate)
        .Method<&F::Rebuild>("Rebuild", kVirtual)
        .Method<&F::GetTransform>("GetTransform", kVirtual)
        .Method<&F::OnLayoutRebuilt>("OnLayoutRebuilt", kVirtual)
        .Method<&F::OnGraphicRebuilt>("OnGraphicRebuilt", kVirtual)
        .Method<&F::IsDestroyed>("IsDestroyed", kVirtual);
}
