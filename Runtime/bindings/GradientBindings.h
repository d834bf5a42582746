#pragma once
// The native sides of VeltoEngine.Gradient and VeltoEngine.CullingGroup.
// Any thread: the counts.

// A native culling group for a managed CullingGroup's pointer field; the
// culling system that makes them in the player is not built yet.
void* CreateNativeCullingGroup();
int GetLiveNativeGradientCount();
int GetLiveNativeCullingGroupCount();
