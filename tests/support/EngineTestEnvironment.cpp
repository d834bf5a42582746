#include "tests/support/EngineTestEnvironment.h"

#include "Runtime/core/base/CurrentThread.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/player/EngineRegistration.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace velto::test
{
namespace
{
bool gEngineInitialized = false;
std::filesystem::path gUserFolders;
pid_t gUserFoldersOwner = 0;

void RemovePrivateUserFolders()
{
    // A forked child that exits leaves its parent's folders alone.
    std::error_code error;
    if (getpid() == gUserFoldersOwner)
        std::filesystem::remove_all(gUserFolders, error);
}

// Settings and saves go to folders of this process's own: a test must never
// read what another test, or the person running them, left in the real ones.
void UsePrivateUserFolders()
{
    std::error_code error;
    gUserFoldersOwner = getpid();
    gUserFolders = std::filesystem::temp_directory_path(error) / ("velto-test-user-" + std::to_string(getpid()));
    std::atexit(&RemovePrivateUserFolders);
    // Made by whoever first writes there, as the real ones would be.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        setenv(name, (gUserFolders / name).c_str(), 1);
}
}

void InitializeEngineForTests()
{
    if (gEngineInitialized)
        return;
    gEngineInitialized = true;
    UsePrivateUserFolders();
    SetMainThreadId();
    GetMemoryManager().ThreadInitialize(0);
    RegisterEngineModules();
}

void ShutdownEngineForTests()
{
    // The memory manager stays up: static objects freed after main returns
    // still find the allocators that made their blocks.
}
} // namespace velto::test

// Out-of-memory tests ask for sizes no system can give and expect null back,
// not a sanitizer abort. The address sanitizer of this toolchain tracks
// dynamic thread-local blocks through its __tls_get_addr hook; when such a
// block (libraries the GL driver loads have them) starts 16 bytes into a
// page, it takes the allocator's chunk header for an old glibc TLS header,
// and the leak check scans a bogus range and crashes. Without the hook those
// blocks are still found, through each thread's TLS vector like any heap block.
#if defined(VELTO_ASAN)
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:intercept_tls_get_addr=0";
}
#endif
#if defined(VELTO_TSAN)
extern "C" const char* __tsan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif
