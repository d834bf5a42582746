#include "tests/managed/game-support/tween/EntryTestSupport.h"

#include "managed/game-support/tween/TweenDispatch.h"

#include <cmath>
#include <sstream>

namespace tweentest
{
Gauge* NewGauge()
{
    return VE::New<Gauge>();
}

Transform* NewTransform(TweenWorld& world, const char* name, Vector3 position)
{
    Transform* t = world.NewGameObject(name)->get_transform();
    t->set_position(position);
    return t;
}

VE::Material* NewColorMaterial()
{
    auto* m = static_cast<VE::Material*>(ambrel::NewObject(VE::ManagedClassOf<VE::Material>()));
    m->CtorWithContents(Name("Shader \"Tests/Tinted\" {\nProperties { _Color (\"c\", Color) = (1,1,1,1) "
                             "_Tint (\"t\", Color) = (0,0,0,1) }\nSubShader {\nPass {\n"
                             "Program \"vp\" { SubProgram \"gles3 \" { \"!!GLES3 vertex\" } }\n"
                             "Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } }\n}\n}\n}\n"));
    return m;
}

Tweener* Build(ambrel::Object* target, float duration, TweenParameters* p)
{
    return VE::New<Tweener>(target, duration, p);
}

ambrel::String* Name(const char* text)
{
    return ambrel::NewString(text);
}

namespace
{
template <typename V> std::string Text(const V& v, int n)
{
    const float* f = reinterpret_cast<const float*>(&v);
    std::ostringstream out;
    out << "(";
    for (int i = 0; i < n; ++i)
        out << (i ? ", " : "") << f[i];
    out << ")";
    return out.str();
}

template <typename V>::testing::AssertionResult NearN(const V& actual, const V& expected, float tolerance, int n)
{
    const float* a = reinterpret_cast<const float*>(&actual);
    const float* e = reinterpret_cast<const float*>(&expected);
    for (int i = 0; i < n; ++i)
        if (!(std::fabs(a[i] - e[i]) <= tolerance))
            return ::testing::AssertionFailure() << Text(actual, n) << " is not " << Text(expected, n);
    return ::testing::AssertionSuccess();
}
} // namespace

::testing::AssertionResult Near(Vector3 actual, Vector3 expected, float tolerance)
{
    return NearN(actual, expected, tolerance, 3);
}

::testing::AssertionResult Near(Vector4 actual, Vector4 expected, float tolerance)
{
    return NearN(actual, expected, tolerance, 4);
}

float YawOf(Quaternion q)
{
    const float degrees = 2.0f * std::atan2(q.y, q.w) * 57.29578f;
    return std::fmod(degrees + 720.0f, 360.0f);
}
} // namespace tweentest

AMBREL_REGISTER(TweenEntryTestClasses)
{
    using namespace ambrel;
    using tweentest::DoublingGauge;
    using tweentest::Gauge;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineClass<Gauge>(tweentest::kTestAssembly, "TweenTests", "Gauge")
        .Field("level", &Gauge::level)
        .Field("count", &Gauge::count)
        .Field("offset", &Gauge::offset)
        .Field("point", &Gauge::point)
        .Field("rect", &Gauge::rect)
        .Field("tint", &Gauge::tint)
        .Field("hidden", &Gauge::hidden)
        .Field("writeOnly", &Gauge::writeOnly)
        .Field("levelWrites", &Gauge::levelWrites)
        .Method<&Gauge::get_level>("get_level")
        .Method<&Gauge::set_level>("set_level", kVirtual)
        .Method<&Gauge::get_count>("get_count")
        .Method<&Gauge::set_count>("set_count")
        .Method<&Gauge::get_offset>("get_offset")
        .Method<&Gauge::set_offset>("set_offset")
        .Method<&Gauge::get_point>("get_point")
        .Method<&Gauge::set_point>("set_point")
        .Method<&Gauge::get_rect>("get_rect")
        .Method<&Gauge::set_rect>("set_rect")
        .Method<&Gauge::get_tint>("get_tint")
        .Method<&Gauge::set_tint>("set_tint")
        .Method<&Gauge::get_readOnly>("get_readOnly")
        .Method<&Gauge::set_writeOnly>("set_writeOnly")
        .Method<&Gauge::get_hidden>("get_hidden", kMethodPrivate)
        .Method<&Gauge::set_hidden>("set_hidden", kMethodPrivate);
    Tween::Dispatch::Add<&Gauge::get_level>();
    Tween::Dispatch::Add<&Gauge::set_level>();
    DefineClass<DoublingGauge>(tweentest::kTestAssembly, "TweenTests", "DoublingGauge")
        .Parent("TweenTests", "Gauge")
        .Method<&DoublingGauge::set_level>("set_level", kVirtual);
}
