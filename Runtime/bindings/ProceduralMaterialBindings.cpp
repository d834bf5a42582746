// VeltoEngine.ProceduralMaterial: the native side of its internal calls.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "Runtime/textures/procedural/ProceduralMaterial.h"

namespace
{
// Lets scripts change one float input of a procedural material and, as a separate call, ask for
// its textures to be regenerated. Both calls first resolve the managed object to its native
// material and do nothing when that gives null. An input is found by name and written back by the
// same name, and an unknown name is ignored without an error.
void ProceduralMaterial_CUSTOM_SetInputFloat(ScriptingObjectPtr self, ScriptingStringPtr name, float value)
{
    ProceduralMaterial* material = ResolveSelf<ProceduralMaterial>(self);
    if (material == nullptr || name == nullptr)
        return;
    const EngineString text = ScriptingStringToUTF8(name);
    SubstanceInput* input = material->FindInput(text.c_str());
    if (input == nullptr)
        return;
    // Starts from the input's current value because SetInputByName takes a whole SubstanceValue:
    // only component 0 is replaced, the others go back as they were.
    SubstanceValue value0 = input->value;
    value0.scalar[0] = value;
    material->SetInputByName(text.c_str(), value0);
}

void ProceduralMaterial_CUSTOM_RebuildTextures(ScriptingObjectPtr self)
{
    if (ProceduralMaterial* material = ResolveSelf<ProceduralMaterial>(self))
        material->RequestRegeneration();
}
} // namespace

void RegisterProceduralMaterialBindings()
{
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.ProceduralMaterial::SetInputFloat", &ProceduralMaterial_CUSTOM_SetInputFloat},
        {"VeltoEngine.ProceduralMaterial::RebuildTextures", &ProceduralMaterial_CUSTOM_RebuildTextures},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
