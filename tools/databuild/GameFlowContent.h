#pragma once
// The game's screen flow as built scenes: "Splash" first, holding the
// persistent services (the localization kit, GameSettings on it, GameAudio
// and the scene loader) and the intro that asks for the menu; then "Menu",
// whose curtain lifter clears the loader's curtain, and "Game". Written only
// when the build options ask for it.
#include "tools/databuild/DataBuilder.h"

#include <vector>

class Object;
class ResourceManager;

namespace databuild
{
// Makes the flow's first scene name, its script entries and the later scenes
// part of the options.
void AppendGameFlowScenes(DataBuildOptions& options);
// The localization kit's language list and its two tables as text resources
// of the resource manager; the caller writes the returned assets with it.
std::vector<Object*> AddGameFlowResources(ResourceManager& resources);
} // namespace databuild
