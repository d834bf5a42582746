#include "core/threads/ProcessorCount.h"

#include <cerrno>
#include <sched.h>
#include <unistd.h>

int ReadAllowedProcessorCount()
{
    // The mask may be wider than cpu_set_t on very large machines: grow until
    // the kernel accepts the size.
    for (int cpus = CPU_SETSIZE; cpus <= (1 << 16); cpus *= 2)
    {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (set == nullptr)
            break;
        const size_t bytes = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(bytes, set);
        if (sched_getaffinity(0, bytes, set) == 0)
        {
            const int count = CPU_COUNT_S(bytes, set);
            CPU_FREE(set);
            return count > 0 ? count : 1;
        }
        CPU_FREE(set);
        if (errno != EINVAL)
            break;
    }
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? int(n) : 1;
}

int GetProcessorCount()
{
    static const int count = ReadAllowedProcessorCount();
    return count;
}
