#pragma once
// The OpenGL ES (and desktop core) implementation of the device interface.
// One call layer, one state block, one record per native context; state is
// applied lazily (setters compare with the cached value, render targets bind
// only when something draws, clears, resolves or reads).
//
// GL thread only (the main thread, or the render thread behind the threaded
// client).
#include "core/math/Matrix4x4.h"
#include "core/math/Rect.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/GfxDeviceStates.h"
#include "Runtime/gfx/GfxTextureSettings.h"
#include "Runtime/gfx/GfxPropertyBlock.h"
#include "Runtime/gfx/VertexDeclarationCache.h"
#include "Runtime/gfx/gles/CallLayerGLES.h"
#include "Runtime/gfx/gles/ContextGlueGLES.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

class GlslGpuProgramGLES;
class BufferManagerGLES;
class DataBufferGLES;

// Render surface as this device keeps it.
struct RenderSurfaceGLES : RenderSurfaceBase
{
    uint8_t loadAction = 0; // 0 load, 2 don't care
    bool discardOnSwitch = false;
    uint32_t renderbuffer = 0;
    uint32_t glFormat = 0;
};

enum RenderSurfaceFlagsGLES : uint32_t
{
    kSurfaceHasMipMap = 0x02,
    kSurfaceSRGB = 0x04,
    kSurfaceDepthCompare = 0x08,
    kSurfaceNoStorage = 0x40,
    kSurfaceAutoGenerateMips = 0x80,
};

enum : uint8_t
{
    kLoadActionLoad = 0,
    kLoadActionDontCare = 2,
};

// One texture ID's native record.
struct TextureGLES
{
    uint32_t name = 0;
    uint32_t writeStamp = 0;
    int32_t dimension = 2;
    // Render textures: their GL internal format (0 otherwise), for image units.
    uint32_t renderInternalFormat = 0;
    // The name holds immutable storage from an upload: the next full upload
    // needs a fresh name.
    bool hasImmutableStorage = false;
    // Every texel of every uploaded level is one colour: any filter reads that
    // colour, so the texture is sampled by its first level's nearest texel.
    bool oneColour = false;
    bool hasSettings = false;
    GfxTextureSettings settings;
};

struct BlendStateGLES : DeviceBlendState
{
    uint16_t srcColor, dstColor, srcAlpha, dstAlpha, opColor, opAlpha;
    uint16_t equationKind; // bit 0 min/max, bit 1 advanced
};
struct DepthStateGLES : DeviceDepthState
{
    uint32_t glFunc;
};
struct StencilStateGLES : DeviceStencilState
{
    StencilStateGLESDesc gl;
};
struct RasterStateGLES : DeviceRasterState
{
};

// A render-target setup with its surfaces as keys.
struct FramebufferKeyGLES
{
    RenderSurfaceBase* color[kMaxSupportedRenderTargets] = {};
    RenderSurfaceBase* depth = nullptr;
    int32_t colorCount = 0;
    int32_t mipLevel = 0;
    int32_t cubeFace = -1;
    bool operator<(const FramebufferKeyGLES& o) const;
    bool operator==(const FramebufferKeyGLES& o) const;
    bool Contains(const RenderSurfaceBase* surface) const;
};

class ScreenBlitterGLES
{
public:
    // kind 0 forces alpha to 1, kind 1 copies it. False without a program.
    bool Init(class GfxDeviceGLES& device, int kind);
    void BlitTexture(class GfxDeviceGLES& device, uint32_t textureName);
    void BlitTextureRect(GfxDeviceGLES& device, int sourceWidth, int sourceHeight, uint32_t textureName, float x,
                         float y, float width, float height, const RectInt& viewport);
    void Release(CallLayerGLES& gl);

private:
    void Draw(GfxDeviceGLES& device, uint32_t textureName, const float rect[4]);
    uint32_t m_Program = 0, m_VertexBuffer = 0, m_IndexBuffer = 0;
    int m_TexLocation = -1, m_RectLocation = -1;
    bool m_Initialized = false;
    const DeviceBlendState* m_Blend = nullptr;
    const DeviceDepthState* m_Depth = nullptr;
    const DeviceStencilState* m_Stencil = nullptr;
    const DeviceRasterState* m_Raster = nullptr;
};

struct FramebufferCacheGLES
{
    std::map<FramebufferKeyGLES, uint32_t> framebuffers;
    FramebufferKeyGLES defaultSetup;
    FramebufferKeyGLES bound;
    FramebufferKeyGLES current;
    uint32_t currentName = 0;
    uint32_t boundName = 0;
    bool isBound = false;
    RectInt wantedViewport = {0, 0, 0, 0}, appliedViewport = {-1, -1, -1, -1};
    RectInt wantedScissor = {0, 0, 0, 0}, appliedScissor = {-1, -1, -1, -1};
    ScreenBlitterGLES blitter;
};

struct ContextGLES
{
    FramebufferCacheGLES framebuffers;
    uint32_t vertexArray = 0;
};

class GfxDeviceGLES : public GfxThreadableDevice
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;

    // The entry points come from source (the system's unless a test gives
    // its own).
    bool Init(int level, const GLEntryPointSource& source = GetSystemGLEntryPointSource());
    uint32_t GetCurrentFramebufferName() const { return 0; }
    void SetAntiAliasedLines(bool on);
    CallLayerGLES& GetCallLayer() { return m_GL; }
    const GfxCapsGLES& Caps() const { return GetGfxCapsGLES(); }

    // ---- lifetime, contexts and frame ----
    void InvalidateState() override;
    int GetApiLevel() const override { return m_Level; }
    bool IsValidState() override { return true; }
    bool HandleInvalidState() override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    void FinishRendering() override;
    bool DefersStatsReset() const override { return false; }
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void SetActiveContext(void* handle);
    void RecreateDeviceResources() override { RecreateResources(); }
    void RecreateResources();
    int GetDefaultRenderTextureFormat() const override { return Caps().defaultColorFormat; }
    int GetDefaultHDRRenderTextureFormat() const override;
    void SetStereoTarget(int eye) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetIndexBufferName(IndexBuffer* buffer, const char* name) override;
    void SetVertexBufferName(VertexBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void* GetNativeTexturePointer(TextureID texture) override;
    // Before native plug-in code draws: the pending target is bound.
    void BeforePluginEvent() override;
    size_t GetContextCount() const { return m_Contexts.size(); }
    ContextGLES* GetCurrentContextRecord() { return m_CurrentContext; }
    void* GetMasterContextHandle() const { return m_MasterHandle; }

    // ---- render state ----
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override { m_SRGBWrite = enable; }
    bool GetSRGBWrite() override { return false; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int cullMode) override;
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }
    void SetInvertProjectionMatrix(bool) override {}
    void BlendBarrier() override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    const DeviceBlendState* GetCurrentBlendState() const { return m_Blend; }
    const DeviceDepthState* GetCurrentDepthState() const { return m_Depth; }

    // ---- transforms, viewport, scissor ----
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void GetWorldViewMatrix(Matrix4x4f& matrix) const override;
    const Matrix4x4f& GetWorldMatrix() const override { return m_World; }
    const Matrix4x4f& GetViewMatrix() const override;
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Projection; }
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return m_Projection; }
    void SetInvertWinding(bool invert) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    RectInt GetScissorRect() const override { return m_Scissor; }
    uint32_t& MatrixDirtyBits() { return m_MatrixDirty; }

    // ---- programs ----
    void SetGpuProgramParameters(const GfxPropertyBlock& block) override;
    void SetMaterialProperties(const ShaderPropertySheet&) override {}
    void SetPropertyBlock(const GfxPropertyBlock& block) override;
    void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                              const GpuProgramParamSet* const paramSets[kShaderTypeCount],
                              const uint8_t* const values[kShaderTypeCount]) override;
    bool IsShaderActive(ShaderType stage) const override;
    void DestroyGpuProgramParameters(GpuProgramParameters* parameters) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void RegisterConstantBuffer(int nameIndex, int sizeInBytes) override;
    // The GLSL program applying itself makes the program current.
    void UseProgram(GlslGpuProgramGLES* program, const GpuProgramParamSet* params, uint32_t glName,
                    bool tessellation, int patchVertices);
    GlslGpuProgramGLES* GetCurrentProgram() const { return m_Program; }
    // Writes a constant buffer's CPU copy; -1 index: not registered.
    int SetConstantBufferBinding(int name, int size, int binding);
    void WriteConstantBufferData(int index, uint32_t offset, const void* data, uint32_t size);

    // ---- buffers and draws ----
    IndexBuffer* CreateIndexBuffer() override;
    void UpdateIndexBuffer(IndexBuffer* buffer, int usage, int mode, size_t size, const void* data,
                           uint32_t flags) override;
    void* BeginIndexBufferWrite(IndexBuffer* buffer, size_t offset, size_t size) override;
    void EndIndexBufferWrite(IndexBuffer* buffer, size_t bytesWritten) override;
    void DeleteIndexBuffer(IndexBuffer* buffer) override;
    VertexBuffer* CreateVertexBuffer() override;
    void UpdateVertexBuffer(VertexBuffer* buffer, int usage, int mode, size_t size, const void* data,
                            uint32_t flags) override;
    void* BeginVertexBufferWrite(VertexBuffer* buffer, size_t offset, size_t size) override;
    void EndVertexBufferWrite(VertexBuffer* buffer, size_t bytesWritten) override;
    void DeleteVertexBuffer(VertexBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const VertexChannelBindings& bindings) override;
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    void BeforeDrawCall() override;
    DynamicVBO* CreateDynamicVBO() override;
    // The GL buffer of an index or vertex buffer (0 without storage).
    static uint32_t GetBufferName(GfxBuffer* buffer);

    // ---- render targets ----
    void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                int dimension, int format, uint32_t flags) override;
    RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                                int depthFormat, uint32_t flags) override;
    void DestroyRenderSurface(RenderSurfaceBase*& surface) override;
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    bool CopyColorIntoActiveTarget(RenderSurfaceBase* source, int width, int height) override;
    void ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    void DiscardContents(RenderSurfaceBase*& surface) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override;
    int GetActiveRenderTargetCount() const override;
    RenderSurfaceBase* AllocRenderSurface(bool colorSurface) override;
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    void RenderSurfaceHint(RenderSurfaceBase*, int, int) override {}
    bool ReadbackImage(int x, int y, int width, int height, uint8_t* rgba) override;
    bool ReadbackIntoTexture(TextureID texture, int x, int y, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* color, int x, int y, int width, int height) override;
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba);
    // The shell's screen: the surfaces and the framebuffer they live in.
    void SetBackBufferSurfaces(RenderSurfaceGLES* color, RenderSurfaceGLES* depth, uint32_t framebuffer);
    bool BackBufferWantedInAnotherTarget() const { return m_BackBufferWantedElsewhere; }
    void BindPendingRenderTarget();
    uint32_t FindOrCreateFramebuffer(const FramebufferKeyGLES& setup);
    // Resolves and copies between surfaces (the bound target is the current
    // one when these run).
    bool NeedsResolveCopy(const RenderSurfaceGLES* source, const RenderSurfaceGLES* destination);
    RenderSurfaceGLES* CreateResolveSurface(RenderSurfaceGLES* source, RenderSurfaceGLES* destination);
    void ReleaseResolveSurface(uint32_t drawFramebuffer, RenderSurfaceGLES* temporary);
    void ResolveColorInto(RenderSurfaceGLES* destination, RenderSurfaceGLES* source);
    uint32_t ColorOnlyFramebuffer(RenderSurfaceBase* surface);
    RenderSurfaceGLES* GetBackBufferColorGLES() { return &m_BackColor; }
    RenderSurfaceGLES* GetBackBufferDepthGLES() { return &m_BackDepth; }

    // ---- textures ----
    void SetTextures(ShaderType stage, int count, const GfxTextureBinding* bindings) override;
    void SetTextureParams(TextureID texture, const GfxTextureSettings& settings) override;
    bool IsOneColourTexture(TextureID texture) const override;
    void RegisterNativeTexture(TextureID texture, NativeTexturePtr native, int dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t size, int width, int height,
                         int format, int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t size, int mipLevel, int x, int y,
                                int width, int height, int format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t size, int faceDataSize, int width,
                           int format, int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int width, int height, int depth,
                         int format, int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    void BindTextureToUnit(uint32_t name, int dimension, int unit, int samplerPreset);
    TextureGLES* FindTexture(TextureID texture);
    TextureGLES* FindOrCreateTexture(TextureID texture, int dimension);
    TextureGLES* BindTextureForFullUpload(TextureID texture, int dimension, int format);
    void ForgetTextureInUnits(uint32_t name);
    void ApplyTextureSampling(TextureGLES& record);
    void ForgetOneColour(TextureGLES& record);

    // ---- compute ----
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasRandomWriteTargets() const override { return m_HighestRandomWrite >= 0; }
    ComputeProgram* CreateComputeProgram(const uint8_t* code, size_t size) override;
    void DestroyComputeProgram(ComputeProgram*& program) override;
    void DispatchComputeProgram(ComputeProgram* program, int groupsX, int groupsY, int groupsZ) override;
    void CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID id) override;
    void SetComputeBufferData(ComputeBufferID id, const void* data, size_t size) override;
    void GetComputeBufferData(ComputeBufferID id, void* data, size_t size) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID buffer, uint32_t offset) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset) override;
    // tables: a ComputeResourceTables.
    void ResolveComputeProgramResources(ComputeProgram* program, void* tables) override;
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, uint32_t* outHandles) override;
    void DestroyComputeConstantBuffers(int count, uint32_t* handles) override;
    // bindings: a ComputeConstantBufferUpdate.
    void UpdateComputeConstantBuffers(int count, const uint32_t* handles, const void* bindings) override;
    // bindings: a ComputeResourceBindings.
    void UpdateComputeResources(const void* bindings) override;
    // Binds a compute buffer as a storage buffer (none: nothing); a write
    // stamps it so that later reads wait for the barrier. A counter slot
    // (not negative) binds that slot's counter buffer too, its 32-bit counter
    // at counterOffset zeroed when asked.
    void BindComputeStorageBuffer(ComputeBufferID id, int binding, bool markWritten, int counterSlot = -1,
                                  int counterOffset = 0, bool resetCounter = false, bool markUsed = true);
    // A render texture's level 0 on an image unit for writing (ID 0: nothing).
    void BindRandomWriteTexture(TextureID texture, int unit);
    // The image-unit format of a render texture's GL format (0: none).
    uint32_t ImageUnitFormat(uint32_t internal) const;
    DataBufferGLES* GetComputeConstantBuffer(uint32_t handle) const;
    DataBufferGLES* GetCounterBuffer(int slot) const { return slot >= 0 && slot < 8 ? m_CounterBuffers[slot] : nullptr; }
    // One uniform of a compute kernel: where it is and its shape; type 0
    // float, 1 signed integer, 2 unsigned integer.
    struct ComputeUniformGLES
    {
        int32_t location = -1;
        int32_t arraySize = 1;
        int32_t rows = 1;
        int32_t columns = 1;
        int32_t type = 0;
    };
    // Too much data: the excess is dropped with a warning; too little: an
    // error and nothing is set.
    void SetComputeUniform(ComputeProgram* program, const ComputeUniformGLES& param, size_t byteSize,
                           const void* data);
    size_t GetComputeBufferCount() const { return m_ComputeBuffers.size(); }
    void IssuePendingBarriers();
    // GL barrier bits marked for a later draw or dispatch.
    uint32_t GetPendingBarriers() const { return m_PendingBarriers; }

    // ---- skinning ----
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int boneCount) override;
    void SkinOnGPU(VertexBuffer* source, VertexBuffer* skin, VertexBuffer* destination, GPUSkinPoseBuffer* poses,
                   int vertexCount, int bonesPerVertex, uint32_t channelMask, bool runNow) override;
    void RunPendingSkinRequests();

    // The vertex attributes of the current program for a draw.
    void SetupVertexAttributes(const VertexChannelBindings& bindings, const VertexChannelsLayout& layout,
                               const VertexStreamSource* streams, int streamCount, uint32_t firstVertex,
                               uint32_t vertexCount);

private:
    friend class ScreenBlitterGLES;
    void ResetStateBlock();
    void ApplyDefaultStates();
    void ApplyFrontFace();
    void ApplyRasterState(const RasterStateGLES* state);
    const BlendStateGLES* BlendWithMask(const BlendStateGLES* state, uint8_t mask);
    const DepthStateGLES* DepthWithWrite(const DepthStateGLES* state, bool write);
    const StencilStateGLES* StencilWithWriteMask(const StencilStateGLES* state, uint8_t mask);
    void ResetFramebufferCache(FramebufferCacheGLES& cache, uint32_t framebuffer);
    void InvalidateAttachments(const FramebufferKeyGLES& setup, uint32_t framebuffer, bool colors[8], bool depth);
    void ApplyViewportAndScissor();
    void ClearAttachments(uint32_t flags, const float color[4], float depth, int stencil, bool fromBind);
    void UploadBuiltinMatrices();
    void UploadDirtyConstantBuffers();
    void FlushIfDue(uint32_t vertices);
    bool FencedFlushes() const;
    bool DriverIdle();
    bool EarlyFlushPays() const;
    void FlushToDriver();
    void ReleaseFlushFence(bool deleteName);
    // Waits for the frame before to be done, then fences this one.
    void LimitFramesInFlight();
    ContextGLES* CreateContextRecord(void* handle);
    bool SurfaceHasStorage(const RenderSurfaceBase* surface) const;

    CallLayerGLES m_GL;
    int m_Level = 0;
    std::map<void*, std::unique_ptr<ContextGLES>> m_Contexts;
    void* m_CurrentHandle = nullptr;
    ContextGLES* m_CurrentContext = nullptr;
    void* m_MasterHandle = nullptr;
    ContextGLES* m_MasterContext = nullptr;

    // State objects, one per distinct description.
    std::map<std::vector<uint8_t>, std::unique_ptr<BlendStateGLES>> m_BlendStates;
    std::map<std::vector<uint8_t>, std::unique_ptr<DepthStateGLES>> m_DepthStates;
    std::map<std::vector<uint8_t>, std::unique_ptr<StencilStateGLES>> m_StencilStates;
    std::map<std::vector<uint8_t>, std::unique_ptr<RasterStateGLES>> m_RasterStates;
    const BlendStateGLES* m_Blend = nullptr;
    const DepthStateGLES* m_Depth = nullptr;
    const StencilStateGLES* m_Stencil = nullptr;
    const RasterStateGLES* m_Raster = nullptr;
    const BlendStateGLES* m_NoColorBlend = nullptr;
    const DepthStateGLES* m_DepthOff = nullptr;
    int m_StencilRef = -1;
    uint32_t m_VerticesSinceFlush = 0;
    // The vertices drawn since the last frame ended, and whether that frame
    // had enough of them to be handed over in pieces: a smaller one goes
    // whole at its end, its clear and first draws with it.
    uint32_t m_FrameVertices = 0;
    bool m_FramesInPieces = true;
    // Signalled when the driver has finished what the last mid-frame flush handed it.
    GLsync m_FlushFence = nullptr;
    // Signalled when the driver has finished the last frame.
    GLsync m_FrameFence = nullptr;
    bool m_MirroredWinding = false;
    bool m_SRGBWrite = false;

    Matrix4x4f m_World = Matrix4x4f(Matrix4x4f::IdentityTag());
    Matrix4x4f m_WorldView = Matrix4x4f(Matrix4x4f::IdentityTag());
    Matrix4x4f m_Projection = Matrix4x4f(Matrix4x4f::IdentityTag());
    mutable Matrix4x4f m_ViewCache = Matrix4x4f(Matrix4x4f::IdentityTag());
    uint32_t m_MatrixDirty = 7;
    RectInt m_Viewport = {0, 0, 0, 0};
    RectInt m_Scissor = {0, 0, 0, 0};
    bool m_ScissorEnabled = false;

    // Program state.
    GlslGpuProgramGLES* m_Program = nullptr;
    const GpuProgramParamSet* m_ProgramParams = nullptr;
    // The pass's packed values, kept so that a renderer's block can be laid
    // over them for one draw and taken off again for the next.
    std::vector<uint8_t> m_PassValues;
    GfxPropertyBlockCopy m_PendingProperties;
    bool m_PropertiesInEffect = false;
    void ApplyPendingProperties();

    // Texture units.
    struct TextureUnit
    {
        uint32_t name;
        int32_t samplerPreset;
        int32_t dimension;
    };
    TextureUnit m_Units[kGLMaxCachedTextureUnits] = {};
    int m_HighestUnit = 0;
    uint32_t m_PresetSamplers[4] = {};

    // Uniform buffers.
    struct ConstantBufferGLES
    {
        int32_t key;
        std::vector<uint8_t> data;
        uint32_t name;
        int32_t binding;
        bool dirty;
    };
    std::vector<ConstantBufferGLES> m_ConstantBuffers;

    VertexDeclarationCache m_Declarations;
    RenderSurfaceGLES m_BackColor;
    uint32_t m_BackBufferFramebuffer = 0;
    bool m_BackBufferWantedElsewhere = false;
    RenderSurfaceGLES m_BackDepth;

    // Random-write slots and barriers.
    TextureID m_RandomWriteTextures[kMaxRandomWriteTargets] = {};
    ComputeBufferID m_RandomWriteBuffers[kMaxRandomWriteTargets] = {};
    int m_HighestRandomWrite = -1;
    uint32_t m_BarrierCounter = 1;
    uint32_t m_LastBarrier[13] = {};
    uint32_t m_PendingBarriers = 0;
    uint32_t m_WantedBarriers = 0x3C2F;

    struct ComputeBufferGLES
    {
        DataBufferGLES* storage = nullptr;
        uint32_t stamp = 0;
        uint32_t flags = 0;
        int32_t counterSlot = -1;
        int32_t counterOffset = 0;
    };
    DataBufferGLES* m_CounterBuffers[8] = {};
    // Handle h is entry h - 1; freed entries are null.
    std::vector<DataBufferGLES*> m_ComputeConstantBuffers;
    // Counter and constant buffers back to the pool (the context died:
    // their GL names are forgotten and fresh storage taken).
    void ReleaseComputeResources(bool contextLost);
    std::map<ComputeBufferID, ComputeBufferGLES> m_ComputeBuffers;
    void MarkBarrierPending(int kind, uint32_t stamp);
    // The kind's barrier at once when a write stamped later than its last
    // one may be seen; the kind is then no longer pending.
    void IssueBarrierIfNeeded(int kind, uint32_t stamp);

    // Programs destroyed from a thread without the context (the threaded
    // client destroys them directly): deleted on the owning thread.
    std::mutex m_PendingProgramsLock;
    std::vector<GpuProgram*> m_PendingPrograms;
    void DeletePendingPrograms();
};

// The device whose state block is current (set by Init).
GfxDeviceGLES* GetGLESDeviceState();
void SetGLESDeviceState(GfxDeviceGLES* device);

// The device's factory for renderers 8, 11 and 17.
GfxDevice* CreateGfxDeviceGLES(int renderer, int request);
// The desktop core level of the current context; fallback for an ES one.
int DesktopLevelOfCurrentContext(const GLEntryPointSource& source, int fallback);
// The API level a request and the shell's selection give.
int SelectGLESApiLevel(int request, int shellSelection);
