// ScriptableObjects made for scripts: by type, by script name with its three
// refusals, and for an instance made with the managed new operator.
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/objects/GameManager.h"
#include "tests/Mono/MonoTestSupport.h"
#include "tests/Mono/ScriptCacheTestClasses.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
// Puts a fresh manager into the manager slot for each test and the previous one back afterwards.
// The fixture owns the scripts it adds; native objects made by a test are deleted by the test.
class ScriptableObjectCreation : public testing::Test
{
protected:
    void SetUp() override
    {
        monotest::StartScriptCacheTests();
        // Read before the new manager is created, because creating one already changes the current
        // pointer.
        previous = GetMonoManagerPtr();
        manager = NewObject<MonoManager>();
        manager->RebuildClassIDMap();
        SetManagerSlot(kMonoManagerSlot, manager);
    }
    void TearDown() override
    {
        // The slot is put back first, so it doesn't point to the manager that is deleted below.
        SetManagerSlot(kMonoManagerSlot, previous);
        for (MonoScript* script : scripts)
            DeleteObject(script);
        DeleteObject(manager);
    }
    // Makes a script asset that is bound straight to its class, with no loading step, and enters
    // it in the manager's set, where the lookup by name finds it. The position in scripts follows
    // the order of the calls.
    MonoScript* AddScript(const char* className)
    {
        MonoScript* script = NewObject<MonoScript>();
        script->SetClass(monotest::TestClass(className));
        manager->GetScripts().insert(script->GetInstanceID());
        scripts.push_back(script);
        return script;
    }
    // Goes from the managed instance to its ID and from there to the native object. The cast isn't
    // checked, so the instance has to belong to a MonoBehaviour.
    static MonoBehaviour* NativeOf(ScriptingObjectPtr instance)
    {
        return static_cast<MonoBehaviour*>(Object::IDToPointer(GetInstanceIDOfScriptingObject(instance)));
    }

    MonoManager* previous = nullptr;
    MonoManager* manager = nullptr;
    std::vector<MonoScript*> scripts;
};

TEST_F(ScriptableObjectCreation, ByTypeGivesTheManagedInstanceOfANewNativeObject)
{
    // Asset derives from ScriptableObject, yet its native side is a MonoBehaviour as well.
    ScriptingObjectPtr instance =
        CreateScriptableObjectFromType(ScriptingClassGetSystemType(monotest::TestClass("Asset")));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(GetScriptingObjectClass(instance), monotest::TestClass("Asset"));
    MonoBehaviour* native = NativeOf(instance);
    ASSERT_NE(native, nullptr);
    EXPECT_LT(native->GetInstanceID(), 0) << "a run-time object";
    // The link has to hold in both directions: the native object knows its instance, and the
    // instance's cached pointer leads back.
    EXPECT_EQ(native->GetInstance(), instance);
    EXPECT_EQ(GetCachedPtrOfScriptingObject(instance), native);
    // A null type gives null instead of an object.
    EXPECT_EQ(CreateScriptableObjectFromType(nullptr), nullptr);
    DeleteObject(native);
}

TEST_F(ScriptableObjectCreation, ByNameRefusesMissingAndBehaviourScripts)
{
    // Plain becomes scripts[0] and Asset scripts[1]; the last check of this test relies on that
    // order.
    AddScript("Plain");
    AddScript("Asset");
    struct Case
    {
        const char* name;
        const char* error;
    };
    // The first name has no script at all. The second has one, but its class derives from
    // MonoBehaviour.
    const Case cases[] = {
        {"Nope", "Instance of Nope couldn't be created because there is no script with that name."},
        {"Plain", "Instance of Plain couldn't be created. The the script class needs to derive from ScriptableObject."},
    };
    for (const Case& c : cases)
    {
        // A new recorder for each case, so exactly one entry is expected each time.
        monotest::LogRecorder log;
        EXPECT_EQ(CreateScriptableObjectByName(c.name), nullptr) << c.name;
        ASSERT_EQ(log.Entries().size(), 1u) << c.name;
        EXPECT_EQ(log.Entries()[0].message, c.error);
        EXPECT_EQ(log.Entries()[0].type, kLogTypeError);
    }
    ScriptingObjectPtr instance = CreateScriptableObjectByName("Asset");
    ASSERT_NE(instance, nullptr);
    MonoBehaviour* native = NativeOf(instance);
    ASSERT_NE(native, nullptr);
    // Made by name, the object refers to the very script asset that was found, not to another one
    // for the same class.
    EXPECT_EQ(native->GetScript(), scripts[1]) << "bound by its script";
    DeleteObject(native);
}

TEST_F(ScriptableObjectCreation, AnInstanceMadeWithNewIsWarnedAboutAndBoundOnce)
{
    // Creates the managed half only, as the new operator would; no native object belongs to it
    // yet.
    ScriptingObjectPtr made = NewScriptingObject(monotest::TestClass("Asset"));
    // Starts after the instance is made, so the single entry below comes from the binding call.
    monotest::LogRecorder log;
    // Creates the native object, binds it to the instance and returns its ID, where 0 would mean
    // that none was made.
    const InstanceID id = CreateScriptableObjectForManagedInstance(made);
    ASSERT_NE(id, 0);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(
        log.Entries()[0].message,
        "Tests.Asset must be instantiated using the ScriptableObject.CreateInstance method instead of new Asset.");
    EXPECT_EQ(log.Entries()[0].type, kLogTypeWarning);
    EXPECT_EQ(CreateScriptableObjectForManagedInstance(made), id) << "the second call finds the first object";
    // Still one entry: the warning comes with the first binding and isn't repeated.
    EXPECT_EQ(log.Entries().size(), 1u);
    MonoBehaviour* native = NativeOf(made);
    ASSERT_NE(native, nullptr);
    // The instance passed in was kept, not replaced by a new one.
    EXPECT_EQ(native->GetInstance(), made);
    DeleteObject(native);
}
} // namespace
