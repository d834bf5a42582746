#pragma once
// The particle subsystem. Others may include ParticleSystem.h (the
// component, its playback and the renderer's hook table), ParticleArrays.h
// (the particle store and the render copy) and ParticleCurves.h (the module
// parameters); the modules' headers and the frame driver
// (ParticleUpdateList.h) are this folder's and its tests'.

// Called once by the engine's module registration: the ParticleSystem class
// row (its class initialisation creates the update list and routes the mesh
// messages) and the particles module's row, whose initialisation installs
// the IParticleSystem module and takes player-loop hooks 20 and 21.
void RegisterParticles();
