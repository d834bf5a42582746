// The engine-object API end to end: managed VeltoEngine classes calling their
// internal calls into live game objects, components and transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/RectTransform.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/Transform.h"
#include "managed/engine-api/FormatUtility.h"
#include "managed/engine-api/Objects.h"
#include "tests/bindings/BindingTestSupport.h"

namespace
{
using apitest::ManagedExceptionOf;
namespace VE = VeltoEngine;

ambrel::String* Str(const char* text)
{
    return ambrel::NewString(text);
}

using bindingtest::ExceptionMessage;

// Tests share one live engine, so each of them destroys the objects it made before it ends.
class ObjectBindings : public bindingtest::ScriptBindingTest
{
protected:
    // A game object made through the managed constructor.
    static VE::GameObject* NewManagedGameObject(const char* name)
    {
        // NewObject only allocates the wrapper. The constructor call makes the native game object
        // and binds the two, and a null name picks the constructor without arguments.
        auto* go = static_cast<VE::GameObject*>(ambrel::NewObject(VE::ManagedClassOf<VE::GameObject>()));
        if (name == nullptr)
            go->Ctor();
        else
            go->CtorWithName(Str(name));
        return go;
    }
    // The cached pointer is cast to Object first and only then to the game object, so any
    // base-class offset is handled by the second cast. The wrapper must still be bound, because
    // the result is dereferenced at once.
    static Velto::GameObject& Native(VE::GameObject* go)
    {
        return *static_cast<Velto::GameObject*>(static_cast<Object*>(go->m_CachedPtr));
    }
};

TEST_F(ObjectBindings, WrappersAreMadeOnceAndReadAsNullAfterDestruction)
{
    VE::GameObject* unnamed = NewManagedGameObject(nullptr);
    ASSERT_TRUE(VE::EngineObject::op_Implicit(unnamed));
    EXPECT_EQ(apitest::Text(unnamed->get_name()), "New Game Object");
    Velto::GameObject& native = Native(unnamed);
    // Wrapper and native object have to agree in both directions: the IDs match, and asking for
    // the native object's wrapper returns this one and not a second.
    EXPECT_EQ(unnamed->GetInstanceID(), native.GetInstanceID());
    EXPECT_EQ(GetOrCreateScriptingObject(&native), reinterpret_cast<ScriptingObjectPtr>(unnamed));

    VE::Transform* transform = unnamed->get_transform();
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform, unnamed->get_transform()) << "the transform wrapper is recorded";
    EXPECT_EQ(transform->get_gameObject(), unnamed);
    EXPECT_EQ(apitest::Text(transform->ToString()), "New Game Object (VeltoEngine.Transform)");

    // Another wrapper of the same native object compares equal by ID.
    auto* twin = static_cast<VE::EngineObject*>(ambrel::NewObject(VE::ManagedClassOf<VE::GameObject>()));
    // Copying the ID and the pointer makes a second wrapper by hand, which the engine itself would
    // not hand out here.
    twin->m_InstanceID = unnamed->m_InstanceID;
    twin->m_CachedPtr = unnamed->m_CachedPtr;
    EXPECT_TRUE(VE::EngineObject::op_Equality(twin, unnamed));
    auto* unbound = static_cast<VE::EngineObject*>(ambrel::NewObject(VE::ManagedClassOf<VE::GameObject>()));
    EXPECT_TRUE(VE::EngineObject::op_Equality(unbound, nullptr)) << "never bound: reads as null";

    const int32_t id = unnamed->GetInstanceID();
    // Only the native object goes away. The managed wrapper is still an ordinary object in memory,
    // so comparisons with null have to report the death, whichever side the null is on.
    VE::EngineObject::DestroyImmediate(unnamed);
    EXPECT_TRUE(VE::EngineObject::op_Equality(unnamed, nullptr));
    EXPECT_TRUE(VE::EngineObject::op_Equality(nullptr, unnamed));
    EXPECT_FALSE(VE::EngineObject::op_Inequality(unnamed, nullptr));
    EXPECT_FALSE(VE::EngineObject::op_Implicit(unnamed));
    (void)id;
    EXPECT_TRUE(unnamed->Equals(Str("text"))) << "a dead object equals anything that is not an engine object";
    EXPECT_FALSE(twin->Equals(Str("text")) && VE::EngineObject::op_Implicit(twin));
    EXPECT_EQ(apitest::Text(unnamed->ToString()), "null");
    // Using a dead wrapper raises the managed exception instead of following the old pointer. The
    // transform died with its game object, so its wrapper behaves the same.
    EXPECT_EQ(ExceptionMessage([&] { unnamed->get_name(); }), "NullReferenceException: ");
    EXPECT_EQ(ExceptionMessage([&] { transform->get_position(); }), "NullReferenceException: ");
    // Destroy of null and of dead objects is silent.
    VE::EngineObject::DestroyImmediate(nullptr);
    VE::EngineObject::DestroyImmediate(unnamed);
}

TEST_F(ObjectBindings, ComponentQueriesAndTheFastPath)
{
    VE::GameObject* root = NewManagedGameObject("Root");
    VE::GameObject* child = NewManagedGameObject("Child");
    VE::GameObject* grandChild = NewManagedGameObject("GrandChild");
    child->get_transform()->SetParent(root->get_transform());
    grandChild->get_transform()->SetParent(child->get_transform(), false);

    VE::Transform* t = root->GetComponent<VE::Transform>();
    EXPECT_EQ(t, root->get_transform());
    EXPECT_EQ(t->GetComponent<VE::Transform>(), t) << "the component's fast path";
    // A plain transform does not satisfy a request for the derived type, so the answer is null.
    EXPECT_EQ(root->GetComponent<VE::RectTransform>(), nullptr);
    // The search starts at the object itself, so root's own transform is found before any child's.
    EXPECT_EQ(root->GetComponentInChildren<VE::Transform>(), t);
    EXPECT_EQ(apitest::Text(grandChild->get_transform()->get_parentInternal()->get_gameObject()->get_name()), "Child");

    ambrel::ArrayOf<VE::Transform*>* all = root->GetComponentsInChildren<VE::Transform>();
    ASSERT_EQ(all->length, 3u);
    EXPECT_EQ((*all)[0], t);
    EXPECT_EQ((*all)[2], grandChild->get_transform()) << "depth first";

    // An inactive child hides its whole subtree unless inactive ones are asked for.
    child->SetActive(false);
    // Switching child off changes grandChild's state in the hierarchy but leaves its own flag
    // alone, so the flag takes effect again once child is back on.
    EXPECT_FALSE(grandChild->get_activeInHierarchy());
    EXPECT_TRUE(grandChild->get_activeSelf());
    // Only root is left to search, hence 1; with inactive objects included all three return.
    EXPECT_EQ(root->GetComponentsInChildren<VE::Transform>()->length, 1u);
    EXPECT_EQ(root->GetComponentsInChildren<VE::Transform>(true)->length, 3u);
    child->SetActive(true);

    // A list whose array is long enough keeps it; the rest is cleared.
    ambrel::Class* listClass =
        ambrel::GetGenericInstance(ambrel::FindClassInAnyImage("System.Collections.Generic", "List`1"),
                                   {VE::ManagedClassOf<VE::Component>()});
    auto* list = static_cast<ambrel::List*>(ambrel::NewObject(listClass));
    ambrel::Array* items = ambrel::NewArray(VE::ManagedClassOf<VE::Component>(), 8);
    // Every slot gets a non-null filler, the list itself, so that slots 3 to 7 can be seen to have
    // been cleared.
    for (uintptr_t i = 0; i < 8; ++i)
        items->As<ambrel::Object*>()[i] = list;
    list->items = items;
    list->version = 5;
    root->GetComponentsInChildren<VE::Transform>(false, list);
    // Three results fit into eight slots, so the array is reused. The version goes up by one,
    // which is how a List tells running enumerators that it has changed.
    EXPECT_EQ(list->items, items);
    EXPECT_EQ(list->size, 3);
    EXPECT_EQ(list->version, 6);
    EXPECT_EQ(items->As<ambrel::Object*>()[2], grandChild->get_transform());
    for (uintptr_t i = 3; i < 8; ++i)
        EXPECT_EQ(items->As<ambrel::Object*>()[i], nullptr);
    // When a list is passed, the results go into it and the return value is null. This call does
    // not descend into the children, so the size falls from 3 to 1.
    EXPECT_EQ(root->GetComponentsInternal(VE::TypeOf<VE::Transform>(), false, false, true, false, list), nullptr);
    EXPECT_EQ(list->size, 1);

    // A null type is refused with an exception and not treated as finding nothing.
    EXPECT_EQ(ExceptionMessage([&] { root->GetComponent(nullptr); }), "ArgumentException: Type cannot be null.");
    VE::EngineObject::DestroyImmediate(root);
}

TEST_F(ObjectBindings, TagsLayersAndDetachedComponents)
{
    // Tag names are resolved through the manager in this slot, so a freshly reset one is installed
    // before the first game object of the test is made.
    TagManager* tags = NewObject<TagManager>();
    tags->Reset();
    SetManagerSlot(kTagManagerSlot, tags);
    VE::GameObject* go = NewManagedGameObject("Tagged");
    EXPECT_EQ(apitest::Text(go->get_tag()), "Untagged");
    EXPECT_TRUE(go->CompareTag(Str("Untagged")));
    // An undefined tag name throws instead of comparing as false, so a misspelt tag is noticed.
    EXPECT_EQ(ExceptionMessage([&] { go->CompareTag(Str("Foo")); }), "VeltoException: Tag: Foo is not defined.");
    EXPECT_EQ(ExceptionMessage([&] { go->CompareTag(nullptr); }), "NullReferenceException: Tag: tag name is null.");
    // The number is set on the native object directly, which plants a tag that the manager has no
    // name for.
    Native(go).SetTag(12345);
    EXPECT_EQ(ExceptionMessage([&] { go->get_tag(); }), "VeltoException: GameObject has undefined tag!");

    bindingtest::LogRecorder log;
    // 40 lies outside 0 to 31, so the call logs an error and the layer keeps its old value, 0.
    go->set_layer(40);
    EXPECT_EQ(go->get_layer(), 0);
    EXPECT_EQ(log.CountExact("A game object can only be in one layer. The layer needs to be in the range [0...31]"), 1u);
    go->set_layer(5);
    EXPECT_EQ(go->get_layer(), 5);

    // A transform taken off its game object.
    Transform* loose = NewObject<Transform>();
    auto* looseWrapper = reinterpret_cast<VE::Component*>(GetOrCreateScriptingObject(loose));
    ASSERT_NE(looseWrapper, nullptr);
    EXPECT_EQ(ExceptionMessage([&] { looseWrapper->get_transform(); }),
              "VeltoException: The component is not attached to any game object!");
    // The two getters differ for a loose component: the game object reads as null, while asking
    // for the transform throws.
    EXPECT_EQ(looseWrapper->get_gameObject(), nullptr);
    // The fast path is given the address just after t and stores its result in the pointer before
    // that address, so the order of the two fields matters. t starts out non-null so that clearing
    // it can be seen.
    VE::CastHelper<VE::Transform> slot{};
    slot.t = reinterpret_cast<VE::Transform*>(looseWrapper);
    slot.onePointerFurtherThanT = &slot.t + 1;
    // Deleting the native transform leaves the wrapper dead, which sends the fast path into its
    // exception branch.
    DeleteObject(loose);
    EXPECT_EQ(ExceptionMessage([&] {
                  VE::ComponentGetComponentFastPath(looseWrapper, VE::TypeOf<VE::Transform>(),
                                                    slot.onePointerFurtherThanT);
              }),
              "NullReferenceException: ");
    EXPECT_EQ(slot.t, nullptr) << "the slot is cleared before the exception";
    VE::EngineObject::DestroyImmediate(go);
    DeleteObject(tags);
}

TEST_F(ObjectBindings, TransformPlacementAndHierarchy)
{
    VE::GameObject* parentGo = NewManagedGameObject("Parent");
    VE::GameObject* childGo = NewManagedGameObject("Child");
    VE::Transform* parent = parentGo->get_transform();
    VE::Transform* child = childGo->get_transform();
    // The parent stands at x = 10 and the child's local x is 1. Keeping local values gives a world
    // x of 11; keeping the world placement on release makes the local x 11.
    parent->set_position(VE::Vector3{10, 0, 0});
    child->set_localPosition(VE::Vector3{1, 2, 3});
    child->SetParent(parent, false);
    EXPECT_FLOAT_EQ(child->get_position().x, 11.0f) << "local values kept";
    child->SetParent(nullptr, true);
    EXPECT_FLOAT_EQ(child->get_position().x, 11.0f) << "world placement kept";
    EXPECT_FLOAT_EQ(child->get_localPosition().x, 11.0f);
    // The property keeps the world placement, so the local x goes back to 11 - 10 = 1.
    child->set_parent(parent);
    EXPECT_FLOAT_EQ(child->get_localPosition().x, 1.0f);
    EXPECT_EQ(parent->get_childCount(), 1);
    EXPECT_EQ(parent->GetChild(0), child);
    EXPECT_TRUE(child->IsChildOf(parent));
    // A transform counts as a child of itself.
    EXPECT_TRUE(child->IsChildOf(child));
    EXPECT_EQ(ExceptionMessage([&] { child->IsChildOf(nullptr); }), "NullReferenceException: ");
    // There is one child, so 1 is the first index past the end and -1 the first before the start.
    for (int32_t index : {-1, 1})
        EXPECT_EQ(ExceptionMessage([&] { parent->GetChild(index); }), "VeltoException: Transform child out of bounds");
    EXPECT_EQ(parent->Find(Str("Child")), child);
    EXPECT_EQ(parent->Find(Str("Nobody")), nullptr);

    auto* enumerator = static_cast<VE::TransformChildEnumerator*>(parent->GetEnumerator());
    // The enumerator starts before the first child, so MoveNext has to succeed before Current is
    // read.
    EXPECT_TRUE(enumerator->MoveNext());
    EXPECT_EQ(enumerator->get_Current(), child);
    EXPECT_FALSE(enumerator->MoveNext());

    // Degrees in and out; zero quaternions become the identity.
    child->set_localEulerAngles(VE::Vector3{0, 30, 0});
    EXPECT_NEAR(child->get_localEulerAngles().y, 30.0f, 1e-4f);
    // The parent is not rotated, so the world and local setters both show up in the local
    // rotation. The 30 degrees set above ensure that the first pass has something to replace.
    for (auto set : {&VE::Transform::set_rotation, &VE::Transform::set_localRotation})
    {
        (child->*set)(VE::Quaternion{0, 0, 0, 0});
        const VE::Quaternion q = child->get_localRotation();
        EXPECT_EQ(q.w, 1.0f);
        EXPECT_EQ(q.x, 0.0f);
    }

    // Look-at: at its own position nothing changes; straight up with up
    // (0, 1, 0) has no basis and turns the forward axis onto the target.
    child->SetParent(nullptr);
    child->set_position(VE::Vector3{0, 0, 0});
    child->set_rotation(VE::Quaternion::Euler(0, 45, 0));
    // The 45 degree turn gives a rotation that an unwanted reset to the identity would visibly
    // change.
    const VE::Quaternion before = child->get_rotation();
    child->LookAt(VE::Vector3{0, 0, 0}, VE::Vector3{0, 1, 0});
    EXPECT_EQ(child->get_rotation().y, before.y);
    child->LookAt(VE::Vector3{0, 5, 0}, VE::Vector3{0, 1, 0});
    const VE::Vector3 forward = child->get_forward();
    EXPECT_NEAR(forward.y, 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(forward.x) + std::fabs(forward.z), 0.0f, 1e-5f);
    VE::EngineObject::DestroyImmediate(parentGo);
    VE::EngineObject::DestroyImmediate(childGo);
}

TEST_F(ObjectBindings, RectTransformValuesAndLayoutHelpers)
{
    VE::GameObject* go = NewManagedGameObject("Panel");
    ASSERT_NE(AddComponent(Native(go), kClassRectTransform, nullptr, nullptr), nullptr);
    // The transform is fetched only after the component has been added, because the rect transform
    // takes the plain transform's place.
    auto* rect = VE::As<VE::RectTransform>(go->get_transform());
    ASSERT_NE(rect, nullptr) << "the rect transform's wrapper is a VeltoEngine.RectTransform";
    // With anchors at 0 and 1 the size delta is measured against the parent's size, and the
    // centred pivot makes offsets count by half in the position.
    rect->set_anchorMin(VE::Vector2{0, 0});
    rect->set_anchorMax(VE::Vector2{1, 1});
    rect->set_pivot(VE::Vector2{0.5f, 0.5f});
    rect->set_anchoredPosition(VE::Vector2{0, 0});
    rect->set_sizeDelta(VE::Vector2{0, 0});
    EXPECT_EQ(rect->get_offsetMin().x, 0.0f);
    // Moving the lower left corner by (10, 20) leaves the upper right one in place. The size delta
    // drops to (-10, -20), and the pivot, halfway between the corners, moves by (5, 10).
    rect->set_offsetMin(VE::Vector2{10, 20});
    EXPECT_FLOAT_EQ(rect->get_sizeDelta().x, -10.0f);
    EXPECT_FLOAT_EQ(rect->get_sizeDelta().y, -20.0f);
    EXPECT_FLOAT_EQ(rect->get_anchoredPosition().x, 5.0f);
    EXPECT_FLOAT_EQ(rect->get_anchoredPosition().y, 10.0f);

    // Both x anchors move to the left edge. The pivot then sits at the inset plus half the size:
    // 10 + 100 * 0.5 = 60.
    rect->SetInsetAndSizeFromParentEdge(VE::RectTransform::Edge::Left, 10, 100);
    EXPECT_EQ(rect->get_anchorMin().x, 0.0f);
    EXPECT_EQ(rect->get_anchorMax().x, 0.0f);
    EXPECT_FLOAT_EQ(rect->get_sizeDelta().x, 100.0f);
    EXPECT_FLOAT_EQ(rect->get_anchoredPosition().x, 60.0f);
    // From the top edge the position counts downwards, so the same sum gives -60.
    rect->SetInsetAndSizeFromParentEdge(VE::RectTransform::Edge::Top, 10, 100);
    EXPECT_EQ(rect->get_anchorMin().y, 1.0f);
    EXPECT_FLOAT_EQ(rect->get_anchoredPosition().y, -60.0f);
    // The x anchors coincide, so there is no stretched part to subtract and the size delta is the
    // whole width.
    rect->SetSizeWithCurrentAnchors(VE::RectTransform::Axis::Horizontal, 50);
    EXPECT_FLOAT_EQ(rect->get_sizeDelta().x, 50.0f) << "no rect-transform parent";

    // An unchanged value marks nothing.
    UI::RectTransform& native = *static_cast<UI::RectTransform*>(static_cast<Object*>(rect->m_CachedPtr));
    native.GetRect();
    native.SetPosition(Vector3f(3, 3, 3));
    const Vector3f position = native.GetLocalPosition();
    // The value just read is written back, so no placement may be recomputed and the local
    // position must stay what it was after SetPosition.
    rect->set_anchoredPosition(rect->get_anchoredPosition());
    EXPECT_EQ(native.GetLocalPosition(), position);
    const VE::Rect r = rect->get_rect();
    EXPECT_FLOAT_EQ(r.width, 50.0f);

    // Corners: too short an array is refused with an error and left alone;
    // a longer one gets elements 0 to 3, clockwise from bottom left.
    ambrel::Class* vector3 = VE::FindEngineClass("Vector3");
    // The elements start at 7, a filler that shows afterwards which of them the call has written.
    auto corners = [&](uintptr_t n)
    {
        auto* a = static_cast<ambrel::ArrayOf<VE::Vector3>*>(ambrel::NewArray(vector3, n));
        for (VE::Vector3& v : *a)
            v = VE::Vector3{7, 7, 7};
        return a;
    };
    {
        bindingtest::LogRecorder log;
        ambrel::ArrayOf<VE::Vector3>* three = corners(3);
        rect->GetLocalCorners(three);
        EXPECT_EQ(log.Count("Calling GetLocalCorners with an array that is null or has less than 4 elements."), 1u);
        for (const VE::Vector3& v : *three)
            EXPECT_EQ(v.x, 7.0f);
    }
    ambrel::ArrayOf<VE::Vector3>* five = corners(5);
    rect->GetLocalCorners(five);
    EXPECT_FLOAT_EQ((*five)[0].x, r.x);
    EXPECT_FLOAT_EQ((*five)[0].y, r.y);
    EXPECT_FLOAT_EQ((*five)[1].y, r.y + r.height);
    EXPECT_FLOAT_EQ((*five)[2].x, r.x + r.width);
    EXPECT_FLOAT_EQ((*five)[3].y, r.y);
    EXPECT_EQ((*five)[4].x, 7.0f) << "elements past 3 stay";
    VE::EngineObject::DestroyImmediate(go);
}

TEST_F(ObjectBindings, FindObjectsOfTypeAndFindByName)
{
    VE::GameObject* a = NewManagedGameObject("FindMeA");
    VE::GameObject* b = NewManagedGameObject("FindMeB");
    b->SetActive(false);
    ambrel::ArrayOf<VE::GameObject*>* found = VE::EngineObject::FindObjectsOfType<VE::GameObject>();
    ASSERT_NE(found, nullptr);
    bool sawA = false, sawB = false;
    // Objects from elsewhere may be in the array too, so the loop looks for these two and does not
    // check the length.
    for (VE::GameObject* go : *found)
        sawA |= go == a, sawB |= go == b;
    EXPECT_TRUE(sawA);
    EXPECT_FALSE(sawB) << "inactive game objects are left out";
    // The leading slash asks for a root object by path; a path without a match gives null.
    EXPECT_EQ(VE::GameObject::Find(Str("/FindMeA")), a);
    EXPECT_EQ(VE::GameObject::Find(Str("/Nowhere")), nullptr);

    bindingtest::LogRecorder log;
    // A type that is not an engine type gives null and a log entry, while a null type, checked
    // next, throws.
    EXPECT_EQ(VE::EngineObject::FindObjectsOfType(ambrel::GetSystemType(ambrel::FindClassInAnyImage("System", "String"))),
              nullptr);
    EXPECT_EQ(log.CountExact("FindAllObjectsOfType: The type has to be derived from VeltoEngine.Object. Type is String."), 1u);
    EXPECT_EQ(ManagedExceptionOf([] { VE::EngineObject::FindObjectOfType(nullptr); }), "NullReferenceException");
    EXPECT_EQ(ExceptionMessage([] { VE::EngineObject::Instantiate<VE::GameObject>(nullptr); }),
              std::string("ArgumentException: ") + VE::EngineObject::kInstantiateNullMessage);
    // Null in gives null out, not an empty array.
    EXPECT_EQ(VE::EngineObject::ConvertObjects<VE::GameObject>(nullptr), nullptr);
    // The array is typed by the common base class, so it may hold a transform. Converting it to
    // game objects has to check each element's real type, and the transform fails that check.
    auto* mixed = static_cast<ambrel::ArrayOf<VE::EngineObject*>*>(
        ambrel::NewArray(VE::ManagedClassOf<VE::EngineObject>(), 1));
    (*mixed)[0] = a->get_transform();
    EXPECT_EQ(ManagedExceptionOf([&] { VE::EngineObject::ConvertObjects<VE::GameObject>(mixed); }),
              "InvalidCastException");
    VE::EngineObject::DestroyImmediate(a);
    VE::EngineObject::DestroyImmediate(b);
}
} // namespace
