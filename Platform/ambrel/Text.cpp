// The class library's text pieces: invariant number texts, composite
// formatting (String.Format), StringBuilder, Guid, DateTime and TimeSpan.
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <string_view>

namespace ambrel
{
namespace
{
// Being noreturn lets the parsers below raise in the middle of a scan or a switch with no return
// value to follow.
[[noreturn]] void RaiseFormatError(const char* message)
{
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "FormatException", message));
}

constexpr const char* kBadFormat = "Input string was not in a correct format.";
constexpr const char* kBadIndex =
    "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.";

Class* CorlibClass(const char* name)
{
    return ambrel::FindClass(ambrel::GetCorlib(), "System", name);
}

// A number as significant decimal digits: value = 0.d1d2d3... x 10^point.
struct Digits
{
    std::string digits; // no trailing zeros; empty for zero
    // Number of digits before the decimal point, negative for small values: 1234.5 is "12345" with
    // point 4, and 0.05 is "5" with point -1.
    int point = 0;
    // Kept even when no digits remain, so the writers check that digits is not empty before they
    // put a minus sign.
    bool negative = false;
};

// Lets snprintf do the binary to decimal conversion and takes its output apart. With precision 7,
// 1234.5 prints as "1.234500e+03", which gives digits "12345" and point 4. The value must be
// finite: NaN and infinity print without an exponent, and FormatReal returns before it gets here
// with them.
Digits MakeDigits(double value, int precision)
{
    Digits d;
    d.negative = std::signbit(value);
    if (value == 0.0)
        return d;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, std::fabs(value));
    const char* e = std::strchr(buffer, 'e');
    // Keeping only the digit characters skips the decimal separator, whichever one the C locale
    // uses.
    for (const char* p = buffer; p < e; ++p)
        if (*p >= '0' && *p <= '9')
            d.digits.push_back(*p);
    // The printed exponent assumes one digit before the point while Digits assumes none, hence the
    // extra 1.
    d.point = std::atoi(e + 1) + 1;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// Keeps `keep` significant digits, rounding half away from zero on the
// decimal digits (as the class library does).
void RoundDigits(Digits& d, int keep)
{
    if (keep >= static_cast<int>(d.digits.size()))
        return;
    // The cut lies left of the first digit by at least one place, so the value is below half a
    // unit and becomes zero: 0.006 to one decimal has point -2 and keep -1.
    if (keep < 0)
    {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up)
    {
        // Carries through trailing nines. For 9.99 to one decimal, "999" is cut to "99", turns
        // into "00", and the inserted 1 moves point from 1 to 2, giving 10. With keep 0 the loop
        // is skipped and the 1 is inserted directly, so 0.6 becomes 1.
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9')
            d.digits[i--] = '0';
        if (i < 0)
        {
            d.digits.insert(d.digits.begin(), '1');
            d.point++;
        }
        else
            d.digits[i]++;
    }
    // Restores the rule that digits has no trailing zeros, which a carry or the cut may have
    // broken.
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

// Positions outside the stored digits read as zero on both sides. This supplies the zeros after
// the point in 0.05, where the index starts at -1, and those at the end of 1200, stored as "12".
char DigitAt(const Digits& d, int i)
{
    return i >= 0 && i < static_cast<int>(d.digits.size()) ? d.digits[i] : '0';
}

std::string IntegerPart(const Digits& d, bool grouped)
{
    std::string s;
    if (d.point <= 0 || d.digits.empty())
        s = "0";
    else
        for (int i = 0; i < d.point; ++i)
            s.push_back(DigitAt(d, i));
    // Goes from right to left so that an insertion does not shift the positions still to come:
    // 1234567 becomes 1234,567 and then 1,234,567.
    if (grouped)
        for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3)
            s.insert(s.begin() + i, ',');
    return s;
}

// Takes its own copy of the digits because rounding changes them. Since the input was already cut
// to the type's precision, 1.005 arrives as "1005" and gives 1.01 with two decimals, although the
// nearest double is slightly below 1.005.
std::string Fixed(Digits d, int decimals, bool grouped)
{
    RoundDigits(d, d.point + decimals);
    // Decided after rounding, so -0.001 with two decimals is written 0.00 and not -0.00.
    std::string s = (d.negative && !d.digits.empty()) ? "-" : "";
    s += IntegerPart(d, grouped);
    if (decimals > 0)
    {
        s.push_back('.');
        for (int i = 0; i < decimals; ++i)
            s.push_back(DigitAt(d, d.point + i));
    }
    return s;
}

std::string Exponent(int e, int minDigits, bool plusSign)
{
    std::string s = e < 0 ? "-" : (plusSign ? "+" : "");
    std::string n = std::to_string(e < 0 ? -e : e);
    while (static_cast<int>(n.size()) < minDigits)
        n.insert(n.begin(), '0');
    return s + n;
}

// One digit goes before the point, so decimals + 1 digits are kept: 12345 with two decimals gives
// 1.23E+004 when expDigits is 3.
std::string Scientific(Digits d, int decimals, char e, int expDigits)
{
    RoundDigits(d, decimals + 1);
    std::string s = (d.negative && !d.digits.empty()) ? "-" : "";
    s.push_back(DigitAt(d, 0));
    if (decimals > 0)
    {
        s.push_back('.');
        for (int i = 1; i <= decimals; ++i)
            s.push_back(DigitAt(d, i));
    }
    s.push_back(e);
    // Read after rounding, which may have raised point: 9.996 with two decimals becomes 1.00E+001.
    // Zero has no digits and is given exponent 0.
    s += Exponent(d.digits.empty() ? 0 : d.point - 1, expDigits, true);
    return s;
}

// Chooses between plain and exponent notation, and writes only the digits that remain after
// trailing zeros are gone. Zero of either sign is written as 0.
std::string General(Digits d, int precision, char e)
{
    RoundDigits(d, precision);
    if (d.digits.empty())
        return "0";
    std::string s = d.negative ? "-" : "";
    const int exponent = d.point - 1;
    // The exponent is that of the rounded value, so 9999.6 at precision 4 rounds to 10000 and is
    // written 1E+04. On the small side 0.0001 stays plain, and 0.00001 becomes 1E-05.
    if (exponent >= precision || exponent <= -5)
    {
        s.push_back(d.digits[0]);
        if (d.digits.size() > 1)
            s += "." + d.digits.substr(1);
        s.push_back(e);
        s += Exponent(exponent, 2, true);
        return s;
    }
    s += IntegerPart(d, false);
    // With a negative point the loop starts below zero, and DigitAt fills in the zeros that follow
    // the decimal point.
    if (static_cast<int>(d.digits.size()) > d.point)
    {
        s.push_back('.');
        for (int i = d.point; i < static_cast<int>(d.digits.size()); ++i)
            s.push_back(DigitAt(d, i));
    }
    return s;
}

// Custom numeric formats of '0', '#', '.', ',' and literal text around them.
std::string Custom(const Digits& value, std::string_view format)
{
    // The text from the first to the last placeholder is the number pattern; what stands before
    // and after it is copied as it is. A format with no placeholder at all is returned unchanged.
    const size_t first = format.find_first_of("0#");
    if (first == std::string_view::npos)
        return std::string(format);
    const size_t last = format.find_last_of("0#");
    const std::string_view body = format.substr(first, last - first + 1);
    const size_t dot = body.find('.');
    const std::string_view integer = body.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : body.substr(dot + 1);
    int minInteger = 0, minFraction = 0, maxFraction = 0;
    for (char c : integer)
        minInteger += c == '0';
    // A '0' makes its own place and the places before it mandatory, while a '#' only allows one
    // more: "0.0#" gives minFraction 1 and maxFraction 2.
    for (char c : fraction)
    {
        if (c == '0')
            minFraction = ++maxFraction;
        else if (c == '#')
            ++maxFraction;
    }
    // A comma anywhere in the integer part turns grouping on; its position has no effect.
    // "#,##0.00" writes 1234.5 as 1,234.50.
    const bool grouped = integer.find(',') != std::string_view::npos;

    Digits d = value;
    RoundDigits(d, d.point + maxFraction);
    std::string s = (d.negative && !d.digits.empty()) ? "-" : "";
    // Empty for values below 1, so that only the '0' placeholders produce leading zeros: 0.5 is .5
    // with "#.##" and 0.5 with "0.##".
    std::string intText = d.point > 0 && !d.digits.empty() ? IntegerPart(d, false) : "";
    while (static_cast<int>(intText.size()) < minInteger)
        intText.insert(intText.begin(), '0');
    if (grouped)
        for (int i = static_cast<int>(intText.size()) - 3; i > 0; i -= 3)
            intText.insert(intText.begin() + i, ',');
    std::string fracText;
    for (int i = 0; i < maxFraction; ++i)
        fracText.push_back(DigitAt(d, d.point + i));
    // Drops the optional zeros at the end but stops at the mandatory places. If nothing is left,
    // the decimal point is left out as well.
    while (static_cast<int>(fracText.size()) > minFraction && fracText.back() == '0')
        fracText.pop_back();
    s = std::string(format.substr(0, first)) + s + intText;
    if (!fracText.empty())
        s += "." + fracText;
    return s + std::string(format.substr(last + 1));
}

// Standard format: a letter and an optional precision of at most two digits.
bool ParseStandard(std::string_view format, char& letter, int& precision)
{
    // A false result is not an error: the callers then treat the text as a custom format. "F2"
    // gives letter F and precision 2, whereas "0.00" fails on its first character.
    if (format.empty() || !std::isalpha(static_cast<unsigned char>(format[0])) || format.size() > 3)
        return false;
    // -1 means that no precision was written, which has to stay distinct from an explicit 0: "F"
    // uses two decimals and "F0" none.
    precision = -1;
    if (format.size() > 1)
    {
        precision = 0;
        for (char c : format.substr(1))
        {
            if (c < '0' || c > '9')
                return false;
            precision = precision * 10 + (c - '0');
        }
    }
    letter = format[0];
    return true;
}

// precision: significant digits of the type (7 for float, 15 for double).
std::string FormatReal(double value, int typePrecision, std::string_view format)
{
    // NaN and the infinities have to leave here, before any format is looked at, because
    // MakeDigits can't take them apart.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    // An empty format skips the parser and so behaves like a plain G.
    char letter = 'G';
    int precision = -1;
    if (!format.empty() && !ParseStandard(format, letter, precision))
        return Custom(MakeDigits(value, typePrecision), format);
    switch (letter)
    {
        case 'G':
        case 'g':
        {
            // Digits of the type's precision first, then the requested count.
            const int p = precision > 0 ? precision : typePrecision;
            // Rounding in decimal afterwards gives ties away from zero: 0.125 with G2 is 0.13,
            // where asking snprintf for two digits directly could give 0.12.
            return General(MakeDigits(value, p > typePrecision ? p : typePrecision), p, letter == 'G' ? 'E' : 'e');
        }
        case 'R':
        case 'r':
        {
            // The shortest of the type's precision and two more digits that
            // reads back unchanged.
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.*g", typePrecision, value);
            // The text is read back in the type's own width, since a float compared as a double
            // would rarely match. For 0.1 + 0.2, 15 digits read back as a different number, so 17
            // are used and the result is 0.30000000000000004.
            const bool exact = typePrecision == 7 ? std::strtof(buffer, nullptr) == static_cast<float>(value)
                                                  : std::strtod(buffer, nullptr) == value;
            const int p = exact ? typePrecision : typePrecision + 2;
            return General(MakeDigits(value, p), p, 'E');
        }
        case 'F':
        case 'f':
            // Without a written precision, F, N and P use two decimals and E uses six.
            return Fixed(MakeDigits(value, typePrecision), precision < 0 ? 2 : precision, false);
        case 'N':
        case 'n':
            return Fixed(MakeDigits(value, typePrecision), precision < 0 ? 2 : precision, true);
        case 'E':
        case 'e':
            return Scientific(MakeDigits(value, typePrecision), precision < 0 ? 6 : precision, letter, 3);
        case 'P':
        case 'p':
            // Scaled before the digits are made, so the precision counts decimals of the
            // percentage: 0.1234 with P1 is 12.3 %.
            return Fixed(MakeDigits(value * 100.0, typePrecision), precision < 0 ? 2 : precision, true) + " %";
        default:
            RaiseFormatError("Format specifier was invalid.");
    }
}

// The caller says through isUnsigned which of the two values counts; the other one is ignored.
// Plain decimal output stays in integer arithmetic and so keeps all 64 bits exact.
std::string FormatInteger(int64_t value, bool isUnsigned, uint64_t unsignedValue, std::string_view format)
{
    char letter = 'G';
    int precision = -1;
    if (!format.empty() && !ParseStandard(format, letter, precision))
        return Custom(MakeDigits(isUnsigned ? static_cast<double>(unsignedValue) : static_cast<double>(value), 19),
                      format);
    switch (letter)
    {
        case 'G':
        case 'g':
        case 'D':
        case 'd':
        {
            // Negating after the cast to unsigned gives the right magnitude for the smallest
            // int64_t too, whose negation would overflow as a signed value.
            std::string digits = isUnsigned ? std::to_string(unsignedValue)
                                            : std::to_string(value < 0 ? -static_cast<uint64_t>(value)
                                                                       : static_cast<uint64_t>(value));
            // Only D pads, and the sign is not counted: -5 with D3 is -005. G ignores its
            // precision here.
            while (static_cast<int>(digits.size()) < precision && (letter == 'D' || letter == 'd'))
                digits.insert(digits.begin(), '0');
            return (!isUnsigned && value < 0 ? "-" : "") + digits;
        }
        case 'X':
        case 'x':
        {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, letter == 'X' ? "%llX" : "%llx",
                          static_cast<unsigned long long>(isUnsigned ? unsignedValue : static_cast<uint64_t>(value)));
            std::string s = buffer;
            // Pads to the requested number of hex digits: 255 with X4 is 00FF.
            while (static_cast<int>(s.size()) < precision)
                s.insert(s.begin(), '0');
            return s;
        }
        default:
            // The remaining letters share the floating-point path, which parses the format again
            // and raises for a letter it doesn't know. 1234567 with N0 is 1,234,567.
            return FormatReal(isUnsigned ? static_cast<double>(unsignedValue) : static_cast<double>(value), 15, format);
    }
}

// Calls the managed ToString() that applies to the object's class. The value must not be null, and
// the result may be, which ArgumentText handles.
String* CallToString(Object* value)
{
    // Object's parameterless ToString is searched for once and then serves as the key for each
    // virtual lookup.
    static const ambrel::Method* const objectToString = [] {
        for (const ambrel::Method* m : CorlibClass("Object")->methods)
            if (m->name == "ToString" && m->params.empty())
                return m;
        return static_cast<const ambrel::Method*>(nullptr);
    }();
    const ambrel::Method* method = ambrel::GetVirtualMethod(value->klass, objectToString);
    if (method == nullptr)
        method = objectToString;
    // An exception from the managed call is handed back through this variable and raised again
    // here, so it reaches the caller of the formatting function.
    Object* exception = nullptr;
    Object* text = ambrel::Invoke(method, value, nullptr, &exception);
    if (exception)
        ambrel::Raise(exception);
    return static_cast<String*>(text);
}

// Text of one argument for Composite. Null gives empty text, known primitives are formatted
// directly, and other types go through their ToString(). Only the number branches use the format.
std::string ArgumentText(Object* value, std::string_view format)
{
    if (value == nullptr)
        return std::string();
    const Class* k = value->klass;
    const void* data = k->valueType ? ambrel::Unbox(value) : nullptr;
    // Checking the image as well as the names keeps a type called System.Int32 in another image
    // from being read as the built-in one. The casts below depend on the name matching the exact
    // size of the boxed data.
    if (k->nameSpace == "System" && k->image == ambrel::GetCorlib())
    {
        const std::string& n = k->name;
        if (n == "String")
            return ambrel::StringToUTF8(static_cast<String*>(value));
        if (n == "Single")
            return FormatReal(*static_cast<const float*>(data), 7, format);
        if (n == "Double")
            return FormatReal(*static_cast<const double*>(data), 15, format);
        if (n == "Int32")
            return FormatInteger(*static_cast<const int32_t*>(data), false, 0, format);
        if (n == "Int64")
            return FormatInteger(*static_cast<const int64_t*>(data), false, 0, format);
        if (n == "Int16")
            return FormatInteger(*static_cast<const int16_t*>(data), false, 0, format);
        if (n == "SByte")
            return FormatInteger(*static_cast<const int8_t*>(data), false, 0, format);
        if (n == "Byte")
            return FormatInteger(0, true, *static_cast<const uint8_t*>(data), format);
        if (n == "UInt16")
            return FormatInteger(0, true, *static_cast<const uint16_t*>(data), format);
        if (n == "UInt32")
            return FormatInteger(0, true, *static_cast<const uint32_t*>(data), format);
        if (n == "UInt64")
            return FormatInteger(0, true, *static_cast<const uint64_t*>(data), format);
        if (n == "Boolean")
            return *static_cast<const bool*>(data) ? "True" : "False";
        if (n == "Char")
        {
            const char16_t c = *static_cast<const char16_t*>(data);
            return ambrel::StringToUTF8(ambrel::NewStringUTF16(&c, 1));
        }
    }
    String* text = CallToString(value);
    return text ? ambrel::StringToUTF8(text) : std::string();
}

// Expands {index[,alignment][:format]} items. Text between items is copied byte by byte, which
// leaves multi-byte UTF-8 intact because its bytes never equal a brace.
std::string Composite(std::string_view format, Object* const* args, size_t count)
{
    std::string out;
    size_t i = 0;
    while (i < format.size())
    {
        const char c = format[i];
        // Outside an item a closing brace is valid only when doubled; "}}" writes one brace and a
        // single one raises.
        if (c == '}')
        {
            if (i + 1 < format.size() && format[i + 1] == '}')
            {
                out.push_back('}');
                i += 2;
                continue;
            }
            RaiseFormatError(kBadFormat);
        }
        if (c != '{')
        {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{')
        {
            out.push_back('{');
            i += 2;
            continue;
        }
        ++i;
        size_t index = 0;
        bool haveIndex = false;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9')
        {
            index = index * 10 + static_cast<size_t>(format[i++] - '0');
            haveIndex = true;
            // The limit is tested after each digit, so a long run of digits raises long before the
            // number could overflow.
            if (index > 1000000)
                RaiseFormatError(kBadFormat);
        }
        if (!haveIndex)
            RaiseFormatError(kBadFormat);
        while (i < format.size() && format[i] == ' ')
            ++i;
        int alignment = 0;
        if (i < format.size() && format[i] == ',')
        {
            ++i;
            while (i < format.size() && format[i] == ' ')
                ++i;
            const bool left = i < format.size() && format[i] == '-';
            if (left)
                ++i;
            bool haveWidth = false;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9')
            {
                alignment = alignment * 10 + (format[i++] - '0');
                haveWidth = true;
                if (alignment > 1000000)
                    RaiseFormatError(kBadFormat);
            }
            // A comma has to be followed by a width, so "{0,}" and "{0,-}" raise.
            if (!haveWidth)
                RaiseFormatError(kBadFormat);
            if (left)
                alignment = -alignment;
            while (i < format.size() && format[i] == ' ')
                ++i;
        }
        std::string_view itemFormat;
        if (i < format.size() && format[i] == ':')
        {
            const size_t start = ++i;
            // The item format runs to the first closing brace, so it can't contain one itself.
            while (i < format.size() && format[i] != '}')
                ++i;
            itemFormat = format.substr(start, i - start);
        }
        if (i >= format.size() || format[i] != '}')
            RaiseFormatError(kBadFormat);
        ++i;
        // Tested only after the item has been read to its end, so a malformed item reports the
        // format error even if its index is also out of range.
        if (index >= count)
            RaiseFormatError(kBadIndex);
        std::string text = ArgumentText(args[index], itemFormat);
        const size_t width = static_cast<size_t>(alignment < 0 ? -alignment : alignment);
        if (text.size() < width)
        {
            // A positive alignment puts the spaces in front and a negative one behind: "ab" with 4
            // becomes two spaces and ab, with -4 ab and two spaces. Longer text is never cut.
            if (alignment > 0)
                text.insert(0, width - text.size(), ' ');
            else
                text.append(width - text.size(), ' ');
        }
        out += text;
    }
    return out;
}
} // namespace

// ---- numbers and composite formatting --------------------------------------------
std::string FormatSingle(float value, std::string_view format)
{
    return FormatReal(value, 7, format);
}

std::string FormatDouble(double value, std::string_view format)
{
    return FormatReal(value, 15, format);
}

std::string FormatInt64(int64_t value, std::string_view format)
{
    return FormatInteger(value, false, 0, format);
}

std::string FormatComposite(std::string_view format, Object* const* args, size_t count)
{
    return Composite(format, args, count);
}

// Polynomial hash over the UTF-16 units, each step multiplying by 31: "ab" is 97 * 31 + 98 = 3105.
// Unsigned arithmetic makes the wrap on long strings well defined. An empty string gives 0, and s
// must not be null.
int32_t StringHashCode(const String* s)
{
    uint32_t h = 0;
    for (int32_t i = 0; i < s->length; ++i)
        h = h * 31u + s->Chars()[i];
    return static_cast<int32_t>(h);
}

String* StringFormat(String* format, ArrayOf<Object*>* args)
{
    if (format == nullptr)
        RaiseArgumentNull("format");
    const std::string text = StringToUTF8(format);
    // A null argument array counts as empty: literal text still works, and an item in the format
    // raises the index error.
    const std::string result = Composite(text, args ? args->begin() : nullptr, args ? static_cast<size_t>(args->length) : 0);
    return NewString(result.c_str(), result.size());
}

// ---- StringBuilder ----------------------------------------------------------------------------
namespace
{
// The class is looked up on first use and kept, as the array allocation in Reserve needs it each
// time.
Class* CharClass()
{
    static Class* const k = FindClass(GetCorlib(), "System", "Char");
    return k;
}

// Makes room for at least needed units and leaves length alone. The array may be replaced, so a
// pointer into chars taken before this call must not be used after it.
void Reserve(StringBuilder* sb, size_t needed)
{
    const size_t capacity = sb->chars ? static_cast<size_t>(sb->chars->length) : 0;
    if (needed <= capacity)
        return;
    // Length is a 32-bit signed value, so a larger buffer could not be described by it.
    if (needed > static_cast<size_t>(INT32_MAX))
        Raise(NewException(GetCorlib(), "System", "ArgumentOutOfRangeException", "capacity"));
    // Doubling keeps the cost of many small appends low. The exact need wins when doubling isn't
    // enough: from 16 units, a need of 20 gives 32 and a need of 100 gives 100.
    size_t grown = capacity < 16 ? 16 : capacity * 2;
    if (grown < needed)
        grown = needed;
    auto* chars = static_cast<ArrayOf<char16_t>*>(NewArray(CharClass(), grown));
    // Only the units in use are copied; whatever lies beyond length has no meaning.
    if (sb->length > 0)
        std::memcpy(chars->begin(), sb->chars->begin(), static_cast<size_t>(sb->length) * sizeof(char16_t));
    sb->chars = chars;
}

// The one place where units are added. Reserve must come first, because the copy goes to the array
// that is current afterwards.
StringBuilder* AppendUnits(StringBuilder* sb, const char16_t* units, size_t count)
{
    Reserve(sb, static_cast<size_t>(sb->length) + count);
    std::memcpy(sb->chars->begin() + sb->length, units, count * sizeof(char16_t));
    sb->length += static_cast<int32_t>(count);
    return sb;
}
} // namespace

void StringBuilder::Ctor(int32_t capacity)
{
    if (capacity < 0)
        Raise(NewException(GetCorlib(), "System", "ArgumentOutOfRangeException", "capacity"));
    // A capacity of 0 is accepted and becomes 16.
    chars = static_cast<ArrayOf<char16_t>*>(NewArray(CharClass(), static_cast<uintptr_t>(capacity > 0 ? capacity : 16)));
    length = 0;
}

// Null appends nothing. Returning the builder itself is what allows calls to be chained.
StringBuilder* StringBuilder::Append(String* text)
{
    return text ? AppendUnits(this, text->Chars(), static_cast<size_t>(text->length)) : this;
}

StringBuilder* StringBuilder::AppendChar(char16_t c)
{
    return AppendUnits(this, &c, 1);
}

StringBuilder* StringBuilder::AppendUTF8(const char* text, size_t byteLength)
{
    if (text == nullptr || byteLength == 0)
        return this;
    return Append(NewString(text, byteLength));
}

// Null is allowed and leaves just the line break, which the AppendLine overload without arguments
// relies on. The break is a single '\n' on all platforms.
StringBuilder* StringBuilder::AppendLine(String* text)
{
    Append(text);
    return AppendChar(u'\n');
}

String* StringBuilder::ToString()
{
    return NewStringUTF16(chars ? chars->begin() : nullptr, static_cast<size_t>(length));
}

// Shrinking only moves the end and keeps the buffer, so a later append reuses the space.
void StringBuilder::set_Length(int32_t value)
{
    if (value < 0)
        Raise(NewException(GetCorlib(), "System", "ArgumentOutOfRangeException", "value"));
    if (value > length)
    {
        Reserve(this, static_cast<size_t>(value));
        // The units past the old end may hold text from before an earlier shrink. Clearing them
        // means that "abcd" set to length 1 and then to 3 reads as a and two zero units.
        std::memset(chars->begin() + length, 0, static_cast<size_t>(value - length) * sizeof(char16_t));
    }
    length = value;
}

// The object is created first and its constructor is then called by hand, which gives it the
// buffer that the append methods write to.
StringBuilder* NewStringBuilder(int32_t capacity)
{
    static Class* const k = FindClass(GetCorlib(), "System.Text", "StringBuilder");
    auto* sb = static_cast<StringBuilder*>(NewObject(k));
    sb->Ctor(capacity);
    return sb;
}

// ---- Random -------------------------------------------------------------------------------------
namespace
{
// One SplitMix64 step. It advances the caller's x, so repeated calls on the same variable give a
// sequence of well-mixed values even from small seeds.
uint64_t SplitMix(uint64_t& x)
{
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Fills both state words from successive steps on the local copy of seed, so close seeds still
// lead to very different states.
void Seed(SystemRandom* r, uint64_t seed)
{
    r->s0 = SplitMix(seed);
    r->s1 = SplitMix(seed);
    // All-zero state would stay zero for good, as shifts and XORs can't make a set bit out of
    // none.
    if ((r->s0 | r->s1) == 0)
        r->s1 = 1;
}
} // namespace

// The counter keeps generators apart that are created within the same clock tick. Relaxed order is
// enough, since only the uniqueness of each number matters.
void SystemRandom::Ctor()
{
    static std::atomic<uint64_t> counter{0};
    const uint64_t now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    Seed(this, now ^ (counter.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15ull));
}

void SystemRandom::CtorSeed(int32_t seed)
{
    // Going through uint32_t stops sign extension, so -1 seeds with 0xFFFFFFFF. The same seed
    // always gives the same sequence.
    Seed(this, static_cast<uint64_t>(static_cast<uint32_t>(seed)));
}

// An xorshift128+ step: the old s1 moves to s0, the mixed word becomes the new s1, and the result
// is the sum of the new and the old s1. The other methods all draw from here, so each draw moves
// the shared sequence on.
uint64_t SystemRandom::NextUInt64()
{
    uint64_t a = s0;
    const uint64_t b = s1;
    s0 = b;
    a ^= a << 23;
    s1 = a ^ b ^ (a >> 17) ^ (b >> 26);
    return s1 + b;
}

int32_t SystemRandom::Next()
{
    // The remainder lies between 0 and 2147483646, so the result is never negative and never the
    // largest int32_t.
    return static_cast<int32_t>(NextUInt64() % 2147483647ull);
}

// The upper bound is exclusive: NextRange(-2, 3) has a span of 5 and returns -2 to 2.
int32_t SystemRandom::NextRange(int32_t minValue, int32_t maxValue)
{
    if (minValue > maxValue)
        Raise(NewException(GetCorlib(), "System", "ArgumentOutOfRangeException", "minValue is greater than maxValue."));
    // Subtracting in 64 bits is needed because the full int32_t range spans 4294967295. Equal
    // bounds would mean a remainder by zero, so they return minValue without a draw.
    const uint64_t span = static_cast<uint64_t>(int64_t{maxValue} - int64_t{minValue});
    return span == 0 ? minValue : static_cast<int32_t>(int64_t{minValue} + static_cast<int64_t>(NextUInt64() % span));
}

double SystemRandom::NextDouble()
{
    // The top 53 bits are as many as a double holds exactly. Scaled by 2^-53 they give values from
    // 0 up to, but not including, 1.
    return static_cast<double>(NextUInt64() >> 11) * (1.0 / 9007199254740992.0);
}

void SystemRandom::NextBytes(ArrayOf<uint8_t>* buffer)
{
    if (buffer == nullptr)
        RaiseArgumentNull("buffer");
    for (uintptr_t i = 0; i < buffer->length; i += 8)
    {
        // One draw serves eight bytes, lowest byte first, taken by shifts so that the result
        // doesn't depend on the machine's byte order. A buffer of 10 bytes takes two draws and
        // drops the last six bytes.
        const uint64_t v = NextUInt64();
        for (uintptr_t k = 0; k < 8 && i + k < buffer->length; ++k)
            (*buffer)[i + k] = static_cast<uint8_t>(v >> (8 * k));
    }
}

SystemRandom* NewRandom()
{
    static Class* const k = FindClass(GetCorlib(), "System", "Random");
    auto* r = static_cast<SystemRandom*>(NewObject(k));
    r->Ctor();
    return r;
}

// ---- Guid ---------------------------------------------------------------------------------------
Guid NewGuid()
{
    // One engine per thread, so no lock is needed; it is seeded the first time a thread asks for a
    // Guid.
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    const uint64_t high = engine();
    const uint64_t low = engine();
    uint8_t bytes[16];
    std::memcpy(bytes, &high, 8);
    std::memcpy(bytes + 8, &low, 8);
    Guid g;
    std::memcpy(&g, bytes, sizeof g);
    // Version 4, variant 10.
    g.c = static_cast<int16_t>((static_cast<uint16_t>(g.c) & 0x0fff) | 0x4000);
    // Only the top two bits are fixed, so the fourth group of the text starts with 8, 9, a or b,
    // as the third starts with 4.
    g.d[0] = static_cast<uint8_t>((g.d[0] & 0x3f) | 0x80);
    return g;
}

// The dashed form is built first and the other forms are derived from it. A format of 0 means D,
// and an unknown letter raises FormatException.
std::string GuidToString(const Guid& guid, char format)
{
    char body[40];
    // The casts to unsigned 16-bit types matter: a negative b or c would otherwise be
    // sign-extended and print eight hex digits in place of four. The text takes 36 characters and
    // its terminator.
    std::snprintf(body, sizeof body, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", static_cast<uint32_t>(guid.a),
                  static_cast<uint16_t>(guid.b), static_cast<uint16_t>(guid.c), guid.d[0], guid.d[1], guid.d[2], guid.d[3],
                  guid.d[4], guid.d[5], guid.d[6], guid.d[7]);
    std::string text = body;
    switch (format)
    {
        case 'N':
        case 'n':
            text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
            return text;
        case 'B':
        case 'b': return "{" + text + "}";
        case 'P':
        case 'p': return "(" + text + ")";
        case 'D':
        case 'd':
        case 0: return text;
        default:
            Raise(NewException(GetCorlib(), "System", "FormatException",
                               "Format String can be only \"D\", \"d\", \"N\", \"n\", \"P\", \"p\", \"B\" or \"b\"."));
    }
}

// ---- DateTime -------------------------------------------------------------------------------------
namespace
{
// A DateTime packs its ticks into the low 62 bits and its kind into the top two. Neither kind bit
// set means that the kind is unspecified. kMaxTicks fits below the kind bits.
constexpr uint64_t kTicksMask = 0x3FFFFFFFFFFFFFFFull;
constexpr uint64_t kKindUtc = 1ull << 62;
constexpr uint64_t kKindLocal = 2ull << 62;
// A tick is 100 nanoseconds, counted from the start of year 1. This value is a whole number of
// days, 719162, so the divisions by kTicksPerDay below lose nothing.
constexpr int64_t kTicksAt1970 = 621355968000000000ll;
constexpr int64_t kMaxTicks = 3155378975999999999ll; // 9999-12-31 23:59:59.9999999

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Counts years from March, so that the leap day comes last and does not disturb the month
    // lengths: January and February belong to the year before.
    y -= m <= 2;
    // The adjustment makes the division round down for negative years as well, which keeps yoe
    // within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day within the March-based year, where 153 days make up five months. For 1970-01-01, y is
    // 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Undoes DaysFromCivil step by step. Day 0 becomes era 4, doe 135080, yoe 369, doy 306 and mp 10,
// which is January 1, and the final correction turns 1969 into 1970.
void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The corrections take the leap days out before dividing by 365. The last term matters on the
    // final day of an era only: doe 146096 would otherwise give year 400 in place of 399.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y = yoe + era * 400 + (m <= 2);
}

bool IsLeap(int64_t y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must already be within 1 to 12, as it indexes the table directly.
int64_t DaysInMonth(int64_t y, int64_t m)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

int64_t UtcTicksNow()
{
    // A Unix time in nanoseconds, divided by 100 to get ticks, is moved from the 1970 start to the
    // year 1 start.
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return kTicksAt1970 + std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
}

// Reads exactly `digits` decimal digits.
bool Number(std::string_view text, size_t& i, int digits, int64_t& out)
{
    // On failure the position and out are left partly advanced, so a caller has to give up and not
    // try another reading from there.
    out = 0;
    for (int k = 0; k < digits; ++k, ++i)
    {
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

// Moves on only when the character matches, which lets a caller test for alternatives or optional
// parts at the same position.
bool Expect(std::string_view text, size_t& i, char c)
{
    if (i < text.size() && text[i] == c)
    {
        ++i;
        return true;
    }
    return false;
}
} // namespace

int64_t DateTimeTicks(DateTime date)
{
    // The kind bits must be masked off before any arithmetic, or a UTC or local value would look
    // enormous.
    return static_cast<int64_t>(date.dateData & kTicksMask);
}

DateTime DateTimeUtcNow()
{
    return DateTime{static_cast<uint64_t>(UtcTicksNow()) | kKindUtc};
}

// The clock is read once, and the zone offset for that very second is added to the full-resolution
// ticks. Daylight saving time is thus included and the fraction of the second is kept.
DateTime DateTimeNow()
{
    const int64_t utc = UtcTicksNow();
    const std::time_t seconds = static_cast<std::time_t>((utc - kTicksAt1970) / kTicksPerSecond);
    std::tm local{};
    localtime_r(&seconds, &local);
    return DateTime{static_cast<uint64_t>(utc + static_cast<int64_t>(local.tm_gmtoff) * kTicksPerSecond) | kKindLocal};
}

// Writes month/day/year and a 24-hour time, independent of any culture. The fraction of the second
// and the kind don't appear in the text.
std::string DateTimeToString(DateTime date)
{
    const int64_t ticks = DateTimeTicks(date);
    const int64_t days = ticks / kTicksPerDay;
    const int64_t inDay = (ticks % kTicksPerDay) / kTicksPerSecond;
    int64_t y, m, d;
    // Moves the day count from the year 1 start to the 1970 start that CivilFromDays expects.
    CivilFromDays(days - kTicksAt1970 / kTicksPerDay, y, m, d);
    char text[40];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", static_cast<int>(m), static_cast<int>(d),
                  static_cast<int>(y), static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60),
                  static_cast<int>(inDay % 60));
    return text;
}

// Accepts YYYY-MM-DD or MM/DD/YYYY with an optional time, and reports failure by returning false.
// *result is written only on success.
bool DateTimeTryParse(std::string_view text, DateTime* result)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    size_t i = 0;
    int64_t y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
    // The fifth character tells the two layouts apart, and the length test comes first so that
    // short text is not read past its end. Such text fails in the other branch.
    if (text.size() >= 10 && text[4] == '-')
    {
        if (!Number(text, i, 4, y) || !Expect(text, i, '-') || !Number(text, i, 2, m) || !Expect(text, i, '-') ||
            !Number(text, i, 2, d))
            return false;
    }
    else if (!Number(text, i, 2, m) || !Expect(text, i, '/') || !Number(text, i, 2, d) || !Expect(text, i, '/') ||
             !Number(text, i, 4, y))
        return false;
    // A date alone means midnight, as the time fields start at 0. After a space or T, hours and
    // minutes are required.
    if (i < text.size())
    {
        if (!Expect(text, i, ' ') && !Expect(text, i, 'T'))
            return false;
        if (!Number(text, i, 2, hh) || !Expect(text, i, ':') || !Number(text, i, 2, mm))
            return false;
        // Seconds are optional, but a colon must be followed by two digits.
        if (Expect(text, i, ':') && !Number(text, i, 2, ss))
            return false;
        // The text has to be used up, so a fraction of a second or a zone suffix such as Z makes
        // the parse fail.
        if (i != text.size())
            return false;
    }
    // The order matters, since DaysInMonth may only run once the month is known to be valid. It
    // also turns down February 29 outside leap years. Number yields no negative values, so the
    // time fields need upper limits only.
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m) || hh > 23 || mm > 59 || ss > 59)
        return false;
    const int64_t days = DaysFromCivil(y, m, d) + kTicksAt1970 / kTicksPerDay;
    const int64_t ticks = days * kTicksPerDay + (hh * 3600 + mm * 60 + ss) * kTicksPerSecond;
    if (ticks < 0 || ticks > kMaxTicks)
        return false;
    // A null result lets a caller merely check the text. The stored value carries no kind bits, so
    // its kind is unspecified.
    if (result)
        *result = DateTime{static_cast<uint64_t>(ticks)};
    return true;
}
} // namespace ambrel

// ---- registration --------------------------------------------------------------------------------
AMBREL_MANAGED_NAME(ambrel::StringBuilder, "System.Text", "StringBuilder")
AMBREL_MANAGED_NAME(ambrel::Guid, "System", "Guid")
AMBREL_MANAGED_NAME(ambrel::DateTime, "System", "DateTime")
AMBREL_MANAGED_NAME(ambrel::TimeSpan, "System", "TimeSpan")

namespace
{
using namespace ambrel;

String* Utf8(const std::string& text)
{
    return NewString(text.c_str(), text.size());
}

void StringBuilderCtor(StringBuilder* self)
{
    self->Ctor(16);
}
// Gives managed code the overload without arguments; the null adds just the line break.
StringBuilder* StringBuilderAppendLineEmpty(StringBuilder* self)
{
    return self->AppendLine(nullptr);
}

Guid GuidNew()
{
    return NewGuid();
}
String* GuidText(Guid* self)
{
    return Utf8(GuidToString(*self));
}
String* GuidTextFormat(Guid* self, String* format)
{
    // Null and empty formats both mean D. Text longer than one byte raises here, and a single
    // wrong letter raises in GuidToString.
    const std::string f = format ? StringToUTF8(format) : std::string();
    if (f.size() > 1)
        Raise(NewException(GetCorlib(), "System", "FormatException", "Invalid format string."));
    return Utf8(GuidToString(*self, f.empty() ? 'D' : f[0]));
}
// The argument is any boxed object, so its class has to match before the data is unboxed and
// compared as raw bytes.
bool GuidEquals(Guid* self, Object* other)
{
    static Class* const guidClass = FindClass(GetCorlib(), "System", "Guid");
    return other != nullptr && other->klass == guidClass && std::memcmp(self, Unbox(other), sizeof(Guid)) == 0;
}
// Mixes a, b and c with two bytes of d. Equal values give equal hashes, and the cast of c to
// unsigned keeps its sign bits from overwriting the half taken from b.
int32_t GuidHash(Guid* self)
{
    return self->a ^ ((static_cast<int32_t>(self->b) << 16) | static_cast<uint16_t>(self->c)) ^
           ((self->d[2] << 24) | self->d[7]);
}
bool GuidEqual(Guid a, Guid b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
bool GuidNotEqual(Guid a, Guid b)
{
    return !GuidEqual(a, b);
}
// Registered below by its address as the static field Empty, so it has to exist for the whole run
// of the program.
Guid gGuidEmpty{};

DateTime DateTimeGetNow()
{
    return DateTimeNow();
}
DateTime DateTimeGetUtcNow()
{
    return DateTimeUtcNow();
}
int64_t DateTimeGetTicks(DateTime* self)
{
    return DateTimeTicks(*self);
}
String* DateTimeText(DateTime* self)
{
    return Utf8(DateTimeToString(*self));
}
// The raising form of DateTimeTryParse: null raises for argument s, and text that can't be read
// raises FormatException.
DateTime DateTimeParse(String* text)
{
    if (text == nullptr)
        RaiseArgumentNull("s");
    DateTime result{};
    if (!DateTimeTryParse(StringToUTF8(text), &result))
        Raise(NewException(GetCorlib(), "System", "FormatException", "String was not recognized as a valid DateTime."));
    return result;
}
// Subtracts the bare ticks without converting between kinds, so both dates should be of the same
// kind. The result is negative when a is the earlier one.
TimeSpan DateTimeSubtract(DateTime a, DateTime b)
{
    return TimeSpan{DateTimeTicks(a) - DateTimeTicks(b)};
}
int64_t TimeSpanTicks(TimeSpan* self)
{
    return self->ticks;
}
// Whole days, cut toward zero: 36 hours give 1 and -36 hours give -1, whereas TimeSpanTotalDays
// gives 1.5 and -1.5.
int32_t TimeSpanDays(TimeSpan* self)
{
    return static_cast<int32_t>(self->ticks / kTicksPerDay);
}
double TimeSpanTotalDays(TimeSpan* self)
{
    return static_cast<double>(self->ticks) / static_cast<double>(kTicksPerDay);
}
} // namespace

// Binds the C++ members and functions above to managed names. Free functions that take self go
// through InstanceMethod, while static ones go through Method with kStatic. Overloads are
// registered under the same managed name and told apart by their parameters.
AMBREL_CLASSES(AmbrelText)
{
    constexpr const char* kCorlib = "mscorlib.dll";
    constexpr uint16_t kStatic = kMethodPublic | kMethodStatic;
    // Used for the ToString, Equals and GetHashCode entries that stand in for Object's virtual
    // methods, and for the Random methods.
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineClass<StringBuilder>(kCorlib, "System.Text", "StringBuilder")
        .Flags(kTypeSealed | kTypeSerializable)
        .Field("m_ChunkChars", &StringBuilder::chars, kFieldPrivate)
        .Field("m_ChunkLength", &StringBuilder::length, kFieldPrivate)
        .InstanceMethod<&StringBuilderCtor>(".ctor")
        .Method<&StringBuilder::Ctor>(".ctor")
        .Method<&StringBuilder::Append>("Append")
        .Method<&StringBuilder::AppendChar>("Append")
        .InstanceMethod<&StringBuilderAppendLineEmpty>("AppendLine")
        .Method<&StringBuilder::AppendLine>("AppendLine")
        .Method<&StringBuilder::ToString>("ToString", kVirtual)
        .Method<&StringBuilder::get_Length>("get_Length")
        .Method<&StringBuilder::set_Length>("set_Length")
        .Method<&StringBuilder::get_Capacity>("get_Capacity");

    // The eight bytes of d appear as separate managed fields placed by explicit offsets, 24 to 31.
    // Those numbers don't follow the struct by themselves, so a change to Guid's layout means
    // changing them too.
    DefineValueType<Guid>(kCorlib, "System", "Guid")
        .Flags(kTypeSerializable)
        .Field("_a", &Guid::a, kFieldPrivate)
        .Field("_b", &Guid::b, kFieldPrivate)
        .Field("_c", &Guid::c, kFieldPrivate)
        .FieldOfType("_d", TypeRefOf<uint8_t>(), 24, kFieldPrivate)
        .FieldOfType("_e", TypeRefOf<uint8_t>(), 25, kFieldPrivate)
        .FieldOfType("_f", TypeRefOf<uint8_t>(), 26, kFieldPrivate)
        .FieldOfType("_g", TypeRefOf<uint8_t>(), 27, kFieldPrivate)
        .FieldOfType("_h", TypeRefOf<uint8_t>(), 28, kFieldPrivate)
        .FieldOfType("_i", TypeRefOf<uint8_t>(), 29, kFieldPrivate)
        .FieldOfType("_j", TypeRefOf<uint8_t>(), 30, kFieldPrivate)
        .FieldOfType("_k", TypeRefOf<uint8_t>(), 31, kFieldPrivate)
        .StaticField("Empty", &gGuidEmpty, kFieldPublic | kFieldStatic | kFieldInitOnly)
        .Method<&GuidNew>("NewGuid", kStatic)
        .InstanceMethod<&GuidText>("ToString", kVirtual)
        .InstanceMethod<&GuidTextFormat>("ToString")
        .InstanceMethod<&GuidEquals>("Equals", kVirtual)
        .InstanceMethod<&GuidHash>("GetHashCode", kVirtual)
        .Method<&GuidEqual>("op_Equality", kStatic)
        .Method<&GuidNotEqual>("op_Inequality", kStatic);

    DefineValueType<DateTime>(kCorlib, "System", "DateTime")
        .Flags(kTypeSerializable)
        .Field("dateData", &DateTime::dateData, kFieldPrivate)
        .Method<&DateTimeGetNow>("get_Now", kStatic)
        .Method<&DateTimeGetUtcNow>("get_UtcNow", kStatic)
        .InstanceMethod<&DateTimeGetTicks>("get_Ticks")
        .InstanceMethod<&DateTimeText>("ToString", kVirtual)
        .Method<&DateTimeParse>("Parse", kStatic)
        .Method<&DateTimeSubtract>("op_Subtraction", kStatic);
    // Next is registered twice, once without arguments and once with a range. Both constructors
    // fill s0 and s1 through Seed, and one of them must have run before numbers are drawn.
    DefineClass<SystemRandom>(kCorlib, "System", "Random")
        .Flags(kTypeSerializable)
        .Field("s0", &SystemRandom::s0, kFieldPrivate)
        .Field("s1", &SystemRandom::s1, kFieldPrivate)
        .Method<&SystemRandom::Ctor>(".ctor")
        .Method<&SystemRandom::CtorSeed>(".ctor")
        .Method<&SystemRandom::Next>("Next", kVirtual)
        .Method<&SystemRandom::NextRange>("Next", kVirtual)
        .Method<&SystemRandom::NextDouble>("NextDouble", kVirtual)
        .Method<&SystemRandom::NextBytes>("NextBytes", kVirtual);
    DefineValueType<TimeSpan>(kCorlib, "System", "TimeSpan")
        .Flags(kTypeSerializable)
        .Field("_ticks", &TimeSpan::ticks, kFieldPrivate)
        .InstanceMethod<&TimeSpanTicks>("get_Ticks")
        .InstanceMethod<&TimeSpanDays>("get_Days")
        .InstanceMethod<&TimeSpanTotalDays>("get_TotalDays");
}
