// Proves the game's levels winnable: velto-solver [--levels DIR] [--hints
// FILE] [--stand-in] [NAME...]. Each level (all of G1_1..G5_20 when no names
// are given) is played headless in the game as the data builder writes it
// (its level prefab; --stand-in: the level file in a world of code-made
// prefabs) and searched for a throw sequence that wins within its throws; a
// table shows what was found, and the hint file gets the first throw of
// every solved level (lines of other levels are kept). The exit status is 1
// when a level has no solution or does not load.
#include "tools/levelgen/LevelGenerator.h"
#include "tests/support/EngineTestEnvironment.h"
#include "tools/solver/BuiltGameRunner.h"
#include "tools/solver/LevelRunner.h"

#include <cstdio>
#include <cstring>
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
} // namespace

int main(int argc, char** argv)
{
    std::string folder = "content/levels";
    std::string hintPath = "content/hints.txt";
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
        else
            names.push_back(argv[i]);
    }
    if (names.empty())
        for (int g = 1; g <= levelgen::kGroupCount; ++g)
            for (int l = 1; l <= levelgen::kLevelsPerGroup; ++l)
                names.push_back(levelgen::LevelName(g, l));

    // The engine as the test programs start it: the playing world is theirs.
    velto::test::InitializeEngineForTests();
    std::unique_ptr<solver::LevelRunner> standInRunner;
    std::unique_ptr<solver::BuiltGameRunner> builtRunner;
    if (standIn)
        standInRunner = std::make_unique<solver::LevelRunner>();
    else
    {
        builtRunner = std::make_unique<solver::BuiltGameRunner>();
        if (!builtRunner->Started())
        {
            std::fprintf(stderr, "velto-solver: the game did not start:\n%s", builtRunner->LastLog().c_str());
            return 1;
        }
    }
    auto lastLog = [&] { return standIn ? standInRunner->LastLog() : builtRunner->LastLog(); };
    std::map<HintKey, std::string> hints = ReadHints(hintPath);
    int failures = 0;
    std::printf("%-7s %6s %4s %17s %7s %7s %s\n", "level", "throws", "used", "pull", "frames", "trials", "");
    for (const std::string& name : names)
    {
        int group = 0, level = 0;
        std::string text;
        if (!ParseName(name, group, level) || !ReadFile(folder + "/" + name + ".level", text))
        {
            std::printf("%-7s cannot read %s/%s.level\n", name.c_str(), folder.c_str(), name.c_str());
            ++failures;
            continue;
        }
        const int throws = ThrowsOf(text);
        const solver::Solution s = solver::Solve(
            [&](const std::vector<solver::Pull>& sequence) {
                return standIn ? standInRunner->Play(text, sequence) : builtRunner->Play(name, sequence);
            },
            throws);
        if (!s.outcome.loaded)
        {
            std::printf("%-7s does not load:\n%s", name.c_str(), lastLog().c_str());
            ++failures;
            continue;
        }
        if (!s.found)
        {
            std::printf("%-7s %6d %4s %17s %7d %7d NO SOLUTION (best: %d of %d targets)\n", name.c_str(), throws, "-",
                        "-", s.outcome.frames, s.trials, s.outcome.hits, s.outcome.targets);
            ++failures;
            continue;
        }
        char pull[40];
        std::snprintf(pull, sizeof pull, "(%.3f, %.3f)", double(s.throws[0].x), double(s.throws[0].y));
        std::printf("%-7s %6d %4d %17s %7d %7d%s\n", name.c_str(), throws, int(s.throws.size()), pull,
                    s.outcome.frames, s.trials, s.robust ? "" : " (not robust)");
        std::fflush(stdout);
        hints[{group, level}] = solver::HintLine(group, level, s.outcome, s.throws[0]);
    }
    std::ofstream out(hintPath, std::ios::binary);
    for (const auto& [key, line] : hints)
        out << line << "\n";
    if (!out)
    {
        std::fprintf(stderr, "velto-solver: cannot write %s\n", hintPath.c_str());
        return 1;
    }
    std::printf("%d of %d levels solved\n", int(names.size()) - failures, int(names.size()));
    return failures == 0 ? 0 : 1;
}
