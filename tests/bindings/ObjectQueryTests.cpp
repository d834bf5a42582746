// The object queries under the managed engine API: wrappers of classes that
// have no managed class of their own, Destroy's disabling of behaviours, the
// parent-ward component search, tags, and the small object calls.
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/Transform.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Objects.h"
#include "tests/bindings/BindingTestSupport.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace
{
namespace VE = VeltoEngine;
using apitest::Text;

// AddLight passes this id to AddComponent, and the wrapper test expects the result to be wrapped
// as VE::Light.
constexpr ClassID kClassLight = 108;

using bindingtest::ExceptionMessage;

// The managers and the delayed-call queue are process-wide, so the tests share them. Each test
// destroys the objects it makes, and TearDown drops whatever Destroy has queued.
class ObjectQueries : public ::testing::Test
{
protected:
    // Runs once for the suite. A manager slot is filled only when it is empty, so an instance
    // installed earlier in the same process stays in use instead of being replaced.
    static void SetUpTestSuite()
    {
        bindingtest::StartScriptBindings();
        if (GetDelayedCallManagerPtr() == nullptr)
            SetManagerSlot(kDelayedCallManagerSlot, NewObject<DelayedCallManager>());
        if (GetTagManagerPtr() == nullptr)
        {
            // Reset runs before the manager goes into its slot, so code that fetches it through
            // GetTagManagerPtr cannot meet it in its state before the reset.
            TagManager* tags = NewObject<TagManager>();
            tags->Reset();
            SetManagerSlot(kTagManagerSlot, tags);
        }
    }
    // Destroy only queues the deletion. One test destroys its root at once while queued calls for
    // it are still pending, and clearing the queue keeps them from reaching a later test.
    void TearDown() override { GetDelayedCallManager().ClearAll(); }

    // Allocation and construction are two separate steps here: NewObject gives the managed
    // instance, then the constructor is called by hand with the name. Native can be used on the
    // result only after both.
    static VE::GameObject* NewGameObject(const char* name)
    {
        auto* go = static_cast<VE::GameObject*>(ambrel::NewObject(VE::ManagedClassOf<VE::GameObject>()));
        go->CtorWithName(ambrel::NewString(name));
        return go;
    }
    // The cached pointer is treated as an Object* first and only then cast down to the game
    // object, the same form in which the script test below stores one. There is no null check, so
    // the game object must still be alive.
    static Velto::GameObject& Native(VE::GameObject* go)
    {
        return *static_cast<Velto::GameObject*>(static_cast<Object*>(go->m_CachedPtr));
    }
    // The cast to Behaviour is unchecked, which holds only because the class id added here is that
    // of a behaviour. The test checks the same relation on the managed side with IsSubclassOf.
    static Behaviour* AddLight(VE::GameObject* go)
    {
        return static_cast<Behaviour*>(AddComponent(Native(go), kClassLight, nullptr, nullptr));
    }
};

TEST_F(ObjectQueries, WrappersOfNativeOnlyClassesAndOfScriptComponents)
{
    VE::GameObject* go = NewGameObject("Sun");
    Behaviour* light = AddLight(go);
    ASSERT_NE(light, nullptr);
    ScriptingObjectPtr wrapper = GetOrCreateScriptingObject(light);
    ASSERT_NE(wrapper, nullptr);
    // The class is compared exactly first, because a wrapper of some base class such as Behaviour
    // would pass the subclass check that follows.
    EXPECT_EQ(reinterpret_cast<ambrel::Object*>(wrapper)->klass, VE::ManagedClassOf<VE::Light>());
    EXPECT_TRUE(ambrel::IsSubclassOf(reinterpret_cast<ambrel::Object*>(wrapper)->klass,
                                     VE::ManagedClassOf<VE::Behaviour>()));
    // A native object has one wrapper: asking again, or going through the instance id, must give
    // the same pointer. Instance id 0 stands for no object and gives null.
    EXPECT_EQ(GetOrCreateScriptingObject(light), wrapper);
    EXPECT_EQ(InstanceIDToScriptingObject(light->GetInstanceID()), wrapper);
    EXPECT_EQ(InstanceIDToScriptingObject(0), nullptr);
    // The light has no name of its own here, so the text starts with that of its game object,
    // followed by the full managed type name in brackets.
    EXPECT_EQ(Text(reinterpret_cast<VE::EngineObject*>(wrapper)->ToString()), "Sun (VeltoEngine.Light)");

    // A script component's managed instance is made with its script, never
    // here; without a script its type text is empty.
    MonoBehaviour* script = NewObject<MonoBehaviour>();
    EXPECT_EQ(GetOrCreateScriptingObject(script), nullptr);
    // Since a script component gets no wrapper here, a bare engine object is pointed at it by hand
    // so that ToString can run on it.
    auto* stand = static_cast<VE::EngineObject*>(ambrel::NewObject(VE::ManagedClassOf<VE::EngineObject>()));
    stand->m_CachedPtr = static_cast<Object*>(script);
    EXPECT_EQ(Text(stand->ToString()), std::string(script->GetName()) + " ()");
    // The pointer is cleared before the script is deleted, so the managed object is not left
    // holding the address of freed memory.
    stand->m_CachedPtr = nullptr;
    DeleteObject(script);

    // The Behaviour calls through the wrapper.
    using GetBool = ScriptingBool (*)(ScriptingObjectPtr);
    using SetBool = void (*)(ScriptingObjectPtr, ScriptingBool);
    // These calls are fetched by name as plain function pointers, so the types given must match
    // the registered functions. Calling them directly also lets the test pass a raw ScriptingBool
    // such as 7.
    auto getEnabled = apitest::NativeCall<GetBool>("VeltoEngine.Behaviour::get_enabled");
    auto setEnabled = apitest::NativeCall<SetBool>("VeltoEngine.Behaviour::set_enabled");
    auto activeAndEnabled = apitest::NativeCall<GetBool>("VeltoEngine.Behaviour::get_isActiveAndEnabled");
    EXPECT_EQ(getEnabled(wrapper), 1);
    EXPECT_EQ(activeAndEnabled(wrapper), 1);
    setEnabled(wrapper, 7);
    EXPECT_EQ(getEnabled(wrapper), 1) << "any non-zero value is true";
    // The enabled flag belongs to the behaviour alone, while isActiveAndEnabled also needs an
    // active game object. Deactivating the object therefore leaves the first at 1 and turns the
    // second to 0.
    go->SetActive(false);
    EXPECT_EQ(getEnabled(wrapper), 1);
    EXPECT_EQ(activeAndEnabled(wrapper), 0);
    go->SetActive(true);
    setEnabled(wrapper, 0);
    EXPECT_EQ(activeAndEnabled(wrapper), 0);
    // Destroying the game object takes the light with it, but the managed wrapper remains. A call
    // through it must then throw, with nothing after the colon in the message.
    VE::EngineObject::DestroyImmediate(go);
    EXPECT_EQ(ExceptionMessage([&] { getEnabled(wrapper); }), "NullReferenceException: ");
}

TEST_F(ObjectQueries, DestroyNowDisablesBehavioursOfTheObjectAndItsChildrenOnly)
{
    VE::GameObject* root = NewGameObject("Root");
    VE::GameObject* child = NewGameObject("Child");
    VE::GameObject* grandChild = NewGameObject("GrandChild");
    child->get_transform()->SetParent(root->get_transform());
    grandChild->get_transform()->SetParent(child->get_transform());
    // One light per level, so the index is the depth: 0 for the root, 1 for its child, 2 for the
    // grandchild.
    Behaviour* lights[] = {AddLight(root), AddLight(child), AddLight(grandChild)};

    VE::EngineObject::Destroy(root, 2.0f);
    for (Behaviour* light : lights)
        EXPECT_TRUE(light->GetEnabled()) << "a later destruction disables nothing yet";
    // Counted after the delayed Destroy, so anything that call queued is already in the baseline
    // and the extra one below belongs to the second call alone.
    const size_t queued = GetDelayedCallManager().GetQueuedCount();

    VE::EngineObject::Destroy(root);
    EXPECT_FALSE(lights[0]->GetEnabled());
    EXPECT_FALSE(lights[1]->GetEnabled());
    EXPECT_TRUE(lights[2]->GetEnabled()) << "grandchildren are left alone";
    EXPECT_EQ(GetDelayedCallManager().GetQueuedCount(), queued + 1) << "the destruction is queued, not done";
    // The root still converts to true because its native object exists until the queue runs.
    EXPECT_TRUE(VE::EngineObject::op_Implicit(root));

    // A behaviour itself is disabled; null and dead objects are ignored.
    VE::GameObject* other = NewGameObject("Other");
    Behaviour* light = AddLight(other);
    VE::EngineObject::Destroy(reinterpret_cast<VE::EngineObject*>(GetOrCreateScriptingObject(light)));
    EXPECT_FALSE(light->GetEnabled());
    // These calls have no expectation of their own; the test passes when none of them throws or
    // crashes. The last Destroy gets a wrapper whose native object is already gone.
    VE::EngineObject::Destroy(nullptr);
    VE::EngineObject::DestroyObject(nullptr, 0.0f);
    VE::EngineObject::DestroyImmediate(other);
    VE::EngineObject::Destroy(other);
    VE::EngineObject::DestroyImmediate(root);
}

TEST_F(ObjectQueries, ComponentSearchTowardsTheParents)
{
    VE::GameObject* root = NewGameObject("Root");
    VE::GameObject* child = NewGameObject("Child");
    VE::GameObject* leaf = NewGameObject("Leaf");
    child->get_transform()->SetParent(root->get_transform());
    leaf->get_transform()->SetParent(child->get_transform());

    // With the last flag set the search climbs from the leaf through its parents, starting at the
    // leaf itself, so the three transforms come back in the order leaf, child, root.
    auto* found = reinterpret_cast<ambrel::ArrayOf<VE::Transform*>*>(
        leaf->GetComponentsInternal(VE::TypeOf<VE::Transform>(), true, true, false, true, nullptr));
    ASSERT_EQ(found->length, 3u);
    EXPECT_EQ((*found)[0], leaf->get_transform()) << "nearest first";
    EXPECT_EQ((*found)[1], child->get_transform());
    EXPECT_EQ((*found)[2], root->get_transform());
    EXPECT_EQ(reinterpret_cast<ambrel::Object*>(found)->klass,
              ambrel::GetArrayClass(VE::ManagedClassOf<VE::Transform>(), 1))
        << "typed result";
    // Only the first flag differs from the call above. With false the same search returns an array
    // of Component instead of Transform, so the result is read only for its class.
    auto* untyped = reinterpret_cast<ambrel::Object*>(
        leaf->GetComponentsInternal(VE::TypeOf<VE::Transform>(), false, true, false, true, nullptr));
    EXPECT_EQ(untyped->klass, ambrel::GetArrayClass(VE::ManagedClassOf<VE::Component>(), 1));

    // An inactive parent is skipped unless inactive ones are asked for; the
    // search goes on above it.
    child->SetActive(false);
    // The root has no parent, so the upward search finds just its own transform. A length of 1
    // also shows that the children below are not visited.
    found = reinterpret_cast<ambrel::ArrayOf<VE::Transform*>*>(
        root->GetComponentsInternal(VE::TypeOf<VE::Transform>(), true, true, true, true, nullptr));
    EXPECT_EQ(found->length, 1u);
    // The fourth argument is true, so the inactive child still counts and all three levels are
    // returned.
    found = reinterpret_cast<ambrel::ArrayOf<VE::Transform*>*>(
        leaf->GetComponentsInternal(VE::TypeOf<VE::Transform>(), true, true, true, true, nullptr));
    EXPECT_EQ(found->length, 3u);
    // The child is made active again first, because GetComponentInParent is called without a flag
    // for inactive objects.
    child->SetActive(true);
    EXPECT_EQ(leaf->get_transform()->GetComponentInParent<VE::Transform>(), leaf->get_transform());

    // Empty results are arrays of length 0.
    auto* none = reinterpret_cast<ambrel::ArrayOf<VE::RectTransform*>*>(
        leaf->GetComponentsInternal(VE::TypeOf<VE::RectTransform>(), true, true, false, true, nullptr));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->length, 0u);
    VE::EngineObject::DestroyImmediate(root);
}

TEST_F(ObjectQueries, TagsFindGameObjectsAndRefuseUnknownNames)
{
    VE::GameObject* player = NewGameObject("Hero");
    // The tag is set on the native side as a 16-bit number, which StringToTag looks up from the
    // name.
    Native(player).SetTag(static_cast<uint16_t>(GetTagManagerPtr()->StringToTag("Player")));
    EXPECT_EQ(VE::GameObject::FindGameObjectWithTag(ambrel::NewString("Player")), player);
    // A tag that is defined but carried by no object gives null without an exception. Only a name
    // the tag manager does not know, such as Foo, throws.
    EXPECT_EQ(VE::GameObject::FindGameObjectWithTag(ambrel::NewString("Finish")), nullptr);
    EXPECT_EQ(ExceptionMessage([] { VE::GameObject::FindGameObjectWithTag(ambrel::NewString("Foo")); }),
              "VeltoException: Tag: Foo is not defined.");
    EXPECT_EQ(ExceptionMessage([] { VE::GameObject::FindGameObjectWithTag(nullptr); }),
              "NullReferenceException: Tag: tag name is null.");
    // Asking a component for its tag gives the tag of its game object.
    EXPECT_EQ(Text(player->get_transform()->get_tag()), "Player");
    VE::EngineObject::DestroyImmediate(player);
}

TEST_F(ObjectQueries, SmallObjectCalls)
{
    // A null name is stored as empty.
    VE::GameObject* go = NewGameObject("Named");
    go->set_name(nullptr);
    EXPECT_EQ(Text(go->get_name()), "");

    // Kept across loads only when alive.
    LevelLoadingState& state = GetLevelLoadingState();
    // The list is shared by the whole process and may already hold entries, so the checks count
    // from its present size and expect the new id at index kept.
    const size_t kept = state.keptObjects.size();
    VE::EngineObject::DontDestroyOnLoad(nullptr);
    EXPECT_EQ(state.keptObjects.size(), kept);
    VE::EngineObject::DontDestroyOnLoad(go);
    ASSERT_EQ(state.keptObjects.size(), kept + 1);
    EXPECT_EQ(state.keptObjects[kept], go->GetInstanceID());
    // The added id is cut off again, because the object is destroyed at the end of this test and
    // the list outlives it. The size only shrinks, so no uninitialized element appears.
    state.keptObjects.resize_uninitialized(kept);

    // A copy with its hierarchy.
    VE::GameObject* child = NewGameObject("Inner");
    child->get_transform()->SetParent(go->get_transform());
    auto* copy = VE::EngineObject::Instantiate<VE::GameObject>(go);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->GetInstanceID(), go->GetInstanceID());
    EXPECT_EQ(copy->get_transform()->get_childCount(), 1);
    auto* placed = VE::EngineObject::Instantiate(go, VE::Vector3{1, 2, 3}, VE::Quaternion{0, 0, 0, 1});
    EXPECT_EQ(VE::As<VE::GameObject>(placed)->get_transform()->get_position().z, 3.0f);

    // The first sibling moves to the front.
    VE::GameObject* second = NewGameObject("Second");
    second->get_transform()->SetParent(go->get_transform());
    // Inner was attached first and holds index 0, so Second starts at index 1 and moves to 0
    // below.
    EXPECT_EQ(go->get_transform()->GetChild(1), second->get_transform());
    second->get_transform()->SetAsFirstSibling();
    EXPECT_EQ(go->get_transform()->GetChild(0), second->get_transform());

    // An asset goes with DestroyImmediate whatever the flag says.
    TextAsset* asset = NewObject<TextAsset>();
    asset->SetIsPersistent(true);
    auto* assetWrapper = reinterpret_cast<VE::EngineObject*>(GetOrCreateScriptingObject(asset));
    ASSERT_NE(assetWrapper, nullptr);
    // The id is read while the asset still exists; after the destruction the native pointer must
    // not be used, and the lookup by id shows that the object is gone.
    const InstanceID assetID = asset->GetInstanceID();
    VE::EngineObject::DestroyImmediate(assetWrapper, false);
    EXPECT_EQ(Object::IDToPointer(assetID), nullptr);
    VE::EngineObject::DontDestroyOnLoad(assetWrapper);
    EXPECT_EQ(state.keptObjects.size(), kept) << "a destroyed object is not kept";

    // An interface is not an engine object type.
    bindingtest::LogRecorder log;
    // A refused type gives null plus exactly one log line, unlike the component search above,
    // which returns an array of length 0 when it finds nothing.
    EXPECT_EQ(VE::EngineObject::FindObjectsOfType(
                  ambrel::GetSystemType(ambrel::FindClassInAnyImage("System.Collections", "IEnumerator"))),
              nullptr);
    EXPECT_EQ(log.CountExact("FindAllObjectsOfType: The type has to be derived from VeltoEngine.Object. Type is "
                        "IEnumerator."),
              1u);
    // Both copies have hierarchies of their own, so each needs its own destruction; Inner and
    // Second go with their parent.
    for (VE::GameObject* g : {go, copy, VE::As<VE::GameObject>(placed)})
        VE::EngineObject::DestroyImmediate(g);
}
} // namespace
