#pragma once
// Records the labelled allocation calls made while a log is open (through the
// memory manager's allocation observer), so tests can check the label,
// alignment and options the containers pass.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace containers_test
{
enum class CallKind
{
    Allocate,
    Reallocate,
    Free,
};

struct Call
{
    CallKind kind;
    const void* block;    // the block answered (allocate, reallocate) or freed
    const void* oldBlock; // reallocate: the block passed in
    size_t size;
    int32_t alignment;
    int32_t label;
    int32_t options;
};

// Open while it lives; at most one at a time.
class AllocationLog
{
public:
    AllocationLog();
    ~AllocationLog();
    std::vector<Call> Calls() const;
    // Calls that concern one block (answered, passed or freed).
    std::vector<Call> CallsFor(const void* block) const;
};
} // namespace containers_test
