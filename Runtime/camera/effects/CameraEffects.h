#pragma once
// Registration of the camera effects (image filters, cube filtering, flares,
// halos, the legacy GUI layer) and the command buffers: the managers they
// keep and what they forget at shutdown.
void RegisterCameraEffects();
