#include "core/threads/WorkStealingDeque.h"

#include <new>

#include "core/memory/MemoryManager.h"

// Pop's and Steal's accesses to top and bottom are sequentially consistent:
// the owner's pop and a thief's steal race for the last item like two threads
// in Dekker's algorithm. Slots are read and written
// atomically since a thief may read one that the owner is refilling (its
// swap of top then fails).
struct WorkStealingDeque::Buffer
{
    int64_t mask;
    Buffer* older;
    void* slots[1];
};

namespace
{
inline int64_t LoadIndex(const int64_t* where)
{
    return __atomic_load_n(where, __ATOMIC_SEQ_CST);
}

inline void StoreIndex(int64_t* where, int64_t value)
{
    __atomic_store_n(where, value, __ATOMIC_SEQ_CST);
}

// Templates so that they may name the private buffer type through deduction.
template <typename B>
B* NewBuffer(int64_t capacity)
{
    const size_t size = sizeof(B) + sizeof(void*) * size_t(capacity - 1);
    B* buffer = static_cast<B*>(AllocateWithLabel(size, kMemThread, 0, 64, "", __LINE__));
    buffer->mask = capacity - 1;
    buffer->older = nullptr;
    return buffer;
}

template <typename B>
inline void* LoadSlot(const B* buffer, int64_t index)
{
    return __atomic_load_n(&buffer->slots[index & buffer->mask], __ATOMIC_RELAXED);
}

template <typename B>
inline void StoreSlot(B* buffer, int64_t index, void* item)
{
    __atomic_store_n(&buffer->slots[index & buffer->mask], item, __ATOMIC_RELAXED);
}
}

WorkStealingDeque::WorkStealingDeque(uint32_t capacity, KeepFunc* keep)
    : m_Top(0)
    , m_Bottom(0)
    , m_TopSeen(0)
    , m_Buffer(nullptr)
    , m_Retired(nullptr)
    , m_Scratch(nullptr)
    , m_ScratchCapacity(0)
    , m_Keep(keep)
{
    uint32_t size = 16;
    while (size < capacity)
        size *= 2;
    m_Buffer = NewBuffer<Buffer>(size);
}

WorkStealingDeque::~WorkStealingDeque()
{
    FreeWithLabel(m_Buffer, kMemThread);
    for (Buffer* b = m_Retired; b != nullptr;)
    {
        Buffer* older = b->older;
        FreeWithLabel(b, kMemThread);
        b = older;
    }
    if (m_Scratch)
        FreeWithLabel(m_Scratch, kMemThread);
}

void WorkStealingDeque::Push(void* item)
{
    const int64_t bottom = __atomic_load_n(&m_Bottom, __ATOMIC_RELAXED);
    Buffer* buffer = __atomic_load_n(&m_Buffer, __ATOMIC_RELAXED);
    // Thieves keep top's line busy: look at it only when the buffer seems full.
    if (bottom - m_TopSeen > buffer->mask)
    {
        m_TopSeen = LoadIndex(&m_Top);
        if (bottom - m_TopSeen > buffer->mask)
        {
            MakeRoom(buffer, bottom);
            Push(item);
            return;
        }
    }
    StoreSlot(buffer, bottom, item);
    __atomic_store_n(&m_Bottom, bottom + 1, __ATOMIC_RELEASE);
}

void* WorkStealingDeque::Pop()
{
    // Idle owners come here in a loop: an empty deque is seen without the
    // store. Top only grows, so a stale top can only make it look fuller.
    if (__atomic_load_n(&m_Bottom, __ATOMIC_RELAXED) <= __atomic_load_n(&m_Top, __ATOMIC_RELAXED))
        return nullptr;
    const int64_t bottom = __atomic_load_n(&m_Bottom, __ATOMIC_RELAXED) - 1;
    Buffer* buffer = __atomic_load_n(&m_Buffer, __ATOMIC_RELAXED);
    StoreIndex(&m_Bottom, bottom);
    int64_t top = LoadIndex(&m_Top);
    if (top > bottom)
    {
        StoreIndex(&m_Bottom, bottom + 1);
        return nullptr;
    }
    void* item = LoadSlot(buffer, bottom);
    if (top == bottom)
    {
        // The last item: a thief may be after it too.
        if (!__atomic_compare_exchange_n(&m_Top, &top, top + 1, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
            item = nullptr;
        StoreIndex(&m_Bottom, bottom + 1);
    }
    return item;
}

void* WorkStealingDeque::Steal()
{
    int64_t top = LoadIndex(&m_Top);
    const int64_t bottom = LoadIndex(&m_Bottom);
    if (top >= bottom)
        return nullptr;
    const Buffer* buffer = __atomic_load_n(&m_Buffer, __ATOMIC_ACQUIRE);
    void* item = LoadSlot(buffer, top);
    if (!__atomic_compare_exchange_n(&m_Top, &top, top + 1, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
        return nullptr;
    return item;
}

bool WorkStealingDeque::IsEmpty() const
{
    return Size() <= 0;
}

int64_t WorkStealingDeque::Size() const
{
    return LoadIndex(&m_Bottom) - LoadIndex(&m_Top);
}

uint32_t WorkStealingDeque::GetCapacity() const
{
    return uint32_t(__atomic_load_n(&m_Buffer, __ATOMIC_RELAXED)->mask + 1);
}

void WorkStealingDeque::MakeRoom(Buffer* buffer, int64_t bottom)
{
    const int64_t capacity = buffer->mask + 1;
    if (m_Keep)
    {
        // Take everything out from the bottom, keep what is still wanted and
        // put it back oldest first. Thieves may take items meanwhile.
        if (m_ScratchCapacity < capacity)
        {
            if (m_Scratch)
                FreeWithLabel(m_Scratch, kMemThread);
            m_Scratch = static_cast<void**>(
                AllocateWithLabel(sizeof(void*) * size_t(capacity), kMemThread, 0, 16, "", __LINE__));
            m_ScratchCapacity = uint32_t(capacity);
        }
        int64_t kept = 0;
        while (void* item = Pop())
            if (m_Keep(item))
                m_Scratch[kept++] = item;
        for (int64_t i = kept; i-- > 0;)
            Push(m_Scratch[i]);
        if (kept * 2 <= capacity)
            return;
        bottom = __atomic_load_n(&m_Bottom, __ATOMIC_RELAXED);
    }
    // Twice the size, the live items copied at the same indices.
    Buffer* bigger = NewBuffer<Buffer>(capacity * 2);
    const int64_t top = LoadIndex(&m_Top);
    for (int64_t i = top; i < bottom; ++i)
        StoreSlot(bigger, i, LoadSlot(buffer, i));
    buffer->older = m_Retired;
    m_Retired = buffer;
    __atomic_store_n(&m_Buffer, bigger, __ATOMIC_RELEASE);
}
