// Rich-text markup: the records ParseMarkup lists and when it drops them all.
#include "Runtime/text/TextMarkup.h"

#include <gtest/gtest.h>
#include <string>

using namespace TextRenderingPrivate;

namespace
{
// The step through unsigned char keeps a byte such as 0xE9 at 0x00E9 where char is signed, instead
// of extending it to 0xFFE9.
std::u16string U16(const char* ascii)
{
    std::u16string s;
    for (const char* c = ascii; *c; ++c)
        s.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
    return s;
}

bool Parse(const std::u16string& text, FormatChanges& list)
{
    return ParseMarkup(reinterpret_cast<const uint16_t*>(text.data()), static_cast<int32_t>(text.size()), list);
}

// The part of a record that ExpectRecords compares. flags holds a bit for the kind of tag, joined
// with 0x8000 on a closing record.
struct Expected
{
    int32_t position;
    int32_t skipCount;
    int32_t flags;
};

void ExpectRecords(const char* text, std::initializer_list<Expected> expected)
{
    SCOPED_TRACE(text);
    FormatChanges list;
    EXPECT_TRUE(Parse(U16(text), list));
    // A wrong count returns from this helper only: the loop below can't index past the list, and
    // the calling test goes on with its next text.
    ASSERT_EQ(list.size(), expected.size());
    size_t k = 0;
    for (const Expected& e : expected)
    {
        EXPECT_EQ(list[k].position, e.position) << "record " << k;
        EXPECT_EQ(list[k].skipCount, e.skipCount) << "record " << k;
        EXPECT_EQ(list[k].flags, e.flags) << "record " << k;
        EXPECT_EQ(list[k].reserved, 0);
        ++k;
    }
}
} // namespace

TEST(TextMarkup, BalancedTagsGiveOneRecordPerTagWithPositionSkipAndKind)
{
    // The opening tag covers indices 0 to 2 and the word 3 to 6, so the closing tag sits at 7 and
    // skips 4. Positions count the tags' own characters, not just the visible ones.
    ExpectRecords("<b>bold</b>", {{0, 3, 0x1}, {7, 4, 0x8001}});
    ExpectRecords("<B>x</B>", {{0, 3, 0x1}, {4, 4, 0x8001}});
    ExpectRecords("a<i>b</i>", {{1, 3, 0x2}, {5, 4, 0x8002}});
    ExpectRecords("<color=red>r</color>", {{0, 11, 0x4}, {12, 8, 0x8004}});
    ExpectRecords("<size=20>s</size>", {{0, 9, 0x8}, {10, 7, 0x8008}});
    ExpectRecords("<material=2>m</material>", {{0, 12, 0x10}, {13, 11, 0x8010}});
    // Records follow text order, so the inner tag closes first: x is at 6, the italic tag closes
    // at 7 and the bold one at 7 + 4 = 11.
    ExpectRecords("<b><i>x</i></b>", {{0, 3, 0x1}, {3, 3, 0x2}, {7, 4, 0x8002}, {11, 4, 0x8001}});
    ExpectRecords("plain text", {});
}

TEST(TextMarkup, ColourSizeAndMaterialValues)
{
    struct Case
    {
        const char* text;
        uint32_t color;
    } colours[] = {
        {"<color=#ff0000>x</color>", 0xFF0000FFu}, // bytes ff 00 00 ff read as a little-endian word
        {"<color=red>x</color>", 0xFF0000FFu},
        {"<color=RED>x</color>", 0xFF0000FFu},
        {"<color=nonsense>x</color>", 0xFFFFFFFFu},
        {"<color='#00ff00'>x</color>", 0xFF00FF00u},
        {"<color=\"blue\">x</color>", 0xFFFF0000u},
        {"<color=''>x</color>", 0xFFFFFFFFu}, // only two quotes: not unquoted, no colour
    };
    // Each case parses into a fresh list and checks record 0, the opening one. Green, for example,
    // has the bytes 00 ff 00 ff, which read as the word 0xFF00FF00.
    for (const Case& c : colours)
    {
        SCOPED_TRACE(c.text);
        FormatChanges list;
        ASSERT_TRUE(Parse(U16(c.text), list));
        ASSERT_EQ(list.size(), 2u);
        const Color32 got = Color32::FromWord(list[0].color);
        const Color32 want = Color32::FromWord(c.color);
        // The channels are cast to int so that a failure prints them as numbers.
        EXPECT_TRUE(got == want) << int(got.r) << " " << int(got.g) << " " << int(got.b) << " " << int(got.a);
    }

    FormatChanges list;
    ASSERT_TRUE(Parse(U16("<size=20>a</size><size=big>b</size><material=3>c</material>"), list));
    // Three pairs in a row put the opening records at the even indices and the closing ones at the
    // odd.
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0].size, 20);
    // "big" is no number and gives 0, yet the tag still counts and must be closed.
    EXPECT_EQ(list[2].size, 0);
    EXPECT_EQ(list[4].material, 3);
    EXPECT_EQ(list[1].size, 0) << "closing records carry the defaults";
    EXPECT_EQ(list[1].color, 0xFFFFFFFFu);
}

TEST(TextMarkup, QuadOpensAndClosesAtItsPositionWithItsAttributes)
{
    FormatChanges list;
    const char* text = "a<quad material=1 size=20 x=0.1 y=0.2 width=0.5 height=0.25>b";
    ASSERT_TRUE(Parse(U16(text), list));
    ASSERT_EQ(list.size(), 2u);
    const FormatChange& open = list[0];
    EXPECT_EQ(open.position, 1);
    // The skip runs from the opening bracket through the closing one, which is the whole text less
    // the a before it and the b after it.
    EXPECT_EQ(open.skipCount, static_cast<int32_t>(std::string(text).size()) - 2);
    // The size and material attributes set the same bits as the tags of those names, here 0x20 +
    // 0x8 + 0x10 = 0x38. The x, y, width and height values set none.
    EXPECT_EQ(open.flags, 0x20 | 0x8 | 0x10);
    EXPECT_EQ(open.material, 1);
    EXPECT_EQ(open.size, 20);
    EXPECT_FLOAT_EQ(open.uvX, 0.1f);
    EXPECT_FLOAT_EQ(open.uvY, 0.2f);
    EXPECT_FLOAT_EQ(open.uvWidth, 0.5f);
    EXPECT_FLOAT_EQ(open.uvHeight, 0.25f);
    const FormatChange& close = list[1];
    EXPECT_EQ(close.position, 1);
    // The opening record has already skipped the whole tag, so its closing partner shares the
    // position and must skip nothing more.
    EXPECT_EQ(close.skipCount, 0);
    EXPECT_EQ(close.flags, 0x20 | 0x8 | 0x10 | 0x8000);

    list.clear();
    ASSERT_TRUE(Parse(U16("<quad color=#0000ff x=bad>"), list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].flags, 0x20 | 0x4);
    EXPECT_EQ(list[0].color, Color32(0, 0, 255, 255).GetWord());
    EXPECT_FLOAT_EQ(list[0].uvX, 0.0f) << "a value that does not convert leaves the default";
}

TEST(TextMarkup, UnbalancedMarkupDropsEveryRecord)
{
    // One bad tag costs the good ones too: the seventh text has a complete bold pair, and its
    // records go as well. In the last text the quad has already closed itself, which leaves the
    // closing tag without a partner.
    const char* texts[] = {
        "<b>bold</i>",
        "<b>never closed",
        "closing only</b>",
        "<color=red>x</b></color>",
        "<x>attribute as tag</x>",
        "<x=1>y",
        "<b>ok</b><i>not closed",
        "<quad></quad>",
    };
    for (const char* t : texts)
    {
        SCOPED_TRACE(t);
        FormatChanges list;
        EXPECT_FALSE(Parse(U16(t), list));
        EXPECT_TRUE(list.empty());
    }
}

TEST(TextMarkup, StrayOrUnknownAngleBracketsArePlainText)
{
    // Unlike unbalanced markup, these texts parse successfully and just yield no records. Even a
    // known name is plain text when the tag is cut off or, as in "<b =1>", malformed.
    const char* texts[] = {"a < b", "<br>", "<bold>", "x<", "<", "</", "<b", "</b", "<b =1>", "<quad", "<color"};
    for (const char* t : texts)
    {
        SCOPED_TRACE(t);
        FormatChanges list;
        EXPECT_TRUE(Parse(U16(t), list));
        EXPECT_TRUE(list.empty());
    }
}

TEST(TextMarkup, TagCutOffByTheEndOfTheTextNeverReachesPastIt)
{
    // A quad balances by itself, so its cut-off tag survives; its skip must
    // stay inside the text for the layout that walks it.
    const std::u16string text = U16("ab<quad x=1");
    FormatChanges list;
    ASSERT_TRUE(Parse(text, list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].position, 2);
    // The cut-off tag is 9 characters long and starts at 2, so its end is 11, exactly the length
    // of the text.
    EXPECT_EQ(list[0].position + list[0].skipCount, static_cast<int32_t>(text.size()));
    EXPECT_FLOAT_EQ(list[0].uvX, 1.0f);
}

TEST(TextMarkup, CharactersAboveFFCompareByTheirLowByte)
{
    // U+0162 has the low byte 'b' (0x62): it names the bold tag. U+4E00 in a
    // value narrows to 0x00 and ends nothing early.
    std::u16string text = u"<\u0162>x</b>";
    FormatChanges list;
    ASSERT_TRUE(Parse(text, list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].flags, 0x1);

    text = u"<\u4E62>x</b>"; // low byte 'b' too
    list.clear();
    EXPECT_TRUE(Parse(text, list));
    EXPECT_EQ(list.size(), 2u);

    text = u"<size=1\u4E00>x</size>";
    list.clear();
    ASSERT_TRUE(Parse(text, list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].size, 1) << "the value stops converting at the narrowed character";
    // The narrowed character still counts towards the skip: 7 units up to the digit, then that
    // character and the bracket make 9.
    EXPECT_EQ(list[0].skipCount, 9);
}

TEST(TextMarkup, FormatStackPushesOnOpeningAndPopsOnClosing)
{
    // The base state carries style 2 and size 14, values that the checks below can tell apart from
    // what the tags set.
    FormatStack stack(MakeBaseFormatState(2, Color32(1, 2, 3, 4), 14));
    FormatChanges list;
    ASSERT_TRUE(Parse(U16("<b><color=#ff0000><size=30><material=5>x</material></size></color></b>"), list));
    ASSERT_EQ(list.size(), 8u);
    // Records 0 to 3 are the opening ones. Each pushes an entry that keeps what the earlier tags
    // set, so the top ends up with all four changes, and the depth is the base plus 4.
    for (int k = 0; k < 4; ++k)
        stack.Apply(list[k]);
    EXPECT_EQ(stack.Depth(), 5u);
    // Bold adds its bit to the base style instead of replacing it: 2 | 1 = 3.
    EXPECT_EQ(stack.Top().style, 3);
    EXPECT_EQ(stack.Top().color, Color32(255, 0, 0, 255).GetWord());
    EXPECT_EQ(stack.Top().size, 30);
    EXPECT_EQ(stack.Top().material, 5);
    EXPECT_FLOAT_EQ(stack.Top().extra[2], 1.0f);
    // The four closing records pop one entry each, taking the depth from 5 back to 1 and
    // uncovering the base style and size.
    for (int k = 4; k < 8; ++k)
        stack.Apply(list[k]);
    EXPECT_EQ(stack.Depth(), 1u);
    EXPECT_EQ(stack.Top().style, 2);
    EXPECT_EQ(stack.Top().size, 14);
    // The base entry is never popped.
    stack.Apply(list[7]);
    EXPECT_EQ(stack.Depth(), 1u);
}
