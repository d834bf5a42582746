/*
 * Looks up fonts in the set installed on the machine, by family, bold and italic. FindSystemFont
 * answers an unknown family with an empty record, while MatchSystemFont lets fontconfig choose a
 * substitute. The results depend on the machine, so tests that need a certain font skip themselves
 * without it.
 */
#include "Runtime/ios/SystemFonts.h"

#include <gtest/gtest.h>

namespace
{
TEST(SystemFontsTest, FindsByFamilyAndStyle)
{
    const std::vector<OSFont> fonts = ListSystemFonts();
    if (fonts.empty())
        GTEST_SKIP() << "no fonts installed";
    for (const OSFont& f : fonts)
        EXPECT_FALSE(f.family.empty());
    const OSFont regular = FindSystemFont("DejaVu Sans", false, false);
    if (regular.family.empty())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    EXPECT_FALSE(regular.bold);
    EXPECT_FALSE(regular.italic);
    EXPECT_FALSE(regular.path.empty());
    const OSFont boldItalic = FindSystemFont("DejaVu Sans", true, true);
    EXPECT_TRUE(boldItalic.bold);
    EXPECT_TRUE(boldItalic.italic);
    // The upright and the bold italic style are separate files, so equal paths would mean that the
    // style was ignored.
    EXPECT_NE(boldItalic.path, regular.path);
}

TEST(SystemFontsTest, MissingFamilyGivesTheEmptyRecord)
{
    // Bold is asked for, yet the record says false: a failed search does not copy the request into
    // its result.
    const OSFont none = FindSystemFont("No Such Family Velto", true, false);
    EXPECT_TRUE(none.name.empty());
    EXPECT_TRUE(none.family.empty());
    EXPECT_TRUE(none.path.empty());
    EXPECT_FALSE(none.bold);
    EXPECT_TRUE(FindSystemFont("", false, false).path.empty());
}
} // namespace

namespace
{
TEST(SystemFontsTest, MatchAnswersTheFamilyOrTheSystemsSubstitute)
{
    const OSFont exact = MatchSystemFont("DejaVu Sans", true, false);
    if (exact.family.empty())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    EXPECT_EQ(exact.family, "DejaVu Sans");
    EXPECT_TRUE(exact.bold);
    // A family that is not installed: fontconfig substitutes an installed
    // one, under its own family name.
    const OSFont substitute = MatchSystemFont("No Such Family Velto", false, false);
    EXPECT_FALSE(substitute.family.empty());
    EXPECT_NE(substitute.family, "No Such Family Velto");
    EXPECT_FALSE(substitute.path.empty());
    EXPECT_TRUE(MatchSystemFont("", false, false).family.empty());
}
} // namespace
