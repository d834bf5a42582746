#pragma once
// Base of data shared between threads by reference count (mesh, texture and
// memory-file data, shader programs). Whoever drops the last reference
// destroys the object and frees it with the label it was allocated with.
#include "core/memory/MemoryLabels.h"

#include <atomic>
#include <cstdint>

class ThreadSharedObject
{
public:
    // Every new object starts with one reference, held by its creator.
    ThreadSharedObject() noexcept : m_RefCount(1) {}
    virtual ~ThreadSharedObject();

    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    void AddRef() noexcept { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; at zero runs the destructor and frees the object
    // with the label (the object must come from velto::NewWithLabel or an
    // allocation of that label).
    void Release(MemoryLabel label);

    int32_t GetRefCount() const noexcept { return m_RefCount.load(std::memory_order_relaxed); }

protected:
    std::atomic<int32_t> m_RefCount;
};
