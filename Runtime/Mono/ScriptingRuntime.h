#pragma once
// Starting and stopping the managed runtime, and attaching threads other than
// the main thread to it.
#include "core/base/CurrentThread.h"
#include "core/memory/EngineString.h"
#include "Runtime/objects/ScriptingTypes.h"

#include <cstdint>
#include <vector>

// Registers every internal call, then starts the runtime on the folders
// (metadata in "Metadata/global-metadata.dat" of the data folder). False when
// the runtime does not start (missing or mismatched metadata): the shell
// treats it as fatal.
bool InitializeScriptingRuntime(const char* configFolder, const char* dataFolder, int argc, const char* argv[]);
void ShutdownScriptingRuntime();
bool IsScriptingRuntimeInitialized();

// The first half of the scripting manager's load step: the image list takes
// the size of the name list; each non-empty name is opened into the entry of
// the same index (null when it cannot be opened; an empty name leaves its
// entry as it was); then the managed unhandled-exception catcher is
// registered (a missing catcher is skipped, its exception logged). The image
// list must be the one installed with SetScriptingManagerTables.
void LoadScriptingAssemblies(const std::vector<EngineString>& assemblyNames, std::vector<ScriptingImagePtr>& images);

struct ScriptingThreadAttachEntry
{
    ThreadId thread;              // 0: free
    ScriptingThreadPtr runtimeThread;
    int32_t count;                // nesting depth of the thread's attaches
};

enum
{
    kScriptingThreadAttachEntries = 4
};

// For threads other than the main thread, around their managed calls. Null
// when all entries belong to other threads (the thread is then not attached).
ScriptingThreadAttachEntry* AttachCurrentThreadToScripting(ScriptingDomainPtr domain);
// False when the calling thread holds no entry.
bool DetachCurrentThreadFromScripting();
