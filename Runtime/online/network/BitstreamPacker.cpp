/*
 * Moves values one at a time between variables and a bit stream, in the direction fixed at
 * construction. With a new-state buffer, each Serialize call takes the old value from the previous
 * state, codes the value against it and appends the result to the new state. The states hold raw
 * bytes without type tags, so writer and reader must make the same calls in the same order. A
 * failed read only clears a flag, and the calls after it go on.
 */
#include "Runtime/online/network/BitstreamPacker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// A null previous state counts as size 0, so the first delta exchange compares against zeros. The
// previous state must not lie inside the new one, because Grow may move that storage.
BitstreamPacker::BitstreamPacker(raknet::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previous,
                                 size_t previousSize, bool reading)
    : m_Stream(stream), m_NewState(newState), m_Previous(previous), m_PreviousSize(previous ? previousSize : 0),
      m_Reading(reading)
{
}

BitstreamPacker::~BitstreamPacker()
{
    // Appending can leave the vector longer than its content, so the state has its right length
    // only after the packer is destroyed.
    if (m_NewState != nullptr)
        m_NewState->resize(m_NewPosition);
}

void BitstreamPacker::Grow(size_t size)
{
    // The second term covers an empty vector: a first append of 4 bytes gives max(0, 0 + 4 + 64) =
    // 68.
    m_NewState->resize(std::max(m_NewState->size() * 2, m_NewPosition + size + 64));
}

// A change bit would cost as much as the value, so the bool itself is sent every time.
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
        // The change bit is consumed first, and the value is read only when that bit is present
        // and set. If it is missing, ReadChangeBit has already cleared m_Ok.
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

template <size_t count> void BitstreamPacker::SerializeFloats(float* values, float tolerance)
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
    // Value by value, four bytes at a time: a wider copy of what was just
    // stored in pieces (or the other way round) waits for the stores.
    float old[count];
    // If the previous state ends inside the group, values are taken one by one: with 8 bytes left,
    // a vector gets its old x and y, and zero for z.
    if (m_PreviousPosition + 4 * count <= m_PreviousSize)
    {
        for (size_t i = 0; i < count; ++i)
            std::memcpy(&old[i], m_Previous + m_PreviousPosition + 4 * i, 4);
        m_PreviousPosition += 4 * count;
    }
    else
    {
        for (size_t i = 0; i < count; ++i)
            TakeOld(&old[i], 4);
    }
    // Room is made before the pointer is taken, since Grow may reallocate the vector.
    if (m_NewPosition + 4 * count > m_NewState->size())
        Grow(4 * count);
    uint8_t* stored = m_NewState->data() + m_NewPosition;
    m_NewPosition += 4 * count;
    if (m_Reading)
        ReadFloats<count>(values, old, stored);
    else
        WriteFloats<count>(values, old, stored, tolerance);
}

// Each value: a change bit (0: the old value stands) and, when it is set,
// the value's 32 bits.
template <size_t count>
void BitstreamPacker::WriteFloats(const float* values, const float* old, uint8_t* stored, float tolerance)
{
    uint64_t bits = 0;
    unsigned used = 0;
    bool changed = false;
    for (size_t i = 0; i < count; ++i)
    {
        // Flushes when one more changed value, 33 bits, could pass 57. If only y of a vector
        // changes, x and y use 1 + 33 = 34 bits; 34 + 33 = 67 forces a write, and z follows as a
        // single bit.
        if (used + 33 > 57)
        {
            m_Stream.WriteValue(bits, used);
            bits = 0;
            used = 0;
        }
        // With tolerance 0.1 and old 1.0, 1.06 is held back and 1.0 stored; 1.12 against that
        // state differs by 0.12 and is sent. A NaN fails this test, so it is sent too.
        if (std::fabs(values[i] - old[i]) <= tolerance)
        {
            // The old value stays in the state, so a slow drift accumulates
            // until it passes the tolerance.
            bits <<= 1;
            used += 1;
            std::memcpy(stored + 4 * i, &old[i], 4);
        }
        else
        {
            uint32_t raw;
            std::memcpy(&raw, &values[i], 4);
            bits = (bits << 33) | (1ull << 32) | raw;
            used += 33;
            std::memcpy(stored + 4 * i, &values[i], 4);
            changed = true;
        }
    }
    m_Stream.WriteValue(bits, used);
    m_Changed |= changed;
}

// A value whose change bit is missing, or set with fewer than 32 bits
// behind it, keeps its old value and clears ok; the bits that are there
// are read. The position is kept in a local and set once.
template <size_t count> void BitstreamPacker::ReadFloats(float* values, const float* old, uint8_t* stored)
{
    size_t at = m_Stream.GetReadOffset();
    const size_t end = m_Stream.GetNumberOfBitsUsed();
    float got[count];
    bool ok = true;
    for (size_t i = 0; i < count; ++i)
    {
        got[i] = old[i];
        size_t left = end - at;
        // The change bit lands in bit 32 with the float's bits below it, so the shift tests the
        // one and the 32-bit cast keeps the other. The position moves only by bits known to be
        // left, so it does not run past the end.
        uint64_t next = m_Stream.PeekValueAt(at, 33);
        if (left == 0)
            ok = false;
        else if ((next >> 32) == 0)
            at += 1;
        else if (left < 33)
        {
            at += 1;
            ok = false;
        }
        else
        {
            uint32_t raw = static_cast<uint32_t>(next);
            std::memcpy(&got[i], &raw, 4);
            at += 33;
        }
    }
    m_Stream.SetReadOffset(at);
    m_Ok &= ok;
    for (size_t i = 0; i < count; ++i)
    {
        values[i] = got[i];
        std::memcpy(stored + 4 * i, &got[i], 4);
    }
}

// The template bodies are visible only here, while the header's inline overloads use counts 1, 3
// and 4; another count needs its own line or it will not link.
template void BitstreamPacker::SerializeFloats<1>(float*, float);
template void BitstreamPacker::SerializeFloats<3>(float*, float);
template void BitstreamPacker::SerializeFloats<4>(float*, float);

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
        // Stored whether or not the ID was sent, in the order oldID is built from, so later values
        // keep their offsets.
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
    // The lengths are compared first, so memcmp stays within both blocks. An old block of 5 bytes
    // differs from a new one of 3 even if the first 3 agree.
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
        // The length goes in front, where the next exchange's TakeOld expects it; a block of 3
        // bytes takes 7 in the state.
        Append(&length, 4);
        Append(data, length);
    }
}
