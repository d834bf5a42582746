/*
 * Writes canvas draw entries into one vertex buffer and one 16-bit index buffer, and recognises
 * the quads that form axis-aligned rectangles. Entries are laid end to end in the order given, so
 * a running vertex count places each one and rebases its indices. Rectangle detection runs the
 * same vertex and index writers into local storage and so judges the values the buffers receive.
 * Mesh references must last until the entries are released, after which every writer here skips
 * them. The colour tables are shared by all calls and constant once built.
 */
#include "Runtime/ui/CanvasGeometry.h"

#include "core/math/Color.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/ui/CanvasBatching.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace UI
{
namespace
{
struct ColorTables
{
    float linear[256];
    float gamma[256];
    ColorTables()
    {
        // The sRGB decoding curve: byte 10 (0.0392) is on the straight part and gives about
        // 0.00304, byte 11 (0.0431) is the first on the power curve. Byte 255 takes the last
        // branch and gives exactly 1.
        for (int i = 0; i < 256; ++i)
        {
            const double v = i / 255.0;
            double l;
            if (v <= 0.04045)
                l = v / 12.92;
            else if (v < 1.0)
                l = std::pow((v + 0.055) / 1.055, 2.4);
            else
                l = std::pow(v, 2.2);
            linear[i] = float(l);
            gamma[i] = float(v);
        }
    }
};
// Built on the first call; the language makes threads that arrive meanwhile wait for the finished
// tables.
const ColorTables& Tables()
{
    static const ColorTables tables;
    return tables;
}

// One channel of the source mesh from the entry's first vertex on; null
// when the mesh lacks it or stores it in a form the canvas does not read.
struct ChannelReader
{
    const uint8_t* p = nullptr;
    uint32_t stride = 0;
    const uint8_t* At(uint32_t k) const { return p + size_t(k) * stride; }
};

// Checks the channel's form but not its length: the caller must know that the entry's vertices lie
// inside the mesh before it reads through the result.
ChannelReader Channel(const VertexData& vd, int channel, uint8_t format, uint8_t minDimension, uint32_t first)
{
    ChannelReader r;
    const ChannelInfo& c = vd.GetChannel(channel);
    if (vd.GetDataPtr() == nullptr || c.dimension < minDimension || c.format != format)
        return r;
    r.stride = vd.GetChannelStride(channel);
    r.p = vd.GetDataPtr() + vd.GetChannelOffset(channel) + size_t(first) * r.stride;
    return r;
}

void WriteVertices(const CanvasDrawEntry& e, UIVertex* out, bool linear)
{
    const SharedMeshData& mesh = *e.sharedMesh;
    const VertexData& vd = mesh.vertexData;
    // Added in 64 bits so that a large first vertex cannot wrap past the test. When it fails, all
    // readers stay null and the full vertex count is still written, from defaults, so the entries
    // after it keep their places.
    const bool verticesInRange = uint64_t(e.firstVertex) + e.vertexCount <= vd.GetVertexCount();

    const Matrix4x4f& m = e.matrix;
    // Normals and tangents use the matrix divided by the length of its first column, so a uniform
    // scale of 2 leaves their length unchanged. A column of almost no length is not divided by.
    const float columnLength = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    const float inv = columnLength > 0.000001f ? 1.0f / columnLength : 1.0f;
    Matrix4x4f n = m;
    for (int k = 0; k < 12; ++k)
        n[k] *= inv;

    ChannelReader pos, nrm, col, uv0, uv1, tan;
    if (verticesInRange)
    {
        pos = Channel(vd, kShaderChannelVertex, kChannelFormatFloat, 3, e.firstVertex);
        nrm = Channel(vd, kShaderChannelNormal, kChannelFormatFloat, 3, e.firstVertex);
        col = Channel(vd, kShaderChannelColor, kChannelFormatColor, 4, e.firstVertex);
        uv0 = Channel(vd, kShaderChannelTexCoord0, kChannelFormatFloat, 2, e.firstVertex);
        uv1 = Channel(vd, kShaderChannelTexCoord1, kChannelFormatFloat, 2, e.firstVertex);
        tan = Channel(vd, kShaderChannelTangent, kChannelFormatFloat, 4, e.firstVertex);
    }
    const float* table = linear ? Tables().linear : Tables().gamma;
    // Alpha is a coverage value, not a light intensity, so it stays i / 255 in either colour
    // space.
    const float* alphaTable = Tables().gamma;
    const ColorRGBA& c = e.color;
    // White in gamma space leaves the bytes as they are; the common case.
    const bool copyColor = !linear && c.r == 1.0f && c.g == 1.0f && c.b == 1.0f && c.a == 1.0f;
    Color32 constantColor(255, 255, 255, 255);
    // Entry 255 is 1 in both tables: a mesh without colours counts as white and takes the entry's
    // colour.
    if (col.p == nullptr)
        constantColor = ColorRGBAToColor32(ColorRGBA(table[255] * c.r, table[255] * c.g, table[255] * c.b, c.a));
    for (uint32_t k = 0; k < e.vertexCount; ++k)
    {
        UIVertex& v = out[k];
        Vector3f p(0, 0, 0);
        if (pos.p != nullptr)
            std::memcpy(&p, pos.At(k), 12);
        v.position = m.MultiplyPoint3(p);
        if (nrm.p != nullptr)
        {
            Vector3f q;
            std::memcpy(&q, nrm.At(k), 12);
            v.normal = n.MultiplyVector3(q);
        }
        else
            v.normal = Vector3f(0, 0, -1);
        if (col.p == nullptr)
            v.color = constantColor;
        else if (copyColor)
            std::memcpy(&v.color, col.At(k), 4);
        else
        {
            // The vertex colour is converted; the renderer colour is applied as is.
            const uint8_t* b = col.At(k);
            v.color = ColorRGBAToColor32(
                ColorRGBA(table[b[0]] * c.r, table[b[1]] * c.g, table[b[2]] * c.b, alphaTable[b[3]] * c.a));
        }
        if (uv0.p != nullptr)
            std::memcpy(&v.uv0, uv0.At(k), 8);
        else
            v.uv0 = Vector2f(0, 0);
        if (uv1.p != nullptr)
            std::memcpy(&v.uv1, uv1.At(k), 8);
        else
            v.uv1 = Vector2f(0, 0);
        if (tan.p != nullptr)
        {
            float t[4];
            std::memcpy(t, tan.At(k), 16);
            const Vector3f d = n.MultiplyVector3(Vector3f(t[0], t[1], t[2]));
            // The fourth component is the sign that orients the bitangent, not a direction, so the
            // matrix leaves it alone.
            v.tangent = Vector4f(d.x, d.y, d.z, t[3]);
        }
        else
            v.tangent = Vector4f(1, 0, 0, -1);
    }
}

// Indices relative to the sub-batch's base vertex; a source index outside
// the entry's vertices is held to its first, so no draw reads past them.
void WriteIndices(const CanvasDrawEntry& e, uint16_t* indices, uint32_t written)
{
    const SharedMeshData& mesh = *e.sharedMesh;
    const uint32_t firstIndex = e.firstIndexByte / 2u;
    const bool indicesInRange = uint64_t(firstIndex) + e.indexCount <= mesh.GetIndexCount();

    const uint16_t* source = indicesInRange ? mesh.GetIndices() + firstIndex : nullptr;
    // The vertices already written to this sub-batch. With 70000 written and a base vertex of
    // 65000 it is 5000; source index 10 of an entry whose first vertex is 8 then becomes 5002.
    const uint32_t offset = written - e.baseVertex;
    for (uint32_t k = 0; k < e.indexCount; ++k)
    {
        // Without a usable source every index names the same vertex, so the triangles have no
        // area.
        uint32_t s = source != nullptr ? source[k] : e.firstVertex;
        if (s < e.firstVertex || s >= e.firstVertex + e.vertexCount)
            s = e.firstVertex;
        indices[k] = uint16_t(offset + (s - e.firstVertex));
    }
}

void WriteEntry(const CanvasDrawEntry& e, UIVertex* out, uint16_t* indices, uint32_t written, bool linear)
{
    WriteVertices(e, out, linear);
    WriteIndices(e, indices, written);
}

// A quad's vertices as the geometry job writes them, into local storage.
bool QuadVertices(const CanvasDrawEntry& e, bool linear, UIVertex (&v)[4])
{
    // The counts also protect the fixed arrays: four vertices here and six indices in
    // FindCanvasCoverQuad.
    if (!e.valid || e.sharedMesh == nullptr || e.vertexCount != 4 || e.indexCount != 6)
        return false;
    WriteVertices(e, v, linear);
    return true;
}

void SetCoverColor(const UIVertex (&v)[4], CanvasCoverQuad& q)
{
    // Taken after conversion and tinting. Unequal corner colours would be interpolated across the
    // quad, so only four identical ones at full alpha count as opaque.
    q.color = v[0].color;
    q.opaque = v[0].color.a == 255;
    for (int k = 1; k < 4; ++k)
        q.opaque = q.opaque && std::memcmp(&v[k].color, &v[0].color, sizeof(Color32)) == 0;
}

// The triangle's vertex (of 0-3) it leaves out; -1 unless it uses three
// different ones.
int LeftOut(const uint16_t* t)
{
    if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2])
        return -1;
    // The numbers 0 to 3 add up to 6, so the triangle 0, 1, 2 leaves out 3.
    return 6 - t[0] - t[1] - t[2];
}
} // namespace

// Leaves the result untouched on failure. On success it sets the rectangle, depth, colour and
// opacity, but not the quad's first index byte. A rectangle that is not opaque still succeeds.
bool FindCanvasCoverQuad(const CanvasDrawEntry& e, bool linear, CanvasCoverQuad& out)
{
    UIVertex v[4];
    if (!QuadVertices(e, linear, v))
        return false;
    const float x0 = std::min({v[0].position.x, v[1].position.x, v[2].position.x, v[3].position.x});
    const float x1 = std::max({v[0].position.x, v[1].position.x, v[2].position.x, v[3].position.x});
    const float y0 = std::min({v[0].position.y, v[1].position.y, v[2].position.y, v[3].position.y});
    const float y1 = std::max({v[0].position.y, v[1].position.y, v[2].position.y, v[3].position.y});
    // Negated so that NaN bounds fail as well as empty ones.
    if (!(x0 < x1 && y0 < y1))
        return false;
    // Every vertex on a corner, every corner taken once.
    int corners = 0;
    for (const UIVertex& p : v)
    {
        const bool onX = p.position.x == x0 || p.position.x == x1;
        const bool onY = p.position.y == y0 || p.position.y == y1;
        if (!onX || !onY || p.position.z != v[0].position.z)
            return false;
        // One bit per corner: the right side adds 1 and the top adds 2 to the bit's number. Two
        // vertices on the same corner leave another bit clear, and the mask misses 15.
        corners |= 1 << ((p.position.x == x1 ? 1 : 0) + (p.position.y == y1 ? 2 : 0));
    }
    if (corners != 15)
        return false;
    // Two triangles that leave out opposite corners share the other
    // diagonal, and so fill the rectangle.
    uint16_t indices[6];
    // Passing the base vertex as the written count makes the offset zero, so the indices come out
    // as 0 to 3 and can address the local vertices.
    WriteIndices(e, indices, e.baseVertex);
    const int a = LeftOut(indices), b = LeftOut(indices + 3);
    // The negative results must be tested first, since they would index outside the array. For 0,
    // 1, 2 and 2, 3, 0 the corners left out are 3 and 1, which must differ in both x and y.
    if (a < 0 || b < 0 || v[a].position.x == v[b].position.x || v[a].position.y == v[b].position.y)
        return false;
    out.xmin = x0;
    out.ymin = y0;
    out.xmax = x1;
    out.ymax = y1;
    out.z = v[0].position.z;
    SetCoverColor(v, out);
    return true;
}

// Keeps the stored rectangle and depth, so it suits only entries whose colour alone has changed. A
// quad that can no longer be read stops being opaque, and FindOverlayStart then passes over it.
void RefreshCanvasCoverQuad(const CanvasDrawEntry& e, bool linear, CanvasCoverQuad& quad)
{
    UIVertex v[4];
    if (QuadVertices(e, linear, v))
        SetCoverColor(v, quad);
    else
        quad.opaque = false;
}

const float* GetGammaToLinearTable()
{
    return Tables().linear;
}

// With either buffer null it writes nothing and only counts. The buffers need room for every valid
// entry, as no size is checked here. Entries of 4 and 8 vertices start at 0 and 4, and the result
// is 12.
uint32_t WriteCanvasGeometry(const CanvasDrawEntry* entries, size_t count, UIVertex* vertices, uint16_t* indices,
                             bool linearColorSpace)
{
    uint32_t written = 0;
    uint32_t indexPosition = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const CanvasDrawEntry& e = entries[i];
        // A skipped entry takes no room in either buffer.
        if (!e.valid || e.sharedMesh == nullptr)
            continue;
        if (vertices != nullptr && indices != nullptr)
            WriteEntry(e, vertices + written, indices + indexPosition, written, linearColorSpace);
        written += e.vertexCount;
        indexPosition += e.indexCount;
    }
    return written;
}

// The pointer is to the entry's own first vertex, not to the start of the buffer. Indices stay as
// they were, which holds while the entry keeps its vertex range.
void WriteCanvasEntryVertices(const CanvasDrawEntry& entry, UIVertex* vertices, bool linearColorSpace)
{
    if (entry.valid && entry.sharedMesh != nullptr && vertices != nullptr)
        WriteVertices(entry, vertices, linearColorSpace);
}

void ReleaseCanvasDrawEntries(CanvasDrawEntry* entries, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        CanvasDrawEntry& e = entries[i];
        if (e.valid && e.sharedMesh != nullptr)
            e.sharedMesh->Release(kMemVertexData);
        // Cleared so that a second call cannot drop the same reference twice.
        e.sharedMesh = nullptr;
        e.valid = 0;
    }
}
} // namespace UI
