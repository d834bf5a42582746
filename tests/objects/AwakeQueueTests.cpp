// The awake-after-load queue: the class order, registration and the two
// waking orders of script components.
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/objects/AwakeFromLoadQueue.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "tests/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

using namespace objects_test;
using Velto::GameObject;

// Sorts objects into an AwakeFromLoadQueue, enters loaded ones in the ID map and wakes them,
// checking the queue index, the moment an ID becomes findable and the waking order. Test recorders
// report each wake to the shared ReceivedMessages list, which is cleared just before waking so
// that it holds that batch alone. Script components are judged by the queue's own entries instead.
// The tests delete the objects themselves once the queue has run.
TEST(AwakeQueue, ObjectsGoToTheQueueOfTheirClass)
{
    EnsureObjectModel();
    GameObject& go = NewGameObject("Parent");
    GameObject& child = NewGameObject("Child");
    TransformOf(child).SetParent(&TransformOf(go), kWorldPositionStays);
    struct Case
    {
        ClassID classID;
        int queue;
    };
    const Case cases[] = {
        {kClassAnimator, 8},   {kClassMonoBehaviour, 10}, {kClassRigidbody2D, 4}, {kClassPolygonCollider2D, 5},
        {kClassCanvas, 2},     {kClassRectTransform, 3},  {kClassGameObject, 6},  {kClassCamera, 6},
        {kClassTagManager, 0}, {kClassRenderSettings, 0}, {kClassMesh, 1},        {kClassMonoScript, 1},
    };
    for (const Case& c : cases)
    {
        Object* obj = Object::Produce(c.classID, 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(obj, nullptr) << c.classID;
        EXPECT_EQ(AwakeFromLoadQueue::DetermineQueueIndex(*obj), c.queue) << ClassIDToName(c.classID);
        DeleteObject(obj);
    }
    // Both are transforms, so the class alone does not decide: one without a parent gets the root
    // queue, one with a parent goes in with the game objects and components.
    EXPECT_EQ(AwakeFromLoadQueue::DetermineQueueIndex(TransformOf(go)), AwakeFromLoadQueue::kRootTransformQueue);
    EXPECT_EQ(AwakeFromLoadQueue::DetermineQueueIndex(TransformOf(child)),
              AwakeFromLoadQueue::kGameObjectAndComponentQueue);
    DestroyNow(&go);
}

TEST(AwakeQueue, LoadedObjectsAreRegisteredThenWokenByInstanceIDAndGoneOnesAreSkipped)
{
    EnsureObjectModel();
    std::vector<TestRecorder*> loaded;
    AwakeFromLoadQueue queue(kMemTempAlloc);
    for (InstanceID id : {30, 10, 20})
    {
        TestRecorder* r = static_cast<TestRecorder*>(
            Object::Produce(kClassTestRecorder, id, kMemBaseObject, kCreateObjectFromLoadingThread));
        loaded.push_back(r);
        queue.Add(*r);
    }
    // Objects made for the loading thread stay out of the ID map until the queue registers them;
    // adding them to the queue is not enough.
    EXPECT_EQ(Object::IDToPointer(10), nullptr);
    queue.RegisterObjectsInIDMap();
    EXPECT_EQ(Object::IDToPointer(10), loaded[1]);

    // The queue still has an entry for this ID, so AwakeAll must notice that the object is gone
    // instead of using what it was given.
    DeleteObject(loaded[2]); // ID 20 goes before its turn
    ReceivedMessages().clear();
    queue.AwakeAll();
    std::vector<InstanceID> woken;
    for (const Received& r : ReceivedMessages())
        woken.push_back(r.receiver);
    // Added as 30, 10, 20, the batch sorts to 10, 20, 30, and the deleted 20 drops out.
    EXPECT_EQ(woken, (std::vector<InstanceID>{10, 30}));
    EXPECT_EQ(loaded[0]->postLoadModes, std::vector<int>{kPostLoadFromFile});
    DeleteObject(loaded[0]);
    DeleteObject(loaded[1]);
}

TEST(AwakeQueue, ScriptsWakeByExecutionOrderThenGreaterInstanceIDFirst)
{
    KeptInstanceIDCounter keptCounter;
    EnsureObjectModel();
    MonoScript* early = NewObject<MonoScript>();
    early->SetExecutionOrder(-5);
    MonoScript* normal = NewObject<MonoScript>();
    // With the counter at -10 the next three objects get -12, -14 and -16. The MonoScripts are
    // made before this so that they do not use up those IDs.
    SetRunTimeInstanceIDCounter(-10);
    std::vector<MonoBehaviour*> scripts;
    for (MonoScript* script : {normal, normal, early})
    {
        MonoBehaviour* b = NewObject<MonoBehaviour>();
        b->SetScript(nullptr, nullptr, script);
        scripts.push_back(b);
    }
    ASSERT_EQ(scripts[0]->GetInstanceID(), -12);
    EXPECT_EQ(GetScriptExecutionOrder(scripts[2]->GetInstanceID()), -5);
    EXPECT_EQ(GetScriptExecutionOrder(early->GetInstanceID()), 0) << "not a script component";

    AwakeFromLoadQueue withMode(kMemTempAlloc);
    AwakeFromLoadQueue fromFile(kMemTempAlloc);
    for (MonoBehaviour* b : scripts)
    {
        withMode.Add(*b);
        fromFile.Add(*b);
    }
    withMode.AwakeAllWithMode(kPostLoadCreatedByCode, false);
    fromFile.AwakeAll();
    // Entries stay in the queue after waking, in the order they were sorted into, so the waking
    // order can be read back from them.
    auto order = [](const AwakeFromLoadQueue& q)
    {
        std::vector<InstanceID> ids;
        for (size_t i = 0; i < q.GetQueueSize(AwakeFromLoadQueue::kMonoBehaviourQueue); ++i)
            ids.push_back(q.GetItem(AwakeFromLoadQueue::kMonoBehaviourQueue, i).instanceID);
        return ids;
    };
    // -16 leads because its script has execution order -5. The other two share order 0, so the
    // greater ID goes first: -12 before -14.
    EXPECT_EQ(order(withMode), (std::vector<InstanceID>{-16, -12, -14}));
    // AwakeAll takes the same two in ascending ID order, so -14 now comes before -12.
    EXPECT_EQ(order(fromFile), (std::vector<InstanceID>{-16, -14, -12}));
    for (MonoBehaviour* b : scripts)
        DeleteObject(b);
    DeleteObject(early);
    DeleteObject(normal);
}

// Waking one object may destroy another of the same batch: that one is not
// woken. An ID another object holds already wakes its holder, as a lookup of
// the ID finds it. The same whichever way the batch entered the map.
TEST(AwakeQueue, ObjectsGoneOrDisplacedBeforeTheirTurnWakeAsTheMapHasThem)
{
    EnsureObjectModel();
    struct Case
    {
        const char* name;
        InstanceID destroyedByFirst; // 0: none
        InstanceID heldBefore;       // an object made in code under this ID first; 0: none
        std::vector<InstanceID> woken;
    };
    const Case cases[] = {
        {"nothing happens", 0, 0, {110, 120, 130}},
        {"the last goes while the first wakes", 130, 0, {110, 120}},
        {"the next goes while the first wakes", 120, 0, {110, 130}},
        {"an ID held by another object", 0, 120, {110, 120, 130}},
    };
    for (const bool oneStep : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(oneStep ? "added and registered in one step" : "registered after adding");
            TestRecorder* holder = nullptr;
            // The holder enters the map under its ID at once, so the loaded object with the same
            // ID finds its place taken when it is registered.
            if (c.heldBefore != 0)
                holder = static_cast<TestRecorder*>(
                    Object::Produce(kClassTestRecorder, c.heldBefore, kMemBaseObject, kCreateObjectDefault));
            std::vector<TestRecorder*> loaded;
            AwakeFromLoadQueue queue(kMemTempAlloc);
            for (InstanceID id : {110, 120, 130})
            {
                loaded.push_back(static_cast<TestRecorder*>(
                    Object::Produce(kClassTestRecorder, id, kMemBaseObject, kCreateObjectFromLoadingThread)));
            }
            LogCapture log;
            if (oneStep)
            {
                // AddAndRegisterLockHeld needs the caller to hold the object table lock. The block
                // ends before AwakeAll, whose callbacks look up and delete objects.
                ObjectTableAutoLock lock;
                for (TestRecorder* r : loaded)
                    queue.AddAndRegisterLockHeld(*r);
            }
            else
            {
                for (TestRecorder* r : loaded)
                    queue.Add(*r);
                queue.RegisterObjectsInIDMap();
            }
            // Static, so the lambda below can read it without a capture. It is assigned separately
            // because an initializer would run for the first case only.
            static InstanceID destroy;
            destroy = c.destroyedByFirst;
            // ID 110 is the lowest of the batch and wakes first, so its victim is still waiting in
            // the queue.
            loaded[0]->onPostLoad = [](TestRecorder&, int)
            {
                if (Object* victim = Object::IDToPointer(destroy))
                    DeleteObject(victim);
            };
            ReceivedMessages().clear();
            queue.AwakeAll();
            std::vector<InstanceID> woken;
            // Recorders report other messages too, such as those of their destruction; counting
            // them would list an ID that was not woken.
            for (const Received& r : ReceivedMessages())
                if (r.message == "PostLoad")
                    woken.push_back(r.receiver);
            // In the last case holder and newcomer share ID 120, so this list looks the same
            // whichever of them woke. The checks on postLoadModes below tell them apart.
            EXPECT_EQ(woken, c.woken);
            if (holder != nullptr)
            {
                EXPECT_EQ(holder->postLoadModes, std::vector<int>{kPostLoadFromFile});
                EXPECT_TRUE(loaded[1]->postLoadModes.empty()) << "the refused newcomer is not woken";
                DeleteObject(holder);
                // The newcomer never got into the map, so its memory is freed directly. Clearing
                // the pointer keeps the loop below away from it.
                DestroyObjectMemory(loaded[1]);
                loaded[1] = nullptr;
            }
            const InstanceID ids[] = {110, 120, 130};
            // An object destroyed during waking leaves a stale pointer here. It is only compared
            // with the map's answer, which is null for a gone ID, so nothing is deleted twice.
            for (size_t i = 0; i < loaded.size(); ++i)
                if (loaded[i] != nullptr && Object::IDToPointer(ids[i]) == loaded[i])
                    DeleteObject(loaded[i]);
        }
}
