/*
 * Draws a camera's opaque objects by deferred shading or by legacy deferred lighting, entered
 * through RenderDeferredPath. Both paths sort the objects, draw them with stencil marks into
 * screen buffers, start the shadow maps, then blend one light after another into a lighting
 * buffer. Legacy then draws the objects a second time to read that buffer, while deferred shading
 * resolves it with a blit in LDR. A stack-made DeferredFrame carries the state of one render
 * between the steps, whose order matters: lights test the stencil the objects wrote, and shadow
 * jobs need the receiver bounds gathered while drawing. Materials and light meshes outlive frames
 * in globals until ForgetDeferredMaterials.
 */
#include "Runtime/camera/renderloops/DeferredRenderLoops.h"

#include "Runtime/GI/ActiveLights.h"
#include "Runtime/GI/Light.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/GraphicsSettings.h"
#include "Runtime/camera/PerObjectSetup.h"
#include "Runtime/camera/QualitySettings.h"
#include "Runtime/camera/RenderSort.h"
#include "Runtime/camera/effects/EffectsDrawing.h"
#include "Runtime/camera/effects/ImageFilters.h"
#include "Runtime/camera/renderloops/CullResults.h"
#include "Runtime/camera/renderloops/DrawBatcher.h"
#include "Runtime/camera/renderloops/ForwardLighting.h"
#include "Runtime/camera/renderloops/RenderLoop.h"
#include "Runtime/camera/renderloops/RenderLoopSorting.h"
#include "Runtime/camera/renderloops/ReplacementRendering.h"
#include "Runtime/camera/shadows/CameraLighting.h"
#include "Runtime/camera/shadows/ShadowMaps.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/log/StartupShutdown.h"
#include "core/math/ColorSpace.h"
#include "core/base/Service.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/GfxDeviceStates.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshDrawing.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderRuntime.h"
#include "Runtime/textures/BuiltinTextures.h"
#include "Runtime/textures/Cubemap.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// The kPassType values are compared with Pass::passType when FindSubShaderWithPassType looks for a
// usable subshader, and the kSlot values index the loop's temporary textures. The unscoped int
// enum lets them be passed as plain ints.
enum : int
{
    kPassTypePrePassBase = 6,
    kPassTypePrePassFinal = 7,
    kPassTypeDeferred = 10,
    // Slots of the render loop's temporary textures.
    kSlotDepthNormals = 4,
    kSlotDeferredDepth = 5,
    kSlotBasePassDepth = 6,
    kSlotNormalsSpec = 7,
    kSlotLightBuffer = 8,
    // The first of four slots: RunDeferredShading stores target i in kSlotGBuffer0 + i for i from
    // 0 to 3, so 10 to 13 are taken and the next constant has to start at 14 or above.
    kSlotGBuffer0 = 10,
    kSlotReflections = 14,
    kRTFormatDepth = 1,
    kRTFormatWide = 8,
    kRendererGLES2 = 8,
    kRendererGLES3 = 11,
    kRendererGLCore = 17,
    kHideAndDontSave = 61,
    // RunLightPasses disables keywords 0 to 4 by index once the last light is drawn, so that no
    // light variant stays selected for later passes.
    kLightKeywordCount = 5,
};
// Stored as bytes because SideStencil, SetDepth and SetBlend take uint8_t and copy the values
// straight into the state descriptions.
enum : uint8_t
{
    kCompareLess = 2,
    kCompareEqual = 3,
    kCompareLessEqual = 4,
    kCompareGreater = 5,
    kCompareNotEqual = 6,
    kCompareAlways = 8,
    kOpKeep = 0,
    kOpZero = 1,
    kOpReplace = 2,
    kOpInvert = 5,
    kCullOff = 0,
    kCullFront = 1,
    kCullBack = 2,
    kBlendZero = 0,
    kBlendOne = 1,
    kBlendDstColor = 2,
    kBlendSrcAlpha = 5,
    kBlendOneMinusSrcAlpha = 10,
};

// RenderDeferredPath logs this once and returns false; gWarnedNoMaterial holds back the repeats.
const char* const kNoDeferredMaterialWarning =
    "Deferred rendering needs a lighting shader with at least 2 passes; the camera renders with the forward path.";

// One cached material for each settings slot, filled through GetCustomRenderPathMaterial.
// ForgetDeferredMaterials destroys the materials and empties the pointers, so nothing else should
// keep a raw pointer past that call.
PPtr<Material> gDeferredCache, gReflectionsCache, gLegacyCache;
// Without this flag a missing material would log on every camera render. ForgetDeferredMaterials
// clears it, so the warning can appear again afterwards.
bool gWarnedNoMaterial = false;
EffectMaterial gCombineDepthNormals("Hidden/Internal-CombineDepthNormals");
// Indexed by DeferredLightGeometry, with index 4 for the cube. Instance IDs are kept instead of
// pointers, so a mesh destroyed elsewhere resolves to null and LightMesh builds it anew.
InstanceID gLightMeshes[5] = {};

// Used by GetDeferredMaterial when no material source is registered. The last argument of each
// call matches the passes drawn here: both deferred paths use passes 0 and 1 of their material,
// while reflections need pass 0 only, since RenderDeferredReflections checks the count before
// using pass 1.
Material* SettingsMaterial(int path)
{
    GraphicsSettings* settings = GetGraphicsSettingsPointer();
    if (settings == nullptr)
        return nullptr;
    if (path == kRenderPathDeferred)
        return GetCustomRenderPathMaterial(settings->GetDeferred().m_Shader, gDeferredCache, 2);
    if (path == kRenderPathLegacyDeferred)
        return GetCustomRenderPathMaterial(settings->GetLegacyDeferred().m_Shader, gLegacyCache, 2);
    if (path == kDeferredReflectionsSlot)
        return GetCustomRenderPathMaterial(settings->GetDeferredReflections().m_Shader, gReflectionsCache, 1);
    return nullptr;
}

int Name(const char* text)
{
    return FastPropertyName::IndexForName(text);
}

// Writes straight into the device's builtin values and not into the shared property sheet. A name
// that is no builtin matrix is ignored without a message, so a misspelt name shows up only as a
// stale matrix.
void SetBuiltinMatrixByName(GfxDevice& device, const char* name, const Matrix4x4f& m)
{
    int slot = -1;
    if (FindBuiltinMatrix(name, &slot))
        std::memcpy(device.GetBuiltinParamValues().matrices[slot].m, m.GetPtr(), sizeof(float) * 16);
}

// The vector counterpart of SetBuiltinMatrixByName, with the same silent skip for unknown names.
// Values that the lighting materials read from their own sheets go through SetFrameVector instead.
void SetBuiltinVectorByName(GfxDevice& device, const char* name, float x, float y, float z, float w)
{
    int slot = -1;
    if (FindBuiltinVector(name, &slot))
        device.GetBuiltinParamValues().vectors[slot] = BuiltinVector{x, y, z, w};
}

// The subshader of an object holding passes of the type, or -1.
int FindSubShaderWithPassType(const RenderObjectData& object, int passType)
{
    Shader* shader = object.shader;
    if (shader == nullptr || shader->GetRuntime() == nullptr)
        return -1;
    const Prismel::CompiledShader& form = *shader->GetRuntime();
    auto has = [&](int index)
    {
        // The range check lets activeSubShader be passed in unchecked: a negative or too large
        // index just counts as having no such pass.
        if (index < 0 || index >= int(form.subShaders.size()))
            return false;
        for (const Prismel::Pass* pass : form.subShaders[size_t(index)]->passes)
            if (pass->passType == passType)
                return true;
        return false;
    };
    // A subshader already chosen for the object is final. If it lacks the pass type the answer is
    // -1, even when another subshader has one, and DrawMarkedObjects then hands the object to the
    // leftovers.
    if (object.SubShader() != kSubShaderUnchosen)
        return has(object.SubShader()) ? object.SubShader() : -1;
    // With no choice made, the active subshader wins over the others; only if it lacks the pass
    // type are they tried in order, and the first match is taken.
    if (has(form.activeSubShader))
        return form.activeSubShader;
    for (int i = 0; i < int(form.subShaders.size()); ++i)
        if (has(i))
            return i;
    return -1;
}

// width and height 0 take the camera's pixel size.
RenderTexture* Temporary(const Camera& camera, int width, int height, int depth, int format, int readWrite,
                         const char* name, bool report = true)
{
    if (width <= 0 || height <= 0)
    {
        const RectInt pixels = camera.GetScreenViewportRectInt();
        // A viewport that rounds to zero pixels still asks for a 1 by 1 texture.
        width = std::max(pixels.width, 1);
        height = std::max(pixels.height, 1);
    }
    TempRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    RenderTexture* texture =
        pool != nullptr ? pool->GetTemporary(width, height, depth, format, 0, readWrite, 1) : nullptr;
    // A missing pool and a refused texture are handled alike: an optional warning and null, which
    // each caller checks before use.
    if (texture == nullptr)
    {
        if (report)
        {
            char message[96];
            std::snprintf(message, sizeof(message), "Failed to create RenderTexture with format %d", format);
            WarningString(static_cast<const char*>(message));
        }
        return nullptr;
    }
    // Name and filter are set on every request, so they do not depend on what the pool hands back.
    // Callers that want filter mode 1 set it afterwards, and all of them store the texture in a
    // loop slot, so nothing here releases it directly.
    texture->SetName(name);
    texture->SetFilterMode(0);
    return texture;
}

// The depth surface the camera draws into, or the back buffer's when it has no target texture.
// Object passes and light passes must bind this same surface, because the lights test the stencil
// values the objects wrote there.
RenderSurfaceBase* TargetDepth(Camera& camera)
{
    RenderTexture* target = RenderTexture::EnsureCreated(camera.GetCurrentTargetTexture());
    return target != nullptr ? target->GetDepthSurface() : GetGfxDevice().GetBackBufferDepthSurface();
}

// A null texture in the list stands for the back buffer's colour surface, which is how a camera
// without a target texture is bound. The count must not exceed kMaxSupportedRenderTargets, the
// size of the local array; the largest used here is 4.
void BindTargets(int count, RenderTexture** textures, RenderSurfaceBase* depth, uint32_t flags = 0)
{
    RenderSurfaceBase* colors[kMaxSupportedRenderTargets] = {};
    for (int i = 0; i < count; ++i)
    {
        RenderTexture* t = RenderTexture::EnsureCreated(textures[i]);
        colors[i] = t != nullptr ? t->GetColorSurface() : GetGfxDevice().GetBackBufferColorSurface();
    }
    RenderTexture::SetActiveSurfaces(count, colors, depth, textures, 0, -1, flags);
}

// The devices keep one state object per description, so asking again is
// cheap and never hands out a state of a device that is gone.
void SetStencil(GfxDevice& device, const GfxStencilState& desc, int reference)
{
    // References in this file are relative: the device's base is added here, once, so callers
    // never include it themselves.
    device.SetStencilState(device.CreateStencilState(desc), reference + device.GetStencilRefBase());
}

void SetDepth(GfxDevice& device, uint8_t func, bool write)
{
    GfxDepthState desc;
    desc.depthFunc = func;
    desc.depthWrite = write ? 1 : 0;
    device.SetDepthState(device.CreateDepthState(desc));
}

void SetCull(GfxDevice& device, int cull)
{
    GfxRasterState desc;
    desc.cullMode = cull;
    device.SetRasterState(device.CreateRasterState(desc));
}

// Colour and alpha share the same factors. A write mask of 0 turns colour output off, which
// RenderDeferredLight uses to draw a light volume into the stencil alone.
void SetBlend(GfxDevice& device, uint8_t src, uint8_t dst, uint8_t writeMask)
{
    GfxBlendState desc;
    desc.srcBlend = desc.srcBlendAlpha = src;
    desc.dstBlend = desc.dstBlendAlpha = dst;
    desc.renderTargetWriteMask = writeMask;
    device.SetBlendState(device.CreateBlendState(desc));
}

// Front and back faces get identical settings, so the outcome of a stencil draw does not depend on
// winding. The volume marking relies on this, since it draws both sides and lets each flip the
// same bit. Note the argument order: pass, then stencil fail, then depth fail.
GfxStencilState SideStencil(uint8_t readMask, uint8_t writeMask, uint8_t func, uint8_t pass, uint8_t fail,
                            uint8_t zfail)
{
    GfxStencilState s;
    s.stencilEnable = 1;
    s.readMask = readMask;
    s.writeMask = writeMask;
    s.stencilFuncFront = s.stencilFuncBack = func;
    s.stencilPassOpFront = s.stencilPassOpBack = pass;
    s.stencilFailOpFront = s.stencilFailOpBack = fail;
    s.stencilZFailOpFront = s.stencilZFailOpBack = zfail;
    return s;
}

void DisableStencil(GfxDevice& device)
{
    GfxStencilState off;
    // The negated base cancels the one SetStencil adds: with a base of 16 the reference becomes
    // -16 + 16 = 0.
    SetStencil(device, off, -device.GetStencilRefBase());
}

// ---- Light volume meshes -------------------------------------------------

Mesh* MakeMesh(const char* name, const std::vector<Vector3f>& positions, const std::vector<uint32_t>& indices)
{
    // The mesh is referred to only by the instance ID that LightMesh stores, and it lives until
    // ForgetDeferredMaterials destroys it.
    Mesh* mesh = NewObject<Mesh>();
    mesh->Reset();
    mesh->SetName(name);
    mesh->SetHideFlags(kHideAndDontSave);
    mesh->SetVertices(positions.data(), positions.size());
    // Volumes are drawn by position; the normal channel mirrors it so the
    // shaders' second input has data.
    mesh->SetNormals(positions.data(), positions.size());
    mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kMeshTopologyTriangles, 0);
    return mesh;
}

// A unit icosahedron, its triangles wound outwards.
void Icosahedron(std::vector<Vector3f>& p, std::vector<uint32_t>& t)
{
    // The golden ratio, about 1.618. The twelve points made of 0, 1 and g all lie sqrt(1 + g * g),
    // about 1.902, from the origin, so normalizing keeps the shape regular and puts its corners on
    // the unit sphere.
    const float g = (1.0f + std::sqrt(5.0f)) * 0.5f;
    const float v[12][3] = {{-1, g, 0},  {1, g, 0},  {-1, -g, 0}, {1, -g, 0}, {0, -1, g},  {0, 1, g},
                            {0, -1, -g}, {0, 1, -g}, {g, 0, -1},  {g, 0, 1},  {-g, 0, -1}, {-g, 0, 1}};
    for (const auto& c : v)
        p.push_back(Normalize(Vector3f(c[0], c[1], c[2])));
    const uint32_t f[20][3] = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                               {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                               {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    for (const auto& tri : f)
        t.insert(t.end(), {tri[0], tri[1], tri[2]});
}

// Each subdivision splits every triangle in four and pushes the new corners
// onto the sphere.
void Subdivide(std::vector<Vector3f>& p, std::vector<uint32_t>& t)
{
    std::vector<uint32_t> out;
    // Remembers the midpoint made for each edge, so that two triangles sharing an edge also share
    // the new vertex. The linear search is enough for meshes this small: two rounds go from 12
    // vertices and 20 triangles to 42 and 80, then to 162 and 320.
    std::vector<std::pair<uint64_t, uint32_t>> mids;
    auto mid = [&](uint32_t a, uint32_t b)
    {
        // Ordering the two indices makes the key independent of direction. Neighbouring triangles
        // walk their shared edge in opposite ways, and 3, 7 and 7, 3 must both give 3 in the high
        // half and 7 in the low half.
        const uint64_t key = (uint64_t(std::min(a, b)) << 32) | std::max(a, b);
        for (const auto& m : mids)
            if (m.first == key)
                return m.second;
        p.push_back(Normalize((p[a] + p[b]) * 0.5f));
        mids.emplace_back(key, uint32_t(p.size() - 1));
        return uint32_t(p.size() - 1);
    };
    for (size_t i = 0; i + 2 < t.size(); i += 3)
    {
        const uint32_t a = t[i], b = t[i + 1], c = t[i + 2];
        const uint32_t ab = mid(a, b), bc = mid(b, c), ca = mid(c, a);
        // Three corner triangles and the middle one, each listed in the turning order of a, b, c,
        // so the winding of the source triangle survives.
        out.insert(out.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
    }
    t.swap(out);
}

// The volumes are drawn around the shaded pixels, so they must contain the
// unit sphere: the faces of a coarse polyhedron cut inside it.
void ScaleToContainUnitSphere(std::vector<Vector3f>& p, const std::vector<uint32_t>& t)
{
    // Finds the smallest distance from the origin to a face plane. For the plain icosahedron that
    // is about 0.795, so dividing by it moves the corners out to about 1.258 and the faces out to
    // touch the unit sphere. Starting at 1 means the mesh is never shrunk.
    float inner = 1.0f;
    for (size_t i = 0; i + 2 < t.size(); i += 3)
    {
        const Vector3f n = Normalize(Cross(p[t[i + 1]] - p[t[i]], p[t[i + 2]] - p[t[i]]));
        // The absolute value makes the distance independent of the winding of the face.
        inner = std::min(inner, std::fabs(Dot(n, p[t[i]])));
    }
    for (Vector3f& v : p)
        v = v / inner;
}

// Shapes come in unit size around the light's origin, and RenderLightGeometry scales them by the
// light's range. The order in the sphere cases matters: scaling comes after the subdivisions,
// because each of those puts its new corners back at distance 1.
Mesh* BuildLightMesh(int which)
{
    std::vector<Vector3f> p;
    std::vector<uint32_t> t;
    switch (which)
    {
        case kLightGeometryIcosahedron:
            Icosahedron(p, t);
            ScaleToContainUnitSphere(p, t);
            return MakeMesh("icosahedron.fbx", p, t);
        case kLightGeometryIcosphere:
            Icosahedron(p, t);
            Subdivide(p, t);
            Subdivide(p, t);
            ScaleToContainUnitSphere(p, t);
            return MakeMesh("icosphere.fbx", p, t);
        case kLightGeometryPyramid:
            // Apex at the light, base at z = 1 spanning x, y in [-1, 1].
            p = {Vector3f(0, 0, 0), Vector3f(-1, -1, 1), Vector3f(1, -1, 1), Vector3f(1, 1, 1), Vector3f(-1, 1, 1)};
            t = {0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 1, 4, 1, 2, 3, 1, 3, 4};
            return MakeMesh("pyramid.fbx", p, t);
        default:
            // The reflection-probe box: a unit cube around the origin.
            for (int i = 0; i < 8; ++i)
                p.push_back(Vector3f(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
            // Bits 0, 1 and 2 of a corner's index choose the sign of x, y and z, so corner 5 is
            // (0.5, -0.5, 0.5). Each run of six indices is one face: the first uses corners 0, 2,
            // 3 and 1, which all have z = -0.5.
            t = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                 2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
            return MakeMesh("Cube.fbx", p, t);
    }
}

// Builds a mesh on its first use and again whenever the stored ID no longer resolves. The index
// must be below 5, the size of gLightMeshes.
Mesh* LightMesh(int which)
{
    Mesh* mesh = dynamic_instanceid_cast<Mesh>(Object::IDToPointer(gLightMeshes[which]));
    if (mesh == nullptr)
    {
        mesh = BuildLightMesh(which);
        gLightMeshes[which] = mesh != nullptr ? mesh->GetInstanceID() : 0;
    }
    return mesh;
}

// ---- Frame state ----------------------------------------------------------

struct DeferredLight
{
    // Borrowed from the cull results' lighting data, which must stay alive and unmoved for the
    // whole render.
    const ActiveLight* active = nullptr;
    // Held by this entry from PrepareLightList until ReleaseLightList gives it back. Null means no
    // shadow map was started for the light.
    ShadowMapJobHeader* shadowJob = nullptr;
    // Shadows an earlier pass of this render left in the camera's cache (a
    // copy: storing another light may move the cache's entries).
    bool hasCached = false;
    LightShadows cached;
};

// The state of one deferred render, made on the stack by RunDeferredShading or RunLegacyDeferred.
// The references point to the loop's camera, the device and the shared pass context, so changes
// made through them last beyond the frame.
struct DeferredFrame
{
    RenderLoop& loop;
    Camera& camera;
    GfxDevice& device;
    ShaderPassContext& context;
    bool hdr = false;
    // For each layer, the stencil bit its objects carry, or 0. CollectLights has to fill it before
    // objects are drawn, as both the object references and the light masks come from this table.
    uint8_t layers[32] = {};
    std::vector<DeferredLight> lights; // main light last
    // World bounds of the shadow receivers within shadow distance. DrawMarkedObjects grows them
    // and PrepareLightList reads them, which is why lights are prepared after the objects are
    // drawn.
    MinMaxAABB receivers;
    // Set when an object left to the forward path receives shadows in range. TakeLightShadows then
    // tries to keep the maps in the camera's cache instead of releasing them.
    bool leftoverReceivesShadows = false;
    // Holds the fade centre only briefly inside SetFrameConstants; from then on it holds the
    // result of ComputeLightShadowData, which the light passes read.
    Vector4f shadowFade = Vector4f(0, 0, 0, 0);
    float shadowDistance = 0.0f;
    RenderTexture* depthTexture = nullptr; // what the light shaders read as depth
    bool depthIsCopy = false;
    // The matrices at the start of RunLightPasses. TakeLightShadows puts them back after shadow
    // drawing has replaced them.
    Matrix4x4f savedView, savedProjection;

    DeferredFrame(RenderLoop& l)
        : loop(l), camera(l.GetCamera()), device(GetGfxDevice()), context(GetSharedPassContext())
    {
    }
};

// Null when the loop has no cull results or they carry no lighting; CollectLights then leaves the
// frame without lights.
const ActiveLights* FrameLights(const RenderLoop& loop)
{
    const CullResults* results = loop.GetCullResults();
    return results != nullptr && results->lighting != nullptr ? &results->lighting->lights : nullptr;
}

// The main light is left out of the loop and appended afterwards, so a main light A with B and C
// is drawn in the order B, C, A. Unlike the others it is added without a look at its visible flag.
void CollectLights(DeferredFrame& f)
{
    f.lights.clear();
    const ActiveLights* lights = FrameLights(f.loop);
    std::vector<uint32_t> masks;
    if (lights != nullptr)
    {
        const ActiveLight* main = lights->GetMainLight();
        for (const ActiveLight& a : lights->lights)
        {
            if (a.light == nullptr || !a.visible || &a == main)
                continue;
            f.lights.push_back(DeferredLight{&a, nullptr, false, {}});
        }
        if (main != nullptr && main->light != nullptr)
            f.lights.push_back(DeferredLight{main, nullptr, false, {}});
        // Lights with an empty culling mask are left out: one such mask would mark all 32 layers
        // as excluded and use up the few stencil bits there are for layers.
        for (const DeferredLight& l : f.lights)
            if (l.active->light->GetCullingMask() != 0)
                masks.push_back(l.active->light->GetCullingMask());
    }
    // Called even without lights, since a count of 0 is what clears the table.
    BuildCulledLayerStencilTable(masks.data(), int(masks.size()), f.layers);
}

// The current shadow quality, or 0 without quality settings. At 0 no shadow is prepared or drawn,
// and at 1 TakeLightShadows lowers each shadowed light to shadow type 1.
int QualityShadows()
{
    const QualitySettings* quality = GetQualitySettingsPointer();
    return quality != nullptr ? quality->GetCurrent().shadows : 0;
}

// Goes through all lights before the first one is drawn and gives each either a copy of its cached
// shadows or a new shadow map job. It must run after DrawMarkedObjects, which collects the
// receiver bounds.
void PrepareLightList(DeferredFrame& f)
{
    const CullResults* results = f.loop.GetCullResults();
    if (results == nullptr || QualityShadows() == 0)
        return;
    for (DeferredLight& l : f.lights)
    {
        const LightShadows* cached = FindCachedShadows(f.loop.GetShadowCache(), *l.active->light);
        l.hasCached = cached != nullptr;
        if (cached != nullptr)
            l.cached = *cached;
        // A cached map makes a new job needless, and without valid receiver bounds there is
        // nothing to cast onto. A light that gets neither is drawn unshadowed by TakeLightShadows.
        if (!l.hasCached && l.active->shadowData != nullptr && l.active->hasShadows && f.receivers.IsValid())
            l.shadowJob = StartShadowMap(*results, *l.active, f.receivers);
    }
}

// Must run on each path that went through PrepareLightList, or the job headers stay held. The
// early returns of both Run functions come before that call, so they have nothing to release.
void ReleaseLightList(DeferredFrame& f)
{
    for (DeferredLight& l : f.lights)
    {
        l.hasCached = false;
        l.cached = LightShadows();
        if (l.shadowJob != nullptr)
        {
            ReleaseShadowMapHeader(l.shadowJob);
            l.shadowJob = nullptr;
        }
    }
}

// Frame values both paths set before their first pass.
void SetFrameConstants(DeferredFrame& f)
{
    // Besides the builtin values this fills f.shadowDistance and f.shadowFade. The distance has to
    // be known before objects are drawn, as ObjectBeyondShadows compares against it.
    float distance = 0.0f, radius = 0.0f;
    GetShadowFadeCenterAndRange(f.camera, f.shadowFade, distance, radius);
    f.shadowDistance = distance;
    SetBuiltinVectorByName(f.device, "velto_ShadowFadeCenterAndType", f.shadowFade.x, f.shadowFade.y, f.shadowFade.z,
                           f.shadowFade.w);
    const Vector4f lightmapFade = ComputeLightShadowData(f.camera, 1.0f, distance, radius);
    // Replaces the fade centre, which has just been uploaded, with the fade values the light
    // passes use.
    f.shadowFade = lightmapFade;
    RenderSettings* settings = GetRenderSettingsPointer();
    const ColorRGBA ambient = settings != nullptr
                                  ? DeferredAmbient(settings->GetAmbientSkyColorRaw(), settings->GetAmbientIntensity(),
                                                    GetActiveColorSpace() == kLinearColorSpace)
                                  : ColorRGBA(0, 0, 0, 0);
    SetBuiltinVectorByName(f.device, "velto_Ambient", ambient.r, ambient.g, ambient.b, ambient.a);
    SetBuiltinVectorByName(f.device, "velto_LightmapFade", lightmapFade.x, lightmapFade.y, 1.0f, 1.0f);
}

// A texture the lighting shaders read: globally, and on the loop's own
// materials, whose sheets hold every texture their programs sample.
void SetFrameTexture(DeferredFrame& f, const char* name, Texture* texture)
{
    const int id = Name(name);
    f.context.properties.SetTexture(id, texture);
    for (int slot : {int(kRenderPathDeferred), int(kRenderPathLegacyDeferred), int(kDeferredReflectionsSlot)})
        if (Material* m = GetDeferredMaterial(slot))
            m->SetTexture(id, texture);
}

// Values the lighting shaders read, set the same way.
void SetFrameFloat(DeferredFrame& f, const char* name, float value)
{
    const int id = Name(name);
    f.context.properties.SetFloat(id, value);
    for (int slot : {int(kRenderPathDeferred), int(kRenderPathLegacyDeferred), int(kDeferredReflectionsSlot)})
        if (Material* m = GetDeferredMaterial(slot))
            m->SetFloat(id, value);
}

void SetFrameVector(DeferredFrame& f, const char* name, const float value[4])
{
    const int id = Name(name);
    f.context.properties.SetVector(id, value);
    for (int slot : {int(kRenderPathDeferred), int(kRenderPathLegacyDeferred), int(kDeferredReflectionsSlot)})
        if (Material* m = GetDeferredMaterial(slot))
            m->SetColor(id, ColorRGBA(value[0], value[1], value[2], value[3]));
}

// Compares the shadow distance with the nearest point of the object's bounds along the view. The
// extents are projected on the view's depth axis: with a shadow distance of 50 and a projected
// half size of 5, an object at 60 starts at 55 and is beyond, while one at 54 starts at 49 and is
// not.
bool ObjectBeyondShadows(const DeferredFrame& f, const RenderObjectData& object)
{
    const Matrix4x4f& view = f.loop.GetViewMatrix();
    const Vector3f& e = object.node->worldAABB.m_Extent;
    const float projected =
        std::fabs(view.Get(2, 0)) * e.x + std::fabs(view.Get(2, 1)) * e.y + std::fabs(view.Get(2, 2)) * e.z;
    return f.shadowDistance < object.distanceAlongView - projected;
}

// The ambient coefficients, or zeros if there is no source or it gives none. The zero array is
// static, so the pointer the draw loops keep in lastSH stays valid between objects.
const float* ObjectSH()
{
    const ForwardLightingSource& source = ForwardLights();
    static const float kZero[kForwardSHCoefficients] = {};
    const float* sh = source.ambientSH != nullptr ? source.ambientSH() : nullptr;
    return sh != nullptr ? sh : kZero;
}

// The G-buffer pass of deferred shading and the normals pass of legacy
// deferred lighting: one pass type per object, stencil marked.
void DrawMarkedObjects(DeferredFrame& f, dynamic_array<RenderObjectData>& objects, int passType, bool setLighting,
                       dynamic_array<RenderObjectData>* leftovers)
{
    GfxDevice& device = f.device;
    // Each pixel that passes the depth test takes the object's reference; a hidden one leaves the
    // stencil as it is, so the final value belongs to the front surface. Write mask 239 leaves the
    // bit of value 16 untouched.
    const GfxStencilState stencil = SideStencil(255, 239, kCompareAlways, kOpReplace, kOpKeep, kOpKeep);
    DrawBatcher batcher(device, f.context);
    // Dynamic batching is allowed only for the pass that also sets lighting, which is the G-buffer
    // pass; the legacy normals pass turns it off.
    batcher.SetDynamicBatchingAllowed(setLighting);
    LightmapSTSetter lightmapST(batcher);
    device.SetViewMatrix(f.loop.GetViewMatrix());
    const float* lastSH = nullptr;
    RenderStateKey currentKey;
    bool haveKey = false;
    int lastPass = -1, lastReference = -1;
    const VertexChannelBindings* lastBindings = nullptr;
    const ForwardEnvironmentSource& environment = ForwardEnvironment();
    for (RenderObjectData& object : objects)
    {
        if (object.node == nullptr || object.node->renderer == nullptr || object.material == nullptr)
            continue;
        BaseRenderer& renderer = *object.node->renderer;
        const bool beyond = ObjectBeyondShadows(f, object);
        // Done before the subshader check on purpose, so that objects left to the forward path
        // also widen the bounds and the shadow maps cover them.
        if (!beyond && renderer.GetReceiveShadows())
        {
            f.receivers.Encapsulate(object.node->worldAABB.GetMin());
            f.receivers.Encapsulate(object.node->worldAABB.GetMax());
        }
        const int sub = FindSubShaderWithPassType(object, passType);
        // No subshader has the wanted pass type, so the object cannot be drawn here. It goes to
        // the leftovers in its sorted position.
        if (sub < 0)
        {
            if (leftovers != nullptr)
                leftovers->push_back(object);
            if (!beyond && renderer.GetReceiveShadows())
                f.leftoverReceivesShadows = true;
            continue;
        }
        const RenderStateKey key = MakeRenderStateKey(object);
        bool stateChanged = false;
        if (!haveKey || !SameRenderState(key, currentKey))
        {
            // Draws already collected belong to the old state and must go out before the fade or
            // the face winding changes.
            batcher.Flush();
            currentKey = key;
            haveKey = true;
            SetLODFadeState(device, f.context, object.node->lodFade);
            SetOddNegativeScale(device, object.OddNegativeScale());
            stateChanged = true;
        }
        else if (object.shader->IsBatchingDisabled(object.node->lodFade))
            batcher.Flush();
        if (setLighting)
        {
            lightmapST.Apply(renderer, object.staticBatchID);
            const float* sh = ObjectSH();
            // Compares the coefficients and sets them only when they differ. Needless writes could
            // count as changed vectors, which would force the pass to be applied again and break
            // the batch.
            if (lastSH == nullptr || std::memcmp(sh, lastSH, sizeof(float) * kForwardSHCoefficients) != 0)
                SetSHConstants(batcher, sh);
            lastSH = sh;
        }
        // Picks up changes made through the batcher by the lightmap offsets or the ambient
        // coefficients; the pass then has to be applied again before the next draw.
        if (batcher.TakeVectorsChanged())
            stateChanged = true;
        // Indices 0xFFFE and above do not refer to a lightmap, so such objects count as not
        // lightmapped in the stencil reference.
        const bool lightmapped = object.StaticLightmapIndex() < 0xFFFE;
        const int reference =
            DeferredObjectStencilReference(lightmapped, false, beyond, f.layers[renderer.BaseGetLayer() & 31]);
        const Prismel::SubShader& subShader = *object.shader->GetRuntime()->subShaders[size_t(sub)];
        for (size_t p = 0; p < subShader.passes.size(); ++p)
        {
            if (subShader.passes[p]->passType != passType)
                continue;
            // The stencil reference is part of the test because a batch is drawn with a single
            // reference: two objects alike in all but their layer bit cannot share one. An object
            // with two passes of the type applies each in turn, since p then differs from
            // lastPass.
            if (int(p) != lastPass || reference != lastReference || stateChanged)
            {
                batcher.Flush();
                if (environment.setupLightmaps != nullptr)
                    environment.setupLightmaps(renderer, f.context);
                const VertexChannelBindings* bindings = ApplyObjectPass(*object.material, object.shader, sub, int(p),
                                                                        f.context, renderer.GetCustomProperties());
                // Set after the pass has been applied, so that the marking stencil is the one in
                // force for the draws.
                SetStencil(device, stencil, reference);
                lastPass = int(p);
                lastReference = reference;
                stateChanged = false;
                // Nothing can be drawn with this pass. Resetting lastPass makes the next object
                // apply its pass again and not draw with the bindings of an earlier one.
                if (bindings == nullptr)
                {
                    lastPass = -1;
                    continue;
                }
                lastBindings = bindings;
            }
            // The applied pass stays for the following draws of this key.
            batcher.Add(renderer, *object.node, object.subsetIndex, lastBindings, true);
        }
    }
    batcher.Flush();
    SetOddNegativeScale(device, false);
}

// ---- Light geometry -------------------------------------------------------

// A quad over a viewport rectangle; each corner carries its camera-space
// point as its normal, from which the shaders rebuild the view ray.
void DrawScreenQuad(DeferredFrame& f, const VertexChannelBindings* bindings, float x0, float x1, float y0, float y1,
                    float z)
{
    if (bindings == nullptr)
        return;
    const Matrix4x4f& toCamera = f.camera.GetWorldToCameraMatrix();
    const float corners[4][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    Vector3f points[4];
    // Takes each viewport corner to world space at distance z and on into camera space. The vertex
    // itself stays in 0 to 1, which the orthographic projection below maps onto the viewport, so
    // position and view ray travel separately.
    for (int i = 0; i < 4; ++i)
        points[i] = toCamera.MultiplyPoint3(f.camera.ViewportToWorldPoint(Vector3f(corners[i][0], corners[i][1], z)));
    // Restores the device's matrices when the function returns, so the identity and orthographic
    // ones set below do not reach the next light.
    ScopedDeviceMatrices matrices(f.device);
    Matrix4x4f ortho;
    ortho.MakeOrthographic(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, f.camera.GetFar());
    f.device.SetWorldMatrix(Matrix4x4f::identity);
    f.device.SetViewMatrix(Matrix4x4f::identity);
    f.device.SetProjectionMatrix(ortho);
    f.device.ImmediateBegin(kPrimitiveQuads, bindings);
    for (int i = 0; i < 4; ++i)
    {
        f.device.ImmediateNormal(points[i].x, points[i].y, points[i].z);
        f.device.ImmediateTexCoord(0, corners[i][0], corners[i][1], 0.0f);
        f.device.ImmediateVertex(corners[i][0], corners[i][1], 0.0f);
    }
    f.device.ImmediateEnd();
}

// The inverse of the matrix the light stores, used to place the spot pyramid with its apex at the
// light and its axis along the light's own z.
Matrix4x4f LightLocalToWorld(const Light& light)
{
    Matrix4x4f toWorld;
    Matrix4x4f::InvertAffine(light.GetWorldToLocalMatrix(), toWorld);
    return toWorld;
}

// Draws the area a light can reach: a quad over its screen rectangle, a pyramid for a spot or a
// sphere mesh for a point light. The caller sets the depth, cull and stencil state first, as the
// same shape serves for marking and for shading.
void RenderLightGeometry(DeferredFrame& f, const ActiveLight& active, bool asQuad,
                         const VertexChannelBindings* bindings)
{
    if (bindings == nullptr)
        return;
    const Light& light = *active.light;
    const Rectf& r = active.screenRect;
    const DeferredLightGeometry geometry = ChooseDeferredLightGeometry(light.GetType(), asQuad, r.height);
    if (geometry == kLightGeometryQuad)
    {
        // Directional lights, and lights with an empty screen rectangle, cover the whole viewport.
        // A rectangle with x = 0.25 and width 0.5 gives a quad from 0.25 to 0.75.
        const bool whole = light.GetType() == kLightDirectional || r.width <= 0.0f;
        DrawScreenQuad(f, bindings, whole ? 0.0f : r.x, whole ? 1.0f : r.x + r.width, whole ? 0.0f : r.y,
                       whole ? 1.0f : r.y + r.height, f.camera.GetNear() * 1.001f);
        return;
    }
    Mesh* mesh = LightMesh(geometry);
    if (mesh == nullptr)
        return;
    const float range = light.GetRange();
    Matrix4x4f matrix, scale;
    if (geometry == kLightGeometryPyramid)
    {
        // A very wide spot has a cotangent near 0; the floor keeps the division below finite.
        const float c = std::max(light.GetCotanHalfSpotAngle(), 1e-4f);
        // Fits the unit pyramid to the cone: at range 10 a 90 degree spot has a cotangent of 1 and
        // a base reaching 10 to each side, while a 60 degree spot has 1.732 and reaches about 5.8.
        scale.MakeScale(Vector3f(range / c, range / c, range));
        matrix = LightLocalToWorld(light) * scale;
    }
    else
    {
        Matrix4x4f translation;
        // Only moved and scaled, as a sphere needs no rotation. The meshes contain the unit
        // sphere, so after scaling by the range they contain everything the light reaches.
        translation.MakeTranslation(light.GetWorldPosition());
        scale.MakeScale(Vector3f(range, range, range));
        matrix = translation * scale;
    }
    Matrix4x4f view = f.loop.GetViewMatrix();
    DrawMeshNow(*bindings, *mesh, matrix, -1, &view);
}

// ---- Lights ---------------------------------------------------------------

void SetLightMatrix(DeferredFrame& f, const Light& light)
{
    const Matrix4x4f& toLight = light.GetWorldToLocalMatrix();
    Matrix4x4f m = toLight;
    if (light.GetType() == kLightDirectional)
    {
        Matrix4x4f t, s;
        t.MakeTranslation(Vector3f(0.5f, 0.5f, 0.0f));
        // With a cookie size of 10, light-space x from -5 to 5 becomes 0 to 1, centred on the
        // light by the offset of 0.5. A size of 0 falls back to a scale of 1 instead of dividing
        // by it.
        const float size = light.GetCookieSize() != 0.0f ? 1.0f / light.GetCookieSize() : 1.0f;
        s.MakeScale(Vector3f(size, size, 0.0f));
        m = t * s * toLight;
    }
    else if (light.GetType() == kLightSpot)
    {
        Matrix4x4f t, s, projection;
        t.MakeTranslation(Vector3f(0.5f, 0.5f, 0.0f));
        // After the division by w this takes -1 to 1 and 1 to 0, which moves the projected range
        // into texture coordinates and flips both axes.
        s.MakeScale(Vector3f(-0.5f, -0.5f, 1.0f));
        projection.MakePerspectiveCotangent(light.GetCotanHalfSpotAngle(), 0.0f, light.GetRange());
        m = t * s * projection * toLight;
    }
    else if (light.GetType() != kLightPoint)
        return;
    SetBuiltinMatrixByName(f.device, "_LightMatrix0", m);
}

// Binds the light's cookie with a mip bias of -8 (the sharpest level) for
// the light's passes; returns it so the caller can put the bias back.
Texture* SetLightCookie(DeferredFrame& f, Material& material, const Light& light, float& savedBias)
{
    Texture* cookie = dynamic_instanceid_cast<Texture>(Object::IDToPointer(light.GetCookie()));
    if (cookie == nullptr && light.GetType() == kLightSpot)
    {
        // The default spot cookie is remembered by ID across calls. The ID stays 0 while the
        // settings have no cookie to give, so the lookup is tried again for the next spot light.
        static InstanceID spotCookie = 0;
        if (spotCookie == 0)
            if (RenderSettings* settings = GetRenderSettingsPointer())
                if (Texture2D* t = settings->GetDefaultSpotCookie())
                    spotCookie = t->GetInstanceID();
        cookie = dynamic_instanceid_cast<Texture>(Object::IDToPointer(spotCookie));
    }
    material.SetTexture(Name("_LightTexture0"), cookie != nullptr ? cookie : GetWhiteTexture());
    (void)f;
    // The bias belongs to the texture and not to the material, so it would affect each other user
    // of the cookie. RenderDeferredLight restores it after the light's last pass; savedBias is
    // written only when a cookie is returned.
    if (cookie != nullptr)
    {
        savedBias = cookie->GetMipMapBias();
        cookie->SetMipMapBias(-8.0f);
    }
    return cookie;
}

// The light's shadows for its passes: from the camera's cache, or drawn from
// its job (a directional light collected through the screen). Shadows the
// forward leftovers will want again are stored in the cache; the others are
// the caller's to release (owned = true). Null texture: unshadowed.
RenderTexture* TakeLightShadows(DeferredFrame& f, DeferredLight& entry, bool& screenSpace, bool& owned)
{
    screenSpace = false;
    owned = false;
    // Cleared before any early return, so an unshadowed light does not inherit the shadow variant
    // of the light before it.
    ClearShadowKeywords(f.context.keywords);
    if (QualityShadows() == 0 || (entry.shadowJob == nullptr && !entry.hasCached))
        return nullptr;
    const Light& light = *entry.active->light;
    int shadowType = light.GetShadowType();
    if (QualityShadows() == 1 && shadowType != 0)
        shadowType = 1;
    SetShadowKeywords(f.context.keywords, light.GetType(), shadowType, false, SoftShadowsAllowedForReceivers());
    // Shadow drawing starts from the loop's view and without a stencil test; the previous light
    // may have left its own test on, which would reject shadow pixels.
    f.device.SetViewMatrix(f.loop.GetViewMatrix());
    DisableStencil(f.device);
    LightShadows drawn;
    const LightShadows* shadows = entry.hasCached ? &entry.cached : nullptr;
    if (shadows == nullptr)
    {
        if (light.GetType() == kLightDirectional && f.depthTexture != nullptr)
            SetFrameTexture(f, "_CameraDepthTexture", f.depthTexture);
        bool rendered = false;
        if (light.GetType() == kLightDirectional && !ScreenSpaceShadowsSupported())
        {
            // The light pass reads a directional light's shadows through the
            // screen on every device; only the forward receivers need the
            // device's support for it.
            RenderTexture* map = RenderShadowMapForReceivers(f.camera, *entry.shadowJob, f.context);
            drawn.shadowMap =
                map != nullptr ? CollectScreenSpaceShadows(f.camera, light, map, shadowType, f.context) : nullptr;
            drawn.screenSpace = rendered = drawn.shadowMap != nullptr;
            drawn.lightType = kLightDirectional;
            drawn.shadowType = shadowType;
        }
        else
            rendered = RenderLightShadows(f.camera, *entry.shadowJob, true, f.context, drawn);
        // Failing to draw the map is no error for the light: keywords and matrices are put back
        // and it is drawn unshadowed.
        if (!rendered)
        {
            ClearShadowKeywords(f.context.keywords);
            f.device.SetProjectionMatrix(f.savedProjection);
            f.device.SetViewMatrix(f.savedView);
            return nullptr;
        }
        shadows = &drawn;
        // Worth keeping only if a forward leftover receives shadows and can read the map. A
        // directional light on a device without screen-space support is the exception: its result
        // was collected through the screen, which the forward receivers there cannot use.
        const bool keep = f.leftoverReceivesShadows &&
                          !(light.GetType() == kLightDirectional && !ScreenSpaceShadowsSupported());
        if (keep && f.loop.GetShadowCache() != nullptr)
        {
            // The entry takes its own copy, since drawn ends with this call and the cache may move
            // its entries. The owned flag stays false, because the texture now belongs to the
            // cache and must not be released by the caller.
            entry.cached = StoreCachedShadows(*f.loop.GetShadowCache(), light, drawn);
            entry.hasCached = true;
            shadows = &entry.cached;
        }
        else
            owned = true;
    }
    // Cascades, matrices, fade values, texel offsets and the keywords the
    // light shader's shadow variants are chosen by.
    SetLightShadowsForDrawing(f.camera, light, *shadows, f.context);
    if (shadows->lightType != kLightDirectional)
        SetBuiltinMatrixByName(f.device, "_World2Shadow", shadows->worldToShadow[0]);
    screenSpace = shadows->screenSpace;
    RenderTexture* texture = shadows->shadowMap;
    // Shadow drawing has changed both matrices, and the light's volume must be drawn with the
    // camera's.
    f.device.SetProjectionMatrix(f.savedProjection);
    f.device.SetViewMatrix(f.savedView);
    return texture;
}

// Returns a shadow texture to the pool; null, as for an unshadowed light, is accepted.
void ReleaseTexture(RenderTexture* texture)
{
    if (texture != nullptr)
        if (TempRenderTexturePool* pool = GetTemporaryRenderTexturePool())
            pool->ReleaseTemporary(texture);
}

// One light into the lighting target. lightPass: the light material's pass
// (0 for deferred shading, HDR 1 / LDR 0 for legacy).
void RenderDeferredLight(DeferredFrame& f, DeferredLight& entry, Material& material, int lightPass,
                         RenderTexture* target, RenderSurfaceBase* depth)
{
    const ActiveLight& active = *entry.active;
    const Light& light = *active.light;
    const int type = light.GetType();
    const int g = DeferredLightmappingClass(light);
    const Vector3f position = light.GetWorldPosition();
    const Vector3f direction = light.GetForward();
    const ColorRGBA color = light.GetFinalColor();
    SetLightMatrix(f, light);
    float cookieBias = 0.0f;
    Texture* cookie = SetLightCookie(f, material, light, cookieBias);

    const bool local = type == kLightSpot || type == kLightPoint;
    // A local light is drawn as a quad when its volume crosses both the near and the far plane,
    // because clipping could then remove front and back faces alike. Lights without a volume are
    // always quads.
    const bool asQuad = type == kLightDirectional || (active.intersectsNear && active.intersectsFar) || !local;
    const float range = std::max(light.GetRange(), 1e-4f);
    // The fourth component is the inverse squared range, 0.01 for a range of 10, which lets a
    // shader scale a squared distance without dividing. The floor on range keeps it finite.
    const float pos[4] = {position.x, position.y, position.z, 1.0f / (range * range)};
    const float dir[4] = {direction.x, direction.y, direction.z, 0.0f};
    const float col[4] = {color.r, color.g, color.b, color.a};
    SetFrameFloat(f, "_LightAsQuad", asQuad ? 1.0f : 0.0f);
    SetFrameVector(f, "_LightPos", pos);
    SetFrameVector(f, "_LightDir", dir);
    SetFrameVector(f, "_LightColor", col);
    SetFrameTexture(f, "_LightTextureB0", GetAttenuationTexture());

    bool screenSpace = false, ownedShadows = false;
    // Has to come before the lighting target is bound, because drawing shadows binds targets of
    // its own and changes the viewport.
    RenderTexture* shadows = TakeLightShadows(f, entry, screenSpace, ownedShadows);
    // White stands for fully lit, so the shader samples a valid texture even without shadows.
    SetFrameTexture(f, "_ShadowMapTexture", shadows != nullptr ? static_cast<Texture*>(shadows) : GetWhiteTexture());
    // The light shader has one program for every kind of light.
    const float kind[4] = {float(type), screenSpace ? 1.0f : 0.0f, 0.0f, 0.0f};
    SetFrameVector(f, "_LightType", kind);
    RenderTexture* targets[1] = {target};
    BindTargets(1, targets, depth);
    // The shadow passes leave their own viewport and scissor behind.
    f.device.DisableScissor();
    f.device.SetViewport(f.camera.GetScreenViewportRectInt());

    const uint8_t culled = LightCulledLayerStencilMask(light.GetCullingMask(), f.layers);
    // Marking first limits shading to pixels inside the volume. It needs a closed volume that
    // neither clip plane cuts, and lightmapping class 0, which has a single stencil pass, since
    // that pass also wipes the mark.
    const bool mark = !active.intersectsNear && !active.intersectsFar && g == 0 && local;
    if (mark)
    {
        // The pass goes first and its blend, cull, depth and stencil states are then overridden,
        // so this draw changes nothing but the mark bit.
        const VertexChannelBindings* bindings = material.SetPass(lightPass, f.context);
        SetBlend(f.device, kBlendOne, kBlendZero, 0);
        SetCull(f.device, kCullOff);
        SetDepth(f.device, kCompareLessEqual, false);
        // The bit flips wherever a face lies behind the scene. A surface inside the volume hides
        // only the back face, one flip, and is marked; one in front of the volume hides both
        // faces, two flips, and one behind it hides neither, so both stay unmarked. With layers to
        // cull, pixels whose stencil equals culled | 192 are passed over.
        SetStencil(f.device,
                   SideStencil(255, kDeferredStencilVolumeMark, culled != 0 ? kCompareNotEqual : kCompareAlways,
                               kOpKeep, kOpKeep, kOpInvert),
                   culled | 192);
        RenderLightGeometry(f, active, false, bindings);
    }
    DeferredLightStencilPass passes[2];
    const int count = DeferredLightStencilPasses(g, culled, mark, passes);
    // The near plane cuts the volume, so its front faces may be missing. The back faces are drawn
    // instead, with a Greater depth test that keeps the surfaces in front of them. Otherwise front
    // faces with LessEqual keep the surfaces behind them.
    const bool inside = local && active.intersectsNear && !active.intersectsFar;
    for (int i = 0; i < count; ++i)
    {
        const Vector4f& fade = f.shadowFade;
        const bool first = i == 0;
        // Only class 2 lights have a second pass. The first sends the fade's z and w in
        // _LightShadowData and ones in velto_LightmapFade; the second sends zeros in
        // _LightShadowData and the fade in velto_LightmapFade.
        SetBuiltinVectorByName(f.device, "velto_LightmapFade", fade.x, fade.y, first ? 1.0f : fade.z,
                               first ? 1.0f : fade.w);
        SetBuiltinVectorByName(f.device, "_LightShadowData", 1.0f - light.GetShadowStrength(), fade.y,
                               first ? fade.z : 0.0f, first ? fade.w : 0.0f);
        // HDR adds the light to the target, while LDR multiplies the target by the shader's
        // output. Both factors are material values, so they are set before SetPass.
        SetFrameFloat(f, "_SrcBlend", f.hdr ? kBlendOne : kBlendDstColor);
        SetFrameFloat(f, "_DstBlend", f.hdr ? kBlendOne : kBlendZero);
        const VertexChannelBindings* bindings = material.SetPass(lightPass, f.context);
        // Shades only marked pixels and writes zero to the mark bit on every outcome, even where
        // the test fails, so the next light starts with clear bits. The write mask protects the
        // object bits. Without a mark nothing is written at all.
        if (mark)
            SetStencil(f.device,
                       SideStencil(uint8_t(passes[i].readMask), kDeferredStencilVolumeMark, kCompareEqual, kOpZero,
                                   kOpZero, kOpZero),
                       passes[i].reference);
        else
            SetStencil(f.device,
                       SideStencil(uint8_t(passes[i].readMask), 255, kCompareEqual, kOpKeep, kOpKeep, kOpKeep),
                       passes[i].reference);
        SetCull(f.device, inside ? kCullFront : kCullBack);
        SetDepth(f.device, inside ? kCompareGreater : kCompareLessEqual, false);
        RenderLightGeometry(f, active, asQuad, bindings);
    }
    // Cached shadows are not owned and stay alive for the forward leftovers.
    if (ownedShadows)
        ReleaseTexture(shadows);
    if (cookie != nullptr)
        cookie->SetMipMapBias(cookieBias);
    f.device.SetUserBackfaceMode(false);
}

// Calls perLight for each light in list order and puts back the wireframe mode, the matrices and
// the keywords around them. The callback may change targets, stencil and cull state; the stencil
// is switched off at the end.
template <typename PerLight> void RunLightPasses(DeferredFrame& f, PerLight perLight)
{
    GfxDevice& device = f.device;
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.SetUserBackfaceMode(false);
    // Read before the scoped changes below, as TakeLightShadows restores exactly these values for
    // each shadowed light.
    f.savedView = device.GetViewMatrix();
    f.savedProjection = device.GetProjectionMatrix();
    {
        ScopedDeviceMatrices matrices(device);
        device.SetWorldMatrix(Matrix4x4f::identity);
        FireCameraEvent(f.camera, kCameraEventBeforeLighting, f.context);
        for (DeferredLight& light : f.lights)
            perLight(light);
    }
    for (int k = 0; k < kLightKeywordCount; ++k)
        f.context.keywords.Disable(k);
    ClearShadowKeywords(f.context.keywords);
    DisableStencil(device);
    device.SetWireframe(wireframe);
}

// ---- Depth ---------------------------------------------------------------

void RenderForwardObjectsDepth(DeferredFrame& f, dynamic_array<RenderObjectData>& list, bool onlyReceivers,
                               RenderTexture* colorOwner, RenderSurfaceBase* depth)
{
    dynamic_array<RenderObjectData> receivers;
    dynamic_array<RenderObjectData>* objects = &list;
    // The callers ask for receivers only when the camera wants no depth texture of its own, in
    // which case the forward objects' depth serves just the main light's shadows. Objects are also
    // dropped if their shader has no entry in group slot 2.
    if (onlyReceivers)
    {
        for (const RenderObjectData& o : list)
        {
            if (o.node == nullptr || o.node->renderer == nullptr || !o.node->renderer->GetReceiveShadows())
                continue;
            const Prismel::CompiledShader* form = o.shader != nullptr ? o.shader->GetRuntime() : nullptr;
            if (form != nullptr && form->groupSlots[2] >= 0)
                receivers.push_back(o);
        }
        if (receivers.empty())
            return;
        objects = &receivers;
    }
    if (objects->empty())
        return;
    // The depth pass needs a colour target bound next to the depth surface, and the caller
    // supplies one that fits it.
    RenderTexture* targets[1] = {colorOwner};
    BindTargets(1, targets, depth);
    RenderSceneDepthPass(*objects, ReplacementSpec{}, false, f.context);
}

bool DepthTexturesSupported()
{
    return GetGfxCaps().supportsRenderTextureFormat[kRTFormatDepth];
}

// A copy of the camera target's depth the light shaders can read.
RenderTexture* RenderDeferredDepthCopy(DeferredFrame& f)
{
    // Other renderers, and devices without the depth format, get null. Deferred shading then
    // reports its first G-buffer texture as the depth output, and legacy falls back to its normals
    // texture.
    const int renderer = f.device.GetRenderer();
    if ((renderer != kRendererGLES3 && renderer != kRendererGLCore) || !DepthTexturesSupported())
        return nullptr;
    RenderTexture* copy = Temporary(f.camera, 0, 0, 2, kRTFormatDepth, 1, "Deferred Depth");
    if (copy == nullptr)
        return nullptr;
    copy->SetFilterMode(1);
    f.loop.SetTemporaryTexture(kSlotDeferredDepth, copy);
    RenderTexture::EnsureCreated(copy);
    // Resolves from whatever depth is bound at this point, so both callers bind the camera's depth
    // surface just before calling.
    f.device.ResolveDepthIntoTexture(copy->GetColorSurface(), copy->GetDepthSurface());
    return copy;
}

// For the GLES2 renderer, where no depth copy is made: the objects are drawn once more, unbatched,
// into a texture with its own depth. It leaves that texture active, so the caller has to bind its
// next target.
RenderTexture* RenderBasePassDepth(DeferredFrame& f, dynamic_array<RenderObjectData>& objects)
{
    RenderTexture* texture = Temporary(f.camera, 0, 0, 2, kRTFormatDepth, 1, "Deferred BasePassDepth");
    if (texture == nullptr)
        return nullptr;
    texture->SetFilterMode(1);
    f.loop.SetTemporaryTexture(kSlotBasePassDepth, texture);
    RenderTexture::SetActive(texture);
    const float clear[4] = {0, 0, 0, 0};
    f.device.Clear(kGfxClearAll, clear, 1.0f, 0);
    f.device.SetViewMatrix(f.loop.GetViewMatrix());
    for (RenderObjectData& object : objects)
    {
        const int sub = FindSubShaderWithPassType(object, kPassTypePrePassBase);
        if (sub < 0 || object.node == nullptr || object.node->renderer == nullptr || object.material == nullptr)
            continue;
        SetLODFadeState(f.device, f.context, object.node->lodFade);
        SetOddNegativeScale(f.device, object.OddNegativeScale());
        const Prismel::SubShader& subShader = *object.shader->GetRuntime()->subShaders[size_t(sub)];
        for (size_t p = 0; p < subShader.passes.size(); ++p)
        {
            if (subShader.passes[p]->passType != kPassTypePrePassBase)
                continue;
            const VertexChannelBindings* bindings =
                ApplyObjectPass(*object.material, object.shader, sub, int(p), f.context, nullptr);
            if (bindings == nullptr)
                continue;
            // No batcher is at work here, so the world matrix has to be set for each draw.
            SetObjectWorldMatrix(f.device, object.node->worldMatrix, uint32_t(object.node->transformType));
            object.node->renderer->Render(object.subsetIndex, *bindings);
        }
    }
    SetOddNegativeScale(f.device, false);
    return texture;
}

// Builds the camera's combined depth and normals texture with a full-screen blit and publishes it
// under its global name. It returns with that texture active, and both callers switch back to the
// camera's target afterwards.
RenderTexture* CombineDepthNormals(DeferredFrame& f)
{
    Material* material = gCombineDepthNormals.Get();
    if (material == nullptr)
        return nullptr;
    RenderTexture* texture = Temporary(f.camera, 0, 0, 0, 0, 1, "Camera DepthNormals");
    if (texture == nullptr)
        return nullptr;
    RenderTexture::SetActive(texture);
    const float clear[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    f.device.Clear(kGfxClearColor, clear, 1.0f, 0);
    Blit(nullptr, texture, material, 0, false, -1);
    f.loop.SetTemporaryTexture(kSlotDepthNormals, texture);
    SetFrameTexture(f, "_CameraDepthNormalsTexture", texture);
    return texture;
}

// Tests the last entry, where CollectLights puts the main light; an empty list gives false. A true
// result means the forward objects' depth is needed before the shadows are collected.
bool MainLightShadowedDirectional(const DeferredFrame& f)
{
    if (f.lights.empty())
        return false;
    const ActiveLight& main = *f.lights.back().active;
    return main.light->GetType() == kLightDirectional && main.hasShadows && main.light->GetShadowType() != 0;
}

// ---- Reflections ---------------------------------------------------------

void SetSkyReflection(DeferredFrame& f)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Bounds from minus to plus infinity contain each point, so the sky is never limited to a box.
    const float boxMin[4] = {-inf, -inf, -inf, 1.0f}, boxMax[4] = {inf, inf, inf, 1.0f};
    const float zero[4] = {0, 0, 0, 0}, one[4] = {0, 0, 0, 1.0f};
    // Used as they are when there is no probe manager; otherwise GetDefaultDecodeValues is handed
    // this array to fill in.
    float decode[4] = {1, 1, 0, 0};
    // The default reflection (the sky's or a custom cube map).
    Texture* sky = GetBlackCubeTexture();
    if (const ReflectionProbes* probes = GetReflectionProbesPointer())
    {
        if (Texture* found = dynamic_instanceid_cast<Texture>(Object::IDToPointer(probes->GetDefaultTexture())))
            sky = found;
        probes->GetDefaultDecodeValues(decode);
    }
    SetFrameTexture(f, "velto_SpecCube0", sky);
    SetFrameVector(f, "velto_SpecCube0_HDR", decode);
    SetFrameVector(f, "velto_SpecCube0_BoxMin", boxMin);
    SetFrameVector(f, "velto_SpecCube0_BoxMax", boxMax);
    SetFrameVector(f, "velto_SpecCube0_ProbePosition", zero);
    SetFrameVector(f, "velto_SpecCube1_ProbePosition", one);
}

void RenderDeferredReflections(DeferredFrame& f, RenderTexture* lighting, RenderSurfaceBase* depth)
{
    Material* material = GetDeferredMaterial(kDeferredReflectionsSlot);
    VELTO_FAIL_IF_MODE(material == nullptr, "Failed to create deferred reflections materials", kLogModeWarning, 0);
    const bool* formats = GetGfxCaps().supportsRenderTextureFormat;
    // Takes format 2 for HDR if the device has it, then the wide format, and format 0 as the last
    // resort.
    const int format = f.hdr && formats[2] ? 2 : (formats[kRTFormatWide] ? kRTFormatWide : 0);
    RenderTexture* reflections = Temporary(f.camera, 0, 0, 0, format, 1, "Deferred Reflections");
    if (reflections == nullptr)
        return;
    f.loop.SetTemporaryTexture(kSlotReflections, reflections);
    RenderTexture* targets[1] = {reflections};
    BindTargets(1, targets, depth);
    const float clear[4] = {0, 0, 0, 0};
    f.device.Clear(kGfxClearColor, clear, 1.0f, 0);
    FireCameraEvent(f.camera, kCameraEventBeforeReflections, f.context);
    SetSkyReflection(f);
    SetFrameFloat(f, "_LightAsQuad", 1.0f);
    SetFrameFloat(f, "_SrcBlend", kBlendOne);
    SetFrameFloat(f, "_DstBlend", kBlendZero);
    const VertexChannelBindings* sky = material->SetPass(0, f.context);
    // Overrides the depth state of the pass just set, so the quad fills the whole texture whatever
    // the scene depth bound with it.
    SetDepth(f.device, kCompareAlways, false);
    DrawScreenQuad(f, sky, 0, 1, 0, 1, f.camera.GetNear() * 1.001f);
    // No reflection probes exist in this engine; the sky is the only one.
    DisableStencil(f.device);
    FireCameraEvent(f.camera, kCameraEventAfterReflections, f.context);
    // The second pass blends the collected reflections into the lighting target, adding in HDR and
    // multiplying in LDR just as the lights do. A material with one pass stops after filling the
    // reflections texture.
    if (material->GetPassCount() > 1)
    {
        SetFrameFloat(f, "_SrcBlend", f.hdr ? kBlendOne : kBlendDstColor);
        SetFrameFloat(f, "_DstBlend", f.hdr ? kBlendOne : kBlendZero);
        SetFrameTexture(f, "_CameraReflectionsTexture", reflections);
        SetFrameFloat(f, "_LightAsQuad", 1.0f);
        RenderTexture* lightingTargets[1] = {lighting};
        BindTargets(1, lightingTargets, depth);
        DrawScreenQuad(f, material->SetPass(1, f.context), 0, 1, 0, 1, f.camera.GetNear() * 1.001f);
    }
}

// ---- Deferred shading ------------------------------------------------------

template <typename Order> void SortObjects(dynamic_array<RenderObjectData>& opaque, JobSyncPoint& join)
{
    // Only starts the sort. The caller must wait on join before reading or changing the array;
    // lists of one or no object need no job.
    if (opaque.size() > 1)
        ParallelRenderSort(join, opaque.data(), opaque.data() + opaque.size(), Order{true});
}

bool RunDeferredShading(RenderLoop& loop, Material& material, dynamic_array<RenderObjectData>& opaque,
                        DeferredPathOutput& out)
{
    DeferredFrame f(loop);
    Camera& camera = f.camera;
    GfxDevice& device = f.device;
    f.hdr = camera.GetUsingHDR();
    JobSyncPoint sorted;
    SortObjects<DeferredOrder>(opaque, sorted);
    // These two steps do not touch the object array, so they run while the sort is still under
    // way.
    SetFrameConstants(f);
    CollectLights(f);
    WaitForJobSyncPoint(sorted);

    // G-buffer: albedo, specular, normals, and the lighting buffer (the HDR
    // target itself, so that light accumulates where it is shown).
    const bool wideFormat = GetGfxCaps().supportsRenderTextureFormat[kRTFormatWide];
    RenderTexture* targets[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        // Lights then blend straight into the camera's target and no resolve is needed at the end.
        // This target belongs to the camera, so it is not put in a temporary slot.
        if (i == 3 && f.hdr && camera.GetCurrentTargetTexture() != nullptr)
        {
            targets[3] = camera.GetCurrentTargetTexture();
            continue;
        }
        targets[i] =
            Temporary(camera, 0, 0, 0, i >= 2 && wideFormat ? kRTFormatWide : 0, i >= 2 ? 1 : 0, "Deferred GBuffer");
        if (targets[i] == nullptr)
            return false;
        loop.SetTemporaryTexture(kSlotGBuffer0 + i, targets[i]);
    }
    RenderSurfaceBase* depth = TargetDepth(camera);
    const uint32_t clearFlags = camera.GetClearFlags();
    const uint32_t loadStore = (clearFlags == kClearNothing ? 4u : 12u) | (f.hdr ? 1u : 0u);
    const float black[4] = {0, 0, 0, 0};
    // A camera that clears nothing keeps the depth already in its target, and only colour is
    // wiped.
    const uint32_t clearWhat = clearFlags == kClearNothing ? kGfxClearColor : kGfxClearAll;
    if (f.hdr && targets[3] == camera.GetCurrentTargetTexture())
    {
        // The camera's own clear fills the lighting target with its background first. The other
        // three are then cleared without it, because a clear with all four bound would turn that
        // background black; only then are all four bound for drawing.
        RenderTexture::SetActive(targets[3]);
        camera.Clear(true);
        BindTargets(3, targets, depth, loadStore);
        device.Clear(clearWhat, black, 1.0f, 0);
        BindTargets(4, targets, depth, loadStore);
    }
    else
    {
        BindTargets(4, targets, depth, loadStore);
        device.Clear(clearWhat, black, 1.0f, 0);
    }
    device.SetViewMatrix(loop.GetViewMatrix());
    FireCameraEvent(camera, kCameraEventBeforeGBuffer, f.context);
    {
        // Objects take no probe reflections of their own in this pass.
        SetFrameTexture(f, "velto_SpecCube0", GetBlackCubeTexture());
        SetFrameTexture(f, "velto_SpecCube1", GetBlackCubeTexture());
    }
    DrawMarkedObjects(f, opaque, kPassTypeDeferred, true, out.leftovers);
    DisableStencil(device);
    FireCameraEvent(camera, kCameraEventAfterGBuffer, f.context);

    // Comes after the G-buffer because the receiver bounds are complete only now.
    PrepareLightList(f);
    if (DepthTexturesSupported() && (MainLightShadowedDirectional(f) || (camera.GetDepthTextureMode() & 1) != 0) &&
        out.leftovers != nullptr)
    {
        // Adds the depth of objects the forward path will draw, so that the copy taken below
        // contains them too. The first G-buffer texture is bound only to accompany the depth
        // surface.
        RenderForwardObjectsDepth(f, *out.leftovers, (camera.GetDepthTextureMode() & 1) == 0, targets[0], depth);
        if (f.hdr)
            RenderTexture::SetActive(camera.GetCurrentTargetTexture());
    }
    RenderTexture* gbuffer[4] = {targets[0], targets[1], targets[2], targets[3]};
    // Binds the camera's depth again, since the steps above may have left another target active
    // and the copy resolves from the bound one.
    BindTargets(1, gbuffer, depth);
    RenderTexture* copy = RenderDeferredDepthCopy(f);
    f.depthTexture = copy;
    f.depthIsCopy = copy != nullptr;
    if (DepthTexturesSupported() && copy != nullptr)
        SetFrameTexture(f, "_CameraDepthTexture", copy);

    static const char* const kGBufferNames[4] = {"_CameraGBufferTexture0", "_CameraGBufferTexture1",
                                                 "_CameraGBufferTexture2", "_CameraGBufferTexture3"};
    // Published only now that the objects are drawn; the fourth is the lighting buffer itself.
    for (int i = 0; i < 4; ++i)
        SetFrameTexture(f, kGBufferNames[i], targets[i]);
    SetFrameTexture(f, "_CameraNormalsTexture", targets[2]);

    RenderDeferredReflections(f, targets[3], depth);

    // Lights: added in HDR, multiplied (encoded) in LDR.
    LightMesh(kLightGeometryIcosahedron);
    RunLightPasses(f, [&](DeferredLight& light) { RenderDeferredLight(f, light, material, 0, targets[3], depth); });
    FireCameraEvent(camera, kCameraEventAfterLighting, f.context);

    FireCameraEvent(camera, kCameraEventBeforeFinalPass, f.context);
    // In LDR the light buffer holds multiplied, encoded light, so pass 1 of the material converts
    // it into the camera's target. The target is cleared first to lay down the background, and
    // wireframe is off so the full-screen blit is filled.
    if (!f.hdr)
    {
        RenderTexture* target = camera.GetCurrentTargetTexture();
        RenderTexture::SetActive(target);
        device.SetUserBackfaceMode(false);
        const bool wireframe = device.GetWireframe();
        device.SetWireframe(false);
        SetFrameFloat(f, "_StencilNonBackground", float(kDeferredStencilNonBackground));
        camera.Clear(true);
        SetFrameTexture(f, "_LightBuffer", targets[3]);
        Blit(targets[3], target, &material, 1, false, -1);
        device.SetWireframe(wireframe);
    }
    FireCameraEvent(camera, kCameraEventAfterFinalPass, f.context);
    if ((camera.GetDepthTextureMode() & 2) != 0)
        out.depthNormalsTexture = CombineDepthNormals(f);
    RenderTexture::SetActive(camera.GetCurrentTargetTexture());

    device.SetViewMatrix(loop.GetViewMatrix());
    device.SetUserBackfaceMode(false);
    SetOddNegativeScale(device, false);
    ReleaseLightList(f);
    // Without a copy the first G-buffer texture is handed out, and depthIsDepthOnly tells the
    // reader which of the two it got.
    out.depthTexture = copy != nullptr ? copy : targets[0];
    out.depthIsDepthOnly = copy != nullptr;
    return true;
}

// ---- Legacy deferred lighting -------------------------------------------

// The light buffer: black and added in HDR, white and multiplied in LDR.
// It is made on the first light that draws, so a frame without lights gets
// a small stand-in instead.
RenderTexture* RenderLegacyLightBuffer(DeferredFrame& f, RenderLoop& loop, Material& material, RenderTexture* normals,
                                       RenderSurfaceBase* depth)
{
    Camera& camera = f.camera;
    GfxDevice& device = f.device;
    // The value that leaves the blending unchanged: 0 where lights are added, 1 where they
    // multiply. A pixel no light reaches therefore reads as unlit in both modes.
    const float clear[4] = {f.hdr ? 0.0f : 1.0f, f.hdr ? 0.0f : 1.0f, f.hdr ? 0.0f : 1.0f, f.hdr ? 0.0f : 1.0f};
    RenderTexture* lightBuffer = nullptr;
    if (DepthTexturesSupported() && f.depthTexture != nullptr)
        SetFrameTexture(f, "_CameraDepthTexture", f.depthTexture);
    SetFrameTexture(f, "_CameraNormalsTexture", normals);
    LightMesh(kLightGeometryIcosahedron);
    RunLightPasses(f,
                   [&](DeferredLight& light)
                   {
                       if (lightBuffer == nullptr)
                       {
                           lightBuffer =
                               Temporary(camera, 0, 0, 0, f.hdr ? device.GetDefaultHDRRenderTextureFormat() : 0, 1,
                                         "Light Buffer");
                           // Skips just this light; lightBuffer stays null, so the next one tries
                           // to create the buffer again.
                           if (lightBuffer == nullptr)
                               return;
                           loop.SetTemporaryTexture(kSlotLightBuffer, lightBuffer);
                           BindTargets(1, &lightBuffer, depth, 4u);
                           // Clears colour only, as the bound depth surface holds the stencil
                           // marks the lights are about to test.
                           device.Clear(kGfxClearColor, clear, 1.0f, 0);
                       }
                       RenderDeferredLight(f, light, material, f.hdr ? 1 : 0, lightBuffer, depth);
                   });
    // RenderDeferredLight changes this value for each light, and the final object pass needs the
    // frame's own back.
    SetBuiltinVectorByName(device, "velto_LightmapFade", f.shadowFade.x, f.shadowFade.y, 1.0f, 1.0f);
    if (lightBuffer == nullptr)
    {
        // Small but cleared to the same neutral value, so sampling it anywhere gives no light.
        lightBuffer = Temporary(camera, 16, 16, 0, 0, 1, "Fake Light Buffer");
        if (lightBuffer != nullptr)
        {
            RenderTexture::SetActive(lightBuffer);
            device.Clear(kGfxClearColor, clear, 1.0f, 0);
        }
    }
    loop.SetTemporaryTexture(kSlotLightBuffer, lightBuffer);
    return lightBuffer;
}

// The final pass draws the objects again, reading the light buffer, with
// its own batching by render state and pass.
void DrawLegacyFinalPass(DeferredFrame& f, RenderLoop& loop, dynamic_array<RenderObjectData>& opaque)
{
    GfxDevice& device = f.device;
    DrawBatcher batcher(device, f.context);
    batcher.SetDynamicBatchingAllowed(false);
    LightmapSTSetter lightmapST(batcher);
    const ForwardEnvironmentSource& environment = ForwardEnvironment();
    device.SetViewMatrix(loop.GetViewMatrix());
    RenderStateKey currentKey;
    bool haveKey = false;
    int lastPass = -1;
    const VertexChannelBindings* bindings = nullptr;
    const float* lastSH = nullptr;
    for (RenderObjectData& object : opaque)
    {
        // Objects without a final pass are skipped. The leftovers were chosen by the base pass
        // alone, so a shader needs both pass types to be drawn fully on this path.
        const int sub = FindSubShaderWithPassType(object, kPassTypePrePassFinal);
        if (sub < 0 || object.node == nullptr || object.node->renderer == nullptr || object.material == nullptr)
            continue;
        BaseRenderer& renderer = *object.node->renderer;
        const RenderStateKey key = MakeRenderStateKey(object);
        bool stateChanged = false;
        if (!haveKey || !SameRenderState(key, currentKey))
        {
            batcher.Flush();
            currentKey = key;
            haveKey = true;
            SetLODFadeState(device, f.context, object.node->lodFade);
            SetOddNegativeScale(device, object.OddNegativeScale());
            stateChanged = true;
        }
        lightmapST.Apply(renderer, object.staticBatchID);
        const float* sh = ObjectSH();
        if (lastSH == nullptr || std::memcmp(sh, lastSH, sizeof(float) * kForwardSHCoefficients) != 0)
            SetSHConstants(batcher, sh);
        lastSH = sh;
        if (batcher.TakeVectorsChanged())
            stateChanged = true;
        const Prismel::SubShader& subShader = *object.shader->GetRuntime()->subShaders[size_t(sub)];
        for (size_t p = 0; p < subShader.passes.size(); ++p)
        {
            if (subShader.passes[p]->passType != kPassTypePrePassFinal)
                continue;
            if (int(p) != lastPass)
            {
                batcher.Flush();
                stateChanged = true;
            }
            // The bindings are kept between objects: the next one with the same key, pass and
            // vectors is added without applying the pass again.
            if (stateChanged)
            {
                if (environment.setupLightmaps != nullptr)
                    environment.setupLightmaps(renderer, f.context);
                bindings = ApplyObjectPass(*object.material, object.shader, sub, int(p), f.context,
                                           renderer.GetCustomProperties());
                lastPass = int(p);
                stateChanged = false;
            }
            if (bindings != nullptr)
                batcher.Add(renderer, *object.node, object.subsetIndex, bindings, true);
        }
    }
    batcher.Flush();
}

bool RunLegacyDeferred(RenderLoop& loop, Material& material, dynamic_array<RenderObjectData>& opaque,
                       DeferredPathOutput& out)
{
    DeferredFrame f(loop);
    Camera& camera = f.camera;
    GfxDevice& device = f.device;
    f.hdr = camera.GetUsingHDR();
    JobSyncPoint sorted;
    SortObjects<LegacyDeferredOrder>(opaque, sorted);
    SetFrameConstants(f);
    CollectLights(f);
    WaitForJobSyncPoint(sorted);
    RenderSurfaceBase* depth = TargetDepth(camera);

    // Normals and specular, stencil marked as the G-buffer is.
    RenderTexture* normals = Temporary(camera, 0, 0, 0, 0, 1, "Deferred NormalsSpec");
    if (normals == nullptr)
        return false;
    loop.SetTemporaryTexture(kSlotNormalsSpec, normals);
    const uint32_t clearFlags = camera.GetClearFlags();
    // Binds the camera's depth with the normals texture, so the stencil marks land where the light
    // passes look for them.
    BindTargets(1, &normals, depth, clearFlags == kClearNothing ? 4u : 12u);
    const float black[4] = {0, 0, 0, 0};
    device.Clear(clearFlags == kClearNothing ? kGfxClearColor : kGfxClearAll, black, 1.0f, 0);
    device.SetViewMatrix(loop.GetViewMatrix());
    FireCameraEvent(camera, kCameraEventBeforeGBuffer, f.context);
    // Lighting is off because this pass writes only normals and specular; lightmaps and ambient
    // light are set up in DrawLegacyFinalPass.
    DrawMarkedObjects(f, opaque, kPassTypePrePassBase, false, out.leftovers);
    DisableStencil(device);
    FireCameraEvent(camera, kCameraEventAfterGBuffer, f.context);

    PrepareLightList(f);
    RenderTexture* depthTexture = normals;
    RenderTexture* colorOwner = normals;
    RenderSurfaceBase* depthSurface = depth;
    bool depthOnly = false;
    // Here the readable depth comes from a second draw into a texture. Forward objects must then
    // add their depth to that texture, so colorOwner and depthSurface move along with it, while
    // the lights still test the camera's own surface.
    if (device.GetRenderer() == kRendererGLES2)
        if (RenderTexture* base = RenderBasePassDepth(f, opaque))
        {
            depthTexture = colorOwner = base;
            depthSurface = base->GetDepthSurface();
            depthOnly = true;
        }
    if (DepthTexturesSupported() && (MainLightShadowedDirectional(f) || (camera.GetDepthTextureMode() & 1) != 0) &&
        out.leftovers != nullptr)
        RenderForwardObjectsDepth(f, *out.leftovers, (camera.GetDepthTextureMode() & 1) == 0, colorOwner, depthSurface);
    if (device.GetRenderer() != kRendererGLES2)
    {
        BindTargets(1, &normals, depth);
        if (RenderTexture* copy = RenderDeferredDepthCopy(f))
        {
            depthTexture = copy;
            depthOnly = true;
        }
    }
    // Null when only the normals texture is available. That stops the light buffer and shadow
    // steps from publishing a texture without depth as _CameraDepthTexture.
    f.depthTexture = depthOnly ? depthTexture : nullptr;

    RenderTexture* lightBuffer = RenderLegacyLightBuffer(f, loop, material, normals, depth);
    FireCameraEvent(camera, kCameraEventAfterLighting, f.context);

    // Final pass: the objects again, reading the light buffer.
    device.SetUserBackfaceMode(false);
    RenderTexture::SetActive(camera.GetCurrentTargetTexture());
    camera.Clear(true);
    if (lightBuffer != nullptr)
        SetFrameTexture(f, "_LightBuffer", lightBuffer);
    else
        SetFrameTexture(f, "_LightBuffer", f.hdr ? GetBlackTexture() : GetWhiteTexture());
    FireCameraEvent(camera, kCameraEventBeforeFinalPass, f.context);
    DrawLegacyFinalPass(f, loop, opaque);
    FireCameraEvent(camera, kCameraEventAfterFinalPass, f.context);
    // The final pass was its last reader, so the contents need not be kept.
    if (lightBuffer != nullptr)
        RenderTexture::DiscardSurfaces(lightBuffer, true, true);
    if ((camera.GetDepthTextureMode() & 2) != 0)
    {
        out.depthNormalsTexture = CombineDepthNormals(f);
        RenderTexture::SetActive(camera.GetCurrentTargetTexture());
    }
    device.SetViewMatrix(loop.GetViewMatrix());
    device.SetUserBackfaceMode(false);
    SetOddNegativeScale(device, false);
    ReleaseLightList(f);
    out.depthTexture = depthTexture;
    out.depthIsDepthOnly = depthOnly;
    return true;
}

// Registered as a shutdown entry by RegisterDeferredRenderLoops. Pointers and IDs are reset as
// well as the objects destroyed, so a later render builds them anew instead of finding stale ones.
void ForgetDeferredMaterials(void*)
{
    for (PPtr<Material>* cache : {&gDeferredCache, &gReflectionsCache, &gLegacyCache})
    {
        if (Material* m = cache->Get())
            DestroySingleObject(m);
        *cache = PPtr<Material>();
    }
    gCombineDepthNormals.Forget();
    for (InstanceID& id : gLightMeshes)
    {
        if (Object* mesh = Object::IDToPointer(id))
            DestroySingleObject(mesh);
        id = 0;
    }
    gWarnedNoMaterial = false;
}
} // namespace

// A registered material source decides alone: if it answers null, the graphics settings are not
// tried.
Material* GetDeferredMaterial(int renderingPath)
{
    if (const DeferredMaterialSource* source = Service<const DeferredMaterialSource>::Get())
        return source->material(renderingPath);
    return SettingsMaterial(renderingPath);
}

// Gives layers that at least one light leaves out a stencil bit of their own, lowest layer first:
// 8, 4, 2, 1. If one light omits layer 8 and another layer 10, layer 8 gets 8 and layer 10 gets 4.
// Only four layers fit; further ones keep 0 and no light can tell them apart. Empty masks and a
// count of 0 exclude nothing.
void BuildCulledLayerStencilTable(const uint32_t* masks, int count, uint8_t out[32])
{
    std::fill(out, out + 32, uint8_t(0));
    uint32_t all = ~0u;
    for (int i = 0; i < count; ++i)
        if (masks[i] != 0)
            all &= masks[i];
    const uint32_t excluded = count > 0 ? ~all : 0u;
    uint8_t bit = 8;
    for (int layer = 0; layer < 32 && bit != 0; ++layer)
        if ((excluded >> layer) & 1u)
        {
            out[layer] = bit;
            bit >>= 1;
        }
}

// Collects the bits of the layers this light omits. With the table above, a light without layer 8
// gets mask 8, and its stencil passes then reject pixels carrying that bit. Layers without a bit
// add nothing.
uint8_t LightCulledLayerStencilMask(uint32_t lightCullingMask, const uint8_t table[32])
{
    uint8_t mask = 0;
    for (int layer = 0; layer < 32; ++layer)
        if (((lightCullingMask >> layer) & 1u) == 0)
            mask |= table[layer];
    return mask;
}

// The value an object writes for its pixels. The low four bits are reserved for the layer bit, and
// the rest tells the light passes whether the pixel is lightmapped and whether it lies beyond the
// shadow distance.
int DeferredObjectStencilReference(bool staticLightmapped, bool probeLit, bool beyondShadowDistance,
                                   uint8_t culledLayerBit)
{
    int reference = kDeferredStencilNonBackground;
    if (!staticLightmapped && !probeLit)
        reference |= kDeferredStencilNotLightmapped;
    if (beyondShadowDistance)
        reference |= kDeferredStencilBeyondShadows;
    return reference | (culledLayerBit & 15);
}

// Sorts lights by how they treat lightmapped pixels: 0 for lights that are not lightmapped, 1 for
// stored mode 1, and 2 for other lightmapped modes and area lights. DeferredLightStencilPasses
// turns the class into stencil tests.
int DeferredLightmappingClass(const Light& light)
{
    if (light.GetType() == kLightArea)
        return 2;
    if (!light.GetActuallyLightmapped())
        return 0;
    return light.GetStoredLightmapping() == 1 ? 1 : 2;
}

DeferredLightGeometry ChooseDeferredLightGeometry(int type, bool asQuad, float screenHeight)
{
    if (asQuad || (type != kLightSpot && type != kLightPoint))
        return kLightGeometryQuad;
    if (type == kLightSpot)
        return kLightGeometryPyramid;
    // Point lights taller than a quarter of the screen get the finer sphere, whose closer fit
    // wastes fewer pixels; smaller ones get the cheaper 20-sided mesh.
    return screenHeight > 0.25f ? kLightGeometryIcosphere : kLightGeometryIcosahedron;
}

// Writes one test, or two for class 2, and returns how many; out[1] is left alone otherwise. Class
// 1 with mask 192 takes only pixels that have both top bits, while class 0 tests the bit 128
// alone.
int DeferredLightStencilPasses(int lightmappingClass, uint8_t culledLayerMask, bool volumeMarked,
                               DeferredLightStencilPass out[2])
{
    int count = 1;
    if (lightmappingClass == 1)
        out[0] = {192, 192};
    else if (lightmappingClass == 2)
    {
        out[0] = {192, 128};
        out[1] = {128, 128};
        count = 2;
    }
    else
        out[0] = {128, 128};
    for (int i = 0; i < count; ++i)
    {
        // Culled bits go into the mask but not into the reference, so they must be zero to pass.
        // For class 0 and culled bit 8 the test is (stencil & 136) == 128: a pixel of 200 gives
        // 136 and is rejected, one of 192 gives 128 and is lit.
        out[i].readMask |= culledLayerMask;
        if (volumeMarked)
        {
            out[i].readMask |= kDeferredStencilVolumeMark;
            out[i].reference |= kDeferredStencilVolumeMark;
        }
    }
    return count;
}

// Intensity is applied before the conversion to linear space, so the order affects the result;
// alpha is neither scaled nor converted.
ColorRGBA DeferredAmbient(const ColorRGBA& ambient, float intensity, bool linear)
{
    ColorRGBA c(ambient.r * intensity, ambient.g * intensity, ambient.b * intensity, ambient.a);
    if (linear)
        for (int i = 0; i < 3; ++i)
            c[i] = GammaToLinearSpace(c[i]);
    return c;
}

// A quad is drawn in immediate mode by DrawScreenQuad and has no mesh, hence null.
Mesh* GetDeferredLightMesh(DeferredLightGeometry geometry)
{
    return geometry == kLightGeometryQuad ? nullptr : LightMesh(geometry);
}

Mesh* GetDeferredCubeMesh()
{
    // Index 4 reaches the default case of BuildLightMesh, which makes the unit cube.
    return LightMesh(4);
}

// Returns true only if the path drew the objects. On false the caller still has to draw them; that
// covers other path numbers, a missing material and a failed main buffer. The object array may
// have been sorted by then.
bool RenderDeferredPath(RenderLoop& loop, int renderingPath, dynamic_array<RenderObjectData>& opaque,
                        DeferredPathOutput& out)
{
    if (renderingPath != kRenderPathDeferred && renderingPath != kRenderPathLegacyDeferred)
        return false;
    Material* material = GetDeferredMaterial(renderingPath);
    if (material == nullptr)
    {
        // Drawing nothing would lose the opaque objects for the frame.
        if (!gWarnedNoMaterial)
            WarningString(kNoDeferredMaterialWarning);
        gWarnedNoMaterial = true;
        return false;
    }
    dynamic_array<RenderObjectData> leftovers;
    // A caller without a leftovers array gets a local one, because the depth step for forward
    // objects needs the list. The pointer is set back to null below, before the local array goes
    // away.
    if (out.leftovers == nullptr)
        out.leftovers = &leftovers;
    const bool drawn = renderingPath == kRenderPathDeferred ? RunDeferredShading(loop, *material, opaque, out)
                                                            : RunLegacyDeferred(loop, *material, opaque, out);
    if (out.leftovers == &leftovers)
        out.leftovers = nullptr;
    // Runs after failed attempts too, so no stencil test stays on for the passes that follow.
    DisableStencil(GetGfxDevice());
    return drawn;
}

// Only the two deferred paths depend on device capabilities; any other path number counts as
// supported.
bool DeviceSupportsRenderPath(int path)
{
    const GfxCaps& caps = GetGfxCaps();
    if (path == kRenderPathLegacyDeferred)
        return caps.hasLegacyDeferred;
    if (path == kRenderPathDeferred)
        return caps.hasDeferredShading;
    return true;
}

bool DeviceHasRenderTextures()
{
    return GetGfxCaps().hasRenderTextures;
}

void RegisterDeferredRenderLoops()
{
    // Static because the service registry is given its address, which has to stay valid after this
    // function returns.
    static const DeferredPathRenderer kDeferredPath{&RenderDeferredPath};
    Service<const DeferredPathRenderer>::Set(&kDeferredPath);
    // The camera picks a deferred path only where the device can draw it.
    static const CameraEnvironmentHooks kEnvironment{.supportsRenderPath = &DeviceSupportsRenderPath,
                                                     .renderTexturesSupported = &DeviceHasRenderTextures};
    Service<const CameraEnvironmentHooks>::Set(&kEnvironment);
    // The startup side of the entry is null, since materials and meshes are made on demand; only
    // the cleanup is registered.
    AddStartupShutdownEntry(nullptr, &ForgetDeferredMaterials, 0, nullptr);
}
