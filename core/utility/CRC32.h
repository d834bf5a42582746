#pragma once
// CRC-32 (the zlib polynomial), computed in steps:
// CRC32Finalize(CRC32Update(CRC32Begin(), data, length)).
#include <cstddef>
#include <cstdint>

inline uint32_t CRC32Begin()
{
    return 0xFFFFFFFFu;
}
uint32_t CRC32Update(uint32_t crc, const void* data, size_t length);
inline uint32_t CRC32Finalize(uint32_t crc)
{
    return ~crc;
}
