// Bundles made from finished downloads: read from the stream's memory folder
// or from the cache entry, holding their source until they are destroyed.
#include "Platform/curl/URLConnection.h"
#include "Platform/uikit/Foundation.h"
#include "core/files/ArchiveFileSystem.h"
#include "core/files/FileUtilities.h"
#include "core/files/PathNameUtility.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/objects/Texture.h"
#include "Runtime/objects/serialize/PersistentManager.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/online/AssetBundle.h"
#include "Runtime/online/AssetBundleFromDownload.h"
#include "Runtime/online/AssetBundleManager.h"
#include "Runtime/online/CachingManager.h"
#include "Runtime/online/WWW.h"
#include "Runtime/online/WebStream.h"
#include "Runtime/player/SceneLoading.h"
#include "tests/online/OnlineTestSupport.h"
#include "tests/online/TestHttpServer.h"
#include "tests/online/WebStreamWriter.h"
#include "tests/support/ScopedLogCapture.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace webtest;

namespace
{
// Serializes a texture and a bundle that refers to it, then destroys both. Only the bytes remain,
// so an icon found later must have been loaded from them.
std::vector<uint8_t> BundleFile()
{
    Object* texture = Object::Produce(kClassTexture2D, 0, kMemBaseObject, kCreateObjectDefault);
    texture->Reset();
    texture->SetName("icon");
    AssetBundle* bundle = NewObject<AssetBundle>();
    bundle->m_AssetBundleName.Set("icons", kMemString);
    bundle->m_PreloadTable.push_back(PPtr<Object>(texture));
    AssetInfo info;
    // The run starting at 0 with length 1 covers the single entry of the preload table, which is
    // the texture itself.
    info.preloadIndex = 0;
    info.preloadSize = 1;
    info.asset = PPtr<Object>(texture);
    bundle->AddAsset("assets/icon.png", info);
    SerializedFileWriter writer;
    // The numbers are the objects' IDs within the file; the bundle takes 1 and the texture 2.
    writer.AddObject(bundle, 1);
    writer.AddObject(texture, 2);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    writer.Write(bytes);
    // Destroyed only after Write, which still needs the objects handed to the writer.
    DestroySingleObject(bundle);
    DestroySingleObject(texture);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Takes over the object: it is destroyed once written, so the caller must not use the pointer
// afterwards.
std::vector<uint8_t> OneObjectFile(Object* object)
{
    SerializedFileWriter writer;
    writer.AddObject(object, 1);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    writer.Write(bytes);
    DestroySingleObject(object);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// A scene file, its shared assets holding the bundle, and a resource file.
std::vector<StreamFile> StreamedSceneFiles()
{
    Object* floor = Object::Produce(kClassTexture2D, 0, kMemBaseObject, kCreateObjectDefault);
    floor->Reset();
    floor->SetName("floor");
    AssetBundle* bundle = NewObject<AssetBundle>();
    bundle->m_AssetBundleName.Set("arena", kMemString);
    bundle->m_IsStreamedSceneAssetBundle = true;
    // The three names share the stem BuildPlayer-Arena, which becomes their common archive
    // directory. The bundle sits in the shared assets, and the resource file is plain bytes, not
    // serialized objects.
    return {{"BuildPlayer-Arena", OneObjectFile(floor)},
            {"BuildPlayer-Arena.sharedAssets", OneObjectFile(bundle)},
            {"BuildPlayer-Arena.resS", {7, 7, 7}}};
}

// Starts a download and drives it on the calling thread until it is done. The caller owns the
// returned WWW and must Release it.
WWW* Download(TestHttpServer& server, const std::string& path, bool cached)
{
    WWW* www = WWW::Create(server.Url(path).c_str(), nullptr, -1, {}, cached, 0, 0, 0);
    // After 20 seconds the loop gives up and returns the WWW as it stands, so a stuck download
    // cannot hang the test here.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits for both conditions, since IsDone alone is not taken to mean that the transfer has
    // finished.
    while (!(www->IsDone() && www->IsDownloadFinished()) && std::chrono::steady_clock::now() < until)
    {
        // Network events are handled first and the streams updated after, so data that arrived in
        // this round can be processed in the same round.
        uikit::RunLoop::Main().RunOnce(false);
        UpdateWebStreams();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return www;
}
} // namespace

class AssetBundleDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureOnlineEngine();
        InitPersistentManager();
        HttpResponse bundle;
        // The name CAB-icons is the file's name inside the stream, and the cached test uses it
        // again to find the unpacked file.
        bundle.body = BuildWebStream({{"CAB-icons", BundleFile()}});
        server.Set("/icons.bundle", bundle);
        HttpResponse scene;
        scene.body = BuildWebStream(StreamedSceneFiles());
        server.Set("/arena.bundle", scene);
        HttpResponse plain;
        plain.body = {1, 2, 3};
        server.Set("/plain", plain);
    }
    void TearDown() override
    {
        // Connections are run to their end before the managers are torn down. The server is a
        // member, so it is destroyed only after this method and can still answer.
        while (curlnet::GetRunningConnectionCount() > 0)
            uikit::RunLoop::Main().RunOnce(false);
        CleanupPersistentManager();
    }
    // Declared before the server, so it is created first and destroyed last.
    ScratchCache cache;
    TestHttpServer server;
};

TEST_F(AssetBundleDownloadTest, AMemoryBundleHoldsItsStreamUntilItGoes)
{
    WWW* www = Download(server, "/icons.bundle", false);
    ASSERT_EQ(www->GetError(), nullptr);
    WebStream* stream = www->GetWebStream();
    ASSERT_NE(stream, nullptr);
    // Taken before the bundle exists. The test compares against this number instead of assuming
    // how many references the download itself holds.
    const int32_t before = stream->GetRefCount();
    AssetBundle* bundle = LoadAssetBundleFromDownload(*www);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(LoadAssetBundleFromDownload(*www), bundle) << "made once";
    EXPECT_EQ(bundle->GetSourceStream(), stream);
    EXPECT_EQ(stream->GetRefCount(), before + 1);
    EXPECT_EQ(GetAssetBundleManager().FindBundle("icons"), bundle);
    // The stored path is assets/icon.png; the bare stem finds it, and the range must hold exactly
    // one entry.
    auto range = bundle->GetPathRange("icon");
    ASSERT_EQ(range.second - range.first, 1);
    // Get loads the texture through the reference, which shows that the file inside the stream can
    // really be read.
    Object* icon = range.first->second.asset.Get();
    ASSERT_NE(icon, nullptr);
    EXPECT_STREQ(icon->GetName(), "icon");
    // Copied out now, because the name is still needed after the bundle has gone.
    const std::string file = std::string(stream->GetCompletedPaths().front().c_str());
    DestroySingleObject(icon);
    DestroySingleObject(bundle);
    EXPECT_EQ(GetAssetBundleManager().FindBundle("icons"), nullptr);
    EXPECT_EQ(stream->GetRefCount(), before);
    // The file is unloaded from the persistent manager while the WWW, and so its stream, is still
    // alive.
    GetPersistentManager().UnloadStream(file);
    www->Release();
}

TEST_F(AssetBundleDownloadTest, ACachedBundleHoldsItsEntryInUseUntilItGoes)
{
    WWW* www = Download(server, "/icons.bundle", true);
    ASSERT_EQ(www->GetError(), nullptr);
    Cache& c = GetCachingManager().GetCurrentCache();
    // Asks the cache for the entry's path independently, so that the lock's own path can be
    // checked against it.
    const EngineString entry = c.GetPath(c.GetEntryName(server.Url("/icons.bundle"), 0, 0), false);
    AssetBundle* bundle = LoadAssetBundleFromDownload(*www);
    ASSERT_NE(bundle, nullptr);
    ASSERT_NE(bundle->GetCacheLock(), nullptr);
    EXPECT_EQ(bundle->GetCacheLock()->GetPath(), entry);
    EXPECT_TRUE(c.IsInUse(entry));
    EXPECT_TRUE(IsFile(JoinPath(entry, "__lock")));
    // With the limit equal to the bytes already used, even one more byte needs an eviction. The
    // entry in use may not be chosen, so FreeSpace fails and the directory stays.
    c.SetMaximumBytes(c.GetBytesUsed());
    EXPECT_FALSE(c.FreeSpace(1)) << "the entry a bundle uses is not evicted";
    EXPECT_TRUE(DirectoryExists(entry));
    // Destroying the bundle gives up its lock: the entry stops being in use and the __lock file
    // disappears.
    DestroySingleObject(bundle);
    EXPECT_FALSE(c.IsInUse(entry));
    EXPECT_FALSE(IsFile(JoinPath(entry, "__lock")));
    GetPersistentManager().UnloadStream(std::string(JoinPath(entry, "CAB-icons").c_str()));
    www->Release();
}

TEST_F(AssetBundleDownloadTest, APlainDownloadHoldsNoBundle)
{
    WWW* www = Download(server, "/plain", false);
    velto::test::ScopedLogCapture log;
    // The body is the three bytes 1, 2, 3, which do not form a stream. The result is null with a
    // logged message, not an empty bundle.
    EXPECT_EQ(LoadAssetBundleFromDownload(*www), nullptr);
    EXPECT_TRUE(log.Contains("was not a streamed web file"));
    www->Release();
}

TEST_F(AssetBundleDownloadTest, AStreamedSceneBundleMakesItsScenesLoadableByName)
{
    // Both passes use the same scene and archive names, so the first must unregister all it added
    // or the second would meet its leftovers.
    for (const bool cached : {false, true})
    {
        SCOPED_TRACE(cached ? "from the disk cache" : "from memory");
        WWW* www = Download(server, "/arena.bundle", cached);
        ASSERT_EQ(www->GetError(), nullptr);
        AssetBundle* bundle = LoadAssetBundleFromDownload(*www);
        ASSERT_NE(bundle, nullptr);
        // The directory is named after the stem and the file inside it has the same name, so
        // BuildPlayer-Arena appears twice.
        const std::string scenePath = "archive:/BuildPlayer-Arena/BuildPlayer-Arena";
        // Scenes are looked up by their plain name, without the BuildPlayer- prefix of the file.
        EXPECT_EQ(GetAssetBundleManager().GetStreamedScenePath("Arena"), scenePath.c_str());
        EXPECT_TRUE(GetPersistentManager().IsExternalStream(scenePath));
        EXPECT_TRUE(GetPersistentManager().IsExternalStream(scenePath + ".sharedAssets"));
        std::vector<int64_t> pathIDs;
        std::vector<int> classIDs;
        GetPersistentManager().GetLoadableObjects(scenePath, pathIDs, classIDs);
        EXPECT_EQ(classIDs, std::vector<int>{kClassTexture2D}) << "the scene's objects, under the archive name";
        // The resource file holds no objects, so it is checked through the archive file system's
        // redirect instead of the persistent manager.
        EXPECT_FALSE(GetArchiveFileSystem()->GetRedirect("BuildPlayer-Arena/BuildPlayer-Arena.resS").empty());

        EngineString resolved, shared;
        int index = 0;
        // The level is given by name with index -1. The name resolves to the bundle's scene and
        // its shared assets, and the index stays -1 because no numbered level is involved.
        ASSERT_TRUE(ResolveLevelToLoad("Arena", -1, resolved, shared, index));
        EXPECT_EQ(resolved, scenePath.c_str());
        EXPECT_EQ(shared, (scenePath + ".sharedAssets").c_str());
        EXPECT_EQ(index, -1);

        DestroySingleObject(bundle);
        EXPECT_TRUE(GetAssetBundleManager().GetStreamedScenePath("Arena").empty());
        EXPECT_FALSE(GetPersistentManager().IsExternalStream(scenePath));
        velto::test::ScopedLogCapture log;
        EXPECT_FALSE(ResolveLevelToLoad("Arena", -1, resolved, shared, index));
        // Runs before Release, because the list of paths belongs to the stream that the WWW holds.
        for (const EngineString& path : www->GetWebStream()->GetCompletedPaths())
            GetPersistentManager().UnloadStream(std::string(path.c_str()));
        www->Release();
    }
}
