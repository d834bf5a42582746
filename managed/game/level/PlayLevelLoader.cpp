#include "managed/game/level/PlayLevelLoader.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Resources.h"
#include "managed/game/common/ManagedDispatch.h"
#include "managed/game/level/LevelFileChecks.h"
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

// Where an entry's object goes: scale (when given), position and rotation,
// read in the loader's order.
struct EntryPlace
{
    float position[3] = {0.0f, 0.0f, 0.0f};
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float scale[3] = {1.0f, 1.0f, 1.0f};
};

void ReadPlace(ambrel::Dictionary* entry, EntryPlace& place)
{
    // Both lists are required before any number is read.
    for (const char* key : {File::kPosition, File::kRotation})
    {
        ambrel::Object* list = PieceData::Get(entry, key);
        if (list == nullptr || !Json::IsList(list))
            File::Refuse(std::string("the member '") + key + "' is no list");
    }
    if (PieceData::Has(entry, File::kScale))
        File::ReadNumbers(entry, File::kScale, place.scale, 3);
    File::ReadNumbers(entry, File::kPosition, place.position, 3);
    File::ReadNumbers(entry, File::kRotation, place.rotation, 4);
}

ambrel::Dictionary* RequireMap(ambrel::Object* value, const std::string& what)
{
    if (value == nullptr || !Json::IsDictionary(value))
        File::Refuse(what + " is no object");
    return static_cast<ambrel::Dictionary*>(value);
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

// Everything CreateFromEntry reads, read once without making anything. The
// prefab of the entry's kind, or null when the entry makes no object (the
// marker, a kind without a prefab).
LevelPrefab* CheckEntry(ambrel::Object* entryValue, ambrel::ArrayOf<EngineObject*>* prefabs)
{
    ambrel::Dictionary* entry = RequireMap(entryValue, "the entry");
    String* kind = File::ScalarText(PieceData::Get(entry, File::kKind), File::kKind);
    EntryPlace place;
    ReadPlace(entry, place);
    if (File::SameText(kind, File::kMarkerKind))
        return nullptr;
    LevelPrefab* prefab = PrefabOfKind(prefabs, kind);
    if (prefab == nullptr)
        return nullptr;
    File::ScalarText(PieceData::Get(entry, File::kName), File::kName);

    ambrel::Object* components = Json::Member(entry, File::kComponents);
    const bool isMap = components != nullptr && Json::IsDictionary(components);
    auto* map = isMap ? static_cast<ambrel::Dictionary*>(components) : nullptr;
    if (CopyHasPiece(prefab))
        File::CheckPieceData(PieceData::Get(RequireMap(components, "the member 'components'"), File::kPiece));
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
        File::CheckTint(PieceData::Get(map, File::kTint));
    }
    return prefab;
}

// Builds the checked entry's object from its prefab.
GameObject* BuildEntry(ambrel::Dictionary* entry, LevelPrefab* prefab, Transform* parent)
{
    EntryPlace place;
    ReadPlace(entry, place);
    const Vector3 position{place.position[0], place.position[1], place.position[2]};
    const Quaternion rotation{place.rotation[0], place.rotation[1], place.rotation[2], place.rotation[3]};
    const Vector3 scale{place.scale[0], place.scale[1], place.scale[2]};

    auto* copy = CastTo<GameObject>(EngineObject::Instantiate(prefab->get_gameObject(), position, rotation));
    Transform* t = copy->get_transform();
    t->SetParent(parent, true);
    t->set_localScale(scale);
    copy->set_name(File::ScalarText(PieceData::Get(entry, File::kName), File::kName));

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
        File::Refuse("the loader has no level controller");
    if (!Exists(loader->characterPrefab))
        File::Refuse("the loader has no character prefab");
    ambrel::Object* parsed = Json::Deserialize(text);
    if (parsed == nullptr || !Json::IsDictionary(parsed))
        File::Refuse("the text is no JSON object");
    auto* level = static_cast<ambrel::Dictionary*>(parsed);
    PieceData::ToInt32(PieceData::Get(level, File::kThrows));
    for (const char* key : {File::kFirstBounciness, File::kGravity, File::kThrowForce, File::kFirstFriction,
                            File::kSecondFriction, File::kSecondBounciness, File::kMarkerX, File::kMarkerY,
                            File::kMarkerScale})
        ReadFloat(level, key);
    ambrel::List* objects = ObjectsOf(level);
    if (objects == nullptr)
        return level;
    if (objects->size > File::kMaxObjects)
        File::Refuse("more than " + std::to_string(File::kMaxObjects) + " objects");
    ambrel::ArrayOf<EngineObject*>* prefabs = LoadPrefabs();
    for (int32_t i = 0; i < objects->size; ++i)
    {
        try
        {
            CheckEntry(ambrel::ListGet(objects, i), prefabs);
        }
        catch (const ambrel::ManagedException& e)
        {
            File::Refuse("object " + std::to_string(i) + ": " + File::ExceptionText(e));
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
        Debug::LogError(ambrel::NewString((kNotLoadedText + File::ExceptionText(e)).c_str()));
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
