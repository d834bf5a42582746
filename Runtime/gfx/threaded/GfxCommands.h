#pragma once
// The command ids of the stream between the threaded device client and its
// worker. A command is its 32-bit id at a 4-byte aligned position followed by
// its payload pieces; pieces holding pointers or 64-bit values start at a
// multiple of 8, blobs are padded to 4. Writer and reader place every piece
// by the same rule, so a piece that does not fit before the end of the ring
// starts again at its beginning on both sides.
#include <cstdint>

// The ids come from the command table, GfxCommands.def.
enum GfxCommandId : uint32_t
{
#define GFX_CMD(Name, Id) kGfxCmd_##Name = Id,
#include "Runtime/gfx/threaded/GfxCommands.def"

    kGfxCmd_First = 10001,
    kGfxCmd_Last = 10163,
};

// The number of rows of the table, and of slots from the first id to the last.
enum : uint32_t
{
#define GFX_CMD(Name, Id) +1
    kGfxCommandCount = 0
#include "Runtime/gfx/threaded/GfxCommands.def"
    ,
    kGfxCommandSlots = kGfxCmd_Last - kGfxCmd_First + 1,
};

// False for ids inside the range that have no row in the table, and for ids
// outside it; a reader that meets one treats the rest of its buffer as
// corrupt.
bool IsHandledGfxCommand(uint32_t id);

enum : int32_t
{
    kGfxStreamingChunkSize = 4096,
    kGfxMaxDrawStreams = 4,
    kGfxMaxComputeConstantBuffers = 16,
    kGfxMaxTextureBindings = 128,
    // A parameter block on the stream: its entries and value words.
    kGfxMaxParameterEntries = 4096,
    kGfxMaxParameterValues = 65536,
    kGfxWorkerLevels = 4,
    kGfxRingSize = 8 * 1024 * 1024,
};

// Bit 0 of an upload's flags word: the stream carries the caller's pointer,
// not the bytes.
enum : uint32_t
{
    kGfxUploadByReference = 1u << 0,
};
