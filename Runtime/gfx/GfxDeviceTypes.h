#pragma once
// Plain data shared by the device interface, its back ends and its callers:
// renderer ids, topologies, shader stages, surfaces, draw ranges and buffer
// records. No behaviour beyond trivial helpers.
#include "Runtime/objects/TransformScaleKind.h"
#include "Runtime/objects/GfxDeviceServices.h"

#include <cstdint>

// Renderer ids of the devices this program knows.
enum GfxDeviceRenderer : int32_t
{
    kGfxRendererNull = 4, // the shell named no known API; no real device exists for it
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererMetal = 16,
    kGfxRendererOpenGLCore = 17,
};

// The shell's rendering-API choice.
enum ShellRenderingAPI : int32_t
{
    kShellRenderingGLES2 = 2,
    kShellRenderingGLES3 = 3,
    kShellRenderingMetal = 4,
};

// Shared by the device, batching and immediate mode.
enum GfxPrimitiveType : int32_t
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
};

enum ShaderType : int32_t
{
    kShaderNone = 0,
    kShaderVertex = 1,
    kShaderFragment = 2,
    kShaderGeometry = 3,
    kShaderHull = 4,
    kShaderDomain = 5,
    kShaderTypeCount = 6,
};

enum GfxClearFlags : uint32_t
{
    kGfxClearColor = 1u << 0,
    kGfxClearDepth = 1u << 1,
    kGfxClearStencil = 1u << 2,
    kGfxClearAll = kGfxClearColor | kGfxClearDepth | kGfxClearStencil,
};

// Transform type bits passed with a world matrix: TransformScaleKind.

enum : int32_t
{
    kMaxSupportedRenderTargets = 8,
    kMaxRandomWriteTargets = 8,
};

// Render-texture formats the device names as its defaults.
enum : int32_t
{
    kRTFormatARGB32 = 0,
    kRTFormatARGBHalf = 2,
};

typedef uint32_t ComputeBufferID;

// One texture parameter of a program as SetTextures takes it.
struct GfxTextureBinding
{
    int32_t textureIndex;
    int32_t samplerIndex;
    TextureID texture;
};
static_assert(sizeof(GfxTextureBinding) == 12);

// A colour or depth surface; back ends derive their records from it.
struct RenderSurfaceBase
{
    TextureID textureID = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t samples = 1;
    int32_t depth = 1;
    int32_t dimension = 2;
    int32_t format = 0;
    uint32_t flags = 0;
    bool colorSurface = true;
    bool backBuffer = false;
};

struct RenderTargetSetup
{
    RenderSurfaceBase* color[kMaxSupportedRenderTargets] = {};
    RenderSurfaceBase* depth = nullptr;
    int32_t colorCount = 0;
    int32_t mipLevel = 0;
    int32_t cubeFace = -1;
    uint32_t flags = 0;
};

// One draw of DrawBuffers: a run of indices (or of vertices without an index
// buffer) of one topology.
struct DrawBuffersRange
{
    int32_t topology = kPrimitiveTriangles;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t instanceCount = 0;
};
static_assert(sizeof(DrawBuffersRange) == 28);

// Intrusive link of the device's buffer lists.
struct GfxBufferLink
{
    GfxBufferLink* prev = this;
    GfxBufferLink* next = this;

    bool IsLinked() const { return next != this; }
    void InsertBefore(GfxBufferLink& head)
    {
        prev = head.prev;
        next = &head;
        head.prev->next = this;
        head.prev = this;
    }
    void Unlink()
    {
        prev->next = next;
        next->prev = prev;
        prev = next = this;
    }
};

// Base of the back ends' buffers. Usage and mode are the back end's codes.
class GfxBuffer : public GfxBufferLink
{
public:
    virtual ~GfxBuffer() = default;
    uint32_t sizeInBytes = 0;
    int32_t usage = 0;
    int32_t mode = 0;
};
class VertexBuffer : public GfxBuffer
{
};
class IndexBuffer : public GfxBuffer
{
};

struct VertexStreamSource
{
    VertexBuffer* buffer;
    uint32_t stride;
};

// The channel layout of one vertex format, compared as bytes.
struct VertexChannelsLayout
{
    struct Channel
    {
        uint8_t stream;
        uint8_t offset;
        uint8_t format;
        uint8_t dimension;
    };
    Channel channels[8];
};
static_assert(sizeof(VertexChannelsLayout) == 32);

// Back-end objects the interface hands around without looking inside.
class VertexDeclaration;
class GpuProgram;
class GpuProgramParameters;
class ShaderPropertySheet;
class ThreadSharedObject;
class DynamicVBO;
struct GfxTextureSettings;
struct GPUSkinPoseBuffer;
struct ComputeProgram;
