/*
 * Turns the light list into a camera's ordered list of active lights. CullLights drives it: lights
 * that cannot matter to the camera are dropped first, then range jobs test spot and point lights
 * against the camera planes while the calling thread appends directional lights. The jobs share
 * one results record, which may be read once the fence has been waited on. Lights are appended in
 * the order of the group enum, because group starts are sums of the counts before them. A separate
 * cache keeps shadow map records by light instance ID and gives their textures back to the pool.
 */
#include "Runtime/GI/ActiveLights.h"

#include "Runtime/GI/Light.h"
#include "core/log/LogAssert.h"
#include "core/math/FrustumShapes.h"
#include "core/math/Intersection.h"
#include "core/threads/JobQueue.h"
#include "core/threads/JobRanges.h"
#include "Runtime/objects/TempRenderTexturePool.h"

#include <algorithm>
#include <cmath>

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();

// One culling job over ranges of the local lights: each range writes only
// its own stretch of the visible and off-screen lists and the rectangles of
// its own lights; the combining step concatenates the stretches in range
// order and frees the record.
struct LightCullJob
{
    const LightCullingCamera* camera;
    const LocalLightCullingArrays* local;
    LightCullingResults* results;
    // The capacity of 16 must match the limit passed to ComputeJobRanges and the two count arrays
    // below.
    JobRange ranges[16];
    uint32_t rangeCount;
    // These three are scratch arrays as long as the light list. A range yields at most one entry
    // per light, so its output fits in the stretch from its start.
    std::vector<uint32_t> visible;
    std::vector<uint32_t> offscreen;
    std::vector<float> fade;
    uint32_t visibleCount[16];
    uint32_t offscreenCount[16];
};

// Sorts one range of lights into visible, off-screen and dropped. Hits are packed at the front of
// the range's stretch: a range starting at 40 with three visible lights fills visible[40] to
// visible[42] and reports a count of 3.
void CullLocalLightRange(void* userData, unsigned index)
{
    LightCullJob& job = *static_cast<LightCullJob*>(userData);
    const JobRange& range = job.ranges[index];
    const LocalLightCullingArrays& local = *job.local;
    LightCullingResults& results = *job.results;
    uint32_t visible = 0, offscreen = 0;
    for (uint64_t i = range.start; i < range.start + range.count; ++i)
    {
        const Vector4f& sphere = local.spheres[i];
        const Vector3f c(sphere.x, sphere.y, sphere.z);
        const float r = sphere.w;
        const float d = DistanceBehindPlanes(c, job.camera->planes, job.camera->planeCount);
        // The light is visible when its sphere reaches further than its centre lies behind the
        // planes. With r = 10, d = 8 is visible and d = 15 is not.
        if (r > d)
        {
            job.visible[range.start + visible++] = uint32_t(i);
            // Rectangles are indexed by light, not by position in the visible list, so they need
            // no combining. Lights that are not visible keep the empty rectangle set before the
            // jobs start.
            results.rectNonEmpty[i] = ComputeLightScreenRect(*job.camera, *local.lights[i], results.rects[i]);
        }
        else if (d < 2.0f * r)
        {
            job.offscreen[range.start + offscreen] = uint32_t(i);
            // The fade falls from 1 where the sphere just touches to 0 at twice the radius: r = 10
            // and d = 15 give 0.5, and d = 20 is dropped. A zero radius cannot reach this
            // division, since d would have to be both at least 0 and below 0.
            job.fade[range.start + offscreen] = 1.0f - (d - r) / r;
            ++offscreen;
        }
    }
    job.visibleCount[index] = visible;
    job.offscreenCount[index] = offscreen;
}

// Appending the ranges in index order keeps the results in light order whatever order the jobs
// finished in. The fade is pushed together with its index, so the two off-screen lists stay
// parallel.
void CombineLocalLightRanges(void* userData)
{
    LightCullJob* job = static_cast<LightCullJob*>(userData);
    LightCullingResults& results = *job->results;
    for (uint32_t k = 0; k < job->rangeCount; ++k)
    {
        const size_t start = size_t(job->ranges[k].start);
        for (uint32_t j = 0; j < job->visibleCount[k]; ++j)
            results.visible.push_back(job->visible[start + j]);
        for (uint32_t j = 0; j < job->offscreenCount[k]; ++j)
        {
            results.offscreen.push_back(job->offscreen[start + j]);
            results.offscreenFade.push_back(job->fade[start + j]);
        }
    }
    delete job;
}

// Area lights count as baked without looking at their lightmapping state. For the other types the
// stored mode matters only once the light has actually been lightmapped; until then it is
// realtime.
int LightmapModeOf(const Light& light)
{
    if (light.GetType() == kLightArea)
        return kActiveBaked;
    if (light.GetActuallyLightmapped())
        return light.GetStoredLightmapping() == kLightmappingMixed ? kActiveMixed : kActiveBaked;
    return kActiveRealtime;
}

void InitCommon(ActiveLight& a, Light& light)
{
    a.light = &light;
    a.lightmapMode = LightmapModeOf(light);
    a.cullingMask = light.GetCullingMask();
    // A cookie ID can be set while its object no longer resolves, so both are checked.
    a.hasCookie = light.GetCookie() != 0 && InstanceIDToObject(light.GetCookie()) != nullptr;
    a.renderMode = light.GetRenderMode();
    a.type = light.GetType();
    a.importance = light.GetImportance();
}

// A directional light has no position to cull by, so it gets infinite bounds and the full screen
// rectangle. Its visibleIndex stays -1, as it has no entry in the local arrays.
ActiveLight MakeDirectional(Light& light)
{
    ActiveLight a;
    InitCommon(a, light);
    a.hasShadows = true;
    a.visible = true;
    a.bounds = AABB(Vector3f(0, 0, 0), Vector3f(kInfinity, kInfinity, kInfinity));
    a.screenRect = Rectf(0, 0, 1, 1);
    a.offscreen = false;
    a.fade = 1.0f;
    return a;
}

// Builds the record of one spot or point light. visibleIndex is an index into the local culling
// arrays, not into the visible list. The record may come back with visible cleared, but the caller
// still appends and counts it, so group starts stay right.
ActiveLight InitLocalActiveLight(const LightCullingCamera& camera, const LocalLightCullingArrays& local, int visibleIndex,
                                 bool onscreen, const Rectf& rect, float fade)
{
    Light& light = *local.lights[size_t(visibleIndex)];
    ActiveLight a;
    InitCommon(a, light);
    a.visible = onscreen;
    a.screenRect = rect;
    a.fade = fade;
    a.visibleIndex = visibleIndex;
    a.position = light.GetWorldPosition();
    a.range = light.GetRange();
    a.offscreen = !onscreen;

    // Moves the zero of the depth function to the camera position. With forward (0, 0, 1) and the
    // camera at z = 5 this is -5, so a point at z = 12 has depth 7.
    const float planeDistance = -Dot(camera.forward, camera.position);
    auto depth = [&](const Vector3f& x) { return Dot(camera.forward, x) + planeDistance; };
    const Vector4f& sphere = local.spheres[size_t(visibleIndex)];
    const Vector3f p(sphere.x, sphere.y, sphere.z);
    const float r = sphere.w;
    float w;
    if (a.type == kLightPoint)
    {
        a.bounds = AABB(p, Vector3f(r, r, r));
        // The factors make both tests conservative, so a light is flagged before its sphere
        // touches the plane. At depth 6 with r = 5 the sphere starts at depth 1, but 6 - 6.35 is
        // below a near distance of 0.3 and the flag is set.
        a.intersectsNear = camera.nearClip * 1.001f >= depth(p) - 1.27f * r;
        a.intersectsFar = camera.farClip * 0.999f <= depth(p) + 1.27f * r;
        w = depth(p) - r;
    }
    else
    {
        Matrix4x4f localToWorld;
        Matrix4x4f::InvertAffine(light.GetWorldToLocalMatrix(), localToWorld);
        // A spot light is measured by its pyramid, the apex and four base corners, because the
        // sphere round its position also covers the space behind it.
        Vector3f pyramid[5];
        GetSpotLightPyramid(localToWorld, light.GetRange(), light.GetCotanHalfSpotAngle(), pyramid);
        float minDepth = kInfinity, maxDepth = -kInfinity;
        MinMaxAABB box;
        for (const Vector3f& q : pyramid)
        {
            minDepth = std::min(minDepth, depth(q));
            maxDepth = std::max(maxDepth, depth(q));
            box.Encapsulate(q);
        }
        a.intersectsNear = camera.nearClip * 1.001f >= minDepth;
        a.intersectsFar = camera.farClip * 0.999f <= maxDepth;
        // Both terms are lower bounds of the light's nearest depth, so the larger is the tighter
        // one. A narrow spot at depth 50 pointing away with a sphere of 20 gives max(50, 30) = 50.
        w = std::max(minDepth, depth(p) - r);
        if (w > camera.farClip)
        {
            // The sphere passed the plane test, but the pyramid starts beyond the far plane, so
            // nothing of the light can show.
            a.visible = false;
            a.screenRect = Rectf(0, 0, 0, 0);
        }
        a.bounds = box.ToAABB();
    }

    // A shadow distance at or before the near plane turns shadows off. This matters for lights
    // reaching behind the camera: w = -2 is below a shadow distance of 0 and would otherwise pass
    // the next test.
    const bool shadowsPossible = camera.shadowDistance > camera.nearClip;
    if (w < camera.shadowDistance)
    {
        a.hasShadows = shadowsPossible;
        if (a.hasShadows && camera.hasShadowCullingSphere)
        {
            // The sphere test runs first, so the callback is asked only about lights whose sphere
            // meets the shadow sphere. Without a callback the sphere test alone decides.
            const float centers = Magnitude(p - camera.shadowSphereCenter);
            if (centers > r + camera.shadowSphereRadius)
                a.hasShadows = false;
            else if (camera.isInShadowRange && !camera.isInShadowRange(camera.shadowRangeUserData, a.bounds))
                a.hasShadows = false;
        }
    }
    else
        a.hasShadows = false;
    // Its light is already in the lightmaps.
    if (a.lightmapMode == kActiveMixed && !a.hasShadows)
    {
        a.visible = false;
        a.screenRect = Rectf(0, 0, 0, 0);
    }
    return a;
}
} // namespace

void ActiveLights::Clear()
{
    lights.clear();
    for (int& c : counts)
        c = 0;
    hasMainLight = false;
    anyDirectionalCastsShadows = false;
}

// Sums the counts of the groups before this one: with counts 2, 3, 1 the on-screen point lights
// start at 5. Passing kActiveLightGroupCount gives the total.
int ActiveLights::GroupStart(int group) const
{
    int start = 0;
    for (int g = 0; g < group; ++g)
        start += counts[g];
    return start;
}

int CountActiveLights()
{
    return GetLightManager().GetCount();
}

// Rejects lights that can add nothing at run time: area lights, fully baked ones, those sharing no
// layer with the mask, and those with intensity below 0.001. Mixed lights pass, as they may still
// need realtime shadows.
bool IsLightVisibleToCamera(const Light& light, uint32_t cullingMask)
{
    if (light.GetType() == kLightArea)
        return false;
    if (light.GetActuallyLightmapped() && light.GetStoredLightmapping() != kLightmappingMixed)
        return false;
    if ((light.GetCullingMask() & cullingMask) == 0)
        return false;
    if (light.GetIntensity() < 0.001f)
        return false;
    return light.HasExtent();
}

// Shadow casters have their importance multiplied by 16, so importance 1 with shadows beats
// importance 10 without. Lights marked not important are never chosen, even when no others exist.
int FindMainLightIndex(const Light* const* lights, int count)
{
    int best = -1;
    float bestScore = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const Light& l = *lights[i];
        if (l.GetRenderMode() == kLightRenderNotImportant)
            continue;
        float score = l.GetImportance();
        if (l.GetShadowType() != kShadowsNone)
            score *= 16.0f;
        // The first candidate is taken whatever its score, so a light of importance 0 can still
        // win. The strict comparison leaves ties with the earlier light.
        if (best < 0 || score > bestScore)
        {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

// Picks by the score of FindMainLightIndex, that is importance and shadows; intensity counts only
// as the visibility threshold when onlyRenderable is set.
Light* FindBrightestDirectionalLight(bool onlyRenderable)
{
    std::vector<const Light*> directional;
    const LightManager& manager = GetLightManager();
    for (Light* l = manager.First(); l; l = LightManager::Next(*l))
    {
        if (l->GetType() != kLightDirectional)
            continue;
        // The full mask matches any layer, yet a light whose own culling mask is 0 still fails.
        if (onlyRenderable && !IsLightVisibleToCamera(*l, 0xFFFFFFFFu))
            continue;
        directional.push_back(l);
    }
    const int index = FindMainLightIndex(directional.data(), int(directional.size()));
    return index < 0 ? nullptr : const_cast<Light*>(directional[size_t(index)]);
}

// Bounds the light's volume on screen by clipping the polygons of its hull against the near plane
// and projecting what remains. A light around the camera therefore still gets a usable rectangle.
// Runs on the job workers and writes nothing but out.
bool ComputeLightScreenRect(const LightCullingCamera& camera, const Light& light, Rectf& out)
{
    const float range = light.GetRange();
    const Vector3f p = light.GetWorldPosition();
    // Room for the larger case: six cube faces of four corners. A spot needs 4 + 4 * 3 = 16.
    Vector3f storage[24];
    PolygonView polygons[6];
    int polygonCount = 0;
    if (light.GetType() == kLightPoint)
    {
        // The six faces of the cube of half-size range.
        Vector3f c[8];
        // The low three bits of i pick the sign on x, y and z: corner 5 is +x, -y, +z.
        for (int i = 0; i < 8; ++i)
            c[i] = p + Vector3f((i & 1) ? range : -range, (i & 2) ? range : -range, (i & 4) ? range : -range);
        // Corners are listed around each face, neighbours differing in one bit. Listing them in
        // plain index order would give a self-crossing polygon.
        static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                         {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (int f = 0; f < 6; ++f)
        {
            for (int k = 0; k < 4; ++k)
                storage[f * 4 + k] = c[kFaces[f][k]];
            polygons[polygonCount++] = PolygonView{&storage[f * 4], 4};
        }
    }
    else
    {
        Matrix4x4f localToWorld;
        Matrix4x4f::InvertAffine(light.GetWorldToLocalMatrix(), localToWorld);
        Vector3f pyramid[5];
        GetSpotLightPyramid(localToWorld, range, light.GetCotanHalfSpotAngle(), pyramid);
        // The base quadrilateral, then four side triangles.
        for (int k = 0; k < 4; ++k)
            storage[k] = pyramid[1 + k];
        polygons[polygonCount++] = PolygonView{storage, 4};
        for (int k = 0; k < 4; ++k)
        {
            Vector3f* t = &storage[4 + k * 3];
            t[0] = pyramid[0];
            t[1] = pyramid[1 + k];
            // The remainder wraps the last side back to the first base corner: k = 3 joins corners
            // 4 and 1.
            t[2] = pyramid[1 + (k + 1) % 4];
            polygons[polygonCount++] = PolygonView{t, 3};
        }
    }
    const float b = Dot(camera.forward, camera.position) + camera.nearClip;
    // The plane is pushed slightly forward, by a margin that grows with the size of the numbers,
    // so rounding does not leave clipped points on or behind the near plane. A camera at the
    // origin with near 0.3 and range 10 clips at about 0.30103.
    const Plane nearPlane(camera.forward, -(b + 1e-4f * (range + std::fabs(b))));
    MinMaxAABB bounds;
    CalculateClippedScreenRect(polygons, polygonCount, nearPlane, camera.worldToClip, bounds);
    const float minX = std::max(bounds.m_Min.x, -1.0f), minY = std::max(bounds.m_Min.y, -1.0f);
    const float maxX = std::min(bounds.m_Max.x, 1.0f), maxY = std::min(bounds.m_Max.y, 1.0f);
    // Maps clip space -1..1 to 0..1. Bounds of -0.5 to 3 on x are clamped to -0.5..1 and give x =
    // 0.25 and width 0.75.
    out = Rectf((minX + 1.0f) * 0.5f, (minY + 1.0f) * 0.5f, (maxX - minX) * 0.5f, (maxY - minY) * 0.5f);
    return minX < maxX || minY < maxY;
}

// Appends to its outputs without clearing them. The three local arrays are pushed together, so one
// index names the same light in each.
void GatherLightsForCulling(const LightCullingCamera& camera, std::vector<Light*>& directional,
                            LocalLightCullingArrays& local)
{
    const LightManager& manager = GetLightManager();
    for (Light* l = manager.First(); l; l = LightManager::Next(*l))
    {
        if (!IsLightVisibleToCamera(*l, camera.cullingMask))
            continue;
        const int castsShadows = l->GetShadowType() != kShadowsNone ? 1 : 0;
        switch (l->GetType())
        {
        case kLightDirectional:
            directional.push_back(l);
            break;
        case kLightSpot:
            // The cone's rim lies at range / cos(half angle) from the apex, so the sphere has to
            // be larger than the range: a half angle of 60 degrees and range 10 give radius 20.
            local.spheres.push_back(Vector4f(l->GetWorldPosition(), l->GetRange() * l->GetInvCosHalfSpotAngle()));
            local.lights.push_back(l);
            local.castsShadows.push_back(castsShadows);
            break;
        case kLightPoint:
            local.spheres.push_back(Vector4f(l->GetWorldPosition(), l->GetRange()));
            local.lights.push_back(l);
            local.castsShadows.push_back(castsShadows);
            break;
        default:
            ErrorStringObject("Unsupported light type", l->GetInstanceID());
            break;
        }
    }
}

// Expects an empty list: the main light must land at index 0 for GetMainLight, and the directional
// count is taken from the list's size. When every light is marked not important, the lights are
// still added but there is no main light.
void AddDirectionalLights(Light* const* lights, int count, ActiveLights& out)
{
    out.anyDirectionalCastsShadows = false;
    const int mainIndex = FindMainLightIndex(lights, count);
    out.hasMainLight = mainIndex >= 0;
    if (mainIndex >= 0)
        out.lights.push_back(MakeDirectional(*lights[mainIndex]));
    for (int i = 0; i < count; ++i)
    {
        if (lights[i]->GetShadowType() != kShadowsNone)
            out.anyDirectionalCastsShadows = true;
        if (i != mainIndex)
            out.lights.push_back(MakeDirectional(*lights[i]));
    }
    out.counts[kActiveDirectional] = int(out.lights.size());
}

// Starts the jobs and returns without waiting. With no local lights nothing is submitted and the
// results are left empty.
void ScheduleLightCulling(JobSyncPoint& fence, const LightCullingCamera& camera, const LocalLightCullingArrays& local,
                          LightCullingResults& results)
{
    const size_t n = local.lights.size();
    results.visible.clear();
    results.offscreen.clear();
    results.offscreenFade.clear();
    results.rects.assign(n, Rectf(0, 0, 0, 0));
    // Sized before the jobs start, so workers write by index and no vector reallocates under them.
    // Bytes are used because neighbouring elements of a vector of bool share storage and could not
    // be written from two ranges at once.
    results.rectNonEmpty.assign(n, 0);
    if (n == 0)
        return;
    // The job outlives this call, so it sits on the heap and is deleted by the combining step.
    LightCullJob* job = new LightCullJob();
    job->camera = &camera;
    job->local = &local;
    job->results = &results;
    job->visible.resize(n);
    job->offscreen.resize(n);
    job->fade.resize(n);
    job->rangeCount = ComputeJobRanges(job->ranges, n, 16);
    SubmitJobForRange(fence, &CullLocalLightRange, job, job->rangeCount, &CombineLocalLightRanges);
}

// Must run after the fence. The first loop can extend the off-screen lists, so both of its passes
// have to finish before the second loop reads them. Spots go before points in each loop to match
// the group order.
void AddLocalLights(const LightCullingCamera& camera, const LocalLightCullingArrays& local, LightCullingResults& results,
                    ActiveLights& out)
{
    // Visible lights with a usable rectangle are on screen; the others join
    // the end of the off-screen list at full fade.
    for (int pass = 0; pass < 2; ++pass)
    {
        const int type = pass == 0 ? kLightSpot : kLightPoint;
        int count = 0;
        for (uint32_t i : results.visible)
        {
            if (local.lights[i]->GetType() != type)
                continue;
            const Rectf& r = results.rects[i];
            // Both sides must exceed the threshold, so a rectangle clamped to a sliver on one axis
            // sends the light to the off-screen list.
            if (results.rectNonEmpty[i] && r.width > 1e-5f && r.height > 1e-5f)
            {
                out.lights.push_back(InitLocalActiveLight(camera, local, int(i), true, r, 1.0f));
                ++count;
            }
            else
            {
                results.offscreen.push_back(i);
                results.offscreenFade.push_back(1.0f);
            }
        }
        out.counts[pass == 0 ? kActiveOnscreenSpot : kActiveOnscreenPoint] = count;
    }
    for (int pass = 0; pass < 2; ++pass)
    {
        const int type = pass == 0 ? kLightSpot : kLightPoint;
        int count = 0;
        for (size_t k = 0; k < results.offscreen.size(); ++k)
        {
            const uint32_t i = results.offscreen[k];
            if (local.lights[i]->GetType() != type)
                continue;
            out.lights.push_back(
                InitLocalActiveLight(camera, local, int(i), false, Rectf(0, 0, 0, 0), results.offscreenFade[k]));
            ++count;
        }
        out.counts[pass == 0 ? kActiveOffscreenSpot : kActiveOffscreenPoint] = count;
    }
}

// The arrays and results are locals that the jobs point into, so no path may leave this function
// between submitting a job and waiting for it. The early return below is taken when no local light
// exists, and then no job was submitted.
void CullLights(const LightCullingCamera& camera, ActiveLights& out)
{
    out.Clear();
    if (CountActiveLights() == 0)
        return;
    std::vector<Light*> directional;
    LocalLightCullingArrays local;
    GatherLightsForCulling(camera, directional, local);
    // Local lights go to the workers while directional lights are added.
    LightCullingResults results;
    JobSyncPoint fence;
    ScheduleLightCulling(fence, camera, local, results);
    // Can overlap the jobs because it writes only to out, which they do not touch.
    AddDirectionalLights(directional.data(), int(directional.size()), out);
    if (local.lights.empty())
        return;
    WaitForJobSyncPoint(fence);
    AddLocalLights(camera, local, results, out);
}

// --- CameraShadowMapCache ---------------------------------------------------

CameraShadowMapCache* CameraShadowMapCache::Create()
{
    return velto::NewWithLabel<CameraShadowMapCache>(kMemShadow);
}

void CameraShadowMapCache::Destroy(CameraShadowMapCache* cache)
{
    if (cache == nullptr)
        return;
    cache->Clear();
    velto::DeleteWithLabel(cache, kMemShadow);
}

// Asks for the pool only if it exists, so clearing late does not create one. Records without a
// freeRecord function are merely forgotten and stay with their owner.
void CameraShadowMapCache::Clear()
{
    TempRenderTexturePool* pool = GetTemporaryRenderTexturePoolIfCreated();
    for (const auto& entry : m_Records)
    {
        CameraShadowMapRecord* record = entry.second;
        if (record == nullptr)
            continue;
        // The map goes back before the record is freed, since its pointer lives in the record.
        if (pool != nullptr && record->shadowMap != nullptr)
            pool->ReleaseTemporary(record->shadowMap);
        if (record->freeRecord != nullptr)
            record->freeRecord(record);
    }
    m_Records.clear();
}

// A record stored as null reads the same as a missing one.
CameraShadowMapRecord* CameraShadowMapCache::Find(const Light* light) const
{
    const auto it = m_Records.find(light != nullptr ? light->GetInstanceID() : 0);
    return it != m_Records.end() ? it->second : nullptr;
}

// emplace leaves an existing entry alone. On false the cache has not taken the record, so Clear
// will not free it and the caller still has to.
bool CameraShadowMapCache::Insert(CameraShadowMapRecord* record, const Light* light)
{
    return m_Records.emplace(light != nullptr ? light->GetInstanceID() : 0, record).second;
}
