#pragma once
// Shadow maps: for each shadow-casting light a render loop draws, a job
// header gathers the casters, fixes the cascade splits and the map's size
// and format, and a worker job computes the matrices and cascades; the main
// thread then draws the casters into a temporary render texture and, for a
// directional light seen through the screen, collects the shadow term into a
// screen-sized texture.
#include "Runtime/camera/shadows/CameraShadowCache.h"
#include "Runtime/camera/shadows/ShadowCulling.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Quaternion.h"
#include "core/memory/ThreadSharedObject.h"
#include "core/threads/JobQueue.h"

#include <cstdint>
#include <utility>
#include <vector>

class BaseRenderer;
class Camera;
class Light;
class Material;
class RenderTexture;
class Shader;
struct ShaderPassContext;
struct ShaderKeywordSet;

enum ShadowKeyword : int
{
    kShadowsOffKeyword = 5,
    kShadowsDepthKeyword = 6,
    kShadowsScreenKeyword = 7,
    kShadowsCubeKeyword = 8,
    kShadowsSoftKeyword = 9,
    kShadowsSplitSpheresKeyword = 10,
    kShadowsNativeKeyword = 11,
    kShadowsSingleCascadeKeyword = 12,
};

// What the shadow code asks of the device; read from the device's
// capabilities, or from an override (tests, other back ends).
struct ShadowDeviceCaps
{
    bool renderTextures = true;
    bool cubeRenderTextures = true;
    bool depthRenderTextures = true;
    int shadowCapability = 1;
    bool nativeShadowMaps = true;
    bool shadowCascades = true;
    bool pointShadowFormatFlag = false;
    bool disableSoftShadows = false;
    bool forceFilteredShadowMaps = false;
    bool forbidShadowFiltering = false;
    bool doubleSpotBias = false;
    float videoMemoryMB = 512.0f;
    int maxRenderTextureSize = 4096;
    int maxCubeMapSize = 2048;
    int shaderLevel = 30;
    // Directional shadows collected into a screen-sized texture.
    bool screenSpaceShadows = true;
    bool supportedFormats[22] = {};
    // Bytes the textures and render textures of the device take now.
    uint64_t usedTextureMemory = 0;
};
ShadowDeviceCaps GetShadowDeviceCaps();
// Null returns to the device's own values.
void SetShadowDeviceCapsOverride(const ShadowDeviceCaps* caps);

struct ShadowCaster
{
    BaseRenderer* renderer;
    int listIndex;
    int nodeIndex;
    int materialCount;
    int firstMaterial;
};

struct ShadowCasterPass
{
    int subsetIndex;
    int subShaderIndex;
    Shader* shader;
    Material* material;
};

struct ShadowCasterDrawItem
{
    int casterIndex;
    const AABB* bounds;
    float lodFade;
    uint32_t cascadeMask;
    int firstPass;
    int endPass;
};

struct CascadeRecord
{
    bool enabled = false;
    Matrix4x4f lightToWorld = Matrix4x4f(Matrix4x4f::IdentityTag{});
    Matrix4x4f view = Matrix4x4f(Matrix4x4f::IdentityTag{});
    Matrix4x4f projection = Matrix4x4f(Matrix4x4f::IdentityTag{});
    Matrix4x4f worldToShadow = Matrix4x4f(Matrix4x4f::IdentityTag{});
    Vector3f sphereCenter = Vector3f(0, 0, 0);
    float sphereRadius = -1e9f;
    float texelSizeX = 0.0f;
    float texelSizeY = 0.0f;
    float splitNear = 0.0f;
    float splitFar = 0.0f;
    float lightNear = 0.0f;
    float lightFar = 0.0f;
};

class ShadowMapJobHeader : public ThreadSharedObject
{
public:
    ShadowMapJobHeader();
    ~ShadowMapJobHeader() override;

    const ActiveLight* activeLight = nullptr;
    ShadowCullingInputs* casterRecord = nullptr;
    CameraShadowData cameraData;
    // The bounds the loop gave, kept here for the job.
    MinMaxAABB casterBoundsStorage;
    const MinMaxAABB* casterBounds = nullptr;
    int width = 0;
    int height = 0;
    bool cube = false;
    int resolutionShift = 0;
    int format = 3;
    MinMaxAABB casterBox;
    std::vector<ShadowCasterDrawItem> drawItems;
    std::vector<ShadowCasterPass> passes;
    int lightType = 0;
    float lightRange = 0.0f;
    int shadowType = 0;
    float bias = 0.0f;
    float normalBias = 0.0f;
    Vector3f lightPosition = Vector3f(0, 0, 0);
    Quaternionf lightRotation = Quaternionf(0, 0, 0, 1);
    Vector3f lightDirection = Vector3f(0, 0, 1);
    std::vector<ShadowCaster> casters;
    // One (material, shader) pair per caster material slot, resolved on the
    // main thread: the job must not look objects up.
    struct MaterialShader
    {
        Material* material;
        Shader* shader;
    };
    std::vector<MaterialShader> materials;
    Matrix4x4f worldToShadow[4];
    RenderTexture* shadowMap = nullptr;
    JobSyncPoint fence;
    CascadeRecord cascades[4];
    Vector4f splitSpheres[4];
    float splitDistances[5] = {};
    float splitFractions[5] = {};
    int gridColumns = 1;
    int gridRows = 1;
    int cellWidth = 0;
    int cellHeight = 0;
    int cascadesUsed = 0;
    int cascadeCount = 1;
    Matrix4x4f faceViews[6];
    Matrix4x4f faceProjections[6];
    Vector3f faceDirections[6];
    Matrix4x4f spotView = Matrix4x4f(Matrix4x4f::IdentityTag{});
    Matrix4x4f spotProjection = Matrix4x4f(Matrix4x4f::IdentityTag{});
    // Read by the job; copies taken on the main thread before it starts.
    int qualityShadowProjection = 1;
    float qualityNearPlaneOffset = 2.0f;
    float stableFitFactor = 0.4f;
    Matrix4x4f cameraProjection = Matrix4x4f(Matrix4x4f::IdentityTag{});
    Matrix4x4f cameraToWorld = Matrix4x4f(Matrix4x4f::IdentityTag{});
    float spotCotangent = 1.0f;
    Matrix4x4f lightWorldToLocal = Matrix4x4f(Matrix4x4f::IdentityTag{});
    std::vector<float> casterLodFades; // one per caster
};

// What a render loop hands in for one light.
struct ShadowMapRequest
{
    const CameraShadowData* cameraData = nullptr;
    const ActiveLight* light = nullptr;
    ShadowCullingInputs* casters = nullptr;
    const MinMaxAABB* casterBounds = nullptr;
    // Per LOD registry, the camera's fades by group; null gives fade 0.
    const float* const* lodFades = nullptr;
    int lodRegistryCount = 0;
};

// Null when there is nothing to draw or no map fits; else a header whose
// projection job runs on its fence. Release it with ReleaseShadowMapHeader.
ShadowMapJobHeader* PrepareShadowMap(const ShadowMapRequest& request);
void ReleaseShadowMapHeader(ShadowMapJobHeader* header);
// The job body (also callable directly).
void ComputeShadowMapProjection(ShadowMapJobHeader& header);
void ComputeCasterCascadeMasks(ShadowMapJobHeader& header);

bool AreShadowsEnabled(bool requireDistance);
bool AreSoftShadowsEnabled();
void SetShadowKeywords(ShaderKeywordSet& keywords, int lightType, int shadowType, bool screenSpace, bool softAllowed);
void ClearShadowKeywords(ShaderKeywordSet& keywords);

// Draws the casters into a temporary render texture (waits for the job).
// The caller returns the texture to the temporary pool.
RenderTexture* RenderShadowMap(ShadowMapJobHeader& header, ShaderPassContext& context);
// The screen-space shadow term of a directional light; the shadow map goes
// back to the pool. Null when the collection shader is missing.
RenderTexture* CollectScreenSpaceShadows(const Camera& camera, const Light& light, RenderTexture* shadowMap,
                                         int shadowType, ShaderPassContext& context);

// --- What render loops call per shadowed light ------------------------------

// Whether the device collects a directional light's shadows through the
// screen (the receivers then sample a screen-sized texture).
bool ScreenSpaceShadowsSupported();
// Soft shadows for receivers: the device allows them, the quality level
// has all shadows and a shadow distance.
bool SoftShadowsAllowedForReceivers();

// Draws the job's map and, when asked and the light is directional, collects
// it into a screen-space texture for the current camera (the map then goes
// back to the pool). False when nothing was drawn: the light's receivers
// draw unshadowed. Leaves the target and matrices changed: set the camera up
// again before drawing receivers.
bool RenderLightShadows(const Camera& camera, ShadowMapJobHeader& job, bool collectScreenSpace,
                        ShaderPassContext& context, LightShadows& out);
void SetCascadeShaderParameters(const ShadowMapJobHeader& header, ShaderKeywordSet& keywords);
void SetCascadeShaderParameters(const LightShadows& shadows, ShaderKeywordSet& keywords);
// Binds a light's shadows for the receivers drawn next: shadow matrices,
// cascade values, "_ShadowMapTexture", the fade values, the texel offsets
// and the shadow keywords. ClearShadowKeywords undoes the keywords.
void SetLightShadowsForDrawing(const Camera& camera, const Light& light, const LightShadows& shadows,
                               ShaderPassContext& context);
// The texture back to the pool (a cached light's texture stays with the cache).
void ReleaseLightShadows(LightShadows& shadows);

// Property names, interned on first use.
int GetShadowMapTexturePropertyName();
int GetShadowProjectionParamsPropertyName();
