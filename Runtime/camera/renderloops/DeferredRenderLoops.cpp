#include "Runtime/camera/renderloops/DeferredRenderLoops.h"

#include "Runtime/GI/ActiveLights.h"
#include "Runtime/GI/Light.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/effects/EffectsDrawing.h"
#include "Runtime/camera/effects/ImageFilters.h"
#include "Runtime/camera/renderloops/DrawBatcher.h"
#include "Runtime/camera/renderloops/RenderLoop.h"
#include "Runtime/core/log/LogAssert.h"
#include "Runtime/core/log/StartupShutdown.h"
#include "Runtime/core/math/ColorSpace.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/GfxDeviceStates.h"
#include "Runtime/gfx/GraphicsCaps.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderRuntime.h"
#include "Runtime/textures/RenderTexture.h"

#include <algorithm>
#include <cmath>

namespace
{
enum : int
{
    kPassTypePrePassBase = 6,
    kPassTypePrePassFinal = 7,
    kPassTypeDeferred = 10,
    // Slots of the render loop's temporary textures.
    kSlotNormalsSpec = 7,
    kSlotLightBuffer = 8,
    kSlotGBuffer0 = 10,
};
enum : uint8_t
{
    kStencilNonBackground = 128,
    kStencilNotLightmapped = 64,
    kStencilCompareAlways = 8,
    kStencilOpReplace = 2,
};

const char* const kNoDeferredMaterialWarning =
    "Deferred rendering needs a lighting shader with at least 2 passes; the camera renders with the forward path.";

EffectMaterial gDeferredShading("Hidden/Internal-DeferredShading");
EffectMaterial gLegacyDeferred("Hidden/Internal-PrePassLighting");
bool gWarnedNoMaterial = false;

Material* BuiltinDeferredMaterial(int path)
{
    Material* material = (path == kRenderPathDeferred ? gDeferredShading : gLegacyDeferred).Get();
    return material != nullptr && material->GetPassCount() >= 2 ? material : nullptr;
}
DeferredMaterialSource gMaterialSource = &BuiltinDeferredMaterial;

int Name(const char* text)
{
    return FastPropertyName::IndexForName(text);
}

// The subshader of an object holding passes of the type, or -1.
int FindSubShaderWithPassType(const RenderObjectData& object, int passType)
{
    Shader* shader = object.shader;
    if (shader == nullptr || shader->GetRuntime() == nullptr)
        return -1;
    const Prismel::CompiledShader& form = *shader->GetRuntime();
    auto has = [&](int index) {
        if (index < 0 || index >= int(form.subShaders.size()))
            return false;
        for (const Prismel::Pass* pass : form.subShaders[size_t(index)]->passes)
            if (pass->passType == passType)
                return true;
        return false;
    };
    if (object.SubShader() != kSubShaderUnchosen)
        return has(object.SubShader()) ? object.SubShader() : -1;
    if (has(form.activeSubShader))
        return form.activeSubShader;
    for (int i = 0; i < int(form.subShaders.size()); ++i)
        if (has(i))
            return i;
    return -1;
}

RenderTexture* Temporary(int width, int height, int format, int readWrite, const char* name)
{
    TempRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    RenderTexture* texture = pool != nullptr ? pool->GetTemporary(width, height, 0, format, 0, readWrite, 1) : nullptr;
    if (texture == nullptr)
    {
        char message[96];
        std::snprintf(message, sizeof(message), "Failed to create RenderTexture with format %d", format);
        WarningString(static_cast<const char*>(message));
        return nullptr;
    }
    texture->SetName(name);
    texture->SetFilterMode(0);
    return texture;
}

RenderSurfaceBase* TargetDepth(Camera& camera)
{
    RenderTexture* target = RenderTexture::EnsureCreated(camera.GetCurrentTargetTexture());
    return target != nullptr ? target->GetDepthSurface() : GetGfxDevice().GetBackBufferDepthSurface();
}

void BindTargets(int count, RenderTexture** textures, RenderSurfaceBase* depth)
{
    RenderSurfaceBase* colors[kMaxSupportedRenderTargets] = {};
    for (int i = 0; i < count; ++i)
    {
        RenderTexture* t = RenderTexture::EnsureCreated(textures[i]);
        colors[i] = t != nullptr ? t->GetColorSurface() : GetGfxDevice().GetBackBufferColorSurface();
    }
    RenderTexture::SetActiveSurfaces(count, colors, depth, textures, 0, -1, 0);
}

void ClearTargets(GfxDevice& device, uint32_t cameraClearFlags, const float color[4])
{
    // A camera that clears nothing keeps its depth and stencil.
    const uint32_t flags = cameraClearFlags == kClearNothing ? kGfxClearColor : kGfxClearAll;
    device.Clear(flags, color, 1.0f, 0);
}

void SetObjectStencil(GfxDevice& device, int reference)
{
    GfxStencilState state;
    state.stencilEnable = 1;
    state.readMask = 255;
    state.writeMask = 239;
    state.stencilFuncFront = state.stencilFuncBack = kStencilCompareAlways;
    state.stencilPassOpFront = state.stencilPassOpBack = kStencilOpReplace;
    static DeviceStencilState* created = nullptr;
    static GfxDevice* createdFor = nullptr;
    if (created == nullptr || createdFor != &device)
    {
        created = device.CreateStencilState(state);
        createdFor = &device;
    }
    device.SetStencilState(created, reference + device.GetStencilRefBase());
}

void DisableStencil(GfxDevice& device)
{
    static DeviceStencilState* created = nullptr;
    static GfxDevice* createdFor = nullptr;
    if (created == nullptr || createdFor != &device)
    {
        created = device.CreateStencilState(GfxStencilState());
        createdFor = &device;
    }
    device.SetStencilState(created, 0);
}

int StencilReference(const RenderObjectData& object, const uint8_t layers[32])
{
    int reference = kStencilNonBackground;
    if (object.StaticLightmapIndex() >= 0xFFFE)
        reference |= kStencilNotLightmapped;
    const BaseRenderer* renderer = object.node != nullptr ? object.node->renderer : nullptr;
    if (renderer != nullptr)
        reference |= layers[renderer->BaseGetLayer() & 31];
    return reference;
}

// Draws the passes of one type of every object that has them; the others
// are copied to the leftovers.
void DrawObjectPasses(RenderLoop& loop, dynamic_array<RenderObjectData>& objects, int passType, bool writeStencil,
                      const uint8_t layers[32], dynamic_array<RenderObjectData>* leftovers, ShaderPassContext& context)
{
    GfxDevice& device = GetGfxDevice();
    DrawBatcher batcher(device, context);
    device.SetViewMatrix(loop.GetViewMatrix());
    for (RenderObjectData& object : objects)
    {
        const int sub = FindSubShaderWithPassType(object, passType);
        BaseRenderer* renderer = object.node != nullptr ? object.node->renderer : nullptr;
        if (sub < 0 || renderer == nullptr || object.material == nullptr)
        {
            if (leftovers != nullptr)
                leftovers->push_back(object);
            continue;
        }
        SetOddNegativeScale(device, object.OddNegativeScale());
        const Prismel::SubShader& subShader = *object.shader->GetRuntime()->subShaders[size_t(sub)];
        for (size_t p = 0; p < subShader.passes.size(); ++p)
        {
            if (subShader.passes[p]->passType != passType)
                continue;
            const VertexChannelBindings* bindings = object.material->SetPass(int(p), context, sub);
            if (bindings == nullptr)
                continue;
            if (writeStencil)
                SetObjectStencil(device, StencilReference(object, layers));
            batcher.DrawUnbatched(*renderer, *object.node, object.subsetIndex, bindings);
        }
    }
    batcher.Flush();
    SetOddNegativeScale(device, false);
}

// Sets the light's values and draws it over the whole viewport.
void DrawLightQuad(GfxDevice& device, Material& material, int pass, const Light& light, ShaderPassContext& context)
{
    const Transform* t = light.GetGameObjectPtr() != nullptr ? light.GetGameObjectPtr()->GetTransformPtr() : nullptr;
    const Vector3f position = t != nullptr ? t->GetPosition() : Vector3f(0, 0, 0);
    const Vector3f direction = light.GetForward();
    const float range = std::max(light.GetRange(), 1e-4f);
    const float pos[4] = {position.x, position.y, position.z, 1.0f / (range * range)};
    const float dir[4] = {direction.x, direction.y, direction.z, 0.0f};
    const ColorRGBA c = light.GetColor();
    const float intensity = light.GetIntensity();
    float color[4] = {c.r * intensity, c.g * intensity, c.b * intensity, c.a};
    if (EffectsUseLinearColorSpace())
        for (int i = 0; i < 3; ++i)
            color[i] = GammaToLinearSpace(c[i]) * intensity;
    context.properties.SetVector(Name("_LightPos"), pos);
    context.properties.SetVector(Name("_LightDir"), dir);
    context.properties.SetVector(Name("_LightColor"), color);
    context.properties.SetFloat(Name("_LightAsQuad"), 1.0f);
    const float type[4] = {float(light.GetType()), 0, 0, 0};
    context.properties.SetVector(Name("_LightType"), type);
    const VertexChannelBindings* bindings = material.SetPass(pass, context);
    if (bindings == nullptr)
        return;
    ScopedDeviceMatrices matrices(device);
    LoadFullScreenOrtho(device, -1.0f, 100.0f);
    static const float kCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    device.ImmediateBegin(kPrimitiveQuads, bindings);
    for (const auto& k : kCorners)
    {
        device.ImmediateTexCoordAll(k[0], k[1], 0.0f);
        device.ImmediateVertex(k[0], k[1], 0.1f);
    }
    device.ImmediateEnd();
}

std::vector<const Light*> VisibleLights(const Camera& camera)
{
    std::vector<const Light*> lights;
    for (const Light* light = GetLightManager().First(); light != nullptr; light = LightManager::Next(*light))
        if (IsLightVisibleToCamera(*light, camera.GetCullingMask()))
            lights.push_back(light);
    // The brightest directional light goes last, as the main light.
    std::stable_partition(lights.begin(), lights.end(),
                          [](const Light* l) { return l->GetType() != kLightDirectional; });
    return lights;
}

void LayerTableForLights(const std::vector<const Light*>& lights, uint8_t table[32])
{
    std::vector<uint32_t> masks;
    for (const Light* l : lights)
        if (l->GetCullingMask() != 0)
            masks.push_back(l->GetCullingMask());
    BuildCulledLayerStencilTable(masks.data(), int(masks.size()), table);
}

bool RunDeferredShading(RenderLoop& loop, Material& material, dynamic_array<RenderObjectData>& opaque,
                        DeferredPathOutput& out)
{
    Camera& camera = loop.GetCamera();
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& context = GetSharedPassContext();
    const bool hdr = camera.GetUsingHDR();
    const std::vector<const Light*> lights = VisibleLights(camera);
    uint8_t layers[32];
    LayerTableForLights(lights, layers);

    // G-buffer.
    const bool wideFormat = GetGraphicsCaps().supportsRenderTextureFormat[8];
    const int linearMode = 1;
    RenderTexture* targets[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        if (i == 3 && hdr && camera.GetCurrentTargetTexture() != nullptr)
        {
            targets[3] = camera.GetCurrentTargetTexture();
            continue;
        }
        targets[i] = Temporary(-1, -1, i >= 2 && wideFormat ? 8 : 0, i >= 2 ? linearMode : 0, "Deferred GBuffer");
        if (targets[i] == nullptr)
            return false;
        loop.SetTemporaryTexture(kSlotGBuffer0 + i, targets[i]);
    }
    RenderSurfaceBase* depth = TargetDepth(camera);
    BindTargets(4, targets, depth);
    const float black[4] = {0, 0, 0, 0};
    ClearTargets(device, camera.GetClearFlags(), black);
    FireCameraEvent(camera, kCameraEventBeforeGBuffer, context);
    DrawObjectPasses(loop, opaque, kPassTypeDeferred, true, layers, out.leftovers, context);
    DisableStencil(device);
    FireCameraEvent(camera, kCameraEventAfterGBuffer, context);

    static const char* const kGBufferNames[4] = {"_CameraGBufferTexture0", "_CameraGBufferTexture1",
                                                 "_CameraGBufferTexture2", "_CameraGBufferTexture3"};
    for (int i = 0; i < 3; ++i)
        context.properties.SetTexture(Name(kGBufferNames[i]), targets[i]);
    context.properties.SetTexture(Name("_CameraNormalsTexture"), targets[2]);

    // Lights accumulate into target 3: added in HDR, multiplied in LDR.
    BindTargets(1, &targets[3], depth);
    FireCameraEvent(camera, kCameraEventBeforeLighting, context);
    context.properties.SetFloat(Name("_SrcBlend"), hdr ? 1.0f : 2.0f);
    context.properties.SetFloat(Name("_DstBlend"), hdr ? 1.0f : 0.0f);
    for (const Light* light : lights)
        DrawLightQuad(device, material, 0, *light, context);
    FireCameraEvent(camera, kCameraEventAfterLighting, context);
    context.properties.SetTexture(Name(kGBufferNames[3]), targets[3]);

    // Final pass onto the camera's target (in HDR the light already is there).
    FireCameraEvent(camera, kCameraEventBeforeFinalPass, context);
    if (!hdr)
    {
        RenderTexture* target = camera.GetCurrentTargetTexture();
        RenderTexture::SetActive(target);
        context.properties.SetFloat(Name("_StencilNonBackground"), float(kStencilNonBackground));
        context.properties.SetTexture(Name("_LightBuffer"), targets[3]);
        Blit(targets[3], target, &material, 1, false, -1);
    }
    FireCameraEvent(camera, kCameraEventAfterFinalPass, context);
    RenderTexture::SetActive(camera.GetCurrentTargetTexture());
    device.SetViewMatrix(loop.GetViewMatrix());
    out.depthTexture = targets[0];
    out.depthIsDepthOnly = false;
    return true;
}

bool RunLegacyDeferred(RenderLoop& loop, Material& material, dynamic_array<RenderObjectData>& opaque,
                       DeferredPathOutput& out)
{
    Camera& camera = loop.GetCamera();
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& context = GetSharedPassContext();
    const bool hdr = camera.GetUsingHDR();
    const std::vector<const Light*> lights = VisibleLights(camera);
    uint8_t layers[32];
    LayerTableForLights(lights, layers);
    RenderSurfaceBase* depth = TargetDepth(camera);

    // Normals and specular.
    RenderTexture* normals = Temporary(-1, -1, 0, 1, "Deferred NormalsSpec");
    if (normals == nullptr)
        return false;
    loop.SetTemporaryTexture(kSlotNormalsSpec, normals);
    BindTargets(1, &normals, depth);
    const float black[4] = {0, 0, 0, 0};
    ClearTargets(device, camera.GetClearFlags(), black);
    FireCameraEvent(camera, kCameraEventBeforeGBuffer, context);
    DrawObjectPasses(loop, opaque, kPassTypePrePassBase, true, layers, out.leftovers, context);
    DisableStencil(device);
    FireCameraEvent(camera, kCameraEventAfterGBuffer, context);

    // Light buffer: black and added in HDR, white and multiplied in LDR.
    context.properties.SetTexture(Name("_CameraNormalsTexture"), normals);
    FireCameraEvent(camera, kCameraEventBeforeLighting, context);
    const float clear[4] = {hdr ? 0.0f : 1.0f, hdr ? 0.0f : 1.0f, hdr ? 0.0f : 1.0f, hdr ? 0.0f : 1.0f};
    RenderTexture* lightBuffer = nullptr;
    if (!lights.empty())
    {
        lightBuffer = Temporary(-1, -1, hdr ? device.GetDefaultHDRRenderTextureFormat() : 0, 1, "Light Buffer");
        if (lightBuffer != nullptr)
        {
            BindTargets(1, &lightBuffer, depth);
            device.Clear(kGfxClearColor, clear, 1.0f, 0);
            for (const Light* light : lights)
                DrawLightQuad(device, material, hdr ? 1 : 0, *light, context);
        }
    }
    if (lightBuffer == nullptr)
    {
        lightBuffer = Temporary(16, 16, 0, 1, "Fake Light Buffer");
        if (lightBuffer != nullptr)
        {
            RenderTexture::SetActive(lightBuffer);
            device.Clear(kGfxClearColor, clear, 1.0f, 0);
        }
    }
    loop.SetTemporaryTexture(kSlotLightBuffer, lightBuffer);
    FireCameraEvent(camera, kCameraEventAfterLighting, context);

    // Final pass: the objects again, reading the light buffer.
    RenderTexture::SetActive(camera.GetCurrentTargetTexture());
    context.properties.SetTexture(Name("_LightBuffer"), lightBuffer);
    FireCameraEvent(camera, kCameraEventBeforeFinalPass, context);
    DrawObjectPasses(loop, opaque, kPassTypePrePassFinal, false, layers, nullptr, context);
    FireCameraEvent(camera, kCameraEventAfterFinalPass, context);
    device.SetViewMatrix(loop.GetViewMatrix());
    out.depthTexture = normals;
    out.depthIsDepthOnly = false;
    return true;
}

void ForgetDeferredMaterials(void*)
{
    gDeferredShading.Forget();
    gLegacyDeferred.Forget();
    gWarnedNoMaterial = false;
}
} // namespace

void SetDeferredMaterialSource(DeferredMaterialSource source)
{
    gMaterialSource = source != nullptr ? source : &BuiltinDeferredMaterial;
}

Material* GetDeferredMaterial(int renderingPath)
{
    return gMaterialSource(renderingPath);
}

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

uint8_t LightCulledLayerStencilMask(uint32_t lightCullingMask, const uint8_t table[32])
{
    uint8_t mask = 0;
    for (int layer = 0; layer < 32; ++layer)
        if (((lightCullingMask >> layer) & 1u) == 0)
            mask |= table[layer];
    return mask;
}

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
    if (out.leftovers == nullptr)
        out.leftovers = &leftovers;
    const bool drawn = renderingPath == kRenderPathDeferred ? RunDeferredShading(loop, *material, opaque, out)
                                                            : RunLegacyDeferred(loop, *material, opaque, out);
    if (out.leftovers == &leftovers)
        out.leftovers = nullptr;
    DisableStencil(GetGfxDevice());
    return drawn;
}

void RegisterDeferredRenderLoops()
{
    GetCameraRenderHooks().renderDeferred = &RenderDeferredPath;
    AddStartupShutdownEntry(nullptr, &ForgetDeferredMaterials, 0, nullptr);
}
