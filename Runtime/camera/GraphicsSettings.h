#pragma once
// The project's graphics settings: the shaders of the deferred render paths
// and the shaders and variant collections a build always includes. Global
// manager slot 6, main thread.
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/PPtr.h"

#include <cstdint>
#include <vector>

class Material;
class Shader;

// This engine has no variant-collection asset; the stored references are
// kept so that files round-trip, and nothing resolves to warm up.
struct ShaderVariantCollection
{
    static const char* GetClassStringStatic() { return "ShaderVariantCollection"; }
};

// One built-in shader slot: what mode 1 (the default) and other modes select
// is up to the render loop that reads it.
struct BuiltinShaderSettings
{
    int32_t m_Mode = 1;
    PPtr<Shader> m_Shader;

    static const char* GetTypeString() { return "BuiltinShaderSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_Shader, "m_Shader");
    }
};

class GraphicsSettings : public GlobalGameManager
{
    VELTO_OBJECT_CLASS(GraphicsSettings, GlobalGameManager, kClassGraphicsSettings, "GraphicsSettings", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    GraphicsSettings(MemoryLabel label, ObjectCreationMode mode);
    ~GraphicsSettings() override;

    // The class callbacks make and clear the camera manager.
    static void InitializeClass();
    static void CleanupClass();

    // Both put the three modes back to 1.
    void Reset() override;
    void ContextReset() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    BuiltinShaderSettings& GetDeferred() { return m_Deferred; }
    BuiltinShaderSettings& GetDeferredReflections() { return m_DeferredReflections; }
    BuiltinShaderSettings& GetLegacyDeferred() { return m_LegacyDeferred; }
    const BuiltinShaderSettings& GetDeferred() const { return m_Deferred; }
    const BuiltinShaderSettings& GetDeferredReflections() const { return m_DeferredReflections; }
    const BuiltinShaderSettings& GetLegacyDeferred() const { return m_LegacyDeferred; }

    const std::vector<PPtr<Shader>>& GetAlwaysIncludedShaders() const { return m_AlwaysIncludedShaders; }
    std::vector<PPtr<Shader>>& GetAlwaysIncludedShaders() { return m_AlwaysIncludedShaders; }
    const std::vector<PPtr<ShaderVariantCollection>>& GetPreloadedShaders() const { return m_PreloadedShaders; }

private:
    BuiltinShaderSettings m_Deferred;
    BuiltinShaderSettings m_DeferredReflections;
    BuiltinShaderSettings m_LegacyDeferred;
    std::vector<PPtr<Shader>> m_AlwaysIncludedShaders;
    std::vector<PPtr<ShaderVariantCollection>> m_PreloadedShaders;
};

// Null before the manager is loaded.
GraphicsSettings* GetGraphicsSettingsPointer();
GraphicsSettings& GetGraphicsSettings();

// Warms up every preloaded variant collection that resolves.
void WarmUpPreloadedShaders(const GraphicsSettings& settings);

// The material a render loop draws a custom render-path shader with: none
// without the shader or when its active subshader has fewer passes than
// asked (logged); else the cached material, made on first use and switched
// to the shader when the setting changed since.
Material* GetCustomRenderPathMaterial(const PPtr<Shader>& shader, PPtr<Material>& materialCache, int minimumPasses);

template <class TransferFunction> void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_Deferred, "m_Deferred");
    transfer.Transfer(m_DeferredReflections, "m_DeferredReflections");
    transfer.Transfer(m_LegacyDeferred, "m_LegacyDeferred");
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
}
