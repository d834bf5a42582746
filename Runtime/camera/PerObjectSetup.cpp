#include "Runtime/camera/PerObjectSetup.h"

#include "Runtime/camera/QualitySettings.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderRuntime.h"

void SetObjectWorldMatrix(GfxDevice& device, const Matrix4x4f& matrix, uint32_t transformType)
{
    device.SetWorldMatrixAndType(matrix, transformType);
}

int GetObjectTagValue(const Material* material, const Shader* shader, int tagID)
{
    if (tagID < 0)
        return -1;
    if (material != nullptr)
    {
        const int own = material->GetTag(tagID);
        if (own != -1)
            return own;
    }
    if (shader == nullptr || shader->GetRuntime() == nullptr)
        return -1;
    return shader->GetRuntime()->GetTag(tagID, true);
}

int GetReplacementSubshaderIndex(const Shader* shader, const Shader* replacement, int tagID, int tagValue)
{
    if (replacement == nullptr)
        return shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    if (tagID < 0)
        return 0;
    if (tagValue < 0)
    {
        tagValue = GetObjectTagValue(nullptr, shader, tagID);
        if (tagValue < 0)
            return -1;
    }
    return replacement->FindSubShaderWithTag(tagID, tagValue);
}

int GetQualityRequireOptionsMask()
{
    const QualitySettings* quality = GetQualitySettingsPointer();
    return quality != nullptr && quality->GetCurrent().softVegetation ? 1 : 0;
}

bool IsPassAllowedByQuality(const Prismel::Pass& pass)
{
    const int required = pass.softVegetation ? 1 : 0;
    return (required & ~GetQualityRequireOptionsMask()) == 0;
}

namespace
{
// The overriding sheet is rebuilt only when the material or the block changes.
struct OverrideSheetCache
{
    ShaderPropertySheet* sheet = nullptr;
    const ShaderPropertySheet* source = nullptr;
    uint32_t hash = 0;
};
OverrideSheetCache gOverrides;

const ShaderPropertySheet* SheetWithOverrides(Material& material, const RendererProperties& block)
{
    if (material.GetPropertySheet() == nullptr)
        material.RebuildPropertySheet();
    const ShaderPropertySheet* source = material.GetPropertySheet();
    if (source == nullptr)
        return nullptr;
    OverrideSheetCache& cache = gOverrides;
    if (cache.sheet != nullptr && cache.source == source && cache.hash == block.GetHash())
        return cache.sheet;
    if (cache.sheet == nullptr)
        cache.sheet = new ShaderPropertySheet(kMemShader);
    cache.sheet->CopyFrom(*source);
    // The copy must not report changes to the material's observer.
    cache.sheet->SetObserver(nullptr);
    for (const RendererProperties::Entry& e : block.GetEntries())
        if (e.kind == 1)
            cache.sheet->SetTextureFromID(e.nameIndex, e.texture, 0, 0, 0.0f, 0.0f, 1.0f, 1.0f);
    for (const RendererProperties::Entry& e : block.GetEntries())
        if (e.kind != 1)
        {
            if (cache.sheet->FindFloat(e.nameIndex) != nullptr)
                cache.sheet->SetFloat(e.nameIndex, e.value[0]);
            else
                cache.sheet->SetVector(e.nameIndex, e.value);
        }
    cache.source = source;
    cache.hash = block.GetHash();
    return cache.sheet;
}
} // namespace

void ReleasePerObjectSetupCaches()
{
    if (gOverrides.sheet != nullptr)
        gOverrides.sheet->Release();
    gOverrides = OverrideSheetCache();
}

const VertexChannelBindings* ApplyObjectPass(Material& material, Shader* shader, int subShader, int passIndex,
                                             ShaderPassContext& context, const RendererProperties* overrides)
{
    if (shader == nullptr)
        shader = material.GetShader();
    if (shader == nullptr || shader->GetRuntime() == nullptr)
        return nullptr;
    Prismel::CompiledShader& form = *shader->GetRuntime();
    if (subShader < 0 || subShader >= int(form.subShaders.size()))
        return nullptr;
    Prismel::SubShader& sub = *form.subShaders[size_t(subShader)];
    if (passIndex < 0 || passIndex >= int(sub.passes.size()))
        return nullptr;
    Prismel::Pass& pass = *sub.passes[size_t(passIndex)];
    if (overrides == nullptr || overrides->IsEmpty())
        return material.ApplyPass(pass, context, shader, passIndex);
    // The renderer's keywords and values win over the material's for this draw.
    ShaderKeywordSet saved = context.keywords;
    for (const auto& keyword : overrides->GetKeywords())
    {
        const int index = GetShaderKeywordIndex(keyword.first.c_str());
        if (index >= 0)
            keyword.second ? context.keywords.Enable(index) : context.keywords.Disable(index);
    }
    const VertexChannelBindings* result = nullptr;
    if (const ShaderPropertySheet* sheet = SheetWithOverrides(material, *overrides))
    {
        // Material::ApplyPass does the material's own bookkeeping first.
        ShaderKeywordSet withMaterial = context.keywords;
        withMaterial.words[0] |= material.GetKeywordSet().words[0];
        withMaterial.words[1] |= material.GetKeywordSet().words[1];
        for (const auto& keyword : overrides->GetKeywords())
        {
            const int index = GetShaderKeywordIndex(keyword.first.c_str());
            if (index >= 0 && !keyword.second)
                withMaterial.Disable(index);
        }
        ShaderKeywordSet beforeApply = context.keywords;
        context.keywords = withMaterial;
        GetGfxDevice().AddSetPassCall();
        result = Prismel::Pass::Apply(pass, int(material.GetStateKey()), sheet, context, shader, passIndex);
        context.keywords = beforeApply;
    }
    context.keywords = saved;
    return result;
}
