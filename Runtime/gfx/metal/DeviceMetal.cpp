// The Metal device: creation and capabilities, the frame's command buffer
// and its completion, render passes with their load and store actions,
// viewport and scissor, presentation and the final blit.
#include "Runtime/gfx/metal/DeviceMetal.h"

#include "core/log/LogAssert.h"
#include "Runtime/gfx/GenericDynamicVBO.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDeviceCreation.h"
#include "Runtime/gfx/TextureCaps.h"
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/gfx/metal/ClearMetal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
const char* const kMetalClassNames[] = {
    "MTLDepthStencilDescriptor",
    "MTLStencilDescriptor",
    "MTLRenderPipelineDescriptor",
    "MTLRenderPipelineColorAttachmentDescriptor",
    "MTLRenderPassDescriptor",
    "MTLRenderPassAttachmentDescriptor",
    "MTLRenderPassColorAttachmentDescriptor",
    "MTLRenderPassDepthAttachmentDescriptor",
    "MTLRenderPassStencilAttachmentDescriptor",
    "MTLSamplerDescriptor",
    "MTLVertexDescriptor",
    "MTLVertexAttributeDescriptor",
    "MTLVertexBufferLayoutDescriptor",
    "MTLTextureDescriptor",
};

// The decrement keeps an exact power as it is: 1024 becomes 1023, whose bits are already filled,
// and comes back as 1024, while 1000 becomes 999, is filled to 1023 and also gives 1024. Zero is
// answered apart, because the decrement would wrap. A v above 0x80000000 fills all 32 bits and the
// final addition wraps to 0.
unsigned RoundUpToPowerOfTwo(unsigned v)
{
    if (v == 0)
        return 1;
    --v;
    for (unsigned shift = 1; shift < 32; shift <<= 1)
        v |= v >> shift;
    return v + 1;
}

// Runs before the device object exists, so it takes the Metal device as an argument. The texture
// caps are derived from the GfxCaps entries, so the format flags have to be final before the copy
// loops at the end.
void FillCapsMetal(mtl::Device& device)
{
    ConsolePrintf("Initializing Metal device caps\n");
    GfxCaps& caps = GetGfxCaps();
    caps.rendererString = device.Name();
    caps.vendorString = "Apple";
    caps.driverVersionString = caps.versionString = caps.fullVersionString = "Metal";
    caps.shaderCapsLevel = 30;
    caps.shaderCapsExtra = 0;
    // Without the shell's callback 1024 MB are assumed. The reported video memory is a quarter of
    // the rounded size: 1000 MB rounds up to 1024 and gives 256. The floor of 1 keeps a negative
    // answer from turning into a huge unsigned number.
    const int memory = ShellGlueMetal().physicalMemoryMB != nullptr ? ShellGlueMetal().physicalMemoryMB() : 1024;
    caps.videoMemoryMB = static_cast<float>(RoundUpToPowerOfTwo(static_cast<unsigned>(std::max(memory, 1))) / 4);
    caps.maxAnisotropy = caps.maxTexUnits = caps.maxTexCoords = caps.maxTexImageUnits = 16;
    caps.maxTextureSize = caps.maxCubeMapSize = caps.maxRenderTextureSize = 4096;
    caps.maxMRTs = 4;
    caps.npotSupport = caps.npotRenderTextureSupport = kNPOTRenderTextureFull;
    caps.hasBlendDstColor = caps.hasSeparateAlphaBlend = caps.hasBlendSubtract = caps.hasBlendMinMax = true;
    caps.has3DTextures = caps.hasRenderTextures = caps.hasTwoSidedStencil = caps.hasRenderTargetStencil = true;
    caps.hasShadowSamplers = true;
    caps.hasScissoredClear = caps.desktopQualityFlag = caps.desktopRenderFlag = false;
    // Vertex inputs are Metal attributes 0 to 15 (targets 12 to 27).
    caps.alternativeAttributeNumbering = true;
    for (int f = 14; f <= 20; ++f)
        caps.supportsTextureFormat[f] = true;
    for (int f = 30; f <= 33; ++f)
        caps.supportsTextureFormat[f] = true;
    for (int f = 41; f <= 47; ++f)
        caps.supportsTextureFormat[f] = true;
    caps.supportsTextureFormat[9] = false;
    for (int f : {0, 1, 2, 3, 4, 5, 6, 8, 11, 12, 13, 14, 15, 16, 17, 18, 19})
        caps.supportsRenderTextureFormat[f] = true;

    TextureCaps& t = GetTextureCaps();
    t.usesGLStyleProjection = false;
    t.readbackIsUpsideDown = false;
    for (int f = 0; f < TextureCaps::kTextureFormatCount && f < GfxCaps::kTextureFormatCount; ++f)
        t.supportsTextureFormat[f] = caps.supportsTextureFormat[f];
    for (int f = 0; f < TextureCaps::kRenderTextureFormatCount; ++f)
        t.colorSampleMask[f] = t.colorSampleMaskSRGB[f] = caps.supportsRenderTextureFormat[f] ? 0x16u : 0u;
    t.depthSampleMask[0] = t.depthSampleMask[1] = t.depthSampleMask[2] = 0x16u;
}

GfxDeviceMetal* gDeviceMetal = nullptr;

// Stands for the surface's own pending action. It differs from the real codes 0, 1 and 2, and
// SetRenderTargetsImmediate replaces it before a pass is opened.
const uint8_t kLoadFromSurface = 0xFF;
} // namespace

// Gives a valid reference in either case: with no service registered it is a table of null
// pointers. Callers therefore test the function pointer they want to call, not the table.
const MetalShellGlue& ShellGlueMetal()
{
    static constexpr MetalShellGlue kNone{};
    const MetalShellGlue* glue = Service<const MetalShellGlue>::Get();
    return glue != nullptr ? *glue : kNone;
}

GfxDeviceMetal* GetCurrentDeviceMetal()
{
    return gDeviceMetal;
}

// ---- creation ---------------------------------------------------------------------------------------
GfxDevice* CreateGfxDeviceMetal(int /*renderer*/, int /*request*/)
{
    const MetalShellGlue& glue = ShellGlueMetal();
    if (glue.initRendering != nullptr)
        glue.initRendering();
    unsigned width = 0, height = 0;
    if (glue.screenSize != nullptr)
        glue.screenSize(&width, &height);
    ConsolePrintf("Init: screen size %ux%u\n", width, height);
    mtl::Device* device = glue.device != nullptr ? glue.device() : nullptr;
    if (device == nullptr)
        return nullptr;
    FillCapsMetal(*device);
    return new GfxDeviceMetal(device);
}

GfxDeviceMetal::GfxDeviceMetal(mtl::Device* device)
    : m_Device(device),
      m_VertexDeclarations(
          this,
          [](void*, const VertexChannelsLayout& layout) -> VertexDeclaration* {
              // The opaque VertexDeclaration is a heap copy of the layout. The deleter below has
              // to cast back to the same type, and so does code that reads a declaration.
              return reinterpret_cast<VertexDeclaration*>(new VertexChannelsLayout(layout));
          },
          [](void*, VertexDeclaration* declaration) { delete reinterpret_cast<VertexChannelsLayout*>(declaration); })
{
    for (const char* name : kMetalClassNames)
        VELTO_ASSERT(mtl::HasClassNamed(name));
    m_World = m_View = m_ViewProjection = m_WorldView = m_ProjectionAsPassed = m_DeviceProjection =
        Matrix4x4f(Matrix4x4f::IdentityTag());
    m_BackColor.samples = m_BackDepth.samples = 1;
    m_BackColor.backBuffer = m_BackDepth.backBuffer = true;
    m_BackColor.colorSurface = true;
    m_BackDepth.colorSurface = false;
    m_BackBufferColor = &m_BackColor;
    m_BackBufferDepth = &m_BackDepth;
    gDeviceMetal = this;
    NextConstantBuffer();
    InvalidateState();
    ResetFrameStats();
    m_Renderer = kGfxRendererMetal;
    m_Threadable = true;
    m_DeviceValue = -1;
    m_GlobalDepthBias = m_GlobalSlopeDepthBias = 0.0f;
    m_UserBackfaceMode = false;
    m_BackEndValue = 2;
    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    m_DefaultVertex = m_Device->NewBufferWithBytes(ones, sizeof(ones), 0);
}

GfxDeviceMetal::~GfxDeviceMetal()
{
    // A frame still being recorded (the player quit inside it) is committed:
    // its present is not lost.
    if (m_CommandBuffer)
    {
        // Metal does not accept a commit while an encoder of the buffer is still open, so the pass
        // is closed first.
        EndRenderPass();
        m_CommandBuffer->Commit();
        m_CommandBuffer = nullptr;
    }
    ReleaseSharedResources();
    m_VertexDeclarations.Clear();
    for (mtl::Ref<mtl::Buffer>& buffer : m_Ring.buffers)
        buffer = nullptr;
    m_Samplers.clear();
    m_DefaultVertex = nullptr;
    // A newer device may already have made itself current; its pointer must survive the
    // destruction of the older one.
    if (gDeviceMetal == this)
        gDeviceMetal = nullptr;
}

// Forgets what was last bound, so that later draws bind it anew. Bindings belong to one Metal
// render encoder and are not carried to the next, which is why SetRenderTargets and PresentFrame
// call this. The states chosen by the engine, such as m_Blend and m_Depth, stay.
void GfxDeviceMetal::InvalidateState()
{
    m_RasterDirty = m_DepthStencilDirty = true;
    m_RebindTextures = true;
    for (int i = 0; i < 5; ++i)
    {
        m_BoundVertexBuffers[i] = nullptr;
        m_BoundVertexOffsets[i] = ~uint64_t(0);
    }
    m_BoundPipeline = nullptr;
    m_StencilRef = -1;
}

// The back-buffer pointers are set once, at construction: a loading thread
// reads them (a camera made there starts on the back buffer) while the main
// thread starts each frame, so a frame only copies the drawable's description.
void GfxDeviceMetal::SetBackBufferColorSurface(RenderSurfaceBase* surface)
{
    if (surface != nullptr && surface != &m_BackColor)
        CopyRenderSurfaceDesc(&m_BackColor, surface);
}

void GfxDeviceMetal::SetBackBufferDepthSurface(RenderSurfaceBase* surface)
{
    if (surface != nullptr && surface != &m_BackDepth)
        CopyRenderSurfaceDesc(&m_BackDepth, surface);
}

// ---- frame ------------------------------------------------------------------------------------------
void GfxDeviceMetal::NewCommandBuffer()
{
    // The shell's queue is looked up again for each new command buffer; a queue of the device's
    // own is made when there is none yet. StartDisplayFrame and BeginFrame call this only while
    // m_CommandBuffer is null, since a buffer still held would be replaced here without a commit.
    const MetalShellGlue& glue = ShellGlueMetal();
    mtl::CommandQueue* queue = glue.commandQueue != nullptr ? glue.commandQueue() : nullptr;
    if (queue != nullptr)
        m_Queue = queue;
    if (!m_Queue)
        m_Queue = m_Device->NewCommandQueue();
    m_CommandBuffer = m_Queue->CommandBufferNew();
    m_CommandSerial += 1;
}

// Moves to a new frame number and makes the back buffer the target. A command buffer already being
// recorded is continued, so earlier work goes into the same buffer; the queue fetched in that case
// serves the next one.
void GfxDeviceMetal::StartDisplayFrame(RenderSurfaceMetal* color, RenderSurfaceMetal* depth)
{
    m_FrameCounter.fetch_add(1, std::memory_order_acq_rel);
    if (!m_CommandBuffer)
        NewCommandBuffer();
    else
    {
        const MetalShellGlue& glue = ShellGlueMetal();
        if (glue.commandQueue != nullptr && glue.commandQueue() != nullptr)
            m_Queue = glue.commandQueue();
    }
    SetBackBufferColorSurface(color);
    SetBackBufferDepthSurface(depth);
    // The value 1 differs from kMetalLoadActionDontCare (2), so BeginRenderPass keeps the old
    // contents unless the pass opens with a clear.
    m_BackColor.loadAction = m_BackDepth.loadAction = 1;
    RenderTargetSetup setup;
    setup.color[0] = &m_BackColor;
    setup.depth = &m_BackDepth;
    setup.colorCount = 1;
    SetRenderTargets(setup);
    NextConstantBuffer();
    m_Ring.blockSize = 0;
    std::fill(std::begin(m_Ring.stageOffsets), std::end(m_Ring.stageOffsets), 0u);
}

// Can run several times in one frame: the surfaces are fetched only when the frame counter differs
// from the last fetched one. A first call at counter 0 also fetches, because m_LastFetchedFrame
// starts at -1. The command buffer made here serves rendering that begins without
// StartDisplayFrame.
void GfxDeviceMetal::BeginFrame()
{
    const uint32_t frame = GetFrameCounter();
    if (static_cast<int64_t>(frame) != m_LastFetchedFrame)
    {
        const MetalShellGlue& glue = ShellGlueMetal();
        if (glue.startFrameRendering != nullptr)
            glue.startFrameRendering();
        if (glue.mainColorSurface != nullptr && glue.mainColorSurface() != nullptr)
            CopyRenderSurfaceDesc(&m_BackColor, glue.mainColorSurface());
        if (glue.mainDepthSurface != nullptr && glue.mainDepthSurface() != nullptr)
            CopyRenderSurfaceDesc(&m_BackDepth, glue.mainDepthSurface());
        m_LastFetchedFrame = frame;
    }
    SetInsideFrame(true);
    if (!m_CommandBuffer)
        NewCommandBuffer();
}

// Closes the pass and reports the frame, but commits nothing: the command buffer stays with the
// device until FinishDisplayFrame hands it out.
void GfxDeviceMetal::PresentFrame()
{
    EndRenderPass();
    const MetalShellGlue& glue = ShellGlueMetal();
    if (glue.notifyPresent != nullptr)
        glue.notifyPresent();
    InvalidateState();
}

// Passes the recorded frame to the caller, who has to commit it; null when there is no command
// buffer. Metal wants the handler attached before the commit. It captures the frame number by
// value, as the counter may have moved on by the time the GPU finishes.
mtl::Ref<mtl::CommandBuffer> GfxDeviceMetal::FinishDisplayFrame()
{
    if (!m_CommandBuffer)
        return nullptr;
    EndRenderPass();
    const uint32_t frame = GetFrameCounter();
    std::atomic<uint32_t>* completed = &m_LastCompletedFrame;
    // Metal runs this on a thread of its own choosing, hence the atomic. The release store pairs
    // with the acquire load in GetLastCompletedFrame.
    m_CommandBuffer->AddCompletedHandler(
        [completed, frame](mtl::CommandBuffer*) { completed->store(frame, std::memory_order_release); });
    mtl::Ref<mtl::CommandBuffer> buffer = std::move(m_CommandBuffer);
    m_CommandBuffer = nullptr;
    return buffer;
}

// ---- render passes ----------------------------------------------------------------------------------
RenderSurfaceBase* GfxDeviceMetal::GetActiveRenderColorSurface(int index) const
{
    return index >= 0 && index < kMaxSupportedRenderTargets ? m_Active.setup.color[index] : nullptr;
}

// Does nothing unless a pass is open, so repeated calls do no harm. Colour target 0 is read before
// the setup is emptied, as its mip levels may have to be rebuilt from what the pass has just
// drawn. That blit needs the render encoder ended, because a command buffer takes one encoder at a
// time.
void GfxDeviceMetal::EndRenderPass()
{
    if (m_EncoderState != 1)
        return;
    m_Encoder->EndEncoding();
    m_Encoder = nullptr;
    auto* color0 = static_cast<RenderSurfaceMetal*>(m_Active.setup.color[0]);
    if (color0 != nullptr && color0->texture && (color0->flags & kMetalSurfaceHasMipMap) &&
        (color0->flags & kMetalSurfaceGenerateMips) && m_CommandBuffer)
    {
        mtl::Ref<mtl::BlitCommandEncoder> blit = m_CommandBuffer->BlitCommandEncoderNew();
        if (blit)
        {
            blit->GenerateMipmapsForTexture(color0->texture.get());
            blit->EndEncoding();
        }
    }
    m_EncoderState = 2;
    // With colour 0 and depth emptied, SetRenderTargets sees a difference even when the caller
    // asks for the same targets again. Otherwise it would return early, state 2 would stay and
    // nothing would be drawn.
    m_Active.setup.color[0] = nullptr;
    m_Active.setup.depth = nullptr;
}

// Selecting the setup that is already active costs nothing: no statistics, no new pass. A changed
// setup leads to a new encoder, so the remembered bindings are dropped as well.
void GfxDeviceMetal::SetRenderTargets(const RenderTargetSetup& setup)
{
    const RenderTargetSetup& a = m_Active.setup;
    const bool same = std::equal(std::begin(a.color), std::end(a.color), std::begin(setup.color)) &&
                      a.depth == setup.depth && a.colorCount == setup.colorCount && a.mipLevel == setup.mipLevel &&
                      a.cubeFace == setup.cubeFace && a.flags == setup.flags;
    if (same)
        return;
    m_Stats.counters.renderTargetChanges += 1;
    InvalidateState();
    RenderTargetSetupMetal full;
    full.setup = setup;
    // The surfaces' pending actions decide (DiscardContents sets them).
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        full.colorLoad[i] = full.colorStore[i] = kLoadFromSurface;
    full.depthLoad = full.depthStore = kLoadFromSurface;
    SetRenderTargetsImmediate(full);
}

// Makes a setup active without opening its pass. Unlike SetRenderTargets it does not compare
// first, so passing the targets already in use still ends the pass and starts over.
void GfxDeviceMetal::SetRenderTargetsImmediate(const RenderTargetSetupMetal& setup)
{
    // Has to come before the assignment: EndRenderPass works on the old targets and then empties
    // colour 0 and depth in m_Active, which would wipe the new setup.
    EndRenderPass();
    m_Active = setup;
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
    {
        auto* s = static_cast<RenderSurfaceMetal*>(m_Active.setup.color[i]);
        // Explicit codes from the caller stay; only the 0xFF marker is replaced. An empty slot
        // gets 0, which means load and store.
        if (m_Active.colorLoad[i] == kLoadFromSurface)
            m_Active.colorLoad[i] = s != nullptr ? s->loadAction : 0;
        if (m_Active.colorStore[i] == kLoadFromSurface)
            m_Active.colorStore[i] = s != nullptr ? s->storeAction : 0;
    }
    auto* depth = static_cast<RenderSurfaceMetal*>(m_Active.setup.depth);
    if (m_Active.depthLoad == kLoadFromSurface)
        m_Active.depthLoad = depth != nullptr ? depth->loadAction : 0;
    if (m_Active.depthStore == kLoadFromSurface)
        m_Active.depthStore = depth != nullptr ? depth->storeAction : 0;
    // The pass is opened later, so that a Clear arriving before the first draw becomes its load
    // action instead of a draw of its own.
    m_EncoderState = 0;
    const RenderSurfaceBase* color0 = m_Active.setup.color[0];
    // The size is that of the selected mip level: width 256 at level 2 gives 64. Without a colour
    // target 0 the rectangle is empty. A rectangle over the full height is the same bottom-up and
    // top-down, so the applied copies need no flip.
    const int w = color0 != nullptr ? color0->width >> m_Active.setup.mipLevel : 0;
    const int h = color0 != nullptr ? color0->height >> m_Active.setup.mipLevel : 0;
    m_Viewport = m_Scissor = m_AppliedViewport = m_AppliedScissor = RectInt(0, 0, w, h);
}

// Turns the active setup into a Metal pass descriptor and opens the encoder. A clear flag wins
// over the pending load action of its attachment. Without a command buffer the encoder state is
// left unchanged, so a later call can still open the pass.
void GfxDeviceMetal::BeginRenderPass(uint32_t clearFlags, const float color[4], int stencil, float depth)
{
    if (!m_CommandBuffer)
        return;
    const RenderTargetSetup& s = m_Active.setup;
    const uint64_t slice = static_cast<uint64_t>(std::clamp(s.cubeFace, 0, 5));
    mtl::RenderPassDescriptor pass;
    for (int i = 0; i < s.colorCount && i < kMaxSupportedRenderTargets; ++i)
    {
        auto* surface = static_cast<RenderSurfaceMetal*>(s.color[i]);
        if (surface == nullptr || !surface->texture)
            continue;
        mtl::RenderPassColorAttachmentDescriptor& a = pass.colorAttachments[i];
        a.texture = surface->texture;
        a.slice = slice;
        a.clearColor = {color[0], color[1], color[2], color[3]};
        a.level = static_cast<uint64_t>(s.mipLevel);
        a.loadAction = (clearFlags & kGfxClearColor)                   ? mtl::LoadActionClear
                       : m_Active.colorLoad[i] == kMetalLoadActionDontCare ? mtl::LoadActionDontCare
                                                                           : mtl::LoadActionLoad;
        a.storeAction = m_Active.colorStore[i] == kMetalStoreActionDontCare ? mtl::StoreActionDontCare
                                                                             : mtl::StoreActionStore;
        // A multisampled surface is resolved into its second texture whatever its store action
        // says; the samples themselves are not kept.
        if (surface->samples > 1)
        {
            a.storeAction = mtl::StoreActionMultisampleResolve;
            a.resolveTexture = surface->secondTexture;
        }
        // A discard counts for one pass: after it the surface holds contents that the next pass
        // has to load. Surfaces skipped above keep their pending action.
        surface->loadAction = kMetalLoadActionLoad;
    }
    auto* depthSurface = static_cast<RenderSurfaceMetal*>(s.depth);
    // Depth and stencil share one pending action but have separate clear bits. Clearing depth
    // alone while DontCare is pending clears depth and leaves the old stencil contents undefined.
    auto depthLoad = [&](uint32_t bit) {
        return (clearFlags & bit)                                ? mtl::LoadActionClear
               : m_Active.depthLoad == kMetalLoadActionDontCare ? mtl::LoadActionDontCare
                                                                : mtl::LoadActionLoad;
    };
    const mtl::StoreAction depthStore =
        depthSurface != nullptr && (m_Active.depthStore == kMetalStoreActionDontCare || depthSurface->samples > 1)
            ? mtl::StoreActionDontCare
            : mtl::StoreActionStore;
    if (depthSurface != nullptr && depthSurface->texture)
    {
        pass.depthAttachment.texture = depthSurface->texture;
        pass.depthAttachment.slice = slice;
        pass.depthAttachment.clearDepth = depth;
        pass.depthAttachment.loadAction = depthLoad(kGfxClearDepth);
        pass.depthAttachment.storeAction = depthStore;
    }
    if (depthSurface != nullptr && depthSurface->secondTexture)
    {
        pass.stencilAttachment.texture = depthSurface->secondTexture;
        pass.stencilAttachment.slice = slice;
        pass.stencilAttachment.clearStencil = static_cast<uint32_t>(stencil);
        pass.stencilAttachment.loadAction = depthLoad(kGfxClearStencil);
        pass.stencilAttachment.storeAction = depthStore;
    }
    if (depthSurface != nullptr)
        depthSurface->loadAction = kMetalLoadActionLoad;
    m_Encoder = m_CommandBuffer->RenderCommandEncoderWithDescriptor(pass);
    m_EncoderState = 1;
    if (m_Encoder)
    {
        // SetViewport and SetScissorRect only record their values while no pass is open, so the
        // new encoder gets them here. The scissor is clamped because Metal takes unsigned values:
        // -5 would become an enormous origin.
        const RectInt& v = m_AppliedViewport;
        m_Encoder->SetViewport({double(v.x), double(v.y), double(v.width), double(v.height), 0.0, 1.0});
        const RectInt& c = m_AppliedScissor;
        m_Encoder->SetScissorRect({uint64_t(std::max(c.x, 0)), uint64_t(std::max(c.y, 0)),
                                   uint64_t(std::max(c.width, 0)), uint64_t(std::max(c.height, 0))});
    }
}

void GfxDeviceMetal::EnsureRenderPass()
{
    if (m_EncoderState == 1)
        return;
    // After a pass end the setup names no target until a new one is made
    // current; nothing is drawn then.
    if (m_EncoderState == 2)
        return;
    const float black[4] = {0, 0, 0, 0};
    BeginRenderPass(0, black, 0, 1.0f);
}

// The encoder state decides. In 0 the clear needs no draw, as it becomes the load action of the
// pass opened here. In 1 the load actions are already past, so the shader hook has to draw it. In
// 2 there is no target and the clear is dropped.
void GfxDeviceMetal::Clear(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    if (m_EncoderState == 0)
    {
        BeginRenderPass(clearFlags, color, stencil, depth);
        return;
    }
    if (m_EncoderState != 1)
        return;
    const MetalClearHook* hook = Service<const MetalClearHook>::Get();
    if (hook != nullptr && hook->clearWithShader != nullptr)
        hook->clearWithShader(clearFlags, color, depth, stencil);
}

// ---- viewport and scissor ---------------------------------------------------------------------------
namespace
{
// Bottom-up to top-down in a target of the height; what the clamp at 0
// removes comes off the height.
RectInt FlipRectVertically(const RectInt& rect, int targetHeight)
{
    RectInt r = rect;
    // In a target 100 high, a rectangle at y 10 with height 30 starts 60 rows from the top. With y
    // 50 and height 80 the result is -30, so the height shrinks to 50 and y becomes 0.
    int y = targetHeight - rect.y - rect.height;
    if (y < 0)
    {
        r.height += y;
        y = 0;
    }
    r.y = y;
    return r;
}
} // namespace

// Keeps the rectangle twice: as passed, for GetViewport, and as the encoder needs it. The flip
// depends on colour target 0 at the time of the call, so the targets must be set first; making a
// new setup active also resets both copies.
void GfxDeviceMetal::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    const RenderSurfaceBase* color0 = m_Active.setup.color[0];
    m_AppliedViewport = color0 != nullptr && color0->backBuffer ? FlipRectVertically(rect, color0->height) : rect;
    if (m_EncoderState == 1 && m_Encoder)
    {
        const RectInt& v = m_AppliedViewport;
        m_Encoder->SetViewport({double(v.x), double(v.y), double(v.width), double(v.height), 0.0, 1.0});
    }
}

void GfxDeviceMetal::SetScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    const RenderSurfaceBase* color0 = m_Active.setup.color[0];
    m_AppliedScissor = color0 != nullptr && color0->backBuffer ? FlipRectVertically(rect, color0->height) : rect;
    if (m_EncoderState == 1 && m_Encoder)
    {
        const RectInt& c = m_AppliedScissor;
        m_Encoder->SetScissorRect({uint64_t(std::max(c.x, 0)), uint64_t(std::max(c.y, 0)),
                                   uint64_t(std::max(c.width, 0)), uint64_t(std::max(c.height, 0))});
    }
}

// Metal has no switch for the scissor test, so the rectangle is widened to the whole of colour
// target 0. m_Scissor keeps the caller's last rectangle.
void GfxDeviceMetal::DisableScissor()
{
    const RenderSurfaceBase* color0 = m_Active.setup.color[0];
    m_AppliedScissor = RectInt(0, 0, color0 != nullptr ? color0->width : 0, color0 != nullptr ? color0->height : 0);
    if (m_EncoderState == 1 && m_Encoder)
        m_Encoder->SetScissorRect({0, 0, uint64_t(m_AppliedScissor.width), uint64_t(m_AppliedScissor.height)});
}

// ---- entry points of the platform layer -------------------------------------------------------------
void StartDisplayFrameMetal(RenderSurfaceMetal* color, RenderSurfaceMetal* depth)
{
    if (GfxDeviceMetal* device = GetCurrentDeviceMetal())
        device->StartDisplayFrame(color, depth);
}

mtl::Ref<mtl::CommandBuffer> FinishDisplayFrameMetal()
{
    GfxDeviceMetal* device = GetCurrentDeviceMetal();
    return device != nullptr ? device->FinishDisplayFrame() : nullptr;
}

mtl::CommandBuffer* GetCurrentCommandBufferMetal()
{
    GfxDeviceMetal* device = GetCurrentDeviceMetal();
    return device != nullptr ? device->GetCurrentCommandBuffer() : nullptr;
}

void SetBackBufferSurfacesMetal(RenderSurfaceMetal* color, RenderSurfaceMetal* depth)
{
    if (GfxDeviceMetal* device = GetCurrentDeviceMetal())
    {
        device->SetBackBufferColorSurface(color);
        device->SetBackBufferDepthSurface(depth);
    }
}

void SetRenderTargetsImmediateMetal(const RenderTargetSetupMetal& setup)
{
    if (GfxDeviceMetal* device = GetCurrentDeviceMetal())
        device->SetRenderTargetsImmediate(setup);
}

// ---- final blit -------------------------------------------------------------------------------------
namespace
{
// PrepareFinalBlitMetal asks the library for vprog and fshader by name, and location 0 is
// attribute 0 of its vertex descriptor. The one vec4 input carries the position in xy and the
// texture coordinate in zw.
const char kFinalBlitSource[] = R"(#pragma vertex vprog
#version 300 es
layout(location = 0) in highp vec4 in_pos;
out highp vec2 v_uv;
void vprog() { gl_Position = vec4(in_pos.xy, 0.0, 1.0); v_uv = in_pos.zw; }
#pragma fragment fshader
#version 300 es
uniform highp sampler2D FragmentTexture0;
in highp vec2 v_uv;
layout(location = 0) out mediump vec4 out_color;
void fshader() { out_color = texture(FragmentTexture0, v_uv); }
)";
} // namespace

// Has to run before DrawFinalBlitMetal, which uses the pipeline and target left in blit. The
// library, buffers and sampler are made on the first call and kept; while the library is null,
// each call tries again.
bool PrepareFinalBlitMetal(FinalBlitMetal& blit, GfxDeviceMetal& device, RenderSurfaceMetal* target)
{
    mtl::Device& metal = *device.GetMetalDevice();
    if (!blit.library)
    {
        blit.library = CompileMetalLibrary(kFinalBlitSource);
        if (blit.library)
        {
            blit.vertexFunction = blit.library->NewFunctionWithName("vprog");
            blit.fragmentFunction = blit.library->NewFunctionWithName("fshader");
        }
        // Four corners of x, y, u, v, 16 bytes each. The first, (-1, 1) with (0, 0), puts the
        // texture's origin at the top left; the indices make two triangles that share the diagonal
        // from corner 0 to corner 2.
        const float vertices[] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0};
        const uint16_t indices[] = {0, 1, 2, 2, 3, 0};
        blit.vertices = metal.NewBufferWithBytes(vertices, sizeof(vertices), 0);
        blit.indices = metal.NewBufferWithBytes(indices, sizeof(indices), 0);
        blit.vertexDescriptor = std::make_shared<mtl::VertexDescriptor>();
        blit.vertexDescriptor->attributes[0] = {mtl::VertexFormatFloat4, 0, 0};
        blit.vertexDescriptor->layouts[0] = {16, mtl::VertexStepFunctionPerVertex, 1};
        mtl::SamplerDescriptor sampler;
        sampler.minFilter = sampler.magFilter = mtl::SamplerMinMagFilterLinear;
        blit.sampler = metal.NewSamplerStateWithDescriptor(sampler);
    }
    const mtl::PixelFormat format =
        target != nullptr && target->texture ? target->texture->GetPixelFormat() : mtl::PixelFormatInvalid;
    // A pipeline is built for one colour format. Moving to another drawable of the same format
    // keeps it; a new format, an unknown format or no earlier target builds another.
    const bool keep = blit.target != nullptr && blit.targetFormat != mtl::PixelFormatInvalid &&
                      blit.targetFormat == format && blit.pipeline;
    if (!keep)
    {
        mtl::RenderPipelineDescriptor desc;
        desc.colorAttachments[0].pixelFormat = format;
        desc.vertexFunction = blit.vertexFunction;
        desc.fragmentFunction = blit.fragmentFunction;
        desc.vertexDescriptor = blit.vertexDescriptor;
        desc.label = "Final Blit";
        mtl::Ref<mtl::Error> error;
        blit.pipeline = metal.NewRenderPipelineStateWithDescriptor(desc, &error);
        blit.pipelineBuilds += 1;
        if (error)
            ConsolePrintf("Metal: Error creating pipeline state: %s\n%s\n", error->LocalizedDescription().c_str(),
                          error->LocalizedFailureReason().c_str());
    }
    blit.target = target;
    blit.targetFormat = format;
    return static_cast<bool>(blit.vertexFunction);
}

// Draws in a pass of its own, whose encoder is not stored in m_Encoder. If a device pass was open,
// it has been ended here, and the engine must set its render targets again before it draws.
void DrawFinalBlitMetal(FinalBlitMetal& blit, GfxDeviceMetal& device, TextureID source)
{
    device.EndRenderPass();
    mtl::CommandBuffer* commands = device.GetCurrentCommandBuffer();
    TextureEntryMetal* entry = device.FindTextureEntry(source);
    if (commands == nullptr || blit.target == nullptr || !blit.target->texture)
        return;
    mtl::RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = blit.target->texture;
    pass.colorAttachments[0].loadAction = mtl::LoadActionDontCare;
    pass.colorAttachments[0].storeAction = mtl::StoreActionStore;
    mtl::Ref<mtl::RenderCommandEncoder> encoder = commands->RenderCommandEncoderWithDescriptor(pass);
    if (!encoder)
        return;
    encoder->SetRenderPipelineState(blit.pipeline.get());
    encoder->SetCullMode(mtl::CullModeNone);
    encoder->SetVertexBuffer(blit.vertices.get(), 0, 0);
    if (entry != nullptr && entry->texture != nullptr)
    {
        encoder->SetFragmentTexture(entry->texture, 0);
        encoder->SetFragmentSamplerState(blit.sampler.get(), 0);
        encoder->DrawIndexedPrimitives(mtl::PrimitiveTypeTriangle, 6, mtl::IndexTypeUInt16, blit.indices.get(), 0);
    }
    encoder->EndEncoding();
}

// ---- registration -----------------------------------------------------------------------------------
DynamicVBO* GfxDeviceMetal::CreateDynamicVBO()
{
    return new GenericDynamicVBO(*this, 2, 0x400000, 0x10000);
}

// Passes function addresses only, so no Metal device is needed yet: CreateGfxDeviceMetal asks the
// shell for it when the factory is called.
void RegisterGfxDeviceMetal()
{
    SetGfxDeviceFactory(kGfxFactoryMetal, &CreateGfxDeviceMetal);
    SetGpuProgramFactory(kGpuProgramFactoryMetal, &CreateGpuProgramMetal);
}
