#pragma once
// Shadow caster culling: the per-camera shadow data (shadow range, stable-fit
// culling sphere), each shadow-casting light's culling volume (the frustum
// planes facing the light and planes through the frustum's silhouette edges)
// and the jobs that cull the renderer lists for each light.
#include "Runtime/GI/ActiveLights.h"
#include "Runtime/camera/RendererCulling.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Plane.h"
#include "core/math/Vector3.h"
#include "core/threads/JobQueue.h"

#include <cstdint>
#include <vector>

class Camera;
class Light;
class Shader;

struct CameraShadowData
{
    const Camera* camera = nullptr;
    Matrix4x4f clipToWorld = Matrix4x4f(Matrix4x4f::IdentityTag{});
    Matrix4x4f cullingViewProjection = Matrix4x4f(Matrix4x4f::IdentityTag{});
    Matrix4x4f cameraViewProjection = Matrix4x4f(Matrix4x4f::IdentityTag{});
    Vector3f position = Vector3f(0, 0, 0);
    Vector3f viewDirection = Vector3f(0, 0, 1);
    float viewportWidth = 0.0f;
    float viewportHeight = 0.0f;
    float layerCullDistances[32] = {};
    bool layerCullSpherical = false;
    float viewAxisOffset = 0.0f;
    float farOffset = 0.0f;
    Plane receiverPlanes[6] = {};
    Plane frustumPlanes[6] = {};
    Vector3f cullingSphereCenter = Vector3f(0, 0, 0);
    float cullingSphereRadius = 1e15f;
    float cullingSphereRadiusSqr = 1e30f;
    bool hasCullingSphere = false;
    float shadowDistance = 0.0f;
    float nearPlane = 0.3f;
    float farPlane = 1000.0f;
    float farFraction = 1.0f;
    bool orthographic = false;
    const CullingInputs* sceneParameters = nullptr;
    Shader* replacementShader = nullptr;
    int replacementTag = -1;
};

// One shadow-casting visible light's casters: five lists of surviving nodes.
struct ShadowCullingInputs
{
    int lightIndex = -1;
    VisibleIndexList visible[kCullRendererListCount];
    std::vector<int32_t> storage[kCullRendererListCount];
    JobSyncPoint fence;
    CullingInputs inputs;
    int occlusionQueryCount = 0;

    // Filled while the caster jobs run.
    const CameraShadowData* cameraData = nullptr;
    const Light* light = nullptr;
    int renderPath = 1;
    CustomCullingCallback* sceneCustomCull = nullptr;
    void* sceneCustomCullUserData = nullptr;
    bool additional = false;
    Plane spotPlanes[6] = {};
};

struct ShadowCasterPlanes
{
    Plane planes[10];
    int count = 0;
};

// Quality "shadowProjection" 0 gives no sphere and leaves the outputs.
bool GetShadowCullingSphere(const Camera& camera, Vector3f& center, float& distance);
void GetShadowFadeCenterAndRange(const Camera& camera, Vector4f& centerAndType, float& distance, float& radius);
float GetStableFitFactor(const Camera& camera);
// "_LightShadowData" of a light of the given strength.
Vector4f ComputeLightShadowData(const Camera& camera, float strength, float distance, float radius);

void SetupCameraShadowData(const Camera& camera, const Vector3f& position, Shader* replacement, int replacementTag,
                           const CullingInputs* sceneParameters, CameraShadowData& out);
bool IsInShadowRange(const CameraShadowData& data, const AABB& bounds);

void CalculateShadowCasterPlanes(bool orthographic, const Plane frustumPlanes[6], const Matrix4x4f& clipToWorld,
                                 const Vector3f& cameraPosition, int lightType, const Matrix4x4f& lightToWorld,
                                 ShadowCasterPlanes& out, float nearFactor, float farFactor);

// The light records of [first, end) of `records` cull their casters; main
// (first = 0) records use the caster planes only, additional ones add the
// spot and point volume tests. Each record's fence names its jobs.
void CullShadowCasters(const CameraShadowData& data, const ActiveLights& lights, int renderPath,
                       uint32_t cameraCullingMask, ShadowCullingInputs* const* records, int count,
                       const JobSyncPoint& dependency);
void CullAdditionalShadowCasters(const CameraShadowData& data, const ActiveLights& lights, int renderPath,
                                 uint32_t cameraCullingMask, ShadowCullingInputs* const* records, int first, int end,
                                 const JobSyncPoint& dependency);
