#pragma once
// Helpers of the batching and geometry tests: quad meshes, live materials and
// instructions built by hand, as the canvas sync would leave them.
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/ui/CanvasBatching.h"
#include "Runtime/ui/CanvasRenderInstructions.h"
#include "tests/objects/ObjectTestSupport.h"

#include <algorithm>
#include <vector>

namespace canvas_draw_test
{
// A w x h quad at (x, y) with two triangles (and colours when asked).
inline Mesh* MakeQuadMesh(float x, float y, float w, float h, const Color32* color = nullptr, bool uv = true)
{
    Mesh* mesh = NewObject<Mesh>();
    const Vector3f p[4] = {{x, y, 0}, {x, y + h, 0}, {x + w, y + h, 0}, {x + w, y, 0}};
    mesh->SetVertices(p, 4);
    if (color != nullptr)
    {
        const Color32 c[4] = {*color, *color, *color, *color};
        mesh->SetColors32(c, 4);
    }
    if (uv)
    {
        const float t[8] = {0, 0, 0, 1, 1, 1, 1, 0};
        mesh->SetUv(0, t, 4, 2);
    }
    const uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
    mesh->SetIndices(indices, 6, 0, kMeshTopologyTriangles, 0);
    return mesh;
}

// An instruction drawing the whole mesh with one material, as a sync of a
// renderer at the given matrix leaves it; it takes one reference on the data.
inline void FillInstruction(UI::CanvasInstruction& in, Mesh& mesh, int32_t material, uint32_t texture = 1,
                            const Matrix4x4f& matrix = Matrix4x4f::identity)
{
    if (in.sharedMesh != nullptr)
        in.sharedMesh->Release(kMemVertexData);
    in.sharedMesh = mesh.AcquireSharedMeshData();
    const std::vector<SubMesh>& subs = in.sharedMesh->subMeshes;
    const uint32_t n = uint32_t(std::min<size_t>(subs.size(), UI::kMaxCanvasSubsets));
    for (uint32_t k = 0; k < n; ++k)
    {
        in.subMeshes[k] = subs[k];
        in.materials[k] = material;
    }
    in.subsetCount = n;
    in.textureID = texture;
    in.matrix = matrix;
    MinMaxAABB local;
    const Vector3f* p = reinterpret_cast<const Vector3f*>(in.sharedMesh->vertexData.GetDataPtr() +
                                                          in.sharedMesh->vertexData.GetChannelOffset(0));
    const uint32_t stride = in.sharedMesh->vertexData.GetChannelStride(0);
    for (uint32_t v = 0; v < in.sharedMesh->vertexData.GetVertexCount(); ++v)
        local.Encapsulate(*reinterpret_cast<const Vector3f*>(reinterpret_cast<const uint8_t*>(p) + v * stride));
    in.localBounds = local;
    UI::UpdateInstructionRootBounds(in);
}

// Instructions that own their references, dropped on destruction.
struct InstructionSet
{
    std::vector<UI::CanvasInstruction> items;
    explicit InstructionSet(size_t n = 0) : items(n) {}
    ~InstructionSet()
    {
        for (UI::CanvasInstruction& in : items)
            if (in.sharedMesh != nullptr)
                in.sharedMesh->Release(kMemVertexData);
    }
    UI::CanvasInstruction& operator[](size_t i) { return items[i]; }
    UI::CanvasInstruction* data() { return items.data(); }
    uint32_t size() const { return uint32_t(items.size()); }
};

// A bare element with root bounds from (x0, y0) to (x1, y1).
inline UI::CanvasRenderElement MakeElement(float x0, float y0, float x1, float y1, int32_t material,
                                           uint32_t texture = 1, uint32_t vertices = 4)
{
    UI::CanvasRenderElement e{};
    e.matrix = Matrix4x4f::identity;
    e.rootBounds = MinMaxAABB(Vector3f(x0, y0, 0), Vector3f(x1, y1, 0));
    const float pair[8] = {x0, y0, -x1, -y1, x1, y1, -x0, -y0};
    for (int k = 0; k < 8; ++k)
        e.boundsPair[k] = pair[k];
    e.color = ColorRGBA(1, 1, 1, 1);
    e.material = material;
    e.texture = texture;
    e.vertexCount = vertices;
    e.indexCount = vertices / 4 * 6;
    e.groupAlpha = 1.0f;
    e.flat = 1;
    e.valid = 1;
    return e;
}
} // namespace canvas_draw_test
