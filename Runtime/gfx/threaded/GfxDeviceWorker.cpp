/*
 * Replays recorded device commands on the real graphics device. RunCommand reads an id from the
 * current reader, finds its handler in a table built at compile time from GfxCommands.def, and
 * acts on the handler's result: go on, publish the reads, or give the reader up. That reader is
 * the ring or, during a display list call, a level of the stack kept by PushList and PopList.
 * Handlers turn client objects into real ones and must take their payload in the exact order it
 * lies in the stream. Where a caller waits, the answer is stored first, then the reads are
 * published, then m_Reply is signalled.
 */
#include "Runtime/gfx/threaded/GfxDeviceWorker.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Rect.h"
#include "core/memory/ThreadSharedObject.h"
#include "core/threads/Thread.h"
#include "Runtime/gfx/DynamicVBO.h"
#include "Runtime/gfx/GfxBufferJobs.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/GfxDeviceCreation.h"
#include "Runtime/gfx/GfxPropertyBlock.h"
#include "Runtime/gfx/GpuProgram.h"
#include "Runtime/gfx/threaded/GfxCommandFields.h"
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

// Each call moves the reader on by one value. Two reads must therefore stand in separate
// statements when their order counts, since C++ leaves the evaluation order of function arguments
// open.
template <typename T> T Get(ProducerConsumerStream& s)
{
    return s.ReadValueType<T>();
}

// Only the address travels in the stream, so the object behind it has to stay alive until the
// command has been run.
template <typename T> T* GetPtr(ProducerConsumerStream& s)
{
    return FromGfxPtr<T>(s.ReadValueType<GfxPtr>());
}

// A piece read in place (fixed size, the record's own alignment).
template <typename T> const T* GetInPlace(ProducerConsumerStream& s, size_t count = 1)
{
    // At least 4, so that small types still start on a stream word: uint8_t asks for 4 rather than
    // 1, while a type aligned to 8 keeps 8. The writer has to pad in the same way. The pointer
    // leads into the stream itself and is good only until the reads are released.
    const int32_t alignment = alignof(T) > 4 ? int32_t(alignof(T)) : 4;
    return static_cast<const T*>(s.GetReadDataPointer(int32_t(sizeof(T) * count), alignment));
}

// The text of a name command: the length word, then the text padded to 4.
const char* GetText(ProducerConsumerStream& s, uint32_t length)
{
    // A zero length has no text piece behind it, so nothing is read. The literal gives the real
    // device an empty string rather than null.
    if (length == 0)
        return "";
    const char* text = static_cast<const char*>(s.GetReadDataPointer(int32_t(length), 4));
    return text != nullptr ? text : "";
}

// Swaps the client's surfaces in the setup for the real ones, in place. A surface with no real
// counterpart stands for the back buffer, for colour and depth alike, so the setup must be a copy
// that the handler may edit.
void ReplaceSetupSurfaces(RenderTargetSetup& setup, GfxDevice& real)
{
    // Bounds the loop whatever the recorded count says: -1 gives no pass, and a count above
    // kMaxSupportedRenderTargets gives that maximum.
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

// Makes the nesting levels only; the device and the thread come with Startup. The ring is borrowed
// and is not deleted by the destructor.
GfxDeviceWorker::GfxDeviceWorker(int levelCount, ProducerConsumerStream* ring)
    : m_Scratch(kMemGfxThread), m_Ring(ring), m_LevelCount(levelCount)
{
    m_LevelReaders = new ProducerConsumerStream[size_t(levelCount)];
    // The trailing parentheses zero the array, so unused levels hold null.
    m_LevelLists = new ThreadedDisplayList*[size_t(levelCount)]();
}

// Takes down the thread first, then the device, then the leftover levels. The thread leaves Run
// only after m_Quit is set, which the Quit handler does, so a threaded worker needs that command
// before it is destroyed.
GfxDeviceWorker::~GfxDeviceWorker()
{
    // Kept because m_Thread is cleared before the device branch needs to know.
    const bool wasThreaded = m_Thread != nullptr;
    if (m_Thread != nullptr)
    {
        m_Thread->WaitForExit(1);
        delete m_Thread;
        m_Thread = nullptr;
    }
    if (m_RealDevice != nullptr)
    {
        // ThreadEntry gave up ownership as its last step, so this thread takes it before
        // destroying the device. Without a thread, Startup never released it.
        if (wasThreaded)
            m_RealDevice->AcquireThreadOwnership();
        SetGfxDeviceThread();
        // A device that is still the registered one goes through DestroyRealGfxDevice; otherwise
        // it is deleted directly. One of the two runs, not both.
        if (PeekRealGfxDevice() == m_RealDevice)
            DestroyRealGfxDevice();
        else
            delete m_RealDevice;
        m_RealDevice = nullptr;
    }
    // Levels left from an unfinished replay each hold a reference to their list, which PopList
    // gives back.
    while (m_Depth > 0)
        PopList();
    delete[] m_LevelReaders;
    delete[] m_LevelLists;
}

// Returns null, with nothing stored, when the real device can't be made. With threaded false the
// device is registered and stays owned by the calling thread; with threaded true it is handed to
// the new thread, and the caller must no longer use it directly.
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
    // Has to come before Run: the new thread's first act is to acquire the ownership, and it may
    // start at once.
    device->ReleaseThreadOwnership();
    m_Thread->Run(&ThreadEntry, this, 0, GetThreadProcessor());
    m_Thread->SetPriority(GetThreadPriority());
    return device;
}

// Body of the render thread; userData is the worker that Startup passed. Ownership is taken before
// anything else, so both the created callback and the command handlers run on the owning thread.
void* GfxDeviceWorker::ThreadEntry(void* userData)
{
    GfxDeviceWorker* worker = static_cast<GfxDeviceWorker*>(userData);
    worker->m_RealDevice->AcquireThreadOwnership();
    SetGfxDeviceThread();
    // The flag guards the cast: static_cast does no check of its own, and using a device of
    // another type through it would be undefined behaviour.
    if (worker->m_RealDevice->IsThreadableFlagSet())
        static_cast<GfxThreadableDevice*>(worker->m_RealDevice)->OnThreadableDeviceCreated();
    worker->Run();
    // Hand the context back: the device is destroyed on the main thread.
    worker->m_RealDevice->ReleaseThreadOwnership();
    return nullptr;
}

// Looks up the reader again for each command, because a command may push or pop a display list.
// m_Quit is tested only between commands. The result of RunCommand can be ignored here, since a
// failed reader has already been abandoned when it returns.
void GfxDeviceWorker::Run()
{
    while (!m_Quit)
        RunCommand(CurrentReader());
}

// Blocks until the worker has executed at least this many fences. A signal may belong to an
// earlier fence, so the counter is tested again after each wake.
void GfxDeviceWorker::WaitOnCPUFence(uint32_t fence)
{
    // The signed difference keeps working when the counter wraps: fence 2 with 0xFFFFFFFF executed
    // gives 3, so it waits, while fence 5 with 5 executed gives 0 and returns. This holds as long
    // as the two are less than 2^31 apart.
    while (int32_t(fence - uint32_t(GetExecutedFences())) > 0)
        m_Semaphores[kGfxWorkerFenceSemaphore].WaitForSignal();
}

// Gives the snapshot taken by the latest SynchronizeStats command, not live numbers. The lock
// keeps the caller from copying it while the worker is writing it.
void GfxDeviceWorker::GetLastFrameStats(GfxDeviceStats& out)
{
    MutexAutoLock lock(m_StatsLock);
    out = m_StatsSnapshot;
}

// Ids are printed as signed numbers, so 0xFFFFFFFF shows as -1. The longest message is 64
// characters and its terminator, which fits the buffer.
void GfxDeviceWorker::ReportUnhandledCommand(uint32_t id, uint32_t lastId, ProducerConsumerStream&)
{
    char message[96];
    std::snprintf(message, sizeof(message), "Gfx command not handled: %d (Last command: %d)", int(id), int(lastId));
    ErrorString(static_cast<const char*>(message));
}

// Opens a level on the list and takes over one reference from the caller, which PopList releases.
// The level's reader looks straight at the list's bytes, so that reference has to last as long as
// the level.
void GfxDeviceWorker::PushList(ThreadedDisplayList* list)
{
    VELTO_ASSERT(m_Depth < m_LevelCount);
    m_LevelLists[m_Depth] = list;
    m_LevelReaders[m_Depth].CreateReadOnly(list->GetBytes(), int32_t(list->GetSize()));
    ++m_Depth;
}

// Needs m_Depth above 0. With m_Depth at 2 it closes slot 1 and leaves the depth at 1. The reader
// is reset before the release, because the release may free the bytes it looks at.
void GfxDeviceWorker::PopList()
{
    --m_Depth;
    ThreadedDisplayList* list = m_LevelLists[m_Depth];
    m_LevelLists[m_Depth] = nullptr;
    m_LevelReaders[m_Depth].Reset();
    if (list != nullptr)
        list->Release();
}

// Replays a whole list before returning, including the lists it calls. Called at depth 1, it puts
// the list in slot 1 and runs until the depth is back to 1, which EndDisplayList brings about. A
// corrupt list drops the depth to 0 and ends the loop too. The added reference balances the one
// PopList releases.
void GfxDeviceWorker::CallImmediate(ThreadedDisplayList* list)
{
    list->AddRef();
    const int outer = m_Depth;
    PushList(list);
    while (m_Depth > outer)
        RunCommand(CurrentReader());
}

// Gives up a stream whose next word may no longer be a command id. For a display list all levels
// are closed and the replay goes on with the ring; for the ring everything published so far is
// skipped. Afterwards a list's reader has been reset, so the caller must not read from it.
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
    // What was published is taken before the read position moves on: a
    // writer that waits for the worker to catch up may publish new commands
    // as soon as it does, and those are not part of the corrupt stream.
    const int64_t published = reader.GetPublishedWritePosition();
    // Publishes what has already been read, such as the bad command's id, so that the difference
    // below counts only unread bytes. With 120 published and 100 read, left is 20 and five words
    // are skipped.
    reader.ReleaseReadData();
    int64_t left = published - reader.GetPublishedReadPosition();
    while (left >= 4)
    {
        reader.GetReadDataPointer(4);
        left -= 4;
    }
    reader.ReleaseReadData();
}

// Fetches a large payload from one of three places: memory named by a pointer in the stream, the
// scratch block, or the stream itself. The result lasts accordingly: scratch until it is next
// resized or freed, stream bytes until the reads are released. Earlier reads may be released here,
// so a handler must not keep pieces it read in place before the call.
const void* GfxDeviceWorker::ReadBulkData(ProducerConsumerStream& reader, size_t size, bool byReference)
{
    if (byReference)
    {
        const void* data = GetPtr<const void>(reader);
        reader.ReleaseReadData();
        return data;
    }
    // A piece larger than the ring's half size arrives in chunks and is put together in m_Scratch;
    // one of exactly the half size is still read in place. Display lists are exempt because their
    // bytes lie in one block. The layout in the stream has to match the branch taken here.
    if (&reader == m_Ring && size > size_t(reader.GetHalfSize()))
    {
        m_Scratch.resize_uninitialized(size);
        reader.ReadStreamingData(m_Scratch.data(), size, 4, kGfxStreamingChunkSize);
        return m_Scratch.data();
    }
    // Frees the space of the command's header first, as the writer may need it before it can
    // publish the payload.
    reader.ReleaseReadData();
    if (size == 0)
        return nullptr;
    return reader.GetReadDataPointer(int32_t(size), 4);
}

// The command handlers, one per row of GfxCommands.def: generated for the
// CALL, VALUE, POINTER, ARGS and PIECES rows, written below for the others
// (RECORD rows get their payload record already read).
enum GfxCmdResult : uint8_t
{
    // Nothing is left for RunCommand to do, either because the reads can be published later or
    // because the handler published them itself before signalling a waiting caller.
    kGfxCmdDone,
    // The worker publishes its reads (frees ring space for the writer).
    kGfxCmdRelease,
    // The counts in the stream are beyond their limits: drop the reader.
    kGfxCmdCorrupt,
};

// Turns the Release column of a command row into the handler's result; dropped again after the
// struct.
#define GFX_WORKER_RESULT(release) ((release) ? kGfxCmdRelease : kGfxCmdDone)

// Holds one static handler per command, named after its row so that the table below can take its
// address by that name. Including GfxCommands.def here with these macros produces the handlers or
// their declarations. A row whose handler is only declared needs a body further down, or the
// program does not link.
struct GfxWorkerCommands
{
#define GFX_CMD_CALL(Name, Id, Client, Gate, Submit, Release)                                                          \
    static GfxCmdResult Name(GfxDeviceWorker&, GfxDevice& real, ProducerConsumerStream&)                               \
    {                                                                                                                  \
        real.Name();                                                                                                   \
        return GFX_WORKER_RESULT(Release);                                                                             \
    }
// Wire is the type as it lies in the stream and Arg the type the device takes. They are kept apart
// because reading with another size would put the reader out of step.
#define GFX_CMD_VALUE(Name, Id, Client, Gate, Submit, Release, Arg, Wire)                                              \
    static GfxCmdResult Name(GfxDeviceWorker&, GfxDevice& real, ProducerConsumerStream& s)                             \
    {                                                                                                                  \
        real.Name(static_cast<Arg>(Get<Wire>(s)));                                                                     \
        return GFX_WORKER_RESULT(Release);                                                                             \
    }
// The pointer is passed on as recorded, with no step from client object to real object. A command
// whose pointer needs one can't use this row kind.
#define GFX_CMD_POINTER(Name, Id, Client, Gate, Submit, Release, Pointee)                                              \
    static GfxCmdResult Name(GfxDeviceWorker&, GfxDevice& real, ProducerConsumerStream& s)                             \
    {                                                                                                                  \
        real.Name(GetPtr<Pointee>(s));                                                                                 \
        return GFX_WORKER_RESULT(Release);                                                                             \
    }
// The whole record is copied out before the guard, so the reader is past it whatever the guard
// decides.
#define GFX_CMD_ARGS(Name, Id, Client, Gate, Submit, Release, Payload, Members, ...)                                   \
    static GfxCmdResult Name(GfxDeviceWorker&, GfxDevice& real, ProducerConsumerStream& s)                             \
    {                                                                                                                  \
        const Payload c = Get<Payload>(s);                                                                             \
        GFX_ARGS_GUARD(c., __VA_ARGS__)                                                                                \
        GFX_ARGS_RESULT(c., __VA_ARGS__) real.Name(GFX_ARGS_READ(c., __VA_ARGS__));                                    \
        GFX_ARGS_AFTER(c., __VA_ARGS__)                                                                                \
        return GFX_WORKER_RESULT(Release);                                                                             \
    }
// The pieces are read in stream order before the call.
#define GFX_CMD_PIECES(Name, Id, Client, Gate, Submit, Release, ...)                                                   \
    static GfxCmdResult Name(GfxDeviceWorker&, GfxDevice& real, ProducerConsumerStream& s)                             \
    {                                                                                                                  \
        GFX_PIECES_GET(__VA_ARGS__)                                                                                    \
        GFX_ARGS_GUARD(, __VA_ARGS__)                                                                                  \
        GFX_ARGS_RESULT(, __VA_ARGS__) real.Name(GFX_ARGS_READ(, __VA_ARGS__));                                        \
        GFX_ARGS_AFTER(, __VA_ARGS__)                                                                                  \
        return GFX_WORKER_RESULT(Release);                                                                             \
    }
// Makes two overloads of one name. The one with three parameters goes into the command table; it
// copies the payload out of the stream and passes it to the handwritten one with four. As c is a
// copy, it stays valid when the reads are released halfway through a handler.
#define GFX_CMD_RECORD_AS(Name, Id, Reason, Payload)                                                                   \
    static GfxCmdResult Name(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s, const Payload& c);        \
    static GfxCmdResult Name(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s)                           \
    {                                                                                                                  \
        const Payload c = Get<Payload>(s);                                                                             \
        return Name(w, real, s, c);                                                                                    \
    }
#define GFX_CMD_RECORD(Name, Id, Reason, Payload, Members) GFX_CMD_RECORD_AS(Name, Id, Reason, Payload)
// Declares the handler only; its body reads everything after the id by itself.
#define GFX_CMD_CUSTOM(Name, Id, Reason)                                                                               \
    static GfxCmdResult Name(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s);
#include "Runtime/gfx/threaded/GfxCommands.def"

    // Bodies shared by commands that differ in one call.
    static GfxCmdResult ScheduleBufferJobs(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                           const GfxCmdBufferJobs& c, uint32_t id);
    static GfxCmdResult UpdateBuffer(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                     const GfxCmdBufferUpdate& c, uint32_t id);
    static GfxCmdResult WriteBuffer(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                    const GfxCmdBufferWrite& c, uint32_t id);
    static GfxCmdResult ComputeConstantBuffers(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                               uint32_t id);
    static GfxCmdResult SetObjectName(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                      const GfxCmdName& c, uint32_t id);
};

#undef GFX_WORKER_RESULT

// The client object exists before this runs, and the worker only fills in its real state from
// sourceState. No one is signalled: commands that come later in the stream find the real state in
// place because commands run in order. Depth, stencil and raster states take the same route.
GfxCmdResult GfxWorkerCommands::CreateBlendState(GfxDeviceWorker&, GfxDevice& real, ProducerConsumerStream& s)
{
    ClientBlendState* state = GetPtr<ClientBlendState>(s);
    state->real = real.CreateBlendState(state->sourceState);
    return kGfxCmdRelease;
}

GfxCmdResult GfxWorkerCommands::CreateDepthState(GfxDeviceWorker&, GfxDevice& real, ProducerConsumerStream& s)
{
    ClientDepthState* state = GetPtr<ClientDepthState>(s);
    state->real = real.CreateDepthState(state->sourceState);
    return kGfxCmdRelease;
}

GfxCmdResult GfxWorkerCommands::CreateStencilState(GfxDeviceWorker&, GfxDevice& real, ProducerConsumerStream& s)
{
    ClientStencilState* state = GetPtr<ClientStencilState>(s);
    state->real = real.CreateStencilState(state->sourceState);
    return kGfxCmdRelease;
}

GfxCmdResult GfxWorkerCommands::CreateRasterState(GfxDeviceWorker&, GfxDevice& real, ProducerConsumerStream& s)
{
    ClientRasterState* state = GetPtr<ClientRasterState>(s);
    state->real = real.CreateRasterState(state->sourceState);
    return kGfxCmdRelease;
}

GfxCmdResult GfxWorkerCommands::SetTextures(GfxDeviceWorker&, GfxDevice& real, ProducerConsumerStream& s)
{
    const int32_t stage = Get<int32_t>(s);
    const int32_t count = Get<int32_t>(s);
    // Checked before the count sizes a read, since a negative value would become a huge size_t.
    if (count < 0 || count > kGfxMaxTextureBindings)
        return kGfxCmdCorrupt;
    // A zero count has no array behind it in the stream, so none is read and the device gets null.
    const GfxTextureBinding* bindings = count > 0 ? GetInPlace<GfxTextureBinding>(s, size_t(count)) : nullptr;
    real.SetTextures(ShaderType(stage), count, bindings);
    return kGfxCmdDone;
}

// Two forms share this command. An entry count of -1 means that a pointer to a property sheet
// follows; otherwise a value count follows, then the entries, then the values. A count of 0 leaves
// its array out.
GfxCmdResult GfxWorkerCommands::SetMaterialProperties(GfxDeviceWorker&, GfxDevice& real, ProducerConsumerStream& s)
{
    const int32_t entryCount = Get<int32_t>(s);
    if (entryCount == -1)
    {
        const ShaderPropertySheet* sheet = GetPtr<const ShaderPropertySheet>(s);
        if (sheet != nullptr)
            real.SetMaterialProperties(*sheet);
        return kGfxCmdDone;
    }
    const int32_t valueCount = Get<int32_t>(s);
    if (entryCount < 0 || entryCount > kGfxMaxParameterEntries || valueCount < 0 || valueCount > kGfxMaxParameterValues)
        return kGfxCmdCorrupt;
    // The block only points into the stream and copies nothing. This works because no reads are
    // released before the device call returns.
    GfxPropertyBlock block;
    block.entries = entryCount > 0 ? GetInPlace<GfxPropertyEntry>(s, size_t(entryCount)) : nullptr;
    block.entryCount = size_t(entryCount);
    block.values = valueCount > 0 ? GetInPlace<uint32_t>(s, size_t(valueCount)) : nullptr;
    block.valueCount = size_t(valueCount);
    real.SetGpuProgramParameters(block);
    return kGfxCmdDone;
}

// The caller waits on m_Reply, and the source, the info and the result slot belong to it. Nothing
// reached through those pointers may be touched after the signal, because the caller is then free
// to go on.
GfxCmdResult GfxWorkerCommands::CreateGpuProgram(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                                 const GfxCmdCreateGpuProgram& c)
{
    GpuProgram* program =
        real.CreateGpuProgram(FromGfxPtr<const char>(c.source), *FromGfxPtr<GpuProgramCreationInfo>(c.info));
    // The reply semaphore orders this store before the caller's read.
    *FromGfxPtr<GpuProgram*>(c.result) = program;
    // Published before the signal, so that the caller finds this command's space already free when
    // it wakes. The result is kGfxCmdDone because RunCommand has nothing left to publish.
    s.ReleaseReadData();
    w.m_Reply.Signal();
    return kGfxCmdDone;
}

GfxCmdResult GfxWorkerCommands::SetShadersThreadable(GfxDeviceWorker&, GfxDevice& real, ProducerConsumerStream& s,
                                                     const GfxCmdSetShaders& c)
{
    GpuProgram* programs[kShaderTypeCount];
    const GpuProgramParamSet* sets[kShaderTypeCount];
    const uint8_t* values[kShaderTypeCount];
    // Reads the value pieces even when the device turns out not to be threadable, because skipping
    // them would leave the reader in the middle of this command. A size of 0 has no piece: sizes
    // of 64, 0 and 16 mean two reads, with null in the middle.
    for (int i = 0; i < kShaderTypeCount; ++i)
    {
        programs[i] = FromGfxPtr<GpuProgram>(c.programs[i]);
        sets[i] = FromGfxPtr<const GpuProgramParamSet>(c.paramSets[i]);
        values[i] = c.sizes[i] > 0 ? static_cast<const uint8_t*>(s.GetReadDataPointer(c.sizes[i], 4)) : nullptr;
    }
    if (real.IsThreadableFlagSet())
        static_cast<GfxThreadableDevice&>(real).SetShadersThreadable(programs, sets, values);
    return kGfxCmdDone;
}

// Serves both job commands. The draw form has a chunk after its records, which is read while the
// records are still in place, so nothing may release the reads in between.
GfxCmdResult GfxWorkerCommands::ScheduleBufferJobs(GfxDeviceWorker&, GfxDevice& real, ProducerConsumerStream& s,
                                                   const GfxCmdBufferJobs& c, uint32_t id)
{
    // A count of 65536 is still accepted. The check comes before the count sizes the read and the
    // copy.
    if (c.count < 0 || c.count > 65536)
        return kGfxCmdCorrupt;
    const FencedRecord* records = c.count > 0 ? GetInPlace<FencedRecord>(s, size_t(c.count)) : nullptr;
    DynamicVBOChunk chunk;
    if (id == kGfxCmd_ScheduleDrawBufferJobs)
        chunk = Get<DynamicVBOChunk>(s);
    // The records name the client's buffers; the real device gets its own.
    dynamic_array<FencedRecord> copy(kMemTempAlloc);
    // The records in the stream are read-only, so the real buffers are written into a copy. With a
    // count of 0 the range is empty and records is null. The copy ends with this function.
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
    return kGfxCmdRelease;
}

GfxCmdResult GfxWorkerCommands::ScheduleBufferWriteJobs(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                                        const GfxCmdBufferJobs& c)
{
    return ScheduleBufferJobs(w, real, s, c, kGfxCmd_ScheduleBufferWriteJobs);
}

GfxCmdResult GfxWorkerCommands::ScheduleDrawBufferJobs(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                                       const GfxCmdBufferJobs& c)
{
    return ScheduleBufferJobs(w, real, s, c, kGfxCmd_ScheduleDrawBufferJobs);
}

GfxCmdResult GfxWorkerCommands::UpdateSkinPoseBuffer(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s)
{
    ThreadedGPUSkinPoseBuffer* buffer = GetPtr<ThreadedGPUSkinPoseBuffer>(s);
    const int32_t count = Get<int32_t>(s);
    if (count < 0)
        return kGfxCmdCorrupt;
    // The count is widened to size_t before the multiplication, so a large one does not overflow
    // int. Bones are never sent by reference.
    const void* bones = w.ReadBulkData(s, size_t(count) * sizeof(Matrix4x4f), false);
    real.UpdateSkinPoseBuffer(buffer->real, static_cast<const Matrix4x4f*>(bones), count);
    return kGfxCmdDone;
}

GfxCmdResult GfxWorkerCommands::DiscardContents(GfxDeviceWorker&, GfxDevice& real, ProducerConsumerStream& s)
{
    ClientRenderSurface* record = GetPtr<ClientRenderSurface>(s);
    real.DiscardContents(record->real);
    return kGfxCmdRelease;
}

GfxCmdResult GfxWorkerCommands::SetRenderTargets(GfxDeviceWorker&, GfxDevice& real, ProducerConsumerStream&,
                                                 const RenderTargetSetup& c)
{
    // The payload is const and ReplaceSetupSurfaces edits its argument, hence the copy.
    RenderTargetSetup setup = c;
    ReplaceSetupSurfaces(setup, real);
    real.SetRenderTargets(setup);
    return kGfxCmdRelease;
}

// The flag decides whether the texels follow in the stream or only their address does. The cube
// and 3D uploads work the same way.
GfxCmdResult GfxWorkerCommands::UploadTexture2D(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                                const GfxCmdUpload2D& c)
{
    const void* data = w.ReadBulkData(s, c.size, (c.flags & kGfxUploadByReference) != 0);
    real.UploadTexture2D(c.texture, c.dimension, static_cast<const uint8_t*>(data), c.size, c.width, c.height, c.format,
                         c.mipCount, c.flags, c.colorSpace);
    // Gives back the scratch memory, which may have grown to the size of the whole upload. It has
    // to follow the device call, as data may point into it.
    w.m_Scratch.clear_dealloc();
    return kGfxCmdRelease;
}

GfxCmdResult GfxWorkerCommands::UploadTextureSubData2D(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                                       const GfxCmdUploadSub2D& c)
{
    // Partial uploads always carry their bytes in the stream, so the by-reference form is switched
    // off.
    const void* data = w.ReadBulkData(s, c.size, false);
    real.UploadTextureSubData2D(c.texture, static_cast<const uint8_t*>(data), c.size, c.mipLevel, c.x, c.y, c.width,
                                c.height, c.format, c.colorSpace);
    w.m_Scratch.clear_dealloc();
    return kGfxCmdRelease;
}

GfxCmdResult GfxWorkerCommands::UploadTextureCube(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                                  const GfxCmdUploadCube& c)
{
    const void* data = w.ReadBulkData(s, c.size, (c.flags & kGfxUploadByReference) != 0);
    real.UploadTextureCube(c.texture, static_cast<const uint8_t*>(data), c.size, c.faceDataSize, c.width, c.format,
                           c.mipCount, c.flags, c.colorSpace);
    w.m_Scratch.clear_dealloc();
    return kGfxCmdRelease;
}

GfxCmdResult GfxWorkerCommands::UploadTexture3D(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                                const GfxCmdUpload3D& c)
{
    const void* data = w.ReadBulkData(s, c.size, (c.flags & kGfxUploadByReference) != 0);
    real.UploadTexture3D(c.texture, static_cast<const uint8_t*>(data), c.size, c.width, c.height, c.depth, c.format,
                         c.mipCount, c.flags);
    w.m_Scratch.clear_dealloc();
    return kGfxCmdRelease;
}

GfxCmdResult GfxWorkerCommands::DeviceQuery(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                            const GfxCmdDeviceQuery& c)
{
    *FromGfxPtr<uint64_t>(c.result) = real.DeviceQuery(c.values);
    s.ReleaseReadData();
    w.m_Reply.Signal();
    return kGfxCmdDone;
}

GfxCmdResult GfxWorkerCommands::DeviceDataCommand(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                                  const GfxCmdDeviceData& c)
{
    const void* data = c.size != 0 ? w.ReadBulkData(s, c.size, false) : nullptr;
    real.DeviceDataCommand(c.values, data, c.size, c.extra);
    w.m_Scratch.clear_dealloc();
    return kGfxCmdRelease;
}

GfxCmdResult GfxWorkerCommands::PresentFrame(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                             const GfxCmdPresent& c)
{
    // The 36 bytes are read in place, so the reads are released only after the device call.
    if (c.hasRecord)
        real.RequestPresentFrame(GetInPlace<uint8_t>(s, 36));
    else
        real.PresentFrame();
    s.ReleaseReadData();
    // Only the lowest bit asks for a signal: 1 and 3 give one, 2 does not. It comes after the
    // present call, so whoever waits knows that the call has returned.
    if (c.signal & 1)
        w.m_Semaphores[kGfxWorkerPresentSemaphore].Signal();
    return kGfxCmdDone;
}

GfxCmdResult GfxWorkerCommands::HandleInvalidState(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s)
{
    *GetPtr<bool>(s) = real.HandleInvalidState();
    s.ReleaseReadData();
    w.m_Reply.Signal();
    return kGfxCmdDone;
}

GfxCmdResult GfxWorkerCommands::FinishRendering(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s)
{
    real.FinishRendering();
    s.ReleaseReadData();
    w.m_Reply.Signal();
    return kGfxCmdDone;
}

GfxCmdResult GfxWorkerCommands::InsertCPUFence(GfxDeviceWorker& w, GfxDevice&, ProducerConsumerStream& s)
{
    s.ReleaseReadData();
    // Raised before the signal, so that a thread woken in WaitOnCPUFence finds the new count. The
    // release order makes the work done before the fence visible to a thread that reads the
    // counter with acquire order.
    w.m_ExecutedFences.fetch_add(1, std::memory_order_release);
    w.m_Semaphores[kGfxWorkerFenceSemaphore].Signal();
    return kGfxCmdDone;
}

GfxCmdResult GfxWorkerCommands::ImmediateBegin(GfxDeviceWorker&, GfxDevice& real, ProducerConsumerStream& s,
                                               const GfxCmdImmediateBegin& c)
{
    VertexChannelBindings bindings;
    // Only the low byte counts: 0x100 means no bindings and 0x101 means that they follow. The test
    // that picks the pointer must be the same, or the device would be given bindings that were
    // never read.
    if (c.hasBindings & 0xFFu)
        bindings = Get<VertexChannelBindings>(s);
    real.ImmediateBegin(GfxPrimitiveType(c.topology), (c.hasBindings & 0xFFu) ? &bindings : nullptr);
    return kGfxCmdDone;
}

// The pixels and the 1 or 0 for success both go to memory named by the caller, which waits on
// m_Reply before using them.
GfxCmdResult GfxWorkerCommands::ReadbackImage(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                              const GfxCmdReadback& c)
{
    *FromGfxPtr<uint8_t>(c.result) =
        real.ReadbackImage(c.x, c.y, c.width, c.height, FromGfxPtr<uint8_t>(c.destination)) ? 1 : 0;
    s.ReleaseReadData();
    w.m_Reply.Signal();
    return kGfxCmdDone;
}

GfxCmdResult GfxWorkerCommands::ReadbackIntoTexture(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                                    const GfxCmdReadbackTexture& c)
{
    *FromGfxPtr<uint8_t>(c.result) =
        real.ReadbackIntoTexture(c.texture, c.x, c.y, c.width, c.height, c.destX, c.destY) ? 1 : 0;
    s.ReleaseReadData();
    w.m_Reply.Signal();
    return kGfxCmdDone;
}

GfxCmdResult GfxWorkerCommands::ResetContextState(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s)
{
    // The value takes 8 bytes in the stream although the device wants an int. Reading only 4 would
    // leave the reader inside this command.
    real.ResetContextState(int(Get<uint64_t>(s)));
    s.ReleaseReadData();
    w.m_Reply.Signal();
    return kGfxCmdDone;
}

GfxCmdResult GfxWorkerCommands::BeginFrameStats(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s)
{
    real.BeginFrameStats();
    // Start mark for EndFrameStats. Each of the two handlers asks its own reader, so the pair has
    // to come through the same one for the difference to mean anything.
    w.m_ReaderBlockedAtStatsStart = s.GetReaderBlockedTime();
    return kGfxCmdDone;
}

GfxCmdResult GfxWorkerCommands::EndFrameStats(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s)
{
    real.EndFrameStats();
    // Time the worker spent waiting for commands is not counted as frame time. If the blocked time
    // was 2.0 at the start and is 2.5 now, 0.5 is taken off.
    const double waited = s.GetReaderBlockedTime() - w.m_ReaderBlockedAtStatsStart;
    real.GetFrameStats().frameTime -= float(waited);
    return kGfxCmdDone;
}

GfxCmdResult GfxWorkerCommands::SynchronizeStats(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream&)
{
    MutexAutoLock lock(w.m_StatsLock);
    w.m_StatsSnapshot = real.GetFrameStats();
    return kGfxCmdDone;
}

// The reply says that the command was taken, not that the thread has ended: Run leaves its loop
// after this handler returns, and ThreadEntry still has to give up the device. The destructor
// waits for that.
GfxCmdResult GfxWorkerCommands::Quit(GfxDeviceWorker& w, GfxDevice&, ProducerConsumerStream& s)
{
    w.m_Quit = true;
    s.ReleaseReadData();
    w.m_Reply.Signal();
    return kGfxCmdDone;
}

GfxCmdResult GfxWorkerCommands::UpdateBuffer(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                             const GfxCmdBufferUpdate& c, uint32_t id)
{
    // Without data nothing more is read and the device gets null along with the size. With data,
    // the flag chooses between bytes in the stream and an address.
    const void* data = c.hasData ? w.ReadBulkData(s, size_t(c.size), (c.flags & kGfxUploadByReference) != 0) : nullptr;
    if (id == kGfxCmd_UpdateIndexBuffer)
        real.UpdateIndexBuffer(RealOf(FromGfxPtr<IndexBuffer>(c.buffer)), c.usage, c.mode, size_t(c.size), data,
                               c.flags);
    else
        real.UpdateVertexBuffer(RealOf(FromGfxPtr<VertexBuffer>(c.buffer)), c.usage, c.mode, size_t(c.size), data,
                                c.flags);
    return kGfxCmdDone;
}

GfxCmdResult GfxWorkerCommands::UpdateIndexBuffer(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                                  const GfxCmdBufferUpdate& c)
{
    return UpdateBuffer(w, real, s, c, kGfxCmd_UpdateIndexBuffer);
}

GfxCmdResult GfxWorkerCommands::UpdateVertexBuffer(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                                   const GfxCmdBufferUpdate& c)
{
    return UpdateBuffer(w, real, s, c, kGfxCmd_UpdateVertexBuffer);
}

// Copies recorded bytes into a mapped range of the real buffer. The payload is taken before any
// check, so the early returns leave the reader at the next command and can answer kGfxCmdDone
// instead of dropping the stream.
GfxCmdResult GfxWorkerCommands::WriteBuffer(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                            const GfxCmdBufferWrite& c, uint32_t id)
{
    const void* data = w.ReadBulkData(s, size_t(c.size), false);
    const bool indices = id == kGfxCmd_WriteIndexBuffer;
    GfxBuffer* buffer = indices ? static_cast<GfxBuffer*>(RealOf(FromGfxPtr<IndexBuffer>(c.buffer)))
                                : static_cast<GfxBuffer*>(RealOf(FromGfxPtr<VertexBuffer>(c.buffer)));
    // A missing buffer counts as one of size 0, so a write of even one byte is turned down below.
    const uint64_t bufferSize = buffer != nullptr ? buffer->sizeInBytes : 0;
    // The first test catches a sum that wraps round; the others keep the range inside the buffer.
    // Offset 96 with size 64 in a buffer of 128 bytes ends at 160 and is refused.
    VELTO_FAIL_IF_V(c.offset + c.size < c.offset || c.offset > bufferSize || c.size > bufferSize ||
                        c.offset + c.size > bufferSize,
                    indices ? "Illegal offset/size in BeginWriteIndices()" : "Illegal offset/size in BeginWriteVertices()",
                    kGfxCmdDone);
    void* target =
        indices ? real.BeginIndexBufferWrite(static_cast<IndexBuffer*>(buffer), size_t(c.offset), size_t(c.size))
                : real.BeginVertexBufferWrite(static_cast<VertexBuffer*>(buffer), size_t(c.offset), size_t(c.size));
    // With nothing mapped, the matching end call is left out as well.
    if (target == nullptr)
        return kGfxCmdDone;
    if (data != nullptr)
        std::memcpy(target, data, size_t(c.size));
    if (indices)
        real.EndIndexBufferWrite(static_cast<IndexBuffer*>(buffer), size_t(c.size));
    else
        real.EndVertexBufferWrite(static_cast<VertexBuffer*>(buffer), size_t(c.size));
    return kGfxCmdDone;
}

GfxCmdResult GfxWorkerCommands::WriteIndexBuffer(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                                 const GfxCmdBufferWrite& c)
{
    return WriteBuffer(w, real, s, c, kGfxCmd_WriteIndexBuffer);
}

GfxCmdResult GfxWorkerCommands::WriteVertexBuffer(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                                  const GfxCmdBufferWrite& c)
{
    return WriteBuffer(w, real, s, c, kGfxCmd_WriteVertexBuffer);
}

GfxCmdResult GfxWorkerCommands::DrawBuffers(GfxDeviceWorker&, GfxDevice& real, ProducerConsumerStream& s,
                                            const GfxCmdDrawBuffers& c)
{
    // Counts come from the stream: check them before sizing anything.
    if (c.streamCount < 0 || c.streamCount > kGfxMaxDrawStreams || c.rangeCount < 0 || c.rangeCount > 65536)
        return kGfxCmdCorrupt;
    // Sized by the limit that streamCount was just checked against.
    VertexStreamSource streams[kGfxMaxDrawStreams];
    for (int i = 0; i < c.streamCount; ++i)
    {
        const GfxCmdDrawStream stream = Get<GfxCmdDrawStream>(s);
        streams[i] = VertexStreamSource{RealOf(FromGfxPtr<VertexBuffer>(stream.buffer)), stream.stride};
    }
    // The ranges lie behind the stream entries, so they can be read only after the loop above.
    const DrawBuffersRange* ranges = c.rangeCount > 0 ? GetInPlace<DrawBuffersRange>(s, size_t(c.rangeCount)) : nullptr;
    real.DrawBuffers(RealOf(FromGfxPtr<IndexBuffer>(c.indexBuffer)), streams, c.streamCount, ranges, c.rangeCount,
                     RealOf(FromGfxPtr<VertexDeclaration>(c.declaration)), c.bindings);
    return kGfxCmdRelease;
}

// Gets a chunk of the real dynamic buffer, fills it from the stream and remembers it in
// m_LastChunk for the draw commands that follow.
GfxCmdResult GfxWorkerCommands::DynamicVBOReleaseChunk(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                                       const GfxCmdChunkRelease& c)
{
    DynamicVBO& vbo = real.GetDynamicVBO();
    DynamicVBOChunk chunk;
    chunk.handle = uint32_t(c.handle);
    const bool got = vbo.GetChunk(chunk, c.stride, c.vertices, c.indices, GfxPrimitiveType(c.topology));
    // The vertex and index bytes are in the stream whether or not a chunk was had, so the reads
    // below run in both cases. Null vertices also tell DynamicVBODrawChunk that there is nothing
    // to draw.
    if (!got)
    {
        chunk.vertices = nullptr;
        chunk.indices = nullptr;
    }
    s.ReadStreamingData(chunk.vertices, size_t(c.vertices) * c.stride, 4, kGfxStreamingChunkSize);
    // Indices are 2 bytes each, so 300 of them are 600 bytes.
    if (c.indices != 0)
        s.ReadStreamingData(chunk.indices, size_t(c.indices) * 2, 4, kGfxStreamingChunkSize);
    if (got)
        vbo.ReleaseChunk(chunk, c.vertices, c.indices);
    w.m_LastChunk = chunk;
    return kGfxCmdRelease;
}

GfxCmdResult GfxWorkerCommands::DynamicVBODrawChunk(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream&,
                                                    const GfxCmdChunkDraw& c)
{
    // Draws from the chunk of the latest DynamicVBOReleaseChunk, so that command has to come
    // first. The copy takes this draw's own counts and stride and leaves the remembered chunk
    // unchanged for further draws.
    DynamicVBOChunk chunk = w.m_LastChunk;
    chunk.stride = c.stride;
    chunk.topology = c.topology;
    chunk.vertexCount = c.vertexCount;
    chunk.indexCount = c.indexCount;
    if (chunk.vertices != nullptr)
        real.GetDynamicVBO().DrawChunk(chunk, c.bindings, RealOf(FromGfxPtr<VertexDeclaration>(c.declaration)));
    return kGfxCmdRelease;
}

// Opens a level for a list, so that the next command is read from the list. When the list ends,
// the calling stream goes on behind the parameters read here.
GfxCmdResult GfxWorkerCommands::CallDisplayList(GfxDeviceWorker& w, GfxDevice&, ProducerConsumerStream& s)
{
    ThreadedDisplayList* list = GetPtr<ThreadedDisplayList>(s);
    // A call recorded inside another list carries no reference of its
    // own: the level takes one for this replay.
    if (list != nullptr && &s != w.m_Ring)
        list->AddRef();
    // The parameters lie in the calling stream, so they are read from it before the level is
    // opened. Refusing a call when all levels are in use also stops a list that calls itself. On
    // failure the reference this call holds is given back before the reader is dropped.
    if (list == nullptr || w.m_Depth >= w.m_LevelCount || !list->ReadParameters(s))
    {
        if (list != nullptr)
            list->Release();
        return kGfxCmdCorrupt;
    }
    w.PushList(list);
    return kGfxCmdDone;
}

// Ends the innermost list; in the ring with no list open it does nothing. PopList resets the
// reader this very command came from, so the result must be kGfxCmdDone: kGfxCmdRelease would make
// RunCommand use that reader again.
GfxCmdResult GfxWorkerCommands::EndDisplayList(GfxDeviceWorker& w, GfxDevice&, ProducerConsumerStream&)
{
    if (w.m_Depth > 0)
        w.PopList();
    return kGfxCmdDone;
}

GfxCmdResult GfxWorkerCommands::CopyRenderSurfaceDesc(GfxDeviceWorker&, GfxDevice& real, ProducerConsumerStream&,
                                                      const GfxCmdTwoPtrs& c)
{
    RenderSurfaceBase* to = RealOf(FromGfxPtr<RenderSurfaceBase>(c.a));
    const RenderSurfaceBase* from = RealOf(FromGfxPtr<RenderSurfaceBase>(c.b));
    if (to != nullptr && from != nullptr)
        real.CopyRenderSurfaceDesc(to, from);
    return kGfxCmdRelease;
}

// Makes the worker the owner of the device again, the counterpart of ReleaseThreadOwnership. The
// reply comes last, so the caller resumes only after the handover.
GfxCmdResult GfxWorkerCommands::AcquireThreadOwnership(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s)
{
    real.AcquireThreadOwnership();
    SetGfxDeviceThread();
    s.ReleaseReadData();
    w.m_Reply.Signal();
    return kGfxCmdDone;
}

// The caller has to wait for the reply before it acquires the device, since the worker holds it
// until then.
GfxCmdResult GfxWorkerCommands::ReleaseThreadOwnership(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s)
{
    real.ReleaseThreadOwnership();
    s.ReleaseReadData();
    w.m_Reply.Signal();
    return kGfxCmdDone;
}

GfxCmdResult GfxWorkerCommands::SetComputeBufferData(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                                     const GfxCmdComputeData& c)
{
    // Unlike ReadBulkData, this goes through the scratch block and chunked reads at every size,
    // even a small one, so it has to be recorded that way.
    w.m_Scratch.resize_uninitialized(size_t(c.size));
    s.ReadStreamingData(w.m_Scratch.data(), size_t(c.size), 4, kGfxStreamingChunkSize);
    real.SetComputeBufferData(c.buffer, w.m_Scratch.data(), size_t(c.size));
    return kGfxCmdDone;
}

// Writes straight into the caller's memory, which must stay valid until the reply arrives.
GfxCmdResult GfxWorkerCommands::GetComputeBufferData(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                                     const GfxCmdComputeRead& c)
{
    real.GetComputeBufferData(c.buffer, FromGfxPtr<void>(c.destination), size_t(c.size));
    s.ReleaseReadData();
    w.m_Reply.Signal();
    return kGfxCmdDone;
}

GfxCmdResult GfxWorkerCommands::CreateComputeProgram(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                                     const GfxCmdComputeProgram& c)
{
    w.m_Scratch.resize_uninitialized(size_t(c.size));
    s.ReadStreamingData(w.m_Scratch.data(), size_t(c.size), 4, kGfxStreamingChunkSize);
    // The program is delivered through the cell and nobody is signalled. Later commands get at it
    // through the same cell, which therefore has to outlive them.
    FromGfxPtr<ComputeProgramCell>(c.cell)->real = real.CreateComputeProgram(w.m_Scratch.data(), size_t(c.size));
    return kGfxCmdDone;
}

// The cell is deleted here, on the worker, because commands ahead of this one in the stream may
// still have used it. A null cell is skipped.
GfxCmdResult GfxWorkerCommands::DestroyComputeProgram(GfxDeviceWorker&, GfxDevice& real, ProducerConsumerStream& s)
{
    ComputeProgramCell* cell = GetPtr<ComputeProgramCell>(s);
    if (cell != nullptr)
        real.DestroyComputeProgram(cell->real);
    delete cell;
    return kGfxCmdDone;
}

GfxCmdResult GfxWorkerCommands::ResolveComputeProgramResources(GfxDeviceWorker& w, GfxDevice& real,
                                                               ProducerConsumerStream& s, const GfxCmdComputeResolve& c)
{
    real.ResolveComputeProgramResources(RealOf(FromGfxPtr<ComputeProgram>(c.cell)), FromGfxPtr<void>(c.tables));
    s.ReleaseReadData();
    w.m_Reply.Signal();
    return kGfxCmdDone;
}

// Serves creation and destruction, which both carry a count and that many cell pointers.
GfxCmdResult GfxWorkerCommands::ComputeConstantBuffers(GfxDeviceWorker&, GfxDevice& real, ProducerConsumerStream& s,
                                                       uint32_t id)
{
    const int32_t count = Get<int32_t>(s);
    if (count < 0 || count > kGfxMaxComputeConstantBuffers)
        return kGfxCmdCorrupt;
    ComputeConstantBufferCell* cells[kGfxMaxComputeConstantBuffers];
    uint32_t values[kGfxMaxComputeConstantBuffers];
    for (int i = 0; i < count; ++i)
    {
        cells[i] = GetPtr<ComputeConstantBufferCell>(s);
        // For creation the values are sizes, for destruction they are handles. A null cell keeps
        // its place with a 0, so that values, handles and cells share one index.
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
        // The handles were copied into values above, so the cells can go before the device call.
        for (int i = 0; i < count; ++i)
            delete cells[i];
        real.DestroyComputeConstantBuffers(count, values);
    }
    return kGfxCmdRelease;
}

GfxCmdResult GfxWorkerCommands::CreateComputeConstantBuffers(GfxDeviceWorker& w, GfxDevice& real,
                                                             ProducerConsumerStream& s)
{
    return ComputeConstantBuffers(w, real, s, kGfxCmd_CreateComputeConstantBuffers);
}

GfxCmdResult GfxWorkerCommands::DestroyComputeConstantBuffers(GfxDeviceWorker& w, GfxDevice& real,
                                                              ProducerConsumerStream& s)
{
    return ComputeConstantBuffers(w, real, s, kGfxCmd_DestroyComputeConstantBuffers);
}

// Looks the handles up at run time, because the cells are filled by an earlier command in the
// stream. The bindings go by address and no reply is sent, so they must live until this has run.
GfxCmdResult GfxWorkerCommands::UpdateComputeConstantBuffers(GfxDeviceWorker&, GfxDevice& real,
                                                             ProducerConsumerStream& s, const GfxCmdComputeUpdate& c)
{
    if (c.count < 0 || c.count > kGfxMaxComputeConstantBuffers)
        return kGfxCmdCorrupt;
    uint32_t handles[kGfxMaxComputeConstantBuffers];
    for (int i = 0; i < c.count; ++i)
    {
        const ComputeConstantBufferCell* cell = GetPtr<const ComputeConstantBufferCell>(s);
        handles[i] = cell != nullptr ? uint32_t(cell->handle) : 0;
    }
    real.UpdateComputeConstantBuffers(c.count, handles, FromGfxPtr<const void>(c.bindings));
    return kGfxCmdRelease;
}

GfxCmdResult GfxWorkerCommands::SetTextureName(GfxDeviceWorker&, GfxDevice& real, ProducerConsumerStream& s)
{
    const uint32_t texture = Get<uint32_t>(s);
    const uint32_t length = Get<uint32_t>(s);
    real.SetTextureName(texture, GetText(s, length));
    return kGfxCmdDone;
}

// The text may point into the stream, so it holds only for the duration of the call. Programs are
// passed without RealOf because CreateGpuProgram hands the caller the real program itself.
GfxCmdResult GfxWorkerCommands::SetObjectName(GfxDeviceWorker&, GfxDevice& real, ProducerConsumerStream& s,
                                              const GfxCmdName& c, uint32_t id)
{
    const char* text = GetText(s, c.length);
    if (id == kGfxCmd_SetRenderSurfaceName)
        real.SetRenderSurfaceName(RealOf(FromGfxPtr<RenderSurfaceBase>(c.object)), text);
    else if (id == kGfxCmd_SetIndexBufferName)
        real.SetIndexBufferName(RealOf(FromGfxPtr<IndexBuffer>(c.object)), text);
    else if (id == kGfxCmd_SetVertexBufferName)
        real.SetVertexBufferName(RealOf(FromGfxPtr<VertexBuffer>(c.object)), text);
    else
        real.SetGpuProgramName(FromGfxPtr<GpuProgram>(c.object), text);
    return kGfxCmdDone;
}

GfxCmdResult GfxWorkerCommands::SetRenderSurfaceName(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                                     const GfxCmdName& c)
{
    return SetObjectName(w, real, s, c, kGfxCmd_SetRenderSurfaceName);
}

GfxCmdResult GfxWorkerCommands::SetIndexBufferName(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                                   const GfxCmdName& c)
{
    return SetObjectName(w, real, s, c, kGfxCmd_SetIndexBufferName);
}

GfxCmdResult GfxWorkerCommands::SetVertexBufferName(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                                    const GfxCmdName& c)
{
    return SetObjectName(w, real, s, c, kGfxCmd_SetVertexBufferName);
}

GfxCmdResult GfxWorkerCommands::SetGpuProgramName(GfxDeviceWorker& w, GfxDevice& real, ProducerConsumerStream& s,
                                                  const GfxCmdName& c)
{
    return SetObjectName(w, real, s, c, kGfxCmd_SetGpuProgramName);
}

// GENERATED QueryOptionalFeature

namespace
{
// Has three parameters, which also selects the right overload for commands that have a second one
// with a payload.
typedef GfxCmdResult (*GfxCommandHandler)(GfxDeviceWorker&, GfxDevice&, ProducerConsumerStream&);

// The handlers by id, with holes where the range has no command.
struct GfxCommandTable
{
    // The slot is the id less kGfxCmd_First; null marks an id with no command.
    GfxCommandHandler handlers[kGfxCommandSlots];
    uint32_t rows;
    bool ordered;
};

// Runs at compile time and visits each row of the definition file once. The table starts zeroed,
// so ids without a row stay null. The comparison is strict and starts from 0, so a repeated id
// such as 5 after 5 clears ordered and stops the build.
constexpr GfxCommandTable MakeCommandTable()
{
    GfxCommandTable table{};
    table.ordered = true;
    uint32_t previous = 0;
#define GFX_CMD(Name, Id)                                                                                              \
    {                                                                                                                  \
        static_assert(Id >= kGfxCmd_First && Id <= kGfxCmd_Last);                                                      \
        const GfxCommandHandler handler = &GfxWorkerCommands::Name;                                                    \
        table.handlers[Id - kGfxCmd_First] = handler;                                                                  \
        table.ordered = table.ordered && previous < Id;                                                                \
        previous = Id;                                                                                                 \
        ++table.rows;                                                                                                  \
    }
#include "Runtime/gfx/threaded/GfxCommands.def"
    return table;
}

constexpr GfxCommandTable kCommandTable = MakeCommandTable();
// Ascending ids, one handler per row, every slot of the range accounted for.
static_assert(kCommandTable.ordered, "GfxCommands.def: ids must ascend");
static_assert(kCommandTable.rows == kGfxCommandCount);
static_assert(sizeof(kCommandTable.handlers) / sizeof(kCommandTable.handlers[0]) == kGfxCommandSlots);

// Gives null both for ids outside the range and for holes within it, so callers need a single
// test. If the range began at 100, id 99 would give slot 0xFFFFFFFF and fail the comparison.
GfxCommandHandler FindHandler(uint32_t id)
{
    // Ids below the range wrap around past its end.
    const uint32_t slot = id - kGfxCmd_First;
    return slot < kGfxCommandSlots ? kCommandTable.handlers[slot] : nullptr;
}
} // namespace

// Uses the same lookup as RunCommand, so the two can't disagree.
bool IsHandledGfxCommand(uint32_t id)
{
    return FindHandler(id) != nullptr;
}

// Runs one command from the reader. False means that the reader was given up, in which case a
// display list's level has already been closed and its reader reset.
bool GfxDeviceWorker::RunCommand(ProducerConsumerStream& s)
{
    const uint32_t id = Get<uint32_t>(s);
    // Stores this id and gets the one before it in a single step, for the report below. Relaxed
    // order is enough because no other data depends on the value.
    const uint32_t lastId = gLastCommand.exchange(id, std::memory_order_relaxed);
    const GfxCommandHandler handler = FindHandler(id);
    if (handler == nullptr)
    {
        ReportUnhandledCommand(id, lastId, s);
        AbandonReader(s);
        return false;
    }
    const GfxCmdResult result = handler(*this, *m_RealDevice, s);
    // The handler stopped partway through its payload, so the place of the next id is unknown and
    // the reader can't simply carry on.
    if (result == kGfxCmdCorrupt)
    {
        char message[96];
        std::snprintf(message, sizeof(message), "Gfx command %d carries counts beyond its limits", int(id));
        ErrorString(static_cast<const char*>(message));
        AbandonReader(s);
        return false;
    }
    // Published only after the handler has returned, so pieces it read in place stayed intact
    // during the device call.
    if (result == kGfxCmdRelease)
        s.ReleaseReadData();
    return true;
}
