// Web requests end to end against the tests' own loopback server: plain
// downloads, posts, HTTP errors, cut-off and refused connections, streamed
// web files in memory and in the cache, and requests destroyed while the
// transfer still delivers.
#include "Classes/Velto/WWWConnection.h"
#include "Platform/curl/URLConnection.h"
#include "Platform/uikit/Foundation.h"
#include "core/files/PathNameUtility.h"
#include "Runtime/ios/iPhoneWWW.h"
#include "Runtime/online/CachingManager.h"
#include "Runtime/online/WWW.h"
#include "Runtime/online/WebStream.h"
#include "tests/online/OnlineTestSupport.h"
#include "tests/online/TestHttpServer.h"
#include "tests/online/WebStreamWriter.h"
#include "tests/support/ScopedLogCapture.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <thread>

#include <cstdio>
#include <unistd.h>

using namespace webtest;

namespace
{
bool PumpUntil(const std::function<bool()>& done, double seconds = 30.0)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done())
    {
        uikit::RunLoop::Main().RunOnce(false);
        UpdateWebStreams();
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Lets every transfer thread end and its last callbacks run.
void Drain()
{
    PumpUntil([] { return curlnet::GetRunningConnectionCount() == 0; });
    uikit::RunLoop::Main().RunOnce(false);
}

struct Request
{
    WWW* www;
    explicit Request(WWW* request) : www(request) {}
    ~Request()
    {
        if (www)
            www->Release();
    }
    WWW* operator->() { return www; }
    bool Finish()
    {
        return PumpUntil([this] { return www->IsDone() && www->IsDownloadFinished(); });
    }
};

WWW* Get(const std::string& url, bool cached = false, uint32_t crc = 0)
{
    return WWW::Create(url.c_str(), nullptr, -1, {}, cached, 0, 0, crc);
}

std::string Bytes(WWW& www)
{
    return www.GetData() ? std::string(reinterpret_cast<const char*>(www.GetData()), www.GetSize()) : std::string();
}
} // namespace

class DownloadTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureOnlineEngine(); }
    void TearDown() override { Drain(); }
    TestHttpServer server;
};

TEST_F(DownloadTest, PlainDownloadsArriveWholeInAnyChunking)
{
    const std::vector<uint8_t> body = RandomBytes(700000, 1);
    struct Case
    {
        size_t minChunk, maxChunk;
        double pause;
        bool length;
    };
    int n = 0;
    for (const Case& c : {Case{0, 0, 0, true}, Case{1, 5000, 0, true}, Case{1000, 90000, 0.001, false}})
    {
        HttpResponse response;
        response.body = body;
        response.minChunk = c.minChunk;
        response.maxChunk = c.maxChunk;
        response.pauseSeconds = c.pause;
        response.sendContentLength = c.length;
        response.headers = {{"X-Test", "yes"}};
        const std::string path = "/plain" + std::to_string(++n);
        server.Set(path, response);
        Request r(Get(server.Url(path)));
        ASSERT_NE(r.www, nullptr);
        EXPECT_FALSE(r->IsDone());
        EXPECT_EQ(r->GetProgress(), 0.0f);
        ASSERT_TRUE(r.Finish());
        EXPECT_EQ(r->GetError(), nullptr);
        EXPECT_EQ(Bytes(*r.www), std::string(body.begin(), body.end()));
        EXPECT_EQ(r->GetProgress(), 1.0f);
        EXPECT_EQ(r->GetUploadProgress(), 1.0f);
        EXPECT_EQ(r->GetWebStream(), nullptr) << "not a streamed file";
        EXPECT_NE(r->GetResponseHeaders().find("Status: HTTP/1.1 200"), std::string::npos);
        EXPECT_NE(r->GetResponseHeaders().find("X-Test: yes"), std::string::npos);
    }
    const std::vector<HttpRequestRecord> requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].headers.at("x-velto-version"), "5.2.3p1");
}

TEST_F(DownloadTest, WithoutATransportOrAUrlNoRequestIsMade)
{
    server.Set("/none", HttpResponse());
    const WWWTransport* saved = Service<const WWWTransport>::Get();
    ASSERT_NE(saved, nullptr) << "the platform layer's transport";
    EXPECT_EQ(WWW::Create(nullptr, nullptr, -1, {}, false, 0, 0, 0), nullptr);
    Service<const WWWTransport>::Set(nullptr);
    WWW* made = Get(server.Url("/none"));
    Service<const WWWTransport>::Set(saved);
    EXPECT_EQ(made, nullptr);
    if (made != nullptr)
        made->Release();
}

TEST_F(DownloadTest, PostsSendTheirBodyAndAnEmptyBodyIsStillAPost)
{
    server.Set("/form", HttpResponse{});
    const std::string form = "a=1&b=two";
    WWWHeaders headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    Request full(WWW::Create(server.Url("/form").c_str(), reinterpret_cast<const uint8_t*>(form.data()),
                             static_cast<int64_t>(form.size()), headers, false, 0, 0, 0));
    const uint8_t none = 0;
    Request empty(WWW::Create(server.Url("/form").c_str(), &none, 0, headers, false, 0, 0, 0));
    ASSERT_TRUE(full.Finish());
    ASSERT_TRUE(empty.Finish());
    std::vector<HttpRequestRecord> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    std::sort(requests.begin(), requests.end(), [](auto& a, auto& b) { return a.body.size() > b.body.size(); });
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(std::string(requests[0].body.begin(), requests[0].body.end()), form);
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[1].method, "POST") << "an empty body is not a GET";
    EXPECT_EQ(requests[1].headers.at("content-length"), "0");
}

TEST_F(DownloadTest, FailuresShowAsErrors)
{
    HttpResponse cut;
    cut.body = RandomBytes(200000, 2);
    cut.cutAfter = 50000;
    server.Set("/cut", cut);
    {
        Request r(Get(server.Url("/missing")));
        ASSERT_TRUE(r.Finish());
        ASSERT_NE(r->GetError(), nullptr);
        EXPECT_STREQ(r->GetError(), "404: not found");
        EXPECT_EQ(Bytes(*r.www), "no such page") << "the error page still arrives";
    }
    {
        Request r(Get(server.Url("/cut")));
        ASSERT_TRUE(r.Finish());
        EXPECT_NE(r->GetError(), nullptr) << "a cut-off transfer is no success";
    }
    {
        // A port nobody listens on.
        TestHttpServer* closed = new TestHttpServer();
        const std::string url = closed->Url("/x");
        delete closed;
        Request r(Get(url));
        ASSERT_TRUE(r.Finish());
        EXPECT_NE(r->GetError(), nullptr);
    }
}

TEST_F(DownloadTest, LocalFilesAreReadByTheirFileUrlAndAMissingOneIsAnError)
{
    const std::string path = testing::TempDir() + "velto-download-" + std::to_string(::getpid()) + ".bin";
    const std::vector<uint8_t> body = RandomBytes(3000, 3);
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(body.data(), 1, body.size(), f);
        std::fclose(f);
    }
    {
        Request r(Get("file://" + path));
        ASSERT_NE(r.www, nullptr);
        ASSERT_TRUE(r.Finish());
        EXPECT_EQ(r->GetError(), nullptr);
        EXPECT_EQ(Bytes(*r.www), std::string(body.begin(), body.end()));
    }
    std::remove(path.c_str());
    {
        Request r(Get("file://" + path));
        ASSERT_TRUE(r.Finish());
        EXPECT_NE(r->GetError(), nullptr);
    }
    {
        // A server's redirect never leads to a local file.
        HttpResponse away;
        away.status = 302;
        away.headers = {{"Location", "file:///etc/hostname"}};
        server.Set("/away", away);
        Request r(Get(server.Url("/away")));
        ASSERT_TRUE(r.Finish());
        EXPECT_NE(r->GetError(), nullptr);
    }
}

TEST_F(DownloadTest, StreamedFilesUnpackWhileTheyDownload)
{
    const std::vector<StreamFile> files = {{"CAB-remote", PatternBytes(900000, 3)},
                                           {"CAB-remote.resS", RandomBytes(40000, 4)}};
    for (bool compressed : {true, false})
    {
        StreamOptions options;
        options.compressed = compressed;
        HttpResponse response;
        response.body = BuildWebStream(files, options);
        response.minChunk = 100;
        response.maxChunk = 70000;
        server.Set("/stream", response);
        Request r(Get(server.Url("/stream"), false, CrcOfFiles(files)));
        ASSERT_TRUE(r.Finish());
        EXPECT_EQ(r->GetError(), nullptr);
        ASSERT_NE(r->GetWebStream(), nullptr);
        const std::vector<EngineString> paths = r->GetWebStream()->GetCompletedPaths();
        ASSERT_EQ(paths.size(), 2u);
        EXPECT_EQ(ReadWholeFile(paths[0].c_str()), std::string(files[0].bytes.begin(), files[0].bytes.end()));
        EXPECT_EQ(r->GetExpectedSize(), response.body.size());
    }
}

TEST_F(DownloadTest, AWrongChecksumIsAnErrorWithoutTheCredentials)
{
    const std::vector<StreamFile> files = {{"CAB-crc", RandomBytes(50000, 5)}};
    HttpResponse response;
    response.body = BuildWebStream(files);
    server.Set("/crc", response);
    std::string url = server.Url("/crc?x=1");
    url.insert(std::strlen("http://"), "tester:hunter2@");
    Request r(Get(url, false, CrcOfFiles(files) + 1));
    ASSERT_TRUE(r.Finish());
    ASSERT_NE(r->GetError(), nullptr) << "a failed check is not a success";
    const std::string error = r->GetError();
    EXPECT_EQ(error.rfind("CRC Mismatch. Provided", 0), 0u) << error;
    EXPECT_NE(error.find(" URL: " + server.Url("/crc?x=1")), std::string::npos) << error;
    EXPECT_EQ(error.find("hunter2"), std::string::npos);
    EXPECT_EQ(r->GetUrl(), server.Url("/crc?x=1")) << "the query stays";
    // Over http the URL's credentials never travel.
    const std::vector<HttpRequestRecord> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/crc?x=1");
    EXPECT_EQ(requests[0].headers.count("authorization"), 0u);
}

TEST_F(DownloadTest, CachedDownloadsLandInTheDiskCache)
{
    ScratchCache cache;
    const std::vector<StreamFile> files = {{"CAB-cached", RandomBytes(60000, 6)}};
    HttpResponse response;
    response.body = BuildWebStream(files);
    response.maxChunk = 9000;
    response.minChunk = 1;
    server.Set("/cached.bundle", response);
    velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kConsoleOnly);
    Request r(Get(server.Url("/cached.bundle"), true));
    ASSERT_TRUE(r.Finish());
    EXPECT_EQ(r->GetError(), nullptr);
    EXPECT_TRUE(r->IsCached());
    Cache& c = GetCachingManager().GetCurrentCache();
    const EngineString entry = c.GetPath(c.GetEntryName(server.Url("/cached.bundle"), 0, 0), false);
    EXPECT_EQ(ReadWholeFile(std::string(JoinPath(entry, "CAB-cached").c_str())),
              std::string(files[0].bytes.begin(), files[0].bytes.end()));
}

TEST_F(DownloadTest, WaitingForAStreamOnTheMainThreadDeliversTheDownload)
{
    const std::vector<StreamFile> files = {{"CAB-waited", RandomBytes(500000, 7)}};
    HttpResponse response;
    response.body = BuildWebStream(files);
    response.maxChunk = 50000;
    response.minChunk = 10000;
    response.pauseSeconds = 0.002;
    server.Set("/wait", response);
    Request r(Get(server.Url("/wait")));
    ASSERT_TRUE(PumpUntil([&] { return r->GetWebStream() != nullptr; }));
    // No pumping by the test from here: the wait itself lets the bytes in.
    EXPECT_TRUE(r->WaitForWebStream());
    EXPECT_TRUE(r->IsDone());
    EXPECT_EQ(r->GetError(), nullptr);
}

TEST_F(DownloadTest, RequestsDestroyedMidTransferHearNothingMore)
{
    HttpResponse slow;
    slow.body = RandomBytes(2 << 20, 8);
    slow.minChunk = 1000;
    slow.maxChunk = 20000;
    slow.pauseSeconds = 0.0005;
    server.Set("/slow", slow);
    for (int i = 0; i < 6; ++i)
    {
        WWW* www = Get(server.Url("/slow"));
        iPhoneWWW* platform = static_cast<iPhoneWWW*>(www);
        PumpUntil([&] { return www->GetSize() > size_t(i) * 30000; }, 5.0);
        if (i % 2)
            www->Cancel();
        www->Release();
        EXPECT_FALSE(iPhoneWWW::IsRegistered(platform));
        for (int k = 0; k < 20; ++k)
        {
            uikit::RunLoop::Main().RunOnce(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

// The server holds the body back after its first blocks until the request is
// cancelled: a main thread that sees the first bytes late (a loaded or
// instrumented run) must not find the whole body already there.
TEST_F(DownloadTest, CancelStopsAtTheNextBlock)
{
    HttpResponse slow;
    slow.body = RandomBytes(4 << 20, 9);
    slow.minChunk = 1000;
    slow.maxChunk = 4000;
    slow.holdAfter = 8000;
    slow.held = std::make_shared<std::atomic<bool>>(true);
    server.Set("/cancel", slow);
    Request r(Get(server.Url("/cancel")));
    ASSERT_TRUE(PumpUntil([&] { return r->GetSize() > 0; }));
    EXPECT_LE(r->GetSize(), size_t(slow.holdAfter));
    r->Cancel();
    slow.held->store(false);
    ASSERT_TRUE(PumpUntil([&] { return r->IsDone(); }, 10.0));
    EXPECT_LT(r->GetSize(), slow.body.size());
}

namespace
{
std::string TextOf(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

WWW* GetWithCredentials(TestHttpServer& server, const std::string& path, const std::string& credentials)
{
    std::string url = server.Url(path);
    if (!credentials.empty())
        url.insert(std::strlen("http://"), credentials + "@");
    return Get(url);
}

// Registered under the delegate's name: goes on without credentials.
class PageOnChallengeDelegate : public VeltoWWWConnectionDelegate
{
public:
    using VeltoWWWConnectionDelegate::VeltoWWWConnectionDelegate;
    bool HandleAuthenticationChallenge(const curlnet::AuthenticationChallenge& challenge,
                                       curlnet::ChallengeAnswer& answer) override
    {
        ++gChallenges;
        gMethod = challenge.authenticationMethod;
        answer.kind = curlnet::ChallengeAnswer::kPerformDefault;
        return true;
    }
    static inline int gChallenges = 0;
    static inline std::string gMethod;
};

std::shared_ptr<VeltoWWWConnectionDelegate> NewPageOnChallengeDelegate(const std::string& url, void* udata)
{
    return std::make_shared<PageOnChallengeDelegate>(url, udata);
}

class TaggingProvider : public VeltoWWWRequestProvider
{
public:
    curlnet::URLRequest AllocRequestForHTTPMethod(const std::string& method, const std::string& url,
                                                  const std::map<std::string, std::string>& headers) override
    {
        curlnet::URLRequest request;
        request.method = method;
        request.url = url;
        request.headers = headers;
        request.headers["X-Provider"] = "tagging";
        return request;
    }
};
} // namespace

// The loopback server speaks plain http, where a URL's password would cross
// the network in the clear: every challenge is cancelled and no request
// carries it. (Over https the first challenge is answered: the shell's
// delegate tests.)
TEST_F(DownloadTest, OverHttpTheUrlsCredentialsAreNeverSent)
{
    HttpResponse locked;
    const std::string page = "the locked page";
    locked.body.assign(page.begin(), page.end());
    locked.authorization = "Basic dGVzdGVyOmh1bnRlcjI="; // tester:hunter2
    server.Set("/locked", locked);
    for (const char* credentials : {"tester:hunter2", "tester:wrong", "", "tester"})
    {
        SCOPED_TRACE(credentials);
        const size_t before = server.Requests().size();
        Request r(GetWithCredentials(server, "/locked", credentials));
        ASSERT_TRUE(r.Finish());
        ASSERT_NE(r->GetError(), nullptr);
        EXPECT_STREQ(r->GetError(), "The authentication challenge was cancelled.");
        EXPECT_EQ(Bytes(*r.www), "") << "the challenge's own page is not the answer";
        const std::vector<HttpRequestRecord> requests = server.Requests();
        ASSERT_EQ(requests.size() - before, 1u);
        EXPECT_EQ(requests.back().headers.count("authorization"), 0u);
    }
}

TEST_F(DownloadTest, TheDelegateAndProviderClassesAreFoundByName)
{
    HttpResponse locked;
    locked.authorization = "Basic dGVzdGVyOmh1bnRlcjI=";
    server.Set("/locked", locked);
    HttpResponse open;
    open.body = {'o', 'k'};
    server.Set("/open", open);

    RegisterWWWConnectionDelegateClass("VeltoWWWConnectionDelegate", &NewPageOnChallengeDelegate);
    {
        Request r(GetWithCredentials(server, "/locked", "tester:hunter2"));
        ASSERT_TRUE(r.Finish());
        EXPECT_EQ(PageOnChallengeDelegate::gChallenges, 1) << "the substituted class answered";
        EXPECT_EQ(PageOnChallengeDelegate::gMethod, curlnet::kAuthenticationMethodHTTPBasic);
        ASSERT_NE(r->GetError(), nullptr);
        EXPECT_STREQ(r->GetError(), "401: unauthorized") << "going on without credentials gives the 401";
    }
    RegisterWWWConnectionDelegateClass("VeltoWWWConnectionDelegate", nullptr);
    {
        velto::test::ScopedLogCapture log;
        Request r(Get(server.Url("/open")));
        ASSERT_TRUE(r.Finish());
        EXPECT_TRUE(log.Contains("You MUST subclass VeltoWWWConnectionDelegate"));
        EXPECT_EQ(Bytes(*r.www), "ok") << "the base class still serves";
    }
    RegisterWWWConnectionDelegateClass("VeltoWWWConnectionDelegate", [](const std::string& url, void* udata) {
        return std::make_shared<VeltoWWWConnectionDelegate>(url, udata);
    });

    TaggingProvider tagging;
    RegisterWWWRequestProviderClass("VeltoWWWRequestDefaultProvider", &tagging);
    {
        Request r(Get(server.Url("/open")));
        ASSERT_TRUE(r.Finish());
    }
    EXPECT_EQ(server.Requests().back().headers.count("x-provider"), 1u);
    RegisterWWWRequestProviderClass("VeltoWWWRequestDefaultProvider", nullptr);
    {
        velto::test::ScopedLogCapture log;
        Request r(Get(server.Url("/open")));
        ASSERT_TRUE(r.Finish());
        EXPECT_TRUE(log.Contains("You MUST implement VeltoWWWRequestProvider protocol"));
        EXPECT_EQ(Bytes(*r.www), "ok");
    }
}

TEST_F(DownloadTest, SynchronousSendsReturnTheWholeOutcome)
{
    HttpResponse open;
    open.body = RandomBytes(70000, 9);
    server.Set("/open", open);
    curlnet::URLRequest request;
    request.url = server.Url("/open");
    curlnet::URLResponse response;
    std::vector<uint8_t> data;
    std::string error;
    ASSERT_TRUE(curlnet::SendSynchronousRequest(request, response, data, error)) << error;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(data, open.body);

    request.url = server.Url("/missing");
    EXPECT_TRUE(curlnet::SendSynchronousRequest(request, response, data, error)) << "an HTTP error is a response";
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(TextOf(data), "no such page");

    // On the queue's own thread.
    request.url = server.Url("/open");
    std::thread worker;
    std::promise<std::pair<int, size_t>> outcome;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> onQueueThread{false};
    curlnet::CustomSendAsynchronousRequest(
        request, [&](std::function<void()> operation) { worker = std::thread(std::move(operation)); },
        [&](const curlnet::URLResponse& r, const std::vector<uint8_t>& bytes, const std::string&)
        {
            onQueueThread = std::this_thread::get_id() != caller;
            outcome.set_value({r.status, bytes.size()});
        });
    const auto result = outcome.get_future().get();
    worker.join();
    EXPECT_TRUE(onQueueThread.load());
    EXPECT_EQ(result.first, 200);
    EXPECT_EQ(result.second, open.body.size());
}

// A transfer faster than the main thread takes its bytes waits for it: what
// one delivery hands over stays within the bound of undelivered bytes, and
// the whole body still arrives in order.
TEST_F(DownloadTest, ATransferWaitsWhileTheMainThreadHasNotTakenItsBytes)
{
    struct Counting : curlnet::URLConnectionDelegate
    {
        void DidReceiveResponse(const curlnet::URLResponse&) override {}
        void DidReceiveData(const uint8_t* data, size_t size) override
        {
            for (size_t i = 0; i < size; ++i)
                inOrder = inOrder && data[i] == static_cast<uint8_t>((received + i) * 7);
            received += size;
        }
        void DidSendBodyData(int64_t, int64_t) override {}
        void DidFail(const std::string& text) override { error = text; }
        void DidFinishLoading() override { finished = true; }
        size_t received = 0;
        bool inOrder = true;
        bool finished = false;
        std::string error;
    } delegate;
    HttpResponse big;
    big.body.resize(size_t(48) << 20);
    for (size_t i = 0; i < big.body.size(); ++i)
        big.body[i] = static_cast<uint8_t>(i * 7);
    server.Set("/big", big);
    curlnet::URLRequest request;
    request.url = server.Url("/big");
    auto connection = curlnet::URLConnection::Start(request, &delegate);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    connection->DeliverPendingEvents();
    EXPECT_GT(delegate.received, 0u);
    EXPECT_LE(delegate.received, curlnet::URLConnection::kMaxUndeliveredBytes + (size_t(1) << 20));
    ASSERT_TRUE(PumpUntil([&] { return delegate.finished || !delegate.error.empty(); }));
    EXPECT_EQ(delegate.error, "");
    EXPECT_EQ(delegate.received, big.body.size());
    EXPECT_TRUE(delegate.inOrder);
}

// A request's bound stops the transfer itself, with the connection's error.
TEST_F(DownloadTest, ABodyPastTheRequestsBoundEndsTheTransferWithAnError)
{
    HttpResponse open;
    open.body = RandomBytes(70000, 3);
    server.Set("/open", open);
    curlnet::URLRequest request;
    request.url = server.Url("/open");
    curlnet::URLResponse response;
    std::vector<uint8_t> data;
    std::string error;
    request.maxBodyBytes = 70000;
    EXPECT_TRUE(curlnet::SendSynchronousRequest(request, response, data, error)) << error;
    EXPECT_EQ(data.size(), 70000u);
    request.maxBodyBytes = 69999;
    EXPECT_FALSE(curlnet::SendSynchronousRequest(request, response, data, error));
    EXPECT_EQ(error, "The response is larger than the 69999 bytes this request may receive");
    EXPECT_LT(data.size(), 70000u);
}
