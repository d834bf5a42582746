/*
 * Connects the shader code to the rest of the engine: RegisterShaders hands over class rows, start
 * and stop callbacks, graphics reload and release functions, and two service tables. The callbacks
 * above it are thin adapters with the signature the startup list takes, and they run later, when
 * that list is worked through.
 */
#include "Runtime/shaders/Shaders.h"

#include "core/log/StartupShutdown.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/GfxDeviceResources.h"
#include "Runtime/gfx/Graphics.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/RendererServices.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderParserTypes.h"
#include "Runtime/shaders/ShaderRuntime.h"

namespace
{
void StartPassContext(void*)
{
    CreateSharedPassContext();
}
void StopPassContext(void*)
{
    DestroySharedPassContext();
}
void StartPropertyNames(void*)
{
    InitializePropertyNameTable();
}
void StopPropertyNames(void*)
{
    CleanupPropertyNameTable();
}
void StartLanguage(void*)
{
    Prismel::InitializeShaderLanguage();
    Prismel::InitializeShaderRuntime();
}
void StopLanguage(void*)
{
    // Shaders go first, while the shader language they were built with is still up.
    Shader::CleanupShaders();
    Prismel::CleanupShaderLanguage();
}

// Material is the one row here with a cleanup function in its last column.
const ClassRegistrationRow kShadersClassRows[] = {
    {kClassMaterial, &Material::RegisterClass, nullptr, nullptr, &Material::CleanupClass},
    {kClassShader, &Shader::RegisterClass, nullptr, nullptr, nullptr},
    {kClassScriptMapper, &ScriptMapper::RegisterClass, nullptr, nullptr, nullptr},
};
} // namespace

void RegisterShaders()
{
    NotePropertyNamesPastStaticInitialization();
    AddClassRegistrationRows(kShadersClassRows);
    AddStartupShutdownEntry(&StartPassContext, &StopPassContext, -1, nullptr);
    AddStartupShutdownEntry(&StartPropertyNames, &StopPropertyNames, 0, nullptr);
    AddStartupShutdownEntry(&StartLanguage, &StopLanguage, 0, nullptr);
    SetGfxResourceReloader(kGfxReloadShaders, &Shader::ReloadAllShaders);
    SetGfxResourceOwner(kGfxOwnerShaders, &Shader::ReleaseAllShaderPrograms, &Shader::ReloadAllShaders);
    Service<const GfxClientShaderHooks>::Set(&Prismel::GetShaderSystemClientHooks());
    // Static because the service is given its address, which must stay valid after this function
    // returns.
    static const ShaderQueries queries = {&GetDefaultMaterialInstanceID, &FastPropertyName::IndexForName};
    Service<const ShaderQueries>::Set(&queries);
}
