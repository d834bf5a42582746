// The stored form of a mesh: round trips of every transfer kind, the raw and
// compressed paths, older layouts, and stored geometry that does not hold
// together.
#include "Runtime/meshes/CompressedMesh.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/serialize/TypeTreeBuildTransfer.h"
#include "tests/meshes/MeshTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using meshes_test::Grid;
using meshes_test::MakeMesh;
using meshes_test::ReadBinary;
using meshes_test::ReadSwapped;
using meshes_test::ReadTypeChecked;
using meshes_test::Write;
using velto::test::ScopedLogCapture;

// A skinned mesh with two submeshes, normals, colours, uvs and a blend shape.
Mesh* RichMesh()
{
    // The caller owns the returned mesh and must destroy it. The tests below rely on its exact
    // counts: 8 vertices, 9 indices, one bind pose and one blend shape.
    Mesh* mesh = MakeMesh(Grid(8));
    mesh->SetName("Rich");
    std::vector<Vector3f> normals(8, Vector3f(0, 0, 1));
    std::vector<Color32> colors(8, Color32(10, 20, 30, 40));
    // 16 floats are 8 vertices with 2 components each.
    std::vector<float> uvs(16, 0.25f);
    mesh->SetNormals(normals.data(), 8);
    mesh->SetColors32(colors.data(), 8);
    mesh->SetUv(0, uvs.data(), 8, 2);
    // The count is raised first so that submesh 1 exists when its indices are set.
    mesh->SetSubMeshCount(2, false);
    // With 2-byte indices the first submesh takes bytes 0 to 5, so the second starts at byte 6 and
    // the buffer is 18 bytes long. The highest index, 7, is the last vertex.
    const uint32_t a[3] = {0, 1, 2}, b[6] = {3, 4, 5, 5, 6, 7};
    mesh->SetIndices(a, 3, 0, kMeshTopologyTriangles, 0);
    mesh->SetIndices(b, 6, 1, kMeshTopologyTriangles, 0);
    mesh->GetBindPoseWritable().push_back(Matrix4x4f(Matrix4x4f::IdentityTag{}));
    dynamic_array<BoneInfluence>& skin = mesh->GetSkinWritable();
    // Skin needs one entry per vertex. All the weight is on bone 0, which is the only bind pose.
    skin.resize_initialized(8, BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}});
    BlendShapeData& shapes = mesh->GetBlendShapeData();
    BlendShapeVertex v;
    v.vertex = Vector3f(0, 0, 1);
    v.index = 2;
    shapes.vertices.push_back(v);
    shapes.shapes.push_back(MeshBlendShape{0, 1, false, false});
    shapes.channels.push_back(MeshBlendShapeChannel{"Smile", 77, 0, 1});
    shapes.fullWeights.push_back(100.0f);
    // Bounds are computed last, once vertices and submeshes are final, so that the stored boxes
    // match the geometry.
    mesh->RecalculateBounds();
    return mesh;
}

// Compares raw bytes, so it suits only paths that keep the geometry exact, not a read from a
// compressed record. The sizes are asserted before each memcmp so that a shorter buffer is not
// read past its end. A failed ASSERT leaves this helper only; the calling test goes on.
void ExpectSameGeometry(const Mesh& a, const Mesh& b)
{
    const SharedMeshData& x = a.GetSharedData();
    const SharedMeshData& y = b.GetSharedData();
    ASSERT_EQ(x.vertexData.GetDataSize(), y.vertexData.GetDataSize());
    // Equal vertex bytes mean equal vertices only under the same channel layout, so the layout is
    // compared too.
    EXPECT_EQ(std::memcmp(x.vertexData.GetChannels(), y.vertexData.GetChannels(), sizeof(ChannelInfo) * 8), 0);
    EXPECT_EQ(std::memcmp(x.vertexData.GetDataPtr(), y.vertexData.GetDataPtr(), x.vertexData.GetDataSize()), 0);
    ASSERT_EQ(x.indexBuffer.size(), y.indexBuffer.size());
    EXPECT_EQ(std::memcmp(x.indexBuffer.data(), y.indexBuffer.data(), x.indexBuffer.size()), 0);
    ASSERT_EQ(x.subMeshes.size(), y.subMeshes.size());
    for (size_t i = 0; i < x.subMeshes.size(); ++i)
    {
        EXPECT_EQ(x.subMeshes[i].firstByte, y.subMeshes[i].firstByte);
        EXPECT_EQ(x.subMeshes[i].indexCount, y.subMeshes[i].indexCount);
        EXPECT_EQ(x.subMeshes[i].localAABB, y.subMeshes[i].localAABB);
    }
    EXPECT_EQ(x.skin.size(), y.skin.size());
    EXPECT_EQ(x.bindPose.size(), y.bindPose.size());
    EXPECT_EQ(a.GetLocalAABB(), b.GetLocalAABB());
    EXPECT_EQ(a.GetBlendShapeData().channels.size(), b.GetBlendShapeData().channels.size());
    EXPECT_STREQ(a.GetName(), b.GetName());
}

TEST(MeshStoredForm, EveryReaderGivesBackWhatWasWritten)
{
    Mesh* source = RichMesh();
    const dynamic_array<uint8_t> native = Write(*source);

    Mesh* binary = NewObject<Mesh>();
    // This reader gets no type tree, so the bytes must already be in the current layout. The
    // type-checked reader further down takes the same bytes plus a tree that describes them.
    ReadBinary(*binary, native);
    ExpectSameGeometry(*source, *binary);
    EXPECT_EQ(binary->GetBlendShapeData().channels[0].name, "Smile");

    TypeTree tree;
    GenerateTypeTree(*source, tree, 0);
    Mesh* checked = NewObject<Mesh>();
    ReadTypeChecked(*checked, native, tree);
    ExpectSameGeometry(*source, *checked);

    // The other byte order: indices and vertex components stored swapped.
    Mesh* swappedSource = NewObject<Mesh>();
    // The swap is done on a copy, because the source has to stay in native order for the
    // comparison at the end.
    CopySerializedObject(*source, *swappedSource);
    swappedSource->SwapIndexBytes();
    swappedSource->GetWritableVertexData().SwapEndianness();
    // The write swaps single fields such as counts and floats; the index and vertex blocks were
    // swapped just above. The reader has to undo both.
    const dynamic_array<uint8_t> big = Write(*swappedSource, 0, true);
    Mesh* swapped = NewObject<Mesh>();
    ReadSwapped(*swapped, big);
    ExpectSameGeometry(*source, *swapped);
    // The weight is an ordinary float field, so this checks the field swap separately from the
    // swap of the geometry blocks.
    EXPECT_EQ(swapped->GetBlendShapeData().fullWeights[0], 100.0f);

    for (Mesh* m : {source, binary, checked, swappedSource, swapped})
        DestroySingleObject(m);
}

TEST(MeshStoredForm, RawMeshesWriteAnEmptyCompressedRecord)
{
    Mesh* mesh = MakeMesh(Grid(3), {0, 1, 2});
    CompressedMesh empty;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    {
        MemoryCacheWriter sink(data);
        BinaryWriteTransfer w(0, &sink);
        empty.Transfer(w);
        w.CompleteWriting();
    }
    // Five float vectors of 20 bytes, five integer vectors of 12, the set table.
    EXPECT_EQ(data.size(), 5u * 20 + 5u * 12 + 4);
    for (uint8_t b : data)
        EXPECT_EQ(b, 0);
    DestroySingleObject(mesh);
}

TEST(MeshStoredForm, CompressedMeshesReadFromTheRecordAndCopyRawInMemory)
{
    Mesh* source = RichMesh();
    source->SetMeshCompression(1);
    const dynamic_array<uint8_t> data = Write(*source);
    Mesh* read = NewObject<Mesh>();
    ReadBinary(*read, data);
    EXPECT_EQ(read->GetVertexCount(), 8u);
    // The two submeshes have 3 + 6 = 9 indices.
    EXPECT_EQ(read->GetSharedData().GetIndexCount(), 9u);
    EXPECT_EQ(read->GetSkin().size(), 8u);
    std::vector<Vector3f> p, q;
    source->GetVertices(p);
    read->GetVertices(q);
    // The tolerance is one quantisation step: a range of 7 divided into 2^20 - 1 steps is about
    // 0.0000067.
    for (size_t i = 0; i < p.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(p[i][c], q[i][c], 7.0f / ((1 << 20) - 1)) << "within a 20-bit step of the range";

    // An in-memory copy moves the raw geometry: no re-quantisation.
    Mesh* copy = NewObject<Mesh>();
    CopySerializedObject(*source, *copy);
    // The byte comparison would fail if the copy had gone through quantised values.
    ExpectSameGeometry(*source, *copy);
    // The setting itself is still copied, although it did not affect how the copy was made.
    EXPECT_EQ(copy->GetMeshCompression(), 1);
    for (Mesh* m : {source, read, copy})
        DestroySingleObject(m);
}

// Stored geometry that does not hold together is refused when it is read:
// no later draw, bounds or skinning step may index past what exists.
TEST(MeshStoredForm, InconsistentStoredGeometryIsRefused)
{
    // Each case spoils one thing in a valid mesh. Lambdas without captures convert to the plain
    // function pointer.
    struct Case
    {
        const char* what;
        void (*spoil)(Mesh&);
    };
    // Measured against the rich mesh: index 40 with 8 vertices; 600 indices, or 1200 bytes, in an
    // 18-byte buffer; a second submesh at byte 8 where the first ends at 6; 3 skin entries for 8
    // vertices; blend shape vertex 9 where 7 is the last; 4 frames where one exists. The
    // const_cast changes the shared data directly, without going through the mesh's setters.
    const Case cases[] = {
        {"index past the vertices",
         [](Mesh& m) { reinterpret_cast<uint16_t*>(const_cast<SharedMeshData&>(m.GetSharedData()).indexBuffer.data())[1] = 40; }},
        {"submesh past the index buffer",
         [](Mesh& m) { const_cast<SharedMeshData&>(m.GetSharedData()).subMeshes[1].indexCount = 600; }},
        {"submeshes not contiguous",
         [](Mesh& m) { const_cast<SharedMeshData&>(m.GetSharedData()).subMeshes[1].firstByte = 8; }},
        {"skin of another length",
         [](Mesh& m) { const_cast<SharedMeshData&>(m.GetSharedData()).skin.resize_initialized(3); }},
        {"blend shape past the vertices", [](Mesh& m) { m.GetBlendShapeData().vertices[0].index = 9; }},
        {"blend shape channel past its frames", [](Mesh& m) { m.GetBlendShapeData().channels[0].frameCount = 4; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new mesh for each case keeps one fault from hiding another.
        Mesh* source = RichMesh();
        c.spoil(*source);
        const dynamic_array<uint8_t> data = Write(*source);
        Mesh* read = NewObject<Mesh>();
        // The capture must exist before the read, since the message is logged during it.
        ScopedLogCapture log;
        ReadBinary(*read, data);
        EXPECT_EQ(log.Count(kCorruptMeshMessage), 1u);
        // A refused mesh is emptied as a whole rather than repaired: no vertices, no indices and
        // one remaining submesh. That state passes the geometry check, and bounds can still be
        // computed on it.
        EXPECT_EQ(read->GetVertexCount(), 0u);
        EXPECT_EQ(read->GetSharedData().GetIndexCount(), 0u);
        EXPECT_EQ(read->GetSubMeshCount(), 1u);
        EXPECT_TRUE(read->CheckGeometry(nullptr));
        read->RecalculateBounds();
        DestroySingleObject(source);
        DestroySingleObject(read);
    }
}

TEST(MeshStoredForm, CorruptCompressedRecordsKeepTheMeshAsItWas)
{
    Mesh* source = RichMesh();
    source->SetMeshCompression(2);
    // A bit size above 32, too few bytes for the items, a normal count that
    // does not match the vertices.
    CompressedMesh record;
    record.Compress(*source, GetMeshCompressionBits(2));
    // The record is spoiled after Compress has filled it, so the bit size of 40 is its only fault.
    record.m_Vertices.m_BitSize = 40;
    EXPECT_FALSE(record.IsConsistent());
    // The target has 3 vertices and the source 8, so a partly applied record would show in the
    // vertex count.
    Mesh* target = MakeMesh(Grid(3), {0, 1, 2});
    ScopedLogCapture log;
    EXPECT_FALSE(record.Decompress(*target));
    EXPECT_EQ(log.Count("Corrupt compressed mesh"), 1u);
    EXPECT_EQ(target->GetVertexCount(), 3u);
    // Starting from an empty record clears the previous fault before the next one is made.
    record = CompressedMesh();
    record.Compress(*source, GetMeshCompressionBits(2));
    // Nine indices need more than the 8 bits of a single byte even at one bit each.
    record.m_Triangles.m_Data.resize_uninitialized(1);
    EXPECT_FALSE(record.Decompress(*target)) << "fewer bytes than the items need";
    record = CompressedMesh();
    record.Compress(*source, GetMeshCompressionBits(2));
    // Two normals are claimed for 8 vertices.
    record.m_Normals.m_NumItems = 2;
    EXPECT_FALSE(record.Decompress(*target));
    // The capture covers the whole test, so this is the total: one message for each of the three
    // refusals.
    EXPECT_EQ(log.Count("Corrupt compressed mesh"), 3u);
    DestroySingleObject(target);
    DestroySingleObject(source);
}

// An older stored layout: submeshes of version 1 ("isTriStrip") and separate
// vertex arrays (mesh version 5), read through the type-checked reader.
struct OldSubMesh
{
    uint32_t firstByte = 0, indexCount = 0, isTriStrip = 0, firstVertex = 0, vertexCount = 0;
    AABB localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    // The stored names matter as much as the order, because the type-checked reader matches fields
    // through the tree. The name isTriStrip is what marks the old submesh form.
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(firstByte, "firstByte");
        t.Transfer(indexCount, "indexCount");
        t.Transfer(isTriStrip, "isTriStrip");
        t.Transfer(firstVertex, "firstVertex");
        t.Transfer(vertexCount, "vertexCount");
        t.Transfer(localAABB, "localAABB");
    }
    static const char* GetTypeString() { return "SubMesh"; }
};

// Runs twice through the same Transfer, once to build the type tree and once to write the bytes,
// so the two agree. It stores no uvs, which the channel mask check in the test relies on.
struct OldMesh
{
    std::string name = "Old";
    std::vector<OldSubMesh> subMeshes;
    dynamic_array<uint8_t> indices{kMemTempAlloc};
    std::vector<Vector3f> vertices, normals;
    std::vector<Color32> colors;
    template <class TF> void Transfer(TF& t)
    {
        // Version 5 goes into the type tree, where the reader can see that the layout is an old
        // one.
        t.SetVersion(5);
        t.Transfer(name, "m_Name");
        t.Transfer(subMeshes, "m_SubMeshes");
        t.Transfer(indices, "m_IndexBuffer");
        t.Transfer(vertices, "m_Vertices");
        t.Transfer(normals, "m_Normals");
        t.Transfer(colors, "m_Colors");
    }
};

TEST(MeshStoredForm, OlderLayoutsAreConverted)
{
    OldMesh old;
    OldSubMesh strip;
    strip.indexCount = 3;
    // A value other than 1 checks that any non-zero flag counts as a strip, not just 1.
    strip.isTriStrip = 7;
    // The submesh covers 3 vertices while 4 are stored; the fourth must still survive the
    // conversion.
    strip.vertexCount = 3;
    old.subMeshes.push_back(strip);
    const uint16_t indices[3] = {0, 1, 2};
    old.indices.assign(reinterpret_cast<const uint8_t*>(indices), reinterpret_cast<const uint8_t*>(indices) + 6);
    old.vertices = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    old.normals = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    // Two colours for four vertices leave vertices 2 and 3 without a stored colour.
    old.colors = {Color32(1, 2, 3, 4), Color32(5, 6, 7, 8)};
    TypeTree tree;
    {
        TypeTreeBuildTransfer t(tree, 0);
        // The root node is opened by hand, because Transfer adds only the fields.
        t.BeginNode("Base", "Mesh", nullptr, 0);
        old.Transfer(t);
        t.EndNode();
    }
    dynamic_array<uint8_t> data(kMemTempAlloc);
    {
        MemoryCacheWriter sink(data);
        BinaryWriteTransfer w(0, &sink);
        old.Transfer(w);
        w.CompleteWriting();
    }
    Mesh* mesh = NewObject<Mesh>();
    // Only the reader with a tree can take these bytes, since their fields differ from the current
    // layout.
    ReadTypeChecked(*mesh, data, tree);
    EXPECT_EQ(mesh->GetSubMesh(0).topology, kMeshTopologyTriangleStrip) << "isTriStrip 7";
    EXPECT_EQ(mesh->GetVertexCount(), 4u);
    // An exact comparison: a channel that was not stored, such as uv, must not appear.
    EXPECT_EQ(mesh->GetChannelMask(), kChannelMaskVertex | kChannelMaskNormal | kChannelMaskColor);
    std::vector<Color32> colors;
    mesh->GetColors32(colors);
    EXPECT_EQ(colors[1], Color32(5, 6, 7, 8));
    EXPECT_EQ(colors[2], Color32(0, 0, 0, 0)) << "vertices past the stored colours keep the resize's values";
    std::vector<Vector3f> p;
    mesh->GetVertices(p);
    // The fourth vertex arrives although no submesh uses it.
    EXPECT_EQ(p[3], Vector3f(1, 1, 0));
    DestroySingleObject(mesh);
}

TEST(MeshStoredForm, BindPosesAreStoredRowByRow)
{
    Mesh* mesh = MakeMesh(Grid(1));
    Matrix4x4f m;
    // Each element holds its own memory position, so a stored value tells which slot it came from.
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = float(i);
    mesh->GetBindPoseWritable().push_back(m);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    {
        MemoryCacheWriter sink(data);
        BinaryWriteTransfer w(0, &sink);
        w.Transfer(mesh->GetBindPoseWritable(), "m_BindPose");
        w.CompleteWriting();
    }
    float stored[16];
    // The first 4 bytes hold the array's element count; one matrix of 16 floats, 64 bytes,
    // follows.
    std::memcpy(stored, data.data() + 4, 64);
    EXPECT_EQ(stored[1], m.Get(0, 1)) << "e01: row 0, column 1";
    // In memory the matrix is laid out by columns, so row 0, column 1 is slot 1 * 4 + 0 = 4. A
    // plain memory copy would have stored 1 here instead of 4.
    EXPECT_EQ(stored[1], m.m_Data[4]);
    DestroySingleObject(mesh);
}
} // namespace
