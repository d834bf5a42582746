#pragma once
// The game's scene descriptions, shared by the files that write its scenes
// (GameContent.cpp: the boot scene and the prefabs; GamePlayScene.cpp: the
// play scene; GameTutorials.cpp: the levels' tutorials; GameEditorScene.cpp: the editor scene). Builder-internal.
#include "tools/databuild/GameContent.h"
#include "tools/databuild/SceneDescription.h"

#include <string>

namespace databuild
{
// A new managed list of strings.
ambrel::List* NewStringList();
// A script of the spline kit on the object at path.
void Curvy(SceneObjects& scene, const std::string& path, const char* className, SceneFill fill = nullptr);

// The holder's prefab of a kind, play-mode or the editor's, listed among the
// resources; answers its path.
std::string DescribeKind(SceneObjects& scene, const std::string& holder, const char* kind, bool editor);
// A spline piece (a wall, or a force area) on the child "Shape" of root.
void DescribePiece(SceneObjects& scene, const std::string& root, bool area);
// One prefab per kind, play-mode or the editor's.
void DescribeKinds(SceneObjects& scene, const std::string& holder, bool editor);
// The editor's kinds (DescribeKinds' editor prefabs with the gizmo, points
// to drag on the pieces, the force area's push panel) under holder.
void DescribeEditorKinds(SceneObjects& scene, const std::string& holder);
// The body to throw and the launcher under holder.
void DescribeBodyAndLauncher(SceneObjects& scene, const std::string& holder);
// A level's play prefab at root, throwing bodies of the holder.
void DescribePlayPrefab(SceneObjects& scene, const std::string& holder, const std::string& root);
// The prefab of one level, carrying its file.
void DescribeLevelPrefab(SceneObjects& scene, const std::string& holder, const GameLevelFile& level);

// The backdrop of a level's prefab at root: its group's sky and pattern.
void DescribeLevelBackdrop(SceneObjects& scene, const std::string& root, int group);
// The look at path (a child of a trigger object of that kind): a ringed
// disc in the kind's colours.
void DescribeTriggerLook(SceneObjects& scene, const std::string& path, const char* kind);

// The tutorial steps of a level's prefab at root (a group's first level
// teaches its idea); nothing for the other levels.
void DescribeLevelTutorial(SceneObjects& scene, const std::string& root, const GameLevelFile& level);

// The play scene ("Game").
void DescribeGame(SceneObjects& scene);
// The level editor's scene ("Editor").
void DescribeEditor(SceneObjects& scene);
} // namespace databuild
