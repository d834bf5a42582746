/*
 * Builds two samples: a cube on a plain MeshRenderer, and a strip with two bones and two blend
 * shapes on a SkinnedMeshRenderer. The strip's mesh data and its bone objects are made in separate
 * functions but have to agree on bone order, names and rest positions. AddMeshContent makes the
 * meshes first, then the objects, and writes each root's hierarchy before the meshes, raising the
 * path ID and the object count together. The returned MeshContent owns the roots and meshes.
 */
#include "tools/databuild/MeshContent.h"

#include "core/utility/CRC32.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"

#include <cstring>

namespace databuild
{
namespace
{
// Uses four vertices a face, 24 in all, instead of eight shared corners, so that each face has its
// own flat normal and full 0 to 1 uvs.
Mesh* MakeCube()
{
    Mesh* mesh = NewObject<Mesh>();
    mesh->SetName("Sample Cube");
    std::vector<Vector3f> positions, normals;
    std::vector<float> uvs;
    std::vector<uint32_t> indices;
    const Vector3f axes[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    for (int face = 0; face < 6; ++face)
    {
        // face / 2 picks the axis and face % 2 the sign: face 3 gives axis 1 negated, so n = (0,
        // -1, 0).
        const Vector3f n = axes[face / 2] * (face % 2 ? -1.0f : 1.0f);
        // u is the next axis in cyclic order, and v completes the frame. For face 3, u = (0, 0, 1)
        // and v = (-1, 0, 0).
        const Vector3f u = axes[(face / 2 + 1) % 3], v = Cross(n, u);
        const uint32_t base = uint32_t(positions.size());
        for (int corner = 0; corner < 4; ++corner)
        {
            // Corners go round the face: (-, -), (+, -), (+, +), (-, +) in u and v.
            const float su = corner == 1 || corner == 2 ? 0.5f : -0.5f;
            const float sv = corner >= 2 ? 0.5f : -0.5f;
            positions.push_back(n * 0.5f + u * su + v * sv);
            normals.push_back(n);
            uvs.push_back(su + 0.5f);
            uvs.push_back(sv + 0.5f);
        }
        indices.insert(indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    }
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetUv(0, uvs.data(), positions.size(), 2);
    mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kMeshTopologyTriangles, kSetIndicesRebakePhysics);
    mesh->RecalculateBounds();
    return mesh;
}

// Hashes the characters without the terminating zero. Used for both bone and blend shape names.
uint32_t NameHash(const char* name)
{
    return CRC32Finalize(CRC32Update(CRC32Begin(), name, std::strlen(name)));
}

// Rows of two vertices up the y axis; the lower half follows Bone0, the upper
// Bone1, the middle row both. "Bulge" pushes the middle row out along z,
// "Lean" moves the top row along x.
Mesh* MakeSkinnedStrip()
{
    Mesh* mesh = NewObject<Mesh>();
    mesh->SetName("Sample Strip");
    const int rows = MeshSampleLayout::kStripRows;
    const int n = rows * 2;
    dynamic_array<BoneInfluence>& skin = mesh->GetSkinWritable();
    // Each vertex starts with weight 1 on bone 0 and names bones 0 and 1 in its first two slots;
    // the loop below then changes just the weights.
    skin.resize_initialized(size_t(n), BoneInfluence{{1, 0, 0, 0}, {0, 1, 0, 0}});
    std::vector<Vector3f> positions, normals;
    std::vector<Vector4f> tangents;
    for (int r = 0; r < rows; ++r)
        for (int side = 0; side < 2; ++side)
        {
            positions.push_back(Vector3f(side ? 0.25f : -0.25f, float(r) * 0.5f, 0));
            normals.push_back(Vector3f(0, 0, -1));
            tangents.push_back(Vector4f(1, 0, 0, 1));
            // Rises linearly from 0 at the bottom row to 1 at the top: three rows give 0, 0.5 and
            // 1. The two weights add up to 1. At least two rows are needed, or this divides zero
            // by zero.
            const float upper = float(r) / float(rows - 1);
            BoneInfluence& b = skin[size_t(2 * r + side)];
            b.weight[0] = 1.0f - upper;
            b.weight[1] = upper;
        }
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetTangents(tangents.data(), tangents.size());
    std::vector<uint32_t> indices;
    // Joins each row to the next, so it stops one row early. Row 0 gives triangles 0, 2, 1 and 1,
    // 2, 3, wound to match the normal along -z.
    for (uint32_t r = 0; r + 1 < uint32_t(rows); ++r)
        indices.insert(indices.end(), {2 * r, 2 * r + 2, 2 * r + 1, 2 * r + 1, 2 * r + 2, 2 * r + 3});
    mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kMeshTopologyTriangles, 0);
    for (int bone = 0; bone < 2; ++bone)
    {
        Matrix4x4f bind;
        // The inverse of the bone's rest position: with three rows Bone1 rests at y = 1, so its
        // bind pose moves by -1. It has to match the local position set in AddMeshContent, or the
        // strip would be deformed at rest.
        bind.MakeTranslation(Vector3f(0, -float(bone) * float(rows - 1) * 0.5f, 0));
        mesh->GetBindPoseWritable().push_back(bind);
        // These names have to stay the same as those of the bone objects in AddMeshContent.
        mesh->GetBoneNameHashes().push_back(NameHash(bone ? "Bone1" : "Bone0"));
    }
    BlendShapeData& shapes = mesh->GetBlendShapeData();
    const char* names[MeshSampleLayout::kBlendShapes] = {"Bulge", "Lean"};
    // The middle and the top row: with three rows, 1 and 2.
    const int rowsMoved[MeshSampleLayout::kBlendShapes] = {rows / 2, rows - 1};
    for (int s = 0; s < MeshSampleLayout::kBlendShapes; ++s)
    {
        // Records where this shape's two vertices will start, so it has to come before they are
        // pushed: 0 for Bulge, 2 for Lean.
        shapes.shapes.push_back(MeshBlendShape{uint32_t(shapes.vertices.size()), 2, true, false});
        for (int side = 0; side < 2; ++side)
        {
            BlendShapeVertex v;
            v.vertex = s == 0 ? Vector3f(0, 0, -0.3f) : Vector3f(0.4f, 0, 0);
            // Two vertices a row: with three rows Bulge moves vertices 2 and 3, Lean 4 and 5.
            v.index = uint32_t(2 * rowsMoved[s] + side);
            shapes.vertices.push_back(v);
        }
        shapes.fullWeights.push_back(100.0f);
        // Each channel has a single shape, so the channel and shape indices are both s.
        shapes.channels.push_back(MeshBlendShapeChannel{names[s], NameHash(names[s]), s, 1});
    }
    mesh->RecalculateBounds();
    return mesh;
}

// Depth first: the object, its components, then each child in the same way. Skinned Sample takes
// seven IDs: itself, its two components, and two bones with a Transform each.
void WriteHierarchy(SerializedFileWriter& writer, Velto::GameObject& go, int64_t& pathID, size_t& count)
{
    writer.AddObject(&go, pathID++);
    ++count;
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        writer.AddObject(&go.GetComponentAtIndex(i), pathID++);
        ++count;
    }
    Transform& t = go.GetTransform();
    for (size_t i = 0; i < t.GetChildrenCount(); ++i)
        WriteHierarchy(writer, t.GetChild(i).GetGameObject(), pathID, count);
}
} // namespace

MeshContent::MeshContent(MeshContent&& other) noexcept : roots(std::move(other.roots)), assets(std::move(other.assets))
{
    // Emptied so that the source's destructor leaves the moved objects alone.
    other.roots.clear();
    other.assets.clear();
}

MeshContent::~MeshContent()
{
    // Objects go before the meshes that their components use. The bones are not listed in roots,
    // as they hang under Skinned Sample.
    for (Velto::GameObject* root : roots)
        DestroyObjectImmediate(root, true);
    for (Object* asset : assets)
        DeleteObject(asset);
}

MeshContent AddMeshContent(SerializedFileWriter& writer, int64_t& pathID, size_t& objectCount)
{
    MeshContent content;
    Mesh* cube = MakeCube();
    Mesh* strip = MakeSkinnedStrip();
    content.assets = {cube, strip};

    Velto::GameObject& meshSample = CreateGameObject("Mesh Sample", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    meshSample.GetTransform().SetLocalPosition(Vector3f(-2, 0.5f, 0));
    static_cast<MeshFilter*>(meshSample.FindComponentExact(kClassMeshFilter))->SetSharedMesh(cube->GetInstanceID());

    Velto::GameObject& skinned = CreateGameObject("Skinned Sample", "Transform", "SkinnedMeshRenderer", nullptr);
    skinned.GetTransform().SetLocalPosition(Vector3f(2, 0, 0));
    std::vector<Transform*> bones;
    for (int b = 0; b < 2; ++b)
    {
        Velto::GameObject& bone = CreateGameObject(b ? "Bone1" : "Bone0", "Transform", nullptr);
        bone.GetTransform().SetParent(&skinned.GetTransform(), kLocalPositionStays);
        // Bone1 sits at the height of the top row, Bone0 at the origin of the strip.
        bone.GetTransform().SetLocalPosition(Vector3f(0, float(b) * float(MeshSampleLayout::kStripRows - 1) * 0.5f, 0));
        bones.push_back(&bone.GetTransform());
    }
    SkinnedMeshRenderer* renderer =
        static_cast<SkinnedMeshRenderer*>(skinned.FindComponentExact(kClassSkinnedMeshRenderer));
    renderer->SetMesh(strip);
    // The order has to follow the bone indices in the skin and the bind poses: Bone0, then Bone1.
    renderer->SetBones(bones);
    renderer->SetRootBone(bones[0]);
    // Against the full weight of 100, Bulge applies its whole offset of -0.3 along z, and Lean at
    // 50 half of its 0.4 along x, that is 0.2.
    renderer->SetBlendShapeWeight(0, 100.0f);
    renderer->SetBlendShapeWeight(1, 50.0f);
    content.roots = {&meshSample, &skinned};

    for (Velto::GameObject* root : content.roots)
        WriteHierarchy(writer, *root, pathID, objectCount);
    for (Object* asset : content.assets)
    {
        writer.AddObject(asset, pathID++);
        ++objectCount;
    }
    return content;
}
} // namespace databuild
