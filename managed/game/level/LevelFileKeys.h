#pragma once
// The texts of the level file: the editor writes it, its one reader
// (LevelDescription.h) reads it for the editor and the play loader. One place
// for them, so the writer and the reader never drift apart. The header keys of the undoable numbers are also the field
// names of the editor level that its undo actions assign by name.
#include <cstdint>

namespace Game::LevelFile
{
// Limits of an untrusted level: more objects or piece points are refused.
constexpr int32_t kMaxObjects = 1000;
constexpr int32_t kMaxPiecePoints = 1000;

// Bounds of the rules of the game's own level files, far beyond what any
// level of the game uses (gravity scales of 0.1 to 0.8, throw forces of 5
// and 6). A gravity scale may be negative: bodies then fall upwards, as
// under a gravity flip.
constexpr float kMaxGravityMagnitude = 10.0f;
constexpr float kMaxThrowForce = 100.0f;

// Header, in writing order.
constexpr const char* kName = "name";
constexpr const char* kThrows = "throws";
constexpr const char* kGravity = "gravityScale";
constexpr const char* kThrowForce = "throwForce";
constexpr const char* kFirstBounciness = "firstBounciness";
constexpr const char* kFirstFriction = "firstFriction";
constexpr const char* kSecondFriction = "secondFriction";
constexpr const char* kSecondBounciness = "secondBounciness";
constexpr const char* kMode = "mode";
constexpr const char* kMarkerX = "markerX";
constexpr const char* kMarkerY = "markerY";
constexpr const char* kMarkerScale = "markerScale";
constexpr const char* kObjects = "objects";

// Object entry, in writing order (its name key is the header's).
constexpr const char* kKind = "kind";
constexpr const char* kPosition = "position";
constexpr const char* kRotation = "rotation";
constexpr const char* kScale = "scale";
constexpr const char* kComponents = "components";

// Component data.
constexpr const char* kPiece = "piece";
constexpr const char* kCount = "count";
constexpr const char* kShaded = "shaded";
constexpr const char* kTint = "tint";

// The kind of the level's marker object: written like any object, never
// created from data (the marker is rebuilt and placed from the header).
constexpr const char* kMarkerKind = "Marker";

// Resource folders: one prefab per kind of editor object, and the play-mode
// prefabs (any folder) the play loader picks by kind.
constexpr const char* kEditorPrefabFolder = "EditorPrefabs";

constexpr const char* kDefaultLevelName = "New Level";
} // namespace Game::LevelFile
