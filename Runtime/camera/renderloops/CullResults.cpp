#include "Runtime/camera/renderloops/CullResults.h"

#include "Runtime/camera/LODGroupRegistry.h"
#include "Runtime/camera/renderloops/ForwardLighting.h"
#include "core/log/CallbackArray.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/MessageHandler.h"

#include <algorithm>

CullResults::CullResults() = default;

CullResults::~CullResults()
{
    WaitForJobs();
    if (lighting != nullptr && ForwardLights().destroyLighting != nullptr)
        ForwardLights().destroyLighting(lighting);
    for (VisibleIndexList& list : visible)
        FreeIndexList(list);
}

void CullResults::WaitForJobs()
{
    WaitForJobSyncPoint(cullingFence);
    WaitForJobSyncPoint(dependencyFence);
}

namespace
{
// A renderer's instance ID, 0 for one that is no engine object (and so
// cannot be destroyed by a script).
InstanceID InstanceIDOf(const BaseRenderer* renderer)
{
    const Object* object = dynamic_cast<const Object*>(renderer);
    return object != nullptr ? object->GetInstanceID() : 0;
}

bool WasDestroyed(InstanceID id)
{
    return id != 0 && Object::IDToPointer(id) == nullptr;
}

void RemoveRenderers(std::vector<BaseRenderer*>& list, const std::vector<BaseRenderer*>& gone)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&gone](BaseRenderer* r) { return std::binary_search(gone.begin(), gone.end(), r); }),
               list.end());
}

// The records of renderers that scripts destroyed go; ids were taken from
// the records before the scripts ran. Gone pointers are compared, never used.
void DropDestroyedRenderers(CullResults& results, const std::vector<InstanceID>& ids)
{
    std::vector<BaseRenderer*> gone;
    size_t kept = 0;
    for (size_t i = 0; i < results.visibleNodes.size(); ++i)
    {
        if (WasDestroyed(ids[i]))
        {
            gone.push_back(results.visibleNodes[i].renderer);
            continue;
        }
        if (kept != i)
            results.visibleNodes[kept] = results.visibleNodes[i];
        ++kept;
    }
    if (gone.empty())
        return;
    results.visibleNodes.resize_uninitialized(kept);
    std::sort(gone.begin(), gone.end());
    RemoveRenderers(results.willRenderRenderers, gone);
    for (std::vector<BaseRenderer*>& list : results.rendererTypes)
        RemoveRenderers(list, gone);
}
} // namespace

void SendWillRenderObject(const std::vector<BaseRenderer*>& renderers)
{
    if (renderers.empty())
        return;
    // A script may destroy a renderer that is still to be told: each one is
    // looked up again by its instance ID just before its message.
    std::vector<InstanceID> ids;
    ids.reserve(renderers.size());
    for (BaseRenderer* base : renderers)
        if (Renderer* renderer = dynamic_cast<Renderer*>(base))
            ids.push_back(renderer->GetInstanceID());
    RendererScene& scene = GetRendererScene();
    scene.SetRemovalLock(true);
    for (InstanceID id : ids)
        if (Renderer* renderer = dynamic_cast<Renderer*>(Object::IDToPointer(id)))
            if (Velto::GameObject* go = renderer->GetGameObjectPtr())
                go->SendMessage(kOnWillRenderObject);
    scene.SetRemovalLock(false);
}

namespace
{
// The records take little work each: the renderers are asked for well
// ahead, or every one waits for its lines.
constexpr int32_t kRecordPrefetchAhead = 12;

// Copies what the loops draw with from the renderer, refreshing what is
// dirty first.
void RefreshVisibleNode(VisibleNode& node, BaseRenderer& renderer)
{
    renderer.GetWorldAABB(node.worldAABB);
    node.worldMatrix = renderer.GetWorldMatrix();
    node.localAABB = renderer.GetLocalAABBCached();
    node.transformType = renderer.GetTransformType();
}

// Answers whether the records were refreshed from their renderers as they
// were made: only when no per-type subscriber runs after them (scripts'
// "OnWillRenderObject" refresh them again anyway).
bool BuildVisibleRecords(CullResults& results, bool typeCallbacks)
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    bool wantsType[kRendererTypeCount];
    bool anyType = false;
    for (int t = 0; t < kRendererTypeCount; ++t)
    {
        wantsType[t] = !callbacks.rendererTypeCulled[t].IsEmpty();
        anyType = anyType || wantsType[t];
    }
    // Each renderer is visited once while nothing can move it in between.
    const bool refresh = !(typeCallbacks && anyType);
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
            if (i + kRecordPrefetchAhead < list.size)
                if (const BaseRenderer* ahead = source.nodes[list.indices[i + kRecordPrefetchAhead]].renderer)
                {
                    ahead->PrefetchForDraw();
                    ahead->PrefetchTransformInfo();
                }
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
            VisibleNode& record = results.visibleNodes.push_back();
            record.renderer = renderer;
            record.lodFade = 0.0f;
            if (node.lodMask != 0 && node.lodReserved < results.lodMasks.size() &&
                results.lodMasks[node.lodReserved] != nullptr)
                record.lodFade = ComputeLodFade(node.lodIndex, uint32_t(node.lodMask), results.lodMasks[node.lodReserved],
                                                results.lodFades[node.lodReserved]);
            if (refresh)
                RefreshVisibleNode(record, *renderer);
            else
            {
                record.worldAABB = source.bounds[list.indices[i]];
                record.worldMatrix = Matrix4x4f(Matrix4x4f::IdentityTag{});
                record.localAABB = AABB();
                record.transformType = 0;
            }
        }
    }
    return refresh;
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
    bool refreshed = BuildVisibleRecords(results, camera != nullptr);
    if (camera != nullptr)
        for (int t = 0; t < kRendererTypeCount; ++t)
            if (!results.rendererTypes[t].empty())
                callbacks.rendererTypeCulled[t].Invoke(results.rendererTypes[t].data(),
                                                       int(results.rendererTypes[t].size()), *camera);
    if (!results.willRenderRenderers.empty())
    {
        // The scripts may destroy visible renderers, whose records must not
        // outlive them.
        std::vector<InstanceID> ids(results.visibleNodes.size());
        for (size_t i = 0; i < ids.size(); ++i)
            ids[i] = InstanceIDOf(results.visibleNodes[i].renderer);
        SendWillRenderObject(results.willRenderRenderers);
        DropDestroyedRenderers(results, ids);
        refreshed = false;
    }

    // Transforms may have moved since the bounds were refreshed.
    const size_t nodeCount = refreshed ? 0 : results.visibleNodes.size();
    for (size_t n = 0; n < nodeCount; ++n)
    {
        if (n + 4 < nodeCount)
            results.visibleNodes[n + 4].renderer->PrefetchForDraw();
        VisibleNode& node = results.visibleNodes[n];
        RefreshVisibleNode(node, *node.renderer);
    }
    if (inputs.cullLights && camera != nullptr && ForwardLights().prepareLights != nullptr)
        ForwardLights().prepareLights(*camera, results);
}
