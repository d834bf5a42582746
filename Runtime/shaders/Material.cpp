/*
 * Keeps two copies of a material's values in step: saved maps that hold them as authored, and a
 * sheet that draws read, where gamma entries are converted while the active color space is linear.
 * The sheet is built on demand from the shader's defaults and the saved maps. Setters update both
 * where a saved entry exists, and mark the state hashes stale when the changed name matters to
 * them. SetPass first tries to replay a recorded pass by its indices; otherwise ApplyPassFound
 * brings sheet and hashes up to date, then replays a matching record or applies the pass and
 * records it.
 */
#include "Runtime/shaders/Material.h"

#include "core/base/CurrentThread.h"
#include "core/base/Service.h"
#include "core/log/LogAssert.h"
#include "core/math/ColorSpace.h"
#include "core/utility/CRC32.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/objects/RendererServices.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderRuntime.h"

VELTO_IMPLEMENT_OBJECT_CLASS(Material)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(Material)

namespace
{
// Held as instance IDs, not pointers, so each getter can check that the object still exists and
// make a new one if it does not. 0 stands for none made yet, and CleanupClass puts both back to
// it.
InstanceID gDefaultMaterial = 0;
InstanceID gFallbackMaterial = 0;

bool IsLinear()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

// A name the sheet does not have under this kind gives an entry below 0 and so false, which leaves
// its value unconverted.
bool IsGammaEntry(const ShaderPropertySheet& sheet, int name, ShaderPropertySheet::Kind kind)
{
    const int entry = sheet.IndexOfName(name, kind);
    return entry >= 0 && (sheet.GetEntryFlags(entry) & ShaderPropertySheet::kFlagGamma) != 0;
}
} // namespace

namespace material_detail
{
// The map runs in tag ID order. Sorting by the tag's text makes the written order independent of
// the numbers the tags happened to get.
serialize_detail::StoredMap<StringPair> TagsForWrite(const std::map<int, int>& tags)
{
    serialize_detail::StoredMap<StringPair> out;
    for (const auto& t : tags)
        out.push_back(StringPair{Prismel::GetShaderTagName(t.first), Prismel::GetShaderTagName(t.second)});
    std::sort(out.begin(), out.end(), [](const StringPair& a, const StringPair& b) { return a.first < b.first; });
    return out;
}

void TagsFromRead(std::map<int, int>& tags, const std::vector<StringPair>& entries)
{
    // Passing through a map keyed by text settles duplicates: emplace does not overwrite, so the
    // first entry with a given key wins. It also means the IDs are requested in text order,
    // whatever order the entries came in.
    std::map<std::string, std::string> read;
    for (const StringPair& p : entries)
        read.emplace(p.first, p.second);
    tags.clear();
    for (const auto& p : read)
        tags[Prismel::GetShaderTagID(p.first)] = Prismel::GetShaderTagID(p.second);
}

// RebuildPropertySheet normally merges the shader's defaults into the saved maps. This does the
// same merge for a material written while it has no sheet, without building one.
void CompleteSavedPropertiesForWrite(Material& material)
{
    Shader* shader = material.GetShader();
    if (shader != nullptr && shader->GetRuntime() != nullptr && shader->GetRuntime()->defaults != nullptr)
        material.GetSavedProperties().AddMissingFromSheet(*shader->GetRuntime()->defaults);
}
} // namespace material_detail

// ---- Saved properties ----

void VeltoPropertySheet::AddMissingFromSheet(const ShaderPropertySheet& sheet)
{
    // GetKindBegin and GetKindEnd bound a half-open range of entry indices, and names, offsets and
    // flags all share that index. Emplacing leaves a name that is already saved untouched.
    const auto& names = sheet.GetNames();
    for (int i = sheet.GetKindBegin(ShaderPropertySheet::kFloat); i < sheet.GetKindEnd(ShaderPropertySheet::kFloat); ++i)
        m_Floats.emplace(names[i], *sheet.ValueAt<float>(sheet.GetOffsets()[i]));
    for (int i = sheet.GetKindBegin(ShaderPropertySheet::kVector); i < sheet.GetKindEnd(ShaderPropertySheet::kVector); ++i)
    {
        // Entries with this flag add nothing to m_Colors, so they are not written out as colors of
        // their own.
        if (sheet.GetEntryFlags(i) & ShaderPropertySheet::kFlagTextureDerived)
            continue;
        const float* v = sheet.ValueAt<float>(sheet.GetOffsets()[i]);
        m_Colors.emplace(names[i], ColorRGBA(v[0], v[1], v[2], v[3]));
    }
    for (int i = sheet.GetKindBegin(ShaderPropertySheet::kTexture); i < sheet.GetKindEnd(ShaderPropertySheet::kTexture); ++i)
    {
        if (m_TexEnvs.count(names[i]))
            continue;
        const Prismel::TexEnv& env = *sheet.ValueAt<ShaderPropertySheet::TextureEntry>(sheet.GetOffsets()[i])->texEnv;
        // Only scale and offset come from the shader's default. The texture reference stays empty,
        // so the saved data never names a default texture as if it had been assigned.
        VeltoTexEnv saved;
        saved.m_Scale = Vector2f(env.scale[0], env.scale[1]);
        saved.m_Offset = Vector2f(env.offset[0], env.offset[1]);
        m_TexEnvs.emplace(names[i], saved);
    }
}

// Inserting into a map keeps an existing key, so the receiver wins: with 2 saved here and 5 in
// other under the same name, 2 stays.
void VeltoPropertySheet::AddMissingFrom(const VeltoPropertySheet& other)
{
    for (const auto& e : other.m_Floats)
        m_Floats.insert(e);
    for (const auto& e : other.m_Colors)
        m_Colors.insert(e);
    for (const auto& e : other.m_TexEnvs)
        m_TexEnvs.insert(e);
}

// Writes only to entries the sheet already has. A saved name unknown to the current shader is
// skipped but stays in the maps, so its value is there again once a shader that declares it is
// assigned.
void VeltoPropertySheet::AssignToSheet(ShaderPropertySheet& sheet) const
{
    const bool linear = IsLinear();
    for (const auto& e : m_Floats)
        if (float* v = sheet.FindFloat(e.first))
            *v = linear && IsGammaEntry(sheet, e.first, ShaderPropertySheet::kFloat) ? GammaToLinearSpace(e.second)
                                                                                     : e.second;
    for (const auto& e : m_Colors)
        if (float* v = sheet.FindVector(e.first))
        {
            const bool convert = linear && IsGammaEntry(sheet, e.first, ShaderPropertySheet::kVector);
            v[0] = convert ? GammaToLinearSpace(e.second.r) : e.second.r;
            v[1] = convert ? GammaToLinearSpace(e.second.g) : e.second.g;
            v[2] = convert ? GammaToLinearSpace(e.second.b) : e.second.b;
            v[3] = e.second.a;
        }
    for (const auto& e : m_TexEnvs)
        if (sheet.FindTexture(e.first) != nullptr)
        {
            const float scale[2] = {e.second.m_Scale.x, e.second.m_Scale.y};
            const float offset[2] = {e.second.m_Offset.x, e.second.m_Offset.y};
            sheet.SetTextureWithScaleOffset(e.first, e.second.m_Texture.Get(), scale, offset);
        }
}

// ---- Material ----

Material::Material(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

// The last few passes this material applied, each with what is needed to replay it. next is the
// slot to overwrite when none is free, and stays within 0 to kCount - 1.
struct Material::PassRecords
{
    static constexpr int kCount = 4;
    Prismel::AppliedPassRecord records[kCount];
    int next = 0;
};

Material::~Material()
{
    // The sheet is given up through its Release, while the pass records belong to this material
    // alone and are deleted directly.
    ReleaseSheet();
    delete m_PassRecords;
}

void Material::OnBeforeDestroy()
{
    NamedObject::OnBeforeDestroy();
}

// Clearing the pointer makes a second call do nothing and lets EnsureSheet see that a new sheet
// has to be built.
void Material::ReleaseSheet()
{
    if (m_Sheet != nullptr)
    {
        m_Sheet->Release();
        m_Sheet = nullptr;
    }
}

size_t Material::GetMemoryUsage() const
{
    return sizeof(*this) + (m_Sheet != nullptr ? m_Sheet->GetMemoryUsage() : 0);
}

Shader* Material::GetShader() const
{
    if (Shader* shader = m_Shader.Get())
        return shader;
    return Shader::GetErrorShader();
}

void Material::Reset()
{
    NamedObject::Reset();
    m_CustomRenderQueue = -1;
    ReleaseSheet();
    m_PropertiesChanged = true;
    m_SavedProperties = VeltoPropertySheet();
    // The keyword text itself is not reset, so the bit set is derived from it again.
    ParseShaderKeywordString(m_ShaderKeywords, m_Keywords);
    // A load resets what it fails to read on the loading thread. Resolving
    // the shader there would load and build it (GPU work) off the main
    // thread: the reference is kept and the sheet is made when the load is
    // integrated (PostLoad).
    if (!IsMainThread())
        return;
    // A reference that is set but resolves to nothing is cleared here. Left in place, it would
    // make RebuildPropertySheet return early; once cleared, GetShader can fall back to the error
    // shader.
    if (!m_Shader.IsNull() && m_Shader.Get() == nullptr)
        m_Shader = PPtr<Shader>();
    RebuildPropertySheet();
}

// Loaded data brings the keyword text and the saved maps only. The bit set and the sheet are
// derived from them here, and any sheet built from earlier values is dropped.
void Material::PostLoad(int mode)
{
    NamedObject::PostLoad(mode);
    ParseShaderKeywordString(m_ShaderKeywords, m_Keywords);
    ReleaseSheet();
    m_PropertiesChanged = true;
    RebuildPropertySheet();
}

void Material::RebuildPropertySheet()
{
    // Released before the early returns, so a failed rebuild leaves m_Sheet null and the next
    // EnsureSheet tries again.
    ReleaseSheet();
    // A shader not loaded yet gets its sheet once it is: one made from the
    // error shader now would lack the shader's properties for good.
    if (!m_Shader.IsNull() && m_Shader.Get() == nullptr)
        return;
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetRuntime() == nullptr || shader->GetRuntime()->defaults == nullptr)
        return;
    m_Sheet = shader->MakeProperties(GetMemoryLabel());
    m_Sheet->SetOwnerObject(GetInstanceID());
    // The order of these two calls matters. Defaults are read into the saved maps before
    // AssignToSheet converts gamma entries in place; the other way round, a converted value would
    // be saved and then converted again at the next rebuild. Merging first also gets the defaults
    // themselves converted, since AssignToSheet walks only the saved maps.
    m_SavedProperties.AddMissingFromSheet(*m_Sheet);
    m_SavedProperties.AssignToSheet(*m_Sheet);
    // Comes last because the hashes are computed from the values now in the sheet.
    UpdateStateHashes();
}

void Material::EnsureSheet()
{
    if (m_Sheet == nullptr)
        RebuildPropertySheet();
}

// Returns a reference, so a sheet has to exist. When no shader can supply one, an empty sheet
// takes its place and setters add their names to it.
ShaderPropertySheet& Material::GetWritableProperties()
{
    EnsureSheet();
    if (m_Sheet == nullptr)
        m_Sheet = velto::NewWithLabel<ShaderPropertySheet>(GetMemoryLabel(), GetMemoryLabel());
    return *m_Sheet;
}

// The next use rebuilds the sheet from the saved maps. Matrices, buffers and names without a saved
// entry live in the sheet alone, so they have to be set again afterwards.
void Material::UnloadPropertySheet()
{
    ReleaseSheet();
    m_PropertiesChanged = true;
}

// Both hashes and the stale flag are cleared before the early return, so a material without a
// loaded shader or a sheet reports 0 for each and is not recomputed at every draw.
void Material::UpdateStateHashes()
{
    m_ShadowValuesHash = 0;
    m_StateKey = 0;
    m_StateHashesStale = false;
    Shader* shader = m_Shader.Get();
    if (shader == nullptr || m_Sheet == nullptr || shader->GetRuntime() == nullptr)
        return;
    ShaderPassContext& context = GetSharedPassContext();
    // Takes in the material's keywords as well as sheet values, which is why a keyword change
    // marks the hashes stale too.
    if (Prismel::Pass* caster = shader->GetShadowCasterPass())
        m_ShadowValuesHash = Prismel::Pass::ComputeValuesHash(*caster, m_Keywords, m_Sheet, context, shader);
    Prismel::CompiledShader& form = *shader->GetRuntime();
    // The key depends only on the properties the shader's render state reads. With none listed it
    // stays 0, whatever values the material has.
    if (!form.stateProperties.empty())
    {
        Prismel::PassState scratch;
        scratch.stateProperties = form.stateProperties;
        m_StateKey = static_cast<uint32_t>(scratch.ComputeStateKey(m_Sheet, context));
    }
    // Needs the finished key, so it follows the block above; it runs for key 0 as well.
    form.PrepareStateBlocks(static_cast<int>(m_StateKey), m_Sheet, context);
}

// Marks instead of recomputing, so ten setter calls in a row cost one UpdateStateHashes at the
// next draw. Names used by neither the shadow caster pass nor the render state leave the hashes
// valid.
void Material::NotePropertyChanged(int name)
{
    Shader* shader = m_Shader.Get();
    if (shader == nullptr || m_Sheet == nullptr || shader->GetRuntime() == nullptr)
        return;
    if (Prismel::Pass* caster = shader->GetShadowCasterPass())
        if (caster->properties.names.Contains(name))
        {
            m_StateHashesStale = true;
            return;
        }
    const auto& list = shader->GetRuntime()->stateProperties;
    if (std::find(list.begin(), list.end(), name) != list.end())
        m_StateHashesStale = true;
}

// No load will initialize this object, so Reset and PostLoad are called by hand. At that point it
// has no shader and any sheet comes from the error shader, so callers set m_Shader and then
// rebuild or replace the sheet.
Material* Material::NewFromCode()
{
    Material* material = NewObject<Material>();
    material->Reset();
    material->PostLoad(kPostLoadCreatedByCode);
    return material;
}

Material* Material::CreateMaterial(Shader* shader, int hideFlags)
{
    Material* material = NewFromCode();
    material->SetHideFlags(hideFlags);
    if (shader != nullptr)
    {
        material->SetName(shader->GetName());
        material->m_Shader = PPtr<Shader>(shader);
    }
    material->RebuildPropertySheet();
    return material;
}

// Each call makes a new shader object, even for a text used before, and gives it the same hide
// flags as the material.
Material* Material::CreateMaterialFromSource(const EngineString& text, int hideFlags)
{
    Shader* shader = NewObject<Shader>();
    shader->Reset();
    shader->SetHideFlags(hideFlags);
    shader->SetScript(text);
    shader->PostLoad(kPostLoadCreatedByCode);
    return CreateMaterial(shader, hideFlags);
}

Material* Material::CreateMaterialCopy(const Material& source, int hideFlags)
{
    Material* material = NewFromCode();
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    material->m_SavedProperties.AddMissingFrom(source.m_SavedProperties);
    // Needs the shader and the saved values set above, since the sheet is built from both.
    material->RebuildPropertySheet();
    material->CopySettingsFrom(source);
    return material;
}

void Material::CopySettingsFrom(const Material& source)
{
    m_ShaderKeywords = source.m_ShaderKeywords;
    m_Keywords = source.m_Keywords;
    m_CustomRenderQueue = source.m_CustomRenderQueue;
    if (&source != this)
        m_StringTagMap = source.m_StringTagMap;
    m_LightmapFlags = source.m_LightmapFlags;
}

Material* Material::GetDefaultMaterial()
{
    if (Material* existing = dynamic_instanceid_cast<Material>(Object::IDToPointer(gDefaultMaterial)))
        return existing;
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapper())
        shader = mapper->FindShader("Standard");
    // Reached when there is no script mapper or when it finds no shader of that name.
    if (shader == nullptr)
        shader = Shader::GetErrorShader();
    Material* material = CreateMaterial(shader, 61);
    if (shader == nullptr)
        material->SetName("Default-Material");
    gDefaultMaterial = material->GetInstanceID();
    return material;
}

// Created without a shader on purpose of the null argument: m_Shader stays empty, so GetShader
// answers with the error shader.
Material* Material::GetFallbackMaterial()
{
    if (Material* existing = dynamic_instanceid_cast<Material>(Object::IDToPointer(gFallbackMaterial)))
        return existing;
    Material* material = CreateMaterial(nullptr, 61);
    gFallbackMaterial = material->GetInstanceID();
    return material;
}

InstanceID GetDefaultMaterialInstanceID()
{
    Material* material = Material::GetDefaultMaterial();
    return material != nullptr ? material->GetInstanceID() : 0;
}

void Material::CleanupClass()
{
    DeleteObject(Object::IDToPointer(gDefaultMaterial));
    DeleteObject(Object::IDToPointer(gFallbackMaterial));
    gDefaultMaterial = 0;
    gFallbackMaterial = 0;
}

Material* Material::InstantiateForRenderer(Material* material, InstanceID renderer, int, int allowFlags)
{
    if (material == nullptr)
        material = GetDefaultMaterial();
    // A material this renderer already owns is returned as it is, so repeated calls do not pile up
    // copies. Renderer 0 is excluded because 0 is also the owner value of an unowned material;
    // without that test, such a call would hand back the shared material itself.
    if (material->m_OwnerRenderer == renderer && renderer != 0)
        return material;
    if ((allowFlags & 1) == 0 && !IsWorldPlaying())
        ErrorStringObject("Instantiating material due to calling renderer.material during edit mode. This will leak "
                          "materials into the scene. You most likely want to use renderer.sharedMaterial instead.",
                          renderer);
    // The copy below is made from the source's sheet, so that one is built first if it can be.
    material->EnsureSheet();
    Material* copy = nullptr;
    const MaterialInstanceHooks* hooks = Service<const MaterialInstanceHooks>::Get();
    // Only an exact class match goes to the hook. A null result from it falls through to a plain
    // Material.
    if (hooks != nullptr && material->GetClassID() == hooks->classID)
        copy = hooks->createInstance(*material);
    if (copy == nullptr)
        copy = NewFromCode();
    // The suffix is added on every copy: "Rock" becomes "Rock (Instance)", and copying that for a
    // different renderer gives "Rock (Instance) (Instance)".
    copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
    copy->m_Shader = material->m_Shader;
    copy->m_OwnerRenderer = renderer;
    // Drops the sheet that creation may have built, before the pointer is replaced below.
    copy->ReleaseSheet();
    if (material->m_Sheet != nullptr)
    {
        // Made from the source's sheet instead of the saved maps, which have no place for matrices
        // and buffers.
        copy->m_Sheet = velto::NewWithLabel<ShaderPropertySheet>(copy->GetMemoryLabel(), copy->GetMemoryLabel(),
                                                                 *material->m_Sheet);
        copy->m_Sheet->SetOwnerObject(copy->GetInstanceID());
    }
    copy->CopySettingsFrom(*material);
    if (copy != material)
        copy->m_SavedProperties = material->m_SavedProperties;
    // The copy has the same shader, values and keywords, so the source's hashes hold for it too.
    // The stale flag goes with them: if the source still owed a recomputation, so does the copy.
    copy->m_StateKey = material->m_StateKey;
    copy->m_ShadowValuesHash = material->m_ShadowValuesHash;
    copy->m_StateHashesStale = material->m_StateHashesStale;
    return copy;
}

void Material::ClearAllPassCaches()
{
    Prismel::Pass::InvalidateRecords();
}

void Material::MarkAllStateHashesStale()
{
    std::vector<Object*> materials;
    FindAllObjectsDerivedFrom(kClassMaterial, materials, false);
    // The downcast holds because the search is limited to kClassMaterial and classes derived from
    // it.
    for (Object* o : materials)
        static_cast<Material*>(o)->m_StateHashesStale = true;
}

void Material::UnloadAllPropertySheets()
{
    std::vector<Object*> materials;
    FindAllObjectsDerivedFrom(kClassMaterial, materials, false);
    for (Object* o : materials)
        static_cast<Material*>(o)->UnloadPropertySheet();
}

void Material::AfterUnusedAssetsUnloaded()
{
    UnloadAllPropertySheets();
    Prismel::ForgetGrabTextures();
}

void Material::SetShader(Shader* shader)
{
    if (shader == nullptr)
    {
        m_Shader = PPtr<Shader>();
        return;
    }
    m_Shader = PPtr<Shader>(shader);
    RebuildPropertySheet();
    // Replaces any override set earlier with the new shader's queue. With an override of 3000 and
    // a shader queue of 2000, the material ends up at 2000, so a custom queue has to be set after
    // the shader.
    m_CustomRenderQueue = shader->GetRuntime() != nullptr ? shader->GetRuntime()->queue : -1;
    ClearAllPassCaches();
}

// A negative override means none, so 0 is a real queue and -1 defers to the shader. 2000 is the
// answer when no compiled shader is available.
int Material::GetActualRenderQueue() const
{
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    Shader* shader = GetShader();
    return shader != nullptr && shader->GetRuntime() != nullptr ? shader->GetRuntime()->queue : 2000;
}

// -1 means the material does not override this tag.
int Material::GetTag(int tagID) const
{
    auto it = m_StringTagMap.find(tagID);
    return it != m_StringTagMap.end() ? it->second : -1;
}

// Counts the active subshader's passes, so it bounds passIndex for that subshader only.
int Material::GetPassCount()
{
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetRuntime() == nullptr || shader->GetRuntime()->subShaders.empty())
        return 0;
    return static_cast<int>(shader->GetRuntime()->GetActiveSubShader().passes.size());
}

// Maps are walked in key order, so the order in which properties were set does not affect the
// result. Instance IDs and name indices are hashed as they are, which makes the value comparable
// only within one run.
uint32_t Material::ComputeCRC() const
{
    uint32_t crc = CRC32Begin();
    const InstanceID shader = m_Shader.GetInstanceID();
    crc = CRC32Update(crc, &shader, 4);
    crc = CRC32Update(crc, m_Keywords.words, 16);
    for (const auto& e : m_SavedProperties.m_TexEnvs)
    {
        const InstanceID tex = e.second.m_Texture.GetInstanceID();
        crc = CRC32Update(crc, &e.first, 4);
        // The byte counts rely on packed float members: 8 for a two-component vector here, 16 for
        // a color below. A change to those types has to be matched here.
        crc = CRC32Update(crc, &e.second.m_Scale, 8);
        crc = CRC32Update(crc, &e.second.m_Offset, 8);
        crc = CRC32Update(crc, &tex, 4);
    }
    for (const auto& e : m_SavedProperties.m_Floats)
    {
        crc = CRC32Update(crc, &e.first, 4);
        crc = CRC32Update(crc, &e.second, 4);
    }
    for (const auto& e : m_SavedProperties.m_Colors)
    {
        crc = CRC32Update(crc, &e.first, 4);
        crc = CRC32Update(crc, &e.second, 16);
    }
    return CRC32Finalize(crc);
}

// ---- Properties ----

void Material::SetFloat(int name, float value)
{
    // Has to come before the lookup: building the sheet adds the shader's defaults to the saved
    // maps. Without it, a declared name might not be found there, and the new value would be lost
    // at the next rebuild.
    EnsureSheet();
    auto it = m_SavedProperties.m_Floats.find(name);
    if (it != m_SavedProperties.m_Floats.end())
        it->second = value;
    m_PropertiesChanged = true;
    ShaderPropertySheet& sheet = GetWritableProperties();
    // The saved map keeps the value as given while the sheet gets the converted one. On the sRGB
    // curve, a gamma entry set to 0.5 is stored here as about 0.21.
    if (float* v = sheet.FindFloat(name))
        *v = IsLinear() && IsGammaEntry(sheet, name, ShaderPropertySheet::kFloat) ? GammaToLinearSpace(value) : value;
    else
        sheet.SetFloat(name, value);
    NotePropertyChanged(name);
}

void Material::SetColor(int name, const ColorRGBA& color)
{
    EnsureSheet();
    auto it = m_SavedProperties.m_Colors.find(name);
    if (it != m_SavedProperties.m_Colors.end())
        it->second = color;
    m_PropertiesChanged = true;
    ShaderPropertySheet& sheet = GetWritableProperties();
    if (float* v = sheet.FindVector(name))
    {
        const bool convert = IsLinear() && IsGammaEntry(sheet, name, ShaderPropertySheet::kVector);
        v[0] = convert ? GammaToLinearSpace(color.r) : color.r;
        v[1] = convert ? GammaToLinearSpace(color.g) : color.g;
        v[2] = convert ? GammaToLinearSpace(color.b) : color.b;
        v[3] = color.a;
    }
    else
    {
        const float value[4] = {color.r, color.g, color.b, color.a};
        sheet.SetVector(name, value);
    }
    NotePropertyChanged(name);
}

void Material::SetColorComponent(int name, int component, float value)
{
    // Guards the pointer indexing below, which reaches past r and would leave the color for any
    // other component.
    if (component < 0 || component > 3)
        return;
    EnsureSheet();
    auto it = m_SavedProperties.m_Colors.find(name);
    if (it != m_SavedProperties.m_Colors.end())
        (&it->second.r)[component] = value;
    m_PropertiesChanged = true;
    ShaderPropertySheet& sheet = GetWritableProperties();
    if (float* v = sheet.FindVector(name))
    {
        // Alpha is never converted, as SetColor and the getters keep it.
        const bool convert = component < 3 && IsLinear() && IsGammaEntry(sheet, name, ShaderPropertySheet::kVector);
        v[component] = convert ? GammaToLinearSpace(value) : value;
    }
    else
    {
        // A name new to the sheet starts from zeros: component 1 set to 0.5 gives (0, 0.5, 0, 0).
        float values[4] = {0, 0, 0, 0};
        values[component] = value;
        sheet.SetVector(name, values);
    }
    NotePropertyChanged(name);
}

// The saved maps have no matrices, so the value goes to the sheet alone.
void Material::SetMatrix(int name, const float matrix[16])
{
    m_PropertiesChanged = true;
    GetWritableProperties().SetMatrix(name, matrix);
    NotePropertyChanged(name);
}

void Material::SetBuffer(int name, uint32_t buffer)
{
    m_PropertiesChanged = true;
    GetWritableProperties().SetBuffer(name, buffer);
}

void Material::SetTexture(int name, Texture* texture)
{
    EnsureSheet();
    auto it = m_SavedProperties.m_TexEnvs.find(name);
    if (it != m_SavedProperties.m_TexEnvs.end())
        it->second.m_Texture = PPtr<Texture>(texture);
    m_PropertiesChanged = true;
    // While the material's own shader is not loaded, the sheet is left alone. A reference stored
    // in the saved map above reaches it when the sheet is rebuilt.
    Shader* shader = m_Shader.Get();
    if (shader != nullptr && shader->GetRuntime() != nullptr)
        GetWritableProperties().SetTexture(name, texture);
    NotePropertyChanged(name);
}

void Material::SetTextureScale(int name, const Vector2f& scale)
{
    EnsureSheet();
    auto it = m_SavedProperties.m_TexEnvs.find(name);
    if (it != m_SavedProperties.m_TexEnvs.end())
        it->second.m_Scale = scale;
    m_PropertiesChanged = true;
    GetWritableProperties().SetTextureScale(name, scale.x, scale.y);
    NotePropertyChanged(name);
}

void Material::SetTextureOffset(int name, const Vector2f& offset)
{
    EnsureSheet();
    auto it = m_SavedProperties.m_TexEnvs.find(name);
    if (it != m_SavedProperties.m_TexEnvs.end())
        it->second.m_Offset = offset;
    m_PropertiesChanged = true;
    GetWritableProperties().SetTextureOffset(name, offset.x, offset.y);
    NotePropertyChanged(name);
}

void Material::SetTextureScaleOffsetComponent(int name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    EnsureSheet();
    auto it = m_SavedProperties.m_TexEnvs.find(name);
    if (it != m_SavedProperties.m_TexEnvs.end())
    {
        // Components 0 and 1 are scale x and y, 2 and 3 are offset x and y, so component 2 with
        // 0.25 changes only the horizontal offset.
        if (component == 0)
            it->second.m_Scale.x = value;
        else if (component == 1)
            it->second.m_Scale.y = value;
        else if (component == 2)
            it->second.m_Offset.x = value;
        else
            it->second.m_Offset.y = value;
    }
    m_PropertiesChanged = true;
    GetWritableProperties().SetTextureScaleOffsetComponent(name, component, value);
    NotePropertyChanged(name);
}

// Undoes the conversion made by SetFloat, so callers get back the value they set, up to rounding.
// A missing name also reads as 0; HasProperty tells the two apart.
float Material::GetFloat(int name)
{
    EnsureSheet();
    if (m_Sheet == nullptr)
        return 0.0f;
    const float* v = m_Sheet->FindFloat(name);
    if (v == nullptr)
        return 0.0f;
    return IsLinear() && IsGammaEntry(*m_Sheet, name, ShaderPropertySheet::kFloat) ? LinearToGammaSpace(*v) : *v;
}

ColorRGBA Material::GetColor(int name)
{
    EnsureSheet();
    if (m_Sheet == nullptr)
        return ColorRGBA(0, 0, 0, 0);
    const float* v = m_Sheet->FindVector(name);
    if (v == nullptr)
        return ColorRGBA(0, 0, 0, 0);
    if (IsLinear() && IsGammaEntry(*m_Sheet, name, ShaderPropertySheet::kVector))
        return ColorRGBA(LinearToGammaSpace(v[0]), LinearToGammaSpace(v[1]), LinearToGammaSpace(v[2]), v[3]);
    return ColorRGBA(v[0], v[1], v[2], v[3]);
}

// Reads the saved map, not the sheet, so it can stay const and never triggers a rebuild. A name
// without a saved entry gives null.
Texture* Material::GetTexture(int name) const
{
    auto it = m_SavedProperties.m_TexEnvs.find(name);
    return it != m_SavedProperties.m_TexEnvs.end() ? it->second.m_Texture.Get() : nullptr;
}

bool Material::HasProperty(int name)
{
    EnsureSheet();
    return m_Sheet != nullptr && m_Sheet->IndexOfName(name) >= 0;
}

// ---- Keywords ----

void Material::KeywordsChanged()
{
    // The text is regenerated from the bits because it is the text that gets serialized.
    ShaderKeywordSetToString(m_Keywords, m_ShaderKeywords);
    m_StateHashesStale = true;
}

void Material::EnableKeyword(const std::string& name)
{
    const int index = GetShaderKeywordIndex(name.c_str());
    // A keyword already in the wanted state returns early, which keeps the hashes valid and the
    // warm path of SetPass open.
    if (index < 0 || m_Keywords.IsEnabled(index))
        return;
    m_Keywords.Enable(index);
    KeywordsChanged();
}

void Material::DisableKeyword(const std::string& name)
{
    const int index = GetShaderKeywordIndex(name.c_str());
    if (index < 0 || !m_Keywords.IsEnabled(index))
        return;
    m_Keywords.Disable(index);
    KeywordsChanged();
}

void Material::SetShaderKeywords(const std::string& keywords)
{
    // The text is parsed and then written back from the bits, so m_ShaderKeywords ends up in the
    // same form that EnableKeyword and DisableKeyword produce.
    ParseShaderKeywordString(keywords, m_Keywords);
    ShaderKeywordSetToString(m_Keywords, m_ShaderKeywords);
    m_StateHashesStale = true;
}

// ---- Rendering ----

inline Shader* Material::GetShaderForDraw()
{
    // The removal count changes on the main thread only.
    const InstanceID id = m_Shader.GetInstanceID();
    // The remembered pointer is used only if the same shader is still assigned and no object has
    // been removed since, as a removal could have been that shader. ID 0 never matches, because it
    // marks the memory as empty.
    if (id != 0 && id == m_DrawShaderID && IsMainThread() &&
        m_DrawShaderRemovals == Object::GetInstanceIDMapRemovalCount())
        return m_DrawShader;
    return FindShaderForDraw();
}

Shader* Material::FindShaderForDraw()
{
    const bool mainThread = IsMainThread();
    const InstanceID id = m_Shader.GetInstanceID();
    Shader* shader = m_Shader.Get();
    if (shader == nullptr)
    {
        // The error shader is not remembered, so each later draw looks again and picks up the real
        // shader once it is loaded.
        m_DrawShaderID = 0;
        return Shader::GetErrorShader();
    }
    if (mainThread)
    {
        m_DrawShader = shader;
        m_DrawShaderID = id;
        m_DrawShaderRemovals = Object::GetInstanceIDMapRemovalCount();
    }
    return shader;
}

const VertexChannelBindings* Material::SetPass(int passIndex, ShaderPassContext& context, int subShaderIndex)
{
    Shader* shader = GetShaderForDraw();
    if (shader == nullptr || shader->GetRuntime() == nullptr)
        return nullptr;
    const Prismel::CompiledShader* form = shader->GetRuntime();
    // A warm call: the pass found at these indices before, with nothing it
    // read changed since.
    if (m_PassRecords != nullptr && m_Sheet != nullptr && !m_StateHashesStale)
    {
        // Records are compared against the union of the context's and the material's keywords. It
        // is built in a local copy, so this path leaves the context's keywords as they were.
        ShaderKeywordSet keywords = context.keywords;
        keywords.words[0] |= m_Keywords.words[0];
        keywords.words[1] |= m_Keywords.words[1];
        GfxDevice& device = GetGfxDevice();
        const uint64_t sheetStamp = m_Sheet->GetStamp();
        // A record with a form holds a pass.
        for (Prismel::AppliedPassRecord& r : m_PassRecords->records)
            if (r.form == form && r.passIndex == passIndex && r.subShaderIndex == subShaderIndex &&
                r.StampsMatch(device, static_cast<int>(m_StateKey), sheetStamp, context, keywords))
            {
                m_PropertiesChanged = false;
                device.AddSetPassCall();
                return Prismel::Pass::Replay(r, device, m_Sheet, context);
            }
    }
    return SetPassFound(shader, passIndex, context, subShaderIndex);
}

// Out of line: the warm path above stays short.
__attribute__((noinline)) const VertexChannelBindings*
Material::SetPassFound(Shader* shader, int passIndex, ShaderPassContext& context, int subShaderIndex)
{
    // The runtime is not tested again, since SetPass has already returned if it was null. Indices
    // outside the shader's lists end in null with nothing applied.
    Prismel::CompiledShader& form = *shader->GetRuntime();
    if (subShaderIndex < 0 || subShaderIndex >= static_cast<int>(form.subShaders.size()))
        return nullptr;
    Prismel::SubShader& sub = *form.subShaders[static_cast<size_t>(subShaderIndex)];
    if (passIndex < 0 || passIndex >= static_cast<int>(sub.passes.size()))
        return nullptr;
    return ApplyPassFound(*sub.passes[static_cast<size_t>(passIndex)], context, shader, passIndex, &form,
                          subShaderIndex);
}

Prismel::AppliedPassRecord& Material::RecordSlotFor(const Prismel::Pass& pass)
{
    if (m_PassRecords == nullptr)
        m_PassRecords = new PassRecords();
    for (Prismel::AppliedPassRecord& r : m_PassRecords->records)
        if (r.pass == &pass || r.pass == nullptr)
            return r;
    Prismel::AppliedPassRecord& r = m_PassRecords->records[m_PassRecords->next];
    // With four slots next runs 0, 1, 2, 3 and back to 0, so once all are taken by other passes
    // they are overwritten in turn.
    m_PassRecords->next = (m_PassRecords->next + 1) % PassRecords::kCount;
    return r;
}

const VertexChannelBindings* Material::ApplyPass(Prismel::Pass& pass, ShaderPassContext& context, Shader* shader,
                                                 int passIndex)
{
    // The pass is given directly and no subshader index is known, so the null form tells
    // ApplyPassFound not to write indices into the record.
    return ApplyPassFound(pass, context, shader, passIndex, nullptr, -1);
}

const VertexChannelBindings* Material::ApplyPassFound(Prismel::Pass& pass, ShaderPassContext& context, Shader* shader,
                                                      int passIndex, const Prismel::CompiledShader* form,
                                                      int subShaderIndex)
{
    // The material's keywords join the caller's context for this call only. The destructor puts
    // the old set back on every return, including the replay inside the loop; without it they
    // would carry over into the next material drawn with the same context.
    struct RestoreKeywords
    {
        ShaderPassContext& context;
        ShaderKeywordSet saved;
        ~RestoreKeywords() { context.keywords = saved; }
    } restore{context, context.keywords};
    context.keywords.words[0] |= m_Keywords.words[0];
    context.keywords.words[1] |= m_Keywords.words[1];
    // Sheet first, then hashes: the state key read below depends on the values in the sheet, and a
    // successful rebuild refreshes the hashes by itself.
    if (m_Sheet == nullptr)
        RebuildPropertySheet();
    if (m_StateHashesStale)
        UpdateStateHashes();
    // The records compare the sheet's stamp: a change needs nothing more here.
    m_PropertiesChanged = false;
    GfxDevice& device = GetGfxDevice();
    device.AddSetPassCall();
    const int stateKey = static_cast<int>(m_StateKey);
    // A record can still fit after SetPass gave up on its warm path, for instance when stale
    // hashes were recomputed and came out the same.
    if (m_PassRecords != nullptr)
        for (Prismel::AppliedPassRecord& r : m_PassRecords->records)
            if (r.pass == &pass && r.Matches(device, stateKey, m_Sheet, context, context.keywords))
                return Prismel::Pass::Replay(r, device, m_Sheet, context);
    Prismel::AppliedPassRecord& slot = RecordSlotFor(pass);
    const VertexChannelBindings* result =
        Prismel::Pass::Apply(pass, stateKey, m_Sheet, context, shader, passIndex, &slot);
    // If Apply left the slot without a pass, nothing is tagged: SetPass takes a record that has a
    // form as one that can be replayed.
    if (slot.pass != nullptr && form != nullptr)
    {
        slot.form = form;
        slot.subShaderIndex = subShaderIndex;
        slot.passIndex = passIndex;
    }
    return result;
}
