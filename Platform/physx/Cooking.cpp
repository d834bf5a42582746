// Cooking into our own mesh format, and reading it back.
//
// Layout (little-endian, as written by this machine):
//   "VCMS"  magic
//   u32     format version (1)
//   u32     kind: 1 triangle mesh, 2 convex mesh
//   u32     vertex count V
//   u32     triangle count T (0 for a convex mesh)
//   f32     3 x V vertex positions
//   u32     3 x T vertex indices
//   u32     T source-triangle indices (the remap)
// Every count is checked against the limits below and every index against
// V before anything is built; the arrays are read in bounded chunks, so a
// count that lies about a short stream fails without a large allocation.
#include "Platform/physx/internal/BulletScene.h"
#include "core/log/Assert.h"

#include <cmath>
#include <cstring>

namespace physx
{
namespace
{
// Writes mesh descriptions to a stream as checked, tightly packed binary data and builds mesh
// objects from such data. The cook functions validate the whole description before writing the
// header and then the arrays. On loading, ReadCommon checks the header and the vertices for both
// kinds of mesh; createTriangleMesh then reads indices and remap from where it stopped and builds
// the collision tree. Both directions share the header struct and the constants here, so a change
// to the layout must be made on both sides and calls for a new version number.
constexpr char kMagic[4] = {'V', 'C', 'M', 'S'};
constexpr PxU32 kVersion = 1;
constexpr PxU32 kKindTriangles = 1;
constexpr PxU32 kKindConvex = 2;
constexpr PxU32 kMaxVertices = 1u << 22;
// With these limits the byte sizes fit in 32 bits: the largest array, three 4-byte indices for
// 8388608 triangles, takes 100663296 bytes.
constexpr PxU32 kMaxTriangles = 1u << 23;
// Counted in elements, not bytes.
constexpr PxU32 kChunk = 16384;

struct Header
{
    char magic[4];
    PxU32 version;
    PxU32 kind;
    PxU32 vertexCount;
    PxU32 triangleCount;
};
// The struct is written and read as raw memory, so padding or a new field would silently change
// the format.
static_assert(sizeof(Header) == 20, "cooked header is 20 bytes");

bool WriteAll(PxOutputStream& stream, const void* data, size_t bytes)
{
    // An empty array counts as written without touching the stream; a short write counts as
    // failure.
    return bytes == 0 || stream.write(data, static_cast<PxU32>(bytes)) == bytes;
}

// Reads count elements in chunks; false when the stream ends first.
template <class T> bool ReadArray(PxInputStream& stream, PxU32 count, std::vector<T>& out)
{
    out.clear();
    // Memory grows only as data arrives. A count of 40000 is read as 16384, 16384 and 7232
    // elements. After a failure the array still holds a partial result, which the callers discard.
    while (out.size() < count)
    {
        const size_t n = std::min<size_t>(kChunk, count - out.size());
        const size_t at = out.size();
        out.resize(at + n);
        const PxU32 bytes = static_cast<PxU32>(n * sizeof(T));
        if (stream.read(out.data() + at, bytes) != bytes)
            return false;
    }
    return true;
}

PxVec3 ReadPoint(const PxBoundedData& points, PxU32 i)
{
    VELTO_ASSERT(points.data != nullptr && i < points.count);
    PxVec3 v;
    // Copying the bytes allows any stride and alignment in the caller's data.
    std::memcpy(&v, static_cast<const unsigned char*>(points.data) + static_cast<size_t>(i) * points.stride,
                sizeof v);
    return v;
}

PxU32 ReadIndex(const PxBoundedData& triangles, bool sixteenBit, PxU32 triangle, int corner)
{
    // The stride separates triangles, while the three indices of a triangle lie next to each
    // other.
    const unsigned char* base = static_cast<const unsigned char*>(triangles.data) +
                                static_cast<size_t>(triangle) * triangles.stride;
    if (sixteenBit)
    {
        PxU16 i;
        std::memcpy(&i, base + corner * sizeof(PxU16), sizeof i);
        return i;
    }
    PxU32 i;
    std::memcpy(&i, base + corner * sizeof(PxU32), sizeof i);
    return i;
}

bool FinitePoint(const PxVec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool PointsValid(const PxBoundedData& points)
{
    // Tested first, because ReadPoint needs valid data and a stride that covers a whole point.
    if (points.data == nullptr || points.count == 0 || points.count > kMaxVertices || points.stride < sizeof(PxVec3))
        return false;
    for (PxU32 i = 0; i < points.count; ++i)
        if (!FinitePoint(ReadPoint(points, i)))
            return false;
    return true;
}

// Bullet keeps pointers into the vertex and index arrays instead of copying them, so neither
// vector may be resized or freed while the shape exists. There must be at least one vertex, which
// ReadCommon has ensured.
void BuildBvh(PxTriangleMesh::Impl& m)
{
    m.array = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(m.indices.size() / 3), reinterpret_cast<int*>(m.indices.data()),
        static_cast<int>(3 * sizeof(PxU32)), static_cast<int>(m.vertices.size()), &m.vertices[0].x,
        static_cast<int>(sizeof(PxVec3)));
    // The two flags ask for quantized bounds and for the tree to be built right away.
    m.bvh = std::make_unique<btBvhTriangleMeshShape>(m.array.get(), true, true);
}
} // namespace

PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params)
{
    // The foundation must be the current one. A mismatch returns null without a report.
    if (version != PX_PHYSICS_VERSION || &foundation != PxGetFoundation())
        return nullptr;
    PxCooking* cooking = new PxCooking(params);
    cooking->mFoundation = &foundation;
    return cooking;
}

void PxCooking::release()
{
    delete this;
}

bool PxCooking::cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) const
{
    const bool sixteen = (desc.flags & PxMeshFlag::e16_BIT_INDICES) != 0;
    const PxU32 indexSize = sixteen ? 2u : 4u;
    // The stride must cover three indices of the chosen width: 6 or 12 bytes.
    if (!PointsValid(desc.points) || desc.triangles.data == nullptr || desc.triangles.count == 0 ||
        desc.triangles.count > kMaxTriangles || desc.triangles.stride < 3 * indexSize)
    {
        mFoundation->report(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__,
                            "cookTriangleMesh: the mesh description is not valid");
        return false;
    }
    const bool flip = (desc.flags & PxMeshFlag::eFLIPNORMALS) != 0;
    std::vector<PxU32> indices, remap;
    indices.reserve(static_cast<size_t>(desc.triangles.count) * 3);
    remap.reserve(desc.triangles.count);
    for (PxU32 t = 0; t < desc.triangles.count; ++t)
    {
        PxU32 i0 = ReadIndex(desc.triangles, sixteen, t, 0);
        PxU32 i1 = ReadIndex(desc.triangles, sixteen, t, 1);
        PxU32 i2 = ReadIndex(desc.triangles, sixteen, t, 2);
        // Failing here leaves the stream untouched, since nothing is written until every triangle
        // has passed.
        if (i0 >= desc.points.count || i1 >= desc.points.count || i2 >= desc.points.count)
        {
            mFoundation->report(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__,
                                "cookTriangleMesh: triangle %u indexes past the %u vertices", t, desc.points.count);
            return false;
        }
        // Degenerate triangles collide with nothing; the remap keeps the source index.
        if (i0 == i1 || i1 == i2 || i0 == i2)
            continue;
        // Swapping two corners reverses the winding and with it the normal: (0,1,2) becomes
        // (0,2,1).
        if (flip)
            std::swap(i1, i2);
        indices.insert(indices.end(), {i0, i1, i2});
        // Stays in step with indices, one entry per kept triangle. If the second of three
        // triangles is degenerate, the remap is 0, 2, so cooked triangle 1 still leads back to
        // source triangle 2.
        remap.push_back(t);
    }
    if (remap.empty())
    {
        mFoundation->report(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__,
                            "cookTriangleMesh: every triangle is degenerate");
        return false;
    }
    Header header;
    std::memcpy(header.magic, kMagic, 4);
    header.version = kVersion;
    header.kind = kKindTriangles;
    // All the points are kept, including ones no triangle uses, so the indices need no
    // renumbering.
    header.vertexCount = desc.points.count;
    // The number of triangles kept, which can be lower than the description's count.
    header.triangleCount = static_cast<PxU32>(remap.size());
    // Packs the points tightly whatever the source stride, as the reader expects.
    std::vector<PxVec3> points(desc.points.count);
    for (PxU32 i = 0; i < desc.points.count; ++i)
        points[i] = ReadPoint(desc.points, i);
    // The order is the order of reading. The chain stops at the first failed write, so a false
    // result can leave a partial mesh in the stream.
    return WriteAll(stream, &header, sizeof header) && WriteAll(stream, points.data(), points.size() * sizeof(PxVec3)) &&
           WriteAll(stream, indices.data(), indices.size() * sizeof(PxU32)) &&
           WriteAll(stream, remap.data(), remap.size() * sizeof(PxU32));
}

bool PxCooking::cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream) const
{
    if (!PointsValid(desc.points) || desc.points.count < 4)
    {
        mFoundation->report(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__,
                            "cookConvexMesh: a hull needs at least 4 finite points");
        return false;
    }
    std::vector<PxVec3> points(desc.points.count);
    for (PxU32 i = 0; i < desc.points.count; ++i)
        points[i] = ReadPoint(desc.points, i);
    // The hull is kept as its points; beyond the vertex limit, Bullet's hull
    // reduction picks the extreme ones.
    if (desc.vertexLimit >= 4 && points.size() > desc.vertexLimit)
    {
        btConvexHullShape hull(&points[0].x, static_cast<int>(points.size()), static_cast<int>(sizeof(PxVec3)));
        hull.optimizeConvexHull();
        points.clear();
        for (int i = 0; i < hull.getNumPoints() && points.size() < desc.vertexLimit; ++i)
            points.push_back(ToPx(hull.getUnscaledPoints()[i]));
    }
    Header header;
    std::memcpy(header.magic, kMagic, 4);
    header.version = kVersion;
    header.kind = kKindConvex;
    // Taken after any reduction, so it matches the points that follow the header.
    header.vertexCount = static_cast<PxU32>(points.size());
    header.triangleCount = 0;
    return WriteAll(stream, &header, sizeof header) && WriteAll(stream, points.data(), points.size() * sizeof(PxVec3));
}

namespace
{
// The header and the vertices, checked; null message on success.
const char* ReadCommon(PxInputStream& stream, PxU32 kind, Header& header, std::vector<PxVec3>& vertices)
{
    // The header checks run before its counts are used, so a wrong file is turned away without
    // reading its arrays.
    if (stream.read(&header, sizeof header) != sizeof header)
        return "the cooked data is shorter than its header";
    if (std::memcmp(header.magic, kMagic, 4) != 0)
        return "the data is not a cooked mesh";
    if (header.version != kVersion)
        return "the cooked mesh has an unknown format version";
    if (header.kind != kind)
        return "the cooked data holds another kind of mesh";
    if (header.vertexCount == 0 || header.vertexCount > kMaxVertices)
        return "the cooked mesh's vertex count is out of range";
    // The two kinds have opposite rules: a triangle mesh needs triangles, a hull must have none
    // and needs at least four points.
    if (kind == kKindTriangles && (header.triangleCount == 0 || header.triangleCount > kMaxTriangles))
        return "the cooked mesh's triangle count is out of range";
    if (kind == kKindConvex && (header.triangleCount != 0 || header.vertexCount < 4))
        return "the cooked hull's counts are not valid";
    if (!ReadArray(stream, header.vertexCount, vertices))
        return "the cooked data ends inside its vertices";
    // Cooking refuses such points too, but the stream's bytes may not have come from it unchanged.
    for (const PxVec3& v : vertices)
        if (!FinitePoint(v))
            return "the cooked mesh has a vertex that is not finite";
    // For a triangle mesh the stream now stands at the first index.
    return nullptr;
}
} // namespace

PxTriangleMesh* PxPhysics::createTriangleMesh(PxInputStream& stream)
{
    // Owned here until the mesh takes it over, so the early return frees whatever was read.
    auto impl = std::make_unique<PxTriangleMesh::Impl>();
    Header header;
    const char* error = ReadCommon(stream, kKindTriangles, header, impl->vertices);
    // Each stage runs only while no error is set, which keeps the first message. The product
    // cannot overflow, as ReadCommon has limited the count to 8388608.
    if (error == nullptr && !ReadArray(stream, header.triangleCount * 3, impl->indices))
        error = "the cooked data ends inside its triangles";
    if (error == nullptr && !ReadArray(stream, header.triangleCount, impl->remap))
        error = "the cooked data ends inside its triangle remap";
    if (error == nullptr)
        for (PxU32 index : impl->indices)
            if (index >= header.vertexCount)
            {
                error = "the cooked mesh has a triangle index past its vertices";
                break;
            }
    if (error == nullptr)
        for (PxU32 source : impl->remap)
            if (source > 0x7FFFFFFFu)
            {
                error = "the cooked mesh's triangle remap is out of range";
                break;
            }
    if (error != nullptr)
    {
        mFoundation->report(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__, "createTriangleMesh: %s", error);
        return nullptr;
    }
    // Must follow all the checks. The arrays stay at the same address afterwards, since release
    // below hands over the pointer without moving the contents.
    BuildBvh(*impl);
    PxTriangleMesh* mesh = new PxTriangleMesh();
    mesh->mImpl = impl.release();
    return mesh;
}

PxConvexMesh* PxPhysics::createConvexMesh(PxInputStream& stream)
{
    auto impl = std::make_unique<PxConvexMesh::Impl>();
    Header header;
    // A hull has no indices or remap, so the shared checks cover all of its data.
    if (const char* error = ReadCommon(stream, kKindConvex, header, impl->vertices))
    {
        mFoundation->report(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__, "createConvexMesh: %s", error);
        return nullptr;
    }
    PxConvexMesh* mesh = new PxConvexMesh();
    mesh->mImpl = impl.release();
    return mesh;
}
} // namespace physx
