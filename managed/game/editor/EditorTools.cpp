/*
 * Picks level objects under the pointer, forwards drags to them, runs the selection panel and
 * converts level pieces in bulk, then registers these classes with the runtime. A press stores the
 * picked object, the drag events that follow go to it, and the end of the drag forgets it; with a
 * selection present the forwarder stands aside. The converter commands list the matching pieces
 * first and then rebuild each one. Removing a piece's own sprite renderer is also what marks it as
 * done, because the listing skips pieces without one.
 */
#include "managed/game/editor/EditorTools.h"

#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Input.h"
#include "managed/engine-api/Sprites.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/level/EditorObject.h"
#include "managed/game/level/LevelDescription.h"
#include "managed/game/level/PieceFittings.h"
#include "managed/game/level/PlayLevelLoader.h"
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
    // Nothing is filtered out: the mask -1 has every layer bit set, and the infinite bounds put no
    // limit on depth.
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
        // The search goes up the parents, so a collider on a child picks the whole editor object.
        // Hits are tried in the order returned, and a collider that belongs to no editor object
        // does not block those after it.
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
    // The broadcast reaches the selected object and its descendants; with nothing selected, or
    // with no script that listens, nothing happens and no error is raised.
    if (EditorObject* selection = EditorSelection::GetLiveSelection())
        selection->BroadcastMessage(ambrel::NewString(kApplyMessage), SendMessageOptions::DontRequireReceiver);
}

// ---- EditorSelectionPanel --------------------------------------------------------------

void EditorSelectionPanel::Awake()
{
    // Stored before the panel hides itself, since the static Show and Hide reach the inactive
    // panel through this pointer.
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
    // The panel closes even if nothing was selected, as ApplyToSelection then does nothing.
    Hide();
}

// ---- EditorPointerForwarder ------------------------------------------------------------

void EditorPointerForwarder::Start()
{
    // An editor that was already assigned is kept; the scene is searched only when there is none.
    if (!editor)
        editor = FindObjectOfType<LevelEditor>();
}

// Checked every frame, so the collider follows the selection without having to listen for changes
// to it.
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
    // Only the ray's origin is used below. It is the level point under the mouse when the camera
    // is orthographic and looks straight along z.
    const Ray ray = camera->ScreenPointToRay(Input::get_mousePosition());
    // A press on empty space stores null, and the drag handlers then forward nothing.
    pickedTarget = levelEditor.Pick(ray.origin.x, ray.origin.y, 0.0f);
}

void EditorPointerForwarder::HandleBeginDrag(PointerEventRecord* eventData)
{
    if (pickedTarget)
        EventDispatch::SendToTarget<UI::IBeginDragTarget>(pickedTarget, eventData, EventDispatch::beginDragCall());
}

void EditorPointerForwarder::HandleDrag(PointerEventRecord* eventData)
{
    // The object picked at the press keeps getting the drag even when the pointer has moved off
    // it.
    if (pickedTarget)
        EventDispatch::SendToTarget<UI::IDragTarget>(pickedTarget, eventData, EventDispatch::dragCall());
}

void EditorPointerForwarder::HandleEndDrag(PointerEventRecord* eventData)
{
    if (pickedTarget)
        EventDispatch::SendToTarget<UI::IEndDragTarget>(pickedTarget, eventData, EventDispatch::endDragCall());
    // Cleared after the end event has been sent, so a later drag reaches an object only if a new
    // press picks it.
    pickedTarget = nullptr;
}

// ---- PieceConverter --------------------------------------------------------------------

void PieceConverter::Ctor()
{
    // Both factors start at 0.3 and are registered as fields; the conversions copy the value they
    // hold at that moment.
    springFactor = 0.3f;
    lipFactor = 0.3f;
}

namespace
{
// The scene's pieces of that kind with a sprite renderer, in the order the
// scene gives them; taken whole before a command changes any.
ambrel::List* PiecesOfKind(const char* kind)
{
    ambrel::List* pieces = ambrel::NewList(ManagedClassOf<LevelPrefab>());
    ambrel::ArrayOf<LevelPrefab*>* found = EngineObject::FindObjectsOfType<LevelPrefab>();
    // The null test comes first in the condition, so a search that returns no array gives an empty
    // list and the commands do nothing.
    for (uint32_t i = 0; found != nullptr && i < found->length; ++i)
    {
        LevelPrefab* piece = (*found)[i];
        // Requiring a sprite renderer on the piece itself leaves out pieces already converted, so
        // running a command again does not add a second visual to them.
        if (LevelFile::SameText(piece->kind, kind) && piece->GetComponent<SpriteRenderer>() != nullptr)
            ambrel::ListAdd(pieces, piece);
    }
    return pieces;
}
} // namespace

// Moves the picture of each spring piece to a new child object, which gets the animator, while the
// piece itself gets the behaviour.
void PieceConverter::FixSpring()
{
    ambrel::List* pieces = PiecesOfKind(kSpringKind);
    for (int32_t i = 0; i < pieces->size; ++i)
    {
        auto* piece = static_cast<LevelPrefab*>(ambrel::ListGet(pieces, i));
        auto* visual = New<GameObject, &GameObject::CtorWithName>(ambrel::NewString(kSpringVisualName));
        Transform* t = visual->get_transform();
        t->set_parent(piece->get_transform());
        // These values are relative to the parent, so they are set after parenting; position 0 and
        // scale 1 put the visual exactly on the piece at its size.
        t->set_localPosition(Vector3{0.0f, 0.0f, 0.0f});
        t->set_localScale(Vector3{1.0f, 1.0f, 1.0f});
        SpriteRenderer* own = piece->GetComponent<SpriteRenderer>();
        auto* shown = visual->AddComponent<SpriteRenderer>();
        shown->set_color(own->get_color());
        shown->set_sprite(own->get_sprite());
        // The colour and sprite have to be copied before this line. The renderer goes at once and
        // not at the end of the frame, so the piece is never left with two pictures.
        DestroyImmediate(own);
        auto* animator = visual->AddComponent<SpringAnimator>();
        animator->flagA = false;
        animator->floatB = 0.0f;
        animator->factor = springFactor;
        animator->flagC = false;
        // The same material fills all three slots.
        animator->materialA = visualMaterial;
        animator->materialB = visualMaterial;
        animator->materialC = visualMaterial;
        piece->get_gameObject()->AddComponent<SpringBehaviour>();
    }
}

// Only strips the sprite renderers from spring pieces and adds no visual. Pieces that FixSpring
// has converted no longer have one and are not listed.
void PieceConverter::PostFix()
{
    ambrel::List* pieces = PiecesOfKind(kSpringKind);
    for (int32_t i = 0; i < pieces->size; ++i)
        DestroyImmediate(static_cast<LevelPrefab*>(ambrel::ListGet(pieces, i))->GetComponent<SpriteRenderer>());
}

// Works like FixSpring, except that the new visual is a copy of a prefab and not built from the
// piece's sprite, so the old picture is dropped without being copied.
void PieceConverter::FixLip()
{
    ambrel::List* pieces = PiecesOfKind(kLipKind);
    for (int32_t i = 0; i < pieces->size; ++i)
    {
        auto* piece = static_cast<LevelPrefab*>(ambrel::ListGet(pieces, i));
        auto* copy =
            CastTo<GameObject>(Instantiate(lipPrefab.Get(), Vector3{0.0f, 0.0f, 0.0f}, Quaternion::get_identity()));
        Transform* t = copy->get_transform();
        t->SetParent(piece->get_transform(), false);
        t->set_localPosition(Vector3{0.0f, 0.0f, 0.0f});
        t->set_localScale(Vector3{1.0f, 1.0f, 1.0f});
        // A half turn about y mirrors the copy's x and z: its local point (1, 2, 0) ends up at
        // (-1, 2, 0) relative to the piece.
        t->set_localRotation(Quaternion::Euler(0.0f, 180.0f, 0.0f));
        DestroyImmediate(piece->GetComponent<SpriteRenderer>());
        auto* lip = piece->get_gameObject()->AddComponent<Lip>();
        // The number is copied, so changing the converter's factor later does not affect pieces
        // already converted.
        lip->factor = lipFactor;
        lip->shared = lipShared;
    }
}
} // namespace Game

// The strings are the names under which the runtime knows these classes, fields and methods, so
// renaming a C++ member leaves them unchanged and they have to be kept in step by hand.
AMBREL_CLASSES(GameEditorTools)
{
    using namespace ambrel;
    using namespace Game;
    // The pointer handlers implement interface methods, hence public and virtual.
    constexpr uint16_t kHandler = kMethodPublic | kMethodVirtual;
    const char* ui = "VeltoEngine.UI";
    DefineClass<LevelEditor>(kGameAssembly, kGameNamespace, "LevelEditor")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&LevelEditor::Pick>("Pick")
        .Method<&LevelEditor::HasSelection>("HasSelection")
        .Method<&LevelEditor::ApplyToSelection>("ApplyToSelection");
    // The editor reference is marked as not serialized because Awake finds it anew.
    DefineClass<EditorSelectionPanel>(kGameAssembly, kGameNamespace, "EditorSelectionPanel")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("editor", &EditorSelectionPanel::editor, kFieldPrivate | kFieldNotSerialized)
        .StaticField("Instance", &EditorSelectionPanel::Instance, kFieldPublic | kFieldStatic)
        .Method<&EditorSelectionPanel::Show>("Show")
        .Method<&EditorSelectionPanel::Hide>("Hide")
        .Method<&EditorSelectionPanel::OnApplyClicked>("OnApplyClicked");
    // Here the editor field has no such flag, which fits Start keeping an assigned editor; the
    // picked object is private state of one gesture. Each of the four interfaces needs its handler
    // registered below.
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
    // Each MethodAttribute belongs to the Method before it, so the order of this chain matters:
    // the three conversions become context menu commands, and the constructor does not.
    DefineClass<PieceConverter>(kGameAssembly, kGameNamespace, "PieceConverter")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("visualMaterial", &PieceConverter::visualMaterial)
        .Field("springFactor", &PieceConverter::springFactor)
        .Field("lipFactor", &PieceConverter::lipFactor)
        .Field("lipShared", &PieceConverter::lipShared)
        .Field("lipPrefab", &PieceConverter::lipPrefab)
        .Method<&PieceConverter::Ctor>(".ctor")
        .Method<&PieceConverter::FixSpring>("FixSpring")
        .MethodAttribute("VeltoEngine", "ContextMenu")
        .Method<&PieceConverter::PostFix>("PostFix")
        .MethodAttribute("VeltoEngine", "ContextMenu")
        .Method<&PieceConverter::FixLip>("FixLip")
        .MethodAttribute("VeltoEngine", "ContextMenu");
}
