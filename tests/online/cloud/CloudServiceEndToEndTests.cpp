// A cloud service handler end to end, with its own job thread and real web
// requests to the tests' loopback collector: batches posted as the expected
// JSON, a run that ends before sending leaves its batches archived and the
// next run posts them (the collector refuses first, then accepts), and file
// downloads with entity tags.
#include "Platform/curl/URLConnection.h"
#include "Platform/uikit/Foundation.h"
#include "core/base/Service.h"
#include "core/files/LocalFileSystem.h"
#include "Runtime/ios/iPhoneWWW.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/online/WWW.h"
#include "Runtime/online/cloud/CloudServiceHandler.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/online/TestHttpServer.h"
#include "tests/online/cloud/CloudTestSupport.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace VeltoEngine::CloudWebService;
using namespace cloudtest;

namespace
{
// Documents() is installed as a plain function pointer, which cannot carry a folder with it, so
// the path sits in this global. SetUp fills it before the roots are installed.
std::string gDocuments;
EngineString Documents()
{
    return gDocuments.c_str();
}

webtest::HttpResponse Status(int status, const char* reason)
{
    webtest::HttpResponse response;
    response.status = status;
    response.reason = reason;
    return response;
}

// Gives each test its own scratch folder, loopback server and manager, while the file roots and
// the web transport are process-wide services that must be put back afterwards. The usual course
// is StartHandler, then Queue or a download, then PumpUntil on a condition, because web answers
// only get through while the test pumps frames.
class CloudEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        objects_test::EnsureObjectModel();
        gDocuments = folder.Path();
        savedRoots = Service<const FileSystemRoots>::Get();
        // Starts from the current roots and replaces the documents path alone, so the other roots
        // keep working. The service stores a pointer to this member, so TearDown must restore the
        // old one before the object goes away.
        roots = CurrentFileSystemRoots();
        roots.documentsPath = &Documents;
        Service<const FileSystemRoots>::Set(&roots);
        savedTransport = Service<const WWWTransport>::Get();
        // Static because the service keeps only its address.
        static const WWWTransport kTransport{&CreateIPhoneWWW};
        Service<const WWWTransport>::Set(&kTransport);
        StartManager();
    }
    void TearDown() override
    {
        // The manager goes first so that no new request starts. The remaining connections are then
        // pumped out while the transport and the server still exist, and only after that are the
        // saved services restored.
        StopManager();
        PumpUntil([] { return curlnet::GetRunningConnectionCount() == 0; });
        Service<const WWWTransport>::Set(savedTransport);
        Service<const FileSystemRoots>::Set(savedRoots);
    }

    void StartManager()
    {
        manager = NewObject<CloudWebServicesManager>();
        SetManagerSlot(kCloudWebServicesManagerSlot, manager);
    }
    // Ends the run: the manager shuts its handlers down and lets go of them.
    void StopManager()
    {
        // A test may end its run itself, and TearDown calls this again; the null check makes the
        // second call do nothing.
        if (manager == nullptr)
            return;
        // The slot is emptied before the object is destroyed, so a lookup through it cannot find a
        // dead manager.
        SetManagerSlot(kCloudWebServicesManagerSlot, nullptr);
        DestroySingleObject(manager);
        manager = nullptr;
    }
    CloudServiceHandler& StartHandler()
    {
        CloudServiceHandler* handler = manager->GetOrCreateHandler(kCloudServiceAnalytics);
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value. The project name "proj" becomes a folder level, which Archive()
        // repeats.
        EXPECT_TRUE(handler->Initialize("proj"));
        return *handler;
    }
    static void Queue(CloudServiceHandler& handler, const std::string& text, uint32_t flags = 0)
    {
        CloudEvent* event = new CloudEvent(text.data(), text.size(), flags);
        EXPECT_TRUE(handler.QueueEvent(event));
        // Gives up the creator's reference; the event must not be touched here afterwards.
        event->Release();
    }
    // The main thread's frames until the condition holds.
    bool PumpUntil(const std::function<bool()>& done, double seconds = 20.0)
    {
        // Uses the steady clock, not the cloud clock, so the limit still runs out while a
        // ManualClock stands still. The condition is tested before the first frame, and the limit
        // only after a frame, so a condition that is false at first gets at least one frame.
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done())
        {
            uikit::RunLoop::Main().RunOnce(false);
            // TearDown pumps after the manager is gone, when only the run loop has work left.
            if (manager != nullptr)
                manager->Update();
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    std::vector<webtest::HttpRequestRecord> Posts()
    {
        std::vector<webtest::HttpRequestRecord> posts;
        // The same server also answers /config, so downloads are filtered out; the order of the
        // recorded requests is kept.
        for (const auto& request : server.Requests())
            if (request.path == "/collect")
                posts.push_back(request);
        return posts;
    }
    static std::string Body(const webtest::HttpRequestRecord& request)
    {
        return std::string(request.body.begin(), request.body.end());
    }
    // Each waiting batch is a folder in here, so an empty FolderNames(Archive()) means that
    // nothing is left to send.
    std::string Archive() const { return folder.Path() + "/Velto/proj/Analytics/ArchivedEvents"; }
    CloudDispatchConfig Config(uint32_t perRequest)
    {
        CloudDispatchConfig config;
        config.maxEventsPerRequest = perRequest;
        config.url = server.Url("/collect").c_str();
        // In seconds on the cloud clock. A first failure moves on to the second entry, so the
        // delay after it is 30, not 5.
        config.retryTimeouts = {5, 30};
        return config;
    }

    ScratchFolder folder;
    webtest::TestHttpServer server;
    const FileSystemRoots* savedRoots = nullptr;
    const WWWTransport* savedTransport = nullptr;
    FileSystemRoots roots;
    CloudWebServicesManager* manager = nullptr;
};
} // namespace

TEST_F(CloudEndToEndTest, EventsArriveAtTheCollectorAsJsonBlocks)
{
    server.Set("/collect", webtest::HttpResponse());
    CloudServiceHandler& handler = StartHandler();
    // The third event fills a group of 3. The dispatcher takes at most 2 events per request, so
    // the one group goes out as two posts, {a, b} and {c}, each with the same header.
    ASSERT_TRUE(handler.StartEventHandler("{\"session\":7}", 3, 300));
    ASSERT_TRUE(handler.StartEventDispatcher(Config(2), {{"X-Extra", "1"}}));
    for (const char* text : {"{\"n\":\"a\"}", "{\"n\":\"b\"}", "{\"n\":\"c\"}"})
        Queue(handler, text);
    // A post counted by the server has not yet been answered and handled on this side. The empty
    // archive shows that the batch was also accepted and removed.
    ASSERT_TRUE(PumpUntil([&] { return Posts().size() == 2 && FolderNames(Archive()).empty(); }));
    const auto posts = Posts();
    EXPECT_EQ(Body(posts[0]), "{\"header\":{\"session\":7},\"events\":[{\"n\":\"a\"},{\"n\":\"b\"}]}");
    EXPECT_EQ(Body(posts[1]), "{\"header\":{\"session\":7},\"events\":[{\"n\":\"c\"}]}");
    for (const auto& post : posts)
    {
        EXPECT_EQ(post.method, "POST");
        EXPECT_EQ(post.headers.at("content-type"), "application/json");
        EXPECT_EQ(post.headers.at("x-extra"), "1");
        EXPECT_EQ(post.headers.at("x-velto-version"), "5.2.3p1");
        // The identifier is computed from the body text, so it can be recomputed here from what
        // arrived. Header names are looked up in lower case.
        EXPECT_EQ(post.headers.at("data_block_id"), MakeCloudBlockIdentifier(Body(post).c_str()).c_str());
    }
}

TEST_F(CloudEndToEndTest, ARunEndedBeforeSendingLeavesItsBatchesForTheNextRunWhichRetriesUntilAccepted)
{
    {
        // The inner scope ends with the run, because StopManager destroys the manager and this
        // reference must not be used after it.
        CloudServiceHandler& handler = StartHandler();
        ASSERT_TRUE(handler.StartEventHandler("{\"run\":1}", 2, 300));
        Queue(handler, "{\"e\":1}");
        Queue(handler, "{\"e\":2}");
        // The first two events fill a group of 2, so this one opens a second group that never
        // fills; the flag has it saved all the same.
        Queue(handler, "{\"kept\":3}", kCloudEventSaveGroup);
        StopManager(); // no dispatcher ever started
    }
    const std::vector<std::string> archived = FolderNames(Archive());
    ASSERT_EQ(archived.size(), 2u) << "the closed group and the saved open one";

    // Installed before the second run starts, so its timers read the manual clock from the
    // beginning. The clock stands at 1000 until the test moves it.
    ManualClock clock;
    server.Set("/collect", Status(503, "Service Unavailable"));
    StartManager();
    CloudServiceHandler& handler = StartHandler();
    // The second run starts no event handler: what it sends can come only from the archive. Up to
    // 10 events would fit one request, yet the two archived groups stay separate posts.
    ASSERT_TRUE(handler.StartEventDispatcher(Config(10), {}));
    // The server counts the request before its answer is handled here; the nonzero delay shows
    // that the refusal has been taken in.
    ASSERT_TRUE(PumpUntil([&] { return Posts().size() == 1 && handler.GetDispatcher().GetRetryDelay() != 0; }));
    EXPECT_EQ(handler.GetDispatcher().GetRetryDelay(), 30) << "the first failure waits the second timeout";
    server.Set("/collect", webtest::HttpResponse());
    // The refusal came at 1000, so the retry is due at 1030; 1029 is the last whole second before
    // it. The server already accepts by now, so an early retry would show up as a second post.
    ManualClock::seconds += 29;
    for (int i = 0; i < 20; ++i)
        PumpUntil([] { return false; }, 0.005);
    EXPECT_EQ(Posts().size(), 1u) << "no retry before the delay";
    ManualClock::seconds += 1;
    // Three posts: the refused block, the same block again, and the other group.
    ASSERT_TRUE(PumpUntil([&] { return Posts().size() == 3 && FolderNames(Archive()).empty(); }));
    const auto posts = Posts();
    EXPECT_EQ(Body(posts[0]), Body(posts[1])) << "the refused block went again";
    EXPECT_EQ(posts[0].headers.at("data_block_id"), posts[1].headers.at("data_block_id"));
    // Which archived group goes first does not matter here, so the bodies are sorted before
    // comparing. posts[0] is left out as it equals posts[1].
    std::vector<std::string> bodies = {Body(posts[1]), Body(posts[2])};
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, (std::vector<std::string>{"{\"header\":{\"run\":1},\"events\":[{\"e\":1},{\"e\":2}]}",
                                                "{\"header\":{\"run\":1},\"events\":[{\"kept\":3}]}"}));
}

TEST_F(CloudEndToEndTest, DownloadsReportTheirEntityTagAndWhetherTheFileChanged)
{
    struct Listener : CloudServiceHandlerListener
    {
        void OnFileDownloaded(const EngineString& name, const EngineString& tag, bool modified, int32_t code) override
        {
            // Takes no lock, as the list is read between frames on the pumping thread; this relies
            // on downloads being reported on that thread.
            calls.push_back({name.c_str(), tag.c_str(), modified, code});
        }
        void OnFileRestored(CloudRestoreRequest&, const EngineString&, bool) override {}
        struct Call
        {
            std::string name, tag;
            bool modified;
            int32_t code;
        };
        std::vector<Call> calls;
    } listener;
    webtest::HttpResponse first;
    first.body = {'{', '}'};
    first.headers = {{"ETag", "\"v1\""}};
    server.Set("/config", first);
    CloudServiceHandler& handler = StartHandler();
    handler.SetListener(&listener);
    const EngineString url = server.Url("/config").c_str();
    ASSERT_TRUE(handler.SaveFileFromServer("config.json", url, {}));
    ASSERT_TRUE(PumpUntil([&] { return listener.calls.size() == 1; }));
    // The quotes belong to the entity tag and are passed on with it, so the value can go back
    // unchanged in If-None-Match.
    EXPECT_EQ(listener.calls[0].tag, "\"v1\"");
    EXPECT_TRUE(listener.calls[0].modified);
    EXPECT_EQ(listener.calls[0].code, 200);
    EXPECT_EQ(ReadFile(folder.Path() + "/Velto/proj/Analytics/config.json"), "{}");

    webtest::HttpResponse unchanged = Status(304, "Not Modified");
    unchanged.headers = {{"ETag", "\"v1\""}};
    server.Set("/config", unchanged);
    // Only this request carries the tag. The server gives its 304 to whatever asks for /config, so
    // the second download serves to check order and headers, not content.
    ASSERT_TRUE(handler.SaveFileFromServer("config.json", url, {{"If-None-Match", "\"v1\""}}));
    ASSERT_TRUE(handler.SaveFileFromServer("other.json", url, {}));
    // Read before any frame is pumped, so neither download can have finished.
    EXPECT_EQ(handler.GetPendingDownloadCount(), 2u) << "the second waits for the first";
    ASSERT_TRUE(PumpUntil([&] { return listener.calls.size() == 3; }));
    EXPECT_EQ(listener.calls[1].name, "config.json");
    EXPECT_FALSE(listener.calls[1].modified);
    EXPECT_EQ(listener.calls[1].code, 304);
    EXPECT_EQ(ReadFile(folder.Path() + "/Velto/proj/Analytics/config.json"), "{}") << "the file keeps its content";
    EXPECT_EQ(listener.calls[2].name, "other.json");
    // Downloads run one after the other, so the last request is the one for other.json; the header
    // of the request before must not carry over to it.
    EXPECT_EQ(server.Requests().back().headers.count("if-none-match"), 0u);
    EXPECT_FALSE(handler.SaveFileFromServer("x", "file:///etc/hostname", {})) << "http and https only";
}

// Each use bounds its answer: a file from the server larger than a
// configuration can be ends its download and leaves the file as it was; an
// answer to posted events is read for its status, and one of a megabyte
// fails the post (the events stay archived for a retry).
TEST_F(CloudEndToEndTest, AnswersPastTheBoundOfTheirUseFailTheirRequest)
{
    struct Listener : CloudServiceHandlerListener
    {
        // Counts failed downloads too, which is how the test learns that the oversized one has
        // ended.
        void OnFileDownloaded(const EngineString&, const EngineString&, bool, int32_t) override { ++calls; }
        void OnFileRestored(CloudRestoreRequest&, const EngineString&, bool) override {}
        int calls = 0;
    } listener;
    CloudServiceHandler& handler = StartHandler();
    handler.SetListener(&listener);
    const std::string file = folder.Path() + "/Velto/proj/Analytics/config.json";
    const EngineString url = server.Url("/config").c_str();
    webtest::HttpResponse fits;
    // Exactly the limit still passes, and one byte more fails. The different fill letters show
    // whether any part of the refused body reached the file.
    fits.body.assign(CloudServiceHandler::kMaxDownloadBytes, 'a');
    server.Set("/config", fits);
    ASSERT_TRUE(handler.SaveFileFromServer("config.json", url, {}));
    ASSERT_TRUE(PumpUntil([&] { return listener.calls == 1; }));
    EXPECT_EQ(ReadFile(file).size(), CloudServiceHandler::kMaxDownloadBytes);
    webtest::HttpResponse huge;
    huge.body.assign(CloudServiceHandler::kMaxDownloadBytes + 1, 'b');
    server.Set("/config", huge);
    ASSERT_TRUE(handler.SaveFileFromServer("config.json", url, {}));
    ASSERT_TRUE(PumpUntil([&] { return listener.calls == 2; }));
    const std::string kept = ReadFile(file);
    EXPECT_EQ(kept.size(), CloudServiceHandler::kMaxDownloadBytes);
    EXPECT_EQ(kept.find('b'), std::string::npos) << "the file keeps its content";

    webtest::HttpResponse answer;
    // The answer keeps the default status, which the collector test above shows to be accepted, so
    // the size alone, 1048576 bytes, makes this post fail.
    answer.body.assign(size_t(1) << 20, 'c');
    server.Set("/collect", answer);
    ASSERT_TRUE(handler.StartEventHandler("{\"s\":1}", 1, 300));
    ASSERT_TRUE(handler.StartEventDispatcher(Config(10), {}));
    Queue(handler, "{\"e\":1}");
    // No manual clock here: the delay of 30 real seconds is longer than the 10 second limit, so a
    // retry cannot add a second post while this waits.
    ASSERT_TRUE(PumpUntil([&] { return Posts().size() == 1 && handler.GetDispatcher().GetRetryDelay() != 0; }, 10.0));
    EXPECT_EQ(FolderNames(Archive()).size(), 1u) << "the events wait for the retry";
}

TEST_F(CloudEndToEndTest, HandlersAreFoldersOfTheirTypeAndOnlyAnalyticsMigratesTheLegacyFolder)
{
    // Both old folders are planted before any handler is initialized, since Initialize does the
    // move.
    WriteFile(folder.Path() + "/Velto/proj/Cloud/Analytics/ArchivedEvents/1.00000000/e", "{}\n");
    WriteFile(folder.Path() + "/Velto/proj/Cloud/EditorAnalytics/ArchivedEvents/1.00000000/e", "{}\n");
    CloudServiceHandler& analytics = StartHandler();
    EXPECT_EQ(FolderNames(Archive()), std::vector<std::string>{"1.00000000"});
    CloudServiceHandler* editor = manager->GetOrCreateHandler(kCloudServiceEditorAnalytics);
    ASSERT_TRUE(editor->Initialize("proj"));
    // FolderNames also gives an empty list for a folder that does not exist, so this holds whether
    // or not the archive folder was made.
    EXPECT_TRUE(FolderNames(folder.Path() + "/Velto/proj/EditorAnalytics/ArchivedEvents").empty());
    manager->ShutdownHandlers();
    EXPECT_FALSE(analytics.IsStarted());
    EXPECT_TRUE(editor->IsStarted()) << "the editor's service outlives the exit notifications";
    EXPECT_TRUE(analytics.Initialize("proj")) << "a shut-down handler starts again in the same folders";
    EXPECT_EQ(analytics.GetServiceFolder(), (folder.Path() + "/Velto/proj/Analytics").c_str());
}

TEST_F(CloudEndToEndTest, AnAsynchronousRestoreReportsTheFileFromTheJobThread)
{
    struct Listener : CloudServiceHandlerListener
    {
        void OnFileDownloaded(const EngineString&, const EngineString&, bool, int32_t) override {}
        // On the job thread.
        void OnFileRestored(CloudRestoreRequest& request, const EngineString& text, bool success) override
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Copies the strings, so the result does not depend on the request after the call
            // returns.
            results.push_back({request.fileName.c_str(), text.c_str(), success, request.handler});
        }
        size_t Count()
        {
            std::lock_guard<std::mutex> lock(mutex);
            return results.size();
        }
        std::mutex mutex;
        struct Result
        {
            std::string name, text;
            bool success;
            CloudServiceHandler* handler;
        };
        std::vector<Result> results;
    } listener;
    CloudServiceHandler& handler = StartHandler();
    handler.SetListener(&listener);
    ASSERT_TRUE(handler.SaveFile("state.json", "{\"a\":1}"));
    ASSERT_TRUE(handler.RestoreFileAsync("state.json"));
    ASSERT_TRUE(handler.RestoreFileAsync("missing.json"));
    ASSERT_TRUE(PumpUntil([&] { return listener.Count() == 2; }));
    // The results are read below without the lock, so the handler is shut down first.
    handler.Shutdown();
    ASSERT_EQ(listener.results.size(), 2u);
    // Results come in the order the restores were asked for; the missing file is reported as a
    // failure, not dropped.
    EXPECT_EQ(listener.results[0].name, "state.json");
    EXPECT_EQ(listener.results[0].text, "{\"a\":1}");
    EXPECT_TRUE(listener.results[0].success);
    EXPECT_EQ(listener.results[0].handler, &handler);
    EXPECT_FALSE(listener.results[1].success);
    EXPECT_FALSE(handler.RestoreFileAsync("state.json")) << "not started";
}
