/*
 * Prepares the shader state for drawing one object. The tag functions choose a subshader, the
 * lightmap functions put keywords and decode values into the pass context and bind textures on the
 * device, and ApplyObjectPass then applies a pass with that context. The lightmap calls therefore
 * have to come before the pass that needs them. Renderer overrides go through one property sheet
 * in gOverrides, shared by all draws.
 */
#include "Runtime/camera/PerObjectSetup.h"

#include "Runtime/GI/RenderSettings.h"
#include "Runtime/camera/QualitySettings.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/ShaderKeywords.h"

#include <algorithm>
#include <cstring>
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
        // A tag set on the material wins over the shader's; -1 means the tag is absent.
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
    // Without a replacement the object keeps its own active subshader; with one but no tag to
    // match, the replacement's first subshader is used.
    if (replacement == nullptr)
        return shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    if (tagID < 0)
        return 0;
    if (tagValue < 0)
    {
        // The material is passed as null, so a tag overridden on the material counts only if the
        // caller has already resolved it into tagValue. An object without the tag gives -1, which
        // ApplyObjectPass rejects.
        tagValue = GetObjectTagValue(nullptr, shader, tagID);
        if (tagValue < 0)
            return -1;
    }
    return replacement->FindSubShaderWithTag(tagID, tagValue);
}

namespace
{
int Keyword(const char* name)
{
    return GetShaderKeywordIndex(name);
}

// Makes the group exclusive by clearing its members before enabling one. Negative indices stand
// for keywords that were not found and are skipped, so a negative choice leaves the whole group
// off.
void SetOnly(ShaderPassContext& context, const int* group, int count, int on)
{
    for (int i = 0; i < count; ++i)
        if (group[i] >= 0)
            context.keywords.Disable(group[i]);
    if (on >= 0)
        context.keywords.Enable(on);
}

void BindBuiltinTexture(const char* name, TextureID texture)
{
    int index = -1;
    if (!FindBuiltinTexture(name, &index) || index < 0 || index >= kBuiltinTextureCount)
        return;
    // This writes the device's shared values, not the pass context, so the binding stays until
    // something replaces it.
    GetGfxDevice().GetBuiltinParamValues().textures[index].textureID = int32_t(texture);
}
} // namespace

void SetupLightmaps(uint16_t staticIndex, uint16_t dynamicIndex, ShaderPassContext& context)
{
    // The keyword indices are looked up on the first call and kept for the rest of the run.
    static const int kStatic[2] = {Keyword("LIGHTMAP_OFF"), Keyword("LIGHTMAP_ON")};
    static const int kDirectional[3] = {Keyword("DIRLIGHTMAP_OFF"), Keyword("DIRLIGHTMAP_COMBINED"),
                                        Keyword("DIRLIGHTMAP_SEPARATE")};
    static const int kDynamic[2] = {Keyword("DYNAMICLIGHTMAP_OFF"), Keyword("DYNAMICLIGHTMAP_ON")};
    const LightmapSettings* settings = GetLightmapSettingsPointer();
    // 0xFFFE and 0xFFFF both mean no static lightmap, while for the dynamic index only 0xFFFF
    // does. Null settings or an empty list also select the OFF keywords.
    const bool hasStatic = staticIndex < 0xFFFE && settings != nullptr && !settings->GetLightmapTextureIDs().empty();
    const bool hasDynamic = dynamicIndex != 0xFFFF && settings != nullptr &&
                            !settings->GetDynamicLightmapTextures().empty();
    // This build keeps no directional lightmaps.
    SetOnly(context, kDirectional, 3, kDirectional[0]);
    if (!hasStatic)
        SetOnly(context, kStatic, 2, kStatic[0]);
    else
    {
        SetOnly(context, kStatic, 2, kStatic[1]);
        const auto& ids = settings->GetLightmapTextureIDs();
        // An index past the end takes the last entry: 7 with three entries reads entry 2.
        // hasStatic guarantees that the list is not empty, so size() - 1 cannot wrap.
        const LightmapTextureIDs& entry = ids[std::min<size_t>(staticIndex, ids.size() - 1)];
        BindBuiltinTexture("velto_Lightmap", entry.lightmap);
        BindBuiltinTexture("velto_LightmapInd", entry.indirect);
    }
    if (!hasDynamic)
        SetOnly(context, kDynamic, 2, kDynamic[0]);
    else
    {
        SetOnly(context, kDynamic, 2, kDynamic[1]);
        // Three textures per entry: colour, directionality, normal.
        const auto& textures = settings->GetDynamicLightmapTextures();
        const size_t entries = textures.size() / 3;
        // With 7 textures there are two whole entries, so index 5 is clamped to 1 and reads
        // texture 3, the colour of the second entry.
        const size_t entry = entries == 0 ? 0 : std::min<size_t>(dynamicIndex, entries - 1) * 3;
        if (entry < textures.size())
            BindBuiltinTexture("velto_DynamicLightmap", textures[entry]);
    }
}

void SetLightmapDecodeValues(ShaderPassContext& context)
{
    const LightmapSettings* settings = GetLightmapSettingsPointer();
    // These values are sent as they are when no lightmap settings are loaded.
    float staticDecode[4] = {1, 1, 0, 0}, dynamicDecode[4] = {1, 1, 0, 0};
    if (settings != nullptr)
    {
        settings->GetLightmapDecodeValues(staticDecode);
        settings->GetDynamicLightmapDecodeValues(dynamicDecode);
    }
    context.properties.SetVector(FastPropertyName::IndexForName("velto_Lightmap_HDR"), staticDecode);
    context.properties.SetVector(FastPropertyName::IndexForName("velto_DynamicLightmap_HDR"), dynamicDecode);
}

int GetQualityRequireOptionsMask()
{
    const QualitySettings* quality = GetQualitySettingsPointer();
    return quality != nullptr && quality->GetCurrent().softVegetation ? 1 : 0;
}

bool IsPassAllowedByQuality(const Prismel::Pass& pass)
{
    const int required = pass.softVegetation ? 1 : 0;
    // A pass is refused when it requires a bit that the quality level lacks: 1 & ~0 is 1. A pass
    // without requirements gets through at every level.
    return (required & ~GetQualityRequireOptionsMask()) == 0;
}

namespace
{
// The overriding sheet is rebuilt only when the material or the block changes.
struct OverrideSheetCache
{
    // Allocated on first use, then refilled rather than replaced.
    ShaderPropertySheet* sheet = nullptr;
    // Compared by address only and never read through, so it does not have to stay alive.
    const ShaderPropertySheet* source = nullptr;
    InstanceID material = 0;
    uint32_t hash = 0;
};
// There is just one entry, so draws that alternate between two materials or blocks rebuild the
// sheet each time.
OverrideSheetCache gOverrides;

// Returns the material's sheet with the block's values laid over it, or null when the material has
// no sheet even after a rebuild. The result is the shared copy, so it has to be used before the
// next call refills it.
const ShaderPropertySheet* SheetWithOverrides(Material& material, const ShaderPropertyBlock& block)
{
    if (material.GetPropertySheet() == nullptr)
        material.RebuildPropertySheet();
    const ShaderPropertySheet* source = material.GetPropertySheet();
    if (source == nullptr)
        return nullptr;
    OverrideSheetCache& cache = gOverrides;
    if (cache.sheet != nullptr && cache.source == source && cache.material == material.GetInstanceID() &&
        cache.hash == block.GetHash())
        return cache.sheet;
    if (cache.sheet == nullptr)
        cache.sheet = new ShaderPropertySheet(kMemShader);
    cache.sheet->CopyFrom(*source);
    // The copy must not report changes to the material's observer.
    cache.sheet->SetObserver(nullptr);
    // Textures first, then values; a value the sheet holds as a float stays one.
    const ShaderPropertyBlock::Descriptor* descriptors = block.GetDescriptors();
    const uint32_t* words = block.GetValues();
    for (size_t i = 0; i < block.GetDescriptorCount(); ++i)
        if (descriptors[i].textureDimension != 0)
            cache.sheet->SetTextureFromID(descriptors[i].name, TextureID(words[descriptors[i].offset]), 0, 0, 0.0f, 0.0f,
                                          1.0f, 1.0f);
    for (size_t i = 0; i < block.GetDescriptorCount(); ++i)
    {
        const ShaderPropertyBlock::Descriptor& d = descriptors[i];
        // Textures were handled by the loop before; matrices and arrays are passed over, leaving
        // the material's own values in place.
        if (d.textureDimension != 0 || d.rows != 1 || d.arraySize != 1 || d.columns < 1 || d.columns > 4)
            continue;
        // Columns that the block does not supply stay zero: a three-column value copies 12 bytes
        // and leaves the fourth component 0.
        float value[4] = {0, 0, 0, 0};
        std::memcpy(value, words + d.offset, size_t(d.columns) * 4);
        if (cache.sheet->FindFloat(d.name) != nullptr)
            cache.sheet->SetFloat(d.name, value[0]);
        else
            cache.sheet->SetVector(d.name, value);
    }
    cache.source = source;
    cache.material = material.GetInstanceID();
    cache.hash = block.GetHash();
    return cache.sheet;
}
} // namespace

// The cache key holds the address of the material's sheet, not its contents, so values edited in
// place show up only after this call. A null source cannot match, because SheetWithOverrides
// returns before comparing when the material has no sheet.
void ForgetPerObjectOverrides()
{
    // The copy is kept for reuse; only what it was made from is forgotten.
    gOverrides.source = nullptr;
    gOverrides.material = 0;
}

void RepairMaterialSheet(Material& material)
{
    // A sheet made before the shader had its runtime form (a material
    // touched while loading) lacks the shader's properties; build it again
    // from the saved values.
    const ShaderPropertySheet* sheet = material.GetPropertySheet();
    const Shader* shader = material.GetShader();
    if (sheet == nullptr || shader == nullptr || shader->GetRuntime() == nullptr)
        return;
    const ShaderPropertySheet* defaults = shader->GetRuntime()->defaults;
    // Completeness is judged by count alone: 5 names against 12 defaults triggers a rebuild, while
    // an equal or larger count is left alone.
    if (defaults != nullptr && sheet->GetNames().size() < defaults->GetNames().size())
        material.RebuildPropertySheet();
}

// Falls back to the material's shader when none is given. Returns null, with nothing applied, when
// the shader has no runtime form or an index is out of range.
const VertexChannelBindings* ApplyObjectPass(Material& material, Shader* shader, int subShader, int passIndex,
                                             ShaderPassContext& context, const ShaderPropertyBlock* overrides)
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
    // This has to come before either path below, since both draw on the material's property sheet.
    RepairMaterialSheet(material);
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
    // Stays null, with no pass applied, when the material cannot supply a sheet.
    const VertexChannelBindings* result = nullptr;
    if (const ShaderPropertySheet* sheet = SheetWithOverrides(material, *overrides))
    {
        // Material::ApplyPass does the material's own bookkeeping first.
        ShaderKeywordSet withMaterial = context.keywords;
        // Pass::Apply is called directly here, so the material's keywords have to be merged in by
        // hand.
        withMaterial.words[0] |= material.GetKeywordSet().words[0];
        withMaterial.words[1] |= material.GetKeywordSet().words[1];
        // The merge may have switched a keyword back on that the renderer turned off; disabling it
        // again lets the renderer win.
        for (const auto& keyword : overrides->GetKeywords())
        {
            const int index = GetShaderKeywordIndex(keyword.first.c_str());
            if (index >= 0 && !keyword.second)
                withMaterial.Disable(index);
        }
        ShaderKeywordSet beforeApply = context.keywords;
        context.keywords = withMaterial;
        // This path does not go through Material::ApplyPass, so the call is counted here.
        GetGfxDevice().AddSetPassCall();
        result = Prismel::Pass::Apply(pass, int(material.GetStateKey()), sheet, context, shader, passIndex);
        context.keywords = beforeApply;
    }
    // Takes the renderer's keywords out again so that they do not leak into the next object drawn
    // with the same context.
    context.keywords = saved;
    return result;
}
