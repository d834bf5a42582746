#pragma once
// A work-stealing deque of pointers: the owning thread pushes and pops at the
// bottom, any thread steals from the top. Lock-free. Push publishes with a
// release store only: a caller that pairs a push with a check of what other
// threads wrote (a sleeper count) brings its own barrier. A full buffer is first
// compacted (items the keep test rejects are dropped), then grown; an old
// buffer stays allocated until the deque goes, since a late thief may still
// read from it.
#include <cstdint>

class WorkStealingDeque
{
public:
    // Answers whether an item is still wanted when a full buffer is compacted.
    typedef bool KeepFunc(void* item);

    // capacity: a power of two. keep may be null (never compact).
    explicit WorkStealingDeque(uint32_t capacity = 256, KeepFunc* keep = nullptr);
    ~WorkStealingDeque();
    WorkStealingDeque(const WorkStealingDeque&) = delete;
    WorkStealingDeque& operator=(const WorkStealingDeque&) = delete;

    // Owner thread only. Pop answers the newest item, null when empty.
    void Push(void* item);
    void* Pop();
    // Any thread: the oldest item; null when empty or when another thread
    // took it first.
    void* Steal();

    // Hints: may be out of date as soon as they are answered.
    bool IsEmpty() const;
    int64_t Size() const;
    // Owner thread only.
    uint32_t GetCapacity() const;

private:
    struct Buffer;
    void MakeRoom(Buffer* buffer, int64_t bottom);

    alignas(64) int64_t m_Top;     // thieves' line
    alignas(64) int64_t m_Bottom;  // the owner's line
    int64_t m_TopSeen;             // the owner's last look at top
    Buffer* m_Buffer;
    Buffer* m_Retired;             // older buffers, newest first
    void** m_Scratch;              // compaction space, as large as the buffer
    uint32_t m_ScratchCapacity;
    KeepFunc* m_Keep;
};
