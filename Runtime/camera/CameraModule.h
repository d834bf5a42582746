#pragma once
// Registration of the cameras and render-loop subsystem: its class rows, its
// start-up entries and the hooks it fills, those of its shadows and effects
// folders included (RegisterShadows, RegisterCameraEffects).
void RegisterCamera();
// Render textures of size -1 take the pixel size of the camera rendering.
void InstallRenderTextureCameraHooks();
