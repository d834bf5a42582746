#pragma once
// The engine's byte strings: std::basic_string whose heap buffer carries a
// memory label. EngineString is the general form; ScratchString takes its
// buffer from the calling thread's temporary stack, so it must die on the
// thread that made it.
#include "core/memory/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

// Standard-library allocator over the labelled allocation calls. The label is
// a compile-time number so that two containers of different labels are
// different types and the allocator stays empty.
template <typename T, int Label, int Alignment = 16> struct LabelledAllocator
{
    typedef T value_type;
    typedef std::size_t size_type;
    typedef std::ptrdiff_t difference_type;
    typedef std::true_type is_always_equal;

    static constexpr MemoryLabel kLabel = Label;

    template <typename U> struct rebind
    {
        typedef LabelledAllocator<U, Label, Alignment> other;
    };

    LabelledAllocator() noexcept = default;
    template <typename U> LabelledAllocator(const LabelledAllocator<U, Label, Alignment>&) noexcept {}

    T* allocate(std::size_t count)
    {
        // Computed here, not in the class, so containers of incomplete types work.
        constexpr int32_t alignment =
            Alignment > static_cast<int>(alignof(T)) ? Alignment : static_cast<int>(alignof(T));
        return static_cast<T*>(AllocateWithLabelOptions(count * sizeof(T), alignment, Label, 0, "", __LINE__));
    }
    void deallocate(T* block, std::size_t) noexcept { FreeWithLabel(block, Label); }

    template <typename U> bool operator==(const LabelledAllocator<U, Label, Alignment>&) const noexcept { return true; }
};

typedef std::basic_string<char, std::char_traits<char>, LabelledAllocator<char, kMemLabelString>> EngineString;
typedef std::basic_string<char, std::char_traits<char>, LabelledAllocator<char, kMemLabelTempAlloc>> ScratchString;

// Strings of different labels are different types: convert through
// std::string_view (EngineString s(view)). Equality works across them.
template <typename A> inline constexpr bool kIsLabelledAllocator = false;
template <typename T, int Label, int Alignment>
inline constexpr bool kIsLabelledAllocator<LabelledAllocator<T, Label, Alignment>> = true;

template <typename A1, typename A2>
requires(!std::is_same_v<A1, A2> && (kIsLabelledAllocator<A1> || kIsLabelledAllocator<A2>)) bool
operator==(const std::basic_string<char, std::char_traits<char>, A1>& a,
           const std::basic_string<char, std::char_traits<char>, A2>& b) noexcept
{
    return std::string_view(a) == std::string_view(b);
}

namespace std
{
template <> struct hash<EngineString>
{
    size_t operator()(const EngineString& s) const noexcept { return hash<string_view>()(s); }
};
template <> struct hash<ScratchString>
{
    size_t operator()(const ScratchString& s) const noexcept { return hash<string_view>()(s); }
};
} // namespace std
