#pragma once
// Every GL call of the GLES back end goes through one CallLayerGLES: the entry
// points, the tables from engine enumerations to GL enumerants, and a shadow
// of the GL state that skips calls which would change nothing. The shadow is
// right only while all GL work on the context goes through here; code that
// calls GL behind its back must reset it (ResetStateCache).
//
// GL thread only: the thread that owns the current context. Debug and
// sanitizer builds check it on every call.
#include "Runtime/gfx/gles/CapsGLES.h"
#include "Runtime/gfx/gles/EntryPointsGLES.h"

#include <cstdint>
#include <string>
#include <thread>

// Engine capability indices (Enable/Disable).
enum GLCapabilityIndex : int32_t
{
    kGLCapBlend = 0,
    kGLCapColorLogicOp,
    kGLCapCullFace,
    kGLCapDebugOutput,
    kGLCapDebugOutputSynchronous,
    kGLCapDepthClamp,
    kGLCapDepthTest,
    kGLCapDither,
    kGLCapFramebufferSRGB,
    kGLCapLineSmooth,
    kGLCapMultisample,
    kGLCapPolygonOffsetFill,
    kGLCapPolygonOffsetLine,
    kGLCapPolygonOffsetPoint,
    kGLCapPolygonSmooth,
    kGLCapPrimitiveRestart,
    kGLCapPrimitiveRestartFixedIndex,
    kGLCapRasterizerDiscard,
    kGLCapSampleAlphaToCoverage,
    kGLCapSampleAlphaToOne,
    kGLCapSampleCoverage,
    kGLCapSampleShading,
    kGLCapSampleMask,
    kGLCapScissorTest,
    kGLCapStencilTest,
    kGLCapTextureCubeMapSeamless,
    kGLCapProgramPointSize,
    kGLCapCount
};

// Buffer targets by index.
enum GLBufferTargetIndex : int32_t
{
    kGLBufferElementArray = 0,
    kGLBufferArray,
    kGLBufferCopyWrite,
    kGLBufferCopyRead,
    kGLBufferPixelPack,
    kGLBufferPixelUnpack,
    kGLBufferDispatchIndirect,
    kGLBufferDrawIndirect,
    kGLBufferParameter,
    kGLBufferQuery,
    kGLBufferUniform,
    kGLBufferTransformFeedback,
    kGLBufferShaderStorage,
    kGLBufferAtomicCounter,
    kGLBufferTargetCount,
    kGLCachedBufferTargetCount = 10,
};

// Shader stages of the call layer (not the program slots).
enum GLShaderStage : int32_t
{
    kGLStageVertex = 0,
    kGLStageTessControl,
    kGLStageTessEvaluation,
    kGLStageGeometry,
    kGLStageFragment,
    kGLStageCompute,
    kGLStageCount
};

// Label kinds (the object-label table).
enum GLObjectKind : int32_t
{
    kGLObjectBuffer = 0,
    kGLObjectShader,
    kGLObjectProgram,
    kGLObjectVertexArray,
    kGLObjectQuery,
    kGLObjectProgramPipeline,
    kGLObjectTransformFeedback,
    kGLObjectSampler,
    kGLObjectTexture,
    kGLObjectRenderbuffer,
    kGLObjectFramebuffer,
    kGLObjectKindCount
};

enum GLVertexAttribKind : int32_t
{
    kGLAttribFloat = 0,
    kGLAttribNormalized = 1,
    kGLAttribInteger = 2,
};

enum GLFramebufferTargetIndex : int32_t
{
    kGLFramebufferDraw = 0,
    kGLFramebufferRead = 1,
};

enum : uint32_t
{
    kGLInvalidName = 0xFFFFFFFFu,
    kGLMaxCachedTextureUnits = 32,
    kGLMaxCachedAttributes = 11,
    kGLUniformBufferSlots = 64,
    kGLTransformFeedbackSlots = 4,
    kGLStorageBufferSlots = 24,
    kGLAtomicCounterSlots = 8,
};

struct EnumTablesGLES
{
    uint32_t framebufferTarget[2];
    uint32_t textureTarget[5];   // by dimension 2 .. 4
    uint32_t depthFormat[3];
    uint32_t vertexType[5];
    uint32_t bufferTarget[kGLBufferTargetCount];
    uint32_t objectLabel[kGLObjectKindCount];
    uint32_t compareFunction[9];
    uint32_t stencilOperation[8];
    uint32_t blendFactor[11];
    uint32_t blendEquation[36];
    uint32_t shaderStage[kGLStageCount];
    uint32_t topology[6];
    uint32_t readBuffer[11];
    uint32_t minFilterNoMips[3];
    uint32_t minFilterMips[3];
    uint32_t magFilter[3];
    uint32_t wrapMode[2];
    uint32_t blitMask[4];
    uint32_t capability[kGLCapCount];
    uint32_t memoryBarrier[13];
};
const char* GetGLShaderStageName(int stage);

// A stencil description as the device hands it (the engine's description,
// translated).
struct StencilStateGLESDesc
{
    uint8_t enabled, readMask, writeMask;
    uint16_t frontFunc, frontPass, frontFail, frontZFail;
    uint16_t backFunc, backPass, backFail, backZFail;
};

class CallLayerGLES : public GLQueryInterface
{
public:
    CallLayerGLES();
    ~CallLayerGLES() override;
    CallLayerGLES(const CallLayerGLES&) = delete;
    CallLayerGLES& operator=(const CallLayerGLES&) = delete;

    // Loads the entry points, detects the capabilities into caps (and
    // publishes them), builds the enum tables, probes the render-texture
    // formats. The context must be current on this thread.
    void Init(void* nativeContext, int level, const GLEntryPointSource& source, GfxCapsGLES& caps);
    // Puts GL into the known default state; the cache is valid after it.
    void ResetStateCache(void* nativeContext, uint32_t defaultVertexArray = 0);
    bool IsCacheValid() const { return m_CacheValid; }
    void* GetNativeContext() const { return m_NativeContext; }
    int GetApiLevel() const { return m_Level; }
    const EnumTablesGLES& Tables() const { return m_Tables; }
    const GfxCapsGLES& Caps() const { return *m_Caps; }
    // Dirty bits the device keeps for its built-in matrices; element-array
    // binds set all three.
    void SetMatrixDirtyBits(uint32_t* bits) { m_MatrixDirty = bits; }

    // The owning thread (set by Init; moved by the device's thread-ownership
    // calls).
    void SetOwnerThread(std::thread::id id) { m_Owner = id; }
    std::thread::id GetOwnerThread() const { return m_Owner; }
    // Every GL call made through this layer, counted.
    uint64_t GetCallCount() const { return m_CallCount; }
    // The entry points, after the thread check; counts one call.
    const GLEntryPoints& GL()
    {
#if !defined(NDEBUG) || defined(VELTO_SANITIZER_BUILD)
        CheckOwnerThread();
#endif
        ++m_CallCount;
        return m_Api;
    }
    const GLEntryPoints& EntryPoints() const { return m_Api; }

    // ---- queries (GLQueryInterface) ----
    std::string GetString(int which) override;
    int GetInteger(unsigned pname) override;
    bool HasExtension(const char* name) override;
    std::string GetExtensionString() override;
    FramebufferBits GetFramebufferBits() override;
    int GetPhysicalMemoryMB() override;

    // ---- shaders and programs ----
    uint32_t CreateShader(int stage, const char* source);
    bool CheckShader(uint32_t& shader);
    // While set, the Delete calls only zero the name: the context died, and
    // a dead name may be a live object of its successor.
    void SetForgetDeletions(bool forget) { m_ForgetDeletions = forget; }
    bool IsForgettingDeletions() const { return m_ForgetDeletions; }
    void DeleteShader(uint32_t& shader);
    uint32_t CreateProgram(uint32_t vs, uint32_t tcs, uint32_t tes, uint32_t gs, uint32_t fs);
    void LinkProgram(uint32_t program);
    bool CheckProgram(uint32_t& program);
    void UseProgram(uint32_t program, bool hasTessellation = false);
    void DeleteProgram(uint32_t& program);
    uint32_t GetCurrentProgram() const { return m_Program; }

    // ---- drawing and clearing ----
    void DrawArrays(int topology, int first, int count, int instances);
    void DrawElements(int topology, const void* indexOffset, int count, int baseVertex, int instances);
    void DrawCapture(int topology, int count);
    void DrawArraysIndirect(int topology, uintptr_t offset);
    void Clear(uint32_t mask, const float color[4], float depth, int stencil);
    void SetPatchVertices(int count);

    // ---- framebuffers ----
    uint32_t GetFramebufferBinding(int target) const { return m_Framebuffer[target]; }
    bool BindFramebuffer(int target, uint32_t framebuffer);
    bool CheckFramebufferStatus(uint32_t framebuffer);
    void DeleteFramebuffer(uint32_t& framebuffer);
    void SetDrawBuffers(int count, const uint32_t* buffers);
    void BlitFramebuffer(uint32_t src, int readBuffer, uint32_t dst, uint32_t intermediate, int srcX, int srcY,
                         int srcW, int srcH, int dstX, int dstY, int dstW, int dstH, int maskIndex);
    void BlitFramebufferIfSupported(uint32_t src, int readBuffer, uint32_t dst, int width, int height, int maskIndex);
    uint32_t CreateRenderbuffer(int samples, uint32_t format, int width, int height);
    void DeleteRenderbuffer(uint32_t& renderbuffer);
    // The attachments' contents are not needed (invalidate or discard).
    void InvalidateFramebuffer(uint32_t target, int count, const uint32_t* attachments);

    // ---- capabilities and fixed state ----
    void Enable(int cap);
    void Disable(int cap);
    bool IsEnabled(int cap) const { return (m_Enabled >> cap) & 1u; }
    void SetStencilState(const StencilStateGLESDesc* desc, int ref);
    void SetPolygonFill(bool line);
    void SetCullMode(int mode);

    // ---- textures and samplers ----
    void ActivateTextureUnit(int unit);
    void BindTexture(uint32_t texture, int dimension);
    void ActivateTextureUnitAndBind(int unit, uint32_t texture, int dimension);
    int GetActiveTextureUnit() const { return m_ActiveUnit; }
    uint32_t GetBoundTexture(int unit) const { return m_UnitTexture[unit]; }
    uint32_t CreateTexture(int dimension);
    void SetTextureSampling(int dimension, int filter, int wrap, int anisotropy, bool hasMips, float bias);
    void GenerateMipmaps(uint32_t texture, int dimension);
    void DeleteTexture(uint32_t& texture);
    uint32_t CreateSampler(int filter, int wrap, int anisotropy);
    void BindSampler(int unit, uint32_t sampler);
    void DeleteSampler(uint32_t& sampler);

    // ---- buffers ----
    // Binds for creation and updates; returns the GL target used.
    uint32_t BindBuffer(uint32_t buffer, int targetIndex);
    void BindIndexBuffer(uint32_t buffer);
    void BindDrawIndirectBuffer(uint32_t buffer);
    void BindUniformBuffer(int slot, uint32_t buffer);
    void BindTransformFeedbackBuffer(int slot, uint32_t buffer);
    void BindStorageBuffer(int slot, uint32_t buffer);
    void BindAtomicCounterBuffer(int slot, uint32_t buffer);
    uint32_t GetUniformBufferBinding(int slot) const { return m_UniformSlots[slot]; }
    uint32_t CreateBuffer(int targetIndex, size_t size, const void* data, uint32_t usage);
    void BufferData(uint32_t buffer, int targetIndex, size_t size, const void* data, uint32_t usage);
    void BufferSubData(uint32_t buffer, int targetIndex, size_t offset, size_t size, const void* data);
    void* MapBufferRange(uint32_t buffer, int targetIndex, size_t offset, size_t size, uint32_t access);
    void UnmapBuffer(uint32_t buffer, int targetIndex);
    void FlushMappedBufferRange(uint32_t buffer, int targetIndex, size_t offset, size_t size);
    void CopyBufferSubData(uint32_t src, uint32_t dst, size_t srcOffset, size_t dstOffset, size_t size);
    void DeleteBuffer(uint32_t& buffer);

    // ---- vertex arrays and attributes ----
    uint32_t CreateVertexArray();
    void DeleteVertexArray(uint32_t& array);
    void BindVertexArray(uint32_t array);
    void SetVertexAttribute(int index, uint32_t buffer, int kind, int count, int typeIndex, int stride,
                            uintptr_t offset);
    void DisableVertexAttribute(int index);

    // ---- labels ----
    void SetObjectLabel(int kind, uint32_t name, int length, const char* text);

private:
    void CheckOwnerThread() const;
    void LoadEntryPoints(int level, const GLEntryPointSource& source);
    void LoadExtensionFallbacks(int level, const GLEntryPointSource& source);
    void BuildEnumTables();
    void ProbeRenderTextureFormats();
    uint32_t Topology(int topology) const;

    struct AttributeRecord
    {
        uint64_t offset;
        uint32_t stride;
        uint32_t buffer;
        uint32_t format;
        uint32_t padding;
    }; // 24 bytes
    static_assert(sizeof(AttributeRecord) == 24);

    GLEntryPoints m_Api;
    EnumTablesGLES m_Tables = {};
    GfxCapsGLES* m_Caps = nullptr;
    int m_Level = 0;
    void* m_NativeContext = nullptr;
    uint32_t* m_MatrixDirty = nullptr;
    std::thread::id m_Owner;
    uint64_t m_CallCount = 0;

    bool m_CacheValid = false;
    bool m_ForgetDeletions = false;
    uint32_t m_Program = 0;
    bool m_ProgramHasTessellation = false;
    uint32_t m_Framebuffer[2] = {0, 0};
    uint32_t m_Buffers[kGLCachedBufferTargetCount] = {};
    uint32_t m_UniformSlots[kGLUniformBufferSlots] = {};
    uint32_t m_FeedbackSlots[kGLTransformFeedbackSlots] = {};
    uint32_t m_StorageSlots[kGLStorageBufferSlots] = {};
    uint32_t m_CounterSlots[kGLAtomicCounterSlots] = {};
    uint32_t m_VertexArray = 0;
    uint32_t m_DefaultVertexArray = 0;
    AttributeRecord m_Attributes[kGLMaxCachedAttributes] = {};
    uint32_t m_EnabledAttributes = 0;
    uint64_t m_Enabled = 0;
    int m_ActiveUnit = -1;
    uint32_t m_UnitTexture[kGLMaxCachedTextureUnits] = {};
    int m_UnitKind[kGLMaxCachedTextureUnits] = {};
    uint32_t m_UnitSampler[kGLMaxCachedTextureUnits] = {};
    int m_CullMode = -1;
    int m_PatchVertices = -1;
    int m_PolygonLine = -1;
    const StencilStateGLESDesc* m_LastStencil = nullptr;
    int m_LastStencilRef = -1;
};

// The call layer Init ran on last, and its level.
CallLayerGLES* GetCurrentCallLayerGLES();
int GetCurrentGLApiLevel();
void SetCurrentCallLayerGLES(CallLayerGLES* layer);
