// The game's level files are the generator's output: a hand edit of a file
// or a change of the generator without regenerating shows here (run
// velto-levelgen content/levels from the repository's root).
#include "tools/levelgen/LevelGenerator.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>

namespace
{
std::string ReadLevel(const std::string& name)
{
    std::ifstream in(std::string(VELTO_SOURCE_DIR) + "/content/levels/" + name + ".level", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(LevelFiles, EveryCommittedLevelIsTheGeneratorsOutputAndNamesItself)
{
    std::set<std::string> texts;
    for (int g = 1; g <= levelgen::kGroupCount; ++g)
        for (int l = 1; l <= levelgen::kLevelsPerGroup; ++l)
        {
            const std::string name = levelgen::LevelName(g, l);
            const std::string text = levelgen::GenerateLevel(g, l);
            EXPECT_EQ(ReadLevel(name), text) << name << " differs from the generator's output";
            EXPECT_EQ(text.rfind("{\"name\":\"" + name + "\",", 0), 0u) << name;
            texts.insert(text);
        }
    EXPECT_EQ(texts.size(), size_t(levelgen::kGroupCount * levelgen::kLevelsPerGroup)) << "no two levels alike";
}

TEST(LevelFiles, AnotherSeedMakesOtherLevelsButTheSameTeachingLevels)
{
    // The first level of each group is laid out by hand; the rest follow the seed.
    for (int g = 1; g <= levelgen::kGroupCount; ++g)
    {
        EXPECT_EQ(levelgen::GenerateLevel(g, 1, 1), levelgen::GenerateLevel(g, 1, 2)) << g;
        EXPECT_NE(levelgen::GenerateLevel(g, 2, 1), levelgen::GenerateLevel(g, 2, 2)) << g;
    }
}
} // namespace
