/*
 * Stands in for a real back end by keeping what it is handed and answering queries from plain
 * members that a test can set. Draws arrive on two paths: DrawBuffers on the device, and DrawChunk
 * on the dynamic VBO, which reaches the device through a back pointer. Both paths record a
 * property block that the device holds as one pending slot, so a block set before a draw belongs
 * to the next draw on either path. Call text, draw records and running counters are kept apart, so
 * timing runs can drop the allocating records and still count.
 */
#pragma once
// A graphics device for tests and benchmarks: every call is recorded with its
// arguments, buffers and dynamic-VBO chunks live in CPU memory, and draws are
// counted the way a back end counts them. Not part of the player.
#include "core/math/Matrix4x4.h"
#include "core/math/Rect.h"
#include "Runtime/gfx/DynamicVBO.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/GfxDeviceStates.h"
#include "Runtime/gfx/GfxPropertyBlock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velto::test
{
struct GfxCall
{
    std::string name;
    std::string args;
};

// The contents are an ordinary vector, so a pointer into data holds only until the vector is
// resized or the buffer is deleted.
class RecordingVertexBuffer : public VertexBuffer
{
public:
    std::vector<uint8_t> data;
};

class RecordingIndexBuffer : public IndexBuffer
{
public:
    std::vector<uint8_t> data;
};

// A chunk as it was drawn.
struct DrawnChunk
{
    uint32_t stride;
    int32_t topology;
    uint32_t vertexCount;
    uint32_t indexCount;
    std::vector<uint8_t> vertices; // only while keepContents
    // Indices are 16 bits wide, so one chunk can address vertices 0 to 65535 and no further.
    std::vector<uint16_t> indices;
    VertexChannelBindings bindings;
    GfxPropertyBlockCopy properties; // the block handed for this draw
};

// Declared ahead because the VBO needs only a pointer to the device, while the device's inline
// GetRecordingVBO casts to the VBO and needs its full definition first. Swapping the two classes
// would break that cast.
class RecordingGfxDevice;

class RecordingDynamicVBO : public DynamicVBO
{
public:
    // Increments before returning: from the initial lastHandle of 0 the first call gives 1 and the
    // second 2. Zero is therefore not handed out unless the 32-bit counter wraps or a test resets
    // it.
    uint32_t AllocateChunkHandle() override { return ++lastHandle; }
    bool GetChunk(DynamicVBOChunk& chunk, uint32_t stride, uint32_t maxVertices, uint32_t maxIndices,
                  GfxPrimitiveType topology) override;
    void ReleaseChunk(DynamicVBOChunk& chunk, uint32_t vertices, uint32_t indices) override;
    void DrawChunk(const DynamicVBOChunk& chunk, const VertexChannelBindings& bindings,
                   VertexDeclaration* declaration) override;
    // Only counts. The drawn list, the handle counter and the chunk storage stay as they were, so
    // a test can still inspect draws after a recycle.
    void Recycle() override { ++recycles; }

    // The next GetChunk requests fail.
    bool failRequests = false;
    // Copy the contents of drawn chunks (off for timing).
    bool keepContents = true;
    uint32_t lastHandle = 0;
    int recycles = 0;
    int requests = 0;
    int releases = 0;
    DynamicVBOChunk lastRequest;
    // One entry holds copies of a chunk's arguments, so it can be examined after the chunk's
    // storage has been reused for another request.
    std::vector<DrawnChunk> drawn;
    // Kept beside the drawn list and not derived from its size, so the number of draws can be read
    // without relying on the records.
    size_t drawCount = 0;
    uint64_t drawnVertices = 0;
    // Whose property block a draw takes.
    RecordingGfxDevice* device = nullptr;

private:
    // One pair of stores serves the whole VBO; there is no separate storage for each handle.
    // Growing either vector moves its contents and invalidates pointers into it.
    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
};

// One DrawBuffers call.
struct RecordedDraw
{
    // Not owned. Once the buffer has been deleted this pointer must not be followed.
    IndexBuffer* indexBuffer;
    // Copied into vectors because DrawBuffers receives bare pointers with counts, and the caller's
    // arrays may be gone by the time a test looks at the record.
    std::vector<VertexStreamSource> streams;
    std::vector<DrawBuffersRange> ranges;
    VertexDeclaration* declaration;
    VertexChannelBindings bindings;
    // Taken by value so that later updates to the buffer do not change what this draw shows. Other
    // streams have no such copy and appear only as entries in streams.
    std::vector<uint8_t> vertexBytes; // stream 0's contents when recorded
    GfxPropertyBlockCopy properties;  // the block handed for this draw
};

// Setters and getters meet in the private members below: matrices, viewport, scissor and render
// targets are remembered so that code under test reads back device state without a GPU.
class RecordingGfxDevice : public GfxThreadableDevice
{
public:
    // Both arguments have defaults, so a test may construct the device with none and get an OpenGL
    // ES 3.x renderer at API level 2. Being explicit, it keeps a bare int from turning into a
    // device.
    explicit RecordingGfxDevice(int renderer = kGfxRendererOpenGLES3x, int apiLevel = 2);
    ~RecordingGfxDevice() override;

    // What was called, in order.
    std::vector<GfxCall> calls;
    // Off: nothing is recorded (timing without allocations).
    bool recordCalls = true;
    std::vector<RecordedDraw> draws;
    // A separate counter, not the size of draws, so counting does not depend on the records being
    // kept.
    size_t drawCount = 0;

    size_t Count(const std::string& name) const;
    std::vector<std::string> Names() const;
    // The names from the first call named `from` on.
    std::vector<std::string> NamesFrom(const std::string& from) const;
    // The value bytes each stage received with the last SetShadersThreadable
    // (kept while calls are recorded).
    std::vector<uint8_t> lastShaderValues[kShaderTypeCount];
    // Arguments of the last call of that name ("" when none).
    std::string LastArgs(const std::string& name) const;
    // Resets the call list, the draw records and the draw counter only. The last shader values,
    // the pending property block, the scripted answers and the dynamic VBO's own counters and
    // drawn list carry over, so a test that measures those must reset them itself.
    void ClearCalls()
    {
        calls.clear();
        draws.clear();
        drawCount = 0;
    }

    // The block handed for the next draw; the draw takes it.
    GfxPropertyBlockCopy TakePropertyBlock();
    // Looks at the pending block without consuming it. The result refers to the device's own slot,
    // so copy it if it has to outlast the next change to that slot.
    const GfxPropertyBlockCopy& PendingPropertyBlock() const { return m_PendingProperties; }

    // The cast is not checked at run time. It holds only while the device's dynamic VBO really is
    // a RecordingDynamicVBO, so CreateDynamicVBO must go on making that type.
    RecordingDynamicVBO* GetRecordingVBO() { return static_cast<RecordingDynamicVBO*>(&GetDynamicVBO()); }
    // Writes the renderer field inherited from the base class, which lets one device object pose
    // as several renderers in turn.
    void SetRenderer(int renderer) { m_Renderer = renderer; }
    void SetTargetSize(int width, int height);

    // Scripted answers.
    bool validState = true;
    bool handleInvalidResult = true;
    bool defersStatsReset = true;
    bool failBufferWrites = false;
    bool srgbWrite = false;
    bool frontFaceFlipped = false;
    // Has no initializer here, unlike the answers above, because its value comes from the
    // constructor. GetApiLevel reads it on each call, so a test may change it midway.
    int apiLevel;

    // GfxDevice.
    void InvalidateState() override;
    int GetApiLevel() const override { return apiLevel; }
    void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool enable) override;
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override { return srgbWrite; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int cullMode) override;
    void SetWireframe(bool wire) override;
    // A constant answer: it stays false whatever SetWireframe was given.
    bool GetWireframe() const override { return false; }
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void GetWorldViewMatrix(Matrix4x4f& matrix) const override;
    const Matrix4x4f& GetWorldMatrix() const override { return m_World; }
    const Matrix4x4f& GetViewMatrix() const override { return m_View; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Projection; }
    // Returns the same matrix as GetProjectionMatrix, so no conversion for a device's clip space
    // shows up in what callers read back.
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return m_Projection; }
    void SetInvertWinding(bool invert) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    RectInt GetScissorRect() const override { return m_Scissor; }
    void SetTextures(ShaderType stage, int count, const GfxTextureBinding* bindings) override;
    void SetTextureParams(TextureID texture, const GfxTextureSettings& settings) override;
    void SetGpuProgramParameters(const GfxPropertyBlock& block) override;
    void SetMaterialProperties(const ShaderPropertySheet& properties) override;
    void SetPropertyBlock(const GfxPropertyBlock& block) override;
    bool IsShaderActive(ShaderType stage) const override;
    void DestroyGpuProgramParameters(GpuProgramParameters* parameters) override;
    void RegisterConstantBuffer(int nameIndex, int sizeInBytes) override;
    // The three arrays run in parallel, indexed by shader stage like lastShaderValues. As
    // parameters they decay to pointers, so the compiler does not check that a caller passes
    // kShaderTypeCount entries.
    void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                              const GpuProgramParamSet* const paramSets[kShaderTypeCount],
                              const uint8_t* const values[kShaderTypeCount]) override;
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
    void FlushBufferJobs() override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                int dimension, int format, uint32_t flags) override;
    RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                                int depthFormat, uint32_t flags) override;
    // Takes the pointer by reference and so can change the caller's variable, as DiscardContents
    // can. DeallocRenderSurface takes it by value and cannot.
    void DestroyRenderSurface(RenderSurfaceBase*& surface) override;
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void DiscardContents(RenderSurfaceBase*& surface) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override { return m_Targets.depth; }
    int GetActiveRenderTargetCount() const override { return m_Targets.colorCount; }
    RenderSurfaceBase* AllocRenderSurface(bool colorSurface) override;
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    void RenderSurfaceHint(RenderSurfaceBase* surface, int mode, int hint) override;
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t size, int width, int height,
                         int format, int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t size, int mipLevel, int x, int y,
                                int width, int height, int format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t size, int faceDataSize, int width, int format,
                           int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int width, int height, int depth,
                         int format, int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    void RegisterNativeTexture(TextureID texture, NativeTexturePtr native, int dimension) override;
    bool DefersStatsReset() const override { return defersStatsReset; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    void RequestPresentFrame(const void* data) override;
    void RecycleDynamicVBO() override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void FinishRendering() override;
    bool ReadbackImage(int x, int y, int width, int height, uint8_t* rgba) override;
    bool ReadbackIntoTexture(TextureID texture, int x, int y, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* color, int x, int y, int width, int height) override;
    void BeforeDrawCall() override;
    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void RecreateDeviceResources() override;
    void SetStereoTarget(int eye) override;
    void BeforePluginEvent() override;
    void AfterPluginEvent() override;
    DynamicVBO* CreateDynamicVBO() override;

private:
    // The attribute makes the compiler check arguments against the format string. The implicit
    // this counts as parameter 1, so name is 2, format is 3 and the variable arguments start at 4;
    // adding a parameter in front means raising both numbers.
    void Record(const char* name, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Chosen when a call passes the name alone, so functions without arguments need no empty
    // format string.
    void Record(const char* name);

    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
    // The single slot shared by both draw paths. TakePropertyBlock empties it for the draw that
    // takes it, while PendingPropertyBlock only shows it.
    GfxPropertyBlockCopy m_PendingProperties;
    RectInt m_Viewport{0, 0, 0, 0};
    RectInt m_Scissor{0, 0, 0, 0};
    bool m_ScissorEnabled = false;
    // Source of the answers for the active depth surface and the colour target count, so these
    // follow whatever setup is stored here.
    RenderTargetSetup m_Targets;
    // The back surfaces are members, not heap objects: they live exactly as long as the device,
    // and pointers to them must never be deleted.
    RenderSurfaceBase m_BackColor;
    RenderSurfaceBase m_BackDepth;
    // The device owns its state objects, while callers work with raw pointers. Through unique_ptr,
    // growing a vector moves the owners and leaves the objects where they are, so a pointer to the
    // first state still holds after a hundred more are added. All of them end with the device.
    std::vector<std::unique_ptr<DeviceBlendState>> m_BlendStates;
    std::vector<std::unique_ptr<DeviceDepthState>> m_DepthStates;
    std::vector<std::unique_ptr<DeviceStencilState>> m_StencilStates;
    std::vector<std::unique_ptr<DeviceRasterState>> m_RasterStates;
};
} // namespace velto::test
