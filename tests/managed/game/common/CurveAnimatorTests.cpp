// The curve animators in a playing world: normalised time for each wrap, a
// position animator that plays once and stops at its end, one that loops,
// the additive form, a rotation that returns to its start at every whole
// duration, and the fade's colour lookup on materials.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/GI/Light.h"
#include "managed/engine-api/AnimationCurves.h"
#include "managed/engine-api/Application.h"
#include "managed/game/common/CurveAnimators.h"
#include "managed/ui/Image.h"
#include "tests/managed/game/play/LevelTestWorld.h"

#include <gtest/gtest.h>

namespace
{
namespace VE = VeltoEngine;
using Game::AnimationWrap;

// Straight line from `from` to `to` over one unit of time, so Ramp(0.5, 1) reads 0.625 at 0.25.
VE::AnimationCurve* Ramp(float from, float to)
{
    return VE::AnimationCurve::Linear(0.0f, from, 1.0f, to);
}
// Zero at every time: an axis driven by it keeps its start value, which is why the mover's y stays
// at 2.
VE::AnimationCurve* Flat()
{
    return VE::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 0.0f);
}
// 0 at both ends, up to `peak` halfway.
VE::AnimationCurve* Bump(float peak)
{
    // The array is allocated first and its three elements are then built in place by Ctor. The
    // zero tangents level the curve at both ends and at the peak, so it never rises above `peak`.
    auto* keys = static_cast<ambrel::ArrayOf<VE::Keyframe>*>(ambrel::NewArray(ambrel::ClassOf<VE::Keyframe>(), 3));
    (*keys)[0].Ctor(0.0f, 0.0f, 0.0f, 0.0f);
    (*keys)[1].Ctor(0.5f, peak, 0.0f, 0.0f);
    (*keys)[2].Ctor(1.0f, 0.0f, 0.0f, 0.0f);
    return ambrel::New<VE::AnimationCurve>(keys);
}

TEST(CurveAnimatorTime, EachWrapMapsSecondsToNormalisedTime)
{
    leveltest::LevelWorld world; // the runtime for the curve calls elsewhere
    // `u` is the expected result. Once is not clamped: 3 s of 2 s gives 1.5, and callers see the
    // end as a value of 1 or more. Loop keeps the fraction, so 3 / 2 = 1.5 becomes 0.5. PingPong
    // runs back on the second pass, so 1.25 becomes 0.75. A value outside the enum gives 0.
    struct Case
    {
        AnimationWrap wrap;
        float t, duration, u;
    } cases[] = {
        {AnimationWrap::Once, 1.0f, 2.0f, 0.5f},    {AnimationWrap::Once, 3.0f, 2.0f, 1.5f},
        {AnimationWrap::Loop, 2.25f, 1.0f, 0.25f},  {AnimationWrap::Loop, 3.0f, 2.0f, 0.5f},
        {AnimationWrap::PingPong, 1.25f, 1.0f, 0.75f}, {AnimationWrap::PingPong, 0.5f, 1.0f, 0.5f},
        {static_cast<AnimationWrap>(7), 1.25f, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Game::WrapTime(c.wrap, c.t, c.duration), c.u) << int(c.wrap) << " at " << c.t;
}

class CurveAnimatorTest : public ::testing::Test
{
protected:
    // The start position is not the origin, so an offset added to it can be told from an absolute
    // position: with the ramp on x, normalised time u puts x at 1 + u.
    Game::PositionAnimator* NewMover(AnimationWrap wrap, float duration, bool additive = false)
    {
        VE::GameObject* go = world.NewGameObject("Mover");
        go->get_transform()->set_localPosition(VE::Vector3{1.0f, 2.0f, 3.0f});
        auto* mover = world.Add<Game::PositionAnimator>(go);
        mover->curveX = Ramp(0.0f, 1.0f);
        mover->curveY = Flat();
        mover->curveZ = Flat();
        mover->wrap = wrap;
        mover->duration = duration;
        mover->additive = additive;
        return mover;
    }
    // The first frames of a world run with the clock's start-up step; after
    // them each frame takes the step it is given.
    void SettleClock() { world.Frames(3, 0.25); }
    static float X(VE::Component* c) { return c->get_transform()->get_localPosition().x; }

    leveltest::LevelWorld world;
};

TEST_F(CurveAnimatorTest, APositionPlayedOnceFollowsItsCurveAndStopsAtTheEnd)
{
    Game::PositionAnimator* mover = NewMover(AnimationWrap::Once, 2.0f);
    EXPECT_TRUE(mover->playOnStart) << "the default";
    SettleClock();
    // The mover has already been playing during the settling frames, so its time is set back here.
    // 0.25 is exact in binary, which lets the checks below compare times with plain equality.
    mover->time = 0.0f; // from here quarter seconds add up exactly
    while (mover->time < 1.0f)
        world.Frame(0.25);
    ASSERT_EQ(mover->time, 1.0f);
    EXPECT_TRUE(mover->get_IsPlaying());
    EXPECT_FLOAT_EQ(X(mover), 1.5f) << "half way: offset 0.5 from the start position";
    EXPECT_FLOAT_EQ(mover->get_transform()->get_localPosition().y, 2.0f);
    // Ends only if the animator still stores the time that finishes the run. If it stopped short
    // of 2.0, time would stand and this loop would not end.
    while (mover->time < 2.0f)
        world.Frame(0.25);
    EXPECT_FALSE(mover->get_IsPlaying()) << "normalised time reached 1";
    EXPECT_FLOAT_EQ(X(mover), 2.0f) << "the end value is still applied";
    // One more second of frames: a mover still running would reach 3.0.
    world.Frames(4, 0.25);
    EXPECT_EQ(mover->time, 2.0f) << "stopped: time stands";
    EXPECT_FLOAT_EQ(X(mover), 2.0f);

    mover->Play();
    EXPECT_TRUE(mover->get_IsPlaying());
    EXPECT_FLOAT_EQ(X(mover), 1.0f) << "Play evaluates time 0 at once";
    mover->Stop();
    world.Frames(2, 0.25);
    EXPECT_FLOAT_EQ(X(mover), 1.0f);
}

TEST_F(CurveAnimatorTest, ALoopStartsOverAndTheAdditiveFormAccumulates)
{
    Game::PositionAnimator* loop = NewMover(AnimationWrap::Loop, 1.0f);
    Game::PositionAnimator* adding = NewMover(AnimationWrap::Loop, 1.0f, true);
    // A constant curve makes the total depend on the number of evaluations alone, not on where in
    // the pass each one falls.
    adding->curveX = VE::AnimationCurve::Linear(0.0f, 0.5f, 1.0f, 0.5f); // always +0.5
    SettleClock();
    loop->time = 0.0f;
    // Read after settling, because the additive mover has already moved during those frames.
    const float before = X(adding);
    int frames = 0;
    // Nine frames. `time` itself is not folded back and grows to 2.25; only the normalised time
    // wraps, to 0.25. The additive mover gains 9 x 0.5 = 4.5 meanwhile.
    while (loop->time < 2.25f)
    {
        world.Frame(0.25);
        ++frames;
    }
    EXPECT_TRUE(loop->get_IsPlaying()) << "a loop never stops";
    EXPECT_FLOAT_EQ(X(loop), 1.25f) << "2.25 s is a quarter into the third pass";
    EXPECT_FLOAT_EQ(X(adding), before + 0.5f * float(frames)) << "each evaluation adds its offset again";
}

TEST_F(CurveAnimatorTest, ALoopingRotationReturnsToItsStartAtEveryWholeDuration)
{
    VE::GameObject* go = world.NewGameObject("Spinner");
    const VE::Quaternion start = VE::Quaternion::Euler(0.0f, 0.0f, 30.0f);
    go->get_transform()->set_rotation(start);
    auto* spinner = world.Add<Game::RotationAnimator>(go);
    EXPECT_TRUE(spinner->randomStart) << "the default";
    spinner->randomStart = false;
    spinner->curveX = Flat();
    spinner->curveY = Flat();
    spinner->curveZ = Bump(90.0f);
    spinner->wrap = AnimationWrap::Loop;
    SettleClock();
    spinner->time = 0.0f;
    while (spinner->time < 0.5f)
        world.Frame(0.25);
    const float halfway = spinner->get_transform()->get_eulerAngles().z;
    // A loose bound on purpose: the duration is left at its default, and the test asks only for a
    // clear turn away from 30 degrees.
    EXPECT_GT(halfway, 30.5f) << "the bump turned it";
    for (int pass = 0; pass < 2; ++pass)
    {
        // Steps at least one frame, then on to the next whole second, where the bump is back at 0
        // and only the start rotation remains. The first pass needs two frames from 0.5.
        do
            world.Frame(0.25);
        while (spinner->time != std::floor(spinner->time));
        EXPECT_EQ(spinner->get_transform()->get_rotation(), start) << "at " << spinner->time << " s";
        world.Frame(0.25);
    }

    // The end of a run shows in the enabled flag here, where the position animator is asked
    // through get_IsPlaying.
    spinner->wrap = AnimationWrap::Once;
    world.Frames(8, 0.25);
    EXPECT_FALSE(spinner->get_enabled()) << "a single run disables the component at its end";
}
TEST_F(CurveAnimatorTest, ALightHoldsItsLastValueUnlessItLoops)
{
    // Builds an animator driving a single lamp. With the ramp from 0.5 to 1 and factor 2,
    // intensity runs from 1 to 2.
    auto light = [&](bool loop)
    {
        auto* lights = world.Add<Game::LightAnimator>(world.NewGameObject(loop ? "Looping" : "Once"));
        auto* lamp = world.Add<VE::Light>(world.NewGameObject("Lamp"));
        lights->curve = Ramp(0.5f, 1.0f);
        lights->factor = 2.0f;
        lights->loop = loop;
        lights->lights = ambrel::NewList(ambrel::ClassOf<VE::Light>());
        ambrel::ListAdd(lights->lights, lamp);
        // Hands back the native light behind the managed one, so the tests read the intensity the
        // engine holds. The casts are unchecked and rely on `lamp` being a Light.
        return std::make_pair(lights, &*static_cast<::Light*>(static_cast<::Object*>(lamp->m_CachedPtr)));
    };
    auto [held, heldLamp] = light(false);
    auto [looped, loopedLamp] = light(true);
    SettleClock();
    held->time = 0.0f;
    looped->time = 0.0f;
    world.Frame(0.25);
    // A quarter into the ramp: 0.625 x 2 = 1.25.
    EXPECT_FLOAT_EQ(heldLamp->GetIntensity(), (0.5f + 0.5f * 0.25f) * 2.0f);
    world.Frames(8, 0.25);
    EXPECT_GT(held->time, held->duration);
    EXPECT_FLOAT_EQ(heldLamp->GetIntensity(), 2.0f) << "curve(1) x factor after the end";
    // Unlike the looping position animator, whose time keeps growing, this one keeps its time
    // within the duration.
    EXPECT_LE(looped->time, looped->duration) << "a loop starts over";
}

TEST_F(CurveAnimatorTest, AFadeSetsTheAlphaOfItsImagesAlongRawSeconds)
{
    VE::GameObject* go = world.NewGameObject("Faded");
    go->AddComponent<VE::RectTransform>();
    auto* image = world.Add<VE::UI::Image>(go);
    image->set_color(VE::Color{0.2f, 0.4f, 0.6f, 1.0f});
    auto* fade = go->AddComponent<Game::FadeAnimator>(); // wakes at once: no curve to apply yet
    fade->curve = VE::AnimationCurve::Linear(0.0f, 1.0f, 4.0f, 0.0f);
    fade->includeChildren = false;
    // Run again by hand now that includeChildren is off, so the image and renderer arrays checked
    // below reflect that setting.
    fade->Awake();
    ASSERT_EQ(fade->images->length, 1u);
    EXPECT_EQ(fade->renderers->length, 0u) << "no sprite renderer on the object";
    SettleClock();
    fade->Play();
    world.Frames(4, 0.25);
    EXPECT_FLOAT_EQ(fade->time, 1.0f);
    const VE::Color c = image->get_color();
    // The curve falls from 1 to 0 over four seconds, so one second in it reads 0.75. Red and blue
    // must come through unchanged, since only alpha is animated.
    EXPECT_FLOAT_EQ(c.a, 0.75f) << "curve(1 s), no duration";
    EXPECT_FLOAT_EQ(c.r, 0.2f);
    EXPECT_FLOAT_EQ(c.b, 0.6f);
    // Had the fade gone on, four more frames would bring alpha down to 0.5.
    fade->Stop();
    world.Frames(4, 0.25);
    EXPECT_FLOAT_EQ(image->get_color().a, 0.75f);
}
} // namespace
