// Lights as the GI solver sees them: which qualify, when their hash changes,
// and the input-light record each becomes.
#include "Platform/enlighten/Enlighten.h"
#include "Runtime/GI/Enlighten/GIEnvironment.h"
#include "Runtime/GI/Enlighten/GILightConversion.h"
#include "Runtime/GI/Light.h"
#include "tests/GI/LightTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using gi_test::LightFixture;
} // namespace

TEST_F(LightFixture, ConversionMapsTypesAndWritesPositionDirectionColourAndCones)
{
    // One table and one record serve all the lights in this test. A field that a conversion failed
    // to write would still hold the value of the light before.
    float table[16];
    BuildLightFalloffTable(table);
    // A directional light turned 90 degrees about y looks along +x.
    Light& sun = MakeLight(kLightDirectional, Vector3f(1, 2, 3), Vector3f(0, 90, 0));
    Enlighten::InputLight record;
    ASSERT_TRUE(ConvertLightToInputLight(sun, record, table));
    EXPECT_EQ(record.m_Type, 2) << "the kit's directional type";
    EXPECT_EQ(record.m_Position.x, 1.0f);
    // The fourth component is 1 for a position and 0 for a direction, the usual homogeneous form.
    // The position is filled in for a directional light too.
    EXPECT_EQ(record.m_Position.w, 1.0f);
    EXPECT_NEAR(record.m_Direction.x, 1.0f, 1e-5f);
    EXPECT_NEAR(record.m_Direction.z, 0.0f, 1e-5f);
    EXPECT_EQ(record.m_Direction.w, 0.0f);
    EXPECT_EQ(record.m_ConeAngle, 0.0f);
    EXPECT_EQ(record.m_InnerConeAngle, 0.0f);
    // Compares addresses: the record points at the caller's table and holds no copy, so the table
    // must live as long as the record is used.
    EXPECT_EQ(record.m_FalloffTable, table);
    EXPECT_EQ(record.m_Colour.x, 1.0f) << "white at intensity 1";
    EXPECT_EQ(record.m_Colour.w, 1.0f);

    // Colour is scaled before it is made linear; the fourth channel is not.
    sun.SetIntensity(2.0f);
    ASSERT_TRUE(ConvertLightToInputLight(sun, record, table));
    // White at intensity 2 gives 2^2.2, about 4.59. Making the colour linear first and scaling it
    // afterwards would give only 2. The fourth channel skips the curve and stays at 1 * 2 = 2.
    EXPECT_NEAR(record.m_Colour.x, std::pow(2.0f, 2.2f), 1e-3f);
    EXPECT_EQ(record.m_Colour.w, 2.0f);

    // The light is turned on purpose: a point light's direction must come out as zero whatever its
    // rotation, and the zeros must really be written, since the record still holds the sun's +x.
    Light& point = MakeLight(kLightPoint, Vector3f(0, 1, 0), Vector3f(30, 40, 0));
    point.SetRange(7.0f);
    ASSERT_TRUE(ConvertLightToInputLight(point, record, table));
    EXPECT_EQ(record.m_Type, 1) << "the kit's point type";
    EXPECT_EQ(record.m_Range, 7.0f);
    EXPECT_EQ(record.m_Direction.x, 0.0f);
    EXPECT_EQ(record.m_Direction.y, 0.0f);
    EXPECT_EQ(record.m_Direction.z, 0.0f);

    Light& spot = MakeLight(kLightSpot);
    spot.SetSpotAngle(90.0f);
    ASSERT_TRUE(ConvertLightToInputLight(spot, record, table));
    EXPECT_EQ(record.m_Type, 0) << "the kit's spot type";
    // The outer cone is the full spot angle in radians, 90 degrees being pi / 2. The inner one is
    // about 1.246 radians, or 71.4 degrees, and so lies inside it.
    EXPECT_FLOAT_EQ(record.m_ConeAngle, 1.5707964f);
    EXPECT_NEAR(record.m_InnerConeAngle, 2.0f * std::atan(0.71875f), 1e-5f);
}

// A directional or spot light's direction is its forward axis, whichever way
// it is turned.
TEST_F(LightFixture, TheSolversDirectionIsTheLightsForwardAxis)
{
    float table[16];
    BuildLightFalloffTable(table);
    // Turns about one axis and about several together, since a wrong order of rotations shows only
    // in the mixed ones. The last is a roll about z, which leaves the forward axis at (0, 0, 1).
    const Vector3f turns[] = {Vector3f(0, 90, 0), Vector3f(90, 0, 0), Vector3f(30, 40, 0), Vector3f(-20, 10, 70),
                              Vector3f(0, 0, 45)};
    // Point lights are left out because their direction is zero, as the test above checks.
    for (int type : {kLightDirectional, kLightSpot})
        for (const Vector3f& turn : turns)
        {
            SCOPED_TRACE(testing::Message() << "type " << type << ", " << turn.x << " " << turn.y << " " << turn.z);
            Light& light = MakeLight(type, Vector3f(0, 0, 0), turn);
            Enlighten::InputLight record;
            ASSERT_TRUE(ConvertLightToInputLight(light, record, table));
            // The expected value comes from the light itself, so this test ties the record to
            // GetForward. The fixed +x in the test above pins down which way that is.
            const Vector3f forward = light.GetForward();
            EXPECT_NEAR(record.m_Direction.x, forward.x, 1e-5f);
            EXPECT_NEAR(record.m_Direction.y, forward.y, 1e-5f);
            EXPECT_NEAR(record.m_Direction.z, forward.z, 1e-5f);
            EXPECT_EQ(record.m_Direction.w, 0.0f);
        }
}

TEST_F(LightFixture, LightsWithoutBounceOrOfAnotherTypeAreRefused)
{
    Enlighten::InputLight record;
    Light& light = MakeLight(kLightPoint);
    // The intensity is well above zero, so the refusal can come only from the bounce intensity.
    light.SetIntensity(3.0f);
    light.SetBounceIntensity(0.0f);
    EXPECT_FALSE(ConvertLightToInputLight(light, record, nullptr));
    // The type is written before the light is refused, so a caller has to go by the return value
    // and not by a valid type in the record.
    EXPECT_EQ(record.m_Type, Enlighten::kInputLightPoint) << "only the type is written";
    EXPECT_EQ(record.m_Range, 0.0f);
    Light& area = MakeLight(kLightArea);
    EXPECT_FALSE(ConvertLightToInputLight(area, record, nullptr));
    // A type the solver has no counterpart for becomes -1, which replaces the point type left by
    // the light before.
    EXPECT_EQ(record.m_Type, -1);
}

TEST_F(LightFixture, CollectionFollowsTheMaskAndTheHashFollowsWhatTheSolverSees)
{
    Light& realtime = MakeLight(kLightPoint);
    realtime.SetLightmapping(kLightmappingRealtimeOnly);
    Light& mixed = MakeLight(kLightPoint);
    mixed.SetLightmapping(kLightmappingMixed);
    // Disabled, so it is in neither list: the wider mask below finds two of the three lights.
    Light& off = MakeLight(kLightPoint);
    off.SetEnabled(false);
    std::vector<Light*> lights;
    // Mask 4 lets in the realtime light alone, and 7 takes the mixed one as well.
    EXPECT_EQ(CollectGILights(lights, 4), 1);
    EXPECT_EQ(lights, std::vector<Light*>{&realtime});
    lights.clear();
    EXPECT_EQ(CollectGILights(lights, 7), 2);

    const Hash128 h = ComputeLightHash(realtime);
    EXPECT_EQ(ComputeLightHash(realtime), h);
    // Positions are rounded before they are hashed, so a shift of 0.0002 disappears, while the
    // move to 1 further down does not.
    realtime.GetGameObject().GetTransform().SetPosition(Vector3f(0, 0, 0.0002f));
    EXPECT_EQ(ComputeLightHash(realtime), h) << "below a thousandth";
    realtime.GetGameObject().GetTransform().SetPosition(Vector3f(0, 0, 1));
    const Hash128 moved = ComputeLightHash(realtime);
    EXPECT_NE(moved, h);
    realtime.SetColor(ColorRGBA(0, 1, 0, 1));
    // Compared with the hash taken after the move, so that the colour is the only difference.
    EXPECT_NE(ComputeLightHash(realtime), moved);

    // A directional light's position does not matter, its direction does.
    Light& sun = MakeLight(kLightDirectional);
    const Hash128 s = ComputeLightHash(sun);
    sun.GetGameObject().GetTransform().SetPosition(Vector3f(5, 5, 5));
    EXPECT_EQ(ComputeLightHash(sun), s);
    // The position stays at (5, 5, 5) and the light turns by 0.5 radians, about 29 degrees, so the
    // new hash is due to the direction.
    sun.GetGameObject().GetTransform().SetPositionAndRotation(Vector3f(5, 5, 5),
                                                              QuaternionFromEuler(Vector3f(0.5f, 0, 0)));
    EXPECT_NE(ComputeLightHash(sun), s);

    // The lookup wants the light's own instance ID. The ID of the game object that carries the
    // light finds nothing.
    EXPECT_EQ(FindLightForGI(realtime.GetInstanceID()), &realtime);
    EXPECT_EQ(FindLightForGI(realtime.GetGameObject().GetInstanceID()), nullptr);
}
