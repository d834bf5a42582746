#pragma once
// The platform stand-in for the Metal API: a device, command queues, command
// buffers with completion handlers, render and blit encoders, buffers,
// textures, samplers, pipeline and depth-stencil states, libraries and the
// layer that hands out drawables. Encoders record; a committed command
// buffer runs its commands in order on an OpenGL ES 3.2 context of the
// stand-in's own (Mesa through EGL) and then calls its completion handlers.
//
// Libraries compile GLSL ES 3.00 text. A source holds one or more functions,
// each a whole shader of one stage introduced by a line
// "#pragma vertex NAME" or "#pragma fragment NAME" (a source without such a
// line is one function "xlatMtlMain" whose stage is read from the text: a
// shader that writes gl_Position is a vertex function). Resources are bound
// by name: uniform blocks "VertexBuffer<i>" / "FragmentBuffer<i>" read the
// buffer bound at index i of their stage, samplers "VertexTexture<i>" /
// "FragmentTexture<i>" the texture and sampler state of index i, and vertex
// inputs with "layout(location = a)" the vertex descriptor's attribute a.
//
// Coordinates are Metal's: clip-space depth 0..1, texture and framebuffer
// rows from the top, viewport origin at the top left.
//
// Single-threaded: a device and everything made from it are used by one
// thread at a time.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mtl
{
// ---- reference counting ---------------------------------------------------------------------
class Object
{
public:
    Object() = default;
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int RetainCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    const std::string& Label() const { return m_Label; }
    void SetLabel(const std::string& label) { m_Label = label; }

private:
    std::atomic<int> m_RefCount{1};
    std::string m_Label;
};

// A strong reference. Adopt takes over a +1 reference (what New* answers).
template <typename T> class Ref
{
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : m_Object(object)
    {
        if (m_Object)
            m_Object->Retain();
    }
    static Ref Adopt(T* object)
    {
        Ref r;
        r.m_Object = object;
        return r;
    }
    Ref(const Ref& other) : Ref(other.m_Object) {}
    Ref(Ref&& other) noexcept : m_Object(std::exchange(other.m_Object, nullptr)) {}
    Ref& operator=(Ref other) noexcept
    {
        std::swap(m_Object, other.m_Object);
        return *this;
    }
    ~Ref()
    {
        if (m_Object)
            m_Object->Release();
    }
    T* get() const { return m_Object; }
    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }
    explicit operator bool() const { return m_Object != nullptr; }
    bool operator==(const Ref& other) const { return m_Object == other.m_Object; }
    bool operator==(const T* other) const { return m_Object == other; }

private:
    T* m_Object = nullptr;
};

// ---- enumerations (Metal's values) ----------------------------------------------------------
enum PixelFormat : uint64_t
{
    PixelFormatInvalid = 0,
    PixelFormatA8Unorm = 1,
    PixelFormatR8Unorm = 10,
    PixelFormatR8Unorm_sRGB = 11,
    PixelFormatR16Unorm = 20,
    PixelFormatR16Float = 25,
    PixelFormatB5G6R5Unorm = 40,
    PixelFormatA1BGR5Unorm = 41,
    PixelFormatABGR4Unorm = 42,
    PixelFormatR32Uint = 53,
    PixelFormatR32Float = 55,
    PixelFormatRG16Float = 65,
    PixelFormatRGBA8Unorm = 70,
    PixelFormatRGBA8Unorm_sRGB = 71,
    PixelFormatBGRA8Unorm = 80,
    PixelFormatBGRA8Unorm_sRGB = 81,
    PixelFormatRGB10A2Unorm = 90,
    PixelFormatRG11B10Float = 92,
    PixelFormatRG32Uint = 103,
    PixelFormatRG32Float = 105,
    PixelFormatRGBA16Float = 115,
    PixelFormatRGBA32Uint = 123,
    PixelFormatRGBA32Float = 125,
    PixelFormatPVRTC_RGB_2BPP = 160,
    PixelFormatPVRTC_RGB_2BPP_sRGB = 161,
    PixelFormatPVRTC_RGB_4BPP = 162,
    PixelFormatPVRTC_RGB_4BPP_sRGB = 163,
    PixelFormatPVRTC_RGBA_2BPP = 164,
    PixelFormatPVRTC_RGBA_2BPP_sRGB = 165,
    PixelFormatPVRTC_RGBA_4BPP = 166,
    PixelFormatPVRTC_RGBA_4BPP_sRGB = 167,
    PixelFormatEAC_R11Unorm = 170,
    PixelFormatEAC_R11Snorm = 172,
    PixelFormatEAC_RG11Unorm = 174,
    PixelFormatEAC_RG11Snorm = 176,
    PixelFormatEAC_RGBA8 = 178,
    PixelFormatEAC_RGBA8_sRGB = 179,
    PixelFormatETC2_RGB8 = 180,
    PixelFormatETC2_RGB8_sRGB = 181,
    PixelFormatETC2_RGB8A1 = 182,
    PixelFormatETC2_RGB8A1_sRGB = 183,
    PixelFormatDepth32Float = 252,
    PixelFormatStencil8 = 253,
};

enum TextureType : uint64_t
{
    TextureType1D = 0,
    TextureType2D = 2,
    TextureType2DMultisample = 4,
    TextureTypeCube = 5,
    TextureType3D = 7,
};

enum LoadAction : uint64_t
{
    LoadActionDontCare = 0,
    LoadActionLoad = 1,
    LoadActionClear = 2,
};
enum StoreAction : uint64_t
{
    StoreActionDontCare = 0,
    StoreActionStore = 1,
    StoreActionMultisampleResolve = 2,
};

enum BlendFactor : uint64_t
{
    BlendFactorZero = 0,
    BlendFactorOne = 1,
    BlendFactorSourceColor = 2,
    BlendFactorOneMinusSourceColor = 3,
    BlendFactorSourceAlpha = 4,
    BlendFactorOneMinusSourceAlpha = 5,
    BlendFactorDestinationColor = 6,
    BlendFactorOneMinusDestinationColor = 7,
    BlendFactorDestinationAlpha = 8,
    BlendFactorOneMinusDestinationAlpha = 9,
    BlendFactorSourceAlphaSaturated = 10,
};
enum BlendOperation : uint64_t
{
    BlendOperationAdd = 0,
    BlendOperationSubtract = 1,
    BlendOperationReverseSubtract = 2,
    BlendOperationMin = 3,
    BlendOperationMax = 4,
};
enum ColorWriteMask : uint64_t
{
    ColorWriteMaskNone = 0,
    ColorWriteMaskAlpha = 1,
    ColorWriteMaskBlue = 2,
    ColorWriteMaskGreen = 4,
    ColorWriteMaskRed = 8,
    ColorWriteMaskAll = 15,
};
enum CompareFunction : uint64_t
{
    CompareFunctionNever = 0,
    CompareFunctionLess = 1,
    CompareFunctionEqual = 2,
    CompareFunctionLessEqual = 3,
    CompareFunctionGreater = 4,
    CompareFunctionNotEqual = 5,
    CompareFunctionGreaterEqual = 6,
    CompareFunctionAlways = 7,
};
enum StencilOperation : uint64_t
{
    StencilOperationKeep = 0,
    StencilOperationZero = 1,
    StencilOperationReplace = 2,
    StencilOperationIncrementClamp = 3,
    StencilOperationDecrementClamp = 4,
    StencilOperationInvert = 5,
    StencilOperationIncrementWrap = 6,
    StencilOperationDecrementWrap = 7,
};
enum CullMode : uint64_t
{
    CullModeNone = 0,
    CullModeFront = 1,
    CullModeBack = 2,
};
enum Winding : uint64_t
{
    WindingClockwise = 0,
    WindingCounterClockwise = 1,
};
enum TriangleFillMode : uint64_t
{
    TriangleFillModeFill = 0,
    TriangleFillModeLines = 1,
};
enum PrimitiveType : uint64_t
{
    PrimitiveTypePoint = 0,
    PrimitiveTypeLine = 1,
    PrimitiveTypeLineStrip = 2,
    PrimitiveTypeTriangle = 3,
    PrimitiveTypeTriangleStrip = 4,
};
enum IndexType : uint64_t
{
    IndexTypeUInt16 = 0,
    IndexTypeUInt32 = 1,
};
enum VertexFormat : uint64_t
{
    VertexFormatInvalid = 0,
    VertexFormatUChar2 = 1,
    VertexFormatUChar3 = 2,
    VertexFormatUChar4 = 3,
    VertexFormatUChar4Normalized = 9,
    VertexFormatHalf2 = 25,
    VertexFormatHalf3 = 26,
    VertexFormatHalf4 = 27,
    VertexFormatFloat = 28,
    VertexFormatFloat2 = 29,
    VertexFormatFloat3 = 30,
    VertexFormatFloat4 = 31,
};
enum VertexStepFunction : uint64_t
{
    VertexStepFunctionConstant = 0,
    VertexStepFunctionPerVertex = 1,
};
enum SamplerMinMagFilter : uint64_t
{
    SamplerMinMagFilterNearest = 0,
    SamplerMinMagFilterLinear = 1,
};
enum SamplerMipFilter : uint64_t
{
    SamplerMipFilterNotMipmapped = 0,
    SamplerMipFilterNearest = 1,
    SamplerMipFilterLinear = 2,
};
enum SamplerAddressMode : uint64_t
{
    SamplerAddressModeClampToEdge = 0,
    SamplerAddressModeRepeat = 2,
};
enum FunctionType : uint64_t
{
    FunctionTypeVertex = 1,
    FunctionTypeFragment = 2,
};
enum CommandBufferStatus : uint64_t
{
    CommandBufferStatusNotEnqueued = 0,
    CommandBufferStatusCommitted = 2,
    CommandBufferStatusCompleted = 4,
};

struct Origin
{
    uint64_t x = 0, y = 0, z = 0;
};
struct Size
{
    uint64_t width = 0, height = 0, depth = 0;
};
struct Region
{
    Origin origin;
    Size size;
    static Region Make2D(uint64_t x, uint64_t y, uint64_t w, uint64_t h) { return {{x, y, 0}, {w, h, 1}}; }
};
struct ClearColor
{
    double red = 0, green = 0, blue = 0, alpha = 1;
};
struct Viewport
{
    double originX = 0, originY = 0, width = 0, height = 0, znear = 0, zfar = 1;
};
struct ScissorRect
{
    uint64_t x = 0, y = 0, width = 0, height = 0;
};

// Bytes of one pixel (of one block for the compressed formats; 0 unknown).
size_t PixelFormatBytes(PixelFormat format);
bool IsCompressedPixelFormat(PixelFormat format);

class Device;
class Texture;
class Function;
class Drawable;
class CommandBuffer;

// ---- errors ---------------------------------------------------------------------------------
class Error : public Object
{
public:
    Error(std::string description, std::string reason, bool hasReason = true)
        : m_Description(std::move(description)), m_Reason(std::move(reason)), m_HasReason(hasReason)
    {
    }
    // Empty (and HasDescription false) when the error carries none.
    const std::string& LocalizedDescription() const { return m_Description; }
    bool HasLocalizedDescription() const { return !m_Description.empty(); }
    const std::string& LocalizedFailureReason() const { return m_Reason; }
    bool HasLocalizedFailureReason() const { return m_HasReason; }

private:
    std::string m_Description;
    std::string m_Reason;
    bool m_HasReason;
};

// ---- descriptors ----------------------------------------------------------------------------
struct TextureDescriptor
{
    TextureType textureType = TextureType2D;
    PixelFormat pixelFormat = PixelFormatRGBA8Unorm;
    uint64_t width = 1, height = 1, depth = 1;
    uint64_t mipmapLevelCount = 1;
    uint64_t sampleCount = 1;
    uint64_t arrayLength = 1;
};

struct SamplerDescriptor
{
    SamplerMinMagFilter minFilter = SamplerMinMagFilterNearest;
    SamplerMinMagFilter magFilter = SamplerMinMagFilterNearest;
    SamplerMipFilter mipFilter = SamplerMipFilterNotMipmapped;
    SamplerAddressMode sAddressMode = SamplerAddressModeClampToEdge;
    SamplerAddressMode tAddressMode = SamplerAddressModeClampToEdge;
    SamplerAddressMode rAddressMode = SamplerAddressModeClampToEdge;
    uint64_t maxAnisotropy = 1;
    std::string label;
};

struct StencilDescriptor
{
    CompareFunction stencilCompareFunction = CompareFunctionAlways;
    StencilOperation stencilFailureOperation = StencilOperationKeep;
    StencilOperation depthFailureOperation = StencilOperationKeep;
    StencilOperation depthStencilPassOperation = StencilOperationKeep;
    uint32_t readMask = 0xFFFFFFFF;
    uint32_t writeMask = 0xFFFFFFFF;
};

struct DepthStencilDescriptor
{
    CompareFunction depthCompareFunction = CompareFunctionAlways;
    bool depthWriteEnabled = false;
    // Absent faces run no stencil test.
    std::shared_ptr<StencilDescriptor> frontFaceStencil;
    std::shared_ptr<StencilDescriptor> backFaceStencil;
    std::string label;
};

struct RenderPipelineColorAttachmentDescriptor
{
    PixelFormat pixelFormat = PixelFormatInvalid;
    bool blendingEnabled = false;
    BlendFactor sourceRGBBlendFactor = BlendFactorOne;
    BlendFactor destinationRGBBlendFactor = BlendFactorZero;
    BlendOperation rgbBlendOperation = BlendOperationAdd;
    BlendFactor sourceAlphaBlendFactor = BlendFactorOne;
    BlendFactor destinationAlphaBlendFactor = BlendFactorZero;
    BlendOperation alphaBlendOperation = BlendOperationAdd;
    uint64_t writeMask = ColorWriteMaskAll;
};

enum : int
{
    kMaxColorAttachments = 8,
    kMaxVertexAttributes = 31,
    kMaxBufferArguments = 31,
    kMaxTextureArguments = 32,
};

struct VertexAttributeDescriptor
{
    VertexFormat format = VertexFormatInvalid;
    uint64_t offset = 0;
    uint64_t bufferIndex = 0;
};
struct VertexBufferLayoutDescriptor
{
    uint64_t stride = 0;
    VertexStepFunction stepFunction = VertexStepFunctionPerVertex;
    uint64_t stepRate = 1;
};
struct VertexDescriptor
{
    VertexAttributeDescriptor attributes[kMaxVertexAttributes];
    VertexBufferLayoutDescriptor layouts[kMaxBufferArguments];
};

struct RenderPipelineDescriptor
{
    Ref<Function> vertexFunction;
    Ref<Function> fragmentFunction;
    std::shared_ptr<VertexDescriptor> vertexDescriptor;
    RenderPipelineColorAttachmentDescriptor colorAttachments[kMaxColorAttachments];
    PixelFormat depthAttachmentPixelFormat = PixelFormatInvalid;
    PixelFormat stencilAttachmentPixelFormat = PixelFormatInvalid;
    uint64_t sampleCount = 1;
    std::string label;
};

struct RenderPassAttachmentDescriptor
{
    Ref<Texture> texture;
    uint64_t level = 0;
    uint64_t slice = 0;
    LoadAction loadAction = LoadActionDontCare;
    StoreAction storeAction = StoreActionDontCare;
    Ref<Texture> resolveTexture;
};
struct RenderPassColorAttachmentDescriptor : RenderPassAttachmentDescriptor
{
    ClearColor clearColor;
};
struct RenderPassDepthAttachmentDescriptor : RenderPassAttachmentDescriptor
{
    double clearDepth = 1.0;
};
struct RenderPassStencilAttachmentDescriptor : RenderPassAttachmentDescriptor
{
    uint32_t clearStencil = 0;
};
struct RenderPassDescriptor
{
    RenderPassColorAttachmentDescriptor colorAttachments[kMaxColorAttachments];
    RenderPassDepthAttachmentDescriptor depthAttachment;
    RenderPassStencilAttachmentDescriptor stencilAttachment;
};

// The functions of a library source (see the top of this file), in order.
struct LibrarySection
{
    std::string name;
    FunctionType type;
    std::string body;
};
std::vector<LibrarySection> SplitLibrarySource(const std::string& source);

// The descriptor classes a program looks up by name; false for any other.
bool HasClassNamed(const char* name);

// ---- resources ------------------------------------------------------------------------------
struct DeviceImpl;
struct PassRunner;

class Buffer : public Object
{
public:
    void* Contents() { return m_Bytes.data(); }
    uint64_t Length() const { return m_Bytes.size(); }

private:
    friend class Device;
    friend struct CommandRunner;
    Buffer(DeviceImpl* device, size_t length);
    ~Buffer() override;
    DeviceImpl* m_Device;
    std::vector<uint8_t> m_Bytes;
    unsigned m_GLBuffer = 0;
    size_t m_GLSize = 0;
    uint64_t m_UploadedForRun = 0;
    // Byte ranges sent to GL in that run, sorted and disjoint.
    std::vector<std::pair<uint64_t, uint64_t>> m_UploadedRanges;
};

class Texture : public Object
{
public:
    TextureType GetTextureType() const { return m_Desc.textureType; }
    PixelFormat GetPixelFormat() const { return m_Desc.pixelFormat; }
    uint64_t Width() const { return m_Desc.width; }
    uint64_t Height() const { return m_Desc.height; }
    uint64_t Depth() const { return m_Desc.depth; }
    uint64_t MipmapLevelCount() const { return m_Desc.mipmapLevelCount; }
    uint64_t SampleCount() const { return m_Desc.sampleCount; }

    // Rows run from the top. bytesPerRow 0 (compressed formats) takes the
    // rows as packed.
    void ReplaceRegion(const Region& region, uint64_t level, uint64_t slice, const void* bytes, uint64_t bytesPerRow,
                       uint64_t bytesPerImage);
    void ReplaceRegion(const Region& region, uint64_t level, const void* bytes, uint64_t bytesPerRow)
    {
        ReplaceRegion(region, level, 0, bytes, bytesPerRow, 0);
    }
    // Reads a region of the texture (its single-sample contents) as it
    // stands after the last completed command buffer.
    void GetBytes(void* bytes, uint64_t bytesPerRow, const Region& region, uint64_t level);

    // The stand-in's GL objects, for the stand-in's own code.
    unsigned GLName() const { return m_GLName; }

private:
    friend class Device;
    friend struct CommandRunner;
    friend class CommandBuffer;
    Texture(DeviceImpl* device, const TextureDescriptor& desc);
    ~Texture() override;
    DeviceImpl* m_Device;
    TextureDescriptor m_Desc;
    unsigned m_GLName = 0;
    unsigned m_GLTarget = 0;
    // Storage a command buffer clears ahead of its commit; it takes
    // m_GLName's place when that buffer's pass begins at the commit.
    unsigned m_GLSpare = 0;
    uint64_t m_SpareOwner = 0; // the command buffer's id, 0: none
};

class SamplerState : public Object
{
public:
    const SamplerDescriptor& Descriptor() const { return m_Desc; }

private:
    friend class Device;
    friend struct CommandRunner;
    SamplerState(DeviceImpl* device, const SamplerDescriptor& desc);
    ~SamplerState() override;
    DeviceImpl* m_Device;
    SamplerDescriptor m_Desc;
    unsigned m_GLName = 0;
};

class Function : public Object
{
public:
    const std::string& Name() const { return m_Name; }
    FunctionType GetFunctionType() const { return m_Type; }
    // The GLSL text the stand-in compiles for this function.
    const std::string& Source() const { return m_Source; }

private:
    friend class Library;
    friend class Device;
    Function(DeviceImpl* device, std::string name, FunctionType type, std::string source, unsigned shader)
        : m_Device(device), m_Name(std::move(name)), m_Type(type), m_Source(std::move(source)), m_GLShader(shader)
    {
    }
    // Owns its compiled shader: functions outlive their library.
    ~Function() override;
    DeviceImpl* m_Device;
    std::string m_Name;
    FunctionType m_Type;
    std::string m_Source;
    unsigned m_GLShader;
};

class Library : public Object
{
public:
    // Null when the library has no function of that name.
    Ref<Function> NewFunctionWithName(const char* name) const;
    std::vector<std::string> FunctionNames() const;

private:
    friend class Device;
    Library() = default;
    DeviceImpl* m_Device = nullptr;
    std::vector<Ref<Function>> m_Functions;
};

class RenderPipelineState : public Object
{
private:
    friend class Device;
    friend struct CommandRunner;
    friend struct PassRunner;
    RenderPipelineState() = default;
    ~RenderPipelineState() override;
    DeviceImpl* m_Device = nullptr;
    unsigned m_Program = 0;
    RenderPipelineDescriptor m_Desc;
    VertexDescriptor m_Vertex;
    bool m_HasVertexDescriptor = false;
    // Uniform block bindings and sampler units by argument index.
    std::vector<std::pair<int, unsigned>> m_VertexBlocks, m_FragmentBlocks; // (index, block binding)
    std::vector<std::pair<int, unsigned>> m_VertexBlockSizes, m_FragmentBlockSizes;
};

class DepthStencilState : public Object
{
public:
    const DepthStencilDescriptor& Descriptor() const { return m_Desc; }

private:
    friend class Device;
    DepthStencilState() = default;
    DepthStencilDescriptor m_Desc;
};

// ---- commands -------------------------------------------------------------------------------
struct Command;

class CommandEncoder : public Object
{
public:
    void EndEncoding();
    bool IsEnded() const { return m_Ended; }

protected:
    friend class CommandBuffer;
    CommandEncoder(CommandBuffer* buffer) : m_Buffer(buffer) {}
    void Record(Command&& command);
    CommandBuffer* m_Buffer; // the buffer keeps its encoders alive
    bool m_Ended = false;
};

class RenderCommandEncoder : public CommandEncoder
{
public:
    void SetRenderPipelineState(RenderPipelineState* state);
    void SetDepthStencilState(DepthStencilState* state);
    void SetStencilReferenceValue(uint32_t value);
    void SetCullMode(CullMode mode);
    void SetFrontFacingWinding(Winding winding);
    void SetDepthBias(float bias, float slopeScale, float clamp);
    void SetTriangleFillMode(TriangleFillMode mode);
    void SetViewport(const Viewport& viewport);
    void SetScissorRect(const ScissorRect& rect);
    void SetVertexBuffer(Buffer* buffer, uint64_t offset, uint64_t index);
    void SetFragmentBuffer(Buffer* buffer, uint64_t offset, uint64_t index);
    void SetVertexTexture(Texture* texture, uint64_t index);
    void SetFragmentTexture(Texture* texture, uint64_t index);
    void SetVertexSamplerState(SamplerState* sampler, uint64_t index);
    void SetFragmentSamplerState(SamplerState* sampler, uint64_t index);
    void DrawPrimitives(PrimitiveType type, uint64_t vertexStart, uint64_t vertexCount);
    void DrawIndexedPrimitives(PrimitiveType type, uint64_t indexCount, IndexType indexType, Buffer* indexBuffer,
                               uint64_t indexBufferOffset);

private:
    friend class CommandBuffer;
    using CommandEncoder::CommandEncoder;
};

class BlitCommandEncoder : public CommandEncoder
{
public:
    void CopyFromTexture(Texture* source, uint64_t sourceSlice, uint64_t sourceLevel, Origin sourceOrigin,
                         Size sourceSize, Texture* destination, uint64_t destinationSlice, uint64_t destinationLevel,
                         Origin destinationOrigin);
    void GenerateMipmapsForTexture(Texture* texture);

private:
    friend class CommandBuffer;
    using CommandEncoder::CommandEncoder;
};

class CommandBuffer : public Object
{
public:
    typedef std::function<void(CommandBuffer*)> Handler;
    // Null once the buffer was committed or while another encoder is open.
    Ref<RenderCommandEncoder> RenderCommandEncoderWithDescriptor(const RenderPassDescriptor& pass);
    Ref<BlitCommandEncoder> BlitCommandEncoderNew();
    void AddCompletedHandler(Handler handler);
    void PresentDrawable(Drawable* drawable);
    // Runs the recorded commands in order, then the completion handlers.
    // A pass that starts from cleared attachments has its clear run when it
    // begins, into spare storage of the attachments that takes their place
    // when the pass runs here.
    void Commit();
    void WaitUntilCompleted() {}
    CommandBufferStatus Status() const { return m_Status; }
    size_t CommandCount() const;

private:
    friend class CommandQueue;
    friend class CommandEncoder;
    CommandBuffer(DeviceImpl* device);
    ~CommandBuffer() override;
    // Clears the pass's cleared attachments into their spare storage, when
    // every attachment can be; false: the pass clears at the commit.
    bool ClearEarly(const RenderPassDescriptor& pass);
    DeviceImpl* m_Device;
    uint64_t m_Id;
    std::vector<Command>* m_Commands;
    // Textures whose spare storage this buffer cleared.
    std::vector<Ref<Texture>> m_Spares;
    std::vector<Handler> m_Handlers;
    std::vector<Ref<Drawable>> m_Presents;
    std::vector<Ref<CommandEncoder>> m_Encoders;
    CommandBufferStatus m_Status = CommandBufferStatusNotEnqueued;
};

class CommandQueue : public Object
{
public:
    Ref<CommandBuffer> CommandBufferNew();
    Device* GetDevice() const { return m_Owner; }

private:
    friend class Device;
    CommandQueue(Device* owner, DeviceImpl* device) : m_Owner(owner), m_Device(device) {}
    Device* m_Owner;
    DeviceImpl* m_Device;
};

// ---- the device -----------------------------------------------------------------------------
class Device : public Object
{
public:
    // Null when this machine can make no OpenGL ES 3.2 context.
    static Ref<Device> CreateSystemDefaultDevice();
    const std::string& Name() const;

    Ref<CommandQueue> NewCommandQueue();
    Ref<Buffer> NewBufferWithLength(uint64_t length, uint64_t options);
    Ref<Buffer> NewBufferWithBytes(const void* bytes, uint64_t length, uint64_t options);
    // Null for a format, type or size the device cannot make.
    Ref<Texture> NewTextureWithDescriptor(const TextureDescriptor& desc);
    Ref<SamplerState> NewSamplerStateWithDescriptor(const SamplerDescriptor& desc);
    // The library, or null with an error; a library can come with an error
    // object that reports warnings only.
    Ref<Library> NewLibraryWithSource(const std::string& source, Ref<Error>* error);
    Ref<RenderPipelineState> NewRenderPipelineStateWithDescriptor(const RenderPipelineDescriptor& desc,
                                                                   Ref<Error>* error);
    Ref<DepthStencilState> NewDepthStencilStateWithDescriptor(const DepthStencilDescriptor& desc);

    // Counts of what the device has run, for tests and benchmarks.
    struct RunStats
    {
        uint64_t commandBuffers = 0;
        uint64_t renderPasses = 0;
        uint64_t draws = 0;
        uint64_t bufferUploadBytes = 0;
        // Passes whose clear ran before their command buffer's commit.
        uint64_t earlyClears = 0;
    };
    const RunStats& GetRunStats() const;

    DeviceImpl* Impl() const { return m_Impl.get(); }

private:
    Device();
    ~Device() override;
    std::unique_ptr<DeviceImpl> m_Impl;
};

// ---- the layer and its drawables ------------------------------------------------------------
class MetalLayer;

class Drawable : public Object
{
public:
    Texture* GetTexture() const { return m_Texture.get(); }
    MetalLayer* Layer() const { return m_Layer; }

private:
    friend class MetalLayer;
    friend class CommandBuffer;
    Drawable(MetalLayer* layer, Ref<Texture> texture) : m_Layer(layer), m_Texture(std::move(texture)) {}
    MetalLayer* m_Layer;
    Ref<Texture> m_Texture;
};

class MetalLayer
{
public:
    struct Frame
    {
        int width = 0;
        int height = 0;
        // RGBA8, rows from the top of the image down.
        std::vector<uint8_t> pixels;
    };

    void SetDevice(Device* device) { m_Device = device; }
    Device* GetDevice() const { return m_Device.get(); }
    void SetPixelFormat(PixelFormat format) { m_PixelFormat = format; }
    PixelFormat GetPixelFormat() const { return m_PixelFormat; }
    void SetFramebufferOnly(bool only) { m_FramebufferOnly = only; }
    bool FramebufferOnly() const { return m_FramebufferOnly; }
    void SetPresentsWithTransaction(bool with) { m_PresentsWithTransaction = with; }
    bool PresentsWithTransaction() const { return m_PresentsWithTransaction; }
    void SetDrawsAsynchronously(bool async) { m_DrawsAsynchronously = async; }
    bool DrawsAsynchronously() const { return m_DrawsAsynchronously; }
    void SetBackgroundColor(float r, float g, float b, float a) { m_Background[0] = r, m_Background[1] = g, m_Background[2] = b, m_Background[3] = a; }
    void SetDrawableSize(int width, int height)
    {
        m_Width = width;
        m_Height = height;
    }
    int DrawableWidth() const { return m_Width; }
    int DrawableHeight() const { return m_Height; }
    // Keeps at most this many drawables out at once (3); null when all are
    // out, the size is empty or there is no device.
    Ref<Drawable> NextDrawable();
    // Whether presented frames are read back (on by default); with keep
    // every k, only the 1st, (k+1)th ... present is.
    void SetKeepsPresentedFrames(bool keep) { m_KeepFrames = keep; }
    void SetKeepEvery(int every) { m_KeepEvery = every < 1 ? 1 : every; }
    // Whether the coming present reads its frame back.
    bool KeepsNextPresentedFrame() const
    {
        return m_KeepFrames && m_PresentCount % static_cast<uint64_t>(m_KeepEvery) == 0;
    }
    // Runs after each read-back.
    void SetPresentCallback(std::function<void(const Frame&)> callback) { m_OnPresent = std::move(callback); }
    const Frame& GetLastPresentedFrame() const { return m_Frame; }
    uint64_t GetPresentCount() const { return m_PresentCount; }
    // Test hook: the next NextDrawable answers null.
    void FailNextDrawable() { m_FailNext = true; }

private:
    friend class CommandBuffer;
    void Present(Drawable& drawable);
    Ref<Device> m_Device;
    PixelFormat m_PixelFormat = PixelFormatBGRA8Unorm;
    bool m_FramebufferOnly = true;
    bool m_PresentsWithTransaction = false;
    bool m_DrawsAsynchronously = false;
    bool m_KeepFrames = true;
    int m_KeepEvery = 1;
    std::function<void(const Frame&)> m_OnPresent;
    bool m_FailNext = false;
    float m_Background[4] = {};
    int m_Width = 0;
    int m_Height = 0;
    std::vector<Ref<Texture>> m_Pool;
    Frame m_Frame;
    uint64_t m_PresentCount = 0;
};
} // namespace mtl
