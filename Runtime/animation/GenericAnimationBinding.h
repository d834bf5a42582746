#pragma once
// Binding a clip's hashed curve description (GenericBinding: path hash,
// attribute hash, class, custom binding kind) to one value below a bound
// transform, and reading and writing that value. Native fields are found in
// per-class tables of the animatable fields (float and boolean leaves of
// the class's stored layout, by the CRC-32 of their dotted path), built once
// per class; custom kinds go through the bindings other modules register
// (AnimationServices.h). Main thread; no lock.
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/objects/services/AnimationServices.h"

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
};

// One animatable field of a class's stored layout.
struct BoundFieldEntry
{
    uint32_t hash;   // CRC-32 of the dotted field path
    uint32_t offset; // in the object
    uint32_t kind;   // kBoundFloatField or kBoundBoolField
    int32_t classID; // of a referenced object; -1 otherwise
};

struct BoundFieldTable
{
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

private:
    int BindCustom(const GenericBinding& binding, Transform& bound, GenericBoundCurve& out);
    int BindComponentField(const GenericBinding& binding, Transform& bound, GenericBoundCurve& out);

    std::vector<std::unique_ptr<BoundFieldTable>> m_ClassTables;
    uint32_t m_IsActiveHash = 0;
};

// The process's cache; created and destroyed by the animation module's
// start-up entry.
GenericAnimationBindingCache& GetGenericAnimationBindingCache();
void CreateGenericAnimationBindingCache();
void DestroyGenericAnimationBindingCache();

// The table of the animatable fields of an object's stored layout.
std::unique_ptr<BoundFieldTable> BuildFieldTable(Object& object);

float GetBoundCurveFloatValue(const GenericBoundCurve& bound);
// Whether the stored value changed (custom bindings and game-object activity
// answer false).
bool SetBoundCurveFloatValue(const GenericBoundCurve& bound, float value);
InstanceID GetBoundCurveIntValue(const GenericBoundCurve& bound);
bool SetBoundCurveIntValue(const GenericBoundCurve& bound, InstanceID value);
