// The enabled flag of script components as an animated float property.
#include "Runtime/Mono/MonoBehaviourPropertyBinding.h"
#include "tests/Mono/behaviours/ScriptTestSupport.h"

using namespace scripttest;

// Drives one binding against one live script component in both directions: a written float
// switches the enabled flag, and the flag reads back as exactly 0 or 1. The same binding then has
// to accept m_Enabled as a float curve and turn down any change of case or an object-reference
// curve.
TEST(MonoBehaviourPropertyBinding, EnablesBeyondOneThousandthEitherWayAndBindsOnlyTheEnabledFlag)
{
    ScriptWorld world;
    MonoBehaviour* probe = world.AddScript(world.NewGameObject("Animated"), "Probe", Plan{"P", {}});
    ASSERT_NE(probe, nullptr);
    MonoBehaviourPropertyBinding binding;
    BoundCurve curve;
    curve.targetObject = probe;
    const struct
    {
        float value;
        bool enabled;
    } cases[] = {{0.0005f, false}, {0.002f, true}, {0.001f, false}, {-0.002f, true}, {-0.001f, false}, {1.0f, true}};
    // From the second case on, each one expects the opposite of the case before it, so a write
    // that did nothing would fail.
    for (const auto& c : cases)
    {
        binding.SetFloatValue(curve, c.value);
        EXPECT_EQ(probe->GetEnabled(), c.enabled) << c.value;
        EXPECT_EQ(binding.GetFloatValue(curve), c.enabled ? 1.0f : 0.0f) << c.value;
    }
    GenericBinding generic;
    EXPECT_TRUE(binding.GenerateBinding(EngineString("m_Enabled"), false, generic));
    EXPECT_FALSE(binding.GenerateBinding(EngineString("m_enabled"), false, generic));
    EXPECT_FALSE(binding.GenerateBinding(EngineString("m_Enabled"), true, generic)) << "no PPtr curves";
    // A marker value: it must survive the call, because GetValueType answers through its return
    // value and leaves the out parameter alone.
    int untouched = 7;
    EXPECT_EQ(binding.GetValueType(probe, generic, &untouched), 100001);
    EXPECT_EQ(untouched, 7);
    EXPECT_EQ(binding.GetPPtrValue(curve), 0);
    EXPECT_TRUE(binding.SerializedPathToCurveAttribute(probe, EngineString("x")).empty());
}
