/*
 * Owns a particle system's settings, run state and modules, and moves it between playing, paused,
 * stopped and culled. Those states are not an enum: they follow from the run state's playing,
 * restartOnPlay, stopEmitting and culled flags, so the order in which methods set flags and call
 * each other matters. Play and Simulate call one another for prewarming, and Clear ends playback
 * only if stopEmitting was set before it. Methods that tear a system down first wait for the
 * particle jobs.
 */
#include "Runtime/particles/ParticleSystem.h"

#include <algorithm>

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/memory/MemoryManager.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/particles/internal/CollisionAndSubModules.h"
#include "Runtime/particles/internal/ForceModules.h"
#include "Runtime/particles/internal/OverLifeModules.h"
#include "Runtime/particles/internal/ParticleUpdateList.h"

VELTO_IMPLEMENT_OBJECT_CLASS(ParticleSystem)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(ParticleSystem)

namespace
{
void OnMeshDeleted(Object* receiver, int, MessageData*)
{
    // The cast holds because InitializeClass registers both handlers for the ParticleSystem class
    // only.
    static_cast<ParticleSystem*>(receiver)->GetShapeModule().OnMeshDeleted();
}

void OnMeshModified(Object* receiver, int, MessageData*)
{
    static_cast<ParticleSystem*>(receiver)->GetShapeModule().BuildMeshTables();
}

template <class T> T* NewModule()
{
    return velto::NewWithLabel<T>(kMemParticles);
}

template <class T> void DeleteModule(T*& module)
{
    velto::DeleteWithLabel(module, kMemParticles);
    module = nullptr;
}
} // namespace

void ParticleSystemMainSettings::CheckConsistency()
{
    lengthInSec = std::clamp(lengthInSec, 0.1f, 100000.0f);
    // std::clamp returns NaN unchanged, since both of its comparisons are false, so the negated
    // test has to catch it.
    if (!(lengthInSec >= 0.1f))
        lengthInSec = 0.1f; // NaN
    // Written as a negated comparison so that NaN becomes 0 as well as negative values.
    if (!(startDelay >= 0.0f))
        startDelay = 0.0f;
    if (!(speed >= 0.0f))
        speed = 0.0f;
}

ParticleSystem::ParticleSystem(MemoryLabel label, ObjectCreationMode mode) : Velto::Component(label, mode)
{
    m_State = velto::NewWithLabel<ParticleSystemRunState>(kMemParticles);
    m_MainSettings = velto::NewWithLabel<ParticleSystemMainSettings>(kMemParticles);
    m_SizeModule = NewModule<SizeModule>();
    m_RotationModule = NewModule<RotationModule>();
    m_ColorModule = NewModule<ColorModule>();
    m_UVModule = NewModule<UVModule>();
    m_VelocityModule = NewModule<VelocityModule>();
    m_ForceModule = NewModule<ForceModule>();
    m_ExternalForcesModule = NewModule<ExternalForcesModule>();
    m_ClampVelocityModule = NewModule<ClampVelocityModule>();
    m_SizeBySpeedModule = NewModule<SizeBySpeedModule>();
    m_RotationBySpeedModule = NewModule<RotationBySpeedModule>();
    m_ColorBySpeedModule = NewModule<ColorBySpeedModule>();
    m_CollisionModule = NewModule<CollisionModule>();
    m_SubModule = NewModule<SubModule>();
}

ParticleSystem::~ParticleSystem()
{
    // Never left in the list: the list would hold a dangling pointer.
    RemoveFromUpdateList();
    FreeSubEmitterTables();
    FreeCollisionPlanes();
    // Takes the run state, so it has to come before the state is deleted below.
    ExternalForcesModule::FreeWindSources(*m_State);
    velto::DeleteWithLabel(m_MainSettings, kMemParticles);
    velto::DeleteWithLabel(m_State, kMemParticles);
    DeleteModule(m_SizeModule);
    DeleteModule(m_RotationModule);
    DeleteModule(m_ColorModule);
    DeleteModule(m_UVModule);
    DeleteModule(m_VelocityModule);
    DeleteModule(m_ForceModule);
    DeleteModule(m_ExternalForcesModule);
    DeleteModule(m_ClampVelocityModule);
    DeleteModule(m_SizeBySpeedModule);
    DeleteModule(m_RotationBySpeedModule);
    DeleteModule(m_ColorBySpeedModule);
    DeleteModule(m_CollisionModule);
    DeleteModule(m_SubModule);
}

void ParticleSystem::InitializeClass()
{
    ParticleUpdateList::Create();
    RegisterMessageHandler(kClassParticleSystem, kOnDidModifyMeshDelete, &OnMeshDeleted, kMessageParamNone);
    RegisterMessageHandler(kClassParticleSystem, kOnDidModifyMesh, &OnMeshModified, kMessageParamNone);
}

void ParticleSystem::CleanupClass()
{
    ParticleUpdateList::Destroy();
}

void ParticleSystem::OnBeforeDestroy()
{
    // The frame's job of this system may still run.
    SyncAndUpdateAllParticleSystems();
    // Only after the sync, so that no running job loses the mesh under it.
    m_ShapeModule.DetachFromMesh();
    Super::OnBeforeDestroy();
}

template <class TransferFunction> void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    ParticleSystemMainSettings& s = *m_MainSettings;
    transfer.Transfer(s.lengthInSec, "lengthInSec");
    transfer.Transfer(s.startDelay, "startDelay");
    transfer.Transfer(s.speed, "speed");
    transfer.Transfer(s.randomSeed, "randomSeed");
    transfer.Transfer(s.looping, "looping");
    transfer.Transfer(s.prewarm, "prewarm");
    transfer.Transfer(s.playOnAwake, "playOnAwake");
    transfer.Transfer(s.moveWithTransform, "moveWithTransform");
    // Each check follows the transfer of its own part, so values just read are brought into range
    // before anything uses them.
    s.CheckConsistency();

    transfer.Transfer(m_InitialModule, "InitialModule");
    m_InitialModule.CheckConsistency();
    transfer.Transfer(m_ShapeModule, "ShapeModule");
    m_ShapeModule.CheckConsistency();
    transfer.Transfer(m_EmissionModule, "EmissionModule");
    m_EmissionModule.CheckConsistency();
    transfer.Transfer(*m_SizeModule, "SizeModule");
    transfer.Transfer(*m_RotationModule, "RotationModule");
    transfer.Transfer(*m_ColorModule, "ColorModule");
    transfer.Transfer(*m_UVModule, "UVModule");
    m_UVModule->CheckConsistency();
    transfer.Transfer(*m_VelocityModule, "VelocityModule");
    transfer.Transfer(*m_ForceModule, "ForceModule");
    transfer.Transfer(*m_ExternalForcesModule, "ExternalForcesModule");
    transfer.Transfer(*m_ClampVelocityModule, "ClampVelocityModule");
    m_ClampVelocityModule->CheckConsistency();
    transfer.Transfer(*m_SizeBySpeedModule, "SizeBySpeedModule");
    m_SizeBySpeedModule->CheckConsistency();
    transfer.Transfer(*m_RotationBySpeedModule, "RotationBySpeedModule");
    m_RotationBySpeedModule->CheckConsistency();
    transfer.Transfer(*m_ColorBySpeedModule, "ColorBySpeedModule");
    m_ColorBySpeedModule->CheckConsistency();
    transfer.Transfer(*m_CollisionModule, "CollisionModule");
    m_CollisionModule->CheckConsistency();
    transfer.Transfer(*m_SubModule, "SubModule");

    if constexpr (TransferFunction::IsReading())
    {
        // Computed last, when all modules hold their loaded values. The closed-form mode stays
        // blocked until PostLoad finds an active object or Play restarts the system.
        m_State->proceduralSupported = ComputeProceduralSupport();
        m_State->proceduralBlocked = true;
    }
}

bool ParticleSystem::GetRendererInfo(ParticleRendererInfo& out) const
{
    // Without a registered renderer table, or with this entry unset, the answer is the same as for
    // an object that has no renderer.
    const ParticleRendererHooks* hooks = Service<const ParticleRendererHooks>::Get();
    return hooks != nullptr && hooks->getInfo != nullptr && hooks->getInfo(*this, out);
}

float ParticleSystem::GetLargestStartLifetime() const
{
    return m_InitialModule.startLifetime.GetScalarRange().second;
}

void ParticleSystem::GetSheetTiles(int& x, int& y) const
{
    // A disabled UV module counts as a sheet of one tile.
    x = y = 1;
    if (m_UVModule->GetEnabled())
        m_UVModule->GetTiles(x, y);
}

void ParticleSystem::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Seeds and shape are set up even for an inactive object; matrices, playback and the update
    // list wait until it is active.
    m_InitialModule.ResetSeed(*m_MainSettings);
    m_ShapeModule.AttachToSystem(*this, *m_MainSettings);
    Velto::GameObject* go = GetGameObjectPtr();
    if (go == nullptr || mode == kPostLoadAddedInactive || !go->IsActive())
        return;
    if (Transform* transform = GetTransformPtr())
    {
        // Stored before Play, which may prewarm and so simulate at once.
        m_State->localToWorld = transform->GetLocalToWorldMatrixNoScale();
        Matrix4x4f::InvertAffine(m_State->localToWorld, m_State->worldToLocal);
    }
    m_State->proceduralBlocked = false;
    if (IsWorldPlaying() && mode != kPostLoadAnimation && m_MainSettings->playOnAwake)
        Play(true);
    // Live particles need updating even if the system is not playing.
    if (GetParticleCount() != 0 || m_State->playing)
        AddToUpdateList();
}

void ParticleSystem::Play(bool autoPrewarm)
{
    if (!IsActive())
        return;
    ParticleSystemRunState& st = *m_State;
    // A sub-emitter is only marked as playing and listed: it gets no delay, prewarm or time reset
    // here.
    if (st.isSubEmitter)
    {
        if (!st.playing)
        {
            st.playing = true;
            st.restartOnPlay = true;
            AddToUpdateList();
        }
        return;
    }
    st.stopEmitting = false;
    st.playing = true;
    st.firstUpdate = true;
    // Only a stopped system starts over. A paused one has restartOnPlay false and goes on with its
    // time, loop count and emission carry.
    if (st.restartOnPlay)
    {
        if (m_MainSettings->prewarm)
        {
            // Simulate calls Play(false) in turn, and the false argument ends the recursion. It
            // also leaves playing off and the system off the update list, which is why both are
            // restored further down.
            if (autoPrewarm)
                PrewarmOnPlay();
        }
        else
            st.delayLeft = m_MainSettings->startDelay;
        st.time = 0.0f;
        st.loopCount = 0;
        st.timeToSimulate = 0.0f;
        st.emissionAccumulator = EmissionAccumulator();
        st.proceduralBlocked = false;
        st.playing = true;
    }
    // A system that is still invisible and can be computed in closed form stays off the update
    // list; culling it again moves cullTime to now.
    if (st.culled && UseProcedural())
        Cull();
    else
        AddToUpdateList();
}

void ParticleSystem::PrewarmOnPlay()
{
    // The time of 0 is not the span that is run: ComputeSimulationStart supplies that.
    if (m_MainSettings->prewarm && m_MainSettings->looping)
        Simulate(0.0f, true);
}

void ParticleSystem::Simulate(float t, bool restart)
{
    ParticleSystemRunState& st = *m_State;
    if (restart)
    {
        m_InitialModule.ResetSeed(*m_MainSettings);
        m_ShapeModule.Reseed(*m_MainSettings);
        // Both flags are set for the two calls that follow: stopEmitting lets Clear end playback,
        // and restartOnPlay sends Play into its restart branch. Play then clears stopEmitting
        // again.
        st.restartOnPlay = true;
        st.stopEmitting = true;
        Clear(true);
        Play(false);
        // ConsumeStartDelay works on the run state, so the time goes in through timeToSimulate and
        // what remains is read back. The delay is set here because Play skips it for prewarmed
        // systems.
        st.timeToSimulate = t;
        st.delayLeft = m_MainSettings->startDelay;
        ConsumeStartDelay();
        t = st.timeToSimulate;
        st.timeToSimulate = 0.0f;
        float span = 0.0f;
        // With nothing to simulate the system ends stopped, with restartOnPlay true, and not
        // paused as at the end of this method.
        if (!ComputeSimulationStart(t, span))
        {
            st.restartOnPlay = true;
            st.stopEmitting = true;
            Clear(true);
            return;
        }
        SimulateNow(true, UseProcedural(), span);
    }
    else
    {
        // Continues from the current particles by t, always step by step and never in closed form.
        st.playing = true;
        SimulateNow(true, false, t);
    }
    // Ends paused: the next Play carries on from the simulated moment instead of restarting.
    st.playing = false;
    st.restartOnPlay = false;
    RemoveFromUpdateList();
}

void ParticleSystem::Clear(bool finish)
{
    m_Particles.Resize(0);
    m_SecondaryParticles.Resize(0);
    m_State->emissionRecords.clear();
    // Without stopEmitting the system keeps playing with no particles. Cull relies on this, since
    // ResumeAfterCull catches up only if playing is still set.
    if (m_State->stopEmitting)
    {
        m_State->playing = false;
        RemoveFromUpdateList();
    }
    if (finish)
    {
        UpdateBounds(m_Particles);
        UpdateFinished();
    }
}

void ParticleSystem::CullIfInvisible()
{
    ParticleRendererInfo info;
    // A system without a renderer, or whose renderer is not in the scene, is not culled: it would
    // get no visibility change to wake it.
    if (!GetRendererInfo(info))
        return;
    const ParticleRendererHooks* hooks = Service<const ParticleRendererHooks>::Get();
    if (hooks == nullptr || hooks->isInScene == nullptr || !hooks->isInScene(*this))
        return;
    // Only closed-form systems are culled.
    if (!m_State->culled && UseProcedural())
        Cull();
}

void ParticleSystem::Cull()
{
    if (!IsWorldPlaying())
        return;
    m_State->culled = true;
    Clear(false);
    // ResumeAfterCull measures the missed time from this moment.
    m_State->cullTime = GetGameClock().curTime;
    RemoveFromUpdateList();
}

void ParticleSystem::ResumeAfterCull()
{
    ParticleSystemRunState& st = *m_State;
    if (!st.culled)
        return;
    st.culled = false;
    if (st.stopEmitting || !st.playing || !IsWorldPlaying())
        return;
    const double elapsed = GetGameClock().curTime - st.cullTime;
    const ParticleSystemMainSettings& s = *m_MainSettings;
    // A one-shot system whose last particle would have died meanwhile is stopped without a replay.
    // With length 5, lifetime 2 and time 1 at culling, 7 seconds away give 8 > 7 and stop it,
    // while 3 seconds give 4 and replay it.
    if (!s.looping &&
        elapsed + double(st.time) > double(s.lengthInSec) + double(m_InitialModule.startLifetime.scalar))
    {
        st.restartOnPlay = true;
        st.stopEmitting = true;
        Clear(true);
        return;
    }
    // The total age since the start: 3 seconds away after 2 loops of length 5 and 1 second of the
    // next give 3 + 11 = 14.
    const double t = elapsed + (double(st.loopCount) * s.lengthInSec + st.time);
    Simulate(static_cast<float>(t), true);
    // Simulate normally leaves the system paused, so this Play resumes at the replayed moment and
    // does not prewarm again.
    Play(true);
}

void ParticleSystem::OnDeactivate()
{
    // The job may still be writing the particles that Clear drops.
    SyncAndUpdateAllParticleSystems();
    // With both flags set Clear turns playing off, and the next Play starts from the beginning.
    m_State->restartOnPlay = true;
    m_State->stopEmitting = true;
    Clear(false);
    RemoveFromUpdateList();
}

void ParticleSystem::Deactivate(int deactivationMode)
{
    Super::Deactivate(deactivationMode);
    OnDeactivate();
}

void ParticleSystem::EnsureRenderer()
{
    Velto::GameObject* go = GetGameObjectPtr();
    // An existing renderer is left as it is, so repeated calls add nothing.
    if (go == nullptr || go->FindComponentDerivedFrom(kClassParticleSystemRenderer) != nullptr)
        return;
    EngineString error;
    Velto::Component* added = AddComponent(*go, kClassParticleSystemRenderer, nullptr, &error);
    VELTO_FAIL_IF_MODE(added == nullptr || !error.empty(), error, kLogModeMessage, 0);
    Renderer* renderer = static_cast<Renderer*>(added);
    // Slot 0 must exist before it is written.
    if (renderer->GetMaterialCount() == 0)
        renderer->SetMaterialCount(1);
    renderer->SetMaterial(0, 0);
}
