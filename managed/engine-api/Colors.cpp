// Color and Color32: the colour-space conversions, text and registration.
#include "managed/engine-api/FormatUtility.h"
#include "managed/engine-api/MathTypes.h"

namespace VeltoEngine
{
// Alpha is copied unchanged by both conversions.
Color Color::get_linear() const
{
    // Each colour channel is converted on its own through the Mathf curve.
    return {Mathf::GammaToLinearSpace(r), Mathf::GammaToLinearSpace(g), Mathf::GammaToLinearSpace(b), a};
}

Color Color::get_gamma() const
{
    return {Mathf::LinearToGammaSpace(r), Mathf::LinearToGammaSpace(g), Mathf::LinearToGammaSpace(b), a};
}

// A null or differently typed object unboxes to null here and compares unequal. That test comes
// first in the chain, since the channel comparisons dereference the pointer.
bool Color::Equals(Object* other) const
{
    const Color* o = UnboxIf<Color>(other);
    return o && FloatEquals(r, o->r) && FloatEquals(g, o->g) && FloatEquals(b, o->b) && FloatEquals(a, o->a);
}

// Three decimals for each channel: (1, 0.5, 0, 1) gives "RGBA(1.000, 0.500, 0.000, 1.000)". The
// channels are boxed because the formatter takes objects.
String* Color::ToString() const
{
    return FormatArgs("RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})", {BoxSingle(r), BoxSingle(g), BoxSingle(b), BoxSingle(a)});
}

// The channels are bytes and print as whole numbers, such as "RGBA(255, 128, 0, 255)", without the
// F3 format that Color uses.
String* Color32::ToString() const
{
    return FormatArgs("RGBA({0}, {1}, {2}, {3})", {BoxByte(r), BoxByte(g), BoxByte(b), BoxByte(a)});
}
}

AMBREL_CLASSES(VeltoEngineColors)
{
    using namespace ambrel;
    using VeltoEngine::Color;
    using VeltoEngine::Color32;
    constexpr const char* kEngine = "VeltoEngine.dll";
    // For the methods that override those of System.Object; they must be virtual so that a call
    // through an Object reference reaches them.
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;

    // Both constructors share the name ".ctor" and are told apart by their parameters. The
    // op_Multiply casts pick one overload each, as the bare name would be ambiguous.
    DefineValueType<Color>(kEngine, "VeltoEngine", "Color")
        .Field("r", &Color::r)
        .Field("g", &Color::g)
        .Field("b", &Color::b)
        .Field("a", &Color::a)
        .Method<&Color::Ctor>(".ctor")
        .Method<&Color::Ctor3>(".ctor")
        .Method<&Color::get_red>("get_red")
        .Method<&Color::get_green>("get_green")
        .Method<&Color::get_blue>("get_blue")
        .Method<&Color::get_white>("get_white")
        .Method<&Color::get_black>("get_black")
        .Method<&Color::get_yellow>("get_yellow")
        .Method<&Color::get_magenta>("get_magenta")
        .Method<&Color::get_gray>("get_gray")
        .Method<&Color::get_clear>("get_clear")
        .Method<&Color::Lerp>("Lerp")
        .Method<&Color::op_Subtraction>("op_Subtraction")
        .Method<static_cast<Color (*)(Color, float)>(&Color::op_Multiply)>("op_Multiply")
        .Method<static_cast<Color (*)(float, Color)>(&Color::op_Multiply)>("op_Multiply")
        .Method<&Color::get_grayscale>("get_grayscale")
        .Method<&Color::get_linear>("get_linear")
        .Method<&Color::get_gamma>("get_gamma")
        .Method<&Color::get_maxColorComponent>("get_maxColorComponent")
        .Method<&Color::op_Implicit>("op_Implicit")
        .Method<&Color::GetHashCode>("GetHashCode", kVirtual)
        .Method<&Color::Equals>("Equals", kVirtual)
        .Method<&Color::ToString>("ToString", kVirtual);

    // The two op_Implicit entries cover both directions between Color and Color32. Of the Object
    // overrides, only ToString is registered here.
    DefineValueType<Color32>(kEngine, "VeltoEngine", "Color32")
        .Field("r", &Color32::r)
        .Field("g", &Color32::g)
        .Field("b", &Color32::b)
        .Field("a", &Color32::a)
        .Method<&Color32::Ctor>(".ctor")
        .Method<static_cast<Color32 (*)(Color)>(&Color32::op_Implicit)>("op_Implicit")
        .Method<static_cast<Color (*)(Color32)>(&Color32::op_Implicit)>("op_Implicit")
        .Method<&Color32::ToString>("ToString", kVirtual);
}
