#pragma once
// Every allocation of the sound system goes through here, to the hooks of
// Memory_Initialize for the types they take and to the C library otherwise.
#include "Platform/fmod/FMOD.h"

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace FMOD::detail
{
// Null when the hook (or the C library) has no memory.
void* Allocate(size_t size, FMOD_MEMORY_TYPE type);
void* Reallocate(void* pointer, size_t size, FMOD_MEMORY_TYPE type);
void Release(void* pointer, FMOD_MEMORY_TYPE type);
// Memory_Initialize runs only while no system exists.
void NoteSystemCreated();
void NoteSystemReleased();

template <class T, class... Args> T* New(FMOD_MEMORY_TYPE type, Args&&... args)
{
    void* p = Allocate(sizeof(T), type);
    if (p == nullptr)
        return nullptr;
    return new (p) T(std::forward<Args>(args)...);
}

template <class T> void Delete(T* object, FMOD_MEMORY_TYPE type)
{
    if (object == nullptr)
        return;
    object->~T();
    Release(object, type);
}

// A block of n zeroed Ts (trivial types only).
template <class T> T* AllocateArray(size_t n, FMOD_MEMORY_TYPE type)
{
    void* p = Allocate(n * sizeof(T) + (n == 0 ? 1 : 0), type);
    if (p != nullptr)
        __builtin_memset(p, 0, n * sizeof(T));
    return static_cast<T*>(p);
}

template <class T, FMOD_MEMORY_TYPE Type = FMOD_MEMORY_NORMAL> struct Allocator
{
    using value_type = T;
    template <class U> struct rebind
    {
        using other = Allocator<U, Type>;
    };
    Allocator() = default;
    template <class U> Allocator(const Allocator<U, Type>&) {}
    T* allocate(size_t n)
    {
        void* p = Allocate(n * sizeof(T), Type);
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { Release(p, Type); }
    template <class U> bool operator==(const Allocator<U, Type>&) const { return true; }
};

template <class T, FMOD_MEMORY_TYPE Type = FMOD_MEMORY_NORMAL> using Vector = std::vector<T, Allocator<T, Type>>;
} // namespace FMOD::detail
