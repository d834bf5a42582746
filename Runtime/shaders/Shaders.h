#pragma once
// The shader subsystem's face. Other folders include this header, Shader.h,
// Material.h, PropertySheet.h, FastPropertyName.h, ShaderRuntime.h,
// ScriptMapper.h, ShaderKeywords.h, ShaderPropertyBlock.h, ShaderParserTypes.h,
// ComputeBuffer.h and BuiltinShaderValues.h; internal/ (the scanner and its
// tokens) is for this folder and its tests only.
//
// The registration: its class rows, its start-up entries (property names, the
// shared pass context, the shader language, the runtime) and its reload hook.
// Called once from RegisterEngineModules.
void RegisterShaders();
