#include "Runtime/camera/commandbuffer/CommandBufferRegistry.h"

#include "Runtime/objects/BaseObject.h"

#include <map>
#include <memory>

namespace
{
typedef std::map<InstanceID, std::unique_ptr<CommandBufferEventLists>> ListMap;
ListMap gCameras;
ListMap gLights;

CommandBufferEventLists& GetOrMake(ListMap& map, InstanceID id, int count)
{
    std::unique_ptr<CommandBufferEventLists>& lists = map[id];
    if (lists == nullptr)
        lists = std::make_unique<CommandBufferEventLists>(count);
    return *lists;
}

CommandBufferEventLists* Find(ListMap& map, InstanceID id)
{
    auto it = map.find(id);
    return it != map.end() ? it->second.get() : nullptr;
}

void DropDestroyed(ListMap& map)
{
    for (auto it = map.begin(); it != map.end();)
        it = Object::IDToPointer(it->first) == nullptr ? map.erase(it) : std::next(it);
}
} // namespace

CommandBufferEventLists& GetCameraCommandBuffers(InstanceID camera)
{
    return GetOrMake(gCameras, camera, kCameraEventCount);
}

CommandBufferEventLists& GetLightCommandBuffers(InstanceID light)
{
    return GetOrMake(gLights, light, kLightEventCount);
}

CommandBufferEventLists* FindCameraCommandBuffers(InstanceID camera)
{
    return Find(gCameras, camera);
}

CommandBufferEventLists* FindLightCommandBuffers(InstanceID light)
{
    return Find(gLights, light);
}

void ExecuteCameraCommandBuffers(InstanceID camera, int event, ShaderPassContext& passContext)
{
    if (CommandBufferEventLists* lists = Find(gCameras, camera))
        lists->ExecuteEvent(event, passContext);
}

void ExecuteLightCommandBuffers(InstanceID light, int event, ShaderPassContext& passContext)
{
    if (CommandBufferEventLists* lists = Find(gLights, light))
        lists->ExecuteEvent(event, passContext);
}

void ReleaseCameraCommandBufferTemporaries(InstanceID camera)
{
    if (CommandBufferEventLists* lists = Find(gCameras, camera))
        lists->ReleaseTemporaries();
    for (auto& entry : gLights)
        entry.second->ReleaseTemporaries();
}

void ForgetCameraCommandBuffers(InstanceID camera)
{
    gCameras.erase(camera);
}

void ForgetLightCommandBuffers(InstanceID light)
{
    gLights.erase(light);
}

void ReleaseCommandBuffersOfDestroyedObjects()
{
    DropDestroyed(gCameras);
    DropDestroyed(gLights);
}

void ReleaseAllCommandBufferLists()
{
    gCameras.clear();
    gLights.clear();
}
