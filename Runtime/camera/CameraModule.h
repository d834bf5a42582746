#pragma once
// Registration of the cameras and render-loop subsystem: its start-up
// entries and the hooks it fills.
void RegisterCameraModule();
// Render textures of size -1 take the pixel size of the camera rendering.
void InstallRenderTextureCameraHooks();
