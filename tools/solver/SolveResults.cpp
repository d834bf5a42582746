/*
 * Turns level results into one-line records and back, and builds the summary text and the hint
 * file from a list of results. A process of a split run writes its results through ResultLine; the
 * merging one takes them back with ReadResults and orders them with Merged. Summary, WriteHints
 * and AllSolved then work on that list just as on one solved in a single process. Nothing is kept
 * between calls: all state travels in LevelResult and the files.
 */
#include "tools/solver/SolveResults.h"

#include "tools/levelgen/LevelGenerator.h"
#include "tools/solver/LevelSolver.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

namespace solver
{
namespace
{
using HintKey = std::pair<int, int>;

// The end of a result's line: a line cut short has none.
constexpr const char* kEnd = "\t.";

// Keyed by numbers, so that level 2 sorts before level 10. Of two lines for one level the later
// stays; a file that cannot be opened gives an empty map.
std::map<HintKey, std::string> ReadHints(const std::string& path)
{
    std::map<HintKey, std::string> hints;
    std::ifstream in(path);
    std::string line;
    int group = 0, level = 0;
    while (std::getline(in, line))
        if (std::sscanf(line.c_str(), "hint:%d:%d:", &group, &level) == 2)
            hints[{group, level}] = line;
    return hints;
}

// The row's newlines, tabs and backslashes escaped: a result is one line of
// tab-separated fields.
std::string Escaped(const std::string& s)
{
    std::string out;
    for (char c : s)
        out += c == '\\' ? "\\\\" : c == '\n' ? "\\n" : c == '\t' ? "\\t" : std::string(1, c);
    return out;
}

// Undoes Escaped from left to right, taking a backslash and the character after it together: an
// escaped backslash followed by a plain n comes back as a backslash and an n, not as a newline. A
// lone backslash at the end is kept.
std::string Unescaped(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] != '\\' || i + 1 == s.size())
        {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    return out;
}
} // namespace

// Text past 511 characters is cut off, so long parts such as logs are appended by the caller
// instead of passed through here.
std::string Printed(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

bool ParseName(const std::string& name, int& group, int& level)
{
    // The scan alone would take "G1_2x" as 1 and 2; building the name back from the numbers
    // rejects it. The numbers may be set even when the answer is false.
    return std::sscanf(name.c_str(), "G%d_%d", &group, &level) == 2 && levelgen::LevelName(group, level) == name;
}

std::string ResultLine(const LevelResult& r)
{
    return r.name + "\t" + (r.solved ? "1" : "0") + "\t" + (r.robust ? "1" : "0") + "\t" + std::to_string(r.used) +
           "\t" + Printed("%.4f", double(r.margin)) + "\t" + r.hint + "\t" + Escaped(r.row) + kEnd + "\n";
}

bool ParseResultLine(const std::string& whole, LevelResult& r)
{
    // The min keeps the subtraction from wrapping round on a line shorter than the end mark.
    const size_t end = whole.size() - std::min(whole.size(), std::strlen(kEnd));
    if (whole.compare(end, std::string::npos, kEnd) != 0)
        return false;
    const std::string line = whole.substr(0, end);
    std::vector<std::string> fields;
    size_t from = 0;
    // Six tabs end the six fields before the row, and an empty hint still counts as one. The step
    // runs after the sixth too, leaving from at the row's start.
    for (size_t tab; fields.size() < 6 && (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
        fields.push_back(line.substr(from, tab - from));
    if (fields.size() != 6 || fields[0].empty())
        return false;
    r.name = fields[0];
    r.solved = fields[1] == "1";
    r.robust = fields[2] == "1";
    r.used = std::atoi(fields[3].c_str());
    r.margin = float(std::atof(fields[4].c_str()));
    r.hint = fields[5];
    r.row = Unescaped(line.substr(from));
    return true;
}

std::map<std::string, LevelResult> ReadResults(const std::string& folder)
{
    std::map<std::string, LevelResult> results;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string line;
        // Can be reused from line to line, since a successful parse sets every field.
        LevelResult r;
        while (std::getline(in, line))
            if (ParseResultLine(line, r))
                results[r.name] = r;
    }
    return results;
}

std::vector<LevelResult> Merged(const std::map<std::string, LevelResult>& found,
                                const std::vector<std::string>& names)
{
    std::vector<LevelResult> results;
    for (const std::string& name : names)
    {
        auto at = found.find(name);
        if (at != found.end())
        {
            results.push_back(at->second);
            continue;
        }
        // Stays unsolved, so AllSolved fails the whole run.
        LevelResult missing;
        missing.name = name;
        missing.row = Printed("%-7s NO RESULT (its solver process ended early)\n", name.c_str());
        results.push_back(missing);
    }
    return results;
}

std::string Header()
{
    return Printed("%-7s %6s %4s %17s %6s %7s %7s\n", "level", "throws", "used", "pull", "margin", "frames", "trials");
}

std::string Summary(const std::vector<LevelResult>& results)
{
    int solved = 0, notRobust = 0;
    std::map<int, int> byThrows;
    for (const LevelResult& r : results)
        if (r.solved)
        {
            ++solved;
            notRobust += r.robust ? 0 : 1;
            ++byThrows[r.used];
        }
    std::string s = "won with";
    if (byThrows.empty())
        s += " no throws";
    // "won with" has 8 characters, so only the first entry goes without a comma: "won with 1
    // throw: 12, 2 throws: 3".
    for (const auto& [used, count] : byThrows)
        s += Printed("%s %d throw%s: %d", s.size() > 8 ? "," : "", used, used == 1 ? "" : "s", count);
    s += Printed("; margin below its group's floor: %d\n", notRobust);
    return s + Printed("%d of %d levels solved\n", solved, int(results.size()));
}

bool WriteHints(const std::string& path, const std::vector<LevelResult>& results)
{
    // Must come before the file is opened for writing, which empties it.
    std::map<HintKey, std::string> hints = ReadHints(path);
    for (const LevelResult& r : results)
    {
        int group = 0, level = 0;
        if (r.solved && ParseName(r.name, group, level))
            hints[{group, level}] = r.hint;
    }
    std::ofstream out(path, std::ios::binary);
    for (const auto& [key, line] : hints)
        out << line << "\n";
    if (out)
        return true;
    std::fprintf(stderr, "velto-solver: cannot write %s\n", path.c_str());
    return false;
}

// True for an empty list.
bool AllSolved(const std::vector<LevelResult>& results)
{
    for (const LevelResult& r : results)
        if (!r.solved)
            return false;
    return true;
}
} // namespace solver
