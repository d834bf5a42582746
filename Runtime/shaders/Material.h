/*
 * Bridges values keyed by run-time name indices and a stored form keyed by text. Indices depend on
 * the order in which names were interned, so Transfer converts the maps to sorted name and value
 * pairs for writing and interns the texts again on reading. One Transfer body serves reads, writes
 * and reference visits, branching on the mode. A read fills only the stored members; PostLoad must
 * follow to derive the keyword bits and the sheet. Changes should go through the setters, which
 * also mark the state hashes.
 */
#pragma once
// A shader bound to property values: the saved maps that survive loading and
// shader changes, the run-time property sheet built from them, keywords, the
// render-queue override, tags and the state hashes.
#include "core/math/Color.h"
#include "core/math/Vector2.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/objects/Texture.h"
#include "Runtime/objects/serialize/StoredMap.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/ShaderKeywords.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

class Shader;
class ShaderPropertySheet;
struct ShaderPassContext;
struct VertexChannelBindings;
namespace Prismel
{
class Pass;
class CompiledShader;
struct AppliedPassRecord;
}

struct VeltoTexEnv
{
    PPtr<Texture> m_Texture;
    Vector2f m_Scale{1.0f, 1.0f};
    Vector2f m_Offset{0.0f, 0.0f};
    static const char* GetTypeString() { return "VeltoTexEnv"; }
    // The strings and their order form the stored layout, so changing either affects data that has
    // already been written.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Offset, "m_Offset");
    }
};

// The saved properties, keyed by property-name index.
struct VeltoPropertySheet
{
    // Values stay as authored here, also for gamma properties. Conversion happens only on the way
    // into a sheet.
    std::map<int, VeltoTexEnv> m_TexEnvs;
    std::map<int, float> m_Floats;
    std::map<int, ColorRGBA> m_Colors;

    // Adds the shader defaults of names not saved yet.
    void AddMissingFromSheet(const ShaderPropertySheet& sheet);
    void AddMissingFrom(const VeltoPropertySheet& other);
    void AssignToSheet(ShaderPropertySheet& sheet) const;
};

class Material : public NamedObject
{
    VELTO_OBJECT_CLASS(Material, NamedObject, kClassMaterial, "Material", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    Material(MemoryLabel label, ObjectCreationMode mode);
    ~Material() override;

    void OnBeforeDestroy() override;
    void PostLoad(int mode) override;
    void Reset() override;
    size_t GetMemoryUsage() const override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    static Material* CreateMaterial(Shader* shader, int hideFlags);
    static Material* NewFromCode();
    static Material* CreateMaterialFromSource(const EngineString& text, int hideFlags);
    static Material* CreateMaterialCopy(const Material& source, int hideFlags);
    static Material* GetDefaultMaterial();
    static Material* GetFallbackMaterial();
    // With bit 0 of allowFlags set, as in 1 or 3, the error logged outside play mode is skipped.
    // The copy is made either way. A null material stands for the default one.
    static Material* InstantiateForRenderer(Material* material, InstanceID renderer, int rendererInstanceFlags,
                                            int allowFlags);
    static void ClearAllPassCaches();
    static void MarkAllStateHashesStale();
    static void UnloadAllPropertySheets();
    // After unused assets were unloaded: every sheet goes, grab textures are forgotten.
    static void AfterUnusedAssetsUnloaded();
    static void CleanupClass();

    void CopySettingsFrom(const Material& source);
    Shader* GetShader() const;
    InstanceID GetShaderInstanceID() const { return m_Shader.GetInstanceID(); }
    void SetShader(Shader* shader);
    int GetActualRenderQueue() const;
    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }
    int GetTag(int tagID) const;
    // Both numbers are shader tag IDs, which TagsForWrite turns into text. A second call for the
    // same tag replaces its value.
    void SetTag(int tagID, int valueID) { m_StringTagMap[tagID] = valueID; }
    int GetPassCount();
    uint32_t ComputeCRC() const;

    void SetFloat(int name, float value);
    void SetColor(int name, const ColorRGBA& color);
    void SetColorComponent(int name, int component, float value);
    void SetMatrix(int name, const float matrix[16]);
    void SetBuffer(int name, uint32_t buffer);
    void SetTexture(int name, Texture* texture);
    void SetTextureScale(int name, const Vector2f& scale);
    void SetTextureOffset(int name, const Vector2f& offset);
    void SetTextureScaleOffsetComponent(int name, int component, float value);
    float GetFloat(int name);
    ColorRGBA GetColor(int name);
    Texture* GetTexture(int name) const;
    bool HasProperty(int name);

    void EnableKeyword(const std::string& name);
    void DisableKeyword(const std::string& name);
    const std::string& GetShaderKeywords() const { return m_ShaderKeywords; }
    void SetShaderKeywords(const std::string& keywords);
    const ShaderKeywordSet& GetKeywordSet() const { return m_Keywords; }

    // Sets pass passIndex of the subshader; null when nothing was applied.
    const VertexChannelBindings* SetPass(int passIndex, ShaderPassContext& context, int subShaderIndex = 0);
    const VertexChannelBindings* ApplyPass(Prismel::Pass& pass, ShaderPassContext& context, Shader* shader,
                                           int passIndex);

    void RebuildPropertySheet();
    void UnloadPropertySheet();
    // Builds nothing and may return null, for example after UnloadPropertySheet.
    // GetWritableProperties is the call for code that needs a sheet to exist.
    ShaderPropertySheet* GetPropertySheet() { return m_Sheet; }
    ShaderPropertySheet& GetWritableProperties();
    const VeltoPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    // Writing through this reference changes the saved maps alone. An existing sheet keeps its old
    // values until RebuildPropertySheet runs.
    VeltoPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    // The value of the last UpdateStateHashes. A change made since then shows up only after the
    // next draw or rebuild has recomputed it.
    uint32_t GetStateKey() const { return m_StateKey; }
    uint32_t GetShadowValuesHash() const { return m_ShadowValuesHash; }
    uint32_t GetLightmapFlags() const { return m_LightmapFlags; }
    void SetLightmapFlags(uint32_t flags) { m_LightmapFlags = flags; }
    InstanceID GetOwnerRenderer() const { return m_OwnerRenderer; }

private:
    struct PassRecords;
    // The shader a draw uses, remembered while no object has gone since.
    Shader* GetShaderForDraw();
    Shader* FindShaderForDraw();
    const VertexChannelBindings* SetPassFound(Shader* shader, int passIndex, ShaderPassContext& context,
                                              int subShaderIndex);
    Prismel::AppliedPassRecord& RecordSlotFor(const Prismel::Pass& pass);
    const VertexChannelBindings* ApplyPassFound(Prismel::Pass& pass, ShaderPassContext& context, Shader* shader,
                                                int passIndex, const Prismel::CompiledShader* form, int subShaderIndex);
    // Can still leave m_Sheet null, when the shader is not loaded or has no defaults, so callers
    // that read the sheet test it afterwards.
    void EnsureSheet();
    void UpdateStateHashes();
    void NotePropertyChanged(int name);
    void ReleaseSheet();
    void KeywordsChanged();

    // What a warm SetPass reads, side by side (two cache lines).
    PPtr<Shader> m_Shader;
    // The ID for which m_DrawShader was found. At 0 that pointer must not be used.
    InstanceID m_DrawShaderID = 0;
    // Null while no sheet is built; the saved maps then hold the only copy of the values.
    ShaderPropertySheet* m_Sheet = nullptr;
    // What warm SetPass calls resolve every time, kept per pass.
    PassRecords* m_PassRecords = nullptr;
    Shader* m_DrawShader = nullptr;
    // The removal count at the time m_DrawShader was found. A different count now means some
    // object has gone, and the shader is looked up again.
    uint64_t m_DrawShaderRemovals = 0;
    // The bit form of m_ShaderKeywords. The two must change together, since draws read the bits
    // and serialization the text.
    ShaderKeywordSet m_Keywords;
    uint32_t m_StateKey = 0;
    // Asks for UpdateStateHashes before the next pass is applied. While set, it also keeps SetPass
    // off its warm path, whose records are compared by state key.
    bool m_StateHashesStale = false;
    bool m_PropertiesChanged = false;

    int32_t m_CustomRenderQueue = -1;
    // Set on copies made by InstantiateForRenderer and 0 otherwise. It is not transferred, so a
    // loaded material belongs to no renderer.
    InstanceID m_OwnerRenderer = 0;
    VeltoPropertySheet m_SavedProperties;
    std::string m_ShaderKeywords;
    uint32_t m_ShadowValuesHash = 0;
    uint32_t m_LightmapFlags = 5;
    std::map<int, int> m_StringTagMap;
};

// A class derived from Material in another module (procedural
// materials) creates its renderer instances itself; InstantiateForRenderer
// then copies the material half into what it made. Offered through
// Service<const MaterialInstanceHooks> by that module's registration.
struct MaterialInstanceHooks
{
    // Compared for equality with the source's class ID, so a class derived further from this one
    // is not served by the hook.
    ClassID classID;
    Material* (*createInstance)(Material& source);
};

// Serialized forms of the saved maps.
namespace material_detail
{
// Stands in for a name index in stored data. The type string differs from the struct's own name
// and is what the data reports, so the two are not to be unified.
struct PropertyName
{
    std::string name;
    static const char* GetTypeString() { return "FastPropertyName"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        // Text can have any length, so the position is aligned again before the value that
        // follows. Reading and writing share this code and therefore agree on the padding.
        transfer.Align();
    }
};
template <class V> struct Pair
{
    PropertyName first;
    V second;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};
struct StringPair
{
    std::string first;
    std::string second;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Align();
        transfer.Transfer(second, "second");
        transfer.Align();
    }
};
// The map runs in index order: with _B interned as 3 and _A as 7 it yields _B, then _A. Sorting by
// text gives _A, _B, so equal properties are written in the same order in every run.
template <class V> serialize_detail::StoredMap<Pair<V>> SortedForWrite(const std::map<int, V>& map)
{
    serialize_detail::StoredMap<Pair<V>> out;
    for (const auto& e : map)
        out.push_back(Pair<V>{PropertyName{FastPropertyName::GetName(e.first)}, e.second});
    std::sort(out.begin(), out.end(),
              [](const Pair<V>& a, const Pair<V>& b) { return std::strcmp(a.first.name.c_str(), b.first.name.c_str()) < 0; });
    return out;
}
// Replaces the whole map. If two entries carry the same name, the first is kept, because emplace
// does not overwrite.
template <class V> void AssignRead(std::map<int, V>& map, const std::vector<Pair<V>>& entries)
{
    map.clear();
    for (const Pair<V>& e : entries)
        map.emplace(FastPropertyName::IndexForName(e.first.name.c_str()), e.second);
}
serialize_detail::StoredMap<StringPair> TagsForWrite(const std::map<int, int>& tags);
void TagsFromRead(std::map<int, int>& tags, const std::vector<StringPair>& entries);
struct SavedPropertiesTransfer
{
    serialize_detail::StoredMap<Pair<VeltoTexEnv>> m_TexEnvs;
    serialize_detail::StoredMap<Pair<float>> m_Floats;
    serialize_detail::StoredMap<Pair<ColorRGBA>> m_Colors;
    static const char* GetTypeString() { return "VeltoPropertySheet"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_TexEnvs, "m_TexEnvs");
        transfer.Transfer(m_Floats, "m_Floats");
        transfer.Transfer(m_Colors, "m_Colors");
    }
};
void CompleteSavedPropertiesForWrite(Material& material);
} // namespace material_detail

template <class TransferFunction> void Material::Transfer(TransferFunction& transfer)
{
    using namespace material_detail;
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    transfer.Transfer(m_Shader, "m_Shader");
    transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
    transfer.Align();
    transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
    transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");
    // The index-keyed maps are never transferred directly; these locals carry their text form. On
    // a read they start empty and are filled by the two transfers further down.
    serialize_detail::StoredMap<StringPair> tags;
    SavedPropertiesTransfer saved;
    if (!transfer.IsReading())
    {
        // With a sheet present, the defaults were merged when it was built. A reference visit
        // skips the merge, so merely visiting a material adds nothing to its maps.
        if (transfer.IsWriting() && m_Sheet == nullptr)
            CompleteSavedPropertiesForWrite(*this);
        tags = TagsForWrite(m_StringTagMap);
        saved.m_TexEnvs = SortedForWrite(m_SavedProperties.m_TexEnvs);
        saved.m_Floats = SortedForWrite(m_SavedProperties.m_Floats);
        saved.m_Colors = SortedForWrite(m_SavedProperties.m_Colors);
    }
    transfer.Transfer(tags, "stringTagMap");
    transfer.Transfer(saved, "m_SavedProperties");
    if (transfer.IsReading())
    {
        // Only the maps are replaced here. A sheet that already exists still shows the old values
        // until PostLoad rebuilds it.
        TagsFromRead(m_StringTagMap, tags);
        AssignRead(m_SavedProperties.m_TexEnvs, saved.m_TexEnvs);
        AssignRead(m_SavedProperties.m_Floats, saved.m_Floats);
        AssignRead(m_SavedProperties.m_Colors, saved.m_Colors);
    }
    else if (!transfer.IsWriting())
    {
        // Reference visits may rewrite the texture references.
        for (const auto& e : saved.m_TexEnvs)
            m_SavedProperties.m_TexEnvs[FastPropertyName::IndexForName(e.first.name.c_str())].m_Texture = e.second.m_Texture;
    }
}

// The material a primitive's renderer gets (lower layers reach it through
// RendererServices.h).
InstanceID GetDefaultMaterialInstanceID();
