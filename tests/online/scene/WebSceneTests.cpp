// The sample Data folder's first scene with a script whose coroutine
// downloads the built asset bundle and streamed web file from the tests'
// loopback server, waits on each WWW, loads the prefab from the bundle and
// instantiates it, over frames of the player loop.
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/uikit/Foundation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "core/files/FileUtilities.h"
#include "core/files/PathNameUtility.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/online/WWW.h"
#include "Runtime/online/WebStream.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PlayerStartup.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Downloads.h"
#include "tests/online/TestHttpServer.h"
#include "tests/player/LoadingTestSupport.h"
#include "tools/databuild/DataBuilder.h"
#include "tools/databuild/WebContent.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>

namespace webscene
{
// The test and the script talk through these globals. The test fills in both URLs before the first
// scene loads; the coroutine reads them, appends one entry to gSteps at each stage and sets
// gFinished at the end.
std::string gBundleURL, gNotesURL;
std::vector<std::string> gSteps;
std::string gNotesText;
bool gFinished = false;

// Narrows each character to one byte, so only ASCII text comes through unchanged, which is enough
// for the names compared here. Null gives an empty string.
std::string Utf8(ambrel::String* text)
{
    std::string out;
    if (text != nullptr)
        for (int32_t i = 0; i < text->length; ++i)
            out += static_cast<char>(text->Chars()[i]);
    return out;
}

// Allocates the managed object by its class and then calls the constructor as a separate step; a
// script's `new WWW(url)` does both at once.
VeltoEngine::WWW* NewWWW(const std::string& url)
{
    auto* www = static_cast<VeltoEngine::WWW*>(ambrel::NewObject(VeltoEngine::ManagedClassOf<VeltoEngine::WWW>()));
    www->Ctor(ambrel::NewString(url.c_str()));
    return www;
}

struct WebDownloader : VeltoEngine::MonoBehaviour
{
    // Start only hands the iterator over. The body of Download then runs in pieces, picked up
    // again after each WWW it yields.
    void Start() { StartCoroutine_Auto(Download().ToEnumerator()); }

    ambrel::Iterator Download()
    {
        using namespace VeltoEngine;
        gSteps.push_back("start");
        VeltoEngine::WWW* bundleDownload = NewWWW(gBundleURL);
        // Suspends until the download completes. The next line records isDone, so a coroutine
        // resumed too early leaves "bundle not done" in the steps.
        co_yield bundleDownload;
        gSteps.push_back(bundleDownload->get_isDone() ? "bundle done" : "bundle not done");
        // An error adds an extra entry, which makes the step list differ from the expected one and
        // shows the reason in the failure.
        if (String* error = bundleDownload->get_error())
            gSteps.push_back("bundle error " + Utf8(error));
        VeltoEngine::AssetBundle* bundle = bundleDownload->get_assetBundle();
        gSteps.push_back(bundle != nullptr ? "bundle loaded" : "no bundle");
        if (bundle != nullptr)
        {
            // The bundle is asked for "crate" in lower case, while the object it returns is named
            // "Crate", as the expected steps show.
            EngineObject* prefab = bundle->LoadAsset(ambrel::NewString("crate"), TypeOf<GameObject>());
            gSteps.push_back(prefab != nullptr ? "prefab " + Utf8(prefab->get_name()) : "no prefab");
            if (prefab != nullptr)
            {
                GameObject* copy = EngineObject::Instantiate<GameObject>(CastTo<GameObject>(prefab));
                gSteps.push_back("instance " + Utf8(copy->get_name()));
            }
        }
        VeltoEngine::WWW* notes = NewWWW(gNotesURL);
        co_yield notes;
        gSteps.push_back(notes->get_isDone() && notes->get_error() == nullptr ? "notes done" : "notes failed");
        // Goes through the native request behind the managed object, so it has to come before the
        // Dispose calls below.
        if (auto* request = static_cast<::WWW*>(notes->m_Ptr); request != nullptr && request->GetWebStream())
            for (const EngineString& path : request->GetWebStream()->GetCompletedPaths())
            {
                EngineString text;
                if (ReadFileToString(text, path))
                    gNotesText = std::string(text.data(), text.size());
            }
        notes->Dispose();
        bundleDownload->Dispose();
        // Set last, because the test's loop stops on it and then compares everything recorded
        // above.
        gFinished = true;
    }
};
} // namespace webscene

// The namespace and class name must agree here, in DefineClass below and in the test's
// options.scripts, which names the script for the sample scene.
AMBREL_MANAGED_NAME(webscene::WebDownloader, "Tests", "WebDownloader")

AMBREL_REGISTER(WebSceneScripts)
{
    using namespace ambrel;
    DefineClass<webscene::WebDownloader>("Assembly - Tests.dll", "Tests", "WebDownloader")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&webscene::WebDownloader::Start>("Start")
        .Method<&webscene::WebDownloader::Download>("Download");
}

namespace
{
// A file that can't be opened gives an empty vector rather than an error, hence the check on the
// bundle's body in the test.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
} // namespace

TEST(WebScene, ACoroutineDownloadsABundleAndAStreamedFileAndInstantiatesThePrefab)
{
    ASSERT_TRUE(InitializeEngineNoGraphics());
    databuild::DataBuildOptions options;
    options.scripts = {{"Downloader", "Assembly - Tests.dll", "Tests", "WebDownloader"}};
    const std::string data = databuild::BuildTemporaryDataFolder(options);
    ASSERT_FALSE(data.empty());

    webtest::TestHttpServer server;
    webtest::HttpResponse bundle;
    bundle.body = ReadBytes(data + "/" + databuild::kWebBundleFile);
    ASSERT_FALSE(bundle.body.empty());
    // Pieces of at most 700 bytes with pauses between them spread the download over several
    // frames, so the coroutine really has to wait.
    bundle.minChunk = 1;
    bundle.maxChunk = 700;
    bundle.pauseSeconds = 0.0005;
    server.Set("/crate.bundle", bundle);
    webtest::HttpResponse notes;
    notes.body = ReadBytes(data + "/" + databuild::kWebNotesFile);
    server.Set("/notes.stream", notes);
    // The addresses come from the running server, and the coroutine reads them as soon as the
    // scene starts it, so they are set before PlayerLoadFirstScene.
    webscene::gBundleURL = server.Url("/crate.bundle");
    webscene::gNotesURL = server.Url("/notes.stream");

    loading_test::ConsoleCapture console;
    const std::string managed = data + "/Managed";
    const char* argv[] = {"velto"};
    ASSERT_TRUE(InitializeScriptingRuntime(managed.c_str(), managed.c_str(), 1, argv)) << console.ConsoleText();
    ASSERT_TRUE(PlayerInitEngineNoGraphics(data, std::string(GetParentDirectory(data)))) << console.ConsoleText();
    ASSERT_TRUE(PlayerInitEngineGraphics()) << console.ConsoleText();
    EXPECT_EQ(GetPlayerState().hardwareStatisticsRequest, nullptr) << "the sample sends no statistics";
    PlayerLoadFirstScene();

    int frames = 0;
    // The time limit turns a download that never completes into a failure with the console text
    // instead of an endless loop.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!webscene::gFinished && std::chrono::steady_clock::now() < until)
    {
        // The test stands in for the app's main loop: one turn of the run loop, then one player
        // frame.
        uikit::RunLoop::Main().RunOnce(false);
        PlayerLoop();
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(webscene::gFinished) << console.ConsoleText();
    // Comparing the whole list checks the order as well, and any error or "not done" entry breaks
    // the match.
    const std::vector<std::string> expected = {"start",        "bundle done",           "bundle loaded",
                                               "prefab Crate", "instance Crate(Clone)", "notes done"};
    EXPECT_EQ(webscene::gSteps, expected) << console.ConsoleText();
    EXPECT_EQ(webscene::gNotesText, databuild::kWebNotesText);
    EXPECT_GT(frames, 2) << "the downloads took frames";

    EXPECT_TRUE(PlayerCleanup(true)) << console.ConsoleText();
    // The working directory is put back before the folder is deleted, so the process is not left
    // inside a directory that is gone.
    ResetCurrentDirectory();
    databuild::RemoveTemporaryDataFolder(data);
}
