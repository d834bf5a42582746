// The loaded-object queue: chunk growth, ring reuse, the integration budget
// and the busy integration mutex, and one producer against one consumer
// (run under the thread sanitizer as well).
#include "Runtime/player/LoadedObjectQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// Replaces the manager that integrates loaded objects: busy decides whether the lock attempt
// succeeds, with nothing really locked, and IDs handed over are appended in order. integrated is a
// plain vector, so only the thread that calls IntegrateWithinBudget may touch it while a test
// runs.
class RecordingIntegrator : public ThreadedObjectIntegrator
{
public:
    bool TryLockIntegration() override { return !busy.load(); }
    void IntegrateThreadedObject(InstanceID id) override { integrated.push_back(id); }
    std::atomic<bool> busy{false};
    std::vector<InstanceID> integrated;
};
} // namespace

TEST(LoadedObjectQueue, ChunksDoubleTheCapacityAndFullChunksAreNeverCopied)
{
    LoadedObjectQueue queue;
    EXPECT_EQ(queue.GetCapacity(), 4096);
    EXPECT_EQ(queue.GetChunkCount(), 1);
    // An ID takes 4 bytes, so the 4096-byte first chunk has 1024 slots. These 1023 pushes leave
    // one slot free, and the push of 2048 takes it.
    for (int i = 0; i < 1023; ++i)
        ASSERT_TRUE(queue.Push(2 * i + 2));
    EXPECT_EQ(queue.GetChunkCount(), 1);
    ASSERT_TRUE(queue.Push(2048));
    EXPECT_EQ(queue.GetChunkCount(), 2) << "a full tail appends the next chunk";
    EXPECT_EQ(queue.GetCapacity(), 8192);
    // A new chunk is as large as the total before it: 4096 + 4096 = 8192, then 8192 + 8192 =
    // 16384. These 1024 IDs fill the second chunk, which appends the third.
    for (int i = 0; i < 1024; ++i)
        ASSERT_TRUE(queue.Push(10000 + 2 * i));
    EXPECT_EQ(queue.GetChunkCount(), 3);
    EXPECT_EQ(queue.GetCapacity(), 16384);
    EXPECT_EQ(queue.GetQueuedBytes(), 2048 * 4);

    // Reading the first chunk through frees it; the tail stays.
    InstanceID id = 0;
    for (int i = 0; i < 1024; ++i)
    {
        ASSERT_TRUE(queue.TryPop(id));
        ASSERT_EQ(id, 2 * i + 2);
    }
    EXPECT_EQ(queue.GetChunkCount(), 2);
    EXPECT_EQ(queue.GetCapacity(), 12288);
}

TEST(LoadedObjectQueue, SpaceReadFromTheTailChunkIsWrittenAgainBeforeANewChunk)
{
    LoadedObjectQueue queue;
    std::vector<InstanceID> expected;
    for (int i = 0; i < 1000; ++i)
    {
        queue.Push(i + 1);
        expected.push_back(i + 1);
    }
    InstanceID id = 0;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(queue.TryPop(id));
    expected.erase(expected.begin(), expected.begin() + 10);
    // 1000 pushed, 10 popped and 33 pushed leaves 1023 queued, one short of a full chunk, although
    // 1033 IDs have been written in all.
    for (int i = 0; i < 33; ++i)
    {
        queue.Push(5000 + i);
        expected.push_back(5000 + i);
    }
    EXPECT_EQ(queue.GetChunkCount(), 1) << "the pushes wrapped into the read space";
    queue.Push(9999);
    expected.push_back(9999);
    EXPECT_EQ(queue.GetChunkCount(), 2);
    std::vector<InstanceID> popped;
    while (queue.TryPop(id))
        popped.push_back(id);
    EXPECT_EQ(popped, expected);
    EXPECT_EQ(queue.GetQueuedBytes(), 0);
}

TEST(LoadedObjectQueue, IntegrationHonoursTheBudgetAndABusyManager)
{
    LoadedObjectQueue queue;
    RecordingIntegrator integrator;
    EXPECT_TRUE(queue.IntegrateWithinBudget(0, integrator)) << "nothing queued";
    for (int i = 1; i <= 5; ++i)
        queue.Push(i * 2);
    // With IDs waiting the result is false, whereas the empty queue above gave true for the same
    // budget.
    EXPECT_FALSE(queue.IntegrateWithinBudget(0, integrator));
    EXPECT_FALSE(queue.IntegrateWithinBudget(-3, integrator));
    EXPECT_TRUE(integrator.integrated.empty()) << "a budget of 0 or less pops nothing";

    integrator.busy = true;
    EXPECT_FALSE(queue.IntegrateWithinBudget(100, integrator));
    EXPECT_TRUE(integrator.integrated.empty()) << "a busy integration mutex gives up the step";
    // Five IDs of 4 bytes are still queued, so giving up the step loses nothing.
    EXPECT_EQ(queue.GetQueuedBytes(), 20);

    integrator.busy = false;
    EXPECT_TRUE(queue.IntegrateWithinBudget(100, integrator));
    EXPECT_EQ(integrator.integrated, (std::vector<InstanceID>{2, 4, 6, 8, 10}));
}

TEST(LoadedObjectQueue, AByteLimitRefusesPushesBeyondIt)
{
    LoadedObjectQueue queue;
    queue.SetMaximumBytes(8);
    EXPECT_TRUE(queue.Push(1));
    EXPECT_TRUE(queue.Push(2));
    // A third ID would make 12 bytes. It is refused and the two already queued stay.
    EXPECT_FALSE(queue.Push(3));
    EXPECT_EQ(queue.GetQueuedBytes(), 8);
}

TEST(LoadedObjectQueue, OneProducerAndOneConsumerSeeEveryIDInOrder)
{
    constexpr int kCount = 200000;
    LoadedObjectQueue queue;
    RecordingIntegrator integrator;
    integrator.integrated.reserve(kCount);
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int i = 1; i <= kCount; ++i)
            queue.Push(i);
        done.store(true);
    });
    // The consumer frees chunks it has read while the producer writes the tail.
    for (;;)
    {
        // done is read before the queue is drained. If it were read after the empty check, the
        // producer could push its last IDs in between, and the loop would end with them still
        // queued.
        const bool finished = done.load();
        queue.IntegrateWithinBudget(1, integrator);
        if (finished && queue.GetQueuedBytes() == 0)
            break;
    }
    producer.join();
    // The producer ignores the results of Push, so a refused push would show up in this count.
    ASSERT_EQ(integrator.integrated.size(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(integrator.integrated[static_cast<size_t>(i)], i + 1);
    EXPECT_EQ(queue.GetChunkCount(), 1) << "every chunk read through was freed";
}
