// The classes of the editor's core: the undo history and its actions, the
// selection and editor objects, the edited level and the gizmos. One block,
// listed by RegisterGameClasses.
#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/CloudService.h" // the managed name of Dictionary`2
#include "managed/game/common/GameAssembly.h"
#include "managed/game/editor/EditorGizmos.h"
#include "managed/game/editor/EditorLevel.h"
#include "managed/game/level/EditorObject.h"
#include "managed/game/level/EditorUndo.h"

// Describes the editor's C++ classes to the managed runtime, so that managed code can find, create
// and call them by name. Each chain ties an assembly, namespace and class name to a C++ type, then
// binds managed member names to C++ members. Types refer to one another by those names, so a
// string changed here has to change wherever it is used. Undoable steps share the base
// EditorAction and override its Do and Undo, while EditorHistory and EditorSelection are static
// classes around them. The drag handles are reached through UI interfaces.
AMBREL_CLASSES(GameEditorCore)
{
    using namespace ambrel;
    using namespace Game;
    // Carried by methods that are called through a base type, above all Do and Undo: a call on an
    // EditorAction has to land in the derived action.
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    // The same bits as kVirtual, named apart for methods that implement an interface. The runtime
    // can bind an interface method only to a virtual one.
    constexpr uint16_t kHandler = kMethodPublic | kMethodVirtual;
    // Public to other classes but left out of serialization, for references that mean something
    // only while the editor runs.
    constexpr uint16_t kState = kFieldPublic | kFieldNotSerialized;
    const char* ns = kGameNamespace;
    const char* dll = kGameAssembly;
    // Used only for the drag interfaces that the handles implement.
    const char* ui = "VeltoEngine.UI";
    // The number after the backtick is the count of type parameters. The arguments themselves,
    // String and Object, are given with each field that uses the type.
    const TypeRef dictionary{"System.Collections.Generic", "Dictionary`2"};

    // ---- the history ----
    DefineClass<ambrel::Delegate>(dll, ns, "EditorActionHandler")
        .Parent("System", "MulticastDelegate")
        .RawMethod("Invoke", TypeRefOf<void>(), {TypeRef{ns, "EditorAction"}}, &ambrel::InvokeDelegateInvoker,
                   kVirtual);
    // Done and Undone are private because they back events: listeners come and go through the add_
    // and remove_ pairs, which follow the runtime's naming for event accessors.
    DefineClass<EditorAction>(dll, ns, "EditorAction")
        .Field("Done", &EditorAction::Done, kFieldPrivate)
        .Field("Undone", &EditorAction::Undone, kFieldPrivate)
        .Method<&EditorAction::Ctor>(".ctor")
        .Method<&EditorAction::Do>("Do", kVirtual)
        .Method<&EditorAction::Undo>("Undo", kVirtual)
        .Method<&EditorAction::add_Done>("add_Done")
        .Method<&EditorAction::remove_Done>("remove_Done")
        .Method<&EditorAction::add_Undone>("add_Undone")
        .Method<&EditorAction::remove_Undone>("remove_Undone");
    // The dictionaries name their type by hand, with both type arguments, and pass a raw member
    // offset instead of a member pointer. The offset follows the C++ layout by itself, but the
    // type names do not follow a change of the C++ member's type.
    DefineClass<PieceDataAction>(dll, ns, "PieceDataAction")
        .Parent(ns, "EditorAction")
        .FieldOfGenericType("oldData", dictionary, {TypeRef{"System", "String"}, TypeRef{"System", "Object"}},
                            detail::MemberOffset(&PieceDataAction::oldData))
        .FieldOfGenericType("newData", dictionary, {TypeRef{"System", "String"}, TypeRef{"System", "Object"}},
                            detail::MemberOffset(&PieceDataAction::newData))
        .Field("objectName", &PieceDataAction::objectName)
        .Method<&PieceDataAction::Do>("Do", kVirtual)
        .Method<&PieceDataAction::Undo>("Undo", kVirtual);
    // Old and new value both sit in the action beside the member name and the target. Unlike Do
    // and Undo, Assign is registered without kVirtual, so it is not an override point.
    DefineClass<MemberChangeAction>(dll, ns, "MemberChangeAction")
        .Parent(ns, "EditorAction")
        .Field("oldValue", &MemberChangeAction::oldValue)
        .Field("newValue", &MemberChangeAction::newValue)
        .Field("memberName", &MemberChangeAction::memberName)
        .Field("target", &MemberChangeAction::target)
        .Method<&MemberChangeAction::Do>("Do", kVirtual)
        .Method<&MemberChangeAction::Undo>("Undo", kVirtual)
        .Method<&MemberChangeAction::Assign>("Assign");
    DefineClass<CreateObjectAction>(dll, ns, "CreateObjectAction")
        .Parent(ns, "EditorAction")
        .Field("objectName", &CreateObjectAction::objectName)
        .Field("prefab", &CreateObjectAction::prefab)
        .Field("position", &CreateObjectAction::position)
        .Field("rotation", &CreateObjectAction::rotation)
        .Field("parent", &CreateObjectAction::parent)
        .Method<&CreateObjectAction::Do>("Do", kVirtual)
        .Method<&CreateObjectAction::Undo>("Undo", kVirtual);
    // The object is described by name, kind, transform, piece data and parent. The piece data uses
    // the same dictionary type, String to Object, as PieceDataAction.
    DefineClass<DeleteObjectAction>(dll, ns, "DeleteObjectAction")
        .Parent(ns, "EditorAction")
        .Field("objectName", &DeleteObjectAction::objectName)
        .Field("kindName", &DeleteObjectAction::kindName)
        .Field("position", &DeleteObjectAction::position)
        .Field("localScale", &DeleteObjectAction::localScale)
        .Field("rotation", &DeleteObjectAction::rotation)
        .FieldOfGenericType("pieceData", dictionary, {TypeRef{"System", "String"}, TypeRef{"System", "Object"}},
                            detail::MemberOffset(&DeleteObjectAction::pieceData))
        .Field("parent", &DeleteObjectAction::parent)
        .Method<&DeleteObjectAction::Do>("Do", kVirtual)
        .Method<&DeleteObjectAction::Undo>("Undo", kVirtual);
    // Both sides of the selection change are held as names, the form that EditorSelection's
    // SelectByName works with.
    DefineClass<SelectAction>(dll, ns, "SelectAction")
        .Parent(ns, "EditorAction")
        .Field("previousName", &SelectAction::previousName)
        .Field("newName", &SelectAction::newName)
        .Method<&SelectAction::Do>("Do", kVirtual)
        .Method<&SelectAction::Undo>("Undo", kVirtual);
    // Holds the data and the parent next to the created object and its name, so one action carries
    // both what it builds from and what came of it.
    DefineClass<CreateFromDataAction>(dll, ns, "CreateFromDataAction")
        .Parent(ns, "EditorAction")
        .FieldOfGenericType("data", dictionary, {TypeRef{"System", "String"}, TypeRef{"System", "Object"}},
                            detail::MemberOffset(&CreateFromDataAction::data))
        .Field("parent", &CreateFromDataAction::parent)
        .Field("createdName", &CreateFromDataAction::createdName)
        .Field("created", &CreateFromDataAction::created)
        .Method<&CreateFromDataAction::Do>("Do", kVirtual)
        .Method<&CreateFromDataAction::Undo>("Undo", kVirtual);
    // The template argument is the enum's underlying type. It must agree with the C++ enum, since
    // both sides read the same bytes; LevelMode further down follows the same rule.
    DefineEnum<int32_t>(dll, ns, "TransformActionMode");
    // One class covers moving, scaling and rotating: it has an old and a new field for each, and a
    // mode beside them. A new kind of transform change needs its own pair here as well as a mode.
    DefineClass<TransformAction>(dll, ns, "TransformAction")
        .Parent(ns, "EditorAction")
        .Field("mode", &TransformAction::mode)
        .Field("objectName", &TransformAction::objectName)
        .Field("newPosition", &TransformAction::newPosition)
        .Field("oldPosition", &TransformAction::oldPosition)
        .Field("newScale", &TransformAction::newScale)
        .Field("oldScale", &TransformAction::oldScale)
        .Field("newRotation", &TransformAction::newRotation)
        .Field("oldRotation", &TransformAction::oldRotation)
        .Method<&TransformAction::Ctor>(".ctor")
        .Method<&TransformAction::Do>("Do", kVirtual)
        .Method<&TransformAction::Undo>("Undo", kVirtual);
    // Adds no members of its own, so a virtual call of Do or Undo on it lands in EditorAction's
    // methods.
    DefineClass<CallbackAction>(dll, ns, "CallbackAction").Parent(ns, "EditorAction");
    // Sealed and abstract together are how the runtime's metadata marks a static class: it can be
    // neither created nor derived from. It has no instance fields, so the size is that of a bare
    // Object.
    DefineClass(dll, ns, "EditorHistory", sizeof(Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .Method<&EditorHistory::Record>("Record")
        .Method<&EditorHistory::Undo>("Undo")
        .Method<&EditorHistory::Redo>("Redo")
        .Method<&EditorHistory::CanUndo>("CanUndo")
        .Method<&EditorHistory::CanRedo>("CanRedo")
        .Method<&EditorHistory::Clear>("Clear");

    // ---- the selection ----
    DefineClass<EditorObject>(dll, ns, "EditorObject")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("canMove", &EditorObject::canMove)
        .Field("canRotate", &EditorObject::canRotate)
        .Field("canScale", &EditorObject::canScale)
        .Field("showExtraPanel1", &EditorObject::showExtraPanel1)
        .Field("showExtraPanel2", &EditorObject::showExtraPanel2)
        .Field("gizmoPrefab", &EditorObject::gizmoPrefab)
        .Field("kind", &EditorObject::kind)
        .Field("gizmo", &EditorObject::gizmo, kState)
        .Method<&EditorObject::Ctor>(".ctor")
        .Method<&EditorObject::OnSelected>("OnSelected")
        .Method<&EditorObject::OnDeselected>("OnDeselected")
        .Method<&EditorObject::OnDisabled>("OnDisabled")
        .Method<&EditorObject::ToData>("ToData")
        .Method<&EditorObject::ComponentData>("ComponentData")
        .Method<&EditorObject::CreateFromData>("CreateFromData");
    // Invoke fixes what a listener must look like: one EditorObject in, nothing back. As with
    // EditorActionHandler, it is bound to the shared delegate invoker rather than to a C++ method
    // of the class.
    DefineClass<ambrel::Delegate>(dll, ns, "EditorSelectionHandler")
        .Parent("System", "MulticastDelegate")
        .RawMethod("Invoke", TypeRefOf<void>(), {TypeRef{ns, "EditorObject"}}, &ambrel::InvokeDelegateInvoker,
                   kVirtual);
    // A static class like EditorHistory, but with its state registered too. The selected object is
    // public, while the listener delegate is private and is reached through AddListener and
    // RemoveListener.
    DefineClass(dll, ns, "EditorSelection", sizeof(Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .StaticField("selected", &EditorSelection::selected, kFieldPublic | kFieldStatic)
        .StaticField("SelectionChanged", &EditorSelection::SelectionChanged, kFieldPrivate | kFieldStatic)
        .Method<&EditorSelection::AddListener>("AddListener")
        .Method<&EditorSelection::RemoveListener>("RemoveListener")
        .Method<&EditorSelection::Select>("Select")
        .Method<&EditorSelection::SelectByName>("SelectByName")
        .Method<&EditorSelection::GetLiveSelection>("GetLiveSelection");

    // ---- the level ----
    DefineEnum<int32_t>(dll, ns, "LevelMode");
    // The container, playInstance and marker fields use kState and so stay out of serialized data,
    // unlike the prefab fields, which take the default flags. A new field that refers to something
    // made at run time belongs with the kState ones.
    DefineClass<EditorLevel>(dll, ns, "EditorLevel")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("bounds", &EditorLevel::bounds)
        .Field("levelName", &EditorLevel::levelName)
        .Field("throwsLeft", &EditorLevel::throwsLeft)
        .Field("gravityScale", &EditorLevel::gravityScale)
        .Field("throwForce", &EditorLevel::throwForce)
        .Field("firstBounciness", &EditorLevel::firstBounciness)
        .Field("firstFriction", &EditorLevel::firstFriction)
        .Field("secondFriction", &EditorLevel::secondFriction)
        .Field("secondBounciness", &EditorLevel::secondBounciness)
        .Field("mode", &EditorLevel::mode)
        .Field("containerPrefab", &EditorLevel::containerPrefab)
        .Field("markerPrefab", &EditorLevel::markerPrefab)
        .Field("playPrefab", &EditorLevel::playPrefab)
        .Field("editorUi", &EditorLevel::editorUi)
        .Field("container", &EditorLevel::container, kState)
        .Field("playInstance", &EditorLevel::playInstance, kState)
        .Field("marker", &EditorLevel::marker, kState)
        .StaticField("Instance", &EditorLevel::Instance, kFieldPublic | kFieldStatic)
        .Method<&EditorLevel::Ctor>(".ctor")
        .Method<&EditorLevel::Reset>("Reset")
        .Method<&EditorLevel::ToText>("ToText")
        .Method<&EditorLevel::LoadFromText>("LoadFromText")
        .Method<&EditorLevel::SetLevelName>("SetLevelName")
        .Method<&EditorLevel::SetThrowsLeft>("SetThrowsLeft")
        .Method<&EditorLevel::SetGravityScale>("SetGravityScale")
        .Method<&EditorLevel::SetFirstBounciness>("SetFirstBounciness")
        .Method<&EditorLevel::SetThrowForce>("SetThrowForce")
        .Method<&EditorLevel::SetMode>("SetMode")
        .Method<&EditorLevel::CreateObject>("CreateObject")
        .Method<&EditorLevel::DeleteObject>("DeleteObject")
        .Method<&EditorLevel::Play>("Play")
        .Method<&EditorLevel::Stop>("Stop")
        .Method<&EditorLevel::OnDrawGizmos>("OnDrawGizmos");

    // ---- the gizmos ----
    DefineClass<GizmoRoot>(dll, ns, "GizmoRoot")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&GizmoRoot::Attach>("Attach");
    // Registered without fields or methods: the runtime learns only that the component exists and
    // what its parent is.
    DefineClass<KeepWorldSize>(dll, ns, "KeepWorldSize").Parent("VeltoEngine", "MonoBehaviour");
    // The managed handler names differ from the C++ ones: OnBeginDrag is registered as
    // "HandleBeginDrag". Interface methods are matched by the managed name, so the C++ method can
    // be renamed freely but the string cannot.
    DefineClass<MoveHandle>(dll, ns, "MoveHandle")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements(ui, "IBeginDragTarget")
        .Implements(ui, "IDragTarget")
        .Implements(ui, "IEndDragTarget")
        .Field("target", &MoveHandle::target)
        .Field("grabOffset", &MoveHandle::grabOffset)
        .Field("startPosition", &MoveHandle::startPosition)
        .Field("margin", &MoveHandle::margin)
        .Method<&MoveHandle::Ctor>(".ctor")
        .Method<&MoveHandle::OnBeginDrag>("HandleBeginDrag", kHandler)
        .Method<&MoveHandle::OnDrag>("HandleDrag", kHandler)
        .Method<&MoveHandle::OnEndDrag>("HandleEndDrag", kHandler)
        .Method<&MoveHandle::Clamp>("Clamp", kMethodPrivate)
        .Method<&MoveHandle::RecordMove>("RecordMove", kMethodPrivate)
        .Method<&MoveHandle::MoveTo>("MoveTo");
    // Implements the same three drag interfaces as MoveHandle, under the same naming rule. The
    // start pointer and start rotation are fields because a drag arrives as separate begin, drag
    // and end calls.
    DefineClass<RotateHandle>(dll, ns, "RotateHandle")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements(ui, "IBeginDragTarget")
        .Implements(ui, "IDragTarget")
        .Implements(ui, "IEndDragTarget")
        .Field("target", &RotateHandle::target)
        .Field("degreesPerUnit", &RotateHandle::degreesPerUnit)
        .Field("startPointer", &RotateHandle::startPointer)
        .Field("startRotation", &RotateHandle::startRotation)
        .Method<&RotateHandle::Ctor>(".ctor")
        .Method<&RotateHandle::OnBeginDrag>("HandleBeginDrag", kHandler)
        .Method<&RotateHandle::OnDrag>("HandleDrag", kHandler)
        .Method<&RotateHandle::OnEndDrag>("HandleEndDrag", kHandler)
        .Method<&RotateHandle::SetRotation>("SetRotation");
    // Carries the values of one move in a managed object, so that OnDone and OnUndone can be the
    // methods of delegates. It is no component and names no parent.
    DefineClass<MoveClosure>(dll, ns, "MoveClosure")
        .Field("newPosition", &MoveClosure::newPosition)
        .Field("target", &MoveClosure::target)
        .Field("oldPosition", &MoveClosure::oldPosition)
        .Field("targetName", &MoveClosure::targetName)
        .Method<&MoveClosure::Ctor>(".ctor")
        .Method<&MoveClosure::OnDone>("OnDone")
        .Method<&MoveClosure::OnUndone>("OnUndone");
}
