#pragma once
// The particle subsystem. Others may include ParticleSystem.h: the component,
// its playback, the script accessors and the table its renderer fills; and
// ParticlePhysics.h, what a 3D physics module provides to it. The rest
// (curves, the particle store, the modules, the simulation and the frame
// driver) is in internal/, this folder's and its tests' only.

// Called once by the engine's module registration: the ParticleSystem class
// row (its class initialisation creates the update list and routes the mesh
// messages) and the particles module's row, whose initialisation installs
// the IParticleSystem module and takes player-loop hooks 20 and 21), and
// the slots the simulation reads its neighbours through: the 3D physics
// gravity, the quality level's ray budget and the scene's wind zones.
void RegisterParticles();
