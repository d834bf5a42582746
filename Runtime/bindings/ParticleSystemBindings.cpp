// VeltoEngine.ParticleSystem: the start size. Both calls wait for the
// frame's particle jobs first, so no job reads the module meanwhile.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/particles/ParticleSystem.h"

namespace
{
// A null or destroyed system raises NullReferenceException before the wait.
ParticleSystem* ResolveAfterSync(ScriptingObjectPtr self)
{
    ResolveSelf<ParticleSystem>(self);
    if (IParticleSystem* module = Service<IParticleSystem>::Get())
        module->SyncAndUpdateAll();
    return ResolveSelf<ParticleSystem>(self);
}

float ParticleSystem_Get_Custom_PropStartSize(ScriptingObjectPtr self)
{
    return ResolveAfterSync(self)->GetStartSize();
}

// Not clamped here: the evaluated size is raised to 0 when particles start.
void ParticleSystem_Set_Custom_PropStartSize(ScriptingObjectPtr self, float value)
{
    ResolveAfterSync(self)->SetStartSize(value);
}
} // namespace

void RegisterParticleSystemBindings()
{
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.ParticleSystem::get_startSize", &ParticleSystem_Get_Custom_PropStartSize},
        {"VeltoEngine.ParticleSystem::set_startSize", &ParticleSystem_Set_Custom_PropStartSize},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
