#include "managed/game/editor/EditorSelection.h"

#include "managed/game/common/GameAssembly.h"

namespace Game
{
EditorObject* EditorSelection::selected = nullptr;

void EditorObject::Ctor()
{
    canMove = true;
    canRotate = true;
    canScale = true;
    showExtraPanel1 = true;
    showExtraPanel2 = true;
}

EditorObject* EditorSelection::GetLiveSelection()
{
    return VeltoEngine::EngineObject::op_Implicit(selected) ? selected : nullptr;
}
} // namespace Game

AMBREL_CLASSES(GameEditorSelection)
{
    using namespace ambrel;
    using namespace Game;
    DefineClass<EditorObject>(kGameAssembly, kGameNamespace, "EditorObject")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("canMove", &EditorObject::canMove)
        .Field("canRotate", &EditorObject::canRotate)
        .Field("canScale", &EditorObject::canScale)
        .Field("showExtraPanel1", &EditorObject::showExtraPanel1)
        .Field("showExtraPanel2", &EditorObject::showExtraPanel2)
        .Field("kind", &EditorObject::kind)
        .Method<&EditorObject::Ctor>(".ctor");
    DefineClass(kGameAssembly, kGameNamespace, "EditorSelection", sizeof(ambrel::Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .StaticField("selected", &EditorSelection::selected, kFieldPublic | kFieldStatic)
        .Method<&EditorSelection::GetLiveSelection>("GetLiveSelection");
}
