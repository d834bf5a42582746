#pragma once
// The files a target writes for every input go to a memory file system
// where the machine has one: on a disk, a file rewritten and closed for each
// input is flushed every time, which costs more than most inputs' reading.
// Called before the first temporary path is made.
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fuzz_scratch
{
inline void PreferMemoryTempFolder()
{
    static const bool done = [] {
        if (std::getenv("TMPDIR") == nullptr && access("/dev/shm", W_OK) == 0)
            setenv("TMPDIR", "/dev/shm", 1);
        return true;
    }();
    (void)done;
}
} // namespace fuzz_scratch
