#pragma once
// The processing system of procedural materials: generation requests from
// the main thread go to a processing side that runs on a thread of its own
// (linking, computation, the output cache); its results come back and are
// uploaded in the main thread's update step.
#include "core/threads/Semaphore.h"
#include "core/threads/Thread.h"
#include "Runtime/textures/procedural/SubstanceTypes.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <vector>

class ProceduralMaterial;
struct SubstanceContext;

// The instance, or null before CreateSubstanceSystem and after its release.
class SubstanceSystem* GetSubstanceSystem();
void CreateSubstanceSystem();
void ReleaseSubstanceSystem();

// Memory budget in bytes of a budget level: 0 64 MiB, 1 128 MiB, 2 256 MiB,
// 3 none (0), any other 1 byte.
uint64_t SubstanceMemoryBudget(int level);

class SubstanceSystem
{
public:
    struct Command
    {
        int kind = 4;
        int32_t materialID = 0;
        int32_t textureID = 0;
        void* pointer = nullptr; // snapshot, engine handle or message
        uint32_t code = 0;
        SubstanceTextureResult result;
        uint32_t fence = 0;
    };
    struct ProgressRecord
    {
        float* progress;
        float scale;
        int done;
        int total;
    };

    SubstanceSystem();
    ~SubstanceSystem();

    void Update(bool skipAnimation);
    bool IsBusy() const;
    void WaitForIdle(ProgressRecord* progress = nullptr);
    void QueueMaterial(ProceduralMaterial& material, bool forced);
    void QueueForProcessing(ProceduralMaterial& material);
    void RegisterAnimated(ProceduralMaterial& material);
    void PostError(const char* message, int32_t materialID, uint32_t code);
    void ReleaseHandle(SubstanceHandle* handle);
    void SetActiveHandle(SubstanceLinkedData* linked);
    void RemoveHandle(SubstanceLinkedData* linked);
    void RemoveMaterialFromHandle(SubstanceHandle* handle, int32_t materialID);
    void SetCachedResults(const std::map<int32_t, SubstanceTextureResult>& results);
    void SetMaterialInput(ProceduralMaterial& material, SubstanceInput* input, const SubstanceValue& value);
    static void* OnMalloc(size_t size, size_t alignment);
    static void OnFree(void* memory);

    // Advanced at the start of every load operation's loading-thread half;
    // each procedural material takes the value when it is made, so those a
    // load reads carry its number. Atomic: materials are also made on the
    // main thread (clones) while a load runs.
    void AdvanceLoadCounter() { m_LoadCounter.fetch_add(1, std::memory_order_relaxed); }
    int32_t GetLoadCounter() const { return m_LoadCounter.load(std::memory_order_relaxed); }

    SubstanceContext* GetKitContext() const { return m_KitContext; }
    std::map<int32_t, SubstanceTextureResult>& GetResults() { return m_Results; }
    std::map<uint32_t, SubstanceOutputDescriptor>& GetOutputMap() { return m_OutputMap; }
    // Queued on the processing side (main-to-processing array), for tests.
    size_t CountQueued(int kind) const;
    int GetPendingOutputs() const { return m_PendingOutputs.load(); }
    // A texture-input request that the next update serves.
    void RequestTextureInput(int32_t materialID, int32_t textureID, class Image* destination);
    bool TextureInputServed() const { return !m_TextureRequest.pending.load(); }

    // The processing routine of every command kind (either side).
    void ProcessCommand(Command& command, bool onMainThread);

private:
    void QueueToProcessing(const Command& command);
    void QueueToMain(const Command& command);
    void DispatchSnapshots();
    void Compute(ProceduralMaterialData* snapshot);
    void ApplyBudget(SubstanceLinkedData& linked, bool active);
    void ServeTextureInput();
    void UploadReady();
    void StartProcessingSide();
    void RunProcessingSide();
    static void* ProcessingThreadMain(void* self);
    void StopProcessingThread();
    ProceduralMaterialData* Snapshot(const ProceduralMaterial& material) const;

    // Main to processing: filling and processed arrays, busy flag.
    std::vector<Command> m_ToProcessing;
    std::vector<Command> m_Processing;
    std::atomic<int> m_Busy{0};
    // Processing to main, guarded.
    std::mutex m_ToMainLock;
    std::vector<Command> m_ToMain;
    std::atomic<int> m_PendingCommands{0};
    std::atomic<int> m_PendingOutputs{0};
    std::atomic<int> m_PendingFences{0};
    std::atomic<int> m_QueuedMaterials{0};
    std::atomic<int> m_Dispatched{0};
    std::atomic<int32_t> m_LoadCounter{0};
    std::vector<ProceduralMaterialData*> m_Waiting;
    int m_ComputationEnabled = 1;
    std::map<int32_t, SubstanceTextureResult> m_Results;
    std::map<int32_t, std::vector<std::pair<int32_t, SubstanceTextureResult>>> m_Ready;
    std::map<uint32_t, SubstanceOutputDescriptor> m_OutputMap;
    std::vector<int32_t> m_Animated;
    std::map<SubstanceHandle*, std::set<int32_t>> m_Handles;
    SubstanceLinkedData* m_ActiveLinked = nullptr;
    struct TextureRequest
    {
        int32_t materialID = 0;
        int32_t textureID = 0;
        class Image* destination = nullptr;
        std::atomic<bool> pending{false};
    } m_TextureRequest;
    bool m_WaitingForIdle = false;
    SubstanceContext* m_KitContext = nullptr;
    ProceduralMaterialData* m_Running = nullptr;
    // The processing side's own thread (with worker threads in the player),
    // woken once per handed-over array.
    Thread m_ProcessingThread;
    Semaphore m_ProcessingWake;
};
