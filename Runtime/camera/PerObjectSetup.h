#pragma once
// What every drawing path sets up per object: the world matrix with its
// winding, the subshader a replacement shader chooses, the quality level's
// pass filter, and applying a material's pass with a chosen shader and the
// renderer's own property overrides. Main thread.
#include "core/math/Matrix4x4.h"

#include <cstdint>

class GfxDevice;
class Material;
class ShaderPropertyBlock;
class Shader;
struct ShaderPassContext;
struct VertexChannelBindings;
namespace Prismel
{
class Pass;
}

// Sets the world matrix; bit 2 of the transform type inverts the winding.
void SetObjectWorldMatrix(GfxDevice& device, const Matrix4x4f& matrix, uint32_t transformType);

// The shader's value of a tag: the material's own when it has one, else the
// shader's (-1 without one).
int GetObjectTagValue(const Material* material, const Shader* shader, int tagID);

// -1: not drawn. Without a replacement shader the shader's active subshader;
// without a tag (tagID < 0) subshader 0 of the replacement; otherwise the
// first replacement subshader whose tag has the object's value (tagValue, or
// the shader's own when tagValue < 0).
int GetReplacementSubshaderIndex(const Shader* shader, const Shader* replacement, int tagID, int tagValue);

// The lightmap keywords of the renderer's lightmap indices (static 0xFFFE
// and 0xFFFF, dynamic 0xFFFF mean none) and the built-in lightmap textures
// of its entry; an index past the lightmaps takes the last entry.
void SetupLightmaps(uint16_t staticIndex, uint16_t dynamicIndex, ShaderPassContext& context);
// "velto_Lightmap_HDR" and "velto_DynamicLightmap_HDR" in the pass context.
void SetLightmapDecodeValues(ShaderPassContext& context);

// Bit 0: the quality level's soft vegetation.
int GetQualityRequireOptionsMask();
bool IsPassAllowedByQuality(const Prismel::Pass& pass);

// The overriding sheet is reused between draws of one frame; a new frame
// (or a change of materials) starts it afresh.
void ForgetPerObjectOverrides();

// Rebuilds a material's sheet that was made before its shader could run
// (it lacks the shader's properties); the saved values are kept.
void RepairMaterialSheet(Material& material);

// Applies pass `passIndex` of subshader `subShader` of `shader` (the
// material's own when null) with the material's properties, overridden by
// the renderer's block when given. Null when nothing was applied.
const VertexChannelBindings* ApplyObjectPass(Material& material, Shader* shader, int subShader, int passIndex,
                                             ShaderPassContext& context, const ShaderPropertyBlock* overrides);
