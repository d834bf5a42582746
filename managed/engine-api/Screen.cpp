// Screen, RenderSettings, QualitySettings, LayerMask and Gizmos: internal-call
// wrappers and the registration.
#include "managed/engine-api/Screen.h"

#include "managed/engine-api/Objects.h"

namespace VeltoEngine
{
void Screen::SetResolution(int32_t width, int32_t height, bool fullscreen, int32_t preferredRefreshRate)
{
    // The flag is widened to a 32-bit 0 or 1, because the function pointer takes int32_t where the
    // managed signature says System.Boolean.
    AMBREL_ICALL("VeltoEngine.Screen::SetResolution(System.Int32,System.Int32,System.Boolean,System.Int32)",
                 void (*)(int32_t, int32_t, int32_t, int32_t))
    (width, height, fullscreen ? 1 : 0, preferredRefreshRate);
}
// Asks the engine on each call; nothing is cached on this side, so a value kept by the caller can
// go stale after SetResolution.
int32_t Screen::get_width()
{
    return AMBREL_ICALL("VeltoEngine.Screen::get_width()", int32_t(*)())();
}
int32_t Screen::get_height()
{
    return AMBREL_ICALL("VeltoEngine.Screen::get_height()", int32_t(*)())();
}
float Screen::get_dpi()
{
    return AMBREL_ICALL("VeltoEngine.Screen::get_dpi()", float (*)())();
}
// The number is passed through unchecked, negative values included.
void Screen::set_sleepTimeout(int32_t value)
{
    AMBREL_ICALL("VeltoEngine.Screen::set_sleepTimeout(System.Int32)", void (*)(int32_t))(value);
}

FogMode RenderSettings::get_fogMode()
{
    // The engine answers with a plain integer. The cast does not check it, so a number without a
    // FogMode name would pass through unchanged.
    return static_cast<FogMode>(AMBREL_ICALL("VeltoEngine.RenderSettings::get_fogMode()", int32_t(*)())());
}
// The fog values are read-only here: density, start and end distance have getters and no setters,
// and each is a separate call.
float RenderSettings::get_fogDensity()
{
    return AMBREL_ICALL("VeltoEngine.RenderSettings::get_fogDensity()", float (*)())();
}
float RenderSettings::get_fogStartDistance()
{
    return AMBREL_ICALL("VeltoEngine.RenderSettings::get_fogStartDistance()", float (*)())();
}
float RenderSettings::get_fogEndDistance()
{
    return AMBREL_ICALL("VeltoEngine.RenderSettings::get_fogEndDistance()", float (*)())();
}

ColorSpace QualitySettings::get_activeColorSpace()
{
    // Converted like the fog mode, with no test that the number has a ColorSpace name.
    return static_cast<ColorSpace>(AMBREL_ICALL("VeltoEngine.QualitySettings::get_activeColorSpace()", int32_t(*)())());
}

String* LayerMask::LayerToName(int32_t layer)
{
    return AMBREL_ICALL("VeltoEngine.LayerMask::LayerToName(System.Int32)", String * (*)(int32_t))(layer);
}
// The counterpart of LayerToName: it yields a layer number, which is a different thing from the
// bits kept in m_Mask.
int32_t LayerMask::NameToLayer(String* layerName)
{
    return AMBREL_ICALL("VeltoEngine.LayerMask::NameToLayer(System.String)", int32_t(*)(String*))(layerName);
}

// The non-const references do not bind to temporaries, so a caller needs named vectors whose
// addresses can be handed on.
void Gizmos::INTERNAL_CALL_DrawLine(Vector3& from, Vector3& to)
{
    AMBREL_ICALL("VeltoEngine.Gizmos::INTERNAL_CALL_DrawLine(VeltoEngine.Vector3&,VeltoEngine.Vector3&)",
                 void (*)(Vector3*, Vector3*))
    (&from, &to);
}
// The centre goes by address and the radius by value, as the signature shows with & on the vector
// alone.
void Gizmos::INTERNAL_CALL_DrawWireSphere(Vector3& center, float radius)
{
    AMBREL_ICALL("VeltoEngine.Gizmos::INTERNAL_CALL_DrawWireSphere(VeltoEngine.Vector3&,System.Single)",
                 void (*)(Vector3*, float))
    (&center, radius);
}
// Differs from the wire version in the internal call it names; the parameters are identical.
void Gizmos::INTERNAL_CALL_DrawSphere(Vector3& center, float radius)
{
    AMBREL_ICALL("VeltoEngine.Gizmos::INTERNAL_CALL_DrawSphere(VeltoEngine.Vector3&,System.Single)",
                 void (*)(Vector3*, float))
    (&center, radius);
}
// Centre and size have the same type, so exchanging them compiles and draws a wrong box.
void Gizmos::INTERNAL_CALL_DrawWireCube(Vector3& center, Vector3& size)
{
    AMBREL_ICALL("VeltoEngine.Gizmos::INTERNAL_CALL_DrawWireCube(VeltoEngine.Vector3&,VeltoEngine.Vector3&)",
                 void (*)(Vector3*, Vector3*))
    (&center, &size);
}
// Takes the same pair in the same order as the wire cube.
void Gizmos::INTERNAL_CALL_DrawCube(Vector3& center, Vector3& size)
{
    AMBREL_ICALL("VeltoEngine.Gizmos::INTERNAL_CALL_DrawCube(VeltoEngine.Vector3&,VeltoEngine.Vector3&)",
                 void (*)(Vector3*, Vector3*))
    (&center, &size);
}
// The engine writes the colour through the pointer; nothing is returned.
void Gizmos::INTERNAL_get_color(Color& value)
{
    AMBREL_ICALL("VeltoEngine.Gizmos::INTERNAL_get_color(VeltoEngine.Color&)", void (*)(Color*))(&value);
}
void Gizmos::INTERNAL_set_color(Color& value)
{
    // Takes a reference although the value is an input, so the call has the same pointer shape as
    // the getter's.
    AMBREL_ICALL("VeltoEngine.Gizmos::INTERNAL_set_color(VeltoEngine.Color&)", void (*)(Color*))(&value);
}
Color Gizmos::get_color()
{
    // Initialised before the call, so the returned colour never holds indeterminate values.
    Color value{};
    INTERNAL_get_color(value);
    return value;
}
void Gizmos::INTERNAL_get_matrix(Matrix4x4& value)
{
    AMBREL_ICALL("VeltoEngine.Gizmos::INTERNAL_get_matrix(VeltoEngine.Matrix4x4&)", void (*)(Matrix4x4*))(&value);
}
// Follows the pattern of get_color: a local is initialised, filled by the engine through the
// reference and returned by value.
Matrix4x4 Gizmos::get_matrix()
{
    Matrix4x4 value{};
    INTERNAL_get_matrix(value);
    return value;
}
} // namespace VeltoEngine

AMBREL_CLASSES(VeltoEngineScreenAndSettings)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    // Sealed plus abstract marks a static class: it can be neither derived from nor instantiated.
    constexpr uint32_t kStatic = kTypePublic | kTypeSealed | kTypeAbstract;
    // These classes have no instance fields, so they are given the size of the bare object.
    constexpr size_t kStaticSize = sizeof(ambrel::Object);

    // The enums are registered with int32_t underneath, the same width that the getters read from
    // the engine.
    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "FogMode");
    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "ColorSpace");

    // SetResolution appears with and without the refresh rate; the casts select the overload for
    // each line.
    DefineClass(kEngineAssembly, "VeltoEngine", "Screen", kStaticSize)
        .Flags(kStatic)
        .Method<static_cast<void (*)(int32_t, int32_t, bool, int32_t)>(&Screen::SetResolution)>("SetResolution")
        .Method<static_cast<void (*)(int32_t, int32_t, bool)>(&Screen::SetResolution)>("SetResolution")
        .Method<&Screen::get_width>("get_width")
        .Method<&Screen::get_height>("get_height")
        .Method<&Screen::get_dpi>("get_dpi")
        .Method<&Screen::set_sleepTimeout>("set_sleepTimeout");

    DefineClass(kEngineAssembly, "VeltoEngine", "RenderSettings", kStaticSize)
        .Flags(kStatic)
        .Method<&RenderSettings::get_fogMode>("get_fogMode")
        .Method<&RenderSettings::get_fogDensity>("get_fogDensity")
        .Method<&RenderSettings::get_fogStartDistance>("get_fogStartDistance")
        .Method<&RenderSettings::get_fogEndDistance>("get_fogEndDistance");

    DefineClass(kEngineAssembly, "VeltoEngine", "QualitySettings", kStaticSize)
        .Flags(kStatic)
        .Method<&QualitySettings::get_activeColorSpace>("get_activeColorSpace");

    // A value type wrapping one private integer. The two op_Implicit conversions run in opposite
    // directions, mask to integer and integer to mask, and are told apart by their casts.
    DefineValueType<LayerMask>(kEngineAssembly, "VeltoEngine", "LayerMask")
        .Field("m_Mask", &LayerMask::m_Mask, kFieldPrivate)
        .Method<&LayerMask::get_value>("get_value")
        .Method<&LayerMask::set_value>("set_value")
        .Method<&LayerMask::LayerToName>("LayerToName")
        .Method<&LayerMask::NameToLayer>("NameToLayer")
        .Method<static_cast<int32_t (*)(LayerMask)>(&LayerMask::op_Implicit)>("op_Implicit")
        .Method<static_cast<LayerMask (*)(int32_t)>(&LayerMask::op_Implicit)>("op_Implicit");

    // The INTERNAL_ methods are registered as private and the forms meant for scripts with the
    // default flags. The colour can be read and set, while the matrix has a getter alone.
    DefineClass(kEngineAssembly, "VeltoEngine", "Gizmos", kStaticSize)
        .Flags(kStatic)
        .Method<&Gizmos::INTERNAL_CALL_DrawLine>("INTERNAL_CALL_DrawLine", kMethodPrivate)
        .Method<&Gizmos::DrawLine>("DrawLine")
        .Method<&Gizmos::INTERNAL_CALL_DrawWireSphere>("INTERNAL_CALL_DrawWireSphere", kMethodPrivate)
        .Method<&Gizmos::DrawWireSphere>("DrawWireSphere")
        .Method<&Gizmos::INTERNAL_CALL_DrawSphere>("INTERNAL_CALL_DrawSphere", kMethodPrivate)
        .Method<&Gizmos::DrawSphere>("DrawSphere")
        .Method<&Gizmos::INTERNAL_CALL_DrawWireCube>("INTERNAL_CALL_DrawWireCube", kMethodPrivate)
        .Method<&Gizmos::DrawWireCube>("DrawWireCube")
        .Method<&Gizmos::INTERNAL_CALL_DrawCube>("INTERNAL_CALL_DrawCube", kMethodPrivate)
        .Method<&Gizmos::DrawCube>("DrawCube")
        .Method<&Gizmos::INTERNAL_get_color>("INTERNAL_get_color", kMethodPrivate)
        .Method<&Gizmos::INTERNAL_set_color>("INTERNAL_set_color", kMethodPrivate)
        .Method<&Gizmos::get_color>("get_color")
        .Method<&Gizmos::set_color>("set_color")
        .Method<&Gizmos::INTERNAL_get_matrix>("INTERNAL_get_matrix", kMethodPrivate)
        .Method<&Gizmos::get_matrix>("get_matrix");
}
