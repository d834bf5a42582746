#include "Runtime/animation/GenericAnimationBinding.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/core/utility/CRC32.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/objects/serialize/TypeTree.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Fields animation must not write.
constexpr uint32_t kNotAnimatableFlag = 0x800000;
// A "UInt8" that holds a boolean.
constexpr uint32_t kByteIsBoolFlag = 0x100;

GenericAnimationBindingCache* gCache = nullptr;

uint32_t NodeKind(const TypeTreeIterator& node)
{
    if (node->m_MetaFlag & kNotAnimatableFlag)
        return kBoundNone;
    const char* type = node.Type();
    if (std::strcmp(type, "float") == 0)
        return kBoundFloatField;
    if (std::strcmp(type, "bool") == 0)
        return kBoundBoolField;
    if (std::strcmp(type, "UInt8") == 0 && (node->m_MetaFlag & kByteIsBoolFlag))
        return kBoundBoolField;
    return kBoundNone;
}

// Depth first below node; crc is the running CRC state of node's path.
void CollectFields(const TypeTreeIterator& node, uint32_t crc, bool topLevel, BoundFieldTable& table)
{
    for (TypeTreeIterator child = node.Children(); child; child = child.Next())
    {
        uint32_t state = crc;
        if (!topLevel)
            state = CRC32Update(state, ".", 1);
        const char* name = child.Name();
        state = CRC32Update(state, name, std::strlen(name));
        const uint32_t kind = NodeKind(child);
        const int32_t offset = child.ByteOffset();
        // Offsets with the top bit set are a script's managed fields.
        if (kind != kBoundNone && offset >= 0)
            table.entries.push_back({CRC32Finalize(state), uint32_t(offset), kind, -1});
        CollectFields(child, state, false, table);
    }
}

Velto::Component* FindBehaviourOfScript(Velto::GameObject& go, InstanceID scriptID)
{
    MonoScript* script = dynamic_instanceid_cast<MonoScript>(Object::IDToPointer(scriptID));
    ScriptingClassPtr wanted = script ? script->GetClass() : nullptr;
    if (wanted == nullptr)
        return nullptr;
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        MonoBehaviour* behaviour = dynamic_instanceid_cast<MonoBehaviour>(&go.GetComponentAtIndex(i));
        if (behaviour == nullptr)
            continue;
        ScriptingClassPtr klass = behaviour->GetScriptClass();
        if (klass != nullptr && (klass == wanted || ScriptingClassIsSubclassOf(klass, wanted)))
            return behaviour;
    }
    return nullptr;
}

Velto::Component* FindTarget(const GenericBinding& binding, Velto::GameObject& go)
{
    if (binding.classID == kClassMonoBehaviour)
        return FindBehaviourOfScript(go, binding.script);
    return go.FindComponentDerivedFrom(binding.classID);
}

bool IsTrue(float value)
{
    return value > 0.001f || value < -0.001f;
}
} // namespace

std::unique_ptr<BoundFieldTable> BuildFieldTable(Object& object)
{
    auto table = std::make_unique<BoundFieldTable>();
    table->classID = object.GetClassID();
    TypeTree tree;
    GenerateTypeTree(object, tree, 0);
    CollectFields(tree.Root(), CRC32Begin(), true, *table);
    std::sort(table->entries.begin(), table->entries.end(),
              [](const BoundFieldEntry& a, const BoundFieldEntry& b) { return a.hash < b.hash; });
    return table;
}

GenericAnimationBindingCache::GenericAnimationBindingCache() : m_ClassTables(kClassTableSize)
{
    static const char kIsActive[] = "m_IsActive";
    m_IsActiveHash = CRC32Finalize(CRC32Update(CRC32Begin(), kIsActive, sizeof(kIsActive) - 1));
}

void GenericAnimationBindingCache::RegisterAnimationBinding(ClassID classID, int customType,
                                                           IAnimationBinding* binding)
{
    RegisterIAnimationBinding(classID, customType, binding);
}

const BoundFieldTable* GenericAnimationBindingCache::GetClassTable(Object& object)
{
    // Keyed by the object's own class: offsets of one class never reach an
    // object of another, even when both answer the same base class ID.
    const ClassID classID = object.GetClassID();
    if (classID < 0 || classID >= kClassTableSize)
        return nullptr;
    std::unique_ptr<BoundFieldTable>& table = m_ClassTables[size_t(classID)];
    if (table == nullptr)
        table = BuildFieldTable(object);
    return table.get();
}

int GenericAnimationBindingCache::BindCurve(const GenericBinding& binding, Transform& bound, GenericBoundCurve& out)
{
    if (binding.bindingKind != 0)
        return BindCustom(binding, bound, out);
    if (binding.classID == kClassMonoBehaviour)
        return -1; // script fields are not animated by these bindings
    if (binding.classID == kClassAnimator)
        return kBoundValueFloat; // a controller parameter, fed elsewhere
    if (binding.classID == kClassGameObject)
    {
        // The animated root's own activity is never animated.
        if (binding.attribute != m_IsActiveHash || binding.path == 0 || bound.GetGameObjectPtr() == nullptr)
            return -1;
        out = GenericBoundCurve();
        out.kind = kBoundGameObjectActive;
        out.target = bound.GetGameObjectPtr();
        return kBoundValueBool;
    }
    return BindComponentField(binding, bound, out);
}

int GenericAnimationBindingCache::BindPPtrCurve(const GenericBinding& binding, Transform& bound,
                                                GenericBoundCurve& out)
{
    if (binding.bindingKind != 0)
        return BindCustom(binding, bound, out);
    return -1;
}

int GenericAnimationBindingCache::BindCustom(const GenericBinding& binding, Transform& bound, GenericBoundCurve& out)
{
    Velto::GameObject* go = bound.GetGameObjectPtr();
    IAnimationBinding* custom = GetIAnimationBinding(binding.bindingKind);
    if (go == nullptr || custom == nullptr)
        return -1;
    Velto::Component* target = FindTarget(binding, *go);
    // The binding casts its target to the class it was registered for: a
    // stored class ID naming another class must not hand it a stranger.
    if (target == nullptr || !target->IsDerivedFromClassID(GetIAnimationBindingClassID(binding.bindingKind)))
        return -1;
    int value = 0;
    const int code = custom->GetValueType(target, binding, &value);
    if (code == -1)
        return -1;
    out = GenericBoundCurve();
    out.customValue = uint32_t(value);
    out.kind = binding.bindingKind;
    out.binding = custom;
    out.target = target;
    return code;
}

int GenericAnimationBindingCache::BindComponentField(const GenericBinding& binding, Transform& bound,
                                                     GenericBoundCurve& out)
{
    Velto::GameObject* go = bound.GetGameObjectPtr();
    if (go == nullptr || binding.classID < 0 || binding.classID >= kClassTableSize)
        return -1;
    Velto::Component* target = go->FindComponentDerivedFrom(binding.classID);
    if (target == nullptr)
        return -1;
    const BoundFieldTable* table = GetClassTable(*target);
    if (table == nullptr)
        return -1;
    auto it = std::lower_bound(table->entries.begin(), table->entries.end(), binding.attribute,
                               [](const BoundFieldEntry& e, uint32_t hash) { return e.hash < hash; });
    if (it == table->entries.end() || it->hash != binding.attribute)
        return -1;
    if (binding.isPPtrCurve)
        return -1;
    int code = -1;
    if (it->kind == kBoundBoolField)
        code = kBoundValueBool;
    else if (it->kind == kBoundFloatField)
        code = kBoundValueFloat;
    else
        return -1;
    out = GenericBoundCurve();
    out.targetPtr = reinterpret_cast<uint8_t*>(target) + it->offset;
    out.kind = int32_t(it->kind);
    out.target = target;
    return code;
}

GenericAnimationBindingCache& GetGenericAnimationBindingCache()
{
    if (gCache == nullptr)
        CreateGenericAnimationBindingCache();
    return *gCache;
}

void CreateGenericAnimationBindingCache()
{
    if (gCache == nullptr)
        gCache = new GenericAnimationBindingCache();
}

void DestroyGenericAnimationBindingCache()
{
    delete gCache;
    gCache = nullptr;
}

float GetBoundCurveFloatValue(const GenericBoundCurve& bound)
{
    switch (bound.kind)
    {
    case kBoundNone: return 0.0f;
    case kBoundFloatField: return *static_cast<const float*>(bound.targetPtr);
    case kBoundBoolField: return *static_cast<const uint8_t*>(bound.targetPtr) != 0 ? 1.0f : 0.0f;
    case kBoundGameObjectActive:
        return static_cast<const Velto::GameObject*>(bound.target)->IsSelfActive() ? 1.0f : 0.0f;
    default:
        if (bound.binding == nullptr)
            return 0.0f;
        return bound.binding->GetFloatValue(BoundCurve{bound.target, uint32_t(bound.kind), bound.customValue});
    }
}

bool SetBoundCurveFloatValue(const GenericBoundCurve& bound, float value)
{
    switch (bound.kind)
    {
    case kBoundNone: return false;
    case kBoundGameObjectActive: static_cast<Velto::GameObject*>(bound.target)->SetActive(IsTrue(value)); return false;
    case kBoundBoolField:
    {
        uint8_t& b = *static_cast<uint8_t*>(bound.targetPtr);
        const uint8_t next = IsTrue(value) ? 1 : 0;
        const bool changed = b != next;
        b = next;
        return changed;
    }
    case kBoundFloatField:
    {
        float& f = *static_cast<float*>(bound.targetPtr);
        // A NaN never equals itself: it counts as a change.
        const bool changed = !(f == value);
        f = value;
        return changed;
    }
    default:
        if (bound.binding != nullptr)
            bound.binding->SetFloatValue(BoundCurve{bound.target, uint32_t(bound.kind), bound.customValue}, value);
        return false;
    }
}

InstanceID GetBoundCurveIntValue(const GenericBoundCurve& bound)
{
    if (bound.kind < 20 || bound.binding == nullptr)
        return 0;
    return bound.binding->GetPPtrValue(BoundCurve{bound.target, uint32_t(bound.kind), bound.customValue});
}

bool SetBoundCurveIntValue(const GenericBoundCurve& bound, InstanceID value)
{
    if (bound.kind >= 20 && bound.binding != nullptr)
        bound.binding->SetPPtrValue(BoundCurve{bound.target, uint32_t(bound.kind), bound.customValue}, value);
    return false;
}
