#pragma once
// The managed runtime for the fuzz targets that run managed code: the engine's
// modules registered (so the engine API's classes are in the registry before
// it is first asked), its metadata written into a temporary folder of the
// target's own, the runtime started once per process.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/player/EngineRegistration.h"

#include <filesystem>
#include <string>

namespace managedfuzz
{
// False when the runtime could not start; later calls answer the first one.
inline bool StartManagedRuntime(const char* folderName)
{
    static const bool started = [folderName]
    {
        RegisterEngineModules();
        const std::filesystem::path data = std::filesystem::temp_directory_path() / folderName;
        std::filesystem::create_directories(data / "Metadata");
        std::string error;
        if (!ambrel::WriteMetadataFile((data / "Metadata" / "global-metadata.dat").c_str(), &error))
            return false;
        const char* argv[] = {""};
        return InitializeScriptingRuntime(data.c_str(), data.c_str(), 1, argv);
    }();
    return started;
}
} // namespace managedfuzz
