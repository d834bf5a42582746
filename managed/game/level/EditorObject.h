#pragma once
// The level editor's selection: EditorObject, the component every editable
// object of a level carries, and EditorSelection, the static holder of the
// one selected object and of the event that tells the panels it changed.
// Selections the user makes are undoable; those that actions make while they
// do or undo are not recorded.
//
// Declared here, below the editor, and defined in editor/EditorSelection.cpp:
// the level's pieces and scene components ask for the selection, and the
// editor's sources read the pieces back.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Objects.h"

namespace Game
{
using ambrel::String;
struct GizmoRoot;

struct EditorObject : VeltoEngine::MonoBehaviour
{
    bool canMove;
    bool canRotate;
    bool canScale;
    bool showExtraPanel1;
    bool showExtraPanel2;
    // Instantiated on the object while it is selected (when it may move or rotate).
    GizmoRoot* gizmoPrefab;
    // The object's kind: names the editor prefab it was made from.
    String* kind;
    // The live gizmo while selected.
    GizmoRoot* gizmo;

    void Ctor();

    // Called by EditorSelection::SelectByName: the collider steps aside for
    // the gizmo's handles, the gizmo comes, and the object and its children
    // hear the selected message; deselecting undoes all three.
    void OnSelected();
    void OnDeselected();
    // The engine's click on the object's collider: an undoable selection.
    void OnClicked();
    // The engine's disable message (also sent on destruction) runs OnDisabled:
    // a selected object going away clears the selection, recorded.
    void OnDisable() { OnDisabled(); }
    void OnDisabled();

    // The object's entry of the level file: name, kind, world position and
    // rotation, local scale and ComponentData.
    ambrel::Dictionary* ToData();
    // The saved state of the object's level components (piece, count,
    // shaded, tint), each present only when the object has the component.
    ambrel::Dictionary* ComponentData();
    // Builds an object from its entry under parent: from the first editor
    // prefab of its kind, named by the entry or freshly. Null for the marker
    // kind and for a kind without a prefab. Raises for an entry that is no
    // map or lacks its kind, position, rotation or (when the entry's name is
    // kept) name, before anything is created.
    static EditorObject* CreateFromData(ambrel::Dictionary* data, VeltoEngine::Transform* parent, bool freshName);
};

// The callbacks of the selection's change (System.Action<EditorObject>); the
// argument may be null.
struct EditorSelectionHandler : ambrel::Delegate
{
};

struct EditorSelection
{
    // The current selection; null (or a destroyed object) when nothing is selected.
    static EditorObject* selected;
    // Raised after every change of `selected`, with the new selection.
    static EditorSelectionHandler* SelectionChanged;

    static void AddListener(EditorSelectionHandler* callback);
    static void RemoveListener(EditorSelectionHandler* callback);
    // Select with record: an undoable SelectAction from the current
    // selection's name to the object's (null for a dead one), done at once;
    // without: SelectByName directly.
    static void Select(EditorObject* object, bool record);
    // The EditorObject of the active game object of that name (null selects
    // nothing); a name that names no active object raises
    // NullReferenceException and changes nothing. The same selection again
    // changes nothing and raises no event.
    static void SelectByName(String* name);

    // The selection when it is a live object, else null.
    static EditorObject* GetLiveSelection();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::EditorObject, "Game", "EditorObject")
AMBREL_MANAGED_NAME(Game::EditorSelectionHandler, "Game", "EditorSelectionHandler")
AMBREL_MANAGED_NAME(Game::EditorSelection, "Game", "EditorSelection")
