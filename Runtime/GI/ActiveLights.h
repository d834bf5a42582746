#pragma once
// Per-camera light culling: which lights of the light list can affect what a
// camera sees, as the frame's active-light list. Directional lights first
// (the main one leading), then on-screen spot, on-screen point, off-screen
// spot and off-screen point lights. Records live for one camera render.
#include "core/math/AABB.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Plane.h"
#include "core/math/Rect.h"
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"
#include "core/memory/EngineString.h"

#include <cstdint>
#include <map>
#include <vector>

class Light;
class RenderTexture;
struct ShadowCullingInputs;

enum ActiveLightGroup : int
{
    kActiveDirectional = 0,
    kActiveOnscreenSpot = 1,
    kActiveOnscreenPoint = 2,
    kActiveOffscreenSpot = 3,
    kActiveOffscreenPoint = 4,
    kActiveLightGroupCount = 5,
};

// lightmap mode of an active light.
enum ActiveLightmapMode : int
{
    kActiveRealtime = 0,
    kActiveMixed = 1,
    kActiveBaked = 2,
};

struct ActiveLight
{
    Light* light = nullptr;
    // The light's shadow-culling record of the camera's cull, when it casts
    // shadows this frame.
    ShadowCullingInputs* shadowData = nullptr;
    bool hasShadows = false;
    bool visible = false;
    int lightmapMode = kActiveRealtime;
    uint32_t cullingMask = 0;
    bool intersectsNear = false;
    bool intersectsFar = false;
    AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    Rectf screenRect = Rectf(0, 0, 0, 0);
    bool hasCookie = false;
    int renderMode = 0;
    int type = 0;
    int visibleIndex = -1;
    Vector3f position = Vector3f(0, 0, 0);
    float range = 0.0f;
    float importance = 0.0f;
    bool offscreen = false;
    float fade = 1.0f;
};

struct ActiveLights
{
    std::vector<ActiveLight> lights;
    int counts[kActiveLightGroupCount] = {0, 0, 0, 0, 0};
    bool hasMainLight = false;
    bool anyDirectionalCastsShadows = false;

    void Clear();
    // First index of a group.
    int GroupStart(int group) const;
    const ActiveLight* GetMainLight() const { return hasMainLight ? &lights[0] : nullptr; }
};

// What culling needs of the camera.
struct LightCullingCamera
{
    Plane planes[6];
    int planeCount = 6;
    uint32_t cullingMask = 0xFFFFFFFFu;
    Vector3f position = Vector3f(0, 0, 0);
    Vector3f forward = Vector3f(0, 0, 1);
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    Matrix4x4f worldToClip = Matrix4x4f(Matrix4x4f::IdentityTag{});
    float shadowDistance = 0.0f;
    bool hasShadowCullingSphere = false;
    Vector3f shadowSphereCenter = Vector3f(0, 0, 0);
    float shadowSphereRadius = 0.0f;
    // The shadow-region test of the camera's shadow data; null passes.
    bool (*isInShadowRange)(const void* userData, const AABB& bounds) = nullptr;
    const void* shadowRangeUserData = nullptr;
};

int CountActiveLights();
bool IsLightVisibleToCamera(const Light& light, uint32_t cullingMask);
// The first light of the strictly greatest score; -1 when none qualifies.
int FindMainLightIndex(const Light* const* lights, int count);
Light* FindBrightestDirectionalLight(bool onlyRenderable);

// Culls the light list for a camera into out (cleared first): gathers the
// lights, schedules the local lights' culling on the job workers, adds the
// directional lights meanwhile, waits, then adds the local lights.
void CullLights(const LightCullingCamera& camera, ActiveLights& out);

// The culling arrays of spot and point lights, indexed alike.
struct LocalLightCullingArrays
{
    std::vector<Vector4f> spheres; // position, radius
    std::vector<Light*> lights;
    std::vector<int> castsShadows;
};
// What the culling jobs give: the visible lights and the off-screen ones
// (with their fades) in light order, and one rectangle per light.
struct LightCullingResults
{
    std::vector<uint32_t> visible;
    std::vector<uint32_t> offscreen;
    std::vector<float> offscreenFade;
    std::vector<Rectf> rects;
    std::vector<uint8_t> rectNonEmpty;
};
struct JobSyncPoint;
void GatherLightsForCulling(const LightCullingCamera& camera, std::vector<Light*>& directional,
                            LocalLightCullingArrays& local);
void AddDirectionalLights(Light* const* lights, int count, ActiveLights& out);
// The arrays and results must outlive the fence.
void ScheduleLightCulling(JobSyncPoint& fence, const LightCullingCamera& camera, const LocalLightCullingArrays& local,
                          LightCullingResults& results);
void AddLocalLights(const LightCullingCamera& camera, const LocalLightCullingArrays& local, LightCullingResults& results,
                    ActiveLights& out);

// The screen rectangle (0..1) of a local light's volume; false when empty.
bool ComputeLightScreenRect(const LightCullingCamera& camera, const Light& light, Rectf& out);

// 1 / (25 / range² x d² + 1).
inline float LightDistanceAttenuation(float range, float sqrDistance)
{
    return 1.0f / (25.0f / (range * range) * sqrDistance + 1.0f);
}

// A camera's shadow maps per light, by the light's instance ID. The records
// belong to the shadow code; their first member is the temporary render
// texture that holds the map, which Clear hands back to the pool.
struct CameraShadowMapRecord
{
    RenderTexture* shadowMap = nullptr;
    // Frees a record the cache was given to keep, once Clear has handed its
    // map back; null when the record's owner frees it itself.
    void (*freeRecord)(CameraShadowMapRecord* record) = nullptr;
};
class CameraShadowMapCache
{
public:
    static CameraShadowMapCache* Create();
    // Clears the cache, then frees it.
    static void Destroy(CameraShadowMapCache* cache);
    void Clear();
    // The record of the light (a null light looks up ID 0), or null.
    CameraShadowMapRecord* Find(const Light* light) const;
    // False, and nothing stored, when the light has a record already.
    bool Insert(CameraShadowMapRecord* record, const Light* light);
    size_t GetCount() const { return m_Records.size(); }

private:
    std::map<int32_t, CameraShadowMapRecord*, std::less<int32_t>,
             LabelledAllocator<std::pair<const int32_t, CameraShadowMapRecord*>, kMemLabelShadow>>
        m_Records;
};

// One entry of an object's light list: an index into the active lights and
// the light's importance for the object; lists are sorted most important
// first.
struct LightReference
{
    int32_t lightIndex;
    float importance;
};
