#pragma once
// Registration of the cameras and render-loop subsystem: its start-up
// entries and the hooks it fills.
void RegisterCameraModule();
