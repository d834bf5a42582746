// Game objects and components: the component list, activation, the active
// cache and lists, layers, message interest and the repairs after loading.
#include "core/log/LogAssert.h"
#include "Runtime/objects/AwakeFromLoadQueue.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/RectTransform.h"
#include "Runtime/objects/Transform.h"
#include "tests/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

using namespace objects_test;
using Velto::Component;
using Velto::GameObject;

namespace
{
// Calls of one recorder that are not messages.
std::vector<std::string> CallsOf(const std::vector<InstanceID>& ids, const char* what)
{
    std::vector<std::string> order;
    for (const Received& r : ReceivedMessages())
    {
        if (r.message != what)
            continue;
        for (size_t i = 0; i < ids.size(); ++i)
        {
            if (ids[i] == r.receiver)
                order.push_back(std::to_string(i));
        }
    }
    return order;
}
} // namespace

TEST(GameObjectActivation, ChildrenFollowTheirFatherAndDeepestAreToldFirst)
{
    GameObject& root = NewGameObject("Root", false);
    GameObject& child = NewGameObject("Child");
    GameObject& grandChild = NewGameObject("GrandChild");
    TransformOf(child).SetParent(&TransformOf(root), kWorldPositionStays);
    TransformOf(grandChild).SetParent(&TransformOf(child), kWorldPositionStays);
    TestRecorder& r0 = AddTestComponent<TestRecorder>(root);
    TestRecorder& r1 = AddTestComponent<TestRecorder>(child);
    TestRecorder& r2 = AddTestComponent<TestRecorder>(grandChild);
    const std::vector<InstanceID> ids = {r0.GetInstanceID(), r1.GetInstanceID(), r2.GetInstanceID()};

    EXPECT_TRUE(child.IsSelfActive());
    EXPECT_FALSE(child.IsActive()) << "an inactive father makes the hierarchy inactive";

    ReceivedMessages().clear();
    root.SetActive(true);
    EXPECT_TRUE(grandChild.IsActive());
    // Components are woken after the whole walk, in the order the walk met
    // them: children first.
    EXPECT_EQ(CallsOf(ids, "PostLoad"), (std::vector<std::string>{"2", "1", "0"}));
    for (TestRecorder* r : {&r0, &r1, &r2})
        EXPECT_EQ(r->postLoadModes.back(), kPostLoadActivated);

    ReceivedMessages().clear();
    root.SetActive(false);
    EXPECT_EQ(CallsOf(ids, "Deactivate"), (std::vector<std::string>{"2", "1", "0"}));
    EXPECT_FALSE(grandChild.IsActive());

    // Already inactive through the father: only the own flag changes.
    ReceivedMessages().clear();
    child.SetActive(false);
    EXPECT_FALSE(child.IsSelfActive());
    EXPECT_TRUE(ReceivedMessages().empty());
    root.SetActive(true);
    EXPECT_FALSE(child.IsActive());
    EXPECT_FALSE(grandChild.IsActive());

    // Activating what is active does nothing.
    ReceivedMessages().clear();
    root.SetActive(true);
    EXPECT_TRUE(ReceivedMessages().empty());
    DestroyNow(&root);
}

namespace
{
void ActivateOwnGameObject(TestRecorder& self)
{
    self.GetGameObject().SetActive(true);
}

void ReactivateFromPostLoad(TestRecorder& self, int mode)
{
    if (mode == kPostLoadActivated)
    {
        self.onPostLoad = nullptr;
        self.GetGameObject().SetActive(false);
    }
}
} // namespace

TEST(GameObjectActivation, AWalkStartedInsideAWalkIsRefusedButPostLoadIsFree)
{
    GameObject& go = NewGameObject("Reentrant");
    TestRecorder& recorder = AddTestComponent<TestRecorder>(go);
    recorder.onDeactivate = &ActivateOwnGameObject;
    LogCapture log;
    go.SetActive(false);
    EXPECT_EQ(log.Count("GameObject is already being activated or deactivated."), 1u);
    EXPECT_FALSE(go.IsActive());

    log.Clear();
    recorder.onPostLoad = &ReactivateFromPostLoad;
    go.SetActive(true);
    EXPECT_EQ(log.Count("GameObject is already being activated or deactivated."), 0u);
    EXPECT_FALSE(go.IsActive()) << "the PostLoad(8) deactivation ran after the walk";
    DestroyNow(&go);
}

TEST(GameObjectState, LayersPersistenceTagsAndActiveLists)
{
    GameObject& go = NewGameObject("Layered");
    AddTestComponent<TestRecorder>(go);
    ReceivedMessages().clear();
    go.SetLayer(31);
    EXPECT_EQ(go.GetLayer(), 31u);
    EXPECT_EQ(ReceivedNames(), std::vector<std::string>{"OnLayersChanged"});

    LogCapture log;
    go.SetLayer(32);
    EXPECT_EQ(go.GetLayer(), 31u);
    EXPECT_EQ(log.Single().message,
              "A game object can only be in one layer. The layer needs to be in the range [0...31]");
    EXPECT_EQ(log.Single().mode, kLogModeError);

    go.SetTag(7);
    EXPECT_EQ(FindFirstGameObjectWithTag(7), &go);
    go.SetActive(false);
    EXPECT_EQ(FindFirstGameObjectWithTag(7), nullptr) << "inactive game objects leave the lists";

    GameObject& prefab = NewGameObject("Prefab");
    prefab.SetIsPersistent(true);
    prefab.ClearActiveCache();
    EXPECT_TRUE(prefab.IsSelfActive());
    EXPECT_FALSE(prefab.IsActive()) << "objects of asset files are never active";
    prefab.SetIsPersistent(false);
    DestroyNow(&go);
    DestroyNow(&prefab);
}

TEST(GameObjectComponents, RemovalTellsOnlyTheRemainingComponents)
{
    GameObject& go = NewGameObject("Owner");
    TestRecorder& stays = AddTestComponent<TestRecorder>(go);
    TestRecorder& leaves = AddTestComponent<TestRecorder>(go);
    EXPECT_EQ(go.GetComponentCount(), 3);
    EXPECT_EQ(go.GetComponentClassIDAtIndex(0), kClassTransform);
    EXPECT_EQ(go.FindComponentExact(kClassTestRecorder), &stays);
    EXPECT_EQ(go.CountDerivedComponents(kClassComponent), 3);

    ReceivedMessages().clear();
    go.RemoveComponentAtIndex(go.GetComponentIndex(&leaves));
    EXPECT_EQ(leaves.GetGameObjectPtr(), nullptr);
    EXPECT_EQ(ReceivedNames(stays.GetInstanceID()), std::vector<std::string>{"OnDidRemoveComponent"});
    EXPECT_TRUE(ReceivedNames(leaves.GetInstanceID()).empty());
    EXPECT_STREQ(leaves.GetName(), "TestRecorder") << "a detached component answers its class name";
    DeleteObject(&leaves);
    DestroyNow(&go);
}

TEST(GameObjectComponents, MessageInterestFollowsTheTransformChangeHandlers)
{
    GameObject& go = NewGameObject("Interest");
    Transform& transform = TransformOf(go);
    EXPECT_FALSE(transform.GetNotifyChanged());
    TestRecorder& recorder = AddTestComponent<TestRecorder>(go);
    EXPECT_TRUE(transform.GetNotifyChanged());
    EXPECT_EQ(go.GetMessageInterest(), 8);
    go.RemoveComponentAtIndex(go.GetComponentIndex(&recorder));
    EXPECT_FALSE(transform.GetNotifyChanged());
    DeleteObject(&recorder);
    DestroyNow(&go);
}

namespace
{
// A game object as a file leaves it: components listed, no checks run yet.
GameObject& LoadedGameObject(std::initializer_list<Component*> components)
{
    GameObject& go = *NewObject<GameObject>();
    go.SetName("Loaded");
    for (Component* c : components)
    {
        go.GetComponentContainer().push_back(Velto::ComponentPair{c->GetClassID(), c});
        c->SetGameObjectInternal(&go);
    }
    return go;
}

template <class T> T* Loose()
{
    T* obj = NewObject<T>();
    obj->Reset();
    return obj;
}
} // namespace

TEST(GameObjectConsistency, DuplicatesMissingEntriesAndForeignComponentsAreRepaired)
{
    Transform* transform = Loose<Transform>();
    TestRecorder* recorder = Loose<TestRecorder>();
    TestRecorder* foreign = Loose<TestRecorder>();
    GameObject& go = LoadedGameObject({transform, recorder});
    GameObject& other = *NewObject<GameObject>();
    go.GetComponentContainer().push_back(Velto::ComponentPair{kClassTestRecorder, recorder});
    go.GetComponentContainer().push_back(Velto::ComponentPair{kClassMeshFilter, nullptr});
    go.GetComponentContainer().push_back(Velto::ComponentPair{kClassTestRecorder, foreign});
    foreign->SetGameObjectInternal(&other);
    recorder->SetGameObjectInternal(nullptr);

    LogCapture log;
    go.CheckConsistency();
    EXPECT_EQ(log.Count("Object GameObject (named 'Loaded') has multiple entries of the same TestRecorder component. "
                        "Removing it!"),
              1u);
    EXPECT_EQ(log.Count("Component MeshFilter could not be loaded when loading game object. Cleaning up!"), 1u);
    EXPECT_EQ(log.Count("Component (TestRecorder) has a broken GameObject reference. Fixing!"), 1u);
    EXPECT_EQ(log.Count("Failed to load component (TestRecorder)! Removing it!"), 1u);
    for (const LogEntry& entry : log.Entries())
    {
        EXPECT_EQ(entry.mode, kLogModeError);
        EXPECT_EQ(entry.instanceID, go.GetInstanceID());
    }
    ASSERT_EQ(go.GetComponentCount(), 2);
    EXPECT_EQ(&go.GetComponentAtIndex(0), transform);
    EXPECT_EQ(&go.GetComponentAtIndex(1), recorder);
    EXPECT_EQ(recorder->GetGameObjectPtr(), &go);
    EXPECT_EQ(foreign->GetHideFlags(), 61);
    foreign->SetGameObjectInternal(nullptr);
    DeleteObject(foreign);
    DeleteObject(&other);
    DestroyNow(&go);
}

// A component entry whose read failed is empty. The load's membership check
// drops it with one message (later checks, such as a canvas's, send messages
// before the game object's own check runs), and a message passes it by.
TEST(GameObjectConsistency, AnEmptyComponentEntryIsDroppedByTheLoadCheckAndNoMessageReachesIt)
{
    Transform* transform = Loose<Transform>();
    TestRecorder* recorder = Loose<TestRecorder>();
    GameObject& go = LoadedGameObject({transform});
    go.GetComponentContainer().push_back(Velto::ComponentPair{kClassTestRecorder, nullptr});
    go.GetComponentContainer().push_back(Velto::ComponentPair{kClassTestRecorder, recorder});
    recorder->SetGameObjectInternal(&go);

    ReceivedMessages().clear();
    go.SendMessage(kOnLayersChanged);
    EXPECT_EQ(ReceivedNames(recorder->GetInstanceID()), std::vector<std::string>{"OnLayersChanged"});

    LogCapture log;
    AwakeFromLoadQueue::CheckLoadedMembership(go);
    EXPECT_EQ(log.Single().message,
              "Component TestRecorder could not be loaded when loading game object. Cleaning up!");
    ASSERT_EQ(go.GetComponentCount(), 2);
    EXPECT_EQ(&go.GetComponentAtIndex(0), transform);
    EXPECT_EQ(&go.GetComponentAtIndex(1), recorder);
    DestroyNow(&go);
}

TEST(GameObjectConsistency, AComponentItsGameObjectForgotIsAttachedAgain)
{
    Transform* transform = Loose<Transform>();
    GameObject& go = LoadedGameObject({transform});
    TestRecorder* recorder = Loose<TestRecorder>();
    recorder->SetGameObjectInternal(&go);
    LogCapture log;
    recorder->CheckConsistency();
    EXPECT_EQ(log.Single().message, "CheckConsistency: GameObject does not reference component TestRecorder. Fixing.");
    EXPECT_EQ(log.Single().mode, kLogModeError);
    EXPECT_EQ(log.Single().instanceID, go.GetInstanceID());
    EXPECT_EQ(go.GetComponentIndex(recorder), 1);
    log.Clear();
    recorder->CheckConsistency();
    EXPECT_TRUE(log.Entries().empty()) << "listed now";
    DestroyNow(&go);
}

TEST(GameObjectConsistency, TransformsAreMadeUniqueAndMovedToTheFront)
{
    struct Case
    {
        const char* name;
        ClassID first;
        ClassID second; // -1: none
        bool persistent;
        const char* message;
        ClassID front;
        int transforms;
    };
    const Case cases[] = {
        {"two transforms", kClassTransform, kClassTransform, false,
         "GameObject has multiple Transform components! Merged into single one.", kClassTransform, 1},
        {"transform then rect", kClassTransform, kClassRectTransform, false,
         "GameObject has multiple Transform components! Merged into single one.", kClassRectTransform, 1},
        // Nothing of a prefab is changed: the list keeps its order.
        {"prefab with two", kClassTransform, kClassTransform, true,
         "Prefab has multiple Transform components! Removing them automatically would not be safe.", kClassTestRecorder,
         2},
        {"no transform", -1, -1, false, "Transform component could not be found on game object. Adding one!",
         kClassTransform, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestRecorder* recorder = Loose<TestRecorder>();
        GameObject& go = LoadedGameObject({recorder});
        Transform* first = nullptr;
        if (c.first != -1)
        {
            first = static_cast<Transform*>(Object::Produce(c.first, 0, kMemBaseObject, kCreateObjectDefault));
            first->Reset();
            first->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
            go.GetComponentContainer().push_back(Velto::ComponentPair{c.first, first});
            first->SetGameObjectInternal(&go);
        }
        Transform* orphan = nullptr;
        if (c.second != -1)
        {
            Transform* second =
                static_cast<Transform*>(Object::Produce(c.second, 0, kMemBaseObject, kCreateObjectDefault));
            second->Reset();
            go.GetComponentContainer().push_back(Velto::ComponentPair{c.second, second});
            second->SetGameObjectInternal(&go);
            // A child of the transform that goes away must move to the survivor.
            GameObject& childGO = NewGameObject("Child");
            orphan = &TransformOf(childGO);
            orphan->SetParent(first, kLocalPositionStays);
        }
        go.SetIsPersistent(c.persistent);

        LogCapture log;
        go.CheckConsistency();
        EXPECT_EQ(log.Count(c.message), 1u);
        EXPECT_EQ(log.Entries().size(), 1u);
        int transforms = 0;
        for (int i = 0; i < go.GetComponentCount(); ++i)
            transforms += IsTransformClassID(go.GetComponentClassIDAtIndex(i));
        EXPECT_EQ(transforms, c.transforms);
        EXPECT_EQ(go.GetComponentClassIDAtIndex(0), c.front);
        Transform& survivor = go.GetTransform();
        if (c.first != -1 && c.front == kClassRectTransform)
        {
            EXPECT_EQ(survivor.GetLocalPosition().z, 3.0f) << "merged with the values";
        }
        if (orphan != nullptr && !c.persistent)
        {
            EXPECT_EQ(orphan->GetParent(), &survivor);
            EXPECT_EQ(survivor.FindChildEntry(orphan), 0);
        }
        go.SetIsPersistent(false);
        if (orphan != nullptr)
        {
            GameObject* childGO = orphan->GetGameObjectPtr();
            orphan->SetParent(nullptr, kSilentParentChange);
            DestroyNow(childGO);
        }
        if (c.persistent)
        {
            // Tidy the second transform the prefab kept.
            Component& extra = go.GetComponentAtIndex(go.GetComponentCount() - 1);
            go.RemoveComponentAtIndex(go.GetComponentCount() - 1);
            DeleteObject(&extra);
        }
        DestroyNow(&go);
    }
}

// The class summary lets the lookup skip the walk; it must answer as the
// walk does through every kind of list change.
TEST(GameObjectComponentLookup, ClassSummaryAnswersAsTheWalk)
{
    GameObject& go = NewGameObject("Summary");
    TestRecorder& recorder = AddTestComponent<TestRecorder>(go);
    const ClassID queried[] = {kClassTransform,    kClassRectTransform, kClassTestRecorder,
                               kClassComponent,    kClassMeshFilter,    kClassBehaviour};
    auto agree = [&](const char* step)
    {
        for (ClassID id : queried)
            EXPECT_EQ(go.FindComponentDerivedFrom(id, GameObject::DerivedClassBits(id)), go.FindComponentDerivedFrom(id))
                << step << ", class " << id;
    };
    agree("attached");
    EXPECT_EQ(go.FindComponentDerivedFrom(kClassRectTransform, GameObject::DerivedClassBits(kClassRectTransform)),
              nullptr);

    // Replaced in place through the list: same size, another class.
    go.GetComponentContainer()[1].classID = kClassMeshFilter;
    agree("replaced in place");
    EXPECT_NE(go.FindComponentDerivedFrom(kClassMeshFilter, GameObject::DerivedClassBits(kClassMeshFilter)), nullptr);
    go.GetComponentContainer()[1].classID = kClassTestRecorder;
    go.UpdateComponentClassBits();
    agree("updated");

    go.RemoveComponentAtIndex(1);
    agree("removed");
    go.AddComponentSilently(recorder);
    agree("added silently");
    go.PostLoad(kPostLoadActivated);
    agree("after loading");
}
