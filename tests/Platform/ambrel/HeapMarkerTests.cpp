// The collector's parallel markers follow the processors the process may run
// on, not the machine's count: a process pinned to two cores marks with two
// threads (one of them the collecting thread), whatever the machine has.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/ambrel/Ambrel.h"

namespace
{
constexpr const char* kChildVariable = "VELTO_MARKER_TEST_CHILD";

int CountMarkerThreads()
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("GC-marker", 0) == 0)
            ++count;
    }
    return count;
}
} // namespace

// Runs only in the process the test below starts, pinned before it began.
TEST(HeapMarkers, DISABLED_ChildProcessMarksWithItsAllowedProcessors)
{
    const char* expected = std::getenv(kChildVariable);
    if (expected == nullptr)
        GTEST_SKIP() << "run by FollowTheAffinityMaskOfTheProcess";
    ambrel::CollectGarbage();
    EXPECT_EQ(ambrel::GetAllowedProcessorCount(), std::atoi(expected));
    EXPECT_EQ(ambrel::GetParallelMarkerCount(), std::atoi(expected) - 1);
    EXPECT_EQ(CountMarkerThreads(), std::atoi(expected) - 1);
}

TEST(HeapMarkers, FollowTheAffinityMaskOfTheProcess)
{
#if defined(VELTO_SANITIZER_BUILD)
    GTEST_SKIP() << "the sanitizer builds mark with one thread";
#endif
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    if (CPU_COUNT(&allowed) < 3)
        GTEST_SKIP() << "needs three processors to pin a child to two";
    // The collector's own variables would decide instead.
    if (std::getenv("GC_MARKERS") != nullptr || std::getenv("GC_NPROCS") != nullptr)
        GTEST_SKIP() << "GC_MARKERS or GC_NPROCS is set";
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
        {
            CPU_SET(cpu, &two);
            ++taken;
        }
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        sched_setaffinity(0, sizeof(two), &two);
        setenv(kChildVariable, "2", 1);
        execl(self.c_str(), self.c_str(), "--gtest_also_run_disabled_tests",
              "--gtest_filter=HeapMarkers.DISABLED_ChildProcessMarksWithItsAllowedProcessors",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the pinned process failed its check (its output is above)";
}
