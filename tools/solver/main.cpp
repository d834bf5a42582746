// Proves the game's levels winnable: velto-solver [--levels DIR] [--hints
// FILE] [--stand-in] [--results FILE | --merge DIR] [NAME...]. Each level
// (all of G1_1..G5_20 when no names are given) is played headless in the
// game as the data builder writes it (its level prefab; --stand-in: the
// level file in a world of code-made prefabs) and searched for a throw
// sequence that wins within its throws; a table shows what was found, and
// the hint file gets the first throw of every solved level (lines of other
// levels are kept). The exit status is 1 when a level has no solution or
// does not load.
//
// For a run split over processes: --results FILE solves the named levels
// and writes their results to FILE (one line a level, flushed as each is
// done) instead of the table and the hints; --merge DIR reads the results
// files in DIR and prints the table and writes the hints for the named
// levels in their order, as one process solving them all would. A level
// without a result (its process died) counts as failed.
#include "tools/levelgen/LevelGenerator.h"
#include "tests/support/EngineTestEnvironment.h"
#include "tools/solver/BuiltGameRunner.h"
#include "tools/solver/LevelRunner.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
bool ReadFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

// "G<g>_<l>" into its numbers; false for another name.
bool ParseName(const std::string& name, int& group, int& level)
{
    return std::sscanf(name.c_str(), "G%d_%d", &group, &level) == 2 && levelgen::LevelName(group, level) == name;
}

int ThrowsOf(const std::string& text)
{
    const size_t at = text.find("\"throws\":");
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + 9);
}

using HintKey = std::pair<int, int>;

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

// What one level's search came to: its row of the table (with the log of a
// level that does not load) and its hint line when solved.
struct LevelResult
{
    std::string name;
    bool solved = false;
    bool robust = false;
    int used = 0;
    std::string hint;
    std::string row;
};

std::string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printed(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// A results file line: the fields tab-separated, the row's newlines, tabs
// and backslashes escaped.
std::string Escaped(const std::string& s)
{
    std::string out;
    for (char c : s)
        out += c == '\\' ? "\\\\" : c == '\n' ? "\\n" : c == '\t' ? "\\t" : std::string(1, c);
    return out;
}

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

std::string ResultLine(const LevelResult& r)
{
    return r.name + "\t" + (r.solved ? "1" : "0") + "\t" + (r.robust ? "1" : "0") + "\t" + std::to_string(r.used) +
           "\t" + r.hint + "\t" + Escaped(r.row) + "\n";
}

bool ParseResultLine(const std::string& line, LevelResult& r)
{
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t tab; fields.size() < 5 && (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
        fields.push_back(line.substr(from, tab - from));
    if (fields.size() != 5)
        return false;
    r.name = fields[0];
    r.solved = fields[1] == "1";
    r.robust = fields[2] == "1";
    r.used = std::atoi(fields[3].c_str());
    r.hint = fields[4];
    r.row = Unescaped(line.substr(from));
    return true;
}

std::string Header()
{
    return Printed("%-7s %6s %4s %17s %7s %7s\n", "level", "throws", "used", "pull", "frames", "trials");
}

// The last lines of the table: solved levels, and how many throws they took.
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
    std::string s = byThrows.empty() ? "won with no throws" : "won with";
    for (const auto& [used, count] : byThrows)
        s += Printed("%s %d throw%s: %d", s.size() > 8 ? "," : "", used, used == 1 ? "" : "s", count);
    s += Printed("; not robust: %d\n", notRobust);
    return s + Printed("%d of %d levels solved\n", solved, int(results.size()));
}

class Solver
{
public:
    Solver(const std::string& folder, bool standIn) : m_Folder(folder), m_StandIn(standIn) {}

    bool Start()
    {
        // The engine as the test programs start it: the playing world is theirs.
        velto::test::InitializeEngineForTests();
        if (m_StandIn)
        {
            m_StandInRunner = std::make_unique<solver::LevelRunner>();
            return true;
        }
        m_BuiltRunner = std::make_unique<solver::BuiltGameRunner>();
        if (m_BuiltRunner->Started())
            return true;
        std::fprintf(stderr, "velto-solver: the game did not start:\n%s", m_BuiltRunner->LastLog().c_str());
        return false;
    }

    LevelResult SolveLevel(const std::string& name)
    {
        LevelResult r;
        r.name = name;
        int group = 0, level = 0;
        std::string text;
        if (!ParseName(name, group, level) || !ReadFile(m_Folder + "/" + name + ".level", text))
        {
            r.row = Printed("%-7s cannot read %s/%s.level\n", name.c_str(), m_Folder.c_str(), name.c_str());
            return r;
        }
        const int throws = ThrowsOf(text);
        const solver::Solution s = solver::Solve(
            [&](const std::vector<solver::Pull>& sequence) {
                return m_StandIn ? m_StandInRunner->Play(text, sequence) : m_BuiltRunner->Play(name, sequence);
            },
            throws);
        if (!s.outcome.loaded)
        {
            r.row = Printed("%-7s does not load:\n", name.c_str()) +
                    (m_StandIn ? m_StandInRunner->LastLog() : m_BuiltRunner->LastLog());
            return r;
        }
        if (!s.found)
        {
            r.row = Printed("%-7s %6d %4s %17s %7d %7d NO SOLUTION (best: %d of %d targets)\n", name.c_str(), throws,
                            "-", "-", s.outcome.frames, s.trials, s.outcome.hits, s.outcome.targets);
            return r;
        }
        r.solved = true;
        r.robust = s.robust;
        r.used = int(s.throws.size());
        const std::string pull = Printed("(%.3f, %.3f)", double(s.throws[0].x), double(s.throws[0].y));
        r.row = Printed("%-7s %6d %4d %17s %7d %7d%s\n", name.c_str(), throws, r.used, pull.c_str(), s.outcome.frames,
                        s.trials, s.robust ? "" : " (not robust)");
        r.hint = solver::HintLine(group, level, s.outcome, s.throws[0]);
        return r;
    }

private:
    std::string m_Folder;
    bool m_StandIn;
    std::unique_ptr<solver::LevelRunner> m_StandInRunner;
    std::unique_ptr<solver::BuiltGameRunner> m_BuiltRunner;
};

// The hints of the solved levels into the hint file, the others' kept.
bool WriteHints(const std::string& path, const std::vector<LevelResult>& results)
{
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

bool AllSolved(const std::vector<LevelResult>& results)
{
    for (const LevelResult& r : results)
        if (!r.solved)
            return false;
    return true;
}

// The results files of a split run, by level name.
std::map<std::string, LevelResult> ReadResults(const std::string& folder)
{
    std::map<std::string, LevelResult> results;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string line;
        LevelResult r;
        while (std::getline(in, line))
            if (ParseResultLine(line, r))
                results[r.name] = r;
    }
    return results;
}
} // namespace

int main(int argc, char** argv)
{
    std::string folder = "content/levels";
    std::string hintPath = "content/hints.txt";
    std::string resultsPath, mergeFolder;
    std::vector<std::string> names;
    bool standIn = false;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--stand-in") == 0)
            standIn = true;
        else if (std::strcmp(argv[i], "--levels") == 0 && i + 1 < argc)
            folder = argv[++i];
        else if (std::strcmp(argv[i], "--hints") == 0 && i + 1 < argc)
            hintPath = argv[++i];
        else if (std::strcmp(argv[i], "--results") == 0 && i + 1 < argc)
            resultsPath = argv[++i];
        else if (std::strcmp(argv[i], "--merge") == 0 && i + 1 < argc)
            mergeFolder = argv[++i];
        else
            names.push_back(argv[i]);
    }
    if (names.empty())
        for (int g = 1; g <= levelgen::kGroupCount; ++g)
            for (int l = 1; l <= levelgen::kLevelsPerGroup; ++l)
                names.push_back(levelgen::LevelName(g, l));

    std::vector<LevelResult> results;
    if (!mergeFolder.empty())
    {
        const std::map<std::string, LevelResult> found = ReadResults(mergeFolder);
        std::printf("%s", Header().c_str());
        for (const std::string& name : names)
        {
            auto at = found.find(name);
            LevelResult r;
            r.name = name;
            r.row = Printed("%-7s NO RESULT (its solver process ended early)\n", name.c_str());
            results.push_back(at != found.end() ? at->second : r);
            std::printf("%s", results.back().row.c_str());
        }
    }
    else
    {
        Solver solver(folder, standIn);
        if (!solver.Start())
            return 1;
        std::FILE* resultsFile = nullptr;
        if (!resultsPath.empty() && (resultsFile = std::fopen(resultsPath.c_str(), "wb")) == nullptr)
        {
            std::fprintf(stderr, "velto-solver: cannot write %s\n", resultsPath.c_str());
            return 1;
        }
        std::printf("%s", Header().c_str());
        std::fflush(stdout);
        for (const std::string& name : names)
        {
            results.push_back(solver.SolveLevel(name));
            std::printf("%s", results.back().row.c_str());
            std::fflush(stdout);
            if (resultsFile != nullptr)
            {
                std::fputs(ResultLine(results.back()).c_str(), resultsFile);
                std::fflush(resultsFile);
            }
        }
        if (resultsFile != nullptr)
        {
            const bool written = std::ferror(resultsFile) == 0;
            std::fclose(resultsFile);
            if (!written)
            {
                std::fprintf(stderr, "velto-solver: cannot write %s\n", resultsPath.c_str());
                return 1;
            }
            return AllSolved(results) ? 0 : 1;
        }
    }
    std::printf("%s", Summary(results).c_str());
    if (!WriteHints(hintPath, results))
        return 1;
    return AllSolved(results) ? 0 : 1;
}
