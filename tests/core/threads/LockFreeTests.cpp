#include <atomic>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/memory/MemoryManager.h"
#include "core/threads/LockFreeQueue.h"
#include "core/threads/LockFreeStack.h"
#include "tests/core/threads/TestHelpers.h"

namespace
{
struct Item
{
    Item* next;
    int value;
    std::atomic<int> holders{0};
};

// The queue frees the node it keeps as its dummy, so nodes come from the
// same label as its own.
LockFreeQueueNode* NewQueueNode()
{
    void* block = AllocateWithLabel(sizeof(LockFreeQueueNode), kMemThread, 0, 16, "", __LINE__);
    return new (block) LockFreeQueueNode{nullptr, {nullptr, nullptr, nullptr}};
}
}

TEST(LockFreeStack, PushPopInLastInFirstOutOrder)
{
    LockFreeStack stack;
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.Pop(), nullptr);
    EXPECT_EQ(stack.PopAll(), nullptr);
    Item a{nullptr, 1}, b{nullptr, 2}, c{nullptr, 3}, d{nullptr, 4};
    stack.Push(&a);
    stack.Push(&b);
    EXPECT_FALSE(stack.IsEmpty());
    EXPECT_EQ(stack.Pop(), &b);
    // A pre-linked chain goes on top in one piece.
    SetNodeNext(&c, &d);
    stack.PushList(&c, &d);
    EXPECT_EQ(stack.Pop(), &c);
    Item* all = static_cast<Item*>(stack.PopAll());
    EXPECT_TRUE(stack.IsEmpty());
    ASSERT_EQ(all, &d);
    EXPECT_EQ(GetNodeNext(all), static_cast<void*>(&a));
    EXPECT_EQ(GetNodeNext(&a), nullptr);
}

TEST(LockFreeQueue, DequeueAnswersANodeCarryingTheOldestPayload)
{
    LockFreeQueue queue;
    EXPECT_EQ(queue.Dequeue(), nullptr);
    LockFreeQueueNode* nodes[4];
    for (int i = 0; i < 4; ++i)
    {
        nodes[i] = NewQueueNode();
        for (int w = 0; w < 3; ++w)
            SetQueuePayload(nodes[i], w, reinterpret_cast<void*>(intptr_t(i * 10 + w + 1)));
    }
    queue.Enqueue(nodes[0]);
    // A chain of two in one operation.
    AtomicStorePointer(&nodes[1]->next, nodes[2]);
    queue.EnqueueList(nodes[1], nodes[2]);
    queue.Enqueue(nodes[3]);
    std::vector<LockFreeQueueNode*> answered;
    for (int i = 0; i < 4; ++i)
    {
        LockFreeQueueNode* node = queue.Dequeue();
        ASSERT_NE(node, nullptr);
        for (int w = 0; w < 3; ++w)
            EXPECT_EQ(GetQueuePayload(node, w), reinterpret_cast<void*>(intptr_t(i * 10 + w + 1)));
        answered.push_back(node);
    }
    EXPECT_EQ(queue.Dequeue(), nullptr);
    // The first answer is the stub, then each element's predecessor.
    EXPECT_EQ(answered[1], nodes[0]);
    EXPECT_EQ(answered[2], nodes[1]);
    EXPECT_EQ(answered[3], nodes[2]);
    // nodes[3] stays inside as the new dummy; the answered ones are ours.
    for (LockFreeQueueNode* node : answered)
        FreeWithLabel(node, kMemThread);
}

// Few nodes cycled by many threads: a node popped, pushed back and popped
// again between another thread's read and swap is exactly the reuse the
// generation counter must catch. A lost or doubled node shows up as a
// wrong count or as two holders at once.
TEST(LockFreeStack, StressManyThreadsReusingFewNodes)
{
    LockFreeStack stack;
    constexpr int kNodes = 6;
    Item items[kNodes];
    for (int i = 0; i < kNodes; ++i)
    {
        items[i].value = i;
        stack.Push(&items[i]);
    }
    std::atomic<bool> failed{false};
    std::atomic<long> operations{0};
    threads_test::Deadline deadline(1.0);
    auto worker = [&](int id) {
        long local = 0;
        while (!deadline.Passed())
        {
            if (id == 0 && (local & 63) == 0)
            {
                // Take everything and give it back as one chain.
                Item* first = static_cast<Item*>(stack.PopAll());
                if (first)
                {
                    Item* last = first;
                    while (Item* next = reinterpret_cast<Item*>(GetNodeNext(last)))
                        last = next;
                    stack.PushList(first, last);
                }
            }
            Item* item = static_cast<Item*>(stack.Pop());
            if (item)
            {
                if (item->holders.fetch_add(1) != 0)
                    failed = true;
                item->holders.fetch_sub(1);
                stack.Push(item);
            }
            ++local;
        }
        operations += local;
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back(worker, i);
    for (std::thread& t : threads)
        t.join();
    EXPECT_FALSE(failed);
    int count = 0;
    bool seen[kNodes] = {};
    while (Item* item = static_cast<Item*>(stack.Pop()))
    {
        EXPECT_FALSE(seen[item->value]);
        seen[item->value] = true;
        ++count;
    }
    EXPECT_EQ(count, kNodes);
    EXPECT_GT(operations.load(), 1000);
}

// Producers enqueue (producer, sequence) payloads, consumers dequeue them and
// hand the answered nodes back, so nodes are reused while late readers may
// still look at them. Every value arrives exactly once and each producer's
// values in order.
//
// Each producer has its own pool, refilled with one node per value of its own
// that was consumed: with one shared pool a producer that keeps losing the
// race for returned nodes (the usual outcome on an overloaded machine) ends
// up with none, and the run degrades to a single producer. The run lasts at
// least the deadline and until each producer has sent kMinimumValues, so the
// amount of traffic does not depend on how much processor time the threads
// were given.
TEST(LockFreeQueue, StressProducersAndConsumersWithNodeReuse)
{
    constexpr int kProducers = 2;
    constexpr int kConsumers = 2;
    constexpr int kNodesPerProducer = 32;
    constexpr long kMinimumValues = 2000;
    LockFreeQueue queue;
    std::mutex poolMutex[kProducers];
    std::vector<LockFreeQueueNode*> pool[kProducers];
    for (int p = 0; p < kProducers; ++p)
        for (int i = 0; i < kNodesPerProducer; ++i)
            pool[p].push_back(NewQueueNode());
    std::atomic<long> produced[kProducers] = {};
    std::atomic<bool> producing{true};
    std::atomic<bool> failed{false};
    std::vector<std::vector<long>> consumed(kConsumers * kProducers);

    threads_test::Deadline deadline(1.0);
    // Only reached when nodes stop coming back.
    threads_test::Deadline giveUp(30.0);
    auto producer = [&](int id) {
        long sequence = 0;
        while ((!deadline.Passed() || sequence < kMinimumValues) && !failed && !giveUp.Passed())
        {
            LockFreeQueueNode* node = nullptr;
            {
                std::lock_guard<std::mutex> lock(poolMutex[id]);
                if (!pool[id].empty())
                {
                    node = pool[id].back();
                    pool[id].pop_back();
                }
            }
            if (!node)
            {
                std::this_thread::yield();
                continue;
            }
            SetQueuePayload(node, 0, reinterpret_cast<void*>(intptr_t(id)));
            SetQueuePayload(node, 1, reinterpret_cast<void*>(intptr_t(sequence)));
            SetQueuePayload(node, 2, reinterpret_cast<void*>(intptr_t(~sequence)));
            queue.Enqueue(node);
            ++sequence;
        }
        produced[id] = sequence;
    };
    auto consumer = [&](int id) {
        for (;;)
        {
            LockFreeQueueNode* node = queue.Dequeue();
            if (!node)
            {
                if (!producing)
                {
                    node = queue.Dequeue();
                    if (!node)
                        return;
                }
                else
                {
                    std::this_thread::yield();
                    continue;
                }
            }
            const intptr_t producerId = reinterpret_cast<intptr_t>(GetQueuePayload(node, 0));
            const intptr_t sequence = reinterpret_cast<intptr_t>(GetQueuePayload(node, 1));
            if (reinterpret_cast<intptr_t>(GetQueuePayload(node, 2)) != ~sequence || producerId < 0 ||
                producerId >= kProducers)
            {
                failed = true;
                return;
            }
            consumed[id * kProducers + producerId].push_back(sequence);
            // The answered node is another one than the producer sent; it
            // replaces it in that producer's pool.
            std::lock_guard<std::mutex> lock(poolMutex[producerId]);
            pool[producerId].push_back(node);
        }
    };
    std::vector<std::thread> producers, consumers;
    for (int i = 0; i < kProducers; ++i)
        producers.emplace_back(producer, i);
    for (int i = 0; i < kConsumers; ++i)
        consumers.emplace_back(consumer, i);
    for (std::thread& t : producers)
        t.join();
    producing = false;
    for (std::thread& t : consumers)
        t.join();
    // All nodes but the queue's dummy are back in the pools.
    size_t pooled = 0;
    for (int p = 0; p < kProducers; ++p)
    {
        pooled += pool[p].size();
        for (LockFreeQueueNode* node : pool[p])
            FreeWithLabel(node, kMemThread);
    }
    EXPECT_EQ(pooled, size_t(kProducers * kNodesPerProducer));
    ASSERT_FALSE(failed);

    for (int p = 0; p < kProducers; ++p)
    {
        std::vector<char> seen(size_t(produced[p].load()), 0);
        for (int c = 0; c < kConsumers; ++c)
        {
            const std::vector<long>& got = consumed[c * kProducers + p];
            for (size_t i = 0; i < got.size(); ++i)
            {
                ASSERT_LT(got[i], produced[p].load());
                EXPECT_EQ(seen[size_t(got[i])], 0) << "value delivered twice";
                seen[size_t(got[i])] = 1;
                if (i > 0)
                {
                    EXPECT_LT(got[i - 1], got[i]) << "out of order";
                }
            }
        }
        for (char s : seen)
            ASSERT_EQ(s, 1) << "value lost";
        EXPECT_GE(produced[p].load(), kMinimumValues) << "producer " << p << " starved";
    }
}
