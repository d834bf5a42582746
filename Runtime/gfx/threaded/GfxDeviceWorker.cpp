#include "Runtime/gfx/threaded/GfxDeviceWorker.h"

#include "Runtime/core/log/Assert.h"
#include "Runtime/core/log/LogAssert.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Rect.h"
#include "Runtime/core/memory/ThreadSharedObject.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/gfx/DynamicVBO.h"
#include "Runtime/gfx/GfxBufferJobs.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/GfxDeviceCreation.h"
#include "Runtime/gfx/GpuProgram.h"
#include "Runtime/gfx/threaded/GfxCommandPayloads.h"
#include "Runtime/gfx/threaded/GfxCommands.h"
#include "Runtime/gfx/threaded/ThreadedDisplayList.h"
#include "Runtime/gfx/threaded/ThreadedResources.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

namespace
{
// The id of the last command read by any reader, for the unhandled report.
std::atomic<uint32_t> gLastCommand{0};

template <typename T> T Get(ProducerConsumerStream& s)
{
    return s.ReadValueType<T>();
}

template <typename T> T* GetPtr(ProducerConsumerStream& s)
{
    return FromGfxPtr<T>(s.ReadValueType<GfxPtr>());
}

// A piece read in place (fixed size, the record's own alignment).
template <typename T> const T* GetInPlace(ProducerConsumerStream& s, size_t count = 1)
{
    const int32_t alignment = alignof(T) > 4 ? int32_t(alignof(T)) : 4;
    return static_cast<const T*>(s.GetReadDataPointer(int32_t(sizeof(T) * count), alignment));
}

Matrix4x4f GetMatrix(ProducerConsumerStream& s)
{
    Matrix4x4f matrix;
    if (const float* data = GetInPlace<float>(s, 16))
        std::memcpy(matrix.m_Data, data, sizeof(matrix.m_Data));
    return matrix;
}

// The text of a name command: the length word, then the text padded to 4.
const char* GetText(ProducerConsumerStream& s, uint32_t length)
{
    if (length == 0)
        return "";
    const char* text = static_cast<const char*>(s.GetReadDataPointer(int32_t(length), 4));
    return text != nullptr ? text : "";
}

void ReplaceSetupSurfaces(RenderTargetSetup& setup, GfxDevice& real)
{
    const int count = setup.colorCount < 0 ? 0
                                           : (setup.colorCount > kMaxSupportedRenderTargets ? kMaxSupportedRenderTargets
                                                                                            : setup.colorCount);
    for (int i = 0; i < count; ++i)
    {
        RenderSurfaceBase* surface = RealOf(setup.color[i]);
        setup.color[i] = surface != nullptr ? surface : real.GetBackBufferColorSurface();
    }
    RenderSurfaceBase* depth = RealOf(setup.depth);
    setup.depth = depth != nullptr ? depth : real.GetBackBufferDepthSurface();
}
} // namespace

bool IsHandledGfxCommand(uint32_t id)
{
    if (id < kGfxCmd_First || id > kGfxCmd_Last)
        return false;
    switch (id)
    {
        case 10002:
        case 10093:
        case 10152:
        case 10153:
            return false;
        default:
            break;
    }
    if (id >= 10111 && id <= 10116)
        return false;
    if (id >= 10122 && id <= 10130)
        return false;
    return true;
}

GfxDeviceWorker::GfxDeviceWorker(int levelCount, ProducerConsumerStream* ring)
    : m_Scratch(kMemGfxThread), m_Ring(ring), m_LevelCount(levelCount)
{
    m_LevelReaders = new ProducerConsumerStream[size_t(levelCount)];
    m_LevelLists = new ThreadedDisplayList*[size_t(levelCount)]();
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    const bool wasThreaded = m_Thread != nullptr;
    if (m_Thread != nullptr)
    {
        m_Thread->WaitForExit(1);
        delete m_Thread;
        m_Thread = nullptr;
    }
    if (m_RealDevice != nullptr)
    {
        if (wasThreaded)
            m_RealDevice->AcquireThreadOwnership();
        SetGfxDeviceThread();
        if (PeekRealGfxDevice() == m_RealDevice)
            DestroyRealGfxDevice();
        else
            delete m_RealDevice;
        m_RealDevice = nullptr;
    }
    while (m_Depth > 0)
        PopList();
    delete[] m_LevelReaders;
    delete[] m_LevelLists;
}

GfxDevice* GfxDeviceWorker::Startup(int renderer, bool threaded)
{
    GfxDevice* device = CreateRealGfxDevice(renderer);
    if (device == nullptr)
        return nullptr;
    m_RealDevice = device;
    SetRealGfxDevice(device);
    if (!threaded)
        return device;

    m_Thread = new Thread();
    m_Thread->SetName("VeltoGfxDeviceWorker");
    device->ReleaseThreadOwnership();
    m_Thread->Run(&ThreadEntry, this, 0, GetThreadProcessor());
    m_Thread->SetPriority(GetThreadPriority());
    return device;
}

void* GfxDeviceWorker::ThreadEntry(void* userData)
{
    GfxDeviceWorker* worker = static_cast<GfxDeviceWorker*>(userData);
    worker->m_RealDevice->AcquireThreadOwnership();
    SetGfxDeviceThread();
    if (worker->m_RealDevice->IsThreadableFlagSet())
        static_cast<GfxThreadableDevice*>(worker->m_RealDevice)->OnThreadableDeviceCreated();
    worker->Run();
    // Hand the context back: the device is destroyed on the main thread.
    worker->m_RealDevice->ReleaseThreadOwnership();
    return nullptr;
}

void GfxDeviceWorker::Run()
{
    while (!m_Quit)
        RunCommand(CurrentReader());
}

void GfxDeviceWorker::WaitOnCPUFence(uint32_t fence)
{
    while (int32_t(fence - uint32_t(GetExecutedFences())) > 0)
        m_Semaphores[kGfxWorkerFenceSemaphore].WaitForSignal();
}

void GfxDeviceWorker::GetLastFrameStats(GfxDeviceStats& out)
{
    MutexAutoLock lock(m_StatsLock);
    out = m_StatsSnapshot;
}

void GfxDeviceWorker::ReportUnhandledCommand(uint32_t id, uint32_t lastId, ProducerConsumerStream&)
{
    char message[96];
    std::snprintf(message, sizeof(message), "Gfx command not handled: %d (Last command: %d)", int(id), int(lastId));
    ErrorString(static_cast<const char*>(message));
}

void GfxDeviceWorker::PushList(ThreadedDisplayList* list)
{
    VELTO_ASSERT(m_Depth < m_LevelCount);
    m_LevelLists[m_Depth] = list;
    m_LevelReaders[m_Depth].CreateReadOnly(list->GetBytes(), int32_t(list->GetSize()));
    ++m_Depth;
}

void GfxDeviceWorker::PopList()
{
    --m_Depth;
    ThreadedDisplayList* list = m_LevelLists[m_Depth];
    m_LevelLists[m_Depth] = nullptr;
    m_LevelReaders[m_Depth].Reset();
    if (list != nullptr)
        list->Release();
}

void GfxDeviceWorker::CallImmediate(ThreadedDisplayList* list)
{
    list->AddRef();
    const int outer = m_Depth;
    PushList(list);
    while (m_Depth > outer)
        RunCommand(CurrentReader());
}

void GfxDeviceWorker::AbandonReader(ProducerConsumerStream& reader)
{
    if (&reader != m_Ring)
    {
        // The corrupt list and every list it was called from.
        while (m_Depth > 0)
            PopList();
        return;
    }
    // The ring cannot be resynchronised inside what is published: drop it
    // all, word by word, so that the positions stay in step with the writer.
    reader.ReleaseReadData();
    int64_t left = reader.GetPublishedWritePosition() - reader.GetPublishedReadPosition();
    while (left >= 4)
    {
        reader.GetReadDataPointer(4);
        left -= 4;
    }
    reader.ReleaseReadData();
}

const void* GfxDeviceWorker::ReadBulkData(ProducerConsumerStream& reader, size_t size, bool byReference)
{
    if (byReference)
    {
        const void* data = GetPtr<const void>(reader);
        reader.ReleaseReadData();
        return data;
    }
    if (&reader == m_Ring && size > size_t(reader.GetHalfSize()))
    {
        m_Scratch.resize_uninitialized(size);
        reader.ReadStreamingData(m_Scratch.data(), size, 4, kGfxStreamingChunkSize);
        return m_Scratch.data();
    }
    reader.ReleaseReadData();
    if (size == 0)
        return nullptr;
    return reader.GetReadDataPointer(int32_t(size), 4);
}

bool GfxDeviceWorker::RunCommand(ProducerConsumerStream& s)
{
    const uint32_t id = Get<uint32_t>(s);
    const uint32_t lastId = gLastCommand.exchange(id, std::memory_order_relaxed);
    GfxDevice& real = *m_RealDevice;
    bool publish = false;
    bool corrupt = false;

    switch (id)
    {
        case kGfxCmd_InvalidateState:
            real.InvalidateState();
            break;
        case kGfxCmd_SetDeviceValue:
            real.SetDeviceValue(Get<int32_t>(s));
            break;
        case kGfxCmd_Clear:
        {
            const GfxCmdClear c = Get<GfxCmdClear>(s);
            real.Clear(c.flags, c.color, c.depth, c.stencil);
            publish = true;
            break;
        }
        case kGfxCmd_SetUserBackfaceMode:
            real.SetUserBackfaceMode(Get<uint32_t>(s) != 0);
            break;
        case kGfxCmd_SetForceCullMode:
            real.SetForceCullMode(Get<int32_t>(s));
            break;
        case kGfxCmd_SetInvertProjectionMatrix:
            real.SetInvertProjectionMatrix(Get<uint32_t>(s) != 0);
            break;
        case kGfxCmd_BlendBarrier:
            real.BlendBarrier();
            break;
        case kGfxCmd_CreateBlendState:
        {
            ClientBlendState* state = GetPtr<ClientBlendState>(s);
            state->real = real.CreateBlendState(state->sourceState);
            publish = true;
            break;
        }
        case kGfxCmd_CreateDepthState:
        {
            ClientDepthState* state = GetPtr<ClientDepthState>(s);
            state->real = real.CreateDepthState(state->sourceState);
            publish = true;
            break;
        }
        case kGfxCmd_CreateStencilState:
        {
            ClientStencilState* state = GetPtr<ClientStencilState>(s);
            state->real = real.CreateStencilState(state->sourceState);
            publish = true;
            break;
        }
        case kGfxCmd_CreateRasterState:
        {
            ClientRasterState* state = GetPtr<ClientRasterState>(s);
            state->real = real.CreateRasterState(state->sourceState);
            publish = true;
            break;
        }
        case kGfxCmd_SetBlendState:
        {
            const ClientBlendState* state = GetPtr<const ClientBlendState>(s);
            real.SetBlendState(state != nullptr ? state->real : nullptr);
            break;
        }
        case kGfxCmd_SetDepthState:
        {
            const ClientDepthState* state = GetPtr<const ClientDepthState>(s);
            real.SetDepthState(state != nullptr ? state->real : nullptr);
            break;
        }
        case kGfxCmd_SetStencilState:
        {
            const GfxCmdStencilState c = Get<GfxCmdStencilState>(s);
            const ClientStencilState* state = FromGfxPtr<const ClientStencilState>(c.state);
            real.SetStencilState(state != nullptr ? state->real : nullptr, c.stencilRef);
            break;
        }
        case kGfxCmd_SetRasterState:
        {
            const ClientRasterState* state = GetPtr<const ClientRasterState>(s);
            real.SetRasterState(state != nullptr ? state->real : nullptr);
            break;
        }
        case kGfxCmd_SetSRGBWrite:
            real.SetSRGBWrite(Get<uint32_t>(s) != 0);
            break;
        case kGfxCmd_SetWorldMatrix:
            real.SetWorldMatrix(GetMatrix(s));
            break;
        case kGfxCmd_SetViewMatrix:
            real.SetViewMatrix(GetMatrix(s));
            break;
        case kGfxCmd_SetProjectionMatrix:
            real.SetProjectionMatrix(GetMatrix(s));
            break;
        case kGfxCmd_SetLODFade:
            real.SetLODFade(Get<float>(s));
            break;
        case kGfxCmd_SetInvertWinding:
            real.SetInvertWinding((Get<uint32_t>(s) & 0xFFu) != 0);
            break;
        case kGfxCmd_SetViewport:
            real.SetViewport(Get<RectInt>(s));
            break;
        case kGfxCmd_SetScissorRect:
            real.SetScissorRect(Get<RectInt>(s));
            break;
        case kGfxCmd_DisableScissor:
            real.DisableScissor();
            break;
        case kGfxCmd_SetTextures:
        {
            const int32_t stage = Get<int32_t>(s);
            const int32_t count = Get<int32_t>(s);
            if (count < 0 || count > kGfxMaxTextureBindings)
            {
                corrupt = true;
                break;
            }
            const GfxTextureBinding* bindings = count > 0 ? GetInPlace<GfxTextureBinding>(s, size_t(count)) : nullptr;
            real.SetTextures(ShaderType(stage), count, bindings);
            break;
        }
        case kGfxCmd_SetTextureParams:
        {
            const GfxCmdTextureParams c = Get<GfxCmdTextureParams>(s);
            real.SetTextureParams(c.texture, c.settings);
            publish = true;
            break;
        }
        case kGfxCmd_SetMaterialProperties:
        {
            const ShaderPropertySheet* sheet = GetPtr<const ShaderPropertySheet>(s);
            if (sheet != nullptr)
                real.SetMaterialProperties(*sheet);
            break;
        }
        case kGfxCmd_CreateGpuProgram:
        {
            const GfxCmdCreateGpuProgram c = Get<GfxCmdCreateGpuProgram>(s);
            GpuProgram* program =
                real.CreateGpuProgram(FromGfxPtr<const char>(c.source), *FromGfxPtr<GpuProgramCreationInfo>(c.info));
            // The reply semaphore orders this store before the caller's read.
            *FromGfxPtr<GpuProgram*>(c.result) = program;
            s.ReleaseReadData();
            m_Reply.Signal();
            break;
        }
        case kGfxCmd_SetShadersThreadable:
        {
            const GfxCmdSetShaders c = Get<GfxCmdSetShaders>(s);
            GpuProgram* programs[kShaderTypeCount];
            const GpuProgramParamSet* sets[kShaderTypeCount];
            const uint8_t* values[kShaderTypeCount];
            for (int i = 0; i < kShaderTypeCount; ++i)
            {
                programs[i] = FromGfxPtr<GpuProgram>(c.programs[i]);
                sets[i] = FromGfxPtr<const GpuProgramParamSet>(c.paramSets[i]);
                values[i] = c.sizes[i] > 0 ? static_cast<const uint8_t*>(s.GetReadDataPointer(c.sizes[i], 4)) : nullptr;
            }
            if (real.IsThreadableFlagSet())
                static_cast<GfxThreadableDevice&>(real).SetShadersThreadable(programs, sets, values);
            break;
        }
        case kGfxCmd_DestroySubProgram:
            real.DestroySubProgram(GetPtr<void>(s));
            break;
        case kGfxCmd_RegisterConstantBuffer:
        {
            const int32_t name = Get<int32_t>(s);
            const int32_t size = Get<int32_t>(s);
            real.RegisterConstantBuffer(name, size);
            break;
        }
        case kGfxCmd_FlushBufferJobs:
            real.FlushBufferJobs();
            publish = true;
            break;
        case kGfxCmd_ReleaseBufferJobFence:
            real.ReleaseBufferJobFence(Get<uint32_t>(s));
            break;
        case kGfxCmd_ScheduleBufferWriteJobs:
        case kGfxCmd_ScheduleDrawBufferJobs:
        {
            const GfxCmdBufferJobs c = Get<GfxCmdBufferJobs>(s);
            if (c.count < 0 || c.count > 65536)
            {
                corrupt = true;
                break;
            }
            const FencedRecord* records = c.count > 0 ? GetInPlace<FencedRecord>(s, size_t(c.count)) : nullptr;
            DynamicVBOChunk chunk;
            if (id == kGfxCmd_ScheduleDrawBufferJobs)
                chunk = Get<DynamicVBOChunk>(s);
            // The records name the client's buffers; the real device gets its own.
            dynamic_array<FencedRecord> copy(kMemTempAlloc);
            copy.assign(records, records + c.count);
            for (FencedRecord& record : copy)
            {
                record.vertexBuffer = RealOf(record.vertexBuffer);
                record.indexBuffer = RealOf(record.indexBuffer);
            }
            BufferJobFunc* function = FromGfxPtr<BufferJobFunc>(c.function);
            if (id == kGfxCmd_ScheduleBufferWriteJobs)
                real.ScheduleBufferWriteJobs(function, copy.data(), c.count);
            else
                real.ScheduleDrawBufferJobs(function, copy.data(), c.count, GfxPrimitiveType(c.topology), chunk);
            publish = true;
            break;
        }
        case kGfxCmd_BeginDynamicBatching:
        {
            const GfxCmdBeginBatching c = Get<GfxCmdBeginBatching>(s);
            real.BeginDynamicBatching(c.bindings, c.channelMask, c.stride,
                                      RealOf(FromGfxPtr<VertexDeclaration>(c.declaration)), c.vertexCount, c.indexCount,
                                      GfxPrimitiveType(c.topology));
            break;
        }
        case kGfxCmd_AddStaticBatchStats:
        case kGfxCmd_AddDynamicBatchStats:
        {
            const GfxCmdThreeValues c = Get<GfxCmdThreeValues>(s);
            if (id == kGfxCmd_AddStaticBatchStats)
                real.AddStaticBatchStats(c.a, c.b, c.c);
            else
                real.AddDynamicBatchStats(c.a, c.b, c.c);
            publish = true;
            break;
        }
        case kGfxCmd_DynamicBatchMesh:
        {
            const GfxCmdBatchMesh c = Get<GfxCmdBatchMesh>(s);
            real.DynamicBatchMesh(c.instance, c.vertices, c.firstVertex, c.vertexCount,
                                  FromGfxPtr<const uint16_t>(c.indices), c.indexCount, c.transformFlags);
            publish = true;
            break;
        }
        case kGfxCmd_DynamicBatchGeometry:
        {
            const GfxCmdBatchGeometry c = Get<GfxCmdBatchGeometry>(s);
            real.DynamicBatchGeometry(reinterpret_cast<GfxDevice::BatchGeometryWriter>(c.writer),
                                      FromGfxPtr<void>(c.userData), c.vertexCount, c.indexCount);
            publish = true;
            break;
        }
        case kGfxCmd_DynamicBatchSprite:
        {
            const GfxCmdBatchSprite c = Get<GfxCmdBatchSprite>(s);
            real.DynamicBatchSprite(c.instance, FromGfxPtr<const void>(c.vertices), c.vertexCount,
                                    FromGfxPtr<const uint16_t>(c.indices), c.indexCount, c.color);
            publish = true;
            break;
        }
        case kGfxCmd_EndDynamicBatching:
            real.EndDynamicBatching(Get<uint32_t>(s));
            publish = true;
            break;
        case kGfxCmd_AddSetPassCall:
            real.AddSetPassCall();
            break;
        case kGfxCmd_ReleaseSharedMeshData:
            real.ReleaseSharedMeshData(GetPtr<ThreadSharedObject>(s));
            break;
        case kGfxCmd_ReleaseSharedTextureData:
            real.ReleaseSharedTextureData(GetPtr<ThreadSharedObject>(s));
            break;
        case kGfxCmd_ReleaseSharedObject:
            real.ReleaseSharedObject(GetPtr<ThreadSharedObject>(s));
            break;
        case kGfxCmd_CreateGPUSkinPoseBuffer:
            GetPtr<ThreadedGPUSkinPoseBuffer>(s)->real = real.CreateGPUSkinPoseBuffer();
            break;
        case kGfxCmd_DeleteGPUSkinPoseBuffer:
        {
            ThreadedGPUSkinPoseBuffer* buffer = GetPtr<ThreadedGPUSkinPoseBuffer>(s);
            if (buffer->real != nullptr)
                real.DeleteGPUSkinPoseBuffer(buffer->real);
            delete buffer;
            break;
        }
        case kGfxCmd_UpdateSkinPoseBuffer:
        {
            ThreadedGPUSkinPoseBuffer* buffer = GetPtr<ThreadedGPUSkinPoseBuffer>(s);
            const int32_t count = Get<int32_t>(s);
            if (count < 0)
            {
                corrupt = true;
                break;
            }
            const void* bones = ReadBulkData(s, size_t(count) * sizeof(Matrix4x4f), false);
            real.UpdateSkinPoseBuffer(buffer->real, static_cast<const Matrix4x4f*>(bones), count);
            break;
        }
        case kGfxCmd_SkinOnGPU:
        {
            const GfxCmdSkin c = Get<GfxCmdSkin>(s);
            real.SkinOnGPU(RealOf(FromGfxPtr<VertexBuffer>(c.source)), RealOf(FromGfxPtr<VertexBuffer>(c.skin)),
                           RealOf(FromGfxPtr<VertexBuffer>(c.destination)),
                           RealOf(FromGfxPtr<GPUSkinPoseBuffer>(c.poses)), c.vertexCount, c.bonesPerVertex, c.flags,
                           c.runNow != 0);
            publish = true;
            break;
        }
        case kGfxCmd_CreateRenderColorSurface:
        {
            const GfxCmdColorSurface c = Get<GfxCmdColorSurface>(s);
            FromGfxPtr<ClientRenderSurface>(c.record)->real = real.CreateRenderColorSurface(
                c.texture, c.width, c.height, c.samples, c.depth, c.dimension, c.format, c.flags);
            publish = true;
            break;
        }
        case kGfxCmd_CreateRenderDepthSurface:
        {
            const GfxCmdDepthSurface c = Get<GfxCmdDepthSurface>(s);
            FromGfxPtr<ClientRenderSurface>(c.record)->real =
                real.CreateRenderDepthSurface(c.texture, c.width, c.height, c.samples, c.dimension, c.format, c.flags);
            publish = true;
            break;
        }
        case kGfxCmd_DestroyRenderSurface:
        {
            ClientRenderSurface* record = GetPtr<ClientRenderSurface>(s);
            if (record->real != nullptr)
                real.DestroyRenderSurface(record->real);
            delete record;
            publish = true;
            break;
        }
        case kGfxCmd_DiscardContents:
        {
            ClientRenderSurface* record = GetPtr<ClientRenderSurface>(s);
            real.DiscardContents(record->real);
            publish = true;
            break;
        }
        case kGfxCmd_SetRenderTargets:
        {
            RenderTargetSetup setup = Get<RenderTargetSetup>(s);
            ReplaceSetupSurfaces(setup, real);
            real.SetRenderTargets(setup);
            publish = true;
            break;
        }
        case kGfxCmd_ResolveColorSurface:
        case kGfxCmd_ResolveDepthIntoTexture:
        {
            const GfxCmdTwoPtrs c = Get<GfxCmdTwoPtrs>(s);
            RenderSurfaceBase* a = RealOf(FromGfxPtr<RenderSurfaceBase>(c.a));
            RenderSurfaceBase* b = RealOf(FromGfxPtr<RenderSurfaceBase>(c.b));
            if (id == kGfxCmd_ResolveColorSurface)
                real.ResolveColorSurface(a, b);
            else
                real.ResolveDepthIntoTexture(a, b);
            publish = true;
            break;
        }
        case kGfxCmd_RenderSurfaceHint:
        {
            const GfxCmdSurfaceHint c = Get<GfxCmdSurfaceHint>(s);
            real.RenderSurfaceHint(RealOf(FromGfxPtr<RenderSurfaceBase>(c.surface)), c.mode, c.hint);
            publish = true;
            break;
        }
        case kGfxCmd_RegisterNativeTexture:
        {
            const GfxCmdRegisterNative c = Get<GfxCmdRegisterNative>(s);
            real.RegisterNativeTexture(c.texture, NativeTexturePtr(c.native), c.dimension);
            break;
        }
        case kGfxCmd_UnregisterNativeTexture:
            real.UnregisterNativeTexture(Get<uint32_t>(s));
            break;
        case kGfxCmd_UploadTexture2D:
        {
            const GfxCmdUpload2D c = Get<GfxCmdUpload2D>(s);
            const void* data = ReadBulkData(s, c.size, (c.flags & kGfxUploadByReference) != 0);
            real.UploadTexture2D(c.texture, c.dimension, static_cast<const uint8_t*>(data), c.size, c.width, c.height,
                                 c.format, c.mipCount, c.flags, c.colorSpace);
            m_Scratch.clear_dealloc();
            publish = true;
            break;
        }
        case kGfxCmd_UploadTextureSubData2D:
        {
            const GfxCmdUploadSub2D c = Get<GfxCmdUploadSub2D>(s);
            const void* data = ReadBulkData(s, c.size, false);
            real.UploadTextureSubData2D(c.texture, static_cast<const uint8_t*>(data), c.size, c.mipLevel, c.x, c.y,
                                        c.width, c.height, c.format, c.colorSpace);
            m_Scratch.clear_dealloc();
            publish = true;
            break;
        }
        case kGfxCmd_UploadTextureCube:
        {
            const GfxCmdUploadCube c = Get<GfxCmdUploadCube>(s);
            const void* data = ReadBulkData(s, c.size, (c.flags & kGfxUploadByReference) != 0);
            real.UploadTextureCube(c.texture, static_cast<const uint8_t*>(data), c.size, c.faceDataSize, c.width,
                                   c.format, c.mipCount, c.flags, c.colorSpace);
            m_Scratch.clear_dealloc();
            publish = true;
            break;
        }
        case kGfxCmd_UploadTexture3D:
        {
            const GfxCmdUpload3D c = Get<GfxCmdUpload3D>(s);
            const void* data = ReadBulkData(s, c.size, (c.flags & kGfxUploadByReference) != 0);
            real.UploadTexture3D(c.texture, static_cast<const uint8_t*>(data), c.size, c.width, c.height, c.depth,
                                 c.format, c.mipCount, c.flags);
            m_Scratch.clear_dealloc();
            publish = true;
            break;
        }
        case kGfxCmd_DeleteTexture:
            real.DeleteTexture(Get<uint32_t>(s));
            publish = true;
            break;
        case kGfxCmd_DeviceQuery:
        {
            const GfxCmdDeviceQuery c = Get<GfxCmdDeviceQuery>(s);
            *FromGfxPtr<uint64_t>(c.result) = real.DeviceQuery(c.values);
            s.ReleaseReadData();
            m_Reply.Signal();
            break;
        }
        case kGfxCmd_DeviceDataCommand:
        {
            const GfxCmdDeviceData c = Get<GfxCmdDeviceData>(s);
            const void* data = c.size != 0 ? ReadBulkData(s, c.size, false) : nullptr;
            real.DeviceDataCommand(c.values, data, c.size, c.extra);
            m_Scratch.clear_dealloc();
            publish = true;
            break;
        }
        case kGfxCmd_BeginFrame:
            real.BeginFrame();
            break;
        case kGfxCmd_EndFrame:
            real.EndFrame();
            break;
        case kGfxCmd_PresentFrame:
        {
            const GfxCmdPresent c = Get<GfxCmdPresent>(s);
            if (c.hasRecord)
                real.RequestPresentFrame(GetInPlace<uint8_t>(s, 36));
            else
                real.PresentFrame();
            s.ReleaseReadData();
            if (c.signal & 1)
                m_Semaphores[kGfxWorkerPresentSemaphore].Signal();
            break;
        }
        case kGfxCmd_HandleInvalidState:
            *GetPtr<bool>(s) = real.HandleInvalidState();
            s.ReleaseReadData();
            m_Reply.Signal();
            break;
        case kGfxCmd_FinishRendering:
            real.FinishRendering();
            s.ReleaseReadData();
            m_Reply.Signal();
            break;
        case kGfxCmd_InsertCPUFence:
            s.ReleaseReadData();
            m_ExecutedFences.fetch_add(1, std::memory_order_release);
            m_Semaphores[kGfxWorkerFenceSemaphore].Signal();
            break;
        case kGfxCmd_ImmediateVertex:
        case kGfxCmd_ImmediateNormal:
        case kGfxCmd_ImmediateTexCoordAll:
        {
            float v[3];
            std::memcpy(v, GetInPlace<float>(s, 3), sizeof(v));
            if (id == kGfxCmd_ImmediateVertex)
                real.ImmediateVertex(v[0], v[1], v[2]);
            else if (id == kGfxCmd_ImmediateNormal)
                real.ImmediateNormal(v[0], v[1], v[2]);
            else
                real.ImmediateTexCoordAll(v[0], v[1], v[2]);
            publish = true;
            break;
        }
        case kGfxCmd_ImmediateColor:
        {
            float v[4];
            std::memcpy(v, GetInPlace<float>(s, 4), sizeof(v));
            real.ImmediateColor(v[0], v[1], v[2], v[3]);
            publish = true;
            break;
        }
        case kGfxCmd_ImmediateTexCoord:
        {
            const GfxCmdTexCoord c = Get<GfxCmdTexCoord>(s);
            real.ImmediateTexCoord(c.unit, c.x, c.y, c.z);
            publish = true;
            break;
        }
        case kGfxCmd_ImmediateBegin:
        {
            const GfxCmdImmediateBegin c = Get<GfxCmdImmediateBegin>(s);
            VertexChannelBindings bindings;
            if (c.hasBindings & 0xFFu)
                bindings = Get<VertexChannelBindings>(s);
            real.ImmediateBegin(GfxPrimitiveType(c.topology), (c.hasBindings & 0xFFu) ? &bindings : nullptr);
            break;
        }
        case kGfxCmd_ImmediateEnd:
            real.ImmediateEnd();
            publish = true;
            break;
        case kGfxCmd_ReadbackImage:
        {
            const GfxCmdReadback c = Get<GfxCmdReadback>(s);
            *FromGfxPtr<uint8_t>(c.result) =
                real.ReadbackImage(c.x, c.y, c.width, c.height, FromGfxPtr<uint8_t>(c.destination)) ? 1 : 0;
            s.ReleaseReadData();
            m_Reply.Signal();
            break;
        }
        case kGfxCmd_ReadbackIntoTexture:
        {
            const GfxCmdReadbackTexture c = Get<GfxCmdReadbackTexture>(s);
            *FromGfxPtr<uint8_t>(c.result) =
                real.ReadbackIntoTexture(c.texture, c.x, c.y, c.width, c.height, c.destX, c.destY) ? 1 : 0;
            s.ReleaseReadData();
            m_Reply.Signal();
            break;
        }
        case kGfxCmd_GrabIntoRenderTexture:
        {
            const GfxCmdGrab c = Get<GfxCmdGrab>(s);
            real.GrabIntoRenderTexture(RealOf(FromGfxPtr<RenderSurfaceBase>(c.surface)), c.x, c.y, c.width, c.height);
            publish = true;
            break;
        }
        case kGfxCmd_ResetContextState:
            real.ResetContextState(int(Get<uint64_t>(s)));
            s.ReleaseReadData();
            m_Reply.Signal();
            break;
        case kGfxCmd_ResetFrameStats:
            real.ResetFrameStats();
            break;
        case kGfxCmd_BeginFrameStats:
            real.BeginFrameStats();
            m_ReaderBlockedAtStatsStart = s.GetReaderBlockedTime();
            break;
        case kGfxCmd_EndFrameStats:
        {
            real.EndFrameStats();
            const double waited = s.GetReaderBlockedTime() - m_ReaderBlockedAtStatsStart;
            real.GetFrameStats().frameTime -= float(waited);
            break;
        }
        case kGfxCmd_SaveStats:
            real.SaveStats();
            break;
        case kGfxCmd_RestoreStats:
            real.RestoreStats();
            break;
        case kGfxCmd_SynchronizeStats:
        {
            MutexAutoLock lock(m_StatsLock);
            m_StatsSnapshot = real.GetFrameStats();
            break;
        }
        case kGfxCmd_SetGlobalDepthBias:
        {
            const float bias = Get<float>(s);
            const float slope = Get<float>(s);
            real.SetGlobalDepthBias(bias, slope);
            break;
        }
        case kGfxCmd_SetWireframe:
            real.SetWireframe(Get<uint32_t>(s) != 0);
            break;
        case kGfxCmd_Quit:
            m_Quit = true;
            s.ReleaseReadData();
            m_Reply.Signal();
            break;
        case kGfxCmd_CreateIndexBuffer:
            GetPtr<ThreadedIndexBuffer>(s)->real = real.CreateIndexBuffer();
            break;
        case kGfxCmd_CreateVertexBuffer:
            GetPtr<ThreadedVertexBuffer>(s)->real = real.CreateVertexBuffer();
            break;
        case kGfxCmd_UpdateIndexBuffer:
        case kGfxCmd_UpdateVertexBuffer:
        {
            const GfxCmdBufferUpdate c = Get<GfxCmdBufferUpdate>(s);
            const void* data =
                c.hasData ? ReadBulkData(s, size_t(c.size), (c.flags & kGfxUploadByReference) != 0) : nullptr;
            if (id == kGfxCmd_UpdateIndexBuffer)
                real.UpdateIndexBuffer(RealOf(FromGfxPtr<IndexBuffer>(c.buffer)), c.usage, c.mode, size_t(c.size), data,
                                       c.flags);
            else
                real.UpdateVertexBuffer(RealOf(FromGfxPtr<VertexBuffer>(c.buffer)), c.usage, c.mode, size_t(c.size),
                                        data, c.flags);
            break;
        }
        case kGfxCmd_WriteIndexBuffer:
        case kGfxCmd_WriteVertexBuffer:
        {
            const GfxCmdBufferWrite c = Get<GfxCmdBufferWrite>(s);
            const void* data = ReadBulkData(s, size_t(c.size), false);
            const bool indices = id == kGfxCmd_WriteIndexBuffer;
            GfxBuffer* buffer = indices ? static_cast<GfxBuffer*>(RealOf(FromGfxPtr<IndexBuffer>(c.buffer)))
                                        : static_cast<GfxBuffer*>(RealOf(FromGfxPtr<VertexBuffer>(c.buffer)));
            const uint64_t bufferSize = buffer != nullptr ? buffer->sizeInBytes : 0;
            if (c.offset + c.size < c.offset || c.offset > bufferSize || c.size > bufferSize ||
                c.offset + c.size > bufferSize)
            {
                ErrorString(indices ? "Illegal offset/size in BeginWriteIndices()"
                                    : "Illegal offset/size in BeginWriteVertices()");
                break;
            }
            void* target =
                indices
                    ? real.BeginIndexBufferWrite(static_cast<IndexBuffer*>(buffer), size_t(c.offset), size_t(c.size))
                    : real.BeginVertexBufferWrite(static_cast<VertexBuffer*>(buffer), size_t(c.offset), size_t(c.size));
            if (target == nullptr)
                break;
            if (data != nullptr)
                std::memcpy(target, data, size_t(c.size));
            if (indices)
                real.EndIndexBufferWrite(static_cast<IndexBuffer*>(buffer), size_t(c.size));
            else
                real.EndVertexBufferWrite(static_cast<VertexBuffer*>(buffer), size_t(c.size));
            break;
        }
        case kGfxCmd_DeleteIndexBuffer:
        {
            ThreadedIndexBuffer* buffer = GetPtr<ThreadedIndexBuffer>(s);
            if (buffer->real != nullptr)
                real.DeleteIndexBuffer(buffer->real);
            delete buffer;
            break;
        }
        case kGfxCmd_DeleteVertexBuffer:
        {
            ThreadedVertexBuffer* buffer = GetPtr<ThreadedVertexBuffer>(s);
            if (buffer->real != nullptr)
                real.DeleteVertexBuffer(buffer->real);
            delete buffer;
            break;
        }
        case kGfxCmd_GetVertexDeclaration:
        {
            ThreadedVertexDeclaration* declaration = GetPtr<ThreadedVertexDeclaration>(s);
            const VertexChannelsLayout layout = Get<VertexChannelsLayout>(s);
            declaration->real = real.GetVertexDeclaration(layout);
            break;
        }
        case kGfxCmd_DrawBuffers:
        {
            const GfxCmdDrawBuffers c = Get<GfxCmdDrawBuffers>(s);
            // Counts come from the stream: check them before sizing anything.
            if (c.streamCount < 0 || c.streamCount > kGfxMaxDrawStreams || c.rangeCount < 0 || c.rangeCount > 65536)
            {
                corrupt = true;
                break;
            }
            VertexStreamSource streams[kGfxMaxDrawStreams];
            for (int i = 0; i < c.streamCount; ++i)
            {
                const GfxCmdDrawStream stream = Get<GfxCmdDrawStream>(s);
                streams[i] = VertexStreamSource{RealOf(FromGfxPtr<VertexBuffer>(stream.buffer)), stream.stride};
            }
            const DrawBuffersRange* ranges =
                c.rangeCount > 0 ? GetInPlace<DrawBuffersRange>(s, size_t(c.rangeCount)) : nullptr;
            real.DrawBuffers(RealOf(FromGfxPtr<IndexBuffer>(c.indexBuffer)), streams, c.streamCount, ranges,
                             c.rangeCount, RealOf(FromGfxPtr<VertexDeclaration>(c.declaration)), c.bindings);
            publish = true;
            break;
        }
        case kGfxCmd_DynamicVBOReleaseChunk:
        {
            const GfxCmdChunkRelease c = Get<GfxCmdChunkRelease>(s);
            DynamicVBO& vbo = real.GetDynamicVBO();
            DynamicVBOChunk chunk;
            chunk.handle = uint32_t(c.handle);
            const bool got = vbo.GetChunk(chunk, c.stride, c.vertices, c.indices, GfxPrimitiveType(c.topology));
            if (!got)
            {
                chunk.vertices = nullptr;
                chunk.indices = nullptr;
            }
            s.ReadStreamingData(chunk.vertices, size_t(c.vertices) * c.stride, 4, kGfxStreamingChunkSize);
            if (c.indices != 0)
                s.ReadStreamingData(chunk.indices, size_t(c.indices) * 2, 4, kGfxStreamingChunkSize);
            if (got)
                vbo.ReleaseChunk(chunk, c.vertices, c.indices);
            m_LastChunk = chunk;
            publish = true;
            break;
        }
        case kGfxCmd_DynamicVBODrawChunk:
        {
            const GfxCmdChunkDraw c = Get<GfxCmdChunkDraw>(s);
            DynamicVBOChunk chunk = m_LastChunk;
            chunk.stride = c.stride;
            chunk.topology = c.topology;
            chunk.vertexCount = c.vertexCount;
            chunk.indexCount = c.indexCount;
            if (chunk.vertices != nullptr)
                real.GetDynamicVBO().DrawChunk(chunk, c.bindings, RealOf(FromGfxPtr<VertexDeclaration>(c.declaration)));
            publish = true;
            break;
        }
        case kGfxCmd_RecycleDynamicVBO:
            real.RecycleDynamicVBO();
            publish = true;
            break;
        case kGfxCmd_CallDisplayList:
        {
            ThreadedDisplayList* list = GetPtr<ThreadedDisplayList>(s);
            // A call recorded inside another list carries no reference of its
            // own: the level takes one for this replay.
            if (list != nullptr && &s != m_Ring)
                list->AddRef();
            if (list == nullptr || m_Depth >= m_LevelCount || !list->ReadParameters(s))
            {
                if (list != nullptr)
                    list->Release();
                corrupt = true;
                break;
            }
            PushList(list);
            break;
        }
        case kGfxCmd_EndDisplayList:
            if (m_Depth > 0)
                PopList();
            break;
        case kGfxCmd_AllocRenderSurface:
        {
            ClientRenderSurface* record = GetPtr<ClientRenderSurface>(s);
            const uint32_t color = Get<uint32_t>(s);
            record->real = real.AllocRenderSurface((color & 0xFFu) != 0);
            publish = true;
            break;
        }
        case kGfxCmd_CopyRenderSurfaceDesc:
        {
            const GfxCmdTwoPtrs c = Get<GfxCmdTwoPtrs>(s);
            RenderSurfaceBase* to = RealOf(FromGfxPtr<RenderSurfaceBase>(c.a));
            const RenderSurfaceBase* from = RealOf(FromGfxPtr<RenderSurfaceBase>(c.b));
            if (to != nullptr && from != nullptr)
                real.CopyRenderSurfaceDesc(to, from);
            publish = true;
            break;
        }
        case kGfxCmd_DeallocRenderSurface:
        {
            ClientRenderSurface* record = GetPtr<ClientRenderSurface>(s);
            if (record->real != nullptr)
                real.DeallocRenderSurface(record->real);
            delete record;
            publish = true;
            break;
        }
        case kGfxCmd_AcquireThreadOwnership:
            real.AcquireThreadOwnership();
            SetGfxDeviceThread();
            s.ReleaseReadData();
            m_Reply.Signal();
            break;
        case kGfxCmd_ReleaseThreadOwnership:
            real.ReleaseThreadOwnership();
            s.ReleaseReadData();
            m_Reply.Signal();
            break;
        case kGfxCmd_IssuePluginEvent:
            real.IssuePluginEvent(Get<int32_t>(s));
            break;
        case kGfxCmd_IssuePluginEventAndData:
        {
            const GfxCmdPluginEventAndData c = Get<GfxCmdPluginEventAndData>(s);
            real.IssuePluginEventAndData(reinterpret_cast<GfxPluginEventCallback>(c.callback), c.eventID);
            break;
        }
        case kGfxCmd_SetComputeBufferData:
        {
            const GfxCmdComputeData c = Get<GfxCmdComputeData>(s);
            m_Scratch.resize_uninitialized(size_t(c.size));
            s.ReadStreamingData(m_Scratch.data(), size_t(c.size), 4, kGfxStreamingChunkSize);
            real.SetComputeBufferData(c.buffer, m_Scratch.data(), size_t(c.size));
            break;
        }
        case kGfxCmd_GetComputeBufferData:
        {
            const GfxCmdComputeRead c = Get<GfxCmdComputeRead>(s);
            real.GetComputeBufferData(c.buffer, FromGfxPtr<void>(c.destination), size_t(c.size));
            s.ReleaseReadData();
            m_Reply.Signal();
            break;
        }
        case kGfxCmd_CopyComputeBufferCount:
        {
            const GfxCmdThreeValues c = Get<GfxCmdThreeValues>(s);
            real.CopyComputeBufferCount(c.a, c.b, c.c);
            break;
        }
        case kGfxCmd_SetRandomWriteTargetTexture:
        case kGfxCmd_SetRandomWriteTargetBuffer:
        {
            const int32_t index = Get<int32_t>(s);
            const uint32_t value = Get<uint32_t>(s);
            if (id == kGfxCmd_SetRandomWriteTargetTexture)
                real.SetRandomWriteTargetTexture(index, value);
            else
                real.SetRandomWriteTargetBuffer(index, value);
            break;
        }
        case kGfxCmd_ClearRandomWriteTargets:
            real.ClearRandomWriteTargets();
            break;
        case kGfxCmd_CreateComputeProgram:
        {
            const GfxCmdComputeProgram c = Get<GfxCmdComputeProgram>(s);
            m_Scratch.resize_uninitialized(size_t(c.size));
            s.ReadStreamingData(m_Scratch.data(), size_t(c.size), 4, kGfxStreamingChunkSize);
            FromGfxPtr<ComputeProgramCell>(c.cell)->real = real.CreateComputeProgram(m_Scratch.data(), size_t(c.size));
            break;
        }
        case kGfxCmd_DestroyComputeProgram:
        {
            ComputeProgramCell* cell = GetPtr<ComputeProgramCell>(s);
            if (cell != nullptr)
                real.DestroyComputeProgram(cell->real);
            delete cell;
            break;
        }
        case kGfxCmd_ResolveComputeProgramResources:
        {
            const GfxCmdComputeResolve c = Get<GfxCmdComputeResolve>(s);
            real.ResolveComputeProgramResources(RealOf(FromGfxPtr<ComputeProgram>(c.cell)), FromGfxPtr<void>(c.tables));
            s.ReleaseReadData();
            m_Reply.Signal();
            break;
        }
        case kGfxCmd_CreateComputeConstantBuffers:
        case kGfxCmd_DestroyComputeConstantBuffers:
        {
            const int32_t count = Get<int32_t>(s);
            if (count < 0 || count > kGfxMaxComputeConstantBuffers)
            {
                corrupt = true;
                break;
            }
            ComputeConstantBufferCell* cells[kGfxMaxComputeConstantBuffers];
            uint32_t values[kGfxMaxComputeConstantBuffers];
            for (int i = 0; i < count; ++i)
            {
                cells[i] = GetPtr<ComputeConstantBufferCell>(s);
                values[i] = id == kGfxCmd_CreateComputeConstantBuffers ? (cells[i] ? cells[i]->size : 0)
                                                                       : (cells[i] ? uint32_t(cells[i]->handle) : 0);
            }
            if (id == kGfxCmd_CreateComputeConstantBuffers)
            {
                uint32_t handles[kGfxMaxComputeConstantBuffers] = {};
                real.CreateComputeConstantBuffers(count, values, handles);
                for (int i = 0; i < count; ++i)
                    if (cells[i] != nullptr)
                        cells[i]->handle = handles[i];
            }
            else
            {
                for (int i = 0; i < count; ++i)
                    delete cells[i];
                real.DestroyComputeConstantBuffers(count, values);
            }
            publish = true;
            break;
        }
        case kGfxCmd_CreateComputeBuffer:
        {
            const GfxCmdComputeBuffer c = Get<GfxCmdComputeBuffer>(s);
            real.CreateComputeBuffer(c.id, size_t(c.count), size_t(c.stride), c.flags);
            break;
        }
        case kGfxCmd_DestroyComputeBuffer:
            real.DestroyComputeBuffer(Get<uint32_t>(s));
            break;
        case kGfxCmd_UpdateComputeConstantBuffers:
        {
            const GfxCmdComputeUpdate c = Get<GfxCmdComputeUpdate>(s);
            if (c.count < 0 || c.count > kGfxMaxComputeConstantBuffers)
            {
                corrupt = true;
                break;
            }
            uint32_t handles[kGfxMaxComputeConstantBuffers];
            for (int i = 0; i < c.count; ++i)
            {
                const ComputeConstantBufferCell* cell = GetPtr<const ComputeConstantBufferCell>(s);
                handles[i] = cell != nullptr ? uint32_t(cell->handle) : 0;
            }
            real.UpdateComputeConstantBuffers(c.count, handles, FromGfxPtr<const void>(c.bindings));
            publish = true;
            break;
        }
        case kGfxCmd_UnimplementedComputeHook:
            real.UnimplementedComputeHook(RealOf(GetPtr<ComputeProgram>(s)));
            break;
        case kGfxCmd_UpdateComputeResources:
            real.UpdateComputeResources(GetPtr<const void>(s));
            publish = true;
            break;
        case kGfxCmd_DispatchComputeProgram:
        {
            const GfxCmdDispatch c = Get<GfxCmdDispatch>(s);
            real.DispatchComputeProgram(RealOf(FromGfxPtr<ComputeProgram>(c.cell)), c.x, c.y, c.z);
            break;
        }
        case kGfxCmd_DrawNullGeometry:
        {
            const GfxCmdNullGeometry c = Get<GfxCmdNullGeometry>(s);
            real.DrawNullGeometry(GfxPrimitiveType(c.topology), c.a, int(c.b));
            break;
        }
        case kGfxCmd_DrawNullGeometryIndirect:
        {
            const GfxCmdNullGeometry c = Get<GfxCmdNullGeometry>(s);
            real.DrawNullGeometryIndirect(GfxPrimitiveType(c.topology), ComputeBufferID(c.a), c.b);
            break;
        }
        case kGfxCmd_SetStereoTarget:
            real.SetStereoTarget(Get<int32_t>(s));
            break;
        case kGfxCmd_DisplayModuleNotifyA:
            real.DisplayModuleNotifyA(Get<int32_t>(s));
            break;
        case kGfxCmd_DisplayModuleNotifyB:
            real.DisplayModuleNotifyB(Get<int32_t>(s));
            break;
        case kGfxCmd_DisplayModuleNotifyC:
            real.DisplayModuleNotifyC(Get<int32_t>(s));
            break;
        case kGfxCmd_SetTextureName:
        {
            const uint32_t texture = Get<uint32_t>(s);
            const uint32_t length = Get<uint32_t>(s);
            real.SetTextureName(texture, GetText(s, length));
            break;
        }
        case kGfxCmd_SetRenderSurfaceName:
        case kGfxCmd_SetIndexBufferName:
        case kGfxCmd_SetVertexBufferName:
        case kGfxCmd_SetGpuProgramName:
        {
            const GfxCmdName c = Get<GfxCmdName>(s);
            const char* text = GetText(s, c.length);
            if (id == kGfxCmd_SetRenderSurfaceName)
                real.SetRenderSurfaceName(RealOf(FromGfxPtr<RenderSurfaceBase>(c.object)), text);
            else if (id == kGfxCmd_SetIndexBufferName)
                real.SetIndexBufferName(RealOf(FromGfxPtr<IndexBuffer>(c.object)), text);
            else if (id == kGfxCmd_SetVertexBufferName)
                real.SetVertexBufferName(RealOf(FromGfxPtr<VertexBuffer>(c.object)), text);
            else
                real.SetGpuProgramName(FromGfxPtr<GpuProgram>(c.object), text);
            break;
        }
        case kGfxCmd_QueryOptionalFeature:
            real.QueryOptionalFeature(Get<int32_t>(s));
            publish = true;
            break;
        default:
            ReportUnhandledCommand(id, lastId, s);
            corrupt = true;
            break;
    }

    if (corrupt)
    {
        if (IsHandledGfxCommand(id))
        {
            char message[96];
            std::snprintf(message, sizeof(message), "Gfx command %d carries counts beyond its limits", int(id));
            ErrorString(static_cast<const char*>(message));
        }
        AbandonReader(s);
        return false;
    }
    if (publish)
        s.ReleaseReadData();
    return true;
}
