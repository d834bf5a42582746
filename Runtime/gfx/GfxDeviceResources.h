#pragma once
// What engine objects hold of a device (programs, state objects, buffers,
// texture names) is that device's alone: GL names mean nothing in the next
// device's context. Each subsystem that keeps such things installs a release
// (give them back to the dying device, forget them) and a reload (make them
// again for the next device). Main thread.
#include "Runtime/gfx/GfxDevice.h"

#include <cstdint>

enum GfxResourceOwner : int32_t
{
    kGfxOwnerTextures = 0,
    kGfxOwnerShaders = 1,
    kGfxOwnerMeshes = 2,
    kGfxOwnerCount = 3,
};
void SetGfxResourceOwner(GfxResourceOwner owner, GfxResourceReloader release, GfxResourceReloader reload);
// A device's destructor calls this while its context is still current: the
// owners give everything back through that device (current meanwhile), and
// the next device made current by SetGfxDevice reloads them. Nothing happens
// when another device is current (a real device behind the client: the
// client released on the main thread) or when nothing was reloaded since.
void ReleaseGfxResourcesOfDevice(GfxDevice& dying);
bool AreGfxResourcesReleased();
// The reload half on its own (SetGfxDevice runs it for a new device; a
// device that recreates its resources after a lost context runs it itself).
void ReloadReleasedGfxResources();
