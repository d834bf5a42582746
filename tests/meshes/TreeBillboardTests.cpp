// Tree billboard batching: batches by material and image count, the camera's
// billboard vectors, released instances and the camera-list refusal.
#include "core/memory/FixedBlockPool.h"
#include "Runtime/meshes/TerrainStatics.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "core/log/CallbackArray.h"
#include "Runtime/meshes/TreeBillboards.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

namespace
{
using velto::test::ScopedLogCapture;

// Image count for each owner, read by Source when the manager asks for billboard data.
std::map<InstanceID, size_t>& Images()
{
    static std::map<InstanceID, size_t> images;
    return images;
}

// Gives each owner the same material, so only the instance and image limits can split batches in
// these tests. An unknown owner returns false.
bool Source(InstanceID owner, BillboardData& out)
{
    // Static because the pointer is handed out and used after the return; 40 entries cover the
    // largest count used here, 33.
    static Vector4f coords[40];
    auto it = Images().find(owner);
    if (it == Images().end())
        return false;
    out.imageCount = it->second;
    out.imageTexCoords = coords;
    out.material = 7;
    return true;
}

TEST(TreeBillboards, BatchesHoldFourInstancesAndThirtyTwoImages)
{
    TreeBillboardManager manager;
    // Assigning the whole map also drops owners that another test left behind.
    Images() = {{1, 20}, {2, 13}, {3, 12}};
    const int a = manager.AddInstance(1, &Source);
    const int b = manager.AddInstance(2, &Source);
    manager.UpdateBatches();
    EXPECT_NE(manager.GetBatchOf(a), manager.GetBatchOf(b)) << "20 + 13 images do not fit";
    const int c = manager.AddInstance(3, &Source);
    manager.UpdateBatches();
    // Exactly 32 is still allowed. The second batch would have room too, with 13 + 12 = 25, so
    // this also fixes that the earlier batch is taken.
    EXPECT_EQ(manager.GetBatchOf(a), manager.GetBatchOf(c)) << "20 + 12 share a batch";
    // Four instances of few images, then a fifth: a new batch.
    TreeBillboardManager small;
    // Ten images in all, far below 32, so it is the limit of four instances that splits them 4 +
    // 1.
    for (InstanceID id = 10; id < 15; ++id)
    {
        Images()[id] = 2;
        small.AddInstance(id, &Source);
    }
    small.UpdateBatches();
    EXPECT_EQ(small.GetBatchCount(), 2);
    // Too many images: refused with the message, no batch.
    Images()[20] = 33;
    // Adding succeeds and gives an index; the refusal comes from UpdateBatches, which leaves the
    // instance with batch -1.
    const int big = small.AddInstance(20, &Source);
    ScopedLogCapture log;
    small.UpdateBatches();
    EXPECT_EQ(log.Count("Tree has too many billboard images (max 32)."), 1u);
    EXPECT_EQ(small.GetBatchOf(big), -1);
    // Released instances leave their batch.
    small.SetInUse(big, false);
    // Relies on a new manager numbering its instances from 0 in the order they were added.
    for (int i = 0; i < 5; ++i)
        small.SetInUse(i, false);
    // SetInUse only marks an instance. This call takes the marked ones out, and batches left
    // without instances go with them.
    small.ReleaseUnusedInstances();
    EXPECT_EQ(small.GetBatchCount(), 0);
}

TEST(TreeBillboards, CameraVectorsFollowTheViewDirection)
{
    TreeBillboardManager manager;
    FastPropertyName tangent, normal, angle;
    tangent.Init("_BillboardTangent");
    normal.Init("_BillboardNormal");
    angle.Init("_CameraXZAngle");
    Matrix4x4f alongMinusX(Matrix4x4f::IdentityTag{});
    // The rows of this matrix are the camera's axes in the world. Row 0 is (0, 0, -1) and row 2 is
    // (1, 0, 0); the view runs against row 2, along minus x. So the tangent has z = -1, the normal
    // x = -1, and the angle is half a turn.
    alongMinusX.SetColumn(0, Vector4f(0, 0, 1, 0));
    alongMinusX.SetColumn(2, Vector4f(-1, 0, 0, 0));
    manager.OnBeforeCameraRender(alongMinusX);
    const ShaderPropertyBlock& p = manager.GetCameraProperties();
    EXPECT_FLOAT_EQ(p.FindVector(tangent.index)[2], -1.0f);
    EXPECT_FLOAT_EQ(p.FindVector(normal.index)[0], -1.0f);
    EXPECT_NEAR(*p.FindFloat(angle.index), 3.14159265f, 1e-5f);
    // Here row 2 is (0, 1, 0), so the view goes straight down and has no horizontal part to derive
    // a tangent from. Row 0, (1, 0, 0), is used instead.
    Matrix4x4f down(Matrix4x4f::IdentityTag{});
    down.SetColumn(1, Vector4f(0, 0, 1, 0));
    down.SetColumn(2, Vector4f(0, -1, 0, 0));
    manager.OnBeforeCameraRender(down);
    EXPECT_FLOAT_EQ(manager.GetCameraProperties().FindVector(tangent.index)[0], 1.0f) << "the camera's x axis";
}

// The camera list holds 32 callbacks: a 33rd is refused with the message and
// not stored, and the manager goes on without its camera step.
TEST(TreeBillboards, AFullCameraListRefusesTheManagerWithoutStoppingIt)
{
    // This list is shared by the whole program, so the test notes its size and must bring it back
    // to that size.
    CameraCallbackArray& cameras = GetGlobalCallbacks().beforeCameraRender;
    const uint32_t before = cameras.GetCount();
    struct Filler
    {
        static void Callback(Camera&) {}
    };
    std::vector<bool> added;
    // Fills just the free slots, since other code may already hold some.
    while (cameras.GetCount() < kMaxCallback)
        added.push_back(cameras.Register(&Filler::Callback));
    ScopedLogCapture log;
    {
        // The inner scope destroys the manager while the list is still full, so its destructor
        // also runs for a manager that was never registered.
        TreeBillboardManager manager;
        EXPECT_FALSE(manager.IsRegisteredForCameras());
        EXPECT_EQ(cameras.GetCount(), uint32_t(kMaxCallback));
        EXPECT_EQ(log.Count("Callback registration failed. Increase kMaxCallback."), 1u);
        // The camera step can still be called directly without a registration.
        manager.OnBeforeCameraRender(Matrix4x4f(Matrix4x4f::IdentityTag{}));
    }
    // The same callback was registered many times, so it is removed once for each filler until the
    // old count is reached.
    while (cameras.GetCount() > before)
        cameras.Unregister(&Filler::Callback);
    EXPECT_EQ(cameras.GetCount(), before);
}

TEST(TreeBillboards, GeometryOffsetsIndicesAndPacksFortyByteVertices)
{
    const Vector2f outline[3] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)};
    // Four indices for three vertices, so advancing the base by the wrong one of the two counts
    // would show in the result.
    const uint16_t tri[4] = {0, 1, 2, 0};
    BillboardData data[2];
    // Only entry 1 is filled; output taken from entry 0 would be empty.
    data[1].vertices = outline;
    data[1].vertexCount = 3;
    data[1].indices = tri;
    data[1].indexCount = 4;
    float trees[16] = {};
    // A tree record is 8 floats, and float 3 holds the bits of this integer, hence the memcpy. Its
    // top byte is 1, matching the data entry the expected geometry comes from.
    const uint32_t word = 1u << 24;
    for (int t = 0; t < 2; ++t)
    {
        trees[8 * t] = float(t + 1);
        std::memcpy(&trees[8 * t + 3], &word, 4);
        trees[8 * t + 4] = 9.0f;
    }
    std::vector<uint8_t> vertices(6 * 40);
    std::vector<uint16_t> indices(8);
    GenerateBillboardGeometry(vertices.data(), indices.data(), 10, data, trees, 16);
    // The first tree's indices start at the base 10. The second tree's start at 10 + 3 = 13, after
    // the first one's vertices.
    EXPECT_EQ(indices, (std::vector<uint16_t>{10, 11, 12, 10, 13, 14, 15, 13}));
    float v[10];
    // Vertex 4 of the output is 3 + 1, the second vertex of the second tree. Its first float is
    // that tree's x of 2.
    std::memcpy(v, vertices.data() + 40 * 4, 40);
    EXPECT_EQ(v[0], 2.0f);
    EXPECT_EQ(v[4], 1.0f) << "outline vertex 1 of the second tree";
    EXPECT_EQ(v[6], 9.0f);
}
} // namespace

TEST(TerrainStatics, StartUpLeavesThePoolTheRecordsAndTheNames)
{
    // The start-up table has run for this program.
    FixedBlockPool* pool = GetQuadTreeNodePool();
    ASSERT_NE(pool, nullptr);
    // 328 is 20 * 16 + 8, so a block's 16-byte alignment does not follow from its size and is
    // checked separately.
    EXPECT_EQ(pool->GetBlockSize(), 328u);
    void* node = pool->Allocate();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(node) % 16, 0u);
    // The pool is shared by the whole program, so the block is given back.
    pool->Deallocate(node);
    const TerrainSmallRecord* records = GetTerrainSmallRecords();
    ASSERT_NE(records, nullptr);
    for (uint32_t i = 0; i < kTerrainSmallRecordCount; ++i)
        EXPECT_TRUE(records[i].value == 0 && records[i].pointer == nullptr) << i;
    for (const char* name : {"_WavingTint", "_Splat3", "_Smoothness0", "_WindQuality", "_TerrainTreeLightColors3"})
    {
        FastPropertyName found;
        // Looked up by hash and not through Init, so the check itself does not ask for the name.
        FastPropertyName::FindByNameHash(&found, GetPropertyNameHash(name));
        EXPECT_TRUE(found.IsValid()) << name << " is interned without being asked for";
    }
    // First, middle and last of the indices 0 to 8: two opposite corners around a zero offset.
    EXPECT_EQ(kTerrainTreeLightOffsets[0], Vector3f(-1, 0, 1));
    EXPECT_EQ(kTerrainTreeLightOffsets[4], Vector3f(0, 0, 0));
    EXPECT_EQ(kTerrainTreeLightOffsets[8], Vector3f(1, 0, -1));
}
