// The value types as the engine sees them: classes, fields and methods found
// by name, layouts equal to the engine's, and calls through the invoker.
#include <cstddef>
#include <string>
#include <vector>

#include "core/math/AABB.h"
#include "core/math/Color.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Plane.h"
#include "core/math/Quaternion.h"
#include "core/math/Rect.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "managed/engine-api/MathTypes.h"
#include "tests/support/ScopedLogCapture.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"

namespace
{
namespace api = VeltoEngine;

// Layouts the internal calls rely on.
static_assert(sizeof(api::Vector2) == sizeof(Vector2f) && sizeof(api::Vector3) == sizeof(Vector3f) &&
              sizeof(api::Vector4) == sizeof(Vector4f));
// Equal sizes rule out extra or missing members, while the offset checks below cover the order of
// the members, which a size alone cannot show.
static_assert(sizeof(api::Quaternion) == sizeof(Quaternionf) && sizeof(api::Matrix4x4) == sizeof(Matrix4x4f));
static_assert(sizeof(api::Color) == sizeof(ColorRGBA) && sizeof(api::Color32) == sizeof(::Color32));
static_assert(sizeof(api::Rect) == sizeof(Rectf) && sizeof(api::Bounds) == sizeof(AABB) &&
              sizeof(api::Ray) == sizeof(::Ray));
// An offset of the last member pins what precedes it: in a 24-byte Bounds the extents must start
// at byte 12, straight after a three-float centre.
static_assert(offsetof(api::Bounds, extents) == offsetof(AABB, m_Extent));
static_assert(offsetof(api::Ray, direction) == offsetof(::Ray, direction));
static_assert(offsetof(api::Rect, height) == offsetof(Rectf, height));
static_assert(offsetof(api::Quaternion, w) == offsetof(Quaternionf, w));
static_assert(offsetof(api::Color, a) == offsetof(ColorRGBA, a));
// Flat index is row + column * 4, so (1, 2) gives 1 + 8 = 9. Row-major storage would put it at 6.
static_assert(offsetof(api::Matrix4x4, m12) == 9 * sizeof(float), "element (1, 2) at flat index 9");

class Registration : public ::testing::Test
{
protected:
    // The test framework calls this before each test, so StartEngineApi has to stand repeated
    // calls in one process. The class lookups in the test bodies come after it.
    void SetUp() override { apitest::StartEngineApi(); }
};

TEST_F(Registration, ValueTypesAndTheirFieldsByName)
{
    struct Case
    {
        const char* type;
        const char* field;
        // Offsets count the 16 bytes of object header in front of a boxed value. Vector2.y lies 4
        // bytes into the struct, giving 20, and m12 lies 9 * 4 = 36 bytes in, giving 52. The size
        // column leaves the header out, so an offset can exceed it.
        int offset; // as if boxed
        int size;
    } cases[] = {
        {"Vector2", "y", 20, 8},       {"Vector3", "z", 24, 12},       {"Vector4", "w", 28, 16},
        {"Quaternion", "w", 28, 16},   {"Matrix4x4", "m00", 16, 64},   {"Matrix4x4", "m12", 52, 64},
        {"Matrix4x4", "m33", 76, 64},  {"Color", "a", 28, 16},         {"Color32", "a", 19, 4},
        {"Rect", "height", 28, 16},    {"Bounds", "extents", 28, 24},  {"Ray", "direction", 28, 24},
        {"Plane", "distance", 28, 16},
    };
    for (const Case& c : cases)
    {
        ScriptingClassPtr klass = apitest::EngineClass(c.type);
        // A missing class or field ends the whole test here, because the calls that follow need a
        // valid pointer. The EXPECT checks let the remaining rows run.
        ASSERT_NE(klass, nullptr) << c.type;
        EXPECT_TRUE(ScriptingClassIsValueType(klass)) << c.type;
        ScriptingFieldPtr field = ScriptingClassGetFieldByName(klass, c.field);
        ASSERT_NE(field, nullptr) << c.type << "." << c.field;
        EXPECT_EQ(ScriptingFieldGetOffset(field), c.offset) << c.type << "." << c.field;
        // The element size is that of the unboxed value as it lies in an array: 24 for Ray, even
        // though its direction has offset 28.
        EXPECT_EQ(ambrel::GetElementSize(reinterpret_cast<ambrel::Class*>(klass)), c.size) << c.type;
    }
    // For these two classes it is enough that the lookup succeeds; neither size nor offset is
    // compared.
    EXPECT_NE(apitest::EngineClass("Mathf"), nullptr);
    EXPECT_NE(apitest::EngineClass("FormatUtility"), nullptr);
    EXPECT_NE(ScriptingClassGetFieldByName(apitest::EngineClass("Mathf"), "Epsilon"), nullptr);
}

TEST_F(Registration, OverloadsAreSeparateMethods)
{
    struct Case
    {
        const char* type;
        const char* method;
        // The lookup tells overloads apart by name and parameter count, so the two Vector3
        // constructors need separate rows with 3 and 2. The receiver is not counted: get_Item on a
        // matrix takes row and column, hence 2.
        int params;
    } cases[] = {
        {"Vector3", ".ctor", 3},       {"Vector3", ".ctor", 2},       {"Vector3", "Normalize", 0},
        {"Vector3", "Normalize", 1},   {"Vector3", "ToString", 1},    {"Vector3", "Slerp", 3},
        {"Vector3", "OrthoNormalize", 2}, {"Matrix4x4", "get_Item", 2}, {"Matrix4x4", "set_Item", 3},
        {"Quaternion", "LookRotation", 1}, {"Quaternion", "Euler", 3}, {"Bounds", "IntersectRay", 2},
        {"Mathf", "Clamp", 3},         {"Mathf", "Log", 2},           {"Mathf", "SmoothDamp", 6},
        {"Color", ".ctor", 3},         {"Rect", ".ctor", 1},          {"Plane", "Raycast", 2},
    };
    // EXPECT rather than ASSERT, so one run reports every overload that cannot be found.
    for (const Case& c : cases)
        EXPECT_NE(FindScriptingMethod(apitest::EngineClass(c.type), c.method, c.params), nullptr)
            << c.type << "::" << c.method << "/" << c.params;
}

TEST_F(Registration, CallsThroughTheInvokerReachTheEngineAndBack)
{
    // A static method with value-type arguments: the managed side calls the
    // engine's spherical interpolation.
    ScriptingInvocation slerp(FindScriptingMethod(apitest::EngineClass("Vector3"), "Slerp", 3));
    // The arguments are passed by address, and both locals stay alive until Invoke has returned.
    api::Vector3 a{1, 0, 0}, b{0, 0, 1};
    slerp.arguments.AddStruct(&a);
    slerp.arguments.AddStruct(&b);
    // Factor 1 is the end of the arc, so the expected result is b itself. A result of a would mean
    // that the factor or the argument order was lost.
    slerp.arguments.AddFloat(1.0f);
    ScriptingExceptionPtr exception = nullptr;
    // A value type comes back from the invoker as a boxed object, and UnboxAs reads the struct out
    // of it.
    const api::Vector3 turned = apitest::UnboxAs<api::Vector3>(slerp.Invoke(&exception));
    EXPECT_EQ(exception, nullptr);
    EXPECT_TRUE(api::Vector3::op_Equality(turned, b));

    // An instance method: `this` is the value itself.
    api::Quaternion q{0, 0, 0, 1};
    ScriptingInvocation euler(FindScriptingMethod(apitest::EngineClass("Quaternion"), "get_eulerAngles", 0));
    // The cast only satisfies the field's type. The pointer leads to a bare struct without an
    // object header, so it must not be treated as a real object.
    euler.target = reinterpret_cast<ScriptingObjectPtr>(&q);
    const api::Vector3 angles = apitest::UnboxAs<api::Vector3>(euler.Invoke(&exception));
    EXPECT_TRUE(api::Vector3::op_Equality(angles, {0, 0, 0}));

    // A managed exception comes back to the engine as a reported exception.
    api::Vector3 v{1, 2, 3};
    ScriptingInvocation item(FindScriptingMethod(apitest::EngineClass("Vector3"), "get_Item", 1));
    item.target = reinterpret_cast<ScriptingObjectPtr>(&v);
    // Valid indices of a Vector3 are 0 to 2, so 7 makes the managed indexer throw.
    item.arguments.AddInt(7);
    // A call that throws returns null and hands its exception over through the out parameter. The
    // ASSERT below protects the dereference that reads the class name.
    EXPECT_EQ(item.Invoke(&exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(reinterpret_cast<ambrel::Object*>(exception)->klass->name, "IndexOutOfRangeException");

    // ToString found through System.Object dispatches to the value type.
    ScriptingInvocation text(FindScriptingMethod(apitest::EngineClass("Color32"), "ToString", 0));
    ::api::Color32 c{1, 2, 3, 4};
    // Here the result is a string reference, not a boxed struct, so it is cast instead of unboxed.
    text.target = reinterpret_cast<ScriptingObjectPtr>(&c);
    EXPECT_EQ(apitest::Text(reinterpret_cast<ambrel::String*>(text.Invoke(&exception))), "RGBA(1, 2, 3, 4)");
}
}

// Every class the engine requires of its own assembly is there: a missing one
// logs at start-up in every run.
TEST_F(Registration, TheEngineAssemblyHoldsEveryClassTheEngineRequiresOfIt)
{
    // Only this one image is offered to the lookup, so a class can be found only in the engine's
    // own assembly.
    std::vector<ScriptingImagePtr> images = {ScriptingOpenAssembly(GetScriptingDomain(), "VeltoEngine.dll")};
    CommonScriptingClasses table;
    // The manager keeps bare pointers to its tables. The current ones are saved because the
    // replacements are locals of this test.
    const std::vector<ScriptingImagePtr>* savedImages = GetScriptingManagerImages();
    const CommonScriptingClasses* savedCommon = GetCommonScriptingClassesPtr();
    SetScriptingManagerTables(&images, &table);
    {
        // The capture has to exist before the fill, since the messages logged during it are the
        // evidence. The inner scope ends it before the tables are put back.
        velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kCallback,
                                          velto::test::ScopedLogCapture::Console::kSilence);
        FillCommonScriptingClasses(table);
        // Messages about anything other than this assembly are ignored.
        for (const std::string& message : log.Messages())
            EXPECT_EQ(message.find("Unable to find type [VeltoEngine.dll]"), std::string::npos) << message;
    }
    // This must run before images and table go out of scope, or the manager would be left with
    // dangling pointers. For that reason nothing above it may leave the test early, as an ASSERT
    // would.
    SetScriptingManagerTables(savedImages, savedCommon);
    // A fill that did nothing would also log nothing, so two entries are checked to show that the
    // table was really filled.
    EXPECT_NE(table.particle, nullptr);
    EXPECT_NE(table.sharedBetweenAnimatorsAttribute, nullptr);
}
