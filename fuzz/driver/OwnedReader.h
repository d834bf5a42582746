#pragma once
// A memory reader over its own copy of the fuzzer's input, so a read past the
// end of the data lands outside the block and the sanitizer sees it.
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/serialize/CacheReader.h"

#include <cstddef>
#include <cstdint>

class OwnedReader : public MemoryCacheReader
{
public:
    OwnedReader(const uint8_t* data, size_t size) : MemoryCacheReader(m_Bytes), m_Bytes(kMemTempAlloc)
    {
        m_Bytes.assign(data, data + size);
    }

private:
    dynamic_array<uint8_t> m_Bytes;
};
