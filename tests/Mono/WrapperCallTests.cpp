// Engine objects handed to managed code: created for a managed constructor,
// returned as arrays, passed as the argument of a managed call.
#include <gtest/gtest.h>

#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/TextAsset.h"
#include "tests/Mono/MonoTestSupport.h"
#include "tests/Mono/ScriptCacheTestClasses.h"

namespace wrappertest
{
// Record what the managed methods below received, since a test cannot see inside the call. The
// object pointer is kept raw and only compared.
ambrel::Object* gReceived = nullptr;
int gCalls = 0;
void Take(ambrel::Object* o)
{
    ++gCalls;
    gReceived = o;
}
// Counts first, so that the call is still recorded although Raise leaves the method.
void TakeAndThrow(ambrel::Object*)
{
    ++gCalls;
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "InvalidOperationException", "receiver"));
}
}

AMBREL_REGISTER(WrapperCallTestClasses)
{
    ambrel::DefineClass("TestEngine.dll", "Tests", "Receiver", sizeof(ambrel::Object))
        .Method<&wrappertest::Take>("Take")
        .Method<&wrappertest::TakeAndThrow>("TakeAndThrow");
}

namespace
{
// Gives each test its own MonoManager. The script cache classes must be started before the manager
// is made, and the class ID map is rebuilt before any engine object gets a wrapper.
class WrapperCalls : public testing::Test
{
protected:
    void SetUp() override
    {
        monotest::StartScriptCacheTests();
        manager = NewObject<MonoManager>();
        manager->RebuildClassIDMap();
    }
    void TearDown() override { DeleteObject(manager); }
    MonoManager* manager = nullptr;
};

// The managed object exists first and the native one is made for it. The setup callback runs while
// the two are still unlinked; afterwards each can be reached from the other.
TEST_F(WrapperCalls, InternalCreateBindsTheManagedObjectAfterTheClassSteps)
{
    ScriptingObjectPtr self = NewScriptingObject(monotest::EngineClass("Object"));
    // Starts as true so that the check below also fails if the callback never ran.
    bool wrapperDuringSetup = true;
    TextAsset* asset = CreateNativeForScriptingWrapper<TextAsset>(self, [&](TextAsset& a) {
        wrapperDuringSetup = a.GetScriptingObject() != nullptr;
        a.SetScript("made by script");
    });
    ASSERT_NE(asset, nullptr);
    EXPECT_FALSE(wrapperDuringSetup);
    EXPECT_LT(asset->GetInstanceID(), 0) << "a run-time instance ID";
    EXPECT_EQ(GetInstanceIDOfScriptingObject(self), asset->GetInstanceID());
    EXPECT_EQ(GetCachedPtrOfScriptingObject(self), asset);
    EXPECT_EQ(asset->GetScriptingObject(), self);
    EXPECT_EQ(GetOrCreateScriptingObject(asset), self);
    EXPECT_EQ(asset->GetScript(), "made by script");
    // Only the native half is deleted. The managed object lives on, so its cached pointer must be
    // cleared rather than left dangling.
    DeleteObject(asset);
    EXPECT_EQ(GetCachedPtrOfScriptingObject(self), nullptr) << "a destroyed object's wrapper reads as null";
}

TEST_F(WrapperCalls, ArraysOfEngineObjectsAreNeverNull)
{
    TextAsset* a = NewObject<TextAsset>();
    TextAsset* b = NewObject<TextAsset>();
    // The null in the middle must keep its place, so that b stays at index 2.
    Object* objects[] = {a, nullptr, b};
    ScriptingArrayPtr array = CreateScriptingArrayOfObjects(kClassTextAsset, objects, 3);
    ASSERT_EQ(GetScriptingArrayLength(array), 3);
    // The array was requested for kClassTextAsset, yet its element class is the managed Object
    // class.
    EXPECT_EQ(GetScriptingObjectClass(array), ScriptingArrayClassOf(monotest::EngineClass("Object"), 1));
    EXPECT_EQ(GetScriptingArrayElement(array, 0), a->GetScriptingObject());
    EXPECT_EQ(GetScriptingArrayElement(array, 1), nullptr);
    EXPECT_EQ(GetCachedPtrOfScriptingObject(GetScriptingArrayElement(array, 2)), b);

    // One live object, the ID 0 and an ID that no object has. The last two become null elements
    // and the length stays 3.
    const InstanceID ids[] = {b->GetInstanceID(), 0, 987654};
    ScriptingArrayPtr byID = CreateScriptingArrayOfInstanceIDs(kClassObject, ids, 3);
    ASSERT_EQ(GetScriptingArrayLength(byID), 3);
    EXPECT_EQ(GetScriptingArrayElement(byID, 0), b->GetScriptingObject());
    EXPECT_EQ(GetScriptingArrayElement(byID, 1), nullptr);
    EXPECT_EQ(GetScriptingArrayElement(byID, 2), nullptr);

    // A null source is allowed when the count is 0, and the result is an array of length 0, not
    // null.
    ScriptingArrayPtr empty = CreateScriptingArrayOfObjects(kClassTextAsset, nullptr, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GetScriptingArrayLength(empty), 0);
    DeleteObject(a);
    DeleteObject(b);
}

TEST_F(WrapperCalls, InvokeWithObjectArgumentPassesTheWrapperAndCatchesTheException)
{
    TextAsset* asset = NewObject<TextAsset>();
    wrappertest::gCalls = 0;
    InvokeWithObjectArgument(monotest::TestMethod("Receiver", "Take"), asset);
    EXPECT_EQ(wrappertest::gCalls, 1);
    ASSERT_NE(asset->GetScriptingObject(), nullptr) << "made for the call";
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(wrappertest::gReceived), asset->GetScriptingObject());
    // A null object does not cancel the call: the method runs and receives null. gReceived held
    // the wrapper from the first call, so reading null now proves that it was written again.
    InvokeWithObjectArgument(monotest::TestMethod("Receiver", "Take"), nullptr);
    EXPECT_EQ(wrappertest::gReceived, nullptr);

    // Recording starts after the two successful calls, so the single entry below comes from the
    // throwing one.
    monotest::LogRecorder log;
    // The exception does not reach the native caller. It is logged, and the result is null.
    EXPECT_EQ(InvokeWithObjectArgument(monotest::TestMethod("Receiver", "TakeAndThrow"), asset), nullptr);
    // Two calls of Take and one of TakeAndThrow since the counter was reset.
    EXPECT_EQ(wrappertest::gCalls, 3);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].type, kLogTypeException);
    EXPECT_EQ(log.Entries()[0].message, "InvalidOperationException: receiver");
    DeleteObject(asset);
}
}
