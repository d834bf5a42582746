#pragma once
// Fixed payload records of the commands, shared by the client that writes
// them and the worker that reads them; the records are the members of the
// ARGS and RECORD rows of GfxCommands.def. Records holding pointers start at a
// multiple of 8 (their alignment); pointers travel as 64-bit words.
#include "core/math/Matrix4x4.h"
#include "core/math/Rect.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/DynamicBatching.h"
#include "Runtime/gfx/DynamicVBO.h"
#include "Runtime/gfx/GfxDeviceTypes.h"
#include "Runtime/gfx/GfxTextureSettings.h"

#include <cstdint>
#include <type_traits>

typedef uint64_t GfxPtr;

template <typename T> inline GfxPtr ToGfxPtr(T* pointer)
{
    return static_cast<GfxPtr>(reinterpret_cast<uintptr_t>(pointer));
}
template <typename T> inline T* FromGfxPtr(GfxPtr value)
{
    return reinterpret_cast<T*>(static_cast<uintptr_t>(value));
}

#define GFX_MEMBERS(...) __VA_ARGS__
#define GFX_CMD_RECORD(Name, Id, Reason, Payload, Members)                                                             \
    struct Payload                                                                                                     \
    {                                                                                                                  \
        GFX_MEMBERS Members                                                                                            \
    };
#define GFX_CMD_ARGS(Name, Id, Client, Gate, Submit, Release, Payload, Members, ...)                                   \
    GFX_CMD_RECORD(Name, Id, Generated, Payload, Members)
#include "Runtime/gfx/threaded/GfxCommands.def"
#undef GFX_MEMBERS

// A vertex stream of a DrawBuffers command, one after its record per stream.
struct GfxCmdDrawStream
{
    GfxPtr buffer;
    uint32_t stride;
    uint32_t pad;
};

// Payloads and values travel by memcpy through the ring.
#define GFX_CMD_RECORD_AS(Name, Id, Reason, Payload)                                                                   \
    static_assert(std::is_trivially_copyable_v<Payload>, #Name ": its payload travels by memcpy");
#define GFX_CMD_RECORD(Name, Id, Reason, Payload, Members) GFX_CMD_RECORD_AS(Name, Id, Reason, Payload)
#define GFX_CMD_ARGS(Name, Id, Client, Gate, Submit, Release, Payload, Members, ...)                                   \
    GFX_CMD_RECORD_AS(Name, Id, Generated, Payload)
#define GFX_CMD_VALUE(Name, Id, Client, Gate, Submit, Release, Arg, Wire)                                              \
    static_assert(std::is_trivially_copyable_v<Wire>, #Name ": its value travels by memcpy");
#include "Runtime/gfx/threaded/GfxCommands.def"

// The sizes the stream layout relies on.
static_assert(sizeof(GfxCmdClear) == 28);
static_assert(sizeof(GfxCmdTextureParams) == 32);
static_assert(sizeof(GfxCmdCreateGpuProgram) == 24);
static_assert(sizeof(GfxCmdSetShaders) == 120);
static_assert(sizeof(GfxCmdBufferUpdate) == 32);
static_assert(sizeof(GfxCmdBufferWrite) == 24);
static_assert(sizeof(GfxCmdChunkRelease) == 24);
static_assert(sizeof(GfxCmdName) == 16);
static_assert(sizeof(GfxCmdVertex) == 12 && sizeof(GfxCmdColor) == 16);
