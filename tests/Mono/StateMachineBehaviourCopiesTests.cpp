// The copies of a controller's state-machine behaviours that a controller
// playable keeps for its animator: a copy per animator, unless the script
// class is shared between animators; references without a script are left
// out; destroying the copies spares the shared ones.
#include <gtest/gtest.h>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/AnimatorControllerPlayable.h"
#include "Runtime/animation/kinetra/Controller.h"
#include "tests/Mono/MonoTestSupport.h"
#include "tests/Mono/ScriptCacheTestClasses.h"

namespace
{
// Four references go in and two instances come out: a copy of own, then shared itself. The
// scriptless behaviour and the ID that resolves to nothing are skipped, and the order of the rest
// is kept.
TEST(StateMachineBehaviourCopies, EachAnimatorGetsItsOwnCopyUnlessTheClassIsShared)
{
    monotest::StartScriptCacheTests();
    MonoManager* manager = NewObject<MonoManager>();
    manager->RebuildClassIDMap();

    MonoBehaviour* own = NewObject<MonoBehaviour>();
    own->SetScriptClass(monotest::TestClass("Machine"));
    MonoBehaviour* shared = NewObject<MonoBehaviour>();
    shared->SetScriptClass(monotest::TestClass("Plain")); // marked shared between animators
    MonoBehaviour* scriptless = NewObject<MonoBehaviour>();

    AnimatorController* controller = NewObject<AnimatorController>();
    controller->SetControllerConstant(kinetra::memory::New<kinetra::ControllerConstant>(controller->GetBlobAllocator()),
                                      0);
    dynamic_array<PPtr<MonoBehaviour>>& list = controller->GetStateMachineBehavioursForEdit();
    list.push_back(PPtr<MonoBehaviour>(own));
    list.push_back(PPtr<MonoBehaviour>(shared));
    list.push_back(PPtr<MonoBehaviour>(scriptless));
    list.push_back(PPtr<MonoBehaviour>::FromInstanceID(123456)); // gone

    kinetra::memory::KinetraAllocator heap(kMemAnimation);
    AnimatorControllerPlayable* playable = CreateAnimatorControllerPlayable(heap);
    playable->SetController(controller);
    // The animator parameter is taken as an Object, so a plain behaviour can stand for it.
    Object* animator = NewObject<MonoBehaviour>();
    playable->CreateStateMachineBehaviours(animator);
    ASSERT_EQ(playable->GetStateMachineBehaviourInstances().size(), 2u);
    EXPECT_TRUE(playable->HasStateMachineBehaviours());
    // Index 0 belongs to own, the first reference in the list. A different instance ID with the
    // same script class shows that it is a copy and not the original.
    const InstanceID copyID = playable->GetStateMachineBehaviourInstances()[0];
    EXPECT_NE(copyID, own->GetInstanceID());
    MonoBehaviour* copy = dynamic_cast<MonoBehaviour*>(Object::IDToPointer(copyID));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetScriptClass(), own->GetScriptClass());
    EXPECT_EQ(copy->GetHideFlags(), 61);
    EXPECT_EQ(playable->GetStateMachineBehaviourInstances()[1], shared->GetInstanceID());
    // The sender answers with the same list.
    uint32_t count = 0;
    const int32_t* behaviours = playable->GetBehaviours(count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(behaviours[0], copyID);
    // Compares addresses: the playable hands out the controller's own description, not a duplicate
    // of it.
    EXPECT_EQ(playable->GetBehaviourDescription(), &controller->GetStateMachineBehaviourDescription());

    // A repeated call must not append. If it did, the list would grow from 2 to 4 and the first
    // copy would have a twin.
    playable->CreateStateMachineBehaviours(animator);
    EXPECT_EQ(playable->GetStateMachineBehaviourInstances().size(), 2u) << "made once";

    // Empties the list and destroys only what the playable made itself. Both originals must still
    // be found by their IDs, since the controller's list goes on referring to them.
    playable->DestroyStateMachineBehaviours();
    EXPECT_TRUE(playable->GetStateMachineBehaviourInstances().empty());
    EXPECT_EQ(Object::IDToPointer(copyID), nullptr) << "the copy is gone";
    EXPECT_EQ(Object::IDToPointer(shared->GetInstanceID()), shared) << "the shared one stays";
    EXPECT_EQ(Object::IDToPointer(own->GetInstanceID()), own);

    // The playable goes first: it was created from heap, a local of this test, and still refers to
    // the controller that is deleted below.
    ReleaseRecursive(playable);
    playable->DestroyTree(heap);
    // The copy is absent from this list because DestroyStateMachineBehaviours has already
    // destroyed it.
    for (Object* o : std::initializer_list<Object*>{controller, own, shared, scriptless, animator})
        DestroySingleObject(o);
    DeleteObject(manager);
}
} // namespace
