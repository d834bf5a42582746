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
//
// --through-hint checks the hint file instead of solving: each level's hint
// is spent through the play scene's Hint button, as a player spends it, and
// must do what the launcher's throw of the same pull does (the same targets
// hit, a win where that wins); a row a level, then the count of levels the
// hint wins alone. The exit status is 1 when a hint is missing or differs.
// With --results FILE the rows go to FILE instead.
#include "tools/levelgen/LevelGenerator.h"
#include "tools/playworld/Engine.h"
#include "tools/solver/BuiltGameRunner.h"
#include "tools/solver/LevelRunner.h"
#include "tools/solver/SolveResults.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using solver::LevelResult;
using solver::Printed;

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

int ThrowsOf(const std::string& text)
{
    const size_t at = text.find("\"throws\":");
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + 9);
}

class Solver
{
public:
    Solver(const std::string& folder, bool standIn) : m_Folder(folder), m_StandIn(standIn) {}

    bool Start()
    {
        playworld::StartEngine();
        if (m_StandIn)
        {
            std::string error;
            if (!playworld::StartScripting(error))
            {
                std::fprintf(stderr, "velto-solver: %s\n", error.c_str());
                return false;
            }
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
        if (!solver::ParseName(name, group, level) || !ReadFile(m_Folder + "/" + name + ".level", text))
        {
            r.row = Printed("%-7s cannot read %s/%s.level\n", name.c_str(), m_Folder.c_str(), name.c_str());
            return r;
        }
        const int throws = ThrowsOf(text);
        solver::SearchOptions options;
        options.marginFloor = solver::MarginFloorOf(group);
        if (const char* floor = std::getenv("VELTO_SOLVER_FLOOR"))
            options.marginFloor = std::strtof(floor, nullptr);
        const solver::Solution s = solver::Solve(
            [&](const std::vector<solver::Pull>& sequence) {
                return m_StandIn ? m_StandInRunner->Play(text, sequence) : m_BuiltRunner->Play(name, sequence);
            },
            throws, options);
        if (!s.outcome.loaded)
        {
            r.row = Printed("%-7s does not load:\n", name.c_str()) +
                    (m_StandIn ? m_StandInRunner->LastLog() : m_BuiltRunner->LastLog());
            return r;
        }
        if (!s.found)
        {
            r.row = Printed("%-7s %6d %4s %17s %6s %7d %7d NO SOLUTION (best: %d of %d targets)\n", name.c_str(),
                            throws, "-", "-", "-", s.outcome.frames, s.trials, s.outcome.hits, s.outcome.targets);
            return r;
        }
        r.solved = true;
        r.robust = s.robust;
        r.used = int(s.throws.size());
        r.margin = s.margin;
        const std::string pull = Printed("(%.3f, %.3f)", double(s.throws[0].x), double(s.throws[0].y));
        // The frames from the first release to the win: how long the level plays.
        const int frames = s.outcome.frames - s.outcome.releaseFrame;
        r.row = Printed("%-7s %6d %4d %17s %6.2f %7d %7d%s\n", name.c_str(), throws, r.used, pull.c_str(),
                        double(s.margin), frames, s.trials, s.robust ? "" : " (not robust)");
        r.hint = solver::HintLine(group, level, s.outcome, s.throws[0]);
        return r;
    }

    // The row of the hint's check; ok when the hint does what the launcher's
    // throw of its pull does.
    std::string CheckHint(const std::string& name, const std::string& hintPath, bool& ok, bool& won)
    {
        ok = won = false;
        int group = 0, level = 0;
        float pullX = 0.0f, pullY = 0.0f;
        if (!solver::ParseName(name, group, level) || !FindHintPull(hintPath, group, level, pullX, pullY))
            return Printed("%-7s no hint in %s\n", name.c_str(), hintPath.c_str());
        const solver::TrialOutcome hint = m_BuiltRunner->PlayHint(name, group, level, hintPath);
        const solver::TrialOutcome launcher = m_BuiltRunner->Play(name, {solver::Pull{pullX, pullY}});
        if (!hint.loaded || !launcher.loaded)
            return Printed("%-7s does not load\n", name.c_str());
        ok = hint.hits == launcher.hits && hint.won == launcher.won && hint.throwsUsed == 1;
        won = hint.won;
        return Printed("%-7s hint %d/%d%s  launcher %d/%d%s  %s\n", name.c_str(), hint.hits, hint.targets,
                       hint.won ? " won" : "    ", launcher.hits, launcher.targets, launcher.won ? " won" : "    ",
                       ok ? "same" : "DIFFERS");
    }

private:
    static bool FindHintPull(const std::string& path, int group, int level, float& x, float& y)
    {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        while (std::getline(in, line))
        {
            std::vector<std::string> fields(1);
            for (char c : line)
                if (c == ':')
                    fields.emplace_back();
                else
                    fields.back() += c;
            if (fields.size() >= 9 && std::atoi(fields[1].c_str()) == group && std::atoi(fields[2].c_str()) == level)
            {
                x = std::strtof(fields[6].c_str(), nullptr);
                y = std::strtof(fields[7].c_str(), nullptr);
                return true;
            }
        }
        return false;
    }

    std::string m_Folder;
    bool m_StandIn;
    std::unique_ptr<solver::LevelRunner> m_StandInRunner;
    std::unique_ptr<solver::BuiltGameRunner> m_BuiltRunner;
};

int CheckHints(const std::string& folder, const std::string& hintPath, const std::string& resultsPath,
               const std::vector<std::string>& names)
{
    Solver levels(folder, false);
    if (!levels.Start())
        return 1;
    std::FILE* out = resultsPath.empty() ? stdout : std::fopen(resultsPath.c_str(), "wb");
    if (out == nullptr)
    {
        std::fprintf(stderr, "velto-solver: cannot write %s\n", resultsPath.c_str());
        return 1;
    }
    int same = 0, won = 0;
    for (const std::string& name : names)
    {
        bool ok = false, wins = false;
        std::fputs(levels.CheckHint(name, hintPath, ok, wins).c_str(), out);
        std::fflush(out);
        same += ok ? 1 : 0;
        won += wins ? 1 : 0;
    }
    const bool written = std::ferror(out) == 0;
    if (out != stdout)
        std::fclose(out);
    else
        std::printf("%d of %zu hints do what the launcher's throw does; %d win their level alone\n", same,
                    names.size(), won);
    return written && same == int(names.size()) ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    std::string folder = "content/levels";
    std::string hintPath = "content/hints.txt";
    std::string resultsPath, mergeFolder;
    std::vector<std::string> names;
    bool standIn = false, throughHint = false;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--stand-in") == 0)
            standIn = true;
        else if (std::strcmp(argv[i], "--through-hint") == 0)
            throughHint = true;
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

    if (throughHint)
        return CheckHints(folder, hintPath, resultsPath, names);

    std::vector<LevelResult> results;
    if (!mergeFolder.empty())
    {
        results = solver::Merged(solver::ReadResults(mergeFolder), names);
        std::printf("%s", solver::Header().c_str());
        for (const LevelResult& r : results)
            std::printf("%s", r.row.c_str());
    }
    else
    {
        Solver levels(folder, standIn);
        if (!levels.Start())
            return 1;
        std::FILE* resultsFile = nullptr;
        if (!resultsPath.empty() && (resultsFile = std::fopen(resultsPath.c_str(), "wb")) == nullptr)
        {
            std::fprintf(stderr, "velto-solver: cannot write %s\n", resultsPath.c_str());
            return 1;
        }
        std::printf("%s", solver::Header().c_str());
        std::fflush(stdout);
        for (const std::string& name : names)
        {
            results.push_back(levels.SolveLevel(name));
            std::printf("%s", results.back().row.c_str());
            std::fflush(stdout);
            if (resultsFile != nullptr)
            {
                std::fputs(solver::ResultLine(results.back()).c_str(), resultsFile);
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
            return solver::AllSolved(results) ? 0 : 1;
        }
    }
    std::printf("%s", solver::Summary(results).c_str());
    if (!solver::WriteHints(hintPath, results))
        return 1;
    return solver::AllSolved(results) ? 0 : 1;
}
