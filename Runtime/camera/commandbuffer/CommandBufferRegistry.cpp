/*
 * Maps camera instance IDs to their command-buffer lists and runs or releases those lists on
 * request. Only GetCameraCommandBuffers creates an entry; the other functions look one up and do
 * nothing without it. Entries leave the map when a camera is forgotten, when the sweep finds its
 * object gone, or when everything is cleared.
 */
#include "Runtime/camera/commandbuffer/CommandBufferRegistry.h"

#include "Runtime/GI/Light.h"
#include "Runtime/objects/BaseObject.h"

#include <map>
#include <memory>

namespace
{
// A function-local static is built on first use, so the map does not depend on the order in which
// globals are initialized.
std::map<InstanceID, std::unique_ptr<CommandBufferEventLists>>& Cameras()
{
    static std::map<InstanceID, std::unique_ptr<CommandBufferEventLists>> cameras;
    return cameras;
}

void ReleaseLightTemporaries(const Light& light)
{
    for (int event = 0; event < kLightEventCount; ++event)
        for (RenderingCommandBuffer* buffer : light.GetCommandBuffers(event))
            buffer->ReleaseTemporaries();
}
} // namespace

CommandBufferEventLists& GetCameraCommandBuffers(InstanceID camera)
{
    // Indexing inserts a null entry for a new camera, which is filled at once. The returned
    // reference lasts until that entry is erased.
    std::unique_ptr<CommandBufferEventLists>& lists = Cameras()[camera];
    if (lists == nullptr)
        lists = std::make_unique<CommandBufferEventLists>(kCameraEventCount);
    return *lists;
}

CommandBufferEventLists* FindCameraCommandBuffers(InstanceID camera)
{
    auto it = Cameras().find(camera);
    return it != Cameras().end() ? it->second.get() : nullptr;
}

void ExecuteCameraCommandBuffers(InstanceID camera, int event, ShaderPassContext& passContext)
{
    if (CommandBufferEventLists* lists = FindCameraCommandBuffers(camera))
        lists->ExecuteEvent(event, passContext);
}

void ExecuteLightCommandBuffers(const Light& light, int event, ShaderPassContext& passContext)
{
    if (event < 0 || event >= kLightEventCount)
        return;
    // Each buffer is held while it runs: a plug-in event may change the list.
    const std::vector<RenderingCommandBuffer*> list = light.GetCommandBuffers(event);
    // All references are taken before the first buffer runs, since that one could drop the last
    // reference to a later one.
    for (RenderingCommandBuffer* buffer : list)
        buffer->AddRef();
    for (RenderingCommandBuffer* buffer : list)
        buffer->Execute(passContext);
    for (RenderingCommandBuffer* buffer : list)
        RenderingCommandBuffer::Release(buffer);
}

void ReleaseCameraCommandBufferTemporaries(InstanceID camera)
{
    if (CommandBufferEventLists* lists = FindCameraCommandBuffers(camera))
        lists->ReleaseTemporaries();
    for (const Light* light = GetLightManager().First(); light != nullptr; light = LightManager::Next(*light))
        ReleaseLightTemporaries(*light);
}

void ForgetCameraCommandBuffers(InstanceID camera)
{
    Cameras().erase(camera);
}

void ReleaseCommandBuffersOfDestroyedCameras()
{
    auto& map = Cameras();
    // erase returns the next valid iterator, so entries can be removed during the walk.
    for (auto it = map.begin(); it != map.end();)
        it = Object::IDToPointer(it->first) == nullptr ? map.erase(it) : std::next(it);
}

void ReleaseAllCommandBufferLists()
{
    Cameras().clear();
}
