// Tweens: the values a colour or float tween sends frame by frame, channel
// choices, unscaled time, an inactive host, a second start that stops the
// first, and the missing host or receiver.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/player/TimeManager.h"
#include "managed/ui/Tweens.h"
#include "tests/managed/ui/UITestSupport.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace tweentest
{
// One journal shared by every receiver, so values from two tweens land in the order they were
// sent. It outlives a test, which is why the fixture and the tests clear it before they measure.
std::vector<std::string>& Values()
{
    static std::vector<std::string> values;
    return values;
}

// The target of the tween callbacks. It turns a value into text with two decimals, so expected
// sequences compare as strings and small float errors in the progress vanish in the rounding.
struct Receiver : ambrel::Object
{
    // Prefixes the float lines, so that two tweens running in one test can be told apart.
    int32_t id;
    void OnFloat(float v)
    {
        char b[48];
        std::snprintf(b, sizeof b, "%d:%.2f", id, double(v));
        Values().push_back(b);
    }
    void OnColor(VeltoEngine::Color c)
    {
        char b[96];
        std::snprintf(b, sizeof b, "(%.2f %.2f %.2f %.2f)", double(c.r), double(c.g), double(c.b), double(c.a));
        Values().push_back(b);
    }
};

// Adds nothing to MonoBehaviour: a driver needs a behaviour on a game object to attach to, and its
// active state and lifetime are what the tests vary.
struct TweenHost : VeltoEngine::MonoBehaviour
{
};
} // namespace tweentest

AMBREL_MANAGED_NAME(tweentest::Receiver, "Tests", "TweenReceiver")
AMBREL_MANAGED_NAME(tweentest::TweenHost, "Tests", "TweenHost")

AMBREL_REGISTER(UITweenTestClasses)
{
    using namespace ambrel;
    // Callback finds these methods by their registered names, so a rename has to be made in both
    // places.
    DefineClass<tweentest::Receiver>(uitest::kTestAssembly, "Tests", "TweenReceiver")
        .Field("id", &tweentest::Receiver::id)
        .Method<&tweentest::Receiver::OnFloat>("OnFloat")
        .Method<&tweentest::Receiver::OnColor>("OnColor");
    DefineClass<tweentest::TweenHost>(uitest::kTestAssembly, "Tests", "TweenHost")
        .Parent("VeltoEngine", "MonoBehaviour");
}

namespace
{
using namespace uitest;
using namespace VeltoEngine::UI;
using tweentest::Values;
using Lines = std::vector<std::string>;

// Binds a new receiver to a one-argument action. The argument class must match the parameter of
// the named method: Single for OnFloat, Color for OnColor.
ambrel::Delegate* Callback(const char* method, ambrel::Class* argument, int32_t id = 0)
{
    auto* r = static_cast<tweentest::Receiver*>(ambrel::NewObject(VE::ManagedClassOf<tweentest::Receiver>()));
    r->id = id;
    return VE::Events::NewEventAction(VE::Events::EventActionClass({argument}), r, DeclaredMethod(r->klass, method, 1));
}

FloatTweenSpec FloatTween(float from, float to, float duration, int32_t id = 0)
{
    FloatTweenSpec t{};
    t.set_startValue(from);
    t.set_targetValue(to);
    t.set_duration(duration);
    t.AddReceiver(Callback("OnFloat", ambrel::FindClass(ambrel::GetCorlib(), "System", "Single"), id));
    return t;
}

class TweenTest : public ::testing::Test
{
protected:
    // The driver is attached before any test starts a tween, and the journal is cleared last, so a
    // test begins with no values.
    void SetUp() override
    {
        host = world.Add<tweentest::TweenHost>(world.NewGameObject("Host"));
        driver = TweenDriver::NewFloat();
        driver->Attach(host);
        // Frames of 0.05 s from here on (the clock's first frames are its own).
        for (int i = 0; i < 4; ++i)
            world.Frame(0.05);
        // The expected values rest on this step: 0.05 s of a 0.1 s tween is a progress of 0.50 per
        // frame.
        ASSERT_FLOAT_EQ(world.Time().GetDeltaTime(), 0.05f);
        Values().clear();
    }

    UIWorld world;
    tweentest::TweenHost* host = nullptr;
    TweenDriver* driver = nullptr;
};

// Start sends the first step itself, before any frame runs. With 0.2 s that is 0.25, the next
// three frames bring 0.50, 0.75 and 1.00, and the frame after sends the target once more. A zero
// or negative duration has no steps and leaves just that final send.
TEST_F(TweenTest, AFloatTweenSendsOneFramesProgressEachFrameThenTheTargetTwice)
{
    struct Case
    {
        float duration;
        Lines values;
    } cases[] = {
        {0.1f, {"0:0.50", "0:1.00", "0:1.00"}},
        {0.2f, {"0:0.25", "0:0.50", "0:0.75", "0:1.00", "0:1.00"}},
        {0.0f, {"0:1.00"}},
        {-1.0f, {"0:1.00"}},
    };
    for (const Case& c : cases)
    {
        Values().clear();
        driver->Start(FloatTween(0.0f, 1.0f, c.duration));
        for (int i = 0; i < 8; ++i)
            world.Frame(0.05);
        EXPECT_EQ(Values(), c.values) << "duration " << c.duration;
    }
}

// The start is (1 0 0 0) and the target (0 1 0 1). At half way RGB blends the first three channels
// and keeps the start's alpha of 0, while Alpha keeps 1 0 0 and blends alpha to 0.50.
TEST_F(TweenTest, ColourChannelsThatDoNotTweenKeepTheStartColour)
{
    ambrel::Class* color = VE::ManagedClassOf<VE::Color>();
    struct Case
    {
        ColorTweenChannels channels;
        const char* half;
    } cases[] = {
        {ColorTweenChannels::All, "(0.50 0.50 0.00 0.50)"},
        {ColorTweenChannels::RGB, "(0.50 0.50 0.00 0.00)"},
        {ColorTweenChannels::Alpha, "(1.00 0.00 0.00 0.50)"},
    };
    for (const Case& c : cases)
    {
        ColorTweenSpec t{};
        t.set_startColor(VE::Color{1, 0, 0, 0});
        t.set_targetColor(VE::Color{0, 1, 0, 1});
        t.set_channels(c.channels);
        t.set_duration(0.1f);
        Values().clear();
        t.Apply(0.5f);
        EXPECT_EQ(Values(), Lines{}) << "no receiver, nothing sent";
        t.AddReceiver(Callback("OnColor", color));
        EXPECT_TRUE(t.HasReceiver());
        t.Apply(0.5f);
        // A progress beyond 1 still sends a value; the check below counts it but does not compare
        // it.
        t.Apply(7.0f);
        ASSERT_EQ(Values().size(), 2u);
        EXPECT_EQ(Values()[0], c.half) << int(c.channels);
    }
    // Driven: alpha rises while red, green and blue stay.
    ColorTweenSpec t{};
    t.set_startColor(VE::Color{1, 0, 0, 0});
    t.set_targetColor(VE::Color{0, 1, 0, 1});
    t.set_channels(ColorTweenChannels::Alpha);
    t.set_duration(0.1f);
    t.AddReceiver(Callback("OnColor", color));
    TweenDriver* colors = TweenDriver::NewColor();
    colors->Attach(host);
    Values().clear();
    // Sends the 0.50 line at once; the two frames that follow send 1.00 twice.
    colors->Start(t);
    world.Frame(0.05);
    world.Frame(0.05);
    EXPECT_EQ(Values(), (Lines{"(1.00 0.00 0.00 0.50)", "(1.00 0.00 0.00 1.00)", "(1.00 0.00 0.00 1.00)"}));
}

TEST_F(TweenTest, AnInactiveHostSetsTheTargetAtOnce)
{
    VE::GameObject* parent = world.NewGameObject("Hidden");
    // The host itself stays enabled and becomes inactive through its parent.
    host->get_transform()->SetParent(parent->get_transform(), false);
    parent->SetActive(false);
    driver->Start(FloatTween(2.0f, 4.0f, 0.1f));
    EXPECT_EQ(Values(), Lines{"0:4.00"});
    parent->SetActive(true);
    world.Frame(0.05);
    world.Frame(0.05);
    EXPECT_EQ(Values(), Lines{"0:4.00"}) << "no coroutine ran";
}

// The first tween gets 0.25 from Start and 0.50 from one frame. The second then sends 10 + 0.5 *
// 10 = 15 at once, and the five frames are enough to show any further line from the first.
TEST_F(TweenTest, ASecondStartStopsTheFirst)
{
    driver->Start(FloatTween(0.0f, 1.0f, 0.2f, 1));
    world.Frame(0.05);
    driver->Start(FloatTween(10.0f, 20.0f, 0.1f, 2));
    for (int i = 0; i < 5; ++i)
        world.Frame(0.05);
    EXPECT_EQ(Values(), (Lines{"1:0.25", "1:0.50", "2:15.00", "2:20.00", "2:20.00"}));
}

TEST_F(TweenTest, UnscaledTimeCompletesWhileTheGameIsPaused)
{
    world.Time().SetTimeScale(0.0f);
    // Runs one frame at scale zero before the tweens start, so the first step of the scaled one
    // already sees no time passing.
    world.Frame(0.05);
    FloatTweenSpec unscaled = FloatTween(0.0f, 1.0f, 0.1f, 1);
    unscaled.set_useUnscaledTime(true);
    driver->Start(unscaled);
    TweenDriver* other = TweenDriver::NewFloat();
    other->Attach(host);
    // Shares the host with the first driver without stopping its tween. Its progress stays at
    // zero, so it sends 0.00 on Start and in all four frames, while the unscaled one ends after
    // two.
    other->Start(FloatTween(0.0f, 1.0f, 0.1f, 2));
    for (int i = 0; i < 4; ++i)
        world.Frame(0.05);
    world.Time().SetTimeScale(1.0f);
    EXPECT_EQ(Values(), (Lines{"1:0.50", "2:0.00", "1:1.00", "2:0.00", "1:1.00", "2:0.00", "2:0.00", "2:0.00"}));
}

TEST_F(TweenTest, WithoutAHostOrAReceiverNothingIsSent)
{
    TweenDriver* lone = TweenDriver::NewFloat();
    LogRecorder log;
    lone->Start(FloatTween(0.0f, 1.0f, 0.1f));
    EXPECT_EQ(log.Count("without a host"), 1u);
    FloatTweenSpec silent{};
    silent.set_duration(0.1f);
    // A tween without a receiver may be started and run; it just sends nothing.
    driver->Start(silent);
    world.Frame(0.05);
    world.Frame(0.05);
    EXPECT_EQ(Values(), Lines{});
    // The driver keeps its attachment to the destroyed host, and the next Start must log the
    // message again, bringing the running count to two.
    VE::EngineObject::DestroyImmediate(host);
    driver->Start(FloatTween(0.0f, 1.0f, 0.1f));
    EXPECT_EQ(log.Count("without a host"), 2u) << "a destroyed host counts as none";
}
} // namespace
