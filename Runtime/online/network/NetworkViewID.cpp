#include "Runtime/online/network/NetworkTypes.h"

#include <cstdio>

namespace
{
// A 16- or 32-bit code word, most significant bit first.
void WriteWord(raknet::BitStream& stream, uint32_t word, int bits)
{
    uint8_t bytes[4] = {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
                        static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
    stream.WriteBits(bits == 16 ? bytes + 2 : bytes, static_cast<size_t>(bits));
}

bool ReadLow(raknet::BitStream& stream, uint32_t& value, int bits)
{
    value = 0;
    for (int i = 0; i < bits; ++i)
    {
        bool bit = false;
        if (!stream.ReadBit(bit))
            return false;
        value = (value << 1) | (bit ? 1u : 0u);
    }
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
    else if (sceneFlag == 0 && id <= 536870911)
        WriteWord(stream, (5u << 29) | id, 32); // 1, 0, 1, ID
}

bool NetworkViewID::Read(raknet::BitStream& stream)
{
    *this = NetworkViewID();
    if (stream.GetBitsLeft() < 16)
        return false;
    bool wide = false, wider = false, allocated = false;
    stream.ReadBit(wide);
    if (wide)
    {
        stream.ReadBit(wider);
        if (wider)
        {
            // Accepted, and nothing more is read: no writer makes this form.
            return stream.GetBitsLeft() >= 62;
        }
        if (stream.GetBitsLeft() < 30)
            return false;
    }
    stream.ReadBit(allocated);
    if (allocated)
    {
        sceneFlag = 0;
        return ReadLow(stream, id, wide ? 29 : 14);
    }
    sceneFlag = 1;
    return ReadLow(stream, levelPrefix, wide ? 15 : 4) && ReadLow(stream, id, wide ? 14 : 10);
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
