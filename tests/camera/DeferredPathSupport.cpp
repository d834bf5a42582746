/*
 * Builds shaders and managers from the built-in shader sources and installs them in the global
 * manager slots for as long as a scoped object lives. Each constructor remembers what the slots
 * held, and each destructor puts that back before destroying its own objects, so no slot is left
 * pointing at a destroyed one. Because the saved state is a plain copy, scopes of the same type
 * must end in the reverse order of their creation.
 */
#include "tests/camera/DeferredPathSupport.h"

#include "Runtime/camera/GraphicsSettings.h"
#include "Runtime/camera/effects/ImageFilters.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "tools/databuild/ShaderContent.h"

namespace camera_test
{
namespace
{
// The caller owns the result and must destroy it. A file that is not found still yields a shader
// object, not null.
Shader* ShaderOfFile(const char* file)
{
    Shader* shader = NewObject<Shader>();
    shader->Reset();
    const char* text = databuild::FindBuiltinShaderSource(file);
    shader->SetScript(EngineString(text != nullptr ? text : ""));
    return shader;
}
} // namespace

ScopedPathShaders::ScopedPathShaders()
{
    m_Saved = GetGlobalManagerPointer(kScriptMapperSlot);
    m_Mapper = NewObject<ScriptMapper>();
    m_Mapper->Reset();
    for (const char* file : {"Internal-BlitCopy.shader", "Internal-PrePassCollectShadows.shader"})
    {
        Shader* shader = ShaderOfFile(file);
        const char* text = databuild::FindBuiltinShaderSource(file);
        // The mapper entry uses the name declared inside the shader text, not the file name, since
        // lookups go by names such as Hidden/BlitCopy.
        m_Mapper->AddShader(shader, databuild::ShaderNameOfText(text != nullptr ? text : ""));
        m_Shaders.push_back(shader);
    }
    SetManagerSlot(kScriptMapperSlot, m_Mapper);
    // Filter materials made earlier may still use shaders from the previous mapper; dropping them
    // makes the next use look them up here.
    ForgetImageFilterMaterials();
}

ScopedPathShaders::~ScopedPathShaders()
{
    // Cached filter materials must go before the shaders they may refer to are destroyed below.
    ForgetImageFilterMaterials();
    SetManagerSlot(kScriptMapperSlot, m_Saved);
    DestroySingleObject(m_Mapper);
    for (Shader* shader : m_Shaders)
        DestroySingleObject(shader);
}

ScopedDeferredSettings::ScopedDeferredSettings(const QualitySetting& level)
{
    m_SavedDeferred = GetGfxCaps().hasDeferredShading;
    m_SavedLegacy = GetGfxCaps().hasLegacyDeferred;
    GetGfxCaps().hasDeferredShading = true;
    GetGfxCaps().hasLegacyDeferred = true;

    m_SavedQuality = GetGlobalManagerPointer(kQualitySettingsSlot);
    m_Quality = NewObject<QualitySettings>();
    m_Quality->Reset();
    // The list has a single level, so index 0 is the only one that can be current.
    m_Quality->SetLevels({level}, 0);
    SetManagerSlot(kQualitySettingsSlot, m_Quality);

    m_SavedGraphics = GetGlobalManagerPointer(kGraphicsSettingsSlot);
    m_Graphics = NewObject<GraphicsSettings>();
    m_Graphics->Reset();
    const struct
    {
        // A reference into m_Graphics, so the loop below writes straight into the settings object
        // although the table is const.
        BuiltinShaderSettings& slot;
        const char* file;
    } slots[] = {{m_Graphics->GetDeferred(), "Internal-DeferredShading.shader"},
                 {m_Graphics->GetDeferredReflections(), "Internal-DeferredReflections.shader"},
                 {m_Graphics->GetLegacyDeferred(), "Internal-PrePassLighting.shader"}};
    for (const auto& s : slots)
    {
        Shader* shader = ShaderOfFile(s.file);
        s.slot.m_Shader = PPtr<Shader>(shader);
        m_Shaders.push_back(shader);
    }
    SetManagerSlot(kGraphicsSettingsSlot, m_Graphics);
}

ScopedDeferredSettings::~ScopedDeferredSettings()
{
    SetManagerSlot(kQualitySettingsSlot, m_SavedQuality);
    DestroySingleObject(m_Quality);
    SetManagerSlot(kGraphicsSettingsSlot, m_SavedGraphics);
    DestroySingleObject(m_Graphics);
    for (Shader* shader : m_Shaders)
        DestroySingleObject(shader);
    GetGfxCaps().hasDeferredShading = m_SavedDeferred;
    GetGfxCaps().hasLegacyDeferred = m_SavedLegacy;
}
} // namespace camera_test
