// The mesh object: copy-on-write shared data, the scripting-facing setters and
// their refusals, indices and submeshes, bounds, normals and private copies,
// and the one-frame renderers told of its changes.
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "tests/meshes/MeshTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
using meshes_test::Grid;
using meshes_test::MakeMesh;
using velto::test::ScopedLogCapture;

// A right triangle in the z = 0 plane, with bounds from (0, 0, 0) to (1, 1, 0). Taken in the order
// 0, 1, 2 its face normal is (1, 0, 0) x (0, 1, 0) = (0, 0, 1), which the bounds and normals tests
// below rely on.
const std::vector<Vector3f> kTriangle = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};

TEST(MeshSharedData, ChangesCopyTheDataOthersStillHold)
{
    Mesh* mesh = MakeMesh(kTriangle, {0, 1, 2});
    SharedMeshData* held = mesh->AcquireSharedMeshData();
    // One reference is the mesh's own and one is the test's. The second is what forces the next
    // write to copy instead of changing the record in place.
    EXPECT_EQ(held->GetRefCount(), 2);
    const std::vector<Vector3f> moved = {Vector3f(5, 0, 0), Vector3f(6, 0, 0), Vector3f(5, 1, 0)};
    mesh->SetVertices(moved.data(), moved.size());
    EXPECT_NE(&mesh->GetSharedData(), held) << "the writer made its own copy";
    EXPECT_EQ(held->GetRefCount(), 1);
    // Reads x of vertex 0 as the first float of the block, so positions must come first in the
    // layout. A write made in place would show 5 here.
    const float* old = reinterpret_cast<const float*>(held->vertexData.GetDataPtr());
    EXPECT_EQ(old[0], 0.0f) << "the holder still reads the old positions";
    std::vector<Vector3f> now;
    mesh->GetVertices(now);
    EXPECT_EQ(now[0], Vector3f(5, 0, 0));
    EXPECT_EQ(held->GetIndexCount(), 3u);
    // The mesh gave up its reference to this record when it copied, so the test holds the last
    // one. Destroying the mesh would not release it.
    held->Release(kMemVertexData);
    DestroySingleObject(mesh);
}

// A clear while a renderer holds the data starts a new record: the holder's
// data stays whole, and only the bind poses and (when kept) the layout carry.
TEST(MeshSharedData, AClearWhileHeldLeavesTheHolderWholeAndKeepsBindPosesAndLayout)
{
    for (bool keepLayout : {false, true})
    {
        Mesh* mesh = MakeMesh(kTriangle, {0, 1, 2});
        const std::vector<Vector3f> normals(3, Vector3f(0, 0, 1));
        mesh->SetNormals(normals.data(), normals.size());
        mesh->GetBindPoseWritable().push_back(Matrix4x4f::identity);
        // Taken before the clear, while the mesh has positions and normals, because the mesh moves
        // to a new record afterwards.
        const uint32_t channels = mesh->GetSharedData().vertexData.GetChannelMask();
        SharedMeshData* held = mesh->AcquireSharedMeshData();
        mesh->Clear(keepLayout);
        EXPECT_NE(&mesh->GetSharedData(), held);
        EXPECT_EQ(held->vertexData.GetVertexCount(), 3u) << "the holder keeps every vertex";
        EXPECT_EQ(held->GetIndexCount(), 3u);
        EXPECT_EQ(mesh->GetVertexCount(), 0u);
        EXPECT_EQ(mesh->GetSharedData().GetIndexCount(), 0u);
        EXPECT_EQ(mesh->GetSharedData().bindPose.size(), 1u) << "a clear keeps the bind poses";
        EXPECT_EQ(mesh->GetSharedData().vertexData.GetChannelMask(), keepLayout ? channels : 0u) << keepLayout;
        held->Release(kMemVertexData);
        DestroySingleObject(mesh);
    }
}

// A refused vertex count logs a message and leaves the mesh as it was, so each refusal below is
// followed by a check that the old count still stands.
TEST(MeshVertices, LimitsAndShrinkingBelowTheIndices)
{
    Mesh* mesh = MakeMesh(Grid(4), {0, 1, 3});
    ScopedLogCapture log;
    // 65536 vertices is one more than the largest count accepted below. The same array then serves
    // the smaller counts, since only the count passed matters.
    std::vector<Vector3f> many(65536, Vector3f(0, 0, 0));
    mesh->SetVertices(many.data(), many.size());
    EXPECT_EQ(log.Count("Mesh.vertices is too large. A mesh may not have more than 65000 vertices."), 1u);
    EXPECT_EQ(mesh->GetVertexCount(), 4u);
    mesh->SetVertices(many.data(), 65535);
    EXPECT_EQ(mesh->GetVertexCount(), 65535u) << "65001 to 65535 are accepted";
    // The indices reach vertex 3, so at least 3 + 1 = 4 vertices must remain: 3 are refused, 4 are
    // taken.
    mesh->SetVertices(many.data(), 3);
    EXPECT_EQ(log.Count("Mesh.vertices is too small."), 1u);
    EXPECT_EQ(mesh->GetVertexCount(), 65535u);
    mesh->SetVertices(many.data(), 4);
    EXPECT_EQ(mesh->GetVertexCount(), 4u) << "one more than the largest index is enough";
    DestroySingleObject(mesh);
}

// Setting positions recomputes the bounds only when the vertex count changes. Code that moves
// vertices without changing their number has to call RecalculateBounds itself.
TEST(MeshVertices, GrowingFillsOtherChannelsWithDefaultsAndBoundsFollowTheCount)
{
    Mesh* mesh = MakeMesh(kTriangle);
    const std::vector<Color32> colors(3, Color32(1, 2, 3, 4));
    const std::vector<Vector3f> normals(3, Vector3f(0, 0, 1));
    mesh->SetColors32(colors.data(), colors.size());
    mesh->SetNormals(normals.data(), normals.size());
    const AABB before = mesh->GetLocalAABB();
    // Three vertices again, but about ten units away, so bounds that were recomputed could not
    // equal the old ones.
    const std::vector<Vector3f> same = {Vector3f(10, 10, 10), Vector3f(11, 10, 10), Vector3f(10, 11, 10)};
    mesh->SetVertices(same.data(), same.size());
    EXPECT_EQ(mesh->GetLocalAABB(), before) << "the same count keeps the bounds";
    std::vector<Vector3f> grown = same;
    // The fourth vertex has no colour or normal of its own: the first three keep theirs, and the
    // new one gets opaque white and a zero normal.
    grown.push_back(Vector3f(20, 20, 20));
    mesh->SetVertices(grown.data(), grown.size());
    std::vector<Color32> c;
    mesh->GetColors32(c);
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0], Color32(1, 2, 3, 4));
    EXPECT_EQ(c[3], Color32(255, 255, 255, 255));
    std::vector<Vector3f> n;
    mesh->GetNormals(n);
    EXPECT_EQ(n[3], Vector3f(0, 0, 0));
    EXPECT_EQ(mesh->GetLocalAABB().GetMax(), Vector3f(20, 20, 20));
    DestroySingleObject(mesh);
}

// A channel's count must equal the vertex count, here 3. Two entries are refused with the
// channel's name in the message, and no channel is added to the mask.
TEST(MeshChannels, WrongCountsNameTheChannelAndRemovalDropsIt)
{
    Mesh* mesh = MakeMesh(kTriangle);
    const std::vector<Vector3f> two(2, Vector3f(0, 0, 1));
    const std::vector<float> uvs(4, 0.5f);
    ScopedLogCapture log;
    mesh->SetNormals(two.data(), two.size());
    mesh->SetUv(2, uvs.data(), 2, 2);
    mesh->SetUv(1, uvs.data(), 2, 2);
    EXPECT_EQ(log.Count("Mesh.normals is out of bounds."), 1u);
    EXPECT_EQ(log.Count("Mesh.uv is out of bounds."), 1u);
    EXPECT_EQ(log.Count("Mesh.uv2 is out of bounds."), 1u);
    EXPECT_EQ(mesh->GetChannelMask(), kChannelMaskVertex);
    // Nine floats are three vertices of three components each. The last two arguments of SetUv are
    // the vertex count and the components per vertex.
    const std::vector<float> uv3(9, 0.25f);
    mesh->SetUv(0, uv3.data(), 3, 3);
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelTexCoord0).dimension, 3);
    // A null array with a count of zero is a request to remove the channel, not an error.
    mesh->SetUv(0, nullptr, 0, 2);
    EXPECT_EQ(mesh->GetChannelMask(), kChannelMaskVertex);
    mesh->SetUv(4, uv3.data(), 3, 2);
    mesh->SetUv(0, uv3.data(), 3, 5);
    EXPECT_EQ(mesh->GetChannelMask(), kChannelMaskVertex) << "sets above 3 and 5 components are ignored";
    DestroySingleObject(mesh);
}

// The colour channel takes the format of the last setter used, and the getters convert from
// whatever is stored: byte 255 reads back as 1.0 and byte 0 as 0.
TEST(MeshChannels, ColoursConvertBetweenBytesAndFloats)
{
    Mesh* mesh = MakeMesh(kTriangle);
    const std::vector<ColorRGBA> floats(3, ColorRGBA(1, 0.5f, 0, 1));
    mesh->SetColors(floats.data(), floats.size());
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelColor).format, kChannelFormatFloat);
    const std::vector<Color32> bytes(3, Color32(255, 0, 0, 255));
    mesh->SetColors32(bytes.data(), bytes.size());
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelColor).format, kChannelFormatColor);
    std::vector<ColorRGBA> back;
    mesh->GetColors(back);
    EXPECT_EQ(back[2], ColorRGBA(1, 0, 0, 1));
    DestroySingleObject(mesh);
}

// Each call breaks one rule: a null array, submesh 1 of a mesh that has only submesh 0, four
// indices for triangles, and later an index equal to the vertex count.
TEST(MeshIndices, RefusalsLeaveTheIndicesAlone)
{
    Mesh* mesh = MakeMesh(Grid(4), {0, 1, 2});
    ScopedLogCapture log;
    const uint32_t four[4] = {0, 1, 2, 3};
    EXPECT_FALSE(mesh->SetIndices(nullptr, 3, 0, kMeshTopologyTriangles, 0));
    EXPECT_FALSE(mesh->SetIndices(four, 3, 1, kMeshTopologyTriangles, 0));
    EXPECT_FALSE(mesh->SetIndices(four, 4, 0, kMeshTopologyTriangles, 0));
    EXPECT_TRUE(mesh->SetIndices(four, 4, 0, kMeshTopologyQuads, 0)) << "quads take groups of four";
    // Four vertices allow indices 0 to 3, so 4 is the smallest value out of range.
    const uint32_t far[3] = {0, 1, 4};
    EXPECT_FALSE(mesh->SetIndices(far, 3, 0, kMeshTopologyTriangles, 0));
    EXPECT_EQ(log.Count("failed setting triangles. triangles is NULL"), 1u);
    EXPECT_EQ(log.Count("Submesh index is out of bounds."), 1u);
    EXPECT_EQ(log.Count("must be a multiple of 3"), 1u);
    EXPECT_EQ(log.Count("IndexCount: 3, VertexCount: 4"), 1u);
    // The quads were set before the last refusal, so finding them here shows that the refused
    // triangles did not replace the topology either.
    EXPECT_EQ(mesh->GetSubMesh(0).topology, kMeshTopologyQuads);
    DestroySingleObject(mesh);
}

// A managed int array with a negative entry arrives as a large unsigned
// value: it must be refused, not truncated to a valid 16-bit index.
TEST(MeshIndices, NegativeManagedIndicesAreRefusedNotTruncated)
{
    Mesh* mesh = MakeMesh(Grid(4));
    // The last entry is -65534, or 0xFFFF0002 as unsigned. Its low 16 bits are 2, a valid index
    // for four vertices, so a range check made after narrowing would let it through.
    const int32_t managed[3] = {0, 1, -65536 + 2};
    ScopedLogCapture log;
    EXPECT_FALSE(mesh->SetIndices(managed, 3, 0, kMeshTopologyTriangles, 0));
    EXPECT_EQ(log.Count("Some indices are referencing out of bounds vertices"), 1u);
    EXPECT_EQ(mesh->GetSharedData().GetIndexCount(), 0u);
    const uint16_t sixteen[3] = {0, 1, 3};
    // The flag gives the width of the source elements. Without it, three 32-bit values would be
    // read from an array of only six bytes.
    EXPECT_TRUE(mesh->SetIndices(sixteen, 3, 0, kMeshTopologyTriangles, kSetIndices16Bit));
    std::vector<uint32_t> back;
    mesh->GetIndices(back, 0);
    EXPECT_EQ(back, (std::vector<uint32_t>{0, 1, 3}));
    DestroySingleObject(mesh);
}

// All submeshes share one buffer of 16-bit indices, so firstByte is twice the number of indices
// before the submesh. Resizing one submesh has to shift the start of each later one.
TEST(MeshIndices, SubmeshesStayContiguousAndKeepTheirVertexRanges)
{
    Mesh* mesh = MakeMesh(Grid(10));
    mesh->SetSubMeshCount(3, false);
    const uint32_t a[6] = {0, 1, 2, 2, 1, 3}, b[3] = {4, 5, 9}, c[3] = {6, 7, 8};
    ASSERT_TRUE(mesh->SetIndices(a, 6, 0, kMeshTopologyTriangles, 0));
    ASSERT_TRUE(mesh->SetIndices(b, 3, 1, kMeshTopologyTriangles, 0));
    ASSERT_TRUE(mesh->SetIndices(c, 3, 2, kMeshTopologyTriangles, 0));
    // Submesh 0 has 6 indices, so submesh 1 starts at 6 * 2 = 12, and its 3 indices put submesh 2
    // at 12 + 3 * 2 = 18.
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 12u);
    EXPECT_EQ(mesh->GetSubMesh(2).firstByte, 18u);
    // The vertex range spans the smallest to the largest index: {4, 5, 9} gives first vertex 4 and
    // 9 - 4 + 1 = 6 vertices, including the unused 6 to 8.
    EXPECT_EQ(mesh->GetSubMesh(1).firstVertex, 4u);
    EXPECT_EQ(mesh->GetSubMesh(1).vertexCount, 6u);
    // Submesh 0 shrinks from 12 bytes to 6, so both later starts drop by 6.
    ASSERT_TRUE(mesh->SetIndices(a, 3, 0, kMeshTopologyTriangles, 0));
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 6u) << "later submeshes move down with the bytes";
    EXPECT_EQ(mesh->GetSubMesh(2).firstByte, 12u);
    std::vector<uint32_t> back;
    mesh->GetIndices(back, 2);
    EXPECT_EQ(back, (std::vector<uint32_t>{6, 7, 8}));
    EXPECT_TRUE(mesh->CheckGeometry(nullptr));
    // Dropping submeshes also cuts their indices from the buffer, which leaves 3 indices * 2 bytes
    // = 6.
    mesh->SetSubMeshCount(1, false);
    EXPECT_EQ(mesh->GetSharedData().indexBuffer.size(), 6u);
    mesh->SetSubMeshCount(0, false);
    EXPECT_EQ(mesh->GetSubMeshCount(), 0u);
    // Zero submeshes is allowed when asked for, but a clear returns the mesh to a single one.
    mesh->Clear(false);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1u);
    DestroySingleObject(mesh);
}

// Strips and quads are turned into plain triangles, submesh after submesh, while lines add nothing
// to the list and log a message.
TEST(MeshTriangles, StripsQuadsAndLinesConvertAsDocumented)
{
    Mesh* mesh = MakeMesh(Grid(8));
    mesh->SetSubMeshCount(3, false);
    const uint32_t strip[4] = {0, 0, 1, 2}, lines[2] = {3, 4}, quads[6] = {0, 1, 2, 3, 4, 5};
    mesh->SetIndices(strip, 4, 0, kMeshTopologyTriangleStrip, 0);
    mesh->SetIndices(lines, 2, 1, kMeshTopologyLines, 0);
    mesh->SetIndices(quads, 6, 2, kMeshTopologyQuads, 0);
    ScopedLogCapture log;
    std::vector<uint32_t> t;
    mesh->GetTriangles(t);
    // The strip {0, 0, 1, 2} starts with the degenerate triangle (0, 0, 1), which is dropped. The
    // next, (0, 1, 2), sits at an odd position, so its first two corners swap to keep the winding:
    // (1, 0, 2). The quad (0, 1, 2, 3) splits into (0, 1, 2) and (0, 2, 3), and the leftover
    // indices 4 and 5 make no quad.
    EXPECT_EQ(t, (std::vector<uint32_t>{1, 0, 2, 0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(log.Count("Submesh topology is lines or points."), 1u);
    const uint32_t plain[4] = {0, 1, 2, 3};
    mesh->SetIndices(plain, 4, 0, kMeshTopologyTriangleStrip, 0);
    // The output vector is replaced, not appended to: it held nine indices and now holds six.
    mesh->GetTriangles(t, 0);
    EXPECT_EQ(t, (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(mesh->GetPrimitiveCount(), 2u + 1u + 2u);
    DestroySingleObject(mesh);
}

TEST(MeshBounds, BoundsIncludeBlendShapesAndNormalsAreFaceWeighted)
{
    Mesh* mesh = MakeMesh(kTriangle, {0, 1, 2});
    BlendShapeVertex shaped;
    // The triangle's own positions all have z = 0, so a maximum z of 5 can come only from the
    // shape vertex.
    shaped.vertex = Vector3f(0, 0, 5);
    shaped.index = 1;
    mesh->GetBlendShapeData().vertices.push_back(shaped);
    mesh->RecalculateBounds();
    EXPECT_EQ(mesh->GetLocalAABB().GetMax(), Vector3f(1, 1, 5));
    EXPECT_EQ(mesh->GetSubMesh(0).localAABB.GetMax(), Vector3f(1, 1, 0)) << "submesh bounds see positions only";
    mesh->RecalculateNormals();
    std::vector<Vector3f> n;
    mesh->GetNormals(n);
    // All three vertices belong to the one face, so each gets exactly its normal.
    for (const Vector3f& v : n)
        EXPECT_EQ(v, Vector3f(0, 0, 1));
    DestroySingleObject(mesh);
}

TEST(MeshCopies, CopyTransformedMovesPositionsAndNormals)
{
    Mesh* source = MakeMesh(kTriangle, {0, 1, 2});
    const std::vector<Vector3f> normals(3, Vector3f(1, 0, 0));
    source->SetNormals(normals.data(), normals.size());
    Mesh* copy = NewObject<Mesh>();
    Matrix4x4f m;
    m.MakeScale(Vector3f(2, 1, 1));
    m.SetPosition(Vector3f(0, 3, 0));
    copy->CopyTransformed(*source, m);
    std::vector<Vector3f> p, n;
    copy->GetVertices(p);
    copy->GetNormals(n);
    // Vertex 1 is (1, 0, 0): x is scaled to 2 and y is moved to 3.
    EXPECT_EQ(p[1], Vector3f(2, 3, 0));
    // The inverse transpose halves x to (0.5, 0, 0), and normalising restores the length. The
    // translation does not affect normals.
    EXPECT_EQ(n[0], Vector3f(1, 0, 0)) << "normalised after the inverse transpose";
    EXPECT_EQ(copy->GetSharedData().GetIndexCount(), 3u);
    DestroySingleObject(source);
    DestroySingleObject(copy);
}

TEST(MeshCopies, OwnersGetOneCopyAndSharedAssetsWithoutDataStayUntouched)
{
    Velto::GameObject& go = CreateGameObject("Filtered", "MeshFilter", nullptr);
    MeshFilter* filter = static_cast<MeshFilter*>(go.FindComponentExact(kClassMeshFilter));
    Mesh* shared = MakeMesh(kTriangle, {0, 1, 2});
    shared->SetName("Rock");
    // The filter refers to its mesh by instance ID, which is why the later checks compare IDs as
    // well as pointers.
    filter->SetSharedMesh(shared->GetInstanceID());
    ScopedLogCapture log;
    // The filter does not own the shared mesh, so it makes a copy, adopts it as its own mesh and
    // adds a suffix to the name.
    Mesh* owned = filter->GetOwnedMesh();
    ASSERT_NE(owned, shared);
    EXPECT_STREQ(owned->GetName(), "Rock Instance");
    EXPECT_EQ(filter->GetOwnedMesh(), owned) << "the second call returns the same copy";
    EXPECT_EQ(owned->GetVertexCount(), 3u);

    // A shared mesh without a CPU copy (not readable, loaded): the owner gets
    // its own empty mesh and the asset keeps its name and owner.
    Mesh* asset = MakeMesh(kTriangle, {0, 1, 2});
    asset->SetName("Baked");
    asset->SetIsReadable(false);
    // For a mesh that is not readable, the post-load step drops the vertex data from CPU memory,
    // so there is nothing to copy from.
    asset->PostLoad(kPostLoadFromFile);
    EXPECT_EQ(asset->GetVertexData().GetDataPtr(), nullptr);
    filter->SetSharedMesh(asset->GetInstanceID());
    Mesh* fresh = filter->GetOwnedMesh();
    EXPECT_NE(fresh, asset);
    EXPECT_STREQ(asset->GetName(), "Baked");
    EXPECT_EQ(asset->GetOwner(), 0);
    EXPECT_EQ(fresh->GetOwner(), filter->GetInstanceID());
    EXPECT_EQ(filter->GetSharedMesh(), fresh->GetInstanceID());
    DestroyGameObjectHierarchy(go);
    // Destroying the game object does not destroy the meshes, not even those made for the filter,
    // so the test destroys all four.
    for (Mesh* m : {shared, owned, asset, fresh})
        DestroySingleObject(m);
}

TEST(MeshCopies, ClearKeepsBoundsAndOptionallyTheLayout)
{
    Mesh* mesh = MakeMesh(kTriangle, {0, 1, 2});
    const AABB bounds = mesh->GetLocalAABB();
    mesh->Clear(true);
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    EXPECT_EQ(mesh->GetChannelMask(), kChannelMaskVertex);
    // The bounds still describe the old triangle although no vertex is left.
    EXPECT_EQ(mesh->GetLocalAABB(), bounds);
    // Fills the mesh again so that the second clear has a position channel to drop.
    mesh->SetVertices(kTriangle.data(), kTriangle.size());
    mesh->Clear(false);
    EXPECT_EQ(mesh->GetChannelMask(), 0u);
    DestroySingleObject(mesh);
}
} // namespace

namespace
{
// A one-frame renderer drawing a mesh, writing down what the mesh tells it.
class ListedRenderer : public IntermediateRenderer
{
public:
    // The log is kept by reference, so it must outlive the renderer. The test declares it before
    // the renderers for that reason.
    ListedRenderer(std::vector<std::string>& log, const char* name) : m_Log(log), m_Name(name) {}
    void Render(int, const VertexChannelBindings&) override {}
    // The renderer leaves the list while the mesh is still telling its users, so that walk must
    // survive the current entry being removed: b still has to hear after a has gone.
    void OnAssetDeleted() override
    {
        m_Log.push_back(m_Name + " deleted");
        // Dropping the mesh takes the renderer out of its list.
        IntermediateUsers::Remove(*this);
    }
    void OnAssetBoundsChanged() override { m_Log.push_back(m_Name + " bounds"); }

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
};

// The mesh's intermediate renderers hear of its bounds changes and of its
// deletion, in the order they were listed; one destroyed earlier has left
// the list, and an unknown kind reaches no one.
TEST(MeshIntermediateUsers, BoundsChangesAndDeletionReachTheListedRenderersInOrder)
{
    Mesh* mesh = MakeMesh(kTriangle, {0, 1, 2});
    std::vector<std::string> log;
    ListedRenderer a(log, "a"), b(log, "b");
    // Lives on the heap so that it can be destroyed in mid-test, and is listed between a and b so
    // that its removal has to join its two neighbours.
    auto gone = std::make_unique<ListedRenderer>(log, "gone");
    IntermediateUsers& users = mesh->GetIntermediateUsers();
    users.Add(a);
    users.Add(*gone);
    users.Add(b);
    EXPECT_EQ(users.GetCount(), 3);
    gone.reset();
    EXPECT_EQ(users.GetCount(), 2) << "a destroyed renderer leaves the list";

    const std::vector<Vector3f> moved = {Vector3f(5, 0, 0), Vector3f(6, 0, 0), Vector3f(5, 1, 0)};
    mesh->SetVertices(moved.data(), moved.size());
    EXPECT_TRUE(log.empty()) << "the same vertex count keeps the bounds";
    std::vector<Vector3f> grown = moved;
    // The fourth vertex changes the count, so the bounds are recomputed and each listed renderer
    // is told once.
    grown.push_back(Vector3f(9, 9, 9));
    mesh->SetVertices(grown.data(), grown.size());
    EXPECT_EQ(log, (std::vector<std::string>{"a bounds", "b bounds"}));

    // Emptied so that the next check sees only what the unknown kind causes.
    log.clear();
    IntermediateUsers::Notify(users, 2);
    EXPECT_TRUE(log.empty());

    // The mesh goes while a and b are still alive. Each takes itself off the list when told, so
    // neither is left linked to a destroyed mesh.
    DestroySingleObject(mesh);
    EXPECT_EQ(log, (std::vector<std::string>{"a deleted", "b deleted"}));
    EXPECT_FALSE(a.IsInIntermediateUsers());
    EXPECT_FALSE(b.IsInIntermediateUsers());
}
} // namespace
