// VeltoEngine.Light: the one property scripts set.
#include "Runtime/GI/Light.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"

namespace
{
// The light clamps to 0..8 and refreshes itself.
void Light_Set_Custom_PropIntensity(ScriptingObjectPtr self, float value)
{
    ResolveSelf<Light>(self)->SetIntensity(value);
}
} // namespace

void RegisterLightBindings()
{
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.Light::set_intensity", &Light_Set_Custom_PropIntensity},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
