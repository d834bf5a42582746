/*
 * Registers a small hierarchy of managed classes with the ambrel runtime and checks lookups, class
 * queries, construction, string conversion, arrays and handles against it. The registration block
 * gives C++ functions their managed names, so a method can be exposed under another name than the
 * function behind it. Each test starts the bridge through the fixture and then fetches its classes
 * by name from ApiTests.dll or corlib. Many expectations rest on the parent chain Crate, Box`1,
 * Square, Shape, Object and on the order in which overloads are registered.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingRuntimeRecords.h"
#include "tests/Mono/MonoTestSupport.h"

using velto::scripting::Handle;

namespace apitest
{
using namespace ambrel;
using ambrel::Object;
// The managed methods of Shape are set by the registration block, not by this struct: Resize is
// exposed as a second Draw, and the managed Create overloads are backed by the free functions
// CreatePair and CreateNone.
struct Shape : Object
{
    // Must stay the first field: it then starts right behind the Object header, which is what the
    // offset check of 16 expects.
    int32_t sides;
    void Draw() {}
    void Resize(int32_t) {}
    static void Create() {}
    static void Create(int32_t, int32_t) {}
    void OnlyInBase() {}
};
// Declares its own Draw but not OnlyInBase, so a lookup that starts here ends at Square for the
// first and has to climb to Shape for the second.
struct Square : Shape
{
    void Draw() {}
};
// The int16_t underlying type is what makes the element size of the managed enum 2.
enum class Mode : int16_t
{
    kA
};
struct Faulty : Object
{
    // Lies in the object's own memory and is written before the exception is raised, so the
    // constructor body has visibly started by the time it fails.
    int32_t constructed;
    void Ctor()
    {
        constructed = 1;
        // Raise leaves the constructor with a managed exception, which travels to whoever ran
        // .ctor; the two ways of running it treat that exception differently.
        Raise(NewException(GetCorlib(), "System", "InvalidOperationException", "constructor failed"));
    }
};
// Free functions registered through Method take no receiver, so they become static managed
// methods. Their distinct names let each be passed as a template argument without picking an
// overload by a cast.
void CreatePair(int32_t, int32_t) {}
void CreateNone() {}
}

AMBREL_MANAGED_NAME(apitest::Shape, "ApiTests", "Shape")

AMBREL_REGISTER(ScriptingApiTestClasses)
{
    using namespace apitest;
    // Order matters here. The open generic Draw comes first so that a lookup has something to
    // skip, and CreatePair precedes CreateNone so that a search for Create with any parameter
    // count yields the overload with two parameters.
    DefineClass<Shape>("ApiTests.dll", "ApiTests", "Shape")
        .Field("sides", &Shape::sides)
        .GenericMethodDefinition("Draw", TypeRefOf<void>(), {})
        .Method<&Shape::Draw>("Draw")
        .Method<&Shape::Resize>("Draw")
        .Method<&CreatePair>("Create")
        .Method<&CreateNone>("Create")
        .Method<&Shape::OnlyInBase>("OnlyInBase");
    DefineClass<Square>("ApiTests.dll", "ApiTests", "Square").Parent("ApiTests", "Shape").Method<&Square::Draw>("Draw");
    // An open generic class in the middle of the chain, between Crate and Square. It declares no
    // methods, so method searches pass through it, and it gives the generic-skipping helper
    // something to skip.
    DefineGeneric("ApiTests.dll", "ApiTests", "Box`1", 1, sizeof(Square)).Parent("ApiTests", "Square");
    DefineClass<Square>("ApiTests.dll", "ApiTests", "Crate").Parent("ApiTests", "Box`1");
    DefineEnum<int16_t>("ApiTests.dll", "ApiTests", "Mode");
    DefineClass<Faulty>("ApiTests.dll", "ApiTests", "Faulty")
        .Field("constructed", &Faulty::constructed)
        .Method<&Faulty::Ctor>(".ctor");
    // The object is 32 bytes, with the enum field placed by hand at offset 16, directly behind the
    // header. The field exists to produce the unsupported-enum message.
    DefineClass("ApiTests.dll", "ApiTests", "Holder", 32).FieldOfType("mode", TypeRef{"ApiTests", "Mode"}, 16);
}

namespace
{
using namespace ambrel;
using ambrel::Object;
// Starts the bridge before each test body, because K and the other calls need a running scripting
// domain.
class ScriptingAPI : public testing::Test
{
protected:
    void SetUp() override { monotest::StartBridgeForTests(); }
    static ScriptingClassPtr K(const char* name)
    {
        return GetScriptingClassFromImage(ScriptingOpenAssembly(GetScriptingDomain(), "ApiTests.dll"), "ApiTests",
                                          name);
    }
};

// Runs one table through the flag-aware lookup, then checks the null class, parameter indices and
// the instance test. In the table a count of -1 accepts any number of parameters.
TEST_F(ScriptingAPI, MethodLookupFollowsTheFlags)
{
    ScriptingClassPtr shape = K("Shape");
    ScriptingClassPtr square = K("Square");
    // The value -9 cannot be a real parameter count, so a method that was not found never passes
    // for one with zero parameters.
    auto params = [](ScriptingMethodPtr m) { return m ? ScriptingMethodGetParamCount(m) : -9; };
    auto owner = [](ScriptingMethodPtr m) { return m ? ScriptingMethodGetClass(m) : nullptr; };
    const struct
    {
        ScriptingClassPtr klass;
        const char* name;
        int count;
        int flags;
        ScriptingClassPtr expectedOwner; // null: not found
        // Read only when an owner is expected; in the rows that expect no method the 0 is a
        // filler.
        int expectedParams;
    } cases[] = {
        {shape, "Draw", -1, 0, shape, 0}, // the open generic definition is skipped
        {shape, "Draw", 1, 0, shape, 1},
        {shape, "Draw", -1, kScriptingMethodNoParameters, shape, 0},
        {shape, "Create", -1, 0, shape, 2},
        {shape, "Create", -1, kScriptingMethodNoParameters, shape, 0},
        {shape, "Create", -1, kScriptingMethodInstanceOnly, nullptr, 0},
        {shape, "Draw", -1, kScriptingMethodStaticOnly, nullptr, 0},
        {square, "Draw", -1, 0, square, 0},
        {square, "OnlyInBase", -1, 0, shape, 0},
        {square, "OnlyInBase", -1, kScriptingMethodDeclaringClassOnly, nullptr, 0},
        {square, "Resize", -1, 0, nullptr, 0},
        {square, "ToString", 0, 0, GetScriptingClassFromImage(GetCorlibImage(), "System", "Object"), 0},
    };
    for (const auto& c : cases)
    {
        // Worked example: Draw on Shape with count 1 passes over the definition and the version
        // without parameters and lands on Resize, registered as Draw with one parameter. Resize
        // itself is no managed name, so looking it up from Square finds nothing.
        ScriptingMethodPtr m = FindScriptingMethodWithFlags(c.klass, c.name, c.count, c.flags);
        EXPECT_EQ(owner(m), c.expectedOwner) << c.name << " flags " << c.flags;
        if (c.expectedOwner)
        {
            EXPECT_EQ(params(m), c.expectedParams) << c.name << " flags " << c.flags;
        }
    }
    EXPECT_EQ(FindScriptingMethodByName(nullptr, "Draw", 0), nullptr);
    ScriptingMethodPtr draw = FindScriptingMethod(shape, "Draw", 1);
    EXPECT_NE(ScriptingMethodGetParamType(draw, 0), nullptr);
    // Index 1 lies just past the single parameter of this overload, and the answer is null rather
    // than a stray type.
    EXPECT_EQ(ScriptingMethodGetParamType(draw, 1), nullptr);
    EXPECT_TRUE(ScriptingMethodIsInstance(draw));
    EXPECT_FALSE(ScriptingMethodIsInstance(FindScriptingMethod(shape, "Create", 0)));
}

// The search climbs from the start class towards the root and ends before the stop class; a null
// stop class lets it run through the whole chain.
TEST_F(ScriptingAPI, WalksBelowAndSkipsGenericClasses)
{
    ScriptingClassPtr shape = K("Shape");
    ScriptingClassPtr crate = K("Crate");
    EXPECT_EQ(ScriptingMethodGetClass(FindScriptingMethodBelow("OnlyInBase", crate, nullptr)), shape);
    EXPECT_EQ(FindScriptingMethodBelow("OnlyInBase", crate, shape), nullptr); // the stop class is not searched
    // Neither Crate nor Box`1 declares Draw, so the third class on the way up, Square, supplies it
    // before Shape is reached.
    EXPECT_EQ(ScriptingMethodGetClass(FindScriptingMethodBelow("Draw", crate, shape)), K("Square"));
    EXPECT_EQ(FindScriptingMethodBelow("Draw", nullptr, shape), nullptr);
    EXPECT_TRUE(ScriptingClassIsGeneric(K("Box`1")));
    // Climbs only while the current class is generic: from Box`1 it takes one step to Square,
    // whereas Crate is not generic itself and comes back unchanged, although its parent is
    // generic.
    EXPECT_EQ(SkipGenericScriptingClasses(K("Box`1"), shape), K("Square"));
    EXPECT_EQ(SkipGenericScriptingClasses(crate, shape), crate);
}

// Element sizes are the bytes one array slot takes: 2 for the int16_t enum, 4 for Single, and 8
// for a class such as Shape, because the array stores references and not the objects themselves.
TEST_F(ScriptingAPI, ClassQueriesAndElementSizes)
{
    ScriptingImagePtr corlib = GetCorlibImage();
    ScriptingClassPtr list = GetScriptingClassFromImage(corlib, "System.Collections.Generic", "List`1");
    EXPECT_TRUE(ScriptingClassIsGenericList(list));
    EXPECT_FALSE(ScriptingClassIsGenericList(K("Box`1")));
    EXPECT_STREQ(ScriptingFieldGetName(ScriptingListGetItemsField(list)), "_items");
    EXPECT_EQ(ScriptingListGetItemsField(K("Shape")), nullptr);
    EXPECT_STREQ(ScriptingClassGetImageName(K("Shape")), "ApiTests.dll");
    EXPECT_STREQ(ScriptingClassGetNamespace(GetScriptingClassFromImage(corlib, "System", "Object")), "System");
    EXPECT_EQ(ScriptingClassGetParent(GetScriptingClassFromImage(corlib, "System", "Object")), nullptr);
    EXPECT_TRUE(ScriptingClassIsInterface(GetScriptingClassFromImage(corlib, "System.Collections", "IEnumerator")));
    EXPECT_TRUE(ScriptingClassIsEnum(K("Mode")));
    EXPECT_EQ(ScriptingClassGetElementSize(K("Mode")), 2);
    EXPECT_EQ(ScriptingClassGetElementSize(K("Shape")), 8);
    ScriptingClassPtr floats = ScriptingArrayClassOf(GetScriptingClassFromImage(corlib, "System", "Single"), 1);
    EXPECT_EQ(ScriptingArrayClassGetElementSize(floats), 4);
    EXPECT_EQ(ScriptingClassFromType(ScriptingClassGetArrayElementType(floats)),
              GetScriptingClassFromImage(corlib, "System", "Single"));
    EXPECT_EQ(ScriptingClassGetArrayElementType(K("Shape")), nullptr);
    EXPECT_EQ(ScriptingTypeGetElementType(ScriptingClassGetType(floats)), 0x1D);
    // For an array type this gives the class of the elements, Single, and not the array class.
    EXPECT_EQ(ScriptingTypeGetClassOrElementClass(ScriptingClassGetType(floats)),
              GetScriptingClassFromImage(corlib, "System", "Single"));
    // The round trip through the System.Type object must return the same class pointer, since
    // classes are compared by address throughout.
    EXPECT_EQ(ScriptingClassFromSystemType(ScriptingClassGetSystemType(K("Shape"))), K("Shape"));
    EXPECT_EQ(ScriptingClassFromSystemType(nullptr), nullptr);
    EXPECT_EQ(ScriptingClassGetSystemType(nullptr), nullptr);
    EXPECT_TRUE(ScriptingFieldIsPublic(ScriptingFieldGetFlags(ScriptingClassGetFieldByName(K("Shape"), "sides"))));
    // Offsets count from the start of the object, so they include the 16-byte header in front of
    // the first field.
    EXPECT_EQ(ScriptingFieldGetOffset(ScriptingClassGetFieldByName(K("Shape"), "sides")), 16);
    // The message names the enum with its namespace but the holding class without one.
    EXPECT_EQ(FormatUnsupportedEnumTypeMessage(ScriptingClassGetFieldByName(K("Holder"), "mode")),
              "Unsupported enum type 'ApiTests.Mode' used for field 'mode' in class 'Holder'");
    // An assembly name that matches nothing does not make the lookup fail: System.String is still
    // found in corlib.
    EXPECT_EQ(FindScriptingClass("whatever.dll", "System", "String"),
              GetScriptingClassFromImage(corlib, "System", "String"));
}

// Covers both ways of running .ctor: ScriptingObjectInit hands the exception back through its out
// parameter, while ScriptingObjectRunDefaultConstructor has no such parameter and logs it.
TEST_F(ScriptingAPI, DefaultConstructorExceptionsAreReportedOrLogged)
{
    ScriptingObjectPtr faulty = NewScriptingObject(K("Faulty"));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectInit(faulty, &exception);
    EXPECT_NE(exception, nullptr);
    // Created after the first constructor run, so the count below covers the second run and the
    // null call only. The null call must add nothing, which leaves one entry.
    monotest::LogRecorder log;
    ScriptingObjectRunDefaultConstructor(faulty);
    ScriptingObjectRunDefaultConstructor(nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].type, kLogTypeException);
    EXPECT_EQ(log.Entries()[0].message, "InvalidOperationException: constructor failed");
    // An interface has no instances, so the request yields null instead of an object.
    EXPECT_EQ(NewScriptingObject(GetScriptingClassFromImage(GetCorlibImage(), "System.Collections", "IEnumerator")),
              nullptr);
}

// Unpaired surrogates are encoded one by one in three bytes instead of being dropped or replaced:
// 0xD800 becomes ED A0 80. A proper pair is joined first, so 0xD83D 0xDE00 gives code point
// 0x1F600 and four bytes.
TEST_F(ScriptingAPI, StringConversionIsLenient)
{
    EXPECT_EQ(ScriptingStringToUTF8(nullptr), "");
    EXPECT_EQ(ScriptingStringToUTF8(NewScriptingString("")), "");
    const char16_t lone[] = {u'a', 0xD800, u'b'};
    // The literal is split because a hex escape takes in every hex digit that follows, and the
    // letter b is one.
    EXPECT_EQ(ScriptingStringToUTF8(Handle(NewStringUTF16(lone, 3))), "a\xED\xA0\x80" "b");
    const char16_t pair[] = {0xD83D, 0xDE00};
    EXPECT_EQ(ScriptingStringToUTF8(Handle(NewStringUTF16(pair, 2))), "\xF0\x9F\x98\x80");
    const char16_t lowFirst[] = {0xDC00, 0xD800};
    // Both halves are present but in the wrong order, so they do not form a pair and each gets its
    // own three bytes.
    EXPECT_EQ(ScriptingStringToUTF8(Handle(NewStringUTF16(lowFirst, 2))), "\xED\xB0\x80\xED\xA0\x80");
    // The explicit length carries the embedded zero through both conversions; measuring up to the
    // terminator would stop after the a.
    EXPECT_EQ(ScriptingStringToUTF8(NewScriptingStringWithLength("a\0b", 3)), std::string("a\0b", 3));
    EXPECT_TRUE(ICallString{nullptr}.IsNull());
    EXPECT_EQ(ICallString{nullptr}.ToUTF8(), "");
    EXPECT_EQ(ICallString{NewScriptingString("x")}.AsUTF8(), "x");
}

TEST_F(ScriptingAPI, ObjectsArraysAndHandlesAreNullSafe)
{
    EXPECT_EQ(GetInstanceIDOfScriptingObject(nullptr), 0);
    EXPECT_EQ(GetCachedPtrOfScriptingObject(nullptr), nullptr);
    EXPECT_EQ(GetScriptingArrayLength(nullptr), 0);
    EXPECT_EQ(NewScriptingObjectOfClass(nullptr), nullptr);
    ScriptingObjectPtr shape = NewScriptingObject(K("Shape"));
    ASSERT_NE(shape, nullptr);
    SetInstanceIDOfScriptingObject(shape, -14);
    EXPECT_EQ(GetInstanceIDOfScriptingObject(shape), -14);
    ScriptingArrayPtr a = NewScriptingArray(K("Shape"), 8, 3);
    EXPECT_EQ(GetScriptingArrayLength(a), 3);
    SetScriptingArrayElement(a, 2, shape);
    EXPECT_EQ(GetScriptingArrayElement(a, 2), shape);
    // The elements start 32 bytes into the array object, so element 2 with 8-byte slots lies at 32
    // + 2 * 8 = 48.
    EXPECT_EQ(GetScriptingArrayElementAddress(a, 2, 8), static_cast<void*>(reinterpret_cast<char*>(a) + 48));
    const ScriptingGCHandle h = ScriptingGCHandleNew(shape);
    EXPECT_EQ(ScriptingGCHandleGetTarget(h), shape);
    // Collects up to the highest generation; the handle must still lead to the same object
    // afterwards.
    ScriptingGCCollect(ScriptingGCMaxGeneration());
    EXPECT_EQ(ScriptingGCHandleGetTarget(h), shape);
    ScriptingGCHandleFree(h);
    EXPECT_EQ(ScriptingGCHandleGetTarget(h), nullptr);
    // The caller owns the returned buffer and has to release it with ScriptingFree, so it must be
    // compared before that call.
    char* name = ScriptingTypeGetName(ScriptingClassGetType(K("Shape")));
    EXPECT_STREQ(name, "ApiTests.Shape");
    ScriptingFree(name);
}
}
