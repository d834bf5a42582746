#pragma once
// A playing world for the level editor's scripts: the engine API, the UI
// library, the spline kit, the game and the editor tests' own scripts as the
// scripting manager's images, 2D physics, built-in resources and an
// orthographic main camera. Editor prefabs are registered in the editor
// prefab folder of the resources; the editor level is made as a scene load
// makes it (set up inactive, then woken).
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Objects.h"
#include "managed/game/editor/EditorGizmos.h"
#include "managed/game/editor/EditorLevel.h"
#include "managed/game/level/EditorObject.h"
#include "managed/game/level/EditorUndo.h"
#include "tests/managed/game/GameTestWorld.h"

#include <functional>
#include <string>

namespace editorworld
{
namespace VE = VeltoEngine;
constexpr const char* kTestAssembly = "Assembly - EditorTests.dll";

ambrel::String* Str(const char* text);
std::string Utf8(ambrel::String* text);

class EditorWorld : public gameworld::GameTestWorld
{
public:
    EditorWorld();
    ~EditorWorld();

    // An editor prefab of that kind under an inactive holder, registered in
    // the editor prefab folder: an EditorObject with a circle collider of
    // radius 0.5 and the world's gizmo prefab; setup adds the rest.
    VE::GameObject* AddEditorPrefab(const char* kind, const std::function<void(VE::GameObject*)>& setup = {});
    // The prefabs the tests share, by kind: "Box" (nothing more), "Counted"
    // (CountedObjects), "Shaded" (ShadedAngle), "Tinted" (TintColor) and
    // "Piece" (a LevelPiece on a child, with its spline).
    void AddStandardPrefabs();
    // A gizmo prefab with a move and a rotate handle (each a child of its own).
    Game::GizmoRoot* gizmoPrefab = nullptr;

    // The editor level, woken: a container prefab, a marker prefab (an
    // editor object of the marker kind) and an editor UI object.
    Game::EditorLevel* NewLevel();
    Game::EditorLevel* level = nullptr;

    // An orthographic main camera at (0, 0, -10) showing 10 units up and
    // down the height of a 400 x 800 pixel screen.
    VE::Camera* MainCamera();

    // The level's container's children that carry an EditorObject, by name.
    VE::GameObject* Find(const char* name);
    // The number of active editor objects under the level (the marker included).
    int EditorObjectCount();

private:
    VE::GameObject* m_PrefabHolder = nullptr;
    VE::Camera* m_Camera = nullptr;
};

// The level text with its object entries ordered by name (the hierarchy
// order of objects is not part of what a level is).
std::string CanonicalText(ambrel::String* levelText);
} // namespace editorworld
