#pragma once
// The meshes and renderers subsystem: Mesh, MeshFilter, the Renderer family,
// vertex formats, dynamic vertex buffers and skinning. Its registration adds
// the classes' rows, the start-up entries, the renderer services and the wind
// hook of the player loop.
void RegisterMeshes();
