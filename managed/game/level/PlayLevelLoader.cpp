/*
 * Turns level text or a read description into a playable level in two phases: everything is
 * checked first, then built. The load methods run their checks inside Checked, which logs a raised
 * reason and returns false, and only then call Build, which relies on those checks and makes none
 * itself. PrefabOf decides in both phases which entries make an object, so they agree on what is
 * skipped. Once loaded, the loader drives the level controller by forwarding its own Start and
 * Update.
 */
#include "managed/game/level/PlayLevelLoader.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "core/log/Assert.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Resources.h"
#include "managed/game/level/LevelDescription.h"
#include "managed/game/level/LevelPiece.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/level/SplineColliders.h"
#include "managed/game/play/LevelController.h"

#include <string>

namespace Game
{
using namespace VeltoEngine;
namespace File = LevelFile;

namespace
{
constexpr const char* kNotLoadedText = "PlayLevelLoader: the level was not loaded: ";

// Every LevelPrefab of the resources, in their load order.
ambrel::ArrayOf<EngineObject*>* LoadPrefabs()
{
    return Resources::LoadAll(ambrel::NewString(""), TypeOf<LevelPrefab>());
}

// The first living prefab of the kind wins, so with two of the same kind the load order decides.
// Null when none matches.
LevelPrefab* PrefabOfKind(ambrel::ArrayOf<EngineObject*>* prefabs, const std::u16string& kind)
{
    for (EngineObject* o : *prefabs)
    {
        auto* prefab = static_cast<LevelPrefab*>(o);
        if (ambrel::IsAlive(prefab) && File::SameText(kind, prefab->kind))
            return prefab;
    }
    return nullptr;
}

// Whether an instance of the prefab has the component on its root or, for a
// piece, on a descendant that is active once the copy is (the prefab itself
// may sit under an inactive holder).
template <typename T> bool RootHas(LevelPrefab* prefab)
{
    VELTO_ASSERT(prefab != nullptr);
    return prefab->GetComponent<T>() != nullptr;
}

// Tells whether a copy would offer an active piece. Inactive children are searched too, then each
// one's chain up to the prefab's root is tested by its own active flags. A piece under a
// switched-off group does not count; a switched-off holder above the root does not matter.
bool CopyHasPiece(LevelPrefab* prefab)
{
    VELTO_ASSERT(prefab != nullptr);
    Transform* root = prefab->get_transform();
    for (LevelPiece* piece : *prefab->GetComponentsInChildren<LevelPiece>(true))
    {
        bool active = true;
        for (Transform* t = piece->get_transform(); active; t = t->get_parent())
        {
            active = t->get_gameObject()->get_activeSelf();
            // The root's flag is tested before stopping here, and nothing above it is, since a
            // copy does not take the prefab's parents along.
            if (t == root)
                break;
        }
        if (active)
            return true;
    }
    return false;
}

// The prefab of the entry's kind, or null when the entry makes no object
// (the marker, a kind without a prefab), and what the prefab needs of it.
LevelPrefab* PrefabOf(const File::EntryDescription& entry, ambrel::ArrayOf<EngineObject*>* prefabs,
                      File::EntryNeeds& needs)
{
    // Reset first, so both null returns leave needs saying that no object is made.
    needs = {};
    if (entry.IsMarker())
        return nullptr;
    LevelPrefab* prefab = PrefabOfKind(prefabs, entry.kind.value);
    if (prefab == nullptr)
        return nullptr;
    needs.makesObject = true;
    needs.piece = CopyHasPiece(prefab);
    needs.count = RootHas<Target>(prefab);
    needs.shaded = RootHas<SplineForceArea>(prefab);
    needs.tint = RootHas<TintColor>(prefab);
    return prefab;
}

// The entry checked against the prefabs: its prefab, or null when it makes
// no object. Raises with the reason.
LevelPrefab* CheckEntry(const File::EntryDescription& entry, ambrel::ArrayOf<EngineObject*>* prefabs)
{
    File::EntryNeeds needs;
    LevelPrefab* prefab = PrefabOf(entry, prefabs, needs);
    // Runs for entries without a prefab too, with empty needs, so they are still checked.
    File::CheckEntryForPlay(entry, needs);
    return prefab;
}

// Builds the checked entry's object from its prefab.
GameObject* BuildEntry(const File::EntryDescription& entry, LevelPrefab* prefab, Transform* parent)
{
    // Three position, four rotation and three scale numbers are read without a test, so the entry
    // must have passed CheckEntry.
    const auto& p = entry.position.value;
    const auto& r = entry.rotation.value;
    const auto& s = entry.scale.value;
    auto* copy = CastTo<GameObject>(EngineObject::Instantiate(prefab->get_gameObject(), Vector3{p[0], p[1], p[2]},
                                                              Quaternion{r[0], r[1], r[2], r[3]}));
    Transform* t = copy->get_transform();
    // Keeps the world position and rotation just given. The scale is set afterwards as a local
    // one, so it is relative to the parent.
    t->SetParent(parent, true);
    t->set_localScale(Vector3{s[0], s[1], s[2]});
    copy->set_name(File::NewText(entry.name.value));

    if (auto* piece = copy->GetComponentInChildren<LevelPiece>();
        piece != nullptr && entry.piece.shape == File::Shape::Present)
        piece->RestoreData(File::PieceMap(entry.piece.value));
    // An entry without component data keeps the prefab's own values; the piece data above does not
    // depend on it.
    if (entry.components != File::Shape::Present)
        return copy;
    if (auto* target = copy->GetComponent<Target>(); target != nullptr)
        target->hitsLeft = entry.count.value;
    if (auto* area = copy->GetComponent<SplineForceArea>(); area != nullptr)
        area->LoadProperties(File::ShadedMap(entry.shaded.value));
    if (auto* tint = copy->GetComponent<TintColor>(); tint != nullptr)
        tint->FromData(File::TintMap(entry.tint.value));
    return copy;
}

// The loader's parts; raises with the reason.
void CheckParts(PlayLevelLoader* loader)
{
    // Tested for being alive and not just for null, as a destroyed object can still be referenced.
    if (!ambrel::IsAlive(loader->levelController))
        File::Refuse("the loader has no level controller");
    if (!ambrel::IsAlive(loader->characterPrefab))
        File::Refuse("the loader has no character prefab");
}

// The whole level checked, nothing changed; raises with the reason.
void CheckLevel(const File::LevelDescription& level, ambrel::ArrayOf<EngineObject*>* prefabs)
{
    // Level-wide rules come first, then each entry. An entry's failure is raised again with its
    // zero-based index, so the fourth entry's reason starts with "object 3: ".
    File::CheckForPlay(level);
    for (size_t i = 0; i < level.entries.size(); ++i)
    {
        try
        {
            CheckEntry(level.entries[i], prefabs);
        }
        catch (const ambrel::ManagedException& e)
        {
            File::Refuse("object " + std::to_string(i) + ": " + File::ExceptionText(e));
        }
    }
}

// A level file's level is won by hitting its targets: one without any
// cannot be won. Raises with the reason.
void RequireTarget(const File::LevelDescription& level, ambrel::ArrayOf<EngineObject*>* prefabs)
{
    for (const File::EntryDescription& entry : level.entries)
    {
        // An entry counts when it makes an object whose prefab has a Target on its root; the
        // number of hits it carries is not looked at. An empty level is refused.
        File::EntryNeeds needs;
        if (PrefabOf(entry, prefabs, needs) != nullptr && needs.count)
            return;
    }
    File::Refuse("the level has no target");
}

// Runs the check; false (the reason logged) when it raised.
template <typename Check> bool Checked(Check&& check)
{
    try
    {
        check();
        return true;
    }
    catch (const ambrel::ManagedException& e)
    {
        Debug::LogError(ambrel::NewString((kNotLoadedText + File::ExceptionText(e)).c_str()));
        return false;
    }
}
} // namespace

// Makes a single object outside a level load. It does not go through Checked, so a bad entry
// raises to the caller, and the prefabs are loaded again on each call.
GameObject* LevelObjectFactory::CreateFromEntry(Object* entry, Transform* parent)
{
    const File::EntryDescription description = File::ReadEntry(entry);
    LevelPrefab* prefab = CheckEntry(description, LoadPrefabs());
    if (prefab == nullptr)
        return nullptr;
    return BuildEntry(description, prefab, parent);
}

bool PlayLevelLoader::LoadLevelText(String* text)
{
    File::LevelDescription level;
    // The parts are tested before the text is read, so a loader that is not set up reports that
    // and not a fault in the text. LoadLevel then does the remaining checks.
    if (!Checked(
            [&]
            {
                CheckParts(this);
                level = File::ReadLevelText(text);
            }))
        return false;
    return LoadLevel(level);
}

bool PlayLevelLoader::LoadLevelFile(String* text)
{
    File::LevelDescription level;
    ambrel::ArrayOf<EngineObject*>* prefabs = nullptr;
    // Cheapest checks first: the prefabs are loaded only for a file that reads well. RequireTarget
    // comes last, as it relies on entries already checked.
    if (!Checked(
            [&]
            {
                CheckParts(this);
                level = File::ReadLevelFileText(text);
                File::CheckForLevelFile(level);
                prefabs = LoadPrefabs();
                CheckLevel(level, prefabs);
                RequireTarget(level, prefabs);
            }))
        return false;
    Build(level, prefabs);
    return true;
}

bool PlayLevelLoader::LoadLevel(const File::LevelDescription& level)
{
    ambrel::ArrayOf<EngineObject*>* prefabs = nullptr;
    if (!Checked(
            [&]
            {
                CheckParts(this);
                // Null is fine for an empty level: the loops in CheckLevel and Build then never
                // touch the array.
                prefabs = level.entries.empty() ? nullptr : LoadPrefabs();
                CheckLevel(level, prefabs);
            }))
        return false;
    Build(level, prefabs);
    return true;
}

// Writes the rules, swaps the character, then makes the objects. Call it only after the checks: a
// failure halfway would leave the old level partly replaced.
void PlayLevelLoader::Build(const File::LevelDescription& level, ambrel::ArrayOf<EngineObject*>* prefabs)
{
    LevelController* controller = levelController;
    controller->throwsLeft = level.throws.value;
    controller->applySettings = true;
    controller->firstBounciness = level.firstBounciness.value;
    controller->gravityScale = level.gravityScale.value;
    controller->throwForce = level.throwForce.value;
    controller->firstFriction = level.firstFriction.value;
    controller->secondFriction = level.secondFriction.value;
    controller->secondBounciness = level.secondBounciness.value;
    const float markerX = level.markerX.value;
    const float markerY = level.markerY.value;
    const float markerScale = level.markerScale.value;

    // On a second load the previous character is removed here. Destroy takes effect later in the
    // frame, so the controller's reference is overwritten below straight away.
    if (ambrel::IsAlive(controller->character))
        EngineObject::Destroy(controller->character);
    GameObject* character = Instantiate(characterPrefab);
    controller->character = character;
    // The old character's animator went with it.
    controller->characterAnimator = nullptr;
    Transform* t = character->get_transform();
    // Placed under the controller first, then moved: the position is a world one at z = 0, while
    // the scale is relative to the controller.
    t->SetParent(controller->get_transform());
    t->set_position(Vector3{markerX, markerY, 0.0f});
    t->set_localScale(Vector3{markerScale, markerScale, markerScale});

    Transform* own = get_transform();
    for (const File::EntryDescription& entry : level.entries)
    {
        // Filled by PrefabOf but not used here; only the prefab matters, and an entry without one
        // is skipped.
        File::EntryNeeds needs;
        if (LevelPrefab* prefab = PrefabOf(entry, prefabs, needs))
            BuildEntry(entry, prefab, own);
    }
}

void PlayLevelLoader::Start()
{
    // Called virtually, so a derived controller's own Start runs.
    ambrel::CallVirtual<&LevelController::Start>(levelController);
}

void PlayLevelLoader::Update()
{
    ambrel::CallVirtual<&LevelController::Update>(levelController);
}
} // namespace Game
