#pragma once
// Kit allocators over the C library's blocks, for tests: one that shows every
// request to a watcher (which may refuse it), and one that refuses every
// block of one description, for the paths a failed allocation takes.
#include "Platform/enlighten/EnlightenGeo.h"

#include <cstring>
#include <functional>
#include <utility>

namespace enlighten_test
{
class WatchingAllocator : public Geo::IGeoMemoryAllocator
{
public:
    // False refuses the block.
    using Watch = std::function<bool(size_t size, size_t alignment, const char* description)>;
    explicit WatchingAllocator(Watch watch) : m_Watch(std::move(watch)) {}
    void* Allocate(size_t size, size_t alignment, const char* file, int line, const char* description) override
    {
        if (!m_Watch(size, alignment, description))
            return nullptr;
        return m_Inner.Allocate(size, alignment, file, line, description);
    }
    void Free(void* pointer, const char* file, int line, const char* description) override
    {
        m_Inner.Free(pointer, file, line, description);
    }
    int64_t Live() const { return m_Inner.GetLiveBlockCount(); }

private:
    Geo::AnsiAllocator m_Inner;
    Watch m_Watch;
};

class RefusingAllocator final : public WatchingAllocator
{
public:
    explicit RefusingAllocator(const char* refused)
        : WatchingAllocator([refused](size_t, size_t, const char* description)
                            { return description == nullptr || std::strcmp(description, refused) != 0; })
    {
    }
};
} // namespace enlighten_test
