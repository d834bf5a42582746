/*
 * Checks the string helpers by feeding them small tables of inputs and comparing each result with
 * a literal, with the input usually added to the failure message. The helpers at the top bridge
 * signatures: one turns engine strings into standard ones, one supplies a va_list, one reduces a
 * comparison result to its sign. Apart from the copy buffer, which keeps its text between calls,
 * the tests share no state.
 */
#include "core/utility/StringUtility.h"
#include "core/utility/SystemCopyBuffer.h"
#include "core/utility/VersionString.h"

#include <climits>
#include <cstdarg>
#include <gtest/gtest.h>
#include <string>

namespace
{
// Copies each piece through c_str(), so the result compares directly with a vector of std::string;
// a piece with an embedded null would be cut there.
std::vector<std::string> Split(std::string_view text, char delimiter, int limit)
{
    std::vector<EngineString> pieces;
    SplitString(text, delimiter, pieces, limit);
    std::vector<std::string> result;
    for (const auto& p : pieces)
        result.emplace_back(p.c_str());
    return result;
}

int FormatToBuffer(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The result is held in n because va_end has to run before the function returns.
    const int n = VFormatToBuffer(buffer, size, format, args);
    va_end(args);
    return n;
}

// The tables fix only the order of two strings, so any positive difference becomes 1 and any
// negative one -1: 'a' - 'A' is 32 and counts as 1.
int Sign(int v)
{
    return (v > 0) - (v < 0);
}
} // namespace

TEST(StringFormatting, FormatsAndCutsLongOutput)
{
    EXPECT_EQ(FormatString("%s has %d components (%.2f)", "Cube", 3, 1.5), "Cube has 3 components (1.50)");
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would pass a wider type.
    EXPECT_EQ(FormatInt(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(FormatString("%s", ""), "");

    const std::string big(12000, 'a');
    const EngineString cut = FormatString("%s", big.c_str());
    // Together with the 10239-character case below, this pins the limit from both sides: 12000
    // characters are cut to 10239, and exactly 10239 pass whole.
    EXPECT_EQ(cut.size(), 10239u);
    EXPECT_EQ(std::string_view(cut), std::string_view(big).substr(0, 10239));
    EXPECT_EQ(FormatString("%s", std::string(10239, 'b').c_str()).size(), 10239u);

    // An encoding error (a wide character the C locale cannot write) gives an
    // empty string rather than whatever the buffer held.
    EXPECT_EQ(FormatString("%ls", L"\u00e9"), "");

    char small[8];
    // The return value is the full length, 10, although only 7 characters and the terminator fit;
    // a result not below the buffer size therefore signals a cut.
    EXPECT_EQ(FormatToBuffer(small, sizeof(small), "%s", "abcdefghij"), 10);
    EXPECT_STREQ(small, "abcdefg");
}

TEST(StringNumbers, AtoLAndParseSimpleFloat)
{
    EXPECT_EQ(AtoL("  -9000000000x"), -9000000000LL);
    EXPECT_EQ(AtoL("abc"), 0);
    // Twenty nines exceed 64 bits, and the result stays at the maximum instead of wrapping.
    EXPECT_EQ(AtoL("99999999999999999999"), LLONG_MAX);
    EXPECT_EQ(AtoL(nullptr), 0);

    struct Case
    {
        const char* text;
        float value;
        size_t used;
    };
    // Parsing stops at the first character that does not fit: "1e5" gives 1 with one character
    // used, since exponents are not read. Unlike AtoL, leading spaces are not skipped, while a
    // lone "-" still counts as one used character.
    const Case cases[] = {
        {"-1.25abc", -1.25f, 5}, {"3.", 3.0f, 2}, {"+42", 42.0f, 3}, {".5", 0.5f, 2},      {"1e5", 1.0f, 1},
        {" 1", 0.0f, 0},         {"", 0.0f, 0},   {"-", 0.0f, 1},    {"0.001", 0.001f, 5}, {"123456", 123456.0f, 6},
    };
    for (const Case& c : cases)
    {
        // No case expects 999, so a parse that leaves the count unwritten fails even where 0 is
        // expected.
        size_t used = 999;
        EXPECT_FLOAT_EQ(ParseSimpleFloat(c.text, &used), c.value) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
    EXPECT_FLOAT_EQ(ParseSimpleFloat("2.5"), 2.5f);
}

TEST(StringCompare, PrefixAndComparisons)
{
    EXPECT_TRUE(StartsWithPrefix("archive:/CAB-1", "archive:/"));
    EXPECT_TRUE(StartsWithPrefix("mem:", ""));
    EXPECT_FALSE(StartsWithPrefix("mem", "mem:"));
    EXPECT_FALSE(StartsWithPrefix("Mem:/x", "mem:"));

    struct Case
    {
        const char* a;
        const char* b;
        int bytewise;
        int insensitive;
    };
    // "[" (0x5B) lies between the upper and lower case letters, so sorting it before "a" requires
    // folding to lower case; folding to upper would compare it with 0x41 and flip the sign. The
    // last row shows that bytes above 0x7F are not folded.
    const Case cases[] = {
        {"Data", "DATA", 1, 0}, {"a", "B", 1, -1},   {"abc", "abc", 0, 0},
        {"ab", "abc", -1, -1},  {"abc", "ab", 1, 1}, {"", "", 0, 0},
        {"\xE9", "e", 1, 1},    {"[", "a", -1, -1},  {"\xC9", "\xE9", -1, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Sign(CompareBytewise(c.a, c.b)), c.bytewise) << c.a << " / " << c.b;
        EXPECT_EQ(Sign(CompareCaseInsensitive(c.a, c.b)), c.insensitive) << c.a << " / " << c.b;
    }
    EXPECT_EQ(CompareBytewise("a", "c"), 'a' - 'c');
    EXPECT_EQ(CompareBytewise("\xFF", "a"), 0xFF - 'a'); // bytes compare unsigned
}

TEST(StringBuild, ConcatenateJoinTrimAndCase)
{
    EXPECT_EQ(ConcatenateCStrings("Assets/", "level1"), "Assets/level1");
    EXPECT_EQ(ConcatenateStringCString(EngineString("a"), "b"), "ab");
    EXPECT_EQ(ConcatenateCStrings(nullptr, "b"), "b");

    struct JoinCase
    {
        const char* a;
        const char* c;
        const char* expected;
    };
    // The separator appears only when both sides have text, so an empty side leaves no stray "/".
    const JoinCase joins[] = {
        {"Data", "level0", "Data/level0"}, {"", "level0", "level0"}, {"Data", "", "Data"}, {"", "", ""}};
    for (const JoinCase& j : joins)
        EXPECT_EQ(JoinWithSeparator(j.a, "/", j.c), j.expected);

    struct TrimCase
    {
        const char* text;
        const char* set;
        const char* expected;
    };
    const TrimCase trims[] = {{"  x  ", " ", "x"},    {"    ", " ", ""}, {" \tx y\n", " \t\n", "x y"},
                              {"  x  ", "", "  x  "}, {"", " ", ""},     {"xx", "y", "xx"}};
    for (const TrimCase& t : trims)
        EXPECT_EQ(TrimCharacters(t.text, t.set), t.expected) << '"' << t.text << '"';

    EXPECT_EQ(ToLower("Level.PNG \xC9"), "level.png \xC9");
    EXPECT_EQ(ToUpper("shader_Name-1 \xE9"), "SHADER_NAME-1 \xE9");
}

TEST(StringSplit, PiecesAndLimits)
{
    typedef std::vector<std::string> V;
    struct Case
    {
        const char* text;
        int limit;
        V expected;
    };
    // Empty pieces are dropped, and a limit of 0 or less means no limit. At the limit the last
    // piece takes the rest unsplit: ",,a,,b,c" with 2 skips the leading commas, takes "a", passes
    // one comma and keeps ",b,c".
    const Case cases[] = {
        {"a,,b,", 0, {"a", "b"}},
        {",a,b", -1, {"a", "b"}},
        {"a,b,c", 2, {"a", "b,c"}},
        {"a,b,c", 3, {"a", "b", "c"}},
        {"a,b,c", 9, {"a", "b", "c"}},
        {",,a,,b,c", 2, {"a", ",b,c"}},
        {"a,", 2, {"a"}},
        {"a,b,c", 1, {"a,b,c"}},
        {"", 1, {}},
        {"", 0, {}},
        {",,,", 0, {}},
        {"abc", 0, {"abc"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.text, ',', c.limit), c.expected) << '"' << c.text << "\" limit " << c.limit;

    // Starts with one element to show that SplitString appends to the vector and does not clear
    // it.
    std::vector<EngineString> appended(1, EngineString("kept"));
    SplitString("x y", ' ', appended);
    ASSERT_EQ(appended.size(), 3u);
    EXPECT_EQ(appended[0], "kept");
}

TEST(VersionString, PacksOneDigitPerNibble)
{
    struct Case
    {
        const char* text;
        uint32_t expected;
    };
    // From the top: two digits of major version, one each of minor and patch, one for the letter,
    // three for the number. "5.2.3p1" gives 05, 2, 3, A, 001. Without a letter the nibble is 8, as
    // for "f"; an unknown letter gives 0.
    const Case cases[] = {
        {"5.2.3p1", 0x0523A001u}, {"5.2", 0x05208000u},        {"5", 0x05008000u},        {"5.", 0x05008000u},
        {"5.2.", 0x05208000u},    {"5.2.3", 0x05238000u},      {"5.2.3f12", 0x05238012u}, {"5.2.3b123", 0x05236123u},
        {"5.2.3a4", 0x05234004u}, {"5.2.3A4", 0x05234004u},    {"5.2.3d7", 0x05232007u},  {"5.2.3r2", 0x05238002u},
        {"5.2.3x9", 0x05230009u}, {"5.2.3p9999", 0x0523A999u}, {"10.1.0f1", 0x10108001u}, {"", 0x00008000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseVersionString(c.text), c.expected) << c.text;
    // Packed values order as plain integers: the patch digit outranks the letter (0x0523A001 <
    // 0x05248001), and "b" (6) sorts below "f" (8).
    EXPECT_LT(ParseVersionString("5.2.3p1"), ParseVersionString("5.2.4f1"));
    EXPECT_LT(ParseVersionString("5.3.0b2"), ParseVersionString("5.3.0f1"));
}

TEST(SystemCopyBuffer, StartsEmptyAndKeepsTheLastText)
{
    // Holds only if nothing earlier in the process has set the buffer.
    EXPECT_EQ(GetSystemCopyBuffer(), "");
    SetSystemCopyBuffer("copied text");
    EXPECT_EQ(GetSystemCopyBuffer(), "copied text");
    // Also leaves the buffer empty, as the first check needs if the test repeats in one process.
    SetSystemCopyBuffer("");
    EXPECT_EQ(GetSystemCopyBuffer(), "");
}
