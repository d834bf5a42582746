#pragma once
// The linked data block: the graphs a link kept (inputs renamed and maybe
// fixed), the recomposed outputs and the plain outputs selected.
//   "VSBL", version (u16, 1), reserved (u16), total size (u32), graph count
//   (u32), linked graphs, shuffled count (u32) and each (uid, kit format, mip
//   count, the 68-byte record), plain count (u32) and their uids.
#include "Platform/substance/Substance.h"
#include "Platform/substance/GraphsInternal.h"

namespace substance
{
constexpr uint16_t kLinkedVersion = 1;
constexpr uint32_t kMaxLinkedOutputs = 1024;
constexpr unsigned kMaxMipCount = 16;

struct ShuffledOutput
{
    uint32_t uid = 0;
    uint32_t format = 0;
    uint32_t mipCount = 0;
    SubstanceShuffleRecord record{};
};

struct LinkedData
{
    std::vector<Graph> graphs;
    std::vector<ShuffledOutput> shuffled;
    std::vector<uint32_t> plain;
};

// Graph index and output index of an output UID of the graphs, or false.
bool FindGraphOutput(const std::vector<Graph>& graphs, uint32_t uid, size_t& graph, size_t& output);
std::vector<uint8_t> WriteLinkedData(const LinkedData& data);
// size 0: the block's recorded size. Checks every source and UID.
bool ReadLinkedData(const uint8_t* block, size_t size, LinkedData& data);
} // namespace substance
