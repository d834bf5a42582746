// The player loop's stages: the whole sequence the engine's registration
// adds (so that a changed order key or a step moved to another stage fails
// here), the callbacks of a stage running by order key whatever order they
// were added in, and the programmer errors of AddPlayerLoopCallback.
#include "Runtime/core/log/Assert.h"
#include "Runtime/loop/PlayerLoopStages.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct Step
{
    PlayerLoopStage stage;
    int order;
    const char* module;
};

std::string Describe(const std::vector<Step>& steps)
{
    std::string text;
    for (const Step& step : steps)
        text += std::to_string(step.stage) + "/" + std::to_string(step.order) + " " + step.module + "\n";
    return text;
}

// The test program's entry registered the engine once already.
TEST(PlayerLoopStages, TheEngineRegistrationAddsThisSequence)
{
    const std::vector<Step> expected = {
        {kStageFrameStart, kOrderCloudServices, "cloud services update"},
        {kStageEarlyUpdate, kOrderText, "text cache ageing"},
        {kStageEarlyUpdate, kOrderCanvas, "canvas rectangles"},
        {kStagePreFixedUpdate, kOrderPlatform, "platform application events"},
        {kStagePreFixedUpdate, kOrderDirector, "director frame advance"},
        {kStageFixedStepBegin, kOrderDirector, "director fixed advance"},
        {kStageFirstFixedStep, kOrderPhysics3D, "3D physics first fixed step"},
        {kStageFixedUpdate, kOrderDirector, "director fixed evaluate"},
        {kStageFixedAnimation, kOrderLegacyAnimation, "legacy animation"},
        {kStageFixedPhysics, kOrderPhysics3D, "3D physics step"},
        {kStageFixedPhysics, kOrderPhysics2D, "2D physics step"},
        {kStageFixedUpdateEnd, kOrderDirector, "director fixed write"},
        {kStageFixedUpdateEnd, kOrderAudio, "audio fixed step"},
        {kStageInterpolate, kOrderPhysics3D, "3D physics interpolation"},
        {kStageInterpolate, kOrderPhysics2D, "2D physics interpolation"},
        {kStageInputEvents, kOrderIMGUI, "immediate GUI events"},
        {kStagePreUpdate, kOrderWind, "wind zones"},
        {kStageUpdate, kOrderDirector, "director after update"},
        {kStageAnimation, kOrderDirector, "director evaluate"},
        {kStageAnimation, kOrderLegacyAnimation, "legacy animation"},
        {kStageAnimation, kOrderDirectorWrite, "director write"},
        {kStagePreLateUpdate, kOrderParticles, "particle update"},
        {kStageLateUpdate, kOrderCanvas, "canvas rectangles"},
        {kStageLateUpdate, kOrderCanvasPlacement, "camera canvas placement"},
        {kStageLateUpdate, kOrderCanvasWillRender, "canvases rebuilt"},
        {kStageLateUpdate, kOrderDirector, "director after late update"},
        {kStagePostLateUpdate, kOrderAudio, "audio update"},
        {kStagePostLateUpdate, kOrderProcedural, "procedural texture uploads"},
        {kStagePostLateUpdate, kOrderParticles, "particle frame end"},
        {kStageSceneUpdated, kOrderPlatform, "platform native messages"},
        {kStagePreRenderDevice, kOrderRealtimeGI, "realtime GI update"},
        {kStagePreRenderDevice, kOrderDirector, "director after lighting"},
        {kStagePreRenderDevice, kOrderPhysics3D, "3D physics cloth pass"},
        {kStagePreRender, kOrderCanvas, "world canvases queued"},
        {kStageRenderQueue, kOrderCanvas, "camera canvases queued"},
        {kStageRenderOverlay, kOrderCanvas, "overlay canvases drawn"},
        {kStageRenderOverlay, kOrderReflectionProbes, "reflection probes update"},
        {kStageRenderGUI, kOrderIMGUI, "immediate GUI repaint"},
        {kStageEndOfFrame, kOrderOnline, "Game Center answer"},
    };
    std::vector<Step> registered;
    for (const PlayerLoopCallbackEntry& entry : ListPlayerLoopCallbacks())
    {
        EXPECT_NE(entry.fn, nullptr);
        const char* module = "?";
        for (const Step& step : expected)
            if (step.stage == entry.stage && step.order == entry.order)
                module = step.module;
        registered.push_back({entry.stage, entry.order, module});
    }
    EXPECT_EQ(Describe(registered), Describe(expected));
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
