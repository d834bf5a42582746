#include "managed/game/editor/EditorLevel.h"

#include "managed/engine-api/Application.h"
#include "managed/engine-api/Resources.h"
#include "managed/engine-api/Screen.h"
#include "managed/game/level/EditorObject.h"
#include "managed/game/level/EditorUndo.h"
#include "managed/game/level/LevelFileChecks.h"
#include "managed/game/level/LevelPiece.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/level/PieceData.h"
#include "managed/game/level/PlayLevelLoader.h"
#include "managed/game/play/SceneComponents.h"
#include "managed/game/services/Json.h"

#include <set>
#include <string>

namespace Game
{
using namespace VeltoEngine;
namespace Keys = LevelFile;

EditorLevel* EditorLevel::Instance = nullptr;

namespace
{
constexpr const char* kRefusedText = "Level text refused: ";

float LevelFloat(Object* map, const char* key)
{
    return PieceData::ToSingleViaDecimal(Json::RequireMember(map, key));
}

int32_t LevelInt(Object* map, const char* key)
{
    return PieceData::ToInt32(Json::RequireMember(map, key));
}

ambrel::List* FloatList(std::initializer_list<float> values)
{
    ambrel::List* list = PieceData::NewList();
    static ambrel::Class* const single = ambrel::FindClass(ambrel::GetCorlib(), "System", "Single");
    for (float v : values)
        ambrel::ListAdd(list, ambrel::Box(single, &v));
    return list;
}

// What an entry says, read in full before anything is made of it.
struct EntryFields
{
    String* kind = nullptr;
    String* name = nullptr;
    Vector3 position{0.0f, 0.0f, 0.0f};
    Quaternion rotation = Quaternion::get_identity();
    Vector3 scale{1.0f, 1.0f, 1.0f};
    Object* components = nullptr; // a map, or null when there is none
};

// The component data an entry carries, each member checked as its
// component will read it.
void CheckComponents(Object* components)
{
    if (!Json::IsDictionary(components))
        return;
    if (Object* piece = Json::Member(components, Keys::kPiece))
        Keys::CheckPieceData(piece);
    if (Json::Member(components, Keys::kCount) != nullptr)
        PieceData::ToInt32(Json::Member(components, Keys::kCount));
    if (Object* shaded = Json::Member(components, Keys::kShaded))
        for (const char* key : {ShadedAngle::kAngleKey, ShadedAngle::kSizeKey, ShadedAngle::kRedKey,
                                ShadedAngle::kGreenKey, ShadedAngle::kBlueKey, ShadedAngle::kAlphaKey})
            PieceData::ToSingleViaDecimal(PieceData::Get(PieceData::AsMap(shaded), key));
    if (Object* tint = Json::Member(components, Keys::kTint))
        Keys::CheckTint(tint);
}

// Reads and checks one entry; raises for anything its creation would trip on.
EntryFields ReadEntry(Object* data, bool needName)
{
    if (data == nullptr)
        RaiseNullReference();
    PieceData::AsMap(data);
    EntryFields fields;
    fields.kind = Keys::ScalarText(Json::RequireMember(data, Keys::kKind), Keys::kKind);
    if (Keys::SameText(fields.kind, Keys::kMarkerKind))
        return fields;
    if (Json::Member(data, Keys::kScale) != nullptr)
    {
        float s[3];
        Keys::ReadNumbers(data, Keys::kScale, s, 3);
        fields.scale = Vector3{s[0], s[1], s[2]};
    }
    float p[3];
    Keys::ReadNumbers(data, Keys::kPosition, p, 3);
    fields.position = Vector3{p[0], p[1], p[2]};
    float r[4];
    Keys::ReadNumbers(data, Keys::kRotation, r, 4);
    fields.rotation = Quaternion{r[0], r[1], r[2], r[3]};
    if (needName)
        fields.name = Keys::ScalarText(Json::RequireMember(data, Keys::kName), Keys::kName);
    fields.components = Json::Member(data, Keys::kComponents);
    CheckComponents(fields.components);
    return fields;
}

void ApplyComponents(GameObject* go, Object* components)
{
    if (!Json::IsDictionary(components))
        return;
    if (Object* piece = Json::Member(components, Keys::kPiece))
        if (LevelPiece* levelPiece = go->GetComponentInChildren<LevelPiece>())
            levelPiece->RestoreData(PieceData::AsMap(piece));
    if (Object* count = Json::Member(components, Keys::kCount))
        if (auto* counted = go->GetComponent<CountedObjects>())
            counted->count = PieceData::ToInt32(count);
    if (Object* shaded = Json::Member(components, Keys::kShaded))
        if (auto* angle = go->GetComponent<ShadedAngle>())
            angle->FromData(shaded);
    if (Object* tint = Json::Member(components, Keys::kTint))
        if (auto* color = go->GetComponent<TintColor>())
            color->FromData(PieceData::AsMap(tint));
}

Transform& Required(Transform* t)
{
    if (!EngineObject::op_Implicit(t))
        RaiseNullReference();
    return *t;
}

GameObject& Required(GameObject* go)
{
    if (!EngineObject::op_Implicit(go))
        RaiseNullReference();
    return *go;
}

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

EditorObject* EditorObject::CreateFromData(ambrel::Dictionary* data, Transform* parent, bool freshName)
{
    const EntryFields fields = ReadEntry(data, !freshName);
    if (Keys::SameText(fields.kind, Keys::kMarkerKind))
        return nullptr;
    EditorObject* prefab = FindEditorPrefab(fields.kind);
    if (prefab == nullptr)
        return nullptr;
    auto* go = CastTo<GameObject>(Instantiate(prefab->get_gameObject(), fields.position, fields.rotation));
    if (go == nullptr)
        RaiseNullReference();
    Transform* t = go->get_transform();
    t->SetParent(parent, true);
    t->set_localScale(fields.scale);
    go->set_name(freshName ? NewObjectName() : fields.name);
    ApplyComponents(go, fields.components);
    return go->GetComponent<EditorObject>();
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
    secondBounciness = Keys::kDefaultSecondBounciness;
    mode = LevelMode::Default;
}

void EditorLevel::Awake()
{
    Instance = this;
    Reset();
}

void EditorLevel::Reset()
{
    levelName = ambrel::NewString(Keys::kDefaultLevelName);
    throwsLeft = kDefaultThrows;
    // A new level starts from the defaults, not from the previous level's numbers.
    gravityScale = kDefaultGravityScale;
    throwForce = kDefaultThrowForce;
    firstBounciness = kDefaultFirstBounciness;
    firstFriction = kDefaultFirstFriction;
    secondFriction = kDefaultSecondFriction;
    secondBounciness = Keys::kDefaultSecondBounciness;
    mode = LevelMode::Default;

    // Deselect first, so the old objects going away record nothing.
    EditorSelection::Select(nullptr, false);
    EditorHistory::Clear();
    // The old level goes at once: no lookup by name may find its objects
    // while the new level is built.
    if (EngineObject::op_Implicit(container))
        DestroyImmediate(container);
    container = CastTo<GameObject>(Instantiate(containerPrefab));
    Required(container).get_transform()->SetParent(get_transform(), true);
    if (EngineObject::op_Implicit(marker))
        DestroyImmediate(marker->get_gameObject());
    auto* markerObject = CastTo<GameObject>(Instantiate(markerPrefab));
    Transform* markerTransform = Required(markerObject).get_transform();
    markerTransform->SetParent(container->get_transform(), true);
    marker = markerTransform;
}

String* EditorLevel::ToText()
{
    Transform& markerTransform = Required(marker);
    const Vector3 markerPosition = markerTransform.get_position();
    ambrel::Dictionary* header = Json::NewObject();
    PieceData::Set(header, Keys::kName, levelName);
    PieceData::SetInt(header, Keys::kThrows, throwsLeft);
    PieceData::SetFloat(header, Keys::kGravity, gravityScale);
    PieceData::SetFloat(header, Keys::kThrowForce, throwForce);
    PieceData::SetFloat(header, Keys::kFirstBounciness, firstBounciness);
    PieceData::SetFloat(header, Keys::kFirstFriction, firstFriction);
    PieceData::SetFloat(header, Keys::kSecondFriction, secondFriction);
    PieceData::SetFloat(header, Keys::kSecondBounciness, secondBounciness);
    PieceData::SetInt(header, Keys::kMode, static_cast<int32_t>(mode));
    PieceData::SetFloat(header, Keys::kMarkerX, markerPosition.x);
    PieceData::SetFloat(header, Keys::kMarkerY, markerPosition.y);
    PieceData::SetFloat(header, Keys::kMarkerScale, markerTransform.get_localScale().x);
    ambrel::List* objects = Json::NewArray();
    ambrel::ArrayOf<EditorObject*>* found = GetComponentsInChildren<EditorObject>(false);
    for (uint32_t i = 0; found != nullptr && i < found->length; ++i)
        ambrel::ListAdd(objects, (*found)[i]->ToData());
    PieceData::Set(header, Keys::kObjects, objects);
    return Json::Serialize(header);
}

bool EditorLevel::LoadFromText(String* text)
{
    // Everything is read and checked before the level changes.
    Object* root = nullptr;
    String* name = nullptr;
    int32_t throws = 0, newMode = 0;
    float gravity = 0, force = 0, bounce1 = 0, friction1 = 0, friction2 = 0, bounce2 = 0;
    float markerX = 0, markerY = 0, markerScale = 0;
    ambrel::List* objects = nullptr;
    try
    {
        root = Json::Deserialize(text);
        if (!Json::IsDictionary(root))
            Keys::Refuse("The text is no JSON object");
        name = Keys::ScalarText(Json::RequireMember(root, Keys::kName), Keys::kName);
        throws = LevelInt(root, Keys::kThrows);
        gravity = LevelFloat(root, Keys::kGravity);
        force = LevelFloat(root, Keys::kThrowForce);
        bounce1 = LevelFloat(root, Keys::kFirstBounciness);
        friction1 = LevelFloat(root, Keys::kFirstFriction);
        friction2 = LevelFloat(root, Keys::kSecondFriction);
        bounce2 = LevelFloat(root, Keys::kSecondBounciness);
        newMode = LevelInt(root, Keys::kMode);
        markerX = LevelFloat(root, Keys::kMarkerX);
        markerY = LevelFloat(root, Keys::kMarkerY);
        markerScale = LevelFloat(root, Keys::kMarkerScale);
        Object* list = Json::RequireMember(root, Keys::kObjects);
        if (!Json::IsList(list))
            Keys::Refuse("The objects member is no array");
        objects = static_cast<ambrel::List*>(list);
        if (objects->size > kMaxObjects)
            Keys::Refuse("More than " + std::to_string(kMaxObjects) + " objects");
        std::set<std::string> names;
        for (int32_t i = 0; i < objects->size; ++i)
        {
            const EntryFields entry = ReadEntry(ambrel::ListGet(objects, i), true);
            if (Keys::SameText(entry.kind, Keys::kMarkerKind))
                continue;
            // Edits find their objects by name: each name must find its one object.
            const std::string objectName = ambrel::StringToUTF8(entry.name);
            if (objectName.empty() || objectName.find('/') != std::string::npos)
                Keys::Refuse("An object name that no lookup finds: \"" + objectName + "\"");
            if (!names.insert(objectName).second)
                Keys::Refuse("Two objects are named " + objectName);
        }
    }
    catch (const ambrel::ManagedException& e)
    {
        Debug::LogError(ambrel::NewString((kRefusedText + Keys::ExceptionText(e)).c_str()));
        return false;
    }

    Reset();
    levelName = name;
    throwsLeft = throws;
    gravityScale = gravity;
    throwForce = force;
    firstBounciness = bounce1;
    firstFriction = friction1;
    secondFriction = friction2;
    secondBounciness = bounce2;
    mode = static_cast<LevelMode>(newMode);
    marker->set_position(Vector3{markerX, markerY, 0.0f});
    marker->set_localScale(Vector3{markerScale, markerScale, markerScale});
    Transform* parent = container->get_transform();
    for (int32_t i = 0; i < objects->size; ++i)
        EditorObject::CreateFromData(static_cast<ambrel::Dictionary*>(ambrel::ListGet(objects, i)), parent, false);
    EditorHistory::Clear();
    return true;
}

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
    action->objectName = NewObjectName();
    action->prefab = prefab;
    action->position = position;
    action->rotation = rotation;
    action->parent = Required(container).get_transform();
    EditorHistory::Record(action, true);
}

void EditorLevel::DeleteObject(GameObject* target)
{
    GameObject& go = Required(target);
    auto* object = go.GetComponent<EditorObject>();
    if (object == nullptr)
        RaiseNullReference();
    // The marker belongs to the level (Reset makes it, the header places it).
    if (Keys::SameText(object->kind, Keys::kMarkerKind))
    {
        Debug::LogWarning(ambrel::NewString("The level's marker is not deleted"));
        return;
    }
    EditorObject* prefab = FindEditorPrefab(object->kind);
    if (prefab == nullptr)
        ambrel::Raise(ambrel::NewException(
            ambrel::GetCorlib(), "System", "ArgumentException",
            ("No editor prefab of kind " + (object->kind ? ambrel::StringToUTF8(object->kind) : "null")).c_str()));
    Transform* t = go.get_transform();
    auto* action = New<DeleteObjectAction>();
    action->objectName = go.get_name();
    action->kindName = prefab->kind;
    action->position = t->get_position();
    action->rotation = t->get_rotation();
    action->localScale = t->get_localScale();
    LevelPiece* piece = go.GetComponentInChildren<LevelPiece>();
    action->pieceData = piece != nullptr ? piece->ToData() : nullptr;
    action->parent = Required(container).get_transform();
    EditorHistory::Record(action, true);
}

void EditorLevel::Play()
{
    // Deselected without a step of its own: the selected object going
    // inactive with the level would record one and empty the redo history.
    EditorSelection::Select(nullptr, false);
    Required(editorUi).SetActive(false);
    String* text = ToText();
    Required(container).SetActive(false);
    playInstance = CastTo<GameObject>(Instantiate(playPrefab));
    Required(playInstance).get_transform()->SetParent(get_transform(), true);
    auto* loader = playInstance->GetComponent<PlayLevelLoader>();
    if (loader == nullptr)
        RaiseNullReference();
    loader->LoadLevelText(text);
}

void EditorLevel::Stop()
{
    if (EngineObject::op_Implicit(playInstance))
    {
        // Out of every lookup at once; gone at the end of the frame.
        playInstance->SetActive(false);
        Destroy(playInstance);
    }
    playInstance = nullptr;
    Required(editorUi).SetActive(true);
    Required(container).SetActive(true);
}

void EditorLevel::OnDrawGizmos()
{
    Gizmos::set_color(Color{1.0f, 0.0f, 0.0f, 1.0f});
    Gizmos::DrawWireCube(Vector3{0.0f, 0.0f, 0.0f}, Vector3{bounds.width, bounds.height, 0.0f});
}
} // namespace Game
