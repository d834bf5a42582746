/*
 * Manages textures the GPU can draw into, from their settings through their surfaces to binding
 * them as targets. Settings can change only while no surfaces exist; Create checks them against
 * the device, lowers what it cannot provide and makes the surfaces, and Release gives those back
 * while the object lives on. Binding goes through SetActiveSurfaces, which resolves the
 * anti-aliased targets being left and passes the new set to SetRenderTargetsWithActions. Load
 * actions wait in a table keyed by surface until that call uses them up. A list of loaded objects
 * and a running byte total are shared by all instances. At the end a single texture wraps a native
 * surface for lower-resolution blits.
 */
#include "Runtime/textures/RenderTexture.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/math/ColorSpace.h"
#include "core/math/Rect.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/GfxDeviceTypes.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/TextureCaps.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/textures/TextureFormat.h"
#include "Runtime/textures/TextureUpload.h"

#include <algorithm>
#include <map>
#include <vector>

namespace
{
// Objects enter in PostLoad and leave in OnBeforeDestroy, so entries do not own what they point
// to. Being a function's static, the list exists whenever it is first asked for.
std::vector<RenderTexture*>& AllRenderTextures()
{
    static std::vector<RenderTexture*> list;
    return list;
}
// Create adds a texture's m_MemorySize and Release takes the same figure away, so the estimate is
// not recomputed in between.
size_t gRenderTextureBytes = 0;

// Zero is the state of a surface without an entry. A load of 2 has the old contents discarded at
// binding.
struct SurfaceActions
{
    int load = 0;
    int store = 0;
};
// The keys are bare pointers. DestroySurfaces erases them, or a later surface at the same address
// would inherit a stale action.
std::map<const RenderSurfaceBase*, SurfaceActions>& PendingActions()
{
    static std::map<const RenderSurfaceBase*, SurfaceActions> actions;
    return actions;
}

// Bytes per pixel, indexed by colour format 0 to 21. GetMemoryUsage clamps the format before
// looking it up.
const int kColorBytes[22] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16, 8, 4, 4, 2, 1, 16, 8, 4, 4, 4};

// Zero and negative sizes are turned away before the cast, which would make a negative one a large
// unsigned number.
bool IsPOT(int v)
{
    return v > 0 && IsPowerOfTwo(uint32_t(v));
}

// Reads and removes the entry, so an action holds for one binding only. A surface without one
// reports 0 for both.
void TakeActions(RenderSurfaceBase* surface, int& load, int& store)
{
    auto& actions = PendingActions();
    auto it = actions.find(surface);
    load = it == actions.end() ? 0 : it->second.load;
    store = it == actions.end() ? 0 : it->second.store;
    if (it != actions.end())
        actions.erase(it);
}
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(RenderTexture)

void SetSurfaceLoadAction(RenderSurfaceBase* surface, int action)
{
    // The entry is created on demand with the other action left at 0. Null is ignored, so callers
    // may pass surfaces they do not have.
    if (surface != nullptr)
        PendingActions()[surface].load = action;
}
void SetSurfaceStoreAction(RenderSurfaceBase* surface, int action)
{
    if (surface != nullptr)
        PendingActions()[surface].store = action;
}
// Only looks: the action stays pending, and no entry appears for an unknown surface.
int GetSurfaceLoadAction(const RenderSurfaceBase* surface)
{
    auto it = PendingActions().find(surface);
    return it == PendingActions().end() ? 0 : it->second.load;
}
int GetSurfaceStoreAction(const RenderSurfaceBase* surface)
{
    auto it = PendingActions().find(surface);
    return it == PendingActions().end() ? 0 : it->second.store;
}

// Binds the targets and uses up their pending actions. Discards are issued before the binding,
// while the device can still act on them ahead of any drawing. Null surfaces are accepted, and a
// colour count of 0 binds depth alone.
void SetRenderTargetsWithActions(GfxDevice& device, int colorCount, RenderSurfaceBase** colors,
                                 RenderSurfaceBase* depth, int mipLevel, int cubeFace, uint32_t flags)
{
    RenderTargetSetup setup;
    colorCount = std::clamp(colorCount, 0, int(kMaxSupportedRenderTargets));
    for (int i = 0; i < colorCount; ++i)
    {
        setup.color[i] = colors[i];
        int load, store;
        TakeActions(colors[i], load, store);
        if (load == 2 && colors[i] != nullptr)
            device.DiscardContents(setup.color[i]);
    }
    setup.depth = depth;
    int load, store;
    TakeActions(depth, load, store);
    if (load == 2 && depth != nullptr)
        device.DiscardContents(setup.depth);
    setup.colorCount = colorCount;
    setup.mipLevel = mipLevel;
    setup.cubeFace = cubeFace;
    setup.flags = flags;
    device.SetRenderTargets(setup);
}

// The depth texture's id is reserved for the object's whole life, so it stays the same when
// surfaces are released and created again.
RenderTexture::RenderTexture(MemoryLabel label, ObjectCreationMode mode)
    : Texture(label, mode), m_DepthTexID(GfxCreateTextureID())
{
    m_TextureSettings.m_WrapMode = 1;
}

RenderTexture::~RenderTexture()
{
    if (m_DepthTexID != 0)
        GfxFreeTextureID(m_DepthTexID);
}

// Caps alone are not enough: without a device there is nothing to create surfaces with.
bool RenderTexture::IsEnabled()
{
    return GetGfxCaps().hasRenderTextures && PeekGfxDevice() != nullptr;
}

namespace
{
int gTemporaryEnableCount = 0;
}

// Raises and lowers must be paired; lowering a count of 0 trips the assertion.
void RenderTexture::AdjustTemporaryEnableCount(bool raise)
{
    VELTO_ASSERT(raise || gTemporaryEnableCount > 0);
    gTemporaryEnableCount += raise ? 1 : -1;
}

int RenderTexture::GetTemporaryEnableCount()
{
    return gTemporaryEnableCount;
}

void RenderTexture::UpdateTexelSizeAndMipCount(bool mipMap)
{
    // A size of 0 would divide by zero, so the earlier values stay until both sides are known.
    // SetWidth followed by SetHeight on a new object therefore takes effect at the second call.
    if (m_Width != 0 && m_Height != 0)
    {
        SetTexelSize(1.0f / m_Width, 1.0f / m_Height);
        m_MipCount = mipMap ? CalculateMipMapCount(m_Width, m_Height) : 1;
    }
}

// For setters that return void, because it leaves the calling function. The argument has to be a
// string literal, as it is joined with the text around it.
#define VELTO_REFUSE_IF_CREATED(what)                                                                                  \
    if (IsCreated())                                                                                                   \
    {                                                                                                                  \
        ErrorStringObject("Setting " what " of already created render texture is not supported!", GetInstanceID());   \
        return;                                                                                                        \
    }

void RenderTexture::SetWidth(int width)
{
    VELTO_REFUSE_IF_CREATED("width");
    m_Width = width;
    UpdateTexelSizeAndMipCount(m_MipMap);
}

void RenderTexture::SetHeight(int height)
{
    VELTO_REFUSE_IF_CREATED("height");
    m_Height = height;
    UpdateTexelSizeAndMipCount(m_MipMap);
}

void RenderTexture::SetAntiAliasing(int samples)
{
    VELTO_REFUSE_IF_CREATED("anti-aliasing");
    // Powers of two only, because Create looks for a supported count by halving.
    VELTO_FAIL_IF_MODE(samples != 1 && samples != 2 && samples != 4 && samples != 8,
                       "Invalid antiAliasing value (must be 1, 2, 4 or 8)", kLogModeError, GetInstanceID());
    m_AntiAliasing = samples;
}

void RenderTexture::SetDepthFormat(int format)
{
    VELTO_REFUSE_IF_CREATED("depth format");
    VELTO_FAIL_IF(format < 0 || format > 2, "Invalid DepthBufferFormat!");
    m_DepthFormat = format;
}

void RenderTexture::SetColorFormat(int format)
{
    VELTO_REFUSE_IF_CREATED("color format");
    // The default format is replaced by a concrete one at once, so later checks on m_ColorFormat
    // see what it stands for. Without a device ARGB32 is assumed.
    if (format == 7)
        format = PeekGfxDevice() ? PeekGfxDevice()->GetDefaultRenderTextureFormat() : kRTFormatARGB32;
    VELTO_FAIL_IF(format < 0 || format > 21, "Invalid RenderTextureFormat!");
    m_ColorFormat = format;
    if (IsDepthRenderTextureFormat(format) || m_FlagA)
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDimension(int dimension)
{
    VELTO_REFUSE_IF_CREATED("dimension");
    m_Dimension = dimension;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    VELTO_REFUSE_IF_CREATED("mipmap mode");
    const TextureCaps& caps = GetTextureCaps();
    // Depends on the dimension, so SetDimension has to come first. A request the device cannot
    // meet is dropped without a message, and Create tests the same limits again.
    m_MipMap = mipMap && caps.hasMipMappedRenderTextures && !(m_Dimension == 4 && caps.noMipMappedCubeRenderTextures) &&
               !(m_Dimension == 3 && caps.noMipMapped3DRenderTextures);
    UpdateTexelSizeAndMipCount(m_MipMap);
}

void RenderTexture::SetGenerateMips(bool generate)
{
    VELTO_REFUSE_IF_CREATED("mipmap generation");
    // Looks at the mip and depth settings of the moment, so those should be set before this. With
    // both present, manual generation is overruled with a warning.
    if (m_MipMap && m_DepthFormat != 0 && !generate)
    {
        WarningStringObject("Mipmapped RenderTextures with manual mip generation can't have depth buffer",
                            GetInstanceID());
        generate = true;
    }
    m_GenerateMips = generate;
}

void RenderTexture::SetSRGBReadWrite(bool srgb)
{
    VELTO_REFUSE_IF_CREATED("sRGB mode");
    const int hdr = PeekGfxDevice() ? PeekGfxDevice()->GetDefaultHDRRenderTextureFormat() : kRTFormatARGBHalf;
    // Compares with the colour format, so that has to be set first. Outside colour space 1, or
    // with the default HDR format, the request quietly becomes false.
    m_SRGB = srgb && GetActiveColorSpace() == 1 && m_ColorFormat != hdr;
}

// An estimate from the settings, not a figure from the device. At 1024 x 1024 with 4 bytes of
// colour, 4 of depth and 4 samples it gives (4 MB + 4 MB) * 4 = 32 MB.
size_t RenderTexture::GetMemoryUsage() const
{
    const TextureCaps& caps = GetTextureCaps();
    const int format = std::clamp(m_ColorFormat, 0, 21);
    size_t bpp = size_t(kColorBytes[format]);
    // Where the device can sample these formats the depth surface holds the content, so colour
    // costs nothing.
    if ((format == 1 && caps.hasDepthTextures) || (format == 3 && caps.hasShadowSamplers))
        bpp = 0;
    const size_t depthBytes = m_DepthFormat == 1 ? 2 : (m_DepthFormat == 2 ? 4 : 0);
    const size_t area = size_t(std::max(m_Width, 0)) * size_t(std::max(m_Height, 0));
    size_t color = bpp * area;
    if (m_Dimension == 4)
        color *= 6;
    else if (m_Dimension == 3)
        color *= size_t(std::max(m_VolumeDepth, 1));
    // Each level has a quarter of the pixels of the one above, and 1/4 + 1/16 + ... approaches
    // 1/3.
    if (m_MipMap && caps.hasMipMappedRenderTextures)
        color += color / 3;
    return (color + area * depthBytes) * size_t(std::max(m_AntiAliasing, 1));
}

// Drops whichever surfaces exist, so it also serves to clean up after a Create that stopped
// halfway.
void RenderTexture::DestroySurfaces()
{
    GfxDevice* device = PeekGfxDevice();
    const RenderTextureCameraHooks* hooks = Service<const RenderTextureCameraHooks>::Get();
    for (RenderSurfaceBase** s : {&m_ColorSurface, &m_ResolvedSurface, &m_DepthSurface})
    {
        if (*s == nullptr)
            continue;
        // The hook runs before the surface is destroyed, so that its holder can let go of a
        // pointer that is still valid.
        if (hooks != nullptr && hooks->surfaceReleased)
            hooks->surfaceReleased(*s);
        PendingActions().erase(*s);
        if (device != nullptr)
            device->DestroyRenderSurface(*s);
        *s = nullptr;
    }
    m_DepthIsTexture = false;
}

// Makes the surfaces from the settings and returns true at once if they exist. The settings are
// adjusted to what was really made: the size may be halved, a depth buffer added and the sample
// count lowered. Each refusal returns false, most with an error in the log.
bool RenderTexture::Create()
{
    if (!IsEnabled())
        return false;
    if (IsCreated())
        return true;
    DestroySurfaces();
    GfxDevice& device = GetGfxDevice();
    const GfxCaps& gcaps = GetGfxCaps();
    const TextureCaps& caps = GetTextureCaps();
    VELTO_FAIL_IF_MODE_V(m_Width < 1 || m_Height < 1,
                         "RenderTexture.Create failed: width & height must be larger than 0", kLogModeError,
                         GetInstanceID(), false);
    VELTO_FAIL_IF_MODE_V(m_Dimension == 4 && (!IsPOT(m_Width) || !IsPOT(m_Height) || m_Width != m_Height),
                         "RenderTexture.Create failed: cube maps must be power of two and width must match height",
                         kLogModeError, GetInstanceID(), false);
    // Halves both sides until the device accepts: if 2048 is the limit, 8192 x 4096 becomes 4096 x
    // 2048 and then 2048 x 1024. Only power-of-two sizes shrink; others fail. The smaller size is
    // kept in the object.
    while (!device.IsRenderTargetSizeSupported(m_Width, m_Height, m_ColorFormat))
    {
        VELTO_FAIL_IF_MODE_V(!IsPOT(m_Width) || !IsPOT(m_Height),
                             "RenderTexture.Create failed: requested size is too large.", kLogModeError,
                             GetInstanceID(), false);
        // Halving stops at 4 x 4: a device that refuses even that fails
        // instead of being asked for ever.
        VELTO_FAIL_IF_MODE_V(gcaps.maxRenderTextureSize < 4 || (m_Width <= 4 && m_Height <= 4),
                             "RenderTexture.Create failed: maxRenderTextureSize is too small", kLogModeError,
                             GetInstanceID(), false);
        m_Width = std::max(m_Width / 2, 4);
        m_Height = std::max(m_Height / 2, 4);
    }
    // The range is tested first because the format then indexes the support table.
    VELTO_FAIL_IF_MODE_V(m_ColorFormat < 0 || m_ColorFormat >= GfxCaps::kRenderTextureFormatCount ||
                             !gcaps.supportsRenderTextureFormat[m_ColorFormat],
                         "RenderTexture.Create failed: format unsupported.", kLogModeError, GetInstanceID(), false);
    // Taken after the halving, so it describes the final size.
    const bool pot = IsPOT(m_Width) && IsPOT(m_Height);
    VELTO_FAIL_IF_MODE_V(!pot && GetGfxCaps().npotRenderTextureSupport == kNPOTRenderTextureNone,
                         "RenderTexture.Create failed: non-power-of-two sizes not supported.", kLogModeError,
                         GetInstanceID(), false);
    VELTO_FAIL_IF_MODE_V(m_Dimension == 4 && (!caps.hasRenderToCubemap || IsDepthRenderTextureFormat(m_ColorFormat)),
                         "RenderTexture.Create failed: cubemap not supported.", kLogModeError, GetInstanceID(), false);
    VELTO_FAIL_IF_MODE_V(m_Dimension == 3 && (!gcaps.has3DTextures || !caps.has3DRandomWrite),
                         "RenderTexture.Create failed: volume texture not supported.", kLogModeError, GetInstanceID(),
                         false);
    // True when the depth surface itself is what shaders sample through m_TexID. On devices
    // without that ability the same formats are handled as ordinary colour.
    const bool depthTextureFormat =
        (m_ColorFormat == 3 && caps.hasShadowSamplers) || (m_ColorFormat == 1 && caps.hasDepthTextures);
    if (depthTextureFormat && m_DepthFormat == 0)
    {
        WarningStringObject("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. "
                            "Changing to a 16 bit depth buffer.",
                            GetInstanceID());
        m_DepthFormat = 1;
    }
    int samples = std::clamp(m_AntiAliasing, 1, 8);
    // Judged by the requested sample count, before it is lowered below: a request for 4 that ends
    // at 1 still has no mip levels.
    const bool mips = m_MipMap && caps.hasMipMappedRenderTextures &&
                      !(m_Dimension == 4 && caps.noMipMappedCubeRenderTextures) &&
                      !(m_Dimension == 3 && caps.noMipMapped3DRenderTextures) && pot && samples == 1;
    int format = m_ColorFormat;
    // A format loaded from data can still be one of the two defaults, as only SetColorFormat
    // replaces 7 early. m_ColorFormat itself is left alone.
    if (format == 9)
        format = device.GetDefaultHDRRenderTextureFormat();
    else if (format == 7)
        format = device.GetDefaultRenderTextureFormat();
    if (!caps.hasMultiSample)
        samples = 1;
    const uint32_t* colorMasks = m_SRGB ? caps.colorSampleMaskSRGB : caps.colorSampleMask;
    // The bit's number is the sample count itself: 8 samples test bit 8, then 4 test bit 4. Colour
    // and depth must both support a count, since the two surfaces are bound together. One sample
    // needs no bit.
    while (samples > 1 && (!(colorMasks[std::clamp(format, 0, 21)] & (1u << samples)) ||
                           !(caps.depthSampleMask[std::clamp(m_DepthFormat, 0, 2)] & (1u << samples))))
        samples /= 2;
    if (m_Dimension != 2)
        samples = 1;

    // Decides which surface sits behind m_TexID, the id shaders sample. With one sample, or a
    // device that resolves by itself, that is the colour surface; otherwise it is the resolved
    // copy, and the multi-sampled surface gets no id.
    TextureID colorID = 0, resolvedID = 0, depthID = 0;
    if (depthTextureFormat)
        depthID = samples == 1 ? m_TexID : 0;
    else
    {
        if (samples == 1 || caps.resolvesMultiSampleAutomatically)
            colorID = m_TexID;
        else
            resolvedID = m_TexID;
        // Depth becomes a second sampleable texture only for a plain 2D target with one sample.
        // m_DepthIsTexture remembers this for registering the id below and for ApplySettings.
        if (m_Dimension == 2 && samples == 1 && m_DepthFormat != 0 && caps.hasStencilInDepthTexture &&
            !caps.noSampleableRenderTextureDepth)
        {
            depthID = m_DepthTexID;
            m_DepthIsTexture = true;
        }
    }
    uint32_t colorFlags = 0;
    if (mips)
        colorFlags |= 0x2;
    if (m_GenerateMips)
        colorFlags |= 0x80;
    if (m_SRGB)
        colorFlags |= 0x4;
    if (m_FlagB)
        colorFlags |= 0x10;
    // A colour surface is made even when the content lives in the depth surface, because the check
    // below demands both. This bit marks that case.
    if (depthTextureFormat || (samples == 1 && colorID == 0))
        colorFlags |= 0x40;
    if (m_FlagA)
        colorFlags |= 0x400;
    m_ColorSurface = device.CreateRenderColorSurface(colorID, m_Width, m_Height, samples, m_VolumeDepth, m_Dimension,
                                                     format, colorFlags);
    // The single-sampled copy that SetActiveSurfaces resolves into when the target is left.
    if (samples > 1 && !caps.resolvesMultiSampleAutomatically && !depthTextureFormat)
        m_ResolvedSurface = device.CreateRenderColorSurface(resolvedID, m_Width, m_Height, 1, m_VolumeDepth,
                                                            m_Dimension, format, colorFlags | 0x200);
    uint32_t depthFlags = 0;
    if (m_ColorFormat == 3)
        depthFlags |= 0x8;
    if (m_FlagD)
        depthFlags |= 0x20;
    if (depthID == 0 && m_DepthFormat == 0)
        depthFlags |= 0x40;
    // Made without a depth format too, with bit 0x40 set, so that a created texture has both
    // surfaces.
    m_DepthSurface =
        device.CreateRenderDepthSurface(depthID, m_Width, m_Height, samples, m_Dimension, m_DepthFormat, depthFlags);
    // One surface alone is of no use: whatever was made is destroyed again, and the object is left
    // uncreated for a later attempt.
    if (m_ColorSurface == nullptr || m_DepthSurface == nullptr)
    {
        ErrorStringObject("RenderTexture.Create failed", GetInstanceID());
        DestroySurfaces();
        return false;
    }
    // Stored before the memory estimate, which multiplies by it. From here on GetMemoryUsage and
    // the resolve test see the real count, not the requested one.
    m_AntiAliasing = samples;
    m_MemorySize = GetMemoryUsage();
    gRenderTextureBytes += m_MemorySize;
    RegisterTextureObjectID(m_TexID, this);
    // Lets the depth id lead back to this object as well; OnBeforeDestroy removes that entry.
    if (m_DepthIsTexture)
        RegisterTextureObjectID(m_DepthTexID, this);
    if (m_FlagC)
    {
        device.RenderSurfaceHint(m_ColorSurface, 2, -4);
        device.RenderSurfaceHint(m_DepthSurface, 2, -4);
    }
    device.SetRenderSurfaceName(m_ColorSurface, GetName());
    device.SetRenderSurfaceName(m_DepthSurface, GetName());
    m_ColorSpace = m_SRGB ? 1 : 0;
    // Uses the mip decision made here, which may be no although m_MipMap is set.
    UpdateTexelSizeAndMipCount(mips);
    ApplySettings();
    return true;
}

// Gives back the surfaces but keeps the settings, so Create can make them again. Calling it on an
// uncreated texture does nothing more than the check for being active.
void RenderTexture::Release()
{
    GfxDevice* device = PeekGfxDevice();
    // The release goes ahead despite the error, so the slots are cleared first; otherwise they
    // would lead back to a texture without surfaces.
    if (device != nullptr && device->GetActiveRenderTextures()[0] == this)
    {
        ErrorStringObject("Releasing render texture that is set to be RenderTexture.active!", GetInstanceID());
        for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
            device->GetActiveRenderTextures()[i] = nullptr;
    }
    if (!IsCreated())
        return;
    // Limited to the total, because an unsigned subtraction below zero would wrap to a huge
    // number.
    gRenderTextureBytes -= std::min(gRenderTextureBytes, m_MemorySize);
    m_MemorySize = 0;
    DestroySurfaces();
}

// Null covers no texture, rendering to textures being unavailable and a failed Create. SetActive
// takes any of these as the back buffer.
RenderTexture* RenderTexture::EnsureCreated(RenderTexture* texture)
{
    if (texture == nullptr || !IsEnabled())
        return nullptr;
    if (!texture->IsCreated() && !texture->Create())
        return nullptr;
    return texture;
}

void RenderTexture::ReleaseAll()
{
    // Going back to the back buffer first keeps Release from reporting an active texture.
    SetActive(nullptr);
    // A copy is walked, so the loop does not depend on the list staying unchanged. The objects
    // remain listed and can be created again.
    std::vector<RenderTexture*> all = AllRenderTextures();
    for (RenderTexture* t : all)
        t->Release();
}

void RenderTexture::DiscardContents()
{
    GfxDevice* device = PeekGfxDevice();
    if (!IsCreated() || device == nullptr)
        return;
    for (RenderSurfaceBase* s : {m_ColorSurface, m_ResolvedSurface, m_DepthSurface})
        if (s != nullptr)
            device->DiscardContents(s);
}

// A null texture means the back buffer, which has no resolved surface here. The resolved copy goes
// with the colour flag.
void RenderTexture::DiscardSurfaces(RenderTexture* texture, bool color, bool depth)
{
    GfxDevice* device = PeekGfxDevice();
    if (device == nullptr)
        return;
    RenderSurfaceBase* c = texture ? texture->m_ColorSurface : device->GetBackBufferColorSurface();
    RenderSurfaceBase* r = texture ? texture->m_ResolvedSurface : nullptr;
    RenderSurfaceBase* d = texture ? texture->m_DepthSurface : device->GetBackBufferDepthSurface();
    if (color && c)
        device->DiscardContents(c);
    if (color && r)
        device->DiscardContents(r);
    if (depth && d)
        device->DiscardContents(d);
}

void RenderTexture::MarkRestoreExpected()
{
    GfxDevice* device = PeekGfxDevice();
    if (device == nullptr)
        return;
    for (RenderSurfaceBase* s : {m_ColorSurface, m_DepthSurface, m_ResolvedSurface})
        if (s != nullptr)
            device->RenderSurfaceHint(s, 1, 0);
}

// Copies from the current target into this texture, creating it if needed.
void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    if (!Create())
        return;
    // A negative origin is cut off together with the part of the area it covers: x = -10 with
    // width 100 becomes x = 0 with width 90. If nothing is left, the call ends before touching the
    // texture.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Width);
    height = std::min(height, m_Height);
    if (width <= 0 || height <= 0)
        return;
    NoteTextureContentChange();
    // With anti-aliasing the resolved surface is the one shaders sample, so the pixels go there.
    GetGfxDevice().GrabIntoRenderTexture(m_ResolvedSurface ? m_ResolvedSurface : m_ColorSurface, x, y, width, height);
}

void RenderTexture::SetTexelFlip(bool upright)
{
    if (GetTextureCaps().usesGLStyleProjection)
        return;
    // Starting from the absolute value makes repeated calls harmless: the sign follows the
    // argument and does not toggle.
    const float y = m_TexelSizeY < 0 ? -m_TexelSizeY : m_TexelSizeY;
    m_TexelSizeY = upright ? y : -y;
}

void RenderTexture::ApplySettings()
{
    GfxDevice* device = PeekGfxDevice();
    const TextureCaps& caps = GetTextureCaps();
    const bool gles = device != nullptr && (device->GetRenderer() == kGfxRendererOpenGLES20 ||
                                            device->GetRenderer() == kGfxRendererOpenGLES3x);
    // On OpenGL ES, linear filtering of half and full float textures is optional. Without it the
    // filter drops to mode 0, and the change stays in the object's settings.
    if (gles && ((IsHalfRenderTextureFormat(m_ColorFormat) && !caps.hasHalfFloatLinearFilter) ||
                 (IsFloatRenderTextureFormat(m_ColorFormat) && !caps.hasFloatLinearFilter)))
        m_TextureSettings.m_FilterMode = 0;
    if (IsDepthRenderTextureFormat(m_ColorFormat) || m_DepthIsTexture || m_FlagA)
        m_TextureSettings.m_Aniso = 0;
    ApplyGLTextureSettings(m_TextureSettings, m_TexID, GetDimension(), HasMipMap(), GetActiveTextureColorSpace());
}

// The surfaces go first, while the object and its ids are still whole, and the base class comes
// last. Leaving the list keeps ReleaseAll from reaching a destroyed object.
void RenderTexture::OnBeforeDestroy()
{
    Release();
    auto& list = AllRenderTextures();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    m_InList = false;
    UnregisterTextureObjectID(m_DepthTexID);
    Super::OnBeforeDestroy();
}

void RenderTexture::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Loaded values have not passed through the setters, so they are brought into range here. A
    // sample count such as 3 survives the clamp; the halving in Create deals with it.
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    m_VolumeDepth = std::max(m_VolumeDepth, 1);
    m_AntiAliasing = std::clamp(m_AntiAliasing, 1, 8);
    m_ColorFormat = std::clamp(m_ColorFormat, 0, 21);
    m_DepthFormat = std::clamp(m_DepthFormat, 0, 2);
    if (IsDepthRenderTextureFormat(m_ColorFormat))
        m_MipMap = false;
    // Cube faces are square, so the width decides; Create refuses a cube whose sides differ.
    if (m_Dimension == 4)
        m_Height = m_Width;
    if (!IsPOT(m_Width) || !IsPOT(m_Height) || IsDepthRenderTextureFormat(m_ColorFormat))
        m_TextureSettings.m_WrapMode = 1;
    // PostLoad can run more than once for an object, and the flag keeps it from being listed
    // twice.
    if (!m_InList)
    {
        AllRenderTextures().push_back(this);
        m_InList = true;
    }
    UpdateTexelSizeAndMipCount(m_MipMap);
}

template <class TransferFunction> void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_GenerateMips, "m_GenerateMips");
    transfer.Transfer(m_SRGB, "m_SRGB");
    // The bools before this can leave the stream off its alignment for the settings that follow.
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

VELTO_IMPLEMENT_OBJECT_TRANSFERS(RenderTexture)

void SetGlobalTextureProperty(Texture* texture, const char* name)
{
    const GlobalTextureSetter* setter = Service<const GlobalTextureSetter>::Get();
    // Without a registered setter, or without a name, the call has no effect. A null texture is
    // passed on.
    if (setter != nullptr && name != nullptr)
        setter->set(name, texture, 1.0f, 1.0f, 0.0f, 0.0f);
}

// Null stands for the back buffer as well as for having no device. Of several targets, the first
// is reported.
RenderTexture* GetActiveRenderTexture()
{
    GfxDevice* device = PeekGfxDevice();
    return device ? static_cast<RenderTexture*>(device->GetActiveRenderTextures()[0]) : nullptr;
}

size_t GetRenderTextureMemoryTotal()
{
    return gRenderTextureBytes;
}

// Binds one texture with its own depth, or the back buffer for null. A texture that cannot be
// created also ends up as the back buffer, so true does not prove that the texture is bound.
bool RenderTexture::SetActive(RenderTexture* texture, int mipLevel, int cubeFace, uint32_t flags)
{
    GfxDevice* device = PeekGfxDevice();
    if (device == nullptr)
        return false;
    texture = EnsureCreated(texture);
    RenderSurfaceBase* color = texture ? texture->m_ColorSurface : device->GetBackBufferColorSurface();
    RenderSurfaceBase* depth = texture ? texture->m_DepthSurface : device->GetBackBufferDepthSurface();
    if (texture != nullptr && !texture->HasMipMap())
        mipLevel = 0;
    return SetActiveSurfaces(1, &color, depth, &texture, mipLevel, cubeFace, flags);
}

// The full binding path. Missing colour or depth surfaces are replaced by the back buffer's. Flag
// bit 0 leaves the viewport alone, bit 2 discards the old colour contents and bit 3 those of
// depth; bits 1 and 4 go on to the device. The textures array must run parallel to colors.
bool RenderTexture::SetActiveSurfaces(int count, RenderSurfaceBase** colors, RenderSurfaceBase* depth,
                                      RenderTexture** textures, int mipLevel, int cubeFace, uint32_t flags)
{
    GfxDevice* device = PeekGfxDevice();
    if (device == nullptr)
        return false;
    count = std::clamp(count, 1, int(kMaxSupportedRenderTargets));
    RenderSurfaceBase* setColors[kMaxSupportedRenderTargets] = {};
    RenderTexture* setTextures[kMaxSupportedRenderTargets] = {};
    const bool enabled = IsEnabled();
    // Without render textures only the back buffer can be bound, and that is a single target.
    if (!enabled)
        count = 1;
    for (int i = 0; i < count; ++i)
    {
        setColors[i] = enabled && colors[i] ? colors[i] : device->GetBackBufferColorSurface();
        setTextures[i] = enabled ? textures[i] : nullptr;
    }
    if (!enabled || depth == nullptr)
        depth = device->GetBackBufferDepthSurface();
    RenderTexture* first = setTextures[0];
    // Drawing into a render texture may change its texels.
    if (std::any_of(setTextures, setTextures + count, [](RenderTexture* t) { return t != nullptr; }))
        NoteTextureContentChange();
    // Refused before any target changes, so the previous binding stays in force. The error is
    // logged once per texture, not on each frame.
    if (first != nullptr && first->m_Dimension == 3)
    {
        if (!first->m_Logged3DActive)
        {
            ErrorStringObject("3D RenderTexture cannot be set as active render target", first->GetInstanceID());
            first->m_Logged3DActive = true;
        }
        return false;
    }
    // Kept within the first texture's levels: with 5 levels, a request for 9 becomes 4. The back
    // buffer has only level 0.
    mipLevel = mipLevel < 0 ? 0 : std::min(mipLevel, first ? first->CountMipmaps() - 1 : 0);
    // Colour loads become "don't care" with flag bit 2, depth with bit 3.
    for (int i = 0; i < count; ++i)
        if (flags & 4u)
            SetSurfaceLoadAction(setColors[i], 2);
    if (flags & 8u)
        SetSurfaceLoadAction(depth, 2);
    // Anti-aliased targets that leave the setup are resolved first.
    void** active = device->GetActiveRenderTextures();
    // This has to happen before the new targets are set, while the device still reports the old
    // ones.
    const int bound = device->GetActiveRenderTargetCount();
    for (int i = 0; i < bound && i < kMaxSupportedRenderTargets; ++i)
    {
        RenderTexture* previous = static_cast<RenderTexture*>(active[i]);
        RenderSurfaceBase* surface = device->GetActiveRenderColorSurface(i);
        // A surface that stays bound, even in another slot, is still being drawn to and is not
        // resolved yet, unless flag bit 3 asks for it.
        const bool stays = std::find(setColors, setColors + count, surface) != setColors + count;
        if (previous != nullptr && (!stays || (flags & 8u)) && previous->m_AntiAliasing > 1 &&
            previous->m_ResolvedSurface != nullptr)
            device->ResolveColorSurface(previous->m_ColorSurface, previous->m_ResolvedSurface);
    }
    SetRenderTargetsWithActions(*device, count, setColors, depth, mipLevel, cubeFace, flags & 0x12u);
    // Unused slots are cleared, so that no texture from a larger earlier setup still counts as
    // active.
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        active[i] = i < count ? setTextures[i] : nullptr;
    device->SetActiveCubeFace(cubeFace);
    if ((flags & 1u) == 0)
    {
        // A texture gets the full area of the chosen level, at least 1 pixel a side: 256 x 64 at
        // level 7 is 2 x 1. For the back buffer the current camera's viewport is preferred, then
        // the whole target, whose size is asked for after the binding.
        RectInt viewport(0, 0, 0, 0);
        if (first != nullptr)
            viewport = RectInt(0, 0, std::max(first->m_Width >> mipLevel, 1), std::max(first->m_Height >> mipLevel, 1));
        else if (const RenderTextureCameraHooks* hooks = Service<const RenderTextureCameraHooks>::Get();
                 !(hooks != nullptr && hooks->currentCameraViewport && hooks->currentCameraViewport(viewport)))
            viewport = RectInt(0, 0, device->GetCurrentTargetWidth(), device->GetCurrentTargetHeight());
        device->SetViewport(viewport);
    }
    device->SetInvertProjectionMatrix(first != nullptr && !GetTextureCaps().usesGLStyleProjection);
    return true;
}

// The buffers may outlast their texture, so it is looked up by id; if it is gone, or the surface
// belongs to the back buffer, the back buffer is bound. A null depth surface is replaced in
// SetActiveSurfaces.
bool RenderTexture::SetRenderTargetFromBuffers(const Buffer& color, const Buffer& depth, int mipLevel, int cubeFace)
{
    RenderTexture* texture = dynamic_instanceid_cast<RenderTexture>(Object::IDToPointer(color.renderTexture));
    if (texture == nullptr || color.surface == nullptr || color.surface->backBuffer)
        return SetActive(nullptr, 0, -1, 0);
    RenderSurfaceBase* colors[1] = {color.surface};
    RenderTexture* textures[1] = {texture};
    return SetActiveSurfaces(1, colors, depth.surface, textures, mipLevel, cubeFace, 0);
}

// ---- the lower-resolution blit texture ----

namespace
{
// Held as an id and not as a pointer, so that a texture destroyed elsewhere is simply not found
// and GetLowerResBlitTexture makes a new one.
InstanceID gLowerResBlitTexture = 0;
}

LowerResBlitTexture::~LowerResBlitTexture() {}

void LowerResBlitTexture::OnBeforeDestroy()
{
    // The native surface is detached while m_TexID is still at hand, before the base class cleans
    // up.
    if (GfxDevice* device = PeekGfxDevice())
        if (m_TexID != 0)
            device->UnregisterNativeTexture(m_TexID);
    Super::OnBeforeDestroy();
}

void LowerResBlitTexture::Bind(int width, int height, NativeTexturePtr nativeSurface)
{
    m_Width = width;
    m_Height = height;
    // A side of 0 gets a texel size of 1 instead of a division by zero.
    SetTexelSize(width > 0 ? 1.0f / width : 1.0f, height > 0 ? 1.0f / height : 1.0f);
    GfxRegisterNativeTexture(m_TexID, nativeSurface, 2);
}

LowerResBlitTexture* GetLowerResBlitTexture()
{
    if (Object* existing = Object::IDToPointer(gLowerResBlitTexture))
        return static_cast<LowerResBlitTexture*>(existing);
    LowerResBlitTexture* texture =
        velto::NewWithLabel<LowerResBlitTexture>(kMemTexture, kMemTexture, kCreateObjectDefault);
    // The object needs its instance id before it is set up, and that id is what is remembered
    // below. Reset and PostLoad follow in the order used for an object created by code.
    Object::RegisterWithNewInstanceID(texture);
    texture->Reset();
    texture->PostLoad(kPostLoadCreatedByCode);
    texture->SetHideFlags(61);
    gLowerResBlitTexture = texture->GetInstanceID();
    return texture;
}

void DestroyLowerResBlitTexture()
{
    if (Object* existing = Object::IDToPointer(gLowerResBlitTexture))
        DestroySingleObject(existing);
    // Cleared even if the object was already gone, so the next request starts afresh.
    gLowerResBlitTexture = 0;
}
