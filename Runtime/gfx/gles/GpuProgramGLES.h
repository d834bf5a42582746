#pragma once
// GLSL programs: one linked GL program from the text of all stages, its
// uniforms reflected into the variant's parameter set, and a per-program
// cache of the last uniform values sent.
#include "Runtime/gfx/GpuProgram.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class GpuProgramParamSet;
struct VertexChannelBindings;

enum : int32_t
{
    kGpuProgramImplGLSL = 6,
};

// Value parameter kinds as reflection records them.
enum : int
{
    kUniformKindFloat = 0,
    kUniformKindInt = 1,
    kUniformKindBool = 2,
    kUniformKindUnsigned = 5,
};

class GlslGpuProgramGLES : public GpuProgram
{
public:
    GlslGpuProgramGLES(const char* source, GpuProgramCreationInfo& info);
    ~GlslGpuProgramGLES() override;

    void ApplyGpuProgram(const GpuProgramParamSet& params, const uint8_t* values) override;
    uint32_t GetProgramName() const { return m_Program; }
    bool HasStage(int stage) const { return stage >= 1 && stage <= 5 && m_Stages[stage]; }
    bool HasTessellation() const { return m_Stages[4] || m_Stages[5]; }
    int GetGeometryInputTopology() const { return m_GeometryInput; }
    int GetPatchVertices() const { return m_PatchVertices; }
    // Sets n components of a value parameter's kind (kUniformKind*) at a
    // location unless the slot already holds them.
    void SetUniform(int kind, int location, const float* value, int components);

    // The stage texts a source splits into (for tests and diagnostics).
    struct StageTexts
    {
        std::string vertex, fragment, geometry, hull, domain;
    };
    static StageTexts SplitStages(const char* source);
    // ES 2.0 fragment precision rule.
    static std::string PatchFragmentPrecision(const std::string& text, bool highp);

private:
    bool Create(const char* text, GpuProgramCreationInfo& info);
    bool CompileAndLink(const StageTexts& texts, VertexChannelBindings& bindings);
    void BindAttributeLocations(const std::string& vertex, VertexChannelBindings& bindings);
    void ReflectParameters(GpuProgramParamSet& params, GpuProgramCreationInfo& info);

    uint32_t m_Shaders[6] = {};
    uint32_t m_Program = 0;
    bool m_Stages[6] = {};
    int m_GeometryInput = 0;
    int m_PatchVertices = 0;
    std::vector<uint32_t> m_UniformCache; // four words per location
};

GpuProgram* CreateGlslGpuProgramGLES(const char* text, GpuProgramCreationInfo& info);
// Null for programs of other kinds.
GlslGpuProgramGLES* AsGlslProgram(GpuProgram* program);
// Reflects a linked program (made current) into params: uniforms, blocks,
// textures, images, storage blocks and their counters. Answers the highest
// plain uniform location (-1 none). The user names found go into names too
// (may be null).
int ReflectGLSLProgramGLES(uint32_t program, bool tessellation, GpuProgramParamSet& params,
                           PropertyNameSet* names = nullptr);
// The text without its leading kind line ("!!GLES3" and the like).
const char* SkipGpuProgramKindLine(const char* text);
// The built-in uniform names GLSL reports and the engine's names for them.
const char* MapGLSLBuiltinUniformName(const char* name);

// A program's images (name, image unit as the program has it), kept in the
// set's back-end words.
void AddImageParamGLES(GpuProgramParamSet& params, int name, int unit);
size_t GetImageParamCountGLES(const GpuProgramParamSet& params);
void GetImageParamGLES(const GpuProgramParamSet& params, size_t index, int* name, int* unit);
