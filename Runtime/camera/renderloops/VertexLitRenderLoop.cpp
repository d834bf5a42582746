/*
 * Draws a list of objects with the vertex-lit passes of their shaders, lit by one light block per
 * object. A first sweep picks a subshader for each object, fills its block and makes one record
 * per usable pass. The records are then sorted and drawn through a batcher, which is flushed
 * whenever the pass, render state or lights change. Records refer to objects and light blocks by
 * index, so neither array may be reordered or resized between the sweep and the last flush.
 */
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/PerObjectSetup.h"
#include "Runtime/camera/renderloops/CameraRenderHooks.h"
#include "Runtime/camera/renderloops/CullResults.h"
#include "Runtime/camera/renderloops/DrawBatcher.h"
#include "Runtime/camera/renderloops/ForwardLighting.h"
#include "Runtime/camera/renderloops/RenderLoop.h"
#include "Runtime/camera/renderloops/RenderLoopSorting.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/ShaderRuntime.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Types 1, 2 and 3 exclude each other for a given object, while type 0 passes every test. An
// object without a lightmap can use types 0 and 1. A lightmapped one can use type 0 plus type 3
// when lightmaps are RGBM, or type 0 plus type 2 when they are not.
bool UsableVertexLitPass(int type, bool lightmapped)
{
    if (type > 3)
        return false;
    if (type == 1 && lightmapped)
        return false;
    if ((type == 2 || type == 3) && !lightmapped)
        return false;
    if (type == 2 && UsesRGBMLightmaps())
        return false;
    return type != 3 || UsesRGBMLightmaps();
}
} // namespace

// The chosen subshader is written back into the objects, so the list is changed by the call. An
// empty list still clears if asked, fires both camera events and finishes the queue callbacks.
void RunVertexLitRenderLoop(RenderLoop& loop, dynamic_array<RenderObjectData>& objects, bool opaque, bool clearFirst)
{
    CullResults* results = loop.GetCullResults();
    std::vector<ForwardLightBlock> lights(objects.size());
    std::vector<RenderPassRecord> records;
    records.reserve(objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
    {
        RenderObjectData& object = objects[i];
        Shader* shader = object.shader;
        if (shader == nullptr || shader->GetRuntime() == nullptr || object.material == nullptr)
            continue;
        const Prismel::CompiledShader& form = *shader->GetRuntime();
        // The two highest 16-bit values, 0xFFFE and 0xFFFF, count as having no lightmap.
        const bool lightmapped = object.StaticLightmapIndex() < 0xFFFE;
        int subShader = object.SubShader();
        if (subShader == kSubShaderUnchosen)
        {
            subShader = form.groupSlots[lightmapped ? 1 : 0];
            // Unlit shaders (no light-mode passes) draw their active subshader.
            if (subShader < 0 && !form.subShaders.empty() && form.GetActiveSubShader().lightModeMask == 0)
                subShader = form.activeSubShader;
            if (subShader < 0)
                continue;
            // The scale bit shares this field with the index and must survive the write, because
            // the draw loop reads both back through SubShader() and OddNegativeScale().
            object.subShaderIndex = uint16_t((object.subShaderIndex & kSubShaderOddNegativeScaleBit) | subShader);
        }
        if (subShader >= int(form.subShaders.size()))
            continue;
        if (results != nullptr)
            ComputeForwardLightBlock(*results, *object.node, lightmapped, true, 0, lights[i]);
        else
            std::memset(&lights[i], 0, sizeof(ForwardLightBlock));
        const Prismel::SubShader& sub = *form.subShaders[size_t(subShader)];
        // Counted ahead of the records, since the first record of an object must already know
        // whether others follow.
        int usable = 0;
        for (const Prismel::Pass* pass : sub.passes)
            if (UsableVertexLitPass(pass->passType, lightmapped))
                ++usable;
        bool firstPass = true;
        for (size_t p = 0; p < sub.passes.size(); ++p)
        {
            Prismel::Pass* pass = sub.passes[p];
            if (!UsableVertexLitPass(pass->passType, lightmapped))
                continue;
            // The low byte of the key is the index in the subshader's full pass list, not among
            // the usable passes. With passes of types 1, 0 and 2 on a lightmapped object without
            // RGBM, the records carry indices 1 and 2, and index 1 gets the first-pass bit.
            RenderPassRecord r{pass, int32_t(i), int32_t(records.size()),
                               uint32_t(p & 0xFF) | (uint32_t(pass->passType & 0xFF) << kPassRecordTypeShift)};
            if (firstPass)
                r.key |= kVertexLitFirstPassBit;
            if (usable > 1)
                r.key |= kVertexLitMultiPassBit;
            firstPass = false;
            records.push_back(r);
        }
    }
    if (opaque)
        std::sort(records.begin(), records.end(), VertexLitOpaqueOrder{objects.data(), true});
    else
        std::sort(records.begin(), records.end(), VertexLitTransparentOrder{objects.data(), true});

    Camera& camera = loop.GetCamera();
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& context = GetSharedPassContext();
    const ForwardLightingSource& source = ForwardLights();
    const ForwardEnvironmentSource& environment = ForwardEnvironment();
    device.SetViewMatrix(loop.GetViewMatrix());
    if (clearFirst)
        camera.Clear();
    FireCameraEvent(camera, opaque ? kCameraEventBeforeForwardOpaque : kCameraEventBeforeForwardAlpha, context);
    {
        DrawBatcher batcher(device, context);
        LightmapSTSetter lightmapST(batcher);
        QueueCallbackRunner callbacks(loop, context);
        RenderStateKey currentKey;
        const Prismel::Pass* currentPass = nullptr;
        const ForwardLightBlock* currentLights = nullptr;
        const VertexChannelBindings* channels = nullptr;
        int currentQueue = -1;
        for (const RenderPassRecord& record : records)
        {
            RenderObjectData& object = objects[record.objectIndex];
            const VisibleNode& node = *object.node;
            BaseRenderer& renderer = *node.renderer;
            const ForwardLightBlock& block = lights[size_t(record.objectIndex)];
            // Draws still pending belong to a lower queue, so they go out before the callbacks
            // run. Starting at -1 makes the first object with a queue of 0 or more run the
            // callbacks due before it.
            if (object.queue > currentQueue)
            {
                batcher.Flush();
                callbacks.RunUpTo(object.queue);
                currentQueue = object.queue;
            }
            const RenderStateKey key = MakeRenderStateKey(object);
            bool stateChanged = false;
            // The lights are compared by content with the block that opened the current state, so
            // different objects with equal lights can share a batch. The null test sends the first
            // record to the other branch.
            if (currentPass == record.pass && SameRenderState(key, currentKey) && currentLights != nullptr &&
                SameLights(block, *currentLights))
            {
                // An object outside static batches that has several passes starts a new batch even
                // when nothing changed.
                const bool breakBatch = object.staticBatchID == 0 && (record.key & kVertexLitMultiPassBit) != 0;
                if (breakBatch || object.shader->IsBatchingDisabled(node.lodFade))
                    batcher.Flush();
            }
            else
            {
                // Pending draws were added under the old state and must be issued before any of it
                // is replaced.
                batcher.Flush();
                currentKey = key;
                currentPass = record.pass;
                currentLights = &block;
                SetLODFadeState(device, context, node.lodFade);
                SetOddNegativeScale(device, object.OddNegativeScale());
                stateChanged = true;
            }
            device.SetWorldMatrix(Matrix4x4f(Matrix4x4f::IdentityTag{}));
            lightmapST.Apply(renderer, object.staticBatchID);
            SetVertexLitLightmapMatrix(device, renderer, object.staticBatchID);
            // A change of the lightmap vectors also forces the pass to be applied again, even if
            // pass, key and lights are the same.
            if (batcher.TakeVectorsChanged())
                stateChanged = true;
            if (stateChanged)
            {
                if (environment.setupLightmaps != nullptr)
                    environment.setupLightmaps(renderer, context);
                // Runs ahead of ApplyObjectPass because it can change the context that the pass is
                // applied with.
                if (source.setupVertexLights != nullptr)
                    source.setupVertexLights(device, &block, context);
                channels = ApplyObjectPass(*object.material, object.shader, object.SubShader(), record.PassIndex(),
                                           context, renderer.GetCustomProperties());
            }
            // The channels stay from the last applied pass, so records sharing that state reuse
            // them. If applying gave null, those records are skipped too.
            if (channels != nullptr)
                batcher.Add(renderer, node, object.subsetIndex, channels, true);
        }
        // The last batch is issued before the remaining callbacks run.
        batcher.Flush();
        callbacks.Finish();
    }
    // Set again so the after-event starts from the loop's own view, whatever the callbacks left
    // behind.
    device.SetViewMatrix(loop.GetViewMatrix());
    FireCameraEvent(camera, opaque ? kCameraEventAfterForwardOpaque : kCameraEventAfterForwardAlpha, context);
}
