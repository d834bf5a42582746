#pragma once
// The one way to see what the engine logs, for the playing world's programs
// (the level solver) and the tests alike. While alive, a capture records
// every log entry and console line; captures nest, and each sees what was
// logged during its own lifetime. Any thread may log.
#include "core/log/LogAssert.h"

#include <cstddef>
#include <string>
#include <vector>

namespace playworld
{
struct LogEntry
{
    std::string message;
    // From the log callback only.
    std::string stackTrace;
    LogType type = kLogTypeLog;
    // From the pre-process hook only.
    LogMode mode = 0;
    int instanceID = 0;
    std::string file;
    int line = 0;
};

struct ConsoleLine
{
    int level;
    std::string text;
};

class LogCapture
{
public:
    // Where entries are taken from: the pre-process hook sees the mode, file
    // and object of an entry; the log callback sees its stack trace and type
    // and leaves the pre-process hook to the scripting bridge.
    enum class Source
    {
        kCallback,
        kPreprocess,
        kConsoleOnly,
    };
    // Whether console lines still reach the terminal.
    enum class Console
    {
        kSilence,
        kEcho,
    };

    explicit LogCapture(Source source = Source::kCallback, Console console = Console::kSilence);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> Entries() const;
    std::vector<std::string> Messages() const;
    // Entries whose message contains the text.
    size_t Count(const std::string& text) const;
    bool Contains(const std::string& text) const { return Count(text) != 0; }
    // Entries whose message is exactly the text.
    size_t CountExact(const std::string& message) const;
    std::vector<ConsoleLine> ConsoleLines() const;
    std::vector<std::string> ConsoleTexts() const;
    // Every console line, joined as printed.
    std::string ConsoleText() const;
    bool HasConsoleLine(const std::string& line) const;
    bool ConsoleContains(const std::string& text) const { return ConsoleText().find(text) != std::string::npos; }
    // Returns the console lines so far and forgets them.
    std::vector<ConsoleLine> TakeConsole();
    std::vector<std::string> TakeConsoleTexts();

    void Clear();

private:
    friend struct CaptureHooks;
    Source m_Source;
    Console m_Console;
    std::vector<LogEntry> m_Entries;
    std::vector<ConsoleLine> m_Lines;
};
} // namespace playworld
