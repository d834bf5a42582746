// The system movie player: it plays once prepared, pauses and resumes, and
// says once why it finished (the end, a stop, a movie it cannot play); its
// picture is the last frame due at the playback time.
#include "Platform/avfoundation/MediaPlayer.h"
#include "tests/Platform/avfoundation/MediaTestSupport.h"

using namespace avf;

namespace
{
// Drives a movie player on the manual clock and collects what it says when it finishes. A test
// makes a player, prepares it, waits in Loaded for the background loading, then moves time with
// Advance; the waiting takes real milliseconds but no playback time. Each finish notification adds
// one entry to both lists, so their sizes show whether something was said twice. The lists cover
// every player of a test, so one left playing can add to them too.
class MoviePlayer : public media_test::MediaTest
{
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        // The callback captures this, which holds because the base TearDown removes all observers
        // before the fixture is destroyed.
        uikit::NotificationCenter::Default().AddObserver(
            MPMoviePlayerPlaybackDidFinishNotification,
            [this](const uikit::Notification& n)
            {
                auto reason = n.userInfo.find(MPMoviePlayerPlaybackDidFinishReasonUserInfoKey);
                // -1 marks a notification without a reason, which no expected list contains.
                finished.push_back(reason == n.userInfo.end() ? -1 : std::stoi(reason->second));
                senders.push_back(n.object);
            });
    }
    static MPMoviePlayerControllerRef Make(const std::string& path)
    {
        return MPMoviePlayerController::InitWithContentURL(URL::FileURLWithPath(path));
    }
    // True once the item has decided, whether it is ready or failed, so a movie that cannot be
    // played passes here too. The player is null until loading has made it, hence the check before
    // its item is asked; false means PumpUntil ran out of turns.
    static bool Loaded(const MPMoviePlayerControllerRef& player)
    {
        return media_test::PumpUntil(
            [&] { return player->Player() && player->Player()->CurrentItem()->Status() != AVPlayerItemStatusUnknown; });
    }
    // One turn of the loop follows the step, so what fell due runs before the test looks.
    // Advance(0.0) moves no time and just gives what the last turn left queued another turn.
    void Advance(double seconds)
    {
        uikit::RunLoop::Main().AdvanceClock(seconds);
        uikit::RunLoop::Main().RunOnce(false);
    }
    int ShownFrame(const MPMoviePlayerControllerRef& player)
    {
        CVPixelBufferRef picture = player->CurrentVideoFrame();
        return picture ? media_test::FrameNumber(*picture) : -1;
    }

    std::vector<int> finished;
    std::vector<const void*> senders;
};
} // namespace

TEST_F(MoviePlayer, PlaysOncePreparedPausesAndSaysOnceThatItWasStopped)
{
    EXPECT_FALSE(MPMoviePlayerController::InitWithContentURL(URL()));
    MPMoviePlayerControllerRef player = Make(media_test::MoviePath());
    EXPECT_EQ(player->PlaybackState(), MPMoviePlaybackStateStopped);
    EXPECT_EQ(player->CurrentPlaybackTime(), 0.0);
    player->PrepareToPlay();
    ASSERT_TRUE(Loaded(player));
    EXPECT_EQ(player->PlaybackState(), MPMoviePlaybackStatePlaying);
    Advance(1.0);
    EXPECT_NEAR(player->CurrentPlaybackTime(), 1.0, 1e-3);
    // Prepared already: preparing again loads nothing and keeps its place.
    const AVPlayer* playing = player->Player().get();
    player->PrepareToPlay();
    // Expected to time out: 200 turns with a sleep of at least a millisecond each give an
    // asynchronous reload the chance to swap the player. The clock stands still meanwhile, so the
    // time stays at 1.0.
    EXPECT_FALSE(media_test::PumpUntil([&] { return player->Player().get() != playing; }, 200));
    EXPECT_NEAR(player->CurrentPlaybackTime(), 1.0, 1e-3);

    player->Pause();
    EXPECT_EQ(player->PlaybackState(), MPMoviePlaybackStatePaused);
    Advance(1.0);
    EXPECT_NEAR(player->CurrentPlaybackTime(), 1.0, 1e-3);
    player->Pause();
    EXPECT_EQ(player->PlaybackState(), MPMoviePlaybackStatePaused);
    player->Play();
    EXPECT_EQ(player->PlaybackState(), MPMoviePlaybackStatePlaying);
    Advance(0.5);
    EXPECT_NEAR(player->CurrentPlaybackTime(), 1.5, 1e-3);

    player->Stop();
    EXPECT_EQ(player->PlaybackState(), MPMoviePlaybackStateStopped);
    EXPECT_EQ(player->CurrentPlaybackTime(), 0.0) << "a stop goes back to the start";
    EXPECT_EQ(finished, std::vector<int>{2}) << "the user exited";
    EXPECT_EQ(senders, std::vector<const void*>{player.get()});
    // Finished: nothing plays it again, and nothing is said twice.
    player->Stop();
    player->Play();
    player->PrepareToPlay();
    Advance(1.0);
    EXPECT_EQ(player->PlaybackState(), MPMoviePlaybackStateStopped);
    EXPECT_EQ(player->CurrentPlaybackTime(), 0.0);
    EXPECT_EQ(finished.size(), 1u);
}

TEST_F(MoviePlayer, SaysWhyItFinished)
{
    struct Case
    {
        const char* what;
        std::string path;
        int reason;
    } cases[] = {
        // The system's reason numbers: 0 ended, 1 an error.
        {"played to the end", media_test::MoviePath(), 0},
        {"cannot be played", media_test::WriteMediaFile("noise.mp4", std::vector<uint8_t>(700, 0x5c)), 1},
        {"outside the readable folders", "/etc/hostname", 1},
    };
    for (const Case& c : cases)
    {
        finished.clear();
        MPMoviePlayerControllerRef player = Make(c.path);
        player->PrepareToPlay();
        ASSERT_TRUE(Loaded(player)) << c.what;
        // Four seconds reach past the end of the sample movie; the empty step after it picks up a
        // finish that was only queued.
        Advance(4.0);
        Advance(0.0);
        EXPECT_EQ(finished, std::vector<int>{c.reason}) << c.what;
        EXPECT_EQ(player->PlaybackState(), MPMoviePlaybackStateStopped) << c.what;
    }
}

TEST_F(MoviePlayer, PlayPreparesAndAPauseOrStopBeforeTheMovieLoadedHoldsIt)
{
    MPMoviePlayerControllerRef asked = Make(media_test::MoviePath());
    asked->Play(); // prepares the movie first
    ASSERT_TRUE(Loaded(asked));
    EXPECT_EQ(asked->PlaybackState(), MPMoviePlaybackStatePlaying);

    MPMoviePlayerControllerRef held = Make(media_test::MoviePath());
    held->PrepareToPlay();
    held->Pause();
    ASSERT_TRUE(Loaded(held));
    Advance(1.0);
    // Paused before it ever played, the player reports Stopped rather than Paused.
    EXPECT_EQ(held->PlaybackState(), MPMoviePlaybackStateStopped);
    EXPECT_EQ(held->CurrentPlaybackTime(), 0.0);
    // A player that never played finishes without a word when stopped.
    held->Stop();
    EXPECT_TRUE(finished.empty());
    held->Play();
    EXPECT_EQ(held->PlaybackState(), MPMoviePlaybackStatePlaying);

    // A stop before the movie loaded holds it too, silently.
    MPMoviePlayerControllerRef stopped = Make(media_test::MoviePath());
    stopped->PrepareToPlay();
    stopped->Stop();
    ASSERT_TRUE(Loaded(stopped));
    Advance(1.0);
    EXPECT_EQ(stopped->PlaybackState(), MPMoviePlaybackStateStopped);
    EXPECT_EQ(stopped->CurrentPlaybackTime(), 0.0);
    // The first player, asked, is still playing here. The clock moves 2 s in this test, which
    // stays short of the movie's end; a longer step would let it finish and put its reason 0 into
    // the list.
    EXPECT_TRUE(finished.empty());

    // Asked to play again while its item is still deciding: it plays once
    // the item is ready.
    MPMoviePlayerControllerRef resumed = Make(media_test::MoviePath());
    resumed->PrepareToPlay();
    resumed->Pause();
    ASSERT_TRUE(media_test::PumpUntil([&] { return resumed->Player() != nullptr; }));
    // PumpUntil returns in the very turn that made the player, without another sleep or turn,
    // which is what lets the item still be undecided here.
    ASSERT_EQ(resumed->Player()->CurrentItem()->Status(), AVPlayerItemStatusUnknown);
    resumed->Play();
    ASSERT_TRUE(Loaded(resumed));
    EXPECT_EQ(resumed->PlaybackState(), MPMoviePlaybackStatePlaying);
}

TEST_F(MoviePlayer, ThePictureIsTheLastFrameDueAtThePlaybackTime)
{
    MPMoviePlayerControllerRef player = Make(media_test::MoviePath());
    EXPECT_EQ(ShownFrame(player), -1) << "nothing before the movie loads";
    player->PrepareToPlay();
    ASSERT_TRUE(Loaded(player));
    EXPECT_EQ(ShownFrame(player), 0);
    // Steps add up, and the frame is the time times 30, rounded down: 0.02 s gives 0.6, so frame
    // 0; 0.53 s gives 15.9, so 15; 1.53 s gives 45.9, so 45.
    struct Step
    {
        double advance;
        int frame;
    } steps[] = {
        {0.02, 0},  // frame 1 is due at 1/30 s
        {0.48, 15}, // 0.5 s: frame 15 is due exactly then
        {0.0, 15},  {0.03, 15}, {1.0, 45},
    };
    for (const Step& s : steps)
    {
        Advance(s.advance);
        EXPECT_EQ(ShownFrame(player), s.frame) << player->CurrentPlaybackTime();
        EXPECT_EQ(ShownFrame(player), ShownFrame(player)) << "the same picture until time moves";
    }
    // Paused, the picture stays; the last frame stays after the end.
    player->Pause();
    Advance(1.0);
    EXPECT_NEAR(ShownFrame(player), 45, 1);
    player->Play();
    Advance(5.0);
    Advance(0.0);
    EXPECT_NEAR(ShownFrame(player), databuild::kSampleMovieFrames - 1, 1);
}

TEST_F(MoviePlayer, AMovieOfSoundOnlyPlaysToItsEndWithoutAPicture)
{
    const std::vector<uint8_t> bytes = media_test::MovieOfSoundOnly();
    // Empty means the stream description was not found as expected; an empty file would then fail
    // for another reason than the one tested.
    ASSERT_FALSE(bytes.empty());
    MPMoviePlayerControllerRef player = Make(media_test::WriteMediaFile("sound-only-movie.mp4", bytes));
    player->PrepareToPlay();
    ASSERT_TRUE(Loaded(player));
    EXPECT_EQ(player->PlaybackState(), MPMoviePlaybackStatePlaying);
    for (double advance : {0.0, 0.5, 1.0})
    {
        Advance(advance);
        EXPECT_EQ(player->CurrentVideoFrame(), nullptr) << player->CurrentPlaybackTime();
    }
    // 1.5 s have passed; 3.0 more go past the end, where the sound alone must bring the finish.
    Advance(3.0);
    Advance(0.0);
    EXPECT_EQ(finished, std::vector<int>{MPMovieFinishReasonPlaybackEnded});
}
