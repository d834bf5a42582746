// The playable graph: ports and their pooled storage, connections with their
// errors, weights, the weighted walk and its topology hash.
#include "Runtime/animation/director/Playable.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using velto::test::ScopedLogCapture;

namespace
{
// Records the prepare calls it gets.
class Recorder : public Playable
{
public:
    int prepared = 0;
    double time = -1;
    void PrepareFrame(const DirectorFrameData&) override { ++prepared; }
    void SetTime(double t) override
    {
        time = t;
        Playable::SetTime(t);
    }
};

std::unique_ptr<Recorder> Node()
{
    return std::make_unique<Recorder>();
}

uint64_t Hash(Playable* root, bool followPlaying = true)
{
    PlayableTraversal t;
    t.followPlaying = followPlaying;
    TraversePlayables(t, nullptr, root, nullptr, 0, 0, 0, 1.0f);
    return t.hash;
}
} // namespace

TEST(Playable, GrowsThroughTheSizeClassesKeepingItsPorts)
{
    auto root = Node();
    EXPECT_EQ(root->GetOutputCount(), 1u);
    EXPECT_EQ(root->GetInputCount(), 0u);
    EXPECT_EQ(root->GetSizeClass(), 0);
    std::vector<std::unique_ptr<Recorder>> inputs;
    // The fourth input moves the node to class 1; class 4 (64 ports) then
    // doubles in place.
    const struct
    {
        uint32_t inputs;
        int32_t sizeClass;
    } steps[] = {{3, 0}, {4, 1}, {8, 2}, {16, 3}, {32, 4}, {64, 4}, {130, 4}};
    for (const auto& step : steps)
    {
        while (root->GetInputCount() < step.inputs)
        {
            inputs.push_back(Node());
            ASSERT_TRUE(ConnectPlayables(inputs.back().get(), root.get(), 0, -1));
            root->SetInputWeight(int32_t(root->GetInputCount() - 1), float(root->GetInputCount()));
        }
        EXPECT_EQ(root->GetSizeClass(), step.sizeClass) << step.inputs;
        for (uint32_t i = 0; i < root->GetInputCount(); ++i)
        {
            ASSERT_EQ(root->GetInput(i), inputs[i].get()) << step.inputs;
            ASSERT_FLOAT_EQ(root->GetInputWeight(int32_t(i)), float(i + 1));
        }
        EXPECT_EQ(root->GetOutputCount(), 1u);
    }
}

TEST(Playable, ConnectionsAreRefusedWithTheirErrorTexts)
{
    auto a = Node(), b = Node(), c = Node();
    ScopedLogCapture log;
    ASSERT_TRUE(ConnectPlayables(a.get(), b.get(), 0, -1));
    // a's output is taken: connecting it to c fails and leaves c untouched.
    EXPECT_FALSE(ConnectPlayables(a.get(), c.get(), 0, -1));
    EXPECT_TRUE(log.Contains("Cannot connect output 0, it is already connected, the tree topology will be invalid. "
                             "Disconnect it first"));
    EXPECT_EQ(c->GetInputCount(), 0u);
    EXPECT_FALSE(ConnectPlayables(a.get(), c.get(), 5, -1));
    EXPECT_TRUE(log.Contains("attempting to explicitely set an output connection to a non-existing port"));
    EXPECT_EQ(c->GetInputCount(), 0u);
    // A port beyond the inputs (or below -1) is refused.
    EXPECT_FALSE(ConnectPlayables(c.get(), b.get(), 0, 3));
    EXPECT_FALSE(ConnectPlayables(c.get(), b.get(), 0, -2));
    EXPECT_EQ(c->GetOutput(0), nullptr);
    // Over the player marker an output connects again.
    auto d = Node();
    ASSERT_TRUE(ConnectPlayables(d.get(), PlayerOutputMarker(), -1, -1));
    EXPECT_EQ(d->GetOutput(0), PlayerOutputMarker());
    EXPECT_TRUE(ConnectPlayables(d.get(), c.get(), 0, -1));
    EXPECT_EQ(d->GetOutput(0), c.get());
}

// A refused output must not leave the target holding an input, and a source
// replaced on a port must no longer claim to feed it.
TEST(Playable, AFailedConnectionLeavesTheGraphAsItWasAndAReplacedSourceIsReleased)
{
    auto a = Node(), b = Node(), c = Node(), target = Node();
    ConnectPlayables(nullptr, target.get(), -1, -1);
    ASSERT_TRUE(ConnectPlayables(a.get(), b.get(), 0, -1));
    EXPECT_FALSE(ConnectPlayables(a.get(), target.get(), 0, 0));
    EXPECT_EQ(target->GetInput(0), nullptr);
    EXPECT_FALSE(ConnectPlayables(a.get(), target.get(), 0, -1));
    EXPECT_EQ(target->GetInputCount(), 1u);

    ASSERT_TRUE(ConnectPlayables(c.get(), target.get(), 0, 0));
    auto d = Node();
    ASSERT_TRUE(ConnectPlayables(d.get(), target.get(), 0, 0));
    EXPECT_EQ(target->GetInput(0), d.get());
    EXPECT_EQ(c->GetOutput(0), nullptr);
    // So c can be connected elsewhere.
    EXPECT_TRUE(ConnectPlayables(c.get(), b.get(), 0, -1));
}

TEST(Playable, DisconnectingEmptiesBothEndsAndReportsABadPort)
{
    auto root = Node(), a = Node(), b = Node();
    ConnectPlayables(a.get(), root.get(), 0, -1);
    ConnectPlayables(b.get(), root.get(), 0, -1);
    root->SetInputWeight(1, 0.25f);
    ScopedLogCapture log;
    DisconnectPlayableInput(root.get(), 3);
    EXPECT_TRUE(log.Contains("Attempt to disconnect invalid input (3)"));
    DisconnectPlayableInput(root.get(), 1);
    EXPECT_EQ(root->GetInput(1), nullptr);
    EXPECT_EQ(b->GetOutput(0), nullptr);
    EXPECT_FLOAT_EQ(root->GetInputWeight(1), 0.25f); // the weight stays
    DisconnectPlayableInput(nullptr, 0);
    // Weights: a negative one is ignored, a port beyond the inputs reads -1.
    root->SetInputWeight(0, -2);
    EXPECT_FLOAT_EQ(root->GetInputWeight(0), 1);
    EXPECT_FLOAT_EQ(root->GetInputWeight(7), -1);
}

TEST(Playable, TheWalkVisitsWeightedAndPlayingInputs)
{
    auto root = Node(), weighted = Node(), silent = Node(), paused = Node(), below = Node();
    ConnectPlayables(weighted.get(), root.get(), 0, -1);
    ConnectPlayables(silent.get(), root.get(), 0, -1);
    ConnectPlayables(paused.get(), root.get(), 0, -1);
    ConnectPlayables(below.get(), silent.get(), 0, -1);
    root->SetInputWeight(1, 0);
    root->SetInputWeight(2, 0);
    paused->SetPlayState(0);
    struct Case
    {
        bool followPlaying;
        int weighted, silent, paused, below;
    } cases[] = {
        // Followed at weight 0, a playing input is walked but not visited,
        // and neither is what lies below it.
        {true, 1, 0, 0, 0},
        {false, 1, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        for (Recorder* r : {root.get(), weighted.get(), silent.get(), paused.get(), below.get()})
            r->prepared = 0;
        DirectorFrameData frame;
        PlayableTraversal t;
        t.visit = &PreparePlayableVisit;
        t.followPlaying = c.followPlaying;
        TraversePlayables(t, &frame, root.get(), nullptr, 0, 0, 0, 1.0f);
        EXPECT_EQ(root->prepared, 1);
        EXPECT_EQ(weighted->prepared, c.weighted);
        EXPECT_EQ(silent->prepared, c.silent);
        EXPECT_EQ(paused->prepared, c.paused);
        EXPECT_EQ(below->prepared, c.below);
        EXPECT_TRUE(t.allWorker);
    }
    // What a zero weight hides, the walk still counts when it follows
    // playing inputs: below's own inputs enter the hash only then.
    auto deeper = Node();
    const uint64_t following = Hash(root.get(), true), weightedOnly = Hash(root.get(), false);
    ConnectPlayables(deeper.get(), below.get(), 0, -1);
    EXPECT_NE(Hash(root.get(), true), following);
    EXPECT_EQ(Hash(root.get(), false), weightedOnly);
}

TEST(Playable, TheTopologyHashFollowsConnectionsNotWeights)
{
    auto root = Node(), a = Node(), b = Node(), c = Node();
    ConnectPlayables(a.get(), root.get(), 0, -1);
    ConnectPlayables(b.get(), a.get(), 0, -1);
    const uint64_t start = Hash(root.get());
    root->SetInputWeight(0, 0.5f);
    EXPECT_EQ(Hash(root.get()), start);
    ConnectPlayables(c.get(), a.get(), 0, -1);
    const uint64_t added = Hash(root.get());
    EXPECT_NE(added, start);
    DisconnectPlayableInput(a.get(), 1);
    const uint64_t emptied = Hash(root.get());
    EXPECT_NE(emptied, added);
    ConnectPlayables(c.get(), a.get(), 0, 1);
    EXPECT_EQ(Hash(root.get()), added);
    // The same input on another port is another topology.
    DisconnectPlayableInput(a.get(), 0);
    DisconnectPlayableInput(a.get(), 1);
    ConnectPlayables(c.get(), a.get(), 0, 0);
    ConnectPlayables(b.get(), a.get(), 0, 1);
    EXPECT_NE(Hash(root.get()), added);
}

TEST(Playable, TimeAndPlayStatePassToEveryInput)
{
    auto root = Node(), a = Node(), b = Node();
    ConnectPlayables(a.get(), root.get(), 0, -1);
    ConnectPlayables(nullptr, root.get(), -1, -1);
    ConnectPlayables(b.get(), a.get(), 0, -1);
    root->SetTime(2.5);
    EXPECT_DOUBLE_EQ(b->time, 2.5);
    root->SetPlayState(0);
    EXPECT_EQ(b->GetPlayState(), 0);
    EXPECT_DOUBLE_EQ(root->GetTime(), 0.0);
}

TEST(PlayableStoragePool, StoragesAreReusedAndReplenishedOnceDry)
{
    PlayableStoragePool& pool = PlayableStoragePool::Get();
    {
        auto warm = Node();
    }
    pool.Replenish(); // whatever ran the pool dry before
    const int32_t inUse = pool.GetInUseCount(0);
    auto a = Node();
    EXPECT_EQ(pool.GetInUseCount(0), inUse + 1);
    a.reset();
    EXPECT_EQ(pool.GetInUseCount(0), inUse);
    // Take every free storage of class 0, then one more: the pool ran dry
    // and the next replenish refills it.
    std::vector<std::unique_ptr<Recorder>> all;
    while (!pool.IsDry())
        all.push_back(Node());
    const int32_t allocated = pool.GetAllocatedCount(0);
    pool.Replenish();
    EXPECT_FALSE(pool.IsDry());
    EXPECT_EQ(pool.GetAllocatedCount(0), allocated * 2);
    const int32_t before = pool.GetAllocatedCount(0);
    all.push_back(Node());
    EXPECT_EQ(pool.GetAllocatedCount(0), before);
    EXPECT_FALSE(pool.IsDry());
}

// Threads build and tear down graphs at once: the shared pool's stacks and
// counts stay consistent (run under the thread sanitizer too).
TEST(PlayableStoragePool, ThreadsTakeAndReturnStoragesAtOnce)
{
    PlayableStoragePool& pool = PlayableStoragePool::Get();
    int32_t inUse[PlayableStoragePool::kSizeClassCount];
    for (int32_t k = 0; k < PlayableStoragePool::kSizeClassCount; ++k)
        inUse[k] = pool.GetInUseCount(k);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&ready, t] {
            ready.fetch_add(1);
            while (ready.load() < 4)
                std::this_thread::yield();
            for (int round = 0; round < 200; ++round)
            {
                auto root = std::make_unique<Recorder>();
                std::vector<std::unique_ptr<Recorder>> inputs;
                for (int i = 0; i < 4 + (round + t) % 20; ++i)
                {
                    inputs.push_back(std::make_unique<Recorder>());
                    ConnectPlayables(inputs.back().get(), root.get(), 0, -1);
                }
                if (round % 50 == 0)
                    PlayableStoragePool::Get().Replenish();
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (int32_t k = 0; k < PlayableStoragePool::kSizeClassCount; ++k)
        EXPECT_EQ(pool.GetInUseCount(k), inUse[k]) << k;
}
