#pragma once
// Text helpers every subsystem builds its messages, keys and names with.
// "Case" here is ASCII case: only A-Z and a-z change.
#include "core/memory/EngineString.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Longest text FormatString returns; longer output is cut.
enum : size_t
{
    kFormatStringBufferSize = 10240,
    kFormatStringMaxLength = kFormatStringBufferSize - 1,
};

EngineString FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
EngineString VFormatString(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
// vsnprintf as is, into a buffer the caller owns.
int VFormatToBuffer(char* buffer, size_t size, const char* format, va_list args) __attribute__((format(printf, 3, 0)));
EngineString FormatInt(int32_t value);

// Decimal text to a 64-bit number (saturates on overflow, 0 for no digits).
int64_t AtoL(const char* text);
// Sign, digits, optional fraction; no exponent. charactersUsed, when given,
// receives the bytes consumed.
float ParseSimpleFloat(std::string_view text, size_t* charactersUsed = nullptr);

bool StartsWithPrefix(std::string_view text, std::string_view prefix);
// Difference of the first differing bytes (as unsigned), 0 when equal; the
// end of a text compares as a zero byte.
int CompareBytewise(std::string_view a, std::string_view b);
int CompareCaseInsensitive(std::string_view a, std::string_view b);

EngineString ConcatenateCStrings(const char* a, const char* b);
EngineString ConcatenateStringCString(std::string_view a, const char* b);
// a, separator, c; the separator only when both sides are non-empty.
ScratchString JoinWithSeparator(std::string_view a, std::string_view separator, std::string_view c);
// Without leading and trailing bytes of the set.
EngineString TrimCharacters(std::string_view text, std::string_view set);
// Appends the non-empty pieces between delimiters. With limit >= 2 the piece
// after limit - 1 pieces is the untouched rest of the text; limit 1 appends
// the whole text; limit <= 0 means no limit.
void SplitString(std::string_view text, char delimiter, std::vector<EngineString>& out, int limit = 0);
EngineString ToUpper(std::string_view text);
EngineString ToLower(std::string_view text);
