#pragma once
// The building blocks of every Kinetra record: the self-relative OffsetPtr,
// the count-plus-pointer array convention, the allocator interface and its
// three allocators (an arena for constant blobs, a labelled forwarder for
// per-instance data, a bump allocator over a caller's buffer), and the
// create/destroy helpers the record functions share.
//
// A record graph linked only by OffsetPtr can be copied to any address with
// memcpy as one block; a single record that holds OffsetPtr fields cannot be
// moved alone, so those records are not copyable.
//
// Threads: allocators are not locked. Constant blobs are read-only once built
// and are shared by every animator and job: resolving an OffsetPtr never
// writes to it.
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "core/memory/MemoryLabels.h"

namespace kinetra
{
// A pointer stored as the distance from the field to the pointee (0 for
// null), followed by a copy of the address for debuggers. The copy is written
// when the pointer is assigned or transferred, never when it is resolved, and
// is meaningless after the blob was copied.
template <class T>
class OffsetPtr
{
public:
    typedef T value_type;

    OffsetPtr() = default;
    OffsetPtr(const OffsetPtr&) = delete;
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    T* Get() const
    {
        if (m_Offset == 0)
            return nullptr;
        // Through an integer: the pointee lies outside this object, and the
        // compiler's object-size checks must not assume otherwise.
        return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(this) + static_cast<uintptr_t>(m_Offset));
    }
    void Set(T* target)
    {
        m_Offset = target ? reinterpret_cast<const char*>(target) - reinterpret_cast<const char*>(this) : 0;
        m_Cached = target;
    }
    void Reset() { Set(nullptr); }
    bool IsNull() const { return m_Offset == 0; }
    int64_t GetOffset() const { return m_Offset; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](size_t i) const { return Get()[i]; }

    // The blob image walk of an array whose elements are offset pointers.
    template <class TF>
    void Transfer(TF& transfer)
    {
        transfer.TransferOffsetPtr(*this);
    }

private:
    int64_t m_Offset = 0;
    T* m_Cached = nullptr;
};
static_assert(sizeof(OffsetPtr<int>) == 16 && alignof(OffsetPtr<int>) == 8, "offset pointers are 16 bytes");

template <class T>
struct IsOffsetPtr : std::false_type
{
};
template <class T>
struct IsOffsetPtr<OffsetPtr<T>> : std::true_type
{
};

namespace memory
{
// Slot order: Allocate, Deallocate. Owners destroy allocators through their
// concrete type.
class Allocator
{
public:
    // A block of at least size bytes at alignment (a power of two), or null
    // when this allocator cannot serve it.
    virtual void* Allocate(uint64_t size, uint64_t alignment) = 0;
    // Returns a block from Allocate; allocators may ignore it. Null is ignored.
    virtual void Deallocate(void* pointer) = 0;

protected:
    ~Allocator() = default;
};

// An arena of chained blocks (label "Animation"), for the constant blobs of
// an asset. Deallocate does nothing; Reset frees every block at once.
class ChainedAllocator final : public Allocator
{
public:
    explicit ChainedAllocator(uint64_t blockSize);
    ~ChainedAllocator();
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;

    void* Allocate(uint64_t size, uint64_t alignment) override;
    void Deallocate(void*) override {}
    // Starts a new block with room for length bytes, even when the current
    // one has room, so that a blob of that size allocated next is contiguous.
    // Nothing for 0.
    void Reserve(uint64_t length);
    // Frees every block; the chain starts empty again.
    void Reset();

    uint64_t GetBlockSize() const { return m_BlockSize; }
    // Usable bytes of all blocks and their number (for tests and statistics).
    uint64_t GetCapacity() const;
    uint32_t GetBlockCount() const;

private:
    // 24 bytes; the data starts at the header's end rounded up to 16.
    struct Block
    {
        Block* next;
        uint8_t* dataStart;
        uint64_t capacity;
    };
    static_assert(sizeof(Block) == 24);

    Block* NewBlock(uint64_t capacity);
    void Append(Block* block);

    Block* m_Head = nullptr;
    Block* m_Tail = nullptr;
    uint8_t* m_Cursor = nullptr;
    uint64_t m_BlockSize;
};

// One engine allocation per call, with the allocator's memory label; running
// out of memory stops the program, so Allocate never answers null.
class KinetraAllocator final : public Allocator
{
public:
    explicit KinetraAllocator(MemoryLabel label) : m_Label(label) {}
    void* Allocate(uint64_t size, uint64_t alignment) override;
    void Deallocate(void* pointer) override;
    MemoryLabel GetLabel() const { return m_Label; }

private:
    MemoryLabel m_Label;
};

// Keeps the blocks given back on free lists by exact size and serves
// requests of the same size from them; other sizes and alignments above 16
// go to the source each time. For the nodes and evaluation memory of one
// animator's tree, which are made and freed as states start and end: once
// every size has come back once, a tree's changes allocate nothing. Blocks
// go back to the source when the allocator is destroyed; every block it gave
// must have come back by then.
class RecyclingAllocator final : public Allocator
{
public:
    explicit RecyclingAllocator(Allocator& source) : m_Source(source) {}
    ~RecyclingAllocator();
    RecyclingAllocator(const RecyclingAllocator&) = delete;
    RecyclingAllocator& operator=(const RecyclingAllocator&) = delete;

    void* Allocate(uint64_t size, uint64_t alignment) override;
    void Deallocate(void* pointer) override;
    // Blocks waiting on the free lists (for tests).
    uint32_t GetFreeCount() const;

    static constexpr uint32_t kSizeCount = 32;

private:
    struct FreeBlock
    {
        FreeBlock* next;
    };
    struct SizeList
    {
        uint64_t size = 0; // 0: unused
        FreeBlock* head = nullptr;
    };
    Allocator& m_Source;
    SizeList m_Lists[kSizeCount];
};

// A bump allocator over a caller-owned buffer: null once the buffer is full.
class InPlaceAllocator final : public Allocator
{
public:
    InPlaceAllocator(void* buffer, uint64_t size)
        : m_Cursor(static_cast<uint8_t*>(buffer)), m_Start(static_cast<uint8_t*>(buffer)), m_Size(size)
    {
    }
    void* Allocate(uint64_t size, uint64_t alignment) override;
    void Deallocate(void*) override {}
    uint64_t GetUsed() const { return static_cast<uint64_t>(m_Cursor - m_Start); }

private:
    uint8_t* m_Cursor;
    uint8_t* m_Start;
    uint64_t m_Size;
};

// A default-constructed T from the allocator (null when it refuses).
template <class T>
T* New(Allocator& allocator, uint64_t alignment = alignof(T))
{
    void* p = allocator.Allocate(sizeof(T), alignment < alignof(T) ? alignof(T) : alignment);
    return p ? new (p) T() : nullptr;
}

// count default-constructed elements (null for 0 or when refused).
template <class T>
T* NewArray(Allocator& allocator, uint32_t count)
{
    if (count == 0)
        return nullptr;
    void* p = allocator.Allocate(uint64_t(count) * sizeof(T), alignof(T));
    if (p == nullptr)
        return nullptr;
    T* elements = static_cast<T*>(p);
    for (uint32_t i = 0; i < count; ++i)
        new (elements + i) T();
    return elements;
}

// Records are plain: destroying one only gives its block back.
template <class T>
void Delete(Allocator& allocator, T* record)
{
    static_assert(std::is_trivially_destructible_v<T>, "Kinetra records hold no owned resources");
    if (record)
        allocator.Deallocate(record);
}

// An array field: count elements, storage from the allocator, pointer set
// (null with count 0).
template <class T>
void AllocateArray(Allocator& allocator, uint32_t& count, OffsetPtr<T>& data, uint32_t newCount)
{
    T* elements = NewArray<T>(allocator, newCount);
    count = elements ? newCount : 0;
    data.Set(elements);
}

template <class T>
void DeallocateArray(Allocator& allocator, OffsetPtr<T>& data)
{
    if (!data.IsNull())
        allocator.Deallocate(data.Get());
    data.Reset();
}
} // namespace memory
} // namespace kinetra
