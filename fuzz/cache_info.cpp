// Both "__info" parsers of the disk cache on any text: the entry file's name
// list is never longer than the lines present (a negative or huge count sizes
// nothing), and neither parser fails loudly.
#include "core/files/FileSystem.h"
#include "core/files/FileUtilities.h"
#include "core/files/MemoryFileSystem.h"
#include "Runtime/online/CachingManager.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MemoryFileSystem* memory = GetFileSystem().MountMemoryFileSystem();
    (void)memory;
    WriteBytesToFile(data, size, "mem:/fuzz/__info");
    int64_t time = 0, expiration = 0, oldest = 0;
    std::vector<EngineString> names;
    const bool valid = Cache::ReadEntryInfo("mem:/fuzz", &time, &names);
    const size_t lines = static_cast<size_t>(std::count(data, data + size, '\n')) + 1;
    if (names.size() > lines)
        std::abort();
    if (valid && names.size() + 3 > lines)
        std::abort();
    Cache::ReadEntryInfo("mem:/fuzz", &time, nullptr);
    Cache::ReadCacheInfo("mem:/fuzz", &expiration, &oldest);
    return 0;
}
