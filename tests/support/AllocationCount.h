#pragma once
// Counts the engine's labelled allocations (operator new's included) made
// while counting: from construction, or between Start and Stop. One counter
// at a time, as the allocator has one observer.
namespace velto::test
{
class AllocationCount
{
public:
    enum class Begin
    {
        kNow,
        kLater
    };
    explicit AllocationCount(Begin begin = Begin::kNow);
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

    void Start();
    void Stop();
    // Allocations counted since construction (paused while stopped).
    long Count() const;
};
} // namespace velto::test
