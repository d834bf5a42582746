#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/threads/ProcessorCount.h"

namespace
{
std::vector<int> AllowedCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set))
            cpus.push_back(c);
    return cpus;
}

// Restricts a fresh thread to the first `count` allowed processors and reads
// the count there, so the test's own thread keeps its mask.
int CountOnThreadRestrictedTo(const std::vector<int>& cpus, size_t count)
{
    int seen = -1;
    std::thread worker([&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (size_t i = 0; i < count; ++i)
            CPU_SET(cpus[i], &set);
        if (pthread_setaffinity_np(pthread_self(), sizeof(set), &set) == 0)
            seen = ReadAllowedProcessorCount();
    });
    worker.join();
    return seen;
}
} // namespace

TEST(ProcessorCount, FollowsTheAffinityMaskNotTheMachine)
{
    const std::vector<int> cpus = AllowedCpus();
    ASSERT_FALSE(cpus.empty());
    // The process started with this mask (ctest runs it unrestricted or under
    // taskset); the cached count is that mask's size.
    EXPECT_EQ(GetProcessorCount(), int(cpus.size()));
    EXPECT_EQ(ReadAllowedProcessorCount(), int(cpus.size()));

    for (size_t count : {size_t(1), size_t(2), cpus.size()})
    {
        if (count > cpus.size())
            continue;
        EXPECT_EQ(CountOnThreadRestrictedTo(cpus, count), int(count)) << count << " of " << cpus.size();
    }
    // The cache is not disturbed by another thread's narrower mask.
    EXPECT_EQ(GetProcessorCount(), int(cpus.size()));
}
