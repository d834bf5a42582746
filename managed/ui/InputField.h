#pragma once
// InputField: the UI's single- or multi-line text entry. It is a selectable
// that edits a string shown through a Text graphic (the visible window of
// it, masked for passwords, with the IME composition spliced in), draws its
// caret and selection highlight as a mesh of its own on a hidden sibling of
// the text, and raises value-changed and end-edit events.
//
// Text arrives two ways. Where the platform has a touch-screen keyboard (this
// one does), focusing opens it and its text is taken over in every late
// update. Elsewhere the field edits in place from key events, popped from
// the immediate-mode GUI's event queue while it is focused. Key events on a
// touch platform still move the caret, delete and copy, but type nothing.
//
// Positions: the stored anchor and focus index the stored text and are kept
// within it. While an IME composition string exists the positions the
// editing reads (anchorIndex, focusIndex, caretIndex) are the stored ones
// plus the composition's length, as they index the shown text; the text
// itself is only ever cut at stored positions.
//
// The work is split by concern: InputField.cpp (content model, editing,
// validation, registration), InputFieldInput.cpp (focus, keys, pointer,
// touch keyboard, caret blink), InputFieldLabel.cpp (shown text, window,
// hit tests, caret and highlight geometry).
#include "managed/engine-api/Events.h"
#include "managed/engine-api/Input.h"
#include "managed/engine-api/imgui/GUIEvent.h"
#include "managed/ui/Selectable.h"
#include "managed/ui/Text.h"

namespace VeltoEngine::UI
{
enum class InputContentType : int32_t
{
    PlainText = 0,
    AutocorrectedText = 1,
    WholeNumber = 2,
    FractionalNumber = 3,
    LettersAndDigits = 4,
    PersonName = 5,
    EmailText = 6,
    HiddenText = 7,
    HiddenNumber = 8,
    UserDefined = 9,
};

enum class InputKind : int32_t
{
    Plain = 0,
    Autocorrecting = 1,
    Masked = 2,
};

enum class LineMode : int32_t
{
    OneLine = 0,
    LinesSubmitOnReturn = 1,
    LinesNewlineOnReturn = 2,
};

enum class CharFilter : int32_t
{
    AnyChar = 0,
    IntegerChars = 1,
    DecimalChars = 2,
    LetterDigitChars = 3,
    PersonNameChars = 4,
    EmailChars = 5,
};

enum class EditResult : int32_t
{
    Continue = 0,
    Finish = 1,
};

// (text, character index, added character) -> the character to insert; 0
// rejects it. Every subscriber runs; the last answer counts.
struct ValidateInputCallback : ambrel::Delegate
{
};

// The field's value-changed and end-edit events: a string argument.
struct TextEditEvent : Events::PersistentEventN
{
    static TextEditEvent* New();
};

struct InputField : Selectable
{
    // Serialized.
    Text* m_TextGraphic;
    Graphic* m_Placeholder;
    InputContentType m_ContentPreset;
    InputKind m_InputType;
    char16_t m_AsteriskChar;
    TouchScreenKeyboardType m_KeyboardType;
    LineMode m_LineMode;
    bool m_HideMobileInput;
    CharFilter m_CharFilter;
    int32_t m_CharacterLimit;
    TextEditEvent* m_EditEnded;
    TextEditEvent* m_OnValueChange;
    ValidateInputCallback* m_OnValidateInput; // a callback: not stored
    Color m_SelectionColor;
    String* m_Text;
    float m_CaretBlinkSpeed; // blinks per second, 0 to 4; 0 keeps the caret on

    // Run-time: editing.
    TouchScreenKeyboard* m_Keyboard;
    int32_t m_CaretAnchor; // stored: within m_Text
    int32_t m_CaretFocus;  // stored: within m_Text
    bool m_IsEditing;
    bool m_ActivateNextUpdate;
    String* m_PreEditText;
    bool m_EditCanceled;
    int32_t m_DrawStart;
    int32_t m_DrawEnd;
    // Run-time: input.
    bool m_CaretVisible;
    Coroutine* m_BlinkRoutine;
    float m_BlinkStart;
    bool m_DragActive;
    bool m_DragOutside;
    Coroutine* m_DragRoutine;
    bool m_FocusTransitionDone;
    VeltoEngine::Event* m_EventRecord; // refilled by every event popped from the GUI's queue; made when first needed
    // Run-time: the label and the caret.
    TextGenerator* m_InputGenerator;
    bool m_LabelGuard;
    RectTransform* m_CaretRectTransform;
    CanvasRenderer* m_CaretRenderer;
    Mesh* m_CaretMesh;
    ambrel::ArrayOf<UIVertex>* m_CaretVertices;
    ambrel::Delegate* m_TextDirtyAction; // EventAction: OnTextVerticesDirty

    static constexpr const char* kCaretSuffix = " Input Caret";
    static constexpr const char* kSelectAllCommand = "SelectAll";
    static constexpr const char16_t kWordSeparators[] = u" .,";

    void Ctor();

    // ---- properties (InputField.cpp) ----
    String* get_text();
    void set_text(String* value);
    Text* get_textGraphic() { return m_TextGraphic; }
    void set_textGraphic(Text* value);
    Graphic* get_placeholder() { return m_Placeholder; }
    void set_placeholder(Graphic* value);
    InputContentType get_contentPreset() { return m_ContentPreset; }
    void set_contentPreset(InputContentType value);
    InputKind get_inputType() { return m_InputType; }
    void set_inputType(InputKind value);
    char16_t get_asteriskChar() { return m_AsteriskChar; }
    void set_asteriskChar(char16_t value);
    TouchScreenKeyboardType get_keyboardType() { return m_KeyboardType; }
    void set_keyboardType(TouchScreenKeyboardType value);
    LineMode get_lineMode() { return m_LineMode; }
    void set_lineMode(LineMode value);
    bool get_hideMobileInput() { return m_HideMobileInput; }
    void set_hideMobileInput(bool value);
    CharFilter get_charFilter() { return m_CharFilter; }
    void set_charFilter(CharFilter value);
    int32_t get_characterLimit() { return m_CharacterLimit; }
    void set_characterLimit(int32_t value);
    TextEditEvent* get_editEnded() { return m_EditEnded; }
    void set_editEnded(TextEditEvent* value);
    TextEditEvent* get_onValueChange() { return m_OnValueChange; }
    void set_onValueChange(TextEditEvent* value);
    ValidateInputCallback* get_onValidateInput() { return m_OnValidateInput; }
    void set_onValidateInput(ValidateInputCallback* value);
    Color get_selectionColor() { return m_SelectionColor; }
    void set_selectionColor(Color value);
    float get_caretBlinkSpeed() { return m_CaretBlinkSpeed; }
    void set_caretBlinkSpeed(float value);
    bool get_isEditing() { return m_IsEditing; }
    bool get_editCanceled() { return m_EditCanceled; }
    bool get_isMultiLine() { return m_LineMode != LineMode::OneLine; }
    bool get_hideMobileInputEffective();
    int32_t get_caretIndex() { return get_focusIndex(); }
    void set_caretIndex(int32_t value);
    int32_t get_anchorIndex();
    void set_anchorIndex(int32_t value);
    int32_t get_focusIndex();
    void set_focusIndex(int32_t value);
    bool get_hasRangeSelected() { return get_anchorIndex() != get_focusIndex(); }
    static String* get_clipboard();
    static void set_clipboard(String* value);

    // The platform code the field behaves for (the player's unless set);
    // -1 goes back to the player's.
    static int32_t PlatformCode();
    static void SetPlatformCode(int32_t code);
    static bool TouchKeyboardSupported();

    // ---- editing (InputField.cpp) ----
    void ApplyContentPreset();
    void SwitchToUserDefined();
    String* SelectedText();
    // True when the text changed.
    bool DeleteSelection();
    void Backspace();
    void ForwardDelete();
    void Insert(char16_t ch);
    void AppendChar(char16_t ch);
    void AppendString(String* s);
    void SelectAll();
    void MoveToTextEnd(bool shift);
    void MoveToTextStart(bool shift);
    void MoveLeft(bool shift, bool word);
    void MoveRight(bool shift, bool word);
    void MoveUp(bool shift, bool toLineStart);
    void MoveDown(bool shift, bool toLineEnd);
    void MoveUp(bool shift) { MoveUp(shift, true); }
    void MoveDown(bool shift) { MoveDown(shift, true); }
    int32_t NextWordStart();
    int32_t PreviousWordStart();
    void SendValueChanged();
    void SendEndEdit();
    char16_t ValidateChar(String* text, int32_t pos, char16_t ch);
    // The callback when set, else the filter when it is not AnyChar.
    char16_t ValidateTyped(String* text, int32_t pos, char16_t ch);

    // ---- focus, keys, pointer, keyboard (InputFieldInput.cpp) ----
    void Activate();
    void Deactivate();
    void ActivateNow();
    void LateUpdate();
    EditResult HandleKey(VeltoEngine::Event* e);
    void HandleUpdateSelected(UIEventData* record);
    void HandleSelect(UIEventData* record);
    void HandleDeselect(UIEventData* record);
    void HandlePointerClick(PointerEventRecord* record);
    void HandleSubmit(UIEventData* record);
    void HandlePointerDown(PointerEventRecord* record);
    void HandleBeginDrag(PointerEventRecord* record);
    void HandleDrag(PointerEventRecord* record);
    void HandleEndDrag(PointerEventRecord* record);
    void ApplyTransition(InteractionState state, bool instant);
    void ShowCaret();
    void StartBlinking();
    ambrel::Iterator BlinkRoutine();
    ambrel::Iterator DragOutsideRoutine(PointerEventRecord* record);
    bool MayDrag(PointerEventRecord* record);
    bool IsValidChar(char16_t ch);
    // The keyboard's text taken over into the stored text; true when that
    // ended the edit (a line feed in a submit-on-return field).
    bool TakeKeyboardText();
    void OnEnable();
    void OnDisable();

    // ---- label and caret (InputFieldLabel.cpp) ----
    void UpdateLabel();
    void QueueCaretRebuild();
    // The text graphic's vertices changed: the caret follows, and the label
    // (unless this field is setting it).
    void OnTextVerticesDirty();
    bool SelectionInWindow();
    void SetWindowToContain(int32_t q, int32_t shownLength);
    int32_t LineOf(int32_t pos, TextGenerator* g);
    static int32_t LineStart(TextGenerator* g, int32_t line);
    static int32_t LineEnd(TextGenerator* g, int32_t line);
    // Where a caret at the end of the line goes: before the line feed that
    // ends it, so that it stays on that line (LineEnd is where the next
    // line starts).
    static int32_t CaretLineEnd(TextGenerator* g, int32_t line);
    static float SumLineHeights(int32_t line, TextGenerator* g);
    int32_t LineUpPosition(int32_t p, bool toLineStart);
    int32_t LineDownPosition(int32_t p, bool toLineEnd);
    int32_t LineAtY(float y);
    int32_t CharIndexAt(Vector2 p);
    Vector2 ScreenToLabelLocal(Vector2 screen);
    void AlignCaretTransform();
    void UpdateCaretGeometry();
    void FillCaretMesh(VertexHelper* vh);
    void BuildCaretQuad(VertexHelper* vh, Vector2 offset);
    void BuildHighlightQuads(VertexHelper* vh, Vector2 offset);

    // ICanvasRebuildTarget.
    void Rebuild(CanvasRebuildStage stage);
    Transform* GetTransform() { return get_transform(); }
    void OnLayoutRebuilt() {}
    void OnGraphicRebuilt() {}
    bool IsDestroyed() { return HasBeenDestroyed(); }

    // Positions as the editing reads them (stored + composition length),
    // and their writes, clamped into the stored text.
    int32_t CompositionLength();
    int32_t TextLength();
    void WriteAnchor(int32_t value);
    void WriteFocus(int32_t value);
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::InputContentType, "VeltoEngine.UI", "InputContentType")
AMBREL_MANAGED_NAME(VeltoEngine::UI::InputKind, "VeltoEngine.UI", "InputKind")
AMBREL_MANAGED_NAME(VeltoEngine::UI::LineMode, "VeltoEngine.UI", "LineMode")
AMBREL_MANAGED_NAME(VeltoEngine::UI::CharFilter, "VeltoEngine.UI", "CharFilter")
AMBREL_MANAGED_NAME(VeltoEngine::UI::EditResult, "VeltoEngine.UI", "EditResult")
AMBREL_MANAGED_NAME(VeltoEngine::UI::ValidateInputCallback, "VeltoEngine.UI", "ValidateInputCallback")
AMBREL_MANAGED_NAME(VeltoEngine::UI::TextEditEvent, "VeltoEngine.UI", "TextEditEvent")
AMBREL_MANAGED_NAME(VeltoEngine::UI::InputField, "VeltoEngine.UI", "InputField")
