#include "Runtime/Mono/ScriptingRuntime.h"

#include <string>

#include "Platform/ambrel/Ambrel.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "core/base/Mutex.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"

namespace
{
// Both made during static initialisation; the mutex goes at process exit.
Mutex gAttachMutex;
ScriptingThreadAttachEntry gAttachTable[kScriptingThreadAttachEntries] = {};

bool SameThread(ThreadId a, ThreadId b)
{
    return a != 0 && pthread_equal(a, b) != 0;
}
}

bool InitializeScriptingRuntime(const char* configFolder, const char* dataFolder, int argc, const char* argv[])
{
    RegisterAllInternalCalls();
    ambrel::SetCommandLineArguments(argc, argv, nullptr);
    ambrel::SetConfigDirectory(configFolder);
    ambrel::SetDataDirectory(dataFolder);
    ambrel::SetInternalCallResolver(&LookupInternalCallTarget);
    std::string error;
    const bool started = ambrel::Initialize("AMBREL Root Domain", "v2.0.50727", &error);
    // The shell prints its own fatal line; this says why.
    VELTO_FAIL_IF_V(!started, "The managed runtime could not start: " + error, false);
    return true;
}

void ShutdownScriptingRuntime()
{
    SetLogPreprocessHook(nullptr);
    // The scene is gone: what its managed objects hold natively (text
    // generators and the like) is given back by their finalizers now, not
    // left to the process's end.
    ambrel::CollectGarbage();
    ambrel::WaitForPendingFinalizers();
    ambrel::Shutdown();
}

bool IsScriptingRuntimeInitialized()
{
    return ambrel::IsInitialized();
}

void LoadScriptingAssemblies(const std::vector<EngineString>& assemblyNames, std::vector<ScriptingImagePtr>& images)
{
    images.resize(assemblyNames.size(), nullptr);
    for (size_t i = 0; i < assemblyNames.size(); ++i)
    {
        if (assemblyNames[i].empty())
            continue;
        images[i] = ScriptingOpenAssembly(GetScriptingDomain(), assemblyNames[i].c_str());
    }
    ScriptingInvocation catcher = ScriptingInvocation::ConstructByName("VeltoEngine.dll", "VeltoEngine",
                                                                      "UnhandledExceptionHandler", "RegisterUECatcher");
    if (catcher.method != nullptr)
        catcher.Invoke();
}

ScriptingThreadAttachEntry* AttachCurrentThreadToScripting(ScriptingDomainPtr domain)
{
    const ThreadId self = CurrentThreadId();
    MutexAutoLock lock(gAttachMutex);
    // The caller's own entry first, in every slot: taking a free slot before
    // it would attach the same thread twice.
    for (ScriptingThreadAttachEntry& e : gAttachTable)
        if (SameThread(e.thread, self))
        {
            ++e.count;
            return &e;
        }
    for (ScriptingThreadAttachEntry& e : gAttachTable)
        if (e.thread == 0)
        {
            e.thread = self;
            e.runtimeThread = ScriptingThreadAttach(domain);
            e.count = 1;
            return &e;
        }
    return nullptr;
}

bool DetachCurrentThreadFromScripting()
{
    const ThreadId self = CurrentThreadId();
    MutexAutoLock lock(gAttachMutex);
    for (ScriptingThreadAttachEntry& e : gAttachTable)
        if (SameThread(e.thread, self))
        {
            if (--e.count == 0)
            {
                ScriptingThreadDetach(e.runtimeThread);
                e.thread = 0;
                e.runtimeThread = nullptr;
            }
            return true;
        }
    return false;
}
