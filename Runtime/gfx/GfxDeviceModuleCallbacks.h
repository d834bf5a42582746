#pragma once
// Callback lists the device unit owns for modules that rebuild GPU data with
// the device: the text-rendering module's two and the canvas module's one.
#include "core/log/CallbackArray.h"

struct GfxDeviceModuleCallbacks
{
    CallbackArray textRendering[2];
    CallbackArray canvas;
};
