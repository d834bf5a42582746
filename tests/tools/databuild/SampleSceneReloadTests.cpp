// The sample scene started again and again over itself, a few frames each
// time, as the frame benchmark does between its repetitions: each start
// replaces the scene, and after the first few nothing piles up, neither
// objects, managed objects nor memory.
#include "Platform/ambrel/Ambrel.h"
#include "core/files/FileUtilities.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PlayerStartup.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/tools/databuild/SampleSceneStart.h"
#include "tools/databuild/DataBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace
{
using Reading = player_test::MemoryReading;

Reading Read()
{
    return player_test::ReadMemoryAfterCollection();
}
} // namespace

TEST(SampleSceneReload, FiftyLoadsKeepTheObjectCountAndResidentMemorySteady)
{
    std::string plain, data;
    ASSERT_TRUE(databuild_test::StartPlayerOnSampleData(plain, data));

    PlayerLoadFirstScene();
    // Marked to stay across loads: each reload keeps it and only it.
    Velto::GameObject& kept = CreateGameObjectWithHideFlags("Kept", true, 0, "Transform", nullptr);
    const InstanceID keptID = kept.GetInstanceID();
    AddDontDestroyOnLoad(GetLevelLoadingState(), kept);

    player_test::ManualClock clock;
    const bool trace = std::getenv("VELTO_RELOAD_TRACE") != nullptr;
    constexpr int kCycles = 50, kSettled = 5, kFrames = 10;
    Reading settled;
    Reading last;
    for (int cycle = 0; cycle < kCycles; ++cycle)
    {
        PlayerLoadFirstScene();
        for (int f = 0; f < kFrames; ++f)
        {
            clock.Advance(1.0 / 60.0);
            PlayerLoop();
        }
        last = Read();
        if (cycle == kSettled - 1)
            settled = last;
        if (trace)
            std::printf("cycle %2d: %zu objects, %zu handles, resident %.1f MB, engine %.1f MB, managed %.1f MB\n",
                        cycle, last.objects, last.handles, double(last.resident) / 1e6, double(last.engine) / 1e6,
                        double(last.managed) / 1e6);
    }
    EXPECT_NE(Object::IDToPointer(keptID), nullptr) << "the object kept across loads went";
    EXPECT_EQ(last.objects, settled.objects) << "objects left behind by the loads";
    EXPECT_EQ(last.handles, settled.handles) << "managed objects kept alive by the loads";
    // Free lists and caches may still round up a little; a scene's worth
    // kept by each load would be megabytes by now.
    EXPECT_LT(double(last.engine), double(settled.engine) + 1e6) << "engine memory grew";
    EXPECT_LT(double(last.managed), double(settled.managed) + 1e6) << "the managed heap grew";
#if !defined(VELTO_SANITIZER_BUILD)
    // The sanitizers hold freed memory back (quarantine, shadow pages).
    EXPECT_LT(double(last.resident), double(settled.resident) + 4e6) << "resident memory grew";
#endif

    EXPECT_TRUE(PlayerCleanup(true));
    ResetCurrentDirectory();
    databuild::RemoveTemporaryDataFolder(data);
    databuild::RemoveTemporaryDataFolder(plain);
}
