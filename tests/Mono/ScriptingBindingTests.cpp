/*
 * Drives native bindings from managed code and back, checking how self pointers, lists, arrays and
 * strings cross the border. A test invokes a registered managed method, whose body resolves an
 * internal call by name and lands in the matching CUSTOM function on the engine side. Whatever
 * that function raises unwinds through the managed method, and the fixture's Call returns it to
 * the test. The test prepares the native pointers inside the managed objects first, since the
 * bindings resolve self through them.
 */
#include <gtest/gtest.h>

#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntimeRecords.h"
#include "tests/Mono/MonoTestSupport.h"

namespace bindtest
{
using ambrel::Object;
using velto::scripting::Handle;

// The engine side reaches these fields through its own accessors, not through this struct, so
// their order and types have to match what those accessors expect.
struct Wrapper : Object // the VeltoEngine.Object layout
{
    int32_t instanceID;
    void* cachedPtr;
};
// Keeps a bare pointer as its first field and has no instance ID; its self is resolved by
// ResolvePtrSelf rather than ResolveSelf.
struct Holder : Object // a pointer-holding object
{
    int32_t* native;
};

// Records what Poke saw for its second argument: 1 for a null native pointer, 2 for a real one. It
// is written only after self was resolved, so a call that raises on self leaves it alone.
int32_t gResolvedFlag = 0;

// Engine side.
int32_t Wrapper_CUSTOM_Poke(ScriptingObjectPtr self, ScriptingObjectPtr other)
{
    ::Object* native = ResolveSelf<::Object>(self);
    gResolvedFlag = GetCachedPtrOfScriptingObject(other) == nullptr ? 1 : 2; // other objects raise nothing
    return native != nullptr;
}
VELTO_INTERNAL_CALL("BindTests.Wrapper::Poke", Wrapper_CUSTOM_Poke)

int32_t Holder_CUSTOM_Read(ScriptingObjectPtr self)
{
    // ResolvePtrSelf raises for a null pointer before the dereference happens, so Read never reads
    // through null.
    return *ResolvePtrSelf<int32_t>(self);
}
VELTO_INTERNAL_CALL("BindTests.Holder::Read", Holder_CUSTOM_Read)

void Holder_CUSTOM_Fill(ScriptingObjectPtr results, int32_t count)
{
    // Holds eight values, so count must stay within 0 to 8; the largest case in the list test uses
    // all of them.
    int32_t values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    FillScriptingListFromValues(results, GetScriptingClassFromImage(GetCorlibImage(), "System", "Int32"), values,
                                count);
}
VELTO_INTERNAL_CALL("BindTests.Holder::Fill", Holder_CUSTOM_Fill)

// Managed side.
int32_t Poke(Wrapper* self, Object* other)
{
    // The requested name carries a parameter list while the registered one stops after the method
    // name, so the two are matched on the part before the parenthesis.
    return AMBREL_ICALL("BindTests.Wrapper::Poke(BindTests.Wrapper)", int32_t (*)(ScriptingObjectPtr, ScriptingObjectPtr))(
        Handle(self), Handle(other));
}
int32_t Read(Holder* self)
{
    return AMBREL_ICALL("BindTests.Holder::Read()", int32_t (*)(ScriptingObjectPtr))(Handle(self));
}
void Fill(Object* list, int32_t count)
{
    AMBREL_ICALL("BindTests.Holder::Fill(System.Collections.Generic.List`1,System.Int32)",
                 void (*)(ScriptingObjectPtr, int32_t))(Handle(list), count);
}
}

AMBREL_MANAGED_NAME(bindtest::Wrapper, "BindTests", "Wrapper")
AMBREL_MANAGED_NAME(bindtest::Holder, "BindTests", "Holder")

AMBREL_REGISTER(BindingTestClasses)
{
    using namespace ambrel;
    // InstanceMethod takes the first C++ parameter as the managed this; Method, used for Fill,
    // leaves a free function static, so its list is an ordinary argument.
    DefineClass<bindtest::Wrapper>("BindTests.dll", "BindTests", "Wrapper").InstanceMethod<&bindtest::Poke>("Poke");
    DefineClass<bindtest::Holder>("BindTests.dll", "BindTests", "Holder")
        .InstanceMethod<&bindtest::Read>("Read")
        .Method<&bindtest::Fill>("Fill");
}

namespace
{
using bindtest::Handle;

// Adds two helpers to the bridge start: Call runs a managed method and returns its exception, and
// Describe turns that into short text to compare.
class Bindings : public testing::Test
{
protected:
    void SetUp() override { monotest::StartBridgeForTests(); }
    static ScriptingClassPtr K(const char* name)
    {
        return GetScriptingClassFromImage(ScriptingOpenAssembly(GetScriptingDomain(), "BindTests.dll"), "BindTests",
                                          name);
    }
    // Runs a method and hands back what it threw.
    static ScriptingExceptionPtr Call(ScriptingObjectPtr target, const char* method, ScriptingArguments* args,
                                      ScriptingObjectPtr* result = nullptr)
    {
        ScriptingInvocation invocation = ScriptingInvocation::ConstructForObject(target, method);
        // With no object there is no class to search, so the method is taken from Holder, whatever
        // its parameter count. This is how the static Fill gets called.
        if (target == nullptr)
            invocation.method = FindScriptingMethod(K("Holder"), method, -1);
        // Pointers of value arguments lead to slots inside an arguments object; the caller's own
        // object stays alive until Invoke has returned.
        if (args)
            invocation.arguments = *args;
        // The exceptions are expected and are handed to the test, so they should not reach the log
        // as well.
        invocation.logException = false;
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr r = invocation.Invoke(&exception);
        if (result)
            *result = r;
        return exception;
    }
    static std::string Describe(ScriptingExceptionPtr e)
    {
        // Gives none without an exception, otherwise the bare class name, a colon and the message;
        // an empty message leaves the colon at the end.
        if (e == nullptr)
            return "none";
        auto* ex = reinterpret_cast<ambrel::Exception*>(e);
        return std::string(ScriptingClassGetName(GetScriptingObjectClass(e))) + ":" + ambrel::StringToUTF8(ex->message);
    }
};

// Takes both kinds of self through the failing and the working path. Wrapper raises with an empty
// message, Holder with the text GetRef.
TEST_F(Bindings, SelfResolutionRaisesForNullOrDestroyedObjects)
{
    ScriptingObjectPtr wrapper = NewScriptingObject(K("Wrapper"));
    ScriptingArguments other;
    other.AddObject(nullptr);
    // A destroyed native object leaves a null cached pointer: the same as null.
    EXPECT_EQ(Describe(Call(wrapper, "Poke", &other)), "NullReferenceException:");
    int native = 0;
    // Any non-null address will do for this check, because Poke only compares the resolved pointer
    // with null.
    SetCachedPtrOfScriptingObject(wrapper, reinterpret_cast<Object*>(&native));
    ScriptingObjectPtr result = nullptr;
    EXPECT_EQ(Describe(Call(wrapper, "Poke", &other, &result)), "none");
    EXPECT_EQ(bindtest::gResolvedFlag, 1); // a null argument arrives as a null native pointer

    ScriptingObjectPtr holder = NewScriptingObject(K("Holder"));
    EXPECT_EQ(Describe(Call(holder, "Read", nullptr)), "NullReferenceException:GetRef");
    int32_t value = 41;
    SetNativePtrOfScriptingObject(holder, &value);
    ASSERT_EQ(Describe(Call(holder, "Read", nullptr, &result)), "none");
    // The int32_t result comes back as a boxed object, so it has to be unboxed before it can be
    // compared.
    EXPECT_EQ(*static_cast<int32_t*>(ambrel::Unbox(reinterpret_cast<ambrel::Object*>(result))), 41);
}

// Fills one list again and again. An array that is long enough is kept, a short one is replaced by
// one of exactly the needed length, and each fill raises the version by one.
TEST_F(Bindings, ListsAreFilledInPlaceOrGrownExactly)
{
    ScriptingClassPtr int32 = GetScriptingClassFromImage(GetCorlibImage(), "System", "Int32");
    ScriptingClassPtr listClass = Handle(ambrel::GetGenericInstance(
        ambrel::FindClass(ambrel::GetCorlib(), "System.Collections.Generic", "List`1"),
        {reinterpret_cast<ambrel::Class*>(int32)}));
    ScriptingObjectPtr list = NewScriptingObject(listClass);
    auto* l = reinterpret_cast<ScriptingListLayout*>(list);
    // The list gets its array by hand: 4 bytes per element and room for 6, the starting capacity
    // the cases build on.
    l->items = NewScriptingArray(int32, 4, 6);

    const struct
    {
        int count;
        int arrayLength;
        // The rows depend on their order. Counts 3 and 6 fit the first array; 8 does not, so an
        // array of 8 replaces it; 0 then keeps that array and only sets the size.
        bool sameArray;
    } cases[] = {{3, 6, true}, {6, 6, true}, {8, 8, false}, {0, 8, true}};
    int version = 0;
    for (const auto& c : cases)
    {
        ScriptingArrayPtr before = l->items;
        ScriptingArguments args;
        args.AddObject(list);
        args.AddInt(c.count);
        ASSERT_EQ(Describe(Call(nullptr, "Fill", &args)), "none");
        EXPECT_EQ(l->size, c.count);
        // Counts up even for the fill with zero elements, so enumerators can notice every change.
        EXPECT_EQ(l->version, ++version);
        EXPECT_EQ(GetScriptingArrayLength(l->items), c.arrayLength);
        EXPECT_EQ(l->items == before, c.sameArray) << c.count;
        ScriptingListView<int32_t> view = ViewScriptingList<int32_t>(list);
        ASSERT_EQ(view.count, c.count);
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(view.data[i], i + 1);
    }
    ScriptingArguments nullList;
    nullList.AddObject(nullptr);
    nullList.AddInt(2);
    EXPECT_EQ(Describe(Call(nullptr, "Fill", &nullList)), "ArgumentException:The results list cannot be null");
    EXPECT_EQ(ViewScriptingList<int32_t>(nullptr).count, 0);
    // The view takes the smaller of size and array length, here 8 out of 100 and 8.
    l->size = 100; // a count beyond the array never reads past it
    EXPECT_EQ(ViewScriptingList<int32_t>(list).count, 8);
}

// Zero values with a null source still give a real array of length 0, so managed callers need no
// null check.
TEST_F(Bindings, ArraysOutAreNeverNullAndStringsInNeverFail)
{
    ScriptingClassPtr int32 = GetScriptingClassFromImage(GetCorlibImage(), "System", "Int32");
    ScriptingArrayPtr empty = CreateScriptingArrayFromValues<int32_t>(int32, nullptr, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GetScriptingArrayLength(empty), 0);
    const int32_t values[] = {7, 8, 9};
    ScriptingArrayPtr three = CreateScriptingArrayFromValues(int32, values, 3);
    // Reads the last element by its address; the 4 is the element size and has to agree with
    // int32_t.
    EXPECT_EQ(*static_cast<int32_t*>(GetScriptingArrayElementAddress(three, 2, 4)), 9);
    EXPECT_EQ(ICallString{nullptr}.ToUTF8(), "");
}
}
