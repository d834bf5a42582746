// References, generated virtual and interface calls, and text pieces of
// managed code written in C++.
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/Strings.h"
#include "Platform/ambrel/Virtual.h"
#include "tests/Platform/ambrel/AmbrelTestRuntime.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace refdispatch
{
using ambrel::Ref;

// A class with the engine's kind of truth test and equality: a "dead" object
// is false and equals null.
struct Mortal : ambrel::Object
{
    int32_t dead;
    int32_t value;
    // Null and dead objects both count as gone; m is tested first so that a null pointer is not
    // read.
    static bool op_Implicit(Mortal* m) { return m != nullptr && m->dead == 0; }
    static bool op_Equality(Mortal* a, Mortal* b)
    {
        // Two gone operands are equal and one gone operand never equals a live one: (dead, null)
        // gives true, (alive, dead) false. Only two live objects are compared by address.
        const bool aGone = !op_Implicit(a);
        const bool bGone = !op_Implicit(b);
        return aGone || bGone ? aGone && bGone : a == b;
    }
};

struct Holder : ambrel::Object
{
    Ref<Mortal> held;
    Ref<Holder> next;
    // Takes and returns references so that the invoker has to pass a Ref both as a parameter and
    // as a result.
    Ref<Mortal> Swap(Ref<Mortal> replacement)
    {
        Ref<Mortal> old = held;
        held = replacement;
        return old;
    }
};

// The methods are not C++ virtual: a derived struct merely hides Describe, and a plain C++ call
// through Shape* would run the body here. Overriding comes from the registration with kVirtual and
// is reached through CallVirtual.
struct Shape : ambrel::Object
{
    int32_t sides;
    int32_t Describe(int32_t scale) { return sides * scale; }
    ambrel::String* Name() { return ambrel::NewString("shape"); }
};
struct Square : Shape
{
    // The added 1000 tells which body ran: four sides at scale 2 give 8 from Shape and 1008 from
    // here.
    int32_t Describe(int32_t scale) { return 1000 + sides * scale; }
};
struct Tile : Square // overrides nothing of its own
{
};
struct Faulty : Shape
{
    // Raise leaves by throwing, so no value is returned.
    int32_t Describe(int32_t)
    {
        ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "InvalidOperationException", "faulty"));
    }
};
// An override registered without a C++ body: reached through its invoker.
struct Raw : Shape
{
};
// An invoker body works on untyped slots: args[0] is the address of the int, and the result has to
// be boxed as the method's return class. The target is ignored, so only the scale counts: 3 gives
// 21.
ambrel::Object* RawDescribe(const ambrel::Method* m, void*, void** args)
{
    const int32_t result = 7 * *static_cast<int32_t*>(args[0]);
    return ambrel::Box(m->returnType->klass, &result);
}

// More classes than a call site keeps: the ones beyond are looked up per call.
template <int N> struct Numbered : Shape
{
    // The number is part of the result, so a call that lands in another class's body is seen: N =
    // 3 with one side at scale 1 gives 301.
    int32_t Describe(int32_t scale) { return N * 100 + sides * scale; }
};

// Never instantiated; Count is a type whose static Call finds the receiver's implementation from
// the interface, the method name and the signature.
struct ICounter
{
    using Count = ambrel::InterfaceMethod<ICounter, "Count", int32_t(int32_t)>;
};
struct Apples : ambrel::Object
{
    int32_t Count(int32_t extra) { return 3 + extra; }
};
// Does not implement ICounter, which gives the interface call a receiver with nothing to find.
struct NotCounting : ambrel::Object
{
};
} // namespace refdispatch

// These names tie each C++ type to its managed class and must agree with the ones given to
// DefineClass below, or the lookup by type and the registration speak of different classes.
AMBREL_MANAGED_NAME(refdispatch::Mortal, "RefTests", "Mortal")
AMBREL_MANAGED_NAME(refdispatch::Holder, "RefTests", "Holder")
AMBREL_MANAGED_NAME(refdispatch::Shape, "RefTests", "Shape")
AMBREL_MANAGED_NAME(refdispatch::Square, "RefTests", "Square")
AMBREL_MANAGED_NAME(refdispatch::Tile, "RefTests", "Tile")
AMBREL_MANAGED_NAME(refdispatch::Faulty, "RefTests", "Faulty")
AMBREL_MANAGED_NAME(refdispatch::Raw, "RefTests", "Raw")
#define REFTESTS_NUMBERED(N) AMBREL_MANAGED_NAME(refdispatch::Numbered<N>, "RefTests", "Numbered" #N)
REFTESTS_NUMBERED(1)
REFTESTS_NUMBERED(2)
REFTESTS_NUMBERED(3)
REFTESTS_NUMBERED(4)
REFTESTS_NUMBERED(5)
REFTESTS_NUMBERED(6)
REFTESTS_NUMBERED(7)
REFTESTS_NUMBERED(8)
REFTESTS_NUMBERED(9)
REFTESTS_NUMBERED(10)
#undef REFTESTS_NUMBERED
AMBREL_MANAGED_NAME(refdispatch::ICounter, "RefTests", "ICounter")
AMBREL_MANAGED_NAME(refdispatch::Apples, "RefTests", "Apples")
AMBREL_MANAGED_NAME(refdispatch::NotCounting, "RefTests", "NotCounting")

AMBREL_REGISTER(ReferenceDispatchTests)
{
    using namespace ambrel;
    using namespace refdispatch;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    const char* dll = "RefTests.dll";
    DefineClass<Mortal>(dll, "RefTests", "Mortal").Field("dead", &Mortal::dead).Field("value", &Mortal::value);
    DefineClass<Holder>(dll, "RefTests", "Holder")
        .Field("held", &Holder::held)
        .Field("next", &Holder::next)
        .Method<&Holder::Swap>("Swap");
    DefineClass<Shape>(dll, "RefTests", "Shape")
        .Field("sides", &Shape::sides)
        .Method<&Shape::Describe>("Describe", kVirtual)
        .Method<&Shape::Name>("Name", kVirtual);
    DefineClass<Square>(dll, "RefTests", "Square")
        .Parent("RefTests", "Shape")
        .Method<&Square::Describe>("Describe", kVirtual);
    DefineClass<Tile>(dll, "RefTests", "Tile").Parent("RefTests", "Square");
    DefineClass<Faulty>(dll, "RefTests", "Faulty")
        .Parent("RefTests", "Shape")
        .Method<&Faulty::Describe>("Describe", kVirtual);
    // A raw method has no C++ signature to read types from, so its return and parameter types are
    // listed by hand. They must match how RawDescribe reads args and boxes its result.
    DefineClass<Raw>(dll, "RefTests", "Raw")
        .Parent("RefTests", "Shape")
        .RawMethod("Describe", TypeRefOf<int32_t>(), {TypeRefOf<int32_t>()}, &RawDescribe, kVirtual);
    // The sequence runs from 0 to 9, so N + 1 names Numbered<1> to Numbered<10>, and the comma
    // fold registers them in that order. Each needs a REFTESTS_NUMBERED line above, which supplies
    // the name used here.
    [&]<int... N>(std::integer_sequence<int, N...>)
    {
        (DefineClass<Numbered<N + 1>>(dll, "RefTests", ManagedName<Numbered<N + 1>>::name)
             .Parent("RefTests", "Shape")
             .template Method<&Numbered<N + 1>::Describe>("Describe", kVirtual),
         ...);
    }
    (std::make_integer_sequence<int, 10>{});
    DefineInterface(dll, "RefTests", "ICounter").Abstract<ICounter::Count>();
    // Count is registered without kVirtual: implementing the interface is enough for
    // ICounter::Count to find it.
    DefineClass<Apples>(dll, "RefTests", "Apples").Implements("RefTests", "ICounter").Method<&Apples::Count>("Count");
    DefineClass<NotCounting>(dll, "RefTests", "NotCounting");
}

namespace
{
using namespace refdispatch;

// Returns the class name of the managed exception that body raises, or an empty text if it ends
// normally. Other C++ exceptions are not caught.
std::string ExceptionName(const std::function<void()>& body)
{
    try
    {
        body();
    }
    catch (const ambrel::ManagedException& e)
    {
        return e.GetObject()->klass->name;
    }
    return "";
}

class ReferenceDispatch : public ::testing::Test
{
protected:
    void SetUp() override { velto::test::StartManagedRuntimeForTests(); }
};

TEST_F(ReferenceDispatch, ReferencesFollowTheirClassRule)
{
    // A Ref field must take exactly the room of a raw reference, since the managed field
    // descriptions point at the same memory.
    static_assert(sizeof(Ref<Mortal>) == sizeof(Mortal*));
    Ref<Mortal> alive = ambrel::New<Mortal>();
    Ref<Mortal> dead = ambrel::New<Mortal>();
    // The arrow operator checks for null only, not for the class's own truth rule; otherwise a
    // dead object's fields could not be read or set.
    dead->dead = 1;
    Ref<Mortal> none;

    EXPECT_TRUE(alive);
    EXPECT_FALSE(dead) << "a dead object tests false";
    EXPECT_FALSE(none);
    EXPECT_TRUE(dead == nullptr) << "and equals null";
    EXPECT_TRUE(dead == none);
    EXPECT_FALSE(alive == dead);
    EXPECT_TRUE(alive != nullptr);
    EXPECT_TRUE(alive == alive.Get());
    EXPECT_EQ(dead->dead, 1) << "a dead object's own fields stay reachable";
    // Reading through a null Ref raises a managed exception that the caller can catch, instead of
    // faulting on the address.
    EXPECT_EQ(ExceptionName([&] { (void)none->value; }), "NullReferenceException");

    // A class without its own rule compares addresses.
    Ref<Holder> h = ambrel::New<Holder>();
    Ref<Holder> empty;
    EXPECT_TRUE(h);
    EXPECT_FALSE(empty);
    EXPECT_TRUE(empty == nullptr);
    EXPECT_EQ(ExceptionName([&] { empty->held = alive; }), "NullReferenceException");
}

TEST_F(ReferenceDispatch, ReferenceFieldsAndParametersAreManagedReferences)
{
    ambrel::Class* holder = ambrel::ClassOf<Holder>();
    ASSERT_NE(holder, nullptr);
    const ambrel::Field* held = nullptr;
    for (const ambrel::Field* f : holder->fields)
        if (f->name == "held")
            held = f;
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->type->klass, ambrel::ClassOf<Mortal>()) << "the field is typed by its class";
    EXPECT_TRUE(holder->hasReferences) << "the collector scans it";

    Holder* h = ambrel::New<Holder>();
    Mortal* first = ambrel::New<Mortal>();
    Mortal* second = ambrel::New<Mortal>();
    h->held = first;
    const ambrel::Method* swap = ambrel::DeclaredMethod(holder, "Swap", 1);
    ASSERT_NE(swap, nullptr);
    EXPECT_EQ(swap->params[0]->klass, ambrel::ClassOf<Mortal>());
    // A Ref parameter is passed like any managed reference: the slot holds the object itself.
    void* args[] = {second};
    ambrel::Object* exception = nullptr;
    // A reference result comes back unboxed, so the very object held before the swap is expected.
    EXPECT_EQ(ambrel::Invoke(swap, h, args, &exception), first);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(h->held.Get(), second);
}

TEST_F(ReferenceDispatch, VirtualCallsReachTheOverrideOfTheirClass)
{
    Shape* shape = ambrel::New<Shape>();
    Square* square = ambrel::New<Square>();
    Tile* tile = ambrel::New<Tile>();
    Raw* raw = ambrel::New<Raw>();
    shape->sides = square->sides = tile->sides = raw->sides = 4;
    // Twice each, so the second call reads the cache.
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_EQ(ambrel::CallVirtual<&Shape::Describe>(shape, 2), 8);
        EXPECT_EQ(ambrel::CallVirtual<&Shape::Describe>(square, 2), 1008);
        // The cast makes Shape the static type, so the body can only be found from the object's
        // class. Tile registers no Describe of its own, and the search has to go up to Square's.
        EXPECT_EQ(ambrel::CallVirtual<&Shape::Describe>(static_cast<Shape*>(tile), 2), 1008) << "inherited override";
        EXPECT_EQ(ambrel::CallVirtual<&Shape::Describe>(raw, 3), 21) << "through the invoker";
        // Square overrides Describe but not Name, so this call ends in Shape's body.
        EXPECT_EQ(ambrel::StringToUTF8(ambrel::CallVirtual<&Shape::Name>(square)), "shape");
    }
    // The null receiver is refused before its class is read.
    EXPECT_EQ(ExceptionName([] { ambrel::CallVirtual<&Shape::Describe>(static_cast<Shape*>(nullptr), 1); }),
              "NullReferenceException");
}

TEST_F(ReferenceDispatch, ClassesBeyondTheKeptOnesStillReachTheirOverrides)
{
    Shape* shapes[] = {ambrel::New<Numbered<1>>(), ambrel::New<Numbered<2>>(), ambrel::New<Numbered<3>>(),
                       ambrel::New<Numbered<4>>(), ambrel::New<Numbered<5>>(), ambrel::New<Numbered<6>>(),
                       ambrel::New<Numbered<7>>(), ambrel::New<Numbered<8>>(), ambrel::New<Numbered<9>>(),
                       ambrel::New<Numbered<10>>()};
    // The second round meets every class again after the call site has seen all ten, so a kept
    // entry that was overwritten or mixed up would give another class's hundred.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 10; ++i)
        {
            shapes[i]->sides = 1;
            EXPECT_EQ(ambrel::CallVirtual<&Shape::Describe>(shapes[i], 1), (i + 1) * 100 + 1) << i;
        }
}

TEST_F(ReferenceDispatch, AnOverrideRunsUnderItsManagedFrame)
{
    Faulty* faulty = ambrel::New<Faulty>();
    std::string trace;
    try
    {
        ambrel::CallVirtual<&Shape::Describe>(faulty, 1);
    }
    catch (const ambrel::ManagedException& e)
    {
        auto* ex = static_cast<ambrel::Exception*>(e.GetObject());
        trace = ex->stackTrace != nullptr ? ambrel::StringToUTF8(ex->stackTrace) : "";
    }
    // The trace names the class that declares the override, not Shape, through which the call was
    // made.
    EXPECT_NE(trace.find("RefTests.Faulty:Describe"), std::string::npos) << trace;
    // The exception unwinds through the generated call, so the frame must be popped on that path
    // too; a leftover one would appear in later traces.
    EXPECT_EQ(ambrel::internal::tFrameStack.depth, 0) << "the frame is popped on the way out";
}

TEST_F(ReferenceDispatch, InterfaceCallsFindTheImplementation)
{
    Apples* apples = ambrel::New<Apples>();
    EXPECT_EQ(ICounter::Count::Call(apples, 2), 5);
    EXPECT_EQ(ICounter::Count::Call(Ref<Apples>(apples), 4), 7);
    // A receiver that lacks the interface raises the same exception as a null one.
    EXPECT_EQ(ExceptionName([] { ICounter::Count::Call(ambrel::New<NotCounting>(), 1); }), "NullReferenceException");
    EXPECT_EQ(ExceptionName([] { ICounter::Count::Call(nullptr, 1); }), "NullReferenceException");
}

TEST_F(ReferenceDispatch, TextPiecesJoinAsConcatenationDoes)
{
    ambrel::String* managed = ambrel::NewString("\xc3\xbc"); // a non-ASCII letter
    struct Case
    {
        ambrel::String* joined;
        const char* expected;
    };
    // Numbers use the invariant form and booleans print as True and False. The null string adds
    // nothing, 1 << 40 is 1099511627776 and the uint8_t after it prints as the digit 7, not as a
    // character. Joining nothing still gives a string object, not null.
    const Case cases[] = {
        {ambrel::Concat("Coins: ", 12), "Coins: 12"},
        {ambrel::Concat(-3, " ", 2.5f, " ", 0.25, " ", true, false), "-3 2.5 0.25 TrueFalse"},
        {ambrel::Concat("a", static_cast<ambrel::String*>(nullptr), u'b', managed), "ab\xc3\xbc"},
        {ambrel::Concat(static_cast<int64_t>(1) << 40, static_cast<uint8_t>(7)), "10995116277767"},
        {ambrel::Concat(), ""},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.joined, nullptr);
        EXPECT_EQ(ambrel::StringToUTF8(c.joined), c.expected);
    }
    Ref<ambrel::String> label = ambrel::NewString("Level ");
    // The operators group from the left, so each step has a string on its left: "Level " + 7 is
    // text before "/" and 20 are added.
    Ref<ambrel::String> text = label + 7 + "/" + 20;
    EXPECT_EQ(ambrel::StringToUTF8(text), "Level 7/20");
    EXPECT_EQ(ambrel::StringToUTF8("[" + label + "]"), "[Level ]");
}

TEST_F(ReferenceDispatch, StringComparisonsReadInPlace)
{
    ambrel::String* a = ambrel::NewString("abc");
    // A second object with the same characters, so that equality cannot pass by comparing
    // addresses.
    ambrel::String* a2 = ambrel::NewString("abc");
    ambrel::String* b = ambrel::NewString("abd");
    ambrel::String* empty = ambrel::NewString("");
    EXPECT_TRUE(ambrel::StringEquals(a, a2));
    EXPECT_FALSE(ambrel::StringEquals(a, b));
    EXPECT_FALSE(ambrel::StringEquals(a, static_cast<ambrel::String*>(nullptr)));
    EXPECT_TRUE(ambrel::StringEquals(static_cast<ambrel::String*>(nullptr), static_cast<ambrel::String*>(nullptr)));
    EXPECT_TRUE(ambrel::StringEquals(a, "abc"));
    // The literal is a prefix of the string; the lengths must count as well as the shared
    // characters.
    EXPECT_FALSE(ambrel::StringEquals(a, "ab"));
    // Null equals only null, not the empty string, and in an ordering it comes before it, as the
    // StringCompare check below shows.
    EXPECT_FALSE(ambrel::StringEquals(nullptr, ""));
    EXPECT_LT(ambrel::StringCompare(a, b), 0);
    EXPECT_GT(ambrel::StringCompare(b, a), 0);
    EXPECT_EQ(ambrel::StringCompare(a, a2), 0);
    EXPECT_LT(ambrel::StringCompare(nullptr, empty), 0);
    EXPECT_TRUE(ambrel::IsNullOrEmpty(empty));
    EXPECT_TRUE(ambrel::IsNullOrEmpty(nullptr));
    EXPECT_FALSE(ambrel::IsNullOrEmpty(a));
}
} // namespace
