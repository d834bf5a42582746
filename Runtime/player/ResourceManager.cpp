/*
 * Finds assets by path and loads what they depend on first, using two arrays kept in order:
 * entries by path, dependency records by instance ID. Path lookup and Visit are binary searches
 * over them, so a change that skips the sorted insert or SortAfterRead makes lookups miss.
 * LoadWithDependencies walks the records twice, for scripts and then for everything, before it
 * resolves the asset itself.
 */
#include "Runtime/player/ResourceManager.h"

#include "Runtime/objects/ObjectPersistence.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/player/PlayerTransferTraits.h"

#include <algorithm>

VELTO_IMPLEMENT_OBJECT_CLASS(ResourceManager)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(ResourceManager)

namespace
{
// Changes only A to Z, whatever the locale; bytes of a multi-byte UTF-8 character pass through
// unchanged.
char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string AsciiLowerCopy(const std::string& text)
{
    std::string out(text);
    for (char& c : out)
        c = AsciiLower(c);
    return out;
}

// Compares paths only, never objects, so entries with one path count as equal. Sorting, insertion
// and lookup must all use this same order.
bool PathLess(const ResourceManager::Entry& a, const ResourceManager::Entry& b)
{
    return std::string_view(a.first) < std::string_view(b.first);
}

Object* LoadByInstanceID(InstanceID id)
{
    return id == 0 ? nullptr : InstanceIDToObject(id);
}

// Asks the live object first, then the provider's stored class, so the class is learned without
// loading the object. Gives -1 when neither knows it.
ClassID ClassOf(InstanceID id)
{
    if (Object* live = Object::IDToPointer(id))
        return live->GetClassID();
    ClassID classID = -1;
    PersistentObjectProvider* provider = Service<PersistentObjectProvider>::Get();
    if (provider && provider->GetStoredClassID(id, classID))
        return classID;
    return -1;
}
} // namespace

ResourceManager::~ResourceManager() {}

// Stable sorts keep the stored order among equal paths and among records of one object.
void ResourceManager::SortAfterRead()
{
    std::stable_sort(m_Container.begin(), m_Container.end(), PathLess);
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(),
                     [](const ResourceManager_Dependency& a, const ResourceManager_Dependency& b)
                     { return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID(); });
}

// The path is stored as given while GetPathRange lower-cases its query, so pass it in lower case.
// Inserting can invalidate any Range handed out earlier.
void ResourceManager::AddResource(const EngineString& path, PPtr<Object> object)
{
    Entry entry(path, object);
    m_Container.insert(std::upper_bound(m_Container.begin(), m_Container.end(), entry, PathLess), entry);
}

void ResourceManager::AddDependency(const ResourceManager_Dependency& dependency)
{
    // Appended and then stably sorted, a second record for an object lands behind the first, and
    // Visit uses only the first.
    m_DependentAssets.push_back(dependency);
    SortAfterRead();
}

ResourceManager::Range ResourceManager::GetPathRange(const std::string& path) const
{
    const Entry key(EngineString(AsciiLowerCopy(path)), PPtr<Object>());
    auto range = std::equal_range(m_Container.begin(), m_Container.end(), key, PathLess);
    return Range(range.first, range.second);
}

void ResourceManager::PreloadDependencies(InstanceID id)
{
    std::set<InstanceID> visited;
    Visit(id, kScriptsOnly, visited);
    // Without this clear the second walk would stop at the root, which the first walk has already
    // marked.
    visited.clear();
    Visit(id, kAll, visited);
}

Object* ResourceManager::LoadWithDependencies(const PPtr<Object>& entry)
{
    PreloadDependencies(entry.GetInstanceID());
    return entry.Get();
}

void ResourceManager::Visit(InstanceID id, VisitMode mode, std::set<InstanceID>& visited)
{
    if (visited.count(id))
        return;
    auto it = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), id,
                               [](const ResourceManager_Dependency& d, InstanceID v)
                               { return d.m_Object.GetInstanceID() < v; });
    if (it == m_DependentAssets.end() || it->m_Object.GetInstanceID() != id)
        return;
    // Marked before recursing, so a cycle such as A to B to A ends when A comes up again. Only ids
    // with a record are marked.
    visited.insert(id);
    // Copy: loading may add objects, never records, but keep the walk stable.
    const std::vector<PPtr<Object>> dependencies = it->m_Dependencies;
    for (const PPtr<Object>& d : dependencies)
    {
        const InstanceID dependency = d.GetInstanceID();
        if (mode == kAll || ClassOf(dependency) == kClassMonoScript)
            LoadByInstanceID(dependency);
        // Recurses even when the script pass did not load the dependency, so scripts deeper down
        // are still found.
        Visit(dependency, mode, visited);
    }
}

bool IsPathOrSubPath(const std::string& prefix, const std::string& path)
{
    if (prefix.empty())
        return true;
    if (path.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (AsciiLower(prefix[i]) != AsciiLower(path[i]))
            return false;
    // The match must end at a component boundary: "ui" matches "UI/icon" but not "uiold", where
    // the next character is 'o'. The prefix "ui/" does not match plain "ui", which is shorter.
    return path.size() == prefix.size() || path[prefix.size()] == '/' || prefix.back() == '/';
}

ResourceManager* GetResourceManagerPtr()
{
    return dynamic_instanceid_cast<ResourceManager>(GetGlobalManagerPointer(kResourceManagerSlot));
}

ResourceManager& GetResourceManager()
{
    return *GetResourceManagerPtr();
}
