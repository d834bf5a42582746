// The search for a winning throw sequence on made-up levels whose trial is
// a formula (so each case is exact and quick), and the level runner of
// code-made prefabs playing the game's level files through the play code.
#include "tools/levelgen/LevelGenerator.h"
#include "tools/solver/LevelRunner.h"
#include "tools/solver/LevelSolver.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using solver::Pull;
using solver::Solution;
using solver::TrialOutcome;

float AngleOf(Pull p)
{
    return std::atan2(p.y, p.x) * 180.0f / 3.14159265f;
}

float Gap(float a, float b)
{
    return std::fabs(std::remainder(a - b, 360.0f));
}

// A made-up level: targets that a throw hits when its direction is within
// `width` degrees of theirs; every target hit wins.
struct AngleLevel
{
    std::vector<float> targets;
    float width = 1.0f;
    bool loads = true;
    int trials = 0;
    std::vector<float> widths = {}; // per target, where given
    bool inOrder = false;           // a target counts only once those before it are hit

    TrialOutcome operator()(const std::vector<Pull>& throws)
    {
        ++trials;
        TrialOutcome o;
        o.loaded = loads;
        if (!loads)
            return o;
        o.targets = int(targets.size());
        std::vector<bool> hit(targets.size(), false);
        for (const Pull& p : throws)
        {
            o.nearest = 1e9f;
            for (size_t i = 0; i < targets.size(); ++i)
            {
                const float gap = Gap(AngleOf(p), targets[i]);
                if (gap <= (i < widths.size() ? widths[i] : width) && (!inOrder || i == 0 || hit[i - 1]))
                    hit[i] = true;
                else if (!hit[i])
                    o.nearest = std::fmin(o.nearest, gap);
            }
            ++o.throwsUsed;
        }
        for (bool h : hit)
            o.hits += h ? 1 : 0;
        o.won = o.hits == o.targets;
        return o;
    }
};

Solution SolveAngles(AngleLevel& level, int throws)
{
    return solver::Solve([&](const std::vector<Pull>& s) { return level(s); }, throws);
}

TEST(LevelSolver, FindsANarrowWindowBetweenTheGridsDirectionsAndMeasuresItsMargin)
{
    struct Case
    {
        float target, width;
        bool robust;
        float margin; // at most: the share of the 24 nearby pulls that win
    };
    // The first grid's directions are ten degrees apart, from straight up:
    // 37.3 lies between two of them. A window of 0.45 degrees either side
    // lets only the stretched pulls of the same direction win (4 of 24,
    // the nearby turns are 3 and 6 degrees); one of 7 degrees round
    // straight up (on the grid) every nearby pull.
    for (const Case c : {Case{37.3f, 0.45f, false, 4.0f / 24.0f}, Case{90.0f, 7.0f, true, 1.0f}})
    {
        AngleLevel level{{c.target}, c.width};
        const Solution s = SolveAngles(level, 1);
        ASSERT_TRUE(s.found) << c.target << " within " << c.width;
        ASSERT_EQ(s.throws.size(), 1u);
        EXPECT_LE(Gap(AngleOf(s.throws[0]), c.target), c.width);
        EXPECT_EQ(s.robust, c.robust) << c.target << " within " << c.width << ": margin " << s.margin;
        EXPECT_LE(s.margin, c.margin) << "a window narrower than the nearby turns keeps no margin";
        EXPECT_EQ(s.margin >= solver::kMarginFloor, c.robust);
        EXPECT_TRUE(s.outcome.won);
        EXPECT_EQ(s.trials, level.trials);
        const float length = std::hypot(s.throws[0].x, s.throws[0].y);
        EXPECT_GE(length, 0.6f);
        EXPECT_LE(length, 3.0f);
    }
}

TEST(LevelSolver, TheMarginIsTheShareOfNearbyPullsThatWinRoundTheWindowsMiddle)
{
    // Only turns matter on these levels: a window of w degrees either side
    // keeps the nearby turns within it, each with its five stretches.
    struct Case
    {
        float target, width;
        int centringSteps;
        float margin;
        float pull; // the direction of the win
    };
    const Case cases[] = {
        {90.0f, 7.0f, 3, 1.0f, 90.0f},           // every nearby pull
        {90.0f, 4.0f, 3, 14.0f / 24.0f, 90.0f},  // the turns of 3 degrees, not those of 6
        // Off the grid's direction: the grid's win at 90 keeps only the
        // turn of +3 beside its own; moved to the window's middle, both
        // turns of 3 degrees win.
        {91.5f, 4.0f, 0, 9.0f / 24.0f, 90.0f},
        {91.5f, 4.0f, 3, 14.0f / 24.0f, 91.5f},
    };
    for (const Case& c : cases)
    {
        solver::SearchOptions options;
        options.centringSteps = c.centringSteps;
        AngleLevel level{{c.target}, c.width};
        const Solution s = solver::Solve([&](const std::vector<Pull>& t) { return level(t); }, 1, options);
        ASSERT_TRUE(s.found);
        EXPECT_NEAR(AngleOf(s.throws[0]), c.pull, 0.01f) << c.target << " within " << c.width;
        EXPECT_FLOAT_EQ(s.margin, c.margin) << c.target << " within " << c.width << ", " << c.centringSteps;
    }
    // A higher floor than a win's margin leaves it not robust.
    solver::SearchOptions options;
    options.marginFloor = 0.9f;
    AngleLevel narrow{{90.0f}, 4.0f};
    const Solution s = solver::Solve([&](const std::vector<Pull>& t) { return narrow(t); }, 1, options);
    ASSERT_TRUE(s.found);
    EXPECT_FALSE(s.robust);
}

TEST(LevelSolver, SeveralTargetsTakeAThrowEachAndNoMoreThanTheLevelAllows)
{
    AngleLevel two{{60.0f, 150.0f}, 1.0f};
    const Solution s = SolveAngles(two, 3);
    ASSERT_TRUE(s.found);
    ASSERT_EQ(s.throws.size(), 2u) << "one target per throw, and it stops at the win";
    const float a = AngleOf(s.throws[0]), b = AngleOf(s.throws[1]);
    EXPECT_TRUE((Gap(a, 60.0f) <= 1.0f && Gap(b, 150.0f) <= 1.0f) || (Gap(a, 150.0f) <= 1.0f && Gap(b, 60.0f) <= 1.0f))
        << a << ", " << b << ": one throw for each target";

    AngleLevel tooFew{{60.0f, 150.0f}, 1.0f};
    const Solution none = SolveAngles(tooFew, 1);
    EXPECT_FALSE(none.found);
    EXPECT_TRUE(none.throws.empty());
    EXPECT_EQ(none.outcome.hits, 1) << "the best try is reported";
}

TEST(LevelSolver, AWinOfSeveralThrowsIsAsForgivingAsItsLeastForgivingPull)
{
    // Two targets, each a throw; the one in a window narrower than the
    // nearby turns keeps only its stretched pulls (4 of 24), whichever of
    // the two throws it is. The wide one alone would give every nearby pull.
    // Where the targets count only in order, the narrow one is the first
    // throw or the last for certain.
    struct Case
    {
        std::vector<float> widths;
        bool inOrder;
        float margin;
        bool robust;
    };
    const Case cases[] = {
        {{1.0f, 7.0f}, false, 4.0f / 24.0f, false},
        {{7.0f, 1.0f}, false, 4.0f / 24.0f, false},
        {{7.0f, 7.0f}, false, 1.0f, true},
        {{1.0f, 7.0f}, true, 4.0f / 24.0f, false},
        {{7.0f, 1.0f}, true, 4.0f / 24.0f, false},
    };
    for (const Case& c : cases)
    {
        AngleLevel level{{60.0f, 150.0f}};
        level.widths = c.widths;
        level.inOrder = c.inOrder;
        const Solution s = SolveAngles(level, 2);
        ASSERT_TRUE(s.found) << c.widths[0] << ", " << c.widths[1];
        ASSERT_EQ(s.throws.size(), 2u);
        EXPECT_LE(s.margin, c.margin) << c.widths[0] << ", " << c.widths[1] << ": both pulls are nudged";
        EXPECT_EQ(s.robust, c.robust) << c.widths[0] << ", " << c.widths[1] << ": margin " << s.margin;
        EXPECT_EQ(s.trials, level.trials);
    }
}

TEST(LevelSolver, AnEarlierThrowIsCentredInItsWindowWhenItIsChosen)
{
    // The first target (it counts first) has a window of 6.5 degrees either
    // side; the best try for it is the one that ends nearest the second
    // target, at its window's edge, where only the turns toward the middle
    // still hit (14 of 24 nearby pulls). Moved toward the middle it keeps
    // the turns of 3 degrees either way too (19). The second target's
    // window is wider than every nearby turn, and on the grid.
    struct Case
    {
        int centringSteps;
        float margin;
    };
    float gaps[2] = {};
    for (const Case c : {Case{0, 14.0f / 24.0f}, Case{3, 19.0f / 24.0f}})
    {
        AngleLevel level{{91.5f, 200.0f}};
        level.widths = {6.5f, 7.0f};
        level.inOrder = true;
        solver::SearchOptions options;
        options.centringSteps = c.centringSteps;
        const Solution s = solver::Solve([&](const std::vector<Pull>& t) { return level(t); }, 2, options);
        ASSERT_TRUE(s.found) << c.centringSteps;
        ASSERT_EQ(s.throws.size(), 2u);
        EXPECT_FLOAT_EQ(s.margin, c.margin) << c.centringSteps << " moves";
        EXPECT_TRUE(s.robust);
        EXPECT_TRUE(level(s.throws).won);
        gaps[c.centringSteps > 0 ? 1 : 0] = Gap(AngleOf(s.throws[0]), 91.5f);
    }
    EXPECT_LT(gaps[1], gaps[0] - 2.0f) << "the first throw moved toward its window's middle";
}

TEST(LevelSolver, WhenTheWinsAfterOneEarlierThrowAreFragileTheNextEarlierThrowIsTried)
{
    // Either of two first throws hits a target (60 or 150 degrees, wide
    // windows, pulls of 1.6 to 1.9 long); the one at 60 looks better (it
    // ends nearer what is left), but after it the last target's window is
    // narrower than the nearby turns (at 240); after the one at 150 it is
    // wide (at 300).
    int trials = 0;
    auto level = [&](const std::vector<Pull>& throws)
    {
        ++trials;
        TrialOutcome o;
        o.loaded = true;
        o.targets = 2;
        int first = 0; // 1: the target at 60, 2: at 150
        for (const Pull& p : throws)
        {
            const float a = AngleOf(p);
            ++o.throwsUsed;
            const float length = std::hypot(p.x, p.y);
            if (first == 0)
            {
                if (length >= 1.6f && length <= 1.9f)
                    first = Gap(a, 60.0f) <= 7.0f ? 1 : Gap(a, 150.0f) <= 7.0f ? 2 : 0;
                o.hits = first > 0 ? 1 : 0;
                o.nearest = first == 1 ? 1.0f : first == 2 ? 2.0f : 100.0f;
            }
            else if (o.hits == 1 && Gap(a, first == 1 ? 240.0f : 300.0f) <= (first == 1 ? 1.0f : 7.0f))
                o.hits = 2;
        }
        o.won = o.hits == 2;
        return o;
    };
    const Solution s = solver::Solve(level, 2);
    ASSERT_TRUE(s.found);
    ASSERT_EQ(s.throws.size(), 2u);
    EXPECT_TRUE(s.robust) << "margin " << s.margin;
    EXPECT_LE(Gap(AngleOf(s.throws[0]), 150.0f), 7.0f) << "the first throw that leaves a forgiving win";
    EXPECT_LE(Gap(AngleOf(s.throws[1]), 300.0f), 7.0f);
    EXPECT_EQ(s.trials, trials);

    // Followed one way only, the search keeps the fragile win it found.
    solver::SearchOptions one;
    one.throwCandidates = 1;
    const Solution f = solver::Solve(level, 2, one);
    ASSERT_TRUE(f.found);
    EXPECT_FALSE(f.robust);
    EXPECT_LE(Gap(AngleOf(f.throws[0]), 60.0f), 7.0f);
}

TEST(LevelSolver, AnUnwinnableLevelEndsAndAnUnloadableOneAfterOneTrial)
{
    AngleLevel never{{45.0f}, -1.0f}; // nothing ever hits
    const Solution s = SolveAngles(never, 3);
    EXPECT_FALSE(s.found);
    EXPECT_TRUE(s.outcome.loaded);
    EXPECT_LT(s.trials, 1000) << "a throw that hits nothing new ends the search";

    AngleLevel broken{{45.0f}, 1.0f, false};
    const Solution b = SolveAngles(broken, 3);
    EXPECT_FALSE(b.found);
    EXPECT_FALSE(b.outcome.loaded);
    EXPECT_EQ(b.trials, 1);
}

TEST(LevelSolver, TheSameTrialsGiveTheSameAnswer)
{
    AngleLevel a{{37.3f, 211.0f}, 0.8f}, b{{37.3f, 211.0f}, 0.8f};
    const Solution first = SolveAngles(a, 2), second = SolveAngles(b, 2);
    ASSERT_TRUE(first.found);
    ASSERT_EQ(first.throws.size(), second.throws.size());
    for (size_t i = 0; i < first.throws.size(); ++i)
    {
        EXPECT_EQ(first.throws[i].x, second.throws[i].x);
        EXPECT_EQ(first.throws[i].y, second.throws[i].y);
    }
    EXPECT_EQ(first.trials, second.trials);
}

// ---- the game's levels ----------------------------------------------------------------------------

class GameLevels : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { runner = new solver::LevelRunner(); }
    static void TearDownTestSuite()
    {
        delete runner;
        runner = nullptr;
    }
    static solver::LevelRunner* runner;
};
solver::LevelRunner* GameLevels::runner = nullptr;

TEST_F(GameLevels, ABrokenLevelTextDoesNotLoadAndTellsWhy)
{
    const TrialOutcome o = runner->Play("{\"name\":\"G1_1\",\"throws\":\"many\"}", {{0.0f, 2.0f}});
    EXPECT_FALSE(o.loaded);
    EXPECT_FALSE(o.won);
    EXPECT_NE(runner->LastLog().find("the level was not loaded"), std::string::npos) << runner->LastLog();
}

TEST_F(GameLevels, ThrowsThatMissLoseAndSpendEveryThrow)
{
    // Straight down onto the floor, twice, on a level of three throws.
    const std::string text = levelgen::GenerateLevel(1, 1);
    const TrialOutcome o = runner->Play(text, {{0.0f, -1.0f}, {0.0f, -1.0f}});
    ASSERT_TRUE(o.loaded) << runner->LastLog();
    EXPECT_FALSE(o.won);
    EXPECT_EQ(o.throwsUsed, 2);
    EXPECT_EQ(o.hits, 0);
    EXPECT_EQ(o.targets, 1);
}

} // namespace
