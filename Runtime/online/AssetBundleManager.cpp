/*
 * Keeps the registry of loaded bundles by name and of streamed scenes by scene name, and works out
 * which objects to preload with an asset. AddStreamedSceneBundle opens a scene bundle's files
 * under archive paths, and GetStreamedScenePath later rebuilds the path of one scene from the same
 * naming rules. CollectPreloadObjects follows dependencies from bundle to bundle through the
 * registry, then orders the result for loading. Bundles are held by plain pointer, so RemoveBundle
 * must run before one is freed; the AssetBundle destructor does this.
 */
#include "Runtime/online/AssetBundleManager.h"

#include "core/files/ArchiveFileSystem.h"
#include "core/files/PathNameUtility.h"
#include "Runtime/objects/ClassID.h"
#include "Runtime/objects/ObjectPersistence.h"
#include "Runtime/objects/serialize/PersistentManager.h"
#include "Runtime/online/AssetBundle.h"
#include "Runtime/online/CachingManager.h"
#include "Runtime/online/FileStream.h"
#include "Runtime/online/WebStream.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace
{
AssetBundleManager* gManager = nullptr;

struct PreloadRecord
{
    InstanceID id;
    int32_t fileIndex;
    int64_t localID;
    int32_t script;
};

// An object with no stored class, or a missing provider, counts as not a script.
bool IsScript(PersistentObjectProvider* pm, InstanceID id)
{
    ClassID classID = 0;
    return pm != nullptr && pm->GetStoredClassID(id, classID) && classID == kClassMonoScript;
}

// Walks the preload graph depth first: each new ID is looked up in the named bundles, and its run
// is followed using the dependencies of the bundle that lists it.
void Visit(AssetBundleManager& manager, const std::vector<SharedString>& names, const std::vector<InstanceID>& ids,
           std::set<InstanceID>& visited)
{
    for (InstanceID id : ids)
    {
        // Marking the ID before descending ends the recursion when assets or bundles refer to each
        // other in a circle.
        if (!visited.insert(id).second)
            continue;
        for (const SharedString& name : names)
        {
            AssetBundle* bundle = manager.FindBundle(name.c_str());
            std::vector<InstanceID> run;
            // A dependency that is not loaded is passed over. The first bundle in list order that
            // knows the asset supplies the run, and later ones are not asked.
            if (bundle == nullptr || !bundle->CollectPreloadForAsset(id, run))
                continue;
            Visit(manager, bundle->m_Dependencies, run, visited);
            break;
        }
    }
}
} // namespace

AssetBundleManager& GetAssetBundleManager()
{
    if (gManager == nullptr)
        gManager = new AssetBundleManager();
    return *gManager;
}

// Unlike GetAssetBundleManager this may return null, which lets teardown code ask for the manager
// without creating one.
AssetBundleManager* GetAssetBundleManagerPtr()
{
    return gManager;
}

void CreateAssetBundleManager()
{
    GetAssetBundleManager();
}

void DestroyAssetBundleManager()
{
    delete gManager;
    gManager = nullptr;
}

AssetBundle* AssetBundleManager::FindBundle(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    // The binary search needs m_Bundles sorted by name, an order AddBundle keeps by inserting at
    // the lower bound.
    auto it =
        std::lower_bound(m_Bundles.begin(), m_Bundles.end(), name,
                         [](const auto& entry, const char* key) { return std::strcmp(entry.first.c_str(), key) < 0; });
    return it != m_Bundles.end() && it->first == name ? it->second : nullptr;
}

void AssetBundleManager::AddBundle(AssetBundle& bundle, const std::vector<std::string>& scenes)
{
    const std::string name = bundle.m_AssetBundleName.c_str();
    auto it = std::lower_bound(m_Bundles.begin(), m_Bundles.end(), name,
                               [](const auto& entry, const std::string& key) { return entry.first < key; });
    // A second bundle of the same name takes over the entry, so FindBundle then gives the newer
    // one.
    if (it != m_Bundles.end() && it->first == name)
        it->second = &bundle;
    else
        m_Bundles.insert(it, {name, &bundle});
    // A scene name that is already known moves to this bundle in the same way.
    for (const std::string& scene : scenes)
        m_StreamedScenes[scene] = &bundle;
}

void AssetBundleManager::AddStreamedSceneBundle(AssetBundle& bundle,
                                                const std::vector<std::pair<EngineString, EngineString>>& files)
{
    static const char kScenePrefix[] = "BuildPlayer-";
    std::vector<std::string> scenes;
    if (!files.empty())
    {
        // The first file names the directory for the whole archive: "BuildPlayer-Level1" gives
        // "BuildPlayer-Level1/" as the name and "archive:/BuildPlayer-Level1/" as the path. The
        // order of files therefore matters.
        const std::string first(files.front().first.c_str());
        const std::string directoryName(GetArchiveDirectoryName(first).c_str());
        const EngineString directoryPath = GetArchiveDirectoryPath(first);
        PersistentManager* pm = GetPersistentManagerPtr();
        std::vector<std::string>& opened = m_ArchiveStreams[&bundle];
        for (const auto& [name, realPath] : files)
        {
            const std::string fileName(name.c_str());
            if (IsSerializedFileName(fileName))
            {
                const std::string archivePath(JoinPath(directoryPath, fileName).c_str());
                // Just the paths that opened are recorded, so RemoveBundle closes what was really
                // opened here.
                if (pm != nullptr && pm->LoadExternalStream(archivePath, std::string(realPath.c_str()), 0, 0, -1))
                    opened.push_back(archivePath);
                // The extension test keeps companion files out of the scene list:
                // "BuildPlayer-Level1" yields scene "Level1", while
                // "BuildPlayer-Level1.sharedAssets" is opened but yields none.
                if (fileName.rfind(kScenePrefix, 0) == 0 && GetFileExtension(fileName).empty())
                    scenes.push_back(fileName.substr(sizeof(kScenePrefix) - 1));
            }
            else
                GetArchiveFileSystem()->AddRedirect((directoryName + fileName).c_str(), realPath.c_str());
        }
    }
    AddBundle(bundle, scenes);
}

// Entries are matched by the bundle's address, not its name, so removing a bundle that was
// replaced under its name leaves the newer one registered. Removing an unknown bundle does
// nothing.
void AssetBundleManager::RemoveBundle(AssetBundle& bundle)
{
    auto opened = m_ArchiveStreams.find(&bundle);
    if (opened != m_ArchiveStreams.end())
    {
        if (PersistentManager* pm = GetPersistentManagerPtr())
            for (const std::string& path : opened->second)
                pm->UnloadStream(path);
        m_ArchiveStreams.erase(opened);
    }
    m_Bundles.erase(
        std::remove_if(m_Bundles.begin(), m_Bundles.end(), [&](const auto& e) { return e.second == &bundle; }),
        m_Bundles.end());
    // erase returns the following iterator, so the loop must not advance again after a removal.
    for (auto it = m_StreamedScenes.begin(); it != m_StreamedScenes.end();)
        it = it->second == &bundle ? m_StreamedScenes.erase(it) : std::next(it);
}

void AssetBundleManager::CollectPreloadObjects(const std::vector<SharedString>& dependencies,
                                               std::vector<InstanceID>& ids, bool scriptsOnly)
{
    if (ids.empty())
        return;
    PersistentObjectProvider* pm = Service<PersistentObjectProvider>::Get();
    std::vector<InstanceID> chosen;
    // With no dependencies the given IDs are filtered as they stand, repeats included. Otherwise
    // the set from Visit holds each ID once, the given ones among them.
    if (dependencies.empty())
    {
        for (InstanceID id : ids)
            if (!scriptsOnly || IsScript(pm, id))
                chosen.push_back(id);
    }
    else
    {
        std::set<InstanceID> visited;
        Visit(*this, dependencies, ids, visited);
        // Filtering comes after the walk, so a script reached through an object that is not a
        // script is still found.
        for (InstanceID id : visited)
            if (!scriptsOnly || IsScript(pm, id))
                chosen.push_back(id);
    }
    std::vector<PreloadRecord> records;
    records.reserve(chosen.size());
    for (InstanceID id : chosen)
    {
        PreloadRecord record{id, 0, 0, 0};
        if (pm != nullptr)
        {
            const LocalObjectID local = pm->InstanceIDToFileAndPathID(id);
            record.fileIndex = local.fileID;
            record.localID = local.pathID;
            // The value -1 sorts before 0, which puts scripts ahead of the objects that may use
            // them.
            record.script = IsScript(pm, id) ? -1 : 0;
        }
        records.push_back(record);
    }
    // Script status outranks position: a script in file 5 comes before a texture in file 2. Within
    // each group, objects are ordered by file and then by their ID inside it, so objects of one
    // file stay together.
    std::sort(records.begin(), records.end(),
              [](const PreloadRecord& a, const PreloadRecord& b)
              {
                  if (a.script != b.script)
                      return a.script < b.script;
                  if (a.fileIndex != b.fileIndex)
                      return a.fileIndex < b.fileIndex;
                  return a.localID < b.localID;
              });
    ids.clear();
    for (const PreloadRecord& record : records)
        ids.push_back(record.id);
}

// Converts the names and IDs, lets the other overload do the work, and replaces ids with its
// result.
void AssetBundleManager::CollectPreloadObjects(const std::vector<EngineString>& dependencies,
                                               dynamic_array<InstanceID>& ids, bool scriptsOnly)
{
    std::vector<SharedString> names(dependencies.size());
    for (size_t i = 0; i < dependencies.size(); ++i)
        names[i].Set(dependencies[i].c_str(), kMemString);
    std::vector<InstanceID> list(ids.begin(), ids.end());
    CollectPreloadObjects(names, list, scriptsOnly);
    ids.clear();
    for (InstanceID id : list)
        ids.push_back(id);
}

EngineString AssetBundleManager::GetStreamedScenePath(const std::string& scene)
{
    auto it = m_StreamedScenes.find(scene);
    if (it == m_StreamedScenes.end())
        return EngineString();
    AssetBundle& bundle = *it->second;
    EngineString first;
    WebStream* stream = bundle.GetSourceStream();
    // With no stream the kind is -1, which matches neither memory kind and lets the cache lock or
    // the file archive supply the first name.
    const int kind = stream != nullptr ? stream->GetCacheKind() : -1;
    if (kind == kCompressedMemory || kind == kUncompressedMemory)
        first = stream->GetFirstFileName();
    else if (CacheEntryLock* lock = bundle.GetCacheLock())
    {
        if (!lock->GetFiles().empty())
            first = lock->GetFiles().front();
    }
    else if (const AssetBundleFileArchive* archive = bundle.GetFileArchive())
    {
        if (!archive->loaded || archive->files.empty())
            return EngineString();
        first = archive->files.front().second.c_str();
    }
    // The directory comes from the first file name, as in AddStreamedSceneBundle; the two must
    // agree, or the scene is looked for under a path that was not opened.
    return JoinPath(GetArchiveDirectoryPath(std::string(first.c_str())), "BuildPlayer-" + scene);
}

EngineString GetArchiveDirectoryName(const std::string& name)
{
    // A match at position 0 is a prefix test. "CAB-12ab" gives "CAB-12ab/",
    // "BuildPlayer-Level1.sharedAssets" loses its extension and gives "BuildPlayer-Level1/", and
    // other names give an empty string.
    if (name.rfind("CustomAssetBundle", 0) == 0 || name.rfind("CAB", 0) == 0)
        return EngineString(name.c_str()) + "/";
    if (name.rfind("BuildPlayer", 0) == 0)
        return StripFileExtension(GetFileNameFromPath(name)) + "/";
    return EngineString();
}

EngineString GetArchiveDirectoryPath(const std::string& name)
{
    return EngineString("archive:/") + GetArchiveDirectoryName(name);
}

bool IsSerializedFileName(const std::string& name)
{
    const EngineString extension = GetFileExtension(name);
    // The comparison is exact: "BuildPlayer-Level1" and "level0.assets" qualify, while
    // "level0.resource" does not.
    return extension.empty() || extension == "assets" || extension == "sharedAssets";
}
