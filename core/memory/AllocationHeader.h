#pragma once
// The 8-byte header in front of blocks taken straight from the system heap:
// the requested size shifted left by one, bit 0 set when alignment padding
// precedes the header. The padding's length (int32) sits in the 4 bytes just
// before the header and the rest of the padding is filled with 0xAA.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velto::memory
{
constexpr size_t kBlockHeaderSize = 8;

// Bytes to ask the system for so that a block of `size` can be aligned.
inline size_t HeaderedBlockSystemSize(size_t size, size_t alignment)
{
    return size + alignment - 1 + kBlockHeaderSize;
}

inline void WriteBlockHeader(char* user, size_t size, size_t padding)
{
    const uint64_t header = (static_cast<uint64_t>(size) << 1) | (padding != 0 ? 1u : 0u);
    if (padding == 8) [[likely]] // 16-byte alignment over a 16-aligned heap
    {
        // Four bytes of 0xAA, then the length 8 (little-endian), then the header.
        const uint64_t paddingWord = 0x00000008AAAAAAAAull;
        std::memcpy(user - 2 * kBlockHeaderSize, &paddingWord, sizeof(paddingWord));
        std::memcpy(user - kBlockHeaderSize, &header, sizeof(header));
        return;
    }
    std::memcpy(user - kBlockHeaderSize, &header, sizeof(header));
    if (padding != 0)
    {
        const int32_t length = static_cast<int32_t>(padding);
        std::memcpy(user - kBlockHeaderSize - sizeof(length), &length, sizeof(length));
        std::memset(user - kBlockHeaderSize - padding, 0xAA, padding - sizeof(length));
    }
}

// Places the header in a system block of HeaderedBlockSystemSize bytes and
// answers the aligned user pointer.
inline char* PlaceBlockHeader(void* start, size_t size, size_t alignment)
{
    const uintptr_t s = reinterpret_cast<uintptr_t>(start);
    const size_t padding = (alignment - 1) & (0 - s - kBlockHeaderSize);
    char* user = static_cast<char*>(start) + padding + kBlockHeaderSize;
    WriteBlockHeader(user, size, padding);
    return user;
}

inline uint64_t ReadBlockHeader(const void* user)
{
    uint64_t header;
    std::memcpy(&header, static_cast<const char*>(user) - kBlockHeaderSize, sizeof(header));
    return header;
}

inline size_t BlockHeaderSize(const void* user)
{
    return static_cast<size_t>(ReadBlockHeader(user) >> 1);
}

inline size_t BlockHeaderPadding(const void* user)
{
    if ((ReadBlockHeader(user) & 1) == 0)
        return 0;
    int32_t length;
    std::memcpy(&length, static_cast<const char*>(user) - kBlockHeaderSize - sizeof(length), sizeof(length));
    return static_cast<size_t>(length);
}

inline void* BlockHeaderStart(const void* user)
{
    return const_cast<char*>(static_cast<const char*>(user)) - kBlockHeaderSize - BlockHeaderPadding(user);
}
} // namespace velto::memory
