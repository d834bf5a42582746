#include "Platform/raknet/BitStream.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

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
        {"32-bit after three bits",
         [](BitStream& s) { s.Write1(), s.Write0(), s.Write1(), s.WriteUInt32(0x80000001u); },
         "10110000000000000000000000000000001"},
        {"address: complemented IPv4, then the port", [](BitStream& s) { s.WriteAddress(0x0100007Fu, 0x0102); },
         "100000001111111111111111111111100000000100000010"},
    };
    for (const Case& c : cases)
    {
        BitStream s;
        c.write(s);
        EXPECT_EQ(Bits(s), c.bits) << c.what;
        // A stream reused after a message of all ones: the same bits, and
        // the last byte's padding carries nothing of the older message.
        BitStream reused;
        for (int i = 0; i < 12; ++i)
            reused.WriteUInt8(0xFF);
        reused.Reset();
        c.write(reused);
        EXPECT_EQ(Bits(reused), c.bits) << c.what << " (reused)";
        size_t bits = reused.GetNumberOfBitsUsed();
        if (bits % 8 != 0)
        {
            EXPECT_EQ(reused.GetData()[bits / 8] & (0xFFu >> (bits % 8)), 0u) << c.what << " (padding)";
        }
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

// A stream's bits copied out as its bytes hold them and put into another
// stream at any offset: a stream made over the copy, and the other stream,
// read the same bits, the ones of a last partial byte included.
TEST(BitStream, CopiesAStreamsBitsAsItsBytesHoldThem)
{
    for (size_t length : {1u, 7u, 9u, 33u, 40u})
    {
        BitStream source;
        for (size_t i = 0; i < length; ++i)
            source.WriteBit(i % 3 != 1);
        std::vector<uint8_t> copy((length + 7) / 8);
        ASSERT_TRUE(source.ReadStreamBits(copy.data(), length));
        BitStream overCopy(copy.data(), copy.size());
        for (size_t lead : {0u, 3u})
        {
            BitStream target;
            for (size_t i = 0; i < lead; ++i)
                target.Write0();
            target.WriteStreamBits(copy.data(), length);
            target.IgnoreBits(lead);
            for (size_t i = 0; i < length; ++i)
            {
                bool a = false, b = a;
                ASSERT_TRUE(target.ReadBit(a));
                EXPECT_EQ(a, i % 3 != 1) << length << " bits, bit " << i << ", lead " << lead;
                if (lead != 0)
                    continue;
                ASSERT_TRUE(overCopy.ReadBit(b));
                EXPECT_EQ(b, a) << length << " bits, bit " << i;
            }
        }
    }
    BitStream shortSource;
    shortSource.WriteBit(true);
    uint8_t out[2] = {};
    EXPECT_FALSE(shortSource.ReadStreamBits(out, 9));
}

// 32-bit fields behind 0..7 leading bits, each followed by one bit: the
// field neither loses its edges nor overwrites its neighbours.
TEST(BitStream, ThirtyTwoBitFieldsAtEveryByteOffset)
{
    for (int lead = 0; lead < 8; ++lead)
    {
        BitStream s;
        for (int i = 0; i < lead; ++i)
            s.WriteBit(i % 2 == 0);
        s.WriteUInt32(0x81C3E7FFu);
        s.Write1();
        bool bit = false;
        for (int i = 0; i < lead; ++i)
        {
            ASSERT_TRUE(s.ReadBit(bit));
            EXPECT_EQ(bit, i % 2 == 0) << lead;
        }
        uint32_t v = 0;
        ASSERT_TRUE(s.ReadUInt32(v)) << lead;
        EXPECT_EQ(v, 0x81C3E7FFu) << lead;
        ASSERT_TRUE(s.ReadBit(bit) && bit) << lead;
        EXPECT_FALSE(s.ReadUInt32(v)) << lead;
        s.SetReadOffset(static_cast<size_t>(lead) + 2);
        EXPECT_FALSE(s.ReadUInt32(v)) << "31 bits left after " << lead;
        EXPECT_EQ(s.GetReadOffset(), static_cast<size_t>(lead) + 2);
    }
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

// A value's low bits in one store are the bits a bit-by-bit write gives, at
// every offset, with the bits after the end clear for the next write; a
// peek reads them back without moving, and the bits past the end (of a
// written stream or a loaded copy) as zero.
TEST(BitStream, ValuesOfUpTo57BitsAtEveryOffset)
{
    const uint64_t value = 0x1F3D5B7998E4C2A1ull;
    for (unsigned bits : {1u, 7u, 8u, 33u, 57u})
    {
        for (int lead = 0; lead < 8; ++lead)
        {
            SCOPED_TRACE(std::to_string(bits) + " bits after " + std::to_string(lead));
            BitStream fast, slow;
            for (BitStream* s : {&fast, &slow})
            {
                // A reused stream: old bytes behind the end must not show.
                s->WriteUInt64(~0ull);
                s->WriteUInt64(~0ull);
                s->Reset();
                for (int i = 0; i < lead; ++i)
                    s->WriteBit(i % 2 == 0);
            }
            fast.WriteValue(value, bits);
            for (unsigned b = bits; b-- > 0;)
                slow.WriteBit(((value >> b) & 1) != 0);
            fast.Write1();
            slow.Write1();
            ASSERT_EQ(Bits(fast), Bits(slow));
            ASSERT_EQ(fast.GetNumberOfBytesUsed(), slow.GetNumberOfBytesUsed());
            for (size_t i = 0; i < fast.GetNumberOfBytesUsed(); ++i)
                EXPECT_EQ(fast.GetData()[i], slow.GetData()[i]) << "byte " << i;

            fast.SetReadOffset(static_cast<size_t>(lead));
            const uint64_t mask = ~0ull >> (64 - bits);
            EXPECT_EQ(fast.PeekValue(bits), value & mask);
            EXPECT_EQ(fast.GetReadOffset(), static_cast<size_t>(lead));
            BitStream loaded(fast.GetData(), fast.GetNumberOfBytesUsed());
            loaded.SetReadOffset(static_cast<size_t>(lead) + bits);
            // The end bit, then the zero padding of the last byte and beyond.
            EXPECT_EQ(loaded.PeekValue(57), 1ull << 56);
            fast.SetReadOffset(static_cast<size_t>(lead) + bits + 1);
            EXPECT_EQ(fast.PeekValue(57), 0u) << "nothing left";
        }
    }
}
