#pragma once
// VeltoEngine.ProceduralMaterial: a material whose textures are generated
// from its inputs. Scripts set an input by name and ask for the textures
// again; generation runs on the engine's worker and the new textures
// arrive in a later frame.
#include "managed/engine-api/Materials.h"

namespace VeltoEngine
{
struct ProceduralMaterial : Material
{
    // A number or the first component of a vector input; nothing for a
    // name no input has.
    void SetInputFloat(String* inputName, float value);
    void RebuildTextures();
};
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::ProceduralMaterial, "VeltoEngine", "ProceduralMaterial")
