#pragma once
// GPU programs as the device makes them from program source text: the kinds
// a source names by its first characters, creation, and the cutting of one
// stage's block out of a combined source.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class GpuProgramParamSet;
struct PropertyNameSet;
struct VertexChannelBindings;

class GpuProgram
{
public:
    GpuProgram() = default;
    virtual ~GpuProgram() = default;
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    // Binds the program with its prepared values.
    virtual void ApplyGpuProgram(const GpuProgramParamSet& params, const uint8_t* values) = 0;
    bool IsSupported() const { return !m_NotSupported; }
    int GetImplType() const { return m_ImplType; }

protected:
    int m_ImplType = -1;
    uint64_t m_Value = 0;
    bool m_NotSupported = false;
};

// What a shader keeps beside a program (its parameter set, bindings and
// text). The device destroys it, after any recorded use of it has run.
class GpuProgramParameters
{
public:
    GpuProgramParameters() = default;
    virtual ~GpuProgramParameters() = default;
    GpuProgramParameters(const GpuProgramParameters&) = delete;
    GpuProgramParameters& operator=(const GpuProgramParameters&) = delete;
};

// Carries the parameter set and vertex bindings a new program declares back
// to the shader system. Owns both.
struct GpuProgramCreationInfo
{
    GpuProgramCreationInfo() = default;
    ~GpuProgramCreationInfo();
    GpuProgramCreationInfo(const GpuProgramCreationInfo&) = delete;
    GpuProgramCreationInfo& operator=(const GpuProgramCreationInfo&) = delete;

    GpuProgramParamSet* GetOrCreateParamSet();
    VertexChannelBindings* GetOrCreateChannelBindings();

    GpuProgramParamSet* paramSet = nullptr;
    VertexChannelBindings* channelBindings = nullptr;
    int32_t shaderValue = 0;
    const char* programName = "<unknown>";
    // The pass's set of the names its programs read; reflection adds the
    // user names it finds (may be null).
    PropertyNameSet* propertyNames = nullptr;
};

// Program kinds, in the order their prefixes are tested.
enum GpuProgramKind : int32_t
{
    kGpuProgramUnknown = -1,
    kGpuProgramGLSL = 0,
    kGpuProgramGLES31AEP,
    kGpuProgramGLES31,
    kGpuProgramGLES3,
    kGpuProgramGLES,
    kGpuProgramGL3x,
    kGpuProgramGL4x,
    kGpuProgramMetal,
    kGpuProgramDirect3D,
    kGpuProgramAGAL,
    kGpuProgramARB,
};

// The kind the text starts with and how many characters its prefix takes off
// (0 for kinds that keep the whole text).
GpuProgramKind DetectGpuProgramKind(std::string_view source, size_t* outPrefixLength = nullptr);

// True when the current device cannot use the kind.
bool IsGpuProgramKindUnsupported(std::string_view source);
// Body of CreateGpuProgram in every device; null for every refusal (with the
// console line or warning of the case).
GpuProgram* CreateGpuProgramFromSource(const char* source, GpuProgramCreationInfo& info);

// The back ends' program constructors: GLSL programs get the text after the
// prefix, Metal programs the whole text.
enum GpuProgramFactoryKind : int32_t
{
    kGpuProgramFactoryGLSL = 0,
    kGpuProgramFactoryMetal = 1,
    kGpuProgramFactoryCount = 2,
};
typedef GpuProgram* (*GpuProgramFactory)(const char* text, GpuProgramCreationInfo& info);
void SetGpuProgramFactory(GpuProgramFactoryKind kind, GpuProgramFactory factory);

// The text of every "#ifdef <symbol>" ... "#endif" block (nesting kept
// inside), concatenated; remainder gets the text around the blocks.
std::string ExtractShaderBlock(const char* symbol, std::string_view source, std::string* remainder = nullptr);
