// Tree wind: zone sampling, direction and strength transitions, curves and
// the disabled outputs.
#include "Runtime/meshes/LocalWind.h"

#include <gtest/gtest.h>

namespace
{
TEST(LocalWind, ZonesAddTheirStrengthWhereTheyReach)
{
    WindManager manager;
    const AABB tree(Vector3f(10, 0, 0), Vector3f(1, 2, 1));
    WindZoneInfo sphere;
    sphere.mode = 1;
    sphere.radius = 5.0f;
    sphere.mainStrength = 2.0f;
    // With extents of 1 the tree's near face lies at z = -1, five units from the zone at z = -6. A
    // distance equal to the radius does not reach.
    sphere.position = Vector3f(10, 1, -6);
    manager.AddZone(&sphere);
    EXPECT_EQ(manager.SampleWindZones(tree, 1), Vector3f(0, 0, 0)) << "5 units of radius, 5 of distance";
    // The manager reads the zone through the pointer it was given, so the move takes effect
    // without adding the zone again.
    sphere.position = Vector3f(10, 1, -4);
    const Vector3f wind = manager.SampleWindZones(tree, 1);
    EXPECT_NEAR(Magnitude(wind), 2.0f, 1e-5f);
    EXPECT_NEAR(wind.z, 2.0f, 1e-5f) << "towards the raised centre (10, 1, 0)";
    EXPECT_EQ(manager.SampleWindZones(tree, 0), Vector3f(0, 0, 0)) << "spherical zones are not directional";
    WindZoneInfo directional;
    // The direction is normalised: a length of 3 with strength 0.5 gives 0.5, not 1.5.
    directional.forward = Vector3f(0, 0, 3);
    directional.mainStrength = 0.5f;
    manager.AddZone(&directional);
    EXPECT_EQ(manager.GetGlobalWind(), Vector3f(0, 0, 0.5f));
}

TEST(LocalWind, WithoutZonesDirtyStatesKeepTheirTargetAndLoseTheirStrength)
{
    WindManager manager;
    WindState state;
    state.P[0] = 1.0f;
    state.P[1] = 1.0f;
    state.SetTime(0.0);
    state.SetDirectionAndStrength(Vector3f(0, 0, 1), 1.0f);
    state.Advance(true, 10.0);
    EXPECT_NEAR(state.GetStrength(), 1.0f, 1e-6f);
    manager.AddGlobalState(&state);
    // With no zones the sampled wind is zero and has no direction, so only the strength gets a new
    // target.
    manager.UpdateWind(20.0f);
    EXPECT_EQ(state.GetTargetDirection(), Vector3f(0, 0, 1));
    // The fade started at 20 is over by 40.
    state.Advance(true, 40.0);
    EXPECT_NEAR(state.GetStrength(), 0.0f, 1e-6f);
}

TEST(LocalWind, EqualTransitionTimesTakeTheTargetAtOnceAndCurvesReadTheLevel)
{
    WindState state;
    state.SetTime(5.0);
    state.SetDirectionAndStrength(Vector3f(0, 1, 0), 0.5f); // P[0], P[1] are 0
    state.Advance(true, 5.0);
    EXPECT_EQ(state.GetDirection(), Vector3f(0, 1, 0));
    EXPECT_EQ(state.GetStrength(), 0.0f) << "equal strength times keep the start strength";
    for (int i = 0; i < 10; ++i)
        state.P[106 + i] = float(i);
    // Level 0: sample 0; a level of 0.5 reads halfway between samples 4 and 5.
    EXPECT_EQ(state.Curve(106), 0.0f);
    WindState half;
    half.P[0] = 0.0f;
    for (int i = 0; i < 10; ++i)
        half.P[106 + i] = float(i);
    half.SetTime(0.0);
    half.SetDirectionAndStrength(Vector3f(1, 0, 0), 0.5f);
    half.P[0] = 1.0f;
    // This replaces the earlier target of 0.5, so the level settles at 0.25.
    half.SetDirectionAndStrength(Vector3f(1, 0, 0), 0.25f);
    half.Advance(true, 100.0);
    EXPECT_NEAR(half.GetLevel(), 0.25f, 1e-6f);
    // Ten samples span nine steps: 0.25 * 9 = 2.25, a quarter of the way from sample 2 to sample
    // 3. Each sample holds its own position, so the result is that position.
    EXPECT_NEAR(half.Curve(106), 2.25f, 1e-5f);
    EXPECT_NEAR(half.GetOutput(kWindGlobal).y, 2.25f, 1e-5f);
}

TEST(LocalWind, DisabledStatesWriteTheNeutralVectors)
{
    WindState state;
    state.Advance(false, 1.0);
    EXPECT_EQ(state.GetOutput(kWindVector).x, 1.0f);
    EXPECT_EQ(state.GetOutput(kWindGlobal).z, 1.0f);
    EXPECT_EQ(state.GetOutput(kWindLeaf1Ripple).z, 1.0f);
    EXPECT_EQ(state.GetOutput(kWindFrondRipple).w, 1.0f);
    EXPECT_STREQ(GetWindPropertyName(kWindFrondRipple), "_ST_WindFrondRipple");
    ResetWindRandom();
    // The range is half open: 0 may occur, 1 may not.
    const float r = WindRandom();
    EXPECT_GE(r, 0.0f);
    EXPECT_LT(r, 1.0f);
}
} // namespace
