// The stored form of a mesh read from arbitrary bytes: the first byte picks
// the reader (native, swapped, type-checked against the current layout's type
// tree, or a whole serialized file whose own type trees describe older
// layouts), the rest is the object data or the file. After any read the mesh must hold
// together (indices, submeshes, skin and blend shapes inside what exists), and
// everything that walks its geometry must stay inside it.
#include "Runtime/meshes/CompressedMesh.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/serialize/PersistentManager.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/objects/serialize/TypeTree.h"
#include "Runtime/player/RegistrationLists.h"
#include "fuzz/driver/TransferRead.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
using transfer_read::Require;

void Exercise(Mesh& mesh)
{
    std::string problem;
    Require(mesh.CheckGeometry(&problem));
    std::vector<uint32_t> triangles;
    mesh.GetTriangles(triangles);
    for (uint32_t i : triangles)
        Require(i < mesh.GetVertexCount());
    mesh.RecalculateBounds();
    mesh.RecalculateNormals();
    std::vector<Vector3f> positions;
    mesh.GetVertices(positions);
    mesh.GetSkinInfluences(2);
    mesh.GetSkinInfluences(1);
    mesh.GetCachedBonesBounds();
    // Compressing what was read and decoding it again gives a sound mesh.
    CompressedMesh record;
    record.Compress(mesh, GetMeshCompressionBits(1));
    Mesh* copy = NewObject<Mesh>();
    if (record.Decompress(*copy))
        Require(copy->CheckGeometry(nullptr));
    DestroySingleObject(copy);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    transfer_read::StartClassesOnce();
    if (size < 1)
        return 0;
    const int kind = data[0] % 4;
    if (kind == 3)
    {
        SerializedFile* file = new SerializedFile();
        if (file->OpenFromReader(new OwnedReader(data + 1, size - 1), ResourceImageGroup(), 0, 0, -1) == 0)
        {
            int budget = 8;
            for (const SerializedObjectInfo& info : file->GetObjects())
            {
                if (budget-- == 0)
                    break;
                if (file->GetClassID(info.pathID) != kClassMesh)
                    continue;
                Mesh* mesh = NewObject<Mesh>();
                file->ReadObject(info.pathID, 0, false, nullptr, nullptr, *mesh);
                Exercise(*mesh);
                DestroySingleObject(mesh);
            }
        }
        file->Release();
        return 0;
    }
    Mesh* mesh = NewObject<Mesh>();
    transfer_read::ReadStoredForm(*mesh, kind, data + 1, size - 1);
    Exercise(*mesh);
    DestroySingleObject(mesh);
    return 0;
}
