// The results of a split solve: each level's result survives its line in a
// results file, and the merge gives the table and hints of one process
// solving every level in order, with a level whose process died failed.
#include "tools/solver/SolveResults.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using solver::LevelResult;

// Builds a result whose fields follow from its arguments, so a test can compare them later. An
// unsolved result keeps margin 0 and an empty hint.
LevelResult Result(const std::string& name, bool solved, bool robust, int used, const std::string& row)
{
    LevelResult r;
    r.name = name;
    r.solved = solved;
    r.robust = robust;
    r.used = used;
    // The margin differs with the throws used: 1 throw gives 0.25 and 2 throws give 0.375.
    r.margin = solved ? 0.125f * float(used + 1) : 0.0f;
    r.row = row;
    // The hint takes its group from the one character after the G and its level from the fourth
    // character on, so "G1_10" gives "hint:1:10:...". Names passed here need a group of a single
    // digit.
    if (solved)
        r.hint = "hint:" + name.substr(1, 1) + ":" + name.substr(3) + ":-3:-7.1:0:0.34:0.94:0";
    return r;
}

class SolveResults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder. Removing the folder first clears what an earlier process with the same id may
        // have left.
        m_Folder = std::filesystem::temp_directory_path() / ("velto-solve-results-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_Folder);
        std::filesystem::create_directories(m_Folder / "results");
    }
    void TearDown() override { std::filesystem::remove_all(m_Folder); }

    void Write(const std::string& file, const std::string& text)
    {
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before the tested code reads it. Binary mode keeps each newline as written.
        std::ofstream(m_Folder / file, std::ios::binary) << text;
    }
    std::string Read(const std::string& file)
    {
        std::ifstream in(m_Folder / file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path m_Folder;
};

TEST_F(SolveResults, AResultIsOneLineAndReadsBackWhole)
{
    const LevelResult cases[] = {
        Result("G1_1", true, true, 1, "G1_1         3    1    (0.342, 0.940)      72      25\n"),
        Result("G2_7", true, false, 2, "G2_7         2    2    (0.342, 0.940)     300     400 (not robust)\n"),
        // A level that does not load carries the loader's log: lines, tabs,
        // backslashes and an escape's look-alike.
        Result("G3_4", false, false, 0, "G3_4    does not load:\n\tline \\n one\\\nline two\\t\n"),
    };
    for (const LevelResult& r : cases)
    {
        const std::string line = solver::ResultLine(r);
        // The first newline must also be the last character, so the newlines inside a row, three
        // of them for G3_4, have to be escaped in the line.
        ASSERT_EQ(line.find('\n'), line.size() - 1) << r.name << ": one line, ended";
        LevelResult back;
        ASSERT_TRUE(solver::ParseResultLine(line.substr(0, line.size() - 1), back)) << line;
        EXPECT_EQ(back.name, r.name);
        EXPECT_EQ(back.solved, r.solved) << r.name;
        EXPECT_EQ(back.robust, r.robust) << r.name;
        EXPECT_EQ(back.used, r.used) << r.name;
        EXPECT_FLOAT_EQ(back.margin, r.margin) << r.name;
        EXPECT_EQ(back.hint, r.hint) << r.name;
        EXPECT_EQ(back.row, r.row) << r.name;
    }
    // A line cut short (its process died while writing) is no result.
    const std::string whole = solver::ResultLine(cases[0]);
    LevelResult cut;
    // The last case is the hardest: it loses only the newline and the three characters before it,
    // so the parser has to notice a cut near the very end.
    for (const std::string& line :
         {std::string(), std::string("G1_1\t1\t1\t1"), whole.substr(0, 8), whole.substr(0, whole.size() - 4)})
        EXPECT_FALSE(solver::ParseResultLine(line, cut)) << line;
}

TEST_F(SolveResults, TheMergeFollowsTheLevelOrderAndAMissingLevelFails)
{
    // Two processes, each with every other level, one of them dead before
    // its last level.
    const LevelResult one = Result("G1_1", true, true, 1, "G1_1 row\n"), two = Result("G1_2", true, false, 2, "G1_2 row\n"),
                      three = Result("G1_10", false, false, 0, "G1_10 NO SOLUTION\n");
    // The parts hold levels 1 and 10, and 2 and 11. Neither reading the files in turn nor sorting
    // the names as text ("G1_10" comes before "G1_2") gives the expected order; it has to come
    // from the names passed to the merge.
    Write("results/part0.txt", solver::ResultLine(one) + solver::ResultLine(three));
    Write("results/part1.txt", solver::ResultLine(two) + "G1_11\t1\t1");
    const std::vector<std::string> names = {"G1_1", "G1_2", "G1_10", "G1_11"};
    const std::vector<LevelResult> merged = solver::Merged(solver::ReadResults((m_Folder / "results").string()), names);
    ASSERT_EQ(merged.size(), names.size());
    std::string table;
    for (size_t i = 0; i < merged.size(); ++i)
    {
        EXPECT_EQ(merged[i].name, names[i]);
        table += merged[i].row;
    }
    // The last row stands in neither file: the merge makes it for G1_11, whose line was cut after
    // three fields.
    EXPECT_EQ(table, "G1_1 row\nG1_2 row\nG1_10 NO SOLUTION\nG1_11   NO RESULT (its solver process ended early)\n");
    EXPECT_FALSE(merged[3].solved);
    EXPECT_FALSE(solver::AllSolved(merged));
    EXPECT_EQ(solver::Summary(merged),
              "won with 1 throw: 1, 2 throws: 1; margin below its group's floor: 1\n2 of 4 levels solved\n");
    // The second result is solved but not robust, and that does not count against it here.
    EXPECT_TRUE(solver::AllSolved({one, two}));
}

TEST_F(SolveResults, HintsOfSolvedLevelsReplaceTheirsAndKeepTheOthers)
{
    const std::string hints = (m_Folder / "hints.txt").string();
    // Level 2 stands before level 1 on purpose, so the check below also shows that the lines are
    // sorted.
    Write("hints.txt", "hint:1:2:old\nhint:1:1:old\nhint:5:20:kept\n");
    const LevelResult solved = Result("G1_1", true, true, 1, "row\n"), failed = Result("G1_2", false, false, 0, "row\n");
    ASSERT_TRUE(solver::WriteHints(hints, {solved, failed}));
    EXPECT_EQ(Read("hints.txt"), solved.hint + "\nhint:1:2:old\nhint:5:20:kept\n")
        << "a failed level keeps its old line; the lines are in level order";
    // SetUp does not create the folder "missing", so the file cannot be opened for writing and the
    // call has to report it.
    EXPECT_FALSE(solver::WriteHints((m_Folder / "missing/hints.txt").string(), {solved}));
}
} // namespace
