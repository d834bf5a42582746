#pragma once
// The game's screen flow as built scenes: "Splash" first, holding the
// persistent services (the localization kit, GameSettings on it, GameAudio
// and the scene loader) and the intro that asks for the menu; then "Menu"
// (title, group and level select, settings) and "Game" (a target level with
// its end screen and hud), each with its music track and the curtain lifter
// that clears the loader's curtain; a sound table among the resources.
// Written only when the build options ask for it.
#include "tools/databuild/DataBuilder.h"

#include <cstdint>
#include <filesystem>
#include <vector>

class MonoManager;
class Object;
class ResourceManager;
class RuntimeInitializeOnLoadManager;

namespace databuild
{
// The system-language values of the two languages on offer.
struct GameFlowLanguages
{
    static constexpr int32_t kEnglish = 10;
    static constexpr int32_t kRussian = 30;
};

// Makes the flow's first scene name, its script entries and the later scenes
// part of the options.
void AppendGameFlowScenes(DataBuildOptions& options);
// The localization kit's language list and its two tables as text resources
// of the resource manager; the caller writes the returned assets with it.
std::vector<Object*> AddGameFlowResources(ResourceManager& resources);
// The sound table resource ("SoundTable") with a short tone per sound the
// flow plays, written into dataFolder/Audio; the managed runtime must run
// with the build's tables. The caller writes the returned objects.
std::vector<Object*> AddGameFlowSoundTable(ResourceManager& resources, MonoManager& mono,
                                           const std::filesystem::path& dataFolder);
// The sound player reads its table before the first scene loads.
void ConfigureGameFlowStartup(RuntimeInitializeOnLoadManager& manager);
} // namespace databuild
