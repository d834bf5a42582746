#pragma once
// The command-buffer lists of each camera (23 events), kept beside the
// cameras by instance ID, and what lights ask of command buffers (their own
// lists live in the light). A list set is made on first use and releases
// every buffer it holds when its camera is forgotten. Main thread.
#include "Runtime/camera/commandbuffer/RenderingCommandBuffer.h"
#include "Runtime/objects/ObjectDefines.h"

class Light;

CommandBufferEventLists& GetCameraCommandBuffers(InstanceID camera);
// Null when the camera has none.
CommandBufferEventLists* FindCameraCommandBuffers(InstanceID camera);

// Runs one event of a camera's lists (nothing when it has none).
void ExecuteCameraCommandBuffers(InstanceID camera, int event, ShaderPassContext& passContext);
// Runs one event of a light's own lists.
void ExecuteLightCommandBuffers(const Light& light, int event, ShaderPassContext& passContext);
// After a camera's render: the temporaries of its lists and of every
// enabled light's.
void ReleaseCameraCommandBufferTemporaries(InstanceID camera);

// The camera went away: its lists release their buffers.
void ForgetCameraCommandBuffers(InstanceID camera);
// Lists of cameras that no longer exist are released (once per frame).
void ReleaseCommandBuffersOfDestroyedCameras();
// Shutdown.
void ReleaseAllCommandBufferLists();
