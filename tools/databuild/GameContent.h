#pragma once
// The game as built scenes. The first scene, "Splash", holds the boot
// services that stay for the whole run (the localization kit with the
// settings on it, audio, the scene loader, the prefab registry with every
// level prefab, the stores and trackers) and the intro that asks for the
// menu; then "Menu" (title, group and level select, settings with the five
// languages) and "Game", whose spawner starts the chosen level from its
// prefab. A level prefab "G<g>_<l>" carries the level's file (a TextAsset of
// content/levels/G<g>_<l>.level) that its PlayLevelLoader builds from the
// play-mode prefab of each object's kind, found among the resources.
// Written only when the build options ask for it.
#include "tools/databuild/DataBuilder.h"

#include <string>
#include <utility>
#include <vector>

class Object;
class ResourceManager;

namespace databuild
{
// One level file built into the game, in play order.
struct GameLevelFile
{
    int group = 1;    // 1..5
    int number = 1;   // 1..20
    std::string name; // "G<group>_<number>"
    std::string text; // the level file, as the editor writes it
};
// The level files this build carries (content/levels), by group and number.
const std::vector<GameLevelFile>& GameLevelFiles();

// The play-mode prefab kinds, each a resource "LevelPrefabs/<kind>".
constexpr const char* kGameKinds[] = {"Marker", "Piece", "Target", "ForceArea"};
constexpr const char* kLevelPrefabFolder = "LevelPrefabs";

// Paths of the boot scene's objects.
constexpr const char* kPrefabRegistryPath = "Prefab registry";
// The inactive holder of the registry's prefabs and of the kind prefabs.
constexpr const char* kPrefabHolderPath = "Prefab registry/Prefabs";
// The registry's prefab the menu shows behind its screens.
constexpr const char* kMenuBackdropName = "Menu backdrop";

// Makes the game's first scene, its later scenes and their resources part
// of the options.
void AppendGameScenes(DataBuildOptions& options);
} // namespace databuild
