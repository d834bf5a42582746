#include "Platform/raknet/BitStream.h"

#include <gtest/gtest.h>
#include <string>

using raknet::BitStream;

namespace
{
std::string Bits(const BitStream& s)
{
    std::string out;
    for (size_t i = 0; i < s.GetNumberOfBitsUsed(); ++i)
        out += (s.GetData()[i / 8] & (0x80u >> (i % 8))) ? '1' : '0';
    return out;
}
} // namespace

// The wire order: most significant bit first, whole bytes in memory order,
// a partial last byte's low bits, network byte order for the typed values.
TEST(BitStream, WritesFieldsInTheWireOrder)
{
    struct Case
    {
        const char* what;
        void (*write)(BitStream&);
        const char* bits;
    } cases[] = {
        {"bits", [](BitStream& s) { s.Write1(), s.Write0(), s.Write1(); }, "101"},
        {"byte after a bit", [](BitStream& s) { s.Write1(), s.WriteUInt8(0x81); }, "110000001"},
        {"16-bit in network order", [](BitStream& s) { s.WriteUInt16(0x0102); }, "0000000100000010"},
        {"the low 4 bits of a byte",
         [](BitStream& s)
         {
             uint8_t v = 0x0B;
             s.WriteBits(&v, 4);
         },
         "1011"},
        {"10 bits: byte 0 whole, then byte 1's low 2 bits",
         [](BitStream& s)
         {
             uint8_t v[2] = {0xF0, 0x02};
             s.WriteBits(v, 10);
         },
         "1111000010"},
        {"address: complemented IPv4, then the port", [](BitStream& s) { s.WriteAddress(0x0100007Fu, 0x0102); },
         "100000001111111111111111111111100000000100000010"},
    };
    for (const Case& c : cases)
    {
        BitStream s;
        c.write(s);
        EXPECT_EQ(Bits(s), c.bits) << c.what;
    }
}

TEST(BitStream, ReadsBackWhatItWroteAtAnyBitOffset)
{
    BitStream s;
    s.Write1();
    s.WriteUInt32(0xDEADBEEF);
    s.WriteFloat(-2.5f);
    s.WriteUInt64(0x0102030405060708ull);
    s.WriteText("hello", 4096);
    s.WriteAddress(0x0100007Fu, 7777);
    bool bit = false;
    uint32_t u = 0, ip = 0;
    float f = 0;
    uint64_t l = 0;
    std::string text;
    uint16_t port = 0;
    ASSERT_TRUE(s.ReadBit(bit) && s.ReadUInt32(u) && s.ReadFloat(f) && s.ReadUInt64(l) && s.ReadText(text, 4096) &&
                s.ReadAddress(ip, port));
    EXPECT_TRUE(bit);
    EXPECT_EQ(u, 0xDEADBEEFu);
    EXPECT_EQ(f, -2.5f);
    EXPECT_EQ(l, 0x0102030405060708ull);
    EXPECT_EQ(text, "hello");
    EXPECT_EQ(ip, 0x0100007Fu);
    EXPECT_EQ(port, 7777);
    EXPECT_EQ(s.GetBitsLeft(), 0u);
}

// Reads past the end, and texts longer than the reader allows, fail without
// moving the read position.
TEST(BitStream, RefusesReadsPastTheEndAndOverlongTexts)
{
    BitStream s;
    s.WriteUInt16(3);
    s.WriteUInt8('a');
    uint32_t u = 0;
    std::string text;
    EXPECT_FALSE(s.ReadUInt32(u));
    EXPECT_FALSE(s.ReadText(text, 4096)) << "count 3, one byte present";
    EXPECT_EQ(s.GetReadOffset(), 0u);

    BitStream t;
    t.WriteText("abcdef", 4096);
    EXPECT_FALSE(t.ReadText(text, 5));
    EXPECT_TRUE(t.ReadText(text, 6));
    EXPECT_EQ(text, "abcdef");
}
