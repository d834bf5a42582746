#pragma once
// The table of contents of an asset bundle (class 142): its assets by path,
// the objects to load with each asset, its main asset, its name and the
// bundles it depends on. A bundle made from a download or a cache entry
// keeps that source until it is destroyed.
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/objects/ScriptingTypes.h"
#include "Runtime/objects/SharedString.h"

#include <string>
#include <utility>
#include <vector>

class WebStream;
class CacheEntryLock;

struct AssetInfo
{
    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    PPtr<Object> asset;
    static const char* GetTypeString() { return "AssetInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(preloadIndex, "preloadIndex");
        transfer.Transfer(preloadSize, "preloadSize");
        transfer.Transfer(asset, "asset");
    }
};

// One container entry: an asset path and its asset (stored as a "pair").
struct AssetBundleEntry
{
    EngineString first;
    AssetInfo second;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// A file archive a bundle was opened from: (name, path) pairs.
struct AssetBundleFileArchive
{
    std::vector<std::pair<std::string, std::string>> files;
    bool loaded = false;
};

class AssetBundle : public NamedObject
{
    VELTO_OBJECT_CLASS(AssetBundle, NamedObject, kClassAssetBundle, "AssetBundle", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    typedef std::vector<AssetBundleEntry> Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;

    AssetBundle(MemoryLabel label, ObjectCreationMode mode);
    ~AssetBundle() override;
    bool ShouldSkipReferenceScan() const override { return true; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(3);
        if (transfer.IsReading())
        {
            // Data without the field reads as 0; older runs read as empty.
            m_RuntimeCompatibility = 0;
            m_MainAsset = AssetInfo();
            m_Container.clear();
            m_Dependencies.clear();
        }
        transfer.Transfer(m_PreloadTable, "m_PreloadTable");
        transfer.Transfer(m_Container, "m_Container");
        transfer.Transfer(m_MainAsset, "m_MainAsset");
        transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
        transfer.Transfer(m_AssetBundleName, "m_AssetBundleName");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        transfer.Transfer(m_IsStreamedSceneAssetBundle, "m_IsStreamedSceneAssetBundle");
        transfer.Align();
        if (transfer.IsReading())
            SortContainer();
    }

    Object* LoadAsset(const char* name, ScriptingClassPtr type);
    void LoadAssetWithSubAssets(const char* name, ScriptingClassPtr type, std::vector<Object*>& results);
    Range GetPathRange(const std::string& name) const;
    void LoadPreloadRun(const AssetInfo& info, bool scriptsOnly);
    bool CollectPreloadForAsset(InstanceID id, std::vector<InstanceID>& out) const;

    // The sources; the bundle releases them when it goes.
    void SetSourceStream(WebStream* stream);
    WebStream* GetSourceStream() const { return m_SourceStream; }
    void SetCacheLock(CacheEntryLock* lock) { m_CacheLock = lock; }
    CacheEntryLock* GetCacheLock() const { return m_CacheLock; }
    void SetFileArchive(const AssetBundleFileArchive* archive) { m_FileArchive = archive; }
    const AssetBundleFileArchive* GetFileArchive() const { return m_FileArchive; }

    void AddAsset(const EngineString& path, const AssetInfo& info);

    uint32_t m_RuntimeCompatibility = 1;
    AssetInfo m_MainAsset;
    dynamic_array<PPtr<Object>> m_PreloadTable{kMemDynamicArray};
    Container m_Container;
    SharedString m_AssetBundleName;
    std::vector<SharedString> m_Dependencies;
    bool m_IsStreamedSceneAssetBundle = false;

private:
    void SortContainer();
    template <class Visit> void VisitMatches(const char* name, ScriptingClassPtr type, Visit visit);
    // A run that stays inside the preload table, else empty.
    std::pair<int32_t, int32_t> ClampRun(const AssetInfo& info) const;

    WebStream* m_SourceStream = nullptr;
    CacheEntryLock* m_CacheLock = nullptr;
    const AssetBundleFileArchive* m_FileArchive = nullptr;
};
