#pragma once
// The loaded bundles by name and the scenes they carry; orders the objects a
// load must read (dependencies followed across bundles, scripts first, then
// file order) and names the files of a bundle's archive ("archive:/").
#include "core/memory/EngineString.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/ObjectDefines.h"
#include "Runtime/objects/SharedString.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class AssetBundle;

class AssetBundleManager
{
public:
    void CollectPreloadObjects(const std::vector<SharedString>& dependencies, std::vector<InstanceID>& ids,
                               bool scriptsOnly);
    void CollectPreloadObjects(const std::vector<EngineString>& dependencies, dynamic_array<InstanceID>& ids,
                               bool scriptsOnly);
    EngineString GetStreamedScenePath(const std::string& scene);

    AssetBundle* FindBundle(const char* name) const;
    // Adds the bundle under its name and its scenes; a bundle must be
    // removed before it is destroyed.
    void AddBundle(AssetBundle& bundle, const std::vector<std::string>& scenes);
    // For a streamed-scene bundle: opens its archive's serialized files under
    // their "archive:/" names, redirects the others there, and adds the bundle
    // with the scenes its "BuildPlayer-" files carry. files holds each
    // archive file's name and where it really lives, the first file first.
    void AddStreamedSceneBundle(AssetBundle& bundle, const std::vector<std::pair<EngineString, EngineString>>& files);
    // Also closes the archive streams opened for the bundle.
    void RemoveBundle(AssetBundle& bundle);

private:
    std::vector<std::pair<std::string, AssetBundle*>> m_Bundles; // sorted by name
    std::map<std::string, AssetBundle*> m_StreamedScenes;
    std::map<AssetBundle*, std::vector<std::string>> m_ArchiveStreams;
};

AssetBundleManager& GetAssetBundleManager();
// Null before start-up and after shutdown.
AssetBundleManager* GetAssetBundleManagerPtr();
void CreateAssetBundleManager();
void DestroyAssetBundleManager();

EngineString GetArchiveDirectoryName(const std::string& fileName);
EngineString GetArchiveDirectoryPath(const std::string& fileName);
bool IsSerializedFileName(const std::string& fileName);
