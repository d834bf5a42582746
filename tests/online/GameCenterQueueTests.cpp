// The Game Center answer queue: one entry per frame, oldest first, also when
// other threads queue while the main thread drains; and the stand-in's file
// under the persistent data folder.
#include "Platform/gamekit/GameKit.h"
#include "core/files/FileUtilities.h"
#include "Runtime/online/GameCenter.h"
#include "tests/online/OnlineTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
TEST(GameCenterQueue, OneEntryLeavesPerFrameOldestFirst)
{
    webtest::EnsureOnlineEngine();
    ResetGameCenterForTests();
    gamekit::ResetForTests();
    QueueGameCenterCallback("ProgressCallbackWrapper", 1);
    QueueGameCenterCallbackNoArgument("TriggerUsersCallbackWrapper");
    QueueGameCenterCallback("ScoreCallbackWrapper", 0);
    for (size_t left : {2u, 1u, 0u, 0u})
    {
        DrainGameCenterCallback();
        EXPECT_EQ(GameCenterQueuedCallbacks(), left);
    }
}

TEST(GameCenterQueue, OtherThreadsMayQueueWhileTheMainThreadDrains)
{
    webtest::EnsureOnlineEngine();
    ResetGameCenterForTests();
    gamekit::ResetForTests();
    constexpr int kThreads = 4;
    constexpr int kEach = 50;
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([] {
            for (int i = 0; i < kEach; ++i)
                QueueGameCenterCallback("ProgressCallbackWrapper", 1);
        });
    constexpr int kFrames = kThreads * kEach / 2;
    for (int frame = 0; frame < kFrames; ++frame)
        DrainGameCenterCallback();
    for (std::thread& t : producers)
        t.join();
    // At most one entry left per frame, none lost.
    const size_t left = GameCenterQueuedCallbacks();
    EXPECT_GE(left, static_cast<size_t>(kThreads * kEach - kFrames));
    for (size_t expected = left; expected > 0; --expected)
    {
        EXPECT_EQ(GameCenterQueuedCallbacks(), expected);
        DrainGameCenterCallback();
    }
    EXPECT_EQ(GameCenterQueuedCallbacks(), 0u);
    ResetGameCenterForTests();
}

TEST(GameCenterQueue, TheStandInKeepsItsFileInThePersistentDataFolder)
{
    webtest::EnsureOnlineEngine();
    ResetGameCenterForTests();
    gamekit::SetStorageFile("");
    GetGameCenterState();
    const EngineString folder = GetPersistentDataPath();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(gamekit::GetStorageFile(), std::string(folder.c_str(), folder.size()) + "/gamecenter.txt");
    gamekit::SetStorageFile("");
    ResetGameCenterForTests();
}
} // namespace
