// The player loop's stages: the whole sequence the engine's registration
// adds, against every module's own expectation (its *.rows file in its tests
// folder), so that a changed order key or a step moved to another stage fails
// here; the callbacks of a stage running by order key whatever order they
// were added in, and the programmer errors of AddPlayerLoopCallback.
#include "core/log/Assert.h"
#include "Runtime/loop/PlayerLoopOrder.h"
#include "tests/support/RegistrationRows.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The test program's entry registered the engine once already. Within a
// stage the steps run by order key, and the keys run down their one table.
TEST(PlayerLoopStages, TheEngineRegistrationAddsTheStepsEveryModuleExpects)
{
    const velto::test::ExpectedRegistration expected = velto::test::ReadExpectedRegistration();
    EXPECT_TRUE(expected.errors.empty()) << expected.errors.front();
    EXPECT_EQ(velto::test::DescribeRegisteredSteps(expected), velto::test::DescribeExpectedSteps(expected));
}

std::vector<int> gRan;
template <int Key> void Record()
{
    gRan.push_back(Key);
}

// One stage no module uses, so the table's own callbacks stay out of it.
constexpr PlayerLoopStage kFreeStage = kStageFrameStart;

TEST(PlayerLoopStages, CallbacksRunByOrderKeyWhateverTheOrderTheyCameIn)
{
    const PlayerLoopCallback byKey[] = {nullptr, &Record<1>, &Record<2>, &Record<3>};
    const std::vector<std::vector<int>> additionOrders = {{1, 2, 3}, {3, 2, 1}, {2, 3, 1}, {3, 1, 2}};
    for (const std::vector<int>& keys : additionOrders)
    {
        for (int key : keys)
            EXPECT_EQ(ReplacePlayerLoopCallback(kFreeStage, key, byKey[key]), nullptr);
        gRan.clear();
        RunPlayerLoopStage(kFreeStage);
        EXPECT_EQ(gRan, (std::vector<int>{1, 2, 3})) << "added " << keys[0] << keys[1] << keys[2];
        for (int key : keys)
            EXPECT_EQ(ReplacePlayerLoopCallback(kFreeStage, key, nullptr), byKey[key]);
    }
    gRan.clear();
    RunPlayerLoopStage(kFreeStage);
    EXPECT_TRUE(gRan.empty()) << "removed";
}

#if VELTO_ASSERTIONS_ENABLED
void Nothing() {}

TEST(PlayerLoopStagesDeathTest, ASecondCallbackAtOneStageAndOrderIsAProgrammerError)
{
    EXPECT_DEATH(AddPlayerLoopCallback(kStageEarlyUpdate, kOrderText, &Nothing), "stageOrderTaken");
}

TEST(PlayerLoopStagesDeathTest, ACallbackAddedAfterTheLoopFirstRanIsAProgrammerError)
{
    EXPECT_DEATH(
        {
            RunPlayerLoopStage(kFreeStage);
            AddPlayerLoopCallback(kFreeStage, kOrderText, &Nothing);
        },
        "gLoopStarted");
}

TEST(PlayerLoopStagesDeathTest, ACallbackAddedOffTheMainThreadIsAProgrammerError)
{
    EXPECT_DEATH(
        {
            std::thread other([] { AddPlayerLoopCallback(kFreeStage, kOrderText, &Nothing); });
            other.join();
        },
        "IsMainThread");
}
#endif
} // namespace
