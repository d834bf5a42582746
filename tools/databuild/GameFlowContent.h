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
#include <string>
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

// A root "Music" that plays the scene's own track, a tone of that pitch
// written beside the data as file.
void DescribeMusic(SceneObjects& scene, const char* clipName, const char* file, float frequency);
// The launcher's controller on the object's Animator: one idle state and
// the level's ready parameter.
void AddLauncherAnimator(Velto::GameObject& go, SampleBuilder& b);
// A language of the settings screen's list: its shown name and its
// system-language value.
struct MenuLanguage
{
    std::string displayName;
    int32_t number;
};
// The menu's screens: title with Play (or Continue), the group select with
// a lock per group, the locked-group pop-up, the level list of the chosen
// group, and an open settings panel of localized labels with its language
// list; with the menu's music. Its layout gives the device points the flow
// tests tap. Drawn in the menu's fonts and sprites (GameFonts.h).
// Without withMusic the caller describes the scene's music itself; with
// layOutLanguageList the language rows stand one below the other (else
// where whoever plays the scene puts them).
void DescribeMenuScreens(SceneObjects& scene, const std::vector<MenuLanguage>& languages, bool withMusic = true,
                         bool layOutLanguageList = false);

// The title's button into the level editor (the game's menu only).
void DescribeEditorEntry(SceneObjects& scene);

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
