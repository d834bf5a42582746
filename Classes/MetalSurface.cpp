/*
 * Keeps the Metal textures and render surfaces behind a display surface and moves each frame
 * through them to the screen. RecreateSurfaceMTL prepares the layer, then the textures, then the
 * engine's render surfaces, which refer to those textures. In a frame, BeginFrameMTL takes a
 * drawable, PreparePresentMTL fills in what still has to reach it, PresentSurfaceMTL schedules it,
 * and FinishRepaintFrameMetal lets it go and commits. Whether targetColorRT exists decides the
 * path: with it the frame is blitted to the drawable, without it the engine draws or resolves
 * straight into the drawable. The engine's device reaches the main surface through the callbacks
 * that InstallMetalShellGlue sets.
 */
#include "Classes/MetalSurface.h"

#include "Classes/ShellOverlays.h"
#include "Classes/VeltoAppController.h"
#include "Classes/VideoTextureCache.h"

#include "core/base/Service.h"
#include "core/log/CallbackArray.h"
#include "core/log/Assert.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/metal/ClearMetal.h"
#include "Runtime/gfx/metal/DeviceMetal.h"
#include "Runtime/ios/PlatformUtilities.h"
#include "Runtime/ios/ShellFunctions.h"
#include "Runtime/textures/ShaderClear.h"

#include <cstdio>

namespace
{
bool g_MultisampleSupportedMTL = false;
mtl::Ref<mtl::Device> g_ShellDevice;
FinalBlitMetal g_FinalBlit;

const mtl::PixelFormat kColorFormat = mtl::PixelFormatBGRA8Unorm;       // 80
const mtl::PixelFormat kColorFormatSRGB = mtl::PixelFormatBGRA8Unorm_sRGB; // 81

// The layer, the target and the multisampled colour all take their format from here. They have to
// agree, because Metal resolves only between textures of the same pixel format.
mtl::PixelFormat ColorFormat(const VeltoDisplaySurfaceMTL* s)
{
    return s->srgb ? kColorFormatSRGB : kColorFormat;
}

// Null when there is no main display, when it has no surface yet, or when that surface belongs to
// another API; the api test is what makes the downcast valid. Callers must handle null.
VeltoDisplaySurfaceMTL* MainSurfaceMTL()
{
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    VeltoDisplaySurfaceBase* s = main != nullptr ? main->GetSurface() : nullptr;
    return s != nullptr && s->api == apiMetal ? static_cast<VeltoDisplaySurfaceMTL*>(s) : nullptr;
}

template <typename F> void ForEachSurfaceMTL(F f)
{
    // Every display of the manager, main first.
    DisplayManager& manager = DisplayManager::Instance();
    if (VeltoDisplaySurfaceMTL* main = MainSurfaceMTL())
        f(main);
    (void)manager;
}

// A Metal colour surface of a texture, resolving into another when given.
RenderSurfaceBase* ColorSurfaceOf(mtl::Texture* texture, mtl::Texture* resolve, int width, int height, int samples)
{
    RenderSurfaceMetal* s = InitRenderSurfaceMetal(nullptr, true, 2, 0, width, height, samples, true, 0);
    s->texture = texture;
    s->secondTexture = resolve;
    // The engine samples the registered texture, so with multisampling it has to be the resolved
    // one. PreparePresentMTL later passes this textureID to the final blit.
    RegisterSurfaceTextureMetal(s, resolve != nullptr ? resolve : texture);
    return s;
}

// Takes the pointer by reference and nulls it, so releasing twice, or releasing a buffer that was
// never built, does nothing. With a live device the texture ID is unregistered before the surface
// that holds it is deallocated; with no device left the record is simply deleted.
void DestroySurface(RenderSurfaceBase*& surface)
{
    if (surface == nullptr)
        return;
    auto* s = static_cast<RenderSurfaceMetal*>(surface);
    if (GfxDevice* device = PeekRealGfxDevice())
    {
        if (s->textureID != 0)
            device->UnregisterNativeTexture(s->textureID);
        device->DeallocRenderSurface(s);
    }
    else
        delete s;
    surface = nullptr;
}

// Returns null for a missing device or a zero dimension, so callers test the result before using
// it. The multisample type is set only above one sample, since Metal wants a plain 2D texture for
// a single one.
mtl::Ref<mtl::Texture> MakeTexture(mtl::Device* device, mtl::PixelFormat format, uint32_t w, uint32_t h, int samples)
{
    mtl::TextureDescriptor desc;
    desc.pixelFormat = format;
    desc.width = w;
    desc.height = h;
    if (samples > 1)
    {
        desc.textureType = mtl::TextureType2DMultisample;
        desc.sampleCount = static_cast<uint64_t>(samples);
    }
    return device != nullptr && w > 0 && h > 0 ? device->NewTextureWithDescriptor(desc) : nullptr;
}

// ---- the device's glue -------------------------------------------------------------------------------
void GlueInitRendering()
{
    ShellInitRendering();
}

// Reports 0 x 0 while there is no main display. Fractions are cut off, not rounded: 1023.9 becomes
// 1023.
void GlueScreenSize(unsigned* width, unsigned* height)
{
    *width = *height = 0;
    if (DisplayConnection* main = DisplayManager::Instance().MainDisplay())
    {
        double w = 0, h = 0;
        main->GetScreenSize(&w, &h);
        *width = static_cast<unsigned>(w);
        *height = static_cast<unsigned>(h);
    }
}

mtl::Device* GlueDevice()
{
    return g_ShellDevice.get();
}

mtl::CommandQueue* GlueQueue()
{
    VeltoDisplaySurfaceMTL* s = MainSurfaceMTL();
    return s != nullptr ? s->commandQueue.get() : nullptr;
}

void GlueStartFrameRendering()
{
    ForEachSurfaceMTL([](VeltoDisplaySurfaceMTL* s) { BeginFrameMTL(s); });
}

// The answer may differ from frame to frame: without a separate target BeginFrameMTL destroys
// colorBuffer and makes a new one around the new drawable, so the pointer must not be kept across
// frames.
RenderSurfaceMetal* GlueMainColor()
{
    VeltoDisplaySurfaceMTL* s = MainSurfaceMTL();
    return s != nullptr ? static_cast<RenderSurfaceMetal*>(s->colorBuffer) : nullptr;
}

RenderSurfaceMetal* GlueMainDepth()
{
    VeltoDisplaySurfaceMTL* s = MainSurfaceMTL();
    return s != nullptr ? static_cast<RenderSurfaceMetal*>(s->depthBuffer) : nullptr;
}

int GluePhysicalMemory()
{
    return 1024;
}

bool GlueVersion81()
{
    return true;
}

// The player may quit inside a frame: the frame recorded so far is
// committed, so that its present is not lost.
void FinishFrameAtCleanup()
{
    FinishRepaintFrameMetal();
}

void ClearInPass(uint32_t flags, const float color[4], float depth, int /*stencil*/)
{
    ClearWithShader(flags, color, depth, 0, nullptr);
}
} // namespace

void MarkMultisampleSupportedMTL()
{
    g_MultisampleSupportedMTL = true;
}

bool IsMultisampleSupportedMTL()
{
    return g_MultisampleSupportedMTL;
}

mtl::Device* ShellMetalDevice()
{
    return g_ShellDevice.get();
}

// Creates the device on the first call and keeps it on later ones; false means that no Metal
// device could be had, and the next call tries again.
bool MakeShellMetalDevice()
{
    if (!g_ShellDevice)
        g_ShellDevice = mtl::Device::CreateSystemDefaultDevice();
    return static_cast<bool>(g_ShellDevice);
}

void ReleaseShellMetalDevice()
{
    // The blit state was prepared through the device, so it is dropped before the shell's
    // reference to the device.
    g_FinalBlit = FinalBlitMetal();
    g_ShellDevice = nullptr;
}

void InstallMetalShellGlue()
{
    // The services are given the addresses of these tables, not local copies, so both tables are
    // static and outlive the call.
    static const MetalShellGlue kGlue{
        .initRendering = &GlueInitRendering,
        .screenSize = &GlueScreenSize,
        .device = &GlueDevice,
        .commandQueue = &GlueQueue,
        .startFrameRendering = &GlueStartFrameRendering,
        .mainColorSurface = &GlueMainColor,
        .mainDepthSurface = &GlueMainDepth,
        .notifyPresent = &NotifyPresentStatistics,
        .physicalMemoryMB = &GluePhysicalMemory,
        .systemVersion8_1 = &GlueVersion81,
    };
    Service<const MetalShellGlue>::Set(&kGlue);
    static const MetalClearHook kClear{&ClearInPass};
    Service<const MetalClearHook>::Set(&kClear);
    GetGlobalCallbacks().playerCleanup.Register(&FinishFrameAtCleanup);
}

// ---- surface records ---------------------------------------------------------------------------------
VeltoDisplaySurfaceMTL* NewDisplaySurfaceMTL(mtl::Device* device)
{
    VeltoDisplaySurfaceMTL* s = new VeltoDisplaySurfaceMTL();
    s->ownedLayer = std::make_unique<mtl::MetalLayer>();
    s->layer = s->ownedLayer.get();
    s->device = device;
    if (device != nullptr)
        s->commandQueue = device->NewCommandQueue();
    s->api = apiMetal;
    return s;
}

// The engine buffers are raw pointers that deleting the record would not free, so they have to be
// released before it. Null is accepted.
void DestroyDisplaySurfaceMTL(VeltoDisplaySurfaceMTL* s)
{
    if (s == nullptr)
        return;
    ReleaseSystemSurfaceMTL(s);
    ReleaseTargetSurfaceMTL(s);
    ReleaseDepthBufferMTL(s);
    ReleaseEngineBuffersMTL(s);
    delete s;
}

void BuildSystemSurfaceMTL(VeltoDisplaySurfaceMTL* s)
{
    s->systemColorRB = nullptr;
    s->layer->SetPresentsWithTransaction(false);
    s->layer->SetDrawsAsynchronously(true);
    s->layer->SetBackgroundColor(0, 0, 0, 1);
    s->layer->SetDevice(s->device.get());
    s->layer->SetPixelFormat(ColorFormat(s));
    // DrawShellOverlaysMetal copies into the drawable's texture with a blit encoder, which Metal
    // does not allow on a framebuffer-only texture.
    s->layer->SetFramebufferOnly(false);
    s->layer->SetDrawableSize(static_cast<int>(s->systemWidth), static_cast<int>(s->systemHeight));
    s->colorFormat = static_cast<uint32_t>(ColorFormat(s));
}

void ReleaseSystemSurfaceMTL(VeltoDisplaySurfaceMTL* s)
{
    s->systemColorRB = nullptr;
}

// Makes only the textures that the path to the screen needs. With a 2048 x 1536 screen, a 1024 x
// 768 target and 4 samples, both are made: the 4-sample colour resolves into targetColorRT, which
// is later blitted to the screen. With equal sizes, one sample and no texture cache neither is
// made, and the engine draws into the drawable itself.
void BuildTargetSurfaceMTL(VeltoDisplaySurfaceMTL* s)
{
    ReleaseTargetSurfaceMTL(s);
    if (s->targetWidth != s->systemWidth || s->targetHeight != s->systemHeight || s->useCVTextureCache)
    {
        // The texture cache is tried first; when it gives nothing, an ordinary texture of the same
        // size and format takes its place.
        if (BuildSurfaceCacheTexture(s, static_cast<int>(s->targetWidth), static_cast<int>(s->targetHeight)))
            s->targetColorRT = GetMetalTextureFromCVTextureCache(s->textureCacheTexture);
        else
            s->targetColorRT = MakeTexture(s->device.get(), ColorFormat(s), s->targetWidth, s->targetHeight, 1);
        if (s->targetColorRT)
            s->targetColorRT->SetLabel("targetColorRT");
    }
    if (s->msaaSamples > 1)
    {
        s->targetAAColorRT = MakeTexture(s->device.get(), ColorFormat(s), s->targetWidth, s->targetHeight,
                                         s->msaaSamples);
        if (s->targetAAColorRT)
            s->targetAAColorRT->SetLabel("targetAAColorRT");
    }
}

void ReleaseTargetSurfaceMTL(VeltoDisplaySurfaceMTL* s)
{
    s->targetColorRT = nullptr;
    s->targetAAColorRT = nullptr;
    ReleaseSurfaceTextureCache(s);
}

void BuildDepthBufferMTL(VeltoDisplaySurfaceMTL* s)
{
    // Metal requires all attachments of a pass to have the same sample count, so depth and stencil
    // follow the colour. A setting of 0 or 1 both mean a single sample here.
    const int samples = s->msaaSamples > 1 ? s->msaaSamples : 1;
    s->depthRB = MakeTexture(s->device.get(), mtl::PixelFormatDepth32Float, s->targetWidth, s->targetHeight, samples);
    s->stencilRB = MakeTexture(s->device.get(), mtl::PixelFormatStencil8, s->targetWidth, s->targetHeight, samples);
}

void ReleaseDepthBufferMTL(VeltoDisplaySurfaceMTL* s)
{
    s->depthRB = nullptr;
    s->stencilRB = nullptr;
}

// Wraps the current textures in render surfaces, so it must run after the target and depth
// textures are built. The old surfaces are released first; otherwise their raw pointers would be
// overwritten and leaked.
void BuildEngineBuffersMTL(VeltoDisplaySurfaceMTL* s)
{
    ReleaseEngineBuffersMTL(s);
    const int w = static_cast<int>(s->targetWidth), h = static_cast<int>(s->targetHeight);
    const int samples = s->msaaSamples > 1 ? s->msaaSamples : 1;
    // Multisampled colour is chosen first, with targetColorRT as its resolve texture if there is
    // one. If there is none, the resolve stays empty until BeginFrameMTL supplies the drawable's
    // texture.
    if (s->targetAAColorRT)
        s->colorBuffer = ColorSurfaceOf(s->targetAAColorRT.get(), s->targetColorRT.get(), w, h, samples);
    else if (s->targetColorRT)
        s->colorBuffer = ColorSurfaceOf(s->targetColorRT.get(), nullptr, w, h, 1);
    else
        s->colorBuffer = CreateDummySurfaceMetal(true, static_cast<int>(s->systemWidth),
                                                 static_cast<int>(s->systemHeight), true);
    RenderSurfaceMetal* depth = InitRenderSurfaceMetal(nullptr, false, 2, 0, w, h, samples, true, 0);
    depth->texture = s->depthRB;
    depth->secondTexture = s->stencilRB;
    s->depthBuffer = depth;
    // Only a separate target needs the screen as a second surface. The colour placeholder is
    // exchanged for the real drawable in each frame that gets one; the depth one stays as it is.
    // Without a target both pointers remain null after the release above.
    if (s->targetColorRT)
    {
        s->systemColorBuffer = CreateDummySurfaceMetal(true, static_cast<int>(s->systemWidth),
                                                       static_cast<int>(s->systemHeight), true);
        s->systemDepthBuffer = CreateDummySurfaceMetal(false, static_cast<int>(s->systemWidth),
                                                       static_cast<int>(s->systemHeight), true);
    }
}

void ReleaseEngineBuffersMTL(VeltoDisplaySurfaceMTL* s)
{
    DestroySurface(s->colorBuffer);
    DestroySurface(s->systemColorBuffer);
    DestroySurface(s->depthBuffer);
    DestroySurface(s->systemDepthBuffer);
}

// EndFrameMTL clears systemColorRB, so between frames rebuildSystem is true even when
// systemChanged is false, and the depth buffer is then rebuilt too. The target is rebuilt only on
// request. The engine buffers come last because they refer to the textures made in the steps
// before.
void RecreateSurfaceMTL(VeltoDisplaySurfaceMTL* s, bool systemChanged, bool rebuildTarget, bool rebuildDepth)
{
    // Outside a frame the system surface has no drawable texture: it and
    // the engine buffers are always rebuilt.
    const bool rebuildSystem = systemChanged || !s->systemColorRB;
    if (rebuildSystem)
        BuildSystemSurfaceMTL(s);
    if (rebuildTarget)
        BuildTargetSurfaceMTL(s);
    if (rebuildDepth || rebuildSystem)
        BuildDepthBufferMTL(s);
    BuildEngineBuffersMTL(s);
}

// ---- per frame -------------------------------------------------------------------------------------
void BeginFrameMTL(VeltoDisplaySurfaceMTL* s)
{
    // The old drawable is let go before the next is asked for: a Metal layer has only a few, and
    // holding one while waiting for another can stall the request.
    s->drawable = nullptr;
    s->drawable = s->layer->NextDrawable();
    // With no drawable the buffers stay as they were, and PresentSurfaceMTL skips the present
    // because s->drawable is null.
    if (!s->drawable)
        return;
    s->systemColorRB = s->drawable->GetTexture();
    if (!s->systemColorRB)
    {
        if (const DetachCamerasFromSurface* cameras = Service<const DetachCamerasFromSurface>::Get())
            cameras->detach(s->colorBuffer, s->depthBuffer);
        return;
    }
    const int sysW = static_cast<int>(s->systemWidth), sysH = static_cast<int>(s->systemHeight);
    if (s->targetColorRT)
    {
        // Drawables come from a pool and their textures change from frame to frame, so the surface
        // around the screen is made anew each time.
        DestroySurface(s->systemColorBuffer);
        s->systemColorBuffer = ColorSurfaceOf(s->systemColorRB.get(), nullptr, sysW, sysH, 1);
    }
    else
    {
        // Here the engine's own colour surface depends on the drawable. With multisampling the
        // drawable's texture is the resolve destination; otherwise it is drawn into directly.
        DestroySurface(s->colorBuffer);
        const int w = static_cast<int>(s->targetWidth), h = static_cast<int>(s->targetHeight);
        s->colorBuffer = s->targetAAColorRT
                             ? ColorSurfaceOf(s->targetAAColorRT.get(), s->systemColorRB.get(), w, h, s->msaaSamples)
                             : ColorSurfaceOf(s->systemColorRB.get(), nullptr, w, h, 1);
    }
}

void EndFrameMTL(VeltoDisplaySurfaceMTL* s)
{
    s->systemColorRB = nullptr;
    s->drawable = nullptr;
}

// Must run before PresentSurfaceMTL and the commit, while the frame's command buffer can still
// take work. Without a separate target the frame is already bound for the drawable, so there is
// nothing to blit.
void PreparePresentMTL(VeltoDisplaySurfaceMTL* s, bool showsOverlays)
{
    GfxDeviceMetal* device = GetCurrentDeviceMetal();
    if (s->targetColorRT)
    {
        VELTO_ASSERT(s->systemColorBuffer != 0 && s->systemDepthBuffer != 0);
        auto* target = static_cast<RenderSurfaceMetal*>(s->systemColorBuffer);
        auto* source = static_cast<RenderSurfaceMetal*>(s->colorBuffer);
        // The screen surface may still be the placeholder from BuildEngineBuffersMTL, so its
        // texture is tested before the blit.
        if (device != nullptr && target != nullptr && target->texture && source != nullptr)
            if (PrepareFinalBlitMetal(g_FinalBlit, *device, target))
                DrawFinalBlitMetal(g_FinalBlit, *device, source->textureID);
    }
    NotifyRenderDelegateFrameResolved();
    // Nobody sees a present that is not read back (a window shows GLES
    // only): the overlays are drawn for those that are.
    if (!showsOverlays || device == nullptr || !s->device || !s->systemColorRB ||
        !s->layer->KeepsNextPresentedFrame())
        return;
    const std::vector<ShellOverlay> overlays = CollectShellOverlays();
    if (overlays.empty())
        return;
    // After the frame's last pass, so that its multisampled colour is
    // resolved into the drawable first.
    device->EndRenderPass();
    // Ending the pass matters for the encoder as well: a Metal command buffer allows one open
    // encoder at a time, and the overlays need a blit encoder on this one.
    if (mtl::CommandBuffer* commands = device->GetCurrentCommandBuffer())
    {
        double pw = 0, ph = 0;
        MainViewPointSize(int(s->systemWidth), int(s->systemHeight), pw, ph);
        DrawShellOverlaysMetal(*s->device, *commands, *s->systemColorRB, pw, ph, overlays);
    }
}

// The caller must have no encoder open on the command buffer, and must commit it afterwards. The
// pictures are copied in list order, so a later overlay covers an earlier one; a blit copy
// replaces pixels and does not blend them. Targets that are multisampled or not four 8-bit
// channels are left untouched, as the composed bytes could not be copied into them.
void DrawShellOverlaysMetal(mtl::Device& device, mtl::CommandBuffer& commands, mtl::Texture& target,
                            double pointsWidth, double pointsHeight, const std::vector<ShellOverlay>& overlays)
{
    const mtl::PixelFormat format = target.GetPixelFormat();
    const bool bgra = format == mtl::PixelFormatBGRA8Unorm || format == mtl::PixelFormatBGRA8Unorm_sRGB;
    if (overlays.empty() || target.SampleCount() > 1 ||
        !(bgra || format == mtl::PixelFormatRGBA8Unorm || format == mtl::PixelFormatRGBA8Unorm_sRGB))
        return;
    const int width = int(target.Width()), height = int(target.Height());
    mtl::Ref<mtl::BlitCommandEncoder> blit;
    for (const ShellOverlay& overlay : overlays)
    {
        ShellOverlayPlacement at;
        if (!PlaceShellOverlay(overlay, width, height, pointsWidth, pointsHeight, at))
            continue;
        const int w = at.x1 - at.x0, h = at.y1 - at.y0;
        std::vector<uint8_t> pixels = ComposeShellOverlay(overlay, w, h, at.scale);
        // The composed pixels have red first, so red and blue change places for a BGRA target: 10,
        // 20, 30, 255 becomes 30, 20, 10, 255. Writing the bound as i + 3 < size also keeps the
        // loop from running on an empty buffer, where size - 3 would wrap around.
        if (bgra)
            for (size_t i = 0; i + 3 < pixels.size(); i += 4)
                std::swap(pixels[i], pixels[i + 2]);
        // A texture of each overlay's own: the blits read them when the
        // command buffer runs, after every one was filled. Same format as
        // the target, so the copy moves the bytes as they are.
        mtl::TextureDescriptor desc;
        desc.pixelFormat = format;
        desc.width = uint64_t(w);
        desc.height = uint64_t(h);
        mtl::Ref<mtl::Texture> picture = device.NewTextureWithDescriptor(desc);
        if (!picture)
            continue;
        picture->ReplaceRegion(mtl::Region::Make2D(0, 0, uint64_t(w), uint64_t(h)), 0, pixels.data(),
                               uint64_t(w) * 4);
        // The encoder is opened at the first overlay that has a picture, so a list in which none
        // can be placed records nothing.
        if (!blit)
            blit = commands.BlitCommandEncoderNew();
        if (!blit)
            return;
        // x0 to x1 is the whole picture and cx0 to cx1 the part to copy. With x0 = -20, x1 = 80,
        // cx0 = 0 and cx1 = 80 the picture is 100 wide, and 80 columns are read from column 20 and
        // written at column 0. cx0 and cy0 must not lie before x0 and y0, or the unsigned casts
        // would wrap.
        blit->CopyFromTexture(picture.get(), 0, 0, {uint64_t(at.cx0 - at.x0), uint64_t(at.cy0 - at.y0), 0},
                              {uint64_t(at.cx1 - at.cx0), uint64_t(at.cy1 - at.cy0), 1}, &target, 0, 0,
                              {uint64_t(at.cx0), uint64_t(at.cy0), 0});
    }
    // Metal requires an encoder to be ended before its command buffer is committed or another
    // encoder is opened.
    if (blit)
        blit->EndEncoding();
}

// Works apart from the engine's frame: it takes a drawable and a command buffer of its own and
// leaves s->drawable and systemColorRB alone.
void PresentShellOverlaysOnlyMTL(VeltoDisplaySurfaceMTL* s, const std::vector<ShellOverlay>& overlays)
{
    if (s == nullptr || s->layer == nullptr || !s->device || !s->commandQueue || overlays.empty())
        return;
    mtl::Ref<mtl::Drawable> drawable = s->layer->NextDrawable();
    mtl::Texture* texture = drawable ? drawable->GetTexture() : nullptr;
    if (texture == nullptr)
        return;
    mtl::Ref<mtl::CommandBuffer> commands = s->commandQueue->CommandBufferNew();
    mtl::RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = texture;
    pass.colorAttachments[0].loadAction = mtl::LoadActionClear;
    pass.colorAttachments[0].storeAction = mtl::StoreActionStore;
    pass.colorAttachments[0].clearColor = {0, 0, 0, 1};
    // The pass draws nothing; its clear load action alone makes the drawable black. It is ended at
    // once so that the overlays can open their blit encoder.
    if (mtl::Ref<mtl::RenderCommandEncoder> clear = commands->RenderCommandEncoderWithDescriptor(pass))
        clear->EndEncoding();
    double pw = 0, ph = 0;
    MainViewPointSize(int(s->systemWidth), int(s->systemHeight), pw, ph);
    DrawShellOverlaysMetal(*s->device, *commands, *texture, pw, ph, overlays);
    // A present has to be scheduled before the commit, since a committed command buffer takes no
    // more work.
    commands->PresentDrawable(drawable.get());
    commands->Commit();
}

// Only schedules the present on the frame's command buffer; it takes effect once
// FinishRepaintFrameMetal commits that buffer.
void PresentSurfaceMTL(VeltoDisplaySurfaceMTL* s)
{
    if (!s->drawable)
        return;
    if (mtl::CommandBuffer* commands = GetCurrentCommandBufferMetal())
        commands->PresentDrawable(s->drawable.get());
}

void StartRepaintFrameMetal()
{
    VeltoDisplaySurfaceMTL* s = MainSurfaceMTL();
    if (s == nullptr)
        return;
    StartDisplayFrameMetal(static_cast<RenderSurfaceMetal*>(s->colorBuffer),
                           static_cast<RenderSurfaceMetal*>(s->depthBuffer));
}

// PresentSurfaceMTL has to come before this: EndFrameMTL nulls the drawable, after which a present
// would return without doing anything. When the device hands back no command buffer there is
// nothing to commit, but the surfaces are still reset.
void FinishRepaintFrameMetal()
{
    ForEachSurfaceMTL([](VeltoDisplaySurfaceMTL* s) { EndFrameMTL(s); });
    if (mtl::Ref<mtl::CommandBuffer> commands = FinishDisplayFrameMetal())
        commands->Commit();
}
