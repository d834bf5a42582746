#pragma once
// The solver's results, level by level: the row of the table each level
// gets, the hint of a solved one, and the lines a process of a split run
// writes them as, so that the merged table and hints are those one process
// solving every level gives.
#include <map>
#include <string>
#include <vector>

namespace solver
{
struct LevelResult
{
    std::string name;
    bool solved = false;
    bool robust = false;
    int used = 0;     // throws of the win
    float margin = 0.0f; // the win's share of nearby pulls that still win
    std::string hint; // the hint file's line, when solved
    std::string row;  // the table's line (and the log of a level that does not load)
};

// printf into a string.
std::string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "G<g>_<l>" into its numbers; false for another name.
bool ParseName(const std::string& name, int& group, int& level);

// One result as a line of a results file, and back; false for a line that
// is not one.
std::string ResultLine(const LevelResult& r);
bool ParseResultLine(const std::string& line, LevelResult& r);

// The results files of a split run in that folder, by level name.
std::map<std::string, LevelResult> ReadResults(const std::string& folder);
// The results of those levels in that order; a level without one has failed.
std::vector<LevelResult> Merged(const std::map<std::string, LevelResult>& found,
                                const std::vector<std::string>& names);

// The table's first line, and its last: the solved levels, how many throws
// they took, how many wins have a margin below their group's floor.
std::string Header();
std::string Summary(const std::vector<LevelResult>& results);

// The hints of the solved levels into the hint file, the other levels' kept.
bool WriteHints(const std::string& path, const std::vector<LevelResult>& results);
bool AllSolved(const std::vector<LevelResult>& results);
} // namespace solver
