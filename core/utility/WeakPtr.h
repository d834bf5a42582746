#pragma once
// The block every weak pointer to one target shares. Subclasses per target
// type hold the target pointer, which the target clears when it dies; the
// block itself lives until the last weak pointer lets go of it.
#include "core/memory/MemoryLabels.h"
#include "core/memory/ThreadSharedObject.h"

class WeakPtrSharedData : public ThreadSharedObject
{
public:
    explicit WeakPtrSharedData(MemoryLabel label) noexcept : m_Label(label) {}
    ~WeakPtrSharedData() override = default;

    // The label the block was allocated with, for Release.
    MemoryLabel GetMemoryLabel() const noexcept { return m_Label; }

private:
    MemoryLabel m_Label;
};
