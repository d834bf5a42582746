#include "Runtime/camera/renderloops/CullResults.h"

#include "Runtime/camera/LODGroupRegistry.h"
#include "Runtime/camera/renderloops/ForwardLighting.h"
#include "Runtime/core/log/CallbackArray.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/objects/MessageHandler.h"

CullResults::CullResults() = default;

CullResults::~CullResults()
{
    WaitForJobs();
    if (lighting != nullptr && GetForwardLightingSource().destroyLighting != nullptr)
        GetForwardLightingSource().destroyLighting(lighting);
    for (VisibleIndexList& list : visible)
        FreeIndexList(list);
}

void CullResults::WaitForJobs()
{
    WaitForJobSyncPoint(cullingFence);
    WaitForJobSyncPoint(dependencyFence);
}

void SendWillRenderObject(const std::vector<BaseRenderer*>& renderers)
{
    if (renderers.empty())
        return;
    RendererScene& scene = GetRendererScene();
    scene.SetRemovalLock(true);
    for (BaseRenderer* base : renderers)
        if (Renderer* renderer = dynamic_cast<Renderer*>(base))
            if (Velto::GameObject* go = renderer->GetGameObjectPtr())
                go->SendMessage(kOnWillRenderObject);
    scene.SetRemovalLock(false);
}

namespace
{
void BuildVisibleRecords(CullResults& results)
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    bool wantsType[kRendererTypeCount];
    for (int t = 0; t < kRendererTypeCount; ++t)
        wantsType[t] = !callbacks.rendererTypeCulled[t].IsEmpty();
    size_t total = 0;
    for (const VisibleIndexList& list : results.visible)
        total += size_t(list.size);
    results.visibleNodes.clear();
    results.visibleNodes.reserve(total);
    const CullingInputs& inputs = results.inputs;
    for (int k = 0; k < kCullRendererListCount; ++k)
    {
        const CullingRendererList& source = inputs.rendererLists.lists[k];
        const VisibleIndexList& list = results.visible[k];
        for (int32_t i = 0; i < list.size; ++i)
        {
            const SceneNode& node = source.nodes[list.indices[i]];
            BaseRenderer* renderer = node.renderer;
            if (renderer == nullptr)
                continue;
            if (results.cullFilter != nullptr && !results.cullFilter(*renderer, results.cullFilterData))
                continue;
            if (node.willRender)
                results.willRenderRenderers.push_back(renderer);
            const int kind = renderer->GetRendererKind();
            if (kind < kRendererTypeCount && wantsType[kind])
                results.rendererTypes[kind].push_back(renderer);
            VisibleNode record;
            record.renderer = renderer;
            record.lodFade = 0.0f;
            if (node.lodMask != 0 && node.lodReserved < results.lodMasks.size() &&
                results.lodMasks[node.lodReserved] != nullptr)
                record.lodFade = ComputeLodFade(node.lodIndex, uint32_t(node.lodMask), results.lodMasks[node.lodReserved],
                                                results.lodFades[node.lodReserved]);
            record.worldAABB = source.bounds[list.indices[i]];
            results.visibleNodes.push_back(record);
        }
    }
}
} // namespace

void FinishSceneCulling(Camera* camera, CullResults& results)
{
    CullingInputs& inputs = results.inputs;
    for (int k = 0; k < kCullRendererListCount; ++k)
    {
        FreeIndexList(results.visible[k]);
        AllocateIndexList(results.visible[k], inputs.rendererLists.lists[k].count);
    }
    inputs.lodMasks = results.lodMasks.empty() ? nullptr : results.lodMasks.data();
    inputs.lodRegistryCount = int32_t(results.lodMasks.size());
    ScheduleRendererListCulling(results.cullingFence, results.dependencyFence, inputs, results.visible);
    WaitForJobSyncPoint(results.cullingFence);

    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.sceneCulled.Invoke(static_cast<const VisibleIndexList*>(results.visible), inputs.rendererLists);
    BuildVisibleRecords(results);
    if (camera != nullptr)
        for (int t = 0; t < kRendererTypeCount; ++t)
            if (!results.rendererTypes[t].empty())
                callbacks.rendererTypeCulled[t].Invoke(results.rendererTypes[t].data(),
                                                       int(results.rendererTypes[t].size()), *camera);
    SendWillRenderObject(results.willRenderRenderers);

    // Transforms may have moved since the bounds were refreshed.
    for (VisibleNode& node : results.visibleNodes)
    {
        BaseRenderer& renderer = *node.renderer;
        renderer.GetWorldAABB(node.worldAABB);
        node.worldMatrix = renderer.GetWorldMatrix();
        node.localAABB = renderer.GetLocalAABBCached();
        node.transformType = renderer.GetTransformType();
    }
    if (inputs.cullLights && camera != nullptr && GetForwardLightingSource().prepareLights != nullptr)
        GetForwardLightingSource().prepareLights(*camera, results);
}
