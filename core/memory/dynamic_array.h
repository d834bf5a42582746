#pragma once
// Growable array of trivially copyable elements whose storage carries a memory
// label. It may also wrap memory it does not own (part of a larger block, a
// static table, a mapped file): such storage is never freed or reallocated,
// and the first growth copies the elements into owned storage.
#include "core/log/Assert.h"
#include "core/memory/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

template <typename T> class dynamic_array
{
public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef std::size_t size_type;

    dynamic_array() noexcept : m_Data(nullptr), m_Label(kMemLabelDynamicArray), m_Size(0), m_Capacity(0) {}
    explicit dynamic_array(MemoryLabel label) noexcept : m_Data(nullptr), m_Label(label), m_Size(0), m_Capacity(0) {}
    dynamic_array(size_type count, MemoryLabel label) : dynamic_array(label) { resize_initialized(count); }
    dynamic_array(size_type count, const T& value, MemoryLabel label) : dynamic_array(label)
    {
        resize_initialized(count, value);
    }

    dynamic_array(const dynamic_array& other) : dynamic_array(other.m_Label) { assign(other.begin(), other.end()); }
    dynamic_array(dynamic_array&& other) noexcept
        : m_Data(other.m_Data), m_Label(other.m_Label), m_Size(other.m_Size), m_Capacity(other.m_Capacity)
    {
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Capacity = 0;
    }

    ~dynamic_array()
    {
        if (owns_data() && m_Data != nullptr)
            FreeWithLabelNoThrow(m_Data, m_Label);
        m_Data = nullptr;
    }

    // Copies the elements; the label stays this array's own.
    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            if (owns_data() && m_Data != nullptr)
                FreeWithLabelNoThrow(m_Data, m_Label);
            m_Data = other.m_Data;
            m_Label = other.m_Label;
            m_Size = other.m_Size;
            m_Capacity = other.m_Capacity;
            other.m_Data = nullptr;
            other.m_Size = 0;
            other.m_Capacity = 0;
        }
        return *this;
    }

    T* data() noexcept { return m_Data; }
    const T* data() const noexcept { return m_Data; }
    size_type size() const noexcept { return m_Size; }
    size_type capacity() const noexcept { return m_Capacity & ~kNotOwnedBit; }
    bool empty() const noexcept { return m_Size == 0; }
    bool owns_data() const noexcept { return (m_Capacity & kNotOwnedBit) == 0; }
    MemoryLabel get_memory_label() const noexcept { return m_Label; }

    iterator begin() noexcept { return m_Data; }
    iterator end() noexcept { return m_Data + m_Size; }
    const_iterator begin() const noexcept { return m_Data; }
    const_iterator end() const noexcept { return m_Data + m_Size; }

    // Checked where assertions are built: an index inside the capacity but
    // past the size reads memory the array owns, which no sanitizer sees.
    T& operator[](size_type i) noexcept
    {
        VELTO_ASSERT(i < m_Size);
        return m_Data[i];
    }
    const T& operator[](size_type i) const noexcept
    {
        VELTO_ASSERT(i < m_Size);
        return m_Data[i];
    }
    T& front() noexcept
    {
        VELTO_ASSERT(m_Size > 0);
        return m_Data[0];
    }
    const T& front() const noexcept
    {
        VELTO_ASSERT(m_Size > 0);
        return m_Data[0];
    }
    T& back() noexcept
    {
        VELTO_ASSERT(m_Size > 0);
        return m_Data[m_Size - 1];
    }
    const T& back() const noexcept
    {
        VELTO_ASSERT(m_Size > 0);
        return m_Data[m_Size - 1];
    }

    // Exact growth: the capacity becomes n when it was smaller.
    void reserve(size_type n)
    {
        static_assert(std::is_trivially_copyable_v<T>, "dynamic_array copies its elements bytewise");
        if (capacity() >= n)
            return;
        if (owns_data())
        {
            m_Data = static_cast<T*>(ReallocateWithLabel(m_Data, n * sizeof(T), kAlignment, m_Label, 0, "", __LINE__));
        }
        else
        {
            T* fresh = static_cast<T*>(AllocateWithLabelOptions(n * sizeof(T), kAlignment, m_Label, 0, "", __LINE__));
            if (m_Size != 0)
                std::memcpy(static_cast<void*>(fresh), m_Data, m_Size * sizeof(T));
            m_Data = fresh;
        }
        m_Capacity = n;
    }

    // Appends an uninitialised element and answers it; the caller stores the
    // value. Growth doubles the capacity.
    T& push_back()
    {
        const size_type index = m_Size;
        if (index + 1 > capacity())
            grow();
        m_Size = index + 1;
        return m_Data[index];
    }
    T& push_back(const T& value)
    {
        const T copy = value; // value may live in the storage that grow() moves
        T& slot = push_back();
        slot = copy;
        return slot;
    }
    void pop_back() noexcept { --m_Size; }

    // Size becomes the range's length; storage grows to exactly that when it
    // is too small and is kept otherwise.
    void assign(const T* first, const T* last)
    {
        const size_type count = static_cast<size_type>(last - first);
        if (count > capacity())
            reserve(count);
        if (count != 0)
            std::memmove(static_cast<void*>(m_Data), first, count * sizeof(T));
        m_Size = count;
    }

    // Wraps memory owned elsewhere; owned storage is released first.
    void assign_external(T* first, T* last) noexcept
    {
        if (owns_data() && m_Data != nullptr)
            FreeWithLabelNoThrow(m_Data, m_Label);
        m_Data = first;
        m_Size = static_cast<size_type>(last - first);
        m_Capacity = m_Size | kNotOwnedBit;
    }

    // New elements are left uninitialised.
    void resize_uninitialized(size_type n)
    {
        if (n > capacity())
            reserve(n);
        m_Size = n;
    }
    void resize_initialized(size_type n, const T& value = T())
    {
        const T copy = value;
        const size_type old = m_Size;
        resize_uninitialized(n);
        for (size_type i = old; i < n; ++i)
            m_Data[i] = copy;
    }

    iterator erase(iterator first, iterator last) noexcept
    {
        const size_type tail = static_cast<size_type>(end() - last);
        if (tail != 0 && first != last)
            std::memmove(static_cast<void*>(first), last, tail * sizeof(T));
        m_Size -= static_cast<size_type>(last - first);
        return first;
    }
    iterator erase(iterator position) noexcept { return erase(position, position + 1); }

    // Size 0, storage kept.
    void clear() noexcept { m_Size = 0; }

    // Releases owned storage; a wrapping array becomes an empty owned one.
    void clear_dealloc() noexcept
    {
        if (owns_data() && m_Data != nullptr)
            FreeWithLabelNoThrow(m_Data, m_Label);
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

    void swap(dynamic_array& other) noexcept
    {
        T* data = m_Data;
        MemoryLabel label = m_Label;
        size_type size = m_Size;
        size_type capacity = m_Capacity;
        m_Data = other.m_Data;
        m_Label = other.m_Label;
        m_Size = other.m_Size;
        m_Capacity = other.m_Capacity;
        other.m_Data = data;
        other.m_Label = label;
        other.m_Size = size;
        other.m_Capacity = capacity;
    }

private:
    static constexpr size_type kNotOwnedBit = size_type(1) << 63;
    static constexpr int32_t kAlignment = static_cast<int32_t>(alignof(T));

    void grow()
    {
        const size_type cap = capacity();
        reserve(cap == 0 ? 1 : cap * 2);
    }

    T* m_Data;
    MemoryLabel m_Label;
    size_type m_Size;
    size_type m_Capacity; // top bit: the storage is not ours
};
