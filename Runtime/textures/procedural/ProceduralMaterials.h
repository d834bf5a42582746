#pragma once
// Procedural materials: the package asset (SubstanceArchive.h), the material
// (ProceduralMaterial.h) and its textures (ProceduralTexture.h), the
// processing system (SubstanceSystem.h) and the slot of the disk cache it
// needs (SubstanceCacheStore.h).

// Called once by the engine's module registration: the three classes, the
// processing system's start and end, and its per-frame step after audio.
void RegisterProceduralMaterials();
