/*
 * Keeps the two-way map between native class IDs and managed classes, and runs the load step that
 * fills it. PostLoad publishes the manager's tables, loads the assemblies, fills the common
 * classes and then rebuilds the map, because the later steps search what the earlier ones loaded.
 * The ID-to-class array is indexed directly and lets a native class borrow the managed class of a
 * base; the class-to-ID list is searched by bisection, and a rebuild enters just the direct
 * matches. Edits to the map advance a generation counter, and the destructors withdraw published
 * tables that are still their own.
 */
#include "Runtime/Mono/MonoManager.h"

#include <algorithm>
#include <atomic>

#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "core/base/CurrentThread.h"
#include "core/log/LogAssert.h"
#include "Runtime/objects/ClassRegistry.h"

VELTO_IMPLEMENT_OBJECT_CLASS(MonoManager)

namespace
{
bool ClassLess(const std::pair<ScriptingClassPtr, int32_t>& a, const std::pair<ScriptingClassPtr, int32_t>& b)
{
    // The ID takes no part in the order, so a search can pair the class with any number. std::less
    // orders unrelated pointers consistently, which a plain < does not promise.
    return std::less<ScriptingClassPtr>()(a.first, b.first);
}

// The managed class named like the native class, when it is an engine object.
ScriptingClassPtr FindDirectClass(const char* name, ScriptingClassPtr engineObject)
{
    static const char* const kNamespaces[] = {"VeltoEngine", "VeltoEngine.Audio", "VeltoEngine.Experimental.Director"};
    // Namespaces are tried in order. A class with the right name that is not an engine object is
    // passed over and the search goes on; with a null engineObject nothing can match.
    for (const char* nameSpace : kNamespaces)
    {
        ScriptingClassPtr klass = FindScriptingClass("VeltoEngine.dll", nameSpace, name);
        if (klass == nullptr)
            continue;
        if (engineObject != nullptr && ScriptingClassIsSubclassOf(klass, engineObject))
            return klass;
    }
    return nullptr;
}
} // namespace

ScriptingClassPtr FindDirectClassForClassID(ClassID classID)
{
    if (!IsClassRegistered(classID))
        return nullptr;
    return FindDirectClass(ClassIDToName(classID), FindScriptingClass("VeltoEngine.dll", "VeltoEngine", "Object"));
}

namespace
{
// Starts at 1, so a cache whose stored generation begins at 0 is out of date at first use. The
// relaxed accesses make the count itself atomic but do not order access to the map's contents.
std::atomic<uint32_t> gClassIDMapGeneration{1};
void ClassIDMapChanged()
{
    gClassIDMapGeneration.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

uint32_t GetScriptingClassIDMapGeneration()
{
    return gClassIDMapGeneration.load(std::memory_order_relaxed);
}

ScriptingManager::ScriptingManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    ClassIDMapChanged();
}

ScriptingManager::~ScriptingManager()
{
    ClassIDMapChanged();
    if (m_InstalledLogHook)
        SetLogPreprocessHook(nullptr);
    // Another manager may have published its tables since, and those must stay. Tables that still
    // point into this object are withdrawn before its members are destroyed.
    if (GetCommonScriptingClassesPtr() == &m_CommonClasses)
        SetScriptingManagerTables(nullptr, nullptr);
}

void ScriptingManager::SetClassForClassID(ClassID classID, ScriptingClassPtr klass)
{
    // The cast to size_t below would turn a negative ID into a huge index.
    if (classID < 0)
        return;
    ClassIDMapChanged();
    // Grows just far enough: ID 114 on a table of 50 entries gives 115 entries, the new ones null.
    if (static_cast<size_t>(classID) >= m_ClassArray.size())
        m_ClassArray.resize(static_cast<size_t>(classID) + 1, nullptr);
    m_ClassArray[static_cast<size_t>(classID)] = klass;
    if (klass == nullptr)
        return;
    auto entry = std::make_pair(klass, static_cast<int32_t>(classID));
    auto it = std::lower_bound(m_ClassToID.begin(), m_ClassToID.end(), entry, ClassLess);
    // A class already in the list gets the new ID in place, so the list keeps one entry per class.
    // A new class goes in at the bisection point, which keeps the list sorted.
    if (it != m_ClassToID.end() && it->first == klass)
        it->second = classID;
    else
        m_ClassToID.insert(it, entry);
}

int ScriptingManager::GetClassIDForClass(ScriptingClassPtr klass) const
{
    if (klass == nullptr)
        return -1;
    // The 0 is a filler that ClassLess ignores.
    auto it = std::lower_bound(m_ClassToID.begin(), m_ClassToID.end(), std::make_pair(klass, 0), ClassLess);
    return it != m_ClassToID.end() && it->first == klass ? it->second : -1;
}

void ScriptingManager::RebuildClassIDMap()
{
    ClassIDMapChanged();
    std::vector<ClassID> ids;
    FindAllDerivedClasses(kClassObject, ids, false);
    ClassID largest = 0;
    for (ClassID id : ids)
        largest = std::max(largest, id);
    m_ClassArray.assign(ids.empty() ? 1 : static_cast<size_t>(largest) + 1, nullptr);
    m_ClassToID.clear();

    const ScriptingClassPtr engineObject = FindScriptingClass("VeltoEngine.dll", "VeltoEngine", "Object");
    std::vector<ScriptingClassPtr> direct(m_ClassArray.size(), nullptr);
    // Direct matches are gathered for all IDs before any fallback is resolved, so a base may come
    // later in ids than the classes derived from it.
    for (ClassID id : ids)
        direct[static_cast<size_t>(id)] = FindDirectClass(ClassIDToName(id), engineObject);
    for (ClassID id : ids)
    {
        // Say C derives from B and B from A, and A alone has a managed class. C then walks past
        // B's null entry and takes A's class in m_ClassArray, while m_ClassToID maps that class
        // back to A only. The walk stops at ID 0 without using its class, so an ID may end up with
        // null.
        ScriptingClassPtr klass = direct[static_cast<size_t>(id)];
        if (klass != nullptr)
            m_ClassToID.emplace_back(klass, id);
        // Else the nearest native base that has one.
        for (ClassID base = id; klass == nullptr && base != 0;)
        {
            base = GetSuperClassID(base);
            if (base != 0 && static_cast<size_t>(base) < direct.size())
                klass = direct[static_cast<size_t>(base)];
        }
        m_ClassArray[static_cast<size_t>(id)] = klass;
    }
    // The lookups bisect this list, so it must be sorted. If two IDs found the same class, the
    // stable sort keeps them in the order of ids and the erase below keeps the first.
    std::stable_sort(m_ClassToID.begin(), m_ClassToID.end(), ClassLess);
    m_ClassToID.erase(std::unique(m_ClassToID.begin(), m_ClassToID.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; }),
                      m_ClassToID.end());
}

MonoScriptCache* ScriptingManager::FindScriptCache(uint32_t keyHash, ScriptingClassPtr klass) const
{
    // The leading :: reaches the free function; without it the name would find this member again
    // and recurse without end. The registry behind it is shared by the process, not owned by this
    // manager.
    return ::FindScriptCache(keyHash, klass);
}

void ScriptingManager::RegisterScriptCache(MonoScriptCache* cache)
{
    ::RegisterScriptCache(cache);
}

void ScriptingManager::ReleaseScriptCache(MonoScriptCache* cache)
{
    ::ReleaseScriptCache(cache);
}

MonoManager::MonoManager(MemoryLabel label, ObjectCreationMode mode) : ScriptingManager(label, mode)
{
    // Managers read on the loading thread enter their slot when integrated.
    if (IsMainThread())
        SetManagerSlot(kMonoManagerSlot, this);
}

MonoManager::~MonoManager()
{
    // Done here because m_Images is destroyed before the base destructor runs its own check.
    if (GetScriptingManagerImages() == &m_Images)
        SetScriptingManagerTables(nullptr, nullptr);
}

void MonoManager::LoadAssemblies()
{
    LoadScriptingAssemblies(m_AssemblyNames, m_Images);
}

void MonoManager::PostLoad(int mode)
{
    ScriptingManager::PostLoad(mode);
    // Nothing managed can be found before the runtime runs.
    if (!IsScriptingRuntimeInitialized())
        return;
    // The lookups below search these images.
    SetScriptingManagerTables(&m_Images, &m_CommonClasses);
    LoadAssemblies();
    FillCommonScriptingClasses(m_CommonClasses);
    RebuildClassIDMap();
    SetLogPreprocessHook(&StackTraceLogHook);
    // Stays false when PostLoad returned early, so the destructor does not remove a hook this
    // manager never set.
    m_InstalledLogHook = true;
}

int MonoManager::GetImageIndex(ScriptingImagePtr image) const
{
    // A null image gives -1 even if the list holds a null entry.
    for (size_t i = 0; i < m_Images.size(); ++i)
        if (m_Images[i] == image && image != nullptr)
            return static_cast<int>(i);
    return -1;
}

MonoManager* GetMonoManagerPtr()
{
    return dynamic_instanceid_cast<MonoManager>(GetGlobalManagerPointer(kMonoManagerSlot));
}

MonoManager& GetMonoManager()
{
    // The manager slot must be filled when this is called; code that can run without a manager
    // asks GetMonoManagerPtr and tests the result.
    return *GetMonoManagerPtr();
}

ScriptingClassPtr GetScriptingClassForClassID(ClassID classID)
{
    const MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->GetClassForClassID(classID) : nullptr;
}
