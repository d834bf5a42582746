#pragma once
// The level editor's inspector: one panel for the level's own settings and
// panels for the selected object, each shown only while the selection has
// what it edits. Every panel follows one pattern: its input fields commit
// when editing ends (text that is no number changes nothing), and every
// frame each field without keyboard focus shows the current value again, so
// undo, redo and handle drags show up at once.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Objects.h"
#include "managed/game/level/EditorObject.h"
#include "managed/ui/Button.h"
#include "managed/ui/InputField.h"
#include "managed/ui/Text.h"
#include "managed/ui/Toggle.h"

namespace Game
{
using ambrel::Object;
using ambrel::Ref;
using ambrel::String;
struct EditorLevel;

// The kind whose objects get the special-kind panel.
constexpr const char* kSpecialPanelKind = "Target";

struct LevelInspector : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::UI::InputField> nameField;
    Ref<VeltoEngine::UI::InputField> throwsField;
    Ref<VeltoEngine::UI::InputField> gravityField;
    Ref<VeltoEngine::UI::InputField> firstBouncinessField;
    Ref<VeltoEngine::UI::InputField> firstFrictionField;
    Ref<VeltoEngine::UI::InputField> throwForceField;
    Ref<VeltoEngine::UI::InputField> secondFrictionField;
    Ref<VeltoEngine::UI::InputField> secondBouncinessField;
    Ref<VeltoEngine::GameObject> transformPanel;
    Ref<VeltoEngine::GameObject> piecePanel;
    Ref<VeltoEngine::GameObject> countPanel;
    Ref<VeltoEngine::GameObject> extraPanel1;
    Ref<VeltoEngine::GameObject> extraPanel2;
    Ref<VeltoEngine::GameObject> markerPanel;
    Ref<VeltoEngine::GameObject> specialKindPanel;
    Ref<VeltoEngine::GameObject> tintPanel;
    // ShowPanelsFor as the selection's listener, from Start to destruction.
    EditorSelectionHandler* selectionListener;

    void Start();
    void Update();
    void OnDestroy();
    // Shows exactly the object panels that edit what the object has.
    void ShowPanelsFor(Ref<EditorObject> object);

    void CommitName(String* text);
    void CommitThrows(String* text);
    void CommitGravity(String* text);
    void CommitFirstBounciness(String* text);
    void CommitFirstFriction(String* text);
    void CommitThrowForce(String* text);
    void CommitSecondFriction(String* text);
    void CommitSecondBounciness(String* text);
};

struct TransformPanel : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::UI::InputField> xField;
    Ref<VeltoEngine::UI::InputField> yField;
    Ref<VeltoEngine::UI::InputField> rotationField;
    Ref<VeltoEngine::UI::InputField> scaleField;
    Ref<VeltoEngine::UI::Toggle> gizmoToggle;

    void Start();
    void Update();
    // x and y commit alike: both fields are read and the move handle moves there.
    void CommitPosition(String* text);
    void CommitRotation(String* text);
    void CommitScale(String* text);
};

// A scale field that applies every change of its text at once, not undoable.
struct LiveScaleField : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::UI::InputField> scaleField;

    void Start();
    void Update();
    void CommitScale(String* text);
};

struct TintPanel : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::UI::InputField> redField;
    Ref<VeltoEngine::UI::InputField> greenField;
    Ref<VeltoEngine::UI::InputField> blueField;

    void Start();
    void Update();
    void CommitRed(String* text);
    void CommitGreen(String* text);
    void CommitBlue(String* text);
};

struct ShadedPanel : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::UI::InputField> angleField;
    Ref<VeltoEngine::UI::InputField> secondNumberField;
    Ref<VeltoEngine::UI::InputField> redField;
    Ref<VeltoEngine::UI::InputField> greenField;
    Ref<VeltoEngine::UI::InputField> blueField;

    void Start();
    void Update();
    void CommitAngle(String* text);
    void CommitSecondNumber(String* text);
    void CommitRed(String* text);
    void CommitGreen(String* text);
    void CommitBlue(String* text);
};

struct CountPanel : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::UI::InputField> countField;

    void Start();
    void Update();
    void CommitCount(String* text);
};

struct PiecePanel : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::UI::Text> stateLabel;
    Ref<VeltoEngine::UI::Button> addPointButton;
    Ref<VeltoEngine::UI::Button> removePointButton;
    Ref<VeltoEngine::UI::Button> clearButton;
    Ref<VeltoEngine::UI::Button> mirrorYButton;
    Ref<VeltoEngine::UI::Button> mirrorXButton;

    void Start();
    void Update();
    void AddPoint();
    void RemovePoint();
    void Clear();
    void MirrorY();
    void MirrorX();
    // Bound to a control in the scene.
    void ToggleLineMode();
};

struct ModePanel : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::UI::Text> label;
    Ref<EditorLevel> level;
    int32_t modeCount;

    void Update();
    // Bound to a button in the scene: the level's next mode, undoable.
    void Next();
};

// Delete and Duplicate show only while something is selected: without a
// selection the button's pictures and text are off and it takes no press
// (its object stays active, for the keys that send it their message).
struct DeleteButton : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::UI::Button> button;
    EditorSelectionHandler* selectionListener;

    void Start();
    void OnDestroy();
    void ShowFor(EditorObject* selected);
    void OnClick();
};

// Copies the selection through its level-file text: the copy gets a fresh
// name and lies on the source until moved.
struct DuplicateButton : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::UI::Button> button;
    EditorSelectionHandler* selectionListener;

    void Start();
    void OnDestroy();
    void ShowFor(EditorObject* selected);
    void OnClick();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::LevelInspector, "Game", "LevelInspector")
AMBREL_MANAGED_NAME(Game::TransformPanel, "Game", "TransformPanel")
AMBREL_MANAGED_NAME(Game::LiveScaleField, "Game", "LiveScaleField")
AMBREL_MANAGED_NAME(Game::TintPanel, "Game", "TintPanel")
AMBREL_MANAGED_NAME(Game::ShadedPanel, "Game", "ShadedPanel")
AMBREL_MANAGED_NAME(Game::CountPanel, "Game", "CountPanel")
AMBREL_MANAGED_NAME(Game::PiecePanel, "Game", "PiecePanel")
AMBREL_MANAGED_NAME(Game::ModePanel, "Game", "ModePanel")
AMBREL_MANAGED_NAME(Game::DeleteButton, "Game", "DeleteButton")
AMBREL_MANAGED_NAME(Game::DuplicateButton, "Game", "DuplicateButton")
