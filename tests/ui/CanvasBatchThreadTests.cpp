// Batch and geometry jobs in flight on the workers while the main thread
// syncs other canvases (waiting for their fence first, then rewriting their
// instructions and meshes), releases canvases mid-build and releases every
// canvas's batches at once, as on device loss. Run under the thread
// sanitizer; in other builds it checks that every reference comes back.
#include "core/threads/JobQueue.h"
#include "tests/gfx/GfxTestSupport.h"
#include "tests/ui/CanvasDrawTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>

using namespace canvas_draw_test;

namespace
{
class CanvasBatchThreadTest : public gfx_test::CurrentDeviceTest
{
protected:
    void SetUp() override
    {
        objects_test::EnsureObjectModel();
        CurrentDeviceTest::SetUp();
        if (GetWorkerJobQueue() == nullptr)
        {
            CreateWorkerJobQueue();
            ownsQueue = true;
        }
    }
    void TearDown() override
    {
        if (ownsQueue)
            DestroyWorkerJobQueue();
        CurrentDeviceTest::TearDown();
    }
    bool ownsQueue = false;
};

struct StressCanvas
{
    InstructionSet instructions;
    UI::CanvasBatchData data;
    uint32_t vertexTotal = 0, indexTotal = 0;
    explicit StressCanvas(size_t n) : instructions(n) {}
};
} // namespace

TEST_F(CanvasBatchThreadTest, JobsInFlightWhileTheMainThreadSyncsReleasesAndReleasesAll)
{
    ASSERT_GT(GetJobWorkerCount(), 0u);
    Material* material = NewObject<Material>();
    Material* other = NewObject<Material>();
    std::vector<Mesh*> meshes;
    for (int m = 0; m < 4; ++m)
        meshes.push_back(MakeQuadMesh(float(m) * 50, 0, 40, 40));

    constexpr int kCanvases = 6;
    constexpr size_t kInstructions = 1500; // more than one gather range
    std::vector<std::unique_ptr<StressCanvas>> canvases;
    for (int c = 0; c < kCanvases; ++c)
    {
        canvases.push_back(std::make_unique<StressCanvas>(kInstructions));
        StressCanvas& s = *canvases.back();
        for (size_t i = 0; i < kInstructions; ++i)
        {
            Matrix4x4f m;
            m.MakeTranslation(Vector3f(float(i % 40) * 45, float(i / 40) * 45, 0));
            FillInstruction(s.instructions[i], *meshes[i % meshes.size()],
                            (i % 3 ? material : other)->GetInstanceID(), 1 + uint32_t(i % 2), m);
            s.vertexTotal += 4;
            s.indexTotal += 6;
        }
    }

    std::mt19937 random(7);
    for (int frame = 0; frame < 60; ++frame)
    {
        for (auto& s : canvases)
            UI::StartBatchBuild(s->data, s->instructions.size(), s->instructions.data(), s->vertexTotal,
                                s->indexTotal, 1.0f);
        // While the others build: sync one canvas (wait, then change its
        // instructions: colours and the meshes they hold)...
        StressCanvas& synced = *canvases[random() % kCanvases];
        UI::WaitForCanvasBatch(synced.data);
        for (size_t i = 0; i < kInstructions; i += 7)
        {
            synced.instructions[i].color = ColorRGBA(float(frame % 2), 1, 1, 1);
            FillInstruction(synced.instructions[i], *meshes[(i + size_t(frame)) % meshes.size()],
                            material->GetInstanceID(), 1, synced.instructions[i].matrix);
        }
        // ...write a mesh that instructions of building canvases hold (the
        // builds keep reading the data they took)...
        Mesh& written = *meshes[size_t(frame) % meshes.size()];
        const Vector3f moved[4] = {{0, 0, 0}, {0, 41, 0}, {41, 41, 0}, {41, 0, 0}};
        written.SetVertices(moved, 4);
        // ...release another mid-build, and now and then every canvas.
        UI::ReleaseBatchData(canvases[random() % kCanvases]->data);
        if (frame % 10 == 9)
            for (auto& s : canvases)
                UI::ReleaseBatchData(s->data);
    }
    for (auto& s : canvases)
        UI::WaitForCanvasBatch(s->data);

    // Every reference the gathers took came back: only the instructions and
    // the meshes themselves hold the data.
    for (auto& s : canvases)
        for (uint32_t i = 0; i < s->instructions.size(); ++i)
        {
            SharedMeshData* data = s->instructions[i].sharedMesh;
            int32_t holders = 0;
            for (auto& t : canvases)
                for (uint32_t k = 0; k < t->instructions.size(); ++k)
                    holders += t->instructions[k].sharedMesh == data;
            bool ownedByMesh = false;
            for (Mesh* m : meshes)
                ownedByMesh |= &m->GetSharedData() == data;
            ASSERT_EQ(data->GetRefCount(), holders + (ownedByMesh ? 1 : 0));
            i += 97; // a sample is enough
        }
    canvases.clear();
    for (Mesh* m : meshes)
        DestroySingleObject(m);
    DestroySingleObject(material);
    DestroySingleObject(other);
}
