#pragma once
// Fixed payload records of the commands, shared by the client that writes
// them and the worker that reads them. Records holding pointers start at a
// multiple of 8 (their alignment); pointers travel as 64-bit words.
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/DynamicBatching.h"
#include "Runtime/gfx/DynamicVBO.h"
#include "Runtime/gfx/GfxDeviceTypes.h"
#include "Runtime/gfx/GfxTextureSettings.h"

#include <cstdint>

typedef uint64_t GfxPtr;

template <typename T> inline GfxPtr ToGfxPtr(T* pointer)
{
    return static_cast<GfxPtr>(reinterpret_cast<uintptr_t>(pointer));
}
template <typename T> inline T* FromGfxPtr(GfxPtr value)
{
    return reinterpret_cast<T*>(static_cast<uintptr_t>(value));
}

struct GfxCmdClear
{
    uint32_t flags;
    float color[4];
    float depth;
    int32_t stencil;
};
static_assert(sizeof(GfxCmdClear) == 28);

struct GfxCmdStencilState
{
    GfxPtr state;
    int32_t stencilRef;
    int32_t pad;
};

struct GfxCmdTextureParams
{
    uint32_t texture;
    GfxTextureSettings settings;
};
static_assert(sizeof(GfxCmdTextureParams) == 32);

struct GfxCmdCreateGpuProgram
{
    GfxPtr source;
    GfxPtr info;
    GfxPtr result;
};
static_assert(sizeof(GfxCmdCreateGpuProgram) == 24);

struct GfxCmdSetShaders
{
    GfxPtr programs[kShaderTypeCount];
    GfxPtr paramSets[kShaderTypeCount];
    int32_t sizes[kShaderTypeCount];
};
static_assert(sizeof(GfxCmdSetShaders) == 120);

struct GfxCmdBufferJobs
{
    GfxPtr function;
    int32_t count;
    int32_t topology;
};

struct GfxCmdBeginBatching
{
    VertexChannelBindings bindings;
    uint32_t channelMask;
    uint32_t stride;
    GfxPtr declaration;
    uint32_t vertexCount;
    uint32_t indexCount;
    int32_t topology;
    int32_t pad;
};

struct GfxCmdBatchMesh
{
    BatchInstance instance;
    BatchVertexSource vertices;
    GfxPtr indices;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t transformFlags;
};

struct GfxCmdBatchGeometry
{
    GfxPtr writer;
    GfxPtr userData;
    uint32_t vertexCount;
    uint32_t indexCount;
};

struct GfxCmdBatchSprite
{
    BatchInstance instance;
    GfxPtr vertices;
    GfxPtr indices;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t color;
    int32_t pad;
};

struct GfxCmdThreeValues
{
    uint32_t a, b, c;
};

struct GfxCmdSkin
{
    GfxPtr source;
    GfxPtr skin;
    GfxPtr destination;
    GfxPtr poses;
    int32_t vertexCount;
    int32_t bonesPerVertex;
    uint32_t flags;
    int32_t runNow;
};

struct GfxCmdColorSurface
{
    GfxPtr record;
    uint32_t texture;
    int32_t width, height, samples, depth, dimension, format;
    uint32_t flags;
};

struct GfxCmdDepthSurface
{
    GfxPtr record;
    uint32_t texture;
    int32_t width, height, samples, dimension, format;
    uint32_t flags;
    int32_t pad;
};

struct GfxCmdTwoPtrs
{
    GfxPtr a;
    GfxPtr b;
};

struct GfxCmdSurfaceHint
{
    GfxPtr surface;
    int32_t mode;
    int32_t hint;
};

struct GfxCmdRegisterNative
{
    uint32_t texture;
    int32_t dimension;
    int64_t native;
};

struct GfxCmdUpload2D
{
    uint32_t texture;
    int32_t dimension;
    uint32_t size;
    int32_t width, height, format, mipCount;
    uint32_t flags;
    int32_t colorSpace;
};

struct GfxCmdUploadSub2D
{
    uint32_t texture;
    uint32_t size;
    int32_t mipLevel, x, y, width, height, format, colorSpace;
};

struct GfxCmdUploadCube
{
    uint32_t texture;
    uint32_t size;
    int32_t faceDataSize, width, format, mipCount;
    uint32_t flags;
    int32_t colorSpace;
};

struct GfxCmdUpload3D
{
    uint32_t texture;
    uint32_t size;
    int32_t width, height, depth, format, mipCount;
    uint32_t flags;
};

struct GfxCmdDeviceQuery
{
    int32_t values[6];
    GfxPtr result;
};

struct GfxCmdDeviceData
{
    int32_t values[4];
    uint32_t size;
    int32_t extra;
};

// signal: the worker signals the present semaphore after presenting.
struct GfxCmdPresent
{
    uint8_t signal;
    uint8_t hasRecord;
    uint8_t pad[2];
    uint32_t presentNumber;
};

struct GfxCmdImmediateBegin
{
    int32_t topology;
    uint32_t hasBindings;
};

struct GfxCmdTexCoord
{
    int32_t unit;
    float x, y, z;
};

struct GfxCmdReadback
{
    int32_t x, y, width, height;
    GfxPtr destination;
    GfxPtr result;
};

struct GfxCmdReadbackTexture
{
    uint32_t texture;
    int32_t x, y, width, height, destX, destY;
    int32_t pad;
    GfxPtr result;
};

struct GfxCmdGrab
{
    GfxPtr surface;
    int32_t x, y, width, height;
};

struct GfxCmdBufferUpdate
{
    GfxPtr buffer;
    int32_t usage;
    int32_t mode;
    uint64_t size;
    uint32_t flags;
    uint32_t hasData;
};
static_assert(sizeof(GfxCmdBufferUpdate) == 32);

struct GfxCmdBufferWrite
{
    GfxPtr buffer;
    uint64_t offset;
    uint64_t size;
};
static_assert(sizeof(GfxCmdBufferWrite) == 24);

struct GfxCmdDrawBuffers
{
    GfxPtr indexBuffer;
    int32_t streamCount;
    int32_t rangeCount;
    GfxPtr declaration;
    VertexChannelBindings bindings;
    int32_t pad;
};

struct GfxCmdDrawStream
{
    GfxPtr buffer;
    uint32_t stride;
    uint32_t pad;
};

struct GfxCmdChunkRelease
{
    uint32_t stride;
    uint32_t vertices;
    uint32_t indices;
    int32_t topology;
    uint64_t handle;
};
static_assert(sizeof(GfxCmdChunkRelease) == 24);

struct GfxCmdChunkDraw
{
    VertexChannelBindings bindings;
    uint32_t pad;
    GfxPtr declaration;
    uint32_t handle;
    uint32_t stride;
    int32_t topology;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t pad2;
};

struct GfxCmdPluginEventAndData
{
    GfxPtr callback;
    int32_t eventID;
    int32_t pad;
};

struct GfxCmdComputeData
{
    uint32_t buffer;
    uint32_t pad;
    uint64_t size;
};

struct GfxCmdComputeRead
{
    uint32_t buffer;
    uint32_t pad;
    uint64_t size;
    GfxPtr destination;
};

struct GfxCmdComputeProgram
{
    GfxPtr cell;
    uint64_t size;
};

struct GfxCmdComputeResolve
{
    GfxPtr cell;
    GfxPtr tables;
};

struct GfxCmdComputeBuffer
{
    uint32_t id;
    uint32_t flags;
    uint64_t count;
    uint64_t stride;
};

struct GfxCmdComputeUpdate
{
    int32_t count;
    int32_t pad;
    GfxPtr bindings;
};

struct GfxCmdDispatch
{
    GfxPtr cell;
    int32_t x, y, z;
    int32_t pad;
};

struct GfxCmdNullGeometry
{
    int32_t topology;
    int32_t a;
    uint32_t b;
};

struct GfxCmdName
{
    GfxPtr object;
    uint32_t length;
    uint32_t pad;
};
static_assert(sizeof(GfxCmdName) == 16);
