// The inspector's panels: typed numbers (text that is no number changes
// nothing), the refresh of unfocused fields, which object panels a selection
// shows, the transform panel's undoable scale, the component panels, the
// piece panel's buttons, the mode panel's cycle and the delete and
// duplicate buttons.
#include "managed/game/editor/EditorInspector.h"
#include "managed/game/editor/EditorPalette.h"
#include "managed/game/level/LevelFileKeys.h"
#include "managed/game/level/LevelPiece.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/level/PieceHandles.h"
#include "managed/game/play/SceneComponents.h"
#include "tests/managed/game/editor/EditorInspectorTestWorld.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace inspectortest;
using namespace Game;
using VE::Vector3;

// Base of the piece and object button fixtures too, so they share the world and the inspector
// builder. It builds nothing by itself: a test that needs the level inspector calls
// NewLevelInspector and then runs a frame before using it.
class InspectorTest : public ::testing::Test
{
protected:
    EditorWorld world;

    LevelInspector* NewLevelInspector()
    {
        // Called for its effect: the level has to exist before the inspector, which is not handed
        // a reference to it. Tests pick up the same level through EditorLevel::Instance.
        EditorLevel* level = world.Level();
        (void)level;
        return world.AddScript<LevelInspector>(
            "Inspector", nullptr,
            [&](LevelInspector* inspector)
            {
                inspector->nameField = world.NewField("Name");
                inspector->throwsField = world.NewField("Throws");
                inspector->gravityField = world.NewField("Gravity");
                inspector->firstBouncinessField = world.NewField("FirstBounciness");
                inspector->firstFrictionField = world.NewField("FirstFriction");
                inspector->throwForceField = world.NewField("ThrowForce");
                inspector->secondFrictionField = world.NewField("SecondFriction");
                inspector->secondBouncinessField = world.NewField("SecondBounciness");
                // Names and slots are parallel arrays: entry i names the object stored in slot i.
                const char* panels[] = {"TransformPanel", "PiecePanel",  "CountPanel",   "Extra1",
                                        "Extra2",         "MarkerPanel", "SpecialPanel", "TintPanel"};
                ambrel::Ref<VE::GameObject>* slots[] = {&inspector->transformPanel,   &inspector->piecePanel,
                                                        &inspector->countPanel,       &inspector->extraPanel1,
                                                        &inspector->extraPanel2,      &inspector->markerPanel,
                                                        &inspector->specialKindPanel, &inspector->tintPanel};
                // 8 is the length of both arrays. A new panel needs a name, a slot in the same
                // position and a higher bound here.
                for (int i = 0; i < 8; ++i)
                    *slots[i] = world.NewGameObject(panels[i]);
            });
    }
};

TEST_F(InspectorTest, TypedNumbersCommitOnlyWhenTheWholeTextIsADecimalNumberInRange)
{
    LevelInspector* inspector = NewLevelInspector();
    world.Frame();
    EditorLevel* level = EditorLevel::Instance;
    // The error a text raises ("" when it commits) and the value it commits.
    struct Case
    {
        const char* text;
        const char* error;
        float value;
    } floats[] = {
        {"2.5", "", 2.5f},
        {" -0.125 ", "", -0.125f},
        {"1e-2", "", 0.01f},
        {".5", "", 0.5f},
        {"abc", "FormatException", 0},
        {"", "FormatException", 0},
        {"1.5x", "FormatException", 0},
        {"0x10", "FormatException", 0},
        {"nan", "FormatException", 0},
        {"inf", "FormatException", 0},
        {"-", "FormatException", 0},
        {"3e", "FormatException", 0},
        {"1.2.3", "FormatException", 0},
        {"1e39", "OverflowException", 0}, // beyond float: an infinity the level file cannot hold
    };
    for (const Case& c : floats)
    {
        // Put back to 7 before each text, a value no row commits, so a refused text can be told
        // from one that was stored.
        level->gravityScale = 7.0f;
        const std::string raised = Raised([&] { EditorWorld::Type(inspector->gravityField, c.text); });
        // Raised gives the error as type, colon, message, and the cut keeps the type. Without an
        // error the text is empty, find returns npos and the result is "", which matches the rows
        // that commit.
        EXPECT_EQ(raised.substr(0, raised.find(':')), c.error) << "'" << c.text << "'";
        // An empty expected error means the number must have been stored; otherwise the 7 has to
        // be still there.
        EXPECT_FLOAT_EQ(level->gravityScale, *c.error == 0 ? c.value : 7.0f) << "'" << c.text << "'";
        // The field isn't focused, so the frame overwrites what was typed: after "abc" it shows
        // "7" again, and after " -0.125 " the plain "-0.125".
        world.Frame();
        EXPECT_EQ(EditorWorld::Text(inspector->gravityField), ambrel::FormatSingle(level->gravityScale, ""))
            << "the next frame shows the stored value after '" << c.text << "'";
    }

    // Whole numbers take a sign and surrounding spaces but no fraction or exponent, so "1e3" is
    // refused here though the same form passes for the float fields. 2147483648 is one above the
    // largest int32_t, and the twenty nines exceed 64 bits as well; both must raise an overflow
    // and not wrap round.
    struct IntCase
    {
        const char* text;
        const char* error;
        int32_t value;
    } ints[] = {
        {"7", "", 7},
        {" -2 ", "", -2},
        {"+4", "", 4},
        {"2.5", "FormatException", 0},
        {"1e3", "FormatException", 0},
        {"", "FormatException", 0},
        {"2147483648", "OverflowException", 0},
        {"99999999999999999999", "OverflowException", 0},
    };
    for (const IntCase& c : ints)
    {
        level->throwsLeft = 3;
        const std::string raised = Raised([&] { EditorWorld::Type(inspector->throwsField, c.text); });
        EXPECT_EQ(raised.substr(0, raised.find(':')), c.error) << "'" << c.text << "'";
        EXPECT_EQ(level->throwsLeft, *c.error == 0 ? c.value : 3) << "'" << c.text << "'";
    }
}

TEST_F(InspectorTest, LevelFieldsCommitToTheirMembersAndOnlyNameAndThrowsAreUndoable)
{
    LevelInspector* inspector = NewLevelInspector();
    world.Frame();
    EditorLevel* level = EditorLevel::Instance;
    // Emptied here so that the later CanUndo check covers the six physics fields and nothing
    // recorded earlier.
    EditorHistory::Clear();
    struct Case
    {
        InputField* field;
        // A pointer to member ties each field to the level value it must write, and
        // level->*c.member reads it back.
        float EditorLevel::*member;
    } direct[] = {
        {inspector->gravityField, &EditorLevel::gravityScale},
        {inspector->firstBouncinessField, &EditorLevel::firstBounciness},
        {inspector->firstFrictionField, &EditorLevel::firstFriction},
        {inspector->throwForceField, &EditorLevel::throwForce},
        {inspector->secondFrictionField, &EditorLevel::secondFriction},
        {inspector->secondBouncinessField, &EditorLevel::secondBounciness},
    };
    // Rises by one per field, 1.25 up to 6.25, so a field wired to the wrong member would leave
    // its own member without the expected number. Quarters are exact in binary, so formatting and
    // parsing lose nothing.
    float typed = 1.25f;
    for (const Case& c : direct)
    {
        EditorWorld::Type(c.field, ambrel::FormatSingle(typed, "").c_str());
        EXPECT_FLOAT_EQ(level->*c.member, typed) << Utf8(c.field->get_gameObject()->get_name());
        typed += 1.0f;
    }
    EXPECT_FALSE(EditorHistory::CanUndo()) << "the physics numbers bypass the history";

    EditorWorld::Type(inspector->nameField, "Cliffs");
    EditorWorld::Type(inspector->throwsField, "9");
    EXPECT_EQ(Utf8(level->levelName), "Cliffs");
    EXPECT_EQ(level->throwsLeft, 9);
    // Two commits made two steps: the first Undo takes back the throws, the second the name. Both
    // then hold the level's starting values.
    EditorHistory::Undo();
    EditorHistory::Undo();
    EXPECT_EQ(Utf8(level->levelName), LevelFile::kDefaultLevelName);
    EXPECT_EQ(level->throwsLeft, 3);

    // Undo shows at once in unfocused fields; a focused field keeps what is typed.
    EditorWorld::Focus(inspector->throwsField, true);
    // Text set but not committed: the level still holds 3 throws. The frame must refresh the name
    // field and leave this one alone, or the user's typing would vanish under their hands.
    inspector->throwsField->set_text(ambrel::NewString("12"));
    world.Frame();
    EXPECT_EQ(EditorWorld::Text(inspector->nameField), LevelFile::kDefaultLevelName);
    EXPECT_EQ(EditorWorld::Text(inspector->throwsField), "12");
    // Taking the focus away commits nothing here. The field is open to the refresh again, so the
    // uncommitted "12" gives way to the stored 3.
    EditorWorld::Focus(inspector->throwsField, false);
    world.Frame();
    EXPECT_EQ(EditorWorld::Text(inspector->throwsField), "3");
}

TEST_F(InspectorTest, TheSelectionShowsExactlyThePanelsThatEditWhatItHas)
{
    LevelInspector* inspector = NewLevelInspector();
    world.Frame();
    EditorObject* plain = world.NewEditorObject("Plain");
    // Two flags on the object itself control the extra panels. They are on unless cleared: "Fixed"
    // sets neither and its row expects both panels.
    plain->showExtraPanel1 = plain->showExtraPanel2 = false;
    EditorObject* fixed = world.NewEditorObject("Fixed");
    // With neither moving nor turning allowed the transform panel is hidden, even though canScale
    // is left untouched.
    fixed->canMove = fixed->canRotate = false;
    EditorObject* tinted = world.NewEditorObject("Tinted");
    world.Add<TintColor>(tinted->get_gameObject());
    world.Add<CountedObjects>(tinted->get_gameObject());
    tinted->showExtraPanel2 = false;
    // The marker and special panels go by the object's kind, given as the second argument, and not
    // by a component on it.
    EditorObject* marker = world.NewEditorObject("Mark", LevelFile::kMarkerKind);
    EditorObject* special = world.NewEditorObject("Special", kSpecialPanelKind);
    special->showExtraPanel1 = false;
    EditorObject* holder = world.NewEditorObject("Holder");
    // The piece sits on a child of the selected object, so the piece panel has to be offered for a
    // LevelPiece found below the selection.
    VE::GameObject* pieceChild = world.NewGameObject("Piece", holder->get_gameObject());
    world.Add<Curvy::Spline>(pieceChild);
    world.Add<LevelPiece>(pieceChild);
    world.Frame();

    // transform, piece, count, extra 1, extra 2, marker, special kind, tint
    using Shown = std::vector<bool>;
    // The flags stand in the order of the panels array below. Both must change together, or a row
    // would be checked against the wrong panel.
    struct Case
    {
        EditorObject* object;
        Shown panels;
    } cases[] = {
        {plain, {true, false, false, false, false, false, false, false}},
        {fixed, {false, false, false, true, true, false, false, false}},
        {tinted, {true, false, true, true, false, false, false, true}},
        {marker, {true, false, false, true, true, true, false, false}},
        {special, {true, false, false, false, true, false, true, false}},
        {holder, {true, true, false, true, true, false, false, false}},
        {nullptr, {false, false, false, false, false, false, false, false}},
    };
    VE::GameObject* panels[] = {inspector->transformPanel,   inspector->piecePanel,  inspector->countPanel,
                                inspector->extraPanel1,      inspector->extraPanel2, inspector->markerPanel,
                                inspector->specialKindPanel, inspector->tintPanel};
    for (const Case& c : cases)
    {
        // Through the selection's event, as the editor changes it.
        EditorSelection::Select(c.object, false);
        Shown shown;
        for (VE::GameObject* panel : panels)
            shown.push_back(panel->get_activeSelf());
        EXPECT_EQ(shown, c.panels) << gameworld::NameOf(c.object);
        // The level's own fields don't depend on the selection; they stay visible in each row, the
        // null one included.
        EXPECT_TRUE(inspector->nameField->get_gameObject()->get_activeInHierarchy());
    }

    // A destroyed selection counts as none; a destroyed inspector hears no more.
    EditorSelection::Select(plain, false);
    VE::EngineObject::DestroyImmediate(plain->get_gameObject());
    // The selection still refers to the destroyed object when it is passed in. Selecting it had
    // shown the transform panel, so finding that panel hidden shows the object was recognised as
    // gone.
    inspector->ShowPanelsFor(EditorSelection::selected);
    EXPECT_FALSE(inspector->transformPanel->get_activeSelf());
    // Fetched while the inspector still exists, because its fields can't be read through it after
    // the next line.
    VE::GameObject* transformPanel = inspector->transformPanel;
    VE::EngineObject::DestroyImmediate(inspector->get_gameObject());
    // "Tinted" would show the transform panel, as its row above says. If the destroyed inspector
    // were still listening, the selection would raise an error or turn the panel on.
    EXPECT_EQ(Raised([&] { EditorSelection::Select(tinted, false); }), "");
    EXPECT_FALSE(transformPanel->get_activeSelf()) << "the listener left with the inspector";
}

TEST_F(InspectorTest, TheScaleFieldRecordsAnUndoableUniformScaleWithThePositiveOldScale)
{
    TransformPanel* panel =
        world.AddScript<TransformPanel>("Transform", nullptr,
                                        [&](TransformPanel* p)
                                        {
                                            p->xField = world.NewField("X");
                                            p->yField = world.NewField("Y");
                                            p->rotationField = world.NewField("Rotation");
                                            p->scaleField = world.NewField("Scale");
                                            p->gizmoToggle = world.Add<VE::UI::Toggle>(world.NewGameObject("Gizmo"));
                                        });
    EditorObject* box = world.NewEditorObject("Box");
    // Leaves scaling as the one thing allowed, so the checks below can tell the scale field's
    // state from that of the position and rotation fields.
    box->canMove = box->canRotate = false;
    // A mirrored object: x is negative while y and z are positive, so the field's "2" and the
    // scale restored by Undo show how the sign is treated.
    box->get_transform()->set_localScale(Vector3{-2.0f, 2.0f, 2.0f});
    world.Frame();

    EditorWorld::Type(panel->scaleField, "3"); // nothing selected: nothing happens
    EXPECT_FALSE(EditorHistory::CanUndo());

    EditorSelection::Select(box, false);
    world.Frame();
    EXPECT_EQ(EditorWorld::Text(panel->scaleField), "2") << "the absolute value of the x scale";
    EXPECT_TRUE(panel->scaleField->get_interactable());
    EXPECT_FALSE(panel->xField->get_interactable()) << "no move handle";
    EXPECT_FALSE(panel->rotationField->get_interactable()) << "no rotate handle";

    // A negative number is accepted as typed and goes to the axes alike, which makes the scale
    // uniform.
    EditorWorld::Type(panel->scaleField, "-1.5");
    EXPECT_EQ(box->get_transform()->get_localScale().x, -1.5f);
    EXPECT_EQ(box->get_transform()->get_localScale().y, -1.5f);
    // The step keeps a single number as the old scale, the absolute x of 2. Undo therefore gives
    // (2, 2, 2) and not the (-2, 2, 2) the box started with.
    EditorHistory::Undo();
    const Vector3 restored = box->get_transform()->get_localScale();
    EXPECT_EQ(restored.x, 2.0f) << "the old scale is recorded as a positive uniform value";
    EXPECT_EQ(restored.y, 2.0f);
    EXPECT_EQ(restored.z, 2.0f);
    EditorHistory::Redo();
    EXPECT_EQ(box->get_transform()->get_localScale().z, -1.5f);

    box->canScale = false;
    // The frame lets the panel notice canScale and grey out the field. The 5 typed afterwards must
    // still be turned away: the scale stays at the -1.5 left by Redo.
    world.Frame();
    EXPECT_FALSE(panel->scaleField->get_interactable());
    EditorWorld::Type(panel->scaleField, "5");
    EXPECT_EQ(box->get_transform()->get_localScale().x, -1.5f) << "an object that may not scale keeps its scale";
}

TEST_F(InspectorTest, ComponentPanelsSetTheSelectionsComponentAndIgnoreASelectionWithoutIt)
{
    TintPanel* tint = world.AddScript<TintPanel>("TintPanel", nullptr,
                                                 [&](TintPanel* p)
                                                 {
                                                     p->redField = world.NewField("R");
                                                     p->greenField = world.NewField("G");
                                                     p->blueField = world.NewField("B");
                                                 });
    ShadedPanel* shaded = world.AddScript<ShadedPanel>("ShadedPanel", nullptr,
                                                       [&](ShadedPanel* p)
                                                       {
                                                           p->angleField = world.NewField("Angle");
                                                           p->secondNumberField = world.NewField("Size");
                                                           p->redField = world.NewField("SR");
                                                           p->greenField = world.NewField("SG");
                                                           p->blueField = world.NewField("SB");
                                                       });
    CountPanel* count = world.AddScript<CountPanel>("CountPanel", nullptr,
                                                    [&](CountPanel* p) { p->countField = world.NewField("Count"); });
    // "Rich" has the three components the panels edit, "Bare" has none. Typing with "Bare"
    // selected must reach neither object.
    EditorObject* rich = world.NewEditorObject("Rich");
    auto* tintColor = world.Add<TintColor>(rich->get_gameObject());
    auto* angle = world.Add<ShadedAngle>(rich->get_gameObject());
    auto* counted = world.Add<CountedObjects>(rich->get_gameObject());
    EditorObject* bare = world.NewEditorObject("Bare");
    world.Frame();

    EditorSelection::Select(bare, false);
    // These calls aren't wrapped in Raised, so an error thrown for the lacking component would
    // fail the test as well.
    EditorWorld::Type(tint->redField, "0.25");
    EditorWorld::Type(shaded->angleField, "45");
    EditorWorld::Type(count->countField, "4");
    // Compared with the typed numbers and not with defaults: the test asks just that the
    // unselected object has not received them.
    EXPECT_NE(tintColor->color.r, 0.25f);
    EXPECT_NE(angle->angle, 45.0f);
    EXPECT_NE(counted->count, 4);

    EditorSelection::Select(rich, false);
    // value points straight into the components of "Rich", which must stay alive while the table
    // is in use.
    struct Case
    {
        InputField* field;
        const char* text;
        float* value;
    } cases[] = {
        {tint->redField, "0.25", &tintColor->color.r},  {tint->greenField, "0.5", &tintColor->color.g},
        {tint->blueField, "0.75", &tintColor->color.b}, {shaded->angleField, "45", &angle->angle},
        {shaded->secondNumberField, "2", &angle->size}, {shaded->redField, "0.1", &angle->color.r},
        {shaded->greenField, "0.2", &angle->color.g},   {shaded->blueField, "0.3", &angle->color.b},
    };
    for (const Case& c : cases)
    {
        EditorWorld::Type(c.field, c.text);
        // The expected number is parsed from the typed text itself, so a row needs no second copy
        // of it.
        EXPECT_FLOAT_EQ(*c.value, std::stof(c.text)) << Utf8(c.field->get_gameObject()->get_name());
    }
    EditorWorld::Type(count->countField, "4");
    EXPECT_EQ(counted->count, 4);

    // Values changed elsewhere show in the fields the next frame.
    tintColor->color.g = 0.125f;
    angle->size = 3.0f;
    counted->count = 2;
    // The object is still selected and no field has the focus, so a single frame brings the three
    // changed values into view.
    world.Frame();
    EXPECT_EQ(EditorWorld::Text(tint->greenField), "0.125");
    EXPECT_EQ(EditorWorld::Text(shaded->secondNumberField), "3");
    EXPECT_EQ(EditorWorld::Text(count->countField), "2");
}

TEST_F(InspectorTest, ModeNextCyclesAndTheLabelShowsTheNewModesNameAndACountBelowOneChangesNothing)
{
    EditorLevel* level = world.Level();
    ModePanel* panel = world.AddScript<ModePanel>("Mode", nullptr,
                                                  [&](ModePanel* p)
                                                  {
                                                      p->label =
                                                          world.Add<VE::UI::Text>(world.NewGameObject("ModeLabel"));
                                                      p->level = level;
                                                      // With two modes Next steps from Default to mode 1
                                                      // and wraps round to Default.
                                                      p->modeCount = 2;
                                                  });
    world.Frame();
    EXPECT_EQ(Utf8(panel->label->get_text()), Utf8(LevelModeName(LevelMode::Default)));
    panel->Next();
    // The label is refreshed by the frame, while the level's mode changes within Next itself, as
    // the second step shows without a frame.
    world.Frame();
    EXPECT_EQ(static_cast<int32_t>(level->mode), 1);
    EXPECT_EQ(Utf8(panel->label->get_text()), Utf8(LevelModeName(static_cast<LevelMode>(1))));
    panel->Next();
    EXPECT_EQ(level->mode, LevelMode::Default);
    // Takes back the second step alone, from Default to mode 1; the first step remains in the
    // history.
    EditorHistory::Undo();
    EXPECT_EQ(static_cast<int32_t>(level->mode), 1) << "each step is undoable";

    panel->modeCount = 0;
    // A count of zero has no next mode, so Next must raise before it touches the level. The mode
    // stays at the 1 that Undo left.
    EXPECT_NE(Raised([&] { panel->Next(); }), "");
    EXPECT_EQ(static_cast<int32_t>(level->mode), 1);
}

// Holds a piece panel and one editor object whose child carries a closed Bezier spline. The
// fixture selects nothing, so that a test can first press the buttons without a selection.
class PieceInspectorTest : public InspectorTest
{
protected:
    PiecePanel* panel = nullptr;
    EditorObject* holder = nullptr;
    LevelPiece* piece = nullptr;
    Curvy::Spline* spline = nullptr;

    void SetUp() override
    {
        panel = world.AddScript<PiecePanel>("PiecePanel", nullptr,
                                            [&](PiecePanel* p)
                                            {
                                                p->stateLabel = world.Add<VE::UI::Text>(world.NewGameObject("State"));
                                                p->addPointButton = world.NewButton("Add");
                                                p->removePointButton = world.NewButton("Remove");
                                                p->clearButton = world.NewButton("Clear");
                                                p->mirrorYButton = world.NewButton("MirrorY");
                                                p->mirrorXButton = world.NewButton("MirrorX");
                                            });
        holder = world.NewEditorObject("Holder");
        VE::GameObject* pieceObject = world.NewGameObject("Piece", holder->get_gameObject());
        spline = world.Add<Curvy::Spline>(pieceObject);
        // Starts the piece as a curve, so that ToggleLineMode has a change to make when it
        // switches the piece to Line.
        spline->set_Interpolation(Curvy::SplineInterpolation::Bezier);
        spline->set_Closed(true);
        piece = world.Add<LevelPiece>(pieceObject);
        Curvy::ControlPoint* last = nullptr;
        // No two points mirror each other across an axis, so a flip shows in single coordinates:
        // MirrorY turns the x of point 0 from 1 to -1, MirrorX the y of point 2 from 3 to -3.
        // Points 0 and 1 have y = 0 and could not show the second flip.
        for (Vector3 p : {Vector3{1, 0, 0}, Vector3{4, 0, 0}, Vector3{2, 3, 0}})
        {
            last = spline->Add(last);
            last->get_transform()->set_localPosition(p);
        }
        world.Frame();
    }

    // Invokes the click event directly, without a pointer. A listener that throws becomes a failed
    // expectation with the button's name, and the test goes on.
    static void Click(VE::UI::Button* button)
    {
        EXPECT_EQ(Raised([&] { button->get_onClick()->Invoke(); }), "") << Utf8(button->get_gameObject()->get_name());
    }
};

TEST_F(PieceInspectorTest, ButtonsArmTheClicksAndMirrorOnlyALiveActiveSelection)
{
    Click(panel->addPointButton);
    Click(panel->removePointButton);
    // Both flags are set after the two clicks, so arming one does not disarm the other.
    EXPECT_TRUE(BackgroundClick::armed);
    EXPECT_TRUE(EditablePoint::deleteArmed);

    Click(panel->mirrorYButton); // nothing selected: nothing happens
    EXPECT_EQ(spline->GetControlPoint(0)->get_transform()->get_localPosition().x, 1.0f);

    // Selecting runs the listeners of the selection event, so it is wrapped to report an error
    // raised by one of them.
    EXPECT_EQ(Raised([&] { EditorSelection::Select(holder, false); }), "");
    world.Frame();
    EXPECT_EQ(Utf8(panel->stateLabel->get_text()), Utf8(PieceModeName(piece->lineMode)));
    // Two mirrors in one frame: their undo steps, taken over the next
    // frames, keep both.
    Click(panel->mirrorYButton);
    // Read without a frame in between: the points move within the click, and just the recording
    // waits.
    EXPECT_EQ(spline->GetControlPoint(0)->get_transform()->get_localPosition().x, -1.0f);
    Click(panel->mirrorXButton);
    EXPECT_EQ(spline->GetControlPoint(2)->get_transform()->get_localPosition().y, -3.0f);
    // Recording applies the edit again some frames later. If the first step carried a state from
    // before the second mirror, y would be back at 3 here.
    EXPECT_EQ(Raised([&] { world.Frames(3); }), "");
    // Asserted and not just expected, since the next lines fetch points by index.
    ASSERT_EQ(spline->get_ControlPointCount(), 3);
    EXPECT_EQ(spline->GetControlPoint(0)->get_transform()->get_localPosition().x, -1.0f);
    EXPECT_EQ(spline->GetControlPoint(2)->get_transform()->get_localPosition().y, -3.0f);

    EXPECT_EQ(Raised([&] { panel->ToggleLineMode(); }), "");
    // The mode and its label are both read after this frame, which gives the piece and the panel a
    // chance to update.
    EXPECT_EQ(Raised([&] { world.Frame(); }), "");
    EXPECT_EQ(piece->lineMode, PieceMode::Line);
    EXPECT_EQ(Utf8(panel->stateLabel->get_text()), "Line");

    // Deactivated first and put in as the selection second, so the reference below holds whatever
    // deactivating did to the selection.
    EXPECT_EQ(Raised([&] { holder->get_gameObject()->SetActive(false); }), "");
    EditorSelection::selected = holder; // still the reference, but inactive
    Click(panel->mirrorYButton);
    // x is still -1 from the earlier mirror. A mirror applied now would flip it back to 1.
    EXPECT_EQ(spline->GetControlPoint(0)->get_transform()->get_localPosition().x, -1.0f)
        << "an inactive selection is not mirrored";
    EXPECT_EQ(Raised([&] { holder->get_gameObject()->SetActive(true); }), "");
}

class ObjectButtonTest : public InspectorTest
{
protected:
    EditorObject* prefab = nullptr;
    EditorLevel* level = nullptr;

    void SetUp() override
    {
        prefab = world.NewEditorPrefab("Box");
        // The tint sits on the prefab, so objects created from it have a component whose value can
        // be compared between source and copy.
        world.Add<TintColor>(prefab->get_gameObject());
        level = world.Level();
        world.Frame();
    }

    // Creates the box through the level, as the editor does, and finds it through the selection,
    // since CreateObject's result is not used. This relies on a new object being selected at once;
    // with no live selection it returns null, so callers assert before using it.
    EditorObject* MakeBox(Vector3 at)
    {
        level->CreateObject(prefab->get_gameObject(), at, VE::Quaternion::get_identity());
        return EditorSelection::GetLiveSelection();
    }
};

TEST_F(ObjectButtonTest, DuplicateMakesAFreshlyNamedCopyOnTheSourceThatUndoRemovesAndRedoBringsBackByName)
{
    DuplicateButton* duplicate = world.AddScript<DuplicateButton>(
        "Duplicate", nullptr, [&](DuplicateButton* b) { b->button = world.NewButton("Dup"); });
    world.Frame();
    EditorObject* source = MakeBox(Vector3{1.5f, -2.0f, 0.0f});
    ASSERT_NE(source, nullptr);
    // Changed on the instance and not on the prefab, so the copy can have 0.25 just by being made
    // from the source.
    source->GetComponent<TintColor>()->color.g = 0.25f;
    const std::string sourceName = Utf8(source->get_gameObject()->get_name());

    VE::Transform* container = level->container->get_transform();
    // Doubles as an index: with n children before the click, the copy is child n, because new
    // children go to the end.
    const int32_t before = container->get_childCount();
    duplicate->button->get_onClick()->Invoke();
    ASSERT_EQ(container->get_childCount(), before + 1);
    EditorObject* copy = container->GetChild(before)->GetComponent<EditorObject>();
    ASSERT_NE(copy, nullptr);
    const std::string copyName = Utf8(copy->get_gameObject()->get_name());
    // Names have to differ because the object is looked up by name below; with a shared name Find
    // could return the source.
    EXPECT_NE(copyName, sourceName);
    EXPECT_EQ(copy->get_transform()->get_position().x, 1.5f);
    EXPECT_EQ(copy->get_transform()->get_position().y, -2.0f);
    EXPECT_FLOAT_EQ(copy->GetComponent<TintColor>()->color.g, 0.25f) << "components are copied";

    EditorHistory::Undo();
    // The copy is gone after a frame at the latest, so the search by name runs after one.
    world.Frame();
    EXPECT_EQ(VE::GameObject::Find(ambrel::NewString(copyName.c_str())), nullptr);
    ASSERT_TRUE(EditorHistory::CanRedo());
    // Redo creates an object anew, so the old copy pointer is not used again; the name kept as a
    // string is what identifies it.
    EditorHistory::Redo();
    EXPECT_NE(VE::GameObject::Find(ambrel::NewString(copyName.c_str())), nullptr) << "back under the same name";

    // Nothing selected: nothing happens.
    EditorSelection::selected = nullptr;
    EditorHistory::Clear();
    duplicate->button->get_onClick()->Invoke();
    EXPECT_FALSE(EditorHistory::CanUndo());
}

TEST_F(ObjectButtonTest, DeleteRemovesTheSelectionUndoablyAndDoesNothingWithoutOne)
{
    DeleteButton* remove =
        world.AddScript<DeleteButton>("Delete", nullptr, [&](DeleteButton* b) { b->button = world.NewButton("Del"); });
    world.Frame();
    // Clears first, so a step found after the click can come from the delete button alone.
    EditorHistory::Clear();
    remove->button->get_onClick()->Invoke();
    EXPECT_FALSE(EditorHistory::CanUndo());

    EditorObject* box = MakeBox(Vector3{2.0f, 1.0f, 0.0f});
    ASSERT_NE(box, nullptr);
    // Copied out before the deletion, since the name can't be read from the object afterwards.
    const std::string name = Utf8(box->get_gameObject()->get_name());
    remove->button->get_onClick()->Invoke();
    world.Frame();
    EXPECT_EQ(VE::GameObject::Find(ambrel::NewString(name.c_str())), nullptr);
    // The last step is the deletion, so one Undo brings the box back. It is found by name and not
    // through box, which refers to the deleted object; the position shows that its state came back
    // too.
    EditorHistory::Undo();
    VE::GameObject* back = VE::GameObject::Find(ambrel::NewString(name.c_str()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_transform()->get_position().x, 2.0f);
}

// Delete and Duplicate offer themselves only while there is something to
// delete or copy: before a selection, after it is cleared, and back with
// the next.
TEST_F(ObjectButtonTest, DeleteAndDuplicateShowOnlyWhileSomethingIsSelected)
{
    DeleteButton* remove =
        world.AddScript<DeleteButton>("Delete", nullptr, [&](DeleteButton* b) { b->button = world.NewButton("Del"); });
    DuplicateButton* duplicate = world.AddScript<DuplicateButton>(
        "Duplicate", nullptr, [&](DuplicateButton* b) { b->button = world.NewButton("Dup"); });
    // Get turns the references into plain pointers, which gives the list one element type. The
    // labels are added before the first frame, so they exist when the buttons first set their
    // state.
    for (VE::UI::Button* button : {remove->button.Get(), duplicate->button.Get()})
        world.Add<VE::UI::Text>(world.NewGameObject("Label", button->get_gameObject()));
    world.Frame();
    // Reads a button's state in one place and checks that its label agrees, so each call below
    // tests the text and the button together.
    auto shown = [](VE::UI::Button* button)
    {
        auto* label = button->GetComponentInChildren<VE::UI::Text>();
        EXPECT_EQ(label->get_enabled(), button->IsInteractable()) << "its text shows as it takes presses";
        return button->IsInteractable();
    };
    EXPECT_FALSE(shown(remove->button)) << "nothing selected at the start";
    EXPECT_FALSE(shown(duplicate->button));
    EditorObject* box = MakeBox(Vector3{2.0f, 1.0f, 0.0f});
    ASSERT_NE(box, nullptr);
    // No frame runs between the creation and this check, so the buttons have to follow the
    // selection change itself. The same goes for the deselection below.
    EXPECT_TRUE(shown(remove->button)) << "a new object is selected";
    EXPECT_TRUE(shown(duplicate->button));
    EditorSelection::Select(nullptr, false);
    EXPECT_FALSE(shown(remove->button)) << "deselected";
    EXPECT_FALSE(shown(duplicate->button));
}
} // namespace
