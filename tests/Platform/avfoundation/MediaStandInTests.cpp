// The media stand-in's rules at their edges: media times, URLs, how an
// asset's keys load (and fail), the item's and the player's clocks and
// observers, and a reader's states and time range.
#include "Platform/avfoundation/Capture.h"
#include "Platform/avfoundation/DecoderInternal.h"
#include "Platform/avfoundation/MediaPlayer.h"
#include "tests/Platform/avfoundation/MediaTestSupport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace avf;
using media_test::MediaTest;

namespace
{
// Looks at the flag alone: a time with the flag set over a timescale of 0 passes here, though
// CMTimeGetSeconds gives NaN for it. The tests use it on results of the library's own calls, where
// the flag is what those calls are expected to set.
bool IsValidTime(const CMTime& t)
{
    return (t.flags & kCMTimeFlagsValid) != 0;
}
} // namespace

TEST(MediaTime, MakesOnlyTimesItCanHold)
{
    struct Case
    {
        const char* what;
        CMTime time;
        // When this is false, the value and timescale after it are not compared, so the zeros in
        // those rows say nothing about the fields of an invalid time.
        bool valid;
        int64_t value;
        int32_t timescale;
    } cases[] = {
        {"value over timescale", CMTimeMake(7, 30), true, 7, 30},
        {"timescale 0", CMTimeMake(7, 0), false, 0, 0},
        {"negative timescale", CMTimeMake(7, -30), false, 0, 0},
        {"seconds rounded to the timescale", CMTimeMakeWithSeconds(1.26, 10), true, 13, 10},
        {"negative seconds", CMTimeMakeWithSeconds(-1.5, 2), true, -3, 2},
        {"large but in range", CMTimeMakeWithSeconds(5.0e18, 1), true, 5000000000000000000LL, 1},
        {"past the value's range", CMTimeMakeWithSeconds(9.5e18, 1), false, 0, 0},
        {"not a number", CMTimeMakeWithSeconds(std::nan(""), 600), false, 0, 0},
        {"seconds with timescale 0", CMTimeMakeWithSeconds(1.0, 0), false, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsValidTime(c.time), c.valid) << c.what;
        if (c.valid)
        {
            EXPECT_EQ(c.time.value, c.value) << c.what;
            EXPECT_EQ(c.time.timescale, c.timescale) << c.what;
        }
    }
}

// Order is checked by value, not by fields: 600/600 equals 1/1. Invalid times have a place in the
// order too, below valid ones, negative times included, and equal to one another whatever made
// them invalid.
TEST(MediaTime, SecondsAndOrderOfValidAndInvalidTimes)
{
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(CMTimeMake(3, 4)), 0.75);
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(CMTimeMake(-9, 6)), -1.5);
    // Valid flags over a timescale of 0, or a timescale without the flag:
    // neither is a time.
    const CMTime noScale{5, 0, kCMTimeFlagsValid, 0};
    // 5/10 would be half a second if the fields alone counted; without the valid flag it must give
    // NaN, as the timescale of 0 does.
    const CMTime noFlag{5, 10, 0, 0};
    EXPECT_TRUE(std::isnan(CMTimeGetSeconds(noScale)));
    EXPECT_TRUE(std::isnan(CMTimeGetSeconds(noFlag)));

    struct Case
    {
        CMTime a, b;
        int expected;
    } cases[] = {
        {CMTimeMake(1, 3), CMTimeMake(1, 2), -1},
        {CMTimeMake(2, 3), CMTimeMake(1, 2), 1},
        {CMTimeMake(-1, 2), CMTimeMake(0, 1), -1},
        {CMTimeMake(600, 600), CMTimeMake(1, 1), 0},
        {CMTimeMake(0, 1), kCMTimeInvalid, 1}, // a valid time is after every invalid one
        {kCMTimeInvalid, CMTimeMake(-5, 1), -1},
        {noScale, CMTimeMake(-5, 1), -1},
        {CMTimeMake(-5, 1), noFlag, 1},
        {noScale, noFlag, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CMTimeCompare(c.a, c.b), c.expected)
            << c.a.value << "/" << c.a.timescale << " against " << c.b.value << "/" << c.b.timescale;
        // The same pair swapped must give the opposite sign, so one row covers both directions;
        // for equal times, minus 0 is still 0.
        EXPECT_EQ(CMTimeCompare(c.b, c.a), -c.expected);
        // Equality has to agree with the comparison, so times with different fields, such as
        // 600/600 and 1/1, or two differently invalid ones, count as the same time.
        EXPECT_EQ(c.a == c.b, c.expected == 0);
    }
}

TEST(MediaURL, SchemesOfLettersDigitsPlusMinusAndDot)
{
    struct Case
    {
        const char* text;
        // Doubles as the expected validity: the loop takes a row as a valid URL when this text has
        // a first character.
        const char* scheme; // empty: no URL
        const char* path;   // of a file URL
    } cases[] = {
        {"svn+ssh://host/x", "svn+ssh", nullptr},
        {"a-b.c9:rest", "a-b.c9", nullptr},
        {"A_B:rest", "", nullptr},
        {"a b:rest", "", nullptr},
        {"FILE:///movies/a.mp4", "file", "/movies/a.mp4"},
        {"file:/movies/a.mp4", "file", "/movies/a.mp4"}, // no authority
        {"file://localhost", "", nullptr},               // a host and no path
        {"file://", "", nullptr},
    };
    for (const Case& c : cases)
    {
        // The scheme comes back in lower case, so FILE gives "file". An underscore or a space
        // before the colon makes the whole text no URL, not a URL without a scheme.
        const URL url = URL::WithString(c.text);
        EXPECT_EQ(url.Scheme(), c.scheme) << c.text;
        EXPECT_EQ(url.IsValid(), *c.scheme != '\0') << c.text;
        // Rows with a null path skip these checks; for the others the text must come back just as
        // it was given, so "FILE:" keeps its capitals and "file:/movies/a.mp4" does not gain two
        // slashes.
        if (c.path)
        {
            EXPECT_TRUE(url.IsFileURL()) << c.text;
            EXPECT_EQ(url.Path(), c.path) << c.text;
            EXPECT_EQ(url.AbsoluteString(), c.text);
        }
    }
}

TEST(MediaURL, AFileURLOfAPathIsAbsolute)
{
    EXPECT_FALSE(URL::FileURLWithPath("").IsValid());
    // The length of 4 keeps the zero byte in the string: '/', 'a', 0, 'b'. Without it the literal
    // would end at the zero and become "/a", an ordinary path, and the refusal of embedded zeros
    // would go untested.
    EXPECT_FALSE(URL::FileURLWithPath(std::string("/a\0b", 4)).IsValid());
    const URL absolute = URL::FileURLWithPath("/movies/a.mp4");
    EXPECT_TRUE(absolute.IsFileURL());
    EXPECT_EQ(absolute.Path(), "/movies/a.mp4");
    EXPECT_EQ(absolute.AbsoluteString(), "file:///movies/a.mp4");
    const URL relative = URL::FileURLWithPath("a.mp4");
    // A relative path is resolved against the working directory when the URL is made, so the test
    // must not assume a fixed folder.
    EXPECT_EQ(relative.Path(), (std::filesystem::current_path() / "a.mp4").string());
}

namespace
{
// A network loader that holds the load until released.
struct HeldLoader
{
    // Guards released, which the loader waits on while the test's thread sets it.
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    // Atomic because the test polls it without the mutex while the loader is still inside its
    // call.
    std::atomic<int> calls{0};

    // The returned function keeps its own copy of the bytes but points back to this object, so a
    // HeldLoader has to outlive any load that goes through it. Once released it no longer holds:
    // later calls return the bytes at once.
    NetworkMediaLoader Loader(std::vector<uint8_t> bytes)
    {
        return [this, bytes](const std::string&, std::vector<uint8_t>& out, std::string&)
        {
            // Counted before the wait, so a test can see that the load has reached the loader
            // while it is still held there.
            ++calls;
            std::unique_lock<std::mutex> lock(mutex);
            // The condition is tested under the lock before sleeping, so a Release that came first
            // is not missed, and a wake-up without a release goes back to waiting.
            changed.wait(lock, [this] { return released; });
            out = bytes;
            return true;
        };
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
};

// Fixture for tests that replace the network loader. The loader is shared by the whole process, so
// it has to be taken out again after each test.
class MediaLoading : public MediaTest
{
protected:
    void TearDown() override
    {
        // The loaders set by these tests refer to local variables of the test body, which are gone
        // by now; left in place, a later network load would call into them.
        SetNetworkMediaLoader(nullptr);
        MediaTest::TearDown();
    }
    // Loads a fresh asset for the URL, waits for the result, and turns it into one string to
    // compare: the failure's reason, or "(loaded)" when the key did not fail or gave no error.
    // Each failure on the way is also checked for the system's general code, so callers need to
    // compare just the text.
    static std::string FailureReason(const std::string& url)
    {
        AVURLAssetRef asset = AVURLAsset::Create(URL::WithString(url));
        asset->LoadValuesAsynchronouslyForKeys({"tracks"}, nullptr);
        asset->WaitForLoading();
        NSErrorRef error;
        if (asset->StatusOfValueForKey("tracks", &error) != AVKeyValueStatusFailed || !error)
            return "(loaded)";
        EXPECT_EQ(error->code, -11800);
        return error->localizedFailureReason;
    }
};
} // namespace

TEST_F(MediaLoading, NetworkAssetsLoadThroughTheLoaderOverHttpOnly)
{
    // Asked before this test sets a loader: an https URL then fails with the same general text as
    // a loader that fails without giving a reason.
    EXPECT_EQ(FailureReason("https://example.com/m.mp4"), "The network media could not be loaded.");
    std::vector<std::string> asked;
    const std::vector<uint8_t> movie = media_test::MovieBytes();
    // A word in the URL picks the outcome: "refused" fails with a text of its own, "silent" fails
    // and leaves the error empty, "garbage" succeeds with 500 bytes that are no movie, and
    // anything else gets the sample movie. Each URL is noted first, so the list at the end shows
    // what reached the loader and in what order.
    SetNetworkMediaLoader(
        [&](const std::string& url, std::vector<uint8_t>& out, std::string& error)
        {
            asked.push_back(url);
            if (url.find("refused") != std::string::npos)
            {
                error = "refused by the server";
                return false;
            }
            if (url.find("silent") != std::string::npos)
                return false;
            out = url.find("garbage") != std::string::npos ? std::vector<uint8_t>(500, 0x33) : movie;
            return true;
        });
    EXPECT_EQ(FailureReason("ftp://example.com/m.mp4"), "The URL's scheme is not supported.");
    EXPECT_EQ(FailureReason("http://example.com/refused.mp4"), "refused by the server");
    EXPECT_EQ(FailureReason("http://example.com/silent.mp4"), "The network media could not be loaded.");
    // Here the loader itself succeeds; the failure comes from reading the bytes, so the reason
    // speaks of the movie and not of the network.
    EXPECT_NE(FailureReason("http://example.com/garbage.mp4").find("not a movie we can read"), std::string::npos);
    EXPECT_EQ(FailureReason("http://example.com/m.mp4"), "(loaded)");
    // The scheme is matched without regard to case, yet the loader is handed the URL as it was
    // written, as the last entry of the list shows.
    EXPECT_EQ(FailureReason("HTTPS://example.com/m.mp4"), "(loaded)");
    // The ftp URL never reached the loader.
    EXPECT_EQ(asked, (std::vector<std::string>{"http://example.com/refused.mp4", "http://example.com/silent.mp4",
                                               "http://example.com/garbage.mp4", "http://example.com/m.mp4",
                                               "HTTPS://example.com/m.mp4"}));
}

TEST_F(MediaLoading, KeysLoadOnceAndEveryHandlerRunsWhenTheyAreKnown)
{
    // Declared before the asset, so that it is destroyed after it; the loader set below refers to
    // it.
    HeldLoader held;
    SetNetworkMediaLoader(held.Loader(media_test::MovieBytes()));
    AVURLAssetRef asset = AVURLAsset::Create(URL::WithString("http://example.com/m.mp4"));
    EXPECT_EQ(asset->StatusOfValueForKey("tracks", nullptr), AVKeyValueStatusUnknown);
    std::atomic<int> handled{0};
    asset->LoadValuesAsynchronouslyForKeys({"tracks"}, [&] { ++handled; });
    // Once the call is counted, the load is stuck in the loader until Release. The loading status
    // and the count of 0 handlers checked next therefore do not depend on timing.
    ASSERT_TRUE(media_test::PumpUntil([&] { return held.calls == 1; }));
    // "tracks" was the key asked for, yet "playable" is loading as well: the keys share one load.
    // Later "duration" is loaded without having been asked for at all.
    EXPECT_EQ(asset->StatusOfValueForKey("playable", nullptr), AVKeyValueStatusLoading);
    // Asked again while loading: the same load, both handlers.
    asset->LoadValuesAsynchronouslyForKeys({"playable"}, [&] { ++handled; });
    EXPECT_EQ(handled, 0);
    held.Release();
    asset->WaitForLoading();
    // Both handlers must have run by the time WaitForLoading returns, not at some later turn of
    // the loop, while the loader was called just once for the two requests.
    EXPECT_EQ(handled, 2);
    EXPECT_EQ(held.calls, 1);
    EXPECT_EQ(asset->StatusOfValueForKey("duration", nullptr), AVKeyValueStatusLoaded);

    // Known already: the handler runs at once, on the caller's thread.
    std::thread::id ranOn;
    // ranOn starts as the id of no thread, so the comparison after this call also proves that the
    // handler ran before the call returned.
    asset->LoadValuesAsynchronouslyForKeys({"tracks"}, [&] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(held.calls, 1);
    asset->LoadValuesAsynchronouslyForKeys({"tracks"}, nullptr); // no handler: nothing to call

    // A key the asset does not have fails with its reason; a loaded key
    // gives no error.
    NSErrorRef error;
    EXPECT_EQ(asset->StatusOfValueForKey("lyrics", &error), AVKeyValueStatusFailed);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedFailureReason, "The key is not known.");
    NSErrorRef none;
    EXPECT_EQ(asset->StatusOfValueForKey("tracks", &none), AVKeyValueStatusLoaded);
    EXPECT_FALSE(none);
}

namespace
{
// The movie header's duration in its own timescale (a version 0 'mvhd').
std::pair<uint32_t, uint32_t> MovieHeaderDuration(const std::vector<uint8_t>& file)
{
    // Takes the first place in the file where these four bytes occur as the movie header. The
    // result is timescale first, then length; {0, 0} stands for a header that is missing, cut
    // short or of another version.
    const uint8_t tag[4] = {'m', 'v', 'h', 'd'};
    const auto at = std::search(file.begin(), file.end(), tag, tag + 4);
    // When nothing is found the distance to the end is 0, so this test covers that case too, and
    // it must come before at[4] is read. The 24 bytes are what the reads below need: the last word
    // starts at 20. A version other than 0 is refused because version 1 has wider dates, which
    // move the fields.
    if (file.end() - at < 24 || at[4] != 0)
        return {0, 0};
    auto word = [&](long offset)
    {
        const auto p = at + offset;
        // Numbers in the file have their highest byte first. Each byte is widened to unsigned
        // before the shift, since a byte of 0x80 or more shifted by 24 would not fit a signed int.
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    };
    // Offsets count from the tag: 4 bytes of tag, 4 of version and flags, and two dates of 4 make
    // 16, where the timescale is; the duration follows at 20.
    return {word(16), word(20)}; // after version, flags and the two dates
}
} // namespace

TEST_F(MediaTest, TheDurationIsTheMovieHeadersInSixHundredths)
{
    AVURLAssetRef asset = LoadedAsset(media_test::MoviePath());
    const auto [timescale, length] = MovieHeaderDuration(media_test::MovieBytes());
    // Stops the test when no header was found, and keeps the division below from dividing by zero.
    ASSERT_GT(timescale, 0u);
    const CMTime duration = asset->Duration();
    ASSERT_TRUE(IsValidTime(duration));
    EXPECT_EQ(duration.timescale, 600);
    // The expected value is worked out from the file's raw bytes, independently of the asset. A
    // length of 3000 in a timescale of 1000, for instance, would be 1800 six hundredths.
    EXPECT_EQ(duration.value, std::llround(double(length) * 600.0 / double(timescale)));
    // An asset not loaded has no duration and no tracks.
    AVURLAssetRef unloaded = AVURLAsset::Create(URL::FileURLWithPath(media_test::MoviePath()));
    EXPECT_FALSE(IsValidTime(unloaded->Duration()));
    EXPECT_TRUE(unloaded->TracksWithMediaType(AVMediaTypeVideo).empty());
    EXPECT_FALSE(unloaded->IsPlayable());
}

// ---- items and players ------------------------------------------------------------------
TEST_F(MediaTest, AnItemsObserversHearItsStatusOnceUntilRemoved)
{
    AVPlayerItemRef item = AVPlayerItem::Create(LoadedAsset(media_test::MoviePath()));
    EXPECT_FALSE(AVPlayerItem::Create(nullptr));
    EXPECT_FALSE(IsValidTime(item->Duration())) << "no duration before the item is ready";
    std::vector<int> heard;
    // The first argument is a number the observer gets back when called, so heard tells which
    // observers ran and in what order. The returned id is something else: it is what removal
    // takes.
    const int first = item->AddStatusObserver(1, false, [&](int c) { heard.push_back(c); });
    const int second = item->AddStatusObserver(2, false, [&](int c) { heard.push_back(c); });
    item->AddStatusObserver(3, false, [&](int c) { heard.push_back(c); });
    item->AddStatusObserver(4, true, nullptr); // nothing to call
    EXPECT_TRUE(heard.empty()) << "not initial: no call at once";
    EXPECT_NE(first, second);
    item->RemoveStatusObserver(second);
    item->RemoveStatusObserver(12345); // not an observer
    // No player holds this item, so the test has the status decided by hand. Observer 2 is gone by
    // then and the unknown id removed nobody, which leaves 1 and 3, in the order they were added.
    item->ResolveStatus();
    EXPECT_EQ(item->Status(), AVPlayerItemStatusReadyToPlay);
    EXPECT_EQ(heard, (std::vector<int>{1, 3}));
    EXPECT_EQ(CMTimeCompare(item->Duration(), item->Asset()->Duration()), 0);
    item->ResolveStatus(); // decided once
    EXPECT_EQ(heard, (std::vector<int>{1, 3}));
}

TEST_F(MediaTest, AnItemThatCannotPlayFailsWithTheSystemsError)
{
    // The sound's sample entry and description, too, name a codec no decoder
    // knows: the file opens but has nothing to play.
    std::vector<uint8_t> nothingToPlay = media_test::MovieOfSoundOnly();
    // The sound's codec is named in two places: the 'mp4a' sample entry and the object type inside
    // its 'esds'. Both are overwritten in place with the same number of bytes, so box sizes and
    // offsets in the file stay right.
    const uint8_t entry[4] = {'m', 'p', '4', 'a'}, esds[4] = {'e', 's', 'd', 's'};
    const auto sound = std::search(nothingToPlay.begin(), nothingToPlay.end(), entry, entry + 4);
    // The inner search finds the first 'esds' and the outer one starts 4 bytes after it, so this
    // is the second in the file, the one whose object type is checked below to be audio.
    const auto second = std::search(std::search(nothingToPlay.begin(), nothingToPlay.end(), esds, esds + 4) + 4,
                                    nothingToPlay.end(), esds, esds + 4);
    ASSERT_LT(second + 21, nothingToPlay.end());
    // Counted from the tag: 4 bytes of tag, 4 of version and flags, 5 of the first descriptor's
    // tag and length, 3 of stream id and flags, and 5 of the next descriptor's tag and length make
    // 21. That holds for lengths written in 4 bytes; the check stops the test if the file is laid
    // out differently.
    ASSERT_EQ(second[21], 0x40) << "MPEG-4 audio";
    std::copy_n("zzzz", 4, sound);
    second[21] = 0xfe;
    const struct
    {
        std::string path;
        // Tells the two failures apart. The first file opens, so its keys load and the item alone
        // fails, with its own code; the missing file already fails at its keys, and the item fails
        // with the general code.
        AVKeyValueStatus loading; // of the asset's keys
        int code;
        const char* description;
    } cases[] = {
        {media_test::WriteMediaFile("nothing-to-play.mp4", nothingToPlay), AVKeyValueStatusLoaded, -11828,
         "Cannot Open"},
        {(media_test::Folder() / "missing.mp4").string(), AVKeyValueStatusFailed, -11800,
         "The operation could not be completed"},
    };
    for (const auto& c : cases)
    {
        const AVURLAssetRef asset = LoadedAsset(c.path);
        EXPECT_EQ(asset->StatusOfValueForKey("playable", nullptr), c.loading) << c.path << ", asked without an error";
        AVPlayerItemRef item = AVPlayerItem::Create(asset);
        item->ResolveStatus();
        EXPECT_EQ(item->Status(), AVPlayerItemStatusFailed) << c.path;
        ASSERT_TRUE(item->Error()) << c.path;
        EXPECT_EQ(item->Error()->code, c.code) << c.path;
        EXPECT_EQ(item->Error()->localizedDescription, c.description) << c.path;
    }
}

// A removed observer's slot may still hold its id: removing it again must
// not find it there and drop a live one.
TEST_F(MediaTest, AnObserverRemovedTwiceLeavesTheOthersListening)
{
    AVURLAssetRef asset = LoadedAsset(media_test::MoviePath());
    {
        AVPlayerItemRef item = AVPlayerItem::Create(asset);
        std::vector<int> heard;
        item->AddStatusObserver(1, false, [&](int c) { heard.push_back(c); });
        // Observer 1 is the one at risk: if the second removal matched the dead slot, it could
        // take observer 1 away, and heard would stay empty.
        const int twice = item->AddStatusObserver(2, false, [&](int c) { heard.push_back(c); });
        item->RemoveStatusObserver(twice);
        item->RemoveStatusObserver(twice);
        item->ResolveStatus();
        EXPECT_EQ(heard, std::vector<int>{1}) << "item";
    }
    {
        AVPlayerRef player = AVPlayer::Create(nullptr);
        std::vector<int> heard;
        player->AddCurrentItemObserver(1, false, [&](int c) { heard.push_back(c); });
        const int twice = player->AddCurrentItemObserver(2, false, [&](int c) { heard.push_back(c); });
        player->RemoveCurrentItemObserver(twice);
        player->RemoveCurrentItemObserver(twice);
        // For a player the event is the change of its current item, so replacing the missing item
        // by a new one is enough to call the observer; no status has to be decided first.
        player->ReplaceCurrentItemWithPlayerItem(AVPlayerItem::Create(asset));
        EXPECT_EQ(heard, std::vector<int>{1}) << "player";
    }
}

TEST_F(MediaTest, ThePlayersClockFollowsItsRateAndSeeksStayInsideTheMovie)
{
    AVPlayerItemRef item = AVPlayerItem::Create(LoadedAsset(media_test::MoviePath()));
    AVPlayerRef player = AVPlayer::Create(item);
    // The item's status is decided while the loop is pumped, with no call to ResolveStatus here,
    // because a player holds the item. The clock checks start only after that.
    ASSERT_TRUE(media_test::PumpUntil([&] { return item->Status() == AVPlayerItemStatusReadyToPlay; }));
    uikit::RunLoop& loop = uikit::RunLoop::Main();
    auto now = [&] { return CMTimeGetSeconds(player->CurrentTime()); };
    EXPECT_TRUE(player->AllowsExternalPlayback());
    // A rate above zero starts the clock without a call to Play. Half a second of loop time at
    // rate 2 moves the movie by 1 second.
    player->SetRate(2.0f);
    loop.AdvanceClock(0.5);
    EXPECT_NEAR(now(), 1.0, 1e-3);
    player->SetRate(std::nanf(""));
    EXPECT_EQ(player->Rate(), 2.0f) << "a rate that is not a number is ignored";
    // From 1.0 s, one second at rate -4 would lead to -3 s; the time must stop at 0 instead.
    player->SetRate(-4.0f);
    loop.AdvanceClock(1.0);
    EXPECT_EQ(now(), 0.0) << "never before the start";
    // With the player paused, the time read after each seek is the seek's own target, held within
    // the movie, and not the target plus some playing time.
    player->Pause();
    player->SeekToTime(CMTimeMakeWithSeconds(-2.0, 600));
    EXPECT_EQ(now(), 0.0);
    player->SeekToTime(CMTimeMakeWithSeconds(1.5, 600));
    EXPECT_NEAR(now(), 1.5, 1e-3);
    player->SeekToTime(kCMTimeInvalid);
    EXPECT_NEAR(now(), 1.5, 1e-3) << "an invalid time does not move the player";
    EXPECT_EQ(player->CurrentTime().timescale, 600);
    player->SeekToTime(CMTimeMakeWithSeconds(50.0, 600));
    // The sample movie has 90 frames at 30 a second, about 3 s, so a seek to 50 s has to land on
    // the item's duration.
    EXPECT_NEAR(now(), CMTimeGetSeconds(item->Duration()), 1e-3) << "never past the end";

    // A player without an item stays at zero and never ends.
    AVPlayerRef empty = AVPlayer::Create(nullptr);
    empty->Play();
    loop.AdvanceClock(1.0);
    loop.RunOnce(false);
    EXPECT_EQ(CMTimeCompare(empty->CurrentTime(), kCMTimeZero), 0);
    // The rate is kept even though there is nothing to play: Play sets it to 1, and the missing
    // item neither resets it nor moves the time.
    EXPECT_EQ(empty->Rate(), 1.0f);
}

TEST_F(MediaTest, AnItemPlaysToItsEndAgainAfterASeekOrAsANewItem)
{
    AVURLAssetRef asset = LoadedAsset(media_test::MoviePath());
    AVPlayerItemRef first = AVPlayerItem::Create(asset);
    AVPlayerRef player = AVPlayer::Create(first);
    std::vector<int> current;
    player->AddCurrentItemObserver(7, false, [&](int c) { current.push_back(c); });
    const int removed = player->AddCurrentItemObserver(8, false, [&](int c) { current.push_back(c); });
    player->AddCurrentItemObserver(9, true, [&](int c) { current.push_back(c); });
    EXPECT_EQ(current, std::vector<int>{9}) << "only the initial observer is called at once";
    player->RemoveCurrentItemObserver(removed);
    ASSERT_TRUE(media_test::PumpUntil([&] { return first->Status() == AVPlayerItemStatusReadyToPlay; }));

    std::vector<const void*> ends;
    // Notes which item each notification is about, so the test can count the ends and also tell
    // the first item's from the second's.
    uikit::NotificationCenter::Default().AddObserver(AVPlayerItemDidPlayToEndTimeNotification,
                                                     [&](const uikit::Notification& n) { ends.push_back(n.object); });
    uikit::RunLoop& loop = uikit::RunLoop::Main();
    auto playOut = [&]
    {
        player->Play();
        // Four seconds in one step is more than the movie's 3, so the end is passed whatever the
        // starting point. The two passes of the loop that follow give a wrongly repeated
        // notification a chance to show up in the count.
        loop.AdvanceClock(4.0);
        loop.RunOnce(false);
        loop.RunOnce(false);
    };
    playOut();
    ASSERT_EQ(ends.size(), 1u);
    // Played again where it ended, it has nothing left to play: no second end.
    playOut();
    EXPECT_EQ(ends.size(), 1u);
    // Sought back, it plays to its end once more.
    player->SeekToTime(CMTimeMakeWithSeconds(2.5, 600));
    // The seek to 2.5 s left about half a second to play, so the same step reaches the end again
    // and this time counts.
    playOut();
    ASSERT_EQ(ends.size(), 2u);

    AVPlayerItemRef second = AVPlayerItem::Create(asset);
    player->ReplaceCurrentItemWithPlayerItem(second);
    // The 9 comes from the initial call, then 7 and 9 from the replacement. Observer 8 was removed
    // before it and stays silent.
    EXPECT_EQ(current, (std::vector<int>{9, 7, 9}));
    EXPECT_EQ(CMTimeGetSeconds(player->CurrentTime()), 0.0) << "a new item starts at zero";
    ASSERT_TRUE(media_test::PumpUntil([&] { return second->Status() == AVPlayerItemStatusReadyToPlay; }));
    playOut();
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_EQ(ends[2], second.get());
}

// ---- readers ------------------------------------------------------------------------------
namespace
{
// Both halves are needed by the tests: frames are taken from the output, while the state and its
// changes are asked of the reader.
struct RangedReader
{
    AVAssetReaderRef reader;
    AVAssetReaderTrackOutputRef output;
};

// Sets everything up but does not start reading, so a test can look at the reader before the start
// or cancel it there. The asset must be loaded and have a video track, since the first one is
// taken without a check.
RangedReader RangedReaderOf(const AVURLAssetRef& asset, const CMTime& start, const CMTime& duration)
{
    RangedReader r;
    r.reader = AVAssetReader::Create(asset, nullptr);
    r.output =
        AVAssetReaderTrackOutput::Create(asset->TracksWithMediaType(AVMediaTypeVideo)[0], kCVPixelFormatType_32BGRA);
    r.reader->SetTimeRange(start, duration);
    r.reader->AddOutput(r.output);
    return r;
}

// Reads until the output gives nothing more. That happens at the end of the range but also after a
// failure or a cancel, so callers that care check the reader's status afterwards. Each sample is
// let go before the next is asked for.
std::vector<double> FrameTimes(const RangedReader& r)
{
    std::vector<double> times;
    while (CMSampleBufferRef sample = r.output->CopyNextSampleBuffer())
        times.push_back(CMTimeGetSeconds(sample->presentationTime));
    return times;
}
} // namespace

TEST_F(MediaTest, AReadersRangeStartsAtItsStartAndRunsForItsDuration)
{
    AVURLAssetRef asset = LoadedAsset(media_test::MoviePath());
    struct Case
    {
        const char* what;
        CMTime start, duration;
        int first, count;
        // For the first row the range is 1 s to 1.5 s: frames 30 to 44 are given, 15 in all.
        // Decoding starts at frame 0 and has to meet frame 45 to know the range is over, which
        // makes 46. In the last row the invalid start makes the duration of half a second count
        // for nothing.
        int decoded; // the frame at the range's end is decoded, not given
    } cases[] = {
        {"one second from frame 30", CMTimeMake(1, 1), CMTimeMake(1, 2), 30, 15, 46},
        {"from frame 45 to the end", CMTimeMake(3, 2), kCMTimeInvalid, 45, 45, 90},
        {"from an invalid start: the whole movie", kCMTimeInvalid, CMTimeMake(1, 2), 0, 90, 90},
    };
    for (const Case& c : cases)
    {
        RangedReader r = RangedReaderOf(asset, c.start, c.duration);
        ASSERT_TRUE(r.reader->StartReading()) << c.what;
        const std::vector<double> times = FrameTimes(r);
        // Must stop the row here on a mismatch: the first and last times are read next, and an
        // empty list has neither.
        ASSERT_EQ(int(times.size()), c.count) << c.what;
        EXPECT_NEAR(times.front(), c.first / 30.0, 1e-6) << c.what;
        EXPECT_NEAR(times.back(), (c.first + c.count - 1) / 30.0, 1e-6) << c.what;
        // Frames before the start are decoded (and dropped) all the same.
        EXPECT_EQ(r.output->DecodedFrameCount(), c.decoded) << c.what;
        // Reaching the end of the range counts as completed, also when the movie itself goes on
        // after it.
        EXPECT_EQ(r.reader->Status(), AVAssetReaderStatusCompleted) << c.what;
    }
}

TEST_F(MediaTest, AReadersStatusGoesFromUnknownToReadingAndEndsOnce)
{
    AVURLAssetRef asset = LoadedAsset(media_test::MoviePath());
    EXPECT_FALSE(AVAssetReader::Create(nullptr, nullptr));
    // An asset whose keys never loaded has nothing to read.
    NSErrorRef error;
    // Unlike a null asset, which gives no reader at all, an asset that is not loaded gives a
    // reader that has already failed, with the reason in the error.
    AVAssetReaderRef unloaded =
        AVAssetReader::Create(AVURLAsset::Create(URL::FileURLWithPath(media_test::MoviePath())), &error);
    ASSERT_TRUE(unloaded);
    ASSERT_TRUE(error);
    EXPECT_EQ(unloaded->Status(), AVAssetReaderStatusFailed);
    EXPECT_EQ(error->code, -11800) << "the system's unknown error";
    EXPECT_EQ(error->localizedFailureReason, "The asset cannot be read: it is not a loaded local file.");

    RangedReader r = RangedReaderOf(asset, kCMTimeZero, kCMTimeInvalid);
    EXPECT_EQ(r.reader->Status(), AVAssetReaderStatusUnknown);
    EXPECT_FALSE(r.output->CopyNextSampleBuffer()) << "nothing before reading starts";
    EXPECT_EQ(r.output->DecodedFrameCount(), 0);
    // An output belongs to one reader.
    RangedReader other = RangedReaderOf(asset, kCMTimeZero, kCMTimeInvalid);
    // r.output was added to r.reader when the pair was made, and that alone ties it down; r.reader
    // has not started yet.
    EXPECT_FALSE(other.reader->CanAddOutput(r.output));
    EXPECT_FALSE(other.reader->CanAddOutput(nullptr));
    ASSERT_TRUE(r.reader->StartReading());
    EXPECT_FALSE(r.reader->StartReading()) << "started once";
    EXPECT_EQ(r.reader->Status(), AVAssetReaderStatusReading);
    ASSERT_TRUE(r.output->CopyNextSampleBuffer());
    r.reader->CancelReading();
    EXPECT_EQ(r.reader->Status(), AVAssetReaderStatusCancelled);
    EXPECT_FALSE(r.output->CopyNextSampleBuffer());
    // A cancelled reader lets go of its output.
    EXPECT_TRUE(AVAssetReader::Create(asset, nullptr)->CanAddOutput(r.output));

    // A reader cancelled before it starts cannot start; one that completed
    // stays completed.
    RangedReader never = RangedReaderOf(asset, kCMTimeZero, kCMTimeInvalid);
    never.reader->CancelReading();
    EXPECT_EQ(never.reader->Status(), AVAssetReaderStatusCancelled);
    EXPECT_FALSE(never.reader->StartReading());
    // At 30 frames a second this starts at frame 88 of 0 to 89, so two frames are left and the
    // reader completes quickly.
    RangedReader done = RangedReaderOf(asset, CMTimeMake(88, 30), kCMTimeInvalid);
    ASSERT_TRUE(done.reader->StartReading());
    EXPECT_EQ(FrameTimes(done).size(), 2u);
    EXPECT_EQ(done.reader->Status(), AVAssetReaderStatusCompleted);
    // A finished reader ignores the cancel; the status has one final value and keeps it.
    done.reader->CancelReading();
    EXPECT_EQ(done.reader->Status(), AVAssetReaderStatusCompleted);
}

TEST_F(MediaTest, ADecoderOpensOnlyAVideoTrackOfTheMovie)
{
    AVURLAssetRef asset = LoadedAsset(media_test::MoviePath());
    const int32_t video = asset->TracksWithMediaType(AVMediaTypeVideo)[0].trackID;
    const int32_t audio = asset->TracksWithMediaType(AVMediaTypeAudio)[0].trackID;
    EXPECT_EQ(video, 1) << "tracks are numbered from 1 in the file's order";
    EXPECT_EQ(audio, 2);
    struct Case
    {
        int32_t track;
        // Also the exact text expected: a track that exists but is no video gets another message
        // than a number outside the movie's two tracks. On success the error must stay empty.
        const char* error; // null: opens
    } cases[] = {
        {video, nullptr},
        {audio, "The track has no video we can decode."},
        {0, "The track is not in the movie."},
        {3, "The track is not in the movie."},
        {-1, "The track is not in the movie."},
    };
    for (const Case& c : cases)
    {
        std::string error;
        std::unique_ptr<VideoDecoder> decoder = VideoDecoder::Open(asset->Source(), c.track, error);
        EXPECT_EQ(decoder != nullptr, c.error == nullptr) << c.track;
        EXPECT_EQ(error, c.error ? c.error : "") << c.track;
    }
}

// The file is larger than the reader's buffer, so frames after the first
// ones read the file again while they decode.
TEST_F(MediaTest, EachFramesReadsHaveTheirOwnTimeAndNoneMayRunPastIt)
{
    std::string error;
    auto timeless = std::make_shared<MediaSource>();
    timeless->path = media_test::MoviePath();
    // With no time allowed at all, both the probe and the opening of a decoder have to fail with a
    // message, not hang or give a half-read movie.
    timeless->readTimeLimit = std::chrono::steady_clock::duration::zero();
    EXPECT_FALSE(ProbeMedia(*timeless, error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(VideoDecoder::Open(timeless, 1, error));
    EXPECT_FALSE(error.empty());

    auto source = std::make_shared<MediaSource>();
    source->path = media_test::MoviePath();
    // Less than the 800 ms slept below. A limit counted once from the open would have run out by
    // the next frame, so the later frames decode only if the time starts afresh for them.
    source->readTimeLimit = std::chrono::milliseconds(600);
    error.clear();
    std::unique_ptr<VideoDecoder> decoder = VideoDecoder::Open(source, 1, error);
    ASSERT_TRUE(decoder) << error;
    ASSERT_TRUE(decoder->Next(error)) << error;
    // Longer than one frame's time since the open: every frame still reads.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    // Counts the frame already decoded before the sleep.
    int frames = 1;
    while (decoder->Next(error))
        ++frames;
    // Next gives nothing both at the end and on a failure; the empty error is what shows that the
    // loop ended because the movie did.
    EXPECT_EQ(error, "");
    EXPECT_EQ(frames, databuild::kSampleMovieFrames);
}

TEST_F(MediaTest, AFramesPixelBufferIsReusedOnceLetGo)
{
    AVURLAssetRef asset = LoadedAsset(media_test::MoviePath());
    RangedReader r = RangedReaderOf(asset, kCMTimeZero, kCMTimeInvalid);
    ASSERT_TRUE(r.reader->StartReading());
    CMSampleBufferRef first = r.output->CopyNextSampleBuffer();
    ASSERT_TRUE(first);
    // Kept just to compare addresses. After first is let go the storage may be handed to another
    // frame, so nothing is read through this pointer.
    const uint8_t* storage = first->imageBuffer->data.data();
    // Held: the next frame has storage of its own.
    CMSampleBufferRef second = r.output->CopyNextSampleBuffer();
    EXPECT_NE(second->imageBuffer->data.data(), storage);
    // Drops the test's hold on the first frame, which frees its storage for the next one; second
    // is still held and must keep its own.
    first.reset();
    CMSampleBufferRef third = r.output->CopyNextSampleBuffer();
    EXPECT_EQ(third->imageBuffer->data.data(), storage);
    // The third frame is number 2, with 1 allowed either way. Pixels left over from frame 0 would
    // read as about 0 and fail, so reused storage must really have been filled again.
    EXPECT_NEAR(media_test::FrameNumber(*third->imageBuffer), 2, 1) << "the new frame's pixels";
    EXPECT_EQ(third->imageBuffer->width, databuild::kSampleMovieWidth);
    // Four bytes for each BGRA pixel and no padding at the end of a row.
    EXPECT_EQ(third->imageBuffer->bytesPerRow, databuild::kSampleMovieWidth * 4);
    // Frames may outlive their reader.
    r.reader.reset();
    // With reader and output both gone, the second frame must still hold its own pixels and read
    // as frame 1.
    r.output.reset();
    EXPECT_NEAR(media_test::FrameNumber(*second->imageBuffer), 1, 1);
}

// ---- the system's numbers and defaults ---------------------------------------------------------
namespace
{
// Before any player has made the shared session active.
const bool g_AudioSessionActiveAtStart = AVAudioSession::SharedInstance().IsActive();
} // namespace

TEST(MediaConstants, StatusesAndFormatsHaveTheSystemsNumbers)
{
    const struct
    {
        const char* name;
        // One wide type for all rows, so that values of different enumerations and integer types
        // can share the table. The pixel format is its four letters as bytes, highest first: 'B'
        // is 0x42, 'G' 0x47, 'R' 0x52 and 'A' 0x41.
        long long value, expected;
    } numbers[] = {
        {"BGRA pixel format ('BGRA')", kCVPixelFormatType_32BGRA, 0x42475241},
        {"key unknown", AVKeyValueStatusUnknown, 0},
        {"key loading", AVKeyValueStatusLoading, 1},
        {"key loaded", AVKeyValueStatusLoaded, 2},
        {"key failed", AVKeyValueStatusFailed, 3},
        {"key cancelled", AVKeyValueStatusCancelled, 4},
        {"item unknown", AVPlayerItemStatusUnknown, 0},
        {"item ready", AVPlayerItemStatusReadyToPlay, 1},
        {"item failed", AVPlayerItemStatusFailed, 2},
        {"reader unknown", AVAssetReaderStatusUnknown, 0},
        {"reader reading", AVAssetReaderStatusReading, 1},
        {"reader completed", AVAssetReaderStatusCompleted, 2},
        {"reader failed", AVAssetReaderStatusFailed, 3},
        {"reader cancelled", AVAssetReaderStatusCancelled, 4},
        {"access not determined", AVAuthorizationStatusNotDetermined, 0},
        {"access restricted", AVAuthorizationStatusRestricted, 1},
        {"access denied", AVAuthorizationStatusDenied, 2},
        {"access authorized", AVAuthorizationStatusAuthorized, 3},
        {"movie ended", MPMovieFinishReasonPlaybackEnded, 0},
        {"movie error", MPMovieFinishReasonPlaybackError, 1},
        {"movie exited", MPMovieFinishReasonUserExited, 2},
        {"movie stopped", MPMoviePlaybackStateStopped, 0},
        {"movie playing", MPMoviePlaybackStatePlaying, 1},
        {"movie paused", MPMoviePlaybackStatePaused, 2},
        {"largest frame side", kMaxMediaDimension, 4096},
    };
    for (const auto& n : numbers)
        EXPECT_EQ(n.value, n.expected) << n.name;
    EXPECT_STREQ(AVMediaTypeVideo, "vide");
    EXPECT_STREQ(AVMediaTypeAudio, "soun");
}

TEST(MediaConstants, DefaultsAreTheSystems)
{
    // Uses the value taken while the program's globals were set up, because asking now would show
    // whatever earlier tests left the shared session in.
    EXPECT_FALSE(g_AudioSessionActiveAtStart);
    EXPECT_EQ(AVAudioMixInputParameters().volume, 1.0f);
    EXPECT_EQ(UIColor().alpha, 1.0);
    EXPECT_TRUE(AVCaptureVideoDataOutput::Create()->AlwaysDiscardsLateVideoFrames());
    EXPECT_EQ(AVCaptureVideoDataOutput::Create()->PixelFormat(), kCVPixelFormatType_32BGRA);
    EXPECT_EQ(AVCaptureSession().SessionPreset(), AVCaptureSessionPresetHigh);
    const AVCaptureDeviceRef synthetic = AVCaptureDevice::MakeSyntheticDevice({{1, 60, {}, {}}}, {});
    EXPECT_FALSE(synthetic->IsLocked());
    // The frame duration is not set to some default: the time is simply not valid until one is
    // chosen.
    EXPECT_FALSE(synthetic->ActiveVideoMinFrameDuration().flags & kCMTimeFlagsValid);
    // The controller is made but not told to play, so it must report the stopped state and have no
    // picture to show.
    MPMoviePlayerController movie(URL::FileURLWithPath("/none.mp4"));
    EXPECT_EQ(movie.PlaybackState(), MPMoviePlaybackStateStopped);
    EXPECT_EQ(movie.CurrentVideoFrame(), nullptr);
}

TEST(MediaConstants, TheSharedAudioSessionTurnsOnAndOffAndSaysItDid)
{
    AVAudioSession& session = AVAudioSession::SharedInstance();
    // The session is shared by the whole process, so its state is put back at the end for the
    // tests that follow.
    const bool wasActive = session.IsActive();
    // Off between two ons: whatever the state before, the session is seen to change both ways, and
    // turning it on again after it was off must work too.
    for (const bool active : {true, false, true})
    {
        EXPECT_TRUE(session.SetActive(active, nullptr)) << active;
        EXPECT_EQ(session.IsActive(), active);
    }
    session.SetActive(wasActive, nullptr);
}
