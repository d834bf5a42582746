#include "core/memory/ThreadSharedObject.h"

#include "core/memory/MemoryManager.h"

ThreadSharedObject::~ThreadSharedObject() = default;

void ThreadSharedObject::Release(MemoryLabel label)
{
    if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) != 1)
        return;
    // The block starts at the most derived object, which need not be here.
    void* block = dynamic_cast<void*>(this);
    this->~ThreadSharedObject();
    FreeWithLabelNoThrow(block, label);
}
