#pragma once
// Instantiation: copies of any object at run time. A game object or component
// is copied with its whole game object hierarchy; references between the
// copies are redirected to the copies, references outside stay.
#include "core/base/Service.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/BaseObject.h"

struct RemapPair
{
    InstanceID source;
    InstanceID clone;
};

// Source -> clone instance IDs, sorted by source ID after production.
class TempRemapTable
{
public:
    TempRemapTable() : m_Pairs(kMemTempAlloc) {}
    void Reserve(size_t count) { m_Pairs.reserve(count); }
    void Add(InstanceID source, InstanceID clone) { m_Pairs.push_back(RemapPair{source, clone}); }
    void Sort();
    // The clone of source, or 0 when source is not in the table.
    InstanceID Find(InstanceID source) const;
    // The clone's ID for an ID in the table, else the ID itself (0 stays 0).
    InstanceID GenerateInstanceID(InstanceID id) const;
    size_t size() const { return m_Pairs.size(); }
    const RemapPair& operator[](size_t i) const { return m_Pairs[i]; }

private:
    dynamic_array<RemapPair> m_Pairs;
};

Object* InstantiateObject(Object& source);
Object* InstantiateObjectAt(Object& source, const Vector3f& position, const Quaternionf& rotation);
Object* InstantiateObjectAtNoAwake(Object& source, const Vector3f& position, const Quaternionf& rotation,
                                   TempRemapTable& table);
Object* CloneObjectImpl(Object& source, TempRemapTable& table);
void CollectAndProduceClones(Object& source, TempRemapTable& table);
void AwakeClonedObjects(TempRemapTable& table);

// Copies the serialized fields of every source in the table (game objects and
// transforms excepted, whose structure the production rebuilt) into its clone
// through the in-memory binary transfer, then remaps the clone's references.
// The transfer framework installs this step; until then clones keep the
// values their production gave them.
// Provided as Service<const CloneDataCopy>.
struct CloneDataCopy
{
    void (*copy)(const TempRemapTable& table);
};
