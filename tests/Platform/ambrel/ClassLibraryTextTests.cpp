// The class library's text pieces: composite formatting, StringBuilder, Guid,
// DateTime, and the HResults exceptions start with.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "tests/Platform/ambrel/AmbrelTestRuntime.h"

using namespace ambrel;

namespace
{
// Each test starts the managed runtime first, because the helpers below find classes by name in
// its registry. Native helpers are called directly, managed overloads through Invoke, and both are
// checked against the same texts.
class ClassLibraryText : public testing::Test
{
protected:
    void SetUp() override { velto::test::StartManagedRuntimeForTests(); }

    static Class* Corlib(const char* ns, const char* name) { return FindClass(GetCorlib(), ns, name); }
    // Matches on name and parameter count only and takes the first hit in k->methods, so overloads
    // with equal counts are told apart by registration order alone. A null result means no match;
    // Invoke is given it unchecked in several tests below.
    static const Method* MethodOf(const Class* k, const char* name, size_t params)
    {
        for (const Method* m : k->methods)
            if (m->name == name && m->params.size() == params)
                return m;
        return nullptr;
    }
    template <typename T>
    static Object* Boxed(const char* name, T value)
    {
        // Box gets a bare address, so T must have the size and layout of the named class: 1234.5f
        // fits "Single", while a plain 1234.5 would be an eight-byte double read as a four-byte
        // value.
        return Box(Corlib("System", name), &value);
    }
    template <typename Fn>
    static std::string ExceptionOf(Fn&& fn)
    {
        // Turns a raised managed exception into its class name so that a test can compare text. An
        // empty result means nothing was raised; other C++ exceptions pass through and fail the
        // test.
        try
        {
            fn();
        }
        catch (const ManagedException& e)
        {
            return e.GetObject()->klass->name;
        }
        return "";
    }
};

TEST_F(ClassLibraryText, CompositeFormattingUsesTheInvariantCulture)
{
    // Indexes 0 to 5 are used by the formats below. Index 3 is null on purpose: it must print as
    // nothing, as "<{3}>" giving "<>" shows.
    Object* args[] = {Boxed("Single", 1234.5f), Boxed("Int32", 42), NewString("ab"), nullptr, Boxed("Boolean", true),
                      Boxed("Double", -0.125)};
    // Some rows worth tracing: 42 is 2*16+10, hence "2A"; a width of 4 pads "ab" on the left and
    // -4 on the right; in "{{{1}}}" the doubled braces become literal ones around the item; -0.125
    // with at most two decimals rounds its half away from zero to "-0.13".
    const struct
    {
        const char* format;
        const char* text;
    } cases[] = {
        {"{0}", "1234.5"},
        {"{0:F2}", "1234.50"},
        {"{0:N1}", "1,234.5"},
        {"{1:D4}|{1:X}", "0042|2A"},
        {"[{2,4}][{2,-4}]", "[  ab][ab  ]"},
        {"{{{1}}}", "{42}"},
        {"<{3}>", "<>"},
        {"{4} {5:E2}", "True -1.25E-001"},
        {"{5:0.0#}", "-0.13"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatComposite(c.format, args, 6), c.text) << c.format;

    // The managed overloads.
    const Class* string = Corlib("System", "String");
    const Method* format2 = MethodOf(string, "Format", 3);
    ASSERT_NE(format2, nullptr);
    // Slots for reference parameters hold the object pointer itself, not the address of a variable
    // that holds it.
    void* params[] = {NewString("{0}-{1}"), args[1], args[2]};
    Object* exception = nullptr;
    Object* text = Invoke(format2, nullptr, params, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(StringToUTF8(static_cast<String*>(text)), "42-ab");

    // One fault each: an index one past the last argument, an unclosed item, a lone closing brace,
    // an index that is no number, a width left blank, and a format letter the number does not
    // know.
    for (const char* bad : {"{6}", "{0", "}", "{x}", "{0,}", "{0:Q}"})
        EXPECT_EQ(ExceptionOf([&] { FormatComposite(bad, args, 6); }), "FormatException") << bad;
    EXPECT_EQ(ExceptionOf([] { StringFormat(nullptr, nullptr); }), "ArgumentNullException");
}

TEST_F(ClassLibraryText, StringBuilderGrowsCutsAndPads)
{
    StringBuilder* sb = NewStringBuilder(4);
    EXPECT_EQ(sb->get_Capacity(), 4);
    // The byte count is 6 because "ö" takes two bytes in UTF-8, yet it adds five characters: 5 + 1
    // + 5 gives the length 11 checked below. Appending null adds nothing and still returns the
    // builder.
    sb->Append(NewString("héllo"))->AppendChar(u' ')->AppendUTF8("wörld", 6)->Append(nullptr);
    EXPECT_EQ(StringToUTF8(sb->ToString()), "héllo wörld");
    EXPECT_EQ(sb->get_Length(), 11);
    EXPECT_GE(sb->get_Capacity(), 11);
    sb->set_Length(5);
    sb->AppendLine(NewString("!"));
    EXPECT_EQ(StringToUTF8(sb->ToString()), "héllo!\n");
    // The text is "héllo!\n", seven characters, so growing the length to 9 fills positions 7 and 8
    // with NUL characters instead of leaving old buffer contents there.
    sb->set_Length(9);
    const String* padded = sb->ToString();
    ASSERT_EQ(padded->length, 9);
    EXPECT_EQ(padded->Chars()[8], u'\0');
    EXPECT_EQ(ExceptionOf([&] { sb->set_Length(-1); }), "ArgumentOutOfRangeException");

    // Through the managed class: the default constructor and Append(String).
    Class* k = Corlib("System.Text", "StringBuilder");
    Object* managed = NewObject(k);
    Object* exception = nullptr;
    RunDefaultConstructor(managed, &exception);
    ASSERT_EQ(exception, nullptr);
    void* text[] = {NewString("x")};
    // Append has overloads with the same parameter count, so the choice goes by the parameter's
    // class. Every match is invoked: the single "x" below also proves that exactly one overload
    // takes a String.
    for (const Method* m : k->methods)
        if (m->name == "Append" && m->params[0]->klass->name == "String")
            Invoke(m, managed, text, &exception);
    EXPECT_EQ(StringToUTF8(static_cast<StringBuilder*>(managed)->ToString()), "x");
}

TEST_F(ClassLibraryText, GuidsAreRandomVersionFourInEveryTextForm)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i)
    {
        const std::string text = GuidToString(NewGuid());
        ASSERT_EQ(text.size(), 36u);
        // The groups are 8, 4, 4, 4 and 12 digits with dashes between, so index 14 (8+1+4+1) is
        // the version digit and index 19 (14+4+1) opens the variant group, whose top bits 10 leave
        // only 8, 9, a or b.
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef-"), std::string::npos) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 64u);

    Guid g{};
    g.a = 0x01234567;
    g.b = static_cast<int16_t>(0x89ab);
    g.c = static_cast<int16_t>(0xcdef);
    // i * 17 repeats one hex digit, 0x00, 0x11 up to 0x77, so a swapped or skipped byte shows at
    // once in the text.
    for (int i = 0; i < 8; ++i)
        g.d[i] = static_cast<uint8_t>(i * 17);
    EXPECT_EQ(GuidToString(g, 'D'), GuidToString(g));
    EXPECT_EQ(GuidToString(g), "01234567-89ab-cdef-0011-223344556677");
    EXPECT_EQ(GuidToString(g, 'N'), "0123456789abcdef0011223344556677");
    EXPECT_EQ(GuidToString(g, 'B'), "{01234567-89ab-cdef-0011-223344556677}");
    EXPECT_EQ(GuidToString(g, 'P'), "(01234567-89ab-cdef-0011-223344556677)");
    EXPECT_EQ(ExceptionOf([&] { GuidToString(g, 'Z'); }), "FormatException");

    // Equality through the managed value type.
    Class* guidClass = Corlib("System", "Guid");
    Object* boxed = Box(guidClass, &g);
    // Two separate boxes of one value: comparing addresses would say false, so a true result shows
    // that the contents were compared.
    Object* copy = Box(guidClass, &g);
    void* other[] = {copy};
    Object* exception = nullptr;
    Object* equal = Invoke(MethodOf(guidClass, "Equals", 1), boxed, other, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_TRUE(*static_cast<bool*>(Unbox(equal)));
}

TEST_F(ClassLibraryText, DatesFormatAndParseInTheInvariantPattern)
{
    DateTime date{};
    ASSERT_TRUE(DateTimeTryParse("2024-02-29 13:05:09", &date));
    EXPECT_EQ(DateTimeToString(date), "02/29/2024 13:05:09");
    DateTime again{};
    ASSERT_TRUE(DateTimeTryParse(DateTimeToString(date), &again));
    EXPECT_EQ(DateTimeTicks(again), DateTimeTicks(date));
    DateTime epoch{};
    ASSERT_TRUE(DateTimeTryParse("1970-01-01", &epoch));
    // 719162 days lie between 0001-01-01 and 1970-01-01, and a day has 864000000000 ticks of 100
    // ns; their product is this number.
    EXPECT_EQ(DateTimeTicks(epoch), 621355968000000000ll);
    ASSERT_TRUE(DateTimeTryParse("01/01/0001", &epoch));
    EXPECT_EQ(DateTimeTicks(epoch), 0);
    // A day February lacks, a leap day in a common year, month 13, hour 24, a word, no text, and a
    // valid date with a trailing character. The output pointer is null, so a refused parse must
    // not write through it.
    for (const char* bad : {"02/30/2024", "2023-02-29", "2024-13-01", "2024-01-01 24:00", "soon", "", "2024-01-01x"})
        EXPECT_FALSE(DateTimeTryParse(bad, nullptr)) << bad;

    // Now is the universal time moved by the zone's offset (at most 14 hours).
    const int64_t difference = DateTimeTicks(DateTimeNow()) - DateTimeTicks(DateTimeUtcNow());
    // The extra second covers the time that passes between the two clock reads.
    EXPECT_LE(difference < 0 ? -difference : difference, 14 * 3600 * kTicksPerSecond + kTicksPerSecond);

    // Whole days between two dates through the managed operators.
    Class* dateClass = Corlib("System", "DateTime");
    Class* spanClass = Corlib("System", "TimeSpan");
    DateTime later{};
    ASSERT_TRUE(DateTimeTryParse("2024-03-03 14:00:00", &later));
    // Value-type operands go by address, left operand first. From 29 February 13:05:09 to 3 March
    // 14:00:00 is 3 days and 54:51 minutes, of which get_Days keeps the 3.
    void* operands[] = {&later, &date};
    Object* exception = nullptr;
    Object* span = Invoke(MethodOf(dateClass, "op_Subtraction", 2), nullptr, operands, &exception);
    ASSERT_EQ(exception, nullptr);
    Object* days = Invoke(MethodOf(spanClass, "get_Days", 0), span, nullptr, &exception);
    EXPECT_EQ(*static_cast<int32_t*>(Unbox(days)), 3);
    void* text[] = {NewString("not a date")};
    Invoke(MethodOf(dateClass, "Parse", 1), nullptr, text, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->klass->name, "FormatException");
}

TEST_F(ClassLibraryText, ExceptionsStartWithTheirClassHResult)
{
    const struct
    {
        const char* assembly;
        const char* ns;
        const char* name;
        uint32_t hresult;
    } cases[] = {
        {"VeltoEngine.dll", "VeltoEngine", "VeltoException", 0x80004003u},
        {"mscorlib.dll", "System", "ArgumentException", 0x80070057u},
        {"mscorlib.dll", "System", "ArgumentNullException", 0x80004003u},
        {"mscorlib.dll", "System", "NullReferenceException", 0x80004003u},
        {"mscorlib.dll", "System", "FormatException", 0x80131537u},
        {"mscorlib.dll", "System", "Exception", 0x80131500u},
    };
    for (const auto& c : cases)
    {
        Exception* e = NewException(FindImage(c.assembly), c.ns, c.name, "m");
        ASSERT_NE(e, nullptr);
        // The field is a signed 32-bit number and these codes have the top bit set, so both sides
        // are compared as unsigned.
        EXPECT_EQ(static_cast<uint32_t>(e->hresult), c.hresult) << c.name;
    }
    // The managed constructors of VeltoException set the same code.
    Class* k = FindClass(FindImage("VeltoEngine.dll"), "VeltoEngine", "VeltoException");
    auto* e = static_cast<Exception*>(NewObject(k));
    void* args[] = {NewString("failed"), NewException(GetCorlib(), "System", "Exception", "inner")};
    Object* exception = nullptr;
    // VeltoException also has a two-parameter serialization constructor, so this relies on the
    // message-and-inner one coming first in k->methods.
    Invoke(MethodOf(k, ".ctor", 2), e, args, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(StringToUTF8(e->message), "failed");
    EXPECT_NE(e->innerException, nullptr);
    // The getter is looked up on System.Exception, where it is declared, and then run on the
    // derived object.
    Object* hresult = Invoke(MethodOf(Corlib("System", "Exception"), "get_HResult", 0), e, nullptr, &exception);
    EXPECT_EQ(static_cast<uint32_t>(*static_cast<int32_t*>(Unbox(hresult))), 0x80004003u);
}
} // namespace

namespace
{
// VeltoException's serialization constructor reads what GetObjectData of
// the class library stores; a null info is refused.
TEST_F(ClassLibraryText, VeltoExceptionRestoresFromSerializationInfo)
{
    Class* k = FindClass(FindImage("VeltoEngine.dll"), "VeltoEngine", "VeltoException");
    Class* infoClass = Corlib("System.Runtime.Serialization", "SerializationInfo");
    ASSERT_TRUE(k && infoClass);
    auto* info = static_cast<SerializationInfo*>(NewObject(infoClass));
    info->Ctor();
    info->AddValue(NewString("Message"), NewString("stored"));
    info->AddValue(NewString("InnerException"), NewException(GetCorlib(), "System", "Exception", "inner"));
    const Method* ctor = nullptr;
    // Name and count would match two constructors here; the class of the first parameter picks the
    // serialization one.
    for (const Method* m : k->methods)
        if (m->name == ".ctor" && m->params.size() == 2 && m->params[0]->klass == infoClass)
            ctor = m;
    ASSERT_NE(ctor, nullptr);
    StreamingContext context{};
    auto* e = static_cast<Exception*>(NewObject(k));
    // The info is a reference and goes as itself, while the context is a value type and goes by
    // address.
    void* args[] = {info, &context};
    Object* exception = nullptr;
    Invoke(ctor, e, args, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(StringToUTF8(e->message), "stored");
    ASSERT_NE(e->innerException, nullptr);
    EXPECT_EQ(StringToUTF8(e->innerException->message), "inner");
    // No HResult was stored in the info, so the class's own code must survive the restore.
    EXPECT_EQ(static_cast<uint32_t>(e->hresult), 0x80004003u);

    void* none[] = {nullptr, &context};
    Invoke(ctor, NewObject(k), none, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->klass->name, "ArgumentNullException");
}

// Clearing a list of values touches its own elements only: a list of 4-byte
// ints is not cleared as if it held 8-byte references.
TEST_F(ClassLibraryText, ClearingAValueListTouchesOnlyItsElements)
{
    Class* int32 = Corlib("System", "Int32");
    ASSERT_NE(int32, nullptr);
    List* list = NewList(int32, 8);
    ASSERT_NE(list->items, nullptr);
    ASSERT_GE(list->items->length, 8u);
    int32_t* items = list->items->As<int32_t>();
    for (int i = 0; i < 8; ++i)
        items[i] = 7;
    // The size is set directly to 4 while all eight slots hold 7, which leaves four slots past the
    // list's end as witnesses.
    list->size = 4;
    const int32_t version = list->version;
    ListClear(list);
    EXPECT_EQ(list->size, 0);
    EXPECT_EQ(list->version, version + 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(items[i], 0) << i;
    // Clearing four 4-byte ints touches 16 bytes. Treated as references they would be 32 bytes,
    // and these upper four slots would turn to 0.
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(items[i], 7) << i;
}
} // namespace
