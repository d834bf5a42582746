#pragma once
// A 128-bit hash value and the hexadecimal text helpers.
#include "core/memory/EngineString.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

struct Hash128
{
    union
    {
        uint64_t u64[2];
        uint32_t u32[4];
        uint8_t u8[16];
    } hashData;

    Hash128() noexcept : hashData{{0, 0}} {}
    Hash128(uint64_t a, uint64_t b) noexcept : hashData{{a, b}} {}

    friend bool operator==(const Hash128& a, const Hash128& b) noexcept
    {
        return a.hashData.u64[0] == b.hashData.u64[0] && a.hashData.u64[1] == b.hashData.u64[1];
    }
    friend bool operator!=(const Hash128& a, const Hash128& b) noexcept { return !(a == b); }
    friend bool operator<(const Hash128& a, const Hash128& b) noexcept
    {
        return a.hashData.u64[0] != b.hashData.u64[0] ? a.hashData.u64[0] < b.hashData.u64[0]
                                                      : a.hashData.u64[1] < b.hashData.u64[1];
    }
};
static_assert(sizeof(Hash128) == 16, "Hash128 is two 64-bit words");

// 32 lower-case hex digits, two per byte in memory order.
EngineString Hash128ToHex(const Hash128& hash);

// Two lower-case hex digits per byte, high nibble first; writes exactly
// 2 * length characters (no terminator).
void BytesToHex(const void* data, size_t length, char* outCharacters);
EngineString BytesToHexString(const void* data, size_t length);
// Each pair of characters gives one byte, high nibble first; 0-9, A-Z and a-z
// count from 0 and 10. Bytes past the end of the text become 0.
void HexToBytes(std::string_view text, size_t byteCount, void* outBytes);
