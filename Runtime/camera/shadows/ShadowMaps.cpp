/*
 * Plans a light's shadow map and works out the matrices that draw and sample it. PrepareShadowMap
 * waits for the casters' culling, gathers them into a header, picks size and format, and submits a
 * job. That job runs ComputeShadowMapProjection, which fills the draw items and the spot, cube
 * face or cascade matrices. The header is shared with the job, so its results may be read only
 * after its fence, and ReleaseShadowMapHeader waits for that fence before freeing. The remaining
 * functions answer whether shadows are enabled and pass cascades and keywords to shaders.
 */
#include "Runtime/camera/shadows/ShadowMaps.h"

#include "Runtime/GI/Light.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/QualitySettings.h"
#include "core/log/CallbackArray.h"
#include "core/math/FrustumShapes.h"
#include "core/memory/MemoryManager.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/textures/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const float kInf = std::numeric_limits<float>::infinity();
// Borrowed, not copied: the caller's struct must stay alive while it is set. Null means the
// device's own values.
const ShadowDeviceCaps* gCapsOverride = nullptr;


// A box that never took in a point has its minimum at plus infinity or its maximum at minus
// infinity on all three axes.
bool IsEmptyBox(const MinMaxAABB& b)
{
    return (b.m_Min.x == kInf && b.m_Min.y == kInf && b.m_Min.z == kInf) ||
           (b.m_Max.x == -kInf && b.m_Max.y == -kInf && b.m_Max.z == -kInf);
}

// Gives 1 for zero and negative input, 1024 for both 1000 and 1024, and stops at 2^30 so the shift
// cannot overflow.
int NextPowerOfTwo(int x)
{
    int p = 1;
    while (p < x && p < (1 << 30))
        p <<= 1;
    return p;
}

// Colour bytes per texel. Formats without a case count as 4.
int TexelBytes(int format)
{
    switch (format)
    {
    case 2:
        return 8;
    case 12:
    case 15:
        return 2;
    default:
        return 4;
    }
}

// Kilobytes of a map with a 16-bit depth buffer, one mip.
double RenderTextureKB(int width, int height, int format, bool cube)
{
    // A 1024 by 1024 map in format 3 takes 4 + 2 bytes per texel, which is 6144 KB. A cube counts
    // six faces.
    return double(width) * double(height) * double(TexelBytes(format) + 2) * (cube ? 6.0 : 1.0) / 1024.0;
}

// Maps clip coordinates from -1..1 to the 0..1 used for texture lookup and depth: -1 becomes 0 and
// 1 stays 1.
Matrix4x4f TextureBias()
{
    Matrix4x4f m(Matrix4x4f::IdentityTag{});
    for (int i = 0; i < 3; ++i)
    {
        m.Get(i, i) = 0.5f;
        m.Get(i, 3) = 0.5f;
    }
    return m;
}

// Lights look along +Z but view space looks along -Z, so this goes in front of an inverse light
// matrix.
Matrix4x4f FlipZ()
{
    Matrix4x4f m;
    m.MakeScale(Vector3f(1, 1, -1));
    return m;
}

// Null when there are no quality settings. Callers then use their own defaults or treat shadows as
// off.
const QualitySetting* CurrentQuality()
{
    QualitySettings* q = GetQualitySettingsPointer();
    return q ? &q->GetCurrent() : nullptr;
}

// Plane normals point inward. A box fails only when it lies wholly behind one plane: a centre at
// -2 with a reach of 3 passes, with a reach of 1.5 it fails. Near a corner a box outside the
// volume can still pass, which costs a draw but loses no shadow. No planes means inside.
bool BoxInsidePlanes(const AABB& b, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const Plane& p = planes[i];
        const float reach = p.GetDistanceToPoint(b.m_Center) + std::fabs(p.normal.x) * b.m_Extent.x +
                            std::fabs(p.normal.y) * b.m_Extent.y + std::fabs(p.normal.z) * b.m_Extent.z;
        if (reach < 0.0f)
            return false;
    }
    return true;
}

void ProjectionJob(void* userData)
{
    ComputeShadowMapProjection(*static_cast<ShadowMapJobHeader*>(userData));
}

// How far the stable fit stretches the shadow distance: from the corner of
// the camera's frustum at the far plane and the light's stable-fit factor.
float StableFitScale(const ShadowMapJobHeader& h, float farClip)
{
    float V = 1.0f;
    Matrix4x4f inverseProjection;
    InvertMatrixGaussJordan(h.cameraProjection, inverseProjection);
    Vector3f corner;
    if (!inverseProjection.PerspectiveMultiplyPoint3(Vector3f(1, 1, 1), corner))
        corner = Vector3f(0, 0, 0);
    // The length of the corner ray for each unit of view depth, at least 1 for a perspective
    // camera. A failed inverse gives 0 and leaves the scale at 1.
    const float q = farClip > 0.0f ? Magnitude(corner) / farClip : 0.0f;
    const float k = h.stableFitFactor;
    // Solves q²V² - 2kV + k² = (1 - k)². With the shadow distance as unit, this is where the
    // corner ray leaves a sphere of radius 1 - k centred k ahead of the camera. For k = 0 it is 1
    // / q: q = 1.25 gives 0.8, which puts the slice's corner exactly at the shadow distance.
    if (q > 0.0f)
        V = (k + std::sqrt(k * k + q * q * (1 - k) * (1 - k) - q * q * k * k)) / (q * q);
    return V;
}

// Each enabled cascade's matrix into its cell of the atlas; a disabled one
// takes the first enabled cascade's matrix and a sphere that holds everything.
void PlaceCascadesInAtlas(ShadowMapJobHeader& h, int n)
{
    int firstEnabled = -1;
    for (int k = 0; k < 4; ++k)
    {
        // Must number the cells as RenderShadowMap does for its viewports. In a 2 by 2 grid,
        // cascade 3 is column 1, row 1, so its coordinates are halved and moved by 0.5 both ways.
        const int column = k % h.gridColumns, row = k / h.gridColumns;
        if (k < n && h.cascades[k].enabled)
        {
            Matrix4x4f tile(Matrix4x4f::IdentityTag{});
            tile.Get(0, 0) = 1.0f / float(h.gridColumns);
            tile.Get(1, 1) = 1.0f / float(h.gridRows);
            tile.Get(0, 3) = float(column) / float(h.gridColumns);
            tile.Get(1, 3) = float(row) / float(h.gridRows);
            h.worldToShadow[k] = tile * h.cascades[k].worldToShadow;
            if (firstEnabled < 0)
                firstEnabled = k;
        }
        else
            h.worldToShadow[k] = Matrix4x4f(Matrix4x4f::IdentityTag{});
    }
    // With no cascade enabled, slot 3 holds the identity that the loop above just wrote.
    const Matrix4x4f fallback = h.worldToShadow[firstEnabled >= 0 ? firstEnabled : 3];
    for (int k = 0; k < 4; ++k)
    {
        const bool enabled = k < n && h.cascades[k].enabled;
        if (!enabled)
            h.worldToShadow[k] = fallback;
        const float r = h.cascades[k].sphereRadius;
        // The fourth component is the squared radius, ready to compare with a squared distance.
        h.splitSpheres[k] = enabled ? Vector4f(h.cascades[k].sphereCenter, r * r) : Vector4f(0, 0, 0, 1e18f);
    }
    h.cascadesUsed = 0;
    for (int k = 0; k < n; ++k)
        h.cascadesUsed += h.cascades[k].enabled ? 1 : 0;
}

// Fits one orthographic box per cascade around its slice of the camera frustum, seen along the
// light. The caster box and the light's rotation must be set before. A cascade that cannot be
// fitted is left disabled.
void ComputeDirectionalCascades(ShadowMapJobHeader& h, const QualitySetting* quality)
{
    const int n = h.cascadeCount;
    // Four cascades make a 2 by 2 grid, two lie side by side. PrepareShadowMap halves the height
    // for two, so a 2048 by 1024 map still has square cells of 1024.
    h.gridColumns = n == 4 ? 2 : (n == 2 ? 2 : 1);
    h.gridRows = n == 4 ? 2 : 1;
    h.cellWidth = h.width / h.gridColumns;
    h.cellHeight = h.height / h.gridRows;
    const int projectionMode = quality ? quality->shadowProjection : 1;
    const float nearPlaneOffset = std::max(quality ? quality->shadowNearPlaneOffset : 2.0f, 0.0f);

    const CameraShadowData& cam = h.cameraData;
    const float nearClip = cam.nearPlane, farClip = cam.farPlane, s = cam.shadowDistance;
    const Vector3f right = RotateVectorByQuat(h.lightRotation, Vector3f(1, 0, 0));
    const Vector3f up = RotateVectorByQuat(h.lightRotation, Vector3f(0, 1, 0));
    const Vector3f forward = RotateVectorByQuat(h.lightRotation, Vector3f(0, 0, 1));

    Matrix4x4f clipToWorld;
    InvertMatrixGaussJordan(cam.cameraViewProjection, clipToWorld);
    Vector3f frustum[8];
    GetFrustumCornersFromMatrix(clipToWorld, frustum);

    MinMaxAABB unionBox = h.casterBox;
    if (h.casterBounds)
    {
        unionBox.Encapsulate(h.casterBounds->m_Min);
        unionBox.Encapsulate(h.casterBounds->m_Max);
    }
    const AABB box = unionBox.ToAABB();
    const float d = Magnitude(box.m_Extent);
    // A reference point behind the box. The box reaches at most d from its centre, so at 1.2 d
    // back its corners all have depths between 0.2 d and 2.2 d.
    const Vector3f eye = box.m_Center - forward * (1.2f * d);
    float m0 = kInf, m1 = -kInf;
    for (int i = 0; i < 8; ++i)
    {
        const Vector3f c(i & 1 ? unionBox.m_Max.x : unionBox.m_Min.x, i & 2 ? unionBox.m_Max.y : unionBox.m_Min.y,
                         i & 4 ? unionBox.m_Max.z : unionBox.m_Min.z);
        const float z = Dot(c - eye, forward);
        m0 = std::min(m0, z);
        m1 = std::max(m1, z);
    }
    const float mid = (m0 + m1) * 0.5f, halfDepth = (m1 - m0) * 0.5f;

    const float V = projectionMode != 0 ? StableFitScale(h, farClip) : 1.0f;
    // The share of the near to far range that gets shadows. With near 1, far 101, distance 51 and
    // V = 1 it is 0.5, so a cascade with fractions 0 to 0.2 spans depths 1 to 11.
    const float W = farClip > nearClip ? (s * V - nearClip) / (farClip - nearClip) : 0.0f;

    for (int k = 0; k < 4; ++k)
    {
        CascadeRecord& c = h.cascades[k];
        c = CascadeRecord();
        if (k >= n)
            continue;
        // No caster touches the receiver planes. The cascade stays disabled, with a placeholder
        // projection.
        if (IsEmptyBox(h.casterBox))
        {
            c.projection.MakeOrthographic(-1, 1, -1, 1, 0.1f, 10.0f);
            continue;
        }
        if (W <= 0.00001f)
            continue;
        c.splitNear = nearClip + (farClip - nearClip) * W * h.splitFractions[k];
        c.splitFar = nearClip + (farClip - nearClip) * W * h.splitFractions[k + 1];
        Vector3f slice[8];
        GetFrustumSlice(frustum, W * h.splitFractions[k], W * h.splitFractions[k + 1], slice);

        float xmin, xmax, ymin, ymax;
        if (projectionMode == 0)
        {
            // Close fit: the slice is cut to the casters' box and extruded along the light, and
            // the box below encloses just the resulting points. The size changes as the camera
            // moves. No points means there is nothing to shadow in this slice.
            std::vector<Vector3f> points;
            const MinMaxAABB castersBox = h.casterBounds ? *h.casterBounds : unionBox;
            ClipFrustumToBoxAndExtrude(slice, forward, castersBox, points);
            if (points.empty())
            {
                c.projection.MakeOrthographic(-1, 1, -1, 1, 0.1f, 10.0f);
                continue;
            }
            xmin = ymin = kInf;
            xmax = ymax = -kInf;
            for (const Vector3f& p : points)
            {
                const float x = Dot(p - eye, right), y = Dot(p - eye, up);
                xmin = std::min(xmin, x);
                xmax = std::max(xmax, x);
                ymin = std::min(ymin, y);
                ymax = std::max(ymax, y);
            }
        }
        else
        {
            // Stable fit: a sphere around the slice keeps its size when the camera turns, so the
            // texel size does not change with the view direction.
            Vector3f center;
            float r;
            CalculateFrustumBoundingSphere(slice, center, r);
            const float depth = Dot(center - cam.position, cam.viewDirection);
            // The sphere reaches deeper than the slice, so the split ends where the sphere does,
            // but not past the shadow distance: a centre at depth 20 with radius 15 and a distance
            // of 30 gives 30. ComputeCasterCascadeMasks places its far cap there.
            c.splitFar = std::min(std::fabs(depth) + r, s);
            c.sphereCenter = center;
            c.sphereRadius = r;
            const float x = Dot(center - eye, right), y = Dot(center - eye, up);
            xmin = x - r;
            xmax = x + r;
            ymin = y - r;
            ymax = y + r;
        }

        float ex = xmax - xmin, ey = ymax - ymin;
        if (n >= 2)
        {
            // Adds five texels on each side, so that filtering near a cell's edge does not read
            // the neighbouring cascade. An extent of 100 in a cell of 1000 texels becomes 101.
            ex += ex / float(h.cellWidth) * 10.0f;
            ey += ey / float(h.cellHeight) * 10.0f;
        }
        c.texelSizeX = ex / float(h.cellWidth);
        c.texelSizeY = ey / float(h.cellHeight);
        const Vector3f C = eye + right * ((xmin + xmax) * 0.5f) + up * ((ymin + ymax) * 0.5f) + forward * mid;
        // Whole texels only, so a moving camera does not make the shadow crawl.
        const double rx = std::fmod(double(Dot(C, right)), double(c.texelSizeX));
        // Removes what lies past the last whole texel: 10.3 with texels of 0.25 goes back to
        // 10.25. Doubles keep the remainder usable far from the origin.
        const double ry = std::fmod(double(Dot(C, up)), double(c.texelSizeY));
        const Vector3f position = C - right * float(rx) - up * float(ry) - forward * (1.1f * halfDepth);
        // The camera stands 1.1 half depths before the box's middle. With a half depth of 10 the
        // box spans 1 to 21, and an offset of 2 gives planes at -1 and 22. A negative near plane
        // is fine in an orthographic projection.
        c.lightNear = 0.1f * halfDepth - nearPlaneOffset;
        c.lightFar = 2.2f * halfDepth;
        c.projection.MakeOrthographic(-ex * 0.5f, ex * 0.5f, -ey * 0.5f, ey * 0.5f, c.lightNear, c.lightFar);
        c.lightToWorld.MakeFromAxesAndPosition(position, right, up, forward);
        Matrix4x4f inverse;
        Matrix4x4f::InvertAffine(c.lightToWorld, inverse);
        c.view = FlipZ() * inverse;
        // Applied from right to left: world to light view, then clip space, then 0..1.
        c.worldToShadow = TextureBias() * c.projection * c.view;
        c.enabled = true;
    }

    // Needs the split depths and spheres from the loop above.
    ComputeCasterCascadeMasks(h);

    PlaceCascadesInAtlas(h, n);
}
} // namespace

// --- Device values -----------------------------------------------------------

ShadowDeviceCaps GetShadowDeviceCaps()
{
    // An override replaces the whole set; nothing is merged with the device's values.
    if (gCapsOverride)
        return *gCapsOverride;
    ShadowDeviceCaps caps;
    const GfxCaps& gfx = GetGfxCaps();
    caps.renderTextures = gfx.hasRenderTextures;
    caps.cubeRenderTextures = gfx.hasRenderTextures;
    caps.depthRenderTextures = gfx.hasRenderTextures;
    caps.nativeShadowMaps = gfx.hasNativeShadowMap;
    caps.videoMemoryMB = gfx.videoMemoryMB;
    caps.maxRenderTextureSize = gfx.maxRenderTextureSize;
    caps.maxCubeMapSize = std::max(gfx.maxCubeMapSize, 64);
    caps.shaderLevel = gfx.shaderCapsLevel;
    for (int i = 0; i < 22; ++i)
        caps.supportedFormats[i] = gfx.supportsRenderTextureFormat[i];
    // Native shadow maps count as support for format 3 even if the format table says otherwise.
    caps.supportedFormats[3] = caps.supportedFormats[3] || caps.nativeShadowMaps;
    caps.usedTextureMemory = GetRenderTextureMemoryTotal();
    return caps;
}

// Keeps the pointer itself. Pass null to go back to the device's values before the struct goes
// away.
void SetShadowDeviceCapsOverride(const ShadowDeviceCaps* caps)
{
    gCapsOverride = caps;
}

// Needs 2D, cube and depth targets and a quality level with shadows. With requireDistance false, a
// shadow distance of 0 still counts as enabled.
bool AreShadowsEnabled(bool requireDistance)
{
    const ShadowDeviceCaps caps = GetShadowDeviceCaps();
    if (!caps.renderTextures || !caps.cubeRenderTextures || !caps.depthRenderTextures || caps.shadowCapability == 0)
        return false;
    const QualitySetting* q = CurrentQuality();
    if (!q || q->shadows == 0)
        return false;
    return !requireDistance || q->shadowDistance > 0.0f;
}

// Soft shadows need a quality setting above 1; a setting of exactly 1 leaves hard shadows only.
bool AreSoftShadowsEnabled()
{
    if (GetShadowDeviceCaps().disableSoftShadows)
        return false;
    const QualitySetting* q = CurrentQuality();
    return q && q->shadows > 1 && q->shadowDistance > 0.0f;
}

// Rebuilds the shadow keywords for one light. Old ones are cleared before new ones are enabled, so
// the order of the steps matters.
void SetShadowKeywords(ShaderKeywordSet& k, int lightType, int shadowType, bool screenSpace, bool softAllowed)
{
    const ShadowDeviceCaps caps = GetShadowDeviceCaps();
    const QualitySetting* q = CurrentQuality();
    k.Disable(kShadowsOffKeyword);
    k.Disable(kShadowsSoftKeyword);
    k.Disable(kShadowsNativeKeyword);
    // The collecting pass sends softAllowed as false and gets its filter from a sub-shader
    // instead.
    if (shadowType == kShadowsSoft && softAllowed)
        k.Enable(kShadowsSoftKeyword);
    // Spheres choose the cascade only for a directional light in projection mode 1, the one that
    // fits spheres.
    if (lightType == kLightDirectional && shadowType != kShadowsNone && q && q->shadowProjection == 1)
        k.Enable(kShadowsSplitSpheresKeyword);
    else
    {
        k.Disable(kShadowsOffKeyword);
        k.Disable(kShadowsSplitSpheresKeyword);
        k.Disable(kShadowsNativeKeyword);
    }
    for (int i : {5, 6, 7, 8, 11})
        k.Disable(i);
    // Exactly one way of sampling is enabled: the collected screen texture, a cube map or a depth
    // map. A request for screen space wins over the light's type.
    if (screenSpace)
    {
        k.Enable(kShadowsScreenKeyword);
        if (caps.nativeShadowMaps && !caps.shadowCascades)
            k.Enable(kShadowsNativeKeyword);
    }
    else if (lightType == kLightPoint)
        k.Enable(kShadowsCubeKeyword);
    else
    {
        k.Enable(kShadowsDepthKeyword);
        if (caps.nativeShadowMaps)
            k.Enable(kShadowsNativeKeyword);
    }
}

void ClearShadowKeywords(ShaderKeywordSet& k)
{
    // Runs over the whole enum range, both ends included, so a shadow keyword numbered outside it
    // would stay set.
    for (int i = kShadowsOffKeyword; i <= kShadowsSingleCascadeKeyword; ++i)
        k.Disable(i);
    k.Enable(kShadowsOffKeyword);
}

// Writes the cascades into the device's built-in parameters. Names that are not found are skipped.
void SetCascadeShaderParameters(const LightShadows& h, ShaderKeywordSet& keywords)
{
    BuiltinShaderParamValues& v = GetGfxDevice().GetBuiltinParamValues();
    static const char* const kMatrices[4] = {"_World2Shadow", "_World2Shadow1", "_World2Shadow2", "_World2Shadow3"};
    for (int k = 0; k < 4; ++k)
    {
        int slot = -1;
        if (FindBuiltinMatrix(kMatrices[k], &slot))
            std::copy(h.worldToShadow[k].m_Data, h.worldToShadow[k].m_Data + 16, v.matrices[slot].m);
    }
    auto setVector = [&](const char* name, float x, float y, float z, float w) {
        int slot = -1;
        if (FindBuiltinVector(name, &slot))
            v.vectors[slot] = BuiltinVector{x, y, z, w};
    };
    const float* d = h.splitDistances;
    // Cascade k runs from distance k to k + 1, so all five distances must be filled even for a
    // single cascade. SetCascadeSplits sees to that.
    setVector("_LightSplitsNear", d[0], d[1], d[2], d[3]);
    setVector("_LightSplitsFar", d[1], d[2], d[3], d[4]);
    static const char* const kSpheres[4] = {"velto_ShadowSplitSpheres0", "velto_ShadowSplitSpheres1",
                                            "velto_ShadowSplitSpheres2", "velto_ShadowSplitSpheres3"};
    for (int k = 0; k < 4; ++k)
        setVector(kSpheres[k], h.splitSpheres[k].x, h.splitSpheres[k].y, h.splitSpheres[k].z, 1.0f);
    setVector("velto_ShadowSplitSqRadii", h.splitSpheres[0].w, h.splitSpheres[1].w, h.splitSpheres[2].w,
              h.splitSpheres[3].w);
    // The length of the first row is how much texture one world unit covers. If cascade 0 gives
    // 0.05 and cascade 1 gives 0.025, the scale of cascade 1 is about 2. The small constant avoids
    // a division by zero for an all-zero matrix.
    auto rowLength = [&](int k) {
        const Matrix4x4f& m = h.worldToShadow[k];
        return std::sqrt(m.Get(0, 0) * m.Get(0, 0) + m.Get(0, 1) * m.Get(0, 1) + m.Get(0, 2) * m.Get(0, 2));
    };
    const float first = rowLength(0) + 0.000001f;
    setVector("velto_ShadowCascadeScales", 1.0f, first / (rowLength(1) + 0.000001f), first / (rowLength(2) + 0.000001f),
              first / (rowLength(3) + 0.000001f));
    if (h.cascadeCount < 2)
        keywords.Enable(kShadowsSingleCascadeKeyword);
    else
        keywords.Disable(kShadowsSingleCascadeKeyword);
}

// Copies the fields the other overload reads. The matrices and spheres come from the projection
// job, so its fence must be done.
void SetCascadeShaderParameters(const ShadowMapJobHeader& h, ShaderKeywordSet& keywords)
{
    LightShadows shadows;
    shadows.cascadeCount = h.cascadeCount;
    for (int k = 0; k < 4; ++k)
    {
        shadows.worldToShadow[k] = h.worldToShadow[k];
        shadows.splitSpheres[k] = h.splitSpheres[k];
    }
    std::copy(h.splitDistances, h.splitDistances + 5, shadows.splitDistances);
    SetCascadeShaderParameters(shadows, keywords);
}

// --- Preparation -------------------------------------------------------------

ShadowMapJobHeader::ShadowMapJobHeader()
{
    for (Matrix4x4f& m : worldToShadow)
        m = Matrix4x4f(Matrix4x4f::IdentityTag{});
    // A squared radius of minus infinity contains no point until the job fills in real spheres.
    for (Vector4f& s : splitSpheres)
        s = Vector4f(0, 0, 0, -kInf);
}

ShadowMapJobHeader::~ShadowMapJobHeader() = default;

// Accepts null. The wait comes first because the job still writes into the header.
void ReleaseShadowMapHeader(ShadowMapJobHeader* header)
{
    if (!header)
        return;
    WaitForJobSyncPoint(header->fence);
    header->Release(kMemShadow);
}

namespace
{
// The cascade count and the split fractions and distances; the matrices of
// the cascades not used are zero.
void SetCascadeSplits(ShadowMapJobHeader& h, const Light& light, const CameraShadowData& cam,
                      const ShadowDeviceCaps& caps, const QualitySetting* quality)
{
    const float nearClip = cam.camera ? cam.camera->GetNear() : cam.nearPlane, s = cam.shadowDistance;
    int n = 1;
    // Cascades are for directional lights under a perspective camera. Any quality value other than
    // 2 or 4 falls back to 1.
    if (light.GetType() == kLightDirectional && !cam.orthographic)
    {
        n = caps.shadowCascades && quality ? quality->shadowCascades : 1;
        if (n != 2 && n != 4)
            n = 1;
    }
    h.cascadeCount = n;
    h.splitFractions[0] = 0.0f;
    h.splitFractions[n] = 1.0f;
    if (n == 4 && quality)
    {
        h.splitFractions[1] = quality->shadowCascade4Split.x;
        h.splitFractions[2] = quality->shadowCascade4Split.y;
        h.splitFractions[3] = quality->shadowCascade4Split.z;
    }
    else if (n == 2 && quality)
        h.splitFractions[1] = quality->shadowCascade2Split;
    // With near 1 and a shadow distance of 101, a fraction of 0.1 ends at 11. The two ends are set
    // again below, so rounding cannot shift them.
    for (int k = 0; k <= n; ++k)
        h.splitDistances[k] = nearClip + (s - nearClip) * h.splitFractions[k];
    h.splitDistances[0] = nearClip;
    h.splitDistances[n] = s;
    // Unused distances keep growing by 1% past the shadow distance, such as 100, 101, 102.01, so
    // the list stays ascending.
    for (int k = n + 1; k < 5; ++k)
    {
        h.splitDistances[k] = h.splitDistances[k - 1] * 1.01f;
        h.splitFractions[k] = h.splitFractions[k - 1] * 1.01f;
    }
    for (int k = n; k < 4; ++k)
        h.worldToShadow[k].MakeZero();
}

// The map's edge in texels: from the light's share of the screen (the whole
// screen for a directional light), halved per step of S, within the device's
// limits and a ceiling that depends on its video memory.
int ShadowMapSize(const Light& light, const ShadowMapRequest& request, const CameraShadowData& cam,
                  const ShadowDeviceCaps& caps, int S)
{
    const float V = caps.videoMemoryMB;
    const float W = cam.viewportWidth, H = cam.viewportHeight;
    const Rectf& rect = request.light->screenRect;
    int size;
    switch (light.GetType())
    {
        case kLightSpot:
        {
            // The light's rectangle is a fraction of the viewport: 0.25 of 1920 doubled is 960,
            // rounded up to 1024, and S = 1 leaves 512.
            const int v = NextPowerOfTwo(int(std::max(rect.width * W, rect.height * H) * 2.0f)) >> S;
            size = v < 16 ? 16 : std::min(v, std::min(V >= 480.0f ? 2048 : 1024, caps.maxRenderTextureSize));
            break;
        }
        case kLightDirectional:
        {
            // For 1920 by 1080 this is 7296, rounded up to 8192, and S = 1 gives 4096. A device
            // with less than 480 MB is held to 2048.
            const int v = NextPowerOfTwo(int(std::max(W, H) * 3.8f)) >> S;
            size = v <= 31 ? 32 : std::min(v, std::min(V >= 480.0f ? 4096 : 2048, caps.maxRenderTextureSize));
            break;
        }
        case kLightPoint:
        {
            const int v = NextPowerOfTwo(int(std::max(rect.width * W, rect.height * H))) >> S;
            size = v <= 15 ? 16 : std::min(v, std::min(V >= 480.0f ? 1024 : 512, caps.maxCubeMapSize));
            break;
        }
        default:
            size = 128;
            break;
    }
    return size;
}
} // namespace

// Returns a header with its projection job already submitted. The caller owns it and frees it with
// ReleaseShadowMapHeader. Null means this light gets no map: no bounds, no casters, no usable
// format, or too little memory.
ShadowMapJobHeader* PrepareShadowMap(const ShadowMapRequest& request)
{
    if (!request.casterBounds || IsEmptyBox(*request.casterBounds) || !request.light || !request.light->light ||
        !request.casters || !request.cameraData)
        return nullptr;
    const QualitySetting* quality = CurrentQuality();
    const Light& light = *request.light->light;
    const CameraShadowData& cam = *request.cameraData;
    const ShadowDeviceCaps caps = GetShadowDeviceCaps();

    ShadowMapJobHeader* h = velto::NewWithLabel<ShadowMapJobHeader>(kMemShadow);
    h->activeLight = request.light;
    h->casterRecord = request.casters;
    h->cameraData = cam;
    // The bounds are copied, so the request need not outlive this call.
    h->casterBoundsStorage = *request.casterBounds;
    h->casterBounds = &h->casterBoundsStorage;
    // A resolution of 3 gives shift 0 and each lower step halves the map once more. Negative
    // shifts are raised to 0 further down.
    h->resolutionShift = 3 - light.GetShadowResolution(quality ? quality->shadowResolution : 1);
    if (cam.camera)
    {
        // Taken here so that the job works from these copies and need not ask the camera.
        h->cameraProjection = cam.camera->GetProjectionMatrix();
        h->stableFitFactor = GetStableFitFactor(*cam.camera);
    }

    SetCascadeSplits(*h, light, cam, caps, quality);
    const int n = h->cascadeCount;

    // The casters, once their culling is done.
    ShadowCullingInputs& record = *request.casters;
    // The visible lists are still being written until this fence is done.
    WaitForJobSyncPoint(record.fence);
    GetGlobalCallbacks().sceneCulled.Invoke(static_cast<const VisibleIndexList*>(record.visible),
                                            record.inputs.rendererLists);
    size_t total = 0;
    for (int k = 0; k < kCullRendererListCount; ++k)
        total += size_t(std::max(record.visible[k].size, 0));
    h->casters.reserve(total);
    h->materials.reserve(total * 4);
    for (int k = 0; k < kCullRendererListCount; ++k)
    {
        const CullingRendererList& list = record.inputs.rendererLists.lists[k];
        for (int j = 0; j < record.visible[k].size; ++j)
        {
            const int index = record.visible[k].indices[j];
            const SceneNode& node = list.nodes[index];
            BaseRenderer* renderer = node.renderer;
            // Records where this caster's run in the shared material list starts, before its
            // entries are added.
            ShadowCaster caster{renderer, k, index, renderer->BaseGetMaterialCount(), int(h->materials.size())};
            for (int m = 0; m < caster.materialCount; ++m)
            {
                Material* material = renderer->BaseGetMaterial(m).Get();
                // Missing materials are added as null too, so that entry m of the run still
                // belongs to material slot m.
                h->materials.push_back({material, material ? material->GetShader() : nullptr});
            }
            h->casters.push_back(caster);
            float fade = 0.0f;
            // A node outside the LOD table, or whose group has no fades, keeps a fade of 0.
            if (node.lodMask != 0 && request.lodFades && node.lodReserved < request.lodRegistryCount &&
                request.lodFades[node.lodReserved])
                fade = request.lodFades[node.lodReserved][node.lodIndex];
            // Parallel to the casters: the same index serves both lists.
            h->casterLodFades.push_back(fade);
        }
    }
    if (h->casters.empty())
    {
        h->Release(kMemShadow);
        return nullptr;
    }

    h->width = h->height = ShadowMapSize(light, request, cam, caps, std::max(h->resolutionShift, 0));

    // Format.
    if (light.GetType() == kLightPoint)
    {
        if (!caps.cubeRenderTextures)
        {
            h->Release(kMemShadow);
            return nullptr;
        }
        // Takes the first supported format in this order, or only format 0 when the device flag
        // asks for it.
        int format = -1;
        if (caps.pointShadowFormatFlag)
            format = caps.supportedFormats[0] ? 0 : -1;
        else
            for (int f : {14, 12, 15})
                if (caps.supportedFormats[f])
                {
                    format = f;
                    break;
                }
        if (format < 0)
        {
            h->Release(kMemShadow);
            return nullptr;
        }
        h->format = format;
        h->cube = true;
    }
    else
    {
        // Two cascades lie side by side, so half the height keeps their cells square.
        if (n == 2)
            h->height /= 2;
        h->format = caps.nativeShadowMaps ? 3 : 1;
        h->cube = false;
    }

    // Within 30% of the video memory left.
    const float V = caps.videoMemoryMB;
    // In KB: 512 MB of video memory with 112 MB used leaves 400 MB, and 30% of that is 122880 KB.
    const double budget = (double(V) * 1024.0 - double(caps.usedTextureMemory) / 1024.0) * 0.3;
    while (RenderTextureKB(h->width, h->height, h->format, h->cube) >= budget)
    {
        const int previousWidth = h->width, previousHeight = h->height;
        h->width /= 2;
        h->height /= 2;
        // Ends the halving even if the budget is zero or negative. Such a map shrinks to 4 texels
        // and is given up just below.
        if (previousHeight < 10 || previousWidth <= 9)
            break;
    }
    if (h->width <= 4 || h->height <= 4)
    {
        h->Release(kMemShadow);
        return nullptr;
    }
    // Last step on purpose: from here on the job owns the header's contents until the fence is
    // done.
    SubmitJob(h->fence, &ProjectionJob, h);
    return h;
}

// --- Projection job ------------------------------------------------------------

void ComputeShadowMapProjection(ShadowMapJobHeader& h)
{
    // Collects the passes each caster can draw, then builds the matrices for the light's type. It
    // runs as a job and reads the light and the culling record through pointers, so both must
    // outlive the fence.
    const Light& light = *h.activeLight->light;
    const QualitySetting* quality = CurrentQuality();
    Matrix4x4f localToWorld;
    Matrix4x4f::InvertAffine(light.GetWorldToLocalMatrix(), localToWorld);
    h.lightPosition = light.GetWorldPosition();
    h.lightDirection = light.GetForward();
    MatrixToQuaternion(localToWorld, h.lightRotation);
    h.lightRange = light.GetRange();
    h.shadowType = light.GetShadowType();
    h.bias = light.GetShadowSettings().m_Bias;
    h.normalBias = light.GetShadowSettings().m_NormalBias;
    h.lightType = light.GetType();

    const CameraShadowData& cam = h.cameraData;
    h.drawItems.clear();
    h.passes.clear();
    h.casterBox = MinMaxAABB();
    for (size_t ci = 0; ci < h.casters.size(); ++ci)
    {
        const ShadowCaster& caster = h.casters[ci];
        const int firstPass = int(h.passes.size());
        for (int m = 0; m < caster.materialCount; ++m)
        {
            const ShadowMapJobHeader::MaterialShader& pair = h.materials[size_t(caster.firstMaterial + m)];
            Material* material = pair.material;
            if (!material)
                continue;
            Shader* shader = cam.replacementShader ? cam.replacementShader : pair.shader;
            if (!shader)
                continue;
            int subShader;
            // With a replacement tag, the sub-shader must match the material's own value for that
            // tag. A material without a match is left out of the map.
            if (cam.replacementShader)
                subShader = cam.replacementTag < 0
                                ? shader->GetActiveSubShaderIndex()
                                : shader->FindSubShaderWithTag(cam.replacementTag, material->GetTag(cam.replacementTag));
            else
                subShader = shader->GetActiveSubShaderIndex();
            if (subShader < 0)
                continue;
            int passIndex = 0;
            if (!shader->GetShadowCasterPassToUse(subShader, &passIndex))
                continue;
            h.passes.push_back({caster.renderer->BaseGetSubsetIndex(m), subShader, shader, material});
        }
        // None of its materials has a caster pass, so the caster gets no draw item.
        if (int(h.passes.size()) == firstPass)
            continue;
        const CullingRendererList& list = h.casterRecord->inputs.rendererLists.lists[caster.listIndex];
        // Points into the culling record's list rather than copying, so the record must live until
        // the map is drawn.
        const AABB* bounds = &list.bounds[caster.nodeIndex];
        h.drawItems.push_back({int(ci), bounds, h.casterLodFades[ci], 1u, firstPass, int(h.passes.size())});
        // Only casters that touch the receiver planes grow the box the cascades are fitted to. The
        // others are still drawn where their mask allows.
        if (h.lightType == kLightDirectional && BoxInsidePlanes(*bounds, cam.receiverPlanes, 6))
        {
            h.casterBox.Encapsulate(bounds->GetMin());
            h.casterBox.Encapsulate(bounds->GetMax());
        }
    }
    if (h.drawItems.empty())
        return;

    if (h.lightType == kLightSpot)
    {
        h.spotView = FlipZ() * light.GetWorldToLocalMatrix();
        h.spotProjection.MakePerspectiveCotangent(light.GetCotanHalfSpotAngle(), 0.04f * h.lightRange, h.lightRange);
        h.worldToShadow[0] = TextureBias() * h.spotProjection * h.spotView;
    }
    else if (h.lightType == kLightPoint)
    {
        // Each face lists its right, up and backward axes as rows. The negated third row is the
        // view direction, which gives the order +X, -X, +Y, -Y, +Z, -Z.
        static const float kFaces[6][3][3] = {
            {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
            {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
            {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
        Matrix4x4f translate;
        translate.MakeTranslation(h.lightPosition * -1.0f);
        for (int f = 0; f < 6; ++f)
        {
            Matrix4x4f rows(Matrix4x4f::IdentityTag{});
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    rows.Get(r, c) = kFaces[f][r][c];
            h.faceViews[f] = rows * translate;
            // Six square views of 90 degrees meet edge to edge around the light. The far plane
            // lies 1% past the range so that casters at its limit are not cut off.
            h.faceProjections[f].MakePerspective(90.0f, 1.0f, std::min(0.01f, 0.01f * h.lightRange),
                                                 1.01f * h.lightRange);
            h.faceDirections[f] = Vector3f(-kFaces[f][2][0], -kFaces[f][2][1], -kFaces[f][2][2]);
        }
    }
    else if (h.lightType == kLightDirectional)
        ComputeDirectionalCascades(h, quality);
}

void ComputeCasterCascadeMasks(ShadowMapJobHeader& h)
{
    const int n = h.cascadeCount;
    const QualitySetting* quality = CurrentQuality();
    const int projectionMode = quality ? quality->shadowProjection : 1;
    // A single close-fitted cascade needs no test; its items keep the mask of 1 they were created
    // with.
    if (n == 1 && projectionMode == 0)
        return;
    const CameraShadowData& cam = h.cameraData;
    const Vector3f right = RotateVectorByQuat(h.lightRotation, Vector3f(1, 0, 0));
    const Vector3f up = RotateVectorByQuat(h.lightRotation, Vector3f(0, 1, 0));

    ShadowCasterPlanes planes[4];
    Matrix4x4f lightToWorld;
    lightToWorld.MakeFromAxesAndPosition(Vector3f(0, 0, 0), right, up, h.lightDirection);
    for (int k = 0; k < n; ++k)
    {
        const CascadeRecord& c = h.cascades[k];
        if (!c.enabled || n == 1)
            continue;
        Plane frustum[6];
        std::copy(cam.frustumPlanes, cam.frustumPlanes + 6, frustum);
        // Moves the near and far planes inward to the cascade's split. With near 1 and a split
        // from 11 to 40 at a shadow distance of 100, they move by 10 and by 60.
        frustum[4].distance -= c.splitNear - cam.nearPlane;
        frustum[5].distance += c.splitFar - cam.shadowDistance;
        ShadowCasterPlanes all;
        CalculateShadowCasterPlanes(cam.orthographic, frustum, cam.clipToWorld, cam.position, kLightDirectional,
                                    lightToWorld, all, c.splitNear / cam.nearPlane, c.splitFar / cam.farPlane);
        // Only the near and far caps and the silhouette planes bound a
        // cascade: the side planes hold for every cascade alike.
        for (int i = 0; i < all.count; ++i)
        {
            const Plane& p = all.planes[i];
            bool side = false;
            // Exact comparison is meant here: it finds planes that came through the call
            // unchanged.
            for (int s = 0; s < 4; ++s)
                side |= p.normal == frustum[s].normal && p.distance == frustum[s].distance;
            const bool nearCap = p.normal == frustum[4].normal && p.distance == frustum[4].distance;
            const bool farCap = p.normal == frustum[5].normal && p.distance == frustum[5].distance;
            if (side || (nearCap && k == 0) || (farCap && k == n - 1))
                continue;
            planes[k].planes[planes[k].count++] = p;
        }
    }
    for (ShadowCasterDrawItem& item : h.drawItems)
    {
        // Starts with one bit per cascade, 15 for four, and the tests below clear bits.
        uint32_t mask = (1u << uint32_t(n)) - 1u;
        const AABB& b = *item.bounds;
        for (int k = 0; k < n; ++k)
        {
            const CascadeRecord& c = h.cascades[k];
            // Its bit stays set, which does no harm as drawing skips disabled cascades.
            if (!c.enabled)
                continue;
            if (projectionMode != 0)
            {
                // Distance is measured across the light's direction only, since a caster anywhere
                // along the light can shadow the sphere. Offsets of 3 and 4 give 25, more than the
                // 16 of a combined reach of 4, so that bit is cleared.
                const Vector3f d = b.m_Center - c.sphereCenter;
                const float dx = Dot(d, right), dy = Dot(d, up);
                const float reach = Magnitude(b.m_Extent) + c.sphereRadius;
                if (dx * dx + dy * dy > reach * reach)
                    mask &= ~(1u << uint32_t(k));
            }
            if (n > 1 && !BoxInsidePlanes(b, planes[k].planes, planes[k].count))
                mask &= ~(1u << uint32_t(k));
        }
        item.cascadeMask = mask;
    }
}

int GetShadowMapTexturePropertyName()
{
    // The static makes the name lookup happen once, on the first call.
    static const FastPropertyName name("_ShadowMapTexture");
    return name.index;
}

int GetShadowProjectionParamsPropertyName()
{
    static const FastPropertyName name("_ShadowProjectionParams");
    return name.index;
}
