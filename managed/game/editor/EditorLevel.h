#pragma once
// The level being edited: its settings, the container every editor object
// lives under, the level's marker, and the play instance that tries the
// level. The whole level turns into one JSON text (the level file) and back;
// playing hands the play loader the level as the file's reader describes it.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Objects.h"
#include "managed/game/level/LevelDescription.h"

#include <cstdint>

namespace Game
{
using ambrel::String;
struct EditorObject;

// The EditorObject of the first prefab in the editor prefab folder whose
// kind equals kind (ordinal), or null.
EditorObject* FindEditorPrefab(String* kind);

// The level's mode, stored as a 32-bit integer and cycled by the editor.
enum class LevelMode : int32_t
{
    Default = 0,
};
// The value's name, or its number as text.
String* LevelModeName(LevelMode mode);

struct EditorLevel : VeltoEngine::MonoBehaviour
{
    // Defaults of the editor's first level; Reset writes back only the
    // name and the throws.
    static constexpr float kDefaultGravityScale = 0.1f;
    static constexpr float kDefaultThrowForce = 5.0f;
    static constexpr float kDefaultFirstBounciness = 0.5f;
    static constexpr float kDefaultFirstFriction = 0.4f;
    static constexpr float kDefaultSecondFriction = 0.1f;
    static constexpr float kDefaultSecondBounciness = 0.1f;
    static constexpr int32_t kDefaultThrows = 3;
    // A level text with more object entries than this is refused whole.
    static constexpr int32_t kMaxObjects = LevelFile::kMaxObjects;

    VeltoEngine::Rect bounds;
    String* levelName;
    int32_t throwsLeft;
    float gravityScale;
    float throwForce;
    float firstBounciness;
    float firstFriction;
    float secondFriction;
    float secondBounciness;
    LevelMode mode;
    VeltoEngine::GameObject* containerPrefab;
    VeltoEngine::GameObject* markerPrefab;
    VeltoEngine::GameObject* playPrefab;
    VeltoEngine::GameObject* editorUi;
    VeltoEngine::GameObject* container;
    VeltoEngine::GameObject* playInstance;
    VeltoEngine::Transform* marker;

    // The EditorLevel that woke last.
    static EditorLevel* Instance;

    void Ctor();
    void Awake();

    // An empty level with the default name and throws, the physics numbers
    // and the mode kept, and an empty history; the old container is gone at
    // once, so no later lookup by name finds its objects.
    void Reset();
    // The level file's text.
    String* ToText();
    // The level as its file's reader gives it, read without writing the text.
    LevelFile::LevelDescription Describe();
    // Replaces the level by the one in text and empties the history. The
    // whole text is checked first (a JSON object with every header member
    // convertible, an objects array of at most kMaxObjects entries, each a
    // map with its kind, a position of 3 and a rotation of 4 numbers, a
    // name of its own that a lookup finds, convertible numbers and
    // components); a text that fails changes nothing, logs the reason and
    // returns false.
    bool LoadFromText(String* text);

    // Undoable setters: each records a MemberChangeAction on its field.
    void SetLevelName(String* value);
    void SetThrowsLeft(int32_t value);
    void SetGravityScale(float value);
    void SetFirstBounciness(float value);
    void SetThrowForce(float value);
    void SetMode(LevelMode value);

    // Undoable creation of a prefab's copy under the container, with a fresh name.
    void CreateObject(VeltoEngine::GameObject* prefab, VeltoEngine::Vector3 position, VeltoEngine::Quaternion rotation);
    // Undoable deletion; an object whose kind has no editor prefab raises
    // before anything changes, and the level's marker is kept (logged).
    void DeleteObject(VeltoEngine::GameObject* target);

    // Tries the level: hides the editor and the level, hands the level's
    // description to a new play instance. Stop ends it and shows both again.
    void Play();
    void Stop();

    // Editor tooling: the bounds as a red wire box.
    void OnDrawGizmos();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::LevelMode, "Game", "LevelMode")
AMBREL_MANAGED_NAME(Game::EditorLevel, "Game", "EditorLevel")
