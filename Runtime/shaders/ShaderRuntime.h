#pragma once
// The runtime form of a shader: subshaders of reference-counted passes, each
// pass with its render state blocks and one program per stage holding the
// keyword variants. Built from a parse (ShaderBuilder.cpp), applied to the
// graphics device for a material's property sheet.
#include "core/memory/ThreadSharedObject.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/GfxDeviceStates.h"
#include "Runtime/gfx/GpuProgram.h"
#include "Runtime/gfx/GpuProgramParamSet.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderParserTypes.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class GpuProgram;
class Shader;
struct GfxClientShaderHooks;


namespace Prismel
{
class CompiledShader;

namespace detail
{
inline bool gPassesMaySetStencil = true; // read through PassesMaySetStencil()
}

// A requested keyword set to the variant chosen for it (null included):
// open addressing with triangular probes over a power-of-two table.
class VariantCache
{
public:
    VariantCache() { Reset(); }
    // True with the cached value when present.
    bool Find(const ShaderKeywordSet& key, struct ProgramVariant*& out) const;
    void Insert(const ShaderKeywordSet& key, struct ProgramVariant* value);
    void Reset();
    size_t Size() const { return m_Count; }
    size_t BucketCount() const { return m_Keys.size(); }
    // Buckets looked at by Find since the last reset of the counter.
    mutable uint64_t probes = 0;

private:
    static uint64_t Hash(const ShaderKeywordSet& key);
    void Grow();
    std::vector<ShaderKeywordSet> m_Keys;
    std::vector<struct ProgramVariant*> m_Values;
    size_t m_Count = 0;
};

// The device destroys a variant (DestroyGpuProgramParameters): commands
// recorded for the render thread may still read its parameter set.
struct ProgramVariant : public GpuProgramParameters
{
    ProgramVariant(const char* sourceText, PropertyNameSet* creationContext);
    ~ProgramVariant() override;
    void EnsureGpuProgram();

    GpuProgramParamSet params;
    VertexChannelBindings channels;
    GpuProgram* gpuProgram = nullptr;
    ShaderKeywordSet keywords;
    std::string source;
    std::string shaderName;
    PropertyNameSet* context = nullptr;
    // Set when the program needs more texture units than the device has.
    bool unsupported = false;
};

enum ProgramStatus
{
    kProgramStatusOK = 0,
    kProgramStatusUnsupported = 2,
};

class Program : public ThreadSharedObject
{
public:
    Program(int variantCapacity, int stage);
    ~Program() override;
    void Release() { ThreadSharedObject::Release(kMemShader); }

    void AddVariant(ProgramVariant* variant);
    ProgramVariant* FindVariant(const ShaderKeywordSet& requested, ShaderKeywordSet* matched, int* status);
    static int FindBestVariantIndex(const ShaderKeywordSet& requested, const std::vector<ShaderKeywordSet>& variants,
                                    const std::vector<ShaderKeywordSet>& unsupported);
    void MarkKeywordsUnsupported(const ShaderKeywordSet& set);
    void RemoveVariants(const std::vector<ShaderKeywordSet>& sets);
    bool IsUsable() const { return m_Filled && !m_Variants.empty(); }
    void UpdateShadowKeywordFlag();
    bool HasShadowKeywords() const { return m_ShadowKeywords; }

    const std::vector<ProgramVariant*>& GetVariants() const { return m_Variants; }
    const std::vector<ShaderKeywordSet>& GetUnsupported() const { return m_Unsupported; }
    const VariantCache& GetCache() const { return m_Cache; }
    int GetStage() const { return m_Stage; }
    int gpuProgramID = -1;

    // Bumped whenever any program drops variants: a variant chosen before
    // may be gone, so selections remembered outside the cache are void.
    static uint32_t GetVariantsGeneration() { return s_VariantsGeneration.load(std::memory_order_acquire); }

private:
    static inline std::atomic<uint32_t> s_VariantsGeneration{1};
    void DestroyVariant(ProgramVariant* variant);
    std::vector<ProgramVariant*> m_Variants;
    std::vector<ShaderKeywordSet> m_VariantKeywords;
    VariantCache m_Cache;
    std::vector<ShaderKeywordSet> m_Unsupported;
    int m_Stage;
    bool m_Filled = false;
    bool m_ShadowKeywords = false;
};

struct PassStateBlock
{
    int key = 0;
    GfxBlendState blendDesc;
    GfxDepthState depthDesc;
    GfxRasterState rasterDesc;
    GfxStencilState stencilDesc;
    DeviceBlendState* blend = nullptr;
    DeviceDepthState* depth = nullptr;
    DeviceRasterState* raster = nullptr;
    DeviceStencilState* stencil = nullptr;
};

class Pass;

class PassState
{
public:
    PassState() = default;
    ~PassState();
    PassState(const PassState&) = delete;
    PassState& operator=(const PassState&) = delete;

    void InitFromParse(const ParserShaderState& parsed, PropertyNameSet& passProperties);
    void CollectStateProperties(const ShaderPropertySheet& defaults, std::vector<int>& shaderList);
    const PassStateBlock& PrepareStateBlock(int key, const ShaderPropertySheet* sheet, const ShaderPassContext& context);
    bool IsBlendSupported() const;

    void SetProgram(int stage, Program* program);
    void PruneUnsupported();
    // Returns false when the error shader's programs were taken.
    bool SelectVariants(Shader* shader, const Pass& pass, ProgramVariant* out[6], const ShaderPassContext& context);
    int ComputeStateKey(const ShaderPropertySheet* sheet, const ShaderPassContext& context) const;
    // SelectVariants for drawing: a repeat of the last clean selection (same
    // keywords, no variant dropped since) is answered without asking the
    // programs again.
    bool SelectVariantsForApply(Shader* shader, const Pass& pass, ProgramVariant* out[6],
                                const ShaderPassContext& context);

    Program* programs[6] = {};
    std::vector<ShaderKeywordSet> unsupportedKeywords;
    bool unsupported = false;

    std::vector<PassStateBlock> blocks;
    ShaderValue stencilRef;
    std::vector<int> stateProperties;
    bool needsPerDrawKey = false;
    // src, dst, srcAlpha, dstAlpha, op, opAlpha, colorMask, alphaToMask
    ShaderValue blend[8];
    ShaderValue depthWrite{1}, depthTest{4};
    ShaderValue cull{2}, depthBias, slopeDepthBias;
    ShaderValue readMask{255}, writeMask{255};
    // both, front, back: comp, pass, fail, zfail
    ShaderValue stencil[3][4];
    int passType = 0;
    int gpuProgramID = -1;

private:
    struct LastSelection
    {
        ShaderKeywordSet keywords;
        uint32_t generation = 0;
        bool valid = false;
        ProgramVariant* variants[6] = {};
    } m_LastSelection;
};

enum PassKind
{
    kPassNormal = 0,
    kPassGrab = 2,
};

// What one Apply of a pass resolved, replayed while nothing it read has
// changed: the variants' programs and parameter sets, their values laid out
// as the device takes them (a stage that reads built-in values prepares its
// own again on each replay), the render state block and stencil reference.
struct alignas(64) AppliedPassRecord
{
    AppliedPassRecord() = default;
    ~AppliedPassRecord() { Clear(); }
    AppliedPassRecord(const AppliedPassRecord&) = delete;
    AppliedPassRecord& operator=(const AppliedPassRecord&) = delete;

    // Whether a replay of the recorded pass now does what Apply would do
    // (keywords: the context's with the material's).
    bool Matches(const GfxDevice& current, int stateKey, const ShaderPropertySheet* sheet,
                 const ShaderPassContext& context, const ShaderKeywordSet& keywords) const
    {
        return pass != nullptr && StampsMatch(current, stateKey, sheet->GetStamp(), context, keywords);
    }
    // The same for a record known to hold a pass, with the sheet's stamp.
    bool StampsMatch(const GfxDevice& current, int stateKey, uint64_t sheetStamp, const ShaderPassContext& context,
                     const ShaderKeywordSet& keywords) const;
    void Clear();

    // The words a warm call compares, in the first cache line.
    // Where the pass was found, when its caller looked it up by index.
    const CompiledShader* form = nullptr;
    const GfxDevice* device = nullptr;
    uint64_t sheetStamp = 0;
    // The global properties' stamp when some value came from them (or fell
    // through them); 0 when none did (no sheet carries 0).
    uint64_t contextStamp = 0;
    ShaderKeywordSet keywords;
    int subShaderIndex = -1;
    int passIndex = -1;
    int stateKey = 0;
    uint32_t generation = 0; // Pass::GetGeneration() when recorded

    const Pass* pass = nullptr; // null: nothing recorded
    uint8_t liveStages = 0;
    bool setsState = false; // the pass had a render state block
    int stencilRef = 0;
    const VertexChannelBindings* channels = nullptr;
    // The block's device state objects, copied: a replay reads no pass.
    DeviceBlendState* blend = nullptr;
    DeviceDepthState* depth = nullptr;
    DeviceRasterState* raster = nullptr;
    DeviceStencilState* stencil = nullptr;
    GpuProgram* programs[6] = {};
    const GpuProgramParamSet* params[6] = {};
    const uint8_t* values[6] = {};
    uint8_t* storage = nullptr;
};

class Pass
{
public:
    explicit Pass(int kind);
    void AddRef() { ++m_RefCount; }
    void Release();
    int GetRefCount() const { return m_RefCount; }

    bool IsSupported(const CompiledShader& shader) const;
    void ResolveLightMode();
    // The vertex variant's channel bindings, or null.
    // With a record, fills it when the application can be replayed (clears
    // it otherwise).
    static const VertexChannelBindings* Apply(Pass& pass, int stateKey, const ShaderPropertySheet* sheet,
                                              const ShaderPassContext& context, Shader* shader, int passIndex,
                                              AppliedPassRecord* record = nullptr);
    // The device calls of a record that Matches.
    static const VertexChannelBindings* Replay(AppliedPassRecord& record, GfxDevice& device,
                                               const ShaderPropertySheet* sheet, const ShaderPassContext& context);
    // The values of a record's stages that read built-in values, prepared anew.
    static void PrepareLiveValues(AppliedPassRecord& record, const ShaderPropertySheet* sheet,
                                  const ShaderPassContext& context);
    // Bumped when any pass goes or changes its programs, or any program's
    // variants change: records made before are void.
    static uint32_t GetGeneration() { return s_Generation.load(std::memory_order_acquire); }
    static void InvalidateRecords();
    static uint32_t ComputeValuesHash(Pass& pass, const ShaderKeywordSet& keywords, const ShaderPropertySheet* sheet,
                                      const ShaderPassContext& context, Shader* shader);
    int GetTag(int tag) const;

    PassState state;
    std::string name;
    int kind;
    int passType = 0;
    bool softVegetation = false;
    TagMap tags;
    int grabTextureName = -1;
    PropertyNameSet properties;

private:
    ~Pass() = default;
    int m_RefCount = 1;
    static inline std::atomic<uint32_t> s_Generation{1};
};

inline bool AppliedPassRecord::StampsMatch(const GfxDevice& current, int stateKey, uint64_t sheetStamp,
                                           const ShaderPassContext& context, const ShaderKeywordSet& keywords) const
{
    // One test of the words that must all be equal.
    return ((sheetStamp ^ this->sheetStamp) | (keywords.words[0] ^ this->keywords.words[0]) |
            (keywords.words[1] ^ this->keywords.words[1]) |
            (reinterpret_cast<uintptr_t>(&current) ^ reinterpret_cast<uintptr_t>(device)) |
            uint32_t(stateKey ^ this->stateKey) | (generation ^ Pass::GetGeneration())) == 0 &&
           (contextStamp == 0 || contextStamp == context.properties.GetStamp());
}

// Inline: a warm SetPass is this and the record's test.
__attribute__((always_inline)) inline const VertexChannelBindings* Pass::Replay(AppliedPassRecord& record,
                                                                                GfxDevice& device,
                                                                                const ShaderPropertySheet* sheet,
                                                                                const ShaderPassContext& context)
{
    if (record.liveStages != 0)
        PrepareLiveValues(record, sheet, context);
    static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(record.programs, record.params, record.values);
    if (record.setsState)
    {
        device.SetBlendState(record.blend);
        device.SetDepthState(record.depth);
        device.SetRasterState(record.raster);
        if (detail::gPassesMaySetStencil)
            device.SetStencilState(record.stencil, record.stencilRef);
        else
            device.SetStencilRefBase(record.stencilRef);
    }
    return record.channels;
}

// Light-mode pass types and their groups.
int GetLightModeGroup(int passType);
bool ParseRenderQueue(const char* text, int* out);

class SubShader
{
public:
    SubShader() = default;
    SubShader(const SubShader& source);
    ~SubShader();
    SubShader& operator=(const SubShader&) = delete;

    void Analyze();
    bool PrunePasses(const CompiledShader& shader);
    int FindShadowCasterPassIndex() const;
    void AddPassesNamed(const std::string& passName, SubShader& target) const;
    int GetTag(int tag) const;

    std::vector<Pass*> passes;
    TagMap tags;
    int lod = 0;
    int lightModeMask = 0;
    bool hasForwardAdd = false;
    bool forwardAddShadows = false;
    bool lightingPath = false;
    bool castsShadows = true;
    int shadowCasterPass = -1;
    int queue = -1;
};

class CompiledShader
{
public:
    CompiledShader();
    ~CompiledShader();
    CompiledShader(const CompiledShader&) = delete;
    CompiledShader& operator=(const CompiledShader&) = delete;

    void ResolveFallback(std::vector<PPtr<Shader>>* dependencies, bool baked);
    void ResolveDependencies(std::vector<PPtr<Shader>>* dependencies, bool baked);
    void PruneUnsupportedSubShaders();
    void FinishSetup();
    int GetTag(int tag, bool activeOnly) const;
    int GetSubShaderQueue(int index) const;
    ShaderPropertySheet* CreatePropertySheet(MemoryLabel label) const;
    void PrepareStateBlocks(int stateKey, const ShaderPropertySheet* sheet, const ShaderPassContext& context);
    SubShader& GetActiveSubShader() { return *subShaders[activeSubShader]; }
    const SubShader& GetActiveSubShader() const { return *subShaders[activeSubShader]; }

    std::vector<SubShader*> subShaders;
    int groupSlots[5] = {-1, -1, -1, -1, -1};
    int activeSubShader = 0;
    int queue = 2000;
    int maximumLOD = -1;
    bool ignoreProjector = false;
    int batchingMode = 0;
    bool lightingPath = false;
    std::vector<int> stateProperties;
    ShaderPropertySheet* defaults = nullptr;
    std::string name;
    std::string fallbackName;
    std::string customEditor;
    std::vector<std::pair<std::string, std::string>> dependencies;
};

// Parses and builds; null when the text does not parse, reports an error or
// leaves no subshader usable here. parsed receives the parse result.
CompiledShader* ParseShaderAndBuild(const char* text, size_t length, std::vector<PPtr<Shader>>* dependencies, bool baked,
                                    std::unique_ptr<ParserShader>* parsed, ShaderErrors& errors, int rendererType,
                                    Shader* shaderObject);

// Property values as render state and program parameters read them. source
// receives 0 material, 1 global, 2 built-in, 3 no property, 4 default.
float LookupFloatProperty(const ShaderPropertySheet* sheet, const ShaderPassContext& context, int index,
                          int* source = nullptr);
void LookupVectorProperty(const ShaderPropertySheet* sheet, const ShaderPassContext& context, int index,
                          float out[4], int* source = nullptr);
void LookupMatrixProperty(const ShaderPropertySheet* sheet, const ShaderPassContext& context, int index,
                          float out[16], int* source = nullptr);
uint32_t LookupBufferProperty(const ShaderPropertySheet* sheet, const ShaderPassContext& context, int index,
                              int* source = nullptr);
const TexEnv& LookupTextureProperty(const ShaderPropertySheet* sheet, const ShaderPassContext& context, int index,
                                    int dimension, int* source = nullptr);

// The threaded client's way to a program's parameter set and a sheet's values.
const ::GfxClientShaderHooks& GetShaderSystemClientHooks();

void InitializeShaderRuntime();
void CleanupShaderRuntime();

// Whether passes may set stencil state (the render loops clear it while they
// use the stencil buffer themselves).
inline bool& PassesMaySetStencil()
{
    return detail::gPassesMaySetStencil;
}
// What a grab pass needs of the camera and render-texture code, which
// provide it (Service<const Prismel::GrabPassHooks>); without it a grab pass
// binds nothing.
struct GrabPassHooks
{
    // The size to grab at and whether the camera renders in HDR; false
    // without a current camera.
    bool (*getGrabSize)(int* width, int* height, bool* hdr) = nullptr;
    // A temporary render texture (24-bit depth, the default or default HDR
    // format) named "GrabPass Temp"; null when none can be had.
    void* (*getTemporary)(int width, int height, bool hdr) = nullptr;
    void (*releaseTemporary)(void* texture) = nullptr;
    // Copies the camera's pixel rectangle of the current target into it.
    void (*grabPixels)(void* texture) = nullptr;
    // Filter mode 1 and a global shader texture under the name.
    void (*bindGlobal)(void* texture, int propertyName) = nullptr;
};
void ReleaseGrabTextures();
void ForgetGrabTextures();
} // namespace Prismel
