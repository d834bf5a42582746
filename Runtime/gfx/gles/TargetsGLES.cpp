// Render surfaces, the per-context framebuffer cache, clears, read-back and
// textures of the GLES device.
#include "core/log/LogAssert.h"
#include "Runtime/gfx/GfxTextureSettings.h"
#include "Runtime/gfx/TextureIDMap.h"
#include "Runtime/gfx/gles/DeviceGLES.h"
#include "Runtime/gfx/gles/FormatsGLES.h"

#include <algorithm>
#include <cstring>

// Manages the GLES device's render surfaces and textures, and maps each set of attachments to a
// framebuffer object in a cache held by every context. SetRenderTargets records the wanted target
// as current; BindPendingRenderTarget later makes it the bound one, applies its load actions and
// finishes the mip levels of the one left. Code that clears or reads therefore has to work on the
// bound key after that call. Texture records sit in TextureIDMap, and texture work goes through a
// per-unit cache of bindings, mostly on unit 0. Destroying a surface or texture must also remove
// it from these caches, which would otherwise match a reused address or name.
bool FramebufferKeyGLES::operator<(const FramebufferKeyGLES& o) const
{
    if (colorCount != o.colorCount)
        return colorCount < o.colorCount;
    // The counts are equal by now, so the loop compares slots that both keys use and ignores
    // leftovers beyond them. std::less gives a total order even for pointers to unrelated objects,
    // which the built-in operator does not promise.
    for (int i = 0; i < colorCount; ++i)
        if (color[i] != o.color[i])
            return std::less<RenderSurfaceBase*>()(color[i], o.color[i]);
    if (depth != o.depth)
        return std::less<RenderSurfaceBase*>()(depth, o.depth);
    if (mipLevel != o.mipLevel)
        return mipLevel < o.mipLevel;
    return cubeFace < o.cubeFace;
}

// Built on the ordering, so equality agrees with what the map treats as one key.
bool FramebufferKeyGLES::operator==(const FramebufferKeyGLES& o) const
{
    return !(*this < o) && !(o < *this);
}

bool FramebufferKeyGLES::Contains(const RenderSurfaceBase* surface) const
{
    // Without this test a null surface would match a key that has no depth.
    if (surface == nullptr)
        return false;
    for (int i = 0; i < colorCount; ++i)
        if (color[i] == surface)
            return true;
    return depth == surface;
}

// Surfaces flagged without storage still have a size and a place in a target, but get GL_NONE as
// draw buffer and are left out of clears.
bool GfxDeviceGLES::SurfaceHasStorage(const RenderSurfaceBase* surface) const
{
    return surface != nullptr && !(surface->flags & kSurfaceNoStorage);
}

// The default key holds the addresses of the device's own back buffer surfaces. It therefore stays
// valid when SetBackBufferSurfaces later overwrites their contents.
void GfxDeviceGLES::ResetFramebufferCache(FramebufferCacheGLES& cache, uint32_t framebuffer)
{
    cache.defaultSetup = FramebufferKeyGLES();
    cache.defaultSetup.color[0] = &m_BackColor;
    cache.defaultSetup.depth = &m_BackDepth;
    cache.defaultSetup.colorCount = 1;
    cache.framebuffers[cache.defaultSetup] = framebuffer;
    cache.current = cache.defaultSetup;
    cache.bound = cache.defaultSetup;
    cache.currentName = framebuffer;
    // No real framebuffer has this name, so the next BindPendingRenderTarget counts as a change of
    // target even if GL already has the right one bound.
    cache.boundName = kGLInvalidName;
    cache.isBound = false;
    // Negative sizes match no real rectangle, so the first viewport and scissor are sure to differ
    // from these.
    cache.appliedViewport = {-1, -1, -1, -1};
    cache.appliedScissor = {-1, -1, -1, -1};
    m_BackBufferColor = &m_BackColor;
    m_BackBufferDepth = &m_BackDepth;
}

// A null surface keeps the earlier description. The others are copied by value, so the caller
// keeps its own objects.
void GfxDeviceGLES::SetBackBufferSurfaces(RenderSurfaceGLES* color, RenderSurfaceGLES* depth, uint32_t framebuffer)
{
    if (color != nullptr)
        m_BackColor = *color;
    if (depth != nullptr)
        m_BackDepth = *depth;
    // Set after the copies, which would otherwise overwrite these marks with the caller's values.
    m_BackColor.colorSurface = true;
    m_BackColor.backBuffer = true;
    m_BackDepth.colorSurface = false;
    m_BackDepth.backBuffer = true;
    m_BackBufferFramebuffer = framebuffer;
    FramebufferCacheGLES& cache = m_CurrentContext->framebuffers;
    const bool wasCurrent = cache.current == cache.defaultSetup;
    // Targets that took the old back buffer's surfaces hold its buffers.
    for (auto it = cache.framebuffers.begin(); it != cache.framebuffers.end();)
    {
        // The default entry stays because its name is replaced below, the current and bound ones
        // because currentName and boundName still refer to them.
        const bool stale = !(it->first == cache.defaultSetup) && !(it->first == cache.current) &&
                           !(it->first == cache.bound) &&
                           (it->first.Contains(&m_BackColor) || it->first.Contains(&m_BackDepth));
        if (stale)
        {
            uint32_t name = it->second;
            m_GL.DeleteFramebuffer(name);
            it = cache.framebuffers.erase(it);
        }
        else
            ++it;
    }
    cache.framebuffers[cache.defaultSetup] = framebuffer;
    // With the back buffer as the current target, its new name and size have to take effect:
    // clearing isBound makes the next BindPendingRenderTarget bind it again. With another target
    // current, the updated map entry is enough.
    if (wasCurrent)
    {
        cache.currentName = framebuffer;
        cache.isBound = false;
        cache.wantedViewport = {0, 0, m_BackColor.width, m_BackColor.height};
        cache.wantedScissor = cache.wantedViewport;
    }
}

// Returns the cached framebuffer for the key or builds one. The draw binding is the same after the
// call as before it, so this can run while another target is in use.
uint32_t GfxDeviceGLES::FindOrCreateFramebuffer(const FramebufferKeyGLES& setup)
{
    FramebufferCacheGLES& cache = m_CurrentContext->framebuffers;
    auto found = cache.framebuffers.find(setup);
    if (found != cache.framebuffers.end())
        return found->second;
    // The buffers of framebuffer 0 can't be attached to another framebuffer object, so the wish is
    // recorded in a flag.
    if (m_BackBufferFramebuffer == 0 && (setup.Contains(&m_BackColor) || setup.Contains(&m_BackDepth)))
        m_BackBufferWantedElsewhere = true;
    const uint32_t previous = m_GL.GetFramebufferBinding(kGLFramebufferDraw);
    GLuint framebuffer = 0;
    m_GL.GL().glGenFramebuffers(1, &framebuffer);
    m_GL.BindFramebuffer(kGLFramebufferDraw, framebuffer);
    const uint32_t target = m_GL.Tables().framebufferTarget[kGLFramebufferDraw];
    for (int i = 0; i < setup.colorCount; ++i)
    {
        const RenderSurfaceGLES* s = static_cast<const RenderSurfaceGLES*>(setup.color[i]);
        // An empty slot is skipped, not closed up: the surface in slot 2 still goes to
        // GL_COLOR_ATTACHMENT2.
        if (s == nullptr)
            continue;
        const GLenum attachment = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
        TextureGLES* texture = s->textureID != 0 ? FindTexture(s->textureID) : nullptr;
        // A surface without a usable texture attaches its renderbuffer. For cube maps, GL numbers
        // the faces in sequence from positive X, so cubeFace 3 selects negative Y, and values
        // outside 0 to 5 are clamped. The multisampled attachment is chosen only when both the
        // capability and its entry point are there.
        if (texture == nullptr || texture->name == 0 || s->glFormat == 0)
            m_GL.GL().glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, s->renderbuffer);
        else if (s->dimension == 4)
            m_GL.GL().glFramebufferTexture2D(target, attachment,
                                             GL_TEXTURE_CUBE_MAP_POSITIVE_X +
                                                 static_cast<GLenum>(std::clamp(setup.cubeFace, 0, 5)),
                                             texture->name, setup.mipLevel);
        else if (s->samples > 1 && Caps().hasMultiSampleAutoResolve &&
                 m_GL.EntryPoints().glFramebufferTexture2DMultisample != nullptr)
            m_GL.GL().glFramebufferTexture2DMultisample(target, attachment, GL_TEXTURE_2D, texture->name,
                                                        setup.mipLevel, s->samples);
        else
            m_GL.GL().glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, texture->name, setup.mipLevel);
    }
    if (const RenderSurfaceGLES* d = static_cast<const RenderSurfaceGLES*>(setup.depth))
    {
        // These formats keep depth and stencil in one image, so the same object can serve both
        // attachment points.
        const bool packed = d->glFormat == GL_DEPTH_STENCIL || d->glFormat == GL_DEPTH24_STENCIL8 ||
                            d->glFormat == GL_DEPTH32F_STENCIL8;
        TextureGLES* texture = d->textureID != 0 ? FindTexture(d->textureID) : nullptr;
        if (texture != nullptr && texture->name != 0)
        {
            m_GL.GL().glFramebufferTexture2D(target, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture->name, 0);
            // Name 0 leaves the stencil point empty, as for a depth-only format such as
            // GL_DEPTH_COMPONENT24.
            m_GL.GL().glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D,
                                             packed && Caps().hasPackedDepthStencil ? texture->name : 0, 0);
        }
        else if (d->renderbuffer != 0)
        {
            m_GL.GL().glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, d->renderbuffer);
            if (packed && Caps().hasPackedDepthStencil)
                m_GL.GL().glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, d->renderbuffer);
        }
    }
    // Draw buffers are part of a framebuffer's own state, so this has to happen while the new one
    // is still bound.
    if (setup.colorCount == 0 && Caps().setDrawBufferNoneForDepthOnly)
    {
        const uint32_t none = GL_NONE;
        m_GL.SetDrawBuffers(1, &none);
    }
    // SetRenderTargets builds framebuffers before they are due to be bound, so the previous target
    // has to come back here.
    m_GL.BindFramebuffer(kGLFramebufferDraw, previous);
    cache.framebuffers[setup] = framebuffer;
    return framebuffer;
}

// Tells the driver that the chosen contents are no longer needed. The framebuffer is bound just
// for the call, and the earlier draw binding returns afterwards.
void GfxDeviceGLES::InvalidateAttachments(const FramebufferKeyGLES& setup, uint32_t framebuffer, bool colors[8],
                                          bool depth)
{
    if (!Caps().hasInvalidateFramebuffer)
        return;
    // Room for eight colours, depth and stencil.
    uint32_t list[10];
    int count = 0;
    // Framebuffer 0 has no attachment points, so GL expects GL_COLOR, GL_DEPTH and GL_STENCIL for
    // it instead of the attachment names.
    for (int i = 0; i < setup.colorCount && i < 8; ++i)
        if (colors[i])
            list[count++] = framebuffer == 0 ? GL_COLOR : GL_COLOR_ATTACHMENT0 + static_cast<uint32_t>(i);
    if (depth && setup.depth != nullptr)
    {
        list[count++] = framebuffer == 0 ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
        list[count++] = framebuffer == 0 ? GL_STENCIL : GL_STENCIL_ATTACHMENT;
    }
    if (count > 0)
    {
        const uint32_t previous = m_GL.GetFramebufferBinding(kGLFramebufferDraw);
        m_GL.BindFramebuffer(kGLFramebufferDraw, framebuffer);
        m_GL.InvalidateFramebuffer(m_GL.Tables().framebufferTarget[kGLFramebufferDraw], count, list);
        m_GL.BindFramebuffer(kGLFramebufferDraw, previous);
    }
}

// Records the target and finds its framebuffer; binding waits for BindPendingRenderTarget. Several
// switches without drawing between them thus cost no extra binds.
void GfxDeviceGLES::SetRenderTargets(const RenderTargetSetup& setup)
{
    FramebufferKeyGLES key;
    key.colorCount = std::clamp(setup.colorCount, 0, static_cast<int>(kMaxSupportedRenderTargets));
    for (int i = 0; i < key.colorCount; ++i)
        key.color[i] = setup.color[i];
    key.depth = setup.depth;
    key.mipLevel = setup.mipLevel;
    key.cubeFace = setup.cubeFace;
    FramebufferCacheGLES& cache = m_CurrentContext->framebuffers;
    // Asking for the current target again changes nothing, so its viewport and scissor stay as
    // they were set.
    if (key == cache.current)
        return;
    m_Stats.counters.renderTargetChanges += 1;
    // Store actions of the outgoing target.
    bool colors[8] = {};
    bool depth = false, any = false;
    // Looks at the bound key, since that is the target GL has really drawn to; the current key may
    // never have been bound. Each discard mark is cleared as it is read, so it works once.
    for (int i = 0; i < cache.bound.colorCount; ++i)
    {
        RenderSurfaceGLES* s = static_cast<RenderSurfaceGLES*>(cache.bound.color[i]);
        if (s != nullptr && s->discardOnSwitch)
        {
            s->discardOnSwitch = false;
            colors[i] = any = true;
        }
    }
    if (RenderSurfaceGLES* d = static_cast<RenderSurfaceGLES*>(cache.bound.depth); d != nullptr && d->discardOnSwitch)
    {
        d->discardOnSwitch = false;
        depth = any = true;
    }
    // With isBound false, a switch is already pending and the bound target was dealt with when
    // that switch was asked for.
    if (any && cache.isBound)
        InvalidateAttachments(cache.bound, cache.boundName, colors, depth);
    cache.current = key;
    cache.isBound = false;
    // The first colour surface sets the size, or the depth surface when there are no colours. An
    // empty first entry gives a 0 by 0 viewport.
    const RenderSurfaceBase* first = key.colorCount > 0 ? key.color[0] : key.depth;
    const int width = first != nullptr ? first->width : 0, height = first != nullptr ? first->height : 0;
    cache.wantedViewport = {0, 0, width, height};
    cache.wantedScissor = {0, 0, width, height};
    cache.currentName = FindOrCreateFramebuffer(key);
}

// Brings the last requested target into effect. Repeated calls cost one test until isBound is
// cleared again.
void GfxDeviceGLES::BindPendingRenderTarget()
{
    FramebufferCacheGLES& cache = m_CurrentContext->framebuffers;
    if (cache.isBound)
        return;
    // Taken before the bound key is overwritten, because the mip levels of the target being left
    // are generated at the end.
    RenderSurfaceGLES* previousFirst =
        cache.bound.colorCount > 0 ? static_cast<RenderSurfaceGLES*>(cache.bound.color[0]) : nullptr;
    cache.bound = cache.current;
    // The bind is on the left of the ||, so it runs in every case. The name comparison adds the
    // changes that the bind itself does not report, such as the invalid name set by
    // ResetFramebufferCache.
    const bool bindHappened = m_GL.BindFramebuffer(kGLFramebufferDraw, cache.currentName) ||
                              cache.boundName != cache.currentName;
    cache.boundName = cache.currentName;
    // GL ES lets draw buffer i be only attachment i or GL_NONE, so a slot without storage leaves a
    // gap: with the second of three lacking it, the list is attachment 0, GL_NONE, attachment 2.
    // Framebuffer 0 has no such attachments and is skipped.
    if (cache.currentName != 0 && Caps().hasMRT && cache.current.colorCount > 0)
    {
        uint32_t buffers[8];
        for (int i = 0; i < cache.current.colorCount; ++i)
            buffers[i] = SurfaceHasStorage(cache.current.color[i]) ? GL_COLOR_ATTACHMENT0 + static_cast<uint32_t>(i)
                                                                   : GL_NONE;
        m_GL.SetDrawBuffers(cache.current.colorCount, buffers);
    }
    cache.isBound = true;
    ApplyViewportAndScissor();
    if (bindHappened)
    {
        RenderSurfaceGLES* color =
            cache.current.colorCount > 0 ? static_cast<RenderSurfaceGLES*>(cache.current.color[0]) : nullptr;
        RenderSurfaceGLES* depth = static_cast<RenderSurfaceGLES*>(cache.current.depth);
        // Among the colours, only slot 0 has its load action looked at.
        const bool colorDontCare = color != nullptr && color->loadAction == kLoadActionDontCare;
        const bool depthDontCare = depth != nullptr && depth->loadAction == kLoadActionDontCare;
        if (colorDontCare || depthDontCare)
        {
            // Both ways spare a tile-based GPU from loading old pixels. Invalidating leaves the
            // contents undefined, while the clear gives opaque black, depth 1 and stencil 0.
            if (Caps().invalidateOnBind)
            {
                bool colors[8] = {colorDontCare};
                InvalidateAttachments(cache.current, cache.currentName, colors, depthDontCare);
            }
            else if (Caps().clearOnBind)
            {
                const float black[4] = {0, 0, 0, 1};
                ClearAttachments((colorDontCare ? kGfxClearColor : 0u) |
                                     (depthDontCare ? (kGfxClearDepth | kGfxClearStencil) : 0u),
                                 black, 1.0f, 0, true);
            }
            // The action counts for one bind. Without this reset, coming back to the target would
            // throw away what had been drawn in it.
            if (color != nullptr)
                color->loadAction = kLoadActionLoad;
            if (depth != nullptr)
                depth->loadAction = kLoadActionLoad;
        }
        // The target just left has its finished level 0, so its smaller levels are made now. This
        // needs both flags and a texture; a surface with just a renderbuffer finds no record.
        if (previousFirst != nullptr && (previousFirst->flags & kSurfaceHasMipMap) &&
            (previousFirst->flags & kSurfaceAutoGenerateMips))
            if (TextureGLES* t = FindTexture(previousFirst->textureID))
                m_GL.GenerateMipmaps(t->name, t->dimension);
    }
}

// Works on the bound key, so the target must be bound first. Parts that the target has no storage
// for drop out of the mask.
void GfxDeviceGLES::ClearAttachments(uint32_t flags, const float color[4], float depth, int stencil, bool)
{
    FramebufferCacheGLES& cache = m_CurrentContext->framebuffers;
    const RenderSurfaceGLES* c =
        cache.bound.colorCount > 0 ? static_cast<const RenderSurfaceGLES*>(cache.bound.color[0]) : nullptr;
    const RenderSurfaceGLES* d = static_cast<const RenderSurfaceGLES*>(cache.bound.depth);
    uint32_t mask = 0;
    if ((flags & kGfxClearColor) && SurfaceHasStorage(c))
    {
        // GL clears obey the colour, depth and stencil write masks, so each is opened before its
        // bit is added. The opened masks are not put back here.
        SetBlendState(BlendWithMask(m_Blend, 15));
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & kGfxClearDepth) && SurfaceHasStorage(d))
    {
        SetDepthState(DepthWithWrite(m_Depth, true));
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    // Stencil is cleared only where the depth surface has stencil bits. The back buffer is
    // accepted without looking at its format.
    if ((flags & kGfxClearStencil) && SurfaceHasStorage(d) &&
        (d->backBuffer || d->glFormat == GL_DEPTH_STENCIL || d->glFormat == GL_UNSIGNED_INT_24_8 ||
         d->glFormat == GL_DEPTH24_STENCIL8 || d->glFormat == GL_DEPTH32F_STENCIL8))
    {
        SetStencilState(StencilWithWriteMask(m_Stencil, 255), m_StencilRef);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // An empty mask makes no GL call.
    if (mask != 0)
        m_GL.Clear(mask, color, depth, stencil);
}

void GfxDeviceGLES::Clear(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    FramebufferCacheGLES& cache = m_CurrentContext->framebuffers;
    if (Caps().clearOnBind)
    {
        const RenderSurfaceBase* first = cache.current.colorCount > 0 ? cache.current.color[0] : nullptr;
        const RectInt& v = cache.wantedViewport;
        // A clear over the whole target makes the clear on bind needless, so the load actions are
        // reset before BindPendingRenderTarget looks at them. On a 1280 by 720 target a viewport
        // of 0, 0, 1280, 720 qualifies, and one 640 wide does not.
        if (first != nullptr && v.x == 0 && v.y == 0 && v.width >= first->width && v.height >= first->height)
        {
            if (RenderSurfaceGLES* c = static_cast<RenderSurfaceGLES*>(cache.current.color[0]))
                c->loadAction = kLoadActionLoad;
            if (RenderSurfaceGLES* d = static_cast<RenderSurfaceGLES*>(cache.current.depth))
                d->loadAction = kLoadActionLoad;
        }
    }
    BindPendingRenderTarget();
    ClearAttachments(clearFlags, color, depth, stencil, false);
    // A whole-target clear handed over at once, while the driver's threads
    // have nothing else, runs there while the frame's first batch is made.
    const RenderSurfaceBase* bound = cache.bound.colorCount > 0 ? cache.bound.color[0] : nullptr;
    const RectInt& v = cache.wantedViewport;
    // Rectangles may reach past the target: x = -10 with width 1300 ends at 1290 and covers a
    // width of 1280. The lambda reads bound, so the condition below tests it for null first.
    const auto covers = [bound](const RectInt& r) {
        return r.x <= 0 && r.y <= 0 && r.x + r.width >= bound->width && r.y + r.height >= bound->height;
    };
    // The scissor counts only while it is enabled. The driver is asked last, after the cheaper
    // tests have passed.
    if (Caps().flushVertexInterval > 0 && (clearFlags & kGfxClearColor) != 0 && bound != nullptr && covers(v) &&
        (!m_ScissorEnabled || covers(m_Scissor)) && EarlyFlushPays() && DriverIdle())
        FlushToDriver();
}

// Allocates the description alone, with no GL object. It has to be freed through
// DeallocRenderSurface, which knows the concrete type.
RenderSurfaceBase* GfxDeviceGLES::AllocRenderSurface(bool colorSurface)
{
    RenderSurfaceGLES* surface = new RenderSurfaceGLES();
    surface->colorSurface = colorSurface;
    return surface;
}

// Copies GL names along with sizes and flags, so afterwards both descriptions refer to the same
// renderbuffer and texture. A null on either side does nothing.
void GfxDeviceGLES::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination != nullptr && source != nullptr)
        *static_cast<RenderSurfaceGLES*>(destination) = *static_cast<const RenderSurfaceGLES*>(source);
}

// Frees the description and leaves its GL objects alone; DestroyRenderSurface releases those
// first.
void GfxDeviceGLES::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    delete static_cast<RenderSurfaceGLES*>(surface);
}

// Texture id 0 gives a surface backed by a renderbuffer. With kSurfaceNoStorage the description
// comes back before any GL work.
RenderSurfaceBase* GfxDeviceGLES::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                           int depth, int dimension, int format, uint32_t flags)
{
    RenderSurfaceGLES* s = static_cast<RenderSurfaceGLES*>(AllocRenderSurface(true));
    s->textureID = texture;
    s->width = width;
    s->height = height;
    s->samples = std::max(samples, 1);
    s->depth = std::max(depth, 1);
    s->dimension = dimension;
    s->format = format;
    s->flags = flags;
    if (flags & kSurfaceNoStorage)
        return s;
    uint32_t internal = GetRenderTextureGLFormat(format);
    // A format without a GL equivalent falls back to GL_RGBA8, and the sRGB flag then overrides
    // either choice.
    if (internal == 0)
        internal = GL_RGBA8;
    if (flags & kSurfaceSRGB)
        internal = Caps().srgbAlphaFormat;
    // Keeps the count between 1 and the driver's limit: 8 requested with a limit of 4 gives 4, and
    // a limit of 0 still gives 1.
    s->samples = std::max(1, std::min(s->samples, Caps().gles.maxSamples));
    s->glFormat = internal;
    if (texture != 0)
    {
        TextureGLES* record = FindOrCreateTexture(texture, dimension);
        record->renderInternalFormat = internal;
        // The sampling and storage calls that follow act on the bound texture, so the bind has to
        // come first.
        BindTextureToUnit(record->name, dimension, 0, 4);
        m_GL.SetTextureSampling(dimension, 1, 1, 0, (flags & kSurfaceHasMipMap) != 0, 0.0f);
        AllocateRenderTextureStorageGLES(m_GL, dimension, internal, width, height, s->depth,
                                         (flags & kSurfaceHasMipMap) != 0, s->samples);
    }
    // A multisampled surface with a texture gets a renderbuffer besides it when the driver does
    // not resolve by itself. ResolveColorSurface asks for that renderbuffer in its source.
    if (texture == 0 || (s->samples > 1 && !Caps().hasMultiSampleAutoResolve))
        s->renderbuffer = m_GL.CreateRenderbuffer(s->samples, internal, width, height);
    return s;
}

RenderSurfaceBase* GfxDeviceGLES::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                           int dimension, int depthFormat, uint32_t flags)
{
    RenderSurfaceGLES* s = static_cast<RenderSurfaceGLES*>(AllocRenderSurface(false));
    s->textureID = texture;
    s->width = width;
    s->height = height;
    s->samples = std::max(samples, 1);
    s->dimension = dimension;
    s->format = depthFormat;
    s->flags = flags;
    if ((flags & kSurfaceNoStorage) || depthFormat == 0)
    {
        // Format 0 means no depth buffer. Setting the flag lets SurfaceHasStorage report this, so
        // clears skip its depth and stencil.
        s->flags |= kSurfaceNoStorage;
        return s;
    }
    // The clamp keeps the index inside the table: a depthFormat of 5 uses entry 2.
    const uint32_t internal = m_GL.Tables().depthFormat[std::clamp(depthFormat, 0, 2)];
    s->glFormat = internal;
    // Without depth texture support the surface gets a renderbuffer even though a texture id was
    // given.
    if (texture != 0 && Caps().hasDepthTextures)
    {
        TextureGLES* record = FindOrCreateTexture(texture, 2);
        BindTextureToUnit(record->name, 2, 0, 4);
        m_GL.SetTextureSampling(2, 0, 1, 0, false, 0.0f);
        m_GL.GL().glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), width, height, 0,
                               GetGLExternalFormat(internal), GetGLPixelType(internal), nullptr);
        // With compare mode on, sampling returns the result of testing a reference value against
        // the stored depth, not the depth itself.
        if ((flags & kSurfaceDepthCompare) && (samples < 2 || Caps().hasMultisampleTextures))
        {
            m_GL.GL().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            m_GL.GL().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
    }
    else
        s->renderbuffer = m_GL.CreateRenderbuffer(s->samples, internal, width, height);
    return s;
}

// Removes the surface from the framebuffer caches, moves the device off it, then frees its
// texture, renderbuffer and description. The caller's pointer ends up null.
void GfxDeviceGLES::DestroyRenderSurface(RenderSurfaceBase*& surface)
{
    if (surface == nullptr)
        return;
    RenderSurfaceGLES* s = static_cast<RenderSurfaceGLES*>(surface);
    // Keys hold surface addresses. An entry left in another context could match a later surface
    // allocated at the same address, so every context's cache is searched.
    for (auto& entry : m_Contexts)
    {
        FramebufferCacheGLES& cache = entry.second->framebuffers;
        for (auto it = cache.framebuffers.begin(); it != cache.framebuffers.end();)
        {
            if (it->first.Contains(s) && !(it->first == cache.defaultSetup))
            {
                uint32_t name = it->second;
                // Framebuffer objects are not shared between contexts, so a name is valid for
                // deletion only in the context that made it.
                if (entry.second.get() == m_CurrentContext)
                    m_GL.DeleteFramebuffer(name);
                it = cache.framebuffers.erase(it);
            }
            else
                ++it;
        }
        if (entry.second.get() != m_CurrentContext)
            continue;
        // The surface may be in the requested target, in the one GL has bound, or in both, and
        // each case needs its own way out.
        const bool inCurrent = cache.current.Contains(s);
        const bool inBound = cache.bound.Contains(s);
        if (inCurrent)
        {
            ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
            cache.current = cache.defaultSetup;
            cache.currentName = cache.framebuffers[cache.defaultSetup];
            cache.isBound = false;
            // If the lost target was never bound, the switch to the default one can stay pending.
            if (inBound)
                BindPendingRenderTarget();
        }
        else if (inBound)
        {
            // The bound framebuffer has just been deleted while another target was pending, so
            // that target is bound now.
            cache.isBound = false;
            BindPendingRenderTarget();
        }
    }
    // Has to wait until here: BindPendingRenderTarget above still reads the surface it leaves and
    // may generate mip levels on its texture.
    if (s->textureID != 0)
        DeleteTexture(s->textureID);
    m_GL.DeleteRenderbuffer(s->renderbuffer);
    DeallocRenderSurface(s);
    surface = nullptr;
}

// Marks the contents as not worth keeping; the pointer and the storage stay as they are.
void GfxDeviceGLES::DiscardContents(RenderSurfaceBase*& surface)
{
    if (surface == nullptr)
        return;
    RenderSurfaceGLES* s = static_cast<RenderSurfaceGLES*>(surface);
    // The store side applies only to a surface in the current target, where SetRenderTargets will
    // see the mark. A surface elsewhere loses an earlier mark, while the load action below is set
    // in both cases.
    s->discardOnSwitch = m_CurrentContext->framebuffers.current.Contains(s) && Caps().hasInvalidateFramebuffer;
    s->loadAction = kLoadActionDontCare;
}

// Answers from the requested target, which may not be bound yet. An index outside its colours
// gives null.
RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderColorSurface(int index) const
{
    const FramebufferKeyGLES& c = m_CurrentContext->framebuffers.current;
    return index >= 0 && index < c.colorCount ? c.color[index] : nullptr;
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderDepthSurface() const
{
    return m_CurrentContext->framebuffers.current.depth;
}

// Counts slots as they were requested, empty ones included.
int GfxDeviceGLES::GetActiveRenderTargetCount() const
{
    return m_CurrentContext->framebuffers.current.colorCount;
}

// Reads the framebuffer GL has bound for drawing at this moment; a pending target is not bound
// first. The buffer must hold width * height * 4 bytes, and the read binding stays changed
// afterwards.
bool GfxDeviceGLES::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba)
{
    const uint32_t draw = m_GL.GetFramebufferBinding(kGLFramebufferDraw);
    m_GL.BindFramebuffer(kGLFramebufferRead, draw);
    m_GL.GL().glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return true;
}

// Copies from the active target into level 0 without passing through memory. An unknown texture
// gives false before anything is bound.
bool GfxDeviceGLES::ReadbackIntoTexture(TextureID texture, int x, int y, int width, int height, int destX, int destY)
{
    TextureGLES* record = FindTexture(texture);
    if (record == nullptr || record->name == 0)
        return false;
    BindPendingRenderTarget();
    m_GL.BindFramebuffer(kGLFramebufferRead, m_GL.GetFramebufferBinding(kGLFramebufferDraw));
    BindTextureToUnit(record->name, 2, 0, 4);
    m_GL.GL().glCopyTexSubImage2D(GL_TEXTURE_2D, 0, destX, destY, x, y, width, height);
    // Relies on the texture still being bound to unit 0, because it may set the sampling again.
    ForgetOneColour(*record);
    return true;
}

// ---- textures ----------------------------------------------------------------------------------------
TextureGLES* GfxDeviceGLES::FindTexture(TextureID texture)
{
    // The map stores record pointers cast to NativeTexturePtr, not GL names. Id 0 means no texture
    // and is not looked up.
    return texture != 0 ? reinterpret_cast<TextureGLES*>(TextureIDMap::Query(texture)) : nullptr;
}

bool GfxDeviceGLES::IsOneColourTexture(TextureID texture) const
{
    const TextureGLES* record =
        texture != 0 ? reinterpret_cast<const TextureGLES*>(TextureIDMap::Query(texture)) : nullptr;
    return record != nullptr && record->dimension == 2 && record->oneColour;
}

// The dimension matters only when a GL name has to be made; a record that has a name keeps its
// own.
TextureGLES* GfxDeviceGLES::FindOrCreateTexture(TextureID texture, int dimension)
{
    TextureGLES* record = FindTexture(texture);
    if (record == nullptr)
    {
        record = new TextureGLES();
        TextureIDMap::Register(texture, reinterpret_cast<NativeTexturePtr>(record));
    }
    if (record->name == 0)
    {
        record->name = m_GL.CreateTexture(dimension);
        record->dimension = dimension;
    }
    return record;
}

// Prepares a texture whose storage is about to be specified in full, and leaves it bound to unit
// 0. The record stays the same even when its GL name changes.
TextureGLES* GfxDeviceGLES::BindTextureForFullUpload(TextureID texture, int dimension, int format)
{
    TextureGLES* record = FindOrCreateTexture(texture, dimension);
    if (record->hasImmutableStorage)
    {
        // Immutable storage cannot be specified again, and the new upload may
        // differ in size or format: it goes to a fresh name.
        ForgetTextureInUnits(record->name);
        m_GL.DeleteTexture(record->name);
        record->name = m_GL.CreateTexture(record->dimension);
    }
    // Remembered for the next full upload, which must then replace the name.
    record->hasImmutableStorage = UploadUsesImmutableStorageGLES(m_GL, format);
    BindTextureToUnit(record->name, record->dimension, 0, 4);
    return record;
}

// GL may hand out a deleted name again. If name 7 were deleted and reissued while a unit still
// listed 7, BindTextureToUnit would skip a bind that is needed.
void GfxDeviceGLES::ForgetTextureInUnits(uint32_t name)
{
    for (TextureUnit& unit : m_Units)
        if (unit.name == name)
            unit.name = kGLInvalidName;
}

// Skips the GL bind when the unit already holds this name and dimension. Units outside the cache
// are ignored.
void GfxDeviceGLES::BindTextureToUnit(uint32_t name, int dimension, int unit, int samplerPreset)
{
    if (unit < 0 || unit >= static_cast<int>(kGLMaxCachedTextureUnits))
        return;
    // Comes before the early return, since callers go on to change the texture on the active unit
    // even when the bind itself is skipped.
    m_GL.ActivateTextureUnit(unit);
    TextureUnit& u = m_Units[unit];
    if (Caps().hasComputeShaders && u.samplerPreset != samplerPreset)
    {
        uint32_t sampler = 0;
        // Presets 0 to 3 use a sampler object, made at first use and then shared by the units.
        // Other values, such as the 4 passed throughout here, bind sampler 0, so the texture's own
        // parameters apply.
        if (samplerPreset >= 0 && samplerPreset < 4)
        {
            // The two low bits choose the arguments: preset 1 gives CreateSampler(1, 1, 0) and
            // preset 2 gives CreateSampler(0, 0, 0).
            if (m_PresetSamplers[samplerPreset] == 0)
                m_PresetSamplers[samplerPreset] = m_GL.CreateSampler(samplerPreset & 1, (samplerPreset & 2) ? 0 : 1, 0);
            sampler = m_PresetSamplers[samplerPreset];
        }
        m_GL.BindSampler(unit, sampler);
        u.samplerPreset = samplerPreset;
    }
    // Holds one more than the highest unit used, so unit 0 alone gives 1.
    m_HighestUnit = std::max(m_HighestUnit, unit + 1);
    if (u.name == name && u.dimension == dimension)
        return;
    m_GL.BindTexture(name, dimension);
    u.name = name;
    u.dimension = dimension;
}

void GfxDeviceGLES::SetTextures(ShaderType, int count, const GfxTextureBinding* bindings)
{
    for (int i = 0; i < count; ++i)
    {
        TextureGLES* record = FindTexture(bindings[i].texture);
        // Sampling what a shader wrote waits for the texture-fetch barrier.
        if (record != nullptr && record->writeStamp != 0)
            MarkBarrierPending(3, record->writeStamp);
        // An unknown texture binds name 0 as 2D, so the unit does not keep the texture of an
        // earlier draw.
        BindTextureToUnit(record != nullptr ? record->name : 0, record != nullptr ? record->dimension : 2,
                          bindings[i].textureIndex, 4);
    }
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, const GfxTextureSettings& settings)
{
    TextureGLES* record = FindOrCreateTexture(texture, settings.dimension);
    BindTextureToUnit(record->name, record->dimension, 0, 4);
    // Kept in the record because a full upload may move the texture to a fresh GL name, which
    // starts without these parameters.
    record->settings = settings;
    record->hasSettings = true;
    ApplyTextureSampling(*record);
}

// On the bound texture. A one-colour texture (a material's plain white) reads
// the same through any filter and level: sampled by its nearest texel without
// levels, the rasteriser skips the level of detail and the filter's taps.
void GfxDeviceGLES::ApplyTextureSampling(TextureGLES& record)
{
    const GfxTextureSettings& settings = record.settings;
    int filter = settings.filterMode;
    // Filter 2 needs mip levels; without them it is lowered to 1.
    if (filter == 2 && !settings.hasMipMap)
        filter = 1;
    // The stored settings are not touched, so ForgetOneColour can bring the full sampling back
    // later.
    if (record.oneColour)
        m_GL.SetTextureSampling(record.dimension, 0, settings.wrapMode, 1, false, 0.0f);
    else
        m_GL.SetTextureSampling(record.dimension, filter, settings.wrapMode, settings.anisoLevel,
                                settings.hasMipMap, settings.mipBias);
}

// Points the record at a GL texture made elsewhere. An earlier name in the record is overwritten
// without being deleted.
void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, NativeTexturePtr native, int dimension)
{
    TextureGLES* record = FindTexture(texture);
    if (record == nullptr)
    {
        record = new TextureGLES();
        TextureIDMap::Register(texture, reinterpret_cast<NativeTexturePtr>(record));
    }
    record->name = static_cast<uint32_t>(native);
    record->dimension = dimension;
    // Another name, whose texels the device has not seen.
    record->oneColour = false;
}

// Frees the record alone. The GL texture lives on, unlike in DeleteTexture.
void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture)
{
    TextureGLES* record = FindTexture(texture);
    if (record == nullptr)
        return;
    TextureIDMap::Unregister(texture);
    delete record;
}

// Uploads the whole image and checks whether its texels share one colour, which decides how the
// texture is sampled.
void GfxDeviceGLES::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t size, int width,
                                    int height, int format, int mipCount, uint32_t, int colorSpace)
{
    TextureGLES* record = BindTextureForFullUpload(texture, dimension == 0 ? 2 : dimension, format);
    UploadTextureGLES(m_GL, record->name, record->dimension, format, data, size, width, height, 1, mipCount,
                      colorSpace);
    const bool oneColour =
        record->dimension == 2 && IsOneColourImageGLES(format, data, size, width, height, mipCount);
    // A fresh name, or the other sampling: the settings go on again.
    const bool applied = !record->hasImmutableStorage && oneColour == record->oneColour;
    // Stored after the comparison above, which needs the old value. With mutable storage and an
    // unchanged answer, the sampling already set on the texture still holds and is not set again.
    record->oneColour = oneColour;
    if (record->hasSettings && !applied)
        ApplyTextureSampling(*record);
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t, int mipLevel, int x,
                                           int y, int width, int height, int format, int colorSpace)
{
    TextureGLES* record = FindOrCreateTexture(texture, 2);
    BindTextureToUnit(record->name, 2, 0, 4);
    UploadTextureSubData2DGLES(m_GL, record->name, format, data, mipLevel, x, y, width, height, colorSpace);
    // The new part may differ from the rest, so the texture is no longer taken to be of one
    // colour.
    ForgetOneColour(*record);
}

// Texels written that the device did not read (part of an upload, a copy of
// the screen): the texture may hold two colours now. On the bound texture.
void GfxDeviceGLES::ForgetOneColour(TextureGLES& record)
{
    // Most calls can end here, so repeated partial uploads do not set the sampling again.
    if (!record.oneColour)
        return;
    // ApplyTextureSampling reads this flag, so it has to be cleared before that call.
    record.oneColour = false;
    if (record.hasSettings)
        ApplyTextureSampling(record);
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* data, size_t, int faceDataSize, int width,
                                      int format, int mipCount, uint32_t, int colorSpace)
{
    // Cube faces are square, so width serves for both sides, and the size handed on is that of one
    // face, not of all six.
    TextureGLES* record = BindTextureForFullUpload(texture, 4, format);
    UploadTextureGLES(m_GL, record->name, 4, format, data, static_cast<size_t>(faceDataSize), width, width, 1,
                      mipCount, colorSpace);
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int width, int height,
                                    int depth, int format, int mipCount, uint32_t)
{
    TextureGLES* record = BindTextureForFullUpload(texture, 3, format);
    UploadTextureGLES(m_GL, record->name, 3, format, data, size, width, height, depth, mipCount, 0);
}

// Deletes the GL texture and its record; an unknown id does nothing.
void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    TextureGLES* record = FindTexture(texture);
    if (record == nullptr)
        return;
    // The units must forget the name before GL can issue it again.
    ForgetTextureInUnits(record->name);
    // Unregistered before the record is freed, so that no lookup can return a dead pointer.
    TextureIDMap::Unregister(texture);
    m_GL.DeleteTexture(record->name);
    delete record;
}

// The pointer carries the GL name as a number and must not be dereferenced. An unknown texture
// gives null, and so does a record whose name is 0.
void* GfxDeviceGLES::GetNativeTexturePointer(TextureID texture)
{
    TextureGLES* record = FindTexture(texture);
    return record != nullptr ? reinterpret_cast<void*>(static_cast<uintptr_t>(record->name)) : nullptr;
}
