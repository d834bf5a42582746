// The committed proof of the levels: the table in docs/levels.md that
// scripts/solve-levels printed and the hints it wrote. Every level the
// table shows won is won within its throws, its hint is the first pull of
// its win, a win marked robust keeps the floor's margin, and the levels
// get harder: the margin falls from group to group and along each group,
// without a cliff between groups and above the floor a finger can hit, and
// the first level plays quickly.
#include "tools/levelgen/LevelGenerator.h"
#include "tools/solver/LevelSolver.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// One won level as its table line gives it: throws is what the level allows, used what the win
// took, and the pull is the first of the win. A level without a Row counts as not won.
struct Row
{
    std::string name;
    int throws = 0, used = 0, frames = 0;
    float pullX = 0.0f, pullY = 0.0f, margin = 0.0f;
    bool robust = true;
};

// A file that can't be opened yields an empty string rather than an error, so the callers' own
// checks have to notice that nothing was read.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Keyed by level name; if a name stands on two lines, the later one wins.
std::map<std::string, Row> TableRows()
{
    std::map<std::string, Row> rows;
    std::istringstream lines(ReadFile(std::string(VELTO_SOURCE_DIR) + "/docs/levels.md"));
    std::string line;
    while (std::getline(lines, line))
    {
        Row r;
        char name[16] = {};
        int consumed = 0;
        // Seven counts the stored fields only: the skipped last number and %n add nothing to
        // sscanf's result. Headings, prose and lines without these numbers fall short of seven and
        // are passed over. The width 15 leaves room in name for the terminator.
        if (std::sscanf(line.c_str(), "%15s %d %d (%f, %f) %f %d %*d%n", name, &r.throws, &r.used, &r.pullX, &r.pullY,
                        &r.margin, &r.frames, &consumed) != 7)
            continue;
        r.name = name;
        // The search starts behind the numbers, or at the line's start if the last number was
        // absent and consumed stayed 0.
        r.robust = line.find("not robust", size_t(consumed)) == std::string::npos;
        rows[r.name] = r;
    }
    return rows;
}

// The mean of the half-open range from..to. It needs from < to, since an empty range divides zero
// by zero, and to no greater than the size.
float Mean(const std::vector<float>& values, size_t from, size_t to)
{
    float sum = 0.0f;
    for (size_t i = from; i < to; ++i)
        sum += values[i];
    return sum / float(to - from);
}

TEST(CommittedSolve, EveryWonLevelIsWonWithinItsThrowsAndItsHintIsItsFirstPull)
{
    const std::map<std::string, Row> rows = TableRows();
    std::map<std::pair<int, int>, std::pair<float, float>> hints;
    std::istringstream lines(ReadFile(std::string(VELTO_SOURCE_DIR) + "/content/hints.txt"));
    std::string line;
    while (std::getline(lines, line))
    {
        int g = 0, l = 0;
        float px, py, pz, ux, uy;
        // All seven numbers must parse, but only the last two, the pull, are kept for comparison.
        if (std::sscanf(line.c_str(), "hint:%d:%d:%f:%f:%f:%f:%f", &g, &l, &px, &py, &pz, &ux, &uy) == 7)
            hints[{g, l}] = {ux, uy};
    }
    int won = 0;
    for (int g = 1; g <= levelgen::kGroupCount; ++g)
        for (int l = 1; l <= levelgen::kLevelsPerGroup; ++l)
        {
            const std::string name = levelgen::LevelName(g, l);
            auto row = rows.find(name);
            if (row == rows.end())
                continue; // not won (yet): the table says why
            ++won;
            const Row& r = row->second;
            // Checked both ways: a row marked robust below the floor fails, and so does one marked
            // not robust that reaches it. The 0.005 allows for a margin printed to two places.
            EXPECT_EQ(r.robust, r.margin >= solver::MarginFloorOf(g) - 0.005f) << name;
            EXPECT_LE(r.margin, 1.0f) << name;
            EXPECT_GE(r.used, 1) << name;
            EXPECT_LE(r.used, r.throws) << name;
            auto hint = hints.find({g, l});
            // Stops the test here, because the next lines dereference the hint.
            ASSERT_NE(hint, hints.end()) << name << " has no hint";
            EXPECT_NEAR(hint->second.first, r.pullX, 0.001f) << name << ": the hint is not the table's first pull";
            EXPECT_NEAR(hint->second.second, r.pullY, 0.001f) << name;
        }
    // Levels without a row are skipped above, so an empty or unreadable table would otherwise
    // pass.
    EXPECT_GE(won, 90) << "the table lost its rows";
}

TEST(CommittedSolve, TheMarginFallsAlongEachGroupAndAlongTheTable)
{
    const std::map<std::string, Row> rows = TableRows();
    std::vector<float> table;
    std::vector<float> groupMeans;
    for (int g = 1; g <= levelgen::kGroupCount; ++g)
    {
        std::vector<float> group;
        for (int l = 1; l <= levelgen::kLevelsPerGroup; ++l)
        {
            // A level not won counts as the hardest.
            auto row = rows.find(levelgen::LevelName(g, l));
            const float margin = row == rows.end() ? 0.0f : row->second.margin;
            group.push_back(margin);
            table.push_back(margin);
        }
        const size_t n = group.size();
        groupMeans.push_back(Mean(group, 0, n));
        // With an odd count the middle level falls in the second half.
        EXPECT_GT(Mean(group, 0, n / 2), Mean(group, n / 2, n)) << "group " << g << ": its first half is no easier";
        // Needs at least five levels in a group, or the unsigned n - 5 wraps round.
        EXPECT_GT(Mean(group, 0, 5), Mean(group, n - 5, n)) << "group " << g << ": its first five are no easier";
    }
    // The fixed bounds need at least 100 levels in the table.
    EXPECT_GT(Mean(table, 0, 50), Mean(table, 50, 100)) << "the table's first half is no easier than its second";
    EXPECT_GT(groupMeans.front(), groupMeans.back()) << "the first group is no easier than the last";
}

// The least-squares slope of the values against their places.
float Slope(const std::vector<float>& values)
{
    const float n = float(values.size());
    float sx = 0.0f, sy = 0.0f, sxx = 0.0f, sxy = 0.0f;
    for (size_t i = 0; i < values.size(); ++i)
    {
        sx += float(i);
        sy += values[i];
        sxx += float(i) * float(i);
        sxy += float(i) * values[i];
    }
    // For 0.9, 0.6, 0.3 the sums are 3, 1.8, 5 and 1.2, giving (3.6 - 5.4) / (15 - 9) = -0.3.
    // Fewer than two values make the divisor zero.
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

TEST(CommittedSolve, TheDifficultyRisesFromGroupToGroupAndAlongEachAboveAFingersFloor)
{
    const std::map<std::string, Row> rows = TableRows();
    // The table prints margins to two places: 0.33 is a third.
    constexpr float kPrinted = 0.005f;
    // Starting values for the first group: no mean of shares reaches 2, and a negative margin
    // means there is no group before.
    float lastMean = 2.0f, lastMargin = -1.0f;
    for (int g = 1; g <= levelgen::kGroupCount; ++g)
    {
        std::vector<float> group;
        int rises = 0;
        for (int l = 1; l <= levelgen::kLevelsPerGroup; ++l)
        {
            const std::string name = levelgen::LevelName(g, l);
            auto row = rows.find(name);
            const float margin = row == rows.end() ? 0.0f : row->second.margin;
            EXPECT_GE(margin, solver::MarginFloorOf(g) - kPrinted) << name << ": below the group's floor";
            if (l == 1 && lastMargin >= 0.0f)
            {
                // After a group that ended at 0.60, the next may open no lower than 0.445.
                EXPECT_GE(margin, lastMargin - 0.15f - kPrinted) << name << ": a cliff after the group before";
            }
            // Small rises are let pass: from 0.50, a step to 0.60 doesn't count but one to 0.61
            // does. A group's first level has no predecessor here.
            if (!group.empty() && margin > group.back() + 0.1f + kPrinted)
                ++rises;
            group.push_back(margin);
        }
        float mean = 0.0f;
        for (float m : group)
            mean += m / float(group.size());
        EXPECT_LT(mean, lastMean) << "group " << g << " is no harder than the one before";
        EXPECT_LT(Slope(group), 0.0f) << "group " << g << " does not get harder along its levels";
        EXPECT_LE(rises, 3) << "group " << g << " gets easier again too often";
        lastMean = mean;
        lastMargin = group.back();
    }
    auto first = rows.find(levelgen::LevelName(1, 1));
    ASSERT_NE(first, rows.end());
    EXPECT_LE(first->second.frames, 3 * solver::kFramesPerSecond) << "the first level's throw takes over 3 s";
}
} // namespace
