// The video player on the sample movie: readiness and the end reach the
// delegate, errors the console, and on the real GLES driver the texture
// path turns the frame for the player's time into a texture a scene draws.
#include "Classes/Velto/CMVideoSampling.h"
#include "Classes/Velto/VideoFrameTextures.h"
#include "Classes/Velto/VideoPlayer.h"
#include "Classes/MetalSurface.h"
#include "Classes/VeltoAppController.h"
#include "Classes/VideoTextureCache.h"
#include "Platform/eagl/EAGL.h"
#include "Runtime/ios/ShellFunctions.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/Graphics.h"
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/GfxDeviceServices.h"
#include "Runtime/textures/Sprite.h"
#include "Runtime/textures/ImageDecoders.h"
#include "Runtime/textures/Texture2D.h"
#include "tests/Platform/avfoundation/MediaTestSupport.h"
#include "tests/camera/CameraGLESSupport.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <thread>

using camera_test::GLESTarget;
using camera_test::SceneObjects;

namespace
{
// Counts rather than flags, so a test can tell a callback that came once from one that came twice.
struct RecordingDelegate : VideoPlayerDelegate
{
    int ready = 0;
    int finished = 0;
    void onPlayerReady() override { ++ready; }
    void onPlayerDidFinishPlayingVideo() override { ++finished; }
};

// One player with a recording delegate. Time is moved by hand through Advance, so a test decides
// exactly which moment of the movie the player is at.
class VideoPlayerTest : public media_test::MediaTest
{
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        // The route-change flag is static, shared by all players. Left set by an earlier test, it
        // would make the next texture fetch restart a player that a test had paused.
        VideoPlayer::ResetAudioRouteChangedForTests();
        player.delegate = &delegate;
    }
    void TearDown() override
    {
        player.unloadPlayer();
        MediaTest::TearDown();
    }
    bool LoadAndWait(const avf::URL& url)
    {
        // False means either that the address was refused at once or that the movie was not ready
        // within the bound. Tests that care which of the two happened call loadVideo themselves.
        if (!player.loadVideo(url))
            return false;
        return media_test::PumpUntil([&] { return player.readyToPlay(); }, 500);
    }
    void Advance(double seconds)
    {
        // The clock moves first, then one turn of the run loop lets what has come due run.
        // Advance(0.0) is therefore just one more turn.
        uikit::RunLoop::Main().AdvanceClock(seconds);
        uikit::RunLoop::Main().RunOnce(false);
    }

    // Declared before the player, so that it is destroyed after it and the player's pointer to it
    // stays good.
    RecordingDelegate delegate;
    VideoPlayer player;
};
} // namespace

TEST_F(VideoPlayerTest, BecomesReadyOnceWithTheMoviesSizeAndDurationAndFinishesAtItsEnd)
{
    ASSERT_TRUE(LoadAndWait(avf::URL::FileURLWithPath(media_test::MoviePath())));
    EXPECT_EQ(delegate.ready, 1);
    EXPECT_EQ(player.videoSize().width, databuild::kSampleMovieWidth);
    EXPECT_EQ(player.videoSize().height, databuild::kSampleMovieHeight);
    EXPECT_NEAR(player.durationSeconds(), 3.0f, 0.05f);
    // Getting ready does not start the movie; playToView below does.
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(player.player()->AllowsExternalPlayback()) << "the movie plays on this screen only";
    EXPECT_TRUE(player.setAudioVolume(0.25f));
    const avf::AVAudioMix& mix = player.player()->CurrentItem()->AudioMix();
    ASSERT_EQ(mix.inputParameters.size(), 1u); // the one audio track
    EXPECT_EQ(mix.inputParameters[0].volume, 0.25f);
    VideoPlayerView view;
    ASSERT_TRUE(player.playToView(&view));
    EXPECT_EQ(view.player(), player.player());
    EXPECT_TRUE(player.isPlaying());
    player.pause();
    EXPECT_FALSE(player.isPlaying());
    player.resume();
    // The movie is about 3 s long: at 2 s the end must not have been heard, and the next 2 s carry
    // the clock past it.
    Advance(2.0);
    EXPECT_EQ(delegate.finished, 0);
    Advance(2.0);
    // A turn without moving the clock, for an end notice that is still waiting to be delivered.
    // The count must then be exactly one.
    Advance(0.0);
    EXPECT_EQ(delegate.finished, 1);
    player.unloadPlayer();
    // Unloading also clears what was learned from the movie: its duration and size go back to
    // zero.
    EXPECT_FALSE(player.readyToPlay());
    EXPECT_EQ(player.durationSeconds(), 0.0f);
    EXPECT_EQ(player.videoSize().width, 0.0);
}

TEST_F(VideoPlayerTest, NotReadyRefusesToPlayAndSetsNoVolume)
{
    // Nothing has been loaded, so each call must answer with its "nothing" value: false, handle 0
    // or 0 seconds.
    EXPECT_FALSE(player.playToTexture());
    EXPECT_FALSE(player.setAudioVolume(1.0f));
    EXPECT_EQ(player.curFrameTexture(), 0);
    EXPECT_EQ(player.durationSeconds(), 0.0f);
    // Text that is no URL is refused at once. A proper URL to a bad file is accepted and fails
    // later, as the next test shows.
    EXPECT_FALSE(player.loadVideo(avf::URL::WithString("not a url")));
}

TEST_F(VideoPlayerTest, ReportsWhyAMovieCannotBePrepared)
{
    // For the second movie only the prefix is expected, so its reason may be worded in any way;
    // the line count below still holds it to one report.
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* expected;
    } cases[] = {
        {"garbage.mp4", std::vector<uint8_t>(300, 0x41), "[prepareAsset]Error: The operation could not be completed\n"},
        {"head.mp4", std::vector<uint8_t>(), "[prepareAsset]Error: "},
    };
    const std::vector<uint8_t> movie = media_test::MovieBytes();
    // The first 200 bytes of the real movie: it begins as a movie does and then breaks off.
    cases[1].bytes.assign(movie.begin(), movie.begin() + 200);
    for (const Case& c : cases)
    {
        const std::string path = media_test::WriteMediaFile(c.name, c.bytes);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(player.loadVideo(avf::URL::FileURLWithPath(path)));
        // Waits for the preparation to end, not for readiness, which never comes for these files.
        EXPECT_TRUE(media_test::PumpUntil([this] { return !player.preparing(); })) << c.name;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.name << ": " << out;
        // The first failed key stops the preparation: one report, two lines.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << c.name << ": " << out;
        EXPECT_FALSE(player.readyToPlay()) << c.name;
        EXPECT_EQ(delegate.ready, 0) << c.name;
    }
    // A file outside the readable folders fails the same way, with the reason.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(player.loadVideo(avf::URL::WithString("file:///etc/hostname")));
    EXPECT_TRUE(media_test::PumpUntil([this] { return !player.preparing(); }));
    const std::string outside = testing::internal::GetCapturedStdout();
    // Compared whole rather than searched, so an extra or repeated report would fail too.
    EXPECT_EQ(outside, "[prepareAsset]Error: The operation could not be completed\n"
                       "The file is not in a folder media may be read from.\n");
}

TEST_F(VideoPlayerTest, ANetworkMovieIsNotPlayedToATexture)
{
    // Decided from the URL alone: nothing is loaded yet, and no request is made.
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture(avf::URL::WithString("http://example.com/movie.mp4")));
    EXPECT_TRUE(VideoPlayer::CanPlayToTexture(avf::URL::FileURLWithPath(media_test::MoviePath())));
    // The network loader gives the sample's bytes: the item gets ready, but
    // the texture path refuses.
    const std::vector<uint8_t> bytes = media_test::MovieBytes();
    // The bytes are captured by value, so the loader has its own copy whenever it is called.
    avf::SetNetworkMediaLoader([bytes](const std::string&, std::vector<uint8_t>& out, std::string&) {
        out = bytes;
        return true;
    });
    ASSERT_TRUE(LoadAndWait(avf::URL::WithString("http://example.com/movie.mp4")));
    // The item has its data by now, so the loader can go before the checks that might end the
    // test.
    avf::SetNetworkMediaLoader(nullptr);
    testing::internal::CaptureStdout();
    // The call still succeeds: that there is no picture shows only in the console's line and in
    // the handle of 0 below.
    EXPECT_TRUE(player.playToTexture());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[prepareReader]Error: non-file url. no video to texture.\n");
    Advance(0.5);
    EXPECT_EQ(player.curFrameTexture(), 0);
}

TEST_F(VideoPlayerTest, AnAudioRouteChangeRestartsAStoppedPlayerAtTheNextFetch)
{
    ASSERT_TRUE(LoadAndWait(avf::URL::FileURLWithPath(media_test::MoviePath())));
    ASSERT_TRUE(player.playToTexture());
    player.pause();
    // A fetch alone must leave a paused player paused; otherwise the restart below would prove
    // nothing about the route change.
    player.curFrameTexture();
    EXPECT_FALSE(player.isPlaying());
    // The notice only sets the shared flag. It is the next fetch that sees the flag and starts the
    // player again.
    uikit::NotificationCenter::Default().Post(avf::AVAudioSessionRouteChangeNotification, nullptr);
    EXPECT_TRUE(VideoPlayer::AudioRouteWasChanged());
    player.curFrameTexture();
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(player.player()->Rate(), 1.0f) << "at its normal rate";
}

TEST_F(VideoPlayerTest, LoadingASecondMovieMakesItsItemCurrent)
{
    ASSERT_TRUE(LoadAndWait(avf::URL::FileURLWithPath(media_test::MoviePath())));
    // Both are kept from before the second load, to compare by identity: the player must stay the
    // same and its item must change.
    const avf::AVPlayerRef first = player.player();
    const avf::AVPlayerItemRef firstItem = first->CurrentItem();
    const std::string copy = media_test::WriteMediaFile("second.mp4", media_test::MovieBytes());
    ASSERT_TRUE(player.loadVideo(avf::URL::FileURLWithPath(copy)));
    // readyToPlay would be no use here, since the first movie already made it true; the swap of
    // the item is what shows that the second movie has arrived.
    ASSERT_TRUE(media_test::PumpUntil([&] { return first->CurrentItem() != firstItem; }, 500));
    EXPECT_EQ(player.player(), first); // the same player
    EXPECT_EQ(first->CurrentItem()->Asset()->GetURL().Path(), copy);
    // The asset was ready already: the new current item makes the player
    // ready at once, and the new item's ready status once more.
    EXPECT_EQ(delegate.ready, 2);
    const avf::AVPlayerItemRef second = first->CurrentItem();
    // The status is still open right after the swap. Waiting for it separates the second readiness
    // call from the third.
    ASSERT_TRUE(media_test::PumpUntil([&] { return second->Status() != avf::AVPlayerItemStatusUnknown; }, 500));
    EXPECT_EQ(delegate.ready, 3);
    // The item it replaced is no longer listened to: its end is not the player's.
    uikit::NotificationCenter::Default().Post(avf::AVPlayerItemDidPlayToEndTimeNotification, firstItem.get());
    EXPECT_EQ(delegate.finished, 0);
    // The end is posted by hand, so neither movie has to be played through to see whose end is
    // heard.
    uikit::NotificationCenter::Default().Post(avf::AVPlayerItemDidPlayToEndTimeNotification, second.get());
    EXPECT_EQ(delegate.finished, 1);
}

// ---- the texture path on the real driver ------------------------------------------------
namespace
{
// 96 x 72 has the 4:3 shape of the 320 x 240 movie, so a sprite that fills the view's height fills
// its width too.
constexpr int kWidth = 96, kHeight = 72;

// Adds a GLES target and a small scene to the player. A test gets a native texture from the
// player, puts it on a sprite and reads the colours back from the rendered frame.
class VideoTextureTest : public VideoPlayerTest
{
protected:
    void SetUp() override
    {
        VideoPlayerTest::SetUp();
        camera_test::EnsureCameraWorld();
        std::string why;
        target = GLESTarget::Create(kWidth, kHeight, &why);
        // Skipping returns from here, yet TearDown still runs. The target is then null, and
        // resetting it does nothing.
        if (target == nullptr)
            GTEST_SKIP() << why;
        // A camera or renderer left by another test would be drawn into this one's frame.
        GetCameraManager().Clear();
        GetRendererScene().Clear();
    }
    void TearDown() override
    {
        // The scene's objects go first, then the player with its textures, and the target last, so
        // nothing that was drawn with outlives it. The base class unloads the player a second
        // time, which must therefore do no harm.
        scene.reset();
        GetCameraManager().Clear();
        GetRendererScene().Clear();
        player.unloadPlayer();
        target.reset();
        VideoPlayerTest::TearDown();
    }
    std::vector<uint8_t> RenderFrame()
    {
        // Takes renderers made since the last frame into the scene, so that a sprite made just
        // before shows in this very frame.
        Renderer::ProcessPendingSceneRegistrations(true);
        GetGfxDevice().BeginFrame();
        GetCameraManager().RenderCameras();
        return target->Present();
    }
    // The grey level the scene shows of the movie's band.
    int BandOnScreen(const std::vector<uint8_t>& frame)
    {
        // Row 36 + 30 = 66 of 72, counted from the bottom, lies near the picture's top, where the
        // band is. The band is grey, so one channel is enough.
        return target->At(frame, kWidth / 2, kHeight / 2 + 30).g;
    }
    // A sprite over the whole movie frame, filling the view. The pixel
    // buffer's first row is the picture's top, so the quad is turned over.
    void MakeVideoSprite(Texture2D* video)
    {
        Shader* shader = scene->LoadBuiltinShader("Sprites-Default.shader");
        ASSERT_NE(shader, nullptr);
        // The clear colour has no green, so a sprite that failed to draw reads as level 0 in
        // BandOnScreen and not as some later frame.
        Camera& camera = scene->MakeCamera(Vector3f(0, 0, -10), kClearSolidColor, ColorRGBA(0.2f, 0.0f, 0.3f, 1.0f));
        camera.SetOrthographic(true);
        // Half the view's height in units. At h / 2 pixels per unit, the picture's h rows are 2
        // units high, which is the whole view.
        camera.SetOrthographicSize(1.0f);
        Sprite* sprite = NewObject<Sprite>();
        sprite->Reset();
        const float w = float(databuild::kSampleMovieWidth), h = float(databuild::kSampleMovieHeight);
        sprite->Initialize(video, Rectf(0, 0, w, h), Vector2f(0.5f, 0.5f), h / 2.0f, 0, kSpriteMeshFullRect,
                           Vector4f(0, 0, 0, 0));
        scene->assets.push_back(sprite);
        Velto::GameObject& go = CreateGameObject("Video", "Transform", "SpriteRenderer", nullptr);
        scene->gameObjects.push_back(&go);
        // The pivot is the sprite's centre, so a scale of -1 turns it over in place without moving
        // it out of view.
        go.GetTransformPtr()->SetLocalScale(Vector3f(1, -1, 1));
        SpriteRenderer& renderer = *static_cast<SpriteRenderer*>(go.FindComponentExact(kClassSpriteRenderer));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(scene->MakeMaterial(shader, ColorRGBA(1, 1, 1, 1))->GetInstanceID(), 0);
        renderer.SetSprite(sprite->GetInstanceID());
    }
    // The engine's texture record takes the frame's native texture (the
    // upload may have made a new one).
    static void ShowFrame(Texture2D* video, intptr_t handle)
    {
        GfxRegisterNativeTexture(video->GetTextureID(), handle, 2);
    }
    // The frame as seen (images keep their bottom row first).
    void Save(const std::vector<uint8_t>& frame, const char* name)
    {
        std::filesystem::create_directories(VELTO_MEDIA_CAPTURE_OUT);
        // The image takes a writable pointer, hence the cast. The rows are packed: width times 4
        // bytes.
        ImageReference image(kWidth, kHeight, kWidth * 4, kTexFormatRGBA32, const_cast<uint8_t*>(frame.data()));
        WriteImageToPNGFile(image, std::string(VELTO_MEDIA_CAPTURE_OUT) + "/" + name);
    }

    std::unique_ptr<GLESTarget> target;
    // Reset in TearDown and not left to the destructor, which would run only after the base class
    // has torn everything down.
    std::unique_ptr<SceneObjects> scene = std::make_unique<SceneObjects>();
};
} // namespace

TEST_F(VideoTextureTest, TheSceneDrawsTheFrameOfThePlayersTimeAndItAdvancesWithTheClock)
{
    ASSERT_TRUE(LoadAndWait(avf::URL::FileURLWithPath(media_test::MoviePath())));
    ASSERT_TRUE(player.playToTexture());
    Advance(0.5);
    const intptr_t handle = player.curFrameTexture();
    ASSERT_NE(handle, 0);
    // Frames up to the player's time are dropped: the one shown is the first past it.
    const int64_t decodedAtHalf = player.videoOutput()->DecodedFrameCount();
    EXPECT_EQ(decodedAtHalf, 17); // frames 0-16; frame 15 is at 0.5 s exactly
    EXPECT_EQ(player.videoSize().width, databuild::kSampleMovieWidth);

    Texture2D* video = NewObject<Texture2D>();
    video->Reset();
    // The texture object is laid over the handle the player gave, so the scene samples the
    // player's own texture.
    ASSERT_TRUE(video->InitTexture(databuild::kSampleMovieWidth, databuild::kSampleMovieHeight, kTexFormatBGRA32, 0,
                                   1, 1, handle));
    scene->assets.push_back(video);
    MakeVideoSprite(video);

    std::vector<uint8_t> frame = RenderFrame();
    Save(frame, "video-frame-16.png");
    EXPECT_NEAR(databuild::SampleMovieFrameOfLevel(BandOnScreen(frame)), 16, 1);

    // The same player time: the same texture, nothing decoded.
    EXPECT_EQ(player.curFrameTexture(), handle);
    EXPECT_EQ(player.videoOutput()->DecodedFrameCount(), decodedAtHalf);

    // The player is now at 1.5 s, exactly the time of frame 45. That frame is not past the time,
    // so it is dropped and frame 46 is shown.
    Advance(1.0);
    const intptr_t next = player.curFrameTexture();
    ASSERT_NE(next, 0);
    ShowFrame(video, next);
    frame = RenderFrame();
    Save(frame, "video-frame-46.png");
    EXPECT_NEAR(databuild::SampleMovieFrameOfLevel(BandOnScreen(frame)), 46, 1);
    // Each decoded frame was decoded once; only the shown ones were uploaded.
    EXPECT_EQ(player.videoOutput()->DecodedFrameCount(), 47);
    // Frames 16 and 46 were shown; the other 45 were decoded and dropped without reaching a
    // texture.
    EXPECT_EQ(GetVideoFrameUploadCount(player.videoSampling().cvTextureCache), 2u);
}

TEST_F(VideoTextureTest, ABackwardSeekKeepsTheReaderAndANewPlayStartsItAgain)
{
    ASSERT_TRUE(LoadAndWait(avf::URL::FileURLWithPath(media_test::MoviePath())));
    ASSERT_TRUE(player.playToTexture());
    // Frame 60 is at 2.0 s exactly, so it is dropped too and frame 61 is the one shown.
    Advance(2.0);
    ASSERT_NE(player.curFrameTexture(), 0);
    const int64_t decoded = player.videoOutput()->DecodedFrameCount(); // up to frame 61
    // This moves the player's time only. The reader's next frame is 62, at about 2.07 s, which is
    // already past the 0.1 s of the next fetch, so just that one is decoded.
    player.seekTo(0.0f);
    Advance(0.1);
    // The reader is not rewound: the next fetch takes its next frame.
    EXPECT_NE(player.curFrameTexture(), 0);
    EXPECT_EQ(player.videoOutput()->DecodedFrameCount(), decoded + 1);
    // It stays on that frame until the player's time passes it.
    Advance(0.5);
    // At 0.6 s the frame in hand is still ahead of the player, so there is no reason to decode
    // another.
    player.curFrameTexture();
    EXPECT_EQ(player.videoOutput()->DecodedFrameCount(), decoded + 1);

    // A new play starts a new reader from time zero, which decodes up to
    // the player's time (0.7 s): frames 0-21 dropped, frame 22 shown.
    ASSERT_TRUE(player.playToTexture());
    Advance(0.1);
    EXPECT_NE(player.curFrameTexture(), 0);
    // The count belongs to the new reader's output and starts from zero: it does not add to the
    // frames of the reader before.
    EXPECT_EQ(player.videoOutput()->DecodedFrameCount(), 23);
}

TEST_F(VideoTextureTest, ADecoderThatRunsOutOfFramesGivesNoTexture)
{
    ASSERT_TRUE(LoadAndWait(avf::URL::FileURLWithPath(media_test::MoviePath())));
    ASSERT_TRUE(player.playToTexture());
    Advance(1.0);
    ASSERT_NE(player.curFrameTexture(), 0);
    // Past the last frame's time, while the player still runs (its end is
    // the duration): the reader gives no more frames.
    player.player()->SeekToTime(avf::CMTimeMakeWithSeconds(2.99, 600));
    EXPECT_EQ(player.curFrameTexture(), 0);
    // Running out of frames gives up the texture cache as well, not only the current frame.
    EXPECT_EQ(player.videoSampling().cvTextureCache, nullptr);
}

TEST_F(VideoTextureTest, AFrameThroughTheGLESCacheKeepsItsBGRAColours)
{
    // A frame of one colour whose red and blue differ: the sampled texture
    // must show them where they are, not swapped.
    avf::CVPixelBuffer pixels;
    pixels.width = databuild::kSampleMovieWidth;
    pixels.height = databuild::kSampleMovieHeight;
    // Rows without padding, so the buffer can be filled as one run of texels.
    pixels.bytesPerRow = pixels.width * 4;
    pixels.data.resize(size_t(pixels.bytesPerRow) * pixels.height);
    for (size_t i = 0; i < pixels.data.size(); i += 4)
    {
        // The bytes of a texel lie in the order blue, green, red, alpha. 200 against 20 leaves no
        // doubt if the ends are swapped; grey would hide it.
        pixels.data[i] = 200;    // blue
        pixels.data[i + 1] = 90; // green
        pixels.data[i + 2] = 20; // red
        pixels.data[i + 3] = 255;
    }
    ReleaseVideoFrameTextureCache(nullptr); // nothing to release
    VideoFrameTextureCache* cache = CreateVideoFrameTextureCache();
    VideoFrameTexture* frame = CreateVideoFrameTexture(cache, pixels);
    ASSERT_NE(frame, nullptr);
    const intptr_t handle = GetVideoFrameNativeTexture(frame);
    ASSERT_NE(handle, 0);

    Texture2D* video = NewObject<Texture2D>();
    video->Reset();
    ASSERT_TRUE(video->InitTexture(pixels.width, pixels.height, kTexFormatBGRA32, 0, 1, 1, handle));
    scene->assets.push_back(video);
    MakeVideoSprite(video);
    const std::vector<uint8_t> shown = RenderFrame();
    Save(shown, "video-cache-bgra.png");
    const auto centre = target->At(shown, kWidth / 2, kHeight / 2);
    EXPECT_NEAR(centre.r, 20, 2);
    EXPECT_NEAR(centre.g, 90, 2);
    EXPECT_NEAR(centre.b, 200, 2);
    // The frame is released before the cache it came from.
    ReleaseVideoFrameTexture(frame);
    ReleaseVideoFrameTextureCache(cache);
}

// A frame of one BGRA colour; rows longer than the picture (padding) hold
// another colour, which must never be shown.
avf::CVPixelBuffer SolidFrame(int width, int height, int padTexels, uint8_t r, uint8_t g, uint8_t b)
{
    avf::CVPixelBuffer pixels;
    pixels.width = width;
    pixels.height = height;
    // The stride counts the padding too. For a width of 8 with 2 texels of padding it is 40 bytes,
    // and texel 8 of row 1, at 40 + 32 = 72, is padding.
    pixels.bytesPerRow = (width + padTexels) * 4;
    pixels.data.resize(size_t(pixels.bytesPerRow) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width + padTexels; ++x)
        {
            uint8_t* t = &pixels.data[size_t(y) * pixels.bytesPerRow + size_t(x) * 4];
            const bool pad = x >= width;
            // Padding is full red and blue without green, far from the colours the tests use, so a
            // reader that ignores the stride shows it at once.
            t[0] = pad ? 255 : b;
            t[1] = pad ? 0 : g;
            t[2] = pad ? 255 : r;
            t[3] = 255;
        }
    // The pixel format is left as the type sets it; a test that needs another one changes the
    // buffer afterwards.
    return pixels;
}

TEST_F(VideoTextureTest, FramesOfOneSizeGoIntoOneTextureInPlaceAndANewSizeGetsItsOwn)
{
    const int w = databuild::kSampleMovieWidth, h = databuild::kSampleMovieHeight;
    VideoFrameTextureCache* cache = CreateVideoFrameTextureCache();
    Texture2D* video = NewObject<Texture2D>();
    video->Reset();
    scene->assets.push_back(video);
    bool spriteMade = false;
    VideoFrameTexture* previous = nullptr;
    // Uploads one frame, renders the scene with it, and returns the native handle with the colour
    // at the centre of the view.
    auto show = [&](const avf::CVPixelBuffer& pixels) {
        // The frame before is let go only after the next is made, so a new
        // texture could never take its name.
        VideoFrameTexture* frame = CreateVideoFrameTexture(cache, pixels);
        EXPECT_NE(frame, nullptr);
        const intptr_t handle = GetVideoFrameNativeTexture(frame);
        ReleaseVideoFrameTexture(previous);
        previous = frame;
        // The same texture object is pointed at each frame's handle and size, so the sprite made
        // for the first frame goes on showing whichever came last.
        EXPECT_TRUE(video->InitTexture(pixels.width, pixels.height, kTexFormatBGRA32, 0, 1, 1, handle));
        if (!spriteMade)
            MakeVideoSprite(video);
        spriteMade = true;
        const std::vector<uint8_t> shown = RenderFrame();
        return std::make_pair(handle, target->At(shown, kWidth / 2, kHeight / 2));
    };
    struct Case
    {
        int width, height, pad;
        uint8_t r, g, b;
        bool sameTexture; // as the frame before
    };
    // The order matters: each row's sameTexture speaks of the row above it. The first has none,
    // and the last halves both sides to force a new texture.
    const Case cases[] = {
        {w, h, 0, 20, 90, 200, false},
        {w, h, 0, 230, 160, 10, true},   // written in place: the new colour is sampled
        {w, h, 3, 40, 200, 120, true},   // padded rows: only the picture's texels arrive
        {w / 2, h / 2, 0, 120, 30, 60, false},
    };
    intptr_t last = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " pad " << c.pad);
        // The buffer is a temporary that is gone after this call. The frame is rendered inside
        // show, while it still exists.
        const auto [handle, centre] = show(SolidFrame(c.width, c.height, c.pad, c.r, c.g, c.b));
        ASSERT_NE(handle, 0);
        if (c.sameTexture)
        {
            EXPECT_EQ(handle, last);
        }
        // The colour is checked for each row, since an unchanged handle alone would not show that
        // the new texels arrived.
        EXPECT_NEAR(centre.r, c.r, 2);
        EXPECT_NEAR(centre.g, c.g, 2);
        EXPECT_NEAR(centre.b, c.b, 2);
        last = handle;
    }
    // Writing in place counts as an upload too: four frames, four uploads, whether or not a
    // texture was made.
    EXPECT_EQ(GetVideoFrameUploadCount(cache), 4u);
    // The last frame is still held by the lambda's variable and has to go before its cache.
    ReleaseVideoFrameTexture(previous);
    ReleaseVideoFrameTextureCache(cache);
}

// ---- what the player says and holds at its edges ---------------------------------------
namespace
{
// Before any player has heard of a route change.
const bool g_RouteChangedAtStart = VideoPlayer::AudioRouteWasChanged();

// The sample movie with each track's sample entry and object type renamed
// to a codec no decoder knows.
std::vector<uint8_t> MovieOfUnknownCodecs()
{
    // Works on a copy and changes bytes without adding or removing any, so the sizes and offsets
    // stored in the file stay true. An empty result means a tag was not found; callers check for
    // it.
    std::vector<uint8_t> bytes = media_test::MovieBytes();
    for (const char* entry : {"mp4v", "mp4a"})
    {
        // Finds the first place where the four letters stand, so the movie needs one video and one
        // sound entry for both to be renamed.
        const auto at = std::search(bytes.begin(), bytes.end(), entry, entry + 4);
        if (at == bytes.end())
            return {};
        std::copy_n("zzzz", 4, at);
        const uint8_t esds[4] = {'e', 's', 'd', 's'};
        // Searched from the entry onwards, so the description found is the one that follows this
        // track's entry.
        const auto description = std::search(at, bytes.end(), esds, esds + 4);
        // The byte changed below is at index 21 counted from the tag's first letter, so at least
        // 22 bytes must be left.
        if (bytes.end() - description < 22)
            return {};
        description[21] = 0xfe;
    }
    return bytes;
}

// The sample movie with every duration of its headers zeroed: a movie of
// unknown length.
std::vector<uint8_t> MovieWithoutADuration()
{
    // Offsets count from the tag's first letter. In mvhd and mdhd the tag, the version and flags,
    // two times and the time scale take 5 x 4 = 20 bytes before the duration; in tkhd the track's
    // number and a reserved field stand in place of the time scale, which makes 24. The search
    // steps on by one after each hit, or it would find the same tag for ever.
    std::vector<uint8_t> bytes = media_test::MovieBytes();
    // Each header's tag and where its duration is after it (version 0).
    for (const auto& [tag, offset] : {std::pair{"mvhd", 20}, {"mdhd", 20}, {"tkhd", 24}})
        for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), tag, tag + 4)) != bytes.end(); ++at)
            if (bytes.end() - at >= offset + 4)
                std::fill_n(at + offset, 4, 0);
    return bytes;
}
} // namespace

// The value was read while the program's globals were set up, before any test ran. Asking now
// would give whatever the tests before this one left in the flag.
TEST(VideoPlayerRoute, NoRouteChangeIsKnownBeforeOneHappens)
{
    EXPECT_FALSE(g_RouteChangedAtStart);
}

TEST_F(VideoPlayerTest, AMovieWithNothingToDecodeCannotBePlayed)
{
    const std::vector<uint8_t> bytes = MovieOfUnknownCodecs();
    // Without this check a movie whose tags were not found would be written as an empty file, and
    // the test would fail for another reason.
    ASSERT_FALSE(bytes.empty());
    const std::string path = media_test::WriteMediaFile("no-codec.mp4", bytes);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(player.loadVideo(avf::URL::FileURLWithPath(path)));
    EXPECT_TRUE(media_test::PumpUntil([this] { return !player.preparing(); }));
    const std::string out = testing::internal::GetCapturedStdout();
    // The file reads well as a movie, so the report is a single line, without the second line of
    // reason that unreadable files give.
    EXPECT_EQ(out, "[prepareAsset]Error: Item cannot be played\n");
    EXPECT_FALSE(player.readyToPlay());
    // The refusal comes before a player is made, so there is none to hold.
    EXPECT_FALSE(player.player());
}

TEST_F(VideoPlayerTest, AMovieOfUnknownLengthHasADurationOfZeroSeconds)
{
    const std::string path = media_test::WriteMediaFile("no-duration.mp4", MovieWithoutADuration());
    // An unknown length does not keep a movie from getting ready.
    ASSERT_TRUE(LoadAndWait(avf::URL::FileURLWithPath(path)));
    EXPECT_FALSE(player.duration().flags & avf::kCMTimeFlagsValid);
    // An invalid time must come out as plain zero: a NaN would fail this comparison, as it equals
    // nothing.
    EXPECT_EQ(player.durationSeconds(), 0.0f);
    EXPECT_EQ(player.videoSize().width, databuild::kSampleMovieWidth);
}

TEST_F(VideoPlayerTest, AMovieOfSoundOnlyPlaysWithoutASizeAndHasNoPictureForATexture)
{
    const std::vector<uint8_t> bytes = media_test::MovieOfSoundOnly();
    // An empty result would mean that the movie could not be made, which is not what is tested
    // here.
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(LoadAndWait(avf::URL::FileURLWithPath(media_test::WriteMediaFile("sound-only.mp4", bytes))));
    EXPECT_EQ(player.videoSize().width, 0.0);
    EXPECT_EQ(player.videoSize().height, 0.0);
    EXPECT_GT(player.durationSeconds(), 2.9f);
    testing::internal::CaptureStdout();
    // Playing succeeds because the sound can play. Only the reader's video output is turned down,
    // and that is reported on the console.
    EXPECT_TRUE(player.playToTexture());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[prepareReader]Error: canAddOutput returned false\n");
    Advance(0.5);
    EXPECT_EQ(player.curFrameTexture(), 0);
    EXPECT_TRUE(player.isPlaying()) << "the sound plays on";
}

TEST_F(VideoPlayerTest, AReaderThatCannotStartIsReportedAndGivesNoTexture)
{
    const std::string path = media_test::WriteMediaFile("removed.mp4", media_test::MovieBytes());
    ASSERT_TRUE(LoadAndWait(avf::URL::FileURLWithPath(path)));
    // Removed after the movie got ready: the player already has what it needs, while the reader
    // opens the file again and fails.
    std::filesystem::remove(path);
    testing::internal::CaptureStdout();
    // As with a movie of sound only, a reader that fails does not make the call fail.
    EXPECT_TRUE(player.playToTexture());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[prepareReader]Error: The operation could not be completed\nThe file could not be opened.\n");
    Advance(0.5);
    EXPECT_EQ(player.curFrameTexture(), 0);
    EXPECT_TRUE(player.isPlaying()) << "the player plays on without pictures";
}

TEST_F(VideoPlayerTest, SeeksGoToWholeSecondsAndRewindGoesToTheStart)
{
    // Not ready: nothing to pause, resume or seek.
    player.pause();
    player.resume();
    // The calls must do nothing without a player; there is no return value to check, only that
    // nothing starts.
    player.seekTo(1.0f);
    EXPECT_FALSE(player.isPlaying());
    ASSERT_TRUE(LoadAndWait(avf::URL::FileURLWithPath(media_test::MoviePath())));
    VideoPlayerView view;
    ASSERT_TRUE(player.playToView(&view));
    Advance(0.5);
    struct Case
    {
        float seconds;
        // Seeks round to the nearest second. 1.6 to 2 rules out cutting off the fraction, and 1.4
        // to 1 rules out rounding up.
        double expected;
    } cases[] = {{1.6f, 2.0}, {1.4f, 1.0}, {0.2f, 0.0}};
    for (const Case& c : cases)
    {
        // The time is read straight after the seek, without a turn of the run loop, so the clock
        // adds nothing and exact equality holds.
        player.seekTo(c.seconds);
        EXPECT_EQ(avf::CMTimeGetSeconds(player.player()->CurrentTime()), c.expected) << c.seconds;
    }
    player.seekTo(2.0f);
    // Moves the time off the whole second, so the player is plainly in the middle of the movie
    // when it is rewound.
    Advance(0.25);
    player.rewind();
    EXPECT_EQ(avf::CMTimeGetSeconds(player.player()->CurrentTime()), 0.0);
    // Rewinding changes the position only; a playing movie goes on playing.
    EXPECT_TRUE(player.isPlaying());
    player.resume(); // playing already
    EXPECT_EQ(player.player()->Rate(), 1.0f);
    player.pause();
    // A second pause must leave the rate at 0 and not switch playback on again.
    player.pause();
    EXPECT_EQ(player.player()->Rate(), 0.0f);
}

TEST_F(VideoPlayerTest, OnlyItsOwnItemsEndReachesTheDelegate)
{
    ASSERT_TRUE(LoadAndWait(avf::URL::FileURLWithPath(media_test::MoviePath())));
    // Only its address is used, as a sender that is not the player's item.
    int other = 0;
    uikit::NotificationCenter::Default().Post(avf::AVPlayerItemDidPlayToEndTimeNotification, &other);
    EXPECT_EQ(delegate.finished, 0);
    uikit::NotificationCenter::Default().Post(avf::AVPlayerItemDidPlayToEndTimeNotification,
                                              player.player()->CurrentItem().get());
    EXPECT_EQ(delegate.finished, 1);
    // Without a delegate the end is heard by no one.
    player.delegate = nullptr;
    uikit::NotificationCenter::Default().Post(avf::AVPlayerItemDidPlayToEndTimeNotification,
                                              player.player()->CurrentItem().get());
    EXPECT_EQ(delegate.finished, 1);
}

TEST_F(VideoPlayerTest, APlayerGoneBeforeItsMovieLoadedIsLeftAlone)
{
    // A player of its own, so it can be destroyed in the middle of loading while the fixture's
    // delegate lives on to count.
    auto gone = std::make_unique<VideoPlayer>();
    gone->delegate = &delegate;
    ASSERT_TRUE(gone->loadVideo(avf::URL::FileURLWithPath(media_test::MoviePath())));
    // Makes sure the loading is really under way; a player that had already finished would prove
    // nothing.
    EXPECT_TRUE(gone->preparing());
    gone.reset();
    // Up to 50 turns with 2 ms between them give the loading time to finish and its completion a
    // chance to run. A completion that still reached for the destroyed player would show here as a
    // crash or as a ready call.
    for (int i = 0; i < 50; ++i)
    {
        uikit::RunLoop::Main().RunOnce(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(delegate.ready, 0);
}

TEST_F(VideoTextureTest, FramesTheCacheCannotTakeGiveNoTextureAndNoUpload)
{
    VideoFrameTextureCache* cache = CreateVideoFrameTextureCache();
    avf::CVPixelBuffer good = SolidFrame(8, 4, 0, 10, 20, 30);
    // These copies keep the good frame's bytes and change one property each, so it is that
    // property alone which gets them refused.
    avf::CVPixelBuffer empty = good;
    empty.width = 0;
    avf::CVPixelBuffer noRows = good;
    noRows.height = 0;
    avf::CVPixelBuffer yuv = good;
    yuv.pixelFormat = 875704438;
    EXPECT_EQ(CreateVideoFrameTexture(nullptr, good), nullptr);
    // Whatever is printed for the refused frames is caught and dropped; its wording is not part of
    // the test.
    testing::internal::CaptureStdout();
    for (const avf::CVPixelBuffer* pixels : {&empty, &noRows, &yuv})
        EXPECT_EQ(CreateVideoFrameTexture(cache, *pixels), nullptr) << pixels->width << "x" << pixels->height;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(GetVideoFrameUploadCount(cache), 0u);
    EXPECT_EQ(GetVideoFrameUploadCount(nullptr), 0u);
    // The same cache takes a good frame after the refusals, and only this one is counted.
    VideoFrameTexture* frame = CreateVideoFrameTexture(cache, good);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(GetVideoFrameUploadCount(cache), 1u);
    EXPECT_EQ(GetVideoFrameNativeTexture(nullptr), 0);
    ReleaseVideoFrameTexture(frame);
    // Flushing must accept null, just as the count and the handle above do.
    FlushVideoFrameTextureCache(nullptr);
    ReleaseVideoFrameTextureCache(cache);

    // Sampling no frame gives no texture and no size.
    CMVideoSampling sampling;
    CMVideoSampling_Initialize(&sampling);
    // Starts from 7 so that the zeros below can only have been written by the call.
    size_t width = 7, height = 7;
    EXPECT_EQ(CMVideoSampling_SampleBuffer(&sampling, nullptr, &width, &height), 0);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0u);
    EXPECT_EQ(CMVideoSampling_LastSampledTexture(&sampling), 0);
    CMVideoSampling_Uninitialize(&sampling);
    CMVideoSampling_Uninitialize(&sampling); // twice: nothing left to release
    EXPECT_EQ(sampling.cvTextureCache, nullptr);
}

TEST_F(VideoTextureTest, OnlyASampledTextureOfTheFramesSizeIsWrittenInPlace)
{
    VideoTextureCache* cache = CreateVideoTextureCache();
    ASSERT_NE(cache, nullptr);
    const avf::CVPixelBuffer pixels = SolidFrame(8, 4, 0, 10, 20, 30);
    // Two kinds of texture from one buffer: one that is only sampled, which may be rewritten with
    // later frames, and one to be drawn into, which may not.
    VideoCacheTexture* sampled = CreateSampledTextureFromPixelBuffer(cache, &pixels, 8, 4);
    VideoCacheTexture* target = CreateTextureFromPixelBuffer(cache, &pixels, 8, 4);
    ASSERT_NE(sampled, nullptr);
    ASSERT_NE(target, nullptr);
    avf::CVPixelBuffer wider = SolidFrame(10, 4, 0, 10, 20, 30);
    avf::CVPixelBuffer higher = SolidFrame(8, 5, 0, 10, 20, 30);
    avf::CVPixelBuffer shortData = pixels;
    // One byte less than the 4 rows of 32 bytes need. The sizes still match, so only a check of
    // the data's length can refuse it.
    shortData.data.resize(shortData.data.size() - 1);
    // The same 8 x 4 picture with rows of 40 bytes. A longer stride is no change of size, so the
    // update must accept it.
    avf::CVPixelBuffer padded = SolidFrame(8, 4, 2, 10, 20, 30);
    EXPECT_TRUE(UpdateSampledTextureFromPixelBuffer(sampled, &pixels));
    EXPECT_TRUE(UpdateSampledTextureFromPixelBuffer(sampled, &padded));
    EXPECT_FALSE(UpdateSampledTextureFromPixelBuffer(target, &pixels)) << "a target keeps its own texels";
    EXPECT_FALSE(UpdateSampledTextureFromPixelBuffer(sampled, &wider));
    EXPECT_FALSE(UpdateSampledTextureFromPixelBuffer(sampled, &higher));
    EXPECT_FALSE(UpdateSampledTextureFromPixelBuffer(sampled, &shortData));
    // Null on either side is answered with false rather than read.
    EXPECT_FALSE(UpdateSampledTextureFromPixelBuffer(sampled, nullptr));
    EXPECT_FALSE(UpdateSampledTextureFromPixelBuffer(nullptr, &pixels));
    ReleaseCacheTexture(sampled);
    ReleaseCacheTexture(target);
    ReleaseCacheTexture(nullptr);
    ReleaseVideoTextureCache(cache);
}

TEST_F(VideoTextureTest, ReleasedTexturesGiveBackTheirGLTextures)
{
    // A leaked name shows nowhere on screen: ask the driver whether it still
    // names a texture.
    VideoTextureCache* cache = CreateVideoTextureCache();
    ASSERT_NE(cache, nullptr);
    const avf::CVPixelBuffer pixels = SolidFrame(8, 4, 0, 10, 20, 30);
    VideoCacheTexture* sampled = CreateSampledTextureFromPixelBuffer(cache, &pixels, 8, 4);
    VideoCacheTexture* drawn = CreateTextureFromPixelBuffer(cache, &pixels, 8, 4);
    ASSERT_NE(sampled, nullptr);
    ASSERT_NE(drawn, nullptr);
    for (VideoCacheTexture* texture : {sampled, drawn})
    {
        // The name is taken before the release, since the texture object may not be asked
        // afterwards.
        const GLuint name = GetGLTextureFromCVTextureCache(texture);
        // Shows that the name was a texture to begin with, or the check after the release would
        // pass for any number.
        EXPECT_TRUE(glIsTexture(name));
        ReleaseCacheTexture(texture);
        EXPECT_FALSE(glIsTexture(name)) << "texture " << name << " outlived its release";
    }
    ReleaseVideoTextureCache(cache);

    // A player's frame texture: a frame of another size replaces it, and
    // releasing the player's cache frees the last one.
    VideoFrameTextureCache* frames = CreateVideoFrameTextureCache();
    VideoFrameTexture* first = CreateVideoFrameTexture(frames, SolidFrame(8, 4, 0, 10, 20, 30));
    ASSERT_NE(first, nullptr);
    const GLuint firstName = GLuint(GetVideoFrameNativeTexture(first));
    // This gives back the frame, not the GL texture, which the cache keeps so that the next frame
    // of that size can be written into it.
    ReleaseVideoFrameTexture(first);
    EXPECT_TRUE(glIsTexture(firstName)) << "the cache keeps its texture for the next frame";
    VideoFrameTexture* second = CreateVideoFrameTexture(frames, SolidFrame(6, 4, 0, 10, 20, 30));
    ASSERT_NE(second, nullptr);
    const GLuint secondName = GLuint(GetVideoFrameNativeTexture(second));
    ReleaseVideoFrameTexture(second);
    EXPECT_TRUE(glIsTexture(secondName));
    // GL may hand the freed name to the new texture. The names are then equal, and the old one
    // rightly still names a texture.
    if (secondName != firstName)
    {
        EXPECT_FALSE(glIsTexture(firstName)) << "the texture of the old size outlived its replacement";
    }
    // The frame was given back above, so the cache is the last to hold the texture, and its
    // release must delete it.
    ReleaseVideoFrameTextureCache(frames);
    EXPECT_FALSE(glIsTexture(secondName)) << "the player's last frame texture outlived its cache";
}

// Other GL code may leave any unpack alignment behind: a frame's rows of
// 4-byte texels arrive as they are laid out, without a GL error.
TEST_F(VideoTextureTest, FrameRowsArriveAsLaidOutWhateverTheUnpackAlignment)
{
    // Rows of 20 bytes, which an alignment of 8 would pad to 24.
    avf::CVPixelBuffer pixels = SolidFrame(5, 2, 0, 0, 0, 0);
    // Nearly every texel gets its own value, so a shift by a few bytes shows: x = 3, y = 1 holds
    // 120, 100, 7, 255 at offset 20 + 12 = 32.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            std::copy_n(std::array<uint8_t, 4>{uint8_t(40 * x), uint8_t(100 * y), 7, 255}.data(), 4,
                        &pixels.data[size_t(y) * pixels.bytesPerRow + size_t(x) * 4]);
    // The texture's stored texels, read back through a framebuffer.
    auto stored = [](GLuint name) {
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        // Rows of 5 x 4 = 20 bytes are a multiple of 4, so reading back with GL's default pack
        // alignment puts no gaps between them and 40 bytes are enough.
        std::vector<uint8_t> texels(5 * 2 * 4);
        glReadPixels(0, 0, 5, 2, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        // The calls above changed GL bindings behind the device's back, so it must forget what it
        // believes is bound.
        GetGfxSurfaceGLES().InvalidateDeviceState();
        return texels;
    };
    // A sampled texture keeps the BGRA bytes; a drawn one holds them as RGBA.
    std::vector<uint8_t> rgba = pixels.data;
    // Swapping the first and third byte of each texel turns BGRA into RGBA; green and alpha stay
    // where they are.
    for (size_t i = 0; i < rgba.size(); i += 4)
        std::swap(rgba[i], rgba[i + 2]);

    VideoTextureCache* cache = CreateVideoTextureCache();
    ASSERT_NE(cache, nullptr);
    VideoCacheTexture* sampled = nullptr;
    VideoCacheTexture* drawn = nullptr;
    const struct
    {
        const char* name;
        // The rows must run in this order: the second writes into the texture the first one made.
        // The lambdas also store the textures outside the table, where they are released at the
        // end.
        std::function<VideoCacheTexture*()> upload;
        // A reference, not a copy: both vectors are locals that outlive the table.
        const std::vector<uint8_t>& expected;
    } uploads[] = {
        {"a new sampled texture", [&] { return sampled = CreateSampledTextureFromPixelBuffer(cache, &pixels, 5, 2); },
         pixels.data},
        {"written in place",
         [&] { return UpdateSampledTextureFromPixelBuffer(sampled, &pixels) ? sampled : nullptr; }, pixels.data},
        {"a drawn texture", [&] { return drawn = CreateTextureFromPixelBuffer(cache, &pixels, 5, 2); }, rgba},
    };
    for (const auto& u : uploads)
    {
        SCOPED_TRACE(u.name);
        // Set again before each upload, since an upload may leave its own alignment behind. With
        // 8, GL would look for row 1 at byte 24 instead of 20 and read past the 40 bytes.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        VideoCacheTexture* texture = u.upload();
        ASSERT_NE(texture, nullptr);
        // Asked before the texels are read back, so an error found here comes from the upload and
        // not from the reading.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(stored(GetGLTextureFromCVTextureCache(texture)), u.expected);
    }
    // The alignment was changed with plain GL calls, so the device has to set its state afresh for
    // whatever is drawn next.
    GetGfxSurfaceGLES().InvalidateDeviceState();
    ReleaseCacheTexture(sampled);
    ReleaseCacheTexture(drawn);
    ReleaseVideoTextureCache(cache);
}

TEST_F(VideoTextureTest, EachSampledFrameIsFilteredLinearlyAndClampedWhateverItsTextureWasSetTo)
{
    // The frame's texture may have been given other sampling since the last
    // frame (the engine's texture settings): each frame sets its own again.
    auto parameter = [](GLuint name, GLenum which) {
        // Reads a setting back from the driver itself. It leaves texture 0 bound, which is why the
        // device's state is invalidated after the checks.
        GLint value = 0;
        glBindTexture(GL_TEXTURE_2D, name);
        glGetTexParameteriv(GL_TEXTURE_2D, which, &value);
        glBindTexture(GL_TEXTURE_2D, 0);
        return value;
    };
    for (const int api : {apiOpenGLES2, apiOpenGLES3})
    {
        SCOPED_TRACE(testing::Message() << "rendering API " << api);
        // Selected before the sampling is initialised, so that each pass makes its cache under the
        // API being tested.
        SetSelectedRenderingAPIForTests(api);
        CMVideoSampling sampling;
        CMVideoSampling_Initialize(&sampling);
        auto sample = [&]() {
            auto buffer = std::make_shared<avf::CMSampleBuffer>();
            // A new buffer for each call, as a decoder would give, always 8 x 4 so that the second
            // can go into the first one's texture.
            buffer->imageBuffer = std::make_shared<avf::CVPixelBuffer>(SolidFrame(8, 4, 0, 10, 20, 30));
            size_t w = 0, h = 0;
            const intptr_t handle = CMVideoSampling_SampleBuffer(&sampling, buffer, &w, &h);
            EXPECT_EQ(w, 8u);
            EXPECT_EQ(h, 4u);
            return GLuint(handle);
        };
        const GLuint first = sample();
        ASSERT_NE(first, 0u);
        glBindTexture(GL_TEXTURE_2D, first);
        // Each of the four settings is given a value other than the expected one; one that was not
        // set again would keep it and fail below.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
        glBindTexture(GL_TEXTURE_2D, 0);
        GetGfxSurfaceGLES().InvalidateDeviceState();
        const GLuint next = sample();
        // Has to hold for the checks to mean anything: a new texture would never have had the
        // settings made above.
        ASSERT_EQ(next, first) << "a frame of the same size is written in place";
        EXPECT_EQ(parameter(next, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(parameter(next, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        EXPECT_EQ(parameter(next, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
        EXPECT_EQ(parameter(next, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
        GetGfxSurfaceGLES().InvalidateDeviceState();
        CMVideoSampling_Uninitialize(&sampling);
    }
    // The selection outlives this test, so it is put back for the next one.
    SetSelectedRenderingAPIForTests(apiNone);
}

TEST_F(VideoTextureTest, WithMetalTheSampledFrameIsAMetalTextureAndNoGLTextureIsTouched)
{
    SetSelectedRenderingAPIForTests(apiMetal);
    // The device has to exist before the sampling is initialised: without it no Metal cache can be
    // made, as a later test shows.
    ASSERT_TRUE(MakeShellMetalDevice());
    CMVideoSampling sampling;
    CMVideoSampling_Initialize(&sampling);
    auto buffer = std::make_shared<avf::CMSampleBuffer>();
    buffer->imageBuffer = std::make_shared<avf::CVPixelBuffer>(SolidFrame(8, 4, 0, 10, 20, 30));
    size_t w = 0, h = 0;
    const intptr_t handle = CMVideoSampling_SampleBuffer(&sampling, buffer, &w, &h);
    ASSERT_NE(handle, 0);
    // With Metal the handle is the address of a texture object, where with OpenGL ES it is a GL
    // name.
    const mtl::Texture* texture = reinterpret_cast<const mtl::Texture*>(handle);
    EXPECT_EQ(texture->Width(), 8u);
    EXPECT_EQ(texture->Height(), 4u);
    EXPECT_EQ(CMVideoSampling_LastSampledTexture(&sampling), handle);
    // The GL sampling is OpenGL ES's alone: a Metal handle never names a
    // GL texture (the current context here is a GL one).
    EXPECT_FALSE(glIsTexture(GLuint(handle)));
    CMVideoSampling_Uninitialize(&sampling);
    // The sampling and its texture go first, then the device they were made from.
    ReleaseShellMetalDevice();
    SetSelectedRenderingAPIForTests(apiNone);
}

TEST(VideoTextureCachePixels, ABufferForTheCacheIsZeroedBgraOfItsSize)
{
    struct Case
    {
        int width, height;
        int expectedWidth, expectedHeight;
    } cases[] = {{3, 2, 3, 2}, {-3, 2, 0, 2}, {3, -2, 3, 0}, {0, 0, 0, 0}};
    // A negative side counts as 0 while the other is kept: -3 x 2 becomes 0 x 2, with rows of 0
    // bytes and no data.
    for (const Case& c : cases)
    {
        avf::CVPixelBuffer* pixels = CreatePixelBufferForCache(c.width, c.height);
        EXPECT_EQ(pixels->width, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(pixels->height, c.expectedHeight) << c.width << "x" << c.height;
        EXPECT_EQ(pixels->bytesPerRow, c.expectedWidth * 4);
        EXPECT_EQ(pixels->pixelFormat, avf::kCVPixelFormatType_32BGRA);
        // Compares length and content together: 3 x 2 must be exactly 24 zero bytes, without
        // padding.
        EXPECT_EQ(pixels->data, std::vector<uint8_t>(size_t(c.expectedWidth) * c.expectedHeight * 4, 0));
        // The buffer is the caller's to give back.
        ReleasePixelBufferForCache(pixels);
    }
}

TEST_F(VideoTextureTest, TheTexturePathReadsWithoutCopiesAndReleasesItsFrameWhenUnloaded)
{
    // The capture covers loading, playing and the fetch. The results are stored and asserted only
    // after it has ended, since an assertion that returned earlier would leave the output
    // captured.
    testing::internal::CaptureStdout();
    const bool loaded = LoadAndWait(avf::URL::FileURLWithPath(media_test::MoviePath()));
    const bool playing = loaded && player.playToTexture();
    Advance(0.2);
    const intptr_t texture = player.curFrameTexture();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a movie that plays reports no error";
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(avf::AVAudioSession::SharedInstance().IsActive()) << "a loaded player makes the audio session active";
    ASSERT_TRUE(playing);
    ASSERT_TRUE(player.videoOutput());
    // The output may hand out its frames without copying them, so the sampling has to hold on to
    // the image buffer for as long as it uses it.
    EXPECT_FALSE(player.videoOutput()->AlwaysCopiesSampleData());
    EXPECT_EQ(player.videoOutput()->PixelFormat(), avf::kCVPixelFormatType_32BGRA);
    ASSERT_NE(texture, 0);
    EXPECT_NE(player.videoSampling().cvTextureCacheTexture, nullptr);
    EXPECT_TRUE(player.videoSampling().cvImageBuffer);
    // Everything the sampling held for the last frame must go: the texture, the image buffer and
    // the remembered handle.
    player.unloadPlayer();
    EXPECT_EQ(player.videoSampling().cvTextureCacheTexture, nullptr);
    EXPECT_FALSE(player.videoSampling().cvImageBuffer);
    EXPECT_EQ(CMVideoSampling_LastSampledTexture(&player.videoSampling()), 0);
    EXPECT_EQ(player.curFrameTexture(), 0);
}

TEST_F(VideoTextureTest, ATargetTextureThroughTheGLESCacheShowsItsBGRAColours)
{
    // A texture that is drawn into keeps RGBA texels turned from the BGRA
    // ones: sampled, it shows the buffer's colours, and never its padding.
    VideoTextureCache* cache = CreateVideoTextureCache();
    ASSERT_NE(cache, nullptr);
    const int w = databuild::kSampleMovieWidth, h = databuild::kSampleMovieHeight;
    const avf::CVPixelBuffer pixels = SolidFrame(w, h, 2, 20, 90, 200);
    VideoCacheTexture* texture = CreateTextureFromPixelBuffer(cache, &pixels, w, h);
    ASSERT_NE(texture, nullptr);
    const intptr_t handle = GetNativeTextureFromCVTextureCache(texture);
    ASSERT_NE(handle, 0);
    // Under OpenGL ES the native handle is the GL name itself, only in a wider type.
    EXPECT_EQ(unsigned(handle), GetGLTextureFromCVTextureCache(texture));
    Texture2D* shown = NewObject<Texture2D>();
    shown->Reset();
    // Declared as RGBA, unlike the sampled frames of the other tests, because the texels were
    // turned round on the way in.
    ASSERT_TRUE(shown->InitTexture(w, h, kTexFormatRGBA32, 0, 1, 1, handle));
    scene->assets.push_back(shown);
    MakeVideoSprite(shown);
    const std::vector<uint8_t> frame = RenderFrame();
    Save(frame, "video-cache-target.png");
    // The centre and two points near opposite corners, (4, 4) and (91, 67): padding taken for
    // picture would move each row further along and could miss a single point.
    for (const auto& at : {std::make_pair(kWidth / 2, kHeight / 2), std::make_pair(4, 4),
                           std::make_pair(kWidth - 5, kHeight - 5)})
    {
        const auto c = target->At(frame, at.first, at.second);
        EXPECT_NEAR(c.r, 20, 2) << at.first << "," << at.second;
        EXPECT_NEAR(c.g, 90, 2) << at.first << "," << at.second;
        EXPECT_NEAR(c.b, 200, 2) << at.first << "," << at.second;
    }
    ReleaseCacheTexture(texture);
    ReleaseVideoTextureCache(cache);
}

TEST(VideoTextureCachePixels, NoCacheIsMadeWithoutADeviceOrAContext)
{
    // Depends on the process: a test that ran earlier may have left a device or a context behind,
    // and the refusal cannot be seen then.
    if (PeekGfxDevice() != nullptr || ShellMainDisplayGLESContext() != nullptr ||
        eagl::EAGLContext::CurrentContext() != nullptr)
        GTEST_SKIP() << "this process has a graphics device or context";
    struct Case
    {
        int api;
        const char* what;
    } cases[] = {{apiOpenGLES3, "OpenGL ES"}, {apiMetal, "Metal without the shell's device"}};
    for (const Case& c : cases)
    {
        // Neither API has what it needs here: OpenGL ES lacks a context and Metal the shell's
        // device. Both must fail with the same line.
        SetSelectedRenderingAPIForTests(c.api);
        testing::internal::CaptureStdout();
        VideoTextureCache* cache = CreateVideoTextureCache();
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(cache, nullptr) << c.what;
        EXPECT_EQ(printed, "Error at CVOpenGLESTextureCacheCreate: -6661\n") << c.what;
        // The cache is null at this point, and releasing it must be harmless.
        ReleaseVideoTextureCache(cache);
    }
    SetSelectedRenderingAPIForTests(apiNone);
    // A frame texture needs a device.
    VideoFrameTextureCache* frames = CreateVideoFrameTextureCache();
    avf::CVPixelBuffer pixels = SolidFrame(4, 4, 0, 1, 2, 3);
    // The frame cache itself can be made without a device; it is the first texture that is
    // refused, and it is not counted as an upload.
    EXPECT_EQ(CreateVideoFrameTexture(frames, pixels), nullptr);
    EXPECT_EQ(GetVideoFrameUploadCount(frames), 0u);
    ReleaseVideoFrameTextureCache(frames);
}

TEST_F(VideoPlayerTest, UnloadingStopsThePlayerAndHearsNoMoreOfItOrItsItem)
{
    ASSERT_TRUE(LoadAndWait(avf::URL::FileURLWithPath(media_test::MoviePath())));
    VideoPlayerView view;
    ASSERT_TRUE(player.playToView(&view));
    // A second reference keeps the player alive after the video player lets go of it, so its rate
    // can still be read.
    const avf::AVPlayerRef kept = player.player();
    const auto item = kept->CurrentItem();
    ASSERT_TRUE(item);
    // The movie must be running now, or the rate of 0 after unloading would prove nothing.
    ASSERT_NE(kept->Rate(), 0.0f);
    player.unloadPlayer();
    EXPECT_EQ(player.player(), nullptr) << "the player is dropped";
    EXPECT_EQ(kept->Rate(), 0.0f) << "and paused first";
    // The item is still alive through the local reference, so its end can really be posted; only
    // the video player must have stopped listening.
    uikit::NotificationCenter::Default().Post(avf::AVPlayerItemDidPlayToEndTimeNotification, item.get());
    EXPECT_EQ(delegate.finished, 0) << "the dropped item's end is not heard";
    uikit::NotificationCenter::Default().Post(avf::AVAudioSessionRouteChangeNotification, nullptr);
    // The flag was reset in SetUp and no other player is loaded here, so it stays false unless the
    // unloaded one still listens.
    EXPECT_FALSE(VideoPlayer::AudioRouteWasChanged()) << "nor a route change";
}
