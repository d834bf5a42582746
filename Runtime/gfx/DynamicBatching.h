#pragma once
// Cutting draw calls: statically batched meshes drawn as one DrawBuffers with
// a range per renderer, and small meshes transformed on the CPU into one
// dynamic-VBO chunk and drawn once.
#include "core/math/Matrix4x4.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxDeviceTypes.h"

#include <cstdint>

class GfxDevice;

// One renderer's draw as the render loops prepare it.
struct BatchInstance
{
    Matrix4x4f matrix;
    const void* renderer;
    int32_t subMeshIndex;
    uint32_t transformFlags;
};
static_assert(sizeof(BatchInstance) == 80);

enum BatchTransformFlags : uint32_t
{
    kBatchNonUniformScale = 1u << 1, // normals need renormalising
    kBatchNeverBatch = 1u << 2,
};

// DynamicBatchMesh flag: renormalise the transformed normals.
enum : uint32_t
{
    kBatchRenormalizeNormals = 0x10,
};

enum : uint32_t
{
    kDynamicBatchMaxMeshVertices = 300,
    kDynamicBatchMaxVertexChannels = 900,
    kDynamicBatchMaxVertices = 65535,
    kDynamicBatchMaxIndices = 32000,
    kStripJoinIndices = 3,
    kStaticBatchMaxIndices = 49152,
    kTexCoordChannelMask = 0x7c, // colour and the four texture coordinates
};

// A mesh's interleaved vertex stream as the batch transform reads it:
// position at 0, then (channel sets 1 and 2) the normal at 12, extraCount
// 32-bit values copied as they are, and (set 2) a 16-byte tangent.
struct BatchVertexSource
{
    const uint8_t* data;
    uint32_t stride;
    int32_t channelSet; // TransformVertexChannelSet
    uint32_t extraOffset;
    uint32_t extraCount;
    uint32_t tangentOffset;

    uint32_t OutputStride() const
    {
        return 12 + (channelSet >= 1 ? 12 : 0) + 4 * extraCount + (channelSet == 2 ? 16 : 0);
    }
};

// Fills every bit between the lowest and highest set bits of the colour and
// texture-coordinate channels.
uint32_t FillChannelMaskGaps(uint32_t channelMask);
bool CanDynamicBatch(bool hasIndexData, uint32_t filledChannelMask, uint32_t vertexCount);

// What the run collector needs to know of one entry's mesh and submesh.
struct BatchMeshInfo
{
    bool hasMesh = false;
    bool hasVertexData = false;
    bool hasIndexData = false;
    bool hasExtraStreams = false;
    bool hasPropertyBlock = false;
    uint32_t staticBatchID = 0;
    int32_t topology = kPrimitiveTriangles;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t channels = 0; // channels the mesh has within the filled mask
    uint8_t texCoordFormat[4] = {};
    uint8_t texCoordDimension[4] = {};
    const void* vertexBufferKey = nullptr; // equal for meshes sharing vertex buffers
    BatchVertexSource vertices = {};
    const uint16_t* indices = nullptr;
    // For static-batch runs: the combined mesh's buffers and this submesh's range.
    IndexBuffer* indexBuffer = nullptr;
    const VertexStreamSource* streams = nullptr;
    int32_t streamCount = 0;
    VertexDeclaration* declaration = nullptr;
    DrawBuffersRange range = {};
};

// The mesh side of RenderMeshRenderersBatched.
class BatchRendererSource
{
public:
    virtual ~BatchRendererSource() = default;
    virtual void GetMeshInfo(const BatchInstance& instance, uint32_t filledChannelMask, BatchMeshInfo& info) = 0;
    virtual void ApplyPropertyBlock(const BatchInstance& instance) = 0;
    // Draws the entry by itself (its world matrix already set).
    virtual void DrawSingle(const BatchInstance& instance) = 0;
    // The packed vertex format of the channel set for the pass.
    virtual bool GetBatchVertexFormat(uint32_t channels, uint32_t* stride, VertexDeclaration** declaration) = 0;
    // Drops the mesh-data reference taken for the batch.
    virtual void ReleaseMeshData(const BatchInstance& instance) = 0;
    // Whether the pass reads normals.
    virtual bool PassReadsNormals() const = 0;
};

void RenderMeshRenderersBatched(GfxDevice& device, BatchRendererSource& source, const BatchInstance* instances,
                                int count, bool dynamicBatching, const VertexChannelBindings& passBindings);

// One DrawBuffers over the ranges of a static-batch run.
void DrawStaticBatchRun(GfxDevice& device, const BatchMeshInfo* infos, const BatchInstance* instances, int count,
                        const VertexChannelBindings& bindings);

// Forgets any open batch (start-up).
void ResetDynamicBatchState();
