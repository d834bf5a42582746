#include "Runtime/online/network/BitstreamPacker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

BitstreamPacker::BitstreamPacker(raknet::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previous,
                                 size_t previousSize, bool reading)
    : m_Stream(stream), m_NewState(newState), m_Previous(previous), m_PreviousSize(previous ? previousSize : 0),
      m_Reading(reading)
{
}

BitstreamPacker::~BitstreamPacker()
{
    if (m_NewState != nullptr)
        m_NewState->resize(m_NewPosition);
}

void BitstreamPacker::Grow(size_t size)
{
    m_NewState->resize(std::max(m_NewState->size() * 2, m_NewPosition + size + 64));
}

void BitstreamPacker::Serialize(bool& value)
{
    uint8_t old = 0;
    if (Delta())
        TakeOld(&old, 1);
    if (m_Reading)
    {
        bool bit = old != 0;
        if (!m_Stream.ReadBit(bit))
        {
            m_Ok = false;
            bit = Delta() ? old != 0 : value;
        }
        value = bit;
    }
    else
    {
        m_Stream.WriteBit(value);
        m_Changed |= !Delta() || (old != 0) != value;
    }
    if (Delta())
    {
        uint8_t stored = value ? 1 : 0;
        Append(&stored, 1);
    }
}

void BitstreamPacker::Serialize(char& value)
{
    int32_t wide = static_cast<unsigned char>(value);
    uint8_t old = 0;
    if (Delta())
        TakeOld(&old, 1);
    uint8_t v = static_cast<uint8_t>(wide);
    bool changed = true;
    if (m_Reading)
    {
        if (Delta() && (!ReadChangeBit(changed) || !changed))
            v = old;
        else if (!m_Stream.ReadUInt8(v))
        {
            m_Ok = false;
            v = Delta() ? old : v;
        }
    }
    else if (Delta() && v == old)
    {
        m_Stream.Write0();
    }
    else
    {
        if (Delta())
            m_Stream.Write1();
        m_Stream.WriteUInt8(v);
        m_Changed = true;
    }
    if (Delta())
        Append(&v, 1);
    value = static_cast<char>(v);
}

void BitstreamPacker::Serialize(int32_t& value)
{
    int32_t old = 0;
    if (Delta())
        TakeOld(&old, 4);
    bool changed = true;
    if (m_Reading)
    {
        int32_t v = value;
        if (Delta() && (!ReadChangeBit(changed) || !changed))
            v = old;
        else if (!m_Stream.ReadInt32(v))
        {
            m_Ok = false;
            v = Delta() ? old : value;
        }
        value = v;
    }
    else if (Delta() && value == old)
    {
        m_Stream.Write0();
        value = old;
    }
    else
    {
        if (Delta())
            m_Stream.Write1();
        m_Stream.WriteInt32(value);
        m_Changed = true;
    }
    if (Delta())
        Append(&value, 4);
}

static_assert(sizeof(Vector3f) == 3 * sizeof(float) && sizeof(Quaternionf) == 4 * sizeof(float),
              "vectors and rotations are serialized as their float arrays");

void BitstreamPacker::SerializeFloats(float* values, size_t count, float tolerance)
{
    if (!Delta())
    {
        for (size_t i = 0; i < count; ++i)
        {
            if (!m_Reading)
                m_Stream.WriteFloat(values[i]);
            else if (!m_Stream.ReadFloat(values[i]))
                m_Ok = false;
        }
        m_Changed |= !m_Reading;
        return;
    }
    if (m_NewPosition + 4 * count > m_NewState->size())
        Grow(4 * count);
    for (size_t i = 0; i < count; ++i)
    {
        float& value = values[i];
        float old;
        TakeOld(&old, 4);
        const float* stored = &value;
        if (m_Reading)
        {
            bool changed = false;
            if (!ReadChangeBit(changed) || !changed)
                value = old;
            else if (!m_Stream.ReadFloat(value))
            {
                m_Ok = false;
                value = old;
            }
        }
        else if (std::fabs(value - old) <= tolerance)
        {
            // The old value stays in the state, so a slow drift accumulates
            // until it passes the tolerance.
            m_Stream.Write0();
            stored = &old;
        }
        else
        {
            m_Stream.Write1();
            m_Stream.WriteFloat(value);
            m_Changed = true;
        }
        std::memcpy(m_NewState->data() + m_NewPosition, stored, 4);
        m_NewPosition += 4;
    }
}

void BitstreamPacker::Serialize(NetworkViewID& value)
{
    uint32_t old[3] = {0, 0, 0};
    if (Delta())
        TakeOld(old, 12);
    NetworkViewID oldID{old[0], old[1], old[2]};
    bool changed = true;
    if (m_Reading)
    {
        if (Delta() && (!ReadChangeBit(changed) || !changed))
            value = oldID;
        else if (!value.Read(m_Stream))
        {
            m_Ok = false;
            if (Delta())
                value = oldID;
        }
    }
    else if (Delta() && value == oldID)
    {
        m_Stream.Write0();
    }
    else
    {
        if (Delta())
            m_Stream.Write1();
        value.Write(m_Stream);
        m_Changed = true;
    }
    if (Delta())
    {
        uint32_t stored[3] = {value.levelPrefix, value.id, value.sceneFlag};
        Append(stored, 12);
    }
}

void BitstreamPacker::Serialize(uint8_t* data, uint32_t length)
{
    uint32_t oldLength = 0;
    const uint8_t* oldBytes = nullptr;
    if (Delta())
    {
        TakeOld(&oldLength, 4);
        if (m_PreviousPosition + oldLength <= m_PreviousSize)
            oldBytes = m_Previous + m_PreviousPosition;
        m_PreviousPosition += oldLength;
    }
    bool same = oldBytes != nullptr && oldLength == length && std::memcmp(oldBytes, data, length) == 0;
    bool changed = true;
    if (m_Reading)
    {
        if (Delta() && (!ReadChangeBit(changed) || !changed))
        {
            if (oldBytes != nullptr && oldLength == length)
                std::memcpy(data, oldBytes, length);
        }
        else if (!m_Stream.ReadBytes(data, length))
        {
            m_Ok = false;
        }
    }
    else if (Delta() && same)
    {
        m_Stream.Write0();
    }
    else
    {
        if (Delta())
            m_Stream.Write1();
        m_Stream.WriteBytes(data, length);
        m_Changed = true;
    }
    if (Delta())
    {
        Append(&length, 4);
        Append(data, length);
    }
}
