// The typed helpers of managed code in C++ against live game objects: what a
// script gets for a found, a missing, a derived and an other-class result of
// GetComponent, AddComponent, GetComponentsInChildren, FindObjectOfType,
// Instantiate and Resources::Load, and New constructing through the runtime.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/player/ResourceManager.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Resources.h"
#include "tests/bindings/BindingTestSupport.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"

namespace typedtest
{
namespace VE = VeltoEngine;
using ambrel::String;

// Checks that the typed helpers give a script either an object of the requested class, or one
// derived from it, or null. The script classes are C++ structs registered as managed classes under
// this assembly name, which the script manager must also list before it loads. The fixture creates
// the managers once for the suite, and each test then builds its own game objects. These are
// mostly left alive, so a search over all objects may meet those of earlier tests. New is checked
// last, for plain classes and for engine classes.
constexpr const char* kAssembly = "Assembly - TypedTests.dll";

// Spawner and HomingSpawner form a base and derived pair, so each lookup can be tried in both
// directions: a derived object found for its base, and a base object not found for the derived
// class.
struct Spawner : VE::MonoBehaviour
{
    int32_t count;
};
struct HomingSpawner : Spawner
{
    float turnRate;
};
// Named like an engine class: the engine adds its own Light for it.
struct Light : VE::Behaviour
{
};

// A plain managed class with two constructors; a negative start throws.
struct Tally : ambrel::Object
{
    int32_t value;
    String* label;
    // Only ever incremented, never set, so it reads 1 exactly when the memory was zeroed and a
    // single constructor ran.
    int32_t constructed;

    void Ctor()
    {
        // -1 tells a constructed object from one that was merely zeroed. label is left alone here
        // so that a test can see the zeroing.
        value = -1;
        ++constructed;
    }
    void Ctor(int32_t start, String* name)
    {
        // Raises before a field is written, so a refused object never holds a start value or a
        // label.
        if (start < 0)
            ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "ArgumentOutOfRangeException", "start"));
        value = start;
        label = name;
        ++constructed;
    }
};
// No constructor of its own or of a base.
struct Bare : ambrel::Object
{
    int32_t value;
};
} // namespace typedtest

// Ties each C++ type to a managed namespace and name, through which ClassOf finds the class. The
// names must match those in the DefineClass calls below.
AMBREL_MANAGED_NAME(typedtest::Spawner, "TypedTests", "Spawner")
AMBREL_MANAGED_NAME(typedtest::HomingSpawner, "TypedTests", "HomingSpawner")
AMBREL_MANAGED_NAME(typedtest::Light, "TypedTests", "Light")
AMBREL_MANAGED_NAME(typedtest::Tally, "TypedTests", "Tally")
AMBREL_MANAGED_NAME(typedtest::Bare, "TypedTests", "Bare")

AMBREL_REGISTER(TypedHelperTestClasses)
{
    using namespace ambrel;
    using namespace typedtest;
    // The managed parent repeats the C++ base. The class checks follow the managed chain while the
    // pointers follow the C++ one, so the two must agree.
    DefineClass<Spawner>(kAssembly, "TypedTests", "Spawner")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("count", &Spawner::count);
    DefineClass<HomingSpawner>(kAssembly, "TypedTests", "HomingSpawner")
        .Parent("TypedTests", "Spawner")
        .Field("turnRate", &HomingSpawner::turnRate);
    DefineClass<Light>(kAssembly, "TypedTests", "Light").Parent("VeltoEngine", "Behaviour");
    // Ctor is overloaded, so the casts pick one version each. Both are registered as ".ctor" and
    // are told apart by their parameters alone.
    DefineClass<Tally>(kAssembly, "TypedTests", "Tally")
        .Field("value", &Tally::value)
        .Field("label", &Tally::label)
        .Field("constructed", &Tally::constructed)
        .Method<static_cast<void (Tally::*)()>(&Tally::Ctor)>(".ctor")
        .Method<static_cast<void (Tally::*)(int32_t, String*)>(&Tally::Ctor)>(".ctor");
    // Registered without a ".ctor", to show that New works for a class that has none.
    DefineClass<Bare>(kAssembly, "TypedTests", "Bare").Field("value", &Bare::value);
}

namespace
{
using typedtest::Bare;
using typedtest::HomingSpawner;
using typedtest::kAssembly;
using typedtest::Spawner;
using typedtest::Tally;
namespace VE = VeltoEngine;
using VE::EngineObject;
using VE::GameObject;
using ambrel::New;
using ambrel::String;

String* Str(const char* text)
{
    return ambrel::NewString(text);
}

class TypedHelpers : public ::testing::Test
{
protected:
    // Runs once for the suite. The managers are global to the process and another suite in the
    // same program may have made them already, so each is created only when its slot is empty.
    static void SetUpTestSuite()
    {
        apitest::StartEngineApi();
        StartObjectModelClasses();
        if (GetMonoManagerPtr() == nullptr)
        {
            MonoManager* manager = NewObject<MonoManager>();
            // The names must be in place before PostLoad runs, since that is the step that loads
            // from them. The engine assembly is listed along with the test one because the scripts
            // derive from its classes.
            manager->GetAssemblyNames() = {"VeltoEngine.dll", kAssembly};
            manager->PostLoad(kPostLoadFromFile);
            SetManagerSlot(kMonoManagerSlot, manager);
        }
        if (GetDelayedCallManagerPtr() == nullptr)
            SetManagerSlot(kDelayedCallManagerSlot, NewObject<DelayedCallManager>());
        if (GetTagManagerPtr() == nullptr)
        {
            TagManager* tags = NewObject<TagManager>();
            tags->Reset();
            SetManagerSlot(kTagManagerSlot, tags);
        }
        if (GetResourceManagerPtr() == nullptr)
            SetManagerSlot(kResourceManagerSlot, NewObject<ResourceManager>());
    }
    // Delayed calls are held by a global manager, so one left over from a test would otherwise
    // still be pending in the next.
    void TearDown() override { GetDelayedCallManager().ClearAll(); }

    // The constructor that takes a name has a C++ name of its own, so it is passed to New as a
    // template argument.
    static GameObject* NewGameObject(const char* name)
    {
        return New<GameObject, &GameObject::CtorWithName>(Str(name));
    }
};

TEST_F(TypedHelpers, GetComponentFindsTheTypeOrADerivedOneAndOtherwiseNull)
{
    GameObject* go = NewGameObject("Spawn point");
    EXPECT_EQ(go->GetComponent<HomingSpawner>(), nullptr) << "missing";

    // The wrapper that comes back is of the exact class asked for, which makes the cast inside the
    // typed helper valid.
    HomingSpawner* homing = go->AddComponent<HomingSpawner>();
    ASSERT_NE(homing, nullptr);
    EXPECT_EQ(homing->klass, ambrel::ClassOf<HomingSpawner>());
    EXPECT_EQ(go->GetComponent<HomingSpawner>(), homing) << "found";
    EXPECT_EQ(go->GetComponent<Spawner>(), homing) << "a derived class is found for its base";
    EXPECT_EQ(go->GetComponent<VE::MonoBehaviour>(), homing);
    EXPECT_EQ(homing->GetComponent<VE::Transform>(), go->get_transform()) << "the component's own form";

    // An object of another class is not a T: a plain Transform is no RectTransform,
    // a base script is no derived one.
    EXPECT_EQ(go->GetComponent<VE::RectTransform>(), nullptr);
    GameObject* plain = NewGameObject("Plain");
    Spawner* base = plain->AddComponent<Spawner>();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(plain->GetComponent<HomingSpawner>(), nullptr);
    EXPECT_EQ(plain->GetComponent<Spawner>(), base);
}

TEST_F(TypedHelpers, AddComponentGivesNullWhenTheEngineMadeAnotherClass)
{
    GameObject* go = NewGameObject("Lamp");
    // The engine adds components by class name: "Light" makes its own Light,
    // whose wrapper is VeltoEngine.Light, not TypedTests.Light.
    EXPECT_EQ(go->AddComponent<typedtest::Light>(), nullptr);
    VE::Light* engineLight = go->GetComponent<VE::Light>();
    ASSERT_NE(engineLight, nullptr) << "the component was added all the same";
}

TEST_F(TypedHelpers, GetComponentsInChildrenIsATypedArrayOfTheSubtree)
{
    GameObject* root = NewGameObject("Root");
    GameObject* child = NewGameObject("Child");
    GameObject* grandchild = NewGameObject("Grandchild");
    // Builds root > child > grandchild. The child gets no spawner, so a search that looked only
    // one level down, or stopped at an object without a match, would miss the last one.
    child->get_transform()->SetParent(root->get_transform());
    grandchild->get_transform()->SetParent(child->get_transform());
    Spawner* onRoot = root->AddComponent<Spawner>();
    HomingSpawner* onGrandchild = grandchild->AddComponent<HomingSpawner>();

    ambrel::ArrayOf<Spawner*>* all = root->GetComponentsInChildren<Spawner>();
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->klass, ambrel::GetArrayClass(ambrel::ClassOf<Spawner>(), 1)) << "an array of T";
    ASSERT_EQ(all->length, 2u);
    // The object the search starts from comes before its descendants.
    EXPECT_EQ((*all)[0], onRoot);
    EXPECT_EQ((*all)[1], onGrandchild) << "derived classes are included";
    EXPECT_EQ(onRoot->GetComponentsInChildren<HomingSpawner>()->length, 1u) << "the component's own form";
    EXPECT_EQ(child->GetComponentsInChildren<Spawner>()->length, 1u);

    // Objects that are not active are passed over by default, so the count drops to 1; the
    // argument true brings it back to 2.
    grandchild->SetActive(false);
    EXPECT_EQ(root->GetComponentsInChildren<Spawner>()->length, 1u);
    EXPECT_EQ(root->GetComponentsInChildren<Spawner>(true)->length, 2u);
    EXPECT_EQ(root->GetComponentsInChildren<typedtest::Light>()->length, 0u) << "none: an empty array, not null";
}

TEST_F(TypedHelpers, FindObjectOfTypeFindsOnlyObjectsOfThatType)
{
    GameObject* go = NewGameObject("Finder");
    go->AddComponent<typedtest::Light>(); // the engine's Light, not one of this class
    EXPECT_EQ(EngineObject::FindObjectOfType<typedtest::Light>(), nullptr) << "no object of the class itself";
    EXPECT_NE(EngineObject::FindObjectOfType<VE::Light>(), nullptr);

    // Run alone or after the other tests: what is found is of the class, or
    // derived from it, and nothing else.
    Spawner* base = go->AddComponent<Spawner>();
    HomingSpawner* derived = NewGameObject("Finder 2")->AddComponent<HomingSpawner>();
    ambrel::ArrayOf<HomingSpawner*>* homing = EngineObject::FindObjectsOfType<HomingSpawner>();
    ASSERT_NE(homing, nullptr);
    // Objects left by other tests may be in the array, so its length and order are not fixed. The
    // loop checks the class of each entry and only requires that this test's own object is among
    // them.
    bool sawDerived = false;
    for (HomingSpawner* h : *homing)
    {
        EXPECT_EQ(h->klass, ambrel::ClassOf<HomingSpawner>());
        EXPECT_NE(static_cast<Spawner*>(h), base) << "a base-class object is not found";
        sawDerived = sawDerived || h == derived;
    }
    EXPECT_TRUE(sawDerived);
    Spawner* found = EngineObject::FindObjectOfType<Spawner>();
    ASSERT_NE(found, nullptr);
    // Any live spawner may be the one found, including a HomingSpawner, so the check is on the
    // class and not on a particular object.
    EXPECT_TRUE(ambrel::IsSubclassOf(found->klass, ambrel::ClassOf<Spawner>()));
    // Both game objects are removed at once, so later searches do not meet them. The second is
    // reached through its component, the only pointer kept to it.
    EngineObject::DestroyImmediate(derived->get_gameObject());
    EngineObject::DestroyImmediate(go);
}

TEST_F(TypedHelpers, InstantiateCopiesAndKeepsTheType)
{
    GameObject* go = NewGameObject("Original");
    HomingSpawner* original = go->AddComponent<HomingSpawner>();
    // One field comes from the base class and one from the derived class; a copy that read only
    // the class's own fields would lose count.
    original->count = 7;
    original->turnRate = 2.5f;

    HomingSpawner* copy = EngineObject::Instantiate(original);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->klass, ambrel::ClassOf<HomingSpawner>());
    EXPECT_EQ(copy->count, 7) << "serialized fields are copied";
    EXPECT_EQ(copy->turnRate, 2.5f);
    EXPECT_NE(copy->get_gameObject(), go) << "the whole game object is cloned";
    EXPECT_EQ(copy->get_gameObject()->GetComponent<HomingSpawner>(), copy);

    // Cloning the game object brings its components along, so the script and its values are found
    // on the copy as well.
    GameObject* goCopy = EngineObject::Instantiate<GameObject>(go);
    ASSERT_NE(goCopy, nullptr);
    EXPECT_NE(goCopy->GetInstanceID(), go->GetInstanceID());
    EXPECT_EQ(goCopy->GetComponent<HomingSpawner>()->turnRate, 2.5f);

    // A null original throws before anything is cloned. The type has to be written out, as it
    // cannot be deduced from a null pointer.
    EXPECT_EQ(bindingtest::ExceptionMessage([] { EngineObject::Instantiate<HomingSpawner>(nullptr); }),
              "ArgumentException: The Object you want to instantiate is null.");
}

TEST_F(TypedHelpers, ResourcesLoadOfAnotherTypeIsNull)
{
    ::TextAsset* native = NewObject<::TextAsset>();
    native->SetScriptText(EngineString("hello"));
    // Stored in lower case and loaded as "Typed/Notes" below, which shows that the lookup ignores
    // case.
    GetResourceManagerPtr()->AddResource("typed/notes", PPtr<Object>(native));

    VE::TextAsset* notes = VE::Resources::Load<VE::TextAsset>(Str("Typed/Notes"));
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(ambrel::StringToUTF8(notes->get_text()), "hello");
    EXPECT_EQ(VE::Resources::Load<GameObject>(Str("typed/notes")), nullptr) << "an asset of another type";
    EXPECT_EQ(VE::Resources::Load<VE::TextAsset>(Str("typed/none")), nullptr) << "missing";
    // Asking for the base type gives the same wrapper object as before, not a second one around
    // the same asset.
    EXPECT_EQ(VE::Resources::Load<EngineObject>(Str("typed/notes")), notes) << "a base type finds it";
    DestroySingleObject(native);
}

TEST_F(TypedHelpers, NewConstructsThroughTheRuntime)
{
    Tally* tally = New<Tally>(5, Str("five"));
    ASSERT_NE(tally, nullptr);
    // The heap's total moves by whole blocks of a thread's free list, so one
    // object may not show; many do.
    const int64_t before = ambrel::GetTotalAllocatedBytes();
    for (int i = 0; i < 1000; ++i)
        New<Tally>(i, nullptr);
    // 1000 objects are made but only the size of 500 is required, which leaves room for those
    // served from blocks that were counted earlier.
    EXPECT_GE(ambrel::GetTotalAllocatedBytes() - before, static_cast<int64_t>(500 * sizeof(Tally)))
        << "allocated on the managed heap";
    EXPECT_EQ(tally->klass, ambrel::ClassOf<Tally>()) << "the class pointer in the header";
    EXPECT_EQ(tally->monitor, nullptr);
    EXPECT_EQ(tally->value, 5);
    EXPECT_EQ(ambrel::StringToUTF8(tally->label), "five");
    EXPECT_EQ(tally->constructed, 1) << "one constructor ran, once";

    Tally* byDefault = New<Tally>();
    EXPECT_EQ(byDefault->value, -1) << "the default constructor";
    // The default constructor never touches label, so the null can only come from zeroed memory.
    EXPECT_EQ(byDefault->label, nullptr) << "fields start zeroed";
    EXPECT_EQ(byDefault->constructed, 1);

    Bare* bare = New<Bare>();
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->klass, ambrel::ClassOf<Bare>());
    EXPECT_EQ(bare->value, 0);

    // -1 makes the constructor raise, and the caller of New sees that same exception with its
    // class and message.
    EXPECT_EQ(bindingtest::ExceptionMessage([] { New<Tally>(-1, nullptr); }), "ArgumentOutOfRangeException: start")
        << "the constructor's exception leaves New";

    // Engine API classes: constructors under their C++ names, or a named one.
    VE::WaitForSeconds* wait = New<VE::WaitForSeconds>(0.25f);
    EXPECT_EQ(wait->klass, ambrel::ClassOf<VE::WaitForSeconds>());
    EXPECT_EQ(wait->m_Seconds, 0.25f);
    GameObject* go = New<GameObject, &GameObject::CtorWithName>(Str("Made"));
    // Stops the test here if no native object is bound, since the name read next comes from that
    // object.
    ASSERT_TRUE(EngineObject::op_Implicit(go)) << "bound to a new native game object";
    EXPECT_EQ(ambrel::StringToUTF8(go->get_name()), "Made");
    // Without a name the engine supplies its default one.
    GameObject* unnamed = New<GameObject>();
    EXPECT_EQ(ambrel::StringToUTF8(unnamed->get_name()), "New Game Object");
}
} // namespace
