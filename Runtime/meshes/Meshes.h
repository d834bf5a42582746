#pragma once
// The meshes and renderers subsystem: Mesh, MeshFilter, the Renderer family,
// vertex formats, dynamic vertex buffers and skinning.
void RegisterMeshes();
