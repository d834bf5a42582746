/*
 * Pins the exact results of the checksum and hash functions and the text forms of 128-bit values,
 * so that a changed algorithm shows even if it still spreads its input well. Most expected numbers
 * are published check values; others follow from a small calculation in the test. Further tests
 * require that splitting the input or moving it to an unaligned address changes nothing, and that
 * hex text survives a round trip.
 */
#include "core/utility/CRC32.h"
#include "core/utility/GUID.h"
#include "core/utility/Hash128.h"
#include "core/utility/HashFunctions.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// The published verification value of a hash: hash the keys {}, {0}, {0,1},
// ... {0..254} with seed 256 - length, hash the concatenated results with
// seed 0, and read the first four bytes of that as a little-endian number.
uint32_t VerificationValue(size_t hashBytes, const std::function<void(const void*, size_t, uint32_t, void*)>& hash)
{
    std::vector<uint8_t> key(256, 0);
    std::vector<uint8_t> hashes(hashBytes * 256, 0);
    std::vector<uint8_t> final(hashBytes, 0);
    // Key i is the bytes 0 to i - 1. key[i] is written before the call but lies just past the
    // length passed, so it first counts in the next round. The seed falls from 256 to 1.
    for (size_t i = 0; i < 256; ++i)
    {
        key[i] = static_cast<uint8_t>(i);
        hash(key.data(), i, static_cast<uint32_t>(256 - i), &hashes[i * hashBytes]);
    }
    hash(hashes.data(), hashes.size(), 0, final.data());
    return uint32_t(final[0]) | uint32_t(final[1]) << 8 | uint32_t(final[2]) << 16 | uint32_t(final[3]) << 24;
}

// The finishing mix expected on top of plain FNV-1a. It lets the tests start from published FNV
// values; the order of the steps matters, and the arithmetic wraps at 32 bits.
uint32_t Avalanche(uint32_t h)
{
    h += h << 13;
    h ^= h >> 7;
    h += h << 3;
    h ^= h >> 17;
    h += h << 5;
    return h;
}
} // namespace

TEST(Hashes, CRC32MatchesTheStandardCheckValue)
{
    const char digits[] = "123456789";
    // The length 9 leaves out the terminating null, which would change the value.
    EXPECT_EQ(CRC32Finalize(CRC32Update(CRC32Begin(), digits, 9)), 0xCBF43926u);
    // Streaming in pieces gives the same value.
    uint32_t crc = CRC32Begin();
    // The running value goes from one Update to the next unfinished; Finalize is applied once,
    // after the last piece.
    crc = CRC32Update(crc, digits, 4);
    crc = CRC32Update(crc, digits + 4, 5);
    EXPECT_EQ(CRC32Finalize(crc), 0xCBF43926u);
    EXPECT_EQ(CRC32Finalize(CRC32Update(CRC32Begin(), "", 0)), 0u);
}

TEST(Hashes, FNVWidensBytesAsSigned)
{
    // Published FNV-1a values of ASCII texts, followed by the final mix.
    EXPECT_EQ(HashStringFNV(""), Avalanche(0x811C9DC5u));
    EXPECT_EQ(HashStringFNV("a"), Avalanche(0xE40C292Cu));
    EXPECT_EQ(HashStringFNV("foobar"), Avalanche(0xBF9CF968u));

    // A byte of 0xE9 enters as 0xFFFFFFE9, not as 0xE9.
    const uint32_t plain = (0x811C9DC5u ^ 0xE9u) * 0x01000193u;
    // As a signed byte 0xE9 is -23, so the xor also flips the upper 24 bits. Bytes below 0x80
    // widen the same way either way, which is why the ASCII texts above keep their published
    // values.
    const uint32_t widened = (0x811C9DC5u ^ 0xFFFFFFE9u) * 0x01000193u;
    EXPECT_NE(HashStringFNV("\xE9"), Avalanche(plain));
    EXPECT_EQ(HashStringFNV("\xE9"), Avalanche(widened));
}

TEST(Hashes, MurmurMatchesItsPublishedVerificationValues)
{
    // The first argument must equal the number of bytes the lambda copies, because results are
    // stored that far apart.
    EXPECT_EQ(VerificationValue(8,
                                [](const void* key, size_t len, uint32_t seed, void* out)
                                {
                                    const uint64_t h = MurmurHash64A(key, len, seed);
                                    std::memcpy(out, &h, 8);
                                }),
              0x1F0D3804u);
    EXPECT_EQ(VerificationValue(4,
                                [](const void* key, size_t len, uint32_t seed, void* out)
                                {
                                    const uint32_t h = MurmurHash2A(key, len, seed);
                                    std::memcpy(out, &h, 4);
                                }),
              0x7FBD4396u);
}

TEST(Hashes, SpookyMatchesItsAuthorsTestVectors)
{
    // The author's V2 test: prefixes of the bytes 128, 129, ... with both
    // seeds 0; the 32-bit hash is the low half of the first word. The lengths
    // cover the tail cases of the short form and both sides of 192 bytes.
    uint8_t message[512];
    for (int i = 0; i < 512; ++i)
        message[i] = static_cast<uint8_t>((i + 128) % 256);
    struct Case
    {
        size_t length;
        uint32_t hash32;
    };
    const Case cases[] = {{0, 0x6bf50919},   {1, 0x70de1d26},   {7, 0xf9f1a233},   {8, 0xee193982},   {15, 0x83ec01f9},
                          {16, 0xf274736c},  {31, 0x027bca7c},  {32, 0xe5cfc8b6},  {100, 0xde4a961f}, {191, 0xe13d9e19},
                          {192, 0x77e012bd}, {193, 0x2d05114c}, {287, 0xc22c642d}, {288, 0x47880140}, {300, 0x37e2b1da},
                          {511, 0xcc1c8250}, {512, 0xdf8499ae}};
    for (const Case& c : cases)
    {
        // Both words carry the seeds in and the hash out, so they are set to 0 again for each
        // length.
        uint64_t h1 = 0, h2 = 0;
        SpookyHash::Hash128(message, c.length, &h1, &h2);
        EXPECT_EQ(static_cast<uint32_t>(h1), c.hash32) << "length " << c.length;
    }

    // Seeds chain: the second word matters and both are replaced.
    uint64_t a1 = 0, a2 = 0, b1 = 0, b2 = 1;
    SpookyHash::Hash128(message, 40, &a1, &a2);
    SpookyHash::Hash128(message, 40, &b1, &b2);
    // The inputs differ only in the second seed, 0 against 1, yet the first output word has to
    // change.
    EXPECT_NE(a1, b1);
    EXPECT_NE(a2, 0u);
}

TEST(Hashes, UnalignedInputHashesLikeAligned)
{
    // One spare byte: storage + 1 is off every even address, while the copy below holds the same
    // 512 bytes on a 16-byte boundary.
    alignas(16) uint8_t storage[512 + 1];
    for (size_t i = 0; i < sizeof(storage); ++i)
        storage[i] = static_cast<uint8_t>(i * 31 + 7);
    alignas(16) uint8_t aligned[512];
    std::memcpy(aligned, storage + 1, sizeof(aligned));

    for (size_t len : {0u, 3u, 12u, 31u, 191u, 192u, 300u, 512u})
    {
        EXPECT_EQ(MurmurHash64A(storage + 1, len, 0xDEADBEEF186726FEull),
                  MurmurHash64A(aligned, len, 0xDEADBEEF186726FEull));
        EXPECT_EQ(MurmurHash2A(storage + 1, len, 0x9747B28Cu), MurmurHash2A(aligned, len, 0x9747B28Cu));
        // Both pairs need equal seeds, and fresh ones each time, because the calls overwrite them.
        uint64_t a1 = 1, a2 = 2, b1 = 1, b2 = 2;
        SpookyHash::Hash128(storage + 1, len, &a1, &a2);
        SpookyHash::Hash128(aligned, len, &b1, &b2);
        EXPECT_EQ(a1, b1) << len;
        EXPECT_EQ(a2, b2) << len;
    }
}

TEST(Hash128Text, HexFormsAndParsing)
{
    EXPECT_EQ(Hash128ToHex(Hash128()), std::string(32, '0'));

    Hash128 h;
    // 17 is 0x11, so byte i prints as the same hex digit twice, and a swapped byte would show.
    for (int i = 0; i < 16; ++i)
        h.hashData.u8[i] = static_cast<uint8_t>(i * 17); // 00 11 22 ... ff
    EXPECT_EQ(Hash128ToHex(h), "00112233445566778899aabbccddeeff");

    const uint8_t bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
    EXPECT_EQ(BytesToHexString(bytes, 4), "000fa5ff");
    EXPECT_EQ(BytesToHexString(bytes, 0), "");

    uint8_t parsed[4] = {};
    // The count is in bytes, not characters: 4 bytes take 8 digits. Either letter case is
    // accepted.
    HexToBytes("000Fa5fF", 4, parsed);
    EXPECT_EQ(std::memcmp(parsed, bytes, 4), 0);

    // The 0xEE filler shows which bytes were written. From "ab1" come 0xAB, then 0x10 with the
    // missing low digit read as 0, then 0x00 for the byte with no text at all.
    uint8_t partial[3] = {0xEE, 0xEE, 0xEE};
    HexToBytes("ab1", 3, partial); // the text runs out
    EXPECT_EQ(partial[0], 0xAB);
    EXPECT_EQ(partial[1], 0x10);
    EXPECT_EQ(partial[2], 0x00);

    Hash128 back;
    HexToBytes(Hash128ToHex(h), 16, back.hashData.u8);
    EXPECT_EQ(back, h);
    EXPECT_NE(back, Hash128());
    EXPECT_TRUE(Hash128() < back);
}

TEST(GUID, RandomVersion4AndWordText)
{
    Hash128 a, b;
    CreateGUID(a);
    CreateGUID(b);
    EXPECT_NE(a, b);
    // The version is the high half of byte 6, and the variant is the top two bits of byte 8, which
    // must be 10, so that byte lies between 0x80 and 0xBF.
    for (const Hash128* g : {&a, &b})
    {
        EXPECT_EQ(g->hashData.u8[6] >> 4, 4);      // version 4
        EXPECT_EQ(g->hashData.u8[8] & 0xC0, 0x80); // RFC 4122 variant
    }

    Hash128 g;
    // Each word prints as eight digits, highest first and padded with zeros, so 0x0000000F gives
    // 0000000f. Hash128ToHex instead goes byte by byte, so on a little-endian machine the two
    // texts differ for the same value.
    g.hashData.u32[0] = 0x01234567u;
    g.hashData.u32[1] = 0x89ABCDEFu;
    g.hashData.u32[2] = 0x0000000Fu;
    g.hashData.u32[3] = 0xF0000000u;
    EXPECT_EQ(GUIDToString(g), "0123456789abcdef0000000ff0000000");
    EXPECT_EQ(GUIDToString(a).size(), 32u);
}
