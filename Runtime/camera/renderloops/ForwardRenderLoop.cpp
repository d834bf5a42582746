/*
 * Draws a sorted list of objects with forward or vertex-lit shading. RunForwardRenderLoop computes
 * one light block per object, writes one record for each pass the object can use, starts the
 * shadow maps its receivers need, and sorts the records. DrawForward then draws the maps and walks
 * the records, setting state when it changes and batching neighbours that share it.
 * ForwardLoopData carries everything between these steps, with blocks and receiver flags indexed
 * by object and records pointing back by object index. The order matters: blocks come before
 * receivers, maps are started before they are drawn, and they are released after the last batch is
 * flushed.
 */
#include "Runtime/GI/Light.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/PerObjectSetup.h"
#include "Runtime/camera/QualitySettings.h"
#include "Runtime/camera/RenderSort.h"
#include "Runtime/camera/renderloops/CameraRenderHooks.h"
#include "Runtime/camera/renderloops/CullResults.h"
#include "Runtime/camera/renderloops/DrawBatcher.h"
#include "Runtime/camera/renderloops/ForwardLighting.h"
#include "Runtime/camera/renderloops/RenderLoop.h"
#include "Runtime/camera/renderloops/RenderLoopSorting.h"
#include "Runtime/camera/renderloops/ReplacementRendering.h"
#include "Runtime/camera/shadows/CameraLighting.h"
#include "Runtime/camera/shadows/ShadowMaps.h"
#include "core/utility/Prefetch.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/ShaderPropertyBlock.h"
#include "Runtime/shaders/ShaderRuntime.h"
#include "Runtime/objects/Texture.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ShaderKeywords.h"

#include <cmath>
#include <cstring>
#include <vector>

// Falls back to an unlit block when no source offers computeBlock, so a caller can read the result
// either way. Lights are then null, counts zero, and the ambient is the scene's if the source
// reports one.
void ComputeForwardLightBlock(const CullResults& results, const VisibleNode& node, bool lightmapped,
                              bool vertexLitMode, int pixelLightCount, ForwardLightBlock& out)
{
    const ForwardLightingSource& source = ForwardLights();
    if (source.computeBlock != nullptr)
    {
        // The source fills the whole block, from zero.
        source.computeBlock(results, node, lightmapped, vertexLitMode, pixelLightCount, out);
        return;
    }
    // The block may still hold an object of an earlier loop, because the array is reused without
    // clearing. Zeroed counts keep the light loops from reading old pointers.
    std::memset(&out, 0, sizeof(out));
    if (source.ambientSH != nullptr)
        if (const float* sh = source.ambientSH())
            std::memcpy(out.sh, sh, sizeof(out.sh));
}

namespace
{
// Lights are compared by address and by position, so the same two lights in swapped order count as
// different. The ambient harmonics are left out, since the draw sets those per object through the
// batcher.
bool SameLightsButFade(const ForwardLightBlock& a, const ForwardLightBlock& b)
{
    // The counts have to match before the loops run, because a's count indexes both arrays.
    // Entries past the count are not looked at.
    if (a.mainLight != b.mainLight || a.additiveCount != b.additiveCount || a.vertexCount != b.vertexCount)
        return false;
    for (int i = 0; i < a.additiveCount; ++i)
        if (a.additive[i] != b.additive[i])
            return false;
    for (int i = 0; i < a.vertexCount; ++i)
        if (a.vertex[i] != b.vertex[i])
            return false;
    return true;
}
} // namespace

bool SameLights(const ForwardLightBlock& a, const ForwardLightBlock& b)
{
    // Fades may differ by up to 1e-6: 0.5 and 0.5000005 still share a batch, 0.5 and 0.50001 do
    // not. The fades are tested first because that costs less than walking the arrays.
    return !(std::fabs(a.lastAdditiveFade - b.lastAdditiveFade) > 1e-6f) &&
           !(std::fabs(a.lastVertexFade - b.lastVertexFade) > 1e-6f) && SameLightsButFade(a, b);
}

namespace
{
// These numbers are matched against a compiled pass's passType and are stored in the record key.
// The three vertex types must stay consecutive and below the forward types, since UsablePass and
// DrawForward test them as a range.
enum PassType : int
{
    kPassAlways = 0,
    kPassVertex = 1,
    kPassVertexLM = 2,
    kPassVertexLMRGBM = 3,
    kPassForwardBase = 4,
    kPassForwardAdd = 5,
};

// A material whose albedo texture is one colour takes the base pass's
// variant that reads it once a vertex: any texel is that colour, so the
// picture is the same without a texture fetch in every fragment. Only where
// the device knows the texture's texels, and no renderer values could bind
// another texture; a shader without the variant ignores the keyword.
bool HasOneColourAlbedo(const Material& material, const BaseRenderer& renderer, const GfxDevice& device)
{
    static const int kMainTex = FastPropertyName::IndexForName("_MainTex");
    if (renderer.GetCustomProperties() != nullptr)
        return false;
    const Texture* texture = material.GetTexture(kMainTex);
    return texture != nullptr && device.IsOneColourTexture(texture->GetTextureID());
}

// The keyword is on just for the one apply and is switched off again, because the context is
// shared and later passes would otherwise select the variant too. A negative keyword index leaves
// it out altogether.
const VertexChannelBindings* ApplyForwardObjectPass(RenderObjectData& object, int passIndex, bool basePass,
                                                    BaseRenderer& renderer, const GfxDevice& device,
                                                    ShaderPassContext& context)
{
    static const int kOneColourAlbedo = GetShaderKeywordIndex("VELTO_ONE_COLOUR_ALBEDO");
    const bool oneColour =
        basePass && kOneColourAlbedo >= 0 && HasOneColourAlbedo(*object.material, renderer, device);
    if (oneColour)
        context.keywords.Enable(kOneColourAlbedo);
    const VertexChannelBindings* channels = ApplyObjectPass(*object.material, object.shader, object.SubShader(),
                                                            passIndex, context, renderer.GetCustomProperties());
    if (oneColour)
        context.keywords.Disable(kOneColourAlbedo);
    return channels;
}

// Indexes groupSlots of a compiled shader, where a negative entry means the shader has no
// subshader for that mode.
enum LightModeSlot : int
{
    kSlotVertexLit = 0,
    kSlotVertexLitLightmapped = 1,
    kSlotForward = 2,
};

// The forward subshader; a shader without one draws in vertex-lit mode
// through its vertex-lit subshader. A shader with no lit passes at all
// (unlit sprites, GUI) draws its active subshader as is.
int ChooseForwardSubShader(const Prismel::CompiledShader& form, bool lightmapped, bool& vertexLitMode)
{
    // With a forward slot of -1 and a vertex-lit slot of 2, an unlightmapped object gets subshader
    // 2 and vertexLitMode true. A lightmapped one looks at the lightmapped slot alone and does not
    // fall back to the plain one.
    vertexLitMode = false;
    if (form.groupSlots[kSlotForward] >= 0)
        return form.groupSlots[kSlotForward];
    const int vertexLit = form.groupSlots[lightmapped ? kSlotVertexLitLightmapped : kSlotVertexLit];
    if (vertexLit >= 0)
    {
        vertexLitMode = true;
        return vertexLit;
    }
    // Must come before GetActiveSubShader, which needs at least one subshader to return.
    if (form.subShaders.empty())
        return -1;
    const Prismel::SubShader& active = form.GetActiveSubShader();
    if (active.lightModeMask == 0)
        return form.activeSubShader;
    // The active subshader has lit passes, but none for a mode this loop can draw. The caller
    // leaves the object out on a negative result.
    return -1;
}

bool RGBMLightmaps()
{
    return UsesRGBMLightmaps();
}

// Decides whether a pass yields a record. In vertex-lit mode a plain object takes types 0 and 1,
// and a lightmapped one takes 0 plus either 2 or 3, by the lightmap encoding. In forward mode the
// types are 0, 4, and 5 if the object has additive lights, so an object without them gets no
// additive record.
bool UsablePass(int type, bool vertexLitMode, bool lightmapped, bool hasAdditive)
{
    if (vertexLitMode)
    {
        if (type > kPassVertexLMRGBM)
            return false;
        if (type == kPassVertex && lightmapped)
            return false;
        if ((type == kPassVertexLM || type == kPassVertexLMRGBM) && !lightmapped)
            return false;
        if (type == kPassVertexLM && RGBMLightmaps())
            return false;
        if (type == kPassVertexLMRGBM && !RGBMLightmaps())
            return false;
        return true;
    }
    return type == kPassAlways || type == kPassForwardBase || (type == kPassForwardAdd && hasAdditive);
}

// One shadow-casting light of the pass with the bounds of its receivers;
// its map is started before sorting and drawn before the objects.
struct ShadowLightRecord
{
    // Set when the record is made and used as its identity: records are found by comparing this
    // address.
    const ActiveLight* light = nullptr;
    // Grows with every object that receives from this light, and is complete once all objects have
    // been gathered. The map is fitted to it, so it must not be read for that earlier.
    MinMaxAABB receivers;
    // Stays null when the shadows came from the cache or no map could be started. RenderShadowMaps
    // skips such a record.
    ShadowMapJobHeader* job = nullptr;
    LightShadows shadows;
    bool hasShadows = false;
    // True while the camera's cache holds the shadows. The pass must then not release them at its
    // end.
    bool cached = false;
};

struct ForwardLoopData
{
    // ShaderPropertyBlock's change count when the objects' copies were
    // last known current.
    uint32_t versionChanges = 0;
    // Indexed like the object list but possibly longer. An object skipped in the gather leaves an
    // old block behind, which nothing reads because it has no record.
    std::vector<ForwardLightBlock> blocks;
    std::vector<RenderPassRecord> records;
    // Per object: drawn with the shadows of its lights.
    std::vector<uint8_t> receivesShadows;
    std::vector<RenderBatchEntry> batchEntries;
    bool collectShadows = false;
    // Says whether mainShadowLight is in use. StartShadowMaps clears it again when that light gets
    // neither cached shadows nor a map.
    bool hasMainShadowLight = false;
    ShadowLightRecord mainShadowLight;
    std::vector<ShadowLightRecord> shadowLights;
};

// The per-object arrays of the last finished loop on this thread, kept for
// the next one: made fresh, a large scene's blocks cost page faults and a
// zero fill every frame. A loop nested inside another finds them taken and
// makes its own.
struct KeptLoopArrays
{
    std::vector<ForwardLightBlock> blocks;
    std::vector<RenderPassRecord> records;
    std::vector<uint8_t> receivesShadows;
    std::vector<RenderBatchEntry> batchEntries;
};
// One set per thread, so loops on different threads need no lock to take it.
thread_local KeptLoopArrays tKeptArrays;

// Takes the kept arrays on construction and returns them on destruction. It holds a reference to
// the loop data, so it must be declared after the data and thus be destroyed first.
struct ReuseLoopArrays
{
    ForwardLoopData& data;
    explicit ReuseLoopArrays(ForwardLoopData& d) : data(d)
    {
        data.blocks.swap(tKeptArrays.blocks);
        data.records.swap(tKeptArrays.records);
        data.receivesShadows.swap(tKeptArrays.receivesShadows);
        data.batchEntries.swap(tKeptArrays.batchEntries);
        // The blocks keep their length: every block the walk reads is
        // written first, so only growth pays for a fill.
        data.records.clear();
        data.receivesShadows.clear();
    }
    ~ReuseLoopArrays()
    {
        // After a nested loop the kept slots hold the nested arrays. The outer loop's swap puts
        // its own in their place, and the nested ones are freed with the outer loop's data.
        data.blocks.swap(tKeptArrays.blocks);
        data.records.swap(tKeptArrays.records);
        data.receivesShadows.swap(tKeptArrays.receivesShadows);
        data.batchEntries.swap(tKeptArrays.batchEntries);
    }
};

// A non-null answer also proves that results and its lighting are non-null, which callers rely on
// when they dereference them afterwards. The pointer is into the lighting record and lives as long
// as that does.
const CameraShadowData* ShadowDataOf(const CullResults* results)
{
    return results != nullptr && results->lighting != nullptr ? &results->lighting->shadowData : nullptr;
}

bool CastsShadowsThisFrame(const ActiveLight* light)
{
    return light != nullptr && light->shadowData != nullptr && light->hasShadows &&
           light->light->GetShadowType() != kShadowsNone;
}

// Keeps one record per light: a known light just has its bounds widened, and a new one is first
// tested against the shadow distance. A light turned away gets no record, so FindShadows returns
// null for it and it is drawn unshadowed.
void AddReceiverBounds(ForwardLoopData& data, const RenderLoop& loop, const ActiveLight& light, const AABB& bounds)
{
    for (ShadowLightRecord& r : data.shadowLights)
        if (r.light == &light)
        {
            r.receivers.Encapsulate(bounds.GetMin());
            r.receivers.Encapsulate(bounds.GetMax());
            return;
        }
    // A local light whose nearest point lies beyond the shadow distance
    // casts nothing onto these receivers.
    if (light.type != kLightDirectional)
    {
        const Matrix4x4f& view = loop.GetViewMatrix();
        // The view looks down negative z, so the sign is turned to get a positive depth. A light
        // at depth 60 with range 10 reaches in to 50, and with a shadow distance of 40 it is
        // dropped.
        const float viewDepth = -(view.MultiplyPoint3(light.position).z);
        const CameraShadowData* shadow = ShadowDataOf(loop.GetCullResults());
        if (shadow == nullptr || viewDepth - light.range > shadow->shadowDistance)
            return;
    }
    ShadowLightRecord r;
    r.light = &light;
    r.receivers.Encapsulate(bounds.GetMin());
    r.receivers.Encapsulate(bounds.GetMax());
    data.shadowLights.push_back(r);
}

// Runs once per object, after its block is computed, because it reads the block's lights. It marks
// the object as a receiver and adds its bounds to each light whose shadows it will need.
void CollectShadowReceiver(ForwardLoopData& data, const RenderLoop& loop, size_t i, const VisibleNode& node,
                           const ForwardLightBlock& block, const Prismel::SubShader& sub)
{
    const CameraShadowData* shadow = ShadowDataOf(loop.GetCullResults());
    if (!data.collectShadows || shadow == nullptr || !node.renderer->GetReceiveShadows() ||
        !IsInShadowRange(*shadow, node.worldAABB))
        return;
    // Set even if none of the object's lights casts. It becomes part of the batch key, so
    // receivers and other objects are not drawn in one batch.
    data.receivesShadows[i] = 1;
    const ActiveLight* main = static_cast<const ActiveLight*>(block.mainLight);
    if (block.mainLightCastsShadows && CastsShadowsThisFrame(main))
    {
        // The first casting main light met takes the main slot. An object whose main light is a
        // different one has that light recorded among the others, so it still gets its shadow.
        if (!data.hasMainShadowLight)
        {
            data.hasMainShadowLight = true;
            data.mainShadowLight.light = main;
        }
        if (data.mainShadowLight.light == main)
        {
            data.mainShadowLight.receivers.Encapsulate(node.worldAABB.GetMin());
            data.mainShadowLight.receivers.Encapsulate(node.worldAABB.GetMax());
        }
        else
            AddReceiverBounds(data, loop, *main, node.worldAABB);
    }
    // Without additive shadow support in the subshader, maps for the additive lights would be
    // drawn and not used.
    if (!sub.forwardAddShadows)
        return;
    for (int k = 0; k < block.additiveCount; ++k)
    {
        const ActiveLight* light = static_cast<const ActiveLight*>(block.additive[k]);
        if (CastsShadowsThisFrame(light) && (!data.hasMainShadowLight || light != data.mainShadowLight.light))
            AddReceiverBounds(data, loop, *light, node.worldAABB);
    }
}

// Shadows already drawn in this render come from the camera's cache; the
// others get their map started for the receivers' bounds.
void StartShadowMaps(ForwardLoopData& data, RenderLoop& loop)
{
    // Needs cull results, which collectShadows guarantees at the call. It has to run after the
    // gather, when the receivers' bounds are final.
    const CullResults& results = *loop.GetCullResults();
    auto start = [&](ShadowLightRecord& r) {
        if (const LightShadows* cached = FindCachedShadows(loop.GetShadowCache(), *r.light->light))
        {
            r.shadows = *cached;
            r.hasShadows = true;
            r.cached = true;
            return;
        }
        r.job = StartShadowMap(results, *r.light, r.receivers);
    };
    if (data.hasMainShadowLight)
    {
        start(data.mainShadowLight);
        // With the flag cleared, later steps pass over the main record, including the release.
        if (!data.mainShadowLight.hasShadows && data.mainShadowLight.job == nullptr)
            data.hasMainShadowLight = false;
    }
    for (ShadowLightRecord& r : data.shadowLights)
        start(r);
}

// Draws the maps (and the screen-space term of a directional light) before
// the receivers; the camera is set up again afterwards.
void RenderShadowMaps(ForwardLoopData& data, RenderLoop& loop, ShaderPassContext& context)
{
    // Runs before the camera is cleared and before any receiver is drawn, since the maps use
    // render targets of their own. The fade values are written first, and if the built-in name is
    // unknown they are left out.
    Camera& camera = loop.GetCamera();
    GfxDevice& device = GetGfxDevice();
    Vector4f fade;
    float distance = 0.0f, radius = 0.0f;
    GetShadowFadeCenterAndRange(camera, fade, distance, radius);
    int slot = -1;
    if (FindBuiltinVector("velto_ShadowFadeCenterAndType", &slot))
        device.GetBuiltinParamValues().vectors[slot] = BuiltinVector{fade.x, fade.y, fade.z, fade.w};

    bool any = false;
    auto render = [&](ShadowLightRecord& r) {
        // A cached light already has its map, and a light without a job has nothing to draw.
        if (r.cached || r.job == nullptr)
            return;
        any = true;
        // The keywords describe this one light, so they are set before its map is drawn and
        // cleared right after, before the next light's type and softness apply.
        SetShadowKeywords(context.keywords, r.light->type, r.light->light->GetShadowType(), false,
                          SoftShadowsAllowedForReceivers());
        device.SetViewMatrix(loop.GetViewMatrix());
        r.hasShadows = RenderLightShadows(camera, *r.job, true, context, r.shadows);
        ClearShadowKeywords(context.keywords);
        if (r.hasShadows && loop.GetShadowCache() != nullptr)
        {
            // The record takes the shadows as the cache returns them, and the cache holds them
            // from here on. Marking the record cached keeps ReleaseShadowMaps from giving them
            // back.
            r.shadows = StoreCachedShadows(*loop.GetShadowCache(), *r.light->light, r.shadows);
            r.cached = true;
        }
    };
    if (data.hasMainShadowLight)
        render(data.mainShadowLight);
    for (ShadowLightRecord& r : data.shadowLights)
        render(r);
    if (any || data.hasMainShadowLight || !data.shadowLights.empty())
    {
        camera.SetupRender(context, kRenderFlagSetRenderTarget);
        ClearShadowKeywords(context.keywords);
    }
}

// The objects' property-block versions are read again once code that may
// change a block has run (queue callbacks, camera events).
void KeepObjectCopiesCurrent(ForwardLoopData& data, dynamic_array<RenderObjectData>& objects)
{
    // Comparing one global counter is cheap enough to do after every callback. The copies of all
    // objects are refreshed only if some block has changed since the last look.
    const uint32_t now = ShaderPropertyBlock::GetVersionChangeCount();
    if (now == data.versionChanges)
        return;
    RefreshObjectCopies(objects);
    data.versionChanges = now;
}

// Exactly the same lights (what SameLights compares): such objects share a
// light-set name.
bool IdenticalLights(const ForwardLightBlock& a, const ForwardLightBlock& b)
{
    // Exact equality is stricter than SameLights, so two blocks under one name also pass that
    // test, and the draw can accept equal names without comparing blocks.
    return a.lastAdditiveFade == b.lastAdditiveFade && a.lastVertexFade == b.lastVertexFade && SameLightsButFade(a, b);
}

// Null means the light is to be drawn without shadows, whether it has no record or its map failed.
// The caller then leaves the shadow keywords off.
const ShadowLightRecord* FindShadows(const ForwardLoopData& data, const void* light)
{
    if (data.hasMainShadowLight && data.mainShadowLight.light == light)
        return data.mainShadowLight.hasShadows ? &data.mainShadowLight : nullptr;
    for (const ShadowLightRecord& r : data.shadowLights)
        if (r.light == light)
            return r.hasShadows ? &r : nullptr;
    return nullptr;
}

// Shadows not kept by the camera go back to the pool with the pass.
void ReleaseShadowMaps(ForwardLoopData& data)
{
    // Resets the job and the flag as well, so FindShadows can no longer hand out a released map.
    auto release = [](ShadowLightRecord& r) {
        if (!r.cached)
            ReleaseLightShadows(r.shadows);
        ReleaseShadowMapHeader(r.job);
        r.job = nullptr;
        r.hasShadows = false;
    };
    if (data.hasMainShadowLight)
        release(data.mainShadowLight);
    for (ShadowLightRecord& r : data.shadowLights)
        release(r);
}

int PixelLightCount()
{
    const QualitySettings* quality = GetQualitySettingsPointer();
    return quality != nullptr ? quality->GetCurrent().pixelLightCount : 4;
}

// The renderer's address is read from the object, so the object is asked for first, eight records
// ahead. Four records later it should have arrived, and its renderer and node can be requested.
constexpr size_t kPrefetchObjectAhead = 8, kPrefetchRendererAhead = 4;

// Walks the sorted records once. Base, vertex and plain passes are collected in the batcher while
// their state stays the same, whereas additive passes are drawn at once, one draw per light. Any
// change to device or shared state must come after a flush, because collected objects still depend
// on the old state.
void DrawForward(RenderLoop& loop, dynamic_array<RenderObjectData>& objects, ForwardLoopData& data, bool opaque,
                 bool noBatchingAcrossObjects, bool clearFirst)
{
    Camera& camera = loop.GetCamera();
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& context = GetSharedPassContext();
    const ForwardLightingSource& lights = ForwardLights();
    const ForwardEnvironmentSource& environment = ForwardEnvironment();

    if (data.collectShadows)
        RenderShadowMaps(data, loop, context);
    device.SetViewMatrix(loop.GetViewMatrix());
    // Comes after the shadow maps, when the camera's own target is bound again. Clearing earlier
    // would be wasted on a target the maps then replace.
    if (clearFirst)
        camera.Clear();
    FireCameraEvent(camera, opaque ? kCameraEventBeforeForwardOpaque : kCameraEventBeforeForwardAlpha, context);
    // The event may have run code that changed property blocks, and the copies are read from here
    // on.
    KeepObjectCopiesCurrent(data, objects);

    DrawBatcher batcher(device, context, data.batchEntries);
    ReflectionProbeSetter probes(batcher);
    LightmapSTSetter lightmapST(batcher);
    QueueCallbackRunner callbacks(loop, context);
    static const float kZeroSH[kForwardSHCoefficients] = {};
    SetSHConstants(batcher, kZeroSH);
    // Points at the harmonics set last, either the zero array or a block in data.blocks. That
    // array must not be resized during the walk.
    const float* lastSH = kZeroSH;

    RenderStateKey currentKey;
    currentKey.lodFade = -1.0f;
    const Prismel::Pass* currentPass = nullptr;
    const ForwardLightBlock* currentLights = nullptr;
    uint32_t currentLightSet = 0;
    const VertexChannelBindings* channels = nullptr;
    int currentQueue = -1;
    bool first = true;
    const size_t recordCount = data.records.size();
    for (size_t r = 0; r < recordCount; ++r)
    {
        // Sorted records visit objects far apart in memory: the object a
        // few records ahead, and the renderer and node of one nearer, are
        // asked for while this one draws.
        if (r + kPrefetchObjectAhead < recordCount)
            PrefetchLines(&objects[data.records[r + kPrefetchObjectAhead].objectIndex], sizeof(RenderObjectData));
        if (r + kPrefetchRendererAhead < recordCount)
        {
            const RenderObjectData& ahead = objects[data.records[r + kPrefetchRendererAhead].objectIndex];
            ahead.renderer->PrefetchForDraw();
            PrefetchLines(ahead.node, sizeof(VisibleNode));
        }
        const RenderPassRecord& record = data.records[r];
        RenderObjectData& object = objects[record.objectIndex];
        const VisibleNode& node = *object.node;
        BaseRenderer& renderer = *object.renderer;
        const ForwardLightBlock& block = data.blocks[size_t(record.objectIndex)];
        const int type = record.PassType();

        // Records arrive in rising queue order. What was collected for earlier queues is flushed
        // before the callbacks run, so that it is drawn ahead of them.
        if (object.queue > currentQueue)
        {
            batcher.Flush();
            callbacks.RunUpTo(object.queue);
            KeepObjectCopiesCurrent(data, objects);
            currentQueue = object.queue;
        }
        RenderStateKey key = MakeGatheredRenderStateKey(object);
        const bool receives = data.receivesShadows[size_t(record.objectIndex)] != 0;
        // Shadow keywords are set only on a state change, so the flag has to force one between a
        // receiver and an object that is not.
        if (receives)
            key.subShader |= kRenderStateReceivesShadowsBit;
        const bool breakBatch =
            object.staticBatchID == 0 && ((record.key & kForwardMultiPassBit) != 0 || noBatchingAcrossObjects);
        bool stateChanged = false;
        // Joining the running batch takes the same pass, the same render state and equal lights.
        // The light-set names are a shortcut: different names may still hold equal lights, so
        // SameLights decides then.
        if (!first && type != kPassForwardAdd && record.pass == currentPass && SameRenderState(key, currentKey) &&
            currentLights != nullptr && (record.lightSet == currentLightSet || SameLights(block, *currentLights)))
        {
            // Splits the draw without touching the state: the applied pass and channels remain
            // valid for this object.
            if (breakBatch || (object.shader != nullptr && object.shader->IsBatchingDisabled(object.lodFade)))
                batcher.Flush();
        }
        else
        {
            // The objects collected so far must be drawn before the LOD fade, the winding and the
            // lights change under them.
            batcher.Flush();
            currentKey = key;
            currentPass = record.pass;
            currentLights = &block;
            currentLightSet = record.lightSet;
            SetLODFadeState(device, context, object.lodFade);
            SetOddNegativeScale(device, object.OddNegativeScale());
            stateChanged = true;
            first = false;
        }
        lightmapST.Apply(renderer, object.staticBatchID);
        // Ambient light belongs to the base pass alone. Other passes get zeros, so it is not added
        // again with each one.
        const float* sh = type == kPassForwardBase ? block.sh : kZeroSH;
        // The address test saves the comparison for a repeated source, and the content test saves
        // the upload when two blocks hold equal harmonics.
        if (sh != lastSH && std::memcmp(sh, lastSH, sizeof(kZeroSH)) != 0)
            SetSHConstants(batcher, sh);
        lastSH = sh;
        probes.Apply(renderer, node.worldAABB);
        // Built-in vectors are read when a pass is applied.
        if (batcher.TakeVectorsChanged())
            stateChanged = true;

        if (type == kPassForwardAdd)
        {
            const ShaderPropertyBlock* overrides = renderer.GetCustomProperties();
            for (int k = 0; k < block.additiveCount; ++k)
            {
                // Only the last light fades. With three lights and a lastAdditiveFade of 0.25 the
                // fades are 1, 1 and 0.25.
                const float fade = k == block.additiveCount - 1 ? block.lastAdditiveFade : 1.0f;
                RectInt scissor;
                bool scissored = false;
                if (lights.setupAdditiveLight != nullptr)
                    scissored = lights.setupAdditiveLight(device, block, k, fade, context, scissor);
                if (scissored)
                    device.SetScissorRect(scissor);
                const ShadowLightRecord* shadowed = receives ? FindShadows(data, block.additive[k]) : nullptr;
                if (shadowed != nullptr)
                    SetLightShadowsForDrawing(camera, *shadowed->light->light, shadowed->shadows, context);
                // Applied after the light and its shadows are set, since the pass picks its
                // variant from the keywords in the context. It is repeated for each light because
                // those change.
                const VertexChannelBindings* add = ApplyObjectPass(*object.material, object.shader, object.SubShader(),
                                                                   record.PassIndex(), context, overrides);
                if (add != nullptr)
                    batcher.DrawUnbatched(renderer, node, object.subsetIndex, add);
                // The next light may have no shadows and must not inherit this one's keywords.
                if (shadowed != nullptr)
                    ClearShadowKeywords(context.keywords);
                if (scissored)
                    device.DisableScissor();
            }
            // The lights and the pass state now belong to the last additive light. A null pass
            // matches no record, so the next one sets everything up anew.
            currentPass = nullptr;
            continue;
        }
        if (stateChanged)
        {
            if (type >= kPassVertex && type <= kPassVertexLMRGBM)
            {
                device.SetWorldMatrix(Matrix4x4f(Matrix4x4f::IdentityTag{}));
                if (environment.setupLightmaps != nullptr)
                    environment.setupLightmaps(renderer, context);
                if (lights.setupVertexLights != nullptr)
                    lights.setupVertexLights(device, &block, context);
            }
            else
            {
                // A null block asks for no lights, which is what a pass of type 0 gets.
                if (lights.setupBaseLights != nullptr)
                    lights.setupBaseLights(device, type == kPassForwardBase ? &block : nullptr, context);
                if (environment.setupLightmaps != nullptr)
                    environment.setupLightmaps(renderer, context);
                const ShadowLightRecord* shadowed =
                    type == kPassForwardBase && receives ? FindShadows(data, block.mainLight) : nullptr;
                if (shadowed != nullptr)
                    SetLightShadowsForDrawing(camera, *shadowed->light->light, shadowed->shadows, context);
            }
            // Has to follow the lights, lightmaps and shadows, whose keywords and values it takes
            // up.
            channels = ApplyForwardObjectPass(object, record.PassIndex(), type == kPassForwardBase, renderer, device,
                                              context);
            if (type == kPassForwardBase)
                ClearShadowKeywords(context.keywords);
        }
        // Channels stay from the last applied pass. If that apply gave none, the objects that
        // would have joined its batch are left out too.
        if (channels != nullptr)
            batcher.Add(renderer, node, object.subsetIndex, channels, true);
    }
    batcher.Flush();
    ClearShadowKeywords(context.keywords);
    callbacks.Finish();
    device.SetViewMatrix(loop.GetViewMatrix());
    FireCameraEvent(camera, opaque ? kCameraEventAfterForwardOpaque : kCameraEventAfterForwardAlpha, context);
    // Has to wait for the final flush, since collected objects may still sample the maps. Doing it
    // after the camera event keeps them available to that event as well.
    ReleaseShadowMaps(data);
}
} // namespace

// A forecast made from the culled lights alone, without looking at receivers. It can answer true
// and the loop still draw no map, for example when no object receives shadows.
bool ForwardOpaqueDrawsShadowMaps(const RenderLoop& loop)
{
    const CullResults* results = loop.GetCullResults();
    if (ShadowDataOf(results) == nullptr || !loop.GetCamera().IsDepthTextureUsable())
        return false;
    for (const ActiveLight& light : results->lighting->lights.lights)
        if (CastsShadowsThisFrame(&light))
            return true;
    return false;
}

void RunForwardRenderLoop(RenderLoop& loop, dynamic_array<RenderObjectData>& objects, bool opaque,
                          bool noBatchingAcrossObjects, bool clearFirst)
{
    ForwardLoopData data;
    ReuseLoopArrays reuse(data);
    // The sort and the draw read the objects' own copies of their renderers'
    // values; lists made by hand, or blocks changed since the gather, take
    // them afresh.
    data.versionChanges = ShaderPropertyBlock::GetVersionChangeCount();
    if (!loop.GatheredVersionsCurrent(data.versionChanges))
        RefreshObjectCopies(objects);
    CullResults* results = loop.GetCullResults();
    const ForwardLightingSource& lights = ForwardLights();
    // Has to precede the first ComputeForwardLightBlock, which relies on the per-object light job
    // being finished.
    if (results != nullptr && lights.beginPass != nullptr)
        lights.beginPass(*results);
    const int pixelLights = PixelLightCount();
    // Transparent loops collect no shadows, so their receiver flags stay zero and their objects
    // are drawn unshadowed.
    data.collectShadows = opaque && results != nullptr && ShadowDataOf(results) != nullptr &&
                          loop.GetCamera().IsDepthTextureUsable();
    data.receivesShadows.assign(objects.size(), 0);
    // Grows but does not shrink, and must be done before the gather, which keeps pointers into the
    // array.
    if (data.blocks.size() < objects.size())
        data.blocks.resize(objects.size());
    // A guess of one and a half records per object: 1000 objects reserve 1500. More passes merely
    // cause a reallocation.
    data.records.reserve(objects.size() + objects.size() / 2);
    bool packedKeys = true;
    // Objects in a row often have the same lights: they share a name, and
    // the draw compares the names before the blocks.
    const ForwardLightBlock* lastBlock = nullptr;
    uint32_t lightSet = 0;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        RenderObjectData& object = objects[i];
        Shader* shader = object.shader;
        if (shader == nullptr || shader->GetRuntime() == nullptr || object.material == nullptr)
            continue;
        const Prismel::CompiledShader& form = *shader->GetRuntime();
        // The two highest index values, 0xFFFE and 0xFFFF, count as having no lightmap.
        const bool lightmapped = object.StaticLightmapIndex() < 0xFFFE;
        bool vertexLitMode = false;
        int subShader = object.SubShader();
        if (subShader == kSubShaderUnchosen)
        {
            subShader = ChooseForwardSubShader(form, lightmapped, vertexLitMode);
            if (subShader < 0)
                continue;
            // Stored in the object because the draw reads the choice from there. The
            // odd-negative-scale bit shares the field and must survive the write.
            object.subShaderIndex = uint16_t((object.subShaderIndex & kSubShaderOddNegativeScaleBit) | subShader);
        }
        else if (subShader >= int(form.subShaders.size()))
            continue;
        else
            vertexLitMode = form.groupSlots[kSlotForward] != subShader &&
                            (form.subShaders[size_t(subShader)]->lightModeMask & 3) != 0;
        const Prismel::SubShader& sub = *form.subShaders[size_t(subShader)];
        ForwardLightBlock& block = data.blocks[i];
        // Every object's lights are computed, unlit ones too: the batch key
        // compares them for every pass type.
        if (results != nullptr)
            ComputeForwardLightBlock(*results, *object.node, lightmapped, vertexLitMode, pixelLights, block);
        else
            std::memset(&block, 0, sizeof(block));
        // Compared with the current run alone, not with all earlier sets. Lights A, A, B, A are
        // named 1, 1, 2, 3, and if the sort brings the last A next to the first, SameLights still
        // joins them.
        if (lastBlock == nullptr || !IdenticalLights(block, *lastBlock))
        {
            ++lightSet;
            lastBlock = &block;
        }

        CollectShadowReceiver(data, loop, i, *object.node, block, sub);
        const bool hasAdditive = block.additiveCount > 0;
        // Counting stops at two, as the key needs to know only whether the object has more than
        // one pass.
        int usable = 0;
        for (const Prismel::Pass* pass : sub.passes)
            if (UsablePass(pass->passType, vertexLitMode, lightmapped, hasAdditive) && ++usable == 2)
                break;
        bool firstPass = true;
        for (size_t p = 0; p < sub.passes.size(); ++p)
        {
            Prismel::Pass* pass = sub.passes[p];
            if (!UsablePass(pass->passType, vertexLitMode, lightmapped, hasAdditive))
                continue;
            RenderPassRecord r;
            r.pass = pass;
            r.objectIndex = int32_t(i);
            r.recordIndex = int32_t(data.records.size());
            r.lightSet = lightSet;
            // The pass index sits in the low eight bits and the pass type above it. The draw gets
            // both back through PassIndex and PassType.
            r.key = uint32_t(p & 0xFF) | (uint32_t(pass->passType & 0xFF) << kPassRecordTypeShift);
            if (firstPass)
                r.key |= kForwardFirstPassBit;
            if (usable > 1)
                r.key |= kForwardMultiPassBit;
            firstPass = false;
            if (!PackForwardOrderKeys(r, object, opaque, true))
                packedKeys = false;
            data.records.push_back(r);
        }
    }
    // One record that cannot be packed turns packed sorting off for the whole list. The order
    // words are zeroed in every record, so that packed and unpacked ones do not mix.
    if (!packedKeys)
        for (RenderPassRecord& r : data.records)
            r.order0 = r.order1 = r.order2 = r.order3 = r.order4 = 0;

    if (data.collectShadows && (data.hasMainShadowLight || !data.shadowLights.empty()))
        StartShadowMaps(data, loop);

    JobSyncPoint join;
    if (opaque)
        SortForwardRecords(join, data.records, ForwardOpaqueOrder{objects.data(), true}, packedKeys);
    else
        SortForwardRecords(join, data.records, ForwardTransparentOrder{objects.data(), true}, packedKeys);
    // The draw reads the records in order, so sorting must be complete first.
    WaitForJobSyncPoint(join);
    DrawForward(loop, objects, data, opaque, noBatchingAcrossObjects, clearFirst);
}
