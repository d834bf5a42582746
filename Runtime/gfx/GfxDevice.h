#pragma once
// The one interface through which the renderer talks to the GPU. Every caller
// reaches the current device through GetGfxDevice; concrete devices are the
// real back ends (derived from GfxThreadableDevice) or a front end that
// records the same operations for a render thread.
//
// Main thread (the device's thread) unless said otherwise.
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxDeviceStats.h"
#include "Runtime/gfx/GfxDeviceTypes.h"

#include "core/log/Assert.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class Matrix4x4f;
struct RectInt;
struct GfxBlendState;
struct GfxDepthState;
struct GfxStencilState;
struct GfxRasterState;
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceStencilState;
struct DeviceRasterState;
struct GpuProgramCreationInfo;
class GpuProgramParamSet;
class HandleAllocator;
class ImmediateModeState;
struct GfxBufferJobs;
struct FencedRecord;
struct DynamicVBOChunk;
struct BatchInstance;
struct BatchVertexSource;
struct GfxPropertyBlock;

typedef void BufferJobFunc(void* output);
typedef void (*GfxPluginEventCallback)(int eventID);

enum ImmediateShapeKind : int32_t
{
    kImmediateShapeCube = 0,
    kImmediateShapeSphere = 1,
};

class GfxDevice
{
public:
    GfxDevice();
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // Lifetime and cached state.
    virtual void InvalidateState();
    virtual void BeforePluginEvent() { InvalidateState(); }
    virtual void AfterPluginEvent() { InvalidateState(); }
    virtual int GetApiLevel() const { return 0; }
    virtual void SetDeviceValue(int value) { m_DeviceValue = value; }

    // Clearing and render state.
    virtual void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) = 0;
    virtual void SetInvertProjectionMatrix(bool enable);
    virtual void BlendBarrier() {}
    virtual DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;
    virtual DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;
    virtual DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0;
    virtual DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;
    virtual void SetBlendState(const DeviceBlendState* state) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;
    virtual void SetStencilRefBase(int value) { m_StencilRefBase = value; }
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual bool GetSRGBWrite() = 0;
    virtual void SetUserBackfaceMode(bool enable) = 0;
    virtual void SetForceCullMode(int cullMode) = 0;
    virtual void SetWireframe(bool wire) = 0;
    virtual bool GetWireframe() const = 0;

    // Transforms.
    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType);
    virtual void SetWorldMatrix(const Matrix4x4f& matrix) = 0;
    virtual void SetViewMatrix(const Matrix4x4f& matrix) = 0;
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix) = 0;
    virtual void GetWorldViewMatrix(Matrix4x4f& matrix) const = 0;
    virtual const Matrix4x4f& GetWorldMatrix() const = 0;
    virtual const Matrix4x4f& GetViewMatrix() const = 0;
    virtual const Matrix4x4f& GetProjectionMatrix() const = 0;
    virtual const Matrix4x4f& GetDeviceProjectionMatrix() const = 0;
    virtual void CalculateDeviceProjectionMatrix(Matrix4x4f& matrix, bool usesGLClipSpace, bool invertY) const;
    virtual void SetLODFade(float value);
    virtual void SetInvertWinding(bool invert) = 0;

    // Viewport and scissor.
    virtual void SetViewport(const RectInt& rect) = 0;
    virtual RectInt GetViewport() const = 0;
    virtual void SetScissorRect(const RectInt& rect) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual RectInt GetScissorRect() const = 0;

    // Textures and GPU programs.
    virtual void SetTextures(ShaderType stage, int count, const GfxTextureBinding* bindings) = 0;
    virtual void SetTextureParams(TextureID texture, const GfxTextureSettings& settings) = 0;
    // Whether every texel of every level of the 2D texture is known to be
    // one colour (what any coordinate samples is then that colour).
    virtual bool IsOneColourTexture(TextureID /*texture*/) const { return false; }
    // Sets a block's values on the current program at once (read during the
    // call). Devices without programs ignore it.
    virtual void SetGpuProgramParameters(const GfxPropertyBlock& /*block*/) {}
    virtual void SetMaterialProperties(const ShaderPropertySheet& properties) = 0;
    // A renderer's own values over those of the current pass, for the next
    // draw only: the draw after it sees the pass's values again. The block is
    // read during the call. Devices without per-draw values ignore it.
    virtual void SetPropertyBlock(const GfxPropertyBlock& /*block*/) {}
    virtual GpuProgram* CreateGpuProgram(const char* source, GpuProgramCreationInfo& outInfo);
    virtual void SetShadersMainThread(GpuProgram* const programs[kShaderTypeCount],
                                      const ShaderPropertySheet* properties) = 0;
    virtual bool IsShaderActive(ShaderType stage) const = 0;
    virtual void DestroyGpuProgramParameters(GpuProgramParameters* parameters) = 0;
    virtual void DestroyGpuProgram(GpuProgram* program);
    virtual void RegisterConstantBuffer(int /*nameIndex*/, int /*sizeInBytes*/) {}

    // Buffers and draws. New buffers are linked into the device's lists.
    virtual IndexBuffer* CreateIndexBuffer() { return nullptr; }
    virtual void UpdateIndexBuffer(IndexBuffer* /*buffer*/, int /*usage*/, int /*mode*/, size_t /*size*/,
                                   const void* /*data*/, uint32_t /*flags*/)
    {
    }
    virtual void* BeginIndexBufferWrite(IndexBuffer* /*buffer*/, size_t /*offset*/, size_t /*size*/) { return nullptr; }
    virtual void EndIndexBufferWrite(IndexBuffer* /*buffer*/, size_t /*bytesWritten*/) {}
    virtual void DeleteIndexBuffer(IndexBuffer* /*buffer*/) {}
    virtual VertexBuffer* CreateVertexBuffer() { return nullptr; }
    virtual void UpdateVertexBuffer(VertexBuffer* /*buffer*/, int /*usage*/, int /*mode*/, size_t /*size*/,
                                    const void* /*data*/, uint32_t /*flags*/)
    {
    }
    virtual void* BeginVertexBufferWrite(VertexBuffer* /*buffer*/, size_t /*offset*/, size_t /*size*/)
    {
        return nullptr;
    }
    virtual void EndVertexBufferWrite(VertexBuffer* /*buffer*/, size_t /*bytesWritten*/) {}
    virtual void DeleteVertexBuffer(VertexBuffer* /*buffer*/) {}
    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& /*layout*/) { return nullptr; }
    virtual void DrawBuffers(IndexBuffer* /*indexBuffer*/, const VertexStreamSource* /*streams*/, int /*streamCount*/,
                             const DrawBuffersRange* /*ranges*/, int /*rangeCount*/, VertexDeclaration* /*declaration*/,
                             const VertexChannelBindings& /*bindings*/)
    {
    }

    // Buffer jobs, batching and statistics counters.
    virtual void ScheduleBufferWriteJobs(BufferJobFunc* job, FencedRecord* descriptors, int count);
    virtual void ScheduleDrawBufferJobs(BufferJobFunc* job, FencedRecord* descriptors, int count,
                                        GfxPrimitiveType topology, DynamicVBOChunk& chunk);
    virtual void ReleaseBufferJobFence(uint32_t handle);
    virtual void FlushBufferJobs();
    virtual void AddStaticBatchStats(uint32_t triangles, uint32_t vertices, uint32_t objects);
    virtual bool BeginDynamicBatching(const VertexChannelBindings& bindings, uint32_t channelMask, uint32_t stride,
                                      VertexDeclaration* declaration, uint32_t vertexCount, uint32_t indexCount,
                                      GfxPrimitiveType topology);
    virtual void DynamicBatchMesh(const BatchInstance& instance, const BatchVertexSource& vertices,
                                  uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices,
                                  uint32_t indexCount, uint32_t transformFlags);
    virtual void EndDynamicBatching(uint32_t transformType);
    // The writer fills the cursors and answers the objects it added.
    typedef uint32_t (*BatchGeometryWriter)(void* userData, uint8_t* vertices, uint16_t* indices, uint32_t firstIndex);
    virtual void DynamicBatchGeometry(BatchGeometryWriter writer, void* userData, uint32_t vertexCount,
                                      uint32_t indexCount);
    // Sprite records: packed position and uv (20 bytes) through the sprite
    // transform, with one colour for every vertex.
    virtual void DynamicBatchSprite(const BatchInstance& instance, const void* spriteVertices, uint32_t vertexCount,
                                    const uint16_t* indices, uint32_t indexCount, uint32_t color);
    virtual void AddDynamicBatchStats(uint32_t triangles, uint32_t vertices, uint32_t objects);
    virtual void AddSetPassCall() { m_Stats.counters.setPassCalls += 1; }

    // Shared data and GPU skinning.
    virtual void ReleaseSharedMeshData(ThreadSharedObject* object);
    virtual void ReleaseSharedTextureData(ThreadSharedObject* object);
    virtual void ReleaseSharedObject(ThreadSharedObject* object);
    virtual GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() { return nullptr; }
    virtual void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* /*buffer*/) {}
    virtual void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* /*buffer*/, const Matrix4x4f* /*bones*/, int /*boneCount*/) {}
    // source: the packed position/normal/tangent stream; skin: the bone
    // influences; channelMask: bit 0 position, 1 normal, 7 tangent. Requests
    // may queue until one comes with runNow.
    virtual void SkinOnGPU(VertexBuffer* /*source*/, VertexBuffer* /*skin*/, VertexBuffer* /*destination*/,
                           GPUSkinPoseBuffer* /*poses*/, int /*vertexCount*/, int /*bonesPerVertex*/,
                           uint32_t /*channelMask*/, bool /*runNow*/)
    {
    }

    // Render targets.
    virtual void SetRenderTargets(const RenderTargetSetup& setup) = 0;
    virtual RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                        int depth, int dimension, int format, uint32_t flags) = 0;
    virtual RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                        int dimension, int depthFormat, uint32_t flags) = 0;
    virtual void DestroyRenderSurface(RenderSurfaceBase*& surface) = 0;
    virtual void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) = 0;
    // Copies the colour of a single-sampled surface of width x height into
    // the active target's lower left corner, texel for texel, without a
    // draw; false when the device has no such copy (the caller draws one).
    virtual bool CopyColorIntoActiveTarget(RenderSurfaceBase* /*source*/, int /*width*/, int /*height*/)
    {
        return false;
    }
    virtual void ResolveDepthIntoTexture(RenderSurfaceBase* /*color*/, RenderSurfaceBase* /*depth*/) {}
    virtual void DiscardContents(RenderSurfaceBase*& surface) = 0;
    virtual void ForgetActiveSurfaceContents() {}
    virtual void ForgetSurfaceContents(RenderSurfaceBase* /*surface*/) {}
    virtual RenderSurfaceBase* GetActiveRenderColorSurface(int index) const = 0;
    virtual RenderSurfaceBase* GetActiveRenderDepthSurface() const = 0;
    virtual int GetActiveRenderTargetCount() const = 0;
    virtual int GetCurrentTargetWidth() const;
    virtual int GetCurrentTargetHeight() const;
    virtual RenderSurfaceBase* GetBackBufferColorSurface() { return m_BackBufferColor; }
    virtual RenderSurfaceBase* GetBackBufferDepthSurface() { return m_BackBufferDepth; }
    virtual void SetBackBufferColorSurface(RenderSurfaceBase* surface);
    virtual void SetBackBufferDepthSurface(RenderSurfaceBase* surface);
    virtual RenderSurfaceBase* AllocRenderSurface(bool colorSurface) = 0;
    virtual void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) = 0;
    virtual void DeallocRenderSurface(RenderSurfaceBase* surface) = 0;
    virtual bool IsRenderTargetSizeSupported(int width, int height, int format) const;
    virtual void RenderSurfaceHint(RenderSurfaceBase* surface, int mode, int hint) = 0;

    // Textures. CreateTextureID may run on any thread.
    virtual TextureID CreateTextureID();
    virtual void FreeTextureID(TextureID /*texture*/) {}
    virtual void RegisterNativeTexture(TextureID texture, NativeTexturePtr native, int dimension);
    virtual void UnregisterNativeTexture(TextureID texture);
    virtual void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t size, int width,
                                 int height, int format, int mipCount, uint32_t uploadFlags, int colorSpace) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t size, int mipLevel, int x, int y,
                                        int width, int height, int format, int colorSpace) = 0;
    virtual void UploadTextureCube(TextureID texture, const uint8_t* data, size_t size, int faceDataSize, int width,
                                   int format, int mipCount, uint32_t uploadFlags, int colorSpace) = 0;
    virtual void UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int width, int height, int depth,
                                 int format, int mipCount, uint32_t uploadFlags) = 0;
    virtual void DeleteTexture(TextureID texture) = 0;

    // Frame lifecycle and device health.
    virtual bool DefersStatsReset() const = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentFrame() = 0;
    virtual void RequestPresentFrame(const void* /*data*/) { PresentFrame(); }
    virtual void RecycleDynamicVBO();
    virtual bool IsValidState() = 0;
    virtual bool HandleInvalidState() { return true; }
    virtual void FinishRendering() = 0;
    virtual uint32_t InsertCPUFence() { return 0; }
    virtual uint32_t GetNextCPUFence() { return 0; }
    virtual void WaitOnCPUFence(uint32_t /*fence*/) {}
    virtual void AcquireThreadOwnership() {}
    virtual void ReleaseThreadOwnership() {}

    // Immediate mode (vertices collected in one 88-byte format).
    virtual void ImmediateShape(int shape, const VertexChannelBindings* bindings, float x, float y, float z,
                                float size);
    virtual void ImmediateVertex(float x, float y, float z);
    virtual void ImmediateNormal(float x, float y, float z);
    virtual void ImmediateColor(float r, float g, float b, float a);
    virtual void ImmediateTexCoordAll(float x, float y, float z);
    virtual void ImmediateTexCoord(int unit, float x, float y, float z);
    virtual void ImmediateBegin(GfxPrimitiveType type, const VertexChannelBindings* bindings);
    virtual void ImmediateEnd();

    // Read-back and draw preparation.
    virtual bool ReadbackImage(int x, int y, int width, int height, uint8_t* rgba) = 0;
    virtual bool ReadbackIntoTexture(TextureID texture, int x, int y, int width, int height, int destX, int destY) = 0;
    virtual void GrabIntoRenderTexture(RenderSurfaceBase* color, int x, int y, int width, int height) = 0;
    virtual void BeforeDrawCall() = 0;

    // Statistics, depth bias and debug names.
    virtual void ResetContextState(int /*mode*/) {}
    virtual void ResetFrameStats() { m_Stats.ResetFrame(); }
    virtual void BeginFrameStats() { m_Stats.BeginFrameTiming(); }
    virtual void EndFrameStats() { m_Stats.EndFrameTiming(); }
    virtual void SaveStats() { m_SavedStats.CopyFrameFieldsFrom(m_Stats); }
    virtual void RestoreStats() { m_Stats.CopyFrameFieldsFrom(m_SavedStats); }
    virtual void SynchronizeStats() {}
    virtual void SetGlobalDepthBias(float bias, float slopeBias)
    {
        m_GlobalDepthBias = bias;
        m_GlobalSlopeDepthBias = slopeBias;
    }
    virtual void SetTextureName(TextureID /*texture*/, const char* /*name*/) {}
    virtual void SetRenderSurfaceName(RenderSurfaceBase* /*surface*/, const char* /*name*/) {}
    virtual void SetIndexBufferName(IndexBuffer* /*buffer*/, const char* /*name*/) {}
    virtual void SetVertexBufferName(VertexBuffer* /*buffer*/, const char* /*name*/) {}
    virtual void SetGpuProgramName(GpuProgram* /*program*/, const char* /*name*/) {}

    // Recovery, defaults and plug-ins.
    virtual void RecreateDeviceResources() = 0;
    virtual void FlushCommands() {}
    virtual int GetDefaultRenderTextureFormat() const { return kRTFormatARGB32; }
    virtual int GetDefaultHDRRenderTextureFormat() const { return kRTFormatARGBHalf; }
    virtual void* GetNativeDevicePointer() { return nullptr; }
    virtual void* GetNativeTexturePointer(TextureID /*texture*/) { return nullptr; }
    virtual void IssuePluginEvent(int eventID);
    virtual void IssuePluginEventAndData(GfxPluginEventCallback callback, int eventID);

    // Compute. Ids may be made on any thread.
    virtual ComputeBufferID CreateComputeBufferID();
    virtual void FreeComputeBufferID(ComputeBufferID /*id*/) {}
    virtual void SetComputeBufferData(ComputeBufferID /*id*/, const void* /*data*/, size_t /*size*/) {}
    virtual void GetComputeBufferData(ComputeBufferID /*id*/, void* /*data*/, size_t /*size*/) {}
    virtual void CopyComputeBufferCount(ComputeBufferID /*source*/, ComputeBufferID /*destination*/,
                                        uint32_t /*offset*/)
    {
    }
    virtual void SetRandomWriteTargetTexture(int index, TextureID texture);
    virtual void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer);
    virtual void ClearRandomWriteTargets() {}
    virtual bool HasRandomWriteTargets() const { return false; }
    virtual ComputeProgram* CreateComputeProgram(const uint8_t* /*code*/, size_t /*size*/) { return nullptr; }
    virtual void DestroyComputeProgram(ComputeProgram*& program) { program = nullptr; }
    // The program's resource tables, the dispatch's constant buffers, buffers
    // and uniforms: plain records the compute code fills.
    virtual void ResolveComputeProgramResources(ComputeProgram* /*program*/, void* /*resourceTables*/) {}
    virtual void CreateComputeConstantBuffers(int /*count*/, const uint32_t* /*sizes*/, uint32_t* /*outHandles*/) {}
    virtual void DestroyComputeConstantBuffers(int /*count*/, uint32_t* /*handles*/) {}
    virtual void CreateComputeBuffer(ComputeBufferID /*id*/, size_t /*count*/, size_t /*stride*/, uint32_t /*flags*/) {}
    virtual void DestroyComputeBuffer(ComputeBufferID /*id*/) {}
    virtual void SetComputeUniformParam(const void* /*description*/, const void* /*values*/) {}
    virtual void UpdateComputeConstantBuffers(int /*count*/, const uint32_t* /*handles*/, const void* /*bindings*/) {}
    virtual void UpdateComputeResources(const void* /*bindings*/) {}
    virtual void DispatchComputeProgram(ComputeProgram* /*program*/, int /*groupsX*/, int /*groupsY*/, int /*groupsZ*/)
    {
    }
    // Draws without vertex buffers; the counters count them as the render
    // loops expect.
    virtual void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount);
    virtual void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID buffer, uint32_t offset);

    // Remaining operations.
    virtual void SetStereoTarget(int /*eye*/) {}
    virtual bool IsThreadable() const { return true; }
    virtual int GetNativeContext() const { return 0; }
    virtual DynamicVBO* CreateDynamicVBO() = 0;
    // Hooks no engine code calls; the threaded client carries them through.
    virtual uint64_t DeviceQuery(const int32_t /*values*/[6]) { return (uint64_t(1) << 32) | 1u; }
    virtual void DeviceDataCommand(const int32_t /*values*/[4], const void* /*data*/, size_t /*size*/, int /*extra*/) {}
    virtual void UnimplementedComputeHook(ComputeProgram* /*program*/) {}
    virtual void DisplayModuleNotifyA(int /*value*/) {}
    virtual void DisplayModuleNotifyB(int /*value*/) {}
    virtual void DisplayModuleNotifyC(int /*value*/) {}
    virtual bool QueryOptionalFeature(int /*feature*/) { return false; }

    // Non-virtual helpers over the base state.
    DynamicVBO& GetDynamicVBO();
    // The constant-value buffer for channels a mesh lacks (index 1: normal and
    // tangent, 0: the rest), grown to hold at least vertexCount vertices.
    VertexBuffer* GetDefaultVertexBuffer(int index, int vertexCount, uint32_t* outStride = nullptr);
    HandleAllocator& GetBufferJobHandles();

    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    const GfxDeviceStats& GetFrameStats() const { return m_Stats; }
    const GfxDeviceStats& GetSavedStats() const { return m_SavedStats; }
    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParams; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinParams; }
    BuiltinMatrixParamRecord* const* GetBuiltinMatrixParamSlots() const { return m_BuiltinMatrixSlots; }
    ImmediateModeState& GetImmediateModeState() { return *m_Immediate; }

    bool IsInsideFrame() const { return m_InsideFrame; }
    void SetInsideFrame(bool inside) { m_InsideFrame = inside; }
    bool IsThreadableFlagSet() const { return m_Threadable; }
    int GetRenderer() const { return m_Renderer; }
    bool GetInvertProjectionMatrix() const { return m_InvertProjectionMatrix; }
    bool GetUserBackfaceMode() const { return m_UserBackfaceMode; }
    int GetForcedCullMode() const { return m_ForcedCullMode; }
    int GetStencilRefBase() const { return m_StencilRefBase; }
    float GetGlobalDepthBias() const { return m_GlobalDepthBias; }
    float GetGlobalSlopeDepthBias() const { return m_GlobalSlopeDepthBias; }
    int GetDeviceValue() const { return m_DeviceValue; }
    GfxBufferLink& GetIndexBufferList() { return *m_IndexBuffers; }
    GfxBufferLink& GetVertexBufferList() { return *m_VertexBuffers; }
    // The render textures bound as colour targets (null: back buffer) and the
    // cube face, saved and restored by the camera code.
    void** GetActiveRenderTextures() { return m_ActiveRenderTextures; }
    int GetActiveCubeFace() const { return m_ActiveCubeFace; }
    void SetActiveCubeFace(int face) { m_ActiveCubeFace = face; }

protected:
    // Back ends link the buffers they create and unlink them on deletion.
    void LinkIndexBuffer(IndexBuffer* buffer) { buffer->InsertBefore(*m_IndexBuffers); }
    void LinkVertexBuffer(VertexBuffer* buffer) { buffer->InsertBefore(*m_VertexBuffers); }
    // The front face is flipped when exactly one of the two flags is set.
    bool ShouldFlipFrontFace(bool invertWinding) const { return invertWinding != m_UserBackfaceMode; }
    void DeleteDynamicVBO();
    // Back ends call this first in their destructors: flushes the buffer jobs
    // and deletes the buffers the base made through the device.
    void ReleaseSharedResources();

    BuiltinShaderParamValues m_BuiltinParams;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    bool m_InsideFrame = false;
    bool m_Threadable = false;
    void* m_ActiveRenderTextures[kMaxSupportedRenderTargets] = {};
    int m_ActiveCubeFace = -1;
    BuiltinMatrixParamRecord* m_BuiltinMatrixSlots[kShaderTypeCount];
    BuiltinMatrixParamRecord m_DefaultBuiltinMatrixRecords[kBuiltinPerObjectMatrixCount];
    float m_GlobalDepthBias = 0.0f;
    float m_GlobalSlopeDepthBias = 0.0f;
    int m_StencilRefBase = 0;
    bool m_InvertProjectionMatrix = false;
    bool m_UserBackfaceMode = false;
    int m_ForcedCullMode = -1;
    int m_Renderer = kGfxRendererNull;
    int m_DeviceValue = 0;
    int m_BackEndValue = 0;
    RenderSurfaceBase* m_BackBufferColor = nullptr;
    RenderSurfaceBase* m_BackBufferDepth = nullptr;
    ImmediateModeState* m_Immediate;
    GfxBufferJobs* m_BufferJobs;
    VertexBuffer* m_DefaultVertexBuffers[2] = {};
    uint32_t m_DefaultVertexCapacity[2] = {};
    DynamicVBO* m_DynamicVBO = nullptr;
    GfxBufferLink* m_IndexBuffers;
    GfxBufferLink* m_VertexBuffers;
};

// Base of the real back ends.
class GfxThreadableDevice : public GfxDevice
{
public:
    GfxThreadableDevice() { m_Threadable = true; }
    // Threadable devices take their programs through SetShadersThreadable;
    // this logs and changes nothing.
    void SetShadersMainThread(GpuProgram* const programs[kShaderTypeCount],
                              const ShaderPropertySheet* properties) override;
    virtual void OnThreadableDeviceCreated() {}
    virtual void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                      const GpuProgramParamSet* const paramSets[kShaderTypeCount],
                                      const uint8_t* const values[kShaderTypeCount]) = 0;
};

// Device globals.
namespace gfx_detail
{
// Written once by device creation before readers run; atomic because
// textures ask from the loading thread.
extern std::atomic<GfxDevice*> gDevice;
} // namespace gfx_detail
// Inline: every draw asks.
inline GfxDevice& GetGfxDevice()
{
    GfxDevice* device = gfx_detail::gDevice.load(std::memory_order_acquire);
    VELTO_ASSERT(device != nullptr);
    return *device;
}
GfxDevice* PeekGfxDevice();
void SetGfxDevice(GfxDevice* device);
GfxDevice& GetRealGfxDevice();
GfxDevice* PeekRealGfxDevice();
void SetRealGfxDevice(GfxDevice* device);
void SetGfxDeviceThread();
bool IsGfxDeviceThread();
void DestroyRealGfxDevice();

enum GfxThreadingMode : int32_t
{
    kGfxThreadingFailed = 0,
    kGfxThreadingThreadedClient = 1,
    kGfxThreadingDirectClient = 2,
};
void SetGfxThreadingMode(int mode);
int GetGfxThreadingMode();

enum GfxReloadFlags : uint32_t
{
    kGfxReloadRenderTextures = 1u << 0,
    kGfxReloadShaders = 1u << 1,
    kGfxReloadTextures = 1u << 2,
    kGfxReloadAll = kGfxReloadRenderTextures | kGfxReloadShaders | kGfxReloadTextures,
};
// The texture, shader and render-texture subsystems install what each flag
// reloads.
typedef void (*GfxResourceReloader)();
void SetGfxResourceReloader(GfxReloadFlags flag, GfxResourceReloader reloader);
GfxResourceReloader GetGfxResourceReloader(GfxReloadFlags flag);
void ReloadGfxResources(uint32_t flags);

// Turns a bottom-up rectangle into a top-down one within a target of the
// given height.
void FlipRectInTarget(RectInt& rect, int targetHeight);

// Counts every change of any texture's texels the engine makes or hears of
// (uploads, renders into a render texture, grabs): a picture drawn from
// textures is the same while the count stands still. Any thread.
uint32_t GetTextureContentEpoch();
void NoteTextureContentChange();
