/*
 * Cooks a Mesh into PhysX convex or triangle meshes and shares the unscaled ones between their
 * users. ExtractCollisionData gathers welded vertices and a 16-bit triangle list,
 * CookCollisionMesh writes the cooked bytes to a stream, and CreateMeshFromMesh reads them back to
 * create the platform mesh. CookMesh stops at the bytes and CreateMeshFromStream starts from them.
 * SharedTable holds one reference to each shared mesh by instance ID, next to those held by
 * shapes, and the Drop functions give the table's reference back.
 */
#include "Runtime/physics/physics3d/MeshCookingInternal.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/math/SpriteOutline.h"
#include "core/math/TriangleStrip.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/StringUtility.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/physics/physics3d/PhysicsManager.h"

#include <cstring>
#include <map>

using namespace physx;

MemoryStream::MemoryStream(unsigned char* buffer, uint32_t size) : m_OwnsBuffer(buffer == nullptr), m_Capacity(size)
{
    m_Buffer = buffer != nullptr ? buffer
                                 : static_cast<unsigned char*>(AllocateWithLabelOptions(size, 16, kMemPhysics, 0, "", __LINE__));
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer)
        FreeWithLabel(m_Buffer, kMemPhysics);
}

PxU32 MemoryStream::write(const void* source, PxU32 count)
{
    // The sum is 64-bit so that a large count can't wrap around and pass the test. A write that
    // would exactly fill the buffer grows it too: 4000 bytes used plus 96 is not below 4096, so
    // the capacity becomes 8192.
    if (!(m_Length + static_cast<uint64_t>(count) < m_Capacity))
    {
        // Large writes add twice their size, so the data fits however little room was left: 5000
        // bytes add 10000.
        const uint32_t growth = count <= 4096 ? 4096 : 2 * count;
        unsigned char* bigger = static_cast<unsigned char*>(
            AllocateWithLabelOptions(m_Capacity + growth, 16, kMemPhysics, 0, "", __LINE__));
        if (m_Length > 0)
            std::memcpy(bigger, m_Buffer, m_Length);
        // A buffer from the caller stays the caller's to free; from here on the stream works on
        // its own copy.
        if (m_OwnsBuffer)
            FreeWithLabel(m_Buffer, kMemPhysics);
        m_Buffer = bigger;
        m_OwnsBuffer = true;
        m_Capacity += growth;
    }
    std::memcpy(m_Buffer + m_Length, source, count);
    m_Length += count;
    return count;
}

// The limit is m_Capacity, since a stream over given bytes has its size there and a length of 0.
// Near the end it returns less than asked: with capacity 10 and position 8, a request for 4 copies
// 2 bytes and the next one returns 0.
PxU32 MemoryStream::read(void* destination, PxU32 count)
{
    const uint32_t left = m_ReadPosition <= m_Capacity ? m_Capacity - m_ReadPosition : 0;
    const uint32_t n = count < left ? count : left;
    if (n > 0)
        std::memcpy(destination, m_Buffer + m_ReadPosition, n);
    m_ReadPosition += n;
    return n;
}

const char* TopologyName(int topology)
{
    // Indexed by the topology value, so the order must follow that of the kMeshTopology constants.
    static const char* const kNames[] = {"kPrimitiveTriangles", "kPrimitiveTriangleStrip", "kPrimitiveQuads",
                                         "kPrimitiveLines",     "kPrimitiveLineStrip",     "kPrimitivePoints"};
    return topology >= 0 && topology < 6 ? kNames[topology] : "Unknown type";
}

std::string UnsupportedTopologyText(uint32_t subMesh, int topology)
{
    std::string text = FormatString("Failed to extract collision data: Submesh %u uses unsupported primitive type "
                                    "\"%s\". Please use either \"%s\" or \"%s\".",
                                    subMesh, TopologyName(topology), "kPrimitiveTriangleStrip", "kPrimitiveTriangles")
                           .c_str();
    if (topology == kMeshTopologyQuads)
        text += " Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings.";
    return text;
}

std::string MeshDescription(const Mesh& mesh)
{
    std::string path;
    if (mesh.GetOwner() != 0)
        path = FormatSceneHierarchyPath(InstanceIDToObject(mesh.GetOwner())).c_str();
    std::string text = path;
    const std::string asset = "Mesh asset path \"\"";
    text = text.empty() ? asset : text + ", " + asset;
    return text + " Mesh name \"" + mesh.GetName() + "\"";
}

// All or nothing: the first submesh without indices or with an unsupported topology rejects the
// whole mesh. Those cases and an unreadable mesh log an error; a mesh without vertices and an
// index out of range return false silently. The outputs may be partly filled on failure.
bool ExtractCollisionData(const Mesh& mesh, std::vector<Vector3f>& vertices, std::vector<uint16_t>& indices,
                          std::vector<uint16_t>& remap)
{
    if (mesh.GetVertexCount() == 0)
        return false;
    VELTO_FAIL_IF_MODE_V(!mesh.IsReadable(),
                         std::string("CollisionMeshData couldn't be created because the mesh has been marked as "
                                     "non-accessible. ") +
                             MeshDescription(mesh),
                         kLogModeError, mesh.GetInstanceID(), false);
    mesh.GetVertices(vertices);
    indices.clear();
    for (uint32_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& sub = mesh.GetSubMesh(s);
        const uint16_t* data = mesh.GetSubMeshIndexData(s);
        VELTO_FAIL_IF_MODE_V(data == nullptr || sub.indexCount == 0,
                             std::string(FormatString("Failed getting triangles. Submesh %u has no indices.", s).c_str()) +
                                 " " + MeshDescription(mesh),
                             kLogModeError, mesh.GetInstanceID(), false);
        VELTO_FAIL_IF_MODE_V(sub.topology != kMeshTopologyTriangles && sub.topology != kMeshTopologyTriangleStrip,
                             UnsupportedTopologyText(s, sub.topology) + " " + MeshDescription(mesh), kLogModeError,
                             mesh.GetInstanceID(), false);
        // Leftover indices that make no whole triangle are cut off: 7 indices give 7 - 7 % 3 = 6,
        // so two triangles.
        if (sub.topology == kMeshTopologyTriangles)
            indices.insert(indices.end(), data, data + sub.indexCount - sub.indexCount % 3);
        else
        {
            // The strip is expanded to 32-bit indices, which fit back into 16 bits because they
            // come from the 16-bit source.
            std::vector<uint32_t> list;
            AppendStripTriangles(data, static_cast<int>(sub.indexCount), list);
            indices.insert(indices.end(), list.begin(), list.end());
        }
    }
    // An index past the vertices would reach outside them in cooking.
    for (uint16_t i : indices)
        if (i >= vertices.size())
            return false;
    WeldVertices(vertices, indices, remap);
    return true;
}

// The matrix counts only when flags is not 0, so callers that want the plain mesh pass 0 along
// with an identity matrix. Returns false if extraction fails, there is no cooking object or PhysX
// rejects the data; stream is then not to be used.
bool CookCollisionMesh(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int flags, PxOutputStream& stream)
{
    std::vector<Vector3f> vertices;
    // remap only satisfies the call; nothing here reads it.
    std::vector<uint16_t> indices, remap;
    if (!ExtractCollisionData(mesh, vertices, indices, remap))
        return false;
    if (flags != 0)
        for (Vector3f& v : vertices)
            v = matrix.MultiplyVector3(v);
    PxCooking* cooking = GetCooking();
    if (cooking == nullptr)
        return false;
    static_assert(sizeof(Vector3f) == 12, "packed positions");
    // A hull needs only the points: PhysX computes the faces itself, so the triangle list and the
    // flip bit play no part.
    if (convex)
    {
        PxConvexMeshDesc desc;
        desc.points = {static_cast<PxU32>(vertices.size()), 12, vertices.data()};
        desc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
        desc.vertexLimit = 256;
        return cooking->cookConvexMesh(desc, stream);
    }
    PxTriangleMeshDesc desc;
    desc.points = {static_cast<PxU32>(vertices.size()), 12, vertices.data()};
    // The stride of 6 bytes is three 16-bit indices and must agree with e16_BIT_INDICES below,
    // without which PhysX would read 32-bit ones.
    desc.triangles = {static_cast<PxU32>(indices.size() / 3), 6, indices.data()};
    desc.flags = static_cast<PxU16>(PxMeshFlag::e16_BIT_INDICES | ((flags & 4) != 0 ? PxMeshFlag::eFLIPNORMALS : 0));
    desc.convexEdgeThreshold = 0.001f;
    return cooking->cookTriangleMesh(desc, stream);
}

// The caller owns the one reference on the returned mesh and must release it.
void* CreateMeshFromMesh(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int flags)
{
    PxPhysics* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return nullptr;
    MemoryStream stream(nullptr, 0);
    if (!CookCollisionMesh(mesh, convex, matrix, flags, stream))
        return nullptr;
    // A second stream makes the cooked length the read limit; the first one's capacity includes
    // unused bytes past the data. It reads the first stream's buffer in place, so that stream must
    // live until the mesh is created.
    MemoryStream reader(const_cast<unsigned char*>(stream.GetBuffer()), stream.GetLength());
    if (convex)
        return sdk->createConvexMesh(reader);
    return sdk->createTriangleMesh(reader);
}

void CookMesh(const Mesh& mesh, bool convex, int targetPlatform, dynamic_array<uint8_t>& out)
{
    PxCooking* cooking = GetCooking();
    if (cooking == nullptr)
    {
        out.clear_dealloc();
        return;
    }
    // The cooking object is shared, so its parameters are put back at the end whether or not
    // cooking worked. A return added in between would leave the other platform set for later
    // cooking.
    const PxCookingParams saved = cooking->getParams();
    PxCookingParams params = saved;
    params.targetPlatform = static_cast<PxU32>(targetPlatform);
    cooking->setParams(params);
    MemoryStream stream(nullptr, 0);
    Matrix4x4f identity;
    identity.MakeIdentity();
    // With flags 0 the bytes hold the mesh unscaled. On failure out is emptied, so no bytes from
    // an earlier call remain.
    if (CookCollisionMesh(mesh, convex, identity, 0, stream))
    {
        out.resize_uninitialized(stream.GetLength());
        std::memcpy(out.data(), stream.GetBuffer(), stream.GetLength());
    }
    else
        out.clear_dealloc();
    cooking->setParams(saved);
}

// The bytes must have been cooked with the same convex value, since the two kinds have different
// formats. They are read in place and need to last only for this call; the caller owns the
// returned reference.
void* CreateMeshFromStream(bool convex, const uint8_t* bytes, int32_t size)
{
    PxPhysics* sdk = GetPhysicsSDK();
    if (sdk == nullptr || bytes == nullptr || size < 0)
        return nullptr;
    MemoryStream reader(const_cast<uint8_t*>(bytes), static_cast<uint32_t>(size));
    if (convex)
        return sdk->createConvexMesh(reader);
    return sdk->createTriangleMesh(reader);
}

namespace
{
// Each pointer that is not null stands for one reference owned by the table.
struct SharedMeshes
{
    PxConvexMesh* convex = nullptr;
    PxTriangleMesh* triangles = nullptr;
};
std::map<InstanceID, SharedMeshes>& SharedTable()
{
    static std::map<InstanceID, SharedMeshes> table;
    return table;
}
} // namespace

// Cooks on the first request for each kind. The result is borrowed: the table keeps the reference,
// so the caller must not release it. A failed cook leaves null in the entry, and the next request
// tries again.
void* GetSharedCollisionMesh(const Mesh& mesh, bool convex)
{
    SharedMeshes& entry = SharedTable()[mesh.GetInstanceID()];
    Matrix4x4f identity;
    identity.MakeIdentity();
    if (convex)
    {
        if (entry.convex == nullptr)
            entry.convex = static_cast<PxConvexMesh*>(CreateMeshFromMesh(mesh, true, identity, 0));
        return entry.convex;
    }
    if (entry.triangles == nullptr)
        entry.triangles = static_cast<PxTriangleMesh*>(CreateMeshFromMesh(mesh, false, identity, 0));
    return entry.triangles;
}

// The shapes that use a shared mesh keep it alive until they go.
void DropSharedCollisionMeshes(const Mesh& mesh)
{
    auto it = SharedTable().find(mesh.GetInstanceID());
    if (it == SharedTable().end())
        return;
    if (it->second.convex != nullptr)
        it->second.convex->release();
    if (it->second.triangles != nullptr)
        it->second.triangles->release();
    SharedTable().erase(it);
}

// A count of 1 means that only the table still holds the mesh. With two shapes on it the count is
// 3; when one goes it is 2 and the mesh stays, and when the other goes it is 1 and the mesh is
// released here. The kinds are tested separately, and the entry goes when neither is left.
void DropUnusedSharedCollisionMeshes(InstanceID mesh)
{
    auto it = SharedTable().find(mesh);
    if (it == SharedTable().end())
        return;
    SharedMeshes& entry = it->second;
    if (entry.convex != nullptr && entry.convex->getReferenceCount() == 1)
    {
        entry.convex->release();
        entry.convex = nullptr;
    }
    if (entry.triangles != nullptr && entry.triangles->getReferenceCount() == 1)
    {
        entry.triangles->release();
        entry.triangles = nullptr;
    }
    if (entry.convex == nullptr && entry.triangles == nullptr)
        SharedTable().erase(it);
}

// Gives back the table's references even while shapes hold others, which keep their meshes alive.
// The table is cleared afterwards so that no released pointer can be handed out.
void DropAllSharedCollisionMeshes()
{
    for (auto& [id, entry] : SharedTable())
    {
        if (entry.convex != nullptr)
            entry.convex->release();
        if (entry.triangles != nullptr)
            entry.triangles->release();
    }
    SharedTable().clear();
}
