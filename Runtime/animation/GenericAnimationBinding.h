#pragma once
// Binding a clip's hashed curve description (GenericBinding: path hash,
// attribute hash, class, custom binding kind) to one value below a bound
// transform, and reading and writing that value. Native fields are found in
// per-class tables of the animatable fields (float and boolean leaves of
// the class's stored layout, by the CRC-32 of their dotted path), built once
// per class; a script's serialized fields likewise per script class (with
// its fields of engine object types, for object-reference curves); custom
// kinds go through the bindings other modules register
// (Runtime/Mono/AnimationBindingRegistry.h). Main thread; no lock.
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Mono/AnimationBindingRegistry.h"
#include "Runtime/objects/ScriptingTypes.h"

class Object;
class Transform;

// What BindCurve answers besides -1 (not bound): a boolean, a float, or the
// class ID of a referenced object.
enum : int
{
    kBoundValueBool = 100001,
    kBoundValueFloat = 100002,
};

enum GenericBoundKind : int32_t
{
    kBoundNone = 0,
    kBoundFloatField = 5,
    kBoundBoolField = 6,
    kBoundGameObjectActive = 7,
    kBoundObjectReferenceField = 9,
    // 20 and above: the custom binding kind.
};

struct GenericBoundCurve
{
    void* targetPtr = nullptr;       // the field
    uint32_t customValue = 0;        // what a custom binding's BindValue gave
    int32_t kind = kBoundNone;
    IAnimationBinding* binding = nullptr;
    Object* target = nullptr; // the object owning the value
    ScriptingClassPtr referenceClass = nullptr; // a script reference field's type
};

// One animatable field of a class's stored layout.
struct BoundFieldEntry
{
    uint32_t hash;   // CRC-32 of the dotted field path
    uint32_t offset; // in the object (a script's: in its managed instance)
    uint32_t kind;   // kBoundFloatField, kBoundBoolField or kBoundObjectReferenceField
    int32_t classID; // of a referenced object; -1 otherwise
    ScriptingClassPtr referenceClass = nullptr; // the reference field's managed type
};

struct BoundFieldTable
{
    ScriptingClassPtr scriptClass = nullptr; // script tables only
    ClassID classID = kClassIDNone;
    std::vector<BoundFieldEntry> entries; // by hash, ascending
};

class GenericAnimationBindingCache
{
public:
    // Class IDs of the class tables: 0 to 320.
    static constexpr int kClassTableSize = 321;

    GenericAnimationBindingCache();

    // A float curve: 100001 or 100002 when bound (out filled), -1 when not
    // (out left empty).
    int BindCurve(const GenericBinding& binding, Transform& bound, GenericBoundCurve& out);
    // An object-reference curve: the referenced class ID when bound, -1 when
    // not.
    int BindPPtrCurve(const GenericBinding& binding, Transform& bound, GenericBoundCurve& out);

    // The table of a class built from an object of exactly that class.
    const BoundFieldTable* GetClassTable(Object& object);

    static void RegisterAnimationBinding(ClassID classID, int customType, IAnimationBinding* binding);

    // Forgets every script table (scripts were reloaded); the next binding
    // of a script class builds its table again.
    void ClearScriptTables() { m_ScriptTables.clear(); }
    size_t GetScriptTableCount() const { return m_ScriptTables.size(); }

private:
    int BindCustom(const GenericBinding& binding, Transform& bound, GenericBoundCurve& out);
    int BindComponentField(const GenericBinding& binding, Transform& bound, GenericBoundCurve& out);
    int BindScriptField(const GenericBinding& binding, Transform& bound, GenericBoundCurve& out);

    std::vector<std::unique_ptr<BoundFieldTable>> m_ClassTables;
    std::vector<std::unique_ptr<BoundFieldTable>> m_ScriptTables;
    uint32_t m_IsActiveHash = 0;
};

// The process's cache; created and destroyed by the animation module's
// start-up entry.
GenericAnimationBindingCache& GetGenericAnimationBindingCache();
void CreateGenericAnimationBindingCache();
void DestroyGenericAnimationBindingCache();

// The table of the animatable fields of an object's stored layout.
std::unique_ptr<BoundFieldTable> BuildFieldTable(Object& object);
// The same for the serialized fields of a script class: floats and
// booleans (also inside value-type fields), and top-level references to
// engine objects other than scripts.
std::unique_ptr<BoundFieldTable> BuildScriptFieldTable(ScriptingClassPtr scriptClass);
// The engine class a managed class wraps or derives from (scriptable
// objects count as scripts); -1 for none.
ClassID GetClassIDFromScriptingClass(ScriptingClassPtr klass);

float GetBoundCurveFloatValue(const GenericBoundCurve& bound);
// Whether the stored value changed (custom bindings and game-object activity
// answer false).
bool SetBoundCurveFloatValue(const GenericBoundCurve& bound, float value);
InstanceID GetBoundCurveIntValue(const GenericBoundCurve& bound);
bool SetBoundCurveIntValue(const GenericBoundCurve& bound, InstanceID value);
