#pragma once
// Creating the graphics device for the rendering API the shell selected.
// A back end registers its creator; with none for the API (or no API
// selected) no device can be made.
typedef bool (*GfxDeviceCreator)(int renderingAPI);

// The renderer codes a creator can be registered for.
enum GfxRendererCode : int
{
    kGfxRendererOpenGLES2 = 2,
    kGfxRendererOpenGLES3 = 3,
    kGfxRendererMetal = 4,
    kGfxRendererCodeCount = 5,
};

// Renderer codes 2 and 3: OpenGL ES, 4: Metal. Null removes the creator.
void SetGfxDeviceCreator(int renderingAPI, GfxDeviceCreator creator);
// Makes the device for a renderer code (the shell's selection); false when
// none could be made for it.
bool InitializeGfxDevice(int renderingAPI);
