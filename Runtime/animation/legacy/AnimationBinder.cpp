/*
 * Resolves animation curves, each named by a path, class and attribute, to writable targets on a
 * transform hierarchy, and writes sampled floats into them. Keys first go through ComputeHash and
 * are gathered without duplicates in a CurveIDLookup, whose insertion order gives each curve its
 * index. BindCurves then finds the object for each key and asks CalculateTargetPtr for an address
 * and a packed kind word, storing the result under that same index. SetFloatValue later reads the
 * kind word back to choose how to write, so the packing and unpacking must stay in step.
 */
#include "Runtime/animation/legacy/AnimationBinder.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/animation/GenericAnimationBinding.h"
#include "core/utility/CRC32.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/ShaderPropertyNames.h"
#include "Runtime/shaders/Material.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
// Bucket counts must be powers of two, because Slot turns a hash into a position with a bit mask;
// doubling in Grow keeps that true.
constexpr size_t kMinBuckets = 32;
constexpr size_t kReservedBuckets = 4096;
constexpr char kBlendShapePrefix[] = "blendShape.";
constexpr size_t kBlendShapePrefixLength = sizeof(kBlendShapePrefix) - 1;

// Values from -0.001 to 0.001 count as false, so a curve that ends a hair away from zero still
// switches off. NaN fails both comparisons and is false too.
bool IsTrue(float v)
{
    return v > 0.001f || v < -0.001f;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Returns the first match in component order. A behaviour whose class derives from the script's
// class also matches, and a script without a class matches nothing.
MonoBehaviour* FindBehaviourOfScript(Velto::GameObject& go, const MonoScript* script)
{
    ScriptingClassPtr wanted = script != nullptr ? script->GetClass() : nullptr;
    if (wanted == nullptr)
        return nullptr;
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        if (go.GetComponentClassIDAtIndex(i) != kClassMonoBehaviour)
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(go.GetComponentAtIndex(i));
        ScriptingClassPtr klass = behaviour.GetScriptClass();
        if (klass != nullptr && (klass == wanted || ScriptingClassIsSubclassOf(klass, wanted)))
            return &behaviour;
    }
    return nullptr;
}

Object* ChooseTarget(Velto::GameObject& go, const CurveID& key)
{
    switch (key.classID)
    {
    case kClassGameObject:
        return &go;
    // Material curves are aimed at the renderer, since the attribute may carry a slot number that
    // only has meaning there.
    case kClassMaterial:
        return go.FindComponentDerivedFrom(kClassRenderer);
    case kClassMonoBehaviour:
        return FindBehaviourOfScript(go, key.script);
    default:
        // A negative class ID yields null, which CalculateTargetPtr reports as unbound.
        return key.classID >= 0 ? go.FindComponentDerivedFrom(key.classID) : nullptr;
    }
}

// "[n].name", "name", "name.x" ... for a renderer's material slot n.
bool ParseMaterialAttribute(const std::string& attribute, void*& address, uint32_t& kindWord, int32_t& propertyID)
{
    size_t start = 0;
    long slot = 0;
    if (!attribute.empty() && attribute[0] == '[')
    {
        // With a slot prefix, the name begins after the first dot: "[2]._Color.g" gives slot 2 and
        // leaves "_Color.g" to be split again below.
        const size_t dot = attribute.find('.');
        if (dot == std::string::npos)
            return false;
        slot = std::atol(attribute.c_str() + 1);
        // A slot outside the renderer's list is no target, whatever the count.
        if (slot < 0 || slot > 0xFFFF)
            return false;
        start = dot + 1;
    }
    const std::string rest = attribute.substr(start);
    const size_t dot = rest.find('.');
    uint32_t kind = kLegacyBindMaterialFloat;
    uint32_t component = 0;
    std::string name = rest;
    if (dot != std::string::npos)
    {
        name = rest.substr(0, dot);
        const std::string suffix = rest.substr(dot + 1);
        const char c = suffix.empty() ? '\0' : suffix[0];
        const char last = attribute.back();
        kind = kLegacyBindMaterialVectorComponent;
        switch (c)
        {
        case 'x': component = 0; break;
        case 'y': component = 1; break;
        case 'z': component = 2; break;
        case 'w': component = 3; break;
        case 'r':
            // Unlike the other letters, which are judged by the first character alone, r must be
            // the whole suffix; a longer word starting with r is refused.
            if (suffix != "r")
                return false;
            component = 0;
            break;
        case 'g': component = 1; break;
        case 'b': component = 2; break;
        case 'a': component = 3; break;
        // Scale and offset share one four-part value: scale takes components 0 and 1, offset 2 and
        // 3. The axis comes from the attribute's last character, so "_MainTex.offset.y" gives
        // component 3.
        case 's':
            kind = kLegacyBindMaterialScaleOffsetComponent;
            component = last == 'x' ? 0 : 1;
            break;
        case 'o':
            kind = kLegacyBindMaterialScaleOffsetComponent;
            component = last == 'x' ? 2 : 3;
            break;
        default:
            return false;
        }
    }
    propertyID = FastPropertyName::IndexForName(name.c_str());
    // Kind sits in bits 0-3, the low 24 bits of the property ID in bits 4-27 and the component
    // from bit 28. For "_Color.g" the component is 1, which adds 0x10000000. The uncut ID is
    // passed on separately in propertyID.
    kindWord = kind | component << 28 | (uint32_t(propertyID) & 0xFFFFFF) << 4;
    // The slot number itself travels in the pointer, so slot 0 yields a null address for a valid
    // binding. Success has to be read from the return value or the kind word, and this address
    // must not be dereferenced.
    address = reinterpret_cast<void*>(static_cast<uintptr_t>(slot));
    return true;
}

// A field of the object's stored layout, by its dotted path.
bool BindField(int32_t classID, Object* target, const std::string& attribute, void*& address, uint32_t& kindWord)
{
    std::unique_ptr<BoundFieldTable> scriptTable;
    const BoundFieldTable* table = nullptr;
    void* base = target;
    if (classID == kClassMonoBehaviour)
    {
        // A script's layout is its class's: looked at anew every time.
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(target);
        ScriptingObjectPtr instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
        if (instance == nullptr)
            return false;
        // The table lives only until this function returns; that is enough, since the resulting
        // address points into the script instance and not into the table.
        scriptTable = BuildScriptFieldTable(behaviour->GetScriptClass());
        table = scriptTable.get();
        base = instance;
    }
    else
        table = GetGenericAnimationBindingCache().GetClassTable(*target);
    if (table == nullptr)
        return false;
    // Entries are found by the CRC-32 of the whole dotted path, and the binary search relies on
    // the table being sorted by hash.
    const uint32_t hash = CRC32Finalize(CRC32Update(CRC32Begin(), attribute.data(), attribute.size()));
    auto it = std::lower_bound(table->entries.begin(), table->entries.end(), hash,
                               [](const BoundFieldEntry& e, uint32_t h) { return e.hash < h; });
    if (it == table->entries.end() || it->hash != hash)
        return false;
    switch (it->kind)
    {
    case kBoundFloatField:
        kindWord = kLegacyBindFloat;
        break;
    case kBoundBoolField:
        kindWord = kLegacyBindFloatToBool;
        break;
    // Object references bind only when the field holds a material or a sprite; other reference
    // types are refused.
    case kBoundObjectReferenceField:
        if (it->classID == kClassMaterial)
            kindWord = kLegacyBindMaterialPPtr;
        else if (it->classID == kClassSprite)
            kindWord = kLegacyBindSpritePPtr;
        else
            return false;
        break;
    default:
        return false;
    }
    address = static_cast<uint8_t*>(base) + it->offset;
    return true;
}
} // namespace

// Shifts in four bits per character and folds the top nibble back down, so the result always fits
// in 28 bits. Empty text gives 0, and "ab" gives 97 * 16 + 98 = 1650. Characters are
// sign-extended, so bytes above 127 hash the same whether or not plain char is signed.
uint32_t CurveTextHash(const std::string& text)
{
    uint32_t h = 0;
    for (const char ch : text)
    {
        h = (h << 4) + uint32_t(int32_t(static_cast<signed char>(ch)));
        const uint32_t g = h & 0xF0000000u;
        h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

// Must run after path or attribute changes and before the key is looked up, as the lookup uses the
// stored hash. Only those two texts enter it; keys differing elsewhere collide and are left to
// operator==. Results 0 and 1 are raised to 2.
void CurveID::ComputeHash()
{
    const uint32_t h = CurveTextHash(path) ^ 4u ^ CurveTextHash(attribute);
    hash = h < 2 ? 2 : h;
}

// ---- lookup ------------------------------------------------------------------------------------------------------

CurveIDLookup::CurveIDLookup() : m_Buckets(kReservedBuckets, -1)
{
    m_Keys.reserve(kReservedBuckets / 4);
}

// Returns the bucket holding the key, or the free one where it would go. The step grows by one
// each time, so hash 5 tries 5, 6, 8, 11 and so on; with a power-of-two size this reaches every
// bucket. The loop ends because Insert keeps more than half of them free.
size_t CurveIDLookup::Slot(const CurveID& key) const
{
    const size_t mask = m_Buckets.size() - 1;
    size_t i = key.hash & mask;
    for (size_t probe = 1; m_Buckets[i] >= 0 && !(m_Keys[size_t(m_Buckets[i])] == key); ++probe)
        i = (i + probe) & mask;
    return i;
}

int CurveIDLookup::Find(const CurveID& key) const
{
    return m_Buckets[Slot(key)];
}

// Returns the existing index for a key already present, otherwise appends a copy. Indices are
// positions in m_Keys, so they stay valid when the buckets grow.
int CurveIDLookup::Insert(const CurveID& key)
{
    size_t slot = Slot(key);
    if (m_Buckets[slot] >= 0)
        return m_Buckets[slot];
    // With 4096 buckets, the 2048th key triggers growth. The slot found earlier is then stale,
    // because the mask has changed, and has to be searched again.
    if ((m_Keys.size() + 1) * 2 >= m_Buckets.size())
    {
        Grow();
        slot = Slot(key);
    }
    const int index = static_cast<int>(m_Keys.size());
    m_Keys.push_back(key);
    m_Buckets[slot] = index;
    return index;
}

void CurveIDLookup::Grow()
{
    // Only the buckets are rebuilt. The keys are distinct, so Slot lands on a free bucket for
    // each.
    m_Buckets.assign(std::max(kMinBuckets, m_Buckets.size() * 2), -1);
    for (size_t k = 0; k < m_Keys.size(); ++k)
        m_Buckets[Slot(m_Keys[k])] = static_cast<int32_t>(k);
}

// ---- binding -----------------------------------------------------------------------------------------------------

namespace AnimationBinder
{
int InsertCurveID(CurveIDLookup& lookup, const CurveID& key)
{
    return lookup.Insert(key);
}

bool CalculateTargetPtr(int32_t classID, Object* target, const std::string& attribute, void*& address,
                        uint32_t& kindWord, int32_t& propertyID)
{
    // The outputs are reset first, so a failed call leaves no values from an earlier binding.
    address = nullptr;
    kindWord = kLegacyBindNone;
    propertyID = -1;
    if (target == nullptr)
        return false;
    bool bound = false;
    if (classID == kClassGameObject && attribute == "m_IsActive")
    {
        kindWord = kLegacyBindActive;
        address = target;
        return true;
    }
    if (classID == kClassTransform)
    {
        Transform* t = static_cast<Transform*>(target);
        // The sampler writes the channels through the transform itself.
        if (attribute == "m_LocalPosition")
            kindWord = kLegacyBindPosition;
        else if (attribute == "m_LocalScale")
            kindWord = kLegacyBindScale;
        else if (attribute == "m_LocalRotation")
            kindWord = kLegacyBindRotation;
        // Only the exact whole-channel names stop here; other transform attributes, such as a
        // single component, go on to the field table.
        if (kindWord != kLegacyBindNone)
        {
            address = t;
            return true;
        }
    }
    // Returns even on failure: the target is a renderer here, so a field lookup would search the
    // wrong object's layout.
    if (classID == kClassMaterial)
    {
        bound = ParseMaterialAttribute(attribute, address, kindWord, propertyID);
        if (!bound)
            address = nullptr, kindWord = kLegacyBindNone, propertyID = -1;
        return bound;
    }
    if (classID == kClassSkinnedMeshRenderer && StartsWith(attribute, kBlendShapePrefix))
    {
        SkinnedMeshRenderer* renderer = dynamic_cast<SkinnedMeshRenderer*>(target);
        Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
        if (mesh != nullptr)
        {
            const int index =
                mesh->GetBlendShapeData().FindChannelByName(attribute.c_str() + kBlendShapePrefixLength);
            if (index >= 0)
            {
                // The channel index fills the bits above the kind: channel 5 is stored as 5 << 4,
                // and SetFloatValue shifts it back. An unknown shape name falls through to the
                // field lookup.
                kindWord = kLegacyBindBlendShape | uint32_t(index) << 4;
                address = renderer;
                return true;
            }
        }
    }
    bound = BindField(classID, target, attribute, address, kindWord);
    if (!bound)
        address = nullptr, kindWord = kLegacyBindNone;
    return bound;
}

void BindCurves(const CurveIDLookup& lookup, Transform& root, std::vector<LegacyBoundCurve>& bound,
                std::vector<Transform*>& affected, int32_t& channels)
{
    // One entry per key, in lookup order, so an index returned by Insert also addresses the bound
    // curve. Entries for keys that can't be resolved keep their default state.
    bound.assign(lookup.Keys().size(), LegacyBoundCurve());
    affected.clear();
    channels = 0;
    std::vector<Transform*> marked;
    for (size_t i = 0; i < lookup.Keys().size(); ++i)
    {
        const CurveID& key = lookup.Keys()[i];
        Transform* t = key.path.empty() ? &root : root.FindRelative(key.path.c_str(), false);
        Velto::GameObject* go = t != nullptr ? t->GetGameObjectPtr() : nullptr;
        if (go == nullptr)
            continue;
        Object* target = key.classID == kClassTransform ? t : ChooseTarget(*go, key);
        void* address = nullptr;
        uint32_t kindWord = 0;
        int32_t propertyID = -1;
        if (!CalculateTargetPtr(key.classID, target, key.attribute, address, kindWord, propertyID))
            continue;
        if (key.classID == kClassTransform)
        {
            // Several curves often drive one transform, for example position and rotation; it is
            // marked once.
            if (std::find(marked.begin(), marked.end(), t) == marked.end())
                marked.push_back(t);
            // Matching by prefix lets component curves such as "m_LocalRotation.x" set the flag
            // too. The flags are a union over all bound transform curves, not a record per
            // transform.
            if ((channels & kRotationChanged) == 0 && StartsWith(key.attribute, "m_LocalRotation"))
                channels |= kRotationChanged;
            if ((channels & kPositionChanged) == 0 && StartsWith(key.attribute, "m_LocalPosition"))
                channels |= kPositionChanged;
            if ((channels & kScaleChanged) == 0 && StartsWith(key.attribute, "m_LocalScale"))
                channels |= kScaleChanged;
        }
        LegacyBoundCurve& b = bound[i];
        b.targetAddress = address;
        b.kindWord = kindWord;
        b.kind = kindWord & 0xF;
        b.target = target;
        // The target can't be null here, since CalculateTargetPtr refuses a null one.
        b.targetInstanceID = target->GetInstanceID();
        b.propertyID = propertyID;
    }
    // Depth first from the root, parents first; nothing below a written one.
    struct Walk
    {
        const std::vector<Transform*>& marked;
        std::vector<Transform*>& out;
        void operator()(Transform& t) const
        {
            if (std::find(marked.begin(), marked.end(), &t) != marked.end())
            {
                out.push_back(&t);
                // If both an arm and the hand below it are animated, only the arm is listed, as
                // its subtree already includes the hand.
                return;
            }
            for (size_t c = 0; c < t.GetChildrenCount(); ++c)
                (*this)(t.GetChild(c));
        }
    };
    Walk{marked, affected}(root);
}

// Returns whether the value was written. Kinds that don't take a single float, such as whole
// transform channels and object references, return false.
bool SetFloatValue(const LegacyBoundCurve& bound, float v)
{
    switch (bound.kind)
    {
    case kLegacyBindFloat:
        std::memcpy(bound.targetAddress, &v, sizeof(v));
        return true;
    case kLegacyBindFloatToBool:
        *static_cast<uint8_t*>(bound.targetAddress) = IsTrue(v) ? 1 : 0;
        return true;
    case kLegacyBindBlendShape:
        static_cast<SkinnedMeshRenderer*>(bound.target)->SetBlendShapeWeight(bound.kindWord >> 4, v);
        return true;
    case kLegacyBindActive:
        static_cast<Velto::GameObject*>(bound.target)->SetActive(IsTrue(v));
        return true;
    case kLegacyBindMaterialFloat:
    case kLegacyBindMaterialVectorComponent:
    case kLegacyBindMaterialScaleOffsetComponent:
    {
        Renderer* renderer = static_cast<Renderer*>(bound.target);
        const int slot = static_cast<int>(reinterpret_cast<uintptr_t>(bound.targetAddress));
        // Binding accepts any slot up to 65535 without asking the renderer, so the real material
        // count is checked on each write.
        if (slot < 0 || slot >= renderer->GetMaterialCount())
            return false;
        Material* material = renderer->GetInstantiatedMaterial(slot, 0);
        if (material == nullptr)
            return false;
        // The kind word is unsigned, so the shift brings down the component alone, with the
        // property bits dropped.
        const int component = int(bound.kindWord >> 28);
        if (bound.kind == kLegacyBindMaterialFloat)
            material->SetFloat(bound.propertyID, v);
        else if (bound.kind == kLegacyBindMaterialVectorComponent)
            material->SetColorComponent(bound.propertyID, component, v);
        else
            material->SetTextureScaleOffsetComponent(bound.propertyID, component, v);
        return true;
    }
    default:
        return false;
    }
}
} // namespace AnimationBinder
