/*
 * Runs managed script objects through the scripting transfers and checks the bytes, fields, type
 * tree nodes, command lists and callback counts that come out. Most tests fill an object, turn it
 * into a byte stream, read that stream into another instance and compare the two. The type-checked
 * path also needs a tree that describes the stored layout, built from an instance by a transfer of
 * its own. The fixture starts the scripting side before each test and keeps a log capture in a
 * file-wide variable, which the tests query for expected messages. Later tests work on the command
 * cache directly, and the last one can write its streams to disk.
 */
#include "Runtime/Mono/MonoBehaviour.h"
#include "tests/support/ScopedLogCapture.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/serialization/ScriptingTransfer.h"
#include "Runtime/Mono/serialization/ScriptingTransferCommandCache.h"
#include "core/log/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "tests/Mono/serialization/ScriptFieldClasses.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <optional>
#include <thread>
#include <vector>

using namespace scriptfields;

namespace
{
// The messages these tests provoke, checked through the log callback.
std::optional<velto::test::ScopedLogCapture> gLog;

// Gives 0 when no capture is active, so a check for zero messages says something only between
// SetUp and TearDown.
size_t LogCount(const std::string& text)
{
    return gLog ? gLog->Count(text) : 0;
}

typedef dynamic_array<uint8_t> Bytes;

// The writer has to be completed before the buffer is returned, and the sink only refers to that
// buffer. With swap set, the stream is meant for SwappedReadTransfer or for a checked read with
// kSwapEndianess. Passing a cache record lets a second call reuse the command list built by the
// first, which the composition cycle test depends on.
Bytes Write(ScriptingObjectPtr instance, ScriptingClassPtr klass, bool swap = false, MonoScriptCache* cache = nullptr)
{
    Bytes out(kMemTempAlloc);
    MemoryCacheWriter sink(out);
    BinaryWriteTransfer transfer(0, &sink);
    transfer.SetSwapOutput(swap);
    TransferScriptingObject(transfer, instance, klass, cache);
    transfer.CompleteWriting();
    return out;
}

// The transfer type picks the reading kind, so plain and swapped streams share this path. The
// reader is given the whole buffer as its range, which is what lets the tests with short or
// damaged streams run into the end of the data.
template <class TF>
void Read(const Bytes& bytes, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache = nullptr)
{
    MemoryCacheReader source(bytes);
    TF transfer(0, kMemTempAlloc);
    transfer.GetReader().Init(&source, 0, bytes.size());
    TransferScriptingObject(transfer, instance, klass, cache);
    transfer.GetReader().End();
}

// Wraps the fields in a "Base" node, the same root that ReadChecked enters before it reads. The
// instance is not just looked at: a null class field in it is given an object during the build.
TypeTree BuildTree(ScriptingObjectPtr instance, ScriptingClassPtr klass)
{
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, 0);
    transfer.BeginNode("Base", "MonoBehaviour", nullptr, 0);
    TransferScriptingObject(transfer, instance, klass, nullptr);
    transfer.EndNode();
    return tree;
}

// Reads by looking fields up in the stored tree, which may come from another class than klass. The
// root is entered as "MonoBehaviour", so the script class's own name is set afterwards; renamed
// fields are registered under that name. A failed ASSERT leaves only this helper, and the calling
// test goes on.
void ReadChecked(const Bytes& bytes, const TypeTree& stored, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                 TransferFlags flags = 0)
{
    MemoryCacheReader source(bytes);
    TypeCheckedReadTransfer transfer(flags, kMemTempAlloc);
    transfer.SetupRead(&source, 0, bytes.size(), stored);
    ASSERT_NE(transfer.BeginField("Base", "MonoBehaviour", nullptr, true), 0);
    transfer.SetCurrentTypeName(ScriptingClassGetName(klass));
    TransferScriptingObject(transfer, instance, klass, nullptr);
    transfer.EndField();
    transfer.End();
}

// Shows null as "<null>", so a null string and an empty one compare as different. The characters
// are copied into the returned std::string before the temporary that holds them goes away.
std::string Text(const void* s)
{
    return s ? ScriptingStringToUTF8(static_cast<ScriptingStringPtr>(const_cast<void*>(s))).c_str() : "<null>";
}

ScriptingClassPtr Corlib(const char* name)
{
    return Class("System", name);
}

// A native script component of the class, with its managed instance.
struct ScriptObject
{
    MonoBehaviour* native;
    // SetScript attaches the class to the new component, after which Managed() can be used. The
    // component lives as long as this object, so a test that reads references back has to keep it
    // in scope until its checks are done.
    explicit ScriptObject(ScriptingClassPtr klass)
    {
        native =
            static_cast<MonoBehaviour*>(Object::Produce(kClassMonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
        native->SetScript(klass, nullptr, nullptr);
    }
    ~ScriptObject() { DestroySingleObject(native); }
    ScriptingObjectPtr Managed() const { return native->GetInstance(); }
    InstanceID ID() const { return native->GetInstanceID(); }
};

class ScriptFields : public ::testing::Test
{
protected:
    // The capture starts after the scripting start-up, so messages from that step are not counted.
    // A new capture for each test is what makes exact counts such as 1 possible. The class lookup
    // comes last because it needs the started scripting side.
    void SetUp() override
    {
        ASSERT_TRUE(StartScriptFields());
        gLog.emplace();
        everything = TestClass("Everything");
    }
    void TearDown() override
    {
        gLog.reset();
    }

    // Every serialized field of an Everything set to a value of its own.
    ScriptingObjectPtr Filled(Target* target)
    {
        // The target may be null, in which case the references are stored as null ones. ExpectSame
        // compares several fields with literals from this method, so a value changed here has to
        // be changed there too, and in the byte table of the layout test.
        ScriptingObjectPtr o = NewInstance(everything);
        Everything& e = *As<Everything>(o);
        e.flag = true;
        e.b = 7;
        e.sb = -3;
        e.c = u'A';
        e.sh = -1234;
        e.ush = 54321;
        e.i = -123456;
        e.ui = 0xDEADBEEF;
        e.l = -0x123456789LL;
        e.ul = 0xFEDCBA9876543210ULL;
        e.f = 1.5f;
        e.d = -2.25;
        // The text has five characters but six UTF-8 bytes, so a length counted in characters
        // would not match the stored bytes. The \xA9 escape ends where it does because 'l' is not
        // a hex digit.
        e.str = As<String>(NewScriptingString("h\xC3\xA9llo"));
        e.v3 = {1, 2, 3};
        e.v2 = {4, 5};
        e.v4 = {6, 7, 8, 9};
        e.rect = {1, 2, 30, 40};
        e.q = {0.5f, 0.5f, 0.5f, 0.5f};
        for (int k = 0; k < 16; ++k)
            reinterpret_cast<float*>(&e.m)[k] = static_cast<float>(k);
        e.bounds = {{1, 1, 1}, {2, 3, 4}};
        e.color = {0.25f, 0.5f, 0.75f, 1};
        e.c32 = {0x10, 0x20, 0x30, 0x40};
        e.mask.m_Mask = 0x120;
        e.mode = Mode::kOn;
        e.small = Small::kB;
        e.wide = Wide::kA;
        e.curve = As<ManagedCurve>(NewInstance(Common().animationCurve));
        Keyframe keys[2] = {{0, 1, 0, 0}, {1, 2, 0.5f, 0.5f}};
        e.curve->native->Assign(keys, keys + 2);
        e.gradient = As<ManagedGradient>(NewInstance(Common().gradient));
        e.gradient->native->m_NumColorKeys = 3;
        e.offset = As<ManagedRectOffset>(NewInstance(Common().rectOffset));
        *e.offset->native = RectOffset{1, 2, 3, 4};
        e.target = target;
        e.ints = NewArrayOf<int32_t>(Corlib("Int32"), 3);
        (*e.ints)[0] = 10, (*e.ints)[1] = -20, (*e.ints)[2] = 30;
        e.bytes = NewArrayOf<uint8_t>(Corlib("Byte"), 5);
        for (int k = 0; k < 5; ++k)
            (*e.bytes)[k] = static_cast<uint8_t>(k + 1);
        e.strings = NewArrayOf<String*>(Corlib("String"), 2);
        (*e.strings)[0] = As<String>(NewScriptingString("one"));
        (*e.strings)[1] = nullptr;
        e.points = NewArrayOf<VeltoEngine::Vector3>(Common().vector3, 2);
        (*e.points)[0] = {1, 0, 0};
        (*e.points)[1] = {0, 1, 0};
        // The closed list class is taken from the type of the field itself, since the instance
        // must be of exactly the class the field declares.
        ScriptingClassPtr intList =
            ScriptingClassFromType(ScriptingFieldGetType(ScriptingClassGetFieldByName(everything, "intList")));
        e.intList = As<ambrel::List>(NewInstance(intList));
        // The backing array has four slots but the list's size is 3, so 103 in the last slot is
        // spare and must not reach the stream. After a read the list holds 100, 101 and 102.
        e.intList->items = NewArrayOf<int32_t>(Corlib("Int32"), 4);
        e.intList->size = 3;
        for (int k = 0; k < 4; ++k)
            reinterpret_cast<ArrayOf<int32_t>*>(e.intList->items)->operator[](k) = 100 + k;
        // The second element stays null, which gives the array one reference that is stored as ID
        // 0.
        e.targets = NewArrayOf<Target*>(TestClass("Target"), 2);
        (*e.targets)[0] = target;
        // Only the first element gets an object. The second stays null, and reading the stream
        // back yields an object there, because the stream has no way to say that a class element
        // is null.
        e.inners = NewArrayOf<Inner*>(TestClass("Inner"), 2);
        (*e.inners)[0] = As<Inner>(NewInstance(TestClass("Inner")));
        (*e.inners)[0]->a = 11;
        (*e.inners)[0]->s = As<String>(NewScriptingString("nested"));
        e.structs = NewArrayOf<Point>(TestClass("Point"), 2);
        (*e.structs)[1] = {2.5f, 9};
        e.curves = NewArrayOf<ManagedCurve*>(Common().animationCurve, 1);
        e.inner = As<Inner>(NewInstance(TestClass("Inner")));
        e.inner->a = 42;
        e.inner->values = NewArrayOf<int32_t>(Corlib("Int32"), 1);
        (*e.inner->values)[0] = 7;
        e.inner->target = target;
        e.point = {3.5f, -8};
        // hidden, readOnly and transient are not serialized, yet they get nonzero values here.
        // That way the zeros ExpectSame finds in the read object show that they were left out, not
        // that they were zero to begin with.
        e.hidden = 5;
        e.kept = 6;
        e.readOnly = 7;
        e.transient = 8;
        return o;
    }

    // Here a is an object made by Filled and b is one read into a new instance; a reused b could
    // hold old values in the fields the stream leaves out. A failed ASSERT ends the comparison
    // early but not the calling test, and it guards the pointer used on the lines after it.
    void ExpectSame(const Everything& a, const Everything& b)
    {
        EXPECT_EQ(a.flag, b.flag);
        EXPECT_EQ(a.b, b.b);
        EXPECT_EQ(a.sb, b.sb);
        EXPECT_EQ(a.c, b.c);
        EXPECT_EQ(a.sh, b.sh);
        EXPECT_EQ(a.ush, b.ush);
        EXPECT_EQ(a.i, b.i);
        EXPECT_EQ(a.ui, b.ui);
        EXPECT_EQ(a.l, b.l);
        EXPECT_EQ(a.ul, b.ul);
        EXPECT_EQ(a.f, b.f);
        EXPECT_EQ(a.d, b.d);
        EXPECT_EQ(Text(a.str), Text(b.str));
        // The length is the distance from v3 to mode, so one comparison covers every member laid
        // out between them, and it needs mode to come after v3 in memory. It compares bits, not
        // numbers: 0.0f and -0.0f would count as different.
        EXPECT_EQ(0, std::memcmp(&a.v3, &b.v3,
                                 static_cast<size_t>(reinterpret_cast<const char*>(&a.mode) -
                                                     reinterpret_cast<const char*>(&a.v3))));
        EXPECT_EQ(a.mode, b.mode);
        EXPECT_EQ(a.small, b.small);
        ASSERT_TRUE(b.curve && b.curve->native);
        ASSERT_EQ(b.curve->native->GetKeyCount(), a.curve->native->GetKeyCount());
        EXPECT_EQ(b.curve->native->GetKey(1).value, a.curve->native->GetKey(1).value);
        EXPECT_EQ(b.curve->native->GetPreInfinity(), a.curve->native->GetPreInfinity());
        ASSERT_TRUE(b.gradient && b.gradient->native);
        EXPECT_EQ(b.gradient->native->m_NumColorKeys, a.gradient->native->m_NumColorKeys);
        ASSERT_TRUE(b.offset && b.offset->native);
        EXPECT_EQ(b.offset->native->m_Bottom, 4);
        EXPECT_EQ(a.target, b.target);
        ASSERT_TRUE(b.ints && b.ints->length == 3);
        EXPECT_EQ((*b.ints)[1], -20);
        ASSERT_TRUE(b.bytes && b.bytes->length == 5);
        EXPECT_EQ((*b.bytes)[4], 5);
        ASSERT_TRUE(b.strings && b.strings->length == 2);
        EXPECT_EQ(Text((*b.strings)[0]), "one");
        // This element was null in the source. Null and empty strings are both stored as length 0,
        // so it comes back as an empty string and Text does not give "<null>".
        EXPECT_EQ(Text((*b.strings)[1]), "");
        ASSERT_TRUE(b.points && b.points->length == 2);
        EXPECT_EQ((*b.points)[1].y, 1);
        ASSERT_TRUE(b.intList && b.intList->items);
        EXPECT_EQ(b.intList->size, 3);
        EXPECT_EQ(reinterpret_cast<ArrayOf<int32_t>*>(b.intList->items)->operator[](2), 102);
        ASSERT_TRUE(b.targets && b.targets->length == 2);
        EXPECT_EQ((*b.targets)[0], a.target);
        EXPECT_EQ((*b.targets)[1], nullptr);
        ASSERT_TRUE(b.inners && b.inners->length == 2);
        EXPECT_EQ((*b.inners)[0]->a, 11);
        EXPECT_EQ(Text((*b.inners)[0]->s), "nested");
        ASSERT_NE((*b.inners)[1], nullptr); // a null class element is written as a new object
        ASSERT_TRUE(b.structs && b.structs->length == 2);
        EXPECT_EQ((*b.structs)[1].y, 9);
        ASSERT_TRUE(b.curves && b.curves->length == 1);
        ASSERT_TRUE(b.inner);
        EXPECT_EQ(b.inner->a, 42);
        ASSERT_TRUE(b.inner->values && b.inner->values->length == 1);
        EXPECT_EQ(b.inner->target, a.target);
        EXPECT_EQ(b.point.y, -8);
        EXPECT_EQ(b.kept, 6);
        // The source held 5, 7 and 8 in these three fields, so zeros here mean that neither the
        // writer nor the reader touched them.
        EXPECT_EQ(b.hidden, 0);
        EXPECT_EQ(b.readOnly, 0);
        EXPECT_EQ(b.transient, 0);
    }

    // Builds the list directly, without a cache record, so each call runs the field selection and
    // its log messages again. Nested fields appear in the same flat list as their parents.
    // Callback commands carry no name and are shown as "<before>" or "<after>".
    std::vector<std::string> CommandNames(ScriptingClassPtr klass, uint8_t kind)
    {
        ScriptingTransferKey key;
        key.kind = kind;
        // The visit kind and the reference-only selection go together; the other kinds need the
        // complete field list.
        key.pptrOnly = kind == kScriptingPPtrVisit;
        ScriptingTransferCommandList list;
        BuildScriptingTransferCommands(key, klass, list);
        std::vector<std::string> names;
        for (const ScriptingTransferCommand& c : list.commands)
            names.push_back(c.name ? c.name : (c.isBeforeSerialize ? "<before>" : "<after>"));
        return names;
    }

    ScriptingClassPtr everything = nullptr;
};

TEST_F(ScriptFields, SelectsFieldsInDeclarationOrderWithBasesAndCallbacksAround)
{
    // "value" belongs to the base part and comes before "extra". There is one pair of callbacks
    // around both parts, not one pair for each class.
    EXPECT_EQ(CommandNames(TestClass("DerivedCallbacks"), kScriptingBinaryWrite),
              (std::vector<std::string>{"<before>", "value", "extra", "<after>"}));
    const std::vector<std::string> names = CommandNames(everything, kScriptingBinaryWrite);
    auto has = [&](const char* n) { return std::find(names.begin(), names.end(), n) != names.end(); };
    for (const char* taken :
         {"flag", "str", "mode", "small", "curve", "target", "intList", "inners", "inner", "point", "kept"})
        EXPECT_TRUE(has(taken)) << taken;
    // Private, init-only, not-serialized, delegates, arrays of arrays and enums over long.
    for (const char* skipped : {"hidden", "readOnly", "transient", "callback", "jagged", "wide"})
        EXPECT_FALSE(has(skipped)) << skipped;
    EXPECT_GE(LogCount("Unsupported enum type"), 1u);
    // Nested ranges follow their command: "inner" then Inner's own fields.
    auto at = std::find(names.begin(), names.end(), "inner");
    // Stops the test if the name was not found, because the next line steps past the iterator. The
    // search matches whole names, so "inners" is not mistaken for "inner".
    ASSERT_NE(at, names.end());
    EXPECT_EQ(*(at + 1), "a");
}

TEST_F(ScriptFields, PPtrVisitListKeepsOnlyWhatCanReachAReference)
{
    // The list is flat: each "target" after "inners", "innerList" and "inner" is the reference
    // inside that Inner. Its other fields a, s and values are dropped, while the containers stay
    // because the reference is reached through them.
    EXPECT_EQ(
        CommandNames(everything, kScriptingPPtrVisit),
        (std::vector<std::string>{"target", "targets", "inners", "target", "innerList", "target", "inner", "target"}));
    // The class has no reference to visit, but its callbacks are still in the list.
    EXPECT_EQ(CommandNames(TestClass("Callbacks"), kScriptingPPtrVisit),
              (std::vector<std::string>{"<before>", "<after>"}));
}

// Pins the stored form itself, which a round trip cannot do, since a writer and a reader with the
// same mistake would agree. Small values are padded with zeros to four bytes and not sign
// extended: the short -1234 is 0xFB2E and is stored as 2E FB 00 00.
TEST_F(ScriptFields, WritesTheDocumentedByteLayout)
{
    ScriptingObjectPtr o = Filled(nullptr);
    Everything& e = *As<Everything>(o);
    e.b = 7;
    const Bytes bytes = Write(o, everything);
    const uint8_t expected[] = {
        0x01, 0,    0,    0,    // flag, padded
        0x07, 0,    0,    0,    // byte
        0xFD, 0,    0,    0,    // sbyte -3
        0x41, 0,    0,    0,    // char 'A'
        0x2E, 0xFB, 0,    0,    // short -1234
        0x31, 0xD4, 0,    0,    // ushort 54321
        0xC0, 0x1D, 0xFE, 0xFF, // int
        0xEF, 0xBE, 0xAD, 0xDE, // uint
    };
    ASSERT_GE(bytes.size(), sizeof(expected));
    EXPECT_EQ(0, std::memcmp(bytes.data(), expected, sizeof(expected)));

    // A string stops at an embedded NUL; empty and null strings both write 0.
    ScriptingObjectPtr inner = NewInstance(TestClass("Inner"));
    // The managed string has five characters with a NUL in the middle, so only "ab" is written,
    // with length 2.
    As<Inner>(inner)->s = As<String>(NewScriptingStringWithLength("ab\0cd", 5));
    Bytes innerBytes = Write(inner, TestClass("Inner"));
    const uint8_t innerExpected[] = {0, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0, 0, 0};
    // The 16 expected bytes are a, the string length, "ab" with two bytes of padding, and a count
    // of 0 for the null array. The other 12 belong to the null target reference, so the whole
    // stream is 28 bytes.
    ASSERT_EQ(innerBytes.size(), sizeof(innerExpected) + 12);
    EXPECT_EQ(0, std::memcmp(innerBytes.data(), innerExpected, sizeof(innerExpected)));
}

// The component is created first and lives to the end, since each read has to find it again from
// the ID in the stream. The plain stream serves both the binary and the checked read; the swapped
// read gets a stream of its own.
TEST_F(ScriptFields, RoundTripsThroughEveryReadingKind)
{
    ScriptObject target(TestClass("Target"));
    ScriptingObjectPtr source = Filled(As<Target>(target.Managed()));
    const Bytes plain = Write(source, everything);

    ScriptingObjectPtr binary = NewInstance(everything);
    Read<BinaryReadTransfer>(plain, binary, everything);
    ExpectSame(*As<Everything>(source), *As<Everything>(binary));

    ScriptingObjectPtr swapped = NewInstance(everything);
    Read<SwappedReadTransfer>(Write(source, everything, true), swapped, everything);
    ExpectSame(*As<Everything>(source), *As<Everything>(swapped));

    ScriptingObjectPtr checkedObject = NewInstance(everything);
    ReadChecked(plain, BuildTree(source, everything), checkedObject, everything);
    ExpectSame(*As<Everything>(source), *As<Everything>(checkedObject));

    // Writing the read object again gives the same bytes.
    const Bytes again = Write(binary, everything);
    // Equal bytes are possible although the objects differ slightly: the null string has become an
    // empty one and the null Inner a default one, and both forms are stored alike. Sizes are
    // compared first so that memcmp stays inside both buffers.
    ASSERT_EQ(again.size(), plain.size());
    EXPECT_EQ(0, std::memcmp(again.data(), plain.data(), plain.size()));
    EXPECT_EQ(LogCount("corrupted"), 0u);
}

TEST_F(ScriptFields, AStoredBoolOfAnyNonZeroByteReadsAsTrue)
{
    // Files may hold any byte where a bool was written; the field the
    // scripts read holds exactly 1 for any of them, 0 for zero.
    ScriptingObjectPtr source = Filled(nullptr);
    Bytes plain = Write(source, everything);
    for (const uint8_t stored : {uint8_t(0), uint8_t(1), uint8_t(94), uint8_t(255)})
    {
        SCOPED_TRACE(int(stored));
        // flag is the first field in the stream, so its byte is at offset 0. The three padding
        // bytes after it stay as they were.
        plain[0] = stored;
        ScriptingObjectPtr read = NewInstance(everything);
        Read<BinaryReadTransfer>(plain, read, everything);
        // The byte is copied out and not read as a bool, because comparing bools could hide a
        // wrong value: with 94 stored, a field holding 94 would also pass as true, while the test
        // wants exactly 1.
        uint8_t held = 0xAA;
        std::memcpy(&held, &As<Everything>(read)->flag, 1);
        EXPECT_EQ(held, stored != 0 ? 1 : 0);
    }
}

// Scripts may hold on to an array or list, so the test compares pointers taken before the read
// with those after it. The object starts out filled, which means its arrays already have the
// stored lengths; bytes and inner are set to null to cover the other case, where the reader has to
// create them.
TEST_F(ScriptFields, ReadingReusesArraysOfTheStoredLengthAndListsKeepTheirSpareSlots)
{
    ScriptingObjectPtr source = Filled(nullptr);
    const Bytes bytes = Write(source, everything);
    ScriptingObjectPtr o = Filled(nullptr);
    Everything& e = *As<Everything>(o);
    ArrayOf<int32_t>* ints = e.ints;
    ambrel::Array* items = e.intList->items;
    Inner* firstInner = (*e.inners)[0];
    e.bytes = nullptr;
    e.inner = nullptr;
    Read<BinaryReadTransfer>(bytes, o, everything);
    EXPECT_EQ(e.ints, ints);
    // Three stored elements fit in the existing four slots, so the backing array stays and only
    // the size tells how many are in use.
    EXPECT_EQ(e.intList->items, items);
    EXPECT_EQ(e.intList->size, 3);
    EXPECT_EQ((*e.inners)[0], firstInner);
    ASSERT_NE(e.bytes, nullptr);
    ASSERT_NE(e.inner, nullptr);
    EXPECT_EQ(e.inner->a, 42);

    // A null list with stored elements becomes a list of exactly that many.
    e.intList = nullptr;
    Read<BinaryReadTransfer>(bytes, o, everything);
    ASSERT_NE(e.intList, nullptr);
    EXPECT_EQ(e.intList->size, 3);
    // The new backing array has 3 slots, not the 4 of the source list, because the spare slot was
    // never stored.
    EXPECT_EQ(e.intList->items->length, 3u);
}

// Streams hold IDs and not classes, so a stored reference can lead to a live object that does not
// fit the field. The correct streams must be written before the source is changed, since all four
// come from the same object.
TEST_F(ScriptFields, StoredReferencesLandOnlyInFieldsOfTheirClass)
{
    ScriptObject target(TestClass("Target"));
    ScriptObject other(TestClass("Other"));
    ScriptingObjectPtr source = Filled(As<Target>(target.Managed()));
    Bytes targetBytes = Write(source, everything);
    Bytes targetSwapped = Write(source, everything, true);
    // The same stream with the reference pointing at a script of another class.
    Everything& s = *As<Everything>(source);
    // As only reinterprets the pointer, which lets the test place an Other in a field declared as
    // Target, something script code could not do.
    s.target = As<Target>(other.Managed());
    (*s.targets)[0] = As<Target>(other.Managed());
    s.inner->target = As<Target>(other.Managed());
    Bytes otherBytes = Write(source, everything);
    Bytes otherSwapped = Write(source, everything, true);

    // 0 is the plain binary read, 1 the swapped read and 2 the checked read; the lambda below
    // picks the stream that matches.
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        auto read = [&](bool good, ScriptingObjectPtr o)
        {
            if (kind == 0)
                Read<BinaryReadTransfer>(good ? targetBytes : otherBytes, o, everything);
            else if (kind == 1)
                Read<SwappedReadTransfer>(good ? targetSwapped : otherSwapped, o, everything);
            else
                ReadChecked(good ? targetBytes : otherBytes, BuildTree(o, everything), o, everything);
        };
        ScriptingObjectPtr good = NewInstance(everything);
        read(true, good);
        EXPECT_EQ(As<Everything>(good)->target, As<Target>(target.Managed()));
        ScriptingObjectPtr bad = NewInstance(everything);
        // The field starts with a valid reference, so null afterwards shows that the reader
        // cleared it. A reader that merely skipped the unsuitable object would leave the old
        // reference and fail.
        As<Everything>(bad)->target = As<Target>(target.Managed());
        read(false, bad);
        EXPECT_EQ(As<Everything>(bad)->target, nullptr);
        EXPECT_EQ((*As<Everything>(bad)->targets)[0], nullptr);
        EXPECT_EQ(As<Everything>(bad)->inner->target, nullptr);
    }
}

class RemapFunctor : public GenerateIDFunctor
{
public:
    // Entries are in visiting order, which lets a test tell from the index which field a reference
    // came from.
    std::vector<std::pair<InstanceID, TransferMetaFlags>> seen;
    // The answer to every request, whatever ID came in. Tests set it before the visit.
    InstanceID to = 0;
    InstanceID GenerateInstanceID(InstanceID id, TransferMetaFlags meta) override
    {
        seen.push_back({id, meta});
        return to;
    }
};

TEST_F(ScriptFields, VisitHandsEveryReferenceToTheFunctorAndChecksWhatComesBack)
{
    ScriptObject target(TestClass("Target"));
    ScriptObject other(TestClass("Other"));
    ScriptObject second(TestClass("Target"));
    ScriptingObjectPtr o = Filled(As<Target>(target.Managed()));
    Everything& e = *As<Everything>(o);
    e.innerList = nullptr;

    RemapFunctor collect;
    collect.to = target.ID();
    {
        // The last argument is the store switch. With false the answers of the functor are ignored
        // and the object keeps its references, so the same object can be used for the later
        // visits.
        PPtrVisitTransfer visit(collect, 0, false);
        TransferScriptingObject(visit, o, everything, nullptr);
    }
    // target, targets[0..1], inners[0..1].target, inner.target.
    ASSERT_EQ(collect.seen.size(), 6u);
    EXPECT_EQ(collect.seen[0].first, target.ID());
    // Index 0 is target, 1 and 2 are the two elements of targets. The second element is null, and
    // it is still handed over, as ID 0, instead of being skipped.
    EXPECT_EQ(collect.seen[2].first, 0);
    for (const auto& s : collect.seen)
        EXPECT_TRUE(s.second & 0x800);
    EXPECT_EQ(e.innerList, nullptr); // not stored without the store switch

    RemapFunctor remap;
    remap.to = second.ID();
    {
        PPtrVisitTransfer visit(remap, 0, true);
        TransferScriptingObject(visit, o, everything, nullptr);
    }
    EXPECT_EQ(e.target, As<Target>(second.Managed()));
    // This element was null before. Null references are offered to the functor too, so a functor
    // that answers them with an ID turns them into real references.
    EXPECT_EQ((*e.targets)[1], As<Target>(second.Managed()));
    EXPECT_NE(e.innerList, nullptr);

    // A functor answering with an object of another class leaves null.
    RemapFunctor wrong;
    wrong.to = other.ID();
    {
        PPtrVisitTransfer visit(wrong, 0, true);
        TransferScriptingObject(visit, o, everything, nullptr);
    }
    EXPECT_EQ(e.target, nullptr);
    EXPECT_EQ((*e.targets)[0], nullptr);
}

// Builds streams for Inner by hand. A length or count taken at face value would lead to a huge
// allocation or a read past the buffer, so it must be checked against what is left of the data.
TEST_F(ScriptFields, StoredCountsAreBoundedByTheBytesLeft)
{
    ScriptingClassPtr inner = TestClass("Inner");
    struct Case
    {
        const char* what;
        // The words follow the order of Inner's fields: a, then the length of s, then the count of
        // values. The count 0x40000000 is chosen by its product: times 4 bytes it is 2^32, which
        // would wrap to 0 in 32 bits and pass a careless size check.
        std::vector<int32_t> words;
    } cases[] = {
        {"huge string length", {1, 0x7FFFFFF0}},
        {"negative string length", {1, -5}},
        {"huge array count", {1, 0, 0x40000000}},
        {"negative array count", {1, 0, -1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes bytes(kMemTempAlloc);
        bytes.resize_uninitialized(c.words.size() * 4);
        std::memcpy(bytes.data(), c.words.data(), bytes.size());
        ScriptingObjectPtr o = NewInstance(inner);
        Read<BinaryReadTransfer>(bytes, o, inner);
        // a stands before the damaged word and must still be read; a bad count does not discard
        // what came earlier.
        EXPECT_EQ(As<Inner>(o)->a, 1);
        if (As<Inner>(o)->values)
        {
            EXPECT_EQ(As<Inner>(o)->values->length, 0u);
        }
        // Allows for an empty string as well as a null one, whose text "<null>" has 6 characters.
        // Anything longer than 8 would have come from outside the stream.
        EXPECT_EQ(Text(As<Inner>(o)->s).size() <= 8, true);
    }
    EXPECT_GE(LogCount("Array size out of bounds"), 1u);
}

TEST_F(ScriptFields, TruncatedStreamIsReportedAndLeavesTheRestUntouched)
{
    ScriptingObjectPtr source = Filled(nullptr);
    Bytes bytes = Write(source, everything);
    bytes.resize_uninitialized(10 * 4); // through ul's first half
    ScriptingObjectPtr o = NewInstance(everything);
    // These presets differ both from the source values and from zero, so the checks below notice a
    // field that was overwritten as well as one that was cleared.
    As<Everything>(o)->f = 9.5f;
    As<Everything>(o)->ul = 77;
    As<Everything>(o)->point.y = 123;
    Read<BinaryReadTransfer>(bytes, o, everything);
    // i is stored at offset 24, inside the 40 bytes that were kept, so it arrives normally.
    EXPECT_EQ(As<Everything>(o)->i, -123456);
    EXPECT_EQ(As<Everything>(o)->ul, 77u);
    EXPECT_EQ(As<Everything>(o)->f, 9.5f);
    EXPECT_EQ(As<Everything>(o)->point.y, 123);
    EXPECT_EQ(As<Everything>(o)->intList, nullptr);
    // Many fields lie past the end, but the condition is reported once per read and not once per
    // field.
    EXPECT_EQ(LogCount("end before the data does"), 1u);
}

// Follows the counters through one kind after another. Writing calls only the before callback.
// Reading calls only the after callback, and does so once the fields are in place, since
// seenAtAfter holds the 5 from the stream.
TEST_F(ScriptFields, CallbacksRunOncePerKindThatCallsThem)
{
    ScriptingClassPtr klass = TestClass("Callbacks");
    ScriptingObjectPtr o = NewInstance(klass);
    Callbacks& c = *As<Callbacks>(o);
    c.value = 5;
    const Bytes bytes = Write(o, klass);
    EXPECT_EQ(c.beforeCalls, 1);
    EXPECT_EQ(c.afterCalls, 0);
    ScriptingObjectPtr read = NewInstance(klass);
    Read<BinaryReadTransfer>(bytes, read, klass);
    EXPECT_EQ(As<Callbacks>(read)->afterCalls, 1);
    EXPECT_EQ(As<Callbacks>(read)->seenAtAfter, 5);
    EXPECT_EQ(As<Callbacks>(read)->beforeCalls, 0);
    BuildTree(read, klass);
    // The read left 1 after call and 0 before calls; a sum that is still 1 means that building the
    // tree called neither.
    EXPECT_EQ(As<Callbacks>(read)->afterCalls + As<Callbacks>(read)->beforeCalls, 1);
    RemapFunctor functor;
    PPtrVisitTransfer visit(functor, 0, false);
    TransferScriptingObject(visit, read, klass, nullptr);
    // A visit that does not store adds a before call only: the counters go from 0 and 1 to 1 and
    // 1. The list for this kind holds both callback commands, so the decision falls when they are
    // run.
    EXPECT_EQ(As<Callbacks>(read)->beforeCalls, 1);
    EXPECT_EQ(As<Callbacks>(read)->afterCalls, 1);
}

TEST_F(ScriptFields, CompositionCycleIsCutAtTheDepthLimitWithOneMessagePerBuild)
{
    ScriptingClassPtr cycle = TestClass("Cycle");
    MonoScriptCache record;
    record.klass = cycle;
    ScriptingObjectPtr o = NewInstance(cycle);
    const Bytes bytes = Write(o, cycle, false, &record);
    EXPECT_EQ(LogCount("Serialization depth limit exceeded at 'Tests::"), 1u);
    // Ping and Pong alternate; only the ints survive below the limit: 8 levels.
    EXPECT_EQ(bytes.size(), 8u * 4);
    // The list now comes from the record, so the class is not walked again and the message count
    // stays at 1. Without the record, each write would build the list and report the cycle anew.
    Write(o, cycle, false, &record);
    EXPECT_EQ(LogCount("Serialization depth limit exceeded"), 1u);
    // The exchange takes the cache out of the record before it is destroyed, so the record is not
    // left with a pointer to freed memory.
    DestroyScriptingTransferCommandCache(record.transferCommands.exchange(nullptr));
}

TEST_F(ScriptFields, TypeTreeNodesFollowTheSerializedTypeNames)
{
    ScriptingObjectPtr o = Filled(nullptr);
    As<Everything>(o)->inner = nullptr;
    const TypeTree tree = BuildTree(o, everything);
    const TypeTreeIterator root = tree.Root();
    auto node = [&](const char* path) { return FindTypeTreeNodeByPath(root, path); };
    // A size of -1 stands for a node whose length varies, while 0 in this table only means that
    // the size is not checked. Sizes leave out padding: flag has 1 byte here although it takes 4
    // in the stream.
    struct Case
    {
        const char* path;
        const char* type;
        int32_t size;
    } cases[] = {
        {"flag", "UInt8", 1},
        {"c", "UInt16", 2},
        {"i", "int", 4},
        {"ui", "unsigned int", 4},
        {"l", "SInt64", 8},
        {"str", "string", -1},
        {"v3", "Vector3f", 12},
        {"rect", "Rectf", 16},
        {"m", "Matrix4x4f", 64},
        {"bounds", "AABB", 24},
        {"color", "ColorRGBA", 16},
        {"c32", "ColorRGBA", 4},
        {"mask", "BitField", 4},
        {"mode", "int", 4},
        {"small", "UInt8", 1},
        {"curve", "AnimationCurve", -1},
        {"gradient", "GradientNEW", 0},
        {"offset", "RectOffset", 16},
        {"target", "PPtr<$Target>", 12},
        {"ints", "vector", -1},
        {"intList", "vector", -1},
        {"inners", "Inner", -1},
        {"inner", "Inner", -1},
        {"point", "Point", 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        TypeTreeIterator n = node(c.path);
        ASSERT_FALSE(n.IsNull());
        EXPECT_STREQ(n.Type(), c.type);
        if (c.size != 0)
        {
            EXPECT_EQ(n->m_ByteSize, c.size);
        }
        EXPECT_TRUE(n->m_MetaFlag & 0x800);
    }
    EXPECT_EQ(node("flag")->m_MetaFlag & 0x4900, 0x4900u);
    // A byte array aligns inside its "vector" node and after it.
    EXPECT_TRUE(node("bytes.Array")->m_MetaFlag & kAlignBytesFlag);
    EXPECT_TRUE(node("bytes")->m_MetaFlag & kAlignBytesFlag);
    EXPECT_STREQ(node("bytes.Array.data").Type(), "UInt8");
    // An int array and a list of ints give identical subtrees, so the stored layout does not
    // depend on which of the two a script declares.
    EXPECT_TRUE(EqualSubtrees(node("ints").Children(), node("intList").Children()));
    EXPECT_STREQ(node("inners.Array.data").Type(), "Generic Mono");
    EXPECT_STREQ(node("targets.Array.data").Type(), "PPtr<$Target>");
    EXPECT_EQ(node("hidden").IsNull(), true);
    EXPECT_EQ(node("wide").IsNull(), true);
    // A null class field got its instance while the tree was built.
    EXPECT_NE(As<Everything>(o)->inner, nullptr);
}

TEST_F(ScriptFields, DataOfAnOlderBuildReadsThroughItsTypeTree)
{
    ScriptingClassPtr oldClass = TestClass("VersionOld");
    ScriptingClassPtr newClass = TestClass("VersionNew");
    ScriptingObjectPtr old = NewInstance(oldClass);
    VersionOld& v = *As<VersionOld>(old);
    v.keep = 1;
    v.removed = 2;
    v.oldName = 3;
    v.widened = -5;
    v.narrow = 12;
    v.str = As<String>(NewScriptingString("kept"));
    v.shorts = NewArrayOf<int16_t>(Corlib("Int16"), 3);
    (*v.shorts)[0] = -1, (*v.shorts)[1] = 2, (*v.shorts)[2] = 300;
    // The stream and the tree must come from the same class, because the tree is the only
    // description of where each value lies in the bytes.
    const Bytes bytes = Write(old, oldClass);
    // The stored tree names the old class's fields; the reader asks for the new.
    const TypeTree stored = BuildTree(old, oldClass);
    // Must be in place before the first checked read below. It ties the stored oldName to the
    // field newName, which is how the 3 written by the old class arrives there.
    RegisterRenamedField("VersionNew", "oldName", "newName");

    ScriptingObjectPtr now = NewInstance(newClass);
    VersionNew& n = *As<VersionNew>(now);
    // The presets tell the outcomes apart: a field that keeps its value was not touched, while an
    // empty string or a zero-length array means the reader did assign one.
    n.added = 77;
    n.narrow = 0.25f;
    n.textWasInt = As<String>(NewScriptingString("before"));
    n.arrayWasInt = NewArrayOf<int32_t>(Corlib("Int32"), 2);
    n.notStored = As<String>(NewScriptingString("untouched"));
    ReadChecked(bytes, stored, now, newClass);
    EXPECT_EQ(n.keep, 1);
    EXPECT_EQ(n.newName, 3);
    EXPECT_EQ(n.widened, -5);   // int to SInt64, sign extended
    EXPECT_EQ(n.narrow, 0.25f); // no SInt16 to float converter: kept
    EXPECT_EQ(n.added, 77);     // not stored: kept
    EXPECT_EQ(Text(n.str), "kept");
    ASSERT_NE(n.shorts, nullptr);
    ASSERT_EQ(n.shorts->length, 3u);
    EXPECT_EQ((*n.shorts)[0], -1);
    EXPECT_EQ((*n.shorts)[2], 300);
    // Stored in a form that cannot convert: empty; not stored at all: kept.
    EXPECT_EQ(Text(n.textWasInt), "");
    ASSERT_NE(n.arrayWasInt, nullptr);
    EXPECT_EQ(n.arrayWasInt->length, 0u);
    EXPECT_EQ(Text(n.notStored), "untouched");
    EXPECT_EQ(n.notStoredArray, nullptr);

    // The tree as a file stores it reads the same.
    dynamic_array<uint8_t> treeBytes(kMemTempAlloc);
    // The reading call below has to pass the same 15 and false, or the bytes would be taken for
    // another layout.
    stored.Write(treeBytes, 15, false);
    TypeTree fromFile;
    const uint8_t* cursor = treeBytes.data();
    ASSERT_TRUE(fromFile.Read(cursor, treeBytes.data() + treeBytes.size(), 15, false));
    ScriptingObjectPtr now3 = NewInstance(newClass);
    ReadChecked(bytes, fromFile, now3, newClass);
    EXPECT_EQ(As<VersionNew>(now3)->newName, 3);
    ASSERT_NE(As<VersionNew>(now3)->shorts, nullptr);
    EXPECT_EQ((*As<VersionNew>(now3)->shorts)[0], -1);
    EXPECT_EQ((*As<VersionNew>(now3)->shorts)[2], 300);

    // The same, byte-swapped.
    Bytes swapped = Write(old, oldClass, true);
    ScriptingObjectPtr now2 = NewInstance(newClass);
    ReadChecked(swapped, stored, now2, newClass, kSwapEndianess);
    EXPECT_EQ(As<VersionNew>(now2)->widened, -5);
    EXPECT_EQ(As<VersionNew>(now2)->newName, 3);
    EXPECT_EQ((*As<VersionNew>(now2)->shorts)[2], 300);
}

TEST_F(ScriptFields, CacheHoldsTheFiveCachedKindsAndNeverTheSwappedRead)
{
    MonoScriptCache record;
    record.klass = everything;
    // The counter covers all live caches, not just this record's, so the checks compare with the
    // value at the start and not with fixed numbers.
    const int before = GetLiveScriptingTransferCommandCacheCount();
    for (uint8_t kind :
         {kScriptingBinaryRead, kScriptingBinaryWrite, kScriptingTypeTreeBuild, kScriptingTypeCheckedRead})
    {
        ScriptingTransferKey key;
        key.kind = kind;
        EXPECT_NE(GetScriptingTransferCommands(&record, key, false), nullptr) << int(kind);
    }
    ScriptingTransferKey visit;
    visit.kind = kScriptingPPtrVisit;
    visit.pptrOnly = 1;
    EXPECT_NE(GetScriptingTransferCommands(&record, visit, false), nullptr);
    ScriptingTransferKey swapped;
    swapped.kind = kScriptingSwappedRead;
    // Null even though a record is given: no list is kept for this kind, and a caller has to be
    // ready to build its own.
    EXPECT_EQ(GetScriptingTransferCommands(&record, swapped, false), nullptr);
    // Five kinds were requested but the count grew by one, since a single cache object holds the
    // lists of all kinds for its class.
    EXPECT_EQ(GetLiveScriptingTransferCommandCacheCount(), before + 1);
    DestroyScriptingTransferCommandCache(record.transferCommands.exchange(nullptr));
    EXPECT_EQ(GetLiveScriptingTransferCommandCacheCount(), before);
}

// Whether both threads really build at the same time is a matter of timing, so the race is run 20
// times, each with a new record that holds no cache yet.
TEST_F(ScriptFields, TwoThreadsBuildingANeverSeenClassPublishExactlyOneCache)
{
    for (int round = 0; round < 20; ++round)
    {
        MonoScriptCache record;
        record.klass = everything;
        const int before = GetLiveScriptingTransferCommandCacheCount();
        std::atomic<int> ready{0};
        const ScriptingTransferCommandArray* seen[2] = {nullptr, nullptr};
        auto work = [&](int index)
        {
            // Each thread is attached before it touches the scripting side and detached when done.
            // Attaching comes before the meeting point, so its cost does not put one thread ahead.
            ScriptingThreadPtr thread = ScriptingThreadAttach(GetScriptingDomain());
            ready.fetch_add(1);
            // Spins until both threads have arrived, which brings the two lookups as close
            // together as possible.
            while (ready.load() < 2)
            {
            }
            ScriptingTransferKey key;
            key.kind = kScriptingBinaryWrite;
            // Each thread writes only its own slot, and the slots are read after both joins, so
            // the array needs no lock.
            seen[index] = GetScriptingTransferCommands(&record, key, false);
            ScriptingThreadDetach(thread);
        };
        std::thread a(work, 0), b(work, 1);
        a.join();
        b.join();
        ASSERT_NE(seen[0], nullptr);
        // Both must get the same list: the thread that publishes second has to take over the first
        // one's cache. The live count below shows that its own was destroyed.
        EXPECT_EQ(seen[0], seen[1]);
        EXPECT_EQ(GetLiveScriptingTransferCommandCacheCount(), before + 1);
        DestroyScriptingTransferCommandCache(record.transferCommands.exchange(nullptr));
    }
}

// Goes through the component's own transfer methods, so the value 31 comes back only if the reader
// consumes the native fields exactly as the writer laid them down in front of the script fields.
TEST_F(ScriptFields, MonoBehaviourCarriesItsScriptFieldsAfterItsOwn)
{
    ScriptObject behaviour(TestClass("Callbacks"));
    As<Callbacks>(behaviour.Managed())->value = 31;
    Bytes bytes(kMemTempAlloc);
    {
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer transfer(0, &sink);
        behaviour.native->TransferBinaryWrite(transfer);
        transfer.CompleteWriting();
    }
    ScriptObject copy(TestClass("Callbacks"));
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer(0, kMemTempAlloc);
    transfer.GetReader().Init(&source, 0, bytes.size());
    copy.native->TransferBinaryRead(transfer);
    transfer.GetReader().End();
    EXPECT_EQ(As<Callbacks>(copy.Managed())->value, 31);
    EXPECT_EQ(As<Callbacks>(copy.Managed())->afterCalls, 1);
}
} // namespace

namespace
{
// Writes the seed corpus of the script-field fuzz target with the writer:
// selector byte (class, read), then the stream. Run with
// VELTO_WRITE_FUZZ_SEEDS set to refresh fuzz/corpus/script_fields.
TEST_F(ScriptFields, WriterMakesTheFuzzSeeds)
{
    // When the variable is unset, the streams are still made and checked, and just the file output
    // is left out.
    const char* out = std::getenv("VELTO_WRITE_FUZZ_SEEDS");
    ScriptObject target(TestClass("Target"));
    // The position in this table becomes part of the selector byte, so reordering it changes which
    // class a seed already on disk stands for. New classes belong at the end.
    const char* const classes[] = {"Everything", "Inner", "Callbacks", "Cycle", "VersionNew"};
    int written = 0;
    for (int c = 0; c < 5; ++c)
    {
        ScriptingClassPtr klass = TestClass(classes[c]);
        ScriptingObjectPtr instance = c == 0 ? Filled(As<Target>(target.Managed())) : NewInstance(klass);
        if (c == 1)
        {
            As<Inner>(instance)->s = As<String>(NewScriptingString("seed"));
            As<Inner>(instance)->values = NewArrayOf<int32_t>(Corlib("Int32"), 2);
        }
        for (int mode = 0; mode < 4; ++mode)
        {
            Bytes bytes(kMemTempAlloc);
            // For the last class, mode 3 holds data of the old version in plain byte order, so the
            // seed exercises a read across differing layouts. For the other classes mode 3 is
            // swapped, like mode 1.
            if (mode == 3 && c == 4)
            {
                ScriptingObjectPtr old = NewInstance(TestClass("VersionOld"));
                As<VersionOld>(old)->oldName = 3;
                As<VersionOld>(old)->shorts = NewArrayOf<int16_t>(Corlib("Int16"), 2);
                bytes = Write(old, TestClass("VersionOld"));
            }
            else
                bytes = Write(instance, klass, mode == 1 || mode == 3);
            // The stream reads back as written.
            if (mode == 0)
            {
                ScriptingObjectPtr back = NewInstance(klass);
                Read<BinaryReadTransfer>(bytes, back, klass);
                const Bytes again = Write(back, klass);
                ASSERT_EQ(again.size(), bytes.size()) << classes[c];
            }
            // Counted before the output check, so the total is 5 classes times 4 modes, 20, with
            // or without files.
            ++written;
            if (out == nullptr)
                continue;
            const std::string path = std::string(out) + "/" + classes[c] + "_mode" + std::to_string(mode);
            FILE* f = std::fopen(path.c_str(), "wb");
            // fopen does not create directories, so a missing output folder fails the test here.
            ASSERT_NE(f, nullptr);
            // The class takes the low three bits, which leaves room for indices up to 7, and the
            // mode sits above them. Cycle with mode 2 gives 3 | 16, or 19.
            const uint8_t selector = static_cast<uint8_t>(c | (mode << 3));
            std::fwrite(&selector, 1, 1, f);
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
    EXPECT_EQ(written, 20);
}
} // namespace
