// Post-processes arbitrary text as a raw managed stack trace, stripped and
// not, with and without a project folder: the answer is text or an argument
// error, never a crash or a read out of bounds.
#include "Platform/ambrel/Ambrel.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/player/EngineRegistration.h"
#include "managed/engine-api/StackTraceUtility.h"

#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = []
    {
        // The engine API's classes join the registry before it is first asked.
        RegisterEngineModules();
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "velto-fuzz-stacktrace";
        std::filesystem::create_directories(folder / "Metadata");
        std::string error;
        if (!ambrel::WriteMetadataFile((folder / "Metadata" / "global-metadata.dat").c_str(), &error))
            return false;
        const char* argv[] = {""};
        return InitializeScriptingRuntime(folder.c_str(), folder.c_str(), 1, argv);
    }();
    if (!started)
        __builtin_trap();
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* folder : {"AMBRELTOBEIMPLEMENTED", "/p", ""})
    {
        VeltoEngine::StackTraceUtility::SetProjectFolder(ambrel::NewString(folder));
        for (bool strip : {false, true})
            try
            {
                VeltoEngine::StackTraceUtility::PostprocessStacktrace(text, strip);
            }
            catch (const ambrel::ManagedException&)
            {
            }
    }
    return 0;
}
