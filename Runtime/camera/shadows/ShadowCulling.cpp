/*
 * Finds the renderers that can throw a shadow into the camera's view, one record per light.
 * SetupCameraShadowData first condenses the camera into planes, a culling sphere and layer
 * distances. For each light SetupRecord then extends the view volume towards the light and
 * ScheduleRecord starts one job per non-empty renderer list, in ranges. The workers cull against
 * those planes with FilterCasters as their callback, and a join closes the gaps between the
 * ranges' results. Records point at the camera data, the light and themselves, so none of these
 * may move or go away before the record's fence has been waited on.
 */
#include "Runtime/camera/shadows/ShadowCulling.h"

#include "Runtime/GI/Light.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/QualitySettings.h"
#include "core/log/Assert.h"
#include "core/math/FrustumShapes.h"
#include "core/threads/JobRanges.h"
#include "Runtime/meshes/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
const int kMinCastersPerRange = 4096;

const QualitySetting* CurrentQuality()
{
    QualitySettings* q = GetQualitySettingsPointer();
    return q ? &q->GetCurrent() : nullptr;
}

// No quality settings means a distance of zero.
float QualityShadowDistance()
{
    const QualitySetting* q = CurrentQuality();
    return q ? q->shadowDistance : 0.0f;
}

// Zero selects the plain frustum and other values the culling sphere. Without settings the sphere
// is used.
int QualityShadowProjection()
{
    const QualitySetting* q = CurrentQuality();
    return q ? q->shadowProjection : 1;
}

// The camera looks down its negative z axis, hence the sign. Dividing by the length removes scale
// from the matrix, and an axis too short to normalise gives a zero vector.
Vector3f CameraViewDirection(const Camera& camera)
{
    const Vector3f z = camera.GetCameraToWorldMatrix().GetAxisZ();
    const float len = Magnitude(z);
    return len > 0.00001f ? z * (-1.0f / len) : Vector3f(0, 0, 0);
}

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

// Signed distance of the box's farthest point on the inner side.
inline float BoxPlaneReach(const Plane& p, const AABB& b)
{
    // Adds the extents projected on the normal to the centre's distance. With normal (1, 0, 0),
    // plane distance 0, centre x = -3 and extent 4 the reach is 1, so part of the box is still
    // inside.
    return p.GetDistanceToPoint(b.m_Center) + std::fabs(p.normal.x) * b.m_Extent.x +
           std::fabs(p.normal.y) * b.m_Extent.y + std::fabs(p.normal.z) * b.m_Extent.z;
}

// Rejects a box that lies wholly behind a single plane. Near the volume's corners an outside box
// can pass, which means a surplus caster and not a missing shadow. With no planes everything
// passes.
bool BoxInsidePlanes(const AABB& b, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
        if (BoxPlaneReach(planes[i], b) < 0.0f)
            return false;
    return true;
}

bool TransformedBoxInsidePlanes(const AABB& local, const Matrix4x4f& world, const Plane* planes, int count)
{
    // The placed box's world-space centre and extents along the axes.
    const Vector3f c = world.MultiplyPoint3(local.m_Center);
    // The absolute matrix entries give the axis-aligned box around the rotated one. A cube with
    // extents of 1 turned by 45 degrees about one axis gets about 1.414 along the other two, so
    // the test errs towards keeping.
    Vector3f e(0, 0, 0);
    for (int r = 0; r < 3; ++r)
        e[r] = std::fabs(world.Get(r, 0)) * local.m_Extent.x + std::fabs(world.Get(r, 1)) * local.m_Extent.y +
               std::fabs(world.Get(r, 2)) * local.m_Extent.z;
    return BoxInsidePlanes(AABB(c, e), planes, count);
}

// Clip-space directions of the faces, in the same order as the frustum planes: left, right,
// bottom, top, near, far. Adding two of them gives the fixed coordinates of the edge those faces
// share, so the two orders must stay in step.
const Vector3f kClipNormals[6] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0),  Vector3f(0, -1, 0),
                                  Vector3f(0, 1, 0),  Vector3f(0, 0, -1), Vector3f(0, 0, 1)};
// Neighbours in this ring share an edge, which plain index order would not give, since left and
// right do not meet.
const int kRing[4] = {0, 2, 1, 3}; // left, bottom, right, top

Vector3f ClipToWorldPoint(const Matrix4x4f& clipToWorld, const Vector3f& clip)
{
    Vector3f out;
    if (!clipToWorld.PerspectiveMultiplyPoint3(clip, out))
        return Vector3f(0, 0, 0);
    return out;
}

// Stops at ten planes and drops the rest. Each plane only narrows the volume, so a dropped one
// lets more casters through but excludes none.
struct PlaneBuilder
{
    ShadowCasterPlanes& out;
    bool done = false;
    void Add(const Plane& p)
    {
        if (done)
            return;
        out.planes[out.count++] = p;
        if (out.count == 10)
            done = true;
    }
};

// Caster filter and the per-type volume tests; then the scene's own callback.
int FilterCasters(const SceneNode* nodes, const AABB* bounds, int32_t* indices, int count, void* userData)
{
    // The user data is the record itself, as set in SetupRecord. Several ranges run this at once
    // on the same record, so treat it as read-only here.
    const ShadowCullingInputs& rec = *static_cast<const ShadowCullingInputs*>(userData);
    const CameraShadowData& cam = *rec.cameraData;
    const Light& light = *rec.light;
    // Applies to a mixed, actually lightmapped light other than an area light, in the forward
    // path. Renderers with a lightmap are then left out as casters.
    const bool dropLightmapped = light.GetType() != kLightArea && light.GetActuallyLightmapped() &&
                                 light.GetStoredLightmapping() == kLightmappingMixed &&
                                 rec.renderPath == kRenderPathForward;
    const Plane farPlane = cam.frustumPlanes[5];
    // Survivors are packed into the front of the same array. The write position n does not pass
    // the read position k, so no unread index is overwritten.
    int n = 0;
    for (int k = 0; k < count; ++k)
    {
        const int32_t i = indices[k];
        const SceneNode& node = nodes[i];
        const BaseRenderer& renderer = *node.renderer;
        if (renderer.GetCastShadowsMode() == 0)
            continue;
        if (dropLightmapped && renderer.m_LightmapIndex != 0xFFFF)
            continue;
        const AABB& b = bounds[i];
        // A distance of zero means the layer has no limit of its own. The mask keeps the index
        // within the 32 entries.
        const float a = cam.layerCullDistances[uint32_t(node.layer) & 31];
        if (a != 0.0f)
        {
            if (cam.layerCullSpherical)
            {
                // The spherical form measures to the centre of the bounds and ignores their size,
                // unlike the planar form below.
                if (SqrMagnitude(cam.position - b.m_Center) > a * a)
                    continue;
            }
            else if (BoxPlaneReach(Plane(farPlane.normal, a + cam.viewAxisOffset), b) < 0.0f)
                continue;
        }
        // Additional records are also tested against the light's own volume. A spot light needs
        // both the world bounds and the placed local box to reach inside its planes. Directional
        // lights have no such test.
        if (rec.additional)
        {
            if (light.GetType() == kLightSpot)
            {
                if (!BoxInsidePlanes(b, rec.spotPlanes, 6) ||
                    !TransformedBoxInsidePlanes(renderer.GetLocalAABBCached(), renderer.GetWorldMatrix(), rec.spotPlanes,
                                                6))
                    continue;
            }
            else if (light.GetType() == kLightPoint)
            {
                const float r = light.GetRange();
                // A box that just touches the sphere is dropped, and a range of zero drops them
                // all.
                if (SqrDistancePointBox(light.GetWorldPosition(), b) >= r * r)
                    continue;
            }
        }
        indices[n++] = i;
    }
    // The scene's callback runs last and sees just the survivors. It is called from here because
    // FilterCasters occupies the customCull slot of the inputs.
    if (rec.sceneCustomCull && n > 0)
        n = rec.sceneCustomCull(nodes, bounds, indices, n, rec.sceneCustomCullUserData);
    return n;
}

// One per non-empty renderer list, allocated in ScheduleRecord and deleted by JoinCasterRanges.
// The record it points to belongs to the caller.
struct CasterJob
{
    ShadowCullingInputs* record;
    const SceneNode* nodes;
    const AABB* bounds;
    VisibleIndexList* output;
    uint32_t rangeCount;
    JobRange ranges[16];
    int32_t rangeOutput[16];
};

void CullCasterRange(void* userData, unsigned rangeIndex)
{
    CasterJob& job = *static_cast<CasterJob*>(userData);
    const JobRange& r = job.ranges[rangeIndex];
    // The ranges share one index buffer, sized for the whole list. The join expects a range's
    // survivors to begin at that range's start, so the regions do not overlap.
    job.rangeOutput[rangeIndex] = CullRendererNodes(job.record->inputs, job.nodes, job.bounds, int(r.start),
                                                    int(r.count), job.output->indices);
}

// Closes the gaps between the ranges. With ranges starting at 0 and 4096 and 100 and 50 survivors,
// the 50 indices move from 4096 to 100 and the total is 150. The first range is in place already.
void JoinCasterRanges(void* userData)
{
    CasterJob* job = static_cast<CasterJob*>(userData);
    int32_t* out = job->output->indices;
    int32_t total = job->rangeCount > 0 ? job->rangeOutput[0] : 0;
    for (uint32_t i = 1; i < job->rangeCount; ++i)
    {
        const int32_t n = job->rangeOutput[i];
        // Source and destination can overlap, so this has to be memmove. The move is skipped when
        // the ranges before were completely full.
        if (n > 0 && int32_t(job->ranges[i].start) != total)
            std::memmove(out + total, out + job->ranges[i].start, size_t(n) * sizeof(int32_t));
        total += n;
    }
    job->output->size = total;
    // Ends the read that ScheduleRecord began for this list, after the last access to its nodes.
    if (job->record->inputs.guardedScene)
        job->record->inputs.guardedScene->EndJobRead();
    delete job;
}

// The caller must have set rec.lightIndex to an entry of the active lights, and that entry's light
// must not be null. The other fields used by the jobs are filled in here.
void SetupRecord(const CameraShadowData& data, const ActiveLights& lights, int renderPath, uint32_t cameraMask,
                 ShadowCullingInputs& rec, bool additional)
{
    VELTO_ASSERT(data.sceneParameters != nullptr);
    const ActiveLight& active = lights.lights[size_t(rec.lightIndex)];
    const Light& light = *active.light;
    rec.cameraData = &data;
    rec.light = &light;
    rec.renderPath = renderPath;
    rec.additional = additional;
    // A copy, so the planes, mask and callback set below for this light do not reach the shared
    // scene parameters or another light's record.
    rec.inputs = *data.sceneParameters;
    rec.sceneCustomCull = data.sceneParameters->customCull;
    rec.sceneCustomCullUserData = data.sceneParameters->customCullUserData;

    Matrix4x4f lightToWorld;
    Matrix4x4f::InvertAffine(light.GetWorldToLocalMatrix(), lightToWorld);
    ShadowCasterPlanes planes;
    // The far factor pulls the far ends of the frustum edges back to the shadow distance, to match
    // the far plane in data.frustumPlanes.
    CalculateShadowCasterPlanes(data.orthographic, data.frustumPlanes, data.clipToWorld, data.position,
                                light.GetType(), lightToWorld, planes, 1.0f, data.farFraction);
    SetCullingPlanes(rec.inputs, planes.planes, planes.count);
    rec.inputs.cullingMask = light.GetCullingMask() & cameraMask;
    // Turned off here because FilterCasters applies the camera's layer distances itself.
    rec.inputs.layerCullMode = kLayerCullNone;
    rec.inputs.cameraPosition = data.position;
    rec.inputs.customCull = &FilterCasters;
    // The inputs now hold the address of their own record. Copying or moving the record while jobs
    // run would leave the callback with the old address.
    rec.inputs.customCullUserData = &rec;
    if (additional && light.GetType() == kLightSpot)
    {
        Matrix4x4f projection;
        projection.MakePerspectiveCotangent(light.GetCotanHalfSpotAngle(), 0.0001f, light.GetRange());
        Matrix4x4f flip;
        flip.MakeScale(Vector3f(1, 1, -1));
        ExtractFrustumPlanes(projection * flip * light.GetWorldToLocalMatrix(), rec.spotPlanes);
    }
    for (int k = 0; k < kCullRendererListCount; ++k)
    {
        const int n = rec.inputs.rendererLists.lists[k].count;
        // Sized for the case that the whole list survives. The index pointer below refers to this
        // storage, so do not resize it until the results have been read.
        rec.storage[k].resize(size_t(std::max(n, 0)));
        rec.visible[k].indices = rec.storage[k].data();
        rec.visible[k].capacity = n;
        rec.visible[k].size = 0;
    }
}

// When the lists are all empty the fence is left alone and the visible sizes stay at the zero from
// SetupRecord. The count of non-empty lists announced to the group must equal the number of jobs
// added below, so both loops use the same condition.
void ScheduleRecord(ShadowCullingInputs& rec, const JobSyncPoint& dependency)
{
    int nonEmpty = 0;
    for (int k = 0; k < kCullRendererListCount; ++k)
        if (rec.inputs.rendererLists.lists[k].count > 0)
            ++nonEmpty;
    if (nonEmpty == 0)
        return;
    BeginJobGroupList(rec.fence, uint32_t(nonEmpty));
    for (int k = 0; k < kCullRendererListCount; ++k)
    {
        const CullingRendererList& list = rec.inputs.rendererLists.lists[k];
        if (list.count <= 0)
            continue;
        CasterJob* job = new CasterJob();
        job->record = &rec;
        job->nodes = list.nodes;
        job->bounds = list.bounds;
        job->output = &rec.visible[k];
        const uint32_t ranges = ComputeJobRangeCount(uint64_t(list.count), kMinCastersPerRange);
        job->rangeCount = FillJobRanges(job->ranges, uint64_t(list.count), ranges == 0 ? 1u : ranges);
        // Opened before the job is added, as the join may run and end the read soon afterwards.
        if (rec.inputs.guardedScene)
            rec.inputs.guardedScene->BeginJobRead();
        AddJobForRangeToList(rec.fence, &CullCasterRange, job, job->rangeCount, dependency, &JoinCasterRanges);
    }
    EndJobGroupList(rec.fence);
}
} // namespace

// The share of the shadow distance by which the sphere's centre moves ahead of the camera. A field
// of view of 60 degrees gives 0.4 * (1 - 60 / 180), about 0.267; wider views bring the centre
// closer, down to 0 at 180.
float GetStableFitFactor(const Camera& camera)
{
    if (camera.GetOrthographic())
        return 0.4f;
    const float c = 1.0f - camera.GetFieldOfView() / 180.0f;
    if (c < 0.0f)
        return 0.0f;
    if (c > 1.0f)
        return 0.4f;
    return 0.4f * c;
}

// The distance goes in as the shadow distance and comes out as the sphere's radius. For 100 and 60
// degrees the centre lies about 26.7 ahead and the radius is about 73.3, so the sphere still ends
// 100 ahead. On false neither argument is changed.
bool GetShadowCullingSphere(const Camera& camera, Vector3f& center, float& distance)
{
    if (QualityShadowProjection() == 0)
        return false;
    const float k = GetStableFitFactor(camera);
    // Uses the incoming distance, so it must come before the next line overwrites it.
    center = camera.GetPosition() + CameraViewDirection(camera) * (k * distance);
    distance = (1.0f - k) * distance;
    return true;
}

void GetShadowFadeCenterAndRange(const Camera& camera, Vector4f& centerAndType, float& distance, float& radius)
{
    const float s = std::min(QualityShadowDistance(), camera.GetFar());
    // Only radius is passed on to be shrunk; distance keeps the full value. The w component
    // written below is 1 for a sphere and 0 for a fade around the camera position.
    distance = radius = s;
    Vector3f center = camera.GetPosition();
    if (GetShadowCullingSphere(camera, center, radius))
        centerAndType = Vector4f(center, 1.0f);
    else
        centerAndType = Vector4f(camera.GetPosition(), 0.0f);
}

Vector4f ComputeLightShadowData(const Camera& camera, float strength, float distance, float radius)
{
    if (radius > 0.0f)
    {
        // The fade covers a fifth of the shadow distance before the radius. With both at 100 it
        // starts at 80, the scale is 0.05 and the offset -4, so d * z + w runs from 0 at 80 to 1
        // at 100.
        const float fadeStart = radius - 0.2f * distance;
        const float z = 1.0f / (radius - fadeStart);
        return Vector4f(1.0f - strength, camera.GetFar() / distance, z, -fadeStart * z);
    }
    // A scale of 0 and an offset of 1 hold the fade term at 1 at any finite distance, and no
    // division by a zero distance takes place.
    return Vector4f(1.0f - strength, std::numeric_limits<float>::infinity(), 0.0f, 1.0f);
}

// Keeps pointers to the camera, the replacement shader and the scene parameters, so those must
// outlive d. The position is passed separately and is used for the planes and the sphere in place
// of the camera's own.
void SetupCameraShadowData(const Camera& camera, const Vector3f& position, Shader* replacement, int replacementTag,
                           const CullingInputs* sceneParameters, CameraShadowData& d)
{
    d = CameraShadowData();
    d.camera = &camera;
    d.position = position;
    const Rectf viewport = camera.GetScreenViewportRect();
    d.viewportWidth = viewport.width;
    d.viewportHeight = viewport.height;
    d.nearPlane = camera.GetProjectionNear();
    d.farPlane = camera.GetProjectionFar();
    d.shadowDistance = std::min(QualityShadowDistance(), camera.GetFar());
    d.farFraction = d.farPlane > 0.0f ? d.shadowDistance / d.farPlane : 1.0f;
    d.orthographic = camera.GetOrthographic();
    d.viewDirection = CameraViewDirection(camera);
    d.cameraViewProjection = camera.GetWorldToClipMatrix();

    // A projection that is not a plain frustum through the camera (oblique
    // or off-centre) is replaced by the standard one for culling.
    Matrix4x4f inverse;
    InvertMatrixGaussJordan(d.cameraViewProjection, inverse);
    Vector3f corners[8];
    GetFrustumCornersFromMatrix(inverse, corners);
    bool plain = d.nearPlane > 0.0f;
    for (int i = 0; i < 4 && plain; ++i)
    {
        const Vector3f& n = corners[i];
        const Vector3f& f = corners[i + 4];
        // In a plain frustum, scaling a near corner from the camera by far / near lands on the
        // matching far corner. The comparison is between squares, so 0.01 allows a miss of a tenth
        // of the edge's length.
        const Vector3f p = position + (n - position) * (d.farPlane / d.nearPlane);
        if (SqrMagnitude(p - f) > 0.01f * SqrMagnitude(f - n))
            plain = false;
    }
    if (plain)
        d.cullingViewProjection = d.cameraViewProjection;
    else
    {
        Matrix4x4f projection;
        if (d.orthographic)
        {
            const float h = camera.GetOrthographicSize(), w = h * camera.GetAspect();
            projection.MakeOrthographic(-w, w, -h, h, camera.GetNear(), camera.GetFar());
        }
        else
            projection.MakePerspective(camera.GetFieldOfView(), camera.GetAspect(), camera.GetNear(), camera.GetFar());
        d.cullingViewProjection = projection * camera.GetWorldToCameraMatrix();
    }
    // Inverted from the culling matrix, not the camera's, so the edge points agree with the planes
    // extracted below.
    InvertMatrixGaussJordan(d.cullingViewProjection, d.clipToWorld);

    ExtractFrustumPlanes(d.cullingViewProjection, d.frustumPlanes);
    d.viewAxisOffset = Dot(d.viewDirection, position);
    d.farOffset = d.viewAxisOffset + camera.GetFar();
    // Near and far are rebuilt from the view direction and must follow the extraction, which fills
    // all six. The far plane sits at the shadow distance: for a camera at the origin looking along
    // +z with distance 50, a point at z = 40 is 10 inside.
    d.frustumPlanes[4] = Plane(d.viewDirection, -(d.viewAxisOffset + d.nearPlane));
    d.frustumPlanes[5] = Plane(d.viewDirection * -1.0f, d.viewAxisOffset + d.shadowDistance);
    std::copy(d.frustumPlanes, d.frustumPlanes + 6, d.receiverPlanes);

    if (QualityShadowProjection() != 0)
    {
        const float k = GetStableFitFactor(camera);
        d.hasCullingSphere = true;
        d.cullingSphereCenter = position + d.viewDirection * (k * d.shadowDistance);
        d.cullingSphereRadius = (1.0f - k) * d.shadowDistance;
    }
    else
    {
        d.hasCullingSphere = false;
        // Stands for no limit; its square, 1e30, still fits in a float.
        d.cullingSphereRadius = 1e15f;
    }
    d.cullingSphereRadiusSqr = d.cullingSphereRadius * d.cullingSphereRadius;

    const float* distances = camera.GetLayerCullDistances();
    std::copy(distances, distances + 32, d.layerCullDistances);
    d.layerCullSpherical = camera.GetLayerCullSpherical();
    d.replacementShader = replacement;
    d.replacementTag = replacementTag;
    d.sceneParameters = sceneParameters;
}

// With a sphere, a centre inside it accepts at once and otherwise the nearest point of the box
// decides. Without one, just the far plane at the shadow distance is tested.
bool IsInShadowRange(const CameraShadowData& data, const AABB& bounds)
{
    if (!data.hasCullingSphere)
        return BoxPlaneReach(data.frustumPlanes[5], bounds) >= 0.0f;
    if (SqrMagnitude(data.cullingSphereCenter - bounds.m_Center) < data.cullingSphereRadiusSqr)
        return true;
    return SqrDistancePointBox(data.cullingSphereCenter, bounds) < data.cullingSphereRadiusSqr;
}

// Builds the volume in which a caster can shadow something visible. Frustum faces beyond which a
// caster could not throw its shadow back into view are kept, and the others are left out so that
// the volume opens towards the light. Along the edges between kept and left-out faces, edgePlane
// adds planes through the edge and the light.
void CalculateShadowCasterPlanes(bool orthographic, const Plane frustumPlanes[6], const Matrix4x4f& clipToWorld,
                                 const Vector3f& cameraPosition, int lightType, const Matrix4x4f& lightToWorld,
                                 ShadowCasterPlanes& out, float nearFactor, float farFactor)
{
    out.count = 0;
    PlaneBuilder builder{out};
    const bool directional = lightType == kLightDirectional;
    // Holds the direction of the rays for a directional light but the light's position for the
    // other types; the branches below treat it accordingly.
    const Vector3f L = directional ? Normalize(lightToWorld.GetAxisZ()) : lightToWorld.GetPosition();

    bool facing[6], usable[6];
    for (int i = 0; i < 6 && !builder.done; ++i)
    {
        Plane p = frustumPlanes[i];
        if (directional)
        {
            // The normals point inwards. For light going straight down, the bottom plane's (0, 1,
            // 0) gives -1 and is kept, while the top's (0, -1, 0) gives 1 and is left out, so
            // casters above the view remain.
            const float dl = Dot(p.normal, L);
            facing[i] = dl < 0.0f;
            usable[i] = true;
            if (facing[i])
                builder.Add(p);
        }
        else
        {
            const float o = Dot(p.normal, L) + p.distance;
            facing[i] = o > -0.01f;
            // With the light almost in the face's plane, a plane through an edge and the light
            // would nearly repeat that face, so its edges are not used.
            usable[i] = !(o > -0.01f && o < 0.01f);
            if (facing[i])
            {
                // Shifts the plane outwards until it passes through the light: for o = -0.005 the
                // distance grows by 0.005.
                if (o < 0.0f)
                    p.distance -= o;
                builder.Add(p);
            }
        }
    }
    if (builder.done)
        return;

    // Takes two faces that share an edge; cap names the axis the edge runs along. Just one of the
    // two being kept marks an edge of the outline as seen from the light.
    auto edgePlane = [&](int a, int b, int cap) {
        if (builder.done || facing[a] == facing[b] || !usable[a] || !usable[b])
            return;
        const Vector3f base = kClipNormals[a] + kClipNormals[b];
        // Left plus bottom is (-1, -1, 0), and with the far face as cap the ends are (-1, -1, -1)
        // and (-1, -1, 1).
        const Vector3f clipEnds[2] = {base - kClipNormals[cap], base + kClipNormals[cap]};
        Vector3f ends[2];
        for (int e = 0; e < 2; ++e)
        {
            ends[e] = ClipToWorldPoint(clipToWorld, clipEnds[e]);
            if (!orthographic)
            {
                const float t = clipEnds[e].z < 0.0f ? nearFactor : farFactor;
                // Slides the end along its ray from the camera, which leaves it on the same side
                // faces. A far factor of 0.05 puts a corner at depth 1000 to depth 50.
                ends[e] = cameraPosition + (ends[e] - cameraPosition) * t;
            }
        }
        const Vector3f p0 = ends[0];
        Vector3f edge = ends[1] - ends[0];
        const float len = Magnitude(edge);
        // An edge of no length becomes a zero vector, whose cross product is zero too, so the
        // length test below discards it.
        edge = len < 0.00001f ? Vector3f(0, 0, 0) : edge / len;
        Vector3f n = directional ? Cross(edge, L) : Cross(edge, L - p0);
        const float nl = Magnitude(n);
        // A light on the edge's line gives no plane, as a parallel direction does.
        if (nl < (directional ? 0.001f : 1e-6f))
            return;
        n = n / nl;
        // The two inward normals add up to a direction into the frustum, so this turns the new
        // plane's inner side towards the view whichever way the edge ran.
        if (Dot(n, frustumPlanes[a].normal + frustumPlanes[b].normal) < 0.0f)
            n = n * -1.0f;
        builder.Add(Plane(n, -Dot(n, p0)));
    };

    // First the four edges running from near to far, then the eight around the near and far faces.
    // The order matters once the limit of ten planes is reached, as later edges are the ones
    // dropped.
    for (int k = 0; k < 4; ++k)
        edgePlane(kRing[k], kRing[(k + 1) % 4], 5);
    for (int np : {4, 5})
        for (int k = 0; k < 4; ++k)
            edgePlane(np, kRing[k], kRing[(k + 1) % 4]);
}

// Fills and schedules the records one after another, and their jobs wait for the dependency. In
// the vertex-lit path the records are left untouched, so do not read results from them there.
void CullShadowCasters(const CameraShadowData& data, const ActiveLights& lights, int renderPath,
                       uint32_t cameraCullingMask, ShadowCullingInputs* const* records, int count,
                       const JobSyncPoint& dependency)
{
    if (count <= 0 || renderPath == kRenderPathVertexLit)
        return;
    for (int i = 0; i < count; ++i)
    {
        SetupRecord(data, lights, renderPath, cameraCullingMask, *records[i], false);
        ScheduleRecord(*records[i], dependency);
    }
}

// Works on records first to end - 1. Passing true makes SetupRecord compute the spot planes and
// FilterCasters test against the light's own volume.
void CullAdditionalShadowCasters(const CameraShadowData& data, const ActiveLights& lights, int renderPath,
                                 uint32_t cameraCullingMask, ShadowCullingInputs* const* records, int first, int end,
                                 const JobSyncPoint& dependency)
{
    if (end <= first || renderPath == kRenderPathVertexLit)
        return;
    for (int i = first; i < end; ++i)
    {
        SetupRecord(data, lights, renderPath, cameraCullingMask, *records[i], true);
        ScheduleRecord(*records[i], dependency);
    }
}
