/*
 * Formats, parses, compares, joins, trims and splits text without changing the input. Case folding
 * touches only ASCII letters and ignores the locale, so bytes from 0x80 up pass through unchanged.
 * FormatString and FormatInt end in VFormatString with its fixed stack buffer, and both
 * comparisons share CompareBytes. Concatenation takes a null C string as empty, and AtoL takes it
 * as 0.
 */
#include "core/utility/StringUtility.h"

#include <cstdio>
#include <cstdlib>

namespace
{
inline unsigned char LowerASCII(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}
inline unsigned char UpperASCII(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

// Returns the difference of the first unequal bytes, not just -1, 0 or 1. If one text is a prefix
// of the other, the longer one's next byte decides: "abc" against "ab" gives 99, and swapped it
// gives -99.
template <bool kFold> int CompareBytes(std::string_view a, std::string_view b)
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
    {
        // Comparing as unsigned sorts bytes from 0x80 up after ASCII, whether or not char is
        // signed.
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (kFold)
        {
            ca = LowerASCII(ca);
            cb = LowerASCII(cb);
        }
        if (ca != cb)
            return static_cast<int>(ca) - static_cast<int>(cb);
    }
    // The shorter text ends in its terminating zero.
    if (a.size() > n)
        return kFold ? LowerASCII(static_cast<unsigned char>(a[n])) : static_cast<unsigned char>(a[n]);
    if (b.size() > n)
        return -static_cast<int>(kFold ? LowerASCII(static_cast<unsigned char>(b[n]))
                                       : static_cast<unsigned char>(b[n]));
    return 0;
}
} // namespace

EngineString FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    EngineString result = VFormatString(format, args);
    va_end(args);
    return result;
}

EngineString VFormatString(const char* format, va_list args)
{
    char buffer[kFormatStringBufferSize];
    // vsnprintf returns the length the whole text would need, even when it was cut, so the value
    // has to be clamped before it is used as a length. A negative value signals a formatting error
    // and yields an empty string.
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    if (written < 0)
        return EngineString();
    const size_t length =
        static_cast<size_t>(written) < kFormatStringMaxLength ? static_cast<size_t>(written) : kFormatStringMaxLength;
    return EngineString(buffer, length);
}

int VFormatToBuffer(char* buffer, size_t size, const char* format, va_list args)
{
    // A result of size or more means the text was cut to fit.
    return std::vsnprintf(buffer, size, format, args);
}

EngineString FormatInt(int32_t value)
{
    return FormatString("%i", value);
}

int64_t AtoL(const char* text)
{
    if (text == nullptr)
        return 0;
    // strtoll skips leading white space, stops at the first character that is not a digit, and
    // clamps values out of range.
    return static_cast<int64_t>(std::strtoll(text, nullptr, 10));
}

// Takes no white space and no exponent: "-12.5e3" gives -12.5 with 5 characters used. Without
// digits the value is 0, though a sign or point still counts as used.
float ParseSimpleFloat(std::string_view text, size_t* charactersUsed)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    double value = 0.0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
    {
        value = value * 10.0 + (text[i] - '0');
        ++i;
    }
    if (i < text.size() && text[i] == '.')
    {
        ++i;
        double scale = 0.1;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        {
            value += (text[i] - '0') * scale;
            scale *= 0.1;
            ++i;
        }
    }
    if (charactersUsed != nullptr)
        *charactersUsed = i;
    return static_cast<float>(negative ? -value : value);
}

bool StartsWithPrefix(std::string_view text, std::string_view prefix)
{
    // substr clamps to the text's end, so a text shorter than the prefix simply compares unequal.
    // An empty prefix matches every text.
    return text.substr(0, prefix.size()) == prefix;
}

int CompareBytewise(std::string_view a, std::string_view b)
{
    return CompareBytes<false>(a, b);
}

int CompareCaseInsensitive(std::string_view a, std::string_view b)
{
    return CompareBytes<true>(a, b);
}

EngineString ConcatenateCStrings(const char* a, const char* b)
{
    // A string_view must not be built from a null pointer, hence the empty view.
    return ConcatenateStringCString(a != nullptr ? std::string_view(a) : std::string_view(), b);
}

EngineString ConcatenateStringCString(std::string_view a, const char* b)
{
    const std::string_view tail = b != nullptr ? std::string_view(b) : std::string_view();
    EngineString result;
    result.reserve(a.size() + tail.size());
    result.append(a);
    result.append(tail);
    return result;
}

ScratchString JoinWithSeparator(std::string_view a, std::string_view separator, std::string_view c)
{
    // The separator appears only between two non-empty parts, so an empty a or c leaves no stray
    // one at the edge.
    const bool both = !a.empty() && !c.empty();
    ScratchString result;
    result.reserve(a.size() + (both ? separator.size() : 0) + c.size());
    result.append(a);
    if (both)
        result.append(separator);
    result.append(c);
    return result;
}

EngineString TrimCharacters(std::string_view text, std::string_view set)
{
    if (set.empty())
        return EngineString(text);
    const size_t first = text.find_first_not_of(set);
    // Every character is in the set, or the text is empty. Past this point last is valid and not
    // below first.
    if (first == std::string_view::npos)
        return EngineString();
    const size_t last = text.find_last_not_of(set);
    return EngineString(text.substr(first, last - first + 1));
}

void SplitString(std::string_view text, char delimiter, std::vector<EngineString>& out, int limit)
{
    // A limit of 1 means no cutting: the whole text is one piece, delimiters included.
    if (limit == 1)
    {
        if (!text.empty())
            out.emplace_back(text);
        return;
    }
    int pieces = 0;
    size_t start = 0;
    // Pieces are appended to whatever out already holds, and empty ones are dropped: "a,,b" gives
    // "a" and "b". After the last piece start becomes size + 1, which ends the loop.
    while (start <= text.size())
    {
        size_t stop = text.find(delimiter, start);
        if (stop == std::string_view::npos)
            stop = text.size();
        if (stop > start)
        {
            out.emplace_back(text.substr(start, stop - start));
            ++pieces;
            // The last allowed piece takes the rest uncut: "a,b,c,d" with limit 3 gives "a", "b"
            // and "c,d". A limit of 0 or less never matches, so the split is unlimited.
            if (limit >= 2 && pieces == limit - 1)
            {
                // A delimiter at the very end adds no empty piece.
                if (stop + 1 < text.size())
                    out.emplace_back(text.substr(stop + 1));
                return;
            }
        }
        start = stop + 1;
    }
}

EngineString ToUpper(std::string_view text)
{
    EngineString result(text);
    for (char& c : result)
        c = static_cast<char>(UpperASCII(static_cast<unsigned char>(c)));
    return result;
}

EngineString ToLower(std::string_view text)
{
    EngineString result(text);
    for (char& c : result)
        c = static_cast<char>(LowerASCII(static_cast<unsigned char>(c)));
    return result;
}
