/*
 * Packs numbers, strings and four-byte tags into a growing byte vector and unpacks them again in
 * the same layout. Wider values are built from the narrower calls, so the byte order is set in few
 * places. The reader checks the remaining size before it touches the data, and a failed size check
 * is sticky, so a caller can run several reads and still find the failure at the last one.
 */
#pragma once
// Little-endian byte strings for the kit's package and linked block: a writer
// and a reader that refuses every read past the end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace substance
{
class ByteWriter
{
public:
    void U8(uint8_t v) { m_Bytes.push_back(v); }
    void U16(uint16_t v)
    {
        // Low byte first: 0x1234 is stored as 34 12.
        U8(uint8_t(v));
        U8(uint8_t(v >> 8));
    }
    void U32(uint32_t v)
    {
        U16(uint16_t(v));
        U16(uint16_t(v >> 16));
    }
    void F32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    void Str(const std::string& s)
    {
        // The length prefix has 16 bits, so a 70000-byte string is cut to its first 65535 bytes.
        size_t n = s.size() > 0xFFFF ? 0xFFFF : s.size();
        U16(uint16_t(n));
        for (size_t i = 0; i < n; ++i)
            U8(uint8_t(s[i]));
    }
    void Bytes(const char* tag)
    {
        for (int i = 0; i < 4; ++i)
            U8(uint8_t(tag[i]));
    }
    // Overwrites four bytes already written, for a value known only later; at + 4 must not exceed
    // Size().
    void PatchU32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_Bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
    }
    size_t Size() const { return m_Bytes.size(); }
    std::vector<uint8_t>& Out() { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

// Every read returns false past the end and leaves the reader failed.
class ByteReader
{
public:
    ByteReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool U8(uint8_t& v)
    {
        if (!Have(1))
            return false;
        v = m_Data[m_Pos++];
        return true;
    }
    bool U16(uint16_t& v)
    {
        if (!Have(2))
            return false;
        v = uint16_t(m_Data[m_Pos] | (m_Data[m_Pos + 1] << 8));
        m_Pos += 2;
        return true;
    }
    bool U32(uint32_t& v)
    {
        if (!Have(4))
            return false;
        v = uint32_t(m_Data[m_Pos]) | uint32_t(m_Data[m_Pos + 1]) << 8 | uint32_t(m_Data[m_Pos + 2]) << 16 |
            uint32_t(m_Data[m_Pos + 3]) << 24;
        m_Pos += 4;
        return true;
    }
    bool I32(int32_t& v)
    {
        uint32_t u;
        if (!U32(u))
            return false;
        v = int32_t(u);
        return true;
    }
    bool F32(float& v)
    {
        uint32_t bits;
        if (!U32(bits))
            return false;
        std::memcpy(&v, &bits, 4);
        return true;
    }
    bool Str(std::string& s)
    {
        uint16_t n;
        if (!U16(n) || !Have(n))
            return false;
        s.assign(reinterpret_cast<const char*>(m_Data + m_Pos), n);
        m_Pos += n;
        return true;
    }
    bool Tag(const char* tag)
    {
        // A mismatch leaves the position unchanged and the reader usable, so another tag can be
        // tried; fewer than four bytes left fails it for good.
        if (!Have(4) || std::memcmp(m_Data + m_Pos, tag, 4) != 0)
            return false;
        m_Pos += 4;
        return true;
    }
    size_t Position() const { return m_Pos; }
    bool AtEnd() const { return m_Pos == m_Size; }

private:
    bool Have(size_t n)
    {
        // m_Pos never passes m_Size, so the subtraction cannot wrap, whereas m_Pos + n could.
        if (m_Failed || n > m_Size - m_Pos)
        {
            m_Failed = true;
            return false;
        }
        return true;
    }
    // Borrowed, not copied: the buffer must outlive the reader.
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Pos = 0;
    bool m_Failed = false;
};
} // namespace substance
