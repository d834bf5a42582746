#pragma once
// The command stream of a RenderingCommandBuffer: record layouts and the
// decoder. Each command starts at a multiple of 4 with its 32-bit code;
// texture, mesh, material and renderer references are instance IDs. The
// decoder checks every length it reads against the bytes that are there.
#include "Runtime/shaders/ShaderPropertyBlock.h"

#include <cstddef>
#include <cstdint>

enum CommandBufferCommand : int32_t
{
    kCmdDrawRenderer = 0,
    kCmdDrawMesh = 1,
    kCmdDrawProcedural = 2,
    kCmdDrawProceduralIndirect = 3,
    kCmdSetRenderTarget = 4,
    kCmdSetRenderTargets = 5,
    kCmdBlit = 6,
    kCmdClearRenderTarget = 7,
    kCmdGetTemporaryRT = 8,
    kCmdReleaseTemporaryRT = 9,
    kCmdSetGlobalFloat = 10,
    kCmdSetGlobalVector = 11,
    kCmdSetGlobalMatrix = 12,
    kCmdSetGlobalTexture = 13,
    kCmdIssuePluginEvent = 14,
    kCmdCount = 15,
};

enum : int32_t
{
    kCmdMaxColorTargets = 8,
    // No temporary name: the texture reference stands.
    kCmdNoTemporary = -1,
};

// {texture, built-in type, temporary name}.
struct CmdTarget
{
    int32_t texture;
    int32_t builtinType;
    int32_t temporaryName;
};
static_assert(sizeof(CmdTarget) == 12);

struct CmdDrawRenderer
{
    int32_t code, renderer, material;
    int16_t submesh, pass;
};
static_assert(sizeof(CmdDrawRenderer) == 16);

struct CmdDrawMesh
{
    int32_t code;
    float matrix[16];
    int32_t mesh, material;
    int16_t submesh, pass;
    uint32_t propertyCount, valueCount;
};
static_assert(sizeof(CmdDrawMesh) == 88);

struct CmdDrawProcedural
{
    int32_t code;
    float matrix[16];
    int32_t material, pass, topology, vertexCount, instanceCount;
    uint32_t propertyCount, valueCount;
};
static_assert(sizeof(CmdDrawProcedural) == 96);

struct CmdDrawProceduralIndirect
{
    int32_t code;
    float matrix[16];
    int32_t material, pass, topology, argumentBuffer, argumentOffset;
    uint32_t propertyCount, valueCount;
};
static_assert(sizeof(CmdDrawProceduralIndirect) == 96);

struct CmdSetRenderTarget
{
    int32_t code;
    CmdTarget target;
    int32_t mipLevel, cubeFace;
};
static_assert(sizeof(CmdSetRenderTarget) == 24);

struct CmdSetRenderTargets
{
    int32_t code;
    int32_t colorCount;
    int32_t colorTextures[kCmdMaxColorTargets];
    int32_t colorBuiltinTypes[kCmdMaxColorTargets];
    int32_t colorTemporaryNames[kCmdMaxColorTargets];
    CmdTarget depth;
    int32_t mipLevel, cubeFace;
};
static_assert(sizeof(CmdSetRenderTargets) == 124);

struct CmdBlit
{
    int32_t code;
    CmdTarget source, destination;
    int32_t material;
    int16_t pass, padding;
};
static_assert(sizeof(CmdBlit) == 36);

struct CmdClear
{
    int32_t code;
    float color[4];
    uint32_t clearFlags;
    float depth;
    int32_t stencil;
};
static_assert(sizeof(CmdClear) == 32);

struct CmdGetTemporaryRT
{
    int32_t code, name, width, height, format, depthBits, filterMode, readWrite, antiAliasing;
};
static_assert(sizeof(CmdGetTemporaryRT) == 36);

struct CmdReleaseTemporaryRT
{
    int32_t code, name;
};
static_assert(sizeof(CmdReleaseTemporaryRT) == 8);

struct CmdSetGlobalFloat
{
    int32_t code, name;
    float value;
};
static_assert(sizeof(CmdSetGlobalFloat) == 12);

struct CmdSetGlobalVector
{
    int32_t code, name;
    float value[4];
};
static_assert(sizeof(CmdSetGlobalVector) == 24);

struct CmdSetGlobalMatrix
{
    int32_t code, name;
    float value[16];
};
static_assert(sizeof(CmdSetGlobalMatrix) == 72);

struct CmdSetGlobalTexture
{
    int32_t code, name;
    CmdTarget source;
};
static_assert(sizeof(CmdSetGlobalTexture) == 20);

// The payload of a plug-in event, at the next multiple of 8 after the code.
// The 64-bit slot holds an index into the callback side table.
struct CmdPluginEventPayload
{
    uint64_t callbackIndex;
    int32_t eventID;
    int32_t padding;
};
static_assert(sizeof(CmdPluginEventPayload) == 16);

static_assert(sizeof(ShaderPropertyBlock::Descriptor) == 16, "descriptors are stored as they are in the stream");

// One decoded command: the record (copied out, so the stream needs no
// alignment) and, for the draws, the checked property block data.
struct DecodedCommand
{
    int32_t code = kCmdCount;
    size_t offset = 0; // of the code
    size_t size = 0;   // bytes up to the next command
    union {
        CmdDrawRenderer drawRenderer;
        CmdDrawMesh drawMesh;
        CmdDrawProcedural drawProcedural;
        CmdDrawProceduralIndirect drawProceduralIndirect;
        CmdSetRenderTarget setRenderTarget;
        CmdSetRenderTargets setRenderTargets;
        CmdBlit blit;
        CmdClear clear;
        CmdGetTemporaryRT getTemporary;
        CmdReleaseTemporaryRT releaseTemporary;
        CmdSetGlobalFloat setFloat;
        CmdSetGlobalVector setVector;
        CmdSetGlobalMatrix setMatrix;
        CmdSetGlobalTexture setTexture;
        int32_t codeOnly;
    };
    CmdPluginEventPayload pluginEvent{};
    // Copies of the property block data; empty without data.
    const uint8_t* propertyData = nullptr; // in the stream, descriptors then values
    uint32_t propertyCount = 0;
    uint32_t valueCount = 0;

    DecodedCommand() : codeOnly(0) {}
};

enum CommandDecodeStatus : int32_t
{
    kDecodeOK = 0,
    kDecodeEnd = 1,          // no bytes left
    kDecodeUnknownCode = 2,  // code outside 0..14
    kDecodeTruncated = 3,    // the record or its data runs past the end
    kDecodeBadProperties = 4 // counts or descriptors do not fit the data
};

class CommandStreamReader
{
public:
    CommandStreamReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    // Decodes the command at the read position and moves past it. After
    // anything but kDecodeOK the reader stays where it is.
    CommandDecodeStatus Next(DecodedCommand& out);
    size_t GetOffset() const { return m_Offset; }
    // The code of the last command decoded, 15 before the first.
    int32_t GetPreviousCode() const { return m_Previous; }
    // The code the failing command carried (for the message).
    int32_t GetFailedCode() const { return m_FailedCode; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Offset = 0;
    int32_t m_Previous = kCmdCount;
    int32_t m_FailedCode = kCmdCount;
};

// The fixed record size of a code (without property data); 0 for unknown.
size_t GetCommandRecordSize(int32_t code);
// Copies the property data of a decoded draw into views the block reads
// (no allocation). The caller's arrays must hold the counts.
void ReadPropertyBlockData(const DecodedCommand& command, ShaderPropertyBlock::Descriptor* descriptors,
                           uint32_t* values);
