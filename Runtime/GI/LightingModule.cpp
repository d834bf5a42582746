#include "Runtime/GI/Enlighten/RealtimeGI.h"
#include "Runtime/GI/Light.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/loop/PlayerLoopOrder.h"
#include "Runtime/textures/BuiltinTextures.h"

namespace
{
// The render settings' second callback makes the built-in textures, once the
// managers they read are loaded.
const ClassRegistrationRow kLightingClassRows[] = {
    {kClassRenderSettings, &RenderSettings::RegisterClass, &RenderSettings::InitializeClass, &CreateBuiltinTextures,
     &RenderSettings::CleanupClass},
    {kClassLight, &Light::RegisterClass, &Light::InitializeClass, nullptr, nullptr},
    {kClassLightmapSettings, &LightmapSettings::RegisterClass, nullptr, nullptr, nullptr},
};

// Once per frame after all cameras rendered.
void UpdateReflectionProbes()
{
    if (ReflectionProbes* probes = GetReflectionProbesPointer())
        probes->Update();
}
} // namespace

void RegisterLighting()
{
    AddClassRegistrationRows(kLightingClassRows);
    // The light list must exist before the first light is enabled, whichever
    // class starts first.
    InitializeLightManager();
    AddPlayerLoopCallback(kStageRenderOverlay, kOrderReflectionProbes, &UpdateReflectionProbes);
    RegisterLightmapSettingsCallbacks();
    RegisterRealtimeGI();
}
