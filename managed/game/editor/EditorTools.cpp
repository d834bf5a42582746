#include "managed/game/editor/EditorTools.h"

#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Input.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/level/EditorObject.h"
#include "managed/ui/EventDispatch.h"

#include <limits>

namespace Game
{
using namespace VeltoEngine;
using UI::EventDispatch;
using UI::PointerEventRecord;

EditorSelectionPanel* EditorSelectionPanel::Instance = nullptr;

namespace
{
// A destroyed editor raises too: what is asked of it is managed.
LevelEditor& Required(Ref<LevelEditor> editor)
{
    if (!editor)
        RaiseNullReference();
    return *editor;
}
} // namespace

// ---- LevelEditor -----------------------------------------------------------------------

GameObject* LevelEditor::Pick(float x, float y, float)
{
    // A ray without direction asks which colliders hold the point.
    Vector2 point{x, y};
    Vector2 none{0.0f, 0.0f};
    ambrel::ArrayOf<RaycastHit2D>* hits = Physics2D::INTERNAL_CALL_RaycastAll(
        point, none, std::numeric_limits<float>::infinity(), -1, -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::infinity());
    if (hits == nullptr)
        return nullptr;
    for (RaycastHit2D& hit : *hits)
    {
        Ref<Collider2D> collider = hit.get_collider();
        if (!collider)
            continue;
        if (auto* object = collider->GetComponentInParent<EditorObject>())
            return object->get_gameObject();
    }
    return nullptr;
}

bool LevelEditor::HasSelection()
{
    return EditorSelection::GetLiveSelection() != nullptr;
}

void LevelEditor::ApplyToSelection()
{
    if (EditorObject* selection = EditorSelection::GetLiveSelection())
        selection->BroadcastMessage(ambrel::NewString(kApplyMessage), SendMessageOptions::DontRequireReceiver);
}

// ---- EditorSelectionPanel --------------------------------------------------------------

void EditorSelectionPanel::Awake()
{
    Instance = this;
    editor = FindObjectOfType<LevelEditor>();
    get_gameObject()->SetActive(false);
}

void EditorSelectionPanel::Show()
{
    if (ambrel::IsAlive(Instance))
        Instance->get_gameObject()->SetActive(true);
}

void EditorSelectionPanel::Hide()
{
    if (ambrel::IsAlive(Instance))
        Instance->get_gameObject()->SetActive(false);
}

void EditorSelectionPanel::OnApplyClicked()
{
    Required(editor).ApplyToSelection();
    Hide();
}

// ---- EditorPointerForwarder ------------------------------------------------------------

void EditorPointerForwarder::Start()
{
    if (!editor)
        editor = FindObjectOfType<LevelEditor>();
}

void EditorPointerForwarder::Update()
{
    // While something is selected the editor's own handles take the touches.
    if (Collider2D* own = GetComponent<Collider2D>())
        own->set_enabled(!Required(editor).HasSelection());
}

void EditorPointerForwarder::HandlePointerDown(PointerEventRecord*)
{
    LevelEditor& levelEditor = Required(editor);
    if (levelEditor.HasSelection())
        return;
    Ref<Camera> camera = Camera::get_main();
    const Ray ray = camera->ScreenPointToRay(Input::get_mousePosition());
    pickedTarget = levelEditor.Pick(ray.origin.x, ray.origin.y, 0.0f);
}

void EditorPointerForwarder::HandleBeginDrag(PointerEventRecord* eventData)
{
    if (pickedTarget)
        EventDispatch::SendToTarget<UI::IBeginDragTarget>(pickedTarget, eventData, EventDispatch::beginDragCall());
}

void EditorPointerForwarder::HandleDrag(PointerEventRecord* eventData)
{
    if (pickedTarget)
        EventDispatch::SendToTarget<UI::IDragTarget>(pickedTarget, eventData, EventDispatch::dragCall());
}

void EditorPointerForwarder::HandleEndDrag(PointerEventRecord* eventData)
{
    if (pickedTarget)
        EventDispatch::SendToTarget<UI::IEndDragTarget>(pickedTarget, eventData, EventDispatch::endDragCall());
    pickedTarget = nullptr;
}
} // namespace Game

AMBREL_CLASSES(GameEditorTools)
{
    using namespace ambrel;
    using namespace Game;
    constexpr uint16_t kHandler = kMethodPublic | kMethodVirtual;
    const char* ui = "VeltoEngine.UI";
    DefineClass<LevelEditor>(kGameAssembly, kGameNamespace, "LevelEditor")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&LevelEditor::Pick>("Pick")
        .Method<&LevelEditor::HasSelection>("HasSelection")
        .Method<&LevelEditor::ApplyToSelection>("ApplyToSelection");
    DefineClass<EditorSelectionPanel>(kGameAssembly, kGameNamespace, "EditorSelectionPanel")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("editor", &EditorSelectionPanel::editor, kFieldPrivate | kFieldNotSerialized)
        .StaticField("Instance", &EditorSelectionPanel::Instance, kFieldPublic | kFieldStatic)
        .Method<&EditorSelectionPanel::Show>("Show")
        .Method<&EditorSelectionPanel::Hide>("Hide")
        .Method<&EditorSelectionPanel::OnApplyClicked>("OnApplyClicked");
    DefineClass<EditorPointerForwarder>(kGameAssembly, kGameNamespace, "EditorPointerForwarder")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements(ui, "IPointerDownTarget")
        .Implements(ui, "IBeginDragTarget")
        .Implements(ui, "IDragTarget")
        .Implements(ui, "IEndDragTarget")
        .Field("editor", &EditorPointerForwarder::editor)
        .Field("pickedTarget", &EditorPointerForwarder::pickedTarget, kFieldPrivate | kFieldNotSerialized)
        .Method<&EditorPointerForwarder::HandlePointerDown>("HandlePointerDown", kHandler)
        .Method<&EditorPointerForwarder::HandleBeginDrag>("HandleBeginDrag", kHandler)
        .Method<&EditorPointerForwarder::HandleDrag>("HandleDrag", kHandler)
        .Method<&EditorPointerForwarder::HandleEndDrag>("HandleEndDrag", kHandler);
}
