#pragma once
// The tests' writer of streamed web files: a directory and files, optionally
// LZMA-compressed, behind a header of a chosen version and level table.
#include <cstdint>
#include <string>
#include <vector>

namespace webtest
{
struct StreamFile
{
    std::string name;
    std::vector<uint8_t> bytes;
};

struct StreamOptions
{
    bool compressed = true;
    uint32_t version = 3;
    int32_t levelsNeeded = 1;
    // Level end offsets in payload coordinates; empty: one level at the end
    // (none with noLevels).
    std::vector<uint32_t> levelEnds;
    bool noLevels = false;
    // Extra bytes after the header fields (counted in the header size).
    uint32_t headerPadding = 0;
    // Written into the high half of the LZMA size field.
    uint32_t lzmaSizeHigh = 0;
    uint32_t dictionarySize = 1 << 20;
};

// The directory followed by the files, in order.
std::vector<uint8_t> BuildPayload(const std::vector<StreamFile>& files);
std::vector<uint8_t> BuildWebStream(const std::vector<StreamFile>& files, const StreamOptions& options = {});
// 13-byte LZMA header and data of the bytes.
std::vector<uint8_t> CompressLzma(const std::vector<uint8_t>& bytes, uint32_t sizeHigh = 0, int level = 5,
                                  uint32_t dictionarySize = 1 << 20);
uint32_t CrcOfFiles(const std::vector<StreamFile>& files);
std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed);
// Compressible bytes (text-like).
std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed);
} // namespace webtest
