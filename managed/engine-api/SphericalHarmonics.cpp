// Spherical-harmonics lighting values: element access, arithmetic, equality
// and hashing here; clearing and adding lights are internal calls.
#include "managed/engine-api/SphericalHarmonics.h"

#include "managed/engine-api/FormatUtility.h"
#include "managed/engine-api/Objects.h"

#include <cstring>

namespace VeltoEngine::Rendering
{
namespace
{
// Keeps the lighting value in one flat array of 27 floats, so arithmetic, comparison and hashing
// are plain loops over it. Element access goes through one helper that turns a channel and
// coefficient into a flat position and checks the range. Clearing and adding lights hand the
// engine a pointer to the same array, which it changes in place. The registration block at the end
// describes the array to the managed runtime as 27 separate fields, so the array order, the field
// names and the offsets have to stay in step.
constexpr const char* kIndexMessage = "Invalid SH index!";

// The two arguments are not checked on their own: rgb 1 with coefficient 10 gives 19, the same
// element as rgb 2 with coefficient 1.
int32_t FlatIndex(int32_t rgb, int32_t coefficient)
{
    // The product is taken in 64 bits so a huge rgb can't wrap back into range: 477218589 * 9 is
    // 4294967301, which would become 5 in 32 bits.
    const int64_t index = int64_t{rgb} * SphericalHarmonicsL2::kCoefficients + coefficient;
    if (index < 0 || index >= SphericalHarmonicsL2::kFloats)
        RaiseIndexOutOfRange(kIndexMessage);
    return static_cast<int32_t>(index);
}
} // namespace

float SphericalHarmonicsL2::get_Item(int32_t rgb, int32_t coefficient) const
{
    return coefficients[FlatIndex(rgb, coefficient)];
}

void SphericalHarmonicsL2::set_Item(int32_t rgb, int32_t coefficient, float value)
{
    coefficients[FlatIndex(rgb, coefficient)] = value;
}

void SphericalHarmonicsL2::Clear()
{
    AMBREL_ICALL("VeltoEngine.Rendering.SphericalHarmonicsL2::INTERNAL_CALL_ClearInternal("
                 "VeltoEngine.Rendering.SphericalHarmonicsL2&)",
                 void (*)(SphericalHarmonicsL2*))
    (this);
}

void SphericalHarmonicsL2::AddAmbientLight(Color color)
{
    // The engine receives the address of this call's own copy of the colour, which lives until the
    // method returns.
    AMBREL_ICALL("VeltoEngine.Rendering.SphericalHarmonicsL2::INTERNAL_CALL_AddAmbientLightInternal("
                 "VeltoEngine.Color&,VeltoEngine.Rendering.SphericalHarmonicsL2&)",
                 void (*)(Color*, SphericalHarmonicsL2*))
    (&color, this);
}

void SphericalHarmonicsL2::AddDirectionalLight(Vector3 direction, Color color, float intensity)
{
    // Doubles the intensity, so 0.5 leaves the colour as it is and 1 doubles it.
    const float scale = intensity + intensity;
    Color scaled{color.r * scale, color.g * scale, color.b * scale, color.a * scale};
    AMBREL_ICALL("VeltoEngine.Rendering.SphericalHarmonicsL2::INTERNAL_CALL_AddDirectionalLightInternal("
                 "VeltoEngine.Vector3&,VeltoEngine.Color&,VeltoEngine.Rendering.SphericalHarmonicsL2&)",
                 void (*)(Vector3*, Color*, SphericalHarmonicsL2*))
    (&direction, &scaled, this);
}

SphericalHarmonicsL2 SphericalHarmonicsL2::op_Addition(SphericalHarmonicsL2 a, SphericalHarmonicsL2 b)
{
    // Starts uninitialised; the loop has to write all 27 elements before the value is returned.
    SphericalHarmonicsL2 r;
    for (int i = 0; i < kFloats; ++i)
        r.coefficients[i] = a.coefficients[i] + b.coefficients[i];
    return r;
}

SphericalHarmonicsL2 SphericalHarmonicsL2::op_Multiply(SphericalHarmonicsL2 value, float f)
{
    SphericalHarmonicsL2 r;
    for (int i = 0; i < kFloats; ++i)
        r.coefficients[i] = value.coefficients[i] * f;
    return r;
}

// Stops at the first differing pair. A value holding a not-a-number is unequal even to itself,
// while 0.0 and -0.0 count as equal.
bool SphericalHarmonicsL2::op_Equality(SphericalHarmonicsL2 a, SphericalHarmonicsL2 b)
{
    for (int i = 0; i < kFloats; ++i)
        if (!(a.coefficients[i] == b.coefficients[i]))
            return false;
    return true;
}

bool SphericalHarmonicsL2::Equals(ambrel::Object* other) const
{
    // The class test must come before the copy below, which reads 108 bytes from the boxed object
    // on the strength of it.
    if (other == nullptr || other->klass != ManagedClassOf<SphericalHarmonicsL2>())
        return false;
    SphericalHarmonicsL2 value;
    std::memcpy(&value, ambrel::Unbox(other), sizeof value);
    return op_Equality(*this, value);
}

int32_t SphericalHarmonicsL2::GetHashCode() const
{
    // Unsigned arithmetic wraps on overflow, where signed overflow would be undefined. Each step
    // depends on the order: if the first float hashes to 5, h becomes 17 * 23 + 5 = 396.
    uint32_t h = 17;
    for (float c : coefficients)
        h = h * 23u + static_cast<uint32_t>(FloatHash(c));
    return static_cast<int32_t>(h);
}
} // namespace VeltoEngine::Rendering

AMBREL_CLASSES(VeltoEngineSphericalHarmonics)
{
    using namespace ambrel;
    using VeltoEngine::Rendering::SphericalHarmonicsL2;
    ClassBuilder sh = DefineValueType<SphericalHarmonicsL2>(VeltoEngine::kEngineAssembly, "VeltoEngine.Rendering",
                                                            "SphericalHarmonicsL2");
    // The 27 coefficients as the fields shr0..shr8, shg0..shg8, shb0..shb8.
    static const char* const kNames[SphericalHarmonicsL2::kFloats] = {
        "shr0", "shr1", "shr2", "shr3", "shr4", "shr5", "shr6", "shr7", "shr8", "shg0", "shg1", "shg2", "shg3", "shg4",
        "shg5", "shg6", "shg7", "shg8", "shb0", "shb1", "shb2", "shb3", "shb4", "shb5", "shb6", "shb7", "shb8"};
    // Field i sits i floats after the object header, so name order must follow the flat index:
    // shg0 is entry 9, at 36 bytes past the header, matching rgb 1, coefficient 0.
    for (int i = 0; i < SphericalHarmonicsL2::kFloats; ++i)
        sh.FieldOfType(kNames[i], TypeRefOf<float>(), static_cast<int32_t>(sizeof(Object) + i * sizeof(float)));
    // Both op_Multiply overloads share one managed name, and the casts select each by its
    // parameter order.
    sh.Method<&SphericalHarmonicsL2::get_Item>("get_Item")
        .Method<&SphericalHarmonicsL2::set_Item>("set_Item")
        .Method<&SphericalHarmonicsL2::Clear>("Clear")
        .Method<&SphericalHarmonicsL2::AddAmbientLight>("AddAmbientLight")
        .Method<&SphericalHarmonicsL2::AddDirectionalLight>("AddDirectionalLight")
        .Method<&SphericalHarmonicsL2::op_Addition>("op_Addition")
        .Method<static_cast<SphericalHarmonicsL2 (*)(SphericalHarmonicsL2, float)>(&SphericalHarmonicsL2::op_Multiply)>(
            "op_Multiply")
        .Method<static_cast<SphericalHarmonicsL2 (*)(float, SphericalHarmonicsL2)>(&SphericalHarmonicsL2::op_Multiply)>(
            "op_Multiply")
        .Method<&SphericalHarmonicsL2::op_Equality>("op_Equality")
        .Method<&SphericalHarmonicsL2::op_Inequality>("op_Inequality")
        .Method<&SphericalHarmonicsL2::Equals>("Equals", kMethodPublic | kMethodVirtual)
        .Method<&SphericalHarmonicsL2::GetHashCode>("GetHashCode", kMethodPublic | kMethodVirtual);
}
