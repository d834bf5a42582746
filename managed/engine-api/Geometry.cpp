// Rect, Bounds, Ray and Plane: the Bounds internal calls, the plane ray cast,
// text and registration.
#include "managed/engine-api/FormatUtility.h"
#include "managed/engine-api/MathTypes.h"

namespace VeltoEngine
{
// Answers equality, text and spatial queries on four small geometry value types and binds them to
// their managed names. The Bounds queries are passed to the engine by address and their results
// converted on return, while the plane hit is worked out here with plain arithmetic. Equality
// unboxes the other object before comparing, and text goes through FormatArgs. No state is kept
// between calls. The registration block at the end pairs C++ members with managed names and must
// follow any change of signature.
bool Rect::Equals(Object* other) const
{
    // The result is tested before any field is read, so an object that does not unbox to a Rect
    // compares unequal instead of being dereferenced.
    const Rect* o = UnboxIf<Rect>(other);
    return o && FloatEquals(x, o->x) && FloatEquals(y, o->y) && FloatEquals(width, o->width) &&
           FloatEquals(height, o->height);
}

String* Rect::ToString() const
{
    // The boxed values must stay in placeholder order. F2 fixes two decimals, so an x of 1.5 is
    // written as 1.50.
    return FormatArgs("(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})",
                      {BoxSingle(x), BoxSingle(y), BoxSingle(width), BoxSingle(height)});
}

// The box handed to the engine is a copy: the engine never keeps a reference.
bool Bounds::Contains(Vector3 point) const
{
    // The method is const but the call takes a plain Bounds pointer, so a local supplies a
    // writable address. The point parameter is already this call's own copy and can be passed
    // directly.
    Bounds copy = *this;
    // The engine answers with a 32-bit integer, and any non-zero value counts as true. The
    // signature text and the function pointer type describe the same call and have to change
    // together.
    return AMBREL_ICALL(
               "VeltoEngine.Bounds::INTERNAL_CALL_Internal_Contains(VeltoEngine.Bounds&,VeltoEngine.Vector3&)",
               int32_t (*)(Bounds*, Vector3*))(&copy, &point) != 0;
}

float Bounds::SqrDistance(Vector3 point) const
{
    Bounds copy = *this;
    // The float comes back as the engine computed it, with no square root taken here.
    return AMBREL_ICALL(
        "VeltoEngine.Bounds::INTERNAL_CALL_Internal_SqrDistance(VeltoEngine.Bounds&,VeltoEngine.Vector3&)",
        float (*)(Bounds*, Vector3*))(&copy, &point);
}

bool Bounds::IntersectRay(Ray ray) const
{
    // The two-argument overload needs a float it can write to. This one takes the distance and is
    // dropped on return.
    float ignored = 0.0f;
    return IntersectRay(ray, ignored);
}

bool Bounds::IntersectRay(Ray ray, float& distance) const
{
    Bounds copy = *this;
    // The ray comes before the box here, the reverse of the other Bounds calls, where the box is
    // first. The engine writes the distance straight into the caller's variable.
    return AMBREL_ICALL("VeltoEngine.Bounds::INTERNAL_CALL_Internal_IntersectRay(VeltoEngine.Ray&,VeltoEngine.Bounds&,"
                        "System.Single&)",
                        int32_t (*)(Ray*, Bounds*, float*))(&ray, &copy, &distance) != 0;
}

Vector3 Bounds::ClosestPoint(Vector3 point) const
{
    Bounds copy = *this;
    return AMBREL_ICALL(
        "VeltoEngine.Bounds::INTERNAL_CALL_Internal_GetClosestPoint(VeltoEngine.Bounds&,VeltoEngine.Vector3&)",
        Vector3 (*)(Bounds*, Vector3*))(&copy, &point);
}

bool Bounds::Equals(Object* other) const
{
    const Bounds* o = UnboxIf<Bounds>(other);
    // Both vectors have to match; the corners are not compared, since center and extents already
    // define the box.
    return o && center.EqualsValue(o->center) && extents.EqualsValue(o->extents);
}

namespace
{
// Shared by both ToString overloads, so the wording stays the same whichever way the vectors are
// formatted.
constexpr const char* kBoundsFormat = "Center: {0}, Extents: {1}";
}

String* Bounds::ToString() const
{
    // The vectors are boxed and left for FormatArgs to turn into text.
    return FormatArgs(kBoundsFormat, {BoxValue(center), BoxValue(extents)});
}

String* Bounds::ToString(String* format) const
{
    // The placeholders carry no format of their own, so the caller's format is applied to each
    // vector first and the finished strings are inserted.
    return FormatArgs(kBoundsFormat, {center.ToString(format), extents.ToString(format)});
}

String* Ray::ToString() const
{
    return FormatArgs("Origin: {0}, Dir: {1}", {BoxValue(origin), BoxValue(direction)});
}

// Solves dot(normal, origin + enter * direction) + distance = 0 for enter. With normal (0,1,0),
// distance -2, origin (0,5,0) and direction (0,-1,0), a is -1 and originDistance is 5, so enter is
// (2 - 5) / -1 = 3 and the hit is at y = 2.
bool Plane::Raycast(Ray ray, float& enter) const
{
    const float a = ray.direction.x * normal.x + ray.direction.y * normal.y + ray.direction.z * normal.z;
    // A slope near zero means the ray runs along the plane. Dividing by it would give a huge or
    // infinite result, so this case leaves first, with enter still set.
    if (Mathf::Approximately(a, 0.0f))
    {
        enter = 0.0f;
        return false;
    }
    const float originDistance = ray.origin.x * normal.x + ray.origin.y * normal.y + ray.origin.z * normal.z;
    enter = (-distance - originDistance) / a;
    // A plane behind the origin gives false but leaves the negative value in enter: the same ray
    // pointing up yields -3. An origin lying on the plane gives 0, which is also false.
    return enter > 0.0f;
}
}

AMBREL_CLASSES(VeltoEngineGeometry)
{
    using namespace ambrel;
    using VeltoEngine::Bounds;
    using VeltoEngine::Plane;
    using VeltoEngine::Ray;
    using VeltoEngine::Rect;
    using VeltoEngine::Vector2;
    using VeltoEngine::Vector3;
    constexpr const char* kEngine = "VeltoEngine.dll";
    // For the methods that take the place of System.Object's virtual ones.
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;

    // Both constructors share the name .ctor and differ only by parameters. Contains is overloaded
    // in C++, so each entry needs a cast to pick the member it binds.
    DefineValueType<Rect>(kEngine, "VeltoEngine", "Rect")
        .Field("x", &Rect::x)
        .Field("y", &Rect::y)
        .Field("width", &Rect::width)
        .Field("height", &Rect::height)
        .Method<&Rect::Ctor>(".ctor")
        .Method<&Rect::CtorCopy>(".ctor")
        .Method<&Rect::MinMaxRect>("MinMaxRect")
        .Method<&Rect::get_x>("get_x")
        .Method<&Rect::set_x>("set_x")
        .Method<&Rect::get_y>("get_y")
        .Method<&Rect::set_y>("set_y")
        .Method<&Rect::get_width>("get_width")
        .Method<&Rect::set_width>("set_width")
        .Method<&Rect::get_height>("get_height")
        .Method<&Rect::set_height>("set_height")
        .Method<&Rect::get_position>("get_position")
        .Method<&Rect::get_min>("get_min")
        .Method<&Rect::get_xMin>("get_xMin")
        .Method<&Rect::get_yMin>("get_yMin")
        .Method<&Rect::get_xMax>("get_xMax")
        .Method<&Rect::get_yMax>("get_yMax")
        .Method<&Rect::get_max>("get_max")
        .Method<&Rect::get_center>("get_center")
        .Method<&Rect::get_size>("get_size")
        .Method<static_cast<bool (Rect::*)(Vector2) const>(&Rect::Contains)>("Contains")
        .Method<static_cast<bool (Rect::*)(Vector3) const>(&Rect::Contains)>("Contains")
        .Method<&Rect::Overlaps>("Overlaps")
        .Method<&Rect::op_Equality>("op_Equality")
        .Method<&Rect::op_Inequality>("op_Inequality")
        .Method<&Rect::GetHashCode>("GetHashCode", kVirtual)
        .Method<&Rect::Equals>("Equals", kVirtual)
        .Method<&Rect::ToString>("ToString", kVirtual);

    // Only the ToString without arguments is registered as virtual; the one taking a format is an
    // ordinary overload.
    DefineValueType<Bounds>(kEngine, "VeltoEngine", "Bounds")
        .Field("center", &Bounds::center)
        .Field("extents", &Bounds::extents)
        .Method<&Bounds::Ctor>(".ctor")
        .Method<&Bounds::get_center>("get_center")
        .Method<&Bounds::set_center>("set_center")
        .Method<&Bounds::get_extents>("get_extents")
        .Method<&Bounds::set_extents>("set_extents")
        .Method<&Bounds::get_size>("get_size")
        .Method<&Bounds::set_size>("set_size")
        .Method<&Bounds::get_min>("get_min")
        .Method<&Bounds::get_max>("get_max")
        .Method<&Bounds::SetMinMax>("SetMinMax")
        .Method<&Bounds::set_min>("set_min")
        .Method<&Bounds::set_max>("set_max")
        .Method<static_cast<void (Bounds::*)(Vector3)>(&Bounds::Encapsulate)>("Encapsulate")
        .Method<static_cast<void (Bounds::*)(Bounds)>(&Bounds::Encapsulate)>("Encapsulate")
        .Method<static_cast<void (Bounds::*)(float)>(&Bounds::Expand)>("Expand")
        .Method<static_cast<void (Bounds::*)(Vector3)>(&Bounds::Expand)>("Expand")
        .Method<&Bounds::Intersects>("Intersects")
        .Method<&Bounds::Contains>("Contains")
        .Method<&Bounds::SqrDistance>("SqrDistance")
        .Method<static_cast<bool (Bounds::*)(Ray) const>(&Bounds::IntersectRay)>("IntersectRay")
        .Method<static_cast<bool (Bounds::*)(Ray, float&) const>(&Bounds::IntersectRay)>("IntersectRay")
        .Method<&Bounds::ClosestPoint>("ClosestPoint")
        .Method<&Bounds::op_Equality>("op_Equality")
        .Method<&Bounds::op_Inequality>("op_Inequality")
        .Method<&Bounds::GetHashCode>("GetHashCode", kVirtual)
        .Method<&Bounds::Equals>("Equals", kVirtual)
        .Method<static_cast<String* (Bounds::*)() const>(&Bounds::ToString)>("ToString", kVirtual)
        .Method<static_cast<String* (Bounds::*)(String*) const>(&Bounds::ToString)>("ToString");

    DefineValueType<Ray>(kEngine, "VeltoEngine", "Ray")
        .Field("origin", &Ray::origin)
        .Field("direction", &Ray::direction)
        .Method<&Ray::Ctor>(".ctor")
        .Method<&Ray::get_origin>("get_origin")
        .Method<&Ray::get_direction>("get_direction")
        .Method<&Ray::GetPoint>("GetPoint")
        .Method<&Ray::ToString>("ToString", kVirtual);

    // Raycast's enter is a reference parameter, so managed callers receive the distance through
    // it.
    DefineValueType<Plane>(kEngine, "VeltoEngine", "Plane")
        .Field("normal", &Plane::normal)
        .Field("distance", &Plane::distance)
        .Method<&Plane::Ctor>(".ctor")
        .Method<&Plane::get_normal>("get_normal")
        .Method<&Plane::get_distance>("get_distance")
        .Method<&Plane::Raycast>("Raycast");
}
