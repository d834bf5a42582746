#pragma once
// A system thread with a priority and a name, a sleep and the current
// thread's name.
#include <atomic>
#include <cstdint>
#include <ctime>
#include <pthread.h>

enum ThreadPriority : int32_t
{
    kLowPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kHighPriority = 4,
};

class Thread
{
public:
    typedef void* (*EntryFunction)(void* userData);

    Thread();
    // Joins a thread that is still attached (asking it to quit first).
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // stackSize 0 = the system default. processorMask is kept; threads are
    // not pinned on this platform.
    void Run(EntryFunction entry, void* userData, uint32_t stackSize = 0, int32_t processorMask = -1);
    // Flags bit 0: request quit first. Joins and marks the thread not running.
    void WaitForExit(int flags = 1);
    void SignalQuit();
    bool IsQuitSignaled() const { return m_QuitRequested.load(std::memory_order_seq_cst) != 0; }
    bool IsRunning() const { return m_Running.load(std::memory_order_seq_cst) != 0; }

    void SetPriority(int32_t priority);
    int32_t GetPriority() const { return m_Priority; }
    // The name is not copied; it is given to the system thread when it starts.
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }

    void Join();
    // True while a system thread is attached.
    bool HasThread() const { return m_HasThread; }
    pthread_t GetThreadHandle() const { return m_Thread; }

private:
    static void* RunThreadWrapper(void* self);
    void ApplyPriority();

    std::atomic<uint8_t> m_QuitRequested{0};
    pthread_t m_Thread{};
    bool m_HasThread = false;
    int32_t m_DefaultPriority = 0;
    int32_t m_ProcessorMask = -1;
    void* m_UserData = nullptr;
    EntryFunction m_EntryPoint = nullptr;
    std::atomic<uint8_t> m_Running{0};
    // Opened once Run has stored the new thread's handle and priorities, so
    // that the thread's own calls (a SetPriority on itself) see them.
    std::atomic<uint8_t> m_Started{0};
    int32_t m_Priority = kNormalPriority;
    const char* m_Name = nullptr;
};

// The system priority for an engine priority, given the policy's range and
// the default priority read when the thread was created.
int ComputeSystemThreadPriority(int32_t priority, int minimum, int maximum, int defaultPriority);

void ThreadSleep(double seconds);
// The duration ThreadSleep waits: whole seconds (single precision, toward
// minus infinity) and the fraction truncated to whole microseconds.
timespec ThreadSleepDuration(double seconds);

// Names the calling thread (cut to the system's 15 characters); no effect
// when the system offers no naming call.
void SetCurrentThreadName(const char* name);

// Gives the calling thread a small share of the processors against normal
// threads (a nice value of 10: about a tenth of a core while it shares one
// with a normal thread, all of an idle one), for long background work that
// the frame's own threads must not wait behind. For the rest of the
// thread's life: without privilege the share cannot be raised again.
void SetCurrentThreadBackgroundPriority();
