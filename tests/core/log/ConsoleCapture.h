/*
 * Formats each line handed to the hook and keeps it with its level until Take or TakeTexts empties
 * the list. List and mutex are static because the hook is a plain function without an object, so
 * captures share them: a new one clears the list, and the end of any one removes the hook.
 */
#pragma once
// Collects console output through the console hook, from any thread.
#include "Runtime/core/log/LogAssert.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace velto::test
{
struct ConsoleLine
{
    int level;
    std::string text;
};

class ConsoleCapture
{
public:
    ConsoleCapture()
    {
        Lines().clear();
        SetConsoleHook(&Hook);
    }
    ~ConsoleCapture() { SetConsoleHook(nullptr); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::vector<ConsoleLine> Take()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        std::vector<ConsoleLine> lines;
        lines.swap(Lines());
        return lines;
    }

    std::vector<std::string> TakeTexts()
    {
        std::vector<std::string> texts;
        for (ConsoleLine& line : Take())
            texts.push_back(std::move(line.text));
        return texts;
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<ConsoleLine>& Lines()
    {
        static std::vector<ConsoleLine> lines;
        return lines;
    }
    static int Hook(int level, const char* format, va_list args)
    {
        va_list copy;
        // vsnprintf uses up its va_list, so the measuring pass works on a copy and args stays
        // whole for the second pass.
        va_copy(copy, args);
        const int length = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
        // The +1 covers the terminating null, which lands on the string's own terminator.
        if (length > 0)
            std::vsnprintf(text.data(), text.size() + 1, format, args);
        std::lock_guard<std::mutex> lock(Mutex());
        Lines().push_back(ConsoleLine{level, std::move(text)});
        return 0;
    }
};
} // namespace velto::test
