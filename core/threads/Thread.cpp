/*
 * Runs an entry function on a pthread and tracks its life through atomic flags shared by owner and
 * thread. Run creates the thread and holds it at a gate until its handle and priorities are
 * stored; the wrapper then names it, calls the entry and clears the running flag. WaitForExit can
 * raise the quit request before it joins, but the entry has to poll that request itself.
 */
#include "core/threads/Thread.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/threads/AtomicOps.h"
#include "core/memory/MemoryManager.h"

namespace
{
typedef int (*SetNameFunction)(pthread_t, const char*);

// Looked up once in the images already loaded.
SetNameFunction GetSetNameFunction()
{
    static const SetNameFunction function =
        reinterpret_cast<SetNameFunction>(dlsym(RTLD_DEFAULT, "pthread_setname_np"));
    return function;
}

void SetSystemThreadName(pthread_t thread, const char* name)
{
    SetNameFunction setName = GetSetNameFunction();
    if (setName == nullptr || name == nullptr)
        return;
    // The system takes at most 15 characters and refuses longer names.
    char shortName[16];
    // strncpy writes no terminator when the name fills the space, so the last byte is set by hand:
    // "BackgroundWorker" becomes "BackgroundWorke".
    std::strncpy(shortName, name, sizeof(shortName) - 1);
    shortName[sizeof(shortName) - 1] = '\0';
    setName(thread, shortName);
}
}

Thread::Thread() = default;

Thread::~Thread()
{
    if (m_HasThread && !pthread_equal(m_Thread, pthread_self()))
        WaitForExit(1);
}

void Thread::Run(EntryFunction entry, void* userData, uint32_t stackSize, int32_t processorMask)
{
    // Clears what an earlier run left: a stale quit request could end the new entry early, and
    // m_Started still at 1 would let the new thread through before its handle is stored.
    m_QuitRequested.store(0, std::memory_order_seq_cst);
    m_Started.store(0, std::memory_order_relaxed);
    m_EntryPoint = entry;
    m_UserData = userData;
    m_Running.store(1, std::memory_order_seq_cst);

    m_DefaultPriority = 0;
    m_ProcessorMask = processorMask;
    pthread_attr_t attributes;
    pthread_attr_t* useAttributes = nullptr;
    if (stackSize != 0)
    {
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, stackSize);
        useAttributes = &attributes;
    }
    const int result = pthread_create(&m_Thread, useAttributes, &Thread::RunThreadWrapper, this);
    if (useAttributes)
        pthread_attr_destroy(useAttributes);
    if (result != 0)
        m_Running.store(0, std::memory_order_seq_cst);
    VELTO_FAIL_IF(result != 0, "Failed to create thread");
    m_HasThread = true;

    int policy = 0;
    sched_param param{};
    if (pthread_getschedparam(m_Thread, &policy, &param) == 0)
        m_DefaultPriority = param.sched_priority;
    // SetPriority before Run only stores its value, as there is no thread to apply it to yet; it
    // takes effect here.
    if (m_Priority != kNormalPriority)
        ApplyPriority();
    m_Started.store(1, std::memory_order_release);
    m_Started.notify_all();
}

void* Thread::RunThreadWrapper(void* self)
{
    Thread* thread = static_cast<Thread*>(self);
    // Returns at once if Run has already stored 1. The acquire pairs with that release store,
    // which makes m_Thread and m_DefaultPriority visible here.
    thread->m_Started.wait(0, std::memory_order_acquire);
    GetMemoryManager().ThreadInitialize(0);
    // The processor mask is not applied: threads are not pinned here.
    if (thread->m_Name != nullptr)
        SetSystemThreadName(pthread_self(), thread->m_Name);
    void* result = thread->m_EntryPoint(thread->m_UserData);
    // The owner may let go of the Thread as soon as this is seen.
    thread->m_Running.store(0, std::memory_order_seq_cst);
    GetMemoryManager().ThreadCleanup();
    return result;
}

void Thread::WaitForExit(int flags)
{
    if (IsRunning() && (flags & 1) != 0)
        SignalQuit();
    Join();
    // The wrapper clears this itself when the entry returns; the store here also covers a thread
    // that left through pthread_exit.
    m_Running.store(0, std::memory_order_seq_cst);
}

void Thread::SignalQuit()
{
    m_QuitRequested.store(1, std::memory_order_seq_cst);
    AtomicFullBarrier();
}

void Thread::SetPriority(int32_t priority)
{
    const bool changed = priority != m_Priority;
    m_Priority = priority;
    if (changed && IsRunning() && m_HasThread)
        ApplyPriority();
}

int ComputeSystemThreadPriority(int32_t priority, int minimum, int maximum, int defaultPriority)
{
    // With a range of 1 to 99 and a default of 50, high gives 99, normal 50, below normal 1 + 49 /
    // 2 = 25, and low or an unlisted value such as 3 gives 1.
    switch (priority)
    {
    case kHighPriority:
        return maximum;
    case kNormalPriority:
        return defaultPriority;
    case kBelowNormalPriority:
        return minimum + (defaultPriority - minimum) / 2;
    default:
        return minimum;
    }
}

void Thread::ApplyPriority()
{
    int policy = 0;
    sched_param param{};
    if (pthread_getschedparam(m_Thread, &policy, &param) != 0)
        return;
    const int minimum = sched_get_priority_min(policy);
    const int maximum = sched_get_priority_max(policy);
    const int wanted = ComputeSystemThreadPriority(m_Priority, minimum, maximum, m_DefaultPriority);
    // Under Linux's SCHED_OTHER both limits are 0, so each priority maps to 0 and the call ends
    // here.
    if (wanted == param.sched_priority)
        return;
    param.sched_priority = wanted;
    // A refusal (no permission for this policy) leaves the priority as it is.
    pthread_setschedparam(m_Thread, policy, &param);
}

void Thread::Join()
{
    const bool self = m_HasThread && pthread_equal(m_Thread, pthread_self());
    if (self)
    {
        char message[256];
        std::snprintf(message, sizeof(message), "***Thread '%s' tried to join itself!***", m_Name ? m_Name : "");
        ErrorString(static_cast<const char*>(message));
    }
    if (m_HasThread)
    {
        // Joining oneself can only fail; some runtimes hang instead of saying so.
        const int result = self ? EDEADLK : pthread_join(m_Thread, nullptr);
        if (result != 0)
        {
            char message[64];
            std::snprintf(message, sizeof(message), "Error joining threads: %d", result);
            ErrorString(static_cast<const char*>(message));
            // Nobody can join it any more: let the system reclaim it on exit.
            if (self)
                pthread_detach(m_Thread);
        }
        // The handle is dropped even after a failed join, so a second Join does nothing; joining
        // the same pthread twice is undefined.
        m_HasThread = false;
        m_Thread = pthread_t{};
    }
}

timespec ThreadSleepDuration(double seconds)
{
    // 1.5 gives 1 s and 500000000 ns. Single precision can leave a whole second in the fraction:
    // 16777217.0 rounds to 16777216, so tv_nsec becomes 1000000000, which nanosleep would refuse;
    // ThreadSleep carries it into tv_sec.
    const float whole = std::floor(static_cast<float>(seconds));
    const double fraction = seconds - static_cast<double>(whole);
    timespec duration;
    duration.tv_sec = static_cast<time_t>(whole);
    duration.tv_nsec = static_cast<long>(static_cast<long long>(fraction * 1000000.0) * 1000);
    return duration;
}

void ThreadSleep(double seconds)
{
    timespec duration = ThreadSleepDuration(seconds);
    if (duration.tv_sec < 0 || duration.tv_nsec < 0)
        return;
    if (duration.tv_nsec >= 1000000000L)
    {
        duration.tv_sec += duration.tv_nsec / 1000000000L;
        duration.tv_nsec %= 1000000000L;
    }
    timespec remaining;
    // A signal ends nanosleep early with the unslept time in remaining; going on from that keeps
    // the total wait from growing.
    while (nanosleep(&duration, &remaining) != 0 && errno == EINTR)
        duration = remaining;
}

void SetCurrentThreadName(const char* name)
{
    SetSystemThreadName(pthread_self(), name);
}

void SetCurrentThreadBackgroundPriority()
{
    // The nice value is per thread here (who is the thread's own id). A
    // refusal leaves the thread as it is.
    const id_t self = static_cast<id_t>(syscall(SYS_gettid));
    // Only ever lowers the share: a thread at 0 goes to 10, while one already at 15 stays there.
    if (getpriority(PRIO_PROCESS, self) < 10)
        setpriority(PRIO_PROCESS, self, 10);
}
