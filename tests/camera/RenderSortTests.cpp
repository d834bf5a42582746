// The parallel render sort: job allowance, correctness against the standard
// sort, and a stress run where partitions spawn partitions while the join
// waits (the join must never free the data under a running job).
#include "Runtime/camera/RenderSort.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <random>
#include <vector>

namespace
{
struct Record
{
    uint32_t key;
    float distance;
    int index;
};

struct ByKeyThenNearer
{
    bool operator()(const Record& a, const Record& b) const
    {
        if (a.key != b.key)
            return a.key < b.key;
        if (a.distance != b.distance)
            return a.distance > b.distance;
        return a.index < b.index;
    }
};

TEST(RenderSort, JobAllowanceGrowsWithTheListSize)
{
    const std::pair<size_t, int> cases[] = {{0, 0}, {40, 0}, {63, 0}, {64, 1}, {127, 1}, {128, 2},
                                            {256, 3}, {511, 3}, {512, 4}, {600, 4}, {1000000, 4}};
    for (auto [n, jobs] : cases)
        EXPECT_EQ(RenderSortMaxJobCount(n), jobs) << n;
}

TEST(RenderSort, SortsLikeTheStandardSortForEverySize)
{
    std::mt19937 rng(3);
    for (int n : {0, 1, 2, 31, 32, 40, 63, 64, 65, 200, 600, int(kRenderSortMinParallelElements) - 1,
                  int(kRenderSortMinParallelElements), 5000})
    {
        std::vector<Record> v;
        for (int i = 0; i < n; ++i)
            v.push_back({uint32_t(rng() % 7), float(rng() % 100), i});
        std::vector<Record> want = v;
        std::sort(want.begin(), want.end(), ByKeyThenNearer());
        JobSyncPoint join;
        ParallelRenderSort(join, v.data(), v.data() + v.size(), ByKeyThenNearer());
        WaitForJobSyncPoint(join);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(v[size_t(i)].index, want[size_t(i)].index) << "n " << n << " at " << i;
    }
}

// Lists that arrive in order cost one pass of comparisons; one element out
// of place anywhere still gets the full sort.
TEST(RenderSort, ListsInOrderTakeOnePassAndOneMisplacedElementIsSorted)
{
    struct Counting
    {
        int* count;
        bool operator()(const Record& a, const Record& b) const
        {
            ++*count;
            return ByKeyThenNearer()(a, b);
        }
    };
    for (int n : {2, 40, 600, int(kRenderSortMinParallelElements) + 10})
    {
        std::vector<Record> sorted;
        for (int i = 0; i < n; ++i)
            sorted.push_back({uint32_t(i / 7), float(100 - i % 7), i});
        ASSERT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), ByKeyThenNearer()));
        int comparisons = 0;
        std::vector<Record> v = sorted;
        JobSyncPoint join;
        ParallelRenderSort(join, v.data(), v.data() + v.size(), Counting{&comparisons});
        EXPECT_TRUE(join.IsEmpty()) << n;
        EXPECT_LE(comparisons, n - 1) << n;
        // The last element moved to the front, the first to the back, and
        // the last two swapped.
        for (int shape = 0; shape < 3; ++shape)
        {
            v = sorted;
            if (shape == 0)
                std::rotate(v.begin(), v.end() - 1, v.end());
            else if (shape == 1)
                std::rotate(v.begin(), v.begin() + 1, v.end());
            else
                std::swap(v[size_t(n - 2)], v[size_t(n - 1)]);
            JobSyncPoint again;
            ParallelRenderSort(again, v.data(), v.data() + v.size(), ByKeyThenNearer());
            WaitForJobSyncPoint(again);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(v[size_t(i)].index, i) << "n " << n << " shape " << shape;
        }
    }
}

// Many small keys and equal runs make unbalanced partitions, so jobs take
// their slots late, from inside other jobs.
TEST(RenderSort, StressEveryPartitionIsJoined)
{
    const bool ownQueue = GetWorkerJobQueue() == nullptr;
    if (ownQueue)
        CreateWorkerJobQueue();
    ASSERT_GT(GetJobWorkerCount(), 0u);
    std::mt19937 rng(99);
    for (int round = 0; round < 300; ++round)
    {
        const size_t n = size_t(kRenderSortMinParallelElements) + rng() % 4000;
        std::vector<Record> v(n);
        for (size_t i = 0; i < n; ++i)
            v[i] = {uint32_t(rng() % (round % 5 + 2)), float(rng() % 13), int(i)};
        JobSyncPoint join;
        ParallelRenderSort(join, v.data(), v.data() + v.size(), ByKeyThenNearer());
        WaitForJobSyncPoint(join);
        ASSERT_TRUE(std::is_sorted(v.begin(), v.end(), ByKeyThenNearer())) << "round " << round;
    }
    if (ownQueue)
        DestroyWorkerJobQueue();
}

// A short list is sorted by the time the call returns and leaves the join
// empty; a long one is joined through it, with the same order either way.
TEST(RenderSort, ShortListsAreSortedInTheCallAndLongOnesThroughTheJoin)
{
    const bool ownQueue = GetWorkerJobQueue() == nullptr;
    if (ownQueue)
        CreateWorkerJobQueue();
    ASSERT_GT(GetJobWorkerCount(), 0u);
    std::mt19937 rng(5);
    for (size_t n : {size_t(100), size_t(kRenderSortMinParallelElements) - 1, size_t(kRenderSortMinParallelElements),
                     size_t(3 * kRenderSortMinParallelElements)})
    {
        std::vector<Record> v(n);
        for (size_t i = 0; i < n; ++i)
            v[i] = {uint32_t(rng() % 5), float(rng() % 17), int(i)};
        std::vector<Record> want = v;
        std::sort(want.begin(), want.end(), ByKeyThenNearer());
        JobSyncPoint join;
        ParallelRenderSort(join, v.data(), v.data() + v.size(), ByKeyThenNearer());
        const bool jobs = n >= size_t(kRenderSortMinParallelElements);
        EXPECT_EQ(RenderSortUsesJobs(n), jobs) << n;
        EXPECT_EQ(join.IsEmpty(), !jobs) << n;
        WaitForJobSyncPoint(join);
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(v[i].index, want[i].index) << "n " << n << " at " << i;
    }
    if (ownQueue)
        DestroyWorkerJobQueue();
}

TEST(RenderSort, LodFadesShareAStateWithinOneSixteenth)
{
    struct Case
    {
        float a, b;
        bool same;
    };
    const Case cases[] = {{0.50f, 0.53f, true}, {0.50f, 0.57f, false}, {0.0f, 0.01f, false},
                          {-0.5f, -0.5000001f, true}, {-0.5f, -0.51f, false}, {-0.1f, 0.1f, false},
                          {0.0f, 0.0f, true}};
    for (const Case& c : cases)
        EXPECT_EQ(SameLodFadeState(c.a, c.b), c.same) << c.a << " " << c.b;
}
} // namespace
