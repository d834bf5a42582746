/*
 * Supplies the out-of-line parts of the test classes: macro-made class and transfer code,
 * registration during static initialization, and sample data. A fresh TestAllFields starts from
 * zeros, empty containers and identities; Fill then overwrites them, so a field lost on its way
 * through Transfer shows up as a default.
 */
#include "tests/objects/serialize/SerializeTestClasses.h"

#include "Runtime/objects/serialize/Transfer.h"
#include "tests/objects/ObjectTestSupport.h"

// Stands ahead of the transfer macros because a specialization must be declared before the first
// use that would instantiate the general template.
template <>
struct SerializeTypeName<serialize_test::TestReferenceGroup>
{
    static const char* Get() { return "TestReferenceGroup"; }
};

namespace serialize_test
{
VELTO_IMPLEMENT_OBJECT_CLASS(TestReferenceHolder)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(TestReferenceHolder)
VELTO_IMPLEMENT_OBJECT_CLASS(TestAllFields)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(TestAllFields)

namespace
{
objects_test::TestClassRegistrar gHolder(kClassTestReferenceHolder, &TestReferenceHolder::RegisterClass);
objects_test::TestClassRegistrar gAllFields(kClassTestAllFields, &TestAllFields::RegisterClass);
}

TestAllFields::TestAllFields(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), v2(0, 0), v3(0, 0, 0), v4(0, 0, 0, 0), rotation(0, 0, 0, 1), color(0, 0, 0, 0),
      color32(0, 0, 0, 0), rect(0, 0, 0, 0), bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0)),
      matrix(Matrix4x4f::IdentityTag{})
{
}

// Call it once per object: shorts is appended to, so a second call would leave six elements. The
// target is wrapped in references and not dereferenced here.
void TestAllFields::Fill(Object* target)
{
    SetName("All fields");
    flag = true;
    i8 = -7;
    // Above 127, so a signed read would give -6; u16, u32 and u64 exceed their signed ranges too.
    u8 = 250;
    i16 = -12345;
    u16 = 54321;
    i32 = -123456789;
    u32 = 3456789012u;
    i64 = -1234567890123456789LL;
    u64 = 12345678901234567890ULL;
    f32 = 3.25f;
    f64 = -2.0e100;
    text = "engine string";
    stdText = "odd"; // 3 characters: the stream aligns after them
    bytes = {1, 2, 3, 4, 5};
    shorts.push_back(-1);
    shorts.push_back(2);
    shorts.push_back(-3);
    floats = {0.5f, -1.5f, 1e30f};
    // -0.0 == 0.0 holds, so only a bit or sign comparison notices a lost sign.
    doubles = {1.0 / 3.0, -0.0};
    longs = {1LL << 40, -5};
    names = {"a", "bc", ""};
    entries = {TestEntry{"first", 3}, TestEntry{"second", -4}};
    v2 = Vector2f(1, 2);
    v3 = Vector3f(3, 4, 5);
    v4 = Vector4f(6, 7, 8, 9);
    rotation = Quaternionf(0.5f, 0.5f, 0.5f, 0.5f);
    color = ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f);
    color32 = Color32(10, 20, 30, 40);
    rect = Rectf(1, 2, 30, 40);
    bounds = AABB(Vector3f(1, 1, 1), Vector3f(2, 3, 4));
    hash = Hash128(0x0123456789ABCDEFull, 0xFEDCBA9876543210ull);
    for (int i = 0; i < 16; ++i)
        matrix.m_Data[i] = float(i) * 0.5f;
    const Keyframe keys[3] = {Keyframe(0, 1), Keyframe(0.5f, 2, 0.25f, -0.25f), Keyframe(1, 0)};
    curve.Assign(keys, keys + 3);
    curve.SetPreInfinity(1);
    curve.SetPostInfinity(2);
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
    {
        // The casts keep their values up to index 7 (7 * 30 = 210, 7 * 9000 = 63000); at index 8
        // atime would wrap.
        gradient.key[i] = Color32(uint8_t(i * 30), uint8_t(255 - i), uint8_t(i), uint8_t(200 - i));
        gradient.ctime[i] = uint16_t(i * 8000);
        gradient.atime[i] = uint16_t(i * 9000);
    }
    gradient.m_NumColorKeys = 5;
    gradient.m_NumAlphaKeys = 3;
    mask.m_Bits = 0x80000021u;
    points = {Vector3f(1, 2, 3), Vector3f(-4, -5, -6)};
    reference = PPtr<Object>(target);
    references = {PPtr<Object>(target), PPtr<Object>(), PPtr<Object>(this)};
}
}
