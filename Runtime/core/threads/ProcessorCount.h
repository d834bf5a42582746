#pragma once
// Number of processors of the machine, read once and cached.
int GetProcessorCount();
