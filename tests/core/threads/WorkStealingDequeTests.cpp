/*
 * Exercises a deque whose owner thread pushes and pops at the newest end while other threads steal
 * from the oldest. Items are addresses of Tokens that outlive their time in the deque, and a null
 * result means nothing was obtained. The single-threaded tests pin the order, the dropping of
 * stale items and the growth. The stress test then sets three thieves against the owner and counts
 * takes per token to find lost or doubled items.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/threads/WorkStealingDeque.h"
#include "tests/core/threads/TestHelpers.h"

namespace
{
struct Token
{
    // Atomic because, if an item were handed out twice, two threads could add to it at once.
    std::atomic<int> taken{0};
    bool stale = false;
};

void* AsItem(Token& t)
{
    return &t;
}

// Filter given to the deque: true keeps the item, false lets a full buffer discard it.
bool KeepFresh(void* item)
{
    return !static_cast<Token*>(item)->stale;
}
}

TEST(WorkStealingDeque, OwnerPopsNewestThievesStealOldest)
{
    WorkStealingDeque deque(16);
    EXPECT_TRUE(deque.IsEmpty());
    EXPECT_EQ(deque.Pop(), nullptr);
    EXPECT_EQ(deque.Steal(), nullptr);
    Token t[3];
    for (Token& token : t)
        deque.Push(AsItem(token));
    EXPECT_EQ(deque.Size(), 3);
    EXPECT_EQ(deque.Steal(), AsItem(t[0]));
    EXPECT_EQ(deque.Pop(), AsItem(t[2]));
    EXPECT_EQ(deque.Pop(), AsItem(t[1]));
    EXPECT_EQ(deque.Pop(), nullptr);
    EXPECT_TRUE(deque.IsEmpty());
}

TEST(WorkStealingDeque, AFullBufferDropsWhatIsNoLongerWantedElseGrows)
{
    std::vector<Token> tokens(64);
    WorkStealingDeque deque(16, &KeepFresh);
    for (int i = 0; i < 16; ++i)
    {
        // Even indices are stale, so 1, 3, ... 15 survive: eight items, and nine with the push
        // that triggers the compaction.
        tokens[i].stale = i % 2 == 0;
        deque.Push(AsItem(tokens[i]));
    }
    // Half of them are stale: compacting makes room without growing.
    deque.Push(AsItem(tokens[16]));
    EXPECT_EQ(deque.GetCapacity(), 16u);
    EXPECT_EQ(deque.Size(), 9);
    // The kept ones keep their order: oldest first for a thief.
    EXPECT_EQ(deque.Steal(), AsItem(tokens[1]));
    EXPECT_EQ(deque.Steal(), AsItem(tokens[3]));
    // Nothing stale: the buffer doubles and keeps every item.
    for (int i = 17; i < 40; ++i)
        deque.Push(AsItem(tokens[i]));
    EXPECT_GT(deque.GetCapacity(), 16u);
    int count = 0;
    void* last = nullptr;
    while (void* item = deque.Pop())
    {
        last = item;
        ++count;
    }
    // Two of the nine were stolen, leaving 5, 7, 9, 11, 13, 15 and 16; indices 17 to 39 add 23
    // more. Pop runs from newest to oldest, so token 5 comes out last.
    EXPECT_EQ(count, 7 + 23);
    EXPECT_EQ(last, AsItem(tokens[5]));
}

TEST(WorkStealingDequeStress, EveryItemIsTakenOnceByTheOwnerOrAThief)
{
    // A small buffer so that it grows while thieves read it.
    constexpr int kItems = 200000;
    std::vector<Token> tokens(kItems);
    WorkStealingDeque deque(16);
    std::atomic<bool> done{false};
    std::atomic<int> stolen{0};
    auto thief = [&] {
        while (!done.load())
        {
            if (void* item = deque.Steal())
            {
                static_cast<Token*>(item)->taken++;
                stolen++;
            }
        }
        // No push can follow once done is set, so this picks up whatever is left and stops at the
        // first null.
        while (void* item = deque.Steal())
        {
            static_cast<Token*>(item)->taken++;
            stolen++;
        }
    };
    std::thread thieves[3] = {std::thread(thief), std::thread(thief), std::thread(thief)};
    // A plain int is enough, since the owner thread alone touches it.
    int popped = 0;
    for (int i = 0; i < kItems; ++i)
    {
        deque.Push(AsItem(tokens[i]));
        // Pop about a third back, often racing a thief for the last item.
        if (i % 3 == 0)
            if (void* item = deque.Pop())
            {
                static_cast<Token*>(item)->taken++;
                ++popped;
            }
    }
    while (void* item = deque.Pop())
    {
        static_cast<Token*>(item)->taken++;
        ++popped;
    }
    // Set after the last push; the thieves spin until they see it, so it must come before the
    // joins.
    done = true;
    for (std::thread& t : thieves)
        t.join();
    int wrong = 0;
    for (Token& t : tokens)
        wrong += t.taken.load() != 1;
    // The per-token check is needed besides the total below, where one lost item and one taken
    // twice would cancel out.
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(popped + stolen.load(), kItems);
}
