/*
 * Connects the level editor's input fields and buttons to the level and to the selected object.
 * Start methods bind handlers by name, the handlers parse the typed text and store the value, and
 * Update methods write the current values back into the fields. Parsing raises a managed exception
 * before anything is assigned, so bad text leaves the data as it was. Settings such as gravity,
 * tint and count are assigned directly, while TransformPanel's scale and duplication go through
 * EditorHistory. Components that listen to the selection register in Start, keep the delegate and
 * unregister with it in OnDestroy.
 */
#include "managed/game/editor/EditorInspector.h"

#include "managed/game/common/GameAssembly.h"
#include "managed/game/editor/EditorGizmos.h"
#include "managed/game/editor/EditorLevel.h"
#include "managed/game/editor/EditorPalette.h"
#include "managed/game/level/EditorObject.h"
#include "managed/game/level/EditorUndo.h"
#include "managed/game/level/LevelFileKeys.h"
#include "managed/game/level/LevelPiece.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/level/PieceData.h"
#include "managed/game/level/PieceHandles.h"
#include "managed/game/play/SceneComponents.h"
#include "managed/game/services/Json.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace Game
{
using namespace VeltoEngine;
using UI::Button;
using UI::InputField;

namespace
{
// Raises a managed exception from the core library's System namespace. It does not return, so
// callers use it as a guard and go on without an else branch.
[[noreturn]] void RaiseCorlib(const char* name, const char* message)
{
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", name, message));
}

constexpr const char* kBadFormat = "Input string was not in a correct format.";

// Null text becomes a managed ArgumentNullException here, so both parsers report it the same way
// before they look at any character. Empty text passes and is refused later as a bad format.
std::string TextOf(String* text)
{
    if (text == nullptr)
        RaiseCorlib("ArgumentNullException", "Value cannot be null.\nParameter name: s");
    return ambrel::StringToUTF8(text);
}

// Compares against the six ASCII white-space characters directly, so the result depends neither on
// the C locale nor on the sign of char for UTF-8 bytes. Other Unicode spaces are not trimmed and
// make a number fail.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The text without its surrounding white space.
std::string Trimmed(const std::string& text)
{
    // begin and end bound a half-open range: "  12 " ends with begin 2 and end 4 and gives "12".
    // For text that is all white space begin reaches end, and the result is empty.
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsSpace(text[begin]))
        ++begin;
    while (end > begin && IsSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Returns the index of the first character at or after i that is no digit, or i itself when there
// is none to skip. Callers subtract the start to count digits, or compare with the size to see
// whether the rest was all digits.
size_t SkipDigits(const std::string& s, size_t i)
{
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i;
    return i;
}

// A decimal number: sign, digits with an optional fraction, an optional
// exponent. Hexadecimal, "inf" and "nan" are no decimal numbers.
bool IsDecimalNumber(const std::string& s)
{
    // Example: in "-1.5e3" the sign moves i to 1, one whole digit moves it to 2, the fraction
    // starts at 3 and ends at 4, the exponent digits run from 5 to 6, and 6 is the size, so the
    // text is accepted.
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    const size_t intStart = i;
    i = SkipDigits(s, i);
    size_t digits = i - intStart;
    if (i < s.size() && s[i] == '.')
    {
        const size_t fracStart = ++i;
        i = SkipDigits(s, i);
        digits += i - fracStart;
    }
    // Digits on both sides of the point count together, so ".5" and "5." pass, while an empty
    // text, "-" and "." are refused.
    if (digits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
    {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        const size_t expStart = i;
        i = SkipDigits(s, i);
        // An exponent mark needs at least one digit after it: "1e" and "1e+" are refused here,
        // where strtod would quietly read them as 1.
        if (i == expStart)
            return false;
    }
    // Anything left over makes the whole text invalid, such as the comma in "1,5" or the blank in
    // "1 2".
    return i == s.size();
}

// A typed float: parsed as a decimal double and narrowed. A number beyond
// the float range would put an infinity into the level, which its file
// cannot hold, so it is refused like text that is no number.
float ParseFloat(String* text)
{
    const std::string s = Trimmed(TextOf(text));
    // The check has to come before strtod, which would accept hexadecimal, "inf" and "nan" and
    // would stop without complaint at the first character it can't use.
    if (!IsDecimalNumber(s))
        RaiseCorlib("FormatException", kBadFormat);
    const double value = std::strtod(s.c_str(), nullptr);
    const float narrowed = static_cast<float>(value);
    // Tested after narrowing, because "1e39" is still finite as a double and only becomes infinite
    // as a float. A number too small for a float, such as "1e-60", narrows to zero and is
    // accepted.
    if (!std::isfinite(narrowed))
        RaiseCorlib("OverflowException", "Value was either too large or too small for a Single.");
    return narrowed;
}

// A typed 32-bit decimal integer.
int32_t ParseInt(String* text)
{
    const std::string s = Trimmed(TextOf(text));
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    // The first test catches empty text and a lone sign, the second any character that is no
    // digit. "+7" passes with i at 1 and the digits ending at 2; "1.0" is refused although its
    // value is whole.
    if (i == s.size() || SkipDigits(s, i) != s.size())
        RaiseCorlib("FormatException", kBadFormat);
    // strtoll sets errno on overflow but never clears it, so a value left by an earlier call would
    // look like an overflow of this one.
    errno = 0;
    const long long value = std::strtoll(s.c_str(), nullptr, 10);
    // ERANGE covers only numbers beyond long long. "3000000000" fits there without an error, so
    // the 32-bit limits need their own comparison.
    if (errno == ERANGE || value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        RaiseCorlib("OverflowException", "Value was either too large or too small for an Int32.");
    return static_cast<int32_t>(value);
}

String* FloatText(float value)
{
    return ambrel::Concat(value);
}

// A place, an angle or a scale with at most three decimals, without
// trailing zeros: the float's own digits say more than a person can use.
String* CoordinateText(float value)
{
    // The trimming below relies on a decimal point in the text, which infinities and NaN don't
    // have.
    if (!std::isfinite(value))
        return FloatText(value);
    // Large enough for every finite float: a sign, 39 whole digits, the point, three decimals and
    // the terminator take 45 characters.
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", double(value));
    std::string shown = text;
    // The point stops this loop, so zeros of the whole part stay: "100.000" becomes "100." here
    // and "100" below, and "2.500" becomes "2.5".
    while (shown.back() == '0')
        shown.pop_back();
    if (shown.back() == '.')
        shown.pop_back();
    // A tiny negative value rounds to a negative zero: -0.0004 prints as "-0.000" and is trimmed
    // to "-0".
    if (shown == "-0")
        shown = "0";
    return ambrel::NewString(shown.c_str());
}

// The field's value: the current one while the field still shows it, so
// that committing one coordinate does not round the other.
float CoordinateOf(InputField& field, float current)
{
    // With a current value of 1.23456 the field shows "1.235"; while it still reads so, 1.23456 is
    // returned and not 1.235. This holds only as long as the field is filled with CoordinateText
    // too. Null text skips the comparison and raises in ParseFloat.
    String* text = field.get_text();
    if (text != nullptr && ambrel::StringToUTF8(text) == ambrel::StringToUTF8(CoordinateText(current)))
        return current;
    return ParseFloat(text);
}

String* IntText(int32_t value)
{
    return ambrel::Concat(value);
}

// Set while a refresh writes a field: its change event then reports no edit.
bool g_Refreshing = false;

// A field the user is typing in keeps its text; any other shows the value.
void Refresh(InputField* field, String* value)
{
    InputField& f = ambrel::RequireAlive(field);
    if (f.get_isEditing())
        return;
    // The flag covers just the set_text call. It matters to LiveScaleField, whose handler hears
    // every text change and would otherwise take the refresh for typing.
    g_Refreshing = true;
    try
    {
        f.set_text(value);
    }
    catch (...)
    {
        // If the flag stayed set after a failed write, LiveScaleField::CommitScale would ignore
        // typing until another refresh cleared it.
        g_Refreshing = false;
        throw;
    }
    g_Refreshing = false;
}

void Refresh(InputField* field, float value)
{
    Refresh(field, FloatText(value));
}

// Uses the same text form that CoordinateOf compares with; changing one without the other would
// make untouched coordinates count as edited.
void RefreshCoordinate(InputField* field, float value)
{
    Refresh(field, CoordinateText(value));
}

void RefreshInt(InputField* field, int32_t value)
{
    Refresh(field, IntText(value));
}

// The delegate class for events that pass one string. It is looked up on the first call and kept
// for later ones.
ambrel::Class* TextActionClass()
{
    static ambrel::Class* const klass =
        Events::EventActionClass({ambrel::FindClass(ambrel::GetCorlib(), "System", "String")});
    return klass;
}

// The handler is found by name among the methods of the target's class, with exactly one
// parameter. The compiler doesn't check these names, so renaming a Commit method means changing
// its string in Start as well.
void Attach(Ref<Events::PersistentEventN> event, Object* target, const char* method)
{
    event->AddListener(
        Events::NewEventAction(TextActionClass(), target, ambrel::DeclaredMethod(target->klass, method, 1)));
}

// The field commits its text to target's method when editing ends.
void OnEndEdit(InputField* field, Object* target, const char* method)
{
    Attach(ambrel::RequireAlive(field).get_editEnded(), target, method);
}

// Click handlers are looked up with no parameters, unlike the text handlers bound by Attach.
void AttachClick(Button* button, Object* target, const char* method)
{
    ambrel::RequireAlive(button).get_onClick()->AddListener(static_cast<Events::EventAction*>(ambrel::NewDelegate(
        ManagedClassOf<Events::EventAction>(), target, ambrel::DeclaredMethod(target->klass, method, 0))));
}

// The edited level is required here, while having no selection is an ordinary case that Selection
// reports as null.
EditorLevel& Level()
{
    return ambrel::RequireAlive(EditorLevel::Instance);
}

EditorObject* Selection()
{
    return EditorSelection::GetLiveSelection();
}

// Looks only on the selected object itself, not in its children as ActivePiece does. Null means
// either no live selection or a selection without that component, and the panels treat both as
// nothing to edit.
template <typename T> T* SelectionComponent()
{
    EditorObject* selected = Selection();
    return selected != nullptr ? selected->GetComponent<T>() : nullptr;
}

// The selected object's piece, while the selection is alive and active.
LevelPiece* ActivePiece()
{
    EditorObject* selected = Selection();
    if (selected == nullptr || !selected->get_gameObject()->get_activeInHierarchy())
        return nullptr;
    return selected->GetComponentInChildren<LevelPiece>();
}

// A panel reference that tests false is skipped, so LevelInspector works without every panel being
// present.
void SetActive(Ref<GameObject> panel, bool active)
{
    if (panel)
        panel->SetActive(active);
}

bool KindIs(EditorObject* object, const char* kind)
{
    return ambrel::StringEquals(object->kind, kind);
}

Vector3 Uniform(float v)
{
    return Vector3{v, v, v};
}
} // namespace

// ---- LevelInspector ----------------------------------------------------------------------

void LevelInspector::Start()
{
    // The delegate is kept in the field because OnDestroy has to hand it to RemoveListener.
    selectionListener = static_cast<EditorSelectionHandler*>(ambrel::NewDelegate(
        ManagedClassOf<EditorSelectionHandler>(), this, ambrel::DeclaredMethod(klass, "ShowPanelsFor", 1)));
    EditorSelection::AddListener(selectionListener);
    // Called once by hand, since the listener hears only of later changes and the panels must
    // match a selection that already exists.
    ShowPanelsFor(EditorSelection::selected);
    OnEndEdit(nameField, this, "CommitName");
    OnEndEdit(throwsField, this, "CommitThrows");
    OnEndEdit(gravityField, this, "CommitGravity");
    OnEndEdit(firstBouncinessField, this, "CommitFirstBounciness");
    OnEndEdit(firstFrictionField, this, "CommitFirstFriction");
    OnEndEdit(throwForceField, this, "CommitThrowForce");
    OnEndEdit(secondFrictionField, this, "CommitSecondFriction");
    OnEndEdit(secondBouncinessField, this, "CommitSecondBounciness");
}

void LevelInspector::OnDestroy()
{
    // The field is set in Start, so it may still be null when the component is destroyed before
    // that.
    if (selectionListener != nullptr)
        EditorSelection::RemoveListener(selectionListener);
    selectionListener = nullptr;
}

void LevelInspector::Update()
{
    EditorLevel& level = Level();
    Refresh(nameField, level.levelName);
    RefreshInt(throwsField, level.throwsLeft);
    Refresh(gravityField, level.gravityScale);
    Refresh(firstBouncinessField, level.firstBounciness);
    Refresh(firstFrictionField, level.firstFriction);
    Refresh(throwForceField, level.throwForce);
    Refresh(secondFrictionField, level.secondFriction);
    Refresh(secondBouncinessField, level.secondBounciness);
}

void LevelInspector::ShowPanelsFor(Ref<EditorObject> object)
{
    // Every condition tests alive first, so the object's fields and components are not touched
    // when there is no live selection.
    const bool alive = static_cast<bool>(object);
    SetActive(transformPanel, alive && (object->canMove || object->canRotate));
    SetActive(extraPanel1, alive && object->showExtraPanel1);
    // The piece is looked for in the children too, as PiecePanel does. The count and tint
    // components must sit on the object itself, which is where SelectionComponent finds them for
    // their panels.
    SetActive(piecePanel, alive && object->GetComponentInChildren<LevelPiece>() != nullptr);
    SetActive(countPanel, alive && object->GetComponent<CountedObjects>() != nullptr);
    SetActive(markerPanel, alive && KindIs(object, LevelFile::kMarkerKind));
    SetActive(specialKindPanel, alive && KindIs(object, kSpecialPanelKind));
    SetActive(extraPanel2, alive && object->showExtraPanel2);
    SetActive(tintPanel, alive && object->GetComponent<TintColor>() != nullptr);
}

void LevelInspector::CommitName(String* text)
{
    // The name is passed on as typed, without trimming or parsing. Name and throws go through the
    // level's setters, while the commits from gravity on assign the level's fields directly and
    // record nothing in EditorHistory.
    Level().SetLevelName(text);
}

void LevelInspector::CommitThrows(String* text)
{
    Level().SetThrowsLeft(ParseInt(text));
}

void LevelInspector::CommitGravity(String* text)
{
    Level().gravityScale = ParseFloat(text);
}

void LevelInspector::CommitFirstBounciness(String* text)
{
    Level().firstBounciness = ParseFloat(text);
}

void LevelInspector::CommitFirstFriction(String* text)
{
    Level().firstFriction = ParseFloat(text);
}

void LevelInspector::CommitThrowForce(String* text)
{
    Level().throwForce = ParseFloat(text);
}

void LevelInspector::CommitSecondFriction(String* text)
{
    Level().secondFriction = ParseFloat(text);
}

void LevelInspector::CommitSecondBounciness(String* text)
{
    Level().secondBounciness = ParseFloat(text);
}

// ---- TransformPanel ----------------------------------------------------------------------

void TransformPanel::Start()
{
    OnEndEdit(xField, this, "CommitPosition");
    OnEndEdit(yField, this, "CommitPosition");
    OnEndEdit(rotationField, this, "CommitRotation");
    OnEndEdit(scaleField, this, "CommitScale");
}

void TransformPanel::Update()
{
    EditorObject* selected = Selection();
    if (selected == nullptr)
        return;
    // The handle decides whether the position can be edited: without a MoveHandle in the object or
    // its children, x and y take no input and are not refreshed.
    auto* move = selected->GetComponentInChildren<MoveHandle>();
    ambrel::RequireAlive(xField).set_interactable(move != nullptr);
    ambrel::RequireAlive(yField).set_interactable(move != nullptr);
    if (move != nullptr && move->target)
    {
        const Vector3 p = move->target->get_position();
        RefreshCoordinate(xField, p.x);
        RefreshCoordinate(yField, p.y);
    }
    auto* rotate = selected->GetComponentInChildren<RotateHandle>();
    ambrel::RequireAlive(rotationField).set_interactable(rotate != nullptr);
    // Only the z angle is shown, as the panel has a single rotation field.
    if (rotate != nullptr && rotate->target)
        RefreshCoordinate(rotationField, rotate->target->get_rotation().get_eulerAngles().z);
    ambrel::RequireAlive(scaleField).set_interactable(selected->canScale);
    // A mirrored object has a negative x scale; the field shows its size without the sign.
    RefreshCoordinate(scaleField, std::fabs(selected->get_transform()->get_localScale().x));
    // Applied every frame, so a newly selected object's gizmo follows the toggle without an event
    // for it.
    if (ambrel::IsAlive(selected->gizmo))
        selected->gizmo->get_gameObject()->SetActive(ambrel::RequireAlive(gizmoToggle).get_isOn());
}

void TransformPanel::CommitPosition(String*)
{
    EditorObject* selected = Selection();
    if (selected == nullptr)
        return;
    MoveHandle& move = ambrel::RequireAlive(selected->GetComponentInChildren<MoveHandle>());
    const Vector3 at = ambrel::RequireAlive(move.target).get_position();
    // Both coordinates are read whichever field was committed. The one not typed in still shows
    // its rounded text, and CoordinateOf then gives back its exact value. z is passed through
    // unchanged.
    const float x = CoordinateOf(ambrel::RequireAlive(xField), at.x);
    const float y = CoordinateOf(ambrel::RequireAlive(yField), at.y);
    move.MoveTo(x, y, at.z);
}

void TransformPanel::CommitRotation(String* text)
{
    EditorObject* selected = Selection();
    if (selected == nullptr)
        return;
    RotateHandle& rotate = ambrel::RequireAlive(selected->GetComponentInChildren<RotateHandle>());
    rotate.SetRotation(ParseFloat(text));
}

void TransformPanel::CommitScale(String* text)
{
    EditorObject* selected = Selection();
    if (selected == nullptr || !selected->canScale)
        return;
    // Parsed before the action is built, so text that is no number raises and leaves no entry in
    // the history.
    const float v = ParseFloat(text);
    const float s = std::fabs(selected->get_transform()->get_localScale().x);
    auto* action = ambrel::New<TransformAction>(TransformActionMode::Scale);
    action->objectName = selected->get_gameObject()->get_name();
    action->newScale = Uniform(v);
    action->oldScale = Uniform(s);
    // Passing true makes Record carry out the action as well, which is why the scale is not set
    // here directly.
    EditorHistory::Record(action, true);
}

// ---- LiveScaleField ----------------------------------------------------------------------

void LiveScaleField::Start()
{
    // Bound to the change event and not to the end of editing, so the handler also hears the text
    // that Update writes.
    Attach(ambrel::RequireAlive(scaleField).get_onValueChange(), this, "CommitScale");
}

void LiveScaleField::Update()
{
    if (EditorObject* selected = Selection())
        RefreshCoordinate(scaleField, selected->get_transform()->get_localScale().x);
}

void LiveScaleField::CommitScale(String* text)
{
    // Showing the x scale is no edit: taken as one, it would make every
    // selected object's scale uniform.
    EditorObject* selected = Selection();
    if (selected == nullptr || g_Refreshing)
        return;
    // Half-typed text such as "-" or "1e" raises in ParseFloat, and the scale keeps its last value
    // until the text is a number again.
    selected->get_transform()->set_localScale(Uniform(ParseFloat(text)));
}

// ---- TintPanel ---------------------------------------------------------------------------

namespace
{
// channel is a pointer to the Color member to write, which lets the three commits share this code.
// The text is parsed first, so bad text raises even when nothing with a TintColor is selected.
void SetTint(String* text, float Color::*channel)
{
    const float value = ParseFloat(text);
    if (TintColor* tint = SelectionComponent<TintColor>())
    {
        tint->color.*channel = value;
        // Storing the channel is not enough for a TintColor; Apply follows each write. SetShaded
        // needs no such call.
        tint->Apply();
    }
}
} // namespace

void TintPanel::Start()
{
    OnEndEdit(redField, this, "CommitRed");
    OnEndEdit(greenField, this, "CommitGreen");
    OnEndEdit(blueField, this, "CommitBlue");
}

void TintPanel::Update()
{
    TintColor* tint = SelectionComponent<TintColor>();
    if (tint == nullptr)
        return;
    Refresh(redField, tint->color.r);
    Refresh(greenField, tint->color.g);
    Refresh(blueField, tint->color.b);
}

void TintPanel::CommitRed(String* text)
{
    SetTint(text, &Color::r);
}

void TintPanel::CommitGreen(String* text)
{
    SetTint(text, &Color::g);
}

void TintPanel::CommitBlue(String* text)
{
    SetTint(text, &Color::b);
}

// ---- ShadedPanel -------------------------------------------------------------------------

namespace
{
// The component applies its values itself every frame.
float* ShadedValue(ShadedAngle* shaded, int which)
{
    // The number is this file's own index for the five values, used for reading and for writing.
    // The field order in ShadedPanel::Update and the numbers in its Commit methods must match
    // these cases; anything other than 0 to 3 means blue.
    switch (which)
    {
        case 0:
            return &shaded->angle;
        case 1:
            return &shaded->size;
        case 2:
            return &shaded->color.r;
        case 3:
            return &shaded->color.g;
        default:
            return &shaded->color.b;
    }
}

void SetShaded(String* text, int which)
{
    const float value = ParseFloat(text);
    if (ShadedAngle* shaded = SelectionComponent<ShadedAngle>())
        *ShadedValue(shaded, which) = value;
}
} // namespace

void ShadedPanel::Start()
{
    OnEndEdit(angleField, this, "CommitAngle");
    OnEndEdit(secondNumberField, this, "CommitSecondNumber");
    OnEndEdit(redField, this, "CommitRed");
    OnEndEdit(greenField, this, "CommitGreen");
    OnEndEdit(blueField, this, "CommitBlue");
}

void ShadedPanel::Update()
{
    ShadedAngle* shaded = SelectionComponent<ShadedAngle>();
    if (shaded == nullptr)
        return;
    // Position in the array is the index given to ShadedValue, so secondNumberField at 1 shows
    // size. A further value needs a field here, a case there and a higher loop bound.
    InputField* fields[] = {angleField, secondNumberField, redField, greenField, blueField};
    for (int i = 0; i < 5; ++i)
        Refresh(fields[i], *ShadedValue(shaded, i));
}

void ShadedPanel::CommitAngle(String* text)
{
    SetShaded(text, 0);
}

void ShadedPanel::CommitSecondNumber(String* text)
{
    SetShaded(text, 1);
}

void ShadedPanel::CommitRed(String* text)
{
    SetShaded(text, 2);
}

void ShadedPanel::CommitGreen(String* text)
{
    SetShaded(text, 3);
}

void ShadedPanel::CommitBlue(String* text)
{
    SetShaded(text, 4);
}

// ---- CountPanel --------------------------------------------------------------------------

void CountPanel::Start()
{
    OnEndEdit(countField, this, "CommitCount");
}

void CountPanel::Update()
{
    if (CountedObjects* counted = SelectionComponent<CountedObjects>())
        RefreshInt(countField, counted->count);
}

void CountPanel::CommitCount(String* text)
{
    const int32_t count = ParseInt(text);
    // An integer that parses is stored as it is; without a CountedObjects on the selection it is
    // dropped.
    if (CountedObjects* counted = SelectionComponent<CountedObjects>())
        counted->count = count;
}

// ---- PiecePanel --------------------------------------------------------------------------

void PiecePanel::Start()
{
    AttachClick(addPointButton, this, "AddPoint");
    AttachClick(removePointButton, this, "RemovePoint");
    AttachClick(clearButton, this, "Clear");
    AttachClick(mirrorYButton, this, "MirrorY");
    AttachClick(mirrorXButton, this, "MirrorX");
}

void PiecePanel::Update()
{
    // Without an active piece the label keeps its last text.
    if (LevelPiece* piece = ActivePiece())
        ambrel::RequireAlive(stateLabel).set_text(PieceModeName(piece->lineMode));
}

void PiecePanel::AddPoint()
{
    // Only arms a static flag; the piece itself is not changed by this press. RemovePoint works
    // the same way with a flag of its own.
    BackgroundClick::armed = true;
}

void PiecePanel::RemovePoint()
{
    EditablePoint::deleteArmed = true;
}

void PiecePanel::Clear()
{
    EditorObject* selected = Selection();
    if (selected == nullptr)
        return;
    ambrel::RequireAlive(selected->GetComponentInChildren<LevelPiece>()).ClearPoints();
}

void PiecePanel::MirrorY()
{
    // Without a selected, active piece the press does nothing, whereas Clear and ToggleLineMode
    // require a piece as soon as something is selected.
    if (ActivePiece() != nullptr)
        ActivePiece()->MirrorY();
}

void PiecePanel::MirrorX()
{
    if (ActivePiece() != nullptr)
        ActivePiece()->MirrorX();
}

void PiecePanel::ToggleLineMode()
{
    EditorObject* selected = Selection();
    if (selected == nullptr)
        return;
    LevelPiece& piece = ambrel::RequireAlive(selected->GetComponentInChildren<LevelPiece>());
    // The remainder alternates the two modes: 0 gives 1, and 1 gives 2 % 2, which is 0.
    piece.SetMode((static_cast<int32_t>(piece.lineMode) + 1) % 2);
}

// ---- ModePanel ---------------------------------------------------------------------------

void ModePanel::Update()
{
    ambrel::RequireAlive(label).set_text(LevelModeName(ambrel::RequireAlive(level).mode));
}

void ModePanel::Next()
{
    // A count below one has no next mode (and would divide by zero).
    if (modeCount < 1)
        RaiseCorlib("InvalidOperationException", "ModePanel: the mode count must be at least 1.");
    EditorLevel& edited = ambrel::RequireAlive(level);
    // Wraps round after the last mode: with modeCount 3, mode 1 leads to 2, and 2 leads to 3 % 3,
    // which is 0.
    edited.SetMode(static_cast<LevelMode>((static_cast<int32_t>(edited.mode) + 1) % modeCount));
}

// ---- DeleteButton, DuplicateButton -------------------------------------------------------

namespace
{
// Listens to the selection with the component's ShowFor and shows the
// button for the selection of now.
template <typename T> void FollowSelection(T* self)
{
    // T needs a selectionListener field and a managed method ShowFor with one parameter, which is
    // found by name on the object's class. The delegate is stored so that StopFollowingSelection
    // can remove it.
    self->selectionListener = static_cast<EditorSelectionHandler*>(ambrel::NewDelegate(
        ManagedClassOf<EditorSelectionHandler>(), self, ambrel::DeclaredMethod(self->klass, "ShowFor", 1)));
    EditorSelection::AddListener(self->selectionListener);
    self->ShowFor(EditorSelection::GetLiveSelection());
}

template <typename T> void StopFollowingSelection(T* self)
{
    if (self->selectionListener != nullptr)
        EditorSelection::RemoveListener(self->selectionListener);
    // Cleared so that a second call removes nothing.
    self->selectionListener = nullptr;
}

void ShowSelectionButton(Button* button, EditorObject* selected)
{
    // The selection can change when the button is already gone; there is then nothing to show or
    // hide.
    if (!ambrel::IsAlive(button))
        return;
    const bool shown = ambrel::IsAlive(selected);
    button->set_interactable(shown);
    ambrel::ArrayOf<UI::Graphic*>* graphics = button->GetComponentsInChildren<UI::Graphic>(true);
    // A null array counts as no graphics.
    for (uintptr_t i = 0; graphics != nullptr && i < graphics->length; ++i)
        (*graphics)[i]->set_enabled(shown);
}
} // namespace

void DeleteButton::Start()
{
    AttachClick(button, this, "OnClick");
    FollowSelection(this);
}

void DeleteButton::OnDestroy()
{
    StopFollowingSelection(this);
}

void DeleteButton::ShowFor(EditorObject* selected)
{
    ShowSelectionButton(button, selected);
}

void DeleteButton::OnClick()
{
    if (EditorSelection::selected == nullptr)
        return;
    // The level does the deleting; this handler only passes it the selection's game object.
    Level().DeleteObject(EditorSelection::selected->get_gameObject());
}

void DuplicateButton::Start()
{
    AttachClick(button, this, "OnClick");
    FollowSelection(this);
}

void DuplicateButton::OnDestroy()
{
    StopFollowingSelection(this);
}

void DuplicateButton::ShowFor(EditorObject* selected)
{
    ShowSelectionButton(button, selected);
}

void DuplicateButton::OnClick()
{
    EditorObject* selected = EditorSelection::selected;
    if (selected == nullptr)
        return;
    // A deep copy through the level file's text.
    Object* copy = Json::Deserialize(Json::Serialize(selected->ToData()));
    // The action holds the copied data and not the source object, so later changes to the source
    // don't reach it.
    auto* action = ambrel::New<CreateFromDataAction>();
    action->data = PieceData::AsMap(copy);
    // The copy is placed under the level's container, whatever parent the source has.
    action->parent = ambrel::RequireAlive(Level().container).get_transform();
    // The object is created when Record does the action, which makes duplicating a single undo
    // step.
    EditorHistory::Record(action, true);
}
} // namespace Game
