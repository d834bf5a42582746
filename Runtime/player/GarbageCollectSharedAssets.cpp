/*
 * Finds the loaded objects that nothing refers to and deletes them, by mark and sweep.
 * CollectUnusedAssets lists the live objects in a table, picks roots, maps the other instance IDs
 * to table indices and lets GenericSlowGarbageCollector set a reached flag on whatever the roots
 * lead to, through native references and, if asked, the managed heap. Entries left without the
 * flag are deleted in one batch. Table, map and roots are shared by reference between these steps,
 * so their order matters. UnloadUnusedAssetsOperation runs the collection as a queued operation.
 */
#include "Runtime/player/GarbageCollectSharedAssets.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "core/log/LogAssert.h"
#include "core/threads/TimeBase.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/BatchDelete.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/LoadOperationBackend.h"
#include "Runtime/player/PreloadManager.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/procedural/SubstanceSystem.h"

#include <sparsehash/dense_hash_map>
#include <vector>

namespace
{
// Robert Jenkins' 32-bit integer mix.
struct JenkinsHash
{
    // dense_hash_map picks a bucket from the low bits of the hash, so the mix spreads IDs that
    // differ only in a regular pattern. The arithmetic is unsigned: negative IDs and overflow wrap
    // in a defined way.
    size_t operator()(InstanceID id) const
    {
        uint32_t a = static_cast<uint32_t>(id);
        a = (a + 0x7ED55D16u) + (a << 12);
        a = (a ^ 0xC761C23Cu) ^ (a >> 19);
        a = (a + 0x165667B1u) + (a << 5);
        a = (a + 0xD3A2646Cu) ^ (a << 9);
        a = (a + 0xFD7046C5u) + (a << 3);
        a = (a ^ 0xB55A4F09u) ^ (a >> 16);
        return a;
    }
};

constexpr TransferFlags kCollectorTransferFlags = kDontCreateMonoBehaviourScriptWrapper | kBuildTypeTreeForComparison;

// The value passes through float, which keeps about seven digits: 2,500,000 ns becomes 0.0025 s
// and then 2.5 ms.
double ToMilliseconds(uint64_t ticks)
{
    return static_cast<double>(static_cast<float>(TicksToNanoseconds(ticks) * 1e-9) * 1000.0f);
}

// Callback of the managed walk; userData is the collector that BeginManagedWalk passed in. Marking
// only flags entries and pushes them on the stack, so nothing is scanned from inside the walk.
void ReportManagedObjects(ScriptingObjectPtr* objects, int count, void* userData)
{
    GenericSlowGarbageCollector& collector = *static_cast<GenericSlowGarbageCollector*>(userData);
    for (int i = 0; i < count; ++i)
        collector.MarkReachable(GetInstanceIDOfScriptingObject(objects[i]));
}

// The walk reports objects of the veltoEngineObject class, so it needs that class as well as a
// running scripting runtime.
bool CanWalkManagedHeap()
{
    const CommonScriptingClasses* classes = GetCommonScriptingClassesPtr();
    return IsScriptingRuntimeInitialized() && classes != nullptr && classes->veltoEngineObject != nullptr;
}
} // namespace

struct CollectionIndexMap
{
    google::dense_hash_map<InstanceID, uint32_t, JenkinsHash> map;
    CollectionIndexMap()
    {
        // dense_hash_map needs both reserved keys before use, and neither may be stored as a real
        // key: -1 and -2 can't serve as instance IDs here.
        map.set_empty_key(-1);
        map.set_deleted_key(-2);
    }
};

// Objects of these classes are marked reached but never scanned. A class may be listed only if it
// refers to no other object; otherwise what it refers to would stay unmarked and be deleted.
bool HoldsNoReferences(ClassID classID)
{
    switch (classID)
    {
        case 27:
        case 28:
        case 43:
        case 78:
        case 84:
        case 89:
        case 115:
        case 117:
        case 142:
        case 147:
        case 149:
        case 150:
        case 158:
        case 171:
            return true;
        default:
            return false;
    }
}

GenericSlowGarbageCollector::GenericSlowGarbageCollector(dynamic_array<CollectionEntry>& table, CollectionIndexMap& map,
                                                         dynamic_array<uint32_t>& roots, bool walkManagedHeap)
    : m_Table(table), m_Map(map), m_Roots(roots), m_RootCounter(static_cast<int32_t>(roots.size())),
      m_Stack(kMemTempAlloc), m_Transfer(*this, kCollectorTransferFlags, false), m_WalkManagedHeap(walkManagedHeap)
{
    // An entry is pushed only when its reached flag is first set, so the stack never needs more
    // room than the table has entries.
    m_Stack.reserve(table.size());
}

GenericSlowGarbageCollector::~GenericSlowGarbageCollector()
{
    EndManagedWalk();
}

// Receives the references that TransferPPtrVisit finds in an object. The ID is returned unchanged,
// so the visit marks without altering the object's fields.
InstanceID GenericSlowGarbageCollector::GenerateInstanceID(InstanceID id, TransferMetaFlags)
{
    MarkReachable(id);
    return id;
}

void GenericSlowGarbageCollector::MarkReachable(InstanceID id, GenericSlowGarbageCollector& collector)
{
    collector.MarkReachable(id);
}

void GenericSlowGarbageCollector::MarkReachable(InstanceID id)
{
    if (id == 0)
        return;
    auto it = m_Map.map.find(id);
    // IDs missing from the map need no work: they belong to roots flagged before the map was
    // built, to objects taken out of the table, or to objects loaded since.
    if (it == m_Map.map.end())
        return;
    CollectionEntry& entry = m_Table[it->second];
    if ((entry.flags & kCollectionReached) != 0)
        return;
    // The flag is set before the entry is scanned, so a cycle such as A to B to A ends at the
    // second visit to A.
    entry.flags |= kCollectionReached;
    if (!HoldsNoReferences(static_cast<ClassID>(entry.flags & kCollectionClassIDMask)))
        m_Stack.push_back(it->second);
}

// Opens a walk unless it is switched off, already open or not possible yet. In those cases
// m_Liveness keeps its value, and null means that only native references are followed.
void GenericSlowGarbageCollector::BeginManagedWalk(bool fromStatics)
{
    if (!m_WalkManagedHeap || m_Liveness != nullptr || !CanWalkManagedHeap())
        return;
    m_Liveness =
        ScriptingLivenessBegin(GetCommonScriptingClassesPtr()->veltoEngineObject, static_cast<int>(m_Table.size()),
                               &ReportManagedObjects, this, nullptr, nullptr);
    if (m_Liveness != nullptr && fromStatics)
        ScriptingLivenessFromStatics(m_Liveness);
}

void GenericSlowGarbageCollector::MarkWithManagedHeap(bool fromStatics)
{
    BeginManagedWalk(fromStatics);
    // Without a managed walk this single pass is the whole marking.
    MarkAll();
    EndManagedWalk();
    // Later rounds only scan what the last reports marked (the roots are
    // used up); statics were walked once.
    while (m_WalkManagedHeap && HasPendingScans())
    {
        BeginManagedWalk(false);
        MarkAll();
        EndManagedWalk();
    }
}

void GenericSlowGarbageCollector::EndManagedWalk()
{
    if (m_Liveness == nullptr)
        return;
    ScriptingLivenessEnd(m_Liveness);
    m_Liveness = nullptr;
}

// Marks what one object refers to. Frequent classes are read directly through their accessors; the
// rest take the generic reference visit at the end.
void GenericSlowGarbageCollector::ScanObject(uint32_t index)
{
    Object* obj = m_Table[index].object;
    const uint32_t flags = m_Table[index].flags;
    const ClassID classID = static_cast<ClassID>(flags & kCollectionClassIDMask);
    const bool persistent = (flags & kCollectionPersistent) != 0;
    // Scene game objects were taken out of the table, so only a persistent component has an owner
    // worth marking.
    auto markGameObject = [&](Velto::Component& component)
    {
        if (persistent)
        {
            Velto::GameObject* go = component.GetGameObjectPtr();
            MarkReachable(go != nullptr ? go->GetInstanceID() : 0);
        }
    };

    switch (classID)
    {
        case kClassGameObject:
            if (persistent)
                static_cast<Velto::GameObject*>(obj)->MarkComponentsReachable(*this);
            return;
        // Marking owner, children and parent, together with the component marking above, keeps a
        // persistent hierarchy whole: one reached component keeps its game object, the siblings on
        // it and, through the transform, the entire tree.
        case kClassTransform:
        {
            Transform& transform = *static_cast<Transform*>(obj);
            markGameObject(transform);
            for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
                MarkReachable(transform.GetChild(i).GetInstanceID());
            Transform* parent = transform.GetParent();
            MarkReachable(parent != nullptr ? parent->GetInstanceID() : 0);
            return;
        }
        case kClassMeshRenderer:
        {
            MeshRenderer& renderer = *static_cast<MeshRenderer*>(obj);
            markGameObject(renderer);
            for (int i = 0; i < renderer.GetMaterialCount(); ++i)
                MarkReachable(renderer.GetMaterial(i).GetInstanceID());
            MarkReachable(renderer.GetSharedMeshID());
            return;
        }
        case kClassMeshFilter:
        {
            MeshFilter& filter = *static_cast<MeshFilter*>(obj);
            markGameObject(filter);
            MarkReachable(filter.GetSharedMesh());
            return;
        }
        case kClassMonoBehaviour:
        {
            MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(obj);
            markGameObject(behaviour);
            // With the managed heap walked, references are found from the script instance itself,
            // so the generic visit is skipped and only the script asset is marked natively.
            // Without it, the break leads to the generic visit.
            if (m_WalkManagedHeap)
            {
                MarkReachable(behaviour.GetScriptPPtr().GetInstanceID());
                if (m_Liveness != nullptr)
                {
                    if (ScriptingObjectPtr instance = behaviour.GetInstance())
                        ScriptingLivenessFromRoot(instance, m_Liveness);
                    // A running coroutine's enumerator is held by a handle, which
                    // the walk does not follow: walk it from here.
                    CoroutineListNode& list = behaviour.GetCoroutineList();
                    // A null next means the list was never linked. Otherwise it is circular with
                    // the behaviour's own node as sentinel, so the loop stops on coming back to
                    // it.
                    if (list.next != nullptr)
                    {
                        for (CoroutineListNode* node = list.next; node != &list; node = node->next)
                        {
                            if (ScriptingObjectPtr enumerator = CoroutineFromListNode(node)->enumerator)
                                ScriptingLivenessFromRoot(enumerator, m_Liveness);
                        }
                    }
                }
                return;
            }
            break;
        }
        default:
            break;
    }
    obj->TransferPPtrVisit(m_Transfer);
}

// Takes roots from the end and empties the stack after each one. The explicit stack keeps long
// reference chains from using up the call stack.
void GenericSlowGarbageCollector::MarkAll()
{
    for (;;)
    {
        // fetch_sub returns the old value, hence the extra -1: with 3 roots the indices are 2, 1,
        // 0 and then -1, which ends the loop.
        const int32_t next = m_RootCounter.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (next < 0)
        {
            // Back to 0, so that a further call sees -1 at once and finds no roots instead of
            // counting further down.
            m_RootCounter.store(0, std::memory_order_release);
            break;
        }
        ScanObject(m_Roots[static_cast<size_t>(next)]);
        ++m_RootsTaken;
        while (!m_Stack.empty())
        {
            const uint32_t index = m_Stack.back();
            m_Stack.pop_back();
            ScanObject(index);
        }
    }
    // Matters in the later rounds: no roots are left then, and the entries marked by the last walk
    // are scanned only here.
    while (!m_Stack.empty())
    {
        const uint32_t index = m_Stack.back();
        m_Stack.pop_back();
        ScanObject(index);
    }
}

namespace
{
// Flags an entry as reached and lists it for scanning. The flag test prevents a second listing,
// and classes without references are kept but not listed. Roots are indices, which stay valid when
// the table grows.
void MarkRootEntry(dynamic_array<CollectionEntry>& table, dynamic_array<uint32_t>& roots, uint32_t index)
{
    CollectionEntry& entry = table[index];
    if ((entry.flags & kCollectionReached) != 0)
        return;
    entry.flags |= kCollectionReached;
    if (!HoldsNoReferences(static_cast<ClassID>(entry.flags & kCollectionClassIDMask)))
        roots.push_back(index);
}

// Packs the class ID and the state bits into one word, so later steps can filter entries without
// touching the object. The reached bit starts clear.
CollectionEntry MakeEntry(Object* obj)
{
    uint32_t flags = static_cast<uint32_t>(obj->GetCachedClassID()) & kCollectionClassIDMask;
    if (obj->IsPersistent())
        flags |= kCollectionPersistent;
    if ((obj->GetHideFlags() & 32) != 0)
        flags |= kCollectionHideFlag32;
    return CollectionEntry{obj, flags};
}
} // namespace

void CollectUnusedAssets(bool walkManagedHeap)
{
    const uint64_t start = GetMonotonicTicks();
    // Baseline for two later uses: noticing that marking loaded objects, and the number of
    // unloaded assets in the log.
    const size_t liveBefore = Object::GetLiveObjectCount();

    // Live objects, in map order.
    dynamic_array<CollectionEntry> table(kMemTempAlloc);
    {
        std::vector<Object*> objects;
        objects.reserve(liveBefore);
        FindAllObjectsDerivedFrom(kClassObject, objects, false);
        table.reserve(objects.size());
        for (Object* obj : objects)
            table.push_back(MakeEntry(obj));
    }

    // Roots. Removal moves the last entry into the slot, examined next.
    dynamic_array<uint32_t> roots(kMemDynamicArray);
    for (size_t i = 0; i < table.size();)
    {
        const uint32_t flags = table[i].flags;
        const ClassID classID = static_cast<ClassID>(flags & kCollectionClassIDMask);
        const bool persistent = (flags & kCollectionPersistent) != 0;
        const bool hide32 = (flags & kCollectionHideFlag32) != 0;
        // Scene game objects, scene transforms and asset bundles leave the table, so this function
        // neither deletes them nor follows references to them.
        if ((!persistent && (classID == kClassGameObject || classID == kClassTransform)) ||
            classID == kClassAssetBundle)
        {
            // Only the last entry moves, and it moves into slot i. Root indices already stored are
            // all below i, so they stay correct.
            table[i] = table.back();
            table.pop_back();
            continue;
        }
        if (!persistent && classID == kClassMonoBehaviour)
        {
            const Velto::Component* behaviour = static_cast<Velto::Component*>(table[i].object);
            // A script object that is attached to no game object and lacks the hide flag is no
            // root: it survives only if something reaches it.
            if (behaviour->GetGameObjectPtr() != nullptr || hide32)
                MarkRootEntry(table, roots, static_cast<uint32_t>(i));
        }
        else if (!persistent && IsDerivedFrom(classID, kClassComponent))
            MarkRootEntry(table, roots, static_cast<uint32_t>(i));
        else if (hide32)
            MarkRootEntry(table, roots, static_cast<uint32_t>(i));
        // An entry that met none of the tests, such as a persistent asset or a texture created at
        // run time without the hide flag, stays as a candidate for deletion.
        ++i;
    }
    const uint64_t afterFind = GetMonotonicTicks();

    CollectionIndexMap map;
    // Sized up front so that filling the map does not rehash it repeatedly.
    map.map.resize(table.size() * 2);
    for (size_t i = 0; i < table.size(); ++i)
    {
        // Entries already reached are left out: marking them again would do nothing, and a missing
        // ID is treated the same way.
        if ((table[i].flags & kCollectionReached) == 0)
            map.map[table[i].object->GetInstanceID()] = static_cast<uint32_t>(i);
    }
    const uint64_t afterMapping = GetMonotonicTicks();

    // The global managers are roots too. They are found by instance ID, so this has to wait until
    // the map is filled.
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
    {
        Object* manager = GetGlobalManagerPointer(slot);
        if (manager == nullptr)
            continue;
        auto it = map.map.find(manager->GetInstanceID());
        if (it != map.map.end())
            MarkRootEntry(table, roots, it->second);
    }

    {
        // The collector copies the number of roots when it is constructed, so every root must be
        // in the list by now.
        GenericSlowGarbageCollector collector(table, map, roots, walkManagedHeap);
        collector.MarkWithManagedHeap(true);

        // A reference that loaded an object while it was visited leaves that
        // object outside the table, with whatever it refers to unmarked.
        // Take every such newcomer as a reached root and mark again, until
        // marking loads nothing more, so nothing it holds is deleted.
        size_t liveNow = Object::GetLiveObjectCount();
        if (liveNow != liveBefore)
        {
            ErrorString("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or "
                        "crashes.");
            // The first map lacks the entries that were roots, so a second one over the whole
            // table is needed to tell newcomers from known objects.
            google::dense_hash_map<InstanceID, uint32_t, JenkinsHash> known;
            known.set_empty_key(-1);
            known.set_deleted_key(-2);
            size_t knownCount = 0;
            for (;;)
            {
                // Fills in the whole table on the first pass. Later it finds nothing to do,
                // because knownCount is raised with each entry added below.
                for (; knownCount < table.size(); ++knownCount)
                    known[table[knownCount].object->GetInstanceID()] = static_cast<uint32_t>(knownCount);
                std::vector<Object*> objects;
                FindAllObjectsDerivedFrom(kClassObject, objects, false);
                size_t added = 0;
                for (Object* obj : objects)
                {
                    if (known.find(obj->GetInstanceID()) != known.end())
                        continue;
                    // Removed entries (scene objects, bundles) are never candidates.
                    CollectionEntry entry = MakeEntry(obj);
                    table.push_back(entry);
                    const uint32_t index = static_cast<uint32_t>(table.size() - 1);
                    known[obj->GetInstanceID()] = index;
                    ++knownCount;
                    // Mapped too, so references to it are followed (and found reached).
                    map.map[obj->GetInstanceID()] = index;
                    // Flagged at once, so a newcomer is never deleted in this run, whatever refers
                    // to it.
                    table[index].flags |= kCollectionReached;
                    roots.push_back(index);
                    ++added;
                }
                if (added == 0)
                    break;
                // A new collector picks up the new root count. On the first pass the original
                // roots are still listed and are scanned again; flags already set stop that from
                // spreading.
                GenericSlowGarbageCollector again(table, map, roots, walkManagedHeap);
                // Passes false because the statics were walked by the first collector.
                again.MarkWithManagedHeap(false);
                // Leaves only the next pass's newcomers to scan.
                roots.clear();
            }
        }
    }
    const uint64_t afterMark = GetMonotonicTicks();

    // Delete what nothing reached. Entries are looked up again by ID: marking
    // may have run code that destroyed objects.
    dynamic_array<InstanceID> unused(kMemTempAlloc);
    dynamic_array<InstanceID> unusedBehaviours(kMemTempAlloc);
    for (const CollectionEntry& entry : table)
    {
        if ((entry.flags & kCollectionReached) != 0)
            continue;
        unused.push_back(entry.object->GetInstanceID());
        // Script objects go into both lists: this one to be told first, the other to be deleted.
        if ((entry.flags & kCollectionClassIDMask) == static_cast<uint32_t>(kClassMonoBehaviour))
            unusedBehaviours.push_back(entry.object->GetInstanceID());
    }
    // Script objects hear that they go before any of them is deleted; what
    // they run may destroy others, so each is looked up again.
    for (InstanceID id : unusedBehaviours)
    {
        if (MonoBehaviour* behaviour = CastToMonoBehaviour(Object::IDToPointer(id)))
            behaviour->DisableForUnload();
    }
    if (!unused.empty())
        BatchDeleteObjectsByInstanceID(unused.data(), static_cast<int>(unused.size()));
    // Sheets may hold textures just unloaded: materials build them again on use.
    Material::AfterUnusedAssetsUnloaded();
    const uint64_t afterDelete = GetMonotonicTicks();

    const size_t liveAfter = Object::GetLiveObjectCount();
    // The counts are converted before subtracting, since a size_t difference would wrap. If
    // marking loaded more than was deleted, 500 before and 510 after print -10.
    ConsolePrintf("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                  static_cast<int>(liveBefore) - static_cast<int>(liveAfter), static_cast<int>(liveAfter));
    ConsolePrintf("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: "
                  "%f ms)\n\n",
                  ToMilliseconds(afterDelete - start), ToMilliseconds(afterFind - start),
                  ToMilliseconds(afterMapping - afterFind), ToMilliseconds(afterMark - afterMapping),
                  ToMilliseconds(afterDelete - afterMark));
}

// Releases only serialized files; objects are left to IntegrateMainThread. Without a backend there
// is nothing to release.
void UnloadUnusedAssetsOperation::Perform()
{
    if (LoadOperationBackend* pm = GetLoadOperationBackend())
        pm->UnloadUnusedSerializedFiles();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    UploadPendingTextures();
    // Ready outputs reach their textures before unreferenced ones are collected.
    if (SubstanceSystem* system = GetSubstanceSystem(); system != nullptr && system->IsBusy())
        system->Update(false);
    CollectUnusedAssets(m_WalkManagedHeap);
    // Set last, so full progress means that the collection has finished.
    SetProgress(1.0f);
}

// Only queues the work: nothing has been unloaded when this returns, and the caller follows the
// result through the operation.
UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool walkManagedHeap)
{
    UnloadUnusedAssetsOperation* operation = new UnloadUnusedAssetsOperation(walkManagedHeap);
    AddToQueue(operation);
    return operation;
}
