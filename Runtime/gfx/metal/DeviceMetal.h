/*
 * Declares the Metal device together with the records it shares with the shell, the texture code
 * and the final blit. A frame gets its command buffer in StartDisplayFrame or BeginFrame and ends
 * when FinishDisplayFrame gives that buffer to the caller for the commit. In between,
 * SetRenderTargets merely selects surfaces; a first Clear or EnsureRenderPass opens the encoder,
 * and once EndRenderPass has closed it, targets have to be set again before anything is drawn.
 * Pipelines and state records are cached under the raw bytes of their descriptions. The frame
 * counters are atomic because completion is reported from another thread.
 */
#pragma once
// The Metal back end: GfxDeviceMetal records each frame into one command
// buffer of the shell's queue and each render pass into one render encoder.
// It bakes the piecewise render state into cached pipeline and
// depth-stencil states at each draw, writes all shader constants of a frame
// into a ring of four shared buffers, and keeps its textures under the
// engine's texture IDs. The platform layer hands it the Metal device, the
// queue and the display's surfaces through MetalShellGlue.
#include "Platform/metal/Metal.h"
#include "core/base/Service.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Rect.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/GfxDeviceStates.h"
#include "Runtime/gfx/GfxPropertyBlock.h"
#include "Runtime/gfx/GpuProgram.h"
#include "Runtime/gfx/VertexDeclarationCache.h"
#include "Runtime/gfx/metal/Metal.h"

#include <array>
#include <atomic>
#include <map>
#include <string>
#include <vector>

struct RenderSurfaceMetal;

// What the device needs of the shell (Service<const MetalShellGlue>); a test
// provides its own.
struct MetalShellGlue
{
    // The entries start out null, and the device code tests an entry before it calls it, so a
    // shell or a test can fill in just what it has.
    void (*initRendering)() = nullptr;
    void (*screenSize)(unsigned* width, unsigned* height) = nullptr;
    // Device creation cannot do without this one: if it is missing or returns null,
    // CreateGfxDeviceMetal returns null.
    mtl::Device* (*device)() = nullptr;
    // May be missing or return null; NewCommandBuffer then uses the queue it already has or makes
    // one from the device.
    mtl::CommandQueue* (*commandQueue)() = nullptr;
    // Acquires the frame's drawable and wraps it in the shell's surfaces.
    void (*startFrameRendering)() = nullptr;
    // Read by BeginFrame after startFrameRendering. The description is copied into the device's
    // own back surface, and a null result leaves the previous description in place.
    RenderSurfaceMetal* (*mainColorSurface)() = nullptr;
    RenderSurfaceMetal* (*mainDepthSurface)() = nullptr;
    // One presented frame (the frame statistics go to the shell).
    void (*notifyPresent)() = nullptr;
    int (*physicalMemoryMB)() = nullptr;
    // iOS 8.1 or later: stencil faces as given.
    bool (*systemVersion8_1)() = nullptr;
};

// Bits that combine in the surface's flags. EndRenderPass rebuilds the mip levels of colour target
// 0 when 0x02 and 0x80 are both set, as in 0x82; one of them alone is not enough.
enum RenderSurfaceFlagsMetal : uint32_t
{
    kMetalSurfaceHasMipMap = 0x02,
    kMetalSurfaceSRGB = 0x04,
    kMetalSurfaceNoStorage = 0x40,
    kMetalSurfaceGenerateMips = 0x80,
};

// The device's own byte codes, which BeginRenderPass translates into mtl actions. Load and store
// are numbered apart, so a value has to be read with its field: 1 in a store field lets the
// contents go, while 1 in a load field still loads. Whatever is not the DontCare code of its field
// loads or stores.
enum : uint8_t
{
    kMetalLoadActionLoad = 0,
    kMetalLoadActionDontCare = 2,
    kMetalStoreActionDontCare = 1,
};

struct RenderSurfaceMetal : RenderSurfaceBase
{
    // Pending action for the next pass. A DontCare set here holds for one pass, because
    // BeginRenderPass puts the field back to load when it attaches the surface.
    uint8_t loadAction = 0;
    // Unlike loadAction, this is not put back when a pass opens: a DontCare stays in force until
    // the field is written again.
    uint8_t storeAction = 0;
    mtl::Ref<mtl::Texture> texture;
    // The single-sample resolve texture of a multisampled colour surface, or
    // the stencil texture of a depth surface.
    mtl::Ref<mtl::Texture> secondTexture;
};

// The active render-target setup with the load and store actions its pass
// opens with.
struct RenderTargetSetupMetal
{
    RenderTargetSetup setup;
    // The default 0 means load, or store in the fields for storing, and overrides the surface's
    // pending action. The value 0xFF makes SetRenderTargetsImmediate take the surface's action
    // instead.
    uint8_t colorLoad[kMaxSupportedRenderTargets] = {};
    uint8_t colorStore[kMaxSupportedRenderTargets] = {};
    uint8_t depthLoad = 0;
    uint8_t depthStore = 0;
};

struct TextureEntryMetal
{
    // A plain pointer to the compiler: copying an entry adds no reference, so the copy must not
    // release the texture.
    mtl::Texture* texture; // strong
    uint8_t filter;
    uint8_t wrap;
    uint8_t anisotropy;
    uint8_t flags; // bit 0: has mipmaps
};
// An 8-byte pointer and four single bytes are padded to 16. The block layout below relies on this:
// 255 entries take 4080 of the 4096 bytes and leave 16 for the block's own fields.
static_assert(sizeof(TextureEntryMetal) == 16);

// Entries of 16 bytes in blocks of 4096 bytes (255 entries, then the next
// block, the first free index and the free count).
class TextureEntryPool
{
public:
    TextureEntryPool() = default;
    ~TextureEntryPool();
    // The blocks are held through raw pointers, so a copied pool would share them with the
    // original.
    TextureEntryPool(const TextureEntryPool&) = delete;
    TextureEntryPool& operator=(const TextureEntryPool&) = delete;
    TextureEntryMetal* Allocate();
    void Free(TextureEntryMetal* entry);
    size_t BlockCount() const;
    struct Block;

private:
    Block* m_First = nullptr;
    Block* m_Recent = nullptr;
};
TextureEntryPool& GetTextureEntryPoolMetal();

class GpuProgramMetal : public GpuProgram
{
public:
    GpuProgramMetal(const char* source);
    ~GpuProgramMetal() override = default;
    void ApplyGpuProgram(const GpuProgramParamSet& params, const uint8_t* values) override;
    int GetStage() const { return m_Stage; }
    // Lends the pointer while the program keeps the reference; null as long as no function is set.
    mtl::Function* GetFunction() const { return m_Function.get(); }
    void SetFunction(mtl::Ref<mtl::Function> function) { m_Function = std::move(function); }
    const std::string& GetLabel() const { return m_Label; }
    // Null is turned into an empty label, because a std::string cannot be assigned from a null
    // pointer.
    void SetLabel(const char* label) { m_Label = label != nullptr ? label : ""; }
    void MarkNotSupported() { m_NotSupported = true; }
    int GetBaseField() const { return static_cast<int>(m_Value); }

private:
    std::string m_Label;
    mtl::Ref<mtl::Function> m_Function;
    int m_Stage = 2;
};

// Compiles Metal source; prints the error's description and reason and the
// whole source when there is an error object.
mtl::Ref<mtl::Library> CompileMetalLibrary(const char* source);
bool GetShaderFunctionMetal(GpuProgramMetal& program, mtl::Library* library, const char* name);
GpuProgram* CreateGpuProgramMetal(const char* source, GpuProgramCreationInfo& info);

// m_EncoderState steers the passes: 0 is a setup without a pass, 1 an open pass, 2 an ended pass
// with no new setup. SetRenderTargetsImmediate leads to 0, BeginRenderPass to 1 and EndRenderPass,
// from an open pass, to 2. Viewport and scissor rectangles arrive bottom-up and are flipped when
// colour target 0 is the back buffer.
class GfxDeviceMetal : public GfxThreadableDevice
{
public:
    explicit GfxDeviceMetal(mtl::Device* device);
    ~GfxDeviceMetal() override;

    // ---- device, frame, passes (DeviceMetal.cpp) ----
    void InvalidateState() override;
    void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    void SetViewport(const RectInt& rect) override;
    // The rectangle as the engine passed it. On the back buffer the encoder gets the flipped one,
    // which GetAppliedViewport returns.
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return false; }
    RectInt GetScissorRect() const override { return m_Scissor; }
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override { return m_Active.setup.depth; }
    // EndRenderPass does not clear the count, so it can still be 1 while colour surface 0 is
    // already null.
    int GetActiveRenderTargetCount() const override { return m_Active.setup.colorCount; }
    bool IsValidState() override { return true; }
    bool DefersStatsReset() const override { return false; }
    void BeginFrame() override;
    // Leaves the command buffer and an open pass alone; PresentFrame and FinishDisplayFrame end
    // the pass.
    void EndFrame() override { SetInsideFrame(false); }
    void PresentFrame() override;
    void FinishRendering() override {}
    void RecreateDeviceResources() override {}
    void* GetNativeDevicePointer() override { return m_Device.get(); }
    void SetBackBufferColorSurface(RenderSurfaceBase* surface) override;
    void SetBackBufferDepthSurface(RenderSurfaceBase* surface) override;
    int GetDefaultRenderTextureFormat() const override { return 0; }

    void StartDisplayFrame(RenderSurfaceMetal* color, RenderSurfaceMetal* depth);
    mtl::Ref<mtl::CommandBuffer> FinishDisplayFrame();
    mtl::CommandBuffer* GetCurrentCommandBuffer() const { return m_CommandBuffer.get(); }
    // Belongs to the current pass, so the pointer must not be kept across EndRenderPass or a
    // change of targets.
    mtl::RenderCommandEncoder* GetCurrentEncoder() const { return m_Encoder.get(); }
    void SetRenderTargetsImmediate(const RenderTargetSetupMetal& setup);
    void EndRenderPass();
    // Stencil comes before depth here, the other way round than in Clear. Swapped arguments would
    // still compile, since int and float convert silently.
    void BeginRenderPass(uint32_t clearFlags, const float color[4], int stencil, float depth);
    void EnsureRenderPass();
    int GetEncoderState() const { return m_EncoderState; }
    uint32_t GetFrameCounter() const { return m_FrameCounter.load(std::memory_order_acquire); }
    // Compared with GetFrameCounter it tells what the GPU may still be using: with the counter at
    // 7 and 5 completed, frames 6 and 7 have not been reported as finished.
    uint32_t GetLastCompletedFrame() const { return m_LastCompletedFrame.load(std::memory_order_acquire); }
    // Counts the command buffers made: the one being recorded has the count.
    uint64_t GetCommandSerial() const { return m_CommandSerial; }
    const RenderTargetSetupMetal& GetActiveSetup() const { return m_Active; }
    RenderSurfaceMetal* GetBackBufferColorMetal() { return &m_BackColor; }
    RenderSurfaceMetal* GetBackBufferDepthMetal() { return &m_BackDepth; }
    const RectInt& GetAppliedViewport() const { return m_AppliedViewport; }

    // ---- render state and transforms (StatesMetal.cpp) ----
    void SetInvertProjectionMatrix(bool enable) override;
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    // Storing the pointer is enough: the blend state is a field of PipelineKey, so another state
    // gives another key and no dirty flag is needed.
    void SetBlendState(const DeviceBlendState* state) override { m_Blend = state; }
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool) override {}
    bool GetSRGBWrite() override { return false; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int cullMode) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() const override { return m_Wireframe; }
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void GetWorldViewMatrix(Matrix4x4f& matrix) const override;
    const Matrix4x4f& GetWorldMatrix() const override { return m_World; }
    const Matrix4x4f& GetViewMatrix() const override { return m_View; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_ProjectionAsPassed; }
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return m_DeviceProjection; }
    void SetInvertWinding(bool invert) override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;

    // The pipeline-state key of a draw, byte-compared.
    struct PipelineKey
    {
        // Programs, declaration and blend state count by address, not by content. Two equal blend
        // records at different addresses would give two pipelines, which is why records are kept
        // in maps keyed by their description.
        const GpuProgramMetal* vertexProgram;
        const GpuProgramMetal* fragmentProgram;
        const VertexDeclaration* declaration;
        const DeviceBlendState* blend;
        VertexChannelBindings bindings;
        uint8_t strides[4];
        // A Metal pipeline is built for fixed attachment formats and a fixed sample count, so the
        // same shaders can need another pipeline when the target changes.
        uint64_t colorFormats[kMaxSupportedRenderTargets];
        uint64_t depthFormat;
        uint64_t stencilFormat;
        uint32_t sampleCount;
        uint8_t depthWrite;
        uint8_t hasStencil;
        // The three single bytes are followed by padding, and the byte comparison covers it. A key
        // has to be zeroed as a whole before its fields are set; stray bytes would make equal
        // draws look different and build a pipeline again.
        uint8_t needsDefaultInput;
    };
    struct DepthStencilKey
    {
        const DeviceDepthState* depth;
        const DeviceStencilState* stencil;
        // With 8-byte pointers the fields use 17 of the 24 bytes. The other 7 are part of the map
        // key too, so they have to be zeroed like those of PipelineKey.
        uint8_t invertProjection;
    };
    void BuildPipelineKey(PipelineKey& key, const VertexStreamSource* streams, int streamCount,
                          const VertexDeclaration* declaration, const VertexChannelBindings& bindings) const;
    // The caller gets a plain pointer; the reference stays in m_Pipelines.
    mtl::RenderPipelineState* GetPipelineState(const PipelineKey& key);
    mtl::DepthStencilState* GetDepthStencilState(const DepthStencilKey& key);
    void ApplyDepthStencilAndRaster();
    size_t GetPipelineCount() const { return m_Pipelines.size(); }
    size_t GetDepthStencilCount() const { return m_DepthStencils.size(); }

    // ---- buffers, constants, draws (BuffersMetal.cpp) ----
    void SetGpuProgramParameters(const GfxPropertyBlock& block) override;
    void SetPropertyBlock(const GfxPropertyBlock& block) override;
    void SetMaterialProperties(const ShaderPropertySheet&) override {}
    void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                              const GpuProgramParamSet* const paramSets[kShaderTypeCount],
                              const uint8_t* const values[kShaderTypeCount]) override;
    bool IsShaderActive(ShaderType stage) const override;
    void DestroyGpuProgramParameters(GpuProgramParameters* parameters) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    IndexBuffer* CreateIndexBuffer() override;
    void UpdateIndexBuffer(IndexBuffer* buffer, int usage, int mode, size_t size, const void* data,
                           uint32_t flags) override;
    void* BeginIndexBufferWrite(IndexBuffer* buffer, size_t offset, size_t size) override;
    void EndIndexBufferWrite(IndexBuffer*, size_t) override {}
    void DeleteIndexBuffer(IndexBuffer* buffer) override;
    VertexBuffer* CreateVertexBuffer() override;
    void UpdateVertexBuffer(VertexBuffer* buffer, int usage, int mode, size_t size, const void* data,
                            uint32_t flags) override;
    void* BeginVertexBufferWrite(VertexBuffer* buffer, size_t offset, size_t size) override;
    void EndVertexBufferWrite(VertexBuffer*, size_t) override {}
    void DeleteVertexBuffer(VertexBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const VertexChannelBindings& bindings) override;
    void BeforeDrawCall() override;
    DynamicVBO* CreateDynamicVBO() override;
    void SetIndexBufferName(IndexBuffer* buffer, const char* name) override;
    void SetVertexBufferName(VertexBuffer* buffer, const char* name) override;

    struct ConstantRing
    {
        // A stage's constants start at contents + blockBase + its stage offset: with blockBase
        // 0x400 and a stage offset of 0x100, that is byte 0x500 of the mapped buffer.
        uint32_t blockBase = 0;
        uint32_t stageOffsets[kShaderTypeCount] = {};
        uint32_t blockSize = 0;
        // Several buffers let the CPU fill one while the GPU still reads those of earlier frames.
        mtl::Ref<mtl::Buffer> buffers[4];
        uint8_t* contents = nullptr;
        int active = 3;
        uint32_t bufferFrames[4] = {};
    };
    // This is 512 KiB, so four buffers of this size take 2 MiB.
    static constexpr uint32_t kConstantBufferSize = 0x80000;
    const ConstantRing& GetConstantRing() const { return m_Ring; }
    // The constants of a stage's current block.
    uint8_t* StageConstants(int stage) { return m_Ring.contents + m_Ring.blockBase + m_Ring.stageOffsets[stage]; }
    void WriteVectorConstant(int stage, int offset, int type, int columns, const float value[4]);
    void WriteMatrixConstant(int stage, int offset, int type, const float value[16]);

    // ---- textures, surfaces, read-back (TexturesMetal.cpp) ----
    void SetTextures(ShaderType stage, int count, const GfxTextureBinding* bindings) override;
    void SetTextureParams(TextureID texture, const GfxTextureSettings& settings) override;
    RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                int dimension, int format, uint32_t flags) override;
    RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                                int depthFormat, uint32_t flags) override;
    void DestroyRenderSurface(RenderSurfaceBase*& surface) override;
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceBase*, RenderSurfaceBase*) override {}
    void DiscardContents(RenderSurfaceBase*& surface) override;
    RenderSurfaceBase* AllocRenderSurface(bool colorSurface) override;
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    void RenderSurfaceHint(RenderSurfaceBase*, int, int) override {}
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
    bool ReadbackImage(int x, int y, int width, int height, uint8_t* rgba) override;
    bool ReadbackIntoTexture(TextureID texture, int x, int y, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* color, int x, int y, int width, int height) override;
    void* GetNativeTexturePointer(TextureID texture) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;

    // Reads a rectangle (bottom-up coordinates) of a surface: an image of
    // rows from the top, in the read-back format of its pixel format.
    struct ReadPixels
    {
        int width = 0, height = 0, rowBytes = 0, format = 0;
        std::vector<uint8_t> bytes;
    };
    bool ReadPixelsMetal(RenderSurfaceMetal* surface, int x, int y, int width, int height, ReadPixels& out);
    void RegisterTextureMetal(TextureID texture, mtl::Texture* native);
    // The result can be null; DrawFinalBlitMetal tests for that and then leaves out the draw.
    TextureEntryMetal* FindTextureEntry(TextureID texture) const;
    bool BindTextureMetal(int stage, int textureIndex, int samplerIndex, TextureID texture);
    mtl::SamplerState* GetSamplerState(const TextureEntryMetal& entry);
    void UploadTextureMetal(TextureID texture, int dimension, int format, const uint8_t* data, size_t size,
                            size_t faceStride, int width, int height, int depth, int mipCount, int colorSpace);
    RenderSurfaceMetal* InitRenderSurface(RenderSurfaceMetal* surface, bool color, int dimension, TextureID texture,
                                          int width, int height, int samples, bool backBuffer, uint32_t flags);
    void NewCommandBuffer();
    size_t GetSamplerCount() const { return m_Samplers.size(); }
    // Not range-checked: stage must be below kShaderTypeCount and unit below 32.
    TextureID GetBoundTexture(int stage, int unit) const { return m_BoundTextures[stage][unit]; }

    mtl::Device* GetMetalDevice() const { return m_Device.get(); }
    mtl::Buffer* GetDefaultVertexBufferMetal() const { return m_DefaultVertex.get(); }

private:
    friend class GpuProgramMetal;
    void NextConstantBuffer();
    void OpenConstantBlock();
    void AdvanceConstantBlock();
    void ApplyParameterValues(int stage, const GfxPropertyBlock& block);
    void WriteProgramConstants(int stage, const GpuProgramParamSet& params, const uint8_t* values);
    void WriteBuiltinMatrices(int stage);
    void RestorePassValues();
    void ResetTextureBindings();

    // Declared ahead of the objects made from it. Members are destroyed in reverse order, so this
    // reference is released after theirs.
    mtl::Ref<mtl::Device> m_Device;
    mtl::Ref<mtl::CommandQueue> m_Queue;
    mtl::Ref<mtl::CommandBuffer> m_CommandBuffer;
    uint64_t m_CommandSerial = 0;
    mtl::Ref<mtl::RenderCommandEncoder> m_Encoder;
    int m_EncoderState = 0;
    std::atomic<uint32_t> m_FrameCounter{0};
    std::atomic<uint32_t> m_LastCompletedFrame{0};
    // Wider than the frame counter, so that -1 cannot equal a frame number, not even 0xFFFFFFFF.
    int64_t m_LastFetchedFrame = -1;
    RenderTargetSetupMetal m_Active;
    RectInt m_Viewport = {0, 0, 0, 0}, m_Scissor = {0, 0, 0, 0};
    RectInt m_AppliedViewport = {0, 0, 0, 0}, m_AppliedScissor = {0, 0, 0, 0};
    // Held by value, so their addresses stay the same for the life of the device. Setups and other
    // threads can point at them while the description of the drawable changes from frame to frame.
    RenderSurfaceMetal m_BackColor, m_BackDepth;

    // Render state.
    Matrix4x4f m_World, m_View, m_ViewProjection, m_WorldView, m_ProjectionAsPassed, m_DeviceProjection;
    uint32_t m_TransformDirty = 0;
    const DeviceBlendState* m_Blend = nullptr;
    const DeviceRasterState* m_Raster = nullptr;
    const DeviceDepthState* m_Depth = nullptr;
    const DeviceStencilState* m_Stencil = nullptr;
    int m_StencilRef = -1;
    bool m_Wireframe = false;
    bool m_TransformWindingFlip = false;
    bool m_RasterDirty = true;
    bool m_DepthStencilDirty = true;
    // Remembers the last pipeline without owning it; the reference is in m_Pipelines.
    // InvalidateState sets it to null, because a new encoder starts with no pipeline.
    mtl::RenderPipelineState* m_BoundPipeline = nullptr;
    // Owns one record for each distinct description, and the key is the description's bytes,
    // padding included. The destructor deletes the records, so pointers to them are valid no
    // longer than the device. A copied map would delete them a second time.
    template <typename Desc, typename Record> struct StateMap
    {
        using RecordType = Record;
        std::map<std::array<uint8_t, sizeof(Desc)>, Record*> records;
        ~StateMap()
        {
            for (auto& entry : records)
                delete entry.second;
        }
    };
    StateMap<GfxBlendState, DeviceBlendState> m_BlendStates;
    StateMap<GfxDepthState, DeviceDepthState> m_DepthStates;
    StateMap<GfxStencilState, DeviceStencilState> m_StencilStates;
    StateMap<GfxRasterState, DeviceRasterState> m_RasterStates;
    std::map<std::array<uint8_t, sizeof(PipelineKey)>, mtl::Ref<mtl::RenderPipelineState>> m_Pipelines;
    std::map<std::array<uint8_t, sizeof(DepthStencilKey)>, mtl::Ref<mtl::DepthStencilState>> m_DepthStencils;

    // Programs, constants and vertex input.
    ConstantRing m_Ring;
    GpuProgramMetal* m_Programs[kShaderTypeCount] = {};
    const GpuProgramParamSet* m_ParamSets[kShaderTypeCount] = {};
    std::vector<uint8_t> m_PassValues[kShaderTypeCount];
    GfxPropertyBlockCopy m_PendingProperties;
    bool m_RestorePassValues = false;
    // InvalidateState resets exactly five slots, so its loop has to change together with this
    // size.
    mtl::Buffer* m_BoundVertexBuffers[5] = {};
    uint64_t m_BoundVertexOffsets[5] = {};
    mtl::Ref<mtl::Buffer> m_DefaultVertex;
    VertexChannelsLayout::Channel m_DefaultChannel = {4, 0, 0, 4};
    VertexDeclarationCache m_VertexDeclarations;

    // Textures and samplers.
    TextureID m_BoundTextures[kShaderTypeCount][32] = {};
    // Starts out true and is set again by InvalidateState, since a new encoder has no textures
    // bound.
    bool m_RebindTextures = true;
    std::map<uint32_t, mtl::Ref<mtl::SamplerState>> m_Samplers;
    std::map<TextureID, TextureEntryMetal> m_PendingSettings;
};

GfxDeviceMetal* GetCurrentDeviceMetal();
const MetalShellGlue& ShellGlueMetal();

// The factory device creation calls for renderer 16: null without a Metal
// device from the shell.
GfxDevice* CreateGfxDeviceMetal(int renderer, int request);
// Entry points of the platform layer, called on the main thread.
void StartDisplayFrameMetal(RenderSurfaceMetal* color, RenderSurfaceMetal* depth);
mtl::Ref<mtl::CommandBuffer> FinishDisplayFrameMetal();
mtl::CommandBuffer* GetCurrentCommandBufferMetal();
void SetBackBufferSurfacesMetal(RenderSurfaceMetal* color, RenderSurfaceMetal* depth);
void SetRenderTargetsImmediateMetal(const RenderTargetSetupMetal& setup);
RenderSurfaceMetal* InitRenderSurfaceMetal(RenderSurfaceMetal* surface, bool color, int dimension, TextureID texture,
                                           int width, int height, int samples, bool backBuffer, uint32_t flags);
RenderSurfaceMetal* CreateDummySurfaceMetal(bool color, int width, int height, bool backBuffer);
TextureID RegisterSurfaceTextureMetal(RenderSurfaceMetal* surface, mtl::Texture* texture);

// The final blit of the shell's own colour texture into its drawable.
struct FinalBlitMetal
{
    // Also marks the set-up as done: while it is null, PrepareFinalBlitMetal makes the buffers,
    // the vertex descriptor and the sampler again.
    mtl::Ref<mtl::Library> library;
    mtl::Ref<mtl::Function> vertexFunction, fragmentFunction;
    mtl::Ref<mtl::Buffer> vertices, indices;
    std::shared_ptr<mtl::VertexDescriptor> vertexDescriptor;
    mtl::Ref<mtl::RenderPipelineState> pipeline;
    mtl::Ref<mtl::SamplerState> sampler;
    // Not owned. The surface has to stay alive from PrepareFinalBlitMetal until DrawFinalBlitMetal
    // has run.
    RenderSurfaceMetal* target = nullptr;
    mtl::PixelFormat targetFormat = mtl::PixelFormatInvalid;
    // Counts attempts, including those that report an error.
    int pipelineBuilds = 0;
};
bool PrepareFinalBlitMetal(FinalBlitMetal& blit, GfxDeviceMetal& device, RenderSurfaceMetal* target);
// Records into the device's current command buffer and returns without drawing when there is none,
// or when the prepared target has no texture.
void DrawFinalBlitMetal(FinalBlitMetal& blit, GfxDeviceMetal& device, TextureID source);

// Formats (TexturesMetal.cpp).
mtl::PixelFormat GetMetalPixelFormat(int textureFormat, bool sRGB, int* uploadFormat);
mtl::PixelFormat GetMetalRenderTextureFormat(int renderTextureFormat, bool sRGB);
int GetReadbackFormatMetal(mtl::PixelFormat format);
// The levels an upload of mipCount levels makes: those below the format's
// smallest block are left out.
int MetalUploadLevelCount(int uploadFormat, int dimension, int mipCount);

