// Wrappers made for the same native objects from the loading thread and the
// main thread at once: every object must end with exactly one wrapper, the
// one both threads were handed.
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/TextAsset.h"
#include "tests/Mono/MonoTestSupport.h"
#include "tests/Mono/ScriptCacheTestClasses.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
constexpr int kObjects = 64;
constexpr int kRounds = 20;

// Kept in a global so that the collector sees what the threads were given.
ScriptingObjectPtr gSeen[2][kObjects];

TEST(WrapperThreads, LoadingAndMainThreadEndWithOneWrapperPerObject)
{
    monotest::StartScriptCacheTests();
    MonoManager* manager = NewObject<MonoManager>();
    manager->RebuildClassIDMap();

    for (int round = 0; round < kRounds; ++round)
    {
        std::vector<TextAsset*> objects;
        for (int i = 0; i < kObjects; ++i)
            objects.push_back(NewObject<TextAsset>());

        std::atomic<int> ready{0};
        auto work = [&](int side)
        {
            ScriptingThreadPtr attached = side == 1 ? ScriptingThreadAttach(GetScriptingDomain()) : nullptr;
            ready.fetch_add(1);
            while (ready.load() < 2)
                std::this_thread::yield();
            // Opposite directions, so that both threads meet in the middle.
            for (int n = 0; n < kObjects; ++n)
            {
                const int i = side == 0 ? n : kObjects - 1 - n;
                gSeen[side][i] = GetOrCreateScriptingObject(objects[static_cast<size_t>(i)]);
            }
            if (attached)
                ScriptingThreadDetach(attached);
        };
        std::thread loading(work, 1);
        work(0);
        loading.join();

        for (int i = 0; i < kObjects; ++i)
        {
            TextAsset* object = objects[static_cast<size_t>(i)];
            ASSERT_NE(gSeen[0][i], nullptr);
            EXPECT_EQ(gSeen[0][i], gSeen[1][i]) << "object " << i << " of round " << round;
            EXPECT_EQ(object->GetScriptingObject(), gSeen[0][i]);
            EXPECT_EQ(GetCachedPtrOfScriptingObject(gSeen[0][i]), object);
            EXPECT_EQ(GetInstanceIDOfScriptingObject(gSeen[0][i]), object->GetInstanceID());
            EXPECT_EQ(ScriptingGCHandleGetTarget(object->GetGCHandle()), gSeen[0][i]);
        }
        for (TextAsset* object : objects)
            DeleteObject(object);
    }
    for (auto& side : gSeen)
        for (ScriptingObjectPtr& seen : side)
            seen = nullptr;
    DeleteObject(manager);
}
} // namespace
