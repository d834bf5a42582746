/*
 * Exercises invocation objects: finding a method, packing arguments, calling, and reporting
 * results and exceptions. A test builds an invocation from an object, a class or a name, adds
 * arguments in parameter order and calls one of the Invoke variants, which return a boxed result
 * or null. An exception is stored in the invocation, copied to the out parameter if one is given,
 * and logged unless logException is off. The argument block has a fixed number of slots and
 * records a kind and a pointer for each argument.
 */
#include <gtest/gtest.h>

#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "tests/Mono/MonoTestSupport.h"

namespace
{
// Gives each test a fresh Script object. The fatal assertion in SetUp keeps the test body from
// running when that object could not be created.
class Invocation : public testing::Test
{
protected:
    void SetUp() override
    {
        monotest::StartBridgeForTests();
        script = NewScriptingObject(monotest::TestClass("Script"));
        ASSERT_NE(script, nullptr);
    }
    static int32_t IntResult(ScriptingObjectPtr boxed)
    {
        // The payload of a boxed value follows the 16-byte object header, so the integer is read
        // from there. The box must not be null.
        return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(boxed) + 16);
    }
    ScriptingObjectPtr script = nullptr;
};

TEST_F(Invocation, RunsMethodsWithAndWithoutArguments)
{
    ScriptingInvocation three = ScriptingInvocation::ConstructForObject(script, "Three");
    ASSERT_NE(three.method, nullptr);
    EXPECT_EQ(three.target, script);
    three.arguments.AddInt(4);
    three.arguments.AddFloat(2.5f);
    three.arguments.AddString("abc");
    EXPECT_TRUE(three.CheckArguments());
    // Starts as a non-null address on purpose: Invoke has to write null on success, or the next
    // check would still see this value.
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(&three); // overwritten
    ScriptingObjectPtr result = three.Invoke(&exception);
    EXPECT_EQ(exception, nullptr);
    ASSERT_NE(result, nullptr);
    // Three adds the integer, the float cut to 2 and the length of the string, so 4, 2.5 and abc
    // give 9.
    EXPECT_EQ(IntResult(result), 4 + 2 + 3);
    const int32_t kinds[] = {ScriptingArguments::kInt, ScriptingArguments::kFloat, ScriptingArguments::kString};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(three.arguments.kinds[i], kinds[i]);

    // This form has no argument storage and is built from the method alone, so the target has to
    // be set by hand before the call.
    ScriptingInvocationNoArgs none(FindScriptingMethod(monotest::TestClass("Script"), "ReturnsTrue", 0));
    none.target = script;
    EXPECT_NE(none.Invoke(), nullptr);

    // Lookup by name or class has no object to work with, so target stays null; for an instance
    // method the caller must fill it in.
    ScriptingInvocation byName = ScriptingInvocation::ConstructByName("TestEngine.dll", "Tests", "Script", "Log");
    EXPECT_NE(byName.method, nullptr);
    EXPECT_EQ(byName.target, nullptr);
    EXPECT_EQ(ScriptingInvocation::ConstructForClass(monotest::TestClass("Script"), "TwoParams").method,
              FindScriptingMethod(monotest::TestClass("Script"), "TwoParams", 2));
}

// What the runtime receives per kind: the slot's address for values, the
// reference itself for strings, objects and arrays, the caller's data for a struct.
TEST_F(Invocation, EachArgumentKindRecordsItsCodeAndPointer)
{
    struct Pair
    {
        int32_t a, b;
    } pair{1, 2};
    int native = 0;
    ScriptingArrayPtr array = NewScriptingArray(GetScriptingClassFromImage(GetCorlibImage(), "System", "Int32"), 4, 2);
    ScriptingArguments args;
    args.AddBool(true);
    args.AddInt(-7);
    args.AddFloat(1.5f);
    args.AddString("abc");
    args.AddObject(script);
    args.AddStruct(&pair);
    args.AddArray(array);
    args.AddEnum(3);
    args.AddNativePointer(&native);
    ASSERT_EQ(args.count, 9);
    // The codes follow the order of the calls above but leave out 8, so a kind cannot be derived
    // from its position.
    const int32_t expectedKinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 9};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(args.kinds[i], expectedKinds[i]) << i;
    // These five are the value kinds. Their pointers lead into the block's own slots, so the block
    // must outlive the call; a struct instead points at the caller's data, which must live as
    // long.
    for (int i : {0, 1, 2, 7, 8})
        EXPECT_EQ(args.pointers[i], static_cast<void*>(args.values[i])) << i;
    EXPECT_TRUE(*static_cast<bool*>(args.pointers[0]));
    EXPECT_EQ(*static_cast<int32_t*>(args.pointers[1]), -7);
    EXPECT_EQ(*static_cast<float*>(args.pointers[2]), 1.5f);
    EXPECT_EQ(ScriptingStringToUTF8(static_cast<ScriptingStringPtr>(args.pointers[3])), "abc");
    EXPECT_EQ(args.pointers[4], script);
    EXPECT_EQ(args.pointers[5], &pair);
    EXPECT_EQ(args.pointers[6], array);
    EXPECT_EQ(*static_cast<int32_t*>(args.pointers[7]), 3);
    // A native pointer is itself a value: the slot holds the pointer and the runtime receives the
    // slot's address, so two steps lead to the int.
    EXPECT_EQ(*static_cast<int**>(args.pointers[8]), &native);

    // Clears the pointers, kinds and slots of all positions up to kMaxArguments, used or not, so a
    // block can be filled again without leftovers.
    args.Reset();
    EXPECT_EQ(args.count, 0);
    for (int i = 0; i < ScriptingArguments::kMaxArguments; ++i)
        EXPECT_TRUE(args.pointers[i] == nullptr && args.kinds[i] == 0 && args.values[i][0] == 0) << i;
}

// The logException switch affects only the log: with it on or off the result is null and the
// exception appears both in the out parameter and in the invocation.
TEST_F(Invocation, AThrowingMethodIsLoggedOnceAndReported)
{
    for (bool logging : {true, false})
    {
        monotest::LogRecorder log;
        ScriptingInvocation invocation = ScriptingInvocation::ConstructForObject(script, "Throws");
        invocation.contextInstanceID = 77;
        invocation.logException = logging;
        ScriptingExceptionPtr exception = nullptr;
        EXPECT_EQ(invocation.Invoke(&exception), nullptr);
        ASSERT_NE(exception, nullptr);
        EXPECT_EQ(invocation.exception, exception);
        EXPECT_EQ(log.Entries().size(), logging ? 1u : 0u);
        if (logging)
        {
            EXPECT_EQ(log.Entries()[0].type, kLogTypeException);
            EXPECT_EQ(log.Entries()[0].message, "InvalidOperationException: thrown by script");
        }
    }
    // Through the base class's entry the exception still lands in the invocation.
    ScriptingInvocation invocation = ScriptingInvocation::ConstructForObject(script, "Throws");
    invocation.logException = false;
    ScriptingInvocationNoArgs& base = invocation;
    EXPECT_EQ(base.Invoke(), nullptr);
    EXPECT_NE(invocation.exception, nullptr);
}

// Covers too many, too few and exactly matching arguments. AdjustArgumentCount only drops surplus
// ones, from 2 to 0 for NoArgs; it does not make up for missing ones.
TEST_F(Invocation, ArgumentCountRules)
{
    ScriptingInvocation noArgs = ScriptingInvocation::ConstructForObject(script, "NoArgs");
    noArgs.arguments.AddInt(1);
    noArgs.arguments.AddInt(2);
    EXPECT_FALSE(noArgs.CheckArguments());
    noArgs.AdjustArgumentCount();
    EXPECT_EQ(noArgs.arguments.count, 0);
    EXPECT_TRUE(noArgs.CheckArguments());

    ScriptingInvocation two = ScriptingInvocation::ConstructForObject(script, "TwoParams");
    two.arguments.AddInt(1);
    EXPECT_FALSE(two.CheckArguments());
    // With one argument of two the method is not called and null comes back; once the second is
    // added, 1 and 2 give the boxed sum 3.
    EXPECT_EQ(two.InvokeIfArgumentsMatch(), nullptr);
    two.arguments.AddInt(2);
    EXPECT_EQ(IntResult(two.InvokeIfArgumentsMatch()), 3);
    two.AdjustArgumentCount(); // nothing to drop
    EXPECT_EQ(two.arguments.count, 2);

    // Called anyway with too few arguments: a missing reference arrives as
    // null; a missing value is refused as a managed exception, logged like
    // one, and the method never sees the unfilled slot.
    ScriptingInvocation noText = ScriptingInvocation::ConstructForObject(script, "Three");
    noText.arguments.AddInt(4);
    noText.arguments.AddFloat(2.5f);
    // The count is still 2, so slot 2 is outside the filled range and this pointer must not reach
    // the method.
    noText.arguments.pointers[2] = &noText; // whatever an earlier use left there
    ScriptingObjectPtr sum = noText.Invoke();
    ASSERT_NE(sum, nullptr);
    // The missing string arrives as null and adds no length: 4 + 2 + 0 = 6.
    EXPECT_EQ(IntResult(sum), 6);
    // The call must not raise the count to cover the parameter it filled in, or a later use would
    // take it for a real argument.
    EXPECT_EQ(noText.arguments.count, 2);
    // The first round gives one of two arguments, the second uses the form that cannot hold
    // arguments. Both must end in the same managed exception and a single log entry.
    for (bool viaBase : {false, true})
    {
        monotest::LogRecorder refused;
        ScriptingInvocation short1 = ScriptingInvocation::ConstructForObject(script, "TwoParams");
        short1.contextInstanceID = 5;
        if (!viaBase)
            short1.arguments.AddInt(1);
        ScriptingInvocationNoArgs noArgsCall(short1.method);
        noArgsCall.target = script;
        noArgsCall.contextInstanceID = 5;
        // Binds to either object without copying, so InvokeChecked is entered through the base
        // type in both rounds.
        ScriptingInvocationNoArgs& call = viaBase ? noArgsCall : short1;
        ScriptingExceptionPtr thrown = nullptr;
        EXPECT_EQ(call.InvokeChecked(&thrown), nullptr);
        ASSERT_NE(thrown, nullptr);
        EXPECT_STREQ(ScriptingClassGetName(GetScriptingObjectClass(thrown)), "ArgumentException");
        ASSERT_EQ(refused.Entries().size(), 1u);
        EXPECT_EQ(refused.Entries()[0].type, kLogTypeException);
        EXPECT_EQ(refused.Entries()[0].message, "ArgumentException: Parameter count mismatch.");
    }

    // The block takes ten arguments; the last two of the twelve are dropped with an error each,
    // and the count stays at 10.
    monotest::LogRecorder log;
    ScriptingArguments many;
    for (int i = 0; i < 12; ++i)
        many.AddInt(i);
    EXPECT_EQ(many.count, 10);
    EXPECT_EQ(log.Entries().size(), 2u); // one error per refused argument
}

// A throwing method gives no boxed result to read, so InvokeBool answers false; a caller that must
// tell this from a real false has to look at the exception. Passing null as the out parameter is
// allowed.
TEST_F(Invocation, InvokeBoolIsFalseWhenTheMethodThrows)
{
    ScriptingInvocation yes = ScriptingInvocation::ConstructForObject(script, "ReturnsTrue");
    EXPECT_TRUE(yes.InvokeBool(nullptr));
    ScriptingInvocation throws = ScriptingInvocation::ConstructForObject(script, "ThrowsBool");
    throws.logException = false;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_FALSE(throws.InvokeBool(&exception));
    EXPECT_NE(exception, nullptr);
}
} // namespace
