#pragma once
// The scene side of the in-game level editor: LevelEditor answers what lies
// at a world point, whether something is selected, and applies its operation
// to the selection; EditorSelectionPanel is the panel with the apply button;
// EditorPointerForwarder lets a touch on the background pick an editor
// object and drag it; PieceConverter holds the context-menu commands that
// fit the spring and lip pieces of a level being authored.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Materials.h"
#include "managed/engine-api/Physics2D.h"
#include "managed/ui/EventData.h"

namespace Game
{
using ambrel::Object;
using ambrel::Ref;
using ambrel::String;

struct LevelEditor : VeltoEngine::MonoBehaviour
{
    // Sent to the selected object and its children by ApplyToSelection.
    static constexpr const char* kApplyMessage = "OnEditorApply";

    // The game object of the editor object whose 2D collider covers (x, y),
    // or null.
    VeltoEngine::GameObject* Pick(float x, float y, float z);
    bool HasSelection();
    void ApplyToSelection();
};

struct EditorSelectionPanel : VeltoEngine::MonoBehaviour
{
    Ref<LevelEditor> editor;
    static EditorSelectionPanel* Instance;

    void Awake();
    static void Show();
    static void Hide();
    void OnApplyClicked();
};

struct EditorPointerForwarder : VeltoEngine::MonoBehaviour
{
    Ref<LevelEditor> editor;
    Ref<VeltoEngine::GameObject> pickedTarget;

    void Start();
    void Update();
    void HandlePointerDown(VeltoEngine::UI::PointerEventRecord* eventData);
    void HandleBeginDrag(VeltoEngine::UI::PointerEventRecord* eventData);
    void HandleDrag(VeltoEngine::UI::PointerEventRecord* eventData);
    void HandleEndDrag(VeltoEngine::UI::PointerEventRecord* eventData);
};

// Each command works on the level pieces of the scene (their LevelPrefab)
// of its kind that still show a sprite renderer of their own; the others are
// passed over, so a command run twice changes nothing more.
struct PieceConverter : VeltoEngine::MonoBehaviour
{
    static constexpr const char* kSpringKind = "Spring";
    static constexpr const char* kLipKind = "Lip";
    static constexpr const char* kSpringVisualName = "SpringVisual";

    Ref<VeltoEngine::Material> visualMaterial;
    float springFactor;
    float lipFactor;
    Ref<VeltoEngine::EngineObject> lipShared;
    Ref<VeltoEngine::GameObject> lipPrefab;

    void Ctor();
    // The piece's sprite moves to a child that gets a SpringAnimator; the
    // piece gets a SpringBehaviour.
    void FixSpring();
    // Takes the sprite renderer off every spring piece that still has one.
    void PostFix();
    // A copy of lipPrefab, turned half round, replaces the piece's sprite;
    // the piece gets a Lip.
    void FixLip();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::LevelEditor, "Game", "LevelEditor")
AMBREL_MANAGED_NAME(Game::EditorSelectionPanel, "Game", "EditorSelectionPanel")
AMBREL_MANAGED_NAME(Game::EditorPointerForwarder, "Game", "EditorPointerForwarder")
AMBREL_MANAGED_NAME(Game::PieceConverter, "Game", "PieceConverter")
