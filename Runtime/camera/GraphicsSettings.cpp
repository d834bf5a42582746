/*
 * Holds the project's built-in shader slots and ties the camera manager's lifetime to this class's
 * callbacks. GetCustomRenderPathMaterial turns a shader reference, such as one from those slots,
 * into a drawable material that the caller caches.
 */
#include "Runtime/camera/GraphicsSettings.h"

#include "Runtime/camera/CameraManager.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderRuntime.h"

#include <cstdio>

namespace
{
// Hidden everywhere and never saved.
constexpr int kHideAndDontSave = 61;
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(GraphicsSettings)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(GraphicsSettings)

GraphicsSettings::GraphicsSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

GraphicsSettings::~GraphicsSettings() = default;

void GraphicsSettings::InitializeClass()
{
    GetCameraManager();
}

void GraphicsSettings::CleanupClass()
{
    GetCameraManager().Clear();
}

void GraphicsSettings::Reset()
{
    Super::Reset();
    ContextReset();
}

// Only the modes change; the shader references and both lists keep their contents.
void GraphicsSettings::ContextReset()
{
    m_Deferred.m_Mode = 1;
    m_DeferredReflections.m_Mode = 1;
    m_LegacyDeferred.m_Mode = 1;
}

GraphicsSettings* GetGraphicsSettingsPointer()
{
    return dynamic_instanceid_cast<GraphicsSettings>(GetGlobalManagerPointer(kGraphicsSettingsSlot));
}

GraphicsSettings& GetGraphicsSettings()
{
    // Dereferences without a check, so call it only once the manager is loaded; earlier code has
    // to use GetGraphicsSettingsPointer and test for null.
    return *GetGraphicsSettingsPointer();
}

void WarmUpPreloadedShaders(const GraphicsSettings& settings)
{
    // This engine has no variant-collection class, so no stored reference
    // resolves to a collection that could be warmed.
    (void)settings;
}

Material* GetCustomRenderPathMaterial(const PPtr<Shader>& shaderReference, PPtr<Material>& materialCache,
                                      int minimumPasses)
{
    Shader* shader = shaderReference.Get();
    if (shader == nullptr)
        return nullptr;
    const Prismel::CompiledShader* runtime = shader->GetRuntime();
    // The order of the tests matters: the active index is checked against the subshader list
    // before GetActiveSubShader uses it.
    const bool enough = runtime != nullptr && runtime->activeSubShader >= 0 &&
                        runtime->activeSubShader < static_cast<int>(runtime->subShaders.size()) &&
                        static_cast<int>(runtime->GetActiveSubShader().passes.size()) >= minimumPasses;
    VELTO_FAIL_IF_MODE_V(!enough,
                         FormatString("This custom render path shader needs to have at least %i passes.", minimumPasses),
                         kLogModeError, shader->GetInstanceID(), nullptr);
    // The cache belongs to the caller and should serve one shader slot; sharing it between slots
    // would switch the material's shader back and forth. When the reference no longer resolves, a
    // new material is made and stored.
    Material* material = materialCache.Get();
    if (material == nullptr)
    {
        material = Material::CreateMaterial(shader, kHideAndDontSave);
        materialCache = PPtr<Material>(material);
    }
    else if (material->GetShader() != shader)
        material->SetShader(shader);
    return material;
}
