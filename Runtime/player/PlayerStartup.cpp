#include "Runtime/player/PlayerStartup.h"

#include "Runtime/core/threads/Thread.h"

void SleepForLoadingStep()
{
    ThreadSleep(0.01);
}
