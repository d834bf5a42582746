// The worked example of docs/managed-code.md, compiled and run.
#include <gtest/gtest.h>

#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "tests/Mono/MonoTestSupport.h"

// ---- the managed side: Game.Counter ---------------------------------------
namespace game
{
using ambrel::Object;
using ambrel::String;

struct Range // a value type: plain data, no header
{
    int32_t min;
    int32_t max;
};

struct Counter : Object // a class: the 16-byte header comes from Object
{
    int32_t count;
    String* label;
    Range range;

    static int32_t s_Created;

    // An instance method (a member function).
    int32_t Add(int32_t amount)
    {
        count = Clamp(count + amount, range);
        return count;
    }
    // A method without a body: an internal call, resolved by name once.
    static int32_t Clamp(int32_t value, Range& range)
    {
        return AMBREL_ICALL("Game.Counter::INTERNAL_CALL_Clamp(System.Int32,Game.Range&)",
                            int32_t (*)(int32_t, Range*))(value, &range);
    }
    // An iterator method: a C++20 coroutine, an IEnumerator to its callers.
    ambrel::Iterator CountDown()
    {
        while (count > range.min)
        {
            --count;
            co_yield ambrel::Box(ambrel::FindClass(ambrel::GetCorlib(), "System", "Int32"), &count);
        }
    }
    // A static method (a static member function); the default constructor.
    static void Reset(Counter* counter) { counter->count = 0; }
    void Ctor()
    {
        range = Range{0, 10};
        ++s_Created;
    }
};
int32_t Counter::s_Created = 0;

// The engine side of the internal call: a plain native function.
int32_t Counter_CUSTOM_INTERNAL_CALL_Clamp(int32_t value, Range* range)
{
    return value < range->min ? range->min : value > range->max ? range->max : value;
}
VELTO_INTERNAL_CALL("Game.Counter::INTERNAL_CALL_Clamp", Counter_CUSTOM_INTERNAL_CALL_Clamp)
}

// C++ types used in signatures get their managed names (at global scope).
AMBREL_MANAGED_NAME(game::Range, "Game", "Range")
AMBREL_MANAGED_NAME(game::Counter, "Game", "Counter")

// One registration block per assembly or class.
AMBREL_REGISTER(GameCounter)
{
    using namespace ambrel;
    using game::Counter;
    DefineValueType<game::Range>("Assembly - Game.dll", "Game", "Range")
        .Field("min", &game::Range::min)
        .Field("max", &game::Range::max);
    DefineClass("Assembly - Game.dll", "Game", "TrackedAttribute", sizeof(ambrel::Object)).Parent("System", "Attribute");
    DefineClass<Counter>("Assembly - Game.dll", "Game", "Counter")
        .Attribute("Game", "TrackedAttribute")
        .Field("count", &Counter::count)
        .Field("label", &Counter::label, kFieldPrivate)
        .Field("range", &Counter::range)
        .StaticField("s_Created", &Counter::s_Created, kFieldPrivate | kFieldStatic)
        .Method<&Counter::Ctor>(".ctor")
        .Method<&Counter::Add>("Add")
        .Method<&Counter::Clamp>("Clamp")
        .Method<&Counter::CountDown>("CountDown")
        .Method<&Counter::Reset>("Reset");
}

// ---- the engine side: finding and calling it -----------------------------
namespace
{
TEST(ManagedCodeExample, TheGuideExampleRuns)
{
    monotest::StartBridgeForTests();
    ScriptingClassPtr counterClass = GetScriptingClassFromImage(
        ScriptingOpenAssembly(GetScriptingDomain(), "Assembly - Game.dll"), "Game", "Counter");
    ASSERT_NE(counterClass, nullptr);
    EXPECT_TRUE(ScriptingHasAttribute(counterClass,
                                      GetScriptingClassFromImage(ScriptingClassGetImage(counterClass), "Game",
                                                                 "TrackedAttribute")));
    EXPECT_EQ(ScriptingFieldGetOffset(ScriptingClassGetFieldByName(counterClass, "range")), 32);

    ScriptingObjectPtr counter = NewScriptingObject(counterClass);
    ScriptingObjectRunDefaultConstructor(counter);

    ScriptingInvocation add = ScriptingInvocation::ConstructForObject(counter, "Add");
    add.arguments.AddInt(25);
    ScriptingObjectPtr result = add.Invoke();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(result) + 16), 10); // clamped natively

    ScriptingInvocation countDown = ScriptingInvocation::ConstructForObject(counter, "CountDown");
    ScriptingObjectPtr enumerator = countDown.Invoke();
    ScriptingMethodPtr moveNext = ScriptingObjectGetVirtualMethod(
        enumerator, FindScriptingMethod(GetScriptingClassFromImage(GetCorlibImage(), "System.Collections",
                                                                   "IEnumerator"),
                                        "MoveNext", 0));
    ScriptingInvocation step(moveNext);
    step.target = enumerator;
    int steps = 0;
    while (step.InvokeBool(nullptr))
        ++steps;
    EXPECT_EQ(steps, 10);
    EXPECT_EQ(game::Counter::s_Created, 1);
}
}
