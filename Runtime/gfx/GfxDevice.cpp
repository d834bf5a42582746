/*
 * Holds the parts of a graphics device that do not depend on the back end, and the process-wide
 * state around it. The base class owns the immediate mode state, the buffer jobs, a dynamic VBO
 * made on first use and two constant vertex buffers that grow on demand. Below it, one global
 * names the current device and another the real device, which falls back to the current one when
 * unset. Resource owners register release and reload callbacks: a dying device runs the releases,
 * and the next device set runs the reloads.
 */
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/GfxDeviceResources.h"

#include "core/log/Assert.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Rect.h"
#include "core/memory/ThreadSharedObject.h"
#include "core/base/CurrentThread.h"
#include "Runtime/gfx/DynamicVBO.h"
#include "Runtime/gfx/GfxBufferJobs.h"
#include "Runtime/gfx/GpuProgram.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDeviceCreation.h"
#include "Runtime/gfx/GfxDeviceModuleCallbacks.h"
#include "Runtime/gfx/ImmediateMode.h"
#include "Runtime/gfx/PluginInterface.h"
#include "Runtime/gfx/TextureIDMap.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace gfx_detail
{
// Stored with release and loaded with acquire order, so a thread that sees the pointer also sees
// the device as it was built before the store.
std::atomic<GfxDevice*> gDevice{nullptr};
}
using gfx_detail::gDevice;

namespace
{
// Written once by device creation (and by the worker for the real device)
// before readers run; atomic because textures ask from the loading thread.
std::atomic<GfxDevice*> gRealDevice{nullptr};
// The thread that last called SetGfxDeviceThread, directly or through SetRealGfxDevice.
ThreadId gDeviceThread{};
int gThreadingMode = kGfxThreadingFailed;

std::atomic<ComputeBufferID> gLastComputeBufferID{0};

// Slot 0 is for render textures, 1 for shaders and 2 for textures; ReloadGfxResources runs them
// from 2 down to 0.
GfxResourceReloader gReloaders[3] = {};
struct ResourceOwner
{
    GfxResourceReloader release = nullptr;
    GfxResourceReloader reload = nullptr;
};
// The index is also the dependency order: reloads run upwards and releases downwards, so a new
// owner's place in the enum matters.
ResourceOwner gOwners[kGfxOwnerCount];
// Set while what the owners held went with a device and is not made again.
// Written on the main thread; a real device behind the client reads it on
// the render thread when it is destroyed.
std::atomic<bool> gResourcesReleased{false};

// The constant values a default vertex buffer holds per vertex.
const uint32_t kDefaultVertexWords[2][2] = {{0xFFFFFFFFu, 0u}, {0x00FF0000u, 0x000000FFu}};
constexpr uint32_t kDefaultVertexStride = 8;

// Gives 1 for 0, 8 for 5 and 8 for 8. The value must not exceed 2^31, or p would wrap to 0 and the
// loop would never end.
uint32_t NextPowerOfTwo(uint32_t v)
{
    uint32_t p = 1;
    while (p < v)
        p <<= 1;
    return p;
}
} // namespace

GfxDevice::GfxDevice()
{
    for (BuiltinMatrixParamRecord& record : m_DefaultBuiltinMatrixRecords)
        record = BuiltinMatrixParamRecord{-1, 0, 0, 0};
    // Each slot starts at the default records, so none is null before a program supplies its own.
    for (BuiltinMatrixParamRecord*& slot : m_BuiltinMatrixSlots)
        slot = m_DefaultBuiltinMatrixRecords;
    m_Stats.ResetFrame();
    m_SavedStats.ResetFrame();
    m_Immediate = new ImmediateModeState(*this);
    m_BufferJobs = new GfxBufferJobs();
    m_IndexBuffers = new GfxBufferLink();
    m_VertexBuffers = new GfxBufferLink();
}

GfxDevice::~GfxDevice()
{
    // Runs first because returning a lent chunk needs both the job records and the dynamic VBO,
    // which are deleted below.
    FlushBufferJobs();
    DeleteDynamicVBO();
    delete m_Immediate;
    delete m_BufferJobs;
    delete m_IndexBuffers;
    delete m_VertexBuffers;
}

void GfxDevice::ReleaseSharedResources()
{
    // Must come before DeleteDynamicVBO: a chunk returned later would make GetDynamicVBO create a
    // new object just to receive it.
    FlushBufferJobs();
    m_Immediate->ReleaseBuffers();
    for (VertexBuffer*& buffer : m_DefaultVertexBuffers)
    {
        if (buffer != nullptr)
            DeleteVertexBuffer(buffer);
        buffer = nullptr;
    }
    // Without this reset, GetDefaultVertexBuffer would take the next buffer it creates for one
    // already filled and skip the upload.
    m_DefaultVertexCapacity[0] = m_DefaultVertexCapacity[1] = 0;
    DeleteDynamicVBO();
}

void GfxDevice::DeleteDynamicVBO()
{
    delete m_DynamicVBO;
    // Lets GetDynamicVBO create a fresh one on the next use and makes a repeated delete do
    // nothing.
    m_DynamicVBO = nullptr;
}

void GfxDevice::InvalidateState()
{
    m_UserBackfaceMode = false;
    m_ForcedCullMode = -1;
    m_Immediate->ResetAttributes();
}

void GfxDevice::SetInvertProjectionMatrix(bool enable)
{
    // The elements are negated in place, so a second call with the same value would undo the flip
    // without this test.
    if (enable == m_InvertProjectionMatrix)
        return;
    m_InvertProjectionMatrix = enable;
    m_BuiltinParams.vectors[kShaderVecProjectionParams].x = enable ? -1.0f : 1.0f;
    float* proj = m_BuiltinParams.matrices[kShaderMatProj].m;
    // Matrices are column-major, so these are elements 5 and 13, the y row in columns 1 and 3.
    proj[1 + 1 * 4] = -proj[1 + 1 * 4];
    proj[1 + 3 * 4] = -proj[1 + 3 * 4];
}

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType)
{
    SetWorldMatrix(matrix);
    // An odd number of negative scales mirrors the triangles; without inverted winding, culling
    // would drop the wrong side.
    SetInvertWinding((transformType & kOddNegativeScaleTransform) != 0);
}

void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& matrix, bool usesGLClipSpace, bool invertY) const
{
    // GL clip space needs no conversion, and invertY is ignored in that case too.
    if (usesGLClipSpace)
        return;
    float* m = matrix.m_Data;
    if (invertY)
    {
        // Negates the whole y row, which lies at every fourth element from 1 in column-major
        // order.
        m[1] = -m[1];
        m[5] = -m[5];
        m[9] = -m[9];
        m[13] = -m[13];
    }
    // Clip depth from [-w, w] to [0, w].
    for (int column = 0; column < 4; ++column)
        m[column * 4 + 2] = 0.5f * m[column * 4 + 2] + 0.5f * m[column * 4 + 3];
}

// Stores the raw fade in x and the fade cut down to sixteenths in y. A value of 0.3 gives
// floor(4.8) = 4, so 0.25; 1.0 would give 16 steps and is held at 15/16 = 0.9375.
void GfxDevice::SetLODFade(float value)
{
    const float steps = std::floor(16.0f * value);
    const float quantized = steps > 15.0f ? 0.9375f : steps / 16.0f;
    m_BuiltinParams.vectors[kShaderVecLODFade] = BuiltinVector{value, quantized, 0.0f, 0.0f};
}

GpuProgram* GfxDevice::CreateGpuProgram(const char* source, GpuProgramCreationInfo& outInfo)
{
    return CreateGpuProgramFromSource(source, outInfo);
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    delete program;
}

void GfxDevice::AddStaticBatchStats(uint32_t triangles, uint32_t vertices, uint32_t objects)
{
    GfxDeviceStats::BatchCounters& group = m_Stats.counters.staticBatching;
    // One call counts as one batch, however many objects were merged into it.
    group.batches += 1;
    group.objects += objects;
    group.triangles += triangles;
    group.vertices += vertices;
}

void GfxDevice::AddDynamicBatchStats(uint32_t triangles, uint32_t vertices, uint32_t objects)
{
    GfxDeviceStats::BatchCounters& group = m_Stats.counters.dynamicBatching;
    group.batches += 1;
    group.objects += objects;
    group.triangles += triangles;
    group.vertices += vertices;
}

// This and the next two functions accept null and differ only in the memory label they pass to
// Release.
void GfxDevice::ReleaseSharedMeshData(ThreadSharedObject* object)
{
    if (object != nullptr)
        object->Release(kMemVertexData);
}

void GfxDevice::ReleaseSharedTextureData(ThreadSharedObject* object)
{
    if (object != nullptr)
        object->Release(kMemTexture);
}

void GfxDevice::ReleaseSharedObject(ThreadSharedObject* object)
{
    if (object != nullptr)
        object->Release(kMemDefault);
}

int GfxDevice::GetCurrentTargetWidth() const
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr ? surface->width : 0;
}

int GfxDevice::GetCurrentTargetHeight() const
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr ? surface->height : 0;
}

void GfxDevice::SetBackBufferColorSurface(RenderSurfaceBase* surface)
{
    // The device keeps its own surface object and only the description is copied, so pointers to
    // that object stay good. Nothing happens when either surface is null.
    if (m_BackBufferColor != nullptr && surface != nullptr)
        CopyRenderSurfaceDesc(m_BackBufferColor, surface);
}

void GfxDevice::SetBackBufferDepthSurface(RenderSurfaceBase* surface)
{
    if (m_BackBufferDepth != nullptr && surface != nullptr)
        CopyRenderSurfaceDesc(m_BackBufferDepth, surface);
}

bool GfxDevice::IsRenderTargetSizeSupported(int width, int height, int) const
{
    // The limit itself is allowed, and the third argument plays no part here.
    const int maxSize = GetGfxCaps().maxRenderTextureSize;
    return width <= maxSize && height <= maxSize;
}

TextureID GfxDevice::CreateTextureID()
{
    return NextTextureID();
}

void GfxDevice::RegisterNativeTexture(TextureID texture, NativeTexturePtr native, int)
{
    TextureIDMap::Register(texture, native);
}

void GfxDevice::UnregisterNativeTexture(TextureID texture)
{
    TextureIDMap::Unregister(texture);
}

void GfxDevice::RecycleDynamicVBO()
{
    // Creates the dynamic VBO if nothing has used it yet.
    GetDynamicVBO().Recycle();
}

DynamicVBO& GfxDevice::GetDynamicVBO()
{
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = CreateDynamicVBO();
    VELTO_ASSERT(m_DynamicVBO != nullptr);
    return *m_DynamicVBO;
}

// Returns a buffer with the same two words repeated for at least vertexCount vertices. A first
// request for 100 allocates 128 vertices, uploads 1024 bytes and also serves later requests up to
// 128. The stride is written even when the buffer cannot be created and null is returned.
VertexBuffer* GfxDevice::GetDefaultVertexBuffer(int index, int vertexCount, uint32_t* outStride)
{
    VELTO_ASSERT(index == 0 || index == 1);
    if (outStride != nullptr)
        *outStride = kDefaultVertexStride;
    VertexBuffer*& buffer = m_DefaultVertexBuffers[index];
    if (buffer == nullptr)
    {
        buffer = CreateVertexBuffer();
        if (buffer == nullptr)
            return nullptr;
    }
    // Zero and negative counts are treated as one vertex, so the buffer is never left empty.
    const uint32_t wanted = static_cast<uint32_t>(std::max(vertexCount, 1));
    if (m_DefaultVertexCapacity[index] < wanted)
    {
        // Never shrinks: the capacity only grows to the next power of two.
        const uint32_t capacity = NextPowerOfTwo(wanted);
        dynamic_array<uint32_t> words(kMemTempAlloc);
        words.resize_uninitialized(capacity * 2);
        for (uint32_t v = 0; v < capacity; ++v)
        {
            words[2 * v] = kDefaultVertexWords[index][0];
            words[2 * v + 1] = kDefaultVertexWords[index][1];
        }
        UpdateVertexBuffer(buffer, 0, 0, capacity * kDefaultVertexStride, words.data(), 0);
        // Noted only after the upload, since this number is what lets later calls skip it.
        m_DefaultVertexCapacity[index] = capacity;
    }
    return buffer;
}

HandleAllocator& GfxDevice::GetBufferJobHandles()
{
    return m_BufferJobs->handles;
}

void GfxDevice::IssuePluginEvent(int eventID)
{
    if (gDevice.load(std::memory_order_acquire) == nullptr)
        return;
    GfxPluginEventCallback callback = nullptr;
    // The loop ends when the lookup returns false; a null callback is merely an empty entry and is
    // passed over. Each callback gets its own Before/After pair, so state it changes is dealt with
    // before the next one runs.
    for (int index = 0; GetPluginRenderEventCallback(index, &callback); ++index)
    {
        if (callback == nullptr)
            continue;
        BeforePluginEvent();
        callback(eventID);
        AfterPluginEvent();
    }
}

void GfxDevice::IssuePluginEventAndData(GfxPluginEventCallback callback, int eventID)
{
    // Unlike IssuePluginEvent, this runs the Before/After pair even when the callback is null.
    BeforePluginEvent();
    if (callback != nullptr)
        callback(eventID);
    AfterPluginEvent();
}

ComputeBufferID GfxDevice::CreateComputeBufferID()
{
    // fetch_add returns the previous value, so the first ID is 1, and concurrent callers get
    // different IDs.
    return gLastComputeBufferID.fetch_add(1, std::memory_order_seq_cst) + 1;
}

void GfxDevice::SetRandomWriteTargetTexture(int index, TextureID)
{
    // The base version checks the range and binds nothing.
    VELTO_FAIL_IF(index < 0 || index >= kMaxRandomWriteTargets, "Random write target index out of bounds");
}

void GfxDevice::SetRandomWriteTargetBuffer(int index, ComputeBufferID)
{
    VELTO_FAIL_IF(index < 0 || index >= kMaxRandomWriteTargets, "Random write target index out of bounds");
}

void GfxDevice::DrawNullGeometry(GfxPrimitiveType, int vertexCount, int instanceCount)
{
    // Counts what would have been drawn: 100 vertices in 3 instances add 300 for both totals.
    const uint32_t total = static_cast<uint32_t>(vertexCount) * static_cast<uint32_t>(instanceCount);
    m_Stats.AddDrawCall(total, total);
}

void GfxDevice::DrawNullGeometryIndirect(GfxPrimitiveType, ComputeBufferID, uint32_t)
{
    // The real count lies in the indirect argument buffer and is not known here, so the draw adds
    // a single vertex.
    m_Stats.counters.vertices += 1;
    m_Stats.counters.drawCalls += 1;
}

void GfxThreadableDevice::SetShadersMainThread(GpuProgram* const[kShaderTypeCount], const ShaderPropertySheet*)
{
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

// Device globals.

namespace
{
// Relaxed order is enough to notice that something changed, but reading a new value does not make
// the texture data itself visible to the reading thread.
std::atomic<uint32_t> gTextureContentEpoch{0};
}

uint32_t GetTextureContentEpoch()
{
    return gTextureContentEpoch.load(std::memory_order_relaxed);
}

void NoteTextureContentChange()
{
    gTextureContentEpoch.fetch_add(1, std::memory_order_relaxed);
}

GfxDevice* PeekGfxDevice()
{
    return gDevice.load(std::memory_order_acquire);
}

void SetGfxDevice(GfxDevice* device)
{
    // Stored before the reloads, because the owners create their resources through the current
    // device.
    gDevice.store(device, std::memory_order_release);
    if (device == nullptr || !gResourcesReleased)
        return;
    // A device after one that went: textures first (materials and programs
    // name them), then programs, then geometry.
    ReloadReleasedGfxResources();
}

void ReloadReleasedGfxResources()
{
    if (!gResourcesReleased)
        return;
    // Cleared before the callbacks, so that a reload which leads back here returns at once instead
    // of starting over.
    gResourcesReleased = false;
    for (const ResourceOwner& owner : gOwners)
        if (owner.reload != nullptr)
            owner.reload();
}

void SetGfxResourceOwner(GfxResourceOwner owner, GfxResourceReloader release, GfxResourceReloader reload)
{
    VELTO_ASSERT(owner >= 0 && owner < kGfxOwnerCount);
    if (owner < 0 || owner >= kGfxOwnerCount)
        return;
    // Replaces both callbacks of the owner; either may be null and is then skipped.
    gOwners[owner] = ResourceOwner{release, reload};
}

void ReleaseGfxResourcesOfDevice(GfxDevice& dying)
{
    GfxDevice* current = PeekGfxDevice();
    // Goes on only if the dying device is the current one or none is set. A real device behind a
    // client therefore leaves the resources alone while the client is still current.
    if (gResourcesReleased || (current != nullptr && current != &dying))
        return;
    // The owners give back through the current device: the dying one, whose
    // context is still current.
    gDevice.store(&dying, std::memory_order_release);
    // Modules that keep buffers of their own (the canvases) go first.
    GetGfxDeviceModuleCallbacks().canvas.Invoke();
    // The reverse of the reload order: geometry goes before the programs, and programs before the
    // textures they name.
    for (int i = kGfxOwnerCount - 1; i >= 0; --i)
        if (gOwners[i].release != nullptr)
            gOwners[i].release();
    gResourcesReleased = true;
    // Puts back the earlier pointer, so a dying device published only for the releases does not
    // stay current.
    gDevice.store(current, std::memory_order_release);
}

bool AreGfxResourcesReleased()
{
    return gResourcesReleased;
}

GfxDevice& GetRealGfxDevice()
{
    GfxDevice* device = PeekRealGfxDevice();
    VELTO_ASSERT(device != nullptr);
    return *device;
}

GfxDevice* PeekRealGfxDevice()
{
    GfxDevice* real = gRealDevice.load(std::memory_order_acquire);
    // Without a separate real device, the current device is the real one.
    return real != nullptr ? real : gDevice.load(std::memory_order_acquire);
}

void SetRealGfxDevice(GfxDevice* device)
{
    gRealDevice.store(device, std::memory_order_release);
    // Claims the calling thread as the device thread, so this must run on the thread that will use
    // the device.
    SetGfxDeviceThread();
}

void SetGfxDeviceThread()
{
    gDeviceThread = CurrentThreadId();
}

bool IsGfxDeviceThread()
{
    return CurrentThreadId() == gDeviceThread;
}

void DestroyRealGfxDevice()
{
    // The pointer is taken out before the delete, so during destruction PeekRealGfxDevice already
    // falls back to the current device, and a second call deletes null.
    delete gRealDevice.exchange(nullptr);
}

void SetGfxThreadingMode(int mode)
{
    gThreadingMode = mode;
}

int GetGfxThreadingMode()
{
    return gThreadingMode;
}

void SetGfxResourceReloader(GfxReloadFlags flag, GfxResourceReloader reloader)
{
    switch (flag)
    {
        case kGfxReloadRenderTextures:
            gReloaders[0] = reloader;
            break;
        case kGfxReloadShaders:
            gReloaders[1] = reloader;
            break;
        case kGfxReloadTextures:
            gReloaders[2] = reloader;
            break;
        default:
            // Combined flags match no case and leave the table unchanged; register each reloader
            // separately.
            VELTO_ASSERT(false && "one flag at a time");
            break;
    }
}

GfxResourceReloader GetGfxResourceReloader(GfxReloadFlags flag)
{
    switch (flag)
    {
        case kGfxReloadRenderTextures:
            return gReloaders[0];
        case kGfxReloadShaders:
            return gReloaders[1];
        case kGfxReloadTextures:
            return gReloaders[2];
        default:
            return nullptr;
    }
}

void ReloadGfxResources(uint32_t flags)
{
    // Textures first, then programs, then the render textures that are
    // recreated on next use.
    if ((flags & kGfxReloadTextures) && gReloaders[2])
        gReloaders[2]();
    if ((flags & kGfxReloadShaders) && gReloaders[1])
        gReloaders[1]();
    if ((flags & kGfxReloadRenderTextures) && gReloaders[0])
        gReloaders[0]();
}

// Converts between top-down and bottom-up rows and clips what would fall below row 0. In a target
// 100 high, y 10 with height 30 becomes y 60 with height 30; y 80 with height 30 becomes y 0 with
// height 20.
void FlipRectInTarget(RectInt& rect, int targetHeight)
{
    const int y = std::max(0, targetHeight - rect.y - rect.height);
    const int height = std::max(0, (targetHeight - rect.y) - y);
    rect.y = y;
    rect.height = height;
}

// What the object model asks of the device (declared in its services).
namespace
{
class DeviceServices final : public IGfxDeviceServices
{
public:
    TextureID CreateTextureID() override
    {
        GfxDevice* device = PeekRealGfxDevice();
        // Without a device, the ID comes from NextTextureID, which the base device uses as well,
        // so textures can be numbered before a device exists.
        return device != nullptr ? device->CreateTextureID() : NextTextureID();
    }

    void FreeTextureID(TextureID texture) override
    {
        if (GfxDevice* device = PeekRealGfxDevice())
            device->FreeTextureID(texture);
    }

    void RegisterNativeTexture(TextureID texture, NativeTexturePtr native, int dimension) override
    {
        // Goes to the current device, not the real one as the ID calls do, and is dropped when
        // there is none.
        if (GfxDevice* device = PeekGfxDevice())
            device->RegisterNativeTexture(texture, native, dimension);
    }

    bool IsDeviceCreated() override { return gDevice.load(std::memory_order_acquire) != nullptr; }
};

// Initialised at compile time, so it is usable however early ProvideGfxDeviceServices runs.
constinit DeviceServices gDeviceServices;
} // namespace

void ProvideGfxDeviceServices()
{
    Service<IGfxDeviceServices>::Set(&gDeviceServices);
}
