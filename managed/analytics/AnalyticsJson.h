#pragma once
// The analytics client's JSON reader and writer: dictionaries as objects (in
// insertion order), lists and arrays as arrays, texts, booleans and numbers
// as JSON values; read back, objects are dictionaries from text to value,
// arrays lists, whole numbers 64-bit integers and other numbers doubles.
#include "Platform/ambrel/ClassLibrary.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace VeltoEngine::Analytics
{
// How deep values nest in the text written and read: the writer refuses
// deeper values, the reader deeper arrays and objects (a cached answer of
// the server is read at every start).
constexpr int kMaxJsonDepth = 64;
// Null for a value of a type the writer does not know, or one nested deeper
// than kMaxJsonDepth.
ambrel::String* WriteJson(ambrel::Object* value);
// An event record: its type and time first (the keys are plain ASCII), then
// the members in their order; null as WriteJson.
ambrel::String* WriteRecordJson(const char* typeKey, ambrel::String* type, const char* timeKey, int64_t time,
                                ambrel::Dictionary* members);
// The same record as UTF-8, for the cloud service's queue without a managed
// string between: valid until the next write; empty where WriteJson gives null.
std::string_view WriteRecordText(const char* typeKey, ambrel::String* type, const char* timeKey, int64_t time,
                                 ambrel::Dictionary* members);
// A record whose members the caller knows (keys plain ASCII), written in
// this order without a dictionary.
struct RecordMember
{
    const char* key;
    ambrel::Object* value;
};
std::string_view WriteRecordText(const char* typeKey, ambrel::String* type, const char* timeKey, int64_t time,
                                 const RecordMember* members, size_t count);
// "Try to read an object": false for unreadable text, and for arrays and
// objects nested deeper than kMaxJsonDepth; otherwise the value read (null
// for the JSON null) in `result`.
bool TryReadJson(ambrel::String* text, ambrel::Object** result);

// Boxing helpers of the client.
ambrel::Object* BoxInt32(int32_t value);
ambrel::Object* BoxInt64(int64_t value);
ambrel::Object* BoxBool(bool value);
ambrel::Object* BoxDouble(double value);
ambrel::Dictionary* NewValueDictionary();
// The managed string of one of the client's fixed texts, made once per
// literal (looked up by its address).
ambrel::String* FixedText(const char* literal);
// The boxed value's class is System.<name>.
bool IsBoxed(const ambrel::Object* value, const char* name);

// The texts and boxed scalars of the class library, told apart by class;
// Other for null and every other class.
enum class ValueKind : uint8_t
{
    Other,
    String,
    Boolean,
    Char,
    SByte,
    Byte,
    Int16,
    UInt16,
    Int32,
    UInt32,
    Int64,
    UInt64,
    Single,
    Double,
};
ValueKind KindOf(const ambrel::Object* value);
} // namespace VeltoEngine::Analytics
