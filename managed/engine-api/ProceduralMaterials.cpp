/*
 * Forwards a procedural material's input setting and texture rebuild to the engine through
 * internal calls, and registers the class as a sealed child of Material.
 */
#include "managed/engine-api/ProceduralMaterials.h"

#include "Platform/ambrel/ClassBuilder.h"

namespace VeltoEngine
{
void ProceduralMaterial::SetInputFloat(String* inputName, float value)
{
    // The internal call is a plain function, so the object goes in as an explicit first argument
    // that the managed signature string does not list.
    AMBREL_ICALL("VeltoEngine.ProceduralMaterial::SetInputFloat(System.String,System.Single)",
                 void (*)(ProceduralMaterial*, String*, float))
    (this, inputName, value);
}

void ProceduralMaterial::RebuildTextures()
{
    AMBREL_ICALL("VeltoEngine.ProceduralMaterial::RebuildTextures()", void (*)(ProceduralMaterial*))(this);
}
} // namespace VeltoEngine

AMBREL_CLASSES(VeltoEngineProceduralMaterials)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    DefineClass<ProceduralMaterial>(kEngineAssembly, "VeltoEngine", "ProceduralMaterial")
        .Parent("VeltoEngine", "Material")
        .Flags(kTypePublic | kTypeSealed)
        .Method<&ProceduralMaterial::SetInputFloat>("SetInputFloat")
        .Method<&ProceduralMaterial::RebuildTextures>("RebuildTextures");
}
