/*
 * Runs each camera's image filters as a chain of draws from texture to texture, and provides the
 * blits that filters draw with. Filters sit in two lists per camera, opaque and final, in
 * component order. Prepare takes up to two temporaries from the pool, the camera draws into the
 * one GetCameraRenderTarget names, and Run passes the picture through one list; the final step
 * gives the temporaries back. While a chain runs, gChain tells the blit functions where it began
 * and ends, so that a draw into the final target can keep the source's depth buffer. The lists
 * live in a map keyed by camera instance ID, which script filters reach through the installed
 * host.
 */
#include "Runtime/camera/effects/ImageFilters.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/effects/EffectsDrawing.h"
#include "core/base/Service.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/textures/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace
{
// The chain that is running: filters drawing into its final target keep the
// camera's depth buffer through it.
struct ChainState
{
    RenderTexture* source = nullptr;
    RenderTexture* finalTarget = nullptr;
    bool insideFilter = false;
};
ChainState gChain;

EffectMaterial gBlitCopyMaterial("Hidden/BlitCopy");
bool gLoggedNoRenderTextures = false;
// Adds up over all filter calls until TakeImageFilterTemporariesKept reads and clears it.
size_t gTemporariesKept = 0;

// The temporaries handed out before a filter call, to count after it those
// the call took and kept (a release of an older one must not hide them).
struct HandedOutBefore
{
    // Up to this many IDs are compared one by one; beyond it KeptSince falls back to comparing
    // totals.
    static constexpr size_t kCapacity = 64;
    InstanceID ids[kCapacity];
    size_t count = 0;
    size_t total = 0;

    HandedOutBefore()
    {
        if (const TempRenderTexturePool* pool = GetTemporaryRenderTexturePoolIfCreated())
        {
            total = pool->handedOut.size();
            for (InstanceID id : pool->handedOut)
                if (count < kCapacity)
                    ids[count++] = id;
        }
    }
    // Handed out now and not before; by the sizes when there were too many.
    size_t KeptSince() const
    {
        // With textures 5 and 7 out before the call, a filter that releases 5 and keeps 9 leaves
        // the total at two, yet the ID comparison still counts one kept. In the fallback only
        // growth counts: 70 before and 72 after gives 2.
        const TempRenderTexturePool* pool = GetTemporaryRenderTexturePoolIfCreated();
        if (pool == nullptr)
            return 0;
        if (total > kCapacity)
            return pool->handedOut.size() > total ? pool->handedOut.size() - total : 0;
        size_t kept = 0;
        for (InstanceID id : pool->handedOut)
            kept += std::find(ids, ids + count, id) == ids + count ? 1 : 0;
        return kept;
    }
};

int MainTexName()
{
    static const int name = FastPropertyName::IndexForName("_MainTex");
    return name;
}

int ComponentOrder(Velto::Component* component)
{
    // A null component or one without a game object ranks as -1, ahead of every attached
    // component.
    if (component == nullptr)
        return -1;
    Velto::GameObject* go = component->GetGameObjectPtr();
    return go != nullptr ? go->GetComponentIndex(component) : -1;
}

void InsertInComponentOrder(std::vector<ImageFilterRecord>& list, const ImageFilterRecord& record)
{
    // The scan runs to the end and inserts after the last record whose order is not greater, so
    // equal orders keep the sequence in which they were added. Inserting order 3 into 1, 3, 5 puts
    // it at index 2.
    const int order = ComponentOrder(record.component);
    size_t at = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (ComponentOrder(list[i].component) <= order)
            at = i + 1;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), record);
}

void ReleaseToPool(RenderTexture*& texture)
{
    // The pointer is taken by reference and cleared even when there is no pool, so a second
    // release of the same member does nothing.
    if (texture == nullptr)
        return;
    if (TempRenderTexturePool* pool = GetTemporaryRenderTexturePool())
        pool->ReleaseTemporary(texture);
    texture = nullptr;
}

bool GetBlitSurfaces(RenderTexture* texture, RenderSurfaceBase*& color, RenderSurfaceBase*& depth)
{
    // A null texture means the back buffer. On failure the two outputs are left untouched, so the
    // caller must not use them.
    GfxDevice& device = GetGfxDevice();
    if (texture == nullptr)
    {
        color = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
        return true;
    }
    if (RenderTexture::EnsureCreated(texture) == nullptr)
        return false;
    color = texture->GetColorSurface();
    depth = texture->GetDepthSurface();
    RenderTexture* source = gChain.source;
    // Only a filter drawing into the chain's end gets the start's depth buffer, and only at equal
    // size, since colour and depth are bound together.
    if (gChain.insideFilter && texture == gChain.finalTarget && source != nullptr &&
        source->GetWidth() == texture->GetWidth() && source->GetHeight() == texture->GetHeight())
        depth = source->GetDepthSurface();
    return true;
}

void DrawFullScreenQuad(GfxDevice& device, const VertexChannelBindings* bindings, bool flip, float scaleX, float scaleY)
{
    // The flip is applied before the scale, so it turns only the used part of the texture. With
    // scaleY 0.75 and flip set, the bottom edge samples v = 0.75 and the top edge v = 0.
    static const float kCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    device.ImmediateBegin(kPrimitiveQuads, bindings);
    for (const auto& c : kCorners)
    {
        const float v = flip ? 1.0f - c[1] : c[1];
        device.ImmediateTexCoordAll(c[0] * scaleX, v * scaleY, 0.0f);
        device.ImmediateVertex(c[0], c[1], 0.1f);
    }
    device.ImmediateEnd();
}

uint32_t TargetFlagsForActive()
{
    // Looks at the target active now, so callers must ask before they bind a new one.
    RenderTexture* active = GetActiveRenderTexture();
    return active != nullptr && active->GetAntiAliasing() > 1 ? 2u : 0u;
}
} // namespace

ImageFilters::~ImageFilters()
{
    ReleaseTemporaries();
}

void ImageFilters::AddImageFilter(const ImageFilterRecord& record)
{
    InsertInComponentOrder(record.opaque ? m_Opaque : m_Final, record);
}

void ImageFilters::RemoveImageFilter(Velto::Component* component, ImageFilterCallback callback)
{
    // Both lists are searched, so the caller need not know where the filter went, and every
    // duplicate of the pair goes too.
    auto matches = [&](const ImageFilterRecord& r) { return r.component == component && r.callback == callback; };
    m_Opaque.erase(std::remove_if(m_Opaque.begin(), m_Opaque.end(), matches), m_Opaque.end());
    m_Final.erase(std::remove_if(m_Final.begin(), m_Final.end(), matches), m_Final.end());
}

void ImageFilters::Prepare(bool forceIntoTexture, bool hdr, int antiAliasing)
{
    if (m_Opaque.empty() && m_Final.empty() && !forceIntoTexture)
        return;
    // Without render textures nothing is acquired here; while m_First is null,
    // GetCameraRenderTarget answers null or m_Second and Run returns at once. The error is logged
    // once until ForgetImageFilterMaterials resets the flag.
    if (!RenderTexture::IsEnabled())
    {
        if (!gLoggedNoRenderTextures)
            ErrorString("can't use image filters (npot-RT are not supported or RT are disabled completely)");
        gLoggedNoRenderTextures = true;
        return;
    }
    // A camera that prepares twice before its final step keeps what it has.
    if (m_First == nullptr)
        m_First = GetImageEffectTemporary(true, hdr, antiAliasing, false, false);
    // The second texture receives the opaque chain's output, so a single opaque filter that turns
    // to LDR is enough to make it LDR. It needs neither depth nor several samples, because filters
    // draw into it rather than the scene's first pass.
    bool opaqueGoesLDR = false;
    for (const ImageFilterRecord& r : m_Opaque)
        opaqueGoesLDR = opaqueGoesLDR || r.transformsToLDR;
    if (m_Second == nullptr)
        m_Second = GetImageEffectTemporary(false, hdr && !opaqueGoesLDR, 1, false, false);
}

RenderTexture* ImageFilters::GetCameraRenderTarget(bool forced, bool opaqueRendering) const
{
    // The second texture is chosen only when opaque filters exist and either the call is forced
    // during opaque rendering, or it is not forced and final filters exist.
    if (m_Opaque.empty() || (m_Final.empty() && !forced) || (forced && !opaqueRendering))
        return m_First;
    return m_Second;
}

void ImageFilters::ReleaseTemporaries()
{
    ReleaseToPool(m_First);
    ReleaseToPool(m_Second);
}

void ImageFilters::Run(RenderTexture* finalTarget, bool forced, bool opaqueStep, bool renderedToScreen, bool hdr)
{
    if (m_First == nullptr)
        return;

    // Where the chain starts and ends.
    RenderTexture* source;
    RenderTexture* chainTarget = finalTarget;
    if (opaqueStep)
    {
        source = m_First;
        // The opaque step stops at the second texture when a final step still has to read the
        // result; otherwise it writes the final target directly.
        if (forced || (!renderedToScreen && !m_Final.empty()))
            chainTarget = m_Second;
    }
    else
    {
        // This is the exact mirror of the opaque step's choice: the final step reads the second
        // texture only if the opaque step wrote it. Change one condition and the other must
        // follow, or the final chain would start from a picture without the opaque filters.
        const bool fromFirst = m_Opaque.empty() || (m_Final.empty() && !forced) || (!forced && renderedToScreen);
        source = fromFirst ? m_First : m_Second;
    }

    // Saved so that a chain started from inside a filter's callback leaves the outer chain's state
    // as it was.
    const ChainState saved = gChain;
    gChain.source = source;
    gChain.finalTarget = chainTarget;
    // A filter may add or remove filters while it runs.
    const std::vector<ImageFilterRecord> chain = opaqueStep ? m_Opaque : m_Final;

    // Every temporary the chain makes is listed here and given back once, at
    // the end; nothing is given back while the chain may still read it.
    std::vector<RenderTexture*> made;
    // The free texture of a pair that swaps roles. With three filters and no LDR change, the first
    // draws from m_First into a new T1, the second from T1 back into m_First, and the third from
    // m_First into the chain target, so one extra texture is enough.
    RenderTexture* working = nullptr;
    bool chainHDR = hdr;
    for (size_t i = 0; i < chain.size(); ++i)
    {
        const ImageFilterRecord& record = chain[i];
        bool droppedHDR = false;
        RenderTexture* destination;
        if (i + 1 == chain.size())
        {
            destination = chainTarget;
            if (record.transformsToLDR && chainHDR)
            {
                chainHDR = false;
                droppedHDR = true;
            }
        }
        else
        {
            if (record.transformsToLDR && chainHDR)
            {
                // The HDR working texture cannot take LDR output: a fresh one.
                working = nullptr;
                // If the second of four HDR filters turns to LDR, it gets a fresh LDR texture
                // instead of the free HDR one. Its HDR source is not recycled either, so the third
                // filter gets another fresh one, and from there LDR textures swap as usual.
                chainHDR = false;
                droppedHDR = true;
            }
            if (working == nullptr)
            {
                working = GetImageEffectTemporary(false, chainHDR, 1, false, false);
                made.push_back(working);
            }
            destination = working;
        }
        // Must be set before the destination is bound: GetBlitSurfaces shares the source's depth
        // only while this is true.
        gChain.insideFilter = true;
        SetBlitDestination(destination, 0, -1);
        if (record.callback != nullptr)
        {
            // Taken after the chain has fetched its own working texture, so that only what the
            // filter itself takes is counted.
            const HandedOutBefore before;
            record.callback(record.component, source, destination);
            gTemporariesKept += before.KeptSince();
        }
        gChain.insideFilter = false;
        // Upright: the device inverts its projection into render targets.
        if (source != nullptr)
            source->SetTexelFlip(true);
        // An HDR source is of no use to an LDR chain: it is not taken as the
        // next working texture (it goes back with the others at the end).
        RenderTexture* previous = source;
        source = destination;
        working = droppedHDR ? nullptr : previous;
    }

    // The chain as it ran, not as its filters left it: one that switched
    // itself off has already written the target.
    bool copied = false;
    // A forced final step without filters must still deliver the picture to the target, so it is
    // copied there.
    if (!opaqueStep && forced && chain.empty())
    {
        BlitCopy(source, chainTarget);
        copied = true;
    }

    // Later drawing keeps the camera's depth buffer.
    GfxDevice& device = GetGfxDevice();
    // A filter may have left another depth buffer bound. The chain's starting one is put back
    // beside the current colour surface, but only if size and sample count agree, as surfaces
    // bound together must. A back buffer target is left alone.
    if (gChain.source != nullptr && gChain.finalTarget != nullptr)
    {
        RenderSurfaceBase* sourceDepth = gChain.source->GetDepthSurface();
        RenderSurfaceBase* activeDepth = device.GetActiveRenderDepthSurface();
        if (sourceDepth != nullptr && activeDepth != nullptr && sourceDepth != activeDepth &&
            sourceDepth->width == activeDepth->width && sourceDepth->height == activeDepth->height &&
            sourceDepth->samples == activeDepth->samples)
        {
            RenderSurfaceBase* color = device.GetActiveRenderColorSurface(0);
            RenderTexture* active = GetActiveRenderTexture();
            RenderTexture::SetActiveSurfaces(1, &color, sourceDepth, &active, 0, -1, 0);
        }
    }

    // An empty chain that copied nothing has written no target, so the last one stays on record.
    if (!chain.empty() || copied)
        m_LastTarget = chainTarget;
    for (RenderTexture*& texture : made)
        if (texture != m_First && texture != m_Second)
            ReleaseToPool(texture);
    // After the opaque step both textures stay, because the final step still reads one of them.
    if (!opaqueStep)
        ReleaseTemporaries();
    gChain = saved;
}

RenderTexture* GetImageEffectTemporary(bool withDepth, bool hdr, int antiAliasing, bool halfWidth, bool halfHeight)
{
    // The caller owns the result and must give it back to the pool. Null comes back without a pool
    // or a device, or when the pool has none to give; sample counts below 1 are raised to 1.
    TempRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    GfxDevice* device = PeekGfxDevice();
    if (pool == nullptr || device == nullptr)
        return nullptr;
    const int format = hdr ? device->GetDefaultHDRRenderTextureFormat() : device->GetDefaultRenderTextureFormat();
    RenderTexture* texture = pool->GetTemporary(halfWidth ? -2 : -1, halfHeight ? -2 : -1, withDepth ? 2 : 0, format, 0,
                                                0, antiAliasing < 1 ? 1 : antiAliasing);
    if (texture == nullptr)
        return nullptr;
    // Drawn with the projection the device uses for render targets, the
    // picture is upright: a blit from it needs no flip.
    texture->SetTexelFlip(true);
    texture->SetName("ImageEffects Temp");
    return texture;
}

void SetBlitDestination(RenderTexture* destination, uint32_t flags, int cubeFace)
{
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    // If the destination cannot be created, the previous target stays active.
    if (!GetBlitSurfaces(destination, color, depth))
        return;
    RenderTexture::SetActiveSurfaces(1, &color, depth, &destination, 0, cubeFace, flags);
}

bool IsInsideImageFilterCall()
{
    return gChain.insideFilter;
}

size_t TakeImageFilterTemporariesKept()
{
    const size_t kept = gTemporariesKept;
    gTemporariesKept = 0;
    return kept;
}

void Blit(Texture* source, RenderTexture* destination, Material* material, int pass, bool setTarget, int cubeFace)
{
    if (material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // Read before the destination is bound. A multisampled active target forces the binding even
    // when the caller did not ask for one.
    const uint32_t flags = TargetFlagsForActive();
    if (flags != 0 || setTarget)
        SetBlitDestination(destination, flags, cubeFace);

    const int passCount = material->GetPassCount();
    VELTO_FAIL_IF_MODE(pass != -1 && (pass < 0 || pass >= passCount),
                       FormatString("Invalid pass number (%d) for Graphics.Blit. Material=%s, npasses=%d", pass,
                                    material->GetName(), passCount),
                       kLogModeError, material->GetInstanceID());

    bool setMainTex = false;
    bool flip = false;
    float scaleX = 1.0f, scaleY = 1.0f;
    if (source != nullptr)
    {
        if (material->HasProperty(MainTexName()))
        {
            material->SetTexture(MainTexName(), source);
            setMainTex = true;
        }
        // A negative vertical texel size marks a picture whose rows are held the other way up.
        flip = source->GetTexelSizeY() < 0.0f;
        if (source->GetUsageMode() == 6 && source->GetGLWidth() > 0 && source->GetGLHeight() > 0)
        {
            // Here the picture may fill only part of its GL texture, so sampling stops at its
            // edge: 300 data texels in a width of 512 give a scale of about 0.586.
            scaleX = float(source->GetDataWidth()) / float(source->GetGLWidth());
            scaleY = float(source->GetDataHeight()) / float(source->GetGLHeight());
        }
    }

    {
        ScopedDeviceMatrices matrices(device);
        LoadFullScreenOrtho(device, -1.0f, 100.0f);
        // The shared context: global properties (the camera's depth texture) reach the pass.
        ShaderPassContext& context = GetSharedPassContext();
        // With three passes, -1 draws 0 to 2 in order and 1 draws pass 1 alone.
        const int first = pass == -1 ? 0 : pass;
        const int last = pass == -1 ? passCount - 1 : pass;
        for (int p = first; p <= last; ++p)
        {
            const VertexChannelBindings* bindings = material->SetPass(p, context);
            if (bindings != nullptr)
                DrawFullScreenQuad(device, bindings, flip, scaleX, scaleY);
        }
    }
    // Cleared so that the material does not go on referring to the source, which may be a
    // temporary about to return to the pool.
    if (setMainTex)
        material->SetTexture(MainTexName(), nullptr);
}

bool CopyTexels(RenderTexture* source, RenderTexture* destination)
{
    // A source held the other way up needs a draw that turns it.
    if (source == nullptr || source->GetAntiAliasing() > 1 || source->GetColorSurface() == nullptr ||
        source->GetTexelSizeY() < 0.0f)
        return false;
    // A null destination has no size to compare here; the viewport test below covers it.
    if (destination != nullptr && (destination->GetWidth() != source->GetWidth() ||
                                   destination->GetHeight() != source->GetHeight() || destination->GetAntiAliasing() > 1))
        return false;
    SetBlitDestination(destination, TargetFlagsForActive(), -1);
    GfxDevice& device = GetGfxDevice();
    const RectInt viewport = device.GetViewport();
    // The copy is texel for texel, so the viewport must start at the origin and match the source
    // exactly. A false from here on leaves the destination already bound; the caller still has to
    // draw.
    if (viewport.x != 0 || viewport.y != 0 || viewport.width != source->GetWidth() ||
        viewport.height != source->GetHeight())
        return false;
    return device.CopyColorIntoActiveTarget(source->GetColorSurface(), source->GetWidth(), source->GetHeight());
}

void BlitCopy(Texture* source, RenderTexture* destination, int cubeFace)
{
    // The grab below needs a destination, so null for both also takes the draw path.
    if (source != nullptr || destination == nullptr)
    {
        Material* material = gBlitCopyMaterial.Get();
        VELTO_FAIL_IF(material == nullptr, "Unable to use Blit. Shader is not yet initialized!");
        Blit(source, destination, material, -1, true, cubeFace);
        return;
    }
    // No source: the current target's camera rectangle.
    RectInt rect{0, 0, destination->GetWidth(), destination->GetHeight()};
    if (Camera* camera = GetCameraManager().GetCurrentCamera())
    {
        // Rounded rather than cut off: a width of 479.9996 becomes 480 and loses no column.
        const Rectf r = camera->GetScreenViewportRect();
        rect = RectInt{int(std::lround(r.x)), int(std::lround(r.y)), int(std::lround(r.width)),
                       int(std::lround(r.height))};
    }
    destination->GrabPixels(rect.x, rect.y, rect.width, rect.height);
    // The grab keeps the target's rows as they are; a device that inverts its
    // projection into render textures holds them the other way up.
    destination->SetTexelFlip(false);
}

void BlitMultiTap(Texture* source, RenderTexture* destination, Material* material, int tapCount,
                  const Vector2f* offsets, int cubeFace)
{
    // offsets must hold at least tapCount entries, given in texels of the source.
    if (material == nullptr || tapCount <= 0 || offsets == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    SetBlitDestination(destination, TargetFlagsForActive(), cubeFace);
    bool setMainTex = false;
    bool flip = false;
    float texelX = 0.0f, texelY = 0.0f;
    if (source != nullptr)
    {
        if (material->HasProperty(MainTexName()))
        {
            material->SetTexture(MainTexName(), source);
            setMainTex = true;
        }
        flip = source->GetTexelSizeY() < 0.0f;
        // An empty size yields a zero step instead of a division by zero, so all taps then fall on
        // the same point.
        texelX = source->GetGLWidth() > 0 ? 1.0f / float(source->GetGLWidth()) : 0.0f;
        texelY = source->GetGLHeight() > 0 ? 1.0f / float(source->GetGLHeight()) : 0.0f;
    }
    static const int blurOffsets = FastPropertyName::IndexForName("_BlurOffsets");
    {
        ScopedDeviceMatrices matrices(device);
        LoadFullScreenOrtho(device, -1.0f, 100.0f);
        // The shared context: global properties (the camera's depth texture) reach the pass.
        ShaderPassContext& context = GetSharedPassContext();
        static const float kCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        const int passCount = material->GetPassCount();
        for (int p = 0; p < passCount; ++p)
        {
            // Set before SetPass, so that the pass is set up with this value. Only the first
            // offset is passed this way; the others reach the shader as texture coordinates.
            material->SetColor(blurOffsets, ColorRGBA(offsets[0].x, offsets[0].y, 0.0f, flip ? 1.0f : 0.0f));
            const VertexChannelBindings* bindings = material->SetPass(p, context);
            if (bindings == nullptr)
                continue;
            device.ImmediateBegin(kPrimitiveQuads, bindings);
            for (const auto& c : kCorners)
            {
                const float u = c[0];
                const float v = flip ? 1.0f - c[1] : c[1];
                for (int tap = 0; tap < tapCount; ++tap)
                {
                    // The offset turns with the picture. For a flipped source 100 texels high, an
                    // offset of 2 at the bottom corner gives v = 1 - 0.02 = 0.98. Each tap fills
                    // the texture coordinate set of its own index.
                    const float dy = (flip ? -offsets[tap].y : offsets[tap].y) * texelY;
                    device.ImmediateTexCoord(tap, offsets[tap].x * texelX + u, dy + v, 0.0f);
                }
                device.ImmediateVertex(c[0], c[1], 0.1f);
            }
            device.ImmediateEnd();
        }
    }
    if (setMainTex)
        material->SetTexture(MainTexName(), nullptr);
}

void ForgetImageFilterMaterials()
{
    gBlitCopyMaterial.Forget();
    gLoggedNoRenderTextures = false;
}

namespace
{
std::map<int, std::unique_ptr<ImageFilters>>& CameraFilters()
{
    // The filters are held by pointer, so a reference from GetCameraImageFilters stays valid while
    // other cameras come and go, until its own entry is erased.
    static std::map<int, std::unique_ptr<ImageFilters>> filters;
    return filters;
}
} // namespace

ImageFilters& GetCameraImageFilters(int camera)
{
    std::unique_ptr<ImageFilters>& filters = CameraFilters()[camera];
    if (filters == nullptr)
        filters = std::make_unique<ImageFilters>();
    return *filters;
}

ImageFilters* FindCameraImageFilters(int camera)
{
    // Looks up without adding an entry, unlike GetCameraImageFilters.
    auto it = CameraFilters().find(camera);
    return it != CameraFilters().end() ? it->second.get() : nullptr;
}

void ForgetCameraImageFilters(int camera)
{
    // Erasing the entry runs the ImageFilters destructor, which hands any temporaries still held
    // back to the pool.
    CameraFilters().erase(camera);
}

void ReleaseImageFiltersOfDestroyedCameras()
{
    auto& map = CameraFilters();
    // erase returns the following entry, so the iterator stays valid while the map shrinks.
    for (auto it = map.begin(); it != map.end();)
        it = Object::IDToPointer(it->first) == nullptr ? map.erase(it) : std::next(it);
}

void ReleaseAllCameraImageFilters()
{
    CameraFilters().clear();
}

void CallScriptImageFilter(Velto::Component* component, RenderTexture* source, RenderTexture* destination)
{
    // A component that is no MonoBehaviour is passed over. The address of this function is also
    // half of the key by which a script filter is removed.
    if (MonoBehaviour* behaviour = CastToMonoBehaviour(component))
        behaviour->RenderImageFilter(source, destination);
}

void InstallScriptImageFilterHost()
{
    // Static because the service is given a pointer to it, which must outlive this call. Adding
    // creates the camera's entry when needed; removing only looks it up, so a late removal does
    // not bring back a forgotten camera.
    static const ScriptImageFilterHost kHost{
        [](MonoBehaviour& filter, Velto::Component& camera, bool transformsToLDR, bool opaque)
        {
            GetCameraImageFilters(camera.GetInstanceID())
                .AddImageFilter(ImageFilterRecord{&filter, &CallScriptImageFilter, transformsToLDR, opaque});
        },
        [](MonoBehaviour& filter, Velto::Component& camera)
        {
            if (ImageFilters* filters = FindCameraImageFilters(camera.GetInstanceID()))
                filters->RemoveImageFilter(&filter, &CallScriptImageFilter);
        },
    };
    Service<const ScriptImageFilterHost>::Set(&kHost);
}
