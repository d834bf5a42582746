/*
 * Registers a small managed assembly, Tests.dll, from C++ structs and runs the runtime against it:
 * class registry and layouts, the invoker, strings, iterators, delegates, the collector and the
 * metadata file. The structs carry the behaviour, AMBREL_REGISTER describes them to the runtime,
 * and the tests look them up again by name and call them through Invoke. Finalizers run on a
 * thread of their own and report through atomics or a locked record set, which the tests read
 * after collecting and waiting. Globals outlive a test, so tests clear them, use fresh IDs or
 * compare differences. The metadata test stands apart and checks its file without the fixture.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <mutex>
#include <set>
#include <thread>

#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/RuntimeInternal.h"
#include "tests/Platform/ambrel/AmbrelTestRuntime.h"

using namespace ambrel;

namespace rt
{
// Eight bytes of data as a value; boxed, it also gets the 16-byte object header, which the offset
// checks below count in.
struct Point
{
    float x;
    float y;
};

struct Base : Object
{
    int32_t id;
    String* label;

    // Base answers 1 and Derived 2, so the result alone tells which body a dispatch reached.
    int32_t Describe() { return 1; }
};

struct Derived : Base
{
    Point where;
    Object* other;

    int32_t Describe() { return 2; }
    // Mixes an int, a float and a struct by value so that the invoker has to unpack each kind.
    // Scale takes the struct by reference, and its changes must reach the caller.
    float Sum(int32_t a, float b, Point p) { return static_cast<float>(a) + b + p.x + p.y; }
    void Scale(Point& p, float f)
    {
        p.x *= f;
        p.y *= f;
    }
    static Point MakePoint(float x, float y) { return Point{x, y}; }
    static String* Echo(String* s) { return s; }
    static void Throws() { Raise(NewException(GetCorlib(), "System", "ArgumentException", "bad argument")); }
    // A plain C++ exception, not a managed one: the invoker has to turn it into a managed object.
    static void ThrowsNative() { throw std::runtime_error("native failure"); }
    // Negates its input, so the expected true cannot be a zeroed or unread result.
    static bool Flag(bool b) { return !b; }
};

// Atomic because finalizers count on the finalizer thread while the test reads on its own.
std::atomic<int> gFinalized{0};
std::atomic<int> gFinalizedOnMainThread{0};
// Set during static initialization, which runs on the thread that starts the program; Finalize
// compares against it to catch a finalizer running there.
std::thread::id gMainThread = std::this_thread::get_id();

struct Tracked : Object
{
    int32_t id;
    static void Finalize(Object*)
    {
        gFinalized.fetch_add(1);
        if (std::this_thread::get_id() == gMainThread)
            gFinalizedOnMainThread.fetch_add(1);
    }
};

// Registered as the managed static field "root" of Derived, so the liveness walk over statics can
// find what it holds.
Object* gStaticRoot = nullptr;
Object* gProgramStatic = nullptr; // a plain static of the program, no managed field

// Each co_yield ends one MoveNext and supplies Current. For n = 3 it hands out 1, 2 and 3 and then
// finishes; for n below 1 it yields nothing.
Iterator CountTo(int32_t n)
{
    for (int32_t i = 1; i <= n; ++i)
        co_yield Box(FindClass(GetCorlib(), "System", "Int32"), &i);
}

// The first step succeeds with null as its value; the exception comes only when the second step
// resumes the body.
Iterator FailsAfterOne()
{
    co_yield nullptr;
    Raise(NewException(GetCorlib(), "System", "InvalidOperationException", "stopped"));
}

// Native records that managed objects release from their finalizers.
struct NativeRecords
{
    // Guards both sets, since the main thread adds records while the finalizer thread moves them.
    std::mutex lock;
    std::set<int32_t> live;
    std::set<int32_t> released;
};
NativeRecords gRecords;

struct Resource : Object
{
    int32_t id;
    static void Finalize(Object* o)
    {
        std::lock_guard<std::mutex> l(gRecords.lock);
        const int32_t id = static_cast<Resource*>(o)->id;
        // Only an ID that was still live moves to released, so the ID of a record never added, or
        // already released, leaves both sets alone.
        if (gRecords.live.erase(id) == 1)
            gRecords.released.insert(id);
    }
};

// Every eighth one throws from its finalizer.
std::atomic<int> gFaultingRan{0};
std::atomic<int> gFaultingThrew{0};
struct Faulting : Object
{
    int32_t id;
    static void Finalize(Object* o)
    {
        // Counted before the throw, so this total includes the faulting ones and the difference of
        // the two counters is the finalizers that ended normally.
        gFaultingRan.fetch_add(1);
        if (static_cast<Faulting*>(o)->id % 8 == 0)
        {
            gFaultingThrew.fetch_add(1);
            Raise(NewException(GetCorlib(), "System", "InvalidOperationException", "thrown by a finalizer"));
        }
    }
};

// A generic class, a generic class deriving from its instance for its own
// parameter, and a named class deriving from one closed instance.
struct Holder : Object
{
    // One pointer-sized slot whatever the type argument is; its managed type is set by the
    // registration, not by this declaration.
    Object* value;
    int32_t Kind() { return 1; }
};
struct Wrapped : Holder
{
    Object* extra;
    int32_t Kind() { return 2; }
};
struct IntHolder : Holder
{
    int32_t Kind() { return 3; }
};

// The log that delegate calls write to, in call order; tests clear it before each InvokeDelegate
// they check.
std::vector<int> gCalls;
void Record1()
{
    gCalls.push_back(1);
}
void Record2()
{
    gCalls.push_back(2);
}
} // namespace rt

AMBREL_MANAGED_NAME(rt::Point, "Tests", "Point")
AMBREL_MANAGED_NAME(rt::Base, "Tests", "Base")
AMBREL_MANAGED_NAME(rt::Derived, "Tests", "Derived")
AMBREL_MANAGED_NAME(rt::Tracked, "Tests", "Tracked")
AMBREL_MANAGED_NAME(rt::Resource, "Tests", "Resource")
AMBREL_MANAGED_NAME(rt::Faulting, "Tests", "Faulting")
AMBREL_MANAGED_NAME(rt::IntHolder, "Tests", "IntHolder")

AMBREL_REGISTER(RuntimeTestClasses)
{
    using namespace rt;
    DefineValueType<Point>("Tests.dll", "Tests", "Point").Field("x", &Point::x).Field("y", &Point::y);
    // The interface method has no body, so an Invoke on it must find the implementation in the
    // target's class.
    DefineInterface("Tests.dll", "Tests", "IDescribe").AbstractMethod("Describe", TypeRefOf<int32_t>(), {});
    // Only Base names the interface. Derived inherits it and overrides Describe, which the
    // registry test resolves through both.
    DefineClass<Base>("Tests.dll", "Tests", "Base")
        .Implements("Tests", "IDescribe")
        .Field("id", &Base::id)
        .Field("label", &Base::label, kFieldPrivate)
        .Method<&Base::Describe>("Describe", kMethodPublic | kMethodVirtual);
    // CountTo and FailsAfterOne are free functions and become static methods of Derived; their
    // Iterator results reach managed code as enumerator objects.
    DefineClass<Derived>("Tests.dll", "Tests", "Derived")
        .Parent("Tests", "Base")
        .Field("where", &Derived::where)
        .Field("other", &Derived::other)
        .Method<&Derived::Describe>("Describe", kMethodPublic | kMethodVirtual)
        .Method<&Derived::Sum>("Sum")
        .Method<&Derived::Scale>("Scale")
        .Method<&Derived::MakePoint>("MakePoint")
        .Method<&Derived::Echo>("Echo")
        .Method<&Derived::Throws>("Throws")
        .Method<&Derived::ThrowsNative>("ThrowsNative")
        .Method<&Derived::Flag>("Flag")
        .Method<&CountTo>("CountTo")
        .Method<&FailsAfterOne>("FailsAfterOne")
        .StaticField("root", &gStaticRoot);
    DefineClass<Tracked>("Tests.dll", "Tests", "Tracked").Field("id", &Tracked::id).Finalizer(&Tracked::Finalize);
    DefineClass<Resource>("Tests.dll", "Tests", "Resource").Field("id", &Resource::id).Finalizer(&Resource::Finalize);
    DefineClass<Faulting>("Tests.dll", "Tests", "Faulting").Field("id", &Faulting::id).Finalizer(&Faulting::Finalize);
    DefineClass<Delegate>("Tests.dll", "Tests", "Callback").Parent("System", "MulticastDelegate");
    // "!0" stands for the class's first type argument, which no C++ member type can express, so
    // the field's type and its offset, 16 for the first field after the header, are given by hand.
    DefineGeneric("Tests.dll", "Tests", "Holder`1", 1, sizeof(Holder))
        .FieldOfType("value", TypeRef{"", "!0"}, 16)
        .Method<&Holder::Kind>("Kind", kMethodPublic | kMethodVirtual);
    // Passing "!0" on to the parent makes each instance derive from the Holder instance with the
    // same argument, so Wrapped of String has Holder of String as its parent.
    DefineGeneric("Tests.dll", "Tests", "Wrapped`1", 1, sizeof(Wrapped))
        .Parent("Tests", "Holder`1", {TypeRef{"", "!0"}})
        .Field("extra", &Wrapped::extra)
        .Method<&Wrapped::Kind>("Kind", kMethodPublic | kMethodVirtual);
    // Here the argument is fixed, so the parent is one closed instance, Holder of Int32.
    DefineClass<IntHolder>("Tests.dll", "Tests", "IntHolder")
        .Parent("Tests", "Holder`1", {TypeRef{"System", "Int32"}})
        .Method<&IntHolder::Kind>("Kind", kMethodPublic | kMethodVirtual);
    // FieldAttribute and MethodAttribute belong to the field or method registered just before
    // them, so their place in the chain matters. Record2 gets two attributes, of which only the
    // second has texts, to show that arguments are not mixed up between them.
    DefineClass("Tests.dll", "Tests", "Recorder", sizeof(Object))
        .Attribute("System", "ObsoleteAttribute", {"the class's text"})
        .FieldOfType("count", TypeRef{"System", "Int32"}, 16)
        .FieldAttribute("System", "ObsoleteAttribute", {"first", "second"})
        .Method<&Record1>("Record1")
        .MethodAttribute("System", "ObsoleteAttribute", {})
        .Method<&Record2>("Record2")
        .MethodAttribute("System", "Attribute")
        .MethodAttribute("System", "ObsoleteAttribute", {"the method's text"});
}

namespace
{
class AmbrelRuntime : public testing::Test
{
protected:
    void SetUp() override { velto::test::StartManagedRuntimeForTests(); }

    static Image* Tests() { return FindImage("Tests.dll"); }
    static Class* K(const char* name) { return FindClass(Tests(), "Tests", name); }
    // Returns the first method of that name and ignores parameters, so it suits only names without
    // overloads; null if the class's own list has none.
    static const Method* M(Class* k, const char* name)
    {
        for (const Method* m : k->methods)
            if (m->name == name)
                return m;
        return nullptr;
    }
};

TEST_F(AmbrelRuntime, RegistryLinksClassesFieldsAndLayouts)
{
    Class* base = K("Base");
    Class* derived = K("Derived");
    ASSERT_TRUE(base && derived);
    EXPECT_EQ(derived->parent, base);
    EXPECT_EQ(base->parent, FindClass(GetCorlib(), "System", "Object"));
    EXPECT_TRUE(IsSubclassOf(derived, K("IDescribe"))); // through the base's interface
    EXPECT_FALSE(IsSubclassOf(base, derived));
    EXPECT_EQ(derived->instanceSize, static_cast<int32_t>(sizeof(rt::Derived)));
    EXPECT_TRUE(derived->hasReferences);
    // 16 is the size of the object header, so this is the first place a field can have.
    EXPECT_EQ(base->fields[0]->offset, 16);
    EXPECT_EQ(base->fields[1]->flags, kFieldPrivate);
    // Value-type fields are counted from the header, as if boxed.
    Class* point = K("Point");
    // y follows the header and the four bytes of x: 16 + 4 = 20, although within the bare struct
    // it is at 4.
    EXPECT_EQ(point->fields[1]->offset, 20);
    EXPECT_EQ(point->instanceSize, 16 + 8);
    // Index 0 is Derived's own first field, "where": the inherited id and label are in Base's list
    // only.
    EXPECT_EQ(GetTypeFullName(derived->fields[0]->type), "Tests.Point");
    const Method* scale = M(derived, "Scale");
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(GetTypeFullName(scale->params[0]), "Tests.Point&");
    // The interface was declared on Base, yet it has to lead to the override in Derived and not to
    // the body that first implemented it.
    EXPECT_EQ(GetVirtualMethod(derived, M(K("IDescribe"), "Describe")), M(derived, "Describe"));
    EXPECT_EQ(GetVirtualMethod(derived, M(base, "Describe")), M(derived, "Describe"));
}

// An attribute keeps its constructor's texts, each beside its own attribute;
// a member without the attribute has none.
TEST_F(AmbrelRuntime, AttributesCarryTheirArguments)
{
    Class* recorder = K("Recorder");
    Class* obsolete = FindClass(GetCorlib(), "System", "ObsoleteAttribute");
    ASSERT_TRUE(recorder && obsolete);
    using Texts = std::vector<std::string>;
    const Texts* onClass = GetAttributeArguments(recorder, obsolete);
    ASSERT_NE(onClass, nullptr);
    EXPECT_EQ(*onClass, Texts{"the class's text"});
    ASSERT_EQ(recorder->fields.size(), 1u);
    const Texts* onField = GetAttributeArguments(recorder->fields[0], obsolete);
    ASSERT_NE(onField, nullptr);
    EXPECT_EQ(*onField, (Texts{"first", "second"}));
    const Texts* none = GetAttributeArguments(M(recorder, "Record1"), obsolete);
    // An attribute without texts gives an empty list and a missing attribute gives null; a caller
    // has to keep the two apart.
    ASSERT_NE(none, nullptr) << "carried without arguments";
    EXPECT_TRUE(none->empty());
    const Texts* second = GetAttributeArguments(M(recorder, "Record2"), obsolete);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(*second, Texts{"the method's text"}) << "the texts of the attribute asked for, not of the first";
    EXPECT_EQ(GetAttributeArguments(K("Base"), obsolete), nullptr);
    EXPECT_EQ(GetAttributeArguments(M(K("Derived"), "Sum"), obsolete), nullptr);
}

TEST_F(AmbrelRuntime, ElementSizesFollowTheTypeRules)
{
    Image* corlib = GetCorlib();
    // Value types count their bare data and reference types the eight bytes of the pointer,
    // however large the object is. So Point below has 8, not its boxed 24, and Derived has 8 as a
    // reference.
    const struct
    {
        const char* ns;
        const char* name;
        int32_t size;
    } cases[] = {
        {"System", "Boolean", 1}, {"System", "Byte", 1},   {"System", "Char", 2},   {"System", "Int16", 2},
        {"System", "Int32", 4},   {"System", "Single", 4}, {"System", "Int64", 8},  {"System", "Double", 8},
        {"System", "IntPtr", 8},  {"System", "String", 8}, {"System", "Object", 8}, {"System", "Void", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetElementSize(FindClass(corlib, c.ns, c.name)), c.size) << c.name;
    EXPECT_EQ(GetElementSize(K("Point")), 8);
    EXPECT_EQ(GetElementSize(K("Derived")), 8);
    Class* list = FindClass(corlib, "System.Collections.Generic", "List`1");
    Class* listOfInt = GetGenericInstance(list, {FindClass(corlib, "System", "Int32")});
    ASSERT_NE(listOfInt, nullptr);
    // The same arguments must return the same class object, since classes are compared by address
    // throughout, as in the parent checks of the next test.
    EXPECT_EQ(GetGenericInstance(list, {FindClass(corlib, "System", "Int32")}), listOfInt);
    EXPECT_EQ(listOfInt->name, "List`1");
    EXPECT_EQ(GetTypeFullName(listOfInt->fields[1]->type), "System.Int32[]");
    // The field at index 1 sits right after the header, so a position in the list says nothing
    // about the offset.
    EXPECT_EQ(listOfInt->fields[1]->offset, 16);
}

TEST_F(AmbrelRuntime, ClassesDeriveFromGenericInstances)
{
    Image* corlib = GetCorlib();
    Class* int32 = FindClass(corlib, "System", "Int32");
    Class* string = FindClass(corlib, "System", "String");
    Class* holder = K("Holder`1");
    Class* wrapped = K("Wrapped`1");
    Class* intHolder = K("IntHolder");
    ASSERT_TRUE(holder && wrapped && intHolder);

    // A named class derives from the closed instance, whose fields take the argument.
    Class* holderOfInt = GetGenericInstance(holder, {int32});
    // Compares addresses, which works because an instance is made once per set of arguments.
    EXPECT_EQ(intHolder->parent, holderOfInt);
    EXPECT_EQ(GetTypeFullName(&intHolder->parent->byValue), "Tests.Holder`1<System.Int32>");
    EXPECT_EQ(GetTypeFullName(intHolder->parent->fields[0]->type), "System.Int32");
    EXPECT_TRUE(IsSubclassOf(intHolder, holderOfInt));
    EXPECT_FALSE(IsSubclassOf(intHolder, GetGenericInstance(holder, {string})));
    EXPECT_EQ(intHolder->parent->parent, FindClass(corlib, "System", "Object"));

    // Each instance of a generic class derives from the instance of its own arguments.
    for (Class* argument : {int32, string})
    {
        Class* instance = GetGenericInstance(wrapped, {argument});
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->parent, GetGenericInstance(holder, {argument})) << argument->name;
        // The parent's "!0" has been replaced by this instance's argument, so the field's class is
        // Int32 in one pass and String in the other.
        EXPECT_EQ(instance->parent->fields[0]->type->klass, argument);
        // 16 for the header plus 8 for Holder's slot. The slot stays pointer-sized for Int32 too,
        // which keeps C++ code that reads extra right for every instance.
        EXPECT_EQ(instance->fields[0]->offset, 24);
    }

    // Overrides dispatch through the instance chain.
    const Method* kind = M(holder, "Kind");
    EXPECT_EQ(GetVirtualMethod(intHolder, kind), M(intHolder, "Kind"));
    // The instance resolves to the method object of the open class: both share one compiled body.
    EXPECT_EQ(GetVirtualMethod(GetGenericInstance(wrapped, {string}), kind), M(wrapped, "Kind"));
    auto* object = static_cast<rt::IntHolder*>(NewObject(intHolder));
    Object* exception = nullptr;
    // The override is looked up from the object's class before the call, so the 3 proves that the
    // lookup through the closed parent reached IntHolder's body.
    Object* result = Invoke(GetVirtualMethod(object->klass, kind), object, nullptr, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(Unbox(result)), 3);
}

TEST_F(AmbrelRuntime, InvokerPassesArgumentsAndBoxesResults)
{
    Class* derived = K("Derived");
    auto* obj = static_cast<rt::Derived*>(NewObject(derived));
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->klass, derived);
    // A new object's fields start at zero without a constructor having run.
    EXPECT_EQ(obj->id, 0);

    int32_t a = 2;
    float b = 0.5f;
    rt::Point p{1.0f, 0.25f};
    // Value arguments go by address, in parameter order: 2 + 0.5 + 1 + 0.25 gives the 3.75
    // expected below.
    void* args[] = {&a, &b, &p};
    Object* exc = nullptr;
    Object* r = Invoke(M(derived, "Sum"), obj, args, &exc);
    ASSERT_EQ(exc, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->klass, FindClass(GetCorlib(), "System", "Single"));
    EXPECT_FLOAT_EQ(*static_cast<float*>(Unbox(r)), 3.75f);

    float f = 2.0f;
    void* scaleArgs[] = {&p, &f};
    // A void method returns null, so only the exception slot can tell success from failure.
    EXPECT_EQ(Invoke(M(derived, "Scale"), obj, scaleArgs, &exc), nullptr);
    EXPECT_FLOAT_EQ(p.x, 2.0f); // by reference: the caller's value changed

    float x = 3, y = 4;
    void* makeArgs[] = {&x, &y};
    // Static methods take null as the target. The struct result comes back as a boxed Point and is
    // read through Unbox.
    Object* boxed = Invoke(M(derived, "MakePoint"), nullptr, makeArgs, &exc);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(boxed->klass, K("Point"));
    EXPECT_FLOAT_EQ(static_cast<rt::Point*>(Unbox(boxed))->y, 4.0f);

    String* s = NewString("héllo");
    void* echoArgs[] = {s};
    // A string is a reference: it goes in as itself and the same object comes back, neither copied
    // nor boxed.
    EXPECT_EQ(Invoke(M(derived, "Echo"), nullptr, echoArgs, &exc), s);

    bool flag = false;
    void* flagArgs[] = {&flag};
    EXPECT_TRUE(*static_cast<bool*>(Unbox(Invoke(M(derived, "Flag"), nullptr, flagArgs, &exc))));

    // Interface methods without a body dispatch on the target's class.
    Object* d = Invoke(M(K("IDescribe"), "Describe"), obj, nullptr, &exc);
    EXPECT_EQ(*static_cast<int32_t*>(Unbox(d)), 2);
}

TEST_F(AmbrelRuntime, ExceptionsNeverLeaveTheInvoker)
{
    Class* derived = K("Derived");
    Object* exc = nullptr;
    // A raised exception gives a null result and fills the slot; the result alone would look like
    // that of a void method.
    EXPECT_EQ(Invoke(M(derived, "Throws"), nullptr, nullptr, &exc), nullptr);
    ASSERT_NE(exc, nullptr);
    EXPECT_EQ(exc->klass, FindClass(GetCorlib(), "System", "ArgumentException"));
    auto* e = static_cast<Exception*>(exc);
    EXPECT_EQ(StringToUTF8(e->message), "bad argument");
    // The trace has one line per managed frame, and Throws was the only one, called straight from
    // the test.
    EXPECT_EQ(StringToUTF8(e->stackTrace), "Tests.Derived:Throws ()\n");

    Invoke(M(derived, "ThrowsNative"), nullptr, nullptr, &exc);
    ASSERT_NE(exc, nullptr);
    // A C++ exception has no managed class of its own, so it arrives as System.Exception with its
    // what() text as the message.
    EXPECT_EQ(exc->klass, FindClass(GetCorlib(), "System", "Exception"));
    EXPECT_EQ(StringToUTF8(static_cast<Exception*>(exc)->message), "native failure");

    // Without an exception slot the exception is dropped, not propagated.
    EXPECT_EQ(Invoke(M(derived, "Throws"), nullptr, nullptr, nullptr), nullptr);
    // Each failed call has popped its frame, so nothing is left for a later trace to show.
    EXPECT_EQ(CurrentStackTrace(), "");

    // An instance method without an object raises instead of running on null,
    // whether it has a body or dispatches on the target's class.
    int32_t a = 2;
    float b = 0.5f;
    rt::Point p{1.0f, 0.25f};
    void* args[] = {&a, &b, &p};
    // Describe takes no parameters, so the same args array serves both calls; it is not read
    // before the missing target is noticed.
    for (const Method* method : {M(derived, "Sum"), M(K("IDescribe"), "Describe")})
    {
        // Cleared for each pass, or the exception of the first method could pass for that of the
        // second.
        exc = nullptr;
        EXPECT_EQ(Invoke(method, nullptr, args, &exc), nullptr) << method->name;
        ASSERT_NE(exc, nullptr) << method->name;
        EXPECT_EQ(exc->klass, FindClass(GetCorlib(), "System", "NullReferenceException")) << method->name;
    }
}

TEST_F(AmbrelRuntime, StringsAndArrays)
{
    // Length counts UTF-16 units, not bytes: "été" is five bytes but 3 units, and the four-byte
    // character in the last row needs a surrogate pair, hence 2.
    const struct
    {
        const char* utf8;
        int32_t units;
    } cases[] = {{"", 0}, {"abc", 3}, {"\xC3\xA9t\xC3\xA9", 3}, {"\xF0\x9F\x98\x80", 2}};
    for (const auto& c : cases)
    {
        String* s = NewString(c.utf8);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->length, c.units) << c.utf8;
        EXPECT_EQ(StringToUTF8(s), c.utf8);
        // A terminating zero follows the characters and is not part of the length.
        EXPECT_EQ(s->Chars()[s->length], 0);
    }
    EXPECT_EQ(NewString("a\0b", 3)->length, 3); // embedded NULs kept
    // A byte that is not valid UTF-8 becomes the replacement character U+FFFD instead of failing
    // the conversion.
    EXPECT_EQ(NewString("\xFF")->Chars()[0], 0xFFFD);

    Array* ints = NewArray(FindClass(GetCorlib(), "System", "Int32"), 5);
    ASSERT_NE(ints, nullptr);
    EXPECT_EQ(ints->length, 5u);
    EXPECT_EQ(ints->klass->elementClass, FindClass(GetCorlib(), "System", "Int32"));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ints->As<int32_t>()[i], 0);
    Array* points = NewArray(K("Point"), 3);
    // Elements lie unboxed after a 32-byte array header, 8 bytes each, so the third one starts at
    // 32 + 2 * 8 = 48.
    EXPECT_EQ(reinterpret_cast<char*>(&points->As<rt::Point>()[2]) - reinterpret_cast<char*>(points), 32 + 16);
    EXPECT_EQ(NewObject(FindClass(GetCorlib(), "System", "Array")), nullptr); // abstract
    // An interface cannot be instantiated either; the answer is null, not an exception.
    EXPECT_EQ(NewObject(K("IDescribe")), nullptr);
}

// Frame-allocation checks read this total: each small allocation must move
// it, also one served from memory the collector already handed this thread.
TEST_F(AmbrelRuntime, TheAllocationTotalCountsEverySmallAllocation)
{
    for (int i = 0; i < 64; ++i)
        NewString("warm"); // the thread's small free lists now hold memory
    for (int i = 0; i < 200; ++i)
    {
        const int64_t before = GetTotalAllocatedBytes();
        ASSERT_NE(NewString("x"), nullptr);
        const int64_t grown = GetTotalAllocatedBytes() - before;
        ASSERT_GT(grown, 0) << "allocation " << i << " was not counted";
        // The upper bound catches a total that moves by whole blocks handed to the thread: each
        // step has to be about the size of one small string.
        ASSERT_LT(grown, 256) << "allocation " << i;
    }
}

// Allocations in a frame of their own, so no stale stack slot keeps them.
__attribute__((noinline)) void MakeGarbage(Class* tracked, int count)
{
    // The objects are dropped at once; the ID gives a kept one a value that reused memory would
    // overwrite.
    for (int i = 0; i < count; ++i)
        static_cast<rt::Tracked*>(NewObject(tracked))->id = i;
}

TEST_F(AmbrelRuntime, HandlesKeepObjectsAndFinalizersRunOnTheirThread)
{
    Class* tracked = K("Tracked");
    auto* kept = static_cast<rt::Tracked*>(NewObject(tracked));
    kept->id = 4242;
    const uint32_t handle = GCHandleNew(kept, kGCHandlePinned);
    // With the local cleared, the handle is what must keep the object through the collections
    // below.
    kept = nullptr;
    MakeGarbage(tracked, 2000);
    // A collection only finds the unreachable objects and queues their finalizers; the wait lets
    // them run. Further rounds pick up what an earlier one still took for reachable.
    for (int i = 0; i < 3; ++i)
    {
        CollectGarbage();
        WaitForPendingFinalizers();
    }
    // Asks for some, not all 2000, because a stale value on the stack may still keep an object
    // alive.
    EXPECT_GT(rt::gFinalized.load(), 0);
    EXPECT_EQ(rt::gFinalizedOnMainThread.load(), 0);
    auto* back = static_cast<rt::Tracked*>(GCHandleGetTarget(handle));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->id, 4242);
    GCHandleFree(handle);
    EXPECT_EQ(GCHandleGetTarget(handle), nullptr);
    GCHandleFree(handle); // twice is harmless
    const uint32_t reused = GCHandleNew(back, kGCHandleNormal);
    // The freed slot may be used again by the new handle, but the old number must not lead to the
    // new object.
    EXPECT_EQ(GCHandleGetTarget(handle), nullptr); // a stale handle stays dead
    EXPECT_EQ(GCHandleGetTarget(reused), back);
    GCHandleFree(reused);
    // 0 is no handle, so its target is null.
    EXPECT_EQ(GCHandleGetTarget(0), nullptr);
}

// The collector marks from the program's statics and the runtimes' own, not
// from every library's tables: those only made each collection long.
TEST_F(AmbrelRuntime, TheCollectorMarksFromTheProgramsStaticsOnly)
{
    struct Case
    {
        const char* loaded;
        bool scanned;
    };
    // The match has to be on the whole library name: libcodec2, libcurl and libcrypto all begin
    // with "libc" and must still be left out.
    const Case cases[] = {
        {"", true}, // the program
        {"/lib64/ld-linux-x86-64.so.2", true},
        {"/lib/x86_64-linux-gnu/libc.so.6", true},
        {"/lib/x86_64-linux-gnu/libstdc++.so.6", true},
        {"/lib/x86_64-linux-gnu/libgcc_s.so.1", true},
        {"/lib/x86_64-linux-gnu/libgc.so.1", true},
        {"/usr/lib/x86_64-linux-gnu/libcodec2.so.1.0", false},
        {"/usr/lib/x86_64-linux-gnu/libavcodec.so.59", false},
        {"/usr/lib/x86_64-linux-gnu/libcurl.so.4", false},
        {"/usr/lib/x86_64-linux-gnu/libcrypto.so.3", false}, // "libc" only as a prefix of another name
    };
    for (const Case& c : cases)
        EXPECT_EQ(internal::ScansStaticDataOf(c.loaded), c.scanned) << c.loaded;

    // An object only a static of the program holds lives through collections
    // that reuse the memory of the garbage around it.
    Class* tracked = K("Tracked");
    auto* kept = static_cast<rt::Tracked*>(NewObject(tracked));
    kept->id = 777;
    // From here on the plain C++ static holds the object, and the local is cleared on the next
    // line.
    rt::gProgramStatic = kept;
    kept = nullptr;
    for (int i = 0; i < 3; ++i)
    {
        // Garbage of the same class is made in each round, so had the object been freed, its
        // memory would likely be handed out again and its ID would no longer be 777.
        MakeGarbage(tracked, 2000);
        CollectGarbage();
        WaitForPendingFinalizers();
    }
    EXPECT_EQ(static_cast<rt::Tracked*>(rt::gProgramStatic)->id, 777);
    rt::gProgramStatic = nullptr;
}

__attribute__((noinline)) void MakeResources(Class* resource, int first, int count)
{
    for (int i = first; i < first + count; ++i)
    {
        auto* r = static_cast<rt::Resource*>(NewObject(resource));
        r->id = i;
        // The lock covers the insert alone and not the allocation, so the finalizer thread, which
        // needs the same lock, can work between any two records.
        std::lock_guard<std::mutex> l(rt::gRecords.lock);
        rt::gRecords.live.insert(i);
    }
}

TEST_F(AmbrelRuntime, FinalizersReleaseNativeRecordsWhileTheMainThreadWorks)
{
    // Fresh IDs each run: objects of an earlier run may be finalized late.
    static int first = 0;
    const int base = first;
    // The static moves on by 2000 per run, so a repeated run uses 2000 to 3999 and late finalizers
    // of the first cannot disturb its records.
    first += 2000;
    Class* resource = K("Resource");
    MakeResources(resource, base, 1000);
    CollectGarbage();                           // queues finalizers; the finalizer thread runs them...
    MakeResources(resource, base + 1000, 1000); // ...while the main thread keeps adding records
    for (int i = 0; i < 3; ++i)
    {
        CollectGarbage();
        WaitForPendingFinalizers();
    }
    // Held while checking, because finalizers of objects that lived longer may still be running
    // and moving records.
    std::lock_guard<std::mutex> l(rt::gRecords.lock);
    int released = 0;
    for (int id = base; id < base + 2000; ++id)
    {
        const bool isLive = rt::gRecords.live.count(id) == 1;
        const bool isReleased = rt::gRecords.released.count(id) == 1;
        // Exactly one of the two must hold: in neither set the record was lost, in both it was
        // released without being taken off the live ones.
        EXPECT_NE(isLive, isReleased) << "record " << id << " is either live or released once";
        released += isReleased;
    }
    EXPECT_GT(released, 0);
}

__attribute__((noinline)) void MakeFaulting(Class* faulting, int count)
{
    for (int i = 0; i < count; ++i)
        static_cast<rt::Faulting*>(NewObject(faulting))->id = i;
}

// A finalizer that throws has no caller: the exception stops there, and the
// finalizer thread goes on with the others, then and in later rounds.
TEST_F(AmbrelRuntime, AFinalizerThatThrowsDoesNotStopTheOthers)
{
    Class* faulting = K("Faulting");
    for (int round = 0; round < 2; ++round)
    {
        // The counters go on over rounds and repeated runs, so each round looks at its own
        // increase only.
        const int ranBefore = rt::gFaultingRan.load();
        const int threwBefore = rt::gFaultingThrew.load();
        MakeFaulting(faulting, 400);
        for (int i = 0; i < 3; ++i)
        {
            CollectGarbage();
            WaitForPendingFinalizers();
        }
        const int ran = rt::gFaultingRan.load() - ranBefore;
        const int threw = rt::gFaultingThrew.load() - threwBefore;
        EXPECT_GT(threw, 0) << "round " << round;
        // Of 400 objects, 50 have an ID divisible by 8 and throw, and 350 do not. Should some stay
        // alive, the quiet ones must still outnumber the throwing ones, which fails if the first
        // throw ended the thread.
        EXPECT_GT(ran - threw, threw) << "round " << round;
    }
}

TEST_F(AmbrelRuntime, AttachedThreadsAllocateWhileTheMainThreadCollects)
{
    std::atomic<int> made{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                Thread* me = AttachThread(GetDomain());
                EXPECT_EQ(GetCurrentThread(), me);
                EXPECT_EQ(AttachThread(GetDomain()), me); // nested attach: same record
                // Undoes only the nested attach. The thread must still be attached for the
                // allocations that follow, and only the second detach, after them, clears its
                // record.
                DetachThread(me);
                for (int i = 0; i < 2000; ++i)
                {
                    String* s = NewString("worker");
                    // Checking the length catches a string whose memory was reclaimed or reused
                    // while it was being made.
                    if (s && s->length == 6)
                        made.fetch_add(1, std::memory_order_relaxed);
                }
                DetachThread(me);
                EXPECT_EQ(GetCurrentThread(), nullptr);
            });
    // These collections run while the workers allocate, so threads the collector did not start
    // itself must be stopped and scanned too.
    for (int i = 0; i < 5; ++i)
        CollectGarbage();
    // The workers use made by reference, so they have to end before it is read and before it goes
    // out of scope.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(made.load(), 4 * 2000);
}

TEST_F(AmbrelRuntime, IteratorMethodsAreEnumerators)
{
    Class* derived = K("Derived");
    int32_t n = 3;
    void* args[] = {&n};
    Object* exc = nullptr;
    // The call returns an enumerator; the values are drawn from it only by the MoveNext calls
    // below.
    Object* e = Invoke(M(derived, "CountTo"), nullptr, args, &exc);
    ASSERT_NE(e, nullptr);
    Class* ienum = FindClass(GetCorlib(), "System.Collections", "IEnumerator");
    EXPECT_TRUE(IsSubclassOf(e->klass, ienum));
    const Method* moveNext = GetVirtualMethod(e->klass, M(ienum, "MoveNext"));
    const Method* current = GetVirtualMethod(e->klass, M(ienum, "get_Current"));
    std::vector<int32_t> seen;
    CollectGarbage(); // the suspended frame keeps what it holds
    // MoveNext runs the body to its next yield and Current reads the value left there, so the two
    // must alternate in this order.
    while (*static_cast<bool*>(Unbox(Invoke(moveNext, e, nullptr, &exc))))
        seen.push_back(*static_cast<int32_t*>(Unbox(Invoke(current, e, nullptr, &exc))));
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3}));
    // A finished iterator keeps answering false instead of starting again.
    EXPECT_FALSE(*static_cast<bool*>(Unbox(Invoke(moveNext, e, nullptr, &exc))));

    Object* failing = Invoke(M(derived, "FailsAfterOne"), nullptr, nullptr, &exc);
    // Uses the moveNext looked up for the first iterator, which holds because enumerators of both
    // methods share one class.
    EXPECT_TRUE(*static_cast<bool*>(Unbox(Invoke(moveNext, failing, nullptr, &exc))));
    EXPECT_EQ(Invoke(moveNext, failing, nullptr, &exc), nullptr);
    ASSERT_NE(exc, nullptr);
    EXPECT_EQ(exc->klass, FindClass(GetCorlib(), "System", "InvalidOperationException"));
    // The exception ended the body, so another step is a plain false and does not raise again.
    EXPECT_FALSE(*static_cast<bool*>(Unbox(Invoke(moveNext, failing, nullptr, &exc))));
}

TEST_F(AmbrelRuntime, DelegatesCallTheirListInOrder)
{
    Class* callback = K("Callback");
    Class* recorder = K("Recorder");
    Delegate* one = NewDelegate(callback, nullptr, M(recorder, "Record1"));
    Delegate* two = NewDelegate(callback, nullptr, M(recorder, "Record2"));
    // The list is now one, two, one; the same delegate may appear more than once and is called
    // each time.
    Delegate* both = CombineDelegates(CombineDelegates(one, two), one);
    rt::gCalls.clear();
    Object* exc = nullptr;
    InvokeDelegate(both, nullptr, &exc);
    EXPECT_EQ(rt::gCalls, (std::vector<int>{1, 2, 1}));
    rt::gCalls.clear();
    // Removal takes the last match, which leaves 1, 2 and not 2, 1. It makes a new list: both
    // itself is unchanged and is used whole again below.
    InvokeDelegate(RemoveDelegate(both, one), nullptr, &exc); // the last one goes
    EXPECT_EQ(rt::gCalls, (std::vector<int>{1, 2}));
    // 1, 2, 1 shrinks to 1, 2, then to 2, then to nothing, and an empty list is null rather than a
    // delegate without calls.
    EXPECT_EQ(RemoveDelegate(RemoveDelegate(RemoveDelegate(both, one), one), two), nullptr);
    EXPECT_EQ(NewDelegate(K("Base"), nullptr, M(recorder, "Record1")), nullptr); // not a delegate class
}

// A delegate rooted only by a handle; its target and its combined list are
// reachable only through it.
__attribute__((noinline)) uint32_t MakeRootedDelegate(Class* callback, const Method* record1, const Method* record2,
                                                     Class* tracked)
{
    auto* target = static_cast<rt::Tracked*>(NewObject(tracked));
    // A known value to look for later: if the target were freed, one of the thousands of new
    // objects could take its place with another ID.
    target->id = 77;
    Delegate* one = NewDelegate(callback, target, record1);
    Delegate* two = NewDelegate(callback, nullptr, record2);
    return GCHandleNew(CombineDelegates(one, two), kGCHandleNormal);
}

TEST_F(AmbrelRuntime, TheCollectorFollowsADelegatesTargetAndList)
{
    Class* tracked = K("Tracked");
    Class* recorder = K("Recorder");
    const uint32_t handle =
        MakeRootedDelegate(K("Callback"), M(recorder, "Record1"), M(recorder, "Record2"), tracked);
    for (int i = 0; i < 4; ++i)
    {
        // Collect first, then allocate: the new objects fill what this round freed, so a wrongly
        // freed target or list is overwritten before it is checked.
        CollectGarbage();
        MakeGarbage(tracked, 4000); // reuses whatever was freed
    }
    auto* both = static_cast<Delegate*>(GCHandleGetTarget(handle));
    ASSERT_NE(both->invocationList, nullptr);
    ASSERT_EQ(both->invocationList->length, 2u);
    // The combined delegate keeps its parts in order, so index 0 is the one with the target.
    Delegate* first = (*both->invocationList)[0];
    EXPECT_EQ(static_cast<rt::Tracked*>(first->target)->id, 77) << "the target lives while its delegate does";
    rt::gCalls.clear();
    Object* exc = nullptr;
    InvokeDelegate(both, nullptr, &exc);
    EXPECT_EQ(rt::gCalls, (std::vector<int>{1, 2}));
    GCHandleFree(handle);
}

TEST_F(AmbrelRuntime, LivenessReportsReachableObjectsOfTheFilter)
{
    Class* base = K("Base");
    auto* root = static_cast<rt::Derived*>(NewObject(K("Derived")));
    auto* child = static_cast<rt::Base*>(NewObject(base));
    // Child is reachable only through this field of the root, so reporting it proves that the walk
    // follows references.
    root->other = child;
    // The walk meets the string as well, but it is no Base and the filter must leave it out.
    root->label = NewString("not reported");
    rt::gStaticRoot = NewObject(base);
    struct Seen
    {
        std::vector<Object*> objects;
    } seen;
    int stops = 0;
    // The last two callbacks take no user pointer and so must be lambdas without captures; a
    // static is how they reach the local counter.
    static int* stopCounter;
    stopCounter = &stops;
    LivenessState* s = LivenessBegin(
        base, 1,
        [](Object** objs, int count, void* user)
        {
            auto* out = static_cast<Seen*>(user);
            // Objects come in batches, so they are appended: the callback may run more than once.
            out->objects.insert(out->objects.end(), objs, objs + count);
        },
        &seen, [] { ++*stopCounter; }, [] { ++*stopCounter; });
    LivenessFromRoot(root, s);
    LivenessFromStatics(s);
    LivenessEnd(s);
    // Each of the two callbacks is expected once over the whole walk.
    EXPECT_EQ(stops, 2);
    // The root itself, a Derived and so also a Base, its child, and the object in the static
    // field.
    EXPECT_EQ(seen.objects.size(), 3u);
    // Cleared so that the object does not stay reachable for later tests.
    rt::gStaticRoot = nullptr;
}

TEST(AmbrelMetadata, StartUpRefusesMissingOrForeignMetadata)
{
    // A folder of its own, since the test writes broken files into it and deletes it at the end.
    const std::string data = velto::test::MakeManagedDataFolder() + "-check";
    std::filesystem::create_directories(data + "/Metadata");
    const std::string path = data + "/Metadata/global-metadata.dat";
    // Removes what an interrupted run may have left, so the first check really meets a missing
    // file.
    std::filesystem::remove(path);
    std::string error;
    EXPECT_FALSE(CheckMetadataFile(path.c_str(), &error));
    EXPECT_NE(error.find("missing"), std::string::npos);

    ASSERT_TRUE(WriteMetadataFile(path.c_str(), &error));
    EXPECT_TRUE(CheckMetadataFile(path.c_str(), &error)) << error;

    std::vector<uint8_t> bytes = BuildMetadata();
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::vector<uint8_t> flipped = bytes;
    // One changed bit in the middle, with the stored checksum left as it was.
    flipped[bytes.size() / 2] ^= 0x40;
    // Ten bytes do not even fill the 24-byte header, so the length must be checked before any
    // field is read.
    std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + 10);
    std::vector<uint8_t> otherVersion = bytes;
    // Changes the version field at offset 8 and nothing else.
    otherVersion[8] = 9;
    // Well formed, checksum right, but written for other classes: one class
    // count more than the program has (payload after the 24-byte header,
    // its FNV-1a at +16).
    std::vector<uint8_t> otherClasses = bytes;
    otherClasses[24] ^= 0x01;
    // The checksum is worked out anew, starting from the FNV-1a basis and for each byte XOR first,
    // then multiply. With the old one the file would be refused as damaged and never reach the
    // comparison with the compiled classes.
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 24; i < otherClasses.size(); ++i)
        hash = (hash ^ otherClasses[i]) * 1099511628211ull;
    // Stored low byte first: byte 16 + i takes bits 8 * i and up, so the header's offsets 16 to 23
    // hold the 64-bit value.
    for (int i = 0; i < 8; ++i)
        otherClasses[16 + i] = static_cast<uint8_t>(hash >> (8 * i));
    const Case cases[] = {
        {"flipped byte", flipped, "damaged"},
        {"truncated", truncated, "not a metadata file"},
        {"version", otherVersion, "unsupported"},
        {"other classes", otherClasses, "does not match the compiled classes"},
    };
    for (const Case& c : cases)
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
        std::fclose(f);
        EXPECT_FALSE(CheckMetadataFile(path.c_str(), &error)) << c.what;
        // Checks the message as well as the refusal, so that each case is known to fail for its
        // own reason and not at an earlier check.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
    std::filesystem::remove_all(data);
}
} // namespace
