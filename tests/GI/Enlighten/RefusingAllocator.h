#pragma once
// The kit allocator of the C library's blocks that refuses every block of one
// description, for the paths a failed allocation takes.
#include "Platform/enlighten/EnlightenGeo.h"

#include <cstring>

namespace gi_test
{
class RefusingAllocator final : public Geo::IGeoMemoryAllocator
{
public:
    explicit RefusingAllocator(const char* refused) : m_Refused(refused) {}
    void* Allocate(size_t size, size_t alignment, const char* file, int line, const char* description) override
    {
        if (description != nullptr && std::strcmp(description, m_Refused) == 0)
            return nullptr;
        return m_Inner.Allocate(size, alignment, file, line, description);
    }
    void Free(void* pointer, const char* file, int line, const char* description) override
    {
        m_Inner.Free(pointer, file, line, description);
    }

private:
    Geo::AnsiAllocator m_Inner;
    const char* m_Refused;
};
} // namespace gi_test
