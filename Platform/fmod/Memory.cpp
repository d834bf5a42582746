// The memory hooks are set once, before any system exists, and read from
// every thread of the library after that.
#include "Platform/fmod/internal/Memory.h"

#include <atomic>
#include <cstdlib>

namespace FMOD
{
namespace
{
std::atomic<FMOD_MEMORY_ALLOCCALLBACK> g_Alloc{nullptr};
std::atomic<FMOD_MEMORY_REALLOCCALLBACK> g_Realloc{nullptr};
std::atomic<FMOD_MEMORY_FREECALLBACK> g_Free{nullptr};
std::atomic<FMOD_MEMORY_TYPE> g_Types{0};
std::atomic<int> g_LiveSystems{0};

bool Hooked(FMOD_MEMORY_TYPE type)
{
    const FMOD_MEMORY_TYPE flags = g_Types.load(std::memory_order_acquire);
    if (g_Alloc.load(std::memory_order_acquire) == nullptr)
        return false;
    // The normal type (no bit) follows the flags as a whole.
    return type == FMOD_MEMORY_NORMAL ? flags != 0 : (flags & type) != 0;
}
} // namespace

FMOD_RESULT Memory_Initialize(void* poolmem, int poollen, FMOD_MEMORY_ALLOCCALLBACK useralloc,
                              FMOD_MEMORY_REALLOCCALLBACK userrealloc, FMOD_MEMORY_FREECALLBACK userfree,
                              FMOD_MEMORY_TYPE memtypeflags)
{
    if (g_LiveSystems.load() != 0)
        return FMOD_ERR_ALREADY_INITIALIZED;
    if (poolmem != nullptr || poollen != 0)
        return FMOD_ERR_UNSUPPORTED;
    if ((useralloc == nullptr) != (userfree == nullptr) || (userrealloc != nullptr && useralloc == nullptr))
        return FMOD_ERR_INVALID_PARAM;
    g_Realloc.store(userrealloc);
    g_Free.store(userfree);
    g_Types.store(memtypeflags);
    g_Alloc.store(useralloc, std::memory_order_release);
    return FMOD_OK;
}

namespace detail
{
void NoteSystemCreated()
{
    g_LiveSystems.fetch_add(1);
}

void NoteSystemReleased()
{
    g_LiveSystems.fetch_sub(1);
}

void* Allocate(size_t size, FMOD_MEMORY_TYPE type)
{
    if (size == 0)
        size = 1;
    if (Hooked(type))
    {
        if (size > 0xFFFFFFF0u)
            return nullptr;
        return g_Alloc.load(std::memory_order_acquire)(static_cast<unsigned int>(size), type);
    }
    return std::aligned_alloc(16, (size + 15) & ~size_t(15));
}

void* Reallocate(void* pointer, size_t size, FMOD_MEMORY_TYPE type)
{
    if (pointer == nullptr)
        return Allocate(size, type);
    if (size == 0)
        size = 1;
    if (Hooked(type))
    {
        if (size > 0xFFFFFFF0u)
            return nullptr;
        if (FMOD_MEMORY_REALLOCCALLBACK re = g_Realloc.load(std::memory_order_acquire))
            return re(pointer, static_cast<unsigned int>(size), type);
        return nullptr;
    }
    // aligned_alloc blocks come from malloc's heap on glibc, so realloc may
    // move them; it keeps malloc's own 16-byte alignment on 64-bit targets.
    return std::realloc(pointer, size);
}

void Release(void* pointer, FMOD_MEMORY_TYPE type)
{
    if (pointer == nullptr)
        return;
    if (Hooked(type))
        g_Free.load(std::memory_order_acquire)(pointer, type);
    else
        std::free(pointer);
}
} // namespace detail
} // namespace FMOD
