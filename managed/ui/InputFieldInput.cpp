// InputField: starting and ending an edit, the touch keyboard taken over in
// the late update, key events, pointer presses and drags, and the caret blink.
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/RectTransformUtility.h"
#include "managed/ui/EventSystem.h"
#include "managed/ui/InputFieldInternal.h"

#include <cmath>

namespace VeltoEngine::UI
{
using namespace InputFieldDetail;

namespace
{
bool IsSelectAllCommand(String* name)
{
    // The one entry of the command map, built on first use.
    static String* const kSelectAll = ambrel::NewString(InputField::kSelectAllCommand);
    return name != nullptr && SameText(name, kSelectAll);
}
} // namespace

// ---- focus ---------------------------------------------------------------------------------------------
void InputField::Activate()
{
    // The label, its font and the field itself must be able to take input; otherwise the request
    // is dropped with no change of state.
    if (!ambrel::IsAlive(m_TextGraphic) || !ambrel::IsAlive(m_TextGraphic->get_font()))
        return;
    if (!ambrel::CallVirtual<&UIComponentBase::IsOperational>(this) ||
        !ambrel::CallVirtual<&Selectable::IsInteractable>(this))
        return;
    // When an edit is already running and its keyboard has closed, the keyboard is brought back
    // with the stored text. Otherwise the next late update would compare m_Text with whatever the
    // keyboard last held and could take that over.
    if (m_IsEditing && m_Keyboard != nullptr && !m_Keyboard->get_active())
    {
        m_Keyboard->set_active(true);
        m_Keyboard->set_text(m_Text);
    }
    // The edit itself starts in LateUpdate, so several requests within one frame, such as a select
    // followed by a click, collapse into one start. If an edit is already running, LateUpdate just
    // clears the flag.
    m_ActivateNextUpdate = true;
}

void InputField::ActivateNow()
{
    EventSystem* system = EventSystem::get_activeSystem();
    if (ambrel::IsAlive(system) && Ref<GameObject>(system->get_currentSelection()) != get_gameObject())
        system->SetSelection(get_gameObject(), system->get_sharedEventData());
    if (TouchKeyboardSupported())
    {
        TouchScreenKeyboard::set_hideInput(get_hideMobileInputEffective());
        const bool masked = m_InputType == InputKind::Masked;
        const bool autocorrect = !masked && m_InputType == InputKind::Autocorrecting;
        m_Keyboard = TouchScreenKeyboard::Open(get_text(), m_KeyboardType, autocorrect, get_isMultiLine(), masked,
                                               false, Empty());
    }
    else
    {
        Input::set_imeCompositionMode(IMECompositionMode::On);
        SelectAll();
    }
    // m_IsEditing has to be set before ShowCaret, which returns at once for a field that is not
    // editing. m_PreEditText is the text a cancelled edit goes back to, and the cancel flag is
    // reset so that an earlier cancel does not carry over.
    m_IsEditing = true;
    m_PreEditText = get_text();
    m_EditCanceled = false;
    ShowCaret();
    UpdateLabel();
}

void InputField::Deactivate()
{
    if (!m_IsEditing)
        return;
    // Keyboard text the late update has not taken over yet (Done, or a
    // deselect, in the frame of the last characters) belongs to the edit,
    // unless it was cancelled.
    if (m_Keyboard != nullptr && !m_EditCanceled && !m_Keyboard->get_wasCanceled())
    {
        // TakeKeyboardText can itself end the edit by way of HandleDeselect, which calls this
        // method again. The inner call then does the whole teardown, and the test after this line
        // keeps the outer call from repeating it.
        TakeKeyboardText();
        // A return in it, or a listener of the change, ended the edit.
        if (!m_IsEditing)
            return;
    }
    m_FocusTransitionDone = false;
    m_IsEditing = false;
    // The keyboard goes with the edit in every case: none stays open on the
    // screen for a field that no longer edits. It closes before a cancel
    // restores the text, so the restore compares with the stored text.
    TouchScreenKeyboard* keyboard = m_Keyboard;
    m_Keyboard = nullptr;
    if (keyboard != nullptr)
        keyboard->set_active(false);
    if (ambrel::IsAlive(m_TextGraphic) && ambrel::CallVirtual<&Selectable::IsInteractable>(this))
    {
        if (m_EditCanceled)
            set_text(m_PreEditText);
        m_CaretAnchor = m_CaretFocus = 0;
        SendEndEdit();
        Input::set_imeCompositionMode(IMECompositionMode::Auto);
    }
    QueueCaretRebuild();
    // However the edit ended, the label shows the value it ended with.
    UpdateLabel();
}

// ---- the touch keyboard ----------------------------------------------------------------------------
bool InputField::TakeKeyboardText()
{
    String* typed = m_Keyboard->get_text();
    if (SameText(m_Text, typed))
        return false;
    // The built-in filter runs only for an enabled field without an m_OnValidateInput callback;
    // the callback takes precedence over it in the loop.
    const bool filters = m_CharFilter != CharFilter::AnyChar && get_enabled();
    const std::u16string chars = ToU16(typed);
    std::u16string built;
    built.reserve(chars.size());
    for (char16_t c : chars)
    {
        if (c == 3 || c == u'\r')
            c = u'\n';
        // Each character is checked against the text rebuilt so far.
        const int32_t at = static_cast<int32_t>(built.size());
        // The position is the length of the accepted text, not the index in the keyboard's text.
        // If "xay" comes in and x is refused, a is checked at position 0 against an empty text.
        if (m_OnValidateInput != nullptr)
            c = ValidateTyped(FromU16(built), at, c);
        else if (filters)
            c = FilterChar(m_CharFilter, built.data(), at, at, c);
        if (m_LineMode == LineMode::LinesSubmitOnReturn && c == u'\n')
        {
            String* before = m_Text;
            // A return in this mode ends the edit: the text accepted ahead of it is kept and the
            // characters after it are dropped. With "ab\ncd", m_Text becomes "ab".
            m_Text = FromU16(built);
            m_Keyboard->set_text(m_Text);
            // A change typed in the frame of the return is still a change.
            if (!SameText(before, m_Text))
                SendValueChanged();
            // The deselect runs Deactivate, which calls this method again. Because the keyboard
            // was just given the same text as m_Text, that inner call finds nothing to take over
            // and goes on to close the keyboard.
            ambrel::CallVirtual<&Selectable::HandleDeselect>(this, nullptr);
            return true;
        }
        if (c != 0)
            built.push_back(c);
    }
    // The limit is applied after the filtering, so refused characters do not count against it:
    // with a limit of 3 and digits refused, "a1b2c" still gives "abc". A limit of 0 or less means
    // no limit.
    if (m_CharacterLimit > 0 && built.size() > static_cast<size_t>(m_CharacterLimit))
        built.resize(static_cast<size_t>(m_CharacterLimit));
    m_Text = FromU16(built);
    WriteFocus(TextLength());
    WriteAnchor(TextLength());
    // The corrected text is written back when the field refused or changed something. Without
    // that, the next late update would see the same difference and send another change.
    if (!SameText(m_Text, typed))
        m_Keyboard->set_text(m_Text);
    SendValueChanged();
    UpdateLabel();
    return false;
}

void InputField::LateUpdate()
{
    if (m_ActivateNextUpdate)
    {
        m_ActivateNextUpdate = false;
        if (!m_IsEditing)
        {
            ActivateNow();
            return;
        }
    }
    if (!TouchKeyboardSupported() || !m_IsEditing)
        return;
    AlignCaretTransform();
    // A missing or closed keyboard ends the edit. The cancel has to be noted before the deselect,
    // because Deactivate reads m_EditCanceled to choose between keeping and restoring the text.
    if (m_Keyboard == nullptr || !m_Keyboard->get_active())
    {
        if (m_Keyboard != nullptr && m_Keyboard->get_wasCanceled())
            m_EditCanceled = true;
        ambrel::CallVirtual<&Selectable::HandleDeselect>(this, nullptr);
        return;
    }
    if (TakeKeyboardText())
        return;
    // The keyboard is tested for null again because a listener called from TakeKeyboardText may
    // have ended the edit and cleared it.
    if (m_Keyboard != nullptr && m_Keyboard->get_done())
    {
        if (m_Keyboard->get_wasCanceled())
            m_EditCanceled = true;
        ambrel::CallVirtual<&Selectable::HandleDeselect>(this, nullptr);
    }
}

// ---- key events ---------------------------------------------------------------------------------------
void InputField::HandleUpdateSelected(UIEventData* record)
{
    if (!m_IsEditing)
        return;
    bool consumed = false;
    bool finished = false;
    if (m_EventRecord == nullptr)
        m_EventRecord = New<VeltoEngine::Event>();
    // Everything queued is popped, also what the field does not read.
    while (VeltoEngine::Event::PopEvent(m_EventRecord))
    {
        if (m_EventRecord->get_rawType() == EventType::KeyPress)
        {
            consumed = true;
            if (HandleKey(m_EventRecord) == EditResult::Finish)
            {
                Deactivate();
                UpdateLabel();
                finished = true;
                break;
            }
        }
        const EventType type = m_EventRecord->get_type();
        if ((type == EventType::ValidateCommand || type == EventType::ExecuteCommand) &&
            IsSelectAllCommand(m_EventRecord->get_commandName()))
        {
            SelectAll();
            consumed = true;
        }
    }
    if (!finished && consumed)
        UpdateLabel();
    if (record != nullptr)
        record->Use();
}

bool InputField::IsValidChar(char16_t ch)
{
    // 127 is refused without asking the font, tab and newline are accepted without asking it, and
    // any other character needs a glyph in the label's font.
    if (ch == 127)
        return false;
    if (ch == u'\t' || ch == u'\n')
        return true;
    if (!ambrel::IsAlive(m_TextGraphic))
        return false;
    Font* font = m_TextGraphic->get_font();
    return ambrel::IsAlive(font) && font->HasCharacter(ch);
}

EditResult InputField::HandleKey(VeltoEngine::Event* e)
{
    // The GUI's modifier bits: 1 shift, 2 control, 4 alt, 8 command.
    const int32_t modifiers = e->get_modifiers();
    const int32_t platform = PlatformCode();
    const bool commandKeyPlatform = platform == 0 || platform == 1 || platform == 3;
    // On three platform codes the command bit plays the part of control. ctrlOnly also demands
    // that shift and alt are up: on the other platforms, modifiers 3 (shift and control) leave it
    // false, so c is not a copy but goes on to the character handling below.
    const bool ctrl = (modifiers & (commandKeyPlatform ? Modifier8 : Modifier2)) != 0;
    const bool shift = (modifiers & Modifier1) != 0;
    const bool alt = (modifiers & Modifier4) != 0;
    const bool ctrlOnly = ctrl && !alt && !shift;
    switch (static_cast<int32_t>(e->get_keyCode()))
    {
        case 8:
            Backspace();
            return EditResult::Continue;
        case 127:
            ForwardDelete();
            return EditResult::Continue;
        case 278:
            MoveToTextStart(shift);
            return EditResult::Continue;
        case 279:
            MoveToTextEnd(shift);
            return EditResult::Continue;
        case 97: // a
            if (ctrlOnly)
            {
                SelectAll();
                return EditResult::Continue;
            }
            break;
        case 99: // c
            if (ctrlOnly)
            {
                set_clipboard(m_InputType == InputKind::Masked ? Empty() : SelectedText());
                return EditResult::Continue;
            }
            break;
        case 118: // v
            if (ctrlOnly)
            {
                AppendString(get_clipboard());
                return EditResult::Continue;
            }
            break;
        case 120: // x
            if (ctrlOnly)
            {
                set_clipboard(m_InputType == InputKind::Masked ? Empty() : SelectedText());
                DeleteSelection();
                SendValueChanged();
                UpdateLabel();
                return EditResult::Continue;
            }
            break;
        case 276:
            MoveLeft(shift, ctrl);
            return EditResult::Continue;
        case 275:
            MoveRight(shift, ctrl);
            return EditResult::Continue;
        case 273:
            MoveUp(shift);
            return EditResult::Continue;
        case 274:
            MoveDown(shift);
            return EditResult::Continue;
        case 13:
        case 271:
            // In newline-on-return mode the key is not swallowed: the break leads to the character
            // path, where a carriage return is stored as a newline.
            if (m_LineMode != LineMode::LinesNewlineOnReturn)
                return EditResult::Finish;
            break;
        case 27:
            m_EditCanceled = true;
            return EditResult::Finish;
        default:
            break;
    }
    char16_t ch = e->get_character();
    if (!get_isMultiLine() && (ch == u'\t' || ch == u'\n' || ch == u'\r'))
        return EditResult::Continue;
    if (ch == 3 || (get_isMultiLine() && ch == u'\r'))
        ch = u'\n';
    if (IsValidChar(ch))
        AppendChar(ch);
    // An event without a character stores nothing, but while a composition is open the label has
    // to be redrawn to show its current state.
    if (ch == 0 && CompositionLength() > 0)
        UpdateLabel();
    return EditResult::Continue;
}

// ---- selection, click and submit ----------------------------------------------------------------
void InputField::HandleSelect(UIEventData* record)
{
    Selectable::HandleSelect(record);
    Activate();
}

void InputField::HandleDeselect(UIEventData* record)
{
    Deactivate();
    Selectable::HandleDeselect(record);
}

void InputField::HandlePointerClick(PointerEventRecord* record)
{
    if (record->get_pointerButton() != PointerButton::Left)
        return;
    Activate();
}

void InputField::HandleSubmit(UIEventData*)
{
    if (!ambrel::CallVirtual<&UIComponentBase::IsOperational>(this) ||
        !ambrel::CallVirtual<&Selectable::IsInteractable>(this) || m_IsEditing)
        return;
    m_ActivateNextUpdate = true;
}

void InputField::ApplyTransition(InteractionState state, bool instant)
{
    // Once a press has gone through, later states are shown as Highlighted until Deactivate clears
    // the flag. The first Pressed itself still passes unchanged.
    if (m_FocusTransitionDone)
        state = InteractionState::Highlighted;
    else if (state == InteractionState::Pressed)
        m_FocusTransitionDone = true;
    Selectable::ApplyTransition(state, instant);
}

// ---- pointer -------------------------------------------------------------------------------------------
bool InputField::MayDrag(PointerEventRecord* record)
{
    // An active touch keyboard blocks pointer presses as well as drags, since HandlePointerDown
    // asks here too. The label is tested because HandleDrag uses it without a further check.
    return ambrel::CallVirtual<&UIComponentBase::IsOperational>(this) &&
           ambrel::CallVirtual<&Selectable::IsInteractable>(this) &&
           record->get_pointerButton() == PointerButton::Left && ambrel::IsAlive(m_TextGraphic) &&
           (m_Keyboard == nullptr || !m_Keyboard->get_active());
}

void InputField::HandleBeginDrag(PointerEventRecord* record)
{
    if (MayDrag(record))
        m_DragActive = true;
}

void InputField::HandleEndDrag(PointerEventRecord* record)
{
    if (MayDrag(record))
        m_DragActive = false;
}

void InputField::HandleDrag(PointerEventRecord* record)
{
    if (!MayDrag(record))
        return;
    RectTransform* rect = m_TextGraphic->get_rectTransform();
    const Vector2 screen = record->get_pointerPosition();
    Camera* camera = record->get_pressCamera();
    Vector2 local{};
    RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, screen, camera, local);
    // Only the focus moves, so the anchor stays and the selection stretches. CharIndexAt counts
    // within the text shown, so the window's start is added: hit 3 in a window from 5 is position
    // 8.
    WriteFocus(CharIndexAt(local) + m_DrawStart);
    QueueCaretRebuild();
    m_DragOutside = !RectTransformUtility::RectangleContainsScreenPoint(rect, screen, camera);
    if (m_DragOutside && m_DragRoutine == nullptr)
    {
        Coroutine* routine = StartCoroutine_Auto(DragOutsideRoutine(record).ToEnumerator());
        // Its first step ran: it is still running only while it still has work.
        if (m_DragActive && m_DragOutside)
            m_DragRoutine = routine;
    }
    record->Use();
}

ambrel::Iterator InputField::DragOutsideRoutine(PointerEventRecord* record)
{
    // Keeps extending the selection while the pointer rests outside the label, without waiting for
    // further drag events. The loop ends when the pointer comes back, the drag ends or the label
    // dies.
    while (m_DragActive && m_DragOutside && ambrel::IsAlive(m_TextGraphic))
    {
        RectTransform* rect = m_TextGraphic->get_rectTransform();
        Vector2 local{};
        RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, record->get_pointerPosition(),
                                                                 record->get_pressCamera(), local);
        const Rect r = rect->get_rect();
        if (get_isMultiLine())
        {
            if (local.y > r.get_yMax())
                MoveUp(true, true);
            else if (local.y < r.get_yMin())
                MoveDown(true, true);
        }
        else
        {
            if (local.x < r.get_xMin())
                MoveLeft(true, false);
            else if (local.x > r.get_xMax())
                MoveRight(true, false);
        }
        UpdateLabel();
        co_yield New<WaitForSeconds>(get_isMultiLine() ? 0.1f : 0.05f);
    }
    m_DragRoutine = nullptr;
}

void InputField::HandlePointerDown(PointerEventRecord* record)
{
    if (!MayDrag(record))
        return;
    if (EventSystem* system = EventSystem::get_activeSystem(); ambrel::IsAlive(system))
        system->SetSelection(get_gameObject(), record);
    // Activate only queues the start of an edit, so on the press that focuses the field this is
    // still false and the caret is not placed; ActivateNow then selects the whole text. A press
    // during an edit puts both ends at the hit position.
    const bool wasFocused = m_IsEditing;
    Selectable::HandlePointerDown(record);
    if (TouchKeyboardSupported() && (m_Keyboard == nullptr || !m_Keyboard->get_active()))
    {
        ambrel::CallVirtual<&Selectable::HandleSelect>(this, record);
        return;
    }
    if (wasFocused)
    {
        const int32_t at = CharIndexAt(ScreenToLabelLocal(record->get_pointerPosition())) + m_DrawStart;
        WriteAnchor(at);
        WriteFocus(at);
    }
    UpdateLabel();
    record->Use();
}

// ---- caret blink ----------------------------------------------------------------------------------------
void InputField::ShowCaret()
{
    if (!m_IsEditing)
        return;
    m_CaretVisible = true;
    // Restarting the phase shows the caret for a full half period after a label update, instead of
    // letting it vanish in the middle of typing.
    m_BlinkStart = Time::get_unscaledTime();
    StartBlinking();
}

void InputField::StartBlinking()
{
    if (!m_IsEditing)
        return;
    if (m_CaretBlinkSpeed > 0.0f)
    {
        // An edit ending while the field goes out (its last keyboard text
        // shown on the way) starts no routine on it.
        if (m_BlinkRoutine == nullptr && ambrel::CallVirtual<&UIComponentBase::IsOperational>(this))
            m_BlinkRoutine = StartCoroutine_Auto(BlinkRoutine().ToEnumerator());
    }
    else
        m_CaretVisible = true;
}

ambrel::Iterator InputField::BlinkRoutine()
{
    m_CaretVisible = true;
    co_yield nullptr;
    while (m_IsEditing && m_CaretBlinkSpeed > 0.0f)
    {
        // With a speed of 2 the period is 0.5 s: 0.3 s after m_BlinkStart the caret is hidden, as
        // 0.3 is not below 0.25, and at 0.6 s the remainder is 0.1 and it shows again. The speed
        // is read on each pass, so a change needs no restart.
        const float period = 1.0f / m_CaretBlinkSpeed;
        const bool visible = std::fmod(Time::get_unscaledTime() - m_BlinkStart, period) < period / 2.0f;
        if (visible != m_CaretVisible)
        {
            m_CaretVisible = visible;
            UpdateCaretGeometry();
        }
        co_yield nullptr;
    }
    m_BlinkRoutine = nullptr;
}

// ---- hooks ------------------------------------------------------------------------------------------------
void InputField::OnEnable()
{
    Selectable::OnEnable();
    if (m_Text == nullptr)
        m_Text = Empty();
    m_DrawStart = 0;
    m_DrawEnd = TextLength();
    if (ambrel::IsAlive(m_TextGraphic))
    {
        // One listener for both: the caret rebuild first, then the label.
        if (m_TextDirtyAction == nullptr)
        {
            // The method is looked up by its name as text, so renaming OnTextVerticesDirty needs
            // the same change here.
            static const ambrel::Method* const method =
                DeclaredMethod(ManagedClassOf<InputField>(), "OnTextVerticesDirty", 0);
            m_TextDirtyAction = ambrel::NewDelegate(ManagedClassOf<Events::EventAction>(), this, method);
        }
        m_TextGraphic->add_verticesDirty(m_TextDirtyAction);
    }
    UpdateLabel();
}

void InputField::OnDisable()
{
    // StartBlinking starts a routine only when this is null, so a handle left from before the
    // disable would keep the caret from blinking after the next enable.
    m_BlinkRoutine = nullptr;
    // This comes before Unregister because Deactivate queues a caret rebuild; in the other order a
    // disabled field would be left in the rebuild registry.
    Deactivate();
    if (m_TextGraphic != nullptr)
        m_TextGraphic->remove_verticesDirty(m_TextDirtyAction);
    CanvasRebuildRegistry::Unregister(this);
    if (ambrel::IsAlive(m_CaretRenderer))
        m_CaretRenderer->SetMesh(nullptr);
    if (m_CaretMesh != nullptr)
    {
        EngineObject::DestroyImmediate(m_CaretMesh);
        m_CaretMesh = nullptr;
    }
    // The record's native part goes with the field's enable: no finalizer
    // runs for a field still alive when the program ends.
    if (m_EventRecord != nullptr)
    {
        m_EventRecord->Cleanup();
        m_EventRecord = nullptr;
    }
    Selectable::OnDisable();
}
} // namespace VeltoEngine::UI
