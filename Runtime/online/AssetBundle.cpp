/*
 * Finds a bundle's assets by path and loads them with the objects they need. Lookups rely on
 * m_Container being sorted by path, which SortContainer establishes after reading and AddAsset
 * maintains. LoadAsset and LoadAssetWithSubAssets share VisitMatches, which loads scripts, then
 * the asset, then its whole preload run, and hands the object to a callback. The bundle also holds
 * its data source, a retained stream or a cache lock, until it is destroyed.
 */
#include "Runtime/online/AssetBundle.h"

#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "core/files/PathNameUtility.h"
#include "Runtime/objects/serialize/PersistentManager.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/online/AssetBundleManager.h"
#include "Runtime/online/CachingManager.h"
#include "Runtime/online/WebStream.h"

#include <algorithm>

VELTO_IMPLEMENT_OBJECT_CLASS(AssetBundle)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(AssetBundle)

AssetBundle::AssetBundle(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    SetHideFlags(61);
}

AssetBundle::~AssetBundle()
{
    // The pointer form does not create a manager, so destroying a bundle after the manager has
    // gone does not bring it back.
    if (AssetBundleManager* manager = GetAssetBundleManagerPtr())
        manager->RemoveBundle(*this);
    if (m_SourceStream != nullptr)
    {
        m_SourceStream->Release();
        m_SourceStream = nullptr;
    }
    if (m_CacheLock != nullptr)
    {
        // The path is read from the lock, so the entry must be released before the lock is
        // deleted.
        GetCachingManager().GetCurrentCache().ReleaseInUse(m_CacheLock->GetPath());
        delete m_CacheLock;
        m_CacheLock = nullptr;
    }
}

void AssetBundle::SetSourceStream(WebStream* stream)
{
    // Retaining first matters when the same stream is set again: releasing first could drop its
    // last reference.
    if (stream != nullptr)
        stream->Retain();
    if (m_SourceStream != nullptr)
        m_SourceStream->Release();
    m_SourceStream = stream;
}

void AssetBundle::SortContainer()
{
    // Stability keeps entries that share a path in their stored order, which is the order
    // VisitMatches meets them in.
    std::stable_sort(m_Container.begin(), m_Container.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

void AssetBundle::AddAsset(const EngineString& path, const AssetInfo& info)
{
    // upper_bound puts a repeated path after its equals, in line with the stable sort. The path is
    // stored as given while GetPathRange lowers its query, so it must already be in lower case
    // with forward slashes to be found.
    auto at = std::upper_bound(m_Container.begin(), m_Container.end(), path,
                               [](const EngineString& key, const auto& entry) { return key < entry.first; });
    m_Container.insert(at, AssetBundleEntry{path, info});
}

// The result points into m_Container, so adding an asset or reading the bundle again invalidates
// it. An unknown name gives an empty range.
AssetBundle::Range AssetBundle::GetPathRange(const std::string& query) const
{
    EngineString name(query.c_str());
    for (char& c : name)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (c == '\\')
            c = '/';
    }
    // A bare name is replaced by the full path of the first entry, in path order, whose file name
    // matches. "Hero" is lowered to "hero" and finds "assets/a/hero.png" before
    // "assets/b/hero.prefab"; "hero.prefab" is compared with its extension and finds the second.
    if (name.find('/') == EngineString::npos)
    {
        const bool hasExtension = !GetFileExtension(name).empty();
        for (const auto& entry : m_Container)
        {
            const EngineString candidate =
                hasExtension ? GetFileNameFromPath(entry.first) : GetFileNameFromPath(StripFileExtension(entry.first));
            if (candidate == name)
            {
                name = entry.first;
                break;
            }
        }
    }
    auto less = [](const auto& entry, const EngineString& key) { return entry.first < key; };
    auto first = std::lower_bound(m_Container.begin(), m_Container.end(), name, less);
    auto last = first;
    while (last != m_Container.end() && last->first == name)
        ++last;
    return Range(first, last);
}

std::pair<int32_t, int32_t> AssetBundle::ClampRun(const AssetInfo& info) const
{
    // Runs come from the data: one that leaves the table loads nothing.
    const int64_t size = static_cast<int64_t>(m_PreloadTable.size());
    // The sum is taken in 64 bits so that large values cannot overflow. In a table of 10, index 8
    // with size 2 passes, while size 3 would end at 11 and gives an empty run.
    if (info.preloadIndex < 0 || info.preloadSize <= 0 || int64_t(info.preloadIndex) + info.preloadSize > size)
        return {0, 0};
    return {info.preloadIndex, info.preloadSize};
}

bool AssetBundle::CollectPreloadForAsset(InstanceID id, std::vector<InstanceID>& out) const
{
    bool found = false;
    for (const auto& entry : m_Container)
    {
        if (entry.second.asset.GetInstanceID() != id)
            continue;
        // Set even when the run is empty: the result tells whether the bundle lists the asset, not
        // whether out grew.
        found = true;
        const auto [first, count] = ClampRun(entry.second);
        for (int32_t i = 0; i < count; ++i)
            out.push_back(m_PreloadTable[first + i].GetInstanceID());
    }
    return found;
}

void AssetBundle::LoadPreloadRun(const AssetInfo& info, bool scriptsOnly)
{
    const auto [first, count] = ClampRun(info);
    std::vector<InstanceID> ids;
    for (int32_t i = 0; i < count; ++i)
        ids.push_back(m_PreloadTable[first + i].GetInstanceID());
    // Replaces ids with a list that includes what the dependencies contribute, with scripts sorted
    // to the front.
    GetAssetBundleManager().CollectPreloadObjects(m_Dependencies, ids, scriptsOnly);
    for (InstanceID id : ids)
    {
        PPtr<Object> pointer;
        pointer.SetInstanceID(id);
        // Called to bring the object into memory; the result is not needed.
        pointer.Get();
    }
}

template <class Visit> void AssetBundle::VisitMatches(const char* name, ScriptingClassPtr type, Visit visit)
{
    Range range = (name == nullptr || *name == 0) ? Range(m_Container.begin(), m_Container.end()) : GetPathRange(name);
    // Loading may read more of this bundle's objects; the container itself stays.
    for (auto it = range.first; it != range.second; ++it)
    {
        const AssetInfo info = it->second;
        // Scripts load ahead of the asset itself. The full run waits until the type check has
        // passed, so a rejected entry does not pull in its other preload objects.
        LoadPreloadRun(info, true);
        Object* object = info.asset.Get();
        if (object == nullptr)
            continue;
        // The type test works on the managed class, so an object without a wrapper is skipped even
        // when no type was asked for.
        ScriptingObjectPtr wrapper = GetOrCreateScriptingObject(object);
        if (wrapper == nullptr)
            continue;
        if (type != nullptr && !ScriptingClassIsSubclassOf(GetScriptingObjectClass(wrapper), type))
            continue;
        LoadPreloadRun(info, false);
        if (!visit(object))
            return;
    }
}

Object* AssetBundle::LoadAsset(const char* name, ScriptingClassPtr type)
{
    Object* result = nullptr;
    VisitMatches(name, type,
                 [&](Object* object)
                 {
                     result = object;
                     return false;
                 });
    return result;
}

void AssetBundle::LoadAssetWithSubAssets(const char* name, ScriptingClassPtr type, std::vector<Object*>& results)
{
    VisitMatches(name, type,
                 [&](Object* object)
                 {
                     results.push_back(object);
                     return true;
                 });
}
