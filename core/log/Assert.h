#pragma once
// Two kinds of checks:
//  - VELTO_ASSERT(cond): a programmer error. Active in debug and sanitizer
//    builds, where a failure logs the condition, file and line and aborts.
//  - VELTO_FAIL_IF(cond, msg) / VELTO_FAIL_IF_V(cond, msg, value): a case the
//    code checks and refuses in every build. The message goes to the log
//    unchanged (callers and scripts see the same text as before); the console
//    line adds the condition, file and line. Then the function returns.
// Any thread.
#include "core/log/LogAssert.h"

#if !defined(NDEBUG) || defined(VELTO_SANITIZER_BUILD)
#define VELTO_ASSERTIONS_ENABLED 1
#else
#define VELTO_ASSERTIONS_ENABLED 0
#endif

namespace velto
{
// Logs "Assertion failed: <condition>" with the file and line, then aborts.
[[noreturn]] void AssertionFailed(const char* condition, const char* file, int line);
} // namespace velto

#if VELTO_ASSERTIONS_ENABLED
#define VELTO_ASSERT(cond)                                                                                             \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(cond)) [[unlikely]]                                                                                      \
            ::velto::AssertionFailed(#cond, __FILE__, __LINE__);                                                       \
    } while (0)
#else
#define VELTO_ASSERT(cond)                                                                                             \
    do                                                                                                                 \
    {                                                                                                                  \
        (void)sizeof(!(cond));                                                                                         \
    } while (0)
#endif

#define VELTO_REFUSAL_ENTRY(cond, msg, mode, instanceID)                                                               \
    WriteRefusalEntry(::velto::log_detail::CStr(msg), #cond, __FILE__, __LINE__, (mode), (instanceID))

// Logs msg as an error and returns when cond holds.
#define VELTO_FAIL_IF(cond, msg)                                                                                       \
    do                                                                                                                 \
    {                                                                                                                  \
        if (cond) [[unlikely]]                                                                                         \
        {                                                                                                              \
            VELTO_REFUSAL_ENTRY(cond, msg, kLogModeError, 0);                                                          \
            return;                                                                                                    \
        }                                                                                                              \
    } while (0)

// Logs msg as an error and returns value when cond holds.
#define VELTO_FAIL_IF_V(cond, msg, value)                                                                              \
    do                                                                                                                 \
    {                                                                                                                  \
        if (cond) [[unlikely]]                                                                                         \
        {                                                                                                              \
            VELTO_REFUSAL_ENTRY(cond, msg, kLogModeError, 0);                                                          \
            return value;                                                                                              \
        }                                                                                                              \
    } while (0)

// The same with an explicit log mode (warnings, flagged errors) and object.
#define VELTO_FAIL_IF_MODE(cond, msg, mode, instanceID)                                                                \
    do                                                                                                                 \
    {                                                                                                                  \
        if (cond) [[unlikely]]                                                                                         \
        {                                                                                                              \
            VELTO_REFUSAL_ENTRY(cond, msg, mode, instanceID);                                                          \
            return;                                                                                                    \
        }                                                                                                              \
    } while (0)
#define VELTO_FAIL_IF_MODE_V(cond, msg, mode, instanceID, value)                                                       \
    do                                                                                                                 \
    {                                                                                                                  \
        if (cond) [[unlikely]]                                                                                         \
        {                                                                                                              \
            VELTO_REFUSAL_ENTRY(cond, msg, mode, instanceID);                                                          \
            return value;                                                                                              \
        }                                                                                                              \
    } while (0)
