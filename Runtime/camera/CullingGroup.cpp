/*
 * Computes one state byte per bounding sphere, a visible bit plus a distance band, and reports the
 * bytes that changed. For each camera the registry lays the spheres of all groups end to end,
 * splits that sequence into ranges for the job threads, waits for them, and then lets the groups
 * targeting the camera compare current with previous states and send events. Jobs write only
 * current states; previous states advance only on delivery. Groups released on other threads are
 * queued and deleted on the main thread, because the registry list has no lock.
 */
#include "Runtime/camera/CullingGroup.h"

#include "core/base/CurrentThread.h"
#include "core/log/StartupShutdown.h"
#include "core/math/Intersection.h"
#include "core/math/Simd.h"
#include "core/threads/JobQueue.h"
#include "core/threads/JobRanges.h"
#include "Runtime/objects/Transform.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace
{
CullingGroupRegistry* g_Registry = nullptr;
constexpr uint64_t kMinimumSpheresPerRange = 256;
} // namespace

// ---- the per-sphere kernels --------------------------------------------------------------------

void SetSphereVisibilityFlags(const Plane* planes, int planeCount, const BoundingSphere* spheres, int first, int end,
                              uint8_t* flags, uint8_t bit, bool clearWhenCulled)
{
    // Four packs of four planes hold 16, hence the clamp; planes past the sixteenth are ignored.
    PackedPlanes4 packed[4];
    const int packedCount = PackPlanesForSIMD(planes, std::min(planeCount, 16), packed);
    for (int i = first; i < end; ++i)
    {
        const BoundingSphere& s = spheres[i];
        if (IntersectSpherePackedPlanes(Sphere(Vector3f(s.x, s.y, s.z), s.radius), packed, packedCount))
            flags[i] |= bit;
        else if (clearWhenCulled)
            flags[i] &= static_cast<uint8_t>(~bit);
    }
}

// Overwrites the whole byte, the visible bit included, so visibility has to be computed
// afterwards. Example: with boundaries 10 and 20 (stored as 100 and 400), a sphere of radius 5 at
// distance 15 gives 225 - 25 = 200, which exceeds only the first, so its band is 1.
void ComputeSphereDistanceBands(const BoundingSphere* spheres, int first, int end, const Vector3f& reference,
                                const float* squaredBands, int bandCount, uint8_t* states)
{
    using namespace velto::simd;
    int i = first;
    // Four spheres at a time; the remainder one by one, with the same arithmetic.
    const float4 rx = Splat(reference.x), ry = Splat(reference.y), rz = Splat(reference.z);
    for (; i + 4 <= end; i += 4)
    {
        // The spheres are stored as x, y, z, radius records; this regroups four of them by
        // component so that each lane handles one sphere.
        alignas(16) float x[4], y[4], z[4], r[4];
        for (int k = 0; k < 4; ++k)
        {
            x[k] = spheres[i + k].x;
            y[k] = spheres[i + k].y;
            z[k] = spheres[i + k].z;
            r[k] = spheres[i + k].radius;
        }
        const float4 dx = Sub(Load4(x), rx), dy = Sub(Load4(y), ry), dz = Sub(Load4(z), rz), rr = Load4(r);
        const float4 d = Sub(Add(Add(Mul(dx, dx), Mul(dy, dy)), Mul(dz, dz)), Mul(rr, rr));
        int bands[4] = {0, 0, 0, 0};
        for (int b = 0; b < bandCount; ++b)
        {
            // Lane k set when d > boundary.
            const int beyond = MaskLess(Splat(squaredBands[b]), d);
            for (int k = 0; k < 4; ++k)
                bands[k] += (beyond >> k) & 1;
        }
        for (int k = 0; k < 4; ++k)
            states[i + k] = static_cast<uint8_t>(bands[k] & kCullingGroupBandMask);
    }
    for (; i < end; ++i)
    {
        const BoundingSphere& s = spheres[i];
        const float dx = s.x - reference.x, dy = s.y - reference.y, dz = s.z - reference.z;
        const float d = (dx * dx + dy * dy + dz * dz) - s.radius * s.radius;
        int band = 0;
        for (int b = 0; b < bandCount; ++b)
            band += d > squaredBands[b] ? 1 : 0;
        states[i] = static_cast<uint8_t>(band & kCullingGroupBandMask);
    }
}

// ---- CullingGroup ------------------------------------------------------------------------------

CullingGroup::CullingGroup() : m_ReferencePoint(0, 0, 0) {}

// The null check covers a group that outlives the registry, which the shutdown entry deletes.
CullingGroup::~CullingGroup()
{
    if (m_RegistryIndex >= 0 && g_Registry != nullptr)
        g_Registry->Remove(*this);
}

// Both state arrays restart at 0 (not visible, band 0), so the next delivery reports just the
// spheres whose new state differs from 0. Null spheres or a negative count leave the group empty.
void CullingGroup::SetSpheres(const BoundingSphere* spheres, int count)
{
    m_Spheres = spheres;
    m_SphereCount = spheres != nullptr ? std::max(count, 0) : 0;
    m_States.assign(m_SphereCount, 0);
    m_PreviousStates.assign(m_SphereCount, 0);
}

void CullingGroup::SetBandDistances(const float* distances, int count)
{
    m_Bands.clear();
    // Stopping at 127 boundaries keeps the highest band, 127, within the seven band bits.
    for (int i = 0; i < count && i < kCullingGroupBandMask; ++i)
        m_Bands.push_back(distances[i] * distances[i]);
}

// Falls back to the fixed point when no transform is set or its ID no longer resolves. The
// registry calls this before it submits jobs, so the workers see only the resulting position.
Vector3f CullingGroup::ResolveReferencePoint() const
{
    if (m_ReferenceTransform != 0)
        if (Transform* t = dynamic_instanceid_cast<Transform>(InstanceIDToObject(m_ReferenceTransform)))
            return t->GetPosition();
    return m_ReferencePoint;
}

void CullingGroup::SendEvents(const CullingGroupEvent* events, int count) const
{
    if (m_Send != nullptr)
        m_Send(m_EventTarget, events, count);
}

// The first pass takes changed spheres that are visible now, the second what remains. 0x01 to 0x81
// goes out first, 0x81 to 0x01 second; a visible sphere that only changes band, 0x80 to 0x81, also
// belongs to the first.
void CullingGroup::DeliverChanges(std::vector<CullingGroupEvent>& scratch)
{
    for (int pass = 0; pass < 2; ++pass)
    {
        scratch.clear();
        for (int i = 0; i < m_SphereCount; ++i)
        {
            const uint8_t current = m_States[i];
            if (current == m_PreviousStates[i])
                continue;
            if (pass == 0 && (current & kCullingGroupVisibleBit) == 0)
                continue;
            scratch.push_back(CullingGroupEvent{i, m_PreviousStates[i], current, {0, 0}});
            // Marks the change as reported, which keeps the second pass from sending it again.
            m_PreviousStates[i] = current;
        }
        // Runs for both passes even when nothing changed, so the receiver must accept a count of
        // 0.
        SendEvents(scratch.data(), static_cast<int>(scratch.size()));
    }
}

// ---- the registry and its job ------------------------------------------------------------------

namespace
{
// What the workers need of one group, gathered up front. The pointers borrow the group's arrays
// and the caller's spheres, so none of these may be resized or freed until the jobs are done.
struct GroupJob
{
    CullingGroup* group;
    int mode; // bit 0 visibility, bit 1 distance
    Vector3f reference;
    const float* bands;
    int bandCount;
    bool forceBeyondInvisible;
    const BoundingSphere* spheres;
    uint8_t* states;
    int sphereCount;
    int firstGlobal; // index of the group's first sphere over all groups
};

struct CullJobData
{
    std::vector<GroupJob> groups;
    Plane planes[16];
    int planeCount = 0;
    int totalSpheres = 0;
    int perRange = 0;
};

void CullSegment(const CullJobData& data, const GroupJob& g, int first, int end)
{
    // Bands come first because they replace the byte; the visibility step then changes bit 7
    // alone. A visible sphere in band 2 ends as 0x82.
    if (g.mode & 2)
        ComputeSphereDistanceBands(g.spheres, first, end, g.reference, g.bands, g.bandCount, g.states);
    if (g.mode & 1)
        SetSphereVisibilityFlags(data.planes, data.planeCount, g.spheres, first, end, g.states,
                                 kCullingGroupVisibleBit, true);
    else if ((g.mode & 2) == 0)
        for (int i = first; i < end; ++i)
            g.states[i] &= static_cast<uint8_t>(~kCullingGroupVisibleBit);
    // Needs both results, so it runs last. With two boundaries, band 2 means beyond them all, and
    // 0x82 becomes 0x02.
    if (g.forceBeyondInvisible)
        for (int i = first; i < end; ++i)
            if ((g.states[i] & kCullingGroupBandMask) >= g.bandCount)
                g.states[i] &= static_cast<uint8_t>(~kCullingGroupVisibleBit);
}

// One range of spheres in group order; it may span groups.
void CullRangeJob(void* userData, unsigned index)
{
    const CullJobData& data = *static_cast<const CullJobData*>(userData);
    const int begin = static_cast<int>(index) * data.perRange;
    const int end = std::min(begin + data.perRange, data.totalSpheres);
    for (const GroupJob& g : data.groups)
    {
        // Clips the range to this group and converts to the group's own indices. With groups of
        // 300 and 400 spheres and 350 per range, range 0 covers 0-299 of the first and 0-49 of the
        // second; range 1 gets first 350 and last 300 for the first group and skips it.
        const int first = std::max(begin, g.firstGlobal) - g.firstGlobal;
        const int last = std::min(end, g.firstGlobal + g.sphereCount) - g.firstGlobal;
        if (first < last)
            CullSegment(data, g, first, last);
    }
}
} // namespace

void CullingGroupRegistry::Add(CullingGroup& group)
{
    if (group.m_RegistryIndex >= 0)
        return;
    group.m_RegistryIndex = static_cast<int>(m_Groups.size());
    m_Groups.push_back(&group);
}

void CullingGroupRegistry::Remove(CullingGroup& group)
{
    const int index = group.m_RegistryIndex;
    if (index < 0 || index >= static_cast<int>(m_Groups.size()) || m_Groups[index] != &group)
        return;
    m_Groups[index] = m_Groups.back();
    // When the removed group is itself the last, this writes its own index back, so the reset to
    // -1 has to come after.
    m_Groups[index]->m_RegistryIndex = index;
    m_Groups.pop_back();
    group.m_RegistryIndex = -1;
}

void CullingGroupRegistry::CullGroupsAndNotify(const Plane* planes, int planeCount, InstanceID camera,
                                               const JobSyncPoint* dependency)
{
    if (m_Groups.empty())
        return;
    CullJobData data;
    data.planeCount = std::min(planeCount, 16);
    std::copy(planes, planes + data.planeCount, data.planes);
    for (CullingGroup* group : m_Groups)
    {
        GroupJob job{};
        job.group = group;
        job.mode = group->GetQueryMode();
        // For a camera that is not the target, mode 3 becomes 2 (bands only) and mode 1 becomes 0,
        // which clears the visible bits. No events follow from such a pass.
        if (group->m_TargetCamera != camera)
            job.mode &= ~1;
        if (job.mode & 2)
        {
            job.reference = group->ResolveReferencePoint();
            job.bands = group->m_Bands.data();
            job.bandCount = static_cast<int>(group->m_Bands.size());
            job.forceBeyondInvisible = !group->m_BeyondBandsVisible;
        }
        job.spheres = group->m_Spheres;
        job.states = group->m_States.data();
        job.sphereCount = group->m_SphereCount;
        job.firstGlobal = data.totalSpheres;
        data.totalSpheres += group->m_SphereCount;
        data.groups.push_back(job);
    }
    if (data.totalSpheres > 0)
    {
        const uint32_t ranges = std::max(ComputeJobRangeCount(data.totalSpheres, kMinimumSpheresPerRange), 1u);
        // Rounds up so that the ranges cover every sphere: 1000 spheres in 3 ranges give 334 each,
        // the last one holding 332.
        data.perRange = static_cast<int>((static_cast<uint32_t>(data.totalSpheres) + ranges - 1) / ranges);
        const uint32_t used = static_cast<uint32_t>((data.totalSpheres + data.perRange - 1) / data.perRange);
        JobSyncPoint done;
        if (dependency != nullptr)
            SubmitJobForRangeAfter(done, &CullRangeJob, &data, used, *dependency);
        else
            SubmitJobForRange(done, &CullRangeJob, &data, used);
        // The jobs read data from this stack frame and write the states that delivery compares, so
        // neither returning nor delivering may happen earlier.
        WaitForJobSyncPoint(done);
    }

    std::vector<CullingGroupEvent> scratch;
    // Delivery may dispose groups; walk a copy of this camera's targets.
    std::vector<CullingGroup*> targets;
    for (CullingGroup* group : m_Groups)
        if (group->m_TargetCamera == camera)
            targets.push_back(group);
    for (CullingGroup* group : targets)
        if (group->m_RegistryIndex >= 0)
            group->DeliverChanges(scratch);
}

CullingGroupRegistry* GetCullingGroupRegistry()
{
    return g_Registry;
}

void AddCullingGroupRegistryStartupEntry()
{
    AddStartupShutdownEntry([](void*) { g_Registry = new CullingGroupRegistry(); },
                            [](void*) {
                                delete g_Registry;
                                g_Registry = nullptr;
                            },
                            0, nullptr);
}

namespace
{
std::mutex g_DisposalMutex;
std::vector<CullingGroup*> g_PendingDisposals;
} // namespace

void DisposeCullingGroupFromAnyThread(CullingGroup* group)
{
    if (group == nullptr)
        return;
    if (IsMainThread())
    {
        delete group;
        return;
    }
    // Deleting here would run the destructor, which edits the unlocked registry list, off the main
    // thread.
    std::lock_guard<std::mutex> lock(g_DisposalMutex);
    g_PendingDisposals.push_back(group);
}

void ProcessPendingCullingGroupDisposals()
{
    std::vector<CullingGroup*> pending;
    {
        std::lock_guard<std::mutex> lock(g_DisposalMutex);
        // Taking the whole list under the lock lets the destructors run without holding it. Groups
        // queued meanwhile stay for the next call.
        pending.swap(g_PendingDisposals);
    }
    for (CullingGroup* group : pending)
        delete group;
}

size_t GetPendingCullingGroupDisposalCount()
{
    std::lock_guard<std::mutex> lock(g_DisposalMutex);
    return g_PendingDisposals.size();
}
