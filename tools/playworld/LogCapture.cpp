/*
 * Copies engine log entries and console lines into the captures alive at that moment. The hooks
 * are process-wide, so a shared list of live captures sits behind them; the constructor and
 * destructor change that list and then let Reinstall fit the hooks to it. An entry reaches a
 * capture only through the source it chose, while console lines reach them all. One mutex guards
 * the list and the records, so readers get copies that other threads' logging cannot disturb.
 */
#include "tools/playworld/LogCapture.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace playworld
{
struct CaptureHooks
{
    // Not recursive, and the hooks lock it themselves, so nothing run while it is held may log on
    // the same thread.
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<LogCapture*>& Live()
    {
        static std::vector<LogCapture*> live;
        return live;
    }
    static LogPreprocessHook& PreviousPreprocess()
    {
        static LogPreprocessHook previous = nullptr;
        return previous;
    }

    // Takes entries only for kPreprocess captures; the hook it replaced is kept for restoring and
    // is not called from here.
    static void FromPreprocess(const std::string& message, std::string&, std::string&, int, std::string& file,
                               int& line, LogMode mode, int instanceID)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        for (LogCapture* capture : Live())
        {
            if (capture->m_Source != LogCapture::Source::kPreprocess)
                continue;
            LogEntry entry;
            entry.message = message;
            entry.mode = mode;
            entry.instanceID = instanceID;
            entry.file = file;
            entry.line = line;
            capture->m_Entries.push_back(std::move(entry));
        }
    }

    static void FromCallback(const char* message, const char* stackTrace, LogType type)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        for (LogCapture* capture : Live())
        {
            if (capture->m_Source != LogCapture::Source::kCallback)
                continue;
            LogEntry entry;
            entry.message = message ? message : "";
            entry.stackTrace = stackTrace ? stackTrace : "";
            entry.type = type;
            capture->m_Entries.push_back(std::move(entry));
        }
    }

    static int FromConsole(int level, const char* format, va_list args)
    {
        // Measuring uses up an argument list, so it works on a copy and args stays fresh for the
        // real print. For "n=%d" with 12 the length is 4, and the print is given 5 bytes, the last
        // for the terminator.
        va_list copy;
        va_copy(copy, args);
        const int length = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
        if (length > 0)
            std::vsnprintf(text.data(), text.size() + 1, format, args);

        std::lock_guard<std::mutex> lock(Mutex());
        bool echo = false;
        for (LogCapture* capture : Live())
        {
            capture->m_Lines.push_back(ConsoleLine{level, text});
            // A single kEcho capture is enough to let the line through to the terminal, whatever
            // the others ask.
            echo = echo || capture->m_Console == LogCapture::Console::kEcho;
        }
        // 0: handled, nothing printed.
        return echo ? 1 : 0;
    }

    // Installs the hooks the live captures need and leaves the others as the
    // test set them; called with the lock held.
    static void Reinstall()
    {
        // These remember between calls which hooks are in place, so a hook is swapped only when
        // the first capture needing it arrives or the last one leaves. With two kPreprocess
        // captures the second changes nothing; saving the previous hook again there would store
        // FromPreprocess as its own predecessor.
        static bool ownsPreprocess = false;
        static bool ownsCallback = false;
        bool preprocess = false;
        bool callback = false;
        for (LogCapture* capture : Live())
        {
            preprocess = preprocess || capture->m_Source == LogCapture::Source::kPreprocess;
            callback = callback || capture->m_Source == LogCapture::Source::kCallback;
        }
        // A test may have replaced the console hook meanwhile: take it back.
        SetConsoleHook(Live().empty() ? nullptr : &FromConsole);
        if (preprocess != ownsPreprocess)
        {
            if (preprocess)
                PreviousPreprocess() = SetLogPreprocessHook(&FromPreprocess);
            else
                SetLogPreprocessHook(PreviousPreprocess());
            ownsPreprocess = preprocess;
        }
        if (callback != ownsCallback)
        {
            SetLogCallbackHook(callback ? &FromCallback : nullptr, callback);
            ownsCallback = callback;
        }
    }
};

LogCapture::LogCapture(Source source, Console console) : m_Source(source), m_Console(console)
{
    std::lock_guard<std::mutex> lock(CaptureHooks::Mutex());
    CaptureHooks::Live().push_back(this);
    CaptureHooks::Reinstall();
}

LogCapture::~LogCapture()
{
    std::lock_guard<std::mutex> lock(CaptureHooks::Mutex());
    std::vector<LogCapture*>& live = CaptureHooks::Live();
    // Removal is by address, so captures may end in any order, not just the reverse of their
    // making.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    CaptureHooks::Reinstall();
}

std::vector<LogEntry> LogCapture::Entries() const
{
    std::lock_guard<std::mutex> lock(CaptureHooks::Mutex());
    return m_Entries;
}

std::vector<std::string> LogCapture::Messages() const
{
    // Entries() takes the lock itself; locking here as well would deadlock.
    std::vector<std::string> messages;
    for (const LogEntry& entry : Entries())
        messages.push_back(entry.message);
    return messages;
}

size_t LogCapture::Count(const std::string& text) const
{
    // Counts entries, not occurrences: a message holding the text twice adds 1.
    size_t count = 0;
    for (const LogEntry& entry : Entries())
        count += entry.message.find(text) != std::string::npos;
    return count;
}

size_t LogCapture::CountExact(const std::string& message) const
{
    size_t count = 0;
    for (const LogEntry& entry : Entries())
        count += entry.message == message;
    return count;
}

std::vector<ConsoleLine> LogCapture::ConsoleLines() const
{
    std::lock_guard<std::mutex> lock(CaptureHooks::Mutex());
    return m_Lines;
}

std::vector<std::string> LogCapture::ConsoleTexts() const
{
    std::vector<std::string> texts;
    for (const ConsoleLine& line : ConsoleLines())
        texts.push_back(line.text);
    return texts;
}

std::string LogCapture::ConsoleText() const
{
    std::string text;
    for (const ConsoleLine& line : ConsoleLines())
        text += line.text;
    return text;
}

bool LogCapture::HasConsoleLine(const std::string& text) const
{
    for (const ConsoleLine& line : ConsoleLines())
        if (line.text == text)
            return true;
    return false;
}

std::vector<ConsoleLine> LogCapture::TakeConsole()
{
    std::lock_guard<std::mutex> lock(CaptureHooks::Mutex());
    std::vector<ConsoleLine> lines;
    // Swapping under the lock means a line logged meanwhile lands either in this result or in the
    // next, never in both or neither.
    lines.swap(m_Lines);
    return lines;
}

std::vector<std::string> LogCapture::TakeConsoleTexts()
{
    std::vector<std::string> texts;
    for (ConsoleLine& line : TakeConsole())
        texts.push_back(std::move(line.text));
    return texts;
}

void LogCapture::Clear()
{
    std::lock_guard<std::mutex> lock(CaptureHooks::Mutex());
    m_Entries.clear();
    m_Lines.clear();
}
} // namespace playworld
