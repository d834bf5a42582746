/*
 * Hooks procedural materials into the engine: their classes, the start and stop of the processing
 * system, its step in the player loop and the cloning of material instances. Registration only
 * records pointers; the system is created later, when the start entry runs.
 */
#include "core/base/Service.h"
#include "core/log/StartupShutdown.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/loop/PlayerLoopOrder.h"
#include "Runtime/textures/procedural/ProceduralMaterials.h"
#include "Runtime/textures/procedural/ProceduralTexture.h"
#include "Runtime/textures/procedural/SubstanceArchive.h"
#include "Runtime/textures/procedural/SubstanceSystem.h"

namespace
{
void ProceduralTextureStep()
{
    // The step does nothing while the system does not exist, before its start or after its stop.
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->Update(false);
}

void StartSubstanceSystem(void*)
{
    CreateSubstanceSystem();
}

void StopSubstanceSystem(void*)
{
    ReleaseSubstanceSystem();
}

Material* CloneForRenderer(Material& source)
{
    // The cast is unchecked and relies on kInstanceHooks, which ties this function to
    // kClassProceduralMaterial.
    return CloneProceduralMaterial(static_cast<ProceduralMaterial&>(source));
}

const MaterialInstanceHooks kInstanceHooks = {kClassProceduralMaterial, &CloneForRenderer};

const ClassRegistrationRow kProceduralClassRows[] = {
    {kClassSubstanceArchive, &SubstanceArchive::RegisterClass, nullptr, nullptr, nullptr},
    {kClassProceduralMaterial, &ProceduralMaterial::RegisterClass, nullptr, nullptr, nullptr},
    {kClassProceduralTexture, &ProceduralTexture::RegisterClass, nullptr, nullptr, nullptr},
};
} // namespace

void RegisterProceduralMaterials()
{
    AddClassRegistrationRows(kProceduralClassRows);
    AddStartupShutdownEntry(&StartSubstanceSystem, &StopSubstanceSystem, 0, nullptr);
    AddPlayerLoopCallback(kStagePostLateUpdate, kOrderProcedural, &ProceduralTextureStep);
    Service<const MaterialInstanceHooks>::Set(&kInstanceHooks);
}
