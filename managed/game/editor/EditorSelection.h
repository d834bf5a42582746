#pragma once
// The level editor's selection: EditorObject, the component every editable
// object of a level carries, and EditorSelection, the static holder of the
// one selected object. Only the selection's state is here; selecting by
// name, the selection event, gizmos and the undoable selection come with the
// editor.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Objects.h"

namespace Game
{
using ambrel::String;

struct EditorObject : VeltoEngine::MonoBehaviour
{
    bool canMove;
    bool canRotate;
    bool canScale;
    bool showExtraPanel1;
    bool showExtraPanel2;
    // The object's kind: names the editor prefab it was made from.
    String* kind;

    void Ctor();
};

struct EditorSelection
{
    // The current selection; null (or a destroyed object) when nothing is selected.
    static EditorObject* selected;

    // The selection when it is a live object, else null.
    static EditorObject* GetLiveSelection();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::EditorObject, "Game", "EditorObject")
AMBREL_MANAGED_NAME(Game::EditorSelection, "Game", "EditorSelection")
