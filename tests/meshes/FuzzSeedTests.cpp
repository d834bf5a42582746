// Writes the seed corpora of the mesh fuzz targets (run by hand with
// --gtest_also_run_disabled_tests when the stored forms change).
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/objects/serialize/TypeTreeBuildTransfer.h"
#include "tests/meshes/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{
using meshes_test::Grid;
using meshes_test::MakeMesh;
using meshes_test::Write;

// Each seed is one kind byte followed by the payload. The stream creates no directories, so the
// target's corpus folder must exist. Binary mode keeps newline bytes in the payload unchanged on
// every platform.
void Save(const char* target, const std::string& name, uint8_t kind, const dynamic_array<uint8_t>& data)
{
    std::ofstream out(std::string(VELTO_SOURCE_DIR) + "/fuzz/corpus/" + target + "/" + name, std::ios::binary);
    out.put(char(kind));
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// An older mesh layout (version 5: separate vertex arrays, version-1
// submeshes), stored with its own type tree.
struct OldSubMeshSeed
{
    uint32_t firstByte = 0, indexCount = 3, isTriStrip = 1, firstVertex = 0, vertexCount = 3;
    AABB localAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // The same function describes the type tree and writes the bytes, so the order of these calls
    // is the stored layout.
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(firstByte, "firstByte");
        t.Transfer(indexCount, "indexCount");
        t.Transfer(isTriStrip, "isTriStrip");
        t.Transfer(firstVertex, "firstVertex");
        t.Transfer(vertexCount, "vertexCount");
        t.Transfer(localAABB, "localAABB");
    }
    // The stored type is named here, independent of the name of the C++ struct.
    static const char* GetTypeString() { return "SubMesh"; }
};

struct OldMeshSeed
{
    std::string name = "Old";
    std::vector<OldSubMeshSeed> subMeshes = std::vector<OldSubMeshSeed>(1);
    dynamic_array<uint8_t> indices{kMemTempAlloc};
    std::vector<Vector3f> vertices = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    // Two uvs and one colour for three vertices give the reader arrays shorter than the vertex
    // count.
    std::vector<Vector2f> uv = {Vector2f(0, 0), Vector2f(1, 0)};
    std::vector<Color32> colors = {Color32(1, 2, 3, 4)};
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(5);
        t.Transfer(name, "m_Name");
        t.Transfer(subMeshes, "m_SubMeshes");
        t.Transfer(indices, "m_IndexBuffer");
        t.Transfer(vertices, "m_Vertices");
        t.Transfer(uv, "m_UV");
        t.Transfer(colors, "m_Colors");
    }
};

// The DISABLED_ prefix keeps normal test runs from rewriting the corpus in the source tree.
TEST(MeshFuzzSeeds, DISABLED_WriteSeeds)
{
    {
        OldMeshSeed old;
        const uint16_t tri[3] = {0, 1, 2};
        // The index buffer is stored as raw bytes: 3 indices of 2 bytes are 6 bytes.
        old.indices.assign(reinterpret_cast<const uint8_t*>(tri), reinterpret_cast<const uint8_t*>(tri) + 6);
        TypeTree tree;
        TypeTreeBuildTransfer t(tree, 0);
        // Transfer is called directly on the struct and adds only its fields, so the root node has
        // to be opened and closed by hand.
        t.BeginNode("Base", "Mesh", nullptr, 0);
        old.Transfer(t);
        t.EndNode();
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        {
            MemoryCacheWriter sink(bytes);
            BinaryWriteTransfer w(0, &sink);
            // This must be the same Transfer that built the tree, or the tree would not describe
            // these bytes.
            old.Transfer(w);
            w.CompleteWriting();
        }
        SerializedFileWriter writer;
        // One file holds both forms: object 1 has old bytes with their own tree, object 2 is a
        // current mesh with compression level 2.
        writer.AddRawObject(1, kClassMesh, bytes, &tree);
        Mesh* current = MakeMesh(Grid(5), {0, 1, 2});
        current->SetMeshCompression(2);
        writer.AddObject(current, 2);
        dynamic_array<uint8_t> file(kMemTempAlloc);
        ASSERT_TRUE(writer.Write(file));
        Save("mesh_transfer", "file_old_and_compressed", 3, file);
        // The mesh is destroyed only after Write, because the writer was given a pointer to it.
        DestroySingleObject(current);
    }
    Mesh* mesh = MakeMesh(Grid(12), {0, 1, 2, 3, 4, 5, 6, 7, 8});
    std::vector<Vector3f> normals(12, Vector3f(0, 0, 1));
    std::vector<Color32> colors(12, Color32(1, 2, 3, 4));
    mesh->SetNormals(normals.data(), 12);
    mesh->SetColors32(colors.data(), 12);
    // Each vertex is weighted half to bone 0 and half to bone 1, so two bind poses are needed.
    mesh->GetBindPoseWritable().resize_initialized(2, Matrix4x4f(Matrix4x4f::IdentityTag{}));
    mesh->GetSkinWritable().resize_initialized(12, BoneInfluence{{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}});
    BlendShapeData& shapes = mesh->GetBlendShapeData();
    BlendShapeVertex v;
    // The index must stay below the 12 vertices, and the shape, channel and weight added below
    // each have one entry to match.
    v.index = 3;
    shapes.vertices.push_back(v);
    shapes.shapes.push_back(MeshBlendShape{0, 1, true, false});
    shapes.channels.push_back(MeshBlendShapeChannel{"A", 1, 0, 1});
    shapes.fullWeights.push_back(100);
    Save("mesh_transfer", "raw_native", 0, Write(*mesh));
    // The payload equals that of raw_native; only the leading kind byte differs.
    Save("mesh_transfer", "raw_checked", 2, Write(*mesh));
    for (int level = 1; level <= 3; ++level)
    {
        mesh->SetMeshCompression(uint8_t(level));
        Save("mesh_transfer", "compressed_" + std::to_string(level), 0, Write(*mesh));
    }
    // Compression goes back to 0 so that the swapped copy is written with raw indices and
    // vertices.
    mesh->SetMeshCompression(0);
    Mesh* swapped = NewObject<Mesh>();
    CopySerializedObject(*mesh, *swapped);
    // Index and vertex data are stored as blocks of bytes, so their components are swapped in the
    // mesh first, while the write below swaps the ordinary fields. The swap is done on a copy to
    // leave the original usable.
    swapped->SwapIndexBytes();
    swapped->GetWritableVertexData().SwapEndianness();
    Save("mesh_transfer", "raw_swapped", 1, Write(*swapped, 0, true));

    // The closing nullptr ends the list of component names.
    Velto::GameObject& go =
        CreateGameObject("Seeds", "Transform", "MeshFilter", "MeshRenderer", "SkinnedMeshRenderer", nullptr);
    Velto::GameObject& sprite = CreateGameObject("Sprite", "Transform", "SpriteRenderer", nullptr);
    MeshRenderer* renderer = static_cast<MeshRenderer*>(go.FindComponentExact(kClassMeshRenderer));
    // Three materials are set first so that slot 1 exists when its subset index is assigned.
    renderer->SetMaterialCount(3);
    renderer->SetSubsetIndex(1, 2);
    SkinnedMeshRenderer* skinned = static_cast<SkinnedMeshRenderer*>(go.FindComponentExact(kClassSkinnedMeshRenderer));
    skinned->SetMesh(mesh);
    // One bone is set against the mesh's two bind poses.
    skinned->SetBones({&go.GetTransform()});
    skinned->SetBlendShapeWeight(0, 50);
    const struct
    {
        // Kind bytes are numbered per fuzz target: 0 means a mesh renderer here but a raw mesh for
        // mesh_transfer.
        const char* name;
        uint8_t kind;
        Object* object;
    } renderers[] = {{"mesh_renderer", 0, renderer},
                     {"skinned_mesh_renderer", 1, skinned},
                     {"sprite_renderer", 2, sprite.FindComponentExact(kClassSpriteRenderer)},
                     {"mesh_filter", 3, go.FindComponentExact(kClassMeshFilter)}};
    for (const auto& r : renderers)
    {
        dynamic_array<uint8_t> data(kMemTempAlloc);
        WriteObjectToBuffer(*r.object, data, 0);
        Save("mesh_renderers", r.name, r.kind, data);
    }
    // The objects go first because the skinned renderer refers to the mesh.
    DestroyGameObjectHierarchy(go);
    DestroyGameObjectHierarchy(sprite);
    DestroySingleObject(mesh);
    DestroySingleObject(swapped);
}
} // namespace
