// The Metal display surface: which textures each configuration builds, the
// engine surfaces over them, the drawable of each frame and the present.
#include "Classes/MetalSurface.h"
#include "Classes/ShellOverlays.h"
#include "Classes/VeltoAppController.h"
#include "Classes/Velto/VideoFrameTextures.h"
#include "Classes/VideoTextureCache.h"
#include "tests/Classes/Velto/TestShellEngine.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/TextureIDMap.h"
#include "Runtime/gfx/metal/DeviceMetal.h"
#include "Runtime/textures/ImageDecoders.h"
#include "tests/Platform/avfoundation/MediaTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace
{
mtl::Ref<mtl::Device> g_Device;

// Owns the engine device and one display surface for a test. When SetUp skips, gtest still calls
// TearDown, so the clean-up has to cope with a surface and a device that were never made.
class MetalSurface : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Device = mtl::Device::CreateSystemDefaultDevice();
        if (!g_Device)
            GTEST_SKIP() << "no OpenGL ES 3.2 context for the stand-in";
        // Static because the service keeps being read through this address after SetUp returns;
        // the assignment below gives the next test fresh glue in the same object.
        static MetalShellGlue glue;
        glue = MetalShellGlue();
        glue.device = [] { return g_Device.get(); };
        Service<const MetalShellGlue>::Set(&glue);
        TextureIDMap::Initialize();
        // Keeps the device's start-up log out of the test output; the capture lasts until SetUp
        // returns.
        velto::test::ScopedLogCapture quiet;
        device.reset(static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal(kGfxRendererMetal, 0)));
        ASSERT_TRUE(device);
        surface = NewDisplaySurfaceMTL(g_Device.get());
    }
    void TearDown() override
    {
        // The surface goes before the engine device, and the glue is withdrawn only after both. A
        // test that destroys the surface itself must set the pointer to null, or it would be
        // destroyed a second time here.
        if (surface != nullptr)
            DestroyDisplaySurfaceMTL(surface);
        device.reset();
        Service<const MetalShellGlue>::Set(nullptr);
        // The final blit's buffers were made on this device: they go first.
        ReleaseShellMetalDevice();
        g_Device = nullptr;
    }
    // Applies one configuration to the fixture's surface. The system size is that of the screen
    // and the target size is what the engine renders at; a samples value of 0 means no
    // multisampling. Where the two sizes differ, the frame needs a texture of its own and a final
    // blit to the screen.
    void Build(uint32_t systemW, uint32_t systemH, uint32_t targetW, uint32_t targetH, int samples, int srgb)
    {
        surface->systemWidth = systemW;
        surface->systemHeight = systemH;
        surface->targetWidth = targetW;
        surface->targetHeight = targetH;
        surface->msaaSamples = samples;
        surface->srgb = srgb;
        RecreateSurfaceMTL(surface, true, true, true);
    }
    // An unchecked downcast, valid because the surfaces in these tests were created for the Metal
    // device.
    static RenderSurfaceMetal* Metal(RenderSurfaceBase* s) { return static_cast<RenderSurfaceMetal*>(s); }

    std::unique_ptr<GfxDeviceMetal> device;
    VeltoDisplaySurfaceMTL* surface = nullptr;
};

TEST_F(MetalSurface, MultisamplingAtScreenSizeResolvesIntoEachFramesDrawable)
{
    Build(64, 32, 64, 32, 4, 0);
    // With equal sizes no intermediate target is needed: the four-sample texture resolves straight
    // into the drawable.
    EXPECT_FALSE(surface->targetColorRT);
    ASSERT_TRUE(surface->targetAAColorRT);
    EXPECT_EQ(surface->targetAAColorRT->Label(), "targetAAColorRT");
    EXPECT_EQ(surface->targetAAColorRT->SampleCount(), 4u);
    EXPECT_EQ(surface->depthRB->GetPixelFormat(), mtl::PixelFormatDepth32Float);
    EXPECT_EQ(surface->stencilRB->GetPixelFormat(), mtl::PixelFormatStencil8);
    EXPECT_EQ(surface->systemColorBuffer, nullptr);
    EXPECT_EQ(surface->layer->GetPixelFormat(), mtl::PixelFormatBGRA8Unorm);
    // Metal lets the texture of a framebuffer-only layer serve only as a render target, so this
    // must be off for other uses of the drawable.
    EXPECT_FALSE(surface->layer->FramebufferOnly());
    EXPECT_TRUE(surface->layer->DrawsAsynchronously());
    EXPECT_FALSE(surface->layer->PresentsWithTransaction());

    BeginFrameMTL(surface);
    ASSERT_TRUE(surface->drawable);
    RenderSurfaceMetal* color = Metal(surface->colorBuffer);
    // The engine draws into the multisampled texture, and the second texture is where the resolve
    // ends up. The latter belongs to this frame's drawable, so it has to be set anew for a frame.
    EXPECT_EQ(color->texture, surface->targetAAColorRT);
    EXPECT_EQ(color->secondTexture.get(), surface->drawable->GetTexture());
    EXPECT_EQ(color->samples, 4);
    EndFrameMTL(surface);
    // Ending the frame lets go of the drawable and the system texture, so neither is carried into
    // the next frame.
    EXPECT_FALSE(surface->drawable);
    EXPECT_FALSE(surface->systemColorRB);
}

TEST_F(MetalSurface, ASmallerRenderingSizeHasATargetTextureAndSystemBuffers)
{
    Build(64, 32, 32, 16, 0, 1);
    ASSERT_TRUE(surface->targetColorRT);
    EXPECT_EQ(surface->targetColorRT->Label(), "targetColorRT");
    EXPECT_EQ(surface->targetColorRT->Width(), 32u);
    // sRGB: the layer and the target take format 81.
    EXPECT_EQ(surface->targetColorRT->GetPixelFormat(), mtl::PixelFormatBGRA8Unorm_sRGB);
    EXPECT_EQ(surface->layer->GetPixelFormat(), mtl::PixelFormatBGRA8Unorm_sRGB);
    EXPECT_EQ(surface->colorFormat, 81u);
    EXPECT_EQ(Metal(surface->colorBuffer)->texture, surface->targetColorRT);
    // The 32 by 16 target has to be enlarged to the 64 by 32 screen, which calls for a second pair
    // of buffers that stand for the screen.
    ASSERT_NE(surface->systemColorBuffer, nullptr);
    ASSERT_NE(surface->systemDepthBuffer, nullptr);

    BeginFrameMTL(surface);
    ASSERT_TRUE(surface->drawable);
    // The system colour buffer follows the frame's drawable.
    EXPECT_EQ(Metal(surface->systemColorBuffer)->texture.get(), surface->drawable->GetTexture());
    // Only the system side moves to the drawable; the engine goes on drawing into the same target
    // texture.
    EXPECT_EQ(Metal(surface->colorBuffer)->texture, surface->targetColorRT);
    EndFrameMTL(surface);
}

TEST_F(MetalSurface, WithoutADrawableTheFrameKeepsItsBuffersAndPresentsNothing)
{
    Build(64, 32, 64, 32, 0, 0);
    // Without a target the engine colour buffer waits for the drawable.
    EXPECT_TRUE(Metal(surface->colorBuffer)->flags & kMetalSurfaceNoStorage);
    // Kept to show that a frame without a drawable leaves the engine's buffer object alone instead
    // of replacing or clearing it.
    RenderSurfaceBase* before = surface->colorBuffer;
    surface->layer->FailNextDrawable();
    BeginFrameMTL(surface);
    EXPECT_FALSE(surface->drawable);
    EXPECT_EQ(surface->colorBuffer, before);
    PresentSurfaceMTL(surface); // nothing to present: no command buffer is asked for
    // The failure applied to one request only, so this frame gets a drawable and the buffer that
    // had no storage now points at its texture.
    BeginFrameMTL(surface);
    ASSERT_TRUE(surface->drawable);
    EXPECT_EQ(Metal(surface->colorBuffer)->texture.get(), surface->drawable->GetTexture());
    EndFrameMTL(surface);
}

TEST_F(MetalSurface, APresentShowsTheShellsOverlaysOverTheFinishedFrameAndAPausedOneOverBlack)
{
    uikit::UIScreen& screen = uikit::UIScreen::MainScreen();
    const double scale = screen.GetScale();
    // At scale 1 a point is a pixel, so the 32 by 16 overlay covers columns 0 to 31 and rows 0 to
    // 15. The main screen is shared with other tests, so it is configured back at the end.
    screen.Configure(64, 32, 1.0, 326);
    // The surfaces of a frame let go of its drawable through the device.
    SetGfxDevice(device.get());
    // A red rectangle over the left half of the view's top half.
    const int source = AddShellOverlaySource(kOverlayLayerBanner, [](std::vector<ShellOverlay>& out) {
        ShellOverlay o;
        o.frame = uikit::CGRectMake(0, 0, 32, 16);
        // Clears green and blue only; red and alpha keep the overlay's defaults, which makes the
        // rectangle red.
        o.fill[1] = o.fill[2] = 0;
        out.push_back(o);
    });
    // Frames are four bytes a pixel, red first, with the top row first. In a 64-wide frame, pixel
    // (31, 15) starts at byte (15 * 64 + 31) * 4 = 3964.
    const auto pixel = [](const mtl::MetalLayer::Frame& f, int x, int y) {
        return f.pixels.data() + (size_t(y) * size_t(f.width) + size_t(x)) * 4;
    };
    // The overlay goes over the frame once the frame is finished: after the
    // resolve of the multisampled colour, after the final blit of a smaller
    // target.
    struct Case
    {
        const char* what;
        uint32_t targetW, targetH;
        int samples;
    } cases[] = {{"multisampled", 64, 32, 4}, {"smaller target", 32, 16, 0}, {"plain", 64, 32, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Build(64, 32, c.targetW, c.targetH, c.samples, 0);
        // Presents one green frame and returns a reference to the layer's last frame, so the
        // checks on one result come before the next call. The engine's frame starts after
        // BeginFrameMTL, because that call may point the colour buffer at a new drawable. The
        // picture can be read only after the commit.
        const auto present = [&](bool showsOverlays) -> const mtl::MetalLayer::Frame& {
            BeginFrameMTL(surface);
            StartDisplayFrameMetal(Metal(surface->colorBuffer), Metal(surface->depthBuffer));
            const float green[4] = {0, 1, 0, 1};
            device->Clear(kGfxClearColor, green, 1.0f, 0);
            PreparePresentMTL(surface, showsOverlays);
            PresentSurfaceMTL(surface);
            EndFrameMTL(surface);
            mtl::Ref<mtl::CommandBuffer> commands = FinishDisplayFrameMetal();
            EXPECT_TRUE(commands);
            if (commands)
                commands->Commit();
            return surface->layer->GetLastPresentedFrame();
        };
        const mtl::MetalLayer::Frame& over = present(true);
        // The width is the screen's in all three cases, including the one whose target is 32 wide.
        ASSERT_EQ(over.width, 64);
        EXPECT_EQ(pixel(over, 2, 2)[0], 255) << "the overlay, at the top left";
        EXPECT_EQ(pixel(over, 2, 2)[1], 0);
        EXPECT_EQ(pixel(over, 31, 15)[0], 255) << "its last pixel";
        EXPECT_EQ(pixel(over, 40, 2)[1], 255) << "the game beside it";
        EXPECT_EQ(pixel(over, 2, 24)[1], 255) << "the game below it";
        const mtl::MetalLayer::Frame& other = present(false);
        EXPECT_EQ(pixel(other, 2, 2)[0], 0) << "a display that shows no overlays";
        EXPECT_EQ(pixel(other, 2, 2)[1], 255);
    }
    // The paused engine draws nothing: the overlays are presented alone.
    const uint64_t presents = surface->layer->GetPresentCount();
    PresentShellOverlaysOnlyMTL(surface, CollectShellOverlays());
    EXPECT_EQ(surface->layer->GetPresentCount(), presents + 1);
    const mtl::MetalLayer::Frame& alone = surface->layer->GetLastPresentedFrame();
    EXPECT_EQ(pixel(alone, 2, 2)[0], 255);
    EXPECT_EQ(pixel(alone, 2, 24)[0], 0) << "black around it";
    EXPECT_EQ(pixel(alone, 2, 24)[1], 0);
    EXPECT_EQ(pixel(alone, 2, 24)[3], 255);
    RemoveShellOverlaySource(source);
    // Destroyed here while the device is still the engine's current one, since the surfaces let go
    // of their drawable through it. The null pointer tells TearDown that nothing is left to
    // destroy.
    DestroyDisplaySurfaceMTL(surface);
    surface = nullptr;
    SetGfxDevice(nullptr);
    screen.Configure(750, 1334, scale, 326);
}

TEST_F(MetalSurface, EachPresentTellsTheRenderDelegateTheFrameIsResolved)
{
    // Counts its calls. The mask of implemented methods is a plain field so that the test can
    // withdraw the method later without setting a new delegate.
    struct Delegate : RenderPluginDelegate
    {
        unsigned methods = kRenderPluginFrameResolved;
        int resolved = 0;
        unsigned GetImplementedMethods() const override { return methods; }
        void OnFrameResolved() override { ++resolved; }
    };
    media_test::PauseLogEngine engine;
    VeltoAppController controller(engine);
    auto delegate = std::make_shared<Delegate>();
    controller.SetRenderDelegate(delegate);
    SetGfxDevice(device.get());
    // With and without the final blit of a smaller target.
    Build(64, 32, 32, 16, 0, 0);
    // The first pass uses the 32 by 16 target and its final blit. The Build at the end of the loop
    // switches to screen size, so the second pass has no blit. One call per pass makes the count
    // equal the frame number.
    for (int frame = 1; frame <= 2; ++frame)
    {
        BeginFrameMTL(surface);
        StartDisplayFrameMetal(Metal(surface->colorBuffer), Metal(surface->depthBuffer));
        PreparePresentMTL(surface, false);
        // Checked before PresentSurfaceMTL, which pins the notification to the preparation step.
        EXPECT_EQ(delegate->resolved, frame);
        PresentSurfaceMTL(surface);
        EndFrameMTL(surface);
        if (mtl::Ref<mtl::CommandBuffer> commands = FinishDisplayFrameMetal())
            commands->Commit();
        Build(64, 32, 64, 32, 0, 0);
    }
    // A delegate that does not respond to it is not called.
    delegate->methods = 0;
    BeginFrameMTL(surface);
    StartDisplayFrameMetal(Metal(surface->colorBuffer), Metal(surface->depthBuffer));
    PreparePresentMTL(surface, false);
    // The count stays at 2 although the delegate is the same object, so the mask is consulted
    // again for this frame and not just when the delegate was set.
    EXPECT_EQ(delegate->resolved, 2);
    EndFrameMTL(surface);
    if (mtl::Ref<mtl::CommandBuffer> commands = FinishDisplayFrameMetal())
        commands->Commit();
    SetGfxDevice(nullptr);
}

// ---- the video texture cache with Metal -----------------------------------------------------
class MetalVideoCache : public MetalSurface
{
protected:
    void SetUp() override
    {
        MetalSurface::SetUp();
        // GTEST_SKIP in the base class returns only from the base SetUp, so this one has to look
        // for itself before it uses a device that does not exist.
        if (IsSkipped())
            return;
        SetSelectedRenderingAPIForTests(apiMetal);
        ASSERT_TRUE(MakeShellMetalDevice());
    }
    // The surface and the engine's device pointer go before the shell's device is released. The
    // base TearDown then finds a null surface and releases the shell's device once more, so that
    // release has to tolerate being repeated.
    void TearDown() override
    {
        if (surface != nullptr)
            DestroyDisplaySurfaceMTL(surface);
        surface = nullptr;
        SetGfxDevice(nullptr);
        ReleaseShellMetalDevice();
        SetSelectedRenderingAPIForTests(apiNone);
        MetalSurface::TearDown();
    }
    // Returns what a call writes to stdout; the flush moves text still held in the C buffer into
    // the capture before it is read.
    static std::string Printed(const std::function<void()>& call)
    {
        testing::internal::CaptureStdout();
        call();
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
    // The movie's first frame as the reader decodes it.
    static avf::CVPixelBufferRef FirstMovieFrame()
    {
        // Allows the reader into the test media folder. A later step that fails returns null,
        // which the calling test reports as its own failure.
        avf::SetReadableFolders({media_test::Folder().string()});
        std::shared_ptr<avf::AVURLAsset> asset =
            avf::AVURLAsset::Create(avf::URL::FileURLWithPath(media_test::MoviePath()));
        asset->LoadValuesAsynchronouslyForKeys({"tracks", "playable"}, nullptr);
        // Loading runs asynchronously and no completion callback was given, so the tracks are
        // asked for only after this wait.
        asset->WaitForLoading();
        std::vector<avf::AVAssetTrack> tracks = asset->TracksWithMediaType(avf::AVMediaTypeVideo);
        if (tracks.empty())
            return nullptr;
        avf::NSErrorRef error;
        std::shared_ptr<avf::AVAssetReader> reader = avf::AVAssetReader::Create(asset, &error);
        if (!reader)
            return nullptr;
        auto output = avf::AVAssetReaderTrackOutput::Create(tracks[0], avf::kCVPixelFormatType_32BGRA);
        reader->AddOutput(output);
        if (!reader->StartReading())
            return nullptr;
        avf::CMSampleBufferRef sample = output->CopyNextSampleBuffer();
        return sample ? sample->imageBuffer : nullptr;
    }
};

TEST_F(MetalVideoCache, ADecodedFrameReachesAMetalTextureThroughThePlayersCache)
{
    avf::CVPixelBufferRef pixels = FirstMovieFrame();
    ASSERT_TRUE(pixels);
    SetGfxDevice(device.get());
    VideoFrameTextureCache* cache = CreateVideoFrameTextureCache();
    VideoFrameTexture* frame = CreateVideoFrameTexture(cache, *pixels);
    ASSERT_NE(frame, nullptr);
    // The native texture is a Metal texture of the shell's device, not a GL name.
    mtl::Texture* texture = reinterpret_cast<mtl::Texture*>(GetVideoFrameNativeTexture(frame));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetPixelFormat(), mtl::PixelFormatBGRA8Unorm);
    ASSERT_EQ(int(texture->Width()), databuild::kSampleMovieWidth);
    ASSERT_EQ(int(texture->Height()), databuild::kSampleMovieHeight);
    const int w = databuild::kSampleMovieWidth, h = databuild::kSampleMovieHeight;
    std::vector<uint8_t> bgra(size_t(w) * h * 4);
    texture->GetBytes(bgra.data(), uint64_t(w) * 4, mtl::Region::Make2D(0, 0, uint64_t(w), uint64_t(h)), 0);
    // Texel for texel the decoded frame, its first row the picture's top.
    EXPECT_TRUE(std::equal(bgra.begin(), bgra.end(), pixels->data.begin()));
    // The byte offset of the texel in the middle column, halfway down the band that carries the
    // frame number. Adding 1 selects green in BGRA order, and its level decodes to frame 0.
    const size_t band = (size_t(databuild::kSampleMovieBandHeight / 2) * w + w / 2) * 4;
    EXPECT_EQ(databuild::SampleMovieFrameOfLevel(bgra[band + 1]), 0);
    EXPECT_EQ(media_test::FrameNumber(*pixels), 0);

    // The picture upright in the file (images keep their bottom row first).
    std::vector<uint8_t> rgba(bgra.size());
    // Copies row y to row h - 1 - y, so the top row lands last, and swaps blue with red to turn
    // BGRA into RGBA.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const uint8_t* from = &bgra[(size_t(y) * w + x) * 4];
            uint8_t* to = &rgba[(size_t(h - 1 - y) * w + x) * 4];
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = from[3];
        }
    std::filesystem::create_directories(VELTO_METAL_CAPTURE_OUT);
    ImageReference image(w, h, w * 4, kTexFormatRGBA32, rgba.data());
    EXPECT_TRUE(WriteImageToPNGFile(image, std::string(VELTO_METAL_CAPTURE_OUT) + "/metal-video-frame-0.png"));
    ReleaseVideoFrameTexture(frame);
    ReleaseVideoFrameTextureCache(cache);
}

TEST_F(MetalVideoCache, FramesOfTheSameSizeAreWrittenIntoTheSameMetalTexture)
{
    SetGfxDevice(device.get());
    // A uniform picture two rows high. For width 4 a row takes 4 * 4 + 8 = 24 bytes, so the buffer
    // holds 48 bytes, of which 32 are picture.
    auto frame = [](uint8_t level, int width) {
        avf::CVPixelBuffer pixels;
        pixels.width = width;
        pixels.height = 2;
        pixels.bytesPerRow = width * 4 + 8; // rows padded past the picture
        pixels.data.assign(size_t(pixels.bytesPerRow) * 2, level);
        return pixels;
    };
    // Reads the texture back with packed rows, so a 4 by 2 texture gives 32 bytes and a 6 by 2 one
    // gives 48, whatever padding the source had.
    auto texels = [](mtl::Texture* texture) {
        std::vector<uint8_t> bytes(texture->Width() * texture->Height() * 4);
        texture->GetBytes(bytes.data(), texture->Width() * 4,
                          mtl::Region::Make2D(0, 0, texture->Width(), texture->Height()), 0);
        return bytes;
    };
    VideoFrameTextureCache* cache = CreateVideoFrameTextureCache();
    VideoFrameTexture* first = CreateVideoFrameTexture(cache, frame(40, 4));
    ASSERT_NE(first, nullptr);
    mtl::Texture* texture = reinterpret_cast<mtl::Texture*>(GetVideoFrameNativeTexture(first));
    ASSERT_NE(texture, nullptr);
    // Held here, a replacement texture cannot take its address.
    const mtl::Ref<mtl::Texture> held(texture);
    EXPECT_EQ(texels(texture), std::vector<uint8_t>(32, 40));
    // The first frame has not been released yet, but the second still gets its texture. A frame's
    // texture therefore holds that frame's picture only until the next one of the same size is
    // created.
    VideoFrameTexture* second = CreateVideoFrameTexture(cache, frame(200, 4));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(reinterpret_cast<mtl::Texture*>(GetVideoFrameNativeTexture(second)), texture);
    EXPECT_EQ(texels(texture), std::vector<uint8_t>(32, 200));
    // Another size: a texture of its own.
    VideoFrameTexture* wider = CreateVideoFrameTexture(cache, frame(90, 6));
    ASSERT_NE(wider, nullptr);
    mtl::Texture* other = reinterpret_cast<mtl::Texture*>(GetVideoFrameNativeTexture(wider));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->Width(), 6u);
    EXPECT_EQ(texels(other), std::vector<uint8_t>(48, 90));
    // Uploads are counted, not textures: three frames went into two textures.
    EXPECT_EQ(GetVideoFrameUploadCount(cache), 3u);
    for (VideoFrameTexture* f : {first, second, wider})
        ReleaseVideoFrameTexture(f);
    ReleaseVideoFrameTextureCache(cache);
}

TEST_F(MetalVideoCache, ATargetThroughTheCacheIsItsMetalTextureAndFallsBackWithoutOne)
{
    // Has to be set before Build, which reads it when it creates the target.
    surface->useCVTextureCache = 1;
    Build(64, 32, 64, 32, 0, 1);
    ASSERT_NE(surface->textureCache, nullptr);
    ASSERT_NE(surface->textureCacheTexture, nullptr);
    ASSERT_NE(surface->pixelBuffer, nullptr);
    EXPECT_EQ(surface->pixelBuffer->width, 64);
    EXPECT_EQ(surface->pixelBuffer->height, 32);
    // With the cache there is a target even at screen size without multisampling, and it is the
    // cache's own texture, not a copy.
    EXPECT_EQ(surface->targetColorRT.get(), GetMetalTextureFromCVTextureCache(surface->textureCacheTexture));
    EXPECT_EQ(surface->targetColorRT->Label(), "targetColorRT");
    // Cache textures are BGRA 8-bit whatever the surface's sRGB flag says.
    EXPECT_EQ(surface->targetColorRT->GetPixelFormat(), mtl::PixelFormatBGRA8Unorm);
    EXPECT_EQ(Metal(surface->colorBuffer)->texture, surface->targetColorRT);
    EXPECT_EQ(GetNativeTextureFromCVTextureCache(surface->textureCacheTexture),
              reinterpret_cast<intptr_t>(surface->targetColorRT.get()));

    // Without the shell's device no cache can be made: a device texture.
    ReleaseShellMetalDevice();
    // Recreating the surface also has to drop the old cache, its texture and the pixel buffer, so
    // that the new target does not depend on any of them.
    std::string printed = Printed([this] { RecreateSurfaceMTL(surface, false, true, false); });
    EXPECT_EQ(printed, "Error at CVOpenGLESTextureCacheCreate: -6661\n");
    EXPECT_EQ(surface->textureCache, nullptr);
    EXPECT_EQ(surface->textureCacheTexture, nullptr);
    EXPECT_EQ(surface->pixelBuffer, nullptr);
    ASSERT_TRUE(surface->targetColorRT);
    // The fallback texture follows the surface's sRGB flag again, unlike the cache texture before
    // it.
    EXPECT_EQ(surface->targetColorRT->GetPixelFormat(), mtl::PixelFormatBGRA8Unorm_sRGB);
}

TEST_F(MetalVideoCache, PixelBuffersTheCacheCannotReadAreRefusedWithTheMessage)
{
    VideoTextureCache* cache = CreateVideoTextureCache();
    ASSERT_NE(cache, nullptr);
    // The smallest consistent buffer: 4 texels of 4 bytes make a 16-byte row, and two rows make 32
    // bytes. The cases below start from a copy of it, and the unchanged original serves at the end
    // as the one that must be accepted.
    avf::CVPixelBuffer good;
    good.width = 4;
    good.height = 2;
    good.bytesPerRow = 16;
    good.data.assign(32, 0x7f);
    // The first size, the row length, the format and the byte count describe the buffer; askW and
    // askH are the size requested from the cache, and status is the number expected in the
    // message.
    struct Case
    {
        const char* what;
        int width, height, bytesPerRow;
        uint32_t format;
        size_t bytes;
        int askW, askH;
        int status;
    };
    // Most rows depart from the good buffer in one respect: 31 bytes is one short of 2 * 16, a
    // 12-byte row cannot hold 4 * 4 bytes, and a request 5 wide exceeds a width of 4. The status
    // distinguishes a wrong format, sizes that do not fit and an empty request.
    const Case cases[] = {
        {"not BGRA", 4, 2, 16, 0x34323076u, 32, 4, 2, -6680},
        {"bytes short of its rows", 4, 2, 16, avf::kCVPixelFormatType_32BGRA, 31, 4, 2, -6681},
        {"rows shorter than the width", 4, 2, 12, avf::kCVPixelFormatType_32BGRA, 32, 4, 2, -6681},
        // Four bytes a texel of this width wrap to 4 in int arithmetic.
        {"rows too wide to count in an int", 0x40000001, 2, 16, avf::kCVPixelFormatType_32BGRA, 32, 4, 2, -6681},
        {"asked larger than it is", 4, 2, 16, avf::kCVPixelFormatType_32BGRA, 32, 5, 2, -6681},
        {"asked empty", 4, 2, 16, avf::kCVPixelFormatType_32BGRA, 32, 0, 2, -6661},
    };
    for (const Case& c : cases)
    {
        avf::CVPixelBuffer pixels = good;
        pixels.width = c.width;
        pixels.height = c.height;
        pixels.bytesPerRow = c.bytesPerRow;
        pixels.pixelFormat = c.format;
        pixels.data.resize(c.bytes);
        VideoCacheTexture* texture = nullptr;
        const std::string printed =
            Printed([&] { texture = CreateTextureFromPixelBuffer(cache, &pixels, c.askW, c.askH); });
        EXPECT_EQ(texture, nullptr) << c.what;
        // The whole output is compared, so a second message or a different status fails the case
        // as well.
        EXPECT_EQ(printed, "Error at CVOpenGLESTextureCacheCreateTextureFromImage: " + std::to_string(c.status) + "\n")
            << c.what;
        ReleaseCacheTexture(texture);
    }
    // A missing buffer is reported with the same status as an empty request.
    const std::string printed = Printed([&] { EXPECT_EQ(CreateTextureFromPixelBuffer(cache, nullptr, 4, 2), nullptr); });
    EXPECT_EQ(printed, "Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6661\n");
    // The same cache has refused seven requests by now and must still serve a well-formed one.
    VideoCacheTexture* texture = CreateTextureFromPixelBuffer(cache, &good, 4, 2);
    EXPECT_NE(texture, nullptr);
    ReleaseCacheTexture(texture);
    ReleaseVideoTextureCache(cache);
}
} // namespace
