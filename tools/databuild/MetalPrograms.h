#pragma once
// The Metal programs of a shader text, written beside its GLES 3 programs:
// each "gles3 " subprogram of a vertex program gets a "metal " sibling whose
// "metal_vs" text is its vertex stage, and the pass's fragment program a
// "metal " subprogram whose "metal_fs" text is the fragment stage. The stages
// stay GLSL ES 3.00 (the form the Metal stand-in compiles) with the entry
// point "xlatMtlMain"; their loose uniforms become one constant buffer laid
// out as std140, declared with the offsets the parameter set uses, their
// samplers Metal texture slots and their inputs Metal vertex attributes.
#include <string>

namespace databuild
{
// The text with the Metal programs added; a text without GLES 3 programs is
// returned unchanged.
std::string AddMetalPrograms(const std::string& shaderText);

// One stage's GLSL as a Metal program text and its subprogram lines.
struct MetalStage
{
    std::string program;  // "metal_vs\n..." or "metal_fs\n..."
    std::string bindings; // the subprogram's Bind, ConstBuffer, Vector, Matrix, SetTexture lines
};
MetalStage TranslateStageToMetal(const std::string& glsl, bool vertex);
} // namespace databuild
