// Objects, boxes, strings and arrays.
#include <cstring>
#include <limits>

#include "Platform/ambrel/RuntimeInternal.h"

namespace ambrel
{
namespace
{
// Creates the runtime's heap objects and converts text between UTF-8 and UTF-16. NewObject,
// AllocateString and NewArray take memory from AllocateObjectMemory, tell it whether the object
// holds references and has a finalizer, and then write the class pointer into the header. What
// cannot be made yields null rather than an exception, so callers test the result. No constructor
// runs on allocation; RunDefaultConstructor is a separate step. Box and Unbox place a value
// directly behind the Object header.
bool Instantiable(const Class* k)
{
    if (k == nullptr || k->genericParameter)
        return false;
    if (k->flags & (kTypeAbstract | kTypeInterface))
        return false;
    if (k->generic && k->genericDefinition == nullptr)
        return false; // open generic definition
    return k->elementType != kElementSzArray && k->elementType != kElementVoid;
}

} // namespace

namespace internal
{
// Appends the UTF-16 form of a UTF-8 text; malformed bytes become U+FFFD.
void DecodeUTF8(const unsigned char* s, size_t n, std::u16string& out)
{
    size_t i = 0;
    while (i < n)
    {
        // The lead byte's high bits tell how many continuation bytes follow, and the mask leaves
        // its payload bits in `c`.
        uint32_t c = s[i];
        int extra = 0;
        if (c < 0x80)
            extra = 0;
        else if ((c & 0xE0) == 0xC0)
            extra = 1, c &= 0x1F;
        else if ((c & 0xF0) == 0xE0)
            extra = 2, c &= 0x0F;
        else if ((c & 0xF8) == 0xF0)
            extra = 3, c &= 0x07;
        else
        {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k)
        {
            if (i + k >= n || (s[i + k] & 0xC0) != 0x80)
            {
                ok = false;
                break;
            }
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        if (!ok)
        {
            // Only the lead byte is consumed, so the bytes after it are tried as new starts. E2 82
            // 41 gives U+FFFD for E2, U+FFFD for the stray 82, then 'A'.
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        i += extra + 1;
        if (c >= 0x10000)
        {
            // Beyond the 16-bit range a surrogate pair is needed: U+1F600 less 0x10000 is 0xF600,
            // whose upper bits 0x3D give D83D and lower ten bits 0x200 give DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(c));
    }
}
}

Object* NewObject(Class* klass)
{
    if (!Instantiable(klass))
        return nullptr;
    // instanceSize already includes the Object header.
    void* p = internal::AllocateObjectMemory(static_cast<size_t>(klass->instanceSize), klass->hasReferences,
                                             klass->finalizer != nullptr);
    if (p == nullptr)
        return nullptr;
    Object* o = static_cast<Object*>(p);
    o->klass = klass;
    return o;
}

// Null for a class that is not a value type. A null `value` skips the copy and leaves the box as
// allocated.
Object* Box(Class* valueClass, const void* value)
{
    if (valueClass == nullptr || !valueClass->valueType)
        return nullptr;
    Object* o = NewObject(valueClass);
    // The size less the header is the value's own size, so a 12-byte struct copies 12 bytes to
    // just behind the header.
    if (o && value)
        std::memcpy(reinterpret_cast<char*>(o) + sizeof(Object), value,
                    static_cast<size_t>(valueClass->instanceSize) - sizeof(Object));
    return o;
}

// Points into the box, not at a copy: writes change the boxed value, and the pointer is good only
// while the box lives. The type is not checked here.
void* Unbox(Object* boxed)
{
    return boxed ? reinterpret_cast<char*>(boxed) + sizeof(Object) : nullptr;
}

namespace
{
// A string of that many characters, its text left to the caller.
String* AllocateString(size_t length)
{
    internal::Registry& reg = internal::GetRegistry();
    // Keeps the length within int32_t, so the cast below loses nothing.
    if (length > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2 - 16))
        return nullptr;
    // One char16_t more than the length is reserved behind the text.
    const size_t size = String::kCharsOffset + (length + 1) * sizeof(char16_t);
    void* p = internal::AllocateObjectMemory(size, false, false);
    if (p == nullptr)
        return nullptr;
    String* s = static_cast<String*>(p);
    s->klass = reg.stringClass;
    s->length = static_cast<int32_t>(length);
    return s;
}
} // namespace

// The length is explicit, so embedded zero characters are kept.
String* NewStringUTF16(const char16_t* text, size_t length)
{
    String* s = AllocateString(length);
    if (s && length)
        std::memcpy(s->Chars(), text, length * sizeof(char16_t));
    return s;
}

String* NewString(const char* utf8, size_t byteLength)
{
    // A null text gives an empty string, not a null reference.
    if (utf8 == nullptr)
        byteLength = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8);
    size_t ascii = 0;
    while (ascii < byteLength && bytes[ascii] < 0x80)
        ++ascii;
    if (ascii == byteLength)
    {
        // Most texts the engine passes are plain ASCII: widened in place,
        // without a decoded copy between.
        String* s = AllocateString(byteLength);
        if (s)
            for (size_t i = 0; i < byteLength; ++i)
                s->Chars()[i] = static_cast<char16_t>(bytes[i]);
        return s;
    }
    std::u16string text;
    internal::DecodeUTF8(bytes, byteLength, text);
    // The decoded text's own length counts here: UTF-16 units can be fewer than the UTF-8 bytes.
    return NewStringUTF16(text.data(), text.size());
}

String* NewString(const char* utf8)
{
    return NewString(utf8, utf8 ? std::strlen(utf8) : 0);
}

std::string StringToUTF8(const String* s)
{
    std::string out;
    if (s == nullptr)
        return out;
    const char16_t* c = s->Chars();
    for (int32_t i = 0; i < s->length; ++i)
    {
        uint32_t u = c[i];
        // A high surrogate followed by a low one is joined into one code point and uses up both
        // units. D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98
        // 80.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s->length && c[i + 1] >= 0xDC00 && c[i + 1] <= 0xDFFF)
        {
            u = 0x10000 + ((u - 0xD800) << 10) + (c[i + 1] - 0xDC00);
            ++i;
        }
        if (u < 0x80)
            out.push_back(static_cast<char>(u));
        else if (u < 0x800)
        {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
        else if (u < 0x10000)
        {
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xF0 | (u >> 18)));
            out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

Array* NewArray(Class* elementClass, uintptr_t length)
{
    Class* arrayClass = GetArrayClass(elementClass, 1);
    if (arrayClass == nullptr || elementClass->elementType == kElementVoid)
        return nullptr;
    // Value types lie in the array inline at their element size; any other element is one pointer.
    const size_t elementSize = elementClass->valueType ? static_cast<size_t>(elementClass->elementSize) : sizeof(void*);
    const bool references = !elementClass->valueType || elementClass->hasReferences;
    // Dividing the limit, rather than multiplying the length, keeps the test itself from
    // overflowing. It bounds header and elements together to the int32_t range.
    if (elementSize && length > (std::numeric_limits<int32_t>::max() - Array::kDataOffset) / elementSize)
        return nullptr;
    void* p = internal::AllocateObjectMemory(Array::kDataOffset + length * elementSize, references, false);
    if (p == nullptr)
        return nullptr;
    Array* a = static_cast<Array*>(p);
    a->klass = arrayClass;
    a->length = length;
    return a;
}

void RunDefaultConstructor(Object* object, Object** exception)
{
    if (exception)
        *exception = nullptr;
    if (object == nullptr)
        return;
    // Searches the object's own class and not its bases, whose constructors do not stand in for
    // it. Without a parameterless one nothing runs, and `exception` stays null.
    for (const Method* m : object->klass->methods)
        if (m->name == ".ctor" && m->params.empty() && (m->flags & kMethodStatic) == 0)
        {
            Invoke(m, object, nullptr, exception);
            return;
        }
}
}
