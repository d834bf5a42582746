#pragma once
// The camera side of realtime reflection probes: the hidden capture camera,
// the render textures of a probe's render state, its faces, the convolution
// of the mip chain and the copy into the probe's own cube (the manager's
// Service<const ReflectionProbeRenderHooks>). Main thread.
class Camera;

void InstallReflectionProbeRendering();
// The hidden, disabled "Reflection Probes Camera", made on first use.
Camera& GetReflectionProbesCamera();
