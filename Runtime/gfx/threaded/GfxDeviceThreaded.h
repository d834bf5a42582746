#pragma once
// The threaded graphics device: a client front end that records device
// operations for the render thread "VeltoGfxDeviceWorker". Made only when
// device creation asks for a threaded device.
#include <cstdint>

class GfxDevice;

enum GfxClientCreationFlags : uint32_t
{
    kGfxClientThreaded = 1u << 0,
    kGfxClientDirect = 1u << 2,
};

// The device to install for the renderer, or null. Bit 2 makes the real
// device directly; bit 0 replays on the render thread.
GfxDevice* CreateClientGfxDevice(int renderer, uint32_t flags);
// Fills the device factory slot of the threaded client.
void RegisterGfxDeviceClient();
