/*
 * Checks the path helpers with tables of inputs and expected results, from joining, splitting and
 * extensions up to NormalizePath, which also takes off device prefixes and resolves dot
 * components. NormalizePath runs in two modes: with false it keeps a leading slash and leading
 * ".." parts, with true it yields a path that stays below a base folder. The last test feeds
 * random paths through both modes and checks rules that must hold whatever the input, with
 * StaysInsideBase as an independent judge.
 */
#include "core/files/PathNameUtility.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace
{
struct Case
{
    EngineString input;
    EngineString expected;
};

struct Case2
{
    EngineString a;
    EngineString b;
    EngineString expected;
};
} // namespace

TEST(PathNameUtility, JoinAndExtensions)
{
    // One slash ends up at the seam whether neither, one or both sides bring it; an empty side
    // adds none, so "" and "/b" stay "/b".
    const Case2 joins[] = {
        {"a/", "/b", "a/b"}, {"", "/b", "/b"},   {"a", "", "a"},
        {"a", "b", "a/b"},   {"a/", "b", "a/b"}, {"a", "/b", "a/b"},
    };
    for (const Case2& c : joins)
        EXPECT_EQ(JoinPath(c.a, c.b), c.expected) << c.a << " + " << c.b;

    // The extension is what follows the last dot of the last component, so the dot in "dir.d/name"
    // does not count and "name." has an empty one.
    const Case extensions[] = {
        {"archive.tar.gz", "gz"}, {"dir.d/name", ""}, {".profile", "profile"}, {"name.", ""}, {"plain", ""},
    };
    for (const Case& c : extensions)
        EXPECT_EQ(GetFileExtension(c.input), c.expected) << c.input;

    const Case stripped[] = {{"a/b.txt", "a/b"}, {"a.d/b", "a.d/b"}, {"x.tar.gz", "x.tar"}};
    for (const Case& c : stripped)
        EXPECT_EQ(StripFileExtension(c.input), c.expected) << c.input;

    EXPECT_EQ(AddFileExtension("a", "txt"), "a.txt");
    EXPECT_EQ(AddFileExtension("a", ""), "a");
    EXPECT_EQ(GetFileNameFromPath("a/b/c.txt"), "c.txt");
    EXPECT_EQ(GetFileNameFromPath("c.txt"), "c.txt");
}

TEST(PathNameUtility, ParentsAndComponents)
{
    // A trailing slash is not a component of its own ("/a/b/" gives "/a"), and a run of slashes at
    // the cut goes as a whole, down to a single "/" for the root.
    const Case parents[] = {
        {"/a", "/"}, {"a", ""}, {"a//b", "a"}, {"/a/b/", "/a"}, {"/", ""}, {"", ""}, {"//a", "/"},
    };
    for (const Case& c : parents)
        EXPECT_EQ(GetParentDirectory(c.input), c.expected) << c.input;
    EXPECT_EQ(DeleteLastPathComponent("a\\b/c", "/\\"), "a\\b");

    EXPECT_EQ(SplitPathComponents("//a/b//c/", "/"), (std::vector<EngineString>{"a", "b", "c"}));
    EXPECT_TRUE(SplitPathComponents("///", "/").empty());

    const Case leading[] = {{"/a", "a"}, {"//a", "//a"}, {"/", "/"}, {"a", "a"}};
    for (const Case& c : leading)
        EXPECT_EQ(StripLeadingSlash(c.input), c.expected) << c.input;

    EngineString backslashes = "a\\b\\c";
    ConvertBackslashes(backslashes);
    EXPECT_EQ(backslashes, "a/b/c");
}

TEST(PathNameUtility, PrefixesAndSubPaths)
{
    // True accepts the prefix at the start alone, false finds it further in too. Slashes behind it
    // are skipped, and with false a leading slash goes even when the prefix is absent.
    EXPECT_STREQ(SkipPathPrefix("mem://dir/x", "mem:", true), "dir/x");
    EXPECT_STREQ(SkipPathPrefix("x/mem:/dir", "mem:", true), "x/mem:/dir");
    EXPECT_STREQ(SkipPathPrefix("x/mem:/dir", "mem:", false), "dir");
    EXPECT_STREQ(SkipPathPrefix("/dir", "mem:", false), "dir");

    struct SubCase
    {
        const char* path;
        const char* folder;
        bool expected;
    };
    // The match ignores case and must end at a component boundary: "Assets/ResourcesX" fails
    // because "X" follows where a slash or the end is needed, while "Assets/" brings its own
    // slash.
    const SubCase cases[] = {
        {"Assets/Resources/x", "assets/resources", true},
        {"Assets/ResourcesX", "Assets/Resources", false},
        {"Assets/Resources", "Assets/Resources", true},
        {"Assets", "Assets/Resources", false},
        {"anything", "", true},
        {"Assets/Resourcesx", "Assets/", true},
    };
    for (const SubCase& c : cases)
        EXPECT_EQ(IsSubPathOf(c.path, c.folder), c.expected) << c.path << " in " << c.folder;
}

TEST(PathNameUtility, DevicePrefixes)
{
    const Case cases[] = {
        {"//?/UNC/server/share/dir/f", "/dir/f"},
        {"//?/C:/dir/f", "/dir/f"},
        {"//./device/f", "/f"},
        {"//server/share/dir", "/dir"},
        {"C:/dir", "/dir"},
        {"C:\\dir\\f", "/dir/f"},
        {"mem:/x", "/x"},
        {"plain/path", "plain/path"},
        {"//server", ""}, // a server name alone leaves nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(StripDevicePrefix(c.input), c.expected) << c.input;
}

// A drive or scheme ends at the first ":"; later ones are part of the name,
// except in a relative result, which never names a device of its own.
TEST(PathNameUtility, OnlyTheFirstColonEndsAPrefix)
{
    struct ColonCase
    {
        const char* input;
        const char* stripped;
        const char* kept;
        const char* relative;
    };
    const ColonCase cases[] = {
        {"a:b:c", "b:c", "b:c", "c"},
        {"mem:/dir/x:y", "/dir/x:y", "/dir/x:y", "y"},
        {"C:\\dir\\a:b", "/dir/a:b", "/dir/a:b", "b"},
        {"x:mem:/secret", "mem:/secret", "mem:/secret", "secret"},
        {"//?/C:/dir/f:s", "s", "s", "s"}, // the drive cut is not the colon cut
        {"no/colon", "no/colon", "no/colon", "no/colon"},
    };
    for (const ColonCase& c : cases)
    {
        // In the first row the cut at the first ":" leaves "b:c"; relative mode cuts again and
        // leaves "c".
        EXPECT_EQ(StripDevicePrefix(c.input), c.stripped) << c.input;
        EXPECT_EQ(NormalizePath(c.input, false), c.kept) << c.input;
        EXPECT_EQ(NormalizePath(c.input, true), c.relative) << c.input;
    }
}

TEST(PathNameUtility, NormalizeExamples)
{
    const Case keep[] = {
        {"/a/./b/../c", "/a/c"}, {"a/b/", "a/b/"},     {"a//b", "a/b"}, {"../x", "../x"},
        {"../../x", "../../x"},  {"a/..", ""},         {"/", ""},       {"", ""},
        {"C:\\a\\b", "/a/b"},    {"a:b:c/d", "b:c/d"},
    };
    for (const Case& c : keep)
        EXPECT_EQ(NormalizePath(c.input, false), c.expected) << c.input;

    // Any ".." with nothing left to cancel is dropped: in the fourth row two of the four cancel
    // "b" and "a", the other two vanish, and "etc/passwd" remains.
    const Case relative[] = {
        {"/a/b", "a/b"},
        {"../x", "x"},
        {"a/../../x", "x"},
        {"a/b/../../../../etc/passwd", "etc/passwd"},
        {"//server/share/../../x", "x"},
        {"C:/..\\..\\win", "win"},
        {"./a/./", "a/"},
    };
    for (const Case& c : relative)
        EXPECT_EQ(NormalizePath(c.input, true), c.expected) << c.input;
}

namespace
{
// Resolves `relative` below a base folder by the usual rules; false when it
// climbs out of the base.
bool StaysInsideBase(const EngineString& relative)
{
    int depth = 0;
    for (const EngineString& part : SplitPathComponents(relative, "/"))
    {
        if (part == "..")
            --depth;
        else if (part != ".")
            ++depth;
        // The check belongs inside the loop: "../a" ends at depth 0 but went through -1 on the
        // way.
        if (depth < 0)
            return false;
    }
    return true;
}

EngineString RandomPath(std::mt19937& rng)
{
    static const char* const fragments[] = {
        "..", ".", "/", "//", "\\", "a", "bc", "...", "C:", "mem:", "//?/", "UNC/", "//./", "x:y", "~", " ", "d.e",
    };
    const int count = std::uniform_int_distribution<int>(0, 12)(rng);
    EngineString path;
    for (int i = 0; i < count; ++i)
    {
        // The distribution includes its upper bound, hence the -1. Fragments join without a
        // separator, so "." and "." can fuse into "..".
        path += fragments[std::uniform_int_distribution<size_t>(0, std::size(fragments) - 1)(rng)];
        if (std::uniform_int_distribution<int>(0, 2)(rng) == 0)
            path += '/';
    }
    return path;
}
} // namespace

TEST(PathNameUtility, NormalizeNeverEscapesAndIsStable)
{
    std::mt19937 rng(20240611);
    for (int i = 0; i < 20000; ++i)
    {
        const EngineString input = RandomPath(rng);
        const EngineString relative = NormalizePath(input, true);
        ASSERT_TRUE(relative.empty() || relative[0] != '/') << input << " -> " << relative;
        ASSERT_TRUE(StaysInsideBase(relative)) << input << " -> " << relative;
        for (const EngineString& part : SplitPathComponents(relative, "/"))
            ASSERT_NE(part, "..") << input << " -> " << relative;
        ASSERT_EQ(relative.find(':'), EngineString::npos) << input << " -> " << relative;
        ASSERT_EQ(NormalizePath(relative, true), relative) << input;

        const EngineString kept = NormalizePath(input, false);
        // A kept ":" ends a prefix when the result is normalised again.
        if (kept.find(':') == EngineString::npos)
        {
            // For example "a:b:c" gives "b:c", and a second pass would take "b:" for a prefix and
            // leave "c".
            ASSERT_EQ(NormalizePath(kept, false), kept) << input << " -> " << kept;
        }
        // Runs of slashes collapse in this mode too. A leading "//" left in the result would be
        // read as the start of a server name by the next pass.
        ASSERT_EQ(kept.find("//"), EngineString::npos) << input << " -> " << kept;
    }
}
