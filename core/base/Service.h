#pragma once
// One slot per interface, the one way a lower module reaches code that a
// higher module provides. The module that calls the interface declares it in
// its own headers; the module that implements it stores its object with
// Service<I>::Set from its registration function (main thread), and null at
// clean-up. Get answers null while nothing provides the interface, and every
// caller that can do without it takes its fallback path. I may be an
// abstract class or a plain table of function pointers. Get is a plain
// acquire load from any thread; the slot does not own what it holds.
#include <atomic>

template <typename I> class Service
{
public:
    static I* Get() { return s_Slot.load(std::memory_order_acquire); }
    // Release, so that a thread that sees the object also sees it made.
    static void Set(I* impl) { s_Slot.store(impl, std::memory_order_release); }

private:
    constinit static inline std::atomic<I*> s_Slot{nullptr};
};
