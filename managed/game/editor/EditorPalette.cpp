/*
 * Turns pointer events on palette entries, the background and a drop target into changes to the
 * level. An entry's prefab and icon are put into its view by Set, and the tap and drag code reads
 * them back from that view, so the view has to be filled first. All drags share one preview,
 * reached through a static pointer that its Awake sets. A background click either clears the
 * selection or adds a control point; in the second case a routine records the undo step once the
 * frame has ended.
 */
#include "managed/game/editor/EditorPalette.h"

#include "core/log/Assert.h"
#include "managed/engine-api/Application.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/editor/EditorLevel.h"
#include "managed/game/editor/EditorMessages.h"
#include "managed/game/level/EditorObject.h"
#include "managed/game/level/EditorUndo.h"
#include "managed/game/level/LevelPiece.h"
#include "managed/game/play/SceneComponents.h"
#include "managed/ui/EventSystem.h"
#include "managed/ui/ScrollRect.h"

namespace Game
{
using namespace VeltoEngine;
using UI::PointerEventRecord;

DragPreview* DragPreview::instance = nullptr;
bool BackgroundClick::armed = false;

namespace
{
constexpr const char* kDropMessage = "Palette: dropped on the level area";
constexpr const char* kSelectedUiPrefix = "Palette: selected UI object ";

// Drop targets are recognised by object name alone, so renaming one of them in the scene without
// changing EditorDropNames makes its drops be ignored.
bool HasName(GameObject* go, const char* name)
{
    VELTO_ASSERT(go != nullptr);
    return ambrel::StringEquals(go->get_name(), name);
}

EditorLevel& Level()
{
    return ambrel::RequireAlive(EditorLevel::Instance);
}

DragPreview& Preview()
{
    return ambrel::RequireAlive(DragPreview::instance);
}

void ShowPreviewAt(Ref<PointerEventRecord> pointer)
{
    const Vector2 p = pointer->get_pointerPosition();
    // The screen position is taken over unchanged with z fixed at 0: a pointer at (320, 200) puts
    // the preview at (320, 200, 0).
    Preview().SetPosition(p.x, p.y, 0.0f);
}
} // namespace

// ---- PaletteEntryView --------------------------------------------------------------------

void PaletteEntryView::Set(Ref<PaletteEntry> entry)
{
    ambrel::RequireAlive(image).set_sprite(entry->icon);
    ambrel::RequireAlive(label).set_text(entry->label);
    prefab = entry->prefab;
}

void PaletteEntryView::SetScrolling(bool enabled)
{
    // An entry that has no ScrollRect above it is simply left alone.
    if (auto* scroll = GetComponentInParent<UI::ScrollRect>())
        scroll->set_enabled(enabled);
}

void PaletteEntryView::OnBeginDrag(PointerEventRecord*)
{
    SetScrolling(false);
}

void PaletteEntryView::OnEndDrag(PointerEventRecord*)
{
    SetScrolling(true);
}

void PaletteEntryView::OnPointerUp(PointerEventRecord*)
{
    // Releasing the pointer unlocks the list as well as ending the drag does. Both may run for one
    // gesture, because setting the same state twice changes nothing.
    SetScrolling(true);
}

// ---- PaletteKindEntry --------------------------------------------------------------------

void PaletteKindEntry::Update()
{
    if (looked)
        return;
    // Set before the lookup, so that a kind without a prefab is searched for and warned about once
    // and not in every frame.
    looked = true;
    Ref<EditorObject> prefab = FindEditorPrefab(kind);
    if (!prefab)
    {
        Debug::LogWarning(ambrel::Concat("Palette: no editor prefab of kind ", kind));
        return;
    }
    auto* entry = ambrel::New<PaletteEntry>();
    entry->label = label;
    entry->prefab = prefab->get_gameObject();
    entry->icon = icon;
    // The view is looked up on this same object, so both components have to sit together.
    ambrel::RequireAlive(GetComponent<PaletteEntryView>()).Set(entry);
}

// ---- PaletteItem -------------------------------------------------------------------------

void PaletteItem::Awake()
{
    view = GetComponent<PaletteEntryView>();
}

void PaletteItem::OnClick()
{
    Level().CreateObject(ambrel::RequireAlive(view).prefab, Vector3{0.0f, 0.0f, 0.0f}, Quaternion::get_identity());
}

void PaletteItem::OnBeginDrag(PointerEventRecord* eventData)
{
    // Position, sprite and colour are set while the preview is still hidden; activating it first
    // could show it at the place and with the picture of the previous drag.
    ShowPreviewAt(eventData);
    UI::Image& shown = ambrel::RequireAlive(ambrel::RequireAlive(view).image);
    Preview().SetImage(shown.get_sprite(), shown.get_color());
    Preview().get_gameObject()->SetActive(true);
}

void PaletteItem::OnDrag(PointerEventRecord* eventData)
{
    ShowPreviewAt(eventData);
}

void PaletteItem::OnEndDrag(PointerEventRecord* eventData)
{
    Ref<UI::EventSystem> system = UI::EventSystem::get_activeSystem();
    // This only logs. The selected UI object has no influence on where the drop goes.
    if (system && ambrel::IsAlive(system->get_currentSelection()))
        Debug::Log(ambrel::Concat(kSelectedUiPrefix, system->get_currentSelection()->get_name()));
    ShowPreviewAt(eventData);
    // Hidden before the target is examined, so that the early return for a drop elsewhere does not
    // leave the preview on screen.
    Preview().get_gameObject()->SetActive(false);
    const UI::RaycastHitInfo hit = eventData->get_pointerCurrentRaycast();
    Ref<GameObject> target = hit.m_HitObject;
    if (!target || !HasName(target, EditorDropNames::kDropArea))
        return;
    Debug::Log(ambrel::NewString(kDropMessage));
    // The new object goes to the world position of the raycast hit, not to the preview's position,
    // which is in screen coordinates.
    Level().CreateObject(ambrel::RequireAlive(view).prefab, hit.m_WorldPosition, Quaternion::get_identity());
}

// ---- DragPreview -------------------------------------------------------------------------

void DragPreview::Awake()
{
    // The pointer stays valid while the object is inactive, which is how the start of a drag can
    // reach the hidden preview and switch it on.
    instance = this;
    get_gameObject()->SetActive(false);
}

void DragPreview::SetPosition(float x, float y, float z)
{
    get_transform()->set_position(Vector3{x, y, z});
}

void DragPreview::SetImage(Sprite* sprite, Color color)
{
    UI::Image& shown = ambrel::RequireAlive(image);
    shown.set_sprite(sprite);
    shown.set_color(color);
}

// ---- BackgroundClick ---------------------------------------------------------------------

void BackgroundClick::OnPointerClick(Ref<PointerEventRecord> eventData)
{
    if (!armed)
    {
        EditorSelection::Select(nullptr, true);
        return;
    }
    EditorObject& selected = ambrel::RequireAlive(EditorSelection::selected);
    LevelPiece& piece = ambrel::RequireAlive(selected.GetComponentInChildren<LevelPiece>());
    // Has to be read before AddPoint, since it becomes the "before" half of the undo step.
    ambrel::Dictionary* oldData = piece.ToData();
    const Vector3 w = eventData->get_pointerCurrentRaycast().m_WorldPosition;
    // The depth of the hit is dropped to keep the point in the level's plane: a hit at (2.5, -1,
    // 7) adds (2.5, -1, 0).
    piece.AddPoint(Vector3{w.x, w.y, 0.0f});
    // One arming is good for one point; the click after it clears the selection again.
    armed = false;
    // The piece's editing visuals rebuild on a fresh selection.
    selected.BroadcastMessage(ambrel::NewString(kEditorDeselectedMessage), SendMessageOptions::DontRequireReceiver);
    // Only the two messages are sent. The selected object, its gizmo and its collider stay as they
    // are, and no selection step is recorded.
    selected.BroadcastMessage(ambrel::NewString(kEditorSelectedMessage), SendMessageOptions::DontRequireReceiver);
    auto* routine = ambrel::New<PieceSnapshotRoutine>();
    routine->objectName = selected.get_gameObject()->get_name();
    routine->oldData = oldData;
    StartCoroutine(routine);
}

// ---- PieceSnapshotRoutine ----------------------------------------------------------------

bool PieceSnapshotRoutine::MoveNext()
{
    // State 0 is the first call, 1 the resumption after the wait, and -1 means finished or
    // disposed, which ends in the default case. The state becomes -1 before the final work, so a
    // further call cannot record the edit twice.
    switch (state)
    {
        case 0:
            // The piece rebuilds its spline during the frame; its data is read after.
            current = ambrel::New<WaitForEndOfFrame>();
            state = 1;
            return true;
        case 1:
        {
            state = -1;
            current = nullptr;
            Ref<GameObject> target = GameObject::Find(objectName);
            LevelPiece& piece = ambrel::RequireAlive(target->GetComponentInChildren<LevelPiece>());
            newData = piece.ToData();
            action = ambrel::New<PieceDataAction>();
            action->oldData = oldData;
            action->newData = newData;
            action->objectName = objectName;
            EditorHistory::Record(action, true);
            return false;
        }
        default:
            return false;
    }
}

void PieceSnapshotRoutine::Reset()
{
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "NotSupportedException",
                                       "Specified method is not supported."));
}

// ---- DropForwarder -----------------------------------------------------------------------

void DropForwarder::OnDrop(Ref<PointerEventRecord> eventData)
{
    // A drop that hit nothing is not aimed at the spawn target.
    Ref<GameObject> target = eventData->get_pointerCurrentRaycast().m_HitObject;
    if (!target || !HasName(target, EditorDropNames::kSpawnTarget))
        return;
    // The spawner is looked up at each drop and not kept, so nothing here goes stale when the play
    // level is replaced.
    ambrel::RequireAlive(FindObjectOfType<DropSpawner>()).PlaceAt(eventData);
}

void DropForwarder::ResetSpawner()
{
    ambrel::RequireAlive(FindObjectOfType<DropSpawner>()).Rearm();
}
} // namespace Game
