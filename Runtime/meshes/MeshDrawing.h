#pragma once
// The shared path by which a mesh or one of its submeshes is drawn with the
// shader pass and world matrix current on the device, and the strip helpers.
// Main thread.
#include "core/math/Matrix4x4.h"
#include "core/math/TriangleStrip.h"
#include "Runtime/gfx/GfxDeviceTypes.h"

#include <cstdint>

class Mesh;
struct MeshBuffers;
struct VertexChannelBindings;

// The subset index is clamped (unsigned) to the last submesh. Both answer
// whether a draw reached the device.
bool DrawMeshBuffersSubset(const MeshBuffers& buffers, const Mesh& mesh, const VertexChannelBindings& channels,
                           uint32_t subsetIndex);
bool DrawMeshSubset(const VertexChannelBindings& channels, Mesh& mesh, uint32_t subsetIndex, Mesh* second);
// For text meshes: the mask names the channels of the mesh's default layout.
void DrawMeshDirect(const VertexChannelBindings& channels, Mesh& mesh, uint32_t channelMask);
// Subset -1 draws every submesh. The camera's view, when one is given, is set
// for the draws; the device's matrices are restored after.
void DrawMeshNow(const VertexChannelBindings& channels, Mesh& mesh, const Matrix4x4f& matrix, int subsetIndex,
                 const Matrix4x4f* cameraWorldToView = nullptr);
// Several instances need a device with instancing; refused with an error.
void DrawProcedural(int topology, int vertexCount, int instanceCount);
// The draw arguments come from the buffer at argsOffset; refused with an
// error on devices without instancing or compute shaders and for buffer 0.
void DrawProceduralIndirect(int topology, ComputeBufferID buffer, int argsOffset);

// 16-bit lists; out holds 3 * CountStripTriangles(indices, count) indices.
void ConvertStripToTriangles(const uint16_t* indices, int count, uint16_t* out);
