/*
 * Resolves a clip's hashed bindings to one value on a live object and reads or writes that value
 * through the resulting record. Binding picks a route by custom kind and class ID: a registered
 * custom binding, a script field, a game object's activity or a native component field. The two
 * field routes share one lookup over hash-sorted tables, which are built on first use and kept in
 * the cache. The get and set functions at the end consult no table: they switch on the record's
 * kind and use its raw pointers, so a record holds only while its target lives.
 */
#include "Runtime/animation/GenericAnimationBinding.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/serialization/ScriptingTransferCommands.h"
#include "core/utility/CRC32.h"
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

// Null until created and null again after destruction, which is how the getter knows to build a
// new one.
GenericAnimationBindingCache* gCache = nullptr;

// Judges a node by its own type name and flags alone. kBoundNone keeps only the node itself out of
// a table, since CollectFields still descends into its children.
uint32_t NodeKind(const TypeTreeIterator& node)
{
    // Tested before the type, so a float carrying this flag is refused as well.
    if (node->m_MetaFlag & kNotAnimatableFlag)
        return kBoundNone;
    const char* type = node.Type();
    if (std::strcmp(type, "float") == 0)
        return kBoundFloatField;
    if (std::strcmp(type, "bool") == 0)
        return kBoundBoolField;
    // A UInt8 without the flag falls through to kBoundNone, so plain byte numbers get no entry.
    if (std::strcmp(type, "UInt8") == 0 && (node->m_MetaFlag & kByteIsBoolFlag))
        return kBoundBoolField;
    return kBoundNone;
}

// Depth first below node; crc is the running CRC state of node's path.
void CollectFields(const TypeTreeIterator& node, uint32_t crc, bool topLevel, BoundFieldTable& table)
{
    for (TypeTreeIterator child = node.Children(); child; child = child.Next())
    {
        // Each child starts from a copy of the parent's state, so siblings do not hash into one
        // another. For a float x inside a top-level m_Size the hashed text is m_Size.x; a
        // top-level name gets no leading dot.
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
        // Passes on the running state, not the finalized one stored in the entry: extending a
        // finalized value would give a different hash.
        CollectFields(child, state, false, table);
    }
}

// Resolves the script to its class, then takes the first behaviour in component order whose class
// is that class or derives from it. Of two matching behaviours the second is never reached. The
// result is null when the script cannot be found or has no class.
MonoBehaviour* FindBehaviourOfScript(Velto::GameObject& go, InstanceID scriptID)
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

// Scripts share one class ID, so the script reference tells them apart; other components are found
// by class ID, derived classes included.
Velto::Component* FindTarget(const GenericBinding& binding, Velto::GameObject& go)
{
    if (binding.classID == kClassMonoBehaviour)
        return FindBehaviourOfScript(go, binding.script);
    return go.FindComponentDerivedFrom(binding.classID);
}

// Gives booleans a dead zone around zero: 0.001 and -0.001 still count as false, 0.002 and -1 as
// true. A NaN fails both comparisons and is false.
bool IsTrue(float value)
{
    return value > 0.001f || value < -0.001f;
}

// Returns a running state, not a finished hash; callers finalize it for an entry or extend it with
// further names.
uint32_t ExtendPath(uint32_t crc, bool topLevel, const char* name)
{
    if (!topLevel)
        crc = CRC32Update(crc, ".", 1);
    return CRC32Update(crc, name, std::strlen(name));
}

// Adds one float entry per name, each name joined to the field's path by a dot and placed 4 bytes
// after the one before. A three-component field pos at offset 24 gives pos.x at 24, pos.y at 28
// and pos.z at 32.
void AddFloats(BoundFieldTable& table, uint32_t crc, int32_t offset, std::initializer_list<const char*> names)
{
    int32_t at = offset;
    for (const char* name : names)
    {
        table.entries.push_back({CRC32Finalize(ExtendPath(crc, false, name)), uint32_t(at), kBoundFloatField, -1});
        at += 4;
    }
}

// The commands of one class's serialized fields (nested ranges follow their
// command); adjust turns a field offset into one from the instance.
void CollectScriptFields(const ScriptingTransferCommand* commands, int32_t count, uint32_t crc, bool topLevel,
                         int32_t adjust, BoundFieldTable& table)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const ScriptingTransferCommand& c = commands[i];
        // Clamped to the commands left after this one, so a nested range cannot run past the
        // array. With count 5 and i at 3, a subCommandCount of 4 becomes 1.
        const int32_t nested = c.subCommandCount > 0 ? std::min(c.subCommandCount, count - i - 1) : 0;
        if (c.method != nullptr || c.name == nullptr || c.elementCommand != nullptr)
        {
            // Serialization callbacks and arrays: nothing one curve drives.
            i += nested;
            continue;
        }
        const uint32_t state = ExtendPath(crc, topLevel, c.name);
        const int32_t offset = c.offset + adjust;
        // The 16 taken off in the recursive call rebases nested offsets, so that a nested offset
        // of 16 lands on the structure's first byte. For a structure at 32 the adjust is 16:
        // nested offset 16 ends up at 32 and nested offset 20 at 36.
        if (nested > 0)
        {
            // A structure lives inside the instance; a class elsewhere.
            if (c.elementType == kScriptingElementTypeValueType)
                CollectScriptFields(commands + i + 1, nested, state, false, offset - 16, table);
            // Steps over the nested commands, whether or not the recursion visited them. With i at
            // 3 and two nested commands, i becomes 5 and the loop's increment moves on to 6.
            i += nested;
            continue;
        }
        switch (c.elementKind)
        {
            case kScriptingElementFloat:
                table.entries.push_back({CRC32Finalize(state), uint32_t(offset), kBoundFloatField, -1});
                break;
            case kScriptingElementBool:
                table.entries.push_back({CRC32Finalize(state), uint32_t(offset), kBoundBoolField, -1});
                break;
            // Compound values get no entry under their own path, only one per component, so a
            // curve has to name pos.x and not pos.
            case kScriptingElementVector2:
                AddFloats(table, state, offset, {"x", "y"});
                break;
            case kScriptingElementVector3:
                AddFloats(table, state, offset, {"x", "y", "z"});
                break;
            case kScriptingElementVector4:
            case kScriptingElementQuaternion:
                AddFloats(table, state, offset, {"x", "y", "z", "w"});
                break;
            case kScriptingElementColor:
                AddFloats(table, state, offset, {"r", "g", "b", "a"});
                break;
            case kScriptingElementRect:
                AddFloats(table, state, offset, {"x", "y", "width", "height"});
                break;
            case kScriptingElementObjectReference:
            {
                // References inside nested structures are left out, as are reference fields whose
                // element type is not a class.
                if (!topLevel || c.elementType != kScriptingElementTypeClass)
                    break;
                const ClassID referenced = GetClassIDFromScriptingClass(c.fieldClass);
                // Scripts are not animated by reference.
                if (referenced != kClassIDNone && referenced != kClassObject && referenced != kClassMonoBehaviour)
                    table.entries.push_back(
                        {CRC32Finalize(state), uint32_t(offset), kBoundObjectReferenceField, referenced, c.fieldClass});
                break;
        }
        // Other kinds get no entry, so a curve that names such a field does not bind.
        default: break;
        }
    }
}

// The record of a table entry on a target whose values start at base.
int BindFieldTableEntry(const BoundFieldTable& table, const GenericBinding& binding, Object* target, void* base,
                        GenericBoundCurve& out)
{
    // The binary search relies on the ascending hash order made by both table builders. It stops
    // at the first hash that is not smaller, so equality still has to be tested, and of entries
    // with equal hashes only the first can be reached.
    auto it = std::lower_bound(table.entries.begin(), table.entries.end(), binding.attribute,
                               [](const BoundFieldEntry& e, uint32_t hash) { return e.hash < hash; });
    if (it == table.entries.end() || it->hash != binding.attribute)
        return -1;
    // The entry's kind must agree with the curve's: a float curve aimed at an object reference, or
    // a reference curve aimed at a float, does not bind.
    int code = -1;
    if (!binding.isPPtrCurve && it->kind == kBoundBoolField)
        code = kBoundValueBool;
    else if (!binding.isPPtrCurve && it->kind == kBoundFloatField)
        code = kBoundValueFloat;
    else if (binding.isPPtrCurve && it->kind == kBoundObjectReferenceField)
        code = it->classID;
    else
        return -1;
    // Reached only once the checks have passed, so a failed lookup leaves out untouched. The reset
    // drops leftovers of an earlier binding, such as a custom binding pointer.
    out = GenericBoundCurve();
    // Offsets count from the component for native tables and from the managed instance for script
    // tables, so base and table must come from the same route.
    out.targetPtr = static_cast<uint8_t*>(base) + it->offset;
    out.kind = int32_t(it->kind);
    out.target = target;
    out.referenceClass = it->referenceClass;
    return code;
}
} // namespace

// Walks from the class towards its base until a VeltoEngine class with a known ID turns up. A user
// class thus gets the ID of the engine class it derives from, and an engine class without an ID
// leaves the answer to its parent.
ClassID GetClassIDFromScriptingClass(ScriptingClassPtr klass)
{
    for (ScriptingClassPtr k = klass; k != nullptr; k = ScriptingClassGetParent(k))
    {
        const char* space = ScriptingClassGetNamespace(k);
        if (space == nullptr || std::strcmp(space, "VeltoEngine") != 0)
            continue;
        const char* name = ScriptingClassGetName(k);
        // Mapping scriptable objects to the script class ID also keeps them out of the reference
        // entries made by CollectScriptFields.
        if (std::strcmp(name, "ScriptableObject") == 0)
            return kClassMonoBehaviour;
        const ClassID id = NameToClassID(name);
        if (id != kClassIDNone)
            return id;
    }
    return kClassIDNone;
}

std::unique_ptr<BoundFieldTable> BuildScriptFieldTable(ScriptingClassPtr scriptClass)
{
    auto table = std::make_unique<BoundFieldTable>();
    table->scriptClass = scriptClass;
    table->classID = kClassMonoBehaviour;
    ScriptingTransferCommandList list;
    // The command list lives only in this function. Entries keep hashes, offsets and class
    // pointers, not the names in the commands.
    BuildScriptingTransferCommands(ScriptingTransferKey{kScriptingTypeTreeBuild, 0}, scriptClass, list);
    CollectScriptFields(list.commands.data(), int32_t(list.commands.size()), CRC32Begin(), true, 0, *table);
    // BindFieldTableEntry searches by hash; in an unsorted table it could miss fields that exist.
    std::sort(table->entries.begin(), table->entries.end(),
              [](const BoundFieldEntry& a, const BoundFieldEntry& b) { return a.hash < b.hash; });
    return table;
}

// Takes the offsets from a type tree generated for this very object, so the table fits objects of
// its exact class.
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

// Creates all class slots as null up front; GetClassTable fills them one at a time and the vector
// is not resized afterwards.
GenericAnimationBindingCache::GenericAnimationBindingCache() : m_ClassTables(kClassTableSize)
{
    static const char kIsActive[] = "m_IsActive";
    // The terminating zero is taken off, leaving the 10 characters of the name; counting it would
    // give a hash that no binding of this name matches.
    m_IsActiveHash = CRC32Finalize(CRC32Update(CRC32Begin(), kIsActive, sizeof(kIsActive) - 1));
}

// Stores nothing in the cache but forwards to the shared registry, so it can be called before a
// cache exists.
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
    // IDs outside the vector, such as -1 or 321, are refused instead of growing it.
    if (classID < 0 || classID >= kClassTableSize)
        return nullptr;
    // A reference to the slot itself, so that a table built here stays in the cache for the next
    // object of the class.
    std::unique_ptr<BoundFieldTable>& table = m_ClassTables[size_t(classID)];
    if (table == nullptr)
        table = BuildFieldTable(object);
    return table.get();
}

// The order of the routes matters: a custom kind wins over the class ID, so a custom binding on a
// script or a game object never reaches the field lookup.
int GenericAnimationBindingCache::BindCurve(const GenericBinding& binding, Transform& bound, GenericBoundCurve& out)
{
    if (binding.bindingKind != 0)
        return BindCustom(binding, bound, out);
    if (binding.classID == kClassMonoBehaviour)
        return BindScriptField(binding, bound, out);
    // Reports a float without touching out. A default record keeps kind kBoundNone, which reads as
    // 0 and ignores writes.
    if (binding.classID == kClassAnimator)
        return kBoundValueFloat; // a controller parameter, fed elsewhere
    if (binding.classID == kClassGameObject)
    {
        // The animated root's own activity is never animated.
        if (binding.attribute != m_IsActiveHash || binding.path == 0 || bound.GetGameObjectPtr() == nullptr)
            return -1;
        // No field pointer is set, because the accessors go through the game object's own activity
        // calls.
        out = GenericBoundCurve();
        out.kind = kBoundGameObjectActive;
        out.target = bound.GetGameObjectPtr();
        return kBoundValueBool;
    }
    return BindComponentField(binding, bound, out);
}

// Has fewer routes than BindCurve: object references of native components bind only through a
// custom kind, those of scripts through their field table.
int GenericAnimationBindingCache::BindPPtrCurve(const GenericBinding& binding, Transform& bound,
                                                GenericBoundCurve& out)
{
    if (binding.bindingKind != 0)
        return BindCustom(binding, bound, out);
    if (binding.classID == kClassMonoBehaviour)
        return BindScriptField(binding, bound, out);
    return -1;
}

int GenericAnimationBindingCache::BindScriptField(const GenericBinding& binding, Transform& bound,
                                                  GenericBoundCurve& out)
{
    Velto::GameObject* go = bound.GetGameObjectPtr();
    MonoBehaviour* behaviour = go ? FindBehaviourOfScript(*go, binding.script) : nullptr;
    ScriptingObjectPtr instance = behaviour ? behaviour->GetInstance() : nullptr;
    if (instance == nullptr)
        return -1;
    // The behaviour's own class, not the one the binding names: a script derived from the wanted
    // class has a table of its own.
    ScriptingClassPtr scriptClass = behaviour->GetScriptClass();
    const BoundFieldTable* table = nullptr;
    for (const std::unique_ptr<BoundFieldTable>& t : m_ScriptTables)
        if (t->scriptClass == scriptClass)
        {
            table = t.get();
            break;
        }
    if (table == nullptr)
    {
        m_ScriptTables.push_back(BuildScriptFieldTable(scriptClass));
        // The vector owns the tables through pointers, so its growth does not move a table already
        // in use.
        table = m_ScriptTables.back().get();
    }
    // The behaviour is recorded as the target, while the address is taken inside its managed
    // instance.
    return BindFieldTableEntry(*table, binding, behaviour, instance, out);
}

// Unlike the field routes this one sets no targetPtr: the registered binding reads and writes the
// value itself from the target, kind and customValue.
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
    // The binding decides whether it can drive the attribute. What it puts in value is handed back
    // to it as customValue on each access.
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
    // This may be a component of a derived class, so GetClassTable checks the range again for that
    // object's own class ID.
    Velto::Component* target = go->FindComponentDerivedFrom(binding.classID);
    if (target == nullptr)
        return -1;
    const BoundFieldTable* table = GetClassTable(*target);
    if (table == nullptr)
        return -1;
    // Native offsets count from the object, so target serves as both owner and base.
    return BindFieldTableEntry(*table, binding, target, target, out);
}

// Creates the cache on demand; a call after destruction starts again with empty tables.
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

// Frees the tables with the cache, so references and table pointers taken earlier become invalid.
// Resetting the pointer makes a repeated call harmless.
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
    // Custom kinds arrive here, and so does an object-reference record, whose null binding makes
    // it read as 0.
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
        // Compares raw bytes, so a stored 2 that is set to true becomes 1 and counts as a change.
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
    // Nothing is compared for custom bindings, so false here does not mean that the value stayed
    // the same.
    default:
        if (bound.binding != nullptr)
            bound.binding->SetFloatValue(BoundCurve{bound.target, uint32_t(bound.kind), bound.customValue}, value);
        return false;
    }
}

InstanceID GetBoundCurveIntValue(const GenericBoundCurve& bound)
{
    if (bound.kind == kBoundObjectReferenceField)
        return GetInstanceIDOfScriptingObject(*static_cast<ScriptingObjectPtr*>(bound.targetPtr));
    // Kinds below 20 other than object references hold no reference, so they answer 0, the ID that
    // SetBoundCurveIntValue treats as null.
    if (bound.kind < 20 || bound.binding == nullptr)
        return 0;
    return bound.binding->GetPPtrValue(BoundCurve{bound.target, uint32_t(bound.kind), bound.customValue});
}

bool SetBoundCurveIntValue(const GenericBoundCurve& bound, InstanceID value)
{
    if (bound.kind == kBoundObjectReferenceField)
    {
        // Only an object of the field's type goes in: anything else (or a
        // missing object) stores null.
        ScriptingObjectPtr& slot = *static_cast<ScriptingObjectPtr*>(bound.targetPtr);
        ScriptingObjectPtr next = value != 0 ? ScriptingObjectFromInstanceID(value, 0, bound.referenceClass) : nullptr;
        const bool changed = slot != next;
        slot = next;
        return changed;
    }
    if (bound.kind >= 20 && bound.binding != nullptr)
        bound.binding->SetPPtrValue(BoundCurve{bound.target, uint32_t(bound.kind), bound.customValue}, value);
    return false;
}
