/*
 * Turns a finished download or a disk-cache entry into a registered or held AssetBundle.
 * LoadAssetBundleFromDownload waits for the stream, takes the bundle from the cache entry or from
 * the stream's own files, ties it to that source, and then registers it with the
 * AssetBundleManager. LoadAssetBundleFromCacheEntry does the cache half and can be called alone,
 * in which case it registers nothing. Both find the bundle object through FindBundleIn.
 */
#include "Runtime/online/AssetBundleFromDownload.h"

#include "core/files/PathNameUtility.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "Runtime/objects/ClassID.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/objects/serialize/PersistentManager.h"
#include "Runtime/online/AssetBundle.h"
#include "Runtime/online/AssetBundleManager.h"
#include "Runtime/online/CachingManager.h"
#include "Runtime/online/FileStream.h"
#include "Runtime/online/WWW.h"
#include "Runtime/online/WebStream.h"

namespace
{
AssetBundle* FindBundleIn(const std::vector<EngineString>& paths)
{
    PersistentManager* pm = GetPersistentManagerPtr();
    if (pm == nullptr)
        return nullptr;
    for (const EngineString& path : paths)
    {
        // Other files in the download, such as raw resource data, are not in the serialized format
        // and cannot be listed for objects.
        if (!IsSerializedFileName(std::string(GetFileNameFromPath(path).c_str())))
            continue;
        std::vector<int64_t> pathIDs;
        std::vector<int> classIDs;
        pm->GetLoadableObjects(path.c_str(), pathIDs, classIDs);
        // The two lists run in parallel, one class ID for each path ID; the double bound stops at
        // the shorter one.
        for (size_t i = 0; i < pathIDs.size() && i < classIDs.size(); ++i)
        {
            // Testing the stored class first means that just the bundle object is loaded, not the
            // assets beside it.
            if (classIDs[i] != kClassAssetBundle)
                continue;
            PPtr<Object> pointer;
            pointer.SetInstanceID(pm->GetInstanceIDForPath(path.c_str(), pathIDs[i]));
            if (AssetBundle* bundle = dynamic_instanceid_cast<AssetBundle>(pointer.Get()))
                return bundle;
        }
    }
    return nullptr;
}

// Each archive file's name and real path, in the order the bundle's archive
// lists them.
std::vector<std::pair<EngineString, EngineString>> ArchiveFilesOf(AssetBundle& bundle, WebStream& stream)
{
    std::vector<std::pair<EngineString, EngineString>> files;
    // A bundle from the disk cache is recognised by its lock, so the lock must be set before this
    // is called. Its files are then named from the cache entry, not from the stream.
    if (CacheEntryLock* lock = bundle.GetCacheLock())
    {
        for (const EngineString& name : lock->GetFiles())
            files.emplace_back(name, JoinPath(lock->GetPath(), name));
        return files;
    }
    for (const EngineString& path : stream.GetCompletedPaths())
        files.emplace_back(GetFileNameFromPath(path), path);
    return files;
}
} // namespace

AssetBundle* LoadAssetBundleFromCacheEntry(const EngineString& entry)
{
    Cache& cache = GetCachingManager().GetCurrentCache();
    std::vector<EngineString> names;
    VELTO_FAIL_IF_V(!Cache::ReadEntryInfo(entry, nullptr, &names),
                    "The AssetBundle in '" + std::string(entry.c_str()) + "' could not be read from the cache.",
                    nullptr);
    std::vector<EngineString> paths;
    for (const EngineString& name : names)
        paths.push_back(JoinPath(entry, name));
    // Held in use, so the cache never evicts the files under the bundle.
    cache.AddInUse(entry);
    CacheEntryLock* lock = new CacheEntryLock(entry, names);
    AssetBundle* bundle = FindBundleIn(paths);
    // Either no bundle was found, or the one found is already loaded and has its own lock. The
    // hold taken above is given back in both cases, and the caller gets null or the loaded bundle.
    if (bundle == nullptr || bundle->GetCacheLock() != nullptr)
    {
        cache.ReleaseInUse(entry);
        delete lock;
        return bundle;
    }
    // From here the bundle owns the lock: its destructor releases the entry and deletes the lock.
    bundle->SetCacheLock(lock);
    return bundle;
}

AssetBundle* LoadAssetBundleFromDownload(WWW& request)
{
    // The user pointer carries the bundle's instance ID, not an address. A repeated call finds the
    // bundle again by that ID and so does not follow a pointer to a bundle that may since have
    // been destroyed.
    if (void* made = request.GetUserPointer())
    {
        PPtr<AssetBundle> previous;
        previous.SetInstanceID(static_cast<InstanceID>(reinterpret_cast<intptr_t>(made)));
        return previous.Get();
    }
    WebStream* stream = request.GetWebStream();
    VELTO_FAIL_IF_V(
        stream == nullptr,
        "The AssetBundle '" + request.GetUrl() + "' can't be loaded because it was not a streamed web file.", nullptr);
    // Every file must be written, not just the levels the download needs.
    request.WaitForWebStream();
    if (stream->HasError() || request.GetError() != nullptr)
        return nullptr;
    const int kind = stream->GetCacheKind();
    AssetBundle* bundle = nullptr;
    // For the disk kinds the entry folder is worked out from the URL and the two hash halves, and
    // the bundle is read from there so that it holds the entry in use.
    if (kind == kCompressedDiskCache || kind == kUncompressedDiskCache)
    {
        Cache& cache = GetCachingManager().GetCurrentCache();
        bundle = LoadAssetBundleFromCacheEntry(cache.GetPath(
            cache.GetEntryName(stream->GetCacheURL(), stream->GetHashLow(), stream->GetHashHigh()), false));
    }
    else
        bundle = FindBundleIn(stream->GetCompletedPaths());
    VELTO_FAIL_IF_V(bundle == nullptr, "The AssetBundle '" + request.GetUrl() + "' holds no asset bundle.", nullptr);
    // Without a cache lock the bundle's data lives with the stream, which must then be retained
    // for as long as the bundle exists.
    if (bundle->GetCacheLock() == nullptr)
        bundle->SetSourceStream(stream);
    // Scene bundles need their files opened under archive paths as well; other bundles are
    // registered by name with no scenes.
    if (bundle->m_IsStreamedSceneAssetBundle)
        GetAssetBundleManager().AddStreamedSceneBundle(*bundle, ArchiveFilesOf(*bundle, *stream));
    else
        GetAssetBundleManager().AddBundle(*bundle, {});
    // Stored last, so a call that failed earlier leaves the pointer unset and a later call goes
    // through the whole load again.
    request.SetUserPointer(reinterpret_cast<void*>(static_cast<intptr_t>(bundle->GetInstanceID())));
    return bundle;
}
