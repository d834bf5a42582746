#pragma once
// The command-buffer lists of each camera (23 events) and light (4 events),
// kept beside the objects by instance ID. A list set is made on first use
// and released with every buffer it holds when its object is forgotten.
// Main thread.
#include "Runtime/camera/commandbuffer/RenderingCommandBuffer.h"
#include "Runtime/objects/ObjectDefines.h"

CommandBufferEventLists& GetCameraCommandBuffers(InstanceID camera);
CommandBufferEventLists& GetLightCommandBuffers(InstanceID light);
// Null when the object has none.
CommandBufferEventLists* FindCameraCommandBuffers(InstanceID camera);
CommandBufferEventLists* FindLightCommandBuffers(InstanceID light);

// Runs one event of a camera's or light's lists (nothing when it has none).
void ExecuteCameraCommandBuffers(InstanceID camera, int event, ShaderPassContext& passContext);
void ExecuteLightCommandBuffers(InstanceID light, int event, ShaderPassContext& passContext);
// After a camera's render: the temporaries of its lists and of every light's.
void ReleaseCameraCommandBufferTemporaries(InstanceID camera);

// The object went away: its lists release their buffers.
void ForgetCameraCommandBuffers(InstanceID camera);
void ForgetLightCommandBuffers(InstanceID light);
// Lists of objects that no longer exist are released (once per frame).
void ReleaseCommandBuffersOfDestroyedObjects();
// Shutdown.
void ReleaseAllCommandBufferLists();
