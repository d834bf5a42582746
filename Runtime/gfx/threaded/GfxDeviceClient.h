/*
 * Declares the client device along with the state that lets the main thread work without waiting
 * for the worker. A setter typically updates its local copy and then ends in a writer that picks
 * the stream or the real device, so the matching getter answers from the copy. Where commands go
 * depends on the current context and stream, which change together when a display list begins or
 * ends. The table of commands is included twice under different macro definitions, once for public
 * overrides and once for private writers. Startup has to succeed before the device is used.
 */
#pragma once
// The device the main thread talks to when rendering runs on a render thread
// or display lists are recorded. Each operation calls the real device, writes
// a command for the worker, answers from main-thread state, or writes a
// command and waits for the worker's reply. Main thread only.
#include "core/math/Matrix4x4.h"
#include "core/math/Rect.h"
#include "core/threads/ProducerConsumerStream.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/GfxDeviceStates.h"
#include "Runtime/gfx/Graphics.h"
#include "Runtime/gfx/threaded/GfxCommandFields.h"
#include "Runtime/gfx/threaded/GfxDeviceThreaded.h"
#include "Runtime/gfx/threaded/ThreadedDisplayList.h"
#include "Runtime/gfx/threaded/ThreadedResources.h"

#include <array>
#include <cstdint>
#include <map>

class GfxDeviceWorker;
class GpuProgramParamSet;
class GpuProgramPropertySource;

// Owns the worker and the client-side records, but does not delete the real device itself. Outside
// a display-list recording, m_RecordingCommands is true exactly when the client is threaded and
// the main thread holds no ownership; code that changes one of these must keep the others in step.
class GfxDeviceClient : public GfxDevice
{
public:
    // Builds the worker without starting it; no real device exists until Startup.
    explicit GfxDeviceClient(bool threaded);
    // A started threaded client blocks here until the worker has answered the quit command.
    ~GfxDeviceClient() override;

    // Fixed at construction, unlike IsRecordingCommands, which changes with ownership and with
    // display lists.
    bool IsThreaded() const { return m_Threaded; }
    // The client's commands go to a stream now (threaded, or recording).
    bool IsRecordingCommands() const { return m_RecordingCommands; }
    // The depth is 0 or 1, as a recording does not nest.
    bool IsRecordingDisplayList() const { return m_DisplayListDepth > 0; }
    // Null until Startup succeeds. In threaded mode the worker uses this device, so calls that
    // change it belong between AcquireThreadOwnership and ReleaseThreadOwnership.
    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    GfxDeviceWorker* GetWorker() const { return m_Worker; }
    // The ring, or the list's own stream while recording. Do not keep the reference across the
    // begin or end of a recording, or writes go to the wrong stream.
    ProducerConsumerStream& GetCurrentStream() { return *m_CurrentStream; }
    DisplayListRecordingContext& GetCurrentContext() { return *m_CurrentContext; }
    // Counts the presents written as commands, those inside display lists included. Presents
    // passed directly to the real device are not counted.
    uint32_t GetPresentCounter() const { return m_PresentCounter; }
    // Test hook, before any fence: both fence counters start at value.
    void SetFenceCountersForTests(uint32_t value);

    // Creation: starts the worker, then attaches the device it made.
    bool Startup(int renderer);

    // On false, nothing has changed and the recording already open goes on. A successful begin
    // must be matched by EndDisplayListRecording, which switches the client back to the outer
    // stream.
    bool BeginDisplayListRecording();
    // True and the list when reusable; the recording is played once either way.
    bool EndDisplayListRecording(ThreadedDisplayList*& outList, const GpuProgramPropertySource* properties);
    void SetActiveStageFlags(const bool flags[kShaderTypeCount]);

    // Lifetime and cached state.
    void InvalidateState() override;
    // Neither plug-in hook sends a command or changes cached state.
    void BeforePluginEvent() override {}
    void AfterPluginEvent() override {}
    void SetDeviceValue(int value) override;

    // Clearing and render state.
    void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool enable) override;
    // The record belongs to the client and is shared by all callers with an equal description, so
    // callers must not delete it. The same holds for the depth, stencil and raster states below.
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetStencilRefBase(int value) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int cullMode) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() const override { return m_Wireframe; }

    // Transforms.
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void GetWorldViewMatrix(Matrix4x4f& matrix) const override;
    const Matrix4x4f& GetWorldMatrix() const override { return m_World; }
    const Matrix4x4f& GetViewMatrix() const override { return m_View; }
    // Gives back the matrix exactly as it was set. The one adjusted for the renderer and the
    // invert flag comes from GetDeviceProjectionMatrix.
    const Matrix4x4f& GetProjectionMatrix() const override { return m_ProjectionAsSet; }
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return m_DeviceProjection; }
    void SetLODFade(float value) override;

    // Viewport and scissor.
    void SetViewport(const RectInt& rect) override;
    // Returns the last rectangle set through this client, which the worker may not have applied
    // yet.
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorState == 1; }
    RectInt GetScissorRect() const override { return m_Scissor; }

    // Textures and GPU programs.
    void SetTextures(ShaderType stage, int count, const GfxTextureBinding* bindings) override;
    void SetGpuProgramParameters(const GfxPropertyBlock& block) override;
    void SetMaterialProperties(const ShaderPropertySheet& properties) override;
    // Reaches the real device when the client does not record; the command
    // stream has no command for it, so recorded passes keep their own values.
    void SetPropertyBlock(const GfxPropertyBlock& block) override;
    GpuProgram* CreateGpuProgram(const char* source, GpuProgramCreationInfo& outInfo) override;
    void SetShadersMainThread(GpuProgram* const programs[kShaderTypeCount],
                              const ShaderPropertySheet* properties) override;
    bool IsShaderActive(ShaderType stage) const override;
    void DestroyGpuProgramParameters(GpuProgramParameters* parameters) override;
    void DestroyGpuProgram(GpuProgram* program) override;

    // Buffers and draws.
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

    // Buffer jobs, batching and statistics counters.
    void ScheduleBufferWriteJobs(BufferJobFunc* job, FencedRecord* descriptors, int count) override;
    void ScheduleDrawBufferJobs(BufferJobFunc* job, FencedRecord* descriptors, int count, GfxPrimitiveType topology,
                                DynamicVBOChunk& chunk) override;
    void ReleaseBufferJobFence(uint32_t handle) override;
    void FlushBufferJobs() override;
    bool BeginDynamicBatching(const VertexChannelBindings& bindings, uint32_t channelMask, uint32_t stride,
                              VertexDeclaration* declaration, uint32_t vertexCount, uint32_t indexCount,
                              GfxPrimitiveType topology) override;

    // Shared data and GPU skinning.
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int boneCount) override;

    // Render targets.
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                int dimension, int format, uint32_t flags) override;
    RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                                int depthFormat, uint32_t flags) override;
    // Takes the caller's pointer by reference, so the call can change that variable as well as the
    // surface.
    void DestroyRenderSurface(RenderSurfaceBase*& surface) override;
    void DiscardContents(RenderSurfaceBase*& surface) override;
    void ForgetActiveSurfaceContents() override;
    void ForgetSurfaceContents(RenderSurfaceBase* surface) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) const override;
    // Hands out a client record, at first that of the back buffer. The device's own surface sits
    // behind its real member, so the result must not be passed to the real device as it is.
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override { return m_ActiveDepth; }
    int GetActiveRenderTargetCount() const override { return m_ActiveColorCount; }
    int GetCurrentTargetWidth() const override;
    int GetCurrentTargetHeight() const override;
    RenderSurfaceBase* AllocRenderSurface(bool colorSurface) override;
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    bool IsRenderTargetSizeSupported(int width, int height, int format) const override;

    // Textures.
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t size, int width, int height,
                         int format, int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t size, int mipLevel, int x, int y,
                                int width, int height, int format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t size, int faceDataSize, int width, int format,
                           int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int width, int height, int depth,
                         int format, int mipCount, uint32_t uploadFlags) override;

    // Frame lifecycle and device health.
    bool DefersStatsReset() const override;
    void BeginFrame() override;
    void EndFrame() override;
    // Shares the path for presents with data; null means that no extra bytes follow the command.
    void PresentFrame() override { RequestPresentFrame(nullptr); }
    void RequestPresentFrame(const void* data) override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void FinishRendering() override;
    // Returns 0 when the client is not threaded, a value that WaitOnCPUFence ignores, so callers
    // can pass the result on without checking the mode.
    uint32_t InsertCPUFence() override;
    // The number the next InsertCPUFence will return if no other fence comes between: with the
    // counter at 7 both give 8. Nothing is inserted by asking.
    uint32_t GetNextCPUFence() override { return m_Threaded ? m_FenceCounter + 1 : 0; }
    void WaitOnCPUFence(uint32_t fence) override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;

    // Immediate mode.
    void ImmediateBegin(GfxPrimitiveType type, const VertexChannelBindings* bindings) override;
    void ImmediateEnd() override;

    // Read-back and draw preparation.
    bool ReadbackImage(int x, int y, int width, int height, uint8_t* rgba) override;
    bool ReadbackIntoTexture(TextureID texture, int x, int y, int width, int height, int destX, int destY) override;
    void BeforeDrawCall() override;

    // Statistics, depth bias and debug names.
    void ResetContextState(int mode) override;
    // Leaves the counters alone and clears the client's own frame values, then passes the reset on
    // to the real device or the worker.
    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void SaveStats() override;
    void RestoreStats() override;
    // May return counters that lag behind in threaded mode, since it does not wait for the worker
    // to catch up.
    void SynchronizeStats() override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetIndexBufferName(IndexBuffer* buffer, const char* name) override;
    void SetVertexBufferName(VertexBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;

    // Recovery, defaults and plug-ins.
    void RecreateDeviceResources() override {}
    void FlushCommands() override;
    int GetDefaultRenderTextureFormat() const override;
    int GetDefaultHDRRenderTextureFormat() const override;
    void* GetNativeDevicePointer() override;
    void* GetNativeTexturePointer(TextureID texture) override;

    // Compute.
    void SetComputeBufferData(ComputeBufferID id, const void* data, size_t size) override;
    void GetComputeBufferData(ComputeBufferID id, void* data, size_t size) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasRandomWriteTargets() const override;
    ComputeProgram* CreateComputeProgram(const uint8_t* code, size_t size) override;
    void DestroyComputeProgram(ComputeProgram*& program) override;
    void ResolveComputeProgramResources(ComputeProgram* program, void* resourceTables) override;
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, uint32_t* outHandles) override;
    void DestroyComputeConstantBuffers(int count, uint32_t* handles) override;
    void DestroyComputeBuffer(ComputeBufferID id) override;
    void UpdateComputeConstantBuffers(int count, const uint32_t* handles, const void* bindings) override;
    void DispatchComputeProgram(ComputeProgram* program, int groupsX, int groupsY, int groupsZ) override;

    // Remaining operations.
    bool IsThreadable() const override;
    // Answers from a copy taken when the device was attached and renewed by BeginFrame, so a
    // change during a frame shows up at the next one.
    int GetNativeContext() const override { return m_NativeContext; }
    DynamicVBO* CreateDynamicVBO() override;
    uint64_t DeviceQuery(const int32_t values[6]) override;
    void DeviceDataCommand(const int32_t values[4], const void* data, size_t size, int extra) override;
    void UnimplementedComputeHook(ComputeProgram* program) override;
    bool QueryOptionalFeature(int feature) override;

    // The Forward rows of the command table: whole methods, generated.
#define GFX_CLIENT_DECLARE_Forward(Name, ...) void Name(__VA_ARGS__) override;
// Defined as nothing, so in this pass the Own and Emit rows vanish and just the Forward rows
// become public overrides. The second pass below does the reverse.
#define GFX_CLIENT_DECLARE_Own(Name, ...)
#define GFX_CLIENT_DECLARE_Emit(Name, ...)
#include "Runtime/gfx/threaded/GfxClientDeclarations.inl"
#undef GFX_CLIENT_DECLARE_Forward
#undef GFX_CLIENT_DECLARE_Own
#undef GFX_CLIENT_DECLARE_Emit

    // Writers shared with the threaded dynamic VBO and the display lists.
    void WriteCommand(uint32_t id);
    // T alone decides how many bytes enter the stream: a uint8_t takes one, a uint32_t four. The
    // reader must use the same type, so name it where deduction could pick another.
    template <typename T> void WriteValue(const T& value);
    void WritePointer(const void* pointer);
    // Publishes what has been written since the last submit, including earlier commands that were
    // left without one.
    void Submit();
    // Caller data into the stream: by reference, streamed or inline.
    void WriteBufferData(const void* data, size_t size, bool byReference);

private:
    // The Own rows of the command table: the writer a hand-written method
    // ends in, once it has kept its main-thread state; the Emit rows: the
    // bare writer of a hand-written method that applies the gate itself
    // (generated).
#define GFX_CLIENT_DECLARE_Forward(Name, ...)
// Takes the same parameters as the override under a prefixed name: SetViewport stores its
// rectangle and ends in SendSetViewport, for example. Calling the writer without the override
// would leave the cached copy out of date.
#define GFX_CLIENT_DECLARE_Own(Name, ...) void Send##Name(__VA_ARGS__);
// Has no direct path to the real device, so its caller must have checked that commands are being
// written.
#define GFX_CLIENT_DECLARE_Emit(Name, ...) void Emit##Name(__VA_ARGS__);
#include "Runtime/gfx/threaded/GfxClientDeclarations.inl"
#undef GFX_CLIENT_DECLARE_Forward
#undef GFX_CLIENT_DECLARE_Own
#undef GFX_CLIENT_DECLARE_Emit

    // Called by Startup with a device that is not null. The back-buffer records must exist by
    // then, as their real surfaces are set here.
    void AttachRealDevice(GfxDevice* device);
    // Blocking commands always go to the ring (never into a display list).
    ProducerConsumerStream& BlockingStream();
    void SubmitAndWait(ProducerConsumerStream& stream);
    void WriteName(uint32_t id, const void* object, const char* name);
    void MarkDiscard();
    void SetUsage(RenderSurfaceBase* surface, int usage);
    template <typename Record, typename Desc, typename Map, typename CreateFn>
    Record* InternState(Map& cache, const Desc& desc, uint32_t id, CreateFn create);

    // The raw bytes of a state description, ordered byte by byte in the maps below.
    typedef std::array<uint8_t, 12> StateKey;

    // Owned, and deleted in the destructor after the quit exchange.
    GfxDeviceWorker* m_Worker = nullptr;
    // Comes from the worker's Startup. The destructor takes null to mean that no quit command is
    // needed.
    GfxDevice* m_RealDevice = nullptr;
    bool m_Threaded;
    // The main gate: true sends calls into m_CurrentStream, false sends them to the real device.
    // Ownership clears it in threaded mode and a recording sets it.
    bool m_RecordingCommands;
    // Also the index of the current context, so it has to stay within the two elements of
    // m_Contexts.
    int32_t m_DisplayListDepth = 0;
    // Must equal m_CurrentContext->stream. If just one of the two were changed, commands would go
    // to one context and their flags and patches to the other.
    ProducerConsumerStream* m_CurrentStream;
    // Element 0 belongs to the ring and lives as long as the client. Element 1 is reused by each
    // display list and reset when the recording ends.
    DisplayListRecordingContext m_Contexts[2];
    DisplayListRecordingContext* m_CurrentContext;
    std::map<StateKey, ClientBlendState*> m_BlendStates;
    // Depth descriptions use a shorter key than the rest; InternState takes the length from the
    // map's key type.
    std::map<std::array<uint8_t, 2>, ClientDepthState*> m_DepthStates;
    std::map<StateKey, ClientStencilState*> m_StencilStates;
    std::map<StateKey, ClientRasterState*> m_RasterStates;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    // Kept apart from m_DeviceProjection because the device's conversion changes its matrix in
    // place, and callers expect to read back what they set.
    Matrix4x4f m_ProjectionAsSet;
    Matrix4x4f m_DeviceProjection;
    // View times world, valid only while m_TransformDirty is 0.
    mutable Matrix4x4f m_WorldView;
    // Starts with both bits set, so the first GetWorldViewMatrix computes the product. Mutable,
    // because that const getter clears it.
    mutable uint32_t m_TransformDirty = 3;
    RectInt m_Viewport{0, 0, 0, 0};
    RectInt m_Scissor{0, 0, 0, 0};
    // 1 means on and 0 off. The initial -1 means that neither was asked for yet, and
    // IsScissorEnabled reports it as off.
    int32_t m_ScissorState = -1;
    // These slots do not own their records: slot 0 starts on the back buffer's, which the
    // destructor deletes through m_BackBufferColor. The first m_ActiveColorCount slots are in use.
    RenderSurfaceBase* m_ActiveColor[kMaxSupportedRenderTargets] = {};
    RenderSurfaceBase* m_ActiveDepth = nullptr;
    // Starts at 1 because the constructor already puts the back buffer into slot 0.
    int32_t m_ActiveColorCount = 1;
    int32_t m_MipLevel = -1;
    bool m_RandomWriteTargets = false;
    // Counts the acquires not yet released. The device changes hands just on the steps from 0 to 1
    // and from 1 to 0; an unthreaded client leaves it at 0.
    int32_t m_OwnershipNesting = 0;
    // Number of the fence handed out last. It is unsigned and may wrap, so compare it with a fence
    // through a signed difference and not with a plain less-than.
    uint32_t m_FenceCounter = 0;
    int32_t m_NativeContext = 0;
    uint32_t m_PresentCounter = 0;
    // Set while a present written to the ring has not been waited for. BeginFrame clears it after
    // its wait, and presents inside a display list do not set it.
    bool m_PresentPending = false;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
    // The stream's blocked time at BeginFrameStats, from which EndFrameStats works out how long
    // this frame waited for ring space.
    double m_WriterBlockedAtStatsStart = 0.0;
    ThreadedVertexDeclarationCache m_Declarations;
    // Client handles of compute constant buffers (main thread only).
    std::map<uint32_t, ComputeConstantBufferCell*> m_ConstantBuffers;
    uint32_t m_LastConstantBufferHandle = 0;
};

// Kept in the header so that other sources can write their own payload types. Like the other
// writers it does not submit.
template <typename T> void GfxDeviceClient::WriteValue(const T& value)
{
    m_CurrentStream->WriteValueType(value);
}
