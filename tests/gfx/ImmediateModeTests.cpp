// Immediate-mode drawing through the device's own buffer and through the
// dynamic VBO.
#include "Runtime/gfx/ImmediateMode.h"
#include "tests/gfx/GfxTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <cmath>
#include <cstring>

using gfx_test::CurrentDeviceTest;
using velto::test::RecordedDraw;

namespace
{
// Copies one vertex out of the recorded bytes, stepping by the vertex stride. The index is not
// checked, so callers first make sure that the draw holds enough vertices.
ImmediateVertexData VertexAt(const std::vector<uint8_t>& bytes, size_t index)
{
    ImmediateVertexData v;
    std::memcpy(&v, bytes.data() + index * kImmediateVertexStride, sizeof(v));
    return v;
}

class ImmediateMode : public CurrentDeviceTest
{
protected:
    // Vertex i at (i, 0, 0).
    void Draw(GfxPrimitiveType type, int count)
    {
        // Each vertex carries its own number as x, which lets a test tell from the recorded bytes
        // which vertices a draw received.
        device->ImmediateBegin(type, nullptr);
        for (int i = 0; i < count; ++i)
            device->ImmediateVertex(static_cast<float>(i), 0.0f, 0.0f);
        device->ImmediateEnd();
    }
};
} // namespace

TEST_F(ImmediateMode, VerticesOutsideAPrimitiveAndIncompletePrimitivesDrawNothing)
{
    // Without an open primitive the vertex is dropped before any buffer is opened for writing.
    device->ImmediateVertex(1, 2, 3);
    EXPECT_EQ(device->drawCount, 0u);
    EXPECT_EQ(device->Count("BeginVertexBufferWrite"), 0u);
    Draw(kPrimitiveTriangles, 2);
    EXPECT_EQ(device->drawCount, 0u);
    // Two vertices at 88 bytes each. The write has to be ended even if nothing is drawn, or the
    // buffer would stay open for the next primitive.
    EXPECT_EQ(device->LastArgs("EndVertexBufferWrite"), "176") << "the written bytes are still handed back";
    Draw(kPrimitiveTriangles, 5);
    ASSERT_EQ(device->draws.size(), 1u);
    const RecordedDraw& draw = device->draws[0];
    EXPECT_EQ(draw.indexBuffer, nullptr);
    EXPECT_EQ(draw.streams[0].stride, 88u);
    // The count is passed on as it is, not cut down to whole triangles: five vertices hold one
    // triangle and two left over.
    EXPECT_EQ(draw.ranges[0].vertexCount, 5u);
    EXPECT_EQ(draw.ranges[0].topology, kPrimitiveTriangles);
    // 768 * 88 = 67584, the size of the whole buffer and not of the few vertices used.
    EXPECT_EQ(device->LastArgs("UpdateVertexBuffer"), "0, 0, 67584, null, 0") << "one buffer of 768 vertices";
}

TEST_F(ImmediateMode, StripsContinueAcrossTheFlushWithoutLosingATriangleOrSegment)
{
    // The buffer holds 768 vertices, so 1000 leave 232 for the second draw. Repeating two makes
    // 234, starting at x = 766; repeating one makes 233, starting at 767. Since 766 is even, the
    // triangle strip also keeps its alternating winding.
    struct Case
    {
        GfxPrimitiveType type;
        uint32_t secondCount;
        float secondStartsAt;
    };
    // Triangle strips repeat the 767th and 768th vertices; line strips the
    // 768th.
    for (const Case& c : {Case{kPrimitiveTriangleStrip, 234, 766.0f}, Case{kPrimitiveLineStrip, 233, 767.0f}})
    {
        device->ClearCalls();
        Draw(c.type, 1000);
        ASSERT_EQ(device->draws.size(), 2u) << c.type;
        EXPECT_EQ(device->draws[0].ranges[0].vertexCount, 768u);
        const RecordedDraw& second = device->draws[1];
        EXPECT_EQ(second.ranges[0].vertexCount, c.secondCount);
        EXPECT_EQ(VertexAt(second.vertexBytes, 0).position[0], c.secondStartsAt);
        EXPECT_EQ(VertexAt(second.vertexBytes, c.secondCount - 1).position[0], 999.0f);
        // For the triangle strip this is 766 + 232 = 998, for the line strip 767 + 232 = 999, the
        // same as for one unbroken strip of 1000.
        const uint32_t primitives = GetPrimitiveCount(768, c.type) + GetPrimitiveCount(c.secondCount, c.type);
        EXPECT_EQ(primitives, GetPrimitiveCount(1000, c.type)) << "every primitive of the whole strip is drawn";
    }
    device->ClearCalls();
    Draw(kPrimitiveLines, 1000);
    ASSERT_EQ(device->draws.size(), 2u);
    // 768 is a multiple of 2, 3 and 4, so a full buffer never cuts a line, triangle or quad in
    // half and no vertex needs repeating.
    EXPECT_EQ(device->draws[1].ranges[0].vertexCount, 232u) << "lists start afresh";
}

TEST_F(ImmediateMode, AttributesResetAtBeginAndUnknownUnitsAreIgnored)
{
    device->ImmediateBegin(kPrimitivePoints, nullptr);
    device->ImmediateColor(0.25f, 0.5f, 0.75f, 1.0f);
    device->ImmediateNormal(0, 1, 0);
    // Sets all units at once; the next call then overrides unit 2 alone. Units 0 to 3 exist, so
    // the call for unit 4 must change nothing, which unit 3 still holding 1 confirms.
    device->ImmediateTexCoordAll(1, 2, 3);
    device->ImmediateTexCoord(2, 7, 8, 9);
    device->ImmediateTexCoord(4, 5, 5, 5);
    device->ImmediateVertex(1, 1, 1);
    device->ImmediateBegin(kPrimitiveTriangles, nullptr); // ignored while open
    // A nested begin leaves the open primitive as it was. Had it taken effect, the type would be
    // triangles and the single vertex would not be drawn.
    EXPECT_EQ(device->GetImmediateModeState().GetType(), kPrimitivePoints);
    device->ImmediateEnd();
    device->ImmediateBegin(kPrimitivePoints, nullptr);
    device->ImmediateVertex(2, 2, 2);
    device->ImmediateEnd();

    ASSERT_EQ(device->draws.size(), 2u);
    const ImmediateVertexData first = VertexAt(device->draws[0].vertexBytes, 0);
    EXPECT_EQ(first.color[1], 0.5f);
    EXPECT_EQ(first.normal[1], 1.0f);
    EXPECT_EQ(first.texCoords[0][1], 2.0f);
    EXPECT_EQ(first.texCoords[2][0], 7.0f);
    EXPECT_EQ(first.texCoords[3][0], 1.0f) << "unit 4 does not exist";
    // The second primitive set no attributes, so it shows the values begin restores: color 1,
    // normal 0 and texture coordinates 0, not what the first one left behind.
    const ImmediateVertexData second = VertexAt(device->draws[1].vertexBytes, 0);
    EXPECT_EQ(second.color[0], 1.0f);
    EXPECT_EQ(second.normal[1], 0.0f);
    EXPECT_EQ(second.texCoords[2][0], 0.0f);
}

TEST_F(ImmediateMode, DefaultBindingsFollowTheAttributeNumberingCapability)
{
    EXPECT_EQ(device->GetImmediateModeState().GetDefaultBindings().channels[2], kVertexChannelNormal);
    EXPECT_EQ(device->GetImmediateModeState().GetDefaultBindings().channels[1], kVertexChannelColor);
    // Read when the device is made, so the device has to be remade for the change to show.
    GetGfxCaps().alternativeAttributeNumbering = true;
    RemakeDevice();
    // Taken after the remake, because a reference into the earlier device's state would dangle.
    const VertexChannelBindings& bindings = device->GetImmediateModeState().GetDefaultBindings();
    for (int channel = 0; channel < 7; ++channel)
        EXPECT_EQ(bindings.channels[12 + channel], channel);
    VertexChannelBindings custom;
    custom.Bind(0, 3);
    device->ImmediateBegin(kPrimitivePoints, &custom);
    device->ImmediateVertex(0, 0, 0);
    device->ImmediateEnd();
    // Bindings given at begin replace the defaults for that draw: only target 3 is bound, so the
    // mask is 8.
    EXPECT_EQ(device->draws[0].bindings.targetMask, 1u << 3);
}

TEST_F(ImmediateMode, QuadsDrawThroughOneSharedIndexBuffer)
{
    Draw(kPrimitiveQuads, 8);
    Draw(kPrimitiveQuads, 4);
    // The index buffer is made once and serves both draws, whatever their number of quads.
    EXPECT_EQ(device->Count("CreateIndexBuffer"), 1u);
    ASSERT_EQ(device->draws.size(), 2u);
    const RecordedDraw& draw = device->draws[0];
    ASSERT_NE(draw.indexBuffer, nullptr);
    EXPECT_EQ(draw.ranges[0].topology, kPrimitiveTriangles);
    // Eight vertices are two quads, each drawn as two triangles: 2 * 6 = 12 indices.
    EXPECT_EQ(draw.ranges[0].indexCount, 12u);
    const auto* indices = static_cast<velto::test::RecordingIndexBuffer*>(draw.indexBuffer);
    // Sized for a full vertex buffer: 768 / 4 = 192 quads at 6 indices make 1152, at two bytes
    // each.
    ASSERT_EQ(indices->data.size(), 1152u * 2);
    uint16_t second[6];
    // Skips the first quad's six 16-bit indices. The second quad uses vertices 4 to 7, and both of
    // its triangles (5, 6, 4 and 6, 7, 4) keep the winding of the quad.
    std::memcpy(second, indices->data.data() + 12, sizeof(second));
    EXPECT_EQ(std::vector<uint16_t>(second, second + 6), (std::vector<uint16_t>{5, 6, 4, 6, 7, 4}));

    // Takes effect without remaking the device, so this capability is looked up while drawing.
    GetGfxCaps().hasNativeQuads = true;
    device->ClearCalls();
    Draw(kPrimitiveQuads, 4);
    EXPECT_EQ(device->draws[0].indexBuffer, nullptr);
    EXPECT_EQ(device->draws[0].ranges[0].topology, kPrimitiveQuads);
}

TEST_F(ImmediateMode, TheDynamicVBOPathDrawsChunksOfItsOwn)
{
    // Must be set before the remake, since the device chooses its drawing path when it is made.
    GetGfxCaps().immediateModeUsesDynamicVBO = true;
    RemakeDevice();
    Draw(kPrimitiveLines, 4);
    Draw(kPrimitiveLines, 1);
    // Fetched after the remake, because the earlier device no longer exists.
    velto::test::RecordingDynamicVBO* vbo = device->GetRecordingVBO();
    EXPECT_EQ(device->Count("CreateVertexBuffer"), 0u);
    EXPECT_EQ(vbo->requests, 2);
    // Matches the number of requests: a chunk is released even when its one vertex is too few for
    // a line and nothing is drawn.
    EXPECT_EQ(vbo->releases, 2);
    ASSERT_EQ(vbo->drawn.size(), 1u) << "one vertex is no line";
    EXPECT_EQ(vbo->drawn[0].stride, 88u);
    EXPECT_EQ(vbo->drawn[0].vertexCount, 4u);
    EXPECT_EQ(vbo->drawn[0].topology, kPrimitiveLines);

    // A failed request makes the vertices and the end of that primitive do nothing, so the count
    // of draws stays at one.
    vbo->failRequests = true;
    Draw(kPrimitiveLines, 4);
    EXPECT_EQ(vbo->drawn.size(), 1u) << "no chunk, no primitive";
}

TEST_F(ImmediateMode, ShapesAreACubeOfQuadsAndADodecahedronOfOutwardTriangles)
{
    device->ImmediateShape(kImmediateShapeCube, nullptr, 1, 2, 3, 0.5f);
    ASSERT_EQ(device->draws.size(), 1u);
    // Six faces of two triangles each, three indices per triangle.
    EXPECT_EQ(device->draws[0].ranges[0].indexCount, 36u);
    const ImmediateVertexData corner = VertexAt(device->draws[0].vertexBytes, 0);
    // The size is half the edge length: the first corner of the cube around (1, 2, 3) lies at +0.5
    // in x and -0.5 in y and z.
    EXPECT_EQ(corner.position[0], 1.5f);
    EXPECT_EQ(corner.position[1], 1.5f);
    EXPECT_EQ(corner.position[2], 2.5f);

    device->ClearCalls();
    device->ImmediateShape(kImmediateShapeSphere, nullptr, 0, 0, 0, 1.0f);
    ASSERT_EQ(device->draws.size(), 1u);
    // Twelve pentagons cut into three triangles each give 36 triangles, sent as 108 separate
    // vertices.
    ASSERT_EQ(device->draws[0].ranges[0].vertexCount, 108u);
    const std::vector<uint8_t>& bytes = device->draws[0].vertexBytes;
    for (int t = 0; t < 36; ++t)
    {
        float p[3][3];
        for (int k = 0; k < 3; ++k)
        {
            const ImmediateVertexData v = VertexAt(bytes, 3 * t + k);
            std::memcpy(p[k], v.position, sizeof(p[k]));
            // Every corner must lie at the same distance from the origin, within the tolerance.
            EXPECT_NEAR(std::sqrt(p[k][0] * p[k][0] + p[k][1] * p[k][1] + p[k][2] * p[k][2]), 1.258408f, 0.01f);
        }
        const float u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const float w[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        // The cross product of two edges is the triangle's normal. The shape is centred on the
        // origin, so the normal points outward exactly when its dot product with the triangle's
        // centre is positive. Swapping two vertices would turn the sign.
        const float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        const float centre[3] = {(p[0][0] + p[1][0] + p[2][0]) / 3, (p[0][1] + p[1][1] + p[2][1]) / 3,
                                 (p[0][2] + p[1][2] + p[2][2]) / 3};
        EXPECT_GT(n[0] * centre[0] + n[1] * centre[1] + n[2] * centre[2], 0.0f) << "triangle " << t;
    }

    velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kPreprocess);
    device->ClearCalls();
    // A shape number that is not known draws nothing and is logged once.
    device->ImmediateShape(2, nullptr, 0, 0, 0, 1);
    EXPECT_EQ(device->drawCount, 0u);
    EXPECT_EQ(log.Count("Unknown ImmediateShape"), 1u);
}

TEST_F(ImmediateMode, ACubeFaceHasTheSameOutwardWindingAsTheSphere)
{
    device->ImmediateShape(kImmediateShapeCube, nullptr, 0, 0, 0, 1.0f);
    const std::vector<uint8_t>& bytes = device->draws[0].vertexBytes;
    for (int face = 0; face < 6; ++face)
    {
        float p[3][3];
        // Three of a face's four vertices are enough to fix its winding, because the four lie in
        // one plane.
        for (int k = 0; k < 3; ++k)
            std::memcpy(p[k], VertexAt(bytes, 4 * face + k).position, sizeof(p[k]));
        const float u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const float w[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        const float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        // Any point of the face can stand in for its centre here, since the dot product with the
        // normal is the same across the whole plane.
        EXPECT_GT(n[0] * p[0][0] + n[1] * p[0][1] + n[2] * p[0][2], 0.0f) << "face " << face;
    }
}
