#pragma once
// The game's JSON text reader and writer. A parsed graph is made of the class
// library's containers: an object is a Dictionary (string keys, members in
// text order, a repeated name keeping its last value), an array a List of
// objects, a string a String, a number a boxed Int64 (integer text) or Double
// (text with '.', an exponent, NaN or Infinity), true and false boxed
// Booleans, null a null reference.
//
// Numbers are written in an invariant form that reads back to the same value:
// doubles and floats always show '.' or an exponent, NaN and the infinities
// are written as the words NaN, Infinity and -Infinity, which the reader
// takes back. Main thread only.
#include "Platform/ambrel/Ambrel.h"
#include "Platform/ambrel/ClassLibrary.h"

#include <cstdint>

namespace Game
{
using ambrel::Object;
using ambrel::String;

struct Json
{
    // Nesting deeper than this is an error, so a crafted text cannot exhaust
    // the stack.
    static constexpr int kMaxDepth = 256;
    // A number word longer than this is an error.
    static constexpr int kMaxNumberLength = 400;

    // One value from the start of text; null for a null or empty text or a
    // text that does not form a value (an object or array cut short is null
    // as a whole); trailing text is ignored. Raises FormatException for
    // nesting beyond kMaxDepth or a bad \u escape, and OverflowException for
    // a number beyond the range of a double or longer than kMaxNumberLength.
    // Nothing is returned in part: an error leaves no graph behind.
    static Object* Deserialize(String* text);
    // The same for a text that must hold one value only: anything but blanks
    // after it raises FormatException.
    static Object* DeserializeWhole(String* text);
    // Compact JSON text (no blanks or line breaks).
    static String* Serialize(Object* value);

    // Typed helpers over parsed graphs and for building them.
    static ambrel::Dictionary* NewObject();
    static ambrel::List* NewArray();
    static Object* BoxInt64(int64_t value);
    static Object* BoxDouble(double value);
    static Object* BoxBool(bool value);
    // The member of a parsed object, or null when absent (or not an object).
    static Object* Member(Object* object, const char* name);
    // The member, as the dictionary's indexer reads it: KeyNotFoundException
    // when absent, InvalidCastException for a value that is no object,
    // NullReferenceException for null.
    static Object* RequireMember(Object* object, const char* name);
    static void SetMember(ambrel::Dictionary* object, const char* name, Object* value);
    // Conversions of a boxed number as the class library's Convert does them:
    // Int64, Int32, Double and Single (rounded half to even), Boolean (1 or
    // 0); null is 0; another value raises InvalidCastException, a value
    // outside the result's range (or NaN) OverflowException.
    static int32_t ToInt32(Object* value);
    static int64_t ToInt64(Object* value);
    static double ToDouble(Object* value);
    // Boolean conversion: Boolean, or a number (non-zero is true), null is
    // false; others raise InvalidCastException.
    static bool ToBoolean(Object* value);
    static bool IsDictionary(Object* value);
    static bool IsList(Object* value);
};
} // namespace Game
