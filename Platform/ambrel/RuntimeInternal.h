#pragma once
// Shared between the runtime's own translation units only.
#include <mutex>
#include <string>
#include <vector>

#include "Platform/ambrel/Ambrel.h"

namespace ambrel::internal
{
// Whether the collector marks from the static data of a loaded object (its
// path as the loader names it; "" is the program): the program, the loader,
// the C and C++ runtimes and the collector, no other library.
bool ScansStaticDataOf(const char* loadedObject);

// Appends the UTF-16 form of a UTF-8 text; malformed bytes become U+FFFD.
void DecodeUTF8(const unsigned char* s, size_t n, std::u16string& out);
struct Registry
{
    std::vector<Image*> images; // corlib first, then in registration order
    std::vector<Class*> classes;
    std::vector<Class*> genericParameters;
    std::vector<Class*> genericInstances;
    std::string error; // first inconsistency found while linking
    bool built = false;
    // Classes made after the build (arrays, generic instances).
    std::recursive_mutex lateLock;

    // Well-known classes of the class library.
    Class* objectClass = nullptr;
    Class* valueTypeClass = nullptr;
    Class* enumClass = nullptr;
    Class* voidClass = nullptr;
    Class* stringClass = nullptr;
    Class* arrayClass = nullptr;
    Class* typeClass = nullptr;
    Class* exceptionClass = nullptr;
    Class* delegateClass = nullptr;
    Class* multicastDelegateClass = nullptr;
    Class* booleanClass = nullptr;
    Class* int32Class = nullptr;
    Class* iteratorClass = nullptr;
};

// Builds the registry on first use (runs every registration function).
Registry& GetRegistry();
// The registry without building it (for code the build itself runs).
Registry& Storage();
Class* FindClassAnywhere(const char* nameSpace, const char* name);
// GetGenericInstance without building the registry (the build itself uses it).
Class* GenericInstanceOf(Class* definition, const std::vector<Class*>& arguments);

// Heap.
void* AllocateObjectMemory(size_t size, bool hasReferences, bool finalizable);
void* AllocatePermanentMemory(size_t size); // scanned, never collected
void StartHeap();
void StopFinalizerThread();
void StartFinalizerThread();


}
