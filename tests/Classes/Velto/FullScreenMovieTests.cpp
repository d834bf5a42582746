// The full-screen movie over the game: the engine pauses once when a movie
// is asked for and resumes once when it ends (at its end, on a touch, when
// the engine asks, or when it cannot play); the holder keeps touches from
// the game and follows the root view's layout.
#include "Classes/Velto/FullScreenVideoPlayer.h"
#include "Platform/uikit/InputInjection.h"
#include "Platform/uikit/InputTouch.h"
#include "Runtime/ios/PlatformPaths.h"
#include "Runtime/ios/PlayerEntryPoints.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/PlayerStartup.h"
#include "Runtime/ios/ShellFunctions.h"
#include "tests/Platform/avfoundation/MediaTestSupport.h"
#include "tests/Classes/Velto/TestShellEngine.h"
#include "tests/camera/CameraGLESSupport.h"

#include <gtest/gtest.h>

namespace
{
int g_GameTouches = 0;
// Counts deliveries, not fingers: a tap adds 2, one for the touch going down and one for its lift.
void GameTouches(const InputTouch* const*, size_t, const InputTouch* const*, size_t)
{
    ++g_GameTouches;
}

// The fixture gives the movie a root view of its own, an engine that logs pauses and resumes, and
// a handler that counts the touches reaching the game. The current movie, the root view and the
// injection handlers are all shared by the process, so TearDown ends the movie first and then puts
// the rest back.
class FullScreenMovie : public media_test::MediaTest
{
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        root = std::make_unique<uikit::UIView>(uikit::CGRectMake(0, 0, 320, 480));
        SetMovieRootViewForTests(root.get());
        g_GameTouches = 0;
        // Saved before the counting handler goes in, so that TearDown can put back what was there.
        m_Previous = GetInputInjectionHandlers();
        InputInjectionHandlers handlers;
        handlers.deliverTouches = &GameTouches;
        SetInputInjectionHandlers(handlers);
    }
    void TearDown() override
    {
        // Ends touches that a test left down while the counting handler is still the one in place.
        CancelInjectedTouches(0.0);
        // The movie's holder is a subview of the root view, so the movie has to end before the
        // root view is given up and destroyed.
        ShellFinishMoviePlayback();
        PlayFullScreenMovie(avf::URL(), avf::UIColor(), 0, 0, false, engine)->finish();
        SetInputInjectionHandlers(m_Previous);
        SetMovieRootViewForTests(nullptr);
        root.reset();
        MediaTest::TearDown();
    }
    // The style 2 and the scaling 1 are read back from the player in the first test. The returned
    // context is what tests compare with the current one to see whether their movie is still on.
    MPVideoContext* Play(const avf::URL& url, bool cancelOnTouch)
    {
        return PlayFullScreenMovie(url, avf::UIColor{0, 0, 0, 1}, 2, 1, cancelOnTouch, engine);
    }
    // Until the movie player is shown and playing (or the movie ended).
    bool WaitUntilPlaying(MPVideoContext* context)
    {
        // Also true when the movie has ended or been replaced, so success alone does not prove
        // that it plays. The player is tested for null first because it is made only on a later
        // turn.
        return media_test::PumpUntil([&] {
            return GetCurrentMovieContext() != context ||
                   (context->moviePlayer() &&
                    context->moviePlayer()->PlaybackState() == avf::MPMoviePlaybackStatePlaying);
        });
    }
    void Advance(double seconds)
    {
        uikit::RunLoop::Main().AdvanceClock(seconds);
        uikit::RunLoop::Main().RunOnce(false);
    }
    void Tap()
    {
        InjectTouch(1, 0, 100, 100, 0.0);
        InjectTouch(1, 3, 100, 100, 0.1);
    }

    media_test::PauseLogEngine engine;
    std::unique_ptr<uikit::UIView> root;
    const avf::URL movie = avf::URL::FileURLWithPath(media_test::MoviePath());

private:
    InputInjectionHandlers m_Previous;
};

const std::vector<std::string> kOnce = {"pause", "resume"};
} // namespace

TEST_F(FullScreenMovie, PausesTheEngineUntilTheMovieEndsAndShowsItOverTheRootView)
{
    MPVideoContext* context = Play(movie, false);
    // The pause comes within the call itself, before there is a player, so the game does not run
    // on while the movie is being prepared.
    EXPECT_EQ(engine.calls, std::vector<std::string>{"pause"});
    // Started on the next turn, not at once.
    EXPECT_FALSE(context->moviePlayer());
    ASSERT_TRUE(WaitUntilPlaying(context));
    ASSERT_TRUE(context->movieHolderView());
    EXPECT_EQ(context->movieHolderView()->GetSuperview(), root.get());
    EXPECT_EQ(context->movieHolderView()->movieView(), context->moviePlayer()->View());
    EXPECT_EQ(context->moviePlayer()->ControlStyle(), 2);
    EXPECT_EQ(context->moviePlayer()->ScalingMode(), 1);
    EXPECT_EQ(context->moviePlayer()->BackgroundColor().alpha, 1.0);

    Advance(2.0);
    EXPECT_EQ(GetCurrentMovieContext(), context);
    EXPECT_EQ(engine.calls, std::vector<std::string>{"pause"});
    // 2.0 + 1.5 = 3.5 seconds go past the end of the clip, which was still playing at 2.0. The
    // turn without time after it runs what the end has left queued.
    Advance(1.5);
    Advance(0.0);
    EXPECT_EQ(GetCurrentMovieContext(), nullptr);
    EXPECT_EQ(engine.calls, kOnce);
    EXPECT_TRUE(root->GetSubviews().empty());
    // The context can still be asked after its movie has ended; it has only let go of the player.
    EXPECT_FALSE(context->moviePlayer());
    context->finish(); // again: nothing more
    EXPECT_EQ(engine.calls, kOnce);
}

TEST_F(FullScreenMovie, ATouchEndsTheMovieOnlyWithTheCancelFlagAndNeverReachesTheGame)
{
    for (bool cancel : {false, true})
    {
        engine.calls.clear();
        MPVideoContext* context = Play(movie, cancel);
        ASSERT_TRUE(WaitUntilPlaying(context));
        Tap();
        EXPECT_EQ(g_GameTouches, 0) << cancel;
        EXPECT_EQ(GetCurrentMovieContext() == nullptr, cancel);
        EXPECT_EQ(engine.calls, cancel ? kOnce : std::vector<std::string>{"pause"});
        // Ends the movie in the pass without the flag. In the other pass it is already over, and
        // the call must not add a second resume.
        ShellFinishMoviePlayback();
        EXPECT_EQ(engine.calls, kOnce);
    }
    // With the movie gone the game has its touches again.
    Tap();
    EXPECT_EQ(g_GameTouches, 2);
}

TEST_F(FullScreenMovie, AMovieThatCannotPlayStillResumesTheEngineOnce)
{
    // The movies fail for different reasons, but each has already paused the engine. A failure
    // that skipped the usual ending would leave the game paused for good.
    struct Case
    {
        const char* name;
        avf::URL url;
    } cases[] = {
        {"no player", avf::URL()},
        {"damaged file", avf::URL::FileURLWithPath(media_test::WriteMediaFile("damaged.mp4", {1, 2, 3, 4}))},
        {"outside the folders", avf::URL::WithString("file:///etc/hostname")},
        {"network without loader", avf::URL::WithString("https://example.com/m.mp4")},
    };
    for (const Case& c : cases)
    {
        engine.calls.clear();
        MPVideoContext* context = Play(c.url, false);
        // The result has to be waited for, because a movie is started on a later turn and its
        // failure shows only then.
        ASSERT_TRUE(media_test::PumpUntil([&] { return GetCurrentMovieContext() != context; })) << c.name;
        EXPECT_EQ(engine.calls, kOnce) << c.name;
        EXPECT_TRUE(root->GetSubviews().empty()) << c.name;
    }
}

TEST_F(FullScreenMovie, EndingResumesOnlyWhatTheMoviePausedAndANewMovieEndsTheOldOne)
{
    MPVideoContext* first = Play(movie, false);
    ASSERT_TRUE(WaitUntilPlaying(first));
    // This call logs the resume itself. Ending the movie then finds the engine running and adds
    // nothing; a resume without that check would show up as a third entry.
    engine.SetPause(false); // something else resumed meanwhile
    ShellFinishMoviePlayback();
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"pause", "resume"}));

    engine.calls.clear();
    MPVideoContext* second = Play(movie, false);
    ASSERT_TRUE(WaitUntilPlaying(second));
    Play(movie, false); // the second ends before the third pauses
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"pause", "resume", "pause"}));
}

// A new movie asked for before the old one started ends the old one: only
// the new one starts, shows and holds the engine's pause.
TEST_F(FullScreenMovie, AMovieReplacedBeforeItStartedNeverStarts)
{
    Play(movie, false);
    // Both requests fall within one turn, so the first movie's start is still pending when the
    // second replaces it.
    MPVideoContext* second = Play(movie, false);
    ASSERT_TRUE(WaitUntilPlaying(second));
    // The wait also succeeds when the context is no longer current, so this check is what shows
    // that the second movie itself is playing.
    ASSERT_EQ(GetCurrentMovieContext(), second);
    EXPECT_TRUE(second->movieHolderView());
    EXPECT_EQ(root->GetSubviews().size(), 1u) << "the new movie's view alone";
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"pause", "resume", "pause"}));
}

TEST_F(FullScreenMovie, FollowsTheRootViewsLayoutAndPlaysAgainAfterARouteChange)
{
    MPVideoContext* context = Play(movie, false);
    ASSERT_TRUE(WaitUntilPlaying(context));
    root->SetBounds(uikit::CGRectMake(0, 0, 480, 320));
    // The new bounds are followed by an explicit layout call, on which the holder takes the width
    // of 480 and passes the height of 320 on to the movie view.
    context->movieHolderView()->onVeltoUpdateViewLayout();
    EXPECT_EQ(context->movieHolderView()->GetFrame().size.width, 480);
    EXPECT_EQ(context->movieHolderView()->movieView()->GetFrame().size.height, 320);

    // Paused by hand, as the system does when headphones are unplugged. The route change must then
    // set the movie playing again.
    context->moviePlayer()->Pause();
    uikit::NotificationCenter::Default().Post(avf::AVAudioSessionRouteChangeNotification, nullptr);
    EXPECT_EQ(context->moviePlayer()->PlaybackState(), avf::MPMoviePlaybackStatePlaying);
}

TEST_F(FullScreenMovie, TheEnginesPauseHoldsWhileTheMoviePlays)
{
    // The player's pause needs its build settings.
    camera_test::EnsureCameraWorld();
    // Made only when there are none, so settings that are already in place are kept.
    if (GetBuildSettingsPtr() == nullptr)
        SetManagerSlot(kBuildSettingsSlot, NewObject<BuildSettings>());
    ASSERT_FALSE(EngineIsPaused());
    MPVideoContext* context = PlayFullScreenMovie(movie, avf::UIColor(), 0, 0, false);
    EXPECT_TRUE(EngineIsPaused());
    EXPECT_EQ(GetPlayerPause(), kPlayerPausedForQuit); // the repaint runs no player loop
    ASSERT_TRUE(WaitUntilPlaying(context));
    EngineFinishMoviePlayback();
    EXPECT_FALSE(EngineIsPaused());
    EXPECT_EQ(GetCurrentMovieContext(), nullptr);
}

TEST_F(FullScreenMovie, OnlyALiftedFingerEndsTheMovie)
{
    MPVideoContext* context = Play(movie, true);
    ASSERT_TRUE(WaitUntilPlaying(context));
    // Down, moved, held still and cancelled: the movie plays on.
    InjectTouch(1, kTouchBegan, 100, 100, 0.0);
    InjectTouch(1, kTouchMoved, 120, 100, 0.1);
    InjectTouch(1, kTouchStationary, 120, 100, 0.2);
    InjectTouch(1, kTouchCanceled, 120, 100, 0.3);
    // The first finger ended by being cancelled, so a second one with its own id goes down. It is
    // the lift of this finger that ends the movie.
    InjectTouch(2, kTouchBegan, 10, 10, 0.4);
    EXPECT_EQ(GetCurrentMovieContext(), context);
    EXPECT_EQ(engine.calls, std::vector<std::string>{"pause"});
    InjectTouch(2, kTouchEnded, 10, 10, 0.5);
    EXPECT_EQ(GetCurrentMovieContext(), nullptr);
    EXPECT_EQ(engine.calls, kOnce);
    // Even the lift that ended the movie is kept from the game.
    EXPECT_EQ(g_GameTouches, 0);
}

TEST_F(FullScreenMovie, MoviesAreReadFromTheDataAndDocumentsFoldersOnly)
{
    namespace fs = std::filesystem;
    const fs::path base = media_test::Folder() / "shell";
    const fs::path bundle = base / "bundle", documents = base / "documents", elsewhere = base / "elsewhere";
    // The same playable file goes into all four folders, so the answers below can differ only by
    // path.
    for (const fs::path& folder : {bundle / "Data", documents, elsewhere, base / "override"})
    {
        fs::create_directories(folder);
        fs::copy_file(media_test::MoviePath(), folder / "m.mp4", fs::copy_options::overwrite_existing);
    }
    const std::string previousData = GetDataFolderOverride();
    SetShellDocumentsPath(documents.c_str());
    SetDataFolderOverride("");
    ConfigureReadableMediaFolders(bundle.c_str());
    EXPECT_TRUE(avf::IsReadableMediaPath((bundle / "Data" / "m.mp4").string()));
    EXPECT_TRUE(avf::IsReadableMediaPath((documents / "m.mp4").string()));
    EXPECT_FALSE(avf::IsReadableMediaPath((elsewhere / "m.mp4").string()));
    EXPECT_FALSE(avf::IsReadableMediaPath((base / "override" / "m.mp4").string()));
    // A Data folder given on the command line takes the bundle's place.
    SetDataFolderOverride((base / "override").string());
    // Configured again after the override has changed. The new set replaces the old one, as the
    // bundle's Data folder is no longer readable afterwards.
    ConfigureReadableMediaFolders(bundle.c_str());
    EXPECT_TRUE(avf::IsReadableMediaPath((base / "override" / "m.mp4").string()));
    EXPECT_FALSE(avf::IsReadableMediaPath((bundle / "Data" / "m.mp4").string()));
    EXPECT_TRUE(avf::IsReadableMediaPath((documents / "m.mp4").string()));
    // The override, the shell's paths and the loader are shared by the process. The case above for
    // a network movie without a loader counts on none being set.
    SetDataFolderOverride(previousData);
    ResetShellPaths();
    avf::SetNetworkMediaLoader(nullptr);
    fs::remove_all(base);
}

TEST_F(FullScreenMovie, AMovieFinishedBeforeItStartedNeverShows)
{
    MPVideoContext* context = Play(movie, false);
    ShellFinishMoviePlayback(); // before the next turn starts it
    EXPECT_EQ(engine.calls, kOnce);
    // Twenty turns over one second give the queued start every chance to run; it has to find its
    // movie already ended and do nothing.
    for (int i = 0; i < 20; ++i)
        Advance(0.05);
    EXPECT_FALSE(context->moviePlayer());
    EXPECT_FALSE(context->movieHolderView());
    EXPECT_TRUE(root->GetSubviews().empty());
    EXPECT_EQ(engine.calls, kOnce);
    Tap();
    EXPECT_EQ(g_GameTouches, 2) << "the game has its touches, down and up";
}
