#pragma once
// The marking of the unused-asset collection: a flat table of every live
// object, an index map from instance ID, and a scan stack.
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/ObjectDefines.h"
#include "Runtime/objects/serialize/PPtrVisitTransfer.h"
#include "Runtime/player/UnusedAssets.h"

#include <atomic>
#include <cstdint>

class Object;

struct CollectionEntry
{
    Object* object;
    uint32_t flags;
};

enum : uint32_t
{
    kCollectionClassIDMask = 0x1FFFFFFFu,
    kCollectionReached = 1u << 29,
    kCollectionPersistent = 1u << 30,
    kCollectionHideFlag32 = 1u << 31,
};

struct CollectionIndexMap;

// Marks through the table: every reference visited is looked up once and
// scanned at most once.
class GenericSlowGarbageCollector : public GenerateIDFunctor
{
public:
    GenericSlowGarbageCollector(dynamic_array<CollectionEntry>& table, CollectionIndexMap& map,
                                dynamic_array<uint32_t>& roots, bool walkManagedHeap);
    ~GenericSlowGarbageCollector() override;

    InstanceID GenerateInstanceID(InstanceID id, TransferMetaFlags metaFlags) override;

    // Instance ID 0, an ID outside the table and reached entries mark nothing.
    static void MarkReachable(InstanceID id, GenericSlowGarbageCollector& collector);
    void MarkReachable(InstanceID id);
    // Takes roots from the end of the root list, scanning what each reaches.
    void MarkAll();
    void ScanObject(uint32_t index);
    int GetRootsTaken() const { return m_RootsTaken; }

    // The walk reports what the managed heap reaches in batches, the last
    // batch only when it ends; what those reports mark is still to be
    // scanned, and scanning a behaviour walks again. Begin, mark, end, until
    // nothing is left to scan.
    void MarkWithManagedHeap(bool fromStatics);
    void BeginManagedWalk(bool fromStatics);
    void EndManagedWalk();
    bool HasPendingScans() const { return !m_Stack.empty(); }

private:
    dynamic_array<CollectionEntry>& m_Table;
    CollectionIndexMap& m_Map;
    dynamic_array<uint32_t>& m_Roots;
    std::atomic<int32_t> m_RootCounter;
    dynamic_array<uint32_t> m_Stack;
    PPtrVisitTransfer m_Transfer;
    struct ScriptingLivenessState* m_Liveness = nullptr;
    int m_RootsTaken = 0;
    bool m_WalkManagedHeap;
};

// Classes marked when reached but never scanned.
bool HoldsNoReferences(ClassID classID);
