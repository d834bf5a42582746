/*
 * Turns a mesh and a submesh index into device draws, and also issues draws that have no mesh at
 * all. DrawMeshNow and DrawMeshDirect go through DrawMeshSubset, which gets the mesh's buffers for
 * the channels in the pass's source mask, then through DrawMeshBuffersSubset, which picks the
 * index range and submits it. The shader pass has to be active first, because the range depends on
 * whether a hull or domain stage is bound.
 */
#include "Runtime/meshes/MeshDrawing.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Mesh.h"

#include <algorithm>

bool DrawMeshBuffersSubset(const MeshBuffers& buffers, const Mesh& mesh, const VertexChannelBindings& channels,
                           uint32_t subsetIndex)
{
    const uint32_t count = mesh.GetSubMeshCount();
    // A mesh without submeshes has nothing to draw.
    if (count == 0)
        return false;
    // The count is non-zero here, so count - 1 cannot wrap. With 3 submeshes, index 7 draws
    // submesh 2, and so does a -1 cast to unsigned.
    const uint32_t subset = std::min(count - 1, subsetIndex);
    GfxDevice& device = GetGfxDevice();
    const bool tessellation = device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);
    const DrawBuffersRange range = mesh.GetSubMeshForDraw(subset, tessellation);
    if (range.vertexCount == 0)
        return false;
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.declaration,
                       channels);
    return true;
}

bool DrawMeshSubset(const VertexChannelBindings& channels, Mesh& mesh, uint32_t subsetIndex, Mesh* second)
{
    MeshBuffers buffers;
    mesh.GetMeshBuffers(buffers, channels.sourceMask, second);
    return buffers.indexBuffer != nullptr && DrawMeshBuffersSubset(buffers, mesh, channels, subsetIndex);
}

void DrawMeshDirect(const VertexChannelBindings& channels, Mesh& mesh, uint32_t channelMask)
{
    (void)channelMask;
    // Both back ends draw meshes from their own buffers.
    DrawMeshSubset(channels, mesh, 0, nullptr);
}

void DrawMeshNow(const VertexChannelBindings& channels, Mesh& mesh, const Matrix4x4f& matrix, int subsetIndex,
                 const Matrix4x4f* cameraWorldToView)
{
    GfxDevice& device = GetGfxDevice();
    // Both matrices are read before either is changed, so the restore at the end is right whether
    // or not a camera view was given.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    if (cameraWorldToView != nullptr)
        device.SetViewMatrix(*cameraWorldToView);
    device.SetWorldMatrixAndType(matrix, kUniformScaleTransform);
    // Only -1 means all submeshes; another negative value wraps to a large unsigned index and is
    // clamped to the last one.
    if (subsetIndex == -1)
    {
        for (uint32_t i = 0; i < mesh.GetSubMeshCount(); ++i)
            DrawMeshSubset(channels, mesh, i, nullptr);
    }
    else
        DrawMeshSubset(channels, mesh, static_cast<uint32_t>(subsetIndex), nullptr);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

void DrawProcedural(int topology, int vertexCount, int instanceCount)
{
    // Zero or one instance passes on every device.
    VELTO_FAIL_IF(instanceCount >= 2 && !GetGfxCaps().hasInstancing, "Can't do instanced Graphics.DrawProcedural");
    GetGfxDevice().DrawNullGeometry(static_cast<GfxPrimitiveType>(topology), vertexCount, instanceCount);
}

void DrawProceduralIndirect(int topology, ComputeBufferID buffer, int argsOffset)
{
    const GfxCaps& caps = GetGfxCaps();
    VELTO_FAIL_IF(!caps.hasInstancing || !caps.hasComputeShaders, "Can't do indirect Graphics.DrawProcedural");
    VELTO_FAIL_IF(buffer == 0, "Graphics.DrawProcedural with invalid buffer");
    GetGfxDevice().DrawNullGeometryIndirect(static_cast<GfxPrimitiveType>(topology), buffer, uint32_t(argsOffset));
}

void ConvertStripToTriangles(const uint16_t* indices, int count, uint16_t* out)
{
    for (int k = 0; k + 2 < count; ++k)
    {
        const uint16_t a = indices[k], b = indices[k + 1], c = indices[k + 2];
        // A triangle with a repeated index covers no area and is dropped. The parity below comes
        // from k, not from the triangles written, so the winding after a dropped one stays right.
        if (a == b || a == c || b == c)
            continue;
        // Winding alternates along a strip, so odd triangles swap their first two corners: 0 1 2 3
        // gives 0 1 2, then 2 1 3.
        if ((k & 1) == 0)
        {
            *out++ = a;
            *out++ = b;
        }
        else
        {
            *out++ = b;
            *out++ = a;
        }
        *out++ = c;
    }
}
