#pragma once
// Processors this process may run on: the CPU affinity mask it was started
// with (taskset, cgroup cpusets), not every processor of the machine. Read
// once and cached.
int GetProcessorCount();

// The same, read now for the calling thread's mask (uncached).
int ReadAllowedProcessorCount();
