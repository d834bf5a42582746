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
    EXPECT_EQ(Object::IDToPointer(10), nullptr);
    queue.RegisterObjectsInIDMap();
    EXPECT_EQ(Object::IDToPointer(10), loaded[1]);

    DeleteObject(loaded[2]); // ID 20 goes before its turn
    ReceivedMessages().clear();
    queue.AwakeAll();
    std::vector<InstanceID> woken;
    for (const Received& r : ReceivedMessages())
        woken.push_back(r.receiver);
    EXPECT_EQ(woken, (std::vector<InstanceID>{10, 30}));
    EXPECT_EQ(loaded[0]->postLoadModes, std::vector<int>{kPostLoadFromFile});
    DeleteObject(loaded[0]);
    DeleteObject(loaded[1]);
}

TEST(AwakeQueue, ScriptsWakeByExecutionOrderThenGreaterInstanceIDFirst)
{
    EnsureObjectModel();
    MonoScript* early = NewObject<MonoScript>();
    early->SetExecutionOrder(-5);
    MonoScript* normal = NewObject<MonoScript>();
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
    auto order = [](const AwakeFromLoadQueue& q)
    {
        std::vector<InstanceID> ids;
        for (size_t i = 0; i < q.GetQueueSize(AwakeFromLoadQueue::kMonoBehaviourQueue); ++i)
            ids.push_back(q.GetItem(AwakeFromLoadQueue::kMonoBehaviourQueue, i).instanceID);
        return ids;
    };
    EXPECT_EQ(order(withMode), (std::vector<InstanceID>{-16, -12, -14}));
    EXPECT_EQ(order(fromFile), (std::vector<InstanceID>{-16, -14, -12}));
    for (MonoBehaviour* b : scripts)
        DeleteObject(b);
    DeleteObject(early);
    DeleteObject(normal);
}
