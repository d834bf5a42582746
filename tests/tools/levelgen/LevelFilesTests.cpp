// The game's level files are the generator's output: a hand edit of a file
// or a change of the generator without regenerating shows here (run
// velto-levelgen content/levels from the repository's root).
#include "tools/levelgen/LevelGenerator.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::string ReadLevel(const std::string& name)
{
    std::ifstream in(std::string(VELTO_SOURCE_DIR) + "/content/levels/" + name + ".level", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A level's layout: every object but the border, by kind, with its place
// and (a piece's) the size of its points' box.
struct Placed
{
    std::string kind;
    float x, y, width, height;
};
using Layout = std::vector<Placed>;

Layout LayoutOf(const std::string& text)
{
    static const std::regex object(R"re(^\{"name":"(\w+)","kind":"(\w+)","position":\[([-0-9.]+),([-0-9.]+))re");
    static const std::regex point(R"re(\{"x":([-0-9.]+),"y":([-0-9.]+),"z")re");
    static const std::set<std::string> border = {"Floor", "Ceiling", "LeftWall", "RightWall"};
    Layout layout;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        std::smatch m;
        if (!std::regex_search(line, m, object) || border.count(m[1]) > 0)
            continue;
        Placed p{m[2], std::stof(m[3]), std::stof(m[4]), 0.0f, 0.0f};
        float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
        for (auto it = std::sregex_iterator(line.begin(), line.end(), point); it != std::sregex_iterator(); ++it)
        {
            left = std::min(left, std::stof((*it)[1]));
            right = std::max(right, std::stof((*it)[1]));
            bottom = std::min(bottom, std::stof((*it)[2]));
            top = std::max(top, std::stof((*it)[2]));
        }
        if (left <= right)
            p.width = right - left, p.height = top - bottom;
        layout.push_back(p);
    }
    return layout;
}

// How far a layout is from being the other's copy: the farthest any object
// of one lies from the nearest object of its kind in the other (places and
// sizes), either way; without such an object, infinitely far.
float LayoutGap(const Layout& a, const Layout& b)
{
    auto oneWay = [](const Layout& from, const Layout& to)
    {
        float worst = 0.0f;
        for (const Placed& p : from)
        {
            float nearest = std::numeric_limits<float>::infinity();
            for (const Placed& q : to)
                if (q.kind == p.kind)
                    nearest = std::min(nearest, std::hypot(std::hypot(p.x - q.x, p.y - q.y),
                                                           std::hypot(p.width - q.width, p.height - q.height)));
            worst = std::max(worst, nearest);
        }
        return worst;
    };
    return std::max(oneWay(a, b), oneWay(b, a));
}

// Two levels whose every object has a counterpart nearer than this are
// near copies: a player sees the same level.
constexpr float kNearCopy = 1.5f;

TEST(LevelFiles, NoTwoLevelsAreNearCopiesOfEachOther)
{
    std::vector<Layout> layouts;
    std::vector<std::string> names;
    for (int g = 1; g <= levelgen::kGroupCount; ++g)
        for (int l = 1; l <= levelgen::kLevelsPerGroup; ++l)
        {
            names.push_back(levelgen::LevelName(g, l));
            layouts.push_back(LayoutOf(ReadLevel(names.back())));
            ASSERT_GE(layouts.back().size(), 3u) << names.back() << ": the marker, a piece and a target at least";
        }
    // The measure sees a copy: a level with one object nudged, or its
    // objects listed in another order, is one.
    Layout nudged = layouts[1];
    nudged[1].x += 0.5f;
    std::reverse(nudged.begin(), nudged.end());
    EXPECT_LT(LayoutGap(layouts[1], nudged), kNearCopy);
    for (size_t i = 0; i < layouts.size(); ++i)
        for (size_t j = i + 1; j < layouts.size(); ++j)
            EXPECT_GE(LayoutGap(layouts[i], layouts[j]), kNearCopy) << names[i] << " and " << names[j] << " look alike";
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
    // The first level of each group is laid out by hand, and group 1's
    // second; the rest follow the seed.
    for (int g = 1; g <= levelgen::kGroupCount; ++g)
    {
        const int seeded = g == 1 ? 3 : 2;
        for (int l = 1; l < seeded; ++l)
            EXPECT_EQ(levelgen::GenerateLevel(g, l, 1), levelgen::GenerateLevel(g, l, 2)) << g << ", " << l;
        EXPECT_NE(levelgen::GenerateLevel(g, seeded, 1), levelgen::GenerateLevel(g, seeded, 2)) << g;
    }
}
TEST(LevelFiles, EveryLevelWearsItsGroupsColoursWhereverItWasDrawn)
{
    // A level drawn for one group may play in another: its pieces and force
    // areas then take the colours of the group it plays in.
    static const std::regex tint(R"re("tint":\{"r":([-0-9.]+),"g":([-0-9.]+),"b":([-0-9.]+))re");
    static const std::regex area(
        R"re("shaded":\{"angle":[-0-9.]+,"size":[-0-9.]+,"r":([-0-9.]+),"g":([-0-9.]+),"b":([-0-9.]+))re");
    for (int g = 1; g <= levelgen::kGroupCount; ++g)
        for (int l = 1; l <= levelgen::kLevelsPerGroup; ++l)
        {
            const std::string name = levelgen::LevelName(g, l), text = ReadLevel(name);
            const levelgen::GroupPalette& palette = levelgen::PaletteOf(g);
            int tints = 0;
            for (std::sregex_iterator m(text.begin(), text.end(), tint), end; m != end; ++m, ++tints)
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(std::stof((*m)[c + 1]), palette.piece[c], 0.001f) << name << "'s pieces";
            EXPECT_GE(tints, 5) << name << ": the border and a piece at least";
            for (std::sregex_iterator m(text.begin(), text.end(), area), end; m != end; ++m)
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(std::stof((*m)[c + 1]), palette.area[c], 0.001f) << name << "'s force areas";
        }
}
} // namespace
