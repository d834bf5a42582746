#pragma once
// What culling one camera produces for its render: the visible index lists
// of the renderer lists, the VisibleNode records the loops draw from, the
// replacement shader of the cull, the LOD selection and the lighting output.
// Created empty before culling, filled by FinishSceneCulling, waited on and
// destroyed after the render. Main thread (jobs fill parts while it waits).
#include "Runtime/camera/RendererCulling.h"
#include "Runtime/camera/renderloops/RenderObjectData.h"
#include "core/memory/dynamic_array.h"

#include <vector>

class Shader;
class Camera;

// Renderer kinds 0-10 subscribers may ask for by kind.
enum : int
{
    kRendererTypeCount = 11,
};

// The lighting subsystem's per-camera output, made and read through the
// forward-lighting seam (ForwardLighting.h); opaque to culling.
struct CullResultsLighting;

// Answers false for a renderer the cull must leave out (cubemap renders).
typedef bool CullFilterFunc(const BaseRenderer& renderer, void* userData);

struct CullResults
{
    CullResults();
    ~CullResults();
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    // Waits for every job that writes into the results.
    void WaitForJobs();

    JobSyncPoint dependencyFence;
    JobSyncPoint cullingFence;
    VisibleIndexList visible[kCullRendererListCount];
    dynamic_array<VisibleNode> visibleNodes;
    std::vector<BaseRenderer*> willRenderRenderers;
    std::vector<BaseRenderer*> rendererTypes[kRendererTypeCount];

    CullingInputs inputs;
    // LOD masks and fades per registry, for this camera and frame.
    std::vector<const uint8_t*> lodMasks;
    std::vector<const float*> lodFades;

    Shader* replacementShader = nullptr;
    int replacementTagID = -1;
    int renderPath = 1;
    float shadowDistance = 0.0f;
    bool needsScreenSpaceShadows = false;
    bool isCulled = false;
    CullResultsLighting* lighting = nullptr;
    CullFilterFunc* cullFilter = nullptr;
    void* cullFilterData = nullptr;
};

// The last step of a camera cull: culls the lists of `results.inputs` (the
// caller filled them), turns the visible indices into VisibleNode records,
// runs the scene-visibility callbacks and the per-type subscribers, sends
// "OnWillRenderObject" and refreshes the records' transforms.
void FinishSceneCulling(Camera* camera, CullResults& results);

// Locks the renderer scene while each renderer's game object gets
// "OnWillRenderObject".
void SendWillRenderObject(const std::vector<BaseRenderer*>& renderers);
