/*
 * Culls scene nodes against planes, layers, LOD bits and layer distances, on the calling thread or
 * in jobs. ScheduleRendererListCulling picks the path: small scenes call CullRendererNodes
 * directly, larger ones get one CullingJobData per non-empty list. CullRange then runs the same
 * kernel on each range, writing survivors into the range's own stretch of the output, and
 * JoinCulledRanges closes the gaps and sets the final size. Ranges share no written memory, so no
 * locks are taken. SetCullingPlanes must have filled the plane groups beforehand.
 */
#include "Runtime/camera/RendererCulling.h"

#include "core/log/Assert.h"
#include "core/threads/JobRanges.h"

#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
const int kMinNodesPerRange = 256;
// Fewer nodes than this are culled on the calling thread: it waits for the
// cull at once, and culling them takes less than waking a sleeping worker.
const int kMinNodesForJobs = 4096;

// State of one list's job group. ScheduleRendererListCulling allocates it and JoinCulledRanges
// deletes it; its pointers are borrowed, so inputs, node arrays and output must stay in place
// until the fence is done. nodes and bounds run in parallel: index i means the same node in both.
struct CullingJobData
{
    const CullingInputs* inputs;
    const SceneNode* nodes;
    const AABB* bounds;
    VisibleIndexList* output;
    int listIndex;
    uint32_t rangeCount;
    JobRange ranges[16];
    int32_t rangeOutput[16];
};

inline bool PassesFilter(const CullingInputs& in, const SceneNode& node)
{
    // The cheap rejections come first: the layer's bit must be set in the mask, a renderer must
    // exist and the node must not be waiting for removal. The & 31 keeps the shift within the 32
    // mask bits.
    if ((in.cullingMask & (1u << (uint32_t(node.layer) & 31))) == 0 || node.renderer == nullptr ||
        node.removalPending != 0)
        return false;
    // A zero mask means that LOD plays no part for this node, so no registry is consulted.
    if (node.lodMask == 0)
        return true;
    // A node that uses LOD but whose registry is out of range or has no mask array is hidden, not
    // drawn at every level.
    if (node.lodReserved >= in.lodRegistryCount || in.lodMasks == nullptr || in.lodMasks[node.lodReserved] == nullptr)
        return false;
    // One shared bit is enough: lodMask 2 against active bits 3 gives 2 and passes, against active
    // bits 1 it gives 0 and fails.
    return (uint32_t(node.lodMask) & in.lodMasks[node.lodReserved][node.lodIndex]) != 0;
}

inline bool PlaneGroupsPass(const CullingInputs& in, const AABB& b)
{
    // Rounds up to whole groups: 6 planes give (6 + 3) / 4 = 2 groups. The two spare slots of the
    // second group are read as well, which is why SetCullingPlanes must pad them.
    const int groups = (in.planeCount + 3) / 4;
#if defined(__SSE2__)
    const __m128 cx = _mm_set1_ps(b.m_Center.x), cy = _mm_set1_ps(b.m_Center.y), cz = _mm_set1_ps(b.m_Center.z);
    const __m128 ex = _mm_set1_ps(b.m_Extent.x), ey = _mm_set1_ps(b.m_Extent.y), ez = _mm_set1_ps(b.m_Extent.z);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 anyNegative = _mm_setzero_ps();
    for (int g = 0; g < groups; ++g)
    {
        const PackedPlanes4& p = in.planeGroups[g];
        const __m128 px = _mm_loadu_ps(p.x), py = _mm_loadu_ps(p.y), pz = _mm_loadu_ps(p.z);
        __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(px, cx), _mm_mul_ps(py, cy)),
                              _mm_add_ps(_mm_mul_ps(pz, cz), _mm_loadu_ps(p.d)));
        // r is the box's reach along each plane normal. Added to the centre's distance it gives
        // the distance of the corner farthest in front, so a negative sum means the whole box is
        // behind. With normal (1, 0, 0), distance 0 and centre x -3, an extent of 2 gives -1
        // (culled) and an extent of 4 gives 1 (kept).
        const __m128 r = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_and_ps(px, absMask), ex),
                                               _mm_mul_ps(_mm_and_ps(py, absMask), ey)),
                                    _mm_mul_ps(_mm_and_ps(pz, absMask), ez));
        d = _mm_add_ps(d, r);
        anyNegative = _mm_or_ps(anyNegative, _mm_cmplt_ps(d, _mm_setzero_ps()));
    }
    return _mm_movemask_ps(anyNegative) == 0;
#else
    for (int g = 0; g < groups; ++g)
    {
        const PackedPlanes4& p = in.planeGroups[g];
        for (int k = 0; k < 4; ++k)
        {
            const float d = p.x[k] * b.m_Center.x + p.y[k] * b.m_Center.y + p.z[k] * b.m_Center.z + p.d[k] +
                            std::fabs(p.x[k]) * b.m_Extent.x + std::fabs(p.y[k]) * b.m_Extent.y +
                            std::fabs(p.z[k]) * b.m_Extent.z;
            // The comparison is strict, so a box that just touches a plane is kept, as in the SSE2
            // branch.
            if (d < 0.0f)
                return false;
        }
    }
    return true;
#endif
}

inline bool PassesLayerDistance(const CullingInputs& in, const SceneNode& node, const AABB& b)
{
    const float dist = in.layerCullDistances[uint32_t(node.layer) & 31];
    if (in.layerCullMode == kLayerCullSpherical)
    {
        // In spherical mode a distance of 0 means no limit for the layer.
        if (dist == 0.0f)
            return true;
        const Vector3f d = b.m_Center - in.cameraPosition;
        // Only the centre counts here, the extent does not. Squares avoid the root: with distance
        // 100, a centre 90 away gives 8100 <= 10000 and is kept.
        return d.x * d.x + d.y * d.y + d.z * d.z <= dist * dist;
    }
    // Planar: the far plane's normal at the layer's stored offset.
    const Vector3f& n = in.frustumPlanes[5].normal;
    // In planar mode dist is a plane offset, not a radius, so 0 has no special meaning. The plane
    // comes from frustumPlanes[5], which SetCullingPlanes does not fill; the caller has to set it.
    const float s = n.x * b.m_Center.x + n.y * b.m_Center.y + n.z * b.m_Center.z + dist +
                    std::fabs(n.x) * b.m_Extent.x + std::fabs(n.y) * b.m_Extent.y + std::fabs(n.z) * b.m_Extent.z;
    return s >= 0.0f;
}

// Job body for one range. It writes only its own rangeOutput slot and the indices from r.start on,
// so ranges can run side by side.
void CullRange(void* userData, unsigned rangeIndex)
{
    CullingJobData& data = *static_cast<CullingJobData*>(userData);
    const JobRange& r = data.ranges[rangeIndex];
    data.rangeOutput[rangeIndex] = CullRendererNodes(*data.inputs, data.nodes, data.bounds, int(r.start),
                                                     int(r.count), data.output->indices);
}

// Runs once after the ranges and packs their survivors to the front in range order, which keeps
// the indices ascending. With starts 0, 300, 600 and counts 120, 80, 200, the second block moves
// to 120, the third to 200, and the size becomes 400.
void JoinCulledRanges(void* userData)
{
    CullingJobData* data = static_cast<CullingJobData*>(userData);
    int32_t* out = data->output->indices;
    int32_t total = data->rangeCount > 0 ? data->rangeOutput[0] : 0;
    for (uint32_t i = 1; i < data->rangeCount; ++i)
    {
        const int32_t n = data->rangeOutput[i];
        // Blocks only move towards the front, and source and destination may overlap, hence
        // memmove. A block already in place, as when all earlier nodes survived, is left alone.
        if (n > 0 && int32_t(data->ranges[i].start) != total)
            std::memmove(out + total, out + data->ranges[i].start, size_t(n) * sizeof(int32_t));
        total += n;
    }
    data->output->size = total;
    // Ends the read that the scheduler began for this list; the two calls must stay paired.
    if (data->inputs->guardedScene != nullptr)
        data->inputs->guardedScene->EndJobRead();
    delete data;
}
} // namespace

void SetCullingPlanes(CullingInputs& inputs, const Plane* planes, int count)
{
    // The count is clamped to 0..10. With 0 planes the source pointer is never read and every box
    // passes.
    if (count > kMaxCullingPlanes)
        count = kMaxCullingPlanes;
    if (count < 0)
        count = 0;
    inputs.planeCount = count;
    // Padding planes (0, 0, 0, 1) keep every box.
    for (int g = 0; g < kCullingPlaneGroups; ++g)
        for (int k = 0; k < 4; ++k)
        {
            // All 12 slots are rewritten on each call, so a shorter set leaves no old planes
            // behind: with 6 planes, slots 6 to 11 become padding.
            const int i = g * 4 + k;
            const Plane p = i < count ? planes[i] : Plane(0, 0, 0, 1);
            inputs.planeGroups[g].x[k] = p.normal.x;
            inputs.planeGroups[g].y[k] = p.normal.y;
            inputs.planeGroups[g].z[k] = p.normal.z;
            inputs.planeGroups[g].d[k] = p.distance;
        }
}

bool IsAABBInsidePlanes(const CullingInputs& inputs, const AABB& bounds)
{
    return PlaneGroupsPass(inputs, bounds);
}

#if defined(__SSE2__)
namespace
{
// Inside bits of four boxes at once: the planes are broadcast one at a time
// against the boxes' transposed centres and extents.
inline int PlaneMask4(const CullingInputs& in, const AABB* b)
{
    // Reads b[0] to b[3], so the caller must have four boxes left.
    const __m128 cx = _mm_setr_ps(b[0].m_Center.x, b[1].m_Center.x, b[2].m_Center.x, b[3].m_Center.x);
    const __m128 cy = _mm_setr_ps(b[0].m_Center.y, b[1].m_Center.y, b[2].m_Center.y, b[3].m_Center.y);
    const __m128 cz = _mm_setr_ps(b[0].m_Center.z, b[1].m_Center.z, b[2].m_Center.z, b[3].m_Center.z);
    const __m128 ex = _mm_setr_ps(b[0].m_Extent.x, b[1].m_Extent.x, b[2].m_Extent.x, b[3].m_Extent.x);
    const __m128 ey = _mm_setr_ps(b[0].m_Extent.y, b[1].m_Extent.y, b[2].m_Extent.y, b[3].m_Extent.y);
    const __m128 ez = _mm_setr_ps(b[0].m_Extent.z, b[1].m_Extent.z, b[2].m_Extent.z, b[3].m_Extent.z);
    __m128 outside = _mm_setzero_ps();
    for (int i = 0; i < in.planeCount; ++i)
    {
        // Plane i sits in group i / 4, slot i % 4: plane 5 is group 1, slot 1. Stopping at
        // planeCount skips the padding.
        const PackedPlanes4& g = in.planeGroups[i >> 2];
        const int k = i & 3;
        const float px = g.x[k], py = g.y[k], pz = g.z[k];
        const __m128 d = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(px), cx), _mm_mul_ps(_mm_set1_ps(py), cy)),
                       _mm_add_ps(_mm_mul_ps(_mm_set1_ps(pz), cz), _mm_set1_ps(g.d[k]))),
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(std::fabs(px)), ex), _mm_mul_ps(_mm_set1_ps(std::fabs(py)), ey)),
                       _mm_mul_ps(_mm_set1_ps(std::fabs(pz)), ez)));
        outside = _mm_or_ps(outside, _mm_cmplt_ps(d, _mm_setzero_ps()));
    }
    // Turns outside bits into inside bits: if only box 1 is out, the mask 0010 becomes 1101. The &
    // 0xF drops the high bits set by the inversion.
    return ~_mm_movemask_ps(outside) & 0xF;
}
} // namespace
#endif

int CullRendererNodes(const CullingInputs& inputs, const SceneNode* nodes, const AABB* bounds, int start, int count,
                      int32_t* out)
{
    int32_t* dst = out + start;
    int n = 0;
    const int end = start + count;
    const bool layerCull = inputs.layerCullMode != kLayerCullNone;
    int i = start;
#if defined(__SSE2__)
    // Whole groups of four go through PlaneMask4 and the rest through the loop below: 10 nodes
    // make two groups and leave two single nodes.
    for (; i + 4 <= end; i += 4)
    {
        const int inside = PlaneMask4(inputs, bounds + i);
        for (int k = 0; k < 4; ++k)
        {
            const SceneNode& node = nodes[i + k];
            if (!PassesFilter(inputs, node))
                continue;
            // The index is stored before the verdict, and n advances only if the node passes, so a
            // rejected index is overwritten or left beyond the count. With inside bits 0101 and no
            // other rejections, nodes 0 and 2 remain and n is 2. n never exceeds the nodes
            // visited, so the write stays within the range.
            dst[n] = i + k;
            n += ((inside >> k) & 1) && (!layerCull || PassesLayerDistance(inputs, node, bounds[i + k]));
        }
    }
#endif
    for (; i < end; ++i)
    {
        const SceneNode& node = nodes[i];
        if (!PassesFilter(inputs, node))
            continue;
        const AABB& b = bounds[i];
        dst[n] = i;
        n += PlaneGroupsPass(inputs, b) && (!layerCull || PassesLayerDistance(inputs, node, b));
    }
    // Called once per range with survivors, on the thread that culled it. Ranges can run at the
    // same time, so the callback and its user data must cope with concurrent calls.
    if (inputs.customCull != nullptr && n > 0)
        n = inputs.customCull(nodes, bounds, dst, n, inputs.customCullUserData);
    return n;
}

bool CullsOnCallingThread(int64_t nodeCount, const JobSyncPoint& dependency)
{
    // The direct path does not wait for the dependency, so it is taken only when there is none.
    // Then 4095 nodes are culled here and 4096 go to jobs, unless there are no workers.
    return dependency.IsEmpty() && (nodeCount < kMinNodesForJobs || GetJobWorkerCount() == 0);
}

uint32_t ComputeCullingRangeCount(uint32_t count)
{
    return ComputeJobRangeCount(count, kMinNodesPerRange);
}

void ScheduleRendererListCulling(JobSyncPoint& fence, const JobSyncPoint& dependency, const CullingInputs& inputs,
                                 VisibleIndexList* visible)
{
    int nonEmpty = 0;
    int64_t total = 0;
    for (int k = 0; k < kCullRendererListCount; ++k)
    {
        // Empty lists are skipped below, so their size must be cleared here.
        visible[k].size = 0;
        if (inputs.rendererLists.lists[k].count > 0)
        {
            ++nonEmpty;
            total += inputs.rendererLists.lists[k].count;
        }
    }
    if (CullsOnCallingThread(total, dependency))
    {
        WaitForJobSyncPoint(fence);
        for (int k = 0; k < kCullRendererListCount; ++k)
        {
            const CullingRendererList& list = inputs.rendererLists.lists[k];
            if (list.count <= 0)
                continue;
            VELTO_ASSERT(visible[k].capacity >= list.count);
            visible[k].size = CullRendererNodes(inputs, list.nodes, list.bounds, 0, list.count, visible[k].indices);
        }
        return;
    }
    // All lists can be empty here only when a dependency forced the job path; the group list is
    // still opened with room for one.
    BeginJobGroupList(fence, uint32_t(nonEmpty > 0 ? nonEmpty : 1));
    for (int k = 0; k < kCullRendererListCount; ++k)
    {
        const CullingRendererList& list = inputs.rendererLists.lists[k];
        if (list.count <= 0)
            continue;
        VELTO_ASSERT(visible[k].capacity >= list.count);
        CullingJobData* data = new CullingJobData();
        data->inputs = &inputs;
        data->nodes = list.nodes;
        data->bounds = list.bounds;
        data->output = &visible[k];
        data->listIndex = k;
        // With occlusion on, the static list stays in one range, so the custom callback gets all
        // its survivors in a single call.
        const uint32_t ranges = k == kCullStaticScene && inputs.useOcclusion ? 1u : ComputeCullingRangeCount(uint32_t(list.count));
        data->rangeCount = FillJobRanges(data->ranges, uint64_t(list.count), ranges == 0 ? 1u : ranges);
        // Must come before the job is added, as the join that ends this read may run at once. From
        // then on data belongs to the join.
        if (inputs.guardedScene != nullptr)
            inputs.guardedScene->BeginJobRead();
        AddJobForRangeToList(fence, &CullRange, data, data->rangeCount, dependency, &JoinCulledRanges);
    }
    EndJobGroupList(fence);
}
