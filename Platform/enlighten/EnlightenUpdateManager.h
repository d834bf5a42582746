#pragma once
// The kit's runtime: systems and probe sets, the input records, the GPU
// texture interfaces the host implements, the thread group, the commands
// and the update managers. The multithreaded manager runs every command, in
// call order, on its own worker thread; the host only enqueues.
#include "Platform/enlighten/EnlightenData.h"

#include <memory>

namespace Enlighten
{

class IUpdateManager;
class IGpuTextureAllocator;
struct CpuSystemState;
struct CpuProbeSetState;
struct UpdateManagerState;

// ---- Input records ----------------------------------------------------

enum InputLightType : int32_t
{
    kInputLightSpot = 0,
    kInputLightPoint = 1,
    kInputLightDirectional = 2,
};

// One direct light. The host clears the record and fills it; the kit copies
// it when the update command is queued.
struct alignas(16) InputLight
{
    int32_t m_Type = -1;
    uint32_t m_Flags = 0;
    uint32_t m_Reserved0[2] = {0, 0};
    float m_Reserved1[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    // World x, y, z, 1.
    Geo::v128 m_Position;
    // World forward x, y, z, 0 (zero for point lights).
    Geo::v128 m_Direction;
    // Linear colour, already scaled by intensity and bounce intensity.
    Geo::v128 m_Colour;
    float m_SourceRadius = 0.0f;
    float m_Range = 0.0f;
    // Full cone angle (radians) and the inner, fully lit cone; spots only.
    float m_ConeAngle = 0.0f;
    float m_InnerConeAngle = 0.0f;
    // 16 falloff values; index 15 is the light's centre, 0 its range (the
    // kit interpolates linearly in between). Null: inverse-square falloff.
    const float* m_FalloffTable = nullptr;
};
static_assert(offsetof(InputLight, m_Position) == 48, "input light layout");
static_assert(offsetof(InputLight, m_SourceRadius) == 96, "input light layout");
static_assert(offsetof(InputLight, m_Range) == 100, "input light layout");
static_assert(offsetof(InputLight, m_ConeAngle) == 104, "input light layout");
static_assert(offsetof(InputLight, m_InnerConeAngle) == 108, "input light layout");

// A system's albedo and emission, width x height x 4 bytes each (the albedo
// size of its core). Albedo is 8-bit linear RGBA; emission is RGBM with
// m_EmissiveRange. The kit reads the buffers on its worker; they stay the
// host's.
struct SystemAlbedoData
{
    uint64_t m_Flags = 0;
    const uint8_t* m_AlbedoBuffer = nullptr;
    const uint8_t* m_EmissiveBuffer = nullptr;
    float m_EmissiveRange = 0.0f;
};

// The environment: six faces of resolution x resolution texels of 4 floats
// (linear red, green, blue, alpha), faces +X, -X, +Y, -Y, +Z, -Z, rows in
// order. The buffer is read when the command runs on the worker.
struct UpdateEnvironmentInfo
{
    Geo::GeoGuid m_EnvironmentId;
    int32_t m_Resolution = 0;
    const float* m_Buffer = nullptr;
};

struct RemoveInfo
{
    Geo::GeoGuid m_ObjectId;
    int32_t m_Flags = 0;
};

// Settings of the solver's steps, sent with SetWorkerProperties.
struct UpdateManagerWorkerProperties
{
    // IsBusy answers true while this many steps are queued or running.
    int32_t m_UpdateLimit = 1;
    // Scales the written output.
    float m_IndirectOutputScale = 1.0f;
    // Scales the light that bounces.
    float m_BounceScale = 0.9f;
    float m_Reserved0 = 0.75f;
    // Kept with the record; the sample solver rewrites exactly the output
    // texels whose encoded value changed.
    float m_TemporalCoherenceThreshold = 1.0f;
    float m_Reserved1 = 0.0625f;
    // Must stay above 0.
    float m_Reserved2 = 1.0f;
    uint8_t m_Flags[6] = {0, 0, 1, 1, 1, 0};
};

// ---- GPU textures (implemented by the host) ---------------------------

class IGpuTextureUpdater
{
public:
    virtual void Release() = 0;
    virtual void* GetFacePointer(int32_t face) = 0;
    virtual int32_t GetRowPitch() = 0;
    virtual int32_t GetSlicePitch() = 0;
    virtual int32_t GetMipCount() = 0;
    virtual void Upload() = 0;
    virtual void OnBeginUpdate() = 0;
    virtual void OnEndUpdate() = 0;
    virtual void OnDeviceLost() = 0;
    virtual bool IsOutputFormat(int32_t outputFormat) = 0;

protected:
    virtual ~IGpuTextureUpdater() = default;
};

class IGpuTexture
{
public:
    virtual void Release() = 0;
    virtual IGpuTextureUpdater* GetTextureUpdater() = 0;

protected:
    virtual ~IGpuTexture() = default;
};

class IGpuTextureAllocator
{
public:
    virtual ~IGpuTextureAllocator() = default;
    virtual IGpuTexture* CreateTexture2D(int32_t width, int32_t height, int32_t outputFormat) = 0;
    virtual IGpuTexture* CreateTexture3D(int32_t width, int32_t height, int32_t depth, int32_t outputFormat) = 0;
    virtual IGpuTexture* CreateCubeMapTexture(int32_t faceSize, int32_t outputFormat) = 0;
    virtual IGpuTexture* CreateTextureArray(int32_t width, int32_t height, int32_t layers, int32_t outputFormat) = 0;
};

// Accepts a host texture for a cube map of that output format: it needs an
// updater that answers IsOutputFormat; a refusal logs "SetGpuTexture:
// incompatible cube map texture format".
bool AcceptCubeMapGpuTexture(IGpuTexture* texture, int32_t outputFormat);

// ---- Systems and probe sets -------------------------------------------

// Owned by the kit once added; released through Release (virtual
// destructor, then the kit allocator).
class BaseSystem : public Geo::IGeoReleasable
{
public:
    void Release() override;
    Geo::GeoGuid GetId() const { return m_SystemId; }
    const RadSystemCore* GetRadSystemCore() const { return m_Core; }
    const InputWorkspace* GetInputWorkspace() const { return m_InputWorkspace; }

    // Parameter setters, run on the worker by SetParameterCommand.
    void SetEnvironmentGuid(Geo::GeoGuid environment);
    void SetAlbedoData(SystemAlbedoData data);
    Geo::GeoGuid GetEnvironmentGuid() const { return m_EnvironmentId; }

    CpuSystemState* GetSolverState() const { return m_State; }

protected:
    BaseSystem();
    ~BaseSystem() override;

private:
    friend struct UpdateManagerState;
    Geo::GeoGuid m_SystemId;
    Geo::GeoGuid m_EnvironmentId;
    const RadSystemCore* m_Core = nullptr;
    const InputWorkspace* m_InputWorkspace = nullptr;
    const PrecomputedVisibilityData* m_Visibility = nullptr;
    CpuSystemState* m_State = nullptr;
};

class CpuSystemCommon : public BaseSystem
{
protected:
    CpuSystemCommon() = default;
    ~CpuSystemCommon() override = default;

    static constexpr int kNumOutputs = 5;
    // Set by the solver when it rewrote an output.
    uint8_t m_OutputUpdated[kNumOutputs] = {0, 0, 0, 0, 0};
};

// The outputs are images the kit writes after each step it solved the
// system in: 0 irradiance, 1 directional irradiance (systems with
// directional output), 2-4 unused here. A host subclass may place them in
// its own memory by overriding these operations; the defaults allocate
// width x 4 bytes per row from the kit allocator.
class CpuSystem : public CpuSystemCommon
{
public:
    CpuSystem();
    ~CpuSystem() override;

    virtual void* AllocateOutput(IGpuTextureAllocator* allocator, int32_t outputIndex, int32_t outputFormat);
    virtual void* GetOutputPointer(int32_t outputIndex) const;
    virtual int32_t GetOutputRowBytes(int32_t outputIndex) const;
    virtual void SetOutputUpdated(int32_t outputIndex, bool updated);
    // After a step that rewrote outputs.
    virtual void CommitOutputs();

    bool IsOutputUpdated(int32_t outputIndex) const;

private:
    void* m_DefaultOutputs[kNumOutputs] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    int32_t m_DefaultRowBytes[kNumOutputs] = {0, 0, 0, 0, 0};
};

class BaseProbeSet : public Geo::IGeoReleasable
{
public:
    void Release() override;
    Geo::GeoGuid GetId() const { return m_ProbeSetId; }
    int32_t GetNumProbes() const;
    void SetEnvironmentGuid(Geo::GeoGuid environment);
    Geo::GeoGuid GetEnvironmentGuid() const { return m_EnvironmentId; }

    CpuProbeSetState* GetSolverState() const { return m_State; }

protected:
    BaseProbeSet() = default;
    ~BaseProbeSet() override;

private:
    friend struct UpdateManagerState;
    Geo::GeoGuid m_ProbeSetId;
    Geo::GeoGuid m_EnvironmentId;
    const RadProbeSetCore* m_Core = nullptr;
    // 12 floats per probe: red (L0, x, y, z), green, blue; the host's.
    float* m_Output = nullptr;
    CpuProbeSetState* m_State = nullptr;
};

// ---- Threads ----------------------------------------------------------

// The parallel work of one batch: items taken in order by whichever thread
// asks next.
class TaskProcessor
{
public:
    typedef void (*Function)(void* context, int32_t item);
    TaskProcessor(Function function, void* context, int32_t count)
        : m_Function(function), m_Context(context), m_Count(count)
    {
    }
    TaskProcessor(const TaskProcessor&) = delete;
    TaskProcessor& operator=(const TaskProcessor&) = delete;
    // Runs the next item; true while more remain.
    bool RunOne();

private:
    Function m_Function;
    void* m_Context;
    int32_t m_Count;
    alignas(8) int32_t m_Next = 0;
};

class ITaskLimiter
{
public:
    virtual ~ITaskLimiter() = default;
    virtual bool ShouldStop() = 0;
};

// One per thread of the group, made by the kit's worker for RunTasks.
struct ThreadGroupTask
{
    TaskProcessor* m_Processor = nullptr;
    ITaskLimiter* m_Limiter = nullptr;
    int32_t m_ThreadIndex = 0;
};
static_assert(sizeof(ThreadGroupTask) == 24, "task record layout");

// Runs one unit of the processor's work on that thread; true while more
// remains. Safe to call from every thread of a group at once.
bool ExecuteTaskStep(TaskProcessor* processor, int32_t threadIndex);

// The host's threads for the solver's parallel work. The kit's worker calls
// CreateThreads when it starts and DestroyThreads when it ends, and
// RunTasks with GetNumThreads records; the manager releases the group.
class IThreadGroup : public Geo::IGeoReleasable
{
public:
    virtual void CreateThreads() = 0;
    virtual void DestroyThreads() = 0;
    virtual int32_t GetNumThreads() const = 0;
    // Returns when every task is done.
    virtual void RunTasks(ThreadGroupTask* tasks, const char* batchName) = 0;

protected:
    ~IThreadGroup() override = default;
};

// ---- Commands ---------------------------------------------------------

// Runs on the worker (at once on a manager without one).
class Command
{
public:
    virtual ~Command() = default;
    virtual void Execute(IUpdateManager& manager) = 0;
};

template <class ObjectT>
ObjectT* FindCommandTarget(IUpdateManager& manager, Geo::GeoGuid id);

// Runs a setter on the system or probe set with the GUID, when the manager
// holds it then.
template <class ObjectT, class ValueT>
class SetParameterCommand final : public Command
{
public:
    typedef void (ObjectT::*Setter)(ValueT);
    SetParameterCommand(Geo::GeoGuid id, Setter setter, const ValueT& value)
        : m_Id(id), m_Setter(setter), m_Value(value)
    {
    }
    void Execute(IUpdateManager& manager) override
    {
        if (ObjectT* target = FindCommandTarget<ObjectT>(manager, m_Id))
            (target->*m_Setter)(m_Value);
    }

private:
    Geo::GeoGuid m_Id;
    Setter m_Setter;
    ValueT m_Value;
};

// Calls a kit worker function with a copied parameter.
template <class ParameterT>
class WorkerFunctionParameterCommand final : public Command
{
public:
    typedef void (*Function)(IUpdateManager& manager, const ParameterT& parameter);
    WorkerFunctionParameterCommand(Function function, const ParameterT& parameter)
        : m_Function(function), m_Parameter(parameter)
    {
    }
    void Execute(IUpdateManager& manager) override { m_Function(manager, m_Parameter); }

private:
    Function m_Function;
    ParameterT m_Parameter;
};

// *m_Result receives a copy (kit allocator, 4 floats per input point: the
// light arriving there) of the system's input lighting, or null.
struct CopyInputLightingBufferInfo
{
    Geo::GeoGuid m_SystemId;
    void** m_Result = nullptr;
};
void CopyInputLightingBuffer(IUpdateManager& manager, const CopyInputLightingBufferInfo& info);

// ---- Update managers --------------------------------------------------

// What a manager is created with (96 bytes, copied).
struct UpdateManagerProperties
{
    IGpuTextureAllocator* m_GpuTextureAllocator = nullptr;
    void* m_Reserved0 = nullptr;
    int32_t m_IrradianceOutputFormat = kOutputFormatRgbm8;
    int32_t m_CubemapOutputFormat = kOutputFormatRgbm8;
    int32_t m_OutputFormatByteOrder = 1;
    int32_t m_SolveType = 1;
    // Spherical-harmonics coefficients per colour channel of probe output.
    int32_t m_ProbeCoefficients = 4;
    int32_t m_Reserved1 = 0;
    int32_t m_FixedInputLightingWorkspaceSize = 0;
    void* m_StatsProfile = nullptr;
    IThreadGroup* m_ThreadGroup = nullptr;
    ITaskLimiter* m_Limiter = nullptr;
    void* m_ThreadCreationCommand = nullptr;
    int64_t m_WorkerThreadAffinity = -1;
    int32_t m_Reserved2 = 0;
    bool m_EntireProbeSetSolver = false;
};
static_assert(sizeof(UpdateManagerProperties) == 96, "update manager properties layout");

class IUpdateManager : public Geo::IGeoReleasable
{
public:
    // Starts one solve step (queued behind the commands before it).
    virtual void Update() = 0;
    // Returns when every command queued so far has run.
    virtual void FlushCommands() = 0;
    // Runs what is queued, then stops the worker; later commands run at once.
    virtual void StopWorker() = 0;
    // True while m_UpdateLimit steps are queued or running.
    virtual bool IsBusy() = 0;
    virtual bool IsWorkerThreaded() const = 0;

    // Main thread; null when the data do not fit together. The system is the
    // caller's until EnqueueAddSystem accepts it.
    virtual BaseSystem* AllocateSystem(const RadSystemCore* core, const InputWorkspace* workspace,
                                       const PrecomputedVisibilityData* visibility, int32_t outputs) = 0;
    // output: 12 floats per probe of the core, written by the worker.
    virtual BaseProbeSet* AllocateProbeSet(const RadProbeSetCore* core, const void* interpolation, int32_t flags,
                                           int32_t coefficients, float* output) = 0;

    virtual void SetWorkerProperties(const UpdateManagerWorkerProperties& properties) = 0;
    virtual bool EnqueueAddSystem(BaseSystem* system) = 0;
    virtual bool EnqueueAddProbeSet(BaseProbeSet* probeSet) = 0;
    virtual void EnqueueRemoveSystem(const RemoveInfo& info) = 0;
    virtual void EnqueueRemoveProbeSet(const RemoveInfo& info) = 0;
    virtual void EnqueueRemoveLight(Geo::GeoGuid light) = 0;
    virtual void EnqueueRemoveEnvironment(Geo::GeoGuid environment) = 0;
    virtual void EnqueueUpdateLight(Geo::GeoGuid light, const InputLight& record, int32_t a, int32_t b, int32_t c,
                                    int32_t d) = 0;
    virtual void EnqueueUpdateEnvironment(const UpdateEnvironmentInfo& info) = 0;
    virtual void EnqueueInvalidateAll() = 0;
    // -1: every object is solved each step; n >= 0: systems are solved every
    // n + 1 steps.
    virtual void EnqueueSetUpdateCounters(int32_t counter) = 0;
    virtual void EnqueueCommand(std::unique_ptr<Command> command) = 0;

    template <class ValueT>
    void EnqueueSetSystemParameter(Geo::GeoGuid id, void (BaseSystem::*setter)(ValueT), const ValueT& value)
    {
        EnqueueCommand(std::make_unique<SetParameterCommand<BaseSystem, ValueT>>(id, setter, value));
    }
    template <class ValueT>
    void EnqueueSetProbeSetParameter(Geo::GeoGuid id, void (BaseProbeSet::*setter)(ValueT), const ValueT& value)
    {
        EnqueueCommand(std::make_unique<SetParameterCommand<BaseProbeSet, ValueT>>(id, setter, value));
    }

    // Worker side (commands): the objects the manager holds now.
    virtual BaseSystem* FindSystem(Geo::GeoGuid id) = 0;
    virtual BaseProbeSet* FindProbeSet(Geo::GeoGuid id) = 0;

protected:
    ~IUpdateManager() override = default;
};

template <>
inline BaseSystem* FindCommandTarget<BaseSystem>(IUpdateManager& manager, Geo::GeoGuid id)
{
    return manager.FindSystem(id);
}
template <>
inline BaseProbeSet* FindCommandTarget<BaseProbeSet>(IUpdateManager& manager, Geo::GeoGuid id)
{
    return manager.FindProbeSet(id);
}

// The kit's manager chain. BaseUpdateManager keeps the objects, lights and
// environments and runs commands; the CPU managers solve; the multithreaded
// one queues every command for its worker thread.
class BaseUpdateManager : public IUpdateManager
{
public:
    void Release() override;

    void Update() override;
    void FlushCommands() override;
    void StopWorker() override;
    bool IsBusy() override;
    bool IsWorkerThreaded() const override;
    BaseSystem* AllocateSystem(const RadSystemCore* core, const InputWorkspace* workspace,
                               const PrecomputedVisibilityData* visibility, int32_t outputs) override;
    BaseProbeSet* AllocateProbeSet(const RadProbeSetCore* core, const void* interpolation, int32_t flags,
                                   int32_t coefficients, float* output) override;
    void SetWorkerProperties(const UpdateManagerWorkerProperties& properties) override;
    bool EnqueueAddSystem(BaseSystem* system) override;
    bool EnqueueAddProbeSet(BaseProbeSet* probeSet) override;
    void EnqueueRemoveSystem(const RemoveInfo& info) override;
    void EnqueueRemoveProbeSet(const RemoveInfo& info) override;
    void EnqueueRemoveLight(Geo::GeoGuid light) override;
    void EnqueueRemoveEnvironment(Geo::GeoGuid environment) override;
    void EnqueueUpdateLight(Geo::GeoGuid light, const InputLight& record, int32_t a, int32_t b, int32_t c,
                            int32_t d) override;
    void EnqueueUpdateEnvironment(const UpdateEnvironmentInfo& info) override;
    void EnqueueInvalidateAll() override;
    void EnqueueSetUpdateCounters(int32_t counter) override;
    void EnqueueCommand(std::unique_ptr<Command> command) override;
    BaseSystem* FindSystem(Geo::GeoGuid id) override;
    BaseProbeSet* FindProbeSet(Geo::GeoGuid id) override;

    // Steps the solver finished (tests wait on output through this).
    uint64_t GetCompletedSteps() const;

protected:
    BaseUpdateManager(const UpdateManagerProperties& properties, bool threaded);
    ~BaseUpdateManager() override;
    // The system factory; the default makes a CpuSystem through the kit
    // allocator.
    virtual CpuSystem* CreateSystem();

private:
    UpdateManagerState* m_State;
};

class CpuUpdateManagerCommon : public BaseUpdateManager
{
protected:
    using BaseUpdateManager::BaseUpdateManager;
    ~CpuUpdateManagerCommon() override = default;
};

// Runs commands at once and solves inside Update, on the calling thread.
class CpuUpdateManager : public CpuUpdateManagerCommon
{
public:
    static CpuUpdateManager* Create(const UpdateManagerProperties& properties);

protected:
    explicit CpuUpdateManager(const UpdateManagerProperties& properties, bool threaded = false)
        : CpuUpdateManagerCommon(properties, threaded)
    {
    }
    ~CpuUpdateManager() override = default;
};

// Queues every command and step for its worker thread, which starts in the
// constructor (creating the thread group's threads) and stops in StopWorker.
class MultithreadCpuUpdateManager : public CpuUpdateManager
{
public:
    static MultithreadCpuUpdateManager* Create(const UpdateManagerProperties& properties);

protected:
    explicit MultithreadCpuUpdateManager(const UpdateManagerProperties& properties)
        : CpuUpdateManager(properties, true)
    {
    }
    ~MultithreadCpuUpdateManager() override = default;
};

} // namespace Enlighten
