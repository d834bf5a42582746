#include "tests/support/EngineTestEnvironment.h"

namespace velto::test
{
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
