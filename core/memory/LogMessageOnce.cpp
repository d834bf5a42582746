#include "core/log/LogAssert.h"

// Declared with the log, defined here: the log-once set keeps its texts
// under the utility label, so it sits with memory; the rest of the log stays
// below memory (LogAssert.cpp).
#include "core/base/Mutex.h"
#include "core/memory/EngineString.h"
#include "core/memory/LabelledGlobalObject.h"
#include "core/memory/MemoryManager.h"

#include <new>
#include <set>
#include <string_view>

namespace
{
typedef std::basic_string<char, std::char_traits<char>, LabelledAllocator<char, kMemLabelUtility>> UtilityString;

struct LogOnceKey
{
    UtilityString message;
    LogMode mode;
    int instanceID;
};

struct LogOnceProbe
{
    std::string_view message;
    LogMode mode;
    int instanceID;
};

// Instance ID, then mode, then the message bytes (a prefix sorts first).
struct LogOnceLess
{
    typedef void is_transparent;

    template <typename A, typename B> bool operator()(const A& a, const B& b) const
    {
        if (a.instanceID != b.instanceID)
            return a.instanceID < b.instanceID;
        if (a.mode != b.mode)
            return a.mode < b.mode;
        return std::string_view(a.message.data(), a.message.size()) <
               std::string_view(b.message.data(), b.message.size());
    }
};

typedef std::set<LogOnceKey, LogOnceLess, LabelledAllocator<LogOnceKey, kMemLabelUtility>> LogOnceSet;

// Guards the log-once set and its creation and destruction: LogMessageOnce
// is called from render and worker threads as well as the main thread. Never
// destroyed, so logging during static destruction stays safe.
Mutex& LogOnceMutex()
{
    alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
    static Mutex* mutex = new (storage) Mutex();
    return *mutex;
}

LabelledGlobalObject<LogOnceSet> gLogMessages("LogMessages", "Log", kMemLabelUtility, 16,
                                              kLabelledGlobalCreateAtStartup, 0, &LogOnceMutex());
} // namespace

void LogMessageOnce(const char* message, LogMode mode, int instanceID)
{
    message = message ? message : "";
    {
        MutexAutoLock lock(LogOnceMutex());
        if (LogOnceSet* set = gLogMessages.Get())
        {
            const LogOnceProbe probe{std::string_view(message), mode, instanceID};
            auto it = set->lower_bound(probe);
            if (it != set->end() && !LogOnceLess()(probe, *it))
                return;
            set->emplace_hint(it, LogOnceKey{UtilityString(message), mode, instanceID});
        }
    }
    // Logged outside the lock: hooks may take their own locks or log once.
    WriteLogEntry(message, 0, "", 0, mode, instanceID, 0, 0);
}

void ClearLogMessageOnceSet()
{
    MutexAutoLock lock(LogOnceMutex());
    if (LogOnceSet* set = gLogMessages.Get())
        set->clear();
}
