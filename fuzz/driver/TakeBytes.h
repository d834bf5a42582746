#pragma once
// The input read a value at a time: each take moves past what it read, and
// past the end of the input every value is zero.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzz_input
{
inline float TakeFloat(const uint8_t*& data, size_t& size)
{
    float f = 0.0f;
    if (size >= 4)
    {
        std::memcpy(&f, data, 4);
        data += 4;
        size -= 4;
    }
    return f;
}

inline uint8_t TakeByte(const uint8_t*& data, size_t& size)
{
    uint8_t b = 0;
    if (size >= 1)
    {
        b = *data++;
        --size;
    }
    return b;
}
} // namespace fuzz_input
