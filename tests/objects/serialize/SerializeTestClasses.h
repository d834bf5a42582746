/*
 * Declares two object classes whose templated Transfer lists the stored fields once, so that the
 * same body serves writing, reading and building the type tree. The order of the calls is the
 * stored layout, and the strings are the names a type-checked read looks for. Both classes pass
 * the base class's fields first and then their own. Two plain structs, nested as fields or list
 * elements, bring their own type string and Transfer.
 */
#pragma once
// Classes of the serialization tests: one holding references of each
// strength, one holding a field of every stored type.
#include <string>
#include <vector>

#include "core/memory/EngineString.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/objects/serialize/SerializeTraits.h"

namespace serialize_test
{
// The same ID goes to the class macro and to the registrar in the source file, so it must differ
// from that of any other registered class; the read tests take 313 to 315.
enum : ClassID
{
    kClassTestReferenceHolder = 316,
    kClassTestAllFields = 317,
};

// References inside a group whose own meta flags make them strong.
struct TestReferenceGroup
{
    PPtr<Object> inner;
    static const char* GetTypeString() { return "TestReferenceGroup"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Passes no flags of its own: the 0x40 is given one level up, on m_Group, so code that
        // looks at this field alone sees the same as for m_Plain.
        transfer.Transfer(inner, "inner");
    }
};

class TestReferenceHolder : public Velto::Component
{
    VELTO_OBJECT_CLASS(TestReferenceHolder, Velto::Component, kClassTestReferenceHolder, "TestReferenceHolder", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    TestReferenceHolder(MemoryLabel label, ObjectCreationMode mode) : Velto::Component(label, mode) {}

    // The flags noted beside these fields take effect only through the third argument in Transfer;
    // change both together.
    PPtr<Object> strong;     // 0x40
    PPtr<Object> weak;       // 0x1
    PPtr<Object> plain;      // 0
    TestReferenceGroup group; // the group carries 0x40
    std::vector<PPtr<Object>> strongList; // 0x41
    Object* rawStrong = nullptr;          // 0x40, a resolved pointer

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(strong, "m_Strong", 0x40);
        transfer.Transfer(weak, "m_Weak", 0x1);
        transfer.Transfer(plain, "m_Plain");
        transfer.Transfer(group, "m_Group", 0x40);
        // 0x41 is 0x40 | 0x1, the bits of m_Strong and m_Weak on one field.
        transfer.Transfer(strongList, "m_StrongList", 0x41);
        // A bare pointer goes through TransferPPtr instead of Transfer. The holder does not own
        // the object and has no destructor here that would delete it.
        transfer.TransferPPtr(rawStrong, "m_RawStrong", 0x40);
    }
};

struct TestEntry
{
    EngineString label;
    int16_t weight = 0;
    static const char* GetTypeString() { return "TestEntry"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(label, "label");
        transfer.Transfer(weight, "weight");
        // The weight takes 2 bytes, so without this step the next entry's label would start off a
        // 4-byte boundary.
        transfer.Align();
    }
};

class TestAllFields : public NamedObject
{
    VELTO_OBJECT_CLASS(TestAllFields, NamedObject, kClassTestAllFields, "TestAllFields", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    TestAllFields(MemoryLabel label, ObjectCreationMode mode);

    // Every field a distinct, non-default value.
    void Fill(Object* reference);

    // The scalars start at zero, and Fill gives them other values, so a comparison after reading
    // can tell a field that was read from one that was skipped.
    bool flag = false;
    int8_t i8 = 0;
    uint8_t u8 = 0;
    int16_t i16 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    float f32 = 0;
    double f64 = 0;
    EngineString text;
    std::string stdText;
    std::vector<uint8_t> bytes;
    // The one list kept in a dynamic_array, which takes a memory label; the others are
    // std::vector, so both kinds of container pass through Transfer.
    dynamic_array<int16_t> shorts{kMemDynamicArray};
    std::vector<float> floats;
    std::vector<double> doubles;
    std::vector<int64_t> longs;
    std::vector<EngineString> names;
    std::vector<TestEntry> entries;
    // The math types from here to matrix, hash apart, get their start values in the constructor's
    // initializer list; a new one without a default constructor must be added there.
    Vector2f v2;
    Vector3f v3;
    Vector4f v4;
    Quaternionf rotation;
    ColorRGBA color;
    Color32 color32;
    Rectf rect;
    AABB bounds;
    Hash128 hash;
    Matrix4x4f matrix;
    AnimationCurve curve;
    Gradient gradient;
    BitField mask;
    std::vector<Vector3f> points;
    PPtr<Object> reference;
    std::vector<PPtr<Object>> references;

    // A new field needs a member, a line here and a value in Fill. Renaming a string makes a
    // type-checked read of older data miss the field and leave its default.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(flag, "m_Flag");
        transfer.Transfer(i8, "m_I8");
        transfer.Transfer(u8, "m_U8");
        // Three single bytes come before this, so one byte of padding brings m_I16 to a multiple
        // of 4. The two 16-bit fields then fill 4 bytes and need no such step.
        transfer.Align();
        transfer.Transfer(i16, "m_I16");
        transfer.Transfer(u16, "m_U16");
        transfer.Transfer(i32, "m_I32");
        transfer.Transfer(u32, "m_U32");
        transfer.Transfer(i64, "m_I64");
        transfer.Transfer(u64, "m_U64");
        transfer.Transfer(f32, "m_F32");
        transfer.Transfer(f64, "m_F64");
        transfer.Transfer(text, "m_Text");
        transfer.Transfer(stdText, "m_StdText");
        transfer.Transfer(bytes, "m_Bytes");
        transfer.Transfer(shorts, "m_Shorts");
        transfer.Transfer(floats, "m_Floats");
        transfer.Transfer(doubles, "m_Doubles");
        transfer.Transfer(longs, "m_Longs");
        transfer.Transfer(names, "m_Names");
        transfer.Transfer(entries, "m_Entries");
        transfer.Transfer(v2, "m_V2");
        transfer.Transfer(v3, "m_V3");
        transfer.Transfer(v4, "m_V4");
        transfer.Transfer(rotation, "m_Rotation");
        transfer.Transfer(color, "m_Color");
        transfer.Transfer(color32, "m_Color32");
        transfer.Transfer(rect, "m_Rect");
        transfer.Transfer(bounds, "m_Bounds");
        transfer.Transfer(hash, "m_Hash");
        transfer.Transfer(matrix, "m_Matrix");
        transfer.Transfer(curve, "m_Curve");
        transfer.Transfer(gradient, "m_Gradient");
        transfer.Transfer(mask, "m_Mask");
        transfer.Transfer(points, "m_Points");
        transfer.Transfer(reference, "m_Reference");
        transfer.Transfer(references, "m_References");
    }
};
}
