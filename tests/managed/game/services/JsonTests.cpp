// The game's JSON reader and writer: values read as the class library's
// containers and boxed numbers, numbers that read back to what was written,
// escapes both ways, and inputs that are cut short, nested too deeply or
// carry numbers out of range.
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/game/services/Json.h"
#include "tests/managed/game/services/GameTestSupport.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace
{
using namespace gametest;
using Game::Json;

// Most helpers create managed strings or boxes, so the runtime has to be up before a test body
// runs.
class JsonTest : public ::testing::Test
{
protected:
    void SetUp() override { StartRuntime(); }

    static ambrel::Class* Corlib(const char* name) { return ambrel::FindClass(ambrel::GetCorlib(), "System", name); }
    // Goes through c_str(), so text with an embedded NUL would end there.
    static ambrel::Object* Read(const std::string& text) { return Json::Deserialize(ambrel::NewString(text.c_str())); }
    static ambrel::Object* ReadUTF16(const std::u16string& text)
    {
        return Json::Deserialize(ambrel::NewStringUTF16(text.data(), text.size()));
    }
    // A null string from the writer shows as "<null>", which keeps it apart from the JSON text
    // "null".
    static std::string Write(ambrel::Object* value) { return Text(Json::Serialize(value)); }
    static std::string Kind(ambrel::Object* value) { return value == nullptr ? "null" : value->klass->name; }
    // Copies the boxed bytes with no conversion, so T must be the exact type in the box. Reading
    // an Int64 box as double gives a meaningless number, not an error, which is why tests check
    // Kind first where the type is in doubt.
    template <typename T> static T As(ambrel::Object* value)
    {
        T out;
        std::memcpy(&out, ambrel::Unbox(value), sizeof(T));
        return out;
    }
    // className must name a type with T's size and layout, because boxing is given only the
    // address of the value.
    template <typename T> static ambrel::Object* BoxAs(const char* className, T value)
    {
        return ambrel::Box(Corlib(className), &value);
    }
};

TEST_F(JsonTest, ReadsObjectsArraysAndScalarsAndWritesThemBackCompactly)
{
    ambrel::Object* value = Read(" { \"a\" : 1 ,\n \"b\" : [ true , null , 2.5 ] ,\t\"c\" : \"x\" } ");
    // The static_cast below is unchecked, so this has to stop the test when the reader gave
    // something else.
    ASSERT_TRUE(Json::IsDictionary(value));
    auto* object = static_cast<ambrel::Dictionary*>(value);
    ASSERT_EQ(ambrel::DictionaryCount(object), 3);
    EXPECT_EQ(Text(static_cast<ambrel::String*>(ambrel::DictionaryKeyAt(object, 0))), "a");
    EXPECT_EQ(Kind(Json::Member(value, "a")), "Int64");
    EXPECT_EQ(As<int64_t>(Json::Member(value, "a")), 1);
    ambrel::Object* b = Json::Member(value, "b");
    ASSERT_TRUE(Json::IsList(b));
    auto* list = static_cast<ambrel::List*>(b);
    ASSERT_EQ(list->size, 3);
    EXPECT_EQ(Kind(ambrel::ListGet(list, 0)), "Boolean");
    EXPECT_TRUE(As<bool>(ambrel::ListGet(list, 0)));
    EXPECT_EQ(ambrel::ListGet(list, 1), nullptr);
    EXPECT_EQ(Kind(ambrel::ListGet(list, 2)), "Double");
    EXPECT_EQ(As<double>(ambrel::ListGet(list, 2)), 2.5);
    EXPECT_EQ(Text(static_cast<ambrel::String*>(Json::Member(value, "c"))), "x");

    // The spaces, tab and newline of the input are gone, while the order of the members is kept.
    EXPECT_EQ(Write(value), "{\"a\":1,\"b\":[true,null,2.5],\"c\":\"x\"}");
}

TEST_F(JsonTest, MembersKeepTextOrderAndARepeatedNameKeepsItsPlaceWithTheLastValue)
{
    // The second "z" replaces 1 with 2 in the first slot instead of adding an entry at the end, so
    // "z" is still written ahead of "a". The empty list, object and string check that empty values
    // are not dropped.
    const std::string text = "{\"z\":1,\"a\":{\"k\":[[],{}],\"b\":false},\"z\":2,\"m\":\"\"}";
    ambrel::Object* value = Read(text);
    ASSERT_TRUE(Json::IsDictionary(value));
    EXPECT_EQ(Write(value), "{\"z\":2,\"a\":{\"k\":[[],{}],\"b\":false},\"m\":\"\"}");
}

TEST_F(JsonTest, NumbersReadBackToTheValueWritten)
{
    const double kInf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double value;
        const char* text; // what the writer gives
    };
    // Whole doubles keep a ".0" or an exponent, since bare digits would read back as Int64: -3.0
    // gives "-3.0", not "-3". 100000.0 takes the exponent form and 1234567.0 does not, so both are
    // covered, along with the largest finite double and the smallest positive one.
    const Case doubles[] = {
        {2.5, "2.5"},
        {0.1, "0.1"},
        {-3.0, "-3.0"},
        {100000.0, "1E+05"},
        {1234567.0, "1234567.0"},
        {1E-05, "1E-05"},
        {1E+20, "1E+20"},
        {1.7976931348623157E+308, "1.7976931348623157E+308"},
        {5E-324, "5E-324"},
        {kInf, "Infinity"},
        {-kInf, "-Infinity"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
    };
    for (const Case& c : doubles)
    {
        SCOPED_TRACE(c.text);
        ambrel::Object* boxed = Json::BoxDouble(c.value);
        EXPECT_EQ(Write(boxed), c.text);
        ambrel::Object* back = Read(Write(boxed));
        ASSERT_EQ(Kind(back), "Double");
        // NaN compares unequal to itself, so EXPECT_EQ would fail even on a correct round trip.
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(As<double>(back)));
        else
            EXPECT_EQ(As<double>(back), c.value);
        // Inside a container too: the words stand as values.
        ambrel::Object* inList = Read("[" + std::string(c.text) + "]");
        ASSERT_TRUE(Json::IsList(inList));
        ambrel::Object* element = ambrel::ListGet(static_cast<ambrel::List*>(inList), 0);
        ASSERT_EQ(Kind(element), "Double");
    }

    // The minimum is the hard case: its magnitude, 9223372036854775808, is one more than an
    // int64_t can hold, so reading the digits first and negating afterwards would overflow.
    for (int64_t value :
         {int64_t{0}, int64_t{-7}, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()})
    {
        SCOPED_TRACE(value);
        ambrel::Object* back = Read(Write(Json::BoxInt64(value)));
        ASSERT_EQ(Kind(back), "Int64");
        EXPECT_EQ(As<int64_t>(back), value);
    }

    // A float reads back as the double of its shortest text, which is the
    // float again.
    for (float value : {0.1f, 3.0f, 1e-30f, 123456.789f})
    {
        SCOPED_TRACE(value);
        const std::string text = Write(BoxAs("Single", value));
        // Without a '.' or 'E', 3.0f would read back as Int64 and the As<double> below would
        // reinterpret integer bits.
        EXPECT_NE(text.find_first_of(".E"), std::string::npos) << text;
        // Compared after narrowing, because the double nearest to 0.1 is not the same number as
        // 0.1f widened to double.
        EXPECT_EQ(static_cast<float>(As<double>(Read(text))), value);
    }
}

TEST_F(JsonTest, OtherNumberKindsCharactersAndArraysAreWritten)
{
    struct Case
    {
        ambrel::Object* value;
        const char* text;
    };
    auto* ints = static_cast<ambrel::ArrayOf<int32_t>*>(ambrel::NewArray(Corlib("Int32"), 3));
    (*ints)[0] = 1;
    (*ints)[1] = -2;
    (*ints)[2] = 3;
    // The UInt64 maximum would come out as -1 if it were written through a signed type. A Char is
    // written as a one-character string, so the quote needs its escape, and a C++ null becomes the
    // word null.
    const Case cases[] = {
        {BoxAs<int32_t>("Int32", -12), "-12"},
        {BoxAs<uint64_t>("UInt64", std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
        {BoxAs<uint8_t>("Byte", 200), "200"},
        {BoxAs<int16_t>("Int16", -300), "-300"},
        {BoxAs<char16_t>("Char", u'"'), "\"\\\"\""},
        {Json::BoxBool(false), "false"},
        {nullptr, "null"},
        {ints, "[1,-2,3]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Write(c.value), c.text);
    // Beyond the 64-bit range, integer text keeps its magnitude as a double.
    ambrel::Object* wide = Read("18446744073709551615");
    // 2^64 - 1 has no exact double and rounds to 2^64. The literal in the comparison rounds the
    // same way, so exact equality holds.
    ASSERT_EQ(Kind(wide), "Double");
    EXPECT_EQ(As<double>(wide), 18446744073709551615.0);
}

TEST_F(JsonTest, StringEscapesAndUnicodeRoundTrip)
{
    struct Case
    {
        std::u16string value;
        const char* text;
    };
    const Case cases[] = {
        {u"plain", "\"plain\""},
        {u"q\"b\\s/", "\"q\\\"b\\\\s/\""},
        {u"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        {u"\x01\x1f", "\"\\u0001\\u001f\""},
        {u"\u00e9t\u00e9", "\"\\u00e9t\\u00e9\""},
        {u"\u041f\u0440\u0438\u0432\u0435\u0442", "\"\\u041f\\u0440\\u0438\\u0432\\u0435\\u0442\""},
        {u"\U0001F600", "\"\\ud83d\\ude00\""},
        {u"\x7f", "\"\\u007f\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ambrel::String* s = ambrel::NewStringUTF16(c.value.data(), c.value.size());
        EXPECT_EQ(Write(s), c.text);
        ambrel::Object* back = Read(c.text);
        ASSERT_EQ(Kind(back), "String");
        auto* read = static_cast<ambrel::String*>(back);
        // Built from pointer and length, so the comparison covers every UTF-16 unit, control
        // characters included.
        EXPECT_EQ(std::u16string(read->Chars(), size_t(read->length)), c.value);
    }
    // Upper-case hexadecimal and an escaped '/' read too; an escape outside
    // the list drops its letter.
    auto* read = static_cast<ambrel::String*>(Read("\"\\u00C9\\/\\q!\""));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::u16string(read->Chars(), size_t(read->length)), u"\u00c9/!");
}

TEST_F(JsonTest, ReaderEdgesOfTheFormat)
{
    EXPECT_EQ(Json::Deserialize(nullptr), nullptr);
    EXPECT_EQ(Read(""), nullptr);
    EXPECT_EQ(Read("   "), nullptr);
    // Unknown words give the same result as the literal null, so a caller cannot tell the two
    // apart from the return value.
    EXPECT_EQ(Read("nonsense"), nullptr);
    EXPECT_EQ(Read("null"), nullptr);
    // Trailing text after the first value is ignored.
    EXPECT_EQ(As<int64_t>(Read("42 tail {")), 42);
    // Exponents read as doubles, with or without '.'.
    EXPECT_EQ(Kind(Read("1e5")), "Double");
    EXPECT_EQ(As<double>(Read("1e5")), 100000.0);
    EXPECT_EQ(As<double>(Read("1.5e3")), 1500.0);
    // Words that are no number read as 0 of their kind.
    EXPECT_EQ(Kind(Read("-")), "Int64");
    EXPECT_EQ(As<int64_t>(Read("-")), 0);
    // The word is judged as a whole: the leading 12 is not salvaged. "1.2.3" fails the same way
    // but counts as a double because of its '.'.
    EXPECT_EQ(As<int64_t>(Read("12abc")), 0);
    EXPECT_EQ(As<double>(Read("1.2.3")), 0.0);
    // Too small for a double is 0, not an error.
    EXPECT_EQ(As<double>(Read("1e-400")), 0.0);
    // The same underflow written out in digits, so the result does not depend on an exponent being
    // present.
    EXPECT_EQ(As<double>(Read("0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                              "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                              "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                              "00000000000000000000000000000000000000000000000000000000000000000000000000000001")),
              0.0);
}

TEST_F(JsonTest, AnIncompleteStructureIsNullAsAWhole)
{
    // Covers ends of input, a missing colon, a key that is not a string and a wrong closing
    // bracket. Parts already finished are dropped too: in "[[1,2],[3" the complete [1,2] does not
    // survive.
    for (const char* text : {"{\"a\":1", "[1,2", "{\"a\"", "{\"a\" 1}", "{1:2}", "[[1,2],[3", "{\"a\":{\"b\":[}",
                             // A colon inside an array is no value: the array is null, not endless.
                             "[:", "[1,:]", "[[:]]", "{\"a\":[:]}"})
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(Read(text), nullptr);
    }
}

TEST_F(JsonTest, ErrorsRaiseAndReturnNoGraph)
{
    struct Case
    {
        std::string text;
        const char* exception;
    };
    // The brackets balance, so one level beyond kMaxDepth is the only thing wrong with this text.
    const std::string deep = std::string(Json::kMaxDepth + 1, '[') + std::string(Json::kMaxDepth + 1, ']');
    // These brackets never close, and an unfinished structure otherwise reads as null, so getting
    // an exception shows that the depth check acts before the end of the text is reached.
    const std::string veryDeep(200000, '[');
    std::string deepObjects;
    // The <= makes kMaxDepth + 1 nested objects, which shows that the limit counts objects as well
    // as arrays.
    for (int i = 0; i <= Json::kMaxDepth; ++i)
        deepObjects += "{\"a\":";
    const Case cases[] = {
        {deep, "FormatException"},
        {veryDeep, "FormatException"},
        {deepObjects, "FormatException"},
        {"\"\\u12G4\"", "FormatException"},
        {"\"\\u12", "FormatException"},
        {"[1e400]", "OverflowException"},
        {"-1e99999999999999999999", "OverflowException"},
        {std::string(Json::kMaxNumberLength + 1, '7'), "OverflowException"},
    };
    for (const Case& c : cases)
    {
        // Shortened because one of the inputs is 200000 characters long.
        SCOPED_TRACE(c.text.substr(0, 40));
        // A marker that is never dereferenced. Null would not do, since null is also what an
        // incomplete text returns; a marker still in place proves that the assignment in the
        // lambda never happened.
        ambrel::Object* result = reinterpret_cast<ambrel::Object*>(1);
        const std::string raised = ExceptionOf([&] { result = Read(c.text); });
        // Keeps the class name from "Class: message". With no exception the text is empty and
        // matches none of the cases.
        EXPECT_EQ(raised.substr(0, raised.find(':')), c.exception);
        EXPECT_EQ(result, reinterpret_cast<ambrel::Object*>(1)) << "no value comes back from a failed read";
    }
    // As deep as allowed still reads.
    const std::string deepest = std::string(Json::kMaxDepth, '[') + std::string(Json::kMaxDepth, ']');
    EXPECT_TRUE(Json::IsList(Read(deepest)));
}

TEST_F(JsonTest, AGraphThatContainsItselfIsAnErrorNotAStackOverflow)
{
    ambrel::List* list = Json::NewArray();
    // The list becomes its own only element, so a writer that followed it without a limit would
    // never finish.
    ambrel::ListAdd(list, list);
    EXPECT_NE(ExceptionOf([&] { Json::Serialize(list); }).find("FormatException"), std::string::npos);
}

TEST_F(JsonTest, ConversionsFollowTheClassLibrary)
{
    EXPECT_EQ(Json::ToInt32(Json::BoxInt64(7)), 7);
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Truncation would turn 3.5 into
    // 3, and rounding halves up would turn 2.5 into 3, so the two lines together rule out both.
    EXPECT_EQ(Json::ToInt32(Json::BoxDouble(2.5)), 2);
    EXPECT_EQ(Json::ToInt32(Json::BoxDouble(3.5)), 4);
    EXPECT_EQ(Json::ToInt32(Json::BoxBool(true)), 1);
    EXPECT_EQ(Json::ToInt32(nullptr), 0);
    EXPECT_TRUE(Json::ToBoolean(Json::BoxBool(true)));
    EXPECT_TRUE(Json::ToBoolean(Json::BoxInt64(2)));
    EXPECT_FALSE(Json::ToBoolean(nullptr));
    // 2^40 is far above the Int32 maximum of 2147483647 and must raise instead of losing its high
    // bits. The substr lengths here are those of the expected class names.
    EXPECT_EQ(ExceptionOf([] { Json::ToInt32(Json::BoxInt64(int64_t{1} << 40)); }).substr(0, 17), "OverflowException");
    EXPECT_EQ(ExceptionOf([] { Json::ToInt32(Json::BoxDouble(std::nan(""))); }).substr(0, 17), "OverflowException");
    // A string is refused outright, even when its text is a valid number.
    EXPECT_EQ(ExceptionOf([] { Json::ToInt32(ambrel::NewString("1")); }).substr(0, 20), "InvalidCastException");
    // RequireMember raises for a name the object lacks, so a caller needs no null check to notice
    // that it is absent.
    EXPECT_EQ(ExceptionOf([] { Json::RequireMember(Json::NewObject(), "x"); }).substr(0, 20), "KeyNotFoundException");
}
} // namespace
