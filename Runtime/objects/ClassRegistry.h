#pragma once
// The class registry: one record per engine class (ID, base, name, size,
// factory, abstract flag), lookups by ID and by name, and the derived-from bit
// matrix behind every "is this object a kind of X" test. Filled once on the
// main thread during start-up; read-only and lock-free afterwards.
#include "core/memory/MemoryLabels.h"
#include "Runtime/objects/ClassID.h"
#include "Runtime/objects/ObjectDefines.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Object;

typedef Object* (*ObjectFactory)(MemoryLabel label, ObjectCreationMode mode);
typedef void (*ClassCallback)();

struct ClassRecord
{
    const ClassRecord* base; // null for Object
    ObjectFactory factory;   // null for Object; abstract classes answer null
    ClassID classID;
    const char* name;
    int size;
    bool isAbstract;
};

// Registers a class from the build's class list when the registry lacks it
// (bases first). The list belongs to the player's start-up, which fills its
// slot (services/PlayerServices.h); without it nothing is added.
void EnsureClassRegistered(ClassID classID);

// Adds a class; an ID already registered is left as it is.
void RegisterObjectClass(ClassID classID, ClassID baseClassID, const char* name, int size, ObjectFactory factory,
                         bool isAbstract);

// Stores a class's four start-up callbacks in its entry of the callback table.
// A second registration of the same ID logs and replaces the first.
void RegisterClassCallbacks(ClassID classID, ClassCallback registerClass, ClassCallback initialize,
                            ClassCallback postInitialize, ClassCallback cleanup);

const ClassRecord* GetClassRecord(ClassID classID);
const char* ClassIDToName(ClassID classID); // "" when not registered
ClassID NameToClassID(const char* name);    // -1 when not registered
ClassID GetSuperClassID(ClassID classID);   // 0 without a base or unregistered
bool IsClassRegistered(ClassID classID);

// Every registered class deriving from base (base included), ascending ID.
void FindAllDerivedClasses(ClassID base, std::vector<ClassID>& out, bool onlyNonAbstract);

namespace velto::class_registry_detail
{
// Words of the derived-from matrix: bit (base + derived * kClassCount).
extern const uint32_t* gDerivedFromWords;
} // namespace velto::class_registry_detail

// A class derives from itself. One multiplication and one bit test.
inline bool IsDerivedFrom(ClassID derived, ClassID base)
{
    if (static_cast<uint32_t>(derived) >= static_cast<uint32_t>(kClassCount) ||
        static_cast<uint32_t>(base) >= static_cast<uint32_t>(kClassCount))
        return false;
    const uint32_t bit = static_cast<uint32_t>(base) + static_cast<uint32_t>(derived) * kClassCount;
    return (velto::class_registry_detail::gDerivedFromWords[bit >> 5] >> (bit & 31)) & 1u;
}

// Start-up: create and free the registry's maps, bit sets and the instance-ID map.
void InitializeObjectModel();
void CleanupObjectModel();

// Runs every register-class callback (ascending ID) and builds the bit sets.
void InitializeAllClasses();
void CallClassInitializers();
void CallClassPostInitializers();
// Runs the cleanup callbacks and frees the callback table.
void CallClassCleanups();

// The largest class ID derived from Velto::Component (computed once; -1 before
// the classes are initialized).
ClassID GetLargestComponentClassID();

// The entry count of the callback table (0 before the first registration or after cleanup).
int GetClassCallbackCount();

// The build's class rows: one per class, its ID and its four start-up
// callbacks. Each module adds its own rows (by the named IDs of ClassID.h or
// its own headers) from its registration function; the class set-up
// registers them in the order added. A placeholder row stands for a class of
// a subsystem not built yet and gives way to a module row of the same ID, so
// that a subsystem plugs in without touching the placeholder list. Adding the
// same table again does nothing. Main thread, before the class set-up.
struct ClassRegistrationRow
{
    ClassID classID;
    ClassCallback registerClass;
    ClassCallback initialize;
    ClassCallback postInitialize;
    ClassCallback cleanup;
};

enum : int
{
    kMaxClassRowTables = 32,
};
void AddClassRegistrationRows(const ClassRegistrationRow* rows, size_t count);
void AddPlaceholderClassRows(const ClassRegistrationRow* rows, size_t count);
template <size_t N> inline void AddClassRegistrationRows(const ClassRegistrationRow (&rows)[N])
{
    AddClassRegistrationRows(rows, N);
}
template <size_t N> inline void AddPlaceholderClassRows(const ClassRegistrationRow (&rows)[N])
{
    AddPlaceholderClassRows(rows, N);
}

// Every row to register: the modules' rows in the order added, then the
// placeholder rows no module row replaces. Valid until the next Add call.
const ClassRegistrationRow* GetClassRegistrationRows(size_t& count);
