// Shared structures used across threads: mesh data held by jobs while the
// main thread writes, the dynamic VBO's record pool between two threads (its
// frame end and its record lookups against the main thread's records), and
// skin jobs against renderer destruction. Run under the thread sanitizer.
#include "core/threads/JobQueue.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GenericDynamicVBO.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/SkinnedMeshDeform.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "tests/meshes/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
using meshes_test::Grid;
using meshes_test::MakeMesh;

// The main thread hands references to reader threads (as it does to skin
// jobs and the render thread) and keeps writing; each reader sees the data of
// the moment its reference was taken and drops it when done.
TEST(MeshThreads, HoldersKeepReadingTheirCopyWhileTheMainThreadWrites)
{
    Mesh* mesh = MakeMesh(Grid(64));
    struct Handed
    {
        SharedMeshData* data;
        float expected;
    };
    std::mutex lock;
    std::vector<Handed> queue;
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0}, mismatches{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            for (;;)
            {
                Handed h = {nullptr, 0};
                {
                    std::lock_guard<std::mutex> guard(lock);
                    if (!queue.empty())
                    {
                        h = queue.back();
                        queue.pop_back();
                    }
                }
                if (h.data == nullptr)
                {
                    if (stop.load())
                        return;
                    std::this_thread::yield();
                    continue;
                }
                const float* p = reinterpret_cast<const float*>(h.data->vertexData.GetDataPtr());
                if (p[0] != h.expected)
                    mismatches.fetch_add(1);
                h.data->Release(kMemVertexData);
                reads.fetch_add(1);
            }
        });
    std::vector<Vector3f> positions = Grid(64);
    for (int i = 0; i < 300; ++i)
    {
        positions[0].x = float(i);
        mesh->SetVertices(positions.data(), positions.size());
        SharedMeshData* held = mesh->AcquireSharedMeshData();
        std::lock_guard<std::mutex> guard(lock);
        queue.push_back(Handed{held, float(i)});
    }
    stop = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(reads.load(), 300);
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(mesh->GetSharedData().GetRefCount(), 1);
    DestroySingleObject(mesh);
}

TEST(MeshThreads, TheRecordPoolIsSharedBetweenTheMainThreadAndTheFrameEnd)
{
    velto::test::RecordingGfxDevice device;
    device.recordCalls = false;
    GenericDynamicVBO vbo(device, kDynamicVBOBufferPerChunk, 0, 0);
    std::atomic<bool> stop{false};
    std::thread frames([&] {
        while (!stop.load())
            vbo.EndFrame();
    });
    std::vector<uint32_t> handles;
    for (int i = 0; i < 2000; ++i)
        handles.push_back(vbo.AllocateChunkHandle());
    stop = true;
    frames.join();
    EXPECT_GE(GenericDynamicVBO::GetInFlightRecordCount(), handles.size()) << "unstamped records are never reclaimed";
}

// The render-thread client takes chunk records on the main thread while the
// render thread looks up the records of chunks it fills and draws.
TEST(MeshThreads, RecordsAreLookedUpWhileTheMainThreadGrowsThePool)
{
    velto::test::RecordingGfxDevice device;
    device.recordCalls = false;
    GenericDynamicVBO vbo(device, kDynamicVBOBufferPerChunk, 0, 0);
    const uint32_t first = vbo.AllocateChunkHandle();
    std::atomic<bool> stop{false};
    std::atomic<int> found{0};
    std::thread render(
        [&]
        {
            do
            {
                if (vbo.GetRecord(first) != nullptr)
                    found.fetch_add(1);
            } while (!stop.load());
        });
    while (found.load() == 0)
        std::this_thread::yield();
    for (int i = 0; i < 3000; ++i)
        vbo.AllocateChunkHandle();
    stop = true;
    render.join();
    EXPECT_NE(vbo.GetRecord(first), nullptr);
}

TEST(MeshThreads, SkinJobsReadTheMeshDataTheyHoldAfterTheMeshChanges)
{
    CreateWorkerJobQueue();
    WorkerJobQueue* queue = GetWorkerJobQueue();
    ASSERT_NE(queue, nullptr);
    Mesh* mesh = MakeMesh(Grid(32));
    std::vector<std::vector<uint8_t>> outputs(8, std::vector<uint8_t>(32 * 12 + 16));
    std::vector<JobSyncPoint> fences(outputs.size());
    for (size_t j = 0; j < outputs.size(); ++j)
    {
        SkinMeshInfo* info = AllocateSkinMeshInfo(0, 0);
        info->sharedMesh = mesh->AcquireSharedMeshData();
        info->source = info->sharedMesh->vertexData.GetDataPtr();
        info->destination = outputs[j].data();
        info->inStride = info->outStride = 12;
        info->vertexCount = 32;
        queue->SubmitJob(fences[j], &SkinJob, info, kJobKickImmediate);
        // The main thread changes the mesh while jobs run: they keep their copy.
        std::vector<Vector3f> moved = Grid(32);
        moved[1].y = float(100 + j);
        mesh->SetVertices(moved.data(), moved.size());
    }
    for (JobSyncPoint& f : fences)
        queue->WaitForJobSyncPoint(f);
    float first;
    std::memcpy(&first, outputs[0].data() + 16, 4);
    EXPECT_EQ(first, Grid(32)[1].y) << "the first job read the data it was given";
    DestroySingleObject(mesh);
    DestroyWorkerJobQueue();
}
// A renderer destroyed, or its mesh changed, while its skin job runs waits
// for the job first: the job never writes into freed memory.
TEST(MeshThreads, SkinJobsFinishBeforeTheirRendererOrMeshGoes)
{
    meshes_test::ScopedRecordingDevice device;
    CreateWorkerJobQueue();
    for (int round = 0; round < 20; ++round)
    {
        Mesh* mesh = MakeMesh(Grid(600));
        mesh->GetSkinWritable().resize_initialized(600, BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}});
        mesh->GetBindPoseWritable().push_back(Matrix4x4f(Matrix4x4f::IdentityTag{}));
        Velto::GameObject& go = CreateGameObject("Skin", "Transform", "SkinnedMeshRenderer", nullptr);
        SkinnedMeshRenderer* r = static_cast<SkinnedMeshRenderer*>(go.FindComponentExact(kClassSkinnedMeshRenderer));
        r->SetMesh(mesh);
        r->SetBones({&go.GetTransform()});
        ASSERT_TRUE(r->SkinNow());
        if (round % 2)
        {
            std::vector<Vector3f> moved = Grid(600);
            mesh->SetVertices(moved.data(), moved.size());
        }
        DestroyGameObjectHierarchy(go);
        DestroySingleObject(mesh);
    }
    DestroyWorkerJobQueue();
}
} // namespace
