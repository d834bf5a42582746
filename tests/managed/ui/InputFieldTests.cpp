// InputField, its content model: the presets and the setters that turn a
// preset into UserDefined, the character filters, the character limit, the
// value setter and its event, the editing operations on the stored
// positions (with and without an IME composition) and the word moves.
#include "Platform/ambrel/ClassLibrary.h"
#include "tests/managed/ui/InputFieldTestSupport.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{
using namespace inputtest;
using uitest::Journal;
using Lines = std::vector<std::string>;
using Kind = VE::TouchScreenKeyboardType;

ambrel::String* S(const char* utf8)
{
    return ambrel::NewString(utf8);
}

// The field's model state in one line: text, stored anchor and focus.
std::string State(InputField* f)
{
    // The anchor is printed before the focus, the end that moves, so "xyzc 3:0" is a selection
    // made backwards from 3 to 0, while two equal numbers are a plain caret.
    return Utf8(f->m_Text) + " " + std::to_string(f->m_CaretAnchor) + ":" + std::to_string(f->m_CaretFocus);
}

// Writes the stored positions straight into the fields. Unlike set_caretIndex it neither clamps
// nor waits for a composition to end, so callers pass positions that lie within the current text.
void Place(InputField* f, int32_t anchor, int32_t focus)
{
    f->m_CaretAnchor = anchor;
    f->m_CaretFocus = focus;
}

TEST_F(InputFieldTest, EachPresetSetsItsFourFieldsAndKeepsTheLineModeWhereItSaysSo)
{
    InputField* f = NewField("F");
    struct Row
    {
        InputContentType preset;
        // True where the preset leaves the line mode as it finds it; with the other presets the
        // field must come out as OneLine.
        bool keepsLines;
        InputKind kind;
        Kind keyboard;
        CharFilter filter;
    } rows[] = {
        {InputContentType::PlainText, true, InputKind::Plain, Kind::Default, CharFilter::AnyChar},
        {InputContentType::AutocorrectedText, true, InputKind::Autocorrecting, Kind::Default, CharFilter::AnyChar},
        {InputContentType::WholeNumber, false, InputKind::Plain, Kind::NumberPad, CharFilter::IntegerChars},
        {InputContentType::FractionalNumber, false, InputKind::Plain, Kind::NumbersAndPunctuation,
         CharFilter::DecimalChars},
        {InputContentType::LettersAndDigits, false, InputKind::Plain, Kind::ASCIICapable, CharFilter::LetterDigitChars},
        {InputContentType::PersonName, false, InputKind::Plain, Kind::Default, CharFilter::PersonNameChars},
        {InputContentType::EmailText, false, InputKind::Plain, Kind::EmailAddress, CharFilter::EmailChars},
        {InputContentType::HiddenText, false, InputKind::Masked, Kind::Default, CharFilter::AnyChar},
        {InputContentType::HiddenNumber, false, InputKind::Masked, Kind::NumberPad, CharFilter::IntegerChars},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(int(r.preset));
        // From a user-defined state that differs in every field.
        f->set_contentPreset(InputContentType::UserDefined);
        // Raw field writes keep this starting state independent of the setters, whose effect on
        // the preset is a matter for the next test.
        f->m_LineMode = LineMode::LinesNewlineOnReturn;
        f->m_InputType = InputKind::Autocorrecting;
        f->m_KeyboardType = Kind::URL;
        f->m_CharFilter = CharFilter::EmailChars;
        f->set_contentPreset(r.preset);
        EXPECT_EQ(f->get_contentPreset(), r.preset) << "the preset's own writes do not make it UserDefined";
        EXPECT_EQ(f->get_lineMode(), r.keepsLines ? LineMode::LinesNewlineOnReturn : LineMode::OneLine);
        EXPECT_EQ(f->get_inputType(), r.kind);
        EXPECT_EQ(f->get_keyboardType(), r.keyboard);
        EXPECT_EQ(f->get_charFilter(), r.filter);
    }
    // UserDefined keeps what is there.
    f->set_contentPreset(InputContentType::UserDefined);
    // Both values are what the last row, HiddenNumber, left in the field, so these two
    // expectations depend on the order of the table.
    EXPECT_EQ(f->get_charFilter(), CharFilter::IntegerChars);
    EXPECT_EQ(f->get_inputType(), InputKind::Masked);
}

TEST_F(InputFieldTest, ChangingAPresetsFieldMakesItUserDefinedButAMultiLineModeKeepsThePlainPresets)
{
    InputField* f = NewField("F");
    struct Case
    {
        const char* what;
        InputContentType from;
        std::function<void()> change;
        // Equal to the starting preset when the setter changes nothing or the preset allows the
        // change. NumberPad is already the keyboard of HiddenNumber, so setting it again keeps the
        // preset, while PhonePad gives UserDefined.
        InputContentType after;
    } cases[] = {
        {"keyboard of a hidden number", InputContentType::HiddenNumber,
         [&] { f->set_keyboardType(Kind::PhonePad); }, InputContentType::UserDefined},
        {"the same keyboard again", InputContentType::HiddenNumber, [&] { f->set_keyboardType(Kind::NumberPad); },
         InputContentType::HiddenNumber},
        {"filter", InputContentType::EmailText, [&] { f->set_charFilter(CharFilter::AnyChar); },
         InputContentType::UserDefined},
        {"input type", InputContentType::PlainText, [&] { f->set_inputType(InputKind::Masked); },
         InputContentType::UserDefined},
        {"lines on plain text", InputContentType::PlainText,
         [&] { f->set_lineMode(LineMode::LinesNewlineOnReturn); }, InputContentType::PlainText},
        {"lines on autocorrected text", InputContentType::AutocorrectedText,
         [&] { f->set_lineMode(LineMode::LinesSubmitOnReturn); }, InputContentType::AutocorrectedText},
        {"lines on a name", InputContentType::PersonName, [&] { f->set_lineMode(LineMode::LinesSubmitOnReturn); },
         InputContentType::UserDefined},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The plain presets keep the line mode they find, so a multi-line mode from one case would
        // leak into the next: "lines on plain text" leaves LinesNewlineOnReturn, which
        // AutocorrectedText would not reset. Starting from OneLine makes each line-mode case a
        // real change.
        f->set_lineMode(LineMode::OneLine);
        f->set_contentPreset(InputContentType::UserDefined);
        f->set_contentPreset(c.from);
        c.change();
        EXPECT_EQ(f->get_contentPreset(), c.after);
    }
    // The hidden number's other three fields stay when its keyboard changes.
    f->set_contentPreset(InputContentType::UserDefined);
    f->set_contentPreset(InputContentType::HiddenNumber);
    f->set_keyboardType(Kind::PhonePad);
    // The last case above left LinesSubmitOnReturn in the field, so OneLine here was written by
    // the HiddenNumber preset and then survived the keyboard change.
    EXPECT_EQ(f->get_lineMode(), LineMode::OneLine);
    EXPECT_EQ(f->get_inputType(), InputKind::Masked);
    EXPECT_EQ(f->get_charFilter(), CharFilter::IntegerChars);
}

// Typed one by one at the end of the text; U+00AC marks a refused character.
std::u16string TypeThrough(InputField* f, CharFilter filter, const char16_t* typed, const char16_t* start)
{
    f->set_charFilter(filter);
    // The text grows in this local string and the filter is asked directly through ValidateChar,
    // so the field's own text, caret and character limit play no part in the result.
    std::u16string text(start);
    std::u16string out;
    for (const char16_t* c = typed; *c != 0; ++c)
    {
        ambrel::String* current = ambrel::NewStringUTF16(text.data(), text.size());
        // The position passed is the end of the text accepted so far. An answer of 0 is a refusal;
        // any other answer is the character to insert, which may differ in case from the typed
        // one.
        const char16_t answer = f->ValidateChar(current, int32_t(text.size()), *c);
        if (answer == 0)
            out.push_back(u'\u00ac');
        else
        {
            text.push_back(answer);
            out.push_back(answer);
        }
    }
    return out;
}

TEST_F(InputFieldTest, TheCharacterFiltersAcceptRefuseAndRecaseAsTheirTableSays)
{
    InputField* f = NewField("F");
    struct Row
    {
        CharFilter filter;
        // Text that is there before the typing starts. It shifts the first position but is not
        // part of the result: after "1" a '-' is typed at position 1 and refused.
        const char16_t* start;
        const char16_t* typed;
        // Holds one character for each typed one, so the two strings line up. In "ANNE  o''neil"
        // the second space and the second apostrophe become marks, the 'o' after the space is
        // raised, and the 'n' after the apostrophe stays small.
        const char16_t* result;
    } rows[] = {
        {CharFilter::AnyChar, u"", u"a-1 .@", u"a-1 .@"},
        // '-' only first; a leading '-' refuses anything typed before it.
        {CharFilter::IntegerChars, u"", u"-12-a.3", u"-12\u00ac\u00ac\u00ac3"},
        {CharFilter::IntegerChars, u"1", u"+-", u"\u00ac\u00ac"},
        {CharFilter::DecimalChars, u"", u"3.1.4", u"3.1\u00ac4"},
        {CharFilter::DecimalChars, u"", u"3..14", u"3.\u00ac14"},
        {CharFilter::LetterDigitChars, u"", u"aZ9_ -\u00e9", u"aZ9\u00ac\u00ac\u00ac\u00ac"},
        {CharFilter::PersonNameChars, u"", u"john smith", u"John Smith"},
        {CharFilter::PersonNameChars, u"", u"ANNE  o''neil", u"Anne \u00acO'\u00acneil"},
        {CharFilter::PersonNameChars, u"", u"\u00e9va 3", u"\u00c9va \u00ac"},
        {CharFilter::EmailChars, u"", u"a.b@@c..d", u"a.b@\u00acc.\u00acd"},
        {CharFilter::EmailChars, u"", u"x+y_z!#$", u"x+y_z!#$"},
        {CharFilter::EmailChars, u"", u"a b,c<", u"a\u00acb\u00acc\u00ac"},
    };
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        // The comparison below is a plain true or false and does not print the two strings, so
        // this index is what identifies a failing row.
        SCOPED_TRACE(i);
        const Row& r = rows[i];
        EXPECT_TRUE(TypeThrough(f, r.filter, r.typed, r.start) == r.result);
    }
}

TEST_F(InputFieldTest, TheIntegerFilterRefusesEverythingAtTheStartOfANegativeNumber)
{
    InputField* f = NewField("F");
    f->set_charFilter(CharFilter::IntegerChars);
    // Position 0 lies before the existing '-', so even a digit is refused there: inserting '5'
    // would give "5-12". Without a leading '-', as in the "12" below, a '-' at 0 is accepted.
    for (char16_t c : {u'5', u'-', u'0'})
        EXPECT_EQ(f->ValidateChar(S("-12"), 0, c), 0) << char(c);
    EXPECT_EQ(f->ValidateChar(S("12"), 0, u'-'), u'-');
    EXPECT_EQ(f->ValidateChar(S("12"), 1, u'-'), 0);
    // A disabled field lets everything through.
    f->set_enabled(false);
    EXPECT_EQ(f->ValidateChar(S("12"), 1, u'x'), u'x');
}

TEST_F(InputFieldTest, TypedCharactersStopAtTheLimitAndTheValueSetterDoesNotCut)
{
    EditInPlace();
    InputField* f = NewField("F");
    f->set_characterLimit(3);
    // 'd' and 'e' arrive when the text already holds three characters. They are dropped without an
    // event, so the journal ends at "changed:abc".
    for (char16_t c : std::u16string(u"abcde"))
        f->AppendChar(c);
    EXPECT_EQ(State(f), "abc 3:3");
    EXPECT_EQ(Journal(), (Lines{"changed:a", "changed:ab", "changed:abc"}));
    // A selection is replaced within the limit.
    Place(f, 1, 2);
    // The selected 'b' is removed first, which leaves two characters and room for one more under
    // the limit of 3. 'X' goes in at 1 and the caret ends behind it at 2.
    f->AppendChar(u'X');
    EXPECT_EQ(State(f), "aXc 2:2");
    // Not cut by the setter.
    f->set_text(S("abcdef"));
    EXPECT_EQ(Utf8(f->get_text()), "abcdef");
    // Over the limit a replaced selection is still a change: it is reported.
    Journal().clear();
    Place(f, 0, 1);
    // Removing the selected 'a' still leaves five characters, over the limit of 3, so 'Z' is not
    // inserted. The text has changed all the same, and exactly one event reports it.
    f->AppendChar(u'Z');
    EXPECT_EQ(State(f), "bcdef 0:0");
    EXPECT_EQ(Journal(), (Lines{"changed:bcdef"}));
}

TEST_F(InputFieldTest, TheValueSetterRaisesOnlyOnChangesAndKeepsBothPositionsInsideTheNewText)
{
    InputField* f = NewField("F");
    f->set_text(S("hello world"));
    EXPECT_EQ(Journal(), (Lines{"changed:hello world"}));
    Journal().clear();
    f->set_text(S("hello world"));
    f->set_text(nullptr);
    f->set_text(nullptr);
    EXPECT_EQ(Journal(), (Lines{"changed:"})) << "the same value again raises nothing; null is the empty string";
    // A null value is stored as an empty string, so readers of the text get an object back even
    // after set_text(nullptr).
    ASSERT_NE(f->get_text(), nullptr);
    // The anchor beyond the new end takes both positions there...
    f->set_text(S("hello world"));
    Place(f, 11, 2);
    f->set_text(S("hi"));
    EXPECT_EQ(State(f), "hi 2:2");
    // ... and so does a focus that reached further than the anchor.
    f->set_text(S("hello world"));
    Place(f, 0, 11);
    f->set_text(S("hi"));
    // Only the focus is pulled back, from 11 to the new end at 2. The anchor at 0 still fits and
    // stays, so all of "hi" is selected, and the Backspace below relies on that.
    EXPECT_EQ(State(f), "hi 0:2");
    Journal().clear();
    f->Backspace();
    EXPECT_EQ(State(f), " 0:0") << "the selection the short text still holds is deleted";
}

TEST_F(InputFieldTest, EditingOperationsMoveTheCaretAndRaiseTheValueEventOnlyOnChanges)
{
    EditInPlace();
    InputField* f = NewField("F");
    f->set_text(S("abcd"));
    Journal().clear();
    struct Step
    {
        const char* what;
        int32_t anchor, focus;
        std::function<void()> op;
        // Each step starts from the text the step before it left, and only the positions are set
        // anew. Adding, removing or moving a step that changes the text therefore alters the
        // expected states after it.
        const char* state;
        bool changes;
    } steps[] = {
        {"backspace at the start", 0, 0, [&] { f->Backspace(); }, "abcd 0:0", false},
        {"backspace", 2, 2, [&] { f->Backspace(); }, "acd 1:1", true},
        {"backspace over a selection", 3, 1, [&] { f->Backspace(); }, "a 1:1", true},
        {"delete at the end", 1, 1, [&] { f->ForwardDelete(); }, "a 1:1", false},
        {"typed", 1, 1, [&] { f->AppendChar(u'b'); }, "ab 2:2", true},
        {"delete", 0, 0, [&] { f->ForwardDelete(); }, "b 0:0", true},
        {"typed over a reversed selection", 1, 0, [&] { f->AppendChar(u'c'); }, "c 1:1", true},
        {"control characters of a paste", 0, 0, [&] { f->AppendString(S("x\ty\nz")); }, "xyzc 3:3", true},
        {"select all", 2, 2, [&] { f->SelectAll(); }, "xyzc 4:0", false},
        {"to the end", 1, 1, [&] { f->MoveToTextEnd(false); }, "xyzc 4:4", false},
        {"to the start with shift", 3, 3, [&] { f->MoveToTextStart(true); }, "xyzc 3:0", false},
        {"left", 2, 2, [&] { f->MoveLeft(false, false); }, "xyzc 1:1", false},
        {"left collapses a selection", 3, 1, [&] { f->MoveLeft(false, false); }, "xyzc 1:1", false},
        {"left with shift", 3, 3, [&] { f->MoveLeft(true, false); }, "xyzc 3:2", false},
        {"left at the start", 0, 0, [&] { f->MoveLeft(false, false); }, "xyzc 0:0", false},
        {"right collapses to the far end", 1, 3, [&] { f->MoveRight(false, false); }, "xyzc 3:3", false},
        {"right at the end", 4, 4, [&] { f->MoveRight(false, false); }, "xyzc 4:4", false},
        {"up in one line", 3, 3, [&] { f->MoveUp(false); }, "xyzc 0:0", false},
        {"down in one line with shift", 1, 1, [&] { f->MoveDown(true); }, "xyzc 1:4", false},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        Place(f, s.anchor, s.focus);
        // Cleared for each step so that the check below sees this step's events alone. It asks
        // only whether there were any, because pasting several characters can raise one event per
        // accepted character.
        Journal().clear();
        s.op();
        EXPECT_EQ(State(f), s.state);
        EXPECT_EQ(!Journal().empty(), s.changes);
    }
}

TEST_F(InputFieldTest, WordMovesStopAfterSpacesDotsAndCommas)
{
    InputField* f = NewField("F");
    f->set_text(S("ab cd"));
    struct Row
    {
        int32_t focus;
        // In "ab cd" the 'c' is at 3 and the end at 5. Going forward from 0 or 1 stops at 3, and
        // from 3 at the end. Going back from 3 gives 0, not 3, because the space just before the
        // caret is passed over.
        int32_t next, previous;
    } rows[] = {{0, 3, 0}, {1, 3, 0}, {3, 5, 0}, {4, 5, 3}, {5, 5, 3}};
    for (const Row& r : rows)
    {
        Place(f, r.focus, r.focus);
        EXPECT_EQ(f->NextWordStart(), r.next) << r.focus;
        EXPECT_EQ(f->PreviousWordStart(), r.previous) << r.focus;
    }
    f->set_text(S("one.two,three"));
    Place(f, 0, 0);
    f->MoveRight(false, true);
    EXPECT_EQ(f->m_CaretFocus, 4);
    f->MoveRight(false, true);
    EXPECT_EQ(f->m_CaretFocus, 8);
    f->MoveLeft(true, true);
    // The first argument of the moves is shift and the second is word. With shift the anchor stays
    // at 8 while the focus goes back to 4, just after the dot, which selects "two,".
    EXPECT_EQ(State(f), "one.two,three 8:4");
}

// While a composition exists the positions the editing reads are the stored
// ones plus its length; the text must still be cut at the stored ones.
TEST_F(InputFieldTest, EditingWithACompositionCutsTheTextAtTheStoredPositions)
{
    EditInPlace();
    InputField* f = NewField("F");
    f->set_text(S("hello"));
    SetComposition("ka");
    EXPECT_EQ(f->get_caretIndex(), 2) << "stored 0 plus the composition";
    struct Step
    {
        const char* what;
        int32_t anchor, focus;
        std::function<void()> op;
        const char* text;
    } steps[] = {
        {"backspace over the end", 3, 5, [&] { f->Backspace(); }, "hel"},
        {"delete over the end", 5, 3, [&] { f->ForwardDelete(); }, "hel"},
        {"cut of the end", 3, 5, [&] { EXPECT_EQ(Key(f, 120, u'x', VE::Modifier2), EditResult::Continue); },
         "hel"},
        {"typed over the end", 3, 5, [&] { f->AppendChar(u'p'); }, "help"},
        {"delete at the last character", 4, 4, [&] { f->ForwardDelete(); }, "hell"},
        {"backspace at the end", 5, 5, [&] { f->Backspace(); }, "hell"},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        // Assigned directly, not through set_text, so each step starts from the full "hello" with
        // no clamping or event in between.
        f->m_Text = S("hello");
        Place(f, s.anchor, s.focus);
        s.op();
        // With "ka" composing, stored positions 3 and 5 read as 5 and 7, beyond the five
        // characters of the text. Only a cut at the stored positions removes "lo" and leaves
        // "hel".
        EXPECT_EQ(Utf8(f->m_Text), s.text);
        // The stored positions must also be moved back with the shortened text: after "lo" is
        // deleted, a position left at 5 would lie outside "hel".
        EXPECT_LE(f->m_CaretAnchor, f->TextLength());
        EXPECT_LE(f->m_CaretFocus, f->TextLength());
    }
    f->m_Text = S("hello");
    Place(f, 3, 5);
    EXPECT_EQ(Utf8(f->SelectedText()), "lo");
    // The public setters wait for the composition to end.
    f->set_caretIndex(1);
    EXPECT_EQ(f->m_CaretAnchor, 3);
    SetComposition("");
    f->set_caretIndex(9);
    // Now the setter takes effect and clamps: 9 becomes 5, the length of "hello", and both stored
    // positions move there, so the old selection is gone.
    EXPECT_EQ(State(f), "hello 5:5");
}

TEST_F(InputFieldTest, AValidationCallbackAnswersInsteadOfTheFilterAndSeesTheTypingPosition)
{
    EditInPlace();
    InputField* f = NewField("F");
    // This filter would refuse every letter used below, so letters that arrive in the text show
    // that the callback alone decides.
    f->set_charFilter(CharFilter::IntegerChars);
    f->set_onValidateInput(Validators::Callback("Upper"));
    f->AppendString(S("ab"));
    EXPECT_EQ(Utf8(f->m_Text), "AB") << "letters pass: the callback replaces the filter";
    // Each character is validated, inserted and reported before the next one is looked at. The
    // second call therefore sees position 1, behind the 'A' just inserted.
    EXPECT_EQ(Journal(), (Lines{"validate:0", "changed:A", "validate:1", "changed:AB"}));
    // A refusal drops the character.
    f->set_onValidateInput(Validators::Callback("NoX"));
    f->AppendString(S("xyx"));
    // A refused character does not end the paste: the first 'x' is skipped, 'y' goes in behind
    // "AB", and the last 'x' is skipped again.
    EXPECT_EQ(Utf8(f->m_Text), "ABy");
}
} // namespace
