// The scene load: the held-back activation, disallowed activation holding
// the unused-asset collection behind it, and damaged scene files.
#include "core/files/FileUtilities.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/objects/serialize/PersistentManager.h"
#include "Runtime/player/LoadSceneOperation.h"
#include "Runtime/player/PreloadManager.h"
#include "Runtime/player/SceneLoading.h"
#include "Runtime/player/UnusedAssets.h"
#include "tests/player/LoadingTestSupport.h"
#include "tests/support/ScopedManagerSlots.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace
{
// Steps the queue until the operation is performed or already integrated. It gives up after 500
// steps, each followed by a sleep of at least 1 ms, and reports nothing, so callers must check the
// state themselves.
void StepUntilPerformed(PreloadOperationQueue& queue, PreloadManagerOperation& op)
{
    for (int i = 0; i < 500 && op.GetState() != kPreloadPerformed && !op.IsDone(); ++i)
    {
        queue.UpdateSingleStep(0, 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
} // namespace

TEST(LoadSceneOperation, ActivationComesOneStepAfterTheSceneIsReadyAndWaitsWhileDisallowed)
{
    loading_test::EnsureObjectModel();
    // The load fills the empty manager slots from code; later tests of the
    // process expect them empty.
    velto::test::ScopedManagerSlots managers;
    LevelLoadingState& state = GetLevelLoadingState();
    SceneLoadRecord* record = nullptr;
    // CreateSceneLoad sets record through its reference parameter; the test later reads the loaded
    // flag from it.
    AsyncOperation* op = CreateSceneLoad(state, "Level1", "", 1, kSceneLoadReplace, false, record);
    LoadSceneOperation& scene = *static_cast<LoadSceneOperation*>(op);
    PreloadOperationQueue& queue = GetPreloadManager();
    ASSERT_EQ(queue.GetQueuedCount(), 2u) << "a single load queues the collection behind it";
    PreloadManagerOperation* collect = queue.GetQueuedOperation(1);
    ASSERT_NE(dynamic_cast<UnloadUnusedAssetsOperation*>(collect), nullptr);
    // The extra reference keeps the collection readable after the queue has finished with it; the
    // Release near the end balances it.
    collect->Retain();

    // Activation is disallowed before the first step, as the load could otherwise be integrated
    // while stepping.
    scene.SetAllowSceneActivation(false);
    StepUntilPerformed(queue, scene);
    ASSERT_EQ(scene.GetState(), kPreloadPerformed);
    // Progress rests at 0.9 while the scene is ready but not activated, and reaches 1.0 only on
    // activation.
    EXPECT_FLOAT_EQ(scene.GetProgress(), 0.9f);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(queue.UpdateSingleStep(0, 4));
    EXPECT_FALSE(record->loaded);
    EXPECT_FALSE(collect->IsDone()) << "the collection is integrated only behind the scene";

    scene.SetAllowSceneActivation(true);
    // The single held-back answer was used up during the steps above, so the first step after
    // allowing activation integrates the scene.
    EXPECT_TRUE(queue.UpdateSingleStep(0, 4)) << "held back once already";
    EXPECT_TRUE(scene.IsDone());
    EXPECT_TRUE(record->loaded);
    EXPECT_EQ(state.loadedLevel, 1);
    EXPECT_FLOAT_EQ(scene.GetProgress(), 1.0f);
    queue.WaitForAllToComplete();
    EXPECT_TRUE(collect->IsDone());
    collect->Release();
    // scene and op are the same object, so neither may be used from here on.
    op->Release();
    ReleasePreloadOperationQueue();
}

TEST(LoadSceneOperation, AFreshLoadIsHeldBackExactlyOnce)
{
    loading_test::EnsureObjectModel();
    // The operation holds a pointer to this record, which therefore has to outlive it.
    SceneLoadRecord record;
    LoadSceneOperation* op = new LoadSceneOperation(&record, "Level2", kSceneLoadAdditive, false);
    PreloadOperationQueue queue;
    queue.AddToQueue(op);
    StepUntilPerformed(queue, *op);
    ASSERT_EQ(op->GetState(), kPreloadPerformed);
    // The step that saw the load finish may already have spent the one
    // held-back answer; never more than one.
    int heldBack = 0;
    // Asking is not a plain read: a refusal uses up the held-back answer. The limit of 3 ends the
    // loop if the operation never becomes ready.
    while (!op->IsReadyForIntegration(4) && heldBack < 3)
        ++heldBack;
    EXPECT_LE(heldBack, 1);
    EXPECT_TRUE(op->IsReadyForIntegration(4));
    queue.WaitForAllToComplete();
    EXPECT_TRUE(op->IsDone());
    op->Release();
}

TEST(LoadSceneOperation, ADamagedSceneFileIsReportedAndTheLoadStillCompletes)
{
    loading_test::EnsureObjectModel();
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/velto-scene-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    {
        // The inner scope closes the stream, so the bytes are on disk before the load opens the
        // file.
        std::ofstream out(dir + "/level3", std::ios::binary);
        out << "truncated";
    }
    // The scene is named by the relative path "level3", so the directory must be current when it
    // is loaded.
    SetCurrentDirectoryPath(dir);
    InitPersistentManager();
    SceneLoadRecord record;
    LoadSceneOperation* op = new LoadSceneOperation(&record, "level3", kSceneLoadAdditive, true);
    loading_test::ConsoleCapture console;
    {
        PreloadOperationQueue queue;
        queue.AddToQueue(op);
        // One update is enough because the operation was created with its last argument true,
        // which makes the queue finish it at once.
        queue.UpdatePreloading();
        EXPECT_TRUE(op->IsDone()) << "must complete next frame";
    }
    EXPECT_TRUE(console.ConsoleContains("Unknown error occurred while loading")) << console.ConsoleText();
    // The record counts as loaded despite the error, so whoever waits on it is not left hanging by
    // a damaged file.
    EXPECT_TRUE(record.loaded);
    op->Release();
    CleanupPersistentManager();
    ResetCurrentDirectory();
}
