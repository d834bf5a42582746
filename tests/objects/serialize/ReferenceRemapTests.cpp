// The reference visit: every reference reaches the functor with its meta
// flags, answers replace references only with write back, and the collector
// follows strong references through objects and their components.
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/PPtrVisitTransfer.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/objects/serialize/SerializeTestClasses.h"

#include <gtest/gtest.h>
#include <set>
#include <utility>
#include <vector>

using namespace objects_test;
using serialize_test::TestReferenceHolder;

namespace
{
// Keeps a log of the visit in call order and answers each reference from a lookup table. With the
// table empty every ID is answered with itself, so a test can watch a visit without changing
// anything.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    std::vector<std::pair<InstanceID, TransferMetaFlags>> seen;
    // Old ID to new ID. An ID with no entry, including 0 for a null reference, is answered
    // unchanged.
    std::map<InstanceID, InstanceID> replace;
    InstanceID GenerateInstanceID(InstanceID id, TransferMetaFlags metaFlags) override
    {
        // Logged before the lookup, so the list holds the ID the visit passed in and never the
        // replacement.
        seen.emplace_back(id, metaFlags);
        auto it = replace.find(id);
        return it == replace.end() ? id : it->second;
    }
};

TextAsset* NewAsset(const char* name)
{
    TextAsset* asset = NewObject<TextAsset>();
    asset->SetName(name);
    return asset;
}

// Gathers into a new set on each call, so two calls on the same root can be compared without
// leftovers. A set also drops visiting order and repeats, leaving only membership to check.
std::set<InstanceID> Collect(Object& root)
{
    std::set<InstanceID> ids;
    CollectReferencedInstanceIDs(root, ids);
    return ids;
}
} // namespace

TEST(ReferenceVisit, EveryReferenceReachesTheFunctorWithItsMetaFlags)
{
    TestReferenceHolder* holder = NewObject<TestReferenceHolder>();
    TextAsset* a = NewAsset("a");
    TextAsset* b = NewAsset("b");
    TextAsset* c = NewAsset("c");
    TextAsset* d = NewAsset("d");
    holder->strong = a;
    holder->weak = b;
    holder->plain = c;
    holder->group.inner = d;
    // The second element is null on purpose: empty references are visited too, and it shows up
    // below as ID 0 with the list's flags.
    holder->strongList = {PPtr<Object>(a), PPtr<Object>()};
    holder->rawStrong = b;

    RecordingFunctor functor;
    PPtrVisitTransfer visit(functor, 0, false);
    holder->TransferPPtrVisit(visit);
    // Compared as a vector, so the order of visits counts as well as the flags; reordering the
    // holder's fields breaks this. Flags of enclosing fields are combined with a field's own: the
    // group contributes 0x40 and its inner reference 0, giving 0x40.
    const std::vector<std::pair<InstanceID, TransferMetaFlags>> expected = {
        {0, 0x10041},               // the component's owner (none)
        {a->GetInstanceID(), 0x40}, // strong
        {b->GetInstanceID(), 0x1},  // weak
        {c->GetInstanceID(), 0},    // plain
        {d->GetInstanceID(), 0x40}, // inside the strong group, its own flags 0
        {a->GetInstanceID(), 0x41}, // list elements carry the list's flags
        {0, 0x41},
        {b->GetInstanceID(), 0x40}, // a resolved pointer
    };
    EXPECT_EQ(expected, functor.seen);
    // Guards the balance of the flag stack. A push left behind would leak its bits into every
    // reference visited afterwards.
    EXPECT_EQ(0u, visit.GetCurrentMetaFlags()) << "every push was popped";

    DestroySingleObject(holder);
    for (Object* o :
         {static_cast<Object*>(a), static_cast<Object*>(b), static_cast<Object*>(c), static_cast<Object*>(d)})
        DestroySingleObject(o);
}

TEST(ReferenceVisit, AnswersReplaceReferencesOnlyWithWriteBack)
{
    TestReferenceHolder* holder = NewObject<TestReferenceHolder>();
    TextAsset* from = NewAsset("from");
    TextAsset* to = NewAsset("to");
    // Both passes share one holder, so every field is set again at the top. The second pass then
    // starts from known references whatever the first one did.
    for (bool writeBack : {false, true})
    {
        holder->strong = from;
        holder->group.inner = from;
        holder->strongList = {PPtr<Object>(from)};
        holder->rawStrong = from;
        // A null reference has ID 0, which is not in the table, so it must stay null even when
        // answers are written back.
        holder->weak = PPtr<Object>();
        RecordingFunctor functor;
        functor.replace[from->GetInstanceID()] = to->GetInstanceID();
        PPtrVisitTransfer visit(functor, 0, writeBack);
        holder->TransferPPtrVisit(visit);
        Object* expected = writeBack ? static_cast<Object*>(to) : static_cast<Object*>(from);
        EXPECT_EQ(expected, holder->strong.Get()) << writeBack;
        EXPECT_EQ(expected, holder->group.inner.Get()) << writeBack;
        EXPECT_EQ(expected, holder->strongList[0].Get()) << writeBack;
        // This field is a plain pointer with no ID to overwrite, so write back has to turn the
        // answered ID into the live object.
        EXPECT_EQ(expected, holder->rawStrong) << writeBack;
        EXPECT_TRUE(holder->weak.IsNull());
    }
    DestroySingleObject(holder);
    DestroySingleObject(from);
    DestroySingleObject(to);
}

// The graph: holder reaches second, grouped, listed and itself; second reaches holder and
// throughSecond. That makes five IDs. A collector that did not remember visited objects would
// circle between holder and second forever.
TEST(ReferenceCollection, FollowsStrongReferencesOnlyAndEndsOnCycles)
{
    TestReferenceHolder* holder = NewObject<TestReferenceHolder>();
    TestReferenceHolder* second = NewObject<TestReferenceHolder>();
    TextAsset* weakOnly = NewAsset("weak");
    TextAsset* plainOnly = NewAsset("plain");
    TextAsset* grouped = NewAsset("grouped");
    TextAsset* listed = NewAsset("listed");
    TextAsset* throughSecond = NewAsset("through second");
    holder->strong = second;
    holder->weak = weakOnly;
    holder->plain = plainOnly;
    holder->group.inner = grouped;
    holder->strongList = {PPtr<Object>(listed), PPtr<Object>()};
    holder->rawStrong = holder; // itself
    second->strong = holder;    // a cycle back
    second->rawStrong = throughSecond;

    const std::set<InstanceID> ids = Collect(*holder);
    // The list's flags are 0x41, so listed being here shows that 0x40 makes a reference strong
    // even when 0x1 is set as well. The null list element must not add an ID 0.
    const std::set<InstanceID> expected = {holder->GetInstanceID(), second->GetInstanceID(), grouped->GetInstanceID(),
                                           listed->GetInstanceID(), throughSecond->GetInstanceID()};
    EXPECT_EQ(expected, ids);

    // A stale reference to a destroyed object adds nothing.
    const InstanceID gone = listed->GetInstanceID();
    // The ID is saved beforehand because the pointer dangles after this call. The holder's list
    // still carries that ID, which no longer resolves to an object. The cleanup below leaves
    // listed out for the same reason.
    DestroySingleObject(listed);
    EXPECT_EQ(0u, Collect(*holder).count(gone));

    for (Object* o :
         {static_cast<Object*>(holder), static_cast<Object*>(second), static_cast<Object*>(weakOnly),
          static_cast<Object*>(plainOnly), static_cast<Object*>(grouped), static_cast<Object*>(throughSecond)})
        DestroySingleObject(o);
}

TEST(ReferenceCollection, GameObjectsBringTheirComponentsAndChildrenButNotTheirParent)
{
    Velto::GameObject& parent = NewGameObject("Parent");
    Velto::GameObject& child = NewGameObject("Child");
    TransformOf(child).SetParent(&TransformOf(parent), kWorldPositionStays);
    TestReferenceHolder& holder = AddTestComponent<TestReferenceHolder>(child);
    TextAsset* asset = NewAsset("held");
    holder.strong = asset;

    const std::set<InstanceID> fromParent = Collect(parent);
    // Six IDs from one root: the parent and its Transform, the child and its Transform, then the
    // holder on the child and the asset it holds.
    const std::set<InstanceID> all = {parent.GetInstanceID(), TransformOf(parent).GetInstanceID(),
                                      child.GetInstanceID(),  TransformOf(child).GetInstanceID(),
                                      holder.GetInstanceID(), asset->GetInstanceID()};
    EXPECT_EQ(all, fromParent);

    // From a component: its owner, the owner's other components, the children
    // and what they hold strongly; the father link is weak.
    const std::set<InstanceID> fromHolder = Collect(holder);
    // The same hierarchy entered from below. Only the parent and its Transform are missing
    // compared with the set above.
    const std::set<InstanceID> childSide = {child.GetInstanceID(), TransformOf(child).GetInstanceID(),
                                            holder.GetInstanceID(), asset->GetInstanceID()};
    EXPECT_EQ(childSide, fromHolder);

    // Takes the child and its components along. The asset is only referenced, not owned, so it
    // needs its own destroy call.
    DestroyNow(&parent);
    DestroySingleObject(asset);
}

TEST(KeptAcrossLoads, ObjectsHeldByAFieldOfAKeptObjectSurvive)
{
    LevelLoadingState& state = GetLevelLoadingState();
    // The loading state is shared by the whole process, so entries from earlier tests would spoil
    // the exact comparison below.
    state.keptObjects.clear();
    Velto::GameObject& kept = NewGameObject("Kept");
    TestReferenceHolder& holder = AddTestComponent<TestReferenceHolder>(kept);
    TextAsset* heldStrongly = NewAsset("held strongly");
    TextAsset* heldWeakly = NewAsset("held weakly");
    TextAsset* unreferenced = NewAsset("unreferenced");
    holder.strong = heldStrongly;
    holder.weak = heldWeakly;
    // Only the GameObject is registered. Its Transform, the holder and the strongly held asset
    // have to be found by following references from it.
    AddDontDestroyOnLoad(state, kept);

    std::set<Object*> objects;
    CollectObjectsKeptAcrossLoads(state, objects);
    const std::set<Object*> expected = {&kept, &TransformOf(kept), &holder, heldStrongly};
    EXPECT_EQ(expected, objects);
    EXPECT_EQ(0u, objects.count(heldWeakly));
    EXPECT_EQ(0u, objects.count(unreferenced));

    // Emptied before the object is destroyed, so the shared list never points at a dead object.
    state.keptObjects.clear();
    DestroyNow(&kept);
    for (Object* o :
         {static_cast<Object*>(heldStrongly), static_cast<Object*>(heldWeakly), static_cast<Object*>(unreferenced)})
        DestroySingleObject(o);
}
