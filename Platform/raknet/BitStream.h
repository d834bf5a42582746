#pragma once
// A packed bit stream: bits go out most significant first with no padding
// between fields. An n-bit field goes out byte by byte in memory order, each
// whole byte most significant bit first and the last k bits as the low k
// bits of their byte. The typed helpers put integers and floats in network
// byte order first. Every read checks the bits left: a read past the end
// fails, leaves the read position where it was and writes nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace raknet
{
class BitStream
{
public:
    BitStream() = default;
    // A stream holding a copy of the bytes, read position at the start.
    BitStream(const uint8_t* data, size_t length) { Load(data, length); }

    // Empties the stream. The bytes stay allocated and are overwritten by
    // the next writes, so a stream reused per message resizes nothing.
    void Reset()
    {
        m_BitsUsed = 0;
        m_ReadOffset = 0;
    }
    // Replaces the contents with a copy of the bytes and rewinds.
    void Load(const uint8_t* data, size_t length);
    void ResetReadPointer() { m_ReadOffset = 0; }
    void IgnoreBits(size_t bits) { m_ReadOffset = bits > GetBitsLeft() ? m_BitsUsed : m_ReadOffset + bits; }
    void IgnoreBytes(size_t bytes) { IgnoreBits(bytes * 8); }
    void SetReadOffset(size_t bits) { m_ReadOffset = bits > m_BitsUsed ? m_BitsUsed : bits; }

    size_t GetNumberOfBitsUsed() const { return m_BitsUsed; }
    size_t GetNumberOfBytesUsed() const { return (m_BitsUsed + 7) / 8; }
    size_t GetReadOffset() const { return m_ReadOffset; }
    size_t GetBitsLeft() const { return m_BitsUsed - m_ReadOffset; }
    const uint8_t* GetData() const { return m_Data.data(); }

    // A value's bits: a last partial byte goes as its low bits.
    void WriteBits(const uint8_t* input, size_t bits);
    bool ReadBits(uint8_t* output, size_t bits);
    // Bits as a stream holds them in its bytes: a last partial byte goes as
    // its high bits, so a stream made over the bytes reads the same bits.
    void WriteStreamBits(const uint8_t* input, size_t bits);
    bool ReadStreamBits(uint8_t* output, size_t bits);
    void Write1() { WriteBit(true); }
    void Write0() { WriteBit(false); }
    // Every write leaves the bits after the end of its last byte zero, so a
    // bit into a started byte only needs setting, and a new byte starts
    // clear (the bytes kept by Reset hold older messages).
    void WriteBit(bool bit)
    {
        if (m_BitsUsed + 1 > m_Data.size() * 8)
            Reserve(1);
        uint8_t& byte = m_Data[m_BitsUsed / 8];
        uint8_t mask = static_cast<uint8_t>(bit ? 0x80u >> (m_BitsUsed & 7) : 0);
        byte = (m_BitsUsed & 7) == 0 ? mask : static_cast<uint8_t>(byte | mask);
        ++m_BitsUsed;
    }
    bool ReadBit(bool& bit)
    {
        if (m_ReadOffset >= m_BitsUsed)
            return false;
        bit = (m_Data[m_ReadOffset / 8] & (0x80u >> (m_ReadOffset & 7))) != 0;
        ++m_ReadOffset;
        return true;
    }
    // The whole of another stream's written bits.
    void WriteStream(const BitStream& other);

    // Message IDs lead every message, byte aligned: stored directly there.
    void WriteUInt8(uint8_t v)
    {
        if ((m_BitsUsed & 7) != 0)
        {
            WriteBits(&v, 8);
            return;
        }
        if (m_BitsUsed + 8 > m_Data.size() * 8)
            Reserve(8);
        m_Data[m_BitsUsed / 8] = v;
        m_BitsUsed += 8;
    }
    void WriteUInt16(uint16_t v);
    // Floats and ints of state messages mostly land off a byte boundary
    // (behind a change bit): inline, five bytes at once there.
    void WriteUInt32(uint32_t v)
    {
        if (m_BitsUsed + 32 > m_Data.size() * 8)
            Reserve(32);
        size_t shift = m_BitsUsed & 7;
        uint8_t* out = m_Data.data() + m_BitsUsed / 8;
        if (shift == 0)
            PutBigEndian(out, v, 4);
        else
        {
            uint64_t word =
                (static_cast<uint64_t>(out[0] & (0xFF00u >> shift)) << 32) | (static_cast<uint64_t>(v) << (8 - shift));
            PutBigEndian(out, word, 5);
        }
        m_BitsUsed += 32;
    }
    // The low bits (at most 57) of a value, most significant first, in one
    // eight-byte store: what a run of change bits and the floats behind
    // them costs at once.
    void WriteValue(uint64_t value, unsigned bits)
    {
        if (bits == 0)
            return;
        if (m_BitsUsed + 64 > m_Data.size() * 8)
            Reserve(64);
        size_t shift = m_BitsUsed & 7;
        uint8_t* out = m_Data.data() + m_BitsUsed / 8;
        value &= ~0ull >> (64 - bits);
        uint64_t word = (static_cast<uint64_t>(out[0] & (0xFF00u >> shift)) << 56) | (value << (64 - bits - shift));
        word = __builtin_bswap64(word);
        std::memcpy(out, &word, 8);
        m_BitsUsed += bits;
    }
    void WriteUInt64(uint64_t v);
    void WriteInt32(int32_t v) { WriteUInt32(static_cast<uint32_t>(v)); }
    void WriteFloat(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        WriteUInt32(bits);
    }
    void WriteDouble(double v);
    void WriteBytes(const void* data, size_t length) { WriteBits(static_cast<const uint8_t*>(data), length * 8); }
    bool ReadUInt8(uint8_t& v)
    {
        if ((m_ReadOffset & 7) != 0)
            return ReadBits(&v, 8);
        if (GetBitsLeft() < 8)
            return false;
        v = m_Data[m_ReadOffset / 8];
        m_ReadOffset += 8;
        return true;
    }
    bool ReadUInt16(uint16_t& v);
    bool ReadUInt32(uint32_t& v)
    {
        if (GetBitsLeft() < 32)
            return false;
        size_t shift = m_ReadOffset & 7;
        const uint8_t* in = m_Data.data() + m_ReadOffset / 8;
        // Off a boundary the field ends in a fifth byte, which exists.
        v = shift == 0 ? static_cast<uint32_t>(GetBigEndian(in, 4))
                       : static_cast<uint32_t>(GetBigEndian(in, 5) >> (8 - shift));
        m_ReadOffset += 32;
        return true;
    }
    // The next bits (at most 57) as the low bits of a value, without
    // reading them; the bits past the end read as zero.
    uint64_t PeekValue(unsigned bits) const { return PeekValueAt(m_ReadOffset, bits); }
    // The same from a bit offset of the caller's (at most the bits used), so
    // that a run of reads keeps its position in a register.
    uint64_t PeekValueAt(size_t offset, unsigned bits) const
    {
        if (bits == 0)
            return 0;
        size_t at = offset / 8;
        size_t shift = offset & 7;
        uint64_t word = 0;
        if (at + 8 <= m_Data.size())
        {
            std::memcpy(&word, m_Data.data() + at, 8);
            word = __builtin_bswap64(word);
        }
        else
        {
            for (size_t i = 0; i < 8; ++i)
                word = (word << 8) | (at + i < m_Data.size() ? m_Data[at + i] : 0);
        }
        word = (word << shift) >> (64 - bits);
        size_t left = m_BitsUsed - offset;
        if (left < bits)
            word &= ~(~0ull >> (64 - bits) >> left);
        return word;
    }
    bool ReadUInt64(uint64_t& v);
    bool ReadInt32(int32_t& v);
    bool ReadFloat(float& v)
    {
        uint32_t bits;
        if (!ReadUInt32(bits))
            return false;
        std::memcpy(&v, &bits, 4);
        return true;
    }
    bool ReadDouble(double& v);
    bool ReadBytes(void* data, size_t length) { return ReadBits(static_cast<uint8_t*>(data), length * 8); }

    // The transport's compact text: a 16-bit byte count, then the bytes.
    // Writing cuts the text to maxLength bytes; reading refuses a count above
    // maxLength or beyond the stream.
    void WriteText(const std::string& text, size_t maxLength);
    bool ReadText(std::string& text, size_t maxLength);

    // An address: the complemented IPv4 bytes (32 bits), then the 16-bit port.
    void WriteAddress(uint32_t binaryAddress, uint16_t port);
    bool ReadAddress(uint32_t& binaryAddress, uint16_t& port);

private:
    void Reserve(size_t bits);
    static void PutBigEndian(uint8_t* out, uint64_t v, int bytes)
    {
        for (int i = bytes - 1; i >= 0; --i, v >>= 8)
            out[i] = static_cast<uint8_t>(v);
    }
    static uint64_t GetBigEndian(const uint8_t* in, int bytes)
    {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | in[i];
        return v;
    }

    std::vector<uint8_t> m_Data;
    size_t m_BitsUsed = 0;
    size_t m_ReadOffset = 0;
};
} // namespace raknet
