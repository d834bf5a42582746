#include "managed/game/editor/EditorHistory.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/CloudService.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/level/LevelPiece.h"
#include "managed/ui/UIComponentBase.h"

namespace Game
{
using namespace VeltoEngine;

namespace
{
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

// Do or Undo of the action's own class.
void Call(EditorAction* action, const char* name)
{
    if (action == nullptr)
        RaiseNullReference();
    const ambrel::Class* base = ManagedClassOf<EditorAction>();
    const ambrel::Method* declared = nullptr;
    for (const ambrel::Method* m : base->methods)
        if (m->name == name)
            declared = m;
    const ambrel::Method* m = declared != nullptr ? ambrel::GetVirtualMethod(action->klass, declared) : nullptr;
    if (m == nullptr || m->invoker == nullptr)
        RaiseNullReference();
    UI::InvokeOrRaise(m, action, nullptr);
}
} // namespace

void PieceDataAction::Apply(ambrel::Dictionary* data)
{
    GameObject* target = GameObject::Find(objectName);
    if (target == nullptr)
        RaiseNullReference();
    auto* piece = target->GetComponentInChildren<LevelPiece>();
    if (piece == nullptr)
        RaiseNullReference();
    piece->RestoreData(data);
}

void EditorHistory::Record(EditorAction* action, bool execute)
{
    if (execute)
        Call(action, "Do");
    UndoStack()->Push(action);
    RedoStack()->Clear();
}

void EditorHistory::Undo()
{
    if (UndoStack()->get_Count() == 0)
        return;
    auto* action = static_cast<EditorAction*>(UndoStack()->Peek());
    Call(action, "Undo");
    UndoStack()->Pop();
    RedoStack()->Push(action);
}

void EditorHistory::Redo()
{
    if (RedoStack()->get_Count() == 0)
        return;
    auto* action = static_cast<EditorAction*>(RedoStack()->Peek());
    Call(action, "Do");
    RedoStack()->Pop();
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
    UndoStack()->Clear();
    RedoStack()->Clear();
}
} // namespace Game

AMBREL_CLASSES(GameEditorHistory)
{
    using namespace ambrel;
    using namespace Game;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    const TypeRef dictionary{"System.Collections.Generic", "Dictionary`2"};
    DefineClass<EditorAction>(kGameAssembly, kGameNamespace, "EditorAction")
        .Method<&EditorAction::Ctor>(".ctor")
        .Method<&EditorAction::Do>("Do", kVirtual)
        .Method<&EditorAction::Undo>("Undo", kVirtual);
    DefineClass<PieceDataAction>(kGameAssembly, kGameNamespace, "PieceDataAction")
        .Parent(kGameNamespace, "EditorAction")
        .FieldOfGenericType("oldData", dictionary, {TypeRef{"System", "String"}, TypeRef{"System", "Object"}},
                            detail::MemberOffset(&PieceDataAction::oldData))
        .FieldOfGenericType("newData", dictionary, {TypeRef{"System", "String"}, TypeRef{"System", "Object"}},
                            detail::MemberOffset(&PieceDataAction::newData))
        .Field("objectName", &PieceDataAction::objectName)
        .Method<&PieceDataAction::Do>("Do", kVirtual)
        .Method<&PieceDataAction::Undo>("Undo", kVirtual);
    DefineClass(kGameAssembly, kGameNamespace, "EditorHistory", sizeof(Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .Method<&EditorHistory::Record>("Record")
        .Method<&EditorHistory::Undo>("Undo")
        .Method<&EditorHistory::Redo>("Redo")
        .Method<&EditorHistory::CanUndo>("CanUndo")
        .Method<&EditorHistory::CanRedo>("CanRedo")
        .Method<&EditorHistory::Clear>("Clear");
}
