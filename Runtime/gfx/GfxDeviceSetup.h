#pragma once
// Creating the graphics device for the rendering API the shell selected
// (2 and 3 OpenGL ES, 4 Metal). Back ends register their factories with
// SetGfxDeviceFactory (GfxDeviceCreation.h).

// False when no device could be made for the API (no back end serves it, or
// none is registered).
bool InitializeGfxDevice(int renderingAPI);
