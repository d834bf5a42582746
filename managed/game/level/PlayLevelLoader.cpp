#include "managed/game/level/PlayLevelLoader.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Resources.h"
#include "managed/game/common/ManagedDispatch.h"
#include "managed/game/level/LevelFileKeys.h"
#include "managed/game/level/LevelPiece.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/level/PieceData.h"
#include "managed/game/level/SplineColliders.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/services/Json.h"

#include <string>

namespace Game
{
using namespace VeltoEngine;
namespace File = LevelFile;

namespace
{
constexpr const char* kNotLoadedText = "PlayLevelLoader: the level was not loaded: ";

bool Exists(EngineObject* object)
{
    return EngineObject::op_Implicit(object);
}

ambrel::Class* Corlib(const char* name)
{
    return ambrel::FindClass(ambrel::GetCorlib(), "System", name);
}

[[noreturn]] void Refuse(const std::string& reason)
{
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "FormatException", reason.c_str()));
}

std::string MessageOf(const ambrel::ManagedException& e)
{
    auto* exception = static_cast<ambrel::Exception*>(e.GetObject());
    std::string text = exception->klass->name;
    if (exception->message != nullptr)
        text += ": " + ambrel::StringToUTF8(exception->message);
    return text;
}

// The text form of a scalar member (a kind or a name); containers and null
// are no names.
String* TextOf(ambrel::Object* value, const char* key)
{
    if (value == nullptr)
        Refuse(std::string("the member '") + key + "' is null");
    ambrel::Class* k = value->klass;
    if (k == Corlib("String"))
        return static_cast<String*>(value);
    void* v = ambrel::Unbox(value);
    if (k == Corlib("Int64"))
        return ambrel::NewString(ambrel::FormatInt64(*static_cast<int64_t*>(v), "G").c_str());
    if (k == Corlib("Double"))
        return ambrel::NewString(ambrel::FormatDouble(*static_cast<double*>(v), "R").c_str());
    if (k == Corlib("Boolean"))
        return ambrel::NewString(*static_cast<bool*>(v) ? "True" : "False");
    Refuse(std::string("the member '") + key + "' is no text");
}

bool SameText(String* a, const char* b)
{
    return a != nullptr && ambrel::StringToUTF8(a) == b;
}

bool SameText(String* a, String* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    if (a->length != b->length)
        return false;
    for (int32_t i = 0; i < a->length; ++i)
        if (a->Chars()[i] != b->Chars()[i])
            return false;
    return true;
}

float ReadFloat(ambrel::Dictionary* map, const char* key)
{
    return PieceData::ToSingleViaDecimal(PieceData::Get(map, key));
}

ambrel::List* RequireList(ambrel::Dictionary* map, const char* key)
{
    ambrel::Object* value = PieceData::Get(map, key);
    if (value == nullptr || !Json::IsList(value))
        Refuse(std::string("the member '") + key + "' is no list");
    return static_cast<ambrel::List*>(value);
}

ambrel::Dictionary* RequireMap(ambrel::Object* value, const std::string& what)
{
    if (value == nullptr || !Json::IsDictionary(value))
        Refuse(what + " is no object");
    return static_cast<ambrel::Dictionary*>(value);
}

// Element i of a number list, converted as the level file's floats are.
float Element(ambrel::List* list, int32_t i, const char* key)
{
    if (i >= list->size)
        Refuse(std::string("the list '") + key + "' has fewer than " + std::to_string(i + 1) + " numbers");
    return PieceData::ToSingleViaDecimal(ambrel::ListGet(list, i));
}

// Every LevelPrefab of the resources, in their load order.
ambrel::ArrayOf<EngineObject*>* LoadPrefabs()
{
    return Resources::LoadAll(ambrel::NewString(""), TypeOf<LevelPrefab>());
}

LevelPrefab* PrefabOfKind(ambrel::ArrayOf<EngineObject*>* prefabs, String* kind)
{
    for (EngineObject* o : *prefabs)
    {
        auto* prefab = static_cast<LevelPrefab*>(o);
        if (Exists(prefab) && SameText(prefab->kind, kind))
            return prefab;
    }
    return nullptr;
}

// Whether an instance of the prefab has the component on its root or, for a
// piece, on a descendant that is active once the copy is (the prefab itself
// may sit under an inactive holder).
template <typename T> bool RootHas(LevelPrefab* prefab)
{
    return prefab->GetComponent<T>() != nullptr;
}

bool CopyHasPiece(LevelPrefab* prefab)
{
    Transform* root = prefab->get_transform();
    for (LevelPiece* piece : *prefab->GetComponentsInChildren<LevelPiece>(true))
    {
        bool active = true;
        for (Transform* t = piece->get_transform(); active; t = t->get_parent())
        {
            active = t->get_gameObject()->get_activeSelf();
            if (t == root)
                break;
        }
        if (active)
            return true;
    }
    return false;
}

// The piece data as the piece's restore reads it.
void CheckPieceData(ambrel::Object* value)
{
    ambrel::Dictionary* data = RequireMap(value, "the piece data");
    for (const char* key : {LevelPiece::kPositionXKey, LevelPiece::kPositionYKey, LevelPiece::kPositionZKey})
        PieceData::ToSingle(PieceData::Get(data, key));
    ambrel::List* points = PieceData::AsList(PieceData::Get(data, LevelPiece::kPointsKey));
    const int32_t count = points != nullptr ? points->size : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        ambrel::Dictionary* point = RequireMap(ambrel::ListGet(points, i), "piece point " + std::to_string(i));
        for (const char* key : {LevelPiece::kPositionXKey, LevelPiece::kPositionYKey, LevelPiece::kPositionZKey,
                                LevelPiece::kHandleInXKey, LevelPiece::kHandleInYKey, LevelPiece::kHandleInZKey,
                                LevelPiece::kHandleOutXKey, LevelPiece::kHandleOutYKey, LevelPiece::kHandleOutZKey})
            PieceData::ToSingle(PieceData::Get(point, key));
        if (PieceData::Has(point, LevelPiece::kModeKey))
            PieceData::ToInt32(PieceData::Get(point, LevelPiece::kModeKey));
    }
}

// Everything CreateFromEntry reads, read once without making anything. The
// prefab of the entry's kind, or null when the entry makes no object (the
// marker, a kind without a prefab).
LevelPrefab* CheckEntry(ambrel::Object* entryValue, ambrel::ArrayOf<EngineObject*>* prefabs)
{
    ambrel::Dictionary* entry = RequireMap(entryValue, "the entry");
    String* kind = TextOf(PieceData::Get(entry, File::kKind), File::kKind);
    ambrel::List* position = RequireList(entry, File::kPosition);
    ambrel::List* rotation = RequireList(entry, File::kRotation);
    if (PieceData::Has(entry, File::kScale))
    {
        ambrel::List* scale = RequireList(entry, File::kScale);
        for (int32_t i = 0; i < 3; ++i)
            Element(scale, i, File::kScale);
    }
    for (int32_t i = 0; i < 3; ++i)
        Element(position, i, File::kPosition);
    for (int32_t i = 0; i < 4; ++i)
        Element(rotation, i, File::kRotation);
    if (SameText(kind, File::kMarkerKind))
        return nullptr;
    LevelPrefab* prefab = PrefabOfKind(prefabs, kind);
    if (prefab == nullptr)
        return nullptr;
    TextOf(PieceData::Get(entry, File::kName), File::kName);

    ambrel::Object* components = Json::Member(entry, File::kComponents);
    const bool isMap = components != nullptr && Json::IsDictionary(components);
    auto* map = isMap ? static_cast<ambrel::Dictionary*>(components) : nullptr;
    if (CopyHasPiece(prefab))
        CheckPieceData(PieceData::Get(RequireMap(components, "the member 'components'"), File::kPiece));
    if (!isMap)
        return prefab;
    if (RootHas<Target>(prefab))
        PieceData::ToInt32(PieceData::Get(map, File::kCount));
    if (RootHas<SplineForceArea>(prefab))
    {
        ambrel::Dictionary* shaded = RequireMap(PieceData::Get(map, File::kShaded), "the member 'shaded'");
        for (const char* key : {SplineForceArea::kAngleKey, SplineForceArea::kStrengthKey, SplineForceArea::kRedKey,
                                SplineForceArea::kGreenKey, SplineForceArea::kBlueKey, SplineForceArea::kAlphaKey})
            ReadFloat(shaded, key);
    }
    if (RootHas<TintColor>(prefab))
    {
        ambrel::Dictionary* tint = RequireMap(PieceData::Get(map, File::kTint), "the member 'tint'");
        for (const char* key : {TintColor::kRedKey, TintColor::kGreenKey, TintColor::kBlueKey, TintColor::kAlphaKey})
        {
            // The tint reads boxed numbers only.
            ambrel::Object* channel = PieceData::Get(tint, key);
            ambrel::Class* k = channel != nullptr ? channel->klass : nullptr;
            if (k != Corlib("Double") && k != Corlib("Single") && k != Corlib("Int64") && k != Corlib("Int32"))
                Refuse(std::string("the tint channel '") + key + "' is no number");
        }
    }
    return prefab;
}

// Builds the checked entry's object from its prefab.
GameObject* BuildEntry(ambrel::Dictionary* entry, LevelPrefab* prefab, Transform* parent)
{
    Vector3 position{0.0f, 0.0f, 0.0f};
    Quaternion rotation = Quaternion::get_identity();
    Vector3 scale{1.0f, 1.0f, 1.0f};
    ambrel::List* positionList = RequireList(entry, File::kPosition);
    ambrel::List* rotationList = RequireList(entry, File::kRotation);
    if (PieceData::Has(entry, File::kScale))
    {
        ambrel::List* scaleList = RequireList(entry, File::kScale);
        scale = Vector3{Element(scaleList, 0, File::kScale), Element(scaleList, 1, File::kScale),
                        Element(scaleList, 2, File::kScale)};
    }
    position = Vector3{Element(positionList, 0, File::kPosition), Element(positionList, 1, File::kPosition),
                       Element(positionList, 2, File::kPosition)};
    rotation = Quaternion{Element(rotationList, 0, File::kRotation), Element(rotationList, 1, File::kRotation),
                          Element(rotationList, 2, File::kRotation), Element(rotationList, 3, File::kRotation)};

    auto* copy = CastTo<GameObject>(EngineObject::Instantiate(prefab->get_gameObject(), position, rotation));
    Transform* t = copy->get_transform();
    t->SetParent(parent, true);
    t->set_localScale(scale);
    copy->set_name(TextOf(PieceData::Get(entry, File::kName), File::kName));

    ambrel::Object* components = Json::Member(entry, File::kComponents);
    auto* map = components != nullptr && Json::IsDictionary(components)
                    ? static_cast<ambrel::Dictionary*>(components)
                    : nullptr;
    if (auto* piece = copy->GetComponentInChildren<LevelPiece>(); piece != nullptr)
        piece->RestoreData(PieceData::AsMap(PieceData::Get(map, File::kPiece)));
    if (map == nullptr)
        return copy;
    if (auto* target = copy->GetComponent<Target>(); target != nullptr)
        target->hitsLeft = PieceData::ToInt32(PieceData::Get(map, File::kCount));
    if (auto* area = copy->GetComponent<SplineForceArea>(); area != nullptr)
        area->LoadProperties(PieceData::AsMap(PieceData::Get(map, File::kShaded)));
    if (auto* tint = copy->GetComponent<TintColor>(); tint != nullptr)
        tint->FromData(PieceData::AsMap(PieceData::Get(map, File::kTint)));
    return copy;
}

// The object list: a list, else there is none.
ambrel::List* ObjectsOf(ambrel::Dictionary* level)
{
    ambrel::Object* objects = Json::Member(level, File::kObjects);
    return objects != nullptr && Json::IsList(objects) ? static_cast<ambrel::List*>(objects) : nullptr;
}

// The whole level text read once, nothing changed; raises with the reason.
ambrel::Dictionary* CheckLevel(String* text, PlayLevelLoader* loader)
{
    if (!Exists(loader->levelController))
        Refuse("the loader has no level controller");
    if (!Exists(loader->characterPrefab))
        Refuse("the loader has no character prefab");
    ambrel::Object* parsed = Json::Deserialize(text);
    if (parsed == nullptr || !Json::IsDictionary(parsed))
        Refuse("the text is no JSON object");
    auto* level = static_cast<ambrel::Dictionary*>(parsed);
    PieceData::ToInt32(PieceData::Get(level, File::kThrows));
    for (const char* key : {File::kFirstBounciness, File::kGravity, File::kThrowForce, File::kFirstFriction,
                            File::kSecondFriction, File::kSecondBounciness, File::kMarkerX, File::kMarkerY,
                            File::kMarkerScale})
        ReadFloat(level, key);
    ambrel::List* objects = ObjectsOf(level);
    if (objects == nullptr)
        return level;
    if (objects->size > LevelObjectFactory::kMaxObjects)
        Refuse("more than " + std::to_string(LevelObjectFactory::kMaxObjects) + " objects");
    ambrel::ArrayOf<EngineObject*>* prefabs = LoadPrefabs();
    for (int32_t i = 0; i < objects->size; ++i)
    {
        try
        {
            CheckEntry(ambrel::ListGet(objects, i), prefabs);
        }
        catch (const ambrel::ManagedException& e)
        {
            Refuse("object " + std::to_string(i) + ": " + MessageOf(e));
        }
    }
    return level;
}
} // namespace

GameObject* LevelObjectFactory::CreateFromEntry(Object* entry, Transform* parent)
{
    ambrel::ArrayOf<EngineObject*>* prefabs = LoadPrefabs();
    LevelPrefab* prefab = CheckEntry(entry, prefabs);
    if (prefab == nullptr)
        return nullptr;
    return BuildEntry(static_cast<ambrel::Dictionary*>(entry), prefab, parent);
}

bool PlayLevelLoader::LoadLevelText(String* text)
{
    ambrel::Dictionary* level = nullptr;
    try
    {
        level = CheckLevel(text, this);
    }
    catch (const ambrel::ManagedException& e)
    {
        Debug::LogError(ambrel::NewString((kNotLoadedText + MessageOf(e)).c_str()));
        return false;
    }

    LevelController* controller = levelController;
    controller->throwsLeft = PieceData::ToInt32(PieceData::Get(level, File::kThrows));
    controller->applySettings = true;
    controller->firstBounciness = ReadFloat(level, File::kFirstBounciness);
    controller->gravityScale = ReadFloat(level, File::kGravity);
    controller->throwForce = ReadFloat(level, File::kThrowForce);
    controller->firstFriction = ReadFloat(level, File::kFirstFriction);
    controller->secondFriction = ReadFloat(level, File::kSecondFriction);
    controller->secondBounciness = ReadFloat(level, File::kSecondBounciness);
    const float markerX = ReadFloat(level, File::kMarkerX);
    const float markerY = ReadFloat(level, File::kMarkerY);
    const float markerScale = ReadFloat(level, File::kMarkerScale);

    if (Exists(controller->character))
        EngineObject::Destroy(controller->character);
    GameObject* character = Instantiate(characterPrefab);
    controller->character = character;
    // The old character's animator went with it.
    controller->characterAnimator = nullptr;
    Transform* t = character->get_transform();
    t->SetParent(controller->get_transform());
    t->set_position(Vector3{markerX, markerY, 0.0f});
    t->set_localScale(Vector3{markerScale, markerScale, markerScale});

    ambrel::List* objects = ObjectsOf(level);
    if (objects == nullptr)
        return true;
    ambrel::ArrayOf<EngineObject*>* prefabs = LoadPrefabs();
    Transform* own = get_transform();
    for (int32_t i = 0; i < objects->size; ++i)
    {
        auto* entry = static_cast<ambrel::Dictionary*>(ambrel::ListGet(objects, i));
        if (LevelPrefab* prefab = CheckEntry(entry, prefabs))
            BuildEntry(entry, prefab, own);
    }
    return true;
}

void PlayLevelLoader::Start()
{
    static const ambrel::Method* const start = DeclaredMethod(ambrel::ClassOf<LevelController>(), "Start", 0);
    CallVirtual(levelController, start, nullptr);
}

void PlayLevelLoader::Update()
{
    static const ambrel::Method* const update = DeclaredMethod(ambrel::ClassOf<LevelController>(), "Update", 0);
    CallVirtual(levelController, update, nullptr);
}
} // namespace Game
