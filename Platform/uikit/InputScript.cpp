/*
 * Plays a text script of touches, keys and typed text through the input injection, frame by frame.
 * The parser turns a line into one or two commands and sorts them by frame; starting a replay
 * stores them in gReplay, and ReplayInputForFrame runs those that have come due and then counts
 * the frame. An error in the script keeps the replay from starting, whereas a touch or key refused
 * during play logs a warning and the replay goes on.
 */
#include "Platform/uikit/InputScript.h"

#include "Platform/uikit/InputInjection.h"
#include "Platform/uikit/InputTouch.h"
#include "core/log/Assert.h"
#include "core/log/CommandLine.h"
#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// `next` is the index of the first command not yet run and `frame` the number the next
// ReplayInputForFrame call plays. A default-made Replay is the stopped state.
struct Replay
{
    bool running = false;
    std::vector<InputScriptCommand> commands;
    size_t next = 0;
    int frame = 0;
};

Replay gReplay;

// The carriage return counts as blank because std::getline leaves it at the end of a line that
// ends in CR LF.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The next word, removed from `s`.
std::string_view Word(std::string_view& s)
{
    s = Trim(s);
    size_t end = 0;
    while (end < s.size() && s[end] != ' ' && s[end] != '\t')
        ++end;
    std::string_view word = s.substr(0, end);
    s.remove_prefix(end);
    s = Trim(s);
    return word;
}

// from_chars stops at the first character it cannot use, so the end pointer is compared too: "12x"
// fails instead of reading as 12. Overflow shows up in `ec`.
bool ToInt(std::string_view word, int& out)
{
    auto r = std::from_chars(word.data(), word.data() + word.size(), out);
    return !word.empty() && r.ec == std::errc() && r.ptr == word.data() + word.size();
}

bool ToFloat(std::string_view word, float& out)
{
    auto r = std::from_chars(word.data(), word.data() + word.size(), out);
    // from_chars also accepts "inf" and "nan", which are no positions; isfinite turns them away.
    return !word.empty() && r.ec == std::errc() && r.ptr == word.data() + word.size() && std::isfinite(out);
}

// The four characters a\nb become three, with a line break in the middle. On failure `out` may
// hold the part already read.
bool Unescape(std::string_view text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\')
        {
            out += text[i];
            continue;
        }
        if (i + 1 >= text.size())
            return false;
        const char c = text[++i];
        if (c == 'n')
            out += '\n';
        else if (c == '\\')
            out += '\\';
        else
            return false;
    }
    return true;
}

// Parses one command line; an error text when it is malformed.
std::string ParseLine(std::string_view rest, int lineNumber, std::vector<InputScriptCommand>& out)
{
    // Word takes words off the front of `rest`, so the order of the calls below is the grammar of
    // the line.
    InputScriptCommand c;
    c.line = lineNumber;
    if (!ToInt(Word(rest), c.frame) || c.frame < 0)
        return "the line must start with a frame number (0 or more)";
    const std::string_view command = Word(rest);
    // When the point is optional and nothing is left, hasPoint goes false, which makes Run act
    // where the finger already is.
    auto point = [&](bool optional) -> std::string
    {
        if (optional && rest.empty())
        {
            c.hasPoint = false;
            return std::string();
        }
        if (!ToFloat(Word(rest), c.x) || !ToFloat(Word(rest), c.y))
            return "expected a point: <x> <y>";
        return std::string();
    };
    auto finger = [&]() { return ToInt(Word(rest), c.finger); };
    std::string error;
    if (command == "down" || command == "move" || command == "tap")
    {
        c.kind = InputScriptCommand::kTouch;
        c.phase = command == "move" ? kTouchMoved : kTouchBegan;
        if (!finger())
            return "expected a finger number";
        if (!(error = point(false)).empty())
            return error;
        // Read for down and tap. After a move, a further word stays in `rest` and the last check
        // reports it.
        if (command != "move" && !rest.empty() && (!ToInt(Word(rest), c.taps) || c.taps < 1))
            return "the tap count must be 1 or more";
        out.push_back(c);
        if (command == "tap")
        {
            // The same record is stored again as the lift: "5 tap 1 10 20" begins finger 1 in
            // frame 5 and ends it in frame 6, at the same point.
            c.phase = kTouchEnded;
            ++c.frame;
            out.push_back(c);
        }
    }
    else if (command == "stay" || command == "cancel")
    {
        c.kind = InputScriptCommand::kTouch;
        c.phase = command == "stay" ? kTouchStationary : kTouchCanceled;
        c.hasPoint = false;
        if (!finger())
            return "expected a finger number";
        out.push_back(c);
    }
    else if (command == "up")
    {
        c.kind = InputScriptCommand::kTouch;
        c.phase = kTouchEnded;
        if (!finger())
            return "expected a finger number";
        if (!(error = point(true)).empty())
            return error;
        out.push_back(c);
    }
    else if (command == "key" || command == "press")
    {
        c.kind = InputScriptCommand::kKey;
        if (command == "key")
        {
            const std::string_view state = Word(rest);
            if (state != "down" && state != "up")
                return "expected: key down|up <name>";
            c.down = state == "down";
        }
        else
            c.down = true;
        // Takes the whole remainder, since a key name may contain spaces, as in "joystick 1 button
        // 0".
        c.text = std::string(rest);
        if (c.text.empty())
            return "expected a key name";
        out.push_back(c);
        if (command == "press")
        {
            c.down = false;
            ++c.frame;
            out.push_back(c);
        }
    }
    else if (command == "text")
    {
        c.kind = InputScriptCommand::kText;
        if (!Unescape(rest, c.text))
            return "only \\n and \\\\ may follow a backslash";
        out.push_back(c);
    }
    else if (command == "keyboard-done" || command == "keyboard-cancel")
    {
        c.kind = command == "keyboard-done" ? InputScriptCommand::kKeyboardDone : InputScriptCommand::kKeyboardCancel;
        out.push_back(c);
    }
    else
        return "unknown command '" + std::string(command) + "'";
    // Key and text commands copy `rest` without using it up, so they are exempt. Commands already
    // added for a faulty line do no harm: ParseInputScript drops the list when there is an error.
    if (!rest.empty() && c.kind != InputScriptCommand::kKey && c.kind != InputScriptCommand::kText)
        return "unexpected text after the command: '" + std::string(rest) + "'";
    return std::string();
}

void Run(const InputScriptCommand& c, double timestamp)
{
    switch (c.kind)
    {
        case InputScriptCommand::kTouch:
        {
            // A stay, a cancel or an up without a point has no position of its own and reuses the
            // finger's last one.
            const bool ok = c.hasPoint ? InjectTouch(c.finger, c.phase, c.x, c.y, timestamp, c.taps)
                                       : InjectTouchInPlace(c.finger, c.phase, timestamp);
            if (!ok)
                WarningString(FormatString("input script line %d: finger %d %s", c.line, c.finger,
                                           c.phase == kTouchBegan ? "is already down" : "is not down")
                                  .c_str());
            break;
        }
        case InputScriptCommand::kKey:
            if (!InjectKey(c.text.c_str(), c.down))
                WarningString(FormatString("input script line %d: unknown key '%s'", c.line, c.text.c_str()).c_str());
            break;
        case InputScriptCommand::kText:
            InjectKeyboardText(c.text.c_str());
            break;
        case InputScriptCommand::kKeyboardDone:
            InjectKeyboardDone();
            break;
        case InputScriptCommand::kKeyboardCancel:
            InjectKeyboardCancel();
            break;
    }
}
} // namespace

bool ParseInputScript(const std::string& text, std::vector<InputScriptCommand>& commands, std::string& errors)
{
    commands.clear();
    errors.clear();
    // Collected apart from `commands`, so the caller's list stays empty unless the whole script
    // parses.
    std::vector<InputScriptCommand> parsed;
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line))
    {
        // Counted before blank lines are skipped, so that messages give the line number in the
        // file.
        ++lineNumber;
        std::string_view body(line);
        const size_t hash = body.find('#');
        // A '#' inside typed text is text, not a comment.
        const size_t textAt = body.find(" text ");
        // "3 text a#b" keeps its '#', while "3 stay 1 # text here" is cut, because there the '#'
        // comes before " text ".
        if (hash != std::string_view::npos && (textAt == std::string_view::npos || hash < textAt))
            body = body.substr(0, hash);
        body = Trim(body);
        if (body.empty())
            continue;
        // An error does not end the loop, so one run reports every malformed line.
        const std::string error = ParseLine(body, lineNumber, parsed);
        if (!error.empty())
            errors += "input script line " + std::to_string(lineNumber) + ": " + error + "\n";
    }
    if (!errors.empty())
        return false;
    // The sort must be stable: a down and a move of one finger in the same frame work only in the
    // order they were written.
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const InputScriptCommand& a, const InputScriptCommand& b) { return a.frame < b.frame; });
    commands = std::move(parsed);
    return true;
}

namespace
{
// A script is typed by hand: a few kilobytes. The bound keeps a device or a
// huge file from being read whole.
constexpr size_t kMaxScriptBytes = 4u << 20;

// Regular files only: a FIFO without a writer would block the start, and a
// device (/dev/zero) never ends. Opened without blocking, then checked.
bool ReadScriptFile(const std::string& path, std::string& text, std::string& problem)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        problem = std::strerror(errno);
        return false;
    }
    struct stat info = {};
    // Checks the open descriptor, not the path, so the file examined is the one that is read.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!ok)
        problem = "not a regular file";
    char buffer[4096];
    while (ok)
    {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n == 0)
            break;
        if (n < 0)
        {
            // An interrupted read leaves `ok` true and is tried again; another failure ends the
            // loop through `ok`, and the descriptor is still closed.
            ok = errno == EINTR;
            if (!ok)
                problem = std::strerror(errno);
            continue;
        }
        // Tested before appending, so `text` stays within the bound; a file of exactly 4194304
        // bytes is accepted.
        if (text.size() + size_t(n) > kMaxScriptBytes)
        {
            problem = FormatString("larger than %zu bytes", kMaxScriptBytes);
            ok = false;
            break;
        }
        text.append(buffer, size_t(n));
    }
    ::close(fd);
    return ok;
}
} // namespace

bool StartInputReplay(const std::string& scriptText, std::string& errors)
{
    // Ends the running replay first, even if the new script then fails to parse, and sets the
    // frame count back to 0.
    StopInputReplay();
    std::vector<InputScriptCommand> commands;
    if (!ParseInputScript(scriptText, commands, errors))
        return false;
    gReplay.commands = std::move(commands);
    gReplay.running = true;
    return true;
}

bool StartInputReplayFromCommandLine()
{
    const std::string path = GetCommandLineValue("-input"); // "--input FILE"
    // Without the option there is nothing to play and the answer is true. With the option but no
    // value, the comma expression logs the error and then yields false.
    if (path.empty())
        return !HasCommandLineArgument("-input") || (ErrorString("--input needs a file"), false);
    std::string text, problem;
    VELTO_FAIL_IF_V(!ReadScriptFile(path, text, problem),
                    FormatString("Input script '%s' could not be read: %s", path.c_str(), problem.c_str()).c_str(),
                    false);
    std::string errors;
    VELTO_FAIL_IF_V(!StartInputReplay(text, errors),
                    FormatString("Input script '%s' is not valid:\n%s", path.c_str(), errors.c_str()).c_str(), false);
    return true;
}

void ReplayInputForFrame(double timestamp)
{
    if (!gReplay.running)
        return;
    // A negative timestamp, the default, stands for the frame's own time: frame 30 gives 0.5
    // seconds.
    const double time = timestamp >= 0.0 ? timestamp : gReplay.frame / 60.0;
    // The commands are sorted by frame, so the loop can stop at the first one that lies ahead.
    // `next` moves on before the command runs.
    while (gReplay.next < gReplay.commands.size() && gReplay.commands[gReplay.next].frame <= gReplay.frame)
        Run(gReplay.commands[gReplay.next++], time);
    ++gReplay.frame;
}

bool IsInputReplayFinished()
{
    // Also true when no replay was started. It turns true once the last command is handed out,
    // although frames are still counted until the replay is stopped.
    return !gReplay.running || gReplay.next >= gReplay.commands.size();
}

void StopInputReplay()
{
    gReplay = Replay();
}
