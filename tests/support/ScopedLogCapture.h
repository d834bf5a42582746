#pragma once
// The test suite's one way to see what the engine logs: the playing world's
// capture (tools/playworld/LogCapture.h), and a check of the single entry a
// test expects.
#include "tools/playworld/LogCapture.h"

namespace velto::test
{
using playworld::ConsoleLine;
using playworld::LogEntry;

class ScopedLogCapture : public playworld::LogCapture
{
public:
    using LogCapture::LogCapture;

    // The only entry; fails the current test when there is not exactly one.
    LogEntry Single() const;
};
} // namespace velto::test
