// Loads arbitrary bytes as a scene file the way the player loads its first
// scene (hierarchy, components, the consistency checks and the wake-up),
// runs one frame of the player loop and destroys what the load made: must
// never crash, hang or touch freed memory. The player starts once, on a Data
// folder made by the data builder; the engine's console is silenced.
#include "fuzz/driver/SceneRun.h"
#include "fuzz/driver/ScratchFolder.h"
#include "Runtime/objects/serialize/PersistentManager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
std::string gDataFolder;

void StopAtExit()
{
    if (!gDataFolder.empty())
        scene_run::StopPlayer(gDataFolder);
    gDataFolder.clear();
}

void Setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    SetConsoleHook(&scene_run::SilentConsole);
    // The Data folder, and so each input's scene file, in memory.
    fuzz_scratch::PreferMemoryTempFolder();
    gDataFolder = scene_run::StartPlayer();
    if (gDataFolder.empty())
    {
        std::fprintf(stderr, "scene_load: the player did not start\n");
        std::abort();
    }
    std::atexit(&StopAtExit);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup();
    // One name for every input: the manager forgets the file's stream and
    // the marks of its destroyed objects after each (a new name per input
    // would grow its table of paths, so that no input ended holding what it
    // started with).
    const std::string path = gDataFolder + "/scene";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
    scene_run::LoadRunAndDestroy(path);
    GetPersistentManager().UnloadStream(path);
    std::remove(path.c_str());
    return 0;
}
