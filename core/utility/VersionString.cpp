/*
 * Walks the text once from left to right and packs what it finds, so that "5.2.3p1" becomes
 * 0x0523A001. Reads past the end yield a zero character, which counts as digit 0, so short and
 * empty texts need no separate path.
 */
#include "core/utility/VersionString.h"

namespace
{
inline uint32_t DigitValue(char c)
{
    return (c >= '0' && c <= '9') ? static_cast<uint32_t>(c - '0') : 0;
}

// The values rise as d, a, b, f or r, p, which orders builds of the same version when the packed
// numbers are compared. Any other character gives 0 and sorts lowest.
uint32_t ReleaseLetterValue(char c)
{
    switch (c)
    {
        case 'a':
        case 'A':
            return 0x4;
        case 'b':
            return 0x6;
        case 'd':
            return 0x2;
        case 'f':
            return 0x8;
        case 'p':
            return 0xA;
        case 'r':
            return 0x8;
        default:
            return 0x0;
    }
}
} // namespace

uint32_t ParseVersionString(std::string_view text)
{
    size_t i = 0;
    auto at = [&](size_t k) -> char { return k < text.size() ? text[k] : '\0'; };

    uint32_t majorTens = 0;
    uint32_t majorOnes = DigitValue(at(i));
    if (i < text.size())
        ++i;
    // A second digit moves the first into the tens: "12" gives tens 1 and ones 2.
    if (at(i) >= '0' && at(i) <= '8')
    {
        majorTens = majorOnes;
        majorOnes = DigitValue(at(i));
        ++i;
    }

    uint32_t minor = 0;
    uint32_t patch = 0;
    bool endedEarly = i >= text.size();
    if (!endedEarly && at(i) == '.')
    {
        ++i;
        endedEarly = i >= text.size();
        if (!endedEarly)
        {
            minor = DigitValue(at(i++));
            if (at(i) == '.')
            {
                ++i;
                endedEarly = i >= text.size();
                if (!endedEarly)
                    patch = DigitValue(at(i++));
            }
        }
    }
    if (i >= text.size())
        endedEarly = true;

    // "5.2" ends before a letter and packs to 0x05208000.
    uint32_t letter = 0x8; // a text without release letter is a release
    uint32_t build = 0;
    if (!endedEarly)
    {
        letter = ReleaseLetterValue(at(i++));
        // Stopping at three digits keeps the build within its twelve bits.
        for (int n = 0; n < 3 && at(i) >= '0' && at(i) <= '9'; ++n)
            build = build * 10 + DigitValue(at(i++));
    }

    return (majorTens << 28) | (majorOnes << 24) | (minor << 20) | (patch << 16) | (letter << 12) |
           ((build / 100) << 8) | (((build / 10) % 10) << 4) | (build % 10);
}
