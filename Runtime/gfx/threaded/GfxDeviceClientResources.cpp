// The client's textures, programs, buffers, draws, surfaces, compute,
// immediate mode and names.
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "Runtime/gfx/GfxBufferJobs.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxPropertyBlock.h"
#include "Runtime/gfx/GpuProgram.h"
#include "Runtime/gfx/threaded/GfxCommandPayloads.h"
#include "Runtime/gfx/threaded/GfxCommands.h"
#include "Runtime/gfx/threaded/GfxDeviceClient.h"
#include "Runtime/gfx/threaded/GfxDeviceWorker.h"
#include "Runtime/gfx/threaded/ThreadedDynamicVBO.h"

#include <cstring>

// Passes graphics calls straight to m_RealDevice when nothing is being recorded, and otherwise
// writes a command id, a payload and any trailing arrays to a stream that the worker replays in
// order. Buffers, surfaces, declarations and compute programs reach callers as client wrappers;
// their real object is set at once on the direct path and by the replay on the recorded one, so
// commands carry wrapper addresses while direct calls unwrap them first. Calls that need an answer
// use the blocking stream and wait. Active targets, surface usage, buffer sizes and constant
// buffer handles are kept on the client side, so they can be consulted without a round trip.
void GfxDeviceClient::SetTextures(ShaderType stage, int count, const GfxTextureBinding* bindings)
{
    if (!m_RecordingCommands)
        return m_RealDevice->SetTextures(stage, count, bindings);
    // The check stands ahead of WriteCommand, so at this point a refused call has put nothing into
    // the stream. Once an id is written, the reader expects the whole payload behind it.
    VELTO_FAIL_IF(count < 0 || count > kGfxMaxTextureBindings, "SetTextures: too many texture bindings");
    WriteCommand(kGfxCmd_SetTextures);
    WriteValue<int32_t>(stage);
    WriteValue<int32_t>(count);
    // The bindings follow the two header values as raw bytes, which leaves the caller's array free
    // for reuse after the call. With a count of 0 no array is written, and the count already in
    // the header tells the reader so.
    if (count > 0)
    {
        void* room = m_CurrentStream->GetWriteDataPointer(int32_t(sizeof(GfxTextureBinding) * size_t(count)), 4);
        if (room != nullptr)
            std::memcpy(room, bindings, sizeof(GfxTextureBinding) * size_t(count));
    }
}

void GfxDeviceClient::SetMaterialProperties(const ShaderPropertySheet& properties)
{
    if (!m_RecordingCommands)
        return m_RealDevice->SetMaterialProperties(properties);
    // The sheet's layout belongs to the shader system: it travels by address
    // and must outlive the replay.
    WriteCommand(kGfxCmd_SetMaterialProperties);
    // This -1 sits where SetGpuProgramParameters writes its entry count under the same command id.
    // A count there is never negative, so the sign of the first value tells a sheet passed by
    // address from a block passed by content.
    WriteValue<int32_t>(-1);
    WritePointer(&properties);
}

void GfxDeviceClient::SetGpuProgramParameters(const GfxPropertyBlock& block)
{
    if (!m_RecordingCommands)
        return m_RealDevice->SetGpuProgramParameters(block);
    // The counts are compared while they are still size_t, before the narrowing casts below. A
    // huge count therefore cannot wrap to a small one, or to the negative value that marks the
    // other form of this command.
    VELTO_FAIL_IF(block.entryCount > size_t(kGfxMaxParameterEntries) ||
                      block.valueCount > size_t(kGfxMaxParameterValues),
                  "SetGpuProgramParameters: parameter block too large");
    // The block is the caller's only during the call: it travels whole.
    WriteCommand(kGfxCmd_SetMaterialProperties);
    // Both counts go ahead of both arrays: the reader needs them to know how many entries to take
    // and where the values start.
    WriteValue<int32_t>(int32_t(block.entryCount));
    WriteValue<int32_t>(int32_t(block.valueCount));
    if (block.entryCount > 0)
    {
        void* room = m_CurrentStream->GetWriteDataPointer(int32_t(sizeof(GfxPropertyEntry) * block.entryCount), 4);
        if (room != nullptr)
            std::memcpy(room, block.entries, sizeof(GfxPropertyEntry) * block.entryCount);
    }
    // valueCount counts 32-bit words, not bytes: 12 values take 48 bytes in the stream. An empty
    // array leaves no bytes, matching its count of 0.
    if (block.valueCount > 0)
    {
        void* room = m_CurrentStream->GetWriteDataPointer(int32_t(sizeof(uint32_t) * block.valueCount), 4);
        if (room != nullptr)
            std::memcpy(room, block.values, sizeof(uint32_t) * block.valueCount);
    }
}

void GfxDeviceClient::SetPropertyBlock(const GfxPropertyBlock& block)
{
    if (!m_RecordingCommands)
        m_RealDevice->SetPropertyBlock(block);
}

// Blocks on a threaded client, because the caller needs both the returned program and the filled
// outInfo as soon as the call ends.
GpuProgram* GfxDeviceClient::CreateGpuProgram(const char* source, GpuProgramCreationInfo& outInfo)
{
    if (!m_Threaded)
        return m_RealDevice->CreateGpuProgram(source, outInfo);
    GpuProgram* result = nullptr;
    ProducerConsumerStream& ring = BlockingStream();
    ring.WriteValueType<uint32_t>(kGfxCmd_CreateGpuProgram);
    // All three fields are addresses, and result lives in this stack frame. That works only
    // because the frame stays alive until SubmitAndWait returns; leaving earlier would let the
    // worker store into a dead frame.
    ring.WriteValueType(GfxCmdCreateGpuProgram{ToGfxPtr(source), ToGfxPtr(&outInfo), ToGfxPtr(&result)});
    // The semaphore wait orders the worker's store before this read.
    SubmitAndWait(ring);
    return result;
}

void GfxDeviceClient::DestroyGpuProgramParameters(GpuProgramParameters* parameters)
{
    // Commands already written may still read the parameters: the worker
    // destroys them in stream order.
    if (m_RecordingCommands)
        MarkDiscard();
    SendDestroyGpuProgramParameters(parameters);
}

void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    m_RealDevice->DestroyGpuProgram(program);
}

// Buffers.

namespace
{
// Resets the pointer, offset and size together, so a wrapper without a staging block never keeps
// the range of an old write. The Begin methods use it to drop a block left over from an unfinished
// write, the End and Delete methods to give the current one back.
template <typename Buffer> void ClearStaging(Buffer* buffer)
{
    FreeStagingBlock(buffer->staging);
    buffer->staging = nullptr;
    buffer->stagingOffset = 0;
    buffer->stagingSize = 0;
}
} // namespace

// When recording, the wrapper is returned before its real buffer exists. Callers may use it at
// once, since later commands name the wrapper and stream order puts the creation ahead of them.
IndexBuffer* GfxDeviceClient::CreateIndexBuffer()
{
    ThreadedIndexBuffer* buffer = new ThreadedIndexBuffer();
    // Linking happens in both modes and before the real buffer is created; DeleteIndexBuffer
    // undoes it with Unlink.
    LinkIndexBuffer(buffer);
    if (!m_RecordingCommands)
    {
        buffer->real = m_RealDevice->CreateIndexBuffer();
        return buffer;
    }
    EmitCreateIndexBuffer(buffer);
    return buffer;
}

// Follows the same path as CreateIndexBuffer: link the wrapper, then fill real now or leave that
// to the emitted command.
VertexBuffer* GfxDeviceClient::CreateVertexBuffer()
{
    ThreadedVertexBuffer* buffer = new ThreadedVertexBuffer();
    LinkVertexBuffer(buffer);
    if (!m_RecordingCommands)
    {
        buffer->real = m_RealDevice->CreateVertexBuffer();
        return buffer;
    }
    EmitCreateVertexBuffer(buffer);
    return buffer;
}

void GfxDeviceClient::UpdateIndexBuffer(IndexBuffer* buffer, int usage, int mode, size_t size, const void* data,
                                        uint32_t flags)
{
    // The wrapper's usage, mode and sizes are updated before the branch, so they describe the
    // latest update requested even while the real buffer still lags behind. BeginIndexBufferWrite
    // relies on updateSize for its whole-buffer case.
    ThreadedIndexBuffer* own = static_cast<ThreadedIndexBuffer*>(buffer);
    own->usage = usage;
    own->mode = mode;
    own->updateSize = size;
    own->sizeInBytes = uint32_t(size);
    if (!m_RecordingCommands)
        return m_RealDevice->UpdateIndexBuffer(own->real, usage, mode, size, data, flags);
    WriteCommand(kGfxCmd_UpdateIndexBuffer);
    // The last field tells the reader whether data follows. A null pointer with a size, say 4096,
    // asks for a buffer of that size without contents: the payload carries 4096 and 0, and no
    // bytes come after it.
    WriteValue(GfxCmdBufferUpdate{ToGfxPtr(own), usage, mode, size, flags, data != nullptr ? 1u : 0u});
    // kGfxUploadByReference is turned into the last argument of WriteBufferData. Data passed by
    // reference has to outlive this call, since the command is replayed later.
    if (data != nullptr)
        WriteBufferData(data, size, (flags & kGfxUploadByReference) != 0);
}

void GfxDeviceClient::UpdateVertexBuffer(VertexBuffer* buffer, int usage, int mode, size_t size, const void* data,
                                         uint32_t flags)
{
    // As with index buffers, these fields are the client's own view of the size, and
    // BeginVertexBufferWrite reads updateSize from here.
    ThreadedVertexBuffer* own = static_cast<ThreadedVertexBuffer*>(buffer);
    own->usage = usage;
    own->mode = mode;
    own->updateSize = size;
    own->sizeInBytes = uint32_t(size);
    if (!m_RecordingCommands)
        return m_RealDevice->UpdateVertexBuffer(own->real, usage, mode, size, data, flags);
    WriteCommand(kGfxCmd_UpdateVertexBuffer);
    // The flag at the end mirrors the null test on the next statement; the two must agree, or the
    // reader would take the next command for buffer data or the reverse.
    WriteValue(GfxCmdBufferUpdate{ToGfxPtr(own), usage, mode, size, flags, data != nullptr ? 1u : 0u});
    if (data != nullptr)
        WriteBufferData(data, size, (flags & kGfxUploadByReference) != 0);
}

// On the recorded path the caller gets plain staging memory instead of the real buffer's memory.
// Nothing reaches the stream until EndIndexBufferWrite, so each Begin needs its End for the
// contents to arrive.
void* GfxDeviceClient::BeginIndexBufferWrite(IndexBuffer* buffer, size_t offset, size_t size)
{
    ThreadedIndexBuffer* own = static_cast<ThreadedIndexBuffer*>(buffer);
    if (!m_RecordingCommands)
        return m_RealDevice->BeginIndexBufferWrite(own->real, offset, size);
    // Offset 0 with size 0 means the whole buffer. After an update of 65536 bytes, Begin(buffer,
    // 0, 0) stages 65536 bytes; an offset of 256 with size 0 is not expanded and stays an empty
    // range.
    if (offset == 0 && size == 0)
        size = size_t(own->updateSize);
    // A block from an earlier Begin without an End is released first; overwriting the pointer
    // would leak it.
    ClearStaging(own);
    own->staging = AllocateStagingBlock(size);
    // The range is remembered because EndIndexBufferWrite receives only the number of bytes
    // written: it needs the offset for the command and the size as its upper limit.
    own->stagingOffset = offset;
    own->stagingSize = size;
    return own->staging;
}

// The vertex twin of BeginIndexBufferWrite: it stages on the recorded path and leaves the sending
// to EndVertexBufferWrite.
void* GfxDeviceClient::BeginVertexBufferWrite(VertexBuffer* buffer, size_t offset, size_t size)
{
    ThreadedVertexBuffer* own = static_cast<ThreadedVertexBuffer*>(buffer);
    if (!m_RecordingCommands)
        return m_RealDevice->BeginVertexBufferWrite(own->real, offset, size);
    // Here too 0 and 0 stand for the size given to the last UpdateVertexBuffer.
    if (offset == 0 && size == 0)
        size = size_t(own->updateSize);
    // Only one staging block per wrapper is kept, so a second Begin discards what was written into
    // the first.
    ClearStaging(own);
    own->staging = AllocateStagingBlock(size);
    own->stagingOffset = offset;
    own->stagingSize = size;
    return own->staging;
}

void GfxDeviceClient::EndIndexBufferWrite(IndexBuffer* buffer, size_t bytesWritten)
{
    ThreadedIndexBuffer* own = static_cast<ThreadedIndexBuffer*>(buffer);
    if (!m_RecordingCommands)
        return m_RealDevice->EndIndexBufferWrite(own->real, bytesWritten);
    // A count of 0 abandons the write: no command is sent, yet the staging block is still released
    // below. The null test covers an End without a matching Begin.
    if (bytesWritten != 0 && own->staging != nullptr)
    {
        // The size is limited to what was staged, so the copy never reads past the block: with
        // 1024 bytes staged, a count of 4096 sends 1024 and a count of 300 sends 300.
        const size_t size = bytesWritten < own->stagingSize ? bytesWritten : own->stagingSize;
        WriteCommand(kGfxCmd_WriteIndexBuffer);
        WriteValue(GfxCmdBufferWrite{ToGfxPtr(own), own->stagingOffset, size});
        // The last argument must stay false. The staging block is freed a few lines down, before
        // the replay is known to have run, so the stream has to hold its own bytes.
        WriteBufferData(own->staging, size, false);
    }
    ClearStaging(own);
}

void GfxDeviceClient::EndVertexBufferWrite(VertexBuffer* buffer, size_t bytesWritten)
{
    ThreadedVertexBuffer* own = static_cast<ThreadedVertexBuffer*>(buffer);
    if (!m_RecordingCommands)
        return m_RealDevice->EndVertexBufferWrite(own->real, bytesWritten);
    // Same rule as for index buffers: zero bytes, or no open write, sends nothing and only cleans
    // up.
    if (bytesWritten != 0 && own->staging != nullptr)
    {
        // The smaller of the two sizes wins, which keeps the read inside the staging block even if
        // the caller reports too many bytes.
        const size_t size = bytesWritten < own->stagingSize ? bytesWritten : own->stagingSize;
        WriteCommand(kGfxCmd_WriteVertexBuffer);
        WriteValue(GfxCmdBufferWrite{ToGfxPtr(own), own->stagingOffset, size});
        // The bytes are copied rather than referenced, because ClearStaging frees their source
        // right after.
        WriteBufferData(own->staging, size, false);
    }
    ClearStaging(own);
}

void GfxDeviceClient::DeleteIndexBuffer(IndexBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    ThreadedIndexBuffer* own = static_cast<ThreadedIndexBuffer*>(buffer);
    // The wrapper leaves the client's list and gives up its staging block in both modes, before
    // the paths split. From here on only the direct branch or the emitted command still deals with
    // it.
    own->Unlink();
    ClearStaging(own);
    if (!m_RecordingCommands)
    {
        // real can be null here, so the device is asked only when there is something to delete;
        // the wrapper itself is deleted either way.
        if (own->real != nullptr)
            m_RealDevice->DeleteIndexBuffer(own->real);
        delete own;
        return;
    }
    // The wrapper is not deleted here when recording: commands already in the stream may hold its
    // address, and the delete command comes after them.
    EmitDeleteIndexBuffer(own);
}

void GfxDeviceClient::DeleteVertexBuffer(VertexBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    ThreadedVertexBuffer* own = static_cast<ThreadedVertexBuffer*>(buffer);
    // Unlinking comes first, since the direct path deletes the wrapper a few lines down and a
    // linked entry would then point at freed memory.
    own->Unlink();
    ClearStaging(own);
    if (!m_RecordingCommands)
    {
        if (own->real != nullptr)
            m_RealDevice->DeleteVertexBuffer(own->real);
        delete own;
        return;
    }
    // The wrapper must live on until the replay reaches this command, for earlier updates and
    // draws may still refer to it.
    EmitDeleteVertexBuffer(own);
}

// Hands out one wrapper per cached layout and creates the real declaration on the first request
// only.
VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    ThreadedVertexDeclaration* declaration = m_Declarations.Get(layout);
    // The test is on created and not on real, because a threaded client may return here before the
    // worker has filled real. Testing real would emit the creation again for the same layout. A
    // failed lookup is passed on as null.
    if (declaration == nullptr || declaration->created)
        return ToOpaque(declaration);
    if (m_Threaded)
    {
        EmitGetVertexDeclaration(declaration, layout);
    }
    else
    {
        declaration->real = m_RealDevice->GetVertexDeclaration(layout);
    }
    // Set as soon as creation has been requested, not when it has finished. Stream order makes
    // sure the declaration exists by the time a later command uses it.
    declaration->created = 1;
    return ToOpaque(declaration);
}

void GfxDeviceClient::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                  const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                  const VertexChannelBindings& bindings)
{
    // Checked ahead of both paths: the direct one fills a local array of kGfxMaxDrawStreams
    // entries, so a larger count would write past its end.
    VELTO_FAIL_IF(streamCount < 0 || streamCount > kGfxMaxDrawStreams, "DrawBuffers: at most 4 vertex streams");
    if (!m_Threaded)
    {
        // The real device knows nothing of client wrappers, so every stream is rebuilt with its
        // unwrapped buffer and its own stride. The caller's array stays as it was.
        VertexStreamSource real[kGfxMaxDrawStreams];
        for (int i = 0; i < streamCount; ++i)
            real[i] = VertexStreamSource{RealOf(streams[i].buffer), streams[i].stride};
        return m_RealDevice->DrawBuffers(RealOf(indexBuffer), real, streamCount, ranges, rangeCount,
                                         RealOf(declaration), bindings);
    }
    WriteCommand(kGfxCmd_DrawBuffers);
    // The wrappers travel as they are, since their real objects may not exist yet when the draw is
    // recorded. Both counts are in the header because the streams and then the ranges follow it
    // with no separator.
    WriteValue(GfxCmdDrawBuffers{ToGfxPtr(indexBuffer), streamCount, rangeCount, ToGfxPtr(declaration), bindings, 0});
    for (int i = 0; i < streamCount; ++i)
        WriteValue(GfxCmdDrawStream{ToGfxPtr(streams[i].buffer), streams[i].stride, 0});
    // The ranges are copied, so the caller may reuse the array after the call. No ranges means no
    // bytes, matching the count in the header.
    if (rangeCount > 0)
    {
        void* room = m_CurrentStream->GetWriteDataPointer(int32_t(sizeof(DrawBuffersRange) * size_t(rangeCount)), 4);
        if (room != nullptr)
            std::memcpy(room, ranges, sizeof(DrawBuffersRange) * size_t(rangeCount));
    }
    Submit();
}

// Buffer jobs and batching.

void GfxDeviceClient::ScheduleBufferWriteJobs(BufferJobFunc* job, FencedRecord* descriptors, int count)
{
    // The records are copied before their buffers are unwrapped, because the caller's descriptors
    // must go on naming client wrappers. Only the vertex and index buffer fields change;
    // everything else in a record goes through untouched.
    if (!m_Threaded)
    {
        dynamic_array<FencedRecord> real(kMemTempAlloc);
        real.assign(descriptors, descriptors + count);
        for (FencedRecord& record : real)
        {
            record.vertexBuffer = RealOf(record.vertexBuffer);
            record.indexBuffer = RealOf(record.indexBuffer);
        }
        return m_RealDevice->ScheduleBufferWriteJobs(job, real.data(), count);
    }
    WriteCommand(kGfxCmd_ScheduleBufferWriteJobs);
    // The job is passed as a function address, while the records follow by value with their client
    // buffers still in place.
    WriteValue(GfxCmdBufferJobs{ToGfxPtr(job), count, 0});
    if (count > 0)
    {
        void* room = m_CurrentStream->GetWriteDataPointer(int32_t(sizeof(FencedRecord) * size_t(count)), 8);
        if (room != nullptr)
            std::memcpy(room, descriptors, sizeof(FencedRecord) * size_t(count));
    }
    Submit();
}

// Differs from ScheduleBufferWriteJobs by the topology in the header and the chunk behind the
// records. The chunk is also an output: its handle may be filled in here.
void GfxDeviceClient::ScheduleDrawBufferJobs(BufferJobFunc* job, FencedRecord* descriptors, int count,
                                             GfxPrimitiveType topology, DynamicVBOChunk& chunk)
{
    if (!m_Threaded)
        return m_RealDevice->ScheduleDrawBufferJobs(job, descriptors, count, topology, chunk);
    WriteCommand(kGfxCmd_ScheduleDrawBufferJobs);
    WriteValue(GfxCmdBufferJobs{ToGfxPtr(job), count, topology});
    if (count > 0)
    {
        void* room = m_CurrentStream->GetWriteDataPointer(int32_t(sizeof(FencedRecord) * size_t(count)), 8);
        if (room != nullptr)
            std::memcpy(room, descriptors, sizeof(FencedRecord) * size_t(count));
    }
    // The chunk's record is taken here, on the main thread (the real VBO's
    // record pool is locked), so the caller holds the handle at once.
    if (chunk.handle == 0)
        chunk.handle = m_RealDevice->GetDynamicVBO().AllocateChunkHandle();
    // The chunk is written only after its handle has been settled, so the stream and the caller
    // hold the same one. A chunk that arrives with handle 7 keeps 7; one with 0 gets a new handle
    // first. Writing it earlier would send the 0.
    WriteValue(chunk);
    Submit();
}

void GfxDeviceClient::ReleaseBufferJobFence(uint32_t handle)
{
    // Handles the allocator does not recognise are ignored, so no command is sent for them.
    if (!GetBufferJobHandles().IsValid(handle))
        return;
    GetBufferJobHandles().FreeHandle(handle);
    // The real device knows the record by its index alone.
    SendReleaseBufferJobFence(HandleAllocator::GetIndex(handle));
}

void GfxDeviceClient::FlushBufferJobs()
{
    // The client's handles are given back even without a real device; only the command that
    // follows needs one.
    GetBufferJobHandles().FreeAll();
    if (m_RealDevice == nullptr)
        return;
    SendFlushBufferJobs();
}

// Only the direct path reports what the real device decided. The threaded path answers true before
// the worker has started the batch, so true there means the request was recorded.
bool GfxDeviceClient::BeginDynamicBatching(const VertexChannelBindings& bindings, uint32_t channelMask, uint32_t stride,
                                           VertexDeclaration* declaration, uint32_t vertexCount, uint32_t indexCount,
                                           GfxPrimitiveType topology)
{
    if (!m_Threaded)
        return m_RealDevice->BeginDynamicBatching(bindings, channelMask, stride, RealOf(declaration), vertexCount,
                                                  indexCount, topology);
    // The worker's batch begins in stream order; the caller goes on at once.
    EmitBeginDynamicBatching(bindings, channelMask, stride, declaration, vertexCount, indexCount, topology);
    return true;
}

// Shared data and skinning.

GPUSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    // The wrapper is made in both modes, which lets callers hold the same kind of pointer whether
    // real is set now or by the worker.
    ThreadedGPUSkinPoseBuffer* buffer = new ThreadedGPUSkinPoseBuffer();
    if (!m_Threaded)
    {
        buffer->real = m_RealDevice->CreateGPUSkinPoseBuffer();
        return ToOpaque(buffer);
    }
    EmitCreateGPUSkinPoseBuffer(buffer);
    return ToOpaque(buffer);
}

void GfxDeviceClient::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    ThreadedGPUSkinPoseBuffer* own = ToThreaded(buffer);
    if (!m_Threaded)
    {
        if (own->real != nullptr)
            m_RealDevice->DeleteGPUSkinPoseBuffer(own->real);
        delete own;
        return;
    }
    // The wrapper goes to the command instead of being deleted here, as a pose update still
    // waiting in the stream may carry its address.
    EmitDeleteGPUSkinPoseBuffer(own);
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int boneCount)
{
    ThreadedGPUSkinPoseBuffer* own = ToThreaded(buffer);
    // The wrapper is dereferenced right below, and a negative bone count would become an enormous
    // size once cast to size_t; both are caught before either use.
    VELTO_FAIL_IF(own == nullptr || boneCount < 0, "UpdateSkinPoseBuffer: no buffer or a negative bone count");
    own->boneCount = boneCount;
    if (!m_Threaded)
        return m_RealDevice->UpdateSkinPoseBuffer(own->real, bones, boneCount);
    WriteCommand(kGfxCmd_UpdateSkinPoseBuffer);
    WritePointer(own);
    WriteValue<int32_t>(boneCount);
    // The matrices are copied into the stream, so the caller may overwrite its bones for the next
    // pose immediately. The reader gets their number from the bone count written just before.
    WriteBufferData(bones, sizeof(Matrix4x4f) * size_t(boneCount), false);
    Submit();
}

DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    // The object keeps to this client, not to the real device, so its work goes through the same
    // choice between direct and recorded calls.
    return new ThreadedDynamicVBO(*this);
}

// Render surfaces and targets.

void GfxDeviceClient::SetUsage(RenderSurfaceBase* surface, int usage)
{
    // Null is accepted so that callers can run over target slots without testing whether each is
    // filled.
    if (surface != nullptr)
        static_cast<ClientRenderSurface*>(surface)->usage = usage;
}

// Updates the client's record of the active targets first, in both modes, then records the setup
// or translates it for the real device.
void GfxDeviceClient::SetRenderTargets(const RenderTargetSetup& setup)
{
    // The count is forced into 0 to kMaxSupportedRenderTargets, which bounds the loops over the
    // color arrays here: -1 becomes 0, and anything above the maximum becomes the maximum.
    const int count = setup.colorCount < 0 ? 0
                                           : (setup.colorCount > kMaxSupportedRenderTargets ? kMaxSupportedRenderTargets
                                                                                            : setup.colorCount);
    // The array starts out all null, so slots past the count end up null as well. Going from four
    // targets to two thus clears slots 2 and 3 when it is copied to m_ActiveColor.
    RenderSurfaceBase* colors[kMaxSupportedRenderTargets] = {};
    for (int i = 0; i < count; ++i)
        colors[i] = setup.color[i];
    // This must run before m_ActiveColor and m_ActiveDepth are overwritten, because it compares
    // the old targets with the new ones.
    if (m_Stats.timingActive)
    {
        for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        {
            ClientRenderSurface* active = static_cast<ClientRenderSurface*>(m_ActiveColor[i]);
            // A target counts as kept only if it stays in the same slot. One that is unbound and
            // has a usage other than 0 moves to 3; a usage of 0, as set by DiscardContents, is
            // left alone.
            const bool kept = i < count && colors[i] == active;
            if (active != nullptr && !kept && active->usage != 0)
                active->usage = 3;
        }
        // The depth surface follows the same rule, with the single depth slot in place of the
        // array.
        ClientRenderSurface* depth = static_cast<ClientRenderSurface*>(m_ActiveDepth);
        if (depth != nullptr && depth != setup.depth && depth->usage != 0)
            depth->usage = 3;
    }
    std::memcpy(m_ActiveColor, colors, sizeof(colors));
    m_ActiveDepth = setup.depth;
    m_ActiveColorCount = setup.colorCount;
    m_MipLevel = setup.mipLevel;

    RenderSurfaceBase* color0 = colors[0];
    // A size mismatch is only reported; the targets are set regardless. Back buffer color surfaces
    // are exempt, and without a depth surface there is nothing to compare.
    if (color0 != nullptr && !color0->backBuffer && setup.depth != nullptr &&
        (color0->width != setup.depth->width || color0->height != setup.depth->height))
        ErrorString("Dimensions of color surface does not match dimensions of depth surface");

    if (m_RecordingCommands)
    {
        WriteCommand(kGfxCmd_SetRenderTargets);
        // The setup goes into the stream by value with client surfaces in it. Their real surfaces
        // may still be waiting to be created by earlier commands.
        WriteValue(setup);
        Submit();
        return;
    }
    // The copy keeps mip level and the other settings, and only the surface pointers are replaced.
    RenderTargetSetup real = setup;
    for (int i = 0; i < count; ++i)
    {
        RenderSurfaceBase* surface = RealOf(setup.color[i]);
        // A color slot inside the count without a real surface falls back to the device's back
        // buffer, so the real device gets a usable surface for each slot counted. Depth is treated
        // likewise below.
        real.color[i] = surface != nullptr ? surface : m_RealDevice->GetBackBufferColorSurface();
    }
    RenderSurfaceBase* depth = RealOf(setup.depth);
    real.depth = depth != nullptr ? depth : m_RealDevice->GetBackBufferDepthSurface();
    m_RealDevice->SetRenderTargets(real);
}

// The description is stored in the record in both modes, so width, height and format can be read
// from it before the real surface exists.
RenderSurfaceBase* GfxDeviceClient::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                             int depth, int dimension, int format, uint32_t flags)
{
    ClientRenderSurface* record = new ClientRenderSurface();
    record->textureID = texture;
    record->width = width;
    record->height = height;
    record->samples = samples;
    record->depth = depth;
    record->dimension = dimension;
    record->format = format;
    record->flags = flags;
    record->colorSurface = true;
    if (!m_RecordingCommands)
    {
        record->real =
            m_RealDevice->CreateRenderColorSurface(texture, width, height, samples, depth, dimension, format, flags);
        return record;
    }
    EmitCreateRenderColorSurface(record, texture, width, height, samples, depth, dimension, format, flags);
    return record;
}

RenderSurfaceBase* GfxDeviceClient::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                             int dimension, int depthFormat, uint32_t flags)
{
    ClientRenderSurface* record = new ClientRenderSurface();
    record->textureID = texture;
    record->width = width;
    record->height = height;
    record->samples = samples;
    record->dimension = dimension;
    // The depth format shares the format field with color surfaces; colorSurface, set to false
    // below, tells which kind it is.
    record->format = depthFormat;
    record->flags = flags;
    record->colorSurface = false;
    if (!m_RecordingCommands)
    {
        record->real =
            m_RealDevice->CreateRenderDepthSurface(texture, width, height, samples, dimension, depthFormat, flags);
        return record;
    }
    EmitCreateRenderDepthSurface(record, texture, width, height, samples, dimension, depthFormat, flags);
    return record;
}

// Takes the pointer by reference and clears it, so the caller is not left holding a record that is
// about to go away.
void GfxDeviceClient::DestroyRenderSurface(RenderSurfaceBase*& surface)
{
    if (surface == nullptr)
        return;
    ClientRenderSurface* record = static_cast<ClientRenderSurface*>(surface);
    surface = nullptr;
    // The record is removed from the active slots before it can be deleted. Otherwise
    // BeforeDrawCall or the next SetRenderTargets would write usage through a stale pointer.
    for (RenderSurfaceBase*& active : m_ActiveColor)
        if (active == record)
            active = nullptr;
    if (m_ActiveDepth == record)
        m_ActiveDepth = nullptr;
    if (!m_RecordingCommands)
    {
        if (record->real != nullptr)
            m_RealDevice->DestroyRenderSurface(record->real);
        delete record;
        return;
    }
    // When recording, the record stays alive for the replay, since earlier commands may name it as
    // a target.
    EmitDestroyRenderSurface(record);
}

void GfxDeviceClient::DiscardContents(RenderSurfaceBase*& surface)
{
    if (surface == nullptr)
        return;
    ClientRenderSurface* record = static_cast<ClientRenderSurface*>(surface);
    // Usage drops to 0 at the time of the call, not at the replay, so the client's next
    // SetRenderTargets already sees the contents as given up.
    record->usage = 0;
    if (!m_RecordingCommands)
        return m_RealDevice->DiscardContents(record->real);
    WriteCommand(kGfxCmd_DiscardContents);
    WritePointer(record);
    Submit();
}

// Changes only the client's usage marks: unlike DiscardContents it sends nothing to the device.
void GfxDeviceClient::ForgetActiveSurfaceContents()
{
    for (RenderSurfaceBase* surface : m_ActiveColor)
        SetUsage(surface, 0);
    SetUsage(m_ActiveDepth, 0);
}

void GfxDeviceClient::ForgetSurfaceContents(RenderSurfaceBase* surface)
{
    SetUsage(surface, 0);
}

RenderSurfaceBase* GfxDeviceClient::GetActiveRenderColorSurface(int index) const
{
    // An index outside the slots gives null, the same answer as an empty slot.
    return index >= 0 && index < kMaxSupportedRenderTargets ? m_ActiveColor[index] : nullptr;
}

int GfxDeviceClient::GetCurrentTargetWidth() const
{
    const RenderSurfaceBase* surface = m_ActiveColor[0];
    if (surface == nullptr)
        return 0;
    const RenderSurfaceBase* real = static_cast<const ClientRenderSurface*>(surface)->real;
    // A stored width of 0 defers to the real surface once there is one. With 0 stored and a real
    // width of 1920 the answer is 1920; with 0 stored and no real surface yet it is 0.
    return surface->width != 0 || real == nullptr ? surface->width : real->width;
}

int GfxDeviceClient::GetCurrentTargetHeight() const
{
    const RenderSurfaceBase* surface = m_ActiveColor[0];
    if (surface == nullptr)
        return 0;
    const RenderSurfaceBase* real = static_cast<const ClientRenderSurface*>(surface)->real;
    // The height is decided apart from the width, so one may come from the record and the other
    // from the real surface.
    return surface->height != 0 || real == nullptr ? surface->height : real->height;
}

// Makes a surface without size or format; CopyRenderSurfaceDesc can supply these from another
// surface afterwards.
RenderSurfaceBase* GfxDeviceClient::AllocRenderSurface(bool colorSurface)
{
    ClientRenderSurface* record = new ClientRenderSurface();
    record->colorSurface = colorSurface;
    record->samples = 1;
    record->dimension = 2;
    if (!m_RecordingCommands)
    {
        record->real = m_RealDevice->AllocRenderSurface(colorSurface);
        return record;
    }
    EmitAllocRenderSurface(record, colorSurface);
    return record;
}

void GfxDeviceClient::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr)
        return;
    ClientRenderSurface* to = static_cast<ClientRenderSurface*>(destination);
    // The destination keeps its own real surface and usage. Both are saved before the shared
    // description is overwritten and put back after it, so that two records never end up owning
    // one real surface.
    RenderSurfaceBase* keptReal = to->real;
    const int32_t keptUsage = to->usage;
    // The cast limits the assignment to the base part of the record, which is all that a source
    // typed as RenderSurfaceBase is known to have.
    static_cast<RenderSurfaceBase&>(*to) = *source;
    to->real = keptReal;
    to->usage = keptUsage;
    if (!m_RecordingCommands)
    {
        RenderSurfaceBase* from = RealOf(const_cast<RenderSurfaceBase*>(source));
        // The real description is copied only if both sides have a real surface; the client's copy
        // above has been made in any case.
        if (to->real != nullptr && from != nullptr)
            m_RealDevice->CopyRenderSurfaceDesc(to->real, from);
        return;
    }
    WriteCommand(kGfxCmd_CopyRenderSurfaceDesc);
    // Both wrappers are sent, to be unwrapped at the replay, when earlier creation commands have
    // been carried out.
    WriteValue(GfxCmdTwoPtrs{ToGfxPtr(destination), ToGfxPtr(source)});
    Submit();
}

void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    ClientRenderSurface* record = static_cast<ClientRenderSurface*>(surface);
    if (!m_RecordingCommands)
    {
        if (record->real != nullptr)
            m_RealDevice->DeallocRenderSurface(record->real);
        delete record;
        return;
    }
    EmitDeallocRenderSurface(record);
}

bool GfxDeviceClient::IsRenderTargetSizeSupported(int width, int height, int format) const
{
    return m_RealDevice->IsRenderTargetSizeSupported(width, height, format);
}

// Waits for the worker on a threaded client, as the pixels go straight into the caller's memory
// and must be complete on return.
bool GfxDeviceClient::ReadbackImage(int x, int y, int width, int height, uint8_t* rgba)
{
    if (!m_Threaded)
        return m_RealDevice->ReadbackImage(x, y, width, height, rgba);
    // Starts at 0, so the call reports failure unless the worker stores something else.
    uint8_t result = 0;
    ProducerConsumerStream& ring = BlockingStream();
    ring.WriteValueType<uint32_t>(kGfxCmd_ReadbackImage);
    ring.WriteValueType(GfxCmdReadback{x, y, width, height, ToGfxPtr(rgba), ToGfxPtr(&result)});
    SubmitAndWait(ring);
    return result != 0;
}

bool GfxDeviceClient::ReadbackIntoTexture(TextureID texture, int x, int y, int width, int height, int destX, int destY)
{
    if (!m_Threaded)
        return m_RealDevice->ReadbackIntoTexture(texture, x, y, width, height, destX, destY);
    uint8_t result = 0;
    ProducerConsumerStream& ring = BlockingStream();
    ring.WriteValueType<uint32_t>(kGfxCmd_ReadbackIntoTexture);
    ring.WriteValueType(GfxCmdReadbackTexture{texture, x, y, width, height, destX, destY, 0, ToGfxPtr(&result)});
    // Although the pixels stay in a texture, the wait is still needed: result is a local that the
    // worker writes through its address.
    SubmitAndWait(ring);
    return result != 0;
}

// Marks the bound targets with usage 2, which SetRenderTargets later turns into 3 when they are
// replaced. Both steps depend on timingActive, so without it usage is not advanced here.
void GfxDeviceClient::BeforeDrawCall()
{
    if (!m_Stats.timingActive)
        return;
    for (RenderSurfaceBase* surface : m_ActiveColor)
        SetUsage(surface, 2);
    SetUsage(m_ActiveDepth, 2);
}

void GfxDeviceClient::ResetContextState(int mode)
{
    if (!m_Threaded)
        return m_RealDevice->ResetContextState(mode);
    ProducerConsumerStream& ring = BlockingStream();
    ring.WriteValueType<uint32_t>(kGfxCmd_ResetContextState);
    // The mode is widened through int64_t to keep its sign: -1 is written with all 64 bits set,
    // and casting back to a signed type gives -1 again.
    ring.WriteValueType<uint64_t>(uint64_t(int64_t(mode)));
    SubmitAndWait(ring);
}

void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias)
{
    // The base class is updated first so that the client's own state holds the values too, then
    // they are sent on.
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    SendSetGlobalDepthBias(bias, slopeBias);
}

// Textures.

void GfxDeviceClient::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t size, int width,
                                      int height, int format, int mipCount, uint32_t uploadFlags, int colorSpace)
{
    // Uploads go direct only if the client is neither threaded nor recording, a stricter test than
    // the buffer updates use. A threaded client thus sends them through the stream even when the
    // recording flag is off.
    if (!m_Threaded && !m_RecordingCommands)
        return m_RealDevice->UploadTexture2D(texture, dimension, data, size, width, height, format, mipCount,
                                             uploadFlags, colorSpace);
    MarkDiscard();
    WriteCommand(kGfxCmd_UploadTexture2D);
    WriteValue(
        GfxCmdUpload2D{texture, dimension, uint32_t(size), width, height, format, mipCount, uploadFlags, colorSpace});
    // The header comes first because it holds the size by which the reader finds the end of the
    // data. By-reference uploads depend on the caller keeping the data alive until the replay.
    WriteBufferData(data, size, (uploadFlags & kGfxUploadByReference) != 0);
    Submit();
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t size, int mipLevel, int x,
                                             int y, int width, int height, int format, int colorSpace)
{
    if (!m_Threaded && !m_RecordingCommands)
        return m_RealDevice->UploadTextureSubData2D(texture, data, size, mipLevel, x, y, width, height, format,
                                                    colorSpace);
    MarkDiscard();
    WriteCommand(kGfxCmd_UploadTextureSubData2D);
    WriteValue(GfxCmdUploadSub2D{texture, uint32_t(size), mipLevel, x, y, width, height, format, colorSpace});
    // There are no upload flags in this call, so the data is sent with the by-reference argument
    // off.
    WriteBufferData(data, size, false);
    Submit();
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const uint8_t* data, size_t size, int faceDataSize,
                                        int width, int format, int mipCount, uint32_t uploadFlags, int colorSpace)
{
    if (!m_Threaded && !m_RecordingCommands)
        return m_RealDevice->UploadTextureCube(texture, data, size, faceDataSize, width, format, mipCount, uploadFlags,
                                               colorSpace);
    MarkDiscard();
    WriteCommand(kGfxCmd_UploadTextureCube);
    // faceDataSize travels beside the total size, so the reader can step from one face to the next
    // in the single block of data.
    WriteValue(
        GfxCmdUploadCube{texture, uint32_t(size), faceDataSize, width, format, mipCount, uploadFlags, colorSpace});
    WriteBufferData(data, size, (uploadFlags & kGfxUploadByReference) != 0);
    Submit();
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int width, int height,
                                      int depth, int format, int mipCount, uint32_t uploadFlags)
{
    if (!m_Threaded && !m_RecordingCommands)
        return m_RealDevice->UploadTexture3D(texture, data, size, width, height, depth, format, mipCount, uploadFlags);
    MarkDiscard();
    WriteCommand(kGfxCmd_UploadTexture3D);
    WriteValue(GfxCmdUpload3D{texture, uint32_t(size), width, height, depth, format, mipCount, uploadFlags});
    WriteBufferData(data, size, (uploadFlags & kGfxUploadByReference) != 0);
    Submit();
}

uint64_t GfxDeviceClient::DeviceQuery(const int32_t values[6])
{
    if (!m_Threaded)
        return m_RealDevice->DeviceQuery(values);
    // The result holds a preset value rather than garbage, and that is what the caller receives if
    // the worker does not store an answer.
    uint64_t result = (uint64_t(1) << 32) | 1u;
    GfxCmdDeviceQuery c{};
    std::memcpy(c.values, values, sizeof(c.values));
    c.result = ToGfxPtr(&result);
    ProducerConsumerStream& ring = BlockingStream();
    ring.WriteValueType<uint32_t>(kGfxCmd_DeviceQuery);
    ring.WriteValueType(c);
    SubmitAndWait(ring);
    return result;
}

void GfxDeviceClient::DeviceDataCommand(const int32_t values[4], const void* data, size_t size, int extra)
{
    if (!m_RecordingCommands)
        return m_RealDevice->DeviceDataCommand(values, data, size, extra);
    MarkDiscard();
    // A null pointer turns the size into 0 whatever the caller passed, so the header never
    // announces bytes that are not written. With null and 64, the command carries 0 and no data.
    const uint32_t carried = data != nullptr ? uint32_t(size) : 0u;
    GfxCmdDeviceData c{};
    std::memcpy(c.values, values, sizeof(c.values));
    c.size = carried;
    c.extra = extra;
    WriteCommand(kGfxCmd_DeviceDataCommand);
    WriteValue(c);
    if (carried != 0)
        WriteBufferData(data, carried, false);
    Submit();
}

// Immediate mode.

void GfxDeviceClient::ImmediateBegin(GfxPrimitiveType type, const VertexChannelBindings* bindings)
{
    if (!m_RecordingCommands)
        return m_RealDevice->ImmediateBegin(type, bindings);
    WriteCommand(kGfxCmd_ImmediateBegin);
    // The flag says whether a set of bindings follows. They are copied by value, so the caller's
    // object is needed only during the call.
    WriteValue(GfxCmdImmediateBegin{type, bindings != nullptr ? 1u : 0u});
    if (bindings != nullptr)
        WriteValue(*bindings);
    Submit();
}

void GfxDeviceClient::ImmediateEnd()
{
    // The usage marks are set here, at the end of the immediate batch, because this is where it
    // becomes a draw into the bound targets.
    BeforeDrawCall();
    SendImmediateEnd();
}

// Names and plug-ins.

void GfxDeviceClient::WriteName(uint32_t id, const void* object, const char* name)
{
    // The length includes the closing zero, so the reader gets a complete C string: \"Sky\" is
    // sent as 4 bytes. The name must not be null, which is why the callers substitute an empty
    // string.
    const uint32_t length = uint32_t(std::strlen(name)) + 1;
    WriteCommand(id);
    // Textures are known by a 32-bit id instead of an object, and their header is two plain 32-bit
    // values. The reader has to make the same distinction by command id, since the two headers
    // differ in layout.
    if (id == kGfxCmd_SetTextureName)
    {
        WriteValue<uint32_t>(uint32_t(reinterpret_cast<uintptr_t>(object)));
        WriteValue<uint32_t>(length);
    }
    else
    {
        WriteValue(GfxCmdName{ToGfxPtr(object), length, 0});
    }
    void* room = m_CurrentStream->GetWriteDataPointer(int32_t(length), 4);
    if (room != nullptr)
        std::memcpy(room, name, length);
}

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    if (!m_RecordingCommands)
        return m_RealDevice->SetTextureName(texture, name);
    // The id is carried through WriteName's pointer parameter and cast back there; it is never
    // used as an address.
    WriteName(kGfxCmd_SetTextureName, reinterpret_cast<const void*>(uintptr_t(texture)), name != nullptr ? name : "");
}

void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    if (!m_RecordingCommands)
        return m_RealDevice->SetRenderSurfaceName(RealOf(surface), name);
    WriteName(kGfxCmd_SetRenderSurfaceName, surface, name != nullptr ? name : "");
}

void GfxDeviceClient::SetIndexBufferName(IndexBuffer* buffer, const char* name)
{
    if (!m_RecordingCommands)
        return m_RealDevice->SetIndexBufferName(RealOf(buffer), name);
    WriteName(kGfxCmd_SetIndexBufferName, buffer, name != nullptr ? name : "");
}

void GfxDeviceClient::SetVertexBufferName(VertexBuffer* buffer, const char* name)
{
    if (!m_RecordingCommands)
        return m_RealDevice->SetVertexBufferName(RealOf(buffer), name);
    WriteName(kGfxCmd_SetVertexBufferName, buffer, name != nullptr ? name : "");
}

void GfxDeviceClient::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (!m_RecordingCommands)
        return m_RealDevice->SetGpuProgramName(program, name);
    WriteName(kGfxCmd_SetGpuProgramName, program, name != nullptr ? name : "");
}

int GfxDeviceClient::GetDefaultRenderTextureFormat() const
{
    return m_RealDevice->GetDefaultRenderTextureFormat();
}

int GfxDeviceClient::GetDefaultHDRRenderTextureFormat() const
{
    return m_RealDevice->GetDefaultHDRRenderTextureFormat();
}

bool GfxDeviceClient::IsThreadable() const
{
    return m_RealDevice->IsThreadable();
}

void* GfxDeviceClient::GetNativeDevicePointer()
{
    // The pointer is read from the real device directly, so the calling thread holds ownership for
    // just that one call and gives it back before returning.
    AcquireThreadOwnership();
    void* result = m_RealDevice->GetNativeDevicePointer();
    ReleaseThreadOwnership();
    return result;
}

void* GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    AcquireThreadOwnership();
    void* result = m_RealDevice->GetNativeTexturePointer(texture);
    ReleaseThreadOwnership();
    return result;
}

// Compute.

void GfxDeviceClient::SetComputeBufferData(ComputeBufferID id, const void* data, size_t size)
{
    if (!m_RecordingCommands)
        return m_RealDevice->SetComputeBufferData(id, data, size);
    MarkDiscard();
    WriteCommand(kGfxCmd_SetComputeBufferData);
    // The size is written ahead of the data, since the reader must know how much to collect from a
    // transfer that is sent in chunks of up to kGfxStreamingChunkSize.
    WriteValue(GfxCmdComputeData{id, 0, size});
    m_CurrentStream->WriteStreamingData(data, size, 4, kGfxStreamingChunkSize);
}

void GfxDeviceClient::GetComputeBufferData(ComputeBufferID id, void* data, size_t size)
{
    if (!m_Threaded)
        return m_RealDevice->GetComputeBufferData(id, data, size);
    ProducerConsumerStream& ring = BlockingStream();
    ring.WriteValueType<uint32_t>(kGfxCmd_GetComputeBufferData);
    ring.WriteValueType(GfxCmdComputeRead{id, 0, size, ToGfxPtr(data)});
    // The worker writes into the caller's buffer through its address, so the wait is what makes
    // the data complete and the buffer reusable on return.
    SubmitAndWait(ring);
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    // The flag is raised by either setter and lowered only by ClearRandomWriteTargets. It is not a
    // count, so setting several targets still takes a single clear.
    m_RandomWriteTargets = true;
    SendSetRandomWriteTargetTexture(index, texture);
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    m_RandomWriteTargets = true;
    SendSetRandomWriteTargetBuffer(index, buffer);
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    m_RandomWriteTargets = false;
    SendClearRandomWriteTargets();
}

bool GfxDeviceClient::HasRandomWriteTargets() const
{
    // Answered from the client's own flag without asking the worker, and false without compute
    // shader support whatever has been set.
    return GetGfxCaps().hasComputeShaders && m_RandomWriteTargets;
}

ComputeProgram* GfxDeviceClient::CreateComputeProgram(const uint8_t* code, size_t size)
{
    // The cell stands in for the program, so a handle can be returned while the code is still on
    // its way to the worker.
    ComputeProgramCell* cell = new ComputeProgramCell();
    if (!m_RecordingCommands)
    {
        cell->real = m_RealDevice->CreateComputeProgram(code, size);
        return ToOpaque(cell);
    }
    MarkDiscard();
    WriteCommand(kGfxCmd_CreateComputeProgram);
    WriteValue(GfxCmdComputeProgram{ToGfxPtr(cell), size});
    m_CurrentStream->WriteStreamingData(code, size, 4, kGfxStreamingChunkSize);
    return ToOpaque(cell);
}

void GfxDeviceClient::DestroyComputeProgram(ComputeProgram*& program)
{
    ComputeProgramCell* cell = ToThreaded(program);
    // The caller's pointer is cleared before the null test, so it is null on return in every case.
    program = nullptr;
    if (cell == nullptr)
        return;
    if (!m_RecordingCommands)
    {
        m_RealDevice->DestroyComputeProgram(cell->real);
        delete cell;
        return;
    }
    // The cell is left alive here because dispatches recorded earlier may still refer to it.
    WriteCommand(kGfxCmd_DestroyComputeProgram);
    WritePointer(cell);
}

void GfxDeviceClient::ResolveComputeProgramResources(ComputeProgram* program, void* resourceTables)
{
    if (program == nullptr)
        return;
    if (!m_Threaded)
        return m_RealDevice->ResolveComputeProgramResources(RealOf(program), resourceTables);
    ProducerConsumerStream& ring = BlockingStream();
    ring.WriteValueType<uint32_t>(kGfxCmd_ResolveComputeProgramResources);
    // The program goes as its cell, whose real program exists by then, as its creation was written
    // earlier. The tables are passed by address, which the wait below keeps valid.
    ring.WriteValueType(GfxCmdComputeResolve{ToGfxPtr(program), ToGfxPtr(resourceTables)});
    SubmitAndWait(ring);
}

void GfxDeviceClient::CreateComputeConstantBuffers(int count, const uint32_t* sizes, uint32_t* outHandles)
{
    VELTO_FAIL_IF(count < 0 || count > kGfxMaxComputeConstantBuffers, "At most 16 compute constant buffers per call");
    if (!m_RecordingCommands)
        return m_RealDevice->CreateComputeConstantBuffers(count, sizes, outHandles);
    // Callers get client handles at once; the cells receive the real ones.
    WriteCommand(kGfxCmd_CreateComputeConstantBuffers);
    WriteValue<int32_t>(count);
    for (int i = 0; i < count; ++i)
    {
        ComputeConstantBufferCell* cell = new ComputeConstantBufferCell();
        cell->size = sizes[i];
        // The counter is raised before use, so each handle is new: if the last one was 7, a call
        // for three returns 8, 9 and 10. The map ties each handle to its cell for later updates
        // and destruction.
        outHandles[i] = ++m_LastConstantBufferHandle;
        m_ConstantBuffers.emplace(outHandles[i], cell);
        WritePointer(cell);
    }
    Submit();
}

void GfxDeviceClient::DestroyComputeConstantBuffers(int count, uint32_t* handles)
{
    VELTO_FAIL_IF(count < 0 || count > kGfxMaxComputeConstantBuffers, "At most 16 compute constant buffers per call");
    if (!m_RecordingCommands)
    {
        m_RealDevice->DestroyComputeConstantBuffers(count, handles);
        // The handles are zeroed after the device has used them, which gives callers the same
        // result as the recorded path.
        for (int i = 0; i < count; ++i)
            handles[i] = 0;
        return;
    }
    WriteCommand(kGfxCmd_DestroyComputeConstantBuffers);
    WriteValue<int32_t>(count);
    for (int i = 0; i < count; ++i)
    {
        auto found = m_ConstantBuffers.find(handles[i]);
        ComputeConstantBufferCell* cell = nullptr;
        if (found != m_ConstantBuffers.end())
        {
            cell = found->second;
            m_ConstantBuffers.erase(found);
        }
        // An unknown handle still writes a null pointer. The reader takes exactly count pointers,
        // so leaving one out would shift everything after it.
        WritePointer(cell);
        handles[i] = 0;
    }
    Submit();
}

void GfxDeviceClient::DestroyComputeBuffer(ComputeBufferID id)
{
    if (id == 0)
        return;
    SendDestroyComputeBuffer(id);
}

void GfxDeviceClient::UpdateComputeConstantBuffers(int count, const uint32_t* handles, const void* bindings)
{
    // An empty update is dropped before the range check and sends no command.
    if (count == 0)
        return;
    VELTO_FAIL_IF(count < 0 || count > kGfxMaxComputeConstantBuffers, "At most 16 compute constant buffers per call");
    if (!m_RecordingCommands)
        return m_RealDevice->UpdateComputeConstantBuffers(count, handles, bindings);
    WriteCommand(kGfxCmd_UpdateComputeConstantBuffers);
    // Only the address of the bindings is written, so their memory has to stay valid until the
    // replay has read it.
    WriteValue(GfxCmdComputeUpdate{count, 0, ToGfxPtr(bindings)});
    for (int i = 0; i < count; ++i)
    {
        // Handles are resolved to cells now, on the client, because the map belongs to it and may
        // lose the entry before the replay. Unknown handles become null to keep the number of
        // pointers equal to count.
        auto found = m_ConstantBuffers.find(handles[i]);
        WritePointer(found != m_ConstantBuffers.end() ? found->second : nullptr);
    }
    Submit();
}

void GfxDeviceClient::UnimplementedComputeHook(ComputeProgram* program)
{
    if (program != nullptr)
        SendUnimplementedComputeHook(program);
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgram* program, int groupsX, int groupsY, int groupsZ)
{
    // A null program is ignored, so no dispatch reaches the stream or the device for it.
    if (program != nullptr)
        SendDispatchComputeProgram(program, groupsX, groupsY, groupsZ);
}

// Answers what the real device answers; waiting for that would stall the main
// thread, so a threaded client asks the real device under ownership only when
// nothing is recorded. The command still tells the worker's device.
bool GfxDeviceClient::QueryOptionalFeature(int feature)
{
    if (!m_RecordingCommands)
        return m_RealDevice->QueryOptionalFeature(feature);
    EmitQueryOptionalFeature(feature);
    // The emitted command brings nothing back to this call, so the answer is taken from the real
    // device directly while this thread holds ownership.
    AcquireThreadOwnership();
    const bool answer = m_RealDevice->QueryOptionalFeature(feature);
    ReleaseThreadOwnership();
    return answer;
}
