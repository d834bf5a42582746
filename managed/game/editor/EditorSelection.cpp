/*
 * Moves the editor's selection from one object to another, with at most one selected at a time. A
 * click that is not on the interface ends in Select, which either switches directly or records a
 * step holding the old and new names. SelectByName does the direct switch: it deselects the old
 * object, stores the new one, selects it and then informs the listeners. OnSelected and
 * OnDeselected are counterparts, so whatever one sets up on the object the other has to take back.
 */
#include "managed/game/level/EditorObject.h"

#include "managed/engine-api/Input.h"
#include "managed/engine-api/Physics2D.h"
#include "managed/game/editor/EditorGizmos.h"
#include "managed/game/editor/EditorMessages.h"
#include "managed/game/level/EditorUndo.h"
#include "managed/ui/EventSystem.h"
#include "managed/ui/InputModuleBase.h"

namespace Game
{
using namespace VeltoEngine;

EditorObject* EditorSelection::selected = nullptr;
EditorSelectionHandler* EditorSelection::SelectionChanged = nullptr;

namespace
{
// Every editor object carries a 2D collider; one without it is still
// selected and deselected whole rather than left half-changed by an error.
void EnableCollider(EditorObject* object, bool enabled)
{
    if (auto* collider = object->GetComponent<Collider2D>())
        collider->set_enabled(enabled);
}

void Broadcast(EditorObject* object, const char* message)
{
    object->BroadcastMessage(ambrel::NewString(message), SendMessageOptions::DontRequireReceiver);
}

String* NameOf(Ref<EditorObject> object)
{
    return object ? object->get_gameObject()->get_name() : nullptr;
}
} // namespace

// ---- EditorObject ------------------------------------------------------------------------

void EditorObject::Ctor()
{
    canMove = true;
    canRotate = true;
    canScale = true;
    showExtraPanel1 = true;
    showExtraPanel2 = true;
}

void EditorObject::OnSelected()
{
    // While selected, the object's own collider is off, so physics rays for the pointer pass
    // through it.
    EnableCollider(this, false);
    // An object that can neither move nor rotate gets no gizmo, so gizmo may be null during a
    // selection.
    if (canMove || canRotate)
    {
        gizmo = Instantiate(gizmoPrefab);
        GizmoRoot::Attach(gizmo, get_transform(), canMove, canRotate);
    }
    Broadcast(this, kEditorSelectedMessage);
}

void EditorObject::OnDeselected()
{
    Broadcast(this, kEditorDeselectedMessage);
    EnableCollider(this, true);
    // The gizmo may never have been made or may already be gone; clearing the field afterwards
    // keeps no pointer to a destroyed one.
    if (ambrel::IsAlive(gizmo))
        Destroy(gizmo->get_gameObject());
    gizmo = nullptr;
}

namespace
{
// The mouse message of a click comes from a physics ray that the UI does not
// stop: the UI's own raycast says whether the pointer is on a control or a
// dialog over the level, whose click is theirs.
bool PointerOnInterface()
{
    UI::EventSystem* system = UI::EventSystem::get_activeSystem();
    // Without a live event system there is no interface to hit, so the click counts as one on the
    // level.
    if (!ambrel::IsAlive(system))
        return false;
    auto* record = static_cast<UI::PointerEventRecord*>(ambrel::NewObject(ManagedClassOf<UI::PointerEventRecord>()));
    record->Ctor(system);
    const Vector3 mouse = Input::get_mousePosition();
    record->m_PointerPosition = Vector2{mouse.x, mouse.y};
    ambrel::List* hits = UI::HitList::New();
    system->RaycastAll(record, hits);
    GameObject* top = UI::InputModuleBase::FirstValidHit(hits).m_HitObject;
    // Interface objects are told from level objects by their RectTransform, so a level object as
    // the topmost hit still lets the click through.
    return ambrel::IsAlive(top) && top->GetComponent<RectTransform>() != nullptr;
}
} // namespace

void EditorObject::OnClicked()
{
    if (PointerOnInterface())
        return;
    EditorSelection::Select(this, true);
}

void EditorObject::OnDisabled()
{
    // An object that is disabled while selected gives up the selection, so its gizmo does not stay
    // behind.
    if (Ref<EditorObject>(EditorSelection::selected) == this)
        EditorSelection::Select(nullptr, true);
}

// ---- EditorSelection ---------------------------------------------------------------------

void EditorSelection::AddListener(EditorSelectionHandler* callback)
{
    // Combining yields a new delegate and leaves the old one unchanged, so the result has to be
    // stored back.
    SelectionChanged = static_cast<EditorSelectionHandler*>(ambrel::CombineDelegates(SelectionChanged, callback));
}

void EditorSelection::RemoveListener(EditorSelectionHandler* callback)
{
    SelectionChanged = static_cast<EditorSelectionHandler*>(ambrel::RemoveDelegate(SelectionChanged, callback));
}

void EditorSelection::Select(EditorObject* object, bool record)
{
    String* previousName = NameOf(GetLiveSelection());
    String* newName = NameOf(object);
    if (!record)
    {
        SelectByName(newName);
        return;
    }
    // Nothing is switched here on this path; that is left to the recorded action. It holds names,
    // not pointers, so it does not depend on the objects staying alive.
    auto* action = New<SelectAction>();
    action->previousName = previousName;
    action->newName = newName;
    EditorHistory::Record(action, true);
}

void EditorSelection::SelectByName(String* name)
{
    Ref<EditorObject> target = nullptr;
    if (name != nullptr)
        target = FindEditedObject(name)->GetComponent<EditorObject>();
    Ref<EditorObject> current = selected;
    // Selecting the current object again sends no messages, keeps its gizmo and does not call the
    // listeners.
    if (target == current)
        return;
    if (current)
        current->OnDeselected();
    // Assigned between the two calls: code run by OnDeselected still finds the old object here,
    // and code run by OnSelected finds the new one.
    selected = target;
    if (target)
        target->OnSelected();
    if (SelectionChanged != nullptr)
    {
        // Listeners get null when the selection was cleared. They run last, so an exception from
        // one is raised again with the switch already complete.
        void* args[] = {target.Get()};
        ambrel::Object* exception = nullptr;
        ambrel::InvokeDelegate(SelectionChanged, args, &exception);
        if (exception != nullptr)
            ambrel::Raise(exception);
    }
}

EditorObject* EditorSelection::GetLiveSelection()
{
    return ambrel::IsAlive(selected) ? selected : nullptr;
}
} // namespace Game
