#pragma once
// Who is calling: the calling thread's handle and the recorded main thread.
#include <pthread.h>

typedef pthread_t ThreadId;

ThreadId CurrentThreadId();
// Records the calling thread as the main thread. Static initialisation records
// the thread that runs it; engine start-up records it again.
void SetMainThreadId();
ThreadId GetMainThreadId();
bool IsMainThread();
