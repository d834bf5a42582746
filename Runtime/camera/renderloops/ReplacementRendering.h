#pragma once
// Drawing a list of visible objects with other shaders than their normal
// passes: with a replacement shader chosen by a tag, and the depth pass that
// draws opaque objects with their shadow-caster pass. Also the ambient
// harmonics constants the loops set per object. Main thread.
#include "Runtime/camera/renderloops/RenderObjectData.h"
#include "core/memory/dynamic_array.h"

class DrawBatcher;
class Material;
class Shader;
struct ShaderPassContext;

struct ReplacementSpec
{
    Shader* shader = nullptr;
    int tagID = -1;
};

// -1 when the object is not drawn (see GetReplacementSubshaderIndex).
int FindReplacementSubShader(const Material* material, const Shader* objectShader, const Shader* replacement,
                             int tagID);

void RenderSceneShaderReplacement(const dynamic_array<VisibleNode>& nodes, Shader* replacement, const char* tagName,
                                  ShaderPassContext& context);
void RenderSceneShaderReplacement(const dynamic_array<RenderObjectData>& objects, Shader* replacement,
                                  const char* tagName, ShaderPassContext& context);
void RenderSceneDepthPass(const dynamic_array<VisibleNode>& nodes, const ReplacementSpec& spec,
                          bool staticBatchesOnly, ShaderPassContext& context);
void RenderSceneDepthPass(const dynamic_array<RenderObjectData>& objects, const ReplacementSpec& spec,
                          bool staticBatchesOnly, ShaderPassContext& context);

// sh: 9 coefficients per colour channel (channel c, coefficient k at 9c + k).
// Flushes the batcher first; writes the seven probe vectors into the
// device's built-in values.
void SetSHConstants(DrawBatcher& batcher, const float sh[27]);
// The seven vectors as they are written ("velto_SHAr" .. "velto_SHC").
void ComputeSHConstants(const float sh[27], float out[7][4]);
