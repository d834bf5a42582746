#pragma once
// The level editor's one undo history: actions that know how to do and undo
// themselves, an undo stack and a redo stack. Actions name the objects they
// change by game-object name, never by reference, so that they stay valid
// after another action destroyed and rebuilt the object.
//
// Declared here, below the editor, and defined in editor/EditorHistory.cpp:
// the level's pieces record their changes here, and the editor's sources
// read the pieces back.
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Objects.h"

#include <cstdint>

namespace Game
{
using ambrel::Object;
using ambrel::String;
struct EditorAction;

// The callbacks of an action's Done and Undone events (System.Action<EditorAction>).
struct EditorActionHandler : ambrel::Delegate
{
};

// All fields of an action are set by its creator before it is recorded.
// Do and Undo are the managed class's two virtual methods; EditorHistory
// calls them dispatched on the action's class. Every action does its own
// work first and then calls the base Do or Undo, so Done and Undone are
// raised after the work.
struct EditorAction : Object
{
    EditorActionHandler* Done;
    EditorActionHandler* Undone;

    void Ctor() {}
    // Raise Done / Undone with this action.
    void Do();
    void Undo();

    void add_Done(EditorActionHandler* value);
    void remove_Done(EditorActionHandler* value);
    void add_Undone(EditorActionHandler* value);
    void remove_Undone(EditorActionHandler* value);
};

// Applies piece data to the LevelPiece in the named object or its active
// descendants: the new data on Do, the old data on Undo.
struct PieceDataAction : EditorAction
{
    ambrel::Dictionary* oldData;
    ambrel::Dictionary* newData;
    String* objectName;

    void Do();
    void Undo();

private:
    void Apply(ambrel::Dictionary* data);
};

// Assigns a boxed value to the public field of that name on the target's
// class: the new value on Do, the old one on Undo. The value must be of the
// field's type (an enumeration field also takes its underlying integer).
struct MemberChangeAction : EditorAction
{
    Object* oldValue;
    Object* newValue;
    String* memberName;
    Object* target;

    void Do();
    void Undo();

    // The assignment itself: MissingFieldException for a name the class has
    // no public instance field of, ArgumentException for a value of another type.
    static void Assign(Object* owner, String* member, Object* value);
};

// Instantiates the prefab at the position and rotation under the parent,
// names it and selects it (not recorded); Undo destroys it and clears the
// selection (not recorded).
struct CreateObjectAction : EditorAction
{
    String* objectName;
    VeltoEngine::GameObject* prefab;
    VeltoEngine::Vector3 position;
    VeltoEngine::Quaternion rotation;
    VeltoEngine::Transform* parent;

    void Do();
    void Undo();
};

// Clears the selection (not recorded) and destroys the named object; Undo
// rebuilds it from the first editor prefab of its kind, with its placement,
// scale and piece data, and selects it (not recorded).
struct DeleteObjectAction : EditorAction
{
    String* objectName;
    String* kindName;
    VeltoEngine::Vector3 position;
    VeltoEngine::Vector3 localScale;
    VeltoEngine::Quaternion rotation;
    ambrel::Dictionary* pieceData; // may be null
    VeltoEngine::Transform* parent;

    void Do();
    void Undo();
};

// Selects by name (EditorSelection::SelectByName): the new name on Do, the
// previous one on Undo; a null name is an empty selection.
struct SelectAction : EditorAction
{
    String* previousName;
    String* newName;

    void Do();
    void Undo();
};

// Creates an object from its data (EditorObject::CreateFromData). The first
// Do gives it a fresh name and keeps the data with that name in it, so every
// redo re-creates it under the same name. Undo destroys it.
struct CreateFromDataAction : EditorAction
{
    ambrel::Dictionary* data;
    VeltoEngine::Transform* parent;
    String* createdName;
    bool created;

    void Do();
    void Undo();
};

enum class TransformActionMode : int32_t
{
    Position = 0,
    Rotation = 1,
    Scale = 2,
};

// Sets one of the named object's world position, world rotation or local
// scale (by mode) to the new value on Do, the old one on Undo; the values of
// the other two modes are not used.
struct TransformAction : EditorAction
{
    TransformActionMode mode;
    String* objectName;
    VeltoEngine::Vector3 newPosition;
    VeltoEngine::Vector3 oldPosition;
    VeltoEngine::Vector3 newScale;
    VeltoEngine::Vector3 oldScale;
    VeltoEngine::Quaternion newRotation;
    VeltoEngine::Quaternion oldRotation;

    void Ctor(TransformActionMode actionMode);
    void Do();
    void Undo();

private:
    void Apply(VeltoEngine::Vector3 position, VeltoEngine::Quaternion rotation, VeltoEngine::Vector3 scale);
};

// Does nothing itself: its Done and Undone listeners do the work.
struct CallbackAction : EditorAction
{
};

struct EditorHistory
{
    // Does the action when execute is set, pushes it on the undo stack and
    // empties the redo stack. An action whose Do fails is not recorded and
    // the redo stack stays as it was.
    static void Record(EditorAction* action, bool execute);
    // Move the top action to the other stack, undoing or redoing it. An
    // action that fails stays where it was, so the history loses nothing.
    static void Undo();
    static void Redo();
    static bool CanUndo();
    static bool CanRedo();
    static void Clear();
};

// The active game object of that name; NullReferenceException when there is
// none (the lookup every action and the selection make).
VeltoEngine::GameObject* FindEditedObject(String* name);
// A fresh object name: a new random identifier in its hyphenated text form.
String* NewObjectName();
} // namespace Game

AMBREL_MANAGED_NAME(Game::EditorActionHandler, "Game", "EditorActionHandler")
AMBREL_MANAGED_NAME(Game::EditorAction, "Game", "EditorAction")
AMBREL_MANAGED_NAME(Game::PieceDataAction, "Game", "PieceDataAction")
AMBREL_MANAGED_NAME(Game::MemberChangeAction, "Game", "MemberChangeAction")
AMBREL_MANAGED_NAME(Game::CreateObjectAction, "Game", "CreateObjectAction")
AMBREL_MANAGED_NAME(Game::DeleteObjectAction, "Game", "DeleteObjectAction")
AMBREL_MANAGED_NAME(Game::SelectAction, "Game", "SelectAction")
AMBREL_MANAGED_NAME(Game::CreateFromDataAction, "Game", "CreateFromDataAction")
AMBREL_MANAGED_NAME(Game::TransformActionMode, "Game", "TransformActionMode")
AMBREL_MANAGED_NAME(Game::TransformAction, "Game", "TransformAction")
AMBREL_MANAGED_NAME(Game::CallbackAction, "Game", "CallbackAction")
AMBREL_MANAGED_NAME(Game::EditorHistory, "Game", "EditorHistory")
