#pragma once
// The OpenGL ES back end's one registration function: installs the device
// maker for renderers 8, 11 and 17 and the GLSL program maker.
void RegisterGfxDeviceGLES();
