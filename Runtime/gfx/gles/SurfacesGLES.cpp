// Resolve, grab and read-back between render surfaces.
#include "core/log/LogAssert.h"
#include "core/log/Assert.h"
#include "Runtime/gfx/gles/DeviceGLES.h"
#include "Runtime/gfx/gles/FormatsGLES.h"

#include <cstring>
#include <string>
#include <vector>

// Moves colour and depth pixels between render surfaces: multisample resolves, grabs into a
// texture and reads back to memory. Most entry points first call BindPendingRenderTarget, so that
// the draw framebuffer GL reports is the one last asked for, and then use it as the source or
// destination. Where a plain read would not do, CreateResolveSurface makes a temporary
// single-sampled surface and leaves it bound for reading, and ReleaseResolveSurface must follow
// once the pixels are out. Framebuffers come from the context's cache and belong to it.
bool GetChannelCountsGLES(uint32_t external, int& color, int& alpha)
{
    switch (external)
    {
        case GL_DEPTH_COMPONENT: case GL_DEPTH_STENCIL: color = 0, alpha = 0; return true;
        case GL_ALPHA: color = 0, alpha = 1; return true;
        case GL_RED: case GL_RED_INTEGER: color = 1, alpha = 0; return true;
        case GL_RG: case GL_RG_INTEGER: color = 2, alpha = 0; return true;
        case GL_RGB: case GL_RGB_INTEGER: color = 3, alpha = 0; return true;
        case GL_RGBA: case GL_RGBA_INTEGER: color = 3, alpha = 1; return true;
        // The outputs stay unwritten here, so a caller must test the result before it reads them.
        default: return false;
    }
}

namespace
{
// Names outside this list count as not float, GL_R11F_G11F_B10F among them.
bool IsResolveFloat(uint32_t f)
{
    switch (f)
    {
        case GL_R16F: case GL_R32F: case GL_RG16F: case GL_RG32F: case GL_RGBA32F: case GL_RGB32F: case GL_RGBA16F:
        case GL_RGB16F:
            return true;
        default:
            return false;
    }
}
} // namespace

// The key goes through the framebuffer cache, so repeated calls for one surface share a
// framebuffer. The cache owns the name: callers must not delete it.
uint32_t GfxDeviceGLES::ColorOnlyFramebuffer(RenderSurfaceBase* surface)
{
    FramebufferKeyGLES key;
    key.color[0] = surface;
    key.colorCount = 1;
    return FindOrCreateFramebuffer(key);
}

// The destination may be null, which skips the format test. The answer is false without
// multisampling, or where the driver resolves by itself.
bool GfxDeviceGLES::NeedsResolveCopy(const RenderSurfaceGLES* source, const RenderSurfaceGLES* destination)
{
    const GfxCapsGLES& caps = Caps();
    if (!caps.hasMultiSample || caps.hasMultiSampleAutoResolve || source == nullptr)
        return false;
    // A float and a non-float format need the copy even with one sample: GL_RGBA16F into GL_RGBA8
    // gives true with samples at 1.
    if (destination != nullptr && caps.hasBlitFramebuffer)
        if (IsResolveFloat(source->glFormat) != IsResolveFloat(destination->glFormat))
            return true;
    // GL_SAMPLES describes the framebuffer bound at this moment, so the back buffer has to be
    // bound before this is asked.
    if (source->backBuffer)
        return m_GL.GetInteger(GL_SAMPLES) > 0;
    return source->samples > 1;
}

// Returns null when no copy is needed. Otherwise the caller gets a resolved copy, already bound
// for reading, and must hand it to ReleaseResolveSurface.
RenderSurfaceGLES* GfxDeviceGLES::CreateResolveSurface(RenderSurfaceGLES* source, RenderSurfaceGLES* destination)
{
    if (!NeedsResolveCopy(source, destination))
        return nullptr;
    uint32_t format;
    if (source->backBuffer)
        format = static_cast<uint32_t>(Caps().defaultColorFormat);
    else
    {
        format = GetRenderTextureFormatOfGL(source->glFormat);
        // sRGB storage has no render-texture format of its own: its linear
        // layout does (the table's lookup would give no valid format).
        if (format == kGLNoEquivalent && source->glFormat == Caps().srgbAlphaFormat)
            format = 0;
        // This failure returns null as well, the same answer as "no copy needed", so callers go on
        // reading from the source.
        VELTO_FAIL_IF_V(format == kGLNoEquivalent,
                        "Unsupported render texture format :" + std::to_string(source->glFormat), nullptr);
    }
    RenderSurfaceGLES* temporary = static_cast<RenderSurfaceGLES*>(CreateRenderColorSurface(
        CreateTextureID(), source->width, source->height, 1, 1, 2, static_cast<int>(format), 0));
    ResolveColorInto(temporary, source);
    // A following glReadPixels or glCopyTexSubImage2D takes its pixels from the read framebuffer,
    // hence from the resolved copy.
    m_GL.BindFramebuffer(kGLFramebufferRead, ColorOnlyFramebuffer(temporary));
    return temporary;
}

void GfxDeviceGLES::ReleaseResolveSurface(uint32_t drawFramebuffer, RenderSurfaceGLES* temporary)
{
    if (temporary == nullptr)
        return;
    // The draw binding goes back first, because destroying the surface also deletes the cached
    // framebuffers that hold it.
    m_GL.BindFramebuffer(kGLFramebufferDraw, drawFramebuffer);
    // DestroyRenderSurface nulls the pointer it is given, which is this local one. The caller's
    // own pointer must not be used afterwards.
    RenderSurfaceBase* surface = temporary;
    DestroyRenderSurface(surface);
}

// Reads from the framebuffer bound for drawing, so the source should be one of the bound colour
// targets.
void GfxDeviceGLES::ResolveColorInto(RenderSurfaceGLES* destination, RenderSurfaceGLES* source)
{
    const GfxCapsGLES& caps = Caps();
    if (!caps.hasMultiSample || caps.hasMultiSampleAutoResolve)
        return;
    FramebufferCacheGLES& cache = m_CurrentContext->framebuffers;
    const uint32_t sourceFramebuffer = m_GL.GetFramebufferBinding(kGLFramebufferDraw);
    int index = cache.bound.colorCount;
    for (int i = 0; i < cache.bound.colorCount; ++i)
        if (cache.bound.color[i] == source)
            index = i;
    // The slot is passed with 3 added: a source in slot 0 gives 3, as in the single-colour blits
    // below, and one in slot 2 gives 5.
    m_GL.BlitFramebufferIfSupported(sourceFramebuffer, index + 3, ColorOnlyFramebuffer(destination),
                                    destination->width, destination->height, 0);
}

void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    VELTO_FAIL_IF_MODE(source == nullptr || destination == nullptr || !source->colorSurface ||
                           !destination->colorSurface,
                       "RenderTexture: Resolving non-color surfaces.", kLogModeWarning, 0);
    RenderSurfaceGLES* src = static_cast<RenderSurfaceGLES*>(source);
    TextureGLES* texture = FindTexture(destination->textureID);
    // The source must own a renderbuffer and the destination a GL texture. A surface that has just
    // a texture is refused as a source.
    VELTO_FAIL_IF_MODE(src->renderbuffer == 0 || texture == nullptr || texture->name == 0,
                       "RenderTexture: Resolving NULL buffers.", kLogModeWarning, 0);
    BindPendingRenderTarget();
    const uint32_t read = ColorOnlyFramebuffer(source);
    m_GL.BlitFramebufferIfSupported(read, 3, ColorOnlyFramebuffer(destination), destination->width,
                                    destination->height, 0);
}

// False means that nothing was copied and no binding changed, since the tests come before the
// pending target is bound.
bool GfxDeviceGLES::CopyColorIntoActiveTarget(RenderSurfaceBase* source, int width, int height)
{
    if (!Caps().hasBlitFramebuffer || source == nullptr || !source->colorSurface || source->samples > 1)
        return false;
    BindPendingRenderTarget();
    // An unscaled framebuffer blit: the driver copies the rows as they are.
    const uint32_t draw = m_GL.GetFramebufferBinding(kGLFramebufferDraw);
    m_GL.BlitFramebuffer(ColorOnlyFramebuffer(source), 3, draw, 0, 0, 0, width, height, 0, 0, width, height, 0);
    return true;
}

// The source is the depth of the active target, not a parameter. The pending bind takes place even
// where blits are missing and nothing is copied.
void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceBase*, RenderSurfaceBase* depth)
{
    if (depth == nullptr)
        return;
    BindPendingRenderTarget();
    if (!Caps().hasBlitFramebuffer)
        return;
    FramebufferKeyGLES key;
    key.depth = depth;
    const uint32_t target = FindOrCreateFramebuffer(key);
    m_GL.BlitFramebufferIfSupported(m_GL.GetFramebufferBinding(kGLFramebufferDraw), 3, target, depth->width,
                                    depth->height, 1);
}

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceBase* color, int x, int y, int width, int height)
{
    if (color == nullptr || color->backBuffer)
        return;
    // A destination without a texture record has nothing to copy into:
    // refused before any GL work.
    TextureGLES* record = FindTexture(color->textureID);
    VELTO_FAIL_IF(record == nullptr || record->name == 0, "GrabIntoRenderTexture: the destination has no texture");
    BindPendingRenderTarget();
    RenderSurfaceGLES* destination = static_cast<RenderSurfaceGLES*>(color);
    FramebufferCacheGLES& cache = m_CurrentContext->framebuffers;
    // BindPendingRenderTarget has just made the bound key equal to the current one, so slot 0 is
    // the surface in the draw framebuffer.
    RenderSurfaceGLES* source =
        cache.bound.colorCount > 0 ? static_cast<RenderSurfaceGLES*>(cache.bound.color[0]) : nullptr;
    if (source == nullptr)
        return;
    const uint32_t draw = m_GL.GetFramebufferBinding(kGLFramebufferDraw);
    const uint32_t read = m_GL.GetFramebufferBinding(kGLFramebufferRead);
    m_GL.BindFramebuffer(kGLFramebufferRead, draw);
    // The back buffer's format is derived from the device's default colour format instead of being
    // read from its surface.
    auto formatOf = [this](const RenderSurfaceGLES* s)
    { return s->backBuffer ? GetRenderTextureGLFormat(Caps().defaultColorFormat) : s->glFormat; };
    RenderSurfaceGLES* temporary = nullptr;
    if (NeedsResolveCopy(source, destination))
    {
        const uint32_t s = formatOf(source), d = formatOf(destination);
        int sc, sa, dc, da;
        const bool counts = GetChannelCountsGLES(GetGLExternalFormat(s), sc, sa) &&
                            GetChannelCountsGLES(GetGLExternalFormat(d), dc, da);
        // A grab of the whole source can resolve straight into the destination if no channel is
        // lacking. GL_RGBA (3, 1) into GL_RGB (3, 0) passes; the reverse fails on alpha, 0 >= 1,
        // and takes the temporary.
        if (x == 0 && y == 0 && width == source->width && height == source->height &&
            (s == d || (counts && sc >= dc && sa >= da)))
        {
            ResolveColorInto(destination, source);
            m_GL.BindFramebuffer(kGLFramebufferDraw, draw);
            return;
        }
        temporary = CreateResolveSurface(source, destination);
    }
    // Must come after CreateResolveSurface, which binds its own new texture to unit 0. The copy
    // and the upload below write to whatever texture is bound there.
    BindTextureToUnit(record->name, 2, 0, 4);
    RenderSurfaceGLES* from = temporary != nullptr ? temporary : source;
    const uint32_t s = formatOf(from), d = formatOf(destination);
    int sc = 0, sa = 0, dc = 0, da = 0;
    const bool counted = GetChannelCountsGLES(GetGLExternalFormat(s), sc, sa) &&
                         GetChannelCountsGLES(GetGLExternalFormat(d), dc, da);
    // Equal formats can be copied whatever they are. Otherwise glCopyTexSubImage2D needs matching
    // number kinds and a source with at least the destination's channels.
    const bool incompatible = s != d && (IsFloatInternalFormat(s) || IsFloatInternalFormat(d) ||
                                         IsIntegerInternalFormat(s) != IsIntegerInternalFormat(d) || !counted ||
                                         sc + sa == 0 || dc + da == 0 || sc < dc || sa < da);
    // The cheapest route comes first. A blit converts between formats but cannot cross between
    // integer and non-integer ones; after that, only GL_RGBA8 can go through memory.
    if (!incompatible)
        m_GL.GL().glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    else if (Caps().hasBlitFramebuffer && IsIntegerInternalFormat(s) == IsIntegerInternalFormat(d))
        m_GL.BlitFramebuffer(temporary != nullptr ? ColorOnlyFramebuffer(temporary) : draw, 3,
                             ColorOnlyFramebuffer(destination), 0, x, y, width, height, 0, 0, width, height, 0);
    else if (d == GL_RGBA8)
    {
        // Four bytes a pixel: a 64 by 32 grab takes 8192 bytes.
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        m_GL.GL().glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        m_GL.GL().glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    else
        ErrorString("Unsupported render texture format :" + std::to_string(d));
    m_GL.BindFramebuffer(kGLFramebufferRead, read);
    ReleaseResolveSurface(draw, temporary);
}

bool GfxDeviceGLES::ReadbackImage(int x, int y, int width, int height, uint8_t* rgba)
{
    if (width <= 0 || height <= 0)
        return false;
    BindPendingRenderTarget();
    // A null buffer just brings the pending target into effect and counts as success. Otherwise it
    // must hold width * height * 4 bytes.
    if (rgba == nullptr)
        return true;
    FramebufferCacheGLES& cache = m_CurrentContext->framebuffers;
    RenderSurfaceGLES* source =
        cache.bound.colorCount > 0 ? static_cast<RenderSurfaceGLES*>(cache.bound.color[0]) : nullptr;
    const uint32_t draw = m_GL.GetFramebufferBinding(kGLFramebufferDraw);
    const uint32_t read = m_GL.GetFramebufferBinding(kGLFramebufferRead);
    m_GL.BindFramebuffer(kGLFramebufferRead, draw);
    // CreateResolveSurface looks the format up, so an unset one becomes GL_RGBA8. The change stays
    // on the surface.
    if (source != nullptr && source->glFormat == 0)
        source->glFormat = GL_RGBA8;
    // With the same surface on both sides the float test can't differ, so the sample count
    // decides. A null source gives no temporary, and the read uses the draw framebuffer.
    RenderSurfaceGLES* temporary = CreateResolveSurface(source, source);
    m_GL.GL().glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    ReleaseResolveSurface(draw, temporary);
    m_GL.BindFramebuffer(kGLFramebufferRead, read);
    return true;
}
