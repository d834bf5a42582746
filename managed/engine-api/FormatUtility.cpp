/*
 * Turns values into managed strings and boxed objects for the engine's value types. Formatting is
 * done by the runtime's helpers on UTF-8 text, and the result is then copied into a new managed
 * string. Managed callers enter through Format, while native code uses the free functions.
 */
#include "managed/engine-api/FormatUtility.h"

#include "Platform/ambrel/ClassLibrary.h"

#include <string>

namespace VeltoEngine
{
using ambrel::Class;
using ambrel::Object;
using ambrel::String;

namespace
{
Class* CorlibClass(const char* name)
{
    return ambrel::FindClass(ambrel::GetCorlib(), "System", name);
}
} // namespace

String* FormatUtility::Format(String* format, ambrel::ArrayOf<Object*>* args)
{
    // The string class of this runtime needs no initialisation of its own.
    if (format == nullptr)
        ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "ArgumentNullException",
                                           "Argument cannot be null.\nParameter name: format"));
    // Reached with a non-null format; args is passed on unchecked.
    return ambrel::StringFormat(format, args);
}

String* FormatArgs(const char* format, std::initializer_list<Object*> args)
{
    const std::string result = ambrel::FormatComposite(format, args.begin(), args.size());
    return ambrel::NewString(result.c_str(), result.size());
}

String* SingleToString(float value, String* format)
{
    // A null format becomes an empty one, so both take the same path.
    const std::string f = format ? ambrel::StringToUTF8(format) : std::string();
    const std::string result = ambrel::FormatSingle(value, f);
    return ambrel::NewString(result.c_str(), result.size());
}

Object* BoxSingle(float value)
{
    // Looked up on the first call and kept, so later boxing skips the search by name.
    static Class* const single = CorlibClass("Single");
    return ambrel::Box(single, &value);
}

Object* BoxByte(uint8_t value)
{
    static Class* const byte = CorlibClass("Byte");
    return ambrel::Box(byte, &value);
}

// Searches on each call; EngineClassOf keeps the result per type.
Class* FindEngineClass(const char* name)
{
    return ambrel::FindClass(ambrel::FindImage("VeltoEngine.dll"), "VeltoEngine", name);
}

void RaiseIndexOutOfRange(const char* message)
{
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "IndexOutOfRangeException", message));
}
}

AMBREL_CLASSES(VeltoEngineFormatUtility)
{
    using namespace ambrel;
    // Abstract and sealed together are how .NET marks a static class.
    DefineClass("VeltoEngine.dll", "VeltoEngine", "FormatUtility", sizeof(ambrel::Object))
        .Flags(kTypeAbstract | kTypeSealed)
        .Method<&VeltoEngine::FormatUtility::Format>("Format");
}
