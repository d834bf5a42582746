#include "Runtime/online/network/NetworkTypes.h"

#include <cstdio>

namespace
{
void WriteLow(raknet::BitStream& stream, uint32_t value, int bits)
{
    for (int b = bits - 1; b >= 0; --b)
        stream.WriteBit(((value >> b) & 1u) != 0);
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

// The fields are written most significant bit first, as their bytes would
// be; a 10-bit ID is then its two bytes' last 10 bits, which is the same.
void NetworkViewID::Write(raknet::BitStream& stream) const
{
    if (sceneFlag == 1 && id < 1024 && levelPrefix <= 15)
    {
        WriteLow(stream, 0, 2);
        WriteLow(stream, levelPrefix, 4);
        WriteLow(stream, id, 10);
    }
    else if (sceneFlag == 1 && id <= 16383 && levelPrefix <= 32767)
    {
        WriteLow(stream, 4, 3); // 1, 0, 0
        WriteLow(stream, levelPrefix, 15);
        WriteLow(stream, id, 14);
    }
    else if (sceneFlag == 0 && id <= 16383)
    {
        WriteLow(stream, 1, 2); // 0, 1
        WriteLow(stream, id, 14);
    }
    else if (sceneFlag == 0 && id <= 536870911)
    {
        WriteLow(stream, 5, 3); // 1, 0, 1
        WriteLow(stream, id, 29);
    }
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
