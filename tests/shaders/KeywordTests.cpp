// Keyword registry and keyword strings.
#include "Runtime/shaders/ShaderKeywords.h"
#include "tests/shaders/ShaderTestSupport.h"

using namespace shaders_test;

// Looks built-in names up in both directions. Asking for the index of an unknown name registers
// it, as the fill loop of the last test relies on, so a misspelt name here would get a fresh
// index. Index 127 has no name as long as fewer than 128 keywords are registered.
TEST(Keywords, BuiltinIndicesAreFixed)
{
    EnsureShaderWorld();
    EXPECT_EQ(GetShaderKeywordIndex("SPOT"), 0);
    EXPECT_EQ(GetShaderKeywordIndex("SHADOWS_CUBE"), 8);
    EXPECT_EQ(GetShaderKeywordIndex("FOG_EXP2"), 22);
    EXPECT_EQ(GetShaderKeywordIndex("LOD_FADE_CROSSFADE"), 30);
    EXPECT_STREQ(GetShaderKeywordName(23), "_EMISSION");
    EXPECT_STREQ(GetShaderKeywordName(127), "") << "no name yet";
}

TEST(Keywords, StringsSplitAtSpacesAndComeBackSorted)
{
    EnsureShaderWorld();
    ShaderKeywordSet set;
    ParseShaderKeywordString("  FOG_EXP   _EMISSION ", set);
    // FOG_EXP is keyword 21 and _EMISSION is 23, so the first word is 0x200000 | 0x800000 =
    // 0xA00000. The runs of spaces add no empty keyword.
    EXPECT_EQ(set.words[0], (uint64_t(1) << 21) | (uint64_t(1) << 23));
    EXPECT_EQ(set.words[1], 0u);
    std::string text;
    ShaderKeywordSetToString(set, text);
    EXPECT_EQ(text, "FOG_EXP _EMISSION");
    // The set still holds two bits here, so this shows that parsing replaces the old contents
    // instead of adding to them.
    ParseShaderKeywordString("", set);
    EXPECT_TRUE(set.IsEmpty());
    ParseShaderKeywordString("KW_TEST_NEW\tTAB", set);
    ShaderKeywordSetToString(set, text);
    EXPECT_EQ(text, "KW_TEST_NEW\tTAB") << "only the space separates";
}

TEST(Keywords, CountCoversBothWords)
{
    ShaderKeywordSet set;
    // The first and last bit of each 64-bit word: 127 is bit 63 of the second word.
    for (int i : {0, 63, 64, 127})
        set.Enable(i);
    EXPECT_EQ(ShaderKeywordSetCount(set), 4);
}

// The 129th keyword used to get index 127 and share that keyword's bit; it
// is refused now, with the error listing the registered names.
TEST(Keywords, TheOneHundredTwentyNinthNameIsRefused)
{
    EnsureShaderWorld();
    // Starts at the current count, because earlier tests may have registered names of their own.
    // Each new name raises the count by one.
    for (int i = GetShaderKeywordCount(); i < 128; ++i)
        ASSERT_GE(GetShaderKeywordIndex(("KW_FILL_" + std::to_string(i)).c_str()), 0);
    ASSERT_EQ(GetShaderKeywordCount(), 128);
    velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kPreprocess);
    EXPECT_EQ(GetShaderKeywordIndex("KW_ONE_TOO_MANY"), -1);
    EXPECT_EQ(log.Count("Maximum number (128) of shader keywords exceeded, keyword KW_ONE_TOO_MANY will be ignored."), 1u);
    EXPECT_EQ(log.Count(" SPOT"), 1u);
    EXPECT_EQ(GetShaderKeywordIndex("KW_ONE_TOO_MANY"), -1);
    ASSERT_EQ(log.Entries().size(), 1u) << "logged once";
    EXPECT_EQ(log.Entries()[0].mode, 0x100) << "the refused keyword's own error mode";
    EXPECT_EQ(LogModeToLogType(log.Entries()[0].mode), kLogTypeError);
    ShaderKeywordSet set;
    ParseShaderKeywordString("KW_ONE_TOO_MANY SPOT", set);
    EXPECT_EQ(ShaderKeywordSetCount(set), 1) << "no other keyword's bit";
    EXPECT_EQ(GetShaderKeywordCount(), 128);
    // Leave room for the other tests of this program.
    CleanupShaderKeywords();
    // Puts the built-in names back at the fixed indices that the other tests expect.
    InitializeShaderKeywords();
}
