// VeltoEngine.ParticleSystem's start size: the scalar that scales the whole
// start-size curve, stored unclamped, and the exception of a destroyed system.
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/particles/ParticleSystem.h"
#include "managed/engine-api/Particles.h"
#include "tests/bindings/BindingTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace VE = VeltoEngine;
using bindingtest::ExceptionMessage;

class ParticleSystemBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bindingtest::StartScriptBindings();
    }
};

// The size reference points into the live component, so a change made through the managed setter
// can be read back from the native curve at once.
TEST_F(ParticleSystemBindings, TheStartSizeScalesTheCurveAndIsStoredAsSet)
{
    Velto::GameObject& go = CreateGameObject("Sparks", "Transform", "ParticleSystem", nullptr);
    ParticleSystem& native = *go.QueryComponent<ParticleSystem>();
    MinMaxCurve& size = native.GetInitialModule().startSize;
    size.minMaxState = kMinMaxCurve;
    // The curve runs from 1 at time 0 to 3 at time 1. With the scalar at 1, the value at 0.5 is
    // kept as the baseline.
    const Keyframe keys[2] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 3.0f)};
    size.maxCurve.Assign(keys, keys + 2);
    size.SetScalar(1.0f);
    const float before = size.Evaluate(0.5f, 0.0f);
    auto* system = reinterpret_cast<VE::ParticleSystem*>(GetOrCreateScriptingObject(&native));

    const std::string thrown = ExceptionMessage([&] { system->set_startSize(2.0f); });
    ASSERT_EQ(thrown, "");
    EXPECT_EQ(system->get_startSize(), 2.0f);
    EXPECT_NEAR(size.Evaluate(0.5f, 0.0f), 2.0f * before, 1e-5f) << "the whole curve is scaled";
    // The last key is 3, and a scalar of 2 makes it 6.
    EXPECT_NEAR(size.Evaluate(1.0f, 0.0f), 6.0f, 1e-5f);
    system->set_startSize(-1.0f);
    EXPECT_EQ(system->get_startSize(), -1.0f) << "not clamped by the call";

    // From here on the native and size references are dangling. Only the managed wrapper may be
    // used, and both its getter and setter must throw.
    DestroyObjectImmediate(&go, true);
    EXPECT_EQ(ExceptionMessage([&] { system->set_startSize(1.0f); }), "NullReferenceException: ");
    EXPECT_EQ(ExceptionMessage([&] { (void)system->get_startSize(); }), "NullReferenceException: ");
}
} // namespace
