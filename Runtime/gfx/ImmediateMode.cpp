/*
 * Collects vertices one call at a time into mapped memory and draws them in batches. The GfxDevice
 * functions forward to an ImmediateModeState: the attribute setters change only its current
 * vertex, and Vertex copies that whole into the batch. Begin maps memory, Vertex draws and maps
 * again when the batch is full, and End draws the rest; a non-null m_Write is the sign of an open
 * batch. Attributes have to be set after Begin, which resets them.
 */
#include "Runtime/gfx/ImmediateMode.h"

#include "core/log/LogAssert.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDevice.h"

#include <cmath>
#include <cstring>

namespace
{
// Binding target by channel, in the field order of ImmediateVertexData. Normal goes to 2 and color
// to 1, so targets do not follow the channel order.
constexpr int kDefaultTargets[7] = {0, 2, 1, 4, 5, 6, 7};
constexpr int kAlternativeTargets[7] = {12, 13, 14, 15, 16, 17, 18};

// Counts whole primitives, so that Draw can skip an empty draw: 8 vertices as triangles give 2.
// The strip cases test n first because it is unsigned and 1 - 2 would wrap.
uint32_t PrimitivesOf(GfxPrimitiveType type, uint32_t n)
{
    switch (type)
    {
        case kPrimitiveTriangles:
            return n / 3;
        case kPrimitiveTriangleStrip:
            return n >= 2 ? n - 2 : 0;
        case kPrimitiveQuads:
            return n / 4;
        case kPrimitiveLines:
            return n / 2;
        case kPrimitiveLineStrip:
            return n >= 1 ? n - 1 : 0;
        case kPrimitivePoints:
            return n;
    }
    return 0;
}

// Describes ImmediateVertexData and must change with it. Each offset adds up the floats before it:
// color starts at 24 with 4 floats, so the first texture coordinate starts at 40, and the last
// ends at 76 + 12 = 88, the stride.
VertexChannelsLayout MakeImmediateLayout()
{
    VertexChannelsLayout layout;
    // VertexDeclarationCache compares layouts as raw bytes, so whatever is not set below has to be
    // zero.
    std::memset(&layout, 0, sizeof(layout));
    const uint8_t offsets[7] = {0, 12, 24, 40, 52, 64, 76};
    const uint8_t dims[7] = {3, 3, 4, 3, 3, 3, 3};
    for (int c = 0; c < 7; ++c)
        layout.channels[c] = VertexChannelsLayout::Channel{0, offsets[c], 0, dims[c]};
    return layout;
}
} // namespace

const VertexChannelsLayout& ImmediateModeState::GetVertexLayout()
{
    static const VertexChannelsLayout layout = MakeImmediateLayout();
    return layout;
}

ImmediateModeState::ImmediateModeState(GfxDevice& device)
    : m_Device(device), m_UseDynamicVBO(GetGfxCaps().immediateModeUsesDynamicVBO)
{
    const int* targets = GetGfxCaps().alternativeAttributeNumbering ? kAlternativeTargets : kDefaultTargets;
    for (int channel = 0; channel < 7; ++channel)
        m_DefaultBindings.Bind(channel, targets[channel]);
    m_Bindings = m_DefaultBindings;
    std::memset(&current, 0, sizeof(current));
    std::memset(&m_SavedStripVertex, 0, sizeof(m_SavedStripVertex));
    ResetAttributes();
}

void ImmediateModeState::ResetAttributes()
{
    std::memset(current.normal, 0, sizeof(current.normal));
    for (float& c : current.color)
        c = 1.0f;
    std::memset(current.texCoords, 0, sizeof(current.texCoords));
}

// Also closes an open batch without drawing it. The null pointers make the next Begin, or the next
// quad draw, create the buffers again.
void ImmediateModeState::ReleaseBuffers()
{
    if (m_VertexBuffer != nullptr)
        m_Device.DeleteVertexBuffer(m_VertexBuffer);
    if (m_QuadIndexBuffer != nullptr)
        m_Device.DeleteIndexBuffer(m_QuadIndexBuffer);
    m_VertexBuffer = nullptr;
    m_QuadIndexBuffer = nullptr;
    m_Write = nullptr;
    m_Count = 0;
}

// Asks for room for a full batch, since the final count is known only at Draw. On failure m_Write
// is null, and Vertex and End do nothing until a later Begin succeeds.
void ImmediateModeState::Map()
{
    if (m_UseDynamicVBO)
    {
        DynamicVBO& vbo = m_Device.GetDynamicVBO();
        m_Write = vbo.GetChunk(m_Chunk, kImmediateVertexStride, kImmediateMaxVertices, 0, m_Type) ? m_Chunk.vertices
                                                                                                  : nullptr;
    }
    else
    {
        m_Write = m_VertexBuffer != nullptr
                      ? static_cast<uint8_t*>(m_Device.BeginVertexBufferWrite(m_VertexBuffer, 0, kImmediateBufferBytes))
                      : nullptr;
    }
}

// Ignored while a batch is open, which keeps its type and bindings. The bindings are copied, so
// the caller's object may go away afterwards; null selects the defaults.
void ImmediateModeState::Begin(GfxPrimitiveType type, const VertexChannelBindings* bindings)
{
    if (m_Write != nullptr)
        return;
    if (!m_UseDynamicVBO && m_VertexBuffer == nullptr)
    {
        m_VertexBuffer = m_Device.CreateVertexBuffer();
        if (m_VertexBuffer != nullptr)
            m_Device.UpdateVertexBuffer(m_VertexBuffer, 0, 0, kImmediateBufferBytes, nullptr, 0);
    }
    m_Bindings = bindings != nullptr ? *bindings : m_DefaultBindings;
    m_Type = type;
    m_Count = 0;
    Map();
    ResetAttributes();
}

void ImmediateModeState::Vertex(float x, float y, float z)
{
    if (m_Write == nullptr)
        return;
    current.position[0] = x;
    current.position[1] = y;
    current.position[2] = z;
    std::memcpy(m_Write, &current, kImmediateVertexStride);
    m_Write += kImmediateVertexStride;
    ++m_Count;
    // Kept aside because Draw gives up the batch memory before the next batch needs this vertex;
    // the last one is still in current.
    if (m_Count == kImmediateMaxVertices - 1 && m_Type == kPrimitiveTriangleStrip)
        m_SavedStripVertex = current;
    // 768 divides by 2, 3 and 4, so full batches of lines, triangles or quads end on a whole
    // primitive and carry nothing over.
    if (m_Count < kImmediateMaxVertices)
        return;

    // The batch is full: draw it and go on in a fresh one. Strips repeat
    // their last vertices so that no triangle or segment falls in the gap.
    Draw();
    Map();
    if (m_Write == nullptr)
        return;
    // A strip of 770 vertices draws 766 triangles, then 2 more from the 2 repeated and 2 new
    // vertices: 768 in all. The first batch has an even vertex count, so the strip's alternating
    // winding carries on unchanged.
    if (m_Type == kPrimitiveTriangleStrip)
    {
        std::memcpy(m_Write, &m_SavedStripVertex, kImmediateVertexStride);
        std::memcpy(m_Write + kImmediateVertexStride, &current, kImmediateVertexStride);
        m_Write += 2 * kImmediateVertexStride;
        m_Count = 2;
    }
    else if (m_Type == kPrimitiveLineStrip)
    {
        // One shared vertex is enough: 769 vertices give 767 segments, then 1 from the repeated
        // vertex and the new one.
        std::memcpy(m_Write, &current, kImmediateVertexStride);
        m_Write += kImmediateVertexStride;
        m_Count = 1;
    }
}

// Gives the mapped memory back and draws if there is a whole primitive. The first part happens
// even for an empty batch, since Begin has mapped memory for it.
void ImmediateModeState::Draw()
{
    const uint32_t n = m_Count;
    const uint32_t primitives = PrimitivesOf(m_Type, n);
    VertexDeclaration* declaration = m_Device.GetVertexDeclaration(GetVertexLayout());
    if (m_UseDynamicVBO)
    {
        DynamicVBO& vbo = m_Device.GetDynamicVBO();
        vbo.ReleaseChunk(m_Chunk, n, 0);
        if (primitives >= 1)
            vbo.DrawChunk(m_Chunk, m_Bindings, declaration);
    }
    else
    {
        m_Device.EndVertexBufferWrite(m_VertexBuffer, n * kImmediateVertexStride);
        if (primitives >= 1)
        {
            const VertexStreamSource stream = {m_VertexBuffer, kImmediateVertexStride};
            DrawBuffersRange range;
            IndexBuffer* indices = nullptr;
            if (m_Type == kPrimitiveQuads && !GetGfxCaps().hasNativeQuads)
            {
                // Built once for a full batch of 192 quads and reused, as the pattern depends only
                // on the quad number.
                if (m_QuadIndexBuffer == nullptr)
                {
                    uint16_t quadIndices[kImmediateQuadIndexCount];
                    for (uint16_t q = 0; q < kImmediateMaxVertices / 4; ++q)
                    {
                        const uint16_t b = static_cast<uint16_t>(4 * q);
                        // Quad 1 has b = 4 and gives 5, 6, 4 and 6, 7, 4: two triangles with the
                        // quad's own winding.
                        const uint16_t quad[6] = {static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2), b,
                                                  static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3), b};
                        std::memcpy(quadIndices + 6 * q, quad, sizeof(quad));
                    }
                    m_QuadIndexBuffer = m_Device.CreateIndexBuffer();
                    if (m_QuadIndexBuffer != nullptr)
                        m_Device.UpdateIndexBuffer(m_QuadIndexBuffer, 0, 0, sizeof(quadIndices), quadIndices, 0);
                }
                indices = m_QuadIndexBuffer;
                range.topology = kPrimitiveTriangles;
                // Dividing first drops an unfinished quad: 10 vertices give 2 * 6 = 12 indices.
                range.indexCount = n / 4 * 6;
            }
            else
                range.topology = m_Type;
            range.vertexCount = n;
            m_Device.DrawBuffers(indices, &stream, 1, &range, 1, declaration, m_Bindings);
        }
    }
    m_Write = nullptr;
    m_Count = 0;
}

void ImmediateModeState::End()
{
    if (m_Write == nullptr)
        return;
    Draw();
}

namespace
{
struct Vec3
{
    float x, y, z;
};

// The ring must list the corners in order around the face, in either direction: if the first
// normal points towards the centre, two corners of each triangle are swapped. The triangles are
// 0-1-2, 0-2-3 and 0-3-4.
void EmitFace(ImmediateModeState& state, const Vec3* ring[5], Vec3 centre)
{
    // Fan of three triangles, wound like the cube's faces: the normal of
    // the first triangle points away from the centre.
    const Vec3 a = *ring[0], b = *ring[1], c = *ring[2];
    const Vec3 u = {b.x - a.x, b.y - a.y, b.z - a.z};
    const Vec3 v = {c.x - a.x, c.y - a.y, c.z - a.z};
    const Vec3 n = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const Vec3 out = {a.x - centre.x, a.y - centre.y, a.z - centre.z};
    const bool reverse = n.x * out.x + n.y * out.y + n.z * out.z < 0.0f;
    for (int t = 1; t < 4; ++t)
    {
        const Vec3* tri[3] = {ring[0], ring[t], ring[t + 1]};
        if (reverse)
            std::swap(tri[1], tri[2]);
        for (const Vec3* p : tri)
            state.Vertex(p->x, p->y, p->z);
    }
}
} // namespace

// When no batch is open, Begin resets the attributes, so a color set before the call does not
// reach the shape. For the cube, size is half the edge.
void ImmediateModeState::Shape(int shape, const VertexChannelBindings* bindings, float x, float y, float z, float size)
{
    if (shape == kImmediateShapeCube)
    {
        Begin(kPrimitiveQuads, bindings);
        std::memset(current.normal, 0, sizeof(current.normal));
        const float x0 = x - size, x1 = x + size, y0 = y - size, y1 = y + size, z0 = z - size, z1 = z + size;
        const float cube[24][3] = {
            {x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x0, y0, z1}, {x1, y0, z1},
            {x1, y1, z1}, {x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1},
            {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {x0, y0, z0}, {x1, y0, z0},
            {x1, y0, z1}, {x0, y0, z1}, {x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1},
        };
        for (const auto& p : cube)
            Vertex(p[0], p[1], p[2]);
        End();
        return;
    }
    if (shape == kImmediateShapeSphere)
    {
        // A dodecahedron whose inscribed sphere has radius size.
        Begin(kPrimitiveTriangles, bindings);
        std::memset(current.normal, 0, sizeof(current.normal));
        // Distance from the centre to a corner. Heights and radii are fractions of it: 0.795 *
        // 1.258408 is about 1, so the top face lies size above the centre.
        const float r = 1.258408f * size;
        const float kPi = 3.14159265358979f;
        Vec3 rings[4][5];
        const float heights[4] = {0.795f, 0.188f, -0.188f, -0.795f};
        const float radii[4] = {0.607f, 0.982f, 0.982f, 0.607f};
        for (int ring = 0; ring < 4; ++ring)
            for (int k = 0; k < 5; ++k)
            {
                // The two lower rings are turned half a step, so that C[0] at 36 degrees lies
                // between B[0] at 0 and B[1] at 72.
                const float degrees = 72.0f * k + (ring >= 2 ? 36.0f : 0.0f);
                const float a = degrees * kPi / 180.0f;
                rings[ring][k] =
                    Vec3{x + radii[ring] * r * std::cos(a), y + radii[ring] * r * std::sin(a), z + heights[ring] * r};
            }
        const Vec3 centre = {x, y, z};
        const Vec3 *A = rings[0], *B = rings[1], *C = rings[2], *D = rings[3];
        const Vec3* top[5] = {&A[0], &A[1], &A[2], &A[3], &A[4]};
        EmitFace(*this, top, centre);
        // Ten side faces plus top and bottom make 12 faces of 3 triangles, 108 vertices, which fit
        // one batch.
        for (int k = 0; k < 5; ++k)
        {
            const int k1 = (k + 1) % 5;
            const Vec3* upper[5] = {&A[k], &A[k1], &B[k1], &C[k], &B[k]};
            EmitFace(*this, upper, centre);
            const Vec3* lower[5] = {&C[k], &B[k1], &C[k1], &D[k1], &D[k]};
            EmitFace(*this, lower, centre);
        }
        const Vec3* bottom[5] = {&D[4], &D[3], &D[2], &D[1], &D[0]};
        EmitFace(*this, bottom, centre);
        End();
        return;
    }
    VELTO_LOG_ENTRY("Unknown ImmediateShape", kLogModeErrorFlagged, 0);
}

// The device's immediate-mode operations.

void GfxDevice::ImmediateShape(int shape, const VertexChannelBindings* bindings, float x, float y, float z, float size)
{
    m_Immediate->Shape(shape, bindings, x, y, z, size);
}

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    m_Immediate->Vertex(x, y, z);
}

void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    float* n = m_Immediate->current.normal;
    n[0] = x;
    n[1] = y;
    n[2] = z;
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    float* c = m_Immediate->current.color;
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
}

void GfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    for (float* uv : m_Immediate->current.texCoords)
    {
        uv[0] = x;
        uv[1] = y;
        uv[2] = z;
    }
}

// Units outside 0 to 3 are ignored, as texCoords has four entries.
void GfxDevice::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (unit < 0 || unit > 3)
        return;
    float* uv = m_Immediate->current.texCoords[unit];
    uv[0] = x;
    uv[1] = y;
    uv[2] = z;
}

void GfxDevice::ImmediateBegin(GfxPrimitiveType type, const VertexChannelBindings* bindings)
{
    m_Immediate->Begin(type, bindings);
}

void GfxDevice::ImmediateEnd()
{
    m_Immediate->End();
}
