/*
 * Builds a list of the active lights touching each visible record, sorted by falling importance.
 * The scheduling call decides which records need lights, computes the group ends and spot planes,
 * and cuts the records into ranges. Each range appends to its own light list and writes just the
 * per-record entries of its own records, so the ranges share no writable element and need no lock.
 * The join then strings the range lists together in order, turns the range-local offsets into
 * global ones and deletes the job. Records, lights and output are held by pointer throughout, so
 * the caller must keep them in place until the work has finished.
 */
#include "Runtime/camera/shadows/PerObjectLights.h"

#include "Runtime/GI/Light.h"
#include "Runtime/camera/Camera.h"
#include "core/math/Intersection.h"
#include "core/threads/JobRanges.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderRuntime.h"

#include <algorithm>

namespace
{
// The two group values are bit positions in a subshader's lightModeMask. Lightmap indices from
// kNoLightmap upwards count as having no lightmap.
enum : int
{
    kLightModeGroupPrePass = 3,
    kLightModeGroupDeferred = 4,
    kNoLightmap = 0xFFFE,
};

// Lives on the heap from scheduling until JoinPerObjectLights deletes it. Its vectors other than
// the range lists get their final size before the ranges start, because the workers index into
// them without locking.
struct PerObjectLightJob
{
    PerObjectLightSettings settings;
    LitRecordView records;
    const ActiveLights* lights;
    PerObjectLightOutput* out;
    std::vector<uint8_t> needsLights;
    JobRange ranges[16];
    uint32_t rangeCount;
    std::vector<LightReference> rangeLights[16];
    std::vector<int32_t> offsets; // range-local starts, one per record
    // Group boundaries of the active lights.
    int groupEnd[kActiveLightGroupCount];
    // Spot frustum planes per spot light (indexed like the active lights).
    std::vector<Plane> spotPlanes;
};

// A null shader, one without a runtime or one without subshaders gives false, which
// RecordNeedsLights takes as a reason to build the list.
bool ShaderHasPassGroup(Shader* shader, int group)
{
    Prismel::CompiledShader* runtime = shader ? shader->GetRuntime() : nullptr;
    if (!runtime || runtime->subShaders.empty())
        return false;
    return (runtime->GetActiveSubShader().lightModeMask & (1 << group)) != 0;
}

// In the deferred paths a record goes without a list when all its materials draw in the path's own
// pass. One material with a queue above 2500, or without that pass, is enough to need lights. A
// missing material is judged as the default one, and if that is missing too the answer is yes.
bool RecordNeedsLights(const BaseRenderer& renderer, int renderPath)
{
    if (renderPath != kRenderPathDeferred && renderPath != kRenderPathLegacyDeferred)
        return true;
    const int group = renderPath == kRenderPathDeferred ? kLightModeGroupDeferred : kLightModeGroupPrePass;
    const int count = renderer.BaseGetMaterialCount();
    for (int i = 0; i < count; ++i)
    {
        Material* material = renderer.BaseGetMaterial(i).Get();
        if (!material)
            material = Material::GetDefaultMaterial();
        if (!material)
            return true;
        if (material->GetActualRenderQueue() > 2500 || !ShaderHasPassGroup(material->GetShader(), group))
            return true;
    }
    return false;
}

// The record's local box placed by its world matrix, not wholly outside any
// of the planes.
bool TransformedBoxInsidePlanes(const AABB& local, const Matrix4x4f& world, const Plane* planes, int count)
{
    Vector3f corners[8];
    for (int i = 0; i < 8; ++i)
    {
        // The three low bits of i pick the signs of the extents: i = 5 is binary 101 and gives +x,
        // -y, +z.
        const Vector3f c(i & 1 ? local.m_Extent.x : -local.m_Extent.x, i & 2 ? local.m_Extent.y : -local.m_Extent.y,
                         i & 4 ? local.m_Extent.z : -local.m_Extent.z);
        corners[i] = world.MultiplyPoint3(local.m_Center + c);
    }
    for (int p = 0; p < count; ++p)
    {
        bool anyInside = false;
        for (const Vector3f& c : corners)
            if (planes[p].GetDistanceToPoint(c) >= 0.0f)
            {
                anyInside = true;
                break;
            }
        // The box is rejected when all eight corners lie behind one and the same plane. A box
        // outside the frustum but straddling several planes still passes, which costs an extra
        // light but loses none.
        if (!anyInside)
            return false;
    }
    return true;
}

bool BoxesOverlap(const AABB& a, const AABB& b)
{
    const Vector3f d = a.m_Center - b.m_Center;
    const Vector3f e = a.m_Extent + b.m_Extent;
    return std::fabs(d.x) <= e.x && std::fabs(d.y) <= e.y && std::fabs(d.z) <= e.z;
}

// Sums the squared overshoot per axis, zero for a point inside. For a box from -1 to 1 on each
// axis and the point (3, 0, 2) that is 4 + 0 + 1 = 5.
float SqrDistancePointBox(const Vector3f& p, const AABB& box)
{
    float d2 = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        const float lo = box.m_Center[k] - box.m_Extent[k];
        const float hi = box.m_Center[k] + box.m_Extent[k];
        const float v = p[k] < lo ? lo - p[k] : (p[k] > hi ? p[k] - hi : 0.0f);
        d2 += v * v;
    }
    return d2;
}

void ComputePerObjectLights(void* userData, unsigned rangeIndex)
{
    PerObjectLightJob& job = *static_cast<PerObjectLightJob*>(userData);
    const JobRange& range = job.ranges[rangeIndex];
    std::vector<LightReference>& out = job.rangeLights[rangeIndex];
    const LitRecordView& v = job.records;
    const std::vector<ActiveLight>& lights = job.lights->lights;
    // Lights are ordered by group, so an index from here on belongs to a group after the on-screen
    // point lights.
    const int offscreenStart = job.groupEnd[kActiveOnscreenPoint];

    for (uint64_t r = range.start; r < range.start + range.count; ++r)
    {
        const int i = int(r);
        // Written before the early exit below, so a skipped record gets a start equal to the next
        // record's start, which is an empty list. The value counts from the start of this range
        // until the join shifts it.
        job.offsets[size_t(i)] = int32_t(out.size());
        job.out->litByOffscreenLight[size_t(i)] = 0;
        if (!job.needsLights[size_t(i)])
            continue;
        BaseRenderer& renderer = *LitRecordView::At(v.renderer, v.stride, i);
        const AABB& worldBounds = LitRecordView::At(v.worldBounds, v.stride, i);
        const AABB& localBounds = LitRecordView::At(v.localBounds, v.stride, i);
        const Matrix4x4f& world = LitRecordView::At(v.worldMatrix, v.stride, i);
        const int transformType = LitRecordView::At(v.transformType, v.stride, i);

        const uint32_t layerBit = 1u << uint32_t(renderer.BaseGetLayer());
        const bool lightmapped = renderer.m_LightmapIndex < kNoLightmap;
        bool probeLit = false;
        // The cast and the usage lookup are spent only when there is probe data. A record that is
        // not a Renderer counts as usage 0 and hence not probe lit.
        if (job.settings.lightProbesHaveData || job.settings.secondProbeDataPresent)
        {
            const Renderer* component = dynamic_cast<const Renderer*>(&renderer);
            const int usage = component ? component->GetLightProbeUsage() : 0;
            probeLit = ((usage == 1 && job.settings.lightProbesHaveData) ||
                        (usage == 2 && job.settings.secondProbeDataPresent)) &&
                       renderer.m_LightmapIndex >= kNoLightmap && renderer.m_LightmapIndexDynamic >= kNoLightmap;
        }
        // False keeps mixed lights off the record: it has a lightmap, or it is lit by probes
        // outside the vertex-lit path.
        const bool allowBaked = !((job.settings.renderPath != kRenderPathVertexLit && probeLit) || lightmapped);

        const size_t first = out.size();
        bool offscreen = false;
        int group = 0;
        for (size_t d = 0; d < lights.size(); ++d)
        {
            // A loop and not a single step, because groups can be empty. With group ends 1, 1 and
            // 4, light 1 moves straight from group 0 to group 2.
            while (group < kActiveLightGroupCount - 1 && int(d) >= job.groupEnd[group])
                ++group;
            const ActiveLight& a = lights[d];
            if (!(allowBaked || a.lightmapMode != kActiveMixed) || (a.cullingMask & layerBit) == 0)
                continue;
            bool touches;
            if (group == kActiveDirectional)
                touches = true;
            else if (a.type == kLightSpot)
                touches = BoxesOverlap(worldBounds, a.bounds) &&
                          TransformedBoxInsidePlanes(localBounds, world, &job.spotPlanes[d * 6], 6);
            else
            {
                const float range2 = a.range * a.range;
                // The strict comparison means that a light of range zero touches nothing. The
                // sphere test that follows uses the placed local box, which can be tighter than
                // the world box.
                touches = SqrDistancePointBox(a.position, worldBounds) < range2 &&
                          IntersectTransformedAABBSphere(localBounds, world, transformType, Sphere(a.position, a.range));
            }
            if (!touches)
                continue;
            // A directional light with shadows weighs 16 times its base value. Other lights are
            // attenuated by the distance to the centre of the bounds, not to their nearest point.
            // The render mode's bias is added last, so neither factor scales it.
            float importance = a.importance;
            if (a.type == kLightDirectional)
            {
                if (a.light->GetShadowType() != kShadowsNone)
                    importance *= 16.0f;
            }
            else
                importance *= LightDistanceAttenuation(a.range, SqrMagnitude(worldBounds.m_Center - a.position));
            importance += LightRenderModeImportanceBias(a.renderMode);
            out.push_back({int32_t(d), importance});
            if (int(d) >= offscreenStart)
                offscreen = true;
        }
        job.out->litByOffscreenLight[size_t(i)] = offscreen ? 1 : 0;
        // Sorts this record's tail of the range list and leaves earlier records alone. Equal
        // importances may come out in either order, as std::sort is not stable.
        std::sort(out.begin() + std::ptrdiff_t(first), out.end(),
                  [](const LightReference& x, const LightReference& y) { return x.importance > y.importance; });
    }
}

// Relies on the ranges covering the records in ascending order. If range 0 holds 5 references and
// range 1 holds 3, a local offset of 2 in range 1 becomes 7 and the closing offset is 8.
void JoinPerObjectLights(void* userData)
{
    PerObjectLightJob* job = static_cast<PerObjectLightJob*>(userData);
    PerObjectLightOutput& out = *job->out;
    size_t total = 0;
    for (uint32_t k = 0; k < job->rangeCount; ++k)
        total += job->rangeLights[k].size();
    out.lights.clear();
    out.lights.reserve(total);
    const int count = job->records.count;
    out.offsets.resize(size_t(count) + 1);
    for (uint32_t k = 0; k < job->rangeCount; ++k)
    {
        const JobRange& range = job->ranges[k];
        const int32_t base = int32_t(out.lights.size());
        for (uint64_t r = range.start; r < range.start + range.count; ++r)
            out.offsets[r] = job->offsets[r] + base;
        out.lights.insert(out.lights.end(), job->rangeLights[k].begin(), job->rangeLights[k].end());
    }
    out.offsets[size_t(count)] = int32_t(total);
    delete job;
}
} // namespace

// Repeats the range arithmetic of SchedulePerObjectLightLists; change both together or the
// reported count no longer matches the ranges run.
uint32_t ComputePerObjectLightJobCount(int records, int lights)
{
    if (records <= 0 || lights <= 0)
        return 0;
    // Rounds up to blocks of 500 pairs: 10 lights and 300 records make 3000 pairs, 6 jobs and 50
    // records per job. With more than 500 lights per record the division below can reach zero,
    // hence its minimum of 1.
    const uint64_t jobs = (uint64_t(lights) * uint64_t(records) + 499) / 500;
    const uint64_t perJob = std::max<uint64_t>(uint64_t(records) / jobs, 1);
    JobRange ranges[16];
    return ComputeJobRanges(ranges, uint64_t(records), perJob);
}

void SchedulePerObjectLightLists(JobSyncPoint& fence, const PerObjectLightSettings& settings,
                                 const LitRecordView& records, const ActiveLights& lights, PerObjectLightOutput& out)
{
    const int r = records.count;
    const int l = int(lights.lights.size());
    if (r <= 0 || l <= 0)
        return;

    PerObjectLightJob* job = new PerObjectLightJob();
    job->settings = settings;
    job->records = records;
    job->lights = &lights;
    job->out = &out;
    job->needsLights.resize(size_t(r));
    // Materials and shaders are looked at here on the calling thread; the ranges read nothing but
    // the resulting bytes.
    for (int i = 0; i < r; ++i)
        job->needsLights[size_t(i)] =
            RecordNeedsLights(*LitRecordView::At(records.renderer, records.stride, i), settings.renderPath) ? 1 : 0;
    int end = 0;
    // A running sum giving the index just past each group: counts of 1, 2 and 3 become 1, 3 and 6.
    for (int g = 0; g < kActiveLightGroupCount; ++g)
        job->groupEnd[g] = end += lights.counts[g];

    // Spot frustums once per light rather than per pair.
    job->spotPlanes.resize(size_t(l) * 6);
    for (int d = 0; d < l; ++d)
    {
        const ActiveLight& a = lights.lights[size_t(d)];
        // The slots of other lights stay unused, which keeps the planes addressable by light index
        // times six.
        if (a.type != kLightSpot || !a.light)
            continue;
        Matrix4x4f projection;
        // The near plane follows the range but has a floor: a range of 50 gives 0.0005, while a
        // range of 5 would give 0.00005 and is raised to 0.0001.
        projection.MakePerspectiveCotangent(a.light->GetCotanHalfSpotAngle(), std::max(a.range * 0.00001f, 0.0001f),
                                            a.range);
        Matrix4x4f flip;
        // Negates light-space z, as the projection looks down negative z while the light shines
        // along its positive z.
        flip.MakeScale(Vector3f(1, 1, -1));
        ExtractFrustumPlanes(projection * flip * a.light->GetWorldToLocalMatrix(), &job->spotPlanes[size_t(d) * 6]);
    }

    const uint64_t jobs = (uint64_t(l) * uint64_t(r) + 499) / 500;
    const uint64_t perJob = std::max<uint64_t>(uint64_t(r) / jobs, 1);
    job->rangeCount = ComputeJobRanges(job->ranges, uint64_t(r), perJob);
    // Five lights per record is a starting capacity, not a limit; longer lists make the vector
    // grow.
    for (uint32_t k = 0; k < job->rangeCount; ++k)
        job->rangeLights[k].reserve(size_t(job->ranges[k].count) * 5);
    job->offsets.resize(size_t(r));
    out.litByOffscreenLight.assign(size_t(r), 0);
    if (settings.serial)
    {
        for (uint32_t k = 0; k < job->rangeCount; ++k)
            ComputePerObjectLights(job, k);
        // Must come after the last range, and job is gone once it returns.
        JoinPerObjectLights(job);
        return;
    }
    // From here the join owns the job, so this function must not touch it again.
    SubmitJobForRange(fence, &ComputePerObjectLights, job, job->rangeCount, &JoinPerObjectLights);
}
