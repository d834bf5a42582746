/*
 * Encodes device calls as commands for a worker that replays them on the real device, or passes
 * them straight to that device when the client is not recording. State the main thread may ask
 * about is stored first, and the call then goes through a gate on m_RecordingCommands or
 * m_Threaded. Startup must attach the real device before other use, because direct paths and
 * several getters dereference it. Operations that need an answer, such as FinishRendering and the
 * ownership pair, write to the ring of context 0 and wait for the worker's signal. Recording a
 * display list swaps in context 1, so the same writers fill a list instead. The macros at the end
 * expand the command table into the remaining writers.
 */
#include "Runtime/gfx/threaded/GfxDeviceClient.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/math/MatrixKernels.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDeviceCreation.h"
#include "Runtime/gfx/GfxDeviceResources.h"
#include "Runtime/gfx/GpuProgram.h"
#include "Runtime/gfx/GpuProgramParamSet.h"
#include "Runtime/gfx/ImmediateMode.h"
#include "Runtime/gfx/threaded/GfxCommandPayloads.h"
#include "Runtime/gfx/threaded/GfxCommands.h"
#include "Runtime/gfx/threaded/GfxDeviceWorker.h"
#include "Runtime/gfx/threaded/ThreadedDynamicVBO.h"

#include <cstring>

namespace
{
// Adapts the factory's signed flags to the unsigned mask that CreateClientGfxDevice tests.
GfxDevice* MakeClientDevice(int renderer, int flags)
{
    return CreateClientGfxDevice(renderer, static_cast<uint32_t>(flags));
}
} // namespace

// Hands over a function, not a device: the client and its worker are built when the factory calls
// it.
void RegisterGfxDeviceClient()
{
    SetGfxDeviceFactory(kGfxFactoryClient, &MakeClientDevice);
}

// Returns a device the caller owns, or null when the flags are refused or startup fails. With the
// direct flag the result is the real device itself, with no client in front of it.
GfxDevice* CreateClientGfxDevice(int renderer, uint32_t flags)
{
    // Tested first, so the direct flag wins over the other bits: the 0x18 check below is not
    // reached.
    if (flags & kGfxClientDirect)
        return CreateRealGfxDevice(renderer);
    // Bits 3 (no worker) and 4 (no thread) would leave nobody to replay the
    // commands; no caller sets them.
    VELTO_FAIL_IF_V((flags & 0x18u) != 0, "GfxDevice: a device client needs its worker", nullptr);

    const bool threaded = (flags & kGfxClientThreaded) != 0;
    ConsolePrintf("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    // The mode is set before the client is built and started. If startup fails, the branch below
    // replaces it with kGfxThreadingFailed, so no threaded or direct client is announced that does
    // not exist.
    SetGfxThreadingMode(threaded ? kGfxThreadingThreadedClient : kGfxThreadingDirectClient);
    GfxDeviceClient* client = new GfxDeviceClient(threaded);
    if (!client->Startup(renderer))
    {
        SetGfxThreadingMode(kGfxThreadingFailed);
        // Startup failed before AttachRealDevice, so m_RealDevice is still null and the destructor
        // skips the quit command and its wait.
        delete client;
        return nullptr;
    }
    return client;
}

// m_RecordingCommands starts out equal to m_Threaded: a threaded client writes commands from the
// beginning, while an unthreaded one does so during a display-list recording.
GfxDeviceClient::GfxDeviceClient(bool threaded)
    : m_Threaded(threaded), m_RecordingCommands(threaded), m_World(Matrix4x4f::IdentityTag()),
      m_View(Matrix4x4f::IdentityTag()), m_ProjectionAsSet(Matrix4x4f::IdentityTag()),
      m_DeviceProjection(Matrix4x4f::IdentityTag()), m_WorldView(Matrix4x4f::IdentityTag())
{
    m_ActiveCubeFace = -1;
    // Without a thread no ring is created, which is why the methods here that write through
    // BlockingStream() return or take the direct path first when m_Threaded is false.
    if (threaded)
        m_Contexts[0].stream->Create(ProducerConsumerStream::kModeThreaded, kGfxRingSize);
    // EndDisplayListRecording takes the finished recording as one block, from GetBuffer() and
    // GetUsedSize(), so this stream has to grow rather than wrap like the ring.
    m_Contexts[1].stream->Create(ProducerConsumerStream::kModeGrowable, 0);
    m_CurrentContext = &m_Contexts[0];
    m_CurrentStream = m_Contexts[0].stream;

    const Matrix4x4f identity{Matrix4x4f::IdentityTag()};
    std::memcpy(m_BuiltinParams.matrices[kShaderMatView].m, identity.m_Data, sizeof(identity.m_Data));
    std::memcpy(m_BuiltinParams.matrices[kShaderMatProj].m, identity.m_Data, sizeof(identity.m_Data));
    std::memcpy(m_BuiltinParams.matrices[kShaderMatViewProj].m, identity.m_Data, sizeof(identity.m_Data));

    // m_CurrentStream must already point at the ring here, since that is the stream the worker is
    // built with.
    m_Worker = new GfxDeviceWorker(kGfxWorkerLevels, m_CurrentStream);

    // These records stand for the back buffer before a real device exists; AttachRealDevice fills
    // in their real surfaces. They also become the active targets, in agreement with
    // m_ActiveColorCount starting at 1.
    ClientRenderSurface* color = new ClientRenderSurface();
    color->backBuffer = true;
    color->colorSurface = true;
    ClientRenderSurface* depth = new ClientRenderSurface();
    depth->backBuffer = true;
    depth->colorSurface = false;
    m_BackBufferColor = color;
    m_BackBufferDepth = depth;
    m_ActiveColor[0] = color;
    m_ActiveDepth = depth;
}

// The worker makes the device. On null the client stays unattached, and the caller has to delete
// it.
bool GfxDeviceClient::Startup(int renderer)
{
    GfxDevice* device = m_Worker->Startup(renderer, m_Threaded);
    if (device == nullptr)
        return false;
    AttachRealDevice(device);
    return true;
}

// Copies the values the main thread asks for later, then borrows the device for setup that has to
// run on this thread. In threaded mode the worker must be running already, because taking
// ownership waits for its reply.
void GfxDeviceClient::AttachRealDevice(GfxDevice* device)
{
    m_RealDevice = device;
    m_Renderer = device->GetRenderer();
    m_DeviceValue = device->GetDeviceValue();
    m_NativeContext = device->GetNativeContext();
    static_cast<ClientRenderSurface*>(m_BackBufferColor)->real = device->GetBackBufferColorSurface();
    static_cast<ClientRenderSurface*>(m_BackBufferDepth)->real = device->GetBackBufferDepthSurface();
    AcquireThreadOwnership();
    // The flag is what makes the downcast valid: a device without it must not be treated as a
    // GfxThreadableDevice.
    if (device->IsThreadableFlagSet())
        static_cast<GfxThreadableDevice*>(device)->OnThreadableDeviceCreated();
    // Made now, while the main thread owns the device: the main thread takes
    // chunk records from it later, while the worker uses it.
    device->GetDynamicVBO();
    ReleaseThreadOwnership();
}

// The order of teardown matters: resources go first, while commands still work, then the quit
// exchange, then the worker, and last the records that queued commands could have pointed at.
GfxDeviceClient::~GfxDeviceClient()
{
    // Objects give back what they hold through the client while the worker
    // still replays; the real device then finds nothing left to release.
    ReleaseGfxResourcesOfDevice(*this);
    // The base's buffers are client records: delete them while the worker
    // still replays.
    ReleaseSharedResources();
    // A null real device means startup failed, and the wait below would then have no running
    // worker to answer it.
    if (m_Threaded && m_RealDevice != nullptr)
    {
        ProducerConsumerStream& ring = *m_Contexts[0].stream;
        ring.WriteValueType<uint32_t>(kGfxCmd_Quit);
        SubmitAndWait(ring);
    }
    // Commands carry raw pointers to client records, so the back-buffer records are deleted after
    // the reply to Quit and not before.
    delete static_cast<ClientRenderSurface*>(m_BackBufferColor);
    delete static_cast<ClientRenderSurface*>(m_BackBufferDepth);
    m_BackBufferColor = m_BackBufferDepth = nullptr;
    m_Declarations.Clear();
    delete m_Worker;
    m_Worker = nullptr;
    // The worker freed what it was told to; what is left is the client's.
    while (GetIndexBufferList().IsLinked())
    {
        ThreadedIndexBuffer* buffer = static_cast<ThreadedIndexBuffer*>(GetIndexBufferList().next);
        // Unlinking before the delete moves the list head on. Without it the loop would reach the
        // freed record again.
        buffer->Unlink();
        // The staging block is an allocation apart from the record, and its address is lost once
        // the record is deleted.
        FreeStagingBlock(buffer->staging);
        delete buffer;
    }
    while (GetVertexBufferList().IsLinked())
    {
        ThreadedVertexBuffer* buffer = static_cast<ThreadedVertexBuffer*>(GetVertexBufferList().next);
        buffer->Unlink();
        FreeStagingBlock(buffer->staging);
        delete buffer;
    }
    // InternState hands the same record to every caller with an equal description, so no caller
    // can delete one; the caches keep them until the client goes.
    for (auto& entry : m_BlendStates)
        delete entry.second;
    for (auto& entry : m_DepthStates)
        delete entry.second;
    for (auto& entry : m_StencilStates)
        delete entry.second;
    for (auto& entry : m_RasterStates)
        delete entry.second;
    for (auto& entry : m_ConstantBuffers)
        delete entry.second;
}

// Writers.

void GfxDeviceClient::WriteCommand(uint32_t id)
{
    // The id comes first and the payload follows in the order the reader expects. Neither is
    // published before a submit, so a command can be written in pieces without the worker seeing
    // half of it.
    m_CurrentStream->WriteValueType<uint32_t>(id);
}

// Just the address enters the stream, so the object must stay alive until the command has been
// replayed.
void GfxDeviceClient::WritePointer(const void* pointer)
{
    m_CurrentStream->WriteValueType<GfxPtr>(ToGfxPtr(pointer));
}

void GfxDeviceClient::Submit()
{
    m_CurrentStream->SubmitWrites();
}

// Sends the bytes of a command whose header is already written. The size is not written here, so
// that header has to carry it. By reference, the caller's memory must stay valid and unchanged
// until the worker has read it.
void GfxDeviceClient::WriteBufferData(const void* data, size_t size, bool byReference)
{
    ProducerConsumerStream& stream = *m_CurrentStream;
    if (byReference)
    {
        WritePointer(data);
        stream.SubmitWrites();
        return;
    }
    // A block larger than half the ring goes out in chunks, so it needs no single free region of
    // that size. With a half size of 1000 bytes, 1000 bytes still go inline and 1001 are streamed.
    // A recording has no worker draining it, so there the growable stream takes the block whole.
    if (size > size_t(stream.GetHalfSize()) && !IsRecordingDisplayList())
    {
        stream.WriteStreamingData(data, size, 4, kGfxStreamingChunkSize);
        return;
    }
    // Publishes the header ahead of its bytes. For an empty upload this is also the final submit,
    // as the method returns just below.
    stream.SubmitWrites();
    if (size == 0)
        return;
    void* room = stream.GetWriteDataPointer(int32_t(size), 4);
    if (room != nullptr)
        std::memcpy(room, data, size);
    stream.SubmitWrites();
}

ProducerConsumerStream& GfxDeviceClient::BlockingStream()
{
    return *m_Contexts[0].stream;
}

// The command written last must be one the worker answers with a signal. The wait names no
// command, so a missing or extra signal would put later waits out of step.
void GfxDeviceClient::SubmitAndWait(ProducerConsumerStream& stream)
{
    stream.SubmitWrites();
    m_Worker->WaitForSignal();
}

// Marks the current recording as good for one playback: EndDisplayListRecording still calls the
// list, then releases it and returns false.
void GfxDeviceClient::MarkDiscard()
{
    m_CurrentContext->discard = true;
}

// Lifetime and cached state.

void GfxDeviceClient::InvalidateState()
{
    // The base state and the client's matrices are reset here at once, while the command at the
    // end resets the real device at the matching point in the command order.
    GfxDevice::InvalidateState();
    const Matrix4x4f identity{Matrix4x4f::IdentityTag()};
    m_World = m_View = m_ProjectionAsSet = m_DeviceProjection = m_WorldView = identity;
    std::memcpy(m_BuiltinParams.matrices[kShaderMatView].m, identity.m_Data, sizeof(identity.m_Data));
    std::memcpy(m_BuiltinParams.matrices[kShaderMatProj].m, identity.m_Data, sizeof(identity.m_Data));
    std::memcpy(m_BuiltinParams.matrices[kShaderMatViewProj].m, identity.m_Data, sizeof(identity.m_Data));
    m_TransformDirty = 3;
    SendInvalidateState();
}

void GfxDeviceClient::SetDeviceValue(int value)
{
    m_DeviceValue = value;
    SendSetDeviceValue(value);
}

// Clearing and render state.

void GfxDeviceClient::Clear(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    // While timing runs, the surfaces touched by the clear are marked with usage 1. A stencil
    // clear marks the depth surface, since the two share one surface. BeginFrameStats and
    // RequestPresentFrame set the back buffer's usage to 0 again.
    if (m_Stats.timingActive)
    {
        if (clearFlags & kGfxClearColor)
            for (int i = 0; i < m_ActiveColorCount; ++i)
                SetUsage(m_ActiveColor[i], 1);
        if (clearFlags & (kGfxClearDepth | kGfxClearStencil))
            SetUsage(m_ActiveDepth, 1);
    }
    SendClear(clearFlags, color, depth, stencil);
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool enable)
{
    // An unchanged flag sends nothing. A new flag does not update m_DeviceProjection here; it
    // enters that matrix at the next SetProjectionMatrix, so set the flag before the projection.
    if (enable == m_InvertProjectionMatrix)
        return;
    GfxDevice::SetInvertProjectionMatrix(enable);
    SendSetInvertProjectionMatrix(enable);
}

// Returns one record per distinct description, so equal states share a pointer and are created
// once on the device. Descriptions are compared as raw bytes, which means two that differ in any
// copied byte get separate records.
template <typename Record, typename Desc, typename Map, typename CreateFn>
Record* GfxDeviceClient::InternState(Map& cache, const Desc& desc, uint32_t id, CreateFn create)
{
    // The braces zero the key. Without them a 9-byte description would leave 3 undefined bytes in
    // a 12-byte key, and equal descriptions could miss each other in the map.
    typename Map::key_type key{};
    // Descriptions shorter than the key leave its tail zero.
    std::memcpy(key.data(), &desc, sizeof(Desc) < key.size() ? sizeof(Desc) : key.size());
    auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    Record* record = new Record();
    // The command carries just the record's address, so the description must be stored in the
    // record before the command is submitted.
    record->sourceState = desc;
    cache.emplace(key, record);
    // When not recording, the real state is made at once. Otherwise the record is returned before
    // its real state exists; later commands may still name it, because they are replayed after the
    // creation.
    if (!m_RecordingCommands)
    {
        record->real = create(desc);
        return record;
    }
    WriteCommand(id);
    WritePointer(record);
    Submit();
    return record;
}

DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    return InternState<ClientBlendState>(m_BlendStates, state, kGfxCmd_CreateBlendState,
                                         [&](const GfxBlendState& d) { return m_RealDevice->CreateBlendState(d); });
}

DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    return InternState<ClientDepthState>(m_DepthStates, state, kGfxCmd_CreateDepthState,
                                         [&](const GfxDepthState& d) { return m_RealDevice->CreateDepthState(d); });
}

DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    return InternState<ClientStencilState>(m_StencilStates, state, kGfxCmd_CreateStencilState,
                                           [&](const GfxStencilState& d)
                                           { return m_RealDevice->CreateStencilState(d); });
}

DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    return InternState<ClientRasterState>(m_RasterStates, state, kGfxCmd_CreateRasterState,
                                          [&](const GfxRasterState& d) { return m_RealDevice->CreateRasterState(d); });
}

// Writes no command. The value is kept in the client and in the current context, and a new
// recording starts with 0 in its own context whatever the client holds.
void GfxDeviceClient::SetStencilRefBase(int value)
{
    m_StencilRefBase = value;
    m_CurrentContext->stencilRefBase = value;
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    // GetSRGBWrite answers from this copy, so the main thread need not wait for the worker.
    m_SRGBWrite = enable;
    SendSetSRGBWrite(enable);
}

void GfxDeviceClient::SetUserBackfaceMode(bool enable)
{
    m_UserBackfaceMode = enable;
    SendSetUserBackfaceMode(enable);
}

void GfxDeviceClient::SetForceCullMode(int cullMode)
{
    m_ForcedCullMode = cullMode;
    SendSetForceCullMode(cullMode);
}

void GfxDeviceClient::SetWireframe(bool wire)
{
    m_Wireframe = wire;
    SendSetWireframe(wire);
}

// Transforms.

void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_World = matrix;
    // A new world matrix sets bit 0 and a new view sets bits 0 and 1. GetWorldViewMatrix
    // recomputes on any nonzero value.
    m_TransformDirty |= 1u;
    SendSetWorldMatrix(matrix);
}

void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_View = matrix;
    m_TransformDirty |= 3u;
    std::memcpy(m_BuiltinParams.matrices[kShaderMatView].m, matrix.m_Data, sizeof(matrix.m_Data));
    Matrix4x4f viewProjection;
    // The product is formed here and not in SetProjectionMatrix, so a projection has to be set
    // before the view that goes with it.
    MultiplyMatrices4x4(&m_DeviceProjection, &m_View, &viewProjection);
    std::memcpy(m_BuiltinParams.matrices[kShaderMatViewProj].m, viewProjection.m_Data, sizeof(viewProjection.m_Data));
    // Setting the view drops the world matrix. Callers set the view first and the world second; in
    // the reverse order the world matrix is lost.
    m_World = Matrix4x4f(Matrix4x4f::IdentityTag());
    SendSetViewMatrix(matrix);
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionAsSet = matrix;
    m_DeviceProjection = matrix;
    // Converts the copy in place on the main thread, in threaded mode too, so this device call
    // must not depend on state the worker may be changing.
    m_RealDevice->CalculateDeviceProjectionMatrix(m_DeviceProjection, m_Renderer != kGfxRendererMetal,
                                                  m_InvertProjectionMatrix);
    std::memcpy(m_BuiltinParams.matrices[kShaderMatProj].m, m_DeviceProjection.m_Data,
                sizeof(m_DeviceProjection.m_Data));
    // The command carries the matrix as the caller set it. The converted copy serves the main
    // thread's getters and the built-in shader parameters.
    SendSetProjectionMatrix(matrix);
}

// Multiplies on demand and keeps the product in mutable members, so several world and view changes
// in a row cost one multiplication. Despite the const it writes to the object, so it must not run
// on two threads at once.
void GfxDeviceClient::GetWorldViewMatrix(Matrix4x4f& matrix) const
{
    if (m_TransformDirty != 0)
    {
        MultiplyMatrices4x4(&m_View, &m_World, &m_WorldView);
        m_TransformDirty = 0;
    }
    matrix = m_WorldView;
}

void GfxDeviceClient::SetLODFade(float value)
{
    GfxDevice::SetLODFade(value);
    SendSetLODFade(value);
}

void GfxDeviceClient::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    SendSetViewport(rect);
}

void GfxDeviceClient::SetScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    m_ScissorState = 1;
    SendSetScissorRect(rect);
}

void GfxDeviceClient::DisableScissor()
{
    // The rectangle is kept, so GetScissorRect still returns the last one while the scissor is
    // off.
    m_ScissorState = 0;
    SendDisableScissor();
}

// Frames, fences and statistics.

bool GfxDeviceClient::DefersStatsReset() const
{
    // A threaded client's counters belong to the worker, so the answer is fixed; an unthreaded
    // client asks its device.
    return m_Threaded ? true : m_RealDevice->DefersStatsReset();
}

void GfxDeviceClient::BeginFrame()
{
    m_InsideFrame = true;
    // No display module is installed here, so the pacing wait always applies.
    if (m_RecordingCommands && m_PresentPending && m_Threaded)
    {
        // Keeps the main thread from running ahead by more than the presents still pending. If the
        // main thread owns the device, the wait is skipped and the flag stays set for a later
        // BeginFrame.
        m_Worker->WaitOnSemaphore(kGfxWorkerPresentSemaphore);
        m_PresentPending = false;
    }
    SendBeginFrame();
    m_NativeContext = m_RealDevice->GetNativeContext();
}

void GfxDeviceClient::EndFrame()
{
    // An end without an open frame sends nothing, so the worker does not see a frame closed twice,
    // for example after HandleInvalidState has already closed it.
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    SendEndFrame();
}

void GfxDeviceClient::RequestPresentFrame(const void* data)
{
    SetUsage(m_BackBufferColor, 0);
    SetUsage(m_BackBufferDepth, 0);
    if (!m_RecordingCommands)
    {
        if (data != nullptr)
            m_RealDevice->RequestPresentFrame(data);
        else
            m_RealDevice->PresentFrame();
        return;
    }
    // A present inside a display list is never waited for.
    const bool wasPending = m_PresentPending || IsRecordingDisplayList();
    if (!IsRecordingDisplayList())
        m_PresentPending = true;
    ++m_PresentCounter;
    WriteCommand(kGfxCmd_PresentFrame);
    // The first byte is 1 when no earlier present is still unwaited. Two presents in a row send 1
    // and then 0, matching the single semaphore wait that BeginFrame makes for both. Inside a
    // display list it is 0.
    WriteValue(GfxCmdPresent{uint8_t(wasPending ? 0 : 1), uint8_t(data != nullptr ? 1 : 0), {0, 0}, m_PresentCounter});
    if (data != nullptr)
    {
        // The data is copied inline, so the caller's memory is needed just for this call. The
        // second flag byte tells the reader whether these bytes follow.
        void* room = m_CurrentStream->GetWriteDataPointer(36, 4);
        if (room != nullptr)
            std::memcpy(room, data, 36);
    }
    Submit();
}

bool GfxDeviceClient::IsValidState()
{
    // Before a real device is attached there is nothing that could have been lost, so the client
    // reports a valid state.
    return m_RealDevice == nullptr || m_RealDevice->IsValidState();
}

// Rebuilds the device on the main thread. True means the device is usable, either because it was
// valid already or because the rebuild worked. After a failed rebuild an open frame stays closed.
bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    // Render textures do not survive the rebuild; releasing them also makes
    // the back buffer the target again.
    ReloadGfxResources(kGfxReloadRenderTextures);
    RenderTargetSetup setup;
    setup.color[0] = m_BackBufferColor;
    setup.depth = m_BackBufferDepth;
    setup.colorCount = 1;
    SetRenderTargets(setup);
    const bool wasInsideFrame = m_InsideFrame;
    if (wasInsideFrame)
        EndFrame();
    // The frame has to be closed before this. Taking ownership waits on the ring, so the commands
    // submitted so far are replayed before the rebuild starts.
    AcquireThreadOwnership();
    const bool result = m_RealDevice->HandleInvalidState();
    ReleaseThreadOwnership();
    if (wasInsideFrame && result)
    {
        BeginFrame();
        return true;
    }
    return result;
}

void GfxDeviceClient::FinishRendering()
{
    if (!m_Threaded)
        return m_RealDevice->FinishRendering();
    // The wait covers what was submitted to the ring before it. Commands still being recorded into
    // a display list are not part of it.
    ProducerConsumerStream& ring = BlockingStream();
    ring.WriteValueType<uint32_t>(kGfxCmd_FinishRendering);
    SubmitAndWait(ring);
}

uint32_t GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    ProducerConsumerStream& ring = BlockingStream();
    ring.WriteValueType<uint32_t>(kGfxCmd_InsertCPUFence);
    ring.SubmitWrites();
    // The number is counted here and not sent back by the worker, so each fence command must be
    // counted exactly once or the two sides drift apart. With the counter at 4, this fence is 5.
    return ++m_FenceCounter;
}

void GfxDeviceClient::SetFenceCountersForTests(uint32_t value)
{
    // The worker reads its counter only after fences it has not seen yet.
    FinishRendering();
    m_FenceCounter = value;
    m_Worker->SetExecutedFencesForTests(int32_t(value));
}

void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    // Fence 0 is what unthreaded clients hand out: never reported, even once
    // the counter has passed 2^31.
    if (!m_Threaded || fence == 0)
        return;
    // Signed differences: the counters may wrap.
    if (int32_t(fence - m_FenceCounter) < 1)
    {
        // With the counter at 2 and fence 0xFFFFFFFF the signed difference is -3, so a fence from
        // before the wrap is waited for. With fence 3 the difference is 1: it has not been handed
        // out yet and goes to the error below.
        m_Worker->WaitOnCPUFence(fence);
        return;
    }
    ErrorString("CPU fence is invalid or very old!");
}

// Moves the device from the worker to the main thread. The worker lets go and signals before this
// thread takes over, so the two do not hold it together. Nested calls just raise the count.
void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (m_OwnershipNesting++ > 0)
        return;
    ProducerConsumerStream& ring = BlockingStream();
    ring.WriteValueType<uint32_t>(kGfxCmd_ReleaseThreadOwnership);
    SubmitAndWait(ring);
    m_RealDevice->AcquireThreadOwnership();
    SetGfxDeviceThread();
    // From here on, calls gated by m_RecordingCommands go straight to the real device, until the
    // matching release.
    m_RecordingCommands = false;
}

// Undoes the acquire in mirrored order: this thread lets go first, then the worker is told to take
// the device and is waited for.
void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (!m_Threaded)
        return;
    // The count is compared before it drops: from 2 to 1 the device stays here, from 1 to 0 it is
    // handed back. Each release needs its own acquire.
    if (m_OwnershipNesting-- > 1)
        return;
    m_RealDevice->ReleaseThreadOwnership();
    m_RecordingCommands = true;
    ProducerConsumerStream& ring = BlockingStream();
    ring.WriteValueType<uint32_t>(kGfxCmd_AcquireThreadOwnership);
    SubmitAndWait(ring);
}

void GfxDeviceClient::ResetFrameStats()
{
    // Only the frame's own values: the counters are the worker's to reset.
    std::memset(m_Stats.counters.reserved16 + 8, 0, 4);
    m_Stats.counters.extraValues[0] = m_Stats.counters.extraValues[1] = 0;
    m_Stats.frameTime = 0.0f;
    SendResetFrameStats();
}

void GfxDeviceClient::BeginFrameStats()
{
    SetUsage(m_BackBufferColor, 0);
    SetUsage(m_BackBufferDepth, 0);
    m_Stats.BeginFrameTiming();
    if (!m_RecordingCommands)
        return m_RealDevice->BeginFrameStats();
    // EndFrameStats subtracts the growth of this value: 2.0 here and 2.5 there takes 0.5 off the
    // frame time. Both readings use m_CurrentStream, so begin and end must run on the same stream.
    m_WriterBlockedAtStatsStart = m_CurrentStream->GetWriterBlockedTime();
    // No submit follows, so the command is published together with the next one that submits.
    WriteCommand(kGfxCmd_BeginFrameStats);
}

void GfxDeviceClient::EndFrameStats()
{
    m_Stats.EndFrameTiming();
    if (!m_RecordingCommands)
        return m_RealDevice->EndFrameStats();
    // Time spent waiting for ring space is not the frame's work.
    m_Stats.frameTime -= float(m_CurrentStream->GetWriterBlockedTime() - m_WriterBlockedAtStatsStart);
    WriteCommand(kGfxCmd_EndFrameStats);
}

void GfxDeviceClient::SaveStats()
{
    GfxDevice::SaveStats();
    SendSaveStats();
}

void GfxDeviceClient::RestoreStats()
{
    GfxDevice::RestoreStats();
    SendRestoreStats();
}

// In threaded mode this takes the counters the worker saved last and then asks for new ones
// without waiting. The numbers are therefore those of an earlier request, not of the commands just
// written.
void GfxDeviceClient::SynchronizeStats()
{
    if (!m_Threaded)
    {
        m_Stats.counters = m_RealDevice->GetFrameStats().counters;
        return;
    }
    GfxDeviceStats snapshot;
    m_Worker->GetLastFrameStats(snapshot);
    // Copies the counters alone, so the frame time measured on the main thread survives.
    m_Stats.counters = snapshot.counters;
    ProducerConsumerStream& ring = BlockingStream();
    ring.WriteValueType<uint32_t>(kGfxCmd_SynchronizeStats);
    ring.SubmitWrites();
}

void GfxDeviceClient::FlushCommands()
{
    // Only wakes a worker that waits for data: what is written stays
    // unpublished until its command's own submit.
    if (m_Threaded)
        m_CurrentStream->WakeReader();
}

// Display lists.

bool GfxDeviceClient::BeginDisplayListRecording()
{
    // The depth is also the index into m_Contexts, which has two elements, so a second level is
    // refused before any state changes.
    VELTO_FAIL_IF_V(m_DisplayListDepth >= 1, "Display-list recording does not nest", false);
    DisplayListRecordingContext& previous = *m_CurrentContext;
    DisplayListRecordingContext& next = m_Contexts[++m_DisplayListDepth];
    // The recording inherits the active stages, so IsShaderActive gives the same answers until
    // shaders are set inside the list.
    std::memcpy(next.stageActive, previous.stageActive, sizeof(next.stageActive));
    next.setsShaders = false;
    next.stencilRefBase = 0;
    m_CurrentContext = &next;
    m_CurrentStream = next.stream;
    // Set even for an unthreaded client or one that owns the device, so gated calls are encoded
    // instead of carried out.
    m_RecordingCommands = true;
    return true;
}

// Turns the recorded bytes into a list, restores the outer context and plays the list once.
// outList stays null unless the list can be used again.
bool GfxDeviceClient::EndDisplayListRecording(ThreadedDisplayList*& outList, const GpuProgramPropertySource* properties)
{
    outList = nullptr;
    VELTO_FAIL_IF_V(m_DisplayListDepth == 0, "No display list is being recorded", false);
    DisplayListRecordingContext& context = *m_CurrentContext;
    // The end marker must be the last thing written, since the list is built from the used size
    // right after it.
    WriteCommand(kGfxCmd_EndDisplayList);
    ProducerConsumerStream& stream = *context.stream;
    // Read before Reset() clears the context. The list is likewise built before that, as it needs
    // the stream's buffer and the context's patches.
    const bool discard = context.discard;
    ThreadedDisplayList* list = velto::NewWithLabel<ThreadedDisplayList>(kMemGfxThread, stream.GetBuffer(),
                                                                         size_t(stream.GetUsedSize()), context, this);
    context.Reset();

    --m_DisplayListDepth;
    m_CurrentContext = &m_Contexts[m_DisplayListDepth];
    m_CurrentStream = m_CurrentContext->stream;
    // Worked out afresh from the outer state: commands are written again if the client is threaded
    // and the main thread does not hold the device.
    m_RecordingCommands = m_Threaded && m_OwnershipNesting == 0;

    // Called after the switch back, so the playback goes through the outer context. Called
    // earlier, it would act on the context that has just been emptied.
    list->Call(properties);
    if (discard)
    {
        list->Release();
        return false;
    }
    outList = list;
    return true;
}

void GfxDeviceClient::SetActiveStageFlags(const bool flags[kShaderTypeCount])
{
    // Touches the current context alone, so flags set while recording leave the outer context's
    // flags as they were.
    std::memcpy(m_CurrentContext->stageActive, flags, sizeof(m_CurrentContext->stageActive));
}

bool GfxDeviceClient::IsShaderActive(ShaderType stage) const
{
    return stage >= 0 && stage < kShaderTypeCount && m_CurrentContext->stageActive[stage];
}

// Works out the shader property values on the main thread, so the worker gets finished bytes and
// not the property sheet. Recording writes them into the stream; a direct call passes them in
// temporary buffers, or leaves the work to a device that is not threadable.
void GfxDeviceClient::SetShadersMainThread(GpuProgram* const programs[kShaderTypeCount],
                                           const ShaderPropertySheet* properties)
{
    DisplayListRecordingContext& context = *m_CurrentContext;
    static const GfxClientShaderHooks kNoHooks;
    // The hooks are optional. Without them no parameter set or property source is found, the sizes
    // stay 0 and the programs are set without values.
    const GfxClientShaderHooks* provided = Service<const GfxClientShaderHooks>::Get();
    const GfxClientShaderHooks& hooks = provided != nullptr ? *provided : kNoHooks;
    GpuProgramParamSet* sets[kShaderTypeCount] = {};
    int32_t sizes[kShaderTypeCount] = {};
    for (int i = 0; i < kShaderTypeCount; ++i)
    {
        // Updated for null programs too, so a stage the new shaders lack is switched off.
        context.stageActive[i] = programs[i] != nullptr;
        if (programs[i] == nullptr || hooks.getParamSet == nullptr)
            continue;
        sets[i] = const_cast<GpuProgramParamSet*>(hooks.getParamSet(programs[i]));
        if (sets[i] != nullptr)
        {
            // Must come before the size is read, because that size is what gets reserved for the
            // values.
            sets[i]->EnsureFinalized();
            sizes[i] = int32_t(sets[i]->GetValuesSize());
        }
    }
    context.setsShaders = true;
    const GpuProgramPropertySource* source = hooks.getProperties != nullptr ? hooks.getProperties(properties) : nullptr;

    if (m_RecordingCommands)
    {
        GfxCmdSetShaders c{};
        for (int i = 0; i < kShaderTypeCount; ++i)
        {
            c.programs[i] = ToGfxPtr(programs[i]);
            c.paramSets[i] = ToGfxPtr(sets[i]);
            // The sizes go out ahead of the value blocks and tell the reader which stages have
            // one. They must match what the loop below writes; with no property source they are 0
            // and no block follows.
            c.sizes[i] = source != nullptr ? sizes[i] : 0;
        }
        WriteCommand(kGfxCmd_SetShadersThreadable);
        WriteValue(c);
        for (int i = 0; i < kShaderTypeCount; ++i)
        {
            if (c.sizes[i] <= 0)
                continue;
            ProducerConsumerStream& stream = *m_CurrentStream;
            uint8_t* room = static_cast<uint8_t*>(stream.GetWriteDataPointer(c.sizes[i], 4));
            if (room == nullptr)
                continue;
            if (IsRecordingDisplayList())
            {
                // A recorded list can be called again with other properties, so the places of the
                // values are collected as patches in the context.
                PropertyUsageRecord usage;
                bool missing = false;
                // Fetched after GetWriteDataPointer, since reserving room can make the stream grow
                // and move its buffer. Both room and base have to lie in the same block.
                const uint8_t* base = reinterpret_cast<const uint8_t*>(stream.GetBuffer());
                sets[i]->PrepareValues(*source, room, base, &usage, &missing);
                context.AddPatches(usage);
                if (missing)
                    context.discard = true;
            }
            else
            {
                sets[i]->PrepareValues(*source, room, room, nullptr, nullptr);
            }
        }
        // This path does not submit; the command is published with the next one that does.
        return;
    }
    // A device without the threadable flag has no SetShadersThreadable to call, so it gets the
    // programs and the sheet as they came.
    if (!m_RealDevice->IsThreadableFlagSet())
        return m_RealDevice->SetShadersMainThread(programs, properties);
    uint8_t* buffers[kShaderTypeCount] = {};
    for (int i = 0; i < kShaderTypeCount; ++i)
    {
        if (sizes[i] <= 0 || source == nullptr)
            continue;
        // These blocks are freed right after the call below, so the device has to be done with the
        // values when it returns.
        buffers[i] = static_cast<uint8_t*>(VELTO_MALLOC_ALIGNED(kMemTempAlloc, size_t(sizes[i]), 16));
        sets[i]->PrepareValues(*source, buffers[i], buffers[i], nullptr, nullptr);
    }
    const GpuProgramParamSet* constSets[kShaderTypeCount];
    const uint8_t* values[kShaderTypeCount];
    for (int i = 0; i < kShaderTypeCount; ++i)
    {
        constSets[i] = sets[i];
        values[i] = buffers[i];
    }
    static_cast<GfxThreadableDevice*>(m_RealDevice)->SetShadersThreadable(programs, constSets, values);
    for (uint8_t* buffer : buffers)
        if (buffer != nullptr)
            FreeWithLabel(buffer, kMemTempAlloc);
}

// The writers of the generated rows of the command table: Forward rows get
// the whole method, Own rows the SendName(...) their hand-written method ends
// in, Emit rows the bare EmitName(...). Outside the gate the call goes
// straight to the real device.
#define GFX_CLIENT_GATE_Recording m_RecordingCommands
// This gate ignores ownership: its rows still write commands while the main thread holds the
// device. Either adds the unthreaded client that is recording a display list.
#define GFX_CLIENT_GATE_Threaded m_Threaded
#define GFX_CLIENT_GATE_Either (m_Threaded || m_RecordingCommands)
// Method and Name are separate because an Own row defines SendName but must still call Name on the
// real device: the row for Clear defines SendClear, whose direct path is m_RealDevice->Clear.
#define GFX_CLIENT_WRITER(Method, Name, Gate, submit, Params, Args, Write)                                             \
    void GfxDeviceClient::Method Params                                                                                \
    {                                                                                                                  \
        if (!GFX_CLIENT_GATE_##Gate)                                                                                   \
            return m_RealDevice->Name Args;                                                                            \
        GFX_CLIENT_EMIT(Name, submit, Write)                                                                           \
    }
// A row with submit off leaves its command in the stream until a later command submits.
#define GFX_CLIENT_EMIT(Name, submit, Write)                                                                           \
    WriteCommand(kGfxCmd_##Name);                                                                                      \
    Write;                                                                                                             \
    if (submit)                                                                                                        \
        Submit();
#define GFX_CLIENT_DEFINE_Forward(Name, ...) GFX_CLIENT_WRITER(Name, Name, __VA_ARGS__)
#define GFX_CLIENT_DEFINE_Own(Name, ...) GFX_CLIENT_WRITER(Send##Name, Name, __VA_ARGS__)
#define GFX_CLIENT_DEFINE_Emit(Name, Gate, submit, Params, Args, Write)                                                \
    void GfxDeviceClient::Emit##Name Params                                                                            \
    {                                                                                                                  \
        GFX_CLIENT_EMIT(Name, submit, Write)                                                                           \
    }
// A record's members are filled by name, so the call's order may differ
// from the layout's.
#define GFX_CLIENT_WRITE_RECORD(Payload, ...)                                                                          \
    {                                                                                                                  \
        Payload c{};                                                                                                   \
        GFX_ARGS_FILL(__VA_ARGS__)                                                                                     \
        WriteValue(c);                                                                                                 \
    }
// There is no payload, so (void)0 fills the write slot and keeps the expanded statement valid.
#define GFX_CMD_CALL(Name, Id, Client, Gate, Submit, Release)                                                          \
    GFX_CLIENT_DEFINE_##Client(Name, Gate, Submit, (), (), (void)0)
// Arg is the type of the C++ parameter and Wire the type put into the stream. They may differ, and
// the reader has to use Wire.
#define GFX_CMD_VALUE(Name, Id, Client, Gate, Submit, Release, Arg, Wire)                                              \
    GFX_CLIENT_DEFINE_##Client(Name, Gate, Submit, (Arg value), (value), WriteValue<Wire>(value))
// Sends the address alone, so the object has to outlive the replay.
#define GFX_CMD_POINTER(Name, Id, Client, Gate, Submit, Release, Pointee)                                              \
    GFX_CLIENT_DEFINE_##Client(Name, Gate, Submit, (Pointee * value), (value), WritePointer(value))
// Packs the arguments into one Payload, which starts zeroed, so a member that no argument fills is
// sent as 0.
#define GFX_CMD_ARGS(Name, Id, Client, Gate, Submit, Release, Payload, Members, ...)                                   \
    GFX_CLIENT_DEFINE_##Client(Name, Gate, Submit, (GFX_ARGS_PARAMS(__VA_ARGS__)), (GFX_ARGS_DIRECT(__VA_ARGS__)),     \
                               GFX_CLIENT_WRITE_RECORD(Payload, __VA_ARGS__))
// Puts the arguments into the stream one after another instead of through a struct, so here their
// order in the row is the layout the reader must follow.
#define GFX_CMD_PIECES(Name, Id, Client, Gate, Submit, Release, ...)                                                   \
    GFX_CLIENT_DEFINE_##Client(Name, Gate, Submit, (GFX_ARGS_PARAMS(__VA_ARGS__)), (GFX_ARGS_DIRECT(__VA_ARGS__)),     \
                               GFX_PIECES_PUT(__VA_ARGS__))
#include "Runtime/gfx/threaded/GfxCommands.def"
#undef GFX_CLIENT_DEFINE_Forward
#undef GFX_CLIENT_DEFINE_Own
#undef GFX_CLIENT_DEFINE_Emit
#undef GFX_CLIENT_WRITE_RECORD
#undef GFX_CLIENT_EMIT
#undef GFX_CLIENT_WRITER
#undef GFX_CLIENT_GATE_Recording
#undef GFX_CLIENT_GATE_Threaded
#undef GFX_CLIENT_GATE_Either
