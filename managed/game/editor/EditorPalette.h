#pragma once
// How new objects enter an edited level and what a click on the background
// does: the palette's entries (tap to create at the origin, drag out onto the
// level area to create at the drop point), the preview image under the finger
// during such a drag, the background click that clears the selection or, when
// the piece panel armed it, adds a control point to the selected piece, and
// the forwarder that hands drops made while playing to the play level's drop
// spawner.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Objects.h"
#include "managed/engine-api/Sprites.h"
#include "managed/ui/EventData.h"
#include "managed/ui/Image.h"
#include "managed/ui/Text.h"

namespace Game
{
using ambrel::Object;
using ambrel::Ref;
using ambrel::String;
struct PieceDataAction;

// Names of the scene's objects that drops are aimed at.
namespace EditorDropNames
{
// The level area of the editor scene: palette entries dropped on it are created there.
constexpr const char* kDropArea = "LevelArea";
// What a drop made while playing must hit to reach the drop spawner.
constexpr const char* kSpawnTarget = "SpawnTarget";
} // namespace EditorDropNames

// One entry of the palette as its set-up hands it to an entry view.
struct PaletteEntry : Object
{
    String* label;
    Ref<VeltoEngine::GameObject> prefab;
    Ref<VeltoEngine::Sprite> icon;
};

struct PaletteEntryView : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::UI::Text> label;
    Ref<VeltoEngine::UI::Image> image;
    Ref<VeltoEngine::GameObject> prefab;

    void Set(Ref<PaletteEntry> entry);
    // Dragging an entry must not scroll the list it sits in.
    void OnBeginDrag(VeltoEngine::UI::PointerEventRecord* eventData);
    void OnEndDrag(VeltoEngine::UI::PointerEventRecord* eventData);
    void OnPointerUp(VeltoEngine::UI::PointerEventRecord* eventData);

private:
    void SetScrolling(bool enabled);
};

// A scene's palette entry of one kind: the editor prefabs are resources,
// so the entry finds its kind's prefab in its first update (resources read
// from the data may not be loaded while its scene is still being taken in,
// which includes the scene's Awake and Start) and hands it to the entry view
// beside it.
struct PaletteKindEntry : VeltoEngine::MonoBehaviour
{
    String* kind;
    String* label;
    Ref<VeltoEngine::Sprite> icon;
    bool looked;

    // Once: a kind without an editor prefab leaves the view empty (logged).
    void Update();
};

struct PaletteItem : VeltoEngine::MonoBehaviour
{
    Ref<PaletteEntryView> view;

    void Awake();
    // Creates the entry's prefab at the origin (undoable).
    void OnClick();
    void OnBeginDrag(VeltoEngine::UI::PointerEventRecord* eventData);
    void OnDrag(VeltoEngine::UI::PointerEventRecord* eventData);
    // Creates the prefab at the drop point when released over the level area.
    void OnEndDrag(VeltoEngine::UI::PointerEventRecord* eventData);
};

// The image under the finger while a palette entry is dragged; it lives on a
// screen-space overlay canvas, where a screen position is a world position.
struct DragPreview : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::UI::Image> image;
    static DragPreview* instance;

    void Awake();
    void SetPosition(float x, float y, float z);
    void SetImage(VeltoEngine::Sprite* sprite, VeltoEngine::Color color);
};

struct BackgroundClick : VeltoEngine::MonoBehaviour
{
    // Set by the piece panel's add-point button; the next background click
    // adds a point to the selected piece instead of clearing the selection.
    static bool armed;

    void OnPointerClick(Ref<VeltoEngine::UI::PointerEventRecord> eventData);
};

// Records the piece edit of a background click once the piece has rebuilt:
// waits for the end of the frame, then records the piece's data before and
// after as one PieceDataAction. Not resettable.
struct PieceSnapshotRoutine : Object
{
    String* objectName;
    ambrel::Dictionary* newData;
    PieceDataAction* action;
    ambrel::Dictionary* oldData;
    int32_t state;
    Object* current;

    bool MoveNext();
    Object* get_Current() { return current; }
    void Reset();
    void Dispose() { state = -1; }
};

// Enabled while playing: drops on the spawn target go to the play level's
// drop spawner.
struct DropForwarder : VeltoEngine::MonoBehaviour
{
    void OnDrop(Ref<VeltoEngine::UI::PointerEventRecord> eventData);
    void ResetSpawner();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::PaletteEntry, "Game", "PaletteEntry")
AMBREL_MANAGED_NAME(Game::PaletteEntryView, "Game", "PaletteEntryView")
AMBREL_MANAGED_NAME(Game::PaletteKindEntry, "Game", "PaletteKindEntry")
AMBREL_MANAGED_NAME(Game::PaletteItem, "Game", "PaletteItem")
AMBREL_MANAGED_NAME(Game::DragPreview, "Game", "DragPreview")
AMBREL_MANAGED_NAME(Game::BackgroundClick, "Game", "BackgroundClick")
AMBREL_MANAGED_NAME(Game::PieceSnapshotRoutine, "Game", "PieceSnapshotRoutine")
AMBREL_MANAGED_NAME(Game::DropForwarder, "Game", "DropForwarder")
