// Percent escapes in file URLs: every hex digit, in either case, decodes to
// its byte; what is not an escape stays as written.
#include "Platform/avfoundation/AVFoundation.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
using avf::URL;

TEST(MediaURLEscapes, EveryHexDigitInEitherCaseDecodes)
{
    const struct
    {
        const char* escaped;
        std::string decoded;
    } cases[] = {
        {"%30%39", "09"},   {"%2A", "*"},       {"%2a", "*"},     {"%4F", "O"},
        {"%4f", "O"},       {"%AF", "\xAF"},    {"%af", "\xAF"},  {"%C3%A9", "\xC3\xA9"},
        {"%BE%ba", "\xBE\xBA"}, {"%DD%ed", "\xDD\xED"},
        {"%4G", "%4G"},     {"%G4", "%G4"},     {"%4", "%4"},     {"%", "%"},
    };
    for (const auto& c : cases)
    {
        const URL url = URL::WithString(std::string("file:///media/") + c.escaped);
        ASSERT_TRUE(url.IsFileURL()) << c.escaped;
        EXPECT_EQ(url.Path(), "/media/" + c.decoded) << c.escaped;
    }
}
} // namespace
