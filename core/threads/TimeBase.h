#pragma once
// The monotonic clock in ticks and their conversion to nanoseconds.
#include <cstdint>

uint64_t GetMonotonicTicks();
// ticks x numerator / denominator of the clock's time base (fetched once and
// cached); 0 when the denominator is 0.
uint64_t TicksToNanoseconds(uint64_t ticks);

// Test hook: replaces the cached time base (0/0 fetches it again).
void SetTimeBaseForTests(uint32_t numerator, uint32_t denominator);
