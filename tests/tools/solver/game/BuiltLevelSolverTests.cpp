// The solver on the game as the data builder writes it: a sample of the
// levels (the first of every group and two more) is won within its throws
// through the level prefabs the game plays, and the committed hint of each,
// thrown first, starts a win.
#include "tools/levelgen/LevelGenerator.h"
#include "tools/solver/BuiltGameRunner.h"
#include "tools/solver/LevelSolver.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using solver::Pull;
using solver::Solution;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int ThrowsOf(const std::string& text)
{
    const size_t at = text.find("\"throws\":");
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + 9);
}

// The committed hint's pull for the level; false when there is none.
bool CommittedHint(int group, int level, Pull& pull)
{
    std::istringstream hints(ReadFile(std::string(VELTO_SOURCE_DIR) + "/content/hints.txt"));
    std::string line;
    while (std::getline(hints, line))
    {
        int g = 0, l = 0;
        float px, py, pz, ux, uy, uz;
        if (std::sscanf(line.c_str(), "hint:%d:%d:%f:%f:%f:%f:%f:%f", &g, &l, &px, &py, &pz, &ux, &uy, &uz) == 8 &&
            g == group && l == level)
        {
            pull = {ux, uy};
            return true;
        }
    }
    return false;
}

// The throws the committed table's win of the level used; 0 without a row.
int CommittedThrowsUsed(const std::string& name)
{
    std::istringstream table(ReadFile(std::string(VELTO_SOURCE_DIR) + "/docs/levels.md"));
    std::string line;
    while (std::getline(table, line))
    {
        char row[16] = {};
        int throws = 0, used = 0;
        if (std::sscanf(line.c_str(), "%15s %d %d", row, &throws, &used) == 3 && name == row)
            return used;
    }
    return 0;
}

TEST(BuiltLevelSolver, SampleLevelsAreWonAndTheirCommittedHintsStartAWin)
{
    solver::BuiltGameRunner runner;
    ASSERT_TRUE(runner.Started()) << runner.LastLog();

    const solver::TrialOutcome none = runner.Play("G9_1", {{0.0f, 2.0f}});
    EXPECT_FALSE(none.loaded) << "no prefab of that name";

    const std::vector<std::pair<int, int>> sample = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {1, 20}, {5, 20}};
    for (const auto& [group, level] : sample)
    {
        const std::string name = levelgen::LevelName(group, level);
        const int throws = ThrowsOf(ReadFile(std::string(VELTO_SOURCE_DIR) + "/content/levels/" + name + ".level"));
        ASSERT_GT(throws, 0) << name;
        // Any win will do here (the committed table gives the margins): no
        // nearby pulls are tried.
        solver::SearchOptions anyWin;
        anyWin.marginTurns = {0.0f};
        anyWin.marginStretches = {0.0f};
        anyWin.centringSteps = 0;
        const Solution s = solver::Solve(
            [&](const std::vector<Pull>& sequence) { return runner.Play(name, sequence); }, throws, anyWin);
        ASSERT_TRUE(s.outcome.loaded) << name << "\n" << runner.LastLog();
        ASSERT_TRUE(s.found) << name << ": best " << s.outcome.hits << " of " << s.outcome.targets;
        EXPECT_LE(int(s.throws.size()), throws) << name;

        // The throws after the hint are searched anew (the later throws of
        // another first throw need not follow from where the hint leaves
        // the level), as many as the committed win has after it.
        Pull hint;
        ASSERT_TRUE(CommittedHint(group, level, hint)) << name << " has no committed hint";
        const int used = CommittedThrowsUsed(name);
        ASSERT_GE(used, 1) << name << " has no row in the committed table";
        const solver::TrialOutcome alone = runner.Play(name, {hint});
        bool starts = alone.won;
        if (!starts && used > 1)
        {
            const Solution rest = solver::Solve(
                [&](const std::vector<Pull>& later) {
                    std::vector<Pull> sequence{hint};
                    sequence.insert(sequence.end(), later.begin(), later.end());
                    return runner.Play(name, sequence);
                },
                used - 1, anyWin);
            starts = rest.found;
        }
        EXPECT_TRUE(starts) << name << ": the committed hint does not start a win";
    }
}
} // namespace
