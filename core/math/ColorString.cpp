/*
 * Turns a colour text into four bytes. A leading '#' commits the text to hexadecimal parsing; any
 * other text is compared with the name table from top to bottom. A text that fails either way
 * leaves the output opaque white.
 */
#include "core/math/ColorString.h"

#include <cstddef>

namespace
{
struct NamedColor
{
    const char* name;
    Color32 color;
};

// Names must be lower case, because EqualsIgnoringCase lowers only the text it is given.
const NamedColor kNamedColors[] = {
    {"red", Color32(255, 0, 0, 255)},         {"cyan", Color32(0, 255, 255, 255)},
    {"blue", Color32(0, 0, 255, 255)},        {"darkblue", Color32(0, 0, 160, 255)},
    {"lightblue", Color32(173, 216, 230, 255)}, {"purple", Color32(128, 0, 128, 255)},
    {"yellow", Color32(255, 255, 0, 255)},    {"lime", Color32(0, 255, 0, 255)},
    {"fuchsia", Color32(255, 0, 255, 255)},   {"white", Color32(255, 255, 255, 255)},
    {"aqua", Color32(0, 255, 255, 255)},      {"silver", Color32(192, 192, 192, 255)},
    {"grey", Color32(128, 128, 128, 255)},    {"black", Color32(0, 0, 0, 255)},
    {"orange", Color32(255, 165, 0, 255)},    {"brown", Color32(165, 42, 42, 255)},
    {"maroon", Color32(128, 0, 0, 255)},      {"green", Color32(0, 128, 0, 255)},
    {"olive", Color32(128, 128, 0, 255)},     {"navy", Color32(0, 0, 128, 255)},
    {"teal", Color32(0, 128, 128, 255)},      {"magenta", Color32(255, 0, 255, 255)},
};

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

char ToLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view text, const char* name)
{
    size_t i = 0;
    for (; name[i] != 0; ++i)
        if (i >= text.size() || ToLowerAscii(text[i]) != name[i])
            return false;
    // The name has ended here, so the text must end too; otherwise "redder" would match "red".
    return i == text.size();
}
}

bool ParseColorString(std::string_view s, Color32& out)
{
    out = Color32(255, 255, 255, 255);
    if (!s.empty() && s[0] == '#')
    {
        // Nine characters are '#' and eight digits, so this check keeps the loop below within
        // digits.
        if (s.size() > 9)
            return false;
        int digits[8];
        const size_t count = s.size() - 1;
        for (size_t i = 0; i < count; ++i)
            if ((digits[i] = HexValue(s[i + 1])) < 0)
                return false;
        // Alpha stays 255 when the text gives only three channels.
        uint8_t bytes[4] = {255, 255, 255, 255};
        if (count == 3 || count == 4)
        {
            // Multiplying by 17 repeats the digit, so "#fa0" equals "#ffaa00": 15 gives 255 and 10
            // gives 170.
            for (size_t i = 0; i < count; ++i)
                bytes[i] = static_cast<uint8_t>(digits[i] * 17);
        }
        else if (count == 6 || count == 8)
        {
            for (size_t i = 0; i < count / 2; ++i)
                bytes[i] = static_cast<uint8_t>(digits[2 * i] * 16 + digits[2 * i + 1]);
        }
        else
            return false;
        out = Color32(bytes[0], bytes[1], bytes[2], bytes[3]);
        return true;
    }
    for (const NamedColor& c : kNamedColors)
        if (EqualsIgnoringCase(s, c.name))
        {
            out = c.color;
            return true;
        }
    return false;
}
