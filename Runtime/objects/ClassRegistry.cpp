/*
 * Turns lists of class rows and callbacks into class records, then answers questions about them.
 * Rows and callbacks are gathered first; InitializeAllClasses then runs the register callbacks,
 * which are expected to add records through RegisterObjectClass, and folds the base chains into a
 * bit matrix. From then on IsDerivedFrom reads only that matrix, while lookups by ID and name go
 * to the records. A class added after InitializeAllClasses can be looked up but derives from
 * nothing until that function runs again.
 */
#include "Runtime/objects/ClassRegistry.h"

#include "core/log/Assert.h"

#include "core/log/LogAssert.h"
#include "core/log/StartupShutdown.h"
#include "core/memory/MemoryManager.h"
#include "Runtime/objects/ObjectModelRegistration.h"
#include "Runtime/objects/BaseObject.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace
{
// Compares the characters, not the addresses, so NameToClassID finds a class from any buffer
// holding the same text.
struct NameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

struct ClassCallbacks
{
    ClassCallback registerClass;
    ClassCallback initialize;
    ClassCallback postInitialize;
    ClassCallback cleanup;
};

constexpr int kMatrixBits = kClassCount * kClassCount;
// Rounds up to whole 32-bit words: 32 bits need one word, 33 bits need two.
constexpr int kMatrixWords = (kMatrixBits + 31) / 32;
constexpr int kRegisteredWords = (kClassCount + 31) / 32;

struct Registry
{
    std::map<ClassID, ClassRecord*> classes;
    // The same records by ID below kClassCount: every object made or loaded
    // looks its class up, and a tree descent per object showed in loads.
    ClassRecord* byID[kClassCount] = {};
    // The keys are the pointers given to RegisterObjectClass, not copies, so each name must stay
    // alive and unchanged as long as the registry.
    std::map<const char*, ClassID, NameLess> names;
    uint32_t registered[kRegisteredWords] = {};
    // One row of kClassCount bits per derived class, with one column per base. It lives inside the
    // registry, so gDerivedFromWords must not outlast it.
    uint32_t derivedFrom[kMatrixWords] = {};
};

Registry* gRegistry = nullptr;
std::vector<ClassCallbacks>* gCallbacks = nullptr;
ClassID gLargestComponentClassID = -1;
bool gLargestComponentComputed = false;

// Tests before the registry is built see an empty matrix.
const uint32_t kEmptyMatrix[kMatrixWords] = {};

Registry& GetRegistry()
{
    // The start-up entry normally creates it; early class registration (tests,
    // tools) must not find it missing.
    if (gRegistry == nullptr)
        InitializeObjectModel();
    return *gRegistry;
}

// Word index is bit / 32 and the position is the remainder: bit 70 lands in word 2, position 6.
void SetBit(uint32_t* words, int bit, bool value)
{
    if (value)
        words[bit >> 5] |= 1u << (bit & 31);
    else
        words[bit >> 5] &= ~(1u << (bit & 31));
}
} // namespace

namespace velto::class_registry_detail
{
// Points at the empty matrix or the live one, never at null, which lets the inline IsDerivedFrom
// skip a null test. On the empty matrix every answer is false, even for a class against itself.
const uint32_t* gDerivedFromWords = kEmptyMatrix;
}

void InitializeInstanceIDMap();
void CleanupInstanceIDMap();

namespace
{
void InitializeObjectModelEntry(void*)
{
    InitializeObjectModel();
}

void CleanupObjectModelEntry(void*)
{
    CleanupObjectModel();
}
} // namespace

void AddObjectModelStartupEntry()
{
    AddStartupShutdownEntry(&InitializeObjectModelEntry, &CleanupObjectModelEntry, 0, nullptr);
}

void InitializeObjectModel()
{
    // Makes a repeated call harmless: the start-up entry may run after GetRegistry has already
    // created the registry.
    if (gRegistry != nullptr)
        return;
    gRegistry = velto::NewWithLabel<Registry>(kMemBaseObject);
    InitializeInstanceIDMap();
}

void CleanupObjectModel()
{
    if (gRegistry == nullptr)
        return;
    CleanupInstanceIDMap();
    for (auto& entry : gRegistry->classes)
        velto::DeleteWithLabel(entry.second, kMemBaseObject);
    // Must come before the registry is deleted: the words belong to it, and a later IsDerivedFrom
    // would otherwise read freed memory.
    velto::class_registry_detail::gDerivedFromWords = kEmptyMatrix;
    velto::DeleteWithLabel(gRegistry, kMemBaseObject);
    gRegistry = nullptr;
    gLargestComponentClassID = -1;
    gLargestComponentComputed = false;
}

void RegisterObjectClass(ClassID classID, ClassID baseClassID, const char* name, int size, ObjectFactory factory,
                         bool isAbstract)
{
    Registry& registry = GetRegistry();
    if (registry.classes.count(classID) != 0)
        return;
    ClassRecord* record = velto::NewWithLabel<ClassRecord>(kMemBaseObject);
    // The base has to be registered already. With an unknown base the link stays null and is not
    // filled in later, so the walk in InitializeAllClasses would stop at this class and miss its
    // ancestors.
    record->base = GetClassRecord(baseClassID);
    record->factory = factory;
    record->classID = classID;
    record->name = name;
    record->size = size;
    record->isAbstract = isAbstract;
    registry.classes[classID] = record;
    // The unsigned cast rejects negative IDs with the same comparison, since -1 becomes
    // 4294967295. An ID out of this range is kept in the map alone.
    if (static_cast<uint32_t>(classID) < static_cast<uint32_t>(kClassCount))
        registry.byID[classID] = record;
    registry.names[name] = classID;
}

void RegisterClassCallbacks(ClassID classID, ClassCallback registerClass, ClassCallback initialize,
                            ClassCallback postInitialize, ClassCallback cleanup)
{
    if (classID < 0)
        return;
    if (gCallbacks == nullptr)
        gCallbacks = velto::NewWithLabel<std::vector<ClassCallbacks>>(kMemBaseObject);
    // The table is indexed by class ID, so it grows to the highest ID plus one. Registering ID 5
    // first gives six entries, of which 0 to 4 hold null callbacks that the loops over the table
    // skip.
    if (gCallbacks->size() < static_cast<size_t>(classID) + 1)
        gCallbacks->resize(static_cast<size_t>(classID) + 1, ClassCallbacks{});
    ClassCallbacks& entry = (*gCallbacks)[classID];
    if (entry.registerClass || entry.initialize || entry.postInitialize || entry.cleanup)
    {
        char buffer[512];
        std::snprintf(buffer, sizeof(buffer), "ClassID: %d is already registered. ClassID's have to be unique",
                      classID);
        WriteLogEntry(buffer, 0, "", __LINE__, kLogModeOutOfMemory, 0, 0, 0);
    }
    entry = ClassCallbacks{registerClass, initialize, postInitialize, cleanup};
}

namespace
{
// Refers to the caller's array without copying it. The rows are read again at each merge, so the
// array must outlive every call to GetClassRegistrationRows.
struct ClassRowTable
{
    const ClassRegistrationRow* rows;
    size_t count;
    bool placeholder;
};

ClassRowTable gClassRowTables[kMaxClassRowTables];
int gClassRowTableCount = 0;
// The merged list GetClassRegistrationRows hands out: at most one row per ID
// is meant, so kClassCount bounds it.
ClassRegistrationRow gMergedRows[kClassCount];

void AddClassRowTable(const ClassRegistrationRow* rows, size_t count, bool placeholder)
{
    // A table is recognised by its address alone; equal rows in another array count as a new
    // table.
    for (int i = 0; i < gClassRowTableCount; ++i)
        if (gClassRowTables[i].rows == rows)
            return;
    VELTO_FAIL_IF(gClassRowTableCount >= kMaxClassRowTables, "Too many class row tables.");
    gClassRowTables[gClassRowTableCount++] = ClassRowTable{rows, count, placeholder};
}

bool HasModuleRow(ClassID classID)
{
    for (int i = 0; i < gClassRowTableCount; ++i)
    {
        const ClassRowTable& table = gClassRowTables[i];
        if (table.placeholder)
            continue;
        for (size_t r = 0; r < table.count; ++r)
            if (table.rows[r].classID == classID)
                return true;
    }
    return false;
}
} // namespace

void AddClassRegistrationRows(const ClassRegistrationRow* rows, size_t count)
{
    AddClassRowTable(rows, count, false);
}

void AddPlaceholderClassRows(const ClassRegistrationRow* rows, size_t count)
{
    AddClassRowTable(rows, count, true);
}

// Collects module rows in the first pass and placeholders in the second, so the order in which the
// two kinds were added does not matter. With placeholders for IDs 1 and 2 added first and module
// rows for 2 and 3 added later, the result is 2, 3, 1. Each call rewrites the same static array.
const ClassRegistrationRow* GetClassRegistrationRows(size_t& count)
{
    count = 0;
    for (int pass = 0; pass < 2; ++pass)
    {
        const bool placeholders = pass == 1;
        for (int i = 0; i < gClassRowTableCount; ++i)
        {
            const ClassRowTable& table = gClassRowTables[i];
            if (table.placeholder != placeholders)
                continue;
            for (size_t r = 0; r < table.count; ++r)
            {
                if (placeholders && HasModuleRow(table.rows[r].classID))
                    continue;
                VELTO_FAIL_IF_V(count >= static_cast<size_t>(kClassCount), "Too many class rows.", gMergedRows);
                gMergedRows[count++] = table.rows[r];
            }
        }
    }
    return gMergedRows;
}

int GetClassCallbackCount()
{
    return gCallbacks ? static_cast<int>(gCallbacks->size()) : 0;
}

void EnsureClassRegistered(ClassID classID)
{
    if (GetClassRecord(classID) != nullptr)
        return;
    if (classID == kClassObject)
    {
        Object::RegisterClass();
        return;
    }
    size_t count = 0;
    const ClassRegistrationRow* rows = GetClassRegistrationRows(count);
    for (size_t i = 0; i < count; ++i)
    {
        if (rows[i].classID == classID)
        {
            rows[i].registerClass();
            // Leaves at once because the callback may itself ask for another class, which rebuilds
            // the shared row array this loop is reading.
            return;
        }
    }
}

const ClassRecord* GetClassRecord(ClassID classID)
{
    // A lookup does not create the registry, unlike GetRegistry; before start-up each ID is simply
    // unknown.
    if (gRegistry == nullptr)
        return nullptr;
    if (static_cast<uint32_t>(classID) < static_cast<uint32_t>(kClassCount))
        return gRegistry->byID[classID];
    auto it = gRegistry->classes.find(classID);
    return it == gRegistry->classes.end() ? nullptr : it->second;
}

bool IsClassRegistered(ClassID classID)
{
    return GetClassRecord(classID) != nullptr;
}

const char* ClassIDToName(ClassID classID)
{
    const ClassRecord* record = GetClassRecord(classID);
    return record ? record->name : "";
}

ClassID NameToClassID(const char* name)
{
    if (gRegistry == nullptr || name == nullptr)
        return -1;
    auto it = gRegistry->names.find(name);
    return it == gRegistry->names.end() ? -1 : it->second;
}

ClassID GetSuperClassID(ClassID classID)
{
    const ClassRecord* record = GetClassRecord(classID);
    if (record == nullptr || record->base == nullptr)
        return 0;
    return record->base->classID;
}

// Appends to out without clearing it. The answer comes from the matrix, so nothing is found before
// InitializeAllClasses has run, and IDs of kClassCount or above are left out.
void FindAllDerivedClasses(ClassID base, std::vector<ClassID>& out, bool onlyNonAbstract)
{
    if (gRegistry == nullptr)
        return;
    for (const auto& entry : gRegistry->classes)
    {
        const ClassRecord* record = entry.second;
        if (onlyNonAbstract && record->isAbstract)
            continue;
        if (IsDerivedFrom(record->classID, base))
            out.push_back(record->classID);
    }
}

void InitializeAllClasses()
{
    Registry& registry = GetRegistry();
    if (gCallbacks != nullptr)
    {
        for (size_t i = 0; i < gCallbacks->size(); ++i)
        {
            if ((*gCallbacks)[i].registerClass)
                (*gCallbacks)[i].registerClass();
        }
    }

    std::memset(registry.registered, 0, sizeof(registry.registered));
    std::memset(registry.derivedFrom, 0, sizeof(registry.derivedFrom));
    for (ClassID i = 0; i < kClassCount; ++i)
    {
        const ClassRecord* record = GetClassRecord(i);
        SetBit(registry.registered, i, record != nullptr);
        if (record == nullptr)
            continue;
        for (ClassID j = 0; j < kClassCount; ++j)
        {
            const ClassRecord* target = GetClassRecord(j);
            if (target == nullptr)
                continue;
            bool derives = false;
            // Starts at the class itself, which is what makes a class derive from itself. If class
            // 3 has base 1 and 1 has no base, row 3 gets columns 3 and 1, that is bits 3 + 3 *
            // kClassCount and 1 + 3 * kClassCount.
            for (const ClassRecord* walk = record; walk != nullptr; walk = walk->base)
            {
                if (walk == target)
                {
                    derives = true;
                    break;
                }
            }
            SetBit(registry.derivedFrom, j + i * kClassCount, derives);
        }
    }
    velto::class_registry_detail::gDerivedFromWords = registry.derivedFrom;
    // The callbacks may have added component classes, so the cached maximum has to be worked out
    // again.
    gLargestComponentComputed = false;
}

ClassID GetLargestComponentClassID()
{
    // Caches only once the real matrix is in place. Computing earlier would find no component and
    // fix the answer at -1.
    if (!gLargestComponentComputed && gRegistry != nullptr &&
        velto::class_registry_detail::gDerivedFromWords != kEmptyMatrix)
    {
        gLargestComponentClassID = -1;
        for (const auto& entry : gRegistry->classes)
        {
            // The map runs in ascending ID order, so the last match is the largest.
            if (IsDerivedFrom(entry.first, kClassComponent))
                gLargestComponentClassID = entry.first;
        }
        gLargestComponentComputed = true;
    }
    return gLargestComponentClassID;
}

namespace
{
template <ClassCallback ClassCallbacks::*Member> void CallEach()
{
    if (gCallbacks == nullptr)
        return;
    // A callback may register further classes; index, do not iterate.
    for (size_t i = 0; i < gCallbacks->size(); ++i)
    {
        // Copied out before the call, because a registration inside the callback can resize the
        // table and move its entries. A class added at a higher index is still reached in this
        // pass; one added at a lower index is not.
        ClassCallback callback = (*gCallbacks)[i].*Member;
        if (callback)
            callback();
    }
}
} // namespace

void CallClassInitializers()
{
    CallEach<&ClassCallbacks::initialize>();
}

void CallClassPostInitializers()
{
    CallEach<&ClassCallbacks::postInitialize>();
}

void CallClassCleanups()
{
    CallEach<&ClassCallbacks::cleanup>();
    velto::DeleteWithLabel(gCallbacks, kMemBaseObject);
    // Lets a later RegisterClassCallbacks start a fresh table and makes GetClassCallbackCount
    // answer 0.
    gCallbacks = nullptr;
}
