// VeltoEngine.Rendering.SphericalHarmonicsL2: the value changed in place by
// the engine's clearing and light projection.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "core/math/SphericalHarmonicsL2.h"

namespace
{
// The struct arrives by address, so there is no managed wrapper to resolve, and the pointer must
// not be null.
void SphericalHarmonicsL2_CUSTOM_INTERNAL_CALL_ClearInternal(SphericalHarmonicsL2* sh)
{
    sh->SetZero();
}

// Adds to the coefficients already in sh, so a caller who wants this light alone has to clear
// first.
void SphericalHarmonicsL2_CUSTOM_INTERNAL_CALL_AddAmbientLightInternal(const ColorRGBA* color, SphericalHarmonicsL2* sh)
{
    sh->AddAmbientLight(*color);
}

// The direction is passed on as given, with no normalising here. The struct being changed comes
// last, after the inputs, as in the ambient call.
void SphericalHarmonicsL2_CUSTOM_INTERNAL_CALL_AddDirectionalLightInternal(const Vector3f* direction,
                                                                           const ColorRGBA* color,
                                                                           SphericalHarmonicsL2* sh)
{
    sh->AddDirectionalLight(*direction, *color);
}
} // namespace

void RegisterSphericalHarmonicsBindings()
{
    // The entry count below is worked out from the array, so a new row needs no other edit.
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.Rendering.SphericalHarmonicsL2::INTERNAL_CALL_ClearInternal",
         &SphericalHarmonicsL2_CUSTOM_INTERNAL_CALL_ClearInternal},
        {"VeltoEngine.Rendering.SphericalHarmonicsL2::INTERNAL_CALL_AddAmbientLightInternal",
         &SphericalHarmonicsL2_CUSTOM_INTERNAL_CALL_AddAmbientLightInternal},
        {"VeltoEngine.Rendering.SphericalHarmonicsL2::INTERNAL_CALL_AddDirectionalLightInternal",
         &SphericalHarmonicsL2_CUSTOM_INTERNAL_CALL_AddDirectionalLightInternal},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
