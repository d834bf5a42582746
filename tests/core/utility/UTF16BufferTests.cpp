/*
 * Checks the conversion from UTF-8 to UTF-16 and the buffer class that holds such text. The
 * conversion is tested on raw bytes, valid and malformed, and the buffer on who owns its
 * characters: text it converts or copies is its own, while borrowed text stays with the caller. An
 * empty buffer has a null pointer, length 0 and owns nothing, however it came to be empty.
 */
#include "core/utility/UTF16Buffer.h"
#include "core/utility/UTF8Conversion.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// Works for an empty buffer too: adding 0 to a null pointer is valid in C++ and gives an empty
// range.
std::vector<uint16_t> Units(const UTF16Buffer& b)
{
    return std::vector<uint16_t>(b.GetCharacters(), b.GetCharacters() + b.GetLength());
}
} // namespace

TEST(UTF8Conversion, ValidAndInvalidInput)
{
    typedef std::vector<uint16_t> U;
    struct Case
    {
        const char* bytes;
        bool valid;
        U units;
    };
    // Code points above U+FFFF become two units. F0 9F 98 80 is U+1F600; less 0x10000 that is
    // 0xF600, whose upper ten bits (0x3D) give 0xD83D and lower ten (0x200) give 0xDE00.
    const Case cases[] = {
        {"Abc", true, {'A', 'b', 'c'}},
        {"\xC3\xA9", true, {0x00E9}},
        {"\xE2\x82\xAC", true, {0x20AC}},
        {"\xF0\x9F\x98\x80", true, {0xD83D, 0xDE00}},
        {"\xF4\x8F\xBF\xBF", true, {0xDBFF, 0xDFFF}},
        {"\x80", false, {}},             // stray continuation byte
        {"a\xC3", false, {}},            // truncated sequence
        {"\xE2\x82", false, {}},         // truncated sequence
        {"\xC0\xAF", false, {}},         // overlong "/"
        {"\xE0\x80\xAF", false, {}},     // overlong "/"
        {"\xED\xA0\x80", false, {}},     // encoded surrogate
        {"\xF4\x90\x80\x80", false, {}}, // above U+10FFFF
        {"\xC3\x28", false, {}},         // bad continuation
        {"\xFF", false, {}},
    };
    for (const Case& c : cases)
    {
        const size_t n = std::strlen(c.bytes);
        // One unit per input byte is enough, since one to three bytes make one unit and four make
        // two.
        std::vector<uint16_t> out(n + 1, 0xEEEE);
        // A failed conversion must still overwrite this with 0, which the check on written below
        // relies on.
        size_t written = 12345;
        EXPECT_EQ(ConvertUTF8toUTF16(c.bytes, n, out.data(), &written), c.valid) << c.bytes;
        EXPECT_EQ(written, c.units.size()) << c.bytes;
        if (c.valid)
        {
            EXPECT_EQ(U(out.begin(), out.begin() + static_cast<long>(written)), c.units) << c.bytes;
        }
    }
}

TEST(UTF16Buffer, ConvertsOwnsAndCopies)
{
    UTF16Buffer empty;
    EXPECT_EQ(empty.GetCharacters(), nullptr);
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_FALSE(empty.OwnsCharacters());

    // Malformed text ends up like empty or null text, with no partial result kept.
    for (const char* nothing : {"", "\xC3", static_cast<const char*>(nullptr)})
    {
        UTF16Buffer b(nothing);
        EXPECT_EQ(b.GetLength(), 0);
        EXPECT_EQ(b.GetCharacters(), nullptr);
        EXPECT_FALSE(b.OwnsCharacters());
    }

    UTF16Buffer text("h\xC3\xA9llo \xF0\x9F\x98\x80");
    const std::vector<uint16_t> expected = {'h', 0xE9, 'l', 'l', 'o', ' ', 0xD83D, 0xDE00};
    EXPECT_EQ(Units(text), expected);
    EXPECT_TRUE(text.OwnsCharacters());

    UTF16Buffer copy(text);
    // Distinct pointers show a deep copy, so each buffer can free its own characters.
    EXPECT_NE(copy.GetCharacters(), text.GetCharacters());
    EXPECT_EQ(Units(copy), expected);

    UTF16Buffer other("x");
    other = text;
    EXPECT_EQ(Units(other), expected);
    auto& same = other;
    other = same; // self-assignment keeps the text
    EXPECT_EQ(Units(other), expected);
    other = empty;
    EXPECT_EQ(other.GetLength(), 0);
    EXPECT_FALSE(other.OwnsCharacters());
}

TEST(UTF16Buffer, BorrowedCharactersAreNotCopiedNorFreed)
{
    const uint16_t managed[] = {'a', 'b', 'c'};
    // Begins with owned text, so that borrowing has to replace an allocation and clear the
    // ownership.
    UTF16Buffer b("owned first");
    // From here b points into managed, which must outlive that use.
    b.BorrowCharacters(managed, 3);
    EXPECT_EQ(b.GetCharacters(), managed);
    EXPECT_EQ(b.GetLength(), 3);
    EXPECT_FALSE(b.OwnsCharacters());

    UTF16Buffer copy(b); // a copy of a view owns its characters
    EXPECT_NE(copy.GetCharacters(), managed);
    EXPECT_TRUE(copy.OwnsCharacters());
    EXPECT_EQ(Units(copy), std::vector<uint16_t>({'a', 'b', 'c'}));

    b.BorrowCharacters(nullptr, 0); // a null managed string
    EXPECT_EQ(b.GetCharacters(), nullptr);
    EXPECT_EQ(b.GetLength(), 0);
    // A valid pointer with length 0 is stored as null, so callers meet a single form of empty.
    b.BorrowCharacters(managed, 0); // an empty one
    EXPECT_EQ(b.GetCharacters(), nullptr);
}
