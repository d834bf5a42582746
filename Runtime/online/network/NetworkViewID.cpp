#include "Runtime/online/network/NetworkTypes.h"

#include <cstdio>

namespace
{
// A 16- or 32-bit code word, most significant bit first.
void WriteWord(raknet::BitStream& stream, uint32_t word, int bits)
{
    stream.WriteValue(word, static_cast<unsigned>(bits));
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
        WriteWord(stream, (levelPrefix << 10) | id, 16); // 0, 0, prefix, ID
    else if (sceneFlag == 1 && id <= 16383 && levelPrefix <= 32767)
        WriteWord(stream, (4u << 29) | (levelPrefix << 14) | id, 32); // 1, 0, 0, prefix, ID
    else if (sceneFlag == 0 && id <= 16383)
        WriteWord(stream, (1u << 14) | id, 16); // 0, 1, ID
    else if (sceneFlag == 0 && id <= static_cast<uint32_t>(kMaxAllocatedID))
        WriteWord(stream, (5u << 29) | id, 32); // 1, 0, 1, ID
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
            id = word & 0x3FFFu; // 0, 1, ID
        else
        {
            sceneFlag = 1; // 0, 0, prefix, ID
            levelPrefix = (word >> 10) & 0xFu;
            id = word & 0x3FFu;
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
        id = word & 0x1FFFFFFFu; // 1, 0, 1, ID
    else
    {
        sceneFlag = 1; // 1, 0, 0, prefix, ID
        levelPrefix = (word >> 14) & 0x7FFFu;
        id = word & 0x3FFFu;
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
