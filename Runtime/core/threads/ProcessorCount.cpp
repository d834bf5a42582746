/*
 * Asks sysconf for the online processors once; a failed query counts as 1.
 */
#include "Runtime/core/threads/ProcessorCount.h"

#include <unistd.h>

int GetProcessorCount()
{
    static const int count = [] {
        const long n = sysconf(_SC_NPROCESSORS_ONLN);
        return n > 0 ? int(n) : 1;
    }();
    return count;
}
