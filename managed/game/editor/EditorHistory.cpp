/*
 * Runs the editor's undo and redo over two stacks of actions. An action holds both the state
 * before and the state after its change; its Do and Undo apply one of them and then call the
 * listeners through the base class. Most object actions keep a name instead of a pointer, so they
 * still work after their object was destroyed and built again under that name. Record puts an
 * action on the undo stack and drops the redo steps, while Undo and Redo move actions from one
 * stack to the other.
 */
#include "managed/game/level/EditorUndo.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "core/log/Assert.h"
#include "managed/game/editor/EditorLevel.h"
#include "managed/game/level/EditorObject.h"
#include "managed/game/level/LevelFileKeys.h"
#include "managed/game/level/LevelPiece.h"
#include "managed/game/level/PieceData.h"

#include <cstring>
#include <string>

namespace Game
{
using namespace VeltoEngine;

namespace
{
// Null until first used; the rest of the code reaches the stacks through UndoStack() and
// RedoStack(), which create them.
ambrel::Stack* g_UndoStack = nullptr;
ambrel::Stack* g_RedoStack = nullptr;

ambrel::Stack* NewStack()
{
    auto* stack = static_cast<ambrel::Stack*>(
        ambrel::NewObject(ambrel::FindClass(ambrel::GetCorlib(), "System.Collections", "Stack")));
    stack->Ctor(0);
    return stack;
}

ambrel::Stack* UndoStack()
{
    if (g_UndoStack == nullptr)
        g_UndoStack = NewStack();
    return g_UndoStack;
}

ambrel::Stack* RedoStack()
{
    if (g_RedoStack == nullptr)
        g_RedoStack = NewStack();
    return g_RedoStack;
}

[[noreturn]] void RaiseCorlib(const char* name, const std::string& message)
{
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", name, message.c_str()));
}

void Raise(EditorActionHandler* handler, EditorAction* action)
{
    // An action without listeners is normal: the delegate field is then null.
    if (handler == nullptr)
        return;
    void* args[] = {action};
    // The invocation hands a listener's exception back instead of throwing it. It is raised again
    // here so that EditorHistory's catch blocks see the failure and put the action back on its
    // stack.
    ambrel::Object* exception = nullptr;
    ambrel::InvokeDelegate(handler, args, &exception);
    if (exception != nullptr)
        ambrel::Raise(exception);
}

// The LevelPiece in the object or its active descendants, or null.
LevelPiece* PieceOf(GameObject* go)
{
    VELTO_ASSERT(go != nullptr);
    return go->GetComponentInChildren<LevelPiece>();
}

GameObject* Place(GameObject* original, Vector3 position, Quaternion rotation, Transform* parent, String* name)
{
    // Position and rotation are world values, which is why the parent is set with the world pose
    // kept. The stored name is given to the copy so that FindEditedObject can find it for the
    // steps before and after this one.
    Ref<GameObject> go = CastTo<GameObject>(EngineObject::Instantiate(original, position, rotation));
    go->get_transform()->SetParent(parent, true);
    go->set_name(name);
    return go;
}

// Objects the history removes go at once: a later lookup by the same name
// (a redo in the same frame) must find only the object made again.
void DestroyNow(GameObject* go)
{
    EngineObject::DestroyImmediate(go);
}
} // namespace

GameObject* FindEditedObject(String* name)
{
    // Raised before the engine is asked for a null name.
    if (name == nullptr)
        RaiseNullReference();
    // Finds active objects only, so a step on an object that was deactivated raises here before it
    // has changed anything.
    Ref<GameObject> go = GameObject::Find(name);
    if (!go)
        RaiseCorlib("NullReferenceException", "No active object named " + ambrel::StringToUTF8(name));
    return go;
}

String* NewObjectName()
{
    // A fresh GUID keeps names distinct, which the history depends on because it looks objects up
    // by name.
    return ambrel::NewString(ambrel::GuidToString(ambrel::NewGuid()).c_str());
}

// ---- EditorAction ------------------------------------------------------------------------

void EditorAction::Do()
{
    // The derived actions make their change first and call this last, so listeners see the
    // finished state.
    Raise(Done, this);
}

void EditorAction::Undo()
{
    Raise(Undone, this);
}

void EditorAction::add_Done(EditorActionHandler* value)
{
    // Combining returns the resulting delegate instead of changing the old one, so it has to be
    // stored back. Removing the last listener leaves null.
    Done = static_cast<EditorActionHandler*>(ambrel::CombineDelegates(Done, value));
}

void EditorAction::remove_Done(EditorActionHandler* value)
{
    Done = static_cast<EditorActionHandler*>(ambrel::RemoveDelegate(Done, value));
}

void EditorAction::add_Undone(EditorActionHandler* value)
{
    Undone = static_cast<EditorActionHandler*>(ambrel::CombineDelegates(Undone, value));
}

void EditorAction::remove_Undone(EditorActionHandler* value)
{
    Undone = static_cast<EditorActionHandler*>(ambrel::RemoveDelegate(Undone, value));
}

// ---- PieceDataAction ---------------------------------------------------------------------

void PieceDataAction::Do()
{
    Apply(newData);
    EditorAction::Do();
}

void PieceDataAction::Undo()
{
    Apply(oldData);
    EditorAction::Undo();
}

void PieceDataAction::Apply(ambrel::Dictionary* data)
{
    // Looked up again on each run, as the object may have been rebuilt since the last one.
    Ref<LevelPiece> piece = PieceOf(FindEditedObject(objectName));
    piece->RestoreData(data);
}

// ---- MemberChangeAction ------------------------------------------------------------------

void MemberChangeAction::Do()
{
    // Unlike the actions that go by name, this one keeps a reference to the object whose field it
    // sets.
    Assign(target, memberName, newValue);
    EditorAction::Do();
}

void MemberChangeAction::Undo()
{
    Assign(target, memberName, oldValue);
    EditorAction::Undo();
}

void MemberChangeAction::Assign(Object* owner, String* member, Object* value)
{
    if (owner == nullptr || member == nullptr)
        RaiseNullReference();
    const std::string name = ambrel::StringToUTF8(member);
    const ambrel::Field* field = nullptr;
    // Searches from the object's own class up to its bases, so a field of a derived class hides
    // one of the same name further up. Static and non-public fields are passed over. The break
    // leaves only the inner loop; the outer one stops because field is set.
    for (const ambrel::Class* k = owner->klass; k != nullptr && field == nullptr; k = k->parent)
        for (const ambrel::Field* f : k->fields)
            if (f->name == name && (f->flags & ambrel::kFieldStatic) == 0 &&
                (f->flags & ambrel::kFieldPublic) == ambrel::kFieldPublic)
            {
                field = f;
                break;
            }
    if (field == nullptr || field->type == nullptr || field->type->klass == nullptr)
        RaiseCorlib("ArgumentException", "No public field " + name + " on " + owner->klass->name);
    ambrel::Class* type = field->type->klass;
    char* slot = reinterpret_cast<char*>(owner) + field->offset;
    // A field of reference type stores the pointer itself. Null is allowed, and other values must
    // be of a class that suits the field.
    if (!type->valueType)
    {
        if (value != nullptr && !ambrel::IsSubclassOf(value->klass, type))
            RaiseCorlib("ArgumentException", "A " + value->klass->name + " cannot be assigned to field " + name);
        *reinterpret_cast<Object**>(slot) = value;
        return;
    }
    const int32_t size = ambrel::GetElementSize(type);
    // A value type cannot hold null, so null clears the field to zero bytes.
    if (value == nullptr)
    {
        std::memset(slot, 0, static_cast<size_t>(size));
        return;
    }
    const ambrel::Class* boxed = value->klass;
    // Accepts the exact type, the underlying type for an enum field, and an enum for a field of
    // its underlying type. Nothing is converted: a boxed Int32 fits an enum based on Int32 but not
    // a Single field. The copy below relies on this, since it reads as many bytes as the field is
    // wide.
    const bool fits = boxed == type || (type->enumType && boxed == type->elementClass) ||
                      (boxed->enumType && boxed->elementClass == type);
    if (!fits)
        RaiseCorlib("ArgumentException", "A " + boxed->name + " cannot be assigned to field " + name);
    std::memcpy(slot, ambrel::Unbox(value), static_cast<size_t>(size));
}

// ---- CreateObjectAction ------------------------------------------------------------------

void CreateObjectAction::Do()
{
    GameObject* go = Place(prefab, position, rotation, parent, objectName);
    // The false keeps the selection out of the history. A recorded selection would clear the redo
    // stack in the middle of a redo.
    EditorSelection::Select(go->GetComponent<EditorObject>(), false);
    EditorAction::Do();
}

void CreateObjectAction::Undo()
{
    // Looked up before anything changes: if the object is missing, this raises with the selection
    // still intact.
    GameObject* go = FindEditedObject(objectName);
    // The selection is cleared before the object goes, so its disable
    // message finds nothing selected and records nothing.
    EditorSelection::Select(nullptr, false);
    DestroyNow(go);
    EditorAction::Undo();
}

// ---- DeleteObjectAction ------------------------------------------------------------------

void DeleteObjectAction::Do()
{
    // Nothing about the object is captured here. Kind, pose, parent, scale and piece data must be
    // in the action before it runs, or Undo has nothing to rebuild from.
    GameObject* go = FindEditedObject(objectName);
    EditorSelection::Select(nullptr, false);
    DestroyNow(go);
    EditorAction::Do();
}

void DeleteObjectAction::Undo()
{
    EditorObject* prefab = FindEditorPrefab(kindName);
    if (prefab == nullptr)
        RaiseCorlib("NullReferenceException",
                    "No editor prefab of kind " + (kindName != nullptr ? ambrel::StringToUTF8(kindName) : "null"));
    GameObject* go = Place(prefab->get_gameObject(), position, rotation, parent, objectName);
    // Set after Place, because parenting with the world pose kept may change the local scale.
    go->get_transform()->set_localScale(localScale);
    // Data is restored only when some was stored and the rebuilt object has a piece; an object
    // without one is complete as it stands.
    if (pieceData != nullptr)
        if (LevelPiece* piece = PieceOf(go))
            piece->RestoreData(pieceData);
    EditorSelection::Select(go->GetComponent<EditorObject>(), false);
    EditorAction::Undo();
}

// ---- SelectAction ------------------------------------------------------------------------

void SelectAction::Do()
{
    // Going by name lets the step select an object that was rebuilt after the action was recorded.
    EditorSelection::SelectByName(newName);
    EditorAction::Do();
}

void SelectAction::Undo()
{
    EditorSelection::SelectByName(previousName);
    EditorAction::Undo();
}

// ---- CreateFromDataAction ----------------------------------------------------------------

void CreateFromDataAction::Do()
{
    // The first run makes a copy under a new name, and later runs make it again under that same
    // name, so steps recorded after it still find their object.
    if (!created)
    {
        EditorObject* object = EditorObject::CreateFromData(data, parent, true);
        if (object == nullptr)
            RaiseCorlib("NullReferenceException", "The object data names no editor prefab");
        // Set only after the creation succeeded, so a failed first run is tried again as a first
        // run.
        created = true;
        createdName = object->get_gameObject()->get_name();
        // The data with the fresh name in it. Not the copy's own ToData: a
        // piece rebuilds its points over a frame, and its data taken now
        // would have none.
        ambrel::Dictionary* named = PieceData::NewMap();
        // Copied into a new map so that the caller's data keeps its own name entry. If the data
        // says "a" and the copy was named "b", the new map says "b", and a redo builds "b" again.
        for (int32_t i = 0; i < ambrel::DictionaryCount(data); ++i)
            ambrel::DictionarySet(named, ambrel::DictionaryKeyAt(data, i), ambrel::DictionaryValueAt(data, i));
        PieceData::Set(named, LevelFile::kName, createdName);
        data = named;
    }
    else if (EditorObject::CreateFromData(data, parent, false) == nullptr)
        RaiseCorlib("NullReferenceException", "The object data names no editor prefab");
    EditorAction::Do();
}

void CreateFromDataAction::Undo()
{
    Ref<GameObject> go = FindEditedObject(createdName);
    // A selected copy is deselected as part of the undo, not as a recorded
    // step of its own: a recorded step would empty the redo stack and the
    // copy could not be made again.
    if (EditorObject* selected = EditorSelection::GetLiveSelection())
        if (go == selected->get_gameObject())
            EditorSelection::Select(nullptr, false);
    DestroyNow(go);
    EditorAction::Undo();
}

// ---- TransformAction ---------------------------------------------------------------------

void TransformAction::Ctor(TransformActionMode actionMode)
{
    // The mode picks the one pair of values that Apply uses; the other old and new fields can stay
    // unset.
    mode = actionMode;
}

void TransformAction::Do()
{
    Apply(newPosition, newRotation, newScale);
    EditorAction::Do();
}

void TransformAction::Undo()
{
    Apply(oldPosition, oldRotation, oldScale);
    EditorAction::Undo();
}

void TransformAction::Apply(Vector3 position, Quaternion rotation, Vector3 scale)
{
    Transform* t = FindEditedObject(objectName)->get_transform();
    // Position and rotation are world values, the scale is local, so a scale step depends on the
    // parent staying the same.
    switch (mode)
    {
        case TransformActionMode::Position:
            t->set_position(position);
            break;
        case TransformActionMode::Rotation:
            t->set_rotation(rotation);
            break;
        case TransformActionMode::Scale:
            t->set_localScale(scale);
            break;
    }
}

// ---- EditorHistory -----------------------------------------------------------------------

void EditorHistory::Record(EditorAction* action, bool execute)
{
    // Raised before a null action could be pushed without running.
    if (action == nullptr)
        RaiseNullReference();
    // Run before either stack is touched, so an action that raises leaves the history as it was.
    // Without execute the change must already be in place. The virtual call reaches the derived
    // action's Do.
    if (execute)
        ambrel::CallVirtual<&EditorAction::Do>(action);
    UndoStack()->Push(action);
    // The undone steps started from a state that this new action has replaced.
    RedoStack()->Clear();
}

// The action leaves its stack before it runs, so anything it records
// meanwhile lands above it; it goes back when it fails.
void EditorHistory::Undo()
{
    if (UndoStack()->get_Count() == 0)
        return;
    // With A and B on the undo stack, this takes B, undoes it and leaves A there and B on the redo
    // stack. If B raises, it returns to the top and the redo stack does not receive it.
    auto* action = static_cast<EditorAction*>(UndoStack()->Pop());
    try
    {
        ambrel::CallVirtual<&EditorAction::Undo>(action);
    }
    catch (...)
    {
        UndoStack()->Push(action);
        throw;
    }
    RedoStack()->Push(action);
}

void EditorHistory::Redo()
{
    if (RedoStack()->get_Count() == 0)
        return;
    auto* action = static_cast<EditorAction*>(RedoStack()->Pop());
    try
    {
        ambrel::CallVirtual<&EditorAction::Do>(action);
    }
    catch (...)
    {
        RedoStack()->Push(action);
        throw;
    }
    // Pushed directly and not through Record, which would run the action a second time and clear
    // the redo steps still waiting.
    UndoStack()->Push(action);
}

bool EditorHistory::CanUndo()
{
    return UndoStack()->get_Count() > 0;
}

bool EditorHistory::CanRedo()
{
    return RedoStack()->get_Count() > 0;
}

void EditorHistory::Clear()
{
    // Both go together, since the steps of either stack refer to the same objects.
    UndoStack()->Clear();
    RedoStack()->Clear();
}
} // namespace Game
