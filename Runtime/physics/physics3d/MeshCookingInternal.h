#pragma once
// A mesh's collision data cooked into platform meshes, through a byte
// stream that cooking writes and mesh creation reads.
#include "Platform/physx/PhysX.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Vector3.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/ObjectDefines.h"

#include <string>
#include <vector>

class Mesh;

class MemoryStream : public physx::PxOutputStream, public physx::PxInputStream
{
public:
    // Null: a buffer of size bytes that the stream owns; else the caller's
    // bytes, read in place.
    MemoryStream(unsigned char* buffer, uint32_t size);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
    physx::PxU32 write(const void* source, physx::PxU32 count) override;
    physx::PxU32 read(void* destination, physx::PxU32 count) override;
    uint32_t GetLength() const { return m_Length; }
    uint32_t GetCapacity() const { return m_Capacity; }
    const unsigned char* GetBuffer() const { return m_Buffer; }
    void Rewind() { m_ReadPosition = 0; }

private:
    bool m_OwnsBuffer;
    uint32_t m_ReadPosition = 0;
    uint32_t m_Length = 0;
    uint32_t m_Capacity;
    unsigned char* m_Buffer;
};

const char* TopologyName(int topology);
// For messages: hierarchy path, asset path and name of the mesh.
std::string MeshDescription(const Mesh& mesh);
bool ExtractCollisionData(const Mesh& mesh, std::vector<Vector3f>& vertices, std::vector<uint16_t>& indices,
                          std::vector<uint16_t>& remap);
bool CookCollisionMesh(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int flags,
                       physx::PxOutputStream& stream);
// A PxConvexMesh or PxTriangleMesh, or null.
void* CreateMeshFromMesh(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int flags);
void CookMesh(const Mesh& mesh, bool convex, int targetPlatform, dynamic_array<uint8_t>& out);
void* CreateMeshFromStream(bool convex, const uint8_t* bytes, int32_t size);

// The platform meshes cooked once per mesh for the colliders that use it
// unscaled; dropped when the mesh changes or goes away.
void* GetSharedCollisionMesh(const Mesh& mesh, bool convex);
void DropSharedCollisionMeshes(const Mesh& mesh);
// Drops the mesh's shared platform meshes once no shape holds them.
void DropUnusedSharedCollisionMeshes(InstanceID mesh);
void DropAllSharedCollisionMeshes();
