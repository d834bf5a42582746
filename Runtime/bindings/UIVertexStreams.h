#pragma once
// The three vertex-stream calls of VeltoEngine.CanvasRenderer: a list of
// UIVertex split into per-channel lists and back. Every argument is a managed
// List`1 (UIVertex, Vector3, Color32, Vector2, Vector4 or int); a list whose
// elements have another size, a null list that must be written, and an index
// outside any stream raise ArgumentException before anything is written.
#include "Runtime/objects/ScriptingTypes.h"

void CanvasRenderer_CUSTOM_SplitUIVertexStreamsInternal(ScriptingObjectPtr verts, ScriptingObjectPtr positions,
                                                        ScriptingObjectPtr colors, ScriptingObjectPtr uv0S,
                                                        ScriptingObjectPtr uv1S, ScriptingObjectPtr normals,
                                                        ScriptingObjectPtr tangents);
void CanvasRenderer_CUSTOM_SplitIndiciesStreamsInternal(ScriptingObjectPtr verts, ScriptingObjectPtr indices);
void CanvasRenderer_CUSTOM_CreateUIVertexStreamInternal(ScriptingObjectPtr verts, ScriptingObjectPtr positions,
                                                        ScriptingObjectPtr colors, ScriptingObjectPtr uv0S,
                                                        ScriptingObjectPtr uv1S, ScriptingObjectPtr normals,
                                                        ScriptingObjectPtr tangents, ScriptingObjectPtr indices);
