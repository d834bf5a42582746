// The GI runtime's change detection: the environment hash per ambient mode,
// the skybox hash following the sun's direction, the light hash, and the
// solver names of the data files.
#include "Runtime/GI/Enlighten/GIInputHashing.h"
#include "Runtime/GI/Enlighten/GILightConversion.h"
#include "Runtime/GI/Enlighten/GIParameterHashing.h"
#include "Runtime/GI/RenderSettings.h"
#include "core/math/ColorSpace.h"
#include "core/utility/HashFunctions.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/shaders/Material.h"
#include "tests/GI/LightTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Each test gets a new RenderSettings in the manager slot and a skybox material tied to it by
// instance ID. The tests change the settings or the lights, compute a hash again and compare it
// with one taken earlier, so the state a check starts from is whatever the lines above it left
// behind.
class GIInputHashingTest : public gi_test::LightFixture
{
protected:
    void SetUp() override
    {
        settings = NewObject<RenderSettings>();
        settings->Reset();
        SetManagerSlot(kRenderSettingsSlot, settings);
        skybox = Material::CreateMaterial(nullptr, 0);
        settings->SetSkyboxMaterial(skybox->GetInstanceID());
    }
    void TearDown() override
    {
        // The slot is emptied before the settings are destroyed, so it never points at a dead
        // object. The fixture destroys the material itself, as the settings were given only its
        // ID.
        SetManagerSlot(kRenderSettingsSlot, nullptr);
        DestroySingleObject(settings);
        DestroySingleObject(skybox);
        LightFixture::TearDown();
    }
    RenderSettings* settings = nullptr;
    Material* skybox = nullptr;
};
} // namespace

TEST(GIInputHashing, SolverNames)
{
    // -1 answers as 5 does, while 6 and -2, just past either end, give "nil". So -1 is a case of
    // its own and not a catch-all for negative numbers.
    const struct
    {
        int type;
        const char* name;
    } cases[] = {{0, "ref"}, {1, "sse"}, {2, "nil"}, {3, "ps3"}, {4, "nil"},
                 {5, "neo"}, {-1, "neo"}, {6, "nil"}, {-2, "nil"}};
    for (const auto& c : cases)
        EXPECT_STREQ(GetSolverTypeName(c.type), c.name) << c.type;
}

TEST_F(GIInputHashingTest, NoAmbientLightHashesToZeroInEveryMode)
{
    // None of the three colours is black, so in the loop below only the intensity can bring the
    // hash down to zero.
    settings->SetAmbientColors(ColorRGBA(0.5f, 0.4f, 0.3f, 1), ColorRGBA(0.2f, 0.2f, 0.2f, 1),
                               ColorRGBA(0.1f, 0.1f, 0.1f, 1));
    for (int mode : {kAmbientSkybox, kAmbientTrilight, kAmbientFlat, kAmbientCustom})
    {
        settings->SetAmbientMode(mode);
        // Set on each pass, because the pass before left the intensity at 0. The non-zero hash at
        // intensity 1 shows that the zero one comes from the intensity and not from the mode.
        settings->SetAmbientIntensity(1.0f);
        EXPECT_NE(ComputeEnvironmentHash(*settings), Hash128()) << mode;
        settings->SetAmbientIntensity(0.0f);
        EXPECT_EQ(ComputeEnvironmentHash(*settings), Hash128()) << mode;
    }
    // A black flat sky gives no environment either, whatever the other colours.
    settings->SetAmbientMode(kAmbientFlat);
    settings->SetAmbientIntensity(1.0f);
    // Sky black, equator and ground white: a test for black that looked at all three colours would
    // find light here and give a non-zero hash.
    settings->SetAmbientColors(ColorRGBA(0, 0, 0, 1), ColorRGBA(1, 1, 1, 1), ColorRGBA(1, 1, 1, 1));
    EXPECT_EQ(ComputeEnvironmentHash(*settings), Hash128());
}

TEST_F(GIInputHashingTest, TheEnvironmentFollowsWhatEachModeReads)
{
    settings->SetAmbientColors(ColorRGBA(0.5f, 0.4f, 0.3f, 1), ColorRGBA(0.2f, 0.2f, 0.2f, 1),
                               ColorRGBA(0.1f, 0.1f, 0.1f, 1));
    settings->SetAmbientMode(kAmbientTrilight);
    const Hash128 trilight = ComputeEnvironmentHash(*settings);
    // Only the ground's green differs from the first call, 0.2 instead of 0.1, so nothing else can
    // account for the new hash.
    settings->SetAmbientColors(ColorRGBA(0.5f, 0.4f, 0.3f, 1), ColorRGBA(0.2f, 0.2f, 0.2f, 1),
                               ColorRGBA(0.1f, 0.2f, 0.1f, 1));
    EXPECT_NE(ComputeEnvironmentHash(*settings), trilight) << "the ground colour";

    settings->SetAmbientMode(kAmbientFlat);
    const Hash128 flat = ComputeEnvironmentHash(*settings);
    settings->SetAmbientColors(ColorRGBA(0.5f, 0.4f, 0.3f, 1), ColorRGBA(0.9f, 0.9f, 0.9f, 1),
                               ColorRGBA(0.9f, 0.9f, 0.9f, 1));
    EXPECT_EQ(ComputeEnvironmentHash(*settings), flat) << "flat reads the sky colour only";
    settings->SetAmbientIntensity(2.0f);
    EXPECT_NE(ComputeEnvironmentHash(*settings), flat);

    // The skybox: its intensity, and the sun it is lit by.
    settings->SetAmbientMode(kAmbientSkybox);
    const Hash128 sky = ComputeEnvironmentHash(*settings);
    EXPECT_NE(sky, flat);
    // The sky hash above was taken at intensity 2, so going back to 1 has to change it.
    settings->SetAmbientIntensity(1.0f);
    EXPECT_NE(ComputeEnvironmentHash(*settings), sky);
    const Hash128 noSun = ComputeSkyboxHash(*settings);
    // Without a sun the direction is (0, 0, -1), which a sun with no rotation would leave as it
    // is. The half turn about y makes it (0, 0, 1), so the hash can differ.
    Light& sun = MakeLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0, 180, 0));
    settings->SetSun(sun.GetInstanceID());
    const Hash128 turned = ComputeSkyboxHash(*settings);
    EXPECT_NE(turned, noSun) << "the sun turns (0, 0, -1) round";
    sun.GetGameObject().GetTransform().SetPosition(Vector3f(4, 5, 6));
    EXPECT_EQ(ComputeSkyboxHash(*settings), turned) << "where the sun stands does not matter";
    // The position is the same as before and only the rotation is new. QuaternionFromEuler takes
    // radians, so 0.3 is about 17 degrees, whereas MakeLight takes degrees.
    sun.GetGameObject().GetTransform().SetPositionAndRotation(Vector3f(4, 5, 6),
                                                              QuaternionFromEuler(Vector3f(0.3f, 0, 0)));
    EXPECT_NE(ComputeSkyboxHash(*settings), turned);

    // Without a skybox material the sky colour stands in.
    settings->SetSkyboxMaterial(0);
    settings->SetAmbientMode(kAmbientFlat);
    // Both hashes use the same colours and intensity 1, so they differ in the mode alone. The sun
    // is still set and turned, and their being equal shows that it plays no part once the material
    // is gone.
    const Hash128 flatAgain = ComputeEnvironmentHash(*settings);
    settings->SetAmbientMode(kAmbientSkybox);
    EXPECT_EQ(ComputeEnvironmentHash(*settings), flatAgain);
}

TEST_F(GIInputHashingTest, AGradientChainsItsThreeColoursOneByOneThenTheColourSpace)
{
    // The colours all differ, so a swapped order would show. Alpha is among the 16 bytes hashed,
    // and the ground's is unlike the other two.
    const ColorRGBA sky(0.5f, 0.4f, 0.3f, 1), equator(0.2f, 0.25f, 0.2f, 1), ground(0.1f, 0.1f, 0.15f, 0.5f);
    settings->SetAmbientColors(sky, equator, ground);
    settings->SetAmbientMode(kAmbientTrilight);
    settings->SetAmbientIntensity(2.0f);
    // From (0, 0): sky, equator and ground, each times the intensity (16
    // bytes a step), then 1 for linear rendering and 0 otherwise (4 bytes).
    uint64_t a = 0, b = 0;
    // Hash128 reads a and b as its seed and writes the result back to them, so each colour is
    // hashed on top of the one before. Hashing all 48 bytes in one call would not give the same
    // value. At intensity 2 the sky's red goes in as 0.5 * 2 = 1.
    for (const ColorRGBA& c : {sky * 2.0f, equator * 2.0f, ground * 2.0f})
        SpookyHash::Hash128(&c, 16, &a, &b);
    // An int32_t because the next call reads four bytes from its address; a bool would be too
    // small.
    const int32_t linear = GetActiveColorSpace() == kLinearColorSpace ? 1 : 0;
    SpookyHash::Hash128(&linear, 4, &a, &b);
    EXPECT_EQ(ComputeEnvironmentHash(*settings), Hash128(a, b));
}

// The sky's hash: the rounded sun direction seeded with the material's hash,
// then the colour space. Without a sun the direction is (0, 0, -1); a sun
// turns it by its rotation.
TEST_F(GIInputHashingTest, TheSkyHashesTheSunsDirectionOverItsMaterial)
{
    // The expected direction points against the light's forward axis. A sun turned 90 degrees
    // about x shines along (0, -1, 0), so the sky gets (0, 1, 0).
    const struct
    {
        const char* what;
        bool sun;
        Vector3f euler;
        Vector3f direction;
    } cases[] = {
        {"no sun", false, Vector3f(0, 0, 0), Vector3f(0, 0, -1)},
        {"a sun turned half round", true, Vector3f(0, 180, 0), Vector3f(0, 0, 1)},
        {"a sun looking down", true, Vector3f(90, 0, 0), Vector3f(0, 1, 0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clears the sun of the row before, so that a row without one really has none set.
        settings->SetSun(0);
        if (c.sun)
            settings->SetSun(MakeLight(kLightDirectional, Vector3f(1, 2, 3), c.euler).GetInstanceID());
        const Hash128 material = HashMaterialProperties(skybox);
        // Both halves of the material's hash become the seed, so a change to the material alters
        // the result even when the sun stays put.
        uint64_t a = material.hashData.u64[0], b = material.hashData.u64[1];
        // Takes the address of x and reads the three floats from there. Rounding is what lets the
        // exact comparison below hold: a sun turned by 90 or 180 degrees leaves tiny remainders
        // where the table has 0.
        const Hash128 q = HashVector3Rounded(&c.direction.x);
        // What goes in is the 16-byte hash of the direction, not the vector's own 12 bytes.
        SpookyHash::Hash128(&q, 16, &a, &b);
        const int32_t linear = GetActiveColorSpace() == kLinearColorSpace ? 1 : 0;
        SpookyHash::Hash128(&linear, 4, &a, &b);
        EXPECT_EQ(ComputeSkyboxHash(*settings), Hash128(a, b));
    }
}

TEST_F(GIInputHashingTest, LightHashFollowsWhatLightsTheScene)
{
    Light& point = MakeLight(kLightPoint, Vector3f(1, 2, 3));
    const Hash128 h = ComputeLightHash(point);
    // Hashing an unchanged light again must give the same value, or it would look changed every
    // time.
    EXPECT_EQ(ComputeLightHash(point), h);
    point.GetGameObject().GetTransform().SetPosition(Vector3f(1, 2, 4));
    const Hash128 moved = ComputeLightHash(point);
    EXPECT_NE(moved, h);
    // The settings are changed in a copy and set back whole, so only the shadow type differs. The
    // check compares with the hash taken after the move, as the position has already changed.
    ShadowSettings shadows = point.GetShadowSettings();
    shadows.m_Type = kShadowsSoft;
    point.SetShadowSettings(shadows);
    EXPECT_NE(ComputeLightHash(point), moved) << "the shadow type";

    Light& sun = MakeLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(30, 10, 0));
    const Hash128 s = ComputeLightHash(sun);
    sun.GetGameObject().GetTransform().SetPosition(Vector3f(50, -20, 7));
    EXPECT_EQ(ComputeLightHash(sun), s) << "a directional light moved without turning";
    // Degrees to radians for QuaternionFromEuler. MakeLight was given 30 and 10 degrees, so with k
    // only x changes, from 30 to 31 degrees (about 0.541 radians), and one degree is enough for a
    // new hash.
    const float k = 3.14159265f / 180.0f;
    sun.GetGameObject().GetTransform().SetPositionAndRotation(Vector3f(50, -20, 7),
                                                              QuaternionFromEuler(Vector3f(31, 10, 0) * k));
    EXPECT_NE(ComputeLightHash(sun), s);
}
