#pragma once
// The shader asset: the text of one shader and the runtime form built from
// it. Shaders that cannot run here share the built-in error shader's form;
// draw-time failures are queued and applied once per frame.
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/objects/PPtr.h"

#include <string>
#include <vector>

namespace Prismel
{
class CompiledShader;
class Pass;
} // namespace Prismel

class Shader : public TextAsset
{
    VELTO_OBJECT_CLASS(Shader, TextAsset, kClassShader, "Shader", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    Shader(MemoryLabel label, ObjectCreationMode mode);
    ~Shader() override;

    void OnBeforeDestroy() override;
    void PostLoad(int mode) override;
    void PostLoadOnLoadingThread() override;
    const char* GetName() const override { return m_ParsedName.c_str(); }
    bool SetScript(const EngineString& text) override;
    const EngineString& GetDefinedName() const override { return m_ParsedName; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    static Shader* GetErrorShader();
    static Shader* GetClearShader();
    // Start-up: the error shader must exist; false (with a message) otherwise.
    static bool EnsureErrorShaderAvailable(std::string* message);

    void Parse(const char* text, size_t length);
    void FindShadowCasterPass();
    void EnsureParsed();
    bool IsSupported() const;
    Prismel::CompiledShader* GetRuntime() const { return m_Runtime; }
    class ShaderPropertySheet* MakeProperties(MemoryLabel label) const;
    Prismel::Pass* GetShadowCasterPassToUse(int subShaderIndex, int* outPassIndex) const;
    Prismel::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    int GetActiveSubShaderIndex() const;
    int FindSubShaderWithTag(int tagKey, int tagValue) const;
    bool IsBatchingDisabled(float lodFade) const;
    int GetRenderQueue() const;
    bool NeedsParse() const { return m_NeedsParse; }

    static int GetGlobalMaximumLOD();
    static void SetGlobalMaximumLOD(int lod);
    static void QueueForErrorForm(Shader* shader);
    static void QueueForSupportRecheck(Shader* shader);
    static void ProcessPendingSupportChecks();
    static void ReloadAllShaders();
    // The device goes: every shader's programs and state objects (the shared
    // error form's too) are given back to it; ReloadAllShaders builds them
    // for the next device.
    static void ReleaseAllShaderPrograms();
    static void CleanupShaders();

    std::vector<PPtr<Shader>>& GetDependencies() { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }
    void SetBaked(bool baked) { m_ShaderIsBaked = baked; }

private:
    void DestroyRuntime();

    Prismel::CompiledShader* m_Runtime = nullptr;
    Prismel::Pass* m_ShadowCasterPass = nullptr;
    int m_ShadowCasterPassIndex = 0;
    EngineString m_ParsedName;
    std::vector<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked = false;
    bool m_NeedsParse = false;
};

template <class TransferFunction> void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
    transfer.Align();
}

// The scripting layer's record of the pass last set through
// Material.SetPass: cleared when that shader's runtime form goes away.
struct MaterialSetPassRecord
{
    int shaderInstanceID = 0;
    const void* channelBindings = nullptr;
};
MaterialSetPassRecord& GetMaterialSetPassRecord();
