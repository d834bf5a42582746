#pragma once
// The sample module's state, kept to its own folder: what its loop step
// counted, and its manager list of the counters that are enabled. Main thread.
class SampleFrameCounter;

namespace sample_internal
{
void CountStep(int clockFrame);
int Steps();
int LastClockFrame();

void AddCounter(SampleFrameCounter* counter);
void RemoveCounter(SampleFrameCounter* counter);
// Adds a frame to every counter of the list.
void AdvanceCounters();
int CounterCount();
} // namespace sample_internal
