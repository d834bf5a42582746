/*
 * Moves byte runs, integers, doubles, text and addresses in and out of one bit-packed buffer that
 * has a write cursor and a read cursor. Writers make room with Reserve, store at the write cursor
 * and advance it; readers check the bits left first. The typed helpers convert the byte order and
 * then go through WriteBits and ReadBits. Nothing in the buffer marks where a field begins, so a
 * reader must make the calls matching the writer's, in the same order and with the same widths.
 */
#include "Platform/raknet/BitStream.h"

#include <arpa/inet.h>
#include <cstring>

namespace raknet
{
namespace
{
// On a little-endian host 0x0102030405060708 becomes 0x0807060504030201: each half is swapped by
// htonl and the halves trade places. The function is its own inverse, so ReadUInt64 uses it too.
uint64_t HostToNetwork64(uint64_t v)
{
    return (static_cast<uint64_t>(htonl(static_cast<uint32_t>(v))) << 32) | htonl(static_cast<uint32_t>(v >> 32));
}
} // namespace

void BitStream::Load(const uint8_t* data, size_t length)
{
    // Eight zero bytes behind the copy let a peek near the end load a whole
    // word.
    if (m_Data.size() < length + 8)
        m_Data.resize(length + 8);
    // An empty load may come with a null pointer, which memcpy must not be given.
    if (length != 0)
        std::memcpy(m_Data.data(), data, length);
    std::memset(m_Data.data() + length, 0, 8);
    m_BitsUsed = length * 8;
    m_ReadOffset = 0;
}

void BitStream::Reserve(size_t bits)
{
    // Rounds up to whole bytes: 13 bits used and 8 more give 28 / 8 = 3 bytes.
    size_t bytes = (m_BitsUsed + bits + 7) / 8;
    // Growing at least twofold keeps runs of small writes cheap. A resize can move the buffer, so
    // pointers into it are taken after Reserve.
    if (bytes > m_Data.size())
        m_Data.resize(bytes < m_Data.size() * 2 ? m_Data.size() * 2 : bytes, 0);
}

void BitStream::WriteBits(const uint8_t* input, size_t bits)
{
    if (bits == 0)
        return;
    Reserve(bits);
    size_t wholeBytes = bits / 8;
    size_t rest = bits % 8;
    if ((m_BitsUsed & 7) == 0)
    {
        std::memcpy(m_Data.data() + m_BitsUsed / 8, input, wholeBytes);
        // The low bits move to the top of the byte and zeros fill the rest: three bits 101 are
        // stored as 0xA0.
        if (rest != 0)
            m_Data[m_BitsUsed / 8 + wholeBytes] = static_cast<uint8_t>(input[wholeBytes] << (8 - rest));
        m_BitsUsed += bits;
        return;
    }
    for (size_t i = 0; i < wholeBytes; ++i)
    {
        size_t shift = m_BitsUsed & 7;
        uint8_t* out = m_Data.data() + m_BitsUsed / 8;
        // With shift 3 the mask keeps the top three bits (0xE0), and the input's upper five bits
        // fill the rest.
        out[0] = static_cast<uint8_t>((out[0] & (0xFF00u >> shift)) | (input[i] >> shift));
        // Overwrites the whole next byte, which drops stale data kept by Reset and leaves the tail
        // zero, as WriteBit needs.
        out[1] = static_cast<uint8_t>(input[i] << (8 - shift));
        m_BitsUsed += 8;
    }
    if (rest != 0)
    {
        uint8_t last = input[wholeBytes];
        for (size_t b = rest; b-- > 0;)
            WriteBit(((last >> b) & 1) != 0);
    }
}

bool BitStream::ReadBits(uint8_t* output, size_t bits)
{
    // Checked once for the whole field, so the ReadBit calls below cannot fail halfway.
    if (bits > GetBitsLeft())
        return false;
    size_t wholeBytes = bits / 8;
    size_t rest = bits % 8;
    if ((m_ReadOffset & 7) == 0)
    {
        if (wholeBytes != 0)
            std::memcpy(output, m_Data.data() + m_ReadOffset / 8, wholeBytes);
        m_ReadOffset += wholeBytes * 8;
    }
    else
    {
        for (size_t i = 0; i < wholeBytes; ++i)
        {
            size_t shift = m_ReadOffset & 7;
            const uint8_t* in = m_Data.data() + m_ReadOffset / 8;
            // A field off a byte boundary ends in the following byte, so in[1] holds written bits
            // here.
            output[i] = static_cast<uint8_t>((in[0] << shift) | (in[1] >> (8 - shift)));
            m_ReadOffset += 8;
        }
    }
    if (rest != 0)
    {
        uint8_t last = 0;
        for (size_t b = 0; b < rest; ++b)
        {
            bool bit = false;
            ReadBit(bit);
            last = static_cast<uint8_t>((last << 1) | (bit ? 1 : 0));
        }
        output[wholeBytes] = last;
    }
    return true;
}

void BitStream::WriteStream(const BitStream& other)
{
    // Copies from the other stream's first bit, whatever its read position.
    WriteStreamBits(other.m_Data.data(), other.m_BitsUsed);
}

void BitStream::WriteStreamBits(const uint8_t* input, size_t bits)
{
    size_t whole = bits / 8;
    WriteBits(input, whole * 8);
    // For 12 bits, the last four come from the top of input[1], masks 0x80 down to 0x10.
    for (size_t i = whole * 8; i < bits; ++i)
        WriteBit((input[i / 8] & (0x80u >> (i & 7))) != 0);
}

bool BitStream::ReadStreamBits(uint8_t* output, size_t bits)
{
    size_t whole = bits / 8;
    // Tests the full count before the whole bytes are consumed; otherwise a short tail would fail
    // with the position already moved.
    if (bits > GetBitsLeft() || !ReadBits(output, whole * 8))
        return false;
    if (bits % 8 == 0)
        return true;
    uint8_t last = 0;
    for (size_t i = whole * 8; i < bits; ++i)
    {
        bool bit = false;
        ReadBit(bit);
        // Each bit keeps its place from the top: four trailing ones give 0xF0.
        last = static_cast<uint8_t>(last | (bit ? 0x80u >> (i & 7) : 0));
    }
    output[whole] = last;
    return true;
}

void BitStream::WriteUInt16(uint16_t v)
{
    uint16_t n = htons(v);
    WriteBits(reinterpret_cast<const uint8_t*>(&n), 16);
}

void BitStream::WriteUInt64(uint64_t v)
{
    uint64_t n = HostToNetwork64(v);
    WriteBits(reinterpret_cast<const uint8_t*>(&n), 64);
}

void BitStream::WriteDouble(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    WriteUInt64(bits);
}

bool BitStream::ReadUInt16(uint16_t& v)
{
    uint16_t n;
    if (!ReadBits(reinterpret_cast<uint8_t*>(&n), 16))
        return false;
    v = ntohs(n);
    return true;
}

bool BitStream::ReadUInt64(uint64_t& v)
{
    uint64_t n;
    if (!ReadBits(reinterpret_cast<uint8_t*>(&n), 64))
        return false;
    v = HostToNetwork64(n);
    return true;
}

bool BitStream::ReadInt32(int32_t& v)
{
    uint32_t u;
    if (!ReadUInt32(u))
        return false;
    v = static_cast<int32_t>(u);
    return true;
}

bool BitStream::ReadDouble(double& v)
{
    uint64_t bits;
    if (!ReadUInt64(bits))
        return false;
    std::memcpy(&v, &bits, 8);
    return true;
}

void BitStream::WriteText(const std::string& text, size_t maxLength)
{
    size_t n = text.size() < maxLength ? text.size() : maxLength;
    if (n > 0xFFFF)
        n = 0xFFFF;
    WriteUInt16(static_cast<uint16_t>(n));
    WriteBytes(text.data(), n);
}

bool BitStream::ReadText(std::string& text, size_t maxLength)
{
    // The count is already consumed when it proves too large, so the start is kept for the rewind.
    size_t start = m_ReadOffset;
    uint16_t n = 0;
    if (!ReadUInt16(n))
        return false;
    if (n > maxLength || static_cast<size_t>(n) * 8 > GetBitsLeft())
    {
        m_ReadOffset = start;
        return false;
    }
    text.resize(n);
    ReadBytes(text.data(), n);
    return true;
}

void BitStream::WriteAddress(uint32_t binaryAddress, uint16_t port)
{
    // The address goes out in its memory order, without the htons swap the port gets: bytes 7F 00
    // 00 01 leave as 80 FF FF FE.
    uint32_t complemented = ~binaryAddress;
    WriteBits(reinterpret_cast<const uint8_t*>(&complemented), 32);
    WriteUInt16(port);
}

bool BitStream::ReadAddress(uint32_t& binaryAddress, uint16_t& port)
{
    // 32 + 16 bits, tested together so that a failure changes neither output.
    if (GetBitsLeft() < 48)
        return false;
    uint32_t complemented = 0;
    ReadBits(reinterpret_cast<uint8_t*>(&complemented), 32);
    ReadUInt16(port);
    binaryAddress = ~complemented;
    return true;
}
} // namespace raknet
