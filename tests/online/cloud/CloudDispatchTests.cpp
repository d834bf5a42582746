// The dispatcher over a client the test answers: blocks and their
// identifiers, deletion after the last success, retries and their delays,
// write-back after a stop, archived groups in the folder, and the REST
// client's response parsing.
#include "Runtime/online/cloud/DataDispatcher.h"
#include "tests/online/cloud/CloudTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

using namespace VeltoEngine::CloudWebService;
using namespace cloudtest;

namespace
{
// Records each post; the test answers it as the main thread's poll would.
class AnsweringClient : public RestClient<WWWRestHeaderMap>
{
public:
    struct Post
    {
        std::string body;
        std::string blockId;
    };
    void Reset() override {}
    bool Get() override { return false; }
    // Copies the body, so the record does not depend on the sender's buffer, and reads the
    // identifier from the request headers as they stand at this moment. Returning true without an
    // outcome leaves the request in flight until the test calls Answer.
    bool Post() override
    {
        posts.push_back({std::string(static_cast<const char*>(m_Body), m_BodyLength), headers["data_block_id"]});
        inFlight = true;
        return true;
    }
    bool IsDone() override { return !inFlight; }
    void Abort() override {}
    int32_t GetResponseCode() override { return 0; }
    WWWRestHeaderMap& GetRequestHeaders() override { return headers; }
    WWWRestHeaderMap& GetResponseHeaders() override { return response; }
    // The in-flight mark is cleared before the downloader is told, so a post made from inside that
    // callback would set it again and not be overwritten. No response data is delivered; the
    // outcome rests on success or failure alone.
    void Answer(bool ok)
    {
        ASSERT_TRUE(inFlight);
        inFlight = false;
        m_Downloader->Reset();
        if (ok)
            m_Downloader->OnSuccess();
        else
            m_Downloader->OnFailure();
    }
    // The word struct is needed because the method Post hides the type of the same name inside
    // this class.
    std::vector<struct Post> posts;
    bool inFlight = false;
    WWWRestHeaderMap headers, response;
};

class CloudDispatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The client opens no connection, so the address only has to pass the dispatcher's check
        // of the URL.
        config.url = "http://127.0.0.1:9/collect";
        // Both ends share one folder and one job queue. Groups travel from the event handler to
        // the dispatcher through the listener call, and queued jobs wait until the test calls
        // RunAll.
        ASSERT_TRUE(events.Initialize(folder.Path().c_str(), &jobs));
        ASSERT_TRUE(dispatcher.Initialize(folder.Path().c_str(), buffer, sizeof(buffer), &jobs));
        events.SetListener(&dispatcher);
    }
    // Jobs still queued run while the handler and dispatcher they work on exist.
    void TearDown() override { jobs.RunAll(); }

    void Queue(const std::string& text, uint32_t flags = 0)
    {
        CloudEvent* event = new CloudEvent(text.data(), text.size(), flags);
        events.QueueEvent(event);
        // Drops the creator's reference only after the event is queued; the jobs read the event
        // later, when RunAll is called.
        event->Release();
    }
    // Delivers the outcome and then runs the follow-up job. Tests that need the moment between the
    // two call client.Answer directly.
    void Answer(bool ok)
    {
        client.Answer(ok);
        jobs.RunAll();
    }
    // A five-event group closed by its last event.
    void QueueFiveEventGroup()
    {
        // The fifth event reaches the count limit of 5, so the 300 seconds play no part.
        ASSERT_TRUE(events.Start("{\"h\":1}", 5, 300));
        for (int i = 0; i < 5; ++i)
            Queue("{\"i\":" + std::to_string(i) + "}");
        jobs.RunAll();
    }

    // Members are destroyed in reverse order, so the dispatcher and the event handler go before
    // the client, job queue and folder they were given. The dispatcher also needs the client to be
    // constructed first.
    ScratchFolder folder;
    ManualScheduler jobs;
    AnsweringClient client;
    CloudDispatchConfig config;
    CloudEventHandler events;
    DataDispatcher dispatcher{&client};
    char buffer[2048];
};
} // namespace

TEST_F(CloudDispatchTest, AGroupGoesOutInBlocksAndItsDirectoryGoesAfterTheLastSuccess)
{
    // Five events at two per request make blocks of 2, 2 and 1, hence three posts.
    config.maxEventsPerRequest = 2;
    ASSERT_TRUE(dispatcher.Start(&config));
    jobs.RunAll();
    QueueFiveEventGroup();
    ASSERT_EQ(client.posts.size(), 1u);
    EXPECT_EQ(client.posts[0].body, "{\"header\":{\"h\":1},\"events\":[{\"i\":0},{\"i\":1}]}");
    EXPECT_EQ(client.headers["Content-Type"], "application/json");
    EXPECT_EQ(client.headers["Accept"], "*/*");
    EXPECT_EQ(FolderNames(folder.Path()).size(), 1u);
    Answer(true);
    ASSERT_EQ(client.posts.size(), 2u);
    EXPECT_EQ(client.posts[1].body, "{\"header\":{\"h\":1},\"events\":[{\"i\":2},{\"i\":3}]}");
    Answer(true);
    ASSERT_EQ(client.posts.size(), 3u);
    EXPECT_EQ(client.posts[2].body, "{\"header\":{\"h\":1},\"events\":[{\"i\":4}]}");
    EXPECT_EQ(FolderNames(folder.Path()).size(), 1u) << "kept until every event was accepted";
    Answer(true);
    EXPECT_TRUE(FolderNames(folder.Path()).empty());
    EXPECT_TRUE(dispatcher.IsIdle());
    // The header map lives on between posts, so recomputing each identifier from its own body
    // would expose one left over from the block before.
    for (const auto& post : client.posts)
        EXPECT_EQ(post.blockId, MakeCloudBlockIdentifier(post.body.c_str()).c_str());
    EXPECT_NE(client.posts[0].blockId, client.posts[1].blockId);
}

TEST_F(CloudDispatchTest, RetriesWaitTheSecondTimeoutFirstThenTheLastAndTheResetGoesBackToTheFirst)
{
    ManualClock clock;
    // The first failure moves to the second entry and waits 30, the next waits 300, and a third
    // stays at 300 because the list has no further entry. The 5 is used only after the reset
    // below.
    config.retryTimeouts = {5, 30, 300};
    ASSERT_TRUE(dispatcher.Start(&config));
    QueueFiveEventGroup();
    ASSERT_EQ(client.posts.size(), 1u);
    struct Step
    {
        double wait;  // seconds after the failure when Update runs
        size_t posts; // posts seen after that Update
    };
    // Each wait is counted from the failure and not from the step before: with a failure at 0, the
    // steps 29.5 and 30.0 set the clock to 29.5 and 30.0, and only the second may post.
    auto failThenWait = [&](std::initializer_list<Step> steps)
    {
        Answer(false);
        const double failedAt = ManualClock::seconds;
        for (const Step& step : steps)
        {
            ManualClock::seconds = failedAt + step.wait;
            dispatcher.Update();
            jobs.RunAll();
            EXPECT_EQ(client.posts.size(), step.posts) << "at " << step.wait << " s";
        }
    };
    failThenWait({{29.5, 1}, {30.0, 2}});
    failThenWait({{299.0, 2}, {300.0, 3}});
    failThenWait({{299.0, 3}, {300.0, 4}});
    // A reset while a retry waits: the first timeout, from the last failure.
    Answer(false);
    const double failedAt = ManualClock::seconds;
    // The delay changes while the failure time stays, so the retry is due 5 seconds after the
    // failure and not 5 seconds after this call.
    dispatcher.ResetNetworkRetryIndex();
    EXPECT_EQ(dispatcher.GetRetryDelay(), 5);
    ManualClock::seconds = failedAt + 5;
    dispatcher.Update();
    jobs.RunAll();
    // The first post and four retries, after 30, 300, 300 and 5 seconds.
    EXPECT_EQ(client.posts.size(), 5u);
    for (const auto& post : client.posts)
        EXPECT_EQ(post.body, client.posts[0].body) << "the same block goes again";
    Answer(true);
    EXPECT_EQ(dispatcher.GetRetryIndex(), 0u);
}

TEST_F(CloudDispatchTest, WithoutRetryTimeoutsEveryFailureWaitsSixtySeconds)
{
    ManualClock clock;
    ASSERT_TRUE(dispatcher.Start(&config));
    QueueFiveEventGroup();
    // Before failure n there have been n posts. The two clock steps add up to 60.1 seconds, so the
    // check before 60 must see no new post and the check after it exactly one, and the delay must
    // not grow from round to round.
    for (size_t attempt = 1; attempt <= 3; ++attempt)
    {
        Answer(false);
        EXPECT_EQ(dispatcher.GetRetryDelay(), 60);
        ManualClock::seconds += 59.9;
        dispatcher.Update();
        jobs.RunAll();
        EXPECT_EQ(client.posts.size(), attempt);
        ManualClock::seconds += 0.2;
        dispatcher.Update();
        jobs.RunAll();
        EXPECT_EQ(client.posts.size(), attempt + 1);
    }
}

TEST_F(CloudDispatchTest, AStopAfterASuccessWritesBackOnlyTheEventsNotYetAccepted)
{
    config.maxEventsPerRequest = 2;
    ASSERT_TRUE(dispatcher.Start(&config));
    QueueFiveEventGroup();
    // Events 0 and 1 are now accepted, but the job that would send 2 and 3 has not run. Stopping
    // in this gap must leave one post and write back events 2, 3 and 4, so that a later start
    // would not send the accepted ones twice.
    client.Answer(true); // the follow-up job is queued, not run
    ASSERT_TRUE(dispatcher.Stop());
    jobs.RunAll();
    EXPECT_EQ(client.posts.size(), 1u);
    EXPECT_TRUE(dispatcher.IsIdle());
    const std::vector<std::string> left = FolderNames(folder.Path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(ReadFile(folder / left[0] + "/e"), "{\"i\":2}\n{\"i\":3}\n{\"i\":4}\n");
}

TEST_F(CloudDispatchTest, ArchivedGroupsAreSentOnStartExceptTheOneStillBeingWritten)
{
    WriteFile(folder / "100.00000001/e", "{\"old\":1}\n");
    // This header differs from the running handler's, so the body shows that an archived group
    // goes out with the header stored beside it.
    WriteFile(folder / "100.00000001/s", "{\"h\":0}");
    config.maxEventsPerRequest = 10;
    ASSERT_TRUE(events.Start("{\"h\":1}", 100, 300));
    // The save flag writes the group to the folder but leaves it open, so the dispatcher's start
    // finds a directory it must not take.
    Queue("{\"open\":1}", kCloudEventSaveGroup); // named as being written
    jobs.RunAll();
    ASSERT_TRUE(dispatcher.Start(&config));
    jobs.RunAll();
    // The loop ends as soon as nothing is in flight; the bound of 3 keeps a dispatcher that posts
    // without end from hanging the test.
    for (int i = 0; i < 3 && client.inFlight; ++i)
        Answer(true);
    // The open group is never loaded, and when the folder lists it first the
    // archived one after it waits too.
    for (const auto& post : client.posts)
        EXPECT_EQ(post.body.find("open"), std::string::npos) << post.body;
    const bool oldSent =
        client.posts.size() == 1 && client.posts[0].body == "{\"header\":{\"h\":0},\"events\":[{\"old\":1}]}";
    EXPECT_TRUE(oldSent || (client.posts.empty() && std::filesystem::exists(folder / "100.00000001")));
    // Once the group is closed it is offered and sent, and the other follows.
    Queue("{\"close\":1}", kCloudEventCloseGroup);
    jobs.RunAll();
    for (int i = 0; i < 3 && client.inFlight; ++i)
        Answer(true);
    ASSERT_EQ(client.posts.size(), 2u);
    // The open group is first or second depending on whether the archived one was sent before the
    // close, so its post is looked up by content.
    const size_t open = client.posts[0].body.find("open") != std::string::npos ? 0 : 1;
    EXPECT_EQ(client.posts[open].body, "{\"header\":{\"h\":1},\"events\":[{\"open\":1},{\"close\":1}]}");
    EXPECT_TRUE(FolderNames(folder.Path()).empty());
}

TEST_F(CloudDispatchTest, UnreadableAndEmptyArchivedGroupsAreRemoved)
{
    // Three kinds of directory: the first has neither an events nor a header file and cannot be
    // loaded; the second loads but has no events to send; the third has events without a header,
    // so its body lacks the header member. All three go, but only the first is logged as
    // unreadable.
    WriteFile(folder / "100.00000001/junk", "x");
    WriteFile(folder / "200.00000001/s", "{\"only\":\"header\"}");
    WriteFile(folder / "300.00000001/e", "{\"ok\":1}\n");
    velto::test::ScopedLogCapture log;
    ASSERT_TRUE(dispatcher.Start(&config));
    jobs.RunAll();
    for (int i = 0; i < 3 && client.inFlight; ++i)
        Answer(true);
    ASSERT_EQ(client.posts.size(), 1u);
    EXPECT_EQ(client.posts[0].body, "{\"events\":[{\"ok\":1}]}");
    EXPECT_TRUE(FolderNames(folder.Path()).empty());
    EXPECT_EQ(log.Count("Removing unreadable archived cloud events"), 1u);
}

TEST_F(CloudDispatchTest, AnEndpointMustBeSetAndBeHttpOrHttps)
{
    // The empty URL is refused before the log capture begins, so the count of 4 below covers just
    // the URLs in the loop.
    config.url = "";
    EXPECT_FALSE(dispatcher.Start(&config));
    velto::test::ScopedLogCapture log;
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/", "HTTP://x/", "httpx://x"})
    {
        config.url = url;
        EXPECT_FALSE(dispatcher.Start(&config)) << url;
    }
    EXPECT_EQ(log.Count("must be http or https"), 4u);
    config.url = "https://127.0.0.1/";
    EXPECT_TRUE(dispatcher.Start(&config));
}

TEST_F(CloudDispatchTest, AZeroEventBlockFinishesTheGroupAtOnce)
{
    // With a limit of zero the block is empty, nothing is posted and the group counts as finished.
    // Its directory goes with all five events, so zero does not mean unlimited.
    config.maxEventsPerRequest = 0;
    ASSERT_TRUE(dispatcher.Start(&config));
    QueueFiveEventGroup();
    EXPECT_TRUE(client.posts.empty());
    EXPECT_TRUE(FolderNames(folder.Path()).empty());
}

TEST(CloudRestResponse, StatusAndHeadersAreReadFromTheHeaderAndErrorTexts)
{
    struct Case
    {
        const char* headers;
        const char* error;
        int32_t code;
    };
    // An error text outranks the status line: its leading number is the code (404 over 200), and
    // without a number the code is 0. With no error and no usable status line the code is 200.
    const Case cases[] = {
        {"HTTP/1.1 304 Not Modified\nETag: \"v1\"\n", nullptr, 304},
        {"ETag: x\nHTTP/1.1 500 late status line\n", nullptr, 200}, // a status after a header counts for nothing
        {"", nullptr, 200},
        {"HTTP/1.1 200 OK\n", "404: not found", 404},
        {"", "couldn't connect to server", 0},
        {"HTTP/1.1\n", nullptr, 200},
    };
    for (const Case& c : cases)
    {
        WWWRestHeaderMap headers;
        EXPECT_EQ(WWWRestClient::ParseResponseText(c.headers, c.error, headers), c.code) << c.headers;
    }
    WWWRestHeaderMap headers;
    // The first line has a name before its colon, so it is a header and not a status line. Lines
    // end at the line feed alone, which leaves the carriage return in the value; a repeated name
    // keeps its last value, and a line without a colon is dropped.
    WWWRestClient::ParseResponseText("Status: HTTP/1.1 200\netag: a\r\nX-Two: 1\nX-Two: 2\nbad\n", nullptr, headers);
    EXPECT_EQ(headers["ETAG"], "a\r") << "names upper-cased, values untrimmed";
    EXPECT_EQ(headers["X-TWO"], "2");
    EXPECT_EQ(headers.count("BAD"), 0u);
}

TEST(CloudRestResponse, FileDownloaderWritesFromScratchAndReportsWhatItWrote)
{
    ScratchFolder folder;
    WriteFile(folder / "f", "previous content");
    RestFileDownloader file;
    ASSERT_TRUE(file.SetFilePath((folder / "f").c_str()));
    // The new text is shorter than the old one, so a file opened without truncation would read
    // "newvious content" below.
    EXPECT_EQ(file.OnData(reinterpret_cast<const uint8_t*>("new"), 3), 3u);
    file.OnSuccess();
    EXPECT_EQ(ReadFile(folder / "f"), "new");
    EXPECT_TRUE(file.IsDone());
    EXPECT_FALSE(file.HasFailed());
    RestFileDownloader folderPath;
    EXPECT_FALSE(folderPath.SetFilePath(folder.Path().c_str())) << "a folder is not a file";
    // With no file open the count taken is 0, which tells the caller that the byte was not
    // written.
    EXPECT_EQ(folderPath.OnData(reinterpret_cast<const uint8_t*>("x"), 1), 0u);
}
