#pragma once
// Per-object light lists: after a camera's cull every visible record that is
// lit per object gets the active lights that touch it, most important first.
// Scheduled from the main thread; ranges of about 500 light-renderer pairs
// run on the workers and a join writes the outputs.
#include "Runtime/GI/ActiveLights.h"
#include "core/math/AABB.h"
#include "core/math/Matrix4x4.h"
#include "core/threads/JobQueue.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class BaseRenderer;

// The fields of the cull's visible records the lists read, each as a
// pointer to the first record's field and a common stride in bytes.
struct LitRecordView
{
    const Matrix4x4f* worldMatrix = nullptr;
    const AABB* worldBounds = nullptr;
    const AABB* localBounds = nullptr;
    const int32_t* transformType = nullptr;
    BaseRenderer* const* renderer = nullptr;
    size_t stride = 0;
    int count = 0;

    template <class T> static const T& At(const T* first, size_t stride, int i)
    {
        return *reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(first) + stride * size_t(i));
    }
};

// Builds the view over an array of records with these field names.
template <class Record> LitRecordView MakeLitRecordView(const Record* records, int count)
{
    LitRecordView v;
    if (count > 0)
    {
        v.worldMatrix = &records[0].worldMatrix;
        v.worldBounds = &records[0].worldAABB;
        v.localBounds = &records[0].localAABB;
        v.transformType = &records[0].transformType;
        v.renderer = &records[0].renderer;
    }
    v.stride = sizeof(Record);
    v.count = count;
    return v;
}

struct PerObjectLightOutput
{
    // The lists of all records one after another.
    std::vector<LightReference> lights;
    // Record i's list is [offsets[i], offsets[i + 1]); the last is the total.
    std::vector<int32_t> offsets;
    // Per record: lit by a light without an on-screen rectangle.
    std::vector<uint8_t> litByOffscreenLight;
};

struct PerObjectLightSettings
{
    int renderPath = 1; // the camera's rendering path values
    bool lightProbesHaveData = false;
    bool secondProbeDataPresent = false;
    // Everything on the calling thread at once (the fence stays empty).
    bool serial = false;
};

// Returns at once when there is no record or no active light (out is left
// as it is); otherwise schedules the ranges and their join on fence. The
// records, lights and out must stay untouched until the fence is waited on.
void SchedulePerObjectLightLists(JobSyncPoint& fence, const PerObjectLightSettings& settings,
                                 const LitRecordView& records, const ActiveLights& lights, PerObjectLightOutput& out);

// The number of ranges the lists of `records` x `lights` are cut into.
uint32_t ComputePerObjectLightJobCount(int records, int lights);
