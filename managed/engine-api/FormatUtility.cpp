#include "managed/engine-api/FormatUtility.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace VeltoEngine
{
using ambrel::Class;
using ambrel::Object;
using ambrel::String;

namespace
{
// The class library has no FormatException yet; format errors are argument
// errors carrying its messages.
[[noreturn]] void RaiseFormatError(const char* message)
{
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "ArgumentException", message));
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
    int point = 0;
    bool negative = false;
};

Digits MakeDigits(double value, int precision)
{
    Digits d;
    d.negative = std::signbit(value);
    if (value == 0.0)
        return d;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, std::fabs(value));
    const char* e = std::strchr(buffer, 'e');
    for (const char* p = buffer; p < e; ++p)
        if (*p >= '0' && *p <= '9')
            d.digits.push_back(*p);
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
    if (keep < 0)
    {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up)
    {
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
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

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
    if (grouped)
        for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3)
            s.insert(s.begin() + i, ',');
    return s;
}

std::string Fixed(Digits d, int decimals, bool grouped)
{
    RoundDigits(d, d.point + decimals);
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
    s += Exponent(d.digits.empty() ? 0 : d.point - 1, expDigits, true);
    return s;
}

std::string General(Digits d, int precision, char e)
{
    RoundDigits(d, precision);
    if (d.digits.empty())
        return "0";
    std::string s = d.negative ? "-" : "";
    const int exponent = d.point - 1;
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
    for (char c : fraction)
    {
        if (c == '0')
            minFraction = ++maxFraction;
        else if (c == '#')
            ++maxFraction;
    }
    const bool grouped = integer.find(',') != std::string_view::npos;

    Digits d = value;
    RoundDigits(d, d.point + maxFraction);
    std::string s = (d.negative && !d.digits.empty()) ? "-" : "";
    std::string intText = d.point > 0 && !d.digits.empty() ? IntegerPart(d, false) : "";
    while (static_cast<int>(intText.size()) < minInteger)
        intText.insert(intText.begin(), '0');
    if (grouped)
        for (int i = static_cast<int>(intText.size()) - 3; i > 0; i -= 3)
            intText.insert(intText.begin() + i, ',');
    std::string fracText;
    for (int i = 0; i < maxFraction; ++i)
        fracText.push_back(DigitAt(d, d.point + i));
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
    if (format.empty() || !std::isalpha(static_cast<unsigned char>(format[0])) || format.size() > 3)
        return false;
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
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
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
            return General(MakeDigits(value, p > typePrecision ? p : typePrecision), p, letter == 'G' ? 'E' : 'e');
        }
        case 'R':
        case 'r':
        {
            // The shortest of the type's precision and two more digits that
            // reads back unchanged.
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.*g", typePrecision, value);
            const bool exact = typePrecision == 7 ? std::strtof(buffer, nullptr) == static_cast<float>(value)
                                                  : std::strtod(buffer, nullptr) == value;
            const int p = exact ? typePrecision : typePrecision + 2;
            return General(MakeDigits(value, p), p, 'E');
        }
        case 'F':
        case 'f':
            return Fixed(MakeDigits(value, typePrecision), precision < 0 ? 2 : precision, false);
        case 'N':
        case 'n':
            return Fixed(MakeDigits(value, typePrecision), precision < 0 ? 2 : precision, true);
        case 'E':
        case 'e':
            return Scientific(MakeDigits(value, typePrecision), precision < 0 ? 6 : precision, letter, 3);
        case 'P':
        case 'p':
            return Fixed(MakeDigits(value * 100.0, typePrecision), precision < 0 ? 2 : precision, true) + " %";
        default:
            RaiseFormatError("Format specifier was invalid.");
    }
}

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
            std::string digits = isUnsigned ? std::to_string(unsignedValue)
                                            : std::to_string(value < 0 ? -static_cast<uint64_t>(value)
                                                                       : static_cast<uint64_t>(value));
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
            while (static_cast<int>(s.size()) < precision)
                s.insert(s.begin(), '0');
            return s;
        }
        default:
            return FormatReal(isUnsigned ? static_cast<double>(unsignedValue) : static_cast<double>(value), 15, format);
    }
}

String* CallToString(Object* value)
{
    static const ambrel::Method* const objectToString = [] {
        for (const ambrel::Method* m : CorlibClass("Object")->methods)
            if (m->name == "ToString" && m->params.empty())
                return m;
        return static_cast<const ambrel::Method*>(nullptr);
    }();
    const ambrel::Method* method = ambrel::GetVirtualMethod(value->klass, objectToString);
    if (method == nullptr)
        method = objectToString;
    Object* exception = nullptr;
    Object* text = ambrel::Invoke(method, value, nullptr, &exception);
    if (exception)
        ambrel::Raise(exception);
    return static_cast<String*>(text);
}

std::string ArgumentText(Object* value, std::string_view format)
{
    if (value == nullptr)
        return std::string();
    const Class* k = value->klass;
    const void* data = k->valueType ? ambrel::Unbox(value) : nullptr;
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

std::string Composite(std::string_view format, Object* const* args, size_t count)
{
    std::string out;
    size_t i = 0;
    while (i < format.size())
    {
        const char c = format[i];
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
            while (i < format.size() && format[i] != '}')
                ++i;
            itemFormat = format.substr(start, i - start);
        }
        if (i >= format.size() || format[i] != '}')
            RaiseFormatError(kBadFormat);
        ++i;
        if (index >= count)
            RaiseFormatError(kBadIndex);
        std::string text = ArgumentText(args[index], itemFormat);
        const size_t width = static_cast<size_t>(alignment < 0 ? -alignment : alignment);
        if (text.size() < width)
        {
            if (alignment > 0)
                text.insert(0, width - text.size(), ' ');
            else
                text.append(width - text.size(), ' ');
        }
        out += text;
    }
    return out;
}
}

String* FormatUtility::Format(String* format, ambrel::ArrayOf<Object*>* args)
{
    // The string class of this runtime needs no initialisation of its own.
    if (format == nullptr)
        ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "ArgumentNullException",
                                           "Argument cannot be null.\nParameter name: format"));
    const std::string text = ambrel::StringToUTF8(format);
    const std::string result =
        Composite(text, args ? args->begin() : nullptr, args ? static_cast<size_t>(args->length) : 0);
    return ambrel::NewString(result.c_str(), result.size());
}

String* FormatArgs(const char* format, std::initializer_list<Object*> args)
{
    const std::string result = Composite(format, args.begin(), args.size());
    return ambrel::NewString(result.c_str(), result.size());
}

String* SingleToString(float value, String* format)
{
    const std::string f = format ? ambrel::StringToUTF8(format) : std::string();
    const std::string result = FormatReal(value, 7, f);
    return ambrel::NewString(result.c_str(), result.size());
}

Object* BoxSingle(float value)
{
    static Class* const single = CorlibClass("Single");
    return ambrel::Box(single, &value);
}

Object* BoxByte(uint8_t value)
{
    static Class* const byte = CorlibClass("Byte");
    return ambrel::Box(byte, &value);
}

Class* FindEngineClass(const char* name)
{
    return ambrel::FindClass(ambrel::FindImage("VeltoEngine.dll"), "VeltoEngine", name);
}

void RaiseIndexOutOfRange(const char* message)
{
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "IndexOutOfRangeException", message));
}
}

AMBREL_REGISTER(VeltoEngineFormatUtility)
{
    using namespace ambrel;
    DefineClass("VeltoEngine.dll", "VeltoEngine", "FormatUtility", sizeof(ambrel::Object))
        .Flags(kTypeAbstract | kTypeSealed)
        .Method<&VeltoEngine::FormatUtility::Format>("Format");
}
