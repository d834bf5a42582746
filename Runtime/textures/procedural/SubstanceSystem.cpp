// The processing system: two command queues between the main thread and a
// processing side that runs on a thread of its own, one handed-over array
// at a time.
#include "Runtime/textures/procedural/SubstanceSystem.h"

#include "Platform/substance/Substance.h"
#include "core/base/CurrentThread.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/JobQueue.h"
#include "core/threads/ProcessorCount.h"
#include "core/threads/Thread.h"
#include "core/utility/StringUtility.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/textures/ImageOperations.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/procedural/ProceduralTexture.h"
#include "Runtime/textures/procedural/SubstanceLinkingInternal.h"

#include <algorithm>

namespace
{
// The kit's output callback reaches the system through this pointer, so it must stay set while a
// computation can still run.
SubstanceSystem* gSystem = nullptr;
// Guards m_Handles and m_ActiveLinked, which the main thread and the processing side both touch.
std::mutex gHandleLock;

// The kind also decides what a command's pointer is: an engine handle for kAddToHandle and
// kReleaseHandle, an EngineString for kError, and an owned snapshot for the budget, compute, link
// and merge kinds.
enum : int
{
    kAddToHandle = 0,
    kBudgetInactive = 1,
    kError = 2,
    kDispatch = 3,
    kNothing = 4,
    kEnable = 5,
    kCompute = 6,
    kQueueForced = 7,
    kWaitForLink = 8,
    kMergeAndQueue = 9,
    kReleaseHandle = 10,
    kMerge = 11,
    kOutputReady = 12,
    kWaitFence = 13,
    kFailed = 14,
};

// Takes over the pixels of a finished output and files them under the texture they belong to. They
// must come from OnMalloc, since they are released through OnFree here or after the upload.
void OnOutputCompleted(SubstanceHandle*, uint32_t outputUid, void*, const SubstanceOutputResult& result)
{
    SubstanceSystem* system = gSystem;
    if (system == nullptr)
        return;
    auto found = system->GetOutputMap().find(outputUid);
    // An output that no texture asked for has no taker, so its pixels are freed at once.
    if (found == system->GetOutputMap().end())
    {
        SubstanceSystem::OnFree(result.pixels);
        return;
    }
    SubstanceTextureResult& r = system->GetResults()[found->second.textureInstanceID];
    // A second result for the same texture replaces the first, whose pixels would otherwise leak.
    if (r.pixels != nullptr)
        SubstanceSystem::OnFree(r.pixels);
    r.pixels = result.pixels;
    r.width = result.width;
    r.height = result.height;
    r.kitByte1 = result.format;
    r.kitByte2 = result.channelOrder;
    r.mipCount = result.mipCount;
}

ProceduralMaterial* FindMaterial(int32_t id)
{
    return dynamic_instanceid_cast<ProceduralMaterial>(InstanceIDToObject(id));
}

bool GeneratesNothing(int behavior)
{
    return behavior == LoadNothing || behavior == LoadNothingCached;
}
} // namespace

SubstanceSystem* GetSubstanceSystem()
{
    return gSystem;
}

void CreateSubstanceSystem()
{
    if (gSystem == nullptr)
        gSystem = new SubstanceSystem();
}

// Waiting comes before the delete, while gSystem is still set, because outstanding work and the
// kit's callbacks still go through it.
void ReleaseSubstanceSystem()
{
    if (gSystem == nullptr)
        return;
    gSystem->WaitForIdle();
    delete gSystem;
    gSystem = nullptr;
}

// Bytes for a budget level: level 0 gives 64 << 20, which is 67108864. The unknown levels' 1 is a
// marker as much as a size, since ApplyBudget raises it to 64 MB for the active handle.
uint64_t SubstanceMemoryBudget(int level)
{
    switch (level)
    {
    case 0:
        return uint64_t(64) << 20;
    case 1:
        return uint64_t(128) << 20;
    case 2:
        return uint64_t(256) << 20;
    case 3:
        return 0;
    default:
        return 1;
    }
}

SubstanceSystem::SubstanceSystem()
{
    const SubstanceCallbacks callbacks{&OnOutputCompleted, &SubstanceSystem::OnMalloc, &SubstanceSystem::OnFree};
    substanceContextInit(&m_KitContext, &callbacks);
}

// The thread is stopped first, so nothing else touches the containers while they are emptied. The
// context goes last, after the memory that was handed out through its callbacks.
SubstanceSystem::~SubstanceSystem()
{
    StopProcessingThread();
    for (auto& entry : m_Ready)
        for (auto& pair : entry.second)
            OnFree(pair.second.pixels);
    for (auto& entry : m_Results)
        OnFree(entry.second.pixels);
    for (ProceduralMaterialData* snapshot : m_Waiting)
        velto::DeleteWithLabel(snapshot, kMemSubstance);
    if (m_KitContext != nullptr)
        substanceContextRelease(m_KitContext);
}

// A request for 0 bytes is served with 1, so that null can mean nothing but failure. Alignment is
// at least 16: a request for 0 bytes at 4 becomes 1 byte at 16.
void* SubstanceSystem::OnMalloc(size_t size, size_t alignment)
{
    void* p = AllocateWithLabelOptions(size == 0 ? 1 : size, int32_t(std::max<size_t>(alignment, 16)), kMemSubstance,
                                       kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
    VELTO_FAIL_IF_V(p == nullptr, "Could not allocate memory in OnMalloc (SubstanceSystem)", nullptr);
    return p;
}

void SubstanceSystem::OnFree(void* memory)
{
    if (memory != nullptr)
        VELTO_FREE(kMemSubstance, memory);
}

// The command owns this copy, and whoever finishes the command deletes it or hands it on. Working
// on a copy lets the main thread go on changing the material meanwhile.
ProceduralMaterialData* SubstanceSystem::Snapshot(const ProceduralMaterial& material) const
{
    return velto::NewWithLabel<ProceduralMaterialData>(kMemSubstance, material.GetData());
}

// m_ToProcessing has no lock and belongs to the main thread. The count rises before the push and
// falls after the command has run, so IsBusy covers the whole time between.
void SubstanceSystem::QueueToProcessing(const Command& command)
{
    m_PendingCommands.fetch_add(1);
    m_ToProcessing.push_back(command);
}

// Either side may call this, hence the lock around m_ToMain.
void SubstanceSystem::QueueToMain(const Command& command)
{
    m_PendingCommands.fetch_add(1);
    std::lock_guard<std::mutex> lock(m_ToMainLock);
    m_ToMain.push_back(command);
}

size_t SubstanceSystem::CountQueued(int kind) const
{
    return size_t(std::count_if(m_ToProcessing.begin(), m_ToProcessing.end(),
                                [kind](const Command& c) { return c.kind == kind; }));
}

// A generated output passes through all three counters: first as a kOutputReady command, then as a
// pending output until it is uploaded, then as part of a pending fence.
bool SubstanceSystem::IsBusy() const
{
    return m_PendingCommands.load() > 0 || m_PendingOutputs.load() > 0 || m_PendingFences.load() > 0;
}

// A material without an engine handle is sent to be linked first. One with a handle is computed,
// or, when forced, has its handle set to the inactive budget.
void SubstanceSystem::QueueMaterial(ProceduralMaterial& material, bool forced)
{
    if (material.GetData().IsBroken())
        return;
    SubstanceHandle* handle = material.GetLinkedHandle();
    if (handle == nullptr)
    {
        // An explicit request overrides a loading behavior that generates nothing. Without the
        // flag, DispatchSnapshots would merge the linked material but not queue its computation.
        if (IsWorldPlaying() && GeneratesNothing(material.GetLoadingBehavior()))
            material.SetFlags(material.GetFlags() | kPMFlagForceGenerate);
        QueueForProcessing(material);
        return;
    }
    Command command;
    if (forced)
    {
        // The budget belongs to the handle and not to the material, so one queued command is
        // enough for all materials that share it.
        for (const Command& c : m_ToProcessing)
            if (c.kind == kBudgetInactive &&
                static_cast<ProceduralMaterialData*>(c.pointer)->linkedData->engineHandle == handle)
                return;
        // The set is copied under the lock and walked after it is released, so that the object
        // lookups do not hold up the processing side.
        std::set<int32_t> sharing;
        {
            std::lock_guard<std::mutex> lock(gHandleLock);
            auto it = m_Handles.find(handle);
            if (it != m_Handles.end())
                sharing = it->second;
        }
        for (int32_t id : sharing)
            if (ProceduralMaterial* other = FindMaterial(id))
                other->GetData().DropInputImages();
        command.kind = kBudgetInactive;
    }
    else
    {
        // One waiting computation per material is enough. Commands already handed over to
        // m_Processing are not seen here, so a material being computed can be queued again.
        for (const Command& c : m_ToProcessing)
            if (c.kind == kCompute && c.materialID == material.GetInstanceID())
                return;
        command.kind = kCompute;
    }
    command.materialID = material.GetInstanceID();
    command.pointer = Snapshot(material);
    QueueToProcessing(command);
}

void SubstanceSystem::QueueForProcessing(ProceduralMaterial& material)
{
    if (material.GetData().IsBroken() || material.GetLinkedHandle() != nullptr)
        return;
    for (const Command& c : m_ToProcessing)
        if (c.kind == kWaitForLink && c.materialID == material.GetInstanceID())
            return;
    Command command;
    command.kind = kWaitForLink;
    command.materialID = material.GetInstanceID();
    command.pointer = Snapshot(material);
    QueueToProcessing(command);
    // Update turns this count into a single kDispatch placed behind the queued kWaitForLink
    // commands. Three materials queued in one frame are thus linked together in one pass.
    m_QueuedMaterials.fetch_add(1);
}

void SubstanceSystem::RegisterAnimated(ProceduralMaterial& material)
{
    if ((material.GetFlags() & kPMFlagAnimated) == 0)
        return;
    if (std::find(m_Animated.begin(), m_Animated.end(), material.GetInstanceID()) == m_Animated.end())
        m_Animated.push_back(material.GetInstanceID());
}

// The text is copied to the heap because the command outlives the caller's buffer; the kError case
// deletes it. A null message becomes an empty one.
void SubstanceSystem::PostError(const char* message, int32_t materialID, uint32_t code)
{
    Command command;
    command.kind = kError;
    command.materialID = materialID;
    command.code = code;
    command.pointer = new EngineString(message != nullptr ? message : "");
    QueueToMain(command);
}

void SubstanceSystem::ReleaseHandle(SubstanceHandle* handle)
{
    if (handle == nullptr)
        return;
    // While the processing side is busy it may be using the handle, so the release waits its turn
    // in the queue. Off the main thread, or when nothing runs, it happens immediately.
    if (IsMainThread() && m_Busy.load() != 0)
    {
        Command command;
        command.kind = kReleaseHandle;
        command.pointer = handle;
        QueueToProcessing(command);
        return;
    }
    substanceHandleRelease(handle);
}

void SubstanceSystem::SetActiveHandle(SubstanceLinkedData* linked)
{
    if (linked == nullptr)
        return;
    // Only the swap needs the lock; the budgets are applied after it is released.
    SubstanceLinkedData* previous;
    {
        std::lock_guard<std::mutex> lock(gHandleLock);
        previous = m_ActiveLinked;
        m_ActiveLinked = linked;
    }
    // Two records can lead to the same engine handle, and lowering the previous one would then
    // touch the handle that is about to become active.
    if (previous != nullptr && previous != linked && previous->engineHandle != linked->engineHandle)
        ApplyBudget(*previous, false);
    ApplyBudget(*linked, true);
}

// The engine handle is the key of the entry, so this must run while linked still holds it.
void SubstanceSystem::RemoveHandle(SubstanceLinkedData* linked)
{
    std::lock_guard<std::mutex> lock(gHandleLock);
    m_Handles.erase(linked->engineHandle);
    if (m_ActiveLinked == linked)
        m_ActiveLinked = nullptr;
}

// An emptied set stays in the map; RemoveHandle is what takes the entry away.
void SubstanceSystem::RemoveMaterialFromHandle(SubstanceHandle* handle, int32_t materialID)
{
    std::lock_guard<std::mutex> lock(gHandleLock);
    auto it = m_Handles.find(handle);
    if (it != m_Handles.end())
        it->second.erase(materialID);
}

void SubstanceSystem::SetCachedResults(const std::map<int32_t, SubstanceTextureResult>& results)
{
    for (const auto& entry : results)
    {
        auto it = m_Results.find(entry.first);
        // m_Results takes over the pixels it is given. Comparing the pointers first keeps a result
        // that is set twice from freeing the buffer it is about to store.
        if (it != m_Results.end() && it->second.pixels != entry.second.pixels)
            OnFree(it->second.pixels);
        m_Results[entry.first] = entry.second;
    }
}

void SubstanceSystem::SetMaterialInput(ProceduralMaterial& material, SubstanceInput* input, const SubstanceValue& value)
{
    if (material.GetData().IsBroken())
        return;
    material.SetInputValue(input, value);
}

void SubstanceSystem::ApplyBudget(SubstanceLinkedData& linked, bool active)
{
    if (linked.engineHandle == nullptr)
        return;
    SubstanceHardResources resources{};
    // Offers the kit half of the processors, but no fewer than one: with 8 processors the first 4
    // of the 32 entries are 1, and with a single one the first entry still is.
    const int offered = std::max(1, GetProcessorCount() / 2);
    for (int i = 0; i < 32; ++i)
        resources.processors[i] = i < offered ? 1 : 0;
    uint64_t budget = SubstanceMemoryBudget(active ? linked.budgetLevel : linked.secondBudgetLevel);
    // The active handle has to be able to compute, so the marker value 1 is replaced by 64 MB. An
    // inactive handle keeps the 1.
    if (active && budget == 1)
        budget = uint64_t(64) << 20;
    resources.memoryBudget = budget;
    if (substanceHandleSetHardResources(linked.engineHandle, &resources) != 0)
        ErrorString("Failed to set substance memory budget");
    if (substanceHandleApplyHardResources(linked.engineHandle) != 0)
        ErrorString("Failed to update substance memory budget");
}

// Runs one command of either queue. The cases that look up materials or other objects by ID belong
// to the main queue; linking, computing and waiting on fences belong to the processing queue.
void SubstanceSystem::ProcessCommand(Command& c, bool onMainThread)
{
    (void)onMainThread;
    // The cast is made before the kind is known, so the pointer may not be a snapshot at all. It
    // may only be used in the cases that own one.
    ProceduralMaterialData* snapshot = static_cast<ProceduralMaterialData*>(c.pointer);
    switch (c.kind)
    {
    case kAddToHandle:
    {
        std::lock_guard<std::mutex> lock(gHandleLock);
        m_Handles[static_cast<SubstanceHandle*>(c.pointer)].insert(c.materialID);
        break;
    }
    case kBudgetInactive:
        if (snapshot->linkedData)
            ApplyBudget(*snapshot->linkedData.Get(), false);
        // This command was the snapshot's only owner.
        velto::DeleteWithLabel(snapshot, kMemSubstance);
        break;
    case kError:
    {
        EngineString* message = static_cast<EngineString*>(c.pointer);
        ProceduralMaterial* material = FindMaterial(c.materialID);
        ErrorStringObject(FormatString("%s Material(%s) Error Code (%u)", message->c_str(),
                                       material != nullptr ? material->GetName() : "INVALID", c.code),
                          c.materialID);
        delete message;
        break;
    }
    case kDispatch:
        DispatchSnapshots();
        break;
    case kEnable:
        m_ComputationEnabled = 1;
        break;
    case kCompute:
        Compute(snapshot);
        break;
    case kQueueForced:
        if (ProceduralMaterial* material = FindMaterial(c.materialID))
            QueueMaterial(*material, true);
        break;
    case kWaitForLink:
        m_Waiting.push_back(snapshot);
        break;
    case kMergeAndQueue:
    case kMerge:
    {
        // The material can have been destroyed while its snapshot was away. The snapshot is then
        // deleted without a merge.
        ProceduralMaterial* material = FindMaterial(snapshot->materialInstanceID);
        if (material != nullptr)
        {
            material->MergeComputedState(*snapshot);
            if (snapshot->linkedData)
            {
                std::lock_guard<std::mutex> lock(gHandleLock);
                m_Handles[snapshot->linkedData->engineHandle].insert(snapshot->materialInstanceID);
            }
        }
        // The returned snapshot is finished once merged. QueueMaterial below takes a new one from
        // the material, which now has its linked handle and so goes on to kCompute instead of
        // another link.
        velto::DeleteWithLabel(snapshot, kMemSubstance);
        if (c.kind == kMergeAndQueue && material != nullptr)
            QueueMaterial(*material, false);
        break;
    }
    case kReleaseHandle:
        substanceHandleRelease(static_cast<SubstanceHandle*>(c.pointer));
        break;
    case kOutputReady:
        // Results are gathered per material until UploadReady. The pending output is counted here,
        // before Update takes the command off its own count, so IsBusy sees no gap.
        m_Ready[c.materialID].emplace_back(c.textureID, c.result);
        m_PendingOutputs.fetch_add(1);
        break;
    case kWaitFence:
        if (GfxDevice* device = PeekGfxDevice())
            device->WaitOnCPUFence(c.fence);
        // Balances the count UploadReady raised, with or without a device, as WaitForIdle would
        // otherwise not end.
        m_PendingFences.fetch_sub(1);
        break;
    default:
        break;
    }
}

// Links the gathered snapshots together and sends them back to the main thread, which merges them
// into their materials. Broken ones go back as well, so that the material learns of its broken
// flag.
void SubstanceSystem::DispatchSnapshots()
{
    LinkProceduralMaterials(m_Waiting);
    std::vector<Command> commands;
    bool generates = false;
    for (ProceduralMaterialData* snapshot : m_Waiting)
    {
        Command command;
        command.pointer = snapshot;
        command.materialID = snapshot->materialInstanceID;
        // While the world plays, a snapshot whose behavior generates nothing is merged but not
        // computed, unless kPMFlagForceGenerate is set.
        const bool skip = snapshot->IsBroken() || ((snapshot->flags & kPMFlagForceGenerate) == 0 && IsWorldPlaying() &&
                                                   GeneratesNothing(snapshot->loadingBehavior));
        command.kind = skip ? kMerge : kMergeAndQueue;
        generates = generates || (!skip && !GeneratesNothing(snapshot->loadingBehavior));
        commands.push_back(command);
    }
    // One forced command is added for the whole pass, behind the merges, so that the material has
    // its handle when it runs. Two snapshots to generate give two kMergeAndQueue and then one
    // kQueueForced. A generating snapshot exists here, so m_Waiting.back() is valid.
    if (generates)
    {
        Command forced;
        forced.kind = kQueueForced;
        forced.materialID = m_Waiting.back()->materialInstanceID;
        commands.push_back(forced);
    }
    // WaitForIdle measures its progress by this running total.
    m_Dispatched.fetch_add(int(m_Waiting.size()));
    m_Waiting.clear();
    // The commands go out after m_Waiting is cleared, because from here on the main thread owns
    // the snapshots and may delete them.
    for (const Command& command : commands)
        QueueToMain(command);
}

void SubstanceSystem::Compute(ProceduralMaterialData* snapshot)
{
    // With computation off the snapshot is dropped here, as no merge will carry it back and delete
    // it.
    if (m_ComputationEnabled < 1)
    {
        velto::DeleteWithLabel(snapshot, kMemSubstance);
        return;
    }
    m_Running = snapshot;
    m_Results.clear();
    const bool ran = StartSubstanceComputation(*snapshot, m_Results);
    Command merge;
    merge.kind = kMerge;
    merge.pointer = snapshot;
    QueueToMain(merge);
    if (ran)
        for (const auto& entry : m_Results)
        {
            Command ready;
            ready.kind = kOutputReady;
            ready.materialID = snapshot->materialInstanceID;
            ready.textureID = entry.first;
            ready.result = entry.second;
            QueueToMain(ready);
        }
    else
    {
        for (auto& entry : m_Results)
            OnFree(entry.second.pixels);
        Command failed;
        failed.kind = kFailed;
        failed.materialID = snapshot->materialInstanceID;
        QueueToMain(failed);
    }
    // Forgets the records without freeing pixels: after a success the kOutputReady commands own
    // them, and after a failure they have been freed above.
    m_Results.clear();
    m_Running = nullptr;
}

// Works through the batch that Update swapped in. A command leaves the count only after it has
// run, so what it queued is counted before it stops counting.
void SubstanceSystem::RunProcessingSide()
{
    for (Command& command : m_Processing)
    {
        ProcessCommand(command, false);
        m_PendingCommands.fetch_sub(1);
    }
    m_Processing.clear();
    // This must come last: once m_Busy is 0, Update may swap a new batch into m_Processing.
    m_Busy.store(0);
}

void* SubstanceSystem::ProcessingThreadMain(void* self)
{
    // A generation takes a tenth of a second and more of steady work; the
    // frame waits for the threads that draw it, which must not queue
    // behind it on a busy processor. In the idle time it runs at full speed.
    SetCurrentThreadBackgroundPriority();
    SubstanceSystem& system = *static_cast<SubstanceSystem*>(self);
    for (;;)
    {
        system.m_ProcessingWake.WaitForSignal();
        // Tested after the wake and before the work, since StopProcessingThread uses the same
        // signal to end the wait.
        if (system.m_ProcessingThread.IsQuitSignaled())
            return nullptr;
        system.RunProcessingSide();
    }
}

void SubstanceSystem::StopProcessingThread()
{
    if (!m_ProcessingThread.HasThread())
        return;
    // Quit is signaled before the wake, so that the thread finds it set when it wakes. The other
    // way round it could miss it and go back to waiting.
    m_ProcessingThread.SignalQuit();
    m_ProcessingWake.Signal();
    m_ProcessingThread.WaitForExit(0);
}

// Update has already set m_Busy to 1 and filled m_Processing. Each path here ends in
// RunProcessingSide, which resets both, on this thread or on the worker. The worker is started on
// first use and kept.
void SubstanceSystem::StartProcessingSide()
{
    // A player without worker threads processes on the main thread.
    if (GetWorkerJobQueue() == nullptr)
    {
        RunProcessingSide();
        return;
    }
    if (!m_ProcessingThread.HasThread())
    {
        m_ProcessingThread.SetName("SubstanceWorker");
        m_ProcessingThread.Run(&SubstanceSystem::ProcessingThreadMain, this);
        // No thread to be had (logged): the main thread does the work.
        if (!m_ProcessingThread.HasThread())
        {
            RunProcessingSide();
            return;
        }
    }
    m_ProcessingWake.Signal();
}

// There is room for one request. Setting pending last publishes the fields above it to the main
// thread, and the destination must stay valid until pending is false again.
void SubstanceSystem::RequestTextureInput(int32_t materialID, int32_t textureID, Image* destination)
{
    m_TextureRequest.materialID = materialID;
    m_TextureRequest.textureID = textureID;
    m_TextureRequest.destination = destination;
    m_TextureRequest.pending.store(true);
}

// Runs on the main thread, where the texture object can be looked up, and fills the image another
// thread may be waiting for.
void SubstanceSystem::ServeTextureInput()
{
    if (!m_TextureRequest.pending.load())
        return;
    Image* destination = m_TextureRequest.destination;
    Texture* texture = dynamic_instanceid_cast<Texture>(InstanceIDToObject(m_TextureRequest.textureID));
    bool extracted = false;
    if (texture != nullptr && destination != nullptr)
    {
        extracted = texture->ExtractImage(destination, 0);
        if (extracted)
            FlipImageY(*destination);
        else
        {
            ProceduralMaterial* material = FindMaterial(m_TextureRequest.materialID);
            const char* name = material != nullptr ? material->GetName() : "";
            Texture2D* texture2D = dynamic_instanceid_cast<Texture2D>(texture);
            // Decides just the wording: pixels that are present but could not be extracted point
            // to the format, absent ones to the import.
            const bool inRAM = texture2D != nullptr && texture2D->GetPixelData() != nullptr;
            ErrorStringObject(
                FormatString(inRAM ? "ProceduralMaterial(%s): Texture input is compressed in undecompressable format, "
                                     "you should switch it to RAW, then reimport the material"
                                   : "ProceduralMaterial(%s): Unexpected error (Texture input is not in RAM), try a "
                                     "reimport",
                             name),
                m_TextureRequest.textureID);
        }
    }
    // A failed request still gets defined contents, solid red, so the computation can go on. A
    // texture that was not found ends here as well, without a message.
    if (!extracted && destination != nullptr)
        ClearImage(*destination, Color32(255, 0, 0, 255));
    // Cleared last, after the destination is completely written, because this is what tells the
    // requester that the image is ready.
    m_TextureRequest.pending.store(false);
}

void SubstanceSystem::UploadReady()
{
    int handled = 0;
    // The limit of 40 counts materials, not textures, and spreads a large load over several
    // frames: of 45 ready materials, 40 are handled now and 5 in the next call.
    for (auto it = m_Ready.begin(); it != m_Ready.end() && handled < 40; ++handled)
    {
        ProceduralMaterial* material = FindMaterial(it->first);
        for (auto& pair : it->second)
        {
            ProceduralTexture* texture =
                material != nullptr ? dynamic_instanceid_cast<ProceduralTexture>(InstanceIDToObject(pair.first))
                                    : nullptr;
            if (texture != nullptr)
            {
                texture->UploadGeneratedOutput(pair.second);
                // The merge ran before this upload: the material's record
                // learns here that the texture holds pixels, so the next
                // request does not generate it again.
                for (SubstanceOutputDescriptor& output : material->GetData().outputs)
                    if (output.textureInstanceID == pair.first)
                        output.hasBeenUploaded = 1;
            }
            // The pixels are freed and the output is counted off even if its material or texture
            // is gone; otherwise the memory would leak and IsBusy would stay true.
            OnFree(pair.second.pixels);
            m_PendingOutputs.fetch_sub(1);
        }
        it = m_Ready.erase(it);
    }
    // The fence waits for the call that uploads the last pending output, so one fence covers the
    // uploads before it. Handled in the processing queue, it holds back the commands behind it
    // until the device has passed it.
    if (handled > 0 && m_PendingOutputs.load() == 0)
    {
        m_PendingFences.fetch_add(1);
        Command fence;
        fence.kind = kWaitFence;
        GfxDevice* device = PeekGfxDevice();
        fence.fence = device != nullptr ? device->InsertCPUFence() : 0;
        QueueToProcessing(fence);
    }
}

void SubstanceSystem::Update(bool skipAnimation)
{
    // Taking the count and zeroing it in one step gives one dispatch for the materials queued so
    // far, behind their kWaitForLink commands.
    if (m_QueuedMaterials.exchange(0) > 0)
    {
        Command dispatch;
        dispatch.kind = kDispatch;
        QueueToProcessing(dispatch);
    }
    std::vector<Command> toMain;
    // The frame does not wait for the lock: if the processing side is just adding a command, the
    // queue is left for the next call. Swapping the list out also lets the handlers run without
    // holding the lock.
    if (m_ToMainLock.try_lock())
    {
        toMain.swap(m_ToMain);
        m_ToMainLock.unlock();
    }
    for (Command& command : toMain)
    {
        ProcessCommand(command, true);
        m_PendingCommands.fetch_sub(1);
    }
    int idle = 0;
    // A batch is handed over only when the previous one is finished, which m_Busy going from 0 to
    // 1 ensures. RunProcessingSide left m_Processing empty, so after the swap m_ToProcessing is
    // empty and ready for new commands.
    if (!m_ToProcessing.empty() && m_Busy.compare_exchange_strong(idle, 1))
    {
        m_Processing.swap(m_ToProcessing);
        StartProcessingSide();
    }
    ServeTextureInput();
    // Animation rests while WaitForIdle runs its loop, so that advancing it cannot keep adding
    // work to the wait.
    if (!m_WaitingForIdle && !skipAnimation && IsWorldPlaying())
    {
        const float now = float(GetGameClock().curTime);
        // Materials that no longer exist are dropped from the list here; nothing has to unregister
        // them.
        for (auto it = m_Animated.begin(); it != m_Animated.end();)
        {
            if (ProceduralMaterial* material = FindMaterial(*it))
            {
                material->UpdateAnimation(now);
                ++it;
            }
            else
                it = m_Animated.erase(it);
        }
    }
    UploadReady();
}

void SubstanceSystem::WaitForIdle(ProgressRecord* progress)
{
    m_WaitingForIdle = true;
    // Adds the materials still queued for linking, on top of what the caller's record already
    // holds, so one record can span several waits.
    if (progress != nullptr)
        progress->total += int(CountQueued(kWaitForLink));
    int seen = m_Dispatched.load();
    while (IsBusy())
    {
        // The queues move only through Update on the main thread. Another thread just sleeps and
        // checks again, and depends on the main thread to keep updating.
        if (IsMainThread())
            Update(false);
        if (progress != nullptr)
        {
            const int now = m_Dispatched.load();
            // Progress grows by what was dispatched since the last look. With a total of 4 and
            // m_Dispatched going from 10 to 12, done rises by 2 and half of scale is reported. The
            // cap matters because materials queued during the wait are dispatched too but are not
            // in the total.
            progress->done = std::min(progress->done + (now - seen), progress->total);
            seen = now;
            if (progress->progress != nullptr)
                *progress->progress =
                    progress->total == 0 ? 1.0f : float(progress->done) * progress->scale / float(progress->total);
        }
        ThreadSleep(0.001);
    }
    m_WaitingForIdle = false;
}
