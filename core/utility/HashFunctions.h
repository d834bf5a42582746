#pragma once
// Non-cryptographic hashes; each caller picks the one whose width and seed it
// needs. All read unaligned input and allocate nothing.
#include <cstddef>
#include <cstdint>

// 32-bit FNV-1a over a zero-terminated text, bytes taken as signed, with a
// final avalanche.
uint32_t HashStringFNV(const char* text);
uint64_t MurmurHash64A(const void* data, size_t length, uint64_t seed);
uint32_t MurmurHash2A(const void* data, size_t length, uint32_t seed);
// The classic 32-bit MurmurHash2 (length mixed into the seed first).
uint32_t MurmurHash2(const void* data, size_t length, uint32_t seed);

// SpookyHash V2, 128-bit. The seeds are replaced by the result words, so a
// record can be hashed field by field by passing the running result on.
struct SpookyHash
{
    static void Hash128(const void* data, size_t length, uint64_t* seed1, uint64_t* seed2);
};
