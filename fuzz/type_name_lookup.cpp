// Looks arbitrary text up as a type name, with and without an assembly part,
// as the stored object-argument types of event listeners are: must answer a
// class or null, never crash, and a found class must be found again by its
// assembly-qualified name.
#include "Platform/ambrel/ClassLibrary.h"
#include "fuzz/ManagedFuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
bool Start()
{
    return managedfuzz::StartManagedRuntime("velto-fuzz-type-names");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!Start())
        __builtin_trap();
    const std::string text(reinterpret_cast<const char*>(data), size);
    ambrel::Image* engine = ambrel::FindImage("VeltoEngine.dll");
    for (ambrel::Image* calling : {engine, static_cast<ambrel::Image*>(nullptr)})
        if (ambrel::Class* k = ambrel::GetTypeByName(text.c_str(), calling))
            if (ambrel::GetTypeByName(ambrel::GetAssemblyQualifiedName(k).c_str(), nullptr) != k)
                __builtin_trap();
    // The engine API's fallback: the name with the engine assembly appended.
    const std::string qualified = text + ", VeltoEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
    ambrel::GetTypeByName(qualified.c_str(), engine);
    return 0;
}
