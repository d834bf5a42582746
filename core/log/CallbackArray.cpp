#include "core/log/CallbackArray.h"

#include "core/log/LogAssert.h"

namespace
{
// Constant-initialized: every list is empty before any static initializer
// registers into it.
constinit GlobalCallbacks gGlobalCallbacks;
} // namespace

namespace velto::callback_detail
{
void ReportCallbackListFull()
{
    WriteLogEntry("Callback registration failed. Increase kMaxCallback.", 0, "", __LINE__, kLogModeErrorFlagged, 0, 0,
                  0);
}
} // namespace velto::callback_detail

GlobalCallbacks& GetGlobalCallbacks()
{
    return gGlobalCallbacks;
}
