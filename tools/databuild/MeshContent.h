#pragma once
// The mesh samples of the first scene: "Mesh Sample", a game object whose
// MeshFilter and MeshRenderer draw a cube mesh, and "Skinned Sample", whose
// SkinnedMeshRenderer draws a strip skinned to two bones ("Bone0", "Bone1",
// children of it) with two blend shapes ("Bulge", "Lean").
#include <cstddef>
#include <cstdint>
#include <vector>

class Object;
class SerializedFileWriter;
namespace Velto
{
class GameObject;
}

namespace databuild
{
struct MeshSampleLayout
{
    static constexpr int kCubeVertices = 24;
    static constexpr int kCubeIndices = 36;
    static constexpr int kStripRows = 5; // two vertices per row
    static constexpr int kBlendShapes = 2;
};

// Made objects: written into the writer at creation, destroyed with this.
class MeshContent
{
public:
    MeshContent() = default;
    MeshContent(MeshContent&& other) noexcept;
    ~MeshContent();
    MeshContent(const MeshContent&) = delete;
    MeshContent& operator=(const MeshContent&) = delete;

    std::vector<Velto::GameObject*> roots;
    std::vector<Object*> assets;
};

// Adds the samples (game objects with their components, then the meshes) to
// the writer from pathID on; objectCount grows by what was added.
MeshContent AddMeshContent(SerializedFileWriter& writer, int64_t& pathID, size_t& objectCount);
} // namespace databuild
