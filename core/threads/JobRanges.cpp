/*
 * Decides how many ranges a count of items is cut into, then writes the start and length of each
 * range into the caller's array. ComputeJobRanges chains both steps, using the current job worker
 * count.
 */
#include "core/threads/JobRanges.h"

#include "core/log/Assert.h"
#include "core/threads/JobQueue.h"

uint32_t ComputeJobRangeCountForWorkers(uint64_t count, uint64_t minimumPerRange, uint32_t workerCount)
{
    if (workerCount == 0)
        return 1;
    if (count == 0)
        return 0;
    if (minimumPerRange == 0)
        minimumPerRange = 1;
    uint64_t n = (count + minimumPerRange - 1) / minimumPerRange;
    // With 1000 items, a minimum of 10 and 4 workers, the division gives 100 ranges, the limit is
    // 10, and 10 is the answer.
    const uint64_t limit = 2ull * workerCount + 2;
    if (n > limit)
        n = limit;
    if (n > 16)
        n = 16;
    return static_cast<uint32_t>(n);
}

uint32_t ComputeJobRangeCount(uint64_t count, uint64_t minimumPerRange)
{
    return ComputeJobRangeCountForWorkers(count, minimumPerRange, GetJobWorkerCount());
}

uint32_t FillJobRanges(JobRange* ranges, uint64_t count, uint32_t rangeCount)
{
    if (count == 0 || rangeCount == 0)
        return 0;
    const uint64_t per = (count + rangeCount - 1) / rangeCount;
    // Rounding per up can leave fewer ranges than asked for: 10 items over 6 ranges give per 2 and
    // n 5.
    const uint64_t n = (count + per - 1) / per;
    VELTO_ASSERT(ranges != nullptr && n <= rangeCount);
    for (uint64_t i = 0; i < n; ++i)
    {
        ranges[i].start = i * per;
        ranges[i].count = i + 1 == n ? count - (n - 1) * per : per;
        ranges[i].rangeCount = n;
    }
    return static_cast<uint32_t>(n);
}

uint32_t ComputeJobRanges(JobRange* ranges, uint64_t count, uint64_t minimumPerRange)
{
    const uint32_t rangeCount = ComputeJobRangeCount(count, minimumPerRange);
    // The caller's array holds 16 ranges.
    VELTO_ASSERT(rangeCount <= 16);
    return FillJobRanges(ranges, count, rangeCount);
}
