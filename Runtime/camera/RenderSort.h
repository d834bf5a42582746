#pragma once
// The render loops' sort: an introsort that hands large partitions to up to
// four job workers. Every job waits for the jobs it started before it ends,
// so the join only waits for the jobs the calling thread started and the sort
// data is never freed under a running partition. Included by the render-loop
// .cpp files and the tests only.
#include "core/threads/JobQueue.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdint>
#include <utility>

enum : int
{
    kRenderSortMaxJobs = 4,
    kRenderSortInsertionLimit = 31,
    kRenderSortMinJobElements = 32,
    // Shorter lists are sorted on the calling thread without jobs: it waits
    // for the sort at once, and sorting them takes about as long as waking
    // the sleeping workers.
    kRenderSortMinParallelElements = 4096,
};

// Whether ParallelRenderSort of n elements hands partitions to jobs.
inline bool RenderSortUsesJobs(size_t n)
{
    return n >= size_t(kRenderSortMinParallelElements) && GetJobWorkerCount() > 0;
}

// clamp(floor(log2(n)) - 5, 0, 4).
inline int RenderSortMaxJobCount(size_t n)
{
    if (n < 64)
        return 0;
    int log = 0;
    while ((size_t(1) << (log + 1)) <= n)
        ++log;
    return std::min(std::max(log - 5, 0), int(kRenderSortMaxJobs));
}

template <typename T, typename Less> struct RenderSortJobData
{
    struct Slot
    {
        RenderSortJobData* owner = nullptr;
        T* first = nullptr;
        T* last = nullptr;
        JobSyncPoint fence;
    };

    explicit RenderSortJobData(Less l) : less(l) {}

    Slot slots[kRenderSortMaxJobs];
    std::atomic<int> slotCounter{-1};
    int maxJobs = 0;
    std::atomic<int> jobsStarted{0};
    // Slots the calling thread's own sort started; the join waits for these.
    int rootChildren[kRenderSortMaxJobs] = {};
    int rootChildCount = 0;
    Less less;
};

namespace render_sort_detail
{
template <typename T, typename Less> void InsertionSort(T* first, T* last, Less& less)
{
    for (T* i = first + 1; i < last; ++i)
    {
        T v = std::move(*i);
        T* j = i;
        while (j > first && less(v, *(j - 1)))
        {
            *j = std::move(*(j - 1));
            --j;
        }
        *j = std::move(v);
    }
}

template <typename T, typename Less> T* Median3(T* a, T* b, T* c, Less& less)
{
    if (less(*a, *b))
        return less(*b, *c) ? b : (less(*a, *c) ? c : a);
    return less(*a, *c) ? a : (less(*b, *c) ? c : b);
}

template <typename T, typename Less>
void SortRange(RenderSortJobData<T, Less>& data, T* first, T* last, size_t budget, int* children, int& childCount);

template <typename T, typename Less> void SlotJob(void* userData)
{
    auto* slot = static_cast<typename RenderSortJobData<T, Less>::Slot*>(userData);
    int children[kRenderSortMaxJobs];
    int childCount = 0;
    SortRange(*slot->owner, slot->first, slot->last, size_t(slot->last - slot->first), children, childCount);
    // Finish only once every partition this job handed off is sorted.
    for (int i = 0; i < childCount; ++i)
        WaitForJobSyncPoint(slot->owner->slots[children[i]].fence);
}

template <typename T, typename Less>
void HandOff(RenderSortJobData<T, Less>& data, T* first, T* last, int* children, int& childCount)
{
    const size_t n = size_t(last - first);
    if (n >= size_t(kRenderSortMinJobElements) && data.maxJobs > 0)
    {
        const int s = data.slotCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
        if (s < data.maxJobs)
        {
            auto& slot = data.slots[s];
            slot.owner = &data;
            slot.first = first;
            slot.last = last;
            children[childCount++] = s;
            data.jobsStarted.fetch_add(1, std::memory_order_relaxed);
            SubmitJob(slot.fence, &SlotJob<T, Less>, &slot);
            return;
        }
        data.slotCounter.store(data.maxJobs, std::memory_order_seq_cst);
    }
    int none[kRenderSortMaxJobs];
    int noneCount = 0;
    SortRange(data, first, last, n, none, noneCount);
    for (int i = 0; i < noneCount; ++i)
        WaitForJobSyncPoint(data.slots[none[i]].fence);
}

template <typename T, typename Less>
void SortRange(RenderSortJobData<T, Less>& data, T* first, T* last, size_t budget, int* children, int& childCount)
{
    Less& less = data.less;
    while (last - first > kRenderSortInsertionLimit)
    {
        if (budget == 0)
        {
            std::make_heap(first, last, less);
            std::sort_heap(first, last, less);
            return;
        }
        const ptrdiff_t n = last - first;
        T* mid = first + n / 2;
        T* pivot;
        if (n > 64)
        {
            const ptrdiff_t e = n / 8;
            T* m1 = Median3(first, first + e, first + 2 * e, less);
            T* m2 = Median3(mid - e, mid, mid + e, less);
            T* m3 = Median3(last - 1 - 2 * e, last - 1 - e, last - 1, less);
            pivot = Median3(m1, m2, m3, less);
        }
        else
            pivot = Median3(first, mid, last - 1, less);
        std::iter_swap(pivot, last - 1);
        T* store = first;
        for (T* i = first; i < last - 1; ++i)
            if (less(*i, *(last - 1)))
                std::iter_swap(i, store++);
        std::iter_swap(store, last - 1);
        budget = budget / 4 + budget / 2;
        // The smaller part goes elsewhere; the loop keeps the larger one.
        if (store - first < last - (store + 1))
        {
            HandOff(data, first, store, children, childCount);
            first = store + 1;
        }
        else
        {
            HandOff(data, store + 1, last, children, childCount);
            last = store;
        }
    }
    if (last - first > 1)
        InsertionSort(first, last, less);
}

template <typename T, typename Less> void JoinJob(void* userData)
{
    auto* data = static_cast<RenderSortJobData<T, Less>*>(userData);
    for (int i = 0; i < data->rootChildCount; ++i)
        WaitForJobSyncPoint(data->slots[data->rootChildren[i]].fence);
    delete data;
}
} // namespace render_sort_detail

// Sorts [first, last) and, for an unsorted list long enough for jobs,
// submits into `join` the job that waits for the partitions and frees the
// sort data; wait on `join` before reading.
template <typename T, typename Less> void ParallelRenderSort(JobSyncPoint& join, T* first, T* last, Less less)
{
    const size_t n = size_t(last - first);
    // Lists often come in their order already (sprites of one depth and
    // material stay in the order they were gathered): one pass sees that.
    if (std::is_sorted(first, last, less))
        return;
    if (!RenderSortUsesJobs(n))
    {
        // Sorted before the return; the join is left as it was.
        RenderSortJobData<T, Less> local(less);
        render_sort_detail::SortRange(local, first, last, n, local.rootChildren, local.rootChildCount);
        return;
    }
    auto* data = new RenderSortJobData<T, Less>(less);
    data->maxJobs = RenderSortMaxJobCount(n);
    render_sort_detail::SortRange(*data, first, last, n, data->rootChildren, data->rootChildCount);
    SubmitJob(join, &render_sort_detail::JoinJob<T, Less>, data);
}

// LOD fades in one render state: same sign class, and for non-negative
// fades the same sixteenth; negative fades must match within 1e-6.
inline bool SameLodFadeState(float a, float b)
{
    const int ca = a < 0.0f ? -1 : (a > 0.0f ? 1 : 0);
    const int cb = b < 0.0f ? -1 : (b > 0.0f ? 1 : 0);
    if (ca != cb)
        return false;
    if (ca < 0)
        return std::abs(a - b) <= 1e-6f;
    return int(a * 16.0f) == int(b * 16.0f);
}
