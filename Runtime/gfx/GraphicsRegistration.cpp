// The graphics subsystem's one registration function.
#include "Runtime/gfx/GfxDeviceCreation.h"
#include "Runtime/gfx/Graphics.h"
#include "Runtime/gfx/gles/FormatsGLES.h"
#include "Runtime/gfx/gles/GLES.h"
#include "Runtime/gfx/threaded/GfxDeviceThreaded.h"

void RegisterGraphics()
{
    RegisterGfxDevice();
    RegisterGfxDeviceGLES();
    RegisterGfxDeviceClient();
}

void SetGfxCompressedDecoder(GfxCompressedDecoder decoder)
{
    SetCompressedDecoderGLES(decoder);
}
