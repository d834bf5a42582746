#include "managed/game/level/PieceData.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Game::PieceData
{
namespace
{
ambrel::Class* Corlib(const char* nameSpace, const char* name)
{
    return ambrel::FindClass(ambrel::GetCorlib(), nameSpace, name);
}

[[noreturn]] void RaiseCorlib(const char* name, const char* message)
{
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", name, message));
}

// Compares the generic definition, so a Dictionary or List passes whatever its type arguments are.
// Null gives false, which is why AsMap and AsList test for it first.
bool IsInstanceOf(ambrel::Object* value, const char* nameSpace, const char* definition)
{
    return value != nullptr && value->klass->genericDefinition == Corlib(nameSpace, definition);
}

// Reads the raw contents of the box, so the caller must have checked that its class matches T
// exactly.
template <typename T>
T UnboxAs(ambrel::Object* value)
{
    return *static_cast<T*>(ambrel::Unbox(value));
}

// A boxed number or Boolean as a double; false for anything else.
bool NumberOf(ambrel::Object* value, double& number, bool& integral, int64_t& integer)
{
    ambrel::Class* k = value->klass;
    integral = true;
    // Integers are also handed out as int64, because a double cannot hold each of them above 2^53.
    // For a Double or Single the integer is left untouched.
    if (k == Corlib("System", "Int64"))
        integer = UnboxAs<int64_t>(value);
    else if (k == Corlib("System", "Int32"))
        integer = UnboxAs<int32_t>(value);
    else if (k == Corlib("System", "Int16"))
        integer = UnboxAs<int16_t>(value);
    else if (k == Corlib("System", "Byte"))
        integer = UnboxAs<uint8_t>(value);
    else if (k == Corlib("System", "Boolean"))
        integer = UnboxAs<bool>(value) ? 1 : 0;
    else
    {
        integral = false;
        if (k == Corlib("System", "Double"))
            number = UnboxAs<double>(value);
        else if (k == Corlib("System", "Single"))
            number = UnboxAs<float>(value);
        else
            return false;
        return true;
    }
    number = static_cast<double>(integer);
    return true;
}

// Invariant number text, as the class library's parse of a string accepts it.
double ParseNumber(ambrel::Object* value)
{
    const std::string text = ambrel::StringToUTF8(static_cast<ambrel::String*>(value));
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    char* end = nullptr;
    errno = 0;
    const double number = std::strtod(begin, &end);
    while (end != nullptr && (*end == ' ' || *end == '\t'))
        ++end;
    // The whole text must be a number: "1.5 " passes, while "1.5x" and an empty text raise.
    if (end == begin || end == nullptr || *end != '\0')
        RaiseCorlib("FormatException", "Input string was not in a correct format.");
    return number;
}

// Null counts as the integer 0. Text is never integral, so even "7" takes the floating-point way
// through the converters.
double ToDouble(ambrel::Object* value, bool* integral = nullptr, int64_t* integer = nullptr)
{
    double number = 0.0;
    bool isIntegral = false;
    int64_t whole = 0;
    if (value == nullptr)
        isIntegral = true;
    else if (value->klass == Corlib("System", "String"))
        number = ParseNumber(value);
    else if (!NumberOf(value, number, isIntegral, whole))
        RaiseCorlib("InvalidCastException", "Object must implement IConvertible.");
    if (integral != nullptr)
        *integral = isIntegral;
    if (integer != nullptr)
        *integer = whole;
    return number;
}
} // namespace

ambrel::Dictionary* NewMap()
{
    return ambrel::NewDictionary(Corlib("System", "String"), Corlib("System", "Object"));
}

ambrel::List* NewList()
{
    return ambrel::NewList(Corlib("System", "Object"));
}

void SetFloat(ambrel::Dictionary* map, const char* key, float value)
{
    Set(map, key, ambrel::Box(Corlib("System", "Single"), &value));
}

void SetInt(ambrel::Dictionary* map, const char* key, int32_t value)
{
    Set(map, key, ambrel::Box(Corlib("System", "Int32"), &value));
}

void Set(ambrel::Dictionary* map, const char* key, ambrel::Object* value)
{
    ambrel::DictionarySet(map, ambrel::NewString(key), value);
}

// Answers for the key, so a key stored with a null value counts as present.
bool Has(ambrel::Dictionary* map, const char* key)
{
    ambrel::Object* value = nullptr;
    return ambrel::DictionaryTryGetValue(map, ambrel::NewString(key), &value);
}

// A missing key raises, so a null result means that null was stored under the key. The numeric
// converters then read it as 0, and AsMap and AsList pass it on.
ambrel::Object* Get(ambrel::Dictionary* map, const char* key)
{
    if (map == nullptr)
        ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "NullReferenceException",
                                           "Object reference not set to an instance of an object"));
    ambrel::Object* value = nullptr;
    if (!ambrel::DictionaryTryGetValue(map, ambrel::NewString(key), &value))
    {
        const std::string message = std::string("The given key '") + key + "' was not present in the dictionary.";
        ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System.Collections.Generic", "KeyNotFoundException",
                                           message.c_str()));
    }
    return value;
}

float ToSingle(ambrel::Object* value)
{
    return static_cast<float>(ToDouble(value));
}

int32_t ToInt32(ambrel::Object* value)
{
    bool integral = false;
    int64_t integer = 0;
    const double number = ToDouble(value, &integral, &integer);
    // Fractions are rounded, not cut off: 2.5 gives 2 and 3.5 gives 4.
    if (!integral)
    {
        if (!(number > -2147483649.0 && number < 2147483648.0))
            RaiseCorlib("OverflowException", "Value was either too large or too small for an Int32.");
        return static_cast<int32_t>(std::nearbyint(number)); // the default rounding: half to even
    }
    // Tested on the exact int64, so 3000000000 raises instead of wrapping round.
    if (integer < INT32_MIN || integer > INT32_MAX)
        RaiseCorlib("OverflowException", "Value was either too large or too small for an Int32.");
    return static_cast<int32_t>(integer);
}

float ToSingleViaDecimal(ambrel::Object* value)
{
    bool integral = false;
    int64_t integer = 0;
    const double number = ToDouble(value, &integral, &integer);
    // Whole numbers skip the decimal text step below.
    if (integral)
        return static_cast<float>(static_cast<double>(integer));
    constexpr double kDecimalMax = 79228162514264337593543950335.0;
    // NaN compares false with any limit, so it needs the isfinite test to be caught.
    if (!std::isfinite(number) || std::fabs(number) > kDecimalMax)
        RaiseCorlib("OverflowException", "Value was either too large or too small for a Decimal.");
    // A double becomes a decimal of at most 15 significant digits.
    char text[40];
    // One digit before the point and 14 after it make the 15: 0.30000000000000004 becomes
    // 3.00000000000000e-01 and is read back as 0.3.
    std::snprintf(text, sizeof text, "%.14e", number);
    return static_cast<float>(std::strtod(text, nullptr));
}

// Null passes through as null, so a caller that needs a map must test for it; an object of another
// class raises.
ambrel::Dictionary* AsMap(ambrel::Object* value)
{
    if (value != nullptr && !IsInstanceOf(value, "System.Collections.Generic", "Dictionary`2"))
        RaiseCorlib("InvalidCastException", "Specified cast is not valid.");
    return static_cast<ambrel::Dictionary*>(value);
}

// Follows the same rule as AsMap: null stays null, and anything but a List raises before the cast.
ambrel::List* AsList(ambrel::Object* value)
{
    if (value != nullptr && !IsInstanceOf(value, "System.Collections.Generic", "List`1"))
        RaiseCorlib("InvalidCastException", "Specified cast is not valid.");
    return static_cast<ambrel::List*>(value);
}
} // namespace Game::PieceData
