#pragma once
// The constant buffer of common type and field names. Files store offsets into
// it, so its content and order are fixed. Names that equal one of these are
// never copied: they point into the buffer.
#include <cstdint>

enum : uint32_t
{
    kCommonTypeStringsSize = 1043,
    kCommonTypeStringsCount = 100,
    kCommonStringBucketCount = 19,
};

extern const char kCommonTypeStrings[kCommonTypeStringsSize];

inline bool IsCommonString(const char* text)
{
    return text >= kCommonTypeStrings && text < kCommonTypeStrings + kCommonTypeStringsSize;
}

// Pointers into the buffer for the names code uses often, so that passing one
// is recognised without a search.
struct CommonTypeStringPointers
{
    const char* begin;
    const char* end;
    const char* Bool;
    const char* Char;
    const char* ColorRGBA;
    const char* Double;
    const char* First;
    const char* Float;
    const char* Int;
    const char* Map;
    const char* Pair;
    const char* PPtr_Material;
    const char* PPtr_Object;
    const char* PPtr_Sprite;
    const char* Quaternionf;
    const char* Rectf;
    const char* Second;
    const char* Set;
    const char* SInt16;
    const char* SInt32;
    const char* SInt64;
    const char* SInt8;
    const char* staticvector;
    const char* String;
    const char* UInt16;
    const char* UInt32;
    const char* UInt64;
    const char* UInt8;
    const char* unsigned_int;
    const char* Vector;
    const char* Vector2f;
    const char* Vector3f;
    const char* Vector4f;
    const char* empty;
};
extern const CommonTypeStringPointers CommonString;

// ELF hash of the characters taken as signed bytes.
uint32_t CommonStringHash(const char* text);

// The common-name index (19 buckets over the whole buffer), shared by object
// names and type trees.
namespace CommonStringTable
{
// Null for null; the text itself when it points into the buffer; the buffer's
// copy of an equal name; else null.
const char* Find(const char* text);
// Built by a start-up entry (label "String"); Find builds it on first use.
void Initialize();
void Cleanup();
} // namespace CommonStringTable
