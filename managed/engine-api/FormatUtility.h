#pragma once
// FormatUtility: the one text-forming routine of the value types, and the
// small helpers the value types share (boxing, their classes, index errors).
#include <initializer_list>

#include "Platform/ambrel/ClassBuilder.h"

namespace VeltoEngine
{
struct FormatUtility
{
    // Composite formatting ("{0}", "{1:F2}", "{2,-8}", "{{" and "}}") of the
    // arguments with no format provider.
    static ambrel::String* Format(ambrel::String* format, ambrel::ArrayOf<ambrel::Object*>* args);
};

// Format with the arguments given in place (they live on the stack, which the
// collector scans).
ambrel::String* FormatArgs(const char* format, std::initializer_list<ambrel::Object*> args);
// The class library's number texts: Single.ToString(format); a null or empty
// format is "G".
ambrel::String* SingleToString(float value, ambrel::String* format);
ambrel::Object* BoxSingle(float value);
ambrel::Object* BoxByte(uint8_t value);

// The class of an engine value type, found once.
ambrel::Class* FindEngineClass(const char* name);
template <typename T>
ambrel::Class* EngineClassOf()
{
    static ambrel::Class* const klass = FindEngineClass(ambrel::ManagedName<T>::name);
    return klass;
}
template <typename T>
ambrel::Object* BoxValue(const T& value)
{
    return ambrel::Box(EngineClassOf<T>(), &value);
}
// The value inside other when it is a boxed T, else null.
template <typename T>
const T* UnboxIf(ambrel::Object* other)
{
    if (other == nullptr || other->klass != EngineClassOf<T>())
        return nullptr;
    return static_cast<const T*>(ambrel::Unbox(other));
}

[[noreturn]] void RaiseIndexOutOfRange(const char* message);

// The format text Vector4 and Quaternion share.
extern const char* const kVector4Format;
}
