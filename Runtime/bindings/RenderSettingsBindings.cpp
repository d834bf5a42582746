// VeltoEngine.RenderSettings: the scene's fog values, as the image effects
// read them. Before a scene's settings exist the values are the defaults of
// no fog.
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"

namespace
{
// Answers the scripts' fog getters from the current render settings. Each getter looks the
// settings up again on every call and keeps no pointer, so a change of settings object is picked
// up at the next read. A script cannot tell a zero that stands for missing settings from a stored
// zero.
int32_t RenderSettings_Get_Custom_PropFogMode()
{
    const RenderSettings* settings = GetRenderSettingsPointer();
    return settings ? settings->GetFogMode() : 0;
}
float RenderSettings_Get_Custom_PropFogDensity()
{
    const RenderSettings* settings = GetRenderSettingsPointer();
    return settings ? settings->GetFogDensity() : 0.0f;
}
float RenderSettings_Get_Custom_PropFogStartDistance()
{
    const RenderSettings* settings = GetRenderSettingsPointer();
    return settings ? settings->GetLinearFogStart() : 0.0f;
}
float RenderSettings_Get_Custom_PropFogEndDistance()
{
    const RenderSettings* settings = GetRenderSettingsPointer();
    return settings ? settings->GetLinearFogEnd() : 0.0f;
}
} // namespace

void RegisterRenderSettingsBindings()
{
    // Static storage keeps the table valid after this function returns, should the callee hold on
    // to the pointer.
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.RenderSettings::get_fogMode", &RenderSettings_Get_Custom_PropFogMode},
        {"VeltoEngine.RenderSettings::get_fogDensity", &RenderSettings_Get_Custom_PropFogDensity},
        {"VeltoEngine.RenderSettings::get_fogStartDistance", &RenderSettings_Get_Custom_PropFogStartDistance},
        {"VeltoEngine.RenderSettings::get_fogEndDistance", &RenderSettings_Get_Custom_PropFogEndDistance},
    };
    // The count comes from the array itself, here 4, so a new row needs no second edit.
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
