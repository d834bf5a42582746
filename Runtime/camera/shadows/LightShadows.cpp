// A shadowed light as the render loops see it: its map drawn (and, for a
// directional light, collected through the screen), kept in the camera's
// cache for the rest of the render, and bound for its receivers. Main thread.
#include "Runtime/GI/Light.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/QualitySettings.h"
#include "Runtime/camera/shadows/ShadowMaps.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/ShaderRuntime.h"
#include "Runtime/textures/RenderTexture.h"

#include <algorithm>

namespace
{
// Writes one vector into the device's built-in parameter table, from which shaders read it. A name
// with no slot in that table is skipped silently, so a misspelt name shows up as a value that does
// not change.
void SetVector(const char* name, float x, float y, float z, float w)
{
    int slot = -1;
    if (FindBuiltinVector(name, &slot))
        GetGfxDevice().GetBuiltinParamValues().vectors[slot] = BuiltinVector{x, y, z, w};
}

void ReturnToPool(RenderTexture* texture)
{
    if (!texture)
        return;
    if (TempRenderTexturePool* pool = GetTemporaryRenderTexturePoolIfCreated())
        pool->ReleaseTemporary(texture);
}

// Goes into a record's freeRecord so that the cache can free it through the base type. The
// downcast and the memory label hold because StoreCachedShadows allocates the record as
// LightShadows with the same label; the texture is not touched here.
void FreeCachedShadows(CameraShadowMapRecord* record)
{
    velto::DeleteWithLabel(static_cast<LightShadows*>(record), kMemShadow);
}

// Distance and radius start equal and differ once the culling sphere shrinks the radius. The scale
// and offset of the fade, data.z and data.w, go into two built-ins, so both must come from the
// same computation.
void SetFadeValues(const Camera& camera, const Light& light)
{
    Vector4f centre;
    float distance = 0.0f, radius = 0.0f;
    GetShadowFadeCenterAndRange(camera, centre, distance, radius);
    const Vector4f data = ComputeLightShadowData(camera, light.GetShadowStrength(), distance, radius);
    SetVector("_LightShadowData", data.x, data.y, data.z, data.w);
    SetVector("velto_LightmapFade", distance, radius, data.z, data.w);
    SetVector("velto_ShadowFadeCenterAndType", centre.x, centre.y, centre.z, centre.w);
}

// Copies by value, so the result stays usable after the job is gone. The texture is not part of
// it; RenderLightShadows sets that itself.
void FillFromJob(const ShadowMapJobHeader& job, LightShadows& out)
{
    out.lightType = job.lightType;
    out.shadowType = job.shadowType;
    out.cascadeCount = job.cascadeCount;
    for (int k = 0; k < 4; ++k)
    {
        out.worldToShadow[k] = job.worldToShadow[k];
        out.splitSpheres[k] = job.splitSpheres[k];
    }
    std::copy(job.splitDistances, job.splitDistances + 5, out.splitDistances);
    out.lightPosition = job.lightPosition;
    out.lightRange = job.lightRange;
}
} // namespace

const LightShadows* FindCachedShadows(const CameraShadowMapCache* cache, const Light& light)
{
    // The camera's cache holds only records StoreCachedShadows made.
    return cache != nullptr ? static_cast<const LightShadows*>(cache->Find(&light)) : nullptr;
}

const LightShadows& StoreCachedShadows(CameraShadowMapCache& cache, const Light& light, const LightShadows& shadows)
{
    if (const LightShadows* kept = FindCachedShadows(&cache, light))
    {
        // The caller may pass in the very texture the cache holds. Releasing it then would give
        // the pool a map that later passes still read.
        if (kept->shadowMap != shadows.shadowMap)
            ReturnToPool(shadows.shadowMap);
        return *kept;
    }
    LightShadows* record = velto::NewWithLabel<LightShadows>(kMemShadow, shadows);
    // Must be set before the record is inserted, as the cache frees it through this pointer.
    record->freeRecord = &FreeCachedShadows;
    cache.Insert(record, &light);
    return *record;
}

bool ScreenSpaceShadowsSupported()
{
    return GetShadowDeviceCaps().screenSpaceShadows;
}

// Without quality settings the receivers get hard shadows. The device switch overrides whatever
// the settings ask for.
bool SoftShadowsAllowedForReceivers()
{
    if (GetShadowDeviceCaps().disableSoftShadows)
        return false;
    const QualitySettings* quality = GetQualitySettingsPointer();
    if (!quality)
        return false;
    const QualitySetting& q = quality->GetCurrent();
    return q.shadows == 2 && q.shadowDistance > 0.0f;
}

// On success the caller holds out.shadowMap and must either store it in the cache or release it.
// On failure out.shadowMap is null, though a failed collection leaves the job's matrices and
// splits filled in.
bool RenderLightShadows(const Camera& camera, ShadowMapJobHeader& job, bool collectScreenSpace,
                        ShaderPassContext& context, LightShadows& out)
{
    // Reset first, so that a failed draw cannot leave an earlier light's texture in out.
    out = LightShadows();
    RenderTexture* map = RenderShadowMap(job, context);
    if (!map)
        return false;
    FillFromJob(job, out);
    out.shadowMap = map;
    if (!collectScreenSpace || job.lightType != kLightDirectional || !ScreenSpaceShadowsSupported())
        return true;
    // The collection reads the cascades and the fade from the built-ins.
    const Light& light = *job.activeLight->light;
    SetCascadeShaderParameters(out, context.keywords);
    SetFadeValues(camera, light);
    RenderTexture* screen = CollectScreenSpaceShadows(camera, light, map, job.shadowType, context);
    out.shadowMap = screen;
    out.screenSpace = screen != nullptr;
    return screen != nullptr;
}

void SetLightShadowsForDrawing(const Camera& camera, const Light& light, const LightShadows& s,
                               ShaderPassContext& context)
{
    SetCascadeShaderParameters(s, context.keywords);
    context.properties.SetTexture(GetShadowMapTexturePropertyName(), s.shadowMap);
    // The w component is the reciprocal of the range, 0.1 for a range of 10. A range of zero gives
    // 0 instead of a division by zero.
    if (s.lightType == kLightPoint)
        SetVector("_LightPositionRange", s.lightPosition.x, s.lightPosition.y, s.lightPosition.z,
                  s.lightRange > 0.0f ? 1.0f / s.lightRange : 0.0f);
    SetFadeValues(camera, light);
    // A missing map or a zero size counts as one texel, which keeps the divisions below finite.
    const float w = s.shadowMap && s.shadowMap->GetWidth() > 0 ? float(s.shadowMap->GetWidth()) : 1.0f;
    const float h = s.shadowMap && s.shadowMap->GetHeight() > 0 ? float(s.shadowMap->GetHeight()) : 1.0f;
    // Four offsets of half a texel towards the corners of a texel. For a map 2048 wide the x step
    // is 0.5 / 2048, about 0.000244.
    SetVector("_ShadowOffsets0", -0.5f / w, -0.5f / h, 0.0f, 0.0f);
    SetVector("_ShadowOffsets1", 0.5f / w, -0.5f / h, 0.0f, 0.0f);
    SetVector("_ShadowOffsets2", -0.5f / w, 0.5f / h, 0.0f, 0.0f);
    SetVector("_ShadowOffsets3", 0.5f / w, 0.5f / h, 0.0f, 0.0f);
    SetShadowKeywords(context.keywords, s.lightType, s.shadowType, s.screenSpace, SoftShadowsAllowedForReceivers());
}

// Clearing the pointer makes a second call harmless. Do not use it on shadows given to the cache,
// which then owns the texture.
void ReleaseLightShadows(LightShadows& shadows)
{
    ReturnToPool(shadows.shadowMap);
    shadows.shadowMap = nullptr;
}
