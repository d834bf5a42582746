// Vertex formats: one per layout, declarations per requested mask, texture
// coordinate fallback and the device's default streams.
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshVertexFormat.h"
#include "tests/meshes/MeshTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using meshes_test::Grid;
using meshes_test::MakeMesh;
using meshes_test::ScopedRecordingDevice;

// Zeroes the whole table before building, so a table used for a second layout keeps no channel of
// the first. It returns the caller's own table, which lets the call sit inside
// ToVertexChannelsLayout; the result lives as long as that table.
ChannelTable& Layout(ChannelTable& t, uint32_t mask)
{
    std::memset(t, 0, sizeof(ChannelTable));
    BuildDefaultChannelLayout(mask, kDefaultChannelFormats, t);
    return t;
}

TEST(MeshVertexFormat, OneFormatPerLayout)
{
    // Declared first and so destroyed last: the manager and the formats it hands out go while the
    // device is still in place.
    ScopedRecordingDevice device;
    MeshVertexFormatManager manager;
    ChannelTable a, b;
    // Two separate tables are filled from the same mask, so getting the same pointer twice shows
    // that formats are matched by the content of the layout, not by the table's address.
    MeshVertexFormat* first = manager.GetVertexFormat(ToVertexChannelsLayout(Layout(a, kChannelMaskVertex | kChannelMaskNormal)));
    EXPECT_EQ(manager.GetVertexFormat(ToVertexChannelsLayout(Layout(b, kChannelMaskVertex | kChannelMaskNormal))), first);
    // Both tables still name the same channels; one moved offset is enough to make a different
    // layout, and hence a different format.
    b[kShaderChannelNormal].offset = 16;
    MeshVertexFormat* other = manager.GetVertexFormat(ToVertexChannelsLayout(b));
    EXPECT_NE(other, first);
    // The repeated request above used up no number, so the next new layout gets the very next one.
    EXPECT_EQ(other->GetNumber(), first->GetNumber() + 1);
    // Two formats with this mask exist by now. The lookup by mask has to return the one with the
    // default layout, not the one with the moved normal.
    EXPECT_EQ(manager.GetVertexFormatForMask(kChannelMaskVertex | kChannelMaskNormal), first);
}

TEST(MeshVertexFormat, TextureSetsFallBackAndColourIsDefaultedOnGLESOnly)
{
    ScopedRecordingDevice device;
    ChannelTable t;
    MeshVertexFormat onlyUV0(1, ToVertexChannelsLayout(Layout(t, kChannelMaskVertex | kChannelMaskTexCoord0)), false);
    // The request is first cut down to what the format can serve, and the declaration is built
    // from the result. Null means that no second format takes part.
    VertexChannelsLayout d = onlyUV0.BuildDeclarationLayout(onlyUV0.RestrictRequest(kChannelMaskVertex | kChannelMaskTexCoords), nullptr);
    for (int c = kShaderChannelTexCoord1; c <= kShaderChannelTexCoord3; ++c)
        EXPECT_EQ(d.channels[c].offset, d.channels[kShaderChannelTexCoord0].offset) << "set " << c - 3 << " reads set 0";
    MeshVertexFormat onlyUV1(2, ToVertexChannelsLayout(Layout(t, kChannelMaskVertex | kChannelMaskTexCoord1)), false);
    d = onlyUV1.BuildDeclarationLayout(onlyUV1.RestrictRequest(kChannelMaskVertex | kChannelMaskTexCoords), nullptr);
    // The fallback looks at lower sets. Set 0 has none below it, so it stays missing, which shows
    // as dimension 0, although set 1 is there.
    EXPECT_EQ(d.channels[kShaderChannelTexCoord0].dimension, 0) << "nothing lower to reuse";
    // Set 3 passes over the missing set 2 and reads set 1.
    EXPECT_EQ(d.channels[kShaderChannelTexCoord3].offset, d.channels[kShaderChannelTexCoord1].offset);

    // GLES feeds a missing colour from a default stream after the mesh's own.
    d = onlyUV0.BuildDeclarationLayout(onlyUV0.RestrictRequest(kChannelMaskVertex | kChannelMaskColor), nullptr);
    // The mesh has one stream, number 0, so the default stream takes number 1.
    EXPECT_EQ(d.channels[kShaderChannelColor].stream, 1);
    EXPECT_EQ(d.channels[kShaderChannelColor].format, kChannelFormatColor);
    EXPECT_EQ(onlyUV0.RestrictRequest(kChannelMaskVertex | kChannelMaskNormal), uint32_t(kChannelMaskVertex))
        << "channels neither present nor defaultable are dropped before the key";
    // The same format object answers differently after the switch, so the renderer is looked up
    // when a declaration is built and not fixed at construction.
    device->SetRenderer(kGfxRendererMetal);
    d = onlyUV0.BuildDeclarationLayout(onlyUV0.RestrictRequest(kChannelMaskVertex | kChannelMaskColor), nullptr);
    EXPECT_EQ(d.channels[kShaderChannelColor].dimension, 0) << "Metal defaults nothing";
}

TEST(MeshVertexFormat, SecondFormatsOverrideAndNumberTheirStreamsAfter)
{
    ScopedRecordingDevice device;
    ChannelTable t;
    MeshVertexFormat mesh(1, ToVertexChannelsLayout(Layout(t, kChannelMaskVertex | kChannelMaskColor)), false);
    MeshVertexFormat extra(2, ToVertexChannelsLayout(Layout(t, kChannelMaskColor)), false);
    const VertexChannelsLayout d =
        mesh.BuildDeclarationLayout(mesh.RestrictRequest(kChannelMaskVertex | kChannelMaskColor), &extra);
    // In the mesh's own layout the colour shares stream 0 with the position. Stream 1 with offset
    // 0 can therefore come from the second format alone, whose single channel starts its vertex.
    EXPECT_EQ(d.channels[kShaderChannelColor].stream, 1);
    EXPECT_EQ(d.channels[kShaderChannelColor].offset, 0);
    // Three requests leave two entries: the repeat finds the first one, and the request without a
    // second format has a key of its own.
    mesh.GetVertexDeclaration(kChannelMaskVertex | kChannelMaskColor, &extra);
    mesh.GetVertexDeclaration(kChannelMaskVertex | kChannelMaskColor, &extra);
    mesh.GetVertexDeclaration(kChannelMaskVertex | kChannelMaskColor);
    EXPECT_EQ(mesh.GetCachedDeclarationCount(), 2u) << "keyed by mask and second format";
}

TEST(MeshVertexFormat, MeshBuffersAppendTheSecondMeshsStreams)
{
    ScopedRecordingDevice device;
    Mesh* mesh = MakeMesh(Grid(4), {0, 1, 2});
    // This mesh gets no triangles, as it serves here just as a source of vertex streams.
    Mesh* colours = MakeMesh(Grid(4));
    const std::vector<Color32> c(4, Color32(1, 2, 3, 4));
    colours->SetColors32(c.data(), 4);
    MeshBuffers buffers;
    ASSERT_TRUE(mesh->GetMeshBuffers(buffers, kChannelMaskVertex | kChannelMaskColor, colours));
    EXPECT_EQ(buffers.streamCount, 2) << "the second mesh's stream, no default colour";
    MeshBuffers alone;
    ASSERT_TRUE(mesh->GetMeshBuffers(alone, kChannelMaskVertex | kChannelMaskColor));
    EXPECT_EQ(alone.streamCount, 2) << "its own stream and the default colour stream";
    // The count is two in both cases, so the stride is checked as well to tell that stream 1 is
    // the default colour.
    EXPECT_EQ(alone.streams[1].stride, 8u);
    Mesh* empty = NewObject<Mesh>();
    MeshBuffers none;
    // A mesh without vertices fails the call and leaves no stream behind in the output.
    EXPECT_FALSE(empty->GetMeshBuffers(none, kChannelMaskVertex));
    EXPECT_EQ(none.streamCount, 0);
    for (Mesh* m : {mesh, colours, empty})
        DestroySingleObject(m);
}

TEST(MeshUpload, DevicesWithoutHalfVerticesGetFloats)
{
    ScopedRecordingDevice device(kGfxRendererOpenGLES20);
    Mesh* mesh = MakeMesh(Grid(3), {0, 1, 2});
    ChannelFormats formats;
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    // One entry of a copy of the defaults is changed, so the position keeps its usual format.
    formats[kShaderChannelTexCoord0] = {kChannelFormatFloat16, 2};
    mesh->ResizeVertices(3, kChannelMaskVertex | kChannelMaskTexCoord0, &formats);
    // Resizing stores the half format as asked, even on this device. The conversion happens in
    // PostLoad, which is why the format is checked on both sides of that call.
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelTexCoord0).format, kChannelFormatFloat16);
    mesh->PostLoad(kPostLoadFromFile);
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelTexCoord0).format, kChannelFormatFloat);
    std::vector<Vector3f> p;
    mesh->GetVertices(p);
    // Two halves take 4 bytes and two floats take 8, so each vertex grows and the positions after
    // the first have to move. The last vertex is read because a wrong stride would displace it
    // furthest.
    EXPECT_EQ(p[2], Grid(3)[2]) << "other channels keep their values";
    DestroySingleObject(mesh);
}
} // namespace
