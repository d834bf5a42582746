#pragma once
// The level editor's one undo history: actions that know how to do and undo
// themselves, an undo stack and a redo stack. Actions name the objects they
// change by game-object name, never by reference, so that they stay valid
// after another action destroyed and rebuilt the object.
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Objects.h"

namespace Game
{
using ambrel::Object;
using ambrel::String;

// Do and Undo are the managed class's two virtual methods; EditorHistory
// calls them dispatched on the action's class.
struct EditorAction : Object
{
    void Ctor() {}
    void Do() {}
    void Undo() {}
};

// Applies piece data to the LevelPiece in the named object or its active
// descendants: the new data on Do, the old data on Undo.
struct PieceDataAction : EditorAction
{
    ambrel::Dictionary* oldData;
    ambrel::Dictionary* newData;
    String* objectName;

    void Do() { Apply(newData); }
    void Undo() { Apply(oldData); }

private:
    void Apply(ambrel::Dictionary* data);
};

struct EditorHistory
{
    // Does the action when execute is set, pushes it on the undo stack and
    // empties the redo stack. An action whose Do fails is not recorded.
    static void Record(EditorAction* action, bool execute);
    // Move the top action to the other stack, undoing or redoing it. An
    // action that fails stays where it was, so the history loses nothing.
    static void Undo();
    static void Redo();
    static bool CanUndo();
    static bool CanRedo();
    static void Clear();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::EditorAction, "Game", "EditorAction")
AMBREL_MANAGED_NAME(Game::PieceDataAction, "Game", "PieceDataAction")
AMBREL_MANAGED_NAME(Game::EditorHistory, "Game", "EditorHistory")
