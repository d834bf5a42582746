#pragma once
// The sample module's state, kept to its own folder: what its loop step
// counted. Main thread.
namespace sample_internal
{
void CountStep(int clockFrame);
int Steps();
int LastClockFrame();
} // namespace sample_internal
