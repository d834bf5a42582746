// InputField under random use: seeded rounds of value changes, IME
// compositions, key events, typing and pasting, touch-keyboard text with
// Done, Cancel and the system closing it, presses and drags, focus changes,
// caret fills and frames, over random settings (line mode, filter, limit,
// masking, the keyboard and the in-place platform). After every step the
// stored anchor and focus lie within the stored text, the read positions
// are those plus the composition's length, the shown window lies within the
// shown text, typing and the keyboard never take the text past its limit,
// and nothing was raised or logged.
#include "Classes/UI/Keyboard.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/uikit/InputInjection.h"
#include "core/utility/SystemCopyBuffer.h"
#include "managed/ui/InputFieldInternal.h"
#include "tests/managed/ui/InputFieldTestSupport.h"

#include <gtest/gtest.h>
#include <random>
#include <sstream>

namespace
{
using namespace inputtest;

constexpr int kRounds = 300;
constexpr int kStepsPerRound = 40;

// What random text is made of: plain and filtered characters, separators,
// control characters, a lone surrogate and characters outside Latin.
const char16_t kAlphabet[] = {u'a', u'b', u'Z', u'1', u'0', u'-', u'.', u'@', u' ', u'\'', u',', u'\n',
                              u'\r', u'\t', 3,    127,  1,    0xE9, 0xD800, 0x4E00};
// The same without what UTF-8 cannot carry, for the keyboard.
const char* const kKeyboardPieces[] = {"a", "Zb", "12", "-", ".", "@", " ", "'", "\n", "\r\n", "\xC3\xA9", "\xE4\xB8\x80"};
const char* const kCompositions[] = {"", "k", "ka", "\xE6\xBC\xA2\xE5\xAD\x97"};
const int32_t kKeyCodes[] = {8, 127, 278, 279, 97, 99, 118, 120, 276, 275, 273, 274, 13, 271, 27, 0, 0, 0};

class InputFieldPropertyTest : public InputFieldTest
{
protected:
    std::mt19937 rng;
    std::vector<std::string> steps;
    // The keyboard was typed into, finished or closed since the last frame:
    // the field hears of it in its next late update, and until then its
    // window is that of the keyboard text it last showed.
    bool keyboardPending = false;

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    bool Chance(int percent) { return Pick(100) < percent; }

    ambrel::String* RandomText(int maxLength)
    {
        std::u16string s;
        const int n = Pick(maxLength + 1);
        for (int i = 0; i < n; ++i)
            s.push_back(kAlphabet[Pick(int(std::size(kAlphabet)))]);
        return ambrel::NewStringUTF16(s.data(), s.size());
    }

    void Configure(InputField* f)
    {
        f->set_contentPreset(InputContentType(Pick(10)));
        if (Chance(30))
            f->set_charFilter(CharFilter(Pick(6)));
        if (Chance(20))
            f->set_inputType(InputKind::Masked);
        f->set_characterLimit(Chance(50) ? 0 : 1 + Pick(8));
        f->set_hideMobileInput(Chance(50));
        f->set_caretBlinkSpeed(Chance(30) ? 0.0f : 2.0f);
        f->set_onValidateInput(Chance(15) ? Validators::Callback(Chance(50) ? "Upper" : "NoX") : nullptr);
        InputField::SetPlatformCode(Chance(50) ? kInPlacePlatform : -1);
    }

    // One random step on f; its name goes to the step list.
    void Step(InputField* f, size_t& cap)
    {
        std::ostringstream name;
        switch (Pick(16))
        {
            case 0:
            {
                ambrel::String* t = RandomText(12);
                name << "set text (" << t->length << ")";
                f->set_text(t);
                // The setter does not cut: what it stored is the new bound.
                cap = std::max(cap, size_t(f->TextLength()));
                break;
            }
            case 1:
            {
                const char* c = kCompositions[Pick(int(std::size(kCompositions)))];
                name << "composition '" << c << "'";
                SetComposition(c);
                // The IME's key event without a character updates an editing
                // field's label; the window of one that does not edit was
                // made for the composition of its last label update.
                Keys(f, {KeyDown(0, 0, 0)});
                if (!f->get_isEditing())
                    f->UpdateLabel();
                break;
            }
            case 2:
            case 3:
            case 4:
            {
                const int32_t code = kKeyCodes[Pick(int(std::size(kKeyCodes)))];
                const char16_t ch = kAlphabet[Pick(int(std::size(kAlphabet)))];
                const int32_t mods = Pick(16);
                name << "key " << code << " char " << int(ch) << " mods " << mods;
                Keys(f, {KeyDown(code, ch, mods)});
                break;
            }
            case 5:
                name << "select-all command";
                Keys(f, {Command(VE::EventType::ExecuteCommand, "SelectAll")});
                break;
            case 6:
            {
                name << "typed";
                f->AppendString(RandomText(6));
                f->UpdateLabel();
                break;
            }
            case 7:
            {
                const char* piece = kKeyboardPieces[Pick(int(std::size(kKeyboardPieces)))];
                name << "keyboard text '" << piece << "'";
                InjectKeyboardText(piece);
                keyboardPending = true;
                break;
            }
            case 8:
            {
                const int which = Pick(3);
                name << (which == 0 ? "keyboard done" : which == 1 ? "keyboard cancel" : "keyboard closed");
                if (which == 0)
                    InjectKeyboardDone();
                else if (which == 1)
                    InjectKeyboardCancel();
                else if (KeyboardDelegate* k = KeyboardDelegate::Existing())
                    k->keyboardWillHide();
                keyboardPending = true;
                break;
            }
            case 9:
            case 10:
                name << "frame";
                Frame(Chance(50) ? 0.02 : 0.3);
                RebuildPass();
                keyboardPending = false;
                break;
            case 11:
                name << (Chance(50) ? "focus" : "deselect");
                if (name.str() == "focus")
                {
                    Focus(f);
                    keyboardPending = false;
                }
                else
                    system->SetSelection(nullptr);
                break;
            case 12:
            {
                auto* e = VE::New<PointerEventRecord>(system);
                e->set_pointerButton(PointerButton::Left);
                const VE::Vector3 w = f->get_textGraphic()->get_transform()->TransformPoint(
                    VE::Vector3{float(Pick(500)) - 250.0f, float(Pick(300)) - 150.0f, 0.0f});
                e->set_pointerPosition(VE::Vector2{w.x, w.y});
                const int kind = Pick(4);
                name << "pointer " << kind;
                if (kind == 0)
                    f->HandlePointerDown(e);
                else if (kind == 1)
                    f->HandleBeginDrag(e);
                else if (kind == 2)
                    f->HandleDrag(e);
                else
                    f->HandleEndDrag(e);
                break;
            }
            case 13:
            {
                const int32_t at = Pick(40) - 10;
                name << "caret index " << at;
                f->set_caretIndex(at);
                f->UpdateLabel();
                break;
            }
            case 14:
            {
                name << "caret fill";
                auto* vh = VE::New<VertexHelper>();
                f->m_CaretVisible = Chance(80);
                f->FillCaretMesh(vh);
                vh->Release();
                f->UpdateCaretGeometry();
                break;
            }
            case 15:
                name << "clipboard";
                SetSystemCopyBuffer(Chance(50) ? "pa\nste" : "");
                break;
        }
        steps.push_back(name.str());
    }

    // True when the field keeps its positions; notes what broke.
    bool Holds(InputField* f, size_t cap, std::string& why)
    {
        const int32_t n = f->TextLength();
        const int32_t comp = f->CompositionLength();
        const int32_t shown = InputFieldDetail::Length(f->get_text()) + comp;
        std::ostringstream o;
        if (f->m_CaretAnchor < 0 || f->m_CaretAnchor > n || f->m_CaretFocus < 0 || f->m_CaretFocus > n)
            o << "stored " << f->m_CaretAnchor << ":" << f->m_CaretFocus << " outside 0.." << n << "; ";
        if (f->get_anchorIndex() != f->m_CaretAnchor + comp || f->get_caretIndex() != f->m_CaretFocus + comp)
            o << "read positions are not stored + composition; ";
        if (f->m_DrawStart < 0 || f->m_DrawStart > f->m_DrawEnd || (!keyboardPending && f->m_DrawEnd > shown))
            o << "window " << f->m_DrawStart << ".." << f->m_DrawEnd << " outside 0.." << shown << "; ";
        if (size_t(n) > cap)
            o << "length " << n << " beyond the limit's " << cap << "; ";
        why = o.str();
        return why.empty();
    }
};

TEST_F(InputFieldPropertyTest, RandomEditingKeepsEveryPositionInsideTheText)
{
    InputField* fields[] = {
        NewField("One", {120, 30}, LineMode::OneLine),
        NewField("Submit", {160, 60}, LineMode::LinesSubmitOnReturn, {0, 100}),
        NewField("Lines", {160, 60}, LineMode::LinesNewlineOnReturn, {0, -100}),
    };
    uitest::LogRecorder log;
    for (int round = 0; round < kRounds; ++round)
    {
        rng.seed(uint32_t(round));
        steps.clear();
        keyboardPending = false;
        InputField* f = fields[Pick(3)];
        // The last round's edit ends and its composition with it.
        system->SetSelection(nullptr);
        SetComposition("");
        Frame();
        for (InputField* each : fields)
            each->UpdateLabel();
        Configure(f);
        f->set_text(RandomText(10));
        const bool limited = f->get_characterLimit() > 0;
        size_t cap = limited ? std::max(size_t(f->TextLength()), size_t(f->get_characterLimit())) : SIZE_MAX;
        for (int s = 0; s < kStepsPerRound; ++s)
        {
            ASSERT_NO_THROW(Step(f, cap)) << "round " << round << " after " << steps.size() << " steps";
            // Collections in between find what the field holds unrooted.
            if (s % 8 == 7)
                ambrel::CollectGarbage();
            std::string why;
            if (!Holds(f, cap, why))
            {
                std::string trail;
                for (const std::string& st : steps)
                    trail += "\n  " + st;
                FAIL() << "round " << round << ": " << why << trail;
            }
        }
        ASSERT_TRUE(log.Messages().empty()) << "round " << round << ": " << log.Messages().front();
    }
    InputField::SetPlatformCode(-1);
}
} // namespace
