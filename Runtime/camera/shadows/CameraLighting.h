#pragma once
// A camera cull's lights for the render loops: the active lights, the shadow
// data and caster records of shadow-casting lights, and the per-object light
// lists, made after the renderers are culled and read through the forward
// loop's lighting source. Main thread; the per-object job runs on workers
// until the first pass waits for it.
#include "Runtime/GI/ActiveLights.h"
#include "Runtime/camera/shadows/PerObjectLights.h"
#include "Runtime/camera/shadows/ShadowCulling.h"

#include <memory>
#include <vector>

class Camera;
struct CullResults;

struct CullResultsLighting
{
    ActiveLights lights;
    CameraShadowData shadowData;
    std::vector<std::unique_ptr<ShadowCullingInputs>> shadowRecords;
    PerObjectLightOutput perObject;
    JobSyncPoint perObjectFence;
    std::vector<uint8_t> blockScratch;
};

// Culls the lights for the camera's results (which hold its visible
// records) and starts the per-object lists; replaces any earlier output.
void PrepareCameraLighting(Camera& camera, CullResults& results);
void DestroyCameraLighting(CullResultsLighting* lighting);
class RenderTexture;
class ShadowMapJobHeader;
struct ShaderPassContext;
struct MinMaxAABB;

// What a render loop calls for a shadow-casting light it draws: start its
// map for the receivers' bounds (null: the light renders unshadowed), then
// draw it and make it the receivers' shadow map (keywords, cascades and
// "_LightShadowData" included). The loop returns the texture to the pool and
// releases the header when the light is done.
ShadowMapJobHeader* StartShadowMap(const CullResults& results, const ActiveLight& light, const MinMaxAABB& receivers);
RenderTexture* RenderShadowMapForReceivers(const Camera& camera, ShadowMapJobHeader& header,
                                           ShaderPassContext& context);

// Fills the forward loop's lighting source with this subsystem's functions.
void InstallForwardLightingSource();
// The shadow and light-list code's registration: the lighting source.
void RegisterShadows();
