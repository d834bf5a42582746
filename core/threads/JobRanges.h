#pragma once
// Cutting a count of items into ranges for range jobs, and items of several
// sources into blocks of a fixed capacity.
#include <cstdint>

struct JobRange
{
    uint64_t start;
    uint64_t count;
    uint64_t rangeCount; // number of ranges the work was cut into
};

// 1 without workers; else min(2 x workers + 2, ceil(count / minimumPerRange)),
// at most 16; 0 for no items.
uint32_t ComputeJobRangeCount(uint64_t count, uint64_t minimumPerRange);
uint32_t ComputeJobRangeCountForWorkers(uint64_t count, uint64_t minimumPerRange, uint32_t workerCount);
// Fills up to rangeCount ranges of equal size (the last takes the rest) and
// answers how many were used.
uint32_t FillJobRanges(JobRange* ranges, uint64_t count, uint32_t rangeCount);
// `ranges` must hold at least 16 entries.
uint32_t ComputeJobRanges(JobRange* ranges, uint64_t count, uint64_t minimumPerRange);

// The jobs one claim takes from a group of `count` jobs with `remaining` left
// (at least 1): a share of what is left (1 / divisor) that shrinks towards the
// end, so that the threads finish together; but never fewer than
// count / kJobRunFloorDivisor jobs (or all that is left). A long list's tail
// then goes out in a few runs instead of one contended claim per job (each
// claim also decrements the shared pending count and hands the rest back);
// the threads finish at most that floor apart, 1/256 of the group's jobs.
constexpr uint32_t kJobRunFloorDivisor = 256;
inline uint32_t ClaimRunLength(uint32_t remaining, uint32_t count, uint32_t divisor)
{
    uint32_t take = remaining / divisor;
    const uint32_t floor = count / kJobRunFloorDivisor;
    if (take < floor)
        take = floor < remaining ? floor : remaining;
    return take == 0 ? 1 : take;
}

struct JobBlock
{
    uint32_t firstRange; // index into the range list
    uint32_t rangeCount;
};

struct JobBlockRange
{
    uint32_t start; // within its source
    uint32_t count;
};

// blocks: any array of JobBlock with size(), push_back() and operator[]
// (dynamic_array or std::vector).
template <typename BlockArray>
struct JobBlockSplitState
{
    int32_t currentBlock = -1;
    int32_t fill = -1; // -1: the first item opens a block
    BlockArray* blocks = nullptr;
    uint32_t blockCapacity = 0;
    uint32_t sourceIndex = 0;
};

struct JobBlockSplitResult
{
    uint32_t firstRange;
    uint32_t rangeCount;
};

// Distributes itemCount items of the next source over blocks of
// state.blockCapacity items, appending one range (and its source index) per
// block touched.
template <typename BlockArray, typename RangeArray, typename OwnerArray>
JobBlockSplitResult SplitIntoJobBlocks(JobBlockSplitState<BlockArray>& state, uint32_t itemCount, RangeArray& ranges,
                                       OwnerArray& owners)
{
    JobBlockSplitResult result{static_cast<uint32_t>(ranges.size()), 0};
    uint32_t start = 0;
    uint32_t left = itemCount;
    while (left > 0 && state.blockCapacity > 0)
    {
        if (state.fill < 0 || uint32_t(state.fill) >= state.blockCapacity)
        {
            JobBlock block;
            block.firstRange = static_cast<uint32_t>(ranges.size());
            block.rangeCount = 0;
            state.blocks->push_back(block);
            state.currentBlock = static_cast<int32_t>(state.blocks->size()) - 1;
            state.fill = 0;
        }
        const uint32_t room = state.blockCapacity - uint32_t(state.fill);
        const uint32_t n = room < left ? room : left;
        JobBlockRange range;
        range.start = start;
        range.count = n;
        ranges.push_back(range);
        owners.push_back(state.sourceIndex);
        (*state.blocks)[state.currentBlock].rangeCount++;
        state.fill += int32_t(n);
        start += n;
        left -= n;
        result.rangeCount++;
    }
    state.sourceIndex++;
    return result;
}
