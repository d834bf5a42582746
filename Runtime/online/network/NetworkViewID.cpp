#include "Runtime/online/network/NetworkTypes.h"

#include <cstdio>

namespace
{
// A field of n bits goes out as the transport sends any value: its low byte
// first, each whole byte most significant bit first, the bits left over as
// the low bits of the next byte. As an n-bit word in the order the bits go
// out: the whole bytes from the lowest, then the leftover bits.
uint32_t ToWireOrder(uint32_t value, unsigned bits)
{
    uint32_t word = 0;
    unsigned at = 0;
    for (; at + 8 <= bits; at += 8)
        word = (word << 8) | ((value >> at) & 0xFFu);
    const unsigned rest = bits - at;
    return rest == 0 ? word : (word << rest) | ((value >> at) & ((1u << rest) - 1u));
}

uint32_t FromWireOrder(uint32_t word, unsigned bits)
{
    uint32_t value = 0;
    unsigned at = 0;
    for (; at + 8 <= bits; at += 8)
        value |= ((word >> (bits - at - 8)) & 0xFFu) << at;
    const unsigned rest = bits - at;
    return rest == 0 ? value : value | ((word & ((1u << rest) - 1u)) << at);
}

// Leading code bits, then the fields, as one word of 16 or 32 bits.
void WriteForm(raknet::BitStream& stream, uint32_t code, unsigned codeBits, uint32_t prefix, unsigned prefixBits,
               uint32_t id, unsigned idBits)
{
    uint32_t word = code;
    if (prefixBits != 0)
        word = (word << prefixBits) | ToWireOrder(prefix, prefixBits);
    word = (word << idBits) | ToWireOrder(id, idBits);
    stream.WriteValue(word, codeBits + prefixBits + idBits);
}

// The next 16 bits, read; false (nothing read) when fewer are left.
bool ReadHalf(raknet::BitStream& stream, uint32_t& half)
{
    if (stream.GetBitsLeft() < 16)
        return false;
    half = static_cast<uint32_t>(stream.PeekValue(16));
    stream.IgnoreBits(16);
    return true;
}

} // namespace

void NetworkViewID::Write(raknet::BitStream& stream) const
{
    if (sceneFlag == 1 && id < 1024 && levelPrefix <= 15)
        WriteForm(stream, 0u, 2, levelPrefix, 4, id, 10); // 0, 0, prefix, ID
    else if (sceneFlag == 1 && id <= 16383 && levelPrefix <= 32767)
        WriteForm(stream, 4u, 3, levelPrefix, 15, id, 14); // 1, 0, 0, prefix, ID
    else if (sceneFlag == 0 && id <= 16383)
        WriteForm(stream, 1u, 2, 0, 0, id, 14); // 0, 1, ID
    else if (sceneFlag == 0 && id <= static_cast<uint32_t>(kMaxAllocatedID))
        WriteForm(stream, 5u, 3, 0, 0, id, 29); // 1, 0, 1, ID
}

bool NetworkViewID::Read(raknet::BitStream& stream)
{
    *this = NetworkViewID();
    size_t start = stream.GetReadOffset();
    uint32_t word = 0;
    if (!ReadHalf(stream, word))
        return false;
    if ((word & 0x8000u) == 0)
    {
        if (word & 0x4000u)
            id = FromWireOrder(word & 0x3FFFu, 14); // 0, 1, ID
        else
        {
            sceneFlag = 1; // 0, 0, prefix, ID
            levelPrefix = FromWireOrder((word >> 10) & 0xFu, 4);
            id = FromWireOrder(word & 0x3FFu, 10);
        }
        return true;
    }
    if (word & 0x4000u)
    {
        // The 64-bit form: accepted when its bits are there, and nothing
        // after its two leading bits is read (no writer makes it).
        stream.SetReadOffset(start + 2);
        return stream.GetBitsLeft() >= 62;
    }
    uint32_t low = 0;
    if (!ReadHalf(stream, low))
        return false;
    word = (word << 16) | low;
    if (word & 0x20000000u)
        id = FromWireOrder(word & 0x1FFFFFFFu, 29); // 1, 0, 1, ID
    else
    {
        sceneFlag = 1; // 1, 0, 0, prefix, ID
        levelPrefix = FromWireOrder((word >> 14) & 0x7FFFu, 15);
        id = FromWireOrder(word & 0x3FFFu, 14);
    }
    return true;
}

std::string NetworkViewID::ToString() const
{
    char text[128];
    if (sceneFlag == 1)
        std::snprintf(text, sizeof(text), "SceneID: %u Level Prefix: %u", id, levelPrefix);
    else
        std::snprintf(text, sizeof(text), "AllocatedID: %u", id);
    return text;
}
