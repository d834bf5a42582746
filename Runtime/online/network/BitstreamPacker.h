#pragma once
// A cursor that reads or writes one state over a transport bit stream, with
// optional delta compression against the previously exchanged state: with a
// new-state sequence every value is appended to it, and each value but a
// bool goes behind a change bit (0: the old value stands). A read that runs
// out of bits clears ok and keeps the old value (delta) or leaves it (no
// delta).
#include "Platform/raknet/BitStream.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "Runtime/online/network/NetworkTypes.h"

#include <cstdint>
#include <cstring>
#include <vector>

class BitstreamPacker
{
public:
    BitstreamPacker(raknet::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previous,
                    size_t previousSize, bool reading);
    // The new state ends where the last value was appended.
    ~BitstreamPacker();
    BitstreamPacker(const BitstreamPacker&) = delete;
    BitstreamPacker& operator=(const BitstreamPacker&) = delete;

    void Serialize(bool& value);
    void Serialize(char& value);
    void Serialize(int32_t& value);
    void Serialize(float& value, float tolerance = 0.0f) { SerializeFloats<1>(&value, tolerance); }
    void Serialize(Vector3f& value, float tolerance = 0.0f) { SerializeFloats<3>(&value.x, tolerance); }
    void Serialize(Quaternionf& value, float tolerance = 0.0f) { SerializeFloats<4>(&value.x, tolerance); }
    void Serialize(NetworkViewID& value);
    // A byte block of length bytes (the caller writes the length first).
    void Serialize(uint8_t* data, uint32_t length);

    bool IsReading() const { return m_Reading; }
    bool HasChanged() const { return m_Changed; }
    bool IsOk() const { return m_Ok; }
    raknet::BitStream& GetStream() { return m_Stream; }

private:
    bool Delta() const { return m_NewState != nullptr; }
    // The previous state's next size bytes, zero beyond its end.
    void TakeOld(void* out, size_t size)
    {
        if (m_PreviousPosition + size <= m_PreviousSize)
            std::memcpy(out, m_Previous + m_PreviousPosition, size);
        else
            std::memset(out, 0, size);
        m_PreviousPosition += size;
    }
    // The sequence is reused from send to send: it is long enough after the
    // first, and its length is set once when the packer ends.
    void Append(const void* data, size_t size)
    {
        if (m_NewPosition + size > m_NewState->size())
            Grow(size);
        std::memcpy(m_NewState->data() + m_NewPosition, data, size);
        m_NewPosition += size;
    }
    void Grow(size_t size);
    // Reads the change bit; false (ok cleared) when none is left.
    bool ReadChangeBit(bool& changed)
    {
        if (m_Stream.ReadBit(changed))
            return true;
        m_Ok = false;
        return false;
    }
    // Floats are most of a state (transforms): a vector's or rotation's
    // values in one loop, their count fixed so that every copy is a move.
    template <size_t Count> void SerializeFloats(float* values, float tolerance);
    template <size_t Count> void WriteFloats(const float* values, const float* old, uint8_t* stored, float tolerance);
    template <size_t Count> void ReadFloats(float* values, const float* old, uint8_t* stored);

    raknet::BitStream& m_Stream;
    std::vector<uint8_t>* m_NewState;
    const uint8_t* m_Previous;
    size_t m_PreviousSize;
    size_t m_PreviousPosition = 0;
    size_t m_NewPosition = 0; // the new state's bytes written so far
    bool m_Changed = false;
    bool m_Reading;
    bool m_Ok = true;
};
