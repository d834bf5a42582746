/*
 * Keeps the level under edit as live scene objects and converts it to and from a dictionary graph
 * in the file's shapes. Saving and playing both start from that graph, so a played level is built
 * from the values a save would write. Loading checks the whole text first, then lets Reset clear
 * the old level and MakeObject rebuild each entry from its prefab. The edit calls assign nothing
 * themselves: they fill an action and pass it to EditorHistory. Container and marker must be alive
 * for these paths, which is why Awake runs Reset.
 */
#include "managed/game/editor/EditorLevel.h"

#include "managed/engine-api/Application.h"
#include "managed/engine-api/Resources.h"
#include "managed/engine-api/Screen.h"
#include "managed/game/level/EditorObject.h"
#include "managed/game/level/EditorUndo.h"
#include "managed/game/level/LevelDescription.h"
#include "managed/game/level/LevelPiece.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/level/PieceData.h"
#include "managed/game/level/PlayLevelLoader.h"
#include "managed/game/play/SceneComponents.h"
#include "managed/game/services/Json.h"

#include <string>

namespace Game
{
using namespace VeltoEngine;
namespace Keys = LevelFile;

// Null until the first Awake, so code that may run earlier has to test it.
EditorLevel* EditorLevel::Instance = nullptr;

namespace
{
constexpr const char* kRefusedText = "Level text refused: ";

// Turns bare floats into a managed list by boxing each as System.Single, in the order given.
// Readers index the result by position, so the order at the call is part of the file format.
ambrel::List* FloatList(std::initializer_list<float> values)
{
    ambrel::List* list = PieceData::NewList();
    // Looked up on the first call and kept for later ones.
    static ambrel::Class* const single = ambrel::FindClass(ambrel::GetCorlib(), "System", "Single");
    for (float v : values)
        ambrel::ListAdd(list, ambrel::Box(single, &v));
    return list;
}

// Restores component data onto a fresh copy of the prefab. Both sides must agree: data without a
// matching component is ignored, and a component without data keeps its prefab values.
void ApplyComponents(GameObject* go, const Keys::EntryDescription& entry)
{
    if (entry.components != Keys::Shape::Present)
        return;
    // Null component data is none.
    if (entry.piece.shape == Keys::Shape::Present)
        if (LevelPiece* levelPiece = go->GetComponentInChildren<LevelPiece>())
            levelPiece->RestoreData(Keys::PieceMap(entry.piece.value));
    // The piece is searched for in the children too, but count, angle and tint must sit on the
    // object itself. ComponentData searches the same way, so what was written is found again.
    if (entry.count.shape == Keys::Shape::Present)
        if (auto* counted = go->GetComponent<CountedObjects>())
            counted->count = entry.count.value;
    if (entry.shaded.shape == Keys::Shape::Present)
        if (auto* angle = go->GetComponent<ShadedAngle>())
            angle->FromData(Keys::ShadedMap(entry.shaded.value));
    if (entry.tint.shape == Keys::Shape::Present)
        if (auto* color = go->GetComponent<TintColor>())
            color->FromData(Keys::TintMap(entry.tint.value));
}

// The checked entry's object under parent, or null for the marker and a kind
// without an editor prefab.
EditorObject* MakeObject(const Keys::EntryDescription& entry, Transform* parent, bool freshName)
{
    // Reset has already made the level's marker and the header places it, so building this entry
    // would give a second one.
    if (entry.IsMarker())
        return nullptr;
    EditorObject* prefab = FindEditorPrefab(Keys::NewText(entry.kind.value));
    if (prefab == nullptr)
        return nullptr;
    // These values are read without testing their shape; the entry must have passed the editor
    // check first, as both callers ensure.
    const auto& p = entry.position.value;
    const auto& r = entry.rotation.value;
    const auto& s = entry.scale.value;
    // Rotation is stored as x, y, z, w, matching the order ToData writes.
    auto* go = CastTo<GameObject>(EngineObject::Instantiate(prefab->get_gameObject(), Vector3{p[0], p[1], p[2]},
                                                            Quaternion{r[0], r[1], r[2], r[3]}));
    if (go == nullptr)
        RaiseNullReference();
    Transform* t = go->get_transform();
    // Parent first, scale second: keeping the world pose while changing parent can rewrite the
    // local scale, and the file stores the local one.
    t->SetParent(parent, true);
    t->set_localScale(Vector3{s[0], s[1], s[2]});
    go->set_name(freshName ? NewObjectName() : Keys::NewText(entry.name.value));
    ApplyComponents(go, entry);
    return go->GetComponent<EditorObject>();
}

// Boxes under the managed class registered for T, so a LevelMode stays a LevelMode and does not
// become a plain Int32.
template <typename T> Object* BoxValue(T value)
{
    return ambrel::Box(ambrel::ClassOf<T>(), &value);
}

Object* BoxInt(int32_t value)
{
    return ambrel::Box(ambrel::FindClass(ambrel::GetCorlib(), "System", "Int32"), &value);
}

Object* BoxFloat(float value)
{
    return ambrel::Box(ambrel::FindClass(ambrel::GetCorlib(), "System", "Single"), &value);
}
} // namespace

// Loads the folder on every call and compares kinds as UTF-8 text. Prefabs without a kind are
// skipped, and if two share a kind the first one loaded wins. A null kind matches nothing.
EditorObject* FindEditorPrefab(String* kind)
{
    if (kind == nullptr)
        return nullptr;
    static String* const folder = ambrel::NewString(Keys::kEditorPrefabFolder);
    ambrel::ArrayOf<EngineObject*>* prefabs = Resources::LoadAll(folder, TypeOf<EditorObject>());
    const std::string wanted = ambrel::StringToUTF8(kind);
    for (uint32_t i = 0; prefabs != nullptr && i < prefabs->length; ++i)
    {
        auto* prefab = As<EditorObject>((*prefabs)[i]);
        if (prefab != nullptr && prefab->kind != nullptr && ambrel::StringToUTF8(prefab->kind) == wanted)
            return prefab;
    }
    return nullptr;
}

// Default gives "Default"; a value without a name, such as 2, gives "2", so the label is never
// empty.
String* LevelModeName(LevelMode mode)
{
    switch (mode)
    {
        case LevelMode::Default:
            return ambrel::NewString("Default");
    }
    return ambrel::NewString(std::to_string(static_cast<int32_t>(mode)).c_str());
}

// ---- EditorObject data -------------------------------------------------------------------

ambrel::Dictionary* EditorObject::ToData()
{
    Transform* t = get_transform();
    const Vector3 position = t->get_position();
    const Quaternion rotation = t->get_rotation();
    const Vector3 scale = t->get_localScale();
    ambrel::Dictionary* data = PieceData::NewMap();
    PieceData::Set(data, Keys::kName, get_gameObject()->get_name());
    PieceData::Set(data, Keys::kKind, kind);
    PieceData::Set(data, Keys::kPosition, FloatList({position.x, position.y, position.z}));
    PieceData::Set(data, Keys::kRotation, FloatList({rotation.x, rotation.y, rotation.z, rotation.w}));
    PieceData::Set(data, Keys::kScale, FloatList({scale.x, scale.y, scale.z}));
    PieceData::Set(data, Keys::kComponents, ComponentData());
    return data;
}

// Writes a key only for a component that exists, so a plain object gives an empty map rather than
// null entries.
ambrel::Dictionary* EditorObject::ComponentData()
{
    ambrel::Dictionary* data = PieceData::NewMap();
    GameObject* go = get_gameObject();
    if (LevelPiece* piece = go->GetComponentInChildren<LevelPiece>())
        PieceData::Set(data, Keys::kPiece, piece->ToData());
    if (auto* counted = go->GetComponent<CountedObjects>())
        PieceData::SetInt(data, Keys::kCount, counted->count);
    if (auto* shaded = go->GetComponent<ShadedAngle>())
        PieceData::Set(data, Keys::kShaded, shaded->ToData());
    if (auto* tint = go->GetComponent<TintColor>())
        PieceData::Set(data, Keys::kTint, tint->ToData());
    return data;
}

// The second check argument is true only when the entry's own name will be used. With freshName,
// MakeObject asks NewObjectName instead and never reads the stored name.
EditorObject* EditorObject::CreateFromData(ambrel::Dictionary* data, Transform* parent, bool freshName)
{
    const Keys::EntryDescription entry = Keys::ReadEntry(data);
    Keys::CheckEntryForEditor(entry, !freshName);
    return MakeObject(entry, parent, freshName);
}

// ---- EditorLevel -------------------------------------------------------------------------

void EditorLevel::Ctor()
{
    bounds = Rect{0.0f, 0.0f, 11.2f, 19.9f};
    levelName = ambrel::NewString(Keys::kDefaultLevelName);
    throwsLeft = kDefaultThrows;
    gravityScale = kDefaultGravityScale;
    throwForce = kDefaultThrowForce;
    firstBounciness = kDefaultFirstBounciness;
    firstFriction = kDefaultFirstFriction;
    secondFriction = kDefaultSecondFriction;
    secondBounciness = kDefaultSecondBounciness;
    mode = LevelMode::Default;
}

// Reset here creates the container and marker that the other methods require to be alive.
void EditorLevel::Awake()
{
    Instance = this;
    Reset();
}

void EditorLevel::Reset()
{
    levelName = ambrel::NewString(Keys::kDefaultLevelName);
    // The physics numbers and the mode stay as tuned: a new level is often
    // made with the numbers of the one before.
    throwsLeft = kDefaultThrows;

    // Deselect first, so the old objects going away record nothing.
    EditorSelection::Select(nullptr, false);
    EditorHistory::Clear();
    // The old level goes at once: no lookup by name may find its objects
    // while the new level is built.
    if (ambrel::IsAlive(container))
        DestroyImmediate(container);
    container = CastTo<GameObject>(Instantiate(containerPrefab));
    ambrel::RequireAlive(container).get_transform()->SetParent(get_transform(), true);
    // The marker hangs under the container and normally goes with it, so this catches only a
    // marker that was outside it.
    if (ambrel::IsAlive(marker))
        DestroyImmediate(marker->get_gameObject());
    auto* markerObject = CastTo<GameObject>(Instantiate(markerPrefab));
    Transform* markerTransform = ambrel::RequireAlive(markerObject).get_transform();
    // Under the container, the marker is hidden and destroyed together with the level's objects.
    markerTransform->SetParent(container->get_transform(), true);
    marker = markerTransform;
}

namespace
{
// The level in the file's shapes, as the text would read back.
ambrel::Dictionary* LevelGraph(EditorLevel& level)
{
    Transform& markerTransform = ambrel::RequireAlive(level.marker);
    const Vector3 markerPosition = markerTransform.get_position();
    ambrel::Dictionary* header = Json::NewObject();
    PieceData::Set(header, Keys::kName, level.levelName);
    PieceData::SetInt(header, Keys::kThrows, level.throwsLeft);
    PieceData::SetFloat(header, Keys::kGravity, level.gravityScale);
    PieceData::SetFloat(header, Keys::kThrowForce, level.throwForce);
    PieceData::SetFloat(header, Keys::kFirstBounciness, level.firstBounciness);
    PieceData::SetFloat(header, Keys::kFirstFriction, level.firstFriction);
    PieceData::SetFloat(header, Keys::kSecondFriction, level.secondFriction);
    PieceData::SetFloat(header, Keys::kSecondBounciness, level.secondBounciness);
    PieceData::SetInt(header, Keys::kMode, static_cast<int32_t>(level.mode));
    PieceData::SetFloat(header, Keys::kMarkerX, markerPosition.x);
    PieceData::SetFloat(header, Keys::kMarkerY, markerPosition.y);
    // Only the x scale is written, and loading uses it for all three axes: a marker scaled (2, 1,
    // 1) comes back as (2, 2, 2).
    PieceData::SetFloat(header, Keys::kMarkerScale, markerTransform.get_localScale().x);
    ambrel::List* objects = Json::NewArray();
    // Inactive objects are left out by the false, so the container must be active when the graph
    // is taken.
    ambrel::ArrayOf<EditorObject*>* found = level.GetComponentsInChildren<EditorObject>(false);
    for (uint32_t i = 0; found != nullptr && i < found->length; ++i)
        ambrel::ListAdd(objects, (*found)[i]->ToData());
    PieceData::Set(header, Keys::kObjects, objects);
    return header;
}
} // namespace

String* EditorLevel::ToText()
{
    return Json::Serialize(LevelGraph(*this));
}

// Runs the file's reader over the graph but not CheckForEditor, which only the text path calls.
Keys::LevelDescription EditorLevel::Describe()
{
    return Keys::ReadLevel(LevelGraph(*this));
}

bool EditorLevel::LoadFromText(String* text)
{
    // Everything is read and checked before the level changes.
    Keys::LevelDescription level;
    // Reading and checking both sit inside the try, so either can refuse the text while the old
    // level and its history are still whole. Only managed exceptions count as a refusal.
    try
    {
        level = Keys::ReadLevelText(text);
        Keys::CheckForEditor(level);
    }
    catch (const ambrel::ManagedException& e)
    {
        Debug::LogError(ambrel::NewString((kRefusedText + Keys::ExceptionText(e)).c_str()));
        return false;
    }

    // Must come before the assignments below, because it puts the default name and throws back and
    // makes the container and marker they fill.
    Reset();
    levelName = Keys::NewText(level.name.value);
    throwsLeft = level.throws.value;
    gravityScale = level.gravityScale.value;
    throwForce = level.throwForce.value;
    firstBounciness = level.firstBounciness.value;
    firstFriction = level.firstFriction.value;
    secondFriction = level.secondFriction.value;
    secondBounciness = level.secondBounciness.value;
    mode = static_cast<LevelMode>(level.mode.value);
    const float markerScale = level.markerScale.value;
    // The file has no z for the marker, so it lands at z 0.
    marker->set_position(Vector3{level.markerX.value, level.markerY.value, 0.0f});
    marker->set_localScale(Vector3{markerScale, markerScale, markerScale});
    Transform* parent = container->get_transform();
    // Names are taken from the file, not made fresh. The returned object is not needed, and null
    // is normal for the marker's entry.
    for (const Keys::EntryDescription& entry : level.entries)
        MakeObject(entry, parent, false);
    // Reset emptied the history already; this second call drops any step recorded while the
    // objects were being built.
    EditorHistory::Clear();
    return true;
}

// Does not touch the field: the action carries the old and new value and the member to change. A
// string is already an object, so it needs no boxing.
void EditorLevel::SetLevelName(String* value)
{
    auto* action = New<MemberChangeAction>();
    action->oldValue = levelName;
    action->newValue = value;
    action->memberName = ambrel::NewString("levelName");
    action->target = this;
    EditorHistory::Record(action, true);
}

namespace
{
// The same step for values that arrive boxed. With three throws left, SetThrowsLeft(5) records old
// 3 and new 5 on throwsLeft.
void RecordMember(EditorLevel* level, const char* member, Object* oldValue, Object* newValue)
{
    auto* action = New<MemberChangeAction>();
    action->oldValue = oldValue;
    action->newValue = newValue;
    action->memberName = ambrel::NewString(member);
    action->target = level;
    EditorHistory::Record(action, true);
}
} // namespace

void EditorLevel::SetThrowsLeft(int32_t value)
{
    RecordMember(this, "throwsLeft", BoxInt(throwsLeft), BoxInt(value));
}

// The member name is the same constant LevelGraph uses as the file key, so changing it alters both
// the saved text and the undo step. The bounciness, throw force and mode setters work the same
// way.
void EditorLevel::SetGravityScale(float value)
{
    RecordMember(this, Keys::kGravity, BoxFloat(gravityScale), BoxFloat(value));
}

void EditorLevel::SetFirstBounciness(float value)
{
    RecordMember(this, Keys::kFirstBounciness, BoxFloat(firstBounciness), BoxFloat(value));
}

void EditorLevel::SetThrowForce(float value)
{
    RecordMember(this, Keys::kThrowForce, BoxFloat(throwForce), BoxFloat(value));
}

void EditorLevel::SetMode(LevelMode value)
{
    RecordMember(this, Keys::kMode, BoxValue(mode), BoxValue(value));
}

void EditorLevel::CreateObject(GameObject* prefab, Vector3 position, Quaternion rotation)
{
    auto* action = New<CreateObjectAction>();
    // The name is chosen when the step is made and travels in the action, as do the prefab, pose
    // and parent.
    action->objectName = NewObjectName();
    action->prefab = prefab;
    action->position = position;
    action->rotation = rotation;
    action->parent = ambrel::RequireAlive(container).get_transform();
    EditorHistory::Record(action, true);
}

void EditorLevel::DeleteObject(GameObject* target)
{
    GameObject& go = ambrel::RequireAlive(target);
    auto* object = go.GetComponent<EditorObject>();
    if (object == nullptr)
        RaiseNullReference();
    // The marker belongs to the level (Reset makes it, the header places it).
    if (Keys::SameText(object->kind, Keys::kMarkerKind))
    {
        Debug::LogWarning(ambrel::NewString("The level's marker is not deleted"));
        return;
    }
    // Looked up before any action exists, so a kind that could not be made again raises with the
    // level and history unchanged.
    EditorObject* prefab = FindEditorPrefab(object->kind);
    if (prefab == nullptr)
        ambrel::Raise(ambrel::NewException(
            ambrel::GetCorlib(), "System", "ArgumentException",
            ("No editor prefab of kind " + (object->kind ? ambrel::StringToUTF8(object->kind) : "null")).c_str()));
    Transform* t = go.get_transform();
    auto* action = New<DeleteObjectAction>();
    // Everything is copied into the action while the object is still there. pieceData stays null
    // when no LevelPiece is found.
    action->objectName = go.get_name();
    action->kindName = prefab->kind;
    action->position = t->get_position();
    action->rotation = t->get_rotation();
    action->localScale = t->get_localScale();
    LevelPiece* piece = go.GetComponentInChildren<LevelPiece>();
    action->pieceData = piece != nullptr ? piece->ToData() : nullptr;
    action->parent = ambrel::RequireAlive(container).get_transform();
    EditorHistory::Record(action, true);
}

void EditorLevel::Play()
{
    // Deselected without a step of its own: the selected object going
    // inactive with the level would record one and empty the redo history.
    EditorSelection::Select(nullptr, false);
    ambrel::RequireAlive(editorUi).SetActive(false);
    // Taken while the container is still active; after the next line the search in LevelGraph
    // would find no objects and an empty level would be played.
    const Keys::LevelDescription level = Describe();
    ambrel::RequireAlive(container).SetActive(false);
    playInstance = CastTo<GameObject>(Instantiate(playPrefab));
    ambrel::RequireAlive(playInstance).get_transform()->SetParent(get_transform(), true);
    auto* loader = playInstance->GetComponent<PlayLevelLoader>();
    if (loader == nullptr)
        RaiseNullReference();
    loader->LoadLevel(level);
}

// Can be called when nothing is playing: the instance part is skipped, and the editor and level
// are simply shown.
void EditorLevel::Stop()
{
    if (ambrel::IsAlive(playInstance))
    {
        // Out of every lookup at once; gone at the end of the frame.
        playInstance->SetActive(false);
        Destroy(playInstance);
    }
    playInstance = nullptr;
    ambrel::RequireAlive(editorUi).SetActive(true);
    ambrel::RequireAlive(container).SetActive(true);
}

void EditorLevel::OnDrawGizmos()
{
    Gizmos::set_color(Color{1.0f, 0.0f, 0.0f, 1.0f});
    // Centred on the origin using only the width and height: the constructor's 11.2 by 19.9
    // reaches 5.6 to each side and 9.95 up and down.
    Gizmos::DrawWireCube(Vector3{0.0f, 0.0f, 0.0f}, Vector3{bounds.width, bounds.height, 0.0f});
}
} // namespace Game
