/*
 * Prepares one process to run the engine: private user folders, the core modules, the managed
 * runtime, the object model and a script manager. File-level and function-level flags make the
 * repeated calls harmless. A program may replace the function that starts the object model, which
 * StartObjectModel calls once through a pointer.
 */
#include "tools/playworld/Engine.h"

#include "Platform/ambrel/Ambrel.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "core/base/CurrentThread.h"
#include "core/memory/MemoryManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/player/EngineRegistration.h"
#include "Runtime/player/RegistrationLists.h"
#include "tools/playworld/ProcessTempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace playworld
{
namespace
{
bool gEngineStarted = false;
std::filesystem::path gUserFolders;
// The process that made the folder name; a fork inherits the exit handler, and its different pid
// keeps it from deleting.
pid_t gUserFoldersOwner = 0;

void RemovePrivateUserFolders()
{
    // A forked child that exits leaves its parent's folders alone.
    std::error_code error;
    if (getpid() == gUserFoldersOwner)
        std::filesystem::remove_all(gUserFolders, error);
}

// Settings and saves go to folders of this process's own: a run must never
// read what another run, or the person running it, left in the real ones.
void UsePrivateUserFolders()
{
    std::error_code error;
    gUserFoldersOwner = getpid();
    gUserFolders = std::filesystem::temp_directory_path(error) / ("velto-play-user-" + std::to_string(getpid()));
    std::atexit(&RemovePrivateUserFolders);
    // Made by whoever first writes there, as the real ones would be.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        setenv(name, (gUserFolders / name).c_str(), 1);
}

void StartPlayerClasses()
{
    StartObjectModelClasses();
}

// Replaced through SetObjectModelStart; a change after StartObjectModel has run has no effect.
void (*gObjectModelStart)() = &StartPlayerClasses;
} // namespace

void StartEngine()
{
    if (gEngineStarted)
        return;
    gEngineStarted = true;
    // Comes before the modules are registered, so code that looks up the user folders from then on
    // finds the private ones.
    UsePrivateUserFolders();
    SetMainThreadId();
    GetMemoryManager().ThreadInitialize(0);
    RegisterEngineModules();
}

std::string MakeManagedDataFolder()
{
    const std::filesystem::path root = MakeProcessTempFolder("velto-managed");
    std::filesystem::create_directories(root / "Metadata");
    return root.string();
}

// The flag is set only on success, so a failed start can be tried again, with the reason left in
// error.
bool StartScripting(std::string& error)
{
    static bool started = false;
    if (started)
        return true;
    const std::string data = MakeManagedDataFolder();
    // Written first, because the runtime is then started on this same folder.
    if (!ambrel::WriteMetadataFile((data + "/Metadata/global-metadata.dat").c_str(), &error))
        return false;
    const char* argv[] = {""};
    if (!InitializeScriptingRuntime(data.c_str(), data.c_str(), 1, argv))
    {
        error = "the scripting runtime did not start";
        return false;
    }
    started = true;
    return true;
}

void SetObjectModelStart(void (*start)())
{
    gObjectModelStart = start;
}

void StartObjectModel()
{
    static bool started = false;
    if (started)
        return;
    // Set before the call, so a start function that calls back here returns at once and does not
    // recurse.
    started = true;
    gObjectModelStart();
}

void InstallMonoManager()
{
    // A manager already in the slot is kept, with its own assembly list.
    if (GetMonoManagerPtr() != nullptr)
        return;
    MonoManager* manager = NewObject<MonoManager>();
    // The names are filled in before PostLoad, and the manager enters the slot only once it is
    // ready.
    manager->GetAssemblyNames() = {"VeltoEngine.dll"};
    manager->PostLoad(kPostLoadFromFile);
    SetManagerSlot(kMonoManagerSlot, manager);
}
} // namespace playworld
