/*
 * Copies the captured entries once, so the count check and the returned entry agree.
 */
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

namespace velto::test
{
LogEntry ScopedLogCapture::Single() const
{
    const std::vector<LogEntry> entries = Entries();
    EXPECT_EQ(entries.size(), 1u);
    return entries.empty() ? LogEntry{} : entries.front();
}
} // namespace velto::test
