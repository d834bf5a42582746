#include <cmath>
#include <limits>

#include "managed/engine-api/FormatUtility.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"

namespace
{
using namespace VeltoEngine;

class Formatting : public ::testing::Test
{
protected:
    void SetUp() override { apitest::StartEngineApi(); }
};

std::string FloatText(float value, const char* format)
{
    return apitest::Text(SingleToString(value, format ? ambrel::NewString(format) : nullptr));
}

TEST_F(Formatting, SingleTextsOfTheClassLibrary)
{
    struct Case
    {
        float value;
        const char* format;
        const char* text;
    } cases[] = {
        {0.1f, nullptr, "0.1"},
        {1e-5f, "", "1E-05"},
        {1234567.0f, "G", "1234567"},
        {12345678.0f, "G", "1.234568E+07"},
        {0.0001f, "G", "0.0001"},
        {-1.5f, "g", "-1.5"},
        {3.14159265f, "G3", "3.14"},
        {2.25f, "F1", "2.3"}, // halves round away from zero on the decimal digits
        {2.345f, "F2", "2.35"},
        {-0.0001f, "F2", "0.00"},
        {7.0f, "F", "7.00"},
        {1234.5f, "N", "1,234.50"},
        {-1234567.0f, "N0", "-1,234,567"},
        {1234.5f, "E", "1.234500E+003"},
        {0.00012f, "e2", "1.20e-004"},
        {0.5f, "P0", "50 %"},
        {0.1f, "R", "0.1"},
        {3.5f, "0.00", "3.50"},
        {3.456f, "#.#", "3.5"},
        {0.5f, "#.##", ".5"},
        {1234.5f, "#,##0.0", "1,234.5"},
        {std::numeric_limits<float>::quiet_NaN(), "F2", "NaN"},
        {-INFINITY, nullptr, "-Infinity"},
        {0.0f, "F1", "0.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatText(c.value, c.format), c.text) << c.value << " " << (c.format ? c.format : "null");
}

TEST_F(Formatting, CompositeFormatting)
{
    const int32_t number = 42;
    ambrel::Object* boxedInt = ambrel::Box(ambrel::FindClass(ambrel::GetCorlib(), "System", "Int32"), &number);
    ambrel::Object* text = ambrel::NewString("abc");
    struct Case
    {
        const char* format;
        const char* text;
    } cases[] = {
        {"{0}", "42"},
        {"{0:D4}|{0:X}", "0042|2A"},
        {"[{1,5}][{1,-5}]", "[  abc][abc  ]"},
        {"{{{0}}}", "{42}"},
        {"{2}-{0}", "255-42"},
        {"{3}", ""}, // a null argument is empty text
        {"plain", "plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(apitest::Text(FormatArgs(c.format, {boxedInt, text, BoxByte(255), nullptr})), c.text) << c.format;
}

TEST_F(Formatting, MalformedFormatsRaiseFormatErrors)
{
    const char* bad[] = {"{1}", "{0", "{a}", "}", "{0,}", "{-1}"};
    for (const char* format : bad)
        EXPECT_EQ(apitest::ManagedExceptionOf([&] { FormatArgs(format, {BoxSingle(1.0f)}); }), "FormatException")
            << format;
    EXPECT_EQ(apitest::ManagedExceptionOf([] { FormatArgs("{0:Q}", {BoxSingle(1.0f)}); }), "FormatException");
    EXPECT_EQ(apitest::ManagedExceptionOf([] { FormatUtility::Format(nullptr, nullptr); }), "ArgumentNullException");
}

TEST_F(Formatting, TheManagedEntryFormatsAnArgumentArray)
{
    ambrel::Class* objectClass = ambrel::FindClass(ambrel::GetCorlib(), "System", "Object");
    auto* args = static_cast<ambrel::ArrayOf<ambrel::Object*>*>(ambrel::NewArray(objectClass, 2));
    (*args)[0] = BoxSingle(1.5f);
    (*args)[1] = ambrel::NewString("x");
    EXPECT_EQ(apitest::Text(FormatUtility::Format(ambrel::NewString("{0:F2} {1}"), args)), "1.50 x");
    EXPECT_EQ(apitest::Text(FormatUtility::Format(ambrel::NewString("none"), nullptr)), "none");
}
}
