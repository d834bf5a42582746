// Texture and compute-buffer IDs are the device operations that run on
// several threads at once.
#include "tests/support/RecordingGfxDevice.h"

#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <vector>

// Four threads draw texture and compute-buffer IDs from one shared device, and the results are
// merged after joining to look for repeats. Textures and buffers are checked separately, so an ID
// may occur in both.
TEST(DeviceIDs, IDsMadeOnSeveralThreadsAreUnique)
{
    velto::test::RecordingGfxDevice device;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    std::vector<std::vector<uint32_t>> textures(kThreads), buffers(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kPerThread; ++i)
                {
                    // No lock is needed around the vectors: the outer ones are sized before the
                    // threads start, and each thread appends only to its own element.
                    textures[t].push_back(device.CreateTextureID());
                    buffers[t].push_back(device.CreateComputeBufferID());
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    // A set drops repeats, so it reaches 4 * 2000 = 8000 entries only if no ID was given out
    // twice.
    std::set<uint32_t> uniqueTextures, uniqueBuffers;
    for (int t = 0; t < kThreads; ++t)
    {
        uniqueTextures.insert(textures[t].begin(), textures[t].end());
        uniqueBuffers.insert(buffers[t].begin(), buffers[t].end());
    }
    EXPECT_EQ(uniqueTextures.size(), size_t(kThreads * kPerThread));
    EXPECT_EQ(uniqueBuffers.size(), size_t(kThreads * kPerThread));
    EXPECT_EQ(uniqueTextures.count(0), 0u) << "0 means none";
}
