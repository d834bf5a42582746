#pragma once
// The Metal back end's one registration function: installs the device maker
// for renderer 16 and the Metal program maker. DeviceMetal.h is the face the
// platform layer uses (the shell's glue, the surfaces, the frame entry points).
void RegisterGfxDeviceMetal();
