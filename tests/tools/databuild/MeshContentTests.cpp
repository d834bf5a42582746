// The mesh samples the data builder writes load back from the Data folder.
#include <gtest/gtest.h>

#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/objects/serialize/CacheReader.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tools/databuild/DataBuilder.h"
#include "tools/databuild/MeshContent.h"

#include <fstream>
#include <iterator>

namespace
{
// The bytes are moved into a member that the base reader is bound to, so the storage lives as long
// as the reader handed to the file.
class OwnedBytes : public MemoryCacheReader
{
public:
    explicit OwnedBytes(dynamic_array<uint8_t> bytes) : MemoryCacheReader(m_Bytes), m_Bytes(std::move(bytes)) {}

private:
    dynamic_array<uint8_t> m_Bytes;
};

TEST(DataBuilderMeshes, TheMeshAndTheSkinnedSampleLoadFromTheDataFolder)
{
    objects_test::EnsureObjectModel();
    const std::string data = databuild::BuildTemporaryDataFolder();
    ASSERT_FALSE(data.empty());
    std::ifstream in(data + "/mainData", std::ios::binary);
    // Stream-buffer iterators take each byte as it is, where istream_iterator would skip those
    // that look like white space.
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(reinterpret_cast<const uint8_t*>(chars.data()), reinterpret_cast<const uint8_t*>(chars.data()) + chars.size());
    SerializedFile* file = new SerializedFile();
    ASSERT_EQ(file->OpenFromReader(new OwnedBytes(std::move(bytes)), ResourceImageGroup(), 0, 0, -1), 0);
    std::vector<Mesh*> meshes;
    int meshRenderers = 0, skinnedRenderers = 0;
    // Meshes are kept for the checks after the loop, skinned renderers are read, checked and
    // destroyed at once, and plain mesh renderers are just counted. Objects of other classes are
    // passed over.
    for (const SerializedObjectInfo& info : file->GetObjects())
    {
        const ClassID classID = file->GetClassID(info.pathID);
        if (classID == kClassMesh)
        {
            Mesh* mesh = NewObject<Mesh>();
            ASSERT_TRUE(file->ReadObject(info.pathID, 1, false, nullptr, nullptr, *mesh));
            EXPECT_TRUE(mesh->CheckGeometry(nullptr));
            meshes.push_back(mesh);
        }
        else if (classID == kClassMeshRenderer)
            ++meshRenderers;
        else if (classID == kClassSkinnedMeshRenderer)
        {
            SkinnedMeshRenderer* renderer = NewObject<SkinnedMeshRenderer>();
            ASSERT_TRUE(file->ReadObject(info.pathID, 1, false, nullptr, nullptr, *renderer));
            // Matches the two bind poses expected of the strip mesh below, one bone for each pose.
            EXPECT_EQ(renderer->GetBones().size(), 2u);
            DestroySingleObject(renderer);
            ++skinnedRenderers;
        }
    }
    EXPECT_EQ(meshRenderers, 1);
    EXPECT_EQ(skinnedRenderers, 1);
    // Has to stop the test on failure, since meshes[0] and meshes[1] are read next.
    ASSERT_EQ(meshes.size(), 2u);
    // File order is not relied on. With the strip stored first, meshes[0] fails the name test, so
    // cube becomes meshes[1] and the next line gives strip meshes[0].
    Mesh* cube = std::string(meshes[0]->GetName()) == "Sample Cube" ? meshes[0] : meshes[1];
    Mesh* strip = cube == meshes[0] ? meshes[1] : meshes[0];
    EXPECT_EQ(cube->GetVertexCount(), uint32_t(databuild::MeshSampleLayout::kCubeVertices));
    EXPECT_EQ(cube->GetSharedData().GetIndexCount(), uint32_t(databuild::MeshSampleLayout::kCubeIndices));
    EXPECT_EQ(strip->GetBlendShapeData().channels.size(), size_t(databuild::MeshSampleLayout::kBlendShapes));
    // Skin weights run parallel to the vertices, one entry for each.
    EXPECT_EQ(strip->GetSkin().size(), strip->GetVertexCount());
    EXPECT_EQ(strip->GetBindPose().size(), 2u);
    EXPECT_EQ(strip->GetBlendShapeData().FindChannelByName("Lean"), 1);
    // The test made these meshes with NewObject, so it destroys them itself.
    for (Mesh* m : meshes)
        DestroySingleObject(m);
    file->Release();
    databuild::RemoveTemporaryDataFolder(data);
}
} // namespace
