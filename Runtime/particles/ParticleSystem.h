#pragma once
// The component that emits and simulates particles: its main settings, run
// state, two particle stores (its own, and the one other systems' sub-
// emitters fill while they are simulated on the main thread) and its sixteen
// modules; playback (play, simulate, clear, culling while invisible,
// deactivation) and the per-frame steps the frame driver calls. Main thread,
// except UpdateSystem and what it calls, which run in the system's job.
#include <cstdint>

#include "core/base/Service.h"
#include "core/math/AABB.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/particles/internal/EmissionModule.h"
#include "Runtime/particles/internal/InitialModule.h"
#include "Runtime/particles/internal/ParticleArrays.h"
#include "Runtime/particles/internal/ParticleSystemTypes.h"
#include "Runtime/particles/internal/ShapeModule.h"

class SizeModule;
class RotationModule;
class ColorModule;
class UVModule;
class VelocityModule;
class ForceModule;
class ExternalForcesModule;
class ClampVelocityModule;
class SizeBySpeedModule;
class RotationBySpeedModule;
class ColorBySpeedModule;
class CollisionModule;
class SubModule;

// What the simulation asks of a system's renderer; the renderer fills the
// table at registration. Unset entries mean no renderer.
enum ParticleRenderMode : int32_t
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretched = 1,
    kParticleRenderHorizontal = 2,
    kParticleRenderVertical = 3,
    kParticleRenderMesh = 4,
};

struct ParticleRendererInfo
{
    int32_t renderMode = kParticleRenderBillboard;
    float velocityScale = 0.0f;
    float lengthScale = 0.0f;
};

// What the particle renderer tells the system, through
// Service<const ParticleRendererHooks> (the renderer's registration fills it).
struct ParticleRendererHooks
{
    // False when the system's game object has no particle renderer.
    bool (*getInfo)(const ParticleSystem& system, ParticleRendererInfo& out) = nullptr;
    // Mesh particles: rotation axes on the system and its renderer-less
    // children.
    void (*ensureRotationAxisForDraw)(ParticleSystem& system) = nullptr;
    // The merged bounds of the system and its renderer-less children go to
    // the renderer.
    void (*handBounds)(ParticleSystem& system) = nullptr;
    // Whether the renderer is registered in the renderer scene.
    bool (*isInScene)(const ParticleSystem& system) = nullptr;
};

class ParticleSystem : public Velto::Component
{
    VELTO_OBJECT_CLASS(ParticleSystem, Velto::Component, kClassParticleSystem, "ParticleSystem", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    ParticleSystem(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleSystem() override;

    static void InitializeClass();
    static void CleanupClass();

    void OnBeforeDestroy() override;
    void PostLoad(int mode) override;
    void ContextReset() override { EnsureRenderer(); }
    void Deactivate(int deactivationMode) override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // ---- playback (main thread)
    void Play(bool autoPrewarm = true);
    void Simulate(float t, bool restart);
    void Clear(bool finish = true);
    void PrewarmOnPlay();
    void Cull();
    void CullIfInvisible();
    void ResumeAfterCull();
    bool UseProcedural() const;
    void OnDeactivate();
    void EnsureRenderer();
    bool IsPlaying() const { return m_State->playing; }
    bool IsStopped() const { return !m_State->playing && m_State->restartOnPlay; }
    bool IsPaused() const { return !m_State->playing && !m_State->restartOnPlay; }
    // Stops emitting; live particles age out.
    void Stop() { m_State->stopEmitting = true; }

    // ---- the frame's steps (Runtime/particles/ParticleSimulation.cpp)
    void PrepareForUpdate(bool useFixedStep, float dt);
    void UpdateSystem(ParticleArrays& particles, bool useFixedStep, bool procedural, int64_t rayBudget, float dt);
    void UpdateFinished();
    float ComputeSubStep(bool useFixedStep, float t) const;
    void RunSteps(ParticleArrays& particles, size_t first, bool procedural, float dt);
    void ConsumeStartDelay();
    void AdvanceTime(float step);
    void UpdateParticles(ParticleArrays& particles, size_t first, float dt);
    void ModuleVelocityPass(ParticleArrays& particles, size_t first, size_t end, float dt);
    void AgeAndIntegrate(ParticleArrays& particles, size_t first, float dt);
    void PostStepModules(ParticleArrays& particles, size_t first, float dt);
    void EmitParticles(ParticleArrays& particles, uint64_t rateCount, uint64_t totalCount, float time, float step,
                       float stepsAfter);
    void StartParticles(EmissionAccumulator& accumulator, const Vector3f& emitterVelocity,
                        const Matrix4x4f& emitterMatrix, ParticleArrays& particles, size_t first, float step,
                        float time, float stepsAfter, uint64_t rateCount);
    size_t AddParticles(ParticleArrays& particles, uint64_t n);
    void UpdateBounds(const ParticleArrays& particles);
    void MergeSecondaryParticles();
    void EnsureRotationSpeed();
    void EnsureRotationAxis();
    void UpdateRenderValues(const ParticleArrays& particles, ParticleRenderValues& values, size_t first,
                            size_t end) const;

    // ---- simulate, prewarm and the closed-form mode (ParticleSimulate.cpp)
    void SimulateNow(bool useFixedStep, bool procedural, float t);
    bool ComputeSimulationStart(float t, float& span);
    // The emission carry after replaying [from, to) in fixed steps f.
    float ReplayCarry(float from, float to, float f, float duration) const;
    float LongestSubEmitterChain(float lifetime) const;
    bool ComputeProceduralSupport() const;
    void RecordEmission(uint64_t rateCount, uint64_t totalCount, float time, float step);
    void RegenerateProcedural();

    // ---- sub-emitter plumbing (ParticleSubEmitters.cpp)
    int BuildSubEmitterTables();
    void FreeSubEmitterTables();
    int EstimateSubEmitRequests(float dt, bool useFixedStep) const;
    void ProcessSubEmitRequests();
    void EmitFromRequest(const SubEmitRequest& request, bool intoSecondary);
    void StartAfterSubEmission();
    // The birth test of the particles [first, end) over a step of dt.
    void UpdateBirthEmitters(ParticleArrays& particles, size_t first, size_t end, float dt);

    // ---- collision (ParticleCollision.cpp)
    void PrepareCollisionPlanes();
    void UpdateCollisions(ParticleArrays& particles, size_t first, float dt);
    void FreeCollisionPlanes();

    // ---- the update list and the frame driver (ParticlesModule.cpp)
    void AddToUpdateList();
    void RemoveFromUpdateList();
    uint32_t EstimateMaxParticles() const;

    // ---- script accessors (after SyncAndUpdateAll)
    float GetStartSize() const { return m_InitialModule.startSize.scalar; }
    void SetStartSize(float value) { m_InitialModule.startSize.SetScalar(value); }
    void GetSheetTiles(int& x, int& y) const;

    // ---- parts
    ParticleSystemMainSettings& GetMainSettings() { return *m_MainSettings; }
    const ParticleSystemMainSettings& GetMainSettings() const { return *m_MainSettings; }
    ParticleSystemRunState& GetState() { return *m_State; }
    const ParticleSystemRunState& GetState() const { return *m_State; }
    ParticleArrays& GetParticles() { return m_Particles; }
    const ParticleArrays& GetParticles() const { return m_Particles; }
    ParticleArrays& GetSecondaryParticles() { return m_SecondaryParticles; }
    size_t GetParticleCount() const { return m_Particles.GetParticleCount(); }
    InitialModule& GetInitialModule() { return m_InitialModule; }
    const InitialModule& GetInitialModule() const { return m_InitialModule; }
    ShapeModule& GetShapeModule() { return m_ShapeModule; }
    EmissionModule& GetEmissionModule() { return m_EmissionModule; }
    const EmissionModule& GetEmissionModule() const { return m_EmissionModule; }
    SizeModule& GetSizeModule() { return *m_SizeModule; }
    RotationModule& GetRotationModule() { return *m_RotationModule; }
    ColorModule& GetColorModule() { return *m_ColorModule; }
    UVModule& GetUVModule() { return *m_UVModule; }
    VelocityModule& GetVelocityModule() { return *m_VelocityModule; }
    ForceModule& GetForceModule() { return *m_ForceModule; }
    ExternalForcesModule& GetExternalForcesModule() { return *m_ExternalForcesModule; }
    ClampVelocityModule& GetClampVelocityModule() { return *m_ClampVelocityModule; }
    SizeBySpeedModule& GetSizeBySpeedModule() { return *m_SizeBySpeedModule; }
    RotationBySpeedModule& GetRotationBySpeedModule() { return *m_RotationBySpeedModule; }
    ColorBySpeedModule& GetColorBySpeedModule() { return *m_ColorBySpeedModule; }
    CollisionModule& GetCollisionModule() { return *m_CollisionModule; }
    const CollisionModule& GetCollisionModule() const { return *m_CollisionModule; }
    SubModule& GetSubModule() { return *m_SubModule; }
    const SubModule& GetSubModule() const { return *m_SubModule; }
    bool GetRendererInfo(ParticleRendererInfo& out) const;
    float GetLargestStartLifetime() const;

    // Frame-driver fields.
    float jobDeltaTime = 1.0f;
    int32_t collisionQuality = 0;
    int32_t raySkipInterval = 0;
    int32_t raySkipCountdown = 0;
    int32_t frameRayBudget = 0;
    int32_t updateListIndex = -1;

private:
    ParticleArrays m_Particles;
    ParticleArrays m_SecondaryParticles;
    ParticleSystemMainSettings* m_MainSettings;
    ParticleSystemRunState* m_State;
    InitialModule m_InitialModule;
    ShapeModule m_ShapeModule;
    EmissionModule m_EmissionModule;
    SizeModule* m_SizeModule;
    RotationModule* m_RotationModule;
    ColorModule* m_ColorModule;
    UVModule* m_UVModule;
    VelocityModule* m_VelocityModule;
    ForceModule* m_ForceModule;
    ExternalForcesModule* m_ExternalForcesModule;
    ClampVelocityModule* m_ClampVelocityModule;
    SizeBySpeedModule* m_SizeBySpeedModule;
    RotationBySpeedModule* m_RotationBySpeedModule;
    ColorBySpeedModule* m_ColorBySpeedModule;
    CollisionModule* m_CollisionModule;
    SubModule* m_SubModule;
};
