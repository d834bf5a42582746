#include "tests/support/ScopedLogCapture.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>

namespace velto::test
{
struct CaptureHooks
{
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<ScopedLogCapture*>& Live()
    {
        static std::vector<ScopedLogCapture*> live;
        return live;
    }
    static LogPreprocessHook& PreviousPreprocess()
    {
        static LogPreprocessHook previous = nullptr;
        return previous;
    }

    static void FromPreprocess(const std::string& message, std::string&, std::string&, int, std::string& file,
                               int& line, LogMode mode, int instanceID)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        for (ScopedLogCapture* capture : Live())
        {
            if (capture->m_Source != ScopedLogCapture::Source::kPreprocess)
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
        for (ScopedLogCapture* capture : Live())
        {
            if (capture->m_Source != ScopedLogCapture::Source::kCallback)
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
        va_list copy;
        va_copy(copy, args);
        const int length = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
        if (length > 0)
            std::vsnprintf(text.data(), text.size() + 1, format, args);

        std::lock_guard<std::mutex> lock(Mutex());
        bool echo = false;
        for (ScopedLogCapture* capture : Live())
        {
            capture->m_Lines.push_back(ConsoleLine{level, text});
            echo = echo || capture->m_Console == ScopedLogCapture::Console::kEcho;
        }
        // 0: handled, nothing printed.
        return echo ? 1 : 0;
    }

    // Installs the hooks the live captures need and leaves the others as the
    // test set them; called with the lock held.
    static void Reinstall()
    {
        static bool ownsPreprocess = false;
        static bool ownsCallback = false;
        bool preprocess = false;
        bool callback = false;
        for (ScopedLogCapture* capture : Live())
        {
            preprocess = preprocess || capture->m_Source == ScopedLogCapture::Source::kPreprocess;
            callback = callback || capture->m_Source == ScopedLogCapture::Source::kCallback;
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

ScopedLogCapture::ScopedLogCapture(Source source, Console console) : m_Source(source), m_Console(console)
{
    std::lock_guard<std::mutex> lock(CaptureHooks::Mutex());
    CaptureHooks::Live().push_back(this);
    CaptureHooks::Reinstall();
}

ScopedLogCapture::~ScopedLogCapture()
{
    std::lock_guard<std::mutex> lock(CaptureHooks::Mutex());
    std::vector<ScopedLogCapture*>& live = CaptureHooks::Live();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    CaptureHooks::Reinstall();
}

std::vector<LogEntry> ScopedLogCapture::Entries() const
{
    std::lock_guard<std::mutex> lock(CaptureHooks::Mutex());
    return m_Entries;
}

std::vector<std::string> ScopedLogCapture::Messages() const
{
    std::vector<std::string> messages;
    for (const LogEntry& entry : Entries())
        messages.push_back(entry.message);
    return messages;
}

size_t ScopedLogCapture::Count(const std::string& text) const
{
    size_t count = 0;
    for (const LogEntry& entry : Entries())
        count += entry.message.find(text) != std::string::npos;
    return count;
}

size_t ScopedLogCapture::CountExact(const std::string& message) const
{
    size_t count = 0;
    for (const LogEntry& entry : Entries())
        count += entry.message == message;
    return count;
}

LogEntry ScopedLogCapture::Single() const
{
    const std::vector<LogEntry> entries = Entries();
    EXPECT_EQ(entries.size(), 1u);
    return entries.empty() ? LogEntry{} : entries.front();
}

std::vector<ConsoleLine> ScopedLogCapture::ConsoleLines() const
{
    std::lock_guard<std::mutex> lock(CaptureHooks::Mutex());
    return m_Lines;
}

std::vector<std::string> ScopedLogCapture::ConsoleTexts() const
{
    std::vector<std::string> texts;
    for (const ConsoleLine& line : ConsoleLines())
        texts.push_back(line.text);
    return texts;
}

std::string ScopedLogCapture::ConsoleText() const
{
    std::string text;
    for (const ConsoleLine& line : ConsoleLines())
        text += line.text;
    return text;
}

bool ScopedLogCapture::HasConsoleLine(const std::string& text) const
{
    for (const ConsoleLine& line : ConsoleLines())
        if (line.text == text)
            return true;
    return false;
}

std::vector<ConsoleLine> ScopedLogCapture::TakeConsole()
{
    std::lock_guard<std::mutex> lock(CaptureHooks::Mutex());
    std::vector<ConsoleLine> lines;
    lines.swap(m_Lines);
    return lines;
}

std::vector<std::string> ScopedLogCapture::TakeConsoleTexts()
{
    std::vector<std::string> texts;
    for (ConsoleLine& line : TakeConsole())
        texts.push_back(std::move(line.text));
    return texts;
}

void ScopedLogCapture::Clear()
{
    std::lock_guard<std::mutex> lock(CaptureHooks::Mutex());
    m_Entries.clear();
    m_Lines.clear();
}
} // namespace velto::test
