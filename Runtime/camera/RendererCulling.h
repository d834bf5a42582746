#pragma once
// The culling kernel every camera cull runs: the renderer lists of the scene
// are tested in job ranges against planes, the layer mask, LOD masks and
// layer cull distances, and each list yields the ascending indices of the
// nodes that survive. Scheduled from the main thread; ranges run on workers.
#include "core/math/Plane.h"
#include "core/threads/JobQueue.h"
#include "Runtime/meshes/RendererScene.h"

#include <cstdint>

enum : int
{
    kMaxCullingPlanes = 10,
    kCullingPlaneGroups = (kMaxCullingPlanes + 3) / 4,
};

enum LayerCullMode : int32_t
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,
    kLayerCullSpherical = 2,
};

// May shorten `indices` (the range's survivors) and answers the new count.
typedef int CustomCullingCallback(const SceneNode* nodes, const AABB* bounds, int32_t* indices, int count,
                                  void* userData);

struct CullingInputs
{
    PackedPlanes4 planeGroups[kCullingPlaneGroups] = {};
    int32_t planeCount = 0;
    uint32_t cullingMask = 0xFFFFFFFFu;
    float layerCullDistances[32] = {};
    int32_t layerCullMode = kLayerCullNone;
    Vector3f cameraPosition = Vector3f(0, 0, 0);
    Plane frustumPlanes[6] = {};
    // Per LOD registry: one byte of active LOD bits per group.
    const uint8_t* const* lodMasks = nullptr;
    int32_t lodRegistryCount = 0;
    int32_t renderPath = 1;
    bool cullLights = false;
    bool useOcclusion = false;
    CullingRendererLists rendererLists;
    CustomCullingCallback* customCull = nullptr;
    void* customCullUserData = nullptr;
    // When set, the scene's arrays are guarded against changes until joined.
    RendererScene* guardedScene = nullptr;
};

// Copies the planes and builds their grouped form (padding planes pass all).
void SetCullingPlanes(CullingInputs& inputs, const Plane* planes, int count);

// Schedules one job group per non-empty list; `visible` holds five lists
// sized by the caller to their sources' counts. Wait on `fence` before
// reading them. `inputs` must outlive the wait.
void ScheduleRendererListCulling(JobSyncPoint& fence, const JobSyncPoint& dependency, const CullingInputs& inputs,
                                 VisibleIndexList* visible);

// The whole test for nodes [start, start + count) of one list, writing
// survivors from out[start] on; answers how many survived.
int CullRendererNodes(const CullingInputs& inputs, const SceneNode* nodes, const AABB* bounds, int start, int count,
                      int32_t* out);

// True when the box is not wholly behind any of the planes.
bool IsAABBInsidePlanes(const CullingInputs& inputs, const AABB& bounds);

// Whether ScheduleRendererListCulling culls lists of nodeCount nodes in all
// before it returns (no jobs; the fence is left empty).
bool CullsOnCallingThread(int64_t nodeCount, const JobSyncPoint& dependency);

// Ranges the scheduler cuts a list of `count` nodes into.
uint32_t ComputeCullingRangeCount(uint32_t count);
