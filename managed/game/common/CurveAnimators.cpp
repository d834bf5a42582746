/*
 * Moves, scales, turns, lights or fades things by adding delta time to a clock, turning it into a
 * curve position and writing the sample to the target. The position, scale and fade animators
 * share a base with a playing flag: Play sets it, Stop clears it, and Update does nothing without
 * it. The rotation and light animators stand apart from that base and advance from their first
 * Update. Start values must be captured before the first evaluation, because non-additive results
 * are offsets from them.
 */
#include "managed/game/common/CurveAnimators.h"

#include "managed/engine-api/Application.h"
#include "managed/engine-api/Materials.h"
#include "managed/engine-api/Mathf.h"
#include "managed/engine-api/Sprites.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/common/ShaderProperties.h"

namespace Game
{
using namespace VeltoEngine;

namespace
{
float Sample(Ref<AnimationCurve> curve, float u)
{
    return curve->Evaluate(u);
}

Vector3 SampleAll(AnimationCurve* x, AnimationCurve* y, AnimationCurve* z, float u)
{
    return Vector3{Sample(x, u), Sample(y, u), Sample(z, u)};
}

// Compares the class pointer itself, so an object of a derived class does not match, and null
// gives false.
template <typename T> bool IsExactly(ambrel::Object* o)
{
    return o != nullptr && o->klass == ambrel::ClassOf<T>();
}
} // namespace

// Loop and PingPong stay within 0 to 1, while Once is not clamped, and callers take a Once result
// of 1 or more as the end. With duration 2 and t 2.5, PingPong gives 0.75, Loop 0.25 and Once
// 1.25. duration is a divisor and must not be zero.
float WrapTime(AnimationWrap wrap, float t, float duration)
{
    switch (wrap)
    {
    case AnimationWrap::PingPong:
        return Mathf::PingPong(t / duration, 1.0f);
    case AnimationWrap::Loop:
        return Mathf::Repeat(t / duration, 1.0f);
    case AnimationWrap::Once:
        return t / duration;
    }
    return 0.0f;
}

// ---- the base ---------------------------------------------------------------------------------------
void CurveAnimator::Ctor()
{
    playOnStart = true;
}

void CurveAnimator::Start()
{
    // The virtual call reaches the Play of the actual animator; a direct call would run the empty
    // one of this base.
    if (playOnStart)
        ambrel::CallVirtual<&CurveAnimator::Play>(this);
}

// ---- position -----------------------------------------------------------------------------------------
void PositionAnimator::Ctor()
{
    // C++ does not chain these Ctor methods, so the base one is called by hand; without it
    // playOnStart would not be set to true.
    CurveAnimator::Ctor();
    duration = 1.0f;
}

void PositionAnimator::Start()
{
    time = 0.0f;
    // Captured before Play, which evaluates at once and, when not additive, adds its sample to
    // startPosition.
    startPosition = get_transform()->get_localPosition();
    if (playOnStart)
        ambrel::CallVirtual<&CurveAnimator::Play>(this);
}

void PositionAnimator::Play()
{
    time = 0.0f;
    playing = true;
    // Applies the curve's first sample at once instead of leaving the object unchanged until the
    // next Update.
    CurveAnimator::Evaluate::Call(this, 0.0f);
}

void PositionAnimator::Stop()
{
    // The object stays where it is and time is kept. Play starts again from 0, while
    // set_IsPlaying(true) carries on from the kept time.
    playing = false;
}

void PositionAnimator::Update()
{
    if (!playing)
        return;
    time += Time::get_deltaTime();
    CurveAnimator::Evaluate::Call(this, time);
}

void PositionAnimator::Evaluate(float t)
{
    const float u = WrapTime(wrap, t, duration);
    // Only the flag changes here; the last sample is still written below. A late frame can
    // overshoot: with duration 2 and t 2.1 the curves are read at 1.05.
    if (wrap == AnimationWrap::Once && u >= 1.0f)
        playing = false;
    Transform* transform = get_transform();
    // Additive mode starts from the current position, so samples pile up call after call: a
    // constant 0.1 on x moves the object by 0.3 in three calls. Otherwise every call offsets the
    // same startPosition.
    const Vector3 from = additive ? transform->get_localPosition() : startPosition;
    transform->set_localPosition(from + SampleAll(curveX, curveY, curveZ, u));
}

// ---- scale ----------------------------------------------------------------------------------------------
void ScaleAnimator::Ctor()
{
    CurveAnimator::Ctor();
    duration = 1.0f;
}

void ScaleAnimator::Start()
{
    time = 0.0f;
    startScale = get_transform()->get_localScale();
    if (playOnStart)
        ambrel::CallVirtual<&CurveAnimator::Play>(this);
}

void ScaleAnimator::Play()
{
    time = 0.0f;
    playing = true;
    CurveAnimator::Evaluate::Call(this, 0.0f);
}

void ScaleAnimator::Stop()
{
    playing = false;
}

void ScaleAnimator::Update()
{
    if (!playing)
        return;
    time += Time::get_deltaTime();
    CurveAnimator::Evaluate::Call(this, time);
}

void ScaleAnimator::Evaluate(float t)
{
    const float u = WrapTime(wrap, t, duration);
    if (wrap == AnimationWrap::Once && u >= 1.0f)
        playing = false;
    Transform* transform = get_transform();
    // The sample is added to the scale, not multiplied: a start of 2 with a sample of 0.5 gives
    // 2.5, and a sample of 0 leaves the start scale as it was.
    const Vector3 from = additive ? transform->get_localScale() : startScale;
    transform->set_localScale(from + SampleAll(curveX, curveY, curveZ, u));
}

// ---- rotation -------------------------------------------------------------------------------------------
void RotationAnimator::Ctor()
{
    duration = 1.0f;
    randomStart = true;
}

void RotationAnimator::Start()
{
    time = 0.0f;
    Transform* transform = get_transform();
    // The random turn comes first, so startRotation holds the turned orientation and the curves
    // work from it.
    if (randomStart)
        transform->set_rotation(Random::get_rotation());
    startRotation = transform->get_rotation();
}

void RotationAnimator::Update()
{
    time += Time::get_deltaTime();
    const float u = WrapTime(wrap, time, duration);
    // With no playing flag in this class, a finished Once run disables the component to stop its
    // updates; the final rotation is still written below.
    if (wrap == AnimationWrap::Once && u >= 1.0f)
        set_enabled(false);
    Transform* transform = get_transform();
    const Quaternion from = additive ? transform->get_rotation() : startRotation;
    // The curve angles stand on the right of the product, so they turn about the axes of the from
    // rotation; swapping the factors would turn about the world axes.
    transform->set_rotation(from * Quaternion::Euler(SampleAll(curveX, curveY, curveZ, u)));
}

// ---- light --------------------------------------------------------------------------------------------
void LightAnimator::Ctor()
{
    duration = 1.0f;
    factor = 1.0f;
}

void LightAnimator::Start()
{
    time = 0.0f;
}

void LightAnimator::Update()
{
    float intensity;
    // time is tested before it is advanced, so the frame that crosses the end can sample a little
    // past 1: with duration 1, 0.99 plus 0.02 reads the curve at 1.01. Without loop, later frames
    // hold the value at 1.
    if (time <= duration)
    {
        time += Time::get_deltaTime();
        intensity = Sample(curve, time / duration) * factor;
    }
    else
        intensity = Sample(curve, 1.0f) * factor;
    Ref<ambrel::List> all = lights;
    for (int32_t i = 0; i < all->size; ++i)
    {
        Ref<Light> light = static_cast<Light*>(ambrel::ListGet(all, i));
        light->set_intensity(intensity);
    }
    // The restart drops the overshoot instead of carrying it over, and the next frame begins from
    // 0 plus its own delta.
    if (loop && time > duration)
        time = 0.0f;
}

// ---- fade -------------------------------------------------------------------------------------------------
void FadeAnimator::Ctor()
{
    CurveAnimator::Ctor();
    includeChildren = true;
}

void FadeAnimator::Awake()
{
    using UI::Image;
    using UI::Text;
    GameObject* go = get_gameObject();
    if (includeChildren)
    {
        ambrel::ArrayOf<Renderer*>* all = go->GetComponentsInChildren<Renderer>(true);
        // The first pass counts, so that the array can be made at its exact size. The second pass
        // must use the same test, or the index would run past that size or leave empty slots.
        int kept = 0;
        for (uintptr_t i = 0; i < all->length; ++i)
            if (IsExactly<MeshRenderer>((*all)[i]) || IsExactly<SpriteRenderer>((*all)[i]))
                ++kept;
        renderers = static_cast<ambrel::ArrayOf<Renderer*>*>(ambrel::NewArray(ambrel::ClassOf<Renderer>(), kept));
        kept = 0;
        for (uintptr_t i = 0; i < all->length; ++i)
            if (IsExactly<MeshRenderer>((*all)[i]) || IsExactly<SpriteRenderer>((*all)[i]))
                (*renderers)[kept++] = (*all)[i];
        images = go->GetComponentsInChildren<Image>(true);
        texts = go->GetComponentsInChildren<Text>(true);
    }
    else
    {
        auto one = [](ambrel::Class* klass, ambrel::Object* found)
        {
            ambrel::Array* a = ambrel::NewArray(klass, found != nullptr ? 1 : 0);
            if (found != nullptr)
                static_cast<ambrel::ArrayOf<ambrel::Object*>*>(a)->operator[](0) = found;
            return a;
        };
        renderers = static_cast<ambrel::ArrayOf<Renderer*>*>(
            one(ambrel::ClassOf<Renderer>(), go->GetComponent<SpriteRenderer>()));
        images = static_cast<ambrel::ArrayOf<Image*>*>(one(ambrel::ClassOf<Image>(), go->GetComponent<Image>()));
        texts = static_cast<ambrel::ArrayOf<Text*>*>(one(ambrel::ClassOf<Text>(), go->GetComponent<Text>()));
    }
    if (applyOnAwake)
        Apply(Sample(curve, 0.0f));
}

// Unlike the position and scale animators, this applies nothing at 0: the first change comes in
// the next Update, already one delta time into the curve. FadeAnimator has no Start of its own, so
// the base Start is what calls this.
void FadeAnimator::Play()
{
    time = 0.0f;
    playing = true;
}

void FadeAnimator::Stop()
{
    playing = false;
}

void FadeAnimator::Update()
{
    if (!playing)
        return;
    // Raw seconds: no duration, no wrapping, no end of its own.
    time += Time::get_deltaTime();
    Apply(Sample(curve, time));
}

void FadeAnimator::Apply(float alpha)
{
    for (uintptr_t i = 0; renderers != nullptr && i < renderers->length; ++i)
    {
        Ref<Renderer> renderer = (*renderers)[i];
        if (!renderer)
            continue;
        Material* material = renderer->get_material();
        const Color c = ReadColor(material);
        WriteColor(material, Color{c.r, c.g, c.b, alpha});
    }
    for (uintptr_t i = 0; images != nullptr && i < images->length; ++i)
    {
        const Color c = (*images)[i]->get_color();
        (*images)[i]->set_color(Color{c.r, c.g, c.b, alpha});
    }
    for (uintptr_t i = 0; texts != nullptr && i < texts->length; ++i)
    {
        const Color c = (*texts)[i]->get_color();
        (*texts)[i]->set_color(Color{c.r, c.g, c.b, alpha});
    }
}

Color FadeAnimator::ReadColor(Material* material)
{
    static ambrel::String* const main = ambrel::NewString(kMainColorProperty);
    static ambrel::String* const second = ambrel::NewString(kSecondColorProperty);
    if (material->HasProperty(main))
        return material->GetColor(main);
    if (material->HasProperty(second))
        return material->GetColor(second);
    // The magenta never reaches a material: with neither property present, WriteColor writes
    // nothing.
    return Color{1.0f, 0.0f, 1.0f, 1.0f};
}

void FadeAnimator::WriteColor(Material* material, Color color)
{
    static ambrel::String* const main = ambrel::NewString(kMainColorProperty);
    static ambrel::String* const second = ambrel::NewString(kSecondColorProperty);
    // Both tests run, unlike in ReadColor, so a material with both properties gets the main
    // colour's red, green and blue in the second one too.
    if (material->HasProperty(main))
        material->SetColor(main, color);
    if (material->HasProperty(second))
        material->SetColor(second, color);
}
} // namespace Game

AMBREL_CLASSES(GameCurveAnimators)
{
    using namespace ambrel;
    using namespace Game;
    const char* dll = kGameAssembly;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineEnum<int32_t>(dll, "Game", "AnimationWrap");
    DefineClass<CurveAnimator>(dll, "Game", "CurveAnimator")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Flags(kTypePublic | kTypeAbstract)
        .Field("playOnStart", &CurveAnimator::playOnStart)
        .Field("playing", &CurveAnimator::playing, kFieldPrivate)
        .Method<&CurveAnimator::Ctor>(".ctor")
        .Method<&CurveAnimator::Play>("Play", kVirtual)
        .Method<&CurveAnimator::Stop>("Stop", kVirtual)
        .Abstract<CurveAnimator::Evaluate>()
        .Method<&CurveAnimator::get_IsPlaying>("get_IsPlaying")
        .Method<&CurveAnimator::set_IsPlaying>("set_IsPlaying");
    DefineClass<PositionAnimator>(dll, "Game", "PositionAnimator")
        .Parent("Game", "CurveAnimator")
        .Field("curveX", &PositionAnimator::curveX)
        .Field("curveY", &PositionAnimator::curveY)
        .Field("curveZ", &PositionAnimator::curveZ)
        .Field("duration", &PositionAnimator::duration)
        .Field("additive", &PositionAnimator::additive)
        .Field("wrap", &PositionAnimator::wrap)
        .Field("time", &PositionAnimator::time, kFieldPrivate)
        .Field("startPosition", &PositionAnimator::startPosition, kFieldPrivate)
        .Method<&PositionAnimator::Ctor>(".ctor")
        .Method<&PositionAnimator::Play>("Play", kVirtual)
        .Method<&PositionAnimator::Stop>("Stop", kVirtual)
        .Method<&PositionAnimator::Evaluate>("Evaluate", kVirtual);
    DefineClass<ScaleAnimator>(dll, "Game", "ScaleAnimator")
        .Parent("Game", "CurveAnimator")
        .Field("curveX", &ScaleAnimator::curveX)
        .Field("curveY", &ScaleAnimator::curveY)
        .Field("curveZ", &ScaleAnimator::curveZ)
        .Field("duration", &ScaleAnimator::duration)
        .Field("additive", &ScaleAnimator::additive)
        .Field("wrap", &ScaleAnimator::wrap)
        .Field("time", &ScaleAnimator::time, kFieldPrivate)
        .Field("startScale", &ScaleAnimator::startScale, kFieldPrivate)
        .Method<&ScaleAnimator::Ctor>(".ctor")
        .Method<&ScaleAnimator::Play>("Play", kVirtual)
        .Method<&ScaleAnimator::Stop>("Stop", kVirtual)
        .Method<&ScaleAnimator::Evaluate>("Evaluate", kVirtual);
    DefineClass<RotationAnimator>(dll, "Game", "RotationAnimator")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("curveX", &RotationAnimator::curveX)
        .Field("curveY", &RotationAnimator::curveY)
        .Field("curveZ", &RotationAnimator::curveZ)
        .Field("duration", &RotationAnimator::duration)
        .Field("additive", &RotationAnimator::additive)
        .Field("wrap", &RotationAnimator::wrap)
        .Field("time", &RotationAnimator::time, kFieldPrivate)
        .Field("startRotation", &RotationAnimator::startRotation, kFieldPrivate)
        .Field("randomStart", &RotationAnimator::randomStart)
        .Method<&RotationAnimator::Ctor>(".ctor");
    // lights is an untyped List in C++, so its element type, Light, is named here for the runtime
    // and the field offset is passed explicitly.
    DefineClass<LightAnimator>(dll, "Game", "LightAnimator")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("curve", &LightAnimator::curve)
        .Field("duration", &LightAnimator::duration)
        .Field("factor", &LightAnimator::factor)
        .FieldOfGenericType("lights", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{"VeltoEngine", "Light"}}, detail::MemberOffset(&LightAnimator::lights))
        .Field("loop", &LightAnimator::loop)
        .Field("time", &LightAnimator::time, kFieldPrivate)
        .Method<&LightAnimator::Ctor>(".ctor");
    DefineClass<FadeAnimator>(dll, "Game", "FadeAnimator")
        .Parent("Game", "CurveAnimator")
        .Field("curve", &FadeAnimator::curve)
        .Field("renderers", &FadeAnimator::renderers)
        .Field("images", &FadeAnimator::images)
        .Field("texts", &FadeAnimator::texts)
        .Field("applyOnAwake", &FadeAnimator::applyOnAwake)
        .Field("time", &FadeAnimator::time, kFieldPrivate)
        .Field("includeChildren", &FadeAnimator::includeChildren)
        .Method<&FadeAnimator::Ctor>(".ctor")
        .Method<&FadeAnimator::Play>("Play", kVirtual)
        .Method<&FadeAnimator::Stop>("Stop", kVirtual)
        .Method<&FadeAnimator::Evaluate>("Evaluate", kVirtual);
}
