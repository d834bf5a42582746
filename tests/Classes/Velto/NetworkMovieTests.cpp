// Network movies load through the web requests' loading, from the tests'
// loopback server: a movie that downloads plays; an error status, a
// download over the limit or a cut transfer fail the asset with the reason.
#include "Classes/Velto/NetworkMovies.h"
#include "Classes/Velto/VideoPlayer.h"
#include "tests/Platform/avfoundation/MediaTestSupport.h"
#include "tests/online/TestHttpServer.h"

#include <gtest/gtest.h>

namespace
{
// Counts readiness alone. The end callback stays empty, as the tests here load movies without
// starting them.
struct ReadyDelegate : VideoPlayerDelegate
{
    int ready = 0;
    void onPlayerReady() override { ++ready; }
    void onPlayerDidFinishPlayingVideo() override {}
};

class NetworkMovie : public media_test::MediaTest
{
protected:
    // The player is unloaded first, while the loader it may still be using is installed. The
    // loader is a setting outside the fixture, so it is taken away again for the tests that
    // follow.
    void TearDown() override
    {
        player.unloadPlayer();
        avf::SetNetworkMediaLoader(nullptr);
        MediaTest::TearDown();
    }
    // The console's report of a load that failed ("" when it got ready).
    std::string Load(const std::string& url)
    {
        testing::internal::CaptureStdout();
        // The load is accepted even for a movie that will fail: a download's failure arrives
        // later, as text on the console.
        EXPECT_TRUE(player.loadVideo(avf::URL::WithString(url)));
        // The result is ignored on purpose: a movie that fails never gets ready, so the wait runs
        // to its bound. Callers judge by the returned text.
        media_test::PumpUntil([&] { return player.readyToPlay(); }, 1500);
        // A condition that is never true keeps the loop turning for its whole bound, so a late
        // report still falls inside the capture.
        media_test::PumpUntil([] { return false; }, 20);
        return testing::internal::GetCapturedStdout();
    }

    // Members are destroyed in reverse order: the player goes before the delegate and the server
    // it uses.
    webtest::TestHttpServer server;
    ReadyDelegate delegate;
    VideoPlayer player;
};
} // namespace

TEST_F(NetworkMovie, ADownloadedMoviePlaysButNotIntoATexture)
{
    avf::SetNetworkMediaLoader(MakeNetworkMovieLoader(kMaxNetworkMovieBytes, 30.0));
    webtest::HttpResponse movie;
    movie.body = media_test::MovieBytes();
    movie.minChunk = 1000;
    movie.maxChunk = 9000;
    server.Set("/movie.mp4", movie);
    player.delegate = &delegate;
    EXPECT_EQ(Load(server.Url("/movie.mp4")), "");
    EXPECT_EQ(delegate.ready, 1);
    EXPECT_EQ(player.videoSize().width, databuild::kSampleMovieWidth);
    // The very address that has just loaded is refused, so the answer depends on the kind of URL
    // and not on what the player holds.
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture(avf::URL::WithString(server.Url("/movie.mp4"))));
}

TEST_F(NetworkMovie, FailedDownloadsGiveTheirReason)
{
    const std::vector<uint8_t> bytes = media_test::MovieBytes();
    webtest::HttpResponse missing;
    missing.status = 404;
    missing.reason = "Not Found";
    server.Set("/missing.mp4", missing);
    webtest::HttpResponse whole;
    whole.body = bytes;
    server.Set("/movie.mp4", whole);
    // The same bytes as the whole movie without the announced length, so the limit can be noticed
    // only while the body arrives.
    webtest::HttpResponse unsized = whole;
    unsized.sendContentLength = false;
    server.Set("/unsized.mp4", unsized);
    webtest::HttpResponse cut = whole;
    cut.cutAfter = 1000;
    server.Set("/cut.mp4", cut);
    struct Case
    {
        const char* path;
        // 4096 has to stay below the sample movie's size, or the two rows that use it would load.
        size_t limit;
        const char* reason;
    } cases[] = {
        {"/missing.mp4", kMaxNetworkMovieBytes, "The server answered 404"},
        {"/movie.mp4", 4096, "larger than 4096 bytes"},   // by its announced length
        {"/unsized.mp4", 4096, "larger than 4096 bytes"}, // by what arrived
        {"/cut.mp4", kMaxNetworkMovieBytes, "[prepareAsset]Error: "},
    };
    for (const Case& c : cases)
    {
        // The limit is fixed when a loader is made, hence one for each case. The player is the
        // same throughout, so a failed load must leave it able to take the next.
        avf::SetNetworkMediaLoader(MakeNetworkMovieLoader(c.limit, 30.0));
        const std::string out = Load(server.Url(c.path));
        EXPECT_NE(out.find("[prepareAsset]Error: "), std::string::npos) << c.path << ": " << out;
        EXPECT_NE(out.find(c.reason), std::string::npos) << c.path << ": " << out;
        EXPECT_FALSE(player.readyToPlay()) << c.path;
    }
}

TEST_F(NetworkMovie, ADownloadThatOutlastsItsTimeFailsAsTimedOut)
{
    // A stalled transfer is a failure, not an empty movie.
    webtest::HttpResponse stalled;
    stalled.body = media_test::MovieBytes();
    stalled.holdAfter = 1000;
    // The flag sits behind a shared pointer, so clearing it below also reaches a copy of the
    // response.
    stalled.held = std::make_shared<std::atomic<bool>>(true);
    server.Set("/stalled.mp4", stalled);
    avf::SetNetworkMediaLoader(MakeNetworkMovieLoader(kMaxNetworkMovieBytes, 0.2));
    const std::string out = Load(server.Url("/stalled.mp4"));
    // Cleared only after the load has run into its 0.2 limit, and before the fixture's server is
    // destroyed.
    stalled.held->store(false);
    EXPECT_NE(out.find("[prepareAsset]Error: "), std::string::npos) << out;
    EXPECT_NE(out.find("timed out"), std::string::npos) << out;
    EXPECT_FALSE(player.readyToPlay());
}
