/*
 * Turns runs of bytes into 32-, 64- or 128-bit hashes by consuming whole words in a loop, folding
 * in the leftover bytes and then scrambling the state so that late input spreads through the
 * result. Nothing is kept between calls: the state lives in locals, and results leave as return
 * values or through the two seed words of the 128-bit hash. That hash switches algorithm at 192
 * bytes, from a four-word state to a twelve-word state fed in 96-byte blocks. Constants, rotation
 * counts and step order define the output, so changing one changes the hash of existing data.
 */
#include "core/utility/HashFunctions.h"

#include <bit>
#include <cstring>

// Blocks are read as little-endian words, which is the machine's order.
static_assert(std::endian::native == std::endian::little, "hash block loads assume a little-endian machine");

namespace
{
inline uint64_t Load64(const unsigned char* p)
{
    // Copying through memcpy allows any address; dereferencing a cast pointer would be undefined
    // for misaligned input.
    uint64_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}
inline uint32_t Load32(const unsigned char* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}
inline uint64_t Rot64(uint64_t x, int k)
{
    // k must lie in 1..63, since a count of 0 would shift right by 64, which is undefined.
    return (x << k) | (x >> (64 - k));
}
} // namespace

uint32_t HashStringFNV(const char* text)
{
    uint32_t h = 0x811C9DC5u;
    // text must not be null, as its first byte is read at once. An empty text skips the loop and
    // returns the scrambled start value.
    for (const char* p = text; *p != '\0'; ++p)
    {
        // Bytes are widened as signed: 0x80..0xFF become 0xFFFFFF80..0xFFFFFFFF.
        const uint32_t value = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        // For a byte such as 0x80 the widened value also flips the upper 24 bits of h, so text
        // outside ASCII hashes differently than it would with unsigned bytes.
        h = (h ^ value) * 0x01000193u;
    }
    h += h << 13;
    h ^= h >> 7;
    h += h << 3;
    h ^= h >> 17;
    h += h << 5;
    return h;
}

uint64_t MurmurHash64A(const void* data, size_t length, uint64_t seed)
{
    const uint64_t m = 0xC6A4A7935BD1E995ull;
    const int r = 47;
    // Putting the length into the start state separates inputs that differ only in trailing zero
    // bytes, which add nothing when XORed in below.
    uint64_t h = seed ^ (static_cast<uint64_t>(length) * m);

    const unsigned char* p = static_cast<const unsigned char*>(data);
    // Rounds down to whole words: 20 bytes give end = p + 16 and leave 4 bytes for the switch.
    const unsigned char* end = p + (length / 8) * 8;
    for (; p != end; p += 8)
    {
        uint64_t k = Load64(p);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }

    // Each case falls through to the lower bytes, placing them as a little-endian load would.
    // Three bytes enter as p[2] << 16, p[1] << 8 and p[0], then share the one multiply in case 1.
    // A multiple of 8 matches no case and skips that multiply.
    switch (length & 7)
    {
        case 7:
            h ^= uint64_t(p[6]) << 48;
            [[fallthrough]];
        case 6:
            h ^= uint64_t(p[5]) << 40;
            [[fallthrough]];
        case 5:
            h ^= uint64_t(p[4]) << 32;
            [[fallthrough]];
        case 4:
            h ^= uint64_t(p[3]) << 24;
            [[fallthrough]];
        case 3:
            h ^= uint64_t(p[2]) << 16;
            [[fallthrough]];
        case 2:
            h ^= uint64_t(p[1]) << 8;
            [[fallthrough]];
        case 1:
            h ^= uint64_t(p[0]);
            h *= m;
    }

    // Multiplication carries only towards higher bits, so the right shifts are what bring high
    // bits back down into the low ones.
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

namespace
{
// Scrambles k on its own before it meets h, and multiplies h before the XOR. MurmurHash64A does
// the last two in the opposite order, so the steps can't be shared with it.
inline void MurmurMix(uint32_t& h, uint32_t k)
{
    const uint32_t m = 0x5BD1E995u;
    k *= m;
    k ^= k >> 24;
    k *= m;
    h *= m;
    h ^= k;
}
} // namespace

uint32_t MurmurHash2A(const void* data, size_t length, uint32_t seed)
{
    const uint32_t m = 0x5BD1E995u;
    // Only the low 32 bits of the length take part in the hash.
    const uint32_t l = static_cast<uint32_t>(length);
    uint32_t h = seed;

    const unsigned char* p = static_cast<const unsigned char*>(data);
    size_t remaining = length;
    while (remaining >= 4)
    {
        MurmurMix(h, Load32(p));
        p += 4;
        remaining -= 4;
    }

    // t is mixed even when no bytes remain, so a length divisible by 4 still runs one round with a
    // zero word. The length follows as a last word and tells such inputs apart.
    uint32_t t = 0;
    switch (remaining)
    {
        case 3:
            t ^= uint32_t(p[2]) << 16;
            [[fallthrough]];
        case 2:
            t ^= uint32_t(p[1]) << 8;
            [[fallthrough]];
        case 1:
            t ^= uint32_t(p[0]);
    }
    MurmurMix(h, t);
    MurmurMix(h, l);

    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

uint32_t MurmurHash2(const void* data, size_t length, uint32_t seed)
{
    const uint32_t m = 0x5BD1E995u;
    uint32_t h = seed ^ static_cast<uint32_t>(length);
    const unsigned char* p = static_cast<const unsigned char*>(data);
    size_t remaining = length;
    while (remaining >= 4)
    {
        MurmurMix(h, Load32(p));
        p += 4;
        remaining -= 4;
    }
    // Here the tail goes straight into h, and an empty tail adds no round. Together with the
    // length entering at the start, this makes the results differ from MurmurHash2A for the same
    // seed.
    switch (remaining)
    {
        case 3:
            h ^= uint32_t(p[2]) << 16;
            [[fallthrough]];
        case 2:
            h ^= uint32_t(p[1]) << 8;
            [[fallthrough]];
        case 1:
            h ^= uint32_t(p[0]);
            h *= m;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

namespace
{
const uint64_t kSpookyConst = 0xDEADBEEFDEADBEEFull;
const size_t kSpookyVars = 12;
const size_t kSpookyBlock = kSpookyVars * 8;       // 96
const size_t kSpookyShortLimit = 2 * kSpookyBlock; // 192

// clang-format off
inline void ShortMix(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    // Each step rotates one word, adds the next word to it and XORs the sum into the word after
    // that. Twelve steps make three passes over the four words. Every step can be inverted, so no
    // state is lost.
    h2 = Rot64(h2, 50); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 52); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 30); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 41); h1 += h2; h3 ^= h1;
    h2 = Rot64(h2, 54); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 48); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 38); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 37); h1 += h2; h3 ^= h1;
    h2 = Rot64(h2, 62); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 34); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 5);  h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 36); h1 += h2; h3 ^= h1;
}

// Final scramble without new input. It ends on h0 and h1 because those are the two words
// SpookyShort returns.
inline void ShortEnd(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h3 ^= h2; h2 = Rot64(h2, 15); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 52); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 26); h1 += h0;
    h2 ^= h1; h1 = Rot64(h1, 51); h2 += h1;
    h3 ^= h2; h2 = Rot64(h2, 28); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 9);  h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 47); h1 += h0;
    h2 ^= h1; h1 = Rot64(h1, 54); h2 += h1;
    h3 ^= h2; h2 = Rot64(h2, 32); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 25); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 63); h1 += h0;
}

// clang-format on

void SpookyShort(const unsigned char* p, size_t length, uint64_t* seed1, uint64_t* seed2)
{
    // For 50 bytes the remainder is 18: one 32-byte pass, then the 16-byte step below, then case 2
    // of the switch.
    size_t remainder = length % 32;
    uint64_t a = *seed1;
    uint64_t b = *seed2;
    uint64_t c = kSpookyConst;
    uint64_t d = kSpookyConst;

    if (length > 15)
    {
        const unsigned char* end = p + (length / 32) * 32;
        for (; p < end; p += 32)
        {
            c += Load64(p);
            d += Load64(p + 8);
            ShortMix(a, b, c, d);
            // The second half of the block is added after the mix and is stirred by the next
            // ShortMix or by ShortEnd.
            a += Load64(p + 16);
            b += Load64(p + 24);
        }
        if (remainder >= 16)
        {
            c += Load64(p);
            d += Load64(p + 8);
            ShortMix(a, b, c, d);
            p += 16;
            // Leaves 0..15, the range the switch covers.
            remainder -= 16;
        }
    }

    // Lengths here are below 192, so they fit the top byte. The tail bytes added to d use shifts
    // up to 48 and stay below it.
    d += static_cast<uint64_t>(length) << 56;
    switch (remainder)
    {
        case 15:
            d += uint64_t(p[14]) << 48;
            [[fallthrough]];
        case 14:
            d += uint64_t(p[13]) << 40;
            [[fallthrough]];
        case 13:
            d += uint64_t(p[12]) << 32;
            [[fallthrough]];
        case 12:
            // Takes bytes 8 to 11 in one load. The break matters, because falling into case 11
            // would add bytes 8 to 10 a second time.
            d += Load32(p + 8);
            c += Load64(p);
            break;
        case 11:
            d += uint64_t(p[10]) << 16;
            [[fallthrough]];
        case 10:
            d += uint64_t(p[9]) << 8;
            [[fallthrough]];
        case 9:
            d += uint64_t(p[8]);
            [[fallthrough]];
        case 8:
            c += Load64(p);
            break;
        case 7:
            c += uint64_t(p[6]) << 48;
            [[fallthrough]];
        case 6:
            c += uint64_t(p[5]) << 40;
            [[fallthrough]];
        case 5:
            c += uint64_t(p[4]) << 32;
            [[fallthrough]];
        case 4:
            c += Load32(p);
            break;
        case 3:
            c += uint64_t(p[2]) << 16;
            [[fallthrough]];
        case 2:
            c += uint64_t(p[1]) << 8;
            [[fallthrough]];
        case 1:
            c += uint64_t(p[0]);
            break;
        case 0:
            // Reached for lengths 0, 16, 32 and so on; with length 0 no input byte is read at all.
            c += kSpookyConst;
            d += kSpookyConst;
    }
    ShortEnd(a, b, c, d);
    *seed1 = a;
    *seed2 = b;
}

// State for long input. The caller fills all twelve words, calls Mix once per whole block in
// order, then End once.
struct SpookyState
{
    uint64_t h[12];

    // One 96-byte block.
    void Mix(const unsigned char* block)
    {
        uint64_t d[12];
        for (size_t i = 0; i < kSpookyVars; ++i)
            d[i] = Load64(block + 8 * i);
        // clang-format off
        uint64_t& s0 = h[0]; uint64_t& s1 = h[1]; uint64_t& s2 = h[2]; uint64_t& s3 = h[3];
        uint64_t& s4 = h[4]; uint64_t& s5 = h[5]; uint64_t& s6 = h[6]; uint64_t& s7 = h[7];
        uint64_t& s8 = h[8]; uint64_t& s9 = h[9]; uint64_t& s10 = h[10]; uint64_t& s11 = h[11];
        // Row i adds input word i to state word i, then stirs the words at i + 2 and i + 11,
        // counted modulo 12. Rows depend on the results of earlier ones, so they can't be
        // reordered.
        s0 += d[0];   s2 ^= s10;  s11 ^= s0;  s0 = Rot64(s0, 11);   s11 += s1;
        s1 += d[1];   s3 ^= s11;  s0 ^= s1;   s1 = Rot64(s1, 32);   s0 += s2;
        s2 += d[2];   s4 ^= s0;   s1 ^= s2;   s2 = Rot64(s2, 43);   s1 += s3;
        s3 += d[3];   s5 ^= s1;   s2 ^= s3;   s3 = Rot64(s3, 31);   s2 += s4;
        s4 += d[4];   s6 ^= s2;   s3 ^= s4;   s4 = Rot64(s4, 17);   s3 += s5;
        s5 += d[5];   s7 ^= s3;   s4 ^= s5;   s5 = Rot64(s5, 28);   s4 += s6;
        s6 += d[6];   s8 ^= s4;   s5 ^= s6;   s6 = Rot64(s6, 39);   s5 += s7;
        s7 += d[7];   s9 ^= s5;   s6 ^= s7;   s7 = Rot64(s7, 57);   s6 += s8;
        s8 += d[8];   s10 ^= s6;  s7 ^= s8;   s8 = Rot64(s8, 55);   s7 += s9;
        s9 += d[9];   s11 ^= s7;  s8 ^= s9;   s9 = Rot64(s9, 54);   s8 += s10;
        s10 += d[10]; s0 ^= s8;   s9 ^= s10;  s10 = Rot64(s10, 22); s9 += s11;
        s11 += d[11]; s1 ^= s9;   s10 ^= s11; s11 = Rot64(s11, 46); s10 += s0;
        // clang-format on
    }

    // One round of closing scramble that takes no input; End repeats it so that every word can
    // influence h[0] and h[1].
    void EndPartial()
    {
        // clang-format off
        uint64_t& h0 = h[0]; uint64_t& h1 = h[1]; uint64_t& h2 = h[2]; uint64_t& h3 = h[3];
        uint64_t& h4 = h[4]; uint64_t& h5 = h[5]; uint64_t& h6 = h[6]; uint64_t& h7 = h[7];
        uint64_t& h8 = h[8]; uint64_t& h9 = h[9]; uint64_t& h10 = h[10]; uint64_t& h11 = h[11];
        h11 += h1;  h2 ^= h11;  h1 = Rot64(h1, 44);
        h0 += h2;   h3 ^= h0;   h2 = Rot64(h2, 15);
        h1 += h3;   h4 ^= h1;   h3 = Rot64(h3, 34);
        h2 += h4;   h5 ^= h2;   h4 = Rot64(h4, 21);
        h3 += h5;   h6 ^= h3;   h5 = Rot64(h5, 38);
        h4 += h6;   h7 ^= h4;   h6 = Rot64(h6, 33);
        h5 += h7;   h8 ^= h5;   h7 = Rot64(h7, 10);
        h6 += h8;   h9 ^= h6;   h8 = Rot64(h8, 13);
        h7 += h9;   h10 ^= h7;  h9 = Rot64(h9, 38);
        h8 += h10;  h11 ^= h8;  h10 = Rot64(h10, 53);
        h9 += h11;  h0 ^= h9;   h11 = Rot64(h11, 42);
        h10 += h0;  h1 ^= h10;  h0 = Rot64(h0, 54);
        // clang-format on
    }

    void End(const unsigned char* block)
    {
        // The last block is added directly rather than through Mix, and a full 96 bytes are read,
        // so it must be padded.
        for (size_t i = 0; i < kSpookyVars; ++i)
            h[i] += Load64(block + 8 * i);
        EndPartial();
        EndPartial();
        EndPartial();
    }
};
} // namespace

void SpookyHash::Hash128(const void* data, size_t length, uint64_t* seed1, uint64_t* seed2)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    if (length < kSpookyShortLimit)
    {
        SpookyShort(p, length, seed1, seed2);
        return;
    }

    SpookyState state;
    // Repeats the pattern seed1, seed2, constant four times across the twelve words.
    for (size_t i = 0; i < kSpookyVars; i += 3)
    {
        state.h[i] = *seed1;
        state.h[i + 1] = *seed2;
        state.h[i + 2] = kSpookyConst;
    }

    // For 200 bytes, whole is 2 and 8 bytes remain; the last block then holds those 8 bytes, 87
    // zeros and the count 8.
    const size_t whole = length / kSpookyBlock;
    for (size_t b = 0; b < whole; ++b)
        state.Mix(p + b * kSpookyBlock);

    // The last partial block, zero-padded, carries its length in its last byte.
    const size_t remainder = length - whole * kSpookyBlock;
    unsigned char last[kSpookyBlock];
    std::memcpy(last, p + whole * kSpookyBlock, remainder);
    std::memset(last + remainder, 0, kSpookyBlock - remainder);
    // The remainder is at most 95, so the count never overwrites an input byte. A length divisible
    // by 96 still passes an all-zero block to End.
    last[kSpookyBlock - 1] = static_cast<unsigned char>(remainder);
    state.End(last);

    *seed1 = state.h[0];
    *seed2 = state.h[1];
}
