/*
 * Finds shaders by name, first as written and then through fixed tables that turn old built-in
 * names into new ones. The object-to-name map is the stored data, and the name index is derived
 * from it, so a change to the map must be followed by a rebuild of the index. While a shader is
 * being built, its fallback, dependency and UsePass names come through the static lookup here.
 * That lookup either reads the shader's stored dependency list or asks the global mapper and
 * records what it found.
 */
#include "Runtime/shaders/ScriptMapper.h"

#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderParserTypes.h"

#include <cstring>

VELTO_IMPLEMENT_OBJECT_CLASS(ScriptMapper)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(ScriptMapper)

namespace
{
// Each entry is also the tail of its new name: "Decal" becomes "Legacy Shaders/Decal".
// FindRenamedBuiltinShader builds its list from this array by position.
const char* const kLegacyNames[] = {
    "Diffuse", "Bumped Specular", "Bumped Diffuse", "VertexLit", "Parallax Specular", "Parallax Diffuse", "Specular",
    "Diffuse Detail", "Decal", "Reflective/Bumped Diffuse", "Reflective/VertexLit", "Reflective/Parallax Specular",
    "Reflective/Parallax Diffuse", "Reflective/Specular", "Reflective/Diffuse", "Reflective/Bumped VertexLit",
    "Reflective/Bumped Specular", "Reflective/Bumped Unlit", "Self-Illumin/Bumped Diffuse",
    "Self-Illumin/Parallax Specular", "Self-Illumin/Parallax Diffuse", "Self-Illumin/Specular", "Self-Illumin/Diffuse",
    "Self-Illumin/Bumped Specular", "Self-Illumin/VertexLit", "Transparent/Bumped Diffuse", "Transparent/VertexLit",
    "Transparent/Parallax Specular", "Transparent/Parallax Diffuse", "Transparent/Specular", "Transparent/Diffuse",
    "Transparent/Bumped Specular", "Transparent/Cutout/VertexLit", "Transparent/Cutout/Soft Edge Unlit",
    "Transparent/Cutout/Specular", "Transparent/Cutout/Diffuse", "Transparent/Cutout/Bumped Specular",
    "Transparent/Cutout/Bumped Diffuse"};

struct Rename
{
    const char* oldName;
    const char* newName;
};
// Old names whose new name can't be had by adding a prefix. The leading space in entries such as "
// Glossy" is part of the name, since the comparison is exact.
const Rename kRenames[] = {
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
};
} // namespace

// The returned pointer stays valid after the call: it points either into a static vector that is
// filled once and not changed again, or at a string literal.
const char* FindRenamedBuiltinShader(const std::string& name)
{
    static std::vector<std::string> legacy = [] {
        std::vector<std::string> names;
        for (const char* n : kLegacyNames)
            names.push_back(std::string("Legacy Shaders/") + n);
        return names;
    }();
    for (size_t i = 0; i < sizeof(kLegacyNames) / sizeof(kLegacyNames[0]); ++i)
        if (name == kLegacyNames[i])
            return legacy[i].c_str();
    for (const Rename& r : kRenames)
        if (name == r.oldName)
            return r.newName;
    return nullptr;
}

ScriptMapper::~ScriptMapper() {}

// Rebuilds from scratch, so a name that a shader no longer has leaves the index too. Two shaders
// may share a name; they stay in instance ID order, so IDs 10 and 20 under one name are visited as
// 10, then 20.
void ScriptMapper::RebuildNameIndex()
{
    m_NameIndex.clear();
    for (const auto& e : m_ObjectToName)
        m_NameIndex.emplace(e.second, e.first);
}

void ScriptMapper::AddShader(Shader* shader, const std::string& name)
{
    if (shader == nullptr)
        return;
    // Assignment overwrites, so adding a known shader again renames it instead of giving it a
    // second entry.
    m_ObjectToName[shader->GetInstanceID()] = name;
    RebuildNameIndex();
}

// Chooses among shaders of the same name. The last live one that lacks some bit of the mask 61
// wins; if they all have the full mask, the first live one is returned. Flags 60 give 60 & 61 =
// 60, so that shader replaces an earlier result, while flags 63 give 61 and it does not.
Shader* ScriptMapper::FindExact(const std::string& name) const
{
    Shader* result = nullptr;
    auto range = m_NameIndex.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
    {
        // An index entry can outlive its shader; such an entry is passed over rather than ending
        // the search.
        Shader* shader = PPtr<Shader>::FromInstanceID(it->second).Get();
        if (shader == nullptr)
            continue;
        if (result == nullptr || (shader->GetHideFlags() & 61) != 61)
            result = shader;
    }
    return result;
}

// A shader that really bears an old name is preferred to the renamed one. The new name goes to
// FindExact, so just one rename step is made: " Glossy" is looked up as "Legacy Shaders/Specular"
// and no further.
Shader* ScriptMapper::FindShader(const std::string& name) const
{
    if (Shader* shader = FindExact(name))
        return shader;
    if (const char* renamed = FindRenamedBuiltinShader(name))
        return FindExact(renamed);
    return nullptr;
}

Shader* ScriptMapper::FindShaderForDependency(const std::string& name, std::vector<PPtr<Shader>>* dependencies,
                                              bool baked)
{
    // Loading or parsing another shader can change the shared current name. The shader being built
    // reads its own name from there once its build is done, so without this copy it could end up
    // named after its fallback.
    const std::string saved = Prismel::CurrentParsedShaderName();
    Shader* result = nullptr;
    if (baked)
    {
        const char* renamed = FindRenamedBuiltinShader(name);
        if (dependencies != nullptr)
            for (const PPtr<Shader>& dependency : *dependencies)
            {
                Shader* shader = dependency.Get();
                if (shader == nullptr)
                    continue;
                // GetName returns the parsed name, which is filled in by a parse, so the parse has
                // to come before the comparison.
                shader->EnsureParsed();
                const char* parsed = shader->GetName();
                // The stored list may hold the shader under its new name while the text still asks
                // for the old one, so either matches.
                if (name == parsed || (renamed != nullptr && std::strcmp(renamed, parsed) == 0))
                {
                    result = shader;
                    break;
                }
            }
    }
    else if (ScriptMapper* mapper = GetScriptMapper())
        result = mapper->FindShader(name);
    Prismel::CurrentParsedShaderName() = saved;
    if (result == nullptr)
        return nullptr;
    // Callers take the runtime form straight from the result, so it must be built by now.
    // EnsureParsed restores the current name itself.
    result->EnsureParsed();
    // A baked list is input and stays as it is. Otherwise the list is output, and each shader goes
    // in once even if several names lead to it.
    if (!baked && dependencies != nullptr)
    {
        const PPtr<Shader> reference(result);
        bool present = false;
        for (const PPtr<Shader>& d : *dependencies)
            present = present || d == reference;
        if (!present)
            dependencies->push_back(reference);
    }
    return result;
}

ScriptMapper* GetScriptMapper()
{
    return dynamic_instanceid_cast<ScriptMapper>(GetGlobalManagerPointer(kScriptMapperSlot));
}
