#pragma once
// Playing a level made in the editor: the play prefab's loader takes the
// level text, writes its rules into the prefab's level controller, replaces
// the launcher character and builds every object from the play-mode prefabs
// among the resources (each carries a LevelPrefab naming its kind). The
// controller sits disabled on the prefab; the loader runs its Start and
// Update.
//
// Level files come from any folder, so a level is checked whole before
// anything changes: an invalid one (a member missing or of the wrong type,
// a number that does not convert, too many objects) changes nothing and logs
// the reason. The editor hands its level over as the reader's description,
// which is checked the same way.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Objects.h"
#include "managed/game/level/LevelDescription.h"

#include <cstdint>

namespace Game
{
using ambrel::Object;
using ambrel::String;

struct LevelController;

struct LevelPrefab : VeltoEngine::MonoBehaviour
{
    // Matched by ordinal equality with the kind of an object entry.
    String* kind;
};

struct LevelObjectFactory : Object
{
    // An object list longer than this is refused.
    static constexpr int32_t kMaxObjects = LevelFile::kMaxObjects;

    // The object of one entry, under parent (keeping its world placement),
    // placed, scaled, named and given its component data; null for the
    // marker entry or a kind without a prefab. The entry is checked before
    // anything is made: a malformed entry raises and creates nothing.
    static VeltoEngine::GameObject* CreateFromEntry(Object* entry, VeltoEngine::Transform* parent);
};

struct PlayLevelLoader : VeltoEngine::MonoBehaviour
{
    LevelController* levelController;
    VeltoEngine::GameObject* characterPrefab;

    // True when the level was built; false (nothing changed, the reason
    // logged) for a text that is no valid level.
    bool LoadLevelText(String* text);
    // The same for a level already read.
    bool LoadLevel(const LevelFile::LevelDescription& level);
    // One of the game's own level files, held to a level that plays as
    // well (LevelFile::CheckForLevelFile, and at least one target): a
    // damaged file is refused like a text that is no level.
    bool LoadLevelFile(String* text);

    void Start();
    void Update();

private:
    // Writes the checked level's rules and builds its character and objects.
    void Build(const LevelFile::LevelDescription& level, ambrel::ArrayOf<VeltoEngine::EngineObject*>* prefabs);
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::LevelPrefab, "Game", "LevelPrefab")
AMBREL_MANAGED_NAME(Game::LevelObjectFactory, "Game", "LevelObjectFactory")
AMBREL_MANAGED_NAME(Game::PlayLevelLoader, "Game", "PlayLevelLoader")
